// A small file system of a given kind, made in an image file and mounted
// for one test the way users meet it: exFAT through exfat-fuse (which mounts
// only a block device, so the image is attached to a loop device first),
// NTFS through ntfs-3g (which takes the image file itself). Unmounted,
// detached and removed when the object goes, whatever happened in between.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korimba::testing {

enum class ImageKind {
    ExfatFuse,  // mkfs.exfat, losetup, mount.exfat-fuse: no renameat2 flag, no links, ignores case
    NtfsFuse,   // mkntfs, ntfs-3g: no renameat2 flag, links, heeds case
    NtfsIgnoreCase,  // mkntfs, lowntfs-3g -o ignore_case: links, ignores case
};

const char* NameOf(ImageKind kind);

class MountedImage {
  public:
    explicit MountedImage(ImageKind kind, int megabytes = 16);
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

  private:
    bool Mount(ImageKind kind, int megabytes);
    void Unmount();

    TempDir scratch_;  // the image and the mount point; removed last
    std::string image_;
    std::string mountPoint_;
    std::string loopDevice_;
    bool mounted_ = false;
    std::string why_;
};

// Runs `argv` (argv[0] looked up in PATH, and in /sbin and /usr/sbin) and
// returns its exit status, -1 where it could not be run; its output goes to
// `output`.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace korimba::testing
