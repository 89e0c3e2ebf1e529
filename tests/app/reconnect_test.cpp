// A pulled cable: the line's device goes away while the port is open and comes back under the
// same name, as the interface emulator's link does when its plug is pulled and put back; and an
// interface that stops taking bytes while its device stays. The console reopens the port by
// itself, puts the box back as the screen shows it, and every surface hears each change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/handler_guard.h"
#include "app/link_texts.h"
#include "app/tform1.h"
#include "protocol/frame_decoder.h"
#include "remote/window/remote_console_adapter.h"
#include "serial/reconnect_watch.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"
#include "tools/device_link.h"
#include "tools/interface_state.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kConnect = "Connect";
constexpr std::string_view kDmxConnect = "DMXConnect";
constexpr std::string_view kDmxControl = "DMXControl";

// The box at the far end of the line, plugged in and pulled out by the test.
class Box {
 public:
  explicit Box(const std::string& link_path) : link_(link_path, line_.path()), recorder_(line_) {}
  ~Box() { recorder_.Stop(); }

  const std::string& device() const { return line_.path(); }
  // What the box holds after every frame that has arrived: a box that was plugged in dark.
  InterfaceState State() const {
    InterfaceState state;
    FrameDecoder decoder;
    for (const DecodedFrame& frame : decoder.Feed(recorder_.AllBytes())) state.Apply(frame);
    return state;
  }
  std::vector<DecodedFrame> Frames() const {
    FrameDecoder decoder;
    return decoder.Feed(recorder_.AllBytes());
  }
  std::size_t ByteCount() const { return recorder_.ByteCount(); }
  // The interface stops taking bytes, and takes them again.
  void StopReading() { recorder_.Pause(); }
  void ReadAgain() { recorder_.Resume(); }
  // Fills what the line holds for a box that does not read, from the console's side while the
  // console does not hold the port: whatever is written to it next waits.
  bool FillTheLine() const {
    const int descriptor = ::open(line_.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return false;
    const std::vector<char> filler(4096, '\x55');
    for (std::size_t chunk = filler.size(); chunk > 0; chunk /= 2) {
      while (::write(descriptor, filler.data(), chunk) > 0) {
      }
    }
    const bool full = errno == EAGAIN;
    ::close(descriptor);
    return full;
  }
  // What arrived before a marker put on the line from the console's side.
  std::optional<Bytes> BytesBeforeMarker() const { return recorder_.BytesBeforeMarker(); }

 private:
  PseudoTerminal line_;
  DeviceLink link_;
  LineRecorder recorder_;
};

// Paces the window's looks for a lost port by the test's hand: an interval passes when the test
// says so, without being waited out.
class HandLookTimer final : public LookTimer {
 public:
  void Start(int /*interval_ms*/, std::function<void()> look) override { look_ = std::move(look); }
  void Stop() override { look_ = nullptr; }
  bool IsActive() const override { return look_ != nullptr; }
  // One interval passes: the look, when the timer runs.
  void Pass() {
    if (!look_) return;
    const std::function<void()> look = look_;  // the look may start the timer anew
    look();
  }

 private:
  std::function<void()> look_;
};

class ReconnectTest : public ::testing::Test {
 protected:
  ReconnectTest()
      : config_path_(fs::path(directory_.path().toStdString()) / "Config.ini"),
        link_path_((fs::path(directory_.path().toStdString()) / "box").string()) {
    // The typed port: the link, as the operator types the emulator's port. The fastest pacing.
    Store(kConnect, "电脑串口", -1);
    IniFile(config_path_).WriteSettings({{kConnect, "串口名称", link_path_}});
    Store(kDmxConnect, "Mark After Break时间", 0);
  }
  ~ReconnectTest() override {
    if (form_) RunDismissingBoxes([this] { form_.reset(); });
  }

  void Store(std::string_view section, std::string_view key, int value) {
    IniFile(config_path_).WriteSettings({{section, key, value}});
  }
  void StoreChannel(int channel, int position) {
    Store(kDmxControl, "通道" + std::to_string(channel), position);
  }
  int StoredChannel(int channel) const {
    return IniFile(config_path_).ReadInteger(kDmxControl, "通道" + std::to_string(channel), 255);
  }

