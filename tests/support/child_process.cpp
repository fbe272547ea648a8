/*
 * Runs test work in forked children, or under another user, and tells the parent how it went.
 * RunInChild sends the body's text back through a pipe and uses the exit status for the rest,
 * while KilledAt looks at the signal that ended its child. A child of RunInChild gives up root for
 * good, whereas ActingUnprivileged changes just the effective ids, so that its destructor can take
 * them back. The children leave by _exit, which skips the exit handlers and stdio buffers
 * inherited from the test process.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace korimba::testing {

namespace {

// Exit status by which the child says that it could not drop its privileges. RunInChild turns it
// into nullopt, so a body must not exit with it itself.
constexpr int kCannotSetUp = 77;

// A pipe's two ends, closed when they go out of scope.
class Pipe {
  public:
    Pipe() {
        if (pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool valid() const { return fds_[0] >= 0; }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void CloseRead() { CloseOne(0); }
    void CloseWrite() { CloseOne(1); }

  private:
    // The -1 marks the end as closed, so that the destructor does not close the same number again
    // after it may have been given to another file.
    void CloseOne(int i) {
        if (fds_[i] >= 0)
            close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2];
};

struct Account {
    uid_t uid;
    gid_t gid;
};

Account Nobody() {
    if (const passwd* pw = getpwnam("nobody"))
        return {pw->pw_uid, pw->pw_gid};
    return {65534, 65534};
}

// Uses lchown, so that a symbolic link changes hands and not its target. The iterator does not
// follow links to directories either, which keeps the change inside the tree. With the error code
// overloads, a failing walk ends instead of throwing.
void GiveTree(const std::string& root, Account to) {
    if (root.empty())
        return;
    std::error_code ec;
    lchown(root.c_str(), to.uid, to.gid);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        lchown(it->path().c_str(), to.uid, to.gid);
    }
}

bool DropTo(Account to) {
    // The user goes last: after setuid the process no longer has the privilege to change its
    // groups.
    if (setgroups(0, nullptr) != 0 || setgid(to.gid) != 0 || setuid(to.uid) != 0)
        return false;
    if (setuid(0) == 0)
        return false;  // the drop must not be undoable
    // Keep /proc/self readable (the executable's path) after the change.
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    return true;
}

}  // namespace

std::optional<std::string> RunInChild(const std::function<std::string()>& body,
                                      Privileges privileges, const std::string& ownTree) {
    const bool drop = privileges == Privileges::DropRoot && geteuid() == 0;
    const Account nobody = Nobody();
    // Done in the parent before the fork, while it is still root; the child could not give files
    // away after its drop.
    if (drop)
        GiveTree(ownTree, nobody);

    Pipe channel;
    if (!channel.valid())
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        channel.CloseRead();
        if (drop && !DropTo(nobody))
            _exit(kCannotSetUp);
        const std::string failure = body();
        std::size_t done = 0;
        // A write may take fewer bytes than offered, so the loop goes on from what was accepted.
        while (done < failure.size()) {
            const ssize_t n =
                write(channel.write_end(), failure.data() + done, failure.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    // The read below sees the end of the pipe only when all write ends are closed, the parent's
    // own copy included; left open, it would wait for ever.
    channel.CloseWrite();
    std::string failure;
    char buffer[512];
    // The pipe is drained before waitpid. A child with more text than the pipe holds blocks in
    // write until someone reads, so waiting first would leave both stuck.
    for (ssize_t n; (n = read(channel.read_end(), buffer, sizeof buffer)) > 0;) {
        failure.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return "waitpid failed";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotSetUp)
        return std::nullopt;
    // A child killed by SIGKILL is reported as status 9, followed by whatever text it had sent.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child ended abnormally (status " + std::to_string(status) + ")" + failure;
    }
    return failure;
}

bool KilledAt(platform::FaultPoint point, int n, const std::function<void()>& work,
              const platform::FaultHook& otherwise) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int calls = 0;
        platform::SetFaultHookForTesting([&](platform::FaultPoint at) {
            // Calls at other points are not counted, because ++calls is reached only when the
            // point matches. With n = 2 and the calls A, B, A, waiting for A, the child dies at
            // the third call.
            if (at == point && ++calls == n)
                raise(SIGKILL);
            return otherwise ? otherwise(at) : 0;
        });
        work();
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // False when the work finished before the nth call or ended in another way.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

ActingUnprivileged::ActingUnprivileged() {
    if (geteuid() != 0)
        return;
    const Account nobody = Nobody();
    // The group first: once the user is nobody, the group can no longer change.
    ok_ = setegid(nobody.gid) == 0 && seteuid(nobody.uid) == 0;
    // Set even where the switch failed halfway, so that the destructor also restores a group that
    // was already changed.
    dropped_ = true;
}

ActingUnprivileged::~ActingUnprivileged() {
    // The reverse order of the constructor: the user first, so that the group is set with root's
    // privileges.
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0))
        std::abort();  // the tests after this one would run as the wrong user
}

}  // namespace korimba::testing
