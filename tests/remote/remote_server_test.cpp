// The server over loopback with a recording console: what it serves, whom it lets in, and that
// a phone's moves reach the console and every other phone.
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

#include "raw_client.h"
#include "remote/access_key.h"
#include "remote/remote_console.h"
#include "remote/remote_message.h"
#include "remote_fixture.h"
#include "tests/support/test_names.h"

namespace {

constexpr int kWatchdogMs = 20000;

// A phone: a WebSocket client with the Origin its page would have.
class Phone {
 public:
  explicit Phone(const QString& origin) : socket_(origin) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(text.toStdString()); });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this] {
      closed = true;
      close_code = socket_.closeCode();
    });
  }
  bool Open(int port) {
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)));
    return QTest::qWaitFor(
               [this] { return socket_.state() == QAbstractSocket::ConnectedState || closed; },
               kWatchdogMs) &&
           !closed;
  }
  void Send(const std::string& text) { socket_.sendTextMessage(QString::fromStdString(text)); }
  bool WaitForMessages(std::size_t count) {
    return QTest::qWaitFor([&] { return messages.size() >= count || closed; }, kWatchdogMs) &&
           messages.size() >= count;
  }
  bool WaitForClose() {
    return QTest::qWaitFor([&] { return closed; }, kWatchdogMs);
  }
  // Lets the server answer whatever is on its way.
  void Settle() {
    Send("ping");
    QTest::qWait(100);
  }

  std::vector<std::string> messages;
  bool closed = false;
  int close_code = -1;

 private:
  QWebSocket socket_;
};

class RemoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(server_->Start({false, 0}, key_)); }
  QString OwnOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->Port()); }
  // A phone on a socket of the test's own, from source, with the key and the state.
  std::unique_ptr<RawClient> RawPhoneWithKey(const char* source = "127.0.0.1") {
    auto phone = std::make_unique<RawClient>(server_->Port(), source);
    EXPECT_TRUE(phone->Upgrade(server_->Port(), OwnOrigin().toStdString()));
    phone->SendText("key " + key_);
    EXPECT_TRUE(phone->WaitFor([&] { return !phone->Texts().empty(); }));
    return phone;
  }
  std::unique_ptr<Phone> PhoneWithKey() {
    auto phone = std::make_unique<Phone>(OwnOrigin());
    EXPECT_TRUE(phone->Open(server_->Port()));
    phone->Send("key " + key_);
    EXPECT_TRUE(phone->WaitForMessages(1));
    return phone;
  }
  // Status code and body of GET path.
  std::pair<int, QByteArray> Get(const QString& path, QByteArray* csp = nullptr) {
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->Port()).arg(path)));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, kWatchdogMs));
    if (csp) *csp = reply->rawHeader("Content-Security-Policy");
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  }

  std::string key_ = MakeAccessKey();
  RecordingConsole console_;
  RemoteLimits limits_;
  std::unique_ptr<RemoteServer> server_ = std::make_unique<RemoteServer>(console_, limits_);
};

TEST_F(RemoteServerTest, ListensOnTheLoopbackOnly) {
  // Another address can have the port only when the server holds 127.0.0.1 alone.
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.2")),
                           static_cast<quint16>(server_->Port())));
  EXPECT_EQ(server_->Address(), QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port()));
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
  console_.positions[2] = 100;
  const auto mover = PhoneWithKey();
  const auto watcher = PhoneWithKey();
  EXPECT_NE(mover->messages[0].find("\"faders\":[[1,255],[2,255],[3,100]"), std::string::npos)
      << mover->messages[0];
  EXPECT_EQ(server_->Phones().size(), 2);

  mover->Send("move 3 40");
  ASSERT_TRUE(watcher->WaitForMessages(2));
  EXPECT_EQ(watcher->messages[1], "{\"type\":\"fader\",\"index\":2,\"channel\":3,\"position\":40}");
  EXPECT_EQ(console_.moves, (std::vector<RecordingConsole::Move>{{3, 40}}));
  mover->Settle();
  // The mover is not sent its own move back (its thumb may already be elsewhere).
  EXPECT_EQ(mover->messages.size(), 1u);

  // A move of the PC reaches both.
  server_->FaderMoved(0, 1, 7, nullptr);
  ASSERT_TRUE(mover->WaitForMessages(2));
  ASSERT_TRUE(watcher->WaitForMessages(3));
}

