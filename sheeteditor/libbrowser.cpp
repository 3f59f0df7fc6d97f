// The library browser's panes, selection, keys, history button, dividers and symbol view.
#include "sheeteditor/libbrowser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "files/item_map.h"
#include "files/sheetfile.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/displaylist.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "library/itemcache.h"
#include "symboleditor/libeditor.h"
#include "library/libfile.h"
#include "library/libhistory.h"
#include "library/libpaths.h"
#include "model/libitem.h"
#include "model/sheet.h"
#include "model/sheetdraw.h"
#include "model/symboldata.h"
#include "model/modelhooks.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/libbrowserdrop.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/symbolimage.h"
#include "sheeteditor/wiretracking.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symopen.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_timers.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Runs two captioned lists, library files and their items, and a symbol view, placed in a sheet
// window or a dialog. The chosen file, item, part and alternate live in the library cache, not in
// the browser record. The SelectBrowser functions set the cache, note its change count and refresh
// the views; SynchBrowserWithCache compares the noted counts with the cache's and refills the
// lists when either differs. Window procedures find the record through refCon, which
// DestroyLibBrowser clears before it destroys the panes and frees the record. Much of the
// behaviour turns on inSheet: a sheet has tools, wires and history, a dialog has an item 1 to
// enable and end with.
constexpr uint16_t kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27, kKeySpace = 32;
// The arrow codes lie far above 127, so BrowserSelectionKey does not take them for typed
// characters and ListKey can handle them afterwards.
constexpr uint16_t kKeyUp = 0xF700, kKeyDown = 0xF701, kKeyLeft = 0xF702, kKeyRight = 0xF703;
constexpr int16_t kRowHeight = 16, kScrollBarWidth = 16;
// Transformation codes composed by the arrow keys: a quarter turn one way or the other.
constexpr int32_t kTurnLeftCode = 3, kTurnRightCode = 1;


// Gives null for a null window and for a pane whose refCon DestroyLibBrowser has cleared, so the
// procedures test the result before using it.
LibBrowserRecord* BrowserOf(VXWindowRecordTag* window) {
    return window ? static_cast<LibBrowserRecord*>(window->refCon) : nullptr;
}

// The first test keeps a null list from matching while the record's itemList is itself null, as it
// is during creation and destruction.
bool IsItemList(LibBrowserRecord* browser, VXWindowRecordTag* list) { return list && list == browser->itemList; }

// The tool of the sheet shown in the window.
void ChooseSheetTool(VXWindowRecordTag* sheetWindow, int32_t tool) {
    SetDrawingTool(SheetOfWindow(sheetWindow), uint16_t(tool));
}

// Does nothing in a dialog, whose host shows no sheet, so callers need not test inSheet first.
void ChooseTool(LibBrowserRecord* browser, int32_t tool) {
    if (browser->inSheet) ChooseSheetTool(browser->host, tool);
}

void ReportError(OSStatus status) {
    if (status != 0) VXErrorReport(status);
}

// Whether a wire or bus is being drawn in the browser's sheet.
bool WireInProgress(LibBrowserRecord* browser) { return browser->inSheet && IsWireCreationInProgress(); }

// Ends a wire or bus being drawn in the sheet (what was drawn is kept).
void EndWire(LibBrowserRecord* browser) {
    if (WireInProgress(browser)) CancelWireCreation(SheetOfWindow(browser->host));
}

// The cached item opened for editing in the window that opening the cached file gave: a sheet's
// file symbol of that name in the symbol editor, a library's item in the library editor.
bool OpenCachedItemInWindow(VXWindowRecordTag* window, int32_t kind) {
    char name[kStringSpecBufferSize];
    GetCachedLibraryItemName(name);
    // Both ways of opening look the item up by name, so an empty name ends here.
    if (!*name) return false;
    if (kind == kOpenedAsSheet) return OpenFileSymbolEditorNamed(WindowToDrawing(window), name);
    // The item must be selected in the library editor first, because the editing call below works
    // on that window's selection and is given no name.
    if (kind != kOpenedInLibraryEditor || !FindAndSelectLibEditorItemNamed(window, name)) return false;
    EditSelectedItemsOfWindow(window);
    return true;
}

void InvalWindow(VXWindowRecordTag* window) {
    if (!window) return;
    Rect r;
    VXGetClientRect(window, &r);
    VXInvalRect(window, &r);
}

void InvalItemListHeader(LibBrowserRecord* browser) { InvalWindow(browser->itemCaption); }

void InvalBrowserLibFilePathName(LibBrowserRecord* browser) {
    // A path control of 0 means that the host has none. The path is an item of the host and not a
    // pane, so just the item's rectangle is invalidated.
    if (browser->pathControl && browser->host) {
        Rect r;
        VXGetItemPosition(browser->host, browser->pathControl, &r);
        VXInvalRect(browser->host, &r);
    }
}

// Fills a list with `count` rows whose data are their indexes.
void FillList(VXWindowRecordTag* list, int32_t count) {
    if (!list) return;
    // Old rows go first, and their selection with them, so callers select a row again after
    // filling. A null list is skipped above.
    VXDeleteListViewItemData(list, 0, -1);
    for (int32_t i = 0; i < count; ++i) VXInsertListViewItemData(list, -1, &i, 1);
    InvalWindow(list);
}

// Clears the selection before setting the new row, which is how a multiple-selection list ends
// with one row. A row outside the list, such as -1, leaves nothing selected.
void SelectOnlyRow(VXWindowRecordTag* list, int32_t row, bool reveal) {
    if (!list) return;
    VXSetListViewItemSelected(list, -1, false);
    if (row >= 0 && row < VXCountListViewItems(list)) {
        VXSetListViewItemSelected(list, row, true);
        if (reveal) VXRevealListViewItem(list, row, false);
    }
}

// The parts popup and the alternate check box from the cache.
void UpdatePartsControls(LibBrowserRecord* browser) {
    VXWindowRecordTag* host = browser->host;
    CachedLibData data;
    GetCachedLibData(&data);
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // The call that fills the popup also gives the part count, so the popup is refilled on each
    // update and enabled from two parts up. With one part there is nothing to choose.
    if (browser->partsControl)
        VXSetItemEnabled(host, browser->partsControl, FillCachedPartsPopup(host, browser->partsControl) >= 2);
    if (browser->altControl) {
        VXSetItemChecked(host, browser->altControl, selection.alternate ? 1 : 0);
        // The box stays checked or unchecked as the cache says even when disabled, as it is when
        // no item is cached or the item has no alternate.
        VXSetItemEnabled(host, browser->altControl, data.item && data.hasAlternate);
    }
}

