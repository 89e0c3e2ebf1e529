#pragma once
// The remote's server: the embedded page over HTTP and the phones' WebSockets on one port.
// Listens on 127.0.0.1 unless the operator chose the local network. A phone must come from a
// page of this server (its Origin), and must send the access key first; at most kMaxPhones at
// once; a phone that stays silent or floods is closed. Every request is parsed with bounds and
// checked against the console before it reaches it; what is refused is counted.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remote/remote_console.h"

class QHttpServer;
class QWebSocket;

struct RemoteEndpoint {
  bool local_network = false;  // false: 127.0.0.1 only
  int port = 8080;             // 0: any free port (tests)
};

// Limits of a phone's connection; tests shorten the times.
struct RemoteLimits {
  int max_phones = 8;
  int key_timeout_ms = 5000;          // from connecting to a right key
  int idle_timeout_ms = 60000;        // the page pings every 15 s
  int max_messages_per_second = 500;  // a burst after a long pacing wait stays below it
  int max_refusals = 50;              // refused requests before the phone is closed
};

class RemoteServer final : public QObject, public RemoteConsoleObserver {
  Q_OBJECT
 public:
  static constexpr int kMaxPhones = 8;
  // WebSocket close codes the page tells the operator about.
  static constexpr quint16 kCloseWrongKey = 4001;
  static constexpr quint16 kCloseForeignOrigin = 4003;
  static constexpr quint16 kCloseFull = 4008;
  static constexpr quint16 kCloseIdle = 4009;
  static constexpr quint16 kCloseFlood = 4029;
  static constexpr quint16 kCloseNewKey = 4010;

  explicit RemoteServer(RemoteConsole& console, RemoteLimits limits = {},
                        QObject* parent = nullptr);
  ~RemoteServer() override;

  // Starts listening (again) on endpoint with key; the error text when the port cannot be had.
  std::optional<QString> Start(const RemoteEndpoint& endpoint, const std::string& key);
  void Stop();
  bool IsRunning() const;
  // The port listened on (the one chosen when the endpoint asked for 0).
  int Port() const { return port_; }
  // A new key: every phone is closed and has to scan again.
  void SetKey(const std::string& key);

  // "http://<address>:<port>/": the address a phone opens (the first IPv4 address of the
  // machine on the local network, 127.0.0.1 otherwise), without the key.
  QString Address() const;
  // With the key in the fragment, which browsers never send to the server.
  QString AddressWithKey() const;

  // The addresses of the phones that presented the key.
  QStringList Phones() const;
  int RefusedCount() const { return refused_; }

  // RemoteConsoleObserver.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page) override;
  void PageAvailabilityChanged() override;
  void PortStateChanged() override;

 signals:
  void PhoneConnected(const QString& address);
  void PhoneLeft(const QString& address);

 private:
  struct Phone;
  void AcceptWebSockets();
  bool IsOwnOrigin(const QString& origin) const;
  void Receive(Phone* phone, const QString& text);
  void Refuse(Phone* phone);
  void Close(Phone* phone, quint16 code, const QString& reason);
  void Remove(Phone* phone);
  void CheckTimes();
  void SendState(Phone* phone);
  void Broadcast(const QString& message, const void* except = nullptr);
  bool IsPhone(const void* origin) const;

  RemoteConsole& console_;
  RemoteLimits limits_;
  std::unique_ptr<QHttpServer> http_;
  RemoteEndpoint endpoint_;
  int port_ = 0;
  std::string key_;
  std::vector<std::unique_ptr<Phone>> phones_;
  QTimer clock_;
  int refused_ = 0;
};
