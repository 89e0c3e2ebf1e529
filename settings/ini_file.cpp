#include "settings/ini_file.h"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "settings/atomic_replace.h"
#include "settings/file_reader.h"
#include "settings/ini_text.h"
#include "settings/name_encoding.h"
#include "settings/profile_integer.h"

namespace {

// The section and key as the file stores them, or nothing for names the file cannot hold
// (not convertible, empty, or with characters that would break the line apart).
struct StoredNames {
  std::string section;
  std::string key;
};

std::optional<StoredNames> NamesInFile(std::string_view section, std::string_view key,
                                       ini::Encoding encoding) {
  std::optional<std::string> stored_section = ini::EncodeName(ini::TrimName(section), encoding);
  std::optional<std::string> stored_key = ini::EncodeName(ini::TrimName(key), encoding);
  if (!stored_section || !stored_key || !ini::IsStorableSection(*stored_section) ||
      !ini::IsStorableKey(*stored_key)) {
    return std::nullopt;
  }
  return StoredNames{std::move(*stored_section), std::move(*stored_key)};
}

[[noreturn]] void ThrowWriteError(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // UTF-8 on every system, as every other message (string() is the ANSI code page on Windows).
  const std::u8string shown = (error ? path : full).u8string();
  throw IniWriteError("Unable to write to " + std::string(shown.begin(), shown.end()));
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  try {
    const ini::FileContent file = ini::ReadRegularFile(path_, /*for_writing=*/false);
    if (file.status != ini::FileContent::Status::kRead) return defaultValue;
    const std::optional<StoredNames> names = NamesInFile(section, key, ini::EncodingOf(file.bytes));
    if (!names) return defaultValue;
    const std::optional<std::string_view> stored =
        ini::FindStoredValue(file.bytes, names->section, names->key);
    if (!stored) return defaultValue;
    return ini::ParseProfileInteger(ini::ProfileStringOf(*stored)).value_or(defaultValue);
  } catch (const std::exception&) {
    return defaultValue;  // out of memory: reads never fail
  }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  const Entry entry{std::string(key), value};
  WriteIntegers(section, std::span(&entry, 1));
}

void IniFile::WriteIntegers(std::string_view section, std::span<const Entry> entries) {
  try {
    // The link's target is what gets replaced, so that a link stays a link.
    const std::optional<std::filesystem::path> target = ini::FollowSymlinks(path_);
    if (!target) ThrowWriteError(path_);
    const ini::FileContent file = ini::ReadRegularFile(*target, /*for_writing=*/true);
    // Never replace a file that is there but could not be read: its other entries would be lost.
    if (file.status == ini::FileContent::Status::kUnreadable) ThrowWriteError(path_);
    const ini::Encoding encoding = ini::EncodingOf(file.bytes);
    std::optional<std::string> updated;
    for (const Entry& entry : entries) {
      const std::optional<StoredNames> names = NamesInFile(section, entry.key, encoding);
      if (!names) ThrowWriteError(path_);
      std::optional<std::string> next = ini::WithValue(
          updated ? *updated : file.bytes, names->section, names->key, std::to_string(entry.value));
      if (next) updated = std::move(next);
    }
    if (!updated) return;  // every value is stored already: no write at all
    const bool existed = file.status == ini::FileContent::Status::kRead;
    if (!ini::ReplaceFileAtomically(*target, *updated, existed ? &file.info : nullptr)) {
      ThrowWriteError(path_);
    }
  } catch (const IniWriteError&) {
    throw;
  } catch (const std::exception&) {
    ThrowWriteError(path_);  // out of memory
  }
}
