/*
 * Turns a phone's text line into a typed request or a refusal, and console state into JSON text.
 * ParseRemoteMessage checks the length, splits the line into words and lets ParseWords check the
 * name, the number of arguments and their values in that order. Nothing here keeps state or
 * touches the console.
 */
#include "remote/remote_message.h"

#include <charconv>
#include <optional>
#include <vector>

namespace {

// Empty words are kept, which is how doubled or trailing spaces get refused: "page  3" becomes
// "page", "" and "3", one argument too many. An empty text gives one empty word, so words[0]
// always exists.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    words.push_back(text.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return words;
}

// 1 to 3 decimal digits; nothing else (no sign, no blank).
std::optional<int> SmallNumber(std::string_view word) {
  // Three digits cannot overflow an int; leading zeros are allowed, so "007" is 7.
  if (word.empty() || word.size() > 3) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so "12a" is caught by end falling
  // short. It does accept a minus, hence the separate test for "-5".
  if (error != std::errc() || end != word.data() + word.size() || word.front() == '-' ||
      word.front() == '+') {
    return std::nullopt;
  }
  return value;
}

bool IsLowerHex(std::string_view word) {
  for (const char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

RemoteRequest ParseWords(const std::vector<std::string_view>& words) {
  const std::string_view name = words[0];
  const std::size_t arguments = words.size() - 1;
  if (name == "ping" || name == "clear") {
    if (arguments != 0) return RemoteRefusal::kMalformed;
    if (name == "ping") return PingRequest{};
    return ClearRequest{};
  }
  if (name == "key") {
    // Only the form is checked here; whether it is the right key is left to the caller.
    if (arguments != 1 || words[1].size() != remote_message::kKeyLength || !IsLowerHex(words[1])) {
      return RemoteRefusal::kMalformed;
    }
    return KeyRequest{std::string(words[1])};
  }
  if (name == "page") {
    if (arguments != 1) return RemoteRefusal::kMalformed;
    const std::optional<int> page = SmallNumber(words[1]);
    if (!page) return RemoteRefusal::kMalformed;
    // SmallNumber never returns a negative value, so the upper bound is enough: with 32 pages, 31
    // passes and 32 is refused.
    if (*page >= channel_layout::kPages) return RemoteRefusal::kOutOfRange;
    return PageRequest{*page};
  }
  if (name == "move") {
    if (arguments != 2) return RemoteRefusal::kMalformed;
    const std::optional<int> channel = SmallNumber(words[1]);
    const std::optional<int> position = SmallNumber(words[2]);
    if (!channel || !position) return RemoteRefusal::kMalformed;
    // A position is in range when PositionInTravel gives it back unchanged. Text such as "abc" was
    // already refused as malformed, so only real numbers get this answer.
    if (*channel < 1 || *channel > channel_layout::kChannels ||
        PositionInTravel(*position) != *position)
      return RemoteRefusal::kOutOfRange;
    return MoveRequest{*channel, *position};
  }
  return RemoteRefusal::kUnknown;
}

}  // namespace

RemoteRequest ParseRemoteMessage(std::string_view text) {
  // Checked before splitting, so that the list of words stays small: 64 characters make at most 65
  // words.
  if (text.size() > remote_message::kMaxLength) return RemoteRefusal::kOversized;
  return ParseWords(SplitAtSpaces(text));
}

std::string StateMessage(const RemoteState& state) {
  std::string json = "{\"type\":\"state\",\"page\":" + std::to_string(state.page) +
                     ",\"port\":" + (state.port_open ? "true" : "false") + ",\"pages\":[";
  // Pages go out as 1 or 0, while port is a JSON true or false; the reader has to expect both
  // forms.
  for (std::size_t p = 0; p < state.pages_available.size(); ++p) {
    if (p > 0) json += ',';
    json += state.pages_available[p] ? '1' : '0';
  }
  json += "],\"faders\":[";
  for (std::size_t i = 0; i < state.faders.size(); ++i) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(state.faders[i].channel) + ',' +
            std::to_string(state.faders[i].position) + ']';
  }
  // The strip as the console defines it: the page builds itself from this, knowing none of it.
  json += "],\"layout\":{\"faders\":" + std::to_string(channel_layout::kFadersPerPage) +
          ",\"pages\":" + std::to_string(channel_layout::kPages) +
          ",\"channels\":" + std::to_string(channel_layout::kChannels) +
          ",\"top\":" + std::to_string(channel_layout::kTopPosition) +
          ",\"rest\":" + std::to_string(channel_layout::kRestPosition) + "}}";
  return json;
}

// Only numbers and fixed text go in, so no escaping is needed. own is left out when false, not
// sent as false.
std::string FaderMessage(int fader_index, int channel, int position, bool own) {
  return "{\"type\":\"fader\",\"index\":" + std::to_string(fader_index) +
         ",\"channel\":" + std::to_string(channel) + ",\"position\":" + std::to_string(position) +
         (own ? ",\"own\":true}" : "}");
}
