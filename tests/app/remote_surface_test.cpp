// The remote wired into the real window over the line: a phone's move goes the mouse's way
// (frame, log line, Config.ini), the PC's moves and pages reach the phone, and the window's
// choices come from and go to the [Remote] section.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "app/surface_hosts.h"
#include "remote/access_key_file.h"
#include "remote/remote_server.h"
#include "remote/window/remote_window.h"
#include "tests/app/console_fixture.h"
#include "tests/app/free_port.h"
#include "tests/support/test_names.h"

namespace {

// Upper bound for one wait, not a pause: each wait below returns as soon as its condition holds,
// so a passing run does not spend this time.
constexpr int kWatchdogMs = 20000;
constexpr std::string_view kRemote = "Remote";

class Phone {
 public:
  // user_agent: what its browser says it is (none when empty).
  Phone(int port, const QByteArray& user_agent = {})
      : socket_(QStringLiteral("http://127.0.0.1:%1").arg(port)) {
    // Connected before open(), so the first message cannot slip by. The text arrives through the
    // event loop, so messages grows only while a test waits, not while it runs straight on.
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(text.toStdString()); });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)));
    if (!user_agent.isEmpty()) request.setRawHeader("User-Agent", user_agent);
    socket_.open(request);
  }
  bool IsOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // The server's first answer to the key ends up in messages[0], so what a test provokes
  // afterwards starts at messages[1]. False means the socket did not open or no answer came in
  // time.
  bool Connect(const std::string& key) {
    if (!QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                         kWatchdogMs)) {
      return false;
    }
    Send("key " + key);
    return WaitForMessages(1);
  }
  void Send(const std::string& text) { socket_.sendTextMessage(QString::fromStdString(text)); }
  // count is the total since the phone was made, not the number of new messages: after Connect()
  // the next one is awaited with 2.
  bool WaitForMessages(std::size_t count) {
    return QTest::qWaitFor([&] { return messages.size() >= count; }, kWatchdogMs);
  }
  std::vector<std::string> messages;

 private:
  // Declared after messages and so destroyed before it: the handler on this socket writes into
  // messages.
  QWebSocket socket_;
};

// Runs action and answers the question box it shows with answer; the box's text (empty: none
// was shown).
QString AnsweringBox(QMessageBox::StandardButton answer, const std::function<void()>& action) {
  QString text;
  // The question box keeps action() from returning until it is answered, so the answer has to come
  // from a timer that fires inside the box's own event loop.
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // On an early tick the box may not exist or not be visible yet; the next tick, 20 ms later,
    // looks again. A box without the wanted button is left alone.
    if (box == nullptr || !box->isVisible() || box->button(answer) == nullptr) return;
    // Read before the click, since the click closes the box and may end its life.
    text = box->text();
    box->button(answer)->click();
  });
  timer.start();
  action();
  timer.stop();
  return text;
}

