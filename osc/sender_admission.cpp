/*
 * Turns typed text into a list of sender addresses, and decides whether a datagram's sender is let
 * in. Each entry ends up as an address, an error holding its text, or a dropped repeat.
 */
#include "osc/sender_admission.h"

#include <algorithm>

namespace {

// Separators as an IME types them: full-width comma and semicolon, and the ideographic comma.
constexpr std::string_view kWideSeparators[] = {"\xEF\xBC\x8C", "\xEF\xBC\x9B", "\xE3\x80\x81"};

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

SenderList ParseSenderList(std::string_view text) {
  std::string plain(text);
  for (const std::string_view wide : kWideSeparators) {
    // The search resumes at the comma just written, which cannot begin another wide separator.
    for (std::size_t at = plain.find(wide); at != std::string::npos; at = plain.find(wide, at)) {
      plain.replace(at, wide.size(), ",");
    }
  }
  SenderList out;
  std::size_t at = 0;
  while (at < plain.size()) {
    while (at < plain.size() && IsSeparator(plain[at])) ++at;
    std::size_t end = at;
    while (end < plain.size() && !IsSeparator(plain[end])) ++end;
    // Reached when only separators were left, so a trailing comma gives no empty entry.
    if (end == at) break;
    const std::string entry = plain.substr(at, end - at);
    at = end;
    const std::optional<IpAddress> address = ParseIpAddress(entry);
    if (!address) {
      out.invalid.push_back({entry, SenderEntryProblem::kNotAnAddress});
    } else if (!IsLocalNetwork(*address)) {
      // Repeats are found by parsed address and dropped without an error.
      out.invalid.push_back({entry, SenderEntryProblem::kNotLocal});
    } else if (std::find(out.addresses.begin(), out.addresses.end(), *address) ==
               out.addresses.end()) {
      out.addresses.push_back(*address);
    }
  }
  return out;
}

bool OscSenderAdmission::Admits(const IpAddress& sender) const {
  // The list is not consulted in this mode.
  if (this_pc_only_) return IsLoopback(sender);
  return std::find(addresses_.begin(), addresses_.end(), sender) != addresses_.end();
}
