// An open file descriptor that closes itself, and writing or reading all of
// a buffer.
#pragma once

#include <string_view>
#include <utility>

#include "platform/result.h"

namespace korimba::platform {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

    // Closes now, saying whether close reported an error (a write that did
    // not reach the disk). On Linux the descriptor is gone even when close
    // reports an error, so it is never closed twice.
    Result<void> Close();
    // Closes the descriptor held (if any), ignoring what close says, and
    // holds `fd` instead. Where what was written matters, Close first.
    void Reset(int fd = -1);

  private:
    int fd_;
};

// Writes every byte of `bytes` to `fd`, going on after interruptions and
// partial writes, or says what stopped it (EIO where the file took nothing).
Result<void> WriteAll(int fd, std::string_view bytes);

// Reads exactly `length` bytes of `fd` into `into`, going on after
// interruptions and short reads, or says what stopped it (EPIPE where the
// input ended first).
Result<void> ReadAll(int fd, char* into, std::size_t length);

}  // namespace korimba::platform
