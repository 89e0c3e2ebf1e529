#pragma once
// Who may drive the console over OSC. By default this PC only (loopback senders); otherwise
// exactly the listed addresses, which must be on a local network. An empty list admits nobody:
// clearing the list must never open the console to everyone.

#include <string>
#include <string_view>
#include <vector>

#include "osc/ip_address.h"

enum class SenderEntryProblem {
  kNotAnAddress,  // neither IPv4 nor IPv6 (host names are not looked up)
  kNotLocal,      // a public, multicast or unspecified address
};

struct SenderEntryError {
  std::string entry;  // as typed
  SenderEntryProblem problem;
  bool operator==(const SenderEntryError&) const = default;
};

struct SenderList {
  std::vector<IpAddress> addresses;  // in the order typed, each once
  std::vector<SenderEntryError> invalid;
};

// Entries apart by commas, semicolons (also their full-width forms and 、) or white space.
SenderList ParseSenderList(std::string_view text);

class OscSenderAdmission {
 public:
  static OscSenderAdmission ThisPcOnly() { return OscSenderAdmission(true, {}); }
  static OscSenderAdmission Listed(std::vector<IpAddress> addresses) {
    return OscSenderAdmission(false, std::move(addresses));
  }

  bool Admits(const IpAddress& sender) const;
  bool IsThisPcOnly() const { return this_pc_only_; }
  const std::vector<IpAddress>& Addresses() const { return addresses_; }

 private:
  OscSenderAdmission(bool this_pc_only, std::vector<IpAddress> addresses)
      : this_pc_only_(this_pc_only), addresses_(std::move(addresses)) {}

  bool this_pc_only_;
  std::vector<IpAddress> addresses_;
};
