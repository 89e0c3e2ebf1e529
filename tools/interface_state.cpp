/*
 * Applies one frame to the held levels and line settings. CommandOf decodes it, then the branch
 * for its type checks the range before storing, so a rejected frame leaves the earlier value in
 * place.
 */
#include "tools/interface_state.h"

#include "protocol/frame_command.h"

void InterfaceState::Apply(const DecodedFrame& frame) {
  const std::optional<FrameCommand> command = CommandOf(frame);
  if (!command) return Reject();
  if (const auto* set = std::get_if<frame_command::SetChannel>(&*command)) {
    // Checked before the subtraction below: channel 0 would otherwise index far outside the array.
    if (set->channel < 1 || set->channel > kChannels) return Reject();
    levels_[static_cast<std::size_t>(set->channel - 1)] = static_cast<std::uint8_t>(set->level);
  } else if (const auto* count = std::get_if<frame_command::ChannelCount>(&*command)) {
    if (!count->channels) return Reject();
    channel_count_ = count->channels;
  } else if (std::holds_alternative<frame_command::ClearAll>(*command)) {
    // Only the levels go to 0; the line settings stay.
    levels_.fill(0);
  } else if (const auto* line_break = std::get_if<frame_command::Break>(&*command)) {
    if (line_break->microseconds < 90 || line_break->microseconds > 170) return Reject();
    break_us_ = line_break->microseconds;
  } else if (const auto* mark = std::get_if<frame_command::MarkAfterBreak>(&*command)) {
    if (mark->microseconds < 10 || mark->microseconds > 70) return Reject();
    mark_after_break_us_ = mark->microseconds;
  }
}
