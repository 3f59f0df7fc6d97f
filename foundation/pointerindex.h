// Tables of addresses or serial numbers for work over thousands of items at once (an undo taking
// them out of a list, the kept set of a sheet's selected items, the symbols of a sheet by serial):
// one block of slots, probed linearly, at most half full, so that filling one allocates seldom and
// a look-up reads one or two neighbouring slots, where a node-based table allocates a node per
// entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace plexa {

// The bits of a key mixed, so that keys alike in their low bits (addresses of one allocator,
// serial numbers shifted above a small number) spread over a table's slots.
inline uint64_t MixKeyBits(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

// The first slot to probe for an address, in a table of mask + 1 slots.
inline size_t PointerSlot(const void* key, size_t mask) {
    return size_t(MixKeyBits(reinterpret_cast<uintptr_t>(key))) & mask;
}

// The slots for `count` entries: a power of two, at least twice the count.
inline size_t SlotsFor(size_t count) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
}

// Moves the used slots of a table keyed by hash into `size` slots (a power of two), each at the
// first free slot from its hash on. A slot holds `hash` and `entry`, 0 when it is free.
template <typename Slot>
void RehashSlots(std::vector<Slot>* slots, size_t size) {
    std::vector<Slot> old(size);
    old.swap(*slots);
    const size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (!slot.entry) continue;
        size_t i = slot.hash & mask;
        while ((*slots)[i].entry) i = (i + 1) & mask;
        (*slots)[i] = slot;
    }
}

// Whether the entry at slot `at` of a linearly probed table, whose first slot to probe is `home`,
// stays where it is when slot `hole` before it in its run is emptied: it does when its home lies
// after the hole (up to the entry, the run wrapping round the table's end), since a probe for it
// then never passes the hole. Otherwise it moves back into the hole.
inline bool StaysAfterHole(size_t home, size_t hole, size_t at) {
    return hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
}

// Values by key in one block of slots probed linearly, at most half full, from which entries
// also go. A value moves when others come or go: hold no reference to one across such a change.
template <typename Key, typename Value, typename Hash>
class FlatMap {
public:
    // The key's value, made (value-initialised) when the key was not there.
    Value& operator[](const Key& key) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        size_t i = Home(key);
        for (; slots_[i].used; i = (i + 1) & mask_)
            if (slots_[i].key == key) return slots_[i].value;
        slots_[i].used = true;
        slots_[i].key = key;
        ++count_;
        return slots_[i].value;
    }
    // The key's value, or null when the key is not there.
    const Value* Find(const Key& key) const {
        if (!count_) return nullptr;
        for (size_t i = Home(key); slots_[i].used; i = (i + 1) & mask_)
            if (slots_[i].key == key) return &slots_[i].value;
        return nullptr;
    }
    Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    // False when the key was not there.
    bool Erase(const Key& key) {
        if (!count_) return false;
        size_t i = Home(key);
        for (; !(slots_[i].used && slots_[i].key == key); i = (i + 1) & mask_)
            if (!slots_[i].used) return false;
        for (size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            if (StaysAfterHole(Home(slots_[j].key), i, j)) continue;
            slots_[i].key = slots_[j].key;
            slots_[i].value = std::move(slots_[j].value);
            i = j;
        }
        slots_[i] = Slot{};
        --count_;
        return true;
    }
    // Empties the table, keeping its room.
    void Clear() {
        for (Slot& slot : slots_)
            if (slot.used) slot = Slot{};
        count_ = 0;
    }
    size_t size() const { return count_; }
    // Calls f(key, value) for each entry, in no particular order; f changes no entry's presence.
    template <typename F>
    void ForEach(F&& f) {
        for (Slot& slot : slots_)
            if (slot.used) f(std::as_const(slot.key), slot.value);
    }
    template <typename F>
    void ForEach(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.used) f(slot.key, slot.value);
    }

