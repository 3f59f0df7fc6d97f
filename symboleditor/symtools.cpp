/*
 * Builds and runs the panes around a symbol editor's drawing, and the editable lists that take the
 * drawing's place in the same window. SetSymbolEditorView is the hub: it stores what the view
 * being left holds, swaps panes, scale and event handling, and records currentTab, by which the
 * list hook and the pin set code decide what a row or a choice means. Pane handlers turn control
 * events into calls on the editor. The parts tree hangs in the tool pane, and its nodes carry
 * symbol indexes or section pointers that must follow each deletion. State outside the editor's
 * record lives in gPanes until ForgetSymbolEditorPanes drops it.
 */
#include "symboleditor/symtools.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "symboleditor/partdialogs.h"
#include "symboleditor/partstree.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symlists.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_colheader.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tooltips.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_treeview.h"
#include "toolkit/vx_window.h"

namespace plexa {

// The tool numbers in button order from top to bottom. Each doubles as its button's control item,
// so a click's item can go straight to SetSymbolEditorTool.
const uint16_t gSymbolEditToolMap[kSymToolCount] = {64, 128, 8, 1, 3, 4, 6, 7, 65, 5, 2};
// Runs parallel to the tool map: index 2 pairs tool 8 with icon 2008. A tool added to one map
// needs its entry at the same index in the other.
const int16_t gSymbolEditToolIconMap[kSymToolCount] = {2006, 2007, 2008, 2009, 2010, 2011,
                                                       2012, 2013, 2014, 2015, 2016};
// Each number serves as both the control item and the icon of its button, and this map shares its
// index with the group and flags maps below.
const int16_t gSymTopToolMap[kSymTopToolCount] = {2017, 2019, 2020, 2021, 2022, 2023, 2048, 2049, 2050};
// Each group step adds 8 pixels before a button, which opens the gaps between the groups.
const int16_t gSymTopToolGroupMap[kSymTopToolCount] = {0, 1, 2, 2, 2, 2, 3, 3, 3};
const uint32_t gSymTopToolFlagsMap[kSymTopToolCount] = {0x140000, 0x140000, 0x40000, 0x40000, 0x40000,
                                                        0x40000,  0x40000,  0x40000, 0x40000};

namespace {

constexpr uint32_t kToolBarBackColor = 0x0C000000;
constexpr int16_t kToolButtonSize = 29, kToolButtonStep = 31;
constexpr int16_t kTreeTop = 72, kTreeCaptionHeight = 17, kTreeRowHeight = 16;
constexpr uint16_t kListWindowKind = kSymbolEditorChildKind;
constexpr uint16_t kOptionKeyCode = 58;

// What the panes keep of an editor besides its record.
struct PaneState {
    // Made at the first switch to a list, and from then on shown or hidden with ShowPane rather
    // than made again.
    VXWindowRecordTag* packagePane = nullptr;
    VXWindowRecordTag* headerPane = nullptr;  // the list's column titles, above its rows
    // Owned here: it is destroyed when the tab changes and when the editor is forgotten, and stays
    // while the same list is rebuilt for another pin set.
    VXColumnHeaderRecord header = nullptr;
    Point savedScroll{};  // the drawing's (top, left) while a list is shown
    // Holds -1 while no menu is open. EditListViewHandler reads it to learn which row a menu
    // command is meant for.
    int32_t popupRow = -1;  // the list row whose popup menu is open
};
// Keyed by the record's address, so an entry must go with its editor or a later record at the same
// address would inherit it. Indexing creates a missing entry, and references to an entry stay
// valid while others are added, which SetSymbolEditorView relies on.
std::map<const SymbolEditorRecord*, PaneState> gPanes;

// The editor of a pane; a pane made with a new editor's window knows it before the editor is
// listed.
SymbolEditorRecord* PaneEditor(VXWindowRecordTag* window, const VXEventRecord* event) {
    // The lookup by window comes first; refCon is read only for the create event. For any other
    // event of an unlisted window the result is null, and the pane handlers fall back to default
    // handling.
    if (SymbolEditorRecord* editor = WindowToSymbolEditor(window)) return editor;
    return event->kind == kVXCreateEvent ? static_cast<SymbolEditorRecord*>(window->refCon) : nullptr;
}

bool IsComponent(const SymbolEditorRecord* editor) { return editor->kind == kLibItemComponent; }

// Zoom Area with Option: out of zoom-area mode, back to the scale and view recorded before the
// last zoom-tool change (which records the view it leaves in turn). After a zoom, going back is
// a zoom step of its own for Undo; after an edit the edit's undo stays.
void ReturnToRecordedZoom(SymbolEditorRecord* editor) {
    CancelSymbolEditorZoomMode(editor);
    if (editor->topToolPane) VXSetButtonState(editor->topToolPane, kSymTopZoomArea, 0);
    // The view is collected before the hook below changes it, so that Undo can return to the zoom
    // being left.
    if (GetSymbolEditorUndoKind(editor) == kSymUndoZoom) {
        SymUndoCommit commit(editor, kSymUndoZoom);
        CollectUndoSetSymbolEditorView(editor);
        commit.Accept();
    }
    // The editor's scale is taken from what the hook returns, not from zoomScale. Without the hook
    // or a window the scale stays as it is.
    const auto show = GetSymbolEditorHooks().setScaledViewPosition;
    if (show && editor->window)
        editor->scale = uint16_t(show(editor->window, editor->zoomScale, editor->zoomView));
    SetEditViewCursor(editor);
}

// A pane along the window's side is put away (to the thinnest strip, hidden) while the content
// does not use it and comes back at its size: the window keeps its panes' places.
void ShowPane(VXWindowRecordTag* pane, int16_t size, bool show) {
    if (!pane) return;
    VXResizeDividedChildWindow(pane, show ? size : 1);
    VXSetChildWindowVisibility(pane, show);
}
VXWindowRecordTag* TreePane(const SymbolEditorRecord* editor) {
    return static_cast<VXWindowRecordTag*>(editor->partsTree);
}

// Fills the pane with the tool bar colour. The window that was current is made current again, so
// that a caller's drawing does not end up in the pane.
void PaintBack(VXWindowRecordTag* window) {
    VXWindowRecordTag* previous = VXSetWindow(window);
    QZSetColor(window->graf.port, kToolBarBackColor, true);
    Rect r{};
    VXGetClientRect(window, &r);
    VXEraseRect(&r);
    if (previous && previous != window) VXSetWindow(previous);
}

void SetBack(VXWindowRecordTag* window) {
    VXWindowRecordTag* previous = VXSetWindow(window);
    QZSetColor(window->graf.port, kToolBarBackColor, true);
    if (previous && previous != window) VXSetWindow(previous);
}

// Tells tool buttons from the pane's other controls: an item is a tool exactly when the tool map
// lists it.
bool IsTool(int16_t item) {
    return std::find(std::begin(gSymbolEditToolMap), std::end(gSymbolEditToolMap), uint16_t(item)) !=
           std::end(gSymbolEditToolMap);
}

std::vector<LibSection*> Sections(LibraryItem* item) {
    std::vector<LibSection*> out;
    for (auto* s = static_cast<LibSection*>(LLFirst(item->sections)); s; s = s->next) out.push_back(s);
    return out;
}

// Counts the parts that share one symbol definition. The deletion code uses it to keep a symbol
// from losing its last part.
int32_t SectionsOfSymbol(LibraryItem* item, int32_t symbol) {
    int32_t n = 0;
    for (LibSection* s : Sections(item)) n += s->symbolIndex == symbol;
    return n;
}

// ---- Tools pane ----

void CreateToolButtons(SymbolEditorRecord* editor, VXWindowRecordTag* pane) {
    Rect client{};
    VXGetClientRect(pane, &client);
    const int16_t right = int16_t(client.right - 4);
    // A component's buttons begin below the line that the update event draws at 37, which closes
    // off the prefix and pin set row.
    int16_t top = IsComponent(editor) ? 43 : 4;
    for (int32_t i = 0; i < kSymToolCount; ++i) {
        const uint16_t tool = gSymbolEditToolMap[i];
        const bool absent = !IsComponent(editor) && (tool == kSymEditToolText || tool == kSymEditToolPin);
        Rect r{top, int16_t(right - kToolButtonSize), int16_t(top + kToolButtonSize), right};
        if (absent) VXOffsetRect(&r, -200, 0);
        VXCreateControl(pane, kVXIconButton, &r, "", int16_t(tool), uint32_t(gSymbolEditToolIconMap[i]) | 0x140000);
        if (absent) VXSetItemEnabled(pane, int16_t(tool), false);
        else top = int16_t(top + kToolButtonStep);
    }
    VXSetButtonState(pane, int16_t(editor->tool), 1);
}

int32_t PartsTreeHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record);

// A pin-set selector, unmarked; a file symbol's editor keeps the pin set it has.
void CreatePinSetSelector(SymbolEditorRecord* editor, VXWindowRecordTag* pane, int16_t id, const Rect& rect) {
    VXCreateControl(pane, kVXPopup, &rect, "", id, 0x20000);
    BuildPinSetSelector(nullptr, pane, id, editor->pinSet, false);
    if (editor->state & kSymEditFileSymbol) VXSetItemEnabled(pane, id, false);
}

// Fills the part of the pane left of the buttons: prefix, pin set, New Part and the parts tree. If
// the tree cannot be made, partsTree is null and the pane works without it.
void CreateComponentControls(SymbolEditorRecord* editor, VXWindowRecordTag* pane) {
    Rect client{};
    VXGetClientRect(pane, &client);
    const Rect prefix{8, 6, 28, 62};
    VXCreateControl(pane, kVXEditText, &prefix, "", kSymPrefixItem, 0);
    char text[kLibRefPrefixSize];
    GetLibraryItemRefPrefix(editor->item, text);
    VXSetItemText(pane, kSymPrefixItem, text);
    CreatePinSetSelector(editor, pane, kSymPinSetItem, Rect{6, 66, 30, 134});
    const Rect newPart{44, 6, 66, 134};
    VXCreateControl(pane, kVXPushButton, &newPart, "New Part", kSymNewPartItem, 0);
    // The tree starts at 72 + 17 = 89, under the caption that the tools pane paints itself. Its
    // bottom is kept at 120 or more, so that a pane that is still very low does not give an
    // inverted rectangle.
    const Rect tree{int16_t(kTreeTop + kTreeCaptionHeight), 4, int16_t(std::max<int>(client.bottom - 4, 120)), 134};
    VXWindowRecordTag* list = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, pane, &tree, editor, InstanceListEventHandler);
    // Stored before the tree is filled, because BuildPartsTree is handed only the editor.
    editor->partsTree = list;
    if (!list) return;
    VXInstallTreeView(list, GetTempDefaultStyle(28), kTreeRowHeight, 0, 0, PartsTreeHook);
    if (editor->item->head.symbolCount > 0) BuildPartsTree(editor);
}