  void Start() {
    FormEnvironment environment;
    environment.list_ports = [] { return QStringList(); };  // never a port of the machine
    environment.config_path = config_path_;
    environment.reconnect_timer = [this] {
      auto timer = std::make_unique<HandLookTimer>();
      look_timer_ = timer.get();
      return timer;
    };
    form_ = std::make_unique<TForm1>(std::move(environment));
    boxes_ =
        RunDismissingBoxes([this] { RunHandler(form_.get(), [this] { form_->FormCreate(); }); });
    form_->show();
  }

  void PlugIn() { box_ = std::make_unique<Box>(link_path_); }
  // The device goes away with its link, as a USB adapter pulled out.
  void Pull() { box_.reset(); }
  // The box stops reading, and the console goes on sending until the line takes no more: break
  // picks, which store nothing, so that the line fills fast.
  void StopReadingAndFillTheLine() {
    box_->StopReading();
    for (int pick = 0; pick < 20000; ++pick) {
      const int index = (pick + 1) % 9;
      form_->ComboBox4->SetItemIndex(index);
      emit form_->ComboBox4->activated(index);
    }
  }

  QStringList LogLines() const {
    return form_->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
  }
  int LinesStartingWith(const char* prefix) const {
    int count = 0;
    for (const QString& line : LogLines()) count += line.startsWith(QString::fromUtf8(prefix));
    return count;
  }
  QString PortLine(const char* prefix) const {
    return QString::fromUtf8(prefix) + QString::fromStdString(link_path_);
  }
  // Runs the window's events until done says so; each pass of the loop that does not end it is
  // one interval of the watch, so that the test sees every state before the next look. A hang
  // watchdog only.
  bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer watchdog;
    watchdog.start();
    for (;;) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QApplication::sendPostedEvents();
      if (done()) return true;
      if (watchdog.elapsed() > 60'000) return false;
      look_timer_->Pass();
    }
  }
  // Passes the watch's intervals one after the other, without waiting them out, and runs what
  // each look set going.
  void PassLooks(int looks) {
    for (int look = 0; look < looks; ++look) {
      look_timer_->Pass();
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }

  QTemporaryDir directory_;
  fs::path config_path_;
  std::string link_path_;
  std::unique_ptr<Box> box_;
  std::unique_ptr<TForm1> form_;
  HandLookTimer* look_timer_ = nullptr;  // the window's, made with it
  std::vector<ShownBox> boxes_;
};

// The frames put back after the reconnect, as many as the box needs: line settings and lit
// channels.
std::size_t LitChannels(const std::function<int(int)>& stored) {
  std::size_t lit = 0;
  for (int channel = 1; channel <= 512; ++channel) lit += stored(channel) < 255;
  return lit;
}

TEST_F(ReconnectTest, ReopensByItselfAndTheBoxThenShowsWhatTheScreenShows) {
  Store(kDmxConnect, "通道数", 1);     // 256 channels
  Store(kDmxConnect, "Break时间", 8);  // 170 us
  StoreChannel(3, 0);
  StoreChannel(40, 100);
  StoreChannel(512, 55);
  PlugIn();
  Start();
  ASSERT_EQ(form_->BtnSwitch->text(), QString::fromUtf8(kCaptionClosePort));

  Pull();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortLostPrefix) == 1; }));
  EXPECT_TRUE(form_->ImageOn->isHidden());
  // Moved while the box is gone: stored, dropped from the line, no log line of its own.
  const int lines_while_gone = static_cast<int>(LogLines().size());
  form_->Faders[1]->SetPosition(10);
  EXPECT_EQ(StoredChannel(2), 10);
  EXPECT_EQ(LogLines().size(), lines_while_gone);

  PlugIn();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortBackPrefix) == 1; }));
  EXPECT_FALSE(form_->ImageOn->isHidden());
  EXPECT_EQ(form_->BtnSwitch->text(), QString::fromUtf8(kCaptionClosePort));
  const std::size_t expected = 3 + LitChannels([&](int c) { return StoredChannel(c); });
  ASSERT_TRUE(RunUntil([&] { return box_->Frames().size() >= expected; }));

  const InterfaceState state = box_->State();
  EXPECT_EQ(state.channel_count(), 256);
  EXPECT_EQ(state.break_us(), 170);
  EXPECT_EQ(state.mark_after_break_us(), 10);
  for (int channel = 1; channel <= 512; ++channel) {
    EXPECT_EQ(state.Level(channel), 255 - StoredChannel(channel)) << "channel " << channel;
  }
  EXPECT_EQ(box_->Frames().size(), expected);
  EXPECT_EQ(LinesStartingWith(kLogPortLostPrefix), 1);
  EXPECT_EQ(LinesStartingWith(kLogPortBackPrefix), 1);
  EXPECT_TRUE(LogLines().contains(PortLine(kLogPortBackPrefix)));
  EXPECT_TRUE(boxes_.empty());
}

