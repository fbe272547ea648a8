#include "core/folder_snapshot.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "platform/directory.h"

namespace korimba {
namespace {

std::uint32_t HashOf(std::string_view name) {
    const std::size_t h = std::hash<std::string_view>{}(name);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

FolderSnapshot::FolderSnapshot(
    std::initializer_list<std::pair<std::string_view, EntryKind>> entries) {
    for (const auto& [name, kind] : entries)
        Set(name, kind);
}

FolderSnapshot FolderSnapshot::Take(const platform::Directory& dir) {
    using platform::Directory;
    FolderSnapshot snapshot;
    dir.ForEachName([&](std::string_view name, Directory::NameType type) {
        EntryKind kind = EntryKind::File;
        if (type == Directory::NameType::Directory) {
            kind = EntryKind::Directory;
        } else if (type == Directory::NameType::Link || type == Directory::NameType::Unknown) {
            switch (dir.StatusOf(name.data()).kind) {
                case Directory::Kind::Directory:
                    kind = EntryKind::Directory;
                    break;
                case Directory::Kind::Missing:
                    return;  // gone already
                case Directory::Kind::File:
                    break;
            }
        }
        snapshot.Set(name, kind);
    });
    return snapshot;
}

// The slot holding `name`, or the empty slot where it would go.
std::size_t FolderSnapshot::Find(std::string_view name, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.used)
            return i;
        if (slot.hash == hash && slot.length == name.size() &&
            std::string_view(names_.data() + slot.offset, slot.length) == name) {
            return i;
        }
    }
}

void FolderSnapshot::Grow() {
    // Keep the table at most half full; removed names are dropped on the way.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    used_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.used || slot.kind == EntryKind::Missing)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].used)
            i = (i + 1) & mask;
        slots_[i] = slot;
        ++used_;
    }
}

void FolderSnapshot::Occupy(std::size_t index, std::string_view name, std::uint32_t hash,
                            EntryKind kind) {
    // A file name is at most 255 bytes; the names of one folder stay far
    // below 4 GiB.
    if (name.size() > UINT16_MAX || names_.size() + name.size() > UINT32_MAX) {
        throw std::length_error("folder snapshot: names too long");
    }
    Slot& slot = slots_[index];
    slot.offset = static_cast<std::uint32_t>(names_.size());
    slot.length = static_cast<std::uint16_t>(name.size());
    slot.hash = hash;
    slot.kind = kind;
    slot.used = true;
    names_.append(name);
    ++used_;
}

void FolderSnapshot::Set(std::string_view name, EntryKind kind) {
    if ((used_ + 1) * 2 > slots_.size())
        Grow();
    const std::uint32_t hash = HashOf(name);
    const std::size_t index = Find(name, hash);
    if (slots_[index].used) {
        slots_[index].kind = kind;
    } else if (kind != EntryKind::Missing) {
        Occupy(index, name, hash, kind);
    }
}

EntryKind FolderSnapshot::KindOf(std::string_view name) const {
    if (slots_.empty())
        return EntryKind::Missing;
    return slots_[Find(name, HashOf(name))].kind;
}

bool FolderSnapshot::MoveIfFree(std::string_view from, std::string_view to) {
    if (slots_.empty() || (used_ + 1) * 2 > slots_.size())
        Grow();
    const std::size_t source = Find(from, HashOf(from));
    const EntryKind kind = slots_[source].kind;
    if (kind == EntryKind::Missing)
        return false;
    const std::uint32_t toHash = HashOf(to);
    const std::size_t target = Find(to, toHash);
    if (slots_[target].kind != EntryKind::Missing)
        return false;
    slots_[source].kind = EntryKind::Missing;
    if (slots_[target].used) {
        slots_[target].kind = kind;
    } else {
        Occupy(target, to, toHash, kind);
    }
    return true;
}

void FolderSnapshot::Rename(std::string_view from, std::string_view to) {
    const EntryKind kind = KindOf(from);
    if (kind == EntryKind::Missing)
        return;
    Set(from, EntryKind::Missing);
    Set(to, kind);
}

}  // namespace korimba
