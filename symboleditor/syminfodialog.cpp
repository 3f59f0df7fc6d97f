// The symbol information dialog. Everything it edits lives in its record until OK: texts and
// states read from the symbol on entry, the Pins panel's pin data copies, the Port Pins panel's
// ports; applying them collects the sheet's change reasons.
#include "symboleditor/syminfodialog.h"
#include "symboleditor/symattributes.h"
#include "symboleditor/pindialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "files/project.h"
#include "files/sheetfile.h"
#include "files/sheetports.h"
#include "files/symbolplace.h"
#include "foundation/filespec.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_colheader.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_listbox.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_popups.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_window.h"
#include "symboleditor/symlists.h"

namespace plexa {

// Runs a modal dialog on one placed symbol, which may be a component, a sheet symbol or a plain
// symbol. EditSymbolInformation copies the symbol's state into a record on its stack and points
// gInfo at it, which is how the window handlers and list hooks find it. SetSymbolInfoTabPanel
// moves between panels: the panel being left is flushed into the record before the next one is
// loaded from it. After OK, ApplySymbolInformation compares the record with the symbol, writes the
// differences, and gathers the area and reasons for one redraw and one modified notice.
int32_t gPinsListSortField[4] = {0, 0, 0, 0};

namespace {

// Many getters used here, such as GetPinDataName, GetCompName and VXGetItemText, are given no
// buffer size, so a buffer passed to them is declared with this size. Shorter record fields are
// filled through ReadText, which cuts.
constexpr int32_t kText = kSymbolTextSize;
// These numbers serve as field selectors for PinField, as edit columns of the Pins list and as
// sort keys. 0 is kept free, because the sort table uses it for an empty key.
constexpr int32_t kPinFieldPinName = 1, kPinFieldSignal = 2, kPinFieldPinType = 3, kPinFieldPinNumber = 4;
constexpr uint16_t kPortVisible = kSheetPortShowName, kPortBus = kSheetPortBuss;
// The symbol flags that the dialog edits as plain bits. 0x80 and 0x4000 belong to the two boxes
// outside the panels, 0x1000 and 0x2000 to the Sub-Sheet panel. ApplySymbolInformation compares
// them in these groups.
constexpr uint32_t kRecordFlags = 0x4000 | 0x80 | 0x1000 | 0x2000;
// The attribute panel offers the names of the components' property-name list.
constexpr int32_t kComponentAttributeNames = 0;
// Change reasons of the sheet.
// The wells of the drawn fields, and the colour of a missing source.
constexpr VXColor kFieldWellColor = 0x00F0F0F0, kFieldFrameColor = 0x00909090, kMissingSourceColor = 0x01FF0000;
// The name list's chooser, up and pressed, and the rows its list shows at once.
constexpr VXColor kButtonColor = 0x00FCFCFC, kPressedButtonColor = 0x00D8D8D8;
constexpr int32_t kNameListRows = 16;
// The appliers join these bits with |, together with what ChangeSymbolsAnnotation and
// InstallSheetSymbolPorts return, so the numbering must agree with theirs. kReasonHierarchy is not
// set directly in this code: it can come in through those results, is tested in
// ApplySymbolInformation, and is removed before the sheet's hook is called.
constexpr uint32_t kReasonContent = 1, kReasonHierarchy = 4, kReasonText = 8, kReasonSubSheet = 16;
constexpr uint16_t kSelectAllCommand = 306;

// The panel last shown, by the tab count.
// The panel the dialog last closed on, by its count of tabs (a dialog opens where the last one of
// its kind was left).
int32_t gLastPanelId[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// A pin of the Pins panel: the sheet's pin data or, once changed, a copy of its own.
struct PinEntry {
    // May be null, for a pin without data; ChangeSymbolPinData then creates new data. While `own`
    // is false this is the sheet's handle, which must be neither written nor freed here.
    Handle data = nullptr;
    bool own = false;
    bool hidden = false;
    // Set by ChangeSymbolPinData once the entry has a copy of its own, so it implies `own`. On OK
    // the entries with this mark are the ones entered in the sheet's pin data table.
    bool changed = false;
    int32_t index = 0;        // the pin's index in its symbol, or the hidden pin's in its pin set
    std::string signal;       // the connected net of a visible pin
};

// Lives on the stack of EditSymbolInformation and is reached through gInfo while the dialog runs.
// It owns the attribute copy, the pin data copies marked `own` and the column header; the sheet,
// the symbol and the text belong to the caller.
struct SymbolInfoDialogRecord {
    SheetRecord* sheet = nullptr;
    SymbolRecord* symbol = nullptr;
    // The text that the dialog was opened on, or null. It picks the first panel and, for pin, port
    // and attribute texts, the row where editing starts. It is cleared once it has no more use; a
    // pin or port text stays, so returning to its panel starts on its row again.
    TextRecord* text = nullptr;
    bool newSymbol = false;
    int32_t tabCount = 0;
    // Maps a tab index to a panel id; the first tabCount entries are filled.
    int32_t panels[4] = {};
    // A panel id, not a tab index; -1 until the first panel is shown, which tells
    // SetSymbolInfoTabPanel that there is nothing to flush.
    int32_t current = -1;
    VXWindowRecordTag* dialog = nullptr;
    VXWindowRecordTag* tabView = nullptr;
    VXWindowRecordTag* list = nullptr;   // the Pins or Port Pins list pane
    VXWindowRecordTag* headerWindow = nullptr;
    VXColumnHeaderRecord header = nullptr;
    char designator[kText] = "";
    char name[kText] = "";
    char sheetName[kText] = "";
    char prefix[16] = "";
    int32_t slot = 0;
    int32_t nameIndex = 0;
    int32_t package = 0;
    int16_t choice = kSymChoiceNone;
    bool showDesignator = false;
    bool showName = false;
    uint32_t flags = 0;
    bool attributesChanged = false;
    Handle attributes = nullptr;       // the copy the Attributes panel edits
    int16_t attributeCount = 0;
    void* attributeEditor = nullptr;
    bool ok = false;
    // Indexed by panel id. A panel's controls are loaded from the record on its first showing and
    // then keep their contents between visits, so loading them again would be needless.
    bool loaded[7] = {};
    // The Pins panel.
    std::vector<PinEntry> pins;        // the section's pins
    std::vector<PinEntry> hidden[4];   // the hidden pins of each pin set
    // The pin set whose hidden pins and pin numbers the Pins panel shows. It is worked out again
    // on each visit, since the package may have been changed on the Component panel in between.
    int32_t pinSet = 0;
    std::vector<int16_t> map;          // rows to entries of Rows()
    // The pin entries are collected on the first visit to the Pins panel and then kept, so that
    // edits outlive a change of tab.
    bool pinsBuilt = false;
    // The drawn fields of the Component and Symbol panels, by item; whether the source is missing.
    std::string fields[kSymSourceField + 1];
    bool noSource = false;
    bool nameListUp = false;           // the name list is open under its arrow
    bool attributeRowStarted = false;  // the clicked attribute's row took the keys
    // The Port Pins panel.
    std::vector<PortRow> ports;
    // OK builds and installs a new port list for a sheet symbol when this is set; otherwise the
    // symbol's ports stay untouched.
    bool portsEdited = false;
    // The file last picked with a Select button. The record's sheet name holds no directory, so
    // RereadPorts passes this file's directory as a search hint.
    FileSpec chosenSheet{};
    bool haveChosenSheet = false;
};
// The record of the running dialog, null when there is none. Handlers and hooks test it first.
// EditSymbolInformation puts the former value back, so a nested dialog would return to the outer
// record.
SymbolInfoDialogRecord* gInfo = nullptr;

// The two tests split symbols into three kinds: components, sheet symbols and the rest. The
// package, slot, name index and Pins panel code reads `component` without a check and so may run
// for the first kind alone.
bool IsComponent(const SymbolInfoDialogRecord& r) { return r.symbol->component != nullptr; }
bool IsSheet(const SymbolInfoDialogRecord& r) { return (r.symbol->flags & kSymbolFlagSheet) != 0; }

void Trim(char* text) { TrimSpacesC(text); }

// ---- Pins panel ----

int32_t CurrentPinSet(SymbolInfoDialogRecord& r) {
    // Takes the package chosen in the dialog, not the one stored in the symbol, so the Pins panel
    // already shows the pin numbers of a package that OK has yet to apply. Without packages the
    // pin set is 0.
    ComponentRecord* c = r.symbol->component;
    return c && c->packageCount > 0 ? GetPackagePinSet(c, r.package) : 0;
}

// Lists the visible pins first, then the hidden pins of the current pin set. The sort map holds
// indexes into this order, so it must be rebuilt when pinSet changes. The pointers go stale when
// the pin vectors are changed. A pin set outside 0 to 3 gives the visible pins alone.
std::vector<PinEntry*> Rows(SymbolInfoDialogRecord& r) {
    std::vector<PinEntry*> rows;
    for (PinEntry& e : r.pins) rows.push_back(&e);
    if (r.pinSet >= 0 && r.pinSet < 4)
        for (PinEntry& e : r.hidden[r.pinSet]) rows.push_back(&e);
    return rows;
}

// Gathers the pins for the Pins panel; the symbol must be a component. The visible pins come from
// the symbol's present pin set, while hidden pins are read for up to four sets, because the
// package choice can switch the set before OK. The data handles still belong to the sheet.
void CreatePinListDataTables(SymbolInfoDialogRecord& r) {
    SheetRecord* sheet = r.sheet;
    ComponentRecord* c = r.symbol->component;
    const int32_t pinSet = GetSymbolsPinSet(r.symbol);
    const uint16_t symbolIndex = r.symbol->kind.comp.symbol;
    for (int32_t pin = 0; pin < CountCompSymbolPins(c, pinSet, symbolIndex); ++pin) {
        PinEntry e;
        e.index = pin;
        e.data = GetIndexedPinData(sheet->pinDataTable, int32_t(GetCompSymbolPinDataId(c, pinSet, symbolIndex, pin)));
        char name[kText] = "";
        // A pin whose type has bit 0x40 is looked up among the busses, any other pin among the
        // signals. For a bus the terminal's name is preferred, and the name of the bus itself
        // stands in when that is empty. A pin with no connection keeps an empty name, which the
        // list draws as "not connected".
        if (e.data && (GetPinDataType(e.data, true) & 0x40)) {
            uint16_t terminal = 0;
            if (BussHandle buss = GetConnectedBuss(sheet->bussList, r.symbol, uint16_t(pin), nullptr, &terminal)) {
                GetBussTerminalName(buss, terminal, sheet->stringBlock, name, sizeof name);
                if (!*name) GetBussName(buss, sheet->stringBlock, name, sizeof name);
            }
        } else if (SignalHandle signal = GetConnectedSignal(sheet->signalList, r.symbol, uint16_t(pin), nullptr, nullptr)) {
            GetSignalName(signal, sheet->stringBlock, name, sizeof name);
        }
        e.signal = name;
        r.pins.push_back(e);
    }
    for (int32_t set = 0; set < 4 && set < c->pinSetCount; ++set)
        for (int32_t pin = 0; pin < CountCompSymbolPins(c, set, kCompHiddenPins); ++pin) {
            PinEntry e;
            e.index = pin;
            e.hidden = true;
            e.data = GetIndexedPinData(sheet->pinDataTable, int32_t(GetCompSymbolPinDataId(c, set, kCompHiddenPins, pin)));
            r.hidden[set].push_back(e);
        }
    r.pinsBuilt = true;
}

// The one source of a cell's text: drawing, sorting, filling the edit field and testing for a
// change go through it, so they agree. The pin number is looked up with r.pinSet and r.slot and so
// follows the choices on the Component panel. A visible pin's signal is the net name found when
// the entries were built; a hidden pin's comes from its pin data.
std::string PinField(SymbolInfoDialogRecord& r, const PinEntry& e, int32_t field) {
    char text[kText] = "";
    StringBlock block = r.sheet->stringBlock;
    switch (field) {
        case kPinFieldPinName: GetPinDataName(e.data, block, text); break;
        case kPinFieldPinType: GetPinTypeString(e.data ? GetPinDataType(e.data, false) : 0, text); break;
        case kPinFieldPinNumber:
            if (e.hidden) GetCompHiddenPinInfo(r.symbol->component, block, r.pinSet, e.index, text, nullptr);
            else GetCompPinInfo(r.symbol->component, block, r.pinSet, uint16_t(r.slot), e.index, text, nullptr);
            break;
        case kPinFieldSignal:
            if (e.hidden) GetHiddenPinSignalName(e.data, block, true, text);
            else std::snprintf(text, sizeof text, "%s", e.signal.c_str());
            break;
        default: break;
    }
    return text;
}

// Sorts row numbers instead of the entries, so the pin vectors keep their order and each entry's
// index still fits. The sort is stable: pins that are equal in all keys stay in pin order, with
// visible ones before hidden ones. Numbers and names compare alphanumerically, types by their
// numeric code.
void BuildPinListSortMap(SymbolInfoDialogRecord& r) {
    if (gPinsListSortField[0] == 0) SetPinsListSortField(kPinFieldPinNumber);  // fills the table: 4, 3, 1, 2
    std::vector<PinEntry*> rows = Rows(r);
    r.map.clear();
    for (size_t i = 0; i < rows.size(); ++i) r.map.push_back(int16_t(i));
    std::stable_sort(r.map.begin(), r.map.end(), [&](int16_t a, int16_t b) {
        // The first key that differs decides, and an empty key (0) compares as equal. With the
        // keys 4, 0, 3, 1, two pins with the same number are compared by type and then by name.
        for (int32_t key : gPinsListSortField) {
            int32_t c = 0;
            if (key == kPinFieldPinType)
                c = (rows[size_t(a)]->data ? GetPinDataType(rows[size_t(a)]->data, false) : 0) -
                    (rows[size_t(b)]->data ? GetPinDataType(rows[size_t(b)]->data, false) : 0);
            else if (key != 0)
                c = StrCmpAlphaNumeric(PinField(r, *rows[size_t(a)], key).c_str(), PinField(r, *rows[size_t(b)], key).c_str(),
                                       false);
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// Turns a list row into its pin through the sort map. The list hook calls this before it looks at
// the message, so an index outside the rows must be accepted and gives null.
PinEntry* RowEntry(SymbolInfoDialogRecord& r, int32_t row) {
    std::vector<PinEntry*> rows = Rows(r);
    if (row < 0 || row >= int32_t(r.map.size()) || r.map[size_t(row)] >= int16_t(rows.size())) return nullptr;
    return rows[size_t(r.map[size_t(row)])];
}

// Changes a pin's name, signal name or type on its own copy of its data.
void ChangeSymbolPinData(SymbolInfoDialogRecord& r, PinEntry& e, int32_t type, bool signal, const char* text) {
    StringBlock block = r.sheet->stringBlock;
    // The first change to a pin gives it its own copy, since the sheet's data must stay as it is
    // in case the dialog is cancelled. When no copy can be made the pin keeps its old values and
    // is not marked changed.
    if (!e.own) {
        Handle copy = e.data ? CloneHandle(nullptr, e.data) : CreateNewPinData();
        if (!copy) return;
        e.data = copy;
        e.own = true;
    }
    e.changed = true;
    char stored[kText] = "";
    // An empty stored signal name stands for the pin's own name. Renaming such a pin therefore
    // first puts the old name in as the signal name, so that the signal does not move with it. A
    // hidden pin VCC without a stored name, renamed VDD, gets VCC stored; giving it the signal
    // name VDD later empties the stored name again.
    GetHiddenPinSignalName(e.data, block, false, stored);
    if (text && !signal) {
        char old[kText];
        GetPinDataName(e.data, block, old);
        SetPinDataName(e.data, block, text);
        if (!*stored && *old) std::snprintf(stored, sizeof stored, "%s", old);
    } else if (text) {
        std::snprintf(stored, sizeof stored, "%s", text);
    }
    if (text) {
        char name[kText];
        GetPinDataName(e.data, block, name);
        if (std::strcmp(stored, name) == 0) *stored = 0;
        // Written for hidden pins alone: a visible pin's signal is the net it is connected to, not
        // something kept in its pin data.
        if (e.hidden) SetHiddenPinSignalName(e.data, block, stored);
    }
    // A negative type means that the type is left alone, as when a name is committed.
    if (type >= 0) SetPinDataType(e.data, uint8_t(type), false);
}

// Frees the copies made by ChangeSymbolPinData and leaves the sheet's own handles. It runs after
// OK and Cancel alike, and must come after ApplySymbolInformation, which still reads the copies.
void FreePinEntries(SymbolInfoDialogRecord& r) {
    const auto free = [](std::vector<PinEntry>& entries) {
        for (PinEntry& e : entries)
            if (e.own && e.data) DestroyPinData(e.data);
        entries.clear();
    };
    free(r.pins);
    for (auto& set : r.hidden) free(set);
}

// Columns of the Pins panel: type (arrow 50..73), number, name, signal name.
constexpr int16_t kPinsColumns[4] = {0, 124, 190, 300};

// A cell's text from `left` to `right` of the row, cut to fit, in the colour and the face (plain,
// kFaceBold, kFaceItalic).
void DrawText(const std::string& s, const Rect& row, int16_t left, int16_t right, VXColor color, uint16_t face = 0) {
    txStyle* saved = face ? VXPreserveTextStyle() : nullptr;
    if (face) VXSetTextFace(face);
    char text[kText];
    // VXTruncString cuts in place, so the text is copied first. The text starts 2 units inside the
    // cell, hence the 2 taken off the width: the number cell from 126 to 188 leaves 60 units.
    std::snprintf(text, sizeof text, "%s", s.c_str());
    VXTruncString(text, sizeof text, right - left - 2, 0);
    QZSetColor(nullptr, color, false);
    VXMoveTo(int16_t(row.left + left + 2), int16_t(row.bottom - 4));
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), 0x08000100);
    if (saved) VXRestoreTextStyle(saved);
}

// The cursor over a list pane: the I-beam where the point (of a mouse-moved event) lies over a
// cell that the row's `editable` says is edited by a click (its x from the row's left), else the
// arrow.
template <class Editable>
void SetListCursor(VXWindowRecordTag* window, const VXEventRecord* event, Editable editable) {
    int32_t h = 0, v = 0;
    VXListViewEventPoint(window, event, &h, &v);
    const int32_t row = VXListViewItemFromPoint(window, v, false);
    Rect rect{};
    const bool over = row >= 0 && VXGetListViewItemRect(window, row, &rect) && editable(row, int32_t(h - rect.left));
    VXSetWindowCursor(window, over ? kVXCursorIBeam : kVXCursorArrow);
}

// A small down arrow from x, centred on the row.
void DrawPopupArrow(int16_t x, const Rect& row) {
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    const int16_t v = int16_t((row.top + row.bottom) / 2 - 2);
    // Four lines, each one unit shorter at both ends: x to x+6, x+1 to x+5, x+2 to x+4, and last
    // the point x+3.
    for (int16_t i = 0; i < 4; ++i) {
        VXMoveTo(int16_t(x + i), int16_t(v + i));
        VXLineTo(int16_t(x + 6 - i), int16_t(v + i));
    }
}

// The rows a popup opened on `row` acts on: the row alone, or every selected row when the row is
// one of two or more selected.
std::vector<int32_t> Targets(VXWindowRecordTag* list, int32_t row) {
    std::vector<int32_t> selected;
    // Asks for the next selected row from r + 1 on until the answer is negative, which gives the
    // rows in ascending order.
    for (int32_t r = VXGetListViewSelection(list, -1); r >= 0; r = VXGetListViewSelection(list, r + 1)) selected.push_back(r);
    if (selected.size() >= 2 && std::find(selected.begin(), selected.end(), row) != selected.end()) return selected;
    return {row};
}

// Rows that already have the type are skipped, so their pins are not marked changed; a changed pin
// would make OK duplicate the component for nothing. A pin without data takes the type in any
// case.
void SetPinTypeOfTargets(SymbolInfoDialogRecord& r, VXWindowRecordTag* list, int32_t row, int32_t type) {
    for (int32_t target : Targets(list, row)) {
        PinEntry* e = RowEntry(r, target);
        if (!e || (e->data && GetPinDataType(e->data, false) == type)) continue;
        ChangeSymbolPinData(r, *e, type, false, nullptr);
        VXInvalListViewItem(list, target);
    }
}

// A click's distance from its row's left edge.
int16_t ClickX(VXWindowRecordTag* window, const VXListViewHookRecord* record) {
    Rect row;
    VXGetListViewItemRect(window, record->index, &row);
    return int16_t(record->event->u.mouse.longH - row.left);
}

// Serves the Pins list. The list holds no pin content: each message finds its pin through
// RowEntry. Editing a cell runs over several messages, in which the mouse press sets the column,
// the edit rectangle and text are supplied from it, and the commit writes back through
// ChangeSymbolPinData.
int32_t PinsPanelListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r) return 0;
    PinEntry* e = RowEntry(*r, record->index);
    switch (message) {
        case kVXListDrawItem: {
            StdDrawHiliteEditListViewItem(window, record);
            if (!e) return 1;
            const Rect& row = record->rect;
            DrawListRowGrid(row, {kPinsColumns[1], kPinsColumns[2], kPinsColumns[3]});
            const VXColor hiddenColor = 0x030000FF, grey = 0x00666666;
            // A bus pin's type is bold and its number grey; a hidden pin's type and number blue.
            const bool bus = e->data && (GetPinDataType(e->data, true) & kPinBusFlag);
            const bool blue = e->hidden && !bus;
            DrawPopupArrow(int16_t(row.left + 8), row);
            DrawText(PinField(*r, *e, kPinFieldPinType), row, 23, 122, blue ? hiddenColor : kVXDefaultForeColor,
                     bus ? kFaceBold : 0);
            DrawText(PinField(*r, *e, kPinFieldPinNumber), row, 126, 188, blue ? hiddenColor : grey);
            // The cell in edit is not drawn here, since the edit field shows its text.
            if (!(record->te && record->column == kPinFieldPinName))
                DrawText(PinField(*r, *e, kPinFieldPinName), row, 192, 298, kVXDefaultForeColor);
            if (!(record->te && record->column == kPinFieldSignal)) {
                const std::string signal = PinField(*r, *e, kPinFieldSignal);
                if (!e->hidden && signal.empty())
                    DrawText("not connected", row, 302, row.right - row.left - 2, 0x01FF0000, kFaceItalic);
                else DrawText(signal, row, 302, row.right - row.left - 2, e->hidden ? kVXDefaultForeColor : grey);
            }
            QZSetColor(nullptr, kVXDefaultForeColor, false);
            return 1;
        }
        case kVXListMouseDown: {
            if (!record->event || !e) return 0;
            const int16_t x = ClickX(window, record);
            if (x < 23) {
                const uint8_t type = e->data ? GetPinDataType(e->data, true) : 0;
                Rect row;
                VXGetListViewItemRect(window, record->index, &row);
                // The low six bits of the type choose the marked entry, so a type of 0x43 marks
                // entry 3. The command is the type plus kPinTypeMenuFirstItem, and 0 means that
                // nothing was picked. The pick goes to all the targets, not just to the clicked
                // row.
                const uint16_t command = TrackListPopupMenu(window, Point{row.bottom, int16_t(row.left + 4)}, "Pin Type",
                                                            kPinTypeMenuFirstItem, PinTypeNames(type), type & 0x3F);
                if (command) SetPinTypeOfTargets(*r, window, record->index, command - kPinTypeMenuFirstItem);
                return kVXListClickHandled;
            }
            // A name can be edited for any pin, a signal name for hidden pins alone. Other clicks
            // leave the column as it was, and 0 hands the press back to the list.
            if (x >= kPinsColumns[2] && x < kPinsColumns[3]) record->column = kPinFieldPinName;
            else if (x >= kPinsColumns[3] && e->hidden) record->column = kPinFieldSignal;
            return 0;
        }
        case kVXListClickInEditor: {
            // The edit field is wider than its cell: a click beside the cell belongs to the row.
            const int16_t x = ClickX(window, record);
            const bool name = record->column == kPinFieldPinName;
            return (name ? x < kPinsColumns[2] || x >= kPinsColumns[3] : x < kPinsColumns[3]) ? 2 : 0;
        }
        case kVXListEditRect: {
            const bool name = record->column == kPinFieldPinName;
            // The sides are top, left, bottom, right, measured within the row. The left edges 192
            // and 302 are the ones the drawn name and signal texts use, so the edit field opens
            // over its cell.
            record->rect = Rect{1, name ? int16_t(192) : int16_t(302), 16, name ? int16_t(298) : int16_t(700)};
            record->fieldWidth = 400;
            return 0;
        }
        case kVXListFetchText:
            if (e) std::snprintf(record->text, kVXListCellTextSize, "%s", PinField(*r, *e, record->column).c_str());
            return 0;
        case kVXListEditState: return 2;
        // The answer is 1 when the text equals what the pin holds, that is, when there is nothing
        // to store.
        case kVXListDirtyTest: return e && PinField(*r, *e, record->column) == record->text ? 1 : 0;
        // Answers 1 for a visible pin's signal cell, which is the one cell in the two edit columns
        // that cannot be edited.
        case kVXListMoveEditCell: return e && !e->hidden && record->column == kPinFieldSignal ? 1 : 0;
        case kVXListCommit: {
            if (!e) return 1;
            char text[kText];
            std::snprintf(text, sizeof text, "%s", record->text);
            Trim(text);
            if (PinField(*r, *e, record->column) == text) return 1;
            // An empty name is refused for a hidden pin, whose signal may rest on its name: the
            // old name goes back into the field and 2 reports the refusal. A visible pin may have
            // its name cleared.
            if (record->column == kPinFieldPinName && !*text && e->hidden) {
                std::snprintf(record->text, kVXListCellTextSize, "%s", PinField(*r, *e, kPinFieldPinName).c_str());
                return 2;
            }
            ChangeSymbolPinData(*r, *e, -1, record->column == kPinFieldSignal, text);
            VXInvalListViewItem(window, record->index);
            return 1;
        }
        // The cell in edit is stored before moving on. If its text is refused, the answer is 0 and
        // no move is asked for.
        case kVXListEditNavigate: return VXFlushListViewEditField(window) ? 0x180002 : 0;
        default: return 0;
    }
}

// ---- Port Pins panel ----

std::string PortTypeText(uint16_t flags) {
    // The type sits in the port flags from bit 4 up, so flags of 0x20 give entry 2, "Output". The
    // order must match the Port Type menu, whose commands are the entry numbers plus 1.
    static const char* const kTypes[] = {"Unspecified", "Input", "Output", "Bidirectional"};
    return kTypes[(flags & kSheetPortTypeMask) >> 4];
}

// Keeps the new-port row at the list's end (a row of its own in the list view too).
void EnsureNewPortRow(VXWindowRecordTag* window, SymbolInfoDialogRecord& r) {
    // The port vector and the list rows must stay equal in number, because the hook uses a row
    // number directly as an index into r.ports. So a port added to the vector is followed at once
    // by its list row.
    if (!CreatePortEntryIfNeeded(r.ports)) return;
    const int32_t index = int32_t(r.ports.size()) - 1;
    VXInsertListViewItemData(window, index, &index, 1);
}

// Serves the Port Pins list. Unlike the Pins list it has no sort map: row n is r->ports[n]. Edits
// go straight into the rows and set portsEdited; the symbol's ports change after OK.
int32_t PortListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r) return 0;
    const bool valid = record->index >= 0 && record->index < int32_t(r->ports.size());
    // Points into r->ports. EnsureNewPortRow may grow the vector and move its rows, so the pointer
    // must not be used after that call.
    PortRow* port = valid ? &r->ports[size_t(record->index)] : nullptr;
    switch (message) {
        case kVXListDrawItem: {
            StdDrawHiliteEditListViewItem(window, record);
            if (!port) return 1;
            const Rect& row = record->rect;
            DrawListRowGrid(row, {20, 220, 255, 290});
            if (!(record->te && record->column == 1)) DrawText(port->name, row, 22, 217, kVXDefaultForeColor);
            if (port->flags & kPortVisible) DrawText("\xE2\x9C\x93", row, 230, 255, kVXDefaultForeColor);
            if (port->flags & kPortBus) DrawText("\xE2\x9C\x93", row, 265, 290, kVXDefaultForeColor);
            DrawText(PortTypeText(port->flags), row, 292, row.right - row.left - 25, kVXDefaultForeColor);
            DrawPopupArrow(int16_t(row.right - 16), row);
            QZSetColor(nullptr, kVXDefaultForeColor, false);
            return 1;
        }
        case kVXListMouseDown: {
            if (!record->event || !port) return 0;
            const int16_t x = ClickX(window, record);
            Rect row;
            VXGetListViewItemRect(window, record->index, &row);
            if (x >= row.right - row.left - 19) {
                const uint16_t command =
                    TrackListPopupMenu(window, Point{row.bottom, int16_t(row.right - 19)}, "Port Type", 1,
                                       {"Unspecified", "Input", "Output", "Bidirectional"},
                                       (port->flags & kSheetPortTypeMask) >> 4);
                if (command >= 1 && command <= 4)
                    for (int32_t target : Targets(window, record->index)) {
                        PortRow& p = r->ports[size_t(target)];
                        // Menu commands 1 to 4 become type bits 0 to 3 shifted up by 4; command 3,
                        // "Output", gives 0x20. Rows that have these bits already are passed over
                        // and do not count as an edit.
                        const uint16_t bits = uint16_t((command - 1) << 4);
                        if ((p.flags & kSheetPortTypeMask) == bits) continue;
                        p.flags = uint16_t((p.flags & ~kSheetPortTypeMask) | bits);
                        r->portsEdited = true;
                        VXInvalListViewItem(window, target);
                    }
                return kVXListClickHandled;
            }
            if (x >= 220 && x < 290) {
                // From 220 to 254 lies the Vis. column, from 255 to 289 the Bus column. The xor
                // flips that one flag in the clicked row alone, whatever else is selected.
                port->flags ^= x < 255 ? kPortVisible : kPortBus;
                r->portsEdited = true;
                VXInvalListViewItem(window, record->index);
                return kVXListClickHandled;
            }
            if (x >= 20 && x < 220) record->column = 1;
            return 0;
        }
        case kVXListClickInEditor: {
            const int16_t x = ClickX(window, record);
            return x < 20 || x >= 220 ? 2 : 0;
        }
        case kVXListEditRect:
            record->rect = Rect{1, 22, 16, 217};
            record->fieldWidth = 500;
            return 0;
        case kVXListFetchText:
            if (port) std::snprintf(record->text, kVXListCellTextSize, "%s", port->name.c_str());
            return 0;
        case kVXListEditState:
            if (record->param.value == 0) EnsureNewPortRow(window, *r);
            return 2;
        case kVXListDirtyTest: return port && port->name == record->text ? 1 : 0;
        case kVXListCommit: {
            if (!port) return 1;
            char text[kText];
            std::snprintf(text, sizeof text, "%s", record->text);
            Trim(text);
            // A port that had a name gets it back, and the empty text is refused with 2. The
            // new-port row has no name yet, so leaving it empty is accepted with 1.
            if (!*text) {
                std::snprintf(record->text, kVXListCellTextSize, "%s", port->name.c_str());
                return port->name.empty() ? 1 : 2;
            }
            if (port->name != text) {
                port->name = text;
                r->portsEdited = true;
            }
            return 1;
        }
        case kVXListEditNavigate:
            // The name is stored first; a port named in the last row gets a new row after it, so
            // that Return and Tab go on into the new port.
            if (!VXFlushListViewEditField(window)) return 0;
            EnsureNewPortRow(window, *r);
            return 0x180001;
        default: return 0;
    }
}

// Stores each port's index in the symbol's data as the row's slot. The slot survives renaming and
// the deletion of other rows, so it ties the row to its text on the sheet and lets PortsHandle say
// which old port it is.
void ReadPorts(SymbolInfoDialogRecord& r) {
    r.ports.clear();
    Handle ports = SheetSymbolPortsOf(r.symbol);
    char name[kText];
    for (int32_t i = 0; i < CountSubSheetPorts(ports); ++i) {
        GetSubSheetPortName(ports, i, r.sheet->stringBlock, name, sizeof name);
        r.ports.push_back({name, SheetSymbolPortAt(ports, i)->flags, i});
    }
}

// The edited ports as a port data handle of the sheet (the caller frees it); none when memory fails.
Handle PortsHandle(SymbolInfoDialogRecord& r) {
    // Works on a clone, or on new data when the symbol has none, that is emptied and filled from
    // the rows. The symbol's own ports stay as they are until InstallSheetSymbolPorts.
    Handle original = SheetSymbolPortsOf(r.symbol);
    Handle ports = original ? CloneHandle(nullptr, original) : CreateSheetSymbolPorts();
    if (!ports) return nullptr;
    while (CountSubSheetPorts(ports) > 0) DeleteSubSheetPort(ports, CountSubSheetPorts(ports) - 1);
    // Rows without a name, such as the new-port row, are left out, and a negative slot is written
    // as kSheetPortNewSlot. Rows A (slot 0), C (slot 2), D (-1) and an empty one give three ports:
    // A and C with their old slots, D as new. One failed append drops the whole handle, so the
    // caller does not get part of a list.
    for (const PortRow& p : r.ports)
        if (!p.name.empty() &&
            AppendSubSheetPort(ports, r.sheet->stringBlock, p.name.c_str(), p.flags,
                               p.slot < 0 ? kSheetPortNewSlot : uint16_t(p.slot)) < 0) {
            MemFree(ports);
            return nullptr;
        }
    return ports;
}

// Replaces all rows and starts editing in one. The row number is stored as item data, though the
// hooks go by record->index. The edit row is clamped into the list, so a request for row 9 of 4
// lands on row 3; an empty list gets no edit cell. r.list must exist.
void FillListPane(SymbolInfoDialogRecord& r, int32_t rows, int32_t editRow, int16_t column) {
    VXDeleteListViewItemData(r.list, 0, -1);
    for (int32_t i = 0; i < rows; ++i) VXInsertListViewItemData(r.list, i, &i, 1);
    if (rows > 0) (void)VXSetListViewEditFocus(r.list, std::clamp(editRow, 0, rows - 1), column);  // 0 when gone
}

// Select All takes every row of the Pins list (the cell in edit, if any, is left first).
int32_t PinsPanelPrepCommand(VXPrepCommandRecord* record) {
    if (!record || record->command != kSelectAllCommand) return 0;
    record->enabled = VXCountListViewItems(record->window) > 0 ? 1 : 0;
    return 1;
}

int32_t PinsPanelEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r) return 0;
    switch (event->kind) {
        case kVXMouseMovedEvent:
            // The I-beam over the names, and over the signal names of hidden pins.
            SetListCursor(window, event, [r](int32_t row, int32_t x) {
                const PinEntry* e = RowEntry(*r, row);
                return e && x >= kPinsColumns[2] && (x < kPinsColumns[3] || e->hidden);
            });
            return 0;
        case kVXCommandEvent:
            if (event->u.command.command != kSelectAllCommand) return 0;
            // If the cell in edit refuses its text, the focus stays there and nothing is selected,
            // but the command still counts as handled.
            if (VXSetListViewEditFocus(window, -1, 0)) (void)VXSetListViewItemSelected(window, -1, true);
            return 1;
        default: return 0;
    }
}

// The selected ports go with their rows; the new-port row comes back.
void DeleteSelectedPorts(VXWindowRecordTag* window, SymbolInfoDialogRecord& r) {
    // Goes from the last row up, so a deletion does not shift the rows still to be looked at: with
    // rows 1 and 3 selected, 3 goes first and 1 keeps its number. Each port and its list row go
    // together to keep the two in step.
    for (int32_t row = VXCountListViewItems(window) - 1; row >= 0; --row) {
        if (!VXGetListViewItemSelected(window, row) || row >= int32_t(r.ports.size())) continue;
        r.ports.erase(r.ports.begin() + row);
        VXDeleteListViewItemData(window, row, 1);
        r.portsEdited = true;
    }
    EnsureNewPortRow(window, r);
    VXInvalidateHierarchy(window);
}

int32_t PortListEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r) return 0;
    switch (event->kind) {
        case kVXMouseMovedEvent:
            SetListCursor(window, event, [](int32_t, int32_t x) { return x >= 20 && x < 220; });
            return 0;
        case kVXCharEvent: {
            // Delete or Backspace with no cell in edit deletes the selected ports.
            const uint16_t key = event->u.character.character;
            // While a cell is in edit, 0 is returned, so the key is not taken as a command to
            // delete ports.
            if (!(VXIsDeletionChar(key) || key == 127) || VXGetListViewEditFocus(window, nullptr, nullptr, nullptr) >= 0)
                return 0;
            DeleteSelectedPorts(window, *r);
            return 1;
        }
        default: return 0;
    }
}

