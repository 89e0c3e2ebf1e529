#pragma once
// A fresh directory for Config.ini, on a tmpfs of this process's own where the system allows a
// private mount namespace: a million stores then cost no disk time, which is not what the soak
// measures. Made before any thread exists (a mount namespace is per thread); removed at the end.

#include <filesystem>

class SettingsDirectory {
 public:
  SettingsDirectory();
  ~SettingsDirectory();
  SettingsDirectory(const SettingsDirectory&) = delete;
  SettingsDirectory& operator=(const SettingsDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool on_tmpfs() const { return mounted_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};
