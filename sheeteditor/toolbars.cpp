// The tool bars of a sheet window; see toolbars.h.
#include "sheeteditor/toolbars.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "foundation/ll.h"
#include "graphics/colors.h"
#include "graphics/grafprocs.h"
#include "library/libpaths.h"
#include "model/elements.h"
#include "model/sheet.h"
#include "sheeteditor/libbrowser.h"
#include "sheeteditor/partsdialog.h"
#include "sheeteditor/colorpopups.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/wiredrag.h"
#include "sheeteditor/wiretracking.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tooltips.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Places for the collapsed bar, one row. The coordinates are grid steps that CalcTopToolButtonRect
// turns into units; a negative x counts from the bar's right end, so those two buttons move when
// the bar's width changes.
const TopToolPlace gTopToolsMap[kTopToolCount] = {
    {kTopToolSnap, 16, 0},         {kTopToolZoomArea, 33, 0},    {kTopToolRotateLeft, 50, 0},
    {kTopToolRotateRight, 66, 0},  {kTopToolMirrorH, 82, 0},     {kTopToolMirrorV, 98, 0},
    {kTopToolLineWidth, 115, 0},   {kTopToolLineColor, 131, 0},  {kTopToolFillColor, 147, 0},
    {kTopToolSearchLibraries, -32, 0}, {kTopToolLibraryFolders, -48, 0},
};
// Places for the expanded bar, where the tools form rows under the disclosure triangle. It must
// hold the same ids as the collapsed map, because repositioning walks one map or the other and
// would leave a missing button where it was.
const TopToolPlace gExpTopToolsMap[kTopToolCount] = {
    {kTopToolSnap, 0, 16},         {kTopToolZoomArea, 0, 32},    {kTopToolRotateLeft, 17, 16},
    {kTopToolRotateRight, 33, 16}, {kTopToolMirrorH, 49, 16},    {kTopToolMirrorV, 65, 16},
    {kTopToolLineWidth, 17, 32},   {kTopToolLineColor, 33, 32},  {kTopToolFillColor, 49, 32},
    {kTopToolSearchLibraries, 82, 16}, {kTopToolLibraryFolders, 82, 32},
};
// The order is the order of the buttons in the palette. It is also the test for what counts as a
// palette tool, and the list used to find, move and destroy the buttons.
const uint16_t gDrawingToolMap[kDrawingToolCount] = {
    kDrawToolSelect,         kDrawToolText,           kDrawToolLibraryPart,
    kDrawToolSubSheet,       kDrawToolWire,           kDrawToolBuss,
    kDrawToolPowerShortcuts, kDrawToolPortShortcuts,  kDrawToolComponentShortcuts,
    kDrawToolLine,           kDrawToolRectangle,      kDrawToolOval,
    kDrawToolArc,            kDrawToolPolygon,        kDrawToolRoundRect,
    kDrawToolArrow};
// Runs parallel to gDrawingToolMap: entry n is the icon of tool n, so a change of order must be
// made in both. The number is combined into the low 16 bits of the button's options.
const uint16_t gDrawingToolIconMap[kDrawingToolCount] = {2006, 2007, 2029, 2031, 2024, 2027, 2032, 2030,
                                                         2040, 2009, 2010, 2011, 2012, 2013, 2015, 2016};

