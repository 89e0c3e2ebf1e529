#pragma once
// A MIDI value 0..127 against the fader's travel 0..255 (0 at the top, full level): 127 is the
// top, 0 the bottom, both ends are reached, and a value sent back for a position reads as the
// same position's value again (value -> position -> value is the identity).

constexpr int PositionOfMidiValue(int value) {
  const int v = value < 0 ? 0 : (value > 127 ? 127 : value);
  return ((127 - v) * 255 * 2 + 127) / (127 * 2);
}

constexpr int MidiValueOfPosition(int position) {
  const int p = position < 0 ? 0 : (position > 255 ? 255 : position);
  return 127 - (p * 127 * 2 + 255) / (255 * 2);
}
