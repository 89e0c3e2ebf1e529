/*
 * Mounts a 16 MiB tmpfs over the scratch directory where a private mount namespace can be had, and
 * otherwise leaves the plain directory in use.
 */
#include "tests/soak/settings_directory.h"

#include <sys/mount.h>

#include "tests/support/private_mount_namespace.h"

SettingsDirectory::SettingsDirectory() : directory_("lumoset-soak") {
  mounted_ =
      EnterPrivateMountNamespace() && ::mount("tmpfs", path().c_str(), "tmpfs", 0, "size=16m") == 0;
}

SettingsDirectory::~SettingsDirectory() {
  if (mounted_) ::umount2(path().c_str(), MNT_DETACH);
}
