// The sheet window: new untitled sheets and their windows, titles, the saved window state, the
// rulers, retitling owned windows, and a sheet that cannot be made.
#include "sheeteditor/sheeteditorstate.h"
#include "sheeteditor/sheetwindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/sheetfile.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "graphics/textstyle.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/libitem.h"
#include "model/themes.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetgrid.h"
#include "sheeteditor/tests/sheet_windows_testing.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symopen.h"
#include "toolkit/tests/windows_fixture.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_tracking.h"

namespace plexa::test {
namespace {

// Runs the sheet windows against the toolkit's window fixture: sheets come from a list owned by
// the fixture, and the tests read back the window tree, the sheet record and the global editor
// state. Set-up starts the memory manager and the sheet windows, then puts default hooks in place,
// so a test that needs a failure or a notification installs its own hooks afterwards. Tear-down
// destroys the sheets first, while the window fixture is still up, and then resets both sets of
// hooks so that they don't reach the next test. The recorded calls are static and outlive a test,
// which is why set-up clears them.
class SheetWindow : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        EXPECT_EQ(status::kNoErr, InitMemoryManager(-1));
        InitSheetWindows();
        SetSheetWindowHooks(SheetWindowHooks{});
        calls.clear();
    }
    void TearDown() override {
        sheets.DestroyAll();
        SetModelHooks(ModelHooks{});
        SetSheetWindowHooks(SheetWindowHooks{});
        WindowsTest::TearDown();
    }
    SheetRecord* New() { return sheets.New(); }
    static std::string Title(VXWindowRecordTag* window) { return WindowTitle(window); }
    static std::vector<std::string> calls;
    SheetWindowList sheets;
};
std::vector<std::string> SheetWindow::calls;

TEST_F(SheetWindow, NewSheetsAreNumberedAndBoundToTheirWindows) {
    SheetRecord* first = New();
    SheetRecord* second = New();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Title(first->window), "Untitled 1");
    EXPECT_EQ(Title(second->window), "Untitled 2");
    EXPECT_STREQ(first->fileSpec.name, "Untitled 1");  // an untitled sheet is named by its window
    for (VXWindowRecordTag* window : {first->window, first->toolPalette, first->topToolBar}) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(SheetOfWindow(window), first);
    }
    VXWindowRecordTag* window = first->window;
    EXPECT_EQ(window->typeID, kSheetWindowKind);
    EXPECT_EQ(first->topToolBar->parent, window);
    EXPECT_EQ(first->toolPalette->parent, window);
    EXPECT_TRUE(VXIsWindowVisible(window, false));
    EXPECT_EQ(window->minWidth, 80);
    EXPECT_EQ(window->minHeight, 142);
    EXPECT_EQ(window->maxWidth, 5000);
    EXPECT_EQ(window->maxHeight, 5000);
    EXPECT_EQ(window->padWidth, 4416);
    EXPECT_EQ(window->padHeight, 3456);
    EXPECT_EQ(first->topToolsExpanded, 1);
    EXPECT_NE(first->fileTimes[0], 0u);
    EXPECT_EQ(first->project, nullptr);
    EXPECT_EQ(first->hierarchyContext, nullptr);
    // A sheet with a file is titled by its file name without the extension.
    SheetWindows windows;
    // With no sheet given, the title is plain "Untitled", without a number.
    ASSERT_EQ(CreateDrawingWindow(nullptr, nullptr, &windows), 1);
    EXPECT_EQ(Title(windows.window), "Untitled");
    SheetRecord* named = CreateDrawing();
    sheets.Keep(named);
    TempDir folder;
    ASSERT_EQ(FileSpecFromPathName(nullptr, folder.file("Power Supply.SHX").c_str(),
                                   &named->fileSpec),
              0);
    // The file spec is filled in before this call, because the title is expected to follow from it
    // straight away: "Power Supply.SHX" gives "Power Supply".
    InstallDrawingInWindow(named, &windows);
    EXPECT_EQ(Title(windows.window), "Power Supply");
}

TEST_F(SheetWindow, ASheetThatCannotBeMadeLeavesNoWindow) {
    ModelHooks hooks;
    // A null symbol list makes the creation fail part way, which is how New() comes to return null
    // here.
    hooks.createFileSymbolList = []() -> LinkListHeader* { return nullptr; };
    SetModelHooks(hooks);
    const size_t before = VXTopLevelWindows().size();
    EXPECT_EQ(New(), nullptr);
    EXPECT_EQ(VXTopLevelWindows().size(), before);
    // A failed sheet must not be counted, or the numbering of untitled windows would be left with
    // a gap.
    EXPECT_EQ(gSheetEditorState.untitledWindows, 0);
}

TEST_F(SheetWindow, TheSavedWindowState) {
    SheetRecord* sheet = New();
    ASSERT_NE(sheet, nullptr);
    SheetWindowState state{};
    state.mark = 0x1234;
    state.scale = 150;
    state.toolsExpanded = 0;
    state.position = {60, 40, 500, 700};
    state.viewTop = 30;
    state.viewLeft = 20;
    state.paneWidths[0] = 200;
    state.paneWidths[1] = 210;
    // Nothing without a scale, with an empty frame, or without a window.
    for (auto change : {+[](SheetWindowState& s) { s.scale = 0; },
                        +[](SheetWindowState& s) { s.position = {60, 40, 60, 700}; }}) {
        // Each pass spoils a new copy, so a refusal is due to that one change alone.
        SheetWindowState bad = state;
        change(bad);
        SetSheetWindowState(sheet, &bad);
        // The state asks for scale 150 and collapsed tools, so finding 100 and 1 shows that
        // nothing was applied, not even the valid fields.
        EXPECT_EQ(sheet->viewScale, 100);
        EXPECT_EQ(sheet->topToolsExpanded, 1);
    }
    SetSheetWindowState(sheet, &state);
    EXPECT_EQ(sheet->viewScale, 150);
    EXPECT_EQ(sheet->window->scalePercentH, 150);
    EXPECT_EQ(sheet->window->scalePercentV, 150);
    EXPECT_EQ(sheet->topToolPaneWidths[0], 200);
    EXPECT_EQ(sheet->topToolPaneWidths[1], 210);
    EXPECT_EQ(sheet->topToolsExpanded, 0);
    // A zeroed record has no window. Its scale is set to 100 by hand so that a wrongly applied 150
    // would show.
    SheetRecord detached{};
    detached.viewScale = 100;
    SetSheetWindowState(&detached, &state);
    EXPECT_EQ(detached.viewScale, 100);
}