void RefillPins(SymbolInfoDialogRecord& r);

// Draws the header of both list panels, but a click sorts on the Pins panel alone, as the ports
// keep their order.
int32_t HeaderHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r || !r->header) return 0;
    if (event->kind == kVXUpdateEvent) {
        VXSetWindow(window);
        VXDrawColumnHeader(r->header);
        return 1;
    }
    if (event->kind == kVXMouseDownEvent && r->current == kPanelPins) {
        // The header shows type, number, name and signal, which is not the numbering of the
        // fields, so this table translates: a click on column 1 sorts by field 4, the pin number.
        // A column outside 0 to 3 changes nothing.
        static const int32_t kFields[4] = {kPinFieldPinType, kPinFieldPinNumber, kPinFieldPinName, kPinFieldSignal};
        const int16_t column = VXTrackColumnHeader(window, r->header, event);
        if (column < 0 || column > 3) return 1;
        SetPinsListSortField(kFields[column]);
        RefillPins(*r);
        return 1;
    }
    return 0;
}

// Builds the header and the list below it for either list panel; the hook passed in tells which
// one, and so picks the event handler, the command hook and the space left at the bottom. If the
// list cannot be made, null is returned while the header parts stay in the record, where
// DestroyListPane finds them.
VXWindowRecordTag* MakeListPane(SymbolInfoDialogRecord& r, const std::vector<std::pair<int16_t, const char*>>& columns,
                                VXListViewHookProc hook) {
    constexpr int16_t kHeaderHeight = 17;
    Rect area{};
    VXGetClientRect(r.tabView, &area);
    const int16_t bottomSpace = hook == PortListViewHook ? 40 : 0;
    const Rect band{int16_t(area.top + 6), int16_t(area.left + 6), int16_t(area.top + 6 + kHeaderHeight),
                    int16_t(area.right - 6)};
    // The header is laid out in the coordinates of its own window, so its rectangle starts at 0, 0
    // and takes just the width of the band.
    const Rect local{0, 0, kHeaderHeight, int16_t(band.right - band.left)};
    r.header = VXCreateColumnHeader(nullptr, &local);
    for (const auto& [position, title] : columns)
        if (r.header) (void)VXAddHeaderColumnEx(r.header, uint16_t(position), title, 0);  // a title too long is cut
    r.headerWindow = VXCreateChildWindow(0, 0, 0, r.tabView, &band, nullptr, HeaderHandler);
    Rect pane{band.bottom, band.left, int16_t(area.bottom - 6 - bottomSpace), band.right};
    const bool pins = hook == PinsPanelListViewHook;
    VXWindowRecordTag* list = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, r.tabView, &pane, nullptr,
                                                  pins ? PinsPanelEventHandler : PortListEventHandler);
    if (!list) return nullptr;
    VXInstallListView(list, nullptr, 17, sizeof(int32_t), kVXListEditCells | kVXListMultiSelect, hook);
    if (pins) (void)VXSetListViewPrepCommand(list, PinsPanelPrepCommand);  // none before it
    if (r.headerWindow) VXShowWindow(r.headerWindow);
    VXShowWindow(list);
    return list;
}

