// The OSC surface on the real console core, with a recording line and store: what each message
// of the address set does to the frames, the store and the faders (or, refused, does not do),
// and what goes back to the app: the whole state when it is new, the changes from elsewhere, the
// latest per address, never its own move; a sender not admitted moves nothing and hears nothing.
#include "osc/window/osc_surface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "console/look_book.h"
#include "tests/console/console_trail.h"
#include "tests/osc/osc_app.h"
#include "tests/osc/osc_packets.h"
#include "tests/support/test_names.h"

namespace {

constexpr int kWatchdogMs = 20000;

// The looks are kept nowhere: the book alone holds them.
class NoShelf final : public LookShelf {
 public:
  void Save(std::string_view, const LookPositions&) override {}
  void Remove(std::string_view) override {}
  void Rename(std::string_view, std::string_view) override {}
};

// Look 1: channel 1 at full, channel 100 at level 10, the rest at rest.
std::vector<Look> OneLook() {
  Look look{"场景1", {}};
  look.positions.fill(255);
  look.positions[0] = 0;
  look.positions[99] = 245;
  return {look};
}

class OscCore {
 public:
  OscCore() {
    rig.console.SetMarkAfterBreak(0);  // 10 ms between frames
    rig.Restart();
    QString error;
    opened = surface.Open(QHostAddress(QHostAddress::LocalHost), 0, &error);
    surface.FeedbackToSenders(app.Port());
    surface.heard = [this] { ++heard; };
  }
  // Sends datagram and then a state request, and waits until the surface has taken both and the
  // core has applied what they asked.
  bool Deliver(const Bytes& datagram) {
    const int before = heard;
    app.Send(surface.Port(), datagram);
    app.Send(surface.Port(), Message("/lumoset/state"));
    return QTest::qWaitFor([&] { return heard > before && rig.console.PendingMoves().Empty(); },
                           kWatchdogMs);
  }
  // The trail without its stamps.
  Trail Steps() const {
    Trail steps;
    for (const std::string& entry : rig.trail) steps.push_back(entry.substr(entry.find(' ') + 1));
    return steps;
  }

