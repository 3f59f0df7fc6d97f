#include "foundation/pointerindex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plexa {
namespace {

TEST(PointerIndex, FindsWhatWasAddedAndRefusesASecondAddOrMoreThanItsRoom) {
    std::vector<int> items(1000);
    PointerIndex index(items.size());
    for (size_t i = 0; i < items.size(); ++i) ASSERT_TRUE(index.Add(&items[i], uint32_t(i)));
    EXPECT_EQ(index.size(), items.size());
    // Neighbouring addresses (8 bytes apart here, as list nodes often are) land all over the table.
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t* found = index.Find(&items[i]);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, i);
    }
    EXPECT_FALSE(index.Add(&items[7], 99));  // there already: kept as it was
    EXPECT_EQ(*index.Find(&items[7]), 7u);
    int other = 0;
    EXPECT_FALSE(index.Contains(&other));
    EXPECT_FALSE(index.Contains(nullptr));
    EXPECT_FALSE(index.Add(nullptr, 1));
    // Made for 1,000: the table has 2,048 slots and takes 1,024 addresses at most.
    std::vector<int> more(100);
    size_t taken = 0;
    for (int& m : more) taken += index.Add(&m, 0);
    EXPECT_EQ(taken, 24u);
    EXPECT_EQ(index.size(), 1024u);
}

TEST(PointerIndex, AnEmptyIndexFindsNothing) {
    PointerIndex index(0);
    int item = 0;
    EXPECT_FALSE(index.Contains(&item));
    EXPECT_TRUE(index.Add(&item, 3));
    EXPECT_EQ(*index.Find(&item), 3u);
}

// Inserts and erases at random among addresses a few bytes apart, checked against the standard
// set after each step: an erase that left a hole in a run would hide the addresses after it.
TEST(PointerSet, AgreesWithTheStandardSetThroughInsertsErasesAndClears) {
    std::vector<char> bytes(3000);
    std::unordered_set<const void*> expected;
    PointerSet set;
    std::mt19937 random(7);
    for (int step = 0; step < 60000; ++step) {
        const void* key = &bytes[random() % bytes.size()];
        const unsigned what = random() % 100;
        if (step % 20000 == 19999) {
            set.Clear();
            expected.clear();
        } else if (what < 55) {
            ASSERT_EQ(set.Insert(key), expected.insert(key).second) << step;
        } else {
            ASSERT_EQ(set.Erase(key), expected.erase(key) == 1) << step;
        }
        ASSERT_EQ(set.size(), expected.size()) << step;
        if (step % 1000 == 0) {
            for (const char& b : bytes) ASSERT_EQ(set.Contains(&b), expected.count(&b) == 1) << step;
        }
    }
    for (const char& b : bytes) EXPECT_EQ(set.Contains(&b), expected.count(&b) == 1);
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Erase(nullptr));
    EXPECT_FALSE(set.Contains(nullptr));
}

// Three keys to a home slot, counted down from the table's last slot, so that runs wrap round its
// end and an erase shifts entries back across it.
struct ClumpedAtTheEnd {
    size_t operator()(uint32_t key) const { return ~size_t(0) - key / 3; }
};

