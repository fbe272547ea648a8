/*
 * Probes a Unix stream socket by connecting until it answers, fails for good or time runs out.
 * ConnectOnce turns each attempt into an errno, which WaitForSocket sorts into an answer or
 * another try.
 */
#include "platform/local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/unique_fd.h"

namespace korimba::platform {

namespace {

// One attempt: 0 where the socket took the connection, else the errno.
int ConnectOnce(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The ending null needs room too: of the 108 bytes Linux gives sun_path, a path may fill 107.
    if (path.size() >= sizeof address.sun_path)
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return errno;
    int result = 0;
    do {
        result = connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // The errno is read before fd's destructor closes the socket, which could change it.
    return result == 0 ? 0 : errno;
}

}  // namespace

SocketAnswer WaitForSocket(const std::string& path, std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds kStep(50);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int error = ConnectOnce(path);
        if (error == 0)
            return SocketAnswer::Listening;
        if (error == ENOENT)
            return SocketAnswer::Missing;
        if (error != ECONNREFUSED && error != EAGAIN)
            return SocketAnswer::Refused;
        // A file that is no socket refuses too, and never will listen.
        struct stat status {};
        if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
            return SocketAnswer::Refused;
        // Gives up once the next try would start past the deadline: 120 ms allows tries at about
        // 0, 50 and 100 ms.
        if (std::chrono::steady_clock::now() + kStep > deadline)
            return SocketAnswer::NotAnswering;
        std::this_thread::sleep_for(kStep);
    }
}

}  // namespace korimba::platform
