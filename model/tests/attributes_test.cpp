/*
 * Drives the attribute-run functions with small hand-made runs and compares the outcome as
 * canonical text, as raw bytes or as returned codes. A run is an array of 12-byte records inside a
 * handle, and its names and values are specs into a separate string block, so a test has to keep
 * record, count and block in step: changing the block rewrites the specs, and adding or deleting
 * resizes the handle. The tests go from lookup and setting through merging, moving and purging
 * strings and library tracking to the stored form in both byte orders. The overwrite switch, the
 * string transfer mode and the ownership marks outlive a call, so a test that changes one puts it
 * back.
 */
#include "model/attributes.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/assert.h"
#include "foundation/byteswap.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/stringblock.h"
#include "model/tests/attribute_testing.h"
#include "model/texts.h"
#include "tests/support/foundation_testing.h"

namespace plexa {
namespace {

using test::DumpRun;
using test::Hex;
using test::AttrRun;

class Attributes : public ::testing::Test {
protected:
    // A failed start of the memory manager ends the test here, before any handle or string block
    // is asked for.
    void SetUp() override { ASSERT_EQ(InitMemoryManager(-1), 0); }
    // The switch is global and would silently keep old values in later tests. This check reports a
    // test that left it on but does not reset it.
    void TearDown() override { EXPECT_FALSE(gDontOverwriteExistingAttrs); }
};

// Returns the header together with the strings, because the used size counts from the start of the
// block. Bytes past it are left out, so two blocks with equal contents but different spare room
// compare equal.
std::string BlockBytes(StringBlock block) {
    StringBlockHeader h;
    std::memcpy(&h, *block, sizeof h);
    return std::string(*block, h.used);
}

// Measures how far the strings reach, header included, and not the size of the handle. A purge is
// expected to lower this number.
uint32_t UsedSize(StringBlock block) {
    StringBlockHeader h;
    std::memcpy(&h, *block, sizeof h);
    return h.used;
}

// ---- Lookup ----

TEST_F(Attributes, NameHashIgnoresCase) {
    EXPECT_EQ(CalcNameHash(""), 0);
    EXPECT_EQ(CalcNameHash("a"), 'A');
    // Here 65 x 13 + 66 = 911: the hash so far is multiplied by 13 before the next upper-cased
    // character is added, so the order of the letters matters.
    EXPECT_EQ(CalcNameHash("Ab"), 'A' * 13 + 'B');
    EXPECT_EQ(CalcNameHash("name"), 0xCC7D);  // ((78 x 13 + 65) x 13 + 77) x 13 + 69, low 16 bits
    EXPECT_EQ(CalcNameHash("Value"), CalcNameHash("VALUE"));
}

// A record keeps just the low byte of the name hash, so two names can share it and the lookup must
// still compare the texts. The search settles on "OX": 79 x 13 + 88 = 1115, the same as 82 x 13 +
// 49 for "R1", which leaves 91 in the low byte of both.
TEST_F(Attributes, LookupIgnoresCaseAndTellsEqualHashesApart) {
    // A second name whose hash byte equals that of "R1".
    std::string twin;
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char a = 'A'; a <= 'Z' && twin.empty(); ++a)
        for (char b : digits) {
            const std::string s{a, b};
            // The test for an empty twin is repeated here because the inner loop runs on after a
            // match; without it a later match would replace the first.
            if (twin.empty() && s != "R1" && uint8_t(CalcNameHash(s.c_str())) == uint8_t(CalcNameHash("R1")))
                twin = s;
        }
    ASSERT_FALSE(twin.empty());
    AttrRun run("VALUE=10k;R1=first;" + twin + "=second");
    EXPECT_EQ(run.Value("Value"), "10k");
    EXPECT_EQ(run.Value("r1"), "first");
    EXPECT_EQ(run.Value(twin), "second");
    // The flags and the text start with leftovers, so the checks below prove that a failed lookup
    // clears both outputs.
    uint16_t flags = 7;
    char value[kAttributeTextSize] = "stale";
    // An absent name gives 0x8000 combined with the number of records, here 3. The sign bit tells
    // it from a found index, and the low bits are the index at which an appended record would
    // land.
    EXPECT_EQ(GetAttributeValue(run.block, run.handle, 0, run.count, "Missing", value, &flags),
              int16_t(0x8003));
    EXPECT_STREQ(value, "");
    EXPECT_EQ(flags, 0);
}

TEST_F(Attributes, EmptyRunAnswersAbsent) {
    char value[kAttributeTextSize] = "stale";
    // With a count of 0 neither the block nor the handle is needed, so both may be null; the
    // output text is still cleared.
    EXPECT_EQ(GetAttributeValue(nullptr, nullptr, 0, 0, "X", value, nullptr), int16_t(0x8000));
    EXPECT_STREQ(value, "");
    AttrRun run;
    EXPECT_EQ(GetAttributeValue(run.block, run.handle, 0, 0, "X", value, nullptr), int16_t(0x8000));
}

TEST_F(Attributes, IndexedAccess) {
    AttrRun run("A=1;B=2");
    char name[kAttributeTextSize], value[kAttributeTextSize];
    uint16_t flags = 9;
    AttributeRecord raw{};
    GetIndexedAttribute(run.block, run.handle, 0, 1, name, value, &flags, &raw);
    EXPECT_STREQ(name, "B");
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(raw.nameHash, uint8_t(CalcNameHash("B")));
    // Beyond the run's handle, or with no handle: empty texts and a zero record.
    for (Handle h : {run.handle, Handle(nullptr)}) {
        // Index 2 is one past the two records of the real handle. For the null handle even index 0
        // has to count as absent.
        GetIndexedAttribute(run.block, h, 0, h ? 2 : 0, name, value, &flags, &raw);
        EXPECT_STREQ(name, "");
        EXPECT_STREQ(value, "");
        EXPECT_EQ(flags, 0);
        // The OR is 0 exactly when all four fields are 0, so one check covers them together.
        EXPECT_EQ(raw.name | raw.value | raw.flags | raw.nameHash, 0u);
    }
    // A new name is rehashed; the spare byte is kept.
    (*run.handle)[11] = 5;
    const uint16_t three = 3;
    // A null argument leaves that part of the record alone: this call changes name and flags and
    // keeps the value "1", and the later call changes the value of the second record alone.
    SetIndexedAttribute(run.block, run.handle, 0, 0, "Renamed", nullptr, &three);
    EXPECT_EQ(run.Dump(), "Renamed=1/3;B=2");
    GetIndexedAttribute(run.block, run.handle, 0, 0, nullptr, nullptr, nullptr, &raw);
    EXPECT_EQ(raw.nameHash, uint8_t(CalcNameHash("Renamed")));
    // The record is name (4 bytes), value (4), flags (2), hash (1) and spare (1), so byte 11 of
    // the handle is the spare byte of the first record. Rewriting the name must carry it over.
    EXPECT_EQ(raw.spare, 5);
    SetIndexedAttribute(run.block, run.handle, 0, 1, nullptr, "22", nullptr);
    EXPECT_EQ(run.Dump(), "Renamed=1/3;B=22");
}

// ---- Setting ----

TEST_F(Attributes, SetAttributeValueTable) {
    const char* const kEmptyText = "";
    // Every case starts from the single record "A=old/4". The result is the index of the record
    // found, 0, or 0x8001 when the name was absent from that one-record run, even if the call then
    // appends or has nothing to delete.
    struct Case {
        const char* name;
        const char* value;
        int16_t result;
        const char* after;
    } const cases[] = {
        {"a", "new", 0, "A=new/4"},                            // replaces the value, keeps the flags
        {"A", kEmptyText, 0, "A=old/4"},                       // an empty text changes nothing
        {"A", nullptr, 0, ""},                                 // null deletes
        {"A", kAttributeEmptyValue, 0, "A=/4"},                // the marker empties it
        {"B", "new", int16_t(0x8001), "A=old/4;B=new"},        // appended
        {"B", kEmptyText, int16_t(0x8001), "A=old/4;B="},      // appended with the empty value
        {"B", kAttributeEmptyValue, int16_t(0x8001), "A=old/4;B="},
        {"B", nullptr, int16_t(0x8001), "A=old/4"},            // nothing to delete
    };
    for (const Case& c : cases) {
        // Null is tested first because joining a null char pointer to a std::string is undefined.
        // The marker is recognised by its address.
        SCOPED_TRACE(std::string(c.name) + " <- " +
                     (c.value == nullptr ? "null" : c.value == kAttributeEmptyValue ? "marker" : c.value));
        AttrRun run;
        const uint16_t four = 4;
        SetAttributeValue(run.block, run.handle, 0, &run.count, "A", "old", &four);
        EXPECT_EQ(SetAttributeValue(run.block, run.handle, 0, &run.count, c.name, c.value, nullptr),
                  c.result);
        EXPECT_EQ(run.Dump(), c.after);
        // The handle must follow the count exactly: 0 bytes after the deletion, 12 with one record
        // and 24 after an append.
        EXPECT_EQ(int32_t(SizeOfHandle(run.handle)), run.count * 12);
    }
}

TEST_F(Attributes, GivenFlagsReplaceAndTheSwitchKeepsValues) {
    AttrRun run("A=1");
    // 0x21 is 33 in the dump, which prints flags in decimal. Passing null flags in the next call
    // keeps these bits while the value changes.
    const uint16_t flags = 0x21;
    SetAttributeValue(run.block, run.handle, 0, &run.count, "A", "2", &flags);
    EXPECT_EQ(run.Dump(), "A=2/33");
    SetAttributeValue(run.block, run.handle, 0, &run.count, "A", "3", nullptr);
    EXPECT_EQ(run.Dump(), "A=3/33");
    gDontOverwriteExistingAttrs = true;
    // The index of the existing record comes back although its value stays "3", so a caller cannot
    // tell from the result that the switch held the write back. A new name is still appended.
    EXPECT_EQ(run.Set("A", "4"), 0);
    EXPECT_EQ(run.Set("B", "5"), int16_t(0x8001));
    // Has to be turned off again before TearDown looks at it.
    gDontOverwriteExistingAttrs = false;
    EXPECT_EQ(run.Dump(), "A=3/33;B=5");
}

TEST_F(Attributes, RunsAtAnOffsetLeaveTheRestOfTheHandle) {
    StringBlock block = CreateStringBlock(gGenPool, 64);
    // The run starts empty between the two halves of the text, at offset 4. Records must be
    // inserted and removed there while "tail" is moved along behind them.
    Handle h = AllocHandleWithData(gGenPool, "HEADtail", 8);
    int16_t count = 0;
    SetAttributeValue(block, h, 4, &count, "X", "1", nullptr);
    SetAttributeValue(block, h, 4, &count, "Y", "2", nullptr);
    EXPECT_EQ(DumpRun(block, h, 4, count), "X=1;Y=2");
    EXPECT_EQ(std::string(*h, 4), "HEAD");
    // Two records take 24 bytes, so the tail now starts at 4 + 24 = 28; after one deletion it is
    // back at 4 + 12 = 16.
    EXPECT_EQ(std::string(*h + 28, 4), "tail");
    DeleteIndexedAttribute(h, 4, &count, 0);
    EXPECT_EQ(DumpRun(block, h, 4, count), "Y=2");
    EXPECT_EQ(std::string(*h + 16, 4), "tail");
    // A count that the handle cannot hold is never written through.
    int16_t wrong = 5;
    // Five records from offset 4 would need 64 bytes, while the handle has 4 + 12 + 4 = 20. The
    // answer looks like that of an absent name, 0x8000 combined with 5, and neither the count nor
    // the size changes.
    EXPECT_EQ(SetAttributeValue(block, h, 4, &wrong, "Z", "3", nullptr), int16_t(0x8005));
    EXPECT_EQ(wrong, 5);
    EXPECT_EQ(SizeOfHandle(h), 20u);
    MemFree(h);
    DestroyStringBlock(block);
}

TEST_F(Attributes, DeletingCountingAndFlags) {
    AttrRun run("~REF=U1;Value= ;Empty=;Note=x;Blank=  ");
    // "~REF" is internal and not counted. The empty value and the blank ones do count, which
    // leaves four.
    EXPECT_EQ(CountUserAttributes(run.block, run.handle, 0, run.count), 4);
    // With the last argument true, values of nothing but spaces survive and just the empty one
    // goes; with false the blank ones go as well. The return value says whether anything was
    // deleted.
    EXPECT_TRUE(DeleteEmptyAttributes(run.handle, 0, &run.count, run.block, true));
    EXPECT_EQ(run.Dump(), "~REF=U1;Value= ;Note=x;Blank=  ");
    EXPECT_TRUE(DeleteEmptyAttributes(run.handle, 0, &run.count, run.block, false));
    EXPECT_EQ(run.Dump(), "~REF=U1;Note=x");
    EXPECT_FALSE(DeleteEmptyAttributes(run.handle, 0, &run.count, run.block, false));

    // The range reaches past the two records that are left, and the excess must be ignored.
    ChangeAttributeFlags(run.handle, 0, 0, 5, 0x3, 0);
    // The first mask is set and the second cleared, so the second record goes from 3 to (3 with 8
    // added) without 1, which is 10. The first record keeps its 3.
    ChangeAttributeFlags(run.handle, 0, 1, 1, 0x8, 0x1);
    EXPECT_EQ(run.Dump(), "~REF=U1/3;Note=x/10");
    DeleteIndexedAttribute(run.handle, 0, &run.count, 2);  // outside: nothing
    DeleteIndexedAttribute(run.handle, 0, &run.count, 0);
    EXPECT_EQ(run.Dump(), "Note=x/10");
}

// ---- Merging ----

TEST_F(Attributes, MergeOptions) {
    // The added flag reports new records and not changed values: merging into existing names with
    // overwriting turns Val into "10/1" and still returns false. A value that is taken over brings
    // the flags of the source with it.
    struct Case {
        uint32_t options;
        bool added;
        const char* after;
    } const cases[] = {
        {0, true, "Val=1;Other=2;~In=x;Pad=p/2"},
        {kMergeOverwrite, true, "Val=10/1;Other=2;~In=x;Pad=p/2"},
        {kMergeEmptyValues, true, "Val=1;Other=2;Empty=;~In=x;Pad=p/2"},
        {kMergeSkipInternal, true, "Val=1;Other=2;Pad=p/2"},
        {kMergeOnlyExisting, false, "Val=1;Other=2"},
        {kMergeOnlyExisting | kMergeOverwrite, false, "Val=10/1;Other=2"},
        {kMergeEmptyValues | kMergeOverwrite, true, "Val=10/1;Other=2;Empty=;~In=x;Pad=p/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The source covers the special names and values: an existing name, an empty value, an
        // internal name, a name with spaces around it that arrives trimmed as "Pad", and a blank
        // name that no combination of options merges.
        AttrRun source("Val=10;Empty=;~In=x; Pad =p;  =orphan");
        const uint16_t one = 1, two = 2;
        SetAttributeValue(source.block, source.handle, 0, &source.count, "Val", "10", &one);
        SetAttributeValue(source.block, source.handle, 0, &source.count, " Pad ", "p", &two);
        AttrRun target("Val=1;Other=2");
        EXPECT_EQ(MergeAttributes(source.block, source.handle, 0, source.count, target.block,
                                  target.handle, 0, &target.count, c.options),
                  c.added);
        EXPECT_EQ(target.Dump(), c.after);
    }
    // Without a target block the source's serves.
    AttrRun run("A=1");
    int16_t count = 0;
    Handle target = AllocHandle(gGenPool, 0);
    // The new records keep pointing into the block of the source, so that is the block the dump
    // has to read them with.
    EXPECT_TRUE(MergeAttributes(run.block, run.handle, 0, run.count, nullptr, target, 0, &count, 0));
    EXPECT_EQ(DumpRun(run.block, target, 0, count), "A=1");
    MemFree(target);
}

// ---- Moving and purging strings ----

TEST_F(Attributes, MovedBlocksDoNotDependOnTheRunsOrder) {
    // Both runs hold the same three attributes in different order, and their own blocks were
    // filled in those orders. Equal bytes after the move therefore show that strings are placed in
    // a sorted order and not in run order.
    AttrRun first("b=2;a=1;c=three"), second("c=three;a=1;b=2");
    StringBlock x = CreateStringBlock(gGenPool, 64), y = CreateStringBlock(gGenPool, 64);
    ASSERT_EQ(ChangeAttributesStringBlock(first.handle, 0, first.count, first.block, x), 0);
    ASSERT_EQ(ChangeAttributesStringBlock(second.handle, 0, second.count, second.block, y), 0);
    EXPECT_EQ(BlockBytes(x), BlockBytes(y));
    // The move rewrites the specs inside the records but does not sort the records, so each run
    // still lists its attributes as they were set.
    EXPECT_EQ(DumpRun(x, first.handle, 0, first.count), "b=2;a=1;c=three");
    EXPECT_EQ(DumpRun(y, second.handle, 0, second.count), "c=three;a=1;b=2");
    // Nothing happens for a null handle or a zero count.
    EXPECT_EQ(ChangeAttributesStringBlock(nullptr, 0, 3, x, y), 0);
    // The run already points into x; had the zero count been ignored, the dump through x below
    // would no longer fit its specs.
    EXPECT_EQ(ChangeAttributesStringBlock(first.handle, 0, 0, x, y), 0);
    EXPECT_EQ(DumpRun(x, first.handle, 0, first.count), "b=2;a=1;c=three");
    DestroyStringBlock(x);
    DestroyStringBlock(y);
}

// A run written with its block, read back and moved again gives the same bytes: the moves are
// deterministic.
TEST_F(Attributes, RoundTripThroughTheStoredFormIsByteForByte) {
    AttrRun run("Value=10k;Footprint=0805;~REF=R1;Tolerance=5%");
    StringBlock moved = CreateStringBlock(gGenPool, 64);
    // The first move brings the strings into the fixed order. Without it the written block would
    // have the order of setting, and the second move could not be expected to reproduce its bytes.
    ASSERT_EQ(ChangeAttributesStringBlock(run.handle, 0, run.count, run.block, moved), 0);
    test::HandleStream out;
    ASSERT_EQ(WriteStringBlock(out.stream, moved), 0);
    ASSERT_EQ(WriteAttributeRun(out.stream, run.handle, run.count), 0);

    test::HandleStream in(out.bytes());
    StringBlock block = nullptr;
    Handle back = nullptr;
    // The parts are read in the order they were written, block first and then run. The count is
    // not taken from the stream but passed in, since the run stores just its byte length.
    ASSERT_EQ(ReadStringBlock(in.stream, gGenPool, &block), 0);
    ASSERT_EQ(ReadAttributeRun(in.stream, gGenPool, run.count, &back), 0);
    EXPECT_EQ(DumpRun(block, back, 0, run.count), "Value=10k;Footprint=0805;~REF=R1;Tolerance=5%");
    StringBlock again = CreateStringBlock(gGenPool, 64);
    // This move rewrites the specs in the run that was read, so comparing the second output covers
    // the records as well as the string bytes.
    ASSERT_EQ(ChangeAttributesStringBlock(back, 0, run.count, block, again), 0);
    test::HandleStream rewritten;
    ASSERT_EQ(WriteStringBlock(rewritten.stream, again), 0);
    ASSERT_EQ(WriteAttributeRun(rewritten.stream, back, run.count), 0);
    EXPECT_EQ(rewritten.bytes(), out.bytes());
    MemFree(back);
    DestroyStringBlock(block);
    DestroyStringBlock(again);
    DestroyStringBlock(moved);
}

// Under the recoding transfer mode older names are ordered (and hashed) by their recoded text.
TEST_F(Attributes, MoveOrderFollowsRecodedNames) {
    const std::string older = "\xE8";       // Mac Roman: U+00CB, recoded C3 8B
    const std::string utf8 = "\xC3\x9F";    // U+00DF: as bytes below 0xE8, recoded above C3 8B
    AttrRun run(utf8 + "=u;" + older + "=m");
    // The comparison procedure takes a block and a spec together, so both references need the
    // block even though they share it. Record 0 holds the UTF-8 name and record 1 the older one.
    StringRef a{run.block, 0}, b{run.block, 0};
    AttributeRecord r0, r1;
    GetIndexedAttribute(run.block, run.handle, 0, 0, nullptr, nullptr, nullptr, &r0);
    GetIndexedAttribute(run.block, run.handle, 0, 1, nullptr, nullptr, nullptr, &r1);
    a.spec = r1.name;  // older
    b.spec = r0.name;  // utf8
    // Compared as plain bytes, E8 sorts after C3.
    EXPECT_GT(SortAttributeSpecsCompareProc(&a, &b), 0);
    // Setting the mode returns the previous one, which is kept for restoring. The move must happen
    // before that, since it is the mode that makes it recode.
    const uint16_t mode = SetStringTransferMode(kStringTransferRecodeIfNeeded);
    // Recoded, C3 8B sorts before C3 9F on the second byte, so the result changes sign.
    EXPECT_LT(SortAttributeSpecsCompareProc(&a, &b), 0);
    StringBlock to = CreateStringBlock(gGenPool, 64);
    ASSERT_EQ(ChangeAttributesStringBlock(run.handle, 0, run.count, run.block, to), 0);
    SetStringTransferMode(mode);
    // The recoded name went first, and is found by its new text.
    EXPECT_EQ(BlockBytes(to).substr(16, 2), "\xC3\x8B");
    char value[kAttributeTextSize];
    // The record is still at index 1: its string moved to the front of the block, its place in the
    // run did not change.
    EXPECT_EQ(GetAttributeValue(to, run.handle, 0, run.count, "\xC3\x8B", value, nullptr), 1);
    EXPECT_STREQ(value, "m");
    DestroyStringBlock(to);
}

TEST_F(Attributes, PurgeCompactsABlockThatOnlyTheRunUses) {
    AttrRun run("DrawingTitle={SheetFile};SheetNumber=1;Scratch=a long value that goes away");
    run.Set("Scratch", "");
    // Deleting drops the record and leaves its strings in the block, which is why the used size is
    // measured after this call and is still expected to shrink.
    SetAttributeValue(run.block, run.handle, 0, &run.count, "Scratch", nullptr, nullptr);
    const StringBlock before = run.block;
    const uint32_t used = UsedSize(run.block);
    // A purge demands this mark, since it keeps just the strings that the given run refers to.
    SetStringBlockOwnedByAttributes(run.block, true);
    EXPECT_EQ(PurgeAttributesStringBlock(run.handle, 0, run.count, run.block), 0);
    // The contents are replaced behind the same handle, so others who hold the block need no new
    // pointer.
    EXPECT_EQ(run.block, before);
    EXPECT_LT(UsedSize(run.block), used);
    EXPECT_EQ(run.Dump(), "DrawingTitle={SheetFile};SheetNumber=1");
    // A run moved into the purged block again lays it out the same way.
    EXPECT_EQ(PurgeAttributesStringBlock(run.handle, 0, run.count, run.block), 0);
    EXPECT_EQ(run.Dump(), "DrawingTitle={SheetFile};SheetNumber=1");
    // Taken back before the destructor of the run destroys the block.
    SetStringBlockOwnedByAttributes(run.block, false);
}

// A shared block (a sheet's, holding the strings of many owners) is never rebuilt from one run.
TEST_F(Attributes, PurgeNeverTouchesABlockOtherOwnersShare) {
    AttrRun run("A=1;B=2");
    // A string that no record of the run refers to; rebuilding the block from the run would lose
    // it.
    const StringSpec other = OverlayStringBlock(run.block, "another owner's text", -1, nullptr);
    const std::string bytes = BlockBytes(run.block);
    if (PLEXA_ASSERTS_ON) {
        // A build with asserts stops on the missing mark, and the death test runs the call in a
        // child process, so the block here stays usable for the checks below. A build without them
        // returns an error instead.
        EXPECT_DEATH((void)PurgeAttributesStringBlock(run.handle, 0, run.count, run.block),  // it dies
                     "IsStringBlockOwnedByAttributes");
    } else {
        EXPECT_EQ(PurgeAttributesStringBlock(run.handle, 0, run.count, run.block), status::kParamErr);
    }
    EXPECT_EQ(BlockBytes(run.block), bytes);
    char text[64];
    ExtractStringSpec(other, run.block, text, sizeof text);
    EXPECT_STREQ(text, "another owner's text");
    // Marks are per block and can be taken back.
    SetStringBlockOwnedByAttributes(run.block, true);
    EXPECT_TRUE(IsStringBlockOwnedByAttributes(run.block));
    SetStringBlockOwnedByAttributes(run.block, false);
    EXPECT_FALSE(IsStringBlockOwnedByAttributes(run.block));
    EXPECT_FALSE(IsStringBlockOwnedByAttributes(nullptr));
}

TEST_F(Attributes, PurgeThatRunsOutOfMemoryChangesNothing) {
    test::TestPool pool;
    // The block is in the limited pool and the run outside it, so the shortage hits the string
    // side of the purge.
    StringBlock block = CreateStringBlock(pool.pool, 64);
    ASSERT_NE(block, nullptr);
    Handle h = AllocHandle(gGenPool, 0);
    int16_t count = 0;
    SetAttributeValue(block, h, 0, &count, "Name", "Value", nullptr);
    SetAttributeValue(block, h, 0, &count, "Gone", "x", nullptr);
    // The strings of the deleted attribute stay behind, so a purge that went through would change
    // the bytes compared below.
    SetAttributeValue(block, h, 0, &count, "Gone", nullptr, nullptr);
    const std::string bytes = BlockBytes(block), run(*h, SizeOfHandle(h));
    // The ceiling stops the pool from taking more from the system, but free space it already holds
    // can still be handed out; the filler uses that up in 64-byte pieces.
    pool.Ceiling(pool.Bytes());
    // Fill what the pool has left so that no fresh block can be had.
    std::vector<Handle> filler;
    while (Handle f = AllocHandle(pool.pool, 64)) filler.push_back(f);
    // Without the mark the purge would be refused for ownership before it ever needed memory.
    SetStringBlockOwnedByAttributes(block, true);
    EXPECT_EQ(PurgeAttributesStringBlock(h, 0, count, block), status::kOutOfMemory);
    EXPECT_EQ(BlockBytes(block), bytes);
    EXPECT_EQ(std::string(*h, SizeOfHandle(h)), run);
    SetStringBlockOwnedByAttributes(block, false);
    for (Handle f : filler) MemFree(f);
    // The filler, the run and the block are released by hand while the pool, declared first, still
    // exists.
    MemFree(h);
    DestroyStringBlock(block);
}

// ---- Library tracking ----

TEST_F(Attributes, TrackedTableCopiesUserAttributesOnly) {
    AttrRun library("Value=10k;~Internal=x;Tol=5%");
    const uint16_t flags = 6;
    SetAttributeValue(library.block, library.handle, 0, &library.count, "Tol", "5%", &flags);
    StringBlock sheet = CreateStringBlock(gGenPool, 64);
    // The count goes in as that of the library run and comes back as that of the new one: 3
    // records give 4 here, because the internal one is skipped and the other two become a pair
    // each.
    int16_t count = library.count;
    Handle placed = BuildTrackedAttributesTable(library.handle, 0, &count, library.block, sheet);
    ASSERT_NE(placed, nullptr);
    // The "~~" copy comes before the plain attribute and has the same value and flags. It
    // remembers what the library said, so that later updates can tell a user's change from an
    // untouched value.
    EXPECT_EQ(DumpRun(sheet, placed, 0, count), "~~Value=10k;Value=10k;~~Tol=5%/6;Tol=5%/6");
    MemFree(placed);
    DestroyStringBlock(sheet);
}

// One placed symbol through three versions of its library item.
TEST_F(Attributes, TrackingThroughThreeLibraryVersions) {
    AttrRun v1("Value=10k;Tol=5%;Pkg=0805;Note=n");
    AttrRun placed;
    // The table comes in a handle of its own, so the empty one made by the constructor is freed
    // first. The destructor later frees the new one.
    MemFree(placed.handle);
    placed.count = v1.count;
    placed.handle = BuildTrackedAttributesTable(v1.handle, 0, &placed.count, v1.block, placed.block);
    EXPECT_EQ(placed.Dump(),
              "~~Value=10k;Value=10k;~~Tol=5%;Tol=5%;~~Pkg=0805;Pkg=0805;~~Note=n;Note=n");
    // The user changes two values.
    placed.Set("Tol", "1%");
    placed.Set("Pkg", "0603");

    // Version 2: Value and Tol change, Vendor is new, Note disappears.
    AttrRun v2("Value=22k;Tol=10%;Pkg=0805;Vendor=Acme");
    UpdateTrackedAttributes(v2.handle, 0, v2.count, v2.block, placed.handle, 0, &placed.count,
                            placed.block, kTrackUpdate);
    // An untouched value equals its copy and follows the library, so Value becomes 22k. Tol was
    // changed to 1%, so just its copy moves to 10%. Note still equalled its copy and leaves with
    // it, and Vendor arrives as a pair.
    EXPECT_EQ(placed.Dump(),
              "~~Value=22k;Value=22k;~~Tol=10%;Tol=1%;~~Pkg=0805;Pkg=0603;~~Vendor=Acme;Vendor=Acme");

    // Version 3, forced: every value the library has is taken; Pkg and Vendor disappear, taking
    // their copies and the value the user left as it came.
    AttrRun v3("Value=47k;Tol=20%");
    UpdateTrackedAttributes(v3.handle, 0, v3.count, v3.block, placed.handle, 0, &placed.count,
                            placed.block, kTrackForce);
    // Forcing overwrites the user's 1% with 20%. It does not delete what the user changed:
    // Pkg=0603 differed from its copy 0805, so the copy goes and the value stays as an ordinary
    // attribute.
    EXPECT_EQ(placed.Dump(), "~~Value=47k;Value=47k;~~Tol=20%;Tol=20%;Pkg=0603");
}

TEST_F(Attributes, TrackingModes) {
    // The placed run has A untouched, B changed by the user and C missing from the library, while
    // D is new there. Adding only leaves A, B and C as they are; mode 3 gives the same result as
    // an update.
    struct Case {
        int32_t mode;
        const char* after;
    } const cases[] = {
        {kTrackAddOnly, "~~A=1;A=1;~~B=2;B=user;~~C=3;C=3;~~D=4;D=4"},
        {kTrackUpdate, "~~A=10;A=10;~~B=20;B=user;~~D=4;D=4"},
        {kTrackForce, "~~A=10;A=10;~~B=20;B=20;~~D=4;D=4"},
        {3, "~~A=10;A=10;~~B=20;B=user;~~D=4;D=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        AttrRun placed("~~A=1;A=1;~~B=2;B=user;~~C=3;C=3");
        // The library has a "~~" name of its own, which must not be tracked or reach the placed
        // run.
        AttrRun library("A=10;B=20;D=4;~~X=y");
        UpdateTrackedAttributes(library.handle, 0, library.count, library.block, placed.handle, 0,
                                &placed.count, placed.block, c.mode);
        EXPECT_EQ(placed.Dump(), c.after);
    }
    // An item without attributes takes every copy with it, and the values left as they came.
    AttrRun placed("~~A=1;A=1;~~B=2;B=user;Own=o");
    UpdateTrackedAttributes(nullptr, 0, 0, nullptr, placed.handle, 0, &placed.count, placed.block,
                            kTrackUpdate);
    // A equalled its copy and is removed with it. B differs from its copy and stays, and Own never
    // had one, so it is not touched.
    EXPECT_EQ(placed.Dump(), "B=user;Own=o");
}

TEST_F(Attributes, PurgeTrackingCopies) {
    AttrRun run("~~A=1;A=1;~~Gone=2;B=3");
    // A copy whose plain attribute is missing is removed, here "~~Gone"; "~~A" stays because A
    // exists.
    EXPECT_EQ(PurgeTrackingAttributes(run.handle, 0, &run.count, run.block, true), run.handle);
    EXPECT_EQ(run.Dump(), "~~A=1;A=1;B=3");
    AttrRun copies("~~X=1;~~Y=2");
    // Both copies are without a partner, so the run ends up empty. With the last argument false
    // the handle still comes back, while true gives null for an empty run in the next call.
    EXPECT_EQ(PurgeTrackingAttributes(copies.handle, 0, &copies.count, copies.block, false), copies.handle);
    EXPECT_EQ(copies.count, 0);
    EXPECT_EQ(PurgeTrackingAttributes(copies.handle, 0, &copies.count, copies.block, true), nullptr);
    // Cleared so that the destructor, which frees a non-null handle, leaves alone the one that the
    // last call answered with null.
    copies.handle = nullptr;
    EXPECT_EQ(PurgeTrackingAttributes(nullptr, 0, &copies.count, copies.block, true), nullptr);
}

// ---- Macros and attribute texts ----

TEST_F(Attributes, PredefinedMacros) {
    InitPredefinedMacros();
    // The second call must add nothing; the dump would show doubled names or a larger count
    // otherwise.
    InitPredefinedMacros();
    EXPECT_EQ(DumpRun(gPredefinedMacroLabels, gPredefinedMacros, 0, gPredefinedMacroCount),
              "SDate=|1;LDate=|2;SheetName=|3;ProjectName=|4");
}

TEST_F(Attributes, AttributeTextNames) {
    // The length limits how much of the text is looked at. In "{Value}" a length of 5 ends before
    // the closing brace and gives no name, while 7 in "{Value}tail" ends right on it.
    struct Case {
        const char* text;
        int32_t length;
        const char* name;
        bool at;
    } const cases[] = {
        {"{R1}", 64, "R1", false},  {"{@R1}", 64, "R1", true}, {"{}", 64, "", false},
        {"{a b}", 64, "", false},   {"{~x}", 64, "", false},   {"{@}", 64, "", false},
        {"{R1", 64, "", false},     {"R1}", 64, "", false},    {"{a{b}", 64, "", false},
        {"{Value}", 5, "", false},  {"{Value}tail", 7, "Value", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char name[kAttributeTextSize] = "stale";
        // Starts as true so that a failed parse is seen to reset it, as with "{@}", where the sign
        // is there but no name follows.
        bool at = true;
        EXPECT_EQ(ParseAttrTextName(c.text, c.length, name, sizeof name, &at), c.name[0] != 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(at, c.at);
    }
}

// A text element names its attribute through its macro string, or its displayed string when it
// has none; naming it makes the macro.
TEST_F(Attributes, AttributeTextsOfTextElements) {
    StringBlock block = CreateStringBlock(gGenPool, 64);
    TextRecord text{};
    SetTextRecordString(&text, block, "{@Tolerance}");
    char name[kAttributeTextSize] = "";
    bool at = false;
    EXPECT_TRUE(ExtractAttrTextName(&text, block, name, sizeof name, &at));
    EXPECT_STREQ(name, "Tolerance");
    EXPECT_TRUE(at);
    // From here on the macro "{Value}" wins over the displayed "{@Tolerance}", which also turns
    // the "@" answer back to false.
    SetAttrTextName(&text, block, "Value");
    char macro[kTextStringSize] = "";
    EXPECT_EQ(GetTextRecordMacroString(&text, block, macro, sizeof macro), 1);
    EXPECT_STREQ(macro, "{Value}");
    EXPECT_TRUE(ExtractAttrTextName(&text, block, name, sizeof name, &at));
    EXPECT_STREQ(name, "Value");
    EXPECT_FALSE(at);
    SetTextRecordMacroString(&text, block, "");
    // With the macro removed the displayed string counts again, and "5%" has no braces to name an
    // attribute.
    SetTextRecordString(&text, block, "5%");
    EXPECT_FALSE(ExtractAttrTextName(&text, block, name, sizeof name, &at));
    EXPECT_STREQ(name, "");
    DestroyStringBlock(block);
}

// ---- Stored form ----

// Two records written by hand: "NAME" = "10" with flags 1, and "X" with the empty value.
// The block holds "NAME" at 16 and "10" at 20: specs (16 << 10) | 4 and (20 << 10) | 2.
const char* const kRunLittle =
    "18000000"                                          // i32 length 24
    "04400000 02500000 0100 7d 00"                      // name, value, flags 1, hash 0x7D, spare
    "01580000 00000000 0000 58 00";                     // "X" at 22: (22 << 10) | 1, hash 'X'
// The same run with the high byte first. The length, the specs and the flags are turned round;
// hash and spare are single bytes and look the same in both.
const char* const kRunBig =
    "00000018"
    "00004004 00005002 0001 7d 00"
    "00005801 00000000 0000 58 00";

// The order of the appends fixes the offsets that the hand-written specs rely on: 16 after the
// header, 16 + 4 = 20, and 20 + 2 = 22. The caller destroys the block.
StringBlock FixtureBlock() {
    StringBlock block = CreateStringBlock(gGenPool, 64);
    AppendStringBlock(block, "NAME", 4, nullptr);
    AppendStringBlock(block, "10", 2, nullptr);
    AppendStringBlock(block, "X", 1, nullptr);
    return block;
}

TEST_F(Attributes, HandWrittenRunInBothByteOrders) {
    StringBlock block = FixtureBlock();
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        test::HandleStream in(Hex(big ? kRunBig : kRunLittle));
        // Swapping belongs to the reading stream, so the same read call has to give equal records
        // for both byte orders.
        EnableStreamReadByteSwap(in.stream, big);
        Handle run = nullptr;
        ASSERT_EQ(ReadAttributeRun(in.stream, gGenPool, 2, &run), 0);
        EXPECT_EQ(DumpRun(block, run, 0, 2), "NAME=10/1;X=");
        AttributeRecord r;
        GetIndexedAttribute(block, run, 0, 0, nullptr, nullptr, nullptr, &r);
        EXPECT_EQ(r.name, 0x4004u);
        EXPECT_EQ(r.nameHash, uint8_t(CalcNameHash("NAME")));
        char value[kAttributeTextSize];
        // The lookup uses the hash byte that came with the record, so it also shows that the
        // stored 0x7D suits a name asked for in lower case.
        EXPECT_EQ(GetAttributeValue(block, run, 0, 2, "name", value, nullptr), 0);
        // Writing back gives the little-endian form.
        test::HandleStream out;
        ASSERT_EQ(WriteAttributeRun(out.stream, run, 2), 0);
        EXPECT_EQ(out.bytes(), Hex(kRunLittle));
        MemFree(run);
    }
    // Swapping by "L2W" in place.
    Handle h = AllocHandleWithData(gGenPool, Hex(kRunLittle).data() + 4, 24);
    ByteSwapAttributes(h, 0, 2);
    EXPECT_EQ(std::string(*h, 24), Hex(kRunBig).substr(4));
    // Five records would take 60 bytes and the handle has 24, so the two present are swapped
    // again, which brings back the first form.
    ByteSwapAttributes(h, 0, 5);  // only what the handle holds
    EXPECT_EQ(std::string(*h, 24), Hex(kRunLittle).substr(4));
    MemFree(h);
    DestroyStringBlock(block);
}

TEST_F(Attributes, DamagedRunsEndWithAStatus) {
    const std::string whole = Hex(kRunLittle);
    // The whole input is 4 + 24 = 28 bytes; every shorter beginning, from nothing to 27 bytes, has
    // to fail.
    for (size_t length = 0; length < whole.size(); ++length) {
        test::HandleStream in(whole.substr(0, length));
        // An address that is never followed; it shows that a failed read sets the output to null
        // and does not leave it as it was.
        Handle run = reinterpret_cast<Handle>(1);
        EXPECT_NE(ReadAttributeRun(in.stream, gGenPool, 2, &run), 0) << length;
        EXPECT_EQ(run, nullptr);
    }
    // The stored length must be the count times 12, so 24 bytes fit a count of 2 and neither 1 nor
    // 3. A length of -1 stands for no handle and goes with a count of 0 alone. Counts below 0 or
    // above 32767, the largest int16_t, are refused.
    struct Case {
        std::string bytes;
        int32_t count;
        OSStatus status;
    } const cases[] = {
        {whole, 1, status::kParamErr},           // more records than the count
        {whole, 3, status::kParamErr},           // fewer
        {Hex("ffffffff"), 1, status::kParamErr}, // none, with a count
        {Hex("ffffffff"), 0, 0},                 // none
        {Hex("00000000"), 0, 0},                 // an empty run
        {whole, -1, status::kParamErr},
        {whole, 0x8000, status::kParamErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        test::HandleStream in(c.bytes);
        Handle run = nullptr;
        EXPECT_EQ(ReadAttributeRun(in.stream, gGenPool, c.count, &run), c.status);
        if (run) MemFree(run);
    }
    // A null handle is written as none, and only with no records.
    test::HandleStream out;
    EXPECT_EQ(WriteAttributeRun(out.stream, nullptr, 1), status::kParamErr);
    EXPECT_EQ(WriteAttributeRun(out.stream, nullptr, 0), 0);
    EXPECT_EQ(out.bytes(), Hex("ffffffff"));
}

// Under a pool that cannot give the run its bytes the read fails and leaves nothing behind.
TEST_F(Attributes, ReadUnderACeilingLeavesNothing) {
    test::TestPool pool;
    // Taken before the read, so the equal figure at the end shows that the failed read kept no
    // memory of the pool.
    const uint32_t base = pool.Bytes();
    pool.Ceiling(base);
    test::HandleStream in(Hex(kRunLittle));
    Handle run = nullptr;
    EXPECT_EQ(ReadAttributeRun(in.stream, pool.pool, 2, &run), status::kOutOfMemory);
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(pool.Bytes(), base);
}

// The fuzzing seeds: options, count, the string block and the run, in this machine's order and
// as a writer of the other order would have written them.
TEST_F(Attributes, FuzzSeeds) {
    AttrRun run("Value=10k;Footprint=0805;~REF=R1;~~Value=10k;Empty=");
    for (bool other : {false, true}) {
        // The swapping below works in place, so it is done on copies; the run itself must stay
        // readable for the second pass.
        StringBlock block = CloneHandle(gGenPool, run.block);
        Handle records = CloneHandle(gGenPool, run.handle);
        if (other) {
            ByteSwapStringBlockHeader(reinterpret_cast<StringBlockHeader*>(*block));
            ByteSwapAttributes(records, 0, run.count);
        }
        test::HandleStream out;
        // The size comes from the original block, because the header of the copy may already be
        // swapped and its used size would then be read wrongly.
        ASSERT_EQ(StreamWrite(out.stream, *block, int32_t(UsedSize(run.block))), 0);
        // Five records give 60 bytes. The length is swapped separately since it is not part of the
        // records.
        uint32_t length = uint32_t(run.count) * kAttributeSize;
        if (other) ByteSwapLong(&length);
        ASSERT_EQ(StreamWrite(out.stream, &length, 4), 0);
        ASSERT_EQ(StreamWrite(out.stream, *records, int32_t(run.count * kAttributeSize)), 0);
        // The first two bytes say which byte order follows and how many records there are. The
        // braces build the string from single characters, so the zero of the native seed does not
        // end it.
        const std::string seed = std::string{char(other), char(run.count)} + out.bytes();
        test::CheckFuzzSeed("model_attributes", other ? "swapped" : "native", seed);
        MemFree(records);
        MemFree(block);
    }
}

}  // namespace
}  // namespace plexa
