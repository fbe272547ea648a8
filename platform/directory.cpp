#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

#include "platform/fault_hook.h"

namespace korimba::platform {
namespace {

struct DirCloser {
    // Only ever read from: a close that fails loses nothing.
    void operator()(DIR* dir) const { closedir(dir); }
};

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME | STATX_INO | STATX_UID;

// The birth time, or where this file system records none the modification
// time, the nearest thing it has.
const struct statx_timestamp& BirthTimeOf(const struct statx& sx) {
    return (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
}

}  // namespace

Directory::Directory(Directory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
    if (this != &other) {
        // A directory is only read through its descriptor: a close that
        // fails loses nothing.
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Directory::~Directory() {
    if (fd_ >= 0)
        close(fd_);  // as in the move: nothing written, nothing to lose
}

Result<Directory> Directory::Open(const std::string& path) {
    if (path.empty())
        return Error(ENOENT, "open");
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromErrno("open");
    return Directory(fd);
}

Result<void> Directory::ForEachNameImpl(NameSink sink, void* context) const {
    // readdir needs a descriptor of its own: fdopendir takes ownership.
    const int dupFd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dupFd < 0)
        return Error::FromErrno("openat");
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(dupFd));
    if (!dir) {
        const Error error = Error::FromErrno("fdopendir");
        close(dupFd);  // only ever read from: nothing to lose if it fails
        return error;
    }
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir.get());
        if (d == nullptr) {
            if (errno != 0)
                return Error::FromErrno("readdir");
            return {};
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (const int fault = InjectedFault(FaultPoint::ReadEntry); fault != 0)
            return Error(fault, "readdir");
        NameType type = NameType::Other;
        switch (d->d_type) {
            case DT_DIR:
                type = NameType::Directory;
                break;
            case DT_LNK:
                type = NameType::Link;
                break;
            case DT_UNKNOWN:
                type = NameType::Unknown;
                break;
            default:
                break;
        }
        // d_name is NUL-terminated, so the view can be handed on as a C string.
        if (!sink(context, std::string_view(name), type, d->d_ino))
            return {};
    }
}

Result<Directory::Status> Directory::StatusOf(const char* name) const {
    struct statx sx;
    // Follow links: a link to a folder counts as a folder, a link to a file
    // shows the file's size and date; a link that leads nowhere (dangling,
    // in a loop, through a file, into a folder that cannot be entered) is a
    // file of its own.
    if (statx(fd_, name, AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) {
        const Error followed = Error::FromErrno("statx");
        if (followed.code() != ENOENT && followed.code() != ELOOP && followed.code() != ENOTDIR &&
            followed.code() != EACCES)
            return followed;
        if (statx(fd_, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) {
            if (errno == ENOENT)
                return Status{};
            return Error::FromErrno("statx");
        }
    }
    // The attributes come with every statx where the file system keeps
    // them; nothing more is asked for.
    const std::uint64_t lockedMask =
        sx.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    return Status{S_ISDIR(sx.stx_mode) ? Kind::Directory : Kind::File,
                  sx.stx_size,
                  BirthTimeOf(sx).tv_sec,
                  BirthTimeOf(sx).tv_nsec,
                  sx.stx_mtime.tv_sec * std::int64_t{1000000000} + sx.stx_mtime.tv_nsec,
                  sx.stx_ino,
                  sx.stx_uid,
                  (sx.stx_attributes & lockedMask) != 0};
}

Result<Directory::Identity> Directory::IdentityOf(const std::string& name) const {
    if (const int injected = InjectedFault(FaultPoint::LookUp))
        return Error(injected, "statx");
    struct statx sx;
    if (statx(fd_, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_NLINK | STATX_BTIME,
              &sx) != 0)
        return Error::FromErrno("statx");
    Identity identity;
    identity.isDirectory = S_ISDIR(sx.stx_mode);
    identity.device = (std::uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
    identity.inode = sx.stx_ino;
    identity.links = sx.stx_nlink;
    identity.size = sx.stx_size;
    identity.modifiedSeconds = sx.stx_mtime.tv_sec;
    identity.modifiedNanoseconds = sx.stx_mtime.tv_nsec;
    identity.hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
    identity.birthTime = identity.hasBirthTime
                             ? sx.stx_btime.tv_sec * std::int64_t{1000000000} + sx.stx_btime.tv_nsec
                             : 0;
    return identity;
}

bool Directory::KeepsBirthTimes() const {
    struct statx sx;
    return statx(fd_, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
}

std::optional<std::uint32_t> Directory::StickyOwner() const {
    struct stat st;
    if (fstat(fd_, &st) != 0 || (st.st_mode & S_ISVTX) == 0)
        return std::nullopt;
    return st.st_uid;
}

Result<void> Directory::RemoveName(const std::string& name) const {
    if (unlinkat(fd_, name.c_str(), 0) != 0)
        return Error::FromErrno("unlinkat");
    return {};
}

std::string Directory::AbsolutePath() const {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

Result<void> Directory::CheckEnterable() const {
    if (faccessat(fd_, ".", X_OK, AT_EACCESS) != 0)
        return Error::FromErrno("faccessat");
    return {};
}

bool Directory::IsAt(const std::string& path) const {
    struct stat here;
    struct stat there;
    return fstat(fd_, &here) == 0 && stat(path.c_str(), &there) == 0 &&
           here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

bool Directory::IsWritable() const {
    return faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace korimba::platform
