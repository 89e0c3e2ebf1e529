#pragma once
// A LookTimer that looks only when the test says an interval has passed, on the thread that
// started it: the test's own for the reconnect watch, the port's thread for the serial link, so
// that the look there runs as its real timer's would. Also keeps that thread busy on request.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "serial/look_timer.h"

class HandLookTimer final : public LookTimer {
 public:
  void Start(int interval_ms, std::function<void()> look) override {
    const std::lock_guard lock(mutex_);
    interval_ms_ = interval_ms;
    look_ = std::move(look);
    if (!context_ || context_->thread() != QThread::currentThread()) {
      context_ = std::make_unique<QObject>();
    }
  }
  void Stop() override {
    const std::lock_guard lock(mutex_);
    look_ = nullptr;
  }
  bool IsActive() const override {
    const std::lock_guard lock(mutex_);
    return look_ != nullptr;
  }
  // The interval the last start asked for.
  int IntervalMs() const {
    const std::lock_guard lock(mutex_);
    return interval_ms_;
  }

  // One interval passes: the look, while the timer runs. Returns once it has run.
  void Pass() {
    RunThere(
        [this] {
          std::function<void()> look;
          {
            const std::lock_guard lock(mutex_);
            look = look_;
          }
          if (look) look();
        },
        true);
  }
  // Runs work on the timer's thread and returns at once: work that blocks keeps that thread
  // from anything else meanwhile. Nothing before the first start.
  void Post(std::function<void()> work) { RunThere(std::move(work), false); }

 private:
  void RunThere(std::function<void()> work, bool wait) {
    QObject* context = nullptr;
    {
      const std::lock_guard lock(mutex_);
      context = context_.get();
    }
    if (!context) return;
    if (context->thread() == QThread::currentThread()) {
      work();
      return;
    }
    QMetaObject::invokeMethod(context, std::move(work),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
  }

  mutable std::mutex mutex_;
  int interval_ms_ = 0;
  std::function<void()> look_;
  std::unique_ptr<QObject> context_;  // lives on the thread that started the timer
};
