// Running a check in a child process: for conditions that must not touch the
// test process itself (resource limits), or that need a user without root's
// privileges (permission checks, which root bypasses).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_hook.h"
#include "platform/helper_process.h"

namespace korimba::testing {

enum class Privileges {
    Keep,
    // When the tests run as root, the child becomes the user "nobody" first,
    // and the tree named by `ownTree` is handed to that user beforehand.
    DropRoot,
};

// `strings` as the null-ended array that execve and posix_spawn take.
using platform::ExecArray;

// Runs `body` in a forked child and returns what it returned: empty when all
// held, else a description of what did not. Returns nullopt where the child
// could not be set up as asked; the caller then skips its test.
std::optional<std::string> RunInChild(const std::function<std::string()>& body,
                                      Privileges privileges, const std::string& ownTree = "");

// Runs `work` in a forked child whose fault hook ends it (SIGKILL: a crash
// at that point) at the `n`th call at `point`; every other call gets what
// `otherwise` answers (none: go on). True where the child ended there.
bool KilledAt(platform::FaultPoint point, int n, const std::function<void()>& work,
              const platform::FaultHook& otherwise = {});

// Where the tests run as root, the whole process (every thread) acts as the
// user "nobody" until the object goes, so that permissions hold for what
// runs meanwhile; where they do not, nothing changes. Files made meanwhile
// belong to nobody.
class ActingUnprivileged {
  public:
    ActingUnprivileged();
    ~ActingUnprivileged();
    ActingUnprivileged(const ActingUnprivileged&) = delete;
    ActingUnprivileged& operator=(const ActingUnprivileged&) = delete;

    // False where root could not become nobody here.
    bool ok() const { return ok_; }

  private:
    bool dropped_ = false;
    bool ok_ = true;
};

}  // namespace korimba::testing
