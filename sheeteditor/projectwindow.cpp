// The project window (see projectwindow.h).
#include "sheeteditor/projectwindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <strings.h>

#include "files/hierarchy.h"
#include "files/project.h"
#include "files/projectlife.h"
#include "files/openkinds.h"
#include "files/sheetspec.h"
#include "foundation/filespec.h"
#include "foundation/geometry.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "library/libpaths.h"
#include "model/sheet.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "sheeteditor/projectsettings.h"
#include "sheeteditor/sheetclose.h"
#include "sheeteditor/fileselect.h"
#include "sheeteditor/sheetopen.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tooltips.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_treeview.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

constexpr int32_t kRowStyle = 4;
// Both offsets count from the row's left edge plus the indent of its depth. The icon is 16 wide,
// so it ends at 42 and leaves 4 before the name at 46. DrawRow, RowClick and TrackTreeNodePopup
// share these offsets, so what is drawn, what can be clicked and where the popup opens stay in
// step.
constexpr int16_t kIconX = 26, kTextX = 46;
constexpr int16_t kInitialHeight = 227;
// How far each new project window stands below and left of the one before it.
constexpr int16_t kStaggerStep = 24;
constexpr uint32_t kActivationReasons = 8;
// Given to VXCalcMaxWindowRect as well as to VXCreateWindow, so that the largest rectangle is
// worked out for the same kind of frame as the window gets.
constexpr uint32_t kWindowFlags = kVXFlagResizable | kVXFlagClosable | kVXFlagVerticalScroller;
constexpr uint32_t kRowLine = 0x0BFFFFFF;
constexpr int32_t kMissingIcon = 2000, kCircularIcon = 2001, kSheetIcon = 1001;
constexpr uint16_t kCmdOpenSelection = 211, kCmdOpenRow = 1301, kCmdClear = 305, kCmdRemoveRow = 1303,
                   kCmdSelectAll = 306, kCmdRenameRow = 1302, kCmdShowParent = 1304, kCmdFilePath = 1311,
                   kCmdProjectSettings = 319;
constexpr uint16_t kTreeMenu = 1300, kPathMenu = 1310;
// BuildFilePathMenu lists no folders for a path longer than this and shows the file name alone.
constexpr int32_t kPathLimit = 400;
constexpr int32_t kPopupArrowCursor = 0x7FFFFF00;
// The window's record: the project, the project's close question, and the nodes the rows were made
// from in tree order (a rebuild of the hierarchy replaces the nodes: the rows are then made again).
constexpr uint32_t kProjectWindowCode = 0x70726A77;  // 'prjw'

// Set by CreateProjectWindow from the measured width of thirty digits plus 50. It serves as the
// starting width, the least width and the ideal width of a project window.
int16_t gProjVwWidth = 0;
// Distance from a row's bottom edge up to the text baseline, set by CreateProjectWindow before any
// row can be drawn. For a row 20 high, an ascent of 12 and a descent of 3 it is (20 - 12 - 3) / 2
// + 3 = 5.
int16_t gBaseLineOffset = 0;

// Hung on the window under kProjectWindowCode and found through RecordOf. `shown` and `known` hold
// the same nodes: the list keeps tree order, to be compared with a fresh walk of the hierarchy,
// and the set answers whether a row's pointer may be used. SyncProjectTree renews both together.
struct ProjectWindowRecord : WindowClassInfoTag {
    ProjectRecord* project = nullptr;
    VXWindowRecordTag* header = nullptr;  // the pane of the tool buttons above the tree
    int32_t popupRow = -1;  // the row whose popup shows once its click is over
    std::vector<const SheetNode*> shown;
    std::unordered_set<const SheetNode*> known;
};

ProjectWindowRecord* RecordOf(VXWindowRecordTag* window) {
    // Going through the top parent lets the header pane find the same record as the window that
    // holds it. The kind is checked before the record is cast, so other windows, and null, give
    // null.
    VXWindowRecordTag* top = window ? VXGetTopParent(window) : nullptr;
    if (!top || top->typeID != kProjectWindowKind) return nullptr;
    return static_cast<ProjectWindowRecord*>(VXGetWindowClassInfo(top, kProjectWindowCode));
}

// Walks the whole hierarchy, closed branches included, so the list can be longer than the rows on
// display. A project without a hierarchy gives an empty list.
std::vector<const SheetNode*> TreeOrder(const ProjectRecord* project) {
    std::vector<const SheetNode*> nodes;
    if (!project->hierarchy) return nodes;
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n))
        nodes.push_back(n);
    return nodes;
}

// The node of a row, none when the row's node is gone.
SheetNode* RowNode(VXWindowRecordTag* window, int32_t row) {
    ProjectWindowRecord* record = RecordOf(window);
    VXTreeNode* node = record ? VXGetIndexedTreeViewNode(record->project->window, row) : nullptr;
    // The row's pointer is looked up by address before anything reads through it. `known` changes
    // only in SyncProjectTree, which is why the commands call CatchUp before they ask for nodes.
    if (!node || !record->known.count(static_cast<const SheetNode*>(node->userData))) return nullptr;
    return static_cast<SheetNode*>(node->userData);
}

// The nodes of the selected rows, top to bottom.
std::vector<SheetNode*> SelectedNodes(VXWindowRecordTag* window) {
    std::vector<SheetNode*> nodes;
    // Each search starts one row below the last hit and a negative row ends the loop. Rows without
    // a known node are left out, so the result may be shorter than the selection.
    for (int32_t row = VXGetListViewSelection(window, 0); row >= 0; row = VXGetListViewSelection(window, row + 1))
        if (SheetNode* node = RowNode(window, row)) nodes.push_back(node);
    return nodes;
}

}  // namespace

