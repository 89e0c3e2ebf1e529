/*
 * Walks through the line settings and then the channels, keeping its place in step_ and channel_
 * so that each call resumes where the last one returned.
 */
#include "console/line_restore.h"

#include <utility>

#include "console/channel_layout.h"
#include "protocol/frames.h"

LineRestore::LineRestore(Selections selections, PositionOf position_of)
    : selections_(selections), position_of_(std::move(position_of)) {}

std::optional<Bytes> LineRestore::Next() {
  while (step_ < 3) {
    // Advanced before the check, so a setting with nothing selected is passed over for good.
    const int step = step_++;
    if (step == 0 && selections_.channel_count_index >= 0) {
      return ChannelCountFrame(selections_.channel_count_index);
    }
    if (step == 1 && selections_.break_index >= 0) return BreakFrame(selections_.break_index);
    if (step == 2 && selections_.mark_after_break_index >= 0) {
      return MarkAfterBreakFrame(selections_.mark_after_break_index);
    }
  }
  while (channel_ <= channel_layout::kChannels) {
    const int channel = channel_++;
    // A stored value out of the travel stands where a fader would put it.
    const int level = LevelOfPosition(PositionInTravel(position_of_(channel)));
    // Position 55 gives level 200; a stored 300 is cut to 255, gives 0 and is skipped.
    if (level > 0) return SetChannelFrame(channel, level);
  }
  return std::nullopt;
}
