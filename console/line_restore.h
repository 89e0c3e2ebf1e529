#pragma once
// What a box that may have lost power needs to show again what the screen shows: its line
// settings as the selectors hold them, then every channel whose level is above 0, in channel
// order. A box that kept its power gets the same levels again, which changes nothing.
//
// One frame at a time, so that each goes out paced like any other and the operator can work in
// between. A channel's position is read when its turn comes: a fader moved meanwhile is sent as
// it stands, and the operator's own frame for it, sent later, wins anyway.

#include <functional>
#include <optional>

#include "protocol/hex.h"

class LineRestore {
 public:
  // Selector indexes; -1 (nothing selected) sends nothing for that setting, as a change does.
  struct Selections {
    int channel_count_index = -1;
    int break_index = -1;
    int mark_after_break_index = -1;
  };
  // The position of channel 1..512 as the console holds it (0 at the top, 255 at rest).
  using PositionOf = std::function<int(int channel)>;

  LineRestore(Selections selections, PositionOf position_of);

  // The next frame to send; nothing once all have been given.
  std::optional<Bytes> Next();

 private:
  Selections selections_;
  PositionOf position_of_;
  int step_ = 0;     // the line settings first: channel count, break, mark after break
  int channel_ = 1;  // then the channels, from 1
};
