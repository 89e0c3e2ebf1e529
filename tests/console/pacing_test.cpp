// The pacing waits, on a clock the test moves itself: whatever the work between them, the waits
// end exactly on the delay's beat, and a wait after a pause lasts the whole delay.
#include "console/pacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using Clock = PacingClock::Clock;
using std::chrono::milliseconds;

// A clock that moves only when the test works or the pacing sleeps; a sleep wakes overshoot late,
// as a loaded machine's does.
class FakeTime {
 public:
  explicit FakeTime(milliseconds overshoot = milliseconds(0)) : overshoot_(overshoot) {}

  PacingClock::TimeSource Source() {
    return {[this] { return now_; },
            [this](Clock::time_point end) {
              if (end > now_) now_ = end + overshoot_;
            }};
  }
  void Work(milliseconds work) { now_ += work; }
  milliseconds SinceStart() const {
    return std::chrono::duration_cast<milliseconds>(now_ - kStart);
  }

 private:
  // Far from the clock's epoch, like a machine that has been up for a while.
  static constexpr Clock::time_point kStart = Clock::time_point(std::chrono::hours(100));
  milliseconds overshoot_;
  Clock::time_point now_ = kStart;
};

struct BeatCase {
  const char* name;
  int delay_ms;
  milliseconds work;       // between two waits
  milliseconds overshoot;  // of every sleep
  std::vector<int> ends;   // when each wait returns, in ms from the first call

  friend void PrintTo(const BeatCase& row, std::ostream* out) { *out << row.name; }
};

class PacingBeatTest : public testing::TestWithParam<BeatCase> {};

TEST_P(PacingBeatTest, EndsEachWaitOnTheBeat) {
  const BeatCase& row = GetParam();
  FakeTime time(row.overshoot);
  PacingClock pacing(time.Source());
  std::vector<int> ends;
  for (std::size_t i = 0; i < row.ends.size(); ++i) {
    if (i > 0) time.Work(row.work);
    pacing.Wait(row.delay_ms);
    ends.push_back(static_cast<int>(time.SinceStart().count()));
  }
  EXPECT_EQ(ends, row.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacingBeatTest,
    testing::Values(
        BeatCase{"NoWork", 10, milliseconds(0), milliseconds(0), {10, 20, 30, 40}},
        // The work is absorbed into the wait: no drift however many frames.
        BeatCase{"WorkShorterThanTheDelay", 10, milliseconds(4), milliseconds(0), {10, 20, 30, 40}},
        BeatCase{"LongestDelay", 70, milliseconds(20), milliseconds(0), {70, 140, 210}},
        // A whole delay of work is a pause: the next wait lasts the whole delay again.
        BeatCase{"WorkOfExactlyADelay", 10, milliseconds(10), milliseconds(0), {10, 30, 50}},
        BeatCase{"WorkLongerThanTheDelay", 10, milliseconds(15), milliseconds(0), {10, 35, 60}},
        // A late wake-up is not carried into the next wait: the beat stays where it was.
        BeatCase{"SleepsWakeLate", 10, milliseconds(4), milliseconds(3), {13, 23, 33, 43}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacingBeat, ZeroDelayWaitsNothingAndRestartsTheBeat) {
  FakeTime time;
  PacingClock pacing(time.Source());
  pacing.Wait(10);
  time.Work(milliseconds(4));
  pacing.Wait(0);
  EXPECT_EQ(time.SinceStart(), milliseconds(14));
  pacing.Wait(10);  // counted from the zero wait, not from the beat before it
  EXPECT_EQ(time.SinceStart(), milliseconds(24));
}

TEST(Pacing, NoItemSelectedWaitsNothing) {
  EXPECT_EQ(PacingDelayMs(-1), 0);
  EXPECT_EQ(PacingDelayMs(0), 10);
  EXPECT_EQ(PacingDelayMs(6), 70);
}

}  // namespace
