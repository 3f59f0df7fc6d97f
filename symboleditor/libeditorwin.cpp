// The library editor's window: a tree view with one top row per item and a child row per alias,
// the rows' look, selection, finding, command enabling and the window's events (see
// libeditor.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "foundation/assert.h"
#include "foundation/filespec.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "symboleditor/libcatalog.h"
#include "symboleditor/libeditor.h"
#include "symboleditor/libeditor_internal.h"
#include "symboleditor/symboleditorstate.h"
#include "model/libitem.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_treeview.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Row layout, set when a window is made.
int16_t& gLibVwWidth = gSymbolEditorState.libVwWidth;
// Distance in pixels from a row's bottom edge up to the text baseline. DisplayLibEditor derives it
// from the row style, and DrawRow subtracts it.
int16_t& gLibVwBaseLineOffset = gSymbolEditorState.libVwBaseLineOffset;
// Height in pixels of the strike-through line above the baseline.
int16_t& gStrikeOutOffset = gSymbolEditorState.strikeOutOffset;
// The last find.
char (&gFindItemString)[64] = gSymbolEditorState.findItemString;
bool& gFindPartials = gSymbolEditorState.findPartials;

namespace {

constexpr int16_t kRowHeight = 19;
constexpr int32_t kRowStyle = 4;
// Left edges of icon and name for item rows and alias rows. Icons are 16 wide, so both kinds of
// row leave 6 pixels before the name: 26 + 16 = 42 against 48, and 50 + 16 = 66 against 72.
// DrawRow and RowClick share these, which keeps the clickable area on what is drawn.
constexpr int16_t kTopIconX = 26, kTopNameX = 48, kChildIconX = 50, kChildNameX = 72;
constexpr uint32_t kModifiedRowColor = 0x01FF0000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int16_t kCascade = 18;
constexpr uint32_t kWindowFlags = kVXFlagResizable | kVXFlagClosable | kVXFlagVerticalScroller;

// Alias rows carry the same ref as their item's row, so only the top level is searched. The null
// result without a window lets callers treat a closed editor as one without rows.
VXTreeNode* TopNode(LibEditorRecord* editor, const LibEditorItemRef* ref) {
    if (!editor->window) return nullptr;
    for (VXTreeNode* node = VXGetTopLevelTreeNode(editor->window); node; node = node->next)
        if (node->userData == ref) return node;
    return nullptr;
}

int32_t ChildCount(const VXTreeNode* node) { return node->children ? int32_t(node->children->count) : 0; }

// The rows the item takes now: its top row and its visible child rows.
int32_t VisibleRows(const VXTreeNode* node) {
    // An item with three aliases takes 4 rows when expanded and 1 when collapsed.
    return 1 + (node->children && node->children->expanded ? ChildCount(node) : 0);
}

// Makes a top row for name 0 and one child for each further name. A row stores only the ref, never
// its name: child k shows name k + 1, so the order of children must stay that of the names.
void AddRows(LibEditorRecord* editor, LibEditorItemRef* ref) {
    VXTreeNode* node = VXInsertNewTreeNode(editor->window, nullptr, -1, ref);
    if (!node) return;
    for (int32_t i = 1; i < CountLibEditorItemNames(ref); ++i)
        VXInsertNewTreeNode(editor->window, node, -1, ref);
}

// The text of a row's name, "Unnamed Item" for an empty one.
std::string RowName(LibEditorRecord* editor, LibEditorItemRef* ref, int32_t nameIndex) {
    char name[256];
    GetLibEditorItemName(editor, ref, nameIndex, name);
    return name[0] ? name : kUnnamedLibItemRow;
}

// Measures in the current text style, so the row style must be set before the call, as RowClick
// and DisplayLibEditor do.
int32_t TextWidth(const std::string& text) {
    return int32_t(VXMeasureTextBytes(text.data(), int32_t(text.size()), kEncodingUTF8, false));
}

// Whether saving will drop the item (its row is struck through).
bool WillBeDropped(LibEditorItemRef* ref) {
    // An unmodified item, or one open in a symbol editor, is never marked. Otherwise missing data
    // or data that fails the validity test marks it.
    if (!(ref->flags & kLibItemRefModified) || ref->symbolEditor) return false;
    return !ref->data || !IsFlattenedLibraryItemValid(ref->data);
}

void DrawRow(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    LibEditorRecord* editor = WindowToLibEditor(window);
    // The background and highlight go first, since the icon and the name are drawn over them.
    StdDrawHiliteEditListViewItem(window, record);
    if (!editor || !record->item) return;
    // The list's item is a slot that holds the node pointer, hence the extra dereference.
    VXTreeNode* node = *static_cast<VXTreeNode**>(record->item);
    auto* ref = static_cast<LibEditorItemRef*>(node->userData);
    const bool alias = node->depth > 0;
    const int32_t nameIndex = alias ? VXGetTreeNodeChildIndex(window, node) + 1 : 0;
    const Rect& row = record->rect;
    const int16_t iconX = alias ? kChildIconX : kTopIconX;
    const int16_t nameX = alias ? kChildNameX : kTopNameX;
    // Centres the 16-pixel icon in the row: with top 38 and bottom 57 it starts at 38 + (19 - 16)
    // / 2 = 39.
    const int16_t iconTop = int16_t(row.top + (row.bottom - row.top - 16) / 2);
    const Rect icon = {iconTop, iconX, int16_t(iconTop + 16), int16_t(iconX + 16)};
    VXDrawIcon(GetLibItemKindIconId(ref->kind, alias), &icon, 0);
    const std::string name = RowName(editor, ref, nameIndex);
    // Changes are tracked per item, so only the top row is coloured and alias rows stay plain.
    const bool modified = !alias && IsLibItemDirty(ref);
    // Kept to be restored at the end, as both the modified colour and the white line change the
    // fore colour.
    const VXColor before = VXGetForeColor();
    if (modified) QZSetColor(nullptr, kModifiedRowColor, false);
    const int16_t baseline = int16_t(row.bottom - gLibVwBaseLineOffset);
    VXMoveTo(nameX, baseline);
    VXDrawTextWithEncoding(name.data(), int32_t(name.size()), kEncodingUTF8);
    // Drawn while the modified colour is still set, across the measured width of the name.
    if (modified && WillBeDropped(ref)) {
        VXMoveTo(nameX, baseline - gStrikeOutOffset);
        VXLineTo(int16_t(nameX + TextWidth(name)), int16_t(baseline - gStrikeOutOffset));
    }
    // A white line on the row's last pixel line separates it from the next row.
    QZSetColor(nullptr, kWhite, false);
    VXMoveTo(row.left, row.bottom - 1);
    VXLineTo(row.right, int16_t(row.bottom - 1));
    QZSetColor(nullptr, before, false);
}

// The row of the first match after the start row, -1 when none (see FindAndSelectLibEditorItem).
int32_t FindRow(LibEditorRecord* editor, int32_t startRow, const char* text, int32_t mode,
                bool visibleOnly, bool* aliasHidden) {
    // Both sides are upper-cased byte by byte, which makes the comparison ignore case.
    std::string wanted = text;
    for (char& c : wanted) c = char(std::toupper(uint8_t(c)));
    // The search begins one name after the start row. From an item's top row it resumes at that
    // item's name 1, from its first alias row at name 2. A negative row, or one without an item,
    // starts at the very beginning.
    int32_t startItem = 0, startName = 0;
    if (startRow >= 0) {
        int32_t index = 0;
        LibEditorItemRef* ref = GetItemRefFromViewIndex(editor, startRow, &index);
        if (ref) {
            startItem = LLGetLinkPosition(editor->items, ref);
            startName = index + 1;
        }
    }
    int32_t position = 0;
    for (auto* ref = static_cast<LibEditorItemRef*>(LLFirst(editor->items)); ref;
         ref = ref->next, ++position) {
        if (position < startItem) continue;
        VXTreeNode* node = TopNode(editor, ref);
        // Without a window no item has a node, so the result is -1 and callers never go on to
        // touch rows.
        if (!node) continue;
        const bool expanded = node->children && node->children->expanded;
        // Aliases of a collapsed item are left out when only visible rows count, as for
        // type-ahead.
        const int32_t names = (visibleOnly && !expanded) ? 1 : CountLibEditorItemNames(ref);
        for (int32_t i = position == startItem ? startName : 0; i < names; ++i) {
            char name[256];
            GetLibEditorItemName(editor, ref, i, name);
            std::string upper = name;
            for (char& c : upper) c = char(std::toupper(uint8_t(c)));
            const size_t at = upper.find(wanted);
            // With "res", the name "Resistor" matches anywhere and as a prefix but not as a whole.
            // Any mode other than the first two compares the whole name.
            const bool match = mode == kLibFindAnywhere ? at != std::string::npos
                               : mode == kLibFindPrefix ? at == 0
                                                        : upper == wanted;
            if (!match) continue;
            // Row numbers depend on which branches are open, so the row is looked up only once a
            // name matches.
            const int32_t top = VXGetTreeNodeListViewIndex(node);
            if (i == 0) return top;
            // A hidden alias has no row of its own, so its item's row is returned and the flag
            // tells the caller. The flag is only ever set here, so it must start out false.
            if (!expanded) {
                if (aliasHidden) *aliasHidden = true;
                return top;
            }
            // Child rows follow their item in name order: with the item at row 5, name 2 is at row
            // 7.
            return top + i;
        }
    }
    return -1;
}

bool ModalWindowUp() { return VXIsModalWindowActive() != 0; }

// `title` may be null; otherwise it must hold 256 bytes. Several items get a general text, as does
// a single item with an empty name.
void SetRevertTitle(LibEditorRecord* editor, const LibSelectionFlags& flags, char* title) {
    if (!title) return;
    if (flags.count > 1) {
        std::snprintf(title, 256, "Revert selected items");
        return;
    }
    char name[256] = "";
    if (flags.item) GetLibEditorItemName(editor, flags.item, 0, name);
    const std::string text = name[0] ? std::string("Revert ") + name : std::string("Revert selected item");
    std::memcpy(title, text.c_str(), std::min<size_t>(text.size() + 1, 256));
    title[255] = 0;
    TruncateUTF8ForByteSize(title, 256);
}

// A click on a row outside its icon and name clears the selection.
int32_t RowClick(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    LibEditorRecord* editor = WindowToLibEditor(window);
    if (!editor || record->index < 0 || !record->event) return 0;
    // Other events are left to the list view.
    if (record->event->kind != kVXMouseDownEvent && record->event->kind != kVXDoubleClickEvent) return 0;
    int32_t nameIndex = 0;
    LibEditorItemRef* ref = GetItemRefFromViewIndex(editor, record->index, &nameIndex);
    if (!ref) return 0;
    Rect row{};
    VXGetListViewItemRect(window, record->index, &row);
    // The name must be measured in the style it is drawn in, or the clickable width would not
    // match the text.
    VXSetTextStyle(VXGetListViewRecord(window)->textStyle);
    const int16_t iconX = nameIndex ? kChildIconX : kTopIconX;
    const int16_t nameX = nameIndex ? kChildNameX : kTopNameX;
    const int32_t right = nameX + TextWidth(RowName(editor, ref, nameIndex));
    const Point at = {record->event->u.mouse.v, record->event->u.mouse.h};
    // The area reaches 3 pixels past the icon and the name. For an item row whose name is 100
    // wide, `right` is 148 and clicks from 23 to 150 count.
    if (at.h >= iconX - 3 && at.h < right + 3 && at.v >= row.top - 1 && at.v < row.bottom + 1) {
        // The list view selects; a double click opens the selection.
        return record->event->kind == kVXDoubleClickEvent ? kVXListClickSelectToo | kVXListClickAction : 0;
    }
    ClearLibEditorSelection(editor);
    return kVXListClickHandled;
}

}  // namespace

