// LL lists over each kind of item (pointers, fixed-size blocks, handles): order of insertion,
// positions, removal with and without freeing, and the free procedure.
#include "foundation/ll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace plexa {
namespace {

struct Kind {
    const char* name;
    uint32_t flags;
};
// GoogleTest finds this overload by its name and argument type and uses it to show the parameter
// in failure messages.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }
const Kind kKinds[] = {{"pointers", 0}, {"fixed-size", kLLFixedSize}, {"handles", kLLHandles},
                       {"own-pool header", kLLOwnPool}};

constexpr uint32_t kItemSize = 24;

// The item's value lives after its link (in the handle's data for handle lists).
int32_t& Value(const LinkListHeader* list, void* item) {
    // A handle item points to a pointer to its data, so it takes one more dereference than a plain
    // block to reach the link and the value behind it.
    char* data = (LLFlags(list) & kLLHandles) ? *static_cast<Handle>(item) : static_cast<char*>(item);
    return *reinterpret_cast<int32_t*>(data + sizeof(void*));
}

// This follows the links and does not look at the list's count, so the tests check the count
// separately.
std::vector<int32_t> Values(const LinkListHeader* list) {
    std::vector<int32_t> out;
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) out.push_back(Value(list, item));
    return out;
}

// Shared by the whole suite, so SetUp empties it before a test starts.
std::vector<int32_t> gFreed;
// The value is read from the item, so the list must call this while the item's memory is still
// intact.
void RecordFree(LinkListHeader* list, void* item, void*, uint32_t) { gFreed.push_back(Value(list, item)); }

class LLTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // Only the fixed-size kind gets a pool, and its block size must be set before the list
        // allocates items from it. The other kinds pass a null pool to LLCreate.
        if (GetParam().flags & kLLFixedSize) {
            pool_ = CreatePool(4096);
            ASSERT_NE(pool_, nullptr);
            ASSERT_TRUE(MemPoolSetBlockSizeFS(pool_, kItemSize));
        }
        list_ = LLCreate(pool_, kItemSize, GetParam().flags);
        ASSERT_NE(list_, nullptr);
        LLSetFreeProc(list_, RecordFree);
        gFreed.clear();
    }
    void TearDown() override {
        // The list goes before the pool, because the pool supplies the memory its items live in.
        LLDispose(list_, true);
        if (pool_) MemPoolFree(pool_);
    }
    // The new item is not linked yet. A test has to put it in the list for LLDispose in TearDown
    // to reach it.
    void* Make(int32_t value) {
        void* item = LLAlloc(list_);
        Value(list_, item) = value;
        return item;
    }

    MemPool pool_ = nullptr;
    LinkListHeader* list_ = nullptr;
};

TEST_P(LLTest, PushOrderAndReverse) {
    for (int32_t v : {1, 2, 3}) LLPush(list_, Make(v));
    EXPECT_EQ(Values(list_), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(list_->count, 3u);
    void* first = LLReverse(list_);
    EXPECT_EQ(first, LLFirst(list_));
    EXPECT_EQ(Values(list_), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Value(list_, LLLast(list_)), 3);
}

TEST_P(LLTest, InsertAtPositions) {
    LLAppend(list_, Make(10));
    LLAppend(list_, Make(20));
    // Starting from 10, 20, the first three steps give 0, 10, 20, 30, 40, and the fourth puts 5 at
    // index 1. Index 5 appended when the list had two items, but now that it has six the same
    // index puts 25 in front of 40.
    const struct { int32_t index, value; } steps[] = {{5, 30}, {-1, 40}, {0, 0}, {1, 5}, {5, 25}};
    for (const auto& s : steps) LLInsertAt(list_, s.index, Make(s.value));
    // 5 on a list of 2 and -1 append; 0 goes first; 1 after the first; 5 (count - 1) after index 4.
    EXPECT_EQ(Values(list_), (std::vector<int32_t>{0, 5, 10, 20, 30, 25, 40}));
    EXPECT_EQ(LLGetLinkPosition(list_, LLGetIndexedLink(list_, 3)), 3);
    // Seven items have indexes 0 to 6, so 7 is the first one outside the list.
    EXPECT_EQ(LLGetIndexedLink(list_, 7), nullptr);
    void* fresh = LLInsert(list_, nullptr, nullptr);  // a zero-filled new item at the head
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Value(list_, fresh), 0);
    EXPECT_EQ(list_->count, 8u);
}

