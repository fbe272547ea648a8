// Putting the rows of a file list in an order a test names.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_list.h"

namespace korimba::testing {

// The place of `name` in `names`; names not there come after all of them.
inline int RankIn(const std::vector<std::string>& names, std::string_view name) {
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Orders the rows as `names` lists them; rows not named go last.
inline void PutInOrder(FileList& list, const std::vector<std::string>& names) {
    list.Sort([&names](const FileRow& a, const FileRow& b) {
        return RankIn(names, a.name) - RankIn(names, b.name);
    });
}

}  // namespace korimba::testing
