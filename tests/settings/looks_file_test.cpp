// Looks.ini on disk: what reads back after saving, renaming and removing looks, byte for byte;
// that no change touches another line or loses a look that did not load; and files that are
// missing, too large or no file at all.
#include "settings/looks_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "settings/look_names.h"
#include "settings/look_texts.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_names.h"

namespace {

// Position i holds (i + offset) % 256, so Ramp(7) starts at 7 and falls back to 0 at index 249.
// Neighbouring positions differ, so positions that were shifted or swapped in the file would show,
// which AllAt cannot reveal.
LookPositions Ramp(int offset) {
  LookPositions positions;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(offset)) % 256);
  }
  return positions;
}

LookPositions AllAt(int position) {
  LookPositions positions;
  positions.fill(static_cast<std::uint8_t>(position));
  return positions;
}

// Built with LookValueOf itself, so these tests check where a value stands in the file, not how
// its digits are formed.
std::string Value(int position) { return LookValueOf(AllAt(position)); }

// Holds only the looks that loaded, in file order; entries that were skipped do not appear.
std::vector<std::string> NamesOf(const LooksRead& read) {
  std::vector<std::string> names;
  for (const Look& look : read.parsed.looks) names.push_back(look.name);
  return names;
}

// The "1" is a literal of its own because a hex escape takes every hex digit that follows: "\xB01"
// would be one escape too large for a char.
const std::string kGbkLook1 =
    "\xB3\xA1\xBE\xB0"
    "1";                                                         // 场景1
const std::string kGbkBeforeClear = "\xC7\xE5\xBF\xD5\xC7\xB0";  // 清空前

// GoogleTest builds a new fixture for each test, so each starts in a fresh directory with no
// Looks.ini in it. The members depend on their order: dir_ has to exist before path_ is formed
// from it, and path_ before looks_ takes it.
class LooksFileTest : public testing::Test {
 protected:
  // Goes to the disk past LooksFile, so a test sees what was written even where reading would hide
  // it.
  std::string Bytes() const { return ReadBytes(path_); }

  ScratchDir dir_;
  fs::path path_ = dir_ / "Looks.ini";
  LooksFile looks_{path_};
};

// A missing file has a state of its own and logs nothing, unlike one that is too large or
// unreadable.
TEST_F(LooksFileTest, MissingFileReadsAsNoLooks) {
  const LooksRead read = looks_.Read();
  EXPECT_EQ(read.file, LooksRead::File::kMissing);
  EXPECT_TRUE(read.parsed.looks.empty());
  EXPECT_TRUE(LogLinesOf(read).empty());
}

// Names go in and come out as UTF-8 but are stored as GBK. The first Save also creates the file
// with its section line, and later ones append below it.
TEST_F(LooksFileTest, SavedLooksReadBackInOrderWithTheirGbkNames) {
  looks_.Save("场景1", Ramp(0));
  EXPECT_EQ(Bytes(), "[Looks]\r\n" + kGbkLook1 + "=" + LookValueOf(Ramp(0)) + "\r\n");
  looks_.Save("清空前", Ramp(7));
  looks_.Save("Wash A", AllAt(255));
  EXPECT_EQ(Bytes(), "[Looks]\r\n" + kGbkLook1 + "=" + LookValueOf(Ramp(0)) + "\r\n" +
                         kGbkBeforeClear + "=" + LookValueOf(Ramp(7)) + "\r\nWash A=" + Value(255) +
                         "\r\n");
  // A second LooksFile reads here, so the result can come only from the disk and not from anything
  // looks_ might hold.
  const LooksRead read = LooksFile(path_).Read();
  EXPECT_EQ(read.file, LooksRead::File::kRead);
  const std::vector<Look> expected = {
      {"场景1", Ramp(0)}, {"清空前", Ramp(7)}, {"Wash A", AllAt(255)}};
  EXPECT_EQ(read.parsed.looks, expected);
}

// "WASH" finds "wash" because names match without regard to letter case. Only the value changes:
// the line stays first and keeps its old spelling.
TEST_F(LooksFileTest, SavingAgainOverwritesInItsLineAndKeepsTheStoredName) {
  looks_.Save("wash", AllAt(1));
  looks_.Save("Other", AllAt(2));
  looks_.Save("WASH", AllAt(3));
  EXPECT_EQ(Bytes(), "[Looks]\r\nwash=" + Value(3) + "\r\nOther=" + Value(2) + "\r\n");
}