// The restore takes a while with many channels lit; the operator works on meanwhile.
TEST_F(ReconnectTest, AFaderMovedDuringThePutBackEndsWhereTheOperatorLeftIt) {
  for (int channel = 1; channel <= 200; ++channel) StoreChannel(channel, 0);
  StoreChannel(512, 0);
  Store(kDmxConnect, "控制栏页面", 31);  // channels 497..512 on the faders
  PlugIn();
  Start();
  Pull();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortLostPrefix) == 1; }));
  PlugIn();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortBackPrefix) == 1; }));
  ASSERT_TRUE(RunUntil([&] { return box_->Frames().size() >= 10; }));

  form_->Faders[15]->SetPosition(200);  // channel 512, level 55
  ASSERT_TRUE(RunUntil([&] { return box_->Frames().size() >= 3 + 201 + 1; }));
  const std::vector<DecodedFrame> frames = box_->Frames();
  EXPECT_EQ(frames.size(), 3u + 201u + 1u);
  // The operator's frame went out while the restore was still sending the first channels.
  const Bytes moved = {0xAC, 0x25, 0x26, 0x0A, 0x02, 0x00, 55, 0x0D};
  std::size_t first_moved = frames.size();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].raw == moved) {
      first_moved = i;
      break;
    }
  }
  ASSERT_LT(first_moved, frames.size());
  EXPECT_LT(first_moved, 3u + 200u) << "during the restore";
  EXPECT_EQ(frames.back().raw, moved) << "the restore sends the channel as the fader stands";
  EXPECT_EQ(box_->State().Level(512), 55);
  EXPECT_EQ(StoredChannel(512), 200);
}

// A phone's view of the line: what the remote's adapter says at each word of a change.
class PhoneView final : public RemoteConsoleObserver {
 public:
  explicit PhoneView(RemoteConsole& console) : console_(console) { console_.SetObserver(this); }
  ~PhoneView() override { console_.SetObserver(nullptr); }
  void FaderMoved(int, int, int, const void*) override {}
  void PageShown(int) override {}
  void PageAvailabilityChanged() override {}
  void PortStateChanged() override { told.push_back(console_.IsPortOpen()); }
  std::vector<bool> told;  // IsPortOpen at each word

 private:
  RemoteConsole& console_;
};

struct LineLossRow {
  const char* what;
  bool stops_reading;  // else the device is pulled and put back
  const char* failure_prefix;
};

void PrintTo(const LineLossRow& row, std::ostream* out) { *out << row.what; }

class LineLossTest : public ReconnectTest, public ::testing::WithParamInterface<LineLossRow> {
 protected:
  void Lose() {
    if (GetParam().stops_reading) {
      StopReadingAndFillTheLine();
    } else {
      Pull();
    }
  }
  void BringBack() {
    if (GetParam().stops_reading) {
      box_->ReadAgain();
    } else {
      PlugIn();
    }
  }
  // The box holds what the screen shows: line settings as selected, every channel as stored.
  bool BoxShowsTheScreen() const {
    const InterfaceState state = box_->State();
    if (state.channel_count() != 256 ||
        state.break_us() != 90 + 10 * form_->ComboBox4->ItemIndex() ||
        state.mark_after_break_us() != 10) {
      return false;
    }
    for (int channel = 1; channel <= 512; ++channel) {
      if (state.Level(channel) != 255 - StoredChannel(channel)) return false;
    }
    return true;
  }
};

