// The list tabs' rows and their edits. The rows of Names, Packages and Hidden Pins are the item's
// names, packages and the current pin set's hidden pins by index; the Pins tab's rows are kept
// per editor in the order of the sort keys.
#include "symboleditor/symattributes.h"
#include "symboleditor/symlists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "symboleditor/symrecord.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {

const int32_t gPinFieldMap[4] = {kPinFieldSlot, kPinFieldType, kPinFieldNumber, kPinFieldName};
// Most significant key first, shared by the lists of every editor. A zero in the first place means
// the table has not been filled yet, which EnsureSortKeys tests; a zero elsewhere compares as
// equal in PinListViewSortProc.
int32_t gPinListSortField[4] = {0, 0, 0, 0};

namespace {

// What the list tabs keep per editor: the sorted rows of the Pins tab and the list view in use.
// The entries hold pointers to the item's sections, so BuildPinListEditArray has to run again
// after sections or pins are added or removed.
struct ListState {
    std::vector<PinListEntry> pins;
    int32_t listID = 0;  // the list view's window, by id: it may go before the editor forgets it
};
std::map<const SymbolEditorRecord*, ListState> gLists;

// Looking up an editor that has no state creates an empty one, so callers need no setup step. The
// reference stays valid while other editors come and go, until FreePinListEditArray erases this
// one.
ListState& State(const SymbolEditorRecord* editor) { return gLists[editor]; }

VXWindowRecordTag* ListWindow(const SymbolEditorRecord* editor) {
    const int32_t id = State(editor).listID;
    return id ? VXGetWindowFromId(id) : nullptr;
}

// Puts the field first and closes the gap it leaves, so the other keys keep their relative order:
// with {4, 3, 1, 2}, choosing 1 gives {1, 4, 3, 2}. The new order is built in a local array
// because the loop still reads the old one.
void ToFront(int32_t field) {
    int32_t keys[4] = {field, 0, 0, 0};
    int32_t n = 1;
    for (int32_t key : gPinListSortField)
        if (key != field && n < 4) keys[n++] = key;
    std::memcpy(gPinListSortField, keys, sizeof keys);
}

// Fills an unused table by choosing 2, 1, 3 and 4 in turn; the last one chosen ends up in front,
// so the table becomes {4, 3, 1, 2}. A filled table is left alone, which keeps the user's order.
void EnsureSortKeys() {
    if (gPinListSortField[0] != 0) return;
    for (int32_t field : {2, 1, 3, 4}) ToFront(field);
}

// The editor's pin set, or 0 when its number is outside the item's range. The calls into the item
// here go through this, so an unset or stale number reads and writes the first pin set.
int32_t PinSet(const SymbolEditorRecord* editor) {
    return editor->pinSet >= 0 && editor->pinSet < kLibPinSetCount ? editor->pinSet : 0;
}

// Hidden pins belong to no symbol; the symbol index -1 selects them here, as it does in
// EntryDataId.
int32_t CountHiddenPins(SymbolEditorRecord* editor) {
    return CountLibSymbolPins(editor->item, PinSet(editor), -1);
}

// The buffer must hold kSymListCellSize characters. Null counts as empty text, and longer text is
// cut to fit before its spaces are trimmed.
void Trimmed(const char* text, char* out) {
    std::snprintf(out, kSymListCellSize, "%s", text ? text : "");
    TrimSpacesC(out);
}

bool IsBlank(const char* text) {
    char t[kSymListCellSize];
    Trimmed(text, t);
    return *t == 0;
}

// The number belongs to a section's pin within a pin set, so two sections drawn with the same
// symbol have different numbers for the same pin index. A null section asks for a hidden pin.
std::string EntryNumber(SymbolEditorRecord* editor, const PinListEntry& e) {
    char number[kLibItemTextSize] = "";
    GetLibItemPinNumber(editor->item, e.section, PinSet(editor), e.pin, number);
    return number;
}

// Pin data is found by symbol, not by section: sections sharing a symbolIndex get the same id for
// the same pin. That is why one edit can change several rows, see ChangeLibItemPinData.
uint32_t EntryDataId(SymbolEditorRecord* editor, const PinListEntry& e) {
    const int32_t symbol = e.section ? e.section->symbolIndex : -1;
    return GetLibSymbolPinDataId(editor->item, PinSet(editor), symbol, e.pin);
}

std::string EntryName(SymbolEditorRecord* editor, const PinListEntry& e) {
    char name[kPinTextSize] = "";
    GetIndexedPinDataName(editor->item->pinTable, int32_t(EntryDataId(editor, e)), editor->item->stringBlock, name);
    return name;
}

int32_t EntryType(SymbolEditorRecord* editor, const PinListEntry& e) {
    Handle record = GetIndexedPinData(editor->item->pinTable, int32_t(EntryDataId(editor, e)));
    return record ? GetPinDataType(record, false) : 0;
}

// A hidden pin has no section, so it gets a suffix that compares after ones such as A or B. This
// text serves for sorting; GetSymbolEditorListText shows "n/a" in such a row.
std::string EntrySlot(SymbolEditorRecord* editor, const PinListEntry& e) {
    if (!e.section) return "zzz";
    char suffix[kLibItemTextSize] = "";
    GetLibSectionSuffix(e.section, editor->item->stringBlock, suffix);
    return suffix;
}

// The hidden pin's pin data changed through a copy: `change` edits the copy; the interned copy's
// id is set on the pin. False when the pin has no pin data or nothing changed.
template <typename Change>
bool ChangeHiddenPinData(SymbolEditorRecord* editor, int32_t index, Change change) {
    LibraryItem* item = editor->item;
    uint32_t id = 0xFFFFFFFF;
    GetLibItemHiddenPinInfo(item, PinSet(editor), index, nullptr, &id);
    // Pins refer to records in the table by id and may share one, so the edit is made on a copy.
    // Changing the record in place would alter every pin that uses the same id.
    Handle copy = GetPinDataCopy(item->pinTable, int32_t(id));
    if (!copy) return false;
    change(copy);
    const int32_t newId = AddPinDataToTable(item->pinTable, copy);
    DestroyPinData(copy);
    // A negative id means the table did not take the copy. The same id means the edited copy
    // equals the record the pin already has, so there is nothing to set.
    if (newId < 0 || uint32_t(newId) == id) return false;
    SetLibItemHiddenPinDataId(item, PinSet(editor), index, uint32_t(newId));
    return true;
}

// Commits one cell of the Hidden Pins tab. The number is stored on the pin itself, while name and
// signal live in its pin data and go through ChangeHiddenPinData.
bool CommitHiddenPinText(SymbolEditorRecord* editor, int32_t row, int32_t field, const char* text) {
    LibraryItem* item = editor->item;
    const StringBlock block = item->stringBlock;
    if (field == kHiddenFieldNumber) {
        SetSymbolLibItemModified(editor);
        SetLibItemHiddenPinNumber(item, PinSet(editor), row, text);
        return true;
    }
    SetSymbolLibItemModified(editor);
    (void)ChangeHiddenPinData(editor, row, [&](Handle copy) {
        char oldName[kPinTextSize], signal[kPinTextSize];
        GetPinDataName(copy, block, oldName);
        GetHiddenPinSignalName(copy, block, false, signal);
        if (field == kHiddenFieldName) {
            SetPinDataName(copy, block, text);
            // A pin renamed without a signal name of its own stays on its signal.
            if (!*signal && *oldName) std::snprintf(signal, sizeof signal, "%s", oldName);
        } else {
            std::snprintf(signal, sizeof signal, "%s", text);
        }
        char name[kPinTextSize];
        GetPinDataName(copy, block, name);
        // A signal equal to the name is stored as empty, meaning the pin has no signal name of its
        // own. For example, a pin named VCC with no signal, renamed to VDD, gets the signal VCC;
        // typing VDD as its signal then clears the field again.
        if (std::strcmp(signal, name) == 0) *signal = 0;
        SetHiddenPinSignalName(copy, block, signal);
    });
    return true;
}

// Tells whether the tab already ends in a blank row for typing. An empty list gives false, so that
// CreateNewListEntryIfNeeded adds the first row; the Pins tab gives true, as rows are not added
// there.
bool IsLastRowEmpty(SymbolEditorRecord* editor) {
    LibraryItem* item = editor->item;
    char a[kSymListCellSize], b[kSymListCellSize], c[kSymListCellSize];
    switch (editor->currentTab) {
        case kSymEditTabNames: {
            const int32_t n = CountLibraryItemNames(item);
            if (n == 0) return false;
            GetLibraryItemNameInfo(item, n - 1, a);
            return IsBlank(a);
        }
        case kSymEditTabPackages: {
            const int32_t n = item->head.packageCount;
            if (n == 0) return false;
            GetLibPackageName(item, n - 1, a);
            GetLibPackageFootprint(item, n - 1, b);
            return IsBlank(a) && IsBlank(b);
        }
        case kSymEditTabHiddenPins: {
            const int32_t n = CountHiddenPins(editor);
            if (n == 0) return false;
            GetSymbolEditorListText(editor, n - 1, kHiddenFieldNumber, a);
            GetSymbolEditorListText(editor, n - 1, kHiddenFieldName, b);
            uint32_t id = 0xFFFFFFFF;
            GetLibItemHiddenPinInfo(item, PinSet(editor), n - 1, nullptr, &id);
            *c = 0;
            // The pin's own signal name is read from its data rather than through the list text,
            // so a pin that has just a signal still counts as filled in.
            if (Handle record = GetIndexedPinData(item->pinTable, int32_t(id)))
                GetHiddenPinSignalName(record, item->stringBlock, false, c);
            return IsBlank(a) && IsBlank(b) && IsBlank(c);
        }
        default: return true;
    }
}

// Goes from the last pin to the first, because deleting a pin moves the later ones down by one.
// The indexes still to be visited stay right that way.
void DeleteHiddenPinsIf(SymbolEditorRecord* editor, bool (*drop)(SymbolEditorRecord*, int32_t)) {
    for (int32_t i = CountHiddenPins(editor) - 1; i >= 0; --i)
        if (drop(editor, i)) DeleteHiddenPinFromLibItem(editor->item, PinSet(editor), i);
}

// The cell being edited in the tab's list view, committed; false when refused.
bool CommitEditedListCell(SymbolEditorRecord* editor) {
    // With no list window there is no cell in edit, which counts as committed.
    VXWindowRecordTag* list = ListWindow(editor);
    return !list || VXFlushListViewEditField(list) != 0;
}

}  // namespace

