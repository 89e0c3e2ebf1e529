#include "serial/port_worker.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "serial/port_system.h"

namespace {

// Added to the wire time of what is queued at a close: the system's own latency in handing the
// last bytes to the line.
constexpr auto kDrainMargin = std::chrono::milliseconds(100);

// Errors that keep coming without a byte moving in between mean a line that is gone even when
// the system does not say so.
constexpr int kErrorsInARowLimit = 64;

// How often an open port looks whether the line still takes what waits for it.
constexpr std::chrono::milliseconds kProgressCheck{100};

using Clock = PortWorker::Clock;

std::chrono::microseconds StallLimit(const PortConfiguration& configuration) {
  return kStallLimit + WireTime(configuration, 1);
}

// Qt words a device that another program holds (its lock file, the system's exclusive open,
// a COM port opened elsewhere) as a permission error; the operator needs to read that the port
// is busy.
QString OpenFailureReason(QSerialPort& port) {
  if (port.error() != QSerialPort::PermissionError || !PermissionErrorMeansInUse(port)) {
    return port.errorString();
  }
  return QStringLiteral("in use by another program: %1").arg(port.errorString());
}

}  // namespace

PortWorker::PortWorker(std::atomic<LinkState>& state, std::atomic<qint64>& unsent,
                       PortHandle& handle, LinkTime time, FailureHandler on_failure)
    : state_(state),
      unsent_(unsent),
      handle_(handle),
      now_(time.now ? std::move(time.now) : [] { return Clock::now(); }),
      progress_timer_(std::move(time.progress_timer)),
      on_failure_(std::move(on_failure)) {}

PortWorker::~PortWorker() = default;

std::optional<QString> PortWorker::Open(const PortConfiguration& configuration) {
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(DeviceToOpen(configuration.port_name));
  RemoveStalePortLock(port->portName());
  port->setBaudRate(configuration.baud_rate);
  port->setDataBits(configuration.data_bits);
  port->setParity(configuration.parity);
  port->setStopBits(configuration.stop_bits);
  port->setFlowControl(FlowControlToOpen(configuration));
  // Qt opens raw (binary, no echo, no character processing), exclusively (TIOCEXCL and a lock
  // file), without parity checking of what comes in.
  if (!port->open(QIODevice::ReadWrite)) return OpenFailureReason(*port);
  if (const std::optional<QString> failure = ApplyLineSettings(*port, configuration)) {
    port->close();
    return failure;
  }
  port->clearError();

  connect(port.get(), &QSerialPort::errorOccurred, this, &PortWorker::OnError);
  connect(port.get(), &QSerialPort::bytesWritten, this, &PortWorker::OnBytesWritten);
  // What the interface sends back is of no use to the console.
  connect(port.get(), &QSerialPort::readyRead, this, [this] {
    errors_in_a_row_ = 0;
    port_->readAll();
  });
  // Made here, on the port's thread, where it runs.
  if (!progress_timer_) progress_timer_ = MakeLookTimer();
  progress_timer_->Start(static_cast<int>(kProgressCheck.count()), [this] { CheckProgress(); });
  port_ = std::move(port);
  configuration_ = configuration;
  ++generation_;
  errors_in_a_row_ = 0;
  last_progress_ = now_();
  system_queued_ = 0;
  handle_write_seen_ = handle_.LastWrite();
  frames_not_sent_ = 0;
  unconfirmed_ = 0;
  unsent_ = 0;
  handle_.Attach(port_->handle());
  state_ = LinkState::kOpen;
  return std::nullopt;
}

void PortWorker::Close() {
  // From here on every byte goes through this thread, which the drain below waits on.
  handle_.Detach();
  if (progress_timer_) progress_timer_->Stop();
  if (port_) {
    port_->disconnect(this);
    // Every frame queued has been logged as sent: it leaves unless the line will not take it.
    // What is left is discarded: a serial driver's close would otherwise wait for it too, for up
    // to half a minute.
    if (state_ != LinkState::kOpen || !Drain()) port_->clear(QSerialPort::AllDirections);
    port_->close();
    port_.reset();
  }
  handle_.ForgetFrames();
  frames_not_sent_ = 0;
  unconfirmed_ = 0;
  unsent_ = 0;
  state_ = LinkState::kClosed;
}

