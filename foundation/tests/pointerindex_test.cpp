#include "foundation/pointerindex.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plexa
