// The MIDI surface on a recording console: device messages against the exact fader moves and
// page switches the console is asked for, and console changes against the feedback sent.
#include "midi/midi_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_names.h"

namespace {

using Kind = MidiMessage::Kind;

// A console of 32 pages that records what it is asked and tells the surface what changed, as
// the console does: the mover's origin with a move, no origin with the positions a page loads.
class RecordingConsole : public MidiConsole {
 public:
  struct Call {
    std::string what;  // "move" or "page"
    int index = 0;
    int position = 0;
    friend bool operator==(const Call&, const Call&) = default;
    friend void PrintTo(const Call& call, std::ostream* out) {
      *out << call.what << " " << call.index << " " << call.position;
    }
  };

  int CurrentPage() const override { return page_; }
  int Position(int fader_index) const override { return stored_[page_ * 16 + fader_index]; }
  bool IsPageAvailable(int page) const override { return page >= 0 && page < available_pages; }
  void MoveFader(int fader_index, int position, const void* origin) override {
    calls.push_back({"move", fader_index, position});
    Set(fader_index, position, origin);
    if (while_paced) std::exchange(while_paced, nullptr)();
  }
  void ShowPage(int page, const void* origin) override {
    (void)origin;
    calls.push_back({"page", page, 0});
    const std::array<int, 16> before = Shown();
    page_ = page;
    surface->PageShown(page);
    for (int i = 0; i < 16; ++i) {
      if (Shown()[i] != before[i]) surface->FaderMoved(i, Shown()[i], nullptr);
    }
  }
  // Another surface (the mouse) moves a fader.
  void Set(int fader_index, int position, const void* origin) {
    int& stored = stored_[page_ * 16 + fader_index];
    if (stored == position) return;
    stored = position;
    surface->FaderMoved(fader_index, position, origin);
  }
  void Store(int channel, int position) { stored_[channel - 1] = position; }

  MidiSurface* surface = nullptr;
  int available_pages = 32;
  std::vector<Call> calls;
  // Run once inside the next move, as the window's pacing wait would let messages arrive.
  std::function<void()> while_paced;

 private:
  std::array<int, 16> Shown() const {
    std::array<int, 16> shown{};
    for (int i = 0; i < 16; ++i) shown[i] = stored_[page_ * 16 + i];
    return shown;
  }
  std::array<int, 512> stored_ = [] {
    std::array<int, 512> rest{};
    rest.fill(255);
    return rest;
  }();
  int page_ = 0;
};

class RecordingSender : public MidiSender {
 public:
  void Send(const MidiBytes& message) override { sent.push_back(message); }
  std::vector<MidiBytes> sent;
};

class MidiSurfaceTest : public ::testing::Test {
 protected:
  MidiSurfaceTest() {
    console_.surface = &surface_;
    surface_.drain_later = [this] { Post([this] { surface_.Drain(); }); };
  }

  void Play(const MidiBytes& bytes) { inbox_.Push(bytes); }
  // The window's event loop: what was posted runs in turn until nothing is left.
  void Post(std::function<void()> event) { posted_.push_back(std::move(event)); }
  void DrainAll() {
    surface_.Drain();
    while (!posted_.empty()) {
      const std::function<void()> event = std::move(posted_.front());
      posted_.pop_front();
      event();
    }
  }
  void PlayAndDrain(const MidiBytes& bytes) {
    Play(bytes);
    DrainAll();
  }

  RecordingConsole console_;
  RecordingSender sender_;
  MidiInbox inbox_;
  MidiSurface surface_{console_, sender_, inbox_, MidiMapping::Default()};
  std::deque<std::function<void()>> posted_;
};

using Call = RecordingConsole::Call;

struct DeviceCase {
  std::string what;
  std::vector<MidiBytes> played;
  std::vector<Call> calls;
  int available_pages = 32;
  friend void PrintTo(const DeviceCase& row, std::ostream* out) { *out << row.what; }
};

const std::vector<DeviceCase> kDeviceCases = {
    {"controller moves the fader", {{0xB0, 2, 127}}, {{"move", 2, 0}}},
    {"running status moves three faders",
     {{0xB0, 0, 0, 1, 64, 2, 127}},
     {{"move", 0, 255}, {"move", 1, 126}, {"move", 2, 0}}},
    {"other channel ignored", {{0xB1, 2, 127}, {0x91, 47, 127}}, {}},
    {"clock and sysex ignored", {{0xF8}, {0xF0, 1, 2, 0xF7}, {0xFE}}, {}},
    {"next page", {{0x90, 47, 127}, {0x80, 47, 0}}, {{"page", 1, 0}}},
    {"note on velocity 0 does not step", {{0x90, 47, 0}}, {}},
    {"previous page on the first page does nothing", {{0x90, 46, 127}}, {}},
    {"next page skips nothing past the last available",
     {{0x90, 47, 127}, {0x90, 47, 127}},
     {{"page", 1, 0}},
     2},
    {"moves before and after a page step keep their order",
     {{0xB0, 0, 127}, {0x90, 47, 127}, {0xB0, 0, 0}},
     {{"move", 0, 0}, {"page", 1, 0}, {"move", 0, 255}}},
};

class DeviceMessagesTest : public MidiSurfaceTest,
                           public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceMessagesTest, AskTheConsole) {
  console_.available_pages = GetParam().available_pages;
  for (const MidiBytes& bytes : GetParam().played) Play(bytes);
  DrainAll();
  EXPECT_EQ(console_.calls, GetParam().calls);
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
     6},
    {"steps that cancel load nothing", {kNext, kNext, kPrevious, kPrevious}, {}},
    {"steps go on from a page button", {kNext, PageButton(10), kNext, kNext}, {{"page", 12, 0}}},
    {"a page button after steps is the page",
     {kNext, kNext, kNext, PageButton(7)},
     {{"page", 7, 0}}},
    {"a page button for a page not usable now goes nowhere",
     {kNext, kNext, PageButton(20)},
     {{"page", 2, 0}},
     6},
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
  console_.available_pages = GetParam().available_pages;
  for (const MidiBytes& bytes : GetParam().played) Play(bytes);
  DrainAll();
  EXPECT_EQ(console_.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Bursts, PageBurstTest, ::testing::ValuesIn(kPageBurstCases),
                         NameFromWhat());

