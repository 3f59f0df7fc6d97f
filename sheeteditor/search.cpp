// Search and replace: the global search record, matching, the walk over sheets and instances,
// showing hits and changing the found item.
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/signalinfo.h"
#include "sheeteditor/search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/fieldexpand.h"
#include "model/modelhooks.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/sheetstrings.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/waitcursor.h"
#include "model/wires.h"
#include "files/sheetsave.h"
#include "graphics/colors.h"
#include "graphics/grafprocs.h"
#include "graphics/grafprocs_ui.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/propertynames.h"
#include "sheeteditor/projectsettings.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/floatingwire.h"
#include "sheeteditor/wiretracking.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Finds symbols, signals or texts by the criteria of a SearchRecord and rewrites them. The record
// is a resumable cursor: SearchForItem goes on from the last position, crosses to further sheets
// through GetNextSheet, and selects or flashes the hit in its window. ApplyChange works on what is
// selected or flashing in the front sheet, not on the cursor, so a hit must be shown before it can
// be changed; Change All is a loop of those two calls. The dialog's controls are copied into the
// record before a command runs, and changed controls reset the position.
SearchLogHooks gLogHooks;

// The search dialog: one for the program, a window of the window list, with the window that was
// in front when it was activated (the dialog's front sheet is that window's sheet) and its tab.
struct SearchDialogState {
    VXWindowRecordTag* dialog = nullptr;
    // An id, not a pointer, because the window can be closed while the dialog is up; a lookup by
    // id then finds nothing. 0 means no window.
    int32_t frontWindowID = 0;
    // The tab numbers are the same values as the search kinds, so this is also what
    // CollectSearchParams stores as the kind.
    int16_t shownTab = 0;
};
SearchDialogState gDialog;

// The record keeps the entry in any case; the hook gets it only while a report target is set,
// which DoSearchReplaceCommand does for the length of a Change All.
void Report(SearchRecord* lv, const ChangeDataLogEntry& entry) {
    lv->log.push_back(entry);
    if (gLogHooks.append && (lv->reportProject || lv->reportSheet)) gLogHooks.append(lv->reportProject, lv->reportSheet, entry);
}

// Counted in bytes without the terminator.
constexpr int32_t kReplacementBytes = 254;

// Works byte by byte and keeps the length, so an offset found in the uppercase copy is valid in
// the original text too. The cast to unsigned char keeps bytes above 127 within the range toupper
// accepts.
std::string Upper(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares addresses and does not read the item, so it can be asked about a remembered pointer
// whose item may have been deleted since.
template <typename T>
bool InList(LinkListHeader* list, const T* item) {
    if (!item) return false;
    for (void* p = LLFirst(list); p; p = LLGetNext(list, p))
        if (p == item) return true;
    return false;
}

bool SignalInList(LinkListHeader* list, SignalHandle signal) {
    if (!signal) return false;
    for (auto s = static_cast<SignalHandle>(LLFirst(list)); s; s = static_cast<SignalHandle>(LLGetNext(list, s)))
        if (s == signal) return true;
    return false;
}

// Looks the address up in the list of open projects without reading the project itself. Null is
// not in the list and gives false.
bool IsProjectOpen(ProjectRecord* project) {
    for (ProjectRecord* p = gProjectList; p; p = p->next)
        if (p == project) return true;
    return false;
}

// The front window other than the search dialog.
VXWindowRecordTag* WindowBehindDialog() {
    // Relies on the windows coming front to back: the first visible one that is not the dialog is
    // the one just behind it.
    for (VXWindowRecordTag* window : VXTopLevelWindows())
        if (window != gDialog.dialog && VXIsWindowVisible(window, false)) return window;
    return nullptr;
}

// The sheet of the front window; while the search dialog is in front, the sheet of the window
// that was in front when it was activated.
SheetRecord* FrontSheet() {
    VXWindowRecordTag* window = FrontSheetWindow();
    // The remembered window is used only when no sheet window is in front and the dialog is the
    // key window or the topmost one.
    if (!window && gDialog.dialog) {
        const std::vector<VXWindowRecordTag*> windows = VXTopLevelWindows();
        if (IsSearchWindowActive() || (!windows.empty() && windows.front() == gDialog.dialog)) {
            VXWindowRecordTag* before = VXGetWindowFromId(gDialog.frontWindowID);
            // The id was noted earlier, so the window must still exist, be a sheet window and be
            // visible before it counts.
            if (before && before->typeID == kSheetWindowKind && VXIsWindowVisible(before, false)) window = before;
        }
    }
    return window ? SheetOfWindow(window) : nullptr;
}

// The dialog comes to the front: the window it covers is the one its front-sheet scope means.
void RememberFrontWindow() {
    VXWindowRecordTag* window = WindowBehindDialog();
    gDialog.frontWindowID = window ? window->windowID : 0;
}

std::string SheetName(SheetRecord* sheet) {
    if (!sheet) return "Untitled";
    char name[kFileSpecNameCapacity] = {};
    GetFileSpecName(&sheet->fileSpec, name, sizeof name);
    return name[0] ? name : "Untitled";
}

// The designator shown in the search's instance (the sheet's own outside a project).
std::string SearchDesignator(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol) {
    char text[kSymbolTextSize] = {};
    const StringBlock block = sheet->stringBlock;
    if (symbol->component || (symbol->flags & kSymbolFlagSheet)) {
        // Stays negative when no annotation gives a slot; the suffix below is then left off.
        int32_t slot = -1;
        // The instance's annotation applies only to the sheet the search stands on. Any other
        // sheet, or a search outside a project, uses the annotation kept in the sheet.
        if (lv && lv->project && lv->instance && lv->sheet == sheet)
            slot = GetInstanceAnnotation(lv->project, lv->instance, symbol->serial, text);
        else
            slot = GetSymbolAnnotation(sheet, symbol->serial, text);
        // A symbol without an annotation gets the default designator if it has a component. A
        // sheet symbol gives an empty string here.
        if (!text[0]) {
            if (symbol->component) GetDefaultCompRefDes(symbol->component, symbol->kind.comp.symbol, block, false, text);
            return text;
        }
        // The slot suffix is added only for components of two or more sections, so the text
        // searched is the full designator with its suffix.
        if (symbol->component && symbol->component->sectionCount >= 2 && slot >= 0)
            AppendRefDesSuffix(symbol->component, slot, block, text);
        return text;
    }
    // What is left has neither a component nor a sheet. A port gives an empty string, and an empty
    // value does not match in any mode.
    if (!(symbol->flags & kSymbolFlagPort)) GetSymbolRefName(symbol, block, text);
    return text;
}

// Chooses between instance and sheet in the same way as SearchDesignator, so the designator and
// the slot come from one annotation. Callers treat a negative result as no slot.
int32_t SymbolSlot(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol) {
    char text[kSymbolTextSize] = {};
    if (lv && lv->project && lv->instance && lv->sheet == sheet)
        return GetInstanceAnnotation(lv->project, lv->instance, symbol->serial, text);
    return GetSymbolAnnotation(sheet, symbol->serial, text);
}

// A ticked row with an empty find text does not count, otherwise "contains" would accept every
// value.
bool RowEnabled(SearchRecord* lv, int32_t row) {
    const SearchCriteria& c = lv->criteria;
    return c.findEnabled[row] && !c.find[row].empty();
}

void ShowMessage(SearchRecord* lv, const std::string& text) {
    lv->lastMessage = text;
    VXDisplayMessage(text.c_str());
}

}  // namespace

// ---- The record ----

void SetSearchLogHooks(const SearchLogHooks& hooks) { gLogHooks = hooks; }
const SearchLogHooks& GetSearchLogHooks() { return gLogHooks; }

// The search that a command or the dialog acts on: the chosen project's while the scope chosen is
// a project, else the front sheet window's (the record without a project serves while none is in
// front).
SearchRecord* CurrentSearch() {
    // While a project is chosen its record wins even with a sheet window in front. The dialog, the
    // menu and the commands all come through here, so they act on the same record.
    SearchRecord* projectSearch = ProjectSearch();
    if (projectSearch->scope == kScopeProject && projectSearch->project) return projectSearch;
    SheetRecord* sheet = FrontSheet();
    return sheet ? &SheetEditStateOf(sheet)->search : projectSearch;
}

// ---- Matching ----

bool StringSatisfies(SearchRecord* lv, const char* text, int32_t row, int32_t* start, int32_t* length) {
    // Upper and lower case are treated alike. start and length tell the part of the text that
    // matched; RowReplacement uses them for the three partial modes, where the rest of the text is
    // kept.
    const std::string value = Upper(text);
    const std::string find = Upper(lv->criteria.find[row].c_str());
    const size_t at = value.find(find);
    const bool occurs = at != std::string::npos;
    // A find at offset 0 with equal sizes means the two texts are the same.
    const bool is = occurs && at == 0 && value.size() == find.size();
    *start = occurs ? int32_t(at) : 0;
    *length = int32_t(find.size());
    switch (lv->criteria.match[row]) {
        case kMatchIs: return is;
        case kMatchContains: return occurs;
        case kMatchBegins: return occurs && at == 0;
        case kMatchEnds: {
            // A true suffix test: the last occurrence may be the one at the end.
            const bool ends = value.size() >= find.size() &&
                              value.compare(value.size() - find.size(), find.size(), find) == 0;
            // In "R12R1" the first "R1" is at 0, but the one that makes "ends with" true is at 5 -
            // 2 = 3. Without this correction a replacement would change the beginning of the text.
            if (ends) *start = int32_t(value.size() - find.size());
            return ends;
        }
        // A negated match has no part to point at, so the whole text is given as the matched part.
        case kMatchIsNot: *length = int32_t(value.size()); *start = 0; return !is;
        case kMatchNotContains: *length = int32_t(value.size()); *start = 0; return !occurs;
        default: return false;
    }
}

// An empty result stands for a property the symbol does not have, such as the slot of a component
// with a single section, as well as for one that is empty. IsSymbolPropertyMatch treats both as no
// match.
std::string GetSymbolSearchProperty(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, int32_t row) {
    char text[kSymbolTextSize] = {};
    const StringBlock block = sheet->stringBlock;
    switch (row) {
        case kRowDesignator: return SearchDesignator(lv, sheet, symbol);
        case kRowPartName:
            if (symbol->flags & kSymbolFlagSheet) return {};
            GetSymbolName(symbol, block, text);
            return text;
        case kRowSlot: {
            ComponentRecord* component = symbol->component;
            if (!component || component->sectionCount < 2) return {};
            const int32_t slot = SymbolSlot(lv, sheet, symbol);
            // A symbol without a slot has no suffix to compare.
            if (slot < 0) return {};
            if (ComponentSection* section = GetCompSection(component, slot)) GetCompSectionSuffix(section, block, text);
            return text;
        }
        case kRowPackage:
            if (!symbol->component) return {};
            GetCompPackageName(symbol->component, block, symbol->kind.comp.package, text);
            return text;
        default: {
            // Module ports and sheet symbols give no attributes to the search.
            if (symbol->flags & (kSymbolFlagModulePort | kSymbolFlagSheet)) return {};
            // The attribute rows come after the fixed ones, so row kRowAttr0 reads the first name.
            // A row whose name is empty has nothing to look up.
            const std::string& name = lv->criteria.attributeName[row - kRowAttr0];
            if (name.empty()) return {};
            const int16_t index = GetSymbolAttribute(symbol, block, name.c_str(), text);
            // Bit 15 set in the result means the attribute was not found; the buffer is then
            // ignored.
            return index & 0x8000 ? std::string() : std::string(text);
        }
    }
}

