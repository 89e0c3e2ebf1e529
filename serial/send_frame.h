#pragma once
// The one way out for a frame: write it when the port is open, and log it once written.

#include "protocol/hex.h"

class SerialLink;

// Where SendFrame records each frame the link took: the window's activity log in the program.
class FrameLog {
 public:
  virtual ~FrameLog() = default;
  virtual void FrameSent(const Bytes& frame) = 0;
};

// Does nothing unless port_open (the window's open/close caption says so). Otherwise hands the
// frame to the link and, only when the link took it, hands the frame to log.
void SendFrame(bool port_open, SerialLink& link, FrameLog& log, const Bytes& frame);
