#pragma once
// The emulator's options for forwarding its universe to olad: --ola UNIVERSE, --ola-host HOST,
// --ola-port PORT.

#include <optional>
#include <string>

#include "tools/ola_address.h"

struct OlaOptions {
  std::optional<unsigned> universe;  // forwarding is on once given
  OlaAddress address;
};

// If argv[index] is one of the options, takes it and its value (advancing index) and returns
// true; error then tells what was wrong with the value, if anything.
bool TakeOlaOption(int argc, char** argv, int& index, OlaOptions& options, std::string& error);

// Lines for the emulator's usage text.
inline constexpr char kOlaUsage[] =
    "  --ola UNIVERSE     also send the box's universe to that universe of olad (OLA)\n"
    "  --ola-host HOST    where olad runs (default 127.0.0.1)\n"
    "  --ola-port PORT    olad's RPC port (default 9010)\n";
