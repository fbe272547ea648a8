/*
 * Serves byte ranges of a file from two buffers, reading as little as it can. Bytes looks in the
 * head, then in the window of the last further read, and only then spends one of the limited reads
 * to refill the window. Reset must come before each new file, since both buffers and the count
 * belong to one file.
 */
#include "core/folder/file_bytes.h"

#include <cstring>

namespace korimba {

FileBytes FileBytes::InMemory(std::string_view bytes) {
    return FileBytes(bytes.size(),
                     [bytes](std::uint64_t offset, char* into,
                             std::size_t length) -> std::optional<std::size_t> {
                         // substr throws for a start beyond the end, so such offsets are answered
                         // here with 0 bytes.
                         if (offset >= bytes.size())
                             return 0;
                         const std::string_view part =
                             bytes.substr(static_cast<std::size_t>(offset), length);
                         std::memcpy(into, part.data(), part.size());
                         return part.size();
                     });
}

// Zero lengths keep the last file's bytes from being served for this one, though the buffers stay
// allocated.
void FileBytes::Reset(std::uint64_t size, Reader reader) {
    size_ = size;
    reader_ = std::move(reader);
    headRead_ = false;
    head_.length = 0;
    window_.length = 0;
    reads_ = 0;
}

std::optional<std::string_view> FileBytes::Held::Within(std::uint64_t offset,
                                                        std::size_t length) const {
    // Subtracting in this order cannot wrap around. With 4096 bytes held from 100000, a request
    // for 200 at 104000 finds only 96 left and is refused.
    if (offset < at || offset - at > this->length || length > this->length - (offset - at))
        return std::nullopt;
    return std::string_view(buffer.data() + (offset - at), length);
}

bool FileBytes::Held::Read(const Reader& reader, std::uint64_t offset, std::size_t length) {
    if (buffer.size() < length)
        buffer.resize(length);  // zeroed once; later files reuse it as it is
    at = offset;
    const std::optional<std::size_t> got = reader(offset, buffer.data(), length);
    this->length = got ? std::min(*got, length) : 0;
    return got.has_value();
}

std::optional<std::string_view> FileBytes::Bytes(std::uint64_t offset, std::size_t length) {
    if (length > kMaxRangeBytes || offset > size_ || length > size_ - offset)
        return std::nullopt;
    if (!headRead_) {
        // Set before the read, so a head that fails is not tried again until Reset; requests then
        // go to the window.
        headRead_ = true;
        head_.Read(reader_, 0,
                   static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes)));
    }
    if (const auto bytes = head_.Within(offset, length))
        return bytes;
    if (const auto bytes = window_.Within(offset, length))
        return bytes;
    if (reads_ >= kMaxReads)
        return std::nullopt;
    // Failed reads count too.
    ++reads_;
    // Asking for 20 bytes at 100000 in a file of 101000 wants 4096 and reads the 1000 that remain.
    const std::size_t want = std::max(length, kMinReadBytes);
    if (!window_.Read(reader_, offset,
                      static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - offset))))
        return std::nullopt;
    // A file that shrank since it was opened gives fewer bytes.
    return window_.Within(offset, length);
}

}  // namespace korimba
