// The sort direction as korimba.ini keeps it: the identifier of the
// window's radio button for it, 1004 ascending, 1005 descending.
#pragma once

#include "core/folder/ordering.h"

namespace korimba {

inline constexpr int IDC_ASCENDING = 1004;
inline constexpr int IDC_DESCENDING = 1005;

// Only IDC_ASCENDING means ascending; any other value descending.
constexpr SortDirection SortDirectionOf(int sortId) {
    return sortId == IDC_ASCENDING ? SortDirection::Ascending : SortDirection::Descending;
}

}  // namespace korimba
