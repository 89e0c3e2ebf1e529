#include "remote/remote_server.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <string_view>
#include <variant>

#include "remote/access_key.h"
#include "remote/http_answer.h"
#include "remote/http_request.h"
#include "remote/remote_clock.h"
#include "remote/remote_message.h"
#include "remote/remote_socket.h"

// The page's files live in this library's resources; a static library has to ask for them.
static void InitialiseRemotePage() { Q_INIT_RESOURCE(remote_page); }

namespace {

// Larger messages are dropped by the socket before they are buffered.
constexpr quint64 kMaxIncomingMessage = 1024;
constexpr int kClockMs = 250;
constexpr qsizetype kMaxUserAgent = 256;
constexpr int kListenBacklog = 1024;
constexpr char kSocketPath[] = "/socket";
// Far beyond any show; the list number starts over there.
constexpr int kLooksListWrap = 1000000000;

// The embedded files, the only things served.
struct PageFile {
  const char* path;
  const char* resource;
  const char* mime_type;
};
constexpr PageFile kPageFiles[] = {
    {"/", ":/remote/index.html", "text/html; charset=utf-8"},
    {"/remote.js", ":/remote/remote.js", "text/javascript; charset=utf-8"},
    {"/remote.css", ":/remote/remote.css", "text/css; charset=utf-8"},
};

QByteArray ReadResource(const char* name) {
  QFile file(QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same machine whatever form its IPv4 address takes (::ffff:127.0.0.1 too).
bool SamePeer(const QHostAddress& a, const QHostAddress& b) {
  return a.isEqual(b, QHostAddress::TolerantConversion);
}

// Runs action once the event loop is back, with at most one call waiting: posted says whether
// one does. Dropped with context.
template <typename Action>
void PostOnce(QObject* context, bool& posted, Action action) {
  if (posted) return;
  posted = true;
  QMetaObject::invokeMethod(
      context,
      [&posted, action] {
        posted = false;
        action();
      },
      Qt::QueuedConnection);
}

}  // namespace

QStringList RemoteServer::LocalNetworkAddresses() {
  QStringList addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
        flags.testFlag(QNetworkInterface::IsLoopBack)) {
      continue;
    }
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
        addresses << entry.ip().toString();
    }
  }
  return addresses;
}

// An HTTP connection until its answer has left or its upgrade was handed over.
struct RemoteServer::Connection {
  RemoteSocket* socket = nullptr;  // owned; deleted once the event loop is back
  QHostAddress peer;
  qint64 deadline = 0;
  bool answered = false;
  bool gone = false;
};

// A connection handed to the WebSocket server whose handshake has not finished.
struct RemoteServer::Upgrade {
  QPointer<RemoteSocket> socket;
  QHostAddress peer;
  quint16 peer_port = 0;
};

// A WebSocket the server closed, kept until its close frame has gone (the page tells the
// operator why) or its time is up.
struct RemoteServer::Closing {
  std::unique_ptr<QWebSocket> socket;
  QPointer<RemoteSocket> connection;
  QHostAddress peer;
  qint64 deadline = 0;
  bool gone = false;
};

struct RemoteServer::Phone {
  std::unique_ptr<QWebSocket> socket;
  QPointer<RemoteSocket> connection;
  QHostAddress peer;
  QString address;
  quint16 port = 0;
  QString user_agent;
  QDateTime connected_on;  // shown to the operator
  bool has_key = false;
  bool gone = false;
  qint64 connected_at = 0;
  qint64 last_message_at = 0;
  double allowance = 0;  // messages it may still send (a token bucket)
  qint64 allowance_at = 0;
  int refusals = 0;
};

RemoteServer::RemoteServer(RemoteConsole& console, RemoteLimits limits, const RemoteClock* clock,
                           QObject* parent)
    : QObject(parent), console_(console), limits_(limits) {
  InitialiseRemotePage();
  if (clock == nullptr) {
    own_clock_ = std::make_unique<SteadyRemoteClock>();
    clock = own_clock_.get();
  }
  time_ = clock;
  clock_.setInterval(kClockMs);
  connect(&clock_, &QTimer::timeout, this, &RemoteServer::CheckTimes);
  console_.SetObserver(this);
}

