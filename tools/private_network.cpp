/*
 * Moves the calling thread into a new network namespace, then raises its loopback through a
 * short-lived socket, returning the first failure as text.
 */
#include "tools/private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string EnterPrivateNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) {
    return std::string("cannot make a private network namespace (unshare: ") +
           std::strerror(errno) + "); needs root";
  }
  // Opened after unshare because a socket stays in the namespace it was created in; an earlier one
  // would reach the old loopback.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string failure;
  if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    failure = std::string("cannot read loopback's flags: ") + std::strerror(errno);
  } else {
    // SIOCSIFFLAGS takes the whole flag word, so IFF_UP joins the flags just read.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
      failure = std::string("cannot bring loopback up: ") + std::strerror(errno);
    }
  }
  ::close(fd);
  return failure;
}
