#pragma once
// The remote's server: the embedded page over HTTP and the phones' WebSockets on one port.
// Listens on 127.0.0.1 unless the operator chose the local network. A phone must come from a
// page of this server (its Origin), and must send the access key first; at most kMaxPhones at
// once; a phone that stays silent or floods is closed. Every request is parsed with bounds and
// checked against the console before it reaches it; what is refused is counted.
//
// The HTTP side is the server's own, on a plain QTcpServer: each connection carries one request
// head of bounded size that must arrive within a deadline, any request with a body is refused,
// and the connection closes after its answer. A WebSocket upgrade is handed, unread, to a
// QWebSocketServer that never listens. Connections are capped in total and per peer, far below
// the process's file limit, so that the console's own files are never starved.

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

class QHostAddress;
class QWebSocket;
class QWebSocketServer;
class RemoteClock;
class RemoteListener;
class RemoteSocket;
struct HttpHead;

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

// What one peer and all of them together can make the server hold; tests make them smaller.
struct RemoteLimits {
  int max_phones = 8;                 // phones that presented the key
  int key_timeout_ms = 5000;          // from connecting to a right key
  int idle_timeout_ms = 60000;        // the page pings every 15 s
  int max_messages_per_second = 500;  // messages and the pongs that answer pings
  // Messages that waited while the console was busy (a pacing wait, a page switch) are handled
  // together: they count for the time they arrived over, up to this many seconds of them.
  int rate_burst_seconds = 3;
  int max_refusals = 50;              // refused requests before the phone is closed
  int request_timeout_ms = 5000;      // from connecting to a whole request head, and for its answer
  int max_connections = 64;           // of every kind together
  int max_connections_per_peer = 24;  // a browser opens several at once
  int max_keyless_per_peer = 4;       // WebSockets that have not sent the key yet
  qint64 max_unsent_bytes = 65536;    // what a connection may leave unread before it is dropped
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

  // clock: nullptr for the steady clock.
  explicit RemoteServer(RemoteConsole& console, RemoteLimits limits = {},
                        const RemoteClock* clock = nullptr, QObject* parent = nullptr);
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
  // Open connections of every kind (HTTP, upgrading, WebSocket).
  int ConnectionCount() const;

  // RemoteConsoleObserver.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page) override;
  void PageAvailabilityChanged() override;
  void PortStateChanged() override;
  void LooksChanged() override;
  void OutputChanged(const void* origin) override;
  void FadeChanged() override;

 signals:
  void PhoneConnected(const QString& address);
  void PhoneLeft(const QString& address);

 private:
  struct Connection;
  struct Closing;
  struct Phone;
  struct Upgrade;
  void AcceptConnections();
  void ReadRequest(Connection* connection);
  void Answer(Connection* connection, int status, const QByteArray& extra_headers = {});
  void HandOver(Connection* connection);
  void DropConnection(Connection* connection);
  void AcceptWebSockets();
  bool IsOwnHost(const QString& host, int port) const;
  bool IsOwnHostHeader(const QString& host_header) const;
  bool IsOwnOrigin(const QString& origin) const;
  int PeerConnections(const QHostAddress& peer) const;
  int KeylessSockets(const QHostAddress& peer) const;
  int PhonesWithKey() const;
  bool WithinRate(Phone* phone, int count);
  void ScheduleSweep();
  void Sweep();
  void Receive(Phone* phone, const QString& text);
  void Refuse(Phone* phone);
  void Close(Phone* phone, quint16 code, const QString& reason);
  void Remove(Phone* phone);
  void EndClosing(Closing* closing);
  void CheckTimes();
  // with_looks: the state carries the looks (the first one, and one that answers a recall the
  // list no longer had).
  void SendState(Phone* phone, bool with_looks = false);
  // A message holding the looks: the phone may leave it unread on top of what any phone may,
  // since the longest list is far above that bound.
  void SendWithLooks(Phone* phone, const std::string& message);
  // Once the console is whole again: told of a page while it loads the page's positions, a
  // state now would pair the new channels with the positions of the page before.
  void SendStateSoon();
  void Broadcast(const QString& message, const void* except = nullptr);
  // message to every phone but origin, which is sent own_message.
  void BroadcastMarkingOwn(const std::string& message, const std::string& own_message,
                           const void* origin);
  void QueueDrain();

  qint64 Now() const;

  RemoteConsole& console_;
  RemoteLimits limits_;
  std::unique_ptr<RemoteClock> own_clock_;
  const RemoteClock* time_;
  std::unique_ptr<RemoteListener> listener_;
  std::unique_ptr<QWebSocketServer> websockets_;
  RemoteEndpoint endpoint_;
  int port_ = 0;
  std::string key_;
  // Entries that leave are marked and erased by Sweep, once no loop walks the lists.
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Upgrade> upgrades_;
  std::vector<std::unique_ptr<Phone>> phones_;
  std::vector<std::unique_ptr<Closing>> closing_;
  bool sweep_queued_ = false;
  bool drain_queued_ = false;
  QTimer clock_;
  int refused_ = 0;
  bool state_owed_ = false;
  bool looks_owed_ = false;
  // Counts the changes of the looks: a phone recalls a look by its number in the list it was
  // sent, and a number of a list changed since is refused.
  int looks_list_ = 0;
  QString shown_host_;
};
