// The console's output stage with no window, no line and no real clock: looks recalled at once
// and with a fade, blackout and the grand master, as exact frames, stores and their times (ms of
// pacing waits); then what an operator's move, a page switch, a clear-all and a refused store do
// to a fade under way, stepped by hand as the window's timer would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "tests/console/console_trail.h"
#include "tests/support/test_names.h"

namespace {

using std::chrono::milliseconds;
using Steps = std::function<void(ConsoleRig&)>;

// Fills in a look from the raised channels alone: all others stay at position 255, which is rest,
// since a level is 255 minus the position. {{20, 100}} puts 100 at index 19, a level of 155.
// Channels count from 1, so a 0 in the map would write outside the array.
ChannelPositions LookOf(const std::map<int, int>& raised) {
  ChannelPositions look{};
  look.fill(255);
  for (const auto& [channel, position] : raised)
    look[static_cast<std::size_t>(channel - 1)] = position;
  return look;
}

// Both parts are captured by copy, so a table row can nest calls built from temporaries and run
// them much later. Longer sequences are nested pairs and run from left to right.
Steps Steps2(Steps first, Steps second) {
  return [first, second](ConsoleRig& rig) {
    first(rig);
    second(rig);
  };
}

// Goes through Run, so an exception from the console becomes a failure entry in the trail and the
// steps after it still run.
Steps Do(std::function<void(ChannelConsole&)> step) {
  return [step](ConsoleRig& rig) { rig.Run(step); };
}

// Calls the console directly, so an exception here fails the test instead of becoming an entry
// that Restart would then clear.
Steps Mark0() {
  return [](ConsoleRig& rig) { rig.console.Restore({.mark_after_break_index = 0}); };
}

struct OutputRow {
  const char* what;
  // Positions by channel that the store holds before the console is constructed; 0 is full and 255
  // is rest.
  std::map<int, int> stored;
  Steps setup;  // not recorded; a pause of a second follows it
  Steps steps;
  Trail trail;
  std::string faders;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutputRow; without it a failing row would be printed as raw bytes.
void PrintTo(const OutputRow& row, std::ostream* out) { *out << row.what; }

// The table's rig is given no output timer, so the frames go out, waits included, inside this
// call, and the trail can be compared as soon as the steps return.
Steps Recall(std::map<int, int> raised, int fade_ms = 0) {
  return Do([=](ChannelConsole& c) { c.Recall(LookOf(raised), milliseconds(fade_ms)); });
}
Steps Master(int percent) {
  return Do([=](ChannelConsole& c) { c.SetMaster(percent); });
}
Steps Blackout(bool on) {
  return Do([=](ChannelConsole& c) { c.SetBlackout(on); });
}
// The fader is an index from 0 on the page shown, while frames, stores and SetChannel count
// channels from 1: Move(2, 50) on page 1 is recorded as 3=50.
Steps Move(int fader, int position) {
  return Do([=](ChannelConsole& c) { c.MoveFader(fader, position); });
}

// The console reports a refusal by returning false, which alone would leave no mark in the trail;
// the exception lets Run record it as a failure.
Steps SetChannel(int channel, int position) {
  return Do([=](ChannelConsole& c) {
    if (!c.SetChannel(channel, position)) throw std::runtime_error("refused");
  });
}

// The work happens in the loop's condition: each call takes one step of the put-back and false
// ends it, so the body stays empty.
Steps RestoreLine() {
  return [](ConsoleRig& rig) {
    rig.console.BeginLineRestore();
    while (rig.console.LineRestoreStep()) {
    }
  };
}

// Channels 1 at level 255, 2 at level 1, 3 at level 128: the master's rounding at each end.
const std::map<int, int> kThreeLevels = {{1, 0}, {2, 254}, {3, 127}};

// After 0A a frame carries the channel in two bytes, then the level: 01 F4 37 is channel 500 at
// 55, from position 200. A channel whose rounded level stays the same gets no frame. At 50 % 255
// gives 127.5, sent as 128 (80), 128 gives 64 (40), and 1 gives 0.5, which rounds back to 1 and is
// not sent. At 99 % 1 again stays 1, while 255 becomes 252 (FC). kThreeLevels must stay defined
// above, because both objects are initialised at run time in order of definition.
const OutputRow kRows[] = {
    {"recall at once sends each changed channel one beat apart, furthest first, ties in order",
     {{7, 30}},
     Mark0(),
     Recall({{1, 0}, {3, 0}, {20, 100}, {500, 200}, {7, 30}}),
     {"10 frame AC 25 26 0A 00 01 FF 0D", "10 store 1=0", "20 frame AC 25 26 0A 00 03 FF 0D",
      "20 store 3=0", "30 frame AC 25 26 0A 00 14 9B 0D", "30 store 20=100",
      "40 frame AC 25 26 0A 01 F4 37 0D", "40 store 500=200"},
     "page 1, raised 1=0 3=0 7=30"},
    {"recall takes channels back to rest and leaves the page's unchanged faders",
     {{2, 0}, {40, 10}},
     Steps2(Mark0(), Move(1, 0)),
     Recall({{2, 0}}),
     {"10 frame AC 25 26 0A 00 28 00 0D", "10 store 40=255"},
     "page 1, raised 2=0"},
    {"blackout is one clear frame; moves meanwhile are stored, not sent",
     {{1, 0}, {2, 100}},
     Steps2(Mark0(), Steps2(Move(0, 0), Move(1, 100))),
     Steps2(Blackout(true), Steps2(Move(2, 50), Recall({{1, 0}, {2, 100}, {3, 50}, {4, 20}}))),
     {"0 frame AC 25 26 0C 0D", "0 store 3=50", "0 store 4=20"},
     "page 1, raised 1=0 2=100 3=50 4=20"},
    {"release sends every channel above 0, paced, furthest first",
     {{1, 0}, {2, 100}, {3, 50}},
     Steps2(Mark0(), Steps2(Steps2(Move(0, 0), Move(1, 100)), Steps2(Blackout(true), Move(2, 50)))),
     Blackout(false),
     {"10 frame AC 25 26 0A 00 01 FF 0D", "20 frame AC 25 26 0A 00 03 CD 0D",
      "30 frame AC 25 26 0A 00 02 9B 0D"},
     "page 1, raised 1=0 2=100 3=50"},
    {"blackout on twice sends one clear",
     {},
     Mark0(),
     Steps2(Blackout(true), Blackout(true)),
     {"0 frame AC 25 26 0C 0D"},
     "page 1, raised none"},
    {"master 0 % puts every level to 0, the store untouched",
     kThreeLevels,
     Mark0(),
     Master(0),
     {"10 frame AC 25 26 0A 00 01 00 0D", "20 frame AC 25 26 0A 00 03 00 0D",
      "30 frame AC 25 26 0A 00 02 00 0D"},
     "page 1, raised 1=0 2=254 3=127"},
    {"master 1 % rounds 255 to 3, 128 to 1 and 1 to 0",
     kThreeLevels,
     Mark0(),
     Master(1),
     {"10 frame AC 25 26 0A 00 01 03 0D", "20 frame AC 25 26 0A 00 03 01 0D",
      "30 frame AC 25 26 0A 00 02 00 0D"},
     "page 1, raised 1=0 2=254 3=127"},
    {"master 50 % halves, halves up; a move then sends its mastered level",
     kThreeLevels,
     Mark0(),
     Steps2(Master(50), Move(3, 0)),
     {"10 frame AC 25 26 0A 00 01 80 0D", "20 frame AC 25 26 0A 00 03 40 0D",
      "30 frame AC 25 26 0A 00 04 80 0D", "30 store 4=0"},
     "page 1, raised 1=0 2=254 3=127 4=0"},
    {"master 99 % changes only the levels it rounds away",
     kThreeLevels,
     Mark0(),
     Master(99),
     {"10 frame AC 25 26 0A 00 01 FC 0D", "20 frame AC 25 26 0A 00 03 7F 0D"},
     "page 1, raised 1=0 2=254 3=127"},
    {"master back to 100 % gives the levels as they stand",
     kThreeLevels,
     Steps2(Mark0(), Master(50)),
     Master(100),
     {"10 frame AC 25 26 0A 00 01 FF 0D", "20 frame AC 25 26 0A 00 03 80 0D"},
     "page 1, raised 1=0 2=254 3=127"},
    {"recall under a master stores the look's positions, sends their mastered levels",
     {},
     Steps2(Mark0(), Master(50)),
     Recall({{1, 0}, {2, 1}}),
     {"10 frame AC 25 26 0A 00 01 80 0D", "10 store 1=0", "20 frame AC 25 26 0A 00 02 7F 0D",
      "20 store 2=1"},
     "page 1, raised 1=0 2=1"},
    {"the put-back after a reconnect sends the mastered levels",
     {{1, 0}, {2, 254}},
     Steps2(Mark0(), Master(50)),
     RestoreLine(),
     {"10 frame AC 25 26 0B 02 0D", "20 frame AC 25 26 0E 09 0D", "30 frame AC 25 26 0F 01 0D",
      "40 frame AC 25 26 0A 00 01 80 0D", "50 frame AC 25 26 0A 00 02 01 0D"},
     "page 1, raised 1=0 2=254"},
    {"the put-back in blackout sends the line settings alone",
     {{1, 0}},
     Steps2(Mark0(), Blackout(true)),
     RestoreLine(),
     {"10 frame AC 25 26 0B 02 0D", "20 frame AC 25 26 0E 09 0D", "30 frame AC 25 26 0F 01 0D"},
     "page 1, raised 1=0"},
    {"a channel off the page moves as its fader would, with no fader",
     {},
     Mark0(),
     Steps2(SetChannel(40, 100), SetChannel(40, 100)),
     {"10 frame AC 25 26 0A 00 28 9B 0D", "10 store 40=100"},
     "page 1, raised none"},
    {"a channel on the page moves its fader",
     {},
     Mark0(),
     SetChannel(3, 100),
     {"10 frame AC 25 26 0A 00 03 9B 0D", "10 store 3=100"},
     "page 1, raised 3=100"},
    {"a channel off the page under a master and in blackout, then released",
     {},
     Steps2(Mark0(), Master(50)),
     Steps2(Steps2(SetChannel(40, 155), Blackout(true)),
            Steps2(SetChannel(41, 0), Blackout(false))),
     {"10 frame AC 25 26 0A 00 28 32 0D", "10 store 40=155", "10 frame AC 25 26 0C 0D",
      "10 store 41=0", "20 frame AC 25 26 0A 00 29 80 0D", "30 frame AC 25 26 0A 00 28 32 0D"},
     "page 1, raised none"},
    {"a channel the channel count leaves out, or none, is refused",
     {},
     Steps2(Mark0(), Do([](ChannelConsole& c) { c.SetChannelCount(1); })),
     Steps2(SetChannel(300, 0), SetChannel(513, 0)),
     {"0 failure refused", "0 failure refused"},
     "page 1, raised none"},
    {"release under a master sends the mastered levels",
     {{1, 0}},
     Steps2(Mark0(), Steps2(Blackout(true), Master(50))),
     Blackout(false),
     {"10 frame AC 25 26 0A 00 01 80 0D"},
     "page 1, raised 1=0"},
};

class ConsoleOutputTest : public ::testing::TestWithParam<OutputRow> {};

// The trail is compared whole and in order, so an extra frame, a store ahead of its frame or a
// stamp one beat off fails the row. The faders are compared too, since the trail does not show
// what the screen holds.
TEST_P(ConsoleOutputTest, GivesExactlyTheseFramesAndStores) {
  const OutputRow& row = GetParam();
  ConsoleRig rig(row.stored);
  row.setup(rig);
  rig.Restart();

  row.steps(rig);

  EXPECT_EQ(rig.trail, row.trail);
  EXPECT_EQ(rig.Faders(), row.faders);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleOutputTest, ::testing::ValuesIn(kRows), NameFromWhat());

// The window's timer, passed by hand.
class HandTimer final : public StepTimer {
 public:
  // The interval is ignored: passes are counted, not timed, and the stamps come from the rig's own
  // clock. Starting again replaces the step.
  void Start(int /*interval_ms*/, std::function<void()> step) override { step_ = std::move(step); }
  // An empty step_ is the whole stopped state: IsActive reads it and Pass ends its loop on it.
  void Stop() override { step_ = nullptr; }
  bool IsActive() const override { return step_ != nullptr; }
  // Passes the timer n times (or until it stops); counts the failures a step raised.
  void Pass(int n = 1) {
    for (int i = 0; i < n && step_; ++i) {
      // The step may call Stop or Start on this timer, which replaces step_ while it is running;
      // the copy keeps the running function alive until it returns.
      const std::function<void()> step = step_;
      try {
        step();
      } catch (const std::exception&) {
        // A failing step does not end the passes, so a test can see whether the job carries on
        // after an exception.
        ++failures;
      }
    }
  }
  // The count is only a cap, so that a job that never stops its timer cannot hang the test;
  // normally the loop ends when the console stops the timer.
  void PassToEnd() { Pass(100000); }
  int failures = 0;