void UpdateViews(LibBrowserRecord* browser) {
    // The picture of the part that the library-part tool shows following the pointer is of the
    // item chosen now.
    if (browser->inSheet) InvalidateTrackingSymbolImage();
    // An empty view or caption is passed over by InvalWindow, so this also works while panes are
    // being taken down.
    InvalWindow(browser->symbolView);
    UpdatePartsControls(browser);
    InvalBrowserLibFilePathName(browser);
}

// Called after the browser itself has changed the cache. Without it the next SynchBrowserWithCache
// would take that change for a foreign one and refill both lists, losing a multiple selection and
// the scroll position.
void Remember(LibBrowserRecord* browser) {
    LibSelection selection;
    GetCachedLibSelection(&selection);
    browser->shownSelection = selection.changeCount;
}

// ---- Captions ----

void DrawItemHistoryButton(LibBrowserRecord* browser, const Rect& box) {
    // historyState is -1 when there is nothing to recall, 0 when the button is up and 1 while it
    // is pressed; the pressed fill is the darker grey.
    if (browser->historyState < 0) QZSetColor(nullptr, kHistoryButtonDisabledColor, false);
    else QZSetColor(nullptr, browser->historyState ? 0x00A0A0A0 : 0x00F8F8F8, false);
    VXRectDispatch(&box, 1);
    QZSetColor(nullptr, browser->historyState < 0 ? kHistoryButtonDisabledColor : 0x00606060, false);
    VXFrameRect(&box);
    const int16_t midV = int16_t((box.top + box.bottom) / 2), midH = int16_t((box.left + box.right) / 2);
    // Points are given vertical first. For the box 2, 178, 14, 197 the middle is v 8, h 187, so
    // the tip is at h 183 and the base runs from v 5 to v 11 at h 190: an arrow pointing left.
    const Point arrow[3] = {{midV, int16_t(midH - 4)}, {int16_t(midV - 3), int16_t(midH + 3)},
                            {int16_t(midV + 3), int16_t(midH + 3)}};
    QZSetColor(nullptr, browser->historyState < 0 ? kHistoryButtonDisabledColor : kVXDefaultForeColor, false);
    VXPolyDispatch(arrow, 3, 1);
}

void DrawBrowserListCaption(LibBrowserRecord* browser, VXWindowRecordTag* caption) {
    Rect band;
    VXGetClientRect(caption, &band);
    VXWindowRecordTag* list = caption == browser->fileCaption ? browser->fileList : browser->itemList;
    // The typed text replaces the title just in the caption of the list being typed in, and once
    // it is empty the title returns.
    const bool keyed = browser->keyWindow && browser->keyWindow == list && browser->keyText[0];
    DrawListCaption(band, keyed ? browser->keyText : list == browser->fileList ? kLibrariesCaption : kItemsCaption,
                    keyed);
    if (caption == browser->itemCaption && browser->inSheet) {
        // The state is worked out again at each drawing. An empty history gives -1; otherwise -1
        // rises to 0 and a pressed 1 is kept, so invalidating the caption is enough to enable the
        // button after the first entry.
        browser->historyState = int16_t(CountLibHistory() > 0 ? std::max<int16_t>(browser->historyState, 0) : -1);
        Rect box;
        CalcRecentItemsBox(browser, &box);
        DrawItemHistoryButton(browser, box);
    }
}

// A press in the history button: pressed while the mouse is inside; a release inside recalls.
void TrackHistoryButton(LibBrowserRecord* browser, VXWindowRecordTag* caption) {
    if (CountLibHistory() == 0) return;
    Rect box;
    CalcRecentItemsBox(browser, &box);
    // The tracking loop runs events, which may close the window. The ID is kept so that the window
    // can be looked up afterwards without touching its record.
    const int32_t captionID = caption->windowID;
    bool inside = true;
    for (;;) {
        // The state is set from the last known position and the caption redrawn before the loop
        // waits again, so the button follows the pointer in and out of the box.
        browser->historyState = inside ? 1 : 0;
        InvalWindow(caption);
        _LPNT point{};
        const int32_t result = RunMouseTrackingLoop(caption, kVXTrackLeft, 0, nullptr, &point, nullptr, -1);
        // If the caption is gone its browser may be freed too, so nothing of either is used from
        // here on.
        if (!VXGetWindowFromId(captionID)) return;
        inside = point.v >= box.top && point.v < box.bottom && point.h >= box.left && point.h < box.right;
        if (result == kVXTrackMouseUp || result == kVXTrackEscape) break;
    }
    // The button is put up before the recall, because RecallBrowserHistoryItem sets the state to
    // -1 when the history turns out empty, and a later reset would undo that.
    browser->historyState = 0;
    InvalWindow(caption);
    if (inside) RecallBrowserHistoryItem(browser->host, 0);
}

int32_t CaptionProc(VXWindowRecordTag* window, VXEventRecord* event) {
    LibBrowserRecord* browser = BrowserOf(window);
    if (!browser) return 0;
    switch (event->kind) {
        case kVXUpdateEvent:
            VXSetWindow(window);
            DrawBrowserListCaption(browser, window);
            return 1;
        case kVXMouseDownEvent:
        case kVXDoubleClickEvent: {
            VXWindowRecordTag* list = window == browser->fileCaption ? browser->fileList : browser->itemList;
            if (window == browser->itemCaption && browser->inSheet) {
                Rect box;
                CalcRecentItemsBox(browser, &box);
                const Point p = {event->u.mouse.v, event->u.mouse.h};
                // The box is half open: its top and left edges count as inside, its bottom and
                // right edges do not. TrackHistoryButton uses the same test.
                if (p.v >= box.top && p.v < box.bottom && p.h >= box.left && p.h < box.right) {
                    TrackHistoryButton(browser, window);
                    return 1;
                }
            }
            // A press elsewhere in the caption acts as a press on its list: typing ends and the
            // list takes the focus. In a sheet the library-part tool comes back if an item is
            // chosen.
            ClearBrowserKeyText(browser);
            if (list) VXSetFocusWindow(list, true);
            LibSelection selection;
            GetCachedLibSelection(&selection);
            if (selection.itemIndex >= 0) ChooseTool(browser, kLibraryPartTool);
            return 1;
        }
        case kVXDestroyEvent:
            // Reached when the host destroys its children by itself. Clearing the field keeps the
            // record from drawing in or destroying a window that no longer exists.
            if (browser->fileCaption == window) browser->fileCaption = nullptr;
            if (browser->itemCaption == window) browser->itemCaption = nullptr;
            return 0;
        default:
            return 0;
    }
}

// ---- Lists ----

std::string RowText(LibBrowserRecord* browser, VXWindowRecordTag* list, int32_t row) {
    char name[kStringSpecBufferSize] = "";
    if (IsItemList(browser, list)) {
        GetIndexedItemNameFromCachedLibrary(row, name);
    } else if (GetIndexedLibFileName(kLibFilesActive, row, name)) {
        // The second extension is tried when the first was not there, so at most one is removed
        // from a file name. Item names are shown as they are.
        if (!RemoveExtension(kLibraryExtension, name)) RemoveExtension(".SHX", name);
    }
    return name;
}