bool IsSymbolPropertyMatch(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, int32_t row, std::string* text,
                           int32_t* start, int32_t* length) {
    *text = GetSymbolSearchProperty(lv, sheet, symbol, row);
    *start = *length = 0;
    // Tested before the mode is looked at, so "is not" and "not contains" also pass over symbols
    // that lack the property.
    if (text->empty()) return false;
    return StringSatisfies(lv, text->c_str(), row, start, length);
}

bool IsSignalPropertyMatch(SearchRecord* lv, SheetRecord* sheet, SignalHandle signal, int32_t row, std::string* text,
                           int32_t* start, int32_t* length) {
    char value[kSignalNameSize > kSymbolTextSize ? kSignalNameSize : kSymbolTextSize] = {};
    // Row 0 is the signal's name, and rows 1 to 3 use attribute names 0 to 2.
    if (row == 0) {
        GetSignalName(signal, sheet->stringBlock, value);
    } else {
        const std::string& name = lv->criteria.attributeName[row - 1];
        // An attribute that is not found leaves an empty value, which the test below turns into no
        // match.
        if (!name.empty() && (GetSignalAttribute(signal, sheet->stringBlock, name.c_str(), value) & 0x8000)) value[0] = 0;
    }
    *text = value;
    *start = *length = 0;
    // As with symbols, an empty value fails in every mode, the negated ones included.
    if (text->empty()) return false;
    return StringSatisfies(lv, value, row, start, length);
}

// ---- The walk over sheets ----

bool GetNextSearchSheet(SearchRecord* lv, ProjectRecord* project, bool first) {
    // The project may have been closed between two searches. The record then falls back to the
    // front sheet's scope and drops the pointer, so it is not read again.
    if (!IsProjectOpen(project)) {
        lv->scope = kScopeFrontSheet;
        lv->project = nullptr;
        return false;
    }
    SheetSpec* spec = nullptr;
    SheetNode* node = nullptr;
    // With stepping by instance the walk stays on one sheet until the tree has no further node for
    // it, and only then looks for the next sheet.
    if (!first && lv->stepInstances && lv->node && project->hierarchy) {
        // The next instance of the same sheet in tree order.
        for (SheetNode* n = NextSheetNode(project->hierarchy, lv->node); n; n = NextSheetNode(project->hierarchy, n))
            if (n->sheetSpec == lv->node->sheetSpec) {
                spec = n->sheetSpec;
                node = n;
                break;
            }
    }
    // Take a tree that lists the sheets A, B, A, C. One visit for each sheet gives A, B, C.
    // Stepping instances gives both nodes of A, then B, then C, since the search below starts
    // after the sheet of the last node, wherever that node stood.
    if (!spec && project->hierarchy) {
        // The sheets in the order the tree first shows them, each at its first node.
        SheetSpec* after = first ? nullptr : (lv->node ? lv->node->sheetSpec : nullptr);
        // Without a node there is no place to go on from, so the walk ends instead of starting
        // over.
        if (!first && !after) return false;
        bool passed = first;
        // Lists the sheets already met, so that a later node of the same sheet is not taken for a
        // new sheet.
        std::vector<SheetSpec*> seen;
        for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
            SheetSpec* s = n->sheetSpec;
            if (!s || std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
            seen.push_back(s);
            // The sheets up to and including the last one visited are passed over; the sheet after
            // it is the first candidate.
            if (!passed) {
                passed = s == after;
                continue;
            }
            FileSpec file{};
            bool cancelled = false;
            // A sheet whose file cannot be resolved is left out, and the walk tries the one after
            // it.
            if (!ResolveSheetSpecFile(project, s, &file, &cancelled)) continue;
            spec = s;
            node = n;
            break;
        }
    }
    // The sheet that was loaded just for the search is given back before another is loaded, so the
    // record holds one such sheet at most.
    SearchReleaseLoadedSheet(lv);
    if (!spec) return false;
    SheetRecord* sheet = StoreGetLoadedSheet(project, spec);
    const bool wasOpen = sheet != nullptr;
    if (!sheet) {
        if (const OSStatus st = StoreLoadSheet(project, spec, &sheet)) {
            VXErrorReport(st);
            return false;
        }
        // Marks the sheet as held by the search alone. BringSheetForward clears the mark when a
        // window takes the sheet over; otherwise the next step or the end of the walk releases it.
        lv->loadedSheet = sheet;
    }
    SheetInstance* instance = RetrieveSheetInstance(project, node, true);
    // A sheet already open in this project keeps the instance its window shows while the search
    // merely reads it. ShowFoundSymbol changes the context once there is a hit to show.
    if (!wasOpen || sheet->project != project) VXErrorReport(SetSheetContext(sheet, project, instance, false));
    lv->sheet = sheet;
    lv->node = node;
    lv->instance = instance;
    return true;
}

bool GetNextSheet(SearchRecord* lv) {
    // Taken before the position is cleared, because a missing sheet is how the walk knows that it
    // has not begun.
    const bool first = lv->sheet == nullptr;
    SearchClearPosition(lv);
    if (lv->scope == kScopeProject && lv->project) {
        if (GetNextSearchSheet(lv, lv->project, first)) return true;
        SearchReleaseLoadedSheet(lv);
        // With the sheet, node and instance cleared at the end, the next Find starts again at the
        // first sheet.
        lv->sheet = nullptr;
        lv->node = nullptr;
        lv->instance = nullptr;
        return false;
    }
    // The front sheet's scope has one sheet, so the second request ends the walk and clears the
    // sheet, which makes the following search begin anew.
    if (!first) {
        lv->sheet = nullptr;
        return false;
    }
    SheetRecord* sheet = FrontSheet();
    if (!sheet) return false;
    lv->sheet = sheet;
    // Designators are compared as the window shows them, in the instance the sheet is currently
    // set to.
    lv->instance = sheet->hierarchyContext;
    lv->node = nullptr;
    return true;
}

// The current sheet, moving on to the next one when the position is used up.
static bool StartSheetIfNeeded(SearchRecord* lv) {
    // sheetStarted tells a sheet being walked from one merely set. Callers loop back to this after
    // GetNextSheet, which has then already supplied the sheet, so it is not asked for again.
    if (lv->sheet && lv->sheetStarted) return true;
    if (!lv->sheet && !GetNextSheet(lv)) return false;
    lv->sheetStarted = true;
    return true;
}

namespace {

// The item to go on with in a list: the remembered one while it is still a member, the first
// one when the walk starts, else none (the list is done).
template <typename T>
T* NextOfList(SearchRecord* lv, LinkListHeader* list, T* remembered) {
    // A null remembered item can mean that the walk has not begun or that it has passed the last
    // item; listStarted tells the two apart.
    if (!lv->listStarted) {
        lv->listStarted = true;
        return static_cast<T*>(LLFirst(list));
    }
    // The sheet can be edited between two searches, so the remembered item is looked up in the
    // list before it is followed.
    return remembered && InList(list, remembered) ? remembered : nullptr;
}

template <typename Row>
bool EveryEnabledRowMatches(SearchRecord* lv, int32_t rows, Row matches) {
    // Rows combine as "and". With no usable row the answer stays false, so empty criteria find
    // nothing instead of everything.
    bool any = false;
    for (int32_t row = 0; row < rows; ++row) {
        if (!RowEnabled(lv, row)) continue;
        if (!matches(row)) return false;
        any = true;
    }
    return any;
}

}  // namespace

// Returns one hit for each call and keeps its place in nextSymbol. After a hit on the last symbol
// nextSymbol is null while the list counts as started, so the next call skips the loop and moves
// on to the next sheet.
SymbolRecord* SymbolListSearch(SearchRecord* lv) {
    for (;;) {
        if (!StartSheetIfNeeded(lv)) return nullptr;
        SheetRecord* sheet = lv->sheet;
        for (SymbolRecord* symbol = NextOfList(lv, sheet->symbolList, lv->nextSymbol); symbol; symbol = symbol->next) {
            ModelWaitCursor();
            // Stored before the test, so the next call starts after this symbol whether or not it
            // is a hit, and whatever a change does to it meanwhile.
            lv->nextSymbol = symbol->next;
            const bool hit = EveryEnabledRowMatches(lv, kSearchRows, [&](int32_t row) {
                std::string text;
                int32_t start = 0, length = 0;
                return IsSymbolPropertyMatch(lv, sheet, symbol, row, &text, &start, &length);
            });
            if (hit) return symbol;
        }
        lv->nextSymbol = nullptr;
        if (!GetNextSheet(lv)) return nullptr;
    }
}

SignalHandle SignalListSearch(SearchRecord* lv, WireHandle* wire) {
    *wire = nullptr;
    for (;;) {
        if (!StartSheetIfNeeded(lv)) return nullptr;
        SheetRecord* sheet = lv->sheet;
        // Clears the highlight of the previous hit before the walk goes on.
        ClearSignalHilite(sheet, nullptr);
        // A handle points to a record pointer, so the list's element type for the template is
        // SignalRecord*, which makes the result a SignalHandle.
        for (SignalHandle handle = NextOfList<SignalRecord*>(lv, sheet->signalList, lv->signal); handle;
             handle = static_cast<SignalHandle>(LLGetNext(sheet->signalList, handle))) {
            ModelWaitCursor();
            // In this mode the text rows are not consulted: a wire with a free end is the hit, and
            // its signal is returned with it.
            if (lv->criteria.unterminatedWires) {
                WireList wires = (*handle)->wires;
                WireHandle w = lv->signal == handle && lv->nextWire && InList(wires, lv->nextWire)
                                   ? lv->nextWire
                                   : static_cast<WireHandle>(LLFirst(wires));
                lv->signal = handle;
                for (; w; w = static_cast<WireHandle>(LLGetNext(wires, w))) {
                    // One free end is enough. Wires with a corner count of 0 are passed over.
                    if ((*w)->cornerCount == 0 || (!IsWireEndFree((*w)->end0) && !IsWireEndFree((*w)->end1))) continue;
                    lv->nextWire = static_cast<WireHandle>(LLGetNext(wires, w));
                    *wire = w;
                    return handle;
                }
                lv->nextWire = nullptr;
                continue;
            }
            lv->signal = handle;
            lv->nextWire = nullptr;
            auto next = static_cast<SignalHandle>(LLGetNext(sheet->signalList, handle));
            // Four rows: the signal's name and three attributes.
            const bool hit = EveryEnabledRowMatches(lv, 4, [&](int32_t row) {
                std::string text;
                int32_t start = 0, length = 0;
                return IsSignalPropertyMatch(lv, sheet, handle, row, &text, &start, &length);
            });
            lv->signal = next;
            if (hit) return handle;
        }
        lv->signal = nullptr;
        if (!GetNextSheet(lv)) return nullptr;
    }
}

