#pragma once
// Keeps the line to the box: a line that failed while open is reopened by the console itself,
// with the settings it had, and the box is put back as the screen shows it. A device that went
// away is watched for until it is back; a line that stalled or kept failing while its device
// stayed is tried again a few seconds apart. Unless reopening is turned off, or the operator
// closed the line.
//
// A reopened line is on trial until it has taken the put-back's first frame: a line that opens
// and fails again before that is one more try that did not work, and the frame it was given is
// not logged as sent. The put-back goes out one paced frame per step of the timer, so that the
// surface works in between.
//
// Every state change (lost, stalled or failed, then reopening, then reopened) is set on the
// console, which tells each observer once. Runs on the surface's thread.

#include <optional>
#include <string>

#include "console/line_keeper_log.h"
#include "console/port_watch.h"
#include "console/reopenable_line.h"
#include "console/step_timer.h"
#include "protocol/hex.h"

class ChannelConsole;

class LineKeeper {
 public:
  // How often a reopened line on trial is looked at, to see whether it took its first frame.
  static constexpr int kTrialLookMs = 5;

  LineKeeper(ChannelConsole& console, ReopenableLine& line, PortWatch& watch, StepTimer& timer,
             LineKeeperLog& log);
  LineKeeper(const LineKeeper&) = delete;
  LineKeeper& operator=(const LineKeeper&) = delete;

  // Whether a line that failed is reopened at all (on unless the settings turn it off).
  void SetAutoReconnect(bool on) { auto_reconnect_ = on; }

  // The open line failed (told once per open).
  void LineFailed(const LineFailure& failure);
  // The watch found the port there.
  void PortPresent();
  // The operator closes the line: no more reopening, no put-back.
  void Stop();

  // The line took frame. A frame of the trial is kept until the line is seen to take it, and
  // logged then: true. Any other is the surface's to log: false.
  bool HoldTrialFrame(const Bytes& frame);

 private:
  // One step of the put-back; on a line on trial, first the wait for it to take a frame.
  void Step();
  void ConfirmReopen();
  // Ends the put-back, and the trial of a reopened line.
  void EndTrial();

  ChannelConsole& console_;
  ReopenableLine& line_;
  PortWatch& watch_;
  StepTimer& timer_;
  LineKeeperLog& log_;

  bool auto_reconnect_ = true;
  std::string reopen_failure_;  // the last reopen's reason, logged once
  // Reopened, and not yet seen to take a frame.
  bool on_trial_ = false;
  // The first frame the line on trial took, logged once it has left.
  std::optional<Bytes> trial_frame_;
  bool holding_trial_frame_ = false;  // a step of the trial is sending
};
