// Which folder a path leads to, kept in a form that holds nothing open (a
// stick must stay ejectable between listing a folder and renaming in it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace korimba::platform {

class Directory;

// True where the file system holding the open descriptor `fd` keeps a file's
// inode number for as long as the file exists. FUSE file systems (exfat-fuse,
// ntfs-3g, sshfs, gvfs), FAT, exFAT and SMB make inode numbers up: the same
// file can show another number under another spelling of its name, or after
// the kernel drops its caches.
bool InodesAreStable(int fd);

// True where each look at a file of `dir` (a statx) is a round trip across
// a network, which answers several looks at once about as fast as one:
// NFS, SMB, and FUSE file systems whose daemon names itself in the mount's
// type (sshfs, gvfs). Not for exfat-fuse or ntfs-3g: their daemon answers
// one look at a time, and several in flight only wait for each other.
bool LooksAreRoundTrips(const Directory& dir);

// The identity of an open folder. Where inodes are stable it is the device
// and inode (the folder stays itself when renamed); elsewhere it is the
// device and the folder's resolved absolute path.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;  // 0 where the file system's inodes are not stable
    std::string path;         // resolved absolute path; empty where inodes are stable

    bool operator==(const FolderIdentity&) const = default;
};

// The identity of `dir`, or why it cannot be found.
Result<FolderIdentity> IdentityOf(const Directory& dir);

// The file system that holds a folder, as statfs names it.
struct FileSystemId {
    std::uint64_t type = 0;  // f_type: which kind of file system
    std::uint64_t fsid = 0;  // f_fsid: which one of them (0 where it gives none)
};
Result<FileSystemId> FileSystemOf(const Directory& dir);

}  // namespace korimba::platform
