#pragma once
// An OSC message the console sends: its address and its values, before it is put on the wire
// (osc/osc_wire.h).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using OscValue = std::variant<float, std::int32_t, std::string>;

struct OscMessage {
  std::string address;
  std::vector<OscValue> values;
  bool operator==(const OscMessage&) const = default;
};
