/*
 * Reads a regular file whole into memory on POSIX systems. The path is checked with stat, opened,
 * and checked again through the descriptor; then ReadToEnd collects the bytes through a callback
 * around read. Each failure returns early with a status and no bytes, and kRead is set only once
 * the bytes are in place.
 */
#include "settings/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "settings/read_to_end.h"

namespace ini {
namespace {

// ENOTDIR means that a parent in the path is not a directory, so no file can be there.
FileContent::Status StatusOfOpenError(int error) {
  return error == ENOENT || error == ENOTDIR ? FileContent::Status::kMissing
                                             : FileContent::Status::kUnreadable;
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

FileContent ReadRegularFile(const std::filesystem::path& path, bool for_writing) {
  // stat first, so that a FIFO or a device standing at the path is never opened (opening a
  // FIFO blocks; opening a device can act on it).
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return FileContent::Failed(StatusOfOpenError(errno));
  if (!S_ISREG(before.st_mode)) return FileContent::Failed(FileContent::Status::kUnreadable);

  // O_NONBLOCK keeps open from waiting if a FIFO takes the path's place after stat.
  const int flags = (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileContent::Failed(StatusOfOpenError(errno));
  const FdCloser closer(fd);

  FileContent content;
  if (::fstat(fd, &content.info) != 0 || !S_ISREG(content.info.st_mode)) {
    return FileContent::Failed(FileContent::Status::kUnreadable);
  }
  std::optional<std::string> bytes =
      ReadToEnd(static_cast<std::size_t>(content.info.st_size), [fd](char* data, std::size_t room) {
        // Repeats a read that a signal interrupted; another error reaches ReadToEnd as -1.
        for (;;) {
          const ssize_t got = ::read(fd, data, room);
          if (got >= 0 || errno != EINTR) return static_cast<long long>(got);
        }
      });
  if (!bytes) return FileContent::Failed(FileContent::Status::kUnreadable);
  content.bytes = std::move(*bytes);
  content.status = FileContent::Status::kRead;
  return content;
}

}  // namespace ini
