// Orders beyond the list's three columns, for photo folders: the natural
// name order (img2 before img10) and the modification time (for copied
// files often the only date that means anything: their creation date is
// when the copy was made).
#pragma once

#include <string_view>

#include "core/file_list.h"
#include "core/ordering.h"

namespace korimba {

// The orders a front end may ask for: the list's columns (kColumnFile,
// kColumnSize, kColumnDate) and these two.
inline constexpr int kOrderNatural = 3;
inline constexpr int kOrderModified = 4;

// The natural name order: runs of ASCII digits compare by their value
// (leading zeros do not count), everything else as the list's name
// comparison does; names that are still equal compare by their bytes, so
// only equal names compare equal. Negative, 0 or positive.
int CompareNatural(std::string_view a, std::string_view b);

// Orders `list` by `order` (a column or one of the two above) in
// `direction`. The two extra orders leave no ties: equal modification times
// go by the name comparison, then by the bytes.
void SortListBy(FileList& list, int order, SortDirection direction);

}  // namespace korimba
