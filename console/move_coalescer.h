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
  // Applies every waiting move through ChannelConsole::MoveChannel, channels in the order they
  // first arrived; a channel no longer on the page shown is dropped. Moves submitted while it
  // runs wait for the next drain.
  void Drain(ChannelConsole& console);
  // Applies only the move that waited longest (as Drain does); true when more wait. A surface
  // that runs one a pass of its event loop lets the window's own events in between.
  bool DrainOne(ChannelConsole& console);
  bool Empty() const { return pending_.empty(); }

 private:
  struct Move {
    int channel;
    int position;
    const void* origin;
  };
  std::vector<Move> pending_;
};
