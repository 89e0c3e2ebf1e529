// The port over a real pseudo-terminal pair: what arrives at the far end, when, and what
// happens when the far end stops reading or goes away.
#include "serial/serial_link.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "cpu_time.h"
#include "protocol/frame_decoder.h"
#include "serial/serial_error.h"
#include "tests/support/test_names.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

const Bytes kChannel19At155 = {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D};
const Bytes kBreak130 = {0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D};

// A set-channel frame told apart from the others by its sequence number n (n < 65536).
Bytes NumberedFrame(int n) {
  return {0xAC,
          0x25,
          0x26,
          0x0A,
          static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n & 0xFF),
          static_cast<std::uint8_t>(n * 7 & 0xFF),
          0x0D};
}

QString PathOf(const PseudoTerminal& line) { return QString::fromStdString(line.path()); }

class SerialLinkTest : public ::testing::Test {
 protected:
  SerialLinkTest() { link_.SetCommName(PathOf(line_)); }

  PseudoTerminal line_;
  SerialLink link_;
};

TEST_F(SerialLinkTest, OpensAndClosesAndCanOpenAgain) {
  EXPECT_FALSE(link_.IsOpen());
  link_.Close();  // closing a closed port does nothing
  link_.Open();
  EXPECT_TRUE(link_.IsOpen());
  link_.Close();
  EXPECT_FALSE(link_.IsOpen());
  // Released: another port can have the device now.
  SerialLink other;
  other.SetCommName(PathOf(line_));
  EXPECT_NO_THROW(other.Open());
  other.Close();
  EXPECT_NO_THROW(link_.Open());
}

TEST_F(SerialLinkTest, AnOpenSendsNothing) {
  LineRecorder recorder(line_);
  link_.Open();
  EXPECT_FALSE(recorder.WaitForBytes(1, 100ms));
}

TEST_F(SerialLinkTest, FramesArriveByteForByteInOrder) {
  LineRecorder recorder(line_);
  link_.Open();
  ASSERT_TRUE(link_.Write(kChannel19At155));
  ASSERT_TRUE(link_.Write(kBreak130));
  ASSERT_TRUE(recorder.WaitForBytes(14, 5s));
  Bytes expected = kChannel19At155;
  expected.insert(expected.end(), kBreak130.begin(), kBreak130.end());
  EXPECT_EQ(recorder.AllBytes(), expected);
}

TEST_F(SerialLinkTest, WriteIsRefusedWhenClosedOrEmpty) {
  EXPECT_FALSE(link_.Write(kChannel19At155));
  link_.Open();
  EXPECT_FALSE(link_.Write({}));
  link_.Close();
  EXPECT_FALSE(link_.Write(kChannel19At155));
}

// The console blocks its GUI thread for the pacing delay right after handing a frame over, and
// runs no event loop meanwhile: the frame must be at the far end before that wait ends.
TEST_F(SerialLinkTest, FramesLeaveWhileTheWriterSleeps) {
  LineRecorder recorder(line_);
  link_.Open();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(link_.Write(kChannel19At155));
    std::this_thread::sleep_for(50ms);
    const auto wait_ended = std::chrono::steady_clock::now();
    std::size_t received = 0;
    std::chrono::steady_clock::time_point completed{};
    for (const ReceivedChunk& chunk : recorder.Chunks()) {
      received += chunk.bytes.size();
      if (received >= 8 * static_cast<std::size_t>(i + 1)) {
        completed = chunk.time;
        break;
      }
    }
    ASSERT_GE(received, 8u * (i + 1)) << "frame " << i << " still on its way after the wait";
    EXPECT_LT(completed, wait_ended);
  }
}

TEST_F(SerialLinkTest, FramesWaitWholeAndInOrderWhileTheFarEndDoesNotRead) {
  constexpr int kFrames = 10000;
  LineRecorder recorder(line_);
  recorder.Pause();
  link_.Open();
  // More than the kernel holds: the rest waits in memory. None of this may block.
  for (int n = 0; n < kFrames; ++n) ASSERT_TRUE(link_.Write(NumberedFrame(n)));
  std::this_thread::sleep_for(100ms);
  recorder.Resume();
  ASSERT_TRUE(recorder.WaitForBytes(8 * kFrames, 30s)) << recorder.ByteCount() << " bytes";

  FrameDecoder decoder;
  const std::vector<DecodedFrame> frames = decoder.Feed(recorder.AllBytes());
  EXPECT_EQ(decoder.skipped_bytes(), 0u);
  EXPECT_EQ(decoder.pending_bytes(), 0u);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
  for (int n = 0; n < kFrames; ++n) {
    ASSERT_EQ(frames[static_cast<std::size_t>(n)].raw, NumberedFrame(n)) << "frame " << n;
  }
}

// As when a USB adapter is pulled mid-show.
TEST_F(SerialLinkTest, FarEndVanishingCostsNothingAndThePortCanBeReplaced) {
  {
    LineRecorder recorder(line_);
    link_.Open();
    for (int n = 0; n < 100; ++n) ASSERT_TRUE(link_.Write(NumberedFrame(n)));
    ASSERT_TRUE(recorder.WaitForBytes(800, 5s));
  }
  line_.CloseInterfaceEnd();
  for (int n = 0; n < 100; ++n) link_.Write(NumberedFrame(n));  // some still pending

  const auto cpu_before = ProcessCpuTime();
  QTest::qWait(1000);
  const auto cpu_used = ProcessCpuTime() - cpu_before;
  EXPECT_LT(cpu_used, 300ms) << "busy loop on the dead line";

  // Writes are refused once the link has noticed, which takes no write of its own.
  EXPECT_FALSE(link_.Write(kChannel19At155));
  EXPECT_TRUE(link_.IsOpen());
  link_.Close();
  EXPECT_FALSE(link_.IsOpen());

  PseudoTerminal replacement;
  LineRecorder recorder(replacement);
  link_.SetCommName(PathOf(replacement));
  link_.Open();
  ASSERT_TRUE(link_.Write(kChannel19At155));
  ASSERT_TRUE(recorder.WaitForBytes(8, 5s));
  EXPECT_EQ(recorder.AllBytes(), kChannel19At155);
}

