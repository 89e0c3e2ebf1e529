// What a device may pile up while the window is stuck (a message box) stays bounded: the inbox
// keeps its newest messages (the pending page switches stop at their cap: midi_surface_test).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace
