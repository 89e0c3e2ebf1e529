#include "serial/port_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>

namespace {

// DTR and RTS stay on while open. A line without modem control lines (a pseudo-terminal) has
// neither to set; any other failure is one.
bool SetModemLine(QSerialPort& port, bool (QSerialPort::*set)(bool)) {
  return (port.*set)(true) || port.error() == QSerialPort::UnsupportedOperationError;
}

// Qt sets XON/XOFF for both directions at once; termios keeps them apart.
bool ApplyXonXoff(QSerialPort& port, const PortConfiguration& configuration) {
  const int descriptor = static_cast<int>(port.handle());
  termios settings{};
  if (::tcgetattr(descriptor, &settings) != 0) return false;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (configuration.outx_xon_xoff_flow) settings.c_iflag |= IXON;
  if (configuration.inx_xon_xoff_flow) settings.c_iflag |= IXOFF;
  settings.c_cc[VSTART] = 0x11;
  settings.c_cc[VSTOP] = 0x13;
  return ::tcsetattr(descriptor, TCSANOW, &settings) == 0;
}

// Where Qt looks for a device's lock file, in its order.
QStringList PortLockFolders() {
  return {QStringLiteral("/var/lock"),
          QStringLiteral("/etc/locks"),
          QStringLiteral("/var/spool/locks"),
          QStringLiteral("/var/spool/uucp"),
          QStringLiteral("/tmp"),
          QStringLiteral("/var/tmp"),
          QStringLiteral("/var/lock/lockdev"),
          QStringLiteral("/run/lock"),
          QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

// Whether some process holds a lock on the open file: Qt holds both kinds on its lock file for
// as long as the port is open, and the system drops them when that process ends.
bool Locked(int descriptor) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(descriptor, F_GETLK, &range) != 0 || range.l_type != F_UNLCK) return true;
  return ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
}

// What Qt writes: its process id, the program's name and the machine's, then more; one line each.
// A lock of another kind, or of another machine sharing the folder, is Qt's to judge.
bool WrittenByQtHere(int descriptor) {
  char text[1024];
  const ssize_t length = ::pread(descriptor, text, sizeof text, 0);
  if (length <= 0) return false;
  const QList<QByteArray> lines = QByteArray(text, length).split('\n');
  if (lines.size() < 4) return false;
  bool number = false;
  lines[0].toLongLong(&number);
  return number && !lines[1].isEmpty() &&
         QString::fromUtf8(lines[2]) == QSysInfo::machineHostName();
}

void RemoveIfStale(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return;
  struct stat opened {};
  struct stat named {};
  // Removed only while locked here, and only the file looked at: as Qt removes a stale lock, so
  // that a program that has just made a new one keeps it.
  if (!Locked(descriptor) && WrittenByQtHere(descriptor) && ::fstat(descriptor, &opened) == 0 &&
      ::lstat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino && S_ISREG(opened.st_mode)) {
    ::unlink(name.constData());
  }
  ::close(descriptor);
}

}  // namespace

void RemoveStalePortLock(const QString& port_name) {
  const QString file = QStringLiteral("/LCK..") + QString(port_name).replace(u'/', u'_');
  for (const QString& folder : PortLockFolders()) {
    if (!folder.isEmpty()) RemoveIfStale(folder + file);
  }
}

// A path that is a link (/dev/serial/by-id/..., the emulator's link) opens the device it names,
// so that the lock and the exclusive use are the device's whichever name each open uses.
QString DeviceToOpen(const QString& port_name) {
  if (!port_name.contains(u'/')) return port_name;  // a short name (ttyUSB0) is under /dev
  const QString device = QFileInfo(port_name).canonicalFilePath();
  return device.isEmpty() ? port_name : device;
}

// XON/XOFF is set through termios once open, one direction at a time.
QSerialPort::FlowControl FlowControlToOpen(const PortConfiguration&) {
  return QSerialPort::NoFlowControl;
}

std::optional<QString> ApplyLineSettings(QSerialPort& port,
                                         const PortConfiguration& configuration) {
  if (!SetModemLine(port, &QSerialPort::setDataTerminalReady) ||
      !SetModemLine(port, &QSerialPort::setRequestToSend)) {
    return port.errorString();
  }
  if (!ApplyXonXoff(port, configuration)) {
    return QStringLiteral("XON/XOFF flow control cannot be set");
  }
  return std::nullopt;
}

bool DeviceGone(QSerialPort& port, QSerialPort::SerialPortError) {
  // A full output queue (EAGAIN) also shows as a resource error: ask the descriptor instead.
  pollfd descriptor{static_cast<int>(port.handle()), POLLOUT, 0};
  if (::poll(&descriptor, 1, 0) < 0) return false;
  return (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

qint64 SystemQueued(QSerialPort& port) {
  int count = 0;
  if (::ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &count) != 0) return 0;
  return count;
}

// Qt opens the port non-blocking: a full queue takes part of the bytes, or none (EAGAIN).
// And only once the system says the line is ready for more, which is what Qt's own write waits
// for: a raw write is not held to that, and a line the system tells full may still take a frame
// into the slack of its last block (a pseudo-terminal's buffer does). The frame would count as
// taken, and the open as working, by a line that takes nothing.
qint64 WriteWithoutWaiting(PortSystemHandle handle, const char* data, qint64 size) {
  pollfd descriptor{handle, POLLOUT, 0};
  if (::poll(&descriptor, 1, 0) != 1 || (descriptor.revents & POLLOUT) == 0 ||
      (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return 0;
  }
  ssize_t taken = 0;
  do {
    taken = ::write(handle, data, static_cast<std::size_t>(size));
  } while (taken < 0 && errno == EINTR);
  return taken < 0 ? 0 : taken;
}

bool PermissionErrorMeansInUse(const QSerialPort& port) {
  // A device this user may not use at all is a permission error indeed. The device as Qt finds
  // it: a path as given, a short name under /dev.
  const QString name = port.portName();
  const QString path = name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
  return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}
