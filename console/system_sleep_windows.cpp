/*
 * Leaves the wait to the standard library; a past moment returns promptly.
 */
#include <thread>

#include "console/system_sleep.h"

void SleepUntilPrecisely(std::chrono::steady_clock::time_point end) {
  std::this_thread::sleep_until(end);
}
