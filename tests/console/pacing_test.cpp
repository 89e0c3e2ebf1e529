// The pacing waits: whatever the work between them, the frames they pace never come faster than
// one a delay, and a wait after a pause lasts the whole delay.
#include "console/pacing.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Clock = PacingClock::Clock;
using std::chrono::milliseconds;

struct PacingCase {
  const char* name;
  int delay_ms;
  milliseconds work;  // between two waits
};

class PacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, KeepsFramesOneDelayApart) {
  const PacingCase& row = GetParam();
  const milliseconds delay(row.delay_ms);
  PacingClock pacing;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 5; ++i) {
    const Clock::time_point called = Clock::now();
    pacing.Wait(row.delay_ms);
    const Clock::time_point ended = Clock::now();
    // However long the work in between, n waits never end before n delays have passed.
    EXPECT_GE(ended - start, (i + 1) * delay) << "wait " << i;
    // Work longer than a delay cannot be absorbed: the wait is a whole delay again.
    if (i == 0 || row.work >= delay) {
      EXPECT_GE(ended - called, delay) << "wait " << i;
    }
    std::this_thread::sleep_for(row.work);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PacingTest,
                         testing::Values(PacingCase{"NoWork", 10, milliseconds(0)},
                                         PacingCase{"WorkShorterThanTheDelay", 10, milliseconds(4)},
                                         PacingCase{"WorkLongerThanTheDelay", 10, milliseconds(15)},
                                         PacingCase{"LongestDelay", 70, milliseconds(20)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pacing, NoItemSelectedWaitsNothing) {
  EXPECT_EQ(PacingDelayMs(-1), 0);
  EXPECT_EQ(PacingDelayMs(0), 10);
  EXPECT_EQ(PacingDelayMs(6), 70);
  PacingClock pacing;
  const Clock::time_point start = Clock::now();
  pacing.Wait(0);
  pacing.Wait(10);  // the zero wait ended just now: this one still lasts a whole delay
  EXPECT_GE(Clock::now() - start, milliseconds(10));
}

}  // namespace
