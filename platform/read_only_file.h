// Reading a file of a folder into memory: a name opened read-only relative
// to an open Directory, and ranges of it read at an offset. Nothing is
// mapped, so a card pulled out mid-read is a failed read, never a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace korimba::platform {

class Directory;

class ReadOnlyFile {
  public:
    ReadOnlyFile() = default;

    // Opens the regular file `name` of `folder` for reading, or says why it
    // cannot be (EINVAL for something that is not a regular file: a fifo, a
    // device, a folder). A link is followed, as the listing follows it: a
    // link to a photo is read as the photo. Opening never blocks on a fifo
    // and never makes a terminal the process's own.
    static Result<ReadOnlyFile> Open(const Directory& folder, const char* name);
    // Opens the regular file at `path`. By default a link is not followed
    // (the program's own files, such as undo records); the settings file
    // may be a link the user made, and is read through it.
    static Result<ReadOnlyFile> Open(const std::string& path, Links links = Links::DoNotFollow);

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }

    // Up to `length` bytes from `offset` into `into` (room for `length`):
    // how many, fewer only where the file ends first. Goes on after
    // interruptions and short reads.
    Result<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t length) const;
    // The same, into a string of its own.
    Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) const;

  private:
    ReadOnlyFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    UniqueFd fd_;  // only read from: a close that fails loses nothing
    std::uint64_t size_ = 0;
};

}  // namespace korimba::platform
