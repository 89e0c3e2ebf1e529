#include "settings/atomic_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace ini {
namespace {

// Longer chains than this count as a loop, as the kernel's own limit (40) does.
constexpr int kMaxSymlinkHops = 40;
constexpr int kMaxNameAttempts = 100;

// Whether the new file is flushed to the disk (fsync) before the rename. Off: on the team's
// machine (ext4 on a virtual disk) it makes each write about 0.3 ms slower, so that the 512
// writes of a clear-all take about 270 ms instead of about 125 ms (the rename alone costs about
// 0.2 ms there). Without it a kill at any instant still leaves the old or the new file whole:
// the rename is atomic and the new data is in the page cache. After a power loss or a system
// crash, ext4 (with its default auto_da_alloc) and btrfs still give the old or the new file,
// since they write out a file's data before committing a rename that replaces another file;
// other file systems may then leave an empty file. With it, old-or-new holds on any file
// system and the new value is on the disk when the write returns.
constexpr bool kFlushBeforeRename = false;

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
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator = [] {
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::random_device{}()), static_cast<std::uint64_t>(::getpid()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(generator)];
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
            (!kFlushBeforeRename || ::fsync(fd) == 0);
  // close is checked too: some file systems report a failed write only there.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace ini
