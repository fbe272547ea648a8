// Directory handles and enumeration.
#pragma once

#include <cstdint>
#include <optional>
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
    // except "." and "..", without looking at the files themselves (a
    // `visit` taking a third argument also gets the entry's inode number as
    // the directory gives it, at no extra cost). For a
    // Link or an Unknown, StatusOf tells what it is. `name` is valid only
    // during the call and ends in a NUL byte (name.data() is a C string).
    // A `visit` that returns bool ends the enumeration by returning false.
    // Fails where the directory cannot be read, or not to its end (the names
    // before the error have been visited).
    template <typename Visit>
    Result<void> ForEachName(Visit&& visit) const;

    // What a name in this directory is right now.
    enum class Kind : std::uint8_t { Missing, File, Directory };
    struct Status {
        Kind kind = Kind::Missing;
        std::uint64_t size = 0;              // bytes, 64-bit
        std::int64_t birthTime = 0;          // seconds since 1970-01-01 UTC; the modification
                                             // time where the file system records no birth time
        std::uint32_t birthNanoseconds = 0;  // below the second, of the same
        // Modification time, nanoseconds since 1970-01-01 UTC.
        std::int64_t modifiedTime = 0;
        std::uint64_t inode = 0;  // of the file a link leads to, for a link
        std::uint32_t owner = 0;  // user id
        // The file refuses to be renamed whoever asks (immutable or
        // append-only), where the file system tells.
        bool locked = false;
    };
    // Follows a link to judge it by what it points to; a link that leads
    // nowhere (dangling, in a loop, through a file, into a folder that cannot
    // be entered) is a file of its own. A name that is not there is Missing
    // (ENOENT); one that cannot be looked at for another reason (an I/O
    // error, a file system that stopped answering) fails with that errno.
    Result<Status> StatusOf(const char* name) const;

    // What tells one file from another: the name itself is looked at (a
    // link is not followed).
    struct Identity {
        bool isDirectory = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t links = 0;  // names the file has
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::uint32_t modifiedNanoseconds = 0;
        std::int64_t birthTime = 0;  // nanoseconds since 1970; only where hasBirthTime
        bool hasBirthTime = false;
    };
    // ENOENT where no entry has that name.
    Result<Identity> IdentityOf(const std::string& name) const;

    // True where the file system records when each file was made.
    bool KeepsBirthTimes() const;

    // The owner of the directory where its sticky bit is set (only a file's
    // owner, the directory's owner or root may then rename a file in it).
    std::optional<std::uint32_t> StickyOwner() const;

    // Removes the name `name` (never a directory).
    Result<void> RemoveName(const std::string& name) const;

    // The absolute path of the directory, without a trailing '/' ("/" for the
    // root folder); empty where it cannot be found out (no /proc).
    std::string AbsolutePath() const;

    // True where `path` leads to this directory now. A file system that was
    // unmounted lazily keeps its open directories, whose AbsolutePath then
    // names a place inside the detached mount.
    bool IsAt(const std::string& path) const;

    // True where the process may create and remove names in the directory.
    bool IsWritable() const;

    // Succeeds where the process may look up names in the directory (enter
    // it); a folder of mode 0444 can be read, not entered.
    Result<void> CheckEnterable() const;

  private:
    explicit Directory(int fd) : fd_(fd) {}
    int fd_ = -1;

    // False ends the enumeration.
    using NameSink = bool (*)(void* context, std::string_view name, NameType type,
                              std::uint64_t inode);
    Result<void> ForEachNameImpl(NameSink sink, void* context) const;
};

template <typename Visit>
Result<void> Directory::ForEachName(Visit&& visit) const {
    return ForEachNameImpl(
        [](void* context, std::string_view name, NameType type, std::uint64_t inode) {
            auto& v = *static_cast<std::remove_reference_t<Visit>*>(context);
            const auto call = [&] {
                if constexpr (std::is_invocable_v<decltype(v), std::string_view, NameType,
                                                  std::uint64_t>)
                    return v(name, type, inode);
                else
                    return v(name, type);
            };
            if constexpr (std::is_same_v<decltype(call()), bool>) {
                return call();
            } else {
                call();
                return true;
            }
        },
        &visit);
}

}  // namespace korimba::platform