  ConsoleRig rig;
  NoShelf shelf;
  LookBook book{rig.console, shelf, OneLook()};
  std::vector<std::string> failures;
  OscSurface surface{rig.console, &book, [this](const std::function<void()>& operation) {
                       try {
                         operation();
                       } catch (const std::exception& failure) {
                         failures.push_back(failure.what());
                       }
                     }};
  OscApp app;
  bool opened = false;
  int heard = 0;
};

struct CommandCase {
  std::string what;
  Bytes datagram;
  Trail steps;
  std::string faders;
  std::optional<OscRefusal> refused;
};

const std::vector<CommandCase> kCommandCases = {
    {"fader float half",
     Message("/lumoset/fader/3", {0.5f}),
     {"frame AC 25 26 0A 00 03 80 0D", "store 3=127"},
     "page 1, raised 3=127",
     {}},
    {"fader int full",
     Message("/lumoset/fader/16", {std::int32_t{255}}),
     {"frame AC 25 26 0A 00 10 FF 0D", "store 16=0"},
     "page 1, raised 16=0",
     {}},
    {"fader double",
     Message("/lumoset/fader/1", {1.0}),
     {"frame AC 25 26 0A 00 01 FF 0D", "store 1=0"},
     "page 1, raised 1=0",
     {}},
    {"channel shown",
     Message("/lumoset/channel/2", {std::int32_t{10}}),
     {"frame AC 25 26 0A 00 02 0A 0D", "store 2=245"},
     "page 1, raised 2=245",
     {}},
    {"channel not shown goes to the box and the store",
     Message("/lumoset/channel/100", {std::int32_t{10}}),
     {"frame AC 25 26 0A 00 64 0A 0D", "store 100=245"},
     "page 1, raised none",
     {}},
    {"the last of a bundle's moves of one fader",
     Bundle({Message("/lumoset/fader/1", {std::int32_t{1}}),
             Message("/lumoset/fader/1", {std::int32_t{2}})}),
     {"frame AC 25 26 0A 00 01 02 0D", "store 1=253"},
     "page 1, raised 1=253",
     {}},
    {"master after a move, in the bundle's order",
     Bundle({Message("/lumoset/fader/1", {std::int32_t{200}}),
             Message("/lumoset/master", {std::int32_t{50}})}),
     {"frame AC 25 26 0A 00 01 C8 0D", "store 1=55", "frame AC 25 26 0A 00 01 64 0D"},
     "page 1, raised 1=55",
     {}},
    {"the master as the latest of a bundle's values",
     Bundle({Message("/lumoset/fader/1", {std::int32_t{200}}),
             Message("/lumoset/master", {std::int32_t{10}}),
             Message("/lumoset/master", {std::int32_t{50}})}),
     {"frame AC 25 26 0A 00 01 C8 0D", "store 1=55", "frame AC 25 26 0A 00 01 64 0D"},
     "page 1, raised 1=55",
     {}},
    {"page presses add up to one page switch",
     Bundle({Message("/lumoset/page/next"), Message("/lumoset/page/next"),
             Message("/lumoset/page/next")}),
     {},
     "page 4, raised none",
     {}},
    {"blackout on",
     Message("/lumoset/blackout", {true}),
     {"frame AC 25 26 0C 0D"},
     "page 1, raised none",
     {}},
    {"page by number", Message("/lumoset/page", {std::int32_t{3}}), {}, "page 3, raised none", {}},
    {"page button", Message("/lumoset/page/2"), {}, "page 2, raised none", {}},
    {"next page", Message("/lumoset/page/next", {1.0f}), {}, "page 2, raised none", {}},
    {"no page before the first", Message("/lumoset/page/previous"), {}, "page 1, raised none", {}},
    {"a button's release does nothing",
     Message("/lumoset/page/2", {std::int32_t{0}}),
     {},
     "page 1, raised none",
     {}},
    {"clear all",
     Message("/lumoset/clear"),
     {"frame AC 25 26 0C 0D", "store all=255"},
     "page 1, raised none",
     {}},
    {"a look by number, at once",
     Message("/lumoset/look", {std::int32_t{1}, 0.0f}),
     {"frame AC 25 26 0A 00 01 FF 0D", "store 1=0", "frame AC 25 26 0A 00 64 0A 0D",
      "store 100=245"},
     "page 1, raised 1=0",
     {}},
    {"a look's button",
     Message("/lumoset/look/1"),
     {"frame AC 25 26 0A 00 01 FF 0D", "store 1=0", "frame AC 25 26 0A 00 64 0A 0D",
      "store 100=245"},
     "page 1, raised 1=0",
     {}},
    {"a look the book does not hold",
     Message("/lumoset/look", {std::int32_t{2}}),
     {},
     "page 1, raised none",
     {}},
    {"look 1000",
     Message("/lumoset/look/1000"),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"fader 17",
     Message("/lumoset/fader/17", {1.0f}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"fader 0",
     Message("/lumoset/fader/0", {1.0f}),
     {},
     "page 1, raised none",
     OscRefusal::kUnknownAddress},
    {"fader level over full",
     Message("/lumoset/fader/1", {1.5f}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"fader int 256",
     Message("/lumoset/fader/1", {std::int32_t{256}}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"fader with text",
     Message("/lumoset/fader/1", {std::string("full")}),
     {},
     "page 1, raised none",
     OscRefusal::kBadTypeTags},
    {"channel 513",
     Message("/lumoset/channel/513", {1.0f}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"page 33",
     Message("/lumoset/page", {std::int32_t{33}}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"master 101 per cent",
     Message("/lumoset/master", {std::int32_t{101}}),
     {},
     "page 1, raised none",
     OscRefusal::kOutOfRange},
    {"blackout with text",
     Message("/lumoset/blackout", {std::string("on")}),
     {},
     "page 1, raised none",
     OscRefusal::kBadTypeTags},
    {"unknown address",
     Message("/lumoset/go"),
     {},
     "page 1, raised none",
     OscRefusal::kUnknownAddress},
    {"truncated", Bytes{'/', 'l', 'u', 'm'}, {}, "page 1, raised none", OscRefusal::kTruncated},
};

class OscCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(OscCommandTest, DoesWhatTheMouseDoes) {
  const CommandCase& c = GetParam();
  OscCore core;
  ASSERT_TRUE(core.opened);
  ASSERT_TRUE(core.Deliver(c.datagram));
  EXPECT_EQ(core.Steps(), c.steps);
  EXPECT_EQ(core.rig.Faders(), c.faders);
  EXPECT_TRUE(core.failures.empty());
  const OscRefusalCounts& refusals = core.surface.Socket().Refusals();
  EXPECT_EQ(refusals.Total(), c.refused ? 1u : 0u);
  if (c.refused) {
    EXPECT_EQ(refusals[*c.refused], 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, OscCommandTest, ::testing::ValuesIn(kCommandCases),
                         NameFromWhat());

TEST(OscFeedbackTest, ANewAppGetsTheWholeStateThenTheChangesFromElsewhereButNotItsOwn) {
  OscCore core;
  ASSERT_TRUE(core.opened);
  ASSERT_TRUE(core.Deliver(Message("/lumoset/fader/1", {std::int32_t{255}})));
  // The whole state, for being new (and again for asking).
  ASSERT_TRUE(QTest::qWaitFor([&] { return core.app.Got("/lumoset/line closed"); }, kWatchdogMs));
  EXPECT_TRUE(core.app.Got("/lumoset/page 0.000"));
  EXPECT_TRUE(core.app.Got("/lumoset/page/1 1.000"));
  EXPECT_TRUE(core.app.Got("/lumoset/fader/16/channel 16"));
  EXPECT_TRUE(core.app.Got("/lumoset/line closed"));
  // Its own move does not come back...
  core.app.messages.clear();
  ASSERT_TRUE(core.Deliver(Message("/lumoset/fader/2", {std::int32_t{255}})));
  core.rig.Run([](ChannelConsole& console) { console.MoveFader(3, 0); });
  ASSERT_TRUE(core.app.WaitFor(1));
  QTest::qWait(3 * OscSurface::kBeat.count());
  EXPECT_FALSE(core.app.Got("/lumoset/fader/2"));
  // ... a move from elsewhere does, with its channel.
  EXPECT_TRUE(core.app.Got("/lumoset/fader/4 1.000"));
  EXPECT_TRUE(core.app.Got("/lumoset/channel/4 1.000"));
  // The app's own move counts as what it holds: the mouse putting the fader back where the
  // state had it is news to the app.
  core.rig.Run([](ChannelConsole& console) { console.MoveFader(1, 255); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return core.app.Got("/lumoset/fader/2 0.000"); }, kWatchdogMs));
}

// The first change after a quiet beat goes at once; the rest of the burst waits for the beat's
// end and goes as the latest per address.
TEST(OscFeedbackTest, ABurstGoesAsItsFirstChangeThenTheLatestPerAddress) {
  OscCore core;
  ASSERT_TRUE(core.opened);
  ASSERT_TRUE(core.Deliver(Message("/lumoset/state")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return core.app.Got("/lumoset/line closed"); }, kWatchdogMs));
  QTest::qWait(3 * OscSurface::kBeat.count());
  core.app.messages.clear();
  core.rig.Run([](ChannelConsole& console) {
    for (int position = 200; position >= 100; --position) console.MoveFader(0, position);
  });
  core.rig.Run([](ChannelConsole& console) { console.SetBlackout(true); });
  ASSERT_TRUE(core.app.WaitFor(5));
  QTest::qWait(3 * OscSurface::kBeat.count());
  EXPECT_EQ(core.app.messages,
            (std::vector<std::string>{"/lumoset/fader/1 0.215", "/lumoset/channel/1 0.215",
                                      "/lumoset/fader/1 0.607", "/lumoset/channel/1 0.607",
                                      "/lumoset/blackout 1.000"}));
}

// A fixed destination gets everything, the senders nothing at their reply port; the app at
// the destination's host holds its own moves, as a sender does.
TEST(OscFeedbackTest, AFixedDestinationGetsTheFeedbackButNotTheMovesOfAnAppAtItsHost) {
  OscCore core;
  ASSERT_TRUE(core.opened);
  OscApp destination;
  core.surface.FeedbackTo(QHostAddress(QHostAddress::LocalHost), destination.Port());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return destination.Got("/lumoset/line closed"); }, kWatchdogMs));
  core.app.Send(core.surface.Port(), Message("/lumoset/fader/2", {std::int32_t{255}}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return core.heard == 1 && core.rig.console.PendingMoves().Empty(); }, kWatchdogMs));
  ASSERT_EQ(core.rig.console.Position(1), 0);
  core.rig.Run([](ChannelConsole& console) { console.MoveFader(3, 0); });
  // Offered after the app's move, so sent with it or after it.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return destination.Got("/lumoset/fader/4 1.000"); }, kWatchdogMs));
  QCoreApplication::processEvents();
  EXPECT_TRUE(destination.Got("/lumoset/channel/4 1.000"));
  EXPECT_FALSE(destination.Got("/lumoset/fader/2 1.000"));
  EXPECT_FALSE(destination.Got("/lumoset/channel/2 1.000"));
  EXPECT_TRUE(core.app.messages.empty());
}

TEST(OscFeedbackTest, ASenderNotAdmittedMovesNothingAndHearsNothing) {
  OscCore core;
  ASSERT_TRUE(core.opened);
  core.surface.SetAdmission(
      OscSenderAdmission::Listed(ParseSenderList(QStringLiteral("192.168.1.50")).addresses));
  core.app.Send(core.surface.Port(), Message("/lumoset/fader/1", {std::int32_t{255}}));
  core.app.Send(core.surface.Port(), Message("/lumoset/state"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return core.surface.Socket().NotAdmitted() == 2; }, kWatchdogMs));
  core.rig.Run([](ChannelConsole& console) { console.MoveFader(3, 0); });
  QTest::qWait(3 * OscSurface::kBeat.count());
  EXPECT_EQ(core.Steps(), (Trail{"frame AC 25 26 0A 00 04 FF 0D", "store 4=0"}));
  EXPECT_TRUE(core.app.messages.empty());
  EXPECT_EQ(core.heard, 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