// The order matters. The cell in edit is flushed while the list exists, since its commit goes
// through the hook into the record. The header's window goes before the header that it draws. Each
// part is tested and cleared on its own, so a half-built pane can be taken down and a second call
// finds nothing to do.
void DestroyListPane(SymbolInfoDialogRecord& r) {
    if (r.list) {
        (void)VXFlushListViewEditField(r.list);  // a refused name keeps its old text
        VXDestroyWindow(r.list);
        r.list = nullptr;
    }
    if (r.headerWindow) VXDestroyWindow(r.headerWindow);
    r.headerWindow = nullptr;
    if (r.header) VXDestroyColumnHeader(r.header);
    r.header = nullptr;
}

// Runs on each visit to the panel. The entries are kept from the first visit, but the pin set and
// the sort map are made anew, because the Component panel may have changed the package or slot and
// with it the pin numbers.
void SetupPinsPanel(SymbolInfoDialogRecord& r) {
    if (!r.pinsBuilt) CreatePinListDataTables(r);
    r.pinSet = CurrentPinSet(r);
    BuildPinListSortMap(r);
    r.list = MakeListPane(r, {{0, "Pin Type"}, {124, "Pin No."}, {190, "Pin Name"}, {300, "Signal Name"}},
                          PinsPanelListViewHook);
    if (!r.list) return;
    int32_t editRow = 0;
    // Text kinds from 0x4000 up to 0xBFFF carry a pin index in their low 12 bits, so kind 0x4005
    // starts editing on pin 5. Hidden pins are passed over because their indexes count from 0 on
    // their own and could match by chance.
    if (r.text && r.text->kind >= 0x4000 && r.text->kind < 0xC000)
        for (int32_t row = 0; row < int32_t(r.map.size()); ++row)
            if (PinEntry* e = RowEntry(r, row); e && !e->hidden && e->index == (r.text->kind & 0x0FFF)) editRow = row;
    FillListPane(r, int32_t(r.map.size()), editRow, kPinFieldPinName);
}

// Sorts the list again in place. The cell in edit is stored first, while the row still leads to
// its pin; after the sort the same row number may show another pin. For that reason the edit focus
// and the selection are dropped too.
void RefillPins(SymbolInfoDialogRecord& r) {
    if (!r.list) return;
    (void)VXFlushListViewEditField(r.list);  // a refused name keeps its old text
    (void)VXSetListViewEditFocus(r.list, -1, 0);
    for (int32_t row = 0; row < VXCountListViewItems(r.list); ++row) VXSetListViewItemSelected(r.list, row, false);
    BuildPinListSortMap(r);
    VXInvalidateHierarchy(r.list);
}

void SetupPortsPanel(SymbolInfoDialogRecord& r) {
    r.list = MakeListPane(r, {{0, ""}, {20, "Port Name"}, {220, "Vis."}, {255, "Bus"}, {290, "Port Type"}},
                          PortListViewHook);
    if (!r.list) return;
    // The new-port row is added before the pane is filled, so that the list gets a row for it.
    CreatePortEntryIfNeeded(r.ports);
    int32_t editRow = 0;
    // Kinds from 0x8000 to 0xBFFF belong to ports, and the low 12 bits are matched against the
    // slot, not the row number: kind 0x8003 starts editing on the port with slot 3, wherever it
    // now stands.
    if (r.text && (r.text->kind & 0xC000) == 0x8000) {
        const int32_t port = r.text->kind & 0x0FFF;
        for (int32_t i = 0; i < int32_t(r.ports.size()); ++i)
            if (r.ports[size_t(i)].slot == port) editRow = i;
    }
    FillListPane(r, int32_t(r.ports.size()), editRow, 1);
    // Without a sheet name there is no file to read ports from, so the button is off.
    VXSetItemEnabled(r.tabView, kPortsReread, r.sheetName[0] != 0);
}

// Brings the port rows in line with the sub-sheet's file. It works on a handle made from the rows,
// edits not yet applied included, and takes the rows back when that succeeds. If the file is not
// found, memory fails or the file cannot be read, r.ports stays as it was apart from a pending
// name that was stored.
void RereadPorts(SymbolInfoDialogRecord& r) {
    FileSpec spec{};
    const DirectoryRef* hint = r.haveChosenSheet ? &r.chosenSheet.directory : nullptr;
    if (!FindSubSheetFile(r.sheet->project, r.sheet, r.sheetName, hint, &spec)) {
        VXDisplayMessage(kSubSheetNotFoundMessage);
        return;
    }
    // Taking the focus out of the list stores a name still being typed, so that PortsHandle sees
    // it.
    if (r.list) (void)VXSetListViewEditFocus(r.list, -1, 0);  // the focus leaves the list
    Handle ports = PortsHandle(r);
    if (!ports) return;
    if (OSStatus st = SynchSheetSymbolPorts(ports, r.sheet->stringBlock, &spec)) {
        VXErrorReport(st);
    } else {
        std::vector<PortRow> rows;
        char name[kText];
        for (int32_t i = 0; i < CountSubSheetPorts(ports); ++i) {
            GetSubSheetPortName(ports, i, r.sheet->stringBlock, name, sizeof name);
            const uint16_t slot = SheetSymbolPortAt(ports, i)->slot;
            // The reverse of the step in PortsHandle: the mark for a new port becomes -1 again,
            // other slots are taken over as they are.
            rows.push_back({name, SheetSymbolPortAt(ports, i)->flags, slot == kSheetPortNewSlot ? -1 : int32_t(slot)});
        }
        r.ports = std::move(rows);
        r.portsEdited = true;
        CreatePortEntryIfNeeded(r.ports);
        if (r.list) FillListPane(r, int32_t(r.ports.size()), 0, 1);
    }
    MemFree(ports);
}

// ---- Panels ----

VXColor FieldColor(const SymbolInfoDialogRecord& r, int16_t item) {
    const bool source = item == kCompSourceField || item == kSymSourceField;
    return source && r.noSource ? kMissingSourceColor : kVXDefaultForeColor;
}

// A drawn field: its text cut to the well's width, the missing source in red.
void DrawComponentField(VXWindowRecordTag* window, int16_t item) {
    const SymbolInfoDialogRecord* r = gInfo;
    Rect well{};
    VXGetItemPosition(window, item, &well);
    VXSetWindow(window);
    QZSetColor(nullptr, kFieldWellColor, false);
    VXRectDispatch(&well, 1);
    QZSetColor(nullptr, kFieldFrameColor, false);
    VXFrameRect(&well);
    // The well is already drawn here, so an item outside the range of `fields` shows as an empty
    // box instead of reading past the array.
    if (!r || item < 0 || item > kSymSourceField) return;
    char text[kText];
    std::snprintf(text, sizeof text, "%s", r->fields[item].c_str());
    (void)VXTruncString(text, sizeof text, well.right - well.left - 8, 0);  // cut or not, it is drawn
    QZSetColor(nullptr, FieldColor(*r, item), false);
    VXMoveTo(int16_t(well.left + 4), int16_t(well.bottom - 5));
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), 0x08000100);
}

