/*
 * Carries messages from the inbox to the console and console changes back to the device. Drain
 * feeds the waiting bytes through the parser to Handle, which learns a control, submits a fader
 * move or queues a page change; the console later calls ApplyPageChange for each page step it was
 * given. In the other direction FaderMoved and PageShown send only what differs from
 * device_values_ and lit_page_, the record of what the device shows. That record must be forgotten
 * whenever the mapping or the device changes.
 */
#include "midi/midi_surface.h"

#include <algorithm>
#include <utility>

#include "midi/fader_scale.h"

namespace {

constexpr int kLightOn = 127;
constexpr int kLightOff = 0;

}  // namespace

MidiSurface::MidiSurface(MidiConsole& console, MidiSender& sender, MidiInbox& inbox,
                         MidiMapping mapping)
    : console_(console), sender_(sender), inbox_(inbox), mapping_(std::move(mapping)) {
  device_values_.fill(-1);
}

// Page steps waiting in the console capture this, so they must be dropped before the object is
// gone.
MidiSurface::~MidiSurface() { console_.ForgetMoves(this); }

void MidiSurface::SetMapping(MidiMapping mapping) {
  mapping_ = std::move(mapping);
  // The recorded values belong to the old controls; kept, they could hold back the first message
  // to a newly bound one. Nothing is sent here.
  ForgetDeviceState();
}

void MidiSurface::StartLearning(MappingTarget target) {
  learning_ = target.IsValid() ? std::optional(target) : std::nullopt;
}

void MidiSurface::StopLearning() { learning_.reset(); }

void MidiSurface::Drain() {
  if (draining_) return;
  draining_ = true;
  try {
    TakeInbox();
    if (console_.MovesWaiting()) {
      console_.DrainMoves();
      TakeInbox();
    }
  } catch (...) {
    // Left set, the flag would make every later Drain return at once. Another pass is requested
    // before the error goes on, so steps still waiting are not stranded.
    draining_ = false;
    AskForAnotherPass();
    throw;
  }
  draining_ = false;
  AskForAnotherPass();
}

void MidiSurface::AskForAnotherPass() {
  if (console_.MovesWaiting() && drain_later) drain_later();
}

void MidiSurface::TakeInbox() {
  for (const MidiBytes& bytes : inbox_.TakeAll()) {
    // The parser keeps its state between inbox entries, so a message split over two of them is
    // still completed.
    for (const MidiMessage& message : parser_.Feed(bytes)) Handle(message);
  }
}

void MidiSurface::Handle(const MidiMessage& message) {
  if (learning_) {
    if (const std::optional<ControlId> control = LearntControl(*learning_, message)) {
      const MappingTarget target = *learning_;
      // Cleared before learnt is called, so that the callback can start learning the next target.
      learning_.reset();
      mapping_.Bind(target, *control);
      ForgetDeviceState();
      if (learnt) learnt(target, *control);
    }
    // While learning, a message that does not fit is swallowed as well and moves nothing.
    return;
  }
  const std::optional<MidiAction> action = mapping_.ActionOf(message);
  if (!action) return;
  if (action->kind == MidiAction::Kind::kMoveFader) {
    // Recorded before the move is submitted, so that a later change to a position of the same
    // value is not sent back to the device.
    device_values_[action->index] = message.value;
    moved_since_page_change_ = true;
    console_.SubmitMove(action->index, action->position, this);
    return;
  }
  // A page that may not be shown now is no page to go to, as a click on its disabled button.
  if (action->kind == MidiAction::Kind::kShowPage && !console_.IsPageAvailable(action->index)) {
    return;
  }
  SubmitPageAction(*action);
}

