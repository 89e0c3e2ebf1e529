// The output stage's keys in Config.ini: what a file holds reads as a master and a blackout
// state, anything else as full master and no blackout; writing them changes no other entry.
#include "settings/output_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_names.h"

namespace {

// One row of the table: the text of Config.ini and the settings that must come out of it.
struct ReadCase {
  const char* what;
  std::string file;  // none: no file
  OutputSettings read;

  // GoogleTest finds this by argument-dependent lookup and prints a failing row by its label.
  friend void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.what; }
};

class OutputSettingsReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(OutputSettingsReadTest, ReadsTheKeysOrTheDefaults) {
  const ReadCase& row = GetParam();
  ScratchDir dir;
  // An empty text leaves the file out altogether, so a row cannot stand for a file that exists but
  // is empty.
  if (!row.file.empty()) WriteBytes(dir / "Config.ini", row.file);
  EXPECT_EQ(ReadOutputSettings(IniFile(dir / "Config.ini")), row.read);
}

// Each key falls back on its own: Master=50 with Blackout=2 keeps the 50 and only turns blackout
// off. A master outside 0 to 100 is not moved to the nearer end but dropped for the default, so -1
// reads as 100, not 0.
const ReadCase kReadCases[] = {
    {"no file", "", {100, false}},
    {"no section", "[DMXConnect]\r\nMaster=40\r\n", {100, false}},
    {"both set", "[Output]\r\nMaster=40\r\nBlackout=1\r\n", {40, true}},
    {"names in any case", "[output]\r\nMASTER=0\r\nblackout=1\r\n", {0, true}},
    {"full master", "[Output]\r\nMaster=100\r\n", {100, false}},
    {"master above full", "[Output]\r\nMaster=101\r\n", {100, false}},
    {"master below zero", "[Output]\r\nMaster=-1\r\n", {100, false}},
    {"master no number", "[Output]\r\nMaster=half\r\nBlackout=0\r\n", {100, false}},
    {"master in hex as the profile rules read it", "[Output]\r\nMaster=0x20\r\n", {32, false}},
    {"blackout other than 1 is off", "[Output]\r\nMaster=50\r\nBlackout=2\r\n", {50, false}},
    {"blackout no number", "[Output]\r\nBlackout=yes\r\n", {100, false}},
};

INSTANTIATE_TEST_SUITE_P(Files, OutputSettingsReadTest, testing::ValuesIn(kReadCases),
                         NameFromWhat());

struct LooksWindowCase {
  const char* what;
  std::string file;
  LooksWindowSettings read;

  friend void PrintTo(const LooksWindowCase& row, std::ostream* out) { *out << row.what; }
};

class LooksWindowSettingsReadTest : public testing::TestWithParam<LooksWindowCase> {};

TEST_P(LooksWindowSettingsReadTest, ReadsTheKeysOrNoFadeAndNoSync) {
  const LooksWindowCase& row = GetParam();
  ScratchDir dir;
  if (!row.file.empty()) WriteBytes(dir / "Config.ini", row.file);
  EXPECT_EQ(ReadLooksWindowSettings(IniFile(dir / "Config.ini")), row.read);
}

// Both keys count only under [Output]; the last row has good values under [Looks], and they are
// ignored.
const LooksWindowCase kLooksWindowCases[] = {
    {"no file", "", {0, false}},
    {"both set", "[Output]\r\nFadeTime=2500\r\nSyncOnOpen=1\r\n", {2500, true}},
    {"negative fade time reads as none", "[Output]\r\nFadeTime=-40\r\n", {0, false}},
    {"fade time no number", "[Output]\r\nFadeTime=long\r\nSyncOnOpen=0\r\n", {0, false}},
    {"sync other than 1 is off", "[Output]\r\nSyncOnOpen=2\r\n", {0, false}},
    {"another section's keys", "[Looks]\r\nFadeTime=100\r\nSyncOnOpen=1\r\n", {0, false}},
};

INSTANTIATE_TEST_SUITE_P(Files, LooksWindowSettingsReadTest, testing::ValuesIn(kLooksWindowCases),
                         NameFromWhat());

TEST(OutputSettingsWrite, AddsItsSectionAndLeavesTheRest) {
  ScratchDir dir;
  const fs::path path = dir / "Config.ini";
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 1 of
  // "1=12" would join \xC0.
  const std::string before =
      "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
      "1=12\r\n";
  WriteBytes(path, before);
  IniFile file(path);
  WriteOutputSettings(file, {30, true});
  EXPECT_EQ(ReadBytes(path), before + "[Output]\r\nMaster=30\r\nBlackout=1\r\n");
  // The second write replaces both values in place, with no second [Output], and 150 is stored as
  // 100.
  WriteOutputSettings(file, {150, false});
  EXPECT_EQ(ReadBytes(path), before + "[Output]\r\nMaster=100\r\nBlackout=0\r\n");
  // The parentheses keep the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(ReadOutputSettings(file), (OutputSettings{100, false}));
  // The default of 255 differs from the stored 12, so a lost or unmatched entry would show.
  EXPECT_EQ(file.ReadInteger("DMXControl", "通道1", 255), 12);
}

}  // namespace
