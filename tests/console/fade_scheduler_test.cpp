// The fade scheduler on beats the test hands it: which channel each beat sends and at what
// level, that every channel ends on its exact target, and what the operator, Stop and changed
// targets do to a fade under way; and a resend of every channel to a box that may hold anything.
#include "console/fade_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/test_names.h"

void PrintTo(const FadeScheduler::Frame& frame, std::ostream* out) {
  *out << "channel " << frame.channel << " at " << frame.level;
}

namespace {

using Clock = FadeScheduler::Clock;
using Frame = FadeScheduler::Frame;
using std::chrono::milliseconds;

// Far from the clock's epoch, like a machine that has been up for a while.
constexpr Clock::time_point kStart = Clock::time_point(std::chrono::hours(100));
constexpr Frame kNoFrame{0, 0};
constexpr int kMostBeats = 100000;

Clock::time_point At(int ms) { return kStart + milliseconds(ms); }

// Levels of the channels named, every other channel at 0.
ChannelLevels LevelsOf(const std::map<int, int>& levels) {
  ChannelLevels all{};
  for (const auto& [channel, level] : levels) all[static_cast<std::size_t>(channel - 1)] = level;
  return all;
}

ChannelLevels AllChannels(int (*level_of)(int channel)) {
  ChannelLevels all{};
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    all[static_cast<std::size_t>(channel - 1)] = level_of(channel);
  }
  return all;
}

// first, then every channel but those of first and skipped, at its level of levels, in order.
std::vector<Frame> ThenEveryOther(std::vector<Frame> first, const std::map<int, int>& levels = {},
                                  const std::set<int>& skipped = {}) {
  std::set<int> sent = skipped;
  for (const Frame& frame : first) sent.insert(frame.channel);
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    if (sent.count(channel)) continue;
    const auto at = levels.find(channel);
    first.push_back({channel, at == levels.end() ? 0 : at->second});
  }
  return first;
}

// What each beat sends (kNoFrame for a beat without a frame), beats every beat_ms from from_ms,
// until nothing is left to come.
std::vector<Frame> BeatsUntilDone(FadeScheduler& scheduler, int from_ms, int beat_ms) {
  std::vector<Frame> beats;
  for (int beat = 0; scheduler.Running() && beat < kMostBeats; ++beat) {
    beats.push_back(scheduler.Beat(At(from_ms + beat * beat_ms)).value_or(kNoFrame));
  }
  return beats;
}

struct OrderCase {
  const char* what;
  std::map<int, int> box;
  std::map<int, int> targets;
  int fade_ms;
  int beat_ms;
  std::vector<Frame> beats;  // from the fade's start, until nothing is left to come

  friend void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.what; }
};

class FadeOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(FadeOrderTest, SendsTheFurthestChannelEachBeat) {
  const OrderCase& row = GetParam();
  FadeScheduler scheduler(LevelsOf(row.box));
  scheduler.StartFade(LevelsOf(row.targets), milliseconds(row.fade_ms), kStart);
  const std::vector<Frame> beats = BeatsUntilDone(scheduler, 0, row.beat_ms);
  EXPECT_EQ(beats, row.beats);
  EXPECT_EQ(scheduler.BoxLevels(), LevelsOf(row.targets));
  EXPECT_FALSE(scheduler.Beat(At(100000)).has_value());
}

std::vector<Frame> Rising(int channel, int from, int to) {
  std::vector<Frame> frames;
  for (int level = from; level <= to; level += 10) frames.push_back({channel, level});
  return frames;
}

