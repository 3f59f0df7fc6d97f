// The symbol editor's drawing tools, handles and edit commands in a real window driven by the
// platform's input: triangles, the handles a frame shows, polygons closed early, resizing refused,
// the paste step, cut and paste, deleting in the alternate drawing and duplicating.
#include "symboleditor/symcreate.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/elements.h"
#include "platform/input_platform.h"
#include "platform/testseam_platform.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symclip.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symselect.h"
#include "symboleditor/symundo.h"
#include "symboleditor/symwindow.h"
#include "symboleditor/tests/symwindow_testing.h"
#include "toolkit/tests/toolkit_fixture.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa::test {
namespace {

// Each test works on a new, empty component in a window that is shown, since the presses go
// through the platform's input to that window.
class SymCreate : public SymWindowTest {
protected:
    // The clip belongs to no single editor, so a copy left by one test would still be there for a
    // paste in the next. It is dropped before the base class takes down the rest.
    void TearDown() override {
        KillSymbolEditorClip(true);
        SymWindowTest::TearDown();
    }
    // EXPECT_NE is used because ASSERT_NE can only stand in a function that returns nothing. A
    // failure therefore comes back as null, and callers have to check the result before they use
    // it.
    SymbolEditorRecord* Editor() {
        SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent, {"Gate"}), 0);
        EXPECT_NE(editor, nullptr);
        if (editor) VXShowWindow(editor->window);
        return editor;
    }
    // Reads editor->elements, the list of the drawing being edited, so the result depends on the
    // last SetSymbolViewContext. The vector is a snapshot: call this again after a command that
    // adds or deletes.
    static std::vector<ElementRecord*> All(SymbolEditorRecord* editor) { return Elements(editor->elements); }
};

// Two shapes are expected. When one distance is at least three times the other, both corners lie
// at the full distance, spread as far to each side: (10, 30) gives (-30, 30) and (30, 30).
// Otherwise each corner lies on an axis at twice the smaller distance: (10, 29) gives (20, 0) and
// (0, 20).
TEST(SymTriangle, CornersFollowTheDragsDirection) {
    struct Case {
        int16_t dv, dh;
        Point a, b;  // (v, h) offsets from the press point
    };
    const Case cases[] = {
        {20, 0, {20, -20}, {20, 20}},     // straight down
        {-20, 0, {-20, 20}, {-20, -20}},  // straight up
        {0, 20, {-20, 20}, {20, 20}},     // right
        {20, 20, {40, 0}, {0, 40}},       // down and right
        {-20, -20, {-40, 0}, {0, -40}},   // up and left
        {-20, 20, {0, 40}, {-40, 0}},     // up and right
        {10, 30, {-30, 30}, {30, 30}},    // three times as far right: right
        {10, 29, {20, 0}, {0, 20}},       // less: a diagonal
    };
    for (const Case& c : cases) {
        Point corners[2];
        CalcTriangleCorners(c.dv, c.dh, corners);
        EXPECT_EQ(corners[0].v, c.a.v) << c.dv << "," << c.dh;
        EXPECT_EQ(corners[0].h, c.a.h) << c.dv << "," << c.dh;
        EXPECT_EQ(corners[1].v, c.b.v) << c.dv << "," << c.dh;
        EXPECT_EQ(corners[1].h, c.b.h) << c.dv << "," << c.dh;
    }
}

// For a grid of 10, 30 falls short of 36, so the step is 4 * 10 = 40; a grid of 50 is large enough
// as it is. A grid of zero or less has no multiples to search, so 36 itself comes back.
TEST(SymPaste, TheStepIsTheSmallestMultipleOfTheGridOf36OrMore) {
    for (auto [grid, step] : std::vector<std::pair<int, int>>{{10, 40}, {36, 36}, {50, 50}, {12, 36}, {8, 40},
                                                              {16, 48}, {0, 36}, {-3, 36}})
        EXPECT_EQ(CalcPasteOffsetStep(grid), step) << grid;
}

TEST_F(SymCreate, AFramesMiddleHandlesNeedASideOf28) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    for (int16_t side : {27, 28}) {
        ElementRecord* e = AddRect(editor, {100, 100}, {int16_t(100 + side), int16_t(100 + side)});
        // Set directly, without the selected flag or PrepSymbolEditorSelection, because
        // CalcEditorModifiers works from this field.
        editor->selectedElement = e;
        EditorModifiers m;
        CalcEditorModifiers(editor, &m);
        // A v of -32768 marks a handle that is not shown. Handles 4 and 6 are middles and need the
        // longer side; handle 3 has to be there at both sizes.
        const bool middles = m.fixed[4].v != -32768 && m.fixed[6].v != -32768;
        EXPECT_EQ(middles, side == 28) << side;
        EXPECT_NE(m.fixed[3].v, -32768);
        editor->selectedElement = nullptr;
    }
}

