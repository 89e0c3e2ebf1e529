#pragma once
// Follows what the server itself writes on a WebSocket connection (the handshake's answer, then
// unmasked frames) and counts the control frames in it. The socket answers every ping with a
// pong on its own, so counting the pongs is how pings reach the rate limit.

#include <cstdint>
#include <string_view>

class ControlFrameCounter {
 public:
  // The next bytes written; returns how many control frames began in them.
  int Feed(std::string_view bytes);

 private:
  enum class Stage { kHandshake, kFirstByte, kLength, kExtendedLength, kPayload };
  Stage stage_ = Stage::kHandshake;
  int handshake_matched_ = 0;  // bytes of "\r\n\r\n" matched
  int extended_left_ = 0;
  std::uint64_t payload_left_ = 0;
};
