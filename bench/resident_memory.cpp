/*
 * Scans the process's status file in /proc for its VmRSS line.
 */
#include "bench/resident_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

long ResidentKibibytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the padding and stops at the unit: "VmRSS:   1234 kB" gives 1234.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

long OwnResidentKibibytes() { return ResidentKibibytes(::getpid()); }
