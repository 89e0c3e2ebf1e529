// A surface's burst of moves: only each channel's latest position is applied, once per drain,
// channels in the order they first came, and a drain is asked for only when one is needed.
#include "console/move_coalescer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/console/console_trail.h"
#include "tests/support/test_names.h"

namespace {

// The passes a surface runs until nothing waits.
void DrainAll(MoveCoalescer& moves, ConsoleRig& rig) {
  while (!moves.Empty()) rig.Run([&](ChannelConsole& console) { moves.DrainOne(console); });
}

TEST(MoveCoalescer, AppliesTheLatestPositionOfEachChannelOncePerDrain) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = 0});
  rig.Restart();
  MoveCoalescer moves;
  const int phone = 0;

  EXPECT_TRUE(moves.Submit(3, 10, &phone)) << "the first move asks for a drain";
  EXPECT_FALSE(moves.Submit(1, 200, &phone));
  EXPECT_FALSE(moves.Submit(3, 11, &phone));
  EXPECT_FALSE(moves.Submit(3, 12, &phone));
  EXPECT_FALSE(moves.Submit(40, 0, &phone)) << "not on the page shown: dropped at the drain";
  EXPECT_TRUE(rig.trail.empty()) << "nothing before the drain";

  DrainAll(moves, rig);

  EXPECT_EQ(rig.trail, (Trail{"10 frame AC 25 26 0A 00 03 F3 0D", "10 store 3=12",
                              "20 frame AC 25 26 0A 00 01 37 0D", "20 store 1=200"}));
  EXPECT_TRUE(moves.Empty());
  EXPECT_TRUE(moves.Submit(3, 12, &phone)) << "after a drain the next move asks again";
  DrainAll(moves, rig);
  EXPECT_EQ(rig.trail.size(), 4u) << "already there";
}

// A surface that addresses channels, not faders: its move of a channel the page does not show
// is applied, and the latest of either kind wins.
TEST(MoveCoalescer, AMoveOfAnyChannelIsAppliedOffThePage) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = 0});
  rig.Restart();
  MoveCoalescer moves;
  const int app = 0;

  EXPECT_TRUE(moves.SubmitAnyChannel(40, 100, &app));
  EXPECT_FALSE(moves.Submit(41, 0, &app));
  EXPECT_FALSE(moves.SubmitAnyChannel(41, 50, &app));
  DrainAll(moves, rig);

  EXPECT_EQ(rig.trail, (Trail{"10 frame AC 25 26 0A 00 28 9B 0D", "10 store 40=100",
                              "20 frame AC 25 26 0A 00 29 CD 0D", "20 store 41=50"}));
}

// A move that comes in while a drain applies the others (from an observer, say) waits for the
// next drain, which it asks for.
TEST(MoveCoalescer, MoveSubmittedDuringADrainWaitsForTheNext) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = -1});
  rig.Restart();
  MoveCoalescer moves;
  struct Resubmit final : ConsoleObserver {
    explicit Resubmit(MoveCoalescer& moves) : moves(moves) {}
    void FaderMoved(int, int channel, int, const void*) override {
      if (channel == 1) asked = moves.Submit(2, 0, nullptr);
    }
    MoveCoalescer& moves;
    bool asked = false;
  } observer(moves);
  rig.console.AddObserver(&observer);

  moves.Submit(1, 0, nullptr);
  moves.DrainOne(rig.console);

  EXPECT_TRUE(observer.asked);
  EXPECT_EQ(rig.trail.size(), 2u) << "channel 1 only";
  moves.DrainOne(rig.console);
  EXPECT_EQ(rig.trail.back(), "0 store 2=0");
}

// A read-only settings file: every move of the burst still reaches the box, and the failure is
// raised once, at the first; a burst after it raises its own.
TEST(MoveCoalescer, RefusedStoreLeavesTheRestOfTheBurstSent) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = 0});
  rig.store.Refuse();
  rig.Restart();
  MoveCoalescer moves;
  const int phone = 0;
  moves.Submit(1, 0, &phone);
  moves.Submit(2, 0, &phone);
  moves.Submit(3, 0, &phone);

  DrainAll(moves, rig);

  EXPECT_EQ(rig.trail,
            (Trail{"10 frame AC 25 26 0A 00 01 FF 0D", "10 refused 1=0", "10 failure refused",
                   "20 frame AC 25 26 0A 00 02 FF 0D", "20 refused 2=0",
                   "30 frame AC 25 26 0A 00 03 FF 0D", "30 refused 3=0"}));
  EXPECT_TRUE(moves.Empty());
  EXPECT_EQ(rig.Faders(), "page 1, raised 1=0 2=0 3=0");

  moves.Submit(4, 0, &phone);
  DrainAll(moves, rig);
  EXPECT_EQ(rig.trail.back(), "40 failure refused");
}

