// The phone's requests, good and bad, and what the console sends back.
#include "remote/remote_message.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tests/support/test_names.h"

namespace {

struct MessageRow {
  const char* what;
  // A std::string and not a const char*, so that the row with a zero byte keeps what follows it.
  std::string text;
  // Holds either the parsed request or the refusal, so one comparison checks both the kind and its
  // values.
  RemoteRequest expected;
};

// GoogleTest finds this by the row's namespace and prints a failing row by its name; without it
// the row would be shown as raw bytes.
void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.what; }

// 32 lower-case hex digits, the form the parser takes. The row for a short key drops the first and
// leaves 31.
const std::string kKey = "0123456789abcdef0123456789abcdef";

class ParseRemoteMessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(ParseRemoteMessageTest, GivesTheRequestOrTheRefusal) {
  EXPECT_EQ(ParseRemoteMessage(GetParam().text), GetParam().expected);
}

// The rows fix the order of the checks. 513 has three digits and is out of range; 1000 is too
// large as well but has four, so it is malformed. "ping" with 61 spaces is 65 bytes and refused
// for its size before its shape. An unknown name is reported as such whatever its arguments, while
// a bare "key" is a known name in a bad form. The length 9 keeps the text beyond the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseRemoteMessageTest,
    ::testing::Values(
        MessageRow{"key", "key " + kKey, KeyRequest{kKey}},
        MessageRow{"move lowest", "move 1 0", MoveRequest{1, 0}},
        MessageRow{"move highest", "move 512 255", MoveRequest{512, 255}},
        MessageRow{"move leading zeros", "move 019 007", MoveRequest{19, 7}},
        MessageRow{"page first", "page 0", PageRequest{0}},
        MessageRow{"page last", "page 31", PageRequest{31}},
        MessageRow{"clear", "clear", ClearRequest{}}, MessageRow{"ping", "ping", PingRequest{}},
        // Bounds.
        MessageRow{"channel 0", "move 0 10", RemoteRefusal::kOutOfRange},
        MessageRow{"channel 513", "move 513 10", RemoteRefusal::kOutOfRange},
        MessageRow{"position 256", "move 1 256", RemoteRefusal::kOutOfRange},
        MessageRow{"page 32", "page 32", RemoteRefusal::kOutOfRange},
        MessageRow{"four digits", "move 1000 1", RemoteRefusal::kMalformed},
        MessageRow{"huge number", "move 99999999999999999999 1", RemoteRefusal::kMalformed},
        MessageRow{"negative", "move -1 1", RemoteRefusal::kMalformed},
        MessageRow{"plus sign", "move +1 1", RemoteRefusal::kMalformed},
        MessageRow{"hex number", "move 0x1 1", RemoteRefusal::kMalformed},
        MessageRow{"oversized", "ping" + std::string(61, ' '), RemoteRefusal::kOversized},
        // Shape.
        MessageRow{"empty", "", RemoteRefusal::kUnknown},
        MessageRow{"unknown name", "dim 1 2", RemoteRefusal::kUnknown},
        MessageRow{"upper case name", "MOVE 1 2", RemoteRefusal::kUnknown},
        MessageRow{"move one argument", "move 1", RemoteRefusal::kMalformed},
        MessageRow{"move three arguments", "move 1 2 3", RemoteRefusal::kMalformed},
        MessageRow{"double space", "move 1  2", RemoteRefusal::kMalformed},
        MessageRow{"trailing space", "page 1 ", RemoteRefusal::kMalformed},
        MessageRow{"trailing newline", "move 1 2\n", RemoteRefusal::kMalformed},
        MessageRow{"clear with argument", "clear 1", RemoteRefusal::kMalformed},
        MessageRow{"embedded zero byte", std::string("move 1\0 2", 9), RemoteRefusal::kMalformed},
        MessageRow{"key too short", "key " + kKey.substr(1), RemoteRefusal::kMalformed},
        MessageRow{"key upper case", "key 0123456789ABCDEF0123456789abcdef",
                   RemoteRefusal::kMalformed},
        MessageRow{"key not hex", "key 0123456789abcdef0123456789abcdeg",
                   RemoteRefusal::kMalformed},
        MessageRow{"key missing", "key", RemoteRefusal::kMalformed}),
    NameFromWhat());

TEST(RemoteMessageTest, StateAndFaderMessagesAreTheDocumentedJson) {
  RemoteState state;
  state.page = 2;
  state.port_open = true;
  state.pages_available.fill(true);
  state.pages_available[31] = false;
  // Channels and positions run in opposite directions, so a swapped or shifted pair would show:
  // page 2 starts at channel 2 * 16 + 1 = 33, and the last fader is [33 + 15, 255 - 15] =
  // [48,240].
  for (int i = 0; i < 16; ++i) state.faders[i] = {33 + i, 255 - i};
  const std::string json = StateMessage(state);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the prefix.
  EXPECT_EQ(json.rfind("{\"type\":\"state\",\"page\":2,\"port\":true,\"pages\":[1,1,", 0), 0u)
      << json;
  EXPECT_NE(json.find("1,0],\"faders\":[[33,255],[34,254],"), std::string::npos) << json;
  EXPECT_NE(json.find("[48,240]],\"layout\":{\"faders\":16,\"pages\":32,\"channels\":512,"
                      "\"top\":0,\"rest\":255}}"),
            std::string::npos)
      << json;
  // The index counts from 0 within the page and the channel from 1 over all pages: index 2 on page
  // 1 is 16 + 2 + 1 = 19.
  EXPECT_EQ(FaderMessage(2, 19, 100),
            "{\"type\":\"fader\",\"index\":2,\"channel\":19,\"position\":100}");
}

}  // namespace