// ---- Windows ----

bool FindAndSelectLibEditorItemNamed(VXWindowRecordTag* window, const char* name) {
    // Searches whole names from the top, aliases in closed branches included, and selects the
    // item's own row even when an alias matched.
    LibEditorRecord* editor = WindowToLibEditor(window);
    return editor && FindAndSelectLibEditorItem(editor, -1, name, kLibFindWhole, false, true);
}

void EditSelectedItemsOfWindow(VXWindowRecordTag* window) {
    if (LibEditorRecord* editor = WindowToLibEditor(window)) EditSelectedLibItems(editor);
}

// Accepts any window inside an editor's window by going up to the top parent. The owner is found
// through the list of editors, so a window that has already been detached from its editor gives
// null.
LibEditorRecord* WindowToLibEditor(VXWindowRecordTag* window) {
    VXWindowRecordTag* top = window ? VXGetTopParent(window) : nullptr;
    if (!top || top->typeID != kLibEditorWindowKind) return nullptr;
    for (LibEditorRecord* editor = gLibraryEditors; editor; editor = editor->next) {
        if (editor->window != top) continue;
        PLEXA_ASSERT(!top->refCon || top->refCon == editor);
        return editor;
    }
    return nullptr;
}

namespace {

// The file's name without ".LBX".
std::string WindowTitle(const LibEditorRecord* editor) {
    char name[kFileSpecNameCapacity];
    GetFileSpecName(&editor->library.file.spec, name, sizeof name);
    std::string title = name;
    // The length test keeps at least one character, so a file named just ".LBX" keeps its full
    // name while "Parts.lbx" becomes "Parts".
    if (title.size() > 4 && strcasecmp(title.c_str() + title.size() - 4, kLibraryExtension) == 0)
        title.resize(title.size() - 4);
    return title;
}

void SetFileProxy(LibEditorRecord* editor) {
    std::string path;
    // When no URL can be made the proxy is left as it was.
    if (CreateURLFromFileSpec(&editor->library.file.spec, false, &path) == 0)
        VXSetWindowFileProxy(editor->window, path.c_str(), FourCC("LIB4"));
}

// The title's mark of unsaved changes.
void ShowModified(LibEditorRecord* editor) {
    if (editor->window) VXSetWindowModified(editor->window, IsLibEditorDirty(editor));
}

}  // namespace

