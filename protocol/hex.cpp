#include "protocol/hex.h"

#include <cstddef>

const std::array<std::string_view, 16> HexDigits = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                    "8", "9", "A", "B", "C", "D", "E", "F"};

namespace {

// Value of a hex digit ("0"-"9", "A"-"F", "a"-"f"), or -1 for any other character.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ByteToHex(int value) {
  const unsigned byte = static_cast<unsigned>(value) & 0xFFu;
  std::string text;
  text.reserve(2);
  text += HexDigits[byte >> 4];
  text += HexDigits[byte & 0x0Fu];
  return text;
}

std::string WordToHex(int value) {
  const unsigned word = static_cast<unsigned>(value) & 0xFFFFu;
  return ByteToHex(static_cast<int>(word >> 8)) + ByteToHex(static_cast<int>(word & 0xFFu));
}

Bytes HexTextToBytes(std::string_view text) {
  // p walks the text once: past characters that are no hex digit, then two characters at a time.
  const std::size_t n = text.size();
  Bytes result;
  result.reserve((n + 1) / 2);  // every byte but a last lone digit takes two characters
  std::size_t p = 0;
  while (p < n) {
    while (p < n && DigitValue(text[p]) < 0) ++p;
    if (p >= n) break;
    const int high = DigitValue(text[p]);
    const int next = p + 1 < n ? DigitValue(text[p + 1]) : -1;
    result.push_back(static_cast<std::uint8_t>(next >= 0 ? high * 16 + next : high));
    p += 2;  // also after a single digit: the character skipped is not a hex digit
  }
  return result;
}

std::string BytesToHexText(const Bytes& bytes) {
  if (bytes.empty()) return {};
  std::string text(bytes.size() * 3 - 1, ' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[3 * i] = HexDigits[bytes[i] >> 4][0];
    text[3 * i + 1] = HexDigits[bytes[i] & 0x0Fu][0];
  }
  return text;
}
