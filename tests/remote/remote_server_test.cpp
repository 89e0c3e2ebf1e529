// The server over loopback on the console core: what it serves, whom it lets in, and that a
// phone's moves reach the line and the store and every other phone.
#include "remote/remote_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "remote/access_key.h"
#include "remote/remote_console.h"
#include "remote_fixture.h"
#include "websocket_phone.h"

namespace {

// Drives a real RemoteServer on a loopback port with Phone clients and checks what comes out on
// both sides. A test opens a phone with an origin, sends text messages, and reads the replies kept
// in the phone and the frames and trail kept in the core. Sends only queue, so each check of an
// effect first waits on an event loop until a message, close or frame shows that the work is done.
// The fixture starts one server with default limits, while the tests of time and rate limits build
// their own server. The waits end as soon as their condition holds, and the 20 seconds only bound
// a hang.
constexpr int kWatchdogMs = 20000;

class RemoteServerTest : public ::testing::Test {
 protected:
  // Start returns a value that tests false on success. The tests read the port back through Port()
  // rather than assume a number.
  void SetUp() override { ASSERT_FALSE(server_->Start({false, 0}, key_)); }
  QString OwnOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->Port()); }
  // Waits for the state the server sends after the key, so that is messages[0] and a test's own
  // replies start at the second message. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  std::unique_ptr<Phone> PhoneWithKey() {
    auto phone = std::make_unique<Phone>(OwnOrigin());
    EXPECT_TRUE(phone->Open(server_->Port()));
    phone->Send("key " + key_);
    EXPECT_TRUE(phone->WaitForMessages(1));
    return phone;
  }
  // Status code and body of GET path.
  std::pair<int, QByteArray> Get(const QString& path, QByteArray* csp = nullptr) {
    // Declared before the reply so that it is destroyed after it. The manager owns its replies as
    // their parent and would otherwise delete this one first, leaving the unique_ptr to delete it
    // again.
    QNetworkAccessManager network;
    // The path must go in last: the "%2" in "/%2e%2e" would be taken for a place marker by a later
    // arg().
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->Port()).arg(path)));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, kWatchdogMs));
    if (csp) *csp = reply->rawHeader("Content-Security-Policy");
    // A request that got no HTTP answer has no status attribute and yields 0, which matches
    // neither 200 nor 404.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  }

  std::string key_ = MakeAccessKey();
  RemoteCore core_;
  RemoteLimits limits_;
  // Declared last because it is built from core_ and limits_, and so is also destroyed before
  // them.
  std::unique_ptr<RemoteServer> server_ = std::make_unique<RemoteServer>(core_.adapter, limits_);
};

TEST_F(RemoteServerTest, ListensOnTheLoopbackOnly) {
  // Another address can have the port only when the server holds 127.0.0.1 alone.
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.2")),
                           static_cast<quint16>(server_->Port())));
  EXPECT_EQ(server_->Address(), QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port()));
  // The key follows the "#" because a browser keeps the fragment to itself and does not put it in
  // the request.
  EXPECT_EQ(server_->AddressWithKey(), server_->Address() + "#" + QString::fromStdString(key_));
}

TEST_F(RemoteServerTest, ServesTheEmbeddedFilesAndNothingElse) {
  QByteArray csp;
  const auto [status, body] = Get(QStringLiteral("/"), &csp);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(body.contains("/remote.js"));
  EXPECT_TRUE(csp.contains("default-src 'none'"));
  EXPECT_EQ(Get(QStringLiteral("/remote.js")).first, 200);
  EXPECT_EQ(Get(QStringLiteral("/remote.css")).first, 200);
  for (const char* path : {"/index.html", "/remote/index.html", "/../../etc/passwd",
                           "/%2e%2e/%2e%2e/etc/passwd", "/Config.ini", "/remote.js/x"}) {
    EXPECT_EQ(Get(QString::fromLatin1(path)).first, 404) << path;
  }
}

