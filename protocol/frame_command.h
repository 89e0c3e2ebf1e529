#pragma once
// What a decoded frame tells the box, in the box's own units. The values are as sent; which of
// them the box knows (channel 1..512, break 90..170 us, mark-after-break 10..70 us) is for the
// reader to judge.

#include <optional>
#include <variant>

#include "protocol/frame_decoder.h"

namespace frame_command {

// channel 0..65535 (two bytes, high first), level 0..255.
struct SetChannel {
  int channel = 0;
  int level = 0;
  bool operator==(const SetChannel&) const = default;
};

// code as sent; channels 96, 256 or 512 for the codes 00, 01, 02, nothing for any other.
struct ChannelCount {
  int code = 0;
  std::optional<int> channels;
  bool operator==(const ChannelCount&) const = default;
};

struct ClearAll {
  bool operator==(const ClearAll&) const = default;
};

// 10 us for each unit of the byte sent.
struct Break {
  int microseconds = 0;
  bool operator==(const Break&) const = default;
};

struct MarkAfterBreak {
  int microseconds = 0;
  bool operator==(const MarkAfterBreak&) const = default;
};

}  // namespace frame_command

using FrameCommand =
    std::variant<frame_command::SetChannel, frame_command::ChannelCount, frame_command::ClearAll,
                 frame_command::Break, frame_command::MarkAfterBreak>;

// The command a frame carries; nothing for a command code the box does not know or parameters
// that are not the code's number of bytes.
std::optional<FrameCommand> CommandOf(const DecodedFrame& frame);
