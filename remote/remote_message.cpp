/*
 * Turns a phone's text line into a typed request, and builds the JSON text the console sends back.
 * On the way in the line is checked for length, split at single spaces, then matched by its first
 * word, and comes out as a request or a RemoteRefusal, with no exception for bad input. On the way
 * out the Fields helpers write members without their enclosing braces, so that the full state and
 * the short update messages share one spelling. Nothing here keeps state between calls.
 */
#include "remote/remote_message.h"

#include <charconv>
#include <optional>
#include <vector>

namespace {

// The views point into text, so they are good only while the caller's buffer lives. There is
// always at least one word: an empty text gives one empty word. Doubled or trailing spaces give
// empty words too, so "ping " counts as a ping with one argument and is refused.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    // For the last word space is npos, and substr cuts the huge count down to what is left.
    words.push_back(text.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return words;
}

// Digits enough for each number a request carries: a fader's 0..255, a look of the longest
// list, a list number, an hour in milliseconds.
constexpr std::size_t kSmallDigits = 3;
constexpr std::size_t kLookDigits = 4;
// Nine digits hold the server's highest list number, 999999999, and still fit an int.
constexpr std::size_t kListDigits = 9;
constexpr std::size_t kFadeDigits = 7;

// 1 to max_digits decimal digits; nothing else (no sign, no blank).
std::optional<int> Number(std::string_view word, std::size_t max_digits) {
  if (word.empty() || word.size() > max_digits) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first non-digit without an error, so "12a" is caught only by end
  // falling short of the word's end. It also takes a minus sign, hence the check of the front.
  // Leading zeros pass: "007" is 7.
  if (error != std::errc() || end != word.data() + word.size() || word.front() == '-' ||
      word.front() == '+') {
    return std::nullopt;
  }
  return value;
}

std::optional<int> SmallNumber(std::string_view word) { return Number(word, kSmallDigits); }

// True for an empty word, so the caller has to check the length as well.
bool IsLowerHex(std::string_view word) {
  for (const char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Needs at least one word, which SplitAtSpaces ensures. Each branch checks the argument count
// before it reads words[1] or words[2].
RemoteRequest ParseWords(const std::vector<std::string_view>& words) {
  const std::string_view name = words[0];
  const std::size_t arguments = words.size() - 1;
  if (name == "ping" || name == "clear" || name == "stop") {
    if (arguments != 0) return RemoteRefusal::kMalformed;
    if (name == "ping") return PingRequest{};
    if (name == "stop") return StopRequest{};
    return ClearRequest{};
  }
  if (name == "recall") {
    if (arguments != 2) return RemoteRefusal::kMalformed;
    const std::optional<int> look = Number(words[1], kLookDigits);
    const std::optional<int> list = Number(words[2], kListDigits);
    if (!look || !list) return RemoteRefusal::kMalformed;
    // Looks count from 1. A number past the end of the list passes here and is refused by
    // RecallLook.
    if (*look < 1) return RemoteRefusal::kOutOfRange;
    return RecallRequest{*look, *list};
  }
  if (name == "fade" || name == "master" || name == "blackout") {
    if (arguments != 1) return RemoteRefusal::kMalformed;
    // Only the digit count bounds a fade or a master: "fade 9999999" parses, and SetFadeTime
    // decides whether the console takes it.
    const std::optional<int> value = Number(words[1], name == "fade" ? kFadeDigits : kSmallDigits);
    if (!value) return RemoteRefusal::kMalformed;
    if (name == "fade") return FadeTimeRequest{*value};
    if (name == "master") return MasterRequest{*value};
    if (*value > 1) return RemoteRefusal::kOutOfRange;
    return BlackoutRequest{*value == 1};
  }
  if (name == "key") {
    if (arguments != 1 || words[1].size() != remote_message::kKeyLength || !IsLowerHex(words[1])) {
      return RemoteRefusal::kMalformed;
    }
    // Copied into a string, since the request outlives the text the view points into.
    return KeyRequest{std::string(words[1])};
  }
  if (name == "page") {
    if (arguments != 1) return RemoteRefusal::kMalformed;
    const std::optional<int> page = SmallNumber(words[1]);
    if (!page) return RemoteRefusal::kMalformed;
    if (*page >= channel_layout::kPages) return RemoteRefusal::kOutOfRange;
    return PageRequest{*page};
  }
  if (name == "move") {
    if (arguments != 2) return RemoteRefusal::kMalformed;
    const std::optional<int> channel = SmallNumber(words[1]);
    const std::optional<int> position = SmallNumber(words[2]);
    if (!channel || !position) return RemoteRefusal::kMalformed;
    // A position is in range when PositionInTravel gives it back unchanged.
    if (*channel < 1 || *channel > channel_layout::kChannels ||
        PositionInTravel(*position) != *position)
      return RemoteRefusal::kOutOfRange;
    return MoveRequest{*channel, *position};
  }
  // An empty message ends here too, its only word matching no name.
  return RemoteRefusal::kUnknown;
}

}  // namespace

RemoteRequest ParseRemoteMessage(std::string_view text) {
  // Checked before splitting, so an oversized text costs no work; exactly kMaxLength bytes still
  // pass.
  if (text.size() > remote_message::kMaxLength) return RemoteRefusal::kOversized;
  return ParseWords(SplitAtSpaces(text));
}

namespace {

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // for control characters; as unsigned they are 0x80 or more and are copied as they stand.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xF];
    } else {
      json += c;
    }
  }
  return json + '"';
}

