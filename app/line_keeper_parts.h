#pragma once
// What the window hands its line keeper: the serial link as the line it reopens, the reconnect
// watch as its port watch, and a QTimer for the put-back's steps.

#include <QTimer>
#include <functional>
#include <string>

#include "console/port_watch.h"
#include "console/reopenable_line.h"
#include "console/step_timer.h"

class QWidget;
class ReconnectWatch;
class SerialLink;

class SerialReopenableLine final : public ReopenableLine {
 public:
  explicit SerialReopenableLine(SerialLink& link) : link_(link) {}
  void Close() override;
  void Open() override;
  bool HasFailed() const override;
  long long UnsentBytes() const override;
  std::string Name() const override;

 private:
  SerialLink& link_;
};

// Looks with the watch; the watch's PortPresent goes to port_present.
class ReconnectPortWatch final : public PortWatch {
 public:
  ReconnectPortWatch(ReconnectWatch& watch, std::function<void()> port_present);
  ~ReconnectPortWatch() override;
  void LookFor(const std::string& port_name) override;
  void Retry(const std::string& port_name) override;
  void Stop() override;

 private:
  ReconnectWatch& watch_;
  QObject connection_;  // ends the connection with the adapter
};

// Each step runs as a handler of owner: a failure shows the error box, and the loop goes on.
class QtStepTimer final : public StepTimer {
 public:
  explicit QtStepTimer(QWidget* owner);
  void Start(int interval_ms, std::function<void()> step) override;
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> step_;
};
