// A phone's message of any bytes: the parser gives a request within its bounds or a refusal;
// what the console allows of each number (a look the book has, the master's 100 %) is the
// console's to say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "remote/remote_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RemoteRequest request = ParseRemoteMessage(text);
  if (const auto* move = std::get_if<MoveRequest>(&request)) {
    if (move->channel < 1 || move->channel > 512 || move->position < 0 || move->position > 255) {
      std::abort();
    }
  } else if (const auto* page = std::get_if<PageRequest>(&request)) {
    if (page->page < 0 || page->page > 31) std::abort();
  } else if (const auto* recall = std::get_if<RecallRequest>(&request)) {
    // The digits a request may carry bound the numbers it names.
    if (recall->look < 1 || recall->look > 9999 || recall->list < 0) std::abort();
  } else if (const auto* fade = std::get_if<FadeTimeRequest>(&request)) {
    if (fade->milliseconds < 0 || fade->milliseconds > 9999999) std::abort();
  } else if (const auto* master = std::get_if<MasterRequest>(&request)) {
    if (master->percent < 0 || master->percent > 999) std::abort();
  } else if (const auto* key = std::get_if<KeyRequest>(&request)) {
    if (key->key.size() != remote_message::kKeyLength) std::abort();
  }
  if (!std::holds_alternative<RemoteRefusal>(request) && size > remote_message::kMaxLength) {
    std::abort();
  }
  return 0;
}
