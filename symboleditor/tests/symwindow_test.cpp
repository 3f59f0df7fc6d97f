// The symbol editor's window: keys typed into it, rotating the selection (refused off the drawing
// surface), undo and redo of its actions (pins keep their texts), and a picture of the window.
#include "symboleditor/symwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

#include "app/editor_root.h"
#include "app/root.h"
#include "foundation/geometry.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "platform/input_platform.h"
#include "platform/testseam_platform.h"
#include "symboleditor/symopen.h"
#include "symboleditor/symtools.h"
#include "symboleditor/symundo.h"
#include "symboleditor/symundoreplay.h"
#include "symboleditor/tests/symeditor_testing.h"
#include "symboleditor/tests/symwindow_testing.h"
#include "toolkit/tests/toolkit_fixture.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa::test {
namespace {

// Drives symbol editors in real toolkit windows and checks the records they leave behind:
// elements, texts, undo state and stored library items. Keys and clicks go in through
// PlatformDeliverInput, addressed by window ID, while rotations, undo and tab switches are called
// directly. Tests that watch the edited bit clear it after their set-up, so that a later reading
// reflects just the step under test. Undo holds one action, and UndoSymbolEditorAction toggles it:
// the first call undoes, the next one redoes. Points are written {v, h}, vertical first.
class SymWindow : public SymWindowTest {
protected:
    // A component editor in its window, with a box.
    SymbolEditorRecord* Editor() {
        // The EXPECT records the failure, and the plain return keeps the helper from dereferencing
        // null. ASSERT cannot be used here because it returns void, which is why each caller
        // asserts on the result again.
        SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent, {"Gate"}), 0);
        EXPECT_NE(editor, nullptr);
        if (!editor) return nullptr;
        EXPECT_NE(editor->window, nullptr);
        // The box spans v 48 to 144 and h 48 to 120, so it is 96 high and 72 wide. Being oblong
        // matters to the rotation tests: a quarter turn has to change its rectangle.
        AddRect(editor, {48, 48}, {144, 120});
        return editor;
    }
    // A key as a person types it into the window.
    static void Type(SymbolEditorRecord* editor, uint16_t character) {
        PlatformInputEvent key;
        key.kind = PlatformInputKind::kKeyDown;
        key.windowID = editor->window->windowID;
        key.character = character;
        PlatformDeliverInput(key);
    }
    // The value that a digit key gives a pin is kept in the node element's bubbleRadius.
    static uint8_t PinValue(ElementRecord* pin) { return ElementAs<NodeElement>(pin)->bubbleRadius; }
};

TEST_F(SymWindow, DigitKeysSetTheSelectedPinsValues) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // All three pins start filled but only a and b are selected, so c shows that neither the value
    // nor the fill of an unselected pin is touched.
    ElementRecord* a = AddPin(editor, {60, 24}, {60, 48}, "A", "1");
    ElementRecord* b = AddPin(editor, {84, 24}, {84, 48}, "B", "2");
    ElementRecord* c = AddPin(editor, {108, 24}, {108, 48}, "C", "3");
    a->flags |= kElementSelected | kElementFilled;
    b->flags |= kElementSelected | kElementFilled;
    c->flags |= kElementFilled;
    // Cleared after the pins are set up, so that the bit found set below can only come from the
    // key.
    editor->state &= uint16_t(~kSymEditEdited);
    Type(editor, '5');
    EXPECT_EQ(PinValue(a), 5);
    EXPECT_EQ(PinValue(b), 5);
    EXPECT_EQ(PinValue(c), 0);  // not selected
    EXPECT_TRUE(editor->state & kSymEditEdited);
    EXPECT_TRUE(a->flags & kElementFilled);
    // The 5 above left the fill alone, whereas 0 both resets the value and drops the fill of the
    // selected pins.
    Type(editor, '0');
    EXPECT_EQ(PinValue(a), 0);
    EXPECT_FALSE(a->flags & kElementFilled);  // value 0 clears the fill
    EXPECT_FALSE(b->flags & kElementFilled);
    EXPECT_TRUE(c->flags & kElementFilled);
    // Digits belong to the select tool.
    editor->tool = kSymEditToolPin;
    // The pins are still selected and hold 0 from the key before, so a 7 that got through would
    // show up as a changed value.
    Type(editor, '7');
    EXPECT_EQ(PinValue(a), 0);
}

