// The symbol map: de-duplication, image references, the purge before saving with and without
// renumbering, and the stored form (a hand-written record, both byte orders, damaged input).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/byteswap.h"
#include "foundation/da.h"
#include "foundation/da_stream.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "graphics/pixels.h"
#include "model/imagecompact.h"
#include "model/tests/attribute_testing.h"
#include "model/tests/symbol_testing.h"
#include "model/waitcursor.h"
#include "tests/support/foundation_testing.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

using SymbolMaps = SheetTest;

// Counts the live entries, which is not the range of ids: after a purge that keeps ids, three
// entries can reach up to id 16.
int32_t EntryCount(SymbolMap* map) { return DACount(map->entries); }

// An equal hash is not enough to make two definitions one: the bytes have to be compared as well.
// The two rectangles hold the same numbers, 20 and 30, in swapped places, so their sums agree
// while the definitions differ.
TEST_F(SymbolMaps, AddingTheSameDefinitionTwiceKeepsOneEntry) {
    const std::string wide = Definition({{{10, -10}, {10, 0}}}, {0, 0, 20, 30});
    const std::string tall = Definition({{{10, -10}, {10, 0}}}, {0, 0, 30, 20});
    // The same bytes in another order: the same sum, another definition.
    ASSERT_EQ(CalcSymbolHash(wide.data(), int32_t(wide.size())), CalcSymbolHash(tall.data(), int32_t(tall.size())));
    ASSERT_NE(wide, tall);
    const int32_t first = AddDefinition(wide);
    ASSERT_GE(first, 0);
    EXPECT_EQ(AddDefinition(wide), first);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 1);
    const int32_t other = AddDefinition(tall);
    EXPECT_GE(other, 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 2);
    EXPECT_EQ(FindIdenticalSymbol(tall.data(), int32_t(tall.size()), sheet.symbolMap), other);

    SymbolMapEntry* entry = GetSymbolMapEntryPtr(sheet.symbolMap, first);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size, wide.size());
    EXPECT_EQ(std::string(entry->definition, entry->size), wide);
    // The node map is built when the definition is added, with one node for each pin.
    EXPECT_EQ(NodeMapCount(entry->nodeMap), 1);
    EXPECT_EQ(entry->hash, CalcSymbolHash(wide.data(), int32_t(wide.size())));
    // An id outside the map, above or below, gives null and not a neighbouring entry.
    EXPECT_EQ(GetSymbolMapEntryPtr(sheet.symbolMap, 99), nullptr);
    EXPECT_EQ(GetSymbolMapEntryPtr(sheet.symbolMap, -1), nullptr);
}

TEST_F(SymbolMaps, TheHashIsTheSixteenBitByteSum) {
    const std::string bytes(300, char(0xFF));
    // 300 times 255 is 76500, which wraps to 10964 in sixteen bits. The bytes must be taken as
    // unsigned: read as -1 each, they would sum to 65236.
    EXPECT_EQ(CalcSymbolHash(bytes.data(), int32_t(bytes.size())), uint16_t(300 * 255));
    Ptr block = AllocPtrWithData(gGenPool, "\x01\x02\x03", 3);
    EXPECT_EQ(CalcSymbolHash(block, -1), 6);  // -1: the whole pointer block
    MemFreePtr(block);
}

TEST_F(SymbolMaps, NullDamagedOrUnplaceableDefinitionsAreRefused) {
    EXPECT_EQ(AddSymbolToMap(sheet.symbolMap, nullptr, 10, nullptr), -1);
    std::string damaged = Definition({{{10, -10}, {10, 0}}});
    // Cuts the end off a valid definition, so the parse runs out of bytes after a good beginning.
    damaged.resize(damaged.size() - 3);
    EXPECT_EQ(AddDefinition(damaged), -1);
    EXPECT_EQ(AddDefinition(std::string(8, '\0')), -1);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 0);

    // A node map that cannot be allocated fails the add, leaving the map as it was.
    std::vector<PinLine> pins;
    // A node map takes 2 bytes for its count and 5 for each node, so 2000 pins need 10002 bytes,
    // more than the 8192 given to the capped pool.
    for (int16_t i = 0; i < 2000; ++i) pins.push_back({{i, 40}, {i, 0}});
    const std::string many = Definition(pins);
    {
        CappedPool capped(8192);
        EXPECT_EQ(AddDefinition(many), -1);
        // Proves that the refusal came from an allocation that failed and not from the definition
        // itself.
        EXPECT_TRUE(capped.hitCeiling());
    }
    EXPECT_EQ(EntryCount(sheet.symbolMap), 0);
    // The same bytes are accepted once the cap has gone out of scope, so the failed add left
    // nothing behind that stands in the way.
    EXPECT_GE(AddDefinition(many), 0);
}

