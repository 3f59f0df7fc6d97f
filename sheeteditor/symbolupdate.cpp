// Updating and replacing placed symbols from their libraries and child sheets.
#include "sheeteditor/symbolupdate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/filesymbols.h"
#include "files/hierarchy.h"
#include "files/project.h"
#include "files/sheetsave.h"
#include "files/sheetspec.h"
#include "files/sheetstore.h"
#include "files/symbolplace.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "library/itemcache.h"
#include "library/libhistory.h"
#include "library/libpaths.h"
#include "model/components.h"
#include "model/libitem.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "sheeteditor/partsdialog.h"
#include "sheeteditor/sheetclip.h"
#include "sheeteditor/sheeteditorstate.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetselect.h"
#include "symboleditor/filesympins.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Replaces placed symbols with the current definition from their library file or child sheet. A
// run over a sheet marks the symbols it is to look at, clears the selection, then works source by
// source: each replaced symbol is left in place but selected, and one deletion of the selection at
// the end removes the old ones. The marked and handled flags on the symbols carry the state
// between these steps, and the item cache supplies library definitions. Results go to a log
// reached through installed hooks. Project-wide updates, dirty child symbol updates and the save
// steps all end in that same run.
bool& gSheetsHaveDirtyChildSymbols = gSheetEditorState.sheetsHaveDirtyChildSymbols;

namespace {

SymbolUpdateHooks gHooks;

bool Same(const char* a, const char* b) { return StrCINCmp(a, b, 0xFFFF) == 0; }

// Sheet symbols and ports are left out of both the update run and the replace command.
bool IsReplaceable(const SymbolRecord* symbol) {
    return !(symbol->flags & (kSymbolFlagSheet | kSymbolFlagPort));
}

// The symbol's name as its source knows it.
void SourceSymbolName(SheetRecord* sheet, SymbolRecord* symbol, char* name) {
    name[0] = 0;
    if (symbol->component) GetCompName(symbol->component, sheet->stringBlock, symbol->kind.comp.nameIndex, name);
    else GetSymbolName(symbol, sheet->stringBlock, name);
}

// The source: the library file's name, or a child-sheet symbol's sub-sheet name.
void SourceName(SheetRecord* sheet, SymbolRecord* symbol, char* name) {
    // Stays empty for a symbol that is neither a child-sheet symbol nor from a named library;
    // UpdateSheetsSymbols does not mark such a symbol.
    name[0] = 0;
    if (symbol->flags & kSymbolFlagFileSymbol) GetSymbolSheetName(symbol, sheet->stringBlock, name);
    else if (symbol->libraryName != kNoLibraryName)
        ExtractStringSpec(symbol->libraryName, sheet->stringBlock, name, kSymbolTextSize);
}

// Null when no hook is installed, so callers must be ready to work without a log.
LogWindowRecord* GetLog(ProjectRecord* project, SheetRecord* sheet, bool create) {
    return gHooks.getLog ? gHooks.getLog(project, sheet, create) : nullptr;
}

// A null log counts as empty, which lets callers compare counts without testing the log first.
int32_t CountEntries(LogWindowRecord* log) {
    return log && gHooks.countLogEntries ? gHooks.countLogEntries(log) : 0;
}

// Shows a log with entries, destroys an empty one.
void FinishLog(LogWindowRecord* log) {
    if (!log) return;
    if (CountEntries(log) > 0) {
        if (gHooks.showLog) gHooks.showLog(log);
    } else if (gHooks.destroyLog) {
        gHooks.destroyLog(log);
    }
}

// The sheets are gathered before any is worked on, so the updates do not run inside the walk over
// the windows.
std::vector<SheetRecord*> VisibleSheets() {
    std::vector<SheetRecord*> sheets;
    EnumVisibleSheetWindows(
        [](SheetRecord* sheet, void* data) { static_cast<std::vector<SheetRecord*>*>(data)->push_back(sheet); }, &sheets);
    return sheets;
}

// Keeps the item cache's library file and item and puts them back at the end (nested uses keep
// the outermost selection).
class CacheSelectionScope {
public:
    // Each scope saves the selection, but only the outermost one puts its copy back. When
    // RunUpdatePartSymbols holds a scope and UpdateSheetsSymbols opens another, the depth goes 1,
    // 2; the inner end brings it to 1 and returns, the outer end brings it to 0 and restores.
    CacheSelectionScope() {
        GetCachedLibSelection(&saved_);
        ++depth_;
    }
    ~CacheSelectionScope() {
        if (--depth_ > 0) return;
        (void)SetCachedLibraryFile(kLibFilesAll, saved_.fileIndex);  // restoring the browser's choice: best effort
        // The file is set first, then the item, then its part and alternate, as each choice is
        // made within the one before. A negative index means that nothing was chosen at that
        // level, so the deeper ones are skipped.
        if (saved_.fileIndex >= 0) {
            (void)SetCachedLibraryItem(saved_.itemIndex);  // restoring the browser's choice: best effort
            if (saved_.itemIndex >= 0) {
                SetCachedLibItemPart(saved_.part);
                SetCachedLibItemAlt(saved_.alternate);
            }
        }
    }
    // A copy would lower the depth when destroyed without ever having raised it, so copying is
    // ruled out.
    CacheSelectionScope(const CacheSelectionScope&) = delete;
    CacheSelectionScope& operator=(const CacheSelectionScope&) = delete;

private:
    LibSelection saved_{};
    static inline int32_t depth_ = 0;
};

// Replaces the symbol from the current selection, selecting the old one; true when replaced.
bool ReplaceFromSelection(SheetRecord* sheet, ProjectRecord* project, SymbolRecord* symbol,
                          const SymbolSelection& selection, bool logUpdates, uint32_t options, Rect* changed,
                          int32_t* count) {
    const bool childSymbol = symbol->flags & kSymbolFlagFileSymbol;
    SymbolRecord* replacement =
        ReplaceSymbol(sheet, symbol, &selection, childSymbol || (symbol->flags & kSymbolFlagSubSheet), childSymbol,
                      options, changed);
    // On failure the old symbol is not selected, so the deletion at the end of the run leaves it
    // on the sheet.
    if (!replacement) return false;
    // The caller may still be walking the symbol list; the flag keeps it from taking the new
    // symbol for one that needs an update.
    replacement->flags |= kSymbolFlagHandled;
    // Selecting is how the old symbol is put down for deletion. It must not be deleted here, since
    // callers still hold pointers to it and read its next link.
    symbol->flags |= kSymbolFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kSymbol, symbol);
    // The count follows what is logged, not what is replaced: with logUpdates off a replacement
    // succeeds and the count stays the same.
    if (logUpdates) {
        AddReplaceSymbolLogEntry(project, sheet, replacement, kLogSymbolUpdated);
        ++*count;
    }
    return true;
}

