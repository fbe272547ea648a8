// A whole file mapped read-only: its bytes without reading them into memory,
// so that a file of any size costs address space, not heap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korimba::platform {

class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps the regular file at `path`, or says why it cannot be (EINVAL for
    // something that is not a regular file).
    static Result<MappedFile> Open(const std::string& path);

    std::string_view bytes() const { return {data_, size_}; }

  private:
    void Release();
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace korimba::platform
