#include "serial/serial_link.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <optional>

#include "serial/serial_error.h"

SerialLink::SerialLink()
    : worker_(new PortWorker(state_, unsent_, [this](unsigned open, const LinkFailure& failure) {
        // On the port's thread: the signal goes out on the GUI thread, unless a close or a
        // newer open has come first.
        QMetaObject::invokeMethod(
            this,
            [this, open, failure] {
              if (open != open_number_ || state_ != LinkState::kFailed) return;
              // Every frame this thread handed over before the link refused writes is on the
              // port's thread by now, ahead of this question: the count is whole.
              LinkFailure told = failure;
              QMetaObject::invokeMethod(
                  worker_, [&] { told.frames_not_sent = worker_->FramesNotSent(); },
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
  QByteArray copy(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<qsizetype>(bytes.size()));
  const auto count = static_cast<qint64>(bytes.size());
  unsent_ += count;
  // Posted events to one receiver are delivered in the order they were posted: frames leave in
  // the order they were written.
  if (!QMetaObject::invokeMethod(
          worker_, [worker = worker_, copy = std::move(copy)] { worker->Write(copy); },
          Qt::QueuedConnection)) {
    unsent_ -= count;
    return false;
  }
  schedule_.Add(Clock::now(), count);
  return true;
}

SerialLink::Clock::time_point SerialLink::FreeAt() const {
  // How soon to look again while the system has not taken everything: often enough that the
  // next frame follows closely once it has, or once the line has been given up.
  constexpr auto kRecheck = std::chrono::microseconds(100);
  if (state_ != LinkState::kOpen) return Clock::time_point::min();
  const Clock::time_point scheduled = schedule_.FreeAt();
  if (unsent_ <= 0) return scheduled;
  return std::max(scheduled, Clock::now() + kRecheck);
}
