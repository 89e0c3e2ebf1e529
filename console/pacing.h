#pragma once
// The deliberate pacing of the interface box: a blocking wait on the GUI thread before every
// set-channel frame and after loading each fader on a page switch, so the box is never flooded.

#include <chrono>
#include <functional>

// (index of the mark-after-break selector + 1) x 10 ms; 0 ms when no item is selected.
constexpr int PacingDelayMs(int mark_after_break_index) {
  return mark_after_break_index < 0 ? 0 : (mark_after_break_index + 1) * 10;
}

// Waits that keep the box's frames one pacing delay apart. A wait that follows the previous one
// by less than a delay ends one delay after that one ended, so the work done in between (the
// frame, the settings file, the repaint) is not added on top of every delay of a drag or a page
// switch; any other wait lasts the whole delay. Either way no wait is due to end less than a
// delay after the previous one. A wait before a frame also lasts until the line is free for it
// (the previous frame has left), so that a line slower than the pacing never collects frames.
// Blocks the calling thread and processes no window events.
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

  // The time source of PacingClock(): the steady clock, and the system's sleep ending on its
  // moment (BeatSleep).
  static TimeSource SystemTime();

  // When the line will be free for the next frame; asked again after each sleep, since a line
  // that has not taken what it holds can only say it is not free yet.
  using LineFreeAt = std::function<Clock::time_point()>;

  // Lasts the pacing delay on the beat, and until line_free_at (when given) has passed.
  void Wait(int delay_ms, const LineFreeAt& line_free_at = {});

  // The time source's present, for what is planned against the waits (a fade).
  Clock::time_point Now() const { return time_.now(); }

 private:
  TimeSource time_;
  Clock::time_point last_end_{};
};
