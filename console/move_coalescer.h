#pragma once
// For surfaces that get positions faster than the line takes them (a phone's thumb, a burst
// from a fader box): each channel's latest position waits here, and one drain on the surface's
// event loop applies them. A fast drag then costs one paced frame per channel per drain instead
// of one per position received. Used on one thread, the console's.

#include <vector>

class ChannelConsole;

class MoveCoalescer {
 public:
  // Keeps position as channel's latest (with the origin that asked). True when the caller must
  // schedule a Drain: nothing was waiting before.
  bool Submit(int channel, int position, const void* origin);
  // Applies the move that waited longest through ChannelConsole::MoveChannel (channels in the
  // order they first arrived; a channel no longer on the page shown is dropped); true when more
  // wait. A surface that runs one a pass of its event loop lets the window's own events in
  // between. A move that fails (its store refused) leaves the others waiting; of the failures of
  // one burst (until nothing waits) only the first is thrown, so that it is shown once.
  bool DrainOne(ChannelConsole& console);
  bool Empty() const { return pending_.empty(); }

 private:
  struct Move {
    int channel;
    int position;
    const void* origin;
  };
  std::vector<Move> pending_;
  bool burst_failed_ = false;
};