// Makes the view's row count match the tab's by adding or removing rows at the end. Each item
// holds its own row index, so the rows that stay need no update: with 5 shown and 3 wanted, two
// are deleted from row 3 on; with 3 shown and 5 wanted, rows 3 and 4 are inserted. The redraw
// picks up changed text.
void RefreshSymbolEditorList(SymbolEditorRecord* editor) {
    VXWindowRecordTag* list = ListWindow(editor);
    if (!list) return;
    const int32_t rows = CountSymbolEditorListRows(editor);
    const int32_t shown = VXCountListViewItems(list);
    if (shown > rows) VXDeleteListViewItemData(list, rows, shown - rows);
    for (int32_t row = shown; row < rows; ++row) {
        const int32_t index = row;
        VXInsertListViewItemData(list, row, &index, 1);
    }
    VXInvalidateHierarchy(list);
}

// Rebuilds the two pin tabs after something they depend on has changed, such as the pin set or the
// sort keys. The order matters: the edit is dropped first, then the rows are rebuilt, and only
// then is the view filled, since its row count comes from the rebuilt rows. Without a list window
// the rows are still rebuilt.
void RedrawSymbolEditorPinLists(SymbolEditorRecord* editor) {
    if (editor->currentTab != kSymEditTabPins && editor->currentTab != kSymEditTabHiddenPins) return;
    VXWindowRecordTag* list = ListWindow(editor);
    // A cell in edit would commit its text to whatever pin its row shows next.
    if (list) (void)VXSetListViewEditFocus(list, -1, 0);  // 0 when no cell was in edit
    if (editor->currentTab == kSymEditTabPins) BuildPinListEditArray(editor);
    else CreateNewListEntryIfNeeded(editor);
    if (!list) return;
    VXDeleteListViewItemData(list, 0, -1);
    RefreshSymbolEditorList(editor);
    if (VXCountListViewItems(list) > 0) (void)VXSetListViewEditFocus(list, 0, 1);  // 0 when the window is gone
}

