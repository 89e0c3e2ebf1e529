#pragma once
// A pseudo-terminal pair standing in for the serial line to the DMX interface: the console
// opens path() as its serial port; the interface end is read here.

#include <chrono>
#include <optional>
#include <string>

#include "protocol/hex.h"

// Bytes as one read returned them, with the moment they were read (monotonic clock).
struct ReceivedChunk {
  std::chrono::steady_clock::time_point time;
  Bytes bytes;
};

class PseudoTerminal {
 public:
  // Opens a new pair with the console end in raw mode. Throws std::system_error.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device the console opens, such as /dev/pts/3.
  const std::string& path() const { return path_; }
  // The interface end, for poll(); -1 once closed.
  int interface_fd() const { return interface_fd_; }

  // What has arrived, without waiting; nothing when nothing has. Throws std::system_error on a
  // read error.
  std::optional<ReceivedChunk> ReadAvailable();
  // Waits up to timeout for the first byte, then as ReadAvailable.
  std::optional<ReceivedChunk> Read(std::chrono::milliseconds timeout);

  // Closes the interface end: the console's port sees its device go away, as when a USB
  // adapter is pulled. Reading is over after this.
  void CloseInterfaceEnd();

 private:
  int interface_fd_ = -1;
  // The console end, held open here too: when the console closes its port, the interface end
  // then stays quiet instead of reporting a hang-up on every poll.
  int console_fd_ = -1;
  std::string path_;
};
