// A table from addresses to small numbers, for work over thousands of items at once (an undo
// taking them out of a list, say): one block of slots, probed linearly, at most half full, so that
// filling it allocates once and a look-up reads one or two neighbouring slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexa {

class PointerIndex {
public:
    // Room for `count` addresses.
    explicit PointerIndex(size_t count) {
        size_t slots = 16;
        while (slots < 2 * count) slots *= 2;
        slots_.assign(slots, Slot{});
        mask_ = slots - 1;
    }
    // Adds the address (not null) with its number; false when it is there already (kept as it was)
    // or when the table already holds as many addresses as it was made for.
    bool Add(const void* key, uint32_t value) {
        if (2 * (count_ + 1) > slots_.size()) return false;
        for (size_t i = Start(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.key) {
                slot = {key, value};
                ++count_;
                return true;
            }
            if (slot.key == key) return false;
        }
    }
    // The address's number, or null when the address is not in the table.
    const uint32_t* Find(const void* key) const {
        if (!key) return nullptr;
        for (size_t i = Start(key);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.key) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    bool Contains(const void* key) const { return Find(key) != nullptr; }
    size_t size() const { return count_; }

private:
    struct Slot {
        const void* key = nullptr;
        uint32_t value = 0;
    };
    size_t Start(const void* key) const {
        uint64_t x = reinterpret_cast<uintptr_t>(key);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return size_t(x) & mask_;
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, count_ = 0;
};

}  // namespace plexa
