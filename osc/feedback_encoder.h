#pragma once
// The console's state and changes as the OSC messages it sends back (osc/osc_addresses.h),
// floats 0..1 unless the app asks for integers. Plain values in: the caller reads them off the
// console core.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/channel_layout.h"
#include "osc/osc_command.h"
#include "osc/osc_message.h"

enum class OscNumberStyle {
  kFloat,    // levels, the page and the master as fractions 0..1; lights 0.0/1.0
  kInteger,  // levels 0..255, the page 1..32, the master 0..100; lights 0/1
};

struct OscConsoleState {
  int page = 0;                                                 // 0-based
  std::array<int, channel_layout::kFadersPerPage> positions{};  // the faders of that page
  bool blackout = false;
  int master_permille = 1000;
  std::string line = "closed";  // closed, open, lost, stalled, failed, reopening, reopened
  bool line_carrying = false;
};

class OscFeedbackEncoder {
 public:
  explicit OscFeedbackEncoder(OscNumberStyle style = OscNumberStyle::kFloat) : style_(style) {}

  OscMessage Fader(int fader_index, int position) const;
  // The channel number fader_index shows on page, for the app's labels.
  OscMessage FaderChannel(int page, int fader_index) const;
  OscMessage Channel(int channel_index, int position) const;
  // The page, and the page buttons' lights: previous (when known and other) goes out.
  std::vector<OscMessage> Page(int page, std::optional<int> previous) const;
  OscMessage Blackout(bool on) const;
  OscMessage Master(int permille) const;
  std::vector<OscMessage> Line(std::string_view state, bool carrying) const;

  // The message that asks for command: what the parser reads back as the same command (in
  // integer style the master goes in whole per cent).
  OscMessage MessageFor(const OscCommand& command) const;

  // Everything an app needs to show the console as it is: the page and its lights, the
  // sixteen faders with their channel labels, blackout, the master and the line.
  std::vector<OscMessage> WholeState(const OscConsoleState& state) const;

 private:
  OscValue Level(int position) const;
  OscValue Light(bool on) const;

  OscNumberStyle style_;
};
