#pragma once
// A seam for script/bench only: the replacement ReplaceFileAtomically makes, with the new file
// and the rename left in the system's cache, so that the bench can show what the flushes cost.
// The settings file itself never uses it.

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace ini {

bool ReplaceFileUnflushed(const std::filesystem::path& target, std::string_view bytes,
                          const struct stat* existing);

}  // namespace ini