// The third press ends the polygon with only two different points, which enclose nothing, so a
// line element is stored in its place. All the points are multiples of 12 and stay where they are
// when snapped to the grid.
TEST_F(SymCreate, APolygonClosedAfterTwoClicksIsALine) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->tool = kSymEditToolPoly;
    Press(editor, {96, 96});
    Press(editor, {96, 192});
    Press(editor, {96, 192});  // on the last point: finished
    ASSERT_EQ(All(editor).size(), 1u);
    ElementRecord* line = All(editor)[0];
    EXPECT_EQ(line->kind, kElementLine);
    EXPECT_EQ(line->points.point2.h, 192);
    EXPECT_EQ(editor->tool, kSymEditToolSelect);
}

TEST_F(SymCreate, AResizedLineWhoseEndsMeetIsRestored) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* line = BuildCommonElement(kElementLine, {96, 96}, {96, 192}, 1, 0, 0, false, false, 0, false, 0, false);
    LLAppend(editor->elements, line);
    line->flags |= kElementSelected;
    // Turns the selected flag into editor->selectedElement. The flag has to be set first, and
    // without this call the press would find no handles to drag.
    PrepSymbolEditorSelection(editor);
    ASSERT_EQ(editor->selectedElement, line);
    editor->state &= uint16_t(~kSymEditEdited);
    Press(editor, {96, 192}, {{96, 150}, {96, 96}});  // the second end dragged onto the first
    EXPECT_EQ(line->points.point2.h, 192);
    // Kind 0 means there is no action to undo: a refused resize must not leave an undo step that
    // changes nothing.
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), 0);
    // A drag that stays makes a reshape that can be undone.
    Press(editor, {96, 192}, {{96, 240}});
    // 240 is 20 * 12, a grid point, so the end stays exactly where it was released.
    EXPECT_EQ(line->points.point2.h, 240);
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), kSymUndoReshape);
}

// The refusal a line gets, on a pin: dragging the second end from h 144 back to 96 would leave a
// pin without length. Number and name are looked up through the editor, so they show that
// restoring the points did not cost the pin its links.
TEST_F(SymCreate, APinResizedToNothingKeepsItsNumberAndName) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {96, 96}, {96, 144}, "IN", "3");
    pin->flags |= kElementSelected;
    PrepSymbolEditorSelection(editor);
    Press(editor, {96, 144}, {{96, 120}, {96, 96}});
    EXPECT_EQ(pin->points.point2.h, 144);
    EXPECT_EQ(PinNumber(editor, pin), "3");
    EXPECT_EQ(PinName(editor, pin), "IN");
}

TEST_F(SymCreate, CutThenPasteGoesBackThenOneStepOn) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    box->flags |= kElementSelected;
    ASSERT_EQ(CutSymbolEditorSelection(editor), status::kNoErr);
    EXPECT_TRUE(All(editor).empty());
    PasteIntoSymbolEditor(editor, kSymUndoPaste);
    ASSERT_EQ(All(editor).size(), 1u);
    // The cut left the old place free, so the first paste goes exactly there.
    EXPECT_EQ(All(editor)[0]->rect.top, 96);
    PasteIntoSymbolEditor(editor, kSymUndoPaste);
    ASSERT_EQ(All(editor).size(), 2u);
    // A second paste at the same place would hide the first, so it moves on by one step: with the
    // grid of 12 that is 36, from 96 to 132. Index 0 is the new box, as pasted elements go to the
    // front of the list.
    EXPECT_EQ(All(editor)[0]->rect.top, 96 + CalcPasteOffsetStep(editor->grid));
}

// A Cut whose copy cannot be made (no memory for the clip) says so and deletes nothing; the clip
// holds nothing that a paste could mistake for the selection.
TEST_F(SymCreate, ACutWhoseCopyFailsLeavesTheSelection) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    box->flags |= kElementSelected;
    ASSERT_EQ(CopySymbolEditorSelection(editor), status::kNoErr);  // the clip record exists
    MemPool full = CreatePool(4096);
    ASSERT_NE(full, nullptr);
    MemPoolInfoRecord info{};
    // The ceiling is set to what the pool already takes up, so it cannot grow when the copy asks
    // for memory.
    ASSERT_TRUE(MemPoolInfo(full, nullptr, &info));
    (void)MemPoolSetCeiling(full, info.totalBytes);  // the pool can take nothing more
    const uint16_t undo = GetSymbolEditorUndoKind(editor);
    const MemPool current = gCurrentPool;
    // Allocations now come from the full pool. Only the cut runs this way, and the old pool is put
    // back before the checks, so an ASSERT that leaves the test cannot leave the full pool
    // current.
    gCurrentPool = full;
    const OSStatus cut = CutSymbolEditorSelection(editor);
    gCurrentPool = current;
    EXPECT_EQ(cut, status::kOutOfMemory);
    ASSERT_EQ(All(editor).size(), 1u);
    EXPECT_EQ(All(editor)[0], box);
    EXPECT_TRUE(box->flags & kElementSelected);
    // The earlier, successful copy is gone from the clip too, so a paste after the failed cut does
    // not bring back old contents.
    EXPECT_FALSE(SymbolClipHoldsItems());
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), undo);  // no Cut to undo
    EXPECT_TRUE(MemPoolFree(full));
}

