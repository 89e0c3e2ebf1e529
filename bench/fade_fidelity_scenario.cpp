#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "protocol/frames.h"

namespace {

using Clock = ConsoleRig::Clock;

struct FadeCase {
  int channels;  // channels 1..channels fade, the others stand
  int levels;    // from level 0 up by this many, and back
  std::chrono::milliseconds fade_time;
};

// What the box holds for channels 1..levels.size() after the frames that arrived, in order.
class BoxModel {
 public:
  explicit BoxModel(int channels, int level) : levels_(static_cast<std::size_t>(channels), level) {}
  std::vector<int>& levels() { return levels_; }
  // Takes frame; false when it is no set-channel frame of the channels watched.
  bool Take(const DecodedFrame& frame) {
    if (frame.command != command::kSetChannel || frame.parameters.size() != 3) return false;
    const int channel = frame.parameters[0] << 8 | frame.parameters[1];
    if (channel < 1 || channel > static_cast<int>(levels_.size())) return false;
    levels_[static_cast<std::size_t>(channel - 1)] = frame.parameters[2];
    sent_[static_cast<std::size_t>(channel - 1)] = true;
    return true;
  }
  // Whether the channel's first frame has arrived.
  bool Sent(std::size_t index) const { return sent_[index]; }

 private:
  std::vector<int> levels_;
  std::vector<bool> sent_ = std::vector<bool>(levels_.size(), false);
};

// The largest gap of a fade, in levels: once each channel has had its first frame (from there
// the channels take turns), and over the whole fade (the first turn included: before it, the
// last of N channels can only wait N - 1 beats).
struct Gaps {
  double turning = 0;
  double whole = 0;
  double beat_ms = 0;  // the mean time between the fade's frames as they arrived
};

// One fade of the case's channels from level from to level to: the largest gaps between a
// channel's level on the box (its last frame as arrived) and where the ideal linear fade from
// the call on has it. The gap only grows between arrivals, so it is taken just before each
// arrival and at the fade's end.
Gaps LargestGap(ConsoleRig& rig, const FadeCase& fade, int from, int to) {
  ChannelConsole& console = rig.form().Console();
  ChannelPositions look = console.LivePositions();
  // The position of a level is its mirror too.
  std::fill_n(look.begin(), fade.channels, LevelOfPosition(to));
  const std::size_t first_byte = rig.BytesArrived();
  const Clock::time_point start = Clock::now();
  console.Recall(look, fade.fade_time);
  const Clock::time_point give_up = start + fade.fade_time + std::chrono::seconds(30);
  while (console.OutputPending() && Clock::now() < give_up) QCoreApplication::processEvents();
  if (console.OutputPending()) throw std::runtime_error("the fade did not end");

  // Every channel's last frame is its target: wait until the box holds them all.
  std::vector<ConsoleRig::ArrivedFrame> frames;
  for (;;) {
    frames = rig.FramesFrom(first_byte);
    BoxModel box(fade.channels, from);
    for (const auto& arrived : frames) box.Take(arrived.frame);
    if (std::ranges::all_of(box.levels(), [&](int level) { return level == to; })) break;
    if (Clock::now() > give_up) throw std::runtime_error("the fade's last frames did not arrive");
    QCoreApplication::processEvents();
  }

  const double length_ms = Milliseconds(fade.fade_time);
  BoxModel box(fade.channels, from);
  Gaps largest;
  const auto measure = [&](Clock::time_point at) {
    const double done = std::clamp(Milliseconds(at - start) / length_ms, 0.0, 1.0);
    const double ideal = from + (to - from) * done;
    for (std::size_t i = 0; i < box.levels().size(); ++i) {
      const double gap = std::abs(box.levels()[i] - ideal);
      largest.whole = std::max(largest.whole, gap);
      if (box.Sent(i)) largest.turning = std::max(largest.turning, gap);
    }
  };
  bool fade_end_measured = false;
  for (const auto& arrived : frames) {
    if (!fade_end_measured && arrived.time >= start + fade.fade_time) {
      measure(start + fade.fade_time);
      fade_end_measured = true;
    }
    measure(arrived.time);
    box.Take(arrived.frame);
  }
  if (!fade_end_measured) measure(start + fade.fade_time);
  if (frames.size() > 1) {
    largest.beat_ms = Milliseconds(frames.back().time - frames.front().time) /
                      static_cast<double>(frames.size() - 1);
  }
  return largest;
}

void MeasureFade(ConsoleRig& rig, const FadeCase& fade, int pairs) {
  std::vector<double> gaps;
  std::vector<double> whole;
  std::vector<double> beats;
  for (int pair = 0; pair < pairs; ++pair) {
    for (const Gaps& fade_gaps :
         {LargestGap(rig, fade, 0, fade.levels), LargestGap(rig, fade, fade.levels, 0)}) {
      gaps.push_back(fade_gaps.turning);
      whole.push_back(fade_gaps.whole);
      beats.push_back(fade_gaps.beat_ms);
    }
  }
  const double seconds = Milliseconds(fade.fade_time) / 1000.0;
  const double round_robin = fade.channels * fade.levels * (kBenchPacingMs / 1000.0) / seconds;
  const double goal = round_robin / 2 + 1;
  const double gap = Median(gaps);
  const std::string name = std::to_string(fade.channels) + " channels by " +
                           std::to_string(fade.levels) + " levels in " + Fixed(seconds, 0) + " s";
  std::fprintf(stderr,
               "fade fidelity, %s: largest gap once turning median %.1f max %.1f, over the whole "
               "fade median %.1f levels; the frames came every %.2f ms (median)\n",
               name.c_str(), gap, Percentile(gaps, 1.0), Median(whole), Median(beats));
  PrintRow(
      {"Fade fidelity, " + name +
           ": largest gap to the ideal once each channel has had a "
           "frame (median of " +
           std::to_string(gaps.size()) + ")",
       Fixed(gap, 1) + " levels (whole fade, first turn included: " + Fixed(Median(whole), 1) + ")",
       "round robin " + std::to_string(fade.channels) + " x " + std::to_string(fade.levels) +
           " x 10 ms / " + Fixed(seconds, 0) + " s = " + Fixed(round_robin, 1) + " levels",
       Fixed(gap / round_robin, 2) + " (goal <= 1/2 + 1 level = " + Fixed(goal, 1) + ")",
       Met(gap <= goal)});
}

}  // namespace

void MeasureFadeFidelity(ConsoleRig& rig, int pairs) {
  // The stage at rest first: the fades start from level 0 everywhere.
  ChannelPositions rest{};
  rest.fill(channel_layout::kRestPosition);
  ChannelConsole& console = rig.form().Console();
  console.Recall(rest, std::chrono::milliseconds(0));
  while (console.OutputPending()) QCoreApplication::processEvents();
  MeasureFade(rig, {16, 255, std::chrono::seconds(2)}, pairs);
  MeasureFade(rig, {128, 100, std::chrono::seconds(5)}, pairs);
  MeasureFade(rig, {512, 255, std::chrono::seconds(10)}, pairs);
}
