#pragma once
// A MIDI value 0..127 against the fader's travel (channel_layout: top, full level, to rest): 127
// is the top, 0 the rest, both ends are reached, and a value sent back for a position reads as
// the same position's value again (value -> position -> value is the identity).

#include "console/channel_layout.h"

namespace fader_scale {
inline constexpr int kTravel = channel_layout::kRestPosition - channel_layout::kTopPosition;
}  // namespace fader_scale

constexpr int PositionOfMidiValue(int value) {
  const int v = value < 0 ? 0 : (value > 127 ? 127 : value);
  return channel_layout::kTopPosition + ((127 - v) * fader_scale::kTravel * 2 + 127) / (127 * 2);
}

constexpr int MidiValueOfPosition(int position) {
  const int p = PositionInTravel(position) - channel_layout::kTopPosition;
  return 127 - (p * 127 * 2 + fader_scale::kTravel) / (fader_scale::kTravel * 2);
}
