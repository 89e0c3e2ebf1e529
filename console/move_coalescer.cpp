#include "console/move_coalescer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "console/channel_console.h"

bool MoveCoalescer::Submit(int channel, int position, const void* origin) {
  const auto same = std::ranges::find(pending_, channel, &Move::channel);
  if (same != pending_.end()) {
    same->position = position;
    same->origin = origin;
    return false;
  }
  pending_.push_back({channel, position, origin});
  return pending_.size() == 1;
}

// The queue is emptied before anything is applied, so a failing move must not end the loop:
// the moves after it would be lost with no frame sent. Each gets its frame; the first failure
// is raised once, after the last.
void MoveCoalescer::Drain(ChannelConsole& console) {
  const std::vector<Move> moves = std::exchange(pending_, {});
  std::exception_ptr first_failure;
  for (const Move& move : moves) {
    try {
      console.MoveChannel(move.channel, move.position, move.origin);
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}
