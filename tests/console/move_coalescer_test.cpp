// A surface's burst of moves: only each channel's latest position is applied, once per drain,
// channels in the order they first came, and a drain is asked for only when one is needed.
#include "console/move_coalescer.h"

#include <gtest/gtest.h>

#include "tests/console/console_trail.h"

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

}  // namespace