TEST_F(SymCreate, DeletingInTheAlternateDrawingLeavesItsPins) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    SetSymbolViewContext(editor, 1);
    AddRect(editor, {96, 96}, {120, 144});
    AddPin(editor, {108, 72}, {108, 96}, "A", "1");
    // The pin is selected along with the box, so it stays because of the rule for the alternate
    // drawing and not because it was left out of the selection.
    for (ElementRecord* e : All(editor)) e->flags |= kElementSelected;
    DeleteSymbolEditorSelection(editor, false, kSymUndoDelete);
    ASSERT_EQ(All(editor).size(), 1u);
    EXPECT_EQ(All(editor)[0]->kind, kElementNode);
}

TEST_F(SymCreate, DuplicateLeavesTheClipAndThePasteOfTheEditorsOwnCopy) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {108, 72}, {108, 96}, "A", "1");
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    pin->flags |= kElementSelected;
    ASSERT_EQ(CopySymbolEditorSelection(editor), status::kNoErr);
    // The id tells whether the clip was replaced. It is compared after the duplicate, which has to
    // make its copy without going through the clip.
    const uint32_t clip = SymbolClipId();
    DeleteSymbolEditorSelection(editor, false, kSymUndoDelete);
    box->flags |= kElementSelected;
    DuplicateSymbolEditorSelection(editor);
    EXPECT_EQ(SymbolClipId(), clip);
    // The editor still knows the clip as its own copy, which lets the later paste give the pin
    // back its old link.
    EXPECT_EQ(editor->lastClipId, clip);
    ClearSymbolEditorSelection(editor);
    // The pin comes back from the editor's own copy with the link it had.
    PasteIntoSymbolEditor(editor, kSymUndoPaste);
    std::vector<ElementRecord*> pins;
    // The box and its duplicate are in the list as well, so the pins are picked out by kind.
    for (ElementRecord* e : All(editor))
        if (e->kind == kElementNode) pins.push_back(e);
    ASSERT_EQ(pins.size(), 1u);
    // The first pin added had link 0. Deleting it freed the link, and the paste takes it again
    // instead of making a new one.
    EXPECT_EQ(ElementAs<NodeElement>(pins[0])->serial, 0);
    EXPECT_EQ(PinNumber(editor, pins[0]), "1");  // no other pin has it
}

TEST_F(SymCreate, AnAreaWithOptionSelectsOnlyTextsThatShow) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    ElementRecord* pin = AddPin(editor, {108, 72}, {108, 96}, "A", "1");
    TextRecord* shown = AddPinText(editor, pin, kTextKindPinName, {100, 100});
    TextRecord* hidden = AddPinText(editor, pin, kTextKindPinNumber, {110, 100});
    hidden->flags |= kTextFlagHidden;
    // The area covers everything that was added, so only an item's kind and its hidden flag
    // decide. The last argument stands for the Option key, which keeps the box out.
    DoEditorAreaSelection(editor, Rect{0, 0, 400, 400}, false, true);
    EXPECT_FALSE(box->flags & kElementSelected);
    EXPECT_TRUE(shown->flags & kTextFlagSelected);
    EXPECT_FALSE(hidden->flags & kTextFlagSelected);
}

