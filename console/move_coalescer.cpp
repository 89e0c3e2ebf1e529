#include "console/move_coalescer.h"

#include <algorithm>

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

bool MoveCoalescer::DrainOne(ChannelConsole& console) {
  if (pending_.empty()) return false;
  const Move move = pending_.front();
  pending_.erase(pending_.begin());
  try {
    console.MoveChannel(move.channel, move.position, move.origin);
  } catch (...) {
    const bool first = !burst_failed_;
    burst_failed_ = !pending_.empty();
    if (first) throw;
    return !pending_.empty();
  }
  if (pending_.empty()) burst_failed_ = false;
  return !pending_.empty();
}
