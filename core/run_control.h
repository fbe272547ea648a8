// Following long work from another thread, and stopping it: the run, the
// undo and the listing all take one of these.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace korimba {

// Follows long work (a run, an undo, a listing) and stops it. The work
// reports each step and looks at the stop flag between steps (between two
// moves, between two files read); whoever started it reads the progress and
// asks it to stop, from any thread.
class RunControl {
  public:
    struct Progress {
        std::size_t done = 0;   // steps finished
        std::size_t total = 0;  // steps in all; 0 where not known (a listing)
        std::string current;    // the file being dealt with, empty where none
    };

    RunControl() = default;
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // Asks the work to end at its next check. One lock-free atomic store, so
    // a signal handler may call it too.
    void RequestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool StopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }

    // The work's side: `done` of `total` steps finished, `current` the file it
    // deals with next (an empty `current` leaves the name as it was).
    void Report(std::size_t done, std::size_t total, std::string_view current) {
        done_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
        if (!current.empty())
            StoreName(current);
    }
    // What the work reported last.
    Progress Read() const;

  private:
    void StoreName(std::string_view name);

    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    mutable std::mutex mutex_;
    std::string current_;  // under mutex_
};

}  // namespace korimba
