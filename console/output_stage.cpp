/*
 * Scales each level by the master; under blackout the zero-initialised array goes back untouched.
 */
#include "console/output_stage.h"

ChannelLevels BoxLevelsOf(const ChannelLevels& levels, const OutputState& output) {
  ChannelLevels box{};
  if (output.blackout) return box;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    box[i] = MasteredLevel(levels[i], output.master_percent);
  }
  return box;
}
