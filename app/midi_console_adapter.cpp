#include "app/midi_console_adapter.h"

#include <algorithm>
#include <utility>

#include "app/tform1.h"
#include "console/fader.h"
#include "console/page_button.h"
#include "midi/midi_surface.h"

MidiConsoleAdapter::MidiConsoleAdapter(TForm1& form) : form_(form) {
  connect(&form_, &TForm1::FaderChangeStarted, this, &MidiConsoleAdapter::FaderChangeStarted);
  connect(&form_, &TForm1::PageLoadStarted, this, [this](int page) {
    if (surface_ != nullptr) surface_->PageShown(page);
  });
}

int MidiConsoleAdapter::CurrentPage() const { return form_.CurrentPage; }

int MidiConsoleAdapter::Position(int fader_index) const {
  const Fader* fader = form_.Faders.at(fader_index);
  return fader != nullptr ? fader->Position() : Fader::kMaximum;
}

bool MidiConsoleAdapter::IsPageAvailable(int page) const {
  if (page < 0 || page >= TForm1::kPageCount) return false;
  const PageButton* button = form_.PageButtons[page];
  return button != nullptr && button->isEnabled();
}

void MidiConsoleAdapter::MoveFader(int fader_index, int position, const void* origin) {
  if (fader_index < 0 || fader_index >= TForm1::kFaderCount) return;
  Fader* fader = form_.Faders[fader_index];
  if (fader == nullptr) return;
  const Fader* outer = std::exchange(moving_, fader);
  const void* outer_origin = std::exchange(moving_origin_, origin);
  fader->SetPosition(position);  // Changed() runs ScrollBar1Change, as for a drag
  moving_ = outer;
  moving_origin_ = outer_origin;
}

void MidiConsoleAdapter::ShowPage(int page, const void*) {
  if (!IsPageAvailable(page)) return;
  form_.PageButtons[page]->setChecked(true);  // Click() runs RadioButton1Click, as for a click
}

void MidiConsoleAdapter::FaderChangeStarted(Fader* fader) {
  if (surface_ == nullptr) return;
  const auto found = std::find(form_.Faders.begin(), form_.Faders.end(), fader);
  if (found == form_.Faders.end()) return;
  surface_->FaderMoved(static_cast<int>(found - form_.Faders.begin()), fader->Position(),
                       fader == moving_ ? moving_origin_ : nullptr);
}
