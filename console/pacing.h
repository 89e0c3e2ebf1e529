#pragma once
// The deliberate pacing of the interface box: a blocking wait on the GUI thread before every
// set-channel frame and after loading each fader on a page switch, so the box is never flooded.

#include <chrono>
#include <functional>

// (index of the mark-after-break selector + 1) x 10 ms; 0 ms when no item is selected.
constexpr int PacingDelayMs(int markAfterBreakIndex) {
  return markAfterBreakIndex < 0 ? 0 : (markAfterBreakIndex + 1) * 10;
}

// Waits that keep the box's frames one pacing delay apart. A wait that follows the previous one
// by less than a delay ends one delay after that one ended, so the work done in between (the
// frame, the settings file, the repaint) is not added on top of every delay of a drag or a page
// switch; any other wait lasts the whole delay. Either way no wait is due to end less than a
// delay after the previous one. Blocks the calling thread and processes no window events.
class PacingClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Where the clock reads the time and how it blocks until a point in time.
  struct TimeSource {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::time_point)> sleep_until;
  };

  // The steady clock and a real sleep.
  PacingClock();
  explicit PacingClock(TimeSource time);

  void Wait(int delayMs);

 private:
  TimeSource time_;
  Clock::time_point last_end_{};
};