void PartsTreeRowDraw(VXWindowRecordTag* window, VXListViewHookRecord* record);

// Only the drawing of rows is taken over; for all messages the answer is 0.
int32_t PartsTreeHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    if (message == kVXListDrawItem) PartsTreeRowDraw(window, record);
    return 0;
}

// Draws one tree row: background first, then the text over it. The item of a row holds a pointer
// to its node. At depth 0 the node's userData is a symbol index stored as a pointer, below that it
// is a LibSection, so the depth must be tested before the cast.
void PartsTreeRowDraw(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    SymbolEditorRecord* editor = WindowToSymbolEditor(window);
    if (!editor || !record->item) return;
    VXTreeNode* node = *static_cast<VXTreeNode**>(record->item);
    const Rect& row = record->rect;
    const bool selected = VXGetListViewItemSelected(window, record->index);
    QZSetColor(nullptr, selected ? 0x12000000 : 0x00FFFFFF, false);
    VXRectDispatch(&row, 1);
    QZSetColor(nullptr, selected ? 0x13000000 : 0x00000000, false);
    char text[kLibItemTextSize];
    text[0] = 0;
    if (node->depth == 0) GetLibSymbolName(editor->item, int32_t(reinterpret_cast<intptr_t>(node->userData)), text);
    else GetLibSectionSuffix(static_cast<LibSection*>(node->userData), editor->item->stringBlock, text);
    // The one part of a single-part item has no suffix; its row still names it.
    if (node->depth > 0 && !text[0]) std::snprintf(text, sizeof text, "%s", "Default");
    // Each level is indented by 10 pixels: a symbol's text starts 20 from the row's left, a part's
    // 30.
    VXMoveTo(int16_t(row.left + 20 + 10 * node->depth), int16_t(row.bottom - 4));
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), kEncodingUTF8);
}

}  // namespace

// ---- The list view of the list tabs ----

