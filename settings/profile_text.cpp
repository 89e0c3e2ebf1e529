#include "settings/profile_text.h"

#include "settings/ini_text.h"

namespace ini {
namespace {

bool HasControlCharacter(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool IsBlankOrQuote(char c) { return c == ' ' || c == '"' || c == '\''; }

}  // namespace

std::optional<std::string> StoredTextOf(std::string_view utf8, Encoding encoding) {
  if (HasControlCharacter(utf8)) return std::nullopt;
  std::optional<std::string> stored = EncodeName(utf8, encoding);
  if (!stored || stored->size() > kMaxTextLength) return std::nullopt;
  // Quotes around it keep what reading would drop: blanks at the ends, and quotes that match.
  if (!stored->empty() && (IsBlankOrQuote(stored->front()) || IsBlankOrQuote(stored->back()))) {
    *stored = '"' + *stored + '"';
  }
  // Whatever the encoding does with a character, what is stored must read back as utf8.
  if (TextOf(*stored, encoding) != utf8) return std::nullopt;
  return stored;
}

std::optional<std::string> TextOf(std::string_view stored_value, Encoding encoding) {
  const std::string_view text = ProfileStringOf(stored_value);
  if (text.size() > kMaxTextLength || HasControlCharacter(text)) return std::nullopt;
  return DecodeText(text, encoding);
}

}  // namespace ini
