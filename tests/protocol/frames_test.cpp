// The command frames, byte for byte.
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/expected_frame.h"

namespace {

// The frame column is built while the table is initialised, so every builder in a table has run
// before the first comparison; name serves only the failure message.
struct FrameCase {
  const char* name;
  Bytes frame;
  Bytes expected;
};

// A frame is AC 25 26, the command code, its parameters and a closing 0D. Levels run opposite to
// positions: position 100 is sent as 255 - 100 = 155 = 0x9B, and channel 512 goes out high byte
// first as 02 00.
TEST(Frames, OneOfEachCommand) {
  const FrameCase cases[] = {
      {"channel 1 at full",
       SetChannelFrame(1, 255 - 0),
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x01, 0xFF, 0x0D}},
      {"channel 19, position 100",
       SetChannelFrame(19, 255 - 100),
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D}},
      {"channel 512 at zero",
       SetChannelFrame(512, 255 - 255),
       {0xAC, 0x25, 0x26, 0x0A, 0x02, 0x00, 0x00, 0x0D}},
      {"256 channels", ChannelCountFrame(1), {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D}},
      {"break 130 us", BreakFrame(4), {0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}},
      {"mark after break 30 us", MarkAfterBreakFrame(2), {0xAC, 0x25, 0x26, 0x0F, 0x03, 0x0D}},
      {"clear all", ClearAllFrame(), {0xAC, 0x25, 0x26, 0x0C, 0x0D}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected) << c.name;
}

TEST(Frames, AwkwardValuesKeepTheFrameLayout) {
  // The wrapped values come from plain arithmetic: channel 65537 is 0x10001 and keeps 00 01, while
  // break index -1 gives -1 + 9 = 8. INT_MAX + 9 wraps to 0x80000008, whose low byte is 08; done
  // in signed int, that addition would be undefined behaviour.
  const FrameCase cases[] = {
      // A 0D byte inside a set-channel frame; still exactly 8 bytes.
      {"channel 13", SetChannelFrame(13, 0x80), {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x0D, 0x80, 0x0D}},
      {"level 13", SetChannelFrame(300, 13), {0xAC, 0x25, 0x26, 0x0A, 0x01, 0x2C, 0x0D, 0x0D}},
      {"channel 13 level 13",
       SetChannelFrame(13, 13),
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x0D, 0x0D, 0x0D}},
      {"channel 0x0D0D",
       SetChannelFrame(0x0D0D, 0),
       {0xAC, 0x25, 0x26, 0x0A, 0x0D, 0x0D, 0x00, 0x0D}},
      // Position 255, the stored default, sends level 00.
      {"position 255",
       SetChannelFrame(7, 255 - 255),
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x07, 0x00, 0x0D}},
      // Low 8 / 16 bits only.
      {"level 256", SetChannelFrame(1, 256), {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x01, 0x00, 0x0D}},
      {"level -1", SetChannelFrame(1, -1), {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x01, 0xFF, 0x0D}},
      {"channel 65537",
       SetChannelFrame(65537, 1),
       {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x01, 0x01, 0x0D}},
      {"channel bytes look like a header",
       SetChannelFrame(0xAC25, 0x26),
       {0xAC, 0x25, 0x26, 0x0A, 0xAC, 0x25, 0x26, 0x0D}},
      // A selector with no item selected (index -1).
      {"channel count, none selected", ChannelCountFrame(-1), {0xAC, 0x25, 0x26, 0x0B, 0xFF, 0x0D}},
      {"break, none selected", BreakFrame(-1), {0xAC, 0x25, 0x26, 0x0E, 0x08, 0x0D}},
      {"mark after break, none selected",
       MarkAfterBreakFrame(-1),
       {0xAC, 0x25, 0x26, 0x0F, 0x00, 0x0D}},
      // Far out of range indexes wrap instead of overflowing.
      {"break, INT_MAX", BreakFrame(2147483647), {0xAC, 0x25, 0x26, 0x0E, 0x08, 0x0D}},
      {"mark after break, INT_MAX",
       MarkAfterBreakFrame(2147483647),
       {0xAC, 0x25, 0x26, 0x0F, 0x00, 0x0D}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected) << c.name;
}