std::string LooksFields(const RemoteLooks& looks) {
  std::string json = "\"list\":" + std::to_string(looks.list) + ",\"names\":[";
  for (std::size_t i = 0; i < looks.names.size(); ++i) {
    if (i > 0) json += ',';
    json += JsonString(looks.names[i]);
  }
  return json + ']';
}

std::string OutputFields(const RemoteOutput& output) {
  // The std::string comes first because two character pointers cannot be joined with +.
  return std::string("\"blackout\":") + (output.blackout ? "true" : "false") +
         ",\"master\":" + std::to_string(output.master_percent);
}

std::string FadeFields(const RemoteFade& fade) {
  return "\"time\":" + std::to_string(fade.time_ms) +
         ",\"running\":" + (fade.running ? "true" : "false") +
         ",\"progress\":" + std::to_string(fade.progress_percent);
}

}  // namespace

std::string StateMessage(const RemoteState& state) {
  std::string json = "{\"type\":\"state\",\"page\":" + std::to_string(state.page) +
                     ",\"port\":" + (state.port_open ? "true" : "false") + ",\"pages\":[";
  for (std::size_t p = 0; p < state.pages_available.size(); ++p) {
    if (p > 0) json += ',';
    // Availability goes out as the numbers 1 and 0, not as true and false.
    json += state.pages_available[p] ? '1' : '0';
  }
  json += "],\"faders\":[";
  for (std::size_t i = 0; i < state.faders.size(); ++i) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(state.faders[i].channel) + ',' +
            std::to_string(state.faders[i].position) + ']';
  }
  json +=
      "],\"output\":{" + OutputFields(state.output) + "},\"fade\":{" + FadeFields(state.fade) + '}';
  // Without looks the member is left out altogether, not sent empty, so a missing list differs
  // from a list of no looks.
  if (state.looks) json += ",\"looks\":{" + LooksFields(*state.looks) + '}';
  // The strip as the console defines it: the page builds itself from this, knowing none of it.
  json += ",\"layout\":{\"faders\":" + std::to_string(channel_layout::kFadersPerPage) +
          ",\"pages\":" + std::to_string(channel_layout::kPages) +
          ",\"channels\":" + std::to_string(channel_layout::kChannels) +
          ",\"top\":" + std::to_string(channel_layout::kTopPosition) +
          ",\"rest\":" + std::to_string(channel_layout::kRestPosition) +
          ",\"master\":" + std::to_string(state.range.full_master_percent) +
          ",\"longest_fade\":" + std::to_string(state.range.longest_fade_ms) + "}}";
  return json;
}

std::string LooksMessage(const RemoteLooks& looks) {
  return "{\"type\":\"looks\"," + LooksFields(looks) + '}';
}

std::string OutputMessage(const RemoteOutput& output, bool own) {
  // The own member appears only when true; the closing brace is part of either choice.
  return "{\"type\":\"output\"," + OutputFields(output) + (own ? ",\"own\":true}" : "}");
}

std::string FadeMessage(const RemoteFade& fade) {
  return "{\"type\":\"fade\"," + FadeFields(fade) + '}';
}

// fader_index goes out as given, counted from 0 as in the state's faders array.
std::string FaderMessage(int fader_index, int channel, int position, bool own) {
  return "{\"type\":\"fader\",\"index\":" + std::to_string(fader_index) +
         ",\"channel\":" + std::to_string(channel) + ",\"position\":" + std::to_string(position) +
         (own ? ",\"own\":true}" : "}");
}
