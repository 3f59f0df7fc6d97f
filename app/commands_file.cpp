// The File menu's part of the command table: new documents, opening, closing, saving, exporting,
// the report scripts, page set-up and printing; each command's rule for the front document beside
// its action.
#include "app/commandtable.h"
#include "app/recentmenus.h"
#include "app/shell.h"
#include "app/printing.h"
#include "toolkit/vx_print.h"
#include "files/hierarchy.h"
#include "files/openkinds.h"
#include "files/project.h"
#include "files/sheetports.h"
#include "foundation/filespec.h"
#include "model/selectionsummary.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/sheetsettings.h"
#include "sheeteditor/dxfexportui.h"
#include "sheeteditor/ecowindows.h"
#include "sheeteditor/fileselect.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/projectcommands.h"
#include "sheeteditor/projectwindow.h"
#include "sheeteditor/savecommands.h"
#include "sheeteditor/scriptcommands.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetwindow.h"
#include "symboleditor/libeditor.h"
#include "symboleditor/symeditor.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Ties the File menu's command numbers to rules and actions. A rule sets the record's enabled
// field from the front document. An action gets the command's number, the modifier keys and the
// front document, and returns 1 when it has dealt with the command or 0 when it has not. Most of
// the work is passed on to the sheet, project and library code, so what stays here is the choice
// of the document to act on and of who reports a failure. FileCommands hands out the finished
// table.
constexpr uint32_t kOpenKinds = kOpenKindSheets | kOpenKindProjects | kOpenKindLibraries;
constexpr int32_t kOpenFolder = 3;

// Each file chosen in the open panel: a failure is told with the file's name, and the next file
// is opened all the same.
OSStatus OpenChosenFile(const FileSpec* spec, int32_t, int32_t, void*) {
    ReportOpenFailure(spec, OpenFileProcessor(spec));
    return status::kNoErr;
}

// The single selected symbol when it stands for a sheet (a sheet symbol or a file symbol).
SymbolRecord* SelectedSheetSymbol() {
    auto* symbol = static_cast<SymbolRecord*>(FrontSelection().symbol);
    // Either flag is enough; with no symbol in the selection the result is null.
    return symbol && (symbol->flags & (kSymbolFlagSheet | kSymbolFlagFileSymbol)) ? symbol : nullptr;
}

// Library and symbol editors do not count, so the commands ruled by EnableForDocument are off in
// front of them.
bool IsDocumentKind(int16_t kind) { return kind == kSheetKind || kind == kProjectKind; }

// Closes every visible window of the kind, front to back; stops at the first that stays.
void CloseAllWindowsOfKind(int16_t kind) {
    // The kind stays set for the whole run, so code reached through VXSendGoAway can tell closing
    // all from closing one. Both ways out of the loop lead to the reset at the end.
    gCloseAllWindowsKind = kind;
    for (bool again = true; again;) {
        again = false;
        // Closing a window changes the list of windows, so each pass fetches the list anew and
        // leaves it right after one close. With three sheets open, if the first closes and the
        // second stays, the second pass leaves "again" false and two sheets remain.
        for (VXWindowRecordTag* w : VXTopLevelWindows()) {
            if (w->typeID != kind || !VXIsWindowVisible(w, false)) continue;
            again = VXSendGoAway(w);
            break;
        }
    }
    gCloseAllWindowsKind = 0;
}

}  // namespace

