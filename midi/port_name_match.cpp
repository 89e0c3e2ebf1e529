/*
 * Looks for a stored port name in two passes over the listed names: an exact comparison first, and
 * one with the address cut from both sides only when that finds nothing.
 */
#include "midi/port_name_match.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string_view WithoutPortAddress(std::string_view name) {
  const std::size_t space = name.rfind(' ');
  if (space == std::string_view::npos) return name;
  const std::string_view address = name.substr(space + 1);
  const std::size_t colon = address.find(':');
  // "Synth:Out 20:0" passes and loses " 20:0"; "Synth:Out 2" has no colon in its last word and
  // stays whole, as does one ending in "20:", since AllDigits refuses an empty part.
  if (colon == std::string_view::npos || !AllDigits(address.substr(0, colon)) ||
      !AllDigits(address.substr(colon + 1))) {
    return name;
  }
  // ALSA's names are "client:port address"; without the client's colon it is no such name.
  if (name.substr(0, space).find(':') == std::string_view::npos) return name;
  return name.substr(0, space);
}

std::optional<std::size_t> FindPort(const std::vector<std::string>& names,
                                    std::string_view wanted) {
  if (wanted.empty()) return std::nullopt;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return i;
  }
  const std::string_view bare = WithoutPortAddress(wanted);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (WithoutPortAddress(names[i]) == bare) return i;
  }
  return std::nullopt;
}
