#pragma once
// What the link's rules in time run on: the moments the stall bound counts from and the wire
// schedule adds to, and the timer of the port's look at the line's progress. The system's steady
// clock and a QTimer on the port's thread, unless a test hands its own. The close's bound is
// waited out on the device itself and reads the same clock.

#include <chrono>
#include <functional>
#include <memory>

#include "serial/look_timer.h"

struct LinkTime {
  using Clock = std::chrono::steady_clock;

  // Read on the writer's thread and on the port's; the system's steady clock when empty.
  std::function<Clock::time_point()> now;
  // Started and stopped on the port's thread; MakeLookTimer, made there, when null.
  std::unique_ptr<LookTimer> progress_timer;
};