namespace {

// The text class of a text element, -1 for texts the search skips.
int32_t TextClass(const TextRecord* text) {
    // The result is an index into the criteria's classEnabled, which holds the ticks of the texts
    // tab, so its numbers must stay in step with the order of those check boxes.
    if (text->flags & 0x08) return -1;
    const uint16_t kind = text->kind;
    // The two high bits decide before the low 14 bits are looked at: kind 0x4012 is class 4,
    // although its low part, 18, would give class 1 by itself.
    if (kind & 0x4000) return 4;
    if (kind & 0x8000) return 5;
    switch (kind & 0x3FFF) {
        case 0: case 19: case 20: return 0;
        case 18: return 1;
        case 17: case 23: return 2;
        case 22: return 3;
        // Kind 1 is searched only while bit 0x8000 of its flags is clear.
        case 1: return (text->flags & 0x8000) ? -1 : 6;
        case 21: return 6;
        case 2: return 7;
        default: return -1;
    }
}

// Gives the frame's text as UTF-8, the encoding in which ApplyChangeToText writes it back. A frame
// without text gives an empty string.
std::string FrameText(TextFrameHandle frame) {
    uint32_t length = 0;
    const char16_t* units = GetTextFrameUnicodeText(frame, true, &length);
    std::string out;
    for (uint32_t i = 0; units && i < length; ++i) {
        // Units below 0x80 become one byte, below 0x800 two, others three. For 0x00B5 the two
        // bytes are 0xC0 | 2 = 0xC2 and 0x80 | 0x35 = 0xB5.
        const char32_t c = units[i];
        if (c < 0x80) out += char(c);
        else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
        else { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
    }
    return out;
}

}  // namespace

bool TextListSearch(SearchRecord* lv, TextRecord** outText, TextFrameHandle* outFrame) {
    *outText = nullptr;
    *outFrame = nullptr;
    // Each sheet is done in two passes, text elements first and text frames second. textsDone
    // remembers the pass across calls, so a search resumed among the frames does not go back to
    // the text elements.
    for (;;) {
        if (!StartSheetIfNeeded(lv)) return false;
        SheetRecord* sheet = lv->sheet;
        const SearchCriteria& c = lv->criteria;
        if (!lv->textsDone) {
            for (TextRecord* text = NextOfList(lv, sheet->textList, lv->nextText); text; text = text->link) {
                ModelWaitCursor();
                lv->nextText = text->link;
                const int32_t cls = TextClass(text);
                // A negative class must be caught first, because the class is used as an index
                // right after.
                if (cls < 0 || !c.classEnabled[cls]) continue;
                char value[1024] = {};
                GetTextRecordString(text, sheet->stringBlock, value, sizeof value);
                int32_t start = 0, length = 0;
                // Texts have one criterion, kept in row 0.
                if (value[0] && StringSatisfies(lv, value, 0, &start, &length)) {
                    *outText = text;
                    return true;
                }
            }
            lv->textsDone = true;
            // The frames are a new list for NextOfList, which must start at the first frame
            // instead of following a remembered one.
            lv->listStarted = false;
        }
        // Text frames belong to class 0, together with the free texts of that class.
        if (c.classEnabled[0]) {
            for (auto frame = static_cast<TextFrameHandle>(NextOfList<TextFrameRecord*>(lv, sheet->textFrameList, lv->nextFrame));
                 frame; frame = static_cast<TextFrameHandle>(LLGetNext(sheet->textFrameList, frame))) {
                // Noted before the comparison, so that the search resumes after this frame.
                lv->nextFrame = static_cast<TextFrameHandle>(LLGetNext(sheet->textFrameList, frame));
                const std::string value = FrameText(frame);
                int32_t start = 0, length = 0;
                if (!value.empty() && StringSatisfies(lv, value.c_str(), 0, &start, &length)) {
                    *outFrame = frame;
                    return true;
                }
            }
        }
        if (!GetNextSheet(lv)) return false;
    }
}

// ---- Showing hits ----

namespace {

// Makes the sheet's window the front sheet window, which ApplyChange depends on. Returns null when
// no window could be made or it went away meanwhile; callers then show nothing.
VXWindowRecordTag* BringSheetForward(SearchRecord* lv, SheetRecord* sheet) {
    if (lv->loadedSheet == sheet) lv->loadedSheet = nullptr;  // a window keeps it now
    VXWindowRecordTag* window = sheet->window ? sheet->window : CreteWindowForSheet(sheet, nullptr);
    if (!window) return nullptr;
    VXShowWindow(window);
    if (!gDialog.dialog || !VXIsWindowVisible(gDialog.dialog, false)) {
        VXSelectWindow(window);
    } else {
        // The hit's window comes forward under the dialog, which keeps the keys; its sheet is the
        // one the dialog's Change acts on now.
        const int32_t id = window->windowID;
        const std::vector<VXWindowRecordTag*> order = VXTopLevelWindows();
        // The windows are reordered only when they are not already in the wanted order, dialog
        // first and the hit's window directly behind it. A run of hits in one sheet then needs no
        // activation for each hit.
        if (order.empty() || order.front() != gDialog.dialog || WindowBehindDialog() != window) {
            VXSelectWindow(window);
            if (gDialog.dialog) VXSelectWindow(gDialog.dialog);
        }
        // Looked up again by its id, since the selections above may have led to the window being
        // closed.
        if (!(window = VXGetWindowFromId(id))) return nullptr;
        gDialog.frontWindowID = id;
    }
    // Hits are shown as selections, so another tool gives way to the select tool.
    if (sheet->selectedTool != kSelectTool) SetDrawingTool(sheet, kSelectTool);
    return window;
}

void Redraw(SheetRecord* sheet, Rect rect, int16_t grow) {
    if (!sheet->window) return;
    // A negative inset enlarges the rectangle, here by grow on every side, so marks drawn just
    // outside the bounds are redrawn too.
    VXInsetRect(&rect, -grow, -grow);
    InvalSheetWindowArea(sheet, &rect);
}

}  // namespace

// Has three outcomes: scale and position the view, scroll at the same scale, or just redraw the
// area when it is already visible. With zoom set but no scaling hook installed, scrolling takes
// the place of scaling.
void RevealSheetRect(SheetRecord* sheet, const Rect& rect, bool zoom) {
    VXWindowRecordTag* window = sheet->window;
    if (!window) return;
    Rect view{};
    VXGetViewRect(window, &view);
    const int16_t h = int16_t((rect.left + rect.right) / 2), v = int16_t((rect.top + rect.bottom) / 2);
    // With zoom the whole rectangle must be visible. Without it the centre is enough, with one
    // unit to spare on each side, so a large symbol that is partly visible does not make the view
    // jump.
    const bool inView = zoom ? (rect.left >= view.left && rect.right <= view.right && rect.top >= view.top &&
                                rect.bottom <= view.bottom)
                             : (h - 1 >= view.left && h + 1 <= view.right && v - 1 >= view.top && v + 1 <= view.bottom);
    const SheetToolsHooks& tools = GetSheetToolsHooks();
    if (!inView && zoom && tools.setScaledViewPosition) {
        // The scale at which the rectangle fills the view, never larger than the current one.
        Rect grown = rect;
        VXInsetRect(&grown, -3, -3);
        // A scale of 0 means none has been set and is read as 100.
        const int32_t current = sheet->viewScale ? sheet->viewScale : 100;
        // The smaller of the two ratios makes both width and height fit. The lower limit of 1
        // keeps an empty rectangle from dividing by zero.
        const double fit = std::min(double(view.right - view.left) / std::max(1, grown.right - grown.left),
                                    double(view.bottom - view.top) / std::max(1, grown.bottom - grown.top));
        // For a view of 800 by 600 and a rectangle of 1600 by 900 the ratios are 0.5 and 0.67; at
        // scale 100 the result is floor(50.5) = 50.
        int32_t scale = int32_t(std::floor(fit * current + 0.5));
        // A very large rectangle would otherwise round down towards 0.
        if (scale < 3) scale = 2;
        // The scale the hook returns is the one stored, which need not be the one asked for.
        sheet->viewScale = uint16_t(tools.setScaledViewPosition(window, std::min(scale, current), grown));
        RedrawSheetWindow(sheet);
    } else if (!inView) {
        const int32_t width = view.right - view.left, height = view.bottom - view.top;
        // Puts the centre of the rectangle in the middle of the view. Near the top or left edge
        // the position would be negative, as 100 - 800 / 2 = -300, and is held at 0.
        VXScrollTo(window, std::max(0, h - width / 2), std::max(0, v - height / 2));
        RedrawSheetWindow(sheet);
    } else {
        Redraw(sheet, rect, 2);
    }
}

namespace {

// Selects the symbol alone, scrolls it into view when it is not, and redraws.
void SelectAndRevealSymbol(SheetRecord* sheet, SymbolRecord* symbol) {
    // The old selection is cleared first, because a change needs exactly one selected item.
    ClearDrawingSelection(sheet);
    symbol->flags |= kSymbolFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kSymbol, symbol);
    Rect bounds{};
    CalcSheetSelection(sheet, &bounds);
    BuildDrawingSelectRgn(sheet);
    // Replaces the bounds of the selection with those of the symbol, which are what the view must
    // show.
    GetSymbolInstanceBounds(sheet, symbol, 1, &bounds);
    RevealSheetRect(sheet, bounds, false);
    RedrawSheetWindow(sheet);
}

}  // namespace

void ShowFoundSymbol(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol) {
    // One sheet can stand in several places of the hierarchy. The window is switched to the
    // instance in which the hit was found, so that it shows the designator that matched and a
    // change goes to that instance.
    if (lv->project && lv->instance && sheet->hierarchyContext != lv->instance)
        VXErrorReport(SetSheetContext(sheet, lv->project, lv->instance, false));
    if (BringSheetForward(lv, sheet)) SelectAndRevealSymbol(sheet, symbol);
}

void RevealSerializedSymbol(SheetRecord* sheet, uint32_t serial) {
    // Does not open a window: a missing sheet, an unknown serial number or a sheet without a
    // window leaves everything as it is.
    SymbolRecord* symbol = sheet ? RetrieveSerializedSymbol(sheet->symbolList, serial) : nullptr;
    if (!symbol || !sheet->window) return;
    if (sheet->selectedTool != kSelectTool) SetDrawingTool(sheet, kSelectTool);
    SelectAndRevealSymbol(sheet, symbol);
}

void ShowFoundSignal(SearchRecord* lv, SheetRecord* sheet, SignalHandle signal, WireHandle wire) {
    if (!BringSheetForward(lv, sheet)) return;
    ClearDrawingSelection(sheet);
    // A signal is shown by flashing, not by selection. GetItemToChange takes the sheet's flashing
    // signal as the item to change, so this call also prepares the change.
    SetupFlashingSignal(sheet, signal, nullptr);
    Rect bounds = (*signal)->bounds;
    if (wire) {
        // The free end flashes alone, ready to be connected.
        sheet->flashingWire = wire;
        sheet->flashingWireEnd = int16_t(GetFloatingWireEnd(wire, 0, &bounds));
    }
    // Leaves a margin of 4 units around the signal or the wire end before the view is fitted to
    // it.
    VXInsetRect(&bounds, -4, -4);
    RevealSheetRect(sheet, bounds, true);
}