// Every marked symbol of the source from one library file.
int32_t UpdateFromLibrary(SheetRecord* sheet, ProjectRecord* project, bool force, int32_t fileIndex,
                          const char* source, bool logUpdates, bool quiet, uint32_t options, Rect* changed) {
    // When the file cannot be made current, none of its symbols is flagged here. The caller flags
    // only the one it came with, so the next symbol of the same source tries the file again.
    if (SetCachedLibraryFile(kLibFilesAll, fileIndex) != 0 || !GetCachedLibraryFile()) return 0;
    int32_t count = 0;
    // Collected first, so that the loop does not depend on what replacing does to the sheet's
    // list.
    std::vector<SymbolRecord*> symbols;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        if ((s->flags & kSymbolFlagMarked) && !(s->flags & kSymbolFlagHandled)) symbols.push_back(s);
    for (SymbolRecord* symbol : symbols) {
        char name[kSymbolTextSize], symbolSource[kSymbolTextSize];
        SourceName(sheet, symbol, symbolSource);
        // One call serves all marked symbols of the source, so the cache switches files once per
        // source and not once per symbol.
        if (!Same(symbolSource, source)) continue;
        symbol->flags |= kSymbolFlagHandled;
        SourceSymbolName(sheet, symbol, name);
        const int32_t index = LibraryItemLookup(GetCachedLibraryFileItemMap(), GetCachedLibraryNamesData(), name);
        // A name that is not in the file and an item that cannot be loaded are reported alike, as
        // a missing definition. The symbol itself stays as it was.
        if (index < 0 || SetCachedLibraryItem(index) != 0 || !gItemCache.item) {
            if (!quiet) {
                AddReplaceSymbolLogEntry(project, sheet, symbol, kLogSymbolDefinitionMissing);
                ++count;
            }
            continue;
        }
        // The cache is set to the same part and alternate as the placed symbol before the
        // selection is read from it; otherwise the replacement could show another part of the
        // item.
        SetCachedLibItemPart(symbol->component ? symbol->kind.comp.symbol : 0);
        SetCachedLibItemAlt((symbol->flags & kSymbolFlagSecondMap) ? 1 : 0);
        SymbolSelection selection{};
        if (!ItemCacheSelection(&selection)) continue;
        const bool childSymbol = symbol->flags & kSymbolFlagFileSymbol;
        // A child-sheet symbol is replaced when the stamps differ either way, and force plays no
        // part; a library symbol only when the library's is later, or when forced. With 500 on the
        // symbol and 400 at the source, the child symbol is replaced and the library one kept. The
        // comparison is unsigned so that 0x80000000 counts as later than 0x7FFFFFFF, where a
        // signed one would see a negative number.
        const bool replace = childSymbol ? symbol->changeTime != selection.timeStamp
                                         : force || uint32_t(symbol->changeTime) < uint32_t(selection.timeStamp);
        if (replace) ReplaceFromSelection(sheet, project, symbol, selection, logUpdates, options, changed, &count);
    }
    return count;
}

