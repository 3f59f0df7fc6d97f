/*
 * Exercises the pool allocator, its pointers and relocatable handles, and the byte search and
 * compression built beside them. The memory manager is started before each test; a null pool
 * argument then means the general pool, while tests that change a pool's settings create and free
 * their own. Handle edits run from a table of cases, and results are compared as byte strings so
 * that zero bytes count. Out-of-memory paths are reached by capping a pool at the size it already
 * has. Search is checked against the standard library, and compression by expanding the data again
 * and by damaging it.
 */
#include "foundation/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/signals.h"
#include "tests/support/foundation_testing.h"
#include "tests/support/testing.h"

namespace plexa {
namespace {

class MemoryTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so tests may rely on the
    // general pool. The call repeats within one process, which works because a further call
    // returns 0 and changes nothing.
    void SetUp() override { ASSERT_EQ(InitMemoryManager(-1), 0); }
};

// Stops a pool from taking any further page from the system.
MemPool Starve(MemPool pool) {
    // The ceiling becomes what the pool holds now, so free room in its present pages can still be
    // handed out. A request meant to fail must therefore be larger than that room, which is why
    // the tests ask for 200000 or 300000 bytes. A null pool is passed through.
    MemPoolInfoRecord info{};
    if (pool && MemPoolInfo(pool, nullptr, &info)) MemPoolSetCeiling(pool, info.totalBytes);
    return pool;
}

// Copies by the handle's size and not up to a terminator, so embedded zero bytes are compared too.
// The handle must not be null.
std::string Contents(Handle h) {
    return std::string(*h, SizeOfHandle(h));
}

// '_' in expected contents stands for a zero byte.
std::string Zeros(std::string s) {
    std::replace(s.begin(), s.end(), '_', '\0');
    return s;
}

// Takes the low 8 bits of one generator draw per byte, so the same seed gives the same bytes
// again.
std::string RandomBytes(std::mt19937& rng, size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

TEST_F(MemoryTest, InitSetsGeneralAndCurrentPool) {
    EXPECT_NE(gGenPool, nullptr);
    EXPECT_EQ(gCurrentPool, gGenPool);
    EXPECT_EQ(gGenPool, MemDefaultPool());
    MemPoolInfoRecord info{};
    ASSERT_TRUE(MemPoolInfo(gGenPool, nullptr, &info));
    EXPECT_EQ(info.pageSize, 65535u);
    EXPECT_EQ(InitMemoryManager(-1), 0);  // a second call changes nothing
    EXPECT_EQ(gCurrentPool, gGenPool);
}

TEST_F(MemoryTest, PointersKnowTheirRequestedSize) {
    Ptr p = AllocPtr(nullptr, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SizeOfPtr(p), 10u);
    std::memcpy(p, "0123456789", 10);
    // The pointer is passed by address because growing may move the block; the old value must not
    // be used afterwards.
    ASSERT_TRUE(ResizePtr(&p, 300));
    EXPECT_EQ(SizeOfPtr(p), 300u);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    // The block was requested from a null pool, and its owner turns out to be the general pool.
    EXPECT_EQ(GetPtrPool(p), gGenPool);
    MemFreePtr(p);

    // Small, variable and external blocks.
    for (uint32_t size : {0u, 1u, 7u, 245u, 246u, 247u, 1000u, 16383u, 16384u, 100000u}) {
        SCOPED_TRACE(size);
        // A request for 0 bytes still yields a block that has to be freed.
        Ptr q = AllocPtrClear(nullptr, size);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(SizeOfPtr(q), size);
        EXPECT_EQ(std::count(q, q + size, 0), std::ptrdiff_t(size));
        Ptr c = ClonePtr(nullptr, q);
        // Cloning an empty pointer gives null, unlike CloneHandle, which gives an empty handle for
        // an empty one.
        EXPECT_EQ(c == nullptr, size == 0);
        if (c) {
            EXPECT_EQ(SizeOfPtr(c), size);
            MemFreePtr(c);
        }
        MemFreePtr(q);
    }
    EXPECT_EQ(SizeOfPtr(nullptr), 0u);
    EXPECT_EQ(GetPtrPool(nullptr), nullptr);
}

// A block the heap does not split may have more than 255 bytes of slack: the size must still hold.
TEST_F(MemoryTest, LargeSlackKeepsTheSize) {
    MemPool pool = CreatePool(16384);
    ASSERT_TRUE(MemPoolSetBlockSizeFS(pool, 2000));  // split minimum above 2000 bytes
    for (uint32_t from : {1000u, 3000u, 4000u}) {
        for (uint32_t to : {1u, 100u, 700u, 2500u}) {
            // Null data still yields a block of the requested size. Shrinking 4000 to 1 can leave
            // 3999 unused bytes, a number that does not fit in one byte, while pairs such as 1000
            // to 2500 cover growth under the same settings.
            Ptr p = AllocPtrWithData(pool, nullptr, from);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(ResizePtr(&p, to));
            EXPECT_EQ(SizeOfPtr(p), to) << from << " -> " << to;
            MemFreePtr(p);
        }
    }
    MemPoolFree(pool);
}

TEST_F(MemoryTest, FixedSizePointers) {
    MemPool pool = CreatePool(4096);
    // The block size belongs to the pool, so the fixed-size calls below take no size argument. It
    // is set before the first such block is requested.
    ASSERT_TRUE(MemPoolSetBlockSizeFS(pool, 24));
    Ptr a = AllocFSPtrClear(pool);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::count(a, a + 24, 0), 24);
    EXPECT_EQ(GetPtrPool(a), pool);
    // The 24 letters fill the block exactly; the literal's terminator is not copied.
    std::memcpy(a, "abcdefghijklmnopqrstuvwx", 24);
    Ptr b = CloneFSPtr(pool, a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::memcmp(a, b, 24), 0);
    MemFreePtr(a);
    MemFreePtr(b);
    MemPoolFree(pool);
}

TEST_F(MemoryTest, EmptyHandlesAndFreshPrefix) {
    Handle h = AllocHandle(nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SizeOfHandle(h), 0u);
    ASSERT_TRUE(ResizeHandle(h, 5));
    // Bytes gained by growing are filled with 0xEB, as are those of a fresh handle, unless a
    // clearing call is used. The cast to char makes the comparison work where char is signed.
    EXPECT_EQ(Contents(h), std::string(5, char(0xEB)));
    ASSERT_TRUE(ResizeHandle(h, 0));
    EXPECT_EQ(SizeOfHandle(h), 0u);
    Handle clone = CloneHandle(nullptr, h);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(SizeOfHandle(clone), 0u);
    MemFree(clone);
    MemFree(h);

    Handle fresh = AllocHandle(nullptr, 16);
    EXPECT_EQ(Contents(fresh), std::string(16, char(0xEB)));
    Handle cleared = AllocHandleClear(nullptr, 16);
    EXPECT_EQ(Contents(cleared), std::string(16, '\0'));
    // Contents that happen to be the marker make the handle empty.
    std::memcpy(*cleared, &cleared, 8);
    std::memcpy(*cleared + 8, "0rEz", 4);
    EXPECT_EQ(SizeOfHandle(cleared), 0u);
    // The same bytes in another handle are content.
    ASSERT_TRUE(SetHandleContent(fresh, *cleared, 16));
    EXPECT_EQ(SizeOfHandle(fresh), 16u);
    MemFree(fresh);
    MemFree(cleared);

    // A delete whose remaining bytes spell the marker as they move down keeps them: the handle
    // was not empty when the edit began.
    Handle spelled = AllocHandleClear(nullptr, 16);
    ASSERT_NE(spelled, nullptr);
    // Layout: "abcd" at 0, the handle's value at 4, the marker's letters at 12. Deleting the first
    // 4 bytes leaves exactly the 12 bytes of the marker at the start.
    std::memcpy(*spelled, "abcd", 4);
    std::memcpy(*spelled + 4, &spelled, 8);
    std::memcpy(*spelled + 12, "0rEz", 4);
    std::string kept(*spelled + 4, 12);
    ASSERT_TRUE(DeleteFromHandle(spelled, 0, 4));
    // Contents asks SizeOfHandle, so this holds only if the size comes out as 12 and not as 0.
    EXPECT_EQ(Contents(spelled), kept);
    MemFree(spelled);

    Handle fixed = AllocHandleEx(nullptr, 40, kHandleNoMove);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(SizeOfHandle(fixed), 40u);
    MemFree(fixed);
}

TEST_F(MemoryTest, ContentAppendAndExtract) {
    Handle h = AllocHandleWithData(nullptr, "abc", 3);
    ASSERT_TRUE(AppendHandle(h, "de", 2));
    // A null source is accepted: with length 0 nothing changes, and with length 2 two zero bytes
    // are added.
    ASSERT_TRUE(AppendHandle(h, nullptr, 0));
    ASSERT_TRUE(AppendHandle(h, nullptr, 2));
    EXPECT_EQ(Contents(h), Zeros("abcde__"));
    // Growing may move the block, which would leave the source address passed in here pointing at
    // the old place. The append must still copy the original first 3 bytes.
    ASSERT_TRUE(AppendHandle(h, *h, 3));  // a source inside the handle itself
    EXPECT_EQ(Contents(h), Zeros("abcde__abc"));

    char out[8] = {};
    // The handle holds 10 bytes. Reading 3 at offset 7 ends exactly at the end, and reading none
    // at offset 10 is allowed, but 8 + 3 = 11 is too far.
    EXPECT_TRUE(ExtractFromHandle(h, 7, 3, out));
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_TRUE(ExtractFromHandle(h, 10, 0, out));
    EXPECT_FALSE(ExtractFromHandle(h, 8, 3, out));
    // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, so a bounds check that merely adds offset and
    // length would let this through.
    EXPECT_FALSE(ExtractFromHandle(h, 0xFFFFFFFF, 2, out));

    ASSERT_TRUE(SetHandleContent(h, nullptr, 4));
    EXPECT_EQ(Contents(h), std::string(4, '\0'));
    // Length 0 empties the handle even though a source is given.
    ASSERT_TRUE(SetHandleContent(h, "xyz", 0));
    EXPECT_EQ(SizeOfHandle(h), 0u);

    // Larger than any 16-bit count.
    std::string big(100000, 'q');
    // The odd byte lies beyond offset 65535, so a copy that cut its count or offset to 16 bits
    // would lose or misplace it.
    big[70000] = 'Z';
    ASSERT_TRUE(SetHandleContent(h, big.data(), uint32_t(big.size())));
    std::string back(big.size(), '\0');
    ASSERT_TRUE(ExtractFromHandle(h, 0, uint32_t(big.size()), back.data()));
    EXPECT_EQ(back, big);
    MemFree(h);
}

// Find and Munge both go through MungeHandle; they are separate here because a search passes no
// replacement.
enum class Op { Insert, Delete, Splice, Find, Munge };

// One edit on a fresh handle. A length of -1 reaches to the end of the handle, and a null pattern
// makes Munge replace the span given by offset and length instead of searching.
struct EditCase {
    const char* name;
    const char* start;        // nullptr: an empty handle
    Op op;
    int32_t offset;
    int32_t length;           // delete length, or pattern length for Find/Munge with a pattern
    const char* pattern;      // Find and Munge
    const char* source;       // nullptr: zeros
    int32_t sourceLength;
    int32_t result;           // MungeHandle's result, or 1/0 for the others
    const char* after;        // '_' = zero byte
};

// Each digit equals its own offset, so the position of an edit can be read straight from the
// expected text.
const char kDigits[] = "0123456789";

// A replacing munge returns the offset just after the new bytes: "45" is found at 4 and "abc" is 3
// long, which gives 7. A search returns where the match starts, so the same pattern gives 4. An
// offset equal to the size is still valid for inserting, one more is not, and -1 as an offset
// means append for an insert but is refused by splice and munge. Rows that expect failure also
// expect unchanged contents.
const EditCase kEdits[] = {
    {"insert at start", kDigits, Op::Insert, 0, 0, nullptr, "ab", 2, 1, "ab0123456789"},
    {"insert in middle", kDigits, Op::Insert, 5, 0, nullptr, "ab", 2, 1, "01234ab56789"},
    {"insert at end", kDigits, Op::Insert, 10, 0, nullptr, "ab", 2, 1, "0123456789ab"},
    {"insert -1 appends", kDigits, Op::Insert, -1, 0, nullptr, "ab", 2, 1, "0123456789ab"},
    {"insert zeros", kDigits, Op::Insert, 2, 0, nullptr, nullptr, 3, 1, "01___23456789"},
    {"insert past end", kDigits, Op::Insert, 11, 0, nullptr, "ab", 2, 0, kDigits},
    {"insert into empty", nullptr, Op::Insert, 0, 0, nullptr, "ab", 2, 1, "ab"},
    {"append to empty", nullptr, Op::Insert, -1, 0, nullptr, "ab", 2, 1, "ab"},
    {"insert nothing into empty", nullptr, Op::Insert, 0, 0, nullptr, "ab", 0, 1, ""},
    {"delete at start", kDigits, Op::Delete, 0, 3, nullptr, nullptr, 0, 1, "3456789"},
    {"delete middle", kDigits, Op::Delete, 4, 2, nullptr, nullptr, 0, 1, "01236789"},
    {"delete at end", kDigits, Op::Delete, 8, 2, nullptr, nullptr, 0, 1, "01234567"},
    {"delete -1 to end", kDigits, Op::Delete, 3, -1, nullptr, nullptr, 0, 1, "012"},
    {"delete all", kDigits, Op::Delete, 0, -1, nullptr, nullptr, 0, 1, ""},
    {"delete past end", kDigits, Op::Delete, 8, 3, nullptr, nullptr, 0, 0, kDigits},
    {"delete from past end", kDigits, Op::Delete, 11, 0, nullptr, nullptr, 0, 0, kDigits},
    {"delete rest of empty", nullptr, Op::Delete, 0, -1, nullptr, nullptr, 0, 1, ""},
    {"delete from empty", nullptr, Op::Delete, 0, 1, nullptr, nullptr, 0, 0, ""},
    {"splice at start", kDigits, Op::Splice, 0, 2, nullptr, "abc", 3, 1, "abc23456789"},
    {"splice middle", kDigits, Op::Splice, 4, 3, nullptr, "x", 1, 1, "0123x789"},
    {"splice to end", kDigits, Op::Splice, 7, -1, nullptr, "WXYZ", 4, 1, "0123456WXYZ"},
    {"splice at end", kDigits, Op::Splice, 10, 0, nullptr, "ab", 2, 1, "0123456789ab"},
    {"splice zeros", kDigits, Op::Splice, 2, 2, nullptr, nullptr, 4, 1, "01____456789"},
    {"splice past end", kDigits, Op::Splice, 5, 6, nullptr, "ab", 2, 0, kDigits},
    {"splice negative offset", kDigits, Op::Splice, -1, 0, nullptr, "ab", 2, 0, kDigits},
    {"splice into empty", nullptr, Op::Splice, 0, 0, nullptr, "abc", 3, 1, "abc"},
    {"splice all away", kDigits, Op::Splice, 0, -1, nullptr, "", 0, 1, ""},
    {"find", kDigits, Op::Find, 0, 2, "45", nullptr, 0, 4, kDigits},
    {"find from offset", kDigits, Op::Find, 5, 2, "45", nullptr, 0, -1, kDigits},
    {"find at end", kDigits, Op::Find, 0, 2, "89", nullptr, 0, 8, kDigits},
    {"find longer than rest", kDigits, Op::Find, 8, 3, "89x", nullptr, 0, -1, kDigits},
    {"find in empty", nullptr, Op::Find, 0, 1, "0", nullptr, 0, -1, ""},
    {"munge start shrinks", kDigits, Op::Munge, 0, 1, "0", "", 0, 0, "123456789"},
    {"munge middle grows", kDigits, Op::Munge, 0, 2, "45", "abc", 3, 7, "0123abc6789"},
    {"munge end shrinks", kDigits, Op::Munge, 0, 2, "89", "x", 1, 9, "01234567x"},
    {"munge span to zeros", kDigits, Op::Munge, 3, 2, nullptr, nullptr, 1, 4, "012_56789"},
    {"munge span to end", kDigits, Op::Munge, 6, -1, nullptr, "ab", 2, 8, "012345ab"},
    {"munge same length", kDigits, Op::Munge, 0, 3, "234", "xyz", 3, 5, "01xyz56789"},
    {"munge negative offset", kDigits, Op::Munge, -1, 0, nullptr, "a", 1, -1, kDigits},
    {"munge past end", kDigits, Op::Munge, 11, 0, nullptr, "a", 1, -1, kDigits},
    {"munge length too long", kDigits, Op::Munge, 0, 11, nullptr, "a", 1, -1, kDigits},
    {"munge absent pattern", kDigits, Op::Munge, 0, 2, "ab", "x", 1, -1, kDigits},
    {"munge empty handle", nullptr, Op::Munge, 0, 0, nullptr, "abcd", 4, 4, "abcd"},
};

// The bool results turn into 1 or 0 here, so one result column serves every operation.
int32_t Apply(Handle h, const EditCase& c) {
    switch (c.op) {
        case Op::Insert: return InsertInHandle(h, c.offset, c.source, c.sourceLength);
        case Op::Delete: return DeleteFromHandle(h, c.offset, c.length);
        case Op::Splice: return SpliceHandleData(h, c.offset, c.length, c.source, c.sourceLength);
        // A null replacement makes MungeHandle search without changing anything.
        case Op::Find: return MungeHandle(h, c.offset, c.pattern, c.length, nullptr, 0);
        case Op::Munge:
            // In the table a null source means zeros, but passed on as null it would turn the edit
            // into a search. The special value kMungeZeros asks for zero bytes instead.
            return MungeHandle(h, c.offset, c.pattern, c.length, c.source ? c.source : kMungeZeros,
                               c.sourceLength);
    }
    // No row expects this value, so an operation without a case in the switch fails its
    // comparison.
    return -100;
}

TEST_F(MemoryTest, HandleEdits) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        // A new handle per case keeps an earlier edit from influencing a later one. Null selects
        // an empty handle, since there is no text to measure.
        Handle h = c.start ? AllocHandleWithData(nullptr, c.start, uint32_t(std::strlen(c.start)))
                           : AllocHandle(nullptr, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Apply(h, c), c.result);
        // The contents are checked after failures too, because a refused edit must not leave half
        // its work behind.
        EXPECT_EQ(Contents(h), Zeros(c.after));
        MemFree(h);
    }
}

