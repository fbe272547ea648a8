// A file's bytes as the capture-time readers see them: its head, read at
// once, and a few bounded further reads where its metadata lies further in.
// The reads come through a function, so the same readers work on a file of
// a folder and on bytes in memory (the tests, the fuzz target).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korimba {

class FileBytes {
  public:
    // Reads up to `length` bytes at `offset` (fewer only at the end of the
    // file); nothing where the read failed.
    using Reader =
        std::function<std::optional<std::string>(std::uint64_t offset, std::size_t length)>;

    // The head: the first bytes, read in one go. Photo formats keep their
    // metadata in front; where it lies further in, a few more reads follow.
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    // A read beyond the head fetches at least this much, so that a walk
    // over neighbouring headers does not read each on its own.
    static constexpr std::size_t kMinReadBytes = 4 * 1024;
    // The most one request may ask for.
    static constexpr std::size_t kMaxRangeBytes = 1024 * 1024;
    // Reads after the head, at most.
    static constexpr int kMaxReads = 8;

    FileBytes(std::uint64_t size, Reader reader) : size_(size), reader_(std::move(reader)) {}
    // Bytes in memory, read the same way (the head first, then the same
    // bounded reads).
    static FileBytes InMemory(std::string_view bytes);

    std::uint64_t size() const { return size_; }

    // The bytes [offset, offset + length): nothing where the file does not
    // hold all of them, `length` is above kMaxRangeBytes, a read failed or
    // the reads allowed are spent. The view stays valid until the next call.
    std::optional<std::string_view> Bytes(std::uint64_t offset, std::size_t length);
    // As many of the first `length` bytes as the file holds.
    std::optional<std::string_view> Head() {
        return Bytes(0, static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes)));
    }

    // Reads made so far beyond the head.
    int reads() const { return reads_; }

  private:
    // The bytes of [offset, offset + length) where `held` at `heldAt` holds
    // all of them.
    static std::optional<std::string_view> Within(const std::string& held, std::uint64_t heldAt,
                                                  std::uint64_t offset, std::size_t length);

    std::uint64_t size_;
    Reader reader_;
    bool headRead_ = false;
    std::string head_;
    std::string window_;  // the last read beyond the head
    std::uint64_t windowAt_ = 0;
    int reads_ = 0;
};

}  // namespace korimba