void RetitleLibEditorWindow(LibEditorRecord* editor) {
    if (!editor->window) return;
    VXSetWindowTitle(editor->window, WindowTitle(editor).c_str());
    SetFileProxy(editor);
}

// Builds the window on the first call and afterwards only refreshes its mark of changes and brings
// it to the front. If creation fails the editor stays without a window, a state the row functions
// accept.
void DisplayLibEditor(LibEditorRecord* editor) {
    if (!editor) return;
    if (!editor->window) {
        Rect rect{};
        VXCalcMaxWindowRect(kVXWindowDocument, 0, kWindowFlags, nullptr, &rect);
        // A wide rectangle is narrowed by 125 on both sides, so 801 becomes 551.
        if (rect.right - rect.left >= 801) {
            rect.left = int16_t(rect.left + 125);
            rect.right = int16_t(rect.right - 125);
        }
        // Only the first other editor with a window is considered. The new window is placed 18
        // pixels right and down from it, unless that would not fit the screen, in which case the
        // default rectangle stays.
        for (LibEditorRecord* other = gLibraryEditors; other; other = other->next) {
            if (other == editor || !other->window) continue;
            Rect position{};
            VXGetWindowPosition(other->window, &position);
            VXOffsetRect(&position, kCascade, kCascade);
            if (VXWindowRectOnScreen(kVXWindowDocument, 0, kWindowFlags, &position) == 1) rect = position;
            break;
        }
        VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, kWindowFlags, kLibEditorWindowKind,
                                                   0, 0, &rect, WindowTitle(editor).c_str(), 0, editor,
                                                   LibEditorWindowEventHandler);
        if (!window) {
            LibEditorReport(status::kOutOfMemory);
            return;
        }
        // Set before the tree view is installed, because the list hook finds its editor through
        // WindowToLibEditor, which compares this field.
        editor->window = window;
        editor->windowID = window->windowID;
        VXSetPrepCommandProc(window, LibEditorPrepCommand);
        txStyle* style = GetTempDefaultStyle(kRowStyle);
        VXInstallTreeView(window, style, kRowHeight, kVXListMultiSelect | kVXListExtendSelect, 0,
                          LibEditorListViewHook);
        StyleMetrics metrics{};
        GetStyleMetrics(style, &metrics);
        // Centres the text in the row: with ascent 12 and descent 3 the result is (19 - 15) / 2 +
        // 3 = 5. Text taller than the row could give a negative value, which is held at 0.
        gLibVwBaseLineOffset = int16_t(std::max(0, (kRowHeight - metrics.ascent - metrics.descent) / 2 +
                                                       metrics.descent));
        // A third of the ascent, at least 1, puts the line through the letters: ascent 12 gives 4.
        gStrikeOutOffset = int16_t(std::max(1, metrics.ascent / 3));
        // TextWidth below measures in the current style.
        VXSetTextStyle(style);
        gLibVwWidth = int16_t(TextWidth("12345678901234567890123456") + 98);
        SetFileProxy(editor);
        window->idealWidth = gLibVwWidth;
        // Rows are added in list order. Searching and walking the selection rely on rows and list
        // having the same order.
        for (auto* ref = static_cast<LibEditorItemRef*>(LLFirst(editor->items)); ref; ref = ref->next)
            AddRows(editor, ref);
        // Room for at least 12 rows, 12 * 19 + 1 = 229 pixels. The cap stops a long list from
        // overflowing the 16-bit height: 2000 rows would need 38001.
        const int32_t rows = std::max<int32_t>(12, VXCountListViewItems(window));
        window->idealHeight = int16_t(std::min<int32_t>(rows * kRowHeight + 1, 0x7FFF));
    }
    ShowModified(editor);
    VXShowWindow(editor->window);
    VXSelectWindow(editor->window);
}