TEST_F(SymbolMaps, ADefinitionFromAnotherListTakesOneReferencePerImageUnlessItIsADuplicate) {
    ImageList* itemImages = CreateLocalImageList();
    const std::string data = Definition({{{10, -10}, {10, 0}}}, {0, 0, 20, 30}, itemImages, GreyImage(4, 4, 3));
    ASSERT_EQ(GetImageListReferenceCount(itemImages, 0), 1u);
    // The bytes name the image by its id in `itemImages`. Adding them has to bring the picture
    // into the sheet's list and take a reference there, leaving the count in the source list
    // alone.
    const int32_t id = AddDefinition(data, itemImages);
    ASSERT_GE(id, 0);
    // The map's copy names the image in the sheet's list, where it holds one reference.
    ASSERT_EQ(DACount(sheet.imageList->entries), 1);
    EXPECT_EQ(GetImageListReferenceCount(sheet.imageList, 0), 1u);
    EXPECT_EQ(GetImageListReferenceCount(itemImages, 0), 1u);
    // A duplicate must not keep a second reference: the single entry gives back just one when it
    // is destroyed, and the image would then stay in the list for good.
    EXPECT_EQ(AddDefinition(data, itemImages), id);
    EXPECT_EQ(GetImageListReferenceCount(sheet.imageList, 0), 1u);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 1);
    // Destroying the map releases the entry's reference.
    DestroySymbolMap(sheet.symbolMap);
    // A new map takes the destroyed one's place, so the sheet has a valid map again when the
    // fixture is torn down.
    sheet.symbolMap = CreateSymbolMap(sheet.imageList);
    EXPECT_EQ(DACount(sheet.imageList->entries), 0);
    // `data` is a plain string and gives nothing back when it goes. The reference its image holds
    // in `itemImages` is released by hand, before the list is destroyed.
    EXPECT_EQ(status::kNoErr, AdjustImageReferenceCountsFromSymbolData(data.data(), uint32_t(data.size()), itemImages, kImageReferenceRelease));
    DestroyImageList(itemImages);
}

TEST_F(SymbolMaps, RebindingTheImageListRewritesEveryDefinition) {
    ImageList* itemImages = CreateLocalImageList();
    const std::string data = Definition({{{10, -10}, {10, 0}}}, {0, 0, 20, 30}, itemImages, GreyImage(4, 4, 5));
    const int32_t id = AddDefinition(data, itemImages);
    ASSERT_GE(id, 0);
    ImageList* fresh = CreateLocalImageList();
    AddImageToImageList(fresh, GreyImage(6, 6, 1));  // id 0 is taken there
    // The image moves from id 0 in the old list to id 1 in `fresh`, so the bytes of the definition
    // change. The stored hash has to be computed again, or a lookup by the new bytes would miss
    // the entry.
    MapSheetSymbolImages(&sheet, sheet.imageList, fresh);
    EXPECT_EQ(GetSymbolMapImageList(sheet.symbolMap), fresh);
    EXPECT_EQ(GetImageListReferenceCount(fresh, 1), 1u);
    // The rewritten entry is still found by its new bytes.
    SymbolMapEntry* entry = GetSymbolMapEntryPtr(sheet.symbolMap, id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->hash, CalcSymbolHash(entry->definition, int32_t(entry->size)));
    const std::string moved(entry->definition, entry->size);
    EXPECT_EQ(FindIdenticalSymbol(moved.data(), int32_t(moved.size()), sheet.symbolMap), id);
    // The map goes before `fresh`, because its entry still holds a reference there. The sheet kept
    // its own list throughout, and the new map is bound to that one.
    DestroySymbolMap(sheet.symbolMap);
    sheet.symbolMap = CreateSymbolMap(sheet.imageList);
    // This gives back the reference of the image added by hand. The list is empty afterwards only
    // if the destroyed map has released id 1 too.
    ReleaseImageListImage(fresh, 0);
    EXPECT_EQ(DACount(fresh->entries), 0);
    DestroyImageList(fresh);
    EXPECT_EQ(status::kNoErr, AdjustImageReferenceCountsFromSymbolData(data.data(), uint32_t(data.size()), itemImages, kImageReferenceRelease));
    DestroyImageList(itemImages);
}

