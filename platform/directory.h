// Directory handles and enumeration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/result.h"

namespace korimba::platform {

// An open directory (RAII over its file descriptor). Operations on names in
// it go through the descriptor, so the process's current directory is never
// touched and a relative folder resolves against it once, at Open.
class Directory {
  public:
    Directory() = default;
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    // Opens `path` (relative paths against the current directory), or says
    // why it cannot be (ENOENT, ENOTDIR, EACCES, ...).
    static Result<Directory> Open(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // What the directory says of a name before anyone looks at the file.
    enum class NameType { Directory, Link, Other, Unknown };

    // Calls `visit(std::string_view name, NameType type)` for every entry
    // except "." and "..", without looking at the files themselves. For a
    // Link or an Unknown, StatusOf tells what it is. `name` is valid only
    // during the call and ends in a NUL byte (name.data() is a C string).
    // A `visit` that returns bool ends the enumeration by returning false.
    // Fails where the directory cannot be read, or not to its end (the names
    // before the error have been visited).
    template <typename Visit>
    Result<void> ForEachName(Visit&& visit) const;

    // What a name in this directory is right now.
    enum class Kind { Missing, File, Directory };
    struct Status {
        Kind kind = Kind::Missing;
        std::uint64_t size = 0;      // bytes, 64-bit
        std::int64_t birthTime = 0;  // seconds since 1970-01-01 UTC; the modification
                                     // time where the file system records no birth time
        // Modification time, nanoseconds since 1970-01-01 UTC.
        std::int64_t modifiedTime = 0;
        std::uint64_t inode = 0;  // of the file a link leads to, for a link
    };
    // Follows a link to judge it by what it points to; a dangling link is a
    // file of its own. A name that cannot be looked at (statx fails: gone,
    // or an I/O error) is Missing; a listing passes it over as gone.
    Status StatusOf(const char* name) const;

    // The absolute path of the directory, without a trailing '/': empty for
    // the root folder. Empty too where it cannot be found out (no /proc):
    // IdentityOf tells the two apart where it matters.
    std::string AbsolutePath() const;

    // True where the process may create and remove names in the directory.
    bool IsWritable() const;

    // Succeeds where the process may look up names in the directory (enter
    // it); a folder of mode 0444 can be read, not entered.
    Result<void> CheckEnterable() const;

  private:
    explicit Directory(int fd) : fd_(fd) {}
    int fd_ = -1;

    // False ends the enumeration.
    using NameSink = bool (*)(void* context, std::string_view name, NameType type);
    Result<void> ForEachNameImpl(NameSink sink, void* context) const;
};

template <typename Visit>
Result<void> Directory::ForEachName(Visit&& visit) const {
    return ForEachNameImpl(
        [](void* context, std::string_view name, NameType type) {
            auto& v = *static_cast<std::remove_reference_t<Visit>*>(context);
            if constexpr (std::is_same_v<decltype(v(name, type)), bool>) {
                return v(name, type);
            } else {
                v(name, type);
                return true;
            }
        },
        &visit);
}

}  // namespace korimba::platform