// Copies the selection and the open branches from the rows into the nodes, where SyncProjectTree
// reads them when it makes the rows again. Call it before a change to the hierarchy: once the
// nodes differ from those shown, it returns without storing, because the rows then point at nodes
// that may be gone.
void StoreRowStates(ProjectRecord* project) {
    VXWindowRecordTag* window = project->window;
    ProjectWindowRecord* record = RecordOf(window);
    if (!record || record->shown != TreeOrder(project)) return;
    // Nodes inside closed branches have no row, so the loop below can't reach them. Clearing every
    // node first keeps an old selection mark from coming back when the branch opens.
    for (const SheetNode* n : record->shown) const_cast<SheetNode*>(n)->selected = 0;
    const int32_t rows = VXCountListViewItems(window);
    for (int32_t row = 0; row < rows; ++row) {
        VXTreeNode* view = VXGetIndexedTreeViewNode(window, row);
        auto* node = view ? static_cast<SheetNode*>(view->userData) : nullptr;
        if (!node) continue;
        node->selected = VXGetListViewItemSelected(window, row) ? 1 : 0;
        // The open state is kept with the list of children, so a leaf has none to read. A node
        // hidden in a closed branch keeps the state stored for it earlier.
        if (view->children) node->expanded = view->children->expanded;
    }
}