TEST_F(SymWindow, AnArrowKeyThatMovesNothingLeavesTheEditorUnedited) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->state &= uint16_t(~kSymEditEdited);
    // Nothing in this test marks the box as selected, so each of the four arrows has nothing to
    // move and must not set the edited bit.
    for (uint16_t key : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight}) Type(editor, key);
    EXPECT_FALSE(editor->state & kSymEditEdited);
}

TEST_F(SymWindow, BackFromAListTabTheWindowsKeysMoveTheSelectionAgain) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The trip to the pins list and back is the point of the test: afterwards, keys sent to the
    // window must reach the drawing again and not the list.
    SetSymbolEditorView(editor, kSymEditTabPins, -1);
    ASSERT_EQ(editor->currentTab, kSymEditTabPins);
    SetSymbolEditorView(editor, kSymEditTabDrawing, -1);
    ASSERT_EQ(editor->currentTab, kSymEditTabDrawing);
    auto* box = static_cast<ElementRecord*>(LLFirst(editor->elements));
    ASSERT_NE(box, nullptr);
    box->flags |= kElementSelected;
    // The selected bit was set directly on the element, so the editor's selection is prepared by
    // hand before the key is typed.
    PrepSymbolEditorSelection(editor);
    const Rect before = box->rect;
    Type(editor, kKeyRight);
    // Only the direction is checked, not the size of the step: left grows and top stays put.
    EXPECT_GT(box->rect.left, before.left);
    EXPECT_EQ(box->rect.top, before.top);
}

TEST_F(SymWindow, ARotationOffTheSurfaceBeepsAndChangesNothing) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = static_cast<ElementRecord*>(LLFirst(editor->elements));
    // An action to undo that the refused rotation must leave alone.
    box->flags |= kElementSelected;
    // This turn is about the selection's own centre and stays on the surface, so it is accepted
    // and leaves an action that can be undone.
    ASSERT_TRUE(TransformSymbolEditorSelection(editor, kSelectionCentre, 1));
    ASSERT_EQ(GetSymbolEditorUndoKind(editor), kSymUndoTransformation);
    const Rect before = box->bounds;
    // The accepted turn may have marked the editor edited; clearing the bit lets the check below
    // see the refused one alone.
    editor->state &= uint16_t(~kSymEditEdited);
    // About the surface's corner a quarter turn takes the box above the top.
    EXPECT_FALSE(TransformSymbolEditorSelection(editor, Point{0, 0}, 1));
    // A quarter turn about {0, 0} exchanges v and h and changes the sign of one of them, so a box
    // with positive coordinates would get negative ones. The call must find this out without
    // leaving a half-turned box behind.
    EXPECT_EQ(std::memcmp(&box->bounds, &before, sizeof before), 0);
    EXPECT_FALSE(editor->state & kSymEditEdited);
    // The earlier rotation must still be waiting as an undo. Had the refused call replaced it the
    // kind could differ, and had it been toggled the redo flag would be set.
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), kSymUndoTransformation);
    EXPECT_FALSE(GetSymbolEditorRedoFlag(editor));
}

TEST_F(SymWindow, UndoOfARotationTurnsBackAboutTheSamePointAndRedoTurnsAgain) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = static_cast<ElementRecord*>(LLFirst(editor->elements));
    ElementRecord* pin = AddPin(editor, {96, 24}, {96, 48}, "A", "1");
    // The name is never selected itself. It must turn because its pin does, and come back with it
    // on undo.
    TextRecord* name = AddPinText(editor, pin, kTextKindPinName, {92, 20});
    box->flags |= kElementSelected;
    pin->flags |= kElementSelected;
    // Copies of the coordinates, not pointers, since the rotation changes the records in place.
    // The comparisons below are byte for byte, so turning back about a point even one unit off
    // would fail.
    const Rect boxBefore = box->rect;
    const ElementPoints pinBefore = pin->points;
    const Point nameBefore = name->position;
    ASSERT_TRUE(TransformSymbolEditorSelection(editor, kSelectionCentre, 1));
    // A quarter turn makes the 96 by 72 box 72 high and 96 wide, so its rectangle differs wherever
    // the centre lies.
    EXPECT_NE(std::memcmp(&box->rect, &boxBefore, sizeof boxBefore), 0);
    EXPECT_NE(std::memcmp(&name->position, &nameBefore, sizeof nameBefore), 0);  // with its pin
    char text[64];
    GetSymbolEditorUndoMenuText(editor, text, sizeof text);
    EXPECT_STREQ(text, "Undo Transformation");
    UndoSymbolEditorAction(editor);
    EXPECT_EQ(std::memcmp(&box->rect, &boxBefore, sizeof boxBefore), 0);
    EXPECT_EQ(std::memcmp(&pin->points, &pinBefore, sizeof pinBefore), 0);
    EXPECT_EQ(std::memcmp(&name->position, &nameBefore, sizeof nameBefore), 0);
    EXPECT_TRUE(box->flags & kElementSelected);  // the saved selection comes back
    GetSymbolEditorUndoMenuText(editor, text, sizeof text);
    EXPECT_STREQ(text, "Redo Transformation");
    // The same call as before now redoes, because the action was last undone; the menu text
    // follows that state.
    UndoSymbolEditorAction(editor);
    EXPECT_NE(std::memcmp(&box->rect, &boxBefore, sizeof boxBefore), 0);
    GetSymbolEditorUndoMenuText(editor, text, sizeof text);
    EXPECT_STREQ(text, "Undo Transformation");
}