TEST_F(RemoteServerTest, APhoneWithTheKeyGetsTheStateAndItsMovesReachTheConsoleAndTheOthers) {
  core_.rig.console.MoveFader(2, 100);
  core_.rig.Restart();
  const auto mover = PhoneWithKey();
  const auto watcher = PhoneWithKey();
  EXPECT_NE(mover->messages[0].find("\"faders\":[[1,255],[2,255],[3,100]"), std::string::npos)
      << mover->messages[0];
  EXPECT_EQ(server_->Phones().size(), 2);

  // Messages count channels from 1 and faders from 0, so channel 3 is index 2, the fader moved
  // before the restart.
  mover->Send("move 3 40");
  ASSERT_TRUE(watcher->WaitForMessages(2));
  EXPECT_EQ(watcher->messages[1], "{\"type\":\"fader\",\"index\":2,\"channel\":3,\"position\":40}");
  // The frame carries 255 minus the position: 40 goes out as 215, hex D7, after the channel 00 03.
  // The frame comes before the store.
  EXPECT_EQ(core_.rig.trail, (Trail{"10 frame AC 25 26 0A 00 03 D7 0D", "10 store 3=40"}));
  // The mover is told its own move, marked as its own (its thumb may already be elsewhere; it
  // learns where the console took the move among the others' moves).
  ASSERT_TRUE(mover->WaitForMessages(2));
  EXPECT_EQ(mover->messages[1],
            "{\"type\":\"fader\",\"index\":2,\"channel\":3,\"position\":40,\"own\":true}");

  // A move of the PC reaches both.
  core_.rig.console.MoveFader(0, 7);
  ASSERT_TRUE(mover->WaitForMessages(3));
  ASSERT_TRUE(watcher->WaitForMessages(3));
}

TEST_F(RemoteServerTest, BadRequestsAreRefusedAndCountedAndThePhoneStays) {
  core_.rig.console.SetChannelCount(1);    // 256 channels: pages 1..16
  core_.rig.store.WritePosition(17, 100);  // page 2's first fader
  core_.rig.Restart();
  const auto phone = PhoneWithKey();
  for (const char* bad : {"move 0 1", "move 1 256", "page 32", "dim", "move 1", "key 00"}) {
    phone->Send(bad);
  }
  // Pages count from 0 in messages, so this asks for the 21st page while 256 channels fill only
  // 16.
  phone->Send("page 20");  // the channel count does not allow it: the phone is told the state
  // Answered after the messages before it: they have all been handled.
  ASSERT_TRUE(phone->WaitForMessages(2));
  EXPECT_FALSE(phone->closed);
  EXPECT_TRUE(core_.rig.trail.empty());
  EXPECT_EQ(core_.rig.console.CurrentPage(), 0);
  // The six messages of the loop and "page 20".
  EXPECT_EQ(server_->RefusedCount(), 7);
  // This is the second page, channels 17 to 32. Only channel 17 is away from rest, so one frame
  // goes out: hex 11 is 17, and 9B is 155, or 255 - 100.
  phone->Send("page 1");
  phone->Send("clear");
  ASSERT_TRUE(QTest::qWaitFor([&] { return core_.Frames().size() >= 3; }, kWatchdogMs));
  EXPECT_EQ(core_.Frames(), (std::vector<std::string>{"AC 25 26 0A 00 11 9B 0D", "AC 25 26 0C 0D",
                                                      "AC 25 26 0A 00 01 00 0D"}))
      << "page 2 loaded, cleared, page 1 shown at rest";
  EXPECT_EQ(core_.rig.console.CurrentPage(), 0) << "clear-all shows page 1";
  EXPECT_FALSE(phone->closed);
}

struct RefusedRow {
  const char* what;
  QString origin;  // %1: the server's port
  // "KEY" stands for the message with the server's real key, which is made anew for each test and
  // cannot be written in the table.
  std::vector<std::string> first_messages;
  int close_code;
};

class RemoteServerRefusalTest : public RemoteServerTest,
                                public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RemoteServerRefusalTest, ClosesTheConnection) {
  // Only an origin with the marker goes through arg(), which needs one to replace.
  Phone phone(GetParam().origin.contains(QLatin1String("%1"))
                  ? GetParam().origin.arg(server_->Port())
                  : GetParam().origin);
  // The server may close before the client reports being connected, so Open may fail here, but
  // only because of a close and not a timeout.
  ASSERT_TRUE(phone.Open(server_->Port()) || phone.closed);
  for (const std::string& message : GetParam().first_messages) {
    phone.Send(message == "KEY" ? "key " + key_ : message);
  }
  ASSERT_TRUE(phone.WaitForClose());
  EXPECT_EQ(phone.close_code, GetParam().close_code);
  // The move sent right behind the key or the refused message must not have reached the line.
  EXPECT_TRUE(core_.Frames().empty());
  EXPECT_TRUE(server_->Phones().isEmpty());
}

