#pragma once
// The activity log: a text box the console appends lines to and clears.

#include <QString>

#include "protocol/hex.h"
#include "serial/send_frame.h"

class QPlainTextEdit;

// How many lines the log keeps: a long show's worth of frames, in memory that stays bounded.
inline constexpr int kLogLineLimit = 100'000;

// Keeps log at its newest lines lines from now on: each line beyond them drops the oldest, with
// no line of its own. The toolkit drops the first paragraph without laying out the rest, so an
// append stays as cheap as below the limit.
void LimitLogLines(QPlainTextEdit& log, int lines = kLogLineLimit);

// Adds line at the end, as a paragraph of its own, and scrolls to it. Only the new paragraph is
// laid out, so an append costs the same however long the log has grown.
void AppendLogLine(QPlainTextEdit& log, const QString& line);

void ClearLog(QPlainTextEdit& log);

// "【成功发送】︰" followed by the frame in spaced hex.
QString FrameSentLine(const Bytes& frame);

// The log as SendFrame's sink: one line per frame sent.
class ActivityLog final : public FrameLog {
 public:
  explicit ActivityLog(QPlainTextEdit& log) : log_(log) {}
  void FrameSent(const Bytes& frame) override;

 private:
  QPlainTextEdit& log_;
};
