#pragma once
// The remote's view of the console core: the phones' operations go to the core as the main
// window's own do (the same pacing, frames, log lines and stored positions; a failure shown in
// the same error box), and what the core reports goes on to the remote, the line's state
// included. A phone's moves wait in the core's pending moves, with every other surface's.

#include <QObject>
#include <functional>

#include "console/channel_console.h"
#include "remote/remote_console.h"

class RemoteConsoleAdapter final : public QObject, public RemoteConsole, private ConsoleObserver {
  Q_OBJECT
 public:
  // Runs an operation inside the program's error boundary: a failure ends it with the error box.
  using Guarded = std::function<void(const std::function<void()>& operation)>;

  // console: restored already (after the main window's FormCreate).
  RemoteConsoleAdapter(ChannelConsole& console, Guarded guarded);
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
  void SetObserver(RemoteConsoleObserver* observer) override;

 private:
  // ConsoleObserver.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;
  void PageAvailabilityChanged() override;
  void LineStateChanged(LineState state) override;

  ChannelConsole& console_;
  Guarded guarded_;
  RemoteConsoleObserver* observer_ = nullptr;
};
