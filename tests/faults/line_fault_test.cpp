// The serial line failing under the window: a far end that stops reading mid-show, a far end
// that vanishes with frames still queued, and devices that refuse to open at start-up. Ports are
// pseudo-terminals only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "app/activity_log.h"
#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/link_boxes.h"
#include "app/link_texts.h"
#include "console/settings_keys.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"
#include "tests/faults/started_window.h"
#include "tests/settings/scratch_dir.h"
#include "tests/support/expected_frame.h"
#include "tests/support/hang_watchdog.h"
#include "tests/support/milliseconds.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Catches a hang only. A handler that waited for the far end would wait until it reads again,
// which here is only after the whole run: the run would never end. A fader move waits for the
// line to take the frames before it, but no longer than the link takes to give a line up that
// takes nothing (a second); the longest call is printed.
constexpr auto kBlocked = 10s;

const std::string kPortError =
    "box Velmora|no icon|" + BoxTextForDisplay(kPortErrorText).toStdString();

// Operation n of a stream of user actions: mostly picks of a break length (a frame and nothing
// stored), every 100th a fader move (a frame and a store: a whole file written), so that the
// stream is quick enough to run 100,000 times. Consecutive moves of a fader always move it.
struct Operation {
  int fader = -1;  // -1: a break pick
  int value = 0;   // the fader's position, or the break selector's index

  Bytes Frame() const {
    if (fader < 0) return {0xAC, 0x25, 0x26, 0x0E, static_cast<std::uint8_t>(value + 9), 0x0D};
    return ExpectedSetChannelFrame(fader + 1, 255 - value);
  }
};

Operation OperationNumber(int n) {
  if (n % 100 != 99)
    return {-1, static_cast<int>((static_cast<unsigned>(n) * 2654435761u >> 16) % 9)};
  const int move = n / 100;
  const int fader = move % TForm1::kFaderCount;
  return {fader, (move / TForm1::kFaderCount * 37 + fader) % 255};
}

class LineFaultTest : public testing::Test {
 protected:
  LineFaultTest() {
    // Pacing 0 ms: no selected mark-after-break time.
    // 115200 baud: a fader move waits for the wire time of the 99 frames before it.
    IniFile(config_).WriteSettings(
        {{settings_keys::kDmxConnect, settings_keys::kMarkAfterBreakIndex, -1},
         {settings_keys::kConnect, settings_keys::kBaudIndex, 7}});
  }

  // Start-up with port as the only port of the machine.
  void Start(const std::string& port) {
    FormEnvironment environment;
    environment.list_ports = [port = QString::fromStdString(port)] { return QStringList{port}; };
    environment.config_path = config_;
    started_ = StartWindow(std::move(environment));
    form_ = started_.form.get();
  }

  bool IsOpen() const { return form_->BtnSwitch->text() == QString::fromUtf8(kCaptionClosePort); }

  void UsePort(const PseudoTerminal& line) {
    form_->ComboBox6->addItem(QString::fromStdString(line.path()));
    form_->ComboBox6->SetItemIndex(form_->ComboBox6->count() - 1);
    form_->ComboBox6Change();
  }

  // The longest handler calls of a run of operations.
  struct Longest {
    Clock::duration without_store{};  // break picks: the frame alone
    Clock::duration with_store{};     // fader moves: the frame, then Config.ini written
  };

  // Runs operations first .. first + count - 1 as the user would.
  Longest Run(int first, int count) {
    Longest longest;
    const std::vector<ShownBox> boxes = RunDismissingBoxes([&] {
      for (int n = first; n < first + count; ++n) {
        const Operation operation = OperationNumber(n);
        const auto start = Clock::now();
        if (operation.fader < 0) {
          form_->ComboBox4->SetItemIndex(operation.value);
          emit form_->ComboBox4->activated(operation.value);
        } else {
          form_->Faders[operation.fader]->SetPosition(operation.value);
        }
        Clock::duration& slot = operation.fader < 0 ? longest.without_store : longest.with_store;
        slot = std::max(slot, Clock::now() - start);
      }
    });
    EXPECT_EQ(DescribeBoxes(boxes), "no box");
    return longest;
  }

  static void ExpectNeverBlocked(const Longest& longest) {
    EXPECT_LT(longest.without_store, kBlocked) << "the GUI thread waited on the line";
    EXPECT_LT(longest.with_store, kBlocked) << "the GUI thread waited on the line";
  }