void DestroyLibEditorWindow(LibEditorRecord* editor) {
    VXWindowRecordTag* window = editor->window;
    if (!window) return;
    // Both links are cut before the window is destroyed, so its handler finds no editor for events
    // sent during the destruction, and drawing cannot reach the editor either.
    editor->window = nullptr;
    window->refCon = nullptr;
    VXDestroyWindow(window);
}

void InvalLibEditorWindow(LibEditorRecord* editor) {
    if (!editor->window) return;
    ShowModified(editor);
    Rect all{};
    VXGetClientRect(editor->window, &all);
    VXInvalRect(editor->window, &all);
}

// ---- Rows ----

int32_t AddItemToLibEditor(LibEditorRecord* editor, LibEditorItemRef* ref) {
    // The item joins the list with or without a window; -1 then only says that it has no row. The
    // new top row also goes last, keeping rows in list order.
    LLAppend(editor->items, ref);
    if (!editor->window) return -1;
    AddRows(editor, ref);
    return GetLibItemRefRow(editor, ref);
}

void RemoveItemFromLibEditor(LibEditorRecord* editor, LibEditorItemRef* ref) {
    // The rows go first, since they point at the ref.
    if (VXTreeNode* node = TopNode(editor, ref)) VXDeleteTreeNode(editor->window, node, true);
    LLRemoveOrFree(editor->items, ref, nullptr, false);
}