TEST_F(SymbolMaps, CompactingTheSheetsImagesCarriesTheDefinitionsAlong) {
    ImageList* old = sheet.imageList;
    // These take ids 0 to 2, so the definition's image lands on id 3 and has to change its id when
    // the list is compacted.
    for (uint32_t i = 0; i < 3; ++i) AddImageToImageList(old, GreyImage(3, 3, 20 + i));  // unused
    ImageList* itemImages = CreateLocalImageList();
    const std::string data = Definition({{{10, -10}, {10, 0}}}, {0, 0, 20, 30}, itemImages, GreyImage(4, 4, 9));
    const int32_t id = AddDefinition(data, itemImages);
    ASSERT_GE(id, 0);
    // Kept to compare pointers afterwards: compaction hands the same picture to the new list and
    // makes no copy of it.
    VXPixels* picture = GetImageFromImageList(old, 3, false);
    ASSERT_TRUE(picture);
    CompactSheetsImageList(&sheet);
    ASSERT_NE(sheet.imageList, old);
    EXPECT_EQ(DACount(sheet.imageList->entries), 1);
    EXPECT_EQ(GetImageFromImageList(sheet.imageList, 0, false), picture);
    EXPECT_EQ(GetSymbolMapImageList(sheet.symbolMap), sheet.imageList);
    // The definition names the image by its new id: one more reference through it lands there.
    SymbolMapEntry* entry = GetSymbolMapEntryPtr(sheet.symbolMap, id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(GetImageListReferenceCount(sheet.imageList, 0), 1u);
    // Walks the definition's bytes and adds a reference to the image they name. Had the old id 3
    // stayed in them, the count at id 0 would not rise to 2.
    ASSERT_EQ(AdjustImageReferenceCountsFromSymbolData(entry->definition, entry->size, sheet.imageList,
                                                       kImageReferenceAdd),
              0);
    EXPECT_EQ(GetImageListReferenceCount(sheet.imageList, 0), 2u);
    // Takes back the extra reference, so that the entry's own is the one left.
    ReleaseImageListImage(sheet.imageList, 0);
    EXPECT_EQ(status::kNoErr, AdjustImageReferenceCountsFromSymbolData(data.data(), uint32_t(data.size()), itemImages, kImageReferenceRelease));
    DestroyImageList(itemImages);
}

// ---- Purge ----

class SymbolMapPurge : public SheetTest {
protected:
    // `count` distinct definitions of two pins each, their ids.
    std::vector<int32_t> Fill(int32_t count) {
        std::vector<int32_t> ids;
        for (int16_t i = 0; i < count; ++i) {
            // `i` goes into the pin positions and the rectangle, so no two definitions are alike
            // and none is merged with an earlier one. Starting from an empty map, definition i
            // gets id i, and the tests name entries by that number.
            ids.push_back(AddDefinition(Definition({{{0, int16_t(-10 - i)}, {0, 0}}, {{int16_t(20 + i), 40}, {int16_t(20 + i), 30}}},
                                                   {0, 0, int16_t(20 + i), 30})));
            EXPECT_EQ(ids.back(), i);
        }
        return ids;
    }
    // Every pin point of every symbol, in list order.
    std::vector<std::string> PinPoints() {
        std::vector<std::string> points;
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet.symbolList)); s; s = s->next) {
            for (int32_t n = 0; n < CountSymbolNodes(&sheet, s); ++n) {
                Point p;
                // The point is looked up through the symbol's map id. Equal lists before and after
                // a purge therefore mean that each symbol still reaches a definition with the same
                // pins, whatever its id is now.
                GetNodeInstancePoint(&sheet, s, n, &p);
                points.push_back(std::to_string(s->serial) + ":" + PointText(p));
            }
        }
        return points;
    }
};

