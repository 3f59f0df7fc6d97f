// The sheet record as CreateDrawing makes it (with the built-in defaults, with the user's, and
// when memory runs out), page sizes, tool tips, and the canonical dump of every section.
#include "foundation/memory.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/tests/model_testing.h"
#include "model/tests/net_fixture.h"
#include "model/textframes.h"

namespace plexa::test {
namespace {

using SheetRecordTest = NetTest;

// The lookup goes through the sheet's own string block and attribute table, so the tests see what
// the sheet holds and not what gDefSheetSettings holds. Returning a std::string makes EXPECT_EQ
// compare text rather than pointers.
std::string Attribute(SheetRecord* sheet, const char* name) {
    char value[kAttributeTextSize];
    GetAttributeValue(sheet->stringBlock, sheet->attributes, 0, sheet->stored.attributeCount, name,
                      value, nullptr);
    return value;
}

TEST_F(SheetRecordTest, ANewSheetWithTheBuiltInDefaults) {
    BuiltInDefaults defaults;
    ASSERT_EQ(InitSheetDefaults(), 0);  // again: what the first made is freed
    EXPECT_EQ(gDefSheetSettings.attributeCount, 2);
    char font[256];
    GetStyleFont(gDefaultTextThemes.styles[0], font);
    EXPECT_STREQ(font, "Times");
    // Indexed by theme number, in step with gDefaultTextThemes.styles, so it needs an entry for
    // each theme below kTextThemeCount.
    const int sizes[] = {12, 12, 12, 10, 10, 12, 10, 12, 10};
    for (int i = 0; i < kTextThemeCount; ++i)
        EXPECT_EQ(gDefaultTextThemes.styles[i]->size, sizes[i]) << i;
    SheetRecord* s = CreateDrawing();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Attribute(s, "DrawingTitle"), "{SheetFile}");
    EXPECT_EQ(Attribute(s, "SheetNumber"), "1");
    // The sheet must have a string block of its own: DestroySheet below ends the sheet while the
    // defaults stay in use.
    EXPECT_NE(s->stringBlock, gDefSheetSettings.stringBlock);
    EXPECT_NE(s->annotationMap, nullptr);
    EXPECT_EQ(s->sheetLocalAnnotation, nullptr);
    EXPECT_EQ(s->fileHeader.rank, 1);
    EXPECT_EQ(s->stored.printInColour, 1);
    EXPECT_EQ(s->stored.printScale, 100);
    EXPECT_EQ(s->stored.scopeB, 2);
    EXPECT_EQ(s->view.showGrid, 0);
    EXPECT_EQ(s->view.showRulers, 0);
    EXPECT_EQ(s->view.showPageBreaks, 0);
    EXPECT_EQ(s->topToolsExpanded, 1);
    EXPECT_EQ(s->project, nullptr);
    EXPECT_EQ(s->printRecord, nullptr);
    // At 96 units to the inch the bounds come to 46 by 36 inches (4416 / 96 and 3456 / 96). No
    // list section follows the attributes, because a new sheet has no items.
    EXPECT_EQ(DumpSheet(s),
              "sheet page 0 landscape (0,0)-(4416,3456) serial 1 flags 0x00000001 prefix \"SIG\" "
              "digits 3\n"
              "  attribute \"DrawingTitle\" = \"{SheetFile}\"\n"
              "  attribute \"SheetNumber\" = \"1\"\n");
    EXPECT_EQ(s->opaqueData, nullptr);
    // The file's opaque data that a loaded sheet keeps goes with the sheet.
    s->opaqueData = AllocHandleWithData(nullptr, "opaque", 6);
    DestroySheet(s);
}

// Changes the global defaults, makes a sheet from them and checks two things: that the values
// reach the sheet, and that the digit count is limited only in the sheet's copy.
TEST_F(SheetRecordTest, TheUsersSettingsHoldForEveryNewSheet) {
    struct Case {
        uint16_t digits;
        uint8_t expected;
    };
    // A plain member-by-member copy is enough, since the test changes only scalar settings and
    // leaves the defaults' string block and attributes alone.
    const SheetSettings saved = gDefSheetSettings;
    gDefSheetSettings.sizeCode = 1;
    gDefSheetSettings.orientation = 1;
    gDefSheetSettings.flags = kSheetFlagSignalPanel;
    gDefSheetSettings.gridSpacing = 24;
    // The sheet's digit count is held to 1 through 9: 5 passes unchanged, 0 is raised to 1 and 12
    // is lowered to 9.
    for (const Case c : {Case{5, 5}, Case{1, 1}, Case{9, 9}, Case{0, 1}, Case{12, 9}}) {
        gDefSheetSettings.digits = c.digits;
        SheetRecord* s = CreateDrawing();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->stored.signalDigits, c.expected) << c.digits;
        EXPECT_EQ(gDefSheetSettings.digits, c.digits);  // the defaults keep the user's count
        // Size code 1 with orientation 1 is 8.5 by 11 inches upright: 8.5 * 96 = 816 and 11 * 96 =
        // 1056.
        EXPECT_EQ(DumpRect(s->sheetBounds), "(0,0)-(816,1056)");
        // The settings carry only kSheetFlagSignalPanel; CreateDrawing adds
        // kSheetFlagNewTextFrames itself.
        EXPECT_EQ(s->stored.flags, kSheetFlagNewTextFrames | kSheetFlagSignalPanel);
        EXPECT_EQ(s->view.gridSpacing, 24);
        DestroySheet(s);
    }
    gDefSheetSettings = saved;
}

