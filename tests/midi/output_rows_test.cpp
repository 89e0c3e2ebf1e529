// The MIDI rows of the output stage on the console core and its look book: blackout (a note
// toggles it, a control switches it), the grand master (a control) and looks 1-16 (buttons),
// each message against the exact frames and stores the core makes of it, and the core's output
// against the feedback the box is sent.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "midi/fader_scale.h"
#include "midi/window/master_scale.h"
#include "tests/console/console_trail.h"
#include "tests/midi/surface_rig.h"
#include "tests/support/test_names.h"

namespace {

// Blackout on note 52 (or, where a row says so, controller 20), the master on controller 16,
// looks 1..16 on notes 36..51, all on MIDI channel 1, beside the default faders and page steps.
constexpr std::uint8_t kBlackoutNote = 52;
constexpr std::uint8_t kBlackoutController = 20;
// Controllers 0 to 15 carry the default faders, so the master and the blackout control sit above
// them and cannot move a fader by mistake.
constexpr std::uint8_t kMasterController = 16;
constexpr std::uint8_t kFirstLookNote = 36;

// Starts from the default mapping and adds the output rows, so a row can mix fader moves with
// blackout, master and look messages. Blackout gets one control at a time, and its kind decides
// the behaviour under test: a note toggles on each press, while a controller sets the state by its
// value, on from 64 and off below.
MidiMapping OutputMapping(bool blackout_on_control) {
  MidiMapping mapping = MidiMapping::Default();
  mapping.Bind({MappingTarget::Kind::kBlackout, 0},
               blackout_on_control
                   ? ControlId{ControlId::Kind::kControlChange, 0, kBlackoutController}
                   : ControlId{ControlId::Kind::kNote, 0, kBlackoutNote});
  mapping.Bind({MappingTarget::Kind::kMaster, 0},
               {ControlId::Kind::kControlChange, 0, kMasterController});
  for (int look = 0; look < kMidiLooks; ++look) {
    mapping.Bind({MappingTarget::Kind::kLook, look},
                 {ControlId::Kind::kNote, 0, kFirstLookNote + look});
  }
  return mapping;
}

// Takes the look number as a user counts it, from 1, while the mapping's index counts from 0:
// LookNote(1) is note 36 and LookNote(16) is note 51. It is a press alone, with no release after
// it.
MidiBytes LookNote(int number) {
  return {0x90, static_cast<std::uint8_t>(kFirstLookNote + number - 1), 100};
}

class OutputRowsTest : public MidiSurfaceTest {
 protected:
  // Has to be called before the first message is played. A test that leaves it out runs on the
  // fixture's own mapping, where these rows are unassigned.
  void UseOutputRows(bool blackout_on_control = false) {
    surface_.SetMapping(OutputMapping(blackout_on_control));
  }
};

// One row of the table. The defaults describe a console on which nothing happened, so a row for an
// ignored message stops after its empty trail. The fields are filled by position, so a row that
// needs blackout_on_control must spell out all those before it.
struct RowCase {
  std::string what;
  std::vector<MidiBytes> first;  // played and done before the trail starts
  std::vector<MidiBytes> played;
  Trail trail;
  bool blackout = false;
  int master_percent = 100;
  std::string faders = "page 1, raised none";
  bool blackout_on_control = false;
  friend void PrintTo(const RowCase& row, std::ostream* out) { *out << row.what; }
};

// The last byte before 0D is the level, which runs against the stored position: level = 255 -
// position. Position 0, the fader's top, gives FF, and position 128 gives 7F. The byte before it
// is the channel counted from 1, so 11 (hex) is channel 17.
const std::string kChannel1Top = "AC 25 26 0A 00 01 FF 0D";
const std::string kChannel1Off = "AC 25 26 0A 00 01 00 0D";
const std::string kClearAll = "AC 25 26 0C 0D";

// Trail entries start with the clock: channel frames come 10 apart, the first at 10, while the
// clear-all of a blackout goes out at 0. Blackout and master change only what is sent, so their
// rows hold frames and no stores, and the fader stays at "1=0". Master value 64 is 50 percent, and
// half of 255 rounds up to 80 (hex). Clearing a blackout sends nothing when no channel is raised.
// Look 2 raises channel 17, which is on page 2, so the faders of page 1 still read "raised none".
const std::vector<RowCase> kRowCases = {
    {"blackout note turns it on", {}, {{0x90, kBlackoutNote, 127}}, {"0 frame " + kClearAll}, true},
    {"blackout note again turns it off and the channels above 0 come back",
     {{0xB0, 0, 127}},
     {{0x90, kBlackoutNote, 127}, {0x80, kBlackoutNote, 0}, {0x90, kBlackoutNote, 1}},
     {"0 frame " + kClearAll, "10 frame " + kChannel1Top},
     false,
     100,
     "page 1, raised 1=0"},
    {"blackout note off does nothing", {}, {{0x80, kBlackoutNote, 0}}, {}},
    {"blackout note on another channel does nothing", {}, {{0x91, kBlackoutNote, 127}}, {}},
    {"blackout control at 64 sets it",
     {},
     {{0xB0, kBlackoutController, 64}},
     {"0 frame " + kClearAll},
     true,
     100,
     "page 1, raised none",
     true},
    {"blackout control below 64 clears it",
     {{0xB0, kBlackoutController, 127}},
     {{0xB0, kBlackoutController, 63}},
     {},
     false,
     100,
     "page 1, raised none",
     true},
    {"blackout control set twice is one blackout",
     {},
     {{0xB0, kBlackoutController, 100}, {0xB0, kBlackoutController, 127}},
     {"0 frame " + kClearAll},
     true,
     100,
     "page 1, raised none",
     true},
    {"blackout control below 64 while off does nothing",
     {},
     {{0xB0, kBlackoutController, 0}},
     {},
     false,
     100,
     "page 1, raised none",
     true},
    {"master control halfway is 50 percent of what the box gets",
     {{0xB0, 0, 127}},
     {{0xB0, kMasterController, 64}},
     {"10 frame AC 25 26 0A 00 01 80 0D"},
     false,
     50,
     "page 1, raised 1=0"},
    {"master control at 0 darkens and at 127 is full again",
     {{0xB0, 0, 127}},
     {{0xB0, kMasterController, 0}, {0xB0, kMasterController, 127}},
     {"10 frame " + kChannel1Off, "20 frame " + kChannel1Top},
     false,
     100,
     "page 1, raised 1=0"},
    {"master control on another channel does nothing", {}, {{0xB1, kMasterController, 0}}, {}},
    {"look note recalls look 1 at once",
     {},
     {LookNote(1)},
     {"10 frame " + kChannel1Top, "10 store 1=0", "20 frame AC 25 26 0A 00 02 7F 0D",
      "20 store 2=128"},
     false,
     100,
     "page 1, raised 1=0 2=128"},
    {"look note recalls look 2 off the page shown",
     {},
     {LookNote(2)},
     {"10 frame AC 25 26 0A 00 11 FF 0D", "10 store 17=0"}},
    {"look note off does nothing", {}, {{0x80, kFirstLookNote, 0}}, {}},
    {"look note on another channel does nothing", {}, {{0x91, kFirstLookNote, 100}}, {}},
    {"look number beyond the book recalls nothing", {}, {LookNote(3), LookNote(16)}, {}},
    {"unassigned note does nothing", {}, {{0x90, kFirstLookNote + 17, 100}}, {}},
};

class OutputRowCasesTest : public OutputRowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(OutputRowCasesTest, GiveTheCoresBlackoutMasterAndRecall) {
  const RowCase& row = GetParam();
  UseOutputRows(row.blackout_on_control);
  for (const MidiBytes& bytes : row.first) Play(bytes);
  // The setup messages must be carried out before the restart. Left waiting, they would run
  // together with the played ones and put their frames in the trail.
  DrainAll();
  // Empties the trail and sets the clock back to 0, which is why the expected times do not depend
  // on how much the setup sent.
  rig_.Restart();
  for (const MidiBytes& bytes : row.played) Play(bytes);
  DrainAll();
  EXPECT_EQ(rig_.trail, row.trail);
  EXPECT_EQ(rig_.console.Output(), (OutputState{row.master_percent, row.blackout}));
  EXPECT_EQ(rig_.Faders(), row.faders);
  EXPECT_TRUE(failures_.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputRowCasesTest, ::testing::ValuesIn(kRowCases), NameFromWhat());

TEST_F(OutputRowsTest, UnassignedRowsDoNothing) {
  // Each value would have an effect if its control were bound: the master at 0 would darken the
  // output, for one. An empty trail therefore shows that the binding is what counts.
  for (const MidiBytes& bytes : std::vector<MidiBytes>{{0x90, kBlackoutNote, 127},
                                                       {0xB0, kBlackoutController, 127},
                                                       {0xB0, kMasterController, 0},
                                                       LookNote(1)}) {
    Play(bytes);
  }
  DrainAll();
  EXPECT_TRUE(rig_.trail.empty());
  EXPECT_EQ(rig_.console.Output(), OutputState{});
}

TEST_F(OutputRowsTest, ARecallTakesTheBooksFadeTime) {
  UseOutputRows();
  book_.SetFadeTime(std::chrono::milliseconds(400));
  PlayAndDrain(LookNote(1));

  // A second console gets the same recall directly, with no MIDI in between. Its trail is the
  // expected one, so the frames of the fade need not be written out here.
  ConsoleRig by_console;
  by_console.console.SetMarkAfterBreak(0);
  by_console.Restart();
  by_console.console.Recall(ChannelPositionsOf(TwoLooks()[0].positions),
                            std::chrono::milliseconds(400));
  EXPECT_EQ(rig_.trail, by_console.trail);
  // Equal trails alone would also pass if both consoles jumped straight to the look. That takes
  // four entries, a frame and a store for each of two channels, so more than four proves that the
  // fade time was used.
  EXPECT_GT(rig_.trail.size(), 4u) << "a fade takes more frames than the look's two channels";
}

// The box's fader moved and then its look button pressed: the look wins, as it came last.
TEST_F(OutputRowsTest, ARecallWaitsForTheMovesBeforeIt) {
  UseOutputRows();
  Play({0xB0, 1, 127});  // fader 2 to the top
  Play(LookNote(1));     // channel 2 at 128 in the look
  DrainAll();
  EXPECT_EQ(rig_.Faders(), "page 1, raised 1=0 2=128");
  // Three frames in all: fader 2 to the top at 10, then the look's channel 1 at 20 and channel 2
  // at 30. Had the recall overtaken the move, channel 2 would have ended at 0.
  EXPECT_EQ(rig_.trail.back(), "30 store 2=128");
}

TEST_F(OutputRowsTest, LookPressesWaitingTogetherRecallTheLastOnce) {
  UseOutputRows();
  // The hook runs in the first paced wait only, so the two presses arrive once, while the drain is
  // already at work.
  rig_.while_waiting = [this] {
    Play(LookNote(1));
    Play(LookNote(2));
  };
  Play({0xB0, 3, 127});  // fader 4's frame is being paced when both presses arrive
  DrainAll();
  // Look 2 alone: channel 4 back at rest (look 2 holds it there) and channel 17 up; nothing of
  // look 1 (channels 1 and 2).
  EXPECT_EQ(rig_.trail, (Trail{"10 frame AC 25 26 0A 00 04 FF 0D", "10 store 4=0",
                               "20 frame AC 25 26 0A 00 04 00 0D", "20 store 4=255",
                               "30 frame AC 25 26 0A 00 11 FF 0D", "30 store 17=0"}));
}

TEST_F(OutputRowsTest, ARefusedStoreDuringARecallLosesNoFrameAndIsShownOnce) {
  UseOutputRows();
  rig_.store.Refuse();
  Play(LookNote(1));
  Play({0xB0, 2, 127});  // fader 3, after the recall
  DrainAll();
  EXPECT_EQ(rig_.trail,
            (Trail{"10 frame " + kChannel1Top, "10 refused 1=0", "20 frame AC 25 26 0A 00 02 7F 0D",
                   "20 refused 2=128", "30 frame AC 25 26 0A 00 03 FF 0D", "30 refused 3=0"}));
  EXPECT_EQ(failures_, std::vector<std::string>{"refused"}) << "one box for the burst";
  // The console's positions follow the frames sent, not the store: all three channels read as
  // raised though every write was refused.
  EXPECT_EQ(rig_.Faders(), "page 1, raised 1=0 2=128 3=0");
}

// Recalls alternating with moves are requests apart; past the cap the presses are dropped, and
// the fader's latest position still arrives.
TEST_F(OutputRowsTest, RecallsWaitingApartStopAtTheCap) {
  UseOutputRows();
  // Three times as many presses as the cap allows. The move after each press keeps neighbouring
  // recalls from merging into one, which would leave the cap unreached.
  constexpr int kPairs = 3 * static_cast<int>(MidiSurface::kMaxPendingRecalls);
  int recalls = 0;
  struct CountRecalls final : ConsoleObserver {
    explicit CountRecalls(int& n) : count(n) {}
    // A recall reports running as false once, when it is finished, even with no fade time.
    // Counting just those calls gives one per recall, however many steps a fade reports on the
    // way.
    void FadeProgress(double /*progress*/, bool running) override { count += running ? 0 : 1; }
    int& count;
  } counter{recalls};
  rig_.console.AddObserver(&counter);
  for (int i = 0; i < kPairs; ++i) {
    Play(LookNote(1 + i % 2));
    Play({0xB0, 4, static_cast<std::uint8_t>(i % 128)});
  }
  DrainAll();
  // The console holds a pointer to the counter, which is local to this test, so it must be taken
  // off before the test returns.
  rig_.console.RemoveObserver(&counter);
  EXPECT_EQ(recalls, static_cast<int>(MidiSurface::kMaxPendingRecalls));
  // The loop ends on a move, so the last value played, (kPairs - 1) % 128, must be where the fader
  // stands, whatever was dropped before it.
  EXPECT_EQ(rig_.console.Position(4), PositionOfMidiValue((kPairs - 1) % 128));
}

TEST_F(OutputRowsTest, BlackoutsLightFollowsEverySurfaceAndTheBoxsOwnKey) {
  UseOutputRows();
  // Brings the box level with the console first; what is recorded after the clear is then caused
  // by the changes below alone.
  surface_.SendState();
  sender_.sent.clear();
  const int mouse = 0;
  rig_.console.SetBlackout(true, &mouse);
  // The box's own press is answered too, since a toggling key does not tell the box which state it
  // led to. A switching control is different: its value is the state, so it gets no echo.
  PlayAndDrain({0x90, kBlackoutNote, 127});  // off, from the box's own key
  rig_.console.SetBlackout(false, &mouse);   // no change: nothing
  EXPECT_EQ(sender_.sent,
            (std::vector<MidiBytes>{{0x90, kBlackoutNote, 127}, {0x90, kBlackoutNote, 0}}));
}

TEST_F(OutputRowsTest, ASwitchAndTheMasterAreNotSentBackWhatTheyAsked) {
  UseOutputRows(true);
  surface_.SendState();
  sender_.sent.clear();
  PlayAndDrain({0xB0, kBlackoutController, 100});
  PlayAndDrain({0xB0, kMasterController, 63});
  EXPECT_TRUE(sender_.sent.empty());
  const int mouse = 0;
  rig_.console.SetMaster(100, &mouse);
  rig_.console.SetBlackout(false, &mouse);
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{{0xB0, kMasterController, 127},
                                                  {0xB0, kBlackoutController, 0}}));
}