TEST_F(SymbolMapPurge, FifteenFreeIdsFreeTheEntriesButKeepTheIds) {
    Fill(17);
    SymbolRecord* kept = Place(16, {100, 100}, 1);
    SymbolRecord* second = Place(0, {50, 50});
    // Id 1 is in use through this field alone. Its entry must survive although the symbol's
    // second-map flag is not set.
    second->secondMapId = 1;
    int undoCleared = 0, waits = 0;
    // The lambdas capture nothing, so they reach the local counters through static pointers, set
    // anew on each run.
    static int* undo = nullptr;
    undo = &undoCleared;
    SymbolHooks hooks;
    hooks.clearSheetUndoAction = [](SheetRecord*) { ++*undo; };
    SetSymbolHooks(hooks);
    static int* waitCount = nullptr;
    waitCount = &waits;
    // The procedure is global: the former one is kept and put back right after the purge, while
    // `waits` still exists.
    ModelWaitCursorProc former = SetModelWaitCursorProc([] { ++*waitCount; });
    const std::vector<std::string> before = PinPoints();
    PurgeSymbolMap(&sheet);
    SetModelWaitCursorProc(former);
    EXPECT_EQ(undoCleared, 1);
    EXPECT_GE(waits, 1);
    // Entries 0, 1 and 16 stay and 2 to 15 go. The ids are left as they were, so the symbols need
    // no change and a freed id such as 5 gives null.
    EXPECT_EQ(EntryCount(sheet.symbolMap), 3);
    EXPECT_EQ(kept->mapId, 16);
    EXPECT_EQ(second->mapId, 0);
    EXPECT_EQ(second->secondMapId, 1);
    EXPECT_EQ(GetSymbolMapEntryPtr(sheet.symbolMap, 5), nullptr);
    EXPECT_EQ(PinPoints(), before);
}

TEST_F(SymbolMapPurge, SixteenFreeIdsRenumberComponentsAndSymbolsConsistently) {
    Fill(20);
    // Used: 3 by a component, 17 as a second drawing, 19 by a symbol; 16 ids free below 19.
    ComponentRecord* c = CreateComponent(0, 1, 1, 1, 1);
    CompSymbols(c)[0] = {3, 17, nullptr};
    // The call returns the component to go on with, so `c` is assigned again before a symbol is
    // placed on it.
    c = InstallCompInSheet(&sheet, c);
    SymbolRecord* a = Place(3, {10, 10}, 0, c);
    a->secondMapId = 17;
    // With this flag GetSymbolMapId answers the second id, 17 here, and the symbol is drawn from
    // that definition.
    a->flags |= kSymbolFlagSecondMap;
    SymbolRecord* b = Place(19, {200, 40}, 6);
    SymbolRecord* gone = Place(8, {0, 0});
    // Deleting a symbol and purging: the others still draw the same pin points.
    RemoveSymbolFromSheet(&sheet, gone, true);
    const std::vector<std::string> before = PinPoints();
    // Copied into a string, because the purge frees and renumbers entries and a pointer into the
    // map would not outlast it.
    const std::string drawnA(GetSymbolMapEntryPtr(sheet.symbolMap, GetSymbolMapId(a))->definition,
                             GetSymbolMapEntryPtr(sheet.symbolMap, GetSymbolMapId(a))->size);
    // Components hold map ids of their own, so unused ones go first; their ids would otherwise
    // keep entries in use.
    PurgeComponentList(sheet.componentList, sheet.symbolList);
    PurgeSymbolMap(&sheet);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 3);
    // The ids are dense now: the used ones keep their order, so 3, 17 and 19 become 0, 1 and 2.
    // The component and both symbols have to follow the same numbering.
    EXPECT_EQ((*sheet.symbolMap->entries)->idLimit, 3);
    EXPECT_EQ(CompSymbols(c)[0].mapId, 0);
    EXPECT_EQ(CompSymbols(c)[0].secondMapId, 1);
    EXPECT_EQ(a->mapId, 0);
    EXPECT_EQ(a->secondMapId, 1);
    EXPECT_EQ(b->mapId, 2);
    // -1 means no second definition and passes through the renumbering untouched.
    EXPECT_EQ(b->secondMapId, -1);
    EXPECT_EQ(PinPoints(), before);
    const SymbolMapEntry* drawn = GetSymbolMapEntryPtr(sheet.symbolMap, GetSymbolMapId(a));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(std::string(drawn->definition, drawn->size), drawnA);
    // The renumbered map still finds its definitions.
    EXPECT_EQ(FindIdenticalSymbol(drawnA.data(), int32_t(drawnA.size()), sheet.symbolMap), 1);
}

TEST_F(SymbolMapPurge, IdsBeyondTheMapAreNotMistakenForUsedOnes) {
    Fill(3);
    Place(1);
    // The id must be ignored when used ids are marked: it lies far outside a map of three, and it
    // must neither keep an entry nor be written past the end.
    Place(5000);  // names no entry
    PurgeSymbolMap(&sheet);
    EXPECT_EQ(EntryCount(sheet.symbolMap), 1);
    EXPECT_TRUE(GetSymbolMapEntryPtr(sheet.symbolMap, 1));
}

// ---- Node maps ----

