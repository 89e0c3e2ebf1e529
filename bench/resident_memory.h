#pragma once
// Resident memory (VmRSS) of a process, from /proc.

#include <sys/types.h>

// Kibibytes; -1 when it cannot be read.
long ResidentKibibytes(pid_t pid);
long OwnResidentKibibytes();
