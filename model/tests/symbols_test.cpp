// Placed symbols: records and lists, names and attributes, designators and their uniqueness,
// placement geometry of symbols and nodes under every transform, pin hit testing, location ranks
// and the sub-sheets map, pin texts and opening a symbol's source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/clipattributes.h"
#include "model/portnames.h"
#include "model/sheetnets.h"
#include "model/signals.h"
#include "model/texts.h"
#include "model/tests/symbol_testing.h"

namespace plexa::test {
namespace {

using Symbols = SheetTest;

// ---- Records ----

TEST_F(Symbols, RecordsTakeSerialNumbersAndCopyTheirHandles) {
    // Placing gives out serials from 1, and the sheet keeps the next one to give, so two
    // placements take 1 and 2 and leave nextSerial at 3.
    SymbolRecord* a = Place(-1);
    SymbolRecord* b = Place(-1);
    EXPECT_EQ(a->serial, 1u);
    EXPECT_EQ(b->serial, 2u);
    EXPECT_EQ(sheet.stored.nextSerial, 3u);
    // No sheet or list holds a symbol made this way, so the test destroys it itself. Its second
    // map id starts at -1, not 0, because map ids are indices and 0 could name a definition.
    SymbolRecord* fresh = CreateSymbol();
    EXPECT_EQ(fresh->secondMapId, -1);
    DestroySymbol(fresh);
    SetSymbolAttribute(a, sheet.stringBlock, "Value", "10k", nullptr);
    // The duplicate needs an attribute handle of its own, or destroying it would free the one the
    // original still uses. Its next link is null because it belongs to no list yet, although the
    // original is linked into the sheet's.
    SymbolRecord* copy = DuplicateSymbol(a);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->attributes, a->attributes);
    EXPECT_EQ(copy->next, nullptr);
    char value[kSymbolTextSize];
    EXPECT_EQ(GetSymbolAttribute(copy, sheet.stringBlock, "Value", value), 0);
    EXPECT_STREQ(value, "10k");
    DestroySymbol(copy);
    EXPECT_EQ(RetrieveSerializedSymbol(sheet.symbolList, 2), b);
    EXPECT_EQ(RetrieveSerializedSymbol(sheet.symbolList, 9), nullptr);
    RemoveSymbolFromSheet(&sheet, b, true);
    EXPECT_EQ(RetrieveSerializedSymbol(sheet.symbolList, 2), nullptr);
    // Two duplicates of one symbol stay two entries: the clipboard list merges nothing, so its
    // count is 2.
    LinkListHeader* clip = CreateSymbolList();
    AddSymbolToClipboard(clip, DuplicateSymbol(a));
    AddSymbolToClipboard(clip, DuplicateSymbol(a));
    EXPECT_EQ(clip->count, 2u);
    DestroySymbolList(clip);
}

// A long list is looked up through its serial index; the answers stay the walk's when numbers
// change under it, symbols go, or the list empties and fills again.
TEST_F(Symbols, SerialNumbersOfALongListFindWhatTheWalkFinds) {
    // Serials start at 1, so placed[i] holds serial i + 1 until a number is changed below.
    std::vector<SymbolRecord*> placed;
    for (int i = 0; i < 40; ++i) placed.push_back(Place(-1));
    // The reference answer: the first symbol in list order with the serial, or null. List order
    // therefore decides which of two holders of one number is found.
    const auto walk = [&](uint32_t serial) -> SymbolRecord* {
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet.symbolList)); s; s = s->next)
            if (s->serial == serial) return s;
        return nullptr;
    };
    // The range takes in 0, the forty serials placed, the 44 given later and numbers nobody holds,
    // so misses are compared as well as hits. Each run also looks serials up before the next
    // change, so that change happens under an index already in use.
    const auto agree = [&](const char* when) {
        for (uint32_t serial = 0; serial <= 45; ++serial)
            EXPECT_EQ(RetrieveSerializedSymbol(sheet.symbolList, serial), walk(serial)) << when << " serial " << serial;
    };
    agree("placed");
    // This symbol held serial 6. The write goes straight to the record and no list function hears
    // of it, yet 6 must now give null.
    placed[5]->serial = 44;  // a number changed in place: the old one is gone, the new one found
    agree("renumbered");
    // Serial 3 now belongs to placed[2] and placed[30], and the earlier one in the list must win.
    placed[30]->serial = 3;  // a second holder of a number after its first
    agree("held twice");
    // With the first holder gone, serial 3 must lead to placed[30] instead of giving null or the
    // removed record.
    RemoveSymbolFromSheet(&sheet, placed[2], true);
    agree("removed");
    // The list is emptied through the list function, not symbol by symbol through the sheet, so an
    // index that kept its old entries would hand out records that are gone.
    LLRemoveOrFreeAll(sheet.symbolList, true);
    agree("emptied");
    for (int i = 0; i < 35; ++i) Place(-1);
    agree("filled again");
}

// The flag alone chooses between the two ids: a second map id that is set without it leaves the
// first one in use.
TEST_F(Symbols, TheSecondMapIdDrawsWhenItsFlagIsSet) {
    SymbolRecord* s = Place(4);
    s->secondMapId = 7;
    EXPECT_EQ(GetSymbolMapId(s), 4);
    s->flags |= kSymbolFlagSecondMap;
    EXPECT_EQ(GetSymbolMapId(s), 7);
}

// ---- Names and attributes ----

