#pragma once
// What the remote needs from the console: the page shown with its sixteen faders, which pages
// can be shown, whether the port is open, the operator's operations, and a word whenever any of
// it changes. origin is the surface that asked (nullptr: the PC or the console itself), so that
// a phone is not sent back the move it just made.

class RemoteConsoleObserver {
 public:
  virtual ~RemoteConsoleObserver() = default;
  virtual void FaderMoved(int fader_index, int channel, int position, const void* origin) = 0;
  // The page shown changed; channels and positions of all sixteen faders follow it.
  virtual void PageShown(int page) = 0;
  virtual void PageAvailabilityChanged() = 0;
  virtual void PortStateChanged() = 0;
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

  // One observer at a time; nullptr: none.
  virtual void SetObserver(RemoteConsoleObserver* observer) = 0;
};