// Compares first, so ShowComponentFields can pass all its texts after each choice and just the
// fields that differ are drawn again.
void SetComponentField(SymbolInfoDialogRecord& r, int16_t item, const char* text) {
    if (r.fields[item] == text) return;
    r.fields[item] = text;
    Rect well{};
    VXGetItemPosition(r.tabView, item, &well);
    VXInvalRect(r.tabView, &well);
    if (item == kCompNameField) {  // the name list's chooser shows it too
        VXGetItemPosition(r.tabView, kCompNameList, &well);
        VXInvalRect(r.tabView, &well);
    }
}

// Fills the drawn fields from the dialog's choices, not from the symbol, so a new name, slot or
// package shows before OK. It needs a component.
void ShowComponentFields(SymbolInfoDialogRecord& r) {
    ComponentRecord* c = r.symbol->component;
    StringBlock block = r.sheet->stringBlock;
    char text[kText];
    GetCompName(c, block, r.nameIndex, text);
    SetComponentField(r, kCompNameField, text);
    // With fewer than two sections there is no slot to name. With more, the suffix is shown if the
    // project uses suffixes, else "Default".
    if (c->sectionCount < 2) std::strcpy(text, "n/a");
    else if (AnnotSuffixEnabled(r.sheet->project)) GetCompSlotSuffix(c, r.slot, block, text);
    else std::strcpy(text, "Default");
    SetComponentField(r, kCompSlotField, text);
    if (c->packageCount == 0) std::strcpy(text, "None Defined");
    else GetCompPackageName(c, block, r.package, text);
    SetComponentField(r, kCompPackageField, text);
    char footprint[kText] = "";
    // A footprint attribute of the symbol goes before the package's own. A result with bit 0x8000
    // set counts as having no attribute, and the text is dropped.
    if (GetSymbolAttribute(r.symbol, block, "Footprint", footprint) & 0x8000) *footprint = 0;
    // The package's own footprint (its name when it has none): the field shows the footprint
    // alone, not the component's name run together with it.
    if (!*footprint && c->packageCount > 0) {
        GetCompPackageFootprint(c, block, r.package, footprint);
        if (!*footprint) GetCompPackageName(c, block, r.package, footprint);
    }
    SetComponentField(r, kCompFootprintField, footprint);
}

// Picks the first that applies: the mark for a missing library, the sheet name for a file symbol,
// the library's name, and "N/A" when that is empty. noSource is set here because FieldColor reads
// it when the field is drawn.
void ShowSource(SymbolInfoDialogRecord& r, int16_t item) {
    char text[kText] = "";
    r.noSource = r.symbol->libraryName == kNoLibraryName;
    if (r.noSource) {
        std::snprintf(text, sizeof text, "%s", kNoSourceText);
    } else if (*r.sheetName && (r.symbol->flags & kSymbolFlagFileSymbol)) {
        std::snprintf(text, sizeof text, "%s", r.sheetName);
    } else {
        ExtractStringSpec(r.symbol->libraryName, r.sheet->stringBlock, text, sizeof text);
        if (!*text) std::strcpy(text, "N/A");
    }
    SetComponentField(r, item, text);
}

// The chooser of the name list: the chosen name and an arrow, pressed while the list is open.
void DrawNameListButton(VXWindowRecordTag* window, int16_t item) {
    const SymbolInfoDialogRecord* r = gInfo;
    Rect button{};
    VXGetItemPosition(window, item, &button);
    VXSetWindow(window);
    QZSetColor(nullptr, r && r->nameListUp ? kPressedButtonColor : kButtonColor, false);
    VXRectDispatch(&button, 1);
    QZSetColor(nullptr, kFieldFrameColor, false);
    VXFrameRect(&button);
    if (!r) return;
    char text[kText];
    std::snprintf(text, sizeof text, "%s", r->fields[kCompNameField].c_str());
    (void)VXTruncString(text, sizeof text, button.right - button.left - 30, 0);  // cut or not, it is drawn
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    VXMoveTo(int16_t(button.left + 6), int16_t(button.bottom - 5));
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), 0x08000100);
    DrawPopupArrow(int16_t(button.right - 16), button);
}

void InvalItem(VXWindowRecordTag* w, int16_t item) {
    Rect rect{};
    VXGetItemPosition(w, item, &rect);
    VXInvalRect(w, &rect);
}

// The names in a scrolling list below the chooser, the chosen one marked; a pick chooses it.
void TrackNameList(SymbolInfoDialogRecord& r) {
    ComponentRecord* c = r.symbol->component;
    VXWindowRecordTag* w = r.tabView;
    VXWindowRecordTag* popup = VXCreatePopupListBox(kVXListBoxIndented, 0, kNameListRows);
    if (!popup) return;
    char name[kText];
    for (int32_t i = 0; i < c->nameCount; ++i) {
        GetCompName(c, r.sheet->stringBlock, i, name);
        VXAddListItem(popup, kVXPopupListBoxItem, name, i);
    }
    VXSetListItemMarkCode(popup, kVXPopupListBoxItem, r.nameIndex, 0x12);
    VXAutoSizePopupListBox(popup);
    Rect button{};
    VXGetItemPosition(w, kCompNameList, &button);
    Point where{button.bottom, button.left};
    VXTranslatePoints(w, nullptr, &where, 1);
    // VXTrackPopupListBox returns when the list is closed, so the pressed look has to be set and
    // painted before it is called.
    r.nameListUp = true;
    InvalItem(w, kCompNameList);
    VXUpdateWindow(w);
    const int32_t chosen = VXTrackPopupListBox(popup, w, where, 0, r.nameIndex);
    VXDestroyWindow(popup);
    r.nameListUp = false;
    // An answer outside the names, as when nothing was picked, keeps the former choice.
    if (chosen >= 0 && chosen < c->nameCount) r.nameIndex = chosen;
    ShowComponentFields(r);
    // The chooser is redrawn even when the name stayed the same: SetComponentField would skip it,
    // and it would go on looking pressed.
    InvalItem(w, kCompNameList);
}

void InstallDrawnFields(SymbolInfoDialogRecord& r, std::initializer_list<int16_t> items) {
    for (int16_t item : items) VXSetUserItemProcWithInset(r.tabView, item, DrawComponentField, 0);
}

// An index outside the entries, such as -1, leaves nothing selected. With fewer than two entries
// there is nothing to choose and the popup is disabled.
void FillPopup(VXWindowRecordTag* w, int16_t item, const std::vector<std::string>& entries, int32_t chosen) {
    for (int32_t i = 0; i < int32_t(entries.size()); ++i) VXAddListItem(w, item, entries[size_t(i)].c_str(), i);
    if (chosen >= 0 && chosen < int32_t(entries.size())) VXSelectListItem(w, item, chosen, true);
    VXSetItemEnabled(w, item, entries.size() >= 2);
}

void LoadComponentPanel(SymbolInfoDialogRecord& r) {
    VXWindowRecordTag* w = r.tabView;
    ComponentRecord* c = r.symbol->component;
    StringBlock block = r.sheet->stringBlock;
    char text[kText];
    VXSetItemText(w, kCompDesignator, r.designator);
    VXSetItemChecked(w, kCompShowDesignator, r.showDesignator);
    VXSetItemChecked(w, kCompShowName, r.showName);
    std::vector<std::string> names, slots, packages;
    for (int32_t i = 0; i < c->nameCount; ++i) {
        GetCompName(c, block, i, text);
        names.push_back(text);
    }
    // The slot menu lists the sections that this drawing serves; its entries carry section indexes.
    std::vector<int32_t> sections;
    if (c->sectionCount >= 2)
        for (int32_t s = 0; s < c->sectionCount; ++s)
            if (DoesCompSectionUseSymbol(c, s, r.symbol->kind.comp.symbol)) {
                GetCompSlotSuffix(c, s, block, text);
                slots.push_back(text);
                sections.push_back(s);
            }
    for (int32_t p = 0; p < c->packageCount; ++p) {
        GetCompPackageName(c, block, p, text);
        packages.push_back(text);
    }
    // Beyond kNameMenuLimit names the popup gives way to the scrolling list, and one of the two is
    // visible. SymbolInfoTabPanelHandler relies on this: it takes clicks for the list while
    // kCompNameList is visible.
    const bool nameList = int32_t(names.size()) > kNameMenuLimit;
    if (nameList) VXSetUserItemProcWithInset(w, kCompNameList, DrawNameListButton, 0);
    else FillPopup(w, kCompNamePopup, names, r.nameIndex);
    VXSetItemVisible(w, kCompNamePopup, !nameList);
    VXSetItemVisible(w, kCompNameList, nameList);
    const auto at = std::find(sections.begin(), sections.end(), r.slot);
    FillPopup(w, kCompSlotPopup, slots, at == sections.end() ? -1 : int32_t(at - sections.begin()));
    // Menu positions differ from section indexes when the drawing serves some sections alone. If
    // it serves sections 1 and 3, entries 0 and 1 carry the references 1 and 3, and r.slot 3
    // selects entry 1. The popup's handler reads the reference back, not the position.
    for (int32_t i = 0; i < int32_t(sections.size()); ++i) VXSetListItemReference(w, kCompSlotPopup, i, sections[size_t(i)]);
    // When the project does not use slot suffixes the slot cannot be chosen, however many sections
    // there are.
    if (!AnnotSuffixEnabled(r.sheet->project)) VXSetItemEnabled(w, kCompSlotPopup, false);
    FillPopup(w, kCompPackagePopup, packages, r.package);
    InstallDrawnFields(r, {kCompNameField, kCompSlotField, kCompPackageField, kCompFootprintField, kCompSourceField});
    ShowComponentFields(r);
    ShowSource(r, kCompSourceField);
}

// Copies the record into a panel's controls, once per dialog. The Pins, Port Pins and Attributes
// panels have no case here, because SetSymbolInfoTabPanel builds their contents on each visit.
void LoadPanel(SymbolInfoDialogRecord& r, int32_t panel) {
    VXWindowRecordTag* w = r.tabView;
    switch (panel) {
        case kPanelComponent: LoadComponentPanel(r); break;
        case kPanelSymbol:
            if (*r.designator) VXSetItemText(w, kSymDesignator, r.designator);
            VXSetItemText(w, kSymName, r.name);
            VXSetItemChecked(w, kSymShowName, r.showName || r.newSymbol);
            VXSetItemChecked(w, kSymShowDesignator, r.showDesignator);
            VXSelectRadioButton(w, r.choice);
            InstallDrawnFields(r, {kSymSourceField});
            ShowSource(r, kSymSourceField);
            break;
        case kPanelSheetSymbol:
            VXSetItemText(w, kSheetSymDesignator, r.designator);
            VXSetItemText(w, kSheetSymPrefix, r.prefix);
            VXSetItemText(w, kSheetSymFile, r.sheetName);
            VXSetItemText(w, kSheetSymName, r.name);
            // A sheet symbol just drawn shows its designator: it is what tells the instances
            // of a child sheet apart on the parent.
            VXSetItemChecked(w, kSheetSymShowName, r.showName || r.newSymbol);
            VXSetItemChecked(w, kSheetSymShowDesignator, r.showDesignator || r.newSymbol);
            break;
        case kPanelSubSheet:
            VXSetItemText(w, kSubSheetName, r.sheetName);
            VXSetItemChecked(w, kSubSheetBox1000, (r.flags & 0x1000) != 0);
            VXSetItemChecked(w, kSubSheetBox2000, (r.flags & 0x2000) != 0);
            break;
        default: break;
    }
}

// 0 means that the panel has no controls to load; the Pins and Attributes panels are built by
// code.
uint16_t PanelTemplate(int32_t panel) {
    switch (panel) {
        case kPanelComponent: return kComponentPanelTemplate;
        case kPanelSymbol: return kSymbolPanelTemplate;
        case kPanelSheetSymbol: return kSheetSymbolPanelTemplate;
        case kPanelPortPins: return kPortPinsPanelTemplate;
        case kPanelSubSheet: return kSubSheetPanelTemplate;
        default: return 0;
    }
}

