/*
 * Resolves olad's host, waits at most a second for the TCP connect, and hangs an OLA client on the
 * socket, driven by the caller's SelectServer. The constructor builds socket, client and close
 * handler in that order and then registers the socket with the loop. If the connect fails, client_
 * stays null, which is what connected() reports and what the destructor takes as nothing to undo.
 */
#include "tools/ola_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <ola/Callback.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// A connect that takes longer than this counts as failed.
constexpr int kConnectTimeoutMs = 1000;

std::optional<sockaddr_in> Resolve(const OlaAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;  // olad listens on IPv4 only
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  sockaddr_in target{};
  std::memcpy(&target, found->ai_addr, sizeof target);
  ::freeaddrinfo(found);
  // getaddrinfo was given no service name, so the port is filled in here, in network byte order:
  // 9010 is 0x2332 and must lie in memory as 23 32.
  target.sin_port = htons(address.port);
  return target;
}

// A connected, blocking TCP socket with Nagle's delay off (each change is one small message that
// must leave at once), or -1.
int ConnectTo(const OlaAddress& address) {
  const std::optional<sockaddr_in> target = Resolve(address);
  if (!target) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*target), sizeof *target) == 0;
  // poll reports the socket ready when the connect has failed as well as when it has succeeded, so
  // SO_ERROR decides. A timeout (0) or an interrupted poll (-1) counts as failed too.
  if (!connected && errno == EINPROGRESS) {
    pollfd writable{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    connected = ::poll(&writable, 1, kConnectTimeoutMs) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  const int on = 1;
  if (!connected || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

class OlaConnection::CloseHandler : public ola::SingleUseCallback0<void> {
 public:
  explicit CloseHandler(OlaConnection& connection) : connection_(connection) {}

 private:
  void DoRun() override {
    // Cleared before on_close_ runs, so that the destructor does not delete the handler a second
    // time.
    connection_.close_handler_ = nullptr;  // deleted by the client once this returns
    connection_.on_close_();
  }

  OlaConnection& connection_;
};

OlaConnection::OlaConnection(const OlaAddress& address, ola::io::SelectServer& loop,
                             std::function<void()> on_close)
    : loop_(loop), on_close_(std::move(on_close)) {
  if (!on_close_) on_close_ = [this] { loop_.Terminate(); };
  fd_ = ConnectTo(address);
  if (fd_ < 0) return;
  socket_ = std::make_unique<ola::network::TCPSocket>(fd_);
  client_ = std::make_unique<ola::client::OlaClient>(socket_.get());
  client_->Setup();
  close_handler_ = new CloseHandler(*this);
  client_->SetCloseHandler(close_handler_);
  loop_.AddReadDescriptor(socket_.get());
}

OlaConnection::~OlaConnection() {
  if (!client_) return;
  // The loop and the client both hold plain pointers to the socket, so it leaves the loop first
  // and is destroyed only after the client.
  loop_.RemoveReadDescriptor(socket_.get());
  client_->Stop();
  client_.reset();
  socket_.reset();
  delete close_handler_;
}