// Makes (and destroys) a sheet with the general pool in a pool of its own that can grow by a
// budget; false when the sheet could not be made. Either way the pool must end with no more
// pages than it began with (the pages of small blocks, which the pool keeps, are there first).
bool MakeSheetWithin(uint32_t budget) {
    MemPool pool = CreatePool(4096);
    // Handles are set aside before the first measurement, so that making room for them does not
    // count as growth caused by the sheet.
    MemPoolPreAllocateHandles(pool, 256);
    MemFreePtr(AllocPtr(pool, 8));
    MemPoolInfoRecord empty{}, after{};
    MemPoolInfo(pool, nullptr, &empty);
    // The ceiling is set from the measured size, so the budget covers growth alone: a budget of 0
    // leaves the pool at the size it already has.
    MemPoolSetCeiling(pool, empty.totalBytes + budget);
    SheetRecord* s;
    {
        // The sheet is both made and destroyed inside this scope, so its blocks go back to the
        // pool they came from before the pool is measured again.
        GeneralPoolScope general(pool);
        s = CreateDrawing();
        if (s) DestroySheet(s);
    }
    MemPoolInfo(pool, nullptr, &after);
    EXPECT_EQ(after.totalBytes, empty.totalBytes) << budget;
    MemPoolFree(pool);
    // The sheet is already destroyed here; the pointer only tells whether it was made and must not
    // be followed.
    return s != nullptr;
}

TEST_F(SheetRecordTest, ASheetThatCannotBeMadeFreesWhatItMade) {
    // Built before the first call of MakeSheetWithin, so the defaults lie outside the measured
    // pools and outlive each of them.
    BuiltInDefaults defaults;
    // Too little memory, up to enough.
    int failures = 0;
    // Budgets rise by 1024 bytes from 0 until a sheet can be made, so creation runs out of memory
    // at different points along the way. MakeSheetWithin checks the pool after every attempt, and
    // the 4 MB limit ends the loop if no budget is ever enough.
    for (uint32_t budget = 0; !MakeSheetWithin(budget); budget += 1024) {
        ASSERT_LT(budget, 1u << 22);
        ++failures;
    }
    // Guards against an empty test: if a sheet could be made with a budget of 0, the loop body
    // would never run and no failure path would be tried.
    EXPECT_GT(failures, 0);
    // A list that cannot be made late in the making, when most of the record is there.
    ModelHooks hooks;
    // The return type is spelled out because a bare nullptr would make the lambda return
    // std::nullptr_t.
    hooks.createFileSymbolList = []() -> LinkListHeader* { return nullptr; };
    SetModelHooks(hooks);
    // The same budget is enough for a sheet in the last check of this test, so the failure here
    // comes from the hook and not from lack of memory.
    EXPECT_FALSE(MakeSheetWithin(1u << 20));
    // Made, the file-symbol list is the sheet's and goes with it.
    hooks.createFileSymbolList = [] { return LLCreate(gGenPool, 16, 0); };
    // The list is allocated from gGenPool, so it has to be disposed of with the sheet, before
    // MakeSheetWithin compares the pool's size.
    hooks.destroyFileSymbolList = [](LinkListHeader* list) { LLDispose(list, true); };
    SetModelHooks(hooks);
    EXPECT_TRUE(MakeSheetWithin(1u << 20));
}

