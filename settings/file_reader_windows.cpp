/*
 * Reads a regular file whole into memory through the Win32 API. The path's attributes are checked
 * first, then the file is opened, its type and size are taken from the handle, and ReadToEnd
 * collects the bytes through a callback around ReadFile. GetLastError is read right after the
 * failing call, before another call can change it. Of info only the mode and the size are filled
 * in; the rest stays zero.
 */
#include <windows.h>

#include <utility>

#include "settings/file_reader.h"
#include "settings/read_to_end.h"

namespace ini {
namespace {

FileContent::Status StatusOfError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
             ? FileContent::Status::kMissing
             : FileContent::Status::kUnreadable;
}

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() { CloseHandle(handle_); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

FileContent ReadRegularFile(const std::filesystem::path& path, bool for_writing) {
  // Attributes first, so that a directory or a device standing at the path is never opened,
  // and a read-only file is refused for writing as it would be on Linux.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return FileContent::Failed(StatusOfError(GetLastError()));
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
      (for_writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
    return FileContent::Failed(FileContent::Status::kUnreadable);
  }

  const DWORD access = GENERIC_READ | (for_writing ? GENERIC_WRITE : 0);
  // All three share modes are granted, so that others may go on writing, renaming or deleting the
  // file meanwhile. OPEN_EXISTING never creates a file.
  const HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileContent::Failed(StatusOfError(GetLastError()));
  const HandleCloser closer(file);

  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    return FileContent::Failed(FileContent::Status::kUnreadable);
  }
  FileContent content;
  // The write bit is set only when the open with GENERIC_WRITE has succeeded; a file opened just
  // for reading shows none, even if it is writable.
  content.info.st_mode = static_cast<decltype(content.info.st_mode)>(_S_IFREG | _S_IREAD |
                                                                     (for_writing ? _S_IWRITE : 0));
  content.info.st_size = static_cast<decltype(content.info.st_size)>(size.QuadPart);
  std::optional<std::string> bytes =
      ReadToEnd(static_cast<std::size_t>(size.QuadPart), [file](char* data, std::size_t room) {
        // ReadFile takes a 32-bit count. A room of 0x100000000 would become 0 in a plain cast, and
        // a read of 0 bytes looks like the end of the file.
        const DWORD chunk = room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room);
        DWORD got = 0;
        return ReadFile(file, data, chunk, &got, nullptr) ? static_cast<long long>(got) : -1LL;
      });
  if (!bytes) return FileContent::Failed(FileContent::Status::kUnreadable);
  content.bytes = std::move(*bytes);
  content.status = FileContent::Status::kRead;
  return content;
}

}  // namespace ini
