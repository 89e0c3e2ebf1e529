// Writing: the file's bytes before, one write, the exact bytes after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/test_names.h"

namespace {

// "通道" in GBK, and in UTF-8 as the source file spells it.
constexpr std::string_view kTongDaoGbk = "\xCD\xA8\xB5\xC0";
// A file that starts with these bytes gets its names written in UTF-8; the others get them in GBK.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Joining parts lets digits follow GBK bytes without being taken into the hex escape. The views
// are read before the call returns, so temporary strings such as those of std::to_string may be
// passed.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nothing: no file
  std::string section;
  std::string key;
  int value;
  // The whole file and not just the changed line, so a row also shows that everything around the
  // entry is kept.
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// A replaced value keeps the line's own ending, even none at all, while an added line ends in CR
// LF in any file. If the last line has no ending, it gets CR LF before something is added:
// "[S]\na=1" becomes "[S]\na=1\r\n[T]\r\nb=2\r\n". A new key goes after the last line of its
// section that is not blank, so the blank lines before the next header stay there. In "a=1\r\r\n"
// the first CR ends the line and CR LF is a blank line, so the new key goes between them.
const WriteCase kWriteCases[] = {
    {"NoFileCreatesSectionAndKey", std::nullopt, "DMXControl", "通道19", 100,
     Cat({"[DMXControl]\r\n", kTongDaoGbk, "19=100\r\n"})},
    {"EmptyFile", "", "Connect", "电脑串口", 0,
     "[Connect]\r\n\xB5\xE7\xC4\xD4\xB4\xAE\xBF\xDA=0\r\n"},
    {"CrlfReplaceKeepsFileSpellingOfKey", "[Connect]\r\nA=1\r\n[DMXControl]\r\nk=5\r\nz=2\r\n",
     "dmxcontrol", "K", 7, "[Connect]\r\nA=1\r\n[DMXControl]\r\nk=7\r\nz=2\r\n"},
    {"LfReplace", "[S]\nk=5\nz=2\n", "S", "k", -1, "[S]\nk=-1\nz=2\n"},
    {"LfNewKeyInMiddleSection", "[A]\na=1\n\n[B]\nb=1\n\n[C]\nc=1\n", "B", "x", 3,
     "[A]\na=1\n\n[B]\nb=1\nx=3\r\n\n[C]\nc=1\n"},
    {"CrlfNewKeyInMiddleSection", "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n", "B", "x", 3,
     "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\nx=3\r\n\r\n[C]\r\nc=1\r\n"},
    {"NoFinalNewlineNewKey", "[S]\r\na=1", "S", "b", 2, "[S]\r\na=1\r\nb=2\r\n"},
    {"NoFinalNewlineReplace", "[S]\r\na=1", "S", "a", 22, "[S]\r\na=22"},
    {"NoFinalNewlineNewSection", "[S]\na=1", "T", "b", 2, "[S]\na=1\r\n[T]\r\nb=2\r\n"},
    // Classic Mac line ends (a lone CR) are kept; added lines end in CR LF
    {"LoneCrAtEndIsALineEnd", "[S]\r\na=1\r", "S", "b", 2, "[S]\r\na=1\rb=2\r\n"},
    {"ClassicMacReplace", "[A]\ra=1\r[S]\rk=5\rz=2\r", "S", "k", 7, "[A]\ra=1\r[S]\rk=7\rz=2\r"},
    {"ClassicMacReplaceLastUnended", "[S]\rk=5", "S", "k", 70, "[S]\rk=70"},
    {"ClassicMacNewKeyInMiddleSection", "[A]\ra=1\r\r[B]\rb=1\r", "A", "x", 3,
     "[A]\ra=1\rx=3\r\n\r[B]\rb=1\r"},
    {"ClassicMacNewSection", "[A]\ra=1\r", "B", "b", 2, "[A]\ra=1\r[B]\r\nb=2\r\n"},
    {"ClassicMacNewSectionLastUnended", "[A]\ra=1", "B", "b", 2, "[A]\ra=1\r\n[B]\r\nb=2\r\n"},
    {"LoneCrBeforeCrlfStaysLone", "[S]\ra=1\r\r\n[T]\r\n", "S", "b", 2,
     "[S]\ra=1\rb=2\r\n\r\n[T]\r\n"},
    {"CommentsBlanksAndSpacingKept", "; head\r\n\r\n[S]\r\n; note\r\n  a  =\t1  \r\n\r\n; tail\r\n",
     "S", "A", 9, "; head\r\n\r\n[S]\r\n; note\r\n  a  =\t9  \r\n\r\n; tail\r\n"},
    {"NewKeyAfterLastNonBlankLineOfSection", "[A]\r\na=1\r\n; about a\r\n\r\n\r\n[B]\r\n", "A", "b",
     2, "[A]\r\na=1\r\n; about a\r\nb=2\r\n\r\n\r\n[B]\r\n"},
    {"NewKeyInSectionWithOnlyItsHeader", "[A]\r\n\r\n[B]\r\nb=1\r\n", "A", "a", 1,
     "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n"},
    {"NewSectionAfterLastNonBlankLine", "[A]\r\na=1\r\n\r\n\r\n", "B", "b", 2,
     "[A]\r\na=1\r\n[B]\r\nb=2\r\n\r\n\r\n"},
    {"NewSectionInBlankFile", "\r\n\r\n", "B", "b", 2, "[B]\r\nb=2\r\n\r\n\r\n"},
    {"NewSectionAfterComment", "[A]\na=1\n;end", "B", "b", 2, "[A]\na=1\n;end\r\n[B]\r\nb=2\r\n"},
    {"GbkKeyReplaced", Cat({"[DMXControl]\r\n", kTongDaoGbk, "19=5\r\n"}), "DMXControl", "通道19",
     100, Cat({"[DMXControl]\r\n", kTongDaoGbk, "19=100\r\n"})},
    {"GbkKeyAddedBesideOthers", Cat({"[DMXControl]\r\n", kTongDaoGbk, "1=5\r\n"}), "DMXControl",
     "通道2", 255, Cat({"[DMXControl]\r\n", kTongDaoGbk, "1=5\r\n", kTongDaoGbk, "2=255\r\n"})},
    {"GbkKeyWithOtherCaseOfAsciiPart", "[DMXConnect]\r\nBREAK\xCA\xB1\xBC\xE4=3\r\n", "DMXConnect",
     "Break时间", 4, "[DMXConnect]\r\nBREAK\xCA\xB1\xBC\xE4=4\r\n"},
    {"Utf8BomFileGetsUtf8Names", Cat({kBom, "[DMXControl]\r\n通道1=5\r\n"}), "DMXControl", "通道2",
     7, Cat({kBom, "[DMXControl]\r\n通道1=5\r\n通道2=7\r\n"})},
    {"Utf8BomFileReplace", Cat({kBom, "[DMXControl]\n通道1=5\n"}), "DMXControl", "通道1", 6,
     Cat({kBom, "[DMXControl]\n通道1=6\n"})},
    {"Utf8BomOnlyFile", std::string(kBom), "S", "通道1", 1, Cat({kBom, "[S]\r\n通道1=1\r\n"})},
    {"InvalidGbkBytesKept", "\xFF\x80junk\x81\r\n[S]\r\n\xFE\xFE\xFE=\x81\r\nk=1\r\n", "S", "k", 2,
     "\xFF\x80junk\x81\r\n[S]\r\n\xFE\xFE\xFE=\x81\r\nk=2\r\n"},
    {"FirstOfDuplicateSectionsWritten", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", 3,
     "[S]\r\nk=3\r\n[S]\r\nk=2\r\n"},
    {"NewKeyGoesToFirstOfDuplicateSections", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b", 3,
     "[S]\r\na=1\r\nb=3\r\n[S]\r\nb=2\r\n"},
    {"FirstOfDuplicateKeysWritten", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", 3, "[S]\r\nk=3\r\nK=2\r\n"},
    {"QuotedValueReplacedWhole", "[S]\r\nk=\"5\"\r\n", "S", "k", 5, "[S]\r\nk=5\r\n"},
    {"EmptyValueFilled", "[S]\r\nk=\r\nz=1\r\n", "S", "k", 5, "[S]\r\nk=5\r\nz=1\r\n"},
    {"LineWithoutEqualsIsNoEntry", "[S]\r\nk\r\n", "S", "k", 1, "[S]\r\nk\r\nk=1\r\n"},
    {"OnlyFirstEqualsSplits", "[S]\r\nk=1=2\r\n", "S", "k", 3, "[S]\r\nk=3\r\n"},
    {"HeaderWithTextAfterBracket", "[S] ; the S section\r\nk=1\r\n", "S", "k", 2,
     "[S] ; the S section\r\nk=2\r\n"},
    {"BlanksAroundHeaderAndKey", " \t[ S ]\t\r\n\t k \t= 1\r\n", "S", "k", 2,
     " \t[ S ]\t\r\n\t k \t= 2\r\n"},
    // The section with the empty name: the lines above the first header, never a "[]" header
    {"KeysAboveFirstHeaderAreNotOfIt", "k=1\r\n[S]\r\n", "S", "k", 2, "k=1\r\n[S]\r\nk=2\r\n"},
    {"EmptyNameReplace", "k=1\r\n[S]\r\nk=1\r\n", "", "k", 5, "k=5\r\n[S]\r\nk=1\r\n"},
    {"EmptyNameNewKeyAfterItsLines", "; head\r\n\r\n[S]\r\nk=1\r\n", "", "k", 2,
     "; head\r\nk=2\r\n\r\n[S]\r\nk=1\r\n"},
    {"EmptyNameNewKeyAtStart", "[S]\r\nk=1\r\n", "", "k", 2, "k=2\r\n[S]\r\nk=1\r\n"},
    {"EmptyNameNewKeyAfterBom", Cat({kBom, "[S]\n"}), "", "k", 2, Cat({kBom, "k=2\r\n[S]\n"})},
    {"EmptyNameNoFile", std::nullopt, "", "k", 3, "k=3\r\n"},
    {"EmptyNameNotTheBracketsHeader", "[]\r\nk=1\r\n", "", "k", 4, "k=4\r\n[]\r\nk=1\r\n"},
    {"EmptyNameClassicMac", "a=1\r[S]\r", "", "b", 2, "a=1\rb=2\r\n[S]\r"},
    {"NamesTrimmedBeforeWriting", "", " S\t", "\tk ", 1, "[S]\r\nk=1\r\n"},
    {"ExtremeValues", "[S]\r\nk=0\r\n", "S", "k", -2147483647 - 1, "[S]\r\nk=-2147483648\r\n"},
};

class WriteFixture : public testing::TestWithParam<WriteCase> {};

// Each step uses its own IniFile, so the read at the end depends on what reached the disk and not
// on anything the writing object might hold.
TEST_P(WriteFixture, ChangesOnlyTheEntry) {
  const WriteCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  // A row without bytes leaves the folder empty, which is a different case from an empty file.
  if (c.before) WriteBytes(file, *c.before);

  IniFile(file).WriteSettings({{c.section, c.key, c.value}});

  EXPECT_EQ(Escaped(ReadBytes(file)), Escaped(c.after));
  // The default differs from the value, so an entry that is not found cannot pass. The sum must
  // fit in an int: it does for the lowest int, which one row uses, but a row with the highest one
  // would overflow.
  EXPECT_EQ(IniFile(file).ReadInteger(c.section, c.key, c.value + 1), c.value);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"}) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFixture, testing::ValuesIn(kWriteCases), NameFromName());

// Writing the value already stored: no write at all, not even a rename of the same bytes.
struct SameValueCase {
  const char* name;
  std::string bytes;
  std::string section;
  std::string key;
  int value;
};

void PrintTo(const SameValueCase& c, std::ostream* out) { *out << c.name; }

// What counts as the same is the stored text once the blanks around it are gone: "  5  " equals 5
// and is left alone. A quoted "5" does not count, as a row of the write table shows by having it
// replaced with a plain 5.
const SameValueCase kSameValueCases[] = {
    {"Plain", "[S]\r\nk=5\r\n", "S", "k", 5},
    {"OtherCaseAndBlanks", "[s]\n  K =  5  \nz", "S", "k", 5},
    {"GbkKey", Cat({"[DMXControl]\r\n", kTongDaoGbk, "19=255"}), "DMXControl", "通道19", 255},
    {"Negative", "[S]\r\nk=-7\r\n", "S", "k", -7},
    {"ClassicMac", "[A]\ra=1\r[S]\rk=5\r", "S", "k", 5},
    {"EmptyName", "k=5\r\n[S]\r\n", "", "k", 5},
};

class SameValue : public testing::TestWithParam<SameValueCase> {};

// Equal bytes alone would not prove that nothing was written, since a rewrite could store the same
// ones. The modification time shows a write to the file, and the inode shows a replacement by
// another file.
TEST_P(SameValue, LeavesTheFileUntouched) {
  const SameValueCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, c.bytes);
  // An old modification time, so that any rewrite would show.
  const fs::file_time_type old_time = fs::last_write_time(file) - std::chrono::hours(24 * 365);
  // The time is the file's own, moved back by whole hours, so any fraction of a second is one the
  // file system has already stored, and the exact comparison below can hold.
  fs::last_write_time(file, old_time);
#ifndef _WIN32
  // Read before the write, for the comparison after it. Inode numbers are a POSIX matter, so
  // Windows relies on the time and the bytes.
  const ino_t inode = InodeOf(file);
#endif

  IniFile(file).WriteSettings({{c.section, c.key, c.value}});

  EXPECT_EQ(fs::last_write_time(file), old_time);
#ifndef _WIN32
  EXPECT_EQ(InodeOf(file), inode);
#endif
  EXPECT_EQ(ReadBytes(file), c.bytes);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, SameValue, testing::ValuesIn(kSameValueCases), NameFromName());

// 0x1F reads as 1 * 16 + 15 = 31, the very number written, yet the file changes. The check for an
// unchanged value therefore compares text and not numbers.
TEST(IniWrite, StoredTextThatReadsAsTheValueIsStillRewrittenInDecimal) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "[S]\r\nk=0x1F\r\n");
  IniFile ini(file);
  // Stops the test if hexadecimal is not read as 31, since the write below would then prove
  // nothing.
  ASSERT_EQ(ini.ReadInteger("S", "k", 0), 31);
  ini.WriteSettings({{"S", "k", 31}});
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=31\r\n");
}

