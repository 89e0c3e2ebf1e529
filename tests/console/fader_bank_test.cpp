// The faders and the page strip over the line: a fader move sends its channel's level and
// stores its position; a page switch relabels, loads the stored positions, sends only for the
// faders that move, and keeps the box's pace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "console/fader.h"
#include "console/page_button.h"
#include "serial/serial_link.h"
#include "tests/console/console_fixture.h"

namespace {

// When each frame was handed to the port: its log line appears right after. Measured on the
// sending side, the gap between two frames does not shrink when the far end reads late.
class SentMoments {
 public:
  explicit SentMoments(QPlainTextEdit* log)
      : last_counted_line_(log->document()->lastBlock().blockNumber()) {
    QObject::connect(log, &QPlainTextEdit::textChanged, &connection_, [this, log] {
      const QTextBlock line = log->document()->lastBlock();
      if (line.blockNumber() != last_counted_line_ && line.text().startsWith(SentLine({}))) {
        last_counted_line_ = line.blockNumber();
        moments_.push_back(Clock::now());
      }
    });
  }
  const std::vector<Clock::time_point>& moments() const { return moments_; }

 private:
  int last_counted_line_;
  std::vector<Clock::time_point> moments_;
  QObject connection_;  // ends the connection with the counter
};

TEST_F(ConsoleTest, ThirdFaderOfPage2AtPosition100SendsChannel19AtLevel155) {
  Start();
  form_->RadioButtons[1]->click();
  form_->Faders[2]->SetPosition(100);

  const Bytes expected{0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D};
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{expected});
  EXPECT_EQ(LogLines(), (QStringList{QString::fromUtf8("成功连接打开串口"),
                                     QString::fromUtf8("【成功发送】︰AC 25 26 0A 00 13 9B 0D")}));
  EXPECT_EQ(StoredChannel(19), 100);
  // On disk: the section, then the key "通道19" in GBK (CD A8 B5 C0) with its value.
  const std::string bytes = ConfigBytes();
  const std::size_t section = bytes.find("[DMXControl]");
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(bytes.find("\xCD\xA8\xB5\xC0"
                       "19=100",
                       section),
            std::string::npos)
      << bytes;
}

TEST_F(ConsoleTest, PageSwitchLoadsStoredPositionsAndSendsOnlyForFadersThatMove) {
  Store(config::kDmxConnect, config::kMarkAfterBreakIndex, 1);
  constexpr double kDelayMs = 20;
  // Page 1 as left: faders 2 and 3 raised.
  StoreChannel(2, 40);
  StoreChannel(3, 77);
  // Page 32: fader 2 out of range (clamps to the bottom), fader 3 where it is now, fader 4 raised.
  StoreChannel(498, 300);
  StoreChannel(499, 77);
  StoreChannel(500, 128);
  Start();
  // An idle console: start-up's run of waits is over, so the switch's first wait is a whole one.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(2 * kDelayMs)));

  const SentMoments sending(form_->Memo1);

  const Clock::time_point start = Clock::now();
  form_->RadioButtons[31]->click();
  const Clock::duration switching = Clock::now() - start;

  const std::vector<ArrivedFrame> frames = AwaitFrames(2);
  ASSERT_EQ(RawFrames(frames), (std::vector<Bytes>{SetChannel(498, 0), SetChannel(500, 127)}));
  // Every fader loaded costs one delay, every fader that moves one more before its frame:
  // fader 2's frame leaves after 2 delays, fader 4's after 5, the switch takes 16 + 2.
  EXPECT_GE(Milliseconds(frames[0].time - start), 0.8 * 2 * kDelayMs);
  EXPECT_GE(Milliseconds(frames[1].time - start), 0.8 * 5 * kDelayMs);
  const std::vector<Clock::time_point>& sent = sending.moments();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GE(Milliseconds(sent[1] - sent[0]), 0.8 * 3 * kDelayMs);
  EXPECT_GE(Milliseconds(switching), 0.8 * 18 * kDelayMs);

  EXPECT_EQ(form_->CurrentPage, 31);
  EXPECT_EQ(CheckedPages(), std::vector<int>{31});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(497));
  const std::vector<int> positions = FaderPositions();
  EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 5),
            (std::vector<int>{255, 255, 77, 128, 255}));
  EXPECT_EQ(StoredChannel(498), 255) << "the clamped position is stored";
  EXPECT_EQ(StoredChannel(2), 40) << "the page left keeps its positions";

  // The first fader of page 32 is channel 497.
  form_->Faders[0]->SetPosition(0);
  EXPECT_EQ(RawFrames(AwaitFrames(3)).back(),
            (Bytes{0xAC, 0x25, 0x26, 0x0A, 0x01, 0xF1, 0xFF, 0x0D}));
  EXPECT_EQ(StoredChannel(497), 0);
}

