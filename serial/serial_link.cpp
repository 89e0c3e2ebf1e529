#include "serial/serial_link.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <optional>

#include "serial/serial_error.h"

namespace {

std::function<SerialLink::Clock::time_point()> ClockOf(const LinkTime& time) {
  if (time.now) return time.now;
  return [] { return SerialLink::Clock::now(); };
}

}  // namespace

SerialLink::SerialLink(LinkTime time)
    : now_(ClockOf(time)),
      handle_(now_),
      worker_(new PortWorker(state_, unsent_, handle_, {now_, std::move(time.progress_timer)},
                             [this](unsigned open, const LinkFailure& failure) {
                               // On the port's thread: the signal goes out on the GUI thread,
                               // unless a close or a newer open has come first.
                               QMetaObject::invokeMethod(
                                   this,
                                   [this, open, failure] {
                                     if (open != open_number_ || state_ != LinkState::kFailed)
                                       return;
                                     // Every frame this thread handed over before the link refused
                                     // writes is on the port's thread by now, ahead of this
                                     // question: the count is whole.
                                     LinkFailure told = failure;
                                     QMetaObject::invokeMethod(
                                         worker_,
                                         [&] { told.frames_not_sent = worker_->FramesNotSent(); },
                                         Qt::BlockingQueuedConnection);
                                     emit LinkFailed(told);
                                   },
                                   Qt::QueuedConnection);
                             })) {
  thread_.setObjectName(QStringLiteral("serial link"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

SerialLink::~SerialLink() {
  Close();
  thread_.quit();
  thread_.wait();
  // The port went with Close, on its own thread; what is left owns no notifiers or timers.
  delete worker_;
}

void SerialLink::Open() {
  if (state_ != LinkState::kClosed) throw SerialError("the port is already open");
  const PortConfiguration configuration = ResolveLineSettings(settings_);
  std::optional<QString> failure;
  QMetaObject::invokeMethod(
      worker_,
      [&] {
        failure = worker_->Open(configuration);
        open_number_ = worker_->OpenNumber();
      },
      Qt::BlockingQueuedConnection);
  if (failure) throw SerialError(failure->toStdString());
  schedule_.Start(configuration);
}

void SerialLink::Close() {
  if (state_ == LinkState::kClosed) return;
  QMetaObject::invokeMethod(
      worker_, [this] { worker_->Close(); }, Qt::BlockingQueuedConnection);
}

bool SerialLink::Write(const Bytes& bytes) {
  if (state_ != LinkState::kOpen || bytes.empty()) return false;
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  const auto count = static_cast<qint64>(bytes.size());
  // Only this thread adds to unsent, and the port's thread takes off only what the system has
  // taken: at 0 every byte handed over before is the system's, and these bytes go behind them
  // from here, on the frame's beat, with no wake-up of that thread in between.
  const qint64 taken = unsent_ == 0 ? handle_.Write(data, count) : 0;
  if (taken < count) {
    const qint64 rest = count - taken;
    QByteArray copy(data + taken, static_cast<qsizetype>(rest));
    unsent_ += rest;
    // Posted events to one receiver are delivered in the order they were posted, and nothing is
    // written from here while any wait: frames leave in the order they were written.
    if (!QMetaObject::invokeMethod(
            worker_,
            [worker = worker_, copy = std::move(copy), count] { worker->Write(copy, count); },
            Qt::QueuedConnection)) {
      unsent_ -= rest;
      return false;
    }
  }
  schedule_.Add(now_(), count);
  return true;
}

SerialLink::Clock::time_point SerialLink::FreeAt() const {
  // How soon to look again while the system has not taken everything: often enough that the
  // next frame follows closely once it has, or once the line has been given up.
  constexpr auto kRecheck = std::chrono::microseconds(100);
  if (state_ != LinkState::kOpen) return Clock::time_point::min();
  const Clock::time_point scheduled = schedule_.FreeAt();
  if (unsent_ <= 0) return scheduled;
  return std::max(scheduled, now_() + kRecheck);
}
