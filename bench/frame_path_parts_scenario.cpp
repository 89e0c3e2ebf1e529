// The frame path taken apart, with the console's own pieces and no window: the pacing clock on
// the system's time, waiting as a fader move waits, then the serial link's write, over a
// pseudo-terminal. Each frame's moments: the beat (where the wait was due to end), the wait's
// return, the link's acceptance of the bytes, and their arrival at the far end; and beside it the
// test line alone, a write of the bench's own straight to a second pseudo-terminal.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/bench_config.h"
#include "bench/console_scenarios.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/pacing.h"
#include "serial/serial_link.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The moment the last byte of each frame_size-byte frame arrived.
std::vector<Clock::time_point> FrameArrivals(LineRecorder& recorder, std::size_t frame_size,
                                             std::size_t frames) {
  if (!recorder.WaitForBytes(frame_size * frames, std::chrono::seconds(10))) {
    throw std::runtime_error("frame path parts: not every frame arrived");
  }
  std::vector<Clock::time_point> arrivals;
  std::size_t received = 0;
  for (const ReceivedChunk& chunk : recorder.Chunks()) {
    received += chunk.bytes.size();
    while (arrivals.size() < frames && (arrivals.size() + 1) * frame_size <= received) {
      arrivals.push_back(chunk.time);
    }
  }
  return arrivals;
}

std::string MedianAndP99(const std::vector<double>& sample) {
  return Fixed(Median(sample), 3) + " / " + Fixed(Percentile(sample, 0.99), 3);
}

// A write of the bench's own on the console end of a line of its own: what the pseudo-terminal
// and the far end's reader cost, whoever writes. The write's own time, and its return to the
// arrival.
struct TestLine {
  std::vector<double> write_ms;
  std::vector<double> delivery_ms;
};

TestLine TestLineAlone(int frames, const Bytes& frame) {
  PseudoTerminal line;
  LineRecorder recorder(line);
  const int descriptor = ::open(line.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) throw std::runtime_error("frame path parts: cannot open " + line.path());
  std::vector<Clock::time_point> written;
  TestLine figures;
  for (int i = 0; i < frames; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
    const Clock::time_point start = Clock::now();
    if (::write(descriptor, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      ::close(descriptor);
      throw std::runtime_error("frame path parts: the test line refused a write");
    }
    written.push_back(Clock::now());
    figures.write_ms.push_back(Milliseconds(written.back() - start));
  }
  const std::vector<Clock::time_point> arrivals =
      FrameArrivals(recorder, frame.size(), static_cast<std::size_t>(frames));
  ::close(descriptor);
  for (int i = 0; i < frames; ++i) {
    figures.delivery_ms.push_back(Milliseconds(arrivals[i] - written[i]));
  }
  return figures;
}

}  // namespace

void MeasureFramePathParts(int frames) {
  const Bytes frame = SetChannelFrame(1, 0);
  PseudoTerminal line;
  LineRecorder recorder(line);
  SerialLink link;
  link.SetCommName(QString::fromStdString(line.path()));
  link.Open();

  const PacingClock::TimeSource system = PacingClock::SystemTime();
  Clock::time_point beat;
  PacingClock pacing({system.now, [&](Clock::time_point end) {
                        beat = end;
                        system.sleep_until(end);
                      }});
  std::vector<Clock::time_point> beats;
  std::vector<Clock::time_point> woke;
  std::vector<Clock::time_point> accepted;
  std::vector<double> cpu_ms;  // of the waiting thread, per wait
  for (int i = 0; i < frames; ++i) {
    // A pause of one delay: every wait is a whole one, as in the frame path.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
    const std::chrono::nanoseconds cpu_before = ThreadCpuTime();
    pacing.Wait(kBenchPacingMs, [&] { return link.FreeAt(); });
    woke.push_back(Clock::now());
    cpu_ms.push_back(Milliseconds(ThreadCpuTime() - cpu_before));
    beats.push_back(beat);
    if (!link.Write(frame)) throw std::runtime_error("frame path parts: the link refused a frame");
    accepted.push_back(Clock::now());
  }
  const std::vector<Clock::time_point> arrivals =
      FrameArrivals(recorder, frame.size(), static_cast<std::size_t>(frames));

  std::vector<double> overshoot_ms;
  std::vector<double> write_ms;
  std::vector<double> delivery_ms;
  std::vector<double> path_ms;
  for (int i = 0; i < frames; ++i) {
    overshoot_ms.push_back(Milliseconds(woke[i] - beats[i]));
    write_ms.push_back(Milliseconds(accepted[i] - woke[i]));
    delivery_ms.push_back(Milliseconds(arrivals[i] - accepted[i]));
    path_ms.push_back(Milliseconds(arrivals[i] - beats[i]));
  }
  const TestLine line_alone = TestLineAlone(frames, frame);
  std::fprintf(stderr,
               "frame path parts: %d frames, median / p99 ms: beat to far end %s; wait's "
               "overshoot %s; wait's end to acceptance %s; acceptance to far end %s; the test "
               "line alone: write %s, to far end %s; waiting thread's CPU per wait %s\n",
               frames, MedianAndP99(path_ms).c_str(), MedianAndP99(overshoot_ms).c_str(),
               MedianAndP99(write_ms).c_str(), MedianAndP99(delivery_ms).c_str(),
               MedianAndP99(line_alone.write_ms).c_str(),
               MedianAndP99(line_alone.delivery_ms).c_str(), MedianAndP99(cpu_ms).c_str());
  PrintRow({"Frame path in parts, median / p99 ms (" + std::to_string(frames) + " frames)",
            "beat to far end " + MedianAndP99(path_ms) + ": wait's overshoot " +
                MedianAndP99(overshoot_ms) + "; wait's end to the link's acceptance " +
                MedianAndP99(write_ms) + "; acceptance to far end " + MedianAndP99(delivery_ms) +
                " (the test line alone: write " + MedianAndP99(line_alone.write_ms) +
                ", to far end " + MedianAndP99(line_alone.delivery_ms) + ")",
            kNoGoal, kNoGoal, kNoGoal});
  PrintRow({"Pacing wait's CPU, waiting thread, per 10 ms wait (" + std::to_string(frames) + ")",
            "median " + Fixed(Median(cpu_ms), 3) + " ms, p99 " +
                Fixed(Percentile(cpu_ms, 0.99), 3) + " ms",
            kNoGoal, kNoGoal, kNoGoal});
}
