/*
 * Makes, compares and checks access keys, all held to one length and to lowercase hex.
 */
#include "remote/access_key.h"

#include <QRandomGenerator>
#include <array>
#include <cstdint>

#include "remote/remote_message.h"

std::string MakeAccessKey() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  key.reserve(remote_message::kKeyLength);
  for (const quint32 word : words) {
    // Highest nibble first, eight digits a word, so four words fill the 32 digits.
    for (int shift = 28; shift >= 0; shift -= 4) key += kDigits[(word >> shift) & 0xF];
  }
  return key;
}

bool AccessKeyMatches(std::string_view key, std::string_view offered) {
  if (key.size() != remote_message::kKeyLength || offered.size() != key.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Differences are gathered without leaving early, so the loop runs equally long wherever they
    // lie.
    difference |= static_cast<unsigned char>(key[i]) ^ static_cast<unsigned char>(offered[i]);
  }
  return difference == 0;
}

bool IsAccessKey(std::string_view text) {
  if (text.size() != remote_message::kKeyLength) return false;
  for (const char c : text) {
    // Uppercase is refused because keys are compared byte for byte.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
