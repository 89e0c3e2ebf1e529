#pragma once
// What the box receives for the levels the console holds: each level times the grand master.
// Blackout is a state of the output, not of the levels: the levels run on while the box is dark
// (the box's clear command darkens it in one frame), and come back as they stand when it ends.

#include "console/channel_levels.h"

inline constexpr int kFullMasterPercent = 100;

struct OutputState {
  int master_percent = kFullMasterPercent;  // 0..100
  bool blackout = false;

  friend bool operator==(const OutputState&, const OutputState&) = default;
};

// A master brought into 0..100.
constexpr int MasterInRange(int master_percent) {
  return master_percent < 0                    ? 0
         : master_percent > kFullMasterPercent ? kFullMasterPercent
                                               : master_percent;
}

// level x master, rounded to the nearest level (halves up); exactly level at 100 %. Both are
// brought into their ranges first.
constexpr int MasteredLevel(int level, int master_percent) {
  return (LevelInRange(level) * MasterInRange(master_percent) + kFullMasterPercent / 2) /
         kFullMasterPercent;
}

// What the box holds for levels: every level mastered, or all 0 while blacked out.
ChannelLevels BoxLevelsOf(const ChannelLevels& levels, const OutputState& output);
