// Handlers of the serial link: open/close, line settings, frame transmission, the log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <optional>
#include <string>

#include "app/activity_log.h"
#include "app/editable_selector.h"
#include "app/link_boxes.h"
#include "app/link_texts.h"
#include "app/tform1.h"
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

// The line of a failure: what happened and, when frames logged as sent never left, how many.
QString FailureLine(const LineFailure& failure) {
  QString reason =
      failure.state == LineState::kFailed ? QString::fromStdString(failure.reason) : QString();
  if (failure.frames_not_sent > 0) {
    if (!reason.isEmpty()) reason += QStringLiteral("；");
    reason += QString::fromUtf8(kLogFramesNotSentPrefix) +
              QString::number(failure.frames_not_sent) + QString::fromUtf8(kLogFramesNotSentSuffix);
  }
  const QString port_name = QString::fromStdString(failure.port_name);
  if (failure.state == LineState::kLost) return PortLine(kLogPortLostPrefix, port_name, reason);
  if (failure.state == LineState::kStalled) {
    return PortLine(kLogPortStalledPrefix, port_name, reason);
  }
  return PortLine(kLogPortFailedPrefix, port_name, reason);
}

// SendFrame's log: a frame of a reopened line on trial is the line keeper's until the line has
// taken it, every other frame is logged as sent at once.
class KeptLineFrameLog final : public FrameLog {
 public:
  KeptLineFrameLog(LineKeeper& keeper, QPlainTextEdit& log) : keeper_(keeper), log_(log) {}
  void FrameSent(const Bytes& frame) override {
    if (!keeper_.HoldTrialFrame(frame)) ActivityLog(log_).FrameSent(frame);
  }

 private:
  LineKeeper& keeper_;
  QPlainTextEdit& log_;
};

LineState StateAfter(LinkFault fault) {
  switch (fault) {
    case LinkFault::kDeviceGone:
      return LineState::kLost;
    case LinkFault::kStalled:
      return LineState::kStalled;
    case LinkFault::kLineError:
      break;
  }
  return LineState::kFailed;
}

}  // namespace

void TForm1::BtnSwitchClick() {
  std::optional<QString> open_failure;
  try {
    if (BtnSwitch->text() != QString::fromUtf8(kCaptionOpenPort)) {
      line_keeper_->Stop();
      Comm1->Close();
      BtnSwitch->setText(QString::fromUtf8(kCaptionOpenPort));
      EnableSelectors(*this, true);
      ImageOn->hide();
      ImageOff->show();
      console_.SetLineState(LineState::kClosed);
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
      console_.SetLineState(LineState::kOpen);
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

void TForm1::Comm1LinkFailed(const LinkFailure& failure) {
  // The lamp (following the line's state) tells the operator the box no longer hears the
  // console. Caption and selectors stay: closing and opening again is the way back, and the
  // line keeper also reopens the port by itself.
  line_keeper_->LineFailed({.port_name = failure.port_name.toStdString(),
                            .state = StateAfter(failure.fault),
                            .reason = failure.reason.toStdString(),
                            .frames_not_sent = failure.frames_not_sent});
}

void TForm1::Comm1Reappeared() { line_keeper_->PortPresent(); }

void TForm1::LineFailed(const LineFailure& failure) { AppendLogLine(*Memo1, FailureLine(failure)); }

void TForm1::ReopenFailed(const std::string& reason) {
  AppendLogLine(
      *Memo1, PortLine(kLogReopenFailedPrefix, Comm1->CommName(), QString::fromStdString(reason)));
}

void TForm1::FrameSent(const Bytes& frame) { ActivityLog(*Memo1).FrameSent(frame); }

void TForm1::LineBack() { AppendLogLine(*Memo1, PortLine(kLogPortBackPrefix, Comm1->CommName())); }

void TForm1::SendFrame(const Bytes& frame) {
  KeptLineFrameLog log(*line_keeper_, *Memo1);
  ::SendFrame(BtnSwitch->text() == QString::fromUtf8(kCaptionClosePort), *Comm1, log, frame);
}
