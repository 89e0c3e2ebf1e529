#pragma once
// The remote's view of the console core: the phones' operations go to the core as the main
// window's own do (the same pacing, frames, log lines and stored positions; a failure shown in
// the same error box), and what the core reports goes on to the remote, the line's state
// included. A phone's moves wait in the core's pending moves, with every other surface's. The
// looks are the core's look book, the same list and fade time every surface has.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "console/look_book.h"
#include "remote/remote_console.h"

class RemoteConsoleAdapter final : public QObject,
                                   public RemoteConsole,
                                   private ConsoleObserver,
                                   private LookBookObserver {
  Q_OBJECT
 public:
  // Runs an operation inside the program's error boundary: a failure ends it with the error box.
  using Guarded = std::function<void(const std::function<void()>& operation)>;

  // console: restored already (after the main window's FormCreate). looks: the console's look
  // book; nullptr: none (no looks, and no fade time to set).
  RemoteConsoleAdapter(ChannelConsole& console, Guarded guarded, LookBook* looks = nullptr);
  ~RemoteConsoleAdapter() override;

  int CurrentPage() const override;
  int ChannelOf(int fader_index) const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  bool IsPortOpen() const override;
  bool SubmitMove(int channel, int position, const void* origin) override;
  bool DrainMoves() override;
  bool ShowPage(int page, const void* origin) override;
  void ClearAll(const void* origin) override;
  std::vector<std::string> LookNames() const override;
  bool RecallLook(int number, const void* origin) override;
  int FadeTimeMs() const override;
  int LongestFadeMs() const override;
  bool SetFadeTime(int milliseconds, const void* origin) override;
  bool Fading() const override;
  int FadeProgressPercent() const override { return progress_percent_; }
  void StopFade(const void* origin) override;
  bool Blackout() const override;
  void SetBlackout(bool on, const void* origin) override;
  int MasterPercent() const override;
  int FullMasterPercent() const override;
  bool SetMaster(int percent, const void* origin) override;
  void SetObserver(RemoteConsoleObserver* observer) override;

 private:
  // ConsoleObserver.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;
  void PageAvailabilityChanged() override;
  void LineStateChanged(LineState state) override;
  void OutputChanged(const OutputState& output, const void* origin) override;
  void FadeProgress(double progress, bool running) override;
  // LookBookObserver.
  void LooksChanged(const void* origin) override;
  void FadeTimeChanged(std::chrono::milliseconds fade_time, const void* origin) override;

  ChannelConsole& console_;
  Guarded guarded_;
  LookBook* looks_;
  RemoteConsoleObserver* observer_ = nullptr;
  // The console tells every beat; the phones hear of a whole percent more, or of the end.
  int progress_percent_ = 0;
  bool progress_running_ = false;
};
