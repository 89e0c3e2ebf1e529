#pragma once
// Records everything that arrives at the interface end of a pseudo-terminal, on a thread of its
// own, with the moment of arrival. Reading can be paused to play an interface that has stopped
// taking bytes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tools/pseudo_terminal.h"

class LineRecorder {
 public:
  // Starts reading at once. line must outlive the recorder.
  explicit LineRecorder(PseudoTerminal& line);
  ~LineRecorder();
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  // No read happens after Pause returns until Resume.
  void Pause();
  void Resume();
  // Ends reading for good (before the line's interface end is closed, for instance).
  void Stop();

  // Waits until count bytes in all have arrived; false if they have not within timeout.
  bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout);

  std::vector<ReceivedChunk> Chunks() const;
  Bytes AllBytes() const;
  std::size_t ByteCount() const;

  // Puts a marker on the line from the console's side (while the console does not hold the
  // port) and waits until it has been read: every byte sent before it has arrived by then. What
  // arrived before the marker; nothing when it could not be written or never came.
  std::optional<Bytes> BytesBeforeMarker() const;

 private:
  void Run();

  PseudoTerminal& line_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReceivedChunk> chunks_;
  std::size_t byte_count_ = 0;
  bool paused_ = false;
  bool reading_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
