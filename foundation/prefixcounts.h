// Counts kept at places 0..size-1 with their running totals (a binary indexed tree): how many lie
// before a place, and which place has a given number before it, each in a logarithmic number of
// steps however many places there are. Callers use it to follow places in a list as items leave
// or come back, without walking the list for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexa {

class PrefixCounts {
public:
    // Every place starts at `initial` (0 or 1).
    explicit PrefixCounts(size_t size, int32_t initial = 0) : tree_(size + 1, 0) {
        if (initial)
            for (size_t i = 1; i < tree_.size(); ++i) tree_[i] = initial * int32_t(i & (~i + 1));
        top_ = 1;
        while (top_ * 2 <= size) top_ *= 2;
    }

    void Add(size_t place, int32_t delta) {
        for (size_t i = place + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    // The total of the places before `place` (all of them when it is past the end).
    int32_t Before(size_t place) const {
        int32_t total = 0;
        for (size_t i = place < tree_.size() ? place : tree_.size() - 1; i > 0; i -= i & (~i + 1))
            total += tree_[i];
        return total;
    }
    // The first place whose own count is 1 with `n` before it, for counts of 0 and 1; the size
    // when there is none.
    size_t Nth(int32_t n) const {
        size_t place = 0;
        for (size_t step = top_; step; step /= 2) {
            if (place + step < tree_.size() && tree_[place + step] <= n) {
                place += step;
                n -= tree_[place];
            }
        }
        return place;
    }

private:
    std::vector<int32_t> tree_;
    size_t top_ = 1;
};

}  // namespace plexa
