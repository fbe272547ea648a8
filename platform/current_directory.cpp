#include "platform/current_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace korimba::platform {

CurrentDirectoryGuard::CurrentDirectoryGuard()
    : savedFd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    if (savedFd_ >= 0) {
        // Nothing can be done here if it fails; the descriptor keeps the
        // directory alive, so it only fails when access was taken away.
        [[maybe_unused]] const int ignored = fchdir(savedFd_);
        close(savedFd_);  // a directory only read: nothing to lose
    }
}

std::string CurrentDirectory() {
    std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
    return path ? std::string(path.get()) : std::string();
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace korimba::platform