// Sections stand in the order of their first write, so DMXControl stays above Connect. By the time
// channel 2 is written Connect follows, and the new line must go in at the end of the first
// section and not at the end of the file. The last write turns 255 into 0 where it stands.
TEST(IniWrite, SequenceBuildsTheFileTheProgramWrites) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  IniFile ini(file);
  ini.WriteSettings({{"DMXControl", "通道1", 255}});
  ini.WriteSettings({{"Connect", "电脑串口", 0}});
  ini.WriteSettings({{"Connect", "波特率", 4}});
  ini.WriteSettings({{"DMXControl", "通道2", 100}});
  ini.WriteSettings({{"DMXControl", "通道1", 0}});
  EXPECT_EQ(Escaped(ReadBytes(file)),
            Escaped(Cat({"[DMXControl]\r\n", kTongDaoGbk, "1=0\r\n", kTongDaoGbk,
                         "2=100\r\n[Connect]\r\n\xB5\xE7\xC4\xD4\xB4\xAE\xBF\xDA=0\r\n"
                         "\xB2\xA8\xCC\xD8\xC2\xCA=4\r\n"})));
}

// The first pass adds the lines and the second replaces their values, with one write call per
// channel. The first pass stores channel % 256, so the old values have one to three digits and
// most lines change length: channel 256 goes from 0 to 255. Channels 255 and 511 already hold 255,
// so the second pass also meets values that are stored already.
TEST(IniWrite, AllChannelsOfClearAll) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  IniFile ini(file);
  for (int channel = 1; channel <= 512; ++channel) {
    ini.WriteSettings({{"DMXControl", "通道" + std::to_string(channel), channel % 256}});
  }
  for (int channel = 1; channel <= 512; ++channel) {
    ini.WriteSettings({{"DMXControl", "通道" + std::to_string(channel), 255}});
  }
  // Counting from 1 to 512 is the order of the first pass; replacing a value must not move its
  // line. Names must also match whole, or channel 1 could be taken for channel 10.
  std::string expected = "[DMXControl]\r\n";
  for (int channel = 1; channel <= 512; ++channel) {
    expected += Cat({kTongDaoGbk, std::to_string(channel), "=255\r\n"});
  }
  EXPECT_EQ(ReadBytes(file), expected);
  for (int channel = 1; channel <= 512; ++channel) {
    // No channel holds -1, so a missing entry cannot be mistaken for a stored one.
    EXPECT_EQ(ini.ReadInteger("DMXControl", "通道" + std::to_string(channel), -1), 255);
  }
}

