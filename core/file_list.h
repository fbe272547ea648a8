// The file list: rows of three texts, each with the FileEntry it owns and a
// selected flag. The dialog shows it through a thin model; the command line
// and the tests use it directly.
#pragma once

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
    using Compare = int (*)(const FileEntry& a, const FileEntry& b, int argument);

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
    using SortKey = SortSummary (*)(const FileEntry& entry, int argument);

    // Orders the rows with `compare`; rows that compare equal keep their order.
    // Each row keeps its selected flag. A `key` spares most calls of `compare`
    // (and most visits to the records).
    void Sort(Compare compare, int argument, SortKey key = nullptr);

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

  public:
    // Bytes a row costs beyond the heap block of a long name.
    static constexpr std::size_t kRowBytes = sizeof(Row) + sizeof(FileEntry);
};

}  // namespace korimba
