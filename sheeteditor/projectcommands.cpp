// Opening and creating projects from the File menu.
#include "sheeteditor/projectcommands.h"

#include "design/simlink.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/projectlife.h"
#include "files/sheetsave.h"
#include "files/sheetspec.h"
#include "foundation/filespec.h"
#include "library/libpaths.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "sheeteditor/projectsettings.h"
#include "sheeteditor/projectwindow.h"
#include "sheeteditor/savecommands.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/simtools.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

// Opens and creates projects for the File menu. OpenProject and CreateNewProject each get a record
// from the project file calls and pass it to FinishOpen, which must come after the record exists:
// it lists the library files, gives open sheets their contexts and only then shows the window.
// EditNewProjectSettings is the callback that runs the settings dialog in its new-project form
// while the project is being created. AddProjectCommands puts two window functions in the hook
// table used by project opening.
bool EditNewProjectSettings(ProjectRecord* project) { return EditProjectSettings(project, true); }

void BringForward(ProjectRecord* project) {
    if (project->window) VXSelectWindow(project->window);
}

// After the project is open: the library files along its paths and the contexts of open sheets.
void FinishOpen(ProjectRecord* project) {
    BuildLibraryFileList(project, false);
    ResolveSheetContexts(project);
    if (project->window) {
        VXShowWindow(project->window);
        StaggerProjectWindow(project->window);
        VXSelectWindow(project->window);
    }
}

}  // namespace

void PlaceProjectWindow(ProjectRecord* project, const ProjectWindowState* state) {
    VXWindowRecordTag* window = project ? project->window : nullptr;
    if (!window || !state) return;
    const Rect& r = state->bounds;
    if (RectIsEmpty(r)) return;
    // A stored position that lies on no screen, for example after a monitor was removed, is
    // ignored and the window stays where it is.
    if (VXWindowRectOnScreen(window->windowClass, window->style, window->creationFlags, &r) == 0) return;
    VXSetWindowPosition(window, &r);
}

void ResolveSheetContexts(ProjectRecord* project) {
    if (!project) return;
    bool given = false;
    for (VXWindowRecordTag* w : VXTopLevelWindows()) {
        if (w->typeID != kSheetWindowKind || !VXIsWindowVisible(w, false)) continue;
        SheetRecord* sheet = SheetOfWindow(w);
        // A sheet that already has a project keeps it, so opening a second project never takes
        // over the first one's sheets.
        if (!sheet || sheet->project) continue;
        SheetSpec* spec = GetSheetSpecFromSheet(sheet, project);
        SheetNode* node = spec ? GetSheetNodeUsingSheetSpec(project, spec) : nullptr;
        if (SheetInstance* instance = node ? RetrieveSheetInstance(project, node, true) : nullptr) {
            VXErrorReport(SetSheetContext(sheet, project, instance, true));
            given = true;
        }
    }
    // One update after the loop serves however many sheets were given a context.
    if (given) UpdateSpiceToolsForActiveSheet(project);
}

ProjectRecord* OpenProject(const FileSpec* spec) {
    ProjectRecord* project = nullptr;
    // This must be asked before OpenProjectAt, because afterwards the project is open in either
    // case.
    const bool wasOpen = GetOpenProject(spec) != nullptr;
    if (OSStatus st = OpenProjectAt(spec, &project)) {
        VXOpenErrorReport(spec->name, st);
        return nullptr;
    }
    // A project that was already open has been through FinishOpen, so the library list and
    // contexts are not made again.
    if (wasOpen) return project;
    FinishOpen(project);
    SendUpdateAllAnalysesMsg();
    if (CheckOnOpenWanted()) {
        ReportOpenCheck(CheckProjectHierarchy(project, false, true));
        SyncProjectTree(project);  // the check made the tree again: the rows follow it
    }
    return project;
}

OSStatus CreateProjectFile(FileSpec* spec) {
    FileSpec chosen{};
    GetPrefDirectory(kPrefFolderDocuments, &chosen.directory);
    const bool accepted =
        VXAskFileSave(kCreateProjectTitle, kNewProjectName, kProjectCreator, kProjectFileTypeString, true, &chosen);
    // The folder is remembered whether or not the user accepted.
    RecordPrefDirectory(kPrefFolderDocuments, &chosen.directory);
    // On a cancel *spec is left untouched.
    if (!accepted) return status::kUserCancelled;
    *spec = chosen;
    return status::kNoErr;
}

ProjectRecord* CreateNewProject() {
    FileSpec spec{};
    OSStatus st = CreateProjectFile(&spec);
    ProjectRecord* project = nullptr;
    if (!st) st = CreateProjectAt(&spec, EditNewProjectSettings, &project);
    // A folder that refuses the file: another place, as long as the person names one.
    while (IsWriteRefused(st)) {
        // A zero status means another place was accepted, so the file is asked for and created
        // again. Any other status skips both calls and, unless it is again a refused write, ends
        // the loop.
        st = OfferAnotherPlace(&spec, st);
        if (!st) st = CreateProjectFile(&spec);
        if (!st) st = CreateProjectAt(&spec, EditNewProjectSettings, &project);
    }
    if (st) {
        if (st != status::kUserCancelled) VXErrorReport(st);
        return nullptr;
    }
    FinishOpen(project);
    return project;
}

void AddProjectCommands(ProjectOpenHooks& hooks) {
    hooks.bringForward = BringForward;
    hooks.placeWindow = PlaceProjectWindow;
}

}  // namespace plexa
