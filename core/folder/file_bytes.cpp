#include "core/folder/file_bytes.h"

#include <algorithm>

namespace korimba {

FileBytes FileBytes::InMemory(std::string_view bytes) {
    return FileBytes(
        bytes.size(),
        [bytes](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
            if (offset > bytes.size())
                return std::string();
            return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
        });
}

std::optional<std::string_view> FileBytes::Within(const std::string& held, std::uint64_t heldAt,
                                                  std::uint64_t offset, std::size_t length) {
    if (offset < heldAt || offset - heldAt > held.size() ||
        length > held.size() - (offset - heldAt))
        return std::nullopt;
    return std::string_view(held).substr(static_cast<std::size_t>(offset - heldAt), length);
}

std::optional<std::string_view> FileBytes::Bytes(std::uint64_t offset, std::size_t length) {
    if (length > kMaxRangeBytes || offset > size_ || length > size_ - offset)
        return std::nullopt;
    if (!headRead_) {
        headRead_ = true;
        const std::size_t headLength =
            static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes));
        if (std::optional<std::string> head = reader_(0, headLength))
            head_ = std::move(*head);
    }
    if (const auto bytes = Within(head_, 0, offset, length))
        return bytes;
    if (const auto bytes = Within(window_, windowAt_, offset, length))
        return bytes;
    if (reads_ >= kMaxReads)
        return std::nullopt;
    ++reads_;
    const std::size_t want = std::max(length, kMinReadBytes);
    const std::size_t readLength =
        static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - offset));
    std::optional<std::string> read = reader_(offset, readLength);
    if (!read) {
        window_.clear();
        return std::nullopt;
    }
    window_ = std::move(*read);
    windowAt_ = offset;
    // A file that shrank since it was opened gives fewer bytes.
    return Within(window_, windowAt_, offset, length);
}

}  // namespace korimba
