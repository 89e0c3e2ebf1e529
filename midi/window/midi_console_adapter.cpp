/*
 * Joins the console core to the MIDI surface: the surface's calls become console calls, and the
 * console's notifications go back to the surface while one is set. Moves and requests are placed
 * in the console's pending moves, and a request becomes a page switch or a recall only when its
 * turn comes. The adapter observes the console from construction to destruction, so the console
 * must outlive it.
 */
#include "midi/window/midi_console_adapter.h"

#include <optional>
#include <utility>

#include "console/look_book.h"
#include "midi/midi_surface.h"
#include "midi/window/master_scale.h"

MidiConsoleAdapter::MidiConsoleAdapter(ChannelConsole& console, LookBook* book)
    : console_(console), book_(book) {
  console_.AddObserver(this);
}

MidiConsoleAdapter::~MidiConsoleAdapter() { console_.RemoveObserver(this); }

int MidiConsoleAdapter::CurrentPage() const { return console_.CurrentPage(); }

int MidiConsoleAdapter::Position(int fader_index) const { return console_.Position(fader_index); }

bool MidiConsoleAdapter::IsPageAvailable(int page) const { return console_.IsPageAvailable(page); }

bool MidiConsoleAdapter::Blackout() const { return console_.Output().blackout; }

int MidiConsoleAdapter::MasterValue() const {
  // Rounded to the nearest step: 50 % goes out as 64, and 64 coming back through SetMasterValue
  // reads as 50 % again.
  return MidiValueOfMaster(console_.Output().master_percent);
}

void MidiConsoleAdapter::SubmitMove(int fader_index, int position, const void* origin) {
  if (fader_index < 0 || fader_index >= channel_layout::kFadersPerPage) return;
  console_.PendingMoves().SubmitFaderMove(console_, fader_index, position, origin);
}

void MidiConsoleAdapter::SubmitRequest(std::shared_ptr<const MidiRequest> request,
                                       const void* origin) {
  if (!request) return;
  // The step shares ownership of the request, which keeps the surface's weak pointer to it alive
  // while it waits, and Run reads whatever was merged in by then. It also captures this, so
  // waiting steps must be forgotten before the adapter goes.
  console_.PendingMoves().SubmitStep(
      [this, request = std::move(request), origin] { Run(*request, origin); }, origin);
}

// A recall's fader moves are the look's, not the device's: they carry the adapter as their
// origin, so that the device's motorised faders follow them.
void MidiConsoleAdapter::Run(const MidiRequest& request, const void* origin) {
  switch (request.kind) {
    case MidiRequest::Kind::kShowPage:
      // The page is worked out when the step runs, not when the button was pressed.
      console_.ShowPage(console_.PageSteppedFrom(request.page, request.page_steps), origin);
      return;
    case MidiRequest::Kind::kRecallLook:
      if (book_ != nullptr) book_->RecallLook(request.look, std::nullopt, this);
      return;
  }
}

bool MidiConsoleAdapter::DrainMoves() { return console_.PendingMoves().DrainOne(console_); }

bool MidiConsoleAdapter::MovesWaiting() const { return !console_.PendingMoves().Empty(); }

void MidiConsoleAdapter::ForgetMoves(const void* origin) { console_.PendingMoves().Forget(origin); }

void MidiConsoleAdapter::SetBlackout(bool on, const void* origin) {
  console_.SetBlackout(on, origin);
}

void MidiConsoleAdapter::SetMasterValue(int value, const void* origin) {
  console_.SetMaster(MasterOfMidiValue(value), origin);
}

void MidiConsoleAdapter::FaderMoved(int fader_index, int /*channel*/, int position,
                                    const void* origin) {
  if (surface_ != nullptr) surface_->FaderMoved(fader_index, position, origin);
}

// The origin is dropped because the page lights change whoever switched the page, the device's own
// buttons included.
void MidiConsoleAdapter::PageShown(int page, const void* /*origin*/) {
  if (surface_ != nullptr) surface_->PageShown(page);
}

void MidiConsoleAdapter::OutputChanged(const OutputState& output, const void* origin) {
  if (surface_ != nullptr) {
    surface_->OutputChanged(output.blackout, MidiValueOfMaster(output.master_percent), origin);
  }
}
