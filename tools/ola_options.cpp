/*
 * Takes one of the olad options from argv and stores its checked value in OlaOptions. A false
 * return leaves index, options and error untouched; true means the option was recognised, even if
 * its value is missing or bad. Since error is written only on a failure, it has to be empty before
 * the call to tell the two apart.
 */
#include "tools/ola_options.h"

#include <charconv>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Accepts only text that is a decimal number from end to end: "80x" stops at the x and gives
// nothing. The value is read in the widest type so that the range check comes before the narrowing
// cast; for a port, 65535 passes and 65536 does not.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, unsigned long long lowest) {
  unsigned long long value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > std::numeric_limits<Number>::max()) {
    return std::nullopt;
  }
  return static_cast<Number>(value);
}

}  // namespace

bool TakeOlaOption(int argc, char** argv, int& index, OlaOptions& options, std::string& error) {
  const std::string_view option = argv[index];
  if (option != "--ola" && option != "--ola-host" && option != "--ola-port" &&
      option != "--ola-refresh") {
    return false;
  }
  if (index + 1 >= argc) {
    error = std::string(option) + " needs a value";
    return true;
  }
  const std::string_view value = argv[++index];
  if (option == "--ola-host") {
    if (value.empty()) error = "--ola-host needs a host name or address";
    options.address.host = value;
  } else if (option == "--ola-port") {
    const std::optional<std::uint16_t> port = WholeNumber<std::uint16_t>(value, 1);
    if (!port) error = "--ola-port takes a port number 1..65535, not " + std::string(value);
    // A rejected port leaves the previous one in place.
    options.address.port = port.value_or(options.address.port);
  } else if (option == "--ola-refresh") {
    const std::optional<unsigned> refresh =
        WholeNumber<unsigned>(value, static_cast<unsigned long long>(kOlaRefreshLowest.count()));
    if (!refresh || std::chrono::milliseconds(*refresh) > kOlaRefreshHighest) {
      error = "--ola-refresh takes milliseconds " + std::to_string(kOlaRefreshLowest.count()) +
              ".." + std::to_string(kOlaRefreshHighest.count()) + ", not " + std::string(value);
    } else {
      options.refresh = std::chrono::milliseconds(*refresh);
    }
  } else {
    // A rejected number also clears a universe set by an earlier --ola; 0 is a valid universe.
    options.universe = WholeNumber<unsigned>(value, 0);
    if (!options.universe) error = "--ola takes a universe number, not " + std::string(value);
  }
  return true;
}