TEST_F(SymbolMaps, NodeMapsSwapTheirCountAndPointsButNotTheirCodes) {
    // The layout is a count word, two words for each point, then one code byte for each node. Here
    // that is (1,2) and (-1,3) with codes 81 and 03; the swap turns five words and leaves the last
    // two bytes.
    std::string map = Hex("0002 0001 0002 FFFF 0003 81 03");  // two nodes, other order
    EXPECT_TRUE(ByteSwapNodePositionMap(map.data(), uint32_t(map.size())));
    EXPECT_EQ(map, Hex("0200 0100 0200 FFFF 0300 81 03"));
    // Three nodes would need 2 + 3 × 5 = 17 bytes and there are 12, so the count is refused before
    // any point is read beyond the block.
    std::string short_ = Hex("0003 0001 0002 0003 0004 81 03");  // three nodes claimed
    EXPECT_FALSE(ByteSwapNodePositionMap(short_.data(), uint32_t(short_.size())));
    // One byte cannot even hold the count.
    EXPECT_FALSE(ByteSwapNodePositionMap(short_.data(), 1));
}

// ---- Stored form ----

// One entry: the hand-written display data of model_testing.h (kHandData), one pin from (10,0)
// to (10,20) and a filled rectangle, with its node map.
// The array part (foundation/da_stream.h, big-endian): one live entry of 22 bytes among the 21
// slots the first add makes, no bodies.
std::string MapArrayBytes() {
    std::string map = "0000 0000";  // logical id 0 is physical id 0
    // The table has 64 entries of four bytes, which makes the 256 bytes announced ahead of it. The
    // 63 unused entries hold -1.
    for (int i = 1; i < 64; ++i) map += " FFFF FFFF";
    // The slots at the end are stored as runs: a positive number counts used slots, a negative one
    // free slots. 1 and -20 (FFFF FFEC) cover the 21.
    return Hex("FFFF FFFE 0000 0048"  // mark -2, header size 72
               "0000 0016 0000 0018"  // item size 22, stride 24
               "0000 0001 0000 0015"  // count 1, id limit 21
               "0000 0AA5 0000 0001"  // 2725 items per cluster, one cluster
               "0000 0001 0000 0000"  // free head 1 (not read back), 0
               "0000 008C 0000 0000"  // flags: sorted, logical ids, no bodies
               "0000 0000 0000 0000"  // 0, reference value 0
               "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000"
               "0000 0100") +         // the map: 256 bytes
           Hex(map) +
           Hex("0000 0015"            // the cluster's 21 slots:
               "0000 0001 FFFF FFEC");  // one used, twenty free
}

// The free head is written but never read back: two forms that differ only there are one.
std::string WithoutFreeHead(std::string bytes) {
    // The free head lies at offset 32: 8 bytes of mark and header size, then six numbers of 4
    // bytes. A shorter string is returned as it is.
    if (bytes.size() >= 36) bytes.replace(32, 4, 4, '\0');
    return bytes;
}

TEST_F(SymbolMaps, AHandWrittenMapReadsInBothOrdersAndIsWhatTheWriterWrites) {
    const std::string definition = Hex(kHandData);
    ASSERT_EQ(AddDefinition(definition), 0);
    const std::string native = MapArrayBytes() +
                               Hex("4000 0000 0100 0000") +  // size 64, one node, 0
                               definition + Hex("0100 0A00 1400 01");  // node map: (10,20), right
    // Only the body changes with the byte order; the array part is the same bytes in both.
    const std::string other = MapArrayBytes() + Hex("0000 0040 0001 0000") + Hex(kHandDataOtherOrder) +
                              Hex("0001 000A 0014 01");
    HandleStream out;
    ASSERT_EQ(WriteSymbolMap(out.stream, sheet.symbolMap), 0);
    EXPECT_EQ(out.bytes(), native);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other order" : "native");
        HandleStream in(swapped ? other : native);
        EnableStreamReadByteSwap(in.stream, swapped);
        SymbolMap* map = nullptr;
        ASSERT_EQ(ReadSymbolMap(in.stream, gGenPool, sheet.imageList, &map), 0);
        ASSERT_EQ(EntryCount(map), 1);
        SymbolMapEntry* e = GetSymbolMapEntryPtr(map, 0);
        ASSERT_TRUE(e);
        EXPECT_EQ(std::string(e->definition, e->size), definition);
        // Compared in native order in both rounds: what was read swapped must not stay swapped in
        // memory.
        EXPECT_EQ(std::string(e->nodeMap, SizeOfPtr(e->nodeMap)), Hex("0100 0A00 1400 01"));
        // The stored form carries no hash, so reading has to compute it from the definition; the
        // lookup below depends on it.
        EXPECT_EQ(e->hash, CalcSymbolHash(definition.data(), int32_t(definition.size())));
        EXPECT_EQ(GetSymbolMapImageList(map), sheet.imageList);
        // The map read works as the sheet's: an identical definition is found in it.
        EXPECT_EQ(AddSymbolToMap(map, definition.data(), int32_t(definition.size()), nullptr), 0);
        DestroySymbolMap(map);
    }
}