 private:
  std::function<void()> step_;
};

class RecordingLooks final : public LookStore {
 public:
  void SaveLook(std::string_view name, const ChannelPositions& positions) override {
    // The name arrives as a view, so the map's key is an owned copy. Saving under the same name
    // again replaces the earlier look.
    saved[std::string(name)] = positions;
  }
  std::map<std::string, ChannelPositions> saved;
};

class ProgressRecorder final : public ConsoleObserver {
 public:
  void FadeProgress(double progress, bool running) override {
    progresses.push_back(progress);
    last_running = running;
  }
  // Records the fader's number on the page, not the channel: with page 2 shown, channel 17
  // reaching the top is noted as 1=0.
  void FaderMoved(int fader_index, int /*channel*/, int position, const void* /*origin*/) override {
    moved.push_back(std::to_string(fader_index + 1) + "=" + std::to_string(position));
  }
  std::vector<double> progresses;
  bool last_running = false;
  std::vector<std::string> moved;
};

// A rig whose output jobs run on a hand-passed timer; the frames alone, by channel.
struct FadeRig {
  // The timer turns output into jobs that advance only when a test passes it. Restart comes last,
  // so whatever the preparation sent or stored is gone from the trail and the stamps count from 0.
  explicit FadeRig(std::map<int, int> stored = {}) : rig(std::move(stored)) {
    rig.console.Restore({.mark_after_break_index = 0});
    rig.console.SetOutputTimer(&timer);
    rig.console.SetLookStore(&looks);
    rig.console.AddObserver(&progress);
    rig.Restart();
  }
  struct Sent {
    int ms;
    int channel;
    int level;
  };
  // Every set-channel frame of the trail, for one channel or all.
  std::vector<Sent> Frames(int channel = 0) const {
    std::vector<Sent> frames;
    for (const std::string& line : rig.trail) {
      // The command byte 0A is part of the search, so clear frames (0C), line settings, stores and
      // failures are skipped. The match starts at the space after the stamp, which makes its index
      // the stamp's length.
      const auto at = line.find(" frame AC 25 26 0A ");
      if (at == std::string::npos) continue;
      // 19 is the length of the text searched for, which leaves the channel's high byte at 0, its
      // low byte at 3 and the level at 6. From 01 F4 37 0D that reads 1 * 256 + 244 = 500 and
      // level 55.
      const std::string hex = line.substr(at + 19);
      const int sent_channel =
          std::stoi(hex.substr(0, 2), nullptr, 16) * 256 + std::stoi(hex.substr(3, 2), nullptr, 16);
      if (channel != 0 && sent_channel != channel) continue;
      frames.push_back(
          {std::stoi(line.substr(0, at)), sent_channel, std::stoi(hex.substr(6, 2), nullptr, 16)});
    }
    return frames;
  }
  // Whether some entry of the trail, past its stamp, is what.
  bool Has(const std::string& what) const {
    // Compares the entire rest of an entry, so 4=30 alone would not match an entry that reads
    // refused 4=30.
    for (const std::string& entry : rig.trail) {
      if (entry.substr(entry.find(' ') + 1) == what) return true;
    }
    return false;
  }