// The browser of a sheet window opens sheets with what the window was given.
void OpenSelectionFromList(LibBrowserRecord* browser, VXWindowRecordTag* list) {
    SheetRecord* sheet = SheetOfWindow(browser->host);
    // Without a sheet the opener is null; OpenCachedFileWindow then opens library files but gives
    // 0 for a sheet file.
    const LibrarySheetOpener openSheet = sheet ? SheetEditStateOf(sheet)->open.openLibrarySheet : nullptr;
    if (IsItemList(browser, list)) {
        OpenCachedLibraryItemEditor(openSheet);
    } else {
        VXWindowRecordTag* opened = nullptr;
        OpenLibBrowserFile(&opened, openSheet);
    }
}

// The order of the tests matters: Return and the alternate's Space come before typed selection,
// which would otherwise take Space as a character, and the navigation keys come after it. A result
// of 0 leaves the key to the list's own handling.
int32_t ListKey(LibBrowserRecord* browser, VXWindowRecordTag* list, const VXEventRecord* event) {
    const uint16_t key = event->u.character.character;
    const bool itemList = IsItemList(browser, list);
    if (key == kKeyReturn) {
        // While a name is being typed, Return just ends the typing. The next Return goes on to the
        // sheet window, or in a dialog is left unhandled.
        if (browser->keyText[0]) {
            ClearBrowserKeyText(browser);
            return kVXListKeyHandled;
        }
        if (browser->inSheet) VXSendCharacterEventToWindow(browser->host, key, event->u.character.modifiers);
        return browser->inSheet ? kVXListKeyHandled : 0;
    }
    // Space switches the alternate when no name has been started; after that it is a character of
    // the name, as in a two-word item name.
    if (key == kKeySpace && itemList && !browser->keyText[0]) {
        LibSelection selection;
        GetCachedLibSelection(&selection);
        SelectBrowserAlt(browser, !selection.alternate);
        return kVXListKeyHandled;
    }
    if (BrowserSelectionKey(browser, list, key)) return kVXListKeyHandled;
    // Keys that get here are neither printable nor Backspace, so they end the typed name before
    // they act.
    ClearBrowserKeyText(browser);
    if (itemList && (key == kKeyUp || key == kKeyDown)) {
        // Up and Down are taken from the list here because AdvanceCurrentBrowserItem goes on into
        // the neighbouring library at the ends, which the list cannot do.
        AdvanceCurrentBrowserItem(browser, key == kKeyUp ? -1 : 1);
        return kVXListKeyHandled;
    }
    if (key == kKeyTab) {
        // Tab is swallowed while a wire is being drawn, so the focus stays where it is and the
        // wire goes on.
        if (WireInProgress(browser)) return kVXListKeyHandled;
        VXWindowRecordTag* other = itemList ? browser->fileList : browser->itemList;
        if (other) VXSetFocusWindow(other, true);
        return kVXListKeyHandled;
    }
    if (browser->inSheet && key == kKeyEscape) {
        // Escape works in two steps: the first ends the wire and keeps the focus here, the next
        // returns to the sheet with the selection tool.
        if (WireInProgress(browser)) {
            EndWire(browser);
        } else {
            VXSetFocusWindow(browser->host, true);
            ChooseTool(browser, kSelectionTool);
        }
        return kVXListKeyHandled;
    }
    SheetRecord* sheet = browser->inSheet ? SheetOfWindow(browser->host) : nullptr;
    // Left and Right turn the symbol just while the library-part tool is chosen; with another tool
    // they fall through to the list.
    if (sheet && (key == kKeyLeft || key == kKeyRight) && sheet->selectedTool == kDrawToolLibraryPart) {
        TransformSelection(sheet, key == kKeyLeft ? kTurnLeftCode : kTurnRightCode);  // turns the symbol being placed
        return kVXListKeyHandled;
    }
    // Up and Down reach this line from the file list and leave the wire alone, so the library can
    // be changed in the middle of drawing one. Other unhandled keys end it.
    if (key != kKeyUp && key != kKeyDown) EndWire(browser);
    return 0;
}

int32_t BrowserListHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    LibBrowserRecord* browser = BrowserOf(window);
    if (!browser) return 0;
    switch (message) {
        case kVXListDrawItem:
            DrawHiliteBrowserListItem(window, record, RowText(browser, window, record->index).c_str());
            return 1;
        case kVXListKey:
            return ListKey(browser, window, record->event);
        case kVXListMouseDown:
            // A press in either list ends typing and a wire, before the list changes its
            // selection.
            ClearBrowserKeyText(browser);
            EndWire(browser);
            // In a sheet window an item is dragged onto a sheet.
            return browser->inSheet && IsItemList(browser, window) ? kVXListClickDragOut : 0;
        case kVXListDragOut:
            if (IsItemList(browser, window))
                BeginLibBrowserItemDrag(browser, static_cast<VXItemDragClient*>(record->param.pointer));
            return 0;
        case kVXListTypeAhead:
            if (!IsItemList(browser, window)) return 0;
            // The row may be -1 when the text sorts after the last item.
            record->index = BrowserItemRowSearch(record->text);
            return 1;
        default:
            return 0;
    }
}

int32_t BrowserListProc(VXWindowRecordTag* window, VXEventRecord* event) {
    LibBrowserRecord* browser = BrowserOf(window);
    if (!browser) return 0;
    if (event->kind == kVXDestroyEvent) {
        if (browser->fileList == window) browser->fileList = nullptr;
        if (browser->itemList == window) browser->itemList = nullptr;
        // FindKeySelection does nothing without a keyWindow, so a destroyed list is not searched
        // for or taken for the one being typed in.
        if (browser->keyWindow == window) browser->keyWindow = nullptr;
        return 0;
    }
    if (event->kind == kVXCommandEvent && event->u.command.command == kOpenSelectionCommand && browser->inSheet) {
        OpenSelectionFromList(browser, window);
        return 1;
    }
    if (event->kind != kVXControlEvent || event->u.control.controlType != kVXListBox) return 0;
    const bool doubleClick = event->u.control.values.listBox.second != 0;
    const int32_t first = VXGetListViewSelection(window, 0);
    VXWindowRecordTag* top = VXGetTopParent(window);
    // Choosing an item or file can report an error or load a library, so the top window is kept by
    // ID and looked up again before a double click ends the dialog.
    const int32_t topID = top ? top->windowID : 0;
    if (IsItemList(browser, window)) {
        const int32_t selected = VXCountListViewSelections(window);
        if (selected == 1) {
            // The row was clicked and is in view, hence no revealing. SelectBrowserItem returns
            // early if this item is cached already, but the tool is chosen all the same.
            SelectBrowserItem(browser, first, false);
            ChooseTool(browser, kLibraryPartTool);
        } else if (selected > 1 && !browser->inSheet) {
            // Several items can be chosen in a dialog, and no single one can then be shown: the
            // cached item becomes -1 and the symbol view goes blank.
            ReportError(SetCachedLibraryItem(-1));
            Remember(browser);
            UpdateViews(browser);
        }
        // Item 1 of the dialog can be used while at least one row is selected; a double click ends
        // the dialog with that same item.
        if (!browser->inSheet && top) VXSetItemEnabled(top, 1, selected > 0);
        if (doubleClick && VXGetWindowFromId(topID)) {
            if (browser->inSheet) OpenSelectionFromList(browser, window);
            else if (selected > 0) VXEndDialog(top, 1);
        }
    } else {
        // Position 0 makes the new library's first item current, so the test below sees the
        // selection of the refilled item list. An empty library leaves item 1 disabled.
        if (first >= 0) SelectBrowserFile(browser, first, 0, false);
        if (!browser->inSheet && top) VXSetItemEnabled(top, 1, VXCountListViewSelections(browser->itemList) > 0);
        if (doubleClick && browser->inSheet) OpenSelectionFromList(browser, window);
    }
    return 1;
}

