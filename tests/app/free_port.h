#pragma once
// A loopback port nothing listens on just now, for a remote under test.

#include <QHostAddress>
#include <QTcpServer>

inline int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}