RemoteServer::~RemoteServer() {
  console_.SetObserver(nullptr);
  // Whoever listens may be gone already; the phones are told by their close frames.
  blockSignals(true);
  Stop(QWebSocketProtocol::CloseCodeGoingAway);
}

qint64 RemoteServer::Now() const { return time_->NowMs(); }

std::optional<QString> RemoteServer::Start(const RemoteEndpoint& endpoint, const std::string& key) {
  Stop(kCloseRestart);
  key_ = key;
  endpoint_ = endpoint;
  listener_ = std::make_unique<RemoteListener>(limits_.max_unsent_bytes);
  listener_->setMaxPendingConnections(limits_.max_connections);
  // Room in the system's queue for a phone while a flood of connections waits to be refused:
  // a connection that finds the queue full waits a second or more for its next try.
  listener_->setListenBacklogSize(kListenBacklog);
  connect(listener_.get(), &QTcpServer::newConnection, this, &RemoteServer::AcceptConnections);
  websockets_ = std::make_unique<QWebSocketServer>(QStringLiteral("DMX512Lumoset"),
                                                   QWebSocketServer::NonSecureMode);
  websockets_->setHandshakeTimeout(limits_.request_timeout_ms);
  connect(websockets_.get(), &QWebSocketServer::newConnection, this,
          &RemoteServer::AcceptWebSockets);
  const QHostAddress address = endpoint.local_network ? QHostAddress(QHostAddress::AnyIPv4)
                                                      : QHostAddress(QHostAddress::LocalHost);
  if (!listener_->listen(address, static_cast<quint16>(endpoint.port))) {
    listener_.reset();
    websockets_.reset();
    return QStringLiteral("远程控制无法开启︰端口 %1 已被占用或不可用").arg(endpoint.port);
  }
  port_ = listener_->serverPort();
  clock_.start();
  return std::nullopt;
}

void RemoteServer::Stop(quint16 code) {
  clock_.stop();
  // Entries are marked and swept once the event loop is back, never freed here: a queued
  // notice (a pong count, say) may still name one.
  for (const auto& phone : phones_) {
    if (phone->gone) continue;
    disconnect(phone->socket.get(), nullptr, this, nullptr);
    phone->socket->close(static_cast<QWebSocketProtocol::CloseCode>(code),
                         QStringLiteral("stopped"));
    // The close frame goes out before the socket does: the page tells the operator why.
    if (phone->connection) phone->connection->flush();
    Remove(phone.get());
  }
  for (const auto& closing : closing_) EndClosing(closing.get());
  for (const auto& connection : connections_) {
    if (connection->gone) continue;
    RemoteSocket* socket = connection->socket;
    DropConnection(connection.get());
    socket->abort();
  }
  upgrades_.clear();
  websockets_.reset();  // with the handshakes it still had
  listener_.reset();
  port_ = 0;
}

bool RemoteServer::IsRunning() const { return listener_ != nullptr; }

void RemoteServer::SetKey(const std::string& key) {
  key_ = key;
  for (const auto& phone : phones_) {
    if (!phone->gone) Close(phone.get(), kCloseNewKey, QStringLiteral("new key"));
  }
}

QString RemoteServer::Address() const {
  QString host = QStringLiteral("127.0.0.1");
  if (endpoint_.local_network) {
    const QStringList machine = shown_host_.isEmpty() ? LocalNetworkAddresses() : QStringList();
    if (!shown_host_.isEmpty()) {
      host = shown_host_;
    } else if (!machine.isEmpty()) {
      host = machine.front();
    }
  }
  return QStringLiteral("http://%1:%2/").arg(host).arg(port_);
}

QString RemoteServer::AddressWithKey() const {
  return Address() + QLatin1Char('#') + QString::fromStdString(key_);
}

QStringList RemoteServer::Phones() const {
  QStringList addresses;
  for (const auto& phone : phones_) {
    if (phone->has_key && !phone->gone) addresses << phone->address;
  }
  return addresses;
}

std::vector<RemotePhone> RemoteServer::PhoneDetails() const {
  std::vector<RemotePhone> details;
  for (const auto& phone : phones_) {
    if (phone->has_key && !phone->gone)
      details.push_back({phone->address, phone->port, phone->user_agent, phone->connected_on});
  }
  return details;
}