  ConsoleRig rig;
  HandTimer timer;
  RecordingLooks looks;
  ProgressRecorder progress;
};

// The line from start to target over fade_ms at t ms, rounded halves towards the target.
int Ideal(int start, int target, int fade_ms, int t_ms) {
  // Holds the target from the fade's end on, and also keeps a fade time of 0 away from the
  // division below.
  if (t_ms >= fade_ms) return target;
  // The level times fade_ms, kept as an integer so that an exact half can be recognised without
  // floating point.
  const long num = static_cast<long>(start) * fade_ms + static_cast<long>(target - start) * t_ms;
  const long whole = num / fade_ms;
  const long rest = num % fade_ms;
  // Halfway through 1000 ms between 0 and 255, num is 127500 in both directions: whole is 127 and
  // rest 500, an exact half. Rising gives 128 and falling gives 127, each the side nearer the
  // target.
  const bool up = 2 * rest > fade_ms || (2 * rest == fade_ms && target > start);
  return static_cast<int>(whole + (up ? 1 : 0));
}

TEST(ConsoleFade, EachFrameIsOnItsChannelsLineAndTheLastIsTheTarget) {
  FadeRig fade(std::map<int, int>{{2, 0}});
  // Channel 2 is stored at full and goes to rest, so the fade has a falling channel beside two
  // rising ones; position 155 makes channel 3 end on level 100.
  fade.rig.console.Recall(LookOf({{1, 0}, {2, 255}, {3, 155}}), milliseconds(1000));
  fade.timer.PassToEnd();

  struct Channel {
    int channel, start, target;
  };
  for (const Channel& c : {Channel{1, 0, 255}, Channel{2, 255, 0}, Channel{3, 0, 100}}) {
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    const std::vector<FadeRig::Sent> frames = fade.Frames(c.channel);
    ASSERT_FALSE(frames.empty());
    // Where the line is by the middle of the channel's wait for its next frame: three
    // channels take turns, a beat each.
    for (const FadeRig::Sent& frame : frames) {
      const int now = Ideal(c.start, c.target, 1000, frame.ms);
      // 3 * 10 / 2 is 15 ms. A frame for channel 1 at 100 ms may therefore lie between 26, the
      // line at that moment, and 29, the line at 115 ms.
      const int ahead = Ideal(c.start, c.target, 1000, frame.ms + 3 * 10 / 2);
      // The smaller and larger of the two are taken because on a falling channel the level ahead
      // is the lower one.
      EXPECT_GE(frame.level, std::min(now, ahead)) << "at " << frame.ms;
      EXPECT_LE(frame.level, std::max(now, ahead)) << "at " << frame.ms;
    }
    EXPECT_EQ(frames.back().level, c.target);
    // Three channels share the beats: none lags its line by more than three beats' worth.
    EXPECT_LE(frames.back().ms, 1000 + 3 * 10);
    // The stored position follows the frames and ends on the look.
    EXPECT_EQ(fade.rig.store.Stored(c.channel), 255 - c.target);
  }
  // One frame a beat at most.
  const std::vector<FadeRig::Sent> all = fade.Frames();
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i].ms - all[i - 1].ms, 10);
  EXPECT_EQ(fade.rig.Faders(), "page 1, raised 1=0 3=155");
  ASSERT_FALSE(fade.progress.progresses.empty());
  EXPECT_DOUBLE_EQ(fade.progress.progresses.back(), 1.0);
  EXPECT_FALSE(fade.progress.last_running);
  EXPECT_FALSE(fade.rig.console.Fading());
}

