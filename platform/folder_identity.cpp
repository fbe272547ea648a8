#include "platform/folder_identity.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>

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
    if (identity.path.empty() && st.st_ino != 0) {
        // The root folder's path is empty by convention; any other folder
        // whose path cannot be named has no identity to compare.
        struct stat root;
        if (stat("/", &root) != 0 || root.st_dev != st.st_dev || root.st_ino != st.st_ino)
            return Error(ENOENT, "readlink");
    }
    return identity;
}

}  // namespace korimba::platform