int RemoteServer::ConnectionCount() const {
  int count = 0;
  for (const auto& connection : connections_) count += connection->gone ? 0 : 1;
  for (const Upgrade& upgrade : upgrades_) count += upgrade.socket ? 1 : 0;
  for (const auto& phone : phones_) count += phone->gone ? 0 : 1;
  for (const auto& closing : closing_) count += closing->gone ? 0 : 1;
  return count;
}

int RemoteServer::PeerConnections(const QHostAddress& peer) const {
  int count = 0;
  for (const auto& connection : connections_) {
    count += !connection->gone && SamePeer(connection->peer, peer) ? 1 : 0;
  }
  count += KeylessSockets(peer);
  for (const auto& phone : phones_) {
    count += !phone->gone && phone->has_key && SamePeer(phone->peer, peer) ? 1 : 0;
  }
  for (const auto& closing : closing_) {
    count += !closing->gone && SamePeer(closing->peer, peer) ? 1 : 0;
  }
  return count;
}

int RemoteServer::KeylessSockets(const QHostAddress& peer) const {
  int count = 0;
  for (const Upgrade& upgrade : upgrades_) {
    count += upgrade.socket && SamePeer(upgrade.peer, peer) ? 1 : 0;
  }
  for (const auto& phone : phones_) {
    count += !phone->gone && !phone->has_key && SamePeer(phone->peer, peer) ? 1 : 0;
  }
  return count;
}

int RemoteServer::PhonesWithKey() const {
  return static_cast<int>(std::count_if(phones_.begin(), phones_.end(), [](const auto& phone) {
    return phone->has_key && !phone->gone;
  }));
}

