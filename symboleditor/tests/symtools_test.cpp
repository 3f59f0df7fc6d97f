// The panes of the symbol editor's window: what a wire symbol's window lacks, tools and tabs, and
// the parts tree's deleting of sections, and the question that makes a missing pin set.
#include "symboleditor/symtools.h"

#include <gtest/gtest.h>

#include "foundation/ll.h"
#include "model/libitem.h"
#include "symboleditor/partstree.h"
#include "symboleditor/symopen.h"
#include "symboleditor/sympins.h"
#include "symboleditor/tests/symdialogs_testing.h"
#include "symboleditor/tests/symwindow_testing.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_treeview.h"

namespace plexa::test {
namespace {

// Opens a symbol editor on a new item, drives it through the calls behind its tools, tabs, parts
// tree and pin sets, and checks the item and editor records along with the panes' controls. A pin
// is both an element in the drawing and an entry in a section of the item, so the tab and pin set
// tests read it from both sides. The pin set test uses the dialog fixture because its call puts up
// an alert that has to be answered before it returns.
class SymTools : public SymWindowTest {
protected:
    // A fatal gtest assertion can't be used in a function that returns a value, so a failed open
    // is only recorded here and comes back as null. Callers must assert the result before using
    // it.
    SymbolEditorRecord* Editor(uint8_t kind) {
        SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kind, {"Gate"}), 0);
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    // Counts the item's own list rather than the tree's nodes, so the deletion test sees what
    // happened to the data.
    static int32_t Sections(SymbolEditorRecord* editor) { return int32_t(editor->item->sections->count); }
};

TEST_F(SymTools, AWireSymbolsWindowHasTwoTabsAndANarrowToolBar) {
    SymbolEditorRecord* editor = Editor(kLibItemWireSymbol);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(VXGetSegmentCount(editor->tabPane, kSymTabsItem), 2);
    Rect tools{};
    VXGetClientRect(editor->toolPane, &tools);
    EXPECT_EQ(tools.right - tools.left, kSymToolsWidthOther);
    EXPECT_EQ(VXGetItemEnabled(editor->toolPane, kSymEditToolText), 0);
    EXPECT_EQ(VXGetItemEnabled(editor->toolPane, kSymEditToolPin), 0);
    EXPECT_EQ(editor->partsTree, nullptr);
    EXPECT_EQ(VXGetControl(editor->toolPane, kSymPrefixItem, nullptr), nullptr);
    EXPECT_EQ(VXGetItemVisible(editor->topToolPane, kSymAltSymbolItem), 0);

    // The same checks on a component show that the missing tree and the hidden control come from
    // the item's kind.
    SymbolEditorRecord* component = Editor(kLibItemComponent);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(VXGetSegmentCount(component->tabPane, kSymTabsItem), 6);
    EXPECT_NE(component->partsTree, nullptr);
    EXPECT_NE(VXGetItemVisible(component->topToolPane, kSymAltSymbolItem), 0);
}

TEST_F(SymTools, ChoosingAToolAgainStillClearsTheSelection) {
    SymbolEditorRecord* editor = Editor(kLibItemComponent);
    ASSERT_NE(editor, nullptr);
    ElementRecord* box = AddRect(editor, {96, 96}, {120, 144});
    // The flag is set straight on the record, so no selection call takes part before the tool is
    // chosen.
    box->flags |= kElementSelected;
    SetSymbolEditorTool(editor, kSymEditToolSelect);
    EXPECT_FALSE(box->flags & kElementSelected);
    SetSymbolEditorTool(editor, 3);
    EXPECT_EQ(editor->tool, 3);
    EXPECT_EQ(VXGetButtonState(editor->toolPane, 3), 1);
    EXPECT_EQ(VXGetButtonState(editor->toolPane, kSymEditToolSelect), 0);
}

TEST_F(SymTools, AListTabKeepsThePinsWrittenIntoTheItem) {
    SymbolEditorRecord* editor = Editor(kLibItemComponent);
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {96, 96}, {120, 144});
    // The pin ends at (108, 96), on the box's top edge, which runs from x 96 to 120.
    AddPin(editor, {108, 72}, {108, 96}, "IN", "7");
    SetSymbolEditorView(editor, kSymEditTabPins, -1);
    EXPECT_EQ(editor->currentTab, kSymEditTabPins);
    // The same window changes its kind for a list tab and gets the editor kind back with the
    // drawing.
    EXPECT_EQ(editor->window->typeID, kSymbolEditorChildKind);
    // The item has the pin's number while the list is shown.
    auto* section = static_cast<LibSection*>(LLFirst(editor->item->sections));
    char number[kLibItemTextSize];
    GetLibSectionPinNumber(section, editor->item->stringBlock, 0, 0, number);
    EXPECT_STREQ(number, "7");
    SetSymbolEditorView(editor, kSymEditTabDrawing, -1);
    EXPECT_EQ(editor->window->typeID, kSymbolEditorWindowKind);
    ASSERT_EQ(CountSymbolEditorNodes(editor), 1);
    // The pin is looked up afresh in the editor's elements after the return to the drawing.
    EXPECT_EQ(PinNumber(editor, ViewPins(editor->elements)[0]), "7");
}

