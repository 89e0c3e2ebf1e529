#pragma once
// When the line will have sent what it was given: the bytes go out one after the other at the
// line's rate and framing, each write starting when it is made or when the one before has left,
// whichever is later. Plain arithmetic on the moments given, so that it can be followed on any
// clock.

#include <algorithm>
#include <chrono>

#include "serial/line_settings.h"

class WireSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // A line just opened with configuration: idle.
  void Start(const PortConfiguration& configuration) {
    configuration_ = configuration;
    free_at_ = Clock::time_point::min();
  }
  // count bytes were handed to the line at now.
  void Add(Clock::time_point now, qint64 count) {
    free_at_ = std::max(now, free_at_) + WireTime(configuration_, count);
  }
  // When the last byte handed over will have left the line; in the past once it is idle.
  Clock::time_point FreeAt() const { return free_at_; }

 private:
  PortConfiguration configuration_;
  Clock::time_point free_at_ = Clock::time_point::min();
};
