#include <windows.h>

#include <QDir>
#include <string>

#include "app/single_console_system.h"

namespace {

// The byte locked: beyond anything written, so that reading the note is never refused (a range
// locked on Windows refuses others' reads and writes of it).
constexpr DWORD kLockedByte = 1u << 30;

QString SystemError(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString result = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                              : QStringLiteral("error %1").arg(error);
  LocalFree(text);
  return result;
}

std::wstring NativePath(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

}  // namespace

std::optional<QByteArray> FolderIdentity(const QString& folder) {
  // Backup semantics: the only way to open a folder; no access asked beyond its attributes.
  const HANDLE handle = CreateFileW(NativePath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return QByteArray::number(static_cast<qulonglong>(information.dwVolumeSerialNumber)) + ':' +
         QByteArray::number((static_cast<qulonglong>(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow);
}

ProcessLock::~ProcessLock() { Release(); }

ProcessLock::State ProcessLock::Take(const QString& path) {
  Release();
  error_.clear();
  // Others may open it (to find it locked), never delete it while they do. Handles are not
  // passed on to programs started later.
  const HANDLE handle = CreateFileW(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A console of an older build held its lock file open for itself alone.
    if (error == ERROR_SHARING_VIOLATION) return State::kHeld;
    error_ = SystemError(error);
    return State::kUnavailable;
  }
  OVERLAPPED range{};
  range.Offset = kLockedByte;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return State::kHeld;
    error_ = SystemError(error);
    return State::kUnavailable;
  }
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  LARGE_INTEGER start{};
  if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle)) {
    WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  }
  path_ = path;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return State::kTaken;
}

void ProcessLock::Release() {
  if (handle_ == -1) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED range{};
  range.Offset = kLockedByte;
  UnlockFileEx(handle, 0, 1, 0, &range);
  CloseHandle(handle);
  handle_ = -1;
  // Fails, harmlessly, while another start has it open: none shares deletion.
  DeleteFileW(NativePath(path_).c_str());
}
