#pragma once
// The far end of a long run: reads the interface end of a pseudo-terminal on a thread of its
// own, decodes the frames and checks each against the one expected at its place, keeping
// nothing but counts (a million frames are 8 MB).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "protocol/hex.h"
#include "tools/pseudo_terminal.h"

class CountingReader {
 public:
  // expected(n) is the n-th frame to arrive, from 0. line must outlive the reader.
  CountingReader(PseudoTerminal& line, std::function<Bytes(std::uint64_t)> expected);
  ~CountingReader();
  CountingReader(const CountingReader&) = delete;
  CountingReader& operator=(const CountingReader&) = delete;

  // False when fewer than count frames have arrived within timeout.
  bool WaitForFrames(std::uint64_t count, std::chrono::seconds timeout) const;

  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t frames() const { return frames_; }
  // Frames other than expected, and bytes that were no frame.
  std::uint64_t wrong() const { return wrong_; }

 private:
  void Run();

  PseudoTerminal& line_;
  std::function<Bytes(std::uint64_t)> expected_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> wrong_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
