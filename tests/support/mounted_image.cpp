/*
 * Mounts a scratch file system through FUSE for tests and takes it down again. The constructor
 * runs Mount, which formats an image file or starts a local SSH server and then calls the mount
 * program through RunCommand. A failed step leaves its reason in why_, and Unmount releases what
 * was set up by then, going by mounted_, loopDevice_ and server_. The image kinds also keep their
 * mount command, which KillDaemon and Remount need; for sshfs it stays empty and both return
 * false.
 */
#include "tests/support/mounted_image.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace korimba::testing {
namespace {

// Strips newlines and spaces from the end and keeps the last line, where tools tend to put their
// result or error. For example, "warning\n/dev/loop3\n" becomes "/dev/loop3".
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const std::size_t lastLine = text.rfind('\n');
    return lastLine == std::string::npos ? text : text.substr(lastLine + 1);
}

}  // namespace

// Searches PATH first and then the system folders, since an ordinary PATH may lack the sbin
// folders where mount tools live. An empty result means not found.
std::string FindTool(const std::string& tool) {
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/" + tool;
        // An empty PATH entry is skipped, as it would otherwise name the root folder. In "/a::/b"
        // the second entry starts and ends at 3.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

const char* NameOf(ImageKind kind) {
    switch (kind) {
        case ImageKind::ExfatFuse:
            return "exFAT (exfat-fuse)";
        case ImageKind::NtfsFuse:
            return "NTFS (ntfs-3g)";
        case ImageKind::NtfsIgnoreCase:
            return "NTFS (lowntfs-3g, ignore_case)";
        case ImageKind::Sshfs:
            return "sshfs";
    }
    // Reached only by a value outside the enumerators above.
    return "?";
}

// Runs the tool and waits for it, with standard output and errors merged into one text. Returns
// its exit status, or -1 where it could not be found, started or waited for, or where a signal
// ended it. An early -1 leaves *output as it was. argv must not be empty, since at(0) throws.
int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    const std::string program = FindTool(argv.at(0));
    if (program.empty())
        return -1;
    int pipeFds[2];
    // With O_CLOEXEC the original pipe ends close at exec, while the copies made by dup2 lack the
    // flag and stay open as the program's output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // These pointers refer to the strings in argv, which outlive the call. The array is built
    // before the fork, so that the child need not allocate.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Reading from /dev/null gives a tool that asks a question an immediate end of input
        // instead of a wait on the terminal.
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0)
            _exit(126);
        execv(program.c_str(), args.data());
        // execv returns only on failure, and the child must then not run on into the parent's
        // code.
        _exit(127);
    }
    // Without this the loop would never see the end of the output. It also waits for any
    // background process that still holds the write end.
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    // After a failed fork the loop has already met an immediate end of file, and there is no child
    // to wait for.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MountedImage::MountedImage(ImageKind kind, int megabytes, std::vector<std::string> mountOptions) {
    mounted_ = Mount(kind, megabytes, mountOptions);
    if (!mounted_)
        Unmount();  // whatever part was done
}

MountedImage::~MountedImage() {
    Unmount();
}

bool MountedImage::Mount(ImageKind kind, int megabytes,
                         const std::vector<std::string>& mountOptions) {
    if (geteuid() != 0) {
        why_ = "needs root to attach a loop device and mount";
        return false;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = "no usable /dev/fuse";
        return false;
    }
    if (kind == ImageKind::Sshfs)
        return MountSshfs(mountOptions);
    const bool exfat = kind == ImageKind::ExfatFuse;
    // The tools are looked up before anything is created, so a missing one costs no cleanup and
    // its name goes into why_.
    const std::vector<std::string> tools =
        exfat ? std::vector<std::string>{"mkfs.exfat", "losetup", "mount.exfat-fuse"}
              : std::vector<std::string>{"mkntfs",
                                         kind == ImageKind::NtfsFuse ? "ntfs-3g" : "lowntfs-3g"};
    for (const std::string& tool : tools) {
        if (FindTool(tool).empty()) {
            why_ = tool + " is not installed";
            return false;
        }
    }
    image_ = scratch_ / "image";
    mountPoint_ = scratch_ / "mnt";
    scratch_.MakeDir("mnt");
    const int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The cast comes before the shift, so that 2048 megabytes or more do not overflow an int. 64
    // megabytes give 67108864 bytes, which ftruncate sets as the length without writing them.
    const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(megabytes) << 20) == 0;
    // Kept now, because close may change errno before the message is built.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!sized) {
        why_ = std::string("cannot make the image: ") + std::strerror(error);
        return false;
    }
    std::string output;
    // Returns false so that a step can report and leave in one statement. It holds output by
    // reference and thus quotes the command that ran last.
    auto fail = [&](const std::string& step) {
        why_ = step + " failed: " + Trimmed(output);
        return false;
    };
    if (exfat) {
        if (RunCommand({"mkfs.exfat", image_}, &output) != 0)
            return fail("mkfs.exfat");
        if (RunCommand({"losetup", "-f", "--show", image_}, &output) != 0)
            return fail("losetup");
        // losetup prints the device it picked. It is stored before the mount is tried, so that
        // Unmount detaches it if that fails.
        loopDevice_ = Trimmed(output);
        std::vector<std::string> mount = {"mount.exfat-fuse", loopDevice_, mountPoint_};
        // The options go right after the program name, ahead of the device and the mount point.
        mount.insert(mount.begin() + 1, mountOptions.begin(), mountOptions.end());
        if (RunCommand(mount, &output) != 0)
            return fail("mount.exfat-fuse");
        // Kept only after a successful mount, complete with options, so that Remount repeats
        // exactly this command.
        mountCommand_ = mount;
    } else {
        // -F is needed because the target is a plain file and not a block device.
        if (RunCommand({"mkntfs", "-F", "-f", "-q", image_}, &output) != 0)
            return fail("mkntfs");
        std::vector<std::string> mount =
            kind == ImageKind::NtfsFuse
                ? std::vector<std::string>{"ntfs-3g", image_, mountPoint_}
                : std::vector<std::string>{"lowntfs-3g", "-o", "ignore_case", image_, mountPoint_};
        mount.insert(mount.begin() + 1, mountOptions.begin(), mountOptions.end());
        if (RunCommand(mount, &output) != 0)
            return fail(mount[0]);
        mountCommand_ = mount;
    }
    return true;
}

