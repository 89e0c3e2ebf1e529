// The line keeper's rules, with no window, no port and no real timer: each row is what happens
// to the line (it fails, its port is there again, it takes its bytes or not) and what the
// operator does, and the exact trail that must follow: the line's closes and opens, the watch,
// the put-back's timer, the frames on the wire, the log and the line's states.
#include "console/line_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/channel_console.h"
#include "console/pacing.h"
#include "tests/console/console_trail.h"
#include "tests/support/test_names.h"

namespace {

// What the watch and the put-back's timer do, into the trail.
class FakeWatch final : public PortWatch {
 public:
  // Holds a reference to the rig's trail, so its entries fall in order among those of the timer,
  // the line and the log, and one comparison checks the order across them.
  explicit FakeWatch(Trail& trail) : trail_(trail) {}
  // LookFor and Retry differ only in the entry they leave. That entry is how a row tells a lost
  // line, which is looked for, from a stalled or failed one, which is retried.
  void LookFor(const std::string& port_name) override {
    trail_.push_back("look for " + port_name);
    watching = true;
  }
  void Retry(const std::string& port_name) override {
    trail_.push_back("retry " + port_name);
    watching = true;
  }
  // Leaves an entry only if the watch was running, so a keeper that stops an idle watch does not
  // disturb the expected trail. The flag is cleared either way.
  void Stop() override {
    if (watching) trail_.push_back("watch stop");
    watching = false;
  }
  // Public because the rig reads it: a look reaches the keeper only while this is true, as a
  // stopped watch would find nothing.
  bool watching = false;

 private:
  Trail& trail_;
};

// A timer that runs by hand. The step stays set after each pass, so it repeats until Stop, and the
// interval is only noted, never waited for.
class FakeTimer final : public StepTimer {
 public:
  explicit FakeTimer(Trail& trail) : trail_(trail) {}
  void Start(int interval_ms, std::function<void()> step) override {
    trail_.push_back("timer " + std::to_string(interval_ms));
    step_ = std::move(step);
  }
  // An empty step_ is the idle state. Stopping an idle timer leaves no entry, so "timer stop" in a
  // trail means that a trial or a put-back really was running.
  void Stop() override {
    if (step_) trail_.push_back("timer stop");
    step_ = nullptr;
  }
  bool IsActive() const override { return step_ != nullptr; }
  // The interval passes.
  void Pass() {
    if (!step_) return;
    // The copy keeps the running function alive. The tick that ends the trial starts the timer
    // again with interval 0, which assigns over step_; calling step_ directly would destroy the
    // function, with its captures, while it is still executing.
    const std::function<void()> step = step_;  // a step may start the timer anew
    step();
  }

