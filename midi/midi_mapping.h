#pragma once
// Which MIDI control drives which console control: a control change per fader of the page shown
// and one for the grand master; buttons (notes, or control changes pressed past the middle) for
// the previous page, the next page, each page and looks 1..16; and blackout, which a note
// toggles and a control change switches (on from the middle up, off below). One control drives
// at most one target.

#include <array>
#include <optional>

#include "console/channel_layout.h"
#include "midi/midi_message.h"

struct ControlId {
  enum class Kind { kControlChange, kNote };
  Kind kind = Kind::kControlChange;
  int channel = 0;  // 0..15
  int number = 0;   // 0..127
  friend bool operator==(const ControlId&, const ControlId&) = default;
};

// The looks that have a button of their own: looks 1..16 of the look book.
inline constexpr int kMidiLooks = 16;

struct MappingTarget {
  enum class Kind { kFader, kPreviousPage, kNextPage, kPage, kBlackout, kMaster, kLook };
  Kind kind = Kind::kFader;
  int index = 0;  // fader 0..15, page 0..31 or look 0..15; 0 for the others
  friend bool operator==(const MappingTarget&, const MappingTarget&) = default;
  bool IsValid() const;
};

// What a mapped message asks of the console.
struct MidiAction {
  enum class Kind {
    kMoveFader,
    kPreviousPage,
    kNextPage,
    kShowPage,
    kToggleBlackout,
    kSetBlackout,
    kSetMaster,
    kRecallLook
  };
  Kind kind = Kind::kMoveFader;
  int index = 0;     // fader, page or look (0..15)
  int position = 0;  // kMoveFader: 0..255
  int value = 0;     // kSetBlackout: 1 on, 0 off; kSetMaster: the controller's 0..127
  friend bool operator==(const MidiAction&, const MidiAction&) = default;
};

class MidiMapping {
 public:
  // Notes 46 and 47: the bank buttons of the common control-surface protocol.
  static constexpr int kDefaultPreviousNote = 46;
  static constexpr int kDefaultNextNote = 47;

  // Nothing bound.
  MidiMapping() = default;
  // Controllers first..first+15 on channel move faders 1..16 (first is brought into 0..112),
  // notes 46/47 on channel step the page; no note per page.
  static MidiMapping Default(int channel = 0, int first_controller = 0);

  std::optional<ControlId> ControlOf(MappingTarget target) const;
  std::optional<MappingTarget> TargetOf(ControlId control) const;
  // control leaves the target it drove before. Faders and the master take control changes only:
  // false, and nothing changes, for a note or an invalid target.
  bool Bind(MappingTarget target, ControlId control);
  void Unbind(MappingTarget target);

  // What message asks for, if anything: a fader's or the master's controller moves it; a
  // button's note-on, or its controller at 64 or more, presses it; blackout's note-on toggles it,
  // its controller at 64 or more sets it and below clears it; releases and unmapped messages ask
  // nothing.
  std::optional<MidiAction> ActionOf(const MidiMessage& message) const;

  friend bool operator==(const MidiMapping&, const MidiMapping&) = default;

 private:
  std::optional<ControlId>* Slot(MappingTarget target);
  const std::optional<ControlId>* Slot(MappingTarget target) const;

  std::array<std::optional<ControlId>, channel_layout::kFadersPerPage> faders_{};
  std::optional<ControlId> previous_page_;
  std::optional<ControlId> next_page_;
  std::array<std::optional<ControlId>, channel_layout::kPages> pages_{};
  std::optional<ControlId> blackout_;
  std::optional<ControlId> master_;
  std::array<std::optional<ControlId>, kMidiLooks> looks_{};
};

// The control a message comes from when it is the learning gesture for target: a fader and the
// master learn from a control change, a button and blackout from a note-on or a controller
// pressed (64 or more).
std::optional<ControlId> LearntControl(MappingTarget target, const MidiMessage& message);