  int LogLineCount() const { return form_->Memo1->document()->blockCount(); }
  QString LastLogLine() const { return form_->Memo1->document()->lastBlock().text(); }
  QStringList LogLines() const { return form_->Memo1->toPlainText().split(u'\n'); }

  ScratchDir dir_;
  fs::path config_ = dir_ / "Config.ini";
  PseudoTerminal line_;
  LineRecorder recorder_{line_};
  StartedWindow started_;
  TForm1* form_ = nullptr;
};

// The interface stops taking bytes mid-show (hung, or a wedged adapter the system does not
// report). The frames the line took go out; once it has taken nothing for a second the lamp goes
// out, the log says so once, the frames after that are dropped without a line each, the window
// goes on answering, and closing does not wait for the far end to read again. What arrives once
// it does is the start of what was logged.
TEST_F(LineFaultTest, FarEndThatStopsReadingIsGivenUpOnce) {
  // Far more than a pseudo-terminal holds: the line stalls on the way.
  constexpr int kOperations = 20000;
  Start(line_.path());
  ASSERT_TRUE(IsOpen()) << DescribeBoxes(started_.boxes);
  recorder_.Pause();
  const QString stalled =
      QString::fromUtf8(kLogPortStalledPrefix) + QString::fromStdString(line_.path());

  const Longest longest = Run(0, kOperations);
  ExpectNeverBlocked(longest);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->ImageOn->isHidden(); }, 10000))
      << "the lamp stays lit";
  const QStringList lines = LogLines();
  ASSERT_GE(lines.size(), 2);
  // The frames logged as sent that the line never took are owned up to, in the same line.
  const QRegularExpression stalled_line(QRegularExpression::escape(stalled) +
                                        QStringLiteral("（至少最后 ([1-9][0-9]*) 帧未发出）"));
  const QRegularExpressionMatch match = stalled_line.match(lines.last());
  ASSERT_TRUE(match.hasMatch()) << lines.last().toStdString();
  const int not_sent = match.captured(1).toInt();
  EXPECT_EQ(lines.filter(stalled).size(), 1);
  const int sent = static_cast<int>(lines.size()) - 2;  // after the open, before the stall
  ASSERT_LT(sent, kOperations) << "every frame was logged as sent";
  Bytes logged;
  for (int n = 0; n < sent; ++n) {
    const Bytes frame = OperationNumber(n).Frame();
    ASSERT_EQ(lines[1 + n], QString::fromUtf8(kLogFrameSentPrefix) +
                                QString::fromStdString(BytesToHexText(frame)))
        << "line " << 1 + n;
    logged.insert(logged.end(), frame.begin(), frame.end());
  }
  ExpectNeverBlocked(Run(kOperations, 1000));
  EXPECT_EQ(LogLineCount(), lines.size()) << "a line for a dropped frame";
  EXPECT_TRUE(IsOpen()) << "the caption stays until the operator closes";

  {
    HangWatchdog watchdog(60s, [this] { recorder_.Resume(); });
    EXPECT_EQ(DescribeBoxes(RunDismissingBoxes([&] { form_->BtnSwitch->click(); })), "no box");
    EXPECT_FALSE(watchdog.Done()) << "the close waited until the far end read again";
  }
  EXPECT_FALSE(IsOpen());

  recorder_.Resume();
  QTest::qWait(200);
  const Bytes arrived = recorder_.AllBytes();
  ASSERT_LE(not_sent, sent);
  std::size_t left_whole = 0;  // the bytes of the frames not owned up to
  for (int n = 0; n < sent - not_sent; ++n) left_whole += OperationNumber(n).Frame().size();
  EXPECT_LE(arrived.size(), left_whole) << "a frame said not to have left arrived";
  EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), logged.begin()))
      << "what arrived is not the start of what was logged";
  std::printf("%zu of %zu bytes arrived, %zu left whole as far as the console knew\n",
              arrived.size(), logged.size(), left_whole);
  std::printf(
      "%d frames logged as sent before the line was given up; longest handler call "
      "%.0f ms with a store\n",
      sent, Milliseconds(longest.with_store));
}

