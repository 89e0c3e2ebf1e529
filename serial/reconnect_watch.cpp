#include "serial/reconnect_watch.h"

#include <QTimer>
#include <utility>

namespace {

class QtLookTimer final : public LookTimer {
 public:
  void Start(int interval_ms, std::function<void()> look) override {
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

ReconnectWatch::ReconnectWatch(Presence presence, std::unique_ptr<LookTimer> timer, QObject* parent)
    : QObject(parent),
      presence_(std::move(presence)),
      timer_(timer ? std::move(timer) : MakeLookTimer()) {}

ReconnectWatch::~ReconnectWatch() = default;

void ReconnectWatch::Start(const QString& port_name) {
  port_name_ = port_name;
  timer_->Start(kIntervalMs, [this] { Look(); });
}

void ReconnectWatch::StartRetrying(const QString& port_name) {
  port_name_ = port_name;
  timer_->Start(kRetryIntervalMs, [this] { Look(); });
}

void ReconnectWatch::Stop() { timer_->Stop(); }

void ReconnectWatch::Look() {
  if (presence_(port_name_)) emit PortPresent();
}