TEST_F(ConsoleTest, PageWhosePositionsMatchTheFadersSendsAndWritesNothing) {
  StoreChannel(1, 50);
  StoreChannel(16, 0);
  StoreChannel(17, 50);
  StoreChannel(32, 0);
  Start();
  const std::string before = ConfigBytes();
  struct stat beforeInfo {};
  ASSERT_EQ(::stat(config_path_.c_str(), &beforeInfo), 0);

  form_->RadioButtons[1]->click();

  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(17));
  EXPECT_TRUE(LineStaysQuiet());
  EXPECT_EQ(LogLines().size(), 1) << "only the open";
  struct stat afterInfo {};
  ASSERT_EQ(::stat(config_path_.c_str(), &afterInfo), 0);
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_EQ(afterInfo.st_mtim.tv_sec, beforeInfo.st_mtim.tv_sec);
  EXPECT_EQ(afterInfo.st_mtim.tv_nsec, beforeInfo.st_mtim.tv_nsec);
}

TEST_F(ConsoleTest, FaderMovedWhilePortIsClosedIsStoredButNeverSent) {
  Start();
  form_->BtnSwitch->click();  // close
  form_->Faders[4]->SetPosition(10);
  EXPECT_EQ(StoredChannel(5), 10);

  form_->BtnSwitch->click();  // open again: nothing is sent afterwards either
  EXPECT_TRUE(LineStaysQuiet());
  EXPECT_EQ(LogLines(), (QStringList{QString::fromUtf8("成功连接打开串口"),
                                     QString::fromUtf8("成功连接打开串口")}));
}

// A drag on a line slower than the pacing: each frame is sent only once the one before has had
// its time on the wire at the line's rate and framing, so the box is never more than one frame
// behind the fader; on a fast line the pacing delay (10 ms) stays the gap.
struct LineRow {
  const char* name;
  int baud_index;    // 1200, 2400, 4800, 9600, 19200, 38400, 115200 from 1
  int parity_index;  // None, Odd, Even, Mark, Space
  int stop_index;    // 1, 1.5, 2
  double frame_ms;   // 8 bytes on the wire
};

void PrintTo(const LineRow& row, std::ostream* out) { *out << row.name; }

class SlowLineTest : public ConsoleTest, public ::testing::WithParamInterface<LineRow> {};

TEST_P(SlowLineTest, DragSendsEachFrameOnceThePreviousHasLeftTheLine) {
  constexpr double kDelayMs = 10;
  constexpr int kMoves = 8;
  const LineRow& row = GetParam();
  Store(config::kConnect, config::kBaudIndex, row.baud_index);
  Start();
  form_->BtnSwitch->click();  // close, to change the framing
  Pick(form_->ComboBox8, row.parity_index);
  Pick(form_->ComboBox10, row.stop_index);
  form_->BtnSwitch->click();  // open
  ASSERT_TRUE(form_->Comm1->IsOpen()) << LogLines().join(u'\n').toStdString();

  const SentMoments sending(form_->Memo1);
  for (int i = 1; i <= kMoves; ++i) form_->Faders[0]->SetPosition(10 * i);

  EXPECT_EQ(RawFrames(AwaitFrames(kMoves)).size(), static_cast<std::size_t>(kMoves));
  const std::vector<Clock::time_point>& sent = sending.moments();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kMoves));
  // Over the whole drag, so that a late log line (the log's own append, the send after the
  // wait on a loaded machine) cannot make one gap look short: 10 % for those.
  const double gap_ms = std::max(kDelayMs, row.frame_ms);
  EXPECT_GE(Milliseconds(sent.back() - sent.front()), 0.9 * (kMoves - 1) * gap_ms);
}

INSTANTIATE_TEST_SUITE_P(Table, SlowLineTest,
                         ::testing::Values(LineRow{"Rate1200_8N1", 1, 0, 0, 66.667},
                                           LineRow{"Rate2400_8E2", 2, 2, 2, 40.0},
                                           LineRow{"Rate4800_8N1", 3, 0, 0, 16.667},
                                           LineRow{"Rate9600_8O1", 4, 1, 0, 9.167},
                                           LineRow{"Rate115200_8N1", 7, 0, 0, 0.695}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
