#include "core/file_list.h"

#include <algorithm>
#include <cstdint>

namespace korimba {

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
    rows_.shrink_to_fit();
}

void FileList::Sort(Compare compare, int argument, SortKey key) {
    if (rows_.size() < 2)
        return;
    // Sort light keys (summary, record address, old position) and move every
    // row once.
    struct Key {
        SortSummary summary;
        const FileEntry* entry;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const FileEntry* entry = rows_[i].entry.get();
        keys.push_back({key ? key(*entry, argument) : SortSummary{}, entry, i});
    }
    // Equal rows keep their order: the old position breaks ties.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.summary != b.summary)
            return a.summary < b.summary;
        const int order = compare(*a.entry, *b.entry, argument);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(rows_[k.index]));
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