void MidiSurface::SubmitPageAction(const MidiAction& action) {
  if (page_changes_.empty() || moved_since_page_change_) {
    // The moved flag stays set here, so further page actions are dropped too until a waiting
    // change has been applied, rather than merged across the move.
    if (page_changes_.size() >= kMaxPendingPageChanges) return;
    page_changes_.emplace_back();
    moved_since_page_change_ = false;
    // One step per entry in page_changes_: the step carries no page itself, and ApplyPageChange
    // takes the oldest entry when it runs.
    console_.SubmitStep([this] { ApplyPageChange(); }, this);
  }
  PageChange& change = page_changes_.back();
  switch (action.kind) {
    case MidiAction::Kind::kShowPage:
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

void MidiSurface::ApplyPageChange() {
  if (page_changes_.empty()) return;
  const PageChange change = page_changes_.front();
  // Removed before the console is called, so a ShowPage that throws does not leave this change to
  // be applied by the next step.
  page_changes_.pop_front();
  const int shown = console_.CurrentPage();
  // Availability is asked again, as it may have changed while the step waited. If the page is
  // gone, the steps count from the page shown.
  int page = change.page >= 0 && console_.IsPageAvailable(change.page) ? change.page : shown;
  const int direction = change.page_steps < 0 ? -1 : 1;
  // With page_steps -2 the direction is -1 and left starts at 2. From page 3 with page 2
  // unavailable, the walk goes to 1 and then 0.
  for (int left = change.page_steps * direction; left > 0; --left) {
    const int next = PageBeside(page, direction);
    if (next < 0) break;
    page = next;
  }
  if (page != shown) console_.ShowPage(page, this);
}

// The nearest page from page in direction that may be shown; -1 when there is none (no
// wrapping: a step past the last page does nothing, as on the strip).
int MidiSurface::PageBeside(int page, int direction) const {
  for (int beside = page + direction; beside >= 0 && beside < channel_layout::kPages;
       beside += direction) {
    if (console_.IsPageAvailable(beside)) return beside;
  }
  return -1;
}

void MidiSurface::FaderMoved(int fader_index, int position, const void* origin) {
  if (fader_index < 0 || fader_index >= channel_layout::kFadersPerPage) return;
  if (origin == this) return;  // the device is where it put the fader
  SendFader(fader_index, position, false);
}

void MidiSurface::PageShown(int page) {
  if (page == lit_page_) return;
  // The old light goes out before the new one is lit; after ForgetDeviceState there is no known
  // light to put out.
  if (lit_page_ >= 0) SendPageLight(lit_page_, false);
  lit_page_ = page;
  SendPageLight(page, true);
}

void MidiSurface::SendState() {
  // Without this PageShown would return early for a page already recorded as lit, and a device
  // just opened would get no light.
  ForgetDeviceState();
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) SendFader(i, console_.Position(i), true);
  PageShown(console_.CurrentPage());
}

void MidiSurface::ForgetDeviceState() {
  device_values_.fill(-1);
  lit_page_ = -1;
}

// Several positions share a MIDI value: a position whose value the device already shows sends
// nothing.
void MidiSurface::SendFader(int fader_index, int position, bool always) {
  const std::optional<ControlId> control =
      mapping_.ControlOf({MappingTarget::Kind::kFader, fader_index});
  if (!control) return;
  const int value = MidiValueOfPosition(position);
  // The unknown mark -1 equals no MIDI value, so the first position after ForgetDeviceState is
  // sent.
  if (!always && device_values_[fader_index] == value) return;
  device_values_[fader_index] = value;
  sender_.Send(
      BytesOf({MidiMessage::Kind::kControlChange, control->channel, control->number, value}));
}

void MidiSurface::SendPageLight(int page, bool lit) {
  const std::optional<ControlId> control = mapping_.ControlOf({MappingTarget::Kind::kPage, page});
  if (!control) return;
  // A note's light is put out by a note-on with velocity 0, not a note-off: note 40 on channel 0
  // goes out as 0x90 0x28 0x00.
  const MidiMessage::Kind kind = control->kind == ControlId::Kind::kNote
                                     ? MidiMessage::Kind::kNoteOn
                                     : MidiMessage::Kind::kControlChange;
  sender_.Send(BytesOf({kind, control->channel, control->number, lit ? kLightOn : kLightOff}));
}