namespace {

// The rows again when the hierarchy was rebuilt since they were made.
void CatchUp(ProjectRecord* project) {
    ProjectWindowRecord* record = RecordOf(project->window);
    // The lists are compared pointer by pointer, in order; when they are equal the rows and their
    // selection stay untouched. StoreRowStates isn't called first because it would refuse on this
    // same difference, so the new rows take their states from the nodes.
    if (record && record->shown != TreeOrder(project)) SyncProjectTree(project);
}

std::string RowName(ProjectRecord* project, const SheetNode* node) {
    char name[kFileSpecNameCapacity] = "";
    GetSheetNodeName(project, node, name, sizeof name);
    const size_t length = std::strlen(name);
    // The extension is dropped whatever its case, so "AMP.shx" shows as "AMP". The length test
    // comes first because the comparison starts four bytes before the end of the name.
    if (length >= 4 && strcasecmp(name + length - 4, ".SHX") == 0) name[length - 4] = 0;
    return name;
}

// Measures in the current text style, so the caller sets the style first, as RowClick and
// CreateProjectWindow do.
int32_t TextWidth(const std::string& text) {
    return int32_t(VXMeasureTextBytes(text.data(), int32_t(text.size()), kEncodingUTF8, false));
}

bool SheetFileFound(ProjectRecord* project, SheetNode* node) {
    FileSpec file;
    // The resolved file is thrown away, as only the success counts. A node without a sheet spec
    // counts as not found.
    return node->sheetSpec && ResolveSheetSpecFile(project, node->sheetSpec, &file, nullptr);
}

void DrawRow(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    // The standard drawing goes first, so that the icon, the name and the row line land on top of
    // its highlight.
    StdDrawHiliteEditListViewItem(window, record);
    ProjectWindowRecord* owner = RecordOf(window);
    if (!owner || !record->item) return;
    // The item is the address of a cell that holds the tree node pointer, hence the extra
    // dereference.
    VXTreeNode* view = *static_cast<VXTreeNode**>(record->item);
    auto* node = static_cast<SheetNode*>(view->userData);
    if (!owner->known.count(node)) return;
    ProjectRecord* project = owner->project;
    const Rect& row = record->rect;
    const int16_t indent = int16_t(view->depth * kProjectIndent);
    // Centres the 16 high icon: in a row 20 high it starts 2 below the top.
    const int16_t iconTop = int16_t(row.top + (row.bottom - row.top - 16) / 2);
    const Rect icon = {iconTop, int16_t(row.left + indent + kIconX), int16_t(iconTop + 16),
                       int16_t(row.left + indent + kIconX + 16)};
    // A missing file wins over a circular reference when both apply.
    const int32_t iconId = !SheetFileFound(project, node)          ? kMissingIcon
                           : (node->flags & kSheetNodeCircular) ? kCircularIcon
                                                                 : kSheetIcon;
    VXDrawIcon(iconId, &icon, 0);
    const std::string name = RowName(project, node);
    VXMoveTo(int16_t(row.left + indent + kTextX), int16_t(row.bottom - gBaseLineOffset));
    VXDrawTextWithEncoding(name.data(), int32_t(name.size()), kEncodingUTF8);
    // The line colour would otherwise stay in force for whatever is drawn next, so the earlier
    // colour is put back after the line.
    const VXColor before = VXGetForeColor();
    QZSetColor(nullptr, kRowLine, false);
    VXMoveTo(row.left, int16_t(row.bottom - 1));
    VXLineTo(row.right, int16_t(row.bottom - 1));
    QZSetColor(nullptr, before, false);
}

// A click outside a row's icon and name clears the selection; a double click opens the selection.
int32_t RowClick(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    ProjectWindowRecord* owner = RecordOf(window);
    if (!owner || record->index < 0 || !record->event) return 0;
    const int16_t kind = int16_t(record->event->kind);
    if (kind != kVXMouseDownEvent && kind != kVXDoubleClickEvent) return 0;
    SheetNode* node = RowNode(window, record->index);
    if (!node) return 0;
    Rect row{};
    VXGetListViewItemRect(window, record->index, &row);
    // TextWidth measures in the current style, and a click can arrive while another style is set.
    // Without this the right edge of the clickable area would not match the name as drawn.
    VXSetTextStyle(VXGetListViewRecord(window)->textStyle);
    const int16_t indent = int16_t(node->depth * kProjectIndent);
    // The clickable area reaches 3 beyond the icon on the left and 5 beyond the name on the right.
    // With the row at 0, no indent and a name 40 wide, it runs from 23 up to, but not including,
    // 46 + 2 + 40 + 3 = 91.
    const int32_t left = row.left + indent + kIconX - 3;
    const int32_t right = row.left + indent + kTextX + 2 + TextWidth(RowName(owner->project, node)) + 3;
    const Point at = {record->event->u.mouse.v, record->event->u.mouse.h};
    if (at.h >= left && at.h < right && at.v >= row.top - 1 && at.v < row.bottom + 1) {
        // Nothing is opened here; the sheets open from the control event in
        // ProjectWindowEventHandler.
        if (kind == kVXDoubleClickEvent) return kVXListClickSelectToo | kVXListClickAction;
        // The right button, or a click with Control alone, selects the row and then shows its popup.
        const uint32_t mods = record->event->u.mouse.modifiers & (kVXModShift | kVXModControl | kVXModCommand | kVXModOption);
        // Control has to be the sole modifier, so a click with Control and Shift together goes on
        // to the ordinary handling below.
        if (record->event->u.mouse.button == 1 || mods == kVXModControl) {
            VXSetListViewItemSelected(window, -1, false);
            VXSetListViewItemSelected(window, record->index, true);
            owner->popupRow = record->index;
            // The popup waits until this click has been dealt with. By then the window may have
            // closed, so the action looks up the record again from the project. Swapping popupRow
            // for -1 makes a second queued action do nothing.
            VXPostDeferredAction([](void* refcon) {
                auto* project = static_cast<ProjectRecord*>(refcon);
                ProjectWindowRecord* r = project->window ? RecordOf(project->window) : nullptr;
                if (r && r->popupRow >= 0) TrackTreeNodePopup(project, std::exchange(r->popupRow, -1));
            }, owner->project, 0);
            return kVXListClickHandled;
        }
        // A top-level row may be dragged to another place among the top-level rows.
        const bool plain = !record->event->u.mouse.shift && !(record->event->u.mouse.modifiers & kVXModCommand);
        // Shift and Command clicks change the selection and must not start a drag; 0 leaves them
        // to the list view. Rows below the top level belong to their parent sheet and can't be
        // moved here.
        return plain && !node->parent ? kVXListClickDragRow : 0;
    }
    // Row -1 stands for all rows, so this clears the whole selection.
    VXSetListViewItemSelected(window, -1, false);
    return kVXListClickHandled;
}

// The row of the last node of the top-level node's branch (its own row when it is closed).
int32_t LastRowOfBranch(VXWindowRecordTag* window, int32_t row) {
    const int32_t rows = VXCountListViewItems(window);
    // Expects a top-level row and stops before the next one. With rows A, A1, A2, B, starting at 0
    // gives 2.
    while (row + 1 < rows) {
        SheetNode* next = RowNode(window, row + 1);
        if (!next || !next->parent) break;
        ++row;
    }
    return row;
}

// A drop goes before or after a top-level row, never onto the dragged row itself.
int32_t DropIndicator(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    // Here the parameter holds the dragged row and record->index the row under the pointer.
    // ReorderDrop gets the two the other way round.
    const auto dragged = int32_t(record->param.value);
    SheetNode* moving = RowNode(window, dragged);
    // A row inside a branch counts as its top-level sheet, so pointing at any child of the dragged
    // sheet is refused just like pointing at the sheet itself.
    SheetNode* target = GetTopLevelAncestor(RowNode(window, record->index));
    if (!moving || !target || target == moving) return 0;
    int32_t at = record->index;
    while (at > 0 && RowNode(window, at) != target) --at;
    // Dragging up marks the first row of the target's branch, dragging down its last. With rows B,
    // A, A1, A2, dragging B (0) over A1 (2) finds A at 1 and marks row 3, the end of A's branch.
    record->index = record->index < dragged ? at : LastRowOfBranch(window, at);
    return 1;
}

// Moves the dragged top-level sheet before (dragged up) or after (dragged down) the top-level
// sheet dropped on, and writes the new order into the project file.
int32_t ReorderDrop(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    ProjectWindowRecord* owner = RecordOf(window);
    if (!owner || !owner->project) return 0;
    ProjectRecord* project = owner->project;
    // The parameter is the row dropped on and record->index the dragged row, the reverse of
    // DropIndicator.
    const auto dropped = int32_t(record->param.value);
    SheetNode* moving = RowNode(window, record->index);
    SheetNode* target = GetTopLevelAncestor(RowNode(window, dropped));
    if (!moving || moving->parent || !target || target == moving) return 0;
    LinkListHeader* refs = project->topLevelSheets;
    // The order lives in the project's list of references, not in the nodes, so both sheets are
    // looked up there by their sheet spec. Null means that no reference has that spec.
    const auto find = [&](const SheetSpec* spec) {
        for (auto* r = static_cast<SubSheetReference*>(LLFirst(refs)); r; r = r->next)
            if (r->child == spec) return r;
        return static_cast<SubSheetReference*>(nullptr);
    };
    SubSheetReference* ref = find(moving->sheetSpec);
    SubSheetReference* anchor = find(target->sheetSpec);
    if (!ref || !anchor || ref == anchor) return 0;
    // Must come before the rebuild below, since the states can be read only while the rows still
    // match the hierarchy.
    StoreRowStates(project);
    // The reference is unlinked but not freed, as it goes back into the same list just below.
    LLRemoveOrFree(refs, ref, nullptr, false);
    // LLInsert puts the entry after the one given, or at the head for null. Moving C up onto A in
    // A, B, C finds nothing before A and gives C, A, B; moving A down onto B inserts after B and
    // gives B, A, C.
    if (dropped < record->index) {
        SubSheetReference* previous = nullptr;
        for (auto* r = static_cast<SubSheetReference*>(LLFirst(refs)); r && r != anchor; r = r->next) previous = r;
        LLInsert(refs, previous, ref);
    } else {
        LLInsert(refs, anchor, ref);
    }
    // A failed write is reported, but the new order stays in memory and the tree is still rebuilt
    // from it.
    if (const OSStatus st = WriteProjectTopSheetRefs(project, true)) VXErrorReport(st);
    UpdateProjectHierarchy(project, kHierarchyRebuild);
    UpdateProjectSheetText(project, false);
    SyncProjectTree(project);
    return 2;
}

int32_t ProjectTreeViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    switch (message) {
    case kVXListDrawItem: DrawRow(window, record); return 0;
    case kVXListMouseDown: return RowClick(window, record);
    case kVXListDropIndicator: return DropIndicator(window, record);
    case kVXListReorderDrop: return ReorderDrop(window, record);
    default: return 0;
    }
}

// Covers the rows that exist, so sheets inside closed branches are not selected.
void SelectAllRows(VXWindowRecordTag* window) {
    const int32_t rows = VXCountListViewItems(window);
    for (int32_t row = 0; row < rows; ++row) VXSetListViewItemSelected(window, row, true);
}

// ---- The header pane: four tool buttons ----

