#pragma once
// The character and line rules the INI readers share (settings/ini_text.h says what they are):
// for the one-entry reads and writes and for the readers of whole sections.

#include <cstddef>
#include <string_view>

#include "settings/name_encoding.h"

namespace ini {

inline constexpr std::size_t kNone = std::string_view::npos;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length of the character at text[i]: 2 for a GBK double-byte character, else 1.
inline std::size_t CharLength(std::string_view text, std::size_t i, Encoding encoding) {
  if (encoding == Encoding::kGbk && i + 1 < text.size() &&
      IsGbkLead(static_cast<unsigned char>(text[i])) &&
      IsGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
    return 2;
  }
  return 1;
}

// Index of the last "]" that is a character of its own, or kNone.
inline std::size_t LastCloseBracket(std::string_view text, Encoding encoding) {
  std::size_t last = kNone;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i, encoding)) {
    if (text[i] == ']') last = i;
  }
  return last;
}

// Where the line that starts at begin ends: its content, and the start of the next line after
// its LF, CR LF or lone CR.
struct LineSpan {
  std::size_t content_end;
  std::size_t next_line;
};

inline LineSpan LineAt(std::string_view file, std::size_t begin) {
  const std::size_t end = file.find_first_of("\r\n", begin);
  if (end == kNone) return {file.size(), file.size()};
  const bool crlf = file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n';
  return {end, end + (crlf ? 2 : 1)};
}

}  // namespace ini