void SetSymbolEditorListDrawing(SymbolEditorRecord* editor, bool on) {
    if (VXWindowRecordTag* list = ListWindow(editor)) (void)VXSetListViewDrawingEnabled(list, on);
}

// The window is remembered by its id and null clears it. SymbolEditorOfList finds the editor by
// the same id, so this has to be called before the list's callbacks can be traced back to their
// editor.
void SetSymbolEditorListWindow(SymbolEditorRecord* editor, VXWindowRecordTag* list) {
    State(editor).listID = list ? list->windowID : 0;
}

// The map's keys are const pointers because the read-only functions look up by them as well; the
// cast gives back the editor as it was registered. Null is returned for a window that is no
// editor's current list.
SymbolEditorRecord* SymbolEditorOfList(VXWindowRecordTag* window) {
    for (auto& [editor, state] : gLists)
        if (window && state.listID == window->windowID) return const_cast<SymbolEditorRecord*>(editor);
    return nullptr;
}

// Fills the table first so that the other three places hold real keys, not zeros. A field outside
// the range is ignored. The rows keep their old order until BuildPinListEditArray runs.
void SetPinListSortField(int32_t field) {
    EnsureSortKeys();
    if (field >= kPinFieldNumber && field <= kPinFieldSlot) ToFront(field);
}

// Collects one row for each pin of each section, then the hidden pins with a null section, and
// sorts them. Sections sharing a symbol each add their own rows: two sections on a symbol of 3
// pins plus 2 hidden pins make 3 + 3 + 2 = 8 rows. Without an item the array is left empty.
void BuildPinListEditArray(SymbolEditorRecord* editor) {
    std::vector<PinListEntry>& pins = State(editor).pins;
    pins.clear();
    LibraryItem* item = editor->item;
    if (!item) return;
    const int32_t pinSet = PinSet(editor);
    for (int32_t k = 0; k < item->head.symbolCount; ++k)
        for (auto* s = static_cast<LibSection*>(LLFirst(item->sections)); s; s = s->next)
            if (s->symbolIndex == k)
                for (int32_t pin = 0; pin < CountLibSymbolPins(item, pinSet, k); ++pin) pins.push_back({s, pin});
    for (int32_t pin = 0; pin < CountHiddenPins(editor); ++pin) pins.push_back({nullptr, pin});
    EnsureSortKeys();
    // The sort is stable, so pins equal under all the keys stay in the order they were collected:
    // by symbol, section and pin index, with hidden pins last.
    std::stable_sort(pins.begin(), pins.end(), [editor](const PinListEntry& a, const PinListEntry& b) {
        return PinListViewSortProc(editor, a, b) < 0;
    });
}

