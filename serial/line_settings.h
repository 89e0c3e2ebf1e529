#pragma once
// The line settings the port is opened with, as the selectors give them, and their translation
// into what Qt's serial port takes.

#include <QSerialPort>
#include <QString>
#include <chrono>
#include <cstdint>

// Held while the port is closed; applied at the next open.
struct LineSettings {
  QString comm_name = QStringLiteral("COM2");
  std::int32_t baud_rate = 9600;
  int byte_size = 3;  // selector index: data bits = index + 5
  int parity = 0;     // selector index: none, odd, even, mark, space
  int stop_bits = 0;  // selector index: 1, 1.5, 2 stop bits
  // XON/XOFF flow control: obey the peer's XON/XOFF (output), send XON/XOFF (input).
  bool outx_xon_xoff_flow = true;
  bool inx_xon_xoff_flow = true;
};

struct PortConfiguration {
  QString port_name;
  qint32 baud_rate = 0;
  QSerialPort::DataBits data_bits = QSerialPort::Data8;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::StopBits stop_bits = QSerialPort::OneStop;
  bool outx_xon_xoff_flow = false;
  bool inx_xon_xoff_flow = false;
};

// Throws SerialError for an empty port name and for any setting the platform cannot apply as
// given: a rate below 1, an index outside its selector's list (-1: nothing selected), and 1.5
// stop bits where the platform would quietly send 1 instead.
PortConfiguration ResolveLineSettings(const LineSettings& settings);

// How long count bytes take on the line at the configuration's rate: each byte is a start bit,
// the data bits, a parity bit unless there is none, and the stop bits.
std::chrono::microseconds WireTime(const PortConfiguration& configuration, qint64 count);
