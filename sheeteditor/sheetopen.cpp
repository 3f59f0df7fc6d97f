// Opening sheets in windows and in their hierarchy context; see sheetopen.h.
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/simtools.h"

#include <cstdio>
#include <string>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/sheetfile.h"
#include "files/sheetload.h"
#include "files/sheetspec.h"
#include "files/sheetstore.h"
#include "foundation/datetime.h"
#include "foundation/filespec.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/sheeteditorstate.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/toolbars.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Turns a sheet file, a hierarchy node or a request for an empty sheet into a sheet with an
// installed window. OpenSchematicSheet is the common path: it reuses a loaded sheet or loads one,
// gives it a window through CreteWindowForSheet, then sets context, shows and checks as the option
// bits ask. OpenSheetContext and RevealSubSheetsParentSymbol build on it for hierarchy nodes, and
// the window's own handlers come back in through the openers handed to them. The hooks held here
// are shared by the whole module, and each is tested for null before it is called.
SheetOpenHooks gHooks;

void Report(OSStatus st, const FileSpec* file) {
    // A cancel is the user's own choice, so it ends as quietly as success does.
    if (!st || st == status::kUserCancelled) return;
    if (gHooks.report) gHooks.report(st, file);
    else VXOpenErrorReport(file->name, st);
}

// Gives a window just made for the sheet the procedures its handlers open sheets with.
void HandDownOpeners(SheetRecord* sheet) {
    SheetOpeners& open = SheetEditStateOf(sheet)->open;
    open.openLibrarySheet = OpenLibrarySheetFile;
    open.revealParentSymbol = RevealSubSheetsParentSymbol;
}

// Puts a freshly opened sheet into the context of the first project that has a node of it.
void OpenInContext(SheetRecord* sheet) {
    SheetNode* node = nullptr;
    ProjectRecord* project = FindSheetContext(sheet, &node);
    if (!project) return;
    SheetInstance* instance = RetrieveSheetInstance(project, node, true);
    // Project and instance go in together or not at all: without an instance the project is
    // dropped too, so the sheet never names a project it has no place in.
    VXErrorReport(SetSheetContext(sheet, instance ? project : nullptr, instance, true));
}

}  // namespace

// The whole set is replaced. To change one hook, copy what GetSheetOpenHooks returns, alter it and
// pass it back, or the others become null.
void SetSheetOpenHooks(const SheetOpenHooks& hooks) { gHooks = hooks; }
const SheetOpenHooks& GetSheetOpenHooks() { return gHooks; }

bool CheckOnOpenWanted() { return gHooks.checkOnOpen && gHooks.checkOnOpen(); }

void ReportOpenCheck(OSStatus status) {
    if (gHooks.reportCheck) gHooks.reportCheck(status);
}

SheetRecord* NewSchematicDrawing() {
    SheetWindows windows;
    if (!CreateDrawingWindow(nullptr, nullptr, &windows)) return nullptr;
    SheetRecord* sheet = CreateDrawing();
    if (!sheet) {
        // The window was made first and has no sheet installed yet, so it must be destroyed here
        // or it would be left behind.
        VXDestroyWindow(windows.window);
        return nullptr;
    }
    char title[32];
    // The count goes up only once both window and sheet exist, so a failed attempt uses no number;
    // from a count of 2 the title is "Untitled 3".
    std::snprintf(title, sizeof title, "Untitled %d", int(++gSheetEditorState.untitledWindows));
    VXSetWindowTitle(windows.window, title);
    InstallDrawingInWindow(sheet, &windows);
    HandDownOpeners(sheet);
    ExpandCollapseTopDrawTools(windows.topToolBar, sheet->topToolsExpanded != 0);
    sheet->fileTimes[0] = uint32_t(VXGetCurrentDateTime(0));
    // A new sheet is its own context: no project, no instance (as CreateDrawing leaves it).
    VXShowWindow(windows.window);
    return sheet;
}

