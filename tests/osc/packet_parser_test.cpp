// Datagrams as apps send them, good and bad, against the address set: what each asks of the
// console, and why the others are refused.
#include "osc/packet_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/osc/osc_packets.h"
#include "tests/support/test_names.h"

// Counts by name in a failure's message.
void PrintTo(const OscRefusalCounts& counts, std::ostream* out) {
  // Casting the loop index back to the enum relies on the refusal values running from 0 to
  // kOscRefusalKinds - 1 without gaps.
  for (int i = 0; i < kOscRefusalKinds; ++i) {
    const auto refusal = static_cast<OscRefusal>(i);
    // Kinds that were not counted are left out, while the total is written in either case. Counts
    // that are all zero therefore still print something: "total 0".
    if (counts[refusal] != 0) *out << OscRefusalName(refusal) << ": " << counts[refusal] << "; ";
  }
  *out << "total " << counts.Total();
}

namespace {

// NaN compares false with every number, so a range check written as "below 0 or above 1" would let
// it through. The rows that use it expect kOutOfRange.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One message and its whole expected outcome. A row with neither commands nor a refusal is a valid
// message that asks for nothing, such as the release of a button (0.0, false or 0). Numbers in
// addresses count from 1 and those in commands from 0, so fader 2 becomes index 1. An integer
// level of 200 becomes position 255 - 200 = 55; a float of 0.5 is level 127.5, rounded to 128,
// hence position 127.
struct MessageCase {
  std::string what;
  std::string address;
  // The type of an argument matters as well as its value. For a page, int 1 is the first page
  // (index 0), but float 1.0 is the far end of a fraction and gives index 31. For the master, int
  // 100 is a percentage and float 0.25 a fraction, giving 1000 and 250 in the same unit. The C++
  // type in the braces picks which one is sent.
  std::vector<OscTestArg> args;
  std::vector<OscCommand> commands;   // what the message asks
  std::optional<OscRefusal> refusal;  // or why it is refused
};

// Levels: positions are mirrored (0 top, full level; 255 rest, level 0).
const std::vector<MessageCase> kMessageCases = {
    {"fader float full", "/lumoset/fader/1", {1.0f}, {OscMoveFader{0, 0}}, {}},
    {"fader float dark", "/lumoset/fader/16", {0.0f}, {OscMoveFader{15, 255}}, {}},
    {"fader float half rounds", "/lumoset/fader/3", {0.5f}, {OscMoveFader{2, 127}}, {}},
    {"fader int level", "/lumoset/fader/2", {std::int32_t{200}}, {OscMoveFader{1, 55}}, {}},
    {"fader double", "/lumoset/fader/4", {0.2}, {OscMoveFader{3, 204}}, {}},
    {"fader int64", "/lumoset/fader/5", {std::int64_t{255}}, {OscMoveFader{4, 0}}, {}},
    {"fader 0 is no fader", "/lumoset/fader/0", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"fader 17", "/lumoset/fader/17", {1.0f}, {}, OscRefusal::kOutOfRange},
    {"fader leading zero", "/lumoset/fader/01", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"fader sign", "/lumoset/fader/+1", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"fader trailing slash", "/lumoset/fader/1/", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"fader float above 1", "/lumoset/fader/1", {1.01f}, {}, OscRefusal::kOutOfRange},
    {"fader float below 0", "/lumoset/fader/1", {-0.01f}, {}, OscRefusal::kOutOfRange},
    {"fader NaN", "/lumoset/fader/1", {kNaN}, {}, OscRefusal::kOutOfRange},
    {"fader infinity", "/lumoset/fader/1", {kInf}, {}, OscRefusal::kOutOfRange},
    {"fader int 256", "/lumoset/fader/1", {std::int32_t{256}}, {}, OscRefusal::kOutOfRange},
    {"fader int negative", "/lumoset/fader/1", {std::int32_t{-1}}, {}, OscRefusal::kOutOfRange},
    {"fader no argument", "/lumoset/fader/1", {}, {}, OscRefusal::kBadTypeTags},
    {"fader two arguments", "/lumoset/fader/1", {1.0f, 1.0f}, {}, OscRefusal::kBadTypeTags},
    {"fader string", "/lumoset/fader/1", {std::string("1")}, {}, OscRefusal::kBadTypeTags},
    {"fader bool", "/lumoset/fader/1", {true}, {}, OscRefusal::kBadTypeTags},

    {"channel 1", "/lumoset/channel/1", {1.0f}, {OscMoveChannel{0, 0}}, {}},
    {"channel 512 int", "/lumoset/channel/512", {std::int32_t{1}}, {OscMoveChannel{511, 254}}, {}},
    {"channel 513", "/lumoset/channel/513", {1.0f}, {}, OscRefusal::kOutOfRange},
    {"channel huge", "/lumoset/channel/4294967297", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"channel letters", "/lumoset/channel/x", {1.0f}, {}, OscRefusal::kUnknownAddress},

    {"page int", "/lumoset/page", {std::int32_t{32}}, {OscShowPage{31}}, {}},
    {"page int first", "/lumoset/page", {std::int32_t{1}}, {OscShowPage{0}}, {}},
    {"page float is a fraction", "/lumoset/page", {1.0f}, {OscShowPage{31}}, {}},
    {"page float middle", "/lumoset/page", {0.5f}, {OscShowPage{16}}, {}},
    {"page 0", "/lumoset/page", {std::int32_t{0}}, {}, OscRefusal::kOutOfRange},
    {"page 33", "/lumoset/page", {std::int32_t{33}}, {}, OscRefusal::kOutOfRange},
    {"page no argument", "/lumoset/page", {}, {}, OscRefusal::kBadTypeTags},
    {"page button press", "/lumoset/page/7", {1.0f}, {OscShowPage{6}}, {}},
    {"page button release", "/lumoset/page/7", {0.0f}, {}, {}},
    {"page button bare", "/lumoset/page/32", {}, {OscShowPage{31}}, {}},
    {"page button 33", "/lumoset/page/33", {}, {}, OscRefusal::kOutOfRange},
    {"next", "/lumoset/page/next", {1.0f}, {OscStepPage{+1}}, {}},
    {"next release", "/lumoset/page/next", {0.0f}, {}, {}},
    {"next true", "/lumoset/page/next", {true}, {OscStepPage{+1}}, {}},
    {"next false", "/lumoset/page/next", {false}, {}, {}},
    {"previous int", "/lumoset/page/previous", {std::int32_t{1}}, {OscStepPage{-1}}, {}},
    {"previous NaN", "/lumoset/page/previous", {kNaN}, {}, OscRefusal::kOutOfRange},
    {"previous two", "/lumoset/page/previous", {1.0f, 1.0f}, {}, OscRefusal::kBadTypeTags},

    {"clear", "/lumoset/clear", {}, {OscClearAll{}}, {}},
    {"clear release", "/lumoset/clear", {std::int32_t{0}}, {}, {}},
    {"blackout on", "/lumoset/blackout", {std::int32_t{1}}, {OscSetBlackout{true}}, {}},
    {"blackout off", "/lumoset/blackout", {std::int32_t{0}}, {OscSetBlackout{false}}, {}},
    {"blackout float on", "/lumoset/blackout", {0.5f}, {OscSetBlackout{true}}, {}},
    {"blackout float off", "/lumoset/blackout", {0.49f}, {OscSetBlackout{false}}, {}},
    {"blackout true", "/lumoset/blackout", {true}, {OscSetBlackout{true}}, {}},
    {"blackout 2", "/lumoset/blackout", {std::int32_t{2}}, {}, OscRefusal::kOutOfRange},
    {"blackout bare", "/lumoset/blackout", {}, {}, OscRefusal::kBadTypeTags},
    {"master float", "/lumoset/master", {0.25f}, {OscSetMaster{250}}, {}},
    {"master percent", "/lumoset/master", {std::int32_t{100}}, {OscSetMaster{1000}}, {}},
    {"master 101", "/lumoset/master", {std::int32_t{101}}, {}, OscRefusal::kOutOfRange},
    {"master 2.0", "/lumoset/master", {2.0f}, {}, OscRefusal::kOutOfRange},

    {"look", "/lumoset/look", {std::int32_t{3}}, {OscRecallLook{2, std::nullopt}}, {}},
    {"look fade float", "/lumoset/look", {std::int32_t{1}, 2.5f}, {OscRecallLook{0, 2500}}, {}},
    {"look fade int",
     "/lumoset/look",
     {std::int32_t{999}, std::int32_t{3}},
     {OscRecallLook{998, 3000}},
     {}},
    {"look number as float", "/lumoset/look", {4.0f}, {OscRecallLook{3, std::nullopt}}, {}},
    {"look number not whole", "/lumoset/look", {4.5f}, {}, OscRefusal::kOutOfRange},
    {"look 0", "/lumoset/look", {std::int32_t{0}}, {}, OscRefusal::kOutOfRange},
    {"look 1000", "/lumoset/look", {std::int32_t{1000}}, {}, OscRefusal::kOutOfRange},
    {"look fade negative", "/lumoset/look", {std::int32_t{1}, -1.0f}, {}, OscRefusal::kOutOfRange},
    {"look fade over an hour",
     "/lumoset/look",
     {std::int32_t{1}, 3601.0f},
     {},
     OscRefusal::kOutOfRange},
    {"look fade NaN", "/lumoset/look", {std::int32_t{1}, kNaN}, {}, OscRefusal::kOutOfRange},
    {"look three arguments",
     "/lumoset/look",
     {std::int32_t{1}, 1.0f, 1.0f},
     {},
     OscRefusal::kBadTypeTags},
    {"look bare", "/lumoset/look", {}, {}, OscRefusal::kBadTypeTags},
    {"look button", "/lumoset/look/12", {1.0f}, {OscRecallLook{11, std::nullopt}}, {}},
    {"look button release", "/lumoset/look/12", {0.0f}, {}, {}},
    {"state", "/lumoset/state", {}, {OscSendState{}}, {}},
    {"state press", "/lumoset/state", {1.0f}, {OscSendState{}}, {}},

    {"another prefix", "/other/fader/1", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"prefix alone", "/lumoset", {}, {}, OscRefusal::kUnknownAddress},
    {"wildcards are not matched", "/lumoset/fader/*", {1.0f}, {}, OscRefusal::kUnknownAddress},
    {"case matters", "/Lumoset/clear", {}, {}, OscRefusal::kUnknownAddress},
};

// Adds nothing to the gtest base; it exists to bind the parameter type to a suite name.
class MessageTest : public ::testing::TestWithParam<MessageCase> {};

// Runs each row twice, as a bare message and as the single element of a bundle, and wants the same
// commands and the same counts from both.
TEST_P(MessageTest, CommandsOrRefusal) {
  const MessageCase& c = GetParam();
  OscPacketParser parser;
  EXPECT_EQ(parser.Parse(Message(c.address, c.args)), c.commands);
  // The expected counts start at zero and gain at most one. Comparing the whole object, not one
  // kind, also catches a message that is counted twice or under a second kind.
  OscRefusalCounts expected;
  if (c.refusal) expected.Count(*c.refusal);
  EXPECT_EQ(parser.Refusals(), expected);
  // The same message inside a bundle reads the same.
  OscPacketParser bundled;
  // A second parser is needed because refusals add up over the life of a parser: with the first
  // one, a refused row would stand at two here.
  EXPECT_EQ(bundled.Parse(Bundle({Message(c.address, c.args)})), c.commands);
  EXPECT_EQ(bundled.Refusals(), expected);
}

// Each row becomes a test of its own, so a failing row does not hide the ones after it, and it can
// be run alone by its name.
INSTANTIATE_TEST_SUITE_P(Addresses, MessageTest, ::testing::ValuesIn(kMessageCases),
                         NameFromWhat());

// Bytes no app sends on purpose: what a network, a bug or a hostile peer may deliver.
struct RawCase {
  std::string what;
  Bytes bytes;
  // Not optional, unlike in MessageCase: every row here is refused, and counted once.
  OscRefusal refusal;
};

// The first argument is taken by value, so the caller's bytes stay as they were and the copy is
// extended and returned.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Meant for shortening: a size beyond the current length would append zero bytes instead, and the
// packet would no longer be cut.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The cut sizes follow from OSC's padding to four bytes. "/lumoset/clear" has 14 characters and
// takes 16 bytes, so cutting there leaves the bare address, to which a row adds its own type tags.
// The fader message is 20 bytes of address, 4 of tags and 4 of float, 28 in all, so 27 breaks the
// alignment. With a double it is 32, and 28 halves the argument. If an address here changes
// length, its cut size must change too.
const std::vector<RawCase> kRawCases = {
    {"empty datagram", {}, OscRefusal::kTruncated},
    {"not a multiple of four", Cut(Message("/lumoset/fader/1", {1.0f}), 27),
     OscRefusal::kTruncated},
    {"argument cut off", Cut(Message("/lumoset/fader/1", {1.0}), 28), OscRefusal::kTruncated},
    {"address unterminated", {'/', 'l', 'u', 'm'}, OscRefusal::kTruncated},
    {"address padding not zero", {'/', 'a', 0, 'x', ',', 0, 0, 0}, OscRefusal::kTruncated},
    {"type tags unterminated", Concat(Cut(Message("/lumoset/clear"), 16), {',', 'i', 'i', 'i'}),
     OscRefusal::kTruncated},
    {"no comma", Concat(Cut(Message("/lumoset/clear"), 16), {'i', 0, 0, 0, 0, 0, 0, 1}),
     OscRefusal::kBadTypeTags},
    // oscpack's own check lets a blob's size run past the message, and then reads the next
    // argument's size out there: it is refused before oscpack sees it.
    {"blob", Concat(Cut(Message("/lumoset/clear"), 16), {',', 'b', 'b', 0, 0x7f, 0xff, 0xff, 0xfc}),
     OscRefusal::kBadTypeTags},
    {"array", Concat(Cut(Message("/lumoset/clear"), 16), {',', '[', ']', 0}),
     OscRefusal::kBadTypeTags},
    {"integer address", {0, 0, 0, 1, ',', 0, 0, 0}, OscRefusal::kUnknownAddress},
    {"not an address", Message("lumoset/clear"), OscRefusal::kUnknownAddress},
    {"bundle header only", Cut(Bundle({}), 12), OscRefusal::kTruncated},
    {"bundle element past its end", Cut(Bundle({Message("/lumoset/clear")}), 28),
     OscRefusal::kTruncated},
    {"bundle element size odd", Concat(Bundle({}), {0, 0, 0, 5, 0, 0, 0, 0}),
     OscRefusal::kTruncated},
    {"bundle element size huge", Concat(Bundle({}), {0xff, 0xff, 0xff, 0xfc, 0, 0, 0, 0}),
     OscRefusal::kTruncated},
    {"bundle element empty", Bundle({{}}), OscRefusal::kTruncated},
    {"too large", Bytes(OscPacketParser::kMaxDatagramBytes + 4, 0), OscRefusal::kTooLarge},
};

class RawTest : public ::testing::TestWithParam<RawCase> {};

// Bad bytes must come back as an empty result and one count. An exception leaving Parse would fail
// the test as well.
TEST_P(RawTest, Refused) {
  OscPacketParser parser;
  EXPECT_TRUE(parser.Parse(GetParam().bytes).empty());
  OscRefusalCounts expected;
  expected.Count(GetParam().refusal);
  EXPECT_EQ(parser.Refusals(), expected);
}

// Bytes is here just the prefix of the test names, pasted in by the macro; it does not refer to
// the type.
INSTANTIATE_TEST_SUITE_P(Bytes, RawTest, ::testing::ValuesIn(kRawCases), NameFromWhat());

// Commands must come out in the order of the datagram, with an inner bundle read in place: the
// outer page, the two inner messages, then the outer blackout. Page 2 arrives as index 1, and
// fader 99 leaves a count but no command.
TEST(BundleTest, MessagesInOrderAcrossNestingAndPastRefusals) {
  // The stream writes into this buffer without owning it, so the buffer has to outlive the stream
  // and be large enough for the whole packet; oscpack throws when it runs out of room.
  std::vector<char> buffer(2048);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  stream << osc::BeginBundleImmediate;
  StreamMessage(stream, "/lumoset/page", {std::int32_t{2}});
  StreamMessage(stream, "/lumoset/fader/99", {1.0f});  // refused, the rest goes on
  // Opened while the outer bundle is still open, which makes it an element of that bundle. Each
  // begin needs its own end, because oscpack fills in an element's size when the element is
  // closed.
  stream << osc::BeginBundleImmediate;
  StreamMessage(stream, "/lumoset/fader/1", {1.0f});
  StreamMessage(stream, "/lumoset/clear", {});
  stream << osc::EndBundle;
  StreamMessage(stream, "/lumoset/blackout", {true});
  stream << osc::EndBundle;
  OscPacketParser parser;
  // The packet is taken after the outer bundle has been closed; before that the stream does not
  // hold a finished packet.
  EXPECT_EQ(parser.Parse(Packet(stream)),
            (std::vector<OscCommand>{OscShowPage{1}, OscMoveFader{0, 0}, OscClearAll{},
                                     OscSetBlackout{true}}));
  EXPECT_EQ(parser.Refusals()[OscRefusal::kOutOfRange], 1u);
  // The total shows that no other kind was counted alongside kOutOfRange.
  EXPECT_EQ(parser.Refusals().Total(), 1u);
}

// Depth 0 is the bare message. Each turn wraps the result so far in one more bundle, adding a
// 16-byte header and a 4-byte size. The message itself has 20 bytes, so depth 1000 makes 20 + 1000
// * 20 = 20020 bytes.
Bytes Nested(int depth) {
  Bytes element = Message("/lumoset/clear");
  for (int i = 0; i < depth; ++i) element = Bundle({element});
  return element;
}

// Checks both sides of the limit: exactly kMaxBundleDepth bundles still deliver the command
// inside, and one more gives no command and a single refusal.
TEST(BundleTest, NestingDeeperThanTheCapIsRefusedAsAWhole) {
  OscPacketParser parser;
  EXPECT_EQ(parser.Parse(Nested(OscPacketParser::kMaxBundleDepth)),
            std::vector<OscCommand>{OscClearAll{}});
  EXPECT_TRUE(parser.Parse(Nested(OscPacketParser::kMaxBundleDepth + 1)).empty());
  EXPECT_EQ(parser.Refusals()[OscRefusal::kTooDeep], 1u);
  EXPECT_EQ(parser.Refusals().Total(), 1u);
  // As deep as the datagram's size allows: still one refusal, no crash.
  EXPECT_TRUE(parser.Parse(Nested(1000)).empty());
  // Two, because the same parser already counted the packet that was one level too deep. That
  // kTooDeep is the kind also shows that the size limit did not step in first.
  EXPECT_EQ(parser.Refusals()[OscRefusal::kTooDeep], 2u);
}

// The first kMaxCommands commands are kept and the rest dropped. The bundle itself has to stay
// within kMaxDatagramBytes, or it would be refused whole and give no commands, so raising the
// command cap may call for a larger datagram limit.
TEST(BundleTest, CommandsOfOneDatagramAreCapped) {
  std::vector<Bytes> elements(OscPacketParser::kMaxCommands + 5, Message("/lumoset/page/next", {}));
  OscPacketParser parser;
  EXPECT_EQ(parser.Parse(Bundle(elements)).size(), OscPacketParser::kMaxCommands);
  // One refusal for the datagram, not one for each of the five commands over the cap.
  EXPECT_EQ(parser.Refusals()[OscRefusal::kTooLarge], 1u);
  // The cap is per datagram.
  EXPECT_EQ(parser.Parse(Message("/lumoset/page/next")).size(), 1u);
}

// Damage inside an inner bundle ends the reading of that bundle. What it gave before the damage is
// kept, and the outer bundle goes on with its next element.
TEST(BundleTest, ABrokenElementEndsItsBundleOnly) {
  // Two clear messages make 16 + 2 * (4 + 20) = 64 bytes. Cutting at 44 keeps the header, the
  // first message (up to byte 40) and the size of the second, which then announces 20 bytes where
  // none are left.
  const Bytes broken = Cut(Bundle({Message("/lumoset/clear"), Message("/lumoset/clear")}), 44);
  OscPacketParser parser;
  const std::vector<OscCommand> commands =
      parser.Parse(Bundle({Message("/lumoset/page/next"), broken, Message("/lumoset/state")}));
  // The single OscClearAll is the first message of the broken bundle. OscSendState proves that the
  // outer bundle was read to its end, which works because the outer size field gives the cut
  // length of 44.
  EXPECT_EQ(commands, (std::vector<OscCommand>{OscStepPage{+1}, OscClearAll{}, OscSendState{}}));
  EXPECT_EQ(parser.Refusals()[OscRefusal::kTruncated], 1u);
}

TEST(NoTypeTagsTest, AMessageWithoutThemTakesNoArguments) {
  // Old senders leave the type tag string out altogether.
  OscPacketParser parser;
  // 16 bytes are exactly the padded address. Clear works without arguments, so it is accepted.
  EXPECT_EQ(parser.Parse(Cut(Message("/lumoset/clear"), 16)),
            std::vector<OscCommand>{OscClearAll{}});
  // 20 bytes are again just the address, but a fader needs a level, so the same shape of message
  // is refused here.
  EXPECT_EQ(parser.Parse(Cut(Message("/lumoset/fader/1", {1.0f}), 20)), std::vector<OscCommand>{});
  EXPECT_EQ(parser.Refusals()[OscRefusal::kBadTypeTags], 1u);
}

}  // namespace