// A text element is selected like any hit, but the change step accepts text frames only. Change
// therefore has nothing to act on here, and Change All goes past such a hit without counting it.
void ShowFoundText(SearchRecord* lv, SheetRecord* sheet, TextRecord* text) {
    if (!BringSheetForward(lv, sheet)) return;
    ClearDrawingSelection(sheet);
    text->flags |= kTextFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kText, text);
    Rect bounds{};
    CalcSheetSelection(sheet, &bounds);
    BuildDrawingSelectRgn(sheet);
    RevealSheetRect(sheet, text->bounds, false);
    RedrawSheetWindow(sheet);
}

void ShowFoundFrame(SearchRecord* lv, SheetRecord* sheet, TextFrameHandle frame) {
    if (!BringSheetForward(lv, sheet)) return;
    ClearDrawingSelection(sheet);
    (*frame)->flags |= kFrameFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kTextFrame, frame);
    Rect bounds{};
    CalcSheetSelection(sheet, &bounds);
    // Prepares the frame's resize handles for the new selection; ApplyChangeToText does it again
    // when the bounds have changed.
    SetupTextFrameResize(sheet, frame);
    BuildDrawingSelectRgn(sheet);
    RevealSheetRect(sheet, (*frame)->bounds, false);
    RedrawSheetWindow(sheet);
}

bool SearchForItem(SearchRecord* lv) {
    // A signal search goes through each sheet once, whatever the instances option says. Symbols
    // are stepped by instance because their designators can differ between instances.
    lv->stepInstances = lv->criteria.kind == kSearchSignals ? 0 : lv->instancesOption;
    // The earlier result is cleared first, so a search that fails leaves no found item behind.
    lv->found = 0;
    lv->foundSymbol = nullptr;
    lv->foundFrame = nullptr;
    lv->foundText = nullptr;
    switch (lv->criteria.kind) {
        case kSearchSymbols:
            if (SymbolRecord* symbol = SymbolListSearch(lv)) {
                lv->foundSymbol = symbol;
                ShowFoundSymbol(lv, lv->sheet, symbol);
                lv->found = 1;
            }
            break;
        case kSearchSignals: {
            WireHandle wire = nullptr;
            if (SignalHandle signal = SignalListSearch(lv, &wire)) {
                ShowFoundSignal(lv, lv->sheet, signal, wire);
                lv->found = 1;
            }
            break;
        }
        default: {
            TextRecord* text = nullptr;
            TextFrameHandle frame = nullptr;
            if (TextListSearch(lv, &text, &frame)) {
                if (frame) {
                    lv->foundFrame = frame;
                    ShowFoundFrame(lv, lv->sheet, frame);
                } else {
                    lv->foundText = text;
                    ShowFoundText(lv, lv->sheet, text);
                }
                lv->found = 1;
            }
            break;
        }
    }
    return lv->found != 0;
}

// ---- Changes ----

std::string BuildReplacementString(const std::string& text, int32_t start, int32_t length,
                                   const std::string& replacement) {
    // Replaces length bytes at start: "R12" with start 1, length 2 and "47" gives "R47". Both cuts
    // are clamped to the text, so a range outside it cannot make substr throw.
    std::string out = text.substr(0, size_t(std::clamp<int32_t>(start, 0, int32_t(text.size()))));
    out += replacement;
    const size_t tail = size_t(std::clamp<int32_t>(start + length, 0, int32_t(text.size())));
    out += text.substr(tail);
    // The joined text can be longer than either part. It is cut to a size that counts the
    // terminator, shortened by the UTF-8 helper, and then resized to where the helper ended it.
    if (out.size() > size_t(kReplacementBytes)) {
        out.resize(size_t(kReplacementBytes) + 1);
        TruncateUTF8ForByteSize(out.data(), kReplacementBytes + 1);
        out.resize(std::strlen(out.c_str()));
    }
    return out;
}

