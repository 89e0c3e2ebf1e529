#pragma once
// Takes an OSC datagram apart into console commands (osc/osc_command.h) by the address set of
// osc/osc_addresses.h. Bundles are followed to a depth limit, their messages in order; what
// cannot be read or done is refused and counted by reason, and the rest of the datagram goes on
// where its framing still holds. Any bytes at all are safe input: the work and the memory are
// bounded by the datagram's size, which is itself capped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "osc/osc_command.h"

enum class OscRefusal {
  kTruncated,       // framing or an argument runs past its end, or sizes do not add up
  kBadTypeTags,     // no type tags, a type the address cannot take, or the wrong count
  kUnknownAddress,  // not one of the console's addresses
  kOutOfRange,      // a number (in the address or an argument) outside its range, NaN, inf
  kTooDeep,         // bundles nested deeper than kMaxBundleDepth
  kTooLarge,        // a datagram over kMaxDatagramBytes, or more than kMaxCommands in one
};
inline constexpr int kOscRefusalKinds = 6;

// A short English name for logs ("truncated", "bad type tags", ...).
std::string_view OscRefusalName(OscRefusal refusal);

class OscRefusalCounts {
 public:
  void Count(OscRefusal refusal) { ++counts_[static_cast<std::size_t>(refusal)]; }
  std::uint64_t operator[](OscRefusal refusal) const {
    return counts_[static_cast<std::size_t>(refusal)];
  }
  std::uint64_t Total() const;
  bool operator==(const OscRefusalCounts&) const = default;

 private:
  std::array<std::uint64_t, kOscRefusalKinds> counts_{};
};

class OscPacketParser {
 public:
  // Far above what a tablet sends (a page of faders in one bundle is well under 1 KiB), and
  // below UDP's own limit.
  static constexpr std::size_t kMaxDatagramBytes = 32 * 1024;
  // The outermost bundle is depth 1.
  static constexpr int kMaxBundleDepth = 8;
  static constexpr std::size_t kMaxCommands = 1024;

  // The commands of one datagram, in the order its messages come. Refusals are added to
  // Refusals(), one per refused message (or per broken bundle).
  std::vector<OscCommand> Parse(std::span<const std::uint8_t> datagram);
  const OscRefusalCounts& Refusals() const { return refusals_; }

 private:
  void ParseElement(const char* data, std::size_t size, int depth, std::vector<OscCommand>& out);
  void ParseBundle(const char* data, std::size_t size, int depth, std::vector<OscCommand>& out);
  void ParseMessage(const char* data, std::size_t size, std::vector<OscCommand>& out);

  OscRefusalCounts refusals_;
  bool full_ = false;  // this datagram reached kMaxCommands
};
