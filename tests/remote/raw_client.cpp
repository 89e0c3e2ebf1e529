/*
 * Speaks HTTP and WebSocket over a bare loopback socket, so that a test controls when bytes are
 * sent, read or left unread. Apart from the connect, waits go through QTest::qWaitFor, which keeps
 * the Qt event loop running. Read appends what arrives to received_, and the text, close-code and
 * frame-count queries parse that buffer again from its start on each call. Upgrade comes before
 * any frames, because parsing begins after the blank line of the server's answer. fd_ is -1 when
 * there is no connection.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tests/support/loopback_connect.h"

namespace {
constexpr int kDeadlineMs = 20000;
}  // namespace

RawClient::RawClient(int port, const char* source, int receive_buffer) {
  fd_ = ConnectFromLoopback(port, source);
  if (fd_ < 0) return;
  if (receive_buffer > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  // poll does not run the event loop; the kernel completes the handshake for a listening socket by
  // itself, before the server accepts.
  pollfd waiting{fd_, POLLOUT, 0};
  if (::poll(&waiting, 1, kDeadlineMs) != 1) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // Full: the server takes more once its event loop runs.
    if (!QTest::qWaitFor(
            [&] {
              pollfd ready{fd_, POLLOUT, 0};
              return ::poll(&ready, 1, 0) == 1;
            },
            kDeadlineMs)) {
      return false;
    }
    // poll also returns 1 for an error or hang-up that was not asked for, so the wait above can
    // end on a dead connection.
    pollfd ready{fd_, POLLOUT, 0};
    ::poll(&ready, 1, 0);
    if ((ready.revents & (POLLERR | POLLHUP)) != 0) return false;
  }
  return fd_ >= 0;
}

void RawClient::Read() {
  char buffer[65536];
  while (fd_ >= 0 && !ended_) {
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // A result of 0 is an orderly close by the server, the other errors a broken connection. The
      // flag stays set, and bytes already received are kept.
      ended_ = true;
    } else {
      break;
    }
  }
}

bool RawClient::WaitFor(const std::function<bool()>& done, bool read) {
  return QTest::qWaitFor(
      [&] {
        if (read) Read();
        return done();
      },
      kDeadlineMs);
}

bool RawClient::ServerClosed() const {
  if (ended_) return true;
  if (fd_ < 0) return false;
  // POLLRDHUP shows the server's close even while unread data is queued, so this works for a
  // client that never reads.
  pollfd state{fd_, POLLRDHUP, 0};
  return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool RawClient::WaitForServerClose(bool read) {
  return WaitFor([this] { return ServerClosed(); }, read);
}

bool RawClient::Upgrade(int port, const std::string& origin) {
  std::string request = "GET /socket HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
  if (!origin.empty()) request += "Origin: " + origin + "\r\n";
  request += "\r\n";
  return Send(request) &&
         WaitFor([this] { return received_.find("\r\n\r\n") != std::string::npos || ended_; }) &&
         received_.rfind("HTTP/1.1 101", 0) == 0;
}

// Clients must mask their frames. The longest length form here has two bytes, so the payload must
// be under 65536 bytes; a length of 300 is sent as FE 01 2C.
void RawClient::SendFrame(int opcode, std::string_view payload) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  if (payload.size() < 126) {
    frame += static_cast<char>(0x80 | payload.size());
  } else {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xFF);
  }
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  Send(frame);
}

namespace {
struct Frame {
  int opcode;
  std::string payload;
};

// Returns complete frames only; a partly received one ends the loop and shows up on a later call.
// Server frames are unmasked, so the payload follows the header directly.
std::vector<Frame> Frames(const std::string& received) {
  std::vector<Frame> frames;
  std::size_t at = received.find("\r\n\r\n");
  if (at == std::string::npos) return frames;
  at += 4;
  while (at + 2 <= received.size()) {
    const int opcode = static_cast<unsigned char>(received[at]) & 0x0F;
    std::size_t length = static_cast<unsigned char>(received[at + 1]) & 0x7F;
    std::size_t header = 2;
    if (length == 126) {
      if (at + 4 > received.size()) break;
      length = (static_cast<std::size_t>(static_cast<unsigned char>(received[at + 2])) << 8) |
               static_cast<unsigned char>(received[at + 3]);
      header = 4;
    } else if (length == 127) {
      break;  // the server sends nothing that large
    }
    if (at + header + length > received.size()) break;
    frames.push_back({opcode, received.substr(at + header, length)});
    at += header + length;
  }
  return frames;
}
}  // namespace

std::vector<std::string> RawClient::Texts() const {
  std::vector<std::string> texts;
  for (const Frame& frame : Frames(received_)) {
    if (frame.opcode == 1) texts.push_back(frame.payload);
  }
  return texts;
}

// -1 also stands for a close frame without a code; the payload 03 E8 gives 1000.
int RawClient::CloseCode() const {
  for (const Frame& frame : Frames(received_)) {
    if (frame.opcode == 8 && frame.payload.size() >= 2) {
      return (static_cast<unsigned char>(frame.payload[0]) << 8) |
             static_cast<unsigned char>(frame.payload[1]);
    }
  }
  return -1;
}

void RawClient::Leave(Leaving how) {
  if (fd_ < 0) return;
  if (how == Leaving::kCloseFrame) SendFrame(8, std::string("\x03\xe8", 2));
  if (how == Leaving::kReset) {
    // Linger switched on with zero seconds makes close send a reset instead of the normal end of
    // stream.
    const linger abrupt{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
  }
  ::close(fd_);
  fd_ = -1;
}

int RawClient::FrameCount(int opcode) const {
  int count = 0;
  for (const Frame& frame : Frames(received_)) count += frame.opcode == opcode ? 1 : 0;
  return count;
}