constexpr int16_t kHeaderHeight = 37;
// The buttons stand 4 from the top and bottom of the pane (37 - 4 - 29 = 4) and 4 apart. Their
// left edges are 4, 37, 70 and 103.
constexpr int16_t kHeaderToolSize = 29, kHeaderToolStep = 33, kHeaderToolLeft = 4;
constexpr int16_t kToolProjectSettings = 2037, kToolAddSheet = 2002, kToolUpdateHierarchy = 2004,
                  kToolCheckProject = 2053;
// Buttons run left to right in this order. Each number serves as the control's item, its icon and
// the key of its tooltip, so a new tool also needs a case in ProjectHeaderEventHandler.
constexpr int16_t gProjectToolMap[] = {kToolProjectSettings, kToolAddSheet, kToolUpdateHierarchy, kToolCheckProject};
constexpr uint32_t kHeaderToolFlags = 0x40000;  // an icon button showing the icon of its id
constexpr uint32_t kHeaderBackColor = 0x0C000000;  // theme brush 12
constexpr uint32_t kUpdateFromHeader = 5;

void CreateHeaderTools(VXWindowRecordTag* pane) {
    // Controls are made with the pane as the current window, and the caller's window is made
    // current again at the end.
    VXWindowRecordTag* previous = VXSetWindow(pane);
    QZSetColor(pane->graf.port, kHeaderBackColor, true);
    int16_t left = kHeaderToolLeft;
    for (int16_t tool : gProjectToolMap) {
        const Rect r = {int16_t(kHeaderHeight - 4 - kHeaderToolSize), left, int16_t(kHeaderHeight - 4),
                        int16_t(left + kHeaderToolSize)};
        // The icon id takes the low 16 bits of the flags; the icon flag lies above them, so the
        // two can't collide.
        VXCreateControl(pane, kVXIconButton, &r, "", tool, kHeaderToolFlags | uint16_t(tool));
        char tip[256] = "";
        if (*RetrieveToolTipMessage(tool, tip)) VXAddToolTip(pane, -1, kVXControlToolTip, nullptr, tool, tip);
        left = int16_t(left + kHeaderToolStep);
    }
    if (previous && previous != pane) VXSetWindow(previous);
}

int32_t ProjectHeaderEventHandler(VXWindowRecordTag* pane, VXEventRecord* event) {
    // Dealt with before the record is looked up, because making the buttons needs nothing but the
    // pane.
    if (event->kind == kVXCreateEvent) {
        CreateHeaderTools(pane);
        return 0;
    }
    ProjectWindowRecord* record = RecordOf(pane);
    ProjectRecord* project = record ? record->project : nullptr;
    if (!project) return 0;
    switch (event->kind) {
    // This event comes from ProjectWindowEventHandler, which passes its own activation on. The
    // whole pane is redrawn so that the buttons match the new state.
    case kVXActivateEvent: {
        const bool active = event->u.activate.activated != 0;
        VXSetWindowControlsActive(pane, active);
        Rect all{};
        VXGetClientRect(pane, &all);
        VXInvalRect(pane, &all);
        return 1;
    }
    case kVXControlEvent:
        switch (event->u.control.item) {
        // The rows follow a hierarchy made again at once, not on the next activation.
        case kToolAddSheet:
            AddNewTopLevelSheet(project);
            CatchUp(project);
            return 1;
        case kToolUpdateHierarchy:
            UpdateProjectHierarchy(project, kUpdateFromHeader);
            CatchUp(project);
            return 1;
        // Sent as a command to the project window, so that the button and the menu command share
        // one path, including the writing of the settings.
        case kToolProjectSettings: DispatchCommand(project->window, kCmdProjectSettings, false, false, false); return 1;
        case kToolCheckProject: (void)CheckProjectHierarchy(project, true, false); return 1;  // reports into its log
        default: return 0;
        }
    default: return 0;
    }
}

void CloseProjectWindow(ProjectRecord* project) {
    // Done while the window and its rows still exist, so that the nodes hold the current states
    // when the project closes.
    StoreRowStates(project);
    const OSStatus st = CloseProject(project, kCloseProjectAsk, AskSaveProjectOnClose);
    // A cancelled save question also stops a closing of all windows that may be under way. It
    // isn't an error, so nothing is reported.
    if (st == status::kUserCancelled) VXAbortCloseAll();
    else if (st) VXErrorReport(st);
}

int32_t DoProjectCommand(ProjectRecord* project, VXEventRecord* event) {
    VXWindowRecordTag* window = project->window;
    switch (event->u.command.command) {
    case kCmdOpenSelection:
    case kCmdOpenRow: OpenSelectedSheets(project); return 1;
    case kCmdClear:
    case kCmdRemoveRow:
        // Removal is handed the project and no rows, so the selection is first copied into the
        // nodes. SyncProjectTree then makes the rows again from what is left.
        StoreRowStates(project);
        RemoveSelectedProjectSheets(project, event->u.command.shift != 0);
        SyncProjectTree(project);
        return 1;
    case kCmdSelectAll: SelectAllRows(window); return 1;
    case kCmdProjectSettings:
        if (EditProjectSettings(project, false))
            if (const OSStatus st = WriteProjectSettings(project, true)) VXErrorReport(st);
        return 1;
    case kCmdShowParent: {
        const std::vector<SheetNode*> chosen = SelectedNodes(window);
        // Goes by the topmost selected row. The beep covers three cases: nothing selected, a
        // top-level sheet that has no parent, and a parent symbol that could not be revealed.
        if (chosen.empty() || !chosen.front()->parent || !RevealSubSheetsParentSymbol(project, chosen.front())) VXBeep();
        return 1;
    }
    case kCmdFilePath: return 1;  // the path menu only shows where the file lies
    case kCmdRenameRow: (void)RenameSelectedTopLevelSheet(project); return 1;  // a refused name changes nothing
    default: return 0;
    }
}

void DestroyWindowOf(ProjectRecord* project) {
    VXWindowRecordTag* window = project->window;
    if (!window) return;
    // Both links are cut before the window is destroyed. The events sent during destruction then
    // find no project, and the handler returns at once.
    project->window = nullptr;
    if (ProjectWindowRecord* record = RecordOf(window)) record->project = nullptr;
    VXDestroyWindow(window);
}

