// The port over a real pseudo-terminal pair: what arrives at the far end, what a close lets
// leave, and what happens when the far end stops reading or goes away.
#include "serial/serial_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "protocol/frame_decoder.h"
#include "serial/line_settings.h"
#include "serial/serial_error.h"
#include "tests/serial/hand_clock.h"
#include "tests/serial/hand_look_timer.h"
#include "tests/support/expected_frame.h"
#include "tests/support/hang_watchdog.h"
#include "tests/support/test_names.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

const Bytes kChannel19At155 = {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D};
const Bytes kBreak130 = {0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D};

// A set-channel frame told apart from the others by its sequence number n (n < 65536).
Bytes NumberedFrame(int n) { return ExpectedSetChannelFrame(n, n * 7 & 0xFF); }

// What numbered frames 0 .. count - 1 make on the line, in order.
Bytes NumberedFrames(int count) {
  Bytes all;
  for (int n = 0; n < count; ++n) {
    const Bytes frame = NumberedFrame(n);
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

QString PathOf(const PseudoTerminal& line) { return QString::fromStdString(line.path()); }

// Holds a thread until let go: the port's thread, busy with something else.
class Latch {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A link whose port's thread looks at the line only when the test passes an interval, on a
// clock the test moves.
struct HandTimedLink {
  HandTimedLink() : link(LinkTime{clock.Reader(), MakeTimer()}) {}

  std::unique_ptr<LookTimer> MakeTimer() {
    auto made = std::make_unique<HandLookTimer>();
    timer = made.get();
    return made;
  }

  HandClock clock;
  HandLookTimer* timer = nullptr;  // the link's
  SerialLink link;
};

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
  link_.Close();
  // Whatever the open sent has arrived before the marker.
  EXPECT_EQ(recorder.BytesBeforeMarker(), Bytes{});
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
// runs no event loop meanwhile: each frame must reach the far end while the writer stays blocked.
TEST_F(SerialLinkTest, FramesLeaveWhileTheWriterIsBlocked) {
  LineRecorder recorder(line_);
  link_.Open();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(link_.Write(kChannel19At155));
    // Blocks this thread, which runs no event loop meanwhile; only a hang runs out the time.
    ASSERT_TRUE(recorder.WaitForBytes(8u * static_cast<std::size_t>(i + 1), 10s))
        << "frame " << i << " waits for the writer";
  }
}

// A frame written while none waits is the system's when the write returns, taken from the
// writer's own thread: it reaches the far end while the port's thread is busy with something
// else, so no wake-up of that thread stands between the frame's pacing beat and the line.
TEST(SerialLinkPortThreadTest, FrameWrittenWhileNoneWaitsLeavesWhileThePortsThreadIsBusy) {
  PseudoTerminal line;
  LineRecorder recorder(line);
  HandTimedLink timed;
  timed.link.SetCommName(PathOf(line));
  timed.link.Open();
  Latch busy;
  timed.timer->Post([&busy] { busy.Wait(); });
  HangWatchdog watchdog(60s, [&busy] { busy.Open(); });
  for (int n = 0; n < 5; ++n) {
    ASSERT_TRUE(timed.link.Write(NumberedFrame(n)));
    EXPECT_EQ(timed.link.UnsentBytes(), 0) << "frame " << n << " waits for the port's thread";
    // Only a hang runs out the time.
    ASSERT_TRUE(recorder.WaitForBytes(8u * static_cast<std::size_t>(n + 1), 10s))
        << "frame " << n << " waits for the port's thread";
  }
  busy.Open();
  EXPECT_FALSE(watchdog.Done());
  EXPECT_EQ(recorder.AllBytes(), NumberedFrames(5));
}

// Bytes that wait for the port's thread (the system had no room for them) go out first: a frame
// written meanwhile goes behind them, even once the system has room again and that thread has not
// yet been back to the line.
TEST(SerialLinkPortThreadTest, FrameWrittenWhileOthersWaitGoesBehindThem) {
  PseudoTerminal line;
  LineRecorder recorder(line);
  recorder.Pause();
  HandTimedLink timed;
  SerialLink& link = timed.link;
  link.SetCommName(PathOf(line));
  link.Open();
  int written = 0;
  // Far more than any system holds for a pseudo-terminal.
  while (link.UnsentBytes() == 0 && written < 100000)
    ASSERT_TRUE(link.Write(NumberedFrame(written++)));
  ASSERT_GT(link.UnsentBytes(), 0) << "the system took everything";
  Latch busy;
  timed.timer->Post([&busy] { busy.Wait(); });
  HangWatchdog watchdog(60s, [&busy] { busy.Open(); });
  // The system's share arrives; what waits stays with the busy port's thread.
  const std::size_t systems =
      8u * static_cast<std::size_t>(written) - static_cast<std::size_t>(link.UnsentBytes());
  recorder.Resume();
  ASSERT_TRUE(recorder.WaitForBytes(systems, 30s)) << recorder.ByteCount() << " bytes";
  ASSERT_TRUE(link.Write(NumberedFrame(written++)));
  busy.Open();
  EXPECT_FALSE(watchdog.Done());
  ASSERT_TRUE(recorder.WaitForBytes(8u * static_cast<std::size_t>(written), 30s))
      << recorder.ByteCount() << " bytes";
  EXPECT_EQ(recorder.AllBytes(), NumberedFrames(written));
}

// The line is free for the next frame once every frame written has had its time on the wire at
// the line's rate and framing, one after the other, each from when it was written or when the
// one before has left: on the link's clock, also while the system takes every byte at once.
TEST(SerialLinkWireTest, LineIsFreeOnceEachFrameHasHadItsTimeOnTheWire) {
  PseudoTerminal line;
  LineRecorder recorder(line);
  HandTimedLink timed;
  SerialLink& link = timed.link;
  HandClock& clock = timed.clock;
  link.SetCommName(PathOf(line));
  link.SetBaudRate(9600);
  link.Open();
  const auto frame_time = WireTime(ResolveLineSettings(link.Settings()), 8);
  ASSERT_GT(frame_time.count(), 0);
  const auto opened = clock.Now();
  EXPECT_LE(link.FreeAt(), opened) << "busy before anything was written";

  ASSERT_TRUE(link.Write(NumberedFrame(0)));
  ASSERT_TRUE(link.Write(NumberedFrame(1)));
  ASSERT_EQ(link.UnsentBytes(), 0) << "the system did not take two frames at once";
  EXPECT_EQ(link.FreeAt(), opened + 2 * frame_time) << "the second frame goes behind the first";

  clock.Advance(3 * frame_time);  // the line has been idle a while
  ASSERT_TRUE(link.Write(NumberedFrame(2)));
  ASSERT_EQ(link.UnsentBytes(), 0);
  EXPECT_EQ(link.FreeAt(), clock.Now() + frame_time) << "an idle line starts at the write";
  ASSERT_TRUE(recorder.WaitForBytes(24, 10s));
  EXPECT_EQ(recorder.AllBytes(), NumberedFrames(3));
}

TEST_F(SerialLinkTest, FramesWaitWholeAndInOrderWhileTheFarEndDoesNotRead) {
  constexpr int kFrames = 10000;
  LineRecorder recorder(line_);
  recorder.Pause();
  link_.Open();
  // More than the kernel holds: the rest waits in memory. None of this may block.
  for (int n = 0; n < kFrames; ++n) ASSERT_TRUE(link_.Write(NumberedFrame(n)));
  // Until the system has taken what it holds and the rest waits; only a hang runs out the time.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (link_.UnsentBytes() == 8 * kFrames && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_LT(link_.UnsentBytes(), 8 * kFrames) << "the system took nothing";
  ASSERT_GT(link_.UnsentBytes(), 0) << "the system held it all";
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

// The bytes queued before a close leave first: here more than the system holds, so most of them
// still wait in the port's own buffer while the far end reads nothing.
TEST(SerialLinkCloseTest, FramesQueuedBeforeACloseAllArrive) {
  constexpr int kFrames = 5000;  // 40 kB: some 42 s on the wire at 9600 baud
  PseudoTerminal line;
  LineRecorder recorder(line);
  recorder.Pause();
  // The far end reads again only once the close is under way, when the close first reads the
  // link's clock; the close must wait for it.
  std::atomic<bool> closing = false;
  SerialLink link(LinkTime{[&closing, &recorder] {
                             if (closing.exchange(false)) recorder.Resume();
                             return std::chrono::steady_clock::now();
                           },
                           nullptr});
  link.SetCommName(PathOf(line));
  link.Open();
  for (int n = 0; n < kFrames; ++n) ASSERT_TRUE(link.Write(NumberedFrame(n)));
  ASSERT_GT(link.UnsentBytes(), 0) << "the system took everything";
  closing = true;
  link.Close();
  EXPECT_FALSE(closing) << "the close never looked at the clock";
  EXPECT_FALSE(link.IsOpen());
  ASSERT_TRUE(recorder.WaitForBytes(8 * kFrames, 30s)) << recorder.ByteCount() << " bytes";
  EXPECT_EQ(recorder.AllBytes(), NumberedFrames(kFrames));
}

// A far end that takes nothing (an interface that has stopped, a line held by flow control)
// holds a close, or the shut-down, no longer than the wire time of what waits (80 kB at 4 Mbaud
// is 0.2 s), nor, on a slow line, longer than the stall limit (at 1200 baud the same bytes
// would need 11 minutes). What the line has not taken is discarded; what did leave is the start
// of the stream.
TEST(SerialLinkStallTest, FarEndThatTakesNothingHoldsACloseOrTheShutDownOnlyForABoundedTime) {
  constexpr int kFrames = 10000;
  for (const auto& [shut_down, rate] : {std::pair{false, 4'000'000}, std::pair{true, 4'000'000},
                                        std::pair{false, 1200}, std::pair{true, 1200}}) {
    SCOPED_TRACE(std::string(shut_down ? "shut-down" : "close") + " at " + std::to_string(rate));
    PseudoTerminal line;
    LineRecorder recorder(line);
    recorder.Pause();
    auto link = std::make_unique<SerialLink>();
    link->SetCommName(PathOf(line));
    link->SetBaudRate(rate);
    link->Open();
    for (int n = 0; n < kFrames; ++n) ASSERT_TRUE(link->Write(NumberedFrame(n)));
    {
      HangWatchdog watchdog(60s, [&recorder] { recorder.Resume(); });
      const auto start = std::chrono::steady_clock::now();
      if (shut_down) {
        link.reset();
      } else {
        link->Close();
      }
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_FALSE(watchdog.Done()) << "the close waited until the far end read again";
      std::printf("%s held %.0f ms by the silent far end\n", shut_down ? "shut-down" : "close",
                  std::chrono::duration<double, std::milli>(took).count());
    }
    recorder.Resume();
    const std::optional<Bytes> left = recorder.BytesBeforeMarker();
    ASSERT_TRUE(left) << "the line was not let go";
    const Bytes& arrived = *left;
    EXPECT_LT(arrived.size(), 8u * kFrames) << "nothing was discarded";
    const Bytes all = NumberedFrames(kFrames);
    EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), all.begin()))
        << "what left is not the start of the stream";
  }
}

