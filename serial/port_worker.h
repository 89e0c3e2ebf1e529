#pragma once
// The serial port itself. It lives on the link's own thread, so that bytes handed over leave at
// once even while the GUI thread is blocked, and the GUI thread never waits on the device.
// Every member function runs on that thread.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "serial/line_settings.h"

enum class LinkState {
  kClosed,
  kOpen,
  // Opened, then the device went away or kept failing: writes are refused until Close.
  kFailed,
};

enum class LinkFault {
  kDeviceGone,  // the system reports the device away (a USB adapter pulled)
  kLineError,   // writes or reads keep failing, or a write was cut short
};

// Why an open port stopped taking bytes.
struct LinkFailure {
  QString port_name;
  LinkFault fault = LinkFault::kDeviceGone;
  QString reason;  // the system's words
};

class PortWorker : public QObject {
 public:
  // Told on this thread, once per open that fails, after the port has been released; open is
  // the number Open gave that open.
  using FailureHandler = std::function<void(unsigned open, const LinkFailure& failure)>;

  // state is written here only, read by any thread.
  PortWorker(std::atomic<LinkState>& state, FailureHandler on_failure);
  ~PortWorker() override;

  // The reason when the device cannot be opened or a setting cannot be applied.
  std::optional<QString> Open(const PortConfiguration& configuration);
  // Counts the opens that succeeded; the last one's number.
  unsigned OpenNumber() const { return generation_; }
  // Lets the bytes queued leave first, but waits no longer than their time on the wire at the
  // line's rate and a margin: a line that does not take them (stalled, or gone without the
  // system saying so) must not hold the close. What is left then is discarded. Nothing when
  // closed.
  void Close();
  // Queues the bytes behind those queued before; the port writes them as the device takes them.
  void Write(const QByteArray& bytes);

 private:
  void OnError(QSerialPort::SerialPortError error);
  // Refuses further writes, releases the port soon and then tells the failure handler.
  void GiveUp(LinkFault fault);
  void Release();
  // Waits until every queued byte has left, within the bound Close states; false when they
  // have not or the line failed meanwhile.
  bool Drain();

  std::atomic<LinkState>& state_;
  FailureHandler on_failure_;
  PortConfiguration configuration_;  // of the port open
  std::unique_ptr<QSerialPort> port_;
  // Counts opens, so that a release scheduled for a port long closed leaves a newer one alone.
  unsigned generation_ = 0;
  int errors_in_a_row_ = 0;
};