std::vector<Frame> Joined(std::vector<Frame> first, const std::vector<Frame>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const OrderCase kOrderCases[] = {
    {"no fade time sends the furthest first",
     {},
     {{1, 10}, {2, 200}, {3, 100}},
     0,
     10,
     {{2, 200}, {3, 100}, {1, 10}}},
    {"ties go to the lower channel",
     {},
     {{9, 50}, {5, 50}, {3, 50}},
     0,
     10,
     {{3, 50}, {5, 50}, {9, 50}}},
    {"distance counts both ways",
     {{1, 200}, {2, 0}},
     {{1, 0}, {2, 150}},
     0,
     10,
     {{1, 0}, {2, 150}}},
    {"a channel already at its target gets no frame",
     {{1, 30}, {4, 7}},
     {{1, 30}, {2, 40}, {4, 7}},
     0,
     10,
     {{2, 40}}},
    {"a fade follows the line from start to target",
     {},
     {{1, 4}},
     40,
     10,
     {kNoFrame, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"a rising step moves at its middle", {}, {{1, 1}}, 40, 10, {kNoFrame, kNoFrame, {1, 1}}},
    {"a falling step moves at its middle",
     {{1, 1}},
     {{1, 0}},
     40,
     10,
     {kNoFrame, kNoFrame, {1, 0}}},
    // Channel 1 lags its line by 10 each beat, channel 2 by at most 9 until the end, where both
    // lag by 10 and the tie goes to channel 1.
    {"the channel furthest from its line goes first",
     {},
     {{1, 100}, {2, 10}},
     100,
     10,
     Joined(Joined({kNoFrame}, Rising(1, 10, 100)), {{2, 10}})},
    {"beats slower than the fade end on the exact targets",
     {},
     {{1, 255}, {2, 255}, {3, 255}},
     10,
     10,
     {kNoFrame, {1, 255}, {2, 255}, {3, 255}}},
    {"a fade between the beats' levels sends only whole steps",
     {{1, 100}},
     {{1, 98}},
     100,
     30,
     {kNoFrame, {1, 99}, kNoFrame, {1, 98}}},
};

INSTANTIATE_TEST_SUITE_P(Fades, FadeOrderTest, testing::ValuesIn(kOrderCases), NameFromWhat());

int Spread(int channel) { return (channel * 37) % 256; }
int Mirror(int channel) { return 255 - Spread(channel); }

TEST(FadeSchedulerTest, AllChannelsWithoutFadeTimeTakeOneBeatEach) {
  FadeScheduler scheduler(AllChannels([](int) { return 0; }));
  const ChannelLevels targets = AllChannels([](int channel) { return 1 + channel % 255; });
  scheduler.StartFade(targets, milliseconds(0), kStart);
  const std::vector<Frame> beats = BeatsUntilDone(scheduler, 0, 10);
  ASSERT_EQ(beats.size(), static_cast<std::size_t>(channel_layout::kChannels));
  std::map<int, int> sent;
  for (const Frame& frame : beats) {
    EXPECT_TRUE(sent.emplace(frame.channel, frame.level).second) << "twice: " << frame.channel;
    EXPECT_EQ(frame.level, targets[static_cast<std::size_t>(frame.channel - 1)]);
  }
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 1.0);
}

struct LongFadeCase {
  const char* what;
  int fade_ms;
  int beat_ms;

  friend void PrintTo(const LongFadeCase& row, std::ostream* out) { *out << row.what; }
};

class LongFadeTest : public testing::TestWithParam<LongFadeCase> {};

// Whatever the fade time against the beats, each channel's frames run one way, none repeats
// what the box holds, the last is the exact target, and a channel at its target gets none.
TEST_P(LongFadeTest, EveryChannelEndsOnItsTarget) {
  const LongFadeCase& row = GetParam();
  const ChannelLevels box = AllChannels(Spread);
  ChannelLevels targets = AllChannels(Mirror);
  targets[99] = box[99];  // channel 100 stays
  FadeScheduler scheduler(box);
  scheduler.StartFade(targets, milliseconds(row.fade_ms), kStart);
  ChannelLevels held = box;
  std::map<int, int> last;
  double progress = 0.0;
  for (const Frame& frame : BeatsUntilDone(scheduler, 0, row.beat_ms)) {
    EXPECT_GE(scheduler.Progress(), progress);
    progress = scheduler.Progress();
    if (frame == kNoFrame) continue;
    const auto i = static_cast<std::size_t>(frame.channel - 1);
    EXPECT_NE(frame.level, held[i]) << "channel " << frame.channel;
    const bool towards = (targets[i] - frame.level) * (targets[i] - box[i]) >= 0 &&
                         (frame.level - held[i]) * (targets[i] - box[i]) > 0;
    EXPECT_TRUE(towards) << "channel " << frame.channel << " went back to " << frame.level;
    held[i] = frame.level;
    last[frame.channel] = frame.level;
  }
  EXPECT_EQ(scheduler.BoxLevels(), targets);
  EXPECT_EQ(last.count(100), 0u);
  EXPECT_EQ(last.size(), static_cast<std::size_t>(channel_layout::kChannels - 1));
  for (const auto& [channel, level] : last) {
    EXPECT_EQ(level, targets[static_cast<std::size_t>(channel - 1)]) << "channel " << channel;
  }
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 1.0);
}

