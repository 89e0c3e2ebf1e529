/*
 * Keeps messages in arrival order under one mutex; TakeAll swaps the whole batch out, so the lock
 * is held only briefly.
 */
#include "midi/midi_inbox.h"

#include <utility>

bool MidiInbox::Push(MidiBytes message) {
  const std::lock_guard lock(mutex_);
  const bool was_empty = messages_.empty();
  if (messages_.size() >= kCapacity) messages_.erase(messages_.begin());
  messages_.push_back(std::move(message));
  return was_empty;
}

std::vector<MidiBytes> MidiInbox::TakeAll() {
  const std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}