int32_t SymbolViewProc(VXWindowRecordTag* window, VXEventRecord* event) {
    LibBrowserRecord* browser = BrowserOf(window);
    if (event->kind == kVXUpdateEvent) {
        // Drawing needs the cache and the window but not the browser record, so the update is
        // handled before the record is tested.
        DrawCachedSymbolView(window);
        return 1;
    }
    if (event->kind == kVXDestroyEvent && browser && browser->symbolView == window) browser->symbolView = nullptr;
    return 0;
}

void KeyTimeout(sVXTimerRecord* timer, uint64_t refcon) {
    // The timer is put off and not killed, so SetBrowserKeyTimeout can start the same one again at
    // the next key.
    VXSetTimerNextFires(timer, 0xFFFFFFFF);  // one shot
    ClearBrowserKeyText(reinterpret_cast<LibBrowserRecord*>(uintptr_t(refcon)));
}

void SetBrowserKeyTimeout(LibBrowserRecord* browser) {
    // The timer is made at the first typed key and kept until the browser is destroyed. If it
    // cannot be made, the typed text simply stays until another key or a click clears it.
    if (!browser->keyTimer &&
        VXInstallTimerEx(kBrowserKeyTimeoutMs, kVXTimerInModal | kVXTimerWhenInactive, KeyTimeout,
                         uint64_t(uintptr_t(browser)), &browser->keyTimer) != 0)
        return;
    VXSetTimerNextFires(browser->keyTimer, kBrowserKeyTimeoutMs);
}

// The caption takes the top strip of the rectangle and the rows the rest. The result or the
// caption may be null, which CreateLibBrowser tests after making all the panes.
VXWindowRecordTag* MakeList(LibBrowserRecord* browser, const Rect* rect, bool multiple, VXWindowRecordTag** caption) {
    const Rect band = {rect->top, rect->left, int16_t(rect->top + kBrowserCaptionHeight), rect->right};
    // The scroll bar lies outside the list's content: the content leaves room for it.
    const Rect rows = {band.bottom, rect->left, rect->bottom, int16_t(rect->right - kScrollBarWidth)};
    *caption = VXCreateChildWindow(0, 0, 0, browser->host, &band, browser, CaptionProc);
    VXWindowRecordTag* list = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, browser->host, &rows, browser,
                                                  BrowserListProc);
    if (!*caption || !list) return list;
    // The row data size must agree with FillList, which stores one int32_t index in each row.
    VXInstallListView(list, nullptr, kRowHeight, sizeof(int32_t), multiple ? kVXListMultiSelect : 0, BrowserListHook);
    return list;
}

// Shifts the window by dh and widens it by dwidth with the left edge otherwise fixed. A panel is
// placed by its structure rectangle, another window by its position.
void MoveBy(VXWindowRecordTag* window, int16_t dh, int16_t dwidth) {
    if (!window) return;
    Rect r;
    if (VXPanelRecordTag* panel = VXGetWindowPanel(window)) {
        VXGetPanelStructRect(window, &r);
        // This rectangle holds origin and size, not edges: for a panel from 100 to 220 with dh 10
        // and dwidth 0 it gets left 110 and width 120.
        VXSetPanelStructFrame(panel, XRect{double(r.left + dh), double(r.top), double(r.right - r.left + dwidth),
                                           double(r.bottom - r.top)});
        return;
    }
    VXGetWindowPosition(window, &r);
    r.left = int16_t(r.left + dh);
    r.right = int16_t(r.right + dh + dwidth);
    VXSetWindowPosition(window, &r);
}

void MoveItemBy(VXWindowRecordTag* host, int16_t item, int16_t dh) {
    if (!item) return;
    Rect r;
    VXGetItemPosition(host, item, &r);
    // A control with an empty rectangle is not laid out, so it is left where it is.
    if (r.right <= r.left) return;
    r.left = int16_t(r.left + dh);
    r.right = int16_t(r.right + dh);
    VXSetItemPosition(host, item, &r);
}

int16_t WidthOf(VXWindowRecordTag* window) {
    if (!window) return 0;
    Rect r;
    VXGetPanelStructRect(window, &r);
    return int16_t(r.right - r.left);
}

}  // namespace


void DrawListCaption(const Rect& band, const char* title, bool highlighted) {
    QZSetColor(nullptr, 0x00E8E8E8, false);
    VXRectDispatch(&band, 1);
    QZSetColor(nullptr, 0x00B0B0B0, false);
    VXMoveTo(band.left, band.bottom - 1);
    VXLineTo(int16_t(band.right), int16_t(band.bottom - 1));
    QZSetColor(nullptr, highlighted ? kBrowserKeyTextColor : kVXDefaultForeColor, false);
    // Truncation changes the text in place, so a copy is cut and the caller's title or typed text
    // stays whole.
    char text[kStringSpecBufferSize];
    StrNCpy(text, sizeof text, title, int16_t(sizeof text - 1));
    // The 30 leaves room for the history button. In a caption 200 wide the text may take 170 from
    // h 4, ending at 174, short of the button's left edge at 178.
    VXTruncString(text, sizeof text, band.right - band.left - 30, 0);
    VXMoveTo(band.left + 4, band.bottom - 4);
    VXDrawTextWithEncoding(text, int32_t(std::strlen(text)), 0x08000100);
}