TEST_F(SymWindow, EveryKindTurnedAndTurnedBackIsAsItWas) {
    const Point centre{100, 100};
    std::vector<ElementRecord*> elements = {
        BuildCommonElement(kElementLine, {60, 70}, {90, 150}, 1, 0, 0, false, false, 0, false, 0, false),
        BuildCommonElement(kElementRect, {60, 70}, {90, 150}, 2, 0, 0, true, false, 0, false, 0, false),
        BuildCommonElement(kElementRoundRect, {60, 70}, {90, 150}, 1, 12, 6, false, false, 0, false, 0, false),
        BuildCommonElement(kElementArc, {60, 70}, {90, 150}, 1, 30, 120, false, false, 0, false, 0, false),
        BuildNodeElement({60, 70}, {60, 90}, 1, 0, false, 0, false, 0, false, 0),
    };
    const Point poly[3] = {{60, 70}, {90, 150}, {60, 150}};
    Handle points = AllocHandle(nullptr, sizeof poly);
    std::memcpy(*points, poly, sizeof poly);
    elements.push_back(BuildPolyElement(3, points, 1, false, false, 0, false, 0, false));
    // The test still owns the points handle after building the polygon and frees it here, before
    // the element is used.
    MemFree(points);
    for (ElementRecord* e : elements) {
        ASSERT_NE(e, nullptr);
        // Snapshots the whole record, ElementSize bytes of it, so fields particular to a kind,
        // such as arc angles and corner sizes, are compared as well as the coordinates.
        std::vector<char> before(reinterpret_cast<char*>(e), reinterpret_cast<char*>(e) + ElementSize(e));
        // One element goes through all the codes in turn, each starting from what the previous
        // inverse left. After a first mismatch, later failures for the same element may just be
        // its consequence.
        for (int32_t code : {1, 3, 2, 4, 6}) {
            TransformElement(e, centre, code);
            if (code == 1 && e->kind == kElementRoundRect) {  // a quarter turn swaps the corner sizes
                // The round rectangle was built with corner sizes 12 and 6, so its width reads 6
                // after the quarter turn and must be 12 again after the inverse.
                EXPECT_EQ(ElementAs<RoundRectElement>(e)->ovalWidth, 6);
            }
            TransformElement(e, centre, VXInverseTransformation(code));
            EXPECT_EQ(std::memcmp(e, before.data(), before.size()), 0) << int(e->kind) << " code " << code;
        }
        DestroyElement(e, nullptr);
    }
}

