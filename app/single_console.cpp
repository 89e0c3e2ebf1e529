#include "app/single_console.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <cstdio>

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaisedReply[] = "raised\n";

// One exchange with a running console: long enough for a busy machine, short enough that a
// second start never seems to hang.
constexpr int kExchangeMs = 2000;

// What the system says the folder is; its path where the system cannot say.
QByteArray FolderKey(const QString& folder) {
  if (const std::optional<QByteArray> identity = FolderIdentity(folder)) return *identity;
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  QString result = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
#ifdef _WIN32
  result = result.toLower();  // one folder, however its name is cased
#endif
  return result.toUtf8();
}

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace

QString SingleConsoleName(const QString& folder) {
  // The home folder stands for the user: named pipes on Windows and the temporary folder on
  // Linux are shared by every user of the machine.
  const QByteArray key = FolderKey(folder) + '\0' + QDir::homePath().toUtf8();
  return QStringLiteral("DMX512Lumoset-") +
         QString::fromLatin1(
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

SingleConsole::SingleConsole(const QString& folder) : name_(SingleConsoleName(folder)) {}

SingleConsole::~SingleConsole() = default;

SingleConsole::Claim SingleConsole::ClaimFolder(std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  for (;;) {
    switch (TakeLock()) {
      case Lock::kTaken:
        Listen();
        return Claim::kFirst;
      case Lock::kUnavailable:
        return Claim::kUnguarded;
      case Lock::kHeld:
        if (AskToComeToFront()) return Claim::kBroughtToFront;
        break;
    }
    if (deadline.hasExpired()) return Claim::kNoAnswer;
    QThread::msleep(100);  // the running console may not be listening yet, or be ending
  }
}

SingleConsole::Lock SingleConsole::TakeLock() {
  const QString path = QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock"));
  switch (lock_.Take(path)) {
    case ProcessLock::State::kTaken:
      return Lock::kTaken;
    case ProcessLock::State::kHeld:
      return Lock::kHeld;
    case ProcessLock::State::kUnavailable:
      break;
  }
  std::fprintf(stderr,
               "DMX512Lumoset: cannot lock %s (%s); a second console from this folder would not "
               "be stopped.\n",
               qUtf8Printable(QDir::toNativeSeparators(path)), qUtf8Printable(lock_.error()));
  return Lock::kUnavailable;
}

void SingleConsole::Listen() {
  // Only a console that crashed can have left a server of this name: this process holds the lock.
  QLocalServer::removeServer(name_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleConsole::Answer);
  if (!server_->listen(name_)) {
    std::fprintf(stderr,
                 "DMX512Lumoset: %s; a second console from this folder will end without "
                 "bringing this one to the front.\n",
                 qUtf8Printable(server_->errorString()));
  }
}

bool SingleConsole::AskToComeToFront() const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kExchangeMs)) return false;
  socket.write(kRaiseRequest);
  while (!socket.canReadLine() && socket.waitForReadyRead(kExchangeMs)) {
  }
  return socket.canReadLine() && socket.readLine() == kRaisedReply;
}

void SingleConsole::Answer() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kRaiseRequest) {
        if (window_ != nullptr && window_->isVisible()) BringToFront(window_);
        // A box the window shows stays in front of it.
        if (QWidget* modal = QApplication::activeModalWidget()) BringToFront(modal);
        socket->write(kRaisedReply);
      }
      socket->disconnectFromServer();
    });
  }
}
