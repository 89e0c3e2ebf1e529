/*
 * Turns the channel-count choice into per-page flags, written in place as half-open index ranges.
 */
#include "console/page_availability.h"

#include <cstddef>

#include "console/channel_layout.h"

namespace {

void SetAvailable(std::span<bool> available, std::size_t from, std::size_t to, bool value) {
  // The size check keeps a span shorter than the range from being overrun.
  for (std::size_t i = from; i < to && i < available.size(); ++i) available[i] = value;
}

// The pages that channels channels fill.
constexpr std::size_t PagesOf(int channels) {
  return static_cast<std::size_t>(channels / channel_layout::kFadersPerPage);
}

}  // namespace

void ApplyPageAvailability(int channel_count_index, std::span<bool> available) {
  const std::size_t all = available.size();
  switch (channel_count_index) {
    case 0:
      // 96 channels at 16 faders a page give 6, so indices 0 to 5 keep their values.
      SetAvailable(available, PagesOf(96), all, false);
      break;
    case 1:
      // Sets pages 7 to 16 again after case 0 cleared them.
      SetAvailable(available, 0, PagesOf(256), true);
      SetAvailable(available, PagesOf(256), all, false);
      break;
    case 2:  // every channel
      SetAvailable(available, 0, all, true);
      break;
    default:
      break;
  }
}
