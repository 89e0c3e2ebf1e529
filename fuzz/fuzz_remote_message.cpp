// A phone's message of any bytes: the parser gives a request within its bounds or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "remote/remote_message.h"

// The text is a view over the fuzzer's bytes, with no terminating zero and perhaps empty, so the
// parser must go by its size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RemoteRequest request = ParseRemoteMessage(text);
  if (const auto* move = std::get_if<MoveRequest>(&request)) {
    // Channels count from 1 here: 0 and 513 both abort, 1 and 512 pass.
    if (move->channel < 1 || move->channel > 512 || move->position < 0 || move->position > 255) {
      std::abort();
    }
  } else if (const auto* page = std::get_if<PageRequest>(&request)) {
    if (page->page < 0 || page->page > 31) std::abort();
  } else if (const auto* key = std::get_if<KeyRequest>(&request)) {
    if (key->key.size() != remote_message::kKeyLength) std::abort();
  }
  // A text of kMaxLength bytes may still be a request; one byte more must be refused.
  if (!std::holds_alternative<RemoteRefusal>(request) && size > remote_message::kMaxLength) {
    std::abort();
  }
  return 0;
}