class RemoteSurfaceTest : public ConsoleTest {
 protected:
  // A test stores its settings before calling this, so that the console and the remote start with
  // them. The form has to exist first, as the remote's host is made from it.
  void StartWithRemote(bool on_for_this_run, std::function<QStringList()> addresses = {}) {
    Start();
    remote_ = std::make_unique<RemoteWindow>(RemoteWindowHostOf(*form_), on_for_this_run,
                                             std::move(addresses));
  }
  // The remote works on the form through its host, so it goes while the inherited form still
  // stands.
  void TearDown() override { remote_.reset(); }
  // The key as stored: in the user's key file, never in Config.ini.
  std::string Key() const {
    // An absent entry and an empty one both pass; a key written there fails the test.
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
  // The fixture gives -999 for an entry the file does not have: opening the window with the remote
  // off writes no choice.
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
  // The key stands behind the '#', in the part of an address that a browser does not send with its
  // request.
  EXPECT_EQ(remote_->RemoteAddress->text(), address + "#" + QString::fromStdString(key));
  EXPECT_FALSE(remote_->RemoteQrCode->pixmap().isNull());

  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(key));
  phone.Send("move 3 100");
  // Phones count channels from 1 while Faders counts from 0, so "move 3" lands on Faders[2].
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[2]->Position() == 100; }, kWatchdogMs));
  // The line carries the complement of the position, 255 - 100 = 155, while Config.ini keeps the
  // position itself, 100. Comparing the whole vector also shows that one move made one frame.
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(3, 155)});
  EXPECT_EQ(StoredChannel(3), 100);

  // The phone is told where its own move went, marked as its own.
  ASSERT_TRUE(phone.WaitForMessages(2));
  EXPECT_EQ(phone.messages[1],
            "{\"type\":\"fader\",\"index\":2,\"channel\":3,\"position\":100,\"own\":true}");
  form_->Faders[4]->SetPosition(50);
  ASSERT_TRUE(phone.WaitForMessages(3));
  // A move made on the PC comes without the "own" mark, which is how a phone can tell it from the
  // echo of its own move.
  EXPECT_EQ(phone.messages[2], "{\"type\":\"fader\",\"index\":4,\"channel\":5,\"position\":50}");

  phone.Send("page 1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->CurrentPage == 1; }, kWatchdogMs));
  EXPECT_TRUE(form_->PageButtons[1]->isChecked());
  // Pages count from 0 and hold 16 channels, so page 1 begins at 1 * 16 + 1 = 17.
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(17));

  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains(QString::fromUtf8("远程控制已开启︰") + address))
      << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8("远程控制︰设备已连接 127.0.0.1")));
  EXPECT_TRUE(log.contains(SentLine(SetChannel(3, 155))));
  EXPECT_FALSE(log.join('\n').contains(QString::fromStdString(key)));
}

// Every fader the phone is told of after a page switch pairs a channel with that channel's
// level: never the new page's channels with the positions of the page before.
TEST_F(RemoteSurfaceTest, APageSwitchTellsThePhoneOnlyLevelsItsChannelsHave) {
  // These are the channels of page 2, with levels 3 to 18. No two are alike, so a level paired
  // with the wrong channel shows.
  for (int channel = 33; channel <= 48; ++channel) StoreChannel(channel, channel - 30);
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(Key()));
  // 200 is a level no channel of page 2 has: if the old position were sent under the new page,
  // channel 33 would be told 200 instead of 3.
  form_->Faders[0]->SetPosition(200);
  ASSERT_TRUE(phone.WaitForMessages(2));
  // Only messages from this index on are judged; the earlier ones rightly speak of the first page.
  const std::size_t before = phone.messages.size();

  form_->PageButtons[2]->click();
  // Searches afresh on each poll, because messages grows meanwhile and growth can invalidate
  // iterators kept from before.
  const auto state_of_page_2 = [&] {
    return std::any_of(phone.messages.begin() + static_cast<std::ptrdiff_t>(before),
                       phone.messages.end(), [](const std::string& message) {
                         return message.find("\"type\":\"state\",\"page\":2") != std::string::npos;
                       });
  };
  ASSERT_TRUE(QTest::qWaitFor(state_of_page_2, kWatchdogMs));
  const auto level_of = [&](int channel) {
    const int stored = StoredChannel(channel);
    // A channel with no entry in the file is expected at position 255, which is 0 on the line.
    return stored == -999 ? 255 : stored;
  };
  for (std::size_t m = before; m < phone.messages.size(); ++m) {
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(phone.messages[m])).object();
    if (message.value(QLatin1String("type")) == QLatin1String("fader")) {
      const int channel = message.value(QLatin1String("channel")).toInt();
      EXPECT_EQ(message.value(QLatin1String("position")).toInt(), level_of(channel))
          << phone.messages[m];
      continue;
    }
    // Other messages may carry a list of [channel, position] pairs. One without "faders" gives an
    // empty array and passes through.
    for (const QJsonValue fader : message.value(QLatin1String("faders")).toArray()) {
      const int channel = fader.toArray().at(0).toInt();
      EXPECT_EQ(fader.toArray().at(1).toInt(), level_of(channel)) << phone.messages[m];
    }
  }
}

