// The MIDI surface on the console core, with a recording store, line and clock: device messages
// against the exact fader moves and page switches the core makes for it, and the core's changes
// against the feedback sent.
#include "midi/midi_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "midi/fader_scale.h"
#include "tests/console/console_trail.h"
#include "tests/midi/surface_rig.h"
#include "tests/support/test_names.h"

namespace {

using Kind = MidiMessage::Kind;

using Call = AskedOfConsole::Call;

struct DeviceCase {
  std::string what;
  std::vector<MidiBytes> played;
  std::vector<Call> calls;
  int channel_count_index = k32Pages;
  friend void PrintTo(const DeviceCase& row, std::ostream* out) { *out << row.what; }
};

const std::vector<DeviceCase> kDeviceCases = {
    {"controller moves the fader", {{0xB0, 2, 127}}, {{"move", 2, 0}}},
    {"running status moves three faders",
     {{0xB0, 0, 1, 1, 64, 2, 127}},
     {{"move", 0, 253}, {"move", 1, 126}, {"move", 2, 0}}},
    {"other channel ignored", {{0xB1, 2, 127}, {0x91, 47, 127}}, {}},
    {"clock and sysex ignored", {{0xF8}, {0xF0, 1, 2, 0xF7}, {0xFE}}, {}},
    {"next page", {{0x90, 47, 127}, {0x80, 47, 0}}, {{"page", 1, 0}}},
    {"note on velocity 0 does not step", {{0x90, 47, 0}}, {}},
    {"previous page on the first page does nothing", {{0x90, 46, 127}}, {}},
    {"next page on the last available does nothing",
     {{0x90, 47, 127},
      {0x90, 47, 127},
      {0x90, 47, 127},
      {0x90, 47, 127},
      {0x90, 47, 127},
      {0xB0, 0, 127},
      {0x90, 47, 127}},
     {{"page", 5, 0}, {"move", 0, 0}},
     k6Pages},
    {"moves before and after a page step keep their order",
     {{0xB0, 0, 127}, {0x90, 47, 127}, {0xB0, 0, 64}},
     {{"move", 0, 0}, {"page", 1, 0}, {"move", 0, 126}}},
};

class DeviceMessagesTest : public MidiSurfaceTest,
                           public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceMessagesTest, AskTheConsole) {
  UsePages(GetParam().channel_count_index);
  for (const MidiBytes& bytes : GetParam().played) Play(bytes);
  DrainAll();
  EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Messages, DeviceMessagesTest, ::testing::ValuesIn(kDeviceCases),
                         NameFromWhat());

// Bank buttons pressed (and released) while the window was busy, all waiting at once; pages 1..32
// also have buttons here, notes 60..91.
const MidiBytes kNext = {0x90, 47, 127, 0x80, 47, 0};
const MidiBytes kPrevious = {0x90, 46, 127, 0x80, 46, 0};
MidiBytes PageButton(int page) {
  return {0x90, static_cast<std::uint8_t>(60 + page), 127,
          0x80, static_cast<std::uint8_t>(60 + page), 0};
}

const std::vector<DeviceCase> kPageBurstCases = {
    {"five steps on load the fifth page on once",
     {kNext, kNext, kNext, kNext, kNext},
     {{"page", 5, 0}}},
    {"steps both ways load where they add up to",
     {kNext, kNext, kNext, kNext, kPrevious},
     {{"page", 3, 0}}},
    {"steps past the last usable page stop at it",
     {kNext, kNext, kNext, kNext, kNext, kNext, kNext, kNext, kNext, kNext},
     {{"page", 5, 0}},
     k6Pages},
    {"steps that cancel load nothing", {kNext, kNext, kPrevious, kPrevious}, {}},
    {"steps go on from a page button", {kNext, PageButton(10), kNext, kNext}, {{"page", 12, 0}}},
    {"a page button after steps is the page",
     {kNext, kNext, kNext, PageButton(7)},
     {{"page", 7, 0}}},
    {"a page button for a page not usable now goes nowhere",
     {kNext, kNext, PageButton(20)},
     {{"page", 2, 0}},
     k6Pages},
    {"a move between steps keeps them apart",
     {kNext, kNext, {0xB0, 0, 127}, kNext},
     {{"page", 2, 0}, {"move", 0, 0}, {"page", 3, 0}}},
};

class PageBurstTest : public MidiSurfaceTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PageBurstTest, LoadsOnePagePerRunOfPageActions) {
  MidiMapping mapping = MidiMapping::Default();
  for (int page = 0; page < channel_layout::kPages; ++page) {
    mapping.Bind({MappingTarget::Kind::kPage, page}, {ControlId::Kind::kNote, 0, 60 + page});
  }
  surface_.SetMapping(mapping);
  UsePages(GetParam().channel_count_index);
  for (const MidiBytes& bytes : GetParam().played) Play(bytes);
  DrainAll();
  EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Bursts, PageBurstTest, ::testing::ValuesIn(kPageBurstCases),
                         NameFromWhat());

