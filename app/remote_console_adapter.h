#pragma once
// The remote's view of the main window until the console core takes its place: every operation
// goes through exactly what the mouse goes through (a fader's position set and its handler run,
// a page button checked, the clear-all button pressed), and every change the window makes is
// told to the remote's observer.

#include <QObject>

#include "remote/remote_console.h"

class TForm1;

class RemoteConsoleAdapter final : public QObject, public RemoteConsole {
  Q_OBJECT
 public:
  // After form's FormCreate: its handlers are then wired before the adapter's.
  explicit RemoteConsoleAdapter(TForm1& form);

  int CurrentPage() const override;
  int ChannelOf(int fader_index) const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  bool IsPortOpen() const override;
  bool MoveChannel(int channel, int position, const void* origin) override;
  bool ShowPage(int page, const void* origin) override;
  void ClearAll(const void* origin) override;
  void SetObserver(RemoteConsoleObserver* observer) override;

 private:
  TForm1& form_;
  RemoteConsoleObserver* observer_ = nullptr;
  // The surface whose operation is running; what the window reports meanwhile is its doing.
  const void* origin_ = nullptr;
};