VXWindowRecordTag* CreteWindowForSheet(SheetRecord* sheet, const SheetWindowState* state) {
    if (!sheet) return nullptr;
    // The state argument is ignored here: a window that exists keeps its present view.
    if (sheet->window) return sheet->window;
    SheetWindows windows;
    if (!CreateDrawingWindow(nullptr, sheet, &windows)) return nullptr;
    InstallDrawingInWindow(sheet, &windows);
    HandDownOpeners(sheet);
    if (state) SetSheetWindowState(sheet, state);
    // Without a stored state the bar is still as made: it takes the sheet's own setting, as a new
    // sheet's bar does.
    ExpandCollapseTopDrawTools(windows.topToolBar, sheet->topToolsExpanded != 0);
    CalcTextListBounds(sheet->window, sheet->textFrameList, sheet->textList, sheet->stringBlock);
    std::string path;
    // Without a sheet file on disk or a URL for it, the window simply gets no file proxy; it is
    // still returned.
    if (IsSheetFile(&sheet->fileSpec) == status::kNoErr &&
        CreateURLFromFileSpec(&sheet->fileSpec, false, &path) == status::kNoErr)
        VXSetWindowFileProxy(sheet->window, path.c_str(), kSheetFileType);
    return sheet->window;
}

bool ShowSheetInWindow(SheetRecord* sheet) {
    VXWindowRecordTag* window = CreteWindowForSheet(sheet, nullptr);
    if (window) VXShowWindow(window);
    return window != nullptr;
}

SheetRecord* OpenSchematicSheet(const FileSpec* file, uint32_t options) {
    if (!file) return nullptr;
    SheetRecord* sheet = GetLoadedSheet(file, nullptr, false);
    if (!sheet) {
        SheetWindowState state;
        bool fixed = false;
        OSStatus st = LoadSchematicSheet(file, &sheet, &state, &fixed);
        // A sheet that loaded but got no window is destroyed again and the failure becomes out of
        // memory, so Report has a status to show and the caller gets null.
        if (!st && !CreteWindowForSheet(sheet, &state)) {
            DestroySheet(sheet);
            sheet = nullptr;
            st = status::kOutOfMemory;
        }
        if (sheet) {
            // Reached only for a sheet loaded just now; one that was already open keeps the
            // context it has.
            if (options & kOpenSetContext) OpenInContext(sheet);
            if (fixed) SetSheetModifiedStatus(sheet, kSheetChangeFixedSubSheetFlags);
        }
        Report(st, file);
        if (!sheet) return nullptr;
    }
    // Node values show while the sheet's option is on and the simulator's data reach it; the option
    // itself stays as it is for when the link comes back.
    ShowNodeValueTexts(sheet, NodeValuesWanted(sheet));
    if (options & kOpenShowWindow) {
        VXShowWindow(sheet->window);
        VXSelectWindow(sheet->window);
        if (gHooks.addRecentFile) gHooks.addRecentFile(&sheet->fileSpec, kSheetFileTypeName);
        if ((options & kOpenCheckSheet) && CheckOnOpenWanted())
            ReportOpenCheck(gHooks.checkSheet ? gHooks.checkSheet(sheet) : status::kNoErr);
    }
    return sheet;
}

SheetRecord* OpenLibrarySheetFile(const FileSpec* file) {
    return OpenSchematicSheet(file, kOpenShowWindow | kOpenSetContext | kOpenDetectType);
}

SheetRecord* OpenSheetContext(ProjectRecord* project, SheetNode* node, bool check) {
    if (!project || !node || (node->flags & kSheetNodeCircular) || !node->sheetSpec) return nullptr;
    FileSpec file;
    if (!ResolveSheetSpecFile(project, node->sheetSpec, &file, nullptr)) return nullptr;
    // kOpenSetContext is left out because it would pick the first project with a node of this
    // sheet, while the caller wants this very node.
    SheetRecord* sheet =
        OpenSchematicSheet(&file, kOpenShowWindow | kOpenDetectType | (check ? kOpenCheckSheet : 0));
    if (!sheet) return nullptr;
    SheetInstance* instance = RetrieveSheetInstance(project, node, true);
    // An already open sheet may be showing another occurrence, so project and instance are both
    // compared, and the context is switched only when one differs.
    if (sheet->project != project || sheet->hierarchyContext != instance)
        VXErrorReport(SetSheetContext(sheet, project, instance, true));
    return sheet;
}

bool RevealSubSheetsParentSymbol(ProjectRecord* project, SheetNode* node) {
    SheetNode* parent = GetSheetNodeParent(node);
    if (!parent) return false;
    SheetRecord* sheet = OpenSheetContext(project, parent, false);
    // The node's serial is that of its sheet symbol on the parent: a node with serial 12 needs
    // symbol 12 there. When it is missing the result is false, but the parent's window stays open.
    if (!sheet || !RetrieveSerializedSymbol(sheet->symbolList, node->serial)) return false;
    if (gHooks.revealSymbol) gHooks.revealSymbol(sheet, node->serial);
    return true;
}

}  // namespace plexa
