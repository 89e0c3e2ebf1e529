#pragma once
// An OSC app as the tests and benches play it: a UDP socket on 127.0.0.1 that sends datagrams
// to the console and keeps every message the console sends back, as "address value..." text
// read with oscpack.

#include <osc/OscReceivedElements.h>

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>
#include <cstdint>
#include <string>
#include <vector>

class OscApp {
 public:
  OscApp() {
    socket_.bind(QHostAddress(QHostAddress::LocalHost), 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { Read(); });
  }
  quint16 Port() const { return socket_.localPort(); }
  void Send(quint16 to, const std::vector<std::uint8_t>& datagram) {
    socket_.writeDatagram(reinterpret_cast<const char*>(datagram.data()),
                          static_cast<qint64>(datagram.size()),
                          QHostAddress(QHostAddress::LocalHost), to);
  }
  bool WaitFor(std::size_t count, int deadline_ms = 20000) {
    return QTest::qWaitFor([&] { return messages.size() >= count; }, deadline_ms);
  }
  // Whether a message with this address (and, unless empty, this text) arrived.
  bool Got(const std::string& text) const {
    for (const std::string& m : messages) {
      if (m == text || m.starts_with(text + " ")) return true;
    }
    return false;
  }

  std::vector<std::string> messages;
  std::size_t datagrams = 0;

 private:
  void Read() {
    while (socket_.hasPendingDatagrams()) {
      QByteArray bytes(static_cast<qsizetype>(socket_.pendingDatagramSize()), '\0');
      socket_.readDatagram(bytes.data(), bytes.size());
      ++datagrams;
      Take(osc::ReceivedPacket(bytes.constData(),
                               static_cast<osc::osc_bundle_element_size_t>(bytes.size())));
    }
  }
  void Take(const osc::ReceivedPacket& packet) {
    if (packet.IsBundle()) {
      const osc::ReceivedBundle bundle(packet);
      for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
        Take(osc::ReceivedPacket(e->Contents(), e->Size()));
      }
      return;
    }
    const osc::ReceivedMessage message(packet);
    std::string text = message.AddressPattern();
    for (auto a = message.ArgumentsBegin(); a != message.ArgumentsEnd(); ++a) {
      text += ' ';
      if (a->IsFloat()) {
        text += std::to_string(a->AsFloat()).substr(0, 5);
      } else if (a->IsInt32()) {
        text += std::to_string(a->AsInt32());
      } else if (a->IsString()) {
        text += a->AsString();
      } else {
        text += a->TypeTag();
      }
    }
    messages.push_back(text);
  }

  QUdpSocket socket_;
};