const std::vector<PinListEntry>& GetPinListEditArray(const SymbolEditorRecord* editor) {
    return State(editor).pins;
}

// Drops the editor's whole state, the list window's id included, so SymbolEditorOfList no longer
// finds the editor. References from GetPinListEditArray are invalid afterwards.
void FreePinListEditArray(SymbolEditorRecord* editor) {
    gLists.erase(editor);
}

// The first key on which the two entries differ decides; 0 means they agree on all of them.
// Numbers, names and slots are compared as alphanumeric text, types by value. The texts are read
// from the item at each comparison, so the result follows its current data.
int32_t PinListViewSortProc(SymbolEditorRecord* editor, const PinListEntry& a, const PinListEntry& b) {
    for (int32_t key : gPinListSortField) {
        int32_t r = 0;
        switch (key) {
            case kPinFieldNumber:
                r = StrCmpAlphaNumeric(EntryNumber(editor, a).c_str(), EntryNumber(editor, b).c_str(), false);
                break;
            case kPinFieldName:
                r = StrCmpAlphaNumeric(EntryName(editor, a).c_str(), EntryName(editor, b).c_str(), false);
                break;
            case kPinFieldType: r = EntryType(editor, a) - EntryType(editor, b); break;
            case kPinFieldSlot:
                r = StrCmpAlphaNumeric(EntrySlot(editor, a).c_str(), EntrySlot(editor, b).c_str(), false);
                break;
            default: break;
        }
        if (r != 0) return r;
    }
    return 0;
}

// Turns a row of the sorted Pins list into its entry and pin data id. A row outside the list gives
// 0xFFFFFFFF and leaves both outputs untouched, so callers set them beforehand. The definition is
// the section's symbol index, or -1 for a hidden pin.
uint32_t GetPinListDataId(SymbolEditorRecord* editor, int32_t row, PinListEntry* entry, int32_t* definition) {
    const std::vector<PinListEntry>& pins = State(editor).pins;
    if (row < 0 || row >= int32_t(pins.size())) return 0xFFFFFFFF;
    const PinListEntry& e = pins[size_t(row)];
    if (entry) *entry = e;
    if (definition) *definition = e.section ? e.section->symbolIndex : -1;
    return EntryDataId(editor, e);
}

// Changes the type, the name or both of the pin in a row; a negative type or a null name leaves
// that part as it is. The edit is made on a copy that is put into the table, and the pin is
// pointed at the resulting id. False means nothing changed. Marking the item as modified is left
// to the caller.
bool ChangeLibItemPinData(SymbolEditorRecord* editor, int32_t row, int32_t type, const char* name,
                          std::vector<int32_t>* changedRows) {
    PinListEntry entry{};
    int32_t definition = -1;
    const uint32_t id = GetPinListDataId(editor, row, &entry, &definition);
    LibraryItem* item = editor->item;
    Handle copy = GetPinDataCopy(item->pinTable, int32_t(id));
    if (!copy) return false;
    if (name) SetPinDataName(copy, item->stringBlock, name);
    if (type >= 0) SetPinDataType(copy, uint8_t(type), false);
    const int32_t newId = AddPinDataToTable(item->pinTable, copy);
    DestroyPinData(copy);
    if (newId < 0 || uint32_t(newId) == id) return false;
    if (!SetLibSymbolPinDataId(item, PinSet(editor), definition, entry.pin, uint32_t(newId))) return false;
    if (changedRows) {
        const std::vector<PinListEntry>& pins = State(editor).pins;
        for (int32_t r = 0; r < int32_t(pins.size()); ++r) {
            const PinListEntry& e = pins[size_t(r)];
            // The new id was set on the symbol's pin, so the row of every section using that
            // symbol changes too. If sections A and B share a symbol, renaming pin 2 in A's row
            // also reports B's row for pin 2. A hidden pin has one row, its own.
            const bool same = entry.section ? e.section && e.pin == entry.pin && e.section->symbolIndex == definition
                                            : r == row;
            if (same) changedRows->push_back(r);
        }
    }
    return true;
}

// The Pins tab is counted from the array, not from the item, so it shows no rows until
// BuildPinListEditArray has run. The other tabs count the item directly.
int32_t CountSymbolEditorListRows(SymbolEditorRecord* editor) {
    if (!editor->item) return 0;
    switch (editor->currentTab) {
        case kSymEditTabNames: return CountLibraryItemNames(editor->item);
        case kSymEditTabPackages: return editor->item->head.packageCount;
        case kSymEditTabPins: return int32_t(State(editor).pins.size());
        case kSymEditTabHiddenPins: return CountHiddenPins(editor);
        default: return 0;
    }
}

