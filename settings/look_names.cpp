/*
 * Decides which names a look can carry, when two names are equal and what a new look is called.
 * IsStorableLookName tests the UTF-8 text first and then its GBK form, whichever encoding the
 * looks file has. NextDefaultLookName uses SameLookName to tell whether a number is free.
 */
#include "settings/look_names.h"

#include <algorithm>
#include <optional>

#include "settings/name_encoding.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool IsStorableLookName(std::string_view name) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back()) || name.front() == '[') {
    return false;
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '=') return false;
  }
  // The limit counts GBK bytes: 32 Chinese characters take 96 bytes in UTF-8 but 64 here, and just
  // fit. Decoding again refuses a name whose GBK bytes stand for other text.
  const std::optional<std::string> gbk = ini::EncodeName(name, ini::Encoding::kGbk);
  return gbk && gbk->size() <= kMaxLookNameBytes &&
         ini::DecodeText(*gbk, ini::Encoding::kGbk) == name;
}

bool SameLookName(std::string_view a, std::string_view b) {
  // Bytes of UTF-8's multi-byte characters are all above ASCII: folding byte by byte is safe.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string NextDefaultLookName(const std::vector<std::string>& taken) {
  // Of n + 1 numbers, one is free among n names.
  for (std::size_t number = 1;; ++number) {
    std::string name = std::string(kDefaultLookNamePrefix) + std::to_string(number);
    const bool used = std::any_of(taken.begin(), taken.end(), [&name](const std::string& other) {
      return SameLookName(other, name);
    });
    if (!used) return name;
  }
}
