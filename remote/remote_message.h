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
//   recall <look> <list>            look number (from 1) in the list the phone was sent as
//                                   number <list>, so that a list changed meanwhile recalls
//                                   nothing in place of another look
//   fade <milliseconds>             the fade time every recall takes
//   stop                            the fade under way stands where it is
//   blackout <0|1>                  off or on
//   master <percent>                the grand master
//   ping                            keeps an idle connection open
// Numbers are decimal digits only, of bounded length; whether a look, a fade time or a master
// is one the console takes is for the console to say.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
struct RecallRequest {
  int look = 0;
  int list = 0;
  bool operator==(const RecallRequest&) const = default;
};
struct FadeTimeRequest {
  int milliseconds = 0;
  bool operator==(const FadeTimeRequest&) const = default;
};
struct StopRequest {
  bool operator==(const StopRequest&) const = default;
};
struct BlackoutRequest {
  bool on = false;
  bool operator==(const BlackoutRequest&) const = default;
};
struct MasterRequest {
  int percent = 0;
  bool operator==(const MasterRequest&) const = default;
};

// Why a message was refused.
enum class RemoteRefusal {
  kOversized,   // longer than kMaxLength
  kUnknown,     // no request of that name
  kMalformed,   // a known request with missing, extra or non-decimal arguments
  kOutOfRange,  // a channel, position, page, look or list number, or blackout outside its range
};

using RemoteRequest =
    std::variant<KeyRequest, MoveRequest, PageRequest, ClearRequest, PingRequest, RecallRequest,
                 FadeTimeRequest, StopRequest, BlackoutRequest, MasterRequest, RemoteRefusal>;

RemoteRequest ParseRemoteMessage(std::string_view text);

// What the phone is told. pages_available[p]: whether page p can be shown.
struct RemoteFaderState {
  int channel = 0;
  int position = 0;
};
// The looks by name (UTF-8), look n at names[n - 1]; list: the number the phone names them by.
struct RemoteLooks {
  int list = 0;
  std::vector<std::string> names;
};
struct RemoteOutput {
  bool blackout = false;
  int master_percent = 0;
};
// The fade time, and the recall under way: running, and how far it has come (0..100 %).
struct RemoteFade {
  int time_ms = 0;
  bool running = false;
  int progress_percent = 0;
};
// What the console's output stage takes: the master's full value, the longest fade.
struct RemoteOutputRange {
  int full_master_percent = 0;
  int longest_fade_ms = 0;
};
struct RemoteState {
  int page = 0;
  bool port_open = false;
  std::array<bool, channel_layout::kPages> pages_available{};
  std::array<RemoteFaderState, channel_layout::kFadersPerPage> faders{};
  RemoteOutput output;
  RemoteFade fade;
  RemoteOutputRange range;
  // Not every state carries the looks (a page switch does not change them).
  std::optional<RemoteLooks> looks;
};

// {"type":"state","page":0,"port":true,"pages":[1,...],"faders":[[1,255],...],
//  "output":{"blackout":false,"master":100},"fade":{"time":0,"running":false,"progress":0},
//  "looks":{"list":3,"names":["场景1",...]},
//  "layout":{"faders":16,"pages":32,"channels":512,"top":0,"rest":255,"master":100,
//            "longest_fade":3600000}}
// layout: the strip and a fader's travel (top: full level; rest: level 0), the master at full
// and the longest fade time, for the page to build itself from. looks only when state has them.
std::string StateMessage(const RemoteState& state);
// {"type":"looks","list":3,"names":["场景1",...]}
std::string LooksMessage(const RemoteLooks& looks);
// {"type":"output","blackout":true,"master":80}; own: the phone told is the one that asked,
// {...,"master":80,"own":true}.
std::string OutputMessage(const RemoteOutput& output, bool own = false);
// {"type":"fade","time":1500,"running":true,"progress":42}
std::string FadeMessage(const RemoteFade& fade);
// {"type":"fader","index":2,"channel":19,"position":100}; own: the phone told is the one that
// moved it, {...,"position":100,"own":true}.
std::string FaderMessage(int fader_index, int channel, int position, bool own = false);
