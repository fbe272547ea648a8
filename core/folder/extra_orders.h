// Orders beyond the list's three columns, for photo folders: the natural
// name order (img2 before img10), the modification time (for copied
// files often the only date that means anything: their creation date is
// when the copy was made) and the time each photo was taken.
#pragma once

#include <string_view>

#include "core/folder/file_list.h"
#include "core/folder/ordering.h"

namespace korimba {

class CaptureTimes;

// The natural name order: runs of ASCII digits compare by their value
// (leading zeros do not count), everything else as the list's name
// comparison does; names that are still equal compare by their bytes, so
// only equal names compare equal. Negative, 0 or positive.
int CompareNatural(std::string_view a, std::string_view b);

// Orders `list` by `order` in `direction`: by a column as SortByColumn
// does. The extra orders leave no ties: equal modification times go by the
// name comparison, then by the bytes. SortOrder::Taken orders by `taken`,
// the capture times read from the files (core/folder/capture_time.h; the
// only order that reads the files; without them, as though no file had
// one).
void SortListBy(FileList& list, SortOrder order, SortDirection direction,
                const CaptureTimes* taken = nullptr);

}  // namespace korimba
