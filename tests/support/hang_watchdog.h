#pragma once
// Ends a hang instead of timing it: when Done has not been called within the limit, the watchdog
// calls unblock (a far end that reads again, say), so that a call held for good returns and the
// test fails on Done's answer rather than hanging until the test runner kills it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class HangWatchdog {
 public:
  HangWatchdog(std::chrono::seconds limit, std::function<void()> unblock)
      : thread_([this, limit, unblock = std::move(unblock)] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            fired_ = true;
            lock.unlock();
            unblock();
          }
        }) {}
  ~HangWatchdog() { Done(); }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

  // True when the watchdog had to step in.
  bool Done() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};
