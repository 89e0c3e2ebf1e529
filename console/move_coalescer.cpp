/*
 * Holds work in two queues: pending_ for moves that already name their channel, and steps_, where
 * each step carries the fader moves that came behind it. DrainOne empties pending_ before it runs
 * a step; that step's moves then enter pending_, so they are applied before the next step.
 */
#include "console/move_coalescer.h"

#include <algorithm>
#include <utility>

#include "console/channel_console.h"

void MoveCoalescer::Keep(std::vector<Move>& moves, const Move& move) {
  const auto same = std::ranges::find(moves, move.channel, &Move::channel);
  // Overwriting in place keeps the channel's turn: with 3 and 5 waiting, a new move for 3 still
  // goes first.
  if (same != moves.end()) {
    *same = move;
    return;
  }
  moves.push_back(move);
}

bool MoveCoalescer::Submit(int channel, int position, const void* origin) {
  const bool was_empty = Empty();
  Keep(pending_, {channel, position, origin});
  return was_empty;
}

bool MoveCoalescer::SubmitAnyChannel(int channel, int position, const void* origin) {
  const bool was_empty = Empty();
  Keep(pending_, {channel, position, origin, true});
  return was_empty;
}

bool MoveCoalescer::SubmitStep(std::function<void()> step, const void* origin) {
  const bool was_empty = Empty();
  steps_.push_back({std::move(step), origin, {}});
  return was_empty;
}

bool MoveCoalescer::SubmitFaderMove(const ChannelConsole& console, int fader_index, int position,
                                    const void* origin) {
  if (steps_.empty()) return Submit(console.ChannelOf(fader_index), position, origin);
  // The index stays unresolved because the step may change the page; TakeMovesAfter asks for its
  // channel once the step has run.
  Keep(steps_.back().moves_after, {fader_index, position, origin});
  return false;
}

void MoveCoalescer::Forget(const void* origin) {
  std::erase_if(pending_, [origin](const Move& move) { return move.origin == origin; });
  std::erase_if(steps_, [origin](const Step& step) { return step.origin == origin; });
  for (Step& step : steps_) {
    std::erase_if(step.moves_after, [origin](const Move& move) { return move.origin == origin; });
  }
}

void MoveCoalescer::TakeMovesAfter(const ChannelConsole& console, const Step& step) {
  for (const Move& move : step.moves_after) {
    Keep(pending_, {console.ChannelOf(move.channel), move.position, move.origin});
  }
}

bool MoveCoalescer::DrainOne(ChannelConsole& console) {
  if (Empty()) return false;
  try {
    if (!pending_.empty()) {
      // Taken out before the call, so a move that throws is not tried again.
      const Move move = pending_.front();
      pending_.erase(pending_.begin());
      if (move.any_channel) {
        console.SetChannel(move.channel, move.position, move.origin);
      } else {
        console.MoveChannel(move.channel, move.position, move.origin);
      }
    } else {
      const Step step = std::move(steps_.front());
      steps_.pop_front();
      // A page switch whose store failed is a page shown all the same.
      try {
        step.run();
      } catch (...) {
        TakeMovesAfter(console, step);
        throw;
      }
      TakeMovesAfter(console, step);
    }
  } catch (...) {
    // If three waiting moves all fail, the first throws, the second returns true, and the third
    // returns false and clears the flag.
    const bool first = !burst_failed_;
    burst_failed_ = !Empty();
    if (first) throw;
    return !Empty();
  }
  if (Empty()) burst_failed_ = false;
  return !Empty();
}
