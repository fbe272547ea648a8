#include "platform/move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/case_fold.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"

namespace korimba::platform {

bool IsCaseOnlyRename(const std::string& from, const std::string& to) {
    return from != to && EqualIgnoringCase(from, to);
}

Result<bool> FolderHasOtherEntryNamed(const Directory& dir, const std::string& to,
                                      const std::string& from) {
    const std::string folded = FoldCase(to);
    bool found = false;
    const Result<void> read = dir.ForEachName([&](std::string_view name, Directory::NameType) {
        found = name != from && FoldCase(name) == folded;
        return !found;
    });
    if (found)
        return true;  // whatever could not be read after it
    if (!read)
        return read.error();
    return false;
}

Result<void> NoReplaceMover::Move(const std::string& from, const std::string& to) {
    if (const int injected = InjectedFault(FaultPoint::Move))
        return Error(injected, "renameat2");
    Result<void> moved;
    switch (way_) {
        case MoveWay::Unknown:
        case MoveWay::RenameNoReplace:
            moved = TryRenameNoReplace(from, to);
            break;
        case MoveWay::LinkUnlink:
            moved = TryLink(from, to);
            break;
        case MoveWay::CheckThenRename:
            moved = CheckThenRename(from, to);
            break;
    }
    if (!moved && moved.error().code() == EEXIST && IsCaseOnlyRename(from, to))
        return CaseOnlyRename(from, to, moved.error());
    return moved;
}

Result<void> NoReplaceMover::TryRenameNoReplace(const std::string& from, const std::string& to) {
    const int fd = dir_.fd();
    int error = InjectedFault(FaultPoint::RenameNoReplace);
    if (error == 0) {
        if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) {
            way_ = MoveWay::RenameNoReplace;
            return {};
        }
        error = errno;
    }
    // An EEXIST teaches nothing: the kernel finds the target before it asks
    // the file system, so one that refuses the flag answers EEXIST too.
    // EINVAL (ENOSYS on old kernels): the file system refuses the flag. Once
    // the flag has worked here, an EINVAL is a real answer.
    if ((error == EINVAL || error == ENOSYS) && way_ == MoveWay::Unknown)
        return TryLink(from, to);
    return Error(error, "renameat2");
}

Result<void> NoReplaceMover::TryLink(const std::string& from, const std::string& to) {
    const int fd = dir_.fd();
    struct stat st;
    if (fstatat(fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromErrno("fstatat");
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be linked; that says nothing of the files here.
        const MoveWay learnt = way_;
        Result<void> moved = CheckThenRename(from, to);
        way_ = learnt;
        return moved;
    }
    int error = InjectedFault(FaultPoint::Link);
    if (error == 0 && linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0)
        error = errno;
    if (error == 0) {
        const int injected = InjectedFault(FaultPoint::Unlink);
        if (injected != 0 || unlinkat(fd, from.c_str(), 0) != 0) {
            if (injected != 0)
                errno = injected;
            // The file now has both names; take the new one back so that
            // nothing changed rather than leave a half-done move. Should that
            // fail too, the file keeps both names (nothing is lost) and the
            // move is reported failed with the first error.
            const Error unlinked = Error::FromErrno("unlinkat");
            (void)unlinkat(fd, to.c_str(), 0);
            return unlinked;
        }
        way_ = MoveWay::LinkUnlink;
        return {};
    }
    if (error == EEXIST)
        return Error(error, "linkat");  // found by the kernel before the file system is asked
    // EPERM, EOPNOTSUPP: this file system has no hard links.
    if ((error == EPERM || error == EOPNOTSUPP) && way_ != MoveWay::LinkUnlink)
        return CheckThenRename(from, to);
    return Error(error, "linkat");
}

Result<void> NoReplaceMover::CheckThenRename(const std::string& from, const std::string& to) {
    const int fd = dir_.fd();
    struct stat st;
    if (fstatat(fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return Error(EEXIST, "fstatat");
    if (errno != ENOENT)
        return Error::FromErrno("fstatat");
    // This file system offers no rename that refuses an existing target and
    // no hard links: a check followed by a plain rename is the only way it
    // has. Should another process create `to` between the check and the
    // rename, the rename replaces it; that race exists only on such file
    // systems.
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0)
        return Error::FromErrno("renameat");
    way_ = MoveWay::CheckThenRename;
    return {};
}

Result<void> NoReplaceMover::CaseOnlyRename(const std::string& from, const std::string& to,
                                            const Error& refused) {
    // The target found may be the file itself, under the other spelling (a
    // file system that ignores case). Where no other entry has the new name
    // ignoring case, it is; otherwise another file holds that name.
    bool taken = false;
    if (otherEntryNamed_) {
        taken = otherEntryNamed_(to, from);
    } else {
        const Result<bool> held = FolderHasOtherEntryNamed(dir_, to, from);
        if (!held.ok())
            return held.error();
        taken = held.value();
    }
    if (taken)
        return refused;
    // Only a file system that ignores case gets here, and there the plain
    // rename is the only way to change a name's case. Another process that
    // makes a new entry of that name between the look and the rename would be
    // replaced; that window exists only on such file systems.
    const int fd = dir_.fd();
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0)
        return Error::FromErrno("renameat");
    return {};
}

Result<void> MoveNoReplace(const Directory& dir, const std::string& from, const std::string& to) {
    NoReplaceMover mover(dir);
    return mover.Move(from, to);
}

}  // namespace korimba::platform
