#include "settings/atomic_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "settings/temporary_name.h"
#include "settings/unflushed_replace.h"

namespace ini {
namespace {

// Longer chains than this count as a loop, as the kernel's own limit (40) does.
constexpr int kMaxSymlinkHops = 40;
constexpr int kMaxNameAttempts = 100;

// The new file is flushed (fsync) before the rename, and the rename after it. Without the first,
// a kill at any instant still leaves the old or the new file (the rename is atomic and the data
// is in the page cache), but a power loss or a system crash may leave an empty or, on FAT, a
// broken file on file systems other than ext4 (with its default auto_da_alloc) and btrfs;
// without the second, the rename may be lost, bringing the old value back, and on FAT the
// replaced file's clusters may be freed on the disk while its entry still names them. Together
// they make a fader move's write several times as long; script/bench measures it with and
// without them, against the pacing wait of at least 10 ms.

std::optional<std::string> ReadLink(const std::filesystem::path& link) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 generator = [] {
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::random_device{}()), static_cast<std::uint64_t>(::getpid()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixAlphabet[pick(generator)];
  return suffix;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Gives the new file the owner and permissions of the one it replaces. The owner only where the
// system allows it (root, or a group the user is in); the permissions always, after the owner,
// since a change of owner clears the set-id bits.
bool CopyAttributes(int fd, const struct stat& existing) {
  struct stat created {};
  if (::fstat(fd, &created) != 0) return false;
  if (created.st_uid != existing.st_uid || created.st_gid != existing.st_gid) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Not allowed: the file becomes the writer's, as any file it writes.
    }
  }
  const mode_t permissions = existing.st_mode & 07777;
  return (created.st_mode & 07777) == permissions || ::fchmod(fd, permissions) == 0;
}

// fsync of path, opened for reading. Not openable: left to the system. EINVAL: the file
// system does not flush such a file (some do not flush directories).
bool FlushPath(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
  if (fd < 0) return true;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return flushed;
}

// After the rename: the new file once more, since FAT writes a file's directory entry (now the
// replaced file's) with the file itself, and then the directory, where ext4, XFS, btrfs and exFAT
// keep the rename (exFAT flushes the whole volume there).
bool FlushRename(const std::filesystem::path& target) {
  return FlushPath(target, O_NOFOLLOW) && FlushPath(DirectoryOf(target), O_DIRECTORY);
}

bool Replace(const std::filesystem::path& target, std::string_view bytes,
             const struct stat* existing, bool to_disk) {
  const std::string prefix = target.string() + ".tmp";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
    temporary = prefix + RandomSuffix();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return false;
  }
  if (fd < 0) return false;

  bool ok = (existing == nullptr || CopyAttributes(fd, *existing)) && WriteAll(fd, bytes) &&
            (!to_disk || ::fsync(fd) == 0);
  // close is checked too: some file systems report a failed write only there.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  return !to_disk || FlushRename(target);
}

}  // namespace

std::optional<std::filesystem::path> FollowSymlinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    const std::optional<std::string> target = ReadLink(current);
    if (!target) return std::nullopt;
    const std::filesystem::path target_path(*target);
    current = target_path.is_absolute() ? target_path : current.parent_path() / target_path;
  }
  return std::nullopt;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const struct stat* existing) {
  return Replace(target, bytes, existing, /*to_disk=*/true);
}

bool ReplaceFileUnflushed(const std::filesystem::path& target, std::string_view bytes,
                          const struct stat* existing) {
  return Replace(target, bytes, existing, /*to_disk=*/false);
}

}  // namespace ini
