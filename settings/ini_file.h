#pragma once
// The settings file, an INI file of the Windows kind. Every read and every write goes to the
// file itself; there is no cache.

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// A write the system refused: "Unable to write to <full path>".
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  // Names are UTF-8 here and GBK on disk (UTF-8 when the file starts with a UTF-8 BOM).
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Throws IniWriteError; the file is then left as it was.
  void WriteInteger(std::string_view section, std::string_view key, int value);

  struct Entry {
    std::string key;
    int value = 0;
  };
  // The same as writing each entry in turn, with one replacement of the file: it ends up with
  // all of them or, after a failure or a crash, none. The first replacement of an existing
  // file also removes the temporary files that killed or cut-off replacements left beside it.
  void WriteIntegers(std::string_view section, std::span<const Entry> entries);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool leftoversRemoved_ = false;
};
