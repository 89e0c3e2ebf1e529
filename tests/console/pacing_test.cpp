// The pacing waits: whatever the work between them, the frames they pace never come faster than
// one a delay, and a wait after a pause lasts the whole delay. On a clock the test moves itself,
// the waits must end exactly on the delay's beat, or when the line is free, on a line slower
// than the pacing.
#include "console/pacing.h"

#include <gtest/gtest.h>

#include <QSerialPort>
#include <ostream>
#include <thread>
#include <vector>

#include "serial/wire_schedule.h"

namespace {

using Clock = PacingClock::Clock;
using std::chrono::microseconds;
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

// A drag on lines of every listed rate, with the 4 ms of work a frame's store takes between the
// waits: each set-channel frame (8 bytes) goes out once the one before it has had its time on
// the wire, or one pacing delay after it, whichever is later; the line is free at every write,
// so no more than the one frame written is ever waiting for it.
struct LineCase {
  const char* name;
  qint32 rate;
  QSerialPort::DataBits data_bits;
  QSerialPort::Parity parity;
  QSerialPort::StopBits stop_bits;
  int delay_ms;
  microseconds frame_on_wire;  // 8 bytes, rounded up
};

void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class SlowLinePacingTest : public testing::TestWithParam<LineCase> {};

TEST_P(SlowLinePacingTest, NextFrameWaitsForThePreviousToLeaveTheLine) {
  constexpr int kFrameBytes = 8;
  const LineCase& row = GetParam();
  PortConfiguration line;
  line.baud_rate = row.rate;
  line.data_bits = row.data_bits;
  line.parity = row.parity;
  line.stop_bits = row.stop_bits;
  WireSchedule wire;
  wire.Start(line);
  FakeTime time;
  PacingClock pacing(time.Source());
  const Clock::time_point start = time.Source().now();
  std::vector<Clock::time_point> written;
  for (int frame = 0; frame < 6; ++frame) {
    if (frame > 0) time.Work(milliseconds(4));
    pacing.Wait(row.delay_ms, [&wire] { return wire.FreeAt(); });
    const Clock::time_point now = time.Source().now();
    EXPECT_LE(wire.FreeAt(), now) << "frame " << frame << " is queued behind the one before";
    wire.Add(now, kFrameBytes);
    written.push_back(now);
  }
  const microseconds gap = std::max<microseconds>(milliseconds(row.delay_ms), row.frame_on_wire);
  EXPECT_EQ(written.front() - start, milliseconds(row.delay_ms)) << "an idle line: the delay";
  for (std::size_t i = 1; i < written.size(); ++i) {
    EXPECT_EQ(written[i] - written[i - 1], gap) << "between frames " << i - 1 << " and " << i;
  }
}

using QSerialPort::Data5, QSerialPort::Data7, QSerialPort::Data8;
using QSerialPort::EvenParity, QSerialPort::NoParity, QSerialPort::OddParity;
using QSerialPort::OneStop, QSerialPort::TwoStop;

INSTANTIATE_TEST_SUITE_P(
    Table, SlowLinePacingTest,
    testing::Values(
        LineCase{"Rate1200_8N1", 1200, Data8, NoParity, OneStop, 10, microseconds(66667)},
        LineCase{"Rate1200_7E2", 1200, Data7, EvenParity, TwoStop, 10, microseconds(73334)},
        LineCase{"Rate1200_8N1_Delay70", 1200, Data8, NoParity, OneStop, 70, microseconds(66667)},
        LineCase{"Rate2400_8N1", 2400, Data8, NoParity, OneStop, 10, microseconds(33334)},
        LineCase{"Rate2400_8O1", 2400, Data8, OddParity, OneStop, 10, microseconds(36667)},
        LineCase{"Rate4800_8N1", 4800, Data8, NoParity, OneStop, 10, microseconds(16667)},
        LineCase{"Rate4800_5N1", 4800, Data5, NoParity, OneStop, 10, microseconds(11667)},
        LineCase{"Rate9600_8N1", 9600, Data8, NoParity, OneStop, 10, microseconds(8334)},
        LineCase{"Rate9600_8E2", 9600, Data8, EvenParity, TwoStop, 10, microseconds(10000)},
        LineCase{"Rate19200_8N1", 19200, Data8, NoParity, OneStop, 10, microseconds(4167)},
        LineCase{"Rate38400_8N1", 38400, Data8, NoParity, OneStop, 10, microseconds(2084)},
        LineCase{"Rate115200_8N1", 115200, Data8, NoParity, OneStop, 10, microseconds(695)},
        // No mark-after-break selected: no delay, the line alone paces.
        LineCase{"Rate2400_NoDelay", 2400, Data8, NoParity, OneStop, 0, microseconds(33334)}),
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
  PacingClock pacing;
  const Clock::time_point start = Clock::now();
  pacing.Wait(0);
  pacing.Wait(10);  // the zero wait ended just now: this one still lasts a whole delay
  EXPECT_GE(Clock::now() - start, milliseconds(10));
}

}  // namespace