namespace {

// One column's share of a row, measured from the row's left edge. Drawing, hit testing and the
// edit field all work from the same cells, so that they agree.
struct Cell {
    int32_t field;  // the column of an editable cell; 0 for a cell only drawn
    int16_t left, right;  // right -1: the row's end
};

// The columns' positions (the grey lines) and the cells of each tab.
std::vector<int16_t> ColumnPositions(uint16_t tab) {
    switch (tab) {
        case kSymEditTabNames: return {72, 290};
        case kSymEditTabPackages: return {75, 210};
        case kSymEditTabPins: return {50, 180, 280};
        case kSymEditTabHiddenPins: return {120, 240};
        default: return {};
    }
}

// Cells end 2 pixels before the next grey line: the package name stops at 208, the line is at 210
// and the footprint starts at 212. Positions changed here must be changed in ColumnPositions and
// in the column titles too. The two Pins cells with field 0 are drawn but cannot be edited.
std::vector<Cell> Cells(uint16_t tab) {
    switch (tab) {
        case kSymEditTabNames: return {{kListFieldName, 77, 288}};
        case kSymEditTabPackages: return {{kPackageFieldName, 77, 208}, {kPackageFieldFootprint, 212, -1}};
        case kSymEditTabPins:
            return {{0, 2, 48}, {0, 73, 178}, {kPinFieldNumber, 182, 278}, {kPinFieldName, 282, -1}};
        case kSymEditTabHiddenPins:
            return {{kHiddenFieldNumber, 22, 118}, {kHiddenFieldName, 122, 238}, {kHiddenFieldSignal, 242, -1}};
        default: return {};
    }
}

// The field a drawn-only Pins cell shows.
int32_t PinsDrawnField(int16_t left) { return left < 50 ? kPinFieldSlot : kPinFieldType; }

// Must equal the number of cells with a non-zero field that Cells gives for the tab, since cell
// navigation is told this number.
int32_t EditableFields(uint16_t tab) {
    switch (tab) {
        case kSymEditTabNames: return 1;
        case kSymEditTabPackages: return 2;
        case kSymEditTabPins: return 2;
        case kSymEditTabHiddenPins: return 3;
        default: return 0;
    }
}

// A 13 by 13 box centred between two positions of the row. For 50 and 73 the box starts at 123 / 2
// - 6 = 55; in a row from 0 to 18 its top is 9 - 6 = 3.
Rect ArrowRect(const Rect& row, int16_t left, int16_t right) {
    const int16_t h = int16_t(row.left + (left + right) / 2 - 6), v = int16_t((row.top + row.bottom) / 2 - 6);
    return Rect{v, h, int16_t(v + 13), int16_t(h + 13)};
}

// Four lines, each shorter by a pixel at both ends, make a triangle pointing down: in a box from 0
// to 13 they run 3 to 9, 4 to 8, 5 to 7 and 6 to 6. The grey form marks a menu that cannot be
// used.
void DrawArrow(const Rect& r, bool enabled) {
    QZSetColor(nullptr, enabled ? kVXDefaultForeColor : 0x0ABBBBBB, false);
    for (int16_t i = 0; i < 4; ++i) {
        VXMoveTo(int16_t(r.left + 3 + i), int16_t(r.top + 5 + i));
        VXLineTo(int16_t(r.right - 4 - i), int16_t(r.top + 5 + i));
    }
}

// Draws from a copy, since truncation changes the string. The width is the cell's less 2 for the
// inset: the Names cell from 77 to 288 leaves 209 pixels. A negative right edge stands for the
// row's end.
void DrawCellText(const char* text, const Rect& row, int16_t left, int16_t right, VXColor color) {
    char buffer[kSymListCellSize];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    const int16_t r = right < 0 ? row.right : int16_t(row.left + right);
    VXTruncString(buffer, sizeof buffer, r - row.left - left - 2, 0);
    QZSetColor(nullptr, color, false);
    VXMoveTo(int16_t(row.left + left + 2), int16_t(row.bottom - 5));
    VXDrawTextWithEncoding(buffer, int32_t(std::strlen(buffer)), 0x08000100);
}

// Draws a row in layers: highlight, grid, the texts of the tab's cells, and then the marks and
// arrows that belong to Names or Packages alone. The cell being edited is left out, as its field
// would otherwise show the text twice.
void DrawListRow(SymbolEditorRecord* editor, VXWindowRecordTag* window, VXListViewHookRecord* record) {
    StdDrawHiliteEditListViewItem(window, record);
    const Rect& row = record->rect;
    const uint16_t tab = editor->currentTab;
    const std::vector<int16_t> columns = ColumnPositions(tab);
    DrawListRowGrid(row, columns);
    const int32_t index = record->index;
    bool hiddenRow = false;
    if (tab == kSymEditTabPins) {
        const auto& pins = GetPinListEditArray(editor);
        // A Pins row without a section gets its drawn-only cells in blue; its editable cells keep
        // the normal colour.
        hiddenRow = index >= 0 && index < int32_t(pins.size()) && !pins[size_t(index)].section;
        DrawArrow(ArrowRect(row, 50, 73), true);
    }
    char text[kSymListCellSize];
    for (const Cell& cell : Cells(tab)) {
        if (record->te && cell.field != 0 && cell.field == record->column) continue;  // its edit field draws it
        const int32_t field = cell.field != 0 ? cell.field : PinsDrawnField(cell.left);
        GetSymbolEditorListText(editor, index, field, text);
        const bool blue = hiddenRow && cell.field == 0;
        DrawCellText(text, row, cell.left, cell.right, blue ? 0x030000FF : kVXDefaultForeColor);
    }
    LibraryItem* item = editor->item;
    if (tab == kSymEditTabNames) {
        // The check mark stands in the column where a click makes a name the primary one; see
        // ListMouseDown.
        if (index == editor->primaryName) DrawCellText("\xE2\x9C\x93", row, 30, 72, kVXDefaultForeColor);
        const bool packages = item->head.packageCount > 0;
        DrawArrow(ArrowRect(row, 294, 311), packages);
        if (packages) {
            char name[kLibItemTextSize];
            GetLibPackageName(item, GetLibraryItemNameInfo(item, index, nullptr), name);
            DrawCellText(name, row, 319, -1, kVXDefaultForeColor);
        }
    } else if (tab == kSymEditTabPackages) {
        DrawArrow(ArrowRect(row, 20, 43), !(editor->state & kSymEditFileSymbol));
        // Pin sets are stored from 0 and shown from 1, so stored set 0 reads "1".
        std::snprintf(text, sizeof text, "%d", GetLibPackagePinSet(item, index) + 1);
        DrawCellText(text, row, 45, 73, kVXDefaultForeColor);
    }
    // The pen colour goes back to the default, because DrawCellText and DrawArrow leave theirs
    // set.
    QZSetColor(nullptr, kVXDefaultForeColor, false);
}

// The editable field under a point of a row (0 none).
int32_t FieldAt(uint16_t tab, int16_t x) {
    // The left edge belongs to the cell and the right edge does not: in Packages 207 is still the
    // name, 208 to 211 are no field, and 212 onwards is the footprint.
    for (const Cell& cell : Cells(tab))
        if (cell.field != 0 && x >= cell.left && (cell.right < 0 || x < cell.right)) return cell.field;
    return 0;
}

// Sorts out a click on the list. Clicks on the primary column, on a menu arrow or a double click
// on a hidden pin are dealt with here and answered with kVXListClickHandled. For the rest the
// result is 0, with the field under the pointer left in the record for the list view.
int32_t ListMouseDown(SymbolEditorRecord* editor, VXWindowRecordTag* window, VXListViewHookRecord* record) {
    if (!record->event) return 0;
    // A click outside the rows leaves no hidden pin chosen, so the attributes button has nothing
    // to act on.
    if (record->index < 0) {
        if (editor->currentTab == kSymEditTabHiddenPins) EnableHiddenPinAttributes(editor, false);
        return 0;
    }
    Rect row;
    VXGetListViewItemRect(window, record->index, &row);
    const int16_t x = int16_t(record->event->u.mouse.longH - row.left);
    const uint16_t tab = editor->currentTab;
    if (tab == kSymEditTabNames && x < 72) {
        // Choosing the primary name is not a selection of rows, so any selection is taken off
        // first.
        for (int32_t r = 0; r < VXCountListViewItems(window); ++r) VXSetListViewItemSelected(window, r, false);
        // Remembered before the change, because both the row losing the check mark and the row
        // gaining it have to be redrawn.
        const int32_t old = editor->primaryName;
        if (SetDefaultItemName(editor, record->index)) {
            VXInvalListViewItem(window, old);
            VXInvalListViewItem(window, record->index);
        }
        return kVXListClickHandled;
    }
    std::vector<int32_t> selected;
    // Gathered before a menu opens, so that the command gets the rows that were selected at the
    // click. The search starts again at r + 1 after each row found, until it returns a negative
    // row.
    for (int32_t r = VXGetListViewSelection(window, -1); r >= 0; r = VXGetListViewSelection(window, r + 1)) selected.push_back(r);
    // Opens a menu under the row's arrow and returns the chosen command, or 0 for none. While it
    // is open popupRow names the row, so that a command event reaching EditListViewHandler applies
    // to the same row; afterwards it is -1 again.
    const auto popup = [&](int16_t left, int16_t right, const char* title, const std::vector<std::string>& items,
                           int32_t checked) -> uint16_t {
        const Rect arrow = ArrowRect(row, left, right);
        gPanes[editor].popupRow = record->index;
        VXInvalListViewItem(window, record->index);
        const uint16_t chosen = TrackListPopupMenu(window, Point{arrow.bottom, arrow.left}, title,
                                                   kListMenuFirstCommand, items, checked);
        gPanes[editor].popupRow = -1;
        VXInvalListViewItem(window, record->index);
        return chosen;
    };
    LibraryItem* item = editor->item;
    // The sensitive strip is 2 pixels wider on each side than the arrow's column from 50 to 73.
    // The menu belongs to the pin's data, so a row without any swallows the click.
    if (tab == kSymEditTabPins && x >= 48 && x < 75) {
        PinListEntry entry{};
        Handle data = GetIndexedPinData(item->pinTable, int32_t(GetPinListDataId(editor, record->index, &entry, nullptr)));
        if (!data) return kVXListClickHandled;
        const uint8_t type = GetPinDataType(data, true);
        // The low six bits of the type select the checked entry; the whole type goes to
        // PinTypeNames to build the list.
        if (const uint16_t command = popup(50, 73, "Pin Type", PinTypeNames(type), type & 0x3F))
            if (DoSymbolEditorListCommand(editor, command, record->index, selected)) VXInvalidateHierarchy(window);
        return kVXListClickHandled;
    }
    if (tab == kSymEditTabNames && x >= 292 && x < 314) {
        if (item->head.packageCount == 0) return kVXListClickHandled;  // swallowed
        std::vector<std::string> packages;
        char name[kLibItemTextSize];
        for (int32_t p = 0; p < item->head.packageCount; ++p) {
            GetLibPackageName(item, p, name);
            packages.push_back(name);
        }
        // The package's index is its place in the menu, so the list holds all packages in item
        // order, and the name's current package is the checked entry.
        if (const uint16_t command = popup(294, 311, "Package", packages, GetLibraryItemNameInfo(item, record->index, nullptr)))
            if (DoSymbolEditorListCommand(editor, command, record->index, selected)) VXInvalidateHierarchy(window);
        return kVXListClickHandled;
    }
    if (tab == kSymEditTabPackages && x >= 18 && x < 45) {
        if (editor->state & kSymEditFileSymbol) return kVXListClickHandled;
        // The menu shows 1 to 4 for the sets 0 to 3: the first command minus kListMenuFirstCommand
        // is set 0. No choice becomes -1 and changes nothing.
        const uint16_t command = popup(20, 43, "Pin Set", {"1", "2", "3", "4"}, GetLibPackagePinSet(item, record->index));
        const int32_t pinSet = command ? command - kListMenuFirstCommand : -1;
        // DoPinSetSelection may have to create the set and can be refused, in which case the
        // package keeps its set. On this tab it does not switch the editor to that set.
        if (pinSet >= 0 && pinSet < kLibPinSetCount && DoPinSetSelection(editor, pinSet)) {
            SetLibPackagePinSet(item, record->index, pinSet);
            VXInvalListViewItem(window, record->index);
            SetSymbolLibItemModified(editor);
        }
        return kVXListClickHandled;
    }
    // Needs exactly one selected row, because the attributes edited are those of a single pin.
    if (tab == kSymEditTabHiddenPins && record->event->kind == kVXDoubleClickEvent &&
        VXCountListViewSelections(window) == 1) {
        EditHiddenPinAttributes(editor);
        return kVXListClickHandled;
    }
    record->column = int16_t(FieldAt(tab, x));
    return 0;
}

}  // namespace

