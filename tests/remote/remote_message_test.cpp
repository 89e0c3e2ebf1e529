// The phone's requests, good and bad, and what the console sends back.
#include "remote/remote_message.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tests/support/test_names.h"

namespace {

// One request text and the outcome the parser must give for it. A RemoteRequest holds either a
// parsed request or a RemoteRefusal, so good and bad input share one table and one comparison.
struct MessageRow {
  const char* what;
  // A std::string and not a char pointer, since one row carries a zero byte inside: a pointer
  // would end that text at "move 1".
  std::string text;
  RemoteRequest expected;
};

// gtest finds this by the row's namespace, so it stays beside MessageRow; without it a failing row
// would be printed as raw bytes.
void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.what; }

// The accepted form, 32 lower-case hex digits. The bad keys below each differ from it in one
// respect: 31 digits, capitals, or a last letter g.
const std::string kKey = "0123456789abcdef0123456789abcdef";

class ParseRemoteMessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(ParseRemoteMessageTest, GivesTheRequestOrTheRefusal) {
  // Kind and values both count: a malformed answer to "move 1 256" fails as surely as a move
  // would, because that row wants kOutOfRange.
  EXPECT_EQ(ParseRemoteMessage(GetParam().text), GetParam().expected);
}

// The refusals differ by what is wrong. A number with too many digits is malformed whatever its
// value, while one of allowed length is checked against its bounds: "move 513 10" is out of range,
// "move 1000 1" malformed. An unknown name is kUnknown, and a known name with bad arguments
// kMalformed. Length comes before shape: "ping" and 61 spaces make 65 bytes, refused as oversized
// and not for the spaces.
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
        MessageRow{"recall first look", "recall 1 0", RecallRequest{1, 0}},
        MessageRow{"recall longest numbers", "recall 9999 999999999",
                   RecallRequest{9999, 999999999}},
        MessageRow{"fade at once", "fade 0", FadeTimeRequest{0}},
        MessageRow{"fade an hour", "fade 3600000", FadeTimeRequest{3600000}},
        MessageRow{"stop", "stop", StopRequest{}},
        MessageRow{"blackout on", "blackout 1", BlackoutRequest{true}},
        MessageRow{"blackout off", "blackout 0", BlackoutRequest{false}},
        MessageRow{"master", "master 80", MasterRequest{80}},
        // Whether the console takes a master or a fade time is the console's to say.
        MessageRow{"master beyond full", "master 101", MasterRequest{101}},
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
        MessageRow{"key missing", "key", RemoteRefusal::kMalformed},
        // The looks and the output, out of bounds and out of shape.
        MessageRow{"recall look 0", "recall 0 1", RemoteRefusal::kOutOfRange},
        MessageRow{"recall five digit look", "recall 10000 1", RemoteRefusal::kMalformed},
        MessageRow{"recall ten digit list", "recall 1 1000000000", RemoteRefusal::kMalformed},
        MessageRow{"recall without list", "recall 1", RemoteRefusal::kMalformed},
        MessageRow{"recall negative", "recall -1 0", RemoteRefusal::kMalformed},
        MessageRow{"recall by name", "recall 场景1 0", RemoteRefusal::kMalformed},
        MessageRow{"fade eight digits", "fade 10000000", RemoteRefusal::kMalformed},
        MessageRow{"fade in seconds", "fade 1.5", RemoteRefusal::kMalformed},
        MessageRow{"fade negative", "fade -1", RemoteRefusal::kMalformed},
        MessageRow{"fade missing", "fade", RemoteRefusal::kMalformed},
        MessageRow{"stop with argument", "stop 1", RemoteRefusal::kMalformed},
        MessageRow{"blackout 2", "blackout 2", RemoteRefusal::kOutOfRange},
        MessageRow{"blackout as word", "blackout on", RemoteRefusal::kMalformed},
        MessageRow{"blackout as toggle", "blackout", RemoteRefusal::kMalformed},
        MessageRow{"master four digits", "master 1000", RemoteRefusal::kMalformed},
        MessageRow{"master negative", "master -5", RemoteRefusal::kMalformed},
        MessageRow{"master two arguments", "master 5 5", RemoteRefusal::kMalformed}),
    NameFromWhat());

