#include "console/pacing.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "console/beat_sleep.h"
#include "console/system_sleep.h"

PacingClock::TimeSource PacingClock::SystemTime() {
  const auto now = [] { return Clock::now(); };
  auto sleep = std::make_shared<BeatSleep>(BeatSleep::System{now, SleepUntilPrecisely});
  return {now, [sleep](Clock::time_point end) { sleep->SleepUntil(end); }};
}

PacingClock::PacingClock() : PacingClock(SystemTime()) {}

PacingClock::PacingClock(TimeSource time) : time_(std::move(time)) {}

void PacingClock::Wait(int delay_ms, const LineFreeAt& line_free_at) {
  const Clock::time_point now = time_.now();
  Clock::time_point end = now;
  if (delay_ms > 0) {
    const Clock::duration delay = std::chrono::milliseconds(delay_ms);
    // Counting on from the previous end keeps a run of frames on the delay's beat; the sleep's
    // own overshoot is absorbed the same way.
    end = now - last_end_ < delay ? last_end_ + delay : now + delay;
  }
  for (;;) {
    if (line_free_at) end = std::max(end, line_free_at());
    if (time_.now() >= end) break;
    time_.sleep_until(end);
  }
  last_end_ = end;
}
