#pragma once
// The looks file, "Looks.ini" beside Config.ini (settings/looks_format.h has its text). Read
// whole; each change replaces the file as Config.ini's writes do: a crash or a refusal leaves
// the file as it was or as changed, never half-written, and touches no line but the look's.

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "settings/looks_format.h"

inline constexpr std::string_view kLooksFileName = "Looks.ini";

// A change the looks do not allow; what() says why, in Chinese, for the operator.
class LookRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LooksRead {
  enum class File {
    kRead,
    kMissing,     // no file: no looks
    kUnreadable,  // something there could not be read (settings/file_reader.h): no looks
    kTooLarge,    // more than kMaxLooksFileBytes: not read, no looks
  };
  File file = File::kMissing;
  ParsedLooks parsed;
};

class LooksFile {
 public:
  explicit LooksFile(std::filesystem::path path);

  // The file beside the settings file config_ini.
  static std::filesystem::path BesideSettings(const std::filesystem::path& config_ini);

  // Never fails: a file that cannot be read reads as no looks, and says so.
  LooksRead Read() const;

  // Stores positions under name: over the look of that name (in its line, keeping its stored
  // name) or as a new look after the last. Throws LookRefused for a name that cannot be stored
  // (settings/look_names.h) or a new look beyond kMaxLooks, and IniWriteError
  // ("Unable to write to <path>") when the system refuses, the file is there but unreadable, or
  // larger than kMaxLooksFileBytes: a file that could not be read whole is never replaced.
  void Save(std::string_view name, const LookPositions& positions);
  // Removes every entry of that name (none: no change, no write). Throws IniWriteError.
  void Remove(std::string_view name);
  // Gives the look from the name to, in its line; throws LookRefused when there is no look from,
  // to cannot be stored or another look has it, and IniWriteError.
  void Rename(std::string_view from, std::string_view to);

 private:
  template <typename Edit>
  void Change(Edit edit);

  std::filesystem::path path_;
  bool leftovers_removed_ = false;
};