class SymbolMapStore : public SheetTest {
protected:
    // A map of three definitions (two pins, one pin, no pins) with the one-pin entry freed, so
    // that the physical ids have a gap; its stored form in this machine's or the other order.
    std::string MapBytes(bool otherOrder = false) {
        AddDefinition(Definition({{{10, -10}, {10, 0}}, {{0, 40}, {0, 30}, 2}}));
        const int32_t gap = AddDefinition(Definition({{{5, -10}, {5, 0}}}));
        AddDefinition(Definition({}, {0, 0, 8, 8}));
        int32_t logical = gap;
        // AddDefinition returns a physical id, but the array frees by logical id, so it is
        // converted in place first. Physical ids 0 and 2 remain, at logical places 0 and 1.
        DAGetLogicalId(sheet.symbolMap->entries, &logical);
        DAFree(sheet.symbolMap->entries, logical);
        HandleStream out;
        EXPECT_EQ(WriteSymbolMap(out.stream, sheet.symbolMap), 0);
        if (!otherOrder) return out.bytes();
        // The array part is big-endian either way; each body is what the other order writes.
        const std::string native = out.bytes();
        std::string bodies;
        size_t bodyBytes = 0;
        for (int32_t i = 0; i < EntryCount(sheet.symbolMap); ++i) {
            SymbolMapEntry e;
            DAGet(sheet.symbolMap->entries, i, &e);
            const uint16_t count = uint16_t(NodeMapCount(e.nodeMap));
            std::string head(8, '\0'), nodes;
            uint32_t size = e.size;
            // A body starts with eight bytes: the size, the node count and two zero bytes.
            std::memcpy(head.data(), &size, 4);
            std::memcpy(head.data() + 4, &count, 2);
            ByteSwapLong(head.data());
            ByteSwapWord(head.data() + 4);
            // A definition without pins stores no node map at all, not even a count of zero.
            // Otherwise the count and the points are swapped, for two nodes 10 of the 12 bytes,
            // and the codes stay.
            if (count) {
                nodes.assign(e.nodeMap, NodeMapSize(count));
                ByteSwapWordArray(nodes.data(), 2 + 4u * count);
            }
            bodies += head + OtherOrder(std::string(e.definition, e.size)) + nodes;
            bodyBytes += 8 + e.size + nodes.size();
        }
        // Both orders need the same number of body bytes, so cutting that many off the native form
        // leaves the array part to put the swapped bodies behind.
        return native.substr(0, native.size() - bodyBytes) + bodies;
    }

    // What a sheet does with a map it read: every entry's nodes and definition are used.
    static std::string Describe(SymbolMap* map) {
        std::string s;
        for (int32_t i = 0; i < EntryCount(map); ++i) {
            // The loop runs over logical places, but entries are fetched by physical id. The id
            // goes into the text, so a gap that closed on the way would show.
            int32_t id = i;
            DAGetPhysicalId(map->entries, &id);
            const SymbolMapEntry* e = GetSymbolMapEntryPtr(map, id);
            s += std::to_string(id) + ": " + std::to_string(e->size) + " bytes, hash " + std::to_string(e->hash);
            for (int32_t n = 0; n < NodeMapCount(e->nodeMap); ++n) {
                Point p;
                GetNodeMapPoint(e->nodeMap, n, 0, &p);
                s += " " + PointText(p) + "/" + std::to_string(GetNodeMapOrientWidth(e->nodeMap, n, 0));
            }
            s += "\n";
        }
        return s;
    }
};

