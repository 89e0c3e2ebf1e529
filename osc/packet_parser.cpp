#include "osc/packet_parser.h"

#include <osc/OscException.h>
#include <osc/OscReceivedElements.h>

#include <cstring>
#include <exception>
#include <optional>

#include "osc/message_reader.h"

namespace {

constexpr char kBundleHead[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
constexpr std::size_t kBundleHeader = 16;  // "#bundle\0" and the time tag
// A message of ours takes one or two arguments; more is refused before any is read.
constexpr std::size_t kMaxArguments = 8;

std::size_t RoundUp4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

std::uint32_t BigEndian32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

bool IsBundle(const char* data, std::size_t size) {
  return size >= sizeof kBundleHead && std::memcmp(data, kBundleHead, sizeof kBundleHead) == 0;
}

// The padded length of the string at data within size bytes; 0 when it is not terminated
// there, or its padding is not zeros (oscpack finds a string's end by its padding alone).
std::size_t PaddedString(const char* data, std::size_t size) {
  const void* nul = std::memchr(data, '\0', size);
  if (nul == nullptr) return 0;
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
  const std::size_t padded = RoundUp4(length + 1);
  if (padded > size) return 0;
  for (std::size_t i = length + 1; i < padded; ++i) {
    if (data[i] != '\0') return 0;
  }
  return padded;
}

// Checks what oscpack's reader relies on, for the only types the addresses take: oscpack
// itself does not hold a blob's size to the message, and a refusal here is counted by reason.
// On success, *types holds the type tags without the comma.
std::optional<OscRefusal> CheckLayout(const char* data, std::size_t size, std::string_view* address,
                                      std::string_view* types) {
  if (size == 0 || size % 4 != 0) return OscRefusal::kTruncated;
  // A number in place of the address (SuperCollider's short form) is no address of ours.
  if (data[0] == '\0') return OscRefusal::kUnknownAddress;
  const std::size_t address_bytes = PaddedString(data, size);
  if (address_bytes == 0) return OscRefusal::kTruncated;
  *address = std::string_view(data);
  if (address->empty() || (*address)[0] != '/') return OscRefusal::kUnknownAddress;
  if (address_bytes == size) {  // no type tags at all: an old sender's message with no arguments
    *types = {};
    return std::nullopt;
  }
  const char* tags = data + address_bytes;
  if (*tags != ',') return OscRefusal::kBadTypeTags;
  const std::size_t tag_bytes = PaddedString(tags, size - address_bytes);
  if (tag_bytes == 0) return OscRefusal::kTruncated;
  *types = std::string_view(tags + 1);
  if (types->size() > kMaxArguments) return OscRefusal::kBadTypeTags;
  std::size_t argument_bytes = 0;
  for (const char tag : *types) {
    switch (tag) {
      case 'i':
      case 'f':
        argument_bytes += 4;
        break;
      case 'h':
      case 'd':
        argument_bytes += 8;
        break;
      case 'T':
      case 'F':
        break;
      default:
        return OscRefusal::kBadTypeTags;
    }
  }
  if (address_bytes + tag_bytes + argument_bytes > size) return OscRefusal::kTruncated;
  return std::nullopt;
}

}  // namespace

std::string_view OscRefusalName(OscRefusal refusal) {
  switch (refusal) {
    case OscRefusal::kTruncated:
      return "truncated";
    case OscRefusal::kBadTypeTags:
      return "bad type tags";
    case OscRefusal::kUnknownAddress:
      return "unknown address";
    case OscRefusal::kOutOfRange:
      return "out of range";
    case OscRefusal::kTooDeep:
      return "too deep";
    case OscRefusal::kTooLarge:
      return "too large";
  }
  return "unknown";
}

std::uint64_t OscRefusalCounts::Total() const {
  std::uint64_t total = 0;
  for (const std::uint64_t n : counts_) total += n;
  return total;
}

std::vector<OscCommand> OscPacketParser::Parse(std::span<const std::uint8_t> datagram) {
  std::vector<OscCommand> out;
  full_ = false;
  if (datagram.size() > kMaxDatagramBytes) {
    refusals_.Count(OscRefusal::kTooLarge);
    return out;
  }
  ParseElement(reinterpret_cast<const char*>(datagram.data()), datagram.size(), 0, out);
  return out;
}

void OscPacketParser::ParseElement(const char* data, std::size_t size, int depth,
                                   std::vector<OscCommand>& out) {
  if (full_) return;
  if (IsBundle(data, size)) {
    ParseBundle(data, size, depth + 1, out);
  } else {
    ParseMessage(data, size, out);
  }
}

void OscPacketParser::ParseBundle(const char* data, std::size_t size, int depth,
                                  std::vector<OscCommand>& out) {
  if (depth > kMaxBundleDepth) {
    refusals_.Count(OscRefusal::kTooDeep);
    return;
  }
  if (size < kBundleHeader || size % 4 != 0) {
    refusals_.Count(OscRefusal::kTruncated);
    return;
  }
  // The time tag is not waited for: the console acts on arrival.
  std::size_t at = kBundleHeader;
  while (at < size && !full_) {
    if (size - at < 4) {
      refusals_.Count(OscRefusal::kTruncated);
      return;
    }
    const std::uint32_t element = BigEndian32(data + at);
    at += 4;
    if (element % 4 != 0 || element > size - at) {
      // Past this point the framing cannot be trusted: the rest of this bundle is dropped.
      refusals_.Count(OscRefusal::kTruncated);
      return;
    }
    if (element == 0) {
      refusals_.Count(OscRefusal::kTruncated);
    } else {
      ParseElement(data + at, element, depth, out);
    }
    at += element;
  }
}

void OscPacketParser::ParseMessage(const char* data, std::size_t size,
                                   std::vector<OscCommand>& out) {
  std::string_view address;
  std::string_view types;
  if (const std::optional<OscRefusal> refusal = CheckLayout(data, size, &address, &types)) {
    refusals_.Count(*refusal);
    return;
  }
  OscArgument arguments[kMaxArguments];
  std::size_t count = 0;
  try {
    const osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    const osc::ReceivedMessage message(packet);
    for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd() && count < kMaxArguments;
         ++it) {
      OscArgument& a = arguments[count++];
      a = OscArgument{it->TypeTag(), 0, 0.0};
      switch (a.tag) {
        case 'i':
          a.integer = it->AsInt32Unchecked();
          break;
        case 'h':
          a.integer = it->AsInt64Unchecked();
          break;
        case 'f':
          a.real = it->AsFloatUnchecked();
          break;
        case 'd':
          a.real = it->AsDoubleUnchecked();
          break;
        default:
          break;
      }
    }
  } catch (const std::exception&) {  // osc::Exception and its kind
    refusals_.Count(OscRefusal::kTruncated);
    return;
  }
  const OscReading reading = ReadOscMessage(address, std::span(arguments, count));
  if (const OscRefusal* refusal = std::get_if<OscRefusal>(&reading)) {
    refusals_.Count(*refusal);
  } else if (const OscCommand* command = std::get_if<OscCommand>(&reading)) {
    if (out.size() >= kMaxCommands) {
      refusals_.Count(OscRefusal::kTooLarge);
      full_ = true;
      return;
    }
    out.push_back(*command);
  }
}
