// A connection's first bytes, whatever they are: the head reader gives a whole head within the
// bound, a refusal with one of its statuses, or asks for more while under the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const HttpHead head = ParseHttpHead(received);
  switch (head.state) {
    case HttpHead::State::kIncomplete:
      if (size >= http_request::kMaxHeadBytes) std::abort();
      break;
    case HttpHead::State::kRefused:
      if (head.status != 400 && head.status != 431 && head.status != 505) std::abort();
      break;
    case HttpHead::State::kComplete:
      if (head.head_bytes > size || head.head_bytes > http_request::kMaxHeadBytes ||
          received.substr(head.head_bytes - 4, 4) != "\r\n\r\n" || head.method.empty() ||
          head.target.empty()) {
        std::abort();
      }
      // The same head with more bytes behind it reads the same.
      if (ParseHttpHead(received.substr(0, head.head_bytes)).head_bytes != head.head_bytes) {
        std::abort();
      }
      break;
  }
  return 0;
}
