#pragma once
// What the MIDI surface needs of the console: the page shown and its sixteen positions, which
// pages may be shown, and the console's pending moves, where a device's moves and page steps
// wait with every other surface's until a drain applies them. origin is the surface that asks,
// handed back with the change it causes, so that a surface does not echo its own move.

#include <functional>

#include "midi/midi_message.h"

class MidiConsole {
 public:
  virtual ~MidiConsole() = default;
  virtual int CurrentPage() const = 0;
  virtual int Position(int fader_index) const = 0;  // 0..255
  virtual bool IsPageAvailable(int page) const = 0;
  // Fader 0..15's latest position, applied as the mouse moves the fader (the paced frame, the
  // log line, the stored position); behind a page step still waiting, on the page it leads to.
  virtual void SubmitMove(int fader_index, int position, const void* origin) = 0;
  // Runs step in its turn among the moves waiting (a page switch the device asked for).
  virtual void SubmitStep(std::function<void()> step, const void* origin) = 0;
  // Applies what waited longest, whichever surface it came from; true when more wait. A failed
  // store is thrown, once per burst.
  virtual bool DrainMoves() = 0;
  virtual bool MovesWaiting() const = 0;
  // Drops what origin left waiting.
  virtual void ForgetMoves(const void* origin) = 0;
  // As the page button is clicked.
  virtual void ShowPage(int page, const void* origin) = 0;
};

// Where the surface's messages to the device go.
class MidiSender {
 public:
  virtual ~MidiSender() = default;
  virtual void Send(const MidiBytes& message) = 0;
};
