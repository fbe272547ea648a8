// A table from file names to small values, for folders of many files: the
// names sit back to back in a few large blocks that never move, and are
// found through an open-addressing table (linear probing) of 8 bytes a slot
// (where the name is, its hash) beside the values; so 1,000,000 names cost a
// few dozen allocations, and each name its bytes and two length bytes once.
// A removed name frees its slot at once (the slots after it move back), so
// a table whose names are renamed one by one keeps its size. Names match
// byte for byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "platform/prefetch.h"

namespace korimba {

template <typename Value>
class NameTable {
  public:
    NameTable() = default;

    // Makes room for `count` names without growing again.
    void Reserve(std::size_t count) {
        while (count * 2 > slots_.size())
            Grow();
    }

    // The value of `name`, or nullptr where the table does not hold it.
    const Value* Find(std::string_view name) const {
        const std::size_t slot = SlotOf(name);
        return slot == kNone ? nullptr : &values_[slot];
    }
    // The name as the table holds it that `name` finds (here the same
    // bytes), or nullopt where the table does not hold it.
    std::optional<std::string_view> HeldName(std::string_view name) const {
        const std::size_t slot = SlotOf(name);
        if (slot == kNone)
            return std::nullopt;
        return NameAt(slots_[slot].where);
    }
    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }

    // Asks the processor to fetch the slot where `name` is looked for: a
    // walk over many names says so a few names ahead, so that each look-up
    // does not wait for memory.
    void Prefetch(std::string_view name) const {
        if (!slots_.empty())
            platform::PrefetchForReading(&slots_[HashOf(name) & (slots_.size() - 1)]);
    }
    // The second step, a few names later, once the slot is there: fetches
    // the name's bytes and its value, which lie elsewhere.
    void PrefetchEntry(std::string_view name) const {
        if (slots_.empty())
            return;
        const std::uint32_t hash = HashOf(name);
        const std::size_t i = hash & (slots_.size() - 1);
        const Slot& slot = slots_[i];
        if (slot.Used() && slot.hash == hash) {
            platform::PrefetchForReading(blocks_[slot.where >> kOffsetBits].data() +
                                         (slot.where & (kBlockBytes - 1)));
            platform::PrefetchForReading(&values_[i]);
        }
    }

    // Holds `value` for `name` from now on.
    void Set(std::string_view name, const Value& value) { values_[Claim(name)] = value; }
    // Forgets `name`; returns its value, or nullopt-like false where it was
    // not held. Its slot is free again at once: a table whose names come and
    // go (a folder whose files are renamed) keeps its size.
    bool Remove(std::string_view name, Value* removed = nullptr) {
        std::size_t hole = SlotOf(name);
        if (hole == kNone)
            return false;
        if (removed)
            *removed = std::move(values_[hole]);
        // The slots after the hole, up to the next empty one, each move back
        // into it where the hole lies between their own place and them, so
        // that every name stays reachable from its own place.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; slots_[i].Used(); i = (i + 1) & mask) {
            const std::size_t home = slots_[i].hash & mask;
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                slots_[hole] = slots_[i];
                values_[hole] = std::move(values_[i]);
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        values_[hole] = Value{};
        --used_;
        return true;
    }

