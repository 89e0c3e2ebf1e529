#pragma once
// Where the access key is kept: a file of its own that only the operator's account can read, in
// the user's configuration folder (~/.config/DMX512Lumoset/remote-access-key, mode 0600 in a
// folder of mode 0700; on Windows under the user's profile, %LOCALAPPDATA%\DMX512Lumoset).
// Config.ini beside the program is readable by every local user, so it never holds the key.

#include <filesystem>
#include <string>

class AccessKeyFile {
 public:
  explicit AccessKeyFile(std::filesystem::path path) : path_(std::move(path)) {}
  static AccessKeyFile ForThisUser();

  // The key the file holds; empty when there is none, it is not a key, or others than its owner
  // could read the file (a key others may have read is no key).
  std::string Read() const;
  // Replaces the file whole; it is never readable by anyone else, not even for a moment.
  // Throws IniWriteError ("Unable to write to <path>").
  void Write(const std::string& key) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