// One hook serves all the list tabs. It reads currentTab at each message, so a change of tab needs
// no new hook, but currentTab must already be right when the list is refreshed. A window whose
// editor or item is gone gets 0.
int32_t EditListsFunnelHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    SymbolEditorRecord* editor = SymbolEditorOfList(window);
    if (!editor || !editor->item) return 0;
    const uint16_t tab = editor->currentTab;
    switch (message) {
        case kVXListDrawItem:
        case kVXListDrawItem + 1:
            DrawListRow(editor, window, record);
            return 1;
        case kVXListMouseDown: return ListMouseDown(editor, window, record);
        case kVXListClickInEditor: {
            // The edit field is wider than its cell: a click beside the cell belongs to the row.
            Rect row;
            VXGetListViewItemRect(window, record->index, &row);
            const int16_t x = int16_t(record->event->u.mouse.longH - row.left);
            // For example, the Names cell ends at 288 while its field is 600 wide: a click at 300
            // lies inside the field but gives 2.
            for (const Cell& cell : Cells(tab))
                if (cell.field == record->column && (x < cell.left || (cell.right >= 0 && x >= cell.right))) return 2;
            return 0;
        }
        case kVXListEditNavigate:
            // The text in the cell must be stored before the focus moves; if it is refused,
            // navigation stops here. An entry that becomes necessary is then added before the
            // refresh, so that the next cell may already be on the new row.
            if (!VXFlushListViewEditField(window)) return 0;
            CreateNewListEntryIfNeeded(editor);
            RefreshSymbolEditorList(editor);
            // The low bits carry the number of editable columns of the tab.
            return 0x180000 | EditableFields(tab);
        case kVXListEditRect:
            for (const Cell& cell : Cells(tab))
                if (cell.field == record->column) {
                    // Relative to the row, and 2 pixels short of its height: 18 gives a bottom of
                    // 16. Where the height is not known the bottom is 15. A cell that runs to the
                    // row's end gets 400 pixels, so the footprint's goes from 212 to 612.
                    record->rect = Rect{1, cell.left, int16_t(record->rowHeight > 0 ? record->rowHeight - 2 : 15),
                                        int16_t(cell.right < 0 ? cell.left + 400 : cell.right)};
                    // The field's own width may exceed the cell: 600 for names, 800 for both
                    // Packages columns and for a hidden pin's name and signal, 400 for the rest.
                    record->fieldWidth = int16_t(tab == kSymEditTabNames ? 600 : tab == kSymEditTabPackages ? 800
                                                 : tab == kSymEditTabHiddenPins && record->column != kHiddenFieldNumber ? 800
                                                                                                      : 400);
                }
            return 0;
        case kVXListFetchText: GetSymbolEditorListText(editor, record->index, record->column, record->text); return 0;
        case kVXListEditState:
            // Leaving a cell may have filled the last open entry, so the list is extended and
            // refreshed at that point.
            if (record->param.value == 0) {  // the cell being left
                CreateNewListEntryIfNeeded(editor);
                RefreshSymbolEditorList(editor);
            } else if (tab == kSymEditTabHiddenPins) {  // a hidden pin's cell entered
                EnableHiddenPinAttributes(editor, true);
            }
            return 2;
        // Compares with the stored text and answers 1 when nothing has changed, 0 when the field
        // differs.
        case kVXListDirtyTest: {
            char old[kSymListCellSize];
            GetSymbolEditorListText(editor, record->index, record->column, old);
            return std::strcmp(old, record->text) == 0 ? 1 : 0;
        }
        case kVXListCommit:
            // Stores the text through the tab's own rules. After a change on the Pins tab the
            // whole list is repainted, not just the edited row.
            if (CommitSymbolEditorListText(editor, record->index, record->column, record->text)) {
                if (tab == kSymEditTabPins) VXInvalidateHierarchy(window);
                return 1;
            }
            GetSymbolEditorListText(editor, record->index, record->column, record->text);
            return 2;  // the old text back, still in edit
        // Typing alone marks the item as modified, before the text has been committed.
        case kVXListTextChanged: SetSymbolLibItemModified(editor); return 0;
        default: return 0;
    }
}

void SetEditListViewCursor(SymbolEditorRecord* editor, int32_t h) {
    if (!editor->window || editor->currentTab == kSymEditTabDrawing) return;
    // The editable columns lie side by side from the first one's title to the second's end
    // (to the row's end where none follows).
    int32_t from = 0, to = 0;
    switch (editor->currentTab) {
        case kSymEditTabNames: from = 75, to = 290; break;
        case kSymEditTabPackages: from = 75, to = INT32_MAX; break;
        case kSymEditTabPins: from = 180, to = INT32_MAX; break;
        case kSymEditTabHiddenPins: from = 20, to = INT32_MAX; break;
        default: break;
    }
    // The end is exclusive: on Names the I-beam shows from 75 to 289, and 290, where the package
    // column starts, has the arrow. A tab without editable columns has an empty range and keeps
    // the arrow.
    VXSetWindowCursor(editor->window, h >= from && h < to ? kVXCursorIBeam : kVXCursorArrow);
}

// The list view's events: the pointer's cursor, the pin type and default package commands, and
// Delete or Backspace.
static int32_t EditListViewHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = SymbolEditorOfList(window);
    if (!editor) return 0;
    if (event->kind == kVXMouseMovedEvent) {
        SetEditListViewCursor(editor, event->u.mouse.longH);
        return 0;
    }
    std::vector<int32_t> selected;
    for (int32_t r = VXGetListViewSelection(window, -1); r >= 0; r = VXGetListViewSelection(window, r + 1))
        selected.push_back(r);
    // While a list is shown this handler stands in for the drawing's, so closing is passed on to
    // the drawing handler kept in the record.
    if (event->kind == kVXCloseEvent)
        return editor->window && editor->drawingHandler ? editor->drawingHandler(editor->window, event) : 0;
    if (event->kind == kVXActivateEvent) {
        if (event->u.activate.activated) DoSymbolEditorActivate(editor);
        else (void)VXFlushListViewEditField(window);  // a refused text stays in its cell
        return 0;
    }
    if (event->kind == kVXControlEvent && event->u.control.controlType == kVXListBox) {
        // The rows chosen changed: the attributes are those of one hidden pin.
        if (editor->currentTab == kSymEditTabHiddenPins) EnableHiddenPinAttributes(editor, selected.size() == 1);
        return 0;
    }
    if (event->kind == kVXCommandEvent) {
        const uint16_t command = event->u.command.command;
        // Only the block of 256 commands set aside for the list menus is handled; others are left
        // to whoever is next.
        if (command < kListMenuFirstCommand || command > kListMenuFirstCommand + 255) return 0;
        if (DoSymbolEditorListCommand(editor, command, gPanes[editor].popupRow, selected)) VXInvalidateHierarchy(window);
        gPanes[editor].popupRow = -1;
        return 1;
    }
    // A negative focus means that no cell is being edited; otherwise Delete would remove rows
    // while the user is typing. Pins rows are excluded altogether.
    if (event->kind == kVXCharEvent && VXGetListViewEditFocus(window, nullptr, nullptr, nullptr) < 0 &&
        editor->currentTab != kSymEditTabPins) {
        const uint16_t key = event->u.character.character;
        if (VXIsDeletionChar(key) || key == 127) {
            DeleteSymbolEditorListRows(editor, selected);
            // All rows are thrown away and built again, since those behind a deleted one have
            // moved up. Nothing is selected afterwards, which is why the attributes button goes
            // off.
            VXDeleteListViewItemData(window, 0, -1);
            RefreshSymbolEditorList(editor);
            if (editor->currentTab == kSymEditTabHiddenPins) EnableHiddenPinAttributes(editor, false);
        }
        return 1;
    }
    return 0;
}

// Sorts the Pins list by the clicked title; a column outside 0 to 3 is ignored. The current pin
// set is passed rather than -1, because -1 with the tab already shown would make
// SetSymbolEditorView return at once instead of rebuilding the list.
void ClickSymbolEditorListHeader(SymbolEditorRecord* editor, int32_t column) {
    if (editor->currentTab != kSymEditTabPins || column < 0 || column > 3) return;
    SetPinListSortField(gPinFieldMap[column]);
    SetSymbolEditorView(editor, kSymEditTabPins, editor->pinSet);
}

// Turns the window into the current tab's list, or refills it. currentTab must be set before the
// call, since the rows and the hook depend on it.
void PrepareSymbolEditorList(SymbolEditorRecord* editor, VXWindowRecordTag* list) {
    // Done for a null list as well, so that the editor does not keep an earlier window as its
    // list.
    SetSymbolEditorListWindow(editor, list);
    if (!list) return;
    gPanes[editor].popupRow = -1;
    // The list view is installed once and then used by tab after tab; going back to the drawing
    // removes it. The event hook is set on each call.
    if (!VXGetListViewRecord(list))
        VXInstallListView(list, nullptr, 18, sizeof(int32_t), kVXListEditCells | kVXListMultiSelect, EditListsFunnelHook);
    VXSetListViewEventHook(list, EditListViewHandler);
    // The Pins rows come from this array, so it has to be rebuilt before the list is refreshed.
    if (editor->currentTab == kSymEditTabPins) BuildPinListEditArray(editor);
    CreateNewListEntryIfNeeded(editor);
    VXDeleteListViewItemData(list, 0, -1);
    RefreshSymbolEditorList(editor);
    if (VXCountListViewItems(list) > 0) (void)VXSetListViewEditFocus(list, 0, 1);  // 0 when the window is gone
}

// ---- Pin sets ----

