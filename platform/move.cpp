#include "platform/move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/directory.h"
#include "platform/fault_hook.h"

namespace korimba::platform {
namespace {

bool SameLettersIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool SameFile(int dirFd, const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return fstatat(dirFd, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(dirFd, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int MoveByLink(int dirFd, const std::string& from, const std::string& to) {
    struct stat st;
    if (fstatat(dirFd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EINVAL;  // directories cannot be linked
    if (const int injected = InjectedFault(FaultPoint::Link))
        return injected;
    if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0)
        return errno;
    if (unlinkat(dirFd, from.c_str(), 0) != 0) {
        // The file now has both names; take the new one back so that nothing
        // changed rather than leave a half-done move.
        const int error = errno;
        unlinkat(dirFd, to.c_str(), 0);
        return error;
    }
    return 0;
}

}  // namespace

int MoveNoReplace(const Directory& dir, const std::string& from, const std::string& to) {
    if (const int injected = InjectedFault(FaultPoint::Move))
        return injected;
    const int fd = dir.fd();
    int error = InjectedFault(FaultPoint::RenameNoReplace);
    if (error == 0) {
        if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        error = errno;
    }
    if (error == EINVAL || error == ENOSYS) {
        error = MoveByLink(fd, from, to);
        if (error != EEXIST)
            return error;
    }
    if (error == EEXIST && from != to && SameLettersIgnoringAsciiCase(from, to) &&
        SameFile(fd, from, to)) {
        // Both names lead to this very file: the file system ignores case, and
        // the rename only changes how the name is written.
        if (renameat(fd, from.c_str(), fd, to.c_str()) == 0)
            return 0;
        return errno;
    }
    return error;
}

}  // namespace korimba::platform
