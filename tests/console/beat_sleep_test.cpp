// The sleep that ends on its moment, on a clock the test moves itself: the system's sleeps wake
// late as the row says, and every reading of the clock takes a microsecond, so a stretch awake
// shows as readings. Whatever the lateness, no sleep ends early; once the lateness is learnt a
// long sleep ends on its moment, awake for no longer than the bound; a short one is the system's
// alone.
#include "console/beat_sleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "tests/support/test_names.h"

namespace {

using Clock = BeatSleep::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

class FakeSystem {
 public:
  explicit FakeSystem(std::vector<microseconds> lateness) : lateness_(std::move(lateness)) {}

  BeatSleep::System Source() {
    return {[this] {
              const Clock::time_point now = now_;
              now_ += kReading;
              return now;
            },
            [this](Clock::time_point end) {
              now_ = std::max(now_, end) + lateness_[sleeps_++ % lateness_.size()];
              woke_ = now_;
            }};
  }
  // The time, without a reading's cost.
  Clock::time_point Peek() const { return now_; }
  Clock::time_point Woke() const { return woke_; }

 private:
  static constexpr microseconds kReading{1};
  std::vector<microseconds> lateness_;  // of each sleep in turn, round and round
  std::size_t sleeps_ = 0;
  Clock::time_point now_ = Clock::time_point(std::chrono::hours(100));
  Clock::time_point woke_;
};

struct SleepRow {
  const char* what;
  Clock::duration sleep;               // each sleep's length, from the moment it is asked
  std::vector<microseconds> lateness;  // of the system's sleeps
  microseconds late_at_least;          // once learnt
  microseconds late_at_most;           // once learnt
  microseconds awake_at_most;          // ever

  friend void PrintTo(const SleepRow& row, std::ostream* out) { *out << row.what; }
};

class BeatSleepTest : public testing::TestWithParam<SleepRow> {};

TEST_P(BeatSleepTest, EndsOnTheMomentAwakeOnlyBriefly) {
  constexpr int kLearning = 40;
  constexpr int kSleeps = kLearning + 60;
  const SleepRow& row = GetParam();
  FakeSystem system(row.lateness);
  BeatSleep sleep(system.Source());
  Clock::duration late_least = Clock::duration::max();
  Clock::duration late_most = Clock::duration::min();
  Clock::duration awake_most = Clock::duration::zero();
  for (int i = 0; i < kSleeps; ++i) {
    const Clock::time_point end = system.Peek() + row.sleep;
    sleep.SleepUntil(end);
    const Clock::duration late = system.Peek() - end;
    ASSERT_GE(late, Clock::duration::zero()) << "sleep " << i << " ended early";
    awake_most = std::max(awake_most, system.Peek() - system.Woke());
    if (i < kLearning) continue;
    late_least = std::min(late_least, late);
    late_most = std::max(late_most, late);
  }
  EXPECT_GE(late_least, row.late_at_least);
  EXPECT_LE(late_most, row.late_at_most);
  EXPECT_LE(awake_most, row.awake_at_most);
}

const microseconds kMaxLead = BeatSleep::kMaxLead;

INSTANTIATE_TEST_SUITE_P(
    Table, BeatSleepTest,
    testing::Values(
        // The lead settles around the lateness: now and then a sleep ends a hair late.
        SleepRow{"steady lateness",
                 milliseconds(10),
                 {microseconds(100)},
                 microseconds(0),
                 microseconds(5),
                 kMaxLead},
        // The lead follows the late end of the spread: the latest wakes end a lead step late.
        SleepRow{"lateness that varies",
                 milliseconds(10),
                 {microseconds(20), microseconds(60), microseconds(140), microseconds(90),
                  microseconds(30)},
                 microseconds(0),
                 microseconds(20),
                 kMaxLead},
        // Asked to end the bound early, no earlier: late by the rest.
        SleepRow{"lateness beyond the bound",
                 milliseconds(10),
                 {microseconds(1000)},
                 microseconds(1000) - kMaxLead - microseconds(2),
                 microseconds(1000) - kMaxLead + microseconds(2),
                 microseconds(2)},
        SleepRow{"no lateness",
                 milliseconds(10),
                 {microseconds(0)},
                 microseconds(0),
                 microseconds(2),
                 microseconds(20)},
        // Waits that follow one another closely never turn into a busy core.
        SleepRow{"short sleeps are the system's alone",
                 milliseconds(1),
                 {microseconds(100)},
                 microseconds(100),
                 microseconds(102),
                 microseconds(2)},
        SleepRow{"sleep just long enough to end awake",
                 BeatSleep::kShortestLongSleep,
                 {microseconds(100)},
                 microseconds(0),
                 microseconds(5),
                 kMaxLead}),
    NameFromWhat());

TEST(BeatSleep, MomentPassedReturnsAtOnce) {
  FakeSystem system({microseconds(100)});
  BeatSleep sleep(system.Source());
  const Clock::time_point start = system.Peek();
  sleep.SleepUntil(start - microseconds(5));
  sleep.SleepUntil(start);
  EXPECT_LE(system.Peek() - start, microseconds(2)) << "slept for a moment already past";
}

}  // namespace
