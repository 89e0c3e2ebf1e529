#pragma once
// The remote's view of the console core behind the main window: the phones' operations go to
// the core as the window's own do (the same pacing, frames, log lines and stored positions; a
// failure shown in the same error box), and what the core reports goes on to the remote, the
// line's state included.

#include <QObject>

#include "console/channel_console.h"
#include "console/move_coalescer.h"
#include "remote/remote_console.h"

class TForm1;

class RemoteConsoleAdapter final : public QObject, public RemoteConsole, private ConsoleObserver {
  Q_OBJECT
 public:
  // After form's FormCreate.
  explicit RemoteConsoleAdapter(TForm1& form);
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

  TForm1& form_;
  ChannelConsole& console_;
  MoveCoalescer moves_;
  RemoteConsoleObserver* observer_ = nullptr;
};