TEST_F(OutputRowsTest, ARecallFromTheBoxMovesItsMotorisedFaders) {
  UseOutputRows();
  PlayAndDrain(LookNote(1));
  EXPECT_EQ(sender_.sent,
            (std::vector<MidiBytes>{
                {0xB0, 0, 127}, {0xB0, 1, static_cast<std::uint8_t>(MidiValueOfPosition(128))}}));
}

TEST_F(OutputRowsTest, SendStateGivesTheBlackoutLightAndTheMaster) {
  UseOutputRows();
  rig_.console.SetMaster(50);
  rig_.console.SetBlackout(true);
  sender_.sent.clear();
  surface_.SendState();
  // Sixteen faders come first, at 0 to 15, then the blackout light and the master. The looks add
  // no message although all of them are bound.
  ASSERT_EQ(sender_.sent.size(), 18u);
  EXPECT_EQ(sender_.sent[16], (MidiBytes{0x90, kBlackoutNote, 127}));
  EXPECT_EQ(sender_.sent[17], (MidiBytes{0xB0, kMasterController, 64}));
}

TEST(MasterScale, BothEndsReachedAndFeedbackReadsBackAsTheSameMaster) {
  EXPECT_EQ(MasterOfMidiValue(0), 0);
  EXPECT_EQ(MasterOfMidiValue(127), 100);
  EXPECT_EQ(MasterOfMidiValue(64), 50);
  int previous = -1;
  for (int v = 0; v <= 127; ++v) {
    EXPECT_GE(MasterOfMidiValue(v), previous) << v;
    previous = MasterOfMidiValue(v);
  }
  // The round trip holds in this direction only: 128 MIDI values fall on 101 percentages, so some
  // values share one. It keeps a box that returns the feedback it was sent from shifting the
  // master.
  for (int percent = 0; percent <= 100; ++percent) {
    EXPECT_EQ(MasterOfMidiValue(MidiValueOfMaster(percent)), percent) << percent;
  }
}

}  // namespace
