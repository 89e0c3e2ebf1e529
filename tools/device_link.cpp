/*
 * Gives a pseudo-terminal a fixed name through a symbolic link that lives as long as its
 * DeviceLink object. The constructor first checks what holds the name, then swaps the new link in;
 * the destructor reads the link back and removes it only if it still names this object's device.
 */
#include "tools/device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

constexpr char kName[] = "dmx-interface-emulator";
constexpr char kPseudoTerminals[] = "/dev/pts/";

// The target of the link at path, or nothing when path is no link.
std::optional<std::string> LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
  // readlink cuts a long target without an error, so a result that fills the buffer may be
  // incomplete and counts as no link.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof(target)) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(length));
}

// Needs info from lstat, since stat would describe the target. The target is compared as text
// only, so a link whose device is gone still qualifies.
bool IsOurKindOfLink(const std::string& path, const struct stat& info) {
  if (!S_ISLNK(info.st_mode) || info.st_uid != ::getuid()) return false;
  const std::optional<std::string> target = LinkTarget(path);
  return target && target->starts_with(kPseudoTerminals);
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": " + why);
}

}  // namespace

std::string DeviceLink::DefaultPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is passed over; the uid in the /tmp name keeps users apart.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + kName;
  return std::string("/tmp/") + kName + "-" + std::to_string(::getuid());
}

DeviceLink::DeviceLink(std::string path, std::string device)
    : path_(std::move(path)), device_(std::move(device)) {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0) {
    if (!IsOurKindOfLink(path_, info)) {
      Refuse(path_,
             "is there and is no link this emulator made; remove it or choose another "
             "name with --link PATH");
    }
  } else if (errno != ENOENT) {
    Refuse(path_, std::strerror(errno));
  }
  // A new link under a temporary name, renamed over the old one: the name is never missing and
  // never names anything but a pseudo-terminal.
  const std::string temporary = path_ + ".new" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(device_.c_str(), temporary.c_str()) != 0) Refuse(path_, std::strerror(errno));
  // rename replaces the old link in one step, where symlink would fail on an existing name.
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    // Saved because unlink may change errno. The destructor does not run after a throwing
    // constructor, so the temporary link must go here.
    const int error = errno;
    ::unlink(temporary.c_str());
    Refuse(path_, std::strerror(error));
  }
}

DeviceLink::~DeviceLink() {
  if (LinkTarget(path_) == device_) ::unlink(path_.c_str());
}