TEST_F(MidiSurfaceTest, ASteadyInflowLeavesTheEventLoopATurnBetweenSteps) {
  // A hand on fader 1: a new position arrives while each move is paced, five after the first;
  // the window has an event of its own (a timer, a request) posted during the first.
  int arrived = 0;
  std::function<void()> inflow = [&] {
    if (arrived == 0) Post([this] { Calls().push_back({"event", 0, 0}); });
    if (++arrived > 5) return;
    Play({0xB0, 0, static_cast<std::uint8_t>(arrived % 2 == 1 ? 0 : 127)});
    rig_.while_waiting = inflow;
  };
  rig_.while_waiting = inflow;
  PlayAndDrain({0xB0, 0, 127});
  EXPECT_EQ(Calls(), (std::vector<Call>{{"move", 0, 0},
                                        {"event", 0, 0},
                                        {"move", 0, 255},
                                        {"move", 0, 0},
                                        {"move", 0, 255},
                                        {"move", 0, 0},
                                        {"move", 0, 255}}));
}

TEST_F(MidiSurfaceTest, MovesArrivingWhileAFrameIsPacedCoalesceToTheLatest) {
  // Fader 1's first move is being paced when a burst for faders 1 and 2 arrives.
  rig_.while_waiting = [this] {
    for (int v = 10; v <= 127; v += 10) Play({0xB0, 0, static_cast<std::uint8_t>(v)});
    Play({0xB0, 1, 5});
    Play({0xB0, 0, 127});
    Play({0xB0, 1, 6});
  };
  PlayAndDrain({0xB0, 0, 64});
  EXPECT_EQ(Calls(), (std::vector<Call>{{"move", 0, 126}, {"move", 0, 0}, {"move", 1, 243}}));
  EXPECT_EQ(rig_.trail, (Trail{"10 frame AC 25 26 0A 00 01 81 0D", "10 store 1=126",
                               "20 frame AC 25 26 0A 00 01 FF 0D", "20 store 1=0",
                               "30 frame AC 25 26 0A 00 02 0C 0D", "30 store 2=243"}))
      << "one paced frame per channel, each stored";
  EXPECT_TRUE(sender_.sent.empty()) << "the device's own moves are not echoed";
}

TEST_F(MidiSurfaceTest, OtherSurfacesMovesComeBackAsFeedback) {
  int mouse = 0;
  rig_.console.MoveFader(4, 0, &mouse);    // top: 127
  rig_.console.MoveFader(4, 1, &mouse);    // still 127 at the device: nothing
  rig_.console.MoveFader(4, 255, &mouse);  // bottom: 0
  rig_.console.MoveFader(15, 128, nullptr);
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{{0xB0, 4, 127}, {0xB0, 4, 0}, {0xB0, 15, 63}}));
}

TEST_F(MidiSurfaceTest, APageSwitchSendsTheLoadedPositionsAndTheLights) {
  MidiMapping mapping = MidiMapping::Default();
  mapping.Bind({MappingTarget::Kind::kPage, 0}, {ControlId::Kind::kNote, 0, 60});
  mapping.Bind({MappingTarget::Kind::kPage, 1}, {ControlId::Kind::kNote, 0, 61});
  surface_.SetMapping(mapping);
  surface_.SendState();
  sender_.sent.clear();
  rig_.store.WritePosition(17, 0);  // page 2, fader 1 at the top
  rig_.store.WritePosition(20, 128);
  PlayAndDrain({0x90, 61, 127});
  EXPECT_EQ(Calls(), (std::vector<Call>{{"page", 1, 0}}));
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{
                              {0x90, 60, 0}, {0x90, 61, 127}, {0xB0, 0, 127}, {0xB0, 3, 63}}));
  // The page shown again: nothing asked.
  PlayAndDrain({0x90, 61, 127});
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(MidiSurfaceTest, ClearAllBringsMovedFadersDown) {
  PlayAndDrain({0xB0, 3, 100});
  sender_.sent.clear();
  rig_.console.ClearAll();
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{{0xB0, 3, 0}}));
}

TEST_F(MidiSurfaceTest, SendStateGivesEveryFaderAndThePageLight) {
  int mouse = 0;
  rig_.console.MoveFader(0, 0, &mouse);
  sender_.sent.clear();
  surface_.SendState();
  ASSERT_EQ(sender_.sent.size(), 16u);  // no page note bound: no light
  EXPECT_EQ(sender_.sent[0], (MidiBytes{0xB0, 0, 127}));
  EXPECT_EQ(sender_.sent[15], (MidiBytes{0xB0, 15, 0}));
}

