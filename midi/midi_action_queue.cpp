#include "midi/midi_action_queue.h"

void MidiActionQueue::Submit(const MidiAction& action) {
  if (action.kind == MidiAction::Kind::kMoveFader) {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
      if (it->kind != MidiAction::Kind::kMoveFader) break;
      if (it->index == action.index) {
        it->position = action.position;
        return;
      }
    }
    pending_.push_back(action);
    return;
  }
  if (page_steps_ >= kMaxPendingPageSteps) return;
  ++page_steps_;
  pending_.push_back(action);
}

std::optional<MidiAction> MidiActionQueue::TakeNext() {
  if (pending_.empty()) return std::nullopt;
  const MidiAction next = pending_.front();
  pending_.pop_front();
  if (next.kind != MidiAction::Kind::kMoveFader) --page_steps_;
  return next;
}
