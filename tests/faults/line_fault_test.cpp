// The serial line failing under the window: a far end that stops reading while 100,000 frames
// go out, a far end that vanishes with frames still queued, and devices that refuse to open at
// start-up. Ports are pseudo-terminals only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
#include "protocol/frame_decoder.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"
#include "tests/faults/started_window.h"
#include "tests/settings/scratch_dir.h"
#include "tests/support/expected_frame.h"
#include "tests/support/milliseconds.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Catches a hang only. A handler that waited for the far end would wait until it reads again,
// which here is only after the whole run: the run would never end, or a write giving up after a
// timeout of its own (seconds, as such timeouts go) would show here. At pacing 0 ms the calls
// take well under a millisecond; the longest is printed.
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
    IniFile(config_).WriteSettings(
        {{settings_keys::kDmxConnect, settings_keys::kMarkAfterBreakIndex, -1}});
  }

  // Start-up with port as the only port of the machine.
  void Start(const std::string& port) {
    FormEnvironment environment;
    environment.listPorts = [port = QString::fromStdString(port)] { return QStringList{port}; };
    environment.configPath = config_;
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

  void ExpectFramesWaitWhileTheFarEndDoesNotRead(int frames);

  int LogLineCount() const { return form_->Memo1->document()->blockCount(); }
  QString LastLogLine() const { return form_->Memo1->document()->lastBlock().text(); }

  ScratchDir dir_;
  fs::path config_ = dir_ / "Config.ini";
  PseudoTerminal line_;
  LineRecorder recorder_{line_};
  StartedWindow started_;
  TForm1* form_ = nullptr;
};

// The frames of a show's worth of changes wait in memory while the interface reads nothing:
// the GUI thread goes on, and every frame arrives later, whole and in order.
void LineFaultTest::ExpectFramesWaitWhileTheFarEndDoesNotRead(int count) {
  Start(line_.path());
  ASSERT_TRUE(IsOpen()) << DescribeBoxes(started_.boxes);
  recorder_.Pause();

  const Longest longest = Run(0, count);
  ExpectNeverBlocked(longest);
  // The open and every frame, as far as the log keeps lines.
  EXPECT_EQ(LogLineCount(), std::min(1 + count, kLogLineLimit));
  EXPECT_EQ(recorder_.ByteCount(), 0u);

  std::size_t expected_bytes = 0;
  for (int n = 0; n < count; ++n) expected_bytes += OperationNumber(n).Frame().size();
  recorder_.Resume();
  ASSERT_TRUE(recorder_.WaitForBytes(expected_bytes, 60s))
      << recorder_.ByteCount() << " of " << expected_bytes << " bytes";
  FrameDecoder decoder;
  const std::vector<DecodedFrame> arrived = decoder.Feed(recorder_.AllBytes());
  EXPECT_EQ(decoder.skipped_bytes(), 0u);
  EXPECT_EQ(decoder.pending_bytes(), 0u);
  ASSERT_EQ(arrived.size(), static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    ASSERT_EQ(arrived[n].raw, OperationNumber(n).Frame()) << "frame " << n;
  }
  std::printf("longest handler call: %.2f ms without a store, %.2f ms with one\n",
              Milliseconds(longest.without_store), Milliseconds(longest.with_store));
}

// Under the sanitizers the log's appends cost some 150 us each: a quarter of the frames keeps
// the fault tests within their minute, and script/soak runs the full count.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFramesWhileNotReading = 25000;
#else
constexpr int kFramesWhileNotReading = 100000;
#endif

TEST_F(LineFaultTest, FarEndThatStopsReadingGetsEveryFrameInOrderLater) {
  ExpectFramesWaitWhileTheFarEndDoesNotRead(kFramesWhileNotReading);
}

TEST_F(LineFaultTest, DISABLED_SoakFarEndThatStopsReadingGetsEveryFrameInOrderLater) {
  ExpectFramesWaitWhileTheFarEndDoesNotRead(100000);
}

// As when the USB adapter is pulled while the interface has fallen behind.
TEST_F(LineFaultTest, FarEndVanishingWithFramesQueuedLeavesTheWindowAnswering) {
  Start(line_.path());
  ASSERT_TRUE(IsOpen()) << DescribeBoxes(started_.boxes);
  recorder_.Pause();
  Run(0, 5000);
  recorder_.Stop();
  line_.CloseInterfaceEnd();

  bool timer_fired = false;
  QTimer::singleShot(50, [&] { timer_fired = true; });
  ExpectNeverBlocked(Run(5000, 1000));
  // Only a hang runs out the time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return timer_fired; }, 10000)) << "the event loop is stuck";
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->ImageOn->isHidden(); }, 10000))
      << "the lamp stays lit";
  const int lines = LogLineCount();
  EXPECT_EQ(LastLogLine(),
            QString::fromUtf8(kLogPortLostPrefix) + QString::fromStdString(line_.path()));
  ExpectNeverBlocked(Run(6000, 1000));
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
  Run(7099, 1);
  ASSERT_TRUE(recorder.WaitForBytes(8, 5s));
  QTest::qWait(200);
  EXPECT_EQ(recorder.AllBytes(), OperationNumber(7099).Frame());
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
