// The way out for every frame, and the log it leaves.
#include "serial/send_frame.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <chrono>

#include "app/activity_log.h"
#include "app/link_texts.h"
#include "serial/serial_link.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

const Bytes kClearAll = {0xAC, 0x25, 0x26, 0x0C, 0x0D};
const QString kOpenCaption = QString::fromUtf8(kCaptionOpenPort);
const QString kCloseCaption = QString::fromUtf8(kCaptionClosePort);

class SendFrameTest : public ::testing::Test {
 protected:
  SendFrameTest() : recorder_(line_) { link_.SetCommName(QString::fromStdString(line_.path())); }

  PseudoTerminal line_;
  LineRecorder recorder_;
  SerialLink link_;
  QPlainTextEdit log_;
};

TEST_F(SendFrameTest, WritesAndLogsTheFrameInSpacedHex) {
  link_.Open();
  SendFrame(kCloseCaption, link_, log_, kClearAll);
  EXPECT_EQ(log_.toPlainText(), QString::fromUtf8("【成功发送】︰AC 25 26 0C 0D"));
  ASSERT_TRUE(recorder_.WaitForBytes(5, 5s));
  EXPECT_EQ(recorder_.AllBytes(), kClearAll);
}

// The caption is the connection state: with "打开串口" showing, the port counts as closed
// even when it is not.
TEST_F(SendFrameTest, DropsTheFrameUnlessTheCaptionSaysOpen) {
  link_.Open();
  SendFrame(kOpenCaption, link_, log_, kClearAll);
  SendFrame(QString(), link_, log_, kClearAll);
  EXPECT_TRUE(log_.toPlainText().isEmpty());
  EXPECT_FALSE(recorder_.WaitForBytes(1, 100ms));
}

TEST_F(SendFrameTest, LogsNothingWhenTheWriteIsRefused) {
  SendFrame(kCloseCaption, link_, log_, kClearAll);  // caption says open, port is closed
  link_.Open();
  SendFrame(kCloseCaption, link_, log_, Bytes{});
  EXPECT_TRUE(log_.toPlainText().isEmpty());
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
