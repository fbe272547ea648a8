// Listing a folder by its path, and putting the rows of a file list in an
// order a test names.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "core/run_control.h"
#include "platform/result.h"

namespace korimba::testing {

// Lists the folder at `folder` by date into `list`, as the window does
// (ListFolderAt); returns the errno that kept rows out, or 0.
inline int ListPath(FileList& list, const std::string& folder, SortDirection direction,
                    RunControl* control = nullptr) {
    return platform::ErrnoOf(ListFolderAt(list, folder, direction, control).listed);
}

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