int32_t GetLibItemRefRow(LibEditorRecord* editor, const LibEditorItemRef* ref) {
    VXTreeNode* node = TopNode(editor, ref);
    return node ? VXGetTreeNodeListViewIndex(node) : -1;
}

// Null means no window or no such row. The name index is 0 for an item's own row and the child
// position plus 1 for an alias row; it is set to 0 on failure too.
LibEditorItemRef* GetItemRefFromViewIndex(LibEditorRecord* editor, int32_t row, int32_t* nameIndex) {
    if (nameIndex) *nameIndex = 0;
    if (!editor->window) return nullptr;
    VXTreeNode* node = VXGetIndexedTreeViewNode(editor->window, row);
    if (!node) return nullptr;
    if (nameIndex && node->depth > 0) *nameIndex = VXGetTreeNodeChildIndex(editor->window, node) + 1;
    return static_cast<LibEditorItemRef*>(node->userData);
}

void SyncLibItemRows(LibEditorRecord* editor, LibEditorItemRef* ref) {
    VXTreeNode* node = TopNode(editor, ref);
    if (!node) return;
    // Name 0 belongs to the top row, so an item with four names needs three children.
    const int32_t wanted = CountLibEditorItemNames(ref) - 1;
    // Rows are removed and added only at the end. Existing rows show whatever name now has their
    // position, which is why all of the item's rows are redrawn afterwards.
    while (ChildCount(node) > wanted)
        VXDeleteTreeNode(editor->window, node->children->last, false);
    // A failed insertion ends the loop, which would otherwise never finish.
    while (ChildCount(node) < wanted)
        if (!VXInsertNewTreeNode(editor->window, node, -1, ref)) break;
    UpdateLibEditorListItem(editor, ref);
}

// The window's mark is refreshed even when the item has no row. The visible rows of an item are
// adjacent, so counting up from its top row reaches all of them.
void UpdateLibEditorListItem(LibEditorRecord* editor, LibEditorItemRef* ref) {
    ShowModified(editor);
    VXTreeNode* node = TopNode(editor, ref);
    if (!node) return;
    const int32_t row = VXGetTreeNodeListViewIndex(node);
    for (int32_t i = 0; i < VisibleRows(node); ++i) VXInvalListViewItem(editor->window, row + i);
}

