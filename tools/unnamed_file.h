#pragma once
// A temporary file without a name, for a child process's output: it never fills up as a pipe
// would, and it goes when closed.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

class UnnamedFile {
 public:
  // Throws std::system_error.
  UnnamedFile() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::system_error(errno, std::generic_category(), "tmpfile");
  }
  ~UnnamedFile() { std::fclose(file_); }
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // For the child's dup2.
  int fd() const { return ::fileno(file_); }

  // Everything written so far (without moving the offset the writer shares).
  std::string Text() const {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
      const ssize_t n = ::pread(fd(), buffer, sizeof buffer, offset);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    return text;
  }

 private:
  std::FILE* file_;
};