TEST_F(Symbols, GraphicSymbolsKeepTheirNamesInAttributes) {
    SymbolRecord* s = Place(-1);
    char text[kSymbolTextSize];
    // Nothing to set and no attributes: nothing changes, 0xFFFF8000 as 32 bits.
    EXPECT_EQ(uint32_t(int32_t(SetSymbolAttribute(s, sheet.stringBlock, "X", nullptr, nullptr))), 0xFFFF8000u);
    EXPECT_EQ(s->attributes, nullptr);
    SetSymbolName(s, sheet.stringBlock, "Ground");
    SetSymbolRefName(s, sheet.stringBlock, "GND1");
    SetSymbolRefPrefix(s, sheet.stringBlock, "GND");
    GetSymbolName(s, sheet.stringBlock, text);
    EXPECT_STREQ(text, "Ground");
    GetSymbolRefName(s, sheet.stringBlock, text);
    EXPECT_STREQ(text, "GND1");
    GetSymbolRefPrefix(s, sheet.stringBlock, text);
    EXPECT_STREQ(text, "GND");
    EXPECT_EQ(GetSymbolAttribute(s, sheet.stringBlock, kAttrNameName, text), 0);
    // Three strings were set but only two are attributes, the name and the designator. The prefix
    // is kept outside the attributes, so it does not count.
    EXPECT_EQ(s->attributeCount, 2);
    SetSymbolName(s, sheet.stringBlock, "");  // an empty name deletes the attribute
    // Null deletes just as an empty string does, which brings the count from 2 to 0. Reading the
    // name afterwards has to empty the buffer, which still holds text from the calls before.
    SetSymbolRefName(s, sheet.stringBlock, nullptr);
    EXPECT_EQ(s->attributeCount, 0);
    GetSymbolName(s, sheet.stringBlock, text);
    EXPECT_STREQ(text, "");

    // The result tells whether the symbol has a sub-sheet name: 0 for none, 1 once one is set.
    // Setting and clearing the name also sets and clears the sub-sheet flag, so the two agree.
    EXPECT_EQ(GetSymbolSheetName(s, sheet.stringBlock, text), 0);
    SetSymbolSheetName(s, sheet.stringBlock, "child.sch");
    EXPECT_TRUE(s->flags & kSymbolFlagSubSheet);
    EXPECT_EQ(GetSymbolSheetName(s, sheet.stringBlock, text), 1);
    EXPECT_STREQ(text, "child.sch");
    SetSymbolSheetName(s, sheet.stringBlock, "");
    EXPECT_FALSE(s->flags & kSymbolFlagSubSheet);
    // A null buffer is allowed when only the yes or no answer is wanted.
    EXPECT_EQ(GetSymbolSheetName(s, sheet.stringBlock, nullptr), 0);
}

TEST_F(Symbols, PortSymbolsNameThemselvesOrTheirNet) {
    SymbolRecord* port = Place(-1, {0, 0}, kSymbolFlagPort);
    // The type sits in bits 4 and 5 of the flags: 3 shifted left by 4 is 0x30, which is what the
    // mask picks out below.
    SetPortSymbolType(port, 3);
    EXPECT_EQ(GetPortSymbolType(port), 3);
    EXPECT_EQ(port->flags & kSymbolFlagPortType, 0x30u);
    char name[kSymbolTextSize];
    // The result is 1 when the port has no name of its own, even if no net supplies one and the
    // text comes back empty. It is 0 when the text is the port's own name.
    EXPECT_EQ(GetPortSymbolName(&sheet, port, nullptr, name), 1);  // nothing connected
    EXPECT_STREQ(name, "");
    // The signal connected to its pin 0, or the net given.
    sheet.signalList = CreateSignalList();
    SignalHandle clk = CreateSignal(sheet.signalList);
    SetSignalName(clk, sheet.stringBlock, "CLK");
    AddPinToSignal(clk, port, 0);
    EXPECT_EQ(GetPortSymbolName(&sheet, port, nullptr, name), 1);
    EXPECT_STREQ(name, "CLK");
    // A net passed in goes before the one connected to the pin, so the answer is GIVEN although
    // CLK is still attached.
    SignalHandle given = CreateSignal(sheet.signalList);
    SetSignalName(given, sheet.stringBlock, "GIVEN");
    EXPECT_EQ(GetPortSymbolName(&sheet, port, given, name), 1);
    EXPECT_STREQ(name, "GIVEN");
    // A name of its own goes before any net: CLK is still connected, but RESET is returned, with
    // result 0. Setting null takes the name away and returns 0.
    EXPECT_NE(SetPortSymbolName(&sheet, port, "RESET"), 0u);
    EXPECT_EQ(GetPortSymbolName(&sheet, port, nullptr, name), 0);
    EXPECT_STREQ(name, "RESET");
    EXPECT_EQ(SetPortSymbolName(&sheet, port, nullptr), 0u);
    // A port keeps no reference prefix of its own.
    SetSymbolRefPrefix(port, sheet.stringBlock, "P");
    EXPECT_EQ(port->kind.spec, 0u);
    // The sheet's pointer is cleared together with the list, so that nothing working on the sheet
    // later follows it to freed memory.
    DestroySignalList(sheet.signalList);
    sheet.signalList = nullptr;
}

TEST_F(Symbols, SheetSymbolsAskTheSheetFileLayer) {
    SymbolRecord* box = Place(-1, {0, 0}, kSymbolFlagSheet);
    char text[kSymbolTextSize];
    // With no hook set for sheet symbols the name is an empty string, not an error and not an
    // untouched buffer.
    GetSymbolName(box, sheet.stringBlock, text);
    EXPECT_STREQ(text, "");
    SymbolHooks hooks;
    // From here on the name and file name come from these hooks and not from the symbol's
    // attributes, which stay null to the end of the test.
    hooks.getSheetSymbolName = [](const SymbolRecord*, StringBlock, char* out) { std::strcpy(out, "Block"); };
    hooks.getSheetSymbolFileName = [](const SymbolRecord*, StringBlock, char* out) { std::strcpy(out, "b.sch"); };
    SetSymbolHooks(hooks);
    GetSymbolName(box, sheet.stringBlock, text);
    EXPECT_STREQ(text, "Block");
    EXPECT_EQ(GetSymbolSheetName(box, sheet.stringBlock, text), 1);
    EXPECT_STREQ(text, "b.sch");
    SetSymbolSheetName(box, sheet.stringBlock, "other.sch");  // through the layer, no attribute
    EXPECT_EQ(box->attributes, nullptr);
}

