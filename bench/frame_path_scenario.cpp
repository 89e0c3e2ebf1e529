#include <QCoreApplication>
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
constexpr double kGoalMs = 0.2;  // median
constexpr double kGoalP99Ms = 1.0;

}  // namespace

void MeasureFramePath(ConsoleRig& rig, int frames) {
  Fader* fader = rig.form().ScrollBars[0];
  const std::size_t first_byte = rig.BytesArrived();
  std::vector<Clock::time_point> starts;
  std::vector<Clock::time_point> returns;
  starts.reserve(frames);
  returns.reserve(frames);
  int position = fader->Position();
  int step = -1;
  for (int i = 0; i < frames; ++i) {
    if (position + step < Fader::kMinimum || position + step > Fader::kMaximum) step = -step;
    position += step;
    starts.push_back(Clock::now());
    fader->SetPosition(position);  // the change event runs ScrollBar1Change at once
    returns.push_back(Clock::now());
    QCoreApplication::processEvents();  // what the event loop does between two moves
    // A pause of one delay makes the next wait a whole one again (a run of moves keeps to the
    // pacing beat instead, which the drag measures), so every frame here pays the full delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  }
  const std::vector<Clock::time_point> arrivals =
      rig.FrameArrivals(first_byte, kSetChannelFrameBytes, static_cast<std::size_t>(frames));

  std::vector<double> path_ms;
  std::vector<double> handler_ms;
  for (int i = 0; i < frames; ++i) {
    path_ms.push_back(Milliseconds(arrivals[i] - starts[i]) - kBenchPacingMs);
    handler_ms.push_back(Milliseconds(returns[i] - starts[i]) - kBenchPacingMs);
  }
  const double median = Median(path_ms);
  const double p99 = Percentile(path_ms, 0.99);
  std::fprintf(stderr,
               "frame path: %d frames; over the pacing: path median %.3f ms p99 %.3f ms max %.3f "
               "ms; whole handler median %.3f ms p99 %.3f ms\n",
               frames, median, p99, Percentile(path_ms, 1.0), Median(handler_ms),
               Percentile(handler_ms, 0.99));
  PrintRow({"Frame path over 10 ms pacing (" + std::to_string(frames) + " frames)",
            "median " + Fixed(median, 3) + " ms, p99 " + Fixed(p99, 3) + " ms",
            "median < " + Fixed(kGoalMs, 1) + " ms, p99 < " + Fixed(kGoalP99Ms, 1) + " ms",
            Fixed(median / kGoalMs, 2) + " / " + Fixed(p99 / kGoalP99Ms, 2) + " (median/p99)",
            Met(median < kGoalMs) + " (median), " + Met(p99 < kGoalP99Ms) + " (p99)"});
}
