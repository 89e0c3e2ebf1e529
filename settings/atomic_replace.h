#pragma once
// Replacing a file whole: a crash or kill at any instant leaves the old or the new file.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace ini {

// The file a path names once symbolic links in its last component are followed (the link's
// target, even when that does not exist yet), so that replacing it keeps the link a link.
// Nothing for a loop of links or an unreadable link.
std::optional<std::filesystem::path> FollowSymlinks(const std::filesystem::path& path);

// Writes bytes to a new file "<name>.tmpXXXXXX" (six letters or digits) beside target, flushes
// it to the disk, renames it over target and flushes the directory, so that the new bytes and
// the rename are on the disk when it returns. The new file gets the
// permissions (and, where allowed, the owner) of existing, the file it replaces; with no
// existing file it is created as any new file (0666 less the umask). False on any failure; up
// to the rename the temporary file is then removed and target is as it was, and when only the
// directory's flush fails (an I/O error) target already holds the new bytes.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const struct stat* existing);

// Removes the temporary files a replacement of target left behind when it was killed or the
// power failed: regular files beside target named exactly "<name>.tmp" and six letters or
// digits, last changed more than kStaleTemporaryAgeSeconds ago (a younger one may be another
// program's replacement under way). Nothing else is ever removed; failures are ignored.
inline constexpr int kStaleTemporaryAgeSeconds = 60;
void RemoveStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace ini