const LongFadeCase kLongFadeCases[] = {
    {"fade shorter than one frame a channel", 1000, 10},
    {"fade of many frames a channel", 60000, 10},
    {"slowest beats", 20000, 70},
    {"beats not dividing the fade", 9999, 13},
};

INSTANTIATE_TEST_SUITE_P(Fades, LongFadeTest, testing::ValuesIn(kLongFadeCases), NameFromWhat());

// Steps on a fade under way, each at a moment in ms from the fade's start.
struct Step {
  enum Kind { kBeat, kTake, kStop, kChangeTargets, kSetBox, kResendAll, kBoxHolds } kind;
  int at_ms;
  int channel = 0;                 // kTake, kBoxHolds
  int level = 0;                   // kTake, kBoxHolds
  std::map<int, int> levels = {};  // kChangeTargets, kSetBox, kResendAll
};

struct StepCase {
  const char* what;
  std::map<int, int> targets;  // from all at 0
  int fade_ms;
  std::vector<Step> steps;
  std::vector<Frame> beats;  // what the kBeat steps sent, then every beat until done
  std::map<int, int> box;    // in the end

  friend void PrintTo(const StepCase& row, std::ostream* out) { *out << row.what; }
};

class FadeStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(FadeStepTest, FollowsTheSteps) {
  const StepCase& row = GetParam();
  FadeScheduler scheduler(ChannelLevels{});
  scheduler.StartFade(LevelsOf(row.targets), milliseconds(row.fade_ms), kStart);
  std::vector<Frame> beats;
  int last_ms = 0;
  for (const Step& step : row.steps) {
    last_ms = step.at_ms;
    switch (step.kind) {
      case Step::kBeat:
        beats.push_back(scheduler.Beat(At(step.at_ms)).value_or(kNoFrame));
        break;
      case Step::kTake:
        scheduler.TakeChannel(step.channel, step.level);
        break;
      case Step::kStop:
        scheduler.Stop();
        break;
      case Step::kChangeTargets:
        scheduler.ChangeTargets(LevelsOf(step.levels), At(step.at_ms));
        break;
      case Step::kSetBox:
        scheduler.SetBoxLevels(LevelsOf(step.levels));
        break;
      case Step::kResendAll:
        scheduler.ResendAll(LevelsOf(step.levels), At(step.at_ms));
        break;
      case Step::kBoxHolds:
        scheduler.BoxHolds(step.channel, step.level);
        break;
    }
  }
  for (const Frame& frame : BeatsUntilDone(scheduler, last_ms + 10, 10)) beats.push_back(frame);
  EXPECT_EQ(beats, row.beats);
  EXPECT_EQ(scheduler.BoxLevels(), LevelsOf(row.box));
}

