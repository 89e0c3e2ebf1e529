// Text values (a typed port name, a typed rate): what a read gives for the stored bytes, what a
// write stores, and that a batch of entries lands in one replacement or not at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/test_names.h"

namespace {

// Checks text values in both directions: the UTF-8 text a read gives for stored bytes, and the
// bytes a write stores for UTF-8 text. Two tables drive this, one row per file, and the write
// table also reads its result back. The last tests write several entries in one call and check
// where they land, and that one bad key keeps the whole call from changing the file.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct TextReadCase {
  const char* name;
  std::string file;
  // No value means that there is no entry or that its text is refused; an entry stored empty gives
  // "" instead.
  std::optional<std::string> expected;  // UTF-8
};

void PrintTo(const TextReadCase& c, std::ostream* out) { *out << c.name; }

// Text of 255 bytes is returned and 256 is refused whole, unlike a number, which is cut at its
// limit. Bytes that do not decode are refused too: \xB4 lacks its trail byte, and C0 AF is an
// overlong form that UTF-8 forbids.
const TextReadCase kTextReadCases[] = {
    {"PortPath", "[S]\r\nk=/dev/pts/2\r\n", "/dev/pts/2"},
    {"GbkTextDecoded",
     "[S]\r\nk=\xB4\xAE\xBF\xDA"
     "1\r\n",
     "串口1"},
    {"Utf8FileTextAsItIs", std::string(kBom) + "[S]\r\nk=串口1\r\n", "串口1"},
    {"BlanksAroundDropped", "[S]\r\nk= \t/dev/ttyUSB0 \t\r\n", "/dev/ttyUSB0"},
    {"QuotesKeepInnerBlanks", "[S]\r\nk=\" a \"\r\n", " a "},
    {"EmptyValue", "[S]\r\nk=\r\n", ""},
    {"Missing", "[S]\r\nother=1\r\n", std::nullopt},
    {"LongestText", "[S]\r\nk=" + std::string(255, 'a') + "\r\n", std::string(255, 'a')},
    {"TooLong", "[S]\r\nk=" + std::string(256, 'a') + "\r\n", std::nullopt},
    {"ControlCharacter", "[S]\r\nk=tty\x01USB0\r\n", std::nullopt},
    {"Delete", "[S]\r\nk=tty\x7F\r\n", std::nullopt},
    {"CutGbkCharacter", "[S]\r\nk=tty\xB4\r\n", std::nullopt},
    {"NoGbkPair", "[S]\r\nk=\xFF\xFF\r\n", std::nullopt},
    {"InvalidUtf8InUtf8File", std::string(kBom) + "[S]\r\nk=\xC0\xAF\r\n", std::nullopt},
};

class TextRead : public ::testing::TestWithParam<TextReadCase> {
 protected:
  // GoogleTest builds a new fixture for each row, so no row sees the file of another.
  ScratchDir dir_;
};

TEST_P(TextRead, Row) {
  const fs::path path = dir_ / "Config.ini";
  WriteBytes(path, GetParam().file);
  EXPECT_EQ(IniFile(path).ReadString("S", "k"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TextRead, ::testing::ValuesIn(kTextReadCases), NameFromName());

struct TextWriteCase {
  const char* name;
  std::string text;    // UTF-8
  std::string stored;  // the value's bytes in the file
  bool reads_back;     // false: stored empty, reads as ""
};

void PrintTo(const TextWriteCase& c, std::ostream* out) { *out << c.name; }

// Quotes are added only where a plain value would not read back the same. A read drops outer
// blanks and one matching pair of quotes, so " ttyUSB0 " and 'x' each get a pair around them. A
// lone quote is stored as three: the outer two come off and one is left.
const TextWriteCase kTextWriteCases[] = {
    {"PortPath", "/dev/serial/by-id/usb-FTDI_A50285BI-if00",
     "/dev/serial/by-id/usb-FTDI_A50285BI-if00", true},
    {"ChineseInGbk", "串口1",
     "\xB4\xAE\xBF\xDA"
     "1",
     true},
    {"Rate", "250000", "250000", true},
    {"BlanksAtTheEndsQuoted", " ttyUSB0 ", "\" ttyUSB0 \"", true},
    {"MatchingQuotesQuoted", "'x'", "\"'x'\"", true},
    {"LoneQuote", "\"", "\"\"\"", true},
    {"EqualsAndBracketsAsThey", "a=[b]", "a=[b]", true},
    {"LongestText", std::string(255, 'p'), std::string(255, 'p'), true},
    {"TooLong", std::string(256, 'p'), "", false},
    {"LineBreak", "tty\r\nUSB0", "", false},
    {"Tab", "tty\tUSB0", "", false},
    {"NotInGbk", "tty\xF0\x9F\x8E\x9B", "", false},
    {"NotUtf8", "tty\xFF", "", false},
};

class TextWrite : public ::testing::TestWithParam<TextWriteCase> {
 protected:
  ScratchDir dir_;
};

TEST_P(TextWrite, Row) {
  const fs::path path = dir_ / "Config.ini";
  // The entry starts with a value, so a row that stores nothing must really clear "old" and not
  // just skip the write.
  WriteBytes(path, "[S]\r\nk=old\r\n");
  IniFile file(path);
  // Text that cannot be stored is no failure, unlike a key that cannot be: the entry is written
  // empty.
  ASSERT_NO_THROW(file.WriteSettings({{"S", "k", std::string(GetParam().text)}}));
  EXPECT_EQ(Escaped(ReadBytes(path)), Escaped("[S]\r\nk=" + GetParam().stored + "\r\n"));
  EXPECT_EQ(file.ReadString("S", "k"), GetParam().reads_back ? GetParam().text : std::string());
}

INSTANTIATE_TEST_SUITE_P(Table, TextWrite, ::testing::ValuesIn(kTextWriteCases), NameFromName());

// The file decides the order, not the batch. B is already there, so its n is replaced in place and
// its t added below; A is new and goes to the end, although its entries come first in the batch.
// An empty string still makes an entry, "t=".
TEST(WriteSettings, EntriesOfSeveralSectionsAndKindsInOneFile) {
  ScratchDir dir;
  const fs::path path = dir / "Config.ini";
  WriteBytes(path, "[B]\r\nn=1\r\n");
  const std::vector<IniFile::Setting> settings = {{"A", "n", -1},
                                                  {"A", "t", std::string("/dev/pts/2")},
                                                  {"B", "n", 5},
                                                  {"B", "t", std::string()}};
  IniFile(path).WriteSettings(settings);
  EXPECT_EQ(Escaped(ReadBytes(path)),
            Escaped("[B]\r\nn=5\r\nt=\r\n[A]\r\nn=-1\r\nt=/dev/pts/2\r\n"));
}

// The good entry comes before the bad one, so n=2 would show in the file if entries were stored as
// they are reached.
TEST(WriteSettings, EntryThatCannotBeWrittenLeavesTheFileAsItWas) {
  ScratchDir dir;
  const fs::path path = dir / "Config.ini";
  const std::string before = "[A]\r\nn=1\r\n";
  WriteBytes(path, before);
  const std::vector<IniFile::Setting> settings = {{"A", "n", 2},
                                                  {"A", "bad=key", std::string("x")}};
  EXPECT_THROW(IniFile(path).WriteSettings(settings), IniWriteError);
  EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
