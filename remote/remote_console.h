#pragma once
// What the remote needs from the console: the page shown with its sixteen faders, which pages
// can be shown, whether the port is open, the looks, the fade, the blackout and the grand
// master, the operator's operations, and a word whenever any of it changes. origin is the
// surface that asked (nullptr: the PC or the console itself), so that a phone is not sent back
// the move it just made.

#include <string>
#include <vector>

class RemoteConsoleObserver {
 public:
  virtual ~RemoteConsoleObserver() = default;
  virtual void FaderMoved(int fader_index, int channel, int position, const void* origin) = 0;
  // The page shown changed; channels and positions of all sixteen faders follow it.
  virtual void PageShown(int page) = 0;
  virtual void PageAvailabilityChanged() = 0;
  virtual void PortStateChanged() = 0;
  // A look was added, changed, renamed or removed: LookNames() changed.
  virtual void LooksChanged() {}
  // The blackout or the master changed.
  virtual void OutputChanged(const void* /*origin*/) {}
  // The fade time changed, or the recall under way came on (FadeProgressPercent, Fading).
  virtual void FadeChanged() {}
};

class RemoteConsole {
 public:
  virtual ~RemoteConsole() = default;

  virtual int CurrentPage() const = 0;
  virtual int ChannelOf(int fader_index) const = 0;
  virtual int Position(int fader_index) const = 0;
  virtual bool IsPageAvailable(int page) const = 0;
  virtual bool IsPortOpen() const = 0;

  // A phone's thumb sends far more positions than the line takes: each channel's latest one
  // waits until DrainMoves, which the remote runs on its event loop whenever SubmitMove says so
  // (true: nothing was waiting). They wait with every other fast surface's (a fader box): one
  // channel moved from both goes where it was moved last. DrainMoves applies what waited
  // longest as the mouse does (pacing, the frame, the log line, the stored position; a channel
  // no longer on the page shown is left) and says whether more wait: the remote runs it again
  // once the event loop has had its turn, so that the PC's own moves never queue behind the
  // phones'.
  virtual bool SubmitMove(int channel, int position, const void* origin) = 0;
  virtual bool DrainMoves() = 0;
  // False when the console refuses the page: the channel count does not allow it (nothing
  // happens then).
  virtual bool ShowPage(int page, const void* origin) = 0;
  virtual void ClearAll(const void* origin) = 0;

  // The looks by name (UTF-8), in the console's order: look n is LookNames()[n - 1].
  virtual std::vector<std::string> LookNames() const = 0;
  // Look number over the fade time; false (nothing done) when there is no such look.
  virtual bool RecallLook(int number, const void* origin) = 0;
  virtual int FadeTimeMs() const = 0;
  virtual int LongestFadeMs() const = 0;
  // False (nothing done) beyond LongestFadeMs.
  virtual bool SetFadeTime(int milliseconds, const void* origin) = 0;
  virtual bool Fading() const = 0;
  // How far the recall under way (or the last one) has come, 0..100.
  virtual int FadeProgressPercent() const = 0;
  virtual void StopFade(const void* origin) = 0;
  virtual bool Blackout() const = 0;
  virtual void SetBlackout(bool on, const void* origin) = 0;
  virtual int MasterPercent() const = 0;
  virtual int FullMasterPercent() const = 0;
  // False (nothing done) beyond FullMasterPercent.
  virtual bool SetMaster(int percent, const void* origin) = 0;

  // One observer at a time; nullptr: none.
  virtual void SetObserver(RemoteConsoleObserver* observer) = 0;
};