void DrawHiliteBrowserListItem(VXWindowRecordTag* window, VXListViewHookRecord* record, const char* text) {
    // The standard drawing comes first, since the text goes on top of the row's background and
    // highlight.
    StdDrawHiliteEditListViewItem(window, record);
    char shown[kStringSpecBufferSize];
    StrNCpy(shown, sizeof shown, text, int16_t(sizeof shown - 1));
    VXTruncString(shown, sizeof shown, record->rect.right - record->rect.left - 4, 0);
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    VXMoveTo(record->rect.left + 3, record->rect.bottom - 4);
    VXDrawTextWithEncoding(shown, int32_t(std::strlen(shown)), 0x08000100);
}


int32_t FillCachedPartsPopup(VXWindowRecordTag* host, int16_t item) {
    VXRemoveListItem(host, item, 0, -1);
    CachedLibData data;
    GetCachedLibData(&data);
    LibSelection selection;
    GetCachedLibSelection(&selection);
    const int32_t count = data.item && data.item->symbols ? data.item->head.symbolCount : 0;
    // The rows are already removed, so an item with fewer than two parts leaves the popup empty;
    // the count still tells the caller to disable it.
    if (count < 2) return count;
    const auto* symbols = reinterpret_cast<const LibSymbolDef*>(*data.item->symbols);
    for (int32_t i = 0; i < count; ++i) {
        char name[kStringSpecBufferSize];
        ExtractStringSpec(symbols[i].name, data.item->stringBlock, name, sizeof name);
        // A part without a name gets a dash and not a skipped row, because the row number has to
        // stay equal to the part index selected below.
        VXAddListItem(host, item, name[0] ? name : "-", -1);
    }
    VXSelectListItem(host, item, selection.part, true);
    return count;
}

LibBrowserRecord* CreateLibBrowser(VXWindowRecordTag* host, const Rect* fileRect, const Rect* itemRect,
                                   const Rect* symbolRect, int16_t partsControl, int16_t altControl,
                                   int16_t pathControl, bool multipleSelection, bool show) {
    if (!host) return nullptr;
    // The record starts zeroed, so panes not yet made are null and DestroyLibBrowser can take down
    // a browser that failed halfway.
    auto* browser = reinterpret_cast<LibBrowserRecord*>(AllocPtrClear(nullptr, sizeof(LibBrowserRecord)));
    if (!browser) return nullptr;
    browser->host = host;
    // Decided once from the top window's kind; a browser in another kind of window behaves as a
    // dialog's.
    browser->inSheet = VXGetTopParent(host)->typeID == kSheetWindowKind;
    browser->partsControl = partsControl;
    browser->altControl = altControl;
    browser->pathControl = pathControl;
    browser->historyState = int16_t(CountLibHistory() > 0 ? 0 : -1);
    browser->fileList = MakeList(browser, fileRect, false, &browser->fileCaption);
    browser->itemList = MakeList(browser, itemRect, multipleSelection, &browser->itemCaption);
    // The host lays the symbol view out (a sheet's pane puts the part controls under it).
    browser->symbolView = VXCreateChildWindow(0, kVXFlagChildBezel, 0, host, symbolRect, browser, SymbolViewProc);
    if (!browser->fileList || !browser->itemList || !browser->symbolView || !browser->fileCaption ||
        !browser->itemCaption) {
        DestroyLibBrowser(browser);
        return nullptr;
    }
    browser->shownSelection = 0;
    // The lists are filled and the current rows selected before the panes are shown, so they do
    // not appear empty first.
    SynchBrowserWithCache(browser);
    if (show) {
        for (VXWindowRecordTag* pane : {browser->fileCaption, browser->fileList, browser->itemCaption,
                                        browser->itemList, browser->symbolView})
            VXShowWindow(pane);
    }
    return browser;
}

int32_t BrowserListPrepCommand(VXPrepCommandRecord* record) {
    if (!record || record->command != kOpenSelectionCommand) return 0;
    record->enabled = record->window && VXGetListViewSelection(record->window, -1) >= 0 ? 1 : 0;
    // The command is claimed even when it is disabled for want of a selected row; other commands
    // give 0 and are left to others.
    return 1;
}

void DestroyLibBrowser(LibBrowserRecord* browser) {
    if (!browser || browser->destroying) return;
    // Destroying windows sends events that may lead back here; the flag makes a second call return
    // instead of freeing the record twice.
    browser->destroying = 1;
    // The timer holds a plain pointer to the record, so it must be gone before the record is
    // freed.
    if (browser->keyTimer) VXKillTimer(browser->keyTimer);
    browser->keyTimer = nullptr;
    for (VXWindowRecordTag** pane : {&browser->fileCaption, &browser->fileList, &browser->itemCaption,
                                     &browser->itemList, &browser->symbolView}) {
        if (VXWindowRecordTag* window = *pane) {
            window->refCon = nullptr;  // its destroy event no longer reaches the record
            *pane = nullptr;
            VXDestroyWindow(window);
        }
    }
    MemFreePtr(browser);
}

void SynchBrowserWithCache(LibBrowserRecord* browser) {
    if (!browser) return;
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // Both counts have to match to skip the work, as the active files can change while the
    // selection does not. Refilling needlessly would drop the selection and scrolling of the
    // lists.
    if (selection.changeCount == browser->shownSelection && GetLibFilesChangeCount() == browser->shownFiles) return;
    browser->shownSelection = selection.changeCount;
    browser->shownFiles = GetLibFilesChangeCount();
    FillList(browser->fileList, CountLibraryFiles(kLibFilesActive));
    FillList(browser->itemList, CountCachedLibraryItems());
    // Rows are selected after both lists are filled, because filling removes the selection and
    // SelectOnlyRow checks the row against the list's count.
    SelectOnlyRow(browser->fileList, selection.activeFileIndex, true);
    SelectOnlyRow(browser->itemList, selection.itemIndex, true);
    UpdateViews(browser);
}

void InvalidateActiveBrowser() {
    VXWindowRecordTag* sheet = FrontSheetWindow();
    LibBrowserRecord* browser = sheet ? SheetLibraryPane(sheet) : nullptr;
    if (!browser) return;
    SynchBrowserWithCache(browser);
    // The caption is redrawn even if the counts matched: the history may have gained an entry, and
    // the button's state is worked out in drawing.
    InvalItemListHeader(browser);
}

void SelectBrowserFile(LibBrowserRecord* browser, int32_t fileIndex, int32_t itemPosition, bool reveal) {
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // Choosing the file that is already active does nothing, whatever itemPosition says, so its
    // current item is kept.
    if (!browser || fileIndex == selection.activeFileIndex || fileIndex < 0) return;
    SelectOnlyRow(browser->fileList, fileIndex, reveal);
    if (const OSStatus st = SetCachedLibraryFile(kLibFilesActive, fileIndex)) {
        ReportError(st);
        return;
    }
    // The items are counted after the new file is cached, since the count and the names come from
    // the cached library.
    const int32_t count = CountCachedLibraryItems();
    FillList(browser->itemList, count);
    // A negative position means the last item, any other the first: with 12 items -1 gives row 11
    // and 0 gives row 0. An empty library gives -1, no item.
    const int32_t item = count == 0 ? -1 : itemPosition < 0 ? count - 1 : 0;
    ReportError(SetCachedLibraryItem(item));
    SelectOnlyRow(browser->itemList, item, true);
    Remember(browser);
    UpdateViews(browser);
}

