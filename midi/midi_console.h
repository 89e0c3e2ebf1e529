#pragma once
// What the MIDI surface needs of the console: the page shown and its sixteen positions, which
// pages may be shown, and the two operations a device asks for. origin is the surface that
// asks, handed back with the change it causes, so that a surface does not echo its own move.

#include "midi/midi_message.h"

class MidiConsole {
 public:
  virtual ~MidiConsole() = default;
  virtual int CurrentPage() const = 0;
  virtual int Position(int fader_index) const = 0;  // 0..255
  virtual bool IsPageAvailable(int page) const = 0;
  // As the mouse moves the fader: the paced frame, the log line, the stored position.
  virtual void MoveFader(int fader_index, int position, const void* origin) = 0;
  // As the page button is clicked.
  virtual void ShowPage(int page, const void* origin) = 0;
};

// Where the surface's messages to the device go.
class MidiSender {
 public:
  virtual ~MidiSender() = default;
  virtual void Send(const MidiBytes& message) = 0;
};
