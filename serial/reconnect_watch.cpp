#include "serial/reconnect_watch.h"

#include <utility>

ReconnectWatch::ReconnectWatch(Presence presence, QObject* parent)
    : QObject(parent), presence_(std::move(presence)) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (presence_(port_name_)) emit PortPresent();
  });
}

void ReconnectWatch::Start(const QString& port_name) {
  port_name_ = port_name;
  timer_.start(kIntervalMs);
}

void ReconnectWatch::StartRetrying(const QString& port_name) {
  port_name_ = port_name;
  timer_.start(kRetryIntervalMs);
}

void ReconnectWatch::Stop() { timer_.stop(); }