namespace {

// The replacement of a row for the current value.
std::string RowReplacement(SearchRecord* lv, int32_t row, const std::string& current, bool matched, int32_t start, int32_t length) {
    const SearchCriteria& c = lv->criteria;
    const uint16_t m = c.match[row];
    // Only the three partial modes keep the rest of the value: with "contains" 10k and the
    // replacement 22k, "10k 5%" becomes "22k 5%". Under "is", under a negated mode, or for a row
    // that takes no part in the search, the whole value is replaced.
    if (matched && RowEnabled(lv, row) && (m == kMatchContains || m == kMatchBegins || m == kMatchEnds))
        return BuildReplacementString(current, start, length, c.replace[row]);
    return c.replace[row];
}

std::string Trimmed(const std::string& text) {
    // Removes spaces at both ends and keeps those inside; a text of nothing but spaces becomes
    // empty.
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// Sets the designator (and slot) in the search's instance or the sheet.
int32_t SetDesignator(SheetRecord* sheet, SymbolRecord* symbol, const std::string& designator, int32_t slot,
                      Rect* rect) {
    return ChangeSymbolsAnnotation(sheet, symbol, designator.c_str(), slot, rect) ? 1 : 0;
}

}  // namespace

namespace {

void IdentifyChangedItem(SearchRecord* lv, ChangeDataLogEntry* entry, SheetRecord* sheet, SymbolRecord* symbol, SignalHandle signal,
                         TextFrameHandle frame);

// Whether a replacement text can be stored in the sheet's strings. When it cannot (the sheet's
// strings are full) the change is reported as one that cannot be made, like a slot or package
// that does not exist, and the item keeps its text.
bool ReplacementFits(SearchRecord* lv, SheetRecord* sheet, const std::string& text, SymbolRecord* symbol, SignalHandle signal,
                     TextFrameHandle frame) {
    // Asked before the item is touched, so a full string block leaves the old text in place and no
    // half-made change.
    if (ReserveSheetString(sheet, text.c_str()) == status::kNoErr) return true;
    if (symbol) {
        ChangeDataNotify(lv, sheet, symbol, status::kStringBlockFull, text.c_str());
        return false;
    }
    // A single change may stop for an alert. During Change All the failure becomes a log row, so
    // the loop runs on without one.
    if (!lv->changeAll) {
        ShowMessage(lv, BuildChangeDataNotificationString(status::kStringBlockFull, text.c_str()));
        return false;
    }
    ChangeDataLogEntry entry;
    entry.code = status::kStringBlockFull;
    entry.kind = signal ? kSearchSignals : kSearchTexts;
    entry.sheet = sheet;
    entry.instance = lv->instance;
    entry.sheetName = SheetName(sheet);
    entry.newData = text;
    IdentifyChangedItem(lv, &entry, sheet, nullptr, signal, frame);
    Report(lv, entry);
    return false;
}

}  // namespace

// Goes through the replacement rows in order. A row that cannot be applied is reported and
// skipped, and the later rows are still tried. The result is 0 when nothing was changed, and rect
// grows to cover what must be redrawn.
int32_t ApplyChangeToSymbol(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, Rect* rect) {
    const SearchCriteria& c = lv->criteria;
    const StringBlock block = sheet->stringBlock;
    int32_t flags = 0;
    for (int32_t row = 0; row < kSearchRows; ++row) {
        if (!c.replaceEnabled[row]) continue;
        std::string current;
        int32_t start = 0, length = 0;
        // Read for each row anew, since an earlier row may have changed this value: the
        // designator, slot and package are linked through the annotation.
        const bool matched = IsSymbolPropertyMatch(lv, sheet, symbol, row, &current, &start, &length);
        const std::string text = RowReplacement(lv, row, current, matched, start, length);
        // An unchanged text needs no room, so the check is made only when something would be
        // stored.
        if (text != current && !ReplacementFits(lv, sheet, text, symbol, nullptr, nullptr)) continue;
        ComponentRecord* component = symbol->component;
        switch (row) {
            case kRowDesignator: {
                int32_t slot = SymbolSlot(lv, sheet, symbol);
                // Setting a designator also sets a slot. A symbol that has none yet gets the first
                // section of its component that is drawn with this symbol.
                if (component && slot < 0) slot = GetFirstCompSectionUsingSymbol(component, symbol->kind.comp.symbol, nullptr);
                flags |= SetDesignator(sheet, symbol, Trimmed(text), component ? std::max(slot, 0) : 0, rect);
                break;
            }
            case kRowSlot: {
                const int32_t section = component ? FindCompSectionWithSuffix(component, block, text.c_str()) : -1;
                // The suffix must name a section of the component, and that section must use the
                // symbol on the sheet; otherwise the annotation would refer to pins that are not
                // drawn here.
                if (section < 0 || !DoesCompSectionUseSymbol(component, section, symbol->kind.comp.symbol)) {
                    ChangeDataNotify(lv, sheet, symbol, kChangeSlotFailed, text.c_str());
                    break;
                }
                // Reads the bare designator from the annotation. SearchDesignator would not do,
                // because it adds the slot suffix, which would then become part of the name.
                char designator[kSymbolTextSize] = {};
                if (lv->project && lv->instance && lv->sheet == sheet)
                    GetInstanceAnnotation(lv->project, lv->instance, symbol->serial, designator);
                else
                    GetSymbolAnnotation(sheet, symbol->serial, designator);
                flags |= SetDesignator(sheet, symbol, designator, section, rect);
                break;
            }
            case kRowPartName: {
                // Without a component the name is free text. With one, the name must be among the
                // component's own names, and the symbol stores just its index.
                if (!component) {
                    char name[kSymbolTextSize] = {};
                    GetSymbolName(symbol, block, name);
                    if (text != name) {
                        SetSymbolName(symbol, block, text.c_str());
                        flags |= 1;
                    }
                    break;
                }
                const int32_t index = GetCompNameIndex(component, block, text.c_str());
                if (index < 0) {
                    ChangeDataNotify(lv, sheet, symbol, kChangeComponentNameFailed, text.c_str());
                    break;
                }
                if (index != symbol->kind.comp.nameIndex) {
                    symbol->kind.comp.nameIndex = uint16_t(index);
                    // The name drawn beside the symbol is a text of its own and must be changed
                    // together with the index.
                    if (TextRecord* shown = RetrieveSymbolText(sheet, symbol, kTextKindSymbolName))
                        ChangeSheetText(sheet, shown, text.c_str(), rect);
                    flags |= 1;
                }
                break;
            }
            case kRowPackage: {
                const int32_t package = component ? FindCompPackageWithName(component, block, text.c_str()) : -1;
                if (package < 0) {
                    ChangeDataNotify(lv, sheet, symbol, kChangePackageFailed, text.c_str());
                    break;
                }
                if (package != symbol->kind.comp.package) {
                    symbol->kind.comp.package = uint8_t(package);
                    // The pin texts are set again after the package has changed, for the symbol's
                    // slot or, when it has none, for slot 0.
                    SetSymbolInstancePinText(sheet, symbol, std::max(SymbolSlot(lv, sheet, symbol), 0));
                    flags |= 1;
                }
                break;
            }
            default: {
                // Symbols with this flag bit get no attribute changes.
                if (symbol->flags & 0x04) break;
                const std::string& name = c.attributeName[row - kRowAttr0];
                if (name.empty()) break;
                char value[kSymbolTextSize] = {};
                const int16_t index = GetSymbolAttribute(symbol, block, name.c_str(), value);
                // An attribute that already holds the text is left alone, so it does not count as
                // a change. One that is not found is set in any case.
                if (!(index & 0x8000) && text == value) break;
                SetSymbolAttribute(symbol, block, name.c_str(), text.c_str(), nullptr);
                flags |= 1;
                break;
            }
        }
    }
    // Other texts may show the changed values through macros. They are rebuilt once after all the
    // rows, and their area joins the one to be redrawn.
    if (flags) {
        Rect area{};
        RebuildMacroizedText(sheet, nullptr, &area);
        if (rect) VXUnionRect(rect, &area, rect);
    }
    return flags;
}

// The name is changed first and the attributes afterwards, on the signal that the rename left.
// When no valid signal is left, the attribute rows are skipped.
int32_t ApplyChangeToSignal(SearchRecord* lv, SheetRecord* sheet, SignalHandle signal, Rect* rect) {
    const SearchCriteria& c = lv->criteria;
    int32_t flags = 0;
    if (c.replaceEnabled[0]) {
        std::string current;
        int32_t start = 0, length = 0;
        const bool matched = IsSignalPropertyMatch(lv, sheet, signal, 0, &current, &start, &length);
        const std::string name = RowReplacement(lv, 0, current, matched, start, length);
        if (name != current && ReplacementFits(lv, sheet, name, nullptr, signal, nullptr)) {
            // A rename that differs only in case, such as "clk" to "CLK", gives flag 8; any other
            // gives flag 1. ApplyChange passes both on as the kind of modification.
            flags |= Upper(name.c_str()) == Upper(current.c_str()) ? 8 : 1;
            // Noted before the rename, as the comparison has to be made with the old handle.
            const bool flashing = sheet->flashingSignal == signal;
            SignalHandle renamed =
                ModifySignalInfo(sheet, signal, nullptr, 0, nullptr, nullptr, name.c_str(), false, nullptr, rect);
            // A merge may have freed the signal: only a member of the list is kept.
            if (!SignalInList(sheet->signalList, renamed)) renamed = nullptr;
            // The search position and the flashing signal follow the rename, so neither keeps a
            // handle that a merge has taken out of the list.
            if (lv->signal == signal && renamed != signal) lv->signal = renamed;
            if (flashing && renamed) sheet->flashingSignal = renamed;
            signal = renamed;
        }
    }
    for (int32_t row = 1; row < 4 && signal; ++row) {
        if (!c.replaceEnabled[row] || c.attributeName[row - 1].empty()) continue;
        std::string current;
        int32_t start = 0, length = 0;
        const bool matched = IsSignalPropertyMatch(lv, sheet, signal, row, &current, &start, &length);
        const std::string value = RowReplacement(lv, row, current, matched, start, length);
        // An equal value is skipped before room is reserved, and it sets no flag.
        if (value == current || !ReplacementFits(lv, sheet, value, nullptr, signal, nullptr)) continue;
        SetSignalAttribute(signal, sheet->stringBlock, c.attributeName[row - 1].c_str(), value.c_str());
        flags |= 1;
    }
    return flags;
}

int32_t ApplyChangeToText(SearchRecord* lv, SheetRecord* sheet, TextFrameHandle frame, Rect* rect) {
    // A text search may have found a text element instead of a frame; without a frame there is
    // nothing to change.
    if (!frame || !lv->criteria.replaceEnabled[0]) return 0;
    std::string current = FrameText(frame);
    int32_t start = 0, length = 0;
    const bool matched = !current.empty() && StringSatisfies(lv, current.c_str(), 0, &start, &length);
    const std::string text = RowReplacement(lv, 0, current, matched, start, length);
    if (text == current || !ReplacementFits(lv, sheet, text, nullptr, nullptr, frame)) return 0;
    // The old bounds are taken before the text changes and the new ones after it, so a frame that
    // shrinks does not leave old drawing behind.
    if (rect) VXUnionRect(rect, &(*frame)->bounds, rect);
    if (!SetTextFrameText(frame, text.data(), int32_t(text.size()), kEncodingUTF8)) return 0;
    // The order matters: the text is evaluated first, then the bounds are calculated from the
    // result, and the resize handles are set up on those bounds.
    EvaluateTextFrameText(sheet, frame, nullptr);
    CalcTextFrameBounds(sheet->window, frame, true, -1);
    if (rect) VXUnionRect(rect, &(*frame)->bounds, rect);
    SetupTextFrameResize(sheet, frame);
    return 8;
}

namespace {

// The item to change: the selection of the front sheet window.
bool GetItemToChange(SearchRecord* lv, SheetRecord** sheet, SymbolRecord** symbol, SignalHandle* signal, TextFrameHandle* frame) {
    *symbol = nullptr;
    *signal = nullptr;
    *frame = nullptr;
    *sheet = FrontSheet();
    // The item is taken from the window in front, not from the record's found fields, so Change
    // also works on something the user has selected by hand.
    if (!*sheet) return false;
    SymbolRecord* one = nullptr;
    TextFrameHandle oneFrame = nullptr;
    int32_t symbols = 0, frames = 0;
    GetSheetSelection(*sheet, &one, &symbols, nullptr, nullptr, &oneFrame, &frames, nullptr, nullptr);
    switch (lv->criteria.kind) {
        case kSearchSymbols:
            // Exactly one symbol and no text frame may be selected, and a symbol with flag bit
            // 0x02 is refused.
            if (symbols != 1 || frames != 0 || !one || (one->flags & 0x02)) return false;
            *symbol = one;
            return true;
        case kSearchSignals:
            *signal = (*sheet)->flashingSignal;
            // The flashing signal may have been merged or deleted since it was set, so it has to
            // be in the sheet's list.
            return *signal != nullptr && SignalInList((*sheet)->signalList, *signal);
        default:
            // A frame that has an owner is refused, although the search can find it.
            if (frames != 1 || symbols != 0 || !oneFrame || (*oneFrame)->owner) return false;
            *frame = oneFrame;
            return true;
    }
}

}  // namespace

bool CanApplyChangeToSelection(SearchRecord* lv, uint16_t command) {
    if (!lv || !lv->criteria.changeArmed) return false;
    // Change All looks for its items itself and needs no selection, just criteria that are armed.
    if (command == 404) return true;
    SheetRecord* sheet = nullptr;
    SymbolRecord* symbol = nullptr;
    SignalHandle signal = nullptr;
    TextFrameHandle frame = nullptr;
    return GetItemToChange(lv, &sheet, &symbol, &signal, &frame);
}

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// The properties of the item that the criteria's replacements change, each with its label and its
// value: a symbol's or signal's rows, a text frame's text.
Properties ReplacedProperties(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, SignalHandle signal, TextFrameHandle frame) {
    // Called before and after a change with the same criteria. Both lists must have the same order
    // and length, because ChangeMadeNotify compares them by position.
    const SearchCriteria& c = lv->criteria;
    static const char* const kSymbolRows[] = {"designator", "part name", "slot", "package"};
    Properties out;
    if (symbol) {
        for (int32_t row = 0; row < kSearchRows; ++row)
            if (c.replaceEnabled[row])
                out.emplace_back(row < kRowAttr0 ? kSymbolRows[row] : c.attributeName[row - kRowAttr0],
                                 GetSymbolSearchProperty(lv, sheet, symbol, row));
    } else if (signal) {
        for (int32_t row = 0; row < 4; ++row) {
            if (!c.replaceEnabled[row] || (row > 0 && c.attributeName[row - 1].empty())) continue;
            std::string text;
            int32_t start = 0, length = 0;
            (void)IsSignalPropertyMatch(lv, sheet, signal, row, &text, &start, &length);  // the value is what counts
            out.emplace_back(row == 0 ? "name" : c.attributeName[row - 1], text);
        }
    } else if (frame && c.replaceEnabled[0]) {
        out.emplace_back("text", FrameText(frame));
    }
    return out;
}

// Change All's row for an item it changed: what changed, with the new values.
void ChangeMadeNotify(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, SignalHandle signal, TextFrameHandle frame,
                      const Properties& before) {
    ChangeDataLogEntry entry;
    entry.row = ChangeLogRow::kChanged;
    entry.kind = lv->criteria.kind;
    entry.sheet = sheet;
    entry.instance = lv->instance;
    entry.sheetName = SheetName(sheet);
    const Properties after = ReplacedProperties(lv, sheet, symbol, signal, frame);
    // Only values that differ are reported. A changed designator and package give one text such
    // as: designator "R47", package "SO8".
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (after[i].second == before[i].second) continue;
        entry.newData += (entry.newData.empty() ? "" : ", ") + after[i].first + " \"" + after[i].second + "\"";
    }
    IdentifyChangedItem(lv, &entry, sheet, symbol, signal, frame);
    Report(lv, entry);
}

// The row's item: the symbol's designator (its name while the designator holds "?"), the
// signal's name or the text frame's place.
void IdentifyChangedItem(SearchRecord* lv, ChangeDataLogEntry* entry, SheetRecord* sheet, SymbolRecord* symbol, SignalHandle signal,
                         TextFrameHandle frame) {
    if (symbol) {
        entry->serial = symbol->serial;
        entry->refDes = SearchDesignator(lv, sheet, symbol);
        // A designator with "?" has not been assigned yet and may be shared by many symbols, so it
        // cannot identify one. The part name is given instead, and bySymbolName tells the log
        // which of the two it holds.
        if (entry->refDes.find('?') != std::string::npos) {
            char name[kSymbolTextSize] = {};
            GetSymbolName(symbol, sheet->stringBlock, name);
            entry->refDes = name;
            entry->bySymbolName = true;
        }
    } else if (signal) {
        char name[kSignalNameSize] = {};
        GetSignalName(signal, sheet->stringBlock, name);
        entry->refDes = name;
    } else if (frame) {
        entry->position = (*frame)->position;
    }
}

}  // namespace

// Returns 0 when there is no suitable item or when nothing changed. Otherwise the sheet is marked
// modified and redrawn here, so the three methods that do the change leave both to this one.
int32_t ApplyChange(SearchRecord* lv) {
    SheetRecord* sheet = nullptr;
    SymbolRecord* symbol = nullptr;
    SignalHandle signal = nullptr;
    TextFrameHandle frame = nullptr;
    if (!GetItemToChange(lv, &sheet, &symbol, &signal, &frame)) return 0;
    // The old values are needed just for the log of Change All and must be read before the change
    // overwrites them.
    const Properties before = lv->changeAll ? ReplacedProperties(lv, sheet, symbol, signal, frame) : Properties();
    Rect rect{};
    int32_t flags = 0;
    if (symbol) flags = ApplyChangeToSymbol(lv, sheet, symbol, &rect);
    else if (signal) flags = ApplyChangeToSignal(lv, sheet, signal, &rect);
    else if (frame) flags = ApplyChangeToText(lv, sheet, frame, &rect);
    if (flags) {
        // Passes on flag bits 1 and 8, the two that the change methods return, and always adds 32.
        SetSheetModifiedStatus(sheet, (flags & 9) | 32);
        Redraw(sheet, rect, 6);
        // A renamed signal may have merged into another: the one that flashes now is the one changed.
        if (signal) signal = SignalInList(sheet->signalList, sheet->flashingSignal) ? sheet->flashingSignal : nullptr;
        if (lv->changeAll && (symbol || signal || frame)) ChangeMadeNotify(lv, sheet, symbol, signal, frame, before);
    }
    return flags;
}

