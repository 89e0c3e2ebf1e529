#pragma once
// Positions that arrive faster than the line takes them (a thumb on a phone sends far more than
// one per pacing delay) are kept here, the latest one per channel, until the surface's event loop
// gets round to applying them. The last position of every channel always arrives; positions in
// between may be skipped. Plain C++: any surface and the console core can use it.

#include <functional>
#include <vector>

class MoveCoalescer {
 public:
  // Where a drained move goes: the console's move of a channel to a position for origin.
  using Apply = std::function<void(int channel, int position, const void* origin)>;

  // Keeps position as the channel's latest. True when nothing was waiting before: the caller
  // schedules one Drain on its event loop then (and only then).
  bool Submit(int channel, int position, const void* origin);

  // Applies every waiting move, in the order the channels first came in since the last drain.
  // Moves submitted while it runs (a nested event loop) wait for the next drain, which the
  // Submit that brought them scheduled.
  void Drain(const Apply& apply);

  // The moves waiting for origin lose it (the surface is gone) but still arrive.
  void ForgetOrigin(const void* origin);

  bool Empty() const { return waiting_.empty(); }

 private:
  struct Move {
    int channel;
    int position;
    const void* origin;
  };
  std::vector<Move> waiting_;
};
