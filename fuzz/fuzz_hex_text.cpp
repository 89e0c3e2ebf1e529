// libFuzzer target for the hex text codec.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol/hex.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int DigitValue(char c) {
  if (c <= '9') return c - '0';
  if (c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// The conversion's algorithm written down literally, positions counted from 1, as an oracle.
Bytes ReferenceHexTextToBytes(std::string_view text) {
  Bytes result;
  const std::size_t length = text.size();
  auto at = [&](std::size_t position) { return text[position - 1]; };
  std::size_t p = 1;
  while (p <= length) {
    while (p <= length && !IsHexDigit(at(p))) ++p;
    if (p > length) break;
    if (p + 1 <= length && IsHexDigit(at(p + 1))) {
      result.push_back(static_cast<std::uint8_t>(DigitValue(at(p)) * 16 + DigitValue(at(p + 1))));
    } else {
      result.push_back(static_cast<std::uint8_t>(DigitValue(at(p))));
    }
    p += 2;
  }
  return result;
}

// Text of uppercase digit pairs separated by single spaces, as the program produces.
bool IsCanonical(const std::string& text, std::size_t byte_count) {
  if (byte_count == 0) return text.empty();
  if (text.size() != byte_count * 3 - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != ' ') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The codec looks at most two characters ahead, so a longer text finds nothing a shorter one
  // cannot; the cap keeps the executions per second up.
  constexpr std::size_t kMaxText = 1024;
  size = std::min(size, kMaxText);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The input as hex text.
  const Bytes bytes = HexTextToBytes(text);
  Check(bytes.size() <= (size + 1) / 2);
  Check(bytes == ReferenceHexTextToBytes(text));
  // Lower case digits read like upper case ones; other letters stay separators.
  std::string flipped(text);
  for (char& c : flipped) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  Check(HexTextToBytes(flipped) == bytes);
  // What it gives back, written as text, reads back unchanged.
  const std::string canonical = BytesToHexText(bytes);
  Check(IsCanonical(canonical, bytes.size()));
  Check(HexTextToBytes(canonical) == bytes);

  // The input as a byte string.
  const Bytes input(data, data + size);
  const std::string text_of_input = BytesToHexText(input);
  Check(IsCanonical(text_of_input, size));
  Check(HexTextToBytes(text_of_input) == input);
  Check(BytesToHexText(HexTextToBytes(text_of_input)) == text_of_input);

  // ByteToHex and WordToHex of the first four bytes taken as an int.
  if (size >= sizeof(int)) {
    int value;
    std::memcpy(&value, data, sizeof value);
    const unsigned u = static_cast<unsigned>(value);
    const std::string byte_text = ByteToHex(value);
    const std::string word_text = WordToHex(value);
    Check(byte_text.size() == 2 && word_text.size() == 4);
    Check(byte_text == std::string(HexDigits[(u >> 4) & 15]) + std::string(HexDigits[u & 15]));
    Check(word_text.substr(2) == byte_text);
    Check(HexTextToBytes(byte_text) == Bytes{static_cast<std::uint8_t>(u)});
    Check(HexTextToBytes(word_text) ==
          (Bytes{static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)}));
  }
  return 0;
}
