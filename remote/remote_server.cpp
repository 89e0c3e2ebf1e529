#include "remote/remote_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <variant>

#include "remote/access_key.h"
#include "remote/remote_message.h"

// The page's files live in this library's resources; a static library has to ask for them.
static void InitialiseRemotePage() { Q_INIT_RESOURCE(remote_page); }

namespace {

// Larger messages are dropped by the socket before they are buffered.
constexpr quint64 kMaxIncomingMessage = 1024;
constexpr int kClockMs = 250;
constexpr qsizetype kMaxUserAgent = 256;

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

struct RemoteServer::Phone {
  std::unique_ptr<QWebSocket> socket;
  QString address;
  quint16 port = 0;
  QString user_agent;
  QDateTime connected_at;
  bool has_key = false;
  QElapsedTimer since_connected;
  QElapsedTimer since_message;
  QElapsedTimer this_second;
  int messages_this_second = 0;
  int refusals = 0;
};

RemoteServer::RemoteServer(RemoteConsole& console, RemoteLimits limits, QObject* parent)
    : QObject(parent), console_(console), limits_(limits) {
  InitialiseRemotePage();
  clock_.setInterval(kClockMs);
  connect(&clock_, &QTimer::timeout, this, &RemoteServer::CheckTimes);
  console_.SetObserver(this);
}

RemoteServer::~RemoteServer() {
  console_.SetObserver(nullptr);
  Stop(QWebSocketProtocol::CloseCodeGoingAway);
}

std::optional<QString> RemoteServer::Start(const RemoteEndpoint& endpoint, const std::string& key) {
  Stop(kCloseRestart);
  key_ = key;
  endpoint_ = endpoint;
  http_ = std::make_unique<QHttpServer>();
  for (const PageFile& file : kPageFiles) {
    const QByteArray body = ReadResource(file.resource);
    const QByteArray mime_type(file.mime_type);
    http_->route(QString::fromLatin1(file.path), QHttpServerRequest::Method::Get,
                 [body, mime_type] { return QHttpServerResponse(mime_type, body); });
  }
  // A route for the socket's path that answers nothing: only then does the server hand the
  // upgrade on.
  http_->route(QStringLiteral("/socket"), [](const QHttpServerRequest&, QHttpServerResponder&&) {});
  http_->afterRequest([](QHttpServerResponse&& response) {
    response.setHeader("Cache-Control", "no-store");
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; "
                       "connect-src 'self'; img-src 'self'; frame-ancestors 'none'");
    return std::move(response);
  });
  connect(http_.get(), &QHttpServer::newWebSocketConnection, this, &RemoteServer::AcceptWebSockets);
  const QHostAddress address = endpoint.local_network ? QHostAddress(QHostAddress::AnyIPv4)
                                                      : QHostAddress(QHostAddress::LocalHost);
  const quint16 port = http_->listen(address, static_cast<quint16>(endpoint.port));
  if (port == 0) {
    http_.reset();
    return QStringLiteral("远程控制无法开启︰端口 %1 已被占用或不可用").arg(endpoint.port);
  }
  port_ = port;
  clock_.start();
  return std::nullopt;
}

void RemoteServer::Stop(quint16 code) {
  clock_.stop();
  while (!phones_.empty()) Close(phones_.back().get(), code, QStringLiteral("stopped"));
  http_.reset();
  port_ = 0;
}

bool RemoteServer::IsRunning() const { return http_ != nullptr; }

void RemoteServer::SetKey(const std::string& key) {
  key_ = key;
  while (!phones_.empty()) Close(phones_.back().get(), kCloseNewKey, QStringLiteral("new key"));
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
    if (phone->has_key) addresses << phone->address;
  }
  return addresses;
}

std::vector<RemotePhone> RemoteServer::PhoneDetails() const {
  std::vector<RemotePhone> details;
  for (const auto& phone : phones_) {
    if (phone->has_key)
      details.push_back({phone->address, phone->port, phone->user_agent, phone->connected_at});
  }
  return details;
}

// Only a page this server gave out may open a socket: the browser sets Origin itself, so a page
// from anywhere else (the internet, another host of the venue) cannot drive the lights.
bool RemoteServer::IsOwnOrigin(const QString& origin) const {
  const QUrl url(origin);
  if (url.scheme() != QLatin1String("http") || url.port() != port_ || !url.path().isEmpty() ||
      url.hasQuery() || !url.userInfo().isEmpty()) {
    return false;
  }
  const QString host = url.host();
  if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) return true;
  if (!endpoint_.local_network) return false;
  const QHostAddress address(host);
  if (address.protocol() != QAbstractSocket::IPv4Protocol) return false;
  return QNetworkInterface::allAddresses().contains(address);
}

void RemoteServer::AcceptWebSockets() {
  while (http_ && http_->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection();
    if (!socket) continue;
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
    auto phone = std::make_unique<Phone>();
    phone->address = socket->peerAddress().toString();
    phone->port = socket->peerPort();
    phone->user_agent =
        QString::fromLatin1(socket->request().rawHeader("User-Agent").left(kMaxUserAgent));
    phone->connected_at = QDateTime::currentDateTime();
    phone->socket = std::move(socket);
    phone->since_connected.start();
    phone->since_message.start();
    phone->this_second.start();
    Phone* raw = phone.get();
    phones_.push_back(std::move(phone));
    QWebSocket* ws = raw->socket.get();
    if (!IsOwnOrigin(ws->origin())) {
      ++refused_;
      Close(raw, kCloseForeignOrigin, QStringLiteral("origin"));
      continue;
    }
    if (static_cast<int>(phones_.size()) > limits_.max_phones) {
      ++refused_;
      Close(raw, kCloseFull, QStringLiteral("full"));
      continue;
    }
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { Receive(raw, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, raw] { Refuse(raw); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw] { Remove(raw); });
  }
}

