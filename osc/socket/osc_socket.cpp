/*
 * Reads UDP datagrams, drops those from senders the admission rule refuses, and hands the rest to
 * two callbacks: new_peer first, then commands with what the parser made of the bytes. Either
 * callback may close the socket, so the reading loop looks at IsOpen after each. Reads share one
 * buffer and run in bounded passes, and the list of peers decides who counts as new.
 */
#include "osc/socket/osc_socket.h"

#include <QTimer>
#include <algorithm>

#include "osc/osc_wire.h"

OscSocket::OscSocket() {
  // One byte more than the parser takes: a datagram that fills it is too large.
  buffer_.resize(OscPacketParser::kMaxDatagramBytes + 1);
  QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { ReadPending(); });
}

bool OscSocket::Open(quint16 port, QString* error, const QHostAddress& address) {
  // Opening again starts from an empty peer list, so each sender counts as new once more.
  Close();
  if (!socket_.bind(address, port)) {
    if (error != nullptr) *error = socket_.errorString();
    return false;
  }
  return true;
}

void OscSocket::Close() {
  socket_.close();
  peers_.clear();
}

bool OscSocket::IsOpen() const { return socket_.state() == QAbstractSocket::BoundState; }

quint16 OscSocket::Port() const { return socket_.localPort(); }

QHostAddress OscSocket::LocalAddress() const { return socket_.localAddress(); }

void OscSocket::ReadPending() {
  pass_posted_ = false;
  for (int n = 0; n < kDatagramsPerPass && socket_.hasPendingDatagrams(); ++n) {
    QHostAddress address;
    quint16 port = 0;
    const qint64 size = socket_.readDatagram(reinterpret_cast<char*>(buffer_.data()),
                                             static_cast<qint64>(buffer_.size()), &address, &port);
    // A failed read still uses up one turn of the pass, so repeated failures cannot hold the loop.
    if (size < 0) continue;
    if (!admission_.Admits(address)) {
      ++not_admitted_;
      continue;
    }
    const OscPeer peer{address, port};
    Heard(peer);
    if (!IsOpen()) return;  // closed by the handler
    const std::vector<OscCommand> parsed =
        parser_.Parse(std::span(buffer_.data(), static_cast<std::size_t>(size)));
    if (!parsed.empty() && commands) commands(parsed, peer);
    if (!IsOpen()) return;  // closed by the handler
  }
  if (socket_.hasPendingDatagrams() && !pass_posted_) {
    pass_posted_ = true;
    // The rest waits for a zero timer: 1000 datagrams at once are read 256 at a time, with other
    // events handled in between.
    QTimer::singleShot(0, &socket_, [this] { ReadPending(); });
  }
}

void OscSocket::Heard(const OscPeer& peer) {
  const auto found = std::find(peers_.begin(), peers_.end(), peer);
  const bool known = found != peers_.end();
  if (known) peers_.erase(found);
  // A known peer has just been taken out, so a full list of 16 is down to 15 and nobody is pushed
  // off. A new one finds 16, and the front goes.
  if (peers_.size() >= kMaxPeers) peers_.erase(peers_.begin());
  peers_.push_back(peer);
  // Told last, with the list complete, since the handler may close the socket and so clear peers_.
  if (!known && new_peer) new_peer(peer);
}

void OscSocket::SendTo(const OscPeer& peer, std::span<const OscMessage> messages) {
  for (const OscDatagram& d : PackOscDatagrams(messages)) {
    socket_.writeDatagram(reinterpret_cast<const char*>(d.data()), static_cast<qint64>(d.size()),
                          peer.address, peer.port);
  }
}