void BuildPinSetSelector(LibraryItem* item, VXWindowRecordTag* pane, int16_t id, int32_t pinSet, bool redraw) {
    if (!pane) return;
    const int32_t count = VXCountListItems(pane, id);
    if (count) VXRemoveListItem(pane, id, 0, count);
    bool used[4] = {};
    if (item) {
        const int32_t packages = item->head.packageCount;
        // An item without packages counts as using the first set.
        if (!packages) used[0] = true;
        for (int32_t i = 0; i < packages; ++i) {
            const auto* p = reinterpret_cast<const LibPackage*>(*item->packages) + i;
            if (p->pinSet < 4) used[p->pinSet] = true;
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        char label[8];
        std::snprintf(label, sizeof label, "%d ", int(i + 1));
        VXAddListItem(pane, id, label, i);
        if (used[i]) VXSetListButtonItemFace(pane, id, i, 9);
    }
    // Emptying the list lost the selection, so it is set again. A number outside 0 to 3 is brought
    // to the nearer end: -1 selects entry 0.
    VXSelectListItem(pane, id, std::clamp(pinSet, 0, 3), true);
    if (redraw) VXInvalidateHierarchy(pane);
}

// ---- Panes ----

int16_t CreateSymbolEditorTools(SymbolEditorRecord* editor, bool show) {
    const int16_t width = IsComponent(editor) ? kSymToolsWidthComponent : kSymToolsWidthOther;
    if (!editor->toolPane && editor->window)
        editor->toolPane = VXCreateDividedChildWindow(nullptr, 0, 0, editor->window, width, 4, editor,
                                                      SymbolEditToolsHandler);
    if (show) ShowPane(editor->toolPane, width, true);
    return width;
}

// Besides making the bar, each call brings the Alt. Symbol box into line with the editor: visible
// only for components and checked according to viewContext.
int16_t CreateSymbolEditorTopTools(SymbolEditorRecord* editor, bool show) {
    if (!editor->topToolPane && editor->window)
        editor->topToolPane = VXCreateDividedChildWindow(nullptr, 0, 0, editor->window, kSymTopToolsHeight, 0, editor,
                                                         SymbolEditTopToolsHandler);
    if (VXWindowRecordTag* bar = editor->topToolPane) {
        VXSetItemVisible(bar, kSymAltSymbolItem, IsComponent(editor));
        VXSetItemChecked(bar, kSymAltSymbolItem, editor->viewContext);
        if (show) ShowPane(bar, kSymTopToolsHeight, true);
    }
    return kSymTopToolsHeight;
}

// A tip is added only where the control exists and its message is not empty.
void CreateSymbolEditorToolTips(SymbolEditorRecord* editor) {
    char text[256];
    if (VXWindowRecordTag* pane = editor->toolPane)
        for (uint16_t tool : gSymbolEditToolMap)
            if (VXGetControl(pane, int16_t(tool), nullptr) && *RetrieveToolTipMessage(tool, text))
                VXAddToolTip(pane, -1, kVXControlToolTip, nullptr, int16_t(tool), text);
    if (VXWindowRecordTag* bar = editor->topToolPane)
        for (int16_t id : gSymTopToolMap)
            if (VXGetControl(bar, id, nullptr) && *RetrieveToolTipMessage(id, text))
                VXAddToolTip(bar, -1, kVXControlToolTip, nullptr, id, text);
}

// Succeeds only if all three panes exist. On failure, those already made stay in the record.
bool CreateSymbolEditorPanes(SymbolEditorRecord* editor) {
    if (!editor->window) return false;
    editor->tabPane = VXCreateDividedChildWindow(nullptr, 0, 0, editor->window, kSymTabBarHeight, 0, editor,
                                                 SymbolEditTabsHandler);
    CreateSymbolEditorTopTools(editor, true);
    CreateSymbolEditorTools(editor, true);
    // Comes after the two panes, because the tips attach to controls that the panes make in their
    // create events.
    CreateSymbolEditorToolTips(editor);
    return editor->tabPane && editor->toolPane && editor->topToolPane;
}

// The column titles are destroyed before the entry that holds their only reference goes. A second
// call finds no entry and does nothing.
void ForgetSymbolEditorPanes(SymbolEditorRecord* editor) {
    auto it = gPanes.find(editor);
    if (it == gPanes.end()) return;
    if (it->second.header) VXDestroyColumnHeader(it->second.header);
    gPanes.erase(it);
}

void SetSymbolEditorFocus(SymbolEditorRecord* editor) {
    if (editor->window) VXSetFocusWindow(editor->window, true);
}

// The width to mark in the line width menu: the editor's pen when no element is selected, the
// element's own when there is one, and 0 when there are several. A selection of texts alone counts
// as no element.
int32_t SymbolEditorMarkedLineWidth(SymbolEditorRecord* editor) {
    int32_t elements = 0;
    ElementRecord* single = nullptr;
    CountSymbolEditorSelection(editor, &elements, &single, nullptr, nullptr, nullptr, nullptr);
    if (elements == 0) return editor->penWidth;
    return elements == 1 && single ? single->penWidth : 0;
}

// ---- Views ----

void SetSymbolEditorView(SymbolEditorRecord* editor, uint16_t view, int32_t pinSet) {
    if (view < kSymEditTabDrawing || view > kSymEditTabHiddenPins) return;
    if (view == editor->currentTab && pinSet == -1) return;
    PaneState& panes = gPanes[editor];
    const uint16_t from = editor->currentTab;
    if (from != kSymEditTabDrawing) {
        // A text that the list refuses keeps the user on the tab. The tab control has already
        // moved, so its segment is set back: segments count from 0 and views from 1, hence from -
        // 1.
        if (!FlushSymbolEditorList(editor, false)) {
            if (editor->tabPane) VXSetSelectedSegment(editor->tabPane, kSymTabsItem, from - 1);
            return;
        }
        // The Pins list works on copies. They are put back into the nodes here, before
        // PrepareSymbolEditorList rebuilds the array or the drawing uses the nodes.
        if (from == kSymEditTabPins) {
            InstallPinDataCopiesInNodes(editor);
            InstallPinNumbersInNodes(editor);
            ResetSymbolEditorPinText(editor);
        }
        // A rebuild of the same list for another pin set keeps its titles; only a real change of
        // tab discards them.
        if (view != from && panes.header) {
            VXDestroyColumnHeader(panes.header);
            panes.header = nullptr;
        }
        const bool pinViews = view == kSymEditTabPins || view == kSymEditTabHiddenPins;
        if (!pinViews) ShowPane(panes.packagePane, kSymTopToolsHeight, false);
        if (view == kSymEditTabDrawing) ShowPane(panes.headerPane, kSymListHeaderHeight, false);
    }
    VXWindowRecordTag* window = editor->window;
    // The drawing is brought to rest before a list takes the window: zoom mode off, the typed text
    // turned into a frame, the selection cleared. Then the nodes' data is written to the item,
    // because the lists show the item's data.
    if (from == kSymEditTabDrawing && view != kSymEditTabDrawing) {
        CancelSymbolEditorZoomMode(editor);
        DestroySymbolEditorTE(editor);
        ClearSymbolEditorSelection(editor);
        FlushNodeDataToLibItem(editor);
        if (window) {
            // Taken before the scale goes to 100 percent, since the position belongs to the
            // drawing's own scale.
            Rect shown{};
            VXGetViewRect(window, &shown);
            panes.savedScroll = Point{shown.top, shown.left};
        }
        ShowPane(editor->toolPane, CreateSymbolEditorTools(editor, false), false);
        ShowPane(editor->topToolPane, kSymTopToolsHeight, false);
        if (window) {
            // The lists are shown at 100 percent. editor->scale is not touched, and the way back
            // to the drawing reads the old scale from it.
            VXSetScalePercent(window, 100, 100);
            VXSetAltSize(window, 0, 0);  // the lists have no rulers; the editor keeps its choice
        }
    }
    if (view != kSymEditTabDrawing) {
        if (window && from == kSymEditTabDrawing) {
            window->typeID = kListWindowKind;
            VXSetPadSize(window, 0, 0, false);
        }
        const bool pinViews = view == kSymEditTabPins || view == kSymEditTabHiddenPins;
        // The package pane comes first, so that the column titles stay right above the rows.
        if (window && !panes.packagePane) {
            panes.packagePane = VXCreateDividedChildWindow(nullptr, 0, 0, window, kSymTopToolsHeight, 0, editor,
                                                           SymbolEditPkgSelHandler);
            if (!pinViews) ShowPane(panes.packagePane, kSymTopToolsHeight, false);
        }
        // Both pin tabs have the pin set selector, but only hidden pins have the attributes
        // button. Names and Packages need neither, so the pane stays put away for them.
        if (window && pinViews) {
            ShowPane(panes.packagePane, kSymTopToolsHeight, true);
            if (panes.packagePane) {
                // Disabled until a row is chosen or a cell entered.
                VXSetItemEnabled(panes.packagePane, kSymPkgAttributesItem, false);
                VXSetItemVisible(panes.packagePane, kSymPkgAttributesItem, view == kSymEditTabHiddenPins);
            }
        }
        if (window && !panes.headerPane) {
            panes.headerPane = VXCreateDividedChildWindow(nullptr, 0, 0, window, kSymListHeaderHeight, 0, editor,
                                                          SymbolEditListHeaderHandler);
            ShowPane(panes.headerPane, kSymListHeaderHeight, true);
        } else if (from == kSymEditTabDrawing) {
            ShowPane(panes.headerPane, kSymListHeaderHeight, true);
        }
        // A plain change of tab gets new column titles. With a given pin set and titles present,
        // only the set's number is recorded.
        if (pinSet == -1 || !panes.header) {
            struct Column {
                uint16_t x;
                const char* title;
            };
            // Indexed by the view number. Entries 0 and 1 are empty, as no list has these numbers;
            // the first list, Names, is 2. The positions follow the cells of the rows below: the
            // package name's title starts at 75 and its cell at 77.
            static const std::vector<Column> kColumns[7] = {
                {}, {},
                {{0, ""}, {20, "Primary"}, {75, "Name"}, {290, "Default Package"}},
                {{0, ""}, {20, "Pin Set"}, {75, "Package Name"}, {210, "Footprint"}},
                {{0, ""}, {18, ""}, {40, "Attribute Name"}, {160, "Attribute Data"}},
                {{0, "Slot"}, {50, "Pin Type"}, {180, "Pin Number"}, {280, "Pin Name"}},
                {{0, ""}, {20, "Pin Number"}, {120, "Pin Name"}, {240, "Signal Name"}},
            };
            if (panes.header) VXDestroyColumnHeader(panes.header);
            const Rect band{0, 0, 17, 600};
            panes.header = VXCreateColumnHeader(GetTempDefaultStyle(28), &band);
            for (const Column& c : kColumns[view])
                if (panes.header) (void)VXAddHeaderColumnEx(panes.header, c.x, c.title, 0);
        } else if (pinSet < kLibPinSetCount) {
            // The list is rebuilt for the given pin set, which DoPinSetSelection has made ready.
            editor->pinSet = int16_t(pinSet);
        }
        // Set before the list is prepared: the hook, the cells and the Pins array are all chosen
        // by it.
        editor->currentTab = view;
        if (panes.headerPane) VXInvalidateHierarchy(panes.headerPane);
        // The list view of the tab, its rows and its cell editing.
        PrepareSymbolEditorList(editor, window);
        if (window) VXInvalidateHierarchy(window);
    } else {
        if (window) {
            // The list view goes first, then the drawing's own handler returns, so that no event
            // of the drawing reaches the list code.
            VXUnInstallListView(window);
            VXSetWindowEventHandler(window, editor->drawingHandler);
            window->typeID = kSymbolEditorWindowKind;
            VXSetPadSize(window, kSymbolEditorSurface.right, kSymbolEditorSurface.bottom, false);
            VXSetScalePercent(window, editor->scale, editor->scale);
            if (const auto rulers = GetSymbolEditorHooks().hideShowRulers) rulers(window, editor->rulers);
        }
        editor->currentTab = kSymEditTabDrawing;
        CreateSymbolEditorTopTools(editor, true);
        CreateSymbolEditorTools(editor, true);
        if (window) {
            // Comes after the pad size, the scale and the tool panes are back, because the saved
            // position was taken in that layout.
            VXScrollTo(window, panes.savedScroll.h, panes.savedScroll.v);
            VXInvalidateHierarchy(window);
        }
        // The lists may have changed what the tree names, so it is built anew, and the editor's
        // section is selected in it again.
        BuildPartsTree(editor);
        SetPartViewSelection(editor, editor->section, true);
    }
    SetEditViewCursor(editor);
}

void CancelSymbolEditorWindowZoom(VXWindowRecordTag* window) {
    if (SymbolEditorRecord* editor = WindowToSymbolEditor(window)) CancelSymbolEditorZoomMode(editor);
}

// ---- Parts tree ----

void DeletePartSection(SymbolEditorRecord* editor, VXTreeNode* node) {
    VXWindowRecordTag* tree = TreePane(editor);
    auto* section = node ? static_cast<LibSection*>(node->userData) : nullptr;
    if (!node || node->depth != 1 || !section) return;
    if (SectionsOfSymbol(editor->item, section->symbolIndex) < 2) {
        VXBeep();
        return;
    }
    // The next part takes over, or the one before when the last is deleted: of A, B and C,
    // deleting C makes the loop end on B. The check above ensures that there is another part, so
    // the result is not null.
    VXTreeNode* replacement = node->next;
    if (!replacement)
        for (VXTreeNode* sibling = VXGetTreeNodeChild(node->parent); sibling && sibling != node; sibling = sibling->next)
            replacement = sibling;
    auto* next = static_cast<LibSection*>(replacement->userData);
    SetSymbolEditorSlot(editor, next);
    // The nodes hold pins of the shown symbol only, so there is nothing to take out of them for a
    // part of another symbol.
    if (section->symbolIndex == editor->symbol) DeleteSectionPinNumbersFromNodes(editor, section);
    RemoveSectionFromLibItem(editor->item, section, true);
    if (tree) VXDeleteTreeNode(tree, node, true);
    SetPartViewSelection(editor, editor->section, true);
    SetSymbolLibItemModified(editor);
}

// Deletes a symbol definition with its branch of the tree; the only one left cannot be deleted.
// Definitions are known by index, so everything that holds a higher index has to be lowered
// afterwards.
void DeletePartSymbol(SymbolEditorRecord* editor, VXTreeNode* node) {
    VXWindowRecordTag* tree = TreePane(editor);
    const int32_t count = editor->item->head.symbolCount;
    if (!node || node->depth != 0 || count < 2) return;
    const auto k = int32_t(reinterpret_cast<intptr_t>(node->userData));
    // The editor leaves the symbol first, for the following one or, at the end, for the one
    // before.
    if (k == editor->symbol) SetSymbolEditorSymbol(editor, k == count - 1 ? k - 1 : k + 1, nullptr);
    DeleteLibSymbolDef(editor->item, k);
    if (tree) VXDeleteTreeNode(tree, node, true);
    // The definitions behind k have moved down by one. With 2 of 4 shown and deleted, the editor
    // goes to 3, which is now called 2.
    if (editor->symbol > k) --editor->symbol;
    if (tree)
        for (VXTreeNode* branch = VXGetTopLevelTreeNode(tree); branch; branch = branch->next) {
            // The same renumbering for the tree: a branch left at its old index would name and
            // open the wrong symbol.
            const auto index = int32_t(reinterpret_cast<intptr_t>(branch->userData));
            if (index > k) branch->userData = reinterpret_cast<void*>(intptr_t(index - 1));
        }
    SetPartViewSelection(editor, editor->section, true);
    SetSymbolLibItemModified(editor);
}

// The result tells only whether a row was selected. It is true even when the deletion itself was
// refused.
bool DeleteSelectedPart(SymbolEditorRecord* editor) {
    VXWindowRecordTag* tree = TreePane(editor);
    const int32_t row = tree ? VXGetListViewSelection(tree, -1) : -1;
    VXTreeNode* node = row >= 0 ? VXGetIndexedTreeViewNode(tree, row) : nullptr;
    if (!node) return false;
    if (node->depth == 0) DeletePartSymbol(editor, node);
    else DeletePartSection(editor, node);
    return true;
}

bool PartsTreeHasFocus(SymbolEditorRecord* editor) {
    VXWindowRecordTag* tree = TreePane(editor);
    VXWindowRecordTag* keyboard = nullptr;
    if (!tree || !editor->window) return false;
    VXGetFocusWindow(editor->window, &keyboard, nullptr);
    return keyboard == tree;
}

// Adds a part, by dialog or, with option, at once: a section of the shown symbol with the next
// free designator, which then becomes the current one. If no designator is free or the section
// cannot be made, nothing changes.
void DoNewPart(SymbolEditorRecord* editor, bool option) {
    SetSymbolEditorFocus(editor);
    // The focus moves on to the tree, so that keys such as Delete then act on the parts.
    if (VXWindowRecordTag* tree = TreePane(editor)) VXSetFocusWindow(tree, true);
    if (int32_t(Sections(editor->item).size()) >= kMaxSections) {
        VXDisplayMessage(kNoMorePartsMessage);
        return;
    }
    if (!option) {
        NewPartSlotDialog(editor);
        return;
    }
    char designator[3];
    if (!GetUniqueSectionDesignator(editor->item, designator)) return;
    LibSection* section = NewLibItemSection(editor, editor->symbol, designator);
    if (!section) return;
    SetSymbolEditorSlot(editor, section);
    SetPartViewSelection(editor, section, true);
}

// ---- Handlers ----

int32_t SymbolEditTabsHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = PaneEditor(window, event);
    switch (event->kind) {
        case kVXCreateEvent: {
            SetBack(window);
            Rect r{};
            VXGetClientRect(window, &r);
            VXInsetRect(&r, 7, 2);
            // A window that is still narrower than that would squeeze the tabs, so they get a
            // fixed width of 560.
            if (r.right - r.left < 300) r.right = int16_t(r.left + 560);
            VXCreateControl(window, kVXSegmented, &r, "", kSymTabsItem, 0x20000);
            const bool component = editor ? IsComponent(editor) : true;
            static const char* const kComponentTabs[] = {"Symbols", "Names", "Packages", "Attributes", "  Pins  ",
                                                         "Hidden Pins"};
            static const char* const kOtherTabs[] = {"Symbol", "Names"};
            const int32_t count = component ? 6 : 2;
            VXSetSegmentCount(window, kSymTabsItem, count);
            for (int32_t i = 0; i < count; ++i)
                VXSetSegmentName(window, kSymTabsItem, i, component ? kComponentTabs[i] : kOtherTabs[i]);
            VXSetSelectedSegment(window, kSymTabsItem, 0);
            return 0;
        }
        case kVXUpdateEvent: PaintBack(window); return 0;
        case kVXActivateEvent: VXSetWindowControlsActive(window, event->u.activate.activated != 0); return 1;
        case kVXControlEvent:
            if (editor && event->u.control.item == uint16_t(kSymTabsItem)) {
                // Segments count from 0 and views from 1, so the second segment gives view 2,
                // Names. With two tabs the other lists cannot be reached.
                SetSymbolEditorView(editor, uint16_t(event->u.control.values.pair.second + 1), -1);
                return 1;
            }
            return 0;
        default: return editor ? 0 : VXDefaultEventHandler(window, event);
    }
}