// Compares text and not parsed JSON, so the order of the keys and the absence of spaces are part
// of what is held fixed. No looks are set here, and the message then has no "looks" key between
// "fade" and "layout".
TEST(RemoteMessageTest, StateAndFaderMessagesAreTheDocumentedJson) {
  RemoteState state;
  state.page = 2;
  state.port_open = true;
  state.pages_available.fill(true);
  // Only the last page is off, after the fill, so the flags must end in 1,0 and a list that is
  // reversed or cut short shows.
  state.pages_available[31] = false;
  // Page 2 starts at channel 2 * 16 + 1 = 33. Channels rise while positions fall, from [33,255] to
  // [48,240], so a swapped pair cannot pass.
  for (int i = 0; i < 16; ++i) state.faders[i] = {33 + i, 255 - i};
  const std::string json = StateMessage(state);
  // rfind from position 0 can match only at the very start, which makes this a check of the
  // prefix.
  EXPECT_EQ(json.rfind("{\"type\":\"state\",\"page\":2,\"port\":true,\"pages\":[1,1,", 0), 0u)
      << json;
  EXPECT_NE(json.find("1,0],\"faders\":[[33,255],[34,254],"), std::string::npos) << json;
  EXPECT_NE(json.find("[48,240]],\"output\":{\"blackout\":false,\"master\":0},"
                      "\"fade\":{\"time\":0,\"running\":false,\"progress\":0},"
                      "\"layout\":{\"faders\":16,\"pages\":32,\"channels\":512,"
                      "\"top\":0,\"rest\":255,\"master\":0,\"longest_fade\":0}}"),
            std::string::npos)
      << json;
  // The index counts from 0 within the page and the channel from 1 over all pages: index 2 on page
  // 1 is 16 + 2 + 1 = 19.
  EXPECT_EQ(FaderMessage(2, 19, 100),
            "{\"type\":\"fader\",\"index\":2,\"channel\":19,\"position\":100}");
}

// A name is the file's (GBK letters, no control characters), but the message holds whatever it
// is given as valid JSON.
TEST(RemoteMessageTest, TheLooksTheOutputAndTheFadeAreTheDocumentedJson) {
  RemoteState state;
  // Blackout first, then master; the console's OutputState in the looks test takes them the other
  // way round.
  state.output = {true, 80};
  state.fade = {1500, true, 42};
  // The highest master and the longest fade in milliseconds, an hour. They come out under
  // "layout", apart from the current values under "output" and "fade".
  state.range = {100, 3600000};
  // The names hold what JSON must escape: quotes, a backslash and a control character. The 8
  // counts the tab as one byte.
  state.looks = RemoteLooks{7, {"场景1", "say \"hi\" \\ o/", std::string("tab\there", 8)}};
  const std::string json = StateMessage(state);
  EXPECT_NE(json.find("\"output\":{\"blackout\":true,\"master\":80},\"fade\":{\"time\":1500,"
                      "\"running\":true,\"progress\":42},\"looks\":{\"list\":7,\"names\":"
                      "[\"场景1\",\"say \\\"hi\\\" \\\\ o/\",\"tab\\u0009here\"]},\"layout\":"),
            std::string::npos)
      << json;
  // This master is the range's 100, not the output's 80; the longest fade after it pins down which
  // one is matched.
  EXPECT_NE(json.find("\"master\":100,\"longest_fade\":3600000}}"), std::string::npos) << json;
  // An empty book still sends the names as an empty array, so a reader need not handle a missing
  // key.
  EXPECT_EQ(LooksMessage({0, {}}), "{\"type\":\"looks\",\"list\":0,\"names\":[]}");
  EXPECT_EQ(OutputMessage({false, 100}), "{\"type\":\"output\",\"blackout\":false,\"master\":100}");
  // The "own" key appears only when it is true; the line before shows it left out otherwise, not
  // sent as false.
  EXPECT_EQ(OutputMessage({true, 0}, /*own=*/true),
            "{\"type\":\"output\",\"blackout\":true,\"master\":0,\"own\":true}");
  // A finished recall at once: time 0, no longer running, progress 100. The looks test expects
  // this same text after "recall 1 0".
  EXPECT_EQ(FadeMessage({0, false, 100}),
            "{\"type\":\"fade\",\"time\":0,\"running\":false,\"progress\":100}");
}

}  // namespace