bool PortWorker::Drain() {
  const Clock::time_point deadline =
      now_() + WireTime(configuration_, port_->bytesToWrite() + SystemQueued(*port_)) +
      kDrainMargin;
  const auto stall_limit = std::chrono::ceil<std::chrono::milliseconds>(StallLimit(configuration_));
  while (port_->bytesToWrite() > 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now_());
    if (left.count() <= 0) return false;
    // Writes what the line takes; false on a timeout or an error, and so when the line takes
    // nothing for the stall limit.
    if (!port_->waitForBytesWritten(static_cast<int>(std::min(left, stall_limit).count()))) {
      return false;
    }
  }
  // What the system holds (a UART's queue) goes out at the line's rate, within the same bounds.
  Clock::time_point moved = now_();
  for (qint64 queued, before = SystemQueued(*port_); (queued = SystemQueued(*port_)) > 0;
       before = queued) {
    const Clock::time_point now = now_();
    if (queued < before) moved = now;
    if (now >= deadline || now - moved >= stall_limit) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(
        {WireTime(configuration_, queued), deadline - now, kProgressCheck}));
  }
  return true;
}

void PortWorker::Write(const QByteArray& bytes, qint64 frame_size) {
  if (state_ != LinkState::kOpen || !port_) {
    // Handed over just before the link refused writes: the log shows it as sent.
    if (state_ == LinkState::kFailed) ++frames_not_sent_;
    return;  // unsent no longer counts
  }
  handle_.FrameQueued(frame_size);
  unconfirmed_ += bytes.size();
  // -1 is a failure; anything short of the whole frame is one too.
  if (port_->write(bytes) != bytes.size()) GiveUp(LinkFault::kLineError);
}

// What the release discards: Qt's own queue and what the system holds. Qt confirms what it
// handed the system only once the device is ready for more, so bytes not yet confirmed are
// still held there even where the system does not tell (a pseudo-terminal).
qint64 PortWorker::LostAtRelease() {
  return std::max(unconfirmed_, port_->bytesToWrite() + SystemQueued(*port_));
}

void PortWorker::OnError(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError:
      break;
    default:
      return;
  }
  if (state_ != LinkState::kOpen) return;
  NoteWritesThroughHandle();
  if (DeviceGone(*port_, error)) {
    GiveUp(LinkFault::kDeviceGone);
  } else if (++errors_in_a_row_ >= kErrorsInARowLimit) {
    GiveUp(LinkFault::kLineError);
  }
}

void PortWorker::OnBytesWritten(qint64 count) {
  errors_in_a_row_ = 0;
  last_progress_ = now_();
  unsent_ -= count;
  unconfirmed_ -= count;
}

void PortWorker::NoteWritesThroughHandle() {
  const Clock::time_point written = handle_.LastWrite();
  if (written == handle_write_seen_) return;
  handle_write_seen_ = written;
  errors_in_a_row_ = 0;
  last_progress_ = std::max(last_progress_, written);
}

void PortWorker::CheckProgress() {
  if (state_ != LinkState::kOpen || !port_) return;
  NoteWritesThroughHandle();
  const Clock::time_point now = now_();
  const qint64 system_queued = SystemQueued(*port_);
  // Qt tells what the system took only once the device is ready for more: bytes it handed over
  // just before the system's buffer filled count as waiting until then.
  const bool waiting = unsent_ > 0 || system_queued > 0;
  if (!waiting || system_queued < system_queued_) last_progress_ = now;
  system_queued_ = system_queued;
  // Only the frames that may still wait are kept.
  handle_.KeepFramesHolding(std::max(unconfirmed_, port_->bytesToWrite() + system_queued));
  if (now - last_progress_ >= StallLimit(configuration_)) {
    GiveUp(LinkFault::kStalled,
           QStringLiteral("the line took nothing for %1 ms")
               .arg(std::chrono::ceil<std::chrono::milliseconds>(now - last_progress_).count()));
  }
}

void PortWorker::GiveUp(LinkFault fault, const QString& reason) {
  // Refuse writes from now on. The port is released on the next pass of the event loop: one of
  // its own notifiers may be the caller.
  state_ = LinkState::kFailed;
  QMetaObject::invokeMethod(
      this,
      [this, generation = generation_,
       failure = LinkFailure{configuration_.port_name, fault,
                             reason.isEmpty() ? port_->errorString() : reason}] {
        if (generation != generation_ || !port_) return;  // closed meanwhile
        // No frame goes to the system from the writer's thread from here on: what the release
        // discards is counted whole, and what comes after is counted as it arrives here.
        handle_.Detach();
        frames_not_sent_ += handle_.FramesHolding(LostAtRelease());
        handle_.ForgetFrames();
        Release();
        if (on_failure_) on_failure_(generation, failure);
      },
      Qt::QueuedConnection);
}

void PortWorker::Release() {
  handle_.Detach();
  if (progress_timer_) progress_timer_->Stop();
  if (!port_) return;
  port_->disconnect(this);
  // Nothing more can leave; a serial driver's close would otherwise wait for its queue.
  port_->clear(QSerialPort::AllDirections);
  port_->close();
  port_.reset();
}
