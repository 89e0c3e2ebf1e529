#pragma once
// The console's serial port: the line settings, held while closed and applied at open; open,
// close and write. Used from the GUI thread only; the port itself works on a thread of its own,
// so a write hands the bytes over and returns at once, and they leave while the GUI thread is
// busy or blocked.

#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>

#include "protocol/hex.h"
#include "serial/line_settings.h"
#include "serial/port_worker.h"

class SerialLink {
 public:
  SerialLink();
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Settings; a change takes effect at the next Open.
  void SetCommName(const QString& name) { settings_.comm_name = name; }
  const QString& CommName() const { return settings_.comm_name; }
  void SetBaudRate(std::int32_t rate) { settings_.baud_rate = rate; }
  std::int32_t BaudRate() const { return settings_.baud_rate; }
  // Selector indexes, see LineSettings.
  void SetByteSize(int index) { settings_.byte_size = index; }
  int ByteSize() const { return settings_.byte_size; }
  void SetParity(int index) { settings_.parity = index; }
  int Parity() const { return settings_.parity; }
  void SetStopBits(int index) { settings_.stop_bits = index; }
  int StopBits() const { return settings_.stop_bits; }
  void SetOutxXonXoffFlow(bool on) { settings_.outx_xon_xoff_flow = on; }
  bool OutxXonXoffFlow() const { return settings_.outx_xon_xoff_flow; }
  void SetInxXonXoffFlow(bool on) { settings_.inx_xon_xoff_flow = on; }
  bool InxXonXoffFlow() const { return settings_.inx_xon_xoff_flow; }
  const LineSettings& Settings() const { return settings_; }

  // Opens the device named by CommName exclusively with the settings held. Throws SerialError
  // when already open, when the device is missing or in use, when the name is empty, or when a
  // setting cannot be applied.
  void Open();
  // Discards what has not been sent and releases the device. Nothing when closed.
  void Close();
  // Queues a copy of the bytes behind those queued before and returns at once. False when the
  // port is not open, when bytes is empty, or once the device has gone away.
  bool Write(const Bytes& bytes);

  // Opened and not closed since, whether or not the device is still there.
  bool IsOpen() const { return state_ != LinkState::kClosed; }

 private:
  LineSettings settings_;
  std::atomic<LinkState> state_{LinkState::kClosed};
  QThread thread_;
  PortWorker* worker_;  // lives on thread_
};
