#pragma once
// Durations as fractional milliseconds, for figures and comparisons with a delay.

#include <chrono>

template <typename Rep, typename Period>
double Milliseconds(std::chrono::duration<Rep, Period> duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}
