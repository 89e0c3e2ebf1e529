/*
 * Keeps which control drives which target and turns incoming messages into actions. Slot is the
 * one way from a target to its stored control, and ControlOf, Bind and Unbind go through it;
 * TargetOf searches the other way. Bind takes a control from its former target first, so that a
 * message leads to one target. ActionOf goes from message to control to target to action, while
 * LearntControl picks the control to bind from a message and leaves the binding to its caller.
 */
#include "midi/midi_mapping.h"

#include <algorithm>
#include <utility>

#include "midi/fader_scale.h"

namespace {

// The upper half of 0..127 counts as pressed: 64 is a press, 63 is not.
constexpr int kPressed = 64;

// A note-on counts at any velocity, since MessageParser already reports velocity 0 as a note-off.
bool IsPress(const MidiMessage& message) {
  return message.kind == MidiMessage::Kind::kNoteOn ||
         (message.kind == MidiMessage::Kind::kControlChange && message.value >= kPressed);
}

// A fader's travel needs a controller's value; a note has none.
bool TakesControlChangesOnly(MappingTarget target) {
  return target.kind == MappingTarget::Kind::kFader || target.kind == MappingTarget::Kind::kMaster;
}

// The value is left out, so all positions of one controller, and the press and release of one key,
// name the same control.
ControlId ControlOfMessage(const MidiMessage& message) {
  return {message.kind == MidiMessage::Kind::kControlChange ? ControlId::Kind::kControlChange
                                                            : ControlId::Kind::kNote,
          message.channel, message.number};
}

}  // namespace

// Slot indexes its arrays on the strength of this check. Targets that come only once must carry
// index 0.
bool MappingTarget::IsValid() const {
  switch (kind) {
    case Kind::kFader:
      return index >= 0 && index < channel_layout::kFadersPerPage;
    case Kind::kPage:
      return index >= 0 && index < channel_layout::kPages;
    case Kind::kLook:
      return index >= 0 && index < kMidiLooks;
    default:
      return index == 0;
  }
}

// Fills the slots directly, without Bind's checks, so the values must be in range and distinct by
// themselves.
MidiMapping MidiMapping::Default(int channel, int first_controller) {
  MidiMapping mapping;
  const int ch = std::clamp(channel, 0, 15);
  // Leaves room for the whole run of faders: with sixteen, a first controller of 120 becomes 112,
  // and the last fader gets 127.
  const int first = std::clamp(first_controller, 0, 127 - (channel_layout::kFadersPerPage - 1));
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    mapping.faders_[i] = ControlId{ControlId::Kind::kControlChange, ch, first + i};
  }
  mapping.previous_page_ = ControlId{ControlId::Kind::kNote, ch, kDefaultPreviousNote};
  mapping.next_page_ = ControlId{ControlId::Kind::kNote, ch, kDefaultNextNote};
  return mapping;
}

std::optional<ControlId>* MidiMapping::Slot(MappingTarget target) {
  // as_const selects the const overload; without it this one would call itself. Casting const away
  // again is allowed because this overload runs on a non-const object.
  return const_cast<std::optional<ControlId>*>(std::as_const(*this).Slot(target));
}

const std::optional<ControlId>* MidiMapping::Slot(MappingTarget target) const {
  if (!target.IsValid()) return nullptr;
  switch (target.kind) {
    case MappingTarget::Kind::kFader:
      return &faders_[target.index];
    case MappingTarget::Kind::kPreviousPage:
      return &previous_page_;
    case MappingTarget::Kind::kNextPage:
      return &next_page_;
    case MappingTarget::Kind::kPage:
      return &pages_[target.index];
    case MappingTarget::Kind::kBlackout:
      return &blackout_;
    case MappingTarget::Kind::kMaster:
      return &master_;
    case MappingTarget::Kind::kLook:
      return &looks_[target.index];
  }
  return nullptr;
}

// A target that is not valid reads as one with no control.
std::optional<ControlId> MidiMapping::ControlOf(MappingTarget target) const {
  const std::optional<ControlId>* slot = Slot(target);
  return slot != nullptr ? *slot : std::nullopt;
}

