// What the console sends back: the messages for each change and for the whole state, how they
// read on the wire (an app's parser, oscpack's), and the coalescing to one per address a beat.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "osc/feedback_coalescer.h"
#include "osc/feedback_encoder.h"
#include "osc/osc_wire.h"
#include "osc/packet_parser.h"
#include "tests/osc/osc_packets.h"
#include "tests/support/test_names.h"

namespace {

// Checks the console's OSC feedback on its way out: the messages the encoder makes in float and
// integer style, their wire form read back by the console's own parser, their packing into
// datagrams, and the coalescer that thins them out between beats. Two tables supply the single
// messages and the commands for the round trip; the remaining tests build a whole state or a run
// of offers by hand.
struct EncodeCase {
  std::string what;
  OscNumberStyle style;
  std::vector<OscMessage> got;
  std::vector<OscMessage> expected;
};

// Both encoders must stand above kEncodeCases, whose initialiser calls them: objects in one source
// file are initialised in the order they are defined.
const OscFeedbackEncoder kFloats;
const OscFeedbackEncoder kIntegers(OscNumberStyle::kInteger);

// Indexes count from 0 and addresses from 1. Positions run against levels: 0 is full and 255 is
// dark, so position 55 gives 255 - 55 = 200, and 300 is first held to 255, which gives 0. The
// label of fader 0 on page 31 is 31 * 16 + 0 + 1 = 497. As a fraction, page 31 of 0..31 is 31 / 31
// = 1. The master is held in thousandths: 250 is 0.25 as a float, and 255 is 25.5 percent, sent as
// 26.
const std::vector<EncodeCase> kEncodeCases = {
    {"fader at the top is full",
     OscNumberStyle::kFloat,
     {kFloats.Fader(0, 0)},
     {{"/lumoset/fader/1", {1.0f}}}},
    {"fader at rest is dark",
     OscNumberStyle::kFloat,
     {kFloats.Fader(15, 255)},
     {{"/lumoset/fader/16", {0.0f}}}},
    {"fader level as integer",
     OscNumberStyle::kInteger,
     {kIntegers.Fader(2, 55)},
     {{"/lumoset/fader/3", {std::int32_t{200}}}}},
    {"position out of travel is held to it",
     OscNumberStyle::kInteger,
     {kIntegers.Fader(0, 300)},
     {{"/lumoset/fader/1", {std::int32_t{0}}}}},
    {"label",
     OscNumberStyle::kFloat,
     {kFloats.FaderChannel(31, 0)},
     {{"/lumoset/fader/1/channel", {std::int32_t{497}}}}},
    {"channel",
     OscNumberStyle::kInteger,
     {kIntegers.Channel(511, 0)},
     {{"/lumoset/channel/512", {std::int32_t{255}}}}},
    {"page with lights",
     OscNumberStyle::kInteger,
     kIntegers.Page(2, 0),
     {{"/lumoset/page", {std::int32_t{3}}},
      {"/lumoset/page/1", {std::int32_t{0}}},
      {"/lumoset/page/3", {std::int32_t{1}}}}},
    {"page as a fraction",
     OscNumberStyle::kFloat,
     kFloats.Page(31, std::nullopt),
     {{"/lumoset/page", {1.0f}}, {"/lumoset/page/32", {1.0f}}}},
    {"same page again lights it only",
     OscNumberStyle::kFloat,
     kFloats.Page(0, 0),
     {{"/lumoset/page", {0.0f}}, {"/lumoset/page/1", {1.0f}}}},
    {"blackout",
     OscNumberStyle::kInteger,
     {kIntegers.Blackout(true)},
     {{"/lumoset/blackout", {std::int32_t{1}}}}},
    {"master float", OscNumberStyle::kFloat, {kFloats.Master(250)}, {{"/lumoset/master", {0.25f}}}},
    {"master percent",
     OscNumberStyle::kInteger,
     {kIntegers.Master(255)},
     {{"/lumoset/master", {std::int32_t{26}}}}},
    {"line",
     OscNumberStyle::kFloat,
     kFloats.Line("lost", false),
     {{"/lumoset/line", {std::string("lost")}}, {"/lumoset/line/carrying", {0.0f}}}},
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// The order of the messages counts too. Page takes the page shown before as its second argument:
// Page(2, 0) puts out light 1 before it lights 3, while no earlier page, or the same one, leaves
// nothing to put out.
TEST_P(EncodeTest, Messages) { EXPECT_EQ(GetParam().got, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Changes, EncodeTest, ::testing::ValuesIn(kEncodeCases), NameFromWhat());

TEST(WholeStateTest, EverythingAnAppShows) {
  OscConsoleState state;
  state.page = 1;
  state.positions.fill(255);
  state.positions[4] = 0;
  state.blackout = true;
  state.master_permille = 500;
  state.line = "open";
  state.line_carrying = true;
  const std::vector<OscMessage> out = kFloats.WholeState(state);
  // The page, its 32 lights, a level and a channel label for each of the 16 faders, the blackout,
  // the master, and two messages for the line: 69 in all.
  ASSERT_EQ(out.size(), 1u + 32u + 32u + 1u + 1u + 2u);
  // Values are compared exactly, so the expected fraction is worked out in float as well; 0.032
  // would not match.
  EXPECT_EQ(out.front(), (OscMessage{"/lumoset/page", {1.0f / 31.0f}}));
  const auto has = [&out](const OscMessage& m) {
    return std::find(out.begin(), out.end(), m) != out.end();
  };
  EXPECT_TRUE(has({"/lumoset/page/2", {1.0f}}));
  EXPECT_TRUE(has({"/lumoset/page/1", {0.0f}}));
  EXPECT_TRUE(has({"/lumoset/fader/5", {1.0f}}));
  EXPECT_TRUE(has({"/lumoset/fader/6", {0.0f}}));
  // Fader 16 on page index 1 stands for channel 1 * 16 + 15 + 1 = 32.
  EXPECT_TRUE(has({"/lumoset/fader/16/channel", {std::int32_t{32}}}));
  EXPECT_TRUE(has({"/lumoset/blackout", {1.0f}}));
  EXPECT_TRUE(has({"/lumoset/master", {0.5f}}));
  EXPECT_TRUE(has({"/lumoset/line", {std::string("open")}}));
  EXPECT_TRUE(has({"/lumoset/line/carrying", {1.0f}}));
}

// A page beyond 0..31 falls back to the first page; it is not held to the nearest one, which would
// be 32.
TEST(WholeStateTest, AStoredPageOutsideTheStripShowsTheFirst) {
  OscConsoleState state;
  state.page = 40;
  EXPECT_EQ(kIntegers.WholeState(state).front(), (OscMessage{"/lumoset/page", {std::int32_t{1}}}));
}

// What the console sends reads back as the same command through the console's own parser: the
// addresses in and out are one set.
TEST(WireTest, FeedbackReadsBackAsTheSameMove) {
  for (const OscFeedbackEncoder& encoder : {kFloats, kIntegers}) {
    // Both ends and the middle, with their neighbours, where a rounding slip would show: in float
    // style position 127 travels as 128 / 255 and must come back as 127, not 126 or 128.
    for (const int position : {0, 1, 127, 128, 254, 255}) {
      OscPacketParser parser;
      EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.Fader(3, position))),
                (std::vector<OscCommand>{OscMoveFader{3, position}}))
          << position;
      EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.Channel(300, position))),
                (std::vector<OscCommand>{OscMoveChannel{300, position}}));
    }
    OscPacketParser parser;
    // Every page is tried because the float style sends a fraction: page 13 leaves as 13 / 31 and
    // has to land on 13 again. Only the first message carries the page number; the ones after it
    // are the lights.
    for (int page = 0; page < 32; ++page) {
      EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.Page(page, std::nullopt)[0])),
                std::vector<OscCommand>{OscShowPage{page}});
    }
    // 730 survives both styles, as 0.73 and as 73 percent. A value that is not a multiple of ten
    // would not: 255 leaves the integer encoder as 26 percent.
    EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.Master(730))),
              std::vector<OscCommand>{OscSetMaster{730}});
    EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.Blackout(true))),
              std::vector<OscCommand>{OscSetBlackout{true}});
  }
}

