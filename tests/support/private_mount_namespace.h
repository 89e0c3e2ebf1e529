#pragma once
// A mount namespace of the calling thread's own, with mounts that no longer propagate: what is
// mounted afterwards lives and dies with the process and never shows on the machine. Needs root
// (or the right to mount); false where the system does not allow it. Threads started before the
// call stay in the old namespace.

#include <sched.h>
#include <sys/mount.h>

inline bool EnterPrivateMountNamespace() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
