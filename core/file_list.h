// The file list: rows of three texts, each with the FileEntry it owns and a
// selected flag. The dialog shows it through a thin model; the command line
// and the tests use it directly.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_entry.h"

namespace korimba {

enum class ColumnAlignment { Left, Right };

struct ListColumn {
    std::string title;
    ColumnAlignment alignment;
    int width;  // pixels
};

class FileList {
  public:
    // A comparison as the list's sort calls it: negative when the first
    // record goes before the second, positive after, 0 when equivalent.

    std::size_t Count() const { return rows_.size(); }

    // Appends a row for `entry` with the Size and Date texts (each at most
    // 20 bytes; longer texts are cut). The row's File text is the record's
    // name.
    void Append(std::unique_ptr<FileEntry> entry, std::string_view sizeText,
                std::string_view dateText);
    // Removes every row and frees every record.
    void DeleteAll();
    // An order-keeping summary of a record for a sort: where the keys of two
    // records differ, their order is the order `compare` gives them; where
    // they are equal, `compare` decides.
    struct SortSummary {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::uint64_t third = 0;
        friend auto operator<=>(const SortSummary&, const SortSummary&) = default;
    };

    // Orders the rows with `compare(a, b)` (negative, 0 or positive); rows
    // that compare equal keep their order. Each row keeps its selected flag.
    // A `key(entry)` giving each record's SortSummary spares most calls of
    // `compare` (and most visits to the records).
    template <typename Compare, typename Key>
    void Sort(Compare compare, Key key);
    template <typename Compare>
    void Sort(Compare compare) {
        Sort(compare, [](const FileEntry&) { return SortSummary{}; });
    }

    // Text of column 0 (File), 1 (Size) or 2 (Date) of a row.
    std::string_view Text(std::size_t row, int column) const;
    const FileEntry& Entry(std::size_t row) const { return *rows_[row].entry; }

    bool IsSelected(std::size_t row) const { return rows_[row].selected; }
    void SetSelected(std::size_t row, bool selected) { rows_[row].selected = selected; }
    void SetAllSelected(bool selected);

    void InsertColumn(ListColumn column) { columns_.push_back(std::move(column)); }
    const std::vector<ListColumn>& Columns() const { return columns_; }

    // Makes room for `count` rows at once (a listing knows roughly how many).
    void Reserve(std::size_t count) { rows_.reserve(count); }
    void ShrinkToFit() { rows_.shrink_to_fit(); }

  private:
    static constexpr std::size_t kTextCapacity = 20;  // "18446744073709551615" fits

    struct ShortText {
        std::array<char, kTextCapacity> bytes{};
        std::uint8_t length = 0;
        void Assign(std::string_view text);
        std::string_view View() const { return {bytes.data(), length}; }
    };

    struct Row {
        std::unique_ptr<FileEntry> entry;
        ShortText sizeText;
        ShortText dateText;
        bool selected = false;
    };

    std::vector<Row> rows_;
    std::vector<ListColumn> columns_;

    // Puts the rows in the order of `order` (old positions).
    void Reorder(const std::vector<std::size_t>& order);

  public:
    // Bytes a row costs beyond the heap block of a long name.
    static constexpr std::size_t kRowBytes = sizeof(Row) + sizeof(FileEntry);
};

template <typename Compare, typename Key>
void FileList::Sort(Compare compare, Key key) {
    if (rows_.size() < 2)
        return;
    // Sort light keys (summary, record address, old position) and move every
    // row once.
    struct Light {
        SortSummary summary;
        const FileEntry* entry;
        std::size_t index;
    };
    std::vector<Light> keys;
    keys.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const FileEntry* entry = rows_[i].entry.get();
        keys.push_back({key(*entry), entry, i});
    }
    // Equal rows keep their order: the old position breaks ties.
    std::sort(keys.begin(), keys.end(), [&](const Light& a, const Light& b) {
        if (a.summary != b.summary)
            return a.summary < b.summary;
        const int order = compare(*a.entry, *b.entry);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const Light& k : keys)
        order.push_back(k.index);
    Reorder(order);
}

}  // namespace korimba