namespace {

constexpr VXColor kToolBarBackColor = 0x0C000000;  // theme brush 12
constexpr uint32_t kPaletteButtonOptions = 0x140000;
constexpr uint32_t kPopupOptions = 0x20000;
constexpr int32_t kResizeCursor = 0x7FFFFF06, kArrowCursor = 0x7FFFFF00;
constexpr uint16_t kOptionKey = 58;
// An index into gDrawingToolMap, so it has to follow the sub-sheet entry if that moves.
constexpr int16_t kSubSheetPlace = 3;  // the palette place of the sub-sheet symbol tool
constexpr int16_t kContextTop = 9, kContextHeight = 22, kContextWidth = 176, kContextExpandedLeft = 36;
constexpr Rect kDisclosureRect = {12, 10, 26, 24};
constexpr int16_t kPaneMargin = 8, kPaneTop = 4, kPaneBottomMargin = 4;
constexpr int16_t kSymbolViewWidth = 120, kPartControlHeight = 22, kAltControlHeight = 18, kControlGap = 3;
constexpr int32_t kZoomUndoKind = 5;

bool IsOutlineButton(int16_t id) {
    return id == kTopToolLineWidth || id == kTopToolLineColor || id == kTopToolFillColor;
}

bool IsShortcutTool(int16_t id) {
    return id == kDrawToolPowerShortcuts || id == kDrawToolPortShortcuts || id == kDrawToolComponentShortcuts;
}

bool IsPaletteTool(int16_t id) {
    for (uint16_t tool : gDrawingToolMap)
        if (tool == uint16_t(id)) return true;
    return false;
}

bool SubSheetToolShown() {
    const SheetToolsHooks& hooks = GetSheetToolsHooks();
    return hooks.subSheetTool && hooks.subSheetTool();
}

// Drawing calls act on the current window, so the bar is made current for the fill and the earlier
// window is put back afterwards.
void PaintBackground(VXWindowRecordTag* window) {
    VXWindowRecordTag* previous = VXSetWindow(window);
    QZSetColor(window->graf.port, kToolBarBackColor, true);
    Rect r;
    VXGetClientRect(window, &r);
    VXEraseRect(&r);
    if (previous && previous != window) VXSetWindow(previous);
}

void SetBackColor(VXWindowRecordTag* window) {
    VXWindowRecordTag* previous = VXSetWindow(window);
    QZSetColor(window->graf.port, kToolBarBackColor, true);
    if (previous && previous != window) VXSetWindow(previous);
}

int16_t BarWidth(VXWindowRecordTag* window) {
    Rect r;
    VXGetClientRect(window, &r);
    return int16_t(r.right - r.left);
}

// The library folders of the pane as a popup under the button; the chosen menu item, 0 none.
int32_t TrackLibFoldersPopup(VXWindowRecordTag* window, int16_t button) {
    const int32_t count = CountLibDirMenuItems();
    if (count <= 0) return 0;
    VXMenuRecord* menu = VXNewMenu(kLibDirMenuId, kLibDirMenuTitle);
    if (!menu) return 0;
    // Item numbers start at 1 and double as the command ids. The popup's result is therefore the
    // folder's number, and 0 stays free to mean that nothing was chosen.
    for (int32_t item = 1; item <= count; ++item) {
        char title[256] = "";
        bool enabled = true;
        GetLibDirMenuItem(item, title, sizeof title, &enabled);
        VXInsertMenuItem(menu, true, item, uint16_t(item), title);
        if (!enabled) VXSetMenuItemEnabled(menu, true, item, false);
    }
    VXSetMenuItemChecked(menu, true, GetActiveLibDirSelectionIndex(), true);
    Rect r;
    VXGetItemPosition(window, button, &r);
    const uint16_t chosen = VXPopupMenuClick(window, Point{r.bottom, r.left}, 0, false, menu, true, 0);
    VXDestroyMenuEx(menu, true);
    return chosen;
}

// The pen width the width popup starts from: the one selected element's, 0 with several, the
// sheet's with none.
int32_t SelectedPenWidth(SheetRecord* sheet) {
    // The width is overwritten by each selected element met, so it is used just when the count is
    // exactly 1.
    int32_t count = 0, width = 0;
    for (auto* element = static_cast<ElementRecord*>(LLFirst(sheet->elementList)); element;
         element = element->next) {
        if (!(element->flags & kElementSelected)) continue;
        ++count;
        width = element->penWidth;
    }
    if (count == 0) return sheet->view.outlineWidth;
    return count == 1 ? width : 0;
}

// The node of the sheet's context, levels up through its parents; none without a context.
SheetNode* ContextNodeUp(SheetRecord* sheet, int32_t levels) {
    // The result is also null when the chain of parents ends before the wanted level, so callers
    // test it after walking up.
    ProjectRecord* project = sheet->project;
    SheetNode* node = project && sheet->hierarchyContext
                          ? GetSheetNodeWithInstance(project, sheet->hierarchyContext)
                          : nullptr;
    for (int32_t k = 0; k < levels && node; ++k) node = GetSheetNodeParent(node);
    return node;
}

// With four items, 0 goes to the project window, 1 and 2 open the parents one and two levels up,
// and 3 does nothing more. The popup is first set back to its last item, so it keeps showing that
// one whatever was picked.
void ProjectContextChosen(SheetRecord* sheet, VXWindowRecordTag* window, int32_t chosen) {
    CancelWireCreation(sheet);
    const int32_t last = VXCountListItems(window, kTopToolProjectContext) - 1;
    VXSelectListItem(window, kTopToolProjectContext, last, true);
    ProjectRecord* project = sheet->project;
    SheetNode* node = ContextNodeUp(sheet, 0);
    if (!node || chosen < 0 || chosen >= last) return;  // the project's own item does no more
    if (chosen == 0) {
        if (project->window) VXSelectWindow(project->window);
        const SheetToolsHooks& hooks = GetSheetToolsHooks();
        if (VXTestKey(kOptionKey) && hooks.revealProjectSheetNode && project->window)
            hooks.revealProjectSheetNode(project->window, node);
        return;
    }
    // A parent chosen k levels up opens on that parent, the symbol of the sheet below it on the
    // chain revealed: the node k - 1 levels up is revealed on its own parent.
    node = ContextNodeUp(sheet, chosen - 1);
    if (!node) return;
    const auto reveal = SheetEditStateOf(sheet)->open.revealParentSymbol;
    if (reveal && reveal(project, node)) return;
    // The first attempt can fail because the tree is out of date, so it is rebuilt and the reveal
    // is tried once more. Nodes fetched before this call must not be used after it. The project is
    // compared again too, as the sheet may no longer belong to it.
    UpdateProjectHierarchy(project, 1);
    // The rebuild made the tree's nodes anew: the chosen one is found again from the context.
    node = sheet->project == project ? ContextNodeUp(sheet, chosen - 1) : nullptr;
    if (!node || !reveal || !reveal(project, node)) VXBeep();
}

// A plain click switches the zoom mode on or off. With Option held and a stored scale, the click
// leaves zoom mode and returns to the stored view instead; without a stored scale, Option makes no
// difference.
void ZoomAreaClicked(SheetRecord* sheet, VXWindowRecordTag* window) {
    if (VXTestKey(kOptionKey) && sheet->zoomScale) {
        sheet->zoomMode = 0;
        VXSetButtonState(window, kTopToolZoomArea, 0);
        SetDrawViewCursor(sheet);
        // Going back to the stored view is one undoable step, whatever the sheet was doing.
        SheetUndoCommit commit(sheet, kZoomUndoKind);
        // The view must be collected before the hook below moves it, or undo would record the new
        // view in place of the old one.
        CollectUndoSetSheetView(sheet);
        commit.Accept();
        const SheetToolsHooks& hooks = GetSheetToolsHooks();
        if (hooks.setScaledViewPosition && sheet->window)
            sheet->viewScale = uint16_t(hooks.setScaledViewPosition(sheet->window, sheet->zoomScale, sheet->zoomView));
        return;
    }
    sheet->zoomMode = sheet->zoomMode ? 0 : 1;
    VXSetButtonState(window, kTopToolZoomArea, sheet->zoomMode);
    SetDrawViewCursor(sheet);
}

// A chosen part makes the library part tool current, with the keyboard on the item list if the
// pane is open. When the dialog yields nothing while that tool is active, the sheet falls back to
// the selection tool, so the next click places no part.
void SearchLibrariesClicked(SheetRecord* sheet) {
    CancelWireCreation(sheet);
    if (BrowsePartsDialog(nullptr, false, 1, nullptr, nullptr)) {
        if (sheet->libraryPane && sheet->libraryPane->itemList)
            VXSetFocusWindow(sheet->libraryPane->itemList, true);
        SetDrawingTool(sheet, kDrawToolLibraryPart);
    } else if (sheet->selectedTool == kDrawToolLibraryPart) {
        SetDrawViewFocus(sheet);
        SetDrawingTool(sheet, kDrawToolSelect);
    }
}

// Runs for a finished click on a control, after TopToolsTrackControl has let the press through. It
// reports the event as handled for unknown items too.
int32_t TopToolsControlAction(SheetRecord* sheet, VXWindowRecordTag* window, const VXEventRecord* event) {
    const int16_t item = int16_t(event->u.control.item);
    switch (item) {
        case kTopToolPartPopup:
            SelectBrowserPart(sheet->libraryPane, event->u.control.values.pair.second);
            return 1;
        case kTopToolAltSymbol:
            SelectBrowserAlt(sheet->libraryPane, VXGetItemChecked(window, kTopToolAltSymbol) != 0);
            return 1;
        case kTopToolProjectContext:
            ProjectContextChosen(sheet, window, event->u.control.values.pair.second);
            return 1;
        case kTopToolSnap:
            sheet->view.snap = sheet->view.snap ? 0 : 1;
            VXSetButtonState(window, kTopToolSnap, sheet->view.snap);
            return 1;
        case kTopToolZoomArea: ZoomAreaClicked(sheet, window); return 1;
        case kTopToolRotateLeft:
        case kTopToolRotateRight:
        case kTopToolMirrorH:
        case kTopToolMirrorV: {
            // Indexed by the distance from kTopToolRotateLeft, so the four ids must be consecutive
            // and in this order: rotate left, rotate right, mirror horizontal, mirror vertical.
            static constexpr int32_t kCodes[] = {kRotateLeftCode, kRotateRightCode, kMirrorHorizontalCode,
                                                 kMirrorVerticalCode};
            if (NetSymbolPlacement(sheet) != 2) TransformSelection(sheet, kCodes[item - kTopToolRotateLeft]);
            return 1;
        }
        case kTopToolLibraryFolders:
            if (GetSheetToolsHooks().editPrefs) GetSheetToolsHooks().editPrefs(1);
            return 1;
        case kTopToolSearchLibraries: SearchLibrariesClicked(sheet); return 1;
        case kTopToolDisclosure: {
            // The triangle has already changed when this event arrives, so its state is the one
            // wanted. Collapsing destroys the library pane, so the library part tool is given up
            // first.
            const bool expand = VXGetDisclosureState(window, kTopToolDisclosure) != 0;
            if (!expand && sheet->selectedTool == kDrawToolLibraryPart) {
                SetDrawViewFocus(sheet);
                SetDrawingTool(sheet, kDrawToolSelect);
            }
            ExpandCollapseTopDrawTools(window, expand);
            return 1;
        }
        default: return 1;
    }
}

// Sees the press before the control does. Returning 1 ends it here, which the popups need;
// returning 0 lets the button track normally and later reach TopToolsControlAction.
int32_t TopToolsTrackControl(SheetRecord* sheet, VXWindowRecordTag* window, VXEventRecord* event) {
    const int16_t item = int16_t(event->u.track.item);
    switch (item) {
        case kTopToolLineColor:
        case kTopToolFillColor:
        case kTopToolLineWidth: {
            // Starts zeroed, so the popup still gets a defined rectangle if the control is not
            // found.
            Rect button{};
            if (VXControlRecordTag* control = VXGetControl(window, item, nullptr)) VXGetControlRect(control, &button);
            if (item == kTopToolLineWidth) {
                TrackLineWidthPopup(window, &button, event, SelectedPenWidth(sheet));
                return 1;
            }
            // The button looks pressed for as long as the colour popup is open.
            VXSetButtonState(window, item, 1);
            TrackColorPopup(window, &button, item == kTopToolFillColor);
            VXSetButtonState(window, item, 0);
            return 1;
        }
        case kTopToolLibraryFolders: {
            // Without Option the click chooses a folder; with Option, or when there is no folder
            // to choose, it goes on to open the preferences at their library folders.
            if (VXTestKey(kOptionKey) || CountLibDirMenuItems() <= 0) return 0;
            const int32_t chosen = TrackLibFoldersPopup(window, item);
            if (chosen > 0 && sheet->libraryPane) SelectBrowserDirectory(sheet->libraryPane, chosen);
            return 1;
        }
        default: return 0;
    }
}

// The library pane's panels right of the folders button: the two lists over the bar's whole
// height, so that they show as many rows as the bar holds, and the symbol view with the part
// popup and the "Alt. Symbol" check box under it in the third column.
void MakeLibraryPane(SheetRecord* sheet, VXWindowRecordTag* window) {
    // Width 0 means that no width has been set for the sheet yet. Widths dragged earlier are kept,
    // so a pane closed and opened again comes back at its former size.
    for (uint16_t& width : sheet->topToolPaneWidths)
        if (width == 0) width = kLibraryPanelWidth;
    Rect folders;
    VXGetItemPosition(window, kTopToolLibraryFolders, &folders);
    int16_t height = 0, width = 0;
    VXGetClientSize(window, &height, &width);
    const auto bottom = int16_t(height - kPaneBottomMargin);
    const int16_t bar = 16;  // the lists' scroll bar
    // Columns run left to right, each starting where the last ends. With the folders button ending
    // at 209 and both widths 150, the files take 217 to 383, the items 383 to 549 and the symbol
    // 549 to 669.
    Rect file = {kPaneTop, int16_t(folders.right + kPaneMargin), bottom, 0};
    file.right = int16_t(file.left + sheet->topToolPaneWidths[0] + bar);
    Rect item = {kPaneTop, file.right, bottom, int16_t(file.right + sheet->topToolPaneWidths[1] + bar)};
    // The third column is stacked from the bottom up, and the symbol view gets what remains. In a
    // bar 120 high the bottom is 116, the check box starts at 98, the popup at 73, and the symbol
    // view runs from 4 to 70.
    const auto altTop = int16_t(bottom - kAltControlHeight);
    const auto partsTop = int16_t(altTop - kControlGap - kPartControlHeight);
    const Rect symbol = {kPaneTop, item.right, int16_t(partsTop - kControlGap),
                         int16_t(item.right + kSymbolViewWidth)};
    const Rect parts = {partsTop, symbol.left, int16_t(partsTop + kPartControlHeight), symbol.right};
    const Rect alt = {altTop, symbol.left, bottom, symbol.right};
    // The check box and the popup are made before the browser, which is given their ids.
    VXCreateControl(window, kVXCheckBox, &alt, "Alt. Symbol", kTopToolAltSymbol, 0);
    VXCreateControl(window, kVXPopup, &parts, "", kTopToolPartPopup, kPopupOptions);
    const bool active = !(window->status() & kVXStatusControlsInactive);
    LibBrowserRecord* pane =
        CreateLibBrowser(window, &file, &item, &symbol, kTopToolPartPopup, kTopToolAltSymbol, 0, false, true);
    sheet->libraryPane = pane;
    if (!pane) return;
    VXSetListViewPrepCommand(pane->fileList, BrowserListPrepCommand);
    VXSetListViewPrepCommand(pane->itemList, BrowserListPrepCommand);
    // The keyboard moves to the item list just when the library part tool is selected and the bar
    // is active, so opening a pane in an inactive window does not take the focus.
    if (sheet->selectedTool == kDrawToolLibraryPart && active) VXSetFocusWindow(pane->itemList, true);
}

// The two controls belong to the bar and not to the browser record, so they are destroyed
// separately, even without a sheet. The pointer is cleared so that the next expansion builds a new
// pane.
void DropLibraryPane(SheetRecord* sheet, VXWindowRecordTag* window) {
    VXDestroyControl(window, kTopToolPartPopup);
    VXDestroyControl(window, kTopToolAltSymbol);
    if (sheet && sheet->libraryPane) {
        DestroyLibBrowser(sheet->libraryPane);
        sheet->libraryPane = nullptr;
    }
}

void CreatePaletteButtons(VXWindowRecordTag* window) {
    const bool subSheet = SubSheetToolShown();
    int32_t n = 0;
    for (int32_t place = 0; place < kDrawingToolCount; ++place) {
        // The running number n does not advance for the skipped tool, so no gap is left: without
        // the sub-sheet button, the wire tool at place 4 takes position 3.
        if (place == kSubSheetPlace && !subSheet) continue;
        const Rect r = CalcDrawingToolButtonRect(n++);
        VXCreateControl(window, kVXIconButton, &r, "", int16_t(gDrawingToolMap[place]),
                        kPaletteButtonOptions | gDrawingToolIconMap[place]);
    }
}

void AddPaletteToolTips(VXWindowRecordTag* palette) {
    char text[256];
    // A tool without a button, such as a hidden sub-sheet tool, and one with an empty message get
    // no tip.
    for (uint16_t tool : gDrawingToolMap)
        if (VXGetControl(palette, int16_t(tool), nullptr) && *RetrieveToolTipMessage(tool, text))
            VXAddToolTip(palette, -1, kVXControlToolTip, nullptr, int16_t(tool), text);
}

}  // namespace

