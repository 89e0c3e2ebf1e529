// Measures how long a frame handed to the serial link takes to reach the far end of a
// pseudo-terminal while the writing thread sleeps, as the console's GUI thread does for its
// pacing delay. Prints median, 90th percentile and maximum.
//
//   serial-latency-probe [frames=500] [pause-ms=10]

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "serial/serial_link.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
  const int pause_ms = argc > 2 ? std::atoi(argv[2]) : 10;
  if (frames < 1 || pause_ms < 0) {
    std::fputs("usage: serial-latency-probe [frames] [pause-ms]\n", stderr);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const Bytes frame = {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D};

  PseudoTerminal line;
  LineRecorder recorder(line);
  SerialLink link;
  link.SetCommName(QString::fromStdString(line.path()));
  link.Open();
  std::vector<Clock::time_point> handed_over;
  for (int i = 0; i < frames; ++i) {
    handed_over.push_back(Clock::now());
    link.Write(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  const std::size_t expected = frame.size() * static_cast<std::size_t>(frames);
  if (!recorder.WaitForBytes(expected, std::chrono::seconds(10))) {
    std::fprintf(stderr, "only %zu of %zu bytes arrived\n", recorder.ByteCount(), expected);
    return 1;
  }
  recorder.Stop();

  // The moment each frame's last byte arrived.
  std::vector<double> delays_us;
  std::size_t received = 0;
  std::size_t next_frame = 0;
  for (const ReceivedChunk& chunk : recorder.Chunks()) {
    received += chunk.bytes.size();
    while (next_frame < handed_over.size() && (next_frame + 1) * frame.size() <= received) {
      delays_us.push_back(
          std::chrono::duration<double, std::micro>(chunk.time - handed_over[next_frame]).count());
      ++next_frame;
    }
  }
  std::sort(delays_us.begin(), delays_us.end());
  std::printf("%d frames, %d ms apart: median %.0f us, 90%% %.0f us, max %.0f us\n", frames,
              pause_ms, delays_us[delays_us.size() / 2], delays_us[delays_us.size() * 9 / 10],
              delays_us.back());
  return 0;
}