// Some ids share a text (64 with 2006, 2034 with 2035), and ids without a tip, such as 9, 0 and
// 2005, must give an empty string.
TEST(SheetToolTips, TheTextOfEachTool) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "Place Line"},         {7, "Place Polygon"},          {64, "Select and Move Objects"},
        {2006, "Select and Move Objects"}, {2007, "Place Text  [T]"}, {2034, "Search Libraries"},
        {2035, "Search Libraries"}, {2053, "Check Project"},       {9, ""},
        {0, ""},                   {2005, ""},
    };
    for (const auto& [id, text] : cases) {
        // Starting from "junk" shows that the buffer is written even for an id without a tip; an
        // untouched buffer would fail the comparison with "".
        char buffer[64] = "junk";
        EXPECT_STREQ(RetrieveToolTipMessage(id, buffer), text) << id;
    }
}

TEST_F(SheetRecordTest, ANewSheetHasEveryListAndTheDefaultSettings) {
    SheetRecord* s = drawing;
    const std::vector<const void*> parts = {
        s->componentList, s->symbolList,   s->textList,         s->textFrameList,
        s->styleList,     s->signalList,   s->bussList,         s->elementList,
        s->imageList,     s->pinDataTable, s->breakOutTable,    s->themeTable,
        s->stringBlock,   s->currentTextStyle, s->selectionRegion, s->symbolMap};
    for (const void* part : parts)
        EXPECT_NE(part, nullptr);
    // The symbol map works on the sheet's own image list, not on a second one.
    EXPECT_EQ(GetSymbolMapImageList(s->symbolMap), s->imageList);
    EXPECT_EQ(DumpRect(s->sheetBounds), "(0,0)-(4416,3456)");
    // The stored prefix is a length byte followed by the characters, so four bytes are compared:
    // 3, 'S', 'I', 'G'. GetSheetSignalPrefix, checked below, turns it into a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->stored.signalPrefix), 4), "\003SIG");
    EXPECT_EQ(s->stored.signalDigits, 3);
    EXPECT_EQ(s->stored.flags & 1u, 1u);
    EXPECT_EQ(s->stored.nextSerial, 1u);
    EXPECT_EQ(s->stored.resolution, 96);
    EXPECT_EQ(s->stored.encodingLevel, 2);
    EXPECT_EQ(s->stored.compactionThreshold, 4096u);
    EXPECT_EQ(s->stored.scopeA, 2);
    EXPECT_EQ(s->view.gridSpacing, 12);
    EXPECT_EQ(s->view.snap, 1);
    EXPECT_EQ(s->view.outlineWidth, 1);
    EXPECT_EQ(s->viewScale, 100);
    EXPECT_EQ(s->selectedTool, 2006);
    char prefix[8];
    GetSheetSignalPrefix(s, prefix);
    EXPECT_STREQ(prefix, "SIG");
    // An empty list prints nothing at all, not even a heading with a count of 0, so a new sheet
    // without its header line dumps as an empty string.
    EXPECT_EQ(DumpSheet(s, kDumpAll & ~kDumpSheet), "");
}

TEST(SheetBoundsTest, PageSizes) {
    struct Case {
        int32_t code, orientation, resolution;
        const char* rect;
    };
    // Sides are inches times resolution with the fraction dropped: code 1 at 97 gives 11 * 97 =
    // 1067 and 8.5 * 97 = 824.5, hence 824. Orientation 1 swaps the sides, and code 9 gives the
    // same page as code 0.
    const Case cases[] = {
        {0, 0, 96, "(0,0)-(4416,3456)"}, {1, 0, 96, "(0,0)-(1056,816)"},
        {1, 1, 96, "(0,0)-(816,1056)"},  {1, 0, 97, "(0,0)-(1067,824)"},
        {2, 0, 96, "(0,0)-(1632,1056)"}, {5, 0, 96, "(0,0)-(4224,3264)"},
        {9, 0, 96, "(0,0)-(4416,3456)"},
    };
    for (const Case& c : cases) {
        Rect r;
        CalcSheetBounds(c.code, c.orientation, c.resolution, &r);
        EXPECT_EQ(DumpRect(r), c.rect) << c.code << " " << c.orientation << " " << c.resolution;
    }
}

// A buss "D[0:1]" along (0,40)-(60,40) with the port's pin 0 and one break-out.
void AddBussWithBreakout(SheetRecord* drawing, SymbolRecord* port) {
    BussHandle buss = CreateBuss(drawing->bussList);
    SetBussName(buss, drawing->stringBlock, "D[0:1]");
    AddPinToBuss(buss, port, 0, 0);
    LLPush((*buss)->wires, MakeWire({P(0, 40), P(60, 40)}, 0, kWireEndFree, kWireFlagBuss));
    // Has to follow the adding of the wire, from which the bounds are worked out: (0,40)-(60,40)
    // gives the (-1,39)-(62,42) seen in the dump.
    CalcBussBounds(buss);
    AddBussBreakout(drawing->breakOutTable, buss, P(20, 40), P(25, 45));
}