TEST_F(RemoteSurfaceTest, AThumbsBurstCoalescesAndItsLastPositionArrives) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(Key()));
  // A hundred moves sent without running the event loop in between. They count downwards, so 101
  // can come only from the last of them and the wait below cannot end on an earlier one.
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
  // Fifteen different channels, so no move can stand in for another and each must get a frame of
  // its own.
  for (int channel = 1; channel <= 15; ++channel) {
    phone.Send("move " + std::to_string(channel) + " 100");
  }
  // The operator moves fader 16 as soon as the first phone move has reached its fader.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == 100; }, kWatchdogMs));
  form_->Faders[15]->SetPosition(7);
  // Channel 15 was sent last, so once its fader has moved the phone's other moves are expected to
  // be through as well: 15 frames from the phone and one from the PC.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[14]->Position() == 100; }, kWatchdogMs));
  const std::vector<Bytes> frames = RawFrames(AwaitFrames(16));
  const auto pc = std::find(frames.begin(), frames.end(), SetChannel(16, 255 - 7));
  ASSERT_NE(pc, frames.end());
  // Counted from 0: at most two phone frames may precede the PC's, such as the one under way and
  // one more. Had it queued behind them all, it would be at 15.
  EXPECT_LE(pc - frames.begin(), 2) << "the PC's frame waited for the phones'";
  // The last phone move still ends the sequence, so the PC's frame went ahead without dropping it
  // or changing its place.
  EXPECT_EQ(frames.back(), SetChannel(15, 155));
}

TEST_F(RemoteSurfaceTest, TheWindowsChoicesAreStoredAndANewKeyReplacesTheOld) {
  Store(kRemote, "端口", port_);
  StartWithRemote(false);
  remote_->RemoteEnabled->click();
  ASSERT_TRUE(remote_->Server().IsRunning());
  EXPECT_EQ(Stored(kRemote, "开启"), 1);
  // The network choice is written along with the switch, though nobody touched it.
  EXPECT_EQ(Stored(kRemote, "局域网"), 0);
  const std::string first = Key();
  AnsweringBox(QMessageBox::Yes, [&] { remote_->RemoteNewKey->click(); });
  EXPECT_NE(Key(), first);
  // The address on show takes up the new key while the server keeps running.
  EXPECT_TRUE(remote_->RemoteAddress->text().endsWith(QString::fromStdString(Key())));
  remote_->RemoteEnabled->click();
  EXPECT_FALSE(remote_->Server().IsRunning());
  EXPECT_EQ(Stored(kRemote, "开启"), 0);
}

struct NewKeyRow {
  const char* what;
  QMessageBox::StandardButton answer;
  bool makes_a_new_key;
};

class RemoteNewKeyTest : public RemoteSurfaceTest,
                         public ::testing::WithParamInterface<NewKeyRow> {};

TEST_P(RemoteNewKeyTest, TheOperatorIsAskedFirst) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  const std::string first = Key();
  Phone phone(port_);
  ASSERT_TRUE(phone.Connect(first));
  const QString asked = AnsweringBox(GetParam().answer, [&] { remote_->RemoteNewKey->click(); });
  EXPECT_TRUE(asked.contains(QStringLiteral("确定要生成新密钥吗"))) << asked.toStdString();
  // Compares two truths: the key must change in the "yes" row and must stay in the "no" row.
  EXPECT_EQ(Key() != first, GetParam().makes_a_new_key);
  EXPECT_TRUE(remote_->RemoteAddress->text().endsWith(QString::fromStdString(Key())));
  if (GetParam().makes_a_new_key) {
    // A phone let in with the old key is disconnected, not merely refused next time. The closing
    // reaches its socket through the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !phone.IsOpen(); }, kWatchdogMs));
  } else {
    EXPECT_EQ(remote_->Server().Phones().size(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RemoteNewKeyTest,
                         ::testing::Values(NewKeyRow{"yes makes it", QMessageBox::Yes, true},
                                           NewKeyRow{"no keeps the key", QMessageBox::No, false}),
                         NameFromWhat());

TEST_F(RemoteSurfaceTest, TheAddressIsShownWholeAndCopiedWithOneButton) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  remote_->show();
  // The geometry checked below is meaningful only once the window has been laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(remote_.get()));
  QLineEdit& address = *remote_->RemoteAddress;
  ASSERT_TRUE(address.text().endsWith(QString::fromStdString(Key())));
  // With the cursor at its end, the text has not had to scroll to show the key's last digit.
  address.setCursorPosition(static_cast<int>(address.text().size()));
  const QRect cursor = address.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // In a field that has scrolled, the cursor stands left of the text's full width. This bound and
  // the next together say that the whole text fits between the field's edges.
  EXPECT_GE(cursor.center().x(), address.fontMetrics().horizontalAdvance(address.text()));
  EXPECT_LE(cursor.right(), address.contentsRect().right());

  // Emptied first, so that text left from before cannot pass for the copy.
  QGuiApplication::clipboard()->clear();
  remote_->RemoteCopyAddress->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address.text());
}

