#include "app/activity_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>

void AppendLogLine(QPlainTextEdit& log, const QString& line) {
  log.appendPlainText(line);
  // appendPlainText follows the end only when the view was already there.
  QScrollBar* scroll_bar = log.verticalScrollBar();
  scroll_bar->setValue(scroll_bar->maximum());
}

void ClearLog(QPlainTextEdit& log) { log.clear(); }
