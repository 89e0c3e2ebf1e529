// Peers on sockets of the test's own against the server over loopback on the console core:
// phones that leave while the console tells them of moves, silent sockets that would take the
// phones' places, floods of messages and pings, and a phone that reads nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "raw_client.h"
#include "remote/access_key.h"
#include "remote/remote_message.h"
#include "remote/remote_server.h"
#include "remote_fixture.h"
#include "tests/support/test_names.h"

namespace {

constexpr int kWatchdogMs = 20000;

class RemotePeerTest : public ::testing::Test {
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

  std::string key_ = MakeAccessKey();
  RemoteCore core_;
  std::unique_ptr<RemoteServer> server_ = std::make_unique<RemoteServer>(core_.adapter);
};

// A phone leaves while the console tells every phone of moves: the server sees it gone only
// when a write to it fails, inside the loop over the phones.
struct LeavingRow {
  const char* what;
  int phones;
  int leaving;  // which of them
  RawClient::Leaving how;
};

class RemotePhoneLeavingTest : public RemotePeerTest,
                               public ::testing::WithParamInterface<LeavingRow> {};

TEST_P(RemotePhoneLeavingTest, TheOthersGetEveryMoveAndTheConsoleGoesOn) {
  constexpr int kMoves = 40;
  std::vector<std::unique_ptr<RawClient>> phones;
  for (int i = 0; i < GetParam().phones; ++i) phones.push_back(RawPhoneWithKey());
  ASSERT_EQ(server_->Phones().size(), GetParam().phones);
  int left = 0;
  QObject::connect(server_.get(), &RemoteServer::PhoneLeft, [&] { ++left; });

  phones[GetParam().leaving]->Leave(GetParam().how);
  // Moves of the PC, one after the other, before the event loop has run again.
  for (int i = 0; i < kMoves; ++i) core_.rig.console.MoveFader(i % 16, i);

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
  core_.rig.console.MoveFader(0, 9);
  EXPECT_TRUE(late->WaitFor([&] { return late->Texts().size() >= 2; }));
}

using Leaving = RawClient::Leaving;
INSTANTIATE_TEST_SUITE_P(
    Table, RemotePhoneLeavingTest,
    ::testing::Values(LeavingRow{"two phones the first closes", 2, 0, Leaving::kClose},
                      LeavingRow{"two phones the first resets", 2, 0, Leaving::kReset},
                      LeavingRow{"two phones the first says goodbye", 2, 0, Leaving::kCloseFrame},
                      LeavingRow{"three phones the middle closes", 3, 1, Leaving::kClose},
                      LeavingRow{"three phones the middle resets", 3, 1, Leaving::kReset},
                      LeavingRow{"three phones the middle says goodbye", 3, 1,
                                 Leaving::kCloseFrame}),
    NameFromWhat());

// Sockets that never send the key do not take the phones' places: each peer gets a few of them.
TEST_F(RemotePeerTest, SilentSocketsOfOnePeerLeaveThePhonesTheirPlaces) {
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
  RemoteCore core;
  FakeRemoteClock clock;
  RemoteServer server(core.adapter, RemoteLimits{}, &clock);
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
    EXPECT_EQ(core.rig.console.CurrentPage(), 2);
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
TEST_F(RemotePeerTest, APhoneThatReadsNothingIsDroppedPastTheBound) {
  const auto deaf = std::make_unique<RawClient>(server_->Port(), "127.0.0.1", 4096);
  ASSERT_TRUE(deaf->Upgrade(server_->Port(), OwnOrigin().toStdString()));
  deaf->SendText("key " + key_);
  ASSERT_TRUE(deaf->WaitFor([&] { return !deaf->Texts().empty(); }));
  const auto listening = RawPhoneWithKey();
  // Each round below the bound, and the listening phone takes it all before the next. The PC
  // moves the last fader between two positions whose messages are as long.
  const std::string move = FaderMessage(15, 16, 255);
  for (int round = 0; round < 2000 && !deaf->ServerClosed(); ++round) {
    for (int i = 0; i < 500; ++i) core_.rig.console.MoveFader(15, 254 + i % 2);
    core_.rig.trail.clear();
    const std::size_t expected = (round + 1) * 500 * (move.size() + 2);
    ASSERT_TRUE(listening->WaitFor([&] { return listening->Received().size() >= expected; }));
  }
  EXPECT_TRUE(deaf->WaitForServerClose(false));
  EXPECT_FALSE(listening->ServerClosed());
  EXPECT_EQ(server_->Phones().size(), 1);
}

}  // namespace
