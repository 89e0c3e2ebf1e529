#pragma once
// fault_console started as a child process (fork and exec), its stdout read through a pipe.
// A helper still running when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class HelperProcess {
 public:
  // environment: "NAME=value" entries set for the helper on top of this process's own.
  explicit HelperProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads until a whole line equal to line has come; false on end of output or timeout.
  bool WaitForLine(std::string_view line, std::chrono::milliseconds timeout);
  // Reads everything up to the end of the output, then reaps the child.
  void Finish(std::chrono::milliseconds timeout);
  void Kill();
  // The wait status once reaped (Finish, or Kill), as waitpid reports it.
  int status() const { return status_; }
  const std::string& output() const { return output_; }

 private:
  // One read of the pipe, waiting until the deadline; false at the end of the output.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);
  void Reap();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  int status_ = -1;
  std::string output_;
  std::size_t scanned_ = 0;  // output_ up to here holds no awaited line
};

// The whole output of a helper that runs to its end, or "did not end" after timeout.
struct HelperResult {
  bool exited_cleanly = false;  // exit status 0
  std::string output;
};
HelperResult RunHelper(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                       const std::vector<std::string>& environment = {});