// Whether a selected row of the project tree, from the node and its siblings down, stands for
// the spec.
bool HasSelectedNode(const SheetNode* node, const SheetSpec* spec) {
    // Siblings are walked in the loop and children by recursion, so the call depth follows the
    // depth of the tree. Several nodes may stand for one spec; one selected node is enough.
    for (; node; node = node->next)
        if ((node->selected && node->sheetSpec == spec) || HasSelectedNode(node->firstChild, spec)) return true;
    return false;
}

SheetSpec* SpecOfSheet(ProjectRecord* project, SheetRecord* sheet) {
    if (!project || !sheet) return nullptr;
    // The sheet's own spec counts only within the project the sheet belongs to; for another
    // project it has to be looked up.
    if (sheet->sheetSpec && sheet->project == project) return sheet->sheetSpec;
    return GetSheetSpecFromSheet(sheet, project);
}

void ChildUpdateOfOpenSheet(SheetRecord* sheet) {
    ProjectRecord* project = sheet->project;
    const bool quiet = project && (project->settings.flags & kProjectFileSymbolWarningsOff);
    LogWindowRecord* log = GetLog(project, sheet, true);
    // The log may already hold entries from earlier updates. Going from 3 to 5 shows it, staying
    // at 3 leaves it alone, and staying at 0 destroys it.
    const int32_t before = CountEntries(log);
    // Changes the project whose library files are in use and does not put it back; both callers
    // save the former project and restore it after their loop.
    if (project) SetLibFilesProject(project, false);
    UpdateSheetsSymbols(sheet, project, false, false, true, true, quiet, 1);
    if (log && CountEntries(log) > before && gHooks.showLog) gHooks.showLog(log);
    else if (log && CountEntries(log) == 0 && gHooks.destroyLog) gHooks.destroyLog(log);
}

}  // namespace

void SetSymbolUpdateHooks(const SymbolUpdateHooks& hooks) { gHooks = hooks; }

// The procedure is called during the walk over the windows. Windows that are hidden or hold no
// drawing are passed over.
void EnumVisibleSheetWindows(void (*proc)(SheetRecord* sheet, void* data), void* data) {
    for (VXWindowRecordTag* window : VXTopLevelWindows())
        if (VXIsWindowVisible(window, false))
            if (SheetRecord* sheet = WindowToDrawing(window)) proc(sheet, data);
}
const SymbolUpdateHooks& GetSymbolUpdateHooks() { return gHooks; }