const StepCase kStepCases[] = {
    {"the operator takes a channel out of the fade",
     {{1, 100}, {2, 100}},
     40,
     {{Step::kBeat, 10}, {Step::kTake, 15, 2, 7}, {Step::kBeat, 20}},
     {{1, 25}, {1, 50}, {1, 75}, {1, 100}},
     {{1, 100}, {2, 7}}},
    {"the operator's channel at its target ends its fade",
     {{1, 100}},
     40,
     {{Step::kTake, 5, 1, 100}},
     {},
     {{1, 100}}},
    {"stop leaves the box where it stands",
     {{1, 100}, {2, 50}},
     40,
     {{Step::kBeat, 10}, {Step::kBeat, 20}, {Step::kStop, 25}, {Step::kBeat, 30}},
     {{1, 25}, {1, 50}, kNoFrame},
     {{1, 50}}},
    {"new targets at once without a fade",
     {},
     0,
     {{Step::kChangeTargets, 0, 0, 0, {{3, 20}, {4, 90}}}},
     {{4, 90}, {3, 20}},
     {{3, 20}, {4, 90}}},
    // From 50 at 50 ms to 200 at 100 ms; channel 2, in no fade, goes at once, but lags less.
    {"new targets keep the fade's end",
     {{1, 100}},
     100,
     {{Step::kBeat, 50}, {Step::kChangeTargets, 50, 0, 0, {{1, 200}, {2, 20}}}},
     {{1, 50}, {1, 80}, {1, 110}, {1, 140}, {1, 170}, {1, 200}, {2, 20}},
     {{1, 200}, {2, 20}}},
    {"new targets after the fade's end go at once",
     {{1, 100}},
     20,
     {{Step::kBeat, 20}, {Step::kChangeTargets, 30, 0, 0, {{1, 40}, {2, 60}}}},
     {{1, 100}, {1, 40}, {2, 60}},
     {{1, 40}, {2, 60}}},
    // Channel 2 lags by 4 at once, channel 1 its line by 5 each beat, so 2 comes last.
    {"a channel the operator took follows new targets at once",
     {{1, 100}, {2, 100}},
     100,
     {{Step::kTake, 0, 2, 9}, {Step::kChangeTargets, 0, 0, 0, {{1, 50}, {2, 5}}}},
     {{1, 5},
      {1, 10},
      {1, 15},
      {1, 20},
      {1, 25},
      {1, 30},
      {1, 35},
      {1, 40},
      {1, 45},
      {1, 50},
      {2, 5}},
     {{1, 50}, {2, 5}}},
    // The beats go on at 35 and 45 ms: 87.5 rounds up.
    {"the box cleared by another road fades on from zero",
     {{1, 100}},
     40,
     {{Step::kBeat, 20}, {Step::kSetBox, 25, 0, 0, {}}},
     {{1, 50}, {1, 88}, {1, 100}},
     {{1, 100}}},
    {"a resend sends the channels known off first, then every other once, in order",
     {},
     0,
     {{Step::kResendAll, 0, 0, 0, {{3, 20}, {9, 50}}}},
     ThenEveryOther({{9, 50}, {3, 20}}),
     {{3, 20}, {9, 50}}},
    {"a resend during a fade: the fading channel on its line, every other once",
     {{1, 100}},
     40,
     {{Step::kBeat, 10}, {Step::kResendAll, 10, 0, 0, {{1, 100}}}, {Step::kBeat, 20}},
     // Channel 1 is off its line by 25 levels at each beat, the others by none: it goes first
     // until it arrives.
     ThenEveryOther({{1, 25}, {1, 50}, {1, 75}, {1, 100}}),
     {{1, 100}}},
    {"a channel whose frame went by another road is not sent again",
     {},
     0,
     {{Step::kResendAll, 0}, {Step::kBeat, 0}, {Step::kBoxHolds, 0, 5, 0}},
     ThenEveryOther({{1, 0}}, {}, {5}),
     {}},
    {"the operator's channel is not sent again",
     {},
     0,
     {{Step::kResendAll, 0}, {Step::kTake, 0, 2, 30}},
     ThenEveryOther({}, {}, {2}),
     {{2, 30}}},
    {"the box cleared by another road ends a resend",
     {},
     0,
     // The beat after the clear finds every channel where it should be: no frame, and done.
     {{Step::kResendAll, 0}, {Step::kBeat, 0}, {Step::kSetBox, 0}},
     {{1, 0}, kNoFrame},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Fades, FadeStepTest, testing::ValuesIn(kStepCases), NameFromWhat());

TEST(FadeSchedulerTest, ProgressCountsTheWayGoneAndNeverGoesBack) {
  FadeScheduler scheduler(ChannelLevels{});
  scheduler.StartFade(LevelsOf({{1, 100}, {2, 100}, {3, 100}, {4, 100}}), milliseconds(0), kStart);
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 0.0);
  scheduler.Beat(At(0));
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 0.25);
  scheduler.TakeChannel(4, 0);  // counts as arrived
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 0.5);
  scheduler.Stop();
  EXPECT_FALSE(scheduler.Running());
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 0.5);
  scheduler.StartFade(scheduler.BoxLevels(), milliseconds(500), kStart);
  EXPECT_FALSE(scheduler.Running());
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 1.0);
}