// Frames paced as the console paces them, on a line whose far end stops reading: each frame
// waits until the line has taken the one before, so no more than one frame ever waits in the
// port. Once the line has taken nothing for the stall limit (on the link's clock, looked at
// every interval) the link gives it up, says so once, and takes no more frames; what arrives
// later is the start of the stream.
TEST(SerialLinkStallTest, PacedFramesWaitOneAtATimeUntilAStalledLineIsGivenUp) {
  PseudoTerminal line;
  LineRecorder recorder(line);
  recorder.Pause();
  HandTimedLink timed;
  SerialLink& link = timed.link;
  HandClock& clock = timed.clock;
  QSignalSpy failures(&link, &SerialLink::LinkFailed);
  link.SetCommName(PathOf(line));
  link.SetBaudRate(115200);
  link.Open();
  const auto look = std::chrono::milliseconds(timed.timer->IntervalMs());
  ASSERT_GT(look.count(), 0);
  int accepted = 0;
  qint64 most_unsent = 0;
  // Since when bytes have waited as they are now: the line has taken nothing of them since.
  std::chrono::steady_clock::time_point waiting_since{};
  bool bytes_waiting = false;
  qint64 waiting = 0;
  int looks = 0;
  // Far more than any system holds for a pseudo-terminal: the line stalls on the way.
  while (!link.HasFailed() && accepted < 20000 && looks < 100000) {
    if (link.UnsentBytes() == 0) {
      // The line took what it was given: the next frame, once the one before is on the wire.
      bytes_waiting = false;
      clock.AdvanceTo(link.FreeAt());
      ASSERT_TRUE(link.Write(NumberedFrame(accepted)));
      ++accepted;
      most_unsent = std::max(most_unsent, link.UnsentBytes());
      continue;
    }
    // The system had no room: the writer's wait goes on, a look at a time.
    if (!bytes_waiting || link.UnsentBytes() != waiting) waiting_since = clock.Now();
    bytes_waiting = true;
    waiting = link.UnsentBytes();
    EXPECT_GT(link.FreeAt(), clock.Now()) << "the next frame would not wait for the line";
    clock.Advance(look);
    timed.timer->Pass();
    ++looks;
  }
  // The frame just handed over; the queue never grows frame after frame.
  EXPECT_LE(most_unsent, 8) << "more than one frame waited in the port";
  ASSERT_TRUE(link.HasFailed()) << "the stalled line was never given up";
  ASSERT_TRUE(bytes_waiting);
  EXPECT_GE(clock.Now() - waiting_since, kStallLimit) << "given up before the stall limit";
  EXPECT_LT(clock.Now() - waiting_since, kStallLimit + 2 * look) << "given up late";
  EXPECT_TRUE(link.IsOpen()) << "open until closed";
  EXPECT_FALSE(link.Write(kChannel19At155));

  ASSERT_TRUE(failures.wait(10000)) << "the failure was not told";
  const auto failure = failures.takeFirst().at(0).value<LinkFailure>();
  EXPECT_EQ(failure.fault, LinkFault::kStalled);
  // The frame the line never took was accepted, and is owned up to.
  EXPECT_GE(failure.frames_not_sent, 1);
  EXPECT_LE(failure.frames_not_sent, 2);
  // More looks, and whatever they or the release sent this thread's way.
  for (int n = 0; n < 20; ++n) {
    clock.Advance(look);
    timed.timer->Pass();
  }
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(failures.count(), 0) << "told more than once";

  recorder.Resume();
  // The link has let the device go: what the line took is all there before the marker.
  const std::optional<Bytes> left = recorder.BytesBeforeMarker();
  ASSERT_TRUE(left) << "the line was not let go";
  const Bytes& arrived = *left;
  EXPECT_LE(arrived.size(), 8u * static_cast<std::size_t>(accepted - failure.frames_not_sent));
  const Bytes all = NumberedFrames(accepted);
  EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), all.begin()))
      << "what left is not the start of the stream";
}

