#pragma once
// Who may drive the console over OSC. By default this PC only (loopback senders); otherwise
// exactly the listed addresses, which must be on a local network. An empty list admits nobody:
// clearing the list must never open the console to everyone. Addresses are read and compared by
// Qt's QHostAddress: an IPv4 sender seen through a dual-stack socket (::ffff:a.b.c.d) is the
// listed a.b.c.d.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

enum class SenderEntryProblem {
  kNotAnAddress,  // neither IPv4 nor IPv6 (host names are not looked up)
  kNotLocal,      // a public, multicast or unspecified address
};

struct SenderEntryError {
  QString entry;  // as typed
  SenderEntryProblem problem;
  bool operator==(const SenderEntryError&) const = default;
};

struct SenderList {
  std::vector<QHostAddress> addresses;  // in the order typed, each once, without a zone
  std::vector<SenderEntryError> invalid;
};

// One address as typed: dotted IPv4 in its plain four-part form, or IPv6 text (brackets and a
// "%zone" are dropped). Nothing for anything else.
std::optional<QHostAddress> ReadSenderAddress(const QString& text);

// Loopback, 10/8, 172.16/12, 192.168/16, 169.254/16, fe80::/10, fc00::/7 (IPv4 also in its
// IPv4-mapped form).
bool IsLocalNetworkAddress(const QHostAddress& address);

// Entries apart by commas, semicolons (also their full-width forms and 、) or white space.
SenderList ParseSenderList(const QString& text);

class OscSenderAdmission {
 public:
  static OscSenderAdmission ThisPcOnly() { return OscSenderAdmission(true, {}); }
  static OscSenderAdmission Listed(std::vector<QHostAddress> addresses) {
    return OscSenderAdmission(false, std::move(addresses));
  }

  bool Admits(const QHostAddress& sender) const;
  bool IsThisPcOnly() const { return this_pc_only_; }
  const std::vector<QHostAddress>& Addresses() const { return addresses_; }

 private:
  OscSenderAdmission(bool this_pc_only, std::vector<QHostAddress> addresses)
      : this_pc_only_(this_pc_only), addresses_(std::move(addresses)) {}

  bool this_pc_only_;
  std::vector<QHostAddress> addresses_;
};
