/*
 * Reads an entry's text as a 32-bit integer, choosing hexadecimal or decimal by its prefix; a
 * failed hexadecimal reading is not tried again as decimal.
 */
#include "settings/profile_integer.h"

#include "settings/whole_number.h"

namespace ini {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Tested after each digit, so value stays far below 64-bit overflow however long the text;
    // leading zeros do no harm.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // Keeps the bit pattern: FFFFFFFF becomes -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  if (!text.empty() && text[0] == '$') return ParseHex(text.substr(1));
  return ParseWholeNumber(text);
}

}  // namespace ini
