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
    // Reads up to `length` bytes at `offset` into `into` (room for
    // `length`): how many (fewer only at the end of the file), or nothing
    // where the read failed.
    using Reader = std::function<std::optional<std::size_t>(std::uint64_t offset, char* into,
                                                            std::size_t length)>;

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

    FileBytes() = default;
    FileBytes(std::uint64_t size, Reader reader) { Reset(size, std::move(reader)); }
    // Bytes in memory, read the same way (the head first, then the same
    // bounded reads). `bytes` must outlive the object.
    static FileBytes InMemory(std::string_view bytes);

    // Starts on another file of `size` bytes. The buffers are kept, so that
    // one object reading file after file allocates nothing.
    void Reset(std::uint64_t size, Reader reader);

    std::uint64_t size() const { return size_; }

    // The bytes [offset, offset + length): nothing where the file does not
    // hold all of them, `length` is above kMaxRangeBytes, a read failed or
    // the reads allowed are spent. A view of the head's bytes stays valid
    // until Reset; any other until the next call.
    std::optional<std::string_view> Bytes(std::uint64_t offset, std::size_t length);
    // The first kHeadBytes, or as many as the file holds.
    std::optional<std::string_view> Head() {
        return Bytes(0, static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes)));
    }

    // Reads made so far beyond the head.
    int reads() const { return reads_; }

  private:
    // Bytes read into a buffer kept from file to file.
    struct Held {
        std::string buffer;
        std::size_t length = 0;  // of `buffer`, those read
        std::uint64_t at = 0;    // where they lie in the file
        std::optional<std::string_view> Within(std::uint64_t offset, std::size_t length) const;
        bool Read(const Reader& reader, std::uint64_t offset, std::size_t length);
    };

    std::uint64_t size_ = 0;
    Reader reader_;
    bool headRead_ = false;
    Held head_;
    Held window_;  // the last read beyond the head
    int reads_ = 0;
};

}  // namespace korimba
