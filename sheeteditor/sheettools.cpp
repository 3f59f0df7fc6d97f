// The drawing tools of a sheet window; see sheettools.h.
#include "sheeteditor/sheettools.h"

#include <cstdio>
#include <cstring>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "foundation/filespec.h"
#include "foundation/geometry.h"
#include "files/sheetstore.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "model/busses.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetnets.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "sheeteditor/elementtools.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetmove.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/wiretracking.h"
#include "sheeteditor/sheetview.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

const SheetToolsHooks& Hooks() { return GetSheetToolsHooks(); }

constexpr int32_t kArrowCursor = 0x7FFFFF00, kIBeamCursor = 0x7FFFFF01, kCrossCursor = 0x7FFFFF02;

// The shortcut group of a shortcut tool, -1 for any other tool.
int32_t ShortcutGroup(uint16_t tool) {
    switch (tool) {
        case kDrawToolPowerShortcuts: return 0;
        case kDrawToolPortShortcuts: return 1;
        case kDrawToolComponentShortcuts: return 2;
        default: return -1;
    }
}

}  // namespace

// Whatever the old tool left unfinished is ended first, while selectedTool still names that tool;
// only then do the buttons, selectedTool and the cursor change.
void SetDrawingTool(SheetRecord* sheet, uint16_t tool) {
    if (!sheet) return;
    if (sheet->window) VXSetWindow(sheet->window);
    CloseTrackingOverlay();
    SetupFlashingSignal(sheet, nullptr, nullptr);
    ClearBreakoutSequence(sheet);
    DestroyDrawingTE(sheet);
    const bool changes = tool != sheet->selectedTool;
    CancelWireCreation(sheet);
    CancelZoomMode(sheet->window);
    ClearDrawingSelection(sheet);
    FinishCreateSheetPoly(sheet, tool == kDrawToolSelect);
    if (changes) {
        // The two bars are looked up separately because the old and new tool may sit on different
        // ones, and a missing bar is skipped. The old button must be released before selectedTool
        // is overwritten, as its id is read from there.
        if (VXWindowRecordTag* bar = GetDrawingToolsWindow(sheet, sheet->selectedTool))
            VXSetButtonState(bar, int16_t(sheet->selectedTool), 0);
        if (VXWindowRecordTag* bar = GetDrawingToolsWindow(sheet, tool))
            VXSetButtonState(bar, int16_t(tool), 1);
        sheet->selectedTool = tool;
        // CancelZoomMode may have set the cursor already, but for the old tool, so it is set again
        // now that selectedTool is new.
        SetDrawViewCursor(sheet);
    }
    CalcSheetIdleInterval(sheet);
}

// The zoom mode wins over the tool, and tools without a case of their own, such as the wire and
// bus tools, get the cross.
void SetDrawViewCursor(SheetRecord* sheet) {
    if (!sheet || !sheet->window) return;
    int32_t cursor = kCrossCursor;
    if (sheet->zoomMode) {
        cursor = kZoomCursor;
    } else {
        switch (sheet->selectedTool) {
            case kDrawToolSelect: cursor = kArrowCursor; break;
            case kDrawToolText: cursor = kIBeamCursor; break;
            case kDrawToolVoltageLabel: cursor = kVoltageLabelCursor; break;
            case kDrawToolGraphSignals: cursor = kGraphSignalsCursor; break;
            default: break;
        }
    }
    VXSetWindowCursor(sheet->window, cursor);
}

void SetDrawViewFocus(SheetRecord* sheet) {
    if (sheet && sheet->window) VXSetFocusWindow(sheet->window, true);
}

// The window kind is checked before refCon is cast to a sheet, since other kinds of window need
// not hold one there. A symbol editor's zoom is left to the hook.
void CancelZoomMode(VXWindowRecordTag* window) {
    if (!window) return;
    if (window->typeID == kSymbolEditorWindowKind) {
        if (Hooks().cancelSymbolEditorZoom) Hooks().cancelSymbolEditorZoom(window);
        return;
    }
    if (window->typeID != kSheetWindowKind) return;
    auto* sheet = static_cast<SheetRecord*>(window->refCon);
    if (!sheet || !sheet->zoomMode) return;
    // Cleared before SetDrawViewCursor runs, which would otherwise choose the zoom cursor again.
    sheet->zoomMode = 0;
    if (sheet->topToolBar) VXSetButtonState(sheet->topToolBar, kTopToolZoomArea, 0);
    SetDrawViewCursor(sheet);
}

// While AddSheetPolyClick answers false the tool stays current and further clicks can follow.
void CreateSheetPolyClick(SheetRecord* sheet, Point point) {
    if (!AddSheetPolyClick(sheet, point)) return;
    SheetWindowScope scope(sheet->window);
    SetDrawingTool(sheet, kDrawToolSelect);
    FinishCreateSheetPoly(sheet, true);
}

