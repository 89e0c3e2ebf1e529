/*
 * One thread reads the line in short slices and appends what arrives to chunks_, while callers
 * pause it, stop it or wait for data. All shared state is guarded by mutex_, and changed_ signals
 * both ways: callers wake the thread after changing a flag, and the thread wakes callers after
 * each read. BytesBeforeMarker writes to the line itself and relies on the thread to read the
 * marker back.
 */
#include "tools/line_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace {
// How long one read waits, and so how soon Pause and Stop take effect.
constexpr std::chrono::milliseconds kReadSlice{10};
}  // namespace

// thread_ is declared last, so the mutex and flags Run uses exist before it starts.
LineRecorder::LineRecorder(PseudoTerminal& line) : line_(line), thread_([this] { Run(); }) {}

LineRecorder::~LineRecorder() { Stop(); }

void LineRecorder::Pause() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  // A read already under way is waited out, normally for no more than one slice.
  changed_.wait(lock, [this] { return !reading_; });
}

void LineRecorder::Resume() {
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void LineRecorder::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // A second call, such as the destructor's after an explicit Stop, finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

bool LineRecorder::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return byte_count_ >= count; });
}

std::vector<ReceivedChunk> LineRecorder::Chunks() const {
  const std::lock_guard lock(mutex_);
  return chunks_;
}

Bytes LineRecorder::AllBytes() const {
  const std::lock_guard lock(mutex_);
  Bytes all;
  all.reserve(byte_count_);
  for (const ReceivedChunk& chunk : chunks_)
    all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

std::size_t LineRecorder::ByteCount() const {
  const std::lock_guard lock(mutex_);
  return byte_count_;
}

void LineRecorder::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // stopping_ is tested too, so that a paused recorder can still be stopped.
      changed_.wait(lock, [this] { return stopping_ || !paused_; });
      if (stopping_) return;
      // Set under the same lock that saw paused_ false; otherwise Pause could return just before a
      // read begins.
      reading_ = true;
    }
    std::optional<ReceivedChunk> chunk;
    bool failed = false;
    try {
      // Read without the lock, so callers can take copies meanwhile.
      chunk = line_.Read(kReadSlice);
    } catch (const std::system_error&) {
      failed = true;  // nothing more will come
    }
    {
      const std::lock_guard lock(mutex_);
      reading_ = false;
      if (failed) stopping_ = true;
      if (chunk) {
        byte_count_ += chunk->bytes.size();
        chunks_.push_back(std::move(*chunk));
      }
    }
    changed_.notify_all();
  }
}

std::optional<Bytes> LineRecorder::BytesBeforeMarker() const {
  // Nothing the console sends ends so: no command frame holds 0D but at its end.
  static const Bytes kMarker = {0xF0, 0x0F, 0xA5, 0x5A, 0xF0, 0x0F, 0xA5, 0x5A};
  // Keeps an earlier call's marker from matching: with 100 bytes read before, at least 108 must be
  // there.
  const std::size_t read_before = ByteCount();  // the marker comes after these
  const int descriptor = ::open(line_.path().c_str(), O_WRONLY | O_NOCTTY);
  if (descriptor < 0) return std::nullopt;
  const bool written =
      ::write(descriptor, kMarker.data(), kMarker.size()) == static_cast<ssize_t>(kMarker.size());
  ::close(descriptor);
  if (!written) return std::nullopt;
  // Only a hang runs out the time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (Bytes all = AllBytes();; all = AllBytes()) {
    if (all.size() >= read_before + kMarker.size() &&
        std::equal(kMarker.begin(), kMarker.end(), all.end() - kMarker.size())) {
      // Only this copy loses the marker; it stays in the recording and in ByteCount.
      all.resize(all.size() - kMarker.size());
      return all;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
