#pragma once
// Text values: what an entry holding text (a port name, a typed rate) stores and reads back.
//
// A text entry holds its value exactly or nothing. Text that could not read back as itself is
// no text to store: characters the file's encoding lacks, control characters (CR and LF would
// end the line), more than kMaxTextLength bytes in that encoding. Blanks at the ends and
// surrounding quotes, which the profile rules drop when reading, are kept by storing the text in
// quotes. Reading applies the same rules, so a stored value that is no such text reads as none.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/name_encoding.h"

namespace ini {

// Longer than any port name or rate; far below the 2047-byte cut of the profile rules.
inline constexpr std::size_t kMaxTextLength = 255;

// The value as the file stores it, or nothing for text that cannot be stored. utf8 is UTF-8.
std::optional<std::string> StoredTextOf(std::string_view utf8, Encoding encoding);

// The text (UTF-8) that a stored value, as FindStoredValue gives it, holds; nothing when it
// holds no text.
std::optional<std::string> TextOf(std::string_view stored_value, Encoding encoding);

}  // namespace ini
