// The activity log: the line a sent frame leaves, a log that follows its newest line and keeps
// only the newest lines.
#include "app/activity_log.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "app/tform1.h"
#include "tests/app/test_support.h"

namespace {

TEST(ActivityLogTest, LogsASentFrameInSpacedHex) {
  QPlainTextEdit memo;
  ActivityLog log(memo);
  log.FrameSent({0xAC, 0x25, 0x26, 0x0C, 0x0D});
  log.FrameSent({0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D});
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("【成功发送】︰AC 25 26 0C 0D\n"
                                                  "【成功发送】︰AC 25 26 0A 00 13 9B 0D"));
}

TEST(ActivityLogTest, AppendsLinesFollowingTheNewestAndClears) {
  QPlainTextEdit log;
  log.resize(322, 164);
  log.show();
  for (int i = 0; i < 200; ++i) AppendLogLine(log, QStringLiteral("line %1").arg(i));
  EXPECT_EQ(log.document()->blockCount(), 200);
  EXPECT_EQ(log.document()->lastBlock().text(), "line 199");
  // The user scrolls up; the next line brings the view back to the end.
  log.verticalScrollBar()->setValue(0);
  AppendLogLine(log, QStringLiteral("newest"));
  EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
  EXPECT_GT(log.verticalScrollBar()->maximum(), 0);
  ClearLog(log);
  EXPECT_TRUE(log.toPlainText().isEmpty());
}

TEST(ActivityLogTest, KeepsTheNewestLinesAndDropsTheOldestSilently) {
  QPlainTextEdit log;
  log.resize(322, 164);
  log.show();
  LimitLogLines(log, 5);
  for (int i = 0; i < 8; ++i) AppendLogLine(log, QStringLiteral("line %1").arg(i));
  EXPECT_EQ(log.toPlainText(), "line 3\nline 4\nline 5\nline 6\nline 7");
  EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
  // Cleared and refilled, it keeps the same number.
  ClearLog(log);
  for (int i = 0; i < 6; ++i) AppendLogLine(log, QStringLiteral("again %1").arg(i));
  EXPECT_EQ(log.document()->blockCount(), 5);
  EXPECT_EQ(log.document()->firstBlock().text(), "again 1");
}

TEST(ActivityLogTest, TheWindowsLogKeepsTheNewest100000Lines) {
  TestEnvironment environment;
  const TForm1 form(environment.Get());
  EXPECT_EQ(form.Memo1->maximumBlockCount(), 100'000);
}

}  // namespace
