#pragma once
// The settings file, an INI file of the Windows kind. Every read and every write goes to the
// file itself; there is no cache.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A write the system refused: "Unable to write to <full path>".
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  // Names are UTF-8 here and GBK on disk (UTF-8 when the file starts with a UTF-8 BOM).
  int ReadInteger(std::string_view section, std::string_view key, int default_value) const;
  // ReadInteger of each key of section, from one reading of the file.
  std::vector<int> ReadIntegers(std::string_view section, const std::vector<std::string>& keys,
                                int default_value) const;
  // Text values, UTF-8 here (settings/profile_text.h has the rules). Nothing when the entry is
  // missing or holds no text.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

  // An entry of any section, with an integer or a text value.
  struct Setting {
    Setting(std::string_view section_name, std::string_view key_name,
            std::variant<int, std::string> stored)
        : section(section_name), key(key_name), value(std::move(stored)) {}
    std::string section;
    std::string key;
    std::variant<int, std::string> value;
  };
  // Stores each setting in turn, with one replacement of the file: it ends up with all of them
  // or, after a failure or a crash, none. Throws IniWriteError; the file is then left as it
  // was. Text that cannot be stored so that it reads back as itself is stored as the empty
  // text: an entry holds its text exactly or none. The first replacement of an existing file
  // also removes the temporary files that killed or cut-off replacements left beside it.
  void WriteSettings(const std::vector<Setting>& settings);

 private:
  std::filesystem::path path_;
  bool leftovers_removed_ = false;
};
