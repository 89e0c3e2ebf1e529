#pragma once
// A phone for the server's tests: a Qt WebSocket client with the Origin its page would have,
// keeping every message the server sends it, and how the server closed it.

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <cstddef>
#include <string>
#include <vector>

class Phone {
 public:
  static constexpr int kWatchdogMs = 20000;

  explicit Phone(const QString& origin) : socket_(origin) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(text.toStdString()); });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this] {
      closed = true;
      close_code = socket_.closeCode();
    });
  }
  bool Open(int port) {
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)));
    return QTest::qWaitFor(
               [this] { return socket_.state() == QAbstractSocket::ConnectedState || closed; },
               kWatchdogMs) &&
           !closed;
  }
  void Send(const std::string& text) { socket_.sendTextMessage(QString::fromStdString(text)); }
  bool WaitForMessages(std::size_t count) {
    return QTest::qWaitFor([&] { return messages.size() >= count || closed; }, kWatchdogMs) &&
           messages.size() >= count;
  }
  bool WaitForClose() {
    return QTest::qWaitFor([&] { return closed; }, kWatchdogMs);
  }

  std::vector<std::string> messages;
  bool closed = false;
  int close_code = -1;

 private:
  QWebSocket socket_;
};
