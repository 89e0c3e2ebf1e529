/*
 * Takes write access to a directory away for an object's lifetime. The constructor chooses the
 * means by effective user and records it in means_, then tries to create a file to see whether
 * writes really fail; the destructor undoes what means_ records.
 */
#include "tests/app/read_only_directory.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <utility>

#include "tests/support/private_mount_namespace.h"

namespace fs = std::filesystem;

namespace {

bool CanCreateFileIn(const fs::path& directory) {
  const fs::path probe = directory / "write-probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

ReadOnlyDirectory::ReadOnlyDirectory(fs::path directory) : directory_(std::move(directory)) {
  const char* path = directory_.c_str();
  if (::geteuid() != 0) {
    old_permissions_ = fs::status(directory_).permissions();
    // Execute stays, so files inside can still be reached by path.
    fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
    means_ = Means::kPermissions;
  } else if (EnterPrivateMountNamespace() && ::mount(path, path, nullptr, MS_BIND, nullptr) == 0) {
    // Only this thread, which writes the settings, sees the mount; it goes with the process.
    means_ = Means::kBindMount;
    ::mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
  }
  // The probe decides, not the calls' results: after a failed remount this is false, yet means_
  // still gets the bind mount detached.
  refuses_writes_ = means_ != Means::kNone && !CanCreateFileIn(directory_);
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
  switch (means_) {
    case Means::kPermissions:
      fs::permissions(directory_, old_permissions_);
      break;
    case Means::kBindMount:
      ::umount2(directory_.c_str(), MNT_DETACH);
      break;
    case Means::kNone:
      break;
  }
}