TEST(Frames, ChannelCountSelector) {
  const Bytes expected[] = {
      {0xAC, 0x25, 0x26, 0x0B, 0x00, 0x0D},  // 96
      {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D},  // 256
      {0xAC, 0x25, 0x26, 0x0B, 0x02, 0x0D},  // 512
  };
  // The index itself is the parameter, so the loop bound has to match the number of rows above.
  for (int index = 0; index < 3; ++index) EXPECT_EQ(ChannelCountFrame(index), expected[index]);
}

TEST(Frames, BreakSelectorSendsNineToSeventeen) {
  for (int index = 0; index <= 8; ++index) {
    // The cast is required: index + 9 is an int, and a braced list refuses to narrow a
    // non-constant int to a byte.
    const Bytes expected = {0xAC, 0x25, 0x26, 0x0E, static_cast<std::uint8_t>(index + 9), 0x0D};
    EXPECT_EQ(BreakFrame(index), expected) << "index " << index;
  }
  // Byte 4 is the parameter, after three header bytes and the code. These literals pin the range
  // ends without the index + 9 sum used in the loop.
  EXPECT_EQ(BreakFrame(0)[4], 0x09);  // 90 us
  EXPECT_EQ(BreakFrame(8)[4], 0x11);  // 170 us
}

TEST(Frames, MarkAfterBreakSelectorSendsOneToSeven) {
  for (int index = 0; index <= 6; ++index) {
    const Bytes expected = {0xAC, 0x25, 0x26, 0x0F, static_cast<std::uint8_t>(index + 1), 0x0D};
    EXPECT_EQ(MarkAfterBreakFrame(index), expected) << "index " << index;
  }
}

TEST(Frames, EveryChannelAndLevel) {
  for (int channel = 1; channel <= 512; ++channel) {
    for (int position = 0; position <= 255; ++position) {
      const int level = 255 - position;
      const Bytes expected = ExpectedSetChannelFrame(channel, level);
      const Bytes frame = SetChannelFrame(channel, level);
      // With 512 * 256 = 131072 combinations, a plain comparison leaves gtest out of the matching
      // ones, and FAIL returns from the test at the first mismatch.
      if (frame != expected) {
        FAIL() << "channel " << channel << " level " << level;
      }
    }
  }
}

TEST(Frames, ParameterCountOfEveryCode) {
  for (int code = 0; code < 256; ++code) {
    const auto count = ParameterCount(static_cast<std::uint8_t>(code));
    switch (code) {
      case 0x0A:
        EXPECT_EQ(count, 3u);
        break;
      case 0x0B:
      case 0x0E:
      case 0x0F:
        EXPECT_EQ(count, 1u);
        break;
      case 0x0C:
        EXPECT_EQ(count, 0u);
        break;
      // An unknown code must give an empty optional, not 0, since 0 is the real answer for 0x0C,
      // which carries no parameters.
      default:
        EXPECT_FALSE(count.has_value()) << "code " << code;
    }
  }
}

TEST(Frames, LengthFollowsFromTheCommandCode) {
  const Bytes frames[] = {SetChannelFrame(13, 13), ChannelCountFrame(2), ClearAllFrame(),
                          BreakFrame(4), MarkAfterBreakFrame(6)};
  for (const Bytes& frame : frames) {
    // Guards the read of frame[3] below. The 5 stands for the three header bytes, the code and the
    // closing 0D, so a set-channel frame is 5 + 3 = 8 bytes even when its parameters are 0D too.
    ASSERT_GE(frame.size(), 5u);
    EXPECT_EQ(frame.size(), 5 + ParameterCount(frame[3]).value());
    EXPECT_EQ(frame.back(), 0x0D);
  }
}

}  // namespace
