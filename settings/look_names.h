#pragma once
// What a look may be called: the names the looks file can hold, the names a new look gets, and
// the one name kept for the console's own use. Names are UTF-8 here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A new look is called this followed by a number: 场景1, 场景2, ...
inline constexpr std::string_view kDefaultLookNamePrefix = "场景";
// The look the console stores before it clears every channel, so that the picture can be had
// back; the operator does not give it to a look of their own.
inline constexpr std::string_view kBeforeClearLookName = "清空前";
// In GBK: 32 Chinese characters or 64 ASCII ones.
inline constexpr std::size_t kMaxLookNameBytes = 64;

// Whether name can be a look's name in the looks file and read back as itself: not empty, no
// blank at either end, no control character, no "=", not starting with "[", every character
// one that GBK has, at most kMaxLookNameBytes in GBK.
bool IsStorableLookName(std::string_view name);

// Whether two names name the same look: they compare without regard to ASCII letter case, as
// the file's keys do.
bool SameLookName(std::string_view a, std::string_view b);

// kDefaultLookNamePrefix followed by the lowest number from 1 up that names no look of taken.
std::string NextDefaultLookName(const std::vector<std::string>& taken);