// As when the USB adapter is pulled while the interface has fallen behind.
TEST_F(LineFaultTest, FarEndVanishingWithFramesQueuedLeavesTheWindowAnswering) {
  Start(line_.path());
  ASSERT_TRUE(IsOpen()) << DescribeBoxes(started_.boxes);
  recorder_.Pause();
  // Less than a pseudo-terminal holds: the line has taken them all, the far end none.
  Run(0, 500);
  recorder_.Stop();
  line_.CloseInterfaceEnd();

  bool timer_fired = false;
  QTimer::singleShot(50, [&] { timer_fired = true; });
  const int lines_before_gone = LogLineCount();
  ExpectNeverBlocked(Run(500, 100));
  // Logged as sent once the device had gone, before the link saw it go: none of them arrived.
  const int logged_after_gone = LogLineCount() - lines_before_gone;
  // Only a hang runs out the time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return timer_fired; }, 10000)) << "the event loop is stuck";
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->ImageOn->isHidden(); }, 10000))
      << "the lamp stays lit";
  const int lines = LogLineCount();
  // Those the link still held are owned up to in the same line.
  const QString lost = QString::fromUtf8(kLogPortLostPrefix) + QString::fromStdString(line_.path());
  const QRegularExpressionMatch match =
      QRegularExpression(QRegularExpression::escape(lost) +
                         QStringLiteral("(?:（至少最后 ([1-9][0-9]*) 帧未发出）)?"))
          .match(LastLogLine(), 0, QRegularExpression::NormalMatch,
                 QRegularExpression::AnchorAtOffsetMatchOption);
  ASSERT_TRUE(match.hasMatch() && match.capturedLength() == LastLogLine().size())
      << LastLogLine().toStdString();
  EXPECT_LE(match.captured(1).toInt(), logged_after_gone);
  ExpectNeverBlocked(Run(600, 100));
  EXPECT_EQ(LogLineCount(), lines) << "a line for a dropped frame";
  EXPECT_TRUE(IsOpen()) << "the caption stays until the operator closes";

  EXPECT_EQ(DescribeBoxes(RunDismissingBoxes([&] { form_->BtnSwitch->click(); })), "no box");
  EXPECT_FALSE(IsOpen());

  // The next port gets what is sent to it, and nothing of the old port's queue.
  PseudoTerminal replacement;
  LineRecorder recorder(replacement);
  UsePort(replacement);
  EXPECT_EQ(DescribeBoxes(RunDismissingBoxes([&] { form_->BtnSwitch->click(); })), "no box");
  ASSERT_TRUE(IsOpen());
  EXPECT_FALSE(form_->ImageOn->isHidden());
  Run(799, 1);
  ASSERT_TRUE(recorder.WaitForBytes(8, 5s));
  QTest::qWait(200);
  EXPECT_EQ(recorder.AllBytes(), OperationNumber(799).Frame());
}

struct RefusingDevice {
  const char* name;
  // Makes the device refuse to open; holder may keep it busy.
  void (*spoil)(PseudoTerminal& device, std::unique_ptr<SerialLink>& holder);
};

void PrintTo(const RefusingDevice& device, std::ostream* out) { *out << device.name; }

class RefusingDeviceTest : public LineFaultTest,
                           public testing::WithParamInterface<RefusingDevice> {};

TEST_P(RefusingDeviceTest, StartUpShowsThePortErrorAndTheNextPortOpens) {
  PseudoTerminal device;
  std::unique_ptr<SerialLink> holder;
  GetParam().spoil(device, holder);
  Start(device.path());
  EXPECT_EQ(DescribeBoxes(started_.boxes), kPortError);
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(LogLineCount(), 1);
  EXPECT_TRUE(LastLogLine().startsWith(QString::fromUtf8(kLogOpenFailedPrefix) +
                                       QString::fromStdString(device.path()) +
                                       QString::fromUtf8("（")))
      << LastLogLine().toStdString();

  UsePort(line_);
  EXPECT_EQ(DescribeBoxes(RunDismissingBoxes([&] { form_->BtnSwitch->click(); })), "no box");
  ASSERT_TRUE(IsOpen());
  Run(99, 1);
  ASSERT_TRUE(recorder_.WaitForBytes(8, 5s));
  EXPECT_EQ(recorder_.AllBytes(), OperationNumber(99).Frame());
}

const RefusingDevice kRefusingDevices[] = {
    {"InUseByAnotherPort",
     [](PseudoTerminal& device, std::unique_ptr<SerialLink>& holder) {
       holder = std::make_unique<SerialLink>();
       holder->SetCommName(QString::fromStdString(device.path()));
       holder->Open();
     }},
    {"FarEndClosed",
     [](PseudoTerminal& device, std::unique_ptr<SerialLink>&) { device.CloseInterfaceEnd(); }},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusingDeviceTest, testing::ValuesIn(kRefusingDevices),
                         [](const testing::TestParamInfo<RefusingDevice>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
