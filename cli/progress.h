// Progress on a terminal for work that lasts: nothing is shown unless the
// stream is a terminal and the work has gone on for longer than the delay.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/run_control.h"

namespace korimba::cli {

class Progress {
  public:
    // Shows on `fd` (where it is a terminal) once `delay` has passed.
    explicit Progress(int fd, std::chrono::milliseconds delay = std::chrono::seconds(1));
    ~Progress();  // clears the line it wrote, if any
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Starts a new piece of work: `label` and how many steps it has (0:
    // unknown). The delay counts from here. Where the work reports its steps
    // to a RunControl, `counted` shows those instead of Advance's.
    void Begin(std::string label, std::size_t total, const RunControl* counted = nullptr);
    // One step done; cheap enough to call for every file.
    void Advance() { done_.fetch_add(1, std::memory_order_relaxed); }
    // The work is over: the line is cleared.
    void End();

  private:
    void Show(std::stop_token stop);
    void Clear();

    int fd_;
    bool enabled_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string label_;
    std::size_t total_ = 0;
    const RunControl* counted_ = nullptr;
    bool active_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point began_;
    std::atomic<std::size_t> done_{0};
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace korimba::cli
