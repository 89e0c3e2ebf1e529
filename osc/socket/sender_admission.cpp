/*
 * Turns typed text into a list of sender addresses and decides whether a datagram's sender is on
 * it. Entries are read, checked for being on a local network and stored in the form Plain gives.
 * Admits puts the sender into the same form before comparing, so both sides have to keep using
 * that function. A refused entry is returned with its reason and does not end the parse.
 */
#include "osc/socket/sender_admission.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

// The plain dotted quad: QHostAddress also takes the old short forms ("10.1" is 10.0.0.1) and
// leading zeros, which in a list someone typed are far likelier slips than meant.
const QRegularExpression& DottedQuad() {
  static const QRegularExpression pattern(
      QStringLiteral("^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9]["
                     "0-9]{0,2})$"));
  return pattern;
}

// A sender as the list holds it: IPv4 plain (not IPv4-mapped), no zone.
QHostAddress Plain(QHostAddress address) {
  bool is_v4 = false;
  const quint32 v4 = address.toIPv4Address(&is_v4);
  if (is_v4) return QHostAddress(v4);
  address.setScopeId(QString());
  return address;
}

}  // namespace

std::optional<QHostAddress> ReadSenderAddress(const QString& typed) {
  QString text = typed;
  if (text.startsWith(u'[') && text.endsWith(u']')) text = text.mid(1, text.size() - 2);
  // The brackets are off by now, so [fe80::1%eth0] comes here as fe80::1%eth0 and goes on as
  // fe80::1. A % with nothing after it is refused.
  const qsizetype zone = text.indexOf(u'%');
  if (zone >= 0) {
    if (zone == text.size() - 1) return std::nullopt;
    text.truncate(zone);
  }
  // Without a colon the text can only be IPv4, so host names and empty text stop here.
  if (!text.contains(u':') && !DottedQuad().match(text).hasMatch()) return std::nullopt;
  QHostAddress address;
  if (!address.setAddress(text)) return std::nullopt;
  return Plain(address);
}

bool IsLocalNetworkAddress(const QHostAddress& address) {
  const QHostAddress plain = Plain(address);
  if (plain.isLoopback()) return true;
  if (plain.protocol() == QAbstractSocket::IPv4Protocol) {
    for (const char* subnet : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16"}) {
      if (plain.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)))) return true;
    }
    return false;
  }
  return plain.isLinkLocal() || plain.isUniqueLocalUnicast();
}

SenderList ParseSenderList(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,;\\s\\x{FF0C}\\x{FF1B}\\x{3001}]+"));
  SenderList out;
  for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
    const std::optional<QHostAddress> address = ReadSenderAddress(entry);
    if (!address) {
      out.invalid.push_back({entry, SenderEntryProblem::kNotAnAddress});
    } else if (!IsLocalNetworkAddress(*address)) {
      out.invalid.push_back({entry, SenderEntryProblem::kNotLocal});
    } else if (std::find(out.addresses.begin(), out.addresses.end(), *address) ==
               out.addresses.end()) {
      // Both are in plain form, so an address and its IPv4-mapped spelling count as one. A repeat
      // is dropped without an entry in invalid.
      out.addresses.push_back(*address);
    }
  }
  return out;
}

bool OscSenderAdmission::Admits(const QHostAddress& sender) const {
  const QHostAddress plain = Plain(sender);
  // The two modes do not add up: with a list, this PC's loopback address is refused unless it is
  // listed too.
  if (this_pc_only_) return plain.isLoopback();
  return std::find(addresses_.begin(), addresses_.end(), plain) != addresses_.end();
}
