/*
 * Opens both ends of a pseudo-terminal pair and reads, as timestamped chunks, what is written to
 * the console end. The constructor either leaves both ends open or closes them and throws. Read
 * waits in poll, then hands over to ReadAvailable; after CloseInterfaceEnd both return nothing.
 */
#include "tools/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

// Takes the error from errno, so call it before anything else can overwrite that.
[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  interface_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (interface_fd_ < 0) ThrowSystemError("posix_openpt");
  try {
    if (::grantpt(interface_fd_) != 0) ThrowSystemError("grantpt");
    if (::unlockpt(interface_fd_) != 0) ThrowSystemError("unlockpt");
    char name[128];
    if (::ptsname_r(interface_fd_, name, sizeof name) != 0) ThrowSystemError("ptsname_r");
    path_ = name;
    console_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (console_fd_ < 0) ThrowSystemError("open console end");
    // A serial port carries bytes as they are: no echo, no line editing, no newline mapping.
    termios settings{};
    if (::tcgetattr(console_fd_, &settings) != 0) ThrowSystemError("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(console_fd_, TCSANOW, &settings) != 0) ThrowSystemError("tcsetattr");
  } catch (...) {
    // The destructor does not run when the constructor throws, so both ends are closed here.
    if (console_fd_ >= 0) ::close(console_fd_);
    ::close(interface_fd_);
    throw;
  }
}

PseudoTerminal::~PseudoTerminal() {
  CloseInterfaceEnd();
  if (console_fd_ >= 0) ::close(console_fd_);
}

std::optional<ReceivedChunk> PseudoTerminal::ReadAvailable() {
  if (interface_fd_ < 0) return std::nullopt;
  std::uint8_t buffer[4096];
  // One call takes at most 4096 bytes; what is left waits for the next call.
  const ssize_t count = ::read(interface_fd_, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    ThrowSystemError("read");
  }
  if (count == 0) return std::nullopt;
  return ReceivedChunk{std::chrono::steady_clock::now(), Bytes(buffer, buffer + count)};
}

std::optional<ReceivedChunk> PseudoTerminal::Read(std::chrono::milliseconds timeout) {
  if (interface_fd_ < 0) return std::nullopt;
  pollfd descriptor{interface_fd_, POLLIN, 0};
  // A negative timeout makes poll wait without limit.
  const int ready = ::poll(&descriptor, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return std::nullopt;  // timeout, or a signal
  return ReadAvailable();
}

void PseudoTerminal::CloseInterfaceEnd() {
  if (interface_fd_ < 0) return;
  ::close(interface_fd_);
  // Turns a second call, such as the destructor's, into a no-op, so a reused descriptor number is
  // not closed.
  interface_fd_ = -1;
}
