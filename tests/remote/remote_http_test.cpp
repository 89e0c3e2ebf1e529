// The server's HTTP side over loopback with a client of the test's own: what each request is
// answered with, and that no peer can make it hold a connection, a request or an answer without
// bound (a clock the test moves stands in for the waits).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "raw_client.h"
#include "remote/access_key.h"
#include "remote/remote_server.h"
#include "remote_fixture.h"
#include "tests/support/test_names.h"

namespace {

// Real milliseconds, whatever the test's own clock says. A wait returns as soon as its condition
// holds, so the length is felt only by a test that fails.
constexpr int kWatchdogMs = 20000;

std::string WithPort(std::string text, int port) {
  for (std::size_t at = text.find("PORT"); at != std::string::npos; at = text.find("PORT")) {
    text.replace(at, 4, std::to_string(port));
  }
  return text;
}

// Counts answers by the start of their status lines. A body holding "HTTP/1." would be counted
// too, so it suits only answers whose bodies do not have that text.
int Answers(const std::string& received) {
  int count = 0;
  for (std::size_t at = received.find("HTTP/1."); at != std::string::npos;
       at = received.find("HTTP/1.", at + 1)) {
    ++count;
  }
  return count;
}

class RemoteHttpTest : public ::testing::Test {
 protected:
  // Start's result tests true on failure, hence ASSERT_FALSE. The port is known only afterwards,
  // so Port() is asked for once this has passed.
  void SetUp() override { ASSERT_FALSE(server_->Start({false, 0}, key_)); }
  int Port() const { return server_->Port(); }
  // Waits until the server holds count connections.
  bool Holds(int count) {
    // qWaitFor runs the event loop, which the server needs to accept connections and to notice
    // that they ended; a plain loop on the count would not see it change.
    return QTest::qWaitFor([&] { return server_->ConnectionCount() == count; }, kWatchdogMs);
  }

