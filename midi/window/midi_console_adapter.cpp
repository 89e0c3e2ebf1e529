/*
 * Carries a MIDI surface's requests to the console core and the core's notifications back to the
 * surface. SubmitMove and SubmitStep only queue work in the core's pending moves; it is carried
 * out through later DrainMoves calls, while ShowPage goes to the core at once.
 */
#include "midi/window/midi_console_adapter.h"

#include <utility>

#include "midi/midi_surface.h"

// Registered as an observer from construction to destruction, so the console must outlive this
// object.
MidiConsoleAdapter::MidiConsoleAdapter(ChannelConsole& console) : console_(console) {
  console_.AddObserver(this);
}

MidiConsoleAdapter::~MidiConsoleAdapter() { console_.RemoveObserver(this); }

int MidiConsoleAdapter::CurrentPage() const { return console_.CurrentPage(); }

int MidiConsoleAdapter::Position(int fader_index) const { return console_.Position(fader_index); }

bool MidiConsoleAdapter::IsPageAvailable(int page) const { return console_.IsPageAvailable(page); }

void MidiConsoleAdapter::SubmitMove(int fader_index, int position, const void* origin) {
  // An index outside 0 to kFadersPerPage - 1 is dropped here and never reaches the queue.
  if (fader_index < 0 || fader_index >= channel_layout::kFadersPerPage) return;
  console_.PendingMoves().SubmitFaderMove(console_, fader_index, position, origin);
}

void MidiConsoleAdapter::SubmitStep(std::function<void()> step, const void* origin) {
  console_.PendingMoves().SubmitStep(std::move(step), origin);
}

bool MidiConsoleAdapter::DrainMoves() { return console_.PendingMoves().DrainOne(console_); }

bool MidiConsoleAdapter::MovesWaiting() const { return !console_.PendingMoves().Empty(); }

void MidiConsoleAdapter::ForgetMoves(const void* origin) { console_.PendingMoves().Forget(origin); }

void MidiConsoleAdapter::ShowPage(int page, const void* origin) { console_.ShowPage(page, origin); }

void MidiConsoleAdapter::FaderMoved(int fader_index, int /*channel*/, int position,
                                    const void* origin) {
  // Without a surface, before SetSurface or after it was given nullptr, the notification is
  // dropped.
  if (surface_ != nullptr) surface_->FaderMoved(fader_index, position, origin);
}

void MidiConsoleAdapter::PageShown(int page, const void* /*origin*/) {
  if (surface_ != nullptr) surface_->PageShown(page);
}