// The low 16 bits must stay clear, because the caller combines the button's id into them. Snap and
// zoom area, whose buttons show an on or off state, take the same options as the palette's tool
// buttons.
uint32_t TopToolFlags(int16_t id) {
    return id == kTopToolSnap || id == kTopToolZoomArea ? 0x140000 : 0x40000;
}

// Sixteen grid steps make 32 units across and 34 down, and the remainder counts 8 units a step. So
// x 33 gives 64 + 8 + 4 = 76, and y 16 in the expanded bar gives 8 + 34 = 42. A negative x of -48
// gives -92, which PlaceTopToolButton resolves against the bar's width.
Rect CalcTopToolButtonRect(const TopToolPlace& place, bool expanded) {
    auto left = int16_t(32 * (place.x / 16) + 8 * (place.x % 16) + 4);
    if (expanded && IsOutlineButton(place.id)) left = int16_t(left + 14);
    const auto top = int16_t((expanded ? 8 : 4) + 34 * (place.y / 16) + 8 * (place.y % 16));
    return Rect{top, left, int16_t(top + kToolButtonSize), int16_t(left + kToolButtonSize)};
}

// In a bar 800 wide a left of -92 becomes 708. The result holds for that width alone, so the
// buttons are placed again after each size event.
Rect PlaceTopToolButton(const TopToolPlace& place, bool expanded, int16_t barWidth) {
    Rect r = CalcTopToolButtonRect(place, expanded);
    if (r.left < 0) {
        r.left = int16_t(barWidth + r.left);
        r.right = int16_t(r.left + kToolButtonSize);
    }
    return r;
}

