#pragma once
// Command frames understood by the DMX interface box: AC 25 26, a command code, its
// parameters, 0D. There is no length field; the command code alone fixes the length.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/hex.h"

namespace command {
inline constexpr std::uint8_t kSetChannel = 0x0A;
inline constexpr std::uint8_t kChannelCount = 0x0B;
inline constexpr std::uint8_t kClearAll = 0x0C;
inline constexpr std::uint8_t kBreak = 0x0E;
inline constexpr std::uint8_t kMarkAfterBreak = 0x0F;
}  // namespace command

// Number of parameter bytes of a command, or nothing for a code the box does not know.
std::optional<std::size_t> ParameterCount(std::uint8_t command);

// channel 1..512, level 0..255 (level = 255 - fader position).
Bytes SetChannelFrame(int channel, int level);
// index of the channel-count selector: 0 = 96, 1 = 256, 2 = 512.
Bytes ChannelCountFrame(int index);
Bytes ClearAllFrame();
// index of the break selector 0..8; the box gets index + 9 (units of 10 us).
Bytes BreakFrame(int index);
// index of the mark-after-break selector 0..6; the box gets index + 1 (units of 10 us).
Bytes MarkAfterBreakFrame(int index);
