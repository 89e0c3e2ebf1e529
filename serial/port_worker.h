#pragma once
// The serial port itself. It lives on the link's own thread, so that bytes handed over leave at
// once even while the GUI thread is blocked, and the GUI thread never waits on the device.
// Every member function runs on that thread.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "serial/line_settings.h"
#include "serial/link_time.h"
#include "serial/look_timer.h"
#include "serial/port_handle.h"

enum class LinkState {
  kClosed,
  kOpen,
  // Opened, then the device went away or kept failing: writes are refused until Close.
  kFailed,
};

enum class LinkFault {
  kDeviceGone,  // the system reports the device away (a USB adapter pulled)
  kLineError,   // writes or reads keep failing, or a write was cut short
  kStalled,     // bytes wait, and the line has taken none of them for kStallLimit
};

// A line that takes nothing for this long while bytes wait for it has failed: a working line
// takes a byte within its wire time, and an interface the operator can no longer reach must not
// go on collecting frames that are logged as sent. At rates so slow that one byte takes longer,
// that byte's wire time is added.
inline constexpr std::chrono::milliseconds kStallLimit{1000};

// Why an open port stopped taking bytes.
struct LinkFailure {
  QString port_name;
  LinkFault fault = LinkFault::kDeviceGone;
  QString reason;  // the system's words
  // Frames the link took (and the log shows as sent) that never left whole: still queued when
  // the line was given up, and any handed over after that.
  int frames_not_sent = 0;
};

class PortWorker : public QObject {
 public:
  using Clock = std::chrono::steady_clock;
  // Told on this thread, once per open that fails, after the port has been released; open is
  // the number Open gave that open.
  using FailureHandler = std::function<void(unsigned open, const LinkFailure& failure)>;

  // state is written here only, read by any thread. unsent counts the bytes handed over to this
  // thread and not yet taken by the system: the writer adds what it hands over, the port takes
  // off what the system took, and Open and Close set it to 0. handle is the open port's for the
  // writer, who hands frames to the system through it while none wait here. time: the clock and
  // the timer of the look at the line's progress.
  PortWorker(std::atomic<LinkState>& state, std::atomic<qint64>& unsent, PortHandle& handle,
             LinkTime time, FailureHandler on_failure);
  ~PortWorker() override;

  // The reason when the device cannot be opened or a setting cannot be applied.
  std::optional<QString> Open(const PortConfiguration& configuration);
  // Counts the opens that succeeded; the last one's number.
  unsigned OpenNumber() const { return generation_; }
  // Lets the bytes queued leave first, but waits no longer than their time on the wire at the
  // line's rate and a margin, nor longer than the stall limit without a byte taken: a line that
  // does not take them (stalled, or gone without the system saying so) must not hold the close.
  // What is left then is discarded. Nothing when closed.
  void Close();
  // Queues the bytes behind those queued before; the port writes them as the device takes them.
  // They are a frame of frame_size bytes, or what the system did not take of it from the writer.
  void Write(const QByteArray& bytes, qint64 frame_size);
  // The frames of the open that failed that never left whole: those the release discarded and
  // those written after it. 0 while open and after Close.
  int FramesNotSent() const { return frames_not_sent_; }

 private:
  void OnError(QSerialPort::SerialPortError error);
  void OnBytesWritten(qint64 count);
  // Gives the line up as stalled when bytes have waited for the stall limit without one taken.
  void CheckProgress();
  // Counts a frame the writer handed to the system through the handle since last asked as
  // progress of the line, as bytes written here are.
  void NoteWritesThroughHandle();
  // Refuses further writes, releases the port soon and then tells the failure handler; reason
  // empty: the port's last error.
  void GiveUp(LinkFault fault, const QString& reason = {});
  void Release();
  // The bytes written that a release now would discard.
  qint64 LostAtRelease();
  // Waits until every queued byte has left, within the bound Close states; false when they
  // have not or the line failed meanwhile.
  bool Drain();

  std::atomic<LinkState>& state_;
  std::atomic<qint64>& unsent_;
  PortHandle& handle_;
  std::function<Clock::time_point()> now_;
  std::unique_ptr<LookTimer> progress_timer_;
  FailureHandler on_failure_;
  PortConfiguration configuration_;  // of the port open
  std::unique_ptr<QSerialPort> port_;
  // Counts opens, so that a release scheduled for a port long closed leaves a newer one alone.
  unsigned generation_ = 0;
  int errors_in_a_row_ = 0;
  // When the line last took a byte, or had none waiting; what the system held then.
  Clock::time_point last_progress_{};
  qint64 system_queued_ = 0;
  Clock::time_point handle_write_seen_{};  // the handle's last write, as last noted
  qint64 unconfirmed_ = 0;  // handed to Qt and not yet confirmed as taken by the system
  int frames_not_sent_ = 0;
};