// Fits the palette to its height: the height gives the rows, the buttons fill them column by
// column, and the number of columns gives the width. The resize at the end re-enters this method
// through the size event, and the static flag, shared by the palettes, makes that inner call
// return at once.
void LayOutPaletteButtons(VXWindowRecordTag* palette) {
    static bool busy = false;  // the palette's own resizing sends it a size event
    if (!palette || busy) return;
    // The palette's panel follows the window at once (its view's own size may not yet).
    Rect frame{};
    VXGetPanelStructRect(palette, &frame);
    const auto height = int16_t(frame.bottom - frame.top), width = int16_t(frame.right - frame.left);
    // Without a height there is nothing to fit the buttons to, so they stay where they are.
    if (height <= 0) return;
    const int32_t rows = PaletteRows(height);
    int32_t n = 0;
    for (uint16_t tool : gDrawingToolMap) {
        // Missing buttons are not counted, so the rest close up and the final n is the number of
        // buttons present, as PaletteWidth needs it.
        if (!VXGetControl(palette, int16_t(tool), nullptr)) continue;
        const Rect r = CalcDrawingToolButtonRect(n++, rows);
        Rect now{};
        VXGetItemPosition(palette, int16_t(tool), &now);
        // A button already in its place is not moved, so a size change that alters no row leaves
        // the buttons alone.
        if (std::memcmp(&now, &r, sizeof r) != 0) VXSetItemPosition(palette, int16_t(tool), &r);
    }
    const int16_t wanted = PaletteWidth(n, rows);
    // Most height changes need no new width, and this return also spares the resize and the full
    // redraw.
    if (wanted == width) return;
    busy = true;
    (void)VXResizeDividedChildWindow(palette, wanted);
    busy = false;
    VXInvalidateHierarchy(palette);
}

