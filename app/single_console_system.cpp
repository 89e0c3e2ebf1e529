#include "app/single_console_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A file that is replaced between the open and the lock (a console ending removes its own):
// open the new one. More in a row means something else is at work; give up.
constexpr int kOpenTries = 8;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::optional<QByteArray> FolderIdentity(const QString& folder) {
  struct stat status {};
  if (::stat(QFile::encodeName(folder).constData(), &status) != 0) return std::nullopt;
  return QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':' +
         QByteArray::number(static_cast<qulonglong>(status.st_ino));
}

ProcessLock::~ProcessLock() { Release(); }

ProcessLock::State ProcessLock::Take(const QString& path) {
  Release();
  error_.clear();
  const QByteArray name = QFile::encodeName(path);
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    // Not a link: the temporary folder is everyone's. Not passed on to programs started later,
    // which would hold the lock on after this process has ended.
    const int descriptor =
        ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      error_ = SystemError(errno);
      return State::kUnavailable;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(descriptor);
      if (error == EWOULDBLOCK) return State::kHeld;
      error_ = SystemError(error);
      return State::kUnavailable;
    }
    // The file may have been removed by the console that held it, between the open and the
    // lock: a lock on a file no longer under that name guards nothing.
    struct stat opened {};
    struct stat named {};
    if (::fstat(descriptor, &opened) != 0 || ::lstat(name.constData(), &named) != 0 ||
        !SameFile(opened, named)) {
      ::close(descriptor);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(descriptor, 0) != 0 ||
        ::write(descriptor, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
      // The lock holds all the same; only the note for people is missing.
    }
    path_ = path;
    handle_ = descriptor;
    return State::kTaken;
  }
  error_ = QStringLiteral("the lock file keeps being replaced");
  return State::kUnavailable;
}

void ProcessLock::Release() {
  if (handle_ < 0) return;
  // Removed while still locked, so that a start that opened it meanwhile sees it is gone and
  // opens the next.
  ::unlink(QFile::encodeName(path_).constData());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}