// Every change leaves alone what is no look of its own: notes, other sections, line ends, and
// looks that did not load (the operator may mend them by hand).
TEST_F(LooksFileTest, ChangesTouchOnlyTheirOwnLine) {
  // The sample has LF line ends, no line end after its last line, and an entry too short to load,
  // so that any tidying up of the file would show.
  const std::string before = "; notes\n[Other]\nk=1\n[Looks]\nA=" + Value(1) +
                             "\nBad=12\nB=" + Value(2) + "\n[Later]\nx=2";
  WriteBytes(path_, before);
  looks_.Save("C", AllAt(3));
  // The new look goes after the last entry of [Looks], not at the end of the file, where it would
  // belong to [Later]. Its own line ends in CR LF, while the lines around it keep their LF.
  const std::string saved = "; notes\n[Other]\nk=1\n[Looks]\nA=" + Value(1) +
                            "\nBad=12\nB=" + Value(2) + "\nC=" + Value(3) + "\r\n[Later]\nx=2";
  EXPECT_EQ(Escaped(Bytes()), Escaped(saved));
  looks_.Remove("a");
  const std::string removed = "; notes\n[Other]\nk=1\n[Looks]\nBad=12\nB=" + Value(2) +
                              "\nC=" + Value(3) + "\r\n[Later]\nx=2";
  EXPECT_EQ(Escaped(Bytes()), Escaped(removed));
  // The renamed entry keeps its place and its value; only the bytes before the equals sign change.
  looks_.Rename("B", "场景1");
  const std::string renamed = "; notes\n[Other]\nk=1\n[Looks]\nBad=12\n" + kGbkLook1 + "=" +
                              Value(2) + "\nC=" + Value(3) + "\r\n[Later]\nx=2";
  EXPECT_EQ(Escaped(Bytes()), Escaped(renamed));
  const LooksRead read = looks_.Read();
  EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"场景1", "C"}));
  EXPECT_EQ(LogLinesOf(read),
            std::vector<std::string>{"场景未载入︰第 5 行 Bad（位置数据长度不对）"});
}

// Here "A=1" is too short to load and hides the good "a" further down. If Remove took only the
// first match, that hidden entry would load at the next read and the removed look would be back.
TEST_F(LooksFileTest, RemovingTakesEveryEntryOfTheName) {
  WriteBytes(path_, "[Looks]\r\nA=1\r\nB=" + Value(2) + "\r\na=" + Value(1) + "\r\n");
  looks_.Remove("A");
  EXPECT_EQ(Bytes(), "[Looks]\r\nB=" + Value(2) + "\r\n");
  // Removing a name that is not there changes nothing and throws nothing.
  looks_.Remove("missing");
  EXPECT_EQ(Bytes(), "[Looks]\r\nB=" + Value(2) + "\r\n");
}

struct RenameCase {
  const char* what;
  std::string from;
  std::string to;
  std::string refusal;             // empty: renamed
  std::vector<std::string> names;  // then