    // Calls `visit(std::string_view name, const Value& value)` for every
    // name held, in no particular order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].Used())
                visit(NameAt(slots_[i].where), values_[i]);
        }
    }

  private:
    static constexpr std::size_t kNone = SIZE_MAX;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    // Names go into blocks of kBlockBytes (a longer name into one of its
    // own); `where` is a block's number and the offset in it.
    static constexpr unsigned kOffsetBits = 20;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
    static constexpr std::size_t kFirstBlockBytes = 4096;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);

    struct Slot {
        std::uint32_t where = kEmpty;  // kEmpty: an empty slot
        std::uint32_t hash = 0;
        bool Used() const { return where != kEmpty; }
    };

    // A file name's hash, made here in a few instructions (a walk hashes
    // each name several times): eight bytes at a time (a shorter tail read
    // as two overlapping pieces), each multiplied in, then mixed so that the
    // low bits, the table's index, depend on every byte.
    static std::uint32_t HashOf(std::string_view name) {
        const char* p = name.data();
        std::size_t left = name.size();
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ left;
        const auto take = [&h](std::uint64_t piece) {
            h = (h ^ piece) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        };
        for (; left > 8; left -= 8, p += 8)
            take(Load<std::uint64_t>(p));
        if (left >= 4) {
            take(Load<std::uint32_t>(p) | std::uint64_t{Load<std::uint32_t>(p + left - 4)} << 32);
        } else if (left > 0) {
            const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
            take(byte(p[0]) | byte(p[left / 2]) << 8 | byte(p[left - 1]) << 16);
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<std::uint32_t>(h);
    }
    template <typename Word>
    static Word Load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    std::string_view NameAt(std::uint32_t where) const {
        const char* at = blocks_[where >> kOffsetBits].data() + (where & (kBlockBytes - 1));
        std::uint16_t length;
        std::memcpy(&length, at, sizeof length);
        return {at + sizeof length, length};
    }

    // The slot holding `name`, or the empty slot where it would go.
    std::size_t PlaceOf(std::string_view name, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.Used() || (slot.hash == hash && NameAt(slot.where) == name))
                return i;
        }
    }

    // The slot holding `name`, or kNone.
    std::size_t SlotOf(std::string_view name) const {
        if (slots_.empty())
            return kNone;
        const std::size_t i = PlaceOf(name, HashOf(name));
        return slots_[i].Used() ? i : kNone;
    }

    // Copies `name` into the blocks; returns where it is.
    std::uint32_t Store(std::string_view name) {
        // A file name is at most 255 bytes; the names of one folder stay
        // far below 4 GiB.
        if (name.size() > UINT16_MAX)
            throw std::length_error("name table: name too long");
        const std::size_t room = sizeof(std::uint16_t) + name.size();
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < room) {
            if (blocks_.size() >= kMaxBlocks)
                throw std::length_error("name table: names too long");
            std::size_t size = blocks_.empty()
                                   ? kFirstBlockBytes
                                   : std::min(blocks_.back().capacity() * 2, kBlockBytes);
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(size, room));
        }
        std::string& block = blocks_.back();
        const auto where =
            static_cast<std::uint32_t>(((blocks_.size() - 1) << kOffsetBits) | block.size());
        const auto length = static_cast<std::uint16_t>(name.size());
        block.append(reinterpret_cast<const char*>(&length), sizeof length);
        block.append(name);  // within its capacity: the block never moves
        return where;
    }

    // The slot of `name`, taking an empty one where needed.
    std::size_t Claim(std::string_view name) {
        if ((used_ + 1) * 2 > slots_.size())
            Grow();
        const std::uint32_t hash = HashOf(name);
        const std::size_t i = PlaceOf(name, hash);
        if (!slots_[i].Used()) {
            slots_[i].where = Store(name);
            slots_[i].hash = hash;
            ++used_;
        }
        return i;
    }

    // Keeps the table at most half full.
    void Grow() {
        auto oldSlots = std::move(slots_);
        auto oldValues = std::move(values_);
        const std::size_t size = oldSlots.empty() ? 64 : oldSlots.size() * 2;
        slots_.assign(size, Slot{});
        values_.assign(size, Value{});
        const std::size_t mask = size - 1;
        for (std::size_t j = 0; j < oldSlots.size(); ++j) {
            const Slot& slot = oldSlots[j];
            if (!slot.Used())
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].Used())
                i = (i + 1) & mask;
            slots_[i] = slot;
            values_[i] = std::move(oldValues[j]);
        }
    }

    // Blocks of names, each [length: 2 bytes][bytes]; a block is made with
    // its capacity and only appended to within it, so its bytes never move.
    // A removed name's bytes stay where they are.
    std::vector<std::string> blocks_;
    std::vector<Slot, platform::LargeArrayAllocator<Slot>> slots_;
    std::vector<Value, platform::LargeArrayAllocator<Value>> values_;  // beside slots_, one a slot
    std::size_t used_ = 0;                                             // names held
};

}  // namespace korimba
