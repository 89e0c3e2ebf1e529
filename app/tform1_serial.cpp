// Handlers of the serial link: open/close, line settings, frame transmission, the log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <optional>

#include "app/activity_log.h"
#include "app/editable_selector.h"
#include "app/link_boxes.h"
#include "app/link_texts.h"
#include "app/tform1.h"
#include "serial/reconnect_watch.h"
#include "serial/send_frame.h"
#include "serial/serial_link.h"
#include "settings/whole_number.h"

namespace {

void EnableSelectors(TForm1& form, bool enabled) {
  for (EditableSelector* selector :
       {form.ComboBox6, form.ComboBox7, form.ComboBox8, form.ComboBox9, form.ComboBox10}) {
    selector->setEnabled(enabled);
  }
}

// A log line: prefix, the port's name and, unless empty, the reason in full-width brackets.
QString PortLine(const char* prefix, const QString& port_name, const QString& reason = {}) {
  QString line = QString::fromUtf8(prefix) + port_name;
  if (!reason.isEmpty()) line += QStringLiteral("（%1）").arg(reason);
  return line;
}

}  // namespace

void TForm1::BtnSwitchClick() {
  std::optional<QString> open_failure;
  try {
    if (BtnSwitch->text() != QString::fromUtf8(kCaptionOpenPort)) {
      StopReconnecting();
      Comm1->Close();
      BtnSwitch->setText(QString::fromUtf8(kCaptionOpenPort));
      EnableSelectors(*this, true);
      ImageOn->hide();
      ImageOff->show();
    } else {
      // Only checked here; the rate used is the one Comm1 already holds.
      if (!ParseWholeNumber(ComboBox7->Text().toStdString())) {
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
  } catch (const std::exception& failure) {
    // Whatever the reason, the user sees the same box; the steps after the failing one are
    // skipped, so caption, selectors and lamps stay as they were.
    open_failure = QString::fromUtf8(failure.what());
  }
  // Outside the catch block: the box runs its own event loop.
  if (open_failure) {
    // The box cannot tell a mistyped name from a busy port; the log line can.
    AppendLogLine(*Memo1, PortLine(kLogOpenFailedPrefix, Comm1->CommName(), *open_failure));
    ShowPortError(this);
  }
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
  if (const auto rate = ParseWholeNumber(ComboBox7->Text().toStdString()))
    Comm1->SetBaudRate(*rate);
}

void TForm1::ComboBox8Change() { Comm1->SetParity(ComboBox8->ItemIndex()); }
void TForm1::ComboBox9Change() { Comm1->SetByteSize(ComboBox9->ItemIndex()); }
void TForm1::ComboBox10Change() { Comm1->SetStopBits(ComboBox10->ItemIndex()); }

void TForm1::Button2Click() { ClearLog(*Memo1); }

void TForm1::StopReconnecting() {
  reconnect_watch_->Stop();
  line_restore_timer_.stop();
  console_.CancelLineRestore();
}

void TForm1::Comm1LinkFailed(const LinkFailure& failure) {
  StopReconnecting();
  // The lamp tells the operator the box no longer hears the console. Caption and selectors
  // stay: closing and opening again is the way back, and a device that went away (a cable
  // pulled) is also watched for, to be reopened as soon as it is back. A line that keeps failing
  // while its device stays would only fail again.
  ImageOn->hide();
  ImageOff->show();
  AppendLogLine(*Memo1, failure.fault == LinkFault::kDeviceGone
                            ? PortLine(kLogPortLostPrefix, failure.port_name)
                            : PortLine(kLogPortFailedPrefix, failure.port_name, failure.reason));
  if (auto_reconnect_ && failure.fault == LinkFault::kDeviceGone) {
    reopen_failure_.clear();
    reconnect_watch_->Start(Comm1->CommName());
  }
}

void TForm1::Comm1Reappeared() {
  try {
    Comm1->Close();  // what is left of the open that failed
    Comm1->Open();   // with the settings it had: the selectors are locked while open
  } catch (const std::exception& failure) {
    // Back but busy, or refusing the settings: said once, and the watch tries again.
    const QString reason = QString::fromUtf8(failure.what());
    if (reason != reopen_failure_) {
      reopen_failure_ = reason;
      AppendLogLine(*Memo1, PortLine(kLogReopenFailedPrefix, Comm1->CommName(), reason));
    }
    return;
  }
  reconnect_watch_->Stop();
  ImageOff->hide();
  ImageOn->show();
  AppendLogLine(*Memo1, PortLine(kLogPortBackPrefix, Comm1->CommName()));
  // The box may have lost its power: what the screen shows goes out again, step by step, with
  // the window working in between.
  console_.BeginLineRestore();
  line_restore_timer_.start(0);
}

void TForm1::SendFrame(const Bytes& frame) {
  ActivityLog log(*Memo1);
  ::SendFrame(BtnSwitch->text() == QString::fromUtf8(kCaptionClosePort), *Comm1, log, frame);
}