void RevealLibEditorItem(LibEditorRecord* editor, LibEditorItemRef* ref) {
    const int32_t row = GetLibItemRefRow(editor, ref);
    if (row >= 0) VXRevealListViewItem(editor->window, row, false);
}

// With `only` false the item is added to the present selection. Only its top row is selected, not
// its aliases.
void SelectLibEditorItem(LibEditorRecord* editor, LibEditorItemRef* ref, bool only) {
    if (!editor->window) return;
    if (only) ClearLibEditorSelection(editor);
    const int32_t row = GetLibItemRefRow(editor, ref);
    if (row >= 0) VXSetListViewItemSelected(editor->window, row, true);
}

void ClearLibEditorSelection(LibEditorRecord* editor) {
    // Row -1 stands for all rows.
    if (editor->window) VXSetListViewItemSelected(editor->window, -1, false);
}

// Continues behind the last visible row of `after`, so an item with several selected rows is
// returned once: at row 4 with two visible aliases, the search resumes at row 7. `after` must
// still have its row, as the walk ends when it is gone; a loop that removes items should take
// SelectedItems first.
LibEditorItemRef* GetNextSelectedItem(LibEditorRecord* editor, LibEditorItemRef* after) {
    if (!editor->window) return nullptr;
    int32_t from = 0;
    if (after) {
        VXTreeNode* node = TopNode(editor, after);
        if (!node) return nullptr;
        from = VXGetTreeNodeListViewIndex(node) + VisibleRows(node);
    }
    const int32_t row = VXGetListViewSelection(editor->window, from);
    if (row < 0 || row < from) return nullptr;
    return GetItemRefFromViewIndex(editor, row, nullptr);
}

std::vector<LibEditorItemRef*> SelectedItems(LibEditorRecord* editor) {
    std::vector<LibEditorItemRef*> items;
    for (LibEditorItemRef* ref = GetNextSelectedItem(editor, nullptr); ref;
         ref = GetNextSelectedItem(editor, ref))
        items.push_back(ref);
    return items;
}

// `item` is the first selected item. `count` tells none, one or several but is not a total,
// because the loop may stop early.
LibSelectionFlags SetSelectionFlags(LibEditorRecord* editor) {
    LibSelectionFlags flags{};
    flags.any = editor->window && VXCountListViewSelections(editor->window) > 0;
    for (LibEditorItemRef* ref = GetNextSelectedItem(editor, nullptr); ref;
         ref = GetNextSelectedItem(editor, ref)) {
        if (!flags.item) flags.item = ref;
        ++flags.count;
        if (IsLibItemDirty(ref)) flags.modified = true;
        // Nothing more can be learned once a modified item and a second item have been seen.
        if (flags.modified && flags.count >= 2) break;
    }
    return flags;
}

// Returns false without touching the selection when nothing matches. Otherwise the matching row,
// or with `primaryRow` its item's top row, becomes the only selected row and is scrolled into
// view.
bool FindAndSelectLibEditorItem(LibEditorRecord* editor, int32_t startRow, const char* text,
                                int32_t mode, bool visibleOnly, bool primaryRow) {
    bool aliasHidden = false;
    int32_t row = FindRow(editor, startRow, text, mode, visibleOnly, &aliasHidden);
    if (row < 0) return false;
    int32_t nameIndex = 0;
    LibEditorItemRef* ref = GetItemRefFromViewIndex(editor, row, &nameIndex);
    if (aliasHidden && !primaryRow) {
        // The alias row that matched: open its branch and find it again.
        VXExposeTreeViewBranch(editor->window, TopNode(editor, ref));
        // `startRow` is still valid after the branch opens: the match lies at or after the start
        // item, so the new rows appear below that row. The same search now finds the alias on a
        // row of its own.
        row = FindRow(editor, startRow, text, mode, visibleOnly, nullptr);
    }
    if (primaryRow) row = GetLibItemRefRow(editor, ref);
    ClearLibEditorSelection(editor);
    VXSetListViewItemSelected(editor->window, row, true);
    VXRevealListViewItem(editor->window, row, false);
    return true;
}

