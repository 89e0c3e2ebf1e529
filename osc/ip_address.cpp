/*
 * Turns address text into sixteen bytes and back, and tells whether an address is loopback or on a
 * local network. ParseIpAddress strips brackets, then picks the IPv4 or IPv6 reader by whether a
 * colon is present. Both readers end in the same 16-byte form, with IPv4 held behind a fixed
 * twelve-byte prefix. IsV4 tests that prefix, and the text and network checks branch on it to know
 * which bytes matter. A failed parse gives nullopt, never a partly filled address.
 */
#include "osc/ip_address.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 12> kV4Mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::optional<std::array<std::uint8_t, 4>> ParseV4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  std::size_t part = 0;
  std::size_t at = 0;
  while (true) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // At most three digits keeps value at 999 or less, so the sum below cannot overflow. No digits
    // at all catches empty text, "1..2" and a trailing dot.
    const std::size_t digits = end - at;
    // No leading zeros: "010" reads as octal to some tools and as ten to others.
    if (digits == 0 || digits > 3 || (digits > 1 && text[at] == '0')) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
    if (value > 255) return std::nullopt;
    out[part++] = static_cast<std::uint8_t>(value);
    if (end == text.size()) break;
    // A fourth part has to end the text. Going on after it, as in "1.2.3.4.5", would write past
    // out.
    if (text[end] != '.' || part == 4) return std::nullopt;
    at = end + 1;
  }
  if (part != 4) return std::nullopt;
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups of one side of "::" into 16-bit words; an IPv4 tail is allowed when tail_ok.
bool ParseGroups(std::string_view text, bool tail_ok, std::vector<std::uint16_t>& words) {
  // An empty side is valid: "::1" has no head and "::" has neither side. Without a "::", ParseV6
  // refuses the empty result by its count of eight.
  if (text.empty()) return true;
  std::size_t at = 0;
  while (true) {
    const std::size_t colon = text.find(':', at);
    const std::string_view group =
        text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
    // Only the last group can be an IPv4 tail, as no colon may follow it.
    if (colon == std::string_view::npos && tail_ok && group.find('.') != std::string_view::npos) {
      const auto v4 = ParseV4(group);
      if (!v4) return false;
      words.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
      words.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
      return true;
    }
    // A single colon at either end leaves an empty group. Four hex digits at most keep value
    // within 16 bits.
    if (group.empty() || group.size() > 4) return false;
    unsigned value = 0;
    for (const char c : group) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    words.push_back(static_cast<std::uint16_t>(value));
    // Stops long input early. An IPv4 tail returns before this check and can leave ten words,
    // which ParseV6's own counts refuse.
    if (words.size() > 8) return false;
    if (colon == std::string_view::npos) return true;
    at = colon + 1;
  }
}

std::optional<IpAddress> ParseV6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    if (!ParseGroups(text, true, head) || head.size() != 8) return std::nullopt;
  } else {
    // Searching from gap + 1 also finds the overlapping pair in ":::".
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    // At most seven written groups, so "::" stands for at least one zero group.
    if (!ParseGroups(text.substr(0, gap), false, head) ||
        !ParseGroups(text.substr(gap + 2), true, tail) || head.size() + tail.size() > 7) {
      return std::nullopt;
    }
  }
  IpAddress out;
  for (std::size_t i = 0; i < head.size(); ++i) {
    out.bytes[2 * i] = static_cast<std::uint8_t>(head[i] >> 8);
    out.bytes[2 * i + 1] = static_cast<std::uint8_t>(head[i] & 0xff);
  }
  // The tail is set against the end: in "fe80::1" its one word goes to index 7, bytes 14 and 15.
  // The bytes between head and tail keep their initial zeros.
  const std::size_t first_tail = 8 - tail.size();
  for (std::size_t i = 0; i < tail.size(); ++i) {
    out.bytes[2 * (first_tail + i)] = static_cast<std::uint8_t>(tail[i] >> 8);
    out.bytes[2 * (first_tail + i) + 1] = static_cast<std::uint8_t>(tail[i] & 0xff);
  }
  return out;
}

}  // namespace

IpAddress IpAddress::V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress out;
  for (std::size_t i = 0; i < kV4Mapped.size(); ++i) out.bytes[i] = kV4Mapped[i];
  out.bytes[12] = a;
  out.bytes[13] = b;
  out.bytes[14] = c;
  out.bytes[15] = d;
  return out;
}

bool IpAddress::IsV4() const {
  for (std::size_t i = 0; i < kV4Mapped.size(); ++i) {
    if (bytes[i] != kV4Mapped[i]) return false;
  }
  return true;
}

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  // Brackets go only as a pair; a lone one stays in the text and fails the parse.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.find(':') == std::string_view::npos) {
    const auto v4 = ParseV4(text);
    if (!v4) return std::nullopt;
    return IpAddress::V4((*v4)[0], (*v4)[1], (*v4)[2], (*v4)[3]);
  }
  // "fe80::1%eth0" reads as fe80::1, while a "%" with nothing after it is refused.
  const std::size_t zone = text.find('%');
  if (zone != std::string_view::npos) {
    if (zone + 1 == text.size()) return std::nullopt;
    text = text.substr(0, zone);
  }
  return ParseV6(text);
}

std::string IpAddressText(const IpAddress& address) {
  char buffer[64];
  const auto& b = address.bytes;
  if (address.IsV4()) {
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
    return buffer;
  }
  unsigned words[8];
  for (int i = 0; i < 8; ++i) words[i] = (unsigned{b[2 * i]} << 8) | b[2 * i + 1];
  int best = -1;
  int best_length = 1;  // a single zero group is written out
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && words[j] == 0) ++j;
    // Strictly longer, so the first of two equal runs is the one shortened.
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += "::";
      // The loop's own ++i takes the last step: a run of three at 2 sets i to 4, and the next
      // group is 5.
      i += best_length - 1;
      continue;
    }
    // The "::" already ends in a colon, so the group after it gets none.
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(buffer, sizeof buffer, "%x", words[i]);
    out += buffer;
  }
  return out;
}

bool IsLoopback(const IpAddress& address) {
  if (address.IsV4()) return address.bytes[12] == 127;
  IpAddress one;
  one.bytes[15] = 1;
  return address == one;
}

bool IsLocalNetwork(const IpAddress& address) {
  if (IsLoopback(address)) return true;
  const auto& b = address.bytes;
  if (address.IsV4()) {
    // The mask keeps the top four bits, so the second byte after 172 may be 16 to 31.
    return b[12] == 10 || (b[12] == 172 && (b[13] & 0xf0) == 16) ||
           (b[12] == 192 && b[13] == 168) || (b[12] == 169 && b[13] == 254);
  }
  // The masks ignore the low bits: fe80 to febf is link-local, and a first byte of fc or fd is
  // unique local.
  return (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) || (b[0] & 0xfe) == 0xfc;
}