// Growth that the pool cannot serve fails with a result and leaves the handle as it was.
TEST_F(MemoryTest, GrowthFailsUnderCeiling) {
    MemPool pool = CreatePool(4096);
    Handle h = AllocHandleWithData(pool, kDigits, 10);
    ASSERT_NE(h, nullptr);
    // The pool is capped after the handle has its block, so it is growth that fails and not the
    // setup.
    Starve(pool);
    std::string big(200000, 'b');
    const int32_t n = int32_t(big.size());
    EXPECT_FALSE(InsertInHandle(h, 0, big.data(), n));
    EXPECT_FALSE(InsertInHandle(h, 5, nullptr, n));
    EXPECT_FALSE(SpliceHandleData(h, 2, 3, big.data(), n));
    // The pattern does occur, at 4, so the result tells of the failed growth and not of a missing
    // match.
    EXPECT_EQ(MungeHandle(h, 0, "45", 2, big.data(), n), kMungeGrowFailed);
    EXPECT_FALSE(AppendHandle(h, big.data(), uint32_t(n)));
    EXPECT_FALSE(SetHandleContent(h, big.data(), uint32_t(n)));
    EXPECT_FALSE(ResizeHandle(h, uint32_t(n)));
    // One comparison covers all the refused calls above, since any partial edit would still show
    // here.
    EXPECT_EQ(Contents(h), kDigits);
    // Shrinking edits still work.
    EXPECT_TRUE(DeleteFromHandle(h, 0, 5));
    EXPECT_EQ(Contents(h), "56789");
    MemFree(h);
    // These calls report a lack of memory by returning null, whereas TryAlloc raises a signal.
    EXPECT_EQ(AllocHandle(pool, uint32_t(n)), nullptr);
    EXPECT_EQ(AllocPtr(pool, uint32_t(n)), nullptr);
    MemPoolFree(pool);
}

