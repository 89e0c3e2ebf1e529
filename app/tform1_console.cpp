// Handlers of the channel console: faders, pages, DMX line settings, clear-all. Each passes the
// operator's act to the console; the controls follow what the console reports.
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <iterator>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "serial/serial_link.h"

void TForm1::ScrollBar1Change(Fader* sender) {
  const int index =
      static_cast<int>(std::distance(ScrollBars.begin(), std::ranges::find(ScrollBars, sender)));
  console_.MoveFader(index, sender->Position(), this);
}

void TForm1::RadioButton1Click(PageButton* sender) { console_.ShowPage(sender->PageIndex(), this); }

void TForm1::ComboBox2Change() { console_.SetChannelCount(ComboBox2->ItemIndex(), this); }
void TForm1::ComboBox4Change() { console_.SetBreak(ComboBox4->ItemIndex(), this); }
void TForm1::ComboBox5Change() { console_.SetMarkAfterBreak(ComboBox5->ItemIndex(), this); }

void TForm1::Button1Click() { console_.ClearAll(this); }

void TForm1::Send(const Bytes& frame) { SendFrame(frame); }

std::chrono::steady_clock::time_point TForm1::LineFreeAt() const { return Comm1->FreeAt(); }

// Set from code with the fader's signal blocked: the console has run the move already.
void TForm1::FaderMoved(int fader_index, int /*channel*/, int position, const void* /*origin*/) {
  Fader* fader = ScrollBars[fader_index];
  if (fader->Position() == position) return;
  const QSignalBlocker quiet(fader);
  fader->SetPosition(position);
}

namespace {

// Whether the focus may follow a page switched elsewhere. A control that keeps keys of its own
// keeps it: text being typed (a port, a rate, the log) and a fader, whose arrows would become
// page steps.
bool FocusFollowsPage(const QWidget* focused) {
  return focused == nullptr || qobject_cast<const PageButton*>(focused) != nullptr ||
         qobject_cast<const QPushButton*>(focused) != nullptr;
}

}  // namespace

void TForm1::PageShown(int page, const void* origin) {
  for (int i = 0; i < kFaderCount; ++i) {
    const int channel = ChannelOf(page, i);
    Labels[i]->setText(QString::number(channel));
    ScrollBars[i]->SetTag(channel);
  }
  PageButton* button = RadioButtons[page];
  if (!button->isChecked()) {
    const QSignalBlocker quiet(button);
    button->setChecked(true);
  }
  // Switched from another surface (a phone, a fader box): the focus goes to the page shown, as
  // after a click, so that the next arrow key steps from there and not from the page before.
  // Start-up's own page (no origin) leaves the focus to the window.
  if (origin != this && origin != nullptr && FocusFollowsPage(focusWidget())) {
    button->setFocus(Qt::OtherFocusReason);
  }
}

void TForm1::PageAvailabilityChanged() {
  for (int page = 0; page < kPageCount; ++page) {
    RadioButtons[page]->setEnabled(console_.IsPageAvailable(page));
  }
}

// The window's own selectors already show what the operator chose (typed text included).
void TForm1::LineSettingsChanged(const void* origin) {
  if (origin == this) return;
  const auto follow = [](EditableSelector* selector, int index) {
    if (selector->ItemIndex() != index) selector->SetItemIndex(index);
  };
  follow(ComboBox2, console_.ChannelCountIndex());
  follow(ComboBox4, console_.BreakIndex());
  follow(ComboBox5, console_.MarkAfterBreakIndex());
}

// The lamp is lit while frames reach the box.
void TForm1::LineStateChanged(LineState state) {
  ImageOn->setVisible(CarriesFrames(state));
  ImageOff->setVisible(!CarriesFrames(state));
}