// The output must hold kSymListCellSize characters and longer text is cut to that. It is cleared
// first, so a row out of range or an unknown field gives an empty string.
void GetSymbolEditorListText(SymbolEditorRecord* editor, int32_t row, int32_t field, char* text) {
    *text = 0;
    LibraryItem* item = editor->item;
    if (!item || row < 0 || row >= CountSymbolEditorListRows(editor)) return;
    char buffer[kPinTextSize] = "";
    switch (editor->currentTab) {
        case kSymEditTabNames: GetLibraryItemNameInfo(item, row, buffer); break;
        case kSymEditTabPackages:
            if (field == kPackageFieldName) GetLibPackageName(item, row, buffer);
            else GetLibPackageFootprint(item, row, buffer);
            break;
        case kSymEditTabPins: {
            const PinListEntry& e = State(editor).pins[size_t(row)];
            switch (field) {
                case kPinFieldNumber: std::snprintf(buffer, sizeof buffer, "%s", EntryNumber(editor, e).c_str()); break;
                case kPinFieldName: std::snprintf(buffer, sizeof buffer, "%s", EntryName(editor, e).c_str()); break;
                case kPinFieldType: GetPinTypeString(uint8_t(EntryType(editor, e)), buffer); break;
                case kPinFieldSlot:
                    std::snprintf(buffer, sizeof buffer, "%s", e.section ? EntrySlot(editor, e).c_str() : "n/a");
                    break;
                default: break;
            }
            break;
        }
        case kSymEditTabHiddenPins: {
            uint32_t id = 0xFFFFFFFF;
            // The number is requested only for its own column; otherwise the buffer stays empty
            // until the name or signal is read from the pin data below.
            GetLibItemHiddenPinInfo(item, PinSet(editor), row, field == kHiddenFieldNumber ? buffer : nullptr, &id);
            Handle record = GetIndexedPinData(item->pinTable, int32_t(id));
            if (field == kHiddenFieldName && record) GetPinDataName(record, item->stringBlock, buffer);
            if (field == kHiddenFieldSignal && record) GetHiddenPinSignalName(record, item->stringBlock, true, buffer);
            break;
        }
        default: break;
    }
    std::snprintf(text, kSymListCellSize, "%s", buffer);
}

// Takes the text typed into a cell. False refuses it; true means it was stored or there was
// nothing to do, such as unchanged text or a row that no longer exists. The Pins rows are not
// sorted again here, so an edited row keeps its place.
bool CommitSymbolEditorListText(SymbolEditorRecord* editor, int32_t row, int32_t field, const char* typed) {
    LibraryItem* item = editor->item;
    if (!item || row < 0 || row >= CountSymbolEditorListRows(editor)) return true;
    char text[kSymListCellSize], old[kSymListCellSize];
    Trimmed(typed, text);
    GetSymbolEditorListText(editor, row, field, old);
    if (std::strcmp(text, old) == 0) return true;
    switch (editor->currentTab) {
        case kSymEditTabNames: {
            // A cleared name is kept as a single space, the same form CreateNewListEntryIfNeeded
            // gives a new row. FlushSymbolEditorList counts it as blank and removes it later.
            if (!*text) std::strcpy(text, " ");
            // The info byte is the index of the name's package, which DoSymbolEditorListCommand
            // sets. It is read and written back so that renaming keeps the chosen package.
            const uint8_t info = GetLibraryItemNameInfo(item, row, nullptr);
            if (SetLibraryItemNameInfo(item, row, text, info)) SetSymbolLibItemModified(editor);
            return true;
        }
        case kSymEditTabPackages:
            if (field == kPackageFieldName) SetLibPackageName(item, row, text);
            else SetLibPackageFootprint(item, row, text);
            SetSymbolLibItemModified(editor);
            return true;
        case kSymEditTabPins: {
            const PinListEntry e = State(editor).pins[size_t(row)];
            if (field == kPinFieldNumber) {
                if (!*text) return false;
                // A number another pin of the pin set has already is kept, with a warning.
                const std::vector<PinListEntry>& pins = State(editor).pins;
                for (size_t other = 0; other < pins.size(); ++other)
                    if (int32_t(other) != row && EntryNumber(editor, pins[other]) == text) {
                        VXBeep();
                        break;
                    }
                (void)SetLibItemPinNumber(item, e.section, PinSet(editor), e.pin, text);  // the number's StringSpec is not needed
                SetSymbolLibItemModified(editor);
                return true;
            }
            if (field != kPinFieldName) return true;
            // On this tab a hidden pin may not lose its name, while a section's pin may have an
            // empty one.
            if (!*text && !e.section) return false;
            if (ChangeLibItemPinData(editor, row, -1, text)) SetSymbolLibItemModified(editor);
            return true;
        }
        case kSymEditTabHiddenPins: return CommitHiddenPinText(editor, row, field, text);
        default: return true;
    }
}