// The device number of a character device.
dev_t DeviceOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_rdev;
}

// How many descriptors of this process are open on the device, also once its node has gone.
int DescriptorsOn(dev_t device) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
        status.st_rdev == device) {
      ++count;
    }
  }
  return count;
}

// Runs out what the link's thread may still tell: the looks it would take on its own over
// longer than the stall limit, each a round trip to that thread, then whatever they or anything
// before them posted to this thread.
void RunOutWhatMayStillBeTold(HandTimedLink& timed) {
  const auto look = std::chrono::milliseconds(timed.timer->IntervalMs());
  for (auto waited = 0ms; waited <= 2 * kStallLimit; waited += look) {
    timed.clock.Advance(look);
    timed.timer->Pass();
  }
  QCoreApplication::sendPostedEvents();
}

// As when a USB adapter is pulled mid-show.
TEST(SerialLinkFarEndTest, FarEndVanishingIsToldOnceAndThePortCanBeReplaced) {
  PseudoTerminal line;
  HandTimedLink timed;
  SerialLink& link = timed.link;
  link.SetCommName(PathOf(line));
  QSignalSpy failures(&link, &SerialLink::LinkFailed);
  {
    LineRecorder recorder(line);
    link.Open();
    for (int n = 0; n < 100; ++n) ASSERT_TRUE(link.Write(NumberedFrame(n)));
    ASSERT_TRUE(recorder.WaitForBytes(800, 5s));
  }
  ASSERT_GT(timed.timer->IntervalMs(), 0);
  const dev_t device = DeviceOf(line.path());
  ASSERT_EQ(DescriptorsOn(device), 2) << "the test's own and the port's";
  line.CloseInterfaceEnd();
  for (int n = 0; n < 100; ++n) link.Write(NumberedFrame(n));  // some still pending

  // Told without a write of its own, and without a look on the link's clock; only a hang runs
  // out the time.
  ASSERT_TRUE(failures.wait(10000)) << "the link never noticed";
  const auto failure = failures.takeFirst().at(0).value<LinkFailure>();
  EXPECT_EQ(failure.port_name, PathOf(line));
  EXPECT_EQ(failure.fault, LinkFault::kDeviceGone);
  // Released: no descriptor is left for the system to report hang-ups on, again and again.
  EXPECT_EQ(DescriptorsOn(device), 1) << "the port still holds the dead device";
  EXPECT_FALSE(link.Write(kChannel19At155));
  EXPECT_TRUE(link.IsOpen());
  RunOutWhatMayStillBeTold(timed);
  EXPECT_EQ(failures.count(), 0) << "told more than once";
  link.Close();
  EXPECT_FALSE(link.IsOpen());

  PseudoTerminal replacement;
  LineRecorder recorder(replacement);
  link.SetCommName(PathOf(replacement));
  link.Open();
  ASSERT_TRUE(link.Write(kChannel19At155));
  ASSERT_TRUE(recorder.WaitForBytes(8, 5s));
  EXPECT_EQ(recorder.AllBytes(), kChannel19At155);
  // The replacement takes what it is given: nothing of the old port's is told, nor a stall.
  RunOutWhatMayStillBeTold(timed);
  EXPECT_EQ(failures.count(), 0);
}

// A failure not yet told when the port is closed and another opened belongs to the old port:
// the new one must not look failed.
TEST_F(SerialLinkTest, FailureOfAPortAlreadyClosedIsNotTold) {
  QSignalSpy failures(&link_, &SerialLink::LinkFailed);
  link_.Open();
  line_.CloseInterfaceEnd();
  // Until the port's thread has seen the hang-up, writes are taken (the first one after the
  // hang-up is what fails, as a frame sent after an unplug does). Once it has, they are refused,
  // and its notice is queued behind the release on the port's thread; the close below waits for
  // both, so when it returns the notice is posted to this thread, not yet delivered.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (link_.Write(kChannel19At155) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_FALSE(link_.Write(kChannel19At155)) << "the port's thread never saw the hang-up";
  link_.Close();
  PseudoTerminal replacement;
  link_.SetCommName(PathOf(replacement));
  link_.Open();
  // The old port's notice arrives here, after the new open.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(failures.count(), 0);
  EXPECT_TRUE(link_.Write(kChannel19At155));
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
