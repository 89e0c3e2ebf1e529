#pragma once
// The one way out for a frame: write it when the port is open, and log it once written.

#include <QString>

#include "protocol/hex.h"

class QPlainTextEdit;
class SerialLink;

// Does nothing unless switch_caption says the port is open ("关闭串口"). Otherwise hands the
// frame to the link and, only when the link took it, appends "【成功发送】︰" and the frame in
// spaced hex to the log.
void SendFrame(const QString& switch_caption, SerialLink& link, QPlainTextEdit& log,
               const Bytes& frame);
