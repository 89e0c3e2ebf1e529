#pragma once
// Frames per second over the last second.

#include <chrono>
#include <cstddef>
#include <deque>

class FrameRateMeter {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(Clock::time_point arrival) { arrivals_.push_back(arrival); }

  // Frames that arrived within the second before now.
  std::size_t PerSecond(Clock::time_point now) {
    while (!arrivals_.empty() && now - arrivals_.front() > std::chrono::seconds(1)) {
      arrivals_.pop_front();
    }
    return arrivals_.size();
  }

 private:
  std::deque<Clock::time_point> arrivals_;
};
