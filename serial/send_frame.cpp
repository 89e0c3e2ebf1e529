#include "serial/send_frame.h"

#include "app/activity_log.h"
#include "app/link_texts.h"
#include "serial/serial_link.h"

void SendFrame(const QString& switch_caption, SerialLink& link, QPlainTextEdit& log,
               const Bytes& frame) {
  if (switch_caption != QString::fromUtf8(kCaptionClosePort)) return;
  if (!link.Write(frame)) return;
  AppendLogLine(
      log, QString::fromUtf8(kLogFrameSentPrefix) + QString::fromStdString(BytesToHexText(frame)));
}