void RemoteServer::AcceptConnections() {
  while (listener_ && listener_->hasPendingConnections()) {
    auto* socket = static_cast<RemoteSocket*>(listener_->nextPendingConnection());
    socket->setParent(nullptr);
    const QHostAddress peer = socket->peerAddress();
    // Past a cap the connection is closed at once: it never waits in the queue for a place.
    if (ConnectionCount() >= limits_.max_connections ||
        PeerConnections(peer) >= limits_.max_connections_per_peer) {
      ++refused_;
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->peer = peer;
    connection->deadline = Now() + limits_.request_timeout_ms;
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    connect(socket, &QIODevice::readyRead, this, [this, raw] { ReadRequest(raw); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, raw] { DropConnection(raw); });
    if (socket->bytesAvailable() > 0) ReadRequest(raw);
  }
}

// The head is only looked at, not taken: an upgrade hands it on unread.
void RemoteServer::ReadRequest(Connection* connection) {
  if (connection->gone || connection->answered) return;
  const QByteArray received =
      connection->socket->peek(static_cast<qint64>(http_request::kMaxHeadBytes));
  const HttpHead head = ParseHttpHead(
      std::string_view(received.constData(), static_cast<std::size_t>(received.size())));
  if (head.state == HttpHead::State::kIncomplete) return;
  if (head.state == HttpHead::State::kRefused) return Answer(connection, head.status);
  const bool head_only = head.method == "HEAD";
  if (head.method != "GET" && !head_only) return Answer(connection, 405, "Allow: GET, HEAD\r\n");
  if (head.has_body) return Answer(connection, 413);
  if (!head.has_host) return Answer(connection, 400);
  if (!IsOwnHostHeader(QString::fromStdString(head.host))) return Answer(connection, 421);
  if (head.target == kSocketPath) {
    if (head.websocket_upgrade && !head_only) return HandOver(connection);
    return Answer(connection, 426, "Upgrade: websocket\r\n");
  }
  for (const PageFile& file : kPageFiles) {
    if (head.target != file.path) continue;
    const QByteArray body = ReadResource(file.resource);
    HttpAnswerParts parts;
    parts.content_type = file.mime_type;
    parts.body = std::string_view(body.constData(), static_cast<std::size_t>(body.size()));
    parts.head_only = head_only;
    const std::string answer = HttpAnswer(parts);
    connection->answered = true;
    connection->deadline = Now() + limits_.request_timeout_ms;
    // A file larger than the bound still goes whole: it is the server's own answer.
    connection->socket->AllowUnsent(static_cast<qint64>(answer.size()));
    connection->socket->write(answer.data(), static_cast<qint64>(answer.size()));
    connection->socket->disconnectFromHost();
    return;
  }
  Answer(connection, 404);
}

// One request a connection: it is answered and closed, and nothing more is read from it.
void RemoteServer::Answer(Connection* connection, int status, const QByteArray& extra_headers) {
  if (status != 200) ++refused_;
  HttpAnswerParts parts;
  parts.status = status;
  parts.extra_headers =
      std::string_view(extra_headers.constData(), static_cast<std::size_t>(extra_headers.size()));
  const std::string answer = HttpAnswer(parts);
  connection->answered = true;
  connection->deadline = Now() + limits_.request_timeout_ms;
  connection->socket->write(answer.data(), static_cast<qint64>(answer.size()));
  connection->socket->disconnectFromHost();
}

void RemoteServer::HandOver(Connection* connection) {
  RemoteSocket* socket = connection->socket;
  disconnect(socket, nullptr, this, nullptr);
  connection->gone = true;
  ScheduleSweep();
  upgrades_.push_back({socket, connection->peer, socket->peerPort()});
  websockets_->handleConnection(socket);
}

void RemoteServer::DropConnection(Connection* connection) {
  if (connection->gone) return;
  connection->gone = true;
  disconnect(connection->socket, nullptr, this, nullptr);
  connection->socket->deleteLater();
  ScheduleSweep();
}

void RemoteServer::ScheduleSweep() {
  PostOnce(this, sweep_queued_, [this] { Sweep(); });
}

void RemoteServer::Sweep() {
  std::erase_if(connections_, [](const auto& connection) { return connection->gone; });
  std::erase_if(upgrades_, [](const Upgrade& upgrade) { return upgrade.socket.isNull(); });
  std::erase_if(phones_, [](const auto& phone) { return phone->gone; });
  std::erase_if(closing_, [](const auto& closing) { return closing->gone; });
}

// Host names of this server: 127.0.0.1 and localhost, and with the local network this
// machine's own addresses and name.
bool RemoteServer::IsOwnHost(const QString& host, int port) const {
  if (port != port_) return false;
  if (host == QLatin1String("127.0.0.1") ||
      host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  if (!endpoint_.local_network) return false;
  const QString name = QHostInfo::localHostName();
  if (!name.isEmpty() && (host.compare(name, Qt::CaseInsensitive) == 0 ||
                          host.compare(name + QLatin1String(".local"), Qt::CaseInsensitive) == 0)) {
    return true;
  }
  const QHostAddress address(host);
  if (address.protocol() != QAbstractSocket::IPv4Protocol) return false;
  return QNetworkInterface::allAddresses().contains(address);
}

// "host:port", or the host alone when the port is HTTP's own.
bool RemoteServer::IsOwnHostHeader(const QString& host_header) const {
  const QUrl url(QStringLiteral("http://") + host_header);
  if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() ||
      url.hasFragment() || url.authority().compare(host_header, Qt::CaseInsensitive) != 0) {
    return false;
  }
  return IsOwnHost(url.host(), url.port(80));
}

// Only a page this server gave out may open a socket: the browser sets Origin itself, so a page
// from anywhere else (the internet, another host of the venue) cannot drive the lights.
bool RemoteServer::IsOwnOrigin(const QString& origin) const {
  const QUrl url(origin);
  if (url.scheme() != QLatin1String("http") || !url.path().isEmpty() || url.hasQuery() ||
      !url.userInfo().isEmpty()) {
    return false;
  }
  return IsOwnHost(url.host(), url.port(80));
}

void RemoteServer::AcceptWebSockets() {
  while (websockets_ && websockets_->hasPendingConnections()) {
    std::unique_ptr<QWebSocket> socket(websockets_->nextPendingConnection());
    if (!socket) continue;
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
    auto phone = std::make_unique<Phone>();
    phone->peer = socket->peerAddress();
    phone->address = phone->peer.toString();
    phone->port = socket->peerPort();
    phone->user_agent =
        QString::fromLatin1(socket->request().rawHeader("User-Agent").left(kMaxUserAgent));
    phone->connected_on = QDateTime::currentDateTime();
    const auto upgrade =
        std::find_if(upgrades_.begin(), upgrades_.end(), [&](const Upgrade& entry) {
          return entry.socket && entry.peer_port == socket->peerPort() &&
                 SamePeer(entry.peer, phone->peer);
        });
    if (upgrade != upgrades_.end()) {
      phone->connection = upgrade->socket;
      upgrades_.erase(upgrade);
    }
    phone->socket = std::move(socket);
    phone->connected_at = phone->last_message_at = phone->allowance_at = Now();
    phone->allowance =
        static_cast<double>(limits_.max_messages_per_second) * limits_.rate_burst_seconds;
    Phone* raw = phone.get();
    QWebSocket* ws = raw->socket.get();
    // Counted as keyless before its own place is added.
    const int keyless = KeylessSockets(raw->peer);
    phones_.push_back(std::move(phone));
    if (!IsOwnOrigin(ws->origin())) {
      ++refused_;
      Close(raw, kCloseForeignOrigin, QStringLiteral("origin"));
      continue;
    }
    if (raw->connection.isNull() || PhonesWithKey() >= limits_.max_phones ||
        keyless >= limits_.max_keyless_per_peer) {
      ++refused_;
      Close(raw, kCloseFull, QStringLiteral("full"));
      continue;
    }
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { Receive(raw, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, raw] { Refuse(raw); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw] { Remove(raw); });
    // Written from inside the socket's own reading: looked at once it is done. By then the
    // phone may have left and been swept, so it is looked up again by its connection.
    const QPointer<RemoteSocket> connection = raw->connection;
    connect(
        connection.data(), &RemoteSocket::ControlFramesWritten, this,
        [this, connection](int count) {
          const auto phone = std::find_if(phones_.begin(), phones_.end(), [&](const auto& entry) {
            return !connection.isNull() && !entry->gone && entry->connection == connection;
          });
          if (phone != phones_.end() && !WithinRate(phone->get(), count)) {
            ++refused_;
            Close(phone->get(), kCloseFlood, QStringLiteral("flood"));
          }
        },
        Qt::QueuedConnection);
  }
}

// A token bucket: max_messages_per_second flow in, up to rate_burst_seconds' worth, and every
// message and pong takes one. Messages handled late after a busy spell found the bucket filled
// for the time they arrived over.
bool RemoteServer::WithinRate(Phone* phone, int count) {
  const qint64 now = Now();
  const double rate = limits_.max_messages_per_second;
  const double capacity = rate * limits_.rate_burst_seconds;
  phone->allowance = std::min(
      capacity, phone->allowance + static_cast<double>(now - phone->allowance_at) * rate / 1000.0);
  phone->allowance_at = now;
  phone->allowance -= count;
  return phone->allowance >= 0;
}

void RemoteServer::Receive(Phone* phone, const QString& text) {
  if (phone->gone) return;
  phone->last_message_at = Now();
  if (!WithinRate(phone, 1)) {
    ++refused_;
    Close(phone, kCloseFlood, QStringLiteral("flood"));
    return;
  }
  const RemoteRequest request = ParseRemoteMessage(text.toStdString());
  if (!phone->has_key) {
    const auto* key = std::get_if<KeyRequest>(&request);
    if (key == nullptr || !AccessKeyMatches(key_, key->key)) {
      ++refused_;
      Close(phone, kCloseWrongKey, QStringLiteral("key"));
      return;
    }
    if (PhonesWithKey() >= limits_.max_phones) {
      ++refused_;
      Close(phone, kCloseFull, QStringLiteral("full"));
      return;
    }
    phone->has_key = true;
    SendState(phone, /*with_looks=*/true);
    emit PhoneConnected(phone->address);
    return;
  }
  if (const auto* move = std::get_if<MoveRequest>(&request)) {
    if (console_.SubmitMove(move->channel, move->position, phone)) QueueDrain();
  } else if (const auto* page = std::get_if<PageRequest>(&request)) {
    if (!console_.ShowPage(page->page, phone)) {
      Refuse(phone);
      if (!phone->gone) SendState(phone);
    }
  } else if (std::holds_alternative<ClearRequest>(request)) {
    console_.ClearAll(phone);
  } else if (const auto* recall = std::get_if<RecallRequest>(&request)) {
    // A list the phone had before a change (a look added, removed, renamed) may number another
    // look now: the phone gets the list again and recalls nothing.
    if (recall->list != looks_list_ || !console_.RecallLook(recall->look, phone)) {
      Refuse(phone);
      if (!phone->gone) SendState(phone, /*with_looks=*/true);
    }
  } else if (const auto* fade = std::get_if<FadeTimeRequest>(&request)) {
    if (!console_.SetFadeTime(fade->milliseconds, phone)) {
      Refuse(phone);
      if (!phone->gone) SendState(phone);
    }
  } else if (std::holds_alternative<StopRequest>(request)) {
    console_.StopFade(phone);
  } else if (const auto* blackout = std::get_if<BlackoutRequest>(&request)) {
    console_.SetBlackout(blackout->on, phone);
  } else if (const auto* master = std::get_if<MasterRequest>(&request)) {
    if (!console_.SetMaster(master->percent, phone)) {
      Refuse(phone);
      if (!phone->gone) SendState(phone);
    }
  } else if (std::holds_alternative<PingRequest>(request)) {
    // last_message_at is all it is for
  } else {
    // A second key, or a refusal of the parser.
    Refuse(phone);
  }
}

// One waiting move a pass of the event loop: the PC's own mouse and keys, and the other
// connections, get their turn between two paced frames of the phones.
void RemoteServer::QueueDrain() {
  PostOnce(this, drain_queued_, [this] {
    if (console_.DrainMoves()) QueueDrain();
  });
}

void RemoteServer::Refuse(Phone* phone) {
  ++refused_;
  if (++phone->refusals > limits_.max_refusals)
    Close(phone, kCloseFlood, QStringLiteral("refused"));
}

void RemoteServer::Close(Phone* phone, quint16 code, const QString& reason) {
  if (phone->gone) return;
  QWebSocket* socket = phone->socket.get();
  disconnect(socket, nullptr, this, nullptr);
  if (phone->connection) disconnect(phone->connection.data(), nullptr, this, nullptr);
  auto closing = std::make_unique<Closing>();
  closing->peer = phone->peer;
  closing->deadline = Now() + limits_.request_timeout_ms;
  closing->socket = std::move(phone->socket);
  closing->connection = phone->connection;
  Closing* raw = closing.get();
  closing_.push_back(std::move(closing));
  connect(socket, &QWebSocket::disconnected, this, [this, raw] { EndClosing(raw); });
  // Done once the close frame has left: the peer's answer is not waited for.
  if (raw->connection) {
    connect(raw->connection.data(), &QIODevice::bytesWritten, this, [this, raw] {
      if (raw->connection && raw->connection->bytesToWrite() == 0) EndClosing(raw);
    });
  }
  socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
  Remove(phone);
}

void RemoteServer::EndClosing(Closing* closing) {
  if (closing->gone) return;
  closing->gone = true;
  disconnect(closing->socket.get(), nullptr, this, nullptr);
  if (closing->connection) disconnect(closing->connection.data(), nullptr, this, nullptr);
  closing->socket.release()->deleteLater();
  ScheduleSweep();
}

// Marked now, erased by Sweep: a loop over the phones may be what brought us here.
void RemoteServer::Remove(Phone* phone) {
  if (phone->gone) return;
  phone->gone = true;
  if (phone->connection) disconnect(phone->connection.data(), nullptr, this, nullptr);
  if (phone->socket) {
    disconnect(phone->socket.get(), nullptr, this, nullptr);
    // Its signal may be what brought us here: the socket goes once the event loop is back.
    phone->socket.release()->deleteLater();
  }
  ScheduleSweep();
  if (phone->has_key) emit PhoneLeft(phone->address);
}

void RemoteServer::CheckTimes() {
  const qint64 now = Now();
  // A listener paused by a failed accept (no descriptor left for a moment) listens again.
  if (listener_) listener_->resumeAccepting();
  std::erase_if(upgrades_, [](const Upgrade& upgrade) { return upgrade.socket.isNull(); });
  for (const auto& connection : connections_) {
    if (connection->gone || now <= connection->deadline) continue;
    if (connection->answered) {
      DropConnection(connection.get());
      connection->socket->abort();
    } else {
      Answer(connection.get(), 408);
    }
  }
  for (const auto& closing : closing_) {
    if (closing->gone) continue;
    const bool sent = !closing->connection || closing->connection->bytesToWrite() == 0;
    if (!sent && now <= closing->deadline) continue;
    QWebSocket* socket = closing->socket.get();
    EndClosing(closing.get());
    if (!sent) socket->abort();
  }
  for (const auto& phone : phones_) {
    if (phone->gone) continue;
    if (phone->has_key ? now - phone->last_message_at > limits_.idle_timeout_ms
                       : now - phone->connected_at > limits_.key_timeout_ms) {
      ++refused_;
      Close(phone.get(), phone->has_key ? kCloseIdle : kCloseWrongKey, QStringLiteral("idle"));
    }
  }
}

void RemoteServer::SendState(Phone* phone, bool with_looks) {
  RemoteState state;
  state.page = console_.CurrentPage();
  state.port_open = console_.IsPortOpen();
  for (int p = 0; p < channel_layout::kPages; ++p)
    state.pages_available[p] = console_.IsPageAvailable(p);
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    state.faders[i] = {console_.ChannelOf(i), console_.Position(i)};
  }
  state.output = {console_.Blackout(), console_.MasterPercent()};
  state.fade = {console_.FadeTimeMs(), console_.Fading(), console_.FadeProgressPercent()};
  state.range = {console_.FullMasterPercent(), console_.LongestFadeMs()};
  if (!with_looks) {
    phone->socket->sendTextMessage(QString::fromStdString(StateMessage(state)));
    return;
  }
  state.looks = RemoteLooks{looks_list_, console_.LookNames()};
  SendWithLooks(phone, StateMessage(state));
}

