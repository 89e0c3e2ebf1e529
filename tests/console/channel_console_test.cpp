// The console's rules, with no window, no line and no real clock: each row is what the operator
// does from a prepared state and the exact frames, stores, failures and their times (ms of
// pacing waits) that must follow, then the page and faders it leaves.
#include "console/channel_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/console/console_trail.h"
#include "tests/support/test_names.h"

namespace {

using Steps = std::function<void(ConsoleRig&)>;

// One case of the rules table. Expected times count from the end of setup, so the first entry of a
// trail shows only the waits that steps caused.
struct ConsoleRow {
  const char* what;
  // Positions run from 0 at full level to 255 at rest, and a channel with no entry here counts as
  // 255. Values outside that range may be stored: 300 comes back as 255.
  std::map<int, int> stored;  // channel -> position in the store before the run
  Steps setup;                // not recorded; a pause of a second follows it
  Steps steps;
  Trail trail;
  // Can be later than the last trail entry, because a page load also waits after faders that don't
  // move. A page that matches the faders leaves an empty trail and still ends at 160 with a 10 ms
  // delay.
  int end_ms;  // when the last wait ended
  // Fader and page numbers in this text count from 1, while Move and Show count from 0: Show(1)
  // then Move(2, 100) reads "page 2, raised 3=100". A fader is raised when it is anywhere but 255.
  std::string faders;
};

// googletest finds this overload through the row's namespace and prints the row's name on a
// failure; without it the parameter would be dumped as raw bytes.
void PrintTo(const ConsoleRow& row, std::ostream* out) { *out << row.what; }

// Mark-after-break index: delay (index + 1) x 10 ms.
Steps Mark(int index) {
  // Restore also loads page 1 from the stored positions, so a row that stores channel 7 at 0
  // begins with fader 7 raised and needs no move in its setup. An index of -1 stands for no
  // selection and gives no wait at all.
  return [index](ConsoleRig& rig) { rig.console.Restore({.mark_after_break_index = index}); };
}

// Each frame from now on takes wire_ms on the line.
Steps SlowLine(int wire_ms) {
  // The line time matters only where it exceeds the pacing. With 35 ms on the wire and a 10 ms
  // delay, a frame sent at 10 holds the next one until 45, not 20.
  return [wire_ms](ConsoleRig& rig) { rig.frame_wire_ms = wire_ms; };
}

// Both steps are captured by copy because the returned function runs long after these parameters
// are gone. Nesting calls makes longer sequences, still run from left to right.
Steps Then(Steps first, Steps second) {
  return [first, second](ConsoleRig& rig) {
    first(rig);
    second(rig);
  };
}

// Goes through rig.Run, as the operator's other actions here do. The outer lambda keeps its own
// copies of fader and position, since it runs after Move has returned; the inner one only refers
// to those copies and must not outlive the call. The position is passed on unchecked, so that rows
// can ask for -20 or 300 and see the console clamp it.
Steps Move(int fader, int position) {
  return
      [=](ConsoleRig& rig) { rig.Run([&](ChannelConsole& c) { c.MoveFader(fader, position); }); };
}

Steps Show(int page) {
  return [=](ConsoleRig& rig) { rig.Run([&](ChannelConsole& c) { c.ShowPage(page); }); };
}

// The console sends and stores the clear first, then brings the faders to rest. On page 1 only
// raised faders cost a delay; from another page the whole of page 1 is loaded, at one delay for
// each of the 16 faders plus one for each that moves: 160 + 2 x 10 = 180 ms with two raised.
Steps ClearAll() {
  return [](ConsoleRig& rig) { rig.Run([](ChannelConsole& c) { c.ClearAll(); }); };
}

// As a setup step this must come after the moves whose positions the row needs in the store, since
// it refuses the clear of all channels as well as single positions.
Steps Refuse() {
  return [](ConsoleRig& rig) { rig.store.Refuse(); };
}

// Puts the box back after the line came back, step by step to the end.
Steps RestoreLine() {
  // Begin sends nothing by itself; each step sends one paced frame, and the loop ends when a step
  // returns false. The three line settings go first, then the lit channels in rising order, those
  // of pages not shown included: channel 40 is restored while page 1 is up.
  return [](ConsoleRig& rig) {
    rig.console.BeginLineRestore();
    while (rig.console.LineRestoreStep()) {
    }
  };
}

// To work out a row: the channel is page x 16 + fader + 1 with both counted from 0, written in the
// frame as high byte then low, and the level is 255 minus the position. Channel 498 is 01 F2,
// position 100 is 9B. In a page load a moving fader waits, sends, stores, then waits again. With
// 20 ms, page 32's fader 1 takes 20, fader 2 sends at 40 and ends at 60, fader 3 ends at 80, fader
// 4 sends at 100; the other twelve end at 360, so the next move sends at 380.
const ConsoleRow
    kRows
        [] =
            {
                {"third fader of page 2 at position 100 sends channel 19 at level 155",
                 {},
                 Mark(0),
                 Then(Show(1), Move(2, 100)),
                 {"170 frame AC 25 26 0A 00 13 9B 0D", "170 store 19=100"},
                 170,
                 "page 2, raised 3=100"},
                {"on a line slower than the pacing, a fader's frame waits until the line has "
                 "carried "
                 "the one before",
                 {},
                 Then(Mark(0), SlowLine(35)),
                 Then(Move(0, 100), Move(1, 100)),
                 {"10 frame AC 25 26 0A 00 01 9B 0D", "10 store 1=100",
                  "45 frame AC 25 26 0A 00 02 9B 0D", "45 store 2=100"},
                 45,
                 "page 1, raised 1=100 2=100"},
                {"a move to where the fader is waits, sends and stores nothing",
                 {},
                 Then(Mark(0), Move(4, 30)),
                 Move(4, 30),
                 {},
                 0,
                 "page 1, raised 5=30"},
                {"a position beyond the travel is clamped",
                 {},
                 Mark(0),
                 Then(Move(0, -20), Move(1, 300)),
                 {"10 frame AC 25 26 0A 00 01 FF 0D", "10 store 1=0"},
                 10,
                 "page 1, raised 1=0"},
                // Every fader loaded costs one delay, every fader that moves one more before its
                // frame.
                {"page switch sends only for the faders that move, the clamped position stored",
                 {{2, 40}, {3, 77}, {498, 300}, {499, 77}, {500, 128}},
                 Then(Mark(1), Then(Move(1, 40), Move(2, 77))),
                 Then(Show(31), Move(0, 0)),
                 {"40 frame AC 25 26 0A 01 F2 00 0D", "40 store 498=255",
                  "100 frame AC 25 26 0A 01 F4 7F 0D", "100 store 500=128",
                  "380 frame AC 25 26 0A 01 F1 FF 0D", "380 store 497=0"},
                 380,
                 "page 32, raised 1=0 3=77 4=128"},
                {"a page whose positions match the faders sends and stores nothing",
                 {{1, 50}, {16, 0}, {17, 50}, {32, 0}},
                 Then(Mark(0), Then(Move(0, 50), Move(15, 0))),
                 Show(1),
                 {},
                 160,
                 "page 2, raised 1=50 16=0"},
                {"showing the page shown loads nothing",
                 {},
                 Mark(0),
                 Show(0),
                 {},
                 0,
                 "page 1, raised none"},
                {"no mark-after-break selected: no wait",
                 {},
                 Mark(-1),
                 Then(Move(0, 1), Show(3)),
                 // Fader 1 leaves channel 1 at 1 and goes to channel 49's rest.
                 {"0 frame AC 25 26 0A 00 01 FE 0D", "0 store 1=1",
                  "0 frame AC 25 26 0A 00 31 00 0D", "0 store 49=255"},
                 0,
                 "page 4, raised none"},
                {"clear-all on page 1 sends level 0 for the raised faders only, each after a delay",
                 {{3, 0}, {5, 100}},
                 Then(Mark(6), Then(Move(2, 0), Move(4, 100))),
                 ClearAll(),
                 {"0 frame AC 25 26 0C 0D", "0 store all=255", "70 frame AC 25 26 0A 00 03 00 0D",
                  "70 store 3=255", "140 frame AC 25 26 0A 00 05 00 0D", "140 store 5=255"},
                 140,
                 "page 1, raised none"},
                {"clear-all from page 20 goes back to page 1, the faders that move sending level 0",
                 {{305, 10}, {310, 0}, {1, 0}, {512, 7}},
                 Then(Mark(0), Show(19)),
                 ClearAll(),
                 {"0 frame AC 25 26 0C 0D", "0 store all=255", "10 frame AC 25 26 0A 00 01 00 0D",
                  "10 store 1=255", "70 frame AC 25 26 0A 00 06 00 0D", "70 store 6=255"},
                 180,
                 "page 1, raised none"},
                // A store that fails ends the operator's step, after its frame.
                {"a refused store of a move comes after its frame",
                 {},
                 Then(Mark(0), Refuse()),
                 Move(0, 100),
                 {"10 frame AC 25 26 0A 00 01 9B 0D", "10 refused 1=100", "10 failure refused"},
                 10,
                 "page 1, raised 1=100"},
                // A page switch must not stop half-way with faders sending the page before's
                // channels.
                {"a page switch whose stores are refused loads the whole page, then fails once",
                 {{33, 10}, {48, 20}},
                 Then(Mark(0), Refuse()),
                 Show(2),
                 {"10 frame AC 25 26 0A 00 21 F5 0D", "10 refused 33=10",
                  "170 frame AC 25 26 0A 00 30 EB 0D", "170 refused 48=20", "180 failure refused"},
                 180,
                 "page 3, raised 1=10 16=20"},
                {"a clear-all whose store is refused stops after the clear frame",
                 {{305, 10}},
                 Then(Mark(0), Then(Show(19), Refuse())),
                 ClearAll(),
                 {"0 frame AC 25 26 0C 0D", "0 refused all=255", "0 failure refused"},
                 0,
                 "page 20, raised 1=10"},
                {"a clear-all whose page switch stores are refused shows page 1 whole, then fails "
                 "once",
                 {{305, 10}},
                 Then(Mark(0), Then(Show(19), Then(Move(15, 5),
                                                   [](ConsoleRig& rig) {
                                                     // The clear of all channels must still be accepted
                                                     // here, otherwise the console would stop after the
                                                     // clear frame and never reach the page switch whose
                                                     // refusals this row is about.
                                                     rig.store.Refuse(/*all_too=*/false);
                                                   }))),
                 ClearAll(),
                 {"0 frame AC 25 26 0C 0D", "0 store all=255", "10 frame AC 25 26 0A 00 01 00 0D",
                  "10 refused 1=255", "170 frame AC 25 26 0A 00 10 00 0D", "170 refused 16=255",
                  "180 failure refused"},
                 180,
                 "page 1, raised none"},
                // A box that lost power starts dark: its line settings, then each lit channel,
                // paced.
                {"a line restore sends the line settings, then every lit channel in order",
                 {{3, 0}, {40, 100}},
                 Mark(0),
                 RestoreLine(),
                 {"10 frame AC 25 26 0B 02 0D", "20 frame AC 25 26 0E 09 0D",
                  "30 frame AC 25 26 0F 01 0D", "40 frame AC 25 26 0A 00 03 FF 0D",
                  "50 frame AC 25 26 0A 00 28 9B 0D"},
                 50,
                 "page 1, raised 3=0"},
                {"a line restore sends the faders as they stand where their store was refused",
                 {},
                 Then(Mark(0), Refuse()),
                 Then(Move(0, 0), RestoreLine()),
                 {"10 frame AC 25 26 0A 00 01 FF 0D", "10 refused 1=0", "10 failure refused",
                  "20 frame AC 25 26 0B 02 0D", "30 frame AC 25 26 0E 09 0D",
                  "40 frame AC 25 26 0F 01 0D", "50 frame AC 25 26 0A 00 01 FF 0D"},
                 50,
                 "page 1, raised 1=0"},
                {"an operator's move during a line restore is what the box ends with",
                 {{1, 200}, {5, 0}},
                 [](ConsoleRig& rig) {
                   // Index 0 makes the first restore frame end in 00 where the other restore rows
                   // show 02, so the row also proves that the restored selection is sent rather
                   // than a fixed one.
                   rig.console.Restore({.channel_count_index = 0, .mark_after_break_index = 0});
                 },
                 [](ConsoleRig& rig) {
                   rig.console.BeginLineRestore();
                   // Four steps cover the three line settings and channel 1, which leaves the
                   // restore just before channel 2, the one the operator is about to move.
                   for (int step = 0; step < 4; ++step) rig.console.LineRestoreStep();
                   // Fader index 1 is channel 2, which was dark when the restore began. The move
                   // sends at 50 and the restore sends the same level again at 60: a step takes
                   // the position as it is when its channel comes up, not as it was at the
                   // beginning, so an old level can't overwrite the move.
                   rig.Run([](ChannelConsole& c) { c.MoveFader(1, 0); });
                   while (rig.console.LineRestoreStep()) {
                   }
                 },
                 {"10 frame AC 25 26 0B 00 0D", "20 frame AC 25 26 0E 09 0D",
                  "30 frame AC 25 26 0F 01 0D", "40 frame AC 25 26 0A 00 01 37 0D",
                  "50 frame AC 25 26 0A 00 02 FF 0D", "50 store 2=0",
                  "60 frame AC 25 26 0A 00 02 FF 0D", "70 frame AC 25 26 0A 00 05 FF 0D"},
                 70,
                 "page 1, raised 1=200 2=0 5=0"},
                {"a cancelled line restore sends nothing more",
                 {{7, 0}},
                 Mark(0),
                 [](ConsoleRig& rig) {
                   rig.console.BeginLineRestore();
                   rig.console.LineRestoreStep();
                   // One frame is already out at 10 ms. After the cancel a further step must
                   // return false without sending or waiting, which is why the row still ends at
                   // 10.
                   rig.console.CancelLineRestore();
                   EXPECT_FALSE(rig.console.LineRestoreStep());
                 },
                 {"10 frame AC 25 26 0B 02 0D"},
                 10,
                 "page 1, raised 7=0"},
};

// Holds no state of its own: each row builds a new rig, so rows can't affect one another and may
// run in any order.
class ConsoleRulesTest : public ::testing::TestWithParam<ConsoleRow> {};

// Setup runs before Restart, which empties the trail and sets the time back to zero; swapping the
// two would put the setup's frames in the expected trail. The trail is compared whole, so an extra
// frame, a missing store or a changed order fails the row just as a wrong time does.
TEST_P(ConsoleRulesTest, GivesExactlyTheseFramesStoresAndWaits) {
  const ConsoleRow& row = GetParam();
  ConsoleRig rig(row.stored);
  row.setup(rig);
  rig.Restart();

  row.steps(rig);

  EXPECT_EQ(rig.trail, row.trail);
  EXPECT_EQ(rig.now_ms, row.end_ms);
  EXPECT_EQ(rig.Faders(), row.faders);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleRulesTest, ::testing::ValuesIn(kRows), NameFromWhat());

// Start-up: the stored page and its positions come back through the same moves (the window's
// port is still closed, so its sink drops the frames), each fader followed by a wait, and the
// page loaded twice over when it is not the first. The selections send nothing.
struct RestoreRow {
  const char* what;
  std::map<int, int> stored;
  // Counted from 0 and deliberately not limited to 0..31, as the fallback to the first page is
  // part of what is tested.
  int page;
  Trail trail;
  int end_ms;
  std::string faders;
};

void PrintTo(const RestoreRow& row, std::ostream* out) { *out << row.what; }

// One load of 16 faders at 10 ms takes 160, and each fader that moves adds 10. Page 6 is 160 + 2 x
// 10 for the first load and 160 for the second, which finds the faders in place: 340. Channel 641
// is where page index 40 would begin, so its stored 20 would show up if that page were taken.
const RestoreRow kRestoreRows[] = {
    {"first page",
     {{1, 10}},
     0,
     {"10 frame AC 25 26 0A 00 01 F5 0D", "10 store 1=10"},
     170,
     "page 1, raised 1=10"},
    {"page 6 loads twice, moving the first time only",
     {{81, 0}, {96, 128}},
     5,
     {"10 frame AC 25 26 0A 00 51 FF 0D", "10 store 81=0", "170 frame AC 25 26 0A 00 60 7F 0D",
      "170 store 96=128"},
     340,
     "page 6, raised 1=0 16=128"},
    {"a page outside the strip falls back to the first",
     {{1, 10}, {641, 20}},
     40,
     {"10 frame AC 25 26 0A 00 01 F5 0D", "10 store 1=10"},
     170,
     "page 1, raised 1=10"},
    {"a page below the strip falls back to the first", {}, -1, {}, 160, "page 1, raised none"},
};

class ConsoleRestoreTest : public ::testing::TestWithParam<RestoreRow> {};

TEST_P(ConsoleRestoreTest, BringsBackThePageWithoutASelectionFrame) {
  const RestoreRow& row = GetParam();
  ConsoleRig rig(row.stored);

  // Restore itself is recorded here, with no Restart before the checks, so a frame for the channel
  // count, break or mark would appear in the trail.
  rig.Run([&](ChannelConsole& c) {
    c.Restore({.channel_count_index = 0,
               .break_index = 8,
               .mark_after_break_index = 0,
               .page = row.page});
  });

  EXPECT_EQ(rig.trail, row.trail);
  EXPECT_EQ(rig.now_ms, row.end_ms);
  EXPECT_EQ(rig.Faders(), row.faders);
  EXPECT_EQ(rig.console.ChannelCountIndex(), 0);
  EXPECT_EQ(rig.console.BreakIndex(), 8);
  // A count index of 0 allows only pages 0 to 5 once applied. Page 31 is still available because
  // Restore only remembers the selection and ApplyPageAvailability has not been called.
  EXPECT_TRUE(rig.console.IsPageAvailable(31)) << "applied only when start-up says so";
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleRestoreTest, ::testing::ValuesIn(kRestoreRows),
                         NameFromWhat());

// The first load takes 160 ms plus 10 for the one moving fader, the second 160, so the failure at
// 330 shows that a refused store cuts neither load short. The second load doesn't try the store
// again, as the fader already stands at 10.
TEST(ConsoleRestore, RefusedStoresFailOnceAfterBothLoads) {
  ConsoleRig rig(std::map<int, int>{{33, 10}});
  rig.store.Refuse();

  rig.Run([](ChannelConsole& c) { c.Restore({.mark_after_break_index = 0, .page = 2}); });

  EXPECT_EQ(rig.trail,
            (Trail{"10 frame AC 25 26 0A 00 21 F5 0D", "10 refused 33=10", "330 failure refused"}));
  EXPECT_EQ(rig.Faders(), "page 3, raised 1=10");
}

// The line settings: one frame per pick, none for no item; the channel count also sets which
// pages can be shown, the mark after break the pacing delay.
struct LineRow {
  const char* what;
  std::function<void(ChannelConsole&)> pick;
  Trail trail;
  // Sixteen faders to a page: 96 channels give 6 pages, 256 give 16 and 512 give 32. Picks that
  // don't touch the channel count must leave the 6 that the test starts with.
  int pages_available;  // from the page availability of 96 channels
};

void PrintTo(const LineRow& row, std::ostream* out) { *out << row.what; }

// The frame carries the channel count's index as it is, the break's index plus 9 and the mark's
// index plus 1: break index 8 is sent as 11 hex, which is 17, and mark index 6 as 07. The frames
// are due at 0 ms, so a pick goes out without the pacing wait that a line restore puts before the
// same settings.
const LineRow kLineRows[] = {
    {"96 channels",
     [](ChannelConsole& c) { c.SetChannelCount(0); },
     {"0 frame AC 25 26 0B 00 0D"},
     6},
    {"256 channels",
     [](ChannelConsole& c) { c.SetChannelCount(1); },
     {"0 frame AC 25 26 0B 01 0D"},
     16},
    {"512 channels",
     [](ChannelConsole& c) { c.SetChannelCount(2); },
     {"0 frame AC 25 26 0B 02 0D"},
     32},
    {"no channel count selected", [](ChannelConsole& c) { c.SetChannelCount(-1); }, {}, 6},
    {"break 170us", [](ChannelConsole& c) { c.SetBreak(8); }, {"0 frame AC 25 26 0E 11 0D"}, 6},
    {"break 90us", [](ChannelConsole& c) { c.SetBreak(0); }, {"0 frame AC 25 26 0E 09 0D"}, 6},
    {"no break selected", [](ChannelConsole& c) { c.SetBreak(-1); }, {}, 6},
    {"mark 70us",
     [](ChannelConsole& c) { c.SetMarkAfterBreak(6); },
     {"0 frame AC 25 26 0F 07 0D"},
     6},
    {"no mark selected", [](ChannelConsole& c) { c.SetMarkAfterBreak(-1); }, {}, 6},
};

class ConsoleLineTest : public ::testing::TestWithParam<LineRow> {};

TEST_P(ConsoleLineTest, SendsItsFrame) {
  const LineRow& row = GetParam();
  ConsoleRig rig;
  rig.console.Restore({.channel_count_index = 0});
  // Restore alone leaves all pages available; this call brings the number down to 6, so that a
  // pick of 256 or 512 visibly raises it.
  rig.console.ApplyPageAvailability();
  rig.Restart();

  rig.Run(row.pick);

  EXPECT_EQ(rig.trail, row.trail);
  int available = 0;
  // Adds the boolean answers, so available ends as the number of pages that can be shown out of
  // the strip's 32.
  for (int page = 0; page < 32; ++page) available += rig.console.IsPageAvailable(page);
  EXPECT_EQ(available, row.pages_available);
  EXPECT_EQ(rig.console.CurrentPage(), 0) << "the page shown stays";
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleLineTest, ::testing::ValuesIn(kLineRows), NameFromWhat());

TEST(ConsoleLine, MarkAfterBreakSetsThePacingDelay) {
  ConsoleRig rig;
  // The map runs through its keys in rising order, so index 6 is set last and its 70 ms is the
  // delay that the move below must show. A higher index added here would change that expected
  // time.
  for (const auto& [index, delay] : std::map<int, int>{{-1, 0}, {0, 10}, {2, 30}, {6, 70}}) {
    rig.console.SetMarkAfterBreak(index);
    EXPECT_EQ(rig.console.PacingDelayMs(), delay) << index;
  }
  // Drops the frames that the picks above sent; otherwise the front of the trail would be one of
  // them and not the fader's frame.
  rig.Restart();
  rig.Run([](ChannelConsole& c) { c.MoveFader(0, 0); });
  EXPECT_EQ(rig.trail.front(), "70 frame AC 25 26 0A 00 01 FF 0D");
}

// Page index 1 shows channels 17 to 32, so the four calls test both edges from each side. A
// channel off the page returns false and neither sends nor stores, though it is a valid channel;
// one on the page behaves like a move of its fader, 17 being the first and 32 the last.
TEST(ConsoleMoveChannel, MovesTheFaderShowingItAndNoOther) {
  ConsoleRig rig;
  rig.console.Restore({.mark_after_break_index = -1});
  rig.console.ShowPage(1);
  EXPECT_FALSE(rig.console.MoveChannel(16, 0));
  EXPECT_FALSE(rig.console.MoveChannel(33, 0));
  EXPECT_TRUE(rig.trail.empty());
  EXPECT_TRUE(rig.console.MoveChannel(17, 0));
  EXPECT_TRUE(rig.console.MoveChannel(32, 9));
  EXPECT_EQ(rig.trail, (Trail{"0 frame AC 25 26 0A 00 11 FF 0D", "0 store 17=0",
                              "0 frame AC 25 26 0A 00 20 F6 0D", "0 store 32=9"}));
}

// What a surface hears, and with which origin: its own requests carry the origin it passed,
// the moves of a page load or a clear-all carry none, so that every surface follows them.
class Heard final : public ConsoleObserver {
 public:
  void FaderMoved(int fader, int channel, int position, const void* origin) override {
    events.push_back("fader " + std::to_string(fader) + " ch " + std::to_string(channel) + " at " +
                     std::to_string(position) + Origin(origin));
  }
  void PageShown(int page, const void* origin) override {
    events.push_back("page " + std::to_string(page) + Origin(origin));
  }
  void PageAvailabilityChanged() override { events.push_back("availability"); }
  void LineSettingsChanged(const void* origin) override {
    events.push_back("line settings" + Origin(origin));
  }
  void LineStateChanged(LineState state) override {
    events.push_back("line state " + std::to_string(static_cast<int>(state)));
  }