TEST_F(SymCreate, APinDragCancelledInThePinDialogLeavesTheSymbol) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    const int16_t links = editor->linkedPinCount;
    editor->state &= uint16_t(~kSymEditEdited);
    editor->tool = kSymEditToolPin;
    Press(editor, {96, 96}, {{96, 120}, {96, 144}});
    EXPECT_TRUE(All(editor).empty());  // the dialog is not there: as cancelled
    // The drag needs a link for its new pin; after the cancel the count has to be back at its old
    // value.
    EXPECT_EQ(editor->linkedPinCount, links);
    EXPECT_FALSE(editor->state & kSymEditEdited);
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST_F(SymCreate, TheArcsEndDraggedOntoItsStartMakesAWholeTurn) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* arc = BuildCommonElement(kElementArc, {96, 96}, {192, 192}, 1, 0, 90, false, false, 0, false, 0, false);
    LLAppend(editor->elements, arc);
    arc->flags |= kElementSelected | 2;  // picked for reshaping: the angle handles
    PrepSymbolEditorSelection(editor);
    EditorModifiers m;
    CalcEditorModifiers(editor, &m);
    const Point start = m.fixed[12], end = m.fixed[13];
    ASSERT_NE(start.v, -32768);
    // The angle handles lie on the curve, away from the grid points. With the grid lock on, the
    // release could be snapped off the start handle.
    editor->gridLock = false;
    Press(editor, end, {Point{int16_t((start.v + end.v) / 2), int16_t((start.h + end.h) / 2)}, start});
    EXPECT_EQ(ElementAs<ArcElement>(arc)->startAngle, 0);
    // When both ends meet, the angle could be read as 0 or as 360. The arc has to become a full
    // turn and not vanish, with its start angle unchanged.
    EXPECT_EQ(ElementAs<ArcElement>(arc)->arcAngle, 360);
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST_F(SymCreate, AClickWithTheSelectToolIsWhereTheNextPasteGoes) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    box->flags |= kElementSelected;
    ASSERT_EQ(CopySymbolEditorSelection(editor), status::kNoErr);
    // 301 is nearest to 25 * 12 = 300 and 250 to 21 * 12 = 252. The clicked point replaces the
    // usual step from the copied place, and the pasted box gets its top-left corner there.
    Press(editor, {301, 250});  // (v, h) on nothing: the point snapped to the grid of 12
    PasteIntoSymbolEditor(editor, kSymUndoPaste);
    ASSERT_EQ(All(editor).size(), 2u);
    EXPECT_EQ(All(editor)[0]->rect.top, 300);
    EXPECT_EQ(All(editor)[0]->rect.left, 252);
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST_F(SymCreate, APinDeletedWhileItsCompanionIsInTheOtherDrawingLeavesNothingBehind) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {96, 96}, {120, 144});
    ElementRecord* pin = AddPin(editor, {108, 72}, {108, 96}, "IN", "1");
    SetSymbolViewContext(editor, 1);  // an alternate drawing: it gets the pin's companion
    // Gives the alternate drawing something of its own besides pins.
    AddRect(editor, {96, 96}, {130, 150});
    SetSymbolViewContext(editor, 0);
    // The round trip through the primary drawing brings the pins of both in line, so the alternate
    // one now holds exactly one companion node.
    SetSymbolViewContext(editor, 1);
    ASSERT_EQ(CountSymbolEditorNodes(editor), 1);
    SetSymbolViewContext(editor, 0);
    pin->flags |= kElementSelected;
    DeleteSymbolEditorSelection(editor, false, kSymUndoDelete);
    SetEditModified(editor, true);  // the undo action goes, and the pin with it
    SetSymbolViewContext(editor, 1);
    // Entering the alternate drawing has to drop the companion of a pin that no longer exists. The
    // flush after it shows that no node without a partner remains to be stored.
    EXPECT_EQ(CountSymbolEditorNodes(editor), 0);
    EXPECT_TRUE(FlushSymbolEditor(editor, false));
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST_F(SymCreate, AFramesSizeHandleRewrapsItAsOneUndoableStep) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    TextFrameHandle frame = AddFrame(editor, "One two three four", {120, 96});
    (*frame)->flags |= kFrameFlagSelected;
    PrepSymbolEditorSelection(editor);
    ASSERT_EQ(editor->selectedFrame, frame);
    const Rect before = (*frame)->bounds;
    EditorModifiers m;
    CalcEditorModifiers(editor, &m);
    const Point size = m.fixed[kFrameSizeModifier];
    ASSERT_NE(size.v, -32768);
    // Without the grid lock the moves of 20 and 70 units count exactly as given.
    editor->gridLock = false;
    Press(editor, size, {Point{size.v, int16_t(size.h - 20)}, Point{size.v, int16_t(size.h - 70)}});
    // The drag stops twice on its way, at 20 and at 70 units, yet leaves one resize to undo. Only
    // h changes, so the greater height comes from the text wrapping anew.
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), kSymUndoResize);
    EXPECT_LT((*frame)->bounds.right, before.right);  // narrower, on more lines
    EXPECT_GT((*frame)->bounds.bottom, before.bottom);
    EXPECT_TRUE((*frame)->flags & kFrameFlagSelected);
}

}  // namespace
}  // namespace plexa::test
