#include "platform/sandbox.h"

#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <memory>

namespace korimba::platform {
namespace {

struct ReleaseFilter {
    void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, ReleaseFilter>;

Result<void> SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0)
        return Error::FromErrno("setrlimit");
    return {};
}

}  // namespace

Result<void> EndWithParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return Error::FromErrno("prctl");
    // The parent may have ended before the line above: then this process
    // was handed to another, and is on its own already.
    if (getppid() != parent)
        _exit(1);
    return {};
}

Result<void> LimitResources(std::uint64_t addressSpaceBytes) {
    if (Result<void> set = SetLimit(RLIMIT_CORE, 0); !set)
        return set;
    if (Result<void> set = SetLimit(RLIMIT_FSIZE, 0); !set)
        return set;
    if (addressSpaceBytes > 0)
        return SetLimit(RLIMIT_AS, static_cast<rlim_t>(addressSpaceBytes));
    return {};
}

Result<void> ForbidNewPrivileges() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return Error::FromErrno("prctl");
    return {};
}

Result<void> ConfineToStandardStreams() {
    if (Result<void> forbidden = ForbidNewPrivileges(); !forbidden)
        return forbidden;
    if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0 && errno == EINVAL)
        return Error(ENOSYS, "prctl");  // a kernel built without seccomp
    const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS));
    if (!filter)
        return Error(ENOMEM, "seccomp_init");
    int failed = 0;
    const auto allow = [&](int call) {
        failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0);
    };
    // A call allowed where its argument `arg` compares so (the comparison
    // written out: libseccomp's own macros are C compound literals).
    const auto allowWhere = [&](int call, unsigned arg, scmp_compare op, scmp_datum_t a,
                                scmp_datum_t b) {
        failed |=
            seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{arg, op, a, b});
    };
    // Reading the requests, writing the answers.
    allowWhere(SCMP_SYS(read), 0, SCMP_CMP_EQ, STDIN_FILENO, 0);
    allowWhere(SCMP_SYS(write), 0, SCMP_CMP_EQ, STDOUT_FILENO, 0);
    // Memory, never executable: the protection (argument 2) masked with
    // PROT_EXEC is 0.
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        allowWhere(call, 2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
    for (const int call :
         {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(futex),
          SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(rt_sigreturn),
          SCMP_SYS(rt_sigprocmask), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(call);
    // A library that looks for a file of its own (or for where it is) hears
    // that it may not.
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(stat),
                           SCMP_SYS(lstat), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx),
                           SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                           SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getcwd)})
        failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), call, 0);
    if (failed != 0)
        return Error(EINVAL, "seccomp_rule_add");
    if (const int loaded = seccomp_load(filter.get()); loaded != 0)
        return Error(-loaded, "seccomp_load");
    return {};
}

}  // namespace korimba::platform
