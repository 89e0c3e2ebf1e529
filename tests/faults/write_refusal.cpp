// Directories that refuse writes: one without write permission (as user nobody, since root
// ignores permissions), a full disk (a small tmpfs) and a read-only mount. The mounts are made
// in a private mount namespace, so they live and die with this process.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/faults/helper_modes.h"
#include "tests/support/child_process.h"
#include "tests/support/private_mount_namespace.h"

namespace {

namespace fs = std::filesystem;

// In a mount namespace of this process's own, the system's lock directory is replaced by an
// empty one: the port layer locks a device with a file there and removes a lock whose process
// is gone, but not, as another user, one that a process of root's left behind.
bool EnterNamespaceWithOwnLockDirectory() {
  if (!EnterPrivateMountNamespace()) return false;
  std::error_code error;
  const fs::path locks = fs::canonical("/var/lock", error);
  if (!error) ::mount("tmpfs", locks.c_str(), "tmpfs", 0, "mode=1777");
  return true;
}

// The directory belongs to the user this process runs as after DropRoot.
class ReadOnlyDirectory : public WriteRefusal {
 public:
  explicit ReadOnlyDirectory(fs::path directory) : directory_(std::move(directory)) {}
  bool Apply() override { return ::chmod(directory_.c_str(), 0555) == 0; }
  bool Lift() override { return ::chmod(directory_.c_str(), 0755) == 0; }
  fs::path Config() const override { return directory_ / "Config.ini"; }

 private:
  fs::path directory_;
};

class FullDisk : public WriteRefusal {
 public:
  explicit FullDisk(fs::path directory) : directory_(std::move(directory)) {}
  bool Apply() override {
    const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    return ::close(fd) == 0;
  }
  bool Lift() override { return ::unlink(Filler().c_str()) == 0; }
  fs::path Config() const override { return directory_ / "Config.ini"; }
  std::string OwnFile() const override { return "filler"; }

 private:
  fs::path Filler() const { return directory_ / "filler"; }
  fs::path directory_;
};

class ReadOnlyMount : public WriteRefusal {
 public:
  explicit ReadOnlyMount(fs::path directory) : directory_(std::move(directory)) {}
  bool Apply() override { return Remount(MS_RDONLY); }
  bool Lift() override { return Remount(0); }
  fs::path Config() const override { return directory_ / "Config.ini"; }

 private:
  bool Remount(unsigned long flags) {
    return ::mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_BIND | flags, nullptr) ==
           0;
  }
  fs::path directory_;
};

}  // namespace

std::unique_ptr<WriteRefusal> PrepareWriteRefusal(const std::string& kind,
                                                  const fs::path& directory) {
  if (kind == "read-only-directory") {
    EnterNamespaceWithOwnLockDirectory();  // where allowed: the lock directory
    if (!DropRoot()) return nullptr;
    // The toolkit's runtime directory, which it would otherwise make in /tmp.
    ::setenv("XDG_RUNTIME_DIR", (directory / "runtime").c_str(), 1);
    return std::make_unique<ReadOnlyDirectory>(directory / "locked");
  }
  if (kind == "full-disk") {
    const fs::path small = directory / "small";
    if (!EnterNamespaceWithOwnLockDirectory() ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") != 0) {
      return nullptr;
    }
    std::error_code error;
    fs::copy_file(directory / "Config.ini", small / "Config.ini", error);
    if (error) return nullptr;
    return std::make_unique<FullDisk>(small);
  }
  if (kind == "read-only-mount") {
    const fs::path ro = directory / "ro";
    if (!EnterNamespaceWithOwnLockDirectory() ||
        ::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return nullptr;
    }
    return std::make_unique<ReadOnlyMount>(ro);
  }
  return nullptr;
}
