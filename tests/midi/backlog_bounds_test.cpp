// What a device may pile up while the window is stuck (a message box) stays bounded: the inbox
// keeps its newest messages, the pending page switches stop at their cap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "midi/midi_action_queue.h"
#include "midi/midi_inbox.h"

namespace {

// Message i of a stream: distinct for every i the test sends.
MidiBytes Nth(std::size_t i) {
  return {0xB0, static_cast<std::uint8_t>(i % 128), static_cast<std::uint8_t>(i / 128 % 128)};
}

TEST(MidiBacklog, TheInboxKeepsTheNewestMessagesUpToItsCapacity) {
  MidiInbox inbox;
  constexpr std::size_t kOver = 10;
  for (std::size_t i = 0; i < MidiInbox::kCapacity + kOver; ++i) inbox.Push(Nth(i));

  const std::vector<MidiBytes> taken = inbox.TakeAll();
  ASSERT_EQ(taken.size(), MidiInbox::kCapacity);
  EXPECT_EQ(taken.front(), Nth(kOver)) << "the oldest go";
  EXPECT_EQ(taken.back(), Nth(MidiInbox::kCapacity + kOver - 1)) << "the newest stay";
  EXPECT_TRUE(inbox.Push(Nth(0))) << "an inbox taken empty wakes the window again";
}

// Page buttons and a fader played together: every page action is a switch of its own, since a
// move stands between each two.
TEST(MidiBacklog, PageSwitchesWaitingApartStopAtTheCap) {
  MidiActionQueue queue;
  constexpr int kPairs = 3 * static_cast<int>(MidiActionQueue::kMaxPendingPageChanges);
  for (int i = 0; i < kPairs; ++i) {
    queue.Submit({MidiAction::Kind::kNextPage, 0, 0});
    queue.Submit({MidiAction::Kind::kMoveFader, 0, i % 256});
  }

  std::size_t page_changes = 0;
  std::optional<ConsoleStep> last;
  while (const std::optional<ConsoleStep> step = queue.TakeNext()) {
    if (step->kind == ConsoleStep::Kind::kChangePage) ++page_changes;
    last = step;
  }
  EXPECT_EQ(page_changes, MidiActionQueue::kMaxPendingPageChanges);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, (ConsoleStep{ConsoleStep::Kind::kMoveFader, 0, (kPairs - 1) % 256}))
      << "the fader's latest position still arrives";
}

}  // namespace
