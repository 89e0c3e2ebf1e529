#pragma once
// One OSC message's address and arguments read as a console command, by the rules of
// osc/osc_addresses.h. The framing (osc/packet_parser.h) has already been checked.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "osc/osc_command.h"
#include "osc/packet_parser.h"

struct OscArgument {
  char tag;              // 'i', 'h', 'f', 'd', 'T' or 'F'
  std::int64_t integer;  // for 'i' and 'h'
  double real;           // for 'f' and 'd'
};

// A button's release: understood, and nothing to do.
struct OscNothingToDo {};

using OscReading = std::variant<OscCommand, OscNothingToDo, OscRefusal>;

OscReading ReadOscMessage(std::string_view address, std::span<const OscArgument> arguments);
