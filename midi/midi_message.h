#pragma once
// The MIDI messages the console acts on, taken apart from the byte stream.

#include <cstdint>
#include <vector>

using MidiBytes = std::vector<std::uint8_t>;

struct MidiMessage {
  enum class Kind { kControlChange, kNoteOn, kNoteOff };
  Kind kind = Kind::kControlChange;
  int channel = 0;  // 0..15 (shown to the operator as 1..16)
  int number = 0;   // controller or note, 0..127
  int value = 0;    // controller value or velocity, 0..127

  friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

// The bytes of message with a status byte of its own (no running status).
MidiBytes BytesOf(const MidiMessage& message);