// Keeps one blank row at the end of the tab for typing a new entry. It does nothing when the last
// row is blank already, so repeated calls do not pile up rows. The item is not marked as modified,
// as a blank row is no change by the user; FlushSymbolEditorList takes such rows out again.
void CreateNewListEntryIfNeeded(SymbolEditorRecord* editor) {
    LibraryItem* item = editor->item;
    if (!item) return;
    const int32_t rows = CountSymbolEditorListRows(editor);
    if (rows > 0 && IsLastRowEmpty(editor)) return;
    switch (editor->currentTab) {
        case kSymEditTabNames: (void)SetLibraryItemNameInfo(item, kLibAppendName, " ", 0); break;  // no row when memory fails
        case kSymEditTabPackages:
            if (item->head.packageCount < kMaxListPackages) (void)AddNewPackageToLibItem(item, PinSet(editor));
            break;
        case kSymEditTabHiddenPins: {
            Handle record = CreateNewPinData();
            if (!record) return;
            // A new hidden pin starts as a power pin. The type is set before the record goes into
            // the table, since the pin will refer to the table's record and not to this one.
            SetPinDataType(record, kPinPower, false);
            const int32_t id = AddPinDataToTable(item->pinTable, record);
            DestroyPinData(record);
            if (id >= 0) (void)AddNewHiddenPinToLibItem(item, PinSet(editor), "", uint32_t(id));
            break;
        }
        default: break;
    }
}

void DeleteSymbolEditorListRows(SymbolEditorRecord* editor, std::vector<int32_t> rows) {
    LibraryItem* item = editor->item;
    if (!item) return;
    // Rows are deleted from the highest down so that the lower indexes stay right, and duplicates
    // are removed first because a repeated index would delete the row that moved into its place.
    // Rows {3, 1, 3} delete 3 and then 1.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool deleted = false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int32_t row = *it;
        if (row < 0 || row >= CountSymbolEditorListRows(editor)) continue;
        switch (editor->currentTab) {
            case kSymEditTabNames:
                DeleteLibraryItemNameInfo(item, row);
                // The primary name follows its entry when an earlier one goes; when it is deleted
                // itself, the name before it takes over. With primary 2, deleting rows 0 and 2
                // gives 1 and then 0. Deleting a primary of 0 gives -1, which is put back to 0 at
                // the end.
                if (row <= editor->primaryName) --editor->primaryName;
                break;
            case kSymEditTabPackages: DeleteLibItemPackage(item, row); break;
            case kSymEditTabHiddenPins: DeleteHiddenPinFromLibItem(item, PinSet(editor), row); break;
            // Continues the loop, not just the switch, so on the Pins tab nothing is counted as
            // deleted and the item is not marked as modified.
            default: continue;
        }
        deleted = true;
    }
    if (deleted) SetSymbolLibItemModified(editor);
    CreateNewListEntryIfNeeded(editor);
    if (editor->primaryName < 0) editor->primaryName = 0;
}

// Records the choice without moving any name; FlushSymbolEditorList later swaps the primary name
// into the first place. False when the row is out of range or is the primary name already.
bool SetDefaultItemName(SymbolEditorRecord* editor, int32_t row) {
    if (row < 0 || row >= CountLibraryItemNames(editor->item) || row == editor->primaryName) return false;
    editor->primaryName = int16_t(row);
    SetSymbolLibItemModified(editor);
    return true;
}

bool DoSymbolEditorListCommand(SymbolEditorRecord* editor, uint16_t command, int32_t row,
                               const std::vector<int32_t>& selected) {
    LibraryItem* item = editor->item;
    if (!item || command < kListMenuFirstCommand) return false;
    // The offset from the first menu command is the chosen value itself: a pin type on the Pins
    // tab, a package index on the Names tab.
    const int32_t value = command - kListMenuFirstCommand;
    std::vector<int32_t> targets{row};
    // The command applies to the whole selection when at least two rows are selected and the
    // clicked row is among them. A click outside the selection affects the clicked row alone.
    if (selected.size() >= 2 && std::find(selected.begin(), selected.end(), row) != selected.end()) targets = selected;
    bool changed = false;
    if (editor->currentTab == kSymEditTabPins && value <= kPinPower) {
        for (int32_t r : targets) {
            PinListEntry e{};
            // Rows that already have the type are skipped. This includes a selected row whose pin
            // was changed a moment ago through another section with the same symbol.
            if (GetPinListDataId(editor, r, &e, nullptr) == 0xFFFFFFFF || EntryType(editor, e) == value) continue;
            changed |= ChangeLibItemPinData(editor, r, value, nullptr);
        }
    } else if (editor->currentTab == kSymEditTabNames && value < item->head.packageCount) {
        for (int32_t r : targets) {
            if (r < 0 || r >= CountLibraryItemNames(item) || GetLibraryItemNameInfo(item, r, nullptr) == value) continue;
            changed |= SetLibraryItemNameInfo(item, r, nullptr, uint8_t(value));
        }
    }
    if (changed) SetSymbolLibItemModified(editor);
    return changed;
}

