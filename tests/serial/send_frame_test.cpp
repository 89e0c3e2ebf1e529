// The way out for every frame, and the log it leaves.
#include "serial/send_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "serial/serial_link.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

const Bytes kClearAll = {0xAC, 0x25, 0x26, 0x0C, 0x0D};

// Keeps every frame it is handed, in order.
class RecordingLog final : public FrameLog {
 public:
  void FrameSent(const Bytes& frame) override { frames.push_back(frame); }
  std::vector<Bytes> frames;
};

class SendFrameTest : public ::testing::Test {
 protected:
  SendFrameTest() : recorder_(line_) { link_.SetCommName(QString::fromStdString(line_.path())); }

  PseudoTerminal line_;
  LineRecorder recorder_;
  SerialLink link_;
  RecordingLog log_;
};

TEST_F(SendFrameTest, WritesAndLogsTheFrame) {
  link_.Open();
  SendFrame(true, link_, log_, kClearAll);
  EXPECT_EQ(log_.frames, std::vector<Bytes>{kClearAll});
  ASSERT_TRUE(recorder_.WaitForBytes(5, 5s));
  EXPECT_EQ(recorder_.AllBytes(), kClearAll);
}

// The caption is the connection state: while it says closed, the port counts as closed even
// when it is not.
TEST_F(SendFrameTest, DropsTheFrameUnlessTheCaptionSaysOpen) {
  link_.Open();
  SendFrame(false, link_, log_, kClearAll);
  EXPECT_TRUE(log_.frames.empty());
  EXPECT_FALSE(recorder_.WaitForBytes(1, 100ms));
}

TEST_F(SendFrameTest, LogsNothingWhenTheWriteIsRefused) {
  SendFrame(true, link_, log_, kClearAll);  // caption says open, port is closed
  link_.Open();
  SendFrame(true, link_, log_, Bytes{});
  EXPECT_TRUE(log_.frames.empty());
}

}  // namespace
