#pragma once
// The deliberate pacing of the interface box: a blocking wait on the GUI thread before every
// set-channel frame and after loading each fader on a page switch, so the box is never flooded.

// (index of the mark-after-break selector + 1) x 10 ms; 0 ms when no item is selected.
constexpr int PacingDelayMs(int markAfterBreakIndex) {
  return markAfterBreakIndex < 0 ? 0 : (markAfterBreakIndex + 1) * 10;
}

// Blocks the calling thread; processes no window events.
void WaitMilliseconds(int milliseconds);