// Asks when told to or when there is no earlier text, so find-again also works as a first find.
void FindLibEditorItem(LibEditorRecord* editor, bool ask) {
    if (ask || !gFindItemString[0]) {
        char text[sizeof gFindItemString];
        std::snprintf(text, sizeof text, "%s", gFindItemString);
        bool partial = gFindPartials;
        const LibEditorHooks& hooks = GetLibEditorHooks();
        // Cancelling or an empty text leaves the last find unchanged, since the dialog works on
        // local copies.
        if (!hooks.askFind || !hooks.askFind(text, &partial) || !text[0]) return;
        std::snprintf(gFindItemString, sizeof gFindItemString, "%s", text);
        gFindPartials = partial;
    }
    // Starts after the first selected row, so repeated finds step from match to match. The search
    // does not wrap: after the last match it beeps and clears the selection, and the next find
    // then starts from the top.
    const int32_t start = editor->window ? VXGetListViewSelection(editor->window, 0) : -1;
    if (!FindAndSelectLibEditorItem(editor, start, gFindItemString,
                                    gFindPartials ? kLibFindAnywhere : kLibFindWhole, false, false)) {
        ClearLibEditorSelection(editor);
        LibEditorBeep();
    }
}

// Selects and scrolls to the first item in list order with this blockId; false when none has it.
bool SelectAndOpenLibEditorItem(LibEditorRecord* editor, uint32_t blockId) {
    for (auto* ref = static_cast<LibEditorItemRef*>(LLFirst(editor->items)); ref; ref = ref->next)
        if (ref->blockId == blockId) {
            SelectLibEditorItem(editor, ref, true);
            RevealLibEditorItem(editor, ref);
            return true;
        }
    return false;
}

// ---- Commands and events ----

int16_t GetLibItemKindIconId(uint8_t kind, bool aliasRow) {
    switch (kind) {
        case kLibItemWireSymbol: return aliasRow ? kLibIconWireSymbolAlias : kLibIconWireSymbol;
        case kLibItemPort: return aliasRow ? kLibIconPortAlias : kLibIconPort;
        default: return aliasRow ? kLibIconComponentAlias : kLibIconComponent;
    }
}

// Returns 1 when the command was decided here and 0 when it is not one of the editor's, or the
// window belongs to no editor.
int32_t LibEditorPrepCommand(VXPrepCommandRecord* record) {
    LibEditorRecord* editor = WindowToLibEditor(record->window);
    if (!editor) return 0;
    const bool hasItems = editor->items->count > 0;
    auto decide = [record](bool enabled) {
        record->enabled = enabled;
        return 1;
    };
    switch (record->command) {
        case kCmdLibCut:
        case kCmdLibCopy:
        case kCmdLibClear:
        case kCmdLibDuplicate: return decide(SetSelectionFlags(editor).count > 0);
        // The clipboard is shared by all library editors, so items copied in one can be pasted in
        // another.
        case kCmdLibPaste: return decide(gLibEditorClip != nullptr);
        case kCmdLibSelectAll: return decide(hasItems);
        case kCmdLibSave: return decide(IsLibEditorDirty(editor));
        case kCmdLibPageSetup:
        case kCmdLibPrint:
        case kCmdLibNewItem:
        case kCmdLibMenu: return decide(true);
        case kCmdLibOpenSelection: return decide(SetSelectionFlags(editor).any);
        // One walk over the selection gives both the menu text and the state: the command is
        // enabled if at least one selected item has changes.
        case kCmdLibRevert: {
            const LibSelectionFlags flags = SetSelectionFlags(editor);
            SetRevertTitle(editor, flags, record->title);
            return decide(flags.modified);
        }
        case kCmdLibFind: return decide(hasItems);
        case kCmdLibFindAgain: return decide(gFindItemString[0] && hasItems);
        default: return 0;
    }
}

