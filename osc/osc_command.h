#pragma once
// What one OSC message asks of the console, as the packet parser hands it on: plain values with
// no tie to the console core. Numbers are 0-based (fader 0..15, channel 0..511, page 0..31);
// positions are fader positions as console/channel_layout.h defines them (0 top, full level;
// 255 rest, level 0). The addresses and how their values read are in osc/osc_addresses.h.

#include <optional>
#include <variant>

struct OscMoveFader {  // a fader of the page shown
  int fader_index;
  int position;
  bool operator==(const OscMoveFader&) const = default;
};

struct OscMoveChannel {  // any channel, shown or not
  int channel_index;
  int position;
  bool operator==(const OscMoveChannel&) const = default;
};

struct OscShowPage {
  int page;
  bool operator==(const OscShowPage&) const = default;
};

struct OscStepPage {  // +1 next, -1 previous
  int direction;
  bool operator==(const OscStepPage&) const = default;
};

struct OscClearAll {
  bool operator==(const OscClearAll&) const = default;
};

struct OscSetBlackout {
  bool on;
  bool operator==(const OscSetBlackout&) const = default;
};

struct OscSetMaster {  // 0 (nothing out) .. 1000 (levels as set), in thousandths
  int permille;
  bool operator==(const OscSetMaster&) const = default;
};

struct OscRecallLook {
  int look_index;                  // 0-based: look 1 is 0
  std::optional<int> fade_millis;  // none: the look's own (or no) fade
  bool operator==(const OscRecallLook&) const = default;
};

struct OscSendState {  // the sender wants the whole state
  bool operator==(const OscSendState&) const = default;
};

using OscCommand = std::variant<OscMoveFader, OscMoveChannel, OscShowPage, OscStepPage, OscClearAll,
                                OscSetBlackout, OscSetMaster, OscRecallLook, OscSendState>;
