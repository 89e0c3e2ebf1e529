/*
 * Reads the looks file and rewrites it for single changes to a look. Read turns failures into a
 * status, while Save, Remove and Rename throw. These three hand Change a function that makes new
 * bytes from the file's current ones; Change reads the file afresh, runs the function and replaces
 * the file, so no parsed looks are kept between calls. Names are compared and written in the
 * file's own encoding.
 */
#include "settings/looks_file.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "settings/atomic_replace.h"
#include "settings/file_reader.h"
#include "settings/ini_entries.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"
#include "settings/look_names.h"
#include "settings/look_texts.h"
#include "settings/name_encoding.h"
#include "settings/replace_read_file.h"

namespace {

namespace fs = std::filesystem;

// The message of Config.ini's writes, so that both files fail alike.
[[noreturn]] void ThrowWriteError(const fs::path& path) {
  std::error_code error;
  const fs::path full = fs::absolute(path, error);
  // If the absolute path cannot be had, the path as given is shown. The message takes the path's
  // UTF-8 bytes.
  const std::u8string shown = (error ? path : full).u8string();
  throw IniWriteError("Unable to write to " + std::string(shown.begin(), shown.end()));
}

// Asked before reading, so that a huge file is never read into memory.
bool TooLargeToRead(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // An error here, such as a missing file, counts as not too large: the read that follows then
  // tells missing from unreadable.
  return !error && size > kMaxLooksFileBytes;
}

// The entries of the looks' section stored under the name stored_name, in file order.
std::vector<ini::EntryLine> EntriesNamed(std::string_view file, std::string_view stored_name,
                                         ini::Encoding encoding) {
  const std::string wanted = ini::FoldedName(stored_name, encoding);
  std::vector<ini::EntryLine> named;
  ini::ForEachEntry(file, kLooksSection, [&](const ini::EntryLine& entry) {
    // The size test spares folding keys that cannot match. It relies on folding leaving a name's
    // length unchanged.
    if (entry.key.size() == wanted.size() && ini::FoldedName(entry.key, encoding) == wanted) {
      named.push_back(entry);
    }
  });
  return named;
}

}  // namespace

LooksFile::LooksFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path LooksFile::BesideSettings(const std::filesystem::path& config_ini) {
  // A bare "Config.ini" has an empty parent path, which gives the relative path "Looks.ini".
  return config_ini.parent_path() / kLooksFileName;
}

LooksRead LooksFile::Read() const {
  LooksRead read;
  try {
    if (TooLargeToRead(path_)) {
      read.file = LooksRead::File::kTooLarge;
      return read;
    }
    const ini::FileContent content = ini::ReadRegularFile(path_, /*for_writing=*/false);
    // read.file still has its initial kMissing here, so nothing needs setting.
    if (content.status == ini::FileContent::Status::kMissing) return read;
    if (content.status == ini::FileContent::Status::kUnreadable) {
      read.file = LooksRead::File::kUnreadable;
      return read;
    }
    if (content.bytes.size() > kMaxLooksFileBytes) {  // it grew since it was asked
      read.file = LooksRead::File::kTooLarge;
      return read;
    }
    read.parsed = ParseLooks(content.bytes);
    read.file = LooksRead::File::kRead;
  } catch (const std::exception&) {  // out of memory: reads never fail
    // Starting over drops whatever was filled in before the exception, so that kUnreadable comes
    // with no looks.
    read = LooksRead{};
    read.file = LooksRead::File::kUnreadable;
  }
  return read;
}

// edit(file bytes, their encoding) gives the new bytes, or nothing when nothing changes.
template <typename Edit>
void LooksFile::Change(Edit edit) {
  try {
    // The link's target is what gets replaced, so that a link stays a link.
    const std::optional<fs::path> target = ini::FollowSymlinks(path_);
    // The size is asked of the link's target, the file that is read and replaced below; the
    // message names path_, the path the caller knows.
    if (!target || TooLargeToRead(*target)) ThrowWriteError(path_);
    const ini::FileContent file = ini::ReadRegularFile(*target, /*for_writing=*/true);
    // Never replace a file that is there but could not be read whole: its looks would be lost.
    if (file.status == ini::FileContent::Status::kUnreadable ||
        file.bytes.size() > kMaxLooksFileBytes) {
      ThrowWriteError(path_);
    }
    // A missing file gets this far too, so edit must cope with a file that has no section or
    // entries yet. What edit throws leaves before anything is written.
    const std::optional<std::string> updated = edit(file.bytes, ini::EncodingOf(file.bytes));
    if (!updated) return;
    if (!ini::ReplaceReadFile(*target, file, *updated, leftovers_removed_)) {
      ThrowWriteError(path_);
    }
  } catch (const LookRefused&) {
    // The two rethrows must stand before the std::exception handler, which would otherwise turn a
    // refusal into a write error.
    throw;
  } catch (const IniWriteError&) {
    throw;
  } catch (const std::exception&) {
    ThrowWriteError(path_);  // out of memory
  }
}

