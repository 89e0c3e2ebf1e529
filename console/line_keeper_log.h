#pragma once
// What the line keeper asks to be logged; the surface words and shows it.

#include <string>

#include "console/reopenable_line.h"
#include "protocol/hex.h"

class LineKeeperLog {
 public:
  virtual ~LineKeeperLog() = default;
  // The open line went away, stalled or kept failing.
  virtual void LineFailed(const LineFailure& failure) = 0;
  // The port is back but does not open: the reason, once until another reason comes.
  virtual void ReopenFailed(const std::string& reason) = 0;
  // The first frame of the put-back, once the reopened line took it.
  virtual void FrameSent(const Bytes& frame) = 0;
  // The reopened line took what it was given: it is back.
  virtual void LineBack() = 0;
};
