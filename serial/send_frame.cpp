/*
 * Logs only after Write accepts, so an empty frame leaves no entry.
 */
#include "serial/send_frame.h"

#include "serial/serial_link.h"

void SendFrame(bool port_open, SerialLink& link, FrameLog& log, const Bytes& frame) {
  if (!port_open) return;
  if (!link.Write(frame)) return;
  log.FrameSent(frame);
}
