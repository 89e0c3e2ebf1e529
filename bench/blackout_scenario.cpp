#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/channel_console.h"
#include "protocol/frames.h"

namespace {

using Clock = ConsoleRig::Clock;
// The clear frame waits its pacing delay as every frame does; beyond it, this much.
constexpr double kGoalOverPacingMs = 1.0;

// Blackout on, as its key turns it on: from the call to the clear frame's arrival.
double PressToClearFrame(ConsoleRig& rig) {
  TForm1& form = rig.form();
  const std::size_t first_byte = rig.BytesArrived();
  const Clock::time_point start = Clock::now();
  form.Console().SetBlackout(true, &form);
  const Clock::time_point give_up = start + std::chrono::seconds(10);
  for (;;) {
    for (const auto& arrived : rig.FramesFrom(first_byte)) {
      if (arrived.frame.command == command::kClearAll) return Milliseconds(arrived.time - start);
    }
    if (Clock::now() > give_up) throw std::runtime_error("no clear frame after blackout");
    QCoreApplication::processEvents();
  }
}

}  // namespace

void MeasureBlackout(ConsoleRig& rig, int presses) {
  TForm1& form = rig.form();
  ChannelConsole& console = form.Console();
  // A lit stage, so that each release has channels to put back.
  ChannelPositions look = console.LivePositions();
  std::fill_n(look.begin(), 4, channel_layout::kTopPosition);
  console.Recall(look, std::chrono::milliseconds(0));
  while (console.OutputPending()) QCoreApplication::processEvents();
  std::vector<double> delays;
  for (int press = 0; press < presses; ++press) {
    // Pressed when the line has been idle a while, as an operator's key would come.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kBenchPacingMs));
    delays.push_back(PressToClearFrame(rig));
    console.SetBlackout(false, &form);
    while (console.OutputPending()) QCoreApplication::processEvents();
  }
  const double median = Median(delays);
  const double goal = kBenchPacingMs + kGoalOverPacingMs;
  std::fprintf(stderr, "blackout: %d presses, to the clear frame median %.2f max %.2f ms\n",
               presses, median, Percentile(delays, 1.0));
  PrintRow(
      {"Blackout pressed to the 0C frame on the line (median of " + std::to_string(presses) + ")",
       Fixed(median, 2) + " ms", "10 ms (one pacing delay)",
       Fixed(median / kBenchPacingMs, 3) + " delays (goal <= 10 + 1 = " + Fixed(goal, 0) + " ms)",
       Met(median <= goal)});
}
