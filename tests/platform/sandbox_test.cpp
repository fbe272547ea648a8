// The confinement of a helper process, tried in a child of the test: what it
// may still do, what fails, and what ends it.
#include "platform/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace korimba::platform {
namespace {

#ifndef KORIMBA_SANITIZED

// Runs `body` in a forked child; its wait status.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Whether `pid` is a process that has not ended (a zombie has).
bool IsRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

TEST(SandboxTest, TheAddressLimitBoundsAllocations) {
    const int status = InChild([] {
        if (!LimitResources(256 << 20))
            return 1;
        try {
            std::vector<char> big(std::size_t{1} << 30, 'x');
            return big[12345] == 'x' ? 2 : 3;  // allowed: it must not be
        } catch (const std::bad_alloc&) {
            return 0;
        }
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SandboxTest, ConfinedItMayReadAndWriteItsStreamsAndNothingElse) {
    int streams[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, streams), 0);
    ASSERT_EQ(write(streams[0], "q", 1), 1);
    const int status = InChild([&] {
        if (dup2(streams[1], STDIN_FILENO) < 0 || dup2(streams[1], STDOUT_FILENO) < 0)
            return 1;
        if (!ConfineToStandardStreams())
            return 2;
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) != 1 || write(STDOUT_FILENO, &byte, 1) != 1)
            return 3;
        std::vector<char> memory(1 << 20, 'm');  // the heap grows
        if (open("/etc/passwd", O_RDONLY) != -1 || errno != EACCES)
            return 4;
        if (access("/etc/passwd", R_OK) != -1 || errno != EACCES)
            return 5;
        // Any other call ends it.
        socket(AF_INET, SOCK_STREAM, 0);
        return memory[100] == 'm' ? 6 : 7;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSYS);
    char echoed = 0;
    EXPECT_EQ(read(streams[0], &echoed, 1), 1);
    EXPECT_EQ(echoed, 'q');
    close(streams[0]);
    close(streams[1]);
}

TEST(SandboxTest, ItEndsWithItsParent) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The test's child starts a grandchild bound to it, then ends: the
    // grandchild must end too.
    const int status = InChild([&] {
        const pid_t parent = getpid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            if (!EndWithParent(parent))
                _exit(1);
            (void)!write(ready[1], "r", 1);
            pause();
            _exit(0);
        }
        char byte;
        (void)!read(ready[0], &byte, 1);
        // Hands the grandchild's ID to the test through the exit status's
        // pipe, then ends.
        return static_cast<int>(write(ready[1], &grandchild, sizeof grandchild) ==
                                sizeof grandchild)
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    pid_t grandchild = -1;
    ASSERT_EQ(read(ready[0], &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));
    close(ready[0]);
    close(ready[1]);
    // Killed: gone, or a zombie where whoever inherited it does not reap.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = !IsRunning(grandchild);
        if (!gone)
            usleep(10'000);
    }
    EXPECT_TRUE(gone) << "the helper outlived its parent";
}

#endif  // sanitized builds leave the limits and the filter out: the normal build tests them

}  // namespace
}  // namespace korimba::platform
