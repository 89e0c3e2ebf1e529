/*
 * Times drags of the first fader over its whole travel and divides each by the floor of one pacing
 * delay per position. Every step sets the position, then gives the event loop one pass, and the
 * two are timed apart. The rig's record of arrivals supplies the moment the drag's last frame was
 * complete at the far end.
 */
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
constexpr int kTravel = Fader::kMaximum - Fader::kMinimum;  // 255 positions
constexpr double kGoalRatio = 1.03;

}  // namespace

void MeasureFullTravelDrag(ConsoleRig& rig, int drags) {
  Fader* fader = rig.form().ScrollBars[0];
  fader->SetPosition(Fader::kMaximum);
  QCoreApplication::processEvents();
  const double floor_ms = kTravel * kBenchPacingMs;
  std::vector<double> ratios;
  std::vector<double> handler_ms;  // each change, over the pacing
  std::vector<double> loop_ms;     // the event loop's pass after it (repaints)
  int step = -1;
  // The step flips after each drag: 255 moves down from the maximum, then 255 back up, so no move
  // runs past a limit.
  for (int drag = 0; drag < drags; ++drag, step = -step) {
    // From rest: the first wait is then a whole delay, not the rest of the previous beat.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
    const std::size_t first_byte = rig.BytesArrived();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kTravel; ++i) {
      const Clock::time_point before = Clock::now();
      fader->SetPosition(fader->Position() + step);
      const Clock::time_point changed = Clock::now();
      QCoreApplication::processEvents();
      // The change includes the pacing wait, so one delay comes off. The result can be negative:
      // after a 2 ms loop pass only about 8 ms of the beat are left to wait.
      handler_ms.push_back(Milliseconds(changed - before) - kBenchPacingMs);
      loop_ms.push_back(Milliseconds(Clock::now() - changed));
    }
    const Clock::time_point returned = Clock::now();
    const Clock::time_point last_byte =
        rig.FrameArrivals(first_byte, kSetChannelFrameBytes, kTravel).back();
    // The drag ends with the later of the two, as the last byte may arrive during the final loop
    // pass or after it.
    const double took = Milliseconds(std::max(returned, last_byte) - start);
    ratios.push_back(took / floor_ms);
  }
  const double median = Median(ratios);
  std::fprintf(stderr,
               "drag: %d drags of %d positions, ratio median %.4f max %.4f; per position: "
               "handler over the pacing median %.3f ms, event loop pass median %.3f ms\n",
               drags, kTravel, median, Percentile(ratios, 1.0), Median(handler_ms),
               Median(loop_ms));
  PrintRow({"Full-travel drag, 255 positions (median of " + std::to_string(drags) + ")",
            Fixed(median * floor_ms, 1) + " ms", "255 x 10 = " + Fixed(floor_ms, 0) + " ms",
            Fixed(median, 4) + " (goal <= " + Fixed(kGoalRatio, 2) + ")",
            Met(median <= kGoalRatio)});
}
