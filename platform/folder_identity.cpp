#include "platform/folder_identity.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/directory.h"

namespace korimba::platform {
namespace {

// File system types (statfs f_type) whose inode numbers are made up.
constexpr long kFuse = 0x65735546;
constexpr long kMsdos = 0x4d44;
constexpr long kExfat = 0x2011BAB0;
constexpr long kCifs = static_cast<long>(0xFF534D42u);
constexpr long kSmb2 = static_cast<long>(0xFE534D42u);
constexpr long kSmb = 0x517B;
constexpr long kNfs = 0x6969;

}  // namespace

bool InodesAreStable(int fd) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;  // unknown: trust nothing that depends on inodes
    switch (static_cast<long>(fs.f_type)) {
        case kFuse:
        case kMsdos:
        case kExfat:
        case kCifs:
        case kSmb2:
        case kSmb:
            return false;
        default:
            return true;
    }
}

namespace {

// The type that /proc/self/mountinfo gives the file system holding `fd`
// ("fuse.sshfs", "fuseblk", ...), found by its device numbers; empty where
// it cannot be read.
std::string MountTypeOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return {};
    const std::string device =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE ..."
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != device)
            continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            return {};
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

}  // namespace

bool LooksAreRoundTrips(const Directory& dir) {
    struct statfs fs;
    if (fstatfs(dir.fd(), &fs) != 0)
        return false;
    switch (static_cast<long>(fs.f_type)) {
        case kNfs:
        case kCifs:
        case kSmb2:
        case kSmb:
            return true;
        case kFuse:
            // The daemons that reach across a network name themselves in the
            // type ("fuse.sshfs", "fuse.gvfsd-fuse", "fuse.rclone"); those of
            // disks at hand do not ("fuseblk" for exfat-fuse and ntfs-3g on a
            // device, "fuse" for ntfs-3g on an image file), and answer one
            // look at a time.
            return MountTypeOf(dir.fd()).starts_with("fuse.");
        default:
            return false;
    }
}

Result<FolderIdentity> IdentityOf(const Directory& dir) {
    struct stat st;
    if (fstat(dir.fd(), &st) != 0)
        return Error::FromErrno("fstat");
    FolderIdentity identity;
    identity.device = st.st_dev;
    if (InodesAreStable(dir.fd())) {
        identity.inode = st.st_ino;
        return identity;
    }
    identity.path = dir.AbsolutePath();
    if (identity.path.empty() && st.st_ino != 0)
        return Error(ENOENT, "readlink");  // a folder whose path cannot be named
    return identity;
}

Result<FileSystemId> FileSystemOf(const Directory& dir) {
    struct statfs fs;
    if (fstatfs(dir.fd(), &fs) != 0)
        return Error::FromErrno("fstatfs");
    std::uint64_t fsid = 0;
    static_assert(sizeof fs.f_fsid <= sizeof fsid);
    std::memcpy(&fsid, &fs.f_fsid, sizeof fs.f_fsid);
    return FileSystemId{static_cast<std::uint64_t>(fs.f_type), fsid};
}

}  // namespace korimba::platform