void RemoteServer::Receive(Phone* phone, const QString& text) {
  phone->since_message.restart();
  if (phone->this_second.elapsed() >= 1000) {
    phone->this_second.restart();
    phone->messages_this_second = 0;
  }
  if (++phone->messages_this_second > limits_.max_messages_per_second) {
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
    phone->has_key = true;
    SendState(phone);
    emit PhoneConnected(phone->address);
    return;
  }
  if (const auto* move = std::get_if<MoveRequest>(&request)) {
    if (console_.SubmitMove(move->channel, move->position, phone)) {
      QMetaObject::invokeMethod(
          this, [this] { console_.DrainMoves(); }, Qt::QueuedConnection);
    }
  } else if (const auto* page = std::get_if<PageRequest>(&request)) {
    if (!console_.ShowPage(page->page, phone)) {
      Refuse(phone);
      if (IsPhone(phone)) SendState(phone);
    }
  } else if (std::holds_alternative<ClearRequest>(request)) {
    console_.ClearAll(phone);
  } else if (std::holds_alternative<PingRequest>(request)) {
    // since_message is all it is for
  } else {
    // A second key, or a refusal of the parser.
    Refuse(phone);
  }
}

void RemoteServer::Refuse(Phone* phone) {
  ++refused_;
  if (++phone->refusals > limits_.max_refusals)
    Close(phone, kCloseFlood, QStringLiteral("refused"));
}

void RemoteServer::Close(Phone* phone, quint16 code, const QString& reason) {
  QWebSocket* socket = phone->socket.get();
  disconnect(socket, nullptr, this, nullptr);
  socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
  Remove(phone);
}

void RemoteServer::Remove(Phone* phone) {
  const auto found = std::find_if(phones_.begin(), phones_.end(),
                                  [phone](const auto& entry) { return entry.get() == phone; });
  if (found == phones_.end()) return;
  std::unique_ptr<Phone> leaving = std::move(*found);
  phones_.erase(found);
  disconnect(leaving->socket.get(), nullptr, this, nullptr);
  // Its signal may be what brought us here: the socket goes once the event loop is back.
  leaving->socket.release()->deleteLater();
  if (leaving->has_key) emit PhoneLeft(leaving->address);
}

void RemoteServer::CheckTimes() {
  std::vector<Phone*> idle;
  for (const auto& phone : phones_) {
    if (phone->has_key ? phone->since_message.elapsed() > limits_.idle_timeout_ms
                       : phone->since_connected.elapsed() > limits_.key_timeout_ms) {
      idle.push_back(phone.get());
    }
  }
  for (Phone* phone : idle) {
    ++refused_;
    Close(phone, phone->has_key ? kCloseIdle : kCloseWrongKey, QStringLiteral("idle"));
  }
}

bool RemoteServer::IsPhone(const void* origin) const {
  return std::any_of(phones_.begin(), phones_.end(),
                     [origin](const auto& phone) { return phone.get() == origin; });
}

void RemoteServer::SendState(Phone* phone) {
  RemoteState state;
  state.page = console_.CurrentPage();
  state.port_open = console_.IsPortOpen();
  for (int p = 0; p < channel_layout::kPages; ++p)
    state.pages_available[p] = console_.IsPageAvailable(p);
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    state.faders[i] = {console_.ChannelOf(i), console_.Position(i)};
  }
  phone->socket->sendTextMessage(QString::fromStdString(StateMessage(state)));
}

// Written out at once: the console tells of a move before it paces and sends it, and the phones
// need not wait for that.
void RemoteServer::Broadcast(const QString& message, const void* except) {
  for (const auto& phone : phones_) {
    if (!phone->has_key || phone.get() == except) continue;
    phone->socket->sendTextMessage(message);
    phone->socket->flush();
  }
}

// The phone that moved is told too, marked as its own: it learns where the console took its
// move in the order of everything else the console did to that fader.
void RemoteServer::FaderMoved(int fader_index, int channel, int position, const void* origin) {
  Broadcast(QString::fromStdString(FaderMessage(fader_index, channel, position)), origin);
  for (const auto& phone : phones_) {
    if (phone.get() != origin || !phone->has_key) continue;
    phone->socket->sendTextMessage(
        QString::fromStdString(FaderMessage(fader_index, channel, position, /*own=*/true)));
    phone->socket->flush();
    break;
  }
}

void RemoteServer::SendStateSoon() {
  if (state_owed_) return;
  state_owed_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        state_owed_ = false;
        for (const auto& phone : phones_) {
          if (phone->has_key) SendState(phone.get());
        }
      },
      Qt::QueuedConnection);
}

void RemoteServer::PageShown(int /*page*/) { SendStateSoon(); }
void RemoteServer::PageAvailabilityChanged() { SendStateSoon(); }
void RemoteServer::PortStateChanged() { SendStateSoon(); }
