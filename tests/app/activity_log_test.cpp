// The activity log: the line a sent frame leaves, and a log that follows its newest line.
#include "app/activity_log.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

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

}  // namespace