TEST_P(LLTest, RemoveAndFree) {
    void* a = LLAppend(list_, Make(1));
    void* b = LLAppend(list_, Make(2));
    void* c = LLAppend(list_, Make(3));
    void* stray = Make(9);
    EXPECT_FALSE(LLRemoveOrFree(list_, stray, nullptr, false));
    EXPECT_EQ(LLGetLinkPosition(list_, stray), -1);
    EXPECT_EQ(list_->count, 3u);
    // The search starts after the hint: a hint past the item misses it.
    EXPECT_FALSE(LLRemoveOrFree(list_, a, b, false));
    // The search begins behind a, so it still meets c. With free set, the item also goes through
    // RecordFree.
    EXPECT_TRUE(LLRemoveOrFree(list_, c, a, true));
    EXPECT_EQ(gFreed, (std::vector<int32_t>{3}));
    // A null hint starts the search at the head, which is the only way to find the first item. It
    // is removed without freeing, so a stays usable and is pushed again below.
    EXPECT_TRUE(LLRemoveOrFree(list_, a, nullptr, false));
    EXPECT_EQ(Values(list_), (std::vector<int32_t>{2}));
    LLPush(list_, a);
    EXPECT_EQ(LLPop(list_, false), a);
    // A pop that frees returns null because there is no item left to hand out. Null therefore does
    // not mean the list was empty, though the pop of an empty list further down gives null as
    // well.
    EXPECT_EQ(LLPop(list_, true), nullptr);  // b, freed
    EXPECT_EQ(gFreed, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(LLFirst(list_), nullptr);
    EXPECT_EQ(list_->count, 0u);
    EXPECT_EQ(LLPop(list_, true), nullptr);
    LLPush(list_, a);
    LLPush(list_, stray);
    LLRemoveOrFreeAll(list_, true);
    // The last two pushes left stray in front of a, and freeing runs from the head, so 9 is
    // recorded before 1.
    EXPECT_EQ(gFreed, (std::vector<int32_t>{3, 2, 9, 1}));
    EXPECT_EQ(list_->count, 0u);
}

// Appends go to the end, and the last item is the model's, however the list changed since the
// last one: its last, first or a middle item removed, the list reversed, emptied, pushed to or
// inserted into, and another list appended to between.
TEST_P(LLTest, AppendsFollowEveryChangeOfTheEnd) {
    LinkListHeader* other = LLCreate(pool_, kItemSize, GetParam().flags);
    ASSERT_NE(other, nullptr);
    std::vector<int32_t> model;
    int32_t next = 0;
    uint32_t others = 0;
    auto append = [&] {
        LLAppend(list_, Make(next));
        model.push_back(next++);
    };
    // Each step appends first, so the list has at least one item when the switch removes
    // something. The model gets the same change, and both contents and last item are compared
    // after every step.
    for (int step = 0; step < 400; step++) {
        append();
        switch (step % 9) {
            case 1:
                LLRemoveOrFree(list_, LLLast(list_), nullptr, true);
                model.pop_back();
                break;
            case 2:
                // With more than two items, index 1 is neither the first nor the last, so this
                // removes from the middle.
                if (model.size() > 2) {
                    LLRemoveOrFree(list_, LLGetIndexedLink(list_, 1), nullptr, true);
                    model.erase(model.begin() + 1);
                }
                break;
            case 3:
                LLReverse(list_);
                std::reverse(model.begin(), model.end());
                break;
            case 4:
                LLPush(list_, Make(next));
                model.insert(model.begin(), next++);
                break;
            case 5: {
                void* item = LLAlloc(other);
                // Values in the main list count up from 0, so a -1 showing up there would reveal
                // an item that belongs to the other list.
                Value(other, item) = -1;
                LLAppend(other, item);
                ++others;
                break;
            }
            case 6:
                // Both inserts use half the size from before the insertion, since the model only
                // grows after the list has changed.
                LLInsertAt(list_, int32_t(model.size() / 2), Make(next));
                model.insert(model.begin() + ptrdiff_t(model.size() / 2), next++);
                break;
            case 7:
                // 63 is a multiple of 9, so this holds on every seventh visit to the case: steps
                // 7, 70, 133 and so on. On the other visits the step is a plain append, which lets
                // the list grow in between.
                if (step % 63 == 7) {
                    LLRemoveOrFreeAll(list_, true);
                    model.clear();
                }
                break;
            case 8:
                // Every third visit pops the head. At step 8, right after the clearing at step 7,
                // the list holds one item, so this pop empties it too.
                if (step % 27 == 8) {
                    LLPop(list_, true);
                    model.erase(model.begin());
                }
                break;
            default: break;
        }
        ASSERT_EQ(Values(list_), model) << "step " << step;
        void* last = LLLast(list_);
        // -1 stands for an empty list on both sides. The check for empty must come first, as
        // back() on an empty vector is undefined.
        ASSERT_EQ(last ? Value(list_, last) : -1, model.empty() ? -1 : model.back()) << "step " << step;
    }
    EXPECT_EQ(other->count, others);
    LLDispose(other, true);
}

TEST_P(LLTest, EnumStopsWhenAsked) {
    for (int32_t v : {1, 2, 3, 4}) LLAppend(list_, Make(v));
    struct Walk { std::vector<int32_t> seen; int32_t stopAt; } walk{{}, 3};
    // The lambda captures nothing, so its state travels through the value pointer. Returning true
    // ends the walk.
    auto proc = [](LinkListHeader* list, void* item, void* value) {
        auto* w = static_cast<Walk*>(value);
        w->seen.push_back(Value(list, item));
        return Value(list, item) == w->stopAt;
    };
    // The item that asks to stop has already been seen, so the walk records 1, 2, 3 and leaves out
    // 4. The result tells whether it was stopped: with 99, which matches no item, it runs to the
    // end and returns false.
    EXPECT_TRUE(LLEnum(list_, proc, &walk));
    EXPECT_EQ(walk.seen, (std::vector<int32_t>{1, 2, 3}));
    walk = {{}, 99};
    EXPECT_FALSE(LLEnum(list_, proc, &walk));
    EXPECT_EQ(walk.seen.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LLTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "own-pool header" becomes "own_pool_header".
                             for (char& ch : name) if (!isalnum(uint8_t(ch))) ch = '_';
                             return name;
                         });

TEST(LLCreateTest, RefusesItemsTooSmallForTheirLink) {
    // Where pointers take eight bytes, four cannot hold the link that sits at the start of an
    // item. A handle list is refused in the same way for size 0.
    EXPECT_EQ(LLCreate(nullptr, 4, 0), nullptr);
    EXPECT_EQ(LLCreate(nullptr, 0, kLLHandles), nullptr);
    EXPECT_EQ(LLFirst(nullptr), nullptr);
}

}  // namespace
}  // namespace plexa
