/*
 * Passes a MIDI surface's requests to the console core and the core's reports back to the surface.
 * Moves and page steps run inside RunHandler, so a failure ends in the error box and not in the
 * caller; plain reads go straight through.
 */
#include "app/midi_console_adapter.h"

#include "app/handler_guard.h"
#include "app/tform1.h"
#include "midi/midi_surface.h"

MidiConsoleAdapter::MidiConsoleAdapter(TForm1& form) : form_(form), console_(form.Console()) {
  // The console keeps this pointer until the destructor removes it, so the form must outlive the
  // adapter.
  console_.AddObserver(this);
}

MidiConsoleAdapter::~MidiConsoleAdapter() { console_.RemoveObserver(this); }

int MidiConsoleAdapter::CurrentPage() const { return console_.CurrentPage(); }

int MidiConsoleAdapter::Position(int fader_index) const { return console_.Position(fader_index); }

bool MidiConsoleAdapter::IsPageAvailable(int page) const { return console_.IsPageAvailable(page); }

// A store that fails shows the generic error box, as for a mouse move.
void MidiConsoleAdapter::MoveFader(int fader_index, int position, const void* origin) {
  // An index outside the page is dropped silently, before it reaches the console.
  if (fader_index < 0 || fader_index >= channel_layout::kFadersPerPage) return;
  RunHandler(&form_, [&] { console_.MoveFader(fader_index, position, origin); });
}

void MidiConsoleAdapter::ShowPage(int page, const void* origin) {
  RunHandler(&form_, [&] { console_.ShowPage(page, origin); });
}

void MidiConsoleAdapter::FaderMoved(int fader_index, int /*channel*/, int position,
                                    const void* origin) {
  if (surface_ != nullptr) surface_->FaderMoved(fader_index, position, origin);
}

void MidiConsoleAdapter::PageShown(int page, const void* /*origin*/) {
  // Unlike a fader move, a page change is passed on without its origin.
  if (surface_ != nullptr) surface_->PageShown(page);
}