bool WindowBounds(ProjectRecord* project, Rect* bounds) {
    if (!project->window) return false;
    // Besides giving the position, this stores the row states, so the nodes are up to date for a
    // caller that asks for the bounds.
    StoreRowStates(project);
    VXGetWindowPosition(project->window, bounds);
    return true;
}

void TreeDrawing(ProjectRecord* project, bool on) {
    if (!project->window) return;
    // The rows are made again before drawing resumes, so that old rows are not shown in between.
    if (on) SyncProjectTree(project);
    VXSetListViewDrawingEnabled(project->window, on);
}

}  // namespace

int16_t ProjectWindowIdealHeight(int32_t rows) {
    // The product is worked out in 32 bits and capped at 0x7FFF, because a very long tree would
    // overflow the 16 bit result. Fewer than four rows, none included, give the fixed 115.
    return rows < 4 ? int16_t(115) : int16_t(std::min<int32_t>(rows * kProjectRowHeight + 39, 0x7FFF));
}

ProjectRecord* ProjectOfWindow(VXWindowRecordTag* window) {
    ProjectWindowRecord* record = RecordOf(window);
    return record ? record->project : nullptr;
}

// Null gives null, which lets the drop code pass in the result of RowNode without a test. A
// top-level node gives itself.
SheetNode* GetTopLevelAncestor(SheetNode* node) {
    while (node && node->parent) node = node->parent;
    return node;
}

void StaggerProjectWindow(VXWindowRecordTag* window) {
    if (!window || !VXIsWindowVisible(window, false)) return;
    // The top left corners of the other visible project windows; hidden ones don't block a place.
    std::vector<Point> taken;
    for (VXWindowRecordTag* w : VXTopLevelWindows()) {
        if (w == window || w->typeID != kProjectWindowKind || !VXIsWindowVisible(w, false)) continue;
        Rect r{};
        VXGetWindowPosition(w, &r);
        taken.push_back(Point{r.top, r.left});
    }
    Rect largest{};
    VXCalcMaxWindowRect(kVXWindowDocument, 0, kWindowFlags, nullptr, &largest);
    Rect place{};
    VXGetWindowPosition(window, &place);
    const Rect first = place;
    auto isTaken = [&](const Rect& r) {
        return std::any_of(taken.begin(), taken.end(), [&](Point p) {
            // A place is taken when another corner lies less than 12 away both ways. A window at
            // top 100, left 500 collides with one at 105, 508 and moves to 124, 476.
            return std::abs(p.v - r.top) < kStaggerStep / 2 && std::abs(p.h - r.left) < kStaggerStep / 2;
        });
    };
    // One step at a time, as many as there are windows; back at the top past the bottom.
    for (size_t step = 0; step <= taken.size() && isTaken(place); ++step) {
        VXOffsetRect(&place, int16_t(-kStaggerStep), kStaggerStep);
        if (place.bottom > largest.bottom || place.left < largest.left)
            VXOffsetRect(&place, int16_t(first.left - place.left), int16_t(largest.top - place.top));
    }
    if (!VXEqualRect(&place, &first)) VXSetWindowPosition(window, &place);
}

VXWindowRecordTag* CreateProjectWindow(ProjectRecord* project) {
    if (!project) return nullptr;
    // A project has one window at most; a second call hands back the one it has.
    if (project->window) return project->window;
    txStyle* style = GetTempDefaultStyle(kRowStyle);
    // Set before TextWidth is called on the next line, which measures in the current style.
    VXSetTextStyle(style);
    gProjVwWidth = int16_t(TextWidth("123456789012345678901234567890") + 50);
    StyleMetrics metrics{};
    GetStyleMetrics(style, &metrics);
    gBaseLineOffset = int16_t(std::max(0, (kProjectRowHeight - metrics.ascent - metrics.descent) / 2 +
                                              metrics.descent));
    // At the right edge of the largest window rectangle.
    Rect largest{};
    VXCalcMaxWindowRect(kVXWindowDocument, 0, kWindowFlags, nullptr, &largest);
    const Rect content = {largest.top, int16_t(largest.right - gProjVwWidth), int16_t(largest.top + kInitialHeight),
                          largest.right};
    char name[kFileSpecNameCapacity];
    GetFileSpecName(&project->file.spec, name, sizeof name);
    std::string title = name;
    // A name made up of nothing but the extension is kept whole, so the title is not left empty.
    if (title.size() > 4 && strcasecmp(title.c_str() + title.size() - 4, kProjectExtension) == 0)
        title.resize(title.size() - 4);
    VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, kWindowFlags, kProjectWindowKind, 0, 0,
                                               &content, title.c_str(), 0, project, ProjectWindowEventHandler);
    if (!window) return nullptr;
    auto* record = new ProjectWindowRecord;
    record->project = project;
    // The handler finds its project through this record, so events that arrive before this point
    // have no project to work on.
    VXSetWindowClassInfo(window, record, kProjectWindowCode);
    // The header first: the tree takes the rest of the window.
    record->header = VXCreateDividedChildWindow(nullptr, 0, 0, window, kHeaderHeight, 0, project, ProjectHeaderEventHandler);
    // project->window isn't set yet, so after a failure here the project still counts as having no
    // window.
    if (!record->header) {
        VXDestroyWindow(window);
        return nullptr;
    }
    VXInstallTreeView(window, style, kProjectRowHeight, kVXListMultiSelect | kVXListExtendSelect, 0,
                      ProjectTreeViewHook);
    VXAllowDroppedFiles(window, true);
    // A Rect lists top, left, bottom, right, so this reads as a least height of 95, a least width
    // of gProjVwWidth, a greatest height of 5000 and a greatest width of 800.
    const Rect limits = {95, gProjVwWidth, 5000, 800};
    VXSetMinMaxRect(window, &limits);
    std::string path;
    if (CreateURLFromFileSpec(&project->file.spec, false, &path) == 0)
        VXSetWindowFileProxy(window, path.c_str(), kProjectFileType);
    window->idealWidth = gProjVwWidth;
    window->idealHeight = ProjectWindowIdealHeight(0);
    // Set last, when the window is complete. The tree is still empty and gets its rows from
    // SyncProjectTree.
    project->window = window;
    return window;
}

