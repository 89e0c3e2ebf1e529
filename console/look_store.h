#pragma once
// Where the console keeps a look of its own (the picture before a clear-all), so that the
// operator can have it back; the surfaces keep their looks through the same store.

#include <array>
#include <string_view>

#include "console/channel_layout.h"

// A fader position (0 at the top, 255 at rest) for each of the 512 channels: channel n at
// index n - 1.
using ChannelPositions = std::array<int, channel_layout::kChannels>;

class LookStore {
 public:
  virtual ~LookStore() = default;
  // Stores positions under name, over a look of that name. Throws the store's failure.
  virtual void SaveLook(std::string_view name, const ChannelPositions& positions) = 0;
};