// Buttons are 29 units square with 2 between them and fill a column before starting the next. With
// 10 rows, button 12 is in row 2 of column 1, at {66, 35, 95, 64}. A row count below 1 is taken as
// 1, which keeps the division valid.
Rect CalcDrawingToolButtonRect(int32_t n, int32_t rows) {
    rows = std::max<int32_t>(rows, 1);
    const auto row = int16_t(n % rows), column = int16_t(n / rows);
    return Rect{int16_t(31 * row + 4), int16_t(31 * column + 4), int16_t(31 * row + 33),
                int16_t(31 * column + 33)};
}

// The last row has to fit whole: row r ends at 31r + 33, so a height of 343 holds 11 rows and 342
// holds 10. A lower height still gives one row.
int32_t PaletteRows(int16_t height) { return std::max(1, (height - 33) / 31 + 1); }

// Rounds the columns up. Sixteen buttons in 7 rows give (16 + 6) / 7 = 3 columns, 62 units more
// than a single one. No buttons at all still count as one column.
int16_t PaletteWidth(int32_t count, int32_t rows) {
    const int32_t columns = std::max(1, (count + std::max(rows, 1) - 1) / std::max(rows, 1));
    return int16_t(kToolPaletteWidth + 31 * (columns - 1));
}

int32_t DrawingToolsEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // Handled ahead of the sheet lookup, so the buttons are made even if the window has no sheet
    // yet. The controls start inactive and wait for the first activate event.
    if (event->kind == kVXCreateEvent) {
        SetBackColor(window);
        VXSetWindowControlsActive(window, false);
        CreatePaletteButtons(window);
        return 0;
    }
    SheetRecord* sheet = SheetOfWindow(window);
    if (!sheet) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXActivateEvent:
            if (NeedActivateInval(window, event)) {
                VXInvalidateHierarchy(window);
                VXSetWindowControlsActive(window, event->u.activate.activated != 0);
                VXWindowRecordTag* child = VXGetFirstChild(window);
                // The palette's first child gets the same event, so it changes state together with
                // the palette.
                if (child && VXIsWindowVisible(child, false)) DispatchEvent(child, event);
            }
            return 1;
        case kVXUpdateEvent: PaintBackground(window); return 0;
        case kVXSizeEvent: LayOutPaletteButtons(window); return 0;
        case kVXCommandEvent: {
            const uint16_t command = event->u.command.command;
            if (command < kFirstShortcutCommand || command > kLastShortcutCommand) return 0;
            CancelWireCreation(sheet);
            RecordBrowserHistoryItem(sheet->libraryPane);
            // The command tells which item was chosen but not from which menu. That comes from
            // gShortcutTool, set when the menu was opened.
            const int32_t group = gShortcutTool == kDrawToolPowerShortcuts  ? 0
                                  : gShortcutTool == kDrawToolPortShortcuts ? 1
                                                                            : 2;
            const SheetToolsHooks& hooks = GetSheetToolsHooks();
            // A hook that is not set counts as an item not found and takes the branch below.
            if (hooks.selectShortcut && hooks.selectShortcut(group, command - kFirstShortcutCommand)) {
                SynchBrowserWithCache(sheet->libraryPane);
                InvalidateMouseTrackingImage(sheet);
                SetDrawingTool(sheet, kDrawToolLibraryPart);
            } else if (sheet->selectedTool == kDrawToolLibraryPart) {
                // The shortcut's item was not found (the person was told): the next click must
                // not place the part chosen before it.
                SetDrawingTool(sheet, kDrawToolSelect);
            }
            return 1;
        }
        case kVXTrackControlEvent: {
            const int16_t item = int16_t(event->u.track.item);
            if (!IsShortcutTool(item)) return 0;
            // Must be set before the menu opens, since the command event of the chosen item reads
            // it to find the group.
            gShortcutTool = uint16_t(item);
            VXSetButtonState(window, item, 1);
            if (VXMenuRecord* menu = BuildShortcutMenu(uint16_t(item))) {
                Rect r;
                VXGetItemPosition(window, item, &r);
                VXPopupMenuClick(window, Point{r.bottom, r.left}, 0, true, menu, true, 0);
                VXDestroyMenuEx(menu, true);
            }
            if (VXGetWindowFromId(window->windowID) == window) VXSetButtonState(window, item, 0);
            return 1;
        }
        case kVXControlEvent: {
            const int16_t item = int16_t(event->u.control.item);
            if (!IsPaletteTool(item)) return 0;
            CleanupSplitWireList(sheet);
            // The other tools work in the drawing, so the keyboard goes back to it before the tool
            // changes. The library part tool instead wants the keyboard in the library lists.
            if (item != kDrawToolLibraryPart) {
                SetDrawViewFocus(sheet);
                SetDrawingTool(sheet, uint16_t(item));
                return 1;
            }
            VXInvalidateAllWindows();
            if (LibBrowserRecord* pane = sheet->libraryPane) {
                VXWindowRecordTag* focus = nullptr;
                VXGetFocusWindow(sheet->window, &focus, nullptr);
                // If the focus is already somewhere in the top bar, for example in the file list,
                // it is left there; otherwise it goes to the item list.
                const bool inTopBar = focus && (focus == sheet->topToolBar || VXIsChildWindow(focus, sheet->topToolBar));
                if (!inTopBar && pane->itemList) VXSetFocusWindow(pane->itemList, true);
            } else {
                // With no pane open, the part has to come from the dialog. The click has already
                // pressed the button, so it is released until a part is chosen. If none is, a
                // sheet on the library part tool drops to the selection tool, and one on another
                // tool keeps it.
                if (sheet->selectedTool != kDrawToolLibraryPart) VXSetButtonState(window, item, 0);
                if (!BrowsePartsDialog(nullptr, false, -1, nullptr, nullptr)) {
                    if (sheet->selectedTool == kDrawToolLibraryPart) SetDrawingTool(sheet, kDrawToolSelect);
                    return 1;
                }
            }
            SetDrawingTool(sheet, kDrawToolLibraryPart);
            return 1;
        }
        default: return 0;
    }
}

