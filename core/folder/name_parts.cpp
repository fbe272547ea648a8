/*
 * Takes the extension from a file name and folds short texts to lower case, ASCII letters only.
 */
#include "core/folder/name_parts.h"

#include "platform/code_page.h"

namespace korimba {

std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = platform::CodePage::Process().FindLast(name, '.');
    // The dot stays in: "a.tar.gz" gives ".gz", and "a." gives ".".
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

ShortLowerCase::ShortLowerCase(std::string_view text) {
    if (text.size() > kMaxBytes)
        return;
    for (const char c : text) {
        // A NUL drops the bytes counted so far and returns before packing.
        if (c == '\0') {
            size_ = 0;
            return;
        }
        bytes_[size_++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    packed_ = Packed(view());
}

}  // namespace korimba
