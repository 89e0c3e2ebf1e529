/*
 * Puts a decoded frame into words. CommandOf first turns it into a typed command and std::visit
 * picks the matching wording from Describe; a frame that gives no command is shown by its command
 * byte alone.
 */
#include "tools/frame_text.h"

#include "protocol/frame_command.h"

namespace {

// std::visit needs an overload for each alternative of FrameCommand, so a new command does not
// compile until it is worded here.
struct Describe {
  std::string operator()(const frame_command::SetChannel& set) const {
    return "set channel " + std::to_string(set.channel) + " to " + std::to_string(set.level);
  }
  std::string operator()(const frame_command::ChannelCount& count) const {
    if (count.channels) return "channel count " + std::to_string(*count.channels);
    return "channel count code " + ByteToHex(count.code);
  }
  std::string operator()(const frame_command::ClearAll&) const { return "clear all"; }
  std::string operator()(const frame_command::Break& line_break) const {
    return "break " + std::to_string(line_break.microseconds) + " us";
  }
  std::string operator()(const frame_command::MarkAfterBreak& mark) const {
    return "mark after break " + std::to_string(mark.microseconds) + " us";
  }
};

}  // namespace

std::string DescribeFrame(const DecodedFrame& frame) {
  if (const std::optional<FrameCommand> command = CommandOf(frame)) {
    return std::visit(Describe{}, *command);
  }
  return "command " + ByteToHex(frame.command);
}