void CreateTopDrawingToolControls(VXWindowRecordTag* window) {
    VXCreateControl(window, kVXDisclosure, &kDisclosureRect, "", kTopToolDisclosure, 0);
    for (const TopToolPlace& place : gTopToolsMap) {
        const Rect r = PlaceTopToolButton(place, false, BarWidth(window));
        VXCreateControl(window, kVXIconButton, &r, "", place.id, TopToolFlags(place.id) | uint16_t(place.id));
    }
    // The left edge of 0 is provisional; the positioning call below moves the popup to the right
    // of the fill colour button.
    const Rect context = {kContextTop, 0, int16_t(kContextTop + kContextHeight), kContextWidth};
    VXCreateControl(window, kVXPopup, &context, "", kTopToolProjectContext, kPopupOptions);
    PositionTopDrawingToolControls(window, false);
}

// Lays out the bar for its present width and state. The test for the disclosure control lets a
// size event that arrives before the controls exist pass without effect.
void PositionTopDrawingToolControls(VXWindowRecordTag* window, bool expanded) {
    if (!window || !VXGetControl(window, kTopToolDisclosure, nullptr)) return;
    // The controls are hidden while they move, so no half-finished layout shows. The earlier
    // visibility is kept and restored, so controls hidden before the call stay hidden.
    const bool shown = VXSetWindowControlsVisible(window, false);
    const int16_t width = BarWidth(window);
    const TopToolPlace* map = expanded ? gExpTopToolsMap : gTopToolsMap;
    for (int32_t i = 0; i < kTopToolCount; ++i) {
        const Rect r = PlaceTopToolButton(map[i], expanded, width);
        VXSetItemPosition(window, map[i].id, &r);
    }
    Rect context = {kContextTop, kContextExpandedLeft, int16_t(kContextTop + kContextHeight),
                    int16_t(kContextExpandedLeft + kContextWidth)};
    if (!expanded) {
        Rect fill;
        // Read back after the loop has moved the button, or the popup would be set beside its old
        // place.
        VXGetItemPosition(window, kTopToolFillColor, &fill);
        context.left = int16_t(fill.right + 16);
        context.right = int16_t(context.left + kContextWidth);
    }
    VXSetItemPosition(window, kTopToolProjectContext, &context);
    VXSetItemPosition(window, kTopToolDisclosure, &kDisclosureRect);
    VXSetWindowControlsVisible(window, shown);
    // The tips are tied to the places of the controls, so they are updated once the moves are
    // done.
    VXUpdateControlToolTipLocations(window);
    SheetRecord* sheet = SheetOfWindow(window);
    if (sheet && sheet->window && VXIsWindowVisible(sheet->window, false)) VXInvalidateHierarchy(window);
}

