// A table from file names to small values, for folders of many files: the
// names sit back to back in one buffer and are found through an
// open-addressing table, so 100,000 names cost a few allocations, not
// 100,000. Names match byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
        if (slots_.empty())
            return nullptr;
        const Slot& slot = slots_[SlotOf(name, HashOf(name))];
        return slot.used && slot.live ? &slot.value : nullptr;
    }
    // The name as the table holds it that `name` finds (here the same
    // bytes), or nullopt where the table does not hold it.
    std::optional<std::string_view> HeldName(std::string_view name) const {
        if (slots_.empty())
            return std::nullopt;
        const Slot& slot = slots_[SlotOf(name, HashOf(name))];
        if (!slot.used || !slot.live)
            return std::nullopt;
        return std::string_view(names_.data() + slot.offset, slot.length);
    }
    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }

    // Holds `value` for `name` from now on.
    void Set(std::string_view name, const Value& value) {
        Slot& slot = Claim(name);
        slot.value = value;
        if (!slot.live)
            ++live_;
        slot.live = true;
    }
    // Forgets `name`; returns its value, or nullopt-like false where it was
    // not held.
    bool Remove(std::string_view name, Value* removed = nullptr) {
        if (slots_.empty())
            return false;
        Slot& slot = slots_[SlotOf(name, HashOf(name))];
        if (!slot.used || !slot.live)
            return false;
        if (removed)
            *removed = slot.value;
        slot.live = false;
        --live_;
        return true;
    }

    // Calls `visit(std::string_view name, const Value& value)` for every
    // name held, in no particular order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Slot& slot : slots_) {
            if (slot.used && slot.live)
                visit(std::string_view(names_.data() + slot.offset, slot.length), slot.value);
        }
    }

  private:
    struct Slot {
        std::uint32_t offset = 0;  // into names_
        std::uint32_t hash = 0;
        std::uint16_t length = 0;
        bool used = false;  // false: an empty slot
        bool live = false;  // false: the name was removed
        Value value{};
    };

    static std::uint32_t HashOf(std::string_view name) {
        const std::size_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    // The slot holding `name`, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const {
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

    // The slot of `name`, taking an empty one (not yet live) where needed.
    Slot& Claim(std::string_view name) {
        if ((used_ + 1) * 2 > slots_.size())
            Grow();
        const std::uint32_t hash = HashOf(name);
        Slot& slot = slots_[SlotOf(name, hash)];
        if (!slot.used) {
            // A file name is at most 255 bytes; the names of one folder stay
            // far below 4 GiB.
            if (name.size() > UINT16_MAX || names_.size() + name.size() > UINT32_MAX)
                throw std::length_error("name table: names too long");
            slot.offset = static_cast<std::uint32_t>(names_.size());
            slot.length = static_cast<std::uint16_t>(name.size());
            slot.hash = hash;
            slot.used = true;
            names_.append(name);
            ++used_;
        }
        return slot;
    }

    // Keeps the table at most half full; removed names are dropped.
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        used_ = 0;
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.used || !slot.live)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].used)
                i = (i + 1) & mask;
            slots_[i] = slot;
            ++used_;
        }
    }

    std::string names_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;  // slots holding a name, removed ones included
    std::size_t live_ = 0;  // names held
};

}  // namespace korimba