TEST_P(LineLossTest, ReopensByItselfAndEverySurfaceHearsEachChange) {
  const LineLossRow& row = GetParam();
  Store(kDmxConnect, "通道数", 1);  // 256 channels
  StoreChannel(3, 0);
  StoreChannel(300, 100);
  PlugIn();
  Start();
  ASSERT_EQ(form_->BtnSwitch->text(), QString::fromUtf8(kCaptionClosePort));
  RemoteConsoleAdapter adapter(form_->Console(),
                               [](const std::function<void()>& operation) { operation(); });
  PhoneView phone(adapter);
  ASSERT_TRUE(adapter.IsPortOpen());

  Lose();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(row.failure_prefix) == 1; }))
      << LogLines().join(u'\n').toStdString();
  EXPECT_TRUE(form_->ImageOn->isHidden());
  EXPECT_FALSE(adapter.IsPortOpen());
  ASSERT_FALSE(phone.told.empty()) << "the phone was not told of the loss";
  EXPECT_FALSE(phone.told.back());
  const std::size_t told_of_loss = phone.told.size();
  // Moved while the line is lost: stored, and sent with the put-back.
  form_->Faders[1]->SetPosition(10);
  EXPECT_EQ(StoredChannel(2), 10);

  BringBack();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortBackPrefix) == 1; }))
      << LogLines().join(u'\n').toStdString();
  EXPECT_FALSE(form_->ImageOn->isHidden());
  EXPECT_EQ(form_->BtnSwitch->text(), QString::fromUtf8(kCaptionClosePort));
  EXPECT_TRUE(adapter.IsPortOpen());
  ASSERT_GT(phone.told.size(), told_of_loss) << "the phone was not told of the reopen";
  EXPECT_TRUE(phone.told.back());
  ASSERT_TRUE(RunUntil([&] { return BoxShowsTheScreen(); })) << "the box was not put back";
  EXPECT_EQ(LinesStartingWith(row.failure_prefix), 1);
  EXPECT_EQ(LinesStartingWith(kLogPortBackPrefix), 1);
  EXPECT_EQ(LinesStartingWith(kLogReopenFailedPrefix), 0);
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LineLossTest,
                         ::testing::Values(LineLossRow{"device pulled and put back", false,
                                                       kLogPortLostPrefix},
                                           LineLossRow{"interface stops reading and reads again",
                                                       true, kLogPortStalledPrefix}),
                         NameFromWhat());

struct StayClosedRow {
  const char* what;
  bool key_off;  // [Connect] 自动重连=0
  bool press_close;
  bool stops_reading;  // else the device is pulled and put back
};

class StayClosedTest : public ReconnectTest, public ::testing::WithParamInterface<StayClosedRow> {};

TEST_P(StayClosedTest, NothingReopens) {
  const StayClosedRow& row = GetParam();
  if (row.key_off) Store(kConnect, "自动重连", 0);
  StoreChannel(1, 0);
  PlugIn();
  Start();
  if (row.stops_reading) {
    StopReadingAndFillTheLine();
  } else {
    Pull();
  }
  const char* failure = row.stops_reading ? kLogPortStalledPrefix : kLogPortLostPrefix;
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(failure) == 1; }));
  if (row.press_close) {
    form_->BtnSwitchClick();
    EXPECT_EQ(form_->BtnSwitch->text(), QString::fromUtf8(kCaptionOpenPort));
  }
  if (row.stops_reading) {
    box_->ReadAgain();
  } else {
    PlugIn();
  }
  // What the line took before it was given up, up to a marker of the test's own.
  const std::optional<Bytes> before = box_->BytesBeforeMarker();
  ASSERT_TRUE(before);
  // More looks than a line whose device stayed needs between two tries.
  PassLooks(2 * ReconnectWatch::kRetryIntervalMs / ReconnectWatch::kIntervalMs + 1);
  EXPECT_EQ(LinesStartingWith(kLogPortBackPrefix), 0);
  EXPECT_TRUE(form_->ImageOn->isHidden());
  // The next marker follows the first at once: the console sent nothing meanwhile.
  const std::size_t first_marker_end = box_->ByteCount();
  const std::optional<Bytes> after = box_->BytesBeforeMarker();
  ASSERT_TRUE(after) << "the console holds the port again";
  EXPECT_EQ(after->size(), first_marker_end) << "sent between the markers";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StayClosedTest,
    ::testing::Values(StayClosedRow{"closed by the operator", false, true, false},
                      StayClosedRow{"turned off in Config.ini", true, false, false},
                      StayClosedRow{"stalled and closed by the operator", false, true, true},
                      StayClosedRow{"stalled, turned off in Config.ini", true, false, true}),
    NameFromWhat());

