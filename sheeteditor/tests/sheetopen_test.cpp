// Opening sheet files in windows: a file opened twice gives its one sheet (its window shown or
// not), a failed open leaves no window, the open options, opening a hierarchy node's sheet in its
// context, revealing a node's symbol on its parent, and contexts that go when the tree loses
// their node.
#include "sheeteditor/sheetopen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor_root.h"
#include "app/root.h"
#include "design/simlink.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/pathspec.h"
#include "files/sheetload.h"
#include "files/tests/files_testing.h"
#include "files/tests/hierarchy_testing.h"
#include "files/tests/sheetfile_testing.h"
#include "graphics/textstyle.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/themes.h"
#include "platform/testseam_platform.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/sheettoolids.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/simtools.h"
#include "sheeteditor/tests/sheet_windows_testing.h"
#include "toolkit/tests/windows_fixture.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"

namespace plexa::test {
namespace {

std::vector<std::string> gCalls;

class SheetOpen : public WindowsTest {
protected:
    void SetUp() override {
        StartModelForSheets();
        WindowsTest::SetUp();
        InitSheetModelForWindows();
        InstallEditorHooks();
        InstallSymbolNameServices();
        FindSheetsInWindows();
        gCalls.clear();
        // The editor's hooks (the sheet editor's reveal among them), some of them watched.
        SheetOpenHooks hooks = GetSheetOpenHooks();
        hooks.report = [](OSStatus st, const FileSpec*) { gCalls.push_back("report " + std::to_string(st)); };
        hooks.addRecentFile = [](const FileSpec* file, const char* type) {
            gCalls.push_back(std::string("recent ") + file->name + " " + type);
        };
        hooks.checkOnOpen = [] { return true; };
        hooks.checkSheet = [](SheetRecord*) -> OSStatus { return 7; };
        hooks.reportCheck = [](OSStatus st) { gCalls.push_back("check " + std::to_string(st)); };
        SetSheetOpenHooks(hooks);
        tree.Folder("p");
    }
    // The sheets of the sheet windows are found, and a sheet lets its windows go, as in the
    // editor.
    static void FindSheetsInWindows() {
        SheetLoadHooks load = GetSheetLoadHooks();
        load.openSheets = SheetWindowSheets;
        SetSheetLoadHooks(load);
        ModelHooks model = GetModelHooks();
        model.windowSheet = SheetOfWindow;
        model.detachSheetWindows = DetachSheetWindows;
        SetModelHooks(model);
    }
    void TearDown() override {
        for (SheetRecord* sheet : Opened()) DestroySheet(sheet);
        SetSheetOpenHooks(SheetOpenHooks{});
        InstallCoreHooks();
        WindowsTest::TearDown();
    }
    // The sheets of the sheet windows, front to back.
    static std::vector<SheetRecord*> Opened() {
        std::vector<SheetRecord*> sheets;
        for (VXWindowRecordTag* window : VXTopLevelWindows())
            if (window->typeID == kSheetWindowKind && SheetOfWindow(window)) sheets.push_back(SheetOfWindow(window));
        return sheets;
    }
    FileSpec Sheet(const std::string& name, const std::vector<std::string>& children = {}) {
        SaveHierarchySheet(tree.path("p/" + name), children);
        return SheetSpecOf(tree.path("p/" + name));
    }
    Tree tree;
};

TEST_F(SheetOpen, AFileOpenedTwiceGivesItsOneSheetInAShownWindow) {
    FileSpec file = Sheet("Chip.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&file, kOpenShowWindow | kOpenCheckSheet);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->window);
    EXPECT_TRUE(VXIsWindowVisible(sheet->window, false));
    char title[200];
    VXGetWindowTitle(sheet->window, title);
    EXPECT_STREQ(title, "Chip");
    EXPECT_EQ(OpenSchematicSheet(&file, kOpenShowWindow), sheet);
    EXPECT_EQ(Opened().size(), 1u);
    // The check runs only when asked; the recent-files menu hears of every shown open.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"recent Chip.SHX SCH4", "check 7", "recent Chip.SHX SCH4"}));
    EXPECT_EQ(CreteWindowForSheet(sheet, nullptr), sheet->window);
}

// A file that holds no window state opens with the top bar as the sheet's setting says (expanded,
// from the default settings): the bar's height, its disclosure triangle, its library pane and the
// place of the project context popup all agree.
TEST_F(SheetOpen, AFileWithoutAWindowStateShowsTheTopBarItsSheetSays) {
    FileSpec file = Sheet("Chip.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&file, kOpenShowWindow);
    ASSERT_TRUE(sheet);
    VXWindowRecordTag* bar = sheet->topToolBar;
    ASSERT_TRUE(bar);
    ASSERT_EQ(sheet->topToolsExpanded, 1);
    Rect area;
    VXGetClientRect(bar, &area);
    EXPECT_EQ(area.bottom - area.top, kTopToolBarExpanded);
    EXPECT_EQ(VXGetDisclosureState(bar, kTopToolDisclosure), 1);
    EXPECT_NE(sheet->libraryPane, nullptr);
    VXControlRecordTag* popup = VXGetControl(bar, kTopToolProjectContext, nullptr);
    ASSERT_TRUE(popup);
    Rect place;
    VXGetControlRect(popup, &place);
    EXPECT_EQ(place.left, 36);
}

TEST_F(SheetOpen, ASheetWhoseWindowIsNotShownIsFoundAndNotLoadedAgain) {
    FileSpec file = Sheet("Chip.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&file, 0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->window);
    EXPECT_FALSE(VXIsWindowVisible(sheet->window, false));
    EXPECT_EQ(GetLoadedSheet(&file, nullptr, false), sheet);
    EXPECT_EQ(GetLoadedSheetByName("chip.shx", nullptr), sheet);
    // A later open takes that sheet and shows its window: one copy of the file in memory.
    EXPECT_EQ(OpenSchematicSheet(&file, kOpenShowWindow), sheet);
    EXPECT_TRUE(VXIsWindowVisible(sheet->window, false));
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(SheetOpen, AFileThatDoesNotLoadIsReportedAndLeavesNoWindow) {
    tree.File("p/Note.SHX", "not a sheet");
    FileSpec file = SheetSpecOf(tree.path("p/Note.SHX"));
    const size_t windows = VXTopLevelWindows().size();
    EXPECT_EQ(OpenSchematicSheet(&file, kOpenShowWindow), nullptr);
    EXPECT_EQ(VXTopLevelWindows().size(), windows);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].rfind("report ", 0), 0u);
    EXPECT_NE(gCalls[0], "report 0");
}

// A sheet that is open already and is opened again keeps its node values shown while the link to
// the simulator is up. Without the link they hide and the sheet's option stays, so that they come
// back with the link.
TEST_F(SheetOpen, ASheetOpenedAgainKeepsItsNodeValuesWhileLinked) {
    FileSpec file = Sheet("Chip.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&file, kOpenShowWindow);
    ASSERT_TRUE(sheet);
    TextRecord* value = CreateDrawingText(sheet, kTextKindSignal, kTextFlagNodeValue, Point{40, 40}, "?");
    ASSERT_TRUE(value);
    const auto link = [](bool on) {
        const SpiceCommSettings settings{0, 0, 1};  // listening; nobody connects
        if (on) ASSERT_EQ(EnableSpiceLink(&settings, false, 0), 0);
        else DisableSpiceLink();
        HideShowSpiceTools(nullptr);
    };
    const auto shown = [&] { return (value->flags & kTextFlagHidden) == 0; };
    link(true);
    ASSERT_TRUE(sheet->simulatorTools);
    SetNodeValuesVisible(sheet, true);
    EXPECT_EQ(OpenSchematicSheet(&file, kOpenShowWindow | kOpenSetContext | kOpenCheckSheet), sheet);
    EXPECT_TRUE(shown());
    EXPECT_EQ(sheet->nodeValuesShown, 1);
    link(false);
    EXPECT_FALSE(shown());
    EXPECT_EQ(OpenSchematicSheet(&file, kOpenShowWindow), sheet);
    EXPECT_FALSE(shown());
    link(true);
    EXPECT_TRUE(shown());
    DisableSpiceLink();
}

class SheetContextOpen : public SheetOpen {
protected:
    void SetUp() override {
        SheetOpen::SetUp();
        Sheet("Top.SHX", {"Amp.SHX", "Top.SHX"});
        for (const std::string& name : ampChildren) Sheet(name);
        amp = Sheet("Amp.SHX", ampChildren);
        project = std::make_unique<TestProject>(tree.Dir("p"));
        FindSheetsInWindows();
        P()->settings.annotationFlags = 0;
        project->List();
        ASSERT_TRUE(AddPathSpecToList(P()->paths, tree.Dir("p"), kPathRootDefault, kPathSheetFiles, false));
        ASSERT_TRUE(AddSubSheetReference(P(), nullptr, "Top.SHX", "Top.SHX", 0, 0));
        ASSERT_EQ(BuildProjectHierarchy(P(), kBuildKeepNames), 0);
        top = P()->hierarchy->first;
        child = GetSheetNodeChildFromParentSerial(top, 1);
        ASSERT_TRUE(child);
    }
    void TearDown() override {
        for (SheetRecord* sheet : Opened()) sheet->project = nullptr, sheet->hierarchyContext = nullptr;
        SheetOpen::TearDown();
        project.reset();
    }
    ProjectRecord* P() { return project->get(); }
    // The entries of the sheet's "Project Context" popup.
    static std::vector<std::string> ContextItems(SheetRecord* sheet) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < VXCountListItems(sheet->topToolBar, kTopToolProjectContext); ++i) {
            char text[256];
            VXGetListItem(sheet->topToolBar, kTopToolProjectContext, i, text);
            items.push_back(text);
        }
        return items;
    }
    std::vector<std::string> ampChildren;  // the sheets Amp.SHX holds, set before SetUp
    std::unique_ptr<TestProject> project;
    FileSpec amp;
    SheetNode* top = nullptr;
    SheetNode* child = nullptr;
};

TEST_F(SheetContextOpen, ANodeOpensInItsContextOnce) {
    SheetRecord* sheet = OpenSheetContext(P(), child, false);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->project, P());
    EXPECT_EQ(sheet->hierarchyContext, RetrieveSheetInstance(P(), child, false));
    EXPECT_EQ(OpenSheetContext(P(), child, false), sheet);
    EXPECT_EQ(Opened().size(), 1u);
    // A circular node and no node open nothing.
    EXPECT_EQ(OpenSheetContext(P(), GetSheetNodeChildFromParentSerial(top, 2), false), nullptr);
    EXPECT_EQ(OpenSheetContext(P(), nullptr, false), nullptr);
    // The context goes when the tree no longer has the node.
    RemoveTopLevelSheet(P(), top);
    ValidateSheetContexts(P());
    EXPECT_EQ(sheet->project, nullptr);
    EXPECT_EQ(sheet->hierarchyContext, nullptr);
}

TEST_F(SheetContextOpen, TheProjectContextPopupListsTheNodeItsParentsAndTheProject) {
    SheetRecord* sheet = OpenSheetContext(P(), child, false);
    ASSERT_TRUE(sheet);
    VXWindowRecordTag* bar = sheet->topToolBar;
    const std::vector<std::string> items = ContextItems(sheet);
    EXPECT_EQ(items, (std::vector<std::string>{"Amp.SHX", "Top.SHX", "Test"}));
    EXPECT_EQ(VXGetItemEnabled(bar, kTopToolProjectContext), 1);
    EXPECT_EQ(VXGetSelectedListItem(bar, kTopToolProjectContext, -1), 2);
    // Without its context the sheet has none to show.
    EXPECT_EQ(SetSheetContext(sheet, nullptr, nullptr, false), 0);
    char text[256];
    ASSERT_EQ(VXCountListItems(bar, kTopToolProjectContext), 1);
    VXGetListItem(bar, kTopToolProjectContext, 0, text);
    EXPECT_STREQ(text, "No Project Context");
    EXPECT_EQ(VXGetItemEnabled(bar, kTopToolProjectContext), 0);
}

// A sheet open with no context, as a new sheet is made ("No Project Context"), and then added to
// the project as a top-level sheet (the project window's Add Top-Level Sheet(s) and a file dropped
// on it both add so) is in the project from then on: its popup names it and the project.
TEST_F(SheetContextOpen, ASheetAddedToTheProjectTakesItsContext) {
    const FileSpec added = Sheet("New.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&added, kOpenShowWindow);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->project, nullptr);
    ASSERT_TRUE(AddTopLevelSheetToProject(P(), &added));
    EXPECT_EQ(sheet->project, P());
    ASSERT_TRUE(sheet->hierarchyContext);
    VXWindowRecordTag* bar = sheet->topToolBar;
    const std::vector<std::string> items = ContextItems(sheet);
    EXPECT_EQ(items, (std::vector<std::string>{"New.SHX", "Test"}));
    EXPECT_EQ(VXGetItemEnabled(bar, kTopToolProjectContext), 1);
}

TEST_F(SheetContextOpen, OpeningWithOptionTwoFindsTheSheetsContext) {
    SheetRecord* sheet = OpenSchematicSheet(&amp, kOpenShowWindow | kOpenSetContext);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->project, P());
    EXPECT_EQ(sheet->hierarchyContext, RetrieveSheetInstance(P(), child, false));
}

TEST_F(SheetContextOpen, ANodesSymbolIsRevealedOnItsParent) {
    ASSERT_TRUE(RevealSubSheetsParentSymbol(P(), child));
    std::vector<SheetRecord*> sheets = Opened();
    ASSERT_EQ(sheets.size(), 1u);
    SheetRecord* parent = sheets[0];
    EXPECT_EQ(parent->hierarchyContext, RetrieveSheetInstance(P(), top, false));
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(parent->symbolList)); s; s = s->next)
        EXPECT_EQ((s->flags & kSymbolFlagSelected) != 0, s->serial == 1) << s->serial;
    EXPECT_FALSE(RevealSubSheetsParentSymbol(P(), top));
}