TEST_F(RemoteServerTest, BadRequestsAreRefusedAndCountedAndThePhoneStays) {
  console_.available[20] = false;
  const auto phone = PhoneWithKey();
  for (const char* bad : {"move 0 1", "move 1 256", "page 32", "dim", "move 1", "key 00"}) {
    phone->Send(bad);
  }
  phone->Send("page 20");  // the channel count does not allow it: the phone is told the state
  ASSERT_TRUE(phone->WaitForMessages(2));
  phone->Settle();
  EXPECT_FALSE(phone->closed);
  EXPECT_TRUE(console_.moves.empty());
  EXPECT_EQ(console_.page, 0);
  EXPECT_EQ(server_->RefusedCount(), 7);
  phone->Send("page 1");
  phone->Send("clear");
  ASSERT_TRUE(phone->WaitForMessages(3));
  phone->Settle();
  EXPECT_EQ(console_.page, 1);
  EXPECT_EQ(console_.clears, 1);
}

struct RefusedRow {
  const char* what;
  QString origin;  // %1: the server's port
  std::vector<std::string> first_messages;
  int close_code;
};

class RemoteServerRefusalTest : public RemoteServerTest,
                                public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RemoteServerRefusalTest, ClosesTheConnection) {
  Phone phone(GetParam().origin.contains(QLatin1String("%1"))
                  ? GetParam().origin.arg(server_->Port())
                  : GetParam().origin);
  ASSERT_TRUE(phone.Open(server_->Port()) || phone.closed);
  for (const std::string& message : GetParam().first_messages) {
    phone.Send(message == "KEY" ? "key " + key_ : message);
  }
  ASSERT_TRUE(phone.WaitForClose());
  EXPECT_EQ(phone.close_code, GetParam().close_code);
  EXPECT_TRUE(console_.moves.empty());
  EXPECT_TRUE(server_->Phones().isEmpty());
}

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
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST_F(RemoteServerTest, TheNinthPhoneIsRefused) {
  std::vector<std::unique_ptr<Phone>> phones;
  for (int i = 0; i < RemoteServer::kMaxPhones; ++i) phones.push_back(PhoneWithKey());
  Phone ninth(OwnOrigin());
  ninth.Open(server_->Port());
  ASSERT_TRUE(ninth.WaitForClose());
  EXPECT_EQ(ninth.close_code, RemoteServer::kCloseFull);
  EXPECT_EQ(server_->Phones().size(), RemoteServer::kMaxPhones);
  // One leaves: there is room again.
  phones.pop_back();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->Phones().size() < RemoteServer::kMaxPhones; },
                              kWatchdogMs));
  phones.push_back(PhoneWithKey());
  EXPECT_FALSE(phones.back()->closed);
}

TEST_F(RemoteServerTest, ANewKeyClosesEveryPhone) {
  const auto phone = PhoneWithKey();
  server_->SetKey(MakeAccessKey());
  ASSERT_TRUE(phone->WaitForClose());
  EXPECT_EQ(phone->close_code, RemoteServer::kCloseNewKey);
}