TEST_F(Symbols, StringsMoveIntoAnotherBlockByKind) {
    // The graphic symbol holds strings in three places: its prefix, its designator attribute and
    // its library name. All of them must move, because a string spec left behind would be read
    // against the wrong block.
    SymbolRecord* graphic = Place(-1);
    SetSymbolRefPrefix(graphic, sheet.stringBlock, "TP");
    SetSymbolRefName(graphic, sheet.stringBlock, "TP3");
    graphic->libraryName = OverlayStringBlock(sheet.stringBlock, "Parts.lib", -1, nullptr);
    ComponentRecord* c = CreateComponent(0, 1, 1, 1, 1);
    // The call returns the component record to go on with, so c is replaced by its result before a
    // symbol is placed on it.
    c = InstallCompInSheet(&sheet, c);
    SymbolRecord* part = Place(-1, {0, 0}, 0, c);
    // Nonzero indices make a mistake visible: if the move took them for a string spec and replaced
    // it, the checks on nameIndex and package below would fail.
    part->kind.comp = {1, 0, 2};
    StringBlock fresh = CreateStringBlock(gGenPool, 64);
    ASSERT_EQ(ChangeSymbolStringBlock(graphic, sheet.stringBlock, fresh), 0);
    ASSERT_EQ(ChangeSymbolStringBlock(part, sheet.stringBlock, fresh), 0);
    char text[kSymbolTextSize];
    GetSymbolRefPrefix(graphic, fresh, text);
    EXPECT_STREQ(text, "TP");
    GetSymbolRefName(graphic, fresh, text);
    EXPECT_STREQ(text, "TP3");
    ExtractStringSpec(graphic->libraryName, fresh, text, sizeof text);
    EXPECT_STREQ(text, "Parts.lib");
    // A component symbol's kind data is indices, not a string.
    EXPECT_EQ(part->kind.comp.nameIndex, 2);
    EXPECT_EQ(part->kind.comp.package, 1);
    DestroyStringBlock(fresh);
}

// ---- Designators ----

TEST_F(Symbols, AUniqueDesignatorTakesTheLowestFreeNumber) {
    Designated("R1");
    Designated("R2");
    Designated("r4");
    Designated("C3");
    Designated("R7", kSymbolFlagPort);  // ports do not count
    SymbolRecord* mine = Designated("R3");  // nor does the symbol asked for
    // The buffer carries the prefix in and the designator out. For R, numbers 1 and 2 are taken, 3
    // belongs to the symbol asked for and 7 to a port, so 3 is the lowest free number.
    char text[kSymbolTextSize] = "R";
    GetUniqueSheetRefDes(&sheet, mine, text, nullptr);
    EXPECT_STREQ(text, "R3");
    std::strcpy(text, "C");
    GetUniqueSheetRefDes(&sheet, mine, text, nullptr);
    EXPECT_STREQ(text, "C1");
    // With the caller's bit array: it is cleared first and kept.
    BitArray bits = CreateBitArray(gGenPool, 64);
    // Both bits are stale on purpose. Had bit 1 survived, the answer would be C2; it is C1, and
    // afterwards bit 3 is set only because C3 is on the sheet.
    BitArraySet(bits, 1);
    BitArraySet(bits, 3);
    std::strcpy(text, "C");
    // With null for the symbol nobody is left out of the count. The array stays the caller's to
    // dispose of.
    GetUniqueSheetRefDes(&sheet, nullptr, text, bits);
    EXPECT_STREQ(text, "C1");
    EXPECT_EQ(BitArrayTest(bits, 3), 1);
    EXPECT_EQ(BitArrayTest(bits, 1), 0);
    DisposeBitArray(bits);
}

TEST_F(Symbols, WithoutAnyPrefixTheDesignatorIsItem) {
    SymbolRecord* s = Place(-1);
    // An empty buffer asks for the symbol's own prefix, and "Item" is used when it has none
    // either.
    char text[kSymbolTextSize] = "";
    GetUniqueSheetRefDes(&sheet, s, text, nullptr);
    EXPECT_STREQ(text, "Item1");
    SetSymbolRefPrefix(s, sheet.stringBlock, "J");
    Designated("J1");
    // The buffer must be emptied before each call, since it still holds the last answer and would
    // otherwise be taken as the prefix.
    text[0] = 0;
    GetUniqueSheetRefDes(&sheet, s, text, nullptr);
    EXPECT_STREQ(text, "J2");
    // Numbers of 8192 and above are not counted.
    Designated("J8192");
    // Now J1 and J2 are taken, so the answer moves on to J3, with J8192 making no difference.
    Designated("J2");
    text[0] = 0;
    GetUniqueSheetRefDes(&sheet, s, text, nullptr);
    EXPECT_STREQ(text, "J3");
}

TEST_F(Symbols, DesignatorsExistWithoutRegardToCase) {
    SymbolRecord* a = Designated("U7");
    Designated("X1", kSymbolFlagPort);
    EXPECT_EQ(DoesRefDesExistInSheet(&sheet, nullptr, "u7"), 1);
    // The symbol passed in is left out, so a symbol can keep its own designator without clashing
    // with itself.
    EXPECT_EQ(DoesRefDesExistInSheet(&sheet, a, "U7"), 0);
    EXPECT_EQ(DoesRefDesExistInSheet(&sheet, nullptr, "X1"), 0);
}

