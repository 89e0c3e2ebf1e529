#pragma once
// The remote's wire protocol, both directions. Phones send short text lines; the console sends
// JSON objects. Everything a phone sends is checked here with fixed bounds before anything acts
// on it; what a request means for the console (the page shown, the channel count) is checked by
// the server against the console itself.
//
// Phone to console, one request per WebSocket text message, ASCII, single spaces:
//   key <32 lowercase hex digits>   the access key; the first message of every connection
//   move <channel> <position>       channel 1..512, position 0..255 (0 at the top)
//   page <page>                     page index 0..31
//   clear                           clear all channels
//   ping                            keeps an idle connection open

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "console/channel_layout.h"

namespace remote_message {
inline constexpr std::size_t kMaxLength = 64;
inline constexpr std::size_t kKeyLength = 32;
}  // namespace remote_message

struct KeyRequest {
  std::string key;
  bool operator==(const KeyRequest&) const = default;
};
struct MoveRequest {
  int channel = 0;
  int position = 0;
  bool operator==(const MoveRequest&) const = default;
};
struct PageRequest {
  int page = 0;
  bool operator==(const PageRequest&) const = default;
};
struct ClearRequest {
  bool operator==(const ClearRequest&) const = default;
};
struct PingRequest {
  bool operator==(const PingRequest&) const = default;
};

// Why a message was refused.
enum class RemoteRefusal {
  kOversized,   // longer than kMaxLength
  kUnknown,     // no request of that name
  kMalformed,   // a known request with missing, extra or non-decimal arguments
  kOutOfRange,  // a channel, position or page outside its range
};

using RemoteRequest =
    std::variant<KeyRequest, MoveRequest, PageRequest, ClearRequest, PingRequest, RemoteRefusal>;

RemoteRequest ParseRemoteMessage(std::string_view text);

// What the phone is told. pages_available[p]: whether page p can be shown.
struct RemoteFaderState {
  int channel = 0;
  int position = 0;
};
struct RemoteState {
  int page = 0;
  bool port_open = false;
  std::array<bool, channel_layout::kPages> pages_available{};
  std::array<RemoteFaderState, channel_layout::kFadersPerPage> faders{};
};

// {"type":"state","page":0,"port":true,"pages":[1,...],"faders":[[1,255],...],
//  "layout":{"faders":16,"pages":32,"channels":512,"top":0,"rest":255}}
// layout: the strip and a fader's travel (top: full level; rest: level 0), for the page to build
// itself from.
std::string StateMessage(const RemoteState& state);
// {"type":"fader","index":2,"channel":19,"position":100}; own: the phone told is the one that
// moved it, {...,"position":100,"own":true}.
std::string FaderMessage(int fader_index, int channel, int position, bool own = false);
