// The socket over loopback with liblo's oscsend as an app of its own: what reaches the console,
// whom the socket lets in, and the feedback an app gets back.
#include "osc/socket/osc_socket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>
#include <memory>
#include <string>
#include <vector>

#include "osc/feedback_encoder.h"
#include "tests/osc/osc_packets.h"
#include "tests/support/test_names.h"

namespace {

// Upper bound of each single wait, not a delay: a wait returns as soon as its condition holds, so
// only a failing test takes this long.
constexpr int kWatchdogMs = 20000;

// Runs oscsend to 127.0.0.1:port; true when it sent. The process ends before this returns.
bool OscSend(quint16 port, const QStringList& message) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("oscsend"));
  // ADD_FAILURE records the cause but does not leave the function; the false returned makes the
  // caller's ASSERT_TRUE end the test.
  if (program.isEmpty()) {
    ADD_FAILURE() << "oscsend not found: script/bootstrap installs liblo-tools";
    return false;
  }
  QProcess process;
  process.start(program, QStringList{QStringLiteral("127.0.0.1"), QString::number(port)} + message);
  // False on a timeout and also when the program could not be started.
  const bool finished = process.waitForFinished(kWatchdogMs);
  if (!finished) {
    process.kill();
    process.waitForFinished(kWatchdogMs);
  }
  // The exit code means something only after a normal exit, so the status is checked before it.
  return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Opens a socket on IPv4 loopback for each test and records what it hands over: commands pile up
// in received_ across datagrams, while last_peer_ keeps only the latest sender. A test that sets
// socket_.commands itself replaces this recording, and WaitForCommands() then has nothing to
// count.
class OscSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    // Port 0 lets the system choose a free port, so tests run side by side do not collide; senders
    // ask Port() for it.
    ASSERT_TRUE(socket_.Open(0, &error)) << error.toStdString();
    ASSERT_EQ(socket_.LocalAddress(), QHostAddress(QHostAddress::LocalHost));
    socket_.commands = [this](const std::vector<OscCommand>& commands, const OscPeer& peer) {
      received_.insert(received_.end(), commands.begin(), commands.end());
      last_peer_ = peer;
    };
  }

  // qWaitFor runs the event loop between checks, which the socket needs to receive anything. It
  // waits for at least count commands, so a surplus shows only when a test compares received_ as a
  // whole.
  bool WaitForCommands(std::size_t count) {
    return QTest::qWaitFor([&] { return received_.size() >= count; }, kWatchdogMs);
  }

  OscSocket socket_;
  std::vector<OscCommand> received_;
  OscPeer last_peer_;
};

struct SendCase {
  std::string what;
  QStringList message;  // address, types, values as oscsend takes them
  OscCommand command;
};

// Addresses count from 1 and commands from 0, so channel 300 becomes 299 and look 7 becomes 6.
// Levels turn into fader positions, where 0 is full and 255 is at rest: 0.5 gives level 128, so
// position 127, and 255 gives 0. The master goes from per cent to tenths (40 to 400), the fade
// from seconds to milliseconds (1.5 to 1500).
const std::vector<SendCase> kSendCases = {
    {"fader float", {"/lumoset/fader/2", "f", "0.5"}, OscMoveFader{1, 127}},
    {"channel int", {"/lumoset/channel/300", "i", "255"}, OscMoveChannel{299, 0}},
    {"page", {"/lumoset/page", "i", "32"}, OscShowPage{31}},
    {"next true", {"/lumoset/page/next", "T"}, OscStepPage{+1}},
    {"blackout double", {"/lumoset/blackout", "d", "1"}, OscSetBlackout{true}},
    {"master percent 64 bit", {"/lumoset/master", "h", "40"}, OscSetMaster{400}},
    {"look with fade", {"/lumoset/look", "if", "7", "1.5"}, OscRecallLook{6, 1500}},
    {"state bare", {"/lumoset/state"}, OscSendState{}},
};

class OscSendTest : public OscSocketTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(OscSendTest, ReachesTheConsole) {
  ASSERT_TRUE(OscSend(socket_.Port(), GetParam().message));
  ASSERT_TRUE(WaitForCommands(1));
  EXPECT_EQ(received_, std::vector<OscCommand>{GetParam().command});
  EXPECT_EQ(socket_.Refusals().Total(), 0u);
  EXPECT_TRUE(last_peer_.address.isLoopback());
}

INSTANTIATE_TEST_SUITE_P(Oscsend, OscSendTest, ::testing::ValuesIn(kSendCases), NameFromWhat());

// The two refused messages yield no command to wait for, so a good one is sent last: once its
// command is in, the earlier two have been handled and their counts can be read. It also shows
// that a refusal does not stop the socket.
TEST_F(OscSocketTest, RefusalsAreCountedAndTheSocketGoesOn) {
  ASSERT_TRUE(OscSend(socket_.Port(), {"/lumoset/fader/17", "f", "1"}));
  ASSERT_TRUE(OscSend(socket_.Port(), {"/lumoset/fader/1", "s", "full"}));
  ASSERT_TRUE(OscSend(socket_.Port(), {"/lumoset/clear"}));
  ASSERT_TRUE(WaitForCommands(1));
  EXPECT_EQ(received_, std::vector<OscCommand>{OscClearAll{}});
  EXPECT_EQ(socket_.Refusals()[OscRefusal::kOutOfRange], 1u);
  EXPECT_EQ(socket_.Refusals()[OscRefusal::kBadTypeTags], 1u);
}