// The index read once answers as the walks of the symbol list do, before and after designators
// change: components by their annotation, graphic symbols by "~REF", ports not at all.
TEST_F(Symbols, TheDesignatorIndexAnswersAsTheWalks) {
    ComponentRecord* c = AddLibComponentToSheet(Gates(), &sheet);
    ASSERT_TRUE(c);
    // Both symbols use the same component and the same definition. They are told apart by serial,
    // which is what the annotations below are stored under.
    SymbolRecord* u1 = Place(CompSymbols(c)[0].mapId, {0, 0}, 0, c);
    SymbolRecord* u2 = Place(CompSymbols(c)[0].mapId, {0, 0}, 0, c);
    sheet.annotationMap = CreateAnnotationMap(true);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the map is
    // destroyed and the sheet's pointer cleared on every way out.
    struct Drop {
        SheetRecord* sheet;
        ~Drop() {
            DestroyAnnotationMap(sheet->annotationMap);
            sheet->annotationMap = nullptr;
        }
    } drop{&sheet};
    ASSERT_TRUE(SetSymbolAnnotation(&sheet, u1->serial, "U1", 0));
    ASSERT_TRUE(SetSymbolAnnotation(&sheet, u2->serial, "U3", 0));
    SymbolRecord* r1 = Designated("R1");
    SymbolRecord* r2 = Designated("r2");
    Designated("U2", kSymbolFlagPort);
    Designated("R4", kSymbolFlagPort);
    // Builds an index from the sheet as it stands, compares every answer with the walks and
    // returns the index, so that the caller can keep one that has already been asked and then
    // change the sheet under it.
    auto agree = [&](const char* when) {
        SheetRefDesIndex index(&sheet);
        for (SymbolRecord* skip : {static_cast<SymbolRecord*>(nullptr), u1, u2, r1, r2}) {
            // The set mixes letter cases (u3, R2 against r2), numbers that only ports hold at
            // first (U2, R4) and one nobody holds (X9).
            for (const char* designator : {"U1", "u3", "R1", "R2", "U2", "R4", "X9"}) {
                EXPECT_EQ(index.Exists(skip, designator), DoesRefDesExistInSheet(&sheet, skip, designator) != 0)
                    << when << " " << designator;
                // OtherHasAnnotation is compared only for a given symbol, since its question is
                // whether some symbol other than that one has the text.
                if (!skip) continue;
                // Annotations match exactly, letters and all.
                bool other = false;
                // The expected answer is worked out from the annotations themselves with an exact
                // comparison, so "u3" does not match U3 here although Exists finds it.
                for (SymbolRecord* u : {u1, u2}) {
                    char annotation[kAnnotationTextSize];
                    (void)GetSymbolAnnotation(&sheet, u->serial, annotation);
                    other |= u != skip && !std::strcmp(annotation, designator);
                }
                EXPECT_EQ(index.OtherHasAnnotation(skip, designator), other) << when << " " << designator;
            }
            for (const char* prefix : {"U", "R", "C"}) {
                // Each function overwrites the prefix with its answer, so both need a buffer of
                // their own. For C no symbol has a number, which tests the empty case.
                char walked[kSymbolTextSize], indexed[kSymbolTextSize];
                std::strcpy(walked, prefix);
                std::strcpy(indexed, prefix);
                GetUniqueSheetRefDes(&sheet, skip, walked, nullptr);
                index.Unique(skip, indexed);
                EXPECT_STREQ(indexed, walked) << when << " " << prefix;
            }
        }
        return index;
    };
    SheetRefDesIndex index = agree("as placed");
    // A designator changed and refreshed in the index kept from before answers as the walk.
    ASSERT_TRUE(SetSymbolAnnotation(&sheet, u2->serial, "U2", 0));
    // The index does not notice changes by itself. Refresh comes after the new designator is
    // stored, once for each symbol changed, because it reads the symbol as it is at that moment.
    SetSymbolRefName(r2, sheet.stringBlock, "R3");
    index.Refresh(u2);
    index.Refresh(r2);
    EXPECT_TRUE(index.Exists(nullptr, "u2"));
    EXPECT_FALSE(index.Exists(nullptr, "U3"));
    EXPECT_FALSE(index.Exists(nullptr, "R2"));
    // R1 and R3 are taken now, so R2, which r2 gave up, is the lowest free one. For U, 1 and 2 are
    // taken and the freed 3 comes next.
    char text[kSymbolTextSize] = "R";
    index.Unique(nullptr, text);
    EXPECT_STREQ(text, "R2");
    std::strcpy(text, "U");
    index.Unique(nullptr, text);
    EXPECT_STREQ(text, "U3");
    agree("changed");
    // An index first asked whether a designator exists after its refreshes counts them as they
    // stand then, and keeps counting the refreshes after.
    SheetRefDesIndex late(&sheet);
    SetSymbolRefName(r1, sheet.stringBlock, "R7");
    late.Refresh(r1);
    EXPECT_TRUE(late.Exists(nullptr, "r7"));
    EXPECT_FALSE(late.Exists(nullptr, "R1"));
    // The second change comes after Exists has been asked, so R7 must be dropped again and R8
    // added. Leaving r1 out then makes R8 count as free.
    SetSymbolRefName(r1, sheet.stringBlock, "R8");
    late.Refresh(r1);
    EXPECT_FALSE(late.Exists(nullptr, "R7"));
    EXPECT_TRUE(late.Exists(nullptr, "R8"));
    EXPECT_FALSE(late.Exists(r1, "R8"));
}

// Many designators given one after another from a kept index, with numbers freed below the ones
// given last (across whole words of the table of numbers and inside one): every free designator is
// the lowest the walk of the symbol list finds.
TEST_F(Symbols, TheDesignatorIndexFindsNumbersFreedBelowTheLastGiven) {
    // r[i] holds the designator R(i + 1), so r[62] is R63. With 140 numbers the table reaches into
    // a third word of 64.
    std::vector<SymbolRecord*> r;
    for (int i = 1; i <= 140; i++) r.push_back(Designated(("R" + std::to_string(i)).c_str()));
    SheetRefDesIndex index(&sheet);
    // Asks the walk and the index for the next free designator, checks that they agree and returns
    // it. Nothing is assigned, so repeated calls give the same answer until a rename.
    auto next = [&](const char* when) {
        char walked[kSymbolTextSize] = "R", indexed[kSymbolTextSize] = "R";
        GetUniqueSheetRefDes(&sheet, nullptr, walked, nullptr);
        index.Unique(nullptr, indexed);
        EXPECT_STREQ(indexed, walked) << when;
        return std::string(indexed);
    };
    // Changing the name and refreshing belong together: without the Refresh the index would still
    // count the old number and miss the new one.
    auto rename = [&](SymbolRecord* s, const std::string& to) {
        SetSymbolRefName(s, sheet.stringBlock, to.c_str());
        index.Refresh(s);
    };
    EXPECT_EQ(next("all taken"), "R141");
    // Taking R141 frees R1 far below it. An index that only searched upwards from the last number
    // given would answer R142 here.
    rename(r[0], next("given"));  // R1 becomes R141
    EXPECT_EQ(next("R1 freed"), "R1");
    // Giving R1 back frees R141 in turn, so the answer returns to the top of the range.
    rename(r[0], "R1");
    EXPECT_EQ(next("all taken again"), "R141");
    // One number is freed on each side of a word boundary, and 900 and 901 lie too high to affect
    // the lowest answer. R63 must come first, and R64 once R63 is taken again.
    rename(r[62], "R900");  // R63, the last of the first word
    rename(r[63], "R901");  // R64, the first of the second
    EXPECT_EQ(next("two freed"), "R63");
    rename(r[62], "R63");
    EXPECT_EQ(next("one freed"), "R64");
}

