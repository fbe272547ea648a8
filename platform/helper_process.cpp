#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korimba::platform {
namespace {

// How long one wait lasts at most before a stop asked for is looked at:
// short enough that a stop ends an exchange well within half a second.
constexpr std::chrono::milliseconds kStopLook{50};

// posix_spawn's file actions and attributes, released however Start ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::vector<char*> ExecArray(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& each : strings)
        pointers.push_back(const_cast<char*>(each.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

Result<HelperProcess> HelperProcess::Start(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment) {
    // A socket rather than two pipes: a write to a helper that died fails
    // with EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in this process.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return Error::FromErrno("socketpair");
    UniqueFd ours(ends[0]);
    const UniqueFd theirs(ends[1]);
    if (fcntl(ours.get(), F_SETFL, O_NONBLOCK) != 0)
        return Error::FromErrno("fcntl");

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), 0);
    posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), 1);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers = ExecArray(argv);
    std::vector<char*> envPointers = ExecArray(environment);
    pid_t pid = -1;
    if (const int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                      argvPointers.data(), envPointers.data());
        error != 0)
        return Error(error, "posix_spawn");
    return HelperProcess(pid, std::move(ours));
}

HelperProcess& HelperProcess::operator=(HelperProcess&& other) noexcept {
    if (this != &other) {
        Stop();
        pid_ = std::exchange(other.pid_, -1);
        socket_ = std::move(other.socket_);
    }
    return *this;
}

Result<void> HelperProcess::Await(short events, Clock::time_point deadline,
                                  const StopAsked& stopAsked) {
    for (;;) {
        if (stopAsked && stopAsked())
            return Error(ECANCELED, "poll");
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Error(ETIMEDOUT, "poll");
        const auto wait =
            std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), kStopLook);
        pollfd watched{socket_.get(), events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            return Error::FromErrno("poll");
        if (ready > 0)
            return {};  // ready, or hung up: the call that follows tells which
    }
}

Result<void> HelperProcess::Send(std::string_view bytes, Clock::time_point deadline,
                                 const StopAsked& stopAsked) {
    while (!bytes.empty()) {
        const ssize_t sent = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN)
            return Error::FromErrno("send");
        if (Result<void> ready = Await(POLLOUT, deadline, stopAsked); !ready)
            return ready;
    }
    return {};
}

Result<void> HelperProcess::Receive(char* into, std::size_t length, Clock::time_point deadline,
                                    const StopAsked& stopAsked) {
    while (length > 0) {
        const ssize_t got = recv(socket_.get(), into, length, 0);
        if (got > 0) {
            into += got;
            length -= static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0)
            return Error(EPIPE, "recv");  // the helper ended or closed its end
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Error::FromErrno("recv");
        if (Result<void> ready = Await(POLLIN, deadline, stopAsked); !ready)
            return ready;
    }
    return {};
}

void HelperProcess::Stop() {
    if (pid_ <= 0)
        return;
    socket_.Reset();
    // A helper is never asked to end and waited for: whatever it is doing
    // (reading, or spinning on a file that tricked it) it ends at once.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace korimba::platform