// Throws the rows away and makes them again from the hierarchy, taking the open branches and the
// selection from the nodes. Changes made in the rows since the last StoreRowStates are lost, so
// callers store first where those matter. A project without a window is ignored.
void SyncProjectTree(ProjectRecord* project) {
    VXWindowRecordTag* window = project ? project->window : nullptr;
    ProjectWindowRecord* record = RecordOf(window);
    if (!record) return;
    VXSetListViewDrawingEnabled(window, false);
    VXEmptyTreeView(window);
    // Both collections are renewed before rows are inserted, so a row's node is known as soon as
    // the row exists.
    record->shown = TreeOrder(project);
    record->known = std::unordered_set<const SheetNode*>(record->shown.begin(), record->shown.end());
    // Parents come before their children in tree order.
    std::unordered_map<const SheetNode*, VXTreeNode*> views;
    for (const SheetNode* n : record->shown) {
        VXTreeNode* parent = n->parent ? views[n->parent] : nullptr;
        // When a parent got no view, its children are skipped too, and through them the whole
        // branch.
        if (n->parent && !parent) continue;
        if (VXTreeNode* view = VXInsertNewTreeNode(window, parent, -1, const_cast<SheetNode*>(n))) views[n] = view;
    }
    // Branches open as the nodes remember them, then the selection (rows exist only when shown).
    for (const SheetNode* n : record->shown)
        if (n->expanded && n->firstChild && views[n]) VXExposeTreeViewBranch(window, views[n]);
    for (const SheetNode* n : record->shown) {
        if (!n->selected || !views[n]) continue;
        const int32_t row = VXGetTreeNodeListViewIndex(views[n]);
        if (row >= 0) VXSetListViewItemSelected(window, row, true);
    }
    // Counts the rows on display, so closed branches don't add to the ideal height.
    window->idealHeight = ProjectWindowIdealHeight(VXCountListViewItems(window));
    // Drawing is switched on here whatever it was before, so a caller that had it off has it on
    // after this call.
    VXSetListViewDrawingEnabled(window, true);
    Rect all{};
    VXGetClientRect(window, &all);
    VXInvalRect(window, &all);
}

void RevealProjectSheetNode(VXWindowRecordTag* window, SheetNode* node) {
    ProjectWindowRecord* record = RecordOf(window);
    if (!record || !record->project || !node) return;
    ProjectRecord* project = record->project;
    // May replace every row, so the search for the node's view has to come after it.
    CatchUp(project);
    window = project->window;
    struct Search {
        const SheetNode* node;
        VXTreeNode* view;
    } search{node, nullptr};
    (void)VXEnumTreeViewItems(VXGetTopLevelTreeNode(window), [](VXTreeNode* n, bool*, void* data) {
        auto* s = static_cast<Search*>(data);
        // Nodes are matched by address. One that is not in the current hierarchy finds no row, and
        // the call ends in a beep.
        if (n->userData != s->node) return int32_t(0);
        s->view = n;
        return int32_t(1);
    }, &search);
    VXSetListViewDrawingEnabled(window, false);
    VXSetListViewItemSelected(window, -1, false);
    // The ancestors open from the outermost in, so that each one's row exists when it opens.
    std::vector<VXTreeNode*> ancestors;
    // The tree's own top node has a depth below 0 and isn't a row, so the climb stops there.
    for (VXTreeNode* up = search.view ? search.view->parent : nullptr; up && up->depth >= 0; up = up->parent)
        ancestors.push_back(up);
    VXTreeNode* topmostOpened = nullptr;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (VXExposeTreeViewBranch(window, *it) && !topmostOpened) topmostOpened = *it;
    const int32_t row = search.view ? VXGetTreeNodeListViewIndex(search.view) : -1;
    if (row >= 0) {
        VXWindowRecordTag* keyboard = nullptr;
        (void)VXGetFocusWindow(window, &keyboard, nullptr);  // only the keyboard window is wanted
        // The row is selected only when this is the key window and the keyboard is in its tree;
        // otherwise it is just scrolled into view. This fits the handler, which clears the
        // selection when the window is deactivated.
        if (VXGetKeyWindow() == window && keyboard == window) VXSetListViewItemSelected(window, row, true);
        (void)VXRevealListViewItem(window, row, false);  // true when it was in view already
    }
    if (topmostOpened) VXInvalListViewItem(window, VXGetTreeNodeListViewIndex(topmostOpened));
    // Keeps the branches opened here in the nodes, so that the next SyncProjectTree opens them
    // again.
    StoreRowStates(project);
    VXSetListViewDrawingEnabled(window, true);
    if (row < 0) VXBeep();
}

int32_t CountProjectRows(ProjectRecord* project) {
    if (!project || !project->window) return 0;
    CatchUp(project);
    // Counts the rows on display; sheets in closed branches are not included.
    return VXCountListViewItems(project->window);
}

int32_t CountSelectedProjectRows(ProjectRecord* project) {
    if (!project || !project->window) return 0;
    CatchUp(project);
    return VXCountListViewSelections(project->window);
}

bool IsTopLevelSheetSelected(VXWindowRecordTag* window, bool* unresolved) {
    if (unresolved) *unresolved = false;
    ProjectWindowRecord* record = RecordOf(window);
    if (!record || !record->project) return false;
    CatchUp(record->project);
    bool any = false;
    // Runs through the whole selection, since a later sheet may be the one whose file is missing.
    // `unresolved` may be null, and then no files are looked up.
    for (SheetNode* node : SelectedNodes(record->project->window)) {
        if (node->parent) continue;
        any = true;
        if (unresolved && !SheetFileFound(record->project, node)) *unresolved = true;
    }
    return any;
}