TEST(ConsoleFade, TheOperatorsMoveTakesTheChannelOutOfTheFade) {
  FadeRig fade;
  fade.rig.console.Recall(LookOf({{1, 0}, {2, 0}}), milliseconds(1000));
  fade.timer.Pass(20);
  fade.rig.Run([](ChannelConsole& c) { c.MoveFader(0, 200); });
  // Counted after the move, so the operator's own frame is included and any further frame for
  // channel 1 breaks the equality below.
  const std::size_t at_move = fade.Frames(1).size();
  fade.timer.PassToEnd();

  const std::vector<FadeRig::Sent> channel1 = fade.Frames(1);
  ASSERT_EQ(channel1.size(), at_move);
  EXPECT_EQ(channel1.back().level, 55);  // the operator's frame, the last for channel 1
  EXPECT_EQ(fade.Frames(2).back().level, 255);
  EXPECT_EQ(fade.rig.store.Stored(1), 200);
  EXPECT_EQ(fade.rig.store.Stored(2), 0);
  EXPECT_EQ(fade.rig.Faders(), "page 1, raised 1=200 2=0");
}

TEST(ConsoleFade, AMoveOfAChannelOffThePageTakesItOutOfTheFadeToo) {
  FadeRig fade;
  fade.rig.console.Recall(LookOf({{40, 0}, {2, 0}}), milliseconds(1000));
  fade.timer.Pass(20);
  fade.rig.Run([](ChannelConsole& c) { c.SetChannel(40, 200); });
  const std::size_t at_move = fade.Frames(40).size();
  fade.timer.PassToEnd();

  ASSERT_EQ(fade.Frames(40).size(), at_move);
  EXPECT_EQ(fade.Frames(40).back().level, 55);
  EXPECT_EQ(fade.rig.store.Stored(40), 200);
  // No fader on page 1 shows channel 40, so its position is read from the live picture, which is
  // indexed by channel minus one.
  EXPECT_EQ(fade.rig.console.LivePositions()[39], 200);
  EXPECT_EQ(fade.Frames(2).back().level, 255);
}