private:
    struct Slot {
        Value value{};  // first: a small key then packs beside the flag
        Key key{};
        bool used = false;
    };
    size_t Home(const Key& key) const { return Hash()(key) & mask_; }
    void Grow() {
        std::vector<Slot> old(std::max<size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (Slot& slot : old) {
            if (!slot.used) continue;
            size_t i = Home(slot.key);
            while (slots_[i].used) i = (i + 1) & mask_;
            slots_[i] = std::move(slot);
        }
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, count_ = 0;
};

// Values by key, each made (value-initialised) when its key is first asked for, and never moved
// while others come: one block of slots probed linearly, each slot holding a key's hash and its
// place among the keys, the keys and values kept in order of arrival beside it. Where a hashed map
// of nodes allocates one per key and chases a bucket list per look-up, this allocates seldom and
// reads one or two neighbouring slots.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class FlatTable {
public:
    explicit FlatTable(size_t count = 0) : slots_(SlotsFor(count)) {}
    Value& operator[](const Key& key) {
        if (2 * (entries_.size() + 1) > slots_.size()) RehashSlots(&slots_, slots_.size() * 2);
        const uint32_t hash = HashOf(key);
        const size_t i = Probe(key, hash);
        if (slots_[i].entry) return entries_[slots_[i].entry - 1].second;
        entries_.emplace_back(key, Value{});
        slots_[i] = Slot{hash, uint32_t(entries_.size())};
        return entries_.back().second;
    }
    // The key's value, or null when it was never asked for.
    const Value* Find(const Key& key) const {
        const size_t i = Probe(key, HashOf(key));
        return slots_[i].entry ? &entries_[slots_[i].entry - 1].second : nullptr;
    }
    Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    size_t size() const { return entries_.size(); }
    // Calls f(key, value) for each entry, in order of arrival.
    template <typename F>
    void ForEach(F&& f) const {
        for (const auto& [key, value] : entries_) f(key, value);
    }

private:
    // Eight bytes, so that a table's slots take half the cache lines they would with a whole word
    // each: a look-up's first read is a slot, and on a large table most reads miss the cache.
    struct Slot {
        uint32_t hash = 0;   // the low bits of the key's hash
        uint32_t entry = 0;  // the key's place in entries_ plus one; none: the slot is free
    };
    static uint32_t HashOf(const Key& key) { return uint32_t(Hash()(key)); }
    // The key's slot, or the free slot where it goes.
    size_t Probe(const Key& key, uint32_t hash) const {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].entry && !(slots_[i].hash == hash && entries_[slots_[i].entry - 1].first == key)) i = (i + 1) & mask;
        return i;
    }
    std::vector<Slot> slots_;
    std::deque<std::pair<Key, Value>> entries_;
};

// The hash of an address for a FlatTable: its bits mixed, since addresses of one allocator share
// their low bits.
struct AddressHash {
    size_t operator()(const void* key) const { return PointerSlot(key, ~size_t(0)); }
};

// The hash of a number for a FlatTable: its bits mixed.
struct NumberHash {
    size_t operator()(uint64_t key) const { return size_t(MixKeyBits(key)); }
};

// A set of addresses (never null) that grows as they come.
class PointerSet {
public:
    // False when the address is there already (or is null).
    bool Insert(const void* key) {
        if (!key) return false;
        if (2 * (count_ + 1) > slots_.size()) Grow();
        size_t i = PointerSlot(key, mask_);
        for (; slots_[i]; i = (i + 1) & mask_)
            if (slots_[i] == key) return false;
        slots_[i] = key;
        ++count_;
        return true;
    }
    // False when the address was not there.
    bool Erase(const void* key) {
        if (!count_ || !key) return false;
        size_t i = PointerSlot(key, mask_);
        for (; slots_[i] != key; i = (i + 1) & mask_)
            if (!slots_[i]) return false;
        // The addresses after the hole in its run move back into it unless they stay.
        for (size_t j = (i + 1) & mask_; slots_[j]; j = (j + 1) & mask_) {
            if (StaysAfterHole(PointerSlot(slots_[j], mask_), i, j)) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = nullptr;
        --count_;
        return true;
    }
    bool Contains(const void* key) const {
        if (!count_ || !key) return false;
        for (size_t i = PointerSlot(key, mask_); slots_[i]; i = (i + 1) & mask_)
            if (slots_[i] == key) return true;
        return false;
    }
    // Empties the set, keeping its room.
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), nullptr);
        count_ = 0;
    }
    size_t size() const { return count_; }