// Commits the cell in edit and then removes the tab's blank rows from the item. Returns 0 if the
// cell refuses its text, in which case nothing is removed and the caller should stay on the tab.
// With keepRows the tab goes on being shown, so the blank last row is added again and the view
// updated.
int32_t FlushSymbolEditorList(SymbolEditorRecord* editor, bool keepRows) {
    LibraryItem* item = editor->item;
    if (!item) return 1;
    if (!CommitEditedListCell(editor)) return 0;
    char a[kSymListCellSize], b[kSymListCellSize];
    switch (editor->currentTab) {
        case kSymEditTabNames: {
            int32_t primary = editor->primaryName;
            for (int32_t i = CountLibraryItemNames(item) - 1; i >= 0; --i) {
                GetLibraryItemNameInfo(item, i, a);
                if (!IsBlank(a)) continue;
                DeleteLibraryItemNameInfo(item, i);
                // Deleting a blank primary name makes the first name primary, while deleting an
                // earlier one moves the index down. With names "A", "", "B" and primary 2, the
                // blank goes and primary becomes 1.
                if (i == primary) primary = 0;
                else if (i < primary) --primary;
            }
            if (primary < 0 || primary >= CountLibraryItemNames(item)) primary = 0;
            // The primary name ends up first by trading places with the name there, each taking
            // its package index along. In the example "A", "B" with primary 1 becomes "B", "A"
            // with primary 0.
            if (primary > 0) {
                const uint8_t infoFirst = GetLibraryItemNameInfo(item, 0, a);
                const uint8_t infoPrimary = GetLibraryItemNameInfo(item, primary, b);
                (void)SetLibraryItemNameInfo(item, 0, b, infoPrimary);  // both names exist: no growth fails
                (void)SetLibraryItemNameInfo(item, primary, a, infoFirst);
                primary = 0;
            }
            editor->primaryName = int16_t(primary);
            UpdateSymbolEditorTitle(editor);
            break;
        }
        case kSymEditTabPackages:
            for (int32_t i = item->head.packageCount - 1; i >= 0; --i) {
                GetLibPackageName(item, i, a);
                GetLibPackageFootprint(item, i, b);
                if (IsBlank(a) && IsBlank(b)) DeleteLibItemPackage(item, i);
            }
            break;
        case kSymEditTabHiddenPins:
            // A hidden pin is dropped only if number, name and its own signal name are all blank.
            // The text lookups depend on the current tab, which is Hidden Pins in this case.
            DeleteHiddenPinsIf(editor, [](SymbolEditorRecord* e, int32_t i) {
                char number[kSymListCellSize], name[kSymListCellSize], signal[kSymListCellSize] = "";
                GetSymbolEditorListText(e, i, kHiddenFieldNumber, number);
                GetSymbolEditorListText(e, i, kHiddenFieldName, name);
                uint32_t id = 0xFFFFFFFF;
                GetLibItemHiddenPinInfo(e->item, PinSet(e), i, nullptr, &id);
                if (Handle record = GetIndexedPinData(e->item->pinTable, int32_t(id)))
                    GetHiddenPinSignalName(record, e->item->stringBlock, false, signal);
                return IsBlank(number) && IsBlank(name) && IsBlank(signal);
            });
            break;
        default: break;
    }
    if (keepRows) {
        CreateNewListEntryIfNeeded(editor);
        RefreshSymbolEditorList(editor);
    }
    return 1;
}

// ---- The list view ----

uint16_t TrackListPopupMenu(VXWindowRecordTag* window, Point where, const char* title, uint16_t firstCommand,
                            const std::vector<std::string>& items, int32_t checked) {
    VXMenuRecord* menu = VXNewMenu(kPinTypeMenuId, title);
    if (!menu) return 0;
    for (size_t i = 0; i < items.size(); ++i)
        (void)VXInsertMenuItem(menu, true, int32_t(i) + 1, uint16_t(firstCommand + i), items[i].c_str());  // appended
    // The checked index counts from 0 but menu items from 1, hence the added one here and in the
    // popup call.
    if (checked >= 0 && checked < int32_t(items.size())) VXSetMenuItemChecked(menu, true, checked + 1, true);
    const uint16_t chosen = VXPopupMenuClick(window, where, 0, false, menu, true, checked >= 0 ? checked + 1 : 0);
    VXDestroyMenuEx(menu, true);
    return chosen;
}

// The names are in type order, so an item's position in a menu built from them is the type value.
// With bit 0x40 set, just the first four types are offered.
std::vector<std::string> PinTypeNames(uint8_t typeValue) {
    std::vector<std::string> names;
    char name[kPinTextSize];
    const int32_t count = (typeValue & 0x40) ? 4 : kPinTypeCount;
    for (int32_t type = 0; type < count; ++type) {
        GetPinTypeString(uint8_t(type), name);
        names.push_back(name);
    }
    return names;
}

