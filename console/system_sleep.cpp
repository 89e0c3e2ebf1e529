#include "console/system_sleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace {

// The least timer slack for this thread's sleeps while it lives, the thread's own restored after.
// The default slack lets the kernel wake a sleeper late to merge its wake-up with others; a beat
// wants none of that.
class TightTimerSlack {
 public:
  TightTimerSlack() : before_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (before_ > 1) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  }
  ~TightTimerSlack() {
    if (before_ > 1) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(before_), 0, 0, 0);
  }
  TightTimerSlack(const TightTimerSlack&) = delete;
  TightTimerSlack& operator=(const TightTimerSlack&) = delete;

 private:
  int before_;
};

}  // namespace

// On the moment itself rather than a duration counted from a moment already past: a wake-up of
// this thread between reading the clock and going to sleep then costs nothing. The steady clock
// is CLOCK_MONOTONIC.
void SleepUntilPrecisely(std::chrono::steady_clock::time_point end) {
  const auto since_epoch = end.time_since_epoch();
  if (since_epoch.count() <= 0) return;
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds.count());
  until.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since_epoch - seconds).count());
  const TightTimerSlack slack;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
