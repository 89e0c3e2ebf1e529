#pragma once
// A whole number written out in decimal: the baud selector's text and a stored decimal value
// are read by the same rule.

#include <cstdint>
#include <optional>
#include <string_view>

// An optional sign followed by decimal digits, nothing else, within the 32-bit signed range;
// nothing for any other text (empty, blanks, hex, out of range, digits other than 0-9).
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);
