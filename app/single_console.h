#pragma once
// One console per folder. Two consoles started from the same folder would share one Config.ini
// and lose each other's writes: a second start brings the running window to the front and ends.
//
// The first console of a folder holds a lock file and a local server (a socket or named pipe),
// both named after the folder and the user, outside the folder, which may be read-only. A lock
// left by a console that crashed is taken over, and so is its socket.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

// The name of the folder's lock and server: the same for every spelling of the folder's path
// (links resolved), different for another folder or another user.
QString SingleConsoleName(const QString& folder);

class SingleConsole : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    kFirst,      // no other console of the folder runs: this one does, and answers later starts
    kRunning,    // another console of the folder runs
    kUnguarded,  // no lock can be had here (no writable temporary folder): run, unguarded
  };

  explicit SingleConsole(const QString& folder);
  ~SingleConsole() override;

  // Claims the folder for this process.
  Claim ClaimFolder();
  // For kRunning: asks the running console to bring its window to the front, trying again
  // while it is still starting; true once it has answered.
  bool BringRunningToFront(std::chrono::milliseconds timeout);
  // The window a later start brings to the front (with a message box it shows, if any).
  void SetWindow(QWidget* window) { window_ = window; }

 private:
  void Answer();

  QString name_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  QPointer<QWidget> window_;
};
