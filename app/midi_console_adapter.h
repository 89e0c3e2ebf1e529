#pragma once
// The MIDI surface's view of the console, over the window's own handlers: a device's fader
// move sets the fader as a mouse drag does (its change handler then paces, sends, logs and
// stores), a page button is checked as a click checks it, and the window's changes are handed
// to the surface with the origin of the move.

#include <QObject>

#include "midi/midi_console.h"

class Fader;
class MidiSurface;
class TForm1;

class MidiConsoleAdapter final : public QObject, public MidiConsole {
 public:
  explicit MidiConsoleAdapter(TForm1& form);

  // Where the window's changes go; nullptr: nowhere.
  void SetSurface(MidiSurface* surface) { surface_ = surface; }

  int CurrentPage() const override;
  int Position(int fader_index) const override;
  bool IsPageAvailable(int page) const override;
  void MoveFader(int fader_index, int position, const void* origin) override;
  void ShowPage(int page, const void* origin) override;

 private:
  void FaderChangeStarted(Fader* fader);

  TForm1& form_;
  MidiSurface* surface_ = nullptr;
  // The fader a surface is moving right now, and that surface.
  const Fader* moving_ = nullptr;
  const void* moving_origin_ = nullptr;
};