// Both buffers must hold size characters. Only the update message has a second line of its own;
// the other codes repeat the first line in the second, and an unknown code leaves both empty.
void CalcReplaceSymbolLogMessages(const ReplaceSymbolLogEntry& entry, char* first, char* second, int32_t size) {
    const char* kind = entry.fileSymbol ? "child sheet" : "library";
    const auto n = size_t(size);
    switch (entry.code) {
        case kLogSymbolUpdated:
            std::snprintf(first, n, "Updated symbol with newer version from the %s.", kind);
            std::snprintf(second, n, "Symbol \"%s\" in Sheet \"%s\"", entry.symName, entry.sheetName);
            return;
        case kLogSymbolFileMissing:
            std::snprintf(first, n, "Unable to find symbol's %s file: \"%s\"", kind, entry.libName);
            break;
        case kLogSymbolDefinitionMissing:
            std::snprintf(first, n, "Unable to find symbol definition in its referenced %s.", kind);
            break;
        default:
            first[0] = 0;
            break;
    }
    std::snprintf(second, n, "%s", first);
}

void AddReplaceSymbolLogEntry(ProjectRecord* project, SheetRecord* sheet, SymbolRecord* symbol, int32_t code) {
    if (!sheet || !symbol) return;
    LogWindowRecord* log = GetLog(project, sheet, true);
    if (!log || !gHooks.appendLogEntry) return;
    // The entry starts zeroed, so the library name stays empty unless the file is missing, the one
    // case whose message uses it.
    ReplaceSymbolLogEntry entry{};
    entry.code = code;
    entry.error = code != 0;
    entry.serial = symbol->serial;
    entry.fileSymbol = symbol->flags & kSymbolFlagFileSymbol;
    if (project) {
        SheetSpec* spec = SpecOfSheet(project, sheet);
        if (!spec) return;
        GetSheetSpecName(project, spec, entry.sheetName, sizeof entry.sheetName);
    } else {
        GetFileSpecName(&sheet->fileSpec, entry.sheetName, sizeof entry.sheetName);
        // A sheet outside a project is named by its file; one without a file name gets the
        // untitled name so that the message still names a sheet.
        if (!entry.sheetName[0]) std::snprintf(entry.sheetName, sizeof entry.sheetName, "%s", kUntitledSheetName);
    }
    SourceSymbolName(sheet, symbol, entry.symName);
    if (code == kLogSymbolFileMissing) SourceName(sheet, symbol, entry.libName);
    gHooks.appendLogEntry(log, entry);
}

// Works only on symbols already marked by UpdateSheetsSymbols, and leaves the replaced ones
// selected for that function to delete. The definition comes straight from the loaded child sheet,
// not through the item cache.
int32_t UpdateFileSymbolsFromChildSheet(SheetRecord* sheet, ProjectRecord* project, SheetRecord* child,
                                        const char* childName, bool logUpdates, bool quiet, Rect* changed) {
    if (!sheet || !child || !childName) return 0;
    int32_t count = 0;
    bool replaced = false;
    std::vector<SymbolRecord*> symbols;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        if ((s->flags & kSymbolFlagMarked) && (s->flags & kSymbolFlagFileSymbol) && !(s->flags & kSymbolFlagHandled))
            symbols.push_back(s);
    for (SymbolRecord* symbol : symbols) {
        char sub[kSymbolTextSize], name[kSymbolTextSize];
        GetSymbolSheetName(symbol, sheet->stringBlock, sub);
        if (!Same(sub, childName)) continue;
        symbol->flags |= kSymbolFlagHandled;
        SourceSymbolName(sheet, symbol, name);
        int32_t nameIndex = 0;
        FileSymbolEntry* entry = FindNamedFileSymbol(child, name, &nameIndex);
        if (!entry || !entry->item) {
            if (!quiet) {
                AddReplaceSymbolLogEntry(project, sheet, symbol, kLogSymbolDefinitionMissing);
                ++count;
            }
            continue;
        }
        // The stamp is read from the flattened item, so a symbol that is already up to date costs
        // no inflating and makes no log entry.
        const int32_t stamp = GetFlattenedLibraryItemTimestamp(entry->item);
        if (stamp == symbol->changeTime) continue;
        LibraryItem* item = nullptr;
        if (InflateLibraryItem(entry->item, &item, true) != 0 || !item) continue;
        char fileName[kFileSpecNameCapacity];
        GetFileSpecName(&child->fileSpec, fileName, sizeof fileName);
        SymbolSelection selection{};
        // The selection only points at the inflated item and the local file name, so both must
        // outlive the replacement. The item belongs to this loop and is destroyed right after it.
        selection.item = item;
        selection.nameIndex = nameIndex;
        selection.symbolIndex = symbol->component ? symbol->kind.comp.symbol : 0;
        // The alternate drawing is asked for only if the new definition has one for this part; a
        // symbol that showed it otherwise gets the first drawing.
        selection.alternate = (symbol->flags & kSymbolFlagSecondMap) && GetLibSymbolData(item, selection.symbolIndex, 1);
        selection.sourceName = fileName;
        selection.timeStamp = stamp;
        if (ReplaceFromSelection(sheet, project, symbol, selection, logUpdates, 17, changed, &count)) replaced = true;
        DestroyLibraryItem(item);
    }
    // The project hierarchy is told once after all symbols, and only if at least one was really
    // replaced.
    if (replaced && project) {
        if (const auto& place = GetSymbolPlaceHooks(); place.updateProjectHierarchy)
            place.updateProjectHierarchy(project, kHierarchySymbolsChanged);
    }
    return count;
}

