/*
 * Stores the list's rows, with their names packed apart in blocks of characters. Append copies a
 * name into the last block and keeps a reference to it in the row, beside the selection flag.
 * Since references are block numbers and offsets, not pointers, rows and names must be copied and
 * cleared together.
 */
#include "core/folder/file_list.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/folder/listing.h"

namespace korimba {

// Blocks keep their order, size and fill, so references made for the original find the same names
// in the copy.
FileList::Names::Names(const Names& other) {
    for (const Block& block : other.blocks_) {
        Block copy;
        copy.bytes = std::make_unique_for_overwrite<char[]>(block.size);
        copy.size = block.size;
        copy.used = block.used;
        std::memcpy(copy.bytes.get(), block.bytes.get(), block.used);
        blocks_.push_back(std::move(copy));
    }
}

FileList::Names& FileList::Names::operator=(const Names& other) {
    // The copy is complete before anything is replaced, so running out of memory leaves the old
    // names intact.
    if (this != &other)
        *this = Names(other);
    return *this;
}

FileList::NameRef FileList::Names::Add(std::string_view name) {
    // A file name is at most 255 bytes.
    if (name.size() >= (std::size_t{1} << 16))
        throw std::length_error("file list: name too long");
    const std::size_t room = name.size() + 1;
    // Only the last block is tried; room left in earlier ones stays unused. Blocks never grow in
    // place, so adding a name does not move the bytes of those before it.
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < room) {
        if (blocks_.size() >= (std::size_t{1} << 20))
            throw std::length_error("file list: too many names");
        Block block;
        block.size = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kMaxBlock);
        block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    std::memcpy(block.bytes.get() + block.used, name.data(), name.size());
    block.bytes[block.used + name.size()] = '\0';
    NameRef ref{};
    ref.block = blocks_.size() - 1;
    ref.offset = block.used;
    ref.length = name.size();
    ref.selected = 0;
    block.used += room;
    return ref;
}

void FileList::Append(const FileRow& file) {
    // If Add throws, no row has been added yet.
    rows_.push_back({file.size, BirthOf(file), file.modified, file.inode, names_.Add(file.name)});
}

void FileList::DeleteAll() {
    rows_.clear();
    rows_.shrink_to_fit();
    names_.Clear();
}

// With 1000 rows, spare room for 100 is kept (the limit is 125), while room for 200 is given back.
void FileList::ShrinkToFit() {
    // A copy of every row costs more than the room it gives back, where that
    // is little.
    if (rows_.capacity() - rows_.size() > rows_.size() / 8)
        rows_.shrink_to_fit();
}

// `row` must be below the number of rows, as it is not checked; an unknown column gives an empty
// text.
std::string FileList::Text(std::size_t row, int column) const {
    const Row& r = rows_[row];
    switch (column) {
        case 0:
            return std::string(names_.At(r.name));
        case 1:
            return SizeText(r.size);
        case 2:
            return DateText(CreatedOf(r.birth));
        default:
            return {};
    }
}

void FileList::SetAllSelected(bool selected) {
    for (Row& row : rows_)
        row.name.selected = selected;
}

}  // namespace korimba
