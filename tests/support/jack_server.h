#pragma once
// A JACK server of the test's own, with the dummy driver (no sound hardware): started under a
// server name no other test uses, ended by its pid when the owner goes, also when the test
// fails; if the test process dies, the kernel ends it (parent-death signal).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

class JackServer {
 public:
  // JACK_DEFAULT_SERVER is set to the new name for this process: every JACK client made after
  // this (RtMidi's too) reaches this server. Ready() tells whether it came up.
  // period: frames per cycle at 48 kHz; MIDI moves one cycle per hop.
  explicit JackServer(int period = 256) {
    static std::atomic<int> serial{0};
    name_ = "lumoset-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    if (::access("/usr/bin/jackd", X_OK) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      // Synchronous (-S), with a client timeout far beyond any load: the server waits for every
      // client each cycle instead of dropping the events of a client that is late, as it does
      // on a busy machine without real-time scheduling (-r).
      const std::string frames = std::to_string(period);
      ::execl("/usr/bin/jackd", "jackd", "-n", name_.c_str(), "-r", "-S", "-t", "10000", "-d",
              "dummy", "-r", "48000", "-p", frames.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return;
    ready_ = Wait();
  }
  ~JackServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool Installed() const { return pid_ != 0 || ::access("/usr/bin/jackd", X_OK) == 0; }
  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }

 private:
  // jack_wait, from jackd2, until the server answers (10 s at most).
  bool Wait() {
    const char* argv[] = {"jack_wait", "-s", name_.c_str(), "-w", "-t", "10", nullptr};
    pid_t waiter = 0;
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&waiter, "/usr/bin/jack_wait", &quiet, nullptr,
                                      const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    if (::waitpid(waiter, &status, 0) != waiter) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
  }

  std::string name_;
  pid_t pid_ = 0;
  bool ready_ = false;
};
