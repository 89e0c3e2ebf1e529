#pragma once
// A fresh directory for a bench's Config.ini, removed with the object. It lies under the system's
// temporary directory, on a disk file system here (not tmpfs), as the program's own folder would.

#include <filesystem>

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