void RemoteServer::SendWithLooks(Phone* phone, const std::string& message) {
  if (phone->connection) {
    phone->connection->AllowUnsent(limits_.max_unsent_bytes + static_cast<qint64>(message.size()));
  }
  phone->socket->sendTextMessage(QString::fromStdString(message));
}

// Only queued for writing: the event loop writes it out. A write that fails there reports the
// phone gone, never from inside this loop.
void RemoteServer::Broadcast(const QString& message, const void* except) {
  for (const auto& phone : phones_) {
    if (!phone->has_key || phone->gone || phone.get() == except) continue;
    phone->socket->sendTextMessage(message);
  }
}

// The phone that moved is told too, marked as its own: it learns where the console took its
// move in the order of everything else the console did to that fader.
void RemoteServer::FaderMoved(int fader_index, int channel, int position, const void* origin) {
  BroadcastMarkingOwn(FaderMessage(fader_index, channel, position),
                      FaderMessage(fader_index, channel, position, /*own=*/true), origin);
}

void RemoteServer::BroadcastMarkingOwn(const std::string& message, const std::string& own_message,
                                       const void* origin) {
  Broadcast(QString::fromStdString(message), origin);
  for (const auto& phone : phones_) {
    if (phone.get() != origin || !phone->has_key || phone->gone) continue;
    phone->socket->sendTextMessage(QString::fromStdString(own_message));
    break;
  }
}

