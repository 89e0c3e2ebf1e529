#pragma once
// Messages handed from the MIDI driver's thread to the window's thread. The driver's thread
// never waits for the window: it appends and, when the inbox was empty, asks for one wake-up.

#include <cstddef>
#include <mutex>
#include <vector>

#include "midi/midi_message.h"

class MidiInbox {
 public:
  // A window stuck for long (a message box) must not let a fader box's stream grow without
  // end: past this many waiting messages the oldest go (the newest positions matter).
  static constexpr std::size_t kCapacity = 4096;

  // True when the inbox was empty: the caller then wakes the window's thread once.
  bool Push(MidiBytes message);
  std::vector<MidiBytes> TakeAll();

 private:
  std::mutex mutex_;
  std::vector<MidiBytes> messages_;
};
