// The project settings dialog: its templates hold the items its panels drive, each panel reads its
// controls back into the settings, OK puts them into the project and Cancel leaves the project as
// it was, settings imported from another project and their page setup included.
#include "sheeteditor/projectsettings.h"

#include <sys/stat.h>

#include <cstring>

#include "graphics/printrec.h"
#include "model/attributes.h"
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/pathlisteditor.h"
#include "sheeteditor/tests/project_windows_testing.h"

namespace plexa::test {
namespace {

using ProjectSettingsWindow = ProjectWindowsTest;

// Keeps the template's own order and drops items numbered zero or below, so the comparisons below
// fail on a reordered item as well as on a missing or extra one.
std::vector<int16_t> Numbers(uint16_t view) {
    std::vector<int16_t> numbers;
    for (const auto& [number, type] : DialogTemplateItems(view))
        if (number > 0) numbers.push_back(number);
    return numbers;
}

TEST_F(ProjectSettingsWindow, TheTemplatesHoldEveryItemOfThePanels) {
    EXPECT_EQ(Numbers(kProjectSettingsDialogTemplate), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(2060), (std::vector<int16_t>{10, 11, 12, 17, 19}));
    EXPECT_EQ(Numbers(2061), (std::vector<int16_t>{30, 31, 32, 33}));
    EXPECT_EQ(Numbers(2062), (std::vector<int16_t>{40, 41, 42, 43, 44}));
    EXPECT_EQ(Numbers(2063), (std::vector<int16_t>{50, 51, 52, 53, 54, 55}));
}

// Pins the limit from both sides: a name of 31 characters stays whole, while one of 32 keeps its
// first 31, losing the final "s", and gets three dots before " Settings". It needs no dialog,
// hence the plain TEST.
TEST(ProjectSettingsTitles, ALongProjectTitleIsCut) {
    char title[128];
    ProjectSettingsTitle("Main.PRX", title, sizeof title);
    EXPECT_STREQ(title, "Main.PRX Settings");
    ProjectSettingsTitle("A project title of 31 character", title, sizeof title);
    EXPECT_STREQ(title, "A project title of 31 character Settings");
    ProjectSettingsTitle("A project title of 32 characters", title, sizeof title);
    EXPECT_STREQ(title, "A project title of 32 character... Settings");
}

// The names panel: what the user typed is cut and held to its range.
TEST_F(ProjectSettingsWindow, TheNamesPanelCutsTheSeparatorAndHoldsTheRankLimit) {
    ProjectRecord* project = MakeProject("Names.PRX");
    ASSERT_NE(project, nullptr);
    std::string title;
    InDialog([&](VXWindowRecordTag* dialog) {
        char text[200];
        VXGetWindowTitle(dialog, text);
        title = text;
        VXWindowRecordTag* panels = GetProjectSettingsPanels();
        ASSERT_NE(panels, nullptr);
        ChooseItem(panels, kProjInstanceNamingItem, 1);
        ChooseItem(panels, kProjNamePlaceItem, 1);
        // Three characters are typed and two are expected back, "::".
        VXSetItemText(panels, kProjSeparatorItem, "::x");
        // Above the range on purpose: 12345 is expected to be stored as 9999.
        VXSetItemText(panels, kProjRankLimitItem, "12345");
        ClickItem(panels, kProjFileSymbolWarningsItem);
    }, 13);
    EXPECT_TRUE(EditProjectSettings(project, true));
    EXPECT_EQ(title, "Names.PRX Settings");
    EXPECT_EQ(project->settings.instanceNaming, 1);
    EXPECT_EQ(project->settings.instanceNamePlace, 1);
    EXPECT_STREQ(project->settings.separator, "::");
    EXPECT_EQ(project->settings.rankLimit, 9999);
    EXPECT_EQ(project->settings.flags & kProjectFileSymbolWarningsOff, kProjectFileSymbolWarningsOff);
    // The dialog leaves behind the panel that was showing when it ended. Later tests write this
    // global beforehand to choose the panel the dialog opens on.
    EXPECT_EQ(gLastProjInfoTab, kProjectNamesPanel);
}

// Choosing hierarchical names clears the flagged-globals byte even when its box was checked.
TEST_F(ProjectSettingsWindow, HierarchicalSignalNamesClearTheFlaggedGlobals) {
    ProjectRecord* project = MakeProject("Signals.PRX");
    ASSERT_NE(project, nullptr);
    // The stored scope is one more than the list index: 2 is shown as entry 1, and entry 0, chosen
    // below, is stored as 1.
    project->settings.signalScope = 2;
    project->settings.globalFlagged = 1;
    bool enabledBefore = false, enabledAfter = true;
    InDialog([&](VXWindowRecordTag* dialog) {
        ClickTab(dialog, kProjectTabsItem, kProjectSignalsPanel);
        VXWindowRecordTag* panels = GetProjectSettingsPanels();
        EXPECT_TRUE(VXGetItemChecked(panels, kProjGlobalFlaggedItem));
        // Read before and after the choice, so the test proves that the choice disabled the box
        // and that it was not disabled from the start.
        enabledBefore = VXGetItemEnabled(panels, kProjGlobalFlaggedItem) != 0;
        ChooseItem(panels, kProjSignalScopeItem, 0);
        enabledAfter = VXGetItemEnabled(panels, kProjGlobalFlaggedItem) != 0;
        // Qualifying all names makes the box for conflicting ones pointless, so it must be
        // disabled at once, while the dialog is still open.
        ClickItem(panels, kProjQualifyAllItem);
        EXPECT_FALSE(VXGetItemEnabled(panels, kProjQualifyConflictingItem));
    }, 13);
    EXPECT_TRUE(EditProjectSettings(project, false));
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(project->settings.signalScope, 1);
    EXPECT_EQ(project->settings.globalFlagged, 0);
    EXPECT_EQ(project->settings.qualifyAllLocal, 1);
    EXPECT_EQ(gLastProjInfoTab, kProjectSignalsPanel);
}

// Annotation kept in the project stores automatic annotation off, whatever the switch showed.
TEST_F(ProjectSettingsWindow, AnnotationKeptInTheProjectTurnsAutomaticAnnotationOff) {
    ProjectRecord* project = MakeProject("Annotation.PRX");
    ASSERT_NE(project, nullptr);
    // Starts from the opposite state, annotation kept in the sheets with the automatic switch on,
    // so both bits have to change for the final checks to pass.
    project->settings.annotationFlags = kAnnotationKeptInSheets;
    project->settings.flags |= kProjectAutoAnnotate;
    // Makes the dialog open on the annotation panel, which is why the script clicks no tab.
    gLastProjInfoTab = kProjectAnnotationPanel;
    bool autoShown = false;
    InDialog([&](VXWindowRecordTag*) {
        VXWindowRecordTag* panels = GetProjectSettingsPanels();
        autoShown = VXGetItemChecked(panels, kProjAutoAnnotateItem) != 0;
        ClickItem(panels, kProjAnnotInProjectItem);
        EXPECT_FALSE(VXGetItemEnabled(panels, kProjAutoAnnotateItem));
        EXPECT_FALSE(VXGetItemChecked(panels, kProjAutoAnnotateItem));
    }, 13);
    EXPECT_TRUE(EditProjectSettings(project, false));
    EXPECT_TRUE(autoShown);
    EXPECT_EQ(project->settings.annotationFlags & kAnnotationKeptInSheets, 0);
    EXPECT_EQ(project->settings.flags & kProjectAutoAnnotate, 0);
}

TEST_F(ProjectSettingsWindow, CancelLeavesTheProjectAsItWas) {
    ProjectRecord* project = MakeProject("Cancel.PRX");
    ASSERT_NE(project, nullptr);
    // A full copy, compared byte for byte at the end, so a change to a setting this test never
    // touches would be caught too.
    const ProjectSettings before = project->settings;
    InDialog([&](VXWindowRecordTag* dialog) {
        VXWindowRecordTag* panels = GetProjectSettingsPanels();
        ChooseItem(panels, kProjInstanceNamingItem, 1);
        // Changes are made on two panels, so the first panel has already been left, and its
        // controls read back, when Cancel comes.
        ClickTab(dialog, kProjectTabsItem, kProjectAnnotationPanel);
        ClickItem(panels, kProjQualifyDesignatorsItem);
    }, 27);
    EXPECT_FALSE(EditProjectSettings(project, true));
    EXPECT_EQ(std::memcmp(&before, &project->settings, sizeof before), 0);
    // The panel last shown is remembered on Cancel as well; it is kept outside the project's
    // settings.
    EXPECT_EQ(gLastProjInfoTab, kProjectAnnotationPanel);
}

// An import shows the other project's settings; a Cancel afterwards keeps the project's own,
// its page setup included. The project's own file is refused and the panel asks again.
TEST_F(ProjectSettingsWindow, ACancelledImportKeepsThePageSetup) {
    ProjectRecord* other = MakeProject("Other.PRX");
    ASSERT_NE(other, nullptr);
    // A new project has no print record and a page setup word of 0, as the Cancel pass checks, so
    // a record and the word 7 show plainly whether the import got through.
    ASSERT_EQ(VXCreatePrintRecordEx(&other->printRecord, 300), 0);
    other->pageSetupWord = 7;
    other->settings.signalScope = 2;
    other->settings.globalFlagged = 1;
    ASSERT_EQ(WriteProjectSettings(other, true), 0);
    ASSERT_EQ(CloseProject(other, 0), 0);
    ProjectRecord* project = MakeProject("Main.PRX");
    ASSERT_NE(project, nullptr);
    // Cancel (27) runs before OK (13) on the same project. The other order would fail, because OK
    // leaves the imported print record, page word and scope in the project, and the Cancel checks
    // expect the project's own.
    for (const uint16_t key : {uint16_t(27), uint16_t(13)}) {
        SCOPED_TRACE(key);
        // The answers are used in the order queued: the project's own file is refused first, then
        // the other file is imported by the same click.
        TestQueueFilePanelAnswer(true, {dir.file("Main.PRX")});
        TestQueueFilePanelAnswer(true, {dir.file("Other.PRX")});
        gLastProjInfoTab = kProjectSignalsPanel;
        int32_t scopeShown = -1;
        InDialog([&](VXWindowRecordTag* dialog) {
            // Queued before the click because the refusal waits for its answer while ClickItem is
            // still running.
            QueueKey(13);  // the refusal of the project's own file
            ClickItem(dialog, kProjectImportItem);
            // The imported scope 2 is list entry 1. The fallback -1 is no valid entry, so a
            // missing selection cannot pass for a match.
            scopeShown = VXGetSelectedListItem(GetProjectSettingsPanels(), kProjSignalScopeItem, -1);
        }, key);
        EXPECT_EQ(EditProjectSettings(project, false), key == 13);
        // Zero shows that both answers were used, so the panel did ask again after the refusal.
        EXPECT_EQ(TestQueuedFilePanelAnswers(), 0);
        EXPECT_EQ(scopeShown, 1) << "the panel shows the imported settings";
        if (key == 27) {
            EXPECT_EQ(project->printRecord, nullptr);
            EXPECT_EQ(project->pageSetupWord, 0);
            // The project's own scope, although the panel was showing the imported one when Cancel
            // came.
            EXPECT_EQ(project->settings.signalScope, 1);
        } else {
            EXPECT_NE(project->printRecord, nullptr);
            EXPECT_EQ(project->pageSetupWord, 7);
            EXPECT_EQ(project->settings.signalScope, 2);
            EXPECT_EQ(project->settings.globalFlagged, 1);
        }
    }
}

// The paths panel's editor: paths added there reach the project on OK.
TEST_F(ProjectSettingsWindow, PathsAddedInThePanelReachTheProject) {
    ProjectRecord* project = MakeProject("Paths.PRX");
    ASSERT_NE(project, nullptr);
    const std::string folder = dir.file("Library");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // Taken before the dialog because a new project's list need not be empty; the check is for one
    // entry more.
    const uint32_t before = project->paths->count;
    TestQueueFilePanelAnswer(true, {folder});
    InDialog([&](VXWindowRecordTag* dialog) {
        ClickTab(dialog, kProjectTabsItem, kProjectPathsPanel);
        ClickItem(GetProjectSettingsPanels(), kProjAddPathItem);
    }, 13);
    EXPECT_TRUE(EditProjectSettings(project, false));
    ASSERT_EQ(project->paths->count, before + 1);
    // The added folder is expected at the end of the list. It lies inside the project's folder, so
    // it is stored relative to it, as "./Library/" with the owner root kind, and not as the
    // absolute path the panel returned.
    auto* last = static_cast<PathSpec*>(LLLast(project->paths));
    char text[kStringSpecBufferSize];
    GetPathSpecPath(project->paths, last, text, sizeof text);
    EXPECT_STREQ(text, "./Library/");
    EXPECT_EQ(last->rootKind, kPathRootOwner);
}

// The attributes panel edits the project's attributes in an attribute editor: a row typed there
// is kept when another panel is shown, shows again with the panel, and reaches the project on OK
// beside the attributes it had.
TEST_F(ProjectSettingsWindow, AttributesEditedInThePanelReachTheProject) {
    ProjectRecord* project = MakeProject("Attributes.PRX");
    ASSERT_NE(project, nullptr);
    std::vector<std::string> shownFirst, shownAgain;
    // Lists the rows as "name=value". The empty row that takes new entries reads as "=", so it
    // shows up in the comparisons below.
    const auto names = [](const AttributeEditor* editor) {
        std::vector<std::string> rows;
        for (int32_t row = 0; row < int32_t(editor->rows.size()); ++row)
            rows.push_back(GetAttributeEditorName(editor, row) + "=" + GetAttributeEditorValue(editor, row));
        return rows;
    };
    InDialog([&](VXWindowRecordTag* dialog) {
        ClickTab(dialog, kProjectTabsItem, kProjectAttributesPanel);
        AttributeEditor* editor = GetProjectSettingsAttributeEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor->listWindow, nullptr);
        shownFirst = names(editor);
        // Row 1 is the empty one after ProjectTitle. Column 0 takes the name and column 1 the
        // value, and once filled the row is followed by a new empty one, as shownAgain expects.
        EXPECT_TRUE(CommitAttributeField(editor, 1, 0, "Client"));
        EXPECT_TRUE(CommitAttributeField(editor, 1, 1, "Lab 4"));
        ClickTab(dialog, kProjectTabsItem, kProjectNamesPanel);
        // The editor exists only while its panel is shown, so the pointer taken above must not be
        // used from here on; the test fetches the new one after going back.
        EXPECT_EQ(GetProjectSettingsAttributeEditor(), nullptr);
        ClickTab(dialog, kProjectTabsItem, kProjectAttributesPanel);
        ASSERT_NE(GetProjectSettingsAttributeEditor(), nullptr);
        shownAgain = names(GetProjectSettingsAttributeEditor());
        // Leaves the attributes panel before Return, so OK has to store the rows with no attribute
        // editor open.
        ClickTab(dialog, kProjectTabsItem, kProjectNamesPanel);
    }, 13);
    EXPECT_TRUE(EditProjectSettings(project, false));
    EXPECT_EQ(shownFirst, (std::vector<std::string>{"ProjectTitle={ProjectFile}", "="}));
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"ProjectTitle={ProjectFile}", "Client=Lab 4", "="}));
    // ProjectTitle and Client; the empty last row is not stored.
    ASSERT_EQ(project->settings.attributeCount, 2);
    char value[kAttributeTextSize] = "";
    GetAttributeValue(project->strings, project->attributes, 0, project->settings.attributeCount, "Client", value,
                      nullptr);
    EXPECT_STREQ(value, "Lab 4");
    GetAttributeValue(project->strings, project->attributes, 0, project->settings.attributeCount, "ProjectTitle",
                      value, nullptr);
    // The braces come back as typed, so the stored value is the unexpanded text.
    EXPECT_STREQ(value, "{ProjectFile}");
}

}  // namespace
}  // namespace plexa::test
