#include "tests/soak/settings_directory.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <string>
#include <system_error>

SettingsDirectory::SettingsDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumoset-soak-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  path_ = pattern;
  mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=16m") == 0;
}

SettingsDirectory::~SettingsDirectory() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
