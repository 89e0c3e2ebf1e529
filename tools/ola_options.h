#pragma once
// The emulator's options for forwarding its universe to olad: --ola UNIVERSE, --ola-host HOST,
// --ola-port PORT, --ola-refresh MS.

#include <chrono>
#include <optional>
#include <string>

#include "tools/ola_address.h"

// --ola-refresh: its default and range, no faster than a DMX line's own frame rate and well
// inside the 2.5 s after which sACN receivers give a silent source up.
inline constexpr std::chrono::milliseconds kOlaDefaultRefresh{1000};
inline constexpr std::chrono::milliseconds kOlaRefreshLowest{25};
inline constexpr std::chrono::milliseconds kOlaRefreshHighest{2000};

struct OlaOptions {
  std::optional<unsigned> universe;  // forwarding is on once given
  OlaAddress address;
  // The longest olad goes without the universe while it does not change.
  std::chrono::milliseconds refresh = kOlaDefaultRefresh;
};

// If argv[index] is one of the options, takes it and its value (advancing index) and returns
// true; error then tells what was wrong with the value, if anything.
bool TakeOlaOption(int argc, char** argv, int& index, OlaOptions& options, std::string& error);

// Lines for the emulator's usage text.
inline constexpr char kOlaUsage[] =
    "  --ola UNIVERSE     also send the box's universe to that universe of olad (OLA)\n"
    "  --ola-host HOST    where olad runs (default 127.0.0.1)\n"
    "  --ola-port PORT    olad's RPC port (default 9010)\n"
    "  --ola-refresh MS   send the universe again after MS ms without a change (25..2000,\n"
    "                     default 1000): sACN receivers drop a source silent for 2.5 s\n";