  // Origins are compared by address only and never read through. No origin adds nothing to the
  // text, so an event without a suffix in an expected list means the console passed null.
  std::string Origin(const void* origin) const {
    return origin == nullptr ? "" : origin == surface ? " from surface" : " from elsewhere";
  }
  const void* surface = nullptr;
  std::vector<std::string> events;
};

TEST(ConsoleObservers, HearEveryChangeWithItsOrigin) {
  ConsoleRig rig(std::map<int, int>{{17, 3}});
  rig.console.Restore({.mark_after_break_index = -1});
  Heard heard;
  // Only the address of this variable serves as the surface's identity; its value plays no part.
  const int surface = 0;
  heard.surface = &surface;
  rig.console.AddObserver(&heard);

  rig.console.MoveFader(0, 5, &surface);
  rig.console.MoveFader(0, 5, &surface);  // where it is: nothing to hear
  rig.console.ShowPage(1, &surface);
  rig.console.SetChannelCount(0, &surface);
  // Page 2 is shown at this point, so the clear also switches back to page 1. The switch is heard
  // with the surface's origin, but the fader's return from 3 to 255 without one, since the surface
  // asked for the clear and not for that move.
  rig.console.ClearAll(&surface);
  rig.console.RemoveObserver(&heard);
  // Made after the observer was removed, so it must not add an event.
  rig.console.MoveFader(3, 0);

  EXPECT_EQ(heard.events, (std::vector<std::string>{"fader 0 ch 1 at 5 from surface",
                                                    "page 1 from surface", "fader 0 ch 17 at 3",
                                                    "line settings from surface", "availability",
                                                    "page 0 from surface", "fader 0 ch 1 at 255"}));
}

// The line's state as the surface owning the port sets it: each change once, to every surface.
TEST(ConsoleObservers, HearEachChangeOfTheLinesStateOnce) {
  ConsoleRig rig;
  Heard first;
  Heard second;
  rig.console.AddObserver(&first);
  rig.console.AddObserver(&second);
  EXPECT_EQ(rig.console.CurrentLineState(), LineState::kClosed);
  for (const LineState state :
       {LineState::kOpen, LineState::kOpen, LineState::kStalled, LineState::kReopening,
        LineState::kReopening, LineState::kReopened, LineState::kClosed}) {
    rig.console.SetLineState(state);
    EXPECT_EQ(rig.console.CurrentLineState(), state);
  }
  const std::vector<std::string> heard = {
      "line state " + std::to_string(static_cast<int>(LineState::kOpen)),
      "line state " + std::to_string(static_cast<int>(LineState::kStalled)),
      "line state " + std::to_string(static_cast<int>(LineState::kReopening)),
      "line state " + std::to_string(static_cast<int>(LineState::kReopened)),
      "line state " + std::to_string(static_cast<int>(LineState::kClosed))};
  EXPECT_EQ(first.events, heard);
  EXPECT_EQ(second.events, heard);
  EXPECT_TRUE(rig.trail.empty()) << "a state change sends nothing";
}

TEST(ConsoleObservers, HearAMoveBeforeItsFrame) {
  ConsoleRig rig;
  struct TrailObserver final : ConsoleObserver {
    explicit TrailObserver(ConsoleRig& rig) : rig(rig) {}
    // Writes into the same trail as the frames and stores, which is what makes their order
    // comparable. The entry carries no time.
    void FaderMoved(int, int, int, const void*) override { rig.trail.push_back("heard"); }
    ConsoleRig& rig;
  } observer(rig);
  rig.console.AddObserver(&observer);
  rig.console.MoveFader(0, 0);
  // Stops the test here when the count is wrong, so the index below can't reach past the end. The
  // three entries are the observer's, the frame and the store.
  ASSERT_EQ(rig.trail.size(), 3u);
  EXPECT_EQ(rig.trail[0], "heard");
}

namespace {

// A surface that goes away while it is told (a fader box unplugged): the others are still told.
TEST(ConsoleObservers, OneLeavingWhileToldLeavesTheOthersTold) {
  ConsoleRig rig;
  struct Leaving final : ConsoleObserver {
    explicit Leaving(ChannelConsole& console) : console(console) {}
    // Removes itself from the console's observers while the console is going through them. It is
    // registered before heard, so a list that shifted under the loop would make heard miss the
    // first move; the second move shows that heard is still registered afterwards.
    void FaderMoved(int, int, int, const void*) override { console.RemoveObserver(this); }
    ChannelConsole& console;
  } leaving(rig.console);
  Heard heard;
  rig.console.AddObserver(&leaving);
  rig.console.AddObserver(&heard);

  rig.console.MoveFader(0, 1);
  rig.console.MoveFader(0, 2);

  EXPECT_EQ(heard.events, (std::vector<std::string>{"fader 0 ch 1 at 1", "fader 0 ch 1 at 2"}));
}

}  // namespace

// Which pages the console shows, whichever surface asks: those the channel count allows, and
// no other. Whoever hears of a page switch finds the console already on that page.
struct PageRow {
  const char* what;
  int channel_count_index;
  int page;
  bool shown;
};

void PrintTo(const PageRow& row, std::ostream* out) { *out << row.what; }

class PageHeard final : public ConsoleObserver {
 public:
  // Keeps a reference to the console, not a copy, so PageShown reads the page and first channel at
  // the very moment it is told. A console that told its observers before switching would put the
  // old page in the text.
  explicit PageHeard(const ChannelConsole& console) : console_(console) {}
  void PageShown(int page, const void* /*origin*/) override {
    events.push_back("page " + std::to_string(page) + ", console on " +
                     std::to_string(console_.CurrentPage()) + " from channel " +
                     std::to_string(console_.ChannelOf(0)));
  }
  std::vector<std::string> events;

