// Whether a local stream socket (a display server's, say) takes connections.
#pragma once

#include <chrono>
#include <string>

namespace korimba::platform {

enum class SocketAnswer {
    Listening,     // a connection was taken (and closed again)
    Missing,       // no socket at that path: nothing to wait for
    NotAnswering,  // the socket is there but took no connection in time
    Refused,       // connecting failed for another reason (EACCES, say)
};

// Connects to the Unix stream socket at `path` and closes the connection
// again. A socket that is there but refuses (its server not listening yet,
// ECONNREFUSED) or is full (EAGAIN) is tried again every 50 ms, for at most
// `patience`.
SocketAnswer WaitForSocket(const std::string& path, std::chrono::milliseconds patience);

}  // namespace korimba::platform
