#pragma once
// The channel console: sixteen faders over 512 channels in 32 pages, the DMX line settings and
// clear-all. It holds the rules every surface shares (the window, a remote, a fader box): what a
// move sends and stores, when the box is paced, what a page switch loads, what a failed store
// does. It shows nothing; surfaces call its operations and mirror what it tells its observers.
// Everything runs on the caller's thread, which the pacing waits block.

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "console/channel_layout.h"
#include "console/fade_scheduler.h"
#include "console/line_restore.h"
#include "console/line_state.h"
#include "console/look_store.h"
#include "console/move_coalescer.h"
#include "console/output_stage.h"
#include "console/step_timer.h"
#include "protocol/hex.h"

class PacingClock;

// Where channel positions are kept.
class LevelStore {
 public:
  virtual ~LevelStore() = default;
  // The stored position of channel 1..512, as stored (the console clamps it); the rest
  // position when none is stored.
  virtual int ReadPosition(int channel) const = 0;
  // ReadPosition of every channel, channel n at index n - 1, in one go where the store can.
  virtual std::vector<int> ReadAllPositions() const {
    std::vector<int> positions;
    for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
      positions.push_back(ReadPosition(channel));
    }
    return positions;
  }
  // Throws the store's failure.
  virtual void WritePosition(int channel, int position) = 0;
  // Every channel at position, in one go: all of them stored or, after a failure, none.
  virtual void WriteAllPositions(int position) = 0;
  // Each channel at its position (channel, position), in one go where the store can: a recall's
  // channels that take their look at once. Throws the store's failure.
  virtual void WritePositions(const std::vector<std::pair<int, int>>& positions) {
    for (const auto& [channel, position] : positions) WritePosition(channel, position);
  }
};

// Where frames go. What happens to a frame (dropped while the port is closed, logged once the
// link took it) is the sink's business.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Send(const Bytes& frame) = 0;
  // When the line is free for the next frame (the frames before it have left, on a line slower
  // than the pacing); asked again after each wait, as PacingClock::LineFreeAt. A sink without a
  // line of its own is always free.
  virtual std::chrono::steady_clock::time_point LineFreeAt() const {
    return std::chrono::steady_clock::time_point::min();
  }
};

// What every surface hears. origin is what the surface passed to the operation, so that a
// surface can tell its own requests (and not echo its own move back). The moves of a page load
// or a clear-all are the console's own: their origin is nullptr.
class ConsoleObserver {
 public:
  virtual ~ConsoleObserver() = default;
  // Told before the move is paced, sent and stored, as a fader widget moves before its handler;
  // a recall's moves as each frame has gone, before it is stored.
  virtual void FaderMoved(int /*fader_index*/, int /*channel*/, int /*position*/,
                          const void* /*origin*/) {}
  // The faders now stand for ChannelOf(page, i); their positions follow as FaderMoved for the
  // faders that change.
  virtual void PageShown(int /*page*/, const void* /*origin*/) {}
  // IsPageAvailable() changed for some page.
  virtual void PageAvailabilityChanged() {}
  // The channel count, break or mark-after-break index changed.
  virtual void LineSettingsChanged(const void* /*origin*/) {}
  // The serial line's state changed (SetLineState).
  virtual void LineStateChanged(LineState /*state*/) {}
  // The blackout or the grand master changed (SetBlackout, SetMaster).
  virtual void OutputChanged(const OutputState& /*output*/, const void* /*origin*/) {}
  // How far the recall under way has come (0..1, FadeScheduler::Progress); running false once
  // it is over, stopped or cleared.
  virtual void FadeProgress(double /*progress*/, bool /*running*/) {}
};

// The selections start-up restores (selector indexes, -1 for none; the page as stored).
struct StoredConsole {
  int channel_count_index = 2;
  int break_index = 0;
  int mark_after_break_index = 2;
  int page = 0;
};

class ChannelConsole {
 public:
  ChannelConsole(LevelStore& store, FrameSink& sink, PacingClock& clock);

  void AddObserver(ConsoleObserver* observer);
  void RemoveObserver(ConsoleObserver* observer);