TEST_F(MemoryTest, TryAllocKinds) {
    MemPool pool = CreatePool(4096);
    ASSERT_TRUE(MemPoolSetBlockSizeFS(pool, 32));
    {
        // The flags decide what is allocated, and the result has to be cast to match: a Ptr for
        // kTryPointer and kTryFixed, a Handle for kTryHandle. It must also be released by the
        // matching call.
        Ptr p = static_cast<Ptr>(TryAlloc(pool, 20, kTryPointer | kTryClear));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(SizeOfPtr(p), 20u);
        EXPECT_EQ(std::count(p, p + 20, 0), 20);
        MemFreePtr(p);
    }
    {
        Handle h = static_cast<Handle>(TryAlloc(pool, 20, kTryHandle | kTryClear));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Contents(h), std::string(20, '\0'));
        MemFree(h);
    }
    {
        // The size passed is 0, and the block still gets the pool's fixed size of 32 bytes, which
        // are cleared as well.
        Ptr p = static_cast<Ptr>(TryAlloc(pool, 0, kTryFixed | kTryClear));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemSizePtr(p), 32u);
        EXPECT_EQ(std::count(p, p + 32, 0), 32);
        MemFreePtr(p);
    }
    MemPoolFree(pool);

    MemPool starved = Starve(CreatePool(4096));
    for (uint32_t kind : {kTryPointer, kTryHandle}) {
        // CatchSignals runs the call and returns the status that was signalled, so the
        // allocation's own result is not looked at.
        EXPECT_EQ(CatchSignals([&] { TryAlloc(starved, 300000, kind); }), status::kOutOfMemory);
    }
    MemPoolFree(starved);
}