TEST_F(SymbolMapStore, AMapComesBackWithItsIdsInEitherOrder) {
    const std::string native = MapBytes();
    // Taken while the sheet's map is in the state that `native` was written from; both rounds are
    // measured against it.
    const std::string expected = Describe(sheet.symbolMap);
    EXPECT_NE(expected.find("2: "), std::string::npos);  // the gap keeps the third id
    const std::string other = MapBytes(true);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other order" : "native");
        // MapBytes(true) added the same definitions again: they are the same entries.
        EXPECT_EQ(EntryCount(sheet.symbolMap), 2);
        HandleStream in(swapped ? other : native);
        EnableStreamReadByteSwap(in.stream, swapped);
        SymbolMap* map = nullptr;
        ASSERT_EQ(ReadSymbolMap(in.stream, gGenPool, nullptr, &map), 0);
        EXPECT_EQ(Describe(map), expected);
        // The read must end where the map ends: bytes left over would mean that some body was
        // taken too short.
        EXPECT_EQ(GetStreamPosition(in.stream), GetStreamEnd(in.stream));
        HandleStream again;
        ASSERT_EQ(WriteSymbolMap(again.stream, map), 0);
        // Compared with the native form in both rounds, since a map read from the other order is
        // written in this machine's.
        EXPECT_EQ(WithoutFreeHead(again.bytes()), WithoutFreeHead(native));
        DestroySymbolMap(map);
    }
}

TEST_F(SymbolMapStore, DamagedMapsEndWithAStatusAndNothingBuilt) {
    const std::string whole = MapBytes();
    TestPool pool;
    const uint32_t base = pool.Bytes();
    // Cuts the stored map at each possible length, so the input ends once inside each field.
    for (size_t length = 0; length < whole.size(); ++length) {
        HandleStream in(whole.substr(0, length));
        // Starts as a non-null value, so the null expected below has to be written by the failing
        // read itself.
        SymbolMap* map = reinterpret_cast<SymbolMap*>(1);
        EXPECT_NE(ReadSymbolMap(in.stream, pool.pool, nullptr, &map), 0) << length;
        EXPECT_EQ(map, nullptr);
        // The pool is back at its starting level: whatever was built before the failure has been
        // freed.
        EXPECT_EQ(pool.Bytes(), base) << length;
    }
    // Header numbers are big-endian, so the last byte of each holds its low bits. 8 + 8 × 4 + 3 =
    // 43 is the low byte of the ninth number, the flags, 8C when intact; 8 + 3 × 4 + 3 = 23 is
    // that of the id limit.
    const size_t flags = 8 + 8 * 4 + 3;
    struct Mutation {
        size_t at;
        const char* bytes;
        const char* why;
    } const mutations[] = {
        {flags, "8e", "packed"},
        {flags, "0c", "bodies stored: the items would be file bytes"},
        {flags, "80", "neither sorted nor with logical ids"},
        {8 + 3 * 4 + 3, "30", "an id limit that the slots do not have"},
    };
    for (const Mutation& m : mutations) {
        std::string bytes = whole;
        bytes.replace(m.at, 1, Hex(m.bytes));
        HandleStream in(bytes);
        SymbolMap* map = nullptr;
        EXPECT_NE(ReadSymbolMap(in.stream, pool.pool, nullptr, &map), 0) << m.why;
        EXPECT_EQ(map, nullptr);
        EXPECT_EQ(pool.Bytes(), base);
    }
}

// Bodies that lie: sizes beyond the stream, node counts that are not the definition's pins, node
// maps that claim other counts, definitions that are not display data.
TEST_F(SymbolMapStore, BodiesThatDisagreeWithTheirDefinitionAreRefused) {
    const std::string definition = Hex(kHandData);
    const std::string array = MapArrayBytes();
    const std::string nodes = Hex("0100 0A00 1400 01");
    // A body is the size, the count, two zero bytes, the definition and the node map. The first
    // case is intact and shows that the others fail by their one change. A size of FFFF FF7F reads
    // as 2147483647 and must end as an end of file, not as a failed allocation.
    struct Case {
        std::string body;
        OSStatus status;
        const char* why;
    } const cases[] = {
        {Hex("4000 0000 0100 0000") + definition + nodes, 0, "whole"},
        {Hex("FFFF FF7F 0100 0000") + definition + nodes, status::kEndOfFile, "a size beyond the stream"},
        {Hex("0800 0000 0000 0000") + definition.substr(0, 8), status::kParamErr, "shorter than the rectangles"},
        {Hex("4000 0000 0000 0000") + definition, status::kParamErr, "nodes missing"},
        {Hex("4000 0000 0200 0000") + definition + Hex("0200 0A00 1400 0A00 1400 0101"), status::kParamErr,
         "more nodes than pins"},
        {Hex("4000 0000 0100 0000") + definition + Hex("0200 0A00 1400 01"), status::kParamErr,
         "a node map that claims two"},
        {Hex("4000 0000 0100 0000") + std::string(64, '\x01') + nodes, status::kParamErr, "not display data"},
        {Hex("4000 0000 FFFF 0000") + definition, status::kEndOfFile, "a node map beyond the stream"},
    };
    TestPool pool;
    const uint32_t base = pool.Bytes();
    for (const Case& c : cases) {
        HandleStream in(array + c.body);
        SymbolMap* map = nullptr;
        EXPECT_EQ(ReadSymbolMap(in.stream, pool.pool, nullptr, &map), c.status) << c.why;
        EXPECT_EQ(map != nullptr, c.status == 0) << c.why;
        // Runs for the refused cases too, where the map is null, so destroying must accept null.
        DestroySymbolMap(map);
        EXPECT_EQ(pool.Bytes(), base) << c.why;
    }
}