std::string BuildChangeDataNotificationString(OSStatus code, const char* text) {
    // Any code other than the first three gives the message about the component name.
    const char* format =
        code == kChangePackageFailed     ? "Unable to change symbol's package to \"%s\"."
        : code == kChangeSlotFailed      ? "Unable to change symbol's slot designator to \"%s\"."
        : code == status::kStringBlockFull ? "Unable to change the text to \"%s\": the sheet's names and texts are limited to 4 MB."
                                         : "Unable to change symbol's component name to \"%s\".";
    // A longer message is cut by snprintf and still ends with a terminator.
    char out[600];
    std::snprintf(out, sizeof out, format, text ? text : "");
    return out;
}

// Gives two lines, what happened and where. A summary row covers the whole run and has no place,
// so its second line is empty.
void CalcChangeDataLogMessages(const ChangeDataLogEntry& entry, std::string* first, std::string* second) {
    const std::string where = " in Sheet \"" + entry.sheetName + "\"";
    switch (entry.row) {
        case ChangeLogRow::kSummary:
            *first = entry.newData;
            second->clear();
            return;
        case ChangeLogRow::kChanged:
            *first = "Changed " + entry.newData + ".";
            break;
        case ChangeLogRow::kFailed: *first = BuildChangeDataNotificationString(entry.code, entry.newData.c_str()); break;
    }
    *second = entry.kind == kSearchSymbols   ? "Symbol \"" + entry.refDes + "\"" + where
              : entry.kind == kSearchSignals ? "Signal \"" + entry.refDes + "\"" + where
                                             : "Text" + where;
}

void GetTargetLog(SearchRecord* lv, ProjectRecord** project, SheetRecord** sheet) {
    *project = lv && lv->scope == kScopeProject ? lv->project : nullptr;
    *sheet = *project ? nullptr : FrontSheet();
}

// The same failure is an alert for a single Change and a log row during Change All, where an alert
// for each item would hold the loop up.
void ChangeDataNotify(SearchRecord* lv, SheetRecord* sheet, SymbolRecord* symbol, OSStatus code, const char* text) {
    if (!lv->changeAll) {
        ShowMessage(lv, BuildChangeDataNotificationString(code, text));
        return;
    }
    ChangeDataLogEntry entry;
    entry.code = code;
    entry.kind = kSearchSymbols;
    entry.sheet = sheet;
    entry.instance = lv->instance;
    entry.sheetName = SheetName(sheet);
    entry.newData = text ? text : "";
    IdentifyChangedItem(lv, &entry, sheet, symbol, nullptr, nullptr);
    Report(lv, entry);
}

// ---- Commands ----

bool IsSearchWindowActive() {
    // The test for the dialog comes first, because without it a null key window would equal the
    // null dialog pointer.
    return gDialog.dialog && VXGetKeyWindow() == gDialog.dialog;
}

// Tells whether Find Again lacks what it needs and must open the dialog instead. It also tidies
// the record: a closed project is forgotten, and a position that can no longer be used is reset.
bool RequiresSearchDialog(SearchRecord* lv) {
    if (lv->project && !IsProjectOpen(lv->project)) {
        SearchForgetProject(lv->project);
        return true;
    }
    // With no position yet, a chosen project is enough to start. For the front sheet at least one
    // usable row is required.
    if (!lv->sheet) {
        if (lv->scope == kScopeProject && lv->project) return false;
        for (int32_t row = 0; row < kSearchRows; ++row)
            if (RowEnabled(lv, row)) return false;
        return true;
    }
    // A position is still good while its sheet is visible in a window or is held by the search
    // itself.
    if (lv->sheet->window && VXIsWindowVisible(lv->sheet->window, false)) return false;
    if (lv->loadedSheet == lv->sheet) return false;
    SearchReset(lv, true);
    return !(lv->scope == kScopeProject && lv->project);
}

// 401 opens the dialog, 402 finds the next item, 403 changes the current one and 404 changes all.
// A result other than 0 means the command did its work; SearchDialogHandler closes the dialog on
// it.
int32_t DoSearchReplaceCommand(uint16_t command) {
    SearchRecord* lv = CurrentSearch();
    switch (command) {
        case 401: OpenSearchDialog(); return 1;
        case 402:
            // When the dialog is already in front there is nothing to open, so the search goes on.
            if (RequiresSearchDialog(lv) && !IsSearchWindowActive()) {
                OpenSearchDialog();
                return 0;
            }
            if (SearchForItem(lv)) return 1;
            VXBeep();
            return 0;
        case 403:
            // Outside the dialog this command first serves an unterminated wire that can be
            // connected. GetSearchReplaceCommandEnabled makes the same test to choose the menu
            // title, so the two must stay in step.
            if (!IsSearchWindowActive() && CanConnectFloatingWire(FrontSheet(), false)) {
                ConnectFloatingWire(FrontSheet());
                return 1;
            }
            lv->changeAll = 0;
            return ApplyChange(lv);
        case 404: {
            // Starts from the first sheet instead of the current hit, so items before the hit are
            // changed as well.
            SearchReset(lv, true);
            lv->changeAll = 1;
            lv->log.clear();
            // The report goes to the log of the scope, which starts empty.
            GetTargetLog(lv, &lv->reportProject, &lv->reportSheet);
            const bool target = lv->reportProject || lv->reportSheet;
            if (gLogHooks.destroyLog && target) gLogHooks.destroyLog(lv->reportProject, lv->reportSheet);
            int32_t count = 0;
            // For symbols and text frames the position is already past the hit when it is changed,
            // so replacing "A" by "AA" does not find the same item again on that pass. Hits that
            // ApplyChange leaves alone are not counted.
            while (SearchForItem(lv))
                if (ApplyChange(lv)) ++count;
            // Reset right after the loop, so that a later single Change shows its failures as
            // alerts again.
            lv->changeAll = 0;
            lv->changeCount = count;
            if (count > 0) {
                const char* what = lv->criteria.kind == kSearchSymbols   ? "symbol"
                                   : lv->criteria.kind == kSearchSignals ? "signal"
                                                                         : "text item";
                char text[200];
                // The ending depends on the count: 1 gives "Changes applied to 1 symbol." and 3
                // gives "Changes applied to 3 symbols."
                std::snprintf(text, sizeof text, "Changes applied to %d %s%s", int(count), what, count == 1 ? "." : "s.");
                ChangeDataLogEntry summary;
                summary.row = ChangeLogRow::kSummary;
                summary.kind = lv->criteria.kind;
                summary.newData = text;
                Report(lv, summary);
            }
            // The log is shown before the report target is cleared, since the call needs that
            // target.
            const bool shown = gLogHooks.show && target && gLogHooks.show(lv->reportProject, lv->reportSheet);
            lv->reportProject = nullptr;
            lv->reportSheet = nullptr;
            // The beep is for a run that leaves nothing to see: no change was made and no log came
            // up.
            if (count == 0 && !shown) VXBeep();
            return count > 0;
        }
        default: return 0;
    }
}

// ---- The dialog ----

