#include "console/line_keeper.h"

#include <exception>

#include "console/channel_console.h"

LineKeeper::LineKeeper(ChannelConsole& console, ReopenableLine& line, PortWatch& watch,
                       StepTimer& timer, LineKeeperLog& log)
    : console_(console), line_(line), watch_(watch), timer_(timer), log_(log) {}

void LineKeeper::Stop() {
  watch_.Stop();
  EndTrial();
}

void LineKeeper::EndTrial() {
  timer_.Stop();
  console_.CancelLineRestore();
  on_trial_ = false;
  trial_frame_.reset();
}

void LineKeeper::LineFailed(const LineFailure& failure) {
  // A reopened line that fails before it has taken a frame is one more try that did not work:
  // the watch goes on, and the log has said so already, unless frames the operator sent
  // meanwhile were lost with it.
  if (on_trial_) {
    LineFailure operators = failure;
    operators.frames_not_sent -= trial_frame_ ? 1 : 0;
    EndTrial();
    if (operators.frames_not_sent > 0) log_.LineFailed(operators);
    return;
  }
  Stop();
  log_.LineFailed(failure);
  console_.SetLineState(failure.state);
  if (!auto_reconnect_) return;
  reopen_failure_.clear();
  if (failure.state == LineState::kLost) {
    watch_.LookFor(line_.Name());
  } else {
    watch_.Retry(line_.Name());
  }
  console_.SetLineState(LineState::kReopening);
}

void LineKeeper::PortPresent() {
  if (on_trial_) return;  // the last reopen is still being tried
  try {
    line_.Close();  // what is left of the open that failed
    line_.Open();   // with the settings it had
  } catch (const std::exception& failure) {
    // Back but busy, or refusing the settings: said once, and the watch tries again.
    const std::string reason = failure.what();
    if (reason != reopen_failure_) {
      reopen_failure_ = reason;
      log_.ReopenFailed(reason);
    }
    return;
  }
  // The box may have lost its power: what the screen shows goes out again, step by step. The
  // line counts as back once it has taken the first frame.
  on_trial_ = true;
  trial_frame_.reset();
  console_.BeginLineRestore();
  timer_.Start(kTrialLookMs, [this] { Step(); });
}

bool LineKeeper::HoldTrialFrame(const Bytes& frame) {
  if (!holding_trial_frame_) return false;
  trial_frame_ = frame;
  return true;
}

void LineKeeper::Step() {
  if (on_trial_) {
    // Not taken yet, or failed (the line's word on it is on its way): look again.
    if (line_.HasFailed() || line_.UnsentBytes() > 0) return;
    if (trial_frame_) ConfirmReopen();
  }
  holding_trial_frame_ = on_trial_;
  bool sent = false;
  try {
    sent = console_.LineRestoreStep();
  } catch (...) {
    holding_trial_frame_ = false;
    throw;
  }
  holding_trial_frame_ = false;
  // Nothing to send: the open is all there is to try.
  if (on_trial_ && !sent) ConfirmReopen();
  if (!sent) timer_.Stop();
}

void LineKeeper::ConfirmReopen() {
  on_trial_ = false;
  watch_.Stop();
  if (trial_frame_) log_.FrameSent(*trial_frame_);
  trial_frame_.reset();
  log_.LineBack();
  console_.SetLineState(LineState::kReopened);
  if (timer_.IsActive()) timer_.Start(0, [this] { Step(); });
}