TEST_F(Symbols, AGraphicSymbolsDesignatorChangeUpdatesOrRemovesItsText) {
    SymbolRecord* s = Designated("TP1");
    TextRecord* text = AddText("TP1", kTextKindDesignator, 0, {40, 40});
    // A text is tied to its symbol by serial number, not by pointer. That is how the designator
    // change finds the text to update.
    text->owner = TextOwnerSerial(s->serial);
    Rect area;
    VXSetEmptyRect(&area);
    // Setting the designator the symbol already has returns 0, while a real change returns 5 and
    // rewrites the text on the sheet.
    EXPECT_EQ(ChangeSymbolsAnnotation(&sheet, s, "TP1", 0, &area), 0);
    EXPECT_EQ(ChangeSymbolsAnnotation(&sheet, s, "TP2", 0, &area), 5);
    EXPECT_EQ(String(text), "TP2");
    char shown[kSymbolTextSize];
    GetSymbolsDisplayDesignator(&sheet, s, shown);
    EXPECT_STREQ(shown, "TP2");
    // The bounds are copied first because the empty designator below removes the text, after which
    // the record must not be read.
    const Rect bounds = text->bounds;
    // The area is emptied again so that it holds only what the removal adds: exactly the rectangle
    // the text covered.
    VXSetEmptyRect(&area);
    EXPECT_EQ(ChangeSymbolsAnnotation(&sheet, s, "", 0, &area), 5);
    EXPECT_EQ(sheet.textList->count, 0u);
    EXPECT_TRUE(VXEqualRect(&area, &bounds));
    GetSymbolRefName(s, sheet.stringBlock, shown);
    EXPECT_STREQ(shown, "");
}

TEST_F(Symbols, AComponentSymbolWithoutAnnotationShowsItsDefaultDesignator) {
    LibraryItem* item = Gates();
    ComponentRecord* c = AddLibComponentToSheet(item, &sheet);
    ASSERT_TRUE(c);
    SymbolRecord* s = Place(CompSymbols(c)[0].mapId, {0, 0}, 0, c);
    char shown[kSymbolTextSize];
    // With no annotation the text is built from the prefix U, a question mark for the missing
    // number and .A for slot 0.
    GetSymbolsDisplayDesignator(&sheet, s, shown);
    EXPECT_STREQ(shown, "U?.A");
    EXPECT_EQ(GetSymbolSlotIndex(&sheet, s), 0);
    // A project that adds no slot suffixes.
    SymbolHooks hooks;
    hooks.annotSuffixEnabled = [](ProjectRecord*) { return false; };
    SetSymbolHooks(hooks);
    // The project only has to be non-null for the hook to be asked, and the hook ignores its
    // argument. The pointer is no real project, so it is set back to null right after.
    sheet.project = reinterpret_cast<ProjectRecord*>(&sheet);
    GetSymbolsDisplayDesignator(&sheet, s, shown);
    EXPECT_STREQ(shown, "U?");
    sheet.project = nullptr;
    // Its package's pin set: the second package uses the item's third pin set, the component's
    // second.
    s->kind.comp.package = 1;
    // Both numbers count from 0: package 1 is the second package and the answer 1 the component's
    // second pin set. A symbol without a component answers 0.
    EXPECT_EQ(GetSymbolsPinSet(s), 1);
    EXPECT_EQ(GetSymbolsPinSet(Place(-1)), 0);
}

// ---- Geometry ----

