#pragma once
// Reading the whole settings file, never blocking on or opening anything but a regular file.

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace ini {

struct FileContent {
  enum class Status {
    kRead,        // bytes and info hold the file
    kMissing,     // no file at the path
    kUnreadable,  // something is there but could not be read whole: not a regular file
                  // (a directory, a FIFO, a device), no permission, an I/O error, no memory
  };
  Status status = Status::kMissing;
  std::string bytes;
  struct stat info {};  // of the file read, for its permissions and owner

  // A result without bytes: missing or unreadable.
  static FileContent Failed(Status status) {
    FileContent content;
    content.status = status;
    return content;
  }
};

// for_writing also asks for write permission, so that a file the system would refuse to
// change in place (a read-only file) is kUnreadable rather than replaced.
FileContent ReadRegularFile(const std::filesystem::path& path, bool for_writing);

}  // namespace ini
