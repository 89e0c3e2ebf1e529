// The frames that put a box back as the screen shows it, for a table of stored states.
#include "console/line_restore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "protocol/hex.h"
#include "tests/support/test_names.h"

namespace {

struct RestoreCase {
  std::string what;
  LineRestore::Selections selections;
  std::map<int, int> positions;  // channel -> position; every other channel at rest (255)
  std::vector<std::string> frames;
};

std::vector<std::string> AllFrames(LineRestore& restore) {
  std::vector<std::string> frames;
  while (auto frame = restore.Next()) frames.push_back(BytesToHexText(*frame));
  return frames;
}

class LineRestoreTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(LineRestoreTest, SendsTheLineSettingsThenEveryLitChannelInOrder) {
  const RestoreCase& row = GetParam();
  LineRestore restore(row.selections, [&](int channel) {
    const auto stored = row.positions.find(channel);
    return stored == row.positions.end() ? 255 : stored->second;
  });
  EXPECT_EQ(AllFrames(restore), row.frames);
  EXPECT_FALSE(restore.Next());  // and nothing after the end
}

INSTANTIATE_TEST_SUITE_P(
    States, LineRestoreTest,
    testing::Values(RestoreCase{"AllDark512",
                                {2, 0, 2},
                                {},
                                {"AC 25 26 0B 02 0D", "AC 25 26 0E 09 0D", "AC 25 26 0F 03 0D"}},
                    RestoreCase{"AFewChannelsUp96",
                                {0, 8, 6},
                                {{512, 0}, {3, 100}, {1, 254}, {200, 255}},
                                {"AC 25 26 0B 00 0D", "AC 25 26 0E 11 0D", "AC 25 26 0F 07 0D",
                                 "AC 25 26 0A 00 01 01 0D", "AC 25 26 0A 00 03 9B 0D",
                                 "AC 25 26 0A 02 00 FF 0D"}},
                    RestoreCase{"ChannelsBeyondTheCountToo256",
                                {1, 4, 0},
                                {{257, 0}},
                                {"AC 25 26 0B 01 0D", "AC 25 26 0E 0D 0D", "AC 25 26 0F 01 0D",
                                 "AC 25 26 0A 01 01 FF 0D"}},
                    // A stored value outside the travel counts where a fader would put it.
                    RestoreCase{"OutOfTravelValues",
                                {2, 0, 2},
                                {{5, -40}, {6, 300}},
                                {"AC 25 26 0B 02 0D", "AC 25 26 0E 09 0D", "AC 25 26 0F 03 0D",
                                 "AC 25 26 0A 00 05 FF 0D"}},
                    RestoreCase{"NothingSelectedSendsNoSetting",
                                {-1, -1, -1},
                                {{16, 0}},
                                {"AC 25 26 0A 00 10 FF 0D"}}),
    NameFromWhat());

// The position is read when the channel's turn comes, not when the restore starts.
TEST(LineRestore, ReadsEachPositionWhenItsTurnComes) {
  std::map<int, int> positions{{2, 0}};
  LineRestore restore({-1, -1, -1}, [&](int channel) {
    const auto stored = positions.find(channel);
    return stored == positions.end() ? 255 : stored->second;
  });
  positions[1] = 55;  // moved before the restore got to it
  EXPECT_EQ(BytesToHexText(*restore.Next()), "AC 25 26 0A 00 01 C8 0D");
  positions[2] = 255;  // pulled down before its turn: nothing to send for it
  positions[9] = 0;
  EXPECT_EQ(BytesToHexText(*restore.Next()), "AC 25 26 0A 00 09 FF 0D");
  EXPECT_FALSE(restore.Next());
}

}  // namespace
