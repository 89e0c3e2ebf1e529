#include "console/channel_console.h"

#include <algorithm>
#include <utility>

#include "console/pacing.h"
#include "console/page_availability.h"
#include "protocol/frames.h"

ChannelConsole::ChannelConsole(LevelStore& store, FrameSink& sink, PacingClock& clock)
    : store_(store), sink_(sink), clock_(clock) {
  positions_.fill(channel_layout::kRestPosition);
  page_available_.fill(true);
  recall_target_.fill(kNoTarget);
}

void ChannelConsole::AddObserver(ConsoleObserver* observer) { observers_.push_back(observer); }

void ChannelConsole::RemoveObserver(ConsoleObserver* observer) { std::erase(observers_, observer); }

int ChannelConsole::Position(int fader_index) const { return positions_.at(fader_index); }

bool ChannelConsole::IsPageAvailable(int page) const {
  return page >= 0 && page < channel_layout::kPages &&
         page_available_[static_cast<std::size_t>(page)];
}

int ChannelConsole::PageSteppedFrom(int page, int steps) const {
  int at = IsPageAvailable(page) ? page : current_page_;
  const int direction = steps < 0 ? -1 : 1;
  // More steps than there are pages lead no further.
  const int count = std::clamp(steps, -channel_layout::kPages, channel_layout::kPages) * direction;
  for (int left = count; left > 0; --left) {
    int beside = at + direction;
    while (beside >= 0 && beside < channel_layout::kPages && !IsPageAvailable(beside)) {
      beside += direction;
    }
    if (beside < 0 || beside >= channel_layout::kPages) break;
    at = beside;
  }
  return at;
}

int ChannelConsole::PacingDelayMs() const { return ::PacingDelayMs(mark_after_break_index_); }

void ChannelConsole::Pace() { clock_.Wait(PacingDelayMs()); }

void ChannelConsole::PaceFrame() {
  clock_.Wait(PacingDelayMs(), [this] { return sink_.LineFreeAt(); });
}

// The page shown counts as the faders stand (a store that failed leaves the file behind them);
// every other channel as stored.
void ChannelConsole::BeginLineRestore() {
  line_restore_.emplace(
      LineRestore::Selections{channel_count_index_, break_index_, mark_after_break_index_},
      [this](int channel) {
        const int fader_index = FaderShowing(current_page_, channel);
        if (fader_index >= 0) {
          return RestorePositionOf(positions_[static_cast<std::size_t>(fader_index)]);
        }
        return RestorePositionOf(store_.ReadPosition(channel));
      });
}

bool ChannelConsole::LineRestoreStep() {
  if (!line_restore_) return false;
  const std::optional<Bytes> frame = line_restore_->Next();
  if (!frame) {
    line_restore_.reset();
    return false;
  }
  PaceFrame();
  sink_.Send(*frame);
  return true;
}

void ChannelConsole::SetLineState(LineState state) {
  if (state == line_state_) return;
  line_state_ = state;
  Tell([state](ConsoleObserver& o) { o.LineStateChanged(state); });
}

template <typename Load>
void ChannelConsole::DeferringStoreFailures(Load load) {
  if (deferring_) {
    load();
    return;
  }
  deferring_ = true;
  deferred_failure_ = nullptr;
  try {
    load();
  } catch (...) {
    deferring_ = false;
    throw;
  }
  deferring_ = false;
  if (std::exception_ptr failure = std::exchange(deferred_failure_, nullptr)) {
    std::rethrow_exception(failure);
  }
}

void ChannelConsole::StorePosition(int channel, int position) {
  try {
    store_.WritePosition(channel, position);
  } catch (...) {
    if (!deferring_) throw;
    if (!deferred_failure_) deferred_failure_ = std::current_exception();
  }
}

void ChannelConsole::SetPosition(int fader_index, int position, const void* origin) {
  position = PositionInTravel(position);
  int& shown = positions_.at(fader_index);
  if (shown == position) return;
  shown = position;
  const int channel = ChannelOf(fader_index);
  Tell([&](ConsoleObserver& o) { o.FaderMoved(fader_index, channel, position, origin); });
  SendAndStore(channel, position);
}