int32_t SymbolEditToolsHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = PaneEditor(window, event);
    if (event->kind == kVXDestroyEvent) {
        // Compared with the window, so that the end of another pane does not clear the current
        // pointers. The tree is a child of this pane, so its pointer goes too.
        if (editor && editor->toolPane == window) {
            editor->toolPane = nullptr;
            editor->partsTree = nullptr;
        }
        return VXDefaultEventHandler(window, event);
    }
    if (!editor) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXCreateEvent:
            SetBack(window);
            // Set here already, because the creating call assigns its result only after this
            // event, while the controls are made during it.
            editor->toolPane = window;
            CreateToolButtons(editor, window);
            if (IsComponent(editor)) CreateComponentControls(editor, window);
            return 0;
        case kVXUpdateEvent: {
            PaintBack(window);
            if (IsComponent(editor)) {
                Rect r{};
                VXGetClientRect(window, &r);
                VXWindowRecordTag* previous = VXSetWindow(window);
                VXPenNormal();
                QZSetColor(nullptr, 0x00808080, false);
                // The vertical line runs left of the tool buttons, whose left edge is at right -
                // 33, and splits them from the part controls.
                VXMoveTo(int16_t(r.right - 39), 37);
                VXLineTo(int16_t(r.right - 39), r.bottom);
                VXMoveTo(0, 37);
                VXLineTo(200, 37);
                if (editor->partsTree) {
                    const Rect caption{kTreeTop, 4, int16_t(kTreeTop + kTreeCaptionHeight), 134};
                    VXDrawCaptionHeader(&caption, "Parts", GetTempDefaultStyle(28));
                }
                if (previous && previous != window) VXSetWindow(previous);
            }
            return 0;
        }
        case kVXActivateEvent:
            VXSetWindowControlsActive(window, event->u.activate.activated != 0);
            VXInvalidateHierarchy(window);
            return 1;
        case kVXCharEvent:
            if (event->u.character.character == kKeyEscape) {
                SetSymbolEditorFocus(editor);
                SetSymbolEditorTool(editor, kSymEditToolSelect);
                return 1;
            }
            return 0;
        case kVXCommandEvent: {
            const uint16_t command = event->u.command.command;
            if (command >= 302 && command <= 305) {
                // These commands get the default handling only when the focus is in this pane
                // itself; otherwise they are left for others.
                VXWindowRecordTag* focus = nullptr;
                VXGetFocusWindow(window, nullptr, &focus);
                return focus == window ? VXDefaultEventHandler(window, event) : 0;
            }
            return 0;
        }
        case kVXTrackControlEvent:
            // While its menu is open the selector marks the pin sets the packages use.
            if (event->u.track.item == uint16_t(kSymPinSetItem))
                BuildPinSetSelector(editor->item, window, kSymPinSetItem, editor->pinSet, false);
            return 0;
        case kVXTrackingEndEvent:
            if (event->u.trackingEnd.item == uint16_t(kSymPinSetItem))
                BuildPinSetSelector(nullptr, window, kSymPinSetItem, editor->pinSet, true);
            return 0;
        case kVXControlEvent: {
            const auto item = int16_t(event->u.control.item);
            if (item == kSymPinSetItem) {
                const int32_t choice = event->u.control.values.pair.second;
                // The selector already shows the new choice, so a refusal, such as a cancelled
                // creation, has to put the old set back.
                if (!DoPinSetSelection(editor, choice)) VXSelectListItem(window, kSymPinSetItem, editor->pinSet, true);
                BuildPinSetSelector(nullptr, window, kSymPinSetItem, editor->pinSet, true);
                return 1;
            }
            if (item == kSymPrefixItem) {
                char text[256];
                VXGetItemText(window, kSymPrefixItem, text);
                // Only the first 31 bytes count. The cut comes before the blanks are trimmed, so
                // blanks in front use up part of the length.
                text[31] = 0;
                std::string prefix = text;
                while (!prefix.empty() && prefix.front() == ' ') prefix.erase(prefix.begin());
                while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
                // The item is marked as modified only if the setter reports a change.
                if (SetLibraryItemRefPrefix(editor->item, prefix.c_str())) SetSymbolLibItemModified(editor);
                return 1;
            }
            if (item == kSymNewPartItem) {
                DoNewPart(editor, VXTestKey(kOptionKeyCode));
                return 1;
            }
            if (IsTool(item)) {
                // The focus goes to the drawing before the tool is chosen, so that the keyboard
                // does not stay in the prefix field or the tree.
                SetSymbolEditorFocus(editor);
                SetSymbolEditorTool(editor, uint16_t(item));
                if (item == kSymEditToolPin && VXTestKey(56)) AlignNodes(editor);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

// Runs the bar above the drawing. Colours and line width open their popups on the track event,
// while the button is still pressed; the other buttons act on the control event.
int32_t SymbolEditTopToolsHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = PaneEditor(window, event);
    if (event->kind == kVXDestroyEvent) {
        if (editor && editor->topToolPane == window) editor->topToolPane = nullptr;
        return VXDefaultEventHandler(window, event);
    }
    if (!editor) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXCreateEvent: {
            SetBack(window);
            editor->topToolPane = window;
            Rect fill{};
            for (int32_t i = 0; i < kSymTopToolCount; ++i) {
                // The right edges are 35, 66 + 8 = 74, 97 + 16 = 113 and so on: 31 pixels per
                // button and 8 per group.
                const auto right = int16_t(35 + 31 * i + 8 * gSymTopToolGroupMap[i]);
                const Rect r{4, int16_t(right - kToolButtonSize), 33, right};
                VXCreateControl(window, kVXIconButton, &r, "", gSymTopToolMap[i],
                                gSymTopToolFlagsMap[i] | uint32_t(gSymTopToolMap[i]));
                // Kept for the Alt. Symbol box, which is placed 10 pixels to the right of this
                // button.
                if (gSymTopToolMap[i] == kSymTopFillColor) fill = r;
            }
            VXSetButtonState(window, kSymTopSnap, editor->gridLock ? 1 : 0);
            const Rect alt{int16_t(fill.top + 4), int16_t(fill.right + 10), int16_t(fill.top + 18),
                           int16_t(fill.right + 110)};
            VXCreateControl(window, kVXCheckBox, &alt, "Alt. Symbol", kSymAltSymbolItem, 0);
            return 0;
        }
        case kVXUpdateEvent: PaintBack(window); return 0;
        case kVXActivateEvent:
            VXSetWindowControlsActive(window, event->u.activate.activated != 0);
            return 1;
        case kVXTrackControlEvent: {
            const auto item = int16_t(event->u.track.item);
            const SymbolEditorHooks& hooks = GetSymbolEditorHooks();
            Rect button{};
            VXGetItemPosition(window, item, &button);
            // Without the hook the event is not taken, and the button is handled like any other.
            if ((item == kSymTopOutlineColor || item == kSymTopFillColor) && hooks.trackColorPopup) {
                VXSetButtonState(window, item, 1);
                hooks.trackColorPopup(window, &button, item == kSymTopFillColor);
                if (VXGetWindowFromId(window->windowID) == window) VXSetButtonState(window, item, 0);
                return 1;
            }
            if (item == kSymTopLineWidth && hooks.trackLineWidthPopup) {
                hooks.trackLineWidthPopup(window, &button, event, SymbolEditorMarkedLineWidth(editor));
                return 1;
            }
            return 0;
        }
        case kVXControlEvent: {
            const auto item = int16_t(event->u.control.item);
            switch (item) {
                case kSymTopRotateLeft:
                case kSymTopRotateRight:
                case kSymTopMirrorH:
                case kSymTopMirrorV: {
                    SetSymbolEditorFocus(editor);
                    int32_t elements = 0, texts = 0, frames = 0;
                    CountSymbolEditorSelection(editor, &elements, nullptr, &texts, nullptr, &frames, nullptr);
                    // With nothing selected the transformation would beep, so the click ends here
                    // without a sound.
                    if (elements + texts + frames == 0) return 1;
                    // Codes 3 and 1 are the two rotations, 4 and 6 the two mirrorings, as
                    // TransformSymbolEditorSelection takes them.
                    const int32_t code = item == kSymTopRotateLeft    ? 3
                                         : item == kSymTopRotateRight ? 1
                                         : item == kSymTopMirrorH     ? 4
                                                                      : 6;
                    (void)TransformSymbolEditorSelection(editor, kSelectionCentre, code);
                    return 1;
                }
                case kSymTopSnap:
                    editor->gridLock = !editor->gridLock;
                    VXSetButtonState(window, kSymTopSnap, editor->gridLock ? 1 : 0);
                    return 1;
                case kSymTopZoomArea:
                    // A zero zoomScale means that no view has been recorded; the click with Option
                    // then just switches the zoom mode like a plain one.
                    if (VXTestKey(kOptionKeyCode) && editor->zoomScale) {
                        ReturnToRecordedZoom(editor);
                        return 1;
                    }
                    // The button works as a switch: a second click leaves the mode. Cancelling
                    // also takes care of the button and the cursor, which have to be set by hand
                    // when the mode starts.
                    if (editor->zoomMode) {
                        CancelSymbolEditorZoomMode(editor);
                    } else {
                        editor->zoomMode = true;
                        VXSetButtonState(window, kSymTopZoomArea, 1);
                        SetEditViewCursor(editor);
                    }
                    return 1;
                case kSymAltSymbolItem:
                    SetSymbolViewContext(editor, VXGetItemChecked(window, kSymAltSymbolItem) ? 1 : 0);
                    if (editor->window) VXInvalidateHierarchy(editor->window);
                    return 1;
                default: return 0;
            }
        }
        default: return 0;
    }
}

