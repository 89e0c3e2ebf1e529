/*
 * Encodes typed arguments into OSC messages and bundles as plain byte vectors, and reads addresses
 * back out of a datagram. Message() streams into a scratch buffer through StreamMessage(), and
 * Packet() copies the bytes out so that they outlive it. The result can be sent alone or handed to
 * Bundle(), which returns the same type, so bundles can be nested.
 */
#pragma once
// OSC datagrams for the tests, built with oscpack's outbound stream as an app would send them.

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using OscTestArg = std::variant<std::int32_t, float, double, std::int64_t, bool, std::string>;
using Bytes = std::vector<std::uint8_t>;

inline void StreamMessage(osc::OutboundPacketStream& stream, const std::string& address,
                          const std::vector<OscTestArg>& args) {
  stream << osc::BeginMessage(address.c_str());
  for (const OscTestArg& arg : args) {
    std::visit(
        [&stream](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The casts to oscpack's own integer types pick the overload, and so the type tag,
          // whatever types the platform's typedefs name.
          if constexpr (std::is_same_v<T, std::int32_t>) {
            stream << static_cast<osc::int32>(v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            stream << static_cast<osc::int64>(v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            stream << v.c_str();
          } else {
            stream << v;
          }
        },
        arg);
  }
  stream << osc::EndMessage;
}

inline Bytes Packet(const osc::OutboundPacketStream& stream) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(stream.Data());
  return Bytes(data, data + stream.Size());
}

inline Bytes Message(const std::string& address, const std::vector<OscTestArg>& args = {}) {
  // The 1024 bytes must hold the type tags, the arguments and their padding, since only the
  // address adds room; oscpack throws when the buffer is full.
  std::vector<char> buffer(1024 + address.size());
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  StreamMessage(stream, address, args);
  return Packet(stream);
}

// A bundle of raw elements (messages or bundles, already encoded), immediate time tag.
inline Bytes Bundle(const std::vector<Bytes>& elements) {
  Bytes out = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const Bytes& e : elements) {
    // Each element follows its size, big-endian: Message("/lumoset/page/next") is 24 bytes, 20 of
    // padded address and 4 of empty type tags, so 0, 0, 0, 24 goes before it.
    const auto size = static_cast<std::uint32_t>(e.size());
    out.push_back(static_cast<std::uint8_t>(size >> 24));
    out.push_back(static_cast<std::uint8_t>(size >> 16));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// The addresses of the messages a datagram holds: itself, or the elements of its bundle.
inline std::vector<std::string> AddressesIn(const char* data, std::size_t size) {
  const osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
  if (packet.IsMessage()) return {osc::ReceivedMessage(packet).AddressPattern()};
  std::vector<std::string> addresses;
  const osc::ReceivedBundle bundle(packet);
  for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
    // Every element is read as a message; a bundle inside the bundle is not descended into.
    addresses.push_back(osc::ReceivedMessage(*e).AddressPattern());
  }
  return addresses;
}