TEST_F(MemoryTest, SearchEdgeCases) {
    std::string text(600, 'x');
    EXPECT_EQ(QMemSearch("abc", 3, text.data(), 600), -1);
    // An empty pattern matches at offset 0, and a pattern longer than the text cannot match.
    EXPECT_EQ(QMemSearch("", 0, text.data(), 600), 0);
    EXPECT_EQ(QMemSearch("abcd", 4, "abc", 3), -1);
    EXPECT_EQ(QMemSearch("c", 1, "abc", 3), 2);
    // With 600 bytes of text and a pattern of 3, offset 597 is the last possible match. A loop
    // that stops one step early would miss it.
    text.replace(597, 3, "abc");
    EXPECT_EQ(QMemSearch("abc", 3, text.data(), 600), 597);
    text.replace(0, 3, "abc");
    EXPECT_EQ(QMemSearch("abc", 3, text.data(), 600), 0);

    // The expected result is the first offset where the pattern either fits whole or agrees with
    // the text up to the text's end. "cdef" over "abcd" gives 2, because "cd" runs into the end,
    // and the match is not full. Without any agreement the result is the text length, as 4 for
    // "xy". An empty text counts as a full match at 0.
    struct Overlay {
        const char* pattern;
        const char* text;
        uint32_t result;
        bool full;
    };
    const Overlay overlays[] = {
        {"cdef", "abcd", 2, false}, {"bc", "abcd", 1, true},  {"xy", "abcd", 4, false},
        {"", "abcd", 0, true},      {"ab", "", 0, true},      {"dxyz", "abcd", 3, false},
        {"abcdef", "abcd", 0, false}, {"bcdx", "abcd", 1, false},
    };
    for (const Overlay& o : overlays) {
        // Starts as the opposite of what is expected, so a call that fails to write the flag is
        // noticed.
        bool full = !o.full;
        EXPECT_EQ(QMemFindOverlayPos(o.pattern, uint32_t(std::strlen(o.pattern)), o.text,
                                     uint32_t(std::strlen(o.text)), &full),
                  o.result)
            << o.pattern << " in " << o.text;
        EXPECT_EQ(full, o.full) << o.pattern << " in " << o.text;
    }
}

