// The Tools menu's part of the command table: search, annotation, signal names, parts, libraries,
// the project check and the simulator; each command's rule for the front document beside its
// action.
#include "app/commandtable.h"
#include "app/shell.h"
#include "design/simlink_session.h"
#include "files/hierarchy.h"
#include "files/project.h"
#include "foundation/ll.h"
#include "library/libpaths.h"
#include "model/selectionsummary.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "sheeteditor/annotatedialog.h"
#include "sheeteditor/ecowindows.h"
#include "sheeteditor/libbrowser.h"
#include "sheeteditor/projectwindow.h"
#include "sheeteditor/resequencedialog.h"
#include "sheeteditor/search.h"
#include "sheeteditor/sheetsettings.h"
#include "sheeteditor/spicewindows.h"
#include "sheeteditor/symbolupdate.h"
#include "sheeteditor/updatepartsdialog.h"
#include "toolkit/vx_commands.h"

namespace plexa {

namespace {

// The project of the front message log's owner (a project, or a sheet's project).
ProjectRecord* LogProject(const FrontDocument& front) {
    if (front.kind != kMessageLogKind) return nullptr;
    LogWindowRecord* log = WindowToLog(front.window);
    if (!log) return nullptr;
    // The owner is stored without its type, so ownerKind has to be tested before the cast. A log
    // of any other owner has no project here.
    if (log->ownerKind == kProjectKind) return static_cast<ProjectRecord*>(log->owner);
    return log->ownerKind == kSheetKind ? static_cast<SheetRecord*>(log->owner)->project : nullptr;
}

// The project that the project commands work on: a log's, the project window's or the sheet's.
ProjectRecord* CommandProject(const FrontDocument& front) {
    // The log is asked first; FrontProject answers for the other windows, and also for a log that
    // gave no project.
    if (ProjectRecord* project = LogProject(front)) return project;
    return FrontProject(front);
}

// The sheet that owns the front message log, none for another owner or window.
SheetRecord* LogSheet(const FrontDocument& front) {
    if (front.kind != kMessageLogKind) return nullptr;
    LogWindowRecord* log = WindowToLog(front.window);
    return log && log->ownerKind == kSheetKind ? static_cast<SheetRecord*>(log->owner) : nullptr;
}

bool LogOfSheetOrProject(const FrontDocument& front) {
    if (front.kind != kMessageLogKind) return false;
    LogWindowRecord* log = WindowToLog(front.window);
    // Stricter than LogSheet: the owner must also be set, since this answer enables Update Parts.
    return log && log->owner && (log->ownerKind == kSheetKind || log->ownerKind == kProjectKind);
}

// Update Parts from the front window: a sheet (its project), a log (its owner) or the project
// window (its project and whether rows of its tree are selected).
void UpdatePartSymbols(const FrontDocument& front) {
    // The sheet must be tried before the project: LogProject also answers for a sheet's log, and
    // would then pass the project on without the sheet.
    if (SheetRecord* sheet = LogSheet(front)) return UpdatePartSymbolsOf(sheet, sheet->project, false);
    if (ProjectRecord* project = LogProject(front)) return UpdatePartSymbolsOf(nullptr, project, false);
    if (front.kind == kSheetKind && front.sheet) return UpdatePartSymbolsOf(front.sheet, front.sheet->project, false);
    if (front.kind == kProjectKind && front.project) {
        // The tree's nodes say which sheets are selected.
        StoreRowStates(front.project);
        // The row states are stored before the count, because the count reads the selection from
        // the tree's nodes. One selected row is enough to pass true; with none it is false.
        UpdatePartSymbolsOf(nullptr, front.project, CountSelectedProjectRows(front.project) > 0);
    }
}

bool ReplaceableSelection() {
    // With two or more symbols selected their flags are not looked at. A single symbol must be
    // neither a sheet symbol nor a file symbol by its flags, and no symbol at all gives false.
    if (FrontSelection().symbolCount > 1) return true;
    auto* symbol = static_cast<SymbolRecord*>(FrontSelection().symbol);
    return symbol && !(symbol->flags & (kSymbolFlagSheet | kSymbolFlagFileSymbol));
}

bool HasAnalyses(const ProjectRecord* project) {
    // Each level may be missing, and a list that exists but is empty also counts as having no
    // analyses.
    return project && project->analyses && project->analyses->list && LLFirst(project->analyses->list);
}

}  // namespace

namespace {

using Record = VXPrepCommandRecord;
using Front = FrontDocument;

int32_t Done() { return 1; }

// A sheet counts only when it belongs to a project, since the actions behind this rule work on a
// project.
void EnableForProject(Record* r, const Front& f) { r->enabled = f.project || (f.sheet && f.sheet->project); }
void EnableWhenModeless(Record* r, const Front& f) { r->enabled = !f.modal; }
// Find, Find Next, Change and Change All: the search module's rules and actions.
void SearchRule(Record* r, const Front& f) { GetSearchReplaceCommandEnabled(r, f.kind); }
int32_t Search(const CommandCall& c) {
    (void)DoSearchReplaceCommand(c.id);
    // The search's own result is dropped, so these commands are never passed on to the toolkit.
    return Done();
}

// This table has no closing run for the rest of its range, so a Tools command without an entry
// here is looked for in the tables after it.
const CommandEntry kToolsCommands[] = {
    {cmd::kToolsMenu, cmd::kToolsMenu, [](Record* r, const Front& f) { r->enabled = !f.modal && f.kind != kECOLogKind; },
     nullptr},
    {cmd::kFind, cmd::kChangeAll, SearchRule, Search},
    {cmd::kAnnotate, cmd::kAnnotate, EnableForProject,
     [](const CommandCall& c) {
         // A front project is annotated with no sheet named; otherwise the front sheet is passed
         // along with its project. Update Signal Names asks in the other order, sheet first, so
         // the two would differ for a front document that has both.
         if (c.front.project) AutoAnnotate(c.front.project, nullptr, 0);
         else if (c.front.sheet && c.front.sheet->project) AutoAnnotate(c.front.sheet->project, c.front.sheet, 0);
         return Done();
     }},
    {cmd::kBackAnnotate, cmd::kBackAnnotate, EnableForProject,
     [](const CommandCall& c) {
         // No sheet is passed, so back annotation works on the project even when one of its sheets
         // is in front.
         if (ProjectRecord* project = FrontProject(c.front)) BackAnnotate(project);
         return Done();
     }},
    {cmd::kUpdateSignalNames, cmd::kUpdateSignalNames, EnableForProject,
     [](const CommandCall& c) {
         if (c.front.sheet) ResequenceSignalNames(c.front.sheet->project, c.front.sheet);
         else if (c.front.project) ResequenceSignalNames(c.front.project, nullptr);
         return Done();
     }},
    {cmd::kReplaceParts, cmd::kReplaceParts, [](Record* r, const Front& f) { r->enabled = f.sheet && ReplaceableSelection(); },
     [](const CommandCall& c) {
         if (c.front.sheet) ReplaceSelectedSymbols(c.front.sheet);
         return Done();
     }},
    {cmd::kUpdateParts, cmd::kUpdateParts,
     [](Record* r, const Front& f) {
         r->enabled = f.kind == kSheetKind || f.kind == kProjectKind || LogOfSheetOrProject(f);
     },
     [](const CommandCall& c) {
         UpdatePartSymbols(c.front);
         return Done();
     }},
    {cmd::kResearchLibraries, cmd::kResearchLibraries, EnableWhenModeless,
     [](const CommandCall& c) {
         // The order counts: first the list that belongs to no project, then the files of each
         // project in gProjectList, and last the front sheet's library pane, which is matched to
         // the cache after the lists are rebuilt. The state of the option key goes to both
         // rebuilding calls.
         BuildLibraryFileList(nullptr, c.option);
         for (ProjectRecord* project = gProjectList; project; project = project->next)
             RebuildProjectLibraryFiles(project, c.option);
         const Front& f = c.front;
         if (f.sheet && f.sheet->libraryPane) SynchBrowserWithCache(f.sheet->libraryPane);
         return Done();
     }},
    {cmd::kCheckProject, cmd::kCheckProject, [](Record* r, const Front& f) { r->enabled = CommandProject(f) != nullptr; },
     [](const CommandCall& c) {
         // Rule and action find the project through the same function, so a check can be run again
         // from the message log of that project or of one of its sheets.
         if (ProjectRecord* project = CommandProject(c.front)) SchError(CheckProjectHierarchy(project, true, false));
         return Done();
     }},
    {cmd::kCheckSheet, cmd::kCheckSheet,
     [](Record* r, const Front& f) { r->enabled = f.kind == kSheetKind || LogSheet(f) != nullptr; },
     [](const CommandCall& c) {
         // A log's sheet goes before the front sheet, in step with the rule, which enables the
         // command for a log that a sheet owns.
         if (SheetRecord* sheet = LogSheet(c.front)) SchError(CheckSheet(sheet));
         else if (c.front.sheet) SchError(CheckSheet(c.front.sheet));
         return Done();
     }},
    {cmd::kSimulatorSetup, cmd::kSimulatorSetup, EnableWhenModeless,
     [](const CommandCall&) {
         SpiceSetup();
         return Done();
     }},
    {cmd::kDeviceParameters, cmd::kDeviceParameters,
     [](Record* r, const Front& f) { r->enabled = f.sheet && HasAnalyses(f.sheet->project); },
     [](const CommandCall& c) {
         // The symbol may be null when none is selected; the rule asks only for a sheet whose
         // project has analyses.
         if (c.front.sheet) DisplayDeviceParameters(c.front.sheet, static_cast<SymbolRecord*>(FrontSelection().symbol));
         return Done();
     }},
};

}  // namespace

// FindCommand searches this part after the File and Edit parts and before Text, and the first run
// that holds a number wins.
std::span<const CommandEntry> ToolsCommands() { return kToolsCommands; }

}  // namespace plexa
