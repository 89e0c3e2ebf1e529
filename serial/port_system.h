#pragma once
// What the port needs of the system beyond Qt's serial port: one implementation per system,
// port_system.cpp (termios and the POSIX calls) and port_system_windows.cpp (the comm
// functions of Win32). All of it runs on the port's thread, but for WriteWithoutWaiting.

#include <QSerialPort>
#include <QString>
#include <optional>
#include <utility>

#include "serial/line_settings.h"

// The system's handle of an open port (a descriptor, a Win32 HANDLE), as QSerialPort::handle
// gives it.
using PortSystemHandle = decltype(std::declval<const QSerialPort&>().handle());

// The device name Qt is to open for the port name the operator gave.
QString DeviceToOpen(const QString& port_name);
// Removes the lock file Qt keeps for a device while a program has it open, once that program
// has ended; port_name as QSerialPort::portName gives it. Qt takes such a file for stale only
// when no process has the id written in it, or once it is old, and a console started again
// after a crash may well have that very id (a fresh pid namespace, a number given out again):
// the port would stay "in use" meanwhile. A lock that a live program holds, or that Qt did not
// write, is left alone. Before the open, on the port's thread.
void RemoveStalePortLock(const QString& port_name);
// The flow control Qt is to set before the open; ApplyLineSettings may refine it after.
QSerialPort::FlowControl FlowControlToOpen(const PortConfiguration& configuration);
// Once open: DTR and RTS on, and the settings Qt has no setter for. The reason when one cannot
// be applied.
std::optional<QString> ApplyLineSettings(QSerialPort& port, const PortConfiguration& configuration);
// True when the system reports the device gone (a USB adapter pulled, the far end of a
// pseudo-terminal closed) after error. Qt's notifiers would keep firing on such a device.
bool DeviceGone(QSerialPort& port, QSerialPort::SerialPortError error);
// Bytes the system still holds for the line after Qt has handed them over (a UART's queue); 0
// where the system does not tell.
qint64 SystemQueued(QSerialPort& port);
// Hands bytes to the system's queue for the line at once, on any thread, and never waits: the
// count it took; 0 when the system does not report room now (as a poll for writing tells, which
// is what Qt's own write waits for) or the write fails (the port's own write then meets
// the failure), and always 0 where a handle cannot be written so (Qt's overlapped handle on
// Windows).
qint64 WriteWithoutWaiting(PortSystemHandle handle, const char* data, qint64 size);
// False when the port, which Qt failed to open with a permission error, is a device this user
// may not use at all; true when the error means another program holds it.
bool PermissionErrorMeansInUse(const QSerialPort& port);