// The skip-table search against a plain one, over texts with many near matches.
TEST_F(MemoryTest, SearchAgreesWithPlainScan) {
    std::mt19937 rng(test::TestSeed());
    const uint64_t rounds = test::StressCount(2000);
    for (uint64_t i = 0; i < rounds; ++i) {
        const size_t textLength = 300 + rng() % 2000;
        std::string text(textLength, 'a');
        // Three letters make partial matches frequent, which puts the skip distances to the test.
        for (char& c : text) c = char('a' + rng() % 3);
        std::string pattern;
        const size_t patternLength = 1 + rng() % 12;
        if (rng() % 2) {
            // About half of the patterns are cut from the text and so are sure to occur; the
            // others may be absent. The text has at least 300 bytes and the pattern at most 12, so
            // the divisor cannot be zero.
            pattern = text.substr(rng() % (textLength - patternLength), patternLength);
        } else {
            for (size_t k = 0; k < patternLength; ++k) pattern += char('a' + rng() % 3);
        }
        const auto found = std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
        // std::search returns the first occurrence, so any later match from QMemSearch counts as a
        // mismatch.
        const int32_t expected = found == text.end() ? -1 : int32_t(found - text.begin());
        ASSERT_EQ(QMemSearch(pattern.data(), uint32_t(patternLength), text.data(),
                             uint32_t(textLength)),
                  expected)
            << pattern;
    }
}

