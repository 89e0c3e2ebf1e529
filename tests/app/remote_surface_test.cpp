// The remote wired into the real window over the line: a phone's move goes the mouse's way
// (frame, log line, Config.ini), the PC's moves and pages reach the phone, and the window's
// choices come from and go to the [Remote] section.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "app/remote_window.h"
#include "remote/access_key_file.h"
#include "remote/remote_server.h"
#include "tests/app/console_fixture.h"
#include "tests/app/free_port.h"

namespace {

constexpr int kWatchdogMs = 20000;
constexpr std::string_view kRemote = "Remote";

class Phone {
 public:
  Phone(int port) : socket_(QStringLiteral("http://127.0.0.1:%1").arg(port)) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(text.toStdString()); });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)));
  }
  bool Connect(const std::string& key) {
    if (!QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                         kWatchdogMs)) {
      return false;
    }
    Send("key " + key);
    return WaitForMessages(1);
  }
  void Send(const std::string& text) { socket_.sendTextMessage(QString::fromStdString(text)); }
  bool WaitForMessages(std::size_t count) {
    return QTest::qWaitFor([&] { return messages.size() >= count; }, kWatchdogMs);
  }
  std::vector<std::string> messages;

 private:
  QWebSocket socket_;
};

class RemoteSurfaceTest : public ConsoleTest {
 protected:
  void StartWithRemote(bool on_for_this_run) {
    Start();
    remote_ = std::make_unique<RemoteWindow>(*form_, on_for_this_run);
  }
  void TearDown() override { remote_.reset(); }
  // The key as stored: in the user's key file, never in Config.ini.
  std::string Key() const {
    EXPECT_EQ(StoredText(kRemote, "访问密钥").value_or(""), "");
    return AccessKeyFile::ForThisUser().Read();
  }

  int port_ = FreePort();
  std::unique_ptr<RemoteWindow> remote_;
};

TEST_F(RemoteSurfaceTest, AFileWithoutTheSectionLeavesTheRemoteOff) {
  StartWithRemote(false);
  EXPECT_FALSE(remote_->Server().IsRunning());
  EXPECT_FALSE(remote_->RemoteEnabled->isChecked());
  EXPECT_EQ(Stored(kRemote, "开启"), -999);
}

TEST_F(RemoteSurfaceTest, APhoneMoveGoesTheMouseWayAndThePcReachesThePhone) {
  Store(kRemote, "端口", port_);
  StartWithRemote(/*on_for_this_run=*/true);
  ASSERT_TRUE(remote_->Server().IsRunning());
  // --remote is for this run only: the file still says off. The key is made and kept.
  EXPECT_EQ(Stored(kRemote, "开启"), 0);
  const std::string key = Key();
  ASSERT_EQ(key.size(), 32u);
  const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(port_);
  EXPECT_EQ(remote_->RemoteAddress->text(), address + "#" + QString::fromStdString(key));
  EXPECT_FALSE(remote_->RemoteQrCode->pixmap().isNull());

  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(key));
  phone.Send("move 3 100");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[2]->Position() == 100; }, kWatchdogMs));
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(3, 155)});
  EXPECT_EQ(StoredChannel(3), 100);

  form_->Faders[4]->SetPosition(50);
  ASSERT_TRUE(phone.WaitForMessages(2));
  EXPECT_EQ(phone.messages[1], "{\"type\":\"fader\",\"index\":4,\"channel\":5,\"position\":50}");

  phone.Send("page 1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->CurrentPage == 1; }, kWatchdogMs));
  EXPECT_TRUE(form_->PageButtons[1]->isChecked());
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(17));

  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains(QString::fromUtf8("远程控制已开启︰") + address))
      << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("远程控制︰设备已连接 127.0.0.1")));
  EXPECT_TRUE(log.contains(SentLine(SetChannel(3, 155))));
  EXPECT_FALSE(log.join('\n').contains(QString::fromStdString(key)));
}

TEST_F(RemoteSurfaceTest, AThumbsBurstCoalescesAndItsLastPositionArrives) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(Key()));
  for (int position = 200; position >= 101; --position) {
    phone.Send("move 1 " + std::to_string(position));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 101; }, kWatchdogMs));
  const std::vector<ArrivedFrame> frames = AwaitFrames(1);
  EXPECT_EQ(frames.back().raw, SetChannel(1, 255 - 101));
  // Each frame is paced: a hundred of them would hold the line for a second.
  EXPECT_LT(frames.size(), 100u);
  EXPECT_EQ(StoredChannel(1), 101);
}

// The PC's own moves never queue behind the phones': while phone moves wait on many channels, a
// mouse move goes to the line after the phone move under way, not after all of them.
TEST_F(RemoteSurfaceTest, APcMoveGoesBeforeThePhoneMovesThatWait) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(Key()));
  for (int channel = 1; channel <= 15; ++channel) {
    phone.Send("move " + std::to_string(channel) + " 100");
  }
  // The operator moves fader 16 as soon as the first phone move has reached its fader.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 100; }, kWatchdogMs));
  form_->Faders[15]->SetPosition(7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[14]->Position() == 100; }, kWatchdogMs));
  const std::vector<Bytes> frames = RawFrames(AwaitFrames(16));
  const auto pc = std::find(frames.begin(), frames.end(), SetChannel(16, 255 - 7));
  ASSERT_NE(pc, frames.end());
  EXPECT_LE(pc - frames.begin(), 2) << "the PC's frame waited for the phones'";
  EXPECT_EQ(frames.back(), SetChannel(15, 155));
}

TEST_F(RemoteSurfaceTest, TheWindowsChoicesAreStoredAndANewKeyReplacesTheOld) {
  Store(kRemote, "端口", port_);
  StartWithRemote(false);
  remote_->RemoteEnabled->click();
  ASSERT_TRUE(remote_->Server().IsRunning());
  EXPECT_EQ(Stored(kRemote, "开启"), 1);
  EXPECT_EQ(Stored(kRemote, "局域网"), 0);
  const std::string first = Key();
  remote_->RemoteNewKey->click();
  EXPECT_NE(Key(), first);
  EXPECT_TRUE(remote_->RemoteAddress->text().endsWith(QString::fromStdString(Key())));
  remote_->RemoteEnabled->click();
  EXPECT_FALSE(remote_->Server().IsRunning());
  EXPECT_EQ(Stored(kRemote, "开启"), 0);
}

TEST(RemoteRequestedTest, OnlyAnArgumentAfterTheProgramNameCounts) {
  EXPECT_TRUE(RemoteRequested({"DMX512Lumoset", "--remote"}));
  EXPECT_TRUE(RemoteRequested({"DMX512Lumoset", "-platform", "offscreen", "--remote"}));
  EXPECT_FALSE(RemoteRequested({"DMX512Lumoset"}));
  EXPECT_FALSE(RemoteRequested({"--remote"}));
  EXPECT_FALSE(RemoteRequested({"DMX512Lumoset", "--remote=1"}));
}

}  // namespace