void LooksFile::Save(std::string_view name, const LookPositions& positions) {
  // Checked before the file is touched, so a bad name is refused even when the file could not be
  // read.
  if (!IsStorableLookName(name)) throw LookRefused(kLookRefusedBadName);
  const std::string value = LookValueOf(positions);
  Change([&](std::string_view file, ini::Encoding encoding) -> std::optional<std::string> {
    const std::optional<std::string> key = ini::EncodeName(name, encoding);
    if (!key) throw LookRefused(kLookRefusedBadName);
    // Any entry with this name counts as known, also one whose value does not parse: saving over
    // it is not held to the limit.
    const bool known = !EntriesNamed(file, *key, encoding).empty();
    // The file is parsed only for a new name. With 1000 looks loaded, a new one is refused while
    // an existing one can still be stored.
    if (!known && ParseLooks(file).looks.size() >= kMaxLooks) throw LookRefused(kLookRefusedFull);
    return ini::WithValue(file, kLooksSection, *key, value);
  });
}

void LooksFile::Remove(std::string_view name) {
  Change([&](std::string_view file, ini::Encoding encoding) -> std::optional<std::string> {
    const std::optional<std::string> key = ini::EncodeName(name, encoding);
    // A name the file's encoding cannot express is in no entry, so there is nothing to remove.
    if (!key) return std::nullopt;
    const std::vector<ini::EntryLine> entries = EntriesNamed(file, *key, encoding);
    if (entries.empty()) return std::nullopt;
    std::string result;
    result.reserve(file.size());
    std::size_t kept_from = 0;
    // Copies the stretches between the entries, which must come in file order. With entries at
    // bytes 10 to 30 and 50 to 70 of 100, it keeps 0 to 10, 30 to 50 and, after the loop, 70 to
    // 100.
    for (const ini::EntryLine& entry : entries) {
      result.append(file.substr(kept_from, entry.line_begin - kept_from));
      kept_from = entry.line_end;
    }
    result.append(file.substr(kept_from));
    return result;
  });
}

void LooksFile::Rename(std::string_view from, std::string_view to) {
  if (!IsStorableLookName(to)) throw LookRefused(kLookRefusedBadName);
  Change([&](std::string_view file, ini::Encoding encoding) -> std::optional<std::string> {
    const std::optional<std::string> from_key = ini::EncodeName(from, encoding);
    const std::optional<std::string> to_key = ini::EncodeName(to, encoding);
    if (!to_key) throw LookRefused(kLookRefusedBadName);
    const std::vector<ini::EntryLine> entries =
        from_key ? EntriesNamed(file, *from_key, encoding) : std::vector<ini::EntryLine>();
    if (entries.empty()) throw LookRefused(kLookRefusedMissing);
    // from_key holds a value here, since without one entries would be empty and the call refused
    // above. A change of letter case alone, "front" to "Front", is the same look and must not be
    // refused as taken by itself.
    const bool same_look =
        ini::FoldedName(*to_key, encoding) == ini::FoldedName(*from_key, encoding);
    if (!same_look && !EntriesNamed(file, *to_key, encoding).empty()) {
      throw LookRefused(kLookRefusedNameTaken);
    }
    const ini::EntryLine& entry = entries.front();
    // Compared byte for byte, unlike the folded test above, so that a change of case is written
    // but an identical name is not.
    if (entry.key == *to_key) return std::nullopt;
    // Only the key's bytes are swapped; the value and all other lines are copied as they stand.
    std::string result(file.substr(0, entry.key_begin));
    result += *to_key;
    result.append(file.substr(entry.key_begin + entry.key.size()));
    return result;
  });
}
