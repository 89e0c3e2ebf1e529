#pragma once
// The serial port itself. It lives on the link's own thread, so that bytes handed over leave at
// once even while the GUI thread is blocked, and the GUI thread never waits on the device.
// Every member function runs on that thread.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "serial/line_settings.h"

enum class LinkState {
  kClosed,
  kOpen,
  // Opened, then the device went away or kept failing: writes are refused until Close.
  kFailed,
};

class PortWorker : public QObject {
 public:
  // state is written here only, read by any thread.
  explicit PortWorker(std::atomic<LinkState>& state);
  ~PortWorker() override;

  // The reason when the device cannot be opened or a setting cannot be applied.
  std::optional<QString> Open(const PortConfiguration& configuration);
  // Discards pending output and input and releases the device; nothing when closed.
  void Close();
  // Queues the bytes behind those queued before; the port writes them as the device takes them.
  void Write(const QByteArray& bytes);

 private:
  void OnError(QSerialPort::SerialPortError error);
  // Refuses further writes and releases the port soon.
  void GiveUp();
  void Release();

  std::atomic<LinkState>& state_;
  std::unique_ptr<QSerialPort> port_;
  // Counts opens, so that a release scheduled for a port long closed leaves a newer one alone.
  unsigned generation_ = 0;
  int errors_in_a_row_ = 0;
};
