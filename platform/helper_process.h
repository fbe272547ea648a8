// A helper program of Korimba's own, run as a child process that answers
// requests over one socket (its standard input and output): for work that
// must not run inside Korimba's own process (a parser we did not write,
// handed bytes from a file of the folder). The parent never waits on it
// without a deadline: every exchange ends by then, or when the caller asks
// for a stop, and a helper that overran is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace korimba::platform {

// `strings` as the null-ended array of pointers that execve and posix_spawn
// take; valid while `strings` lives unchanged.
std::vector<char*> ExecArray(const std::vector<std::string>& strings);

class HelperProcess {
  public:
    using Clock = std::chrono::steady_clock;
    // Asked now and then while an exchange waits: true ends it (ECANCELED).
    using StopAsked = std::function<bool()>;

    // Starts `program` (a path) with `arguments` after its name and nothing
    // else of this process: its standard input and output are its end of
    // the socket, its standard error /dev/null, no other descriptor is open,
    // its environment is `environment` alone ("TZ=UTC0"), every signal has
    // its default action and none is blocked, and it is in a process group
    // of its own (a Ctrl-C in the terminal reaches the parent, which decides).
    static Result<HelperProcess> Start(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& environment);

    HelperProcess(HelperProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), socket_(std::move(other.socket_)) {}
    HelperProcess& operator=(HelperProcess&& other) noexcept;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    // Kills the helper and waits for it to end.
    ~HelperProcess() { Stop(); }

    // Writes all of `bytes`, or fails: ETIMEDOUT where the helper took no
    // more of them by `deadline`, ECANCELED where `stopAsked` said so, EPIPE
    // where it is gone.
    Result<void> Send(std::string_view bytes, Clock::time_point deadline,
                      const StopAsked& stopAsked);
    // Reads exactly `length` bytes into `into`, or fails as Send does (EPIPE:
    // the helper ended, or closed its end, before all of them came).
    Result<void> Receive(char* into, std::size_t length, Clock::time_point deadline,
                         const StopAsked& stopAsked);

    // The helper's process ID (for tests that look at it through /proc).
    pid_t pid() const { return pid_; }

  private:
    HelperProcess(pid_t pid, UniqueFd socket) : pid_(pid), socket_(std::move(socket)) {}
    // Waits until the socket is ready for `events`, or fails as Send does.
    Result<void> Await(short events, Clock::time_point deadline, const StopAsked& stopAsked);
    void Stop();

    pid_t pid_ = -1;
    UniqueFd socket_;
};

}  // namespace korimba::platform