TEST_F(MidiSurfaceTest, ASteadyInflowLeavesTheEventLoopATurnBetweenSteps) {
  // A hand on fader 1: a new position arrives while each move is paced, five after the first;
  // the window has an event of its own (a timer, a request) posted during the first.
  int arrived = 0;
  std::function<void()> inflow = [&] {
    if (arrived == 0) Post([this] { console_.calls.push_back({"event", 0, 0}); });
    if (++arrived > 5) return;
    Play({0xB0, 0, static_cast<std::uint8_t>(arrived % 2 == 1 ? 0 : 127)});
    console_.while_paced = inflow;
  };
  console_.while_paced = inflow;
  PlayAndDrain({0xB0, 0, 127});
  EXPECT_EQ(console_.calls, (std::vector<Call>{{"move", 0, 0},
                                               {"event", 0, 0},
                                               {"move", 0, 255},
                                               {"move", 0, 0},
                                               {"move", 0, 255},
                                               {"move", 0, 0},
                                               {"move", 0, 255}}));
}

TEST_F(MidiSurfaceTest, MovesArrivingWhileAFrameIsPacedCoalesceToTheLatest) {
  // Fader 1's first move is being paced when a burst for faders 1 and 2 arrives.
  console_.while_paced = [this] {
    for (int v = 10; v <= 127; v += 10) Play({0xB0, 0, static_cast<std::uint8_t>(v)});
    Play({0xB0, 1, 5});
    Play({0xB0, 0, 127});
    Play({0xB0, 1, 6});
  };
  PlayAndDrain({0xB0, 0, 0});
  EXPECT_EQ(console_.calls,
            (std::vector<Call>{{"move", 0, 255}, {"move", 0, 0}, {"move", 1, 243}}));
  EXPECT_TRUE(sender_.sent.empty()) << "the device's own moves are not echoed";
}

TEST_F(MidiSurfaceTest, OtherSurfacesMovesComeBackAsFeedback) {
  int mouse = 0;
  console_.Set(4, 0, &mouse);    // top: 127
  console_.Set(4, 1, &mouse);    // still 127 at the device: nothing
  console_.Set(4, 255, &mouse);  // bottom: 0
  console_.Set(15, 128, nullptr);
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{{0xB0, 4, 127}, {0xB0, 4, 0}, {0xB0, 15, 63}}));
}

TEST_F(MidiSurfaceTest, APageSwitchSendsTheLoadedPositionsAndTheLights) {
  MidiMapping mapping = MidiMapping::Default();
  mapping.Bind({MappingTarget::Kind::kPage, 0}, {ControlId::Kind::kNote, 0, 60});
  mapping.Bind({MappingTarget::Kind::kPage, 1}, {ControlId::Kind::kNote, 0, 61});
  surface_.SetMapping(mapping);
  surface_.SendState();
  sender_.sent.clear();
  console_.Store(17, 0);  // page 2, fader 1 at the top
  console_.Store(20, 128);
  PlayAndDrain({0x90, 61, 127});
  EXPECT_EQ(console_.calls, (std::vector<Call>{{"page", 1, 0}}));
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{
                              {0x90, 60, 0}, {0x90, 61, 127}, {0xB0, 0, 127}, {0xB0, 3, 63}}));
  // The page shown again: nothing asked.
  PlayAndDrain({0x90, 61, 127});
  EXPECT_EQ(console_.calls.size(), 1u);
}

TEST_F(MidiSurfaceTest, ClearAllBringsMovedFadersDown) {
  int mouse = 0;
  PlayAndDrain({0xB0, 3, 100});
  sender_.sent.clear();
  console_.Set(3, 255, &mouse);  // what clear-all does to each raised fader
  EXPECT_EQ(sender_.sent, (std::vector<MidiBytes>{{0xB0, 3, 0}}));
}

TEST_F(MidiSurfaceTest, SendStateGivesEveryFaderAndThePageLight) {
  console_.Store(1, 0);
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
  EXPECT_EQ(console_.calls, (std::vector<Call>{{"move", 5, 0}}));
  surface_.StartLearning({MappingTarget::Kind::kPage, 7});
  PlayAndDrain({0x92, 36, 90});
  PlayAndDrain({0x92, 36, 90});
  EXPECT_EQ(console_.calls.back(), (Call{"page", 7, 0}));
}

TEST_F(MidiSurfaceTest, ADrainInsideADrainLeavesTheWorkToTheOuterOne) {
  console_.while_paced = [this] {
    Play({0xB0, 1, 127});
    surface_.Drain();  // a nested event loop (a message box) wakes the surface again
  };
  PlayAndDrain({0xB0, 0, 127});
  EXPECT_EQ(console_.calls, (std::vector<Call>{{"move", 0, 0}, {"move", 1, 0}}));
}

}  // namespace
