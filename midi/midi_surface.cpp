/*
 * Carries device messages to the console and console changes back to the device. Drain takes byte
 * chunks from the inbox, the parser splits them into messages, and Handle either binds a control
 * being learnt or carries out the mapped action: moves, page switches and recalls are queued in
 * the console, blackout and the master act at once. In the other direction FaderMoved, PageShown
 * and OutputChanged send values, using the origin pointer and a record of what the device last
 * showed to hold back repeats. That record fits one mapping and one device, so a change of either
 * must clear it.
 */
#include "midi/midi_surface.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "midi/fader_scale.h"

namespace {

constexpr int kLightOn = 127;
constexpr int kLightOff = 0;

// Asks for index 0, so it suits only kinds with a single target, such as blackout; an unbound
// target gives false.
bool IsControlChange(const MidiMapping& mapping, MappingTarget::Kind kind) {
  const std::optional<ControlId> control = mapping.ControlOf({kind, 0});
  return control && control->kind == ControlId::Kind::kControlChange;
}

}  // namespace

MidiSurface::MidiSurface(MidiConsole& console, MidiSender& sender, MidiInbox& inbox,
                         MidiMapping mapping)
    : console_(console), sender_(sender), inbox_(inbox), mapping_(std::move(mapping)) {
  // The array starts as zeros, and 0 is a real fader value: without the fill, a first change to
  // value 0 would pass for already shown and not be sent.
  device_values_.fill(-1);
}

// Queued steps carry this object's address as their origin, so they are withdrawn before it goes
// stale; the console must therefore outlive the surface.
MidiSurface::~MidiSurface() { console_.ForgetMoves(this); }

// A fader may now sit on another control whose value was never sent, so the record is cleared.
// Nothing goes out from here: the caller follows with SendState to bring the device up to date.
void MidiSurface::SetMapping(MidiMapping mapping) {
  mapping_ = std::move(mapping);
  ForgetDeviceState();
}

