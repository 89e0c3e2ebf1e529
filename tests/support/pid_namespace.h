#pragma once
// Programs started through unshare, each in a pid namespace of its own. The first process of a
// namespace has the id 1, so a program started again this way has the id it had before, as on a
// system that gives the ids of ended processes out again.

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

// unshare's options before the program: a fresh pid namespace (and /proc) whose one process is
// the program, which is killed when unshare is.
inline constexpr const char* kOwnPidNamespace[] = {"--pid", "--fork", "--mount-proc",
                                                   "--kill-child"};

// Kills, with SIGKILL as a crash would end it, the program that unshare (unshare_pid) runs;
// unshare ends once its program has, and only then. False when unshare runs no program.
inline bool KillProgramOfUnshare(pid_t unshare_pid) {
  const std::string id = std::to_string(unshare_pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t program = 0;
  if (!(children >> program) || program <= 0) return false;
  return ::kill(program, SIGKILL) == 0;
}