int32_t UpdateSheetsSymbols(SheetRecord* sheet, ProjectRecord* project, bool force, bool selectedOnly,
                            bool childSymbolsOnly, bool logUpdates, bool quiet, uint32_t options) {
    if (!sheet) return 0;
    // Only a windowed sheet without a project has its log finished here.
    LogWindowRecord* ownLog = !project && sheet->window ? GetLog(nullptr, sheet, true) : nullptr;
    int32_t count = 0;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        // Flags left by an earlier run are cleared on every symbol first; a leftover handled flag
        // would make this run skip the symbol.
        s->flags &= ~(kSymbolFlagHandled | kSymbolFlagMarked);
        char source[kSymbolTextSize];
        SourceName(sheet, s, source);
        const bool childSymbol = s->flags & kSymbolFlagFileSymbol;
        // Needs a nonzero change time and a source name, and takes either child-sheet symbols or
        // library symbols in one run, never both. The selected flag is read here, so this loop
        // must come before the selection is cleared.
        if ((!selectedOnly || (s->flags & kSymbolFlagSelected)) && s->changeTime && source[0] && IsReplaceable(s) &&
            childSymbol == childSymbolsOnly)
            s->flags |= kSymbolFlagMarked;
    }
    // From here on, selected means replaced and due for deletion. Without this, the final deletion
    // would also remove what the user had selected.
    ClearDrawingSelection(sheet);
    Rect changed;
    VXSetEmptyRect(&changed);
    {
        CacheSelectionScope keep;
        // Each pass takes the first symbol not yet handled and deals with its whole source. With
        // symbols from libraries A, B, A, the first pass handles the first and third, the second
        // pass the second, and the third symbol is skipped.
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
            if (!(s->flags & kSymbolFlagMarked) || (s->flags & kSymbolFlagHandled)) continue;
            char source[kSymbolTextSize], name[kSymbolTextSize];
            SourceName(sheet, s, source);
            SourceSymbolName(sheet, s, name);
            if (s->flags & kSymbolFlagFileSymbol) {
                SheetSpec* spec = project ? GetNamedSheetSpec(project, source, nullptr) : nullptr;
                SheetRecord* child = spec ? StoreGetLoadedSheet(project, spec) : nullptr;
                // A child sheet in memory is read directly. If it is not loaded, its name is
                // looked up among the library files below, like any other source.
                if (child) {
                    count += UpdateFileSymbolsFromChildSheet(sheet, project, child, source, logUpdates, quiet, &changed);
                    s->flags |= kSymbolFlagHandled;
                    continue;
                }
            }
            int32_t fileIndex = -1, itemIndex = -1;
            if (!LocateLibraryFileItem(source, name, &fileIndex, &itemIndex)) {
                // A file of that name that lacks the item: its update logs the missing item.
                fileIndex = -1;
                for (int32_t i = 0; i < CountLibraryFiles(kLibFilesAll) && fileIndex < 0; ++i) {
                    char fileName[kFileSpecNameCapacity];
                    if (GetIndexedLibFileName(kLibFilesAll, i, fileName) && Same(fileName, source)) fileIndex = i;
                }
            }
            if (fileIndex < 0) {
                if (!quiet) {
                    FileSpec file;
                    SheetSpec* spec = project ? GetNamedSheetSpec(project, source, nullptr) : nullptr;
                    // Tells the two messages apart: if the project has a sheet of that name whose
                    // file can be found, only the definition is missing; otherwise the file is.
                    const bool sheetExists = spec && ResolveSheetSpecFile(project, spec, &file, nullptr);
                    AddReplaceSymbolLogEntry(project, sheet, s,
                                             sheetExists ? kLogSymbolDefinitionMissing : kLogSymbolFileMissing);
                    ++count;
                }
                s->flags |= kSymbolFlagHandled;
                continue;
            }
            count += UpdateFromLibrary(sheet, project, force, fileIndex, source, logUpdates, quiet, options, &changed);
            s->flags |= kSymbolFlagHandled;
        }
    }
    if (sheet->window && !VXEmptyRect(&changed)) InvalSheetView(sheet, &changed);
    // Removes the replaced symbols, and must wait until the loops are done, since they step on
    // through the old symbols' next links.
    DeleteSheetSelection(sheet, 0, false, false);
    if (!project && ownLog) FinishLog(ownLog);
    // Only a run over child-sheet symbols settles this mark; a library update leaves it set.
    if (childSymbolsOnly) sheet->modifiedFlags &= ~kSheetModifiedChildSymbols;
    return count;
}