void MidiSurface::StartLearning(MappingTarget target) {
  // An invalid target also ends a learning already under way.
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
    // Cleared on failure too: left set, it would make each later Drain return at once. The next
    // pass is asked for before the rethrow, since a failure in the first TakeInbox skips
    // DrainMoves and leaves the queued steps waiting.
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

// Blackout and the master are done as their messages are taken; one that fails (a store the
// job it starts could not make) leaves the messages taken with it to be handled, and the first
// failure is raised after them.
void MidiSurface::TakeInbox() {
  std::exception_ptr failure;
  for (const MidiBytes& bytes : inbox_.TakeAll()) {
    for (const MidiMessage& message : parser_.Feed(bytes)) {
      try {
        Handle(message);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void MidiSurface::Handle(const MidiMessage& message) {
  // While learning, messages that do not fit the target are swallowed as well, so a control
  // touched on the way moves nothing.
  if (learning_) {
    if (const std::optional<ControlId> control = LearntControl(*learning_, message)) {
      // Learning ends before the callback runs, so learnt sees it finished and may start the next
      // one without having it reset here.
      const MappingTarget target = *learning_;
      learning_.reset();
      mapping_.Bind(target, *control);
      ForgetDeviceState();
      if (learnt) learnt(target, *control);
    }
    return;
  }
  const std::optional<MidiAction> action = mapping_.ActionOf(message);
  if (!action) return;
  switch (action->kind) {
    case MidiAction::Kind::kMoveFader:
      // FaderMoved sends nothing for the device's own moves, so the raw value is recorded here. If
      // the device sends 64 and another surface then sets a position that also maps to 64,
      // SendFader has nothing to send.
      device_values_[action->index] = message.value;
      moved_since_request_ = true;
      console_.SubmitMove(action->index, action->position, this);
      return;
    // The control stands where it was put: its light or value is known.
    case MidiAction::Kind::kSetBlackout:
      blackout_light_ = action->value;
      console_.SetBlackout(action->value != 0, this);
      return;
    case MidiAction::Kind::kToggleBlackout:
      // Unlike the switch above, blackout_light_ is left alone: the key's lamp has not changed
      // yet, so OutputChanged finds a difference and sends it.
      console_.SetBlackout(!console_.Blackout(), this);
      return;
    case MidiAction::Kind::kSetMaster:
      device_master_ = action->value;
      console_.SetMasterValue(action->value, this);
      return;
    case MidiAction::Kind::kRecallLook:
      // Mapped looks count from 0, requests from 1: index 0 recalls look 1.
      SubmitRecall(action->index + 1);
      return;
    // A page that may not be shown now is no page to go to, as a click on its disabled button.
    case MidiAction::Kind::kShowPage:
      if (!console_.IsPageAvailable(action->index)) return;
      break;
    case MidiAction::Kind::kPreviousPage:
    case MidiAction::Kind::kNextPage:
      break;
  }
  SubmitPageAction(*action);
}

std::shared_ptr<MidiRequest> MidiSurface::OpenRequest(MidiRequest::Kind kind, std::size_t cap) {
  // Only weak pointers are kept, the console's queue being the owner: once a step has run or been
  // dropped its pointer expires, so a finished request is never extended.
  std::erase_if(requests_, [](const std::weak_ptr<MidiRequest>& r) { return r.expired(); });
  // Only the last request submitted may grow, which keeps the order. Next, next, next is one
  // request stepped three times; next, recall, next is three requests.
  if (!moved_since_request_ && !requests_.empty()) {
    std::shared_ptr<MidiRequest> newest = requests_.back().lock();
    if (newest && newest->kind == kind) return newest;
  }
  const auto waiting =
      std::ranges::count_if(requests_, [kind](const std::weak_ptr<MidiRequest>& r) {
        const std::shared_ptr<MidiRequest> request = r.lock();
        return request && request->kind == kind;
      });
  // The count covers this kind alone, so a backlog of page switches does not block recalls.
  // moved_since_request_ stays as it is, so a later action still cannot merge across a move.
  if (static_cast<std::size_t>(waiting) >= cap) return nullptr;
  auto request = std::make_shared<MidiRequest>();
  request->kind = kind;
  requests_.push_back(request);
  moved_since_request_ = false;
  // The caller fills in the page or look after this call, which relies on the console letting the
  // request wait instead of running it here.
  console_.SubmitRequest(request, this);
  return request;
}

void MidiSurface::SubmitPageAction(const MidiAction& action) {
  const std::shared_ptr<MidiRequest> change =
      OpenRequest(MidiRequest::Kind::kShowPage, kMaxPendingPageChanges);
  if (!change) return;
  switch (action.kind) {
    case MidiAction::Kind::kShowPage:
      // A page chosen directly discards the steps gathered before it: next, next, page 5, next
      // ends as page 5 with page_steps 1.
      change->page = action.index;
      change->page_steps = 0;
      return;
    // More steps than there are pages lead no further.
    case MidiAction::Kind::kNextPage:
      change->page_steps = std::min(change->page_steps + 1, channel_layout::kPages);
      return;
    case MidiAction::Kind::kPreviousPage:
      change->page_steps = std::max(change->page_steps - 1, -channel_layout::kPages);
      return;
    default:
      return;
  }
}

// A recall replaces the one before it: of a run, the last look is the one recalled.
void MidiSurface::SubmitRecall(int look_number) {
  const std::shared_ptr<MidiRequest> recall =
      OpenRequest(MidiRequest::Kind::kRecallLook, kMaxPendingRecalls);
  if (recall) recall->look = look_number;
}

void MidiSurface::FaderMoved(int fader_index, int position, const void* origin) {
  if (fader_index < 0 || fader_index >= channel_layout::kFadersPerPage) return;
  if (origin == this) return;  // the device is where it put the fader
  SendFader(fader_index, position, false);
}

void MidiSurface::PageShown(int page) {
  if (page == lit_page_) return;
  // -1 means no page light is known to be on, so there is none to put out.
  if (lit_page_ >= 0) SendPageLight(lit_page_, false);
  lit_page_ = page;
  SendPageLight(page, true);
}

// A switch or a fader of the device stands where the device put it; a key's light does not
// follow its press by itself.
void MidiSurface::OutputChanged(bool blackout, int master_value, const void* origin) {
  if (origin != this || !IsControlChange(mapping_, MappingTarget::Kind::kBlackout)) {
    SendBlackoutLight(blackout);
  }
  // Blackout and the master are reported together, so a change of one brings the other along; the
  // comparisons in SendBlackoutLight and SendMaster drop the half that has not changed.
  if (origin != this) SendMaster(master_value);
}

void MidiSurface::SendState() {
  // Has to come first: with the old record in place, PageShown, SendBlackoutLight and SendMaster
  // would hold back whatever matched it, and a newly opened device would miss those.
  ForgetDeviceState();
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) SendFader(i, console_.Position(i), true);
  PageShown(console_.CurrentPage());
  SendBlackoutLight(console_.Blackout());
  SendMaster(console_.MasterValue());
}

void MidiSurface::ForgetDeviceState() {
  // -1 lies outside 0..127, so the next comparison with a real value differs and the value is
  // sent.
  device_values_.fill(-1);
  lit_page_ = -1;
  blackout_light_ = -1;
  device_master_ = -1;
}

// Several positions share a MIDI value: a position whose value the device already shows sends
// nothing.
void MidiSurface::SendFader(int fader_index, int position, bool always) {
  const std::optional<ControlId> control =
      mapping_.ControlOf({MappingTarget::Kind::kFader, fader_index});
  if (!control) return;
  const int value = MidiValueOfPosition(position);
  if (!always && device_values_[fader_index] == value) return;
  device_values_[fader_index] = value;
  sender_.Send(
      BytesOf({MidiMessage::Kind::kControlChange, control->channel, control->number, value}));
}

void MidiSurface::SendPageLight(int page, bool lit) {
  if (const std::optional<ControlId> control =
          mapping_.ControlOf({MappingTarget::Kind::kPage, page})) {
    SendLight(*control, lit);
  }
}

void MidiSurface::SendBlackoutLight(bool on) {
  const std::optional<ControlId> control = mapping_.ControlOf({MappingTarget::Kind::kBlackout, 0});
  if (!control || blackout_light_ == (on ? 1 : 0)) return;
  blackout_light_ = on ? 1 : 0;
  SendLight(*control, on);
}

void MidiSurface::SendMaster(int value) {
  const std::optional<ControlId> control = mapping_.ControlOf({MappingTarget::Kind::kMaster, 0});
  if (!control || device_master_ == value) return;
  device_master_ = value;
  sender_.Send(
      BytesOf({MidiMessage::Kind::kControlChange, control->channel, control->number, value}));
}

// An unlit button on a note gets a note-on with velocity 0, which MIDI treats as a note-off.
void MidiSurface::SendLight(const ControlId& control, bool lit) {
  const MidiMessage::Kind kind = control.kind == ControlId::Kind::kNote
                                     ? MidiMessage::Kind::kNoteOn
                                     : MidiMessage::Kind::kControlChange;
  sender_.Send(BytesOf({kind, control.channel, control.number, lit ? kLightOn : kLightOff}));
}
