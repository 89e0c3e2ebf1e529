#pragma once
// The serial line as the line keeper sees it: what it reopens, and what the line tells of a
// failure. The surface that owns the port implements it.

#include <string>

#include "console/line_state.h"

// An open line that failed, as the line's owner reports it.
struct LineFailure {
  std::string port_name;
  LineState state = LineState::kLost;  // kLost, kStalled or kFailed
  std::string reason;                  // the system's words
  // Frames logged as sent that never left whole.
  int frames_not_sent = 0;
};

class ReopenableLine {
 public:
  virtual ~ReopenableLine() = default;
  // Releases what is left of the open that failed; nothing when closed.
  virtual void Close() = 0;
  // Opens again with the settings the line holds. Throws a std::exception whose what() is the
  // reason when it cannot (missing, busy, a setting refused).
  virtual void Open() = 0;
  // Open, and given up since.
  virtual bool HasFailed() const = 0;
  // Bytes handed to the line that the system has not taken yet.
  virtual long long UnsentBytes() const = 0;
  // The port's name, as the watch looks for it.
  virtual std::string Name() const = 0;
};
