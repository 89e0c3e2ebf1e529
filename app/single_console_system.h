#pragma once
// What the one-console guard needs of the system: one implementation per system,
// single_console_system.cpp (POSIX) and single_console_system_windows.cpp (Win32).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// What the system says the folder is, the same through every path that leads to it (a link, a
// bind mount, another drive letter for the same folder): its device and inode, or its volume's
// serial number and its file index. Nothing when the system cannot be asked.
std::optional<QByteArray> FolderIdentity(const QString& folder);

// A lock on a file that the system holds for this process and lets go of when the process ends,
// however it ends (a crash, a kill, a power cut): a process id written somewhere proves nothing
// once the id has been given to another process.
class ProcessLock {
 public:
  enum class State {
    kTaken,        // this process holds it now
    kHeld,         // a live process holds it
    kUnavailable,  // the file cannot be had at all
  };

  ProcessLock() = default;
  // Releases the lock and removes the file, unless another process has it open.
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // One try, without waiting, creating the file if need be. Taken, the file holds this
  // process's id, for people; nothing reads it.
  State Take(const QString& path);
  // The system's words when Take found the lock unavailable.
  const QString& error() const { return error_; }

 private:
  void Release();

  QString path_;
  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE; -1 when none
  QString error_;
};
