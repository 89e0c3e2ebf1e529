#pragma once
// Which pages the box's channel count leaves usable.

#include <span>

// index of the channel-count selector: 0 (96 channels) disables pages 7..32 and enables none,
// 1 (256) enables pages 1..16 and disables 17..32, 2 (512) enables all; any other index changes
// nothing. Pages 1..6 are never disabled; the page shown stays as it is.
void ApplyPageAvailability(int channel_count_index, std::span<bool> available);
