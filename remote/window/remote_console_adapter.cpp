/*
 * Stands between the remote and the console: requests go in to the channel console and the look
 * book, and what those two report goes out to a single observer. Fader moves are queued first and
 * applied one at a time by DrainMoves, while the other requests act at once. Calls that can fail
 * in the console run inside guarded_, so a request still returns a result after an error. The
 * origin pointer travels with most requests and comes back with the notifications, which lets the
 * observer tell whose change it was.
 */
#include "remote/window/remote_console_adapter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/move_coalescer.h"
#include "console/output_stage.h"

namespace {
constexpr int kWholePercent = 100;
}  // namespace

// Registers with both sources, and the destructor unregisters from them, so the console and the
// book must outlive this object. Without a book, there are no look names, the fade time reads 0,
// and recalls and new fade times are refused.
RemoteConsoleAdapter::RemoteConsoleAdapter(ChannelConsole& console, Guarded guarded,
                                           LookBook* looks)
    : console_(console), guarded_(std::move(guarded)), looks_(looks) {
  console_.AddObserver(this);
  if (looks_) looks_->AddObserver(this);
}

RemoteConsoleAdapter::~RemoteConsoleAdapter() {
  if (looks_) looks_->RemoveObserver(this);
  console_.RemoveObserver(this);
}

int RemoteConsoleAdapter::CurrentPage() const { return console_.CurrentPage(); }
int RemoteConsoleAdapter::ChannelOf(int fader_index) const {
  return console_.ChannelOf(fader_index);
}
int RemoteConsoleAdapter::Position(int fader_index) const { return console_.Position(fader_index); }
bool RemoteConsoleAdapter::IsPageAvailable(int page) const {
  return console_.IsPageAvailable(page);
}
bool RemoteConsoleAdapter::IsPortOpen() const { return CarriesFrames(console_.CurrentLineState()); }

// Only queues the move. The console sees it when DrainMoves reaches it.
bool RemoteConsoleAdapter::SubmitMove(int channel, int position, const void* origin) {
  return console_.PendingMoves().Submit(channel, position, origin);
}

// A failed store ends the move with the error box, as it ends a mouse move.
bool RemoteConsoleAdapter::DrainMoves() {
  // One move per call; the result says whether more wait, so the caller repeats until it is false.
  guarded_([&] { console_.PendingMoves().DrainOne(console_); });
  return !console_.PendingMoves().Empty();
}

// The console refuses before it does anything: a store failing on the way is a page shown.
bool RemoteConsoleAdapter::ShowPage(int page, const void* origin) {
  // Starts as true because an exception inside guarded_ skips the assignment, and the page then
  // counts as shown.
  bool shown = true;
  guarded_([&] { shown = console_.ShowPage(page, origin); });
  return shown;
}

void RemoteConsoleAdapter::ClearAll(const void* origin) {
  guarded_([&] { console_.ClearAll(origin); });
}

std::vector<std::string> RemoteConsoleAdapter::LookNames() const {
  std::vector<std::string> names;
  if (!looks_) return names;
  names.reserve(looks_->Looks().size());
  for (const Look& look : looks_->Looks()) names.push_back(look.name);
  return names;
}

// The book refuses a number it has no look for before it does anything; a store failing in the
// recall is a recall made. The recall's moves are the look's, not any phone's thumb: they come
// from the remote as a whole, so that every phone, the one that asked too, shows them.
bool RemoteConsoleAdapter::RecallLook(int number, const void* /*origin*/) {
  if (!looks_) return false;
  bool recalled = true;
  guarded_([&] { recalled = looks_->RecallLook(number, std::nullopt, this); });
  return recalled;
}

int RemoteConsoleAdapter::FadeTimeMs() const {
  return looks_ ? static_cast<int>(looks_->FadeTime().count()) : 0;
}

int RemoteConsoleAdapter::LongestFadeMs() const {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(LookBook::kLongestFade).count());
}

bool RemoteConsoleAdapter::SetFadeTime(int milliseconds, const void* origin) {
  // Both ends are allowed: 0 and LongestFadeMs() itself pass.
  if (!looks_ || milliseconds < 0 || milliseconds > LongestFadeMs()) return false;
  looks_->SetFadeTime(std::chrono::milliseconds(milliseconds), origin);
  return true;
}

bool RemoteConsoleAdapter::Fading() const { return console_.Fading(); }

void RemoteConsoleAdapter::StopFade(const void* origin) {
  guarded_([&] { console_.StopFade(origin); });
}

bool RemoteConsoleAdapter::Blackout() const { return console_.Output().blackout; }

void RemoteConsoleAdapter::SetBlackout(bool on, const void* origin) {
  guarded_([&] { console_.SetBlackout(on, origin); });
}

int RemoteConsoleAdapter::MasterPercent() const { return console_.Output().master_percent; }
int RemoteConsoleAdapter::FullMasterPercent() const { return kFullMasterPercent; }

bool RemoteConsoleAdapter::SetMaster(int percent, const void* origin) {
  // A percent that MasterInRange would alter is refused, not adjusted, and the console stays
  // untouched.
  if (MasterInRange(percent) != percent) return false;
  guarded_([&] { console_.SetMaster(percent, origin); });
  return true;
}

// Replaces the previous observer; null silences the notifications.
void RemoteConsoleAdapter::SetObserver(RemoteConsoleObserver* observer) { observer_ = observer; }

void RemoteConsoleAdapter::FaderMoved(int fader_index, int channel, int position,
                                      const void* origin) {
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

void RemoteConsoleAdapter::OutputChanged(const OutputState& /*output*/, const void* origin) {
  if (observer_) observer_->OutputChanged(origin);
}

void RemoteConsoleAdapter::FadeProgress(double progress, bool running) {
  // Rounded to a whole percent: 0.254 gives 25 and 0.256 gives 26.
  const int percent =
      std::clamp(static_cast<int>(std::lround(progress * kWholePercent)), 0, kWholePercent);
  // Steps within the same percent are dropped: 0.251 and then 0.254 are both 25. The running flag
  // is compared too, so a fade that already rounded to 100 while running still reports its end.
  if (percent == progress_percent_ && running == progress_running_) return;
  progress_percent_ = percent;
  progress_running_ = running;
  if (observer_) observer_->FadeChanged();
}

void RemoteConsoleAdapter::LooksChanged(const void* /*origin*/) {
  if (observer_) observer_->LooksChanged();
}

void RemoteConsoleAdapter::FadeTimeChanged(std::chrono::milliseconds /*fade_time*/,
                                           const void* /*origin*/) {
  // Shares the notification with fade progress but bypasses its percent filter. The call carries
  // no values, so the observer has to read the fade time back.
  if (observer_) observer_->FadeChanged();
}