  std::string key_ = MakeAccessKey();
  RemoteCore core_;
  FakeRemoteClock clock_;
  RemoteLimits limits_;
  std::unique_ptr<RemoteServer> server_ =
      std::make_unique<RemoteServer>(core_.adapter, limits_, &clock_);
};

struct AnswerRow {
  const char* what;
  const char* request;  // PORT: the server's port
  // Compared whole, up to the first line end and without it.
  const char* status_line;
  const char* in_body;  // nullptr: no body at all
};

class RemoteHttpAnswerTest : public RemoteHttpTest,
                             public ::testing::WithParamInterface<AnswerRow> {};

// The client reads until the server has closed, so what it received is final: a second answer or a
// late body could not slip in after the checks.
TEST_P(RemoteHttpAnswerTest, AnswersOnceAndCloses) {
  RawClient client(Port());
  ASSERT_TRUE(client.Send(WithPort(GetParam().request, Port())));
  ASSERT_TRUE(client.WaitForServerClose());
  const std::string& received = client.Received();
  EXPECT_EQ(received.substr(0, received.find("\r\n")), GetParam().status_line);
  EXPECT_EQ(Answers(received), 1);
  const std::size_t body = received.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  // Without a body the blank line ends the answer, and its four bytes are the last ones received.
  // With one, the text may stand anywhere after the blank line.
  if (GetParam().in_body == nullptr) {
    EXPECT_EQ(body + 4, received.size());
  } else {
    EXPECT_NE(received.find(GetParam().in_body, body), std::string::npos);
  }
  EXPECT_TRUE(Holds(0));
}

// Some rows also fix which check comes first. The post of 100 GB (100 * 1024^3 = 107374182400)
// sends no byte of its body, so the 405 has to come from the head alone, and for its method rather
// than its size. With two hosts the first is the server's own, yet the answer is 400.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteHttpAnswerTest,
    ::testing::Values(
        AnswerRow{"the page", "GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n", "HTTP/1.1 200 OK",
                  "/remote.js"},
        AnswerRow{"the page by name over HTTP 1.0",
                  "GET /remote.css HTTP/1.0\r\nHost: localhost:PORT\r\n\r\n", "HTTP/1.1 200 OK",
                  "{"},
        AnswerRow{"the page's head", "HEAD / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 200 OK", nullptr},
        AnswerRow{"a foreign host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n",
                  "HTTP/1.1 421 Misdirected Request", nullptr},
        AnswerRow{"the own address on another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n",
                  "HTTP/1.1 421 Misdirected Request", nullptr},
        AnswerRow{"no host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr},
        AnswerRow{"two hosts",
                  "GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nHost: evil.example\r\n\r\n",
                  "HTTP/1.1 400 Bad Request", nullptr},
        AnswerRow{"the socket without an upgrade",
                  "GET /socket HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 426 Upgrade Required", nullptr},
        AnswerRow{"an unknown version", "GET / HTTP/9.9\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 505 HTTP Version Not Supported", nullptr},
        AnswerRow{"not http", "GET / FTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 400 Bad Request", nullptr},
        AnswerRow{"a post of 100 GB",
                  "POST / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 107374182400\r\n\r\n",
                  "HTTP/1.1 405 Method Not Allowed", nullptr},
        AnswerRow{"a get with a body",
                  "GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 5\r\n\r\nhello",
                  "HTTP/1.1 413 Content Too Large", nullptr},
        AnswerRow{"a chunked get",
                  "GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nTransfer-Encoding: chunked\r\n\r\n",
                  "HTTP/1.1 413 Content Too Large", nullptr},
        AnswerRow{"an unknown path", "GET /Config.ini HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 404 Not Found", nullptr},
        AnswerRow{"a path out of the root",
                  "GET /../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
                  "HTTP/1.1 404 Not Found", nullptr}),
    NameFromWhat());

// Requests that never end, and answers that are never read: each is cut off at a small bound,
// however much the peer goes on sending.
struct FloodRow {
  const char* what;
  const char* head;   // PORT: the server's port
  const char* chunk;  // sent again and again (up to 64 MiB) until the server has closed
  // False leaves the answers unread in the socket, so the server's writes back up while requests
  // go on arriving.
  bool reads;
};

class RemoteHttpFloodTest : public RemoteHttpTest,
                            public ::testing::WithParamInterface<FloodRow> {};

TEST_P(RemoteHttpFloodTest, IsCutOff) {
  RawClient client(Port());
  ASSERT_TRUE(client.Send(WithPort(GetParam().head, Port())));
  // Repeated up to at least 65536 bytes, so that the 1024 rounds below make the 64 MiB: a piece of
  // 16 bytes goes in 4096 times.
  std::string chunk;
  while (chunk.size() < 1 << 16) chunk += WithPort(GetParam().chunk, Port());
  for (int sent = 0; sent < 1024 && !client.ServerClosed(); ++sent) {
    // A failed send is no failure of the test: the server may close in the middle of a chunk,
    // which is what the test waits for.
    if (!client.Send(chunk)) break;
    // Send runs the event loop only while the socket's buffer is full; without this a chunk that
    // fits would give the server no turn to read it.
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(client.WaitForServerClose(GetParam().reads));
  // None is allowed as well: a peer that does not read has no answer to show, and a reset can
  // discard one that was on its way.
  EXPECT_LE(Answers(client.Received()), 1);
  EXPECT_TRUE(Holds(0));
}

// In the chunked row "10" is hexadecimal for the 16 bytes that follow, so every chunk is well
// formed and only the closing chunk of size zero never comes. The pipelined row has an empty head
// because its chunk is already a complete request.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteHttpFloodTest,
    ::testing::Values(
        FloodRow{"a body of 100 GB",
                 "POST /x HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 107374182400\r\n\r\n",
                 "0123456789abcdef", true},
        FloodRow{"a chunked body without end",
                 "POST / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nTransfer-Encoding: chunked\r\n\r\n",
                 "10\r\n0123456789abcdef\r\n", true},
        FloodRow{"a header line without end", "GET / HTTP/1.1\r\nX-Long: ", "aaaaaaaaaaaaaaaa",
                 true},
        FloodRow{"pipelined requests whose answers are never read", "",
                 "GET /remote.js HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n", false}),
    NameFromWhat());

// Connections that never finish a request, however they trickle: closed once the request's
// time is up, and the clock is all that decides it.
struct SlowRow {
  const char* what;
  std::vector<std::string> pieces;  // one sent before each step of the clock
  qint64 step_ms;
};

class RemoteHttpSlowTest : public RemoteHttpTest, public ::testing::WithParamInterface<SlowRow> {};

TEST_P(RemoteHttpSlowTest, IsClosedInTime) {
  RawClient client(Port());
  ASSERT_TRUE(Holds(1));
  for (const std::string& piece : GetParam().pieces) {
    ASSERT_FALSE(client.ServerClosed());
    ASSERT_TRUE(client.Send(WithPort(piece, Port())));
    clock_.Advance(GetParam().step_ms);
    // The piece is in the server's socket once sent over loopback: it reads it now, at this step.
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(client.WaitForServerClose());
  EXPECT_TRUE(Holds(0));
}

// The idle row has one empty piece: it sends nothing but still makes one step of the clock. The
// cut-off upgrade lacks the blank line that would end its head.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteHttpSlowTest,
    ::testing::Values(
        SlowRow{"idle", {""}, RemoteLimits{}.request_timeout_ms + 1},
        SlowRow{"a header byte at a time", {"G", "E", "T", " ", "/"}, 1500},
        SlowRow{"a cut-off upgrade",
                {"GET /socket HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUpgrade: websocket\r\n"},
                RemoteLimits{}.request_timeout_ms + 1}),
    NameFromWhat());

// One peer's idle connections fill its own share only: a phone elsewhere still gets in, and the
// server's descriptors stay far below the process's limit.
TEST_F(RemoteHttpTest, IdleConnectionsOfOnePeerLeaveRoomForAPhone) {
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<RawClient>(Port(), "127.0.0.3"));
    // Lets the server take or refuse each connection as it comes instead of finding all 200
    // waiting at once.
    QCoreApplication::processEvents();
  }
  int held = 0;
  for (const auto& client : idle) {
    client->WaitFor([&] { return server_->ConnectionCount() >= limits_.max_connections_per_peer; });
    held += client->ServerClosed() ? 0 : 1;
  }
  // A refusal reaches the client's socket a little after the server's count has settled, so the
  // open ones are counted afresh on every poll until exactly the peer's share is left.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        held = 0;
        for (const auto& client : idle) held += client->ServerClosed() ? 0 : 1;
        return held == limits_.max_connections_per_peer;
      },
      kWatchdogMs))
      << held;
  // Connects while the idle sockets still fill their share, from an address that has no connection
  // yet.
  RawClient phone(Port(), "127.0.0.2");
  ASSERT_TRUE(phone.Upgrade(Port(), "http://127.0.0.1:" + std::to_string(Port())));
  phone.SendText("key " + key_);
  EXPECT_TRUE(phone.WaitFor([&] { return !phone.Texts().empty(); }));
}

TEST(RemoteHttpLimitsTest, ConnectionsAreCappedInTotal) {
  RemoteCore core;
  RemoteLimits limits;
  limits.max_connections = 5;
  limits.max_connections_per_peer = 3;
  RemoteServer server(core.adapter, limits);
  ASSERT_FALSE(server.Start({false, 0}, MakeAccessKey()));
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const char* peer : {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4", "127.0.0.5"}) {
    clients.push_back(std::make_unique<RawClient>(server.Port(), peer));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.ConnectionCount() == static_cast<int>(clients.size()); }, kWatchdogMs));
  }
  RawClient over(server.Port(), "127.0.0.6");
  EXPECT_TRUE(over.WaitForServerClose());
  EXPECT_EQ(server.ConnectionCount(), 5);
  // A place that frees is a place again.
  clients.pop_back();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() == 4; }, kWatchdogMs));
  RawClient next(server.Port(), "127.0.0.6");
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() == 5; }, kWatchdogMs));
  EXPECT_FALSE(next.ServerClosed());
}

}  // namespace
