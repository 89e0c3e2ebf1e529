// Removing what killed replacements left behind, the same on both systems.
#include <chrono>
#include <system_error>

#include "settings/atomic_replace.h"
#include "settings/temporary_name.h"

namespace ini {

bool IsOwnTemporaryName(const std::filesystem::path& candidate,
                        const std::filesystem::path& target) {
  using String = std::filesystem::path::string_type;
  const String prefix = target.filename().native() + std::filesystem::path(".tmp").native();
  const String name = candidate.filename().native();
  if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    // Wide or narrow, only the ASCII letters and digits of the alphabet count.
    const auto code = static_cast<unsigned long>(name[i]);
    if (code > 0x7F || kSuffixAlphabet.find(static_cast<char>(code)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
  const std::filesystem::path parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const auto oldest_kept =
      fs::file_time_type::clock::now() - std::chrono::seconds(kStaleTemporaryAgeSeconds);
  std::error_code error;
  for (fs::directory_iterator it(DirectoryOf(target), error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& path = it->path();
    if (!IsOwnTemporaryName(path, target)) continue;
    std::error_code status_error;
    // symlink_status: a link of that name is no file of ours, and is never followed.
    if (fs::symlink_status(path, status_error).type() != fs::file_type::regular) continue;
    const fs::file_time_type changed = fs::last_write_time(path, status_error);
    if (status_error || changed >= oldest_kept) continue;
    fs::remove(path, status_error);
  }
}

}  // namespace ini