TEST_F(SymTools, TheLastSectionOfASymbolIsNotDeleted) {
    SymbolEditorRecord* editor = Editor(kLibItemComponent);
    ASSERT_NE(editor, nullptr);
    VXWindowRecordTag* tree = static_cast<VXWindowRecordTag*>(editor->partsTree);
    ASSERT_NE(tree, nullptr);
    BuildPartsTree(editor);
    ASSERT_EQ(Sections(editor), 1);
    VXTreeNode* only = VXGetTreeNodeChild(GetPartsTreeSymbolBranch(tree, 0));
    DeletePartSection(editor, only);  // beeps
    EXPECT_EQ(Sections(editor), 1);
    DoNewPart(editor, true);
    ASSERT_EQ(Sections(editor), 2);
    LibSection* second = editor->section;
    // Sections count from 1 here: the new one is 2, and becomes 1 once the section before it is
    // deleted.
    EXPECT_EQ(GetPartsTreeSectionIndex(tree, second), 2);
    DeletePartSection(editor, VXGetTreeNodeChild(GetPartsTreeSymbolBranch(tree, 0)));
    EXPECT_EQ(Sections(editor), 1);
    // Deleting a section that isn't the current one leaves the current one in place.
    EXPECT_EQ(editor->section, second);
    EXPECT_EQ(GetPartsTreeSectionIndex(tree, second), 1);
}

}  // namespace
}  // namespace plexa::test

namespace plexa::test {
namespace {

TEST_F(SymTools, TheLineWidthPopupMarksOneElementsWidthOrNoneForSeveral) {
    SymbolEditorRecord* editor = Editor(kLibItemComponent);
    ASSERT_NE(editor, nullptr);
    editor->penWidth = 3;
    // With nothing selected the mark follows the editor's pen, 3; one selected element gives its
    // own width, 2; two give 0, no mark.
    EXPECT_EQ(SymbolEditorMarkedLineWidth(editor), 3);
    ElementRecord* a = AddRect(editor, {96, 96}, {120, 144});
    ElementRecord* b = AddRect(editor, {196, 96}, {220, 144});
    a->penWidth = 2;
    a->flags |= kElementSelected;
    EXPECT_EQ(SymbolEditorMarkedLineWidth(editor), 2);
    b->flags |= kElementSelected;
    EXPECT_EQ(SymbolEditorMarkedLineWidth(editor), 0);
}

// The question about a missing pin set is the toolkit's alert, answered here by its keys: Escape
// is Cancel, Return is Create.
class SymPinSetQuestion : public SymDialogsTest {};

TEST_F(SymPinSetQuestion, AMissingPinSetIsMadeFromTheCurrentOneOnlyWhenTheUserAgrees) {
    // Static, so the lambda can write to it without a capture.
    static std::string asked;
    SymbolEditorRecord* editor = CreateSymbolEditor(NewItem(kLibItemComponent, {"U"}), 0);
    ASSERT_NE(editor, nullptr);
    AddRect(editor, {0, 0}, {96, 96});
    ElementRecord* pin = AddPin(editor, {12, -24}, {12, 0}, "IN", "5");
    const auto readQuestion = [](VXWindowRecordTag* alert) {
        char message[256] = {}, button[64] = {};
        VXGetItemText(alert, 1, message);
        VXGetItemText(alert, 3, button);
        asked = std::string(message) + " | " + button;
    };
    // The reader and the key are set up before the call, since the alert is answered while
    // DoPinSetSelection is still running.
    InDialog(readQuestion, 27);
    EXPECT_FALSE(DoPinSetSelection(editor, 2));
    EXPECT_EQ(asked, "Pin Set 3 does not exist. Would you like to create it? | Create");  // counted from 1
    EXPECT_EQ(editor->pinSet, 0);
    EXPECT_EQ(editor->pinSets[2], 0);
    // Emptied so that text found afterwards proves the question was asked a second time.
    asked.clear();
    InDialog(readQuestion, 13);
    ASSERT_TRUE(DoPinSetSelection(editor, 2));
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(editor->pinSet, 2);
    EXPECT_EQ(editor->pinSets[2], 1);
    EXPECT_EQ(PinNumber(editor, pin), "5");  // copied from set 0
    // Writes the drawing into the item, where the next lines read set 2, pin 0.
    ASSERT_TRUE(FlushSymbolEditor(editor, false));
    char number[kLibItemTextSize];
    GetLibSectionPinNumber(editor->section, editor->item->stringBlock, 2, 0, number);
    EXPECT_STREQ(number, "5");
    // An existing set is chosen without a question (no alert comes up to answer).
    EXPECT_TRUE(DoPinSetSelection(editor, 0));
    EXPECT_EQ(editor->pinSet, 0);
    EXPECT_EQ(gModalWindowDepth, 0);
}

}  // namespace
}  // namespace plexa::test
