#include "platform/result.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korimba::platform {

std::string Error::Message() const {
    // strerror_r (the GNU one) rather than strerror: runs and listings may
    // fail on a worker thread.
    char buffer[256];
    return strerror_r(code_, buffer, sizeof buffer);
}

namespace detail {

void FailValueAccess(const Error& error) {
    std::fprintf(stderr, "korimba: the value of a failed call was used (%s: %s)\n", error.call(),
                 error.Message().c_str());
    std::abort();
}

}  // namespace detail
}  // namespace korimba::platform