// Many entries in one replacement give the very bytes that writing them one by one gives, and
// an entry the file cannot hold fails the whole batch without touching the file.
TEST(IniWrite, BatchEqualsOneByOne) {
  ScratchDir dir;
  // DMXControl is not the last section, so the new channels have to go in between z=1 and the
  // Connect header, both in the batch and one by one.
  const std::string before = "; kept\r\n[DMXControl]\r\nz=1\r\n[Connect]\r\nA=1\r\n";
  std::vector<IniFile::Setting> entries;
  for (int channel = 1; channel <= 512; ++channel) {
    // The factor 7 makes neighbouring channels differ by more than one and wrap at 256: channel 36
    // gets 252 and channel 37 gets 259 % 256 = 3.
    entries.push_back({"DMXControl", "通道" + std::to_string(channel), (channel * 7) % 256});
  }
  entries.push_back({"DMXControl", "z", 1});  // already stored

  WriteBytes(dir / "one_by_one.ini", before);
  IniFile one_by_one(dir / "one_by_one.ini");
  // Each call carries a batch of one entry, so every line is placed in a file read afresh, while
  // the batch further down has to place them all in one go.
  for (const IniFile::Setting& entry : entries) one_by_one.WriteSettings({entry});
  WriteBytes(dir / "batch.ini", before);
  IniFile batch(dir / "batch.ini");
  batch.WriteSettings(entries);
  EXPECT_EQ(ReadBytes(dir / "batch.ini"), ReadBytes(dir / "one_by_one.ini"));

  // The bad key comes after 513 entries that can be written. If entries were stored as they are
  // reached, the file would have changed by the time this one fails.
  entries.push_back({"DMXControl", "bad=key", 1});
  WriteBytes(dir / "failing.ini", before);
  IniFile failing(dir / "failing.ini");
  EXPECT_THROW(failing.WriteSettings(entries), IniWriteError);
  EXPECT_EQ(ReadBytes(dir / "failing.ini"), before);
}

}  // namespace