TEST_F(SerialLinkTest, OpenFailsWhenAlreadyOpenOrTheDeviceIsBusy) {
  link_.Open();
  EXPECT_THROW(link_.Open(), SerialError);
  EXPECT_TRUE(link_.IsOpen());
  SerialLink other;
  other.SetCommName(PathOf(line_));
  EXPECT_THROW(other.Open(), SerialError);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_FALSE(other.Write(kChannel19At155));
}

// A port given as a link (/dev/serial/by-id/..., the emulator's link) is its device: the same
// device is not opened twice, whichever of its names each open uses.
TEST_F(SerialLinkTest, PortGivenAsALinkIsItsDevice) {
  const QTemporaryDir directory;
  const QString link = directory.filePath(QStringLiteral("interface"));
  ASSERT_TRUE(QFile::link(PathOf(line_), link));
  SerialLink linked;
  linked.SetCommName(link);
  linked.Open();
  EXPECT_THROW(link_.Open(), SerialError) << "the device, opened through its link, is in use";
  ASSERT_TRUE(linked.Write(kChannel19At155));
  LineRecorder recorder(line_);
  EXPECT_TRUE(recorder.WaitForBytes(kChannel19At155.size(), 5s));
  EXPECT_EQ(recorder.AllBytes(), kChannel19At155);
  linked.Close();

  link_.Open();
  EXPECT_THROW(linked.Open(), SerialError) << "and the other way round";
}

struct BadOpen {
  const char* what;
  void (*spoil)(SerialLink&);
};

class SerialLinkOpenFailureTest : public SerialLinkTest,
                                  public ::testing::WithParamInterface<BadOpen> {};

TEST_P(SerialLinkOpenFailureTest, LeavesThePortClosed) {
  GetParam().spoil(link_);
  EXPECT_THROW(link_.Open(), SerialError) << GetParam().what;
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_FALSE(link_.Write(kChannel19At155));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLinkOpenFailureTest,
    ::testing::Values(BadOpen{"missing device",
                              [](SerialLink& l) { l.SetCommName("/dev/lumoset-no-such-port"); }},
                      BadOpen{"empty name", [](SerialLink& l) { l.SetCommName(""); }},
                      BadOpen{"not a serial device",
                              [](SerialLink& l) { l.SetCommName("/dev/null"); }},
                      BadOpen{"1.5 stop bits", [](SerialLink& l) { l.SetStopBits(1); }},
                      BadOpen{"no stop bits selected", [](SerialLink& l) { l.SetStopBits(-1); }},
                      BadOpen{"no parity selected", [](SerialLink& l) { l.SetParity(-1); }},
                      BadOpen{"no data bits selected", [](SerialLink& l) { l.SetByteSize(-1); }},
                      BadOpen{"rate 0", [](SerialLink& l) { l.SetBaudRate(0); }}),
    NameFromWhat());

// Termios requests on the interface end of a pseudo-terminal read the console end's settings.
termios LineSettingsSeenFrom(const PseudoTerminal& line) {
  termios settings{};
  EXPECT_EQ(tcgetattr(line.interface_fd(), &settings), 0);
  return settings;
}

TEST_F(SerialLinkTest, SettingsHeldWhileClosedAreAppliedAtOpen) {
  link_.SetBaudRate(57600);
  link_.SetByteSize(2);  // 7 bits
  link_.SetParity(2);    // even
  link_.SetStopBits(2);  // 2
  link_.SetOutxXonXoffFlow(true);
  link_.SetInxXonXoffFlow(false);
  link_.Open();
  // A pseudo-terminal keeps the rate and the stop bits but always runs 8 bits without parity,
  // so those two are left to the line settings' own test.
  termios seen = LineSettingsSeenFrom(line_);
  EXPECT_EQ(cfgetospeed(&seen), static_cast<speed_t>(B57600));
  EXPECT_TRUE(seen.c_cflag & CSTOPB);
  EXPECT_FALSE(seen.c_cflag & CRTSCTS);
  EXPECT_TRUE(seen.c_iflag & IXON);
  EXPECT_FALSE(seen.c_iflag & IXOFF);
  EXPECT_EQ(seen.c_cc[VSTART], 0x11);
  EXPECT_EQ(seen.c_cc[VSTOP], 0x13);
  // Binary: no line editing, echo or output processing.
  EXPECT_FALSE(seen.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(seen.c_oflag & OPOST);

  // Changes while open wait for the next open.
  link_.SetBaudRate(9600);
  link_.SetByteSize(3);
  link_.SetParity(1);  // odd
  link_.SetStopBits(0);
  link_.SetOutxXonXoffFlow(false);
  seen = LineSettingsSeenFrom(line_);
  EXPECT_EQ(cfgetospeed(&seen), static_cast<speed_t>(B57600));
  link_.Close();
  link_.Open();
  seen = LineSettingsSeenFrom(line_);
  EXPECT_EQ(cfgetospeed(&seen), static_cast<speed_t>(B9600));
  EXPECT_FALSE(seen.c_cflag & CSTOPB);
  EXPECT_FALSE(seen.c_iflag & (IXON | IXOFF));
}

}  // namespace