TEST(ConsoleFade, APageSwitchLoadsThePageAndTheFadeGoesOn) {
  FadeRig fade;
  // Channel 17 is the first channel of page 2, so the switch brings a channel that is still fading
  // onto the faders.
  fade.rig.console.Recall(LookOf({{1, 0}, {17, 0}}), milliseconds(1000));
  fade.timer.Pass(20);
  const int ch17_before = fade.rig.store.Stored(17);
  // Proves two things the rest relies on: the fade has already stored channel 17, as Stored would
  // otherwise give -1, and it has not yet reached the top at 0.
  ASSERT_GT(ch17_before, 0);
  fade.rig.Run([](ChannelConsole& c) { c.ShowPage(1); });
  // The switch sends channel 17 as it stands, as any page switch does.
  const std::vector<FadeRig::Sent> at_switch = fade.Frames(17);
  EXPECT_EQ(at_switch.back().level, 255 - ch17_before);
  // Drops the moves made before and by the switch, so that those checked at the end come from the
  // fade itself.
  fade.progress.moved.clear();
  fade.timer.PassToEnd();

  // Asks for at least two frames after the switch, which a single jump to the target would not
  // give.
  EXPECT_GT(fade.Frames(17).size(), at_switch.size() + 1);
  EXPECT_EQ(fade.Frames(17).back().level, 255);
  EXPECT_EQ(fade.Frames(1).back().level, 255);
  EXPECT_EQ(fade.rig.store.Stored(1), 0);
  EXPECT_EQ(fade.rig.store.Stored(17), 0);
  // Page 2's first fader follows channel 17 to the top.
  ASSERT_FALSE(fade.progress.moved.empty());
  EXPECT_EQ(fade.progress.moved.back(), "1=0");
  EXPECT_EQ(fade.rig.Faders(), "page 2, raised 1=0");
}

