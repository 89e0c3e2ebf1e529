#include "console/move_coalescer.h"

#include <algorithm>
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

void MoveCoalescer::Drain(ChannelConsole& console) {
  const std::vector<Move> moves = std::exchange(pending_, {});
  for (const Move& move : moves) console.MoveChannel(move.channel, move.position, move.origin);
}

bool MoveCoalescer::DrainOne(ChannelConsole& console) {
  if (pending_.empty()) return false;
  const Move move = pending_.front();
  pending_.erase(pending_.begin());
  console.MoveChannel(move.channel, move.position, move.origin);
  return !pending_.empty();
}
