// The byte stream a device sends, against the messages the console takes from it.
#include "midi/message_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

using Kind = MidiMessage::Kind;

// How the bytes are split matters, since a message or a sysex may be cut anywhere between two
// calls; expected holds the messages of all calls in order.
struct ParseCase {
  std::string what;
  std::vector<std::vector<std::uint8_t>> chunks;  // fed one call each
  std::vector<MidiMessage> expected;
};

// The low half of a status byte is the channel, so 0xB2 gives index 2. Dropped messages must still
// consume their own data: 0xC0 and 0xD0 take one byte, 0xE0 and 0xA0 two. Real-time bytes such as
// 0xF8 may fall inside a message and leave it and the running status alone, while 0xF0 to 0xF3 end
// the running status, so that the 3, 4 after the sysex and the 7, 8 after 0xF3 4 belong to
// nothing.
const std::vector<ParseCase> kParseCases = {
    {"control change", {{0xB0, 7, 100}}, {{Kind::kControlChange, 0, 7, 100}}},
    {"channel sixteen", {{0xBF, 0, 127}}, {{Kind::kControlChange, 15, 0, 127}}},
    {"running status",
     {{0xB2, 1, 10, 2, 20, 3, 30}},
     {{Kind::kControlChange, 2, 1, 10},
      {Kind::kControlChange, 2, 2, 20},
      {Kind::kControlChange, 2, 3, 30}}},
    {"running status across calls",
     {{0xB0, 1}, {5, 2}, {6}},
     {{Kind::kControlChange, 0, 1, 5}, {Kind::kControlChange, 0, 2, 6}}},
    {"note on", {{0x90, 47, 127}}, {{Kind::kNoteOn, 0, 47, 127}}},
    {"note on with velocity 0 is a note off", {{0x90, 47, 0}}, {{Kind::kNoteOff, 0, 47, 0}}},
    {"note off", {{0x80, 47, 64}}, {{Kind::kNoteOff, 0, 47, 64}}},
    {"clock inside a message",
     {{0xB0, 0xF8, 4, 0xFE, 90, 0xF8, 5, 0xFA, 91}},
     {{Kind::kControlChange, 0, 4, 90}, {Kind::kControlChange, 0, 5, 91}}},
    {"sysex skipped, running status gone after it",
     {{0xB0, 1, 2, 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 3, 4, 0xB0, 5, 6}},
     {{Kind::kControlChange, 0, 1, 2}, {Kind::kControlChange, 0, 5, 6}}},
    {"sysex over several calls",
     {{0xF0, 1, 2}, {3, 4}, {0xF7, 0x90, 1, 1}},
     {{Kind::kNoteOn, 0, 1, 1}}},
    {"program change, pressure and pitch bend dropped",
     {{0xC0, 5, 0xD0, 9, 0xE0, 0, 64, 0xA0, 1, 2, 0xB0, 1, 1}},
     {{Kind::kControlChange, 0, 1, 1}}},
    {"song position and time code read over",
     {{0xF2, 1, 2, 0xF1, 3, 0xF3, 4, 7, 8, 0xB1, 9, 10}},
     {{Kind::kControlChange, 1, 9, 10}}},
    {"data without status dropped", {{1, 2, 3, 0x90, 60, 1}}, {{Kind::kNoteOn, 0, 60, 1}}},
    {"a status cuts the message before it",
     {{0xB0, 1, 0x90, 60, 100}},
     {{Kind::kNoteOn, 0, 60, 100}}},
};

class MessageParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MessageParserTest, GivesTheMessages) {
  // One parser for all chunks of a case, because the unfinished message and the running status
  // have to carry over from call to call.
  MessageParser parser;
  std::vector<MidiMessage> got;
  for (const auto& chunk : GetParam().chunks) {
    for (const MidiMessage& m : parser.Feed(chunk)) got.push_back(m);
  }
  EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, MessageParserTest, ::testing::ValuesIn(kParseCases),
                         NameFromWhat());

TEST(MessageParser, EveryByteValueInAnyOrderIsSafe) {
  MessageParser parser;
  std::vector<std::uint8_t> bytes;
  // 37 is odd, so b * 37 modulo 256 meets each byte value once per round; the round shifts the
  // sequence by one, giving 0, 37, 74 and then 1, 38, 75. Status and data bytes thus mix in orders
  // that no device would send.
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b)
      bytes.push_back(static_cast<std::uint8_t>((b * 37 + round) & 0xFF));
  }
  for (const MidiMessage& m : parser.Feed(bytes)) {
    EXPECT_TRUE(m.channel >= 0 && m.channel < 16 && m.number >= 0 && m.number < 128 &&
                m.value >= 0 && m.value < 128);
  }
}

// The note-on has velocity 1, the lowest that stays a note-on; with 0 it would read back as a
// note-off.
TEST(MessageBytes, RoundTrip) {
  for (const MidiMessage m :
       {MidiMessage{Kind::kControlChange, 3, 7, 99}, MidiMessage{Kind::kNoteOn, 15, 127, 1},
        MidiMessage{Kind::kNoteOff, 0, 0, 0}}) {
    // A new parser for each message, so that BytesOf has to supply the status byte itself and
    // cannot lean on a running status.
    MessageParser parser;
    EXPECT_EQ(parser.Feed(BytesOf(m)), std::vector<MidiMessage>{m});
  }
}

}  // namespace