// Draws the row's bottom line and a line at each column offset, measured from the row's left edge.
// The lines stop at bottom - 1, the last pixel row inside the rectangle: with left 10, top 20,
// bottom 36 and a column at 50, the line runs from (60, 20) to (60, 35).
void DrawListRowGrid(const Rect& row, std::span<const int16_t> columns) {
    QZSetColor(nullptr, 0x0ABBBBBB, false);
    VXMoveTo(row.left, int16_t(row.bottom - 1));
    VXLineTo(int16_t(row.left + 2000), int16_t(row.bottom - 1));
    for (int16_t x : columns) {
        VXMoveTo(int16_t(row.left + x), row.top);
        VXLineTo(int16_t(row.left + x), int16_t(row.bottom - 1));
    }
}


namespace {

// What EditHiddenPinAttributes and its dialog handler share. The data is a copy of the pin's
// record owned by the caller, and the title points to the caller's buffer, so both must outlive
// the dialog.
struct HiddenPinAttributesRecord {
    Handle data;
    StringBlock block;
    const char* title;
    void* attributeEditor = nullptr;
    bool changed = false;
};
// Set while the attributes dialog runs; the handler reaches its record through this and does
// nothing when it is null.
HiddenPinAttributesRecord* gPinAttributes = nullptr;

}  // namespace

// Builds the attribute rows when the dialog is created and takes them back into the copy when it
// ends with item 1. Any other ending leaves the copy and the changed flag as they were.
int32_t PinAttributesDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    HiddenPinAttributesRecord* r = gPinAttributes;
    if (!r) return 0;
    auto* head = reinterpret_cast<PinDataRecord*>(*r->data);
    if (event->kind == kVXCreateEvent) {
        VXSetWindowTitle(window, r->title);
        Rect area{};
        VXGetItemPosition(window, kPinAttributesListItem, &area);
        r->attributeEditor = SymbolEditorAttributeWindow(window, &area, r->data, sizeof(PinDataRecord),
                                                         head->attributeCount, r->block, 8, false, false);
        (void)EditSymbolEditorAttributeRow(r->attributeEditor, 0);  // editing starts in the first row
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        // The count goes through a local variable because the call may resize the data it is
        // stored in. Afterwards it is written through the handle again, as the earlier pointer may
        // be out of date.
        int16_t count = head->attributeCount;
        r->changed = TakeSymbolEditorAttributes(r->attributeEditor, &r->data, sizeof(PinDataRecord), &count, r->block, false);
        if (r->changed) reinterpret_cast<PinDataRecord*>(*r->data)->attributeCount = count;  // the run may have moved
    }
    return 0;
}

void EditHiddenPinAttributes(SymbolEditorRecord* editor) {
    VXWindowRecordTag* list = ListWindow(editor);
    // The cell in edit is committed first: its text may give the pin a new data id, and the copy
    // below must be made from that data. If the cell refuses, the dialog does not open.
    if (list && !VXFlushListViewEditField(list)) return;
    int32_t row = list ? VXGetListViewSelection(list, -1) : -1;
    // With no row selected, the row whose cell is in edit is used.
    if (row < 0 && list) row = VXGetListViewEditFocus(list, nullptr, nullptr, nullptr);
    if (row < 0 || row >= CountHiddenPins(editor)) return;
    LibraryItem* item = editor->item;
    char number[kLibItemTextSize] = "";
    uint32_t id = 0xFFFFFFFF;
    GetLibItemHiddenPinInfo(item, PinSet(editor), row, number, &id);
    HiddenPinAttributesRecord record{GetPinDataCopy(item->pinTable, int32_t(id)), item->stringBlock, nullptr};
    if (!record.data) return;
    char title[kLibItemTextSize + 32];
    if (*number) std::snprintf(title, sizeof title, "Pin %s - Attributes", number);
    else std::snprintf(title, sizeof title, "Pin Attributes");
    record.title = title;
    // The previous pointer is kept and restored after the dialog, so the local record is not
    // referred to once this function returns.
    HiddenPinAttributesRecord* saved = std::exchange(gPinAttributes, &record);
    const int16_t ended = VXModalDialog(kPinAttributesTemplate, kVXPlaceCentre, PinAttributesDialogHandler, nullptr);
    gPinAttributes = saved;
    if (ended == 1 && record.changed) {
        const int32_t newId = AddPinDataToTable(item->pinTable, record.data);
        // The same id means the edited attributes match the stored record, so neither the pin nor
        // the modified state changes.
        if (newId >= 0 && uint32_t(newId) != id) {
            SetLibItemHiddenPinDataId(item, PinSet(editor), row, uint32_t(newId));
            SetSymbolLibItemModified(editor);
        }
    }
    // The copy is destroyed on every ending, also after it was added to the table. It is taken
    // from the record because the handler may have replaced the handle.
    DestroyPinData(record.data);
}


}  // namespace plexa
