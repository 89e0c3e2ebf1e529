#pragma once
// Takes a MIDI byte stream apart into control changes and notes. Running status is followed;
// a note-on with velocity 0 is a note-off; real-time bytes (clock, start, stop, active sensing)
// may come anywhere, even inside a message, and are skipped; SysEx, system common messages and
// the channel messages the console has no use for (program change, pressure, pitch bend) are
// read over and dropped; a data byte without a status is dropped.

#include <cstdint>
#include <span>
#include <vector>

#include "midi/midi_message.h"

class MessageParser {
 public:
  // Every message completed by bytes, in order. A message may span several calls.
  std::vector<MidiMessage> Feed(std::span<const std::uint8_t> bytes);

 private:
  void FeedByte(std::uint8_t byte, std::vector<MidiMessage>& out);

  std::uint8_t status_ = 0;  // running status; 0: none
  int expected_ = 0;         // data bytes the status takes
  int have_ = 0;
  std::uint8_t data_[2] = {0, 0};
  bool in_sysex_ = false;
};
