// The parts of a file name that the run, the capture-time reading and the
// grouping of companion files all go by.
#pragma once

#include <string_view>

namespace korimba {

// The extension of a name: from its last dot to the end, the dot included;
// empty without a dot. The dot is found character by character.
std::string_view ExtensionOf(std::string_view name);

}  // namespace korimba
