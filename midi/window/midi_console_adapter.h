#pragma once
// The MIDI surface's view of the console core and its look book, which a device's move, page
// step, recall, blackout and master drive exactly as the other surfaces do (pacing, frame, log
// line, Config.ini), and whose changes go to the surface with their origin, so that it never
// echoes a device's own move. The device's moves, page switches and recalls wait in the core's
// pending moves, with every other surface's, and are done by the core's rules: the page a step
// leads to, the look a number names. A failed store is raised to the caller of the surface's
// pass, which shows it.

#include <memory>

#include "console/channel_console.h"
#include "midi/midi_console.h"

class LookBook;
class MidiSurface;

class MidiConsoleAdapter final : public MidiConsole, private ConsoleObserver {
 public:
  // book: the looks a device recalls by number; nullptr: none (a recall does nothing).
  explicit MidiConsoleAdapter(ChannelConsole& console, LookBook* book = nullptr);
  ~MidiConsoleAdapter() override;
  MidiConsoleAdapter(const MidiConsoleAdapter&) = delete;
  MidiConsoleAdapter& operator=(const MidiConsoleAdapter&) = delete;

  // Where the console's changes go; nullptr: nowhere.
  void SetSurface(MidiSurface* surface) { surface_ = surface; }

  int CurrentPage() const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  bool Blackout() const override;
  int MasterValue() const override;
  void SubmitMove(int fader_index, int position, const void* origin) override;
  void SubmitRequest(std::shared_ptr<const MidiRequest> request, const void* origin) override;
  bool DrainMoves() override;
  bool MovesWaiting() const override;
  void ForgetMoves(const void* origin) override;
  void SetBlackout(bool on, const void* origin) override;
  void SetMasterValue(int value, const void* origin) override;

 private:
  void Run(const MidiRequest& request, const void* origin);
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;
  void OutputChanged(const OutputState& output, const void* origin) override;

  ChannelConsole& console_;
  LookBook* book_ = nullptr;
  MidiSurface* surface_ = nullptr;
};
