/*
 * Encodes messages as datagrams through oscpack and groups them in order to fit a byte limit.
 * EncodedSize works out the size beforehand, both to decide what fits and to size the fixed
 * buffer, so it has to agree with what Stream writes. PackOscDatagrams fills each datagram with as
 * many of the next messages as fit before starting another.
 */
#include "osc/osc_wire.h"

#include <osc/OscOutboundPacketStream.h>

namespace {

constexpr std::size_t kBundleHeader = 16;  // "#bundle\0" and the time tag
// The outbound stream builds the type tags from the buffer's end and asks for a little room
// beyond the message's own size while it does.
constexpr std::size_t kStreamSlack = 64;

// 5 becomes 8, and 8 stays 8.
std::size_t RoundUp4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

std::size_t EncodedSize(const OscMessage& message) {
  // The address adds its ending zero, the tags a comma and a zero. "/lumoset/page" with one float
  // takes 16 + 4 + 4 = 24 bytes.
  std::size_t size = RoundUp4(message.address.size() + 1) + RoundUp4(message.values.size() + 2);
  for (const OscValue& value : message.values) {
    if (const std::string* text = std::get_if<std::string>(&value)) {
      size += RoundUp4(text->size() + 1);
    } else {
      size += 4;
    }
  }
  return size;
}

void Stream(osc::OutboundPacketStream& stream, const OscMessage& message) {
  stream << osc::BeginMessage(message.address.c_str());
  for (const OscValue& value : message.values) {
    if (const float* f = std::get_if<float>(&value)) {
      stream << *f;
    } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
      stream << static_cast<osc::int32>(*i);
    } else {
      stream << std::get<std::string>(value).c_str();
    }
  }
  stream << osc::EndMessage;
}

OscDatagram Bytes(const osc::OutboundPacketStream& stream) {
  // Copied out, because the stream only points into the caller's local buffer.
  const auto* data = reinterpret_cast<const std::uint8_t*>(stream.Data());
  return OscDatagram(data, data + stream.Size());
}

OscDatagram EncodeBundle(std::span<const OscMessage> messages, std::size_t size) {
  std::vector<char> buffer(size + kStreamSlack);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  stream << osc::BeginBundleImmediate;
  for (const OscMessage& message : messages) Stream(stream, message);
  stream << osc::EndBundle;
  return Bytes(stream);
}

}  // namespace

OscDatagram EncodeOscMessage(const OscMessage& message) {
  std::vector<char> buffer(EncodedSize(message) + kStreamSlack);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  Stream(stream, message);
  return Bytes(stream);
}

std::vector<OscDatagram> PackOscDatagrams(std::span<const OscMessage> messages,
                                          std::size_t max_bytes) {
  std::vector<OscDatagram> out;
  std::size_t first = 0;
  while (first < messages.size()) {
    // Each message in a bundle has a 4-byte size ahead of it. The first is taken without a check
    // against max_bytes, so the loop always moves on.
    std::size_t size = kBundleHeader + 4 + EncodedSize(messages[first]);
    std::size_t end = first + 1;
    while (end < messages.size() && size + 4 + EncodedSize(messages[end]) <= max_bytes) {
      size += 4 + EncodedSize(messages[end]);
      ++end;
    }
    if (end - first == 1) {
      out.push_back(EncodeOscMessage(messages[first]));
    } else {
      out.push_back(EncodeBundle(messages.subspan(first, end - first), size));
    }
    first = end;
  }
  return out;
}
