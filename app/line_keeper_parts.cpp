/*
 * Adapts the serial link, the reconnect watch and a Qt timer to the console's interfaces. Line and
 * watch calls are forwarded, with names converted between QString and std::string; the watch's
 * signal and the timer's ticks come back as the callbacks handed in.
 */
#include "app/line_keeper_parts.h"

#include <QString>
#include <utility>

#include "app/handler_guard.h"
#include "serial/reconnect_watch.h"
#include "serial/serial_link.h"

void SerialReopenableLine::Close() { link_.Close(); }
void SerialReopenableLine::Open() { link_.Open(); }
bool SerialReopenableLine::HasFailed() const { return link_.HasFailed(); }
long long SerialReopenableLine::UnsentBytes() const { return link_.UnsentBytes(); }
std::string SerialReopenableLine::Name() const { return link_.CommName().toStdString(); }

ReconnectPortWatch::ReconnectPortWatch(ReconnectWatch& watch, std::function<void()> port_present)
    : watch_(watch) {
  QObject::connect(&watch_, &ReconnectWatch::PortPresent, &connection_, std::move(port_present));
}

// Destruction drops the callback but does not stop the watch, which belongs to someone else.
ReconnectPortWatch::~ReconnectPortWatch() = default;

void ReconnectPortWatch::LookFor(const std::string& port_name) {
  watch_.Start(QString::fromStdString(port_name));
}

void ReconnectPortWatch::Retry(const std::string& port_name) {
  watch_.StartRetrying(QString::fromStdString(port_name));
}

void ReconnectPortWatch::Stop() { watch_.Stop(); }

QtStepTimer::QtStepTimer(QWidget* owner) {
  QObject::connect(&timer_, &QTimer::timeout, [this, owner] {
    // A step may start the timer anew, which replaces step_.
    const std::function<void()> step = step_;
    // Calling an empty function would throw and bring up the error box.
    if (step) RunHandler(owner, step);
  });
}

void QtStepTimer::Start(int interval_ms, std::function<void()> step) {
  step_ = std::move(step);
  // The timer is not single-shot: the step repeats at each interval until Stop.
  timer_.start(interval_ms);
}