TEST_F(MidiSurfaceTest, LearningBindsTheNextGestureAndDoesNotAct) {
  std::vector<std::string> told;
  surface_.learnt = [&](MappingTarget target, ControlId control) {
    told.push_back(std::to_string(target.index) + ":" + std::to_string(control.number));
  };
  surface_.StartLearning({MappingTarget::Kind::kFader, 5});
  Play({0x90, 1, 127});   // a note does not teach a fader
  Play({0xB3, 77, 10});   // this does
  Play({0xB3, 77, 127});  // and now moves fader 6
  DrainAll();
  EXPECT_EQ(told, std::vector<std::string>{"5:77"});
  EXPECT_FALSE(surface_.Learning());
  EXPECT_EQ(Calls(), (std::vector<Call>{{"move", 5, 0}}));
  surface_.StartLearning({MappingTarget::Kind::kPage, 7});
  PlayAndDrain({0x92, 36, 90});
  PlayAndDrain({0x92, 36, 90});
  EXPECT_EQ(Calls().back(), (Call{"page", 7, 0}));
}

TEST_F(MidiSurfaceTest, ADrainInsideADrainLeavesTheWorkToTheOuterOne) {
  rig_.while_waiting = [this] {
    Play({0xB0, 1, 127});
    surface_.Drain();  // a nested event loop (a message box) wakes the surface again
  };
  PlayAndDrain({0xB0, 0, 127});
  EXPECT_EQ(Calls(), (std::vector<Call>{{"move", 0, 0}, {"move", 1, 0}}));
}

// The phone's moves wait in the same map of the core as the box's: one channel moved from both
// ends where it was moved last, in one frame.
struct SharedChannelCase {
  std::string what;
  bool phone_first = true;
  std::string frame;  // the one frame channel 1 gets
  friend void PrintTo(const SharedChannelCase& row, std::ostream* out) { *out << row.what; }
};

class SharedChannelTest : public MidiSurfaceTest,
                          public ::testing::WithParamInterface<SharedChannelCase> {};

TEST_P(SharedChannelTest, TheLatestMoveOfAChannelWins) {
  const int phone = 0;
  // What the remote's adapter does with a phone's move, and the surface with the box's.
  const auto from_phone = [&] { rig_.console.PendingMoves().Submit(1, 100, &phone); };
  const auto from_box = [&] { adapter_.SubmitMove(0, 0, &surface_); };
  if (GetParam().phone_first) {
    from_phone();
    from_box();
  } else {
    from_box();
    from_phone();
  }
  DrainAll();
  EXPECT_EQ(rig_.trail, (Trail{"10 frame " + GetParam().frame, rig_.trail.back()}));
  EXPECT_TRUE(rig_.console.PendingMoves().Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SharedChannelTest,
    ::testing::ValuesIn(std::vector<SharedChannelCase>{
        {"phone then box: the box's position", true, "AC 25 26 0A 00 01 FF 0D"},
        {"box then phone: the phone's position", false, "AC 25 26 0A 00 01 9B 0D"},
    }),
    NameFromWhat());

TEST_F(MidiSurfaceTest, ARefusedStoreLosesNoOtherMoveAndIsShownOnce) {
  rig_.store.Refuse();
  Play({0xB0, 0, 127});
  Play({0xB0, 1, 127});
  Play({0x90, 47, 127});  // next page
  Play({0xB0, 2, 127});   // on page 2: channel 19
  DrainAll();
  EXPECT_EQ(Calls(),
            (std::vector<Call>{{"move", 0, 0}, {"move", 1, 0}, {"page", 1, 0}, {"move", 2, 0}}));
  EXPECT_EQ(failures_, std::vector<std::string>{"refused"}) << "one box for the burst";
  ASSERT_FALSE(rig_.trail.empty());
  EXPECT_TRUE(rig_.trail.back().ends_with(" refused 19=0"))
      << "the move after the page step still went out";
}

// Page buttons and a fader played together while the window was stuck: every page action is a
// switch of its own, since a move stands between each two; they stop at the cap, and the fader's
// latest position still arrives.
TEST_F(MidiSurfaceTest, PageSwitchesWaitingApartStopAtTheCap) {
  constexpr int kPairs = 3 * static_cast<int>(MidiSurface::kMaxPendingPageChanges);
  for (int i = 0; i < kPairs; ++i) {
    Play({0x90, static_cast<std::uint8_t>(i % 2 == 0 ? 47 : 46), 127});  // next, previous
    Play({0xB0, 0, static_cast<std::uint8_t>(i % 128)});
  }
  DrainAll();
  int page_switches = 0;
  for (const Call& call : Calls()) page_switches += call.what == "page" ? 1 : 0;
  EXPECT_EQ(page_switches, static_cast<int>(MidiSurface::kMaxPendingPageChanges));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back().what, "move");
  EXPECT_EQ(rig_.console.Position(0), PositionOfMidiValue((kPairs - 1) % 128));
}

}  // namespace
