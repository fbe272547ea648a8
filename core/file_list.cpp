/*
 * Stores the list's rows and rearranges them without copying a record: each row owns its
 * FileEntry, so Sort works out an order of old positions and Reorder moves the rows into it.
 */
#include "core/file_list.h"

#include <algorithm>
#include <cstdint>

namespace korimba {

// Cuts by bytes at 20, so the length fits its one-byte field.
void FileList::ShortText::Assign(std::string_view text) {
    length = static_cast<std::uint8_t>(std::min(text.size(), kTextCapacity));
    std::copy_n(text.data(), length, bytes.data());
}

void FileList::Append(std::unique_ptr<FileEntry> entry, std::string_view sizeText,
                      std::string_view dateText) {
    Row row;
    row.entry = std::move(entry);
    row.sizeText.Assign(sizeText);
    row.dateText.Assign(dateText);
    rows_.push_back(std::move(row));
}

void FileList::DeleteAll() {
    rows_.clear();
    // clear keeps the capacity; this asks for that memory back too.
    rows_.shrink_to_fit();
}

void FileList::Reorder(const std::vector<std::size_t>& order) {
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    // Each old position must occur exactly once: a repeated one would yield a row whose entry has
    // already gone.
    for (const std::size_t index : order)
        sorted.push_back(std::move(rows_[index]));
    rows_ = std::move(sorted);
}

std::string_view FileList::Text(std::size_t row, int column) const {
    const Row& r = rows_[row];
    switch (column) {
        case 0:
            return r.entry->name;
        case 1:
            return r.sizeText.View();
        case 2:
            return r.dateText.View();
        default:
            return {};
    }
}

void FileList::SetAllSelected(bool selected) {
    for (Row& row : rows_)
        row.selected = selected;
}

}  // namespace korimba
