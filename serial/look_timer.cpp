/*
 * Paces the look with a QTimer, which fires only while its thread runs an event loop.
 */
#include "serial/look_timer.h"

#include <QObject>
#include <QTimer>
#include <utility>

namespace {

class QtLookTimer final : public LookTimer {
 public:
  void Start(int interval_ms, std::function<void()> look) override {
    // Otherwise a second Start would leave the earlier look connected too.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, std::move(look));
    timer_.start(interval_ms);
  }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<LookTimer> MakeLookTimer() { return std::make_unique<QtLookTimer>(); }