private:
    void Grow() {
        std::vector<const void*> old(std::max<size_t>(16, slots_.size() * 2), nullptr);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const void* key : old)
            if (key) Insert(key);
    }
    std::vector<const void*> slots_;
    size_t mask_ = 0, count_ = 0;
};

// Addresses with a number each, for a count known when it is made.
class PointerIndex {
public:
    // Room for `count` addresses.
    explicit PointerIndex(size_t count) {
        slots_.assign(SlotsFor(count), Slot{});
        mask_ = slots_.size() - 1;
    }
    // Adds the address with its number; false when it is there already (kept as it was), when it
    // is null, or when the table already holds as many addresses as it was made for.
    bool Add(const void* key, uint32_t value) {
        if (!key || 2 * (count_ + 1) > slots_.size()) return false;
        for (size_t i = PointerSlot(key, mask_);; i = (i + 1) & mask_) {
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
        for (size_t i = PointerSlot(key, mask_);; i = (i + 1) & mask_) {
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
    std::vector<Slot> slots_;
    size_t mask_ = 0, count_ = 0;
};

// The first slot to probe for a serial number. Numbers are given in turn, and a walk over a
// sheet's items asks for them in much that order: the numbers of one run of kSerialRun take
// neighbouring slots, so that such a walk reads the table onwards a few cache lines at a time
// rather than one line per number at random. The runs are placed by their mixed number, so that
// numbers far apart (multiples of a power of two) spread as well as close ones.
constexpr uint32_t kSerialRunBits = 4, kSerialRun = 1u << kSerialRunBits;
inline size_t SerialSlot(uint32_t serial, size_t mask) {
    uint32_t x = serial >> kSerialRunBits;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return (size_t(x) << kSerialRunBits | (serial & (kSerialRun - 1))) & mask;
}

// The hash of a serial number for a FlatTable or FlatMap: the slots of SerialSlot, so that numbers
// given in turn, asked for in turn, read neighbouring slots.
struct SerialHash {
    size_t operator()(uint32_t serial) const { return SerialSlot(serial, ~size_t(0)); }
};

// Serial numbers with an item each (never null), growing as they come.
template <typename T>
class SerialTable {
public:
    // Empties the table and makes room for `count` numbers.
    void Reset(size_t count) {
        slots_.assign(SlotsFor(count), Slot{});
        count_ = 0;
    }
    // Gives the number its item unless it has one already (then false, the first kept).
    bool Add(uint32_t serial, T* item) {
        Slot& slot = SlotFor(serial);
        if (slot.item) return false;
        slot = {serial, item};
        ++count_;
        return true;
    }
    // Gives the number its item, whatever it had.
    void Set(uint32_t serial, T* item) {
        Slot& slot = SlotFor(serial);
        if (!slot.item) ++count_;
        slot = {serial, item};
    }
    // The number's item, null when it has none.
    T* Find(uint32_t serial) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = SerialSlot(serial, mask); slots_[i].item; i = (i + 1) & mask)
            if (slots_[i].serial == serial) return slots_[i].item;
        return nullptr;
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        uint32_t serial = 0;
        T* item = nullptr;  // none: the slot is free
    };
    // The number's slot, or the free one where it goes, the table grown first when it would be
    // more than half full.
    Slot& SlotFor(uint32_t serial) {
        if (2 * (count_ + 1) > slots_.size()) {
            std::vector<Slot> old(std::max<size_t>(16, slots_.size() * 2));
            old.swap(slots_);
            for (const Slot& slot : old)
                if (slot.item) Probe(slot.serial) = slot;
        }
        return Probe(serial);
    }
    Slot& Probe(uint32_t serial) {
        const size_t mask = slots_.size() - 1;
        size_t i = SerialSlot(serial, mask);
        while (slots_[i].item && slots_[i].serial != serial) i = (i + 1) & mask;
        return slots_[i];
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace plexa
