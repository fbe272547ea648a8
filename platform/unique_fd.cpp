#include "platform/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace korimba::platform {

int UniqueFd::Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0 || close(fd) == 0 || errno == EINTR)
        return 0;
    return errno;
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace korimba::platform