// The node's symbol revealed on a parent sheet that is open already is the one item selected
// there, with the selection tool: a text selected before is not any more.
TEST_F(SheetContextOpen, ANodesSymbolRevealedOnAnOpenParentIsSelectedAlone) {
    SheetRecord* parent = OpenSheetContext(P(), top, false);
    ASSERT_TRUE(parent);
    TextRecord* note = CreateDrawingText(parent, kTextKindFree, 0, Point{400, 400}, "note");
    ASSERT_TRUE(note);
    note->flags |= kTextFlagSelected;
    NoteSheetItemSelected(parent, SheetItemKind::kText, note);
    SetDrawingTool(parent, kDrawToolWire);
    ASSERT_TRUE(RevealSubSheetsParentSymbol(P(), child));
    EXPECT_EQ(note->flags & kTextFlagSelected, 0);
    EXPECT_EQ(parent->selectedTool, kDrawToolSelect);
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(parent->symbolList)); s; s = s->next)
        EXPECT_EQ((s->flags & kSymbolFlagSelected) != 0, s->serial == child->serial) << s->serial;
}

// A sheet opened while no node of the project used it has no context; once its parent names it
// and the hierarchy is made again, it takes the context of its node.
TEST_F(SheetContextOpen, ASheetThatJoinsTheHierarchyTakesItsContextWhenTheTreeIsMadeAgain) {
    const FileSpec late = Sheet("Late.SHX");
    SheetRecord* sheet = OpenSchematicSheet(&late, kOpenShowWindow | kOpenSetContext);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->project, nullptr);
    Sheet("Top.SHX", {"Amp.SHX", "Top.SHX", "Late.SHX"});
    ASSERT_TRUE(UpdateProjectHierarchy(P(), kHierarchyRebuild));
    SheetNode* node = GetSheetNodeChildFromParentSerial(P()->hierarchy->first, 3);
    ASSERT_TRUE(node);
    EXPECT_EQ(sheet->project, P());
    EXPECT_EQ(sheet->hierarchyContext, RetrieveSheetInstance(P(), node, false));
    EXPECT_EQ(ContextItems(sheet), (std::vector<std::string>{"X?", "Top.SHX", "Test"}));
}