TEST_F(RemoteSurfaceTest, PhonesFromOneAddressAreToldApart) {
  Store(kRemote, "端口", port_);
  StartWithRemote(true);
  // This browser's text names both Chrome and Safari, and the list must settle on Chrome. Both
  // phones share one IP address, so that alone cannot separate them.
  Phone android(port_,
                "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                "Chrome/120.0.0.0 Mobile Safari/537.36");
  Phone iphone(port_,
               "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 "
               "(KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1");
  ASSERT_TRUE(android.Connect(Key()));
  ASSERT_TRUE(iphone.Connect(Key()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return remote_->RemotePhones->count() == 2; }, kWatchdogMs));
  const QString first = remote_->RemotePhones->item(0)->text();
  const QString second = remote_->RemotePhones->item(1)->text();
  EXPECT_NE(first, second);
  // Joined because either phone may come first in the list.
  const QString both = first + '\n' + second;
  EXPECT_TRUE(both.contains(QStringLiteral("Chrome（Android）"))) << both.toStdString();
  EXPECT_TRUE(both.contains(QStringLiteral("Safari（iPhone）"))) << both.toStdString();
  for (const QString& line : {first, second}) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("127.0.0.1:"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" 连接"))) << line.toStdString();
  }
}

// The remote stays off here: on the network it would listen beyond the loopback.
TEST_F(RemoteSurfaceTest, OnTheNetworkTheOperatorChoosesTheAddressThePhonesAreGiven) {
  Store(kRemote, "局域网", 1);
  // The addresses come from this function instead of the machine, so the list is the same wherever
  // the test runs.
  StartWithRemote(false, [] { return QStringList{"192.168.5.20", "10.8.0.3"}; });
  ASSERT_FALSE(remote_->Server().IsRunning());
  ASSERT_EQ(remote_->RemoteHost->count(), 2);
  EXPECT_EQ(remote_->RemoteHost->currentText(), "192.168.5.20");
  EXPECT_TRUE(remote_->RemoteHost->isEnabled());
  remote_->RemoteHost->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
  // test emits it in the operator's place.
  emit remote_->RemoteHost->activated(1);
  EXPECT_EQ(StoredText(kRemote, "手机地址"), "10.8.0.3");
  EXPECT_EQ(Stored(kRemote, "开启"), -999);  // nothing else written

  // Read back at the next start; one the machine no longer has gives way to its first.
  remote_.reset();
  Quit();
  StartWithRemote(false, [] { return QStringList{"172.16.0.9", "10.8.0.3"}; });
  EXPECT_EQ(remote_->RemoteHost->currentText(), "10.8.0.3");
  remote_.reset();
  Quit();
  StartWithRemote(false, [] { return QStringList{"172.16.0.9"}; });
  EXPECT_EQ(remote_->RemoteHost->currentText(), "172.16.0.9");
  // With a single address there is nothing to choose.
  EXPECT_FALSE(remote_->RemoteHost->isEnabled());
}

TEST(RemoteRequestedTest, OnlyAnArgumentAfterTheProgramNameCounts) {
  EXPECT_TRUE(RemoteRequested({"DMX512Lumoset", "--remote"}));
  // The argument counts at any place after the name, here behind an option of Qt's own.
  EXPECT_TRUE(RemoteRequested({"DMX512Lumoset", "-platform", "offscreen", "--remote"}));
  EXPECT_FALSE(RemoteRequested({"DMX512Lumoset"}));
  // The first entry is taken as the program's name, whatever it says.
  EXPECT_FALSE(RemoteRequested({"--remote"}));
  // The whole argument has to match; a value attached to it makes it a different one.
  EXPECT_FALSE(RemoteRequested({"DMX512Lumoset", "--remote=1"}));
}

}  // namespace
