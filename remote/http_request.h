#pragma once
// The head of an HTTP/1.x request, read with fixed bounds: the request line and the headers
// (at most kMaxHeadBytes, ended by an empty line), of which only the ones the remote needs are
// kept. A body is never read: the remote serves no request that carries one.

#include <cstddef>
#include <string>
#include <string_view>

namespace http_request {
inline constexpr std::size_t kMaxHeadBytes = 8192;
}  // namespace http_request

struct HttpHead {
  enum class State {
    kIncomplete,  // no empty line yet, and still within the bound
    kComplete,
    kRefused,  // malformed or too large: status says how to answer
  };
  State state = State::kIncomplete;
  int status = 0;              // with kRefused: 400, 431 or 505
  std::size_t head_bytes = 0;  // with kComplete: through the empty line
  std::string method;
  std::string target;
  bool http11 = false;  // HTTP/1.1 (else HTTP/1.0)
  std::string host;     // the one Host header, as sent
  bool has_host = false;
  bool has_body = false;           // a Content-Length other than 0, or a Transfer-Encoding
  bool websocket_upgrade = false;  // Upgrade: websocket with Connection: upgrade
};

// Reads the head at the start of received (what the connection sent so far).
HttpHead ParseHttpHead(std::string_view received);