TEST_F(Symbols, NodeOrientationsTurnAndMirror) {
    // Codes 1 to 4 are right, up, left and down, and 0 stays 0. The low two bits of a transform
    // count quarter turns clockwise, each lowering the code by one with 1 wrapping to 4; bit 2
    // mirrors afterwards, swapping 1 and 3. The order matters: code 2 by 5 turns to 1 and then
    // mirrors to 3, whereas mirroring first would give 1.
    const struct {
        int32_t code, transform, expected;
    } cases[] = {
        {0, 1, 0}, {1, 0, 1}, {1, 1, 4}, {2, 1, 1}, {4, 1, 3}, {1, 2, 3}, {1, 3, 2},
        {1, 4, 3}, {2, 4, 2}, {3, 4, 1}, {4, 4, 4}, {1, 5, 4}, {2, 5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransformNodeOrient(c.code, c.transform), c.expected) << c.code << " by " << c.transform;
}

// A symbol of three pins: right (10,40)-(10,30), up (0,20)-(-10,20) and a wide one left
// (15,-10)-(15,0); body (0,0,20,30).
class PlacedSymbols : public SheetTest {
protected:
    void SetUp() override {
        // The base class sets up the sheet first, because the definition is added to it.
        SheetTest::SetUp();
        mapId = AddDefinition(Definition({{{10, 40}, {10, 30}}, {{-10, 20}, {0, 20}}, {{15, -10}, {15, 0}, 2}}));
        // A fatal failure in SetUp keeps the test body from running, so no test places symbols
        // with an invalid map id.
        ASSERT_GE(mapId, 0);
    }
    int32_t mapId = -1;
};

TEST_F(PlacedSymbols, NodesFollowEveryTransform) {
    // Points read (vertical, horizontal). Node 0 is at (10,40) in the definition and the symbol at
    // (100,200), which gives (110,240) unturned. One quarter turn makes the offset (40,-10), hence
    // (140,190), and mirroring alone makes it (10,-40), hence (110,160).
    struct Case {
        int32_t transform;
        const char* bounds;    // everything
        const char* points;    // nodes 0-2
        const char* tails;
        const char* orients;
    } const cases[] = {
        {0, "(88,187,121,243)", "(110,240)(90,220)(115,190)", "(110,230)(100,220)(115,200)", "123"},
        {1, "(87,180,143,213)", "(140,190)(120,210)(90,185)", "(130,190)(120,200)(100,185)", "412"},
        {4, "(88,158,121,214)", "(110,160)(90,180)(115,210)", "(110,170)(100,180)(115,200)", "321"},
        {6, "(80,187,113,243)", "(90,240)(110,220)(85,190)", "(90,230)(100,220)(85,200)", "143"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        // The transform is stored in the low bits of the flags, so its number can be passed
        // directly as the flags of the new symbol.
        SymbolRecord* s = Place(mapId, {100, 200}, uint32_t(c.transform));
        Rect bounds;
        GetSymbolInstanceBounds(&sheet, s, 1, &bounds);
        EXPECT_EQ(RectText(bounds), c.bounds);
        std::string points, tails, orients;
        ASSERT_EQ(CountSymbolNodes(&sheet, s), 3);
        for (int32_t n = 0; n < 3; ++n) {
            Point p;
            GetNodeInstancePoint(&sheet, s, n, &p);
            points += PointText(p);
            GetNodeInstanceTailPos(&sheet, s, n, &p);
            tails += PointText(p);
            orients += std::to_string(GetNodeInstanceOrient(&sheet, s, n));
        }
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(tails, c.tails);
        EXPECT_EQ(orients, c.orients);
        // Node 0 was defined without a width and gets 1, while node 2 was given 2. No transform
        // changes either.
        EXPECT_EQ(GetNodeInstanceWidth(&sheet, s, 0), 1);
        EXPECT_EQ(GetNodeInstanceWidth(&sheet, s, 2), 2);
        RemoveSymbolFromSheet(&sheet, s, true);
    }
}

TEST_F(PlacedSymbols, TransformingAnInstanceTurnsItsPositionAndComposesItsTransform) {
    SymbolRecord* s = Place(mapId, {10, 20}, 1);
    // Mirroring negates the horizontal distance to the centre, so 20 becomes -20. The quarter turn
    // already there, 1, combines with mirror bit 4 to 5.
    TransformSymbolInstance(s, {0, 0}, 4);  // mirror about the origin
    EXPECT_EQ(PointText(s->position), "(10,-20)");
    EXPECT_EQ(s->flags & kSymbolFlagTransform, 5u);
    // A half turn about (10,0) negates the offset (0,-20) and puts the symbol at (10,20). The new
    // transform is applied after the old one, so the composition takes 5 first and 2 second.
    TransformSymbolInstance(s, {10, 0}, 2);
    EXPECT_EQ(PointText(s->position), "(10,20)");
    EXPECT_EQ(s->flags & kSymbolFlagTransform, uint32_t(VXTransformTransformation(5, 2)));
    // Turning about a point keeps a node there when the node is the point.
    Point before;
    GetNodeInstancePoint(&sheet, s, 0, &before);
    // The position and the transform have to change together: if only one of them followed the
    // turn, the node would leave the centre it is being turned about.
    TransformSymbolInstance(s, before, 3);
    Point after;
    GetNodeInstancePoint(&sheet, s, 0, &after);
    EXPECT_EQ(PointText(after), PointText(before));
}

TEST_F(PlacedSymbols, HitTestingFindsPinsWithinTheTolerance) {
    SymbolRecord* s = Place(mapId, {100, 200}, 1);
    // With one quarter turn the nodes lie at (140,190), (120,210) and (90,185). This point is one
    // unit off node 0 in both directions, which tolerance 0 rejects, and a miss leaves the point
    // as it was.
    Point p{139, 191};
    EXPECT_EQ(HitTestSymbolPin(&sheet, s, &p, 0), -1);
    EXPECT_EQ(PointText(p), "(139,191)");
    p = {140, 190};
    EXPECT_EQ(HitTestSymbolPin(&sheet, s, &p, 0), 0);  // exact; the point stays
    EXPECT_EQ(PointText(p), "(140,190)");
    // The tolerance holds for each axis separately: this point is 2 off both ways, nearly 3 in a
    // straight line, and still hits with tolerance 2.
    p = {138, 192};
    EXPECT_EQ(HitTestSymbolPin(&sheet, s, &p, 2), 0);
    EXPECT_EQ(PointText(p), "(140,190)");  // moved onto the node's sheet position
    p = {91, 182};
    EXPECT_EQ(HitTestSymbolPin(&sheet, s, &p, 3), 2);
    EXPECT_EQ(PointText(p), "(90,185)");

    SymbolRecord* found = nullptr;
    p = {122, 212};
    // Only symbols with a component, ports and sheet symbols have pins to hit.
    EXPECT_EQ(HitTestPins(&sheet, &p, 2, &found), -1);
    EXPECT_EQ(found, nullptr);
    // Nothing but the port flag changes, and the same point, 2 off node 1 on each axis, now hits
    // and is moved onto the node.
    s->flags |= kSymbolFlagPort;
    EXPECT_EQ(HitTestPins(&sheet, &p, 2, &found), 1);
    EXPECT_EQ(found, s);
    EXPECT_EQ(PointText(p), "(120,210)");
    p = {0, 0};
    EXPECT_EQ(HitTestPins(&sheet, &p, 2, &found), -1);
}

TEST_F(PlacedSymbols, SheetSymbolPortsAreNodesToo) {
    SymbolHooks hooks;
    // A sheet symbol has no definition to take nodes from, so the number, position, edge and width
    // of its ports all come from these hooks.
    hooks.countSheetSymbolPorts = [](const SymbolRecord*) { return 2; };
    // The checks below show what these flags give: 0x10 makes port 0 a left-edge port of width 1,
    // and 0x23 makes port 1 a right-edge port of width 2.
    hooks.getSheetSymbolPortFlags = [](const SymbolRecord*, int32_t port) { return uint16_t(port ? 0x23 : 0x10); };
    // Port positions are relative to the symbol's position, so (18,171) on a box at (100,100)
    // becomes (118,271) on the sheet.
    hooks.getSheetSymbolPortPinPos = [](const SymbolRecord*, int32_t port, Point* p) {
        *p = port ? Point{18, 171} : Point{9, -9};
    };
    // A nonzero last argument asks for the bounds with the ports, which reach 9 units beyond the
    // box on both sides. Moved by (100,100) they give the (100,91,155,272) expected below.
    hooks.getSheetSymbolBounds = [](const SymbolRecord*, Rect* r, int32_t which) {
        *r = which ? Rect{0, -9, 55, 172} : Rect{0, 0, 55, 163};
    };
    SetSymbolHooks(hooks);
    SymbolRecord* box = Place(-1, {100, 100}, kSymbolFlagSheet);
    EXPECT_EQ(CountSymbolNodes(&sheet, box), 2);
    EXPECT_EQ(GetSymbolNodeMap(&sheet, box), nullptr);
    Point p;
    GetNodeInstancePoint(&sheet, box, 1, &p);
    EXPECT_EQ(PointText(p), "(118,271)");
    EXPECT_EQ(GetNodeInstanceOrient(&sheet, box, 0), 3);  // left edge
    EXPECT_EQ(GetNodeInstanceOrient(&sheet, box, 1), 1);  // right edge
    EXPECT_EQ(GetNodeInstanceWidth(&sheet, box, 0), 1);
    EXPECT_EQ(GetNodeInstanceWidth(&sheet, box, 1), 2);
    Rect bounds;
    GetSymbolInstanceBounds(&sheet, box, 1, &bounds);
    EXPECT_EQ(RectText(bounds), "(100,91,155,272)");
    SymbolRecord* found = nullptr;
    // One unit off port 0 at (109,91) on each axis, so tolerance 1 finds it and moves the point
    // onto the port.
    p = {110, 92};
    EXPECT_EQ(HitTestPins(&sheet, &p, 1, &found), 0);
    EXPECT_EQ(found, box);
    EXPECT_EQ(PointText(p), "(109,91)");
    box->flags |= 4;  // mirrored: the right edge points left
    EXPECT_EQ(GetNodeInstanceOrient(&sheet, box, 1), 3);
}

TEST_F(PlacedSymbols, SymbolsOfTheClipboardUseItsMap) {
    SymbolMap* clip = CreateSymbolMap(nullptr);
    const std::string bytes = Definition({{{0, 5}, {0, 0}}});
    const int32_t clipId = AddSymbolToMap(clip, bytes.data(), int32_t(bytes.size()), nullptr);
    ASSERT_GE(clipId, 0);
    // Calls given a null sheet look definitions up in this global map, so it has to be set before
    // the symbol is measured.
    gClipSymbolMap = clip;
    SymbolRecord* s = CreateSymbol();
    s->mapId = clipId;
    EXPECT_EQ(CountSymbolNodes(nullptr, s), 1);
    Rect bounds;
    GetSymbolInstanceBounds(nullptr, s, 1, &bounds);
    EXPECT_FALSE(VXEmptyRect(&bounds));
    // The symbol was never put into a list, so the test destroys it itself, and does so before the
    // map its id refers to.
    DestroySymbol(s);
    DestroySymbolMap(clip);
    // Destroying the map also clears the global, which would otherwise point at freed memory.
    EXPECT_EQ(gClipSymbolMap, nullptr);
}

TEST_F(PlacedSymbols, LocationRanksAndTheSubSheetsMapListTheSameWayEveryTime) {
    // Two symbols with equal ranks keep their list order; the others go by rank.
    const Point positions[] = {{300, 40}, {10, 400}, {300, 41}, {40, 20}};
    std::vector<SymbolRecord*> placed;
    for (Point p : positions) {
        SymbolRecord* s = Place(mapId, p);
        SetSymbolSheetName(s, sheet.stringBlock, "child.sch");
        placed.push_back(s);
    }
    Place(mapId, {0, 0});  // no sub-sheet name: not in the map
    // The rank is the row band, 32 units high, times 256 plus the column, 18 units wide. For
    // (300,40) that is 9 * 256 + 2 = 2306, and (300,41) gets the same. (10,400) gives 22 and
    // (40,20) gives 257, so the serials come out as 2, 4, 1, 3.
    EXPECT_EQ(GetSymbolLocationRank(&sheet, placed[0]), (300 >> 5) * 256 + 40 / 18);
    DAHeader** map = BuildSubSheetsMap(&sheet);
    ASSERT_TRUE(map);
    ASSERT_EQ(DACount(map), 4);
    std::vector<uint32_t> serials, keys;
    for (int32_t i = 0; i < DACount(map); ++i) {
        SubSheetsMapItem item;
        DAGet(map, i, &item);
        serials.push_back(item.symbol->serial);
        keys.push_back(item.key);
    }
    EXPECT_EQ(serials, (std::vector<uint32_t>{2, 4, 1, 3}));
    // Past row band 255 (a top of 8192 and more) the ranks keep counting instead of wrapping at 16
    // bits: a symbol further down ranks after one further up.
    const SymbolRecord* far = Place(mapId, {20000, 10});
    const SymbolRecord* below = Place(mapId, {8192, 10});
    EXPECT_GT(GetSymbolLocationRank(&sheet, far), GetSymbolLocationRank(&sheet, below));
    EXPECT_GT(GetSymbolLocationRank(&sheet, below), GetSymbolLocationRank(&sheet, placed[0]));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    DADispose(map);
}

// ---- Pin texts ----

TEST_F(Symbols, PinTextsShowTheSectionsNumbersAndThePinDataNames) {
    LibraryItem* item = Gates();
    ComponentRecord* c = AddLibComponentToSheet(item, &sheet);
    ASSERT_TRUE(c);
    SymbolRecord* s = Place(CompSymbols(c)[0].mapId, {0, 0}, 0, c);
    std::vector<TextRecord*> texts;
    // A text's kind is a base value plus the pin's index, so these are the numbers of pins 0 and
    // 2, the name of pin 2 and one attribute field.
    for (uint16_t kind : {uint16_t(kTextKindPinNumber + 0), uint16_t(kTextKindPinNumber + 2),
                          uint16_t(kTextKindPinName + 2), uint16_t(kTextKindPinAttribute + 1)}) {
        TextRecord* t = AddText("?", kind);
        t->owner = TextOwnerSerial(s->serial);
        texts.push_back(t);
    }
    TextRecord* other = AddText("?", kTextKindPinNumber);
    // No symbol on the sheet has serial 99, so this pin number must stay as it is: texts are
    // matched by owner as well as by kind.
    other->owner = TextOwnerSerial(99);
    SetSymbolInstancePinText(&sheet, s, 1);
    EXPECT_EQ(String(texts[0]), "4");
    EXPECT_EQ(String(texts[1]), "6");
    EXPECT_EQ(String(texts[2]), "Y");
    EXPECT_EQ(String(texts[3]), "?");  // attribute fields are not pin texts
    EXPECT_EQ(String(other), "?");
    // Only the package changes, and pin 0 goes from number 4 to number 1, so the numbers are
    // looked up through the symbol's package each time.
    s->kind.comp.package = 1;  // the other package's pin set
    SetSymbolInstancePinText(&sheet, s, 1);
    EXPECT_EQ(String(texts[0]), "1");
}

// ---- Attributes from the clipboard ----

TEST_F(Symbols, ClipboardAttributesGoToSelectedSymbols) {
    // The clipboard's strings live in a block of their own. Applying them must store the text in
    // the sheet's block, which is why the results are read back through that one.
    StringBlock clipBlock = CreateStringBlock(gGenPool, 64);
    // The handle starts empty, and SetAttributeValue enlarges it and raises the count with each
    // new name.
    Handle clip = AllocHandle(gGenPool, 0);
    int16_t count = 0;
    const uint16_t flags = 3;
    SetAttributeValue(clipBlock, clip, 0, &count, "Value", "4k7", &flags);
    SetAttributeValue(clipBlock, clip, 0, &count, "Power", "0.25W", &flags);
    // The globals only borrow the test's handle and block, so they are cleared at the end before
    // both are freed.
    gClipAttributes = clip;
    gClipAttrCount = count;
    gClipAttrStringBlock = clipBlock;
    SymbolRecord* chosen = Place(-1, {0, 0}, kSymbolFlagSelected);
    SymbolRecord* other = Place(-1);
    SetSymbolAttribute(chosen, sheet.stringBlock, "Value", "1k", nullptr);
    // A lambda without captures can use a static but not an ordinary local. It is set to 0 on
    // every run because a static keeps its value if the test is repeated in one process.
    static int invalidations = 0;
    invalidations = 0;
    SymbolHooks hooks;
    hooks.invalSheetView = [](SheetRecord*, const Rect*) { ++invalidations; };
    SetSymbolHooks(hooks);
    ApplyClipAttributesToSymbols(&sheet);
    char value[kSymbolTextSize];
    uint16_t got = 0;
    EXPECT_EQ(GetSymbolAttribute(chosen, sheet.stringBlock, "Value", value), 0);  // over the same name
    EXPECT_STREQ(value, "4k7");
    // Read directly and not through GetSymbolAttribute, because the flags are wanted too. They
    // went in as 3 and arrive as 2.
    GetAttributeValue(sheet.stringBlock, chosen->attributes, 0, chosen->attributeCount, "Power", value, &got);
    EXPECT_STREQ(value, "0.25W");
    EXPECT_EQ(got, 2);  // bit 0 cleared
    EXPECT_EQ(other->attributes, nullptr);
    gClipAttributes = nullptr;
    gClipAttrCount = 0;
    gClipAttrStringBlock = nullptr;
    MemFree(clip);
    DestroyStringBlock(clipBlock);
}

// ---- Opening a symbol's source ----

struct SourceLog {
    // One case's script and its record together: the hooks append what they are asked to do to
    // this string, so a single comparison checks both the calls and their order. The fields after
    // it are the answers the hooks give.
    std::string calls;
    int32_t fileIndex = -1, itemIndex = -1, windowKind = 0;
    bool itemFound = false, definitionFound = false, subSheet = false;
};
// The hooks capture nothing, so they reach the current case's log through this pointer.
SourceLog* gSource = nullptr;

TEST_F(Symbols, OpeningASymbolsSourceReportsWhatWasNotFound) {
    SymbolHooks hooks;
    hooks.locateLibraryFileItem = [](const char* library, const char* item, int32_t* f, int32_t* i) {
        gSource->calls += std::string("locate ") + library + "/" + item + ";";
        *f = gSource->fileIndex;
        *i = gSource->itemIndex;
    };
    hooks.setCachedLibraryFile = [](int32_t) { gSource->calls += "cache file;"; };
    hooks.setCachedLibraryItem = [](int32_t) { gSource->calls += "cache item;"; };
    hooks.openLibBrowserFile = [](int32_t, VXWindowRecordTag** w) {
        *w = nullptr;
        return gSource->windowKind;
    };
    hooks.findAndSelectLibEditorItem = [](VXWindowRecordTag*, const char*) { return gSource->itemFound; };
    hooks.editSelectedLibItems = [](VXWindowRecordTag*) { gSource->calls += "edit;"; };
    hooks.openSheetFileSymbolEditor = [](SheetRecord*, const char* name) {
        gSource->calls += std::string("file symbol ") + name + ";";
        return gSource->definitionFound;
    };
    // Any non-null sheet means the sub-sheet was entered, so the sheet itself will do as the
    // answer.
    hooks.enterSubSheet = [](SheetRecord* s, SymbolRecord*) { return gSource->subSheet ? s : nullptr; };
    hooks.invalidateActiveBrowser = [] { gSource->calls += "browser;"; };
    hooks.showMessage = [](const char* m) { gSource->calls += std::string("say ") + m + ";"; };
    SetSymbolHooks(hooks);
    SymbolRecord* s = Place(-1);
    SetSymbolName(s, sheet.stringBlock, "NAND");
    s->libraryName = OverlayStringBlock(sheet.stringBlock, "Logic.lib", -1, nullptr);
    // A file index of -1 ends in a message without refreshing the browser, unless a project's
    // sub-sheet can be entered. With the file found, window kind 110 leads to the item search, 101
    // to the symbol editor of the sheet file and 7 to the message that the library is missing,
    // each followed by the browser refresh. The item is cached only when its index is not -1.
    struct Case {
        SourceLog setup;
        uint32_t flags;
        bool project;
        const char* calls;
    } const cases[] = {
        {{"", 2, 5, 110, true}, 0, false, "locate Logic.lib/NAND;cache file;cache item;edit;browser;"},
        {{"", 2, -1, 110, false}, 0, false,
         "locate Logic.lib/NAND;cache file;say An item named \"NAND\" was not found in the library.;browser;"},
        {{"", 2, 5, 101, false, false}, 0, false,
         "locate Logic.lib/NAND;cache file;cache item;file symbol NAND;say The sheet does not contain a symbol "
         "definition named \"NAND\".;browser;"},
        {{"", -1, -1, 0}, 0, false, "locate Logic.lib/NAND;say Could not find a library file named \"Logic.lib\".;"},
        {{"", -1, -1, 0}, kSymbolFlagFileSymbol, false,
         "locate Logic.lib/NAND;say Could not find a sub-sheet file named \"Logic.lib\".;"},
        {{"", -1, -1, 0, false, true, true}, kSymbolFlagFileSymbol, true, "locate Logic.lib/NAND;file symbol NAND;"},
        {{"", 3, -1, 7}, 0, false,
         "locate Logic.lib/NAND;cache file;say Could not find a library file named \"Logic.lib\".;browser;"},
    };
    for (const Case& c : cases) {
        // The cases are const and the hooks write to the log, so each run works on a copy that
        // starts with empty calls.
        SourceLog log = c.setup;
        gSource = &log;
        s->flags = c.flags;
        sheet.project = c.project ? reinterpret_cast<ProjectRecord*>(&sheet) : nullptr;
        OpenSymbolSourceItem(&sheet, s);
        EXPECT_EQ(log.calls, c.calls);
    }
    sheet.project = nullptr;
    // The pointer refers to a log local to the loop, which no longer exists here, so it is
    // cleared.
    gSource = nullptr;
}

}  // namespace
}  // namespace plexa::test
