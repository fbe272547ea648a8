// Paths as byte strings.
#pragma once

#include <string>

namespace korimba::platform {

// `path` without the '/' that end it; the root folder stays "/" and an empty
// path stays empty.
inline std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace korimba::platform