TEST_F(SymWindow, UndoAndRedoOfAPinSwapKeepThePinTextsOnThePinInTheView) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* pin = AddPin(editor, {96, 24}, {96, 48}, "IN", "7");
    TextRecord* number = AddPinText(editor, pin, kTextKindPinNumber, {100, 30});
    TextRecord* name = AddPinText(editor, pin, kTextKindPinName, {92, 20});
    // Remembered to check that the record put back by undo carries this same handle, not another
    // one with equal contents.
    Handle data = ElementAs<NodeElement>(pin)->pinData;
    const auto owner = [](TextRecord* text) { return reinterpret_cast<ElementRecord*>(text->owner); };

    SymUndoCommit commit(editor, kSymUndoReshape);
    // Both undo records are collected before anything changes. The move stores a distance, {0, 4}
    // for 4 to the right, which must match the OffsetTextElement call below; the swap has to see
    // the pin while its first point is still {96, 24}.
    CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemText, name, Point{0, 4}, 0);
    CollectUndoSwapSymbolEditorItem(editor, kSymUndoItemElement, pin);
    pin->points.point1 = Point{12, 96};
    // The end point was assigned directly, so the bounds have to be worked out again from the
    // points.
    CalcElementBounds(pin);
    OffsetTextElement(name, 4, 0);
    commit.Accept();

    UndoSymbolEditorAction(editor);
    auto* restored = static_cast<ElementRecord*>(LLFirst(editor->elements));  // enters at the head
    // Undoing a swap puts a different record into the list. The edited pin leaves the list but is
    // not freed, since redo brings back the very same pointer.
    ASSERT_NE(restored, pin);
    EXPECT_EQ(restored->kind, kElementNode);
    EXPECT_EQ(restored->points.point1.v, 96);
    EXPECT_EQ(LLGetLinkPosition(editor->elements, pin), -1);
    // Both texts must follow to the record now in the list, although only the name was part of the
    // action. An owner left at the old pin would point to an element outside the drawing.
    EXPECT_EQ(owner(number), restored);
    EXPECT_EQ(owner(name), restored);
    EXPECT_EQ(ElementAs<NodeElement>(restored)->pinData, data);
    EXPECT_EQ(PinName(editor, restored), "IN");
    EXPECT_EQ(PinNumber(editor, restored), "7");
    // The name was at h 20 and was moved to 24; undo takes the 4 off again.
    EXPECT_EQ(name->position.h, 20);

    UndoSymbolEditorAction(editor);  // redo
    EXPECT_EQ(LLFirst(editor->elements), pin);
    EXPECT_EQ(LLGetLinkPosition(editor->elements, restored), -1);
    EXPECT_EQ(pin->points.point1.v, 12);
    EXPECT_EQ(owner(number), pin);
    EXPECT_EQ(owner(name), pin);
    EXPECT_EQ(PinNumber(editor, pin), "7");
    EXPECT_EQ(name->position.h, 24);
    // Undo once more, then let the action go with the editor: nothing is freed twice or lost.
    UndoSymbolEditorAction(editor);
}

TEST_F(SymWindow, AnActionWithoutOperationsIsNotKeptAndRemovedItemsComeBack) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = static_cast<ElementRecord*>(LLFirst(editor->elements));
    box->flags |= kElementSelected;
    // Gives the editor an action to lose, so that the kind of 0 checked below means it was dropped
    // and not that there never was one.
    ASSERT_TRUE(TransformSymbolEditorSelection(editor, kSelectionCentre, 4));
    SymUndoCommit empty(editor, kSymUndoMove);
    empty.Accept();
    EXPECT_EQ(GetSymbolEditorUndoKind(editor), 0);  // the previous action is gone all the same

    SymUndoCommit remove(editor, kSymUndoDelete);
    // The last argument keeps the box from being freed while it is unlinked. It has to stay alive
    // because undo links the same record in again.
    ASSERT_TRUE(LLRemoveOrFree(editor->elements, box, nullptr, false));
    CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, box, false);
    remove.Accept();
    EXPECT_EQ(editor->elements->count, 0u);
    UndoSymbolEditorAction(editor);
    EXPECT_EQ(LLFirst(editor->elements), box);
    EXPECT_TRUE(box->flags & kElementSelected);
    UndoSymbolEditorAction(editor);
    EXPECT_EQ(editor->elements->count, 0u);  // held by the action, freed with it
}

TEST_F(SymWindow, TheTextToolTypesANewTextThatBecomesAFrame) {
    InstallEditorHooks();  // the editor of text frames comes with the composition
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    VXShowWindow(editor->window);
    editor->tool = kSymEditToolText;
    PlatformInputEvent down = MouseInput(PlatformInputKind::kMouseDown, editor->window, 200, 150);
    // The release is queued before the press is delivered, so it is already waiting if handling
    // the press tracks the mouse until the button comes up.
    TestQueueInput(MouseInput(PlatformInputKind::kMouseUp, editor->window, 200, 150));
    PlatformDeliverInput(down);
    ASSERT_NE(editor->textEdit, nullptr);
    editor->state &= uint16_t(~kSymEditEdited);
    for (char c : std::string("Hi")) Type(editor, uint16_t(c));
    EXPECT_TRUE(editor->state & kSymEditEdited);
    // While typing goes on, the text lives in textEdit alone; it joins the frames only when that
    // editor is destroyed below.
    EXPECT_EQ(editor->frames->count, 0u);
    InvalSymbolEditorView(editor, nullptr);
    VXUpdateWindow(editor->window);  // the text being typed is drawn with its frame
    EXPECT_GT(WriteScreenshot(editor->window, "symwindow-typing.png").size(), 500u);
    DestroySymbolEditorTE(editor);
    EXPECT_EQ(editor->textEdit, nullptr);
    ASSERT_EQ(editor->frames->count, 1u);
    auto frame = static_cast<TextFrameHandle>(LLFirst(editor->frames));
    uint32_t length = 0;
    // The string is built from the returned length, so the test does not depend on a terminator
    // after the text.
    const char16_t* text = GetTextFrameUnicodeText(frame, false, &length);
    EXPECT_EQ(std::u16string(text, length), u"Hi");
    EXPECT_TRUE((*frame)->flags & kFrameFlagThemed);  // new texts take the theme style
    InstallCoreHooks();
}