// One move at a time, the longest waiting first; a channel moved again meanwhile keeps its
// place and takes its latest position.
TEST(MoveCoalescer, DrainOneAppliesTheMoveThatWaitedLongest) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = -1});
  rig.Restart();
  MoveCoalescer moves;
  moves.Submit(2, 20, nullptr);
  moves.Submit(1, 10, nullptr);
  moves.Submit(2, 21, nullptr);

  EXPECT_TRUE(moves.DrainOne(rig.console));
  EXPECT_EQ(rig.trail.back(), "0 store 2=21");
  EXPECT_FALSE(moves.DrainOne(rig.console));
  EXPECT_EQ(rig.trail.back(), "0 store 1=10");
  EXPECT_FALSE(moves.DrainOne(rig.console)) << "nothing waits";
  EXPECT_EQ(rig.trail.size(), 4u);
}

// A page switch a surface asked for waits in the map as a step, in the order of the moves around
// it: a fader's move behind it is on the page it leads to, a channel's move of the page shown
// goes before it, and a surface that goes away takes its steps and what waits behind them.
struct StepCase {
  std::string what;
  std::map<int, int> stored;
  bool refuse = false;
  std::function<void(MoveCoalescer&, ChannelConsole&)> submit;
  std::string faders;  // once drained
  std::map<int, int> stored_after;
  int failures = 0;
  friend void PrintTo(const StepCase& row, std::ostream* out) { *out << row.what; }
};

const int kBox = 1;
const int kPhone = 2;
const auto kSecondPage = [](ChannelConsole& console) {
  return [&console] { console.ShowPage(1, &kBox); };
};

const std::vector<StepCase> kStepCases = {
    {"a fader move behind a step is on the page it leads to",
     {},
     false,
     [](MoveCoalescer& moves, ChannelConsole& console) {
       moves.SubmitFaderMove(console, 0, 10, &kBox);  // page 1: channel 1
       moves.SubmitStep(kSecondPage(console), &kBox);
       moves.SubmitFaderMove(console, 0, 20, &kBox);  // page 2: channel 17
     },
     "page 2, raised 1=20",
     {{1, 10}, {17, 20}}},
    {"a channel move while a step waits goes before it",
     {},
     false,
     [](MoveCoalescer& moves, ChannelConsole& console) {
       moves.SubmitStep(kSecondPage(console), &kBox);
       moves.Submit(1, 10, &kPhone);
     },
     "page 2, raised none",
     {{1, 10}}},
    {"a surface that goes away takes its steps and the moves behind them",
     {},
     false,
     [](MoveCoalescer& moves, ChannelConsole& console) {
       moves.SubmitStep(kSecondPage(console), &kBox);
       moves.SubmitFaderMove(console, 0, 10, &kBox);
       moves.Submit(2, 20, &kPhone);
       moves.Forget(&kBox);
     },
     "page 1, raised 2=20",
     {{2, 20}}},
    {"a step whose page load is refused still takes the moves behind it, one failure shown",
     {{17, 5}},
     true,
     [](MoveCoalescer& moves, ChannelConsole& console) {
       moves.SubmitStep(kSecondPage(console), &kBox);
       moves.SubmitFaderMove(console, 1, 10, &kBox);
     },
     "page 2, raised 1=5 2=10",
     {{17, 5}},
     1},
};

class MoveCoalescerStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(MoveCoalescerStepTest, KeepsTheOrderOfMovesAndSteps) {
  const StepCase& row = GetParam();
  ConsoleRig rig(row.stored);
  rig.console.Restore({.mark_after_break_index = -1});
  if (row.refuse) rig.store.Refuse();
  rig.Restart();
  MoveCoalescer moves;
  row.submit(moves, rig.console);
  DrainAll(moves, rig);
  EXPECT_EQ(rig.Faders(), row.faders);
  for (const auto& [channel, position] : row.stored_after) {
    EXPECT_EQ(rig.store.Stored(channel), position) << "channel " << channel;
  }
  EXPECT_EQ(std::ranges::count_if(rig.trail,
                                  [](const std::string& entry) {
                                    return entry.find("failure") != std::string::npos;
                                  }),
            row.failures);
}

INSTANTIATE_TEST_SUITE_P(Steps, MoveCoalescerStepTest, ::testing::ValuesIn(kStepCases),
                         NameFromWhat());

}  // namespace