TEST(ConsoleFade, ClearAllStopsTheFadeAndKeepsThePictureBeforeIt) {
  FadeRig fade(std::map<int, int>{{5, 100}});
  fade.rig.console.Recall(LookOf({{1, 0}, {5, 100}, {300, 0}}), milliseconds(1000));
  fade.timer.Pass(30);
  const ChannelPositions before = fade.rig.console.LivePositions();
  // With the next line this makes sure channel 1 is part of the way up; at either end the saved
  // picture could not be told from the one before the fade or the look itself.
  ASSERT_LT(before[0], 255);
  ASSERT_GT(before[0], 0);
  fade.rig.trail.clear();
  fade.rig.Run([](ChannelConsole& c) { c.ClearAll(); });
  fade.timer.PassToEnd();

  ASSERT_EQ(fade.looks.saved.count("清空前"), 1U);
  // The saved look must equal the picture in the middle of the fade, taken just before the clear,
  // and not the look being recalled.
  EXPECT_EQ(fade.looks.saved["清空前"], before);
  EXPECT_TRUE(fade.rig.trail.front().ends_with(" frame AC 25 26 0C 0D"));
  // After the clear, only the page's faders going to rest: no frame of the fade.
  for (const FadeRig::Sent& frame : fade.Frames()) EXPECT_EQ(frame.level, 0);
  EXPECT_FALSE(fade.rig.console.Fading());
  EXPECT_FALSE(fade.progress.last_running);
  // Channel 300 is off the page and was fading too; the clear must reach it in the store, where no
  // fader would show it.
  EXPECT_EQ(fade.rig.store.Stored(300), 255);
  EXPECT_EQ(fade.rig.Faders(), "page 1, raised none");
}

TEST(ConsoleFade, StopLeavesTheChannelsWhereTheyStand) {
  FadeRig fade;
  fade.rig.console.Recall(LookOf({{1, 0}}), milliseconds(1000));
  fade.timer.Pass(10);
  fade.rig.console.StopFade();
  const std::size_t at_stop = fade.Frames().size();
  fade.timer.PassToEnd();

  EXPECT_EQ(fade.Frames().size(), at_stop);
  const int level = fade.Frames().back().level;
  // Strictly between the ends, so the fade really was stopped on its way; the store and the fader
  // must then both agree with the last frame sent.
  EXPECT_GT(level, 0);
  EXPECT_LT(level, 255);
  EXPECT_EQ(fade.rig.store.Stored(1), 255 - level);
  EXPECT_EQ(fade.rig.console.Position(0), 255 - level);
  EXPECT_FALSE(fade.progress.last_running);
}

