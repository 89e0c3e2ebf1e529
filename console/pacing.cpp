#include "console/pacing.h"

#include <thread>
#include <utility>

PacingClock::PacingClock()
    : PacingClock(TimeSource{[] { return Clock::now(); },
                             [](Clock::time_point end) { std::this_thread::sleep_until(end); }}) {}

PacingClock::PacingClock(TimeSource time) : time_(std::move(time)) {}

void PacingClock::Wait(int delayMs) {
  const Clock::time_point now = time_.now();
  if (delayMs <= 0) {
    last_end_ = now;
    return;
  }
  const Clock::duration delay = std::chrono::milliseconds(delayMs);
  // Counting on from the previous end keeps a run of frames on the delay's beat; the sleep's
  // own overshoot is absorbed the same way.
  const Clock::time_point end = now - last_end_ < delay ? last_end_ + delay : now + delay;
  time_.sleep_until(end);
  last_end_ = end;
}
