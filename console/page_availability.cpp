#include "console/page_availability.h"

#include <cstddef>

#include "app/page_button.h"

namespace {

void SetEnabled(std::span<PageButton* const> buttons, std::size_t from, std::size_t to,
                bool enabled) {
  for (std::size_t i = from; i < to && i < buttons.size(); ++i) buttons[i]->setEnabled(enabled);
}

}  // namespace

void ApplyPageAvailability(int channelCountIndex, std::span<PageButton* const> buttons) {
  const std::size_t all = buttons.size();
  switch (channelCountIndex) {
    case 0:  // 96 channels: six pages
      SetEnabled(buttons, 6, all, false);
      break;
    case 1:  // 256 channels: sixteen pages
      SetEnabled(buttons, 0, 16, true);
      SetEnabled(buttons, 16, all, false);
      break;
    case 2:  // 512 channels
      SetEnabled(buttons, 0, all, true);
      break;
    default:
      break;
  }
}
