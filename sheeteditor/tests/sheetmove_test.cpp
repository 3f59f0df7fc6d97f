// Moving and transforming the selection: net symbols hanging on a selected symbol by a short
// straight wire go along, a turn that cannot fit the page changes nothing, and the centre of a
// turn is moved so that the result stays on the page.
#include "sheeteditor/sheetmove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "graphics/regions.h"
#include "model/sheetdump.h"
#include "model/signals.h"
#include "model/wires.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "platform/testseam_platform.h"
#include "sheeteditor/sheetundoaction.h"
#include "sheeteditor/tests/sheetselect_testing.h"

namespace plexa::test {
namespace {

using SheetMove = SelectionTest;

std::string Placement(const SymbolRecord* s) {
    return At(s->position) + " t" + std::to_string(s->flags & kSymbolFlagTransform);
}

TEST_F(SheetMove, ATurnCarriesANetSymbolOnAShortStraightWireOnly) {
    struct Case {
        const char* what;
        std::vector<Point> wire;  // from the resistor's pin to the ground's
        bool carried;
    };
    const Case cases[] = {
        {"60 units straight down", {{100, 100}, {160, 100}}, true},
        {"72 units straight across", {{100, 100}, {100, 172}}, true},
        {"80 units straight down", {{100, 100}, {180, 100}}, false},
        {"an L of 30 and 30", {{100, 100}, {130, 100}, {130, 130}}, false},
    };
    const int32_t id = Definition();
    for (const Case& c : cases) {
        SymbolRecord* resistor = Place(id, 100, 100, kSymbolFlagSelected);
        const Point end = c.wire.back();
        SymbolRecord* ground = Place(id, end.h, end.v, kSymbolFlagPort);
        driver->Draw(c.wire);
        EXPECT_EQ(IsShortStraightNetSymbol(sheet, ground, 0) == resistor, c.carried) << c.what;
        const std::string before = Placement(ground);
        TransformDrawingSelection(sheet, {100, 100}, kTransformRotateRight);
        EXPECT_EQ(Placement(resistor), "(100,100) t1") << c.what;
        if (c.carried) {
            Point turned = end;
            TransformPoint(&turned, {100, 100}, kTransformRotateRight);
            EXPECT_EQ(Placement(ground), At(turned) + " t1") << c.what;
        } else {
            EXPECT_EQ(Placement(ground), before) << c.what;
        }
        // The carried symbol is not left selected.
        EXPECT_FALSE(ground->flags & kSymbolFlagSelected) << c.what;
        RemoveSymbolFromSheet(sheet, resistor, true);
        RemoveSymbolFromSheet(sheet, ground, true);
        while (void* signal = LLFirst(sheet->signalList)) {
            RemoveSignalFromList(sheet->signalList, static_cast<SignalHandle>(signal));
            DestroySignal(static_cast<SignalHandle>(signal));
        }
    }
}

TEST_F(SheetMove, AMoveCarriesTheNetSymbolAndItsTexts) {
    const int32_t id = Definition();
    SymbolRecord* resistor = Place(id, 100, 100, kSymbolFlagSelected);
    SymbolRecord* ground = Place(id, 100, 160, kSymbolFlagPort);
    SymbolRecord* other = Place(id, 300, 300);
    driver->Draw({{100, 100}, {160, 100}});
    TextRecord* label = CreateDrawingText(sheet, kTextKindSymbolAttribute, 0, {90, 120}, "10k");
    label->owner = TextOwnerSerial(resistor->serial);
    MoveDrawingSelection(sheet, 0, 0);  // nothing at all
    EXPECT_EQ(Placement(resistor), "(100,100) t0");
    MoveDrawingSelection(sheet, 20, -10);
    EXPECT_EQ(Placement(resistor), "(120,90) t0");
    EXPECT_EQ(Placement(ground), "(120,150) t0");
    EXPECT_EQ(Placement(other), "(300,300) t0");
    EXPECT_EQ(At(label->position), "(140,80)");
}

// The area a moved or turned symbol reports for redrawing covers it with its shown texts where
// it stood and where it stands now.
TEST_F(SheetMove, AMovedSymbolsAreaCoversItWithItsTextsBeforeAndAfter) {
    const int32_t id = Definition();
    for (const int32_t code : {0, int32_t(kTransformRotateRight)}) {
        SCOPED_TRACE("transform " + std::to_string(code));
        SymbolRecord* part = Place(id, 100, 100);
        TextRecord* value = CreateDrawingText(sheet, kTextKindSymbolAttribute, 0, {90, 160}, "10k");
        value->owner = TextOwnerSerial(part->serial);
        const auto covered = [&] {
            Rect r;
            GetSymbolInstanceBounds(sheet, part, 1, &r);
            VXUnionRect(&r, &value->bounds, &r);
            return r;
        };
        Rect expected = covered();
        Rect area;
        VXSetEmptyRect(&area);
        MoveSymbolInstance(sheet, part, code ? Point{100, 100} : Point{30, -50}, code, &area);
        const Rect after = covered();
        VXUnionRect(&expected, &after, &expected);
        EXPECT_EQ(At({area.top, area.left}) + At({area.bottom, area.right}),
                  At({expected.top, expected.left}) + At({expected.bottom, expected.right}));
        RemoveSymbolFromSheet(sheet, part, true);
    }
}

// Net symbols on one net (a ground shared by several parts): each goes with its own part only,
// whatever the order of the net's wires. On a net of three parts and on one of twenty (whose
// moved wires are merged back among many), every other part is selected: its wire and ground
// move with it, the others stay, no wire is split or lost, and undo gives the wires back.
TEST_F(SheetMove, NetSymbolsOnOneNetGoWithTheirOwnPartsOnly) {
    const int32_t id = Definition();
    for (const int parts : {3, 20}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        std::vector<SymbolRecord*> placed, grounds;
        SignalHandle ground = nullptr;
        std::vector<std::string> expected;
        for (int i = 0; i < parts; ++i) {
            const auto h = int16_t(100 + 200 * i);
            const bool selected = i % 2 == 0;
            placed.push_back(Place(id, h, 100, selected ? kSymbolFlagSelected : 0));
            grounds.push_back(Place(id, h, 160, kSymbolFlagPort));
            SignalHandle net = driver->Draw({{100, h}, {160, h}});
            ASSERT_NE(net, nullptr);
            if (ground) CombineSignals(sheet, net, ground);
            else ground = net;
            const Point offset = selected ? Point{-10, 20} : Point{0, 0};
            expected.push_back(At({int16_t(100 + offset.v), int16_t(h + offset.h)}) + " " +
                               At({int16_t(160 + offset.v), int16_t(h + offset.h)}));
        }
        ASSERT_EQ(sheet->signalList->count, 1u);
        ground = static_cast<SignalHandle>(LLFirst(sheet->signalList));
        const auto lengths = [&] {
            std::vector<std::string> found;
            for (WireHandle w = FirstWire((*ground)->wires); w; w = NextWire((*ground)->wires, w))
                if (!IsNullLengthWire(w)) {
                    Point first{}, last{};
                    GetWireCorner(w, 0, &first);
                    GetWireCorner(w, -1, &last);
                    found.push_back(At(first) + " " + At(last));
                }
            std::sort(found.begin(), found.end());
            return found;
        };
        const uint32_t wires = (*ground)->wires->count;
        const std::vector<std::string> before = lengths();
        MoveDrawingSelection(sheet, 20, -10);
        for (int i = 0; i < parts; ++i) {
            const std::string at = i % 2 == 0 ? At({int16_t(150), int16_t(120 + 200 * i)})
                                              : At({int16_t(160), int16_t(100 + 200 * i)});
            EXPECT_EQ(Placement(grounds[size_t(i)]), at + " t0") << i;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lengths(), expected);
        EXPECT_EQ((*ground)->wires->count, wires);
        UndoSheetAction(sheet);
        EXPECT_EQ(lengths(), before);
        EXPECT_EQ((*ground)->wires->count, wires);
        for (size_t k = 0; k < placed.size(); ++k) {
            RemoveSymbolFromSheet(sheet, placed[k], true);
            RemoveSymbolFromSheet(sheet, grounds[k], true);
        }
        while (void* signal = LLFirst(sheet->signalList)) {
            RemoveSignalFromList(sheet->signalList, static_cast<SignalHandle>(signal));
            DestroySignal(static_cast<SignalHandle>(signal));
        }
    }
}

// Each moved symbol takes its own texts and frame and none of another's: two selected symbols with
// texts, one left where it is with its text, a free text, and a selected text of a moved symbol,
// which moves once. Undo puts everything back; a turn carries the same texts.
TEST_F(SheetMove, MovedSymbolsTakeTheirOwnTextsOnly) {
    const int32_t id = Definition();
    SymbolRecord* a = Place(id, 100, 100, kSymbolFlagSelected);
    SymbolRecord* b = Place(id, 200, 100, kSymbolFlagSelected);
    SymbolRecord* still = Place(id, 300, 300);
    const auto text = [&](SymbolRecord* owner, uint16_t kind, Point at, const char* string) {
        TextRecord* t = CreateDrawingText(sheet, kind, 0, at, string);
        if (owner) t->owner = TextOwnerSerial(owner->serial);
        return t;
    };
    text(a, kTextKindDesignator, {90, 100}, "U1");
    text(b, kTextKindSymbolAttribute, {140, 200}, "4k7");
    text(still, kTextKindSymbolAttribute, {340, 300}, "1M");
    text(nullptr, kTextKindFree, {50, 50}, "note");
    text(a, kTextKindSymbolAttribute, {140, 100}, "10k");
    TextRecord* chosen = text(b, kTextKindDesignator, {90, 200}, "U2");
    chosen->flags |= kTextFlagSelected;
    const char frameText[] = "b's frame";
    TextFrameHandle frame = CreateTextFrame(frameText, int32_t(sizeof frameText - 1), 0);
    ASSERT_NE(frame, nullptr);
    (*frame)->owner = b->serial;
    (*frame)->position = {160, 200};
    LLAppend(sheet->textFrameList, frame);
    const uint32_t sections = kDumpSymbols | kDumpTexts | kDumpFrames;
    const std::string before = DumpSheet(sheet, sections);

    MoveDrawingSelection(sheet, 20, -10);
    EXPECT_EQ(DumpSheet(sheet, kDumpTexts),
              "texts 6\n"
              "  T1 kind 0x0017 owner serial 2 flags 0x0120 at (220,80) \"U2\"\n"
              "  T2 kind 0x0016 owner serial 1 flags 0x0020 at (120,130) \"10k\"\n"
              "  T3 kind 0x0000 flags 0x0020 at (50,50) \"note\"\n"
              "  T4 kind 0x0016 owner serial 3 flags 0x0020 at (300,340) \"1M\"\n"
              "  T5 kind 0x0016 owner serial 2 flags 0x0020 at (220,130) \"4k7\"\n"
              "  T6 kind 0x0017 owner serial 1 flags 0x0020 at (120,80) \"U1\"\n");
    EXPECT_EQ(At((*frame)->position), "(220,150)");
    UndoSheetAction(sheet);
    EXPECT_EQ(DumpSheet(sheet, sections), before);

    TransformDrawingSelection(sheet, {100, 150}, kTransformRotateRight);
    const std::string turned = DumpSheet(sheet, kDumpTexts);
    EXPECT_NE(turned.find("(300,340) \"1M\""), std::string::npos) << turned;
    EXPECT_NE(turned.find("(50,50) \"note\""), std::string::npos) << turned;
    EXPECT_EQ(turned.find("(200,140) \"4k7\""), std::string::npos) << turned;
    EXPECT_EQ(turned.find("(100,140) \"10k\""), std::string::npos) << turned;
    UndoSheetAction(sheet);
    EXPECT_EQ(DumpSheet(sheet, sections), before);
}

// A net's label goes with the net's wire when the symbols at both ends move, beside a net without
// labels that moves too.
TEST_F(SheetMove, ALabelGoesWithItsMovedWire) {
    const int32_t id = Definition();
    Place(id, 100, 100, kSymbolFlagSelected);
    Place(id, 200, 100, kSymbolFlagSelected);
    Place(id, 100, 300, kSymbolFlagSelected);
    Place(id, 200, 300, kSymbolFlagSelected);
    SignalHandle labelled = driver->Draw({{100, 100}, {100, 200}});
    driver->Draw({{300, 100}, {300, 200}});
    TextRecord* label = CreateSignalWireLabel(sheet, labelled, FirstWire((*labelled)->wires), 0, false);
    ASSERT_NE(label, nullptr);
    const Point before = label->position;
    MoveDrawingSelection(sheet, 20, -10);
    EXPECT_EQ(At(label->position), At(Point{int16_t(before.v - 10), int16_t(before.h + 20)}));
}

TEST_F(SheetMove, HandlesAndTheSelectionRegionGoWithAMovedOrTurnedElement) {
    ElementRecord* box = AddRect({100, 100, 140, 200}, kElementSelected);
    CalcSheetSelection(sheet, nullptr);
    BuildDrawingSelectRgn(sheet);
    MoveDrawingSelection(sheet, 10, 20);
    EXPECT_EQ(At({box->rect.top, box->rect.left}), "(110,120)");
    EXPECT_EQ(At({box->rect.bottom, box->rect.right}), "(210,160)");
    const ItemModifier* m = SheetModifiers(sheet);
    ASSERT_EQ(CountSheetModifiers(sheet), 8);
    EXPECT_EQ(At({m[0].v, m[0].h}), "(110,120)");
    EXPECT_TRUE(VXPointInRgn(115, 125, sheet->selectionRegion));
    EXPECT_FALSE(VXPointInRgn(105, 105, sheet->selectionRegion));

    // A quarter turn about the box's top-left corner: 100 wide and 40 high becomes 40 wide and
    // 100 high, and the handles are set up again on the turned box.
    TransformDrawingSelection(sheet, {120, 110}, kTransformRotateRight);
    EXPECT_EQ(box->rect.right - box->rect.left, 40);
    EXPECT_EQ(box->rect.bottom - box->rect.top, 100);
    m = SheetModifiers(sheet);
    ASSERT_EQ(CountSheetModifiers(sheet), 8);
    EXPECT_EQ(At({m[0].v, m[0].h}), At({box->rect.top, box->rect.left}));
    Rect inside = box->rect;
    EXPECT_TRUE(VXPointInRgn(inside.left + 5, inside.top + 5, sheet->selectionRegion));
}

TEST_F(SheetMove, AnOversizeTurnBeepsAndChangesNothing) {
    const Rect page = sheet->sheetBounds;
    ASSERT_GT(page.right, page.bottom);  // a landscape page
    // As wide as the page and taller than nothing: turned it stands higher than the page.
    AddRect({10, 0, 40, int16_t(page.right - 1)}, kElementSelected);
    const std::string before = DumpSheet(sheet);
    const int beeps = TestBeepCount();
    TransformDrawingSelection(sheet, {kTransformFindCentre, kTransformFindCentre}, kTransformRotateLeft);
    EXPECT_EQ(TestBeepCount(), beeps + 1);
    EXPECT_EQ(DumpSheet(sheet), before);
    // Mirroring needs no room: it happens.
    TransformDrawingSelection(sheet, {kTransformFindCentre, kTransformFindCentre}, kTransformMirrorHorizontal);
    EXPECT_EQ(TestBeepCount(), beeps + 1);
}

TEST_F(SheetMove, TheCentreOfATurnIsMovedToKeepTheResultOnThePage) {
    const Rect page{0, 0, 600, 800};
    struct Case {
        Rect bounds;
        int32_t code;
        const char* centre;
    };
    const Case cases[] = {
        {{100, 100, 200, 300}, kTransformRotateRight, "(200,150)"},      // fits as it is
        {{0, 0, 20, 200}, kTransformRotateRight, "(50,60)"},             // would stick out above
        {{0, 0, 20, 200}, kTransformMirrorHorizontal, "(100,10)"},       // a mirror stays put
        {{580, 600, 600, 800}, kTransformRotateLeft, "(650,540)"},       // would stick out below
    };
    for (const Case& c : cases) {
        Point centre{};
        ASSERT_TRUE(CalcTransformationOrigin(&c.bounds, c.code, &page, 10, &centre));
        EXPECT_EQ(At(centre), c.centre);
        Rect turned = c.bounds;
        Point corners[2] = {{turned.top, turned.left}, {turned.bottom, turned.right}};
        TransformPointArray(corners, 2, centre, c.code);
        for (Point p : corners) {
            EXPECT_GE(p.v, page.top) << c.centre;
            EXPECT_LE(p.v, page.bottom) << c.centre;
            EXPECT_GE(p.h, page.left) << c.centre;
            EXPECT_LE(p.h, page.right) << c.centre;
        }
    }
}

}  // namespace
}  // namespace plexa::test