// Returns 1 for a command it knows, even if the person cancels it or nothing is selected, and 0
// for others.
int32_t LibEditorDoCommand(LibEditorRecord* editor, VXEventRecord* event) {
    const LibEditorHooks& hooks = GetLibEditorHooks();
    switch (event->u.command.command) {
        case kCmdLibSave: (void)SaveLibEditorChanges(editor); return 1;  // it reports its own failure
        case kCmdLibPageSetup: LibraryPageSetup(); return 1;
        case kCmdLibPrint: (void)PrintLibrary(editor); return 1;  // it reports its own failure
        case kCmdLibOpenSelection: EditSelectedLibItems(editor); return 1;
        // The copy is taken while the items are still in the list. Unlike Clear, Cut asks no
        // question.
        case kCmdLibCut:
            CopySelectedItems(editor);
            DeleteSelectedItems(editor);
            return 1;
        case kCmdLibCopy: CopySelectedItems(editor); return 1;
        case kCmdLibPaste: PasteItems(editor); return 1;
        case kCmdLibClear: {
            // Holding Shift or Option skips the question. The key handler passes both modifiers
            // along, so this works for the deletion keys too.
            const bool modifiers = event->u.command.shift || event->u.command.option;
            if (!modifiers && !LibEditorConfirm(kRemoveItemsQuestion, kRemoveButton)) return 1;
            DeleteSelectedItems(editor);
            return 1;
        }
        case kCmdLibSelectAll:
            if (editor->window) VXSetListViewItemSelected(editor->window, -1, true);
            return 1;
        case kCmdLibDuplicate: DuplicateSelectedItems(editor); return 1;
        case kCmdLibNewItem: {
            char name[64] = "";
            uint8_t kind = kLibItemComponent;
            uint32_t flags = 0;
            // Without the hook, after a cancel or with an empty name nothing is created.
            if (hooks.askNewItem && hooks.askNewItem(name, &kind, &flags) && name[0])
                NewLibraryItem(editor, name, kind, flags);
            return 1;
        }
        case kCmdLibRevert: RevertSelectedItems(editor); return 1;
        case kCmdLibFind: FindLibEditorItem(editor, true); return 1;
        case kCmdLibFindAgain: FindLibEditorItem(editor, false); return 1;
        default: return 0;
    }
}

int32_t LibEditorWindowEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // Uses refCon rather than WindowToLibEditor; it is null once DestroyLibEditorWindow has
    // detached the editor, and events are then ignored.
    auto* editor = static_cast<LibEditorRecord*>(window->refCon);
    if (!editor) return 0;
    switch (event->kind) {
        case kVXCloseEvent:
            // The editor is not touched after this call, and the event counts as handled whether
            // or not the editor closes.
            CloseLibEditor(editor, false);
            return 1;
        case kVXDestroyEvent:
            // The window is going away, so the editor must forget it; functions that test `window`
            // then do nothing.
            editor->window = nullptr;
            return 0;
        case kVXActivateEvent:
            if (event->u.activate.activated && GetLibEditorHooks().activated) GetLibEditorHooks().activated(editor);
            // Leaving the window drops the selection, except under a modal window. Commands such
            // as Clear ask in a dialog and afterwards act on the selection, which must survive it.
            if (!event->u.activate.activated && !ModalWindowUp()) ClearLibEditorSelection(editor);
            return 0;
        case kVXCharEvent: {
            const uint16_t key = event->u.character.character;
            if (VXIsDeletionChar(key)) {
                // With nothing selected the key is left unhandled.
                if (VXCountListViewSelections(window) == 0) return 0;
                // Sent as a command, so the key takes the same path as the menu, question
                // included.
                DispatchCommand(window, kCmdLibClear, true, event->u.character.shift != 0,
                                event->u.character.option != 0);
                return 1;
            }
            if (key == 13 || key == 3) {
                EditSelectedLibItems(editor);
                return 1;
            }
            return 0;
        }
        case kVXControlEvent:
            if (event->u.control.controlType == 7 && event->u.control.values.listBox.second) {
                EditSelectedLibItems(editor);
                return 1;
            }
            return 0;
        case kVXCommandEvent: return LibEditorDoCommand(editor, event);
        default: return 0;
    }
}

int32_t LibEditorListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    switch (message) {
        case kVXListDrawItem: DrawRow(window, record); return 0;
        case kVXListMouseDown: return RowClick(window, record);
        case kVXListTypeAhead: {
            LibEditorRecord* editor = WindowToLibEditor(window);
            if (!editor || !record->text) return 0;
            // Type-ahead searches from the top for a name that begins with the typed text, among
            // visible rows only, so no branch has to open. Returning 1 tells the list that `index`
            // holds a row.
            record->index = FindRow(editor, -1, record->text, kLibFindPrefix, true, nullptr);
            return record->index >= 0 ? 1 : 0;
        }
        default: return 0;
    }
}

}  // namespace plexa
