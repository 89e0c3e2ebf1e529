#pragma once
// A MIDI device as one more surface of the console. Messages the driver delivered are mapped
// to fader moves and page switches, coalesced per fader while the console is busy with a paced
// frame, and applied through the console as the mouse would apply them, one step per pass so
// that a device that never pauses never holds the window. Changes made by any other surface
// come back as feedback: the fader's control change (motorised faders follow) and the page
// buttons' lights. Runs on the window's thread.

#include <array>
#include <functional>
#include <optional>

#include "midi/message_parser.h"
#include "midi/midi_action_queue.h"
#include "midi/midi_console.h"
#include "midi/midi_inbox.h"
#include "midi/midi_mapping.h"

class MidiSurface {
 public:
  MidiSurface(MidiConsole& console, MidiSender& sender, MidiInbox& inbox, MidiMapping mapping);

  const MidiMapping& Mapping() const { return mapping_; }
  void SetMapping(MidiMapping mapping);

  // Learning: the next fitting message binds its control to target instead of acting.
  void StartLearning(MappingTarget target);
  void StopLearning();
  std::optional<MappingTarget> Learning() const { return learning_; }
  // Told after a control was learnt (the mapping then holds it).
  std::function<void(MappingTarget, ControlId)> learnt;

  // One pass: takes what waits in the inbox and applies the oldest step (a paced move, or one
  // page switch), then takes what arrived meanwhile, coalesced with what still waits. A call
  // made while one runs (from a nested event loop) returns at once: the running one goes on.
  void Drain();
  // Asked after a pass that left steps waiting: Drain should run again once the window's event
  // loop has had its turn (posted, not called). Unset: they wait for the next call.
  std::function<void()> drain_later;

  // The console's changes, with the surface that caused them.
  void FaderMoved(int fader_index, int position, const void* origin);
  void PageShown(int page);
  // The whole state to a device just opened: every fader's value and the page lights.
  void SendState();
  // The device went away or came back: what it shows is unknown.
  void ForgetDeviceState();

 private:
  void TakeInbox();
  void Handle(const MidiMessage& message);
  void Apply(const ConsoleStep& step);
  void AskForAnotherPass();
  int PageBeside(int page, int direction) const;
  void SendFader(int fader_index, int position, bool always);
  void SendPageLight(int page, bool lit);

  MidiConsole& console_;
  MidiSender& sender_;
  MidiInbox& inbox_;
  MidiMapping mapping_;
  MessageParser parser_;
  MidiActionQueue pending_;
  std::optional<MappingTarget> learning_;
  bool draining_ = false;
  // The value each fader's control last had at the device (sent or received); -1: unknown.
  std::array<int, channel_layout::kFadersPerPage> device_values_{};
  int lit_page_ = -1;
};
