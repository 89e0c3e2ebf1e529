#pragma once
// Which page buttons the box's channel count leaves usable.

#include <span>

class PageButton;

// index of the channel-count selector: 0 (96 channels) disables pages 7..32 and enables none,
// 1 (256) enables pages 1..16 and disables 17..32, 2 (512) enables all; any other index changes
// nothing. Pages 1..6 are never disabled; the checked button and the page shown stay as they are.
void ApplyPageAvailability(int channelCountIndex, std::span<PageButton* const> buttons);
