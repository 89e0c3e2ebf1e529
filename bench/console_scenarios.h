#pragma once
// Scenarios over the real window and a pseudo-terminal, each measured against its physical floor,
// the pacing delay. Each prints its table rows.

#include <cstddef>

#include "protocol/frames.h"

class ConsoleRig;

// Fader changes from code, one at a time: handler start to the frame's last byte at the far end.
void MeasureFramePath(ConsoleRig& rig, int frames);
// The same path in its parts, with the pacing clock and the serial link alone: the wait's
// overshoot, the write, the delivery to the far end, and the test line's own share of it.
// Builds its own line.
void MeasureFramePathParts(int frames);
// The first fader dragged over its whole travel, one position at a time.
void MeasureFullTravelDrag(ConsoleRig& rig, int drags);
// Page switches with 0, 8 and 16 faders changing.
void MeasurePageSwitches(ConsoleRig& rig, int switches_each);
// A drag of positions steps on a 2400 baud line, against a model of that line fed with what
// arrives: how far the box falls behind the faders. Builds its own rig.
void MeasureSlowLineDrag(int positions);
// A look of every channel recalled at once, up and back, pairs times: to the last frame against
// 512 pacing delays, and the window's longest wait for a turn of its loop meanwhile.
void MeasureRecall(ConsoleRig& rig, int pairs);
// Fades of some channels up and back, pairs times each: the largest gap between the box and
// the ideal fade, against what sending the channels in turn would leave.
void MeasureFadeFidelity(ConsoleRig& rig, int pairs);
// Blackout pressed and released, presses times: the press to the clear frame's arrival.
void MeasureBlackout(ConsoleRig& rig, int presses);

// A frame of the set-channel command, in bytes.
inline const std::size_t kSetChannelFrameBytes = SetChannelFrame(1, 0).size();
