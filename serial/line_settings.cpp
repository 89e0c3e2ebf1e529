/*
 * Turns line settings held as list indexes into the values QSerialPort takes, and works out how
 * long bytes occupy the line. ResolveLineSettings throws SerialError for a setting it cannot use,
 * so a configuration it returns has passed these checks. WireTime takes such a configuration and
 * needs no open port.
 */
#include "serial/line_settings.h"

#include <array>

#include "serial/serial_error.h"

namespace {

// The order of these three tables is the meaning of the stored indexes: byte_size 3 is Data8,
// parity 2 is EvenParity. Reordering one changes what existing settings select.
constexpr std::array kDataBits = {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                                  QSerialPort::Data8};
constexpr std::array kParities = {QSerialPort::NoParity, QSerialPort::OddParity,
                                  QSerialPort::EvenParity, QSerialPort::MarkParity,
                                  QSerialPort::SpaceParity};
constexpr std::array kStopBits = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                  QSerialPort::TwoStop};

// Checks for a negative index before the cast to an unsigned type; -1, as for no selection, throws
// with the setting's name.
template <typename T, std::size_t N>
T Pick(const std::array<T, N>& choices, int index, const char* what) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) {
    throw SerialError(std::string("no ") + what + " selected (index " + std::to_string(index) +
                      ")");
  }
  return choices[static_cast<std::size_t>(index)];
}

}  // namespace

PortConfiguration ResolveLineSettings(const LineSettings& settings) {
  if (settings.comm_name.isEmpty()) throw SerialError("no port name");
  if (settings.baud_rate < 1) {
    throw SerialError("baud rate " + std::to_string(settings.baud_rate) + " cannot be set");
  }
  PortConfiguration configuration;
  configuration.port_name = settings.comm_name;
  configuration.baud_rate = settings.baud_rate;
  configuration.data_bits = Pick(kDataBits, settings.byte_size, "data bits");
  configuration.parity = Pick(kParities, settings.parity, "parity");
  configuration.stop_bits = Pick(kStopBits, settings.stop_bits, "stop bits");
#ifndef _WIN32
  // termios knows one or two stop bits only; Qt would accept 1.5 and send 1. Windows sends 1.5.
  if (configuration.stop_bits == QSerialPort::OneAndHalfStop) {
    throw SerialError("1.5 stop bits are not supported on this system");
  }
#endif
  configuration.outx_xon_xoff_flow = settings.outx_xon_xoff_flow;
  configuration.inx_xon_xoff_flow = settings.inx_xon_xoff_flow;
  return configuration;
}

// One start bit, the data bits, an optional parity bit and the stop bits make a character. Ten
// bytes at 9600 baud, 8 data bits, no parity, one stop bit: 20 half bits each, 200,000,000 /
// 19,200, rounded up to 10,417 microseconds.
std::chrono::microseconds WireTime(const PortConfiguration& configuration, qint64 count) {
  if (configuration.baud_rate < 1 || count <= 0) return {};
  // In half bits, so that 1.5 stop bits count exactly.
  qint64 half_bits = 2 * (1 + static_cast<qint64>(configuration.data_bits));
  if (configuration.parity != QSerialPort::NoParity) half_bits += 2;
  switch (configuration.stop_bits) {
    case QSerialPort::OneAndHalfStop:
      half_bits += 3;
      break;
    case QSerialPort::TwoStop:
      half_bits += 4;
      break;
    default:
      half_bits += 2;
      break;
  }
  // Rounded up: a bound must not come out short.
  const qint64 denominator = 2 * static_cast<qint64>(configuration.baud_rate);
  const qint64 numerator = count * half_bits * 1'000'000;
  return std::chrono::microseconds((numerator + denominator - 1) / denominator);
}