  // The operator's operations, whichever surface they come from.
  // Moves fader 0..15 to position (clamped to 0..255). Unless it is already there: the pacing
  // wait, the set-channel frame, and the position stored under the fader's channel.
  void MoveFader(int fader_index, int position, const void* origin = nullptr);
  // The same for the fader showing channel; false (and nothing done) when the page shown does
  // not hold it.
  bool MoveChannel(int channel, int position, const void* origin = nullptr);
  // Any channel the channel count allows, shown or not: one on the page shown is MoveChannel;
  // another goes the same way without a fader (the pacing wait, its frame, its store; none of
  // them when it is already there), out of a fade under way. False for a channel the strip
  // lacks.
  bool SetChannel(int channel, int position, const void* origin = nullptr);
  // Shows page 0..31, unless it is shown already: the faders take its channels and, one by one,
  // their stored positions, each followed by a pacing wait. Whichever surface asks, a page the
  // channel count does not allow (or none of the strip) is refused: false, and nothing done.
  bool ShowPage(int page, const void* origin = nullptr);
  // The clear-all frame, every channel stored at rest, page 1, every fader at rest. A fade (or
  // any job of the output stage) under way stops; before the clear, the picture as it stood is
  // kept as the look kBeforeClearLookName through the look store, whose failure is raised once
  // the clear is done.
  void ClearAll(const void* origin = nullptr);
  // Selector indexes; -1 (no item selected) is kept but sends nothing and changes no page.
  void SetChannelCount(int index, const void* origin = nullptr);
  void SetBreak(int index, const void* origin = nullptr);
  // Also sets the pacing delay.
  void SetMarkAfterBreak(int index, const void* origin = nullptr);

  // Start-up: the selections without a frame, then the stored page (one outside the strip
  // falls back to page 1) and its positions, each followed by a pacing wait. A move among them
  // stores as any other; the page availability is applied separately (ApplyPageAvailability),
  // once any failure raised here has been shown.
  void Restore(const StoredConsole& stored);
  // The pages the channel count allows (start-up's last step before the port opens).
  void ApplyPageAvailability();

  // After the line came back (a box that may have lost power): puts the box back as the screen
  // shows it, one paced frame per step (LineRestore), so that the surface can let the operator
  // work between steps. Beginning again starts over.
  void BeginLineRestore();
  // Paces and sends the restore's next frame; false, with nothing sent, once it is over or when
  // none is under way.
  bool LineRestoreStep();
  void CancelLineRestore() { line_restore_.reset(); }

  // What the line to the box is doing, as the surface that owns the port tells it; every
  // observer hears each change, none a repeat.
  void SetLineState(LineState state);
  LineState CurrentLineState() const { return line_state_; }

  // The moves that surfaces faster than the line (a phone, a fader box) have handed in and that
  // wait for their paced frame: one map for all of them, drained on the surfaces' event loop.
  MoveCoalescer& PendingMoves() { return pending_moves_; }
  const MoveCoalescer& PendingMoves() const { return pending_moves_; }

  int CurrentPage() const { return current_page_; }
  // The page shown, for the window's CurrentPage.
  const int& CurrentPageRef() const { return current_page_; }
  int Position(int fader_index) const;
  int ChannelOf(int fader_index) const { return ::ChannelOf(current_page_, fader_index); }
  // False for a page outside the strip.
  bool IsPageAvailable(int page) const;
  // Where a surface's page steps (bank buttons) lead: from page (the page shown when page may
  // not be shown), steps pages on over those that may be shown (back when negative), no further
  // than the first or last of them.
  int PageSteppedFrom(int page, int steps) const;
  int ChannelCountIndex() const { return channel_count_index_; }
  int BreakIndex() const { return break_index_; }
  int MarkAfterBreakIndex() const { return mark_after_break_index_; }
  int PacingDelayMs() const;

  // The output stage: looks recalled with a fade, blackout and the grand master. Its frames go
  // out one paced frame per step of the timer, so that the surface works in between; without a
  // timer each job runs to its end inside the call. At the master at 100 %, no blackout and no
  // fade, every frame and store is the one the console sent without the stage.
  void SetOutputTimer(StepTimer* timer) { output_timer_ = timer; }
  // Where ClearAll keeps the picture it clears (kBeforeClearLookName); none: not kept.
  void SetLookStore(LookStore* looks) { looks_ = looks; }
  // Start-up: the stored output state, without a frame (the box is not told at start-up).
  void RestoreOutput(const OutputState& output);
  // Every channel, on every page, to its position of look over fade_time (zero: at once, still
  // one paced frame a beat). A channel's position follows its frames: stored, and shown when its
  // fader is on the page, as each goes. It replaces a recall under way.
  void Recall(const ChannelPositions& look, std::chrono::milliseconds fade_time,
              const void* origin = nullptr);
  // The recall under way stands where it is.
  void StopFade(const void* origin = nullptr);
  // On: one clear-all frame darkens the box; the positions, the page and the store stay, and
  // moves meanwhile are shown and stored but not sent. Off: every channel above 0 back on the
  // box, paced.
  void SetBlackout(bool on, const void* origin = nullptr);
  // 0..100 %: the box gets each level times the master; positions and store stay.
  void SetMaster(int master_percent, const void* origin = nullptr);
  // The box made to match the console again, whatever it holds now (switched off, changed by
  // hand): every channel's level as the master makes it, one paced frame a beat, even where
  // the box is taken to hold it already; in blackout, one clear frame. Nothing shown or stored
  // changes, and a recall under way goes on (its channels get their frames as it goes).
  void SendAllAgain(const void* origin = nullptr);
  // The job's next paced frame (a fade, a master change, a release); false, with nothing sent,
  // once there is none. A store that fails during a job is raised once, the frames go on.
  bool OutputStep();
  // The live position of every channel (the page shown as its faders stand), for a look.
  ChannelPositions LivePositions() const;
  OutputState Output() const { return output_; }
  bool Fading() const { return recalling_; }
  // Whether a job (a fade, a master change, a release) still has a frame to come.
  bool OutputPending() const { return recalling_ || (scheduler_ && scheduler_->Running()); }

