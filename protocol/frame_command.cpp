/*
 * Translates a decoded frame into a typed command, leaving range checks to the reader.
 */
#include "protocol/frame_command.h"

#include "protocol/frames.h"

namespace {

// The channel counts of the codes 00, 01, 02.
constexpr int kChannelCounts[] = {96, 256, 512};

// Break and mark-after-break travel in units of 10 us.
constexpr int kMicrosecondsPerUnit = 10;

}  // namespace

std::optional<FrameCommand> CommandOf(const DecodedFrame& frame) {
  const Bytes& p = frame.parameters;
  // An unknown code gives no count, which never equals a size, so it ends here too. Past this line
  // the indexing below stays within the parameters.
  if (ParameterCount(frame.command) != p.size()) return std::nullopt;
  switch (frame.command) {
    case command::kSetChannel:
      // High byte first: 01 02 gives channel 258.
      return frame_command::SetChannel{p[0] << 8 | p[1], p[2]};
    case command::kChannelCount: {
      frame_command::ChannelCount count{p[0], std::nullopt};
      // Code 03 is still returned, with channels left empty.
      if (p[0] < std::size(kChannelCounts)) count.channels = kChannelCounts[p[0]];
      return count;
    }
    case command::kClearAll:
      return frame_command::ClearAll{};
    case command::kBreak:
      return frame_command::Break{p[0] * kMicrosecondsPerUnit};
    case command::kMarkAfterBreak:
      return frame_command::MarkAfterBreak{p[0] * kMicrosecondsPerUnit};
    default:
      return std::nullopt;
  }
}
