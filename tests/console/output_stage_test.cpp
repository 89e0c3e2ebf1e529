// What the box receives: each level times the grand master, rounded to the nearest level.
#include "console/output_stage.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/test_names.h"

namespace {

struct MasterCase {
  const char* what;
  int level;
  int master_percent;
  int sent;

  // GoogleTest finds this by argument-dependent lookup and prints the row's words when a case
  // fails.
  friend void PrintTo(const MasterCase& row, std::ostream* out) { *out << row.what; }
};

class MasteredLevelTest : public testing::TestWithParam<MasterCase> {};

TEST_P(MasteredLevelTest, RoundsToTheNearestLevel) {
  const MasterCase& row = GetParam();
  EXPECT_EQ(MasteredLevel(row.level, row.master_percent), row.sent);
}

const MasterCase kMasterCases[] = {
    {"full master sends the level", 255, 100, 255},
    {"full master keeps a low level", 7, 100, 7},
    {"half of full rounds its half up", 255, 50, 128},
    {"half of one is a half, up", 1, 50, 1},
    {"just below a half rounds down", 1, 49, 0},
    {"a third", 100, 33, 33},
    {"just below full", 254, 99, 251},
    {"zero master is dark", 255, 0, 0},
    {"master above full counts as full", 200, 150, 200},
    {"master below zero counts as zero", 200, -5, 0},
    {"level above full counts as full", 300, 100, 255},
};

INSTANTIATE_TEST_SUITE_P(Master, MasteredLevelTest, testing::ValuesIn(kMasterCases),
                         NameFromWhat());

// Whole arrays are compared, so the channels left at zero must also stay zero. 255 at 80 percent
// is exactly 204. The last check keeps the master at 100, so the darkness comes from the blackout
// flag alone.
TEST(OutputStageTest, BoxHoldsMasteredLevelsOrNothingInBlackout) {
  ChannelLevels levels{};
  levels[0] = 255;
  levels[511] = 101;
  ChannelLevels mastered{};
  mastered[0] = 204;
  mastered[511] = 81;  // 80.8
  EXPECT_EQ(BoxLevelsOf(levels, {80, false}), mastered);
  EXPECT_EQ(BoxLevelsOf(levels, {100, false}), levels);
  EXPECT_EQ(BoxLevelsOf(levels, {100, true}), ChannelLevels{});
}

}  // namespace