// Three levels: Top.SHX holds Amp.SHX, which holds Stage.SHX.
class SheetContextThreeLevels : public SheetContextOpen {
protected:
    void SetUp() override {
        ampChildren = {"Stage.SHX"};
        SheetContextOpen::SetUp();
        stage = GetSheetNodeChildFromParentSerial(child, 1);
        ASSERT_TRUE(stage);
    }
    // Chooses an item of the sheet's "Project Context" popup as the toolkit reports it.
    static void ChooseContext(SheetRecord* sheet, int32_t item) {
        VXControlRecordTag* popup = VXGetControl(sheet->topToolBar, kTopToolProjectContext, nullptr);
        ASSERT_NE(popup, nullptr);
        SendControlEvent(popup, 0, item, 0);
    }
    SheetNode* stage = nullptr;
};

// The window's tool bar opens sheets through what the opening handed to the window: a parent
// chosen in the popup opens in its context, the symbol of the sheet below it on the chain
// selected, up to the top sheet; the popup goes back to the project's item.
TEST_F(SheetContextThreeLevels, AParentChosenInTheContextPopupOpensWithTheSymbolBelowItSelected) {
    SheetRecord* sheet = OpenSheetContext(P(), stage, false);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(ContextItems(sheet), (std::vector<std::string>{"Stage.SHX", "Amp.SHX", "Top.SHX", "Test"}));
    struct Case {
        int32_t item;
        SheetNode* opens;
        SheetNode* selected;
    };
    for (const Case& c : {Case{1, child, stage}, Case{2, top, child}}) {
        SCOPED_TRACE(c.item);
        const int beeps = TestBeepCount();
        ChooseContext(sheet, c.item);
        EXPECT_EQ(TestBeepCount(), beeps);
        SheetRecord* parent = nullptr;
        for (SheetRecord* s : Opened())
            if (s->hierarchyContext == RetrieveSheetInstance(P(), c.opens, false)) parent = s;
        ASSERT_TRUE(parent);
        EXPECT_NE(parent, sheet);
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(parent->symbolList)); s; s = s->next)
            EXPECT_EQ((s->flags & kSymbolFlagSelected) != 0, s->serial == c.selected->serial) << s->serial;
        EXPECT_EQ(VXGetSelectedListItem(sheet->topToolBar, kTopToolProjectContext, -1), 3);
    }
    EXPECT_EQ(Opened().size(), 3u);
}

