// The confinement a helper process puts itself in before it reads anything
// handed to it: it ends with its parent, its memory is bounded, and it may do
// little more than read its standard input and write its standard output.
// The helper calls these itself, in this order, after it has readied what it
// needs (libraries loaded, tables built, the time zone set).
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/result.h"

namespace korimba::platform {

// The process is killed (SIGKILL) when `parent`, the process that started
// it, ends; it ends at once where that has already happened.
Result<void> EndWithParent(pid_t parent);

// Writes no core file and no file at all; with `addressSpaceBytes` above 0,
// its address space is bounded by that (an allocation beyond it fails).
Result<void> LimitResources(std::uint64_t addressSpaceBytes);

// No new privileges: no set-user-ID program it could start raises them.
Result<void> ForbidNewPrivileges();

// No new privileges, and a seccomp filter: the process may read its standard input, write its
// standard output, manage its memory (never executable) and end. Any call that opens or looks at a
// file (or asks for the current folder) fails with EACCES; any other system call ends the process
// with SIGSYS. ENOSYS where the system offers no seccomp filter (the process then runs with its
// other limits only).
Result<void> ConfineToStandardStreams();

}  // namespace korimba::platform
