#pragma once
// Watches for the port of a line that failed while open to be there again, on the thread it
// lives on (the GUI thread); each look is a check of a name, never an open, so the window does
// not wait on it. A device that went away is looked for about twice a second; a line that
// stopped taking bytes or kept failing while its device stayed is tried again a few seconds
// apart, so that a line that fails again at once is not reopened over and over.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "serial/look_timer.h"

class ReconnectWatch : public QObject {
  Q_OBJECT
 public:
  using Presence = std::function<bool(const QString& port_name)>;
  static constexpr int kIntervalMs = 500;
  static constexpr int kRetryIntervalMs = 2000;

  // presence: IsPortPresent, or a test's stand-in; timer: MakeLookTimer when none is given.
  explicit ReconnectWatch(Presence presence, std::unique_ptr<LookTimer> timer = nullptr,
                          QObject* parent = nullptr);
  ~ReconnectWatch() override;

  // Looks for port_name from now on, every interval; again with another name replaces it.
  void Start(const QString& port_name);
  // The same, every retry interval: for a line whose device stayed.
  void StartRetrying(const QString& port_name);
  void Stop();
  bool IsWatching() const { return timer_->IsActive(); }
  const QString& PortName() const { return port_name_; }

 signals:
  // At every look that finds the port there, until Stop: a reopen that fails waits for the next.
  void PortPresent();

 private:
  void Look();

  Presence presence_;
  QString port_name_;
  std::unique_ptr<LookTimer> timer_;
};
