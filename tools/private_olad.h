#pragma once
// An olad for the bridge's tests and bench: run as the unprivileged user (olad refuses root),
// with a fresh config directory in which every plugin but Dummy is off, without its web server
// or DNS-SD, and with the Dummy device's output port patched to kUniverse so that olad keeps
// that universe. Meant for a private network namespace (tools/private_network.h), where its
// default RPC port is the namespace's own.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tools/unnamed_file.h"

class PrivateOlad {
 public:
  static constexpr unsigned kUniverse = 1;

  // Writes the config directory. Throws std::runtime_error.
  PrivateOlad();
  // Stops olad and removes the directory.
  ~PrivateOlad();
  PrivateOlad(const PrivateOlad&) = delete;
  PrivateOlad& operator=(const PrivateOlad&) = delete;

  // Starts olad and waits until the universe is patched. Empty on success, otherwise why not
  // (with the end of olad's log). Starting again after Stop keeps the config directory.
  std::string Start();
  // Ends olad (SIGTERM, then SIGKILL after a while) and waits for it.
  void Stop();

  // What olad has logged so far.
  std::string Log() const;

 private:
  std::string PatchAndCheckPlugins();

  std::filesystem::path config_;
  UnnamedFile log_;
  pid_t pid_ = -1;
};
