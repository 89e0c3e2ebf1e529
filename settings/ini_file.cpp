#include "settings/ini_file.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/atomic_replace.h"
#include "settings/file_reader.h"
#include "settings/ini_entries.h"
#include "settings/ini_text.h"
#include "settings/name_encoding.h"
#include "settings/profile_integer.h"
#include "settings/profile_text.h"
#include "settings/replace_read_file.h"

namespace {

// The section and key as the file stores them, or nothing for names the file cannot hold
// (not convertible, empty, or with characters that would break the line apart).
struct StoredNames {
  std::string section;
  std::string key;
};

std::optional<StoredNames> NamesInFile(std::string_view section, std::string_view key,
                                       ini::Encoding encoding) {
  std::optional<std::string> stored_section = ini::EncodeName(ini::TrimBlanks(section), encoding);
  std::optional<std::string> stored_key = ini::EncodeName(ini::TrimBlanks(key), encoding);
  if (!stored_section || !stored_key || !ini::IsStorableSection(*stored_section) ||
      !ini::IsStorableKey(*stored_key)) {
    return std::nullopt;
  }
  return StoredNames{std::move(*stored_section), std::move(*stored_key)};
}

// The entry's stored value as take(stored bytes, the file's encoding) reads it; nothing when the
// file, the entry or a name the file can hold is missing.
template <typename Take>
auto ReadStoredValue(const std::filesystem::path& path, std::string_view section,
                     std::string_view key, Take take)
    -> decltype(take(std::string_view(), ini::Encoding::kGbk)) {
  const ini::FileContent file = ini::ReadRegularFile(path, /*for_writing=*/false);
  if (file.status != ini::FileContent::Status::kRead) return std::nullopt;
  const ini::Encoding encoding = ini::EncodingOf(file.bytes);
  const std::optional<StoredNames> names = NamesInFile(section, key, encoding);
  if (!names) return std::nullopt;
  const std::optional<std::string_view> stored =
      ini::FindStoredValue(file.bytes, names->section, names->key);
  if (!stored) return std::nullopt;
  return take(*stored, encoding);
}

// The value as the file stores it.
std::string StoredValueOf(const std::variant<int, std::string>& value, ini::Encoding encoding) {
  if (const int* number = std::get_if<int>(&value)) return std::to_string(*number);
  return ini::StoredTextOf(std::get<std::string>(value), encoding).value_or(std::string());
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

int IniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  try {
    return ReadStoredValue(path_, section, key,
                           [](std::string_view stored, ini::Encoding) {
                             return ini::ParseProfileInteger(ini::ProfileStringOf(stored));
                           })
        .value_or(default_value);
  } catch (const std::exception&) {
    return default_value;  // out of memory: reads never fail
  }
}

// One pass over the section: the first entry of each name, as FindStoredValue would find it.
std::vector<int> IniFile::ReadIntegers(std::string_view section,
                                       const std::vector<std::string>& keys,
                                       int default_value) const {
  std::vector<int> values(keys.size(), default_value);
  try {
    const ini::FileContent file = ini::ReadRegularFile(path_, /*for_writing=*/false);
    if (file.status != ini::FileContent::Status::kRead) return values;
    const ini::Encoding encoding = ini::EncodingOf(file.bytes);
    std::optional<std::string> stored_section;
    std::vector<std::optional<std::string>> folded_keys(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::optional<StoredNames> names = NamesInFile(section, keys[i], encoding);
      if (!names) continue;
      stored_section = names->section;
      folded_keys[i] = ini::FoldedName(names->key, encoding);
    }
    if (!stored_section) return values;
    std::unordered_map<std::string, std::string_view> first_values;
    ini::ForEachEntry(file.bytes, *stored_section, [&](const ini::EntryLine& entry) {
      first_values.try_emplace(ini::FoldedName(entry.key, encoding), entry.value);
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!folded_keys[i]) continue;
      const auto found = first_values.find(*folded_keys[i]);
      if (found == first_values.end()) continue;
      values[i] =
          ini::ParseProfileInteger(ini::ProfileStringOf(found->second)).value_or(default_value);
    }
  } catch (const std::exception&) {
    std::fill(values.begin(), values.end(), default_value);  // out of memory: reads never fail
  }
  return values;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  try {
    return ReadStoredValue(path_, section, key,
                           [](std::string_view stored, ini::Encoding encoding) {
                             return ini::TextOf(stored, encoding);
                           });
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: reads never fail
  }
}

void IniFile::WriteSettings(const std::vector<Setting>& settings) {
  try {
    // The link's target is what gets replaced, so that a link stays a link.
    const std::optional<std::filesystem::path> target = ini::FollowSymlinks(path_);
    if (!target) ThrowWriteError(path_);
    const ini::FileContent file = ini::ReadRegularFile(*target, /*for_writing=*/true);
    // Never replace a file that is there but could not be read: its other entries would be lost.
    if (file.status == ini::FileContent::Status::kUnreadable) ThrowWriteError(path_);
    const ini::Encoding encoding = ini::EncodingOf(file.bytes);
    std::optional<std::string> updated;
    for (const Setting& setting : settings) {
      const std::optional<StoredNames> names = NamesInFile(setting.section, setting.key, encoding);
      if (!names) ThrowWriteError(path_);
      std::optional<std::string> next =
          ini::WithValue(updated ? *updated : file.bytes, names->section, names->key,
                         StoredValueOf(setting.value, encoding));
      if (next) updated = std::move(next);
    }
    if (!updated) return;  // every value is stored already: no write at all
    if (!ini::ReplaceReadFile(*target, file, *updated, leftovers_removed_)) {
      ThrowWriteError(path_);
    }
  } catch (const IniWriteError&) {
    throw;
  } catch (const std::exception&) {
    ThrowWriteError(path_);  // out of memory
  }
}
