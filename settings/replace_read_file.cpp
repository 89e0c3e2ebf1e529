/*
 * Lets the status of the earlier read decide both the one-time clean-up and whether the file's
 * permissions are passed on.
 */
#include "settings/replace_read_file.h"

#include "settings/atomic_replace.h"

namespace ini {

bool ReplaceReadFile(const std::filesystem::path& target, const FileContent& read,
                     std::string_view updated, bool& leftovers_removed) {
  const bool existed = read.status == FileContent::Status::kRead;
  if (!leftovers_removed && existed) {
    RemoveStaleTemporaryFiles(target);
    // Set before the replacement, so a failed one does not repeat the scan.
    leftovers_removed = true;
  }
  return ReplaceFileAtomically(target, updated, existed ? &read.info : nullptr);
}

}  // namespace ini
