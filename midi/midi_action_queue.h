#pragma once
// What a MIDI device asked for and the console has not done yet. A fader box sends a burst of
// positions per gesture, faster than the paced line takes them: a fader's newer position
// replaces its pending one, in the place the first took, so that only the latest is sent and the
// last always is. Page actions keep their order against the moves around them (a move after a
// page step is a move on the new page); a run of them with no move between is one page switch,
// to where the run leads: bank buttons hammered while the window was busy load the page they
// add up to once, not every page on the way.

#include <cstddef>
#include <deque>
#include <optional>

#include "midi/midi_mapping.h"

// One thing to ask of the console.
struct ConsoleStep {
  enum class Kind { kMoveFader, kChangePage };
  Kind kind = Kind::kMoveFader;
  int fader = 0;     // kMoveFader
  int position = 0;  // kMoveFader: 0..255
  // kChangePage: from the page the run's last page button asked for (-1: none, the page shown
  // then), page_steps pages on over the pages that may be shown (negative: back).
  int page = -1;
  int page_steps = 0;
  friend bool operator==(const ConsoleStep&, const ConsoleStep&) = default;
};

class MidiActionQueue {
 public:
  // More page switches than this waiting apart (page buttons and faders played together while
  // the window was busy): further page actions are dropped.
  static constexpr std::size_t kMaxPendingPageChanges = 32;

  void Submit(const MidiAction& action);
  // The oldest pending step.
  std::optional<ConsoleStep> TakeNext();
  bool Empty() const { return pending_.empty(); }

 private:
  std::deque<ConsoleStep> pending_;
  std::size_t page_changes_ = 0;
};
