// A burst of moves reaches the console as the latest position per channel, in order.
#include "remote/move_coalescer.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Applied = std::vector<std::tuple<int, int, const void*>>;

MoveCoalescer::Apply RecordInto(Applied& applied) {
  return [&applied](int channel, int position, const void* origin) {
    applied.emplace_back(channel, position, origin);
  };
}

TEST(MoveCoalescerTest, OnlyTheFirstMoveAfterADrainAsksForOne) {
  MoveCoalescer moves;
  const int a = 0, b = 0;
  EXPECT_TRUE(moves.Submit(3, 10, &a));
  EXPECT_FALSE(moves.Submit(3, 11, &a));
  EXPECT_FALSE(moves.Submit(4, 20, &b));
  EXPECT_FALSE(moves.Submit(3, 12, &b));
  Applied applied;
  moves.Drain(RecordInto(applied));
  // Channel 3 first (it came first), with its latest position and the surface that sent it.
  EXPECT_EQ(applied, (Applied{{3, 12, &b}, {4, 20, &b}}));
  EXPECT_TRUE(moves.Empty());
  EXPECT_TRUE(moves.Submit(3, 13, &a));
}

TEST(MoveCoalescerTest, AMoveDuringADrainWaitsForTheNextOneWhichItAsksFor) {
  MoveCoalescer moves;
  moves.Submit(1, 100, nullptr);
  moves.Submit(2, 100, nullptr);
  Applied applied;
  bool asked = false;
  moves.Drain([&](int channel, int position, const void* origin) {
    applied.emplace_back(channel, position, origin);
    // A nested event loop (an error box) brings the next positions.
    if (channel == 1) asked = moves.Submit(1, 50, nullptr);
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(applied, (Applied{{1, 100, nullptr}, {2, 100, nullptr}}));
  applied.clear();
  moves.Drain(RecordInto(applied));
  EXPECT_EQ(applied, (Applied{{1, 50, nullptr}}));
}

TEST(MoveCoalescerTest, TheMovesOfASurfaceThatLeftStillArrive) {
  MoveCoalescer moves;
  const int phone = 0;
  moves.Submit(7, 1, &phone);
  moves.ForgetOrigin(&phone);
  Applied applied;
  moves.Drain(RecordInto(applied));
  EXPECT_EQ(applied, (Applied{{7, 1, nullptr}}));
}

}  // namespace
