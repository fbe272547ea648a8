/*
 * Starts an sshd as a child process for one test, and stops it again. The constructor makes the
 * keys and folders once, then tries one port after another until the child's log shows that it
 * listens. On the way, why_ takes the reason of the latest failure. The port goes into the config,
 * known_hosts and SshOptions alike, so that server and client agree. pid_ is above zero from the
 * fork until the child is reaped, and both running() and Stop() go by it.
 */
#include "tests/support/ssh_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/mounted_image.h"
#include "tests/support/temp_dir.h"

namespace korimba::testing {
namespace {

constexpr int kAttempts = 3;  // a free port may be taken before sshd binds it
constexpr auto kStartTimeout = std::chrono::seconds(10);

// A port of the loopback that nothing listens on right now; 0 where none
// could be had.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays zero from the initialisation, which lets the kernel pick a free one;
    // getsockname then reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // sshd can bind the port only once this socket has let it go.
    close(fd);
    return port;
}

std::string LastLine(std::string text) {
    // Trailing line ends go first, as the last line would otherwise be empty: "a\nb\r\n" gives
    // "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

LocalSshServer::LocalSshServer(const std::string& folder) : folder_(folder) {
    if (!Start())
        Stop();
}

LocalSshServer::~LocalSshServer() {
    Stop();
}

std::string LocalSshServer::Login() const {
    return user_ + "@127.0.0.1";
}

std::vector<std::string> LocalSshServer::SshOptions() const {
    // Strict checking passes without a question because StartOnce has written the host key to
    // known_hosts. port_ is 0 before a start, so these options are of use only once the server
    // runs.
    return {"-F", "/dev/null",
            "-p", std::to_string(port_),
            "-o", "IdentityFile=" + folder_ + "/id",
            "-o", "IdentitiesOnly=yes",
            "-o", "UserKnownHostsFile=" + folder_ + "/known_hosts",
            "-o", "GlobalKnownHostsFile=/dev/null",
            "-o", "StrictHostKeyChecking=yes",
            "-o", "BatchMode=yes"};
}

bool LocalSshServer::Start() {
    // sshd separates its privileges only as root, and then insists on its
    // folder for that (/run/sshd), which it gets in a mount namespace of
    // its own: that too needs root.
    if (geteuid() != 0) {
        why_ = "needs root to run an sshd of its own";
        return false;
    }
    if (access(kSshd, X_OK) != 0) {
        why_ = std::string(kSshd) + " is missing (openssh-server is not installed)";
        return false;
    }
    if (FindTool("ssh-keygen").empty()) {
        why_ = "ssh-keygen is not installed";
        return false;
    }
    const passwd* account = getpwuid(geteuid());
    if (account == nullptr) {
        why_ = "the user has no account to log in to";
        return false;
    }
    user_ = account->pw_name;
    std::string output;
    // The empty passphrase lets ssh use the identity under BatchMode, where it cannot ask for one.
    for (const char* key : {"host_key", "id"}) {
        if (RunCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "korimba-test", "-f",
                        folder_ + "/" + key},
                       &output) != 0) {
            why_ = "ssh-keygen failed: " + LastLine(output);
            return false;
        }
    }
    WriteFileAt(folder_ + "/authorized_keys", ReadFileAt(folder_ + "/id.pub"));
    const std::string runFolder = folder_ + "/run";
    // The child binds run over /run, so run/sshd becomes /run/sshd. mkdir fails on a folder that
    // exists, so a second server cannot use the same folder.
    if (mkdir(runFolder.c_str(), 0755) != 0 || mkdir((runFolder + "/sshd").c_str(), 0755) != 0) {
        why_ = std::string("cannot make sshd's folder: ") + std::strerror(errno);
        return false;
    }
    // Each attempt takes a new port and rewrites the config and known_hosts; keys and folders are
    // kept. Any failure is tried again, so three timeouts of 10 seconds add up to about 30.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (StartOnce(runFolder))
            return true;
    }
    return false;
}

bool LocalSshServer::StartOnce(const std::string& runFolder) {
    port_ = FreePort();
    if (port_ == 0) {
        why_ = "no free port on the loopback";
        return false;
    }
    const std::string config = folder_ + "/sshd_config";
    // The account is root's, as Start has checked, so root must be let in, by key alone.
    // internal-sftp serves sshfs from within sshd, without a separate sftp-server program.
    WriteFileAt(config,
                "ListenAddress 127.0.0.1\n"
                "Port " +
                    std::to_string(port_) +
                    "\n"
                    "HostKey " +
                    folder_ +
                    "/host_key\n"
                    "AuthorizedKeysFile " +
                    folder_ +
                    "/authorized_keys\n"
                    "PidFile none\n"
                    // the test's folders are the test's own, whatever their modes
                    "StrictModes no\n"
                    "UsePAM no\n"
                    "PasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\n"
                    "PubkeyAuthentication yes\n"
                    "PermitRootLogin prohibit-password\n"
                    "PrintMotd no\n"
                    "Subsystem sftp internal-sftp\n");
    // ssh looks up a host on a port other than 22 as [host]:port, so the public key is stored
    // under that form.
    WriteFileAt(folder_ + "/known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " +
                                              ReadFileAt(folder_ + "/host_key.pub"));
    // -D keeps sshd in the foreground, so the forked pid stays the server's; -e sends its messages
    // to stderr, which the child points at this log.
    const std::string log = folder_ + "/sshd.log";
    // Everything the child needs is made before the fork.
    const std::vector<std::string> argv = {kSshd, "-D", "-e", "-f", config};
    // The pointers lead into argv's strings, which must stay unchanged until execv.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        why_ = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A process group of its own, so that its connections stop with it;
        // and a /run of its own holding the folder sshd insists on.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setpgid(0, 0) != 0 || in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(out, 2) < 0)
            _exit(126);
        // The order matters: in the new namespace the mounts are made private first, or the bind
        // over /run could spread to the system's own.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(runFolder.c_str(), "/run", nullptr, MS_BIND, nullptr) != 0) {
            const char message[] = "cannot give sshd a /run of its own\n";
            // A plain write, as the forked child should not touch the parent's buffered streams;
            // the length leaves out the closing null.
            [[maybe_unused]] const ssize_t n = write(2, message, sizeof message - 1);
            _exit(125);
        }
        execv(kSshd, args.data());
        // _exit runs none of the parent's exit handlers and flushes none of its buffers a second
        // time.
        _exit(127);
    }
    pid_ = pid;
    // Ready once it says it listens; it says why where it ends instead.
    const std::string ready = "Server listening on 127.0.0.1 port " + std::to_string(port_);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFileAt(log).find(ready) != std::string::npos)
            return true;
        int status = 0;
        // WNOHANG gives 0 while sshd runs. Once it is reaped its pid may be reused, so pid_ is
        // cleared and Stop has nothing to signal.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "sshd ended: " + LastLine(ReadFileAt(log));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why_ = "sshd did not start listening: " + LastLine(ReadFileAt(log));
    Stop();
    return false;
}

void LocalSshServer::Stop() {
    if (pid_ <= 0)
        return;
    // The negative number signals the whole process group, which exists because the child called
    // setpgid before execv.
    kill(-pid_, SIGTERM);
    int status = 0;
    // Waits without a time limit, and again after an interrupting signal, so that no zombie is
    // left.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Makes a further Stop do nothing, such as the destructor's after a timed-out start.
    pid_ = -1;
}

}  // namespace korimba::testing
