// Slow lines: at 1200, 2400 or 4800 baud a set-channel frame takes longer on the wire than the
// shortest pacing, so each frame waits until the one before has left the line. On a clock the
// test moves itself, the waits must end exactly then; through the window over a
// pseudo-terminal, each frame of a drag is sent once the link says the line is free for it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <vector>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "console/pacing.h"
#include "serial/serial_link.h"
#include "serial/wire_schedule.h"
#include "tests/app/console_fixture.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using PacingTime = PacingClock::Clock;

// A clock that moves only when the test works or the pacing sleeps.
class FakeTime {
 public:
  PacingClock::TimeSource Source() {
    return {[this] { return now_; },
            [this](PacingTime::time_point end) { now_ = std::max(now_, end); }};
  }
  void Work(milliseconds work) { now_ += work; }

 private:
  // Far from the clock's epoch, like a machine that has been up for a while.
  PacingTime::time_point now_ = PacingTime::time_point(std::chrono::hours(100));
};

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
  const PacingTime::time_point start = time.Source().now();
  std::vector<PacingTime::time_point> written;
  for (int frame = 0; frame < 6; ++frame) {
    if (frame > 0) time.Work(milliseconds(4));
    pacing.Wait(row.delay_ms, [&wire] { return wire.FreeAt(); });
    const PacingTime::time_point now = time.Source().now();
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

// When each frame was handed to the port: its log line appears right after. Measured on the
// sending side, the gap between two frames does not shrink when the far end reads late. And
// when the link said then that the line would be free for the next one.
class SentMoments {
 public:
  SentMoments(QPlainTextEdit* log, const SerialLink& link)
      : last_counted_line_(log->document()->lastBlock().blockNumber()) {
    QObject::connect(log, &QPlainTextEdit::textChanged, &connection_, [this, log, &link] {
      const QTextBlock line = log->document()->lastBlock();
      if (line.blockNumber() != last_counted_line_ && line.text().startsWith(SentLine({}))) {
        last_counted_line_ = line.blockNumber();
        moments_.push_back(Clock::now());
        free_at_.push_back(link.FreeAt());
      }
    });
  }
  const std::vector<Clock::time_point>& moments() const { return moments_; }
  const std::vector<Clock::time_point>& free_at() const { return free_at_; }

 private:
  int last_counted_line_;
  std::vector<Clock::time_point> moments_;
  std::vector<Clock::time_point> free_at_;
  QObject connection_;  // ends the connection with the counter
};

// A drag on a line slower than the pacing: each frame is sent only once the one before has had
// its time on the wire at the line's rate and framing, so the box is never more than one frame
// behind the fader.
struct LineRow {
  const char* name;
  int baud_index;    // 1200, 2400, 4800, 9600, 19200, 38400, 115200 from 1
  int parity_index;  // None, Odd, Even, Mark, Space
  int stop_index;    // 1, 1.5, 2
};

void PrintTo(const LineRow& row, std::ostream* out) { *out << row.name; }

class SlowLineTest : public ConsoleTest, public ::testing::WithParamInterface<LineRow> {};

TEST_P(SlowLineTest, DragSendsEachFrameOnceThePreviousHasLeftTheLine) {
  constexpr int kMoves = 8;
  const LineRow& row = GetParam();
  Store(config::kConnect, config::kBaudIndex, row.baud_index);
  Start();
  form_->BtnSwitch->click();  // close, to change the framing
  Pick(form_->ComboBox8, row.parity_index);
  Pick(form_->ComboBox10, row.stop_index);
  form_->BtnSwitch->click();  // open
  ASSERT_TRUE(form_->Comm1->IsOpen()) << LogLines().join(u'\n').toStdString();

  const SentMoments sending(form_->Memo1, *form_->Comm1);
  for (int i = 1; i <= kMoves; ++i) form_->Faders[0]->SetPosition(10 * i);

  EXPECT_EQ(RawFrames(AwaitFrames(kMoves)).size(), static_cast<std::size_t>(kMoves));
  const std::vector<Clock::time_point>& sent = sending.moments();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kMoves));
  // Each frame once the line was free for it, as the link told it after the frame before: an
  // order of events on the one clock, which no load can upset. How long the pacing itself
  // waits is the core's rule, on the test's own clock above.
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i], sending.free_at()[i - 1]) << "frame " << i << " before the line was free";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SlowLineTest,
                         ::testing::Values(LineRow{"Rate1200_8N1", 1, 0, 0},
                                           LineRow{"Rate2400_8E2", 2, 2, 2},
                                           LineRow{"Rate4800_8N1", 3, 0, 0},
                                           LineRow{"Rate9600_8O1", 4, 1, 0},
                                           LineRow{"Rate115200_8N1", 7, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