bool MountedImage::MountSshfs(const std::vector<std::string>& mountOptions) {
    if (FindTool("sshfs").empty()) {
        why_ = "sshfs is not installed";
        return false;
    }
    scratch_.MakeDir("server");
    // The server has to run first: the options and the login for sshfs come from it.
    server_ = std::make_unique<LocalSshServer>(scratch_ / "server");
    if (!server_->running()) {
        why_ = server_->why();
        return false;
    }
    served_ = scratch_ / "served";
    mountPoint_ = scratch_ / "mnt";
    scratch_.MakeDir("served");
    scratch_.MakeDir("mnt");
    std::vector<std::string> argv = {"sshfs"};
    for (const std::string& option : server_->SshOptions())
        argv.push_back(option);
    argv.insert(argv.end(), mountOptions.begin(), mountOptions.end());
    argv.push_back(server_->Login() + ":" + served_);
    argv.push_back(mountPoint_);
    std::string output;
    if (RunCommand(argv, &output) != 0) {
        why_ = "sshfs failed: " + Trimmed(output);
        return false;
    }
    return true;
}

bool MountedImage::KillDaemon() {
    if (mountCommand_.empty())
        return false;
    // The daemon is the process whose arguments name the mount point.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pidText = entry.path().filename();
        if (pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string argument;
        bool daemon = false;
        // The arguments in cmdline are separated by null bytes and compared whole, so a mount
        // point /x/mnt does not match /x/mnt2. A process that has gone meanwhile yields no
        // arguments and is passed over.
        while (std::getline(cmdline, argument, '\0'))
            daemon = daemon || argument == mountPoint_;
        if (!daemon)
            continue;
        const pid_t pid = std::stoi(pidText);
        if (kill(pid, SIGKILL) != 0)
            return false;
        // Not a child of ours: ended once its /proc entry is gone or shows a
        // zombie (where nothing reaps it).
        const auto ended = [&] {
            std::ifstream stat(entry.path() / "stat");
            std::string pidField, name, state;
            return !(stat >> pidField >> name >> state) || state == "Z";
        };
        // kill returns before the process has ended, so this polls every 10 ms, up to 500 times:
        // about five seconds.
        for (int i = 0; i < 500 && !ended(); ++i)
            usleep(10000);
        return ended();
    }
    return false;
}

bool MountedImage::Remount() {
    if (mountCommand_.empty())
        return false;
    // The mount command's success is not always the mount: where the old
    // daemon was killed, the new one can end without mounting, or mount a
    // moment later. Mounted once the mount point is a file system of its own
    // (another device than its parent's); the command is tried again where
    // that does not come.
    const auto mounted = [&] {
        struct stat point {};
        struct stat parent {};
        return stat(mountPoint_.c_str(), &point) == 0 &&
               stat(scratch_.path().c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Clears the dead mount before each attempt. The result is ignored, since there may be
        // nothing left to unmount.
        RunCommand({"umount", "-l", mountPoint_});
        if (RunCommand(mountCommand_) != 0)
            continue;
        // Up to about five seconds for each of the three attempts. A stat that fails on a dead
        // mount counts as not mounted.
        for (int i = 0; i < 500 && !mounted(); ++i)
            usleep(10000);
        if (mounted())
            return true;
    }
    return false;
}

// Undoes the mount from the top down: the file system, then the loop device under it, then the
// server that sshfs talks to. Each part clears its own mark, so the destructor can call this again
// after a failed constructor did.
void MountedImage::Unmount() {
    // KillDaemon and Remount leave mounted_ alone, so a mount whose daemon was killed is still
    // unmounted here.
    if (mounted_) {
        // A lazy unmount where the file system is still busy, so that the
        // loop device and the image can go all the same.
        if (RunCommand({"fusermount", "-u", mountPoint_}) != 0 &&
            RunCommand({"umount", mountPoint_}) != 0)
            RunCommand({"umount", "-l", mountPoint_});
        mounted_ = false;
    }
    if (!loopDevice_.empty()) {
        // Detached now, or as soon as the FUSE daemon lets go of it.
        RunCommand({"losetup", "-d", loopDevice_});
        loopDevice_.clear();
    }
    server_.reset();  // with the connection sshfs had
}

}  // namespace korimba::testing
