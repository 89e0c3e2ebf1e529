#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/channel_console.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr double kGoalRatio = 1.01;
// The window's longest wait for a turn of its loop during a recall, in pacing delays.
constexpr double kGoalTurnDelays = 2.0;

struct RecallRun {
  double ratio;        // to the last frame, over 512 pacing delays
  double turn_delays;  // the longest wait for a turn of the loop, in pacing delays
};

// Every channel to position, at once: from the call to the last frame's arrival, and the
// longest the event loop went without a turn meanwhile. The first recall of a run includes the
// output stage's one reading of the 512 stored positions.
RecallRun RecallTo(ConsoleRig& rig, int position) {
  ChannelConsole& console = rig.form().Console();
  ChannelPositions look{};
  look.fill(position);
  const std::size_t first_byte = rig.BytesArrived();
  Clock::time_point last_turn = Clock::now();
  Clock::duration longest_turn{};
  QTimer turns;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest_turn = std::max(longest_turn, now - last_turn);
    last_turn = now;
  });
  turns.start(0);
  const Clock::time_point start = Clock::now();
  console.Recall(look, std::chrono::milliseconds(0));
  const Clock::time_point give_up = start + std::chrono::seconds(60);
  while (console.OutputPending() && Clock::now() < give_up) QCoreApplication::processEvents();
  turns.stop();
  if (console.OutputPending()) throw std::runtime_error("recall did not end");
  const Clock::time_point end =
      rig.FrameArrivals(first_byte, kSetChannelFrameBytes, channel_layout::kChannels).back();
  const double floor_ms = channel_layout::kChannels * kBenchPacingMs;
  return {Milliseconds(end - start) / floor_ms, Milliseconds(longest_turn) / kBenchPacingMs};
}

}  // namespace

void MeasureRecall(ConsoleRig& rig, int pairs) {
  std::vector<double> ratios;
  std::vector<double> turns;
  for (int pair = 0; pair < pairs; ++pair) {
    for (const int position : {channel_layout::kTopPosition, channel_layout::kRestPosition}) {
      const RecallRun run = RecallTo(rig, position);
      ratios.push_back(run.ratio);
      turns.push_back(run.turn_delays);
    }
  }
  const double floor_ms = channel_layout::kChannels * kBenchPacingMs;
  const double ratio = Median(ratios);
  const double turn_delays = Median(turns);
  const std::string runs = " (median of " + std::to_string(ratios.size()) + ")";
  std::fprintf(stderr, "recall: %zu recalls of 512 channels, ratio median %.4f max %.4f\n",
               ratios.size(), ratio, Percentile(ratios, 1.0));
  PrintRow({"Recall at once, 512 changed channels" + runs, Fixed(ratio * floor_ms, 0) + " ms",
            "512 x 10 = " + Fixed(floor_ms, 0) + " ms",
            Fixed(ratio, 4) + " (goal <= " + Fixed(kGoalRatio, 2) + ")", Met(ratio <= kGoalRatio)});
  PrintRow({"Recall, the window's longest wait for a turn" + runs,
            Fixed(turn_delays * kBenchPacingMs, 1) + " ms", "10 ms (one pacing delay)",
            Fixed(turn_delays, 2) + " delays (goal <= " + Fixed(kGoalTurnDelays, 0) + ")",
            Met(turn_delays <= kGoalTurnDelays)});
}
