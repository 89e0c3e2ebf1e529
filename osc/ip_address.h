#pragma once
// An IP address as a sender filter sees it, read from what a user types: IPv4 dotted quads and
// IPv6 text (with "::", an IPv4 tail, brackets and a "%zone", which is dropped). An IPv4 address
// is held as IPv6's IPv4-mapped form, so that a dual-stack socket's sender compares equal.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const IpAddress&) const = default;
  auto operator<=>(const IpAddress&) const = default;

  static IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  bool IsV4() const;  // IPv4-mapped
};

std::optional<IpAddress> ParseIpAddress(std::string_view text);
// Dotted quad for IPv4, otherwise full lowercase groups with the longest zero run as "::".
std::string IpAddressText(const IpAddress& address);

bool IsLoopback(const IpAddress& address);  // 127.0.0.0/8, ::1
// This PC or a network that does not leave the site: loopback, 10/8, 172.16/12, 192.168/16,
// 169.254/16, fe80::/10, fc00::/7.
bool IsLocalNetwork(const IpAddress& address);
