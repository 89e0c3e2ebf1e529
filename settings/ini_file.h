#pragma once
// The settings file, an INI file of the Windows kind. Every read and every write goes to the
// file itself; there is no cache.

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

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

  // Text values, UTF-8 here (settings/profile_text.h has the rules). Nothing when the entry is
  // missing or holds no text.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // Text that cannot be stored so that it reads back as itself is stored as the empty text:
  // an entry holds its text exactly or none.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // An entry of any section, with an integer or a text value.
  struct Setting {
    std::string_view section;
    std::string_view key;
    std::variant<int, std::string> value;
  };
  // As WriteIntegers, for entries of several sections and of both kinds.
  void WriteSettings(std::span<const Setting> settings);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool leftoversRemoved_ = false;
};
