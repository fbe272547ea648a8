// A small file system of a given kind, mounted for one test the way users
// meet it: exFAT through exfat-fuse (which mounts only a block device, so an
// image file is attached to a loop device first), NTFS through ntfs-3g
// (which takes the image file itself), a folder of a server through sshfs
// (the server an sshd of the test's own on the loopback). Unmounted,
// detached, stopped and removed when the object goes, whatever happened in
// between.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ssh_server.h"
#include "tests/support/temp_dir.h"

namespace korimba::testing {

enum class ImageKind {
    ExfatFuse,  // mkfs.exfat, losetup, mount.exfat-fuse: no renameat2 flag, no links, ignores case
    NtfsFuse,   // mkntfs, ntfs-3g: no renameat2 flag, links, heeds case
    NtfsIgnoreCase,  // mkntfs, lowntfs-3g -o ignore_case: links, ignores case
    Sshfs,           // sshfs to a local sshd: no renameat2 flag, links (the server's), heeds case
};

const char* NameOf(ImageKind kind);

class MountedImage {
  public:
    // `mountOptions` go to the mount command as they are (for sshfs: `-o`
    // and what it passes to ssh, such as a ProxyCommand).
    explicit MountedImage(ImageKind kind, int megabytes = 16,
                          std::vector<std::string> mountOptions = {});
    ~MountedImage();
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // False where the file system could not be mounted here; `why` then says
    // what was missing (root, /dev/fuse, a tool) or what failed, for a
    // GTEST_SKIP.
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // The mounted file system's root folder.
    const std::string& path() const { return mountPoint_; }
    // For sshfs, the folder the server serves as that root (files made
    // there show in the mount without a round trip each); else empty.
    const std::string& served() const { return served_; }
    // For sshfs, the server's port on the loopback; else 0.
    int serverPort() const { return server_ ? server_->port() : 0; }

    // Ends the file system's daemon at once (SIGKILL), as a crash or the
    // out-of-memory killer would: the mount then answers ENOTCONN. Not for
    // sshfs. False where no daemon was found or it would not end.
    bool KillDaemon();
    // Mounts the image again at the same place, after KillDaemon.
    bool Remount();

  private:
    bool Mount(ImageKind kind, int megabytes, const std::vector<std::string>& mountOptions);
    bool MountSshfs(const std::vector<std::string>& mountOptions);
    void Unmount();

    TempDir scratch_;  // the image (or the served folder) and the mount point; removed last
    std::string image_;
    std::string mountPoint_;
    std::string loopDevice_;
    std::string served_;
    std::vector<std::string> mountCommand_;   // as the image was mounted
    std::unique_ptr<LocalSshServer> server_;  // stopped once unmounted
    bool mounted_ = false;
    std::string why_;
};

// The path of `tool` in PATH or in the system folders; empty where it is not.
std::string FindTool(const std::string& tool);

// Runs `argv` (argv[0] looked up in PATH, and in /sbin and /usr/sbin) and
// returns its exit status, -1 where it could not be run; its output goes to
// `output`.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace korimba::testing
