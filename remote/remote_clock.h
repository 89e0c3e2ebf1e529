#pragma once
// The time the remote's limits are measured in, in milliseconds from any fixed start. The
// server reads it on every message and on its own periodic check; tests pass one they move.

#include <QElapsedTimer>
#include <QtGlobal>

class RemoteClock {
 public:
  virtual ~RemoteClock() = default;
  virtual qint64 NowMs() const = 0;
};

class SteadyRemoteClock final : public RemoteClock {
 public:
  SteadyRemoteClock() { timer_.start(); }
  qint64 NowMs() const override { return timer_.elapsed(); }

 private:
  QElapsedTimer timer_;
};