 private:
  const ChannelConsole& console_;
};

class ConsoleShowPageTest : public ::testing::TestWithParam<PageRow> {};

TEST_P(ConsoleShowPageTest, ShowsOnlyThePagesTheChannelCountAllows) {
  const PageRow& row = GetParam();
  // Position 7 is stored for the first fader of the page asked for, so a page loaded by mistake
  // would raise fader 1 and leave a frame in the trail. For a refused page all three traces must
  // be missing: the event, the frame and the raised fader.
  ConsoleRig rig(std::map<int, int>{{ChannelOf(row.page, 0), 7}});
  rig.console.Restore(
      {.channel_count_index = row.channel_count_index, .mark_after_break_index = -1});
  rig.console.ApplyPageAvailability();
  rig.Restart();
  PageHeard heard(rig.console);
  rig.console.AddObserver(&heard);
  const int surface = 0;

  EXPECT_EQ(rig.console.ShowPage(row.page, &surface), row.shown);

  if (row.shown) {
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"page " + std::to_string(row.page) + ", console on " +
                                        std::to_string(row.page) + " from channel " +
                                        std::to_string(ChannelOf(row.page, 0))}));
    EXPECT_EQ(rig.console.CurrentPage(), row.page);
  } else {
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(rig.trail.empty());
    EXPECT_EQ(rig.Faders(), "page 1, raised none");
  }
  // heard is declared after rig and so destroyed before it; taking it off here leaves the console
  // no pointer to an object that is gone.
  rig.console.RemoveObserver(&heard);
}

// The rows stand on both sides of each limit: with 96 channels page index 5 is the last allowed
// and 6 the first refused, with 256 it is 15 and 16. With 512 all 32 pages are allowed, so -1 and
// 32 test the ends of the strip itself.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleShowPageTest,
                         ::testing::Values(PageRow{"96 channels show page 6", 0, 5, true},
                                           PageRow{"96 channels refuse page 7", 0, 6, false},
                                           PageRow{"256 channels show page 16", 1, 15, true},
                                           PageRow{"256 channels refuse page 17", 1, 16, false},
                                           PageRow{"512 channels show page 32", 2, 31, true},
                                           PageRow{"no page before the first", 2, -1, false},
                                           PageRow{"no page after the last", 2, 32, false}),
                         NameFromWhat());

}  // namespace