// When the first try fails, the hierarchy is brought up to date, which makes its nodes anew, and
// the chosen parent is found again from the context for the second try: a parent sheet that does
// not hold the symbol (its use was taken out) beeps and opens nothing more.
TEST_F(SheetContextThreeLevels, AParentWithoutTheSymbolBelowItBeepsAfterTwoTries) {
    SheetRecord* sheet = OpenSheetContext(P(), stage, false);
    ASSERT_TRUE(sheet);
    SheetRecord* ampSheet = OpenSheetContext(P(), child, false);
    ASSERT_TRUE(ampSheet);
    while (auto* s = static_cast<SymbolRecord*>(LLFirst(ampSheet->symbolList)))
        RemoveSymbolFromSheet(ampSheet, s, true);
    const size_t open = Opened().size();
    const int beeps = TestBeepCount();
    ChooseContext(sheet, 1);
    EXPECT_EQ(TestBeepCount(), beeps + 1);
    EXPECT_EQ(Opened().size(), open);
}

// A new untitled sheet's window and an opened sheet's window carry the opening procedures; a
// window made bare (as a test or a benchmark makes one) carries none, and its tool bar opens
// nothing and beeps.
TEST_F(SheetContextThreeLevels, AWindowMadeWithoutTheOpeningOpensNoSheet) {
    SheetRecord* untitled = NewSchematicDrawing();
    ASSERT_TRUE(untitled);
    EXPECT_NE(SheetEditStateOf(untitled)->open.openLibrarySheet, nullptr);
    EXPECT_NE(SheetEditStateOf(untitled)->open.revealParentSymbol, nullptr);
    SheetRecord* sheet = OpenSheetContext(P(), stage, false);
    ASSERT_TRUE(sheet);
    // The window goes and a bare one takes the sheet.
    VXDestroyWindow(sheet->window);
    ASSERT_EQ(sheet->window, nullptr);
    SheetWindows windows;
    ASSERT_EQ(CreateDrawingWindow(nullptr, nullptr, &windows), 1);
    InstallDrawingInWindow(sheet, &windows);
    EXPECT_EQ(SheetEditStateOf(sheet)->open.revealParentSymbol, nullptr);
    const size_t open = Opened().size();
    const int beeps = TestBeepCount();
    ChooseContext(sheet, 1);
    EXPECT_EQ(TestBeepCount(), beeps + 1);
    EXPECT_EQ(Opened().size(), open);
}

}  // namespace
}  // namespace plexa::test