TEST(FadeSchedulerTest, ChangedTargetsGoOnFromTheProgressReached) {
  FadeScheduler scheduler(ChannelLevels{});
  scheduler.StartFade(LevelsOf({{1, 100}, {2, 100}}), milliseconds(0), kStart);
  scheduler.Beat(At(0));
  ASSERT_DOUBLE_EQ(scheduler.Progress(), 0.5);
  scheduler.ChangeTargets(LevelsOf({{1, 100}, {2, 50}}), At(10));
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 0.5);
  scheduler.Beat(At(10));
  EXPECT_DOUBLE_EQ(scheduler.Progress(), 1.0);
}

// Channels taking turns fall behind the fade's line between their frames; aiming each frame at
// the middle of the channel's wait keeps the box within half that wait's way of the line,
// ahead or behind: N channels fading by D levels over T, a beat b apart, stay within
// N x D x b / T / 2 of it, and a level for the rounding. Before its first frame a channel can
// only wait its turn (the last of N waits N - 1 beats whatever is aimed): counted from there;
// and the first frames cannot know that the beats will come late: then from the second.
struct LeadCase {
  const char* what;
  int channels;
  int fade_ms;
  int meant_beat_ms;   // what the caller tells the scheduler
  int actual_beat_ms;  // how far apart the beats come
  int counted_from;    // a channel's gap counts from its frame of this number on
};

class FadeLeadTest : public testing::TestWithParam<LeadCase> {};

TEST_P(FadeLeadTest, KeepsTheBoxWithinHalfAWaitOfTheLine) {
  const LeadCase& row = GetParam();
  std::map<int, int> targets;
  for (int channel = 1; channel <= row.channels; ++channel) targets[channel] = 255;
  FadeScheduler scheduler(ChannelLevels{});
  scheduler.StartFade(LevelsOf(targets), milliseconds(row.fade_ms), kStart);

  double largest = 0;
  std::map<int, int> sent;  // frames by channel
  for (int ms = 0; scheduler.Running() && ms < kMostBeats; ms += row.actual_beat_ms) {
    const double ideal = std::min(255.0, 255.0 * ms / row.fade_ms);
    for (const auto& [channel, frames] : sent) {
      if (frames < row.counted_from) continue;
      largest = std::max(largest, std::abs(scheduler.BoxLevel(channel) - ideal));
    }
    const std::optional<Frame> frame = scheduler.Beat(At(ms), milliseconds(row.meant_beat_ms));
    if (frame) ++sent[frame->channel];
  }

  EXPECT_EQ(scheduler.BoxLevels(), LevelsOf(targets));
  const double round_robin = 1.0 * row.channels * 255 * row.actual_beat_ms / row.fade_ms;
  EXPECT_LE(largest, round_robin / 2 + 1) << "round robin " << round_robin;
}

const LeadCase kLeadCases[] = {
    {"a few channels", 4, 1000, 10, 10, 1},
    {"sixteen channels over two seconds", 16, 2000, 10, 10, 1},
    {"every channel, two frames each", 512, 10000, 10, 10, 1},
    {"beats later than meant", 16, 2000, 10, 14, 2},
    {"the slowest pacing", 32, 5000, 70, 70, 1},
};

INSTANTIATE_TEST_SUITE_P(Fades, FadeLeadTest, testing::ValuesIn(kLeadCases), NameFromWhat());

}  // namespace
