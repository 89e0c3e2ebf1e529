#pragma once
// The console's serial port: the line settings, held while closed and applied at open; open,
// close and write, and a signal when an open line fails. Used from the GUI thread only; the port
// itself works on a thread of its own, so a write hands the bytes over (to the system, or to that
// thread when bytes wait before them) and returns at once, and they leave while the GUI thread is
// busy or blocked.

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "protocol/hex.h"
#include "serial/line_settings.h"
#include "serial/link_time.h"
#include "serial/port_handle.h"
#include "serial/port_worker.h"
#include "serial/wire_schedule.h"

class SerialLink : public QObject {
  Q_OBJECT
 public:
  using Clock = std::chrono::steady_clock;

  // time: the system's clock and a real timer unless a test hands its own.
  explicit SerialLink(LinkTime time = {});
  // Closes as Close does.
  ~SerialLink() override;
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Settings; a change takes effect at the next Open.
  void SetCommName(const QString& name) { settings_.comm_name = name; }
  const QString& CommName() const { return settings_.comm_name; }
  void SetBaudRate(std::int32_t rate) { settings_.baud_rate = rate; }
  // Selector indexes, see LineSettings.
  void SetByteSize(int index) { settings_.byte_size = index; }
  void SetParity(int index) { settings_.parity = index; }
  void SetStopBits(int index) { settings_.stop_bits = index; }
  void SetOutxXonXoffFlow(bool on) { settings_.outx_xon_xoff_flow = on; }
  void SetInxXonXoffFlow(bool on) { settings_.inx_xon_xoff_flow = on; }
  // What the next Open applies. Only tests read it back, to see what the window has set.
  const LineSettings& Settings() const { return settings_; }

  // Opens the device named by CommName exclusively with the settings held. Throws SerialError,
  // whose message is the reason alone, when already open, when the device is missing or in use,
  // when the name is empty, or when a setting cannot be applied.
  void Open();
  // Lets what has been queued leave, waiting no longer than its time on the wire at the line's
  // rate and framing plus 100 ms, nor longer than kStallLimit without a byte taken, then
  // discards what is left and releases the device. Nothing when closed.
  void Close();
  // Hands the bytes to the system when none wait before them, and queues a copy of what it does
  // not take behind those that wait; returns at once either way. False when the port is not
  // open, when bytes is empty, or once the device has gone away.
  bool Write(const Bytes& bytes);

  // When the line is free for the next write: every byte written has had its time on the wire at
  // the line's rate and framing, one write after the other, and the system has taken them all.
  // While the line takes nothing this keeps moving on, to a moment just ahead, until the link
  // gives the line up (LinkFailed, after kStallLimit); ask again after waiting for it. The
  // distant past when the port is not open or has failed.
  Clock::time_point FreeAt() const;
  // Bytes written that the system has not yet taken.
  qint64 UnsentBytes() const { return unsent_; }

  // Opened and not closed since, whether or not the device is still there.
  bool IsOpen() const { return state_ != LinkState::kClosed; }
  // Open, but given up: writes are refused until Close.
  bool HasFailed() const { return state_ == LinkState::kFailed; }

 signals:
  // The open port went away, stopped taking bytes or kept failing: writes are refused from now
  // on, and the device has been released. Once per open, and never after Close. The failure
  // counts the frames Write took that never left.
  void LinkFailed(const LinkFailure& failure);

 private:
  LineSettings settings_;
  std::function<Clock::time_point()> now_;  // the link's clock
  std::atomic<LinkState> state_{LinkState::kClosed};
  std::atomic<qint64> unsent_{0};
  PortHandle handle_;         // of the open port, for writes from here
  WireSchedule schedule_;     // of the open in force
  unsigned open_number_ = 0;  // the worker's number of the open in force
  QThread thread_;
  PortWorker* worker_;  // lives on thread_
};