void ChannelConsole::SendAndStore(int channel, int position) {
  // In blackout the move is shown and stored; the release sends it.
  const std::optional<int> level = BoxLevelOf(position);
  if (level) {
    PaceFrame();
    sink_.Send(SetChannelFrame(channel, *level));
  }
  MovedByFader(channel, position, level);
  StorePosition(channel, position);
}

void ChannelConsole::MoveFader(int fader_index, int position, const void* origin) {
  SetPosition(fader_index, position, origin);
}

bool ChannelConsole::MoveChannel(int channel, int position, const void* origin) {
  const int fader_index = FaderShowing(current_page_, channel);
  if (fader_index < 0) return false;
  SetPosition(fader_index, position, origin);
  return true;
}

// Every fader of the page, each followed by a wait: the page start-up restores and the page a
// switch shows are loaded alike. The moves are the console's own (no origin): every surface,
// the one that asked for the page included, must follow them.
void ChannelConsole::LoadPage(int page) {
  const bool outer = loading_page_;
  loading_page_ = true;
  try {
    for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
      SetPosition(i, store_.ReadPosition(::ChannelOf(page, i)), nullptr);
      Pace();
    }
  } catch (...) {
    loading_page_ = outer;
    throw;
  }
  loading_page_ = outer;
}

// A store that fails on the way (a read-only file) must not leave the faders half switched,
// some sending the channels of the page before. The page is set before anyone hears of it: an
// observer asking the console then sees the page it was told of.
bool ChannelConsole::ShowPage(int page, const void* origin) {
  if (!IsPageAvailable(page)) return false;
  if (page == current_page_) return true;
  DeferringStoreFailures([&] {
    current_page_ = page;
    Tell([&](ConsoleObserver& o) { o.PageShown(page, origin); });
    LoadPage(page);
  });
  return true;
}

// A fade under way stops: the clear wins over it.
void ChannelConsole::ClearAll(const void* origin) {
  const std::exception_ptr keep_failure = KeepBeforeClear();
  sink_.Send(ClearAllFrame());
  BoxCleared();
  store_.WriteAllPositions(channel_layout::kRestPosition);
  if (live_) live_->fill(channel_layout::kRestPosition);
  ShowPage(0, origin);
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    SetPosition(i, channel_layout::kRestPosition, nullptr);
  }
  if (keep_failure) std::rethrow_exception(keep_failure);
}

// A selector left with no item selected sends nothing: the box would otherwise be told a channel
// count of FF or a break or mark below the DMX512 minimum.
void ChannelConsole::SetChannelCount(int index, const void* origin) {
  channel_count_index_ = index;
  Tell([&](ConsoleObserver& o) { o.LineSettingsChanged(origin); });
  if (index < 0) return;
  sink_.Send(ChannelCountFrame(index));
  ApplyPageAvailability();
}

void ChannelConsole::SetBreak(int index, const void* origin) {
  break_index_ = index;
  Tell([&](ConsoleObserver& o) { o.LineSettingsChanged(origin); });
  if (index < 0) return;
  sink_.Send(BreakFrame(index));
}

void ChannelConsole::SetMarkAfterBreak(int index, const void* origin) {
  mark_after_break_index_ = index;
  Tell([&](ConsoleObserver& o) { o.LineSettingsChanged(origin); });
  if (index < 0) return;
  sink_.Send(MarkAfterBreakFrame(index));
}

// A store that fails while the faders are restored is shown once, after the page is whole.
void ChannelConsole::Restore(const StoredConsole& stored) {
  channel_count_index_ = stored.channel_count_index;
  break_index_ = stored.break_index;
  mark_after_break_index_ = stored.mark_after_break_index;
  Tell([](ConsoleObserver& o) { o.LineSettingsChanged(nullptr); });
  DeferringStoreFailures([&] {
    ShowPage(ValidPageOr0(stored.page));
    LoadPage(current_page_);
  });
}

void ChannelConsole::ApplyPageAvailability() {
  ::ApplyPageAvailability(channel_count_index_, page_available_);
  Tell([](ConsoleObserver& o) { o.PageAvailabilityChanged(); });
}
