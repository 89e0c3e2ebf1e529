#include "serial/port_system.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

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

}  // namespace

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

bool PermissionErrorMeansInUse(const QSerialPort& port) {
  // A device this user may not use at all is a permission error indeed. The device as Qt finds
  // it: a path as given, a short name under /dev.
  const QString name = port.portName();
  const QString path = name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
  return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}
