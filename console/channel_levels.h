#pragma once
// A level (0..255, the value a set-channel frame carries) for each of the 512 channels: channel n
// at index n - 1.

#include <array>

#include "console/channel_layout.h"

using ChannelLevels = std::array<int, channel_layout::kChannels>;

inline constexpr int kMaxLevel = 255;

// A level brought into 0..255.
constexpr int LevelInRange(int level) {
  return level < 0 ? 0 : level > kMaxLevel ? kMaxLevel : level;
}
