#pragma once
// The MIDI surface's view of the console core, which a device's move and page step drive exactly
// as the mouse does (pacing, frame, log line, Config.ini), and whose changes go to the surface
// with their origin, so that it never echoes a device's own move. The device's moves wait in the
// core's pending moves, with every other surface's. A failed store is raised to the caller of
// the surface's pass, which shows it.

#include "console/channel_console.h"
#include "midi/midi_console.h"

class MidiSurface;

class MidiConsoleAdapter final : public MidiConsole, private ConsoleObserver {
 public:
  explicit MidiConsoleAdapter(ChannelConsole& console);
  ~MidiConsoleAdapter() override;
  MidiConsoleAdapter(const MidiConsoleAdapter&) = delete;
  MidiConsoleAdapter& operator=(const MidiConsoleAdapter&) = delete;

  // Where the console's changes go; nullptr: nowhere.
  void SetSurface(MidiSurface* surface) { surface_ = surface; }

  int CurrentPage() const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  void SubmitMove(int fader_index, int position, const void* origin) override;
  void SubmitStep(std::function<void()> step, const void* origin) override;
  bool DrainMoves() override;
  bool MovesWaiting() const override;
  void ForgetMoves(const void* origin) override;
  void ShowPage(int page, const void* origin) override;

 private:
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;

  ChannelConsole& console_;
  MidiSurface* surface_ = nullptr;
};