TEST_F(SymWindow, TheWindowDrawsTheView) {
    SymbolEditorRecord* editor = Editor();
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {60, 60}, {108, 132}, true);
    ElementRecord* pin = AddPin(editor, {84, 24}, {84, 48}, "IN", "1");
    AddPinText(editor, pin, kTextKindPinName, {80, 20});
    AddFrame(editor, "Gate", {136, 56});
    static_cast<ElementRecord*>(LLFirst(editor->elements))->flags |= kElementSelected;
    VXShowWindow(editor->window);
    InvalSymbolEditorView(editor, nullptr);
    VXUpdateWindow(editor->window);
    const std::string png = WriteScreenshot(editor->window, "symwindow.png");
    // Checks only that a picture of some size was written, not what it shows.
    EXPECT_GT(png.size(), 500u);
}

TEST_F(SymWindow, EditorsMadeWhileTheyOpenWithoutWindowsHaveNone) {
    // The switch outlives this call and applies to editors created afterwards, so it is turned on
    // again before the second one is made.
    SetSymbolEditorsOpenWithWindows(false);
    SymbolEditorRecord* bare = CreateSymbolEditor(NewItem(kLibItemComponent, {"Bare"}), 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->window, nullptr);
    SetSymbolEditorsOpenWithWindows(true);
    SymbolEditorRecord* framed = CreateSymbolEditor(NewItem(kLibItemComponent, {"Framed"}), 0);
    ASSERT_NE(framed, nullptr);
    ASSERT_NE(framed->window, nullptr);
    EXPECT_EQ(WindowToSymbolEditor(framed->window), framed);
    // The count takes in editors with and without a window.
    EXPECT_EQ(CountSymbolEditors(), 2);
    DestroySymbolEditor(bare);
    EXPECT_EQ(CountSymbolEditors(), 1);
}

// Closing the window closes its file symbol's editor, the drawing stored into the sheet's entry
// first, whether the window shows the drawing or a list tab (whose list hands the close to the
// drawing's handler).
TEST_F(SymWindow, ClosingTheWindowStoresTheFileSymbolAndClosesItsEditor) {
    for (const uint16_t tab : {kSymEditTabDrawing, kSymEditTabPins}) {
        SCOPED_TRACE(tab);
        FileSymbolEntry* entry = AddFileSymbol({tab == kSymEditTabPins ? "Listed" : "Drawn"});
        SymbolEditorRecord* editor = nullptr;
        // The entry just added is the last one, so its index is the count less one. The index
        // moves on if the sheet still holds the first pass's symbol.
        ASSERT_EQ(OpenSheetFileSymbolEditor(&sheet, nullptr, CountFileSymbols(&sheet) - 1, true, &editor),
                  status::kNoErr);
        ASSERT_NE(editor->window, nullptr);
        AddRect(editor, {48, 48}, {144, 120});
        // Both passes visit the pins list, so the drawing pass also covers a window that has shown
        // a list before.
        SetSymbolEditorView(editor, kSymEditTabPins, -1);
        if (tab == kSymEditTabDrawing) SetSymbolEditorView(editor, kSymEditTabDrawing, -1);
        ASSERT_EQ(editor->currentTab, tab);
        VXEventRecord close = VXClearedEvent(kVXCloseEvent);
        DispatchEvent(editor->window, &close);
        EXPECT_EQ(CountSymbolEditors(), 0);
        // The editor is gone after the close, so the test no longer touches its pointer and looks
        // at the sheet's entry instead, which must have let go of it.
        EXPECT_EQ(entry->editor, nullptr);
        LibraryItem* stored = nullptr;
        // Reads the item back from the entry, which shows that the drawing was stored before the
        // editor went away.
        ASSERT_EQ(InflateLibraryItem(entry->item, &stored, true), 0);
        Own(stored);
        ASSERT_EQ(stored->head.symbolCount, 1);
        EXPECT_NE(GetLibSymbolData(stored, 0, 0), nullptr);
    }
}

}  // namespace
}  // namespace plexa::test