// The window hands the mouse to the sheet in sheet coordinates: the ruler guides stand at the
// grid point under the pointer, not at the pointer's place in the window.
TEST_F(SheetWindow, RulerGuidesStandAtTheSheetPointUnderTheMouse) {
    SheetRecord* sheet = New();
    ASSERT_NE(sheet, nullptr);
    HideShowRulers(sheet->window, true);
    sheet->view.snap = 1;
    sheet->view.gridSpacing = 8;
    VXWaitUpdateWindows();  // laid out as shown
    const int32_t x = 300, y = 300;
    _LPNT content{}, pad{};
    // The conversion takes two steps, from window to panel content and from there to the pad, so
    // it takes in the space used by the rulers.
    VXWindowPointToPanelContent(sheet->window, x, y, &content);
    PanelContentPointToPanesPad(sheet->window, content.h, content.v, &pad);
    // If both coordinates were equal, guides wrongly placed at the window point would pass as
    // well.
    ASSERT_TRUE(pad.h != x || pad.v != y);
    PlatformDeliverInput(MouseInput(PlatformInputKind::kMouseMoved, sheet->window, x, y));
    ASSERT_TRUE(GetRulerGuides().shown);
    // With snapping to a grid of 8, the nearest grid point is at most 4 away: a pad position of
    // 301 would snap to 304, 3 away.
    EXPECT_LE(std::abs(GetRulerGuides().h - pad.h), 4) << pad.h;
    EXPECT_LE(std::abs(GetRulerGuides().v - pad.v), 4) << pad.v;
    HideShowRulers(sheet->window, false);
}

TEST_F(SheetWindow, RulersOfSheetAndSymbolEditorWindowsOnly) {
    SheetRecord* sheet = New();
    ASSERT_NE(sheet, nullptr);
    HideShowRulers(sheet->window, true);
    EXPECT_EQ(sheet->view.showRulers, 1);
    EXPECT_EQ(VXHasAltView(sheet->window, 0), 1);
    HideShowRulers(sheet->window, false);
    EXPECT_EQ(sheet->view.showRulers, 0);
    EXPECT_EQ(VXHasAltView(sheet->window, 0), 0);

    // A symbol editor keeps the flag in its record.
    SymbolEditorRecord* symbolEditor = CreateSymbolEditor(CreateLibraryItem(kLibItemComponent), 0);
    ASSERT_NE(symbolEditor, nullptr);
    VXWindowRecordTag* editor = Document("editor", nullptr);
    // The kind in typeID marks this plain test window as a symbol editor, and the record is then
    // linked to it by hand.
    editor->typeID = kSymbolEditorWindowKind;
    symbolEditor->window = editor;
    symbolEditor->rulers = false;
    HideShowRulers(editor, true);
    EXPECT_EQ(VXHasAltView(editor, 0), 1);
    EXPECT_TRUE(symbolEditor->rulers);
    HideShowRulers(editor, false);
    EXPECT_EQ(VXHasAltView(editor, 0), 0);
    EXPECT_FALSE(symbolEditor->rulers);
    // The hand-made link is removed first, so the record is destroyed without a window.
    symbolEditor->window = nullptr;
    DestroySymbolEditor(symbolEditor);
    VXWindowRecordTag* other = Document("other", nullptr);
    // A window of another kind ignores the request and gets no ruler view.
    other->typeID = 120;
    HideShowRulers(other, true);
    EXPECT_EQ(VXHasAltView(other, 0), 0);
}

TEST_F(SheetWindow, RetitlingTheWindowsASheetOwns) {
    SheetRecord* sheet = New();
    ASSERT_NE(sheet, nullptr);
    SheetWindowHooks hooks;
    hooks.updateLogWindowTitle = [](LogWindowRecord*) { calls.push_back("log"); };
    SetSheetWindowHooks(hooks);
    UpdateSheetOwnedWindowNames(sheet);  // no file symbol editors, no log window
    EXPECT_TRUE(calls.empty());
    // The sheet's own address serves as a non-null log window. The hook ignores its argument, and
    // the pointer is cleared again before tear-down.
    sheet->logWindow = reinterpret_cast<LogWindowRecord*>(sheet);
    UpdateSheetOwnedWindowNames(sheet);
    sheet->logWindow = nullptr;
    EXPECT_EQ(calls, std::vector<std::string>{"log"});
}

TEST_F(SheetWindow, ClosingTheWindowLeavesTheSheetWithoutIt) {
    SheetRecord* sheet = New();
    ASSERT_NE(sheet, nullptr);
    // The window is destroyed directly, not through its sheet. The record stays valid and must
    // drop its pointers to the window and both child windows, since tear-down still destroys the
    // sheet.
    VXDestroyWindow(sheet->window);
    EXPECT_EQ(sheet->window, nullptr);
    EXPECT_EQ(sheet->topToolBar, nullptr);
    EXPECT_EQ(sheet->toolPalette, nullptr);
}

}  // namespace
}  // namespace plexa::test