namespace {

// The position in this table is the match mode: CollectSearchParams stores the selected index of
// the pop-up as the row's mode, so the order must follow the kMatch constants.
constexpr const char* kMatchTexts[] = {"is", "contains", "begins with", "ends with", "is not", "not contains"};
constexpr int32_t kFindTextBytes = 200;
constexpr int16_t kSymbolSeparatorItem = 12, kSignalSeparatorItem = 53;
constexpr VXColor kSeparatorBrush = 0x1A000000;  // the theme's secondary grey
// The layered view inside the dialog that holds the controls of the tabs. Row items are addressed
// through this window, while the buttons, the tabs and the scope are items of gDialog.dialog. Null
// while there is no dialog.
VXWindowRecordTag* gSearchLayers = nullptr;

// The attribute-name pop-ups of the symbols and signals tabs: the arrow items, the names menu
// of each tab (made on the tab's first showing, freed with the dialog) and the arrow whose menu
// is open (drawn pressed).
struct AttributePopups {
    // Indexed by tab number. The texts tab has no arrows, so the callers leave before using its
    // number as an index.
    VXMenuRecord* menus[2] = {};  // symbols tab, signals tab
    int16_t openItem = -1;
};
AttributePopups gAttributePopups;

// The arrows of a tab and the attribute name field each fills.
const int16_t* TabNamePopups(int32_t tab, int32_t* count) {
    if (tab == kSearchSymbols) { *count = 2; return kSymbolNamePopups; }
    if (tab == kSearchSignals) { *count = 3; return kSignalNamePopups; }
    *count = 0;
    return nullptr;
}

// An attribute row's name field has the item number two below that of its find field.
int16_t NameFieldOfPopup(int32_t tab, int32_t index) {
    return tab == kSearchSymbols ? int16_t(kSymbolFindItems[kRowAttr0 + index] - 2)
                                 : int16_t(kSignalFindItems[1 + index] - 2);
}

void DrawAttributePopup(VXWindowRecordTag* window, int16_t item) {
    Rect arrow{};
    VXGetItemPosition(window, item, &arrow);
    // The drawing callback is given nothing but the item, so the tab has to be worked out from the
    // item number.
    const int32_t tab = item == kSymbolNamePopups[0] || item == kSymbolNamePopups[1] ? kSearchSymbols : kSearchSignals;
    const bool active = gAttributePopups.menus[tab] && VXGetItemEnabled(window, item);
    VXDrawPopupArrowButton(&window->graf, &arrow,
                           item == gAttributePopups.openItem ? kPopupArrowPressed
                           : active                          ? kPopupArrowNormal
                                                             : kPopupArrowDisabled);
}

// A line across the middle of the item, between the fixed rows and the attribute rows.
void DrawPanelSeparator(VXWindowRecordTag* window, int16_t item) {
    Rect r{};
    VXGetItemPosition(window, item, &r);
    const int16_t v = int16_t((r.top + r.bottom) / 2);
    QZSetColor(nullptr, kSeparatorBrush, false);
    VXMoveTo(r.left, v);
    VXLineTo(int16_t(r.right - 1), v);
    // Puts the default colour back, so that items drawn later do not come out in the separator's
    // grey.
    QZSetColor(nullptr, kVXDefaultForeColor, false);
}

// First showing of a tab: its names menu (component names on the symbols tab, signal names on
// the signals tab) behind its arrows, and its separator.
void SetupAttributePopups(VXWindowRecordTag* w, int32_t tab) {
    int32_t count = 0;
    const int16_t* popups = TabNamePopups(tab, &count);
    if (!popups) return;
    if (!gAttributePopups.menus[tab])
        gAttributePopups.menus[tab] = CreatePropertyNamesMenu(tab == kSearchSymbols ? kComponentNames : kSignalNames);
    for (int32_t i = 0; i < count; ++i) VXSetUserItemProcWithInset(w, popups[i], DrawAttributePopup, 0);
    VXSetUserItemProcWithInset(w, tab == kSearchSymbols ? kSymbolSeparatorItem : kSignalSeparatorItem,
                               DrawPanelSeparator, 0);
}

void FreeAttributePopups() {
    // Each slot is emptied before its menu is destroyed, so no slot holds a menu that is already
    // gone. The next dialog makes new ones.
    for (VXMenuRecord*& menu : gAttributePopups.menus)
        if (VXMenuRecord* m = std::exchange(menu, nullptr)) VXDestroyMenuEx(m, true);
    gAttributePopups.openItem = -1;
}

void SetCommandButtonsEnabled();

// A click on an arrow of the shown tab pops its names menu up; the chosen name fills the row's
// attribute name field. True when the click was on an active arrow.
bool DoSearchPanelMouseClick(VXWindowRecordTag* w, const VXEventRecord* event) {
    SearchRecord* lv = CurrentSearch();
    const int32_t tab = gDialog.shownTab;
    int32_t count = 0;
    const int16_t* popups = TabNamePopups(tab, &count);
    VXMenuRecord* menu = popups ? gAttributePopups.menus[tab] : nullptr;
    if (!menu) return false;
    const Point at{event->u.mouse.v, event->u.mouse.h};
    for (int32_t i = 0; i < count; ++i) {
        Rect arrow{};
        VXGetItemPosition(w, popups[i], &arrow);
        // A disabled arrow is passed over, so the click is not reported as handled.
        if (!VXPtInRect(at, &arrow) || !VXGetItemEnabled(w, popups[i])) continue;
        // Set before the arrow is invalidated, because DrawAttributePopup draws the arrow pressed
        // when it is the open item. It is cleared and invalidated again as soon as the menu
        // closes.
        gAttributePopups.openItem = popups[i];
        VXInvalRect(w, &arrow);
        const uint16_t chosen = VXPopupMenuClick(w, Point{arrow.bottom, arrow.left}, 0, false, menu, false, 0);
        gAttributePopups.openItem = -1;
        VXInvalRect(w, &arrow);
        const std::string name =
            GetIndexedPropertyName(&gPropertyNamesTable[tab == kSearchSymbols ? kComponentNames : kSignalNames],
                                   int32_t(chosen) - kPropertyNamesFirstCommand);
        // An empty name means that nothing was picked; the fields stay as they are, but the click
        // still counts as handled.
        if (name.empty()) return true;
        const int16_t field = NameFieldOfPopup(tab, i);
        VXSetItemText(w, field, name.c_str());
        VXSetFocusItem(w, field);
        VXSelectItemText(w, field, 0, 32767);
        // Another attribute name makes other criteria, so the search starts from the beginning
        // again.
        SearchReset(lv, true);
        SetCommandButtonsEnabled();
        return true;
    }
    return false;
}

// The find-text items of a tab and how many rows it has.
const int16_t* TabFindItems(int32_t tab, int32_t* rows) {
    // The items of a row are numbered around its find field. With a find field of 20, 17 is the
    // find check box, 18 the attribute name, 19 the match pop-up, 21 the replacement and 22 its
    // check box. The offsets from -3 to +2 in the code below rest on this. The texts tab has its
    // own item numbers.
    static const int16_t kTextFind[1] = {kTextFindItem};
    if (tab == kSearchSymbols) { *rows = kSearchRows; return kSymbolFindItems; }
    if (tab == kSearchSignals) { *rows = 4; return kSignalFindItems; }
    *rows = 1;
    return kTextFind;
}

int16_t MatchItem(int32_t tab, int16_t find) { return tab == kSearchTexts ? kTextMatchItem : int16_t(find - 1); }
bool IsAttributeRow(int32_t tab, int32_t row) {
    return (tab == kSearchSymbols && row >= kRowAttr0) || (tab == kSearchSignals && row >= 1);
}

std::string ItemText(VXWindowRecordTag* w, int16_t item) {
    char text[1024] = {};
    VXGetItemText(w, item, text);
    return text;
}

// Fills a tab from the record when the tab is first shown.
void InstallSearchParams(int32_t tab) {
    SearchRecord* lv = CurrentSearch();
    VXWindowRecordTag* w = gSearchLayers;
    const SearchCriteria& c = lv->criteria;
    // The record holds the criteria of one kind. A tab of another kind gets "contains" in its
    // pop-ups, and its other fields stay as the template made them.
    const bool same = c.kind == tab;
    int32_t rows = 0;
    const int16_t* finds = TabFindItems(tab, &rows);
    for (int32_t row = 0; row < rows; ++row) {
        const int16_t k = finds[row];
        FillPopup(w, MatchItem(tab, k), kMatchTexts, 6, same ? c.match[row] : kMatchContains);
        if (!same) continue;
        VXSetItemText(w, k, c.find[row].c_str());
        // The texts tab has a single row without check boxes or an attribute name.
        if (tab == kSearchTexts) {
            VXSetItemText(w, kTextReplaceItem, c.replace[0].c_str());
            continue;
        }
        VXSetItemText(w, int16_t(k + 1), c.replace[row].c_str());
        VXSetItemChecked(w, int16_t(k - 3), c.findEnabled[row]);
        VXSetItemChecked(w, int16_t(k + 2), c.replaceEnabled[row]);
        if (IsAttributeRow(tab, row))
            VXSetItemText(w, int16_t(k - 2), c.attributeName[tab == kSearchSymbols ? row - kRowAttr0 : row - 1].c_str());
    }
    if (tab == kSearchTexts)
        for (int32_t i = 0; i < kSearchTextClasses; ++i)
            VXSetItemChecked(w, int16_t(kTextFirstClassItem + i), c.classEnabled[i]);
    if (tab == kSearchSignals) VXSetItemChecked(w, kUnterminatedItem, c.unterminatedWires);
}

// Whether some row of the shown tab makes a complete criterion, and a replacement.
void SetCommandButtonsEnabled() {
    SearchRecord* lv = CurrentSearch();
    if (!gDialog.dialog || !gSearchLayers) return;
    VXWindowRecordTag* w = gSearchLayers;
    const int32_t tab = gDialog.shownTab;
    int32_t rows = 0;
    const int16_t* finds = TabFindItems(tab, &rows);
    bool complete = false, replacement = false;
    for (int32_t row = 0; row < rows; ++row) {
        const int16_t k = finds[row];
        // The texts tab has no check boxes for its row, so there the row always counts as switched
        // on.
        const bool findOn = tab == kSearchTexts || VXGetItemChecked(w, int16_t(k - 3));
        bool ok = findOn && !ItemText(w, k).empty();
        // An attribute row needs the attribute's name as well as the text to find.
        if (ok && IsAttributeRow(tab, row)) ok = !ItemText(w, int16_t(k - 2)).empty();
        complete |= ok;
        const int16_t replaceItem = tab == kSearchTexts ? kTextReplaceItem : int16_t(k + 1);
        const bool replaceOn = tab == kSearchTexts || VXGetItemChecked(w, int16_t(k + 2));
        replacement |= replaceOn && !ItemText(w, replaceItem).empty();
    }
    if (tab == kSearchTexts) {
        bool anyClass = false;
        for (int32_t i = 0; i < kSearchTextClasses; ++i) anyClass |= VXGetItemChecked(w, int16_t(kTextFirstClassItem + i)) != 0;
        // On the texts tab a criterion is complete only with at least one class of texts ticked.
        complete &= anyClass;
    }
    // Must be set before the Change button is decided, because CanApplyChangeToSelection reads it.
    lv->criteria.changeArmed = complete ? 1 : 0;
    // Unterminated wires can be found without any text, so Find is enabled by this alone. The two
    // change buttons are off, as there is no text to replace.
    const bool wires = tab == kSearchSignals && VXGetItemChecked(w, kUnterminatedItem);
    VXSetItemEnabled(gDialog.dialog, kSearchFindItem, complete || wires);
    VXSetItemEnabled(gDialog.dialog, kSearchChangeItem, !wires && complete && replacement && CanApplyChangeToSelection(lv, 403));
    VXSetItemEnabled(gDialog.dialog, kSearchChangeAllItem, !wires && complete && replacement);
}

void SetSearchDialogPanel(int32_t tab) {
    VXWindowRecordTag* w = gSearchLayers;
    if (!w) return;
    // A tab's controls are loaded the first time it is shown and then kept, so what was typed is
    // still there after going to another tab and back.
    const bool first = VXIsViewLayerEmpty(w, tab);
    if (first) VXLoadControlsForViewLayer(w, tab, uint16_t(kSearchTabTemplateBase + tab), 0, 0, 0);
    VXSetCurrentViewLayer(w, tab);
    if (first) SetupAttributePopups(w, tab);
    VXSetSelectedTab(gDialog.dialog, kSearchTabsItem, tab);
    // Set before the buttons are brought up to date below, since that step reads the shown tab
    // from here.
    gDialog.shownTab = int16_t(tab);
    if (first) InstallSearchParams(tab);
    int32_t rows = 0;
    VXSetFocusItem(w, TabFindItems(tab, &rows)[0]);
    SetCommandButtonsEnabled();
}

// Brings the list and the scope controls in line with the projects open now. It also corrects the
// record's scope when the scope can no longer be used.
void RefillProjectList() {
    SearchRecord* lv = CurrentSearch();
    VXWindowRecordTag* d = gDialog.dialog;
    VXRemoveListItem(d, kSearchProjectListItem, 0, -1);
    std::vector<std::pair<std::string, ProjectRecord*>> projects;
    for (ProjectRecord* p = gProjectList; p; p = p->next) {
        char title[200] = {};
        if (p->window) VXGetWindowTitle(p->window, title);
        else std::snprintf(title, sizeof title, "%s", p->file.spec.name);
        projects.emplace_back(title, p);
    }
    std::sort(projects.begin(), projects.end());
    SheetRecord* front = FrontSheet();
    if (projects.empty()) {
        VXAddListItem(d, kSearchProjectListItem, "No Open Projects", 0);
        VXSelectListItem(d, kSearchProjectListItem, 0, true);
        lv->scope = kScopeFrontSheet;
        lv->project = nullptr;
    } else {
        // The record's own project is selected if it is in the list, else the front sheet's
        // project when the record has none, else the first one.
        int32_t selected = 0;
        for (size_t i = 0; i < projects.size(); ++i) {
            VXAddListItem(d, kSearchProjectListItem, projects[i].first.c_str(), int32_t(i));
            // The list keeps the bare project pointer. CollectScope checks that the project is
            // still open before it uses the pointer.
            VXSetListItemReference(d, kSearchProjectListItem, int32_t(i), reinterpret_cast<intptr_t>(projects[i].second));
            if (projects[i].second == lv->project || (!lv->project && front && projects[i].second == front->project))
                selected = int32_t(i);
        }
        VXSelectListItem(d, kSearchProjectListItem, selected, true);
    }
    // Without a front sheet the project scope is the one left, provided that a project is open.
    if (!front) lv->scope = projects.empty() ? kScopeFrontSheet : kScopeProject;
    VXSetItemEnabled(d, kSearchProjectItem, !projects.empty());
    VXSetItemEnabled(d, kSearchProjectListItem, !projects.empty());
    VXSetItemEnabled(d, kSearchFrontSheetItem, front != nullptr);
    VXSelectRadioButton(d, lv->scope == kScopeProject ? kSearchProjectItem : kSearchFrontSheetItem);
    VXSetItemEnabled(d, kSearchInstancesItem, !projects.empty() && lv->scope == kScopeProject);
    VXSetItemChecked(d, kSearchInstancesItem, lv->instancesOption);
}

int32_t SearchPanelsHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    SearchRecord* lv = CurrentSearch();
    // Mouse events go to the attribute arrows. The result tells whether an arrow took the click.
    if (lv && (event->kind == kVXMouseDownEvent || event->kind == kVXDoubleClickEvent))
        return DoSearchPanelMouseClick(w, event) ? 1 : 0;
    if (!lv || event->kind != kVXControlEvent) return 0;
    const int16_t item = int16_t(event->u.control.item);
    const int32_t tab = gDialog.shownTab;
    int32_t rows = 0;
    const int16_t* finds = TabFindItems(tab, &rows);
    for (int32_t row = 0; row < rows; ++row) {
        const int16_t k = finds[row];
        if (tab != kSearchTexts && (item == k || item == k + 1)) {
            (void)VXTruncateItemText(w, item, kFindTextBytes);  // the text stays at most 200 bytes
            // Typing into a find or replacement field ticks the row's check box, and emptying the
            // field clears it, so a row takes part as soon as it has a text.
            VXSetItemChecked(w, int16_t(item == k ? k - 3 : k + 2), !ItemText(w, item).empty());
        }
    }
    if (item == kUnterminatedItem) {
        const bool on = VXGetItemChecked(w, kUnterminatedItem) != 0;
        // All six items of a row, from its find check box to its replacement check box, are
        // switched together, because a search for wires does not use them.
        for (int32_t row = 0; row < rows; ++row)
            for (int16_t i = int16_t(finds[row] - 3); i <= finds[row] + 2; ++i) VXSetItemEnabled(w, i, !on);
        for (int16_t popup : kSignalNamePopups) {
            VXSetItemEnabled(w, popup, !on);
            // The arrows are drawn by this code, so each is invalidated here to be redrawn in its
            // new state.
            Rect arrow{};
            VXGetItemPosition(w, popup, &arrow);
            VXInvalRect(w, &arrow);
        }
    }
    // Any control event on the panel restarts the search, as the old position belongs to the old
    // criteria.
    SearchReset(lv, true);
    SetCommandButtonsEnabled();
    return 0;
}

