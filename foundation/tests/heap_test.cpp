// Pooled heap: edge cases, error reporting, a randomized stress against a reference model, and
// (in the sanitizer build) use-after-free detection inside pools.
#include "foundation/heap.h"
#include "foundation/heap_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "tests/support/testing.h"

namespace plexa {
namespace {

// Error codes in the order in which the handler received them. It is global because the handler is
// a plain function with no way to reach the fixture.
std::vector<int32_t> gErrors;

// Returning 0 declines a retry, so the failing call goes on to return its error value and the test
// can look at both.
int32_t RecordError(MemErrorRecord* error) {
    gErrors.push_back(error->code);
    return 0;
}

// Gives each test a fresh pool and a handler that records errors instead of acting on them. The
// members are public because the checks in the edge case table are lambdas outside the class that
// call Info and LastError.
class HeapTest : public testing::Test {
public:
    // The recorder goes in before the pool is made, so errors from MemPoolInit are recorded as
    // well.
    void SetUp() override {
        gErrors.clear();
        previous_ = MemSetErrorHandler(RecordError);
        pool_ = MemPoolInit(kMemPoolStandardFlags);
        ASSERT_NE(pool_, nullptr);
    }
    // The pool is freed while the recorder is still installed; the earlier handler comes back
    // last, so nothing leaks into other tests.
    void TearDown() override {
        EXPECT_TRUE(MemPoolFree(pool_));
        MemSetErrorHandler(previous_);
    }
    // Reads pool_ at the time of the call, so a test that swaps pool_ gets figures for the swapped
    // pool.
    MemPoolInfoRecord Info() {
        MemPoolInfoRecord info{};
        EXPECT_TRUE(MemPoolInfo(pool_, nullptr, &info));
        return info;
    }
    // Gives 0 when nothing was recorded since the list was last cleared, so a stale code can be
    // mistaken for a new one unless the test clears it first.
    int32_t LastError() const { return gErrors.empty() ? 0 : gErrors.back(); }