// A line that opens again but takes nothing: that try fails without a line of its own, and its
// first frame is not logged as sent; the next try, on a line that reads, brings it back.
TEST_F(ReconnectTest, AReopenedLineThatTakesNothingIsOneMoreTryWithoutALine) {
  Store(kDmxConnect, "通道数", 1);  // the put-back's first frame: 256 channels
  PlugIn();
  Start();
  StopReadingAndFillTheLine();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortStalledPrefix) == 1; }));
  ASSERT_TRUE(form_->Comm1->HasFailed());
  ASSERT_TRUE(box_->FillTheLine());
  ASSERT_TRUE(RunUntil([&] { return !form_->Comm1->HasFailed(); })) << "never tried again";
  ASSERT_TRUE(RunUntil([&] { return form_->Comm1->HasFailed(); }))
      << "the try did not fail: " << LogLines().join(u'\n').toStdString();
  EXPECT_EQ(LinesStartingWith(kLogPortBackPrefix), 0);
  box_->ReadAgain();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortBackPrefix) == 1; }));
  ASSERT_TRUE(RunUntil([&] { return box_->State().channel_count() == 256; }));
  EXPECT_EQ(LinesStartingWith(kLogPortStalledPrefix), 1);
  const QString channel_count_line =
      QString::fromUtf8(kLogFrameSentPrefix) + QStringLiteral("AC 25 26 0B 01 0D");
  EXPECT_EQ(LogLines().count(channel_count_line), 1) << "the failed try's frame logged as sent";
  const int back = static_cast<int>(LogLines().indexOf(PortLine(kLogPortBackPrefix)));
  EXPECT_EQ(LogLines().indexOf(channel_count_line), back - 1) << "logged once it was taken";
}

// Back, but another program holds it: the reason once, however many tries fail, then the reopen
// once it is free.
class BusyTest : public ReconnectTest, public ::testing::WithParamInterface<LineLossRow> {};

TEST_P(BusyTest, ALineBackButBusyIsReopenedOnceFree) {
  const LineLossRow& row = GetParam();
  StoreChannel(7, 0);
  PlugIn();
  Start();
  if (row.stops_reading) {
    StopReadingAndFillTheLine();
  } else {
    Pull();
  }
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(row.failure_prefix) == 1; }));
  if (row.stops_reading) {
    box_->ReadAgain();
  } else {
    PlugIn();
  }
  auto holder = std::make_unique<QSerialPort>(QString::fromStdString(box_->device()));
  ASSERT_TRUE(holder->open(QIODevice::ReadWrite));
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogReopenFailedPrefix) == 1; }));
  // Two more tries at least.
  PassLooks(2 * ReconnectWatch::kRetryIntervalMs / ReconnectWatch::kIntervalMs + 1);
  EXPECT_EQ(LinesStartingWith(kLogReopenFailedPrefix), 1) << "said once";
  EXPECT_EQ(LinesStartingWith(kLogPortBackPrefix), 0);

  holder.reset();
  ASSERT_TRUE(RunUntil([&] { return LinesStartingWith(kLogPortBackPrefix) == 1; }));
  ASSERT_TRUE(RunUntil([&] { return box_->State().Level(7) == 255; }));
  EXPECT_EQ(LinesStartingWith(row.failure_prefix), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, BusyTest,
                         ::testing::Values(LineLossRow{"device pulled and put back", false,
                                                       kLogPortLostPrefix},
                                           LineLossRow{"interface stops reading and reads again",
                                                       true, kLogPortStalledPrefix}),
                         NameFromWhat());

}  // namespace
