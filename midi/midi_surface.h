#pragma once
// A MIDI device as one more surface of the console. Messages the driver delivered are mapped
// to fader moves and page switches, which wait in the console's pending moves (there a channel's
// newer position replaces its waiting one) and are applied as the mouse would apply them, one
// step per pass so that a device that never pauses never holds the window. Page actions keep
// their order against the moves around them; a run of them with no move of the device between
// is one page switch, to where the run leads: bank buttons hammered while the window was busy
// load the page they add up to once, not every page on the way. Changes made by any other
// surface come back as feedback: the fader's control change (motorised faders follow) and the
// page buttons' lights. Runs on the window's thread.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "midi/message_parser.h"
#include "midi/midi_console.h"
#include "midi/midi_inbox.h"
#include "midi/midi_mapping.h"

class MidiSurface {
 public:
  // More page switches than this waiting apart (page buttons and faders played together while
  // the window was busy): further page actions are dropped.
  static constexpr std::size_t kMaxPendingPageChanges = 32;

  MidiSurface(MidiConsole& console, MidiSender& sender, MidiInbox& inbox, MidiMapping mapping);
  // What it left waiting in the console goes with it.
  ~MidiSurface();
  MidiSurface(const MidiSurface&) = delete;
  MidiSurface& operator=(const MidiSurface&) = delete;

  const MidiMapping& Mapping() const { return mapping_; }
  void SetMapping(MidiMapping mapping);

  // Learning: the next fitting message binds its control to target instead of acting.
  void StartLearning(MappingTarget target);
  void StopLearning();
  std::optional<MappingTarget> Learning() const { return learning_; }
  // Told after a control was learnt (the mapping then holds it).
  std::function<void(MappingTarget, ControlId)> learnt;

  // One pass: takes what waits in the inbox and applies the console's oldest waiting step (a
  // paced move, of this surface or another, or one page switch), then takes what arrived
  // meanwhile, coalesced with what still waits. A call made while one runs (from a nested event
  // loop) returns at once: the running one goes on.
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
  void SubmitPageAction(const MidiAction& action);
  // The oldest page switch waiting, in its turn.
  void ApplyPageChange();
  void AskForAnotherPass();
  int PageBeside(int page, int direction) const;
  void SendFader(int fader_index, int position, bool always);
  void SendPageLight(int page, bool lit);

  MidiConsole& console_;
  MidiSender& sender_;
  MidiInbox& inbox_;
  MidiMapping mapping_;
  MessageParser parser_;
  // A page switch waiting in the console: from the page the run's last page button asked for
  // (-1: none, the page shown then), page_steps pages on over the pages that may be shown
  // (negative: back).
  struct PageChange {
    int page = -1;
    int page_steps = 0;
  };
  std::deque<PageChange> page_changes_;  // oldest first
  // A fader of the device moved since the newest page change: the next page action is a switch
  // of its own.
  bool moved_since_page_change_ = false;
  std::optional<MappingTarget> learning_;
  bool draining_ = false;
  // The value each fader's control last had at the device (sent or received); -1: unknown.
  std::array<int, channel_layout::kFadersPerPage> device_values_{};
  int lit_page_ = -1;
};