TEST_F(SymbolMapStore, ReadUnderACeilingLeavesNothing) {
    const std::string whole = MapBytes();
    bool done = false;
    // Each round gives the read 256 bytes more than the last, so the failing allocation moves from
    // the first one onwards until the read goes through.
    for (uint32_t extra = 0; extra < 64 * 1024 && !done; extra += 256) {
        TestPool pool;
        const uint32_t base = pool.Bytes();
        pool.Ceiling(base + extra);
        HandleStream in(whole);
        SymbolMap* map = nullptr;
        const OSStatus err = ReadSymbolMap(in.stream, pool.pool, nullptr, &map);
        if (err == 0) {
            EXPECT_EQ(EntryCount(map), 2);
            DestroySymbolMap(map);
            done = true;
        } else {
            // The stored map is intact, so running out of memory is the one acceptable reason to
            // fail.
            EXPECT_EQ(err, status::kOutOfMemory);
            EXPECT_EQ(map, nullptr);
        }
        EXPECT_EQ(pool.Bytes(), base);
    }
    // Without this the test would pass even if no round had room enough to finish the read.
    EXPECT_TRUE(done);
}

TEST_F(SymbolMapStore, RandomDamageNeverCrashes) {
    const std::string sources[] = {MapBytes(false), MapBytes(true)};
    std::mt19937 rng(TestSeed());
    const uint64_t rounds = StressCount(1000);
    for (uint64_t round = 0; round < rounds; ++round) {
        std::string bytes = sources[round % 2];
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) {
            // About half of the changes fall in the last 200 bytes, among the stored bodies, and
            // the others anywhere. The subtraction needs a form longer than 200 bytes, which the
            // 256-byte id table alone ensures.
            const size_t from = rng() % 2 ? bytes.size() - 200 : 0;
            bytes[from + rng() % (bytes.size() - from)] = char(rng());
        }
        HandleStream in(bytes);
        // The same parity chose the source above, so the swap setting fits the order the bytes
        // were written in.
        EnableStreamReadByteSwap(in.stream, round % 2);
        SymbolMap* map = nullptr;
        if (ReadSymbolMap(in.stream, gGenPool, nullptr, &map) != 0) {
            ASSERT_EQ(map, nullptr);
            continue;
        }
        // The text is not used. The call reads the nodes of each entry, which a map that was
        // accepted in spite of the damage must allow.
        Describe(map);
        for (int32_t i = 0; i < EntryCount(map); ++i) {
            SymbolMapEntry e;
            DAGet(map->entries, i, &e);
            const std::string copy(e.definition, e.size);
            // The bytes are compared and not the ids, because damage can make two entries alike
            // and the add may then answer with the other one. The copy keeps the argument
            // independent of the map's own storage.
            const SymbolMapEntry* found =
                GetSymbolMapEntryPtr(map, AddSymbolToMap(map, copy.data(), int32_t(copy.size()), nullptr));
            ASSERT_TRUE(found);
            EXPECT_EQ(std::string(found->definition, found->size), copy);
        }
        DestroySymbolMap(map);
    }
}

// The fuzzing seeds: one byte of options (bit 0: the other order), then the map.
TEST_F(SymbolMapStore, FuzzSeeds) {
    // The options byte is built with a count, since a literal "\0" would give an empty string and
    // the map would lose its first byte to the options.
    CheckFuzzSeed("model_symbolmap", "native", std::string(1, '\0') + MapBytes(false));
    CheckFuzzSeed("model_symbolmap", "swapped", std::string(1, '\1') + MapBytes(true));
    CheckFuzzSeed("model_symbolmap", "hand",
                  std::string(1, '\0') + MapArrayBytes() + Hex("4000 0000 0100 0000") + Hex(kHandData) +
                      Hex("0100 0A00 1400 01"));
}

}  // namespace
}  // namespace plexa::test
