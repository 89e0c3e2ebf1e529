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

// Writes bytes to a new file "<name>.tmpXXXXXX" beside target, flushes it to the disk and
// renames it over target. The new file gets the permissions (and, where allowed, the owner) of
// existing, the file it replaces; with no existing file it is created as any new file (0666
// less the umask). False on any failure; the temporary file is then removed and target is as
// it was.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const struct stat* existing);

}  // namespace ini
