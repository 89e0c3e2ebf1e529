#pragma once
// Where olad, the Open Lighting Architecture's daemon, takes its clients.

#include <cstdint>
#include <string>

struct OlaAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 9010;  // olad's default RPC port

  std::string Text() const { return host + ":" + std::to_string(port); }
};
