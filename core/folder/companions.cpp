/*
 * Passes a name's extension on to a linear scan of the fixed list, whose entries must stay in
 * lower case to match.
 */
#include "core/folder/companions.h"

#include <algorithm>

#include "core/folder/name_parts.h"

namespace korimba {

bool IsCompanionExtension(std::string_view extension) {
    return std::any_of(
        kCompanionExtensions.begin(), kCompanionExtensions.end(),
        [extension](std::string_view companion) { return IsLowerCaseOf(extension, companion); });
}

bool HasCompanionExtension(std::string_view name) {
    return IsCompanionExtension(ExtensionOf(name));
}

}  // namespace korimba
