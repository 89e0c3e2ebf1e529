/*
 * Turns each frame reported to ActivityLog into a line of text and appends it to a text box, which
 * is then scrolled to its end.
 */
#include "app/activity_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "app/link_texts.h"

void AppendLogLine(QPlainTextEdit& log, const QString& line) {
  log.appendPlainText(line);
  // appendPlainText follows the end only when the view was already there.
  QScrollBar* scroll_bar = log.verticalScrollBar();
  scroll_bar->setValue(scroll_bar->maximum());
}

// Zero or a negative count lifts the limit.
void LimitLogLines(QPlainTextEdit& log, int lines) { log.setMaximumBlockCount(lines); }

void ClearLog(QPlainTextEdit& log) { log.clear(); }

QString FrameSentLine(const Bytes& frame) {
  return QString::fromUtf8(kLogFrameSentPrefix) + QString::fromStdString(BytesToHexText(frame));
}

void ActivityLog::FrameSent(const Bytes& frame) { AppendLogLine(log_, FrameSentLine(frame)); }
