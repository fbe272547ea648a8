// Reading a file in pieces with plain reads. A reader of a file that another
// process may shrink meanwhile (an undo record being closed by its run) sees
// fewer bytes, where a reader through a mapping would be killed by SIGBUS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace korimba::platform {

class ReadFile {
  public:
    ReadFile() = default;

    // Opens the regular file at `path` for reading (a link is not followed;
    // EINVAL for something that is not a regular file).
    static Result<ReadFile> Open(const std::string& path);

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `length` bytes from `offset` into `out` (replacing what it
    // held): fewer only where the file ends first.
    Result<void> ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const;

  private:
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

}  // namespace korimba::platform
