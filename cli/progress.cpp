/*
 * Draws one progress line from a thread of its own, which exists only if the descriptor is a
 * terminal. Begin and End set the state under the mutex and wake the thread, which sleeps while no
 * work is active, waits out the delay and then redraws until the work ends. Drawing and clearing
 * both happen with the mutex held, so no line can appear after End has cleared it.
 */
#include "cli/progress.h"

#include <unistd.h>

#include "platform/unique_fd.h"

namespace korimba::cli {
using platform::WriteAll;

Progress::Progress(int fd, std::chrono::milliseconds delay)
    : fd_(fd), enabled_(isatty(fd) == 1), delay_(delay) {
    if (enabled_)
        thread_ = std::jthread([this](std::stop_token stop) { Show(stop); });
}

// Joining before taking the lock matters: the thread needs the mutex to leave its wait, so the
// opposite order would deadlock.
Progress::~Progress() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    Clear();
}

// `counted` has to stay alive until End or the destructor, because the thread reads it on each
// redraw.
void Progress::Begin(std::string label, std::size_t total, const RunControl* counted) {
    if (!enabled_)
        return;
    std::lock_guard lock(mutex_);
    Clear();
    label_ = std::move(label);
    total_ = total;
    counted_ = counted;
    done_.store(0, std::memory_order_relaxed);
    began_ = std::chrono::steady_clock::now();
    active_ = true;
    changed_.notify_all();
}

void Progress::End() {
    if (!enabled_)
        return;
    std::lock_guard lock(mutex_);
    active_ = false;
    Clear();
    changed_.notify_all();
}

// Call with mutex_ held, or after the thread has ended.
void Progress::Clear() {
    if (shown_) {
        // A terminal that takes no more is not worth failing the run for.
        (void)WriteAll(fd_, "\r\x1b[K");
        shown_ = false;
    }
}

void Progress::Show(std::stop_token stop) {
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!active_) {
            changed_.wait(lock, stop, [&] { return active_; });
            continue;
        }
        const auto due = began_ + delay_;
        if (std::chrono::steady_clock::now() < due) {
            changed_.wait_until(lock, stop, due, [&] { return !active_; });
            continue;
        }
        // The percentage is rounded down: 37 of 150 shows as 24%.
        const std::size_t done =
            counted_ ? counted_->Read().done : done_.load(std::memory_order_relaxed);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - began_)
                                 .count();
        // Built piece by piece: GCC 12 warns falsely about chains of '+'.
        std::string line = "\r\x1b[K";
        line += label_;
        if (total_ > 0) {
            line += ' ';
            line += std::to_string(done);
            line += '/';
            line += std::to_string(total_);
            line += " (";
            line += std::to_string(done * 100 / total_);
            line += "%)";
        } else if (done > 0) {
            line += ' ';
            line += std::to_string(done);
        }
        line += ' ';
        line += std::to_string(seconds);
        line += 's';
        (void)WriteAll(fd_, line);  // only a progress line: as in Clear
        shown_ = true;
        // Redraws about five times a second; End or a stop request cuts the wait short.
        changed_.wait_for(lock, stop, 200ms, [&] { return !active_; });
    }
}

}  // namespace korimba::cli