TEST(RemoteServerLimitsTest, APhoneWithoutTheKeyIsClosedInTime) {
  RecordingConsole console;
  RemoteLimits limits;
  limits.key_timeout_ms = 300;
  RemoteServer server(console, limits);
  ASSERT_FALSE(server.Start({false, 0}, MakeAccessKey()));
  Phone silent(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
  ASSERT_TRUE(silent.Open(server.Port()));
  ASSERT_TRUE(silent.WaitForClose());
  EXPECT_EQ(silent.close_code, RemoteServer::kCloseWrongKey);
}

TEST(RemoteServerLimitsTest, SilentAndFloodingPhonesAreClosed) {
  RecordingConsole console;
  RemoteLimits limits;
  limits.idle_timeout_ms = 500;
  limits.max_messages_per_second = 20;
  RemoteServer server(console, limits);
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
  ASSERT_TRUE(idle.WaitForClose());
  EXPECT_EQ(idle.close_code, RemoteServer::kCloseIdle);
  EXPECT_EQ(flooding.close_code, RemoteServer::kCloseFlood);
}

// A phone leaves while the console tells every phone of moves: the server sees it gone only
// when a write to it fails, inside the loop over the phones.
struct LeavingRow {
  const char* what;
  int phones;
  int leaving;  // which of them
  RawClient::Leaving how;
};

class RemotePhoneLeavingTest : public RemoteServerTest,
                               public ::testing::WithParamInterface<LeavingRow> {};

TEST_P(RemotePhoneLeavingTest, TheOthersGetEveryMoveAndTheConsoleGoesOn) {
  constexpr int kMoves = 40;
  std::vector<std::unique_ptr<RawClient>> phones;
  for (int i = 0; i < GetParam().phones; ++i) phones.push_back(RawPhoneWithKey());
  ASSERT_EQ(server_->Phones().size(), GetParam().phones);
  int left = 0;
  QObject::connect(server_.get(), &RemoteServer::PhoneLeft, [&] { ++left; });

  phones[GetParam().leaving]->Leave(GetParam().how);
  // The moves of a drain, before the event loop has run again.
  for (int i = 0; i < kMoves; ++i) console_.observer->FaderMoved(i % 16, i % 16 + 1, i, nullptr);

  for (int i = 0; i < GetParam().phones; ++i) {
    if (i == GetParam().leaving) continue;
    RawClient& phone = *phones[i];
    EXPECT_TRUE(phone.WaitFor([&] { return phone.Texts().size() >= 1 + kMoves; })) << i;
    EXPECT_FALSE(phone.ServerClosed()) << i;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return left == 1; }, kWatchdogMs));
  EXPECT_EQ(server_->Phones().size(), GetParam().phones - 1);
  // The server still serves: one more phone gets in and hears the next move.
  const auto late = RawPhoneWithKey();
  console_.observer->FaderMoved(0, 1, 9, nullptr);
  EXPECT_TRUE(late->WaitFor([&] { return late->Texts().size() >= 2; }));
}

using Leaving = RawClient::Leaving;
INSTANTIATE_TEST_SUITE_P(
    Table, RemotePhoneLeavingTest,
    ::testing::Values(LeavingRow{"two phones the first closes", 2, 0, Leaving::kClose},
                      LeavingRow{"two phones the first resets", 2, 0, Leaving::kReset},
                      LeavingRow{"two phones the first says goodbye", 2, 0, Leaving::kCloseFrame},
                      LeavingRow{"two phones the last resets", 2, 1, Leaving::kReset},
                      LeavingRow{"three phones the middle closes", 3, 1, Leaving::kClose},
                      LeavingRow{"three phones the middle resets", 3, 1, Leaving::kReset},
                      LeavingRow{"three phones the middle says goodbye", 3, 1,
                                 Leaving::kCloseFrame},
                      LeavingRow{"three phones the last resets", 3, 2, Leaving::kReset}),
    NameFromWhat());

// Sockets that never send the key do not take the phones' places: each peer gets a few of them.
TEST_F(RemoteServerTest, SilentSocketsOfOnePeerLeaveThePhonesTheirPlaces) {
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < RemoteServer::kMaxPhones; ++i) {
    silent.push_back(std::make_unique<RawClient>(server_->Port(), "127.0.0.3"));
    ASSERT_TRUE(silent.back()->Upgrade(server_->Port(), OwnOrigin().toStdString()));
  }
  const auto phone = RawPhoneWithKey("127.0.0.2");
  EXPECT_EQ(server_->Phones(), QStringList{QStringLiteral("127.0.0.2")});
  int refused = 0;
  for (const auto& socket : silent) {
    socket->WaitFor([&] { return socket->CloseCode() != -1; });
    refused += socket->CloseCode() == RemoteServer::kCloseFull ? 1 : 0;
  }
  EXPECT_EQ(refused, RemoteServer::kMaxPhones - RemoteLimits{}.max_keyless_per_peer);
}

// What a peer sends and how fast, measured on a clock the test moves.
struct RateRow {
  const char* what;
  bool with_key;
  int first_messages;  // then the clock moves on by busy_ms before the rest are handled
  qint64 busy_ms;
  int messages;
  bool pings;      // control frames in place of "ping" messages
  bool reads;      // false: never reads what the server answers
  int close_code;  // 0: stays open; -1: closed before every ping was answered
};