// VXGetItemText takes no size, so the text goes into a full-size buffer first and is then cut for
// the target: the 16-byte prefix field takes at most 15 bytes and the zero. A size of 0 must leave
// early, since size - 1 would wrap around.
void ReadText(VXWindowRecordTag* w, int16_t item, char* out, size_t size, bool trim) {
    char text[kText];
    VXGetItemText(w, item, text);
    if (trim) Trim(text);
    if (size == 0) return;
    const size_t length = std::min(std::strlen(text), size - 1);  // a longer text is cut at the field's size
    std::memcpy(out, text, length);
    out[length] = 0;
}

// The counterpart of LoadPanel: reads the current panel back into the record. It must run while
// that panel's controls exist, so it is called before a change of tab and when the dialog ends
// with OK; Cancel skips it. For the list panels it stores the pending cell and takes the pane
// down.
void FlushSymbolInfoTabPanel(SymbolInfoDialogRecord& r) {
    VXWindowRecordTag* w = r.tabView;
    switch (r.current) {
        case kPanelComponent: {
            ReadText(w, kCompDesignator, r.designator, sizeof r.designator, true);
            if (char* dot = std::strchr(r.designator, '.')) *dot = 0;  // a slot is chosen in its menu
            r.showDesignator = VXGetItemChecked(w, kCompShowDesignator) != 0;
            r.showName = VXGetItemChecked(w, kCompShowName) != 0;
            break;
        }
        case kPanelSymbol:
            ReadText(w, kSymDesignator, r.designator, sizeof r.designator, true);
            ReadText(w, kSymName, r.name, sizeof r.name, true);
            // A plain symbol's designator and name count as shown just when they have text,
            // whatever the boxes say, so no empty text is made visible.
            r.showDesignator = VXGetItemChecked(w, kSymShowDesignator) != 0 && *r.designator;
            r.showName = VXGetItemChecked(w, kSymShowName) != 0 && *r.name;
            r.choice = VXGetSelectedRadioButton(w, kSymChoiceNone);
            break;
        case kPanelSheetSymbol:
            ReadText(w, kSheetSymPrefix, r.prefix, sizeof r.prefix, false);
            ReadText(w, kSheetSymFile, r.sheetName, sizeof r.sheetName, false);
            ReadText(w, kSheetSymDesignator, r.designator, sizeof r.designator, true);
            ReadText(w, kSheetSymName, r.name, sizeof r.name, true);
            // An empty designator still shows: the default one ("X?") until it is annotated.
            r.showDesignator = VXGetItemChecked(w, kSheetSymShowDesignator) != 0;
            r.showName = VXGetItemChecked(w, kSheetSymShowName) != 0 && *r.name;
            break;
        case kPanelPins:
        case kPanelPortPins: DestroyListPane(r); break;
        case kPanelAttributes:
            // attributesChanged, once set, is not cleared by later visits. It decides whether OK
            // replaces the symbol's attributes at all.
            if (r.attributeEditor &&
                TakeSymbolEditorAttributes(r.attributeEditor, &r.attributes, 0, &r.attributeCount, r.sheet->stringBlock, false))
                r.attributesChanged = true;
            r.attributeEditor = nullptr;  // its window goes with the panel's layer
            break;
        case kPanelSubSheet:
            ReadText(w, kSubSheetName, r.sheetName, sizeof r.sheetName, false);
            r.flags = (r.flags & ~uint32_t(0x3000)) | (VXGetItemChecked(w, kSubSheetBox1000) ? 0x1000u : 0u) |
                      (VXGetItemChecked(w, kSubSheetBox2000) ? 0x2000u : 0u);
            break;
        default: break;
    }
}

// Shows a tab's panel. The old panel is flushed first, then the layer is switched, then the new
// panel's controls are loaded if this is its first visit. The attribute editor and the list panes
// come last and are made anew each time, since leaving their panel gives them up. A tab out of
// range, or the panel already current, changes nothing.
void SetSymbolInfoTabPanel(SymbolInfoDialogRecord& r, int32_t tab) {
    if (tab < 0 || tab >= r.tabCount) return;
    const int32_t panel = r.panels[tab];
    if (panel == r.current || panel < 0 || panel >= int32_t(std::size(r.loaded))) return;
    if (r.current >= 0) FlushSymbolInfoTabPanel(r);
    VXSetCurrentViewLayer(r.tabView, tab);
    VXSetSelectedTab(r.dialog, kSymInfoTabs, tab);
    r.current = panel;
    if (!r.loaded[panel]) {
        if (const uint16_t view = PanelTemplate(panel)) VXLoadControlsForViewLayer(r.tabView, tab, view, 0, 0, 0);
        LoadPanel(r, panel);
        r.loaded[panel] = true;
    }
    if (panel == kPanelAttributes) {
        r.attributeEditor = SymbolEditorAttributePanel(r.tabView, r.attributes, 0, r.attributeCount, r.sheet->stringBlock,
                                                       kComponentAttributeNames, true, false);
        // Opened on an attribute text: editing starts on that attribute's row, once.
        if (r.text && r.text->kind == kTextKindSymbolAttribute) {
            r.attributeRowStarted = EditSymbolEditorAttributeOfText(r.attributeEditor, r.text, r.sheet->stringBlock,
                                                                    r.attributes, 0, r.attributeCount);
            r.text = nullptr;  // not found: row 0 stays in edit
        }
    }
    if (panel == kPanelPins) SetupPinsPanel(r);
    if (panel == kPanelPortPins) SetupPortsPanel(r);
    if (panel == kPanelComponent) ShowComponentFields(r);
    // Selects the whole text of the panel's main edit field, ready to be typed over. The list and
    // attribute panels give 0 here, as their editing starts in a row instead.
    const int16_t main = panel == kPanelComponent     ? kCompDesignator
                         : panel == kPanelSymbol      ? kSymDesignator
                         : panel == kPanelSheetSymbol ? kSheetSymDesignator
                         : panel == kPanelSubSheet    ? kSubSheetName
                                                      : 0;
    if (main) VXSelectItemText(r.tabView, main, 0, 32767);
}

// A sheet file chosen for an edit field; false (with a beep) for another file.
bool ChooseSheetFile(SymbolInfoDialogRecord& r, int16_t item) {
    FileSpec spec{};
    if (!VXAskFileOpen("Select Sheet File", "", 0, &spec, nullptr)) return false;
    // A zero answer means that the file is a sheet; anything else is turned away.
    if (IsSheetFile(&spec) != 0) {
        VXBeep();
        return false;
    }
    // The name goes into the control alone; r.sheetName follows when the panel is flushed. The
    // full file spec is kept beside it for its directory.
    VXSetItemText(r.tabView, item, spec.name);
    VXSelectItemText(r.tabView, item, 0, 32767);
    r.chosenSheet = spec;
    r.haveChosenSheet = true;
    return true;
}

// ---- Applying ----

bool FixOverlappingNameAndRefDes(SheetRecord* sheet, SymbolRecord* symbol, TextRecord* name, TextRecord* designator,
                                 Rect* area) {
    if (!name || !designator) return false;
    // The two texts count as lying on each other when they are within 3 units in both directions.
    // A name at 100, 40 and a designator at 102, 41 are both placed anew; at 104, 40 they would be
    // left alone.
    if (std::abs(name->position.h - designator->position.h) > 3 || std::abs(name->position.v - designator->position.v) > 3)
        return false;
    AutoPositionSymbolText(sheet, symbol, name, false);
    AutoPositionSymbolText(sheet, symbol, designator, false);
    VXUnionRect(area, &name->bounds, area);
    VXUnionRect(area, &designator->bounds, area);
    return true;
}

// Shows or hides the symbol's text of the kind (a hidden one loses its selection mark).
uint32_t ShowText(SymbolInfoDialogRecord& r, uint16_t kind, bool show, Rect* area) {
    TextRecord* text = RetrieveSymbolText(r.sheet, r.symbol, kind);
    // A text that does not exist needs no hiding, so none is created just to be hidden.
    if (!text && !show) return 0;
    if (text && !show) text->flags &= uint16_t(~kTextFlagSelected);
    return SetSymbolTextVisible(r.sheet, r.symbol, nullptr, kind, show, area, nullptr) ? kReasonText : 0;
}

// Writes the Component and Pins panels into the symbol and returns the change reasons. The name
// and package are stored first, so that the texts rebuilt afterwards read the new values.
// Visibility and the overlap test come last, once the texts have their final contents.
uint32_t UpdateCompSymbolInformation(SymbolInfoDialogRecord& r, Rect* area) {
    SheetRecord* sheet = r.sheet;
    SymbolRecord* symbol = r.symbol;
    ComponentRecord* c = symbol->component;
    uint32_t bits = 0;
    if (r.nameIndex != symbol->kind.comp.nameIndex) {
        symbol->kind.comp.nameIndex = uint16_t(r.nameIndex);
        if (TextRecord* text = RetrieveSymbolText(sheet, symbol, kTextKindSymbolName))
            BuildSymbolNameText(sheet, symbol, text, false);
        bits |= kReasonContent;
    }
    bool packageChanged = false;
    if (c->packageCount > 0 && r.package != symbol->kind.comp.package) {
        symbol->kind.comp.package = uint8_t(r.package);
        packageChanged = true;
        bits |= kReasonContent;
    }
    const int32_t annotation = ChangeSymbolsAnnotation(sheet, symbol, r.designator, r.slot, area);
    bits |= uint32_t(annotation);
    // A new package alone needs the designator text rebuilt here. When the annotation changed as
    // well, that is left to ChangeSymbolsAnnotation.
    if (packageChanged && !annotation)
        if (TextRecord* text = RetrieveSymbolText(sheet, symbol, kTextKindCompDesignator))
            BuildSymbolReferenceText(sheet, symbol, text, false);
    // Edited pins make a component of the symbol's own.
    ComponentRecord* copy = nullptr;
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    // Enters a changed pin's data in the sheet's table and puts the id it gets into a duplicate of
    // the component. The duplicate is made for the first pin that needs it and shared by the rest,
    // so without edits there is none. A pin that cannot be entered is skipped and keeps its old
    // id.
    const auto intern = [&](PinEntry& e, int32_t set, uint16_t symbolIndex) {
        if (!e.changed || !e.data) return;
        const int32_t id = AddPinDataToTable(sheet->pinDataTable, e.data);
        if (id < 0) return;
        if (!copy && !(copy = DuplicateComponent(c))) return;
        SetCompSymbolPinDataId(copy, set, symbolIndex, e.index, uint32_t(id));
    };
    for (PinEntry& e : r.pins) intern(e, pinSet, symbol->kind.comp.symbol);
    for (int32_t set = 0; set < 4; ++set)
        for (PinEntry& e : r.hidden[set]) intern(e, set, kCompHiddenPins);
    if (copy) {
        // The component returned by InstallCompInSheet goes into the symbol, and the pointer
        // passed in is not used again. The pin name texts are updated after this, and each keeps
        // its own hidden or shown state.
        symbol->component = InstallCompInSheet(sheet, copy);
        for (PinEntry& e : r.pins) {
            if (!e.changed) continue;
            if (TextRecord* text = RetrieveSymbolText(sheet, symbol, uint16_t(kTextKindPinName | uint16_t(e.index))))
                (void)UpdateCompSymbolPinText(sheet, text, e.data, !(text->flags & kTextFlagHidden), area);
        }
        bits |= kReasonContent;
    }
    bits |= ShowText(r, kTextKindSymbolName, r.showName, area);
    bits |= ShowText(r, kTextKindCompDesignator, r.showDesignator, area);
    if (FixOverlappingNameAndRefDes(sheet, symbol, RetrieveSymbolText(sheet, symbol, kTextKindSymbolName),
                                    RetrieveSymbolText(sheet, symbol, kTextKindCompDesignator), area))
        bits |= kReasonText;
    return bits;
}