void SelectBrowserItem(LibBrowserRecord* browser, int32_t itemIndex, bool reveal) {
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // The early return keeps repeated list events for the same item from changing the cache and
    // redrawing. An index of -1 is allowed and leaves no item chosen.
    if (!browser || itemIndex == selection.itemIndex) return;
    SelectOnlyRow(browser->itemList, itemIndex, reveal);
    ReportError(SetCachedLibraryItem(itemIndex));
    Remember(browser);
    UpdateViews(browser);
}

void SelectBrowserAlt(LibBrowserRecord* browser, bool on) {
    // The cache is set even without a browser, so the choice also holds when no pane is open.
    SetCachedLibItemAlt(on ? 1 : 0);
    if (!browser) return;
    Remember(browser);
    UpdateViews(browser);
}

// The index is the popup's row, as FillCachedPartsPopup adds one row for each part in order.
void SelectBrowserPart(LibBrowserRecord* browser, int32_t symbolIndex) {
    SetCachedLibItemPart(symbolIndex);
    if (!browser) return;
    Remember(browser);
    UpdateViews(browser);
}

void SelectBrowserDirectory(LibBrowserRecord* browser, int32_t popupPosition) {
    // Rows before the first folder row ask for -1 instead of a folder. The folder rows count from
    // 3, so row 5 asks for folder index 2.
    const int32_t directory = popupPosition < kLibDirFirstFolderItem ? -1 : GetIndexedLibDirId(popupPosition - 3);
    if (!SetActiveLibFiles(directory) || !browser) return;
    browser->shownSelection = 0;
    SynchBrowserWithCache(browser);
    // Moves to the first file of the new directory; if that file is active already the call
    // changes nothing.
    if (CountLibraryFiles(kLibFilesActive) > 0) SelectBrowserFile(browser, 0, 0, true);
}

void AdvanceCurrentBrowserItem(LibBrowserRecord* browser, int32_t step) {
    LibSelection selection;
    GetCachedLibSelection(&selection);
    if (!browser || selection.activeFileIndex < 0 || !GetCachedLibraryFile()) return;
    // With several rows selected the step starts from the end it moves toward: with rows 3, 5 and
    // 9 selected, down goes to 10 and up to 2.
    int32_t from = selection.itemIndex;
    if (browser->itemList && VXCountListViewSelections(browser->itemList) > 1) {
        from = VXGetListViewSelection(browser->itemList, 0);
        if (step > 0)
            for (int32_t i = from; i >= 0; i = VXGetListViewSelection(browser->itemList, i + 1)) from = i;
    }
    const int32_t target = from + step;
    if (target >= 0 && target < CountCachedLibraryItems()) {
        SelectBrowserItem(browser, target, true);
        return;
    }
    // Past either end the neighbouring file is taken, one file per call however large the step.
    // From an empty library, whose item is -1, the next step goes on to the following file, so
    // empty ones do not stop the user.
    const int32_t file = selection.activeFileIndex + (step < 0 ? -1 : 1);
    if (file < 0 || file >= CountLibraryFiles(kLibFilesActive)) return;
    // Going up enters the previous library at its last item and going down enters the next at its
    // first, so the items read as one long list.
    SelectBrowserFile(browser, file, step < 0 ? -1 : 0, true);
}

bool BrowserSelectionKey(LibBrowserRecord* browser, VXWindowRecordTag* list, uint16_t character) {
    // Backspace and the codes 32 to 127 belong to typing. False tells ListKey to try the key's
    // other meanings.
    if (!browser || !list || (character != kKeyBackspace && (character < 32 || character > 127))) return false;
    // An item name cannot start with Space, because ListKey gives that key to the alternate; in
    // the file list it can.
    if (character == kKeySpace && IsItemList(browser, list) && !browser->keyText[0]) return false;
    // Typing in the other list starts a new name. The old text is cleared while keyWindow still
    // names its own list, and then the owner changes.
    if (browser->keyWindow != list) {
        ClearBrowserKeyText(browser);
        browser->keyWindow = list;
    }
    size_t length = std::strlen(browser->keyText);
    if (character == kKeyBackspace) {
        // Backspace on an empty text removes nothing but still counts as handled and restarts the
        // timeout below.
        if (length > 0) browser->keyText[--length] = 0;
    } else if (length < size_t(kBrowserKeyTextLimit)) {
        // At the limit further characters are dropped, though the key is still taken, so the
        // search goes on with the text that fits.
        browser->keyText[length++] = char(character);
        browser->keyText[length] = 0;
    }
    InvalWindow(list == browser->fileList ? browser->fileCaption : browser->itemCaption);
    FindKeySelection(browser);
    // The timeout is set after the search, so the time spent loading a found library does not
    // shorten the pause allowed before the next key.
    SetBrowserKeyTimeout(browser);
    return true;
}

void FindKeySelection(LibBrowserRecord* browser) {
    const char* text = browser->keyText;
    // The comparison covers just the typed length, so the first name that begins with the text is
    // chosen. With no match, or with empty text, the selection stays as it was.
    const auto length = uint16_t(std::strlen(text));
    if (!length || !browser->keyWindow) return;
    // One buffer serves both item names and file names, so it has the larger of the two
    // capacities.
    char name[kFileSpecNameCapacity > kStringSpecBufferSize ? kFileSpecNameCapacity : kStringSpecBufferSize];
    if (browser->keyWindow == browser->itemList) {
        for (int32_t i = 0; GetIndexedItemNameFromCachedLibrary(i, name); ++i)
            if (StrCINCmp(name, text, length) == 0) {
                SelectBrowserItem(browser, i, true);
                return;
            }
    } else {
        for (int32_t i = 0; GetIndexedLibFileName(kLibFilesActive, i, name); ++i)
            if (StrCINCmp(name, text, length) == 0) {
                SelectBrowserFile(browser, i, 0, true);
                return;
            }
    }
}

// Finds the first row whose name does not sort before the text, which relies on the items being in
// CompareLibItemNames order. With AND, NOR and XOR, the text NAND gives row 1; a text after XOR
// gives -1.
int32_t BrowserItemRowSearch(const char* text) {
    char name[kStringSpecBufferSize];
    for (int32_t i = 0; GetIndexedItemNameFromCachedLibrary(i, name); ++i) {
        const int order = text && text[0] ? CompareLibItemNames(name, text) : StrCINCmp(name, "", 1);
        if (order >= 0) return i;
    }
    return -1;
}

