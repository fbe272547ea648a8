#include "core/folder/name_parts.h"

#include "platform/code_page.h"

namespace korimba {

std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = platform::CodePage::Process().FindLast(name, '.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace korimba
