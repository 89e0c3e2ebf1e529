// A pseudo-terminal passes bytes as fast as they are written, whatever its rate: the line the box
// would see is modelled from what arrives. Each byte leaves the model's wire one byte time after
// the later of its arrival and the end of the byte before, as a UART sends what is queued for it.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/fader.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/statistics.h"
#include "bench/table_row.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr int kBaud2400Index = 2;
// 8N1: a start bit, 8 data bits, a stop bit.
constexpr auto kByteOnWire = std::chrono::nanoseconds(10 * 1'000'000'000LL / 2400);
constexpr double kGoalRatio = 1.03;

// When each frame of frame_size bytes after first_byte has left the modelled wire.
std::vector<Clock::time_point> FramesOffTheWire(const std::vector<ReceivedChunk>& chunks,
                                                std::size_t first_byte, std::size_t frame_size) {
  std::vector<Clock::time_point> ends;
  Clock::time_point wire_free{};
  std::size_t byte = 0;
  for (const ReceivedChunk& chunk : chunks) {
    for (std::size_t i = 0; i < chunk.bytes.size(); ++i, ++byte) {
      wire_free = std::max(wire_free, chunk.time) + kByteOnWire;
      if (byte >= first_byte && (byte - first_byte + 1) % frame_size == 0)
        ends.push_back(wire_free);
    }
  }
  return ends;
}

}  // namespace

void MeasureSlowLineDrag(int positions) {
  ConsoleRig rig(kBaud2400Index);
  Fader* fader = rig.form().ScrollBars[0];
  std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  const std::size_t first_byte = rig.BytesArrived();
  const Clock::time_point start = Clock::now();
  std::vector<Clock::time_point> returns;  // after each change and the event loop's pass
  for (int i = 0; i < positions; ++i) {
    fader->SetPosition(fader->Position() - 1);
    QCoreApplication::processEvents();
    returns.push_back(Clock::now());
  }
  rig.AwaitBytes(first_byte + kSetChannelFrameBytes * static_cast<std::size_t>(positions));
  const std::vector<Clock::time_point> off_wire =
      FramesOffTheWire(rig.Chunks(), first_byte, kSetChannelFrameBytes);

  // How long after each change the box has it: the change's frame off the wire. One frame's
  // wire time when nothing waits before it; each frame waiting adds one more.
  const double frame_ms = Milliseconds(kByteOnWire * kSetChannelFrameBytes);
  std::vector<double> behind_frames;
  for (std::size_t i = 0; i < returns.size(); ++i) {
    behind_frames.push_back(Milliseconds(off_wire.at(i) - returns[i]) / frame_ms);
  }
  const double median = Median(behind_frames);
  const double most = Percentile(behind_frames, 1.0);
  const double took_ms = Milliseconds(std::max(returns.back(), off_wire.back()) - start);
  const double floor_ms = positions * std::max<double>(frame_ms, kBenchPacingMs);
  std::fprintf(stderr,
               "slow line: %d positions at 2400 baud, %.1f ms a frame on the wire; the box has a "
               "change %.2f frames after it (median), %.2f at most; the drag until the box has "
               "it %.0f ms\n",
               positions, frame_ms, median, most, took_ms);
  PrintRow(
      {"2400 baud drag, " + std::to_string(positions) +
           " positions: box behind the faders (median, most)",
       Fixed(median * frame_ms, 1) + " ms, " + Fixed(most * frame_ms, 1) + " ms",
       "1 frame on the wire = " + Fixed(frame_ms, 1) + " ms",
       Fixed(median, 2) + " / " + Fixed(most, 2) + " (goal median <= " + Fixed(kGoalRatio, 2) + ")",
       Met(median <= kGoalRatio)});
  PrintRow(
      {"2400 baud drag: whole drag until the box has it", Fixed(took_ms, 0) + " ms",
       std::to_string(positions) + " x " + Fixed(frame_ms, 1) + " = " + Fixed(floor_ms, 0) + " ms",
       Fixed(took_ms / floor_ms, 4) + " (goal <= " + Fixed(kGoalRatio, 2) + ")",
       Met(took_ms / floor_ms <= kGoalRatio)});
}
