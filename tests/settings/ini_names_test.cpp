// Names a file cannot hold, on every system: a character without a GBK form, broken UTF-8, and
// what would change the file's structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/test_names.h"

namespace {

// Checks that a name an INI file cannot hold makes the write fail and leaves the file byte for
// byte as it was. Each row of the table goes through one parameterized test, which stores these
// bytes, tries a write, then looks at the error text, a read of the same name, the bytes and the
// folder. A separate test writes one of the refused names, the emoji, to a file that starts with a
// UTF-8 byte-order mark, where no GBK form is needed and the write succeeds.
const std::string kOld =
    "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
    "1=10\r\n; keep me\r\n";

std::string ExpectedError(const fs::path& path) {
  // u8string gives char8_t text in C++20, which does not convert to std::string, so the bytes are
  // copied over one by one.
  const std::u8string full = fs::absolute(path).u8string();
  return "Unable to write to " + std::string(full.begin(), full.end());
}

// Names a file cannot hold: the write fails and the file stays as it was.
struct BadName {
  const char* name;
  std::string section;
  std::string key;
};

void PrintTo(const BadName& c, std::ostream* out) { *out << c.name; }

// The NUL row passes its length, 3, because a plain literal would end at the NUL and give the
// valid key "a".
const BadName kBadNames[] = {
    {"KeyWithoutGbkCharacter", "S", "\xF0\x9F\x98\x80"},
    {"SectionWithoutGbkCharacter", "\xF0\x9F\x98\x80", "k"},
    {"InvalidUtf8Key", "S", "\xFF"},
    {"CutUtf8Key", "S", "\xE9\x80"},
    {"EmptyKey", "S", ""},
    {"BlankKey", "S", " \t "},
    {"KeyWithEquals", "S", "a=b"},
    {"KeyStartingWithBracket", "S", "[k]"},
    {"KeyWithLineBreak", "S", "a\r\nb"},
    {"SectionWithLineBreak", "S]\n[T", "k"},
    {"KeyWithNul", "S", std::string("a\0b", 3)},
};

class BadNames : public testing::TestWithParam<BadName> {};

TEST_P(BadNames, AreNotWritten) {
  const BadName& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, kOld);
  IniFile ini(file);
  EXPECT_EQ(WriteErrorOf(ini, c.section, c.key, 1), ExpectedError(file));
  // A read with the same name is no error: it gives the default.
  EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), -1);
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, BadNames, testing::ValuesIn(kBadNames), NameFromName());

TEST(IniWriteFailure, NameWithoutGbkCharacterIsFineInAUtf8File) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "\xEF\xBB\xBF[S]\r\n");
  IniFile ini(file);
  ini.WriteSettings({{"S", "\xF0\x9F\x98\x80", 1}});
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF[S]\r\n\xF0\x9F\x98\x80=1\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "\xF0\x9F\x98\x80", -1), 1);
}

}  // namespace
