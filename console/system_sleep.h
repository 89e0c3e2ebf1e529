#pragma once
// The system's sleep until a moment of the steady clock, as close to it as the system wakes: one
// implementation per system, system_sleep.cpp (Linux) and system_sleep_windows.cpp.

#include <chrono>

// Returns once the steady clock has reached end, never before; late by the system's wake-up.
void SleepUntilPrecisely(std::chrono::steady_clock::time_point end);
