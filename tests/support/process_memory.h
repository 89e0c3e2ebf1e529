#pragma once
// This process's resident memory as the kernel counts it (/proc/self/status), in KiB.

#include <fstream>
#include <string>

// "VmRSS" (now) or "VmHWM" (the peak so far); -1 when the system does not say.
inline long ResidentKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    if (name == field + ":") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    std::getline(status, name);
  }
  return -1;
}