// Does for sheet symbols and plain symbols what UpdateCompSymbolInformation does for components.
// Names are read and set by different calls for the two kinds; ports and prefix apply to sheet
// symbols, the radio choice to plain ones.
uint32_t UpdateNonCompSymbolInformation(SymbolInfoDialogRecord& r, Rect* area) {
    SheetRecord* sheet = r.sheet;
    SymbolRecord* symbol = r.symbol;
    StringBlock block = sheet->stringBlock;
    uint32_t bits = 0;
    const bool sheetSymbol = IsSheet(r);
    char old[kText];
    if (sheetSymbol) GetSheetSymbolName(symbol, block, old, sizeof old);
    else GetSymbolName(symbol, block, old);
    if (std::strcmp(old, r.name) != 0) {
        if (sheetSymbol) SetSheetSymbolName(symbol, block, r.name);
        else SetSymbolName(symbol, block, r.name);
        if (TextRecord* text = RetrieveSymbolText(sheet, symbol, kTextKindSymbolName)) {
            // An emptied name does not rebuild its text; the ShowText call below hides it, since
            // it asks for a name that is not empty.
            if (*r.name) BuildSymbolNameText(sheet, symbol, text, false);
        }
        bits |= kReasonContent;
    }
    bits |= ShowText(r, kTextKindSymbolName, r.showName && *r.name, area);
    if (sheetSymbol) {
        char prefix[kText];
        GetSymbolRefPrefix(symbol, block, prefix);
        // The dialog holds at most 15 bytes of the prefix, so no more are compared. An ASCII
        // prefix of 20 bytes that nobody touched compares equal and is not shortened by OK.
        if (std::strncmp(prefix, r.prefix, 15) != 0) {
            SetSymbolRefPrefix(symbol, block, r.prefix);
            bits |= kReasonText;
        }
    }
    bits |= uint32_t(ChangeSymbolsAnnotation(sheet, symbol, r.designator, 0, area));
    bits |= ShowText(r, SymbolDesignatorKind(symbol), r.showDesignator, area);
    if (FixOverlappingNameAndRefDes(sheet, symbol, RetrieveSymbolText(sheet, symbol, kTextKindSymbolName),
                                    RetrieveSymbolText(sheet, symbol, SymbolDesignatorKind(symbol)), area))
        bits |= kReasonText;
    if (!sheetSymbol) {
        // The three radio choices stand for 0x10000, 0x20000 or neither. Both bits are replaced
        // together, so the two are not left set at once.
        const uint32_t choice = r.choice == kSymChoice10000 ? 0x10000u : r.choice == kSymChoice20000 ? 0x20000u : 0u;
        if ((symbol->flags & 0x30000) != choice) {
            symbol->flags = (symbol->flags & ~0x30000u) | choice;
            bits |= kReasonContent;
        }
    } else if (r.portsEdited) {
        // If the port data cannot be built, the symbol keeps its old ports. The handle is still
        // this function's after the install and is freed here.
        if (Handle ports = PortsHandle(r)) {
            bits |= uint32_t(InstallSheetSymbolPorts(sheet, symbol, ports, area));
            MemFree(ports);
        }
    }
    return bits;
}

bool IsAttributeTextOf(const TextRecord* text, const SymbolRecord* symbol) {
    return text->kind == kTextKindSymbolAttribute && IsTextOwnedBySymbol(text, symbol) > 0;
}

// The symbol's attribute texts follow its new attributes: a text of an attribute that the old list
// had and the new one lacks is removed (texts of other fields stay); each attribute's shown mark,
// cleared in the list, shows or hides its text, and a missing text to be shown is made, named
// after the attribute, placed and measured. Whether any text changed.
bool UpdateAttrTextVisibility(SheetRecord* sheet, SymbolRecord* symbol, Handle old, int32_t oldCount, Rect* area) {
    StringBlock block = sheet->stringBlock;
    const int32_t count = symbol->attributeCount;
    bool changed = false;
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;) {
        // The next text is fetched first, because the current one may be freed below.
        auto* next = text->link;
        if (IsAttributeTextOf(text, symbol) && FindAttributeOfText(text, block, old, 0, oldCount) >= 0 &&
            FindAttributeOfText(text, block, symbol->attributes, 0, count) < 0) {
            // The area of a text that was visible is taken before the text goes, so that the place
            // it leaves is redrawn.
            if (!(text->flags & kTextFlagHidden)) VXUnionRect(area, &text->bounds, area);
            LLRemoveOrFree(sheet->textList, text, nullptr, true);
            changed = true;
        }
        text = next;
    }
    for (int32_t index = 0; index < count; ++index) {
        char name[kAttributeTextSize];
        uint16_t flags = 0;
        GetIndexedAttribute(block, symbol->attributes, 0, index, name, nullptr, &flags, nullptr);
        // Attributes without a name, or with a name that starts with '~', get no text here.
        if (!*name || *name == '~') continue;
        TextRecord* text = nullptr;
        // A symbol can have many attribute texts, all of one kind, so the kind does not find the
        // right one. The text is searched by its attribute's index and handed over explicitly,
        // unlike in ShowText.
        for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t && !text; t = t->link)
            if (IsAttributeTextOf(t, symbol) && FindAttributeOfText(t, block, symbol->attributes, 0, count) == index)
                text = t;
        const bool show = (flags & kAttributeShown) != 0;
        TextRecord* shown = nullptr;
        if (!SetSymbolTextVisible(sheet, symbol, text, kTextKindSymbolAttribute, show, area, &shown)) continue;
        changed = true;
        if (!show && shown) shown->flags &= uint16_t(~kTextFlagSelected);
        if (!text && shown) {
            SetAttrTextName(shown, block, name);
            AutoPositionSymbolText(sheet, symbol, shown, false);
            CalcTextBounds(sheet->window, shown, block);
        }
    }
    ClearAttributeShownMarks(symbol->attributes, 0, count);
    return changed;
}

// Writes the record into the symbol after OK, each group only where it differs. The changes add up
// in `bits` and `area`; if no bit is set by the end, the function returns before the hooks, and
// the sheet is not marked modified.
void ApplySymbolInformation(SymbolInfoDialogRecord& r) {
    SheetRecord* sheet = r.sheet;
    SymbolRecord* symbol = r.symbol;
    Rect area{};
    uint32_t bits = 0;
    if (r.attributesChanged && r.attributes) {
        // The edited list replaces the symbol's, less the tracking copies of attributes it dropped.
        int16_t count = r.attributeCount;
        Handle kept = PurgeTrackingAttributes(r.attributes, 0, &count, sheet->stringBlock, true);
        // The list has passed on to `kept`, which the symbol takes over. The record must let go of
        // it, or EditSymbolInformation would free it at the end.
        r.attributes = nullptr;
        // The old list is kept until UpdateAttrTextVisibility has compared it with the new one,
        // and is freed after that.
        Handle old = symbol->attributes;
        const int32_t oldCount = symbol->attributeCount;
        symbol->attributes = kept;
        symbol->attributeCount = uint16_t(kept ? count : 0);
        if (UpdateAttrTextVisibility(sheet, symbol, old, oldCount, &area)) bits |= kReasonText;
        if (old) MemFree(old);
        bits |= kReasonContent;
    }
    bits |= IsComponent(r) ? UpdateCompSymbolInformation(r, &area) : UpdateNonCompSymbolInformation(r, &area);
    char old[kText] = "";
    // Even with the sheet name unchanged, a change of the hierarchy counts as a sub-sheet change
    // for a symbol that has a sheet.
    const bool hadSheet = GetSymbolSheetName(symbol, sheet->stringBlock, old) != 0;
    if (std::strcmp(old, r.sheetName) != 0) {
        SetSymbolSheetName(symbol, sheet->stringBlock, r.sheetName);
        bits |= kReasonSubSheet | kReasonContent;
    } else if (hadSheet && (bits & kReasonHierarchy)) {
        bits |= kReasonSubSheet;
    }
    if ((symbol->flags & 0x80) != (r.flags & 0x80)) {
        symbol->flags ^= 0x80;
        bits |= kReasonText;
    }
    if ((symbol->flags & 0x3000) != (r.flags & 0x3000)) {
        symbol->flags = (symbol->flags & ~0x3000u) | (r.flags & 0x3000);
        bits |= kReasonContent;
    }
    if ((symbol->flags & 0x4000) != (r.flags & 0x4000)) {
        // Flipping 0x4000 switches between the two drawings, whose bounds may differ. They are
        // measured before and after the flip, so that the redraw covers both the old drawing and
        // the new one.
        Rect bounds{};
        GetSymbolInstanceBounds(sheet, symbol, 1, &bounds);
        VXUnionRect(&area, &bounds, &area);
        symbol->flags ^= 0x4000;
        GetSymbolInstanceBounds(sheet, symbol, 1, &bounds);
        VXUnionRect(&area, &bounds, &area);
        ReplaceSymbolsText(sheet, symbol, &area);
        if (IsComponent(r))
            if (TextRecord* text = RetrieveSymbolText(sheet, symbol, kTextKindCompDesignator))
                BuildSymbolReferenceText(sheet, symbol, text, false);
        bits |= kReasonText;
    }
    if (!bits) return;
    if (bits & (kReasonContent | kReasonHierarchy | kReasonText)) RebuildMacroizedText(sheet, symbol, &area);
    const SymbolTextHooks& hooks = GetSymbolTextHooks();
    if (hooks.buildDrawingSelectRgn) hooks.buildDrawingSelectRgn(sheet);
    // Bit 4 is taken out, and 32 and 64 are set whatever was collected: bits 1, 4 and 8, together
    // 13, reach the hook as 9 + 96 = 105.
    if (hooks.setSheetModifiedStatus) hooks.setSheetModifiedStatus(sheet, (bits & ~uint32_t(4 | 32 | 64)) | 96);
    if (sheet->window) VXInvalidateHierarchy(sheet->window);
}

// ---- Entry ----

void CollectTextVisibilityStates(SymbolInfoDialogRecord& r) {
    // The texts on the sheet tell what is shown; a symbol without a name or designator text leaves
    // that flag false. Shown marks go into the attribute copy and the port rows, so both must be
    // filled before this runs. For a port, its text's state overrides the visible flag that was
    // read from the port data.
    for (auto* text = static_cast<TextRecord*>(LLFirst(r.sheet->textList)); text; text = text->link) {
        if (IsTextOwnedBySymbol(text, r.symbol) <= 0) continue;
        const bool shown = !(text->flags & kTextFlagHidden);
        if (text->kind == kTextKindSymbolName) r.showName = shown;
        else if (text->kind == kTextKindCompDesignator || text->kind == kTextKindDesignator) r.showDesignator = shown;
        else if (text->kind == kTextKindSymbolAttribute)
            MarkAttributeOfText(text, r.sheet->stringBlock, r.attributes, 0, r.attributeCount);
        else if (IsSheet(r) && (text->kind & 0xC000) == 0x8000)
            for (PortRow& p : r.ports)
                if (p.slot == (text->kind & 0x0FFF))
                    p.flags = uint16_t(shown ? p.flags | kPortVisible : p.flags & ~kPortVisible);
    }
}

}  // namespace

// Makes the field the first sort key and pushes the others back, with 0 left where the field stood
// before. An empty table is first filled with 4, 3, 1, 2. Choosing field 1 then gives 1, 4, 3, 0,
// and choosing field 4 gives 4, 0, 3, 1. The table is global, so the order carries over to the
// next dialog.
void SetPinsListSortField(int32_t field) {
    const auto shiftIn = [](int32_t f) {
        for (int32_t i = 3; i > 0; --i)
            gPinsListSortField[i] = gPinsListSortField[i - 1] == f ? 0 : gPinsListSortField[i - 1];
        gPinsListSortField[0] = f;
    };
    if (gPinsListSortField[0] == 0)
        for (int32_t f : {2, 1, 3, 4}) shiftIn(f);
    shiftIn(field);
}

