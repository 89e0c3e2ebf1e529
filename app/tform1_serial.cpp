// Handlers of the serial link: open/close, line settings, frame transmission, the log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "app/editable_selector.h"
#include "app/tform1.h"
#include "serial/activity_log.h"
#include "serial/link_boxes.h"
#include "serial/link_texts.h"
#include "serial/send_frame.h"
#include "serial/serial_link.h"
#include "serial/whole_number.h"

namespace {

void EnableSelectors(TForm1& form, bool enabled) {
  for (EditableSelector* selector :
       {form.ComboBox6, form.ComboBox7, form.ComboBox8, form.ComboBox9, form.ComboBox10}) {
    selector->setEnabled(enabled);
  }
}

}  // namespace

void TForm1::BtnSwitchClick() {
  bool open_failed = false;
  try {
    if (BtnSwitch->text() != QString::fromUtf8(kCaptionOpenPort)) {
      Comm1->Close();
      BtnSwitch->setText(QString::fromUtf8(kCaptionOpenPort));
      EnableSelectors(*this, true);
      ImageOn->hide();
      ImageOff->show();
    } else {
      // Only checked here; the rate used is the one Comm1 already holds.
      if (!ParseWholeNumber(ComboBox7->Text())) {
        ShowBaudWarning();
        ComboBox7->TypeFreely();  // the rate asked for is typed, whatever it begins with
        ComboBox7->setFocus();
        return;
      }
      Comm1->Open();
      BtnSwitch->setText(QString::fromUtf8(kCaptionClosePort));
      EnableSelectors(*this, false);
      ImageOff->hide();
      ImageOn->show();
      AppendLogLine(*Memo1, QString::fromUtf8(kLogPortOpened));
    }
  } catch (const std::exception&) {
    // Whatever the reason, the user sees the same box; the steps after the failing one are
    // skipped, so caption, selectors and lamps stay as they were.
    open_failed = true;
  }
  // Outside the catch block: the box runs its own event loop.
  if (open_failed) ShowPortError(this);
}

void TForm1::ComboBox6Change() { Comm1->SetCommName(ComboBox6->Text()); }

void TForm1::ComboBox7Change() {
  if (ComboBox7->Text() == QString::fromUtf8(kEnterBaudRateItem)) {
    ComboBox7->SetFixedList(false);
    // Digits stay as typed until Enter or leaving the field: a rate that begins like a listed
    // one (250000 like 2400, 1000000 like 1200) can be typed.
    ComboBox7->TypeFreely();
    ComboBox7->setFocus();
    return;
  }
  if (ComboBox7->ItemIndex() > 0) ComboBox7->SetFixedList(true);
  if (const auto rate = ParseWholeNumber(ComboBox7->Text())) Comm1->SetBaudRate(*rate);
}

void TForm1::ComboBox8Change() { Comm1->SetParity(ComboBox8->ItemIndex()); }
void TForm1::ComboBox9Change() { Comm1->SetByteSize(ComboBox9->ItemIndex()); }
void TForm1::ComboBox10Change() { Comm1->SetStopBits(ComboBox10->ItemIndex()); }

void TForm1::Button2Click() { ClearLog(*Memo1); }

void TForm1::SendFrame(const Bytes& frame) {
  ::SendFrame(BtnSwitch->text(), *Comm1, *Memo1, frame);
}
