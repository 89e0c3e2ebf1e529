#include "remote/remote_socket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <string_view>

#include "remote/http_request.h"

RemoteSocket::RemoteSocket(qint64 max_unsent, QObject* parent)
    : QTcpSocket(parent), max_unsent_(max_unsent) {}

qint64 RemoteSocket::writeData(const char* data, qint64 size) {
  if (aborting_) return size;  // dropped: the connection is on its way out
  const qint64 written = QTcpSocket::writeData(data, size);
  if (written > 0) {
    const int control =
        control_frames_.Feed(std::string_view(data, static_cast<std::size_t>(written)));
    if (control > 0) emit ControlFramesWritten(control);
  }
  if (bytesToWrite() > max_unsent_) {
    aborting_ = true;
    // Not from inside the writer's call: it may still use this socket.
    QMetaObject::invokeMethod(this, &RemoteSocket::Reset, Qt::QueuedConnection);
  }
  return written;
}

// A reset, not a close: what the system still holds for the peer goes at once instead of
// waiting behind a window that never opens.
void RemoteSocket::Reset() {
  const qintptr descriptor = socketDescriptor();
  if (descriptor != -1) {
    linger at_once{};
    at_once.l_onoff = 1;
    at_once.l_linger = 0;
#ifdef Q_OS_WIN
    ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&at_once), sizeof at_once);
#else
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
#endif
  }
  abort();
}

void RemoteListener::incomingConnection(qintptr descriptor) {
  auto* socket = new RemoteSocket(max_unsent_, this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // Qt reads no further ahead than a request head, before and after the upgrade.
  socket->setReadBufferSize(static_cast<qint64>(http_request::kMaxHeadBytes));
  addPendingConnection(socket);
}
