#include <windows.h>

#include "serial/port_system.h"

namespace {

// The system's own text for the last error of this thread.
QString LastSystemError(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(int(GetLastError())));
}

}  // namespace

QString DeviceToOpen(const QString& port_name) { return port_name; }

// Qt keeps no lock file on Windows: the system's exclusive open ends with the process.
void RemoveStalePortLock(const QString&) {}

QSerialPort::FlowControl FlowControlToOpen(const PortConfiguration& configuration) {
  return configuration.outx_xon_xoff_flow || configuration.inx_xon_xoff_flow
             ? QSerialPort::SoftwareControl
             : QSerialPort::NoFlowControl;
}

// DTR and RTS on while open, and what Qt has no setter for: go on sending after an XOFF, the
// XON/XOFF limits and characters, no parity checking, no NUL or error-character processing, and
// the timeouts (a read returns 100 ms after the last byte; writes never time out). A line
// without modem control lines (Wine's COM port over a pseudo-terminal answers
// ERROR_NOT_SUPPORTED) has no DTR or RTS to set, as on Linux; any other failure is one.
std::optional<QString> ApplyLineSettings(QSerialPort& port,
                                         const PortConfiguration& configuration) {
  const HANDLE handle = port.handle();
  for (const DWORD function : {DWORD{SETDTR}, DWORD{SETRTS}}) {
    if (!EscapeCommFunction(handle, function) && GetLastError() != ERROR_NOT_SUPPORTED) {
      return LastSystemError(function == SETDTR ? "DTR cannot be set" : "RTS cannot be set");
    }
  }
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (!GetCommState(handle, &dcb)) return LastSystemError("line settings cannot be read");
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = configuration.outx_xon_xoff_flow ? TRUE : FALSE;
  dcb.fInX = configuration.inx_xon_xoff_flow ? TRUE : FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  dcb.XonLim = 500;
  dcb.XoffLim = 500;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0;
  if (!SetCommState(handle, &dcb)) {
    return LastSystemError("line settings cannot be set");
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 100;
  if (!SetCommTimeouts(handle, &timeouts)) return LastSystemError("timeouts cannot be set");
  return std::nullopt;
}

bool DeviceGone(QSerialPort&, QSerialPort::SerialPortError error) {
  return error == QSerialPort::ResourceError;
}

qint64 SystemQueued(QSerialPort&) { return 0; }

// Qt's handle is overlapped, and Qt keeps its own write under way on it: every write goes
// through the port's thread.
qint64 WriteWithoutWaiting(PortSystemHandle, const char*, qint64) { return 0; }

// A COM port opened elsewhere is refused with access denied.
bool PermissionErrorMeansInUse(const QSerialPort&) { return true; }