void RemoteServer::SendStateSoon() {
  PostOnce(this, state_owed_, [this] {
    for (const auto& phone : phones_) {
      if (phone->has_key && !phone->gone) SendState(phone.get());
    }
  });
}

void RemoteServer::PageShown(int /*page*/) { SendStateSoon(); }

// Numbered at once, so that a recall of the list before is refused from now on; sent once the
// console is done, in one message however many changes it made meanwhile.
void RemoteServer::LooksChanged() {
  looks_list_ = (looks_list_ + 1) % kLooksListWrap;
  PostOnce(this, looks_owed_, [this] {
    const std::string message = LooksMessage({looks_list_, console_.LookNames()});
    for (const auto& phone : phones_) {
      if (phone->has_key && !phone->gone) SendWithLooks(phone.get(), message);
    }
  });
}

// Every phone, the one that asked too, marked as its own: the phone whose slider is the master's
// learns where the console took its request among the others'.
void RemoteServer::OutputChanged(const void* origin) {
  const RemoteOutput output{console_.Blackout(), console_.MasterPercent()};
  BroadcastMarkingOwn(OutputMessage(output), OutputMessage(output, /*own=*/true), origin);
}

// Every phone, the one that asked too: the fade is whatever the console made of all the
// surfaces' requests.
void RemoteServer::FadeChanged() {
  Broadcast(QString::fromStdString(
      FadeMessage({console_.FadeTimeMs(), console_.Fading(), console_.FadeProgressPercent()})));
}
void RemoteServer::PageAvailabilityChanged() { SendStateSoon(); }
void RemoteServer::PortStateChanged() { SendStateSoon(); }