int32_t UpdateProjectsLibrarySymbols(ProjectRecord* project, bool force, uint32_t options, bool selectedSheetsOnly) {
    if (!project) return 0;
    LogWindowRecord* log = GetLog(project, nullptr, true);
    int32_t count = 0;
    // The specs are gathered before any sheet is loaded or shown. A sheet absent from the
    // hierarchy is skipped, but with no hierarchy all are taken, unless only selected sheets are
    // wanted, in which case none is.
    std::vector<SheetSpec*> specs;
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec;
         spec = static_cast<SheetSpec*>(LLGetNext(project->sheetSpecs, spec))) {
        if (selectedSheetsOnly) {
            if (project->hierarchy && HasSelectedNode(project->hierarchy->first, spec)) specs.push_back(spec);
        } else if (GetSheetNodeUsingSheetSpec(project, spec) || !project->hierarchy) {
            specs.push_back(spec);
        }
    }
    for (SheetSpec* spec : specs) {
        // A sheet that is already loaded is updated where it is, and is neither saved nor released
        // here.
        if (SheetRecord* open = StoreGetLoadedSheet(project, spec)) {
            count += UpdateSheetsSymbols(open, project, force, false, false, true, false, options);
            continue;
        }
        SheetRecord* sheet = nullptr;
        if (StoreLoadSheet(project, spec, &sheet) != 0) continue;
        const uint8_t before = sheet->modifiedFlags;
        // The flags are zeroed so that whatever is set afterwards comes from this update, and the
        // old bits are then added back. Starting with 4, an update that sets 1 gives modified and
        // 5; one that sets nothing gives unmodified and 4 again.
        sheet->modifiedFlags = 0;
        count += UpdateSheetsSymbols(sheet, project, force, false, false, true, false, options);
        const bool modified = sheet->modifiedFlags != 0;
        sheet->modifiedFlags |= before;
        // A sheet that was not open and changed is shown in a window of its own, which takes it
        // over; when no window can be made it is saved here, and a failed save is told, not
        // dropped with it.
        if (modified && ShowSheetInWindow(sheet)) continue;
        if (modified) VXErrorReport(StoreSaveSheet(sheet));
        StoreReleaseSheet(sheet);
    }
    FinishLog(log);
    return count;
}

// ---- Child-sheet symbols ----

bool DoesSheetContainChildSymbolFromSheet(SheetRecord* sheet, SheetRecord* child) {
    // A sheet never counts as containing itself, and the child must have a spec in the sheet's
    // project. The match is by name, the child's file name against each symbol's sub-sheet name.
    if (!sheet || !child || sheet == child || !sheet->project) return false;
    if (!SpecOfSheet(sheet->project, child)) return false;
    char childName[kFileSpecNameCapacity];
    GetFileSpecName(&child->fileSpec, childName, sizeof childName);
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        if (!(s->flags & kSymbolFlagFileSymbol)) continue;
        char sub[kSymbolTextSize];
        GetSymbolSheetName(s, sheet->stringBlock, sub);
        if (Same(sub, childName)) return true;
    }
    return false;
}