 private:
  Trail& trail_;
  std::function<void()> step_;
};

// The keeper with everything it is handed played by the rig, into one trail. The line takes
// what is written at once unless told otherwise; a frame is on the wire only while the line is
// open and has not failed, as the window's link writes it.
class KeeperRig final : private FrameSink,
                        private ConsoleObserver,
                        private ReopenableLine,
                        private LineKeeperLog {
 public:
  // The time source is played too: waiting until a moment just moves now_ forward to it, and max
  // keeps a moment already past from turning time back. Paced sends therefore finish at once in
  // real time.
  explicit KeeperRig(std::map<int, int> stored)
      : store_(std::move(stored)),
        clock_(PacingClock::TimeSource{
            [this] { return now_; },
            [this](PacingClock::Clock::time_point end) { now_ = std::max(now_, end); }}) {
    // The rig observes before the state is set, so this first change can reach the trail as well.
    // The test clears the trail after setup, which keeps it out of the comparison.
    console.AddObserver(this);
    console.SetLineState(LineState::kOpen);
  }

  // The open line fails: its owner tells the keeper.
  void Fail(LineState state, int frames_not_sent = 0, std::string reason = {}) {
    // Set before the keeper is told, so that HasFailed already answers true and Send drops frames
    // while the keeper handles the failure. It stays set until Close.
    failed_ = true;
    keeper.LineFailed({"COM3", state, std::move(reason), frames_not_sent});
  }
  // A look of the watch finds the port there.
  void Look() {
    // Without a running watch the look does nothing. This is what lets rows add a Look after the
    // operator's close, or with reopening turned off, and still expect no further entry.
    if (watch_.watching) keeper.PortPresent();
  }
  void Tick() { timer_.Pass(); }
  void TickUntilIdle() {
    // The cap of 100 ends the loop when a step never stops the timer, as could happen in a trial
    // whose line takes nothing. The row then fails on its trail instead of hanging.
    for (int ticks = 0; timer_.IsActive() && ticks < 100; ++ticks) Tick();
  }
  // The next opens fail with reason; an empty reason lets them work again.
  void RefuseOpen(std::string reason) { refusal_ = std::move(reason); }
  // The line keeps what is written to it, or takes it (and what it kept).
  void TakeNothing() { taking_ = false; }
  // Everything kept counts as taken at once. With the 6-byte channel count frame and one 8-byte
  // fader frame waiting, unsent_ goes from 14 to 0, and the next tick can end the trial.
  void TakeAgain() {
    taking_ = true;
    unsent_ = 0;
  }
  // The line gives up on its own (its word on it comes with Fail).
  void GiveUp() { failed_ = true; }

  // Declared ahead of the watch and the timer, which hold references to it. Members are destroyed
  // in reverse order, so the trail also outlives the keeper and everything else that writes to it.
  Trail trail;

 private:
  void Note(std::string what) { trail.push_back(std::move(what)); }

  // FrameSink: the window's SendFrame over the link.
  void Send(const Bytes& frame) override {
    // A frame for a closed or failed line vanishes without an entry, so a "wire" entry proves that
    // the line was usable at that moment.
    if (!open_ || failed_) return;
    Note("wire " + SpacedHex(frame));
    if (!taking_) unsent_ += static_cast<long long>(frame.size());
    // The keeper says whether this frame is the one on trial. If so, its log line is withheld here
    // and comes later through FrameSent, once the line has taken it; any other frame is logged
    // right after its wire entry.
    if (!keeper.HoldTrialFrame(frame)) Note("log sent " + SpacedHex(frame));
  }
  void LineStateChanged(LineState state) override {
    Note("state " + std::string(LineStateName(state)));
  }

  // Resets the failure and the unsent count along with the open flag. Open does not clear failed_,
  // so reopening without this close would leave a line on which Send drops every frame.
  void Close() override {
    Note("close");
    open_ = false;
    failed_ = false;
    unsent_ = 0;
  }
  void Open() override {
    // A refusal throws before open_ is set, so after the close that came first the line stays
    // closed. The exception's text is the reason the keeper passes to ReopenFailed.
    if (!refusal_.empty()) {
      Note("open refused");
      throw std::runtime_error(refusal_);
    }
    Note("open");
    open_ = true;
  }
  bool HasFailed() const override { return failed_; }
  long long UnsentBytes() const override { return unsent_; }
  std::string Name() const override { return "COM3"; }

  // Builds one entry with its optional parts: state failed, reason "I/O error" and 2 frames give
  // "log failed COM3 (I/O error), 2 not sent". An empty reason or a count of 0 leaves its part
  // out.
  void LineFailed(const LineFailure& failure) override {
    std::string line = "log " + std::string(LineStateName(failure.state)) + " " + failure.port_name;
    if (!failure.reason.empty()) line += " (" + failure.reason + ")";
    if (failure.frames_not_sent > 0) {
      line += ", " + std::to_string(failure.frames_not_sent) + " not sent";
    }
    Note(line);
  }
  void ReopenFailed(const std::string& reason) override { Note("log reopen failed " + reason); }
  void FrameSent(const Bytes& frame) override { Note("log sent " + SpacedHex(frame)); }
  void LineBack() override { Note("log back"); }

  RecordingStore store_;
  // Test time, moved only by the clock's own waits, so no row depends on how fast the machine
  // runs.
  PacingClock::Clock::time_point now_{std::chrono::hours(100)};
  PacingClock clock_;
  FakeWatch watch_{trail};
  FakeTimer timer_{trail};
  bool open_ = true;
  bool failed_ = false;
  bool taking_ = true;
  long long unsent_ = 0;
  std::string refusal_;

 public:
  // The console and the keeper come last because they are handed the members above and the rig
  // itself. The rig's bases are private, so *this converts to them only inside the class.
  ChannelConsole console{store_, *this, clock_};
  LineKeeper keeper{console, *this, watch_, timer_, *this};
};

using Steps = std::function<void(KeeperRig&)>;

// One scenario and its whole expected trail. The steps run in order on a fresh rig, so a row
// depends on no other row.
struct KeeperRow {
  const char* what;
  std::map<int, int> stored;  // channel -> position; every other channel at rest
  Steps setup;                // not recorded
  Steps steps;
  Trail trail;
};

void PrintTo(const KeeperRow& row, std::ostream* out) { *out << row.what; }

// The selections the put-back sends first: 512 channels, 90 us break, 10 us mark after break.
void Selected(KeeperRig& rig) { rig.console.Restore({.mark_after_break_index = 0}); }
// None selected: the put-back sends no setting.
void NoneSelected(KeeperRig& rig) {
  // Each index is -1 for no selection. With no stored channel lit either, the put-back is empty:
  // the trial has no frame to wait for, and its first tick already reports the line back.
  rig.console.Restore({.channel_count_index = -1, .break_index = -1, .mark_after_break_index = -1});
}

// Captures the steps by value, since the returned function is kept in the table long after the
// argument is gone. The result is a Steps itself, so sequences such as LostAndOnTrial nest inside
// longer ones.
Steps Then(std::vector<Steps> steps) {
  return [steps](KeeperRig& rig) {
    for (const Steps& step : steps) step(rig);
  };
}
Steps Fail(LineState state, int frames_not_sent = 0, std::string reason = {}) {
  return [=](KeeperRig& rig) { rig.Fail(state, frames_not_sent, reason); };
}
Steps Look() {
  return [](KeeperRig& rig) { rig.Look(); };
}
Steps Tick() {
  return [](KeeperRig& rig) { rig.Tick(); };
}
Steps TickUntilIdle() {
  return [](KeeperRig& rig) { rig.TickUntilIdle(); };
}
// Only the keeper is stopped; the rig's line stays as it was. During a trial or put-back it is
// still open, so a step that ran on would show up as an extra "wire" entry.
Steps OperatorCloses() {
  return [](KeeperRig& rig) { rig.keeper.Stop(); };
}
Steps Refuse(std::string reason) {
  return [reason](KeeperRig& rig) { rig.RefuseOpen(reason); };
}
Steps TakeNothing() {
  return [](KeeperRig& rig) { rig.TakeNothing(); };
}
Steps TakeAgain() {
  return [](KeeperRig& rig) { rig.TakeAgain(); };
}
// Unlike Fail, this leaves the keeper untold: it can learn of the failure only by asking
// HasFailed. The tick that follows in the table must leave no entry, as the owner's word comes
// afterwards.
Steps GiveUp() {
  return [](KeeperRig& rig) { rig.GiveUp(); };
}
// Faders count from 0 and the level is 255 minus the position: fader 0 at position 100 on the
// first page sends channel 1 at 155, which is 9B in the frame.
Steps Move(int fader, int position) {
  return [=](KeeperRig& rig) { rig.console.MoveFader(fader, position); };
}
Steps Off() {
  return [](KeeperRig& rig) { rig.keeper.SetAutoReconnect(false); };
}
// Lost, back, on trial with the put-back's first frame handed over.
Steps LostAndOnTrial() { return Then({Fail(LineState::kLost), Look(), Tick()}); }

// The put-back's frames in the order they must leave: channel count, break, mark after break, then
// the lit channels in ascending order. The channel count goes first and so is the frame on trial.
const char kChannelCount[] = "AC 25 26 0B 02 0D";
const char kBreak[] = "AC 25 26 0E 09 0D";
const char kMark[] = "AC 25 26 0F 01 0D";
const char kChannel3Full[] = "AC 25 26 0A 00 03 FF 0D";
const char kChannel1At155[] = "AC 25 26 0A 00 01 9B 0D";  // fader 1 at position 100

std::string Wire(const char* frame) { return std::string("wire ") + frame; }
std::string Logged(const char* frame) { return std::string("log sent ") + frame; }

// The trail of a lost line from its failure to its reopen, the first frame handed over.
Trail LostUntilTrialFrame() {
  // There is no "log sent" entry after the wire entry: the frame is still on trial. "watch stop"
  // is missing too, because the watch runs on until the trial succeeds, so a failed trial needs no
  // new "look for" or "retry".
  return {"log lost COM3", "state lost", "look for COM3", "state reopening",
          "close",         "open",       "timer 5",       Wire(kChannelCount)};
}
// Takes the first trail by value and extends that copy, so shared trails such as kBackAndPutBack
// can be used in many rows unchanged.
Trail Plus(Trail first, const Trail& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}
// From the first frame's being taken to the end of the put-back of channel 3.
const Trail kBackAndPutBack = {"watch stop",
                               Logged(kChannelCount),
                               "log back",
                               "state reopened",
                               "timer 0",
                               Wire(kBreak),
                               Logged(kBreak),
                               Wire(kMark),
                               Logged(kMark),
                               Wire(kChannel3Full),
                               Logged(kChannel3Full),
                               "timer stop"};

// Must stay below kBackAndPutBack, which the rows copy while the table is built: objects at
// namespace scope in one file are initialised in the order of their definitions. Where a trial
// fails, its own frame is taken off the count: 2 frames not sent, one of them the trial's, are
// logged as 1.
const KeeperRow kRows[] = {
    {"device gone and back: reopened, back once the first frame is taken, every lit channel put "
     "back",
     {{3, 0}},
     Selected,
     Then({LostAndOnTrial(), TickUntilIdle()}),
     Plus(LostUntilTrialFrame(), kBackAndPutBack)},
    {"stalled: tried again with the retry, and put back alike",
     {{3, 0}},
     Selected,
     Then({Fail(LineState::kStalled), Look(), TickUntilIdle()}),
     Plus({"log stalled COM3", "state stalled", "retry COM3", "state reopening", "close", "open",
           "timer 5", Wire(kChannelCount)},
          kBackAndPutBack)},
    {"failed with the system's reason: tried again with the retry",
     {},
     NoneSelected,
     Then({Fail(LineState::kFailed, 2, "I/O error"), Look(), TickUntilIdle()}),
     {"log failed COM3 (I/O error), 2 not sent", "state failed", "retry COM3", "state reopening",
      "close", "open", "timer 5", "watch stop", "log back", "state reopened", "timer 0",
      "timer stop"}},
    {"nothing to put back: the open alone is the try",
     {},
     NoneSelected,
     Then({Fail(LineState::kLost), Look(), TickUntilIdle()}),
     {"log lost COM3", "state lost", "look for COM3", "state reopening", "close", "open", "timer 5",
      "watch stop", "log back", "state reopened", "timer 0", "timer stop"}},
    {"reopening turned off: the failure is logged and nothing is watched",
     {{3, 0}},
     Selected,
     Then({Off(), Fail(LineState::kLost), Look(), TickUntilIdle()}),
     {"log lost COM3", "state lost"}},
    {"reopening turned off, a stalled line alike",
     {},
     Selected,
     Then({Off(), Fail(LineState::kStalled), Look()}),
     {"log stalled COM3", "state stalled"}},
    {"the operator closes while the port is away: the watch ends",
     {},
     Selected,
     Then({Fail(LineState::kLost), OperatorCloses(), Look(), Tick()}),
     {"log lost COM3", "state lost", "look for COM3", "state reopening", "watch stop"}},
    {"the operator closes during the trial: the put-back ends, its frame never logged",
     {{3, 0}},
     Selected,
     Then({LostAndOnTrial(), OperatorCloses(), TickUntilIdle()}),
     Plus(LostUntilTrialFrame(), {"watch stop", "timer stop"})},
    {"the operator closes during the put-back: it ends there",
     {{3, 0}},
     Selected,
     Then({LostAndOnTrial(), Tick(), OperatorCloses(), TickUntilIdle()}),
     Plus(LostUntilTrialFrame(), {"watch stop", Logged(kChannelCount), "log back", "state reopened",
                                  "timer 0", Wire(kBreak), Logged(kBreak), "timer stop"})},
    {"back but refusing: each reason said once, then the open that works",
     {},
     NoneSelected,
     Then({Fail(LineState::kLost), Refuse("busy"), Look(), Look(), Refuse("no such device"), Look(),
           Look(), Refuse(""), Look(), TickUntilIdle()}),
     {"log lost COM3",
      "state lost",
      "look for COM3",
      "state reopening",
      "close",
      "open refused",
      "log reopen failed busy",
      "close",
      "open refused",
      "close",
      "open refused",
      "log reopen failed no such device",
      "close",
      "open refused",
      "close",
      "open",
      "timer 5",
      "watch stop",
      "log back",
      "state reopened",
      "timer 0",
      "timer stop"}},
    {"a reason said before a loss is said again after the next loss",
     {},
     NoneSelected,
     Then({Fail(LineState::kLost), Refuse("busy"), Look(), Refuse(""), Look(), TickUntilIdle(),
           Fail(LineState::kLost), Refuse("busy"), Look()}),
     {"log lost COM3",
      "state lost",
      "look for COM3",
      "state reopening",
      "close",
      "open refused",
      "log reopen failed busy",
      "close",
      "open",
      "timer 5",
      "watch stop",
      "log back",
      "state reopened",
      "timer 0",
      "timer stop",
      "log lost COM3",
      "state lost",
      "look for COM3",
      "state reopening",
      "close",
      "open refused",
      "log reopen failed busy"}},
    {"the trial's line takes nothing and fails: one more try, its frame never logged, then back",
     {{3, 0}},
     Selected,
     Then({TakeNothing(), LostAndOnTrial(), Tick(), Tick(), GiveUp(), Tick(),
           Fail(LineState::kStalled, 1), TakeAgain(), Look(), Tick(), TickUntilIdle()}),
     Plus(Plus(LostUntilTrialFrame(),
               {"timer stop", "close", "open", "timer 5", Wire(kChannelCount)}),
          kBackAndPutBack)},
    {"the trial fails with the operator's frames: those are counted, the trial's frame is not",
     {{3, 0}},
     Selected,
     Then({TakeNothing(), LostAndOnTrial(), Move(0, 100), Fail(LineState::kStalled, 2)}),
     Plus(LostUntilTrialFrame(), {Wire(kChannel1At155), Logged(kChannel1At155), "timer stop",
                                  "log stalled COM3, 1 not sent"})},
    {"the trial fails before its first frame: every frame lost is the operator's",
     {{3, 0}},
     Selected,
     Then({Fail(LineState::kLost), Look(), Fail(LineState::kLost, 1)}),
     {"log lost COM3", "state lost", "look for COM3", "state reopening", "close", "open", "timer 5",
      "timer stop", "log lost COM3, 1 not sent"}},
    {"a look during the trial leaves the trial alone",
     {{3, 0}},
     Selected,
     Then({TakeNothing(), LostAndOnTrial(), Look(), Look(), TakeAgain(), TickUntilIdle()}),
     Plus(LostUntilTrialFrame(), kBackAndPutBack)},
    {"a fader moved during the trial is logged at once, the trial's frame once taken, and the "
     "channel put back as it stands",
     {{3, 0}},
     Selected,
     Then({TakeNothing(), LostAndOnTrial(), Move(0, 100), Tick(), TakeAgain(), TickUntilIdle()}),
     Plus(LostUntilTrialFrame(),
          {Wire(kChannel1At155), Logged(kChannel1At155), "watch stop", Logged(kChannelCount),
           "log back", "state reopened", "timer 0", Wire(kBreak), Logged(kBreak), Wire(kMark),
           Logged(kMark), Wire(kChannel1At155), Logged(kChannel1At155), Wire(kChannel3Full),
           Logged(kChannel3Full), "timer stop"})},
    {"lost again during the put-back: the put-back ends and the watch starts over",
     {{3, 0}},
     Selected,
     Then({LostAndOnTrial(), Tick(), Fail(LineState::kLost)}),
     Plus(LostUntilTrialFrame(),
          {"watch stop", Logged(kChannelCount), "log back", "state reopened", "timer 0",
           Wire(kBreak), Logged(kBreak), "timer stop", "log lost COM3", "state lost",
           "look for COM3", "state reopening"})},
};

class LineKeeperTest : public testing::TestWithParam<KeeperRow> {};

// Each row gets its own rig, which starts with an open line that has not failed and takes its
// bytes.
TEST_P(LineKeeperTest, ReopensAndPutsTheBoxBack) {
  const KeeperRow& row = GetParam();
  KeeperRig rig(row.stored);
  row.setup(rig);
  // Drops what construction and setup left behind, so the expected trails begin with the first
  // step.
  rig.trail.clear();
  row.steps(rig);
  // Compares the whole trail, so an extra, missing or misplaced entry fails the row, including a
  // repeated log line or a second stop.
  EXPECT_EQ(rig.trail, row.trail);
}

INSTANTIATE_TEST_SUITE_P(Table, LineKeeperTest, testing::ValuesIn(kRows), NameFromWhat());

}  // namespace
