/*
 * Carries SIGTERM and SIGHUP from the signal handler to the event loop through a non-blocking
 * pipe. The handler writes a byte, the notifier sees the read end become readable, and OnReadable
 * runs the callback outside signal context. The write end is a global, so one object at a time can
 * be in charge.
 */
#include "app/signal_close.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korimba {

namespace {

// The pipe's write end, for the handler: a signal handler can reach nothing
// else. -1 while no CloseOnSignals lives.
volatile std::sig_atomic_t signalWriteFd = -1;

extern "C" void WriteSignalByte(int signal) {
    // Only async-signal-safe calls here; errno is the interrupted code's.
    const int savedErrno = errno;
    const int fd = signalWriteFd;
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        // A full pipe loses this byte, which does no harm: those already waiting wake the loop.
        [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    // A second object made while one is active stays inert.
    if (signalWriteFd >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    signalWriteFd = fds[1];

    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, &oldTerm_) != 0 || sigaction(SIGHUP, &action, &oldHup_) != 0) {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        close(fds[1]);
        signalWriteFd = -1;
        close(readFd_);
        readFd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CloseOnSignals::OnReadable);

    // Unblocked last, since a pending signal may be delivered at once and needs the pipe and
    // handler ready.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

CloseOnSignals::~CloseOnSignals() {
    if (readFd_ < 0)
        return;
    // The notifier goes before its descriptor is closed, and the old handlers return before the
    // pipe does.
    notifier_.reset();
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    const int writeFd = signalWriteFd;
    signalWriteFd = -1;
    close(writeFd);
    close(readFd_);
}

void CloseOnSignals::OnReadable() {
    char bytes[64];
    bool any = false;
    // Emptied until read fails, so several signals waiting together make one call.
    while (read(readFd_, bytes, sizeof bytes) > 0)
        any = true;
    if (any && onSignal_)
        onSignal_();
}

}  // namespace korimba
