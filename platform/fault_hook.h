// A test seam for the platform layer's file operations: a test can make a
// chosen operation fail with an errno of its choice, or end the process at a
// chosen point (a kill at the Nth move), without a timed signal. Nothing in
// the programs sets it; with no hook set every check is a single load.
#pragma once

#include <atomic>
#include <functional>

namespace korimba::platform {

// The places where the layer asks the hook before it acts.
enum class FaultPoint {
    RenameNoReplace,  // renameat2 with RENAME_NOREPLACE (inject EINVAL: the flag is refused)
    Link,             // linkat, for the link + unlink move (inject EPERM: no hard links)
    Move,             // a whole no-replace move, before anything is tried
    RecordWrite,      // a write to an undo record or journal
    ReadEntry,        // each entry read from a directory (inject EIO: a read error part way)
    LookUp,           // a look at one name of a folder (Directory::IdentityOf)
    OpenFile,         // a file of a folder opened for reading (ReadOnlyFile::Open with
                      // a folder: the capture-time readers)
    Unlink,           // the unlink of a link + unlink move, after the link (a kill here
                      // leaves one file under both names)
};

// Returns 0 to let the operation go on, or an errno that the operation then
// fails with as if the system had returned it. It may also end the process
// (raise(SIGKILL)) to stand for a crash at that point.
using FaultHook = std::function<int(FaultPoint point)>;

// Installs `hook` for the whole process (an empty one removes it). For tests.
void SetFaultHookForTesting(FaultHook hook);

namespace fault_hook_detail {
// Whether a hook is installed: the one load each check makes where none is.
extern std::atomic<bool> installed;
int CallHook(FaultPoint point);
}  // namespace fault_hook_detail

// 0, or the errno the installed hook asks for at `point`.
inline int InjectedFault(FaultPoint point) {
    return fault_hook_detail::installed.load(std::memory_order_relaxed)
               ? fault_hook_detail::CallHook(point)
               : 0;
}

}  // namespace korimba::platform