bool RecallBrowserHistoryItem(VXWindowRecordTag* sheetWindow, int32_t direction) {
    // The recall changes the cache alone, so it works without a window; the pane, if there is one,
    // then catches up through SynchBrowserWithCache, which accepts null.
    const bool recalled = RecallLibHistoryItem(direction);
    LibBrowserRecord* browser = sheetWindow ? SheetLibraryPane(sheetWindow) : nullptr;
    if (recalled && sheetWindow) {
        SynchBrowserWithCache(browser);
        ChooseSheetTool(sheetWindow, kLibraryPartTool);
    }
    // Tested whether or not the recall worked, since a recall that fails may leave the history
    // empty and the button then has to be disabled.
    if (browser && CountLibHistory() == 0) {
        browser->historyState = -1;
        InvalItemListHeader(browser);
    }
    return recalled;
}

void CalcRecentItemsBox(LibBrowserRecord* browser, Rect* box) {
    Rect band{};
    // The box hangs from the right edge, so it keeps its place when the pane is resized: a caption
    // 200 wide starting at 0 gives top 2, left 178, bottom 14, right 197.
    if (browser && browser->itemCaption) VXGetClientRect(browser->itemCaption, &band);
    *box = {int16_t(band.top + 2), int16_t(band.right - 22), int16_t(band.top + 14), int16_t(band.right - 3)};
}

void GetBrowserDividerRects(LibBrowserRecord* browser, Rect dividers[2]) {
    Rect file{}, item{}, symbol{};
    if (browser->fileList) VXGetPanelStructRect(browser->fileList, &file);
    if (browser->itemList) VXGetPanelStructRect(browser->itemList, &item);
    if (browser->symbolView) VXGetPanelStructRect(browser->symbolView, &symbol);
    // The lists begin below their captions, so the caption height is taken off to let the divider
    // run the pane's full height.
    const int16_t top = int16_t(file.top - kBrowserCaptionHeight);
    // A divider fills the gap between two panes plus one unit of the right one. With the file list
    // ending at 120 and the items starting at 124 it covers h 120 to 124.
    dividers[0] = {top, file.right, file.bottom, int16_t(item.left + 1)};
    dividers[1] = {top, item.right, file.bottom, int16_t(symbol.left + 1)};
}

int32_t HitTestBrowserViewDivider(LibBrowserRecord* browser, Point point) {
    if (!browser) return -1;
    Rect dividers[2];
    GetBrowserDividerRects(browser, dividers);
    for (int32_t i = 0; i < 2; ++i) {
        const Rect& d = dividers[i];
        // Three units at the top and bottom do not count, while the full width does. The result is
        // the divider index that ResizeBrowserPanel takes, or -1.
        if (point.v >= d.top + 3 && point.v < d.bottom - 3 && point.h >= d.left && point.h < d.right) return i;
    }
    return -1;
}

int16_t ResizeBrowserPanel(LibBrowserRecord* browser, int32_t divider, int16_t width) {
    if (!browser || divider < 0 || divider > 1) return 0;
    VXWindowRecordTag* pane = divider == 0 ? browser->fileList : browser->itemList;
    VXWindowRecordTag* caption = divider == 0 ? browser->fileCaption : browser->itemCaption;
    const int16_t old = WidthOf(pane);
    // Limits apply here, so callers may ask for widths out of range; the width actually set is
    // returned and is the one to keep.
    width = std::clamp(width, kBrowserPaneMinWidth, kBrowserPaneMaxWidth);
    const auto delta = int16_t(width - old);
    if (delta == 0) return width;
    // Growing moves the rightmost part first, shrinking the leftmost, so that no two overlap.
    VXWindowRecordTag* focus = nullptr;
    // The focus is noted before the moves and given back to a list afterwards, in case moving the
    // panes disturbs it.
    VXGetFocusWindow(browser->host, &focus, nullptr);
    // Parts are numbered from left to right: 1 the items with their caption, 2 the symbol view, 3
    // and 4 the two controls. This numbering lets the loops below run in either direction.
    auto movePart = [&](int32_t part) {
        switch (part) {
            case 1: MoveBy(browser->itemCaption, delta, 0); MoveBy(browser->itemList, delta, 0); break;
            case 2: MoveBy(browser->symbolView, delta, 0); break;
            case 3: MoveItemBy(browser->host, browser->partsControl, delta); break;
            case 4: MoveItemBy(browser->host, browser->altControl, delta); break;
            default: break;
        }
    };
    // The parts right of the divider move: divider 0 shifts parts 1 to 4, divider 1 shifts 2 to 4.
    const int32_t firstPart = divider + 1;
    if (delta > 0) {
        for (int32_t part = 4; part >= firstPart; --part) movePart(part);
        MoveBy(caption, 0, delta);
        MoveBy(pane, 0, delta);
    } else {
        MoveBy(caption, 0, delta);
        MoveBy(pane, 0, delta);
        for (int32_t part = firstPart; part <= 4; ++part) movePart(part);
    }
    if (focus && (focus == browser->fileList || focus == browser->itemList)) VXSetFocusWindow(focus, true);
    InvalWindow(browser->host);
    return width;
}

int16_t TrackResizeBrowserPanel(VXWindowRecordTag* window, LibBrowserRecord* browser, int32_t divider, Point start) {
    VXWindowRecordTag* pane = divider == 0 ? browser->fileList : browser->itemList;
    int16_t width = WidthOf(pane);
    // Widths are reckoned from the start of the drag, not from the last step, so rounding and
    // limits do not add up: 120 at first, pressed at h 300 and now at 340, gives 160.
    const int16_t startWidth = width;
    const int32_t windowID = window->windowID;
    for (;;) {
        _LPNT point{};
        const int32_t result = RunMouseTrackingLoop(window, kVXTrackLeft, 0, nullptr, &point, nullptr, -1);
        // The window may be closed during tracking. The browser is then not touched, and the last
        // width set is returned.
        if (!VXGetWindowFromId(windowID)) return width;
        // The sum is limited in 32 bits before the cast, so a far-off pointer cannot wrap round to
        // a width on the wrong side.
        width = ResizeBrowserPanel(browser, divider, int16_t(std::clamp<int32_t>(startWidth + point.h - start.h,
                                                                                  INT16_MIN, INT16_MAX)));
        if (result == kVXTrackMouseUp || result == kVXTrackEscape) break;
    }
    return width;
}