  friend void PrintTo(const RenameCase& row, std::ostream* out) { *out << row.what; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one that LooksFileTest already has.
class LooksRenameTest : public LooksFileTest, public testing::WithParamInterface<RenameCase> {};

TEST_P(LooksRenameTest, RenamesInPlaceOrRefuses) {
  const RenameCase& row = GetParam();
  looks_.Save("Warm", AllAt(1));
  looks_.Save("Cold", AllAt(2));
  const std::string before = Bytes();
  std::string refusal;
  // Only LookRefused is caught, so any other exception fails the test. Without one, refusal stays
  // empty, which is how a row says that the rename went through.
  try {
    looks_.Rename(row.from, row.to);
  } catch (const LookRefused& e) {
    refusal = e.what();
  }
  EXPECT_EQ(refusal, row.refusal);
  // A refusal has to come before anything is written, so the file must still match byte for byte.
  if (!refusal.empty()) {
    EXPECT_EQ(Bytes(), before);
  }
  EXPECT_EQ(NamesOf(looks_.Read()), row.names);
}

// In the letter case row the new name matches the look's own entry, which must not count as taken.
// In the row after it, "COLD" matches a different look and is refused.
const RenameCase kRenameCases[] = {
    {"to a new name", "Warm", "场景3", "", {"场景3", "Cold"}},
    {"letter case only", "warm", "WARM", "", {"WARM", "Cold"}},
    {"to a name taken", "Warm", "COLD", kLookRefusedNameTaken, {"Warm", "Cold"}},
    {"a look not there", "Blue", "Red", kLookRefusedMissing, {"Warm", "Cold"}},
    {"to a name that cannot be stored", "Warm", "a=b", kLookRefusedBadName, {"Warm", "Cold"}},
};

INSTANTIATE_TEST_SUITE_P(Names, LooksRenameTest, testing::ValuesIn(kRenameCases), NameFromWhat());

// Each name would not come back as it was given: blanks at the ends are dropped on reading, an
// equals sign ends the key, a line break splits the entry, and 65 bytes is one over the limit. The
// file must not even be created.
TEST_F(LooksFileTest, BadNamesAreRefusedAndNothingIsWritten) {
  const std::vector<std::string> names = {"",
                                          " a",
                                          "a ",
                                          "a=b",
                                          "[a",
                                          "a\r\nb",
                                          std::string(65, 'x'),
                                          "\xF0\x9F\x98\x80"};  // the last: GBK lacks it
  for (const std::string& name : names) {
    EXPECT_THROW(looks_.Save(name, AllAt(0)), LookRefused) << Escaped(name);
  }
  EXPECT_FALSE(fs::exists(path_));
}

// The file is filled to exactly kMaxLooks. One more name is refused, but saving over L7 adds no
// entry and so still works; it is found at index 7 because looks keep file order.
TEST_F(LooksFileTest, NoNewLookBeyondTheMost) {
  std::string file = "[Looks]\r\n";
  for (std::size_t i = 0; i < kMaxLooks; ++i) {
    file += "L" + std::to_string(i) + "=" + Value(0) + "\r\n";
  }
  WriteBytes(path_, file);
  EXPECT_THROW(looks_.Save("One more", AllAt(1)), LookRefused);
  EXPECT_EQ(Bytes(), file);
  looks_.Save("L7", AllAt(1));  // an old one may change
  EXPECT_EQ(looks_.Read().parsed.looks[7].positions, AllAt(1));
}

// Larger than a looks file can be: not read into memory, nor replaced.
TEST_F(LooksFileTest, TooLargeFileIsNeitherReadNorReplaced) {
  WriteBytes(path_, "[Looks]\r\nA=" + Value(0) + "\r\n");
  // Growing the file leaves its first lines intact, so a good look still stands at the front and
  // only the size, one byte over the limit, can cause the refusal.
  fs::resize_file(path_, kMaxLooksFileBytes + 1);
  const LooksRead read = looks_.Read();
  EXPECT_EQ(read.file, LooksRead::File::kTooLarge);
  EXPECT_TRUE(read.parsed.looks.empty());
  EXPECT_EQ(LogLinesOf(read), std::vector<std::string>{kLogLooksTooLarge});
  // The error is IniWriteError and not LookRefused, because the name is fine and it is the file
  // that cannot be written.
  EXPECT_THROW(looks_.Save("B", AllAt(1)), IniWriteError);
  EXPECT_EQ(fs::file_size(path_), kMaxLooksFileBytes + 1);
}

TEST_F(LooksFileTest, SomethingElseAtThePathIsNeitherReadNorReplaced) {
  // A directory exists at the path but cannot be read as a file, so it must be told apart from a
  // missing file, which Save would create.
  fs::create_directory(path_);
  const LooksRead read = looks_.Read();
  EXPECT_EQ(read.file, LooksRead::File::kUnreadable);
  EXPECT_EQ(LogLinesOf(read), std::vector<std::string>{kLogLooksUnreadable});
  EXPECT_THROW(looks_.Save("B", AllAt(1)), IniWriteError);
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST(LooksFilePlace, BesideTheSettingsFile) {
  EXPECT_EQ(LooksFile::BesideSettings(fs::path("/opt/console") / "Config.ini"),
            fs::path("/opt/console") / "Looks.ini");
}

struct DefaultNameCase {
  const char* what;
  std::vector<std::string> taken;
  std::string next;

  friend void PrintTo(const DefaultNameCase& row, std::ostream* out) { *out << row.what; }
};

class DefaultLookNameTest : public testing::TestWithParam<DefaultNameCase> {};

TEST_P(DefaultLookNameTest, TakesTheLowestFreeNumber) {
  EXPECT_EQ(NextDefaultLookName(GetParam().taken), GetParam().next);
}

// Only the exact form counts as a number in use: "场景01" and "场景 1" leave 1 free. With 1 and 3
// taken the answer is 2, not 4.
const DefaultNameCase kDefaultNameCases[] = {
    {"no looks", {}, "场景1"},
    {"after the numbers in use", {"场景1", "场景2"}, "场景3"},
    {"a gap is filled", {"场景1", "场景3"}, "场景2"},
    {"other names do not count", {"清空前", "Wash", "场景01", "场景 1"}, "场景1"},
};

INSTANTIATE_TEST_SUITE_P(Names, DefaultLookNameTest, testing::ValuesIn(kDefaultNameCases),
                         NameFromWhat());

TEST(LookNames, DefaultAndReservedNamesCanBeStored) {
  EXPECT_TRUE(IsStorableLookName(NextDefaultLookName({})));
  EXPECT_TRUE(IsStorableLookName(kBeforeClearLookName));
  EXPECT_TRUE(IsStorableLookName(std::string(64, 'x')));
  // The limit is 64 bytes in GBK, not in UTF-8. This character takes two bytes in GBK and three in
  // UTF-8, so 32 of them fill the 64 exactly although they are 96 bytes here, and one more letter
  // is too much.
  std::string lamps;
  for (int i = 0; i < 32; ++i) lamps += "灯";
  EXPECT_TRUE(IsStorableLookName(lamps));
  EXPECT_FALSE(IsStorableLookName(lamps + "x"));
  EXPECT_TRUE(SameLookName("Wash", "wASH"));
  EXPECT_FALSE(SameLookName("场景1", "场景2"));
}

}  // namespace