// An empty slot equals no control, so unbound targets are passed over.
std::optional<MappingTarget> MidiMapping::TargetOf(ControlId control) const {
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    if (faders_[i] == control) return MappingTarget{MappingTarget::Kind::kFader, i};
  }
  if (previous_page_ == control) return MappingTarget{MappingTarget::Kind::kPreviousPage, 0};
  if (next_page_ == control) return MappingTarget{MappingTarget::Kind::kNextPage, 0};
  for (int p = 0; p < channel_layout::kPages; ++p) {
    if (pages_[p] == control) return MappingTarget{MappingTarget::Kind::kPage, p};
  }
  if (blackout_ == control) return MappingTarget{MappingTarget::Kind::kBlackout, 0};
  if (master_ == control) return MappingTarget{MappingTarget::Kind::kMaster, 0};
  for (int look = 0; look < kMidiLooks; ++look) {
    if (looks_[look] == control) return MappingTarget{MappingTarget::Kind::kLook, look};
  }
  return std::nullopt;
}

// On false the mapping is unchanged: both checks come before anything is cleared.
bool MidiMapping::Bind(MappingTarget target, ControlId control) {
  std::optional<ControlId>* slot = Slot(target);
  if (slot == nullptr || control.channel < 0 || control.channel > 15 || control.number < 0 ||
      control.number > 127) {
    return false;
  }
  if (TakesControlChangesOnly(target) && control.kind != ControlId::Kind::kControlChange) {
    return false;
  }
  // Must come before the slot is written; afterwards the search could find the new binding and
  // clear it. Binding a control again to its own target clears the slot and fills it anew.
  if (const std::optional<MappingTarget> before = TargetOf(control)) Unbind(*before);
  *slot = control;
  return true;
}

void MidiMapping::Unbind(MappingTarget target) {
  if (std::optional<ControlId>* slot = Slot(target)) slot->reset();
}

// Nothing comes back for a note-off, a control bound to no target, or a controller below the press
// threshold on a target that needs a press.
std::optional<MidiAction> MidiMapping::ActionOf(const MidiMessage& message) const {
  if (message.kind == MidiMessage::Kind::kNoteOff) return std::nullopt;
  const std::optional<MappingTarget> target = TargetOf(ControlOfMessage(message));
  if (!target) return std::nullopt;
  switch (target->kind) {
    // Every value counts here, 0 included: 127 gives the top position and 0 the rest position.
    case MappingTarget::Kind::kFader:
      return MidiAction{MidiAction::Kind::kMoveFader, target->index,
                        PositionOfMidiValue(message.value)};
    case MappingTarget::Kind::kMaster:
      return MidiAction{MidiAction::Kind::kSetMaster, 0, 0, message.value};
    // A switch says where it stands; a key, only that it was pressed.
    case MappingTarget::Kind::kBlackout:
      // A controller sets the state, so repeating a value changes nothing: 100 gives 1, 20 gives
      // 0. Each note-on toggles instead.
      if (message.kind == MidiMessage::Kind::kControlChange) {
        return MidiAction{MidiAction::Kind::kSetBlackout, 0, 0, message.value >= kPressed ? 1 : 0};
      }
      return MidiAction{MidiAction::Kind::kToggleBlackout, 0, 0};
    default:
      break;
  }
  // The remaining targets act once per press: a button sending 127 when pushed and 0 when let go
  // acts on the 127 only.
  if (!IsPress(message)) return std::nullopt;
  switch (target->kind) {
    case MappingTarget::Kind::kPreviousPage:
      return MidiAction{MidiAction::Kind::kPreviousPage, 0, 0};
    case MappingTarget::Kind::kNextPage:
      return MidiAction{MidiAction::Kind::kNextPage, 0, 0};
    case MappingTarget::Kind::kLook:
      return MidiAction{MidiAction::Kind::kRecallLook, target->index, 0};
    // Only kPage is left here, the other kinds having returned above.
    default:
      return MidiAction{MidiAction::Kind::kShowPage, target->index, 0};
  }
}

// Follows the same press rule as ActionOf, so letting go of a button is not learnt. A fader or the
// master takes a controller at any value, even 0, and ignores notes.
std::optional<ControlId> LearntControl(MappingTarget target, const MidiMessage& message) {
  if (!target.IsValid()) return std::nullopt;
  if (TakesControlChangesOnly(target)) {
    if (message.kind != MidiMessage::Kind::kControlChange) return std::nullopt;
    return ControlOfMessage(message);
  }
  if (!IsPress(message)) return std::nullopt;
  return ControlOfMessage(message);
}
