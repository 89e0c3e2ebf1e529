#pragma once
// The number rules that ReadInteger applies to an entry's text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ini {

// The whole text as a 32-bit integer, or nothing:
// - "0x"/"0X" and at least one more character: the rest is hexadecimal;
// - "$" followed by hexadecimal;
// - otherwise decimal with an optional "+" or "-", in -2147483648..2147483647.
// Hexadecimal is a 32-bit pattern: up to FFFFFFFF, 80000000..FFFFFFFF read as negative
// (as Windows programs read them); more than 32 bits is no number. A sign before hexadecimal
// ("-$10", "-0x10") and anything else, blanks included, make no number.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace ini
