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

// The line of a failure: what happened and, when frames logged as sent never left, how many.
QString FailureLine(const LinkFailure& failure) {
  QString reason = failure.fault == LinkFault::kLineError ? failure.reason : QString();
  if (failure.frames_not_sent > 0) {
    if (!reason.isEmpty()) reason += QStringLiteral("；");
    reason += QString::fromUtf8(kLogFramesNotSentPrefix) +
              QString::number(failure.frames_not_sent) + QString::fromUtf8(kLogFramesNotSentSuffix);
  }
  switch (failure.fault) {
    case LinkFault::kDeviceGone:
      return PortLine(kLogPortLostPrefix, failure.port_name, reason);
    case LinkFault::kStalled:
      return PortLine(kLogPortStalledPrefix, failure.port_name, reason);
    case LinkFault::kLineError:
      break;
  }
  return PortLine(kLogPortFailedPrefix, failure.port_name, reason);
}

// How often a reopened line on trial is looked at, to see whether it took its first frame.
constexpr int kTrialLookMs = 5;

// Keeps the frame SendFrame would log, for a line on trial: its line is written once the line
// has taken it, so that a try that fails leaves no frame logged as sent.
class HeldFrameLog final : public FrameLog {
 public:
  explicit HeldFrameLog(std::optional<Bytes>& held) : held_(held) {}
  void FrameSent(const Bytes& frame) override { held_ = frame; }

 private:
  std::optional<Bytes>& held_;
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
      StopReconnecting();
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

void TForm1::StopReconnecting() {
  reconnect_watch_->Stop();
  EndReopenTrial();
}

void TForm1::EndReopenTrial() {
  line_restore_timer_.stop();
  console_.CancelLineRestore();
  reopen_on_trial_ = false;
  trial_frame_.reset();
}

void TForm1::Comm1LinkFailed(const LinkFailure& failure) {
  // A reopened line that fails before it has taken a frame is one more try that did not work:
  // the watch goes on, and the log has said so already, unless frames the operator sent
  // meanwhile were lost with it.
  if (reopen_on_trial_) {
    LinkFailure operators = failure;
    operators.frames_not_sent -= trial_frame_ ? 1 : 0;
    EndReopenTrial();
    if (operators.frames_not_sent > 0) AppendLogLine(*Memo1, FailureLine(operators));
    return;
  }
  StopReconnecting();
  // The lamp (following the line's state) tells the operator the box no longer hears the
  // console. Caption and selectors stay: closing and opening again is the way back, and the
  // console also reopens the port by itself: a device that went away as soon as it is back, a
  // line that stopped taking bytes or kept failing a few seconds apart.
  AppendLogLine(*Memo1, FailureLine(failure));
  console_.SetLineState(StateAfter(failure.fault));
  if (!auto_reconnect_) return;
  reopen_failure_.clear();
  if (failure.fault == LinkFault::kDeviceGone) {
    reconnect_watch_->Start(Comm1->CommName());
  } else {
    reconnect_watch_->StartRetrying(Comm1->CommName());
  }
  console_.SetLineState(LineState::kReopening);
}

void TForm1::Comm1Reappeared() {
  if (reopen_on_trial_) return;  // the last reopen is still being tried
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
  // The box may have lost its power: what the screen shows goes out again, step by step, with
  // the window working in between. The line counts as back once it has taken the first frame.
  reopen_on_trial_ = true;
  trial_frame_.reset();
  console_.BeginLineRestore();
  line_restore_timer_.start(kTrialLookMs);
}

void TForm1::LineRestoreTick() {
  if (reopen_on_trial_) {
    // Not taken yet, or failed (the link's word on it is on its way): look again.
    if (Comm1->HasFailed() || Comm1->UnsentBytes() > 0) return;
    if (trial_frame_) ConfirmReopen();
  }
  holding_trial_frame_ = reopen_on_trial_;
  bool sent = false;
  try {
    sent = console_.LineRestoreStep();
  } catch (...) {
    holding_trial_frame_ = false;
    throw;
  }
  holding_trial_frame_ = false;
  // Nothing to send: the open is all there is to try.
  if (reopen_on_trial_ && !sent) ConfirmReopen();
  if (!sent) line_restore_timer_.stop();
}

void TForm1::ConfirmReopen() {
  reopen_on_trial_ = false;
  reconnect_watch_->Stop();
  if (trial_frame_) ActivityLog(*Memo1).FrameSent(*trial_frame_);
  trial_frame_.reset();
  AppendLogLine(*Memo1, PortLine(kLogPortBackPrefix, Comm1->CommName()));
  console_.SetLineState(LineState::kReopened);
  if (line_restore_timer_.isActive()) line_restore_timer_.start(0);
}

void TForm1::SendFrame(const Bytes& frame) {
  ActivityLog activity_log(*Memo1);
  HeldFrameLog held(trial_frame_);
  FrameLog& log = holding_trial_frame_ ? static_cast<FrameLog&>(held) : activity_log;
  ::SendFrame(BtnSwitch->text() == QString::fromUtf8(kCaptionClosePort), *Comm1, log, frame);
}
