// Files and folders named by a path: what a path names, whether the process
// may write there, and the names in one of the program's own folders. (Names
// inside a folder the user renames in go through an open Directory.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace korimba::platform {

// What a path names.
struct PathStatus {
    enum class Type { File, Directory, Link, Other };
    Type type = Type::Other;  // File: a regular file
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t permissions = 0;  // the mode's permission bits (07777)
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::int64_t modifiedSeconds = 0;
};

// Whether a link at the end of a path is followed (judged by what it points
// to) or looked at itself.
enum class Links { Follow, DoNotFollow };

// What `path` names (ENOENT where nothing does).
Result<PathStatus> StatusOfPath(const std::string& path, Links links = Links::Follow);

// True where `a` and `b` lead to the same file or folder now.
bool IsSameFile(const std::string& a, const std::string& b);

// Succeeds where the process may write `path` (a file: its contents; a
// folder: new names in it), judged for the effective user.
Result<void> CheckWritable(const std::string& path);

// The absolute path with every link resolved (ENOENT for a dangling link).
Result<std::string> RealPath(const std::string& path);

// Removes the file `path` (never a folder).
Result<void> RemoveFile(const std::string& path);

// The names in the folder `path`, "." and ".." left out, in the order the
// folder gives them. For the program's own folders (the undo history): the
// test seam of Directory::ForEachName does not stop it.
Result<std::vector<std::string>> NamesIn(const std::string& path);

// Opens the lock file `path` (made with mode 0600 where missing; a link is
// never followed). Its lock lasts while the descriptor is open.
Result<UniqueFd> OpenLockFile(const std::string& path);

// Takes the exclusive lock (flock) of the file open as `fd`. With
// `wait` false, fails with EWOULDBLOCK where another process holds it; with
// `wait` true, waits for it (EINTR where a signal cut the wait short).
Result<void> LockExclusive(const UniqueFd& fd, bool wait);

}  // namespace korimba::platform
