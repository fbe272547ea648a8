/*
 * Answers questions about paths and takes file locks through direct system calls, turning a failed
 * call into an Error built from errno at once, before another call can change it. Nothing is kept
 * between calls, so an answer holds only for the moment it was asked. Locking takes two steps:
 * OpenLockFile yields the descriptor that LockExclusive then locks.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace korimba::platform {
namespace {

struct DirCloser {
    // Only ever read from: a close that fails loses nothing.
    void operator()(DIR* dir) const { closedir(dir); }
};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

PathStatus::Type TypeOf(mode_t mode) {
    if (S_ISREG(mode))
        return PathStatus::Type::File;
    if (S_ISDIR(mode))
        return PathStatus::Type::Directory;
    if (S_ISLNK(mode))
        return PathStatus::Type::Link;
    return PathStatus::Type::Other;
}

}  // namespace

Result<PathStatus> StatusOfPath(const std::string& path, Links links) {
    struct stat st;
    if (links == Links::Follow ? stat(path.c_str(), &st) != 0 : lstat(path.c_str(), &st) != 0)
        return Error::FromErrno(links == Links::Follow ? "stat" : "lstat");
    // The mask drops the file type bits, which TypeOf has already read: a mode of 0100644 gives
    // File and 0644.
    return PathStatus{TypeOf(st.st_mode),
                      static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint32_t>(st.st_mode & 07777),
                      st.st_uid,
                      st.st_gid,
                      static_cast<std::int64_t>(st.st_mtime)};
}

bool IsSameFile(const std::string& a, const std::string& b) {
    const Result<PathStatus> first = StatusOfPath(a);
    const Result<PathStatus> second = StatusOfPath(b);
    // Inode numbers repeat across file systems, so the device must match too. A path that cannot
    // be looked at equals nothing, not even itself.
    return first && second && first->device == second->device && first->inode == second->inode;
}

Result<void> CheckWritable(const std::string& path) {
    // Without AT_EACCESS the check would use the real user and group IDs.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Error::FromErrno("faccessat");
    return {};
}

Result<std::string> RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the deleter that calls
    // free.
    const std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
    if (!real)
        return Error::FromErrno("realpath");
    return std::string(real.get());
}

Result<void> RemoveFile(const std::string& path) {
    if (unlink(path.c_str()) != 0)
        return Error::FromErrno("unlink");
    return {};
}

Result<std::vector<std::string>> NamesIn(const std::string& path) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return Error::FromErrno("opendir");
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                return Error::FromErrno("readdir");
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
}

Result<UniqueFd> OpenLockFile(const std::string& path) {
    // O_CLOEXEC matters here: a flock belongs to the open file description, so a program started
    // with an inherited copy would keep the lock held.
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return Error::FromErrno("open");
    return fd;
}

Result<void> LockExclusive(const UniqueFd& fd, bool wait) {
    if (flock(fd.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
        return Error::FromErrno("flock");
    return {};
}

}  // namespace korimba::platform