// The column titles of the list tabs; a click on one of the Pins tab sorts by its column.
int32_t SymbolEditListHeaderHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = PaneEditor(window, event);
    if (!editor) return VXDefaultEventHandler(window, event);
    VXColumnHeaderRecord header = gPanes[editor].header;
    switch (event->kind) {
        case kVXUpdateEvent:
            PaintBack(window);
            if (header) {
                VXWindowRecordTag* previous = VXSetWindow(window);
                VXDrawColumnHeader(header);
                if (previous && previous != window) VXSetWindow(previous);
            }
            return 1;
        case kVXMouseDownEvent:
            // The tracking result goes on unchecked, because ClickSymbolEditorListHeader ignores
            // columns out of range and tabs other than Pins. The rebuild it starts keeps this
            // header.
            if (header) ClickSymbolEditorListHeader(editor, VXTrackColumnHeader(window, header, event));
            return 1;
        default: return VXDefaultEventHandler(window, event);
    }
}

// Looks the editor up with find, so that the question alone does not create an entry. Before the
// package pane exists the call does nothing.
void EnableHiddenPinAttributes(SymbolEditorRecord* editor, bool enable) {
    const auto panes = gPanes.find(editor);
    if (panes != gPanes.end() && panes->second.packagePane)
        VXSetItemEnabled(panes->second.packagePane, kSymPkgAttributesItem, enable);
}

