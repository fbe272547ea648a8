// Keeping the process's current directory as it was.
#pragma once

#include <string>

namespace korimba::platform {

// Saves the current directory when constructed and makes it current again
// when destroyed, whatever happened in between. It holds the directory open,
// so it comes back even when its path is long or was renamed meanwhile.
class CurrentDirectoryGuard {
  public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

  private:
    int savedFd_;
};

// The process's current directory as a path; empty where it cannot be read.
std::string CurrentDirectory();

// The full path of the running executable (/proc/self/exe); empty where it
// cannot be read.
std::string ExecutablePath();

}  // namespace korimba::platform