// The sheet's bit and the global flag belong together: UpdateSheetsWithDirtyChildSymbols returns
// at once when the global flag is off, whatever the sheets' bits say.
void MarkSheetAsHavingDirtyChildSymbols(SheetRecord* sheet) {
    if (!sheet) return;
    sheet->modifiedFlags |= kSheetModifiedChildSymbols;
    gSheetsHaveDirtyChildSymbols = true;
}

// Only marks the sheets, leaving the work to a later call;
// UpdateSheetsContainingChildSymbolFromSheet updates them at once.
void MarkSheetsContainingChildSymbolFromSheet(SheetRecord* child) {
    for (SheetRecord* sheet : VisibleSheets())
        if (DoesSheetContainChildSymbolFromSheet(sheet, child)) MarkSheetAsHavingDirtyChildSymbols(sheet);
}

void UpdateSheetsContainingChildSymbolFromSheet(SheetRecord* child) {
    if (!child || !child->fileSpec.name[0]) return;
    CacheSelectionScope keep;
    ProjectRecord* libraryProject = GetLibFilesProject();
    for (SheetRecord* sheet : VisibleSheets())
        if (DoesSheetContainChildSymbolFromSheet(sheet, child)) ChildUpdateOfOpenSheet(sheet);
    // Done before the scope ends, so the saved file and item are chosen again with the former
    // project's library files back in use.
    SetLibFilesProject(libraryProject, false);
}

void UpdateSheetsWithDirtyChildSymbols() {
    if (!gSheetsHaveDirtyChildSymbols) return;
    CacheSelectionScope keep;
    ProjectRecord* libraryProject = GetLibFilesProject();
    for (SheetRecord* sheet : VisibleSheets()) {
        if (!(sheet->modifiedFlags & kSheetModifiedChildSymbols)) continue;
        if (sheet->project) ChildUpdateOfOpenSheet(sheet);
        // Needed for a sheet without a project, which is not updated and would otherwise keep its
        // mark.
        sheet->modifiedFlags &= ~kSheetModifiedChildSymbols;
    }
    SetLibFilesProject(libraryProject, false);
    gSheetsHaveDirtyChildSymbols = false;
}

OSStatus UpdateDirtyChildSymbolsInSheet(SheetRecord* sheet, bool logUpdates, bool quiet) {
    if (!sheet) return status::kParamErr;
    bool hasChildSymbols = false;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s && !hasChildSymbols; s = s->next)
        hasChildSymbols = s->flags & kSymbolFlagFileSymbol;
    // Without a project, a hierarchy context or a child-sheet symbol there is nothing to update
    // from, so the mark is dropped and the call succeeds.
    if (!sheet->project || !sheet->hierarchyContext || !hasChildSymbols) {
        sheet->modifiedFlags &= ~kSheetModifiedChildSymbols;
        return 0;
    }
    // The sheet's serial counter serves as the sign of change: if it has moved during the run, new
    // items were numbered and the hierarchy is brought up to date.
    const uint32_t serial = sheet->stored.nextSerial;
    UpdateSheetsSymbols(sheet, sheet->project, false, false, true, logUpdates, quiet, 17);
    if (sheet->stored.nextSerial != serial)
        if (const auto& place = GetSymbolPlaceHooks(); place.updateProjectHierarchy)
            place.updateProjectHierarchy(sheet->project, kHierarchySymbolsChanged);
    return 0;
}

// ---- Commands ----

