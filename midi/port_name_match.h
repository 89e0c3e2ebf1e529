#pragma once
// Finding a stored MIDI port again among the ports listed now. ALSA ends each name ("client:port")
// with the port's address ("nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0"), and the client number changes
// when the device is plugged in again, so a name that is not listed as it was is looked for without
// its address.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name without a trailing " <client>:<port>" address, if it has one.
std::string_view WithoutPortAddress(std::string_view name);

// The index of wanted in names: the same name, else the first with the same name less address.
std::optional<std::size_t> FindPort(const std::vector<std::string>& names, std::string_view wanted);
