#pragma once
// What the DMX interface box holds after the frames it has been sent: 512 levels and the three
// line settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/channel_layout.h"
#include "protocol/frame_decoder.h"

class InterfaceState {
 public:
  static constexpr int kChannels = channel_layout::kChannels;

  // Takes one decoded frame. A frame whose values the box does not know (channel 0 or above
  // 512, a channel count code above 02, a break or mark outside 90..170 or 10..70 us) changes
  // nothing and is counted as rejected.
  void Apply(const DecodedFrame& frame);

  // channel 1..512; 0 until set.
  int Level(int channel) const { return levels_[static_cast<std::size_t>(channel - 1)]; }
  // 96, 256 or 512, once told.
  std::optional<int> channel_count() const { return channel_count_; }
  std::optional<int> break_us() const { return break_us_; }
  std::optional<int> mark_after_break_us() const { return mark_after_break_us_; }
  std::size_t rejected_frames() const { return rejected_frames_; }

 private:
  void Reject() { ++rejected_frames_; }

  std::array<std::uint8_t, kChannels> levels_{};
  std::optional<int> channel_count_;
  std::optional<int> break_us_;
  std::optional<int> mark_after_break_us_;
  std::size_t rejected_frames_ = 0;
};