class RemoteRateTest : public ::testing::TestWithParam<RateRow> {};

TEST_P(RemoteRateTest, CountsWhatArrivesAndWhatItMakesTheServerAnswer) {
  const RateRow& row = GetParam();
  RecordingConsole console;
  FakeRemoteClock clock;
  RemoteServer server(console, RemoteLimits{}, &clock);
  const std::string key = MakeAccessKey();
  ASSERT_FALSE(server.Start({false, 0}, key));
  RawClient phone(server.Port());
  ASSERT_TRUE(phone.Upgrade(server.Port(), "http://127.0.0.1:" + std::to_string(server.Port())));
  if (row.with_key) {
    phone.SendText("key " + key);
    ASSERT_TRUE(phone.WaitFor([&] { return phone.Texts().size() == 1; }));
  }
  const auto send = [&](int count) {
    std::string burst;
    for (int i = 0; i < count; ++i) {
      if (row.pings) {
        burst += std::string("\x89\x80\x00\x00\x00\x00", 6);  // an empty ping, mask 0
      } else {
        burst += std::string("\x81\x84\x00\x00\x00\x00ping", 10);
      }
    }
    phone.Send(burst);
  };
  send(row.first_messages);
  if (row.first_messages > 0) {
    // Handled: a page request is answered with the state after them.
    phone.SendText("page 1");
    ASSERT_TRUE(phone.WaitFor([&] { return phone.Texts().size() == 2 || phone.ServerClosed(); }));
  }
  clock.Advance(row.busy_ms);
  send(row.messages);
  if (row.close_code == 0) {
    phone.SendText("page 2");
    ASSERT_TRUE(phone.WaitFor([&] { return phone.Texts().size() >= 3 || phone.ServerClosed(); }));
    EXPECT_FALSE(phone.ServerClosed());
    EXPECT_EQ(console.page, 2);
  } else {
    ASSERT_TRUE(phone.WaitForServerClose(row.reads));
    if (row.close_code > 0) {
      EXPECT_EQ(phone.CloseCode(), row.close_code);
    } else {
      // Cut off before it had all its answers (the close may be lost in the flood).
      EXPECT_LT(phone.FrameCount(0xA), row.messages);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteRateTest,
    ::testing::Values(
        // After most of its allowance, 480 a second for 1.2 s, handled together after a busy
        // spell of the console; and the same without the time to match.
        RateRow{"under the rate handled late", true, 1400, 1200, 576, false, true, 0},
        RateRow{"the same at once", true, 1400, 0, 576, false, true, RemoteServer::kCloseFlood},
        RateRow{"far above the rate", true, 0, 0, 6000, false, true, RemoteServer::kCloseFlood},
        RateRow{"pings above the rate", true, 0, 0, 6000, true, true, -1},
        RateRow{"pings before the key", false, 0, 0, 6000, true, true, -1}),
    NameFromWhat());

// A phone that reads nothing while the others are told of moves is dropped once its unsent
// messages pass the bound; the others go on.
TEST_F(RemoteServerTest, APhoneThatReadsNothingIsDroppedPastTheBound) {
  const auto deaf = std::make_unique<RawClient>(server_->Port(), "127.0.0.1", 4096);
  ASSERT_TRUE(deaf->Upgrade(server_->Port(), OwnOrigin().toStdString()));
  deaf->SendText("key " + key_);
  ASSERT_TRUE(deaf->WaitFor([&] { return !deaf->Texts().empty(); }));
  const auto listening = RawPhoneWithKey();
  // Each round below the bound, and the listening phone takes it all before the next.
  const std::string move = FaderMessage(15, 16, 255);
  for (int round = 0; round < 2000 && !deaf->ServerClosed(); ++round) {
    for (int i = 0; i < 500; ++i) console_.observer->FaderMoved(15, 16, 255, nullptr);
    const std::size_t expected = (round + 1) * 500 * (move.size() + 2);
    ASSERT_TRUE(listening->WaitFor([&] { return listening->Received().size() >= expected; }));
  }
  EXPECT_TRUE(deaf->WaitForServerClose(false));
  EXPECT_FALSE(listening->ServerClosed());
  EXPECT_EQ(server_->Phones().size(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
