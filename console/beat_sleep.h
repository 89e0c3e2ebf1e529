#pragma once
// A sleep that ends on its moment. The system's sleep wakes late by the time the system takes
// to wake a sleeper, more on a loaded or a virtual machine; so a long sleep is asked to end that
// much early and its last stretch is waited out awake, reading the clock. How early is learnt
// from the sleeps' own lateness (about the latest of most of them) and bounded by kMaxLead, so
// the stretch awake stays short. A short sleep is left to the system alone: waits that follow one
// another closely (a line checked again and again) never keep a core busy.

#include <chrono>
#include <functional>

class BeatSleep {
 public:
  using Clock = std::chrono::steady_clock;

  struct System {
    std::function<Clock::time_point()> now;
    // Returns once now() has reached end, late by the system's wake-up.
    std::function<void(Clock::time_point)> sleep_until;
  };

  // The longest stretch a sleep ends awake.
  static constexpr std::chrono::microseconds kMaxLead{300};
  // The shortest sleep that ends awake.
  static constexpr std::chrono::milliseconds kShortestLongSleep{2};

  explicit BeatSleep(System system);

  // Returns once now() has reached end, never before.
  void SleepUntil(Clock::time_point end);

 private:
  System system_;
  Clock::duration lead_{0};  // how early a long sleep is asked to end
};