TEST(ConsoleFade, ARefusedStoreLosesNoFrameAndIsRaisedOnce) {
  FadeRig fade;
  fade.rig.console.Recall(LookOf({{1, 0}, {2, 10}, {3, 20}, {4, 30}}), milliseconds(0));
  fade.timer.Pass(1);
  // The first pass has sent and stored channel 1 by now, so the refusals meet a job with three
  // channels still to go.
  fade.rig.store.Refuse();
  fade.timer.PassToEnd();

  // The remaining frames go out although their stores fail, yet the timer sees one exception for
  // the job and not one for each channel.
  EXPECT_EQ(fade.timer.failures, 1);
  const std::vector<FadeRig::Sent> frames = fade.Frames();
  ASSERT_EQ(frames.size(), 4U);
  EXPECT_EQ(frames[3].channel, 4);
  EXPECT_TRUE(fade.Has("refused 4=30"));
  // The screen stands as the frames went.
  EXPECT_EQ(fade.rig.Faders(), "page 1, raised 1=0 2=10 3=20 4=30");
}

TEST(ConsoleFade, BlackoutDuringAFadeIsOneClearAndTheReleaseBringsTheLook) {
  FadeRig fade;
  fade.rig.console.Recall(LookOf({{1, 0}, {2, 100}}), milliseconds(1000));
  fade.timer.Pass(5);
  // Leaves only what follows the blackout in the trail, so its size counts the clear and the two
  // stores, with no channel frame among them.
  fade.rig.trail.clear();
  fade.rig.console.SetBlackout(true);
  fade.timer.PassToEnd();
  EXPECT_EQ(fade.rig.trail.size(), 3U);  // the clear, then the look's stores
  EXPECT_EQ(fade.rig.trail.front().substr(fade.rig.trail.front().find(' ')),
            " frame AC 25 26 0C 0D");
  fade.rig.trail.clear();
  fade.rig.console.SetBlackout(false);
  fade.timer.PassToEnd();

  const std::vector<FadeRig::Sent> frames = fade.Frames();
  // Both channels return at the look's full levels, 255 and 155, the larger change first: the
  // recall was completed in the store while the box was dark.
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(frames[0].channel, 1);
  EXPECT_EQ(frames[0].level, 255);
  EXPECT_EQ(frames[1].level, 155);
  EXPECT_EQ(fade.rig.Faders(), "page 1, raised 1=0 2=100");
}

TEST(ConsoleFade, ClearAllDuringAReleaseEndsIt) {
  FadeRig fade(std::map<int, int>{{100, 0}, {200, 50}, {300, 100}});
  fade.rig.console.SetBlackout(true);
  fade.rig.console.SetBlackout(false);
  // One pass of a release that has three lit channels to send, so ClearAll arrives while two are
  // still waiting.
  fade.timer.Pass(1);
  fade.rig.Run([](ChannelConsole& c) { c.ClearAll(); });
  EXPECT_FALSE(fade.rig.console.OutputPending());
  fade.rig.trail.clear();
  fade.rig.console.SetMaster(50);  // a job again: nothing is owed
  fade.timer.PassToEnd();

  // With every channel cleared, a master of 50 % changes no level; a frame here could only be a
  // leftover of the interrupted release.
  EXPECT_EQ(fade.rig.trail, Trail{});
}

}  // namespace

// 同步: the box is told every channel again, whatever it is taken to hold.
TEST(ConsoleSendAllAgain, SendsEveryChannelOnceInOrderUnderTheMasterAndStoresNothing) {
  FadeRig sync(std::map<int, int>{{1, 0}, {300, 100}});
  sync.rig.console.SetMaster(50);
  // Lets the frames caused by the master go out first, so the trail cleared next holds the resend
  // alone.
  sync.timer.PassToEnd();
  sync.rig.trail.clear();

  sync.rig.console.SendAllAgain();
  sync.timer.PassToEnd();

  const std::vector<FadeRig::Sent> frames = sync.Frames();
  ASSERT_EQ(frames.size(), 512U);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].channel, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_EQ(frames[i].ms - frames[i - 1].ms, 10) << "paced, one a beat";
    }
  }
  EXPECT_EQ(frames[0].level, 128);   // 255 at 50 %, halves up
  EXPECT_EQ(frames[299].level, 78);  // 155 at 50 %
  EXPECT_EQ(frames[1].level, 0);
  // As many entries as frames means that no store and no failure is hidden between them.
  EXPECT_EQ(sync.rig.trail.size(), 512U) << "frames only: nothing stored";
  EXPECT_EQ(sync.rig.store.Stored(1), 0);
  EXPECT_EQ(sync.rig.Faders(), "page 1, raised 1=0");
  EXPECT_FALSE(sync.rig.console.OutputPending());
}

