/*
 * Holds one mutex over the handle, the attached flag and the frame sizes, oldest first, so that a
 * write, a detach and a loss count never interleave.
 */
#include "serial/port_handle.h"

#include <utility>

void PortHandle::Attach(PortSystemHandle handle) {
  const std::lock_guard lock(mutex_);
  handle_ = handle;
  attached_ = true;
  recent_frames_.clear();
}

void PortHandle::Detach() {
  const std::lock_guard lock(mutex_);
  attached_ = false;
}

qint64 PortHandle::Write(const char* data, qint64 size) {
  const std::lock_guard lock(mutex_);
  if (!attached_) return 0;
  const qint64 taken = WriteWithoutWaiting(handle_, data, size);
  if (taken <= 0) return 0;
  last_write_ = now_();
  // A frame taken in part is left to FrameQueued, or it would count twice.
  if (taken == size) recent_frames_.push_back(size);
  return taken;
}

PortHandle::Clock::time_point PortHandle::LastWrite() const {
  const std::lock_guard lock(mutex_);
  return last_write_;
}

void PortHandle::FrameQueued(qint64 size) {
  const std::lock_guard lock(mutex_);
  recent_frames_.push_back(size);
}

int PortHandle::FramesHolding(qint64 bytes) const {
  const std::lock_guard lock(mutex_);
  int frames = 0;
  // Newest first: of sizes 10, 10, 10, the last 15 bytes touch 2 frames; one partly covered counts
  // whole.
  for (auto size = recent_frames_.rbegin(); bytes > 0 && size != recent_frames_.rend(); ++size) {
    bytes -= *size;
    ++frames;
  }
  return frames;
}

void PortHandle::KeepFramesHolding(qint64 bytes) {
  const std::lock_guard lock(mutex_);
  qint64 kept = 0;
  for (const qint64 size : recent_frames_) kept += size;
  // With those sizes and 15 bytes one frame goes: 20 still cover 15, 10 would not. Zero bytes
  // empties the deque.
  while (!recent_frames_.empty() && kept - recent_frames_.front() >= bytes) {
    kept -= recent_frames_.front();
    recent_frames_.pop_front();
  }
}

void PortHandle::ForgetFrames() {
  const std::lock_guard lock(mutex_);
  recent_frames_.clear();
}
