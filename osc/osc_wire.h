#pragma once
// OscMessage onto the wire through oscpack's outbound stream: one message as a datagram, or a
// beat's messages packed into as few datagrams as a size limit allows (bundles of several,
// a message alone as itself).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "osc/osc_message.h"

using OscDatagram = std::vector<std::uint8_t>;

// Far below any path's MTU, so that a datagram is never split on a local network.
inline constexpr std::size_t kOscDatagramBytes = 1024;

OscDatagram EncodeOscMessage(const OscMessage& message);

// In order; a message larger than max_bytes alone still goes, alone.
std::vector<OscDatagram> PackOscDatagrams(std::span<const OscMessage> messages,
                                          std::size_t max_bytes = kOscDatagramBytes);
