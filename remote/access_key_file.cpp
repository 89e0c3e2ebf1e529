/*
 * Keeps the access key in a small text file, with one Read and Write pair built on Qt for Windows
 * and another built on POSIX calls elsewhere. Both versions of Read pass their bytes through
 * KeyOf, so a missing file and a malformed one look the same to the caller: an empty string. Both
 * versions of Write fill a temporary file and put it in the old one's place as the last step, so a
 * failure before that leaves the old key standing and is thrown through FailToWrite.
 */
#include "remote/access_key_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "remote/access_key.h"
#include "settings/ini_file.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#endif

namespace {
constexpr std::size_t kMaxKeyFileBytes = 256;

[[noreturn]] void FailToWrite(const std::filesystem::path& path) {
  throw IniWriteError("Unable to write to " + path.string());
}

// Takes off the newline that Write adds, and trailing returns or spaces. Leading blanks stay for
// IsAccessKey to judge.
std::string KeyOf(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return IsAccessKey(text) ? text : std::string();
}
}  // namespace

AccessKeyFile AccessKeyFile::ForThisUser() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return AccessKeyFile(std::filesystem::path(folder.toStdWString()) / "DMX512Lumoset" /
                       "remote-access-key");
}

#ifdef Q_OS_WIN

std::string AccessKeyFile::Read() const {
  QFile file(QString::fromStdWString(path_.wstring()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return KeyOf(file.read(static_cast<qint64>(kMaxKeyFileBytes)).toStdString());
}

void AccessKeyFile::Write(const std::string& key) const {
  if (!QDir().mkpath(QString::fromStdWString(path_.parent_path().wstring()))) FailToWrite(path_);
  QSaveFile file(QString::fromStdWString(path_.wstring()));
  const QByteArray bytes = QByteArray::fromStdString(key + "\n");
  // Without commit, QSaveFile discards its temporary file, so a short write leaves the old key in
  // place.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    FailToWrite(path_);
  }
}

#else

// Opened without following a link; a regular file of this user that nobody else may read.
std::string AccessKeyFile::Read() const {
  // O_NONBLOCK keeps the open from hanging if the path names a pipe without a writer.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat status {};
  std::string text;
  // The checks use the open descriptor, not the path, so the file examined is the file read. 077
  // covers the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      (status.st_mode & 077) == 0) {
    char buffer[kMaxKeyFileBytes];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return KeyOf(std::move(text));
}

// A new file of mode 0600 from its creation on, flushed, then renamed over the old one.
void AccessKeyFile::Write(const std::string& key) const {
  const std::filesystem::path folder = path_.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder.parent_path(), error);
    // Only this last folder is given 0700. EEXIST is accepted because another process may create
    // the folder after the check above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) FailToWrite(path_);
  }
  std::random_device random;
  const std::string temporary = path_.string() + ".tmp" + std::to_string(random() % 1000000);
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) FailToWrite(path_);
  const std::string bytes = key + "\n";
  // The umask can clear bits of the mode given to open; fchmod sets it exactly. fsync comes before
  // the rename so that the final name does not reach the disk ahead of its contents.
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
  // close stands on the left of && so that it runs even when an earlier step failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    FailToWrite(path_);
  }
}

#endif
