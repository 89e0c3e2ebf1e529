// The emulator with --ola against a real olad: what the console writes into the line shows up in
// olad's universe, one update per change, in order, and survives olad going away.
#include "tools/ola_bridge.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "private_network_test.h"
#include "protocol/frames.h"
#include "tools/emulator_process.h"
#include "tools/ola_address.h"
#include "tools/ola_universe_reader.h"
#include "tools/private_olad.h"

namespace {

using namespace std::chrono_literals;
using Slots = std::vector<std::uint8_t>;

constexpr auto kWatchdog = 20s;  // only catches a hang
constexpr unsigned kUniverse = PrivateOlad::kUniverse;
const std::string kUniverseText = std::to_string(kUniverse);

Slots Universe(std::size_t size, std::initializer_list<std::pair<int, int>> levels = {}) {
  Slots slots(size, 0);
  for (const auto& [channel, level] : levels) {
    slots[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(level);
  }
  return slots;
}

// The universe olad holds, fetched until it equals expected; what it held last otherwise.
std::optional<Slots> FetchUntil(const Slots& expected) {
  std::optional<Slots> fetched;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (std::chrono::steady_clock::now() < deadline) {
    fetched = FetchOlaUniverse(kUniverse);
    if (fetched == expected) break;
    std::this_thread::sleep_for(50ms);
  }
  return fetched;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The updates after the first, each a change: an update equal to the one before it is the
// universe sent again while nothing changed, unless a change to the same slots is due there.
std::vector<Slots> WithoutRefreshes(const std::vector<ReceivedUniverse>& updates,
                                    const std::vector<Slots>& expected) {
  std::vector<Slots> changes;
  for (std::size_t i = 1; i < updates.size(); ++i) {
    const bool due =
        changes.size() < expected.size() && updates[i].slots == expected[changes.size()];
    if (due || updates[i].slots != updates[i - 1].slots) changes.push_back(updates[i].slots);
  }
  return changes;
}

class OlaBridgeTest : public PrivateNetworkTest {
 protected:
  void SetUp() override {
    PrivateNetworkTest::SetUp();
    if (IsSkipped()) return;
    olad_.emplace();
  }

  void TearDown() override {
    if (emulator_) {
      EXPECT_TRUE(emulator_->Stop()) << "emulator did not end cleanly:\n" << emulator_->Errors();
    }
  }

  void StartOlad() {
    const std::string why = olad_->Start();
    ASSERT_TRUE(why.empty()) << why;
  }

  void StartEmulator(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--ola", kUniverseText};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    emulator_.emplace(LUMOSET_EMULATOR, arguments);
    ASSERT_TRUE(emulator_->ready()) << emulator_->Errors();
  }

  // olad, a reader registered for the universe, and the emulator once it has sent its (still
  // empty) universe.
  void StartAll(std::vector<std::string> extra = {}) {
    ASSERT_NO_FATAL_FAILURE(StartOlad());
    reader_.emplace(kUniverse);
    ASSERT_TRUE(reader_->ready());
    ASSERT_NO_FATAL_FAILURE(StartEmulator(std::move(extra)));
    ASSERT_TRUE(reader_->WaitForCount(1, kWatchdog)) << emulator_->Errors();
    ASSERT_EQ(reader_->Received().back().slots, Universe(512));
  }

  // The updates after the first (the universe sent on connecting), without the refreshes, once
  // the expected changes have come.
  std::vector<Slots> ChangesAfterConnect(const std::vector<Slots>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    for (;;) {
      const std::vector<ReceivedUniverse> updates = reader_->Received();
      std::vector<Slots> changes = WithoutRefreshes(updates, expected);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (changes.size() >= expected.size() || left <= 0ms) return changes;
      reader_->WaitForCount(updates.size() + 1, left);
    }
  }

  std::optional<PrivateOlad> olad_;
  std::optional<OlaUniverseReader> reader_;
  std::optional<EmulatorProcess> emulator_;
};

TEST_F(OlaBridgeTest, EachChangeOfTheUniverseReachesOladOnceInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  struct Step {
    const char* what;
    Bytes frame;
    std::optional<Slots> universe;  // what olad then holds; nothing: no update at all
  };
  const std::vector<Step> steps = {
      {"first channel", SetChannelFrame(1, 255), Universe(512, {{1, 255}})},
      {"last channel", SetChannelFrame(512, 7), Universe(512, {{1, 255}, {512, 7}})},
      {"0D as channel and level", SetChannelFrame(13, 0x0D),
       Universe(512, {{1, 255}, {13, 13}, {512, 7}})},
      {"0D in the channel's high byte", SetChannelFrame(0x0D01, 9), std::nullopt},  // rejected
      {"break is not sent", BreakFrame(4), std::nullopt},
      {"mark after break is not sent", MarkAfterBreakFrame(2), std::nullopt},
      {"clear all", ClearAllFrame(), Universe(512)},
      {"96 channels", ChannelCountFrame(0), Universe(96)},
      {"channel 96", SetChannelFrame(96, 50), Universe(96, {{96, 50}})},
      {"channel 97 is off the line", SetChannelFrame(97, 60), Universe(96, {{96, 50}})},
      {"256 channels", ChannelCountFrame(1), Universe(256, {{96, 50}, {97, 60}})},
      {"channel 256", SetChannelFrame(256, 70), Universe(256, {{96, 50}, {97, 60}, {256, 70}})},
      {"512 channels", ChannelCountFrame(2), Universe(512, {{96, 50}, {97, 60}, {256, 70}})},
      {"clear all again", ClearAllFrame(), Universe(512)},
  };
  std::vector<Slots> expected;
  for (const Step& step : steps) {
    ASSERT_TRUE(emulator_->Write(step.frame)) << step.what;
    if (step.universe) expected.push_back(*step.universe);
  }
  const std::vector<Slots> updates = ChangesAfterConnect(expected);
  ASSERT_EQ(updates.size(), expected.size()) << "an update is missing or one too many";
  std::size_t update = 0;
  for (const Step& step : steps) {
    if (!step.universe) continue;
    EXPECT_EQ(updates[update], expected[update]) << step.what;
    ++update;
  }
  // Ending, it says how many changes olad fell too far behind for.
  const bool ended = emulator_->Stop();
  const std::string errors = emulator_->Errors();
  emulator_.reset();
  EXPECT_TRUE(ended) << errors;
  EXPECT_EQ(Occurrences(errors, "OLA: 0 changes dropped"), 1u) << errors;
}

TEST_F(OlaBridgeTest, DragAtTheFastestPacingArrivesLevelByLevel) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  constexpr int kChannel = 40;
  std::vector<int> sent;
  std::vector<Slots> expected;
  // A fader dragged through 255 positions, one frame every 10 ms as the console paces them.
  for (int position = 0; position < 255; ++position) {
    sent.push_back(255 - position);
    expected.push_back(Universe(512, {{kChannel, sent.back()}}));
    ASSERT_TRUE(emulator_->Write(SetChannelFrame(kChannel, sent.back())));
    std::this_thread::sleep_for(10ms);
  }
  std::vector<int> arrived;
  for (const Slots& update : ChangesAfterConnect(expected)) {
    arrived.push_back(update.at(kChannel - 1));
  }
  EXPECT_EQ(arrived, sent);
}

// A look held on the faders keeps reaching olad, which passes on only what it is given: nodes
// on sACN would otherwise take the silent source as lost.
TEST_F(OlaBridgeTest, SteadyUniverseKeepsArrivingWhileNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(StartAll({"--ola-refresh", "100"}));
  ASSERT_TRUE(emulator_->Write(SetChannelFrame(7, 70)));
  const Slots look = Universe(512, {{7, 70}});
  constexpr std::size_t kAgain = 5;
  std::vector<Slots> updates;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (std::chrono::steady_clock::now() < deadline &&
         std::count(updates.begin(), updates.end(), look) < static_cast<long>(1 + kAgain)) {
    reader_->WaitForCount(updates.size() + 1, 100ms);
    updates.clear();
    for (const ReceivedUniverse& update : reader_->Received()) updates.push_back(update.slots);
  }
  ASSERT_GE(updates.size(), 2u);
  // The empty universe on connecting, perhaps again, then the look over and over.
  const auto first_look = std::find(updates.begin(), updates.end(), look);
  EXPECT_TRUE(std::all_of(updates.begin(), first_look,
                          [](const Slots& update) { return update == Universe(512); }));
  EXPECT_EQ(std::count(first_look, updates.end(), look), updates.end() - first_look)
      << "only the look, once it came";
  EXPECT_GE(std::count(first_look, updates.end(), look), static_cast<long>(1 + kAgain))
      << "the look was sent " << std::count(first_look, updates.end(), look) << " times";
}

TEST_F(OlaBridgeTest, OladRestartedMidRunGetsTheCurrentUniverseAgain) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ASSERT_TRUE(emulator_->Write(SetChannelFrame(1, 10)));
  ASSERT_EQ(FetchUntil(Universe(512, {{1, 10}})), Universe(512, {{1, 10}}));

  reader_.reset();
  olad_->Stop();
  ASSERT_TRUE(emulator_->WaitForError("lost olad at 127.0.0.1:9010", kWatchdog));
  // The box side keeps taking frames while olad is away.
  ASSERT_TRUE(emulator_->Write(SetChannelFrame(2, 20)));
  ASSERT_TRUE(emulator_->Write(ChannelCountFrame(1)));

  ASSERT_NO_FATAL_FAILURE(StartOlad());
  EXPECT_EQ(FetchUntil(Universe(256, {{1, 10}, {2, 20}})), Universe(256, {{1, 10}, {2, 20}}));
  EXPECT_EQ(Occurrences(emulator_->Errors(), "connected to olad"), 2u) << emulator_->Errors();

  ASSERT_TRUE(emulator_->Write(SetChannelFrame(3, 30)));
  const Slots after = Universe(256, {{1, 10}, {2, 20}, {3, 30}});
  EXPECT_EQ(FetchUntil(after), after);
}

TEST_F(OlaBridgeTest, MissingOladIsNamedAndRetriedUntilItComes) {
  ASSERT_NO_FATAL_FAILURE(StartEmulator());
  const std::string notice = OlaMissingNotice(OlaAddress{});
  ASSERT_TRUE(emulator_->WaitForError(notice, kWatchdog)) << emulator_->Errors();
  EXPECT_NE(notice.find("127.0.0.1:9010"), std::string::npos);
  EXPECT_NE(notice.find("olad -l 3"), std::string::npos);
  ASSERT_TRUE(emulator_->Write(SetChannelFrame(5, 55)));

  ASSERT_NO_FATAL_FAILURE(StartOlad());
  EXPECT_EQ(FetchUntil(Universe(512, {{5, 55}})), Universe(512, {{5, 55}}));
  // Said once per outage, not once per retry.
  EXPECT_EQ(Occurrences(emulator_->Errors(), notice), 1u) << emulator_->Errors();
}

}  // namespace
