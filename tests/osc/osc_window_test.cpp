// OSC wired into the real window over the line, with liblo's oscsend as an app of its own and a
// socket of the test's for the feedback: a fader, a channel, a page and blackout by OSC give the
// frames and Config.ini values the mouse gives; the mouse's moves reach the app, its own do not
// come back; a sender off the list moves nothing; the window's choices come from and go to the
// [OSC] section.
#include "osc/window/osc_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/fader.h"
#include "app/surface_hosts.h"
#include "osc/window/osc_surface.h"
#include "settings/looks_format.h"
#include "tests/app/console_fixture.h"
#include "tests/osc/osc_app.h"
#include "tests/osc/osc_packets.h"

namespace {

constexpr int kWatchdogMs = 20000;
constexpr std::string_view kOsc = "OSC";
const Bytes kClearAll{0xAC, 0x25, 0x26, 0x0C, 0x0D};

// Runs oscsend to 127.0.0.1:port; true when it sent. The process ends before this returns.
bool OscSend(int port, const QStringList& message) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("oscsend"));
  if (program.isEmpty()) {
    ADD_FAILURE() << "oscsend not found: script/bootstrap installs liblo-tools";
    return false;
  }
  QProcess process;
  process.start(program, QStringList{QStringLiteral("127.0.0.1"), QString::number(port)} + message);
  const bool finished = process.waitForFinished(kWatchdogMs);
  if (!finished) {
    process.kill();
    process.waitForFinished(kWatchdogMs);
  }
  return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A UDP port nothing listens on now.
int FreeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
  return probe.localPort();
}

class OscWindowTest : public ConsoleTest {
 protected:
  void StartWithOsc() {
    Start();
    // Listed senders are listened for on this PC's loopback only, in a test.
    osc_ =
        std::make_unique<OscWindow>(OscWindowHostOf(*form_), QHostAddress(QHostAddress::LocalHost));
  }
  void TurnOn() {
    Store(kOsc, "开启", 1);
    Store(kOsc, "端口", port_);
  }
  void TearDown() override {
    osc_.reset();
    ConsoleTest::TearDown();
  }

  int port_ = FreeUdpPort();
  std::unique_ptr<OscWindow> osc_;
};

// The main window's Ctrl+O, as the operator presses it, brings the window up.
TEST_F(OscWindowTest, CtrlOShowsTheWindow) {
  StartWithOsc();
  ASSERT_FALSE(osc_->isVisible());
  const QKeySequence keys(Qt::CTRL | Qt::Key_O);
  std::vector<QShortcut*> shortcuts;
  for (QShortcut* shortcut : form_->findChildren<QShortcut*>()) {
    if (shortcut->key() == keys && shortcut->parent() == form_.get()) shortcuts.push_back(shortcut);
  }
  ASSERT_EQ(shortcuts.size(), 1u);
  emit shortcuts.front()->activated();
  EXPECT_TRUE(osc_->isVisible());
  EXPECT_EQ(osc_->windowTitle(), QStringLiteral("OSC设置"));
}

TEST_F(OscWindowTest, AFileWithoutTheSectionLeavesOscOff) {
  StartWithOsc();
  EXPECT_FALSE(osc_->Surface().IsOpen());
  EXPECT_FALSE(osc_->OscEnabled->isChecked());
  EXPECT_TRUE(osc_->OscThisPc->isChecked());
  EXPECT_EQ(osc_->OscPort->value(), 8000);
  EXPECT_EQ(osc_->OscReplyPort->value(), 9000);
  EXPECT_EQ(Stored(kOsc, "开启"), -999);
}

TEST_F(OscWindowTest, AnAppsFaderChannelPageAndBlackoutGoTheMouseWay) {
  TurnOn();
  StartWithOsc();
  ASSERT_TRUE(osc_->Surface().IsOpen());
  EXPECT_EQ(osc_->Surface().Socket().LocalAddress(), QHostAddress(QHostAddress::LocalHost));

  ASSERT_TRUE(OscSend(port_, {"/lumoset/fader/2", "i", "100"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return StoredChannel(2) == 155; }, kWatchdogMs));
  EXPECT_EQ(form_->Faders[1]->Position(), 155);
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(2, 100)});

  ASSERT_TRUE(OscSend(port_, {"/lumoset/channel/5", "f", "1.0"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return StoredChannel(5) == 0; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(2, 100), SetChannel(5, 255)}));

  ASSERT_TRUE(OscSend(port_, {"/lumoset/page", "i", "2"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->CurrentPage == 1; }, kWatchdogMs));
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(17));
  // The faders moved on page 1 stand at rest on page 2.
  EXPECT_EQ(RawFrames(AwaitFrames(4)).back(), SetChannel(21, 0));

  ASSERT_TRUE(OscSend(port_, {"/lumoset/blackout", "T"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Console().Output().blackout; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(5)).back(), kClearAll);
  ASSERT_TRUE(NothingMoreSent());

  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains(QStringLiteral("OSC已开启︰127.0.0.1:%1").arg(port_)))
      << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(SentLine(SetChannel(2, 100))));
  // The window lists what came, for setting an app up.
  osc_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return osc_->OscMessages->count() == 4; }, kWatchdogMs));
  EXPECT_TRUE(osc_->OscMessages->item(0)->text().endsWith(
      QStringLiteral("127.0.0.1  /lumoset/fader/2 0.392157")))
      << osc_->OscMessages->item(0)->text().toStdString();

  // The page shown is stored as the mouse's is, when the window closes.
  osc_.reset();
  Quit();
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 1);
}

