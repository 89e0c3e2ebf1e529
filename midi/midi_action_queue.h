#pragma once
// What a MIDI device asked for and the console has not done yet. A fader box sends a burst of
// positions per gesture, faster than the paced line takes them: a fader's newer position
// replaces its pending one, in the place the first took, so that only the latest is sent and the
// last always is. Page steps keep their order against the moves around them (a move after a
// page step is a move on the new page).

#include <cstddef>
#include <deque>
#include <optional>

#include "midi/midi_mapping.h"

class MidiActionQueue {
 public:
  // More page steps than this waiting (a button hammered while the window was busy): further
  // ones are dropped.
  static constexpr std::size_t kMaxPendingPageSteps = 32;

  void Submit(const MidiAction& action);
  // The oldest pending action.
  std::optional<MidiAction> TakeNext();
  bool Empty() const { return pending_.empty(); }

 private:
  std::deque<MidiAction> pending_;
  std::size_t page_steps_ = 0;
};
