#pragma once
// A fresh directory for Config.ini, on a tmpfs of this process's own where the system allows a
// private mount namespace: a million stores then cost no disk time, which is not what the soak
// measures. Made before any thread exists (a mount namespace is per thread); removed at the end.

#include <filesystem>

#include "tests/support/scratch_directory.h"

class SettingsDirectory {
 public:
  SettingsDirectory();
  ~SettingsDirectory();
  SettingsDirectory(const SettingsDirectory&) = delete;
  SettingsDirectory& operator=(const SettingsDirectory&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }
  bool on_tmpfs() const { return mounted_; }

 private:
  ScratchDirectory directory_;  // goes after the tmpfs is unmounted
  bool mounted_ = false;
};
