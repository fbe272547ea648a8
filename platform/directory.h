// Directory handles and enumeration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korimba::platform {

// One entry of a directory as the enumeration reports it.
struct DirectoryEntry {
    std::string_view name;   // valid only during the callback
    bool isDirectory;        // a link is judged by what it points to
    std::uint64_t size;      // bytes, 64-bit
    std::int64_t birthTime;  // seconds since 1970-01-01 UTC; the modification
                             // time where the file system records no birth time
};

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

    // Opens `path` (relative paths against the current directory). On failure
    // the result is not open and `error` holds the errno (ENOENT, ENOTDIR,
    // EACCES, ...).
    static Directory Open(const std::string& path, int& error);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Calls `visit(const DirectoryEntry&)` for every entry except "." and
    // "..", in the file system's order. Returns 0, or the errno of a failed
    // read (entries delivered before it stand).
    template <typename Visit>
    int ForEach(Visit&& visit) const;

    // What a name in this directory is right now.
    enum class Kind { Missing, File, Directory };
    Kind KindOf(const std::string& name) const;

    // The absolute path of the directory, without a trailing '/': empty for
    // the root folder. Empty where it cannot be found out.
    std::string AbsolutePath() const;

    // True where the process may create and remove names in the directory.
    bool IsWritable() const;

  private:
    explicit Directory(int fd) : fd_(fd) {}
    int fd_ = -1;

    using EntrySink = void (*)(void* context, const DirectoryEntry& entry);
    int ForEachImpl(EntrySink sink, void* context) const;
};

template <typename Visit>
int Directory::ForEach(Visit&& visit) const {
    return ForEachImpl(
        [](void* context, const DirectoryEntry& entry) { (*static_cast<Visit*>(context))(entry); },
        &visit);
}

}  // namespace korimba::platform
