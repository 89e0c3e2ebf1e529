#pragma once
// The activity log: a text box the console appends lines to and clears.

#include <QString>

class QPlainTextEdit;

// Adds line at the end, as a paragraph of its own, and scrolls to it. Only the new paragraph is
// laid out, so an append costs the same however long the log has grown.
void AppendLogLine(QPlainTextEdit& log, const QString& line);

void ClearLog(QPlainTextEdit& log);
