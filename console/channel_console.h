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
#include <vector>

#include "console/channel_layout.h"
#include "console/line_restore.h"
#include "console/line_state.h"
#include "console/move_coalescer.h"
#include "protocol/hex.h"

class PacingClock;

// Where channel positions are kept.
class LevelStore {
 public:
  virtual ~LevelStore() = default;
  // The stored position of channel 1..512, as stored (the console clamps it); the rest
  // position when none is stored.
  virtual int ReadPosition(int channel) const = 0;
  // Throws the store's failure.
  virtual void WritePosition(int channel, int position) = 0;
  // Every channel at position, in one go: all of them stored or, after a failure, none.
  virtual void WriteAllPositions(int position) = 0;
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
  // Told before the move is paced, sent and stored, as a fader widget moves before its handler.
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
  // Shows page 0..31, unless it is shown already: the faders take its channels and, one by one,
  // their stored positions, each followed by a pacing wait. Whichever surface asks, a page the
  // channel count does not allow (or none of the strip) is refused: false, and nothing done.
  bool ShowPage(int page, const void* origin = nullptr);
  // The clear-all frame, every channel stored at rest, page 1, every fader at rest.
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
  int ChannelCountIndex() const { return channel_count_index_; }
  int BreakIndex() const { return break_index_; }
  int MarkAfterBreakIndex() const { return mark_after_break_index_; }
  int PacingDelayMs() const;

 private:
  // Sets the fader's position and, when it changed, runs the move's steps.
  void SetPosition(int fader_index, int position, const void* origin);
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
};