int32_t DrawingTopToolsHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // As in the palette, creation comes ahead of the sheet lookup. The bar is built collapsed; the
    // library pane is added when it is first expanded.
    if (event->kind == kVXCreateEvent) {
        SetBackColor(window);
        VXSetDefaultControlSize(window, true);
        VXSetWindowControlsActive(window, false);
        CreateTopDrawingToolControls(window);
        return 0;
    }
    SheetRecord* sheet = SheetOfWindow(window);
    // Tested before the check for a missing sheet, with a guard of its own. The browser record is
    // destroyed while the bar still exists, and the sheet's pointer is cleared so that it does not
    // outlive the record.
    if (event->kind == kVXDestroyEvent) {
        if (sheet && sheet->libraryPane) {
            DestroyLibBrowser(sheet->libraryPane);
            sheet->libraryPane = nullptr;
        }
        return VXDefaultEventHandler(window, event);
    }
    if (!sheet) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXActivateEvent:
            if (NeedActivateInval(window, event)) {
                const bool active = event->u.activate.activated != 0;
                InvalidateTrackingSymbolImage();
                VXSetWindowControlsActive(window, active);
                // The pane's captions, lists and symbol view are windows with controls of their
                // own, so the call for the bar is repeated for those that exist.
                if (LibBrowserRecord* pane = sheet->libraryPane)
                    for (VXWindowRecordTag* child : {pane->fileCaption, pane->fileList, pane->itemCaption,
                                                     pane->itemList, pane->symbolView})
                        if (child) {
                            VXSetWindowControlsActive(child, active);
                            VXInvalidateHierarchy(child);
                        }
            }
            // Done on each activation, even when nothing needs redrawing. The library files are
            // switched to this sheet's project first, so that the browser is then matched against
            // the right ones.
            if (event->u.activate.activated) {
                SetLibFilesProject(sheet->project, false);
                SynchBrowserWithCache(sheet->libraryPane);
            }
            return 1;
        case kVXUpdateEvent: PaintBackground(window); return 0;
        case kVXSizeEvent:
            // The buttons at the right end and the folded or open layout both depend on the size,
            // so everything is placed again.
            PositionTopDrawingToolControls(window, sheet->topToolsExpanded != 0);
            return 1;
        case kVXMouseDownEvent:
        case kVXDoubleClickEvent: {
            LibBrowserRecord* pane = sheet->libraryPane;
            const Point where = {event->u.mouse.v, event->u.mouse.h};
            // Without a pane there is no divider to hit, and -1 sends the click to the default
            // handler.
            const int32_t divider = pane ? HitTestBrowserViewDivider(pane, where) : -1;
            if (divider < 0) return VXDefaultEventHandler(window, event);
            // Divider 0 sizes the file list and the other one the item list. The width is stored
            // in the sheet, where MakeLibraryPane finds it the next time the bar is expanded.
            sheet->topToolPaneWidths[divider ? 1 : 0] = uint16_t(TrackResizeBrowserPanel(window, pane, divider, where));
            return 1;
        }
        case kVXMouseMovedEvent: {
            LibBrowserRecord* pane = sheet->libraryPane;
            const Point where = {event->u.mouse.v, event->u.mouse.h};
            const bool over = pane && HitTestBrowserViewDivider(pane, where) >= 0;
            VXSetWindowCursor(window, over ? kResizeCursor : kArrowCursor);
            return 1;
        }
        case kVXTrackControlEvent: return TopToolsTrackControl(sheet, window, event);
        case kVXControlEvent: return TopToolsControlAction(sheet, window, event);
        default: return VXDefaultEventHandler(window, event);
    }
}

