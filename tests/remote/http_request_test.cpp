// The request head reader and the counter of the server's own control frames, byte for byte.
#include "remote/http_request.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/control_frame_counter.h"
#include "tests/support/test_names.h"

namespace {

// status is compared only for refused heads, upgrade and body only for complete ones, so an
// incomplete row needs nothing beyond its state.
struct HeadRow {
  const char* what;
  std::string received;
  HttpHead::State state;
  int status = 0;  // with kRefused
  bool upgrade = false;
  bool body = false;
};

class HttpHeadTest : public ::testing::TestWithParam<HeadRow> {};

TEST_P(HttpHeadTest, Reads) {
  const HttpHead head = ParseHttpHead(GetParam().received);
  EXPECT_EQ(head.state, GetParam().state);
  if (head.state == HttpHead::State::kRefused) {
    EXPECT_EQ(head.status, GetParam().status);
  }
  if (head.state == HttpHead::State::kComplete) {
    EXPECT_EQ(head.websocket_upgrade, GetParam().upgrade);
    EXPECT_EQ(head.has_body, GetParam().body);
  }
}

// The rest of the head around this value is 16 + 3 + 4 = 23 bytes, which leaves it 17 below the
// bound; the longer row adds more than that and must be refused.
const std::string kUnderTheBound(http_request::kMaxHeadBytes - 40, 'a');

using State = HttpHead::State;
// Some rows differ by little: Content-Length 0 means no body but 00 counts as one, and a
// well-formed HTTP/2.0 gets 505 while HTTP/1.10 is malformed and gets 400. Input that fills the
// bound with no blank line is refused, not left incomplete.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpHeadTest,
    ::testing::Values(
        HeadRow{"a request line only so far", "GET / HTTP/1.1\r\nHost: a", State::kIncomplete},
        HeadRow{"a whole head after empty lines", "\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n",
                State::kComplete},
        HeadRow{"the upgrade among other tokens",
                "GET /socket HTTP/1.1\r\nHost: a\r\nConnection: keep-alive, Upgrade\r\n"
                "Upgrade: WebSocket\r\n\r\n",
                State::kComplete, 0, true},
        HeadRow{"an upgrade to something else",
                "GET /socket HTTP/1.1\r\nHost: a\r\nConnection: upgrade\r\nUpgrade: h2c\r\n\r\n",
                State::kComplete},
        HeadRow{"a zero length is no body",
                "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", State::kComplete},
        HeadRow{"any other length is a body",
                "GET / HTTP/1.1\r\nHost: a\r\ncontent-length: 00\r\n\r\n", State::kComplete, 0,
                false, true},
        HeadRow{"a head just under the bound",
                "GET / HTTP/1.1\r\nX: " + kUnderTheBound + "\r\n\r\n", State::kComplete},
        HeadRow{"a head over the bound",
                "GET / HTTP/1.1\r\nX: " + kUnderTheBound +
                    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n",
                State::kRefused, 431},
        HeadRow{"the bound without an end", std::string(http_request::kMaxHeadBytes, 'G'),
                State::kRefused, 431},
        HeadRow{"a bare line feed", "GET / HTTP/1.1\nHost: a\r\n\r\n", State::kRefused, 400},
        HeadRow{"a space before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", State::kRefused,
                400},
        HeadRow{"a folded header", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", State::kRefused, 400},
        HeadRow{"two spaces in the request line", "GET  / HTTP/1.1\r\n\r\n", State::kRefused, 400},
        HeadRow{"HTTP 2.0", "GET / HTTP/2.0\r\n\r\n", State::kRefused, 505},
        HeadRow{"HTTP 1.10", "GET / HTTP/1.10\r\n\r\n", State::kRefused, 400}),
    NameFromWhat());

// The server's stream: its 101 answer, then frames; a ping's pong and the close are control
// frames, text is not, wherever the writes split it.
TEST(ControlFrameCounterTest, CountsControlFramesHoweverTheWritesSplitThem) {
  const std::string text(300, 'x');
  std::string stream = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n";
  // The lengths are given explicitly because a frame may hold a NUL, as the empty pong below does,
  // and the literal would otherwise end there. 0x81 is a final frame with opcode 1.
  stream += std::string("\x81\x05hello", 7);            // text
  stream += std::string("\x8A\x00", 2);                 // pong
  // 0x7E is 126, which says that a two-byte length follows: 01 2C is 300.
  stream += std::string("\x81\x7E\x01\x2C", 4) + text;  // text of 300 bytes
  stream += std::string("\x8A\x04ping", 6);             // pong with a payload
  stream += std::string("\x88\x02\x03\xE8", 4);         // close
  // Both ends are included, so one of the two calls gets an empty view at split 0 and at the full
  // size. Each split needs a fresh counter, since its place in the stream carries over between
  // calls. The expected 3 are two pongs and the close; the 101 head must not be counted.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    ControlFrameCounter counter;
    const int first = counter.Feed(std::string_view(stream).substr(0, split));
    EXPECT_EQ(first + counter.Feed(std::string_view(stream).substr(split)), 3) << split;
  }
  ControlFrameCounter byte_by_byte;
  int count = 0;
  for (const char c : stream) count += byte_by_byte.Feed(std::string_view(&c, 1));
  EXPECT_EQ(count, 3);
}

}  // namespace