TEST(ConsoleSendAllAgain, InBlackoutIsOneClearFrameAndTheReleaseSendsTheLitChannels) {
  FadeRig sync(std::map<int, int>{{1, 0}});
  sync.rig.console.SetBlackout(true);
  sync.timer.PassToEnd();
  sync.rig.trail.clear();

  sync.rig.console.SendAllAgain();
  sync.timer.PassToEnd();
  // The stamp is 10 because the clock is not restarted: the first clear went at 0 and this one
  // waits a beat after it.
  EXPECT_EQ(sync.rig.trail, (Trail{"10 frame AC 25 26 0C 0D"}));

  sync.rig.console.SetBlackout(false);
  sync.timer.PassToEnd();
  EXPECT_EQ(sync.rig.trail, (Trail{"10 frame AC 25 26 0C 0D", "20 frame AC 25 26 0A 00 01 FF 0D"}));
}

// The operator's move takes its channel out, as during a fade; blackout on meanwhile darkens
// the box and ends the rest.
TEST(ConsoleSendAllAgain, TheOperatorsMoveAndABlackoutMeanwhileWin) {
  FadeRig sync;
  sync.rig.console.SendAllAgain();
  sync.timer.Pass(5);
  // Index 9 is channel 10. The resend goes in channel order and has had five passes, so channel 10
  // has not had its turn yet and its single frame is the operator's.
  sync.rig.Run([](ChannelConsole& c) { c.MoveFader(9, 0); });
  sync.timer.Pass(5);
  sync.rig.Run([](ChannelConsole& c) { c.SetBlackout(true); });
  // Taken right after the blackout, so the entry before this index is the clear, and an unchanged
  // size at the end shows that the rest of the resend was dropped.
  const std::size_t at_blackout = sync.rig.trail.size();
  sync.timer.PassToEnd();

  ASSERT_EQ(sync.Frames(10).size(), 1U);
  EXPECT_EQ(sync.Frames(10).front().level, 255);
  EXPECT_EQ(sync.rig.trail[at_blackout - 1].substr(sync.rig.trail[at_blackout - 1].find(' ') + 1),
            "frame AC 25 26 0C 0D");
  EXPECT_EQ(sync.rig.trail.size(), at_blackout) << "nothing after the clear";
  EXPECT_FALSE(sync.rig.console.OutputPending());
}

// A recall under way goes on to its look; every other channel gets its frame once.
TEST(ConsoleSendAllAgain, AFadeUnderWayGoesOnAndTheOthersAreSentOnce) {
  FadeRig sync;
  sync.rig.console.Recall(LookOf({{1, 0}}), milliseconds(1000));
  sync.timer.Pass(10);
  const std::size_t channel1_before = sync.Frames(1).size();
  sync.rig.console.SendAllAgain();
  sync.timer.PassToEnd();

  // More than one further frame shows that channel 1 keeps fading, where a resend alone would add
  // just one.
  EXPECT_GT(sync.Frames(1).size(), channel1_before + 1);
  EXPECT_EQ(sync.Frames(1).back().level, 255);
  EXPECT_EQ(sync.rig.store.Stored(1), 0);
  for (const int channel : {2, 17, 256, 512}) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    ASSERT_EQ(sync.Frames(channel).size(), 1U);
    EXPECT_EQ(sync.Frames(channel).front().level, 0);
  }
  // All 512 channels except the fading one; the samples above check that a channel's share of this
  // is one frame.
  EXPECT_EQ(sync.Frames().size() - sync.Frames(1).size(), 511U);
  EXPECT_FALSE(sync.rig.console.Fading());
  EXPECT_EQ(sync.rig.Faders(), "page 1, raised 1=0");
}
