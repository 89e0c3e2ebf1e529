#include "serial/line_settings.h"

#include <array>

#include "serial/serial_error.h"

namespace {

constexpr std::array kDataBits = {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                                  QSerialPort::Data8};
constexpr std::array kParities = {QSerialPort::NoParity, QSerialPort::OddParity,
                                  QSerialPort::EvenParity, QSerialPort::MarkParity,
                                  QSerialPort::SpaceParity};
constexpr std::array kStopBits = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                  QSerialPort::TwoStop};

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
