// The Linux side of the remote's run under Wine: a phone. remote_probe PORT KEY MESSAGE fetches
// the page, opens the socket with the page's Origin, presents the key, and once the console has
// answered with its state sends MESSAGE. Exit 0 when all of it worked.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: remote_probe PORT KEY MESSAGE\n");
    return 2;
  }
  const QString port = QString::fromLatin1(argv[1]);
  const QString key = QString::fromLatin1(argv[2]);
  const QString message = QString::fromUtf8(argv[3]);
  const QString origin = QStringLiteral("http://127.0.0.1:") + port;
  QTimer::singleShot(20000, [] {
    std::fprintf(stderr, "remote_probe: no answer in time\n");
    QCoreApplication::exit(1);
  });

  QNetworkAccessManager network;
  QWebSocket socket(origin);
  std::unique_ptr<QNetworkReply> page(network.get(QNetworkRequest(QUrl(origin + "/"))));
  QObject::connect(page.get(), &QNetworkReply::finished, [&] {
    if (page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 ||
        !page->readAll().contains("/remote.js")) {
      std::fprintf(stderr, "remote_probe: the page did not come\n");
      QCoreApplication::exit(1);
      return;
    }
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:") + port + "/socket"));
  });
  QObject::connect(&socket, &QWebSocket::connected,
                   [&] { socket.sendTextMessage(QStringLiteral("key ") + key); });
  QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
    if (!text.startsWith(QLatin1String("{\"type\":\"state\""))) return;
    socket.sendTextMessage(message);
    socket.flush();
    QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
  });
  QObject::connect(&socket, &QWebSocket::disconnected, [&] {
    std::fprintf(stderr, "remote_probe: closed, code %d\n", socket.closeCode());
    QCoreApplication::exit(1);
  });
  return QCoreApplication::exec();
}
