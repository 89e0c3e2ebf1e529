/*
 * Holds a short list of waiting moves, searched by channel on Submit and emptied by Drain.
 */
#include "remote/move_coalescer.h"

#include <utility>

bool MoveCoalescer::Submit(int channel, int position, const void* origin) {
  for (Move& move : waiting_) {
    if (move.channel == channel) {
      move.position = position;
      move.origin = origin;
      return false;
    }
  }
  waiting_.push_back({channel, position, origin});
  return waiting_.size() == 1;
}

void MoveCoalescer::Drain(const Apply& apply) {
  // Taken out first, so that a Submit made from within apply fills a new list and cannot disturb
  // this loop.
  std::vector<Move> moves = std::exchange(waiting_, {});
  for (const Move& move : moves) apply(move.channel, move.position, move.origin);
}

void MoveCoalescer::ForgetOrigin(const void* origin) {
  for (Move& move : waiting_) {
    if (move.origin == origin) move.origin = nullptr;
  }
}