TEST_F(SheetRecordTest, TheDumpShowsEverySection) {
    ComponentRecord* component = CreateComponent(1, 1, 1, 1, 1);
    // The prefix text goes into this sheet's string block, and the record keeps only what
    // OverlayStringBlock returns, so it has meaning only together with that block.
    component->refPrefix = OverlayStringBlock(drawing->stringBlock, "R", -1, nullptr);
    LLAppend(drawing->componentList, component);
    SymbolRecord* part = driver->AddSymbol(4);
    part->component = component;
    part->position = P(100, 50);
    SymbolRecord* port = driver->AddSymbol(5, kSymbolFlagPort);
    port->kind.spec = OverlayStringBlock(drawing->stringBlock, "VCC", -1, nullptr);
    // The pin is placed at (0,0) before the wire is drawn from that point, which is why the dump
    // shows W1 running from pin 0 to a free end.
    driver->AddPin(P(0, 0), part, 1);
    SignalHandle signal = Draw({P(0, 0), P(30, 0)});
    CreateSignalWireLabel(drawing, signal, FirstWire((*signal)->wires), 0, false);
    AddBussWithBreakout(drawing, port);
    TextRecord* name = CreateDrawingText(drawing, kTextKindSymbolName, 0, P(100, 40), "R1");
    // Ties the text to the symbol with serial 4, which the dump prints as "owner serial 4"; the
    // wire label is owned by its signal instead.
    name->owner = TextOwnerSerial(4);
    TextFrameHandle frame = CreateTextFrame("note", -1, 0x08000100);
    (*frame)->position = P(5, 70);
    LLPush(drawing->textFrameList, frame);
    ElementParamRecord param{};
    param.kind = kElementRect;
    param.penWidth = 1;
    param.point1 = P(0, 80);
    param.point2 = P(10, 90);
    LLPush(drawing->elementList, BuildElement(&param));
    const std::string dump = DumpSheet(drawing, kDumpAll & ~kDumpSheet);
    // Everything before the texts is compared exactly. If "texts" were missing, find would give
    // npos and substr the whole dump, so the test would fail with the full text shown. The
    // signal's bounds reach one past the wire: (0,0)-(30,0) gives (31,1).
    EXPECT_EQ(dump.substr(0, dump.find("texts")),
              "components 1\n"
              "  C1 prefix \"R\" symbols 1 sections 1 packages 1 pin sets 1 names 1\n"
              "symbols 2\n"
              "  #1 serial 4 at (100,50) map 0 component C1 package 0 symbol 0 name 0 designator \"R?\" slot -1\n"
              "  #2 serial 5 at (0,0) flags 0x00000200 map 0 port name \"VCC\"\n"
              "signals 1\n"
              "  S1 \"SIG001\" bounds (0,0)-(31,1)\n"
              "    pin 0: serial 4 node 1\n"
              "    W1 pin 0 - free: (0,0) (30,0)\n"
              "    label T2 \"SIG001\" on W1 segment 0\n"
              "busses 1\n"
              "  B1 \"D[0:1]\" bounds (-1,39)-(62,42)\n"
              "    terminal 0: serial 5 node 0\n"
              "    W1 terminal 0 - free flags 0x0002: (0,40) (60,40)\n"
              "breakouts 1\n"
              "  row 0: (20,40)-(25,45) buss B1\n");
    // The name is T1 although the label was made first, so the numbers do not follow the order of
    // creation. The match stops before the label's position, which is left unchecked, as are the
    // element's bounds below.
    EXPECT_NE(dump.find("texts 2\n  T1 kind 0x0012 owner serial 4 flags 0x0020 at (100,40) \"R1\"\n"
                        "  T2 kind 0x0001 owner S1 flags 0x0020 at "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("frames 1\n  F1 at (5,70) lines 0 \"note\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("elements 1\n  E1 kind 3 pen 1 (0,80)-(10,90) bounds "), std::string::npos) << dump;
}

// A small sheet with one of each kind of item, built by hand: its dump is kept beside this test
// (model/tests/data/small_sheet.dump).
TEST_F(SheetRecordTest, TheDumpOfASmallSheet) {
    BuiltInDefaults defaults;
    // Set before the sheet is made again, so that the new sheet starts from kTestFont instead of
    // the built-in font.
    for (txStyle* style : gDefaultTextThemes.styles) SetStyleFont(style, kTestFont);
    // The driver was built on the fixture's sheet, so it goes before that sheet does; a new one is
    // then made for the new sheet.
    driver.reset();
    DestroySheet(drawing);
    drawing = CreateDrawing();
    ASSERT_NE(drawing, nullptr);
    driver = std::make_unique<WireDriver>(drawing);
    // Serials 4 to 7 are given by hand below, and 9 is used for a missing symbol, so the sheet's
    // own numbering starts beyond them.
    drawing->stored.nextSerial = 10;

    // Makes a component whose prefix lives in the sheet's string block, and returns the record
    // that LLAppend hands back.
    auto component = [&](const char* prefix, int32_t sections) {
        ComponentRecord* c = CreateComponent(1, 1, 1, sections, 1);
        c->refPrefix = OverlayStringBlock(drawing->stringBlock, prefix, -1, nullptr);
        return static_cast<ComponentRecord*>(LLAppend(drawing->componentList, c));
    };
    ComponentRecord* gate = component("U", 2);
    ComponentRecord* resistor = component("R", 1);
    SymbolRecord* first = driver->AddSymbol(4);
    first->component = gate;
    first->position = P(100, 50);
    SymbolRecord* second = driver->AddSymbol(5, 0x1);
    second->component = gate;
    second->position = P(100, 90);
    SymbolRecord* third = driver->AddSymbol(6);
    third->component = resistor;
    third->position = P(200, 50);
    SymbolRecord* port = driver->AddSymbol(7, kSymbolFlagPort);
    port->kind.spec = OverlayStringBlock(drawing->stringBlock, "VCC", -1, nullptr);
    // Saved designators, then changes not yet applied: a new slot, and a removal.
    SetSymbolAnnotation(drawing, 4, "U1", 0);
    SetSymbolAnnotation(drawing, 6, "R3", -1);
    SetSymbolAnnotation(drawing, 9, "X9", -1);  // of a symbol no longer on the sheet
    // Splits the edits in two: the three above become the saved state, while the two below stay
    // pending because nothing applies them before the dump. Serial 5 then waits for slot 1 of U1,
    // beside serial 4 in slot 0, and serial 6 for the loss of R3.
    ApplyAnnotationMapChanges(drawing->annotationMap, nullptr);
    SetSymbolAnnotation(drawing, 5, "U1", 1);
    SetSymbolAnnotation(drawing, 6, nullptr, -1);

    driver->AddPin(P(0, 0), first, 1);
    Draw({P(0, 0), P(30, 0), P(30, 20)});
    AddBussWithBreakout(drawing, port);

    CreateDrawingText(drawing, kTextKindCompDesignator, 0, P(100, 40), "U1A")->owner =
        TextOwnerSerial(4);
    CreateDrawingText(drawing, kTextKindFree, 0, P(300, 20), "Note");
    TextFrameHandle frame = CreateTextFrame("first line", -1, 0x08000100);
    (*frame)->position = P(5, 70);
    LLPush(drawing->textFrameList, frame);

    LinkListHeader* elements = drawing->elementList;
    // Elements are appended, so the list keeps the order in which they are built here: rectangle,
    // arrow, arc, polygon.
    LLAppend(elements, BuildCommonElement(kElementRect, P(0, 80), P(10, 90), 1, 0, 0, true, false,
                                          0, true, 0x00FF8000, false));
    LLAppend(elements, BuildCommonElement(kElementArrow, P(0, 100), P(40, 100), 2, 10, 23, false,
                                          true, 0x01000000, false, 0, false));
    LLAppend(elements, BuildCommonElement(kElementArc, P(50, 80), P(70, 100), 1, 0, 90, false,
                                          false, 0, false, 0, false));
    const Point corners[] = {P(5, 105), P(30, 110), P(5, 140)};
    Handle points = AllocHandleWithData(nullptr, corners, sizeof corners);
    LLAppend(elements, BuildPolyElement(3, points, 1, false, false, 0, false, 0, false));
    // The handle still belongs to the test after the call. The element lives on in the list and is
    // dumped below, so it must not depend on these points.
    MemFree(points);

    // Unlike the previous test, this compares the complete dump, sheet line included, so a change
    // to the dump's format or to the items above also needs a new data file.
    ExpectDumpFile(DumpSheet(drawing), "small_sheet.dump");
}

}  // namespace
}  // namespace plexa::test
