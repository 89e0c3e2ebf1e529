#pragma once
// A set-channel frame written out byte by byte, independently of the console's frame builder, so
// that a test comparing against it checks the builder too.

#include <cstdint>

#include "protocol/hex.h"

inline Bytes ExpectedSetChannelFrame(int channel, int level) {
  return {0xAC,
          0x25,
          0x26,
          0x0A,
          static_cast<std::uint8_t>(channel >> 8),
          static_cast<std::uint8_t>(channel & 0xFF),
          static_cast<std::uint8_t>(level),
          0x0D};
}
