// The kept-drawing cache by itself: drawings found under their keys and bytes in any order of
// look-up, a drawing kept again under its key replacing the one before, room made when one more
// than the most comes (by dropping the drawings not looked up, growing, or dropping all), and an
// owner's drawings dropped when it is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/capturecache.h"

namespace plexa {
namespace {

CaptureKey KeyOf(uint64_t n) {
    CaptureKey key;
    key.words[1] = 0x0100000001000000ull;  // as a window's scale words look
    key.words[5] = 0x7F0000001000ull + n * 16;
    key.words[6] = uint64_t(24) << 32;
    return key;
}

std::vector<uint8_t> BytesOf(uint64_t n, size_t size = 24) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = uint8_t(n * 31 + i * 7);
    return bytes;
}

CapturedDrawing DrawingOf(uint64_t n, size_t size = 24) {
    CapturedDrawing d;
    d.bytes = BytesOf(n, size);
    d.penWidth = int32_t(n);
    return d;
}

// The pen width of the drawing found under n's key and bytes; -1 when none is.
int32_t Found(const CaptureCache& cache, uint64_t n, size_t size = 24) {
    const std::vector<uint8_t> bytes = BytesOf(n, size);
    const CapturedDrawing* d = cache.Find(KeyOf(n), bytes.data(), uint32_t(bytes.size()));
    return d ? d->penWidth : -1;
}

TEST(CaptureCache, DrawingsAreFoundInEveryOrderOfLookUp) {
    constexpr int kCount = 3000;
    CaptureCache cache(32768);
    EXPECT_EQ(Found(cache, 1), -1);
    for (int n = 0; n < kCount; n++) cache.Keep(KeyOf(uint64_t(n)), DrawingOf(uint64_t(n)));
    std::vector<int> order(kCount);
    for (int n = 0; n < kCount; n++) order[size_t(n)] = n;
    std::vector<std::vector<int>> orders{order, {order.rbegin(), order.rend()}};
    std::mt19937 rng(3);
    std::shuffle(order.begin(), order.end(), rng);
    orders.push_back(order);
    // Forwards, then backwards from the middle: a look-up that turns round.
    std::vector<int> turning;
    for (int n = 0; n < kCount / 2; n++) turning.push_back(n);
    for (int n = kCount / 2; n-- > 0;) turning.push_back(n);
    orders.push_back(turning);
    for (size_t o = 0; o < orders.size(); o++) {
        int wrong = 0;
        for (int n : orders[o]) wrong += Found(cache, uint64_t(n)) != n;
        EXPECT_EQ(wrong, 0) << "order " << o;
    }
    EXPECT_EQ(Found(cache, kCount), -1);
    EXPECT_EQ(Found(cache, kCount + 1), -1);
}

TEST(CaptureCache, OtherBytesUnderAKeyFindNothing) {
    CaptureCache cache(64);
    for (uint64_t n = 0; n < 10; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    std::vector<uint8_t> bytes = BytesOf(4);
    bytes[10] ^= 1;
    EXPECT_EQ(cache.Find(KeyOf(4), bytes.data(), uint32_t(bytes.size())), nullptr);
    EXPECT_EQ(cache.Find(KeyOf(4), bytes.data(), uint32_t(bytes.size()) - 1), nullptr);
    EXPECT_EQ(Found(cache, 4, 23), -1);
    // The look-ups next to it still find theirs.
    EXPECT_EQ(Found(cache, 5), 5);
    EXPECT_EQ(Found(cache, 3), 3);
    EXPECT_EQ(Found(cache, 4), 4);
}

TEST(CaptureCache, ADrawingKeptAgainReplacesTheOneBefore) {
    CaptureCache cache(64);
    for (uint64_t n = 0; n < 10; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    CapturedDrawing again = DrawingOf(4);
    again.penWidth = 99;
    cache.Keep(KeyOf(4), std::move(again));
    EXPECT_EQ(Found(cache, 4), 99);
    // Now drawn from other bytes, of another length.
    CapturedDrawing longer = DrawingOf(4, 40);
    longer.penWidth = 77;
    cache.Keep(KeyOf(4), std::move(longer));
    EXPECT_EQ(Found(cache, 4), -1);
    EXPECT_EQ(Found(cache, 4, 40), 77);
    for (uint64_t n = 0; n < 10; n++) {
        if (n == 4) continue;
        EXPECT_EQ(Found(cache, n), int32_t(n));
    }
    // Nothing was added: kept up to the most without dropping any.
    for (uint64_t n = 10; n < 64; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    EXPECT_EQ(Found(cache, 0), 0);
    EXPECT_EQ(Found(cache, 4, 40), 77);
    EXPECT_EQ(Found(cache, 63), 63);
}

TEST(CaptureCache, OneMoreThanTheMostDropsAllBefore) {
    CaptureCache cache(8);
    for (uint64_t n = 0; n < 8; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    for (uint64_t n = 0; n < 8; n++) EXPECT_EQ(Found(cache, n), int32_t(n));
    cache.Keep(KeyOf(8), DrawingOf(8));
    for (uint64_t n = 0; n < 8; n++) EXPECT_EQ(Found(cache, n), -1);
    EXPECT_EQ(Found(cache, 8), 8);
    // Kept again from there on, and found.
    for (uint64_t n = 0; n < 7; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    for (uint64_t n = 0; n < 7; n++) EXPECT_EQ(Found(cache, n), int32_t(n));
    EXPECT_EQ(Found(cache, 8), 8);
    cache.Clear();
    EXPECT_EQ(Found(cache, 8), -1);
    cache.Keep(KeyOf(8), DrawingOf(8));
    EXPECT_EQ(Found(cache, 8), 8);
}

// A cache that may grow: the drawings a redraw looks up stay when one more comes, and those it no
// longer looks up (another scale's) make room for it.
TEST(CaptureCache, RoomIsMadeFromTheDrawingsNotLookedUp) {
    CaptureCache cache(4, 8);
    for (uint64_t n = 0; n < 4; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    // All four in use (just kept): the cache holds eight instead of dropping them.
    cache.Keep(KeyOf(4), DrawingOf(4));
    EXPECT_EQ(Found(cache, 0), 0);
    EXPECT_EQ(Found(cache, 4), 4);
    // Only 0 and 4 looked up since, then three kept: at the ceiling, the three not looked up go.
    for (uint64_t n = 5; n < 8; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    cache.Keep(KeyOf(8), DrawingOf(8));
    for (uint64_t n = 1; n < 4; n++) EXPECT_EQ(Found(cache, n), -1) << n;
    for (uint64_t n : {0, 4, 5, 6, 7, 8}) EXPECT_EQ(Found(cache, n), int32_t(n)) << n;
    // Full again with every drawing in use at the ceiling: all go but the new one.
    cache.Keep(KeyOf(9), DrawingOf(9));
    cache.Keep(KeyOf(10), DrawingOf(10));
    cache.Keep(KeyOf(11), DrawingOf(11));
    for (uint64_t n = 0; n < 11; n++) EXPECT_EQ(Found(cache, n), -1) << n;
    EXPECT_EQ(Found(cache, 11), 11);
}

// The key of n's drawing at another place inside a pixel: another drawing of the same owner.
CaptureKey OtherPlaceOf(uint64_t n) {
    CaptureKey key = KeyOf(n);
    key.words[2] = 0x200;
    return key;
}

TEST(CaptureCache, ADroppedOwnersDrawingsAreFoundNoMore) {
    CaptureCache cache(64);
    for (uint64_t n = 0; n < 10; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    cache.Keep(OtherPlaceOf(4), DrawingOf(4));
    cache.Drop(KeyOf(4).words[CaptureKey::kOwnerWord]);
    // Another owner made at its address draws from the same bytes: it finds neither drawing.
    EXPECT_EQ(Found(cache, 4), -1);
    const std::vector<uint8_t> bytes = BytesOf(4);
    EXPECT_EQ(cache.Find(OtherPlaceOf(4), bytes.data(), uint32_t(bytes.size())), nullptr);
    for (uint64_t n = 0; n < 10; n++) {
        if (n == 4) continue;
        EXPECT_EQ(Found(cache, n), int32_t(n));
    }
    // Kept again, found again, and the others with it, forwards and backwards.
    CapturedDrawing again = DrawingOf(4);
    again.penWidth = 44;
    cache.Keep(KeyOf(4), std::move(again));
    EXPECT_EQ(Found(cache, 4), 44);
    EXPECT_EQ(cache.Find(OtherPlaceOf(4), bytes.data(), uint32_t(bytes.size())), nullptr);
    for (uint64_t n = 0; n < 10; n++) EXPECT_EQ(Found(cache, n), n == 4 ? 44 : int32_t(n));
    for (uint64_t n = 10; n-- > 0;) EXPECT_EQ(Found(cache, n), n == 4 ? 44 : int32_t(n));
    // Dropping what was never kept, or what is gone already, changes nothing.
    cache.Drop(KeyOf(99).words[CaptureKey::kOwnerWord]);
    for (uint64_t n = 0; n < 10; n++) EXPECT_EQ(Found(cache, n), n == 4 ? 44 : int32_t(n));
}

TEST(CaptureCache, ManyOwnersDroppedLeaveTheOthersFound) {
    constexpr uint64_t kCount = 3000;
    CaptureCache cache(32768);
    for (uint64_t n = 0; n < kCount; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    // Every third dropped, more than are kept: the drops are done as they come, and the rest found.
    for (uint64_t n = 0; n < kCount; n += 3) cache.Drop(KeyOf(n).words[CaptureKey::kOwnerWord]);
    for (uint64_t n = kCount; n < 2 * kCount; n++) cache.Drop(KeyOf(n).words[CaptureKey::kOwnerWord]);
    int wrong = 0;
    for (uint64_t n = 0; n < kCount; n++) wrong += Found(cache, n) != (n % 3 ? int32_t(n) : -1);
    EXPECT_EQ(wrong, 0);
    // Those dropped kept again after more are, all found.
    for (uint64_t n = kCount; n < kCount + 100; n++) cache.Keep(KeyOf(n), DrawingOf(n));
    for (uint64_t n = 0; n < kCount; n += 3) cache.Keep(KeyOf(n), DrawingOf(n));
    wrong = 0;
    for (uint64_t n = 0; n < kCount + 100; n++) wrong += Found(cache, n) != int32_t(n);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace plexa