// With the library-part tool only the pending transformation is combined with the new one and the
// tracking image refreshed; the sheet is not marked modified.
void TransformSelection(SheetRecord* sheet, int32_t transformation) {
    if (!sheet) return;
    if (sheet->selectedTool == kDrawToolLibraryPart) {
        gPlaceTransformation = VXTransformTransformation(gPlaceTransformation, transformation);
        InvalidateMouseTrackingImage(sheet);
        return;
    }
    // The counts only tell whether a symbol, text, frame or element is selected. With a total of 0
    // the sheet is neither marked modified nor transformed, and selected wires alone do not count.
    int32_t symbols = 0, texts = 0, frames = 0, elements = 0;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol; symbol = symbol->next)
        symbols += (symbol->flags & kSymbolFlagSelected) != 0;
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
        texts += (text->flags & kTextFlagSelected) != 0;
    for (auto frame = static_cast<TextFrameHandle>(LLFirst(sheet->textFrameList)); frame;
         frame = static_cast<TextFrameHandle>(LLGetNext(sheet->textFrameList, frame)))
        frames += ((*frame)->flags & kFrameFlagSelected) != 0;
    for (auto* element = static_cast<ElementRecord*>(LLFirst(sheet->elementList)); element;
         element = element->next)
        elements += (element->flags & kElementSelected) != 0;
    if (symbols + texts + frames + elements == 0) return;
    SetSheetModifiedStatus(sheet, kSheetReasonForgetUndo | kSheetReasonDrawing);
    TransformDrawingSelection(sheet, Point{-32768, -32768}, transformation);
}

// Can give null when the sheet has no such bar, so callers test the result before setting a
// button.
VXWindowRecordTag* GetDrawingToolsWindow(SheetRecord* sheet, uint16_t tool) {
    if (!sheet) return nullptr;
    if (tool == kDrawToolVoltageLabel || tool == kDrawToolRunAnalysis || tool == kDrawToolGraphSignals)
        return sheet->simulatorTools;
    return sheet->toolPalette;
}

// On activation a redraw is needed only if the window's controls are marked inactive. On
// deactivation the bar keeps its look while a modal window is up, or when it belongs to a sheet
// window and the search window is the active one.
bool NeedActivateInval(VXWindowRecordTag* window, const VXEventRecord* event) {
    if (!window || !event) return false;
    if (event->u.activate.activated) return (window->status() & kVXStatusControlsInactive) != 0;
    if (VXIsModalWindowActive()) return false;
    VXWindowRecordTag* top = VXGetTopParent(window);
    const bool inSheet = top && top->typeID == kSheetWindowKind;
    return !(inSheet && Hooks().searchWindowActive && Hooks().searchWindowActive());
}

void BuildParentChainList(SheetRecord* sheet) {
    VXWindowRecordTag* bar = sheet ? sheet->topToolBar : nullptr;
    if (!bar) return;
    VXSetItemVisible(bar, kTopToolProjectContext, false);
    VXRemoveListItem(bar, kTopToolProjectContext, 0, -1);
    // A node is looked up only when the sheet has both a project and a hierarchy context, so the
    // branch below can rely on the project being set.
    SheetNode* node = sheet->project && sheet->hierarchyContext
                          ? GetSheetNodeWithInstance(sheet->project, sheet->hierarchyContext)
                          : nullptr;
    if (node) {
        // Rows run from the sheet's own node outwards. A node with two ancestors fills rows 0 to
        // 2, the project name becomes row 3, and the count of 4 minus 1 selects that row.
        for (; node; node = GetSheetNodeParent(node)) {
            char name[256];
            GetSheetNodeName(sheet->project, node, name, sizeof name);
            VXAddListItem(bar, kTopToolProjectContext, name, -1);
        }
        char name[kFileSpecNameCapacity];
        GetFileSpecName(&sheet->project->file.spec, name, sizeof name);
        RemoveExtension(kProjectExtension, name);
        VXAddListItem(bar, kTopToolProjectContext, name, -1);
        VXSelectListItem(bar, kTopToolProjectContext, VXCountListItems(bar, kTopToolProjectContext) - 1, true);
        VXSetItemEnabled(bar, kTopToolProjectContext, true);
    } else {
        VXAddListItem(bar, kTopToolProjectContext, "No Project Context", -1);
        VXSelectListItem(bar, kTopToolProjectContext, 0, true);
        VXSetItemEnabled(bar, kTopToolProjectContext, false);
    }
    VXSetItemVisible(bar, kTopToolProjectContext, true);
}

// A tool outside the shortcut groups, or an absent shortcutCount hook, gives a count of 0 and so
// the Empty entry. The result is null when the menu cannot be made.
VXMenuRecord* BuildShortcutMenu(uint16_t tool) {
    VXMenuRecord* menu = VXNewMenu(kShortcutMenuId, "x");
    if (!menu) return nullptr;
    const int32_t group = ShortcutGroup(tool);
    int32_t count = group >= 0 && Hooks().shortcutCount ? Hooks().shortcutCount(group) : 0;
    // The cap keeps commands within the shortcut range: the last possible item has n = 98 and
    // command 1201 + 98 = 1299, which is kLastShortcutCommand.
    if (count > kShortcutMenuLimit) count = kShortcutMenuLimit;
    for (int32_t n = 0; n < count; ++n) {
        char name[256] = "";
        if (Hooks().shortcutName) Hooks().shortcutName(group, n, name, sizeof name);
        VXInsertMenuItem(menu, true, n + 1, uint16_t(kFirstShortcutCommand + n), name);
    }
    if (count <= 0) {
        VXInsertMenuItem(menu, true, 1, kFirstShortcutCommand, "Empty");
        VXSetMenuItemEnabled(menu, true, 1, false);
    }
    return menu;
}

}  // namespace plexa