// The sheet's flag is set before the resize, because the size event that this sends lays out the
// bar by that flag. With the old value the buttons would go to the places of the state being left.
void ExpandCollapseTopDrawTools(VXWindowRecordTag* topToolBar, bool expand) {
    if (!topToolBar) return;
    SheetRecord* sheet = SheetOfWindow(topToolBar);
    if (sheet) sheet->topToolsExpanded = expand ? 1 : 0;
    VXSetDisclosureState(topToolBar, kTopToolDisclosure, expand);
    if (!VXResizeDividedChildWindow(topToolBar, expand ? kTopToolBarExpanded : kTopToolBarCollapsed)) return;
    // Has to come before the pane is made, as MakeLibraryPane measures from the folders button at
    // its expanded place.
    PositionTopDrawingToolControls(topToolBar, expand);
    if (expand) {
        Rect below;
        VXGetClientRect(topToolBar, &below);
        // The strip that the expansion uncovers is the part below the collapsed height, so just
        // that is marked for redrawing here.
        below.top = kTopToolBarCollapsed;
        VXInvalRect(topToolBar, &below);
        // The test for an existing pane keeps a repeated expansion from building a second one over
        // the first.
        if (sheet && !sheet->libraryPane) MakeLibraryPane(sheet, topToolBar);
    } else {
        // The focus may be in one of the pane's lists, so it returns to the drawing before they
        // are destroyed.
        SetDrawViewFocus(sheet);
        DropLibraryPane(sheet, topToolBar);
    }
}

void CreateSheetWindowToolTips(SheetRecord* sheet) {
    if (!sheet) return;
    char text[256];
    if (VXWindowRecordTag* palette = sheet->toolPalette) AddPaletteToolTips(palette);
    if (VXWindowRecordTag* bar = sheet->topToolBar) {
        // The collapsed map serves here as a list of ids, and its places are not used. A tool with
        // an empty message gets no tip.
        for (const TopToolPlace& place : gTopToolsMap)
            if (*RetrieveToolTipMessage(place.id, text))
                VXAddToolTip(bar, -1, kVXControlToolTip, nullptr, place.id, text);
        VXAddToolTip(bar, -1, kVXControlToolTip, nullptr, kTopToolProjectContext, "Project Context");
    }
}

// Brings the palettes of visible and hidden sheet windows in line with whether the sub-sheet tool
// is offered. The presence of its button tells the present state, so palettes that already match
// are skipped.
void UpdateDrawingToolPalettes() {
    const bool wanted = SubSheetToolShown();
    for (bool visible : {true, false}) {
        for (SheetRecord* sheet : SheetWindowSheets(visible)) {
            VXWindowRecordTag* palette = sheet->toolPalette;
            if (!palette || (VXGetControl(palette, int16_t(kDrawToolSubSheet), nullptr) != nullptr) == wanted)
                continue;
            // A tool about to lose its button must not stay selected, so the sheet changes to the
            // selection tool while the old buttons still exist.
            if (!wanted && sheet->selectedTool == kDrawToolSubSheet) SetDrawingTool(sheet, kDrawToolSelect);
            // The buttons are made anew, so the palette's active state is noted here and applied
            // to them afterwards.
            const bool active = !(palette->status() & kVXStatusControlsInactive);
            for (uint16_t tool : gDrawingToolMap) VXDestroyControl(palette, int16_t(tool));
            CreatePaletteButtons(palette);
            // The new buttons come in the default arrangement, and this fits them to the palette's
            // real height.
            LayOutPaletteButtons(palette);
            VXSetWindowControlsActive(palette, active);
            AddPaletteToolTips(palette);
            // The pressed look went with the old buttons. It is set again if the selected tool
            // belongs to this palette and not to another bar.
            if (GetDrawingToolsWindow(sheet, sheet->selectedTool) == palette)
                VXSetButtonState(palette, int16_t(sheet->selectedTool), 1);
            VXInvalidateHierarchy(palette);
        }
    }
}

// Carries the sheet's stored state over to its bars: the selected tool's button, the snap button
// and the list of the project context popup. The bars must already have their controls.
void SetupDrawingTools(SheetRecord* sheet) {
    if (!sheet) return;
    if (VXWindowRecordTag* bar = GetDrawingToolsWindow(sheet, sheet->selectedTool))
        VXSetButtonState(bar, int16_t(sheet->selectedTool), 1);
    if (sheet->topToolBar) VXSetButtonState(sheet->topToolBar, kTopToolSnap, sheet->view.snap ? 1 : 0);
    BuildParentChainList(sheet);
}

}  // namespace plexa
