#pragma once
// A MIDI value 0..127 against the grand master's 0..100 %: both ends are reached, and the value
// sent back for a master reads as the same master again (master -> value -> master is the
// identity; several values share a master, as 128 values cover 101 steps).

#include "console/output_stage.h"

constexpr int MasterOfMidiValue(int value) {
  const int v = value < 0 ? 0 : (value > 127 ? 127 : value);
  return (v * kFullMasterPercent * 2 + 127) / (127 * 2);
}

constexpr int MidiValueOfMaster(int master_percent) {
  return (MasterInRange(master_percent) * 127 * 2 + kFullMasterPercent) / (kFullMasterPercent * 2);
}
