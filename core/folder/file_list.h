// The file list: one row per file, each holding its file's name and a few
// fixed fields (FileRow) and a selected flag. The File, Size and Date texts
// are made from them when they are shown. The dialog shows the list through
// a thin model; the command line and the tests use it directly.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/file_entry.h"
#include "platform/memory.h"

namespace korimba {

enum class ColumnAlignment { Left, Right };

struct ListColumn {
    std::string title;
    ColumnAlignment alignment;
};

class FileList {
  public:
    std::size_t Count() const { return rows_.size(); }

    // Appends a row for `file`; the list keeps a copy of its name.
    void Append(const FileRow& file);
    // Removes every row.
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

    // Orders the rows with `compare(a, b)` (two FileRow: negative, 0 or
    // positive); rows that compare equal keep their order. Each row keeps
    // its selected flag. A `key(file)` giving each row's SortSummary spares
    // most calls of `compare`.
    template <typename Compare, typename Key>
    void Sort(Compare compare, Key key);
    template <typename Compare>
    void Sort(Compare compare) {
        Sort(compare, [](const FileRow&) { return SortSummary{}; });
    }

    // The row's file; its name is a view of the list's copy, valid while
    // the list keeps the row.
    FileRow Entry(std::size_t row) const {
        const Row& r = rows_[row];
        return {names_.At(r.name), CreatedOf(r.birth),         r.size, r.modified,
                r.inode,           BirthNanosecondsOf(r.birth)};
    }
    // The row's file name (as Entry(row).name).
    std::string_view Name(std::size_t row) const { return names_.At(rows_[row].name); }
    // Text of column 0 (File), 1 (Size: the size in decimal) or 2 (Date:
    // local time, or empty where the file has no date) of a row, made when
    // asked.
    std::string Text(std::size_t row, int column) const;

    bool IsSelected(std::size_t row) const { return rows_[row].name.selected; }
    void SetSelected(std::size_t row, bool selected) { rows_[row].name.selected = selected; }
    void SetAllSelected(bool selected);

    void InsertColumn(ListColumn column) { columns_.push_back(std::move(column)); }
    const std::vector<ListColumn>& Columns() const { return columns_; }

    // Makes room for `count` rows at once (a listing knows roughly how many).
    void Reserve(std::size_t count) { rows_.reserve(count); }
    // Gives back the room for rows that were never added, where it is much.
    void ShrinkToFit();

  private:
    // Where a row's name lies in the list's blocks of names, its length, and
    // the row's selected flag, in one word.
    struct NameRef {
        std::uint64_t block : 20;
        std::uint64_t offset : 20;
        std::uint64_t length : 16;
        std::uint64_t selected : 1;
    };

    // The names of the rows, back to back (each followed by a NUL) in blocks
    // that never move once made: the first small, each next one twice as
    // large up to kMaxBlock. A copy of a list gets blocks of its own.
    class Names {
      public:
        Names() = default;
        Names(const Names& other);
        Names& operator=(const Names& other);
        Names(Names&&) noexcept = default;
        Names& operator=(Names&&) noexcept = default;

        NameRef Add(std::string_view name);
        std::string_view At(NameRef ref) const {
            return {blocks_[ref.block].bytes.get() + ref.offset, ref.length};
        }
        void Clear() { blocks_.clear(); }

      private:
        static constexpr std::size_t kFirstBlock = 4096;
        static constexpr std::size_t kMaxBlock = std::size_t{1} << 20;

        struct Block {
            std::unique_ptr<char[]> bytes;
            std::size_t size = 0;
            std::size_t used = 0;
        };
        std::vector<Block> blocks_;
    };

    // One row: what it holds of its file. Small and fixed: a file costs its
    // name and these few fields, once.
    struct Row {
        std::uint64_t size;
        // The birth time in nanoseconds since 1970: FileRow's `created` and
        // `birthNanoseconds` in one field.
        std::int64_t birth;
        std::int64_t modified;
        std::uint64_t inode;
        NameRef name;
    };
    static constexpr std::int64_t kBillion = 1000000000;
    static std::int64_t BirthOf(const FileRow& file) {
        return file.created * kBillion + file.birthNanoseconds;
    }
    static std::int64_t CreatedOf(std::int64_t birth) {
        return birth / kBillion - (birth % kBillion < 0 ? 1 : 0);
    }
    static std::uint32_t BirthNanosecondsOf(std::int64_t birth) {
        const std::int64_t below = birth % kBillion;
        return static_cast<std::uint32_t>(below < 0 ? below + kBillion : below);
    }

    std::vector<Row, platform::LargeArrayAllocator<Row>> rows_;
    Names names_;
    std::vector<ListColumn> columns_;

  public:
    // Bytes a row costs beyond its name and the name's NUL.
    static constexpr std::size_t kRowBytes = sizeof(Row);
};

// A row stays this small: a field more is a megabyte more on a folder of
// 100,000 files.
static_assert(FileList::kRowBytes == 40, "a row of the file list is 40 bytes");

template <typename Compare, typename Key>
void FileList::Sort(Compare compare, Key key) {
    const std::size_t count = rows_.size();
    if (count < 2)
        return;
    // Sort light keys (summary, old position), then move every row once.
    struct Light {
        SortSummary summary;
        std::size_t index;
    };
    std::vector<Light, platform::LargeArrayAllocator<Light>> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back({key(Entry(i)), i});
    // Equal rows keep their order: the old position breaks ties.
    std::sort(keys.begin(), keys.end(), [&](const Light& a, const Light& b) {
        if (a.summary != b.summary)
            return a.summary < b.summary;
        const int order = compare(Entry(a.index), Entry(b.index));
        return order != 0 ? order < 0 : a.index < b.index;
    });
    // Row i takes the row at keys[i].index: follow each cycle of that
    // permutation once, in place, marking each place done as it is filled.
    for (std::size_t i = 0; i < count; ++i) {
        if (keys[i].index == i)
            continue;
        const Row first = rows_[i];
        std::size_t at = i;
        for (;;) {
            const std::size_t from = keys[at].index;
            keys[at].index = at;
            if (from == i) {
                rows_[at] = first;
                break;
            }
            rows_[at] = rows_[from];
            at = from;
        }
    }
}

}  // namespace korimba