// The rows with a bad origin send the right key, so only the origin can be the reason for their
// close.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteServerRefusalTest,
    ::testing::Values(
        RefusedRow{"wrong key",
                   "http://127.0.0.1:%1",
                   {"key 0123456789abcdef0123456789abcdef", "move 1 1"},
                   4001},
        RefusedRow{"move before the key", "http://127.0.0.1:%1", {"move 1 1"}, 4001},
        RefusedRow{"foreign origin", "http://lights.example", {"KEY", "move 1 1"}, 4003},
        RefusedRow{"own host on another port", "http://127.0.0.1:1", {"KEY", "move 1 1"}, 4003},
        RefusedRow{"https origin", "https://127.0.0.1:%1", {"KEY", "move 1 1"}, 4003},
        RefusedRow{"no origin", "", {"KEY", "move 1 1"}, 4003},
        RefusedRow{"null origin", "null", {"KEY", "move 1 1"}, 4003}),
    [](const auto& info) {
      // Test names allow only letters, digits and underscores: "wrong key" becomes "wrong_key".
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST_F(RemoteServerTest, TheNinthPhoneIsRefused) {
  // Held by pointer because a Phone's handlers capture its address, which must not change as the
  // vector grows.
  std::vector<std::unique_ptr<Phone>> phones;
  for (int i = 0; i < RemoteServer::kMaxPhones; ++i) phones.push_back(PhoneWithKey());
  Phone ninth(OwnOrigin());
  // No key is sent: a full server refuses the connection itself. The result is ignored since the
  // close may come before or after the connect is seen.
  ninth.Open(server_->Port());
  ASSERT_TRUE(ninth.WaitForClose());
  EXPECT_EQ(ninth.close_code, RemoteServer::kCloseFull);
  EXPECT_EQ(server_->Phones().size(), RemoteServer::kMaxPhones);
  // One leaves: there is room again.
  phones.pop_back();
  // The server learns of the departure only through the event loop, and a phone connecting earlier
  // could still find it full.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->Phones().size() < RemoteServer::kMaxPhones; },
                              kWatchdogMs));
  phones.push_back(PhoneWithKey());
  EXPECT_FALSE(phones.back()->closed);
}

TEST_F(RemoteServerTest, ANewKeyClosesEveryPhone) {
  const auto phone = PhoneWithKey();
  // key_ keeps the old key, so PhoneWithKey would be refused after this.
  server_->SetKey(MakeAccessKey());
  ASSERT_TRUE(phone->WaitForClose());
  EXPECT_EQ(phone->close_code, RemoteServer::kCloseNewKey);
}

TEST(RemoteServerLimitsTest, APhoneWithoutTheKeyIsClosedInTime) {
  RemoteCore core;
  RemoteLimits limits;
  // Set before the server is built, which is why this test does without the fixture.
  limits.key_timeout_ms = 300;
  RemoteServer server(core.adapter, limits);
  ASSERT_FALSE(server.Start({false, 0}, MakeAccessKey()));
  Phone silent(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
  ASSERT_TRUE(silent.Open(server.Port()));
  ASSERT_TRUE(silent.WaitForClose());
  EXPECT_EQ(silent.close_code, RemoteServer::kCloseWrongKey);
}

TEST(RemoteServerLimitsTest, SilentAndFloodingPhonesAreClosed) {
  RemoteCore core;
  RemoteLimits limits;
  limits.idle_timeout_ms = 500;
  limits.max_messages_per_second = 20;
  RemoteServer server(core.adapter, limits);
  const std::string key = MakeAccessKey();
  ASSERT_FALSE(server.Start({false, 0}, key));
  const QString origin = QStringLiteral("http://localhost:%1").arg(server.Port());

  Phone idle(origin), flooding(origin);
  for (Phone* phone : {&idle, &flooding}) {
    ASSERT_TRUE(phone->Open(server.Port()));
    phone->Send("key " + key);
    ASSERT_TRUE(phone->WaitForMessages(1));
  }
  // Far more in a burst than the limit allows in a second, however slowly they are handled.
  for (int i = 0; i < 200; ++i) flooding.Send("ping");
  ASSERT_TRUE(flooding.WaitForClose());
  // The idle phone may already have been closed during the wait above. The phone keeps its close
  // code, so this then returns at once.
  ASSERT_TRUE(idle.WaitForClose());
  EXPECT_EQ(idle.close_code, RemoteServer::kCloseIdle);
  EXPECT_EQ(flooding.close_code, RemoteServer::kCloseFlood);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's event loop, sockets and timers need the application object, so it must exist before the
  // first test and outlive the last.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