TEST_F(OscSocketTest, ASenderNotListedIsDroppedUnread) {
  socket_.SetAdmission(
      OscSenderAdmission::Listed(ParseSenderList(QStringLiteral("192.168.1.50")).addresses));
  ASSERT_TRUE(OscSend(socket_.Port(), {"/lumoset/clear"}));
  // No command will come, so the wait is on the drop counter; checking received_ straight away
  // would pass even before the datagram arrived.
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket_.NotAdmitted() == 1; }, kWatchdogMs));
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(socket_.Peers().empty());
  EXPECT_EQ(socket_.Refusals().Total(), 0u);
}

// Apps on ports of their own (sockets of the test, open together, so that no two share a port):
// each is a new peer, the oldest ones making room past the bound; one heard again is no news.
TEST_F(OscSocketTest, NewPeersAreToldAndBounded) {
  std::vector<OscPeer> told;
  socket_.new_peer = [&](const OscPeer& peer) { told.push_back(peer); };
  const Bytes message = Message("/lumoset/page/next");
  const auto send = [&](QUdpSocket& app) {
    return app.writeDatagram(reinterpret_cast<const char*>(message.data()),
                             static_cast<qint64>(message.size()),
                             QHostAddress(QHostAddress::LocalHost),
                             socket_.Port()) == static_cast<qint64>(message.size());
  };
  std::vector<std::unique_ptr<QUdpSocket>> apps;
  // Two more than the bound, so that exactly the first two peers have to go.
  for (std::size_t i = 0; i < OscSocket::kMaxPeers + 2; ++i) {
    apps.push_back(std::make_unique<QUdpSocket>());
    ASSERT_TRUE(apps.back()->bind(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(send(*apps.back()));
    // Waiting for each app's command before the next one sends fixes the order in which the peers
    // become known, which the checks on front and back rely on.
    ASSERT_TRUE(WaitForCommands(i + 1));
  }
  // The last app sends again: one more command arrives, but told must not grow.
  ASSERT_TRUE(send(*apps.back()));
  ASSERT_TRUE(WaitForCommands(apps.size() + 1));
  ASSERT_EQ(told.size(), apps.size());
  ASSERT_EQ(socket_.Peers().size(), OscSocket::kMaxPeers);
  // told[0] and told[1] made room, so the third peer is now the oldest kept.
  EXPECT_EQ(socket_.Peers().front(), told[2]);
  EXPECT_EQ(socket_.Peers().back().port, apps.back()->localPort());
}

// liblo's oscsend speaks IPv4 only: here a socket of the test's own sends.
TEST(OscSocketIpv6Test, ThisPcOverIpv6IsAdmitted) {
  // Not the fixture's socket, which SetUp has already opened on IPv4 loopback. No admission is
  // set, so this checks what the socket lets in by default.
  OscSocket socket;
  QString error;
  ASSERT_TRUE(socket.Open(0, &error, QHostAddress(QHostAddress::LocalHostIPv6)))
      << error.toStdString();
  std::vector<OscCommand> received;
  socket.commands = [&](const std::vector<OscCommand>& commands, const OscPeer&) {
    received = commands;
  };
  QUdpSocket app;
  ASSERT_TRUE(app.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0));
  const Bytes message = Message("/lumoset/clear");
  ASSERT_EQ(app.writeDatagram(reinterpret_cast<const char*>(message.data()),
                              static_cast<qint64>(message.size()),
                              QHostAddress(QHostAddress::LocalHostIPv6), socket.Port()),
            static_cast<qint64>(message.size()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, kWatchdogMs));
  EXPECT_EQ(received, std::vector<OscCommand>{OscClearAll{}});
  EXPECT_EQ(socket.NotAdmitted(), 0u);
}

// An app that listens on a port of its own: the whole state on request goes there.
TEST_F(OscSocketTest, FeedbackReachesTheAppsPort) {
  QUdpSocket app;
  ASSERT_TRUE(app.bind(QHostAddress(QHostAddress::LocalHost), 0));
  const OscFeedbackEncoder encoder;
  OscConsoleState state;
  state.page = 3;
  const std::vector<OscMessage> whole = encoder.WholeState(state);
  // Takes the place of the fixture's recorder; received_ stays empty in this test.
  socket_.commands = [&](const std::vector<OscCommand>& commands, const OscPeer& peer) {
    for (const OscCommand& command : commands) {
      if (std::holds_alternative<OscSendState>(command)) {
        // The host comes from the sender but the port from the listening app: peer.port belonged
        // to the oscsend process, not to the socket that is to hear the answer.
        socket_.SendTo({peer.address, app.localPort()}, whole);
      }
    }
  };
  ASSERT_TRUE(OscSend(socket_.Port(), {"/lumoset/state"}));
  std::vector<std::string> addresses;
  // Serves as the wait's condition: each call drains what has arrived and adds to addresses, since
  // the state may be spread over several datagrams.
  const auto read = [&] {
    while (app.hasPendingDatagrams()) {
      QByteArray bytes(static_cast<int>(app.pendingDatagramSize()), '\0');
      app.readDatagram(bytes.data(), bytes.size());
      const std::vector<std::string> in =
          AddressesIn(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      addresses.insert(addresses.end(), in.begin(), in.end());
    }
    return addresses.size() >= whole.size();
  };
  ASSERT_TRUE(QTest::qWaitFor(read, kWatchdogMs));
  std::vector<std::string> expected;
  for (const OscMessage& m : whole) expected.push_back(m.address);
  // Compares order and number as well as names, so a repeated or misplaced message fails; the
  // arguments are not looked at.
  EXPECT_EQ(addresses, expected);
}

}  // namespace

// A main of its own because the sockets, QProcess and qWaitFor need a QCoreApplication, which has
// to exist before the first test runs and outlive the last.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
