#pragma once
// The interface emulator as a child process in --log mode, as the bridge's tests and bench run
// it: its output goes to unnamed temporary files (so a long run never stalls on a full pipe),
// and frames are written into the console end of its pseudo-terminal. Each one links its device
// in a directory of its own: under the default name, emulators started side by side (tests run
// in parallel) would take the one name from each other, and from an emulator the user runs.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/hex.h"
#include "tools/unnamed_file.h"

class EmulatorProcess {
 public:
  // Starts executable --log --link <a fresh directory>/interface with the extra arguments, then
  // opens the device it names. ready() tells whether both worked.
  EmulatorProcess(const std::string& executable, const std::vector<std::string>& arguments);
  // Stops it and removes its directory.
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  bool ready() const { return console_fd_ >= 0; }
  // SIGTERM, then SIGKILL after a while; true if it ended by itself with status 0 (under the
  // sanitizers that also means nothing leaked).
  bool Stop();
  // Writes a frame whole into the line; false on an error.
  bool Write(const Bytes& frame);
  // What it has written on stderr so far.
  std::string Errors() const;
  // Waits until its stderr holds text; false if it has not within timeout.
  bool WaitForError(std::string_view text, std::chrono::milliseconds timeout) const;

 private:
  std::filesystem::path link_directory_;
  pid_t pid_ = -1;
  UnnamedFile out_;
  UnnamedFile err_;
  int console_fd_ = -1;
};
