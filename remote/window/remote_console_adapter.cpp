/*
 * Passes the remote's queries and operations to the console core, and the core's reports back to
 * the one observer given to SetObserver. Queries and SubmitMove call the core directly;
 * DrainMoves, ShowPage and ClearAll run through guarded_, so a failure there ends in the error box
 * instead of reaching the remote. A move takes two steps: SubmitMove queues it and a later
 * DrainMoves sends it on.
 */
#include "remote/window/remote_console_adapter.h"

#include <utility>

#include "console/move_coalescer.h"

RemoteConsoleAdapter::RemoteConsoleAdapter(ChannelConsole& console, Guarded guarded)
    : console_(console), guarded_(std::move(guarded)) {
  console_.AddObserver(this);
}

RemoteConsoleAdapter::~RemoteConsoleAdapter() { console_.RemoveObserver(this); }

int RemoteConsoleAdapter::CurrentPage() const { return console_.CurrentPage(); }
int RemoteConsoleAdapter::ChannelOf(int fader_index) const {
  return console_.ChannelOf(fader_index);
}
int RemoteConsoleAdapter::Position(int fader_index) const { return console_.Position(fader_index); }
bool RemoteConsoleAdapter::IsPageAvailable(int page) const {
  return console_.IsPageAvailable(page);
}
bool RemoteConsoleAdapter::IsPortOpen() const { return CarriesFrames(console_.CurrentLineState()); }

bool RemoteConsoleAdapter::SubmitMove(int channel, int position, const void* origin) {
  return console_.PendingMoves().Submit(channel, position, origin);
}

// A failed store ends the move with the error box, as it ends a mouse move.
bool RemoteConsoleAdapter::DrainMoves() {
  // The queue is asked again outside the guarded call, so the caller learns whether moves are left
  // even when this one failed.
  guarded_([&] { console_.PendingMoves().DrainOne(console_); });
  return !console_.PendingMoves().Empty();
}

// The console refuses before it does anything: a store failing on the way is a page shown.
bool RemoteConsoleAdapter::ShowPage(int page, const void* origin) {
  // Starts as true because a throw skips the assignment below; a refusal returns normally and sets
  // false.
  bool shown = true;
  guarded_([&] { shown = console_.ShowPage(page, origin); });
  return shown;
}

void RemoteConsoleAdapter::ClearAll(const void* origin) {
  guarded_([&] { console_.ClearAll(origin); });
}

void RemoteConsoleAdapter::SetObserver(RemoteConsoleObserver* observer) { observer_ = observer; }

void RemoteConsoleAdapter::FaderMoved(int fader_index, int channel, int position,
                                      const void* origin) {
  // Without an observer the report is dropped.
  if (observer_) observer_->FaderMoved(fader_index, channel, position, origin);
}

void RemoteConsoleAdapter::PageShown(int page, const void* /*origin*/) {
  if (observer_) observer_->PageShown(page);
}

void RemoteConsoleAdapter::PageAvailabilityChanged() {
  if (observer_) observer_->PageAvailabilityChanged();
}

void RemoteConsoleAdapter::LineStateChanged(LineState /*state*/) {
  if (observer_) observer_->PortStateChanged();
}
