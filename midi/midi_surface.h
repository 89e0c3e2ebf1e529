#pragma once
// A MIDI device as one more surface of the console. Messages the driver delivered are mapped
// to fader moves, page switches and recalls, which wait in the console's pending moves (there a
// channel's newer position replaces its waiting one) and are applied as the mouse would apply
// them, one step per pass so that a device that never pauses never holds the window. Page
// actions and recalls keep their order against the moves around them; a run of page actions
// with no move of the device between is one page switch, to where the run leads: bank buttons
// hammered while the window was busy load the page they add up to once, not every page on the
// way (a run of recalls likewise recalls its last look once). Blackout and the grand master act
// at once. Changes made by any other surface come back as feedback: the fader's control change
// (motorised faders follow, a recall's moves included), the page buttons' lights, blackout's
// light and the master's control change. Runs on the window's thread.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "midi/message_parser.h"
#include "midi/midi_console.h"
#include "midi/midi_inbox.h"
#include "midi/midi_mapping.h"

class MidiSurface {
 public:
  // More page switches than this waiting apart (page buttons and faders played together while
  // the window was busy): further page actions are dropped. Recalls likewise.
  static constexpr std::size_t kMaxPendingPageChanges = 32;
  static constexpr std::size_t kMaxPendingRecalls = 32;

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
  // paced move, of this surface or another, one page switch or one recall), then takes what
  // arrived meanwhile, coalesced with what still waits. A call made while one runs (from a nested
  // event loop) returns at once: the running one goes on. A failure (a refused store) is raised
  // once the messages taken are all handled.
  void Drain();
  // Asked after a pass that left steps waiting: Drain should run again once the window's event
  // loop has had its turn (posted, not called). Unset: they wait for the next call.
  std::function<void()> drain_later;

  // The console's changes, with the surface that caused them.
  void FaderMoved(int fader_index, int position, const void* origin);
  void PageShown(int page);
  // master_value: the master as a controller's 0..127.
  void OutputChanged(bool blackout, int master_value, const void* origin);
  // The whole state to a device just opened: every fader's value, the page lights, blackout's
  // light and the master.
  void SendState();
  // The device went away or came back: what it shows is unknown.
  void ForgetDeviceState();

 private:
  void TakeInbox();
  void Handle(const MidiMessage& message);
  void SubmitPageAction(const MidiAction& action);
  void SubmitRecall(int look_number);
  // The newest request waiting, when it is of kind and no move of the device came after it; else
  // a new one, submitted; nullptr when cap of that kind wait already.
  std::shared_ptr<MidiRequest> OpenRequest(MidiRequest::Kind kind, std::size_t cap);
  void AskForAnotherPass();
  void SendFader(int fader_index, int position, bool always);
  void SendPageLight(int page, bool lit);
  void SendBlackoutLight(bool on);
  void SendMaster(int value);
  // A button's light: a note-on or a control change, at 127 or 0.
  void SendLight(const ControlId& control, bool lit);

  MidiConsole& console_;
  MidiSender& sender_;
  MidiInbox& inbox_;
  MidiMapping mapping_;
  MessageParser parser_;
  // The page switches and recalls submitted, oldest first; one the console has let go of has
  // run (or was dropped).
  std::vector<std::weak_ptr<MidiRequest>> requests_;
  // A fader of the device moved since the newest request: the next page action or recall is a
  // request of its own.
  bool moved_since_request_ = false;
  std::optional<MappingTarget> learning_;
  bool draining_ = false;
  // The value each fader's control last had at the device (sent or received); -1: unknown.
  std::array<int, channel_layout::kFadersPerPage> device_values_{};
  int lit_page_ = -1;
  // What blackout's light (0, 1) and the master's control (0..127) show at the device; -1:
  // unknown.
  int blackout_light_ = -1;
  int device_master_ = -1;
};
