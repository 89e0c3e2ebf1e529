#pragma once
// The remote's TCP connections. Each holds at most max_unsent bytes that the peer has not taken
// yet (past that it is aborted: a peer that does not read cannot make the console hold its
// answers), reads at most a request head ahead, and reports the control frames its WebSocket
// writes (the pongs it answers pings with) so that they count towards the rate limit.

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdint>

#include "remote/control_frame_counter.h"

class RemoteSocket final : public QTcpSocket {
  Q_OBJECT
 public:
  explicit RemoteSocket(qint64 max_unsent, QObject* parent = nullptr);
  // Drops the connection with a reset.
  void Reset();
  // Raises the bound to at least bytes (for one answer of the server's own).
  void AllowUnsent(qint64 bytes) { max_unsent_ = std::max(max_unsent_, bytes); }

 signals:
  void ControlFramesWritten(int count);

 protected:
  qint64 writeData(const char* data, qint64 size) override;

 private:
  qint64 max_unsent_;
  bool aborting_ = false;
  ControlFrameCounter control_frames_;
};

// A listener whose connections are RemoteSockets.
class RemoteListener final : public QTcpServer {
  Q_OBJECT
 public:
  explicit RemoteListener(qint64 max_unsent, QObject* parent = nullptr)
      : QTcpServer(parent), max_unsent_(max_unsent) {}

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  qint64 max_unsent_;
};
