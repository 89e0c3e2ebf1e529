#include "console/page_availability.h"

#include <cstddef>

namespace {

void SetAvailable(std::span<bool> available, std::size_t from, std::size_t to, bool value) {
  for (std::size_t i = from; i < to && i < available.size(); ++i) available[i] = value;
}

}  // namespace

void ApplyPageAvailability(int channel_count_index, std::span<bool> available) {
  const std::size_t all = available.size();
  switch (channel_count_index) {
    case 0:  // 96 channels: six pages
      SetAvailable(available, 6, all, false);
      break;
    case 1:  // 256 channels: sixteen pages
      SetAvailable(available, 0, 16, true);
      SetAvailable(available, 16, all, false);
      break;
    case 2:  // 512 channels
      SetAvailable(available, 0, all, true);
      break;
    default:
      break;
  }
}
