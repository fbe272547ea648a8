/*
 * Hands the current name between threads under a mutex; the atomic counters are read without it.
 */
#include "core/run_control.h"

namespace korimba {

RunControl::Progress RunControl::Read() const {
    Progress progress;
    {
        std::lock_guard lock(mutex_);
        progress.current = current_;
    }
    // Loaded after the name, so the counts may already belong to a later report.
    progress.done = done_.load(std::memory_order_relaxed);
    progress.total = total_.load(std::memory_order_relaxed);
    return progress;
}

void RunControl::StoreName(std::string_view name) {
    std::lock_guard lock(mutex_);
    current_.assign(name);
}

}  // namespace korimba
