// Orders beyond the list's three columns, for photo folders: the natural
// name order (img2 before img10), the modification time (for copied
// files often the only date that means anything: their creation date is
// when the copy was made) and the time each photo was taken.
#pragma once

#include <string_view>

#include "core/file_list.h"
#include "core/ordering.h"

namespace korimba {

// The orders a front end may ask for: the list's columns (kColumnFile,
// kColumnSize, kColumnDate) and these three.
inline constexpr int kOrderNatural = 3;
inline constexpr int kOrderModified = 4;
// The capture time the files record (core/folder/capture_time.h): the only
// order that reads the files.
inline constexpr int kOrderTaken = 5;

class CaptureTimes;

// The natural name order: runs of ASCII digits compare by their value
// (leading zeros do not count), everything else as the list's name
// comparison does; names that are still equal compare by their bytes, so
// only equal names compare equal. Negative, 0 or positive.
int CompareNatural(std::string_view a, std::string_view b);

// Orders `list` by `order` (a column or one of the three above) in
// `direction`. The extra orders leave no ties: equal modification times
// go by the name comparison, then by the bytes. kOrderTaken orders by
// `taken`, the capture times read from the files (without them, as though
// no file had one).
void SortListBy(FileList& list, int order, SortDirection direction,
                const CaptureTimes* taken = nullptr);

}  // namespace korimba