// Runs the pane with the pin set selector and the hidden pin attributes. As in the tools pane, the
// marks of used sets are put on when the menu opens and taken off when it closes.
int32_t SymbolEditPkgSelHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SymbolEditorRecord* editor = PaneEditor(window, event);
    if (!editor) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXCreateEvent: {
            SetBack(window);
            CreatePinSetSelector(editor, window, kSymPkgPinSetItem, Rect{6, 8, 30, 76});
            const Rect attributes{6, 86, 30, 236};
            VXCreateControl(window, kVXPushButton, &attributes, "Pin Attributes...", kSymPkgAttributesItem, 0);
            VXSetItemEnabled(window, kSymPkgAttributesItem, false);
            // During the first creation currentTab is still the tab being left;
            // SetSymbolEditorView sets the visibility again for the new one.
            VXSetItemVisible(window, kSymPkgAttributesItem, editor->currentTab == kSymEditTabHiddenPins);
            return 0;
        }
        case kVXUpdateEvent: PaintBack(window); return 0;
        case kVXTrackControlEvent:
            if (event->u.track.item == uint16_t(kSymPkgPinSetItem))
                BuildPinSetSelector(editor->item, window, kSymPkgPinSetItem, editor->pinSet, false);
            return 0;
        case kVXTrackingEndEvent:
            if (event->u.trackingEnd.item == uint16_t(kSymPkgPinSetItem))
                BuildPinSetSelector(nullptr, window, kSymPkgPinSetItem, editor->pinSet, true);
            return 0;
        case kVXControlEvent: {
            const auto item = int16_t(event->u.control.item);
            if (item == kSymPkgPinSetItem) {
                // A successful choice rebuilds the shown list through SetSymbolEditorView. A
                // refused one puts the selector back to the set in use.
                if (!DoPinSetSelection(editor, event->u.control.values.pair.second))
                    VXSelectListItem(window, kSymPkgPinSetItem, editor->pinSet, true);
                BuildPinSetSelector(nullptr, window, kSymPkgPinSetItem, editor->pinSet, true);
                return 1;
            }
            if (item == kSymPkgAttributesItem) {
                EditHiddenPinAttributes(editor);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

int32_t InstanceListEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // The tree view calls this first; what is not handled here is the tree's.
    SymbolEditorRecord* editor = WindowToSymbolEditor(window);
    // Only the pointer is dropped; the 0 lets the tree view go on with its own part of the event.
    if (event->kind == kVXDestroyEvent) {
        if (editor && editor->partsTree == window) editor->partsTree = nullptr;
        return 0;
    }
    if (!editor) return 0;
    switch (event->kind) {
        case kVXCharEvent: {
            const uint16_t key = event->u.character.character;
            if (key == kKeyEscape) {
                SetSymbolEditorFocus(editor);
                SetSymbolEditorTool(editor, kSymEditToolSelect);
                return 1;
            }
            if (VXIsDeletionChar(key)) {
                const int32_t row = VXGetListViewSelection(window, -1);
                VXTreeNode* node = row >= 0 ? VXGetIndexedTreeViewNode(window, row) : nullptr;
                if (!node) return 1;
                // The last part of a symbol cannot be deleted, so there is no question about it:
                // DeletePartSection just beeps. Holding Shift skips the question for the others.
                const bool lastSection = node->depth == 1 &&
                                         SectionsOfSymbol(editor->item, static_cast<LibSection*>(node->userData)->symbolIndex) < 2;
                if (!event->u.character.shift && !lastSection &&
                    VXStandardAlert(kDeletePartsQuestion, nullptr, "Delete", "Cancel") != kVXAlertFirstButton)
                    return 1;
                (void)DeleteSelectedPart(editor);
                return 1;
            }
            return 0;
        }
        case kVXMouseDownEvent:
        case kVXDoubleClickEvent: {
            VXSetFocusWindow(window, true);  // the keyboard goes to the tree: Delete, Clear
            const int32_t row = VXListViewItemFromPoint(window, event->u.mouse.v, false);
            VXTreeNode* node = row >= 0 && row != kVXListBeyondRows ? VXGetIndexedTreeViewNode(window, row) : nullptr;
            if (!node) return 0;
            auto* section = node->depth == 1 ? static_cast<LibSection*>(node->userData) : nullptr;
            if (event->kind == kVXDoubleClickEvent) {
                // A section's row names its slot; a definition's row opens that definition's part
                // symbol dialog.
                if (section && editor->item) {
                    // Sections and symbols share one number in the dialog call. A section goes in
                    // as -index - 1, so section 0 is -1 and section 2 is -3, while symbols keep
                    // their numbers from 0 up.
                    const int32_t index = LLGetLinkPosition(editor->item->sections, section);
                    if (index >= 0) PartNameDialog(editor, window, row, -index - 1);
                } else if (!section) {
                    PartNameDialog(editor, window, row, int32_t(reinterpret_cast<intptr_t>(node->userData)));
                }
                return 1;
            }
            // The clicked part becomes the editor's current one, and the 0 below leaves the
            // highlighting of the row to the tree.
            if (section) SetSymbolEditorSlot(editor, section);
            return 0;
        }
        default: return 0;
    }
}

// ---- Pin sets ----

bool AskCreatePinSet(int32_t pinSet) {
    char message[128];
    std::snprintf(message, sizeof message, kCreatePinSetMessage, int(pinSet));
    return VXStandardAlert(message, "", kCreatePinSetButton, "Cancel") == kVXAlertFirstButton;
}

// Switches to a pin set and creates it first if the user agrees. False means that the set in use
// has not changed, and the callers then reset their selector or leave the package as it was.
bool DoPinSetSelection(SymbolEditorRecord* editor, int32_t pinSet) {
    if (pinSet < 0 || pinSet >= kLibPinSetCount) return false;
    if (!editor->pinSets[pinSet]) {
        if (!AskCreatePinSet(pinSet + 1)) return false;
        if (editor->currentTab == kSymEditTabDrawing) {
            // With the drawing shown the current numbers live in the nodes, so they are written to
            // the item first. Then the current set's numbers are copied to the new set in each pin
            // of the primary view.
            FlushNodeDataToLibItem(editor);
            const NodePinEditor context = SymbolEditorPinContext(editor);
            for (ElementRecord* pin : ViewPins(editor->elementLists[kSymbolViewPrimary]))
                CopyNodePinSet(&context, ElementAs<NodeElement>(pin)->pinNumbers, editor->pinSet, pinSet);
        }
        if (!AllocateLibItemPinSet(editor->item, pinSet, editor->pinSet)) return false;
        // Marked as present only after the allocation has worked, so that a failure leads to the
        // question again next time.
        editor->pinSets[pinSet] = 1;
    }
    // On the Packages tab the choice is for one package, so the set only has to exist; the
    // editor's own set stays.
    if (editor->currentTab == kSymEditTabPackages) return true;
    // The drawing changes its nodes directly. A list is rebuilt through SetSymbolEditorView, and
    // the explicit set keeps that call from returning early on the same tab.
    if (editor->currentTab == kSymEditTabDrawing) SetSymbolEditorPinSet(editor, pinSet);
    else SetSymbolEditorView(editor, editor->currentTab, pinSet);
    return true;
}

}  // namespace plexa
