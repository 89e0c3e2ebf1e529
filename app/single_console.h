#pragma once
// One console per folder. Two consoles started from the same folder would share one Config.ini
// and lose each other's writes: a second start brings the running window to the front and ends.
//
// The first console of a folder holds a lock and a local server (a socket or named pipe), both
// named after the folder and the user, outside the folder, which may be read-only. The lock is
// one the system holds for the process and drops when it ends, however it ends: a console that
// crashed stops no later start, whichever process id that start is given.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>

#include "app/single_console_system.h"

class QLocalServer;

// The name of the folder's lock and server: the same for every path that leads to the folder
// (links, bind mounts, another drive letter: what the system says the folder is), different for
// another folder or another user.
QString SingleConsoleName(const QString& folder);

class SingleConsole : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    kFirst,      // no other console of the folder runs: this one does, and answers later starts
    kUnguarded,  // no lock can be had here (no writable temporary folder): run, unguarded
    kBroughtToFront,  // another console of the folder runs and has come to the front
    kNoAnswer,        // another console of the folder runs but did not answer within the time
  };

  explicit SingleConsole(const QString& folder);
  ~SingleConsole() override;

  // Claims the folder for this process or, while another console holds it, asks that one to
  // bring its window to the front; tries again for up to timeout while the other is still
  // starting, or takes the folder over once the other has ended.
  Claim ClaimFolder(std::chrono::milliseconds timeout);
  // The window a later start brings to the front (with a message box it shows, if any).
  void SetWindow(QWidget* window) { window_ = window; }

 private:
  enum class Lock { kTaken, kHeld, kUnavailable };
  Lock TakeLock();
  void Listen();
  bool AskToComeToFront() const;
  void Answer();

  QString name_;
  ProcessLock lock_;
  std::unique_ptr<QLocalServer> server_;
  QPointer<QWidget> window_;
};
