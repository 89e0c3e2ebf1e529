#pragma once
// What paces a repeated look (the reconnect watch's, the port's look at the line's progress): a
// repeating timer on the thread that starts it, or a test's hand.

#include <functional>
#include <memory>

class LookTimer {
 public:
  virtual ~LookTimer() = default;
  // Calls look every interval_ms from now on; again replaces the interval and the look.
  virtual void Start(int interval_ms, std::function<void()> look) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// A QTimer on the thread it is made on.
std::unique_ptr<LookTimer> MakeLookTimer();