// Look 2 of Looks.ini recalled at once: its changed channels' frames, each stored.
TEST_F(OscWindowTest, AnAppRecallsALookByNumber) {
  LookPositions first{};
  first.fill(255);
  LookPositions second = first;
  second[2] = 0;     // channel 3 at full
  second[19] = 100;  // channel 20 at level 155
  std::ofstream(config_path_.parent_path() / "Looks.ini", std::ios::binary)
      << "\xEF\xBB\xBF[Looks]\r\n场景1=" << LookValueOf(first)
      << "\r\n场景2=" << LookValueOf(second) << "\r\n";
  TurnOn();
  StartWithOsc();
  ASSERT_TRUE(OscSend(port_, {"/lumoset/look", "i", "2", "f", "0"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return StoredChannel(20) == 100; }, kWatchdogMs));
  EXPECT_EQ(StoredChannel(3), 0);
  EXPECT_EQ(form_->Faders[2]->Position(), 0);
  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(3, 255), SetChannel(20, 155)}));
  ASSERT_TRUE(NothingMoreSent());
}

TEST_F(OscWindowTest, TheMousesMovesReachTheAppAndItsOwnDoNotComeBack) {
  TurnOn();
  OscApp app;
  Store(kOsc, "回复端口", app.Port());
  StartWithOsc();
  app.Send(static_cast<quint16>(port_), Message("/lumoset/fader/1", {std::int32_t{255}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 0; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(1, 255)});
  // New: the whole state, the move it made included.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.Got("/lumoset/line"); }, kWatchdogMs));
  app.messages.clear();

  form_->Faders[4]->SetPosition(50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.Got("/lumoset/fader/5 0.803"); }, kWatchdogMs));
  EXPECT_TRUE(app.Got("/lumoset/channel/5 0.803"));
  app.Send(static_cast<quint16>(port_), Message("/lumoset/fader/1", {std::int32_t{0}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 255; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(3)).back(), SetChannel(1, 0));
  form_->Faders[5]->SetPosition(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.Got("/lumoset/fader/6 1.000"); }, kWatchdogMs));
  EXPECT_FALSE(app.Got("/lumoset/fader/1"));
  EXPECT_EQ(RawFrames(AwaitFrames(4)).back(), SetChannel(6, 255));
}

TEST_F(OscWindowTest, ASenderOffTheListMovesNothingUntilTheListHasIt) {
  TurnOn();
  Store(kOsc, "局域网", 1);
  StoreRaw(kOsc, "允许地址", "192.168.1.50, 8.8.8.8");
  StartWithOsc();
  ASSERT_TRUE(osc_->Surface().IsOpen());
  EXPECT_TRUE(osc_->OscStatus->text().contains(QStringLiteral("不是局域网地址，未被允许：8.8.8.8")))
      << osc_->OscStatus->text().toStdString();
  ASSERT_TRUE(OscSend(port_, {"/lumoset/fader/1", "i", "255"}));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return osc_->Surface().Socket().NotAdmitted() == 1; }, kWatchdogMs));

  osc_->OscSenders->setText(QStringLiteral("192.168.1.50 127.0.0.1"));
  osc_->SendersChange();
  EXPECT_EQ(StoredText(kOsc, "允许地址").value_or(""), "192.168.1.50 127.0.0.1");
  ASSERT_TRUE(OscSend(port_, {"/lumoset/fader/1", "i", "255"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 0; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(1, 255)});

  // An empty list lets nobody in.
  osc_->OscSenders->clear();
  osc_->SendersChange();
  EXPECT_TRUE(osc_->OscStatus->text().contains(QStringLiteral("名单为空")));
  ASSERT_TRUE(OscSend(port_, {"/lumoset/fader/1", "i", "0"}));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return osc_->Surface().Socket().NotAdmitted() == 1; }, kWatchdogMs));
  ASSERT_TRUE(NothingMoreSent());
}

TEST_F(OscWindowTest, TheWindowsChoicesGoToTheSection) {
  TurnOn();
  StartWithOsc();
  osc_->OscEnabled->click();
  EXPECT_FALSE(osc_->Surface().IsOpen());
  EXPECT_EQ(Stored(kOsc, "开启"), 0);
  EXPECT_TRUE(LogLines().contains(QStringLiteral("OSC已关闭")));

  osc_->OscToFixed->click();
  osc_->OscFeedbackHost->setText(QStringLiteral("192.168.1.9"));
  osc_->OscFeedbackPort->setValue(9100);
  osc_->FeedbackChange();
  EXPECT_EQ(Stored(kOsc, "反馈"), 1);
  EXPECT_EQ(StoredText(kOsc, "反馈地址").value_or(""), "192.168.1.9");
  EXPECT_EQ(Stored(kOsc, "反馈端口"), 9100);
  EXPECT_EQ(Stored(kOsc, "端口"), port_);
}

}  // namespace