    MemPool pool_ = nullptr;
    MemErrorHandler previous_ = nullptr;
};

// One row of the table: the name appears in failure traces, and the check receives the fixture
// together with a pool made for that row.
struct EdgeCase {
    const char* name;
    std::function<void(HeapTest&, MemPool)> check;
};

TEST_F(HeapTest, EdgeCases) {
    const EdgeCase cases[] = {
        {"size 0 is MEM_ALLOC_ZERO",
         [](HeapTest& t, MemPool pool) {
             EXPECT_EQ(MemAllocPtr(pool, 0, 0), nullptr);
             EXPECT_EQ(t.LastError(), MEM_ALLOC_ZERO);
             EXPECT_EQ(MemAlloc(pool, kMemRelocatable, 0), nullptr);
             EXPECT_EQ(t.LastError(), MEM_ALLOC_ZERO);
         }},
        {"246 bytes is small class 30 with 247 usable",
         [](HeapTest& t, MemPool pool) {
             Ptr p = MemAllocPtr(pool, 246, 0);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(MemSizePtr(p), 247u);  // 8 x 30 + 7
             EXPECT_EQ(t.Info().pageKinds, 0u);  // no variable page was made
             EXPECT_TRUE(MemFreePtr(p));
         }},
        {"247 bytes is a variable block",
         [](HeapTest& t, MemPool pool) {
             // The sum works out as 247 + 23 = 270, rounded down to 264, less 16 leaves 248. One
             // byte more than the small case thus moves the block to another kind of page.
             Ptr p = MemAllocPtr(pool, 247, 0);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(MemSizePtr(p), 248u);  // (247 + 23) & ~7 less the 16-byte header
             EXPECT_EQ(t.Info().pageKinds, kMemPlainPages);
             EXPECT_TRUE(MemFreePtr(p));
             EXPECT_EQ(t.Info().pageKinds, 0u);  // the emptied page went back
         }},
        {"page size 65535: 16383 is variable, 16384 gets an external page",
         [](HeapTest& t, MemPool pool) {
             // The call returns the previous page size, 16384, which is what a new pool starts
             // with.
             EXPECT_EQ(MemPoolSetPageSize(pool, 65535), 16384u);
             uint32_t before = t.Info().totalBytes;
             // The limit for variable blocks is a quarter of the page, 65536 / 4 = 16384. Although
             // the size is reported as 65535, the page itself takes a full 65536 bytes.
             Ptr var = MemAllocPtr(pool, 16383, 0);
             ASSERT_NE(var, nullptr);
             EXPECT_EQ(t.Info().totalBytes - before, 65536u);  // one pool page of 64 KB
             Ptr ext = MemAllocPtr(pool, 16384, 0);
             ASSERT_NE(ext, nullptr);
             // An external page costs the requested bytes plus 64 of its own, and freeing it
             // returns exactly that amount.
             EXPECT_EQ(t.Info().totalBytes - before, 65536u + 16384 + 64);
             EXPECT_EQ(MemSizePtr(ext), 16384u);
             EXPECT_TRUE(MemFreePtr(ext));
             EXPECT_TRUE(MemFreePtr(var));
             EXPECT_EQ(t.Info().totalBytes, before);
         }},
        {"page sizes round: 5000 -> 8192, 4000 -> 4096, 70000 -> 65535",
         [](HeapTest& t, MemPool pool) {
             const struct {
                 // Sizes go up to a multiple of 4096 and stop at 65535. The last row leaves the
                 // page size at 16384, which the refused call further down must not change.
                 uint32_t asked, given;
             } sizes[] = {{5000, 8192}, {4000, 4096}, {70000, 65535}, {1, 4096}, {16384, 16384}};
             for (auto s : sizes) {
                 MemPoolSetPageSize(pool, s.asked);
                 EXPECT_EQ(t.Info().pageSize, s.given) << s.asked;
             }
             // 4000 would round to 4096, but a page has to hold at least one block and 64 bytes:
             // 8000 + 64 = 8064. The refusal shows as a return of 0.
             ASSERT_TRUE(MemPoolSetBlockSizeFS(pool, 8000));
             EXPECT_EQ(MemPoolSetPageSize(pool, 4000), 0u);  // below block size + 64: refused
             EXPECT_EQ(t.Info().pageSize, 16384u);
         }},
        {"block size refused once fixed-size pages exist",
         [](HeapTest& t, MemPool pool) {
             // Block sizes round up to a multiple of 8, so 20 becomes 24.
             EXPECT_TRUE(MemPoolSetBlockSizeFS(pool, 20));
             EXPECT_EQ(t.Info().blockSizeFS, 24u);
             EXPECT_FALSE(MemPoolSetBlockSizeFS(pool, 16384));
             EXPECT_EQ(t.LastError(), MEM_BLOCK_TOO_BIG);
             // This allocation makes the first fixed-size page. From here on the block size is
             // frozen, because the blocks of an existing page are already laid out with it.
             Ptr p = MemAllocFS(pool);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(MemSizePtr(p), 24u);
             EXPECT_FALSE(MemPoolSetBlockSizeFS(pool, 32));
             EXPECT_EQ(t.Info().blockSizeFS, 24u);
             EXPECT_TRUE(MemFreePtr(p));
         }},
        {"the 256th lock is refused",
         [](HeapTest& t, MemPool pool) {
             Handle h = MemAlloc(pool, kMemRelocatable, 10);
             ASSERT_NE(h, nullptr);
             // Locking returns the data address, which must not change while the count climbs to
             // its limit of 255.
             for (int i = 0; i < 255; ++i) ASSERT_EQ(MemLock(h), *h);
             EXPECT_EQ(MemLock(h), nullptr);
             EXPECT_EQ(t.LastError(), MEM_LOCK_ERROR);
             // MemUnlock returns the locks that remain, so the answers run from 254 down to 0. One
             // more call has nothing to undo and answers 65535, its error value.
             for (uint32_t i = 255; i-- > 0;) ASSERT_EQ(MemUnlock(h), i);
             EXPECT_EQ(MemUnlock(h), 65535u);
             EXPECT_TRUE(MemFree(h));
         }},
        {"the last block of a fixed-size page deletes it unless below the floor",
         [](HeapTest& t, MemPool pool) {
             uint32_t empty = t.Info().totalBytes;
             Ptr p = MemAllocFS(pool);
             ASSERT_NE(p, nullptr);
             uint32_t withPage = t.Info().totalBytes;
             EXPECT_EQ(withPage - empty, 16384u);
             EXPECT_TRUE(MemFreePtr(p));
             EXPECT_EQ(t.Info().totalBytes, empty);
             EXPECT_EQ(t.Info().pageKinds, 0u);
             p = MemAllocFS(pool);
             // With the floor at the current total, giving the page back would take the pool below
             // it, so the empty page is kept and still counts.
             MemPoolSetFloor(pool, withPage);
             EXPECT_TRUE(MemFreePtr(p));
             EXPECT_EQ(t.Info().totalBytes, withPage);
             EXPECT_EQ(t.Info().pageKinds, kMemFixedPages);
         }},
        {"a deleted page's memory serves the next page, within the ceiling",
         [](HeapTest& t, MemPool pool) {
             uint32_t empty = t.Info().totalBytes;
             Ptr p = MemAllocFS(pool);
             ASSERT_NE(p, nullptr);
             // Many small pages deleted before this one: the memory kept for pages is full when
             // this page goes, and takes it all the same.
             MemPool other = MemPoolInit(kMemPoolStandardFlags);
             MemPoolSetPageSize(other, 4096);
             std::vector<Ptr> many;
             for (int i = 0; i < 100 * 84; ++i) many.push_back(MemAllocFS(other));
             for (Ptr x : many) MemFreePtr(x);
             MemPoolFree(other);
             EXPECT_TRUE(MemFreePtr(p));
             EXPECT_EQ(t.Info().totalBytes, empty);  // deleted, as far as the pool is concerned
             // The kept memory no longer counts toward the pool, but reusing it does: a page would
             // bring the total to empty + 16384, well above this ceiling. Without that check a
             // cached page could slip past the limit.
             MemPoolSetCeiling(pool, empty + 100);
             EXPECT_EQ(MemAllocFS(pool), nullptr);
             EXPECT_EQ(t.LastError(), MEM_EXCEEDED_CEILING);
             // This is the ceiling a new pool starts with, so it lifts the limit again.
             MemPoolSetCeiling(pool, 0xFFFFFFFE);
             Ptr q = MemAllocFS(pool);
             EXPECT_EQ(q, p);  // the same memory, not a fresh block from the system
             EXPECT_EQ(t.Info().totalBytes, empty + 16384);
             EXPECT_TRUE(MemFreePtr(q));
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own pool, so page sizes, floors and ceilings set by one row cannot
        // affect the next.
        MemPool pool = MemPoolInit(kMemPoolStandardFlags);
        ASSERT_NE(pool, nullptr);
        MemPool saved = pool_;
        // Info reads pool_, so the fixture has to point at this row's pool while the check runs. A
        // failed ASSERT inside a check returns from the lambda alone, so the line that puts pool_
        // back is still reached.
        pool_ = pool;
        gErrors.clear();
        c.check(*this, pool);
        pool_ = saved;
        EXPECT_TRUE(MemPoolFree(pool));
    }
}

TEST_F(HeapTest, SizesNearFourGigabytesAreRefused) {
    // Adding a header or rounding up would wrap these around to a tiny size: 0xFFFFFFE9 + 23 and
    // 0xFFFFFFC0 + 64 both come to 0. An allocation that used the wrapped size would hand out far
    // too little memory.
    const uint32_t sizes[] = {0xFFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFC0u, 0xFFFFFFE9u};
    Ptr p = MemAllocPtr(pool_, 100, 0);
    Handle h = MemAlloc(pool_, kMemRelocatable, 100);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(h, nullptr);
    for (uint32_t size : sizes) {
        gErrors.clear();
        EXPECT_EQ(MemAllocPtr(pool_, size, 0), nullptr);
        EXPECT_EQ(MemAlloc(pool_, kMemRelocatable, size), nullptr);
        EXPECT_EQ(MemReAllocPtr(p, size, 0), nullptr);
        EXPECT_EQ(MemReAlloc(h, size, 0), nullptr);
        // One error from each of the four calls, in both the allocating and the resizing paths,
        // and no second report for the same failure.
        EXPECT_EQ(gErrors, std::vector<int32_t>(4, MEM_BLOCK_TOO_BIG)) << size;
    }
    // 100 bytes fall into the small class with 8 * 12 + 7 = 103 usable bytes. A refused resize
    // leaves the old block and its size as they were.
    EXPECT_EQ(MemSizePtr(p), 103u);  // both blocks intact
    EXPECT_EQ(MemSizeRequested(h), 100u);
    MemFreePtr(p);
    MemFree(h);
}

TEST_F(HeapTest, ExternalBlocksAreNeverCutToSixtyFourKilobytes) {
    // The sizes lie around the point where a 16-bit size would overflow: 65472 + 64 is exactly
    // 65536. A size cut to 16 bits would give a block far shorter than asked for.
    for (uint32_t size : {65472u, 65535u, 70000u, 300000u}) {
        Ptr p = MemAllocPtr(pool_, size, kMemZeroFill);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemSizePtr(p), size);
        p[size - 1] = 1;  // the sanitizer build checks that the whole block is there
        // The byte before the one just written shows that the zero fill reached the far end of the
        // block.
        EXPECT_EQ(p[size - 2], 0);
        EXPECT_TRUE(MemFreePtr(p));
        Handle h = MemAlloc(pool_, kMemRelocatable, size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(MemSizeRequested(h), size);
        (*h)[size - 1] = 2;
        EXPECT_TRUE(MemFree(h));
    }
    // A large block shrunk keeps a tail that a slack byte can record (the memory layer keeps
    // the requested size of a pointer in its last usable byte).
    Ptr big = MemAllocPtr(pool_, 300000, 0);
    std::memset(big, 7, 300000);
    for (uint32_t size : {200000u, 5000u, 100u}) {
        big = MemReAllocPtr(big, size, 0);
        ASSERT_NE(big, nullptr);
        // The difference is unsigned, so a block smaller than asked for would wrap to a huge
        // number and fail here too.
        EXPECT_LE(MemSizePtr(big) - size, 255u) << size;
        // Each step shrinks the result of the one before, so this byte has to survive every shrink
        // up to that point.
        EXPECT_EQ(big[size - 1], 7);
    }
    MemFreePtr(big);
}

TEST_F(HeapTest, BadPoolsPointersAndHandlesAreReported) {
    // A zeroed record stands for a pool that was never initialized. It is a whole 4096 bytes so
    // that reading its fields stays inside allocated memory.
    MemPoolRecord* bogus = reinterpret_cast<MemPoolRecord*>(std::calloc(1, 4096));
    EXPECT_EQ(MemAllocPtr(bogus, 10, 0), nullptr);
    EXPECT_EQ(LastError(), MEM_BAD_MEM_POOL);
    std::free(bogus);

    uint64_t notABlock[4] = {};
    // The pointer is aligned and has two words before it, so a look at the 16 bytes where a header
    // would be stays within the array. What is found there is no valid header, and the call has to
    // report that rather than free anything.
    EXPECT_FALSE(MemFreePtr(&notABlock[2]));
    EXPECT_EQ(LastError(), MEM_BAD_POINTER);
    EXPECT_EQ(MemSizePtr(&notABlock[2]), 0xFFFFFFFFu);

    for (uint32_t size : {40u, 1000u}) {  // small and variable blocks freed twice
        Ptr p = MemAllocPtr(pool_, size, 0);
        // These blocks are taken and given back while p is still live, so the double free below
        // meets a page that already has free blocks in it.
        ASSERT_TRUE(MemFreePtr(MemAllocPtr(pool_, size, 0)) && MemFreePtr(MemAllocPtr(pool_, 8, 0)));
        Ptr keep = MemAllocPtr(pool_, size, 0);  // keeps the page alive
        EXPECT_TRUE(MemFreePtr(p));
        // The first free succeeded, so this second one must be recognized from the state of the
        // block and reported, not threaded onto a free list twice.
        EXPECT_FALSE(MemFreePtr(p));
        EXPECT_EQ(LastError(), MEM_BAD_FREE_BLOCK);
        MemFreePtr(keep);
    }

    Handle h = MemAlloc(pool_, kMemRelocatable, 32);
    Handle other = MemAlloc(pool_, kMemRelocatable, 32);
    // The refusal must also leave the block untouched, since MemFree(h) just below has to succeed.
    EXPECT_FALSE(MemFreePtr(*h));  // handle data is not a pointer
    EXPECT_EQ(LastError(), MEM_BAD_POINTER);
    EXPECT_TRUE(MemFree(h));
    EXPECT_FALSE(MemFree(h));
    EXPECT_EQ(LastError(), MEM_BAD_HANDLE);
    // A freed handle is refused for locking as well, each call with its own error value: a null
    // pointer here, 65535 for the unlock.
    EXPECT_EQ(MemLock(h), nullptr);
    EXPECT_EQ(MemUnlock(h), 65535u);
    MemFree(other);

    Handle fixed = MemAlloc(pool_, 0, 32);  // not relocatable: cannot be locked
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(MemLock(fixed), nullptr);
    EXPECT_EQ(LastError(), MEM_LOCK_ERROR);
    MemFree(fixed);
}

TEST_F(HeapTest, ErrorTextsAndHandlerReentry) {
    EXPECT_STREQ(MemErrorText(MEM_OUT_OF_MEMORY),
                 "Out of memory.  Please free some memory, then choose retry.");
    // Running out of memory has a full sentence for the user, the other known codes give their own
    // name, and an unknown number such as 99 falls back to the internal error.
    EXPECT_STREQ(MemErrorText(MEM_BLOCK_TOO_BIG), "MEM_BLOCK_TOO_BIG");
    EXPECT_STREQ(MemErrorText(MEM_WRONG_TASK), "MEM_WRONG_TASK");
    EXPECT_STREQ(MemErrorText(99), "MEM_INTERNAL_ERROR");

    // A handler that causes an error of its own is not entered again.
    static int calls;
    // A handler is a plain function pointer, so the lambda cannot capture anything and counts in a
    // static. The reset is needed because a static keeps its value when the test is repeated.
    calls = 0;
    MemSetErrorHandler([](MemErrorRecord*) -> int32_t {
        ++calls;
        // A request for zero bytes is an error in itself, raised while the first error is still
        // being handled.
        MemAllocPtr(MemDefaultPool() ? MemDefaultPool() : nullptr, 0, 0);
        return 0;
    });
    // The capture has to start before the failing call, because the nested error is announced on
    // stderr instead of going to the handler.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MemAllocPtr(pool_, 0, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("re-entered"), std::string::npos);
    EXPECT_EQ(calls, 1);
    MemSetErrorHandler(RecordError);

    // Called directly, the default handler answers 0 even for running out of memory, meaning no
    // retry.
    MemErrorRecord record{MEM_OUT_OF_MEMORY, pool_};
    EXPECT_EQ(MemDefaultErrorHandler(&record), 0);
}

TEST_F(HeapTest, CeilingAndRetry) {
    // The room left is enough for one page of 16384 bytes, which the 1000-byte block needs, but
    // not for an external page of 30000 + 64.
    MemPoolSetCeiling(pool_, Info().totalBytes + 20000);
    Ptr a = MemAllocPtr(pool_, 1000, 0);
    ASSERT_NE(a, nullptr);
    gErrors.clear();
    EXPECT_EQ(MemAllocPtr(pool_, 30000, 0), nullptr);  // external page above the ceiling
    EXPECT_EQ(LastError(), MEM_EXCEEDED_CEILING);

    // A handler asking for a retry gets one after it made room.
    static MemPool sPool;
    static int sCalls;
    sPool = pool_;
    sCalls = 0;
    MemSetErrorHandler([](MemErrorRecord* e) -> int32_t {
        // Other errors are declined without being counted. The second ceiling error is declined as
        // well, so a retry that failed again could not loop forever.
        if (e->code != MEM_EXCEEDED_CEILING || sCalls++) return 0;
        MemPoolSetCeiling(sPool, 0xFFFFFFFE);
        return 1;
    });
    Ptr b = MemAllocPtr(pool_, 30000, 0);
    EXPECT_NE(b, nullptr);
    // One report in all: the retry after the ceiling was raised succeeded without a further error.
    EXPECT_EQ(sCalls, 1);
    MemSetErrorHandler(RecordError);
    MemFreePtr(a);
    MemFreePtr(b);
}

TEST_F(HeapTest, HandlesMoveOnResizeWithTheirLocks) {
    Handle h = MemAlloc(pool_, kMemRelocatable, 100);
    Handle wall = MemAlloc(pool_, kMemRelocatable, 100);  // no room to grow in place
    ASSERT_TRUE(h && wall);
    std::memset(*h, 0x5A, 100);
    Ptr locked = MemLock(h);
    ASSERT_NE(locked, nullptr);
    gErrors.clear();
    EXPECT_EQ(MemReAlloc(h, 2000, 0), nullptr);  // locked: may not move
    // The failed call must also leave the handle pointing at the old data, so pointers held under
    // the lock stay valid.
    EXPECT_EQ(LastError(), MEM_RESIZE_FAILED);
    EXPECT_EQ(*h, locked);
    // With this flag a locked block may move, so the address held from MemLock is stale afterwards
    // and the data has to be read through *h again. The first 100 bytes are copied, and the zero
    // fill covers just the part that was added.
    EXPECT_EQ(MemReAlloc(h, 2000, kMemMoveLocked | kMemZeroFill), h);
    EXPECT_NE(*h, locked);
    EXPECT_EQ(MemSizeRequested(h), 2000u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ((*h)[i], 0x5A);
    EXPECT_EQ((*h)[1999], 0);
    // The count is 0 after one unlock, so exactly one lock was carried along, neither lost nor
    // doubled.
    EXPECT_EQ(MemUnlock(h), 0u);  // the lock moved with the block
    EXPECT_EQ(MemReAlloc(h, 50, kMemDoNotMove), h);  // shrinking stays in place
    EXPECT_EQ(MemSizeRequested(h), 50u);
    EXPECT_TRUE(MemFree(h));
    EXPECT_TRUE(MemFree(wall));
    EXPECT_EQ(Info().pageKinds, 0u);
}

TEST_F(HeapTest, CompactionSlidesUnlockedBlocksAndKeepsLockedOnes) {
    MemPoolSetPageSize(pool_, 4096);
    std::vector<Handle> hs;
    for (int i = 0; i < 30; ++i) {
        Handle h = MemAlloc(pool_, kMemRelocatable, 96);
        ASSERT_NE(h, nullptr);
        std::memset(*h, i, 96);
        hs.push_back(h);
    }
    // The locked block sits in the middle of the others, so compaction has to work around it on
    // both sides.
    Ptr locked = MemLock(hs[5]);
    for (int i = 0; i < 30; i += 2)
        if (i != 4) MemFree(hs[i]);  // leaves holes of one block each
    // Block 4 stays so that the locked block has a live neighbour on either side. Every other
    // freed block lies between live ones, so no hole comes near 1500 bytes. A free run that long
    // can come only from sliding blocks together. The return value is the largest one now
    // available.
    uint32_t largest = MemPoolCompact(pool_, 1500);
    EXPECT_GE(largest, 1500u);
    EXPECT_EQ(*hs[5], locked);
    // Blocks may have moved, so the contents are read through the handles. Each block holds its
    // own number, which shows up any mix-up between handles and data.
    for (int i = 1; i < 30; i += 2)
        for (int k = 0; k < 96; ++k) ASSERT_EQ((*hs[i])[k], char(i)) << i;
    EXPECT_EQ((*hs[4])[0], 4);
    MemUnlock(hs[5]);
    for (int i = 1; i < 30; i += 2) MemFree(hs[i]);
    MemFree(hs[4]);
    EXPECT_EQ(Info().pageKinds, 0u);
}

// A handle block finds its entry through the pool's table of entry chunks: entries of every
// chunk (preallocated ones, then the ones made on demand) follow their blocks
// through compaction and resizes.
TEST_F(HeapTest, HandlesOfEveryEntryChunkFollowTheirBlocks) {
    ASSERT_GE(MemPoolPreAllocateHandles(pool_, 4095), 4095u);
    std::vector<Handle> hs;
    // More handles than the 4095 asked for beforehand, with sizes cycling through 24, 32, 40, 48
    // and 56 bytes. The blocks therefore differ in length along a page and the walk over them
    // cannot rely on a fixed step.
    for (int i = 0; i < 6000; ++i) {
        Handle h = MemAlloc(pool_, kMemRelocatable, 24 + uint32_t(i % 5) * 8);
        ASSERT_NE(h, nullptr);
        // The low seven bits keep the pattern within the positive range of char, and 24 bytes fit
        // even the smallest block.
        std::memset(*h, i & 0x7F, 24);
        hs.push_back(h);
    }
    // Freeing every second handle leaves holes everywhere, so compaction has to move blocks and
    // update their entries.
    for (size_t i = 0; i < hs.size(); i += 2) MemFree(hs[i]);
    MemPoolCompact(pool_, 60000);
    // A result of 0 means the checker found nothing wrong with the pool's own structures, which
    // the content checks below would not show.
    EXPECT_EQ(HeapCheckPool(pool_), 0);
    for (size_t i = 1; i < hs.size(); i += 2) {
        ASSERT_EQ(MemSizeRequested(hs[i]), 24 + uint32_t(i % 5) * 8) << i;
        ASSERT_EQ((*hs[i])[23], char(i & 0x7F)) << i;
        // 200 bytes is more than any of these blocks held, so each resize has to find more room,
        // and the entry has to follow if the block goes elsewhere.
        ASSERT_NE(MemReAlloc(hs[i], 200, 0), nullptr) << i;
        ASSERT_EQ((*hs[i])[0], char(i & 0x7F)) << i;
    }
    EXPECT_EQ(HeapCheckPool(pool_), 0);
    for (size_t i = 1; i < hs.size(); i += 2) ASSERT_TRUE(MemFree(hs[i])) << i;
}

// A handle's lock count, requested size and relocatability are kept with its block, variable
// or external, and go with it when it moves.
TEST_F(HeapTest, HandleStateGoesWithItsBlock) {
    // With the initial page size of 16384 the variable limit is 4096, so 24 starts as a variable
    // block while 5000 and 100000 start on external pages. Tripling gives 72, 15000 and 300000,
    // halving 12, 2500 and 50000.
    for (uint32_t size : {24u, 5000u, 100000u}) {
        for (bool relocatable : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << (relocatable ? " relocatable" : " fixed"));
            Handle h = MemAlloc(pool_, relocatable ? kMemRelocatable : 0, size);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(MemSizeRequested(h), size);
            std::memset(*h, 0x5A, size);
            if (relocatable) {
                // Two locks, so that one is left after the first unlock. The shrink to half the
                // size is then made on a block that is still locked and without leave to move it,
                // and it has to succeed where the block stands.
                ASSERT_NE(MemLock(h), nullptr);
                ASSERT_NE(MemLock(h), nullptr);
                ASSERT_NE(MemReAlloc(h, size * 3, kMemMoveLocked), nullptr);
                EXPECT_EQ(MemUnlock(h), 1u);
                ASSERT_NE(MemReAlloc(h, size / 2, 0), nullptr);
                EXPECT_EQ(MemUnlock(h), 0u);
            } else {
                EXPECT_EQ(MemLock(h), nullptr);
                EXPECT_EQ(LastError(), MEM_LOCK_ERROR);
                // A fixed handle counts as pinned although it cannot be locked, so it takes the
                // same flag to let it move.
                ASSERT_NE(MemReAlloc(h, size * 3, kMemMoveLocked), nullptr);
                ASSERT_NE(MemReAlloc(h, size / 2, kMemMoveLocked), nullptr);
            }
            EXPECT_EQ(MemSizeRequested(h), size / 2);
            // The last byte of the final size has been through both the growth and the shrink.
            EXPECT_EQ((*h)[size / 2 - 1], 0x5A);
            EXPECT_EQ(HeapCheckPool(pool_), 0);
            EXPECT_TRUE(MemFree(h));
            EXPECT_FALSE(MemFree(h));
            EXPECT_EQ(LastError(), MEM_BAD_HANDLE);
        }
    }
}

TEST_F(HeapTest, PreAllocationAndQueries) {
    // The request is met in whole pages: 40000 bytes take three of 16384, which is 49152.
    EXPECT_EQ(MemPoolPreAllocate(pool_, 40000, kMemRelocatablePages), 49152u);
    EXPECT_EQ(Info().pageKinds, kMemRelocatablePages);
    EXPECT_GE(MemPoolPreAllocateHandles(pool_, 5000), 5000u);
    // A block size of 0 switches fixed-size blocks off. Preallocating pages for them then reports
    // a zero allocation, and MemAllocFS returns null.
    MemPoolSetBlockSizeFS(pool_, 0);
    EXPECT_EQ(MemPoolPreAllocate(pool_, 100, kMemFixedPages), 0u);
    EXPECT_EQ(LastError(), MEM_ALLOC_ZERO);
    EXPECT_EQ(MemAllocFS(pool_), nullptr);

    Ptr p = MemAllocPtr(pool_, 600, 0);
    MemPoolInfoRecord info{};
    // With no pool given, the pool is found from the pointer alone.
    ASSERT_TRUE(MemPoolInfo(nullptr, p, &info));
    EXPECT_EQ(info.pool, pool_);
    EXPECT_EQ(info.flags, kMemPoolStandardFlags);
    EXPECT_EQ(info.ceiling, 0xFFFFFFFEu);
    EXPECT_EQ(info.errorHandler, &RecordError);
    EXPECT_EQ(MemPoolSetFloor(pool_, 0xFFFFFFFF), 0xFFFFFFFFu);  // above the ceiling
    MemFreePtr(p);

    // Initializing the default pool a second time returns the existing one, so callers need not
    // know who came first.
    EXPECT_EQ(MemInitDefaultPool(), MemInitDefaultPool());
    EXPECT_EQ(MemDefaultPool(), MemInitDefaultPool());
}

// A randomized run over every block class checked against a model of what each block holds.
// Fixed-size blocks freed anywhere among full pages, between allocations in any order, are all
// taken again before the pool grows: a new page comes only when every page is full.
TEST_F(HeapTest, FixedBlocksFreedAmongFullPagesAreTakenBeforeANewPage) {
    MemPoolSetPageSize(pool_, 4096);
    // With the floor this high, emptied pages are not given back. The total can then only grow,
    // and each rise marks a new page.
    MemPoolSetFloor(pool_, 0xFFFFFF00u);  // empty pages stay
    std::vector<Ptr> live;
    const uint32_t empty = Info().totalBytes;
    live.push_back(MemAllocFS(pool_));
    // The first block brought in one page, so the growth in the total is the size of a page as the
    // pool counts it.
    const uint32_t page = Info().totalBytes - empty;
    while (Info().totalBytes - empty == page) live.push_back(MemAllocFS(pool_));
    // Found by filling until the total rises again rather than computed, so the test does not
    // depend on the size of the page header.
    const size_t perPage = live.size() - 1;  // the last one began the second page
    ASSERT_GT(perPage, 8u);
    while (live.size() < 12 * perPage) live.push_back(MemAllocFS(pool_));
    // A fixed seed: this test takes the same path on every run, unlike the stress test below.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Frees and allocations mixed, more frees in the early rounds, more allocations later.
        const bool freeing = random() % 100 < (round < 150 ? 60u : 40u);
        if (freeing && !live.empty()) {
            const size_t at = random() % live.size();
            ASSERT_TRUE(MemFreePtr(live[at]));
            // The last entry takes the freed place, which keeps removal cheap. The order of the
            // list has no meaning here.
            live[at] = live.back();
            live.pop_back();
        } else {
            // The page count is taken before the allocation, so that growth caused by this very
            // call can be seen afterwards.
            const uint32_t pages = (Info().totalBytes - empty) / page;
            Ptr p = MemAllocFS(pool_);
            ASSERT_NE(p, nullptr);
            if (Info().totalBytes - empty != pages * page) {
                // The new block is not in the list yet. If the pool grew, the blocks that were
                // live must have filled all the earlier pages; one fewer would mean that a free
                // block was overlooked.
                ASSERT_EQ(live.size(), pages * perPage) << round;
            }
            live.push_back(p);
        }
    }
    // Every block still its own, and the pool whole.
    for (size_t i = 0; i < live.size(); ++i) std::memset(live[i], int(i), MemSizePtr(live[i]));
    // All blocks are written before the first is read. Had two of them shared memory, the later
    // pattern would have overwritten the earlier one.
    for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(uint8_t(live[i][0]), uint8_t(i));
    EXPECT_EQ(HeapCheckPool(pool_), 0);
    for (Ptr p : live) EXPECT_TRUE(MemFreePtr(p));
}

TEST_F(HeapTest, StressAgainstReferenceModel) {
    enum Kind { kPtr, kFixedPtr, kHandle };
    // What the model knows about one live block: how to reach it, how long it should be, and the
    // seed from which its contents can be recomputed without keeping a copy.
    struct Item {
        Kind kind;
        Ptr p;
        Handle h;
        uint32_t size;
        uint8_t seed;
        bool relocatable;
        int locks;
        Ptr lockedAt;  // where a locked or non-relocatable handle's data must stay
        // A pinned handle may not move unless the call says so, whether because of locks or
        // because it was made not relocatable.
        bool pinned() const { return kind == kHandle && (locks || !relocatable); }
    };
    std::mt19937 rng(test::TestSeed());
    auto rnd = [&](uint32_t n) { return uint32_t(rng() % n); };
    // The master pointer is read afresh each time, because any compaction may have moved the block
    // since the last look.
    auto data = [](const Item& it) { return it.kind == kHandle ? *it.h : it.p; };
    // Each byte depends on the seed and on its position, so data that was shifted or swapped shows
    // up, not just data that was overwritten. Starting at from lets a resize fill the added part
    // alone.
    auto fill = [&](Item& it, uint32_t from) {
        char* d = data(it);
        for (uint32_t i = from; i < it.size; ++i) d[i] = char(it.seed + i * 7);
    };
    auto intact = [&](const Item& it, uint32_t upTo) {
        const char* d = data(it);
        for (uint32_t i = 0; i < upTo; ++i)
            if (d[i] != char(it.seed + i * 7)) return false;
        return true;
    };
    // The three ranges are 1..246, 247..2046 and 2100..14099, weighted 55, 40 and 5 in a hundred,
    // so each size class is met often enough without external pages dominating.
    auto randomSize = [&]() -> uint32_t {
        uint32_t r = rnd(100);
        if (r < 55) return 1 + rnd(246);    // small
        if (r < 95) return 247 + rnd(1800); // variable
        return 2100 + rnd(12000);           // external (page size 8192: threshold 2048)
    };

    MemPoolSetPageSize(pool_, 8192);
    MemPoolSetBlockSizeFS(pool_, 48);
    const uint32_t floor = 32 * 8192;
    MemPoolSetFloor(pool_, floor);
    std::vector<Item> items;
    const uint64_t ops = test::StressCount(100000);
    uint32_t ceilingUntil = 0;
    for (uint64_t op = 0; op < ops; ++op) {
        // For 1500 operations the pool may grow by at most one more page. During that stretch
        // failures are expected and ceilingUntil is nonzero; outside it a failed allocation is an
        // error of the heap.
        if (op % 20000 == 10000) {  // a stretch under a ceiling: allocation compacts or fails
            MemPoolSetCeiling(pool_, Info().totalBytes + 8192);
            ceilingUntil = uint32_t(op + 1500);
        } else if (ceilingUntil && op == ceilingUntil) {
            MemPoolSetCeiling(pool_, 0xFFFFFFFE);
            ceilingUntil = 0;
        }
        // LastError must reflect this operation alone, so codes from earlier ones are dropped.
        gErrors.clear();
        if (op % 1000 == 0) {
            ASSERT_EQ(HeapCheckPool(pool_), 0) << op;
        }
        uint32_t choice = rnd(100);
        // 90 falls into the freeing range below, so the set shrinks whenever it passes 1200
        // blocks.
        if (items.size() > 1200) choice = 90;  // keep the live set bounded
        if (choice < 30 || items.empty()) {
            Item it{};
            it.seed = uint8_t(rng());
            // Two in ten are fixed-size blocks, three are pointers and five are handles, one
            // handle in ten being not relocatable.
            uint32_t how = rnd(10);
            if (how < 2) {
                it.kind = kFixedPtr;
                it.size = 48;
                it.p = MemAllocFS(pool_);
            } else if (how < 5) {
                it.kind = kPtr;
                it.size = randomSize();
                it.p = MemAllocPtr(pool_, it.size, rnd(2) ? kMemZeroFill : 0);
                if (it.p) {
                    ASSERT_GE(MemSizePtr(it.p), it.size);
                }
            } else {
                it.kind = kHandle;
                it.size = randomSize();
                it.relocatable = rnd(10) != 0;
                it.h = MemAlloc(pool_, it.relocatable ? kMemRelocatable : 0, it.size);
                if (it.h) {
                    ASSERT_EQ(MemSizeRequested(it.h), it.size);
                    // For a handle that is not relocatable this address holds from the start. For
                    // the others it is set again when the first lock is taken.
                    it.lockedAt = *it.h;
                }
            }
            if (!it.p && !it.h) {
                ASSERT_TRUE(ceilingUntil) << "allocation failed without a ceiling, op " << op;
                continue;
            }
            fill(it, 0);
            items.push_back(it);
            continue;
        }
        size_t at = rnd(uint32_t(items.size()));
        Item& it = items[at];
        if (choice < 50) {  // resize
            if (it.kind == kFixedPtr) continue;
            uint32_t size = randomSize();
            // Just the part common to the old and new sizes is promised to survive a resize.
            uint32_t keep = std::min(size, it.size);
            if (it.kind == kPtr) {
                Ptr q = MemReAllocPtr(it.p, size, 0);
                if (!q) {
                    ASSERT_TRUE(ceilingUntil) << op;
                    // A failed resize must leave the old block complete, so the whole old size is
                    // checked.
                    ASSERT_TRUE(intact(it, it.size));
                    continue;
                }
                it.p = q;
            } else {
                Ptr before = *it.h;
                // Half of the resizes of pinned handles get leave to move and half do not, so both
                // the refusal and the resize in place are exercised.
                uint32_t flags = it.pinned() && rnd(2) ? kMemMoveLocked : 0;
                if (!MemReAlloc(it.h, size, flags)) {
                    // A handle has two good reasons to fail: the ceiling, or being pinned with no
                    // leave to move.
                    ASSERT_TRUE(ceilingUntil || (it.pinned() && !flags)) << op;
                    ASSERT_EQ(*it.h, before);
                    ASSERT_TRUE(intact(it, it.size));
                    continue;
                }
                // A pinned block that was resized without that leave must have been resized where
                // it stood.
                if (it.pinned() && !flags) {
                    ASSERT_EQ(*it.h, before);
                }
                // A permitted move changes the address that later locks and checks have to find.
                it.lockedAt = *it.h;
                ASSERT_EQ(MemSizeRequested(it.h), size);
            }
            ASSERT_TRUE(intact(it, keep)) << op;
            it.size = size;
            // After a shrink keep equals the new size and nothing is written; after a growth the
            // new tail gets the pattern for its positions.
            fill(it, keep);
        } else if (choice < 62) {  // lock
            if (it.kind != kHandle || it.locks >= 3) continue;
            Ptr p = MemLock(it.h);
            if (!p) {
                ASSERT_EQ(LastError(), MEM_LOCK_ERROR);  // not relocatable
                continue;
            }
            // Compaction may have moved an unlocked block since its address was last noted, so the
            // first lock takes the address anew. Further locks must return the same one.
            if (it.locks == 0) it.lockedAt = p;
            ASSERT_EQ(p, it.lockedAt);
            ASSERT_TRUE(it.relocatable);
            ++it.locks;
        } else if (choice < 72) {  // unlock
            if (it.kind != kHandle || it.locks == 0) continue;
            ASSERT_EQ(*it.h, it.lockedAt);
            // The model counts down first, because MemUnlock reports the locks that remain.
            ASSERT_EQ(MemUnlock(it.h), uint32_t(--it.locks));
        } else if (choice < 74) {  // forced compaction
            MemPoolCompact(pool_, 256 + rnd(4000));
            ASSERT_EQ(HeapCheckPool(pool_), 0) << op;
            // Compaction may touch any block, so all of them are checked: pinned ones for their
            // address, every one for its contents.
            for (const Item& x : items) {
                if (x.pinned()) {
                    ASSERT_EQ(*x.h, x.lockedAt) << op;
                }
                ASSERT_TRUE(intact(x, x.size)) << op;
            }
        } else {  // free
            // The contents are checked before the free, since the block may not be read
            // afterwards.
            ASSERT_TRUE(intact(it, it.size)) << op;
            if (it.kind == kHandle) {
                if (it.pinned()) {
                    ASSERT_EQ(*it.h, it.lockedAt);
                }
                ASSERT_TRUE(MemFree(it.h));
            } else {
                ASSERT_TRUE(MemFreePtr(it.p));
            }
            // The reference it names this same slot, so it must not be used once the last item has
            // been moved in.
            items[at] = items.back();
            items.pop_back();
        }
    }
    // Locks may still be held here. Freeing a handle does not require them to be released first.
    for (const Item& it : items) {
        ASSERT_TRUE(intact(it, it.size));
        ASSERT_TRUE(it.kind == kHandle ? MemFree(it.h) : MemFreePtr(it.p));
    }
    // Empty pages went back down to the floor: a page still kept could not be given back
    // without taking the total below the floor.
    MemPoolInfoRecord info = Info();
    // The pool is empty of blocks yet still has pages, because the floor of 32 * 8192 = 262144
    // bytes holds them back.
    EXPECT_NE(info.pageKinds, 0u);
    EXPECT_LT(info.totalBytes, floor + 8192);
    EXPECT_EQ(HeapCheckPool(pool_), 0);
}

#if defined(PLEXA_SANITIZE) || defined(__SANITIZE_ADDRESS__)
TEST(HeapDeathTest, UseAfterFreeInsideAPoolIsReported) {
    // In this style the child process runs the test binary again from the start instead of
    // continuing after a bare fork, which is more reliable if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemPool pool = MemPoolInit(kMemPoolStandardFlags);
    struct Case {
        const char* name;
        // Makes a block, frees it and returns an address inside the memory given up. Most of these
        // setups keep a second block live, so the page stays and it is the single freed block that
        // has to be poisoned.
        std::function<volatile char*(MemPool)> freed;
    };
    const Case cases[] = {
        {"small", [](MemPool p) {
             Ptr keep = MemAllocPtr(p, 40, 0);
             (void)keep;
             Ptr x = MemAllocPtr(p, 40, 0);
             MemFreePtr(x);
             return static_cast<volatile char*>(x + 8);
         }},
        {"variable", [](MemPool p) {
             Ptr keep = MemAllocPtr(p, 1000, 0);
             (void)keep;
             Ptr x = MemAllocPtr(p, 1000, 0);
             MemFreePtr(x);
             return static_cast<volatile char*>(x);
         }},
        {"fixed-size", [](MemPool p) {
             Ptr keep = MemAllocFS(p);
             (void)keep;
             Ptr x = MemAllocFS(p);
             MemFreePtr(x);
             return static_cast<volatile char*>(x + 20);
         }},
        {"handle", [](MemPool p) {
             Handle keep = MemAlloc(p, kMemRelocatable, 500);
             (void)keep;
             Handle h = MemAlloc(p, kMemRelocatable, 500);
             Ptr x = *h;
             MemFree(h);
             return static_cast<volatile char*>(x + 100);
         }},
        {"deleted page", [](MemPool) {
             MemPool own = MemPoolInit(kMemPoolStandardFlags);  // floor 0: the page goes at once
             Ptr x = MemAllocFS(own);
             MemFreePtr(x);
             return static_cast<volatile char*>(x + 20);
         }},
        {"handle entry", [](MemPool p) {
             Handle h = MemAlloc(p, kMemRelocatable, 500);
             MemFree(h);
             return reinterpret_cast<volatile char*>(h);  // the master pointer itself
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the frees and the bad write leave the parent's
        // pool untouched. The expected text is use-after-poison, not heap-use-after-free, because
        // the pool marks its own memory and the system allocator has not released it.
        EXPECT_DEATH(
            {
                volatile char* stale = c.freed(pool);
                *stale = 1;
            },
            "AddressSanitizer: use-after-poison");
    }
    // Still in its initial state in this process, since each case worked on the child's copy.
    MemPoolFree(pool);
}
#endif

}  // namespace
}  // namespace plexa