// Values that own memory, so that an entry moved the wrong way is caught as a wrong value or a
// use after its move.
template <typename Hash>
void CheckFlatMapAgainstTheStandardMap(uint32_t keys, uint32_t seed) {
    std::unordered_map<uint32_t, std::vector<uint32_t>> expected;
    FlatMap<uint32_t, std::vector<uint32_t>, Hash> map;
    std::mt19937 random(seed);
    for (int step = 0; step < 40000; ++step) {
        const uint32_t key = uint32_t(random() % keys);
        const unsigned what = random() % 100;
        if (step % 15000 == 14999) {
            map.Clear();
            expected.clear();
        } else if (what < 50) {
            map[key].push_back(uint32_t(step));
            expected[key].push_back(uint32_t(step));
        } else {
            ASSERT_EQ(map.Erase(key), expected.erase(key) == 1) << step;
        }
        ASSERT_EQ(map.size(), expected.size()) << step;
        if (step % 500 == 0) {
            for (uint32_t k = 0; k < keys; ++k) {
                auto found = expected.find(k);
                const std::vector<uint32_t>* value = map.Find(k);
                ASSERT_EQ(value != nullptr, found != expected.end()) << step << " " << k;
                if (value) {
                    ASSERT_EQ(*value, found->second) << step << " " << k;
                }
            }
        }
    }
    size_t visited = 0;
    map.ForEach([&](uint32_t key, const std::vector<uint32_t>& value) {
        ++visited;
        EXPECT_EQ(value, expected[key]);
    });
    EXPECT_EQ(visited, expected.size());
}

TEST(FlatMap, AgreesWithTheStandardMapThroughInsertsErasesAndClears) {
    CheckFlatMapAgainstTheStandardMap<NumberHash>(3000, 11);
    CheckFlatMapAgainstTheStandardMap<ClumpedAtTheEnd>(200, 12);
    const FlatMap<uint32_t, int, NumberHash> empty;
    EXPECT_EQ(empty.Find(0), nullptr);
    FlatMap<uint32_t, int, NumberHash> none;
    EXPECT_FALSE(none.Erase(0));
}

// Serial numbers close together and far apart (multiples of a power of two), grown from empty:
// Add keeps a number's first item, Set replaces it, Reset empties the table.
TEST(SerialTable, KeepsTheFirstItemOfANumberUntilSetAndEmptiesOnReset) {
    std::vector<int> items(4000);
    SerialTable<int> table;
    EXPECT_EQ(table.Find(7), nullptr);
    auto serial = [](size_t i) { return i % 2 ? uint32_t(i) << 17 : uint32_t(i); };
    for (size_t i = 0; i < items.size(); ++i) ASSERT_TRUE(table.Add(serial(i), &items[i]));
    EXPECT_EQ(table.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(table.Find(serial(i)), &items[i]) << i;
    EXPECT_EQ(table.Find(1), nullptr);
    int other = 0;
    EXPECT_FALSE(table.Add(serial(10), &other));
    EXPECT_EQ(table.Find(serial(10)), &items[10]);
    table.Set(serial(10), &other);
    EXPECT_EQ(table.Find(serial(10)), &other);
    EXPECT_EQ(table.size(), items.size());
    table.Reset(10);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.Find(serial(10)), nullptr);
}

// Keys asked for at random, grown from a table made for none: each key keeps one value, made on
// first asking and never moved while the table grows (a value held across growth stays the one
// the table gives), and Find sees only keys asked for.
TEST(FlatTable, KeepsOneValueInPlacePerKeyWhileItGrows) {
    FlatTable<std::string, int> table;
    std::unordered_map<std::string, int> expected;
    int& first = table["R1"];
    first = 7;
    expected["R1"] = 7;
    std::mt19937 random(11);
    for (int step = 0; step < 20000; ++step) {
        const std::string key = (random() % 2 ? "R" : "C") + std::to_string(random() % 5000);
        table[key] += 1;
        expected[key] += 1;
    }
    EXPECT_EQ(&table["R1"], &first);
    EXPECT_EQ(table.size(), expected.size());
    for (const auto& [key, value] : expected) {
        const int* found = table.Find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    EXPECT_EQ(table.Find("U1"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);

    // Addresses a few bytes apart, by their mixed bits.
    std::vector<char> bytes(3000);
    FlatTable<const void*, size_t, AddressHash> places(10);
    for (size_t i = 0; i < bytes.size(); ++i) places[&bytes[i]] = i;
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(*places.Find(&bytes[i]), i);
    int other = 0;
    EXPECT_EQ(places.Find(&other), nullptr);
}

}  // namespace
}  // namespace plexa
