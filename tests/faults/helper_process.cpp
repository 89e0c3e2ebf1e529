/*
 * Runs a child process with its stdout on a pipe and gathers that output under a deadline. The
 * constructor forks and execs; WaitForLine and Finish both pull bytes through ReadSome into one
 * growing buffer. Kill and Finish end in Reap, which stores the wait status, so the status means
 * something only after one of them. RunHelper does the whole sequence in one call.
 */
#include "tests/faults/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* kHelper = LUMOSET_FAULT_CONSOLE;

std::string NameOf(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

// This process's environment with the given entries set; the pointers point into both.
std::vector<char*> MergedEnvironment(const std::vector<std::string>& entries) {
  std::vector<char*> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    // An inherited variable is dropped when an entry has the same name, so the child never sees
    // both values.
    for (const std::string& own : entries) replaced = replaced || NameOf(*entry) == NameOf(own);
    if (!replaced) merged.push_back(*entry);
  }
  for (const std::string& own : entries) merged.push_back(const_cast<char*>(own.c_str()));
  merged.push_back(nullptr);
  return merged;
}

}  // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
  int fds[2];
  // Close-on-exec drops both pipe ends in the child at exec; the copy dup2 puts on stdout lacks
  // the flag and survives.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork: the test process has threads.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kHelper));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp = MergedEnvironment(environment);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::execve(kHelper, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  output_fd_ = fds[0];
}

HelperProcess::~HelperProcess() {
  Kill();
  if (output_fd_ >= 0) ::close(output_fd_);
}

bool HelperProcess::ReadSome(std::chrono::steady_clock::time_point deadline) {
  if (output_fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd descriptor{output_fd_, POLLIN, 0};
  const int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()));
  // True without new data: the caller loops and the time left is worked out afresh.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  char buffer[4096];
  const ssize_t count = ::read(output_fd_, buffer, sizeof buffer);
  if (count < 0 && errno == EINTR) return true;
  // Closing here makes output_fd_ tell the end of output (-1) from a timeout (still open), which
  // Finish relies on.
  if (count <= 0) {
    ::close(output_fd_);
    output_fd_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

bool HelperProcess::WaitForLine(std::string_view line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Only complete lines are consumed. With "ready\nac" buffered, waiting for "ready" leaves
    // scanned_ at 6, and the next wait starts at "ac" once its newline arrives.
    for (std::size_t end; (end = output_.find('\n', scanned_)) != std::string::npos;) {
      const bool found = std::string_view(output_).substr(scanned_, end - scanned_) == line;
      scanned_ = end + 1;
      if (found) return true;
    }
    if (!ReadSome(deadline)) return false;
  }
}

void HelperProcess::Finish(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ReadSome(deadline)) {
  }
  if (output_fd_ >= 0) Kill();  // did not end in time
  Reap();
}

void HelperProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Reap();
}

void HelperProcess::Reap() {
  if (pid_ <= 0) return;
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  // Makes later Kill and Reap calls do nothing, so a pid the system has reused is not signalled;
  // started() is false from here on.
  pid_ = -1;
}

HelperResult RunHelper(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                       const std::vector<std::string>& environment) {
  HelperProcess helper(arguments, environment);
  if (!helper.started()) return {false, "not started"};
  helper.Finish(timeout);
  const int status = helper.status();
  // A helper killed at the timeout did not exit, and a failed exec exits with 127: neither counts
  // as clean.
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, helper.output()};
}