 private:
  // Sets the fader's position and, when it changed, runs the move's steps.
  void SetPosition(int fader_index, int position, const void* origin);
  // A move's steps once it is told: the pacing wait and the frame (none in blackout), then the
  // store.
  void SendAndStore(int channel, int position);
  void LoadPage(int page);
  void StorePosition(int channel, int position);
  void Pace();
  // The wait before a frame: the pacing delay, and until the sink's line is free.
  void PaceFrame();
  template <typename Message>
  void Tell(Message message);
  // Runs load: a store failing inside it lets the load go on, so that every fader gets its
  // channel and position, and the first failure is raised once load is over. Inside another
  // load, the outer one raises it.
  template <typename Load>
  void DeferringStoreFailures(Load load);

  LevelStore& store_;
  FrameSink& sink_;
  PacingClock& clock_;
  std::vector<ConsoleObserver*> observers_;

  int current_page_ = 0;
  std::array<int, channel_layout::kFadersPerPage> positions_;
  std::array<bool, channel_layout::kPages> page_available_;
  int channel_count_index_ = 2;
  int break_index_ = 0;
  int mark_after_break_index_ = 2;

  bool deferring_ = false;
  std::exception_ptr deferred_failure_;

  MoveCoalescer pending_moves_;
  std::optional<LineRestore> line_restore_;
  LineState line_state_ = LineState::kClosed;

  // The output stage (channel_console_output.cpp).
  static constexpr int kNoTarget = -1;
  // What the box gets for position right now; nothing in blackout.
  std::optional<int> BoxLevelOf(int position) const;
  // The scheduler and the live positions, made at the first use of the stage.
  FadeScheduler& Scheduler() const;
  ChannelPositions& Live() const;
  // The live position of channel (and, when its fader is on the page, the fader) follows a
  // move that is not the faders' own.
  void FollowChannel(int channel, int position);
  // A move of SetPosition as the output stage sees it.
  void MovedByFader(int channel, int position, std::optional<int> level_sent);
  // The levels the box is to reach: the recall's targets where they remain, else the live.
  ChannelLevels BoxTargets() const;
  void AimScheduler();
  void StartOutputJob();
  // The recall's channels its frames did not move (their level stood on the box) take their
  // targets; the recall is over.
  void FinishRecall();
  // No recall under way any more; the observers hear it when one was.
  void EndRecall();
  // Stores for a job: the first failure of a recall is handed back to be raised, any later
  // one is dropped (the frames go on either way).
  std::exception_ptr StoreInJob(int channel, int position);
  // ClearAll's first steps: the recall stops, and the picture is kept as kBeforeClearLookName;
  // the failure to keep it, handed back to be raised once the clear is done.
  std::exception_ptr KeepBeforeClear();
  // The box took the clear command: it holds 0 everywhere.
  void BoxCleared();
  // What a put-back after a reconnect sends for position: the master's, nothing in blackout.
  int RestorePositionOf(int position) const;

  StepTimer* output_timer_ = nullptr;
  LookStore* looks_ = nullptr;
  OutputState output_;
  mutable std::optional<FadeScheduler> scheduler_;
  mutable std::optional<ChannelPositions> live_;
  ChannelPositions recall_target_{};
  bool recalling_ = false;
  const void* recall_origin_ = nullptr;
  bool loading_page_ = false;
  bool job_failure_raised_ = false;
  bool in_step_ = false;
};

// Over a copy: an observer may add or remove observers while it is told.
template <typename Message>
void ChannelConsole::Tell(Message message) {
  const std::vector<ConsoleObserver*> observers = observers_;
  for (ConsoleObserver* observer : observers) message(*observer);
}