// Adds a nameless row at the end unless one is there, and tells whether it did, so the caller can
// add the matching list row. The row takes over the flags of the port before it, which suits
// entering several alike; in an empty list it starts as visible. Slot -1 marks it as having no old
// port.
bool CreatePortEntryIfNeeded(std::vector<PortRow>& ports) {
    if (!ports.empty() && ports.back().name.empty()) return false;
    const uint16_t flags = ports.empty() ? kPortVisible : ports.back().flags;
    ports.push_back({"", flags, -1});
    return true;
}

VXWindowRecordTag* GetSymbolInfoPanels() { return gInfo ? gInfo->tabView : nullptr; }
VXWindowRecordTag* GetSymbolInfoList() { return gInfo ? gInfo->list : nullptr; }

// Gives the text and colour of a drawn field, which is no control whose text could be asked for.
// Without an open dialog, or for an item out of range, the answer is an empty text in the default
// colour.
std::string GetSymbolInfoField(int16_t item, VXColor* color) {
    if (color) *color = kVXDefaultForeColor;
    if (!gInfo || item < 0 || item > kSymSourceField) return "";
    if (color) *color = FieldColor(*gInfo, item);
    return gInfo->fields[item];
}

int32_t SymbolInfoTabPanelHandler(VXWindowRecordTag*, VXEventRecord* event) {
    SymbolInfoDialogRecord* r = gInfo;
    // The name chooser is drawn by this code and is not a popup control, so its clicks are tested
    // here against its rectangle.
    if (r && event->kind == kVXMouseDownEvent && r->current == kPanelComponent &&
        VXGetItemVisible(r->tabView, kCompNameList)) {
        Rect button{};
        VXGetItemPosition(r->tabView, kCompNameList, &button);
        const Point at{event->u.mouse.v, event->u.mouse.h};
        if (VXPtInRect(at, &button)) {
            TrackNameList(*r);
            return 1;
        }
    }
    if (!r || event->kind != kVXControlEvent) return 0;
    VXWindowRecordTag* w = r->tabView;
    switch (event->u.control.item) {
        case kCompNamePopup: {
            const int32_t chosen = VXGetSelectedListItem(w, kCompNamePopup, -1);
            if (chosen >= 0) r->nameIndex = chosen;
            ShowComponentFields(*r);
            return 1;
        }
        case kCompSlotPopup: {
            const int32_t chosen = VXGetSelectedListItem(w, kCompSlotPopup, -1);
            // The slot is the section index kept as the entry's reference. The entry's position
            // would be wrong when the menu leaves out sections.
            if (chosen >= 0) r->slot = int32_t(VXGetListItemReference(w, kCompSlotPopup, chosen));
            ShowComponentFields(*r);
            return 1;
        }
        case kCompPackagePopup: {
            const int32_t chosen = VXGetSelectedListItem(w, kCompPackagePopup, -1);
            if (chosen >= 0) r->package = chosen;
            ShowComponentFields(*r);
            return 1;
        }
        // These cases cut the text while it is being typed, so a flush into the record has nothing
        // left to cut: 15 for the prefix fits its 16-byte field with the zero.
        case kSubSheetName: VXTruncateItemText(w, kSubSheetName, 31); return 1;
        case kCompDesignator: VXTruncateItemText(w, kCompDesignator, 63); return 1;
        case kSymDesignator: VXTruncateItemText(w, kSymDesignator, 63); return 1;
        case kSheetSymDesignator: VXTruncateItemText(w, kSheetSymDesignator, 63); return 1;
        case kSheetSymPrefix: VXTruncateItemText(w, kSheetSymPrefix, 15); return 1;
        case kSheetSymFile: VXTruncateItemText(w, kSheetSymFile, 31); return 1;
        case kSubSheetSelect: (void)ChooseSheetFile(*r, kSubSheetName); return 1;  // false: nothing taken
        case kSheetSymSelect: (void)ChooseSheetFile(*r, kSheetSymFile); return 1;
        case kPortsReread: RereadPorts(*r); return 1;
        default: return 0;
    }
}

void ForgetSymbolInfoPanels() {
    // -1 matches no panel, so the next dialog opens on its first tab unless a text or a new symbol
    // decides otherwise.
    for (int32_t& panel : gLastPanelId) panel = -1;
}

// Follows the dialog through its life: creation sets up the tabs and shows the first panel,
// control events change tabs, the end of the modal loop takes over the edits after OK, and
// destruction cleans up. The symbol itself is not changed here.
int32_t SymbolInfoDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolInfoDialogRecord* r = gInfo;
    if (!r) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            r->dialog = window;
            VXSetItemChecked(window, kSymInfoBox80, (r->flags & 0x80) != 0);
            VXSetItemChecked(window, kSymInfoAlternate, (r->flags & 0x4000) != 0);
            VXSetItemVisible(window, kSymInfoAlternate, r->symbol->secondMapId >= 0 && !IsSheet(*r));
            if (IsSheet(*r)) VXSetItemVisible(window, kSymInfoBox80, false);
            static const char* const kTitles[7] = {"Component", "Symbol", "Sheet Symbol", " Pins ",
                                                   "Port Pins", "Attributes", "Sub-Sheet"};
            VXSetTabCount(window, kSymInfoTabs, r->tabCount);
            // The titles are indexed by panel id, not by tab, so their order must follow the
            // kPanel constants.
            for (int32_t i = 0; i < r->tabCount; ++i) VXSetTabName(window, kSymInfoTabs, i, kTitles[r->panels[i]]);
            r->tabView = VXCreateLayeredView(window, nullptr, r->tabCount, kSymInfoTabs, SymbolInfoTabPanelHandler, nullptr);
            if (!r->tabView) return 0;
            // Components have four tabs. Sheet symbols and plain symbols both have three and so
            // share an entry; a remembered panel that this dialog lacks falls back to tab 0 in the
            // search below. A new symbol asks for the Sheet Symbol panel, with the same fallback
            // for other kinds.
            int32_t& last = gLastPanelId[r->tabCount];
            if (r->newSymbol) {
                last = kPanelSheetSymbol;
            } else if (r->text) {
                if (r->text->kind >= 0x4000) last = IsSheet(*r) ? kPanelPortPins : kPanelPins;
                else if (r->text->kind == kTextKindSymbolAttribute) last = kPanelAttributes;
                else last = IsComponent(*r) ? kPanelComponent : IsSheet(*r) ? kPanelSheetSymbol : kPanelSymbol;
                // These texts have done their work by choosing the panel. Pin, port and attribute
                // texts are kept, as their panels still need them to find the row.
                if (r->text->kind < 0x4000 && r->text->kind != kTextKindSymbolAttribute) r->text = nullptr;
            }
            int32_t tab = 0;
            // Tab 0 is not searched, being the result when no other tab matches.
            for (int32_t t = r->tabCount - 1; t >= 1; --t)
                if (r->panels[t] == last) {
                    tab = t;
                    break;
                }
            SetSymbolInfoTabPanel(*r, tab);
            if (r->attributeRowStarted) event->u.create.focusItem = 0;  // the keys stay in its row
            return 0;
        }
        case kVXControlEvent:
            if (event->u.control.item == kSymInfoTabs) {
                SetSymbolInfoTabPanel(*r, event->u.control.values.pair.second);
                return 1;
            }
            return 0;
        case kVXEndModalEvent:
            // Remembered on Cancel as well as on OK.
            gLastPanelId[r->tabCount] = r->current;
            // Item 1 is OK. The controls still exist at this point, so the panel in view is
            // flushed now; the two boxes outside the panels belong to no panel and are read here
            // as well.
            if (event->u.endModal.item == 1) {
                FlushSymbolInfoTabPanel(*r);
                r->flags = (r->flags & ~uint32_t(0x4080)) | (VXGetItemChecked(window, kSymInfoBox80) ? 0x80u : 0u) |
                           (VXGetItemChecked(window, kSymInfoAlternate) ? 0x4000u : 0u);
                r->ok = true;
            }
            return 0;
        case kVXDestroyEvent:
            // The child windows go with the dialog, so their pointers are just cleared. The column
            // header is not a window and has to be destroyed here, if DestroyListPane has not done
            // so already.
            r->list = nullptr;
            r->headerWindow = nullptr;
            if (r->header) VXDestroyColumnHeader(r->header);
            r->header = nullptr;
            r->tabView = nullptr;
            return 0;
        default: return 0;
    }
}

// Returns when the dialog is closed and its result applied. Nothing happens without a sheet or
// symbol. The record is filled by kind first, since the kind decides the tabs; the symbol is
// written after the dialog has ended with OK, and the copies are freed whichever way it ended.
void EditSymbolInformation(SheetRecord* sheet, SymbolRecord* symbol, int32_t newSymbol, TextRecord* text) {
    if (!sheet || !symbol) return;
    SymbolInfoDialogRecord r;
    r.sheet = sheet;
    r.symbol = symbol;
    r.text = text;
    r.newSymbol = newSymbol != 0;
    StringBlock block = sheet->stringBlock;
    r.flags = symbol->flags & kRecordFlags;
    GetSymbolSheetName(symbol, block, r.sheetName);
    if (symbol->component) {
        r.nameIndex = symbol->kind.comp.nameIndex;
        r.package = symbol->kind.comp.package;
        r.slot = GetSymbolAnnotation(sheet, symbol->serial, r.designator);
        // A negative slot means that the annotation gives none. The first section that uses this
        // drawing is taken instead, or 0 when there is none.
        if (r.slot < 0) r.slot = std::max(0, GetFirstCompSectionUsingSymbol(symbol->component, symbol->kind.comp.symbol, nullptr));
        const int32_t panels[4] = {kPanelComponent, kPanelAttributes, kPanelPins, kPanelSubSheet};
        std::memcpy(r.panels, panels, sizeof panels);
        r.tabCount = 4;
    } else {
        char prefix[kText] = "";
        GetSymbolRefPrefix(symbol, block, prefix);
        (void)TruncateUTF8ForByteSize(prefix, int32_t(sizeof r.prefix));  // whether it was cut does not matter
        // Copies the whole 16-byte field at once, which relies on the cut above having left the
        // closing zero within it.
        std::memcpy(r.prefix, prefix, sizeof r.prefix);
        if (IsSheet(r)) {
            GetSheetSymbolName(symbol, block, r.name, sizeof r.name);
            (void)GetSymbolAnnotation(sheet, symbol->serial, r.designator);  // empty without one
            ReadPorts(r);
            const int32_t panels[3] = {kPanelSheetSymbol, kPanelPortPins, kPanelAttributes};
            std::memcpy(r.panels, panels, sizeof panels);
        } else {
            GetSymbolName(symbol, block, r.name);
            GetSymbolRefName(symbol, block, r.designator);
            r.choice = (symbol->flags & 0x10000) ? kSymChoice10000 : (symbol->flags & 0x20000) ? kSymChoice20000 : kSymChoiceNone;
            const int32_t panels[3] = {kPanelSymbol, kPanelAttributes, kPanelSubSheet};
            std::memcpy(r.panels, panels, sizeof panels);
        }
        r.tabCount = 3;
    }
    // The Attributes panel edits this copy, so Cancel leaves the symbol's list unchanged.
    if (symbol->attributes) r.attributes = CloneHandle(nullptr, symbol->attributes);
    r.attributeCount = int16_t(symbol->attributeCount);
    // Must come after the attribute copy and ReadPorts, because it sets marks in both.
    CollectTextVisibilityStates(r);
    SymbolInfoDialogRecord* saved = std::exchange(gInfo, &r);
    (void)VXModalDialog(kSymbolInfoTemplate, kVXPlaceCentre, SymbolInfoDialogHandler, nullptr);  // r.ok says how it ended
    gInfo = saved;
    if (r.ok) ApplySymbolInformation(r);
    // Comes after the apply step, which reads the changed pin data. r.attributes is null by now if
    // its list went to the symbol.
    FreePinEntries(r);
    if (r.attributes) MemFree(r.attributes);
}

}  // namespace plexa
