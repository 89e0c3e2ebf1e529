#pragma once
// The MIDI surface's view of the console: the window's console core, which a device's move and
// page step drive exactly as the mouse does (pacing, frame, log line, Config.ini), and whose
// changes go to the surface with their origin, so that it never echoes a device's own move.

#include "console/channel_console.h"
#include "midi/midi_console.h"

class MidiSurface;
class TForm1;

class MidiConsoleAdapter final : public MidiConsole, private ConsoleObserver {
 public:
  explicit MidiConsoleAdapter(TForm1& form);
  ~MidiConsoleAdapter() override;
  MidiConsoleAdapter(const MidiConsoleAdapter&) = delete;
  MidiConsoleAdapter& operator=(const MidiConsoleAdapter&) = delete;

  // Where the console's changes go; nullptr: nowhere.
  void SetSurface(MidiSurface* surface) { surface_ = surface; }

  int CurrentPage() const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  void MoveFader(int fader_index, int position, const void* origin) override;
  void ShowPage(int page, const void* origin) override;

 private:
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;

  TForm1& form_;
  ChannelConsole& console_;
  MidiSurface* surface_ = nullptr;
};