struct RoundTripCase {
  std::string what;
  OscCommand command;
};

// Each command must be one that both styles can carry without loss, so master values are whole
// percents. A look without a fade has to come back without one, which is not the same as a fade of
// 0.
const std::vector<RoundTripCase> kRoundTripCases = {
    {"fader top", OscMoveFader{0, 0}},
    {"fader rest", OscMoveFader{15, 255}},
    {"fader middle", OscMoveFader{7, 128}},
    {"channel", OscMoveChannel{511, 1}},
    {"page first", OscShowPage{0}},
    {"page last", OscShowPage{31}},
    {"page middle", OscShowPage{13}},
    {"next", OscStepPage{+1}},
    {"previous", OscStepPage{-1}},
    {"clear", OscClearAll{}},
    {"blackout on", OscSetBlackout{true}},
    {"blackout off", OscSetBlackout{false}},
    {"master", OscSetMaster{730}},
    {"master none", OscSetMaster{0}},
    {"look", OscRecallLook{998, std::nullopt}},
    {"look with fade", OscRecallLook{0, 2500}},
    {"look with the longest fade", OscRecallLook{4, 3600 * 1000}},
    {"state", OscSendState{}},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The addresses in and out are one set: what the console would send to ask for a command reads
// back as that command, in either number style.
TEST_P(RoundTripTest, ParsedBackAsTheSameCommand) {
  for (const OscFeedbackEncoder& encoder : {kFloats, kIntegers}) {
    OscPacketParser parser;
    // The parser must give exactly one command, so a message that also set off a second one would
    // fail here.
    EXPECT_EQ(parser.Parse(EncodeOscMessage(encoder.MessageFor(GetParam().command))),
              std::vector<OscCommand>{GetParam().command});
    EXPECT_EQ(parser.Refusals().Total(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, RoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         NameFromWhat());

TEST(WireTest, ABeatPacksIntoBundlesUnderTheLimit) {
  OscConsoleState state;
  const std::vector<OscMessage> messages = kFloats.WholeState(state);
  const std::vector<OscDatagram> datagrams = PackOscDatagrams(messages, 256);
  // Makes sure the state really was split; in a single datagram the order across datagrams would
  // go untested.
  ASSERT_GT(datagrams.size(), 1u);
  std::vector<std::string> addresses;
  for (const OscDatagram& d : datagrams) {
    EXPECT_LE(d.size(), 256u);
    const std::vector<std::string> in =
        AddressesIn(reinterpret_cast<const char*>(d.data()), d.size());
    addresses.insert(addresses.end(), in.begin(), in.end());
  }
  std::vector<std::string> expected;
  for (const OscMessage& m : messages) expected.push_back(m.address);
  // Joined in datagram order, the addresses must match the input one for one, so a message lost,
  // doubled or moved shows up.
  EXPECT_EQ(addresses, expected);
  // One message alone goes as itself, however large.
  const OscMessage big{"/lumoset/line", {std::string(400, 'x')}};
  // The 400 characters alone exceed the limit of 256, yet the result must equal the plain
  // encoding, with no bundle around it.
  const std::vector<OscDatagram> alone = PackOscDatagrams(std::vector<OscMessage>{big}, 256);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0], EncodeOscMessage(big));
}

TEST(CoalescerTest, TheLatestPerAddressOncePerBeatInFirstOrder) {
  OscFeedbackCoalescer coalescer;
  for (int position = 0; position < 200; ++position) coalescer.Offer(kFloats.Fader(0, position));
  coalescer.Offer(kFloats.Blackout(true));
  coalescer.Offer(kFloats.Fader(0, 255));
  EXPECT_EQ(coalescer.Waiting(), 2u);
  // The fader's 201 offers leave one message with the last value, 255. It keeps the place of its
  // first offer, ahead of the blackout, although that last offer came later.
  EXPECT_EQ(coalescer.TakeBeat(),
            (std::vector<OscMessage>{kFloats.Fader(0, 255), kFloats.Blackout(true)}));
  EXPECT_TRUE(coalescer.TakeBeat().empty());
}

TEST(CoalescerTest, AnUnchangedValueIsNotSentAgainUntilForgotten) {
  OscFeedbackCoalescer coalescer;
  coalescer.Offer(kFloats.Fader(1, 10));
  EXPECT_EQ(coalescer.TakeBeat().size(), 1u);
  coalescer.Offer(kFloats.Fader(1, 10));
  EXPECT_TRUE(coalescer.TakeBeat().empty());
  // Moved away and back within a beat: the app already shows it.
  coalescer.Offer(kFloats.Fader(1, 99));
  // The 10 replaces the waiting 99 and equals what the last beat sent, so nothing is left to send.
  coalescer.Offer(kFloats.Fader(1, 10));
  EXPECT_TRUE(coalescer.TakeBeat().empty());
  // Forget drops the record of what was sent, so the same value counts as new again.
  coalescer.Forget();
  coalescer.Offer(kFloats.Fader(1, 10));
  EXPECT_EQ(coalescer.TakeBeat(), std::vector<OscMessage>{kFloats.Fader(1, 10)});
}

TEST(CoalescerTest, AddressesBeyondTheCapAreDroppedAndCounted) {
  OscFeedbackCoalescer coalescer;
  // Each offer has an address of its own, so the first kMaxAddresses fill the coalescer and the
  // last three find no room.
  for (std::size_t i = 0; i < OscFeedbackCoalescer::kMaxAddresses + 3; ++i) {
    coalescer.Offer(OscMessage{"/x/" + std::to_string(i), {}});
  }
  EXPECT_EQ(coalescer.Waiting(), OscFeedbackCoalescer::kMaxAddresses);
  EXPECT_EQ(coalescer.Dropped(), 3u);
  // A waiting address still takes its latest.
  coalescer.Offer(OscMessage{"/x/0", {1.0f}});
  // The new value is taken even with the coalescer full, since it needs no new place, and /x/0
  // stays first in the beat.
  EXPECT_EQ(coalescer.TakeBeat().front(), (OscMessage{"/x/0", {1.0f}}));
}

}  // namespace