namespace {

using Record = VXPrepCommandRecord;
using Front = FrontDocument;

void EnableWhenModeless(Record* r, const Front& f) { r->enabled = !f.modal; }
void EnableForDocument(Record* r, const Front& f) { r->enabled = IsDocumentKind(f.kind); }
void EnableWithRecentFiles(Record* r, const Front& f) { r->enabled = !f.modal && HasRecentFiles(); }

// The result of an action that has dealt with its command, even when the user cancelled or a
// failure was reported.
int32_t Done() { return 1; }

// Each row starts with the first and last number it covers: a single command repeats its number,
// while one row serves all scripts from 1400 to 1499. Rows with a null action only carry a rule,
// as the submenu titles do.
const CommandEntry kFileCommands[] = {
    {cmd::kFileMenu, cmd::kFileMenu, [](Record* r, const Front& f) { r->enabled = !f.modal || f.kind == kECOLogKind; },
     nullptr},
    {cmd::kNewMenu, cmd::kNewMenu, EnableWhenModeless, nullptr},
    {cmd::kNewSheet, cmd::kNewSheet, EnableWhenModeless,
     [](const CommandCall&) {
         NewSchematicDrawing();
         return Done();
     }},
    {cmd::kNewProject, cmd::kNewProject, EnableWhenModeless,
     [](const CommandCall&) {
         // A project made now is one of the recent ones, as an opened one is.
         if (ProjectRecord* made = CreateNewProject()) UpdateRecentFilesMenu(&made->file.spec, FourCC("PRJ4"));
         return Done();
     }},
    {cmd::kNewLibrary, cmd::kNewLibrary, EnableWhenModeless,
     [](const CommandCall&) {
         CreateNewLibrary();
         return Done();
     }},
    {cmd::kOpen, cmd::kOpen, EnableWhenModeless,
     [](const CommandCall&) {
         // Failures of single files were told in OpenChosenFile, which returns no error, so only
         // the panel's own result arrives here. SchError keeps quiet about a cancel.
         SchError(SelectAndProcessFiles(kOpenKinds, kOpenFolder, "Open Files", "", OpenChosenFile, nullptr, nullptr));
         return Done();
     }},
    {cmd::kOpenSelection, cmd::kOpenSelection,
     [](Record* r, const Front& f) {
         // The project window opens its selected rows itself.
         r->enabled = f.kind == kProjectKind ? CountSelectedProjectRows(f.project) > 0
                                             : f.sheet && SelectedSheetSymbol();
     },
     [](const CommandCall& c) {
         // The rule also enables this for a project window with selected rows, but such a call is
         // left alone here with 0.
         if (!c.front.sheet) return int32_t(0);
         SymbolRecord* symbol = SelectedSheetSymbol();
         if (!symbol || !EnterSubSheet(c.front.sheet, symbol)) VXBeep();
         return Done();
     }},
    {cmd::kRecentMenu, cmd::kRecentMenu, EnableWithRecentFiles, nullptr},
    {cmd::kClose, cmd::kClose,
     [](Record* r, const Front& f) { r->enabled = !f.modal && f.window && VXWindowHasCloseBox(f.window); },
     [](const CommandCall& c) {
         const Front& f = c.front;
         // Shift counts only for these three kinds. In front of a project window it is ignored,
         // and just that window is asked to close.
         if (c.shift && (f.kind == kSheetKind || f.kind == kLibEditorKind || f.kind == kSymbolEditorKind)) {
             CloseAllWindowsOfKind(f.kind);
             return Done();
         }
         if (!f.window || !VXWindowHasCloseBox(f.window)) return int32_t(0);
         VXSendGoAway(f.window);
         return Done();
     }},
    {cmd::kSave, cmd::kSave,
     [](Record* r, const Front& f) {
         // The sheet comes first, then the editor's library, then the project. The action tests in
         // the same order, so that the item is enabled for the very document that gets saved;
         // change both together.
         if (SheetRecord* sheet = FrontSheetOf(f)) r->enabled = CanSaveSheet(sheet);
         else if (f.editor && f.editor->libEditor) r->enabled = IsLibEditorDirty(f.editor->libEditor);
         else if (f.project) r->enabled = IsProjectAnnotationDirty(f.project, true);
         else r->enabled = 0;
     },
     [](const CommandCall& c) {
         const Front& f = c.front;
         if (SheetRecord* sheet = FrontSheetOf(f)) {
             (void)SaveSheetCommand(sheet, c.shift);  // a failure was reported inside
         } else if (f.editor && f.editor->libEditor) {
             SchError(SaveLibEditorChanges(f.editor->libEditor));
         } else if (f.project) {
             // The hierarchy is brought up to date before the project file is written. The sheets'
             // annotation follows even if that write fails, and each of the two results is
             // reported by itself.
             UpdateProjectHierarchy(f.project, 12);
             SchError(UpdateProjectFile(f.project, true));
             SchError(UpdateProjectSheetLocalAnnotation(f.project));
         }
         return Done();
     }},
    {cmd::kSaveCopy, cmd::kSaveCopy, [](Record* r, const Front& f) { r->enabled = FrontSheetOf(f) || f.kind == kECOLogKind; },
     [](const CommandCall& c) {
         if (SheetRecord* sheet = FrontSheetOf(c.front)) (void)SaveSheetCopyCommand(sheet);  // a failure was reported inside
         else if (c.front.kind == kECOLogKind) (void)SaveECOLogWindow(c.front.window);  // it reports its own failure
         return Done();
     }},
    {cmd::kExportMenu, cmd::kExportMenu, EnableForDocument, nullptr},
    {cmd::kExportECO, cmd::kExportECO, EnableForDocument,
     [](const CommandCall& c) {
         ExportECO(FrontProject(c.front));
         return Done();
     }},
    {cmd::kASCIIDatabase, cmd::kASCIIDatabase, [](Record* r, const Front&) { r->enabled = 0; }, nullptr},
    {cmd::kExportDXF, cmd::kExportDXF, [](Record* r, const Front& f) { r->enabled = f.kind == kSheetKind; },
     [](const CommandCall& c) {
         if (c.front.sheet) ExportDXFFile(c.front.sheet);
         return Done();
     }},
    {cmd::kPageSetup, cmd::kPageSetup, EnableForDocument,
     [](const CommandCall& c) {
         if (SheetRecord* sheet = FrontSheetOf(c.front)) DoPageSetupForSheet(sheet);
         else if (c.front.kind == kProjectKind) DoProjectPageSetup(c.front.project);
         return Done();
     }},
    {cmd::kPrint, cmd::kPrint, EnableForDocument,
     [](const CommandCall& c) {
         if (SheetRecord* sheet = FrontSheetOf(c.front)) (void)PrintSheet(sheet, kVXPrintShowPanel);  // a failure was reported inside
         else if (c.front.kind == kProjectKind) (void)PrintProjectSheets(c.front.project, 0, kVXPrintShowPanel);
         return Done();
     }},
    {cmd::kClearRecent, cmd::kClearRecent, EnableWithRecentFiles,
     [](const CommandCall&) {
         if (VXAskConfirm("Remove all entries from the Recent Files menu?", "Remove", nullptr, 0)) ClearRecentFilesHistory();
         return Done();
     }},
    {cmd::kFirstRecent, cmd::kLastRecent, EnableWhenModeless,
     [](const CommandCall& c) {
         int32_t list = 0, index = 0;
         // Not every number of the range needs to have an entry: three lists of 30 take 90 of the
         // 99 numbers from 800 to 898. A number without one opens nothing and returns 0.
         if (!RecentCommandEntry(c.id, &list, &index)) return int32_t(0);
         OpenRecentFile(list, index);
         return Done();
     }},
    {cmd::kFirstScript, cmd::kLastScript, EnableForDocument,
     [](const CommandCall& c) {
         // The row's range keeps the index between 0 and 99; command 1403, for example, gives
         // script 3.
         const int32_t index = c.id - cmd::kFirstScript;
         // Shift with Option edits the script instead of running it, and is tested first so that
         // it needs no project or sheet. Otherwise the script runs on the project if there is one,
         // else on the sheet; RunScript gets one of the two and null for the other.
         if (c.shift && c.option) EditScriptFile(index);
         else if (c.front.project) RunScript(c.front.project, nullptr, index);
         else if (c.front.sheet) RunScript(nullptr, c.front.sheet, index);
         return Done();
     }},
};

}  // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep it.
std::span<const CommandEntry> FileCommands() { return kFileCommands; }

}  // namespace plexa