int32_t CalcSymbolViewScalePercent(int32_t viewWidth, int32_t viewHeight, const Rect& drawing) {
    // An empty or reversed drawing counts as one unit, which avoids dividing by zero.
    const int32_t width = std::max(1, drawing.right - drawing.left);
    const int32_t height = std::max(1, drawing.bottom - drawing.top);
    // The smaller ratio makes both directions fit, with 6 units kept for margins. A view of 106 by
    // 86 and a drawing of 200 by 100 give 0.5 and 0.8, so 50 percent.
    double scale = std::min(double(viewWidth - 6) / width, double(viewHeight - 6) / height);
    // A small symbol is shown at full size and not enlarged. A view under 6 units gives a negative
    // ratio, which becomes 1 percent, so callers can divide by the result.
    scale = std::clamp(scale, 0.01, 1.0);
    return std::clamp(int32_t(std::lround(scale * 100)), 1, 100);
}

namespace {

// The graphics of a symbol's drawing come before its texts, which are drawn apart.
bool StopAtSymbolTexts(int16_t kind, void*, int32_t, bool, void*) {
    // True ends the playback at the first text record, leaving the texts to DrawCachedSymbolTexts.
    return kind == kSymCommentText || kind == kSymCommentFrame;
}

// The cached symbol's texts at the point, as the part shows them before it is placed: its pins'
// numbers and names filled in, and its field references (the values a placed part takes from its
// own attributes) left out, as the library's catalogue leaves them out.
void DrawCachedSymbolTexts(VXWindowRecordTag* view, Point at) {
    // The texts are loaded into the cache before its data are fetched, so that the lists read
    // below are the filled ones.
    LoadLibCacheTextList(view, 0);
    CachedLibData data;
    GetCachedLibData(&data);
    for (auto* text = static_cast<TextRecord*>(LLFirst(data.texts)); text; text = text->link) {
        // Hidden texts and attribute texts are passed over; the last test takes in every kind
        // numbered from the pin attribute upward, so a new kind added there would be left out too.
        if ((text->flags & kTextFlagHidden) || text->kind == kTextKindSymbolAttribute ||
            text->kind >= kTextKindPinAttribute)
            continue;
        // The records belong to the cache, so the text is moved to its place, drawn and moved
        // back. Leaving it moved would shift it further at the next update.
        OffsetTextElement(text, at.h, at.v);
        DrawTextElement(text, data.strings);
        OffsetTextElement(text, int16_t(-at.h), int16_t(-at.v));
    }
    for (auto frame = static_cast<TextFrameHandle>(LLFirst(data.frames)); frame;
         frame = static_cast<TextFrameHandle>(LLGetNext(data.frames, frame))) {
        // Frames are moved and restored in the same way as the texts above.
        OffsetTextFrame(frame, at.h, at.v);
        DrawTextFrame(frame, true);
        OffsetTextFrame(frame, int16_t(-at.h), int16_t(-at.v));
    }
}

}  // namespace

void DrawCachedSymbolView(VXWindowRecordTag* view) {
    if (!view) return;
    VXWindowRecordTag* previous = VXSetWindow(view);
    Rect client;
    VXGetClientRect(view, &client);
    // The background is cleared at full scale, since the client rectangle would cover a different
    // area under a scale left from before.
    VXSetScalePercent(view, 100, 100);
    QZSetColor(nullptr, 0x00FFFFFF, false);
    VXRectDispatch(&client, 1);
    CachedLibData data;
    GetCachedLibData(&data);
    const uint32_t size = data.symbolData ? SizeOfPtr(data.symbolData) : 0;
    // With no item, nothing beyond the data's head, or empty bounds, the view stays white.
    if (data.item && size > kSymbolDataHeadSize && data.bounds.right > data.bounds.left) {
        const Rect& b = data.bounds;
        const int32_t percent = CalcSymbolViewScalePercent(client.right, client.bottom, b);
        VXSetScalePercent(view, percent, percent);
        // Centred: the view's size in drawing units, less the drawing's, halved.
        const int32_t unitsH = client.right * 100 / percent, unitsV = client.bottom * 100 / percent;
        // Subtracting the bounds' own origin brings the drawing to the margin. In a view 200 wide,
        // a drawing 388 wide starting at -20 is shown at 50 percent: 400 units, margin 6, offset
        // 26.
        const Point at = {int16_t((unitsV - (b.bottom - b.top)) / 2 - b.top),
                          int16_t((unitsH - (b.right - b.left)) / 2 - b.left)};
        QZSetColor(nullptr, kVXDefaultForeColor, false);
        // Playing starts after the data's head, and the texts that follow use the same offset, so
        // graphics and texts stay aligned.
        VXPlayDisplayListBytes(&view->graf, reinterpret_cast<uint8_t*>(data.symbolData) + kSymbolDataHeadSize,
                               size - kSymbolDataHeadSize, at, 0, StopAtSymbolTexts, nullptr);
        DrawCachedSymbolTexts(view, at);
        VXSetScalePercent(view, 100, 100);
    }
    VXSetWindow(previous);
}

int32_t OpenLibBrowserFile(VXWindowRecordTag** outWindow, LibrarySheetOpener openSheet) {
    *outWindow = nullptr;
    // The front sheet is dealt with before opening, because the opened window may come to the
    // front and be taken for it. Its library-part tool is put away too.
    if (VXWindowRecordTag* sheet = FrontSheetWindow()) {
        VXSetFocusWindow(sheet, true);
        ChooseSheetTool(sheet, kSelectionTool);
    }
    return OpenCachedFileWindow(outWindow, openSheet);
}

int32_t OpenCachedFileWindow(VXWindowRecordTag** outWindow, LibrarySheetOpener openSheet) {
    *outWindow = nullptr;
    LibraryFileRecord* file = GetCachedLibraryFile();
    if (!file) return 0;
    // The specification is copied, so it does not depend on the cache's record while the file is
    // being opened.
    const FileSpec spec = file->file.spec;
    // A library may itself be a sheet file, which needs the caller's opener; without one, or if
    // opening fails, the result is 0 and the window stays null.
    if (IsSheetFile(&spec) == status::kNoErr) {
        SheetRecord* sheet = openSheet ? openSheet(&spec) : nullptr;
        if (!sheet || !sheet->window) return 0;
        *outWindow = sheet->window;
        return kOpenedAsSheet;
    }
    LibEditorRecord* editor = OpenLibraryEditor(&spec);
    if (!editor || !editor->window) return 0;
    *outWindow = editor->window;
    return kOpenedInLibraryEditor;
}

void OpenCachedLibraryItemEditor(LibrarySheetOpener openSheet) {
    VXWindowRecordTag* window = nullptr;
    const int32_t kind = OpenLibBrowserFile(&window, openSheet);
    LibSelection selection;
    GetCachedLibSelection(&selection);
    // A beep covers each failure: no window, no item chosen, or an item not found. Testing the
    // kind first ensures that a window is there to search, and with no item chosen the file is
    // still left open.
    if (kind == 0 || selection.itemIndex < 0 || !OpenCachedItemInWindow(window, kind))
        VXBeep();
}

}  // namespace plexa
