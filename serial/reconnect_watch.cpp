/*
 * Both starts store the name and give the one timer the same Look, differing only in interval; a
 * look asks presence_ and signals on a yes.
 */
#include "serial/reconnect_watch.h"

#include <utility>

ReconnectWatch::ReconnectWatch(Presence presence, std::unique_ptr<LookTimer> timer, QObject* parent)
    : QObject(parent),
      presence_(std::move(presence)),
      timer_(timer ? std::move(timer) : MakeLookTimer()) {}

ReconnectWatch::~ReconnectWatch() = default;

void ReconnectWatch::Start(const QString& port_name) {
  // Stored first, since Look reads the name when the timer fires.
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