void ReplaceSelectedSymbols(SheetRecord* sheet) {
    if (!sheet) return;
    std::vector<SymbolRecord*> marked;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        s->flags &= ~kSymbolFlagMarked;
        if ((s->flags & kSymbolFlagSelected) && IsReplaceable(s)) {
            s->flags |= kSymbolFlagMarked;
            marked.push_back(s);
        }
    }
    if (marked.empty()) return;
    // The selection is still untouched here, so cancelling the dialog leaves the sheet as the user
    // had it.
    if (!BrowsePartsDialog(kReplacementPartTitle, false, -1, nullptr, nullptr)) return;
    SymbolSelection selection{};
    if (!ItemCacheSelection(&selection)) return;
    // As in the update run, the selection is emptied and then filled with the replaced symbols
    // only. One that could not be replaced stays on the sheet, unselected.
    ClearDrawingSelection(sheet);
    Rect changed;
    VXSetEmptyRect(&changed);
    for (SymbolRecord* symbol : marked) {
        symbol->flags &= ~kSymbolFlagMarked;
        if (ReplaceSymbol(sheet, symbol, &selection, symbol->flags & kSymbolFlagSubSheet,
                          symbol->flags & kSymbolFlagFileSymbol, 0, &changed)) {
            symbol->flags |= kSymbolFlagSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kSymbol, symbol);
        }
    }
    if (sheet->window && !VXEmptyRect(&changed)) InvalSheetView(sheet, &changed);
    DeleteSheetSelection(sheet, 0, false, false);
}

// From a sheet window the choice falls on the selected symbols, or on the sheet when none is
// selected. From the project window the sheet scope stands for the sheets selected in the tree,
// and without a tree selection the whole project is chosen.
UpdateSymbolsDialogState SetupUpdateSymbolsDialog(bool fromProjectWindow, bool hasProject, bool symbolsSelected,
                                                  bool treeHasSelection) {
    UpdateSymbolsDialogState state{};
    for (bool& e : state.enabled) e = true;
    if (!fromProjectWindow) {
        if (!hasProject) state.enabled[kUpdateScopeProject] = false;
        state.scope = kUpdateScopeSelected;
        if (!symbolsSelected) {
            state.enabled[kUpdateScopeSelected] = false;
            state.scope = kUpdateScopeSheet;
        }
        return state;
    }
    state.projectSheetsText = true;
    state.enabled[kUpdateScopeSelected] = false;
    if (treeHasSelection) {
        state.scope = kUpdateScopeSheet;
    } else {
        state.enabled[kUpdateScopeSheet] = false;
        state.scope = kUpdateScopeProject;
    }
    return state;
}

int32_t RunUpdatePartSymbols(SheetRecord* sheet, ProjectRecord* project, const UpdateSymbolsChoice& choice) {
    int32_t count = 0;
    const uint32_t options = uint32_t(choice.attributeMode) & kPlaceAttributeModeMask;
    {
        CacheSelectionScope keep;
        if (project && !sheet) SetLibFilesProject(project, false);
        // The order of the tests matters. Sheet scope without a sheet means the sheets selected in
        // the project tree; project scope without a project falls through to the given sheet.
        if (choice.scope == kUpdateScopeProject && project) {
            count = UpdateProjectsLibrarySymbols(project, choice.force, options, false);
        } else if (choice.scope == kUpdateScopeSheet && !sheet && project) {
            count = UpdateProjectsLibrarySymbols(project, choice.force, options, true);
        } else if (sheet) {
            count = UpdateSheetsSymbols(sheet, project, choice.force, choice.scope == kUpdateScopeSelected, false, true,
                                        false, options);
        }
    }
    // Asks for an existing log without making one. The message appears only if nothing was counted
    // and the log has no entries, and by then the browser's library choice has been restored.
    LogWindowRecord* log = GetLog(project, sheet, false);
    if (count == 0 && CountEntries(log) == 0 && gHooks.message) gHooks.message(kNoSymbolsUpdatedMessage);
    return count;
}

// ---- Saving a sheet ----

void TidyEditedSheetForSave(SheetRecord* sheet) {
    // File symbols are synchronized first, then outdated child symbols are replaced, and the
    // general tidying comes last so that it sees the final symbols.
    SynchronizeSheetsFileSymbols(sheet, true);
    if (sheet->modifiedFlags & kSheetModifiedChildSymbols)
        VXErrorReport(UpdateDirtyChildSymbolsInSheet(sheet, false, false));
    TidySheetForSave(sheet);
}

// Passes the saved sheet's symbols on to visible sheets that use them. They are found by the
// sheet's file name, so an unnamed sheet updates none.
void AfterSheetSave(SheetRecord* sheet) {
    UpdateSheetsContainingChildSymbolFromSheet(sheet);
    (void)UpdateProjectLibraryListsForSheet(sheet);
}

}  // namespace plexa
