/*
 * Owns one descriptor, with -1 standing for none, and moves whole buffers through a descriptor by
 * repeating the call until nothing is left.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace korimba::platform {

Result<void> UniqueFd::Close() {
    // Forgets the descriptor before closing it, so the destructor finds nothing left to close
    // whatever close reports.
    const int fd = std::exchange(fd_, -1);
    if (fd < 0 || close(fd) == 0 || errno == EINTR)
        return {};
    return Error::FromErrno("close");
}

void UniqueFd::Reset(int fd) {
    // The holder chose not to hear of close's errors (see Close).
    if (fd_ >= 0)
        (void)close(fd_);
    fd_ = fd;
}

Result<void> WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromErrno("write");
        // Without this, a write that takes nothing would be repeated forever.
        if (n == 0)
            return Error(EIO, "write");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> ReadAll(int fd, char* into, std::size_t length) {
    while (length > 0) {
        const ssize_t n = read(fd, into, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromErrno("read");
        // The input ended with `length` bytes still owed; what came before is already in the
        // buffer.
        if (n == 0)
            return Error(EPIPE, "read");
        into += n;
        length -= static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace korimba::platform
