#pragma once
// A repeating timer on the caller's thread, run by the surface's event loop, so that the window
// works between two steps.

#include <functional>

class StepTimer {
 public:
  virtual ~StepTimer() = default;
  // Calls step every interval_ms from now on (0: at every pass of the loop); again replaces the
  // interval and the step.
  virtual void Start(int interval_ms, std::function<void()> step) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};
