#pragma once
// A directory that refuses every write, to root as well: root ignores permissions, so there it
// becomes a read-only bind mount of itself (in a private mount namespace); any other user loses
// the write permission.

#include <filesystem>

class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(std::filesystem::path directory);
  ~ReadOnlyDirectory();
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

  // False when neither way works here (root without the right to mount): writes still succeed.
  bool refuses_writes() const { return refuses_writes_; }

 private:
  enum class Means { kNone, kPermissions, kBindMount };

  std::filesystem::path directory_;
  Means means_ = Means::kNone;
  std::filesystem::perms old_permissions_{};
  bool refuses_writes_ = false;
};
