#pragma once
// The OSC surface's UDP socket: takes datagrams from admitted senders apart into commands, and
// sends feedback where it is told. Bound to 127.0.0.1 unless told otherwise: a
// console that listens on the network is a choice the operator makes. Senders the admission
// rule refuses are dropped before their bytes are read. Runs on the thread that made it.

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "osc/osc_command.h"
#include "osc/osc_message.h"
#include "osc/packet_parser.h"
#include "osc/socket/sender_admission.h"

struct OscPeer {
  QHostAddress address;
  quint16 port = 0;
  bool operator==(const OscPeer&) const = default;
};

class OscSocket {
 public:
  // Peers kept to tell a new one from one heard before; a new one past this replaces the one
  // heard from longest ago.
  static constexpr std::size_t kMaxPeers = 16;
  // Datagrams taken in one pass before the event loop gets its turn back.
  static constexpr int kDatagramsPerPass = 256;

  OscSocket();
  OscSocket(const OscSocket&) = delete;
  OscSocket& operator=(const OscSocket&) = delete;

  // Binds address:port, this PC's loopback unless another address is given (port 0: any free
  // one, see Port()). False with the reason in *error.
  bool Open(quint16 port, QString* error,
            const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
  void Close();
  bool IsOpen() const;
  quint16 Port() const;
  QHostAddress LocalAddress() const;

  void SetAdmission(OscSenderAdmission admission) { admission_ = std::move(admission); }

  // Told with the commands of each datagram from an admitted sender (none: nothing to do).
  std::function<void(const std::vector<OscCommand>&, const OscPeer&)> commands;
  // Told when an admitted sender is heard from for the first time (or again after it was
  // replaced), before its commands: an app that just came up wants the whole state.
  std::function<void(const OscPeer&)> new_peer;

  // Feedback to peer's address and port.
  void SendTo(const OscPeer& peer, std::span<const OscMessage> messages);
  const std::vector<OscPeer>& Peers() const { return peers_; }

  const OscRefusalCounts& Refusals() const { return parser_.Refusals(); }
  std::uint64_t NotAdmitted() const { return not_admitted_; }

 private:
  void ReadPending();
  void Heard(const OscPeer& peer);

  QUdpSocket socket_;
  OscPacketParser parser_;
  OscSenderAdmission admission_ = OscSenderAdmission::ThisPcOnly();
  std::vector<OscPeer> peers_;  // most recent last
  std::vector<std::uint8_t> buffer_;
  std::uint64_t not_admitted_ = 0;
  bool pass_posted_ = false;
};