namespace {

constexpr uint16_t kRenameTemplate = 1003;
constexpr int16_t kRenameNameItem = 3, kRenameSelectItem = 4;
// Counted in bytes, so a name with multibyte characters holds fewer than 31 of them.
constexpr size_t kRenameLimit = 31;

// Carries the name into the dialog and the answer back. It lives on the caller's stack, which is
// enough because the modal dialog ends before the caller goes on.
struct RenameState {
    std::string name;
    bool confirmed = false;
};

void ShowRenameName(VXWindowRecordTag* dialog, const std::string& name) {
    VXSetItemText(dialog, kRenameNameItem, name.substr(0, kRenameLimit).c_str());
    // Selects the whole text, so that typing replaces it.
    VXSelectItemText(dialog, kRenameNameItem, 0, 32767);
    VXSetItemEnabled(dialog, 1, !name.empty());
}

int32_t RenameDialogHandler(VXWindowRecordTag* dialog, VXEventRecord* event) {
    auto* state = static_cast<RenameState*>(dialog->refCon);
    if (!state) return 0;
    char text[256] = "";
    switch (event->kind) {
    case kVXCreateEvent: ShowRenameName(dialog, state->name); return 0;
    case kVXControlEvent:
        if (event->u.control.item == kRenameSelectItem) {
            FileSpec file;
            if (ChooseSheetFiles("Select Sheet File", "Select", &file, 1) == 1) {
                if (FileMatchesOpenKinds(&file, kOpenKindSheets)) {
                    char name[kFileSpecNameCapacity];
                    GetFileSpecName(&file, name, sizeof name);
                    ShowRenameName(dialog, name);
                } else {
                    VXBeep();
                }
            }
            return 1;
        }
        if (event->u.control.item == kRenameNameItem) {
            VXGetItemText(dialog, kRenameNameItem, text);
            // The field is rewritten only when it is too long; a name that fits is left as typed.
            if (std::strlen(text) > kRenameLimit) {
                text[kRenameLimit] = 0;
                VXSetItemText(dialog, kRenameNameItem, text);
            }
            VXSetItemEnabled(dialog, 1, text[0] != 0);
        }
        return 0;
    case kVXEndModalEvent:
        // Item 1 is the confirming button. The text is read on every ending, a cancelled one
        // included, so the caller must test `confirmed` before using the name.
        state->confirmed = event->u.endModal.item == 1;
        VXGetItemText(dialog, kRenameNameItem, text);
        state->name = std::string(text).substr(0, kRenameLimit);
        return 0;
    default: return 0;
    }
}

}  // namespace

bool RenameSelectedTopLevelSheet(ProjectRecord* project) {
    if (!project || !project->window) return false;
    CatchUp(project);
    const std::vector<SheetNode*> chosen = SelectedNodes(project->window);
    // Goes by the topmost selected row. Any other selected rows are ignored, and a sheet below the
    // top level is refused.
    if (chosen.empty() || chosen.front()->parent) return false;
    SheetNode* node = chosen.front();
    RenameState state{RowName(project, node), false};
    VXModalDialog(kRenameTemplate, kVXPlaceCentre, RenameDialogHandler, &state);
    if (!state.confirmed || state.name.empty()) return false;
    StoreRowStates(project);
    const bool renamed = ChangeTopLevelSheetName(project, node, state.name.c_str());
    SyncProjectTree(project);
    return renamed;
}

// The caller owns the menu; TrackTreeNodePopup hangs it under its own menu and destroys it with
// that.
VXMenuRecord* BuildFilePathMenu(const FileSpec* file) {
    VXMenuRecord* menu = VXNewMenu(kPathMenu, "path");
    if (!menu) return nullptr;
    char name[kFileSpecNameCapacity];
    GetFileSpecName(file, name, sizeof name);
    int32_t item = 0;
    VXInsertMenuItem(menu, true, ++item, kCmdFilePath, name);
    std::string path;
    // Without a usable path the menu still holds the file name.
    if (CreateURLFromFileSpec(file, false, &path) != 0 || path.empty() || path.size() > size_t(kPathLimit)) return menu;
    VXInsertMenuItem(menu, true, ++item, 0, "-");
    // The enclosing folders, innermost first.
    size_t end = path.rfind('/');
    while (end != std::string::npos && end > 0) {
        const size_t start = path.rfind('/', end - 1);
        // Takes the part between two slashes. For "/work/amps/x.shx" the first pass has end 10 and
        // start 5 and gives "amps"; the second has end 5 and start 0 and gives "work"; end is then
        // 0 and the loop stops.
        const std::string folder = path.substr(start == std::string::npos ? 0 : start + 1,
                                               end - (start == std::string::npos ? 0 : start + 1));
        if (!folder.empty()) VXInsertMenuItem(menu, true, ++item, kCmdFilePath, folder.c_str());
        if (start == std::string::npos) break;
        end = start;
    }
    return menu;
}

void TrackTreeNodePopup(ProjectRecord* project, int32_t row) {
    VXWindowRecordTag* window = project ? project->window : nullptr;
    // The call comes some time after the click, so the row is checked again, and one that no
    // longer has a node shows no popup.
    SheetNode* node = window ? RowNode(window, row) : nullptr;
    if (!node) return;
    VXMenuRecord* menu = VXNewMenu(kTreeMenu, "tree");
    if (!menu) return;
    int32_t item = 0;
    FileSpec file;
    if (node->sheetSpec && ResolveSheetSpecFile(project, node->sheetSpec, &file, nullptr)) {
        VXInsertMenuItem(menu, true, ++item, 1, "File and Path");
        VXSetMenuItemChildMenu(menu, true, item, BuildFilePathMenu(&file));
        VXInsertMenuItem(menu, true, ++item, kCmdOpenRow, "Open");
        // A sheet that contains itself further up the tree keeps its Open entry, but greyed.
        if (node->flags & kSheetNodeCircular) VXSetMenuItemEnabled(menu, true, item, false);
    } else if (!node->parent) {
        VXInsertMenuItem(menu, true, ++item, kCmdRenameRow, "Rename...");
    }
    if (node->parent) {
        // A child sheet whose file is missing has no entries so far, and the menu then starts with
        // Show Parent instead of a separator.
        if (item > 0) VXInsertMenuItem(menu, true, ++item, 0, "-");
        VXInsertMenuItem(menu, true, ++item, kCmdShowParent, "Show Parent");
    } else {
        VXInsertMenuItem(menu, true, ++item, 0, "-");
        VXInsertMenuItem(menu, true, ++item, kCmdRemoveRow, "Remove");
    }
    VXSetMenuSize(menu, 1);
    Rect r{};
    VXGetListViewItemRect(window, row, &r);
    const int16_t indent = int16_t(node->depth * kProjectIndent);
    VXPushCursor(kPopupArrowCursor);
    (void)VXPopupMenuClick(window, Point{r.top, int16_t(r.left + indent + kIconX)}, 0, true, menu, true, 0);  // the choice arrives as a command
    VXPopCursor();
    VXDestroyMenuEx(menu, true);
}

