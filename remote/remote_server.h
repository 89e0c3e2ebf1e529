#pragma once
// The remote's server: the embedded page over HTTP and the phones' WebSockets on one port.
// Listens on 127.0.0.1 unless the operator chose the local network. A phone must come from a
// page of this server (its Origin), and must send the access key first; at most kMaxPhones at
// once; a phone that stays silent or floods is closed. Every request is parsed with bounds and
// checked against the console before it reaches it; what is refused is counted.

#include <QDateTime>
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

// A phone that presented the key, told apart from others at the same address.
struct RemotePhone {
  QString address;
  quint16 port = 0;
  QString user_agent;  // as its browser sent it, possibly empty
  QDateTime connected_at;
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
  static constexpr quint16 kCloseRemoteOff = 4002;  // the operator turned the remote off
  static constexpr quint16 kCloseRestart = 4012;    // the remote starts again, changed

  explicit RemoteServer(RemoteConsole& console, RemoteLimits limits = {},
                        QObject* parent = nullptr);
  ~RemoteServer() override;

  // Starts listening (again) on endpoint with key; the error text when the port cannot be had.
  std::optional<QString> Start(const RemoteEndpoint& endpoint, const std::string& key);
  // code: what the phones are told (the console going away tells them 1001 itself).
  void Stop(quint16 code = kCloseRemoteOff);
  bool IsRunning() const;
  // The port listened on (the one chosen when the endpoint asked for 0).
  int Port() const { return port_; }
  // A new key: every phone is closed and has to scan again.
  void SetKey(const std::string& key);

  // On the local network: the machine's address the phones are given; empty: the first one.
  void SetShownHost(const QString& host) { shown_host_ = host; }
  // "http://<address>:<port>/": the address a phone opens (on the local network the shown host
  // or the machine's first IPv4 address, 127.0.0.1 otherwise), without the key.
  QString Address() const;
  // With the key in the fragment, which browsers never send to the server.
  QString AddressWithKey() const;

  // The addresses of the phones that presented the key.
  QStringList Phones() const;
  std::vector<RemotePhone> PhoneDetails() const;
  // The machine's IPv4 addresses on its networks (up, running, not the loopback), in the order
  // the system lists them.
  static QStringList LocalNetworkAddresses();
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
  // Once the console is whole again: told of a page while it loads the page's positions, a
  // state now would pair the new channels with the positions of the page before.
  void SendStateSoon();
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
  bool state_owed_ = false;
  QString shown_host_;
};
