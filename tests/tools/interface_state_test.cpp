// The emulator's model of the box, which the tests read the console's effect from.
#include "tools/interface_state.h"

#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "tools/frame_text.h"

namespace {

// Runs one frame through a fresh decoder, so no bytes carry over between calls. EXPECT_EQ lets the
// test go on after a failure, hence the default frame instead of front() on an empty vector.
DecodedFrame Decoded(const Bytes& frame) {
  FrameDecoder decoder;
  const std::vector<DecodedFrame> frames = decoder.Feed(frame);
  EXPECT_EQ(frames.size(), 1u);
  return frames.empty() ? DecodedFrame{} : frames.front();
}

TEST(InterfaceStateTest, FollowsTheFiveCommands) {
  InterfaceState state;
  EXPECT_EQ(state.channel_count(), std::nullopt);
  state.Apply(Decoded(SetChannelFrame(1, 255)));
  state.Apply(Decoded(SetChannelFrame(13, 13)));
  state.Apply(Decoded(SetChannelFrame(512, 7)));
  EXPECT_EQ(state.Level(1), 255);
  EXPECT_EQ(state.Level(13), 13);
  EXPECT_EQ(state.Level(512), 7);
  // A channel that was never set reads 0.
  EXPECT_EQ(state.Level(2), 0);
  // These arguments are codes, not values: count code 1 stands for 256 slots, break code 4 for 90
  // + 4 * 10 = 130 us, mark code 2 for 10 + 2 * 10 = 30 us.
  state.Apply(Decoded(ChannelCountFrame(1)));
  state.Apply(Decoded(BreakFrame(4)));
  state.Apply(Decoded(MarkAfterBreakFrame(2)));
  EXPECT_EQ(state.channel_count(), 256);
  EXPECT_EQ(state.break_us(), 130);
  EXPECT_EQ(state.mark_after_break_us(), 30);
  state.Apply(Decoded(ClearAllFrame()));
  EXPECT_EQ(state.Level(1), 0);
  EXPECT_EQ(state.Level(512), 0);
  EXPECT_EQ(state.rejected_frames(), 0u);
}

TEST(InterfaceStateTest, RejectsValuesTheBoxDoesNotKnow) {
  InterfaceState state;
  // A known count goes in first, so that the refused code FF can be seen to leave 512 in place.
  // Break and mark stay unset, so a refused value must leave them empty.
  state.Apply(Decoded(ChannelCountFrame(2)));
  const Bytes unknown[] = {
      {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x00, 0x10, 0x0D},  // channel 0
      {0xAC, 0x25, 0x26, 0x0A, 0x02, 0x01, 0x10, 0x0D},  // channel 513
      ChannelCountFrame(-1),                             // code FF
      BreakFrame(-1),                                    // 80 us
      MarkAfterBreakFrame(-1),                           // 0 us
  };
  // Decoded expects one frame from each entry, so the decoder lets these values through and it is
  // Apply that turns them down and counts them.
  for (const Bytes& frame : unknown) state.Apply(Decoded(frame));
  EXPECT_EQ(state.rejected_frames(), 5u);
  EXPECT_EQ(state.channel_count(), 512);
  EXPECT_EQ(state.break_us(), std::nullopt);
  EXPECT_EQ(state.mark_after_break_us(), std::nullopt);
}

TEST(FrameTextTest, NamesEachCommand) {
  EXPECT_EQ(DescribeFrame(Decoded(SetChannelFrame(19, 155))), "set channel 19 to 155");
  EXPECT_EQ(DescribeFrame(Decoded(ChannelCountFrame(0))), "channel count 96");
  // A code without a known count is shown as its raw byte in hex.
  EXPECT_EQ(DescribeFrame(Decoded(ChannelCountFrame(-1))), "channel count code FF");
  EXPECT_EQ(DescribeFrame(Decoded(ClearAllFrame())), "clear all");
  EXPECT_EQ(DescribeFrame(Decoded(BreakFrame(8))), "break 170 us");
  EXPECT_EQ(DescribeFrame(Decoded(MarkAfterBreakFrame(6))), "mark after break 70 us");
}

}  // namespace