// The scope the dialog shows becomes the search's, which is the one returned: a search over a
// project is the project's; the front sheet's scope gives the project's search up.
SearchRecord* CollectScope() {
    VXWindowRecordTag* d = gDialog.dialog;
    const bool projectScope = VXGetSelectedRadioButton(d, kSearchFrontSheetItem) == kSearchProjectItem;
    const uint8_t instances = VXGetItemChecked(d, kSearchInstancesItem) ? 1 : 0;
    ProjectRecord* project = nullptr;
    if (projectScope) {
        const int32_t index = VXGetSelectedListItem(d, kSearchProjectListItem, -1);
        project = index >= 0 ? reinterpret_cast<ProjectRecord*>(VXGetListItemReference(d, kSearchProjectListItem, index)) : nullptr;
        // The project may have been closed after the list was filled. It then counts as none, and
        // the front sheet's scope is used.
        if (!IsProjectOpen(project)) project = nullptr;
    }
    // A project chosen anew starts its search from the beginning.
    if (ChosenSearchProject() != project) {
        SetSearchProject(project);
        SearchReset(ProjectSearch(), true);
    }
    // The project search is written first because CurrentSearch reads its scope and project to
    // decide which record is current. The record it returns may then be the front sheet's, which
    // gets the same scope.
    SearchRecord* projectSearch = ProjectSearch();
    projectSearch->scope = project ? kScopeProject : kScopeFrontSheet;
    projectSearch->project = project;
    SearchRecord* lv = CurrentSearch();
    lv->scope = project ? kScopeProject : kScopeFrontSheet;
    lv->project = project;
    lv->instancesOption = instances;
    return lv;
}

int32_t SearchDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SearchRecord* lv = CurrentSearch();
    if (!lv) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            // Stored before anything else, since FrontSheet and RefillProjectList below already
            // need the dialog.
            gDialog.dialog = window;
            RememberFrontWindow();
            gSearchLayers = VXCreateLayeredView(window, nullptr, 3, kSearchTabsItem, SearchPanelsHandler, nullptr);
            SheetRecord* front = FrontSheet();
            // A search over the project to which the front sheet belongs keeps its scope.
            // Otherwise the dialog starts with the front sheet, or with the project scope when no
            // sheet is in front.
            if (!(front && lv->project && front->project == lv->project))
                lv->scope = front ? kScopeFrontSheet : kScopeProject;
            RefillProjectList();
            SetSearchDialogPanel(lv->criteria.kind);
            return 0;
        }
        case kVXActivateEvent:
            if (gDialog.dialog == window) {
                if (event->u.activate.activated) RememberFrontWindow();
                // Projects and sheets may have been opened or closed while the dialog was not
                // active, so the list and the buttons are renewed with each activation.
                RefillProjectList();
                SetCommandButtonsEnabled();
            }
            return 0;
        case kVXCloseEvent:
            // Closing the dialog keeps its settings in the record, so that Find Again can go on
            // without it.
            CollectSearchParams(CollectScope());
            return 0;
        case kVXDestroyEvent:
            // Everything that points into the dialog is cleared here, which lets OpenSearchDialog
            // make a new one.
            gDialog.dialog = nullptr;
            gDialog.frontWindowID = 0;
            gSearchLayers = nullptr;
            FreeAttributePopups();
            return 0;
        case kVXControlEvent: {
            const int16_t item = int16_t(event->u.control.item);
            if (item == kSearchTabsItem) {
                const int32_t tab = event->u.control.values.pair.second;
                if (tab != gDialog.shownTab) SetSearchDialogPanel(tab);
                return 1;
            }
            if (item == kSearchFindItem || item == kSearchChangeItem || item == kSearchChangeAllItem) {
                // The scope is stored first, because it decides which record takes the criteria;
                // the command then finds the same record through CurrentSearch.
                CollectSearchParams(CollectScope());
                const uint16_t command = item == kSearchFindItem ? 402 : item == kSearchChangeItem ? 403 : 404;
                // A command that did its work closes the dialog. The pointer is tested again,
                // since the dialog may have gone while the command ran.
                if (DoSearchReplaceCommand(command) && gDialog.dialog) VXDestroyWindow(gDialog.dialog);
                return 1;
            }
            // Relies on the scope items having consecutive numbers from the front sheet button to
            // the instances check box.
            if (item >= kSearchFrontSheetItem && item <= kSearchInstancesItem) {
                // A scope button clicked turns the other one off; choosing a project picks that scope.
                if (item == kSearchProjectListItem) VXSelectRadioButton(window, kSearchProjectItem);
                else if (item == kSearchFrontSheetItem || item == kSearchProjectItem) VXSelectRadioButton(window, item);
                const bool project = VXGetSelectedRadioButton(window, kSearchFrontSheetItem) == kSearchProjectItem;
                VXSetItemEnabled(window, kSearchInstancesItem, project);
                // Both records are reset, because the changed scope may make either of them the
                // current one.
                SearchReset(ProjectSearch(), true);
                if (SheetRecord* front = FrontSheet()) SearchReset(&SheetEditStateOf(front)->search, true);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

// Does nothing without a dialog, so the criteria collected last stay in the record.
void CollectSearchParams(SearchRecord* lv) {
    if (!lv || !gSearchLayers) return;
    VXWindowRecordTag* w = gSearchLayers;
    // Built from the defaults, so nothing of an earlier search of another kind remains; it
    // replaces the record's criteria at the end as a whole.
    SearchCriteria c;
    const int32_t tab = gDialog.shownTab;
    c.kind = uint16_t(tab);
    int32_t rows = 0;
    const int16_t* finds = TabFindItems(tab, &rows);
    for (int32_t row = 0; row < rows; ++row) {
        const int16_t k = finds[row];
        c.find[row] = ItemText(w, k);
        // A pop-up without a selection gives -1, which is raised to 0, the first mode.
        c.match[row] = uint16_t(std::max(VXGetSelectedListItem(w, MatchItem(tab, k), -1), 0));
        if (tab == kSearchTexts) {
            c.replace[0] = ItemText(w, kTextReplaceItem);
            c.findEnabled[0] = !c.find[0].empty();
            c.replaceEnabled[0] = !c.replace[0].empty();
        } else {
            c.replace[row] = ItemText(w, int16_t(k + 1));
            // A row counts as enabled only with both a tick and a text, so a ticked empty field
            // takes no part in the search.
            c.findEnabled[row] = !c.find[row].empty() && VXGetItemChecked(w, int16_t(k - 3));
            c.replaceEnabled[row] = !c.replace[row].empty() && VXGetItemChecked(w, int16_t(k + 2));
            if (IsAttributeRow(tab, row))
                c.attributeName[tab == kSearchSymbols ? row - kRowAttr0 : row - 1] = ItemText(w, int16_t(k - 2));
        }
        // One row with a replacement is enough to arm the change commands, which
        // CanApplyChangeToSelection then lets through.
        c.changeArmed |= c.replaceEnabled[row];
    }
    if (tab == kSearchTexts)
        for (int32_t i = 0; i < kSearchTextClasses; ++i)
            c.classEnabled[i] = VXGetItemChecked(w, int16_t(kTextFirstClassItem + i)) ? 1 : 0;
    if (tab == kSearchSignals) c.unterminatedWires = VXGetItemChecked(w, kUnterminatedItem) ? 1 : 0;
    lv->criteria = std::move(c);
}

void OpenSearchDialog() {
    // There is one dialog at most; asking for it again brings the open one to the front.
    if (gDialog.dialog) {
        VXSelectWindow(gDialog.dialog);
        return;
    }
    VXWindowRecordTag* dialog =
        VXLoadDialogWindow(kSearchDialogTemplate, 1, kVXFlagClosable, kVXPlaceCentre, 0, SearchDialogHandler, nullptr);
    if (!dialog) return;
    VXShowWindow(dialog);
    VXSelectWindow(dialog);
}

void GetSearchReplaceCommandEnabled(VXPrepCommandRecord* r, int16_t frontKind) {
    SearchRecord* lv = CurrentSearch();
    constexpr int16_t kSheetWindowKind = 101, kProjectWindowKind = 102;
    // The title is set back each time, because the same menu item may still read "Connect
    // Unterminated Wire" from the last time.
    if (r->command == 403 && r->title) std::snprintf(r->title, 256, "Change");
    const bool sheetOrProject = frontKind == kSheetWindowKind || frontKind == kProjectWindowKind;
    if (IsSearchWindowActive()) {
        // While the dialog is active the menu repeats the state of its buttons, so that both offer
        // the same commands.
        r->enabled = r->command == 401 ? 1
                     : VXGetItemEnabled(gDialog.dialog, r->command == 402 ? kSearchFindItem
                                                    : r->command == 403 ? kSearchChangeItem
                                                                        : kSearchChangeAllItem) != 0;
        return;
    }
    switch (r->command) {
        case 401:
        case 402: r->enabled = sheetOrProject; break;
        case 403:
            // Connecting a wire has priority over changing the selection, in the same order in
            // which the command itself tests them.
            if (frontKind == kSheetWindowKind && CanConnectFloatingWire(FrontSheet(), false)) {
                if (r->title) std::snprintf(r->title, 256, "Connect Unterminated Wire");
                r->enabled = 1;
            } else {
                r->enabled = CanApplyChangeToSelection(lv, 403);
            }
            break;
        case 404: r->enabled = CanApplyChangeToSelection(lv, 404); break;
        default: break;
    }
}

}  // namespace plexa
