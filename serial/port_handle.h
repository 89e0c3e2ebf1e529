#pragma once
// What the thread that writes frames and the port's thread share of the open port. Its handle:
// a frame written while none waits for the port's thread goes to the system from the writer's
// thread at once, so that no wake-up of the port's thread stands between the frame's pacing beat
// and the line. And the sizes of the latest frames on their way, whichever thread handed them to
// the system, in the order they were written, for the count of those a failure lost.
//
// The port's thread attaches the handle once the port is open and detaches it before the port
// is closed or released; a write under way finishes first, and none begins after.

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "serial/port_system.h"

class PortHandle {
 public:
  using Clock = std::chrono::steady_clock;

  // now: the link's clock, for the moment of the last write.
  explicit PortHandle(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

  // On the port's thread. Attach also forgets the frames of an earlier open.
  void Attach(PortSystemHandle handle);
  void Detach();

  // On the writer's thread: hands the frame to the attached port's system queue, without
  // waiting. The count the system took: all of it (the frame then counts among the latest
  // frames), part of it when its queue fills, or 0 when none is attached, when it has no room
  // now or when the write fails. The rest is the caller's to queue with the port's thread, whose
  // write meets a failure as any other, and which counts that frame.
  qint64 Write(const char* data, qint64 size);
  // When a write here last handed a frame over; the distant past before any did.
  Clock::time_point LastWrite() const;

  // On the port's thread: a frame of size bytes queued there, behind every frame before it.
  void FrameQueued(qint64 size);
  // How many of the latest frames hold the last bytes bytes written.
  int FramesHolding(qint64 bytes) const;
  // Forgets the frames before those that hold the last bytes bytes written.
  void KeepFramesHolding(qint64 bytes);
  void ForgetFrames();

 private:
  std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  // Under mutex_:
  bool attached_ = false;
  PortSystemHandle handle_{};
  Clock::time_point last_write_ = Clock::time_point::min();
  std::deque<qint64> recent_frames_;
};