void AddDroppedFileToProject(ProjectRecord* project, const char* path, int32_t index, int32_t count) {
    // Called once for each file of a drop, so this remembers between calls whether any file was
    // added. The first file resets it.
    static bool added = false;
    if (!project || !path) return;
    VXWindowRecordTag* window = project->window;
    if (index == 0) {
        added = false;
        if (count > 1 && window) VXSetListViewDrawingEnabled(window, false);
    }
    FileSpec file;
    if (FileSpecFromPathName(nullptr, path, &file) == 0 && FileMatchesOpenKinds(&file, kOpenKindSheets) &&
        AddTopLevelSheetToProject(project, &file))
        added = true;
    // Files before the last one stop here. In a drop of three, indexes 0 and 1 return and index 2
    // goes on to the writing and the new rows.
    if (index + 1 < count) return;
    if (added) {
        // The project is written once, after the last file.
        if (const OSStatus st = WriteProjectTopSheetRefs(project, true)) VXErrorReport(st);
        UpdateProjectHierarchy(project, kHierarchyRebuild);
    }
    if (window) {
        SyncProjectTree(project);
        VXSetListViewDrawingEnabled(window, true);
    }
}

void OpenSelectedSheets(ProjectRecord* project) {
    if (!project || !project->window) return;
    CatchUp(project);
    StoreRowStates(project);
    const std::vector<SheetNode*> chosen = SelectedNodes(project->window);
    bool failed = false;
    // Opening a sheet may rebuild the hierarchy: the nodes are looked up again after each.
    for (size_t i = 0; i < chosen.size(); ++i) {
        // A chosen pointer is used only while it is among the nodes last shown.
        if (!RecordOf(project->window) || !RecordOf(project->window)->known.count(chosen[i])) break;
        if (!OpenSheetContext(project, chosen[i], true)) failed = true;
        // Once the tree has changed, the pointers left in `chosen` may belong to replaced nodes,
        // so the loop ends without touching them.
        if (TreeOrder(project) != RecordOf(project->window)->shown) break;
    }
    if (failed) VXBeep();
}

int32_t ProjectWindowEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    ProjectWindowRecord* record = RecordOf(window);
    ProjectRecord* project = record ? record->project : nullptr;
    if (!project) return 0;
    switch (event->kind) {
    case kVXCreateEvent: return 0;
    case kVXCloseEvent:
        // The event counts as handled even when the user cancels, so closing is left to
        // CloseProject.
        CloseProjectWindow(project);
        return 1;
    case kVXDestroyEvent:
        // Reached when the window is destroyed by a path other than DestroyWindowOf, which clears
        // the links itself. Later calls for the project then see that it has no window.
        record->header = nullptr;
        project->window = nullptr;
        record->project = nullptr;
        return 0;
    case kVXActivateEvent:
        if (record->header) DispatchEvent(record->header, event);
        VXSetWindow(window);
        if (event->u.activate.activated) {
            // Rebuilt only when the tree was marked out of date; the project's library list
            // becomes the current one.
            UpdateProjectHierarchy(project, kActivationReasons);
            CatchUp(project);
            SetLibFilesProject(project, false);
        } else if (!VXIsModalWindowActive()) {
            // While a modal window is up the selection stays, because a dialog such as the rename
            // one works on it. Otherwise it is cleared and the cleared state is stored, so that
            // the next SyncProjectTree doesn't bring it back.
            VXSetListViewItemSelected(window, -1, false);
            StoreRowStates(project);
        }
        return 0;
    case kVXCharEvent:
        if (VXIsDeletionChar(event->u.character.character) && VXCountListViewSelections(window) > 0) {
            // The key goes the way of the Clear command, with Shift passed on because removal
            // takes it into account. With nothing selected the key is left unhandled.
            DispatchCommand(window, kCmdClear, true, event->u.character.shift != 0, event->u.character.option != 0);
            return 1;
        }
        return 0;
    case kVXControlEvent:
        if (event->u.control.controlType == 7 && event->u.control.values.listBox.second) {
            OpenSelectedSheets(project);
            return 1;
        }
        return 0;
    // The rows are brought up to date first, so that the command works on nodes of the current
    // hierarchy.
    case kVXCommandEvent: CatchUp(project); return DoProjectCommand(project, event);
    case kVXDroppedFileEvent:
        AddDroppedFileToProject(project, static_cast<const char*>(event->u.droppedFile.fileSpec),
                                event->u.droppedFile.index, event->u.droppedFile.count);
        return 1;
    default: return 0;
    }
}

int32_t AskSaveProjectOnClose(ProjectRecord* project) {
    char title[200] = "";
    if (project->window) VXGetWindowTitle(project->window, title);
    bool save = false;
    // Three answers leave here: 1 to save, 0 to close without saving, and the cancel status, which
    // CloseProjectWindow tests for. The title stays empty for a project without a window.
    if (!AskSaveDialog(title, kSaveQuestionProject, &save)) return status::kUserCancelled;
    return save ? 1 : 0;
}

// Lets the project code create, fill and destroy the window through function pointers. The lambdas
// capture nothing and get all they need from the project passed in.
void AddProjectWindowHooks(ProjectServices& services, ProjectOpenHooks& open, HierarchyHooks& hierarchy) {
    services.createWindow = CreateProjectWindow;
    services.destroyWindow = DestroyWindowOf;
    services.windowBounds = WindowBounds;
    services.markTreeInstances = [](ProjectRecord* project) {
        // Without the tree the instances keep what they hold.
        if (!RecordOf(project->window)) return;
        // The rows' states must be in the nodes before the instances are marked, as the marking is
        // given the project and not the window.
        StoreRowStates(project);
        MarkTreeInstances(project, kTreeStateExpanded);
    };
    open.treeDrawing = TreeDrawing;
    // Opening gives back the branches the file keeps open.
    open.restoreTreeStates = [](ProjectRecord* project) { RestoreMarkedInstaceStates(project, kTreeStateExpanded); };
    hierarchy.redrawTree = SyncProjectTree;
}

}  // namespace plexa