TEST_F(MemoryTest, CompressionRoundTrips) {
    std::mt19937 rng(test::TestSeed());
    std::string small(100, 'a');
    std::string large;
    while (large.size() < (1u << 20)) large += "net " + std::to_string(rng() % 5000) + " pin\n";
    // The loop can overshoot, so the text is cut to exactly 1 MiB, possibly in the middle of a
    // line.
    large.resize(1u << 20);
    for (const std::string* input : {&small, &large}) {
        // The length works in both directions: the input size goes in and the size of the result
        // comes out. The packed size left here by the first call is what ExpandDataBytes needs as
        // its input size.
        uint32_t length = uint32_t(input->size());
        Handle packed = CompressDataBytes(nullptr, input->data(), &length);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(length, SizeOfHandle(packed));
        EXPECT_LT(length, input->size());
        // Read as unsigned bytes, because a char of 0x80 or more could be negative and spoil the
        // shifts.
        const auto* b = reinterpret_cast<const unsigned char*>(*packed);
        // The packed data begins with the original size, highest byte first: for 100 bytes these
        // are 0, 0, 0, 100.
        EXPECT_EQ((uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3], input->size());
        Handle unpacked = ExpandDataBytes(nullptr, *packed, &length);
        ASSERT_NE(unpacked, nullptr);
        EXPECT_EQ(length, input->size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of a megabyte.
        EXPECT_TRUE(Contents(unpacked) == *input);
        MemFree(unpacked);
        MemFree(packed);
    }
    // Nothing to gain: no handle, length 0, the caller keeps the bytes.
    for (const std::string& input : {std::string(), RandomBytes(rng, 100),
                                     RandomBytes(rng, 1u << 20)}) {
        uint32_t length = uint32_t(input.size());
        EXPECT_EQ(CompressDataBytes(nullptr, input.data(), &length), nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST_F(MemoryTest, CorruptedCompressedDataIsRejected) {
    std::mt19937 rng(test::TestSeed());
    std::string input;
    // The numbers repeat after 37 entries, which gives the compressor something to gain.
    for (int i = 0; i < 400; ++i) input += "wire " + std::to_string(i % 37) + ";";
    uint32_t length = uint32_t(input.size());
    Handle packed = CompressDataBytes(nullptr, input.data(), &length);
    ASSERT_NE(packed, nullptr);
    // Copied with its exact packed length before the handle is freed; the damaged variants below
    // start from this copy.
    const std::string good(*packed, length);
    MemFree(packed);

    // In a pool with a small ceiling: a declared length taken before it was checked against what
    // the input can expand to runs into the ceiling, though the result would be null either way.
    test::CappedPool capped;
    auto expectRejected = [&](const std::string& bytes) {
        uint32_t n = uint32_t(bytes.size());
        // Cleared before the call so that the ceiling check below speaks for this input alone.
        capped.clear();
        Handle h = ExpandDataBytes(capped.pool(), bytes.data(), &n);
        EXPECT_EQ(h, nullptr) << bytes.size();
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(capped.hitCeiling()) << bytes.size();
        if (h) MemFree(h);
    };
    // Tries every shorter prefix, from no bytes at all, through those too short for the 4-byte
    // size, up to one byte less than the whole.
    for (size_t cut = 0; cut < good.size(); ++cut) expectRejected(good.substr(0, cut));

    // Replaces the declared size and leaves the compressed stream as it was, so the two contradict
    // each other unless the true size is passed.
    auto withLength = [&](uint32_t declared) {
        std::string s = good;
        s[0] = char(declared >> 24);
        s[1] = char(declared >> 16);
        s[2] = char(declared >> 8);
        s[3] = char(declared);
        return s;
    };
    // One too many, one too few, none, the largest 32-bit value, and two sizes far beyond the real
    // one. The large ones must be refused without an allocation of that size being tried.
    for (uint32_t declared : {uint32_t(input.size() + 1), uint32_t(input.size() - 1), 0u,
                              0xFFFFFFFFu, (256u << 20) + 1, 100u << 20}) {
        expectRejected(withLength(declared));
    }
    for (int i = 0; i < 50; ++i) {
        // The declared size stays below 100000, so it may look plausible and the random stream
        // behind it is what has to be refused.
        std::string garbage = withLength(uint32_t(rng() % 100000));
        garbage.replace(4, garbage.size() - 4, RandomBytes(rng, garbage.size() - 4));
        expectRejected(garbage);
    }
    // Flipped bytes inside the stream: rejected, or (should the check value still match) the
    // stored length exactly.
    for (uint64_t i = 0; i < test::StressCount(200); ++i) {
        std::string s = good;
        // The index starts at 4, which leaves the declared size intact. The XOR value lies between
        // 1 and 255, never 0, so the chosen byte really changes.
        s[4 + rng() % (s.size() - 4)] ^= char(1 + rng() % 255);
        uint32_t n = uint32_t(s.size());
        Handle h = ExpandDataBytes(capped.pool(), s.data(), &n);
        if (h) {
            EXPECT_EQ(n, input.size());
            MemFree(h);
        } else {
            EXPECT_EQ(n, 0u);
        }
    }
    // The bytes are good, but a length of 3 does not even cover the declared size.
    uint32_t n = 3;
    EXPECT_EQ(ExpandDataBytes(capped.pool(), good.data(), &n), nullptr);
    EXPECT_EQ(n, 0u);
    // Nothing was cleared since the last rejected input, so this also covers the flipped-byte
    // rounds above.
    EXPECT_FALSE(capped.hitCeiling());
}

}  // namespace
}  // namespace plexa
