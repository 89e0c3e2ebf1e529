// What a frame means, from its literal bytes.
#include "protocol/frame_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

namespace fc = frame_command;

// The single frame the bytes make, or nothing (the decoder has checked the layout already).
std::optional<FrameCommand> CommandOfBytes(const Bytes& bytes) {
  // A new decoder for each call, so that no bytes left over from one case can run into the next.
  FrameDecoder decoder;
  const std::vector<DecodedFrame> frames = decoder.Feed(bytes);
  // Bytes that make no frame, or more than one, give an empty result, which then differs from the
  // meaning the case expects.
  if (frames.size() != 1) return std::nullopt;
  return CommandOf(frames.front());
}

struct MeaningCase {
  const char* what;
  Bytes frame;
  FrameCommand meaning;
};

// Goes through the decoder and CommandOf together. Channels are high byte * 256 + low byte, so 02
// 00 is 512 and 0D 0D is 13 * 256 + 13 = 3341. Times are sent in steps of 10 us: 0x11 is 17, hence
// a break of 170.
TEST(FrameCommand, EachCommandAndItsValuesAsSent) {
  const MeaningCase cases[] = {
      {"channel 19 to 155",
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D},
       fc::SetChannel{19, 155}},
      {"channel 512 to 0",
       {0xAC, 0x25, 0x26, 0x0A, 0x02, 0x00, 0x00, 0x0D},
       fc::SetChannel{512, 0}},
      // The high byte comes first; values the box does not know are kept as sent.
      {"channel 0x0D0D",
       {0xAC, 0x25, 0x26, 0x0A, 0x0D, 0x0D, 0xFF, 0x0D},
       fc::SetChannel{3341, 255}},
      {"channel 0", {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x00, 0x01, 0x0D}, fc::SetChannel{0, 1}},
      {"96 channels", {0xAC, 0x25, 0x26, 0x0B, 0x00, 0x0D}, fc::ChannelCount{0, 96}},
      {"256 channels", {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D}, fc::ChannelCount{1, 256}},
      {"512 channels", {0xAC, 0x25, 0x26, 0x0B, 0x02, 0x0D}, fc::ChannelCount{2, 512}},
      {"channel count code 03",
       {0xAC, 0x25, 0x26, 0x0B, 0x03, 0x0D},
       fc::ChannelCount{3, std::nullopt}},
      {"channel count code FF",
       {0xAC, 0x25, 0x26, 0x0B, 0xFF, 0x0D},
       fc::ChannelCount{255, std::nullopt}},
      {"clear all", {0xAC, 0x25, 0x26, 0x0C, 0x0D}, fc::ClearAll{}},
      {"break 90 us", {0xAC, 0x25, 0x26, 0x0E, 0x09, 0x0D}, fc::Break{90}},
      {"break 170 us", {0xAC, 0x25, 0x26, 0x0E, 0x11, 0x0D}, fc::Break{170}},
      {"break 2550 us", {0xAC, 0x25, 0x26, 0x0E, 0xFF, 0x0D}, fc::Break{2550}},
      {"mark after break 10 us", {0xAC, 0x25, 0x26, 0x0F, 0x01, 0x0D}, fc::MarkAfterBreak{10}},
      {"mark after break 70 us", {0xAC, 0x25, 0x26, 0x0F, 0x07, 0x0D}, fc::MarkAfterBreak{70}},
      {"mark after break 0 us", {0xAC, 0x25, 0x26, 0x0F, 0x00, 0x0D}, fc::MarkAfterBreak{0}},
  };
  // The name is added to the message because all cases share this one line.
  for (const MeaningCase& c : cases) EXPECT_EQ(CommandOfBytes(c.frame), c.meaning) << c.what;
}

// These frames are built by hand and given straight to CommandOf, which must check the number of
// parameters for itself and not rely on the decoder having done so. The fields are command,
// parameters and raw bytes, in that order.
TEST(FrameCommand, NothingForAFrameThatIsNoCommand) {
  struct NoCommandCase {
    const char* what;
    DecodedFrame frame;
  };
  // Each command code here is either unknown or paired with too few or too many parameters; the
  // frame with no fields set must give nothing as well.
  const NoCommandCase cases[] = {
      {"unknown code 0D", {0x0D, {}, {0xAC, 0x25, 0x26, 0x0D, 0x0D}}},
      {"nothing decoded", {}},
      {"set channel short of its level", {0x0A, {0x00, 0x13}, {}}},
      {"clear all with a parameter", {0x0C, {0x01}, {}}},
      {"break without its parameter", {0x0E, {}, {}}},
  };
  for (const NoCommandCase& c : cases) EXPECT_EQ(CommandOf(c.frame), std::nullopt) << c.what;
}

}  // namespace
