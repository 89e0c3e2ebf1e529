#pragma once
// The names of the temporary files a replacement writes beside its target, on both systems:
// "<name>.tmp" and six letters or digits. Leftovers are recognised by exactly this form.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace ini {

inline constexpr std::size_t kSuffixLength = 6;
inline constexpr std::string_view kSuffixAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// True when candidate's file name is target's followed by ".tmp" and kSuffixLength characters
// of kSuffixAlphabet, compared as the system spells names (no case folding).
bool IsOwnTemporaryName(const std::filesystem::path& candidate,
                        const std::filesystem::path& target);

// The folder target sits in; "." for a bare file name.
std::filesystem::path DirectoryOf(const std::filesystem::path& target);

}  // namespace ini
