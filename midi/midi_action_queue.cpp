/*
 * Merges actions as they come in, so that TakeNext only has to pop the oldest step. Submit
 * overwrites a waiting move of the same fader, or folds a page action into the last step when that
 * is a page change.
 */
#include "midi/midi_action_queue.h"

#include <algorithm>

void MidiActionQueue::Submit(const MidiAction& action) {
  if (action.kind == MidiAction::Kind::kMoveFader) {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
      // A move queued before a page change belongs to the page before it, so the search stops
      // here.
      if (it->kind != ConsoleStep::Kind::kMoveFader) break;
      if (it->fader == action.index) {
        it->position = action.position;
        return;
      }
    }
    pending_.push_back({ConsoleStep::Kind::kMoveFader, action.index, action.position});
    return;
  }
  if (pending_.empty() || pending_.back().kind != ConsoleStep::Kind::kChangePage) {
    if (page_changes_ >= kMaxPendingPageChanges) return;
    ++page_changes_;
    pending_.push_back({ConsoleStep::Kind::kChangePage});
  }
  ConsoleStep& change = pending_.back();
  switch (action.kind) {
    case MidiAction::Kind::kShowPage:
      // Steps counted so far are void: next, next, page 5, next ends as page 5 with one step.
      change.page = action.index;
      change.page_steps = 0;
      return;
    // More steps than there are pages lead no further.
    case MidiAction::Kind::kNextPage:
      change.page_steps = std::min(change.page_steps + 1, channel_layout::kPages);
      return;
    case MidiAction::Kind::kPreviousPage:
      change.page_steps = std::max(change.page_steps - 1, -channel_layout::kPages);
      return;
    case MidiAction::Kind::kMoveFader:
      return;
  }
}

std::optional<ConsoleStep> MidiActionQueue::TakeNext() {
  if (pending_.empty()) return std::nullopt;
  const ConsoleStep next = pending_.front();
  pending_.pop_front();
  if (next.kind == ConsoleStep::Kind::kChangePage) --page_changes_;
  return next;
}
