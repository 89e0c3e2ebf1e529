#pragma once
// A steady clock that moves only when the test moves it; read on any thread.

#include <atomic>
#include <chrono>
#include <functional>

class HandClock {
 public:
  using Clock = std::chrono::steady_clock;

  Clock::time_point Now() const { return now_.load(); }
  void Advance(Clock::duration by) { now_.store(now_.load() + by); }
  void AdvanceTo(Clock::time_point moment) {
    if (moment > now_.load()) now_.store(moment);
  }
  // For LinkTime::now.
  std::function<Clock::time_point()> Reader() const {
    return [this] { return Now(); };
  }

 private:
  // Well clear of the steady clock's epoch: the distant past stays distant.
  std::atomic<Clock::time_point> now_{Clock::time_point{} + std::chrono::hours(24)};
};
