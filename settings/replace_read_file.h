#pragma once
// Replacing a settings file with an edit of what was read from it: the one way every file
// beside the program is changed.

#include <filesystem>
#include <string_view>

#include "settings/file_reader.h"

namespace ini {

// Replaces target (read as read) with updated, keeping the permissions of the file read. The
// first replacement of a file that was there also removes what killed replacements left
// beside it (leftovers_removed records it); without the file a leftover may hold the only
// copy of the settings (a power cut between the two steps of a rename on exFAT), so it stays
// for the operator to look at. False when the replacement failed.
bool ReplaceReadFile(const std::filesystem::path& target, const FileContent& read,
                     std::string_view updated, bool& leftovers_removed);

}  // namespace ini
