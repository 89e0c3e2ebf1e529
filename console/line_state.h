#pragma once
// What the serial line to the box is doing, as every surface shows it. The window, which owns
// the port, sets it on the console; every surface hears each change through ConsoleObserver.

#include <string_view>

enum class LineState {
  kClosed,     // never opened, or closed by the operator
  kOpen,       // opened by the operator
  kLost,       // the device went away while open
  kStalled,    // the line stopped taking bytes while frames waited
  kFailed,     // writes or reads kept failing
  kReopening,  // lost, stalled or failed, and being reopened by the console itself
  kReopened,   // reopened by the console itself; frames reach the box again
};

// Whether frames handed to the line now reach the box.
constexpr bool CarriesFrames(LineState state) {
  return state == LineState::kOpen || state == LineState::kReopened;
}

// The state's name for a peer that reads it as text (an OSC app) and for tests: "closed",
// "open", "lost", "stalled", "failed", "reopening" or "reopened".
constexpr std::string_view LineStateName(LineState state) {
  switch (state) {
    case LineState::kClosed:
      return "closed";
    case LineState::kOpen:
      return "open";
    case LineState::kLost:
      return "lost";
    case LineState::kStalled:
      return "stalled";
    case LineState::kFailed:
      return "failed";
    case LineState::kReopening:
      return "reopening";
    case LineState::kReopened:
      return "reopened";
  }
  return "closed";
}
