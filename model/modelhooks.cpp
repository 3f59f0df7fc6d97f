// The model's window and hooks; see modelhooks.h.
#include "model/modelhooks.h"

#include "foundation/geometry.h"
#include "graphics/colors.h"
#include "graphics/grafprocs.h"
#include "graphics/offscreen.h"
#include "model/sheetrecord.h"

namespace plexa {

namespace {
// One record shared by the calls below. Its pointers start null, so each call tests its own hook
// first.
ModelHooks gHooks;
// What an invalidated sheet area is grown by: the size of a selection handle.
constexpr int16_t kSheetViewHandleSize = 4;
}  // namespace

// Replaces the whole record: a hook left out of the argument becomes null, so change a single hook
// in a copy of GetModelHooks().
void SetModelHooks(const ModelHooks& hooks) { gHooks = hooks; }
const ModelHooks& GetModelHooks() { return gHooks; }

void ChangedPreferences(uint32_t mask) {
    if (gHooks.changedPreferences) gHooks.changedPreferences(mask);
}

void CollectUndoSheetTextAltRef(SheetRecord* sheet, TextRecord* text, int64_t oldOwner) {
    if (gHooks.collectTextOwnerChange) gHooks.collectTextOwnerChange(sheet, text, oldOwner);
}

void DrawJunctionDot(Point pt, int32_t mode) {
    if (gHooks.drawJunctionDot) gHooks.drawJunctionDot(pt, mode);
    else DrawSquareJunctionDot(pt, mode);
}

void DrawSquareJunctionDot(Point pt, int32_t) {
    Rect dot;
    // Adding 3 after subtracting 2 makes the sides 5 and keeps the point in the middle: h = 10
    // gives 8 to 13.
    VXSetRect(&dot, int16_t(pt.h - 2), int16_t(pt.v - 2), int16_t(pt.h + 3), int16_t(pt.v + 3));
    VXRectDispatch(&dot, 1);
}

void InvalSheetView(SheetRecord* sheet, const Rect* area) {
    if (!sheet || !area) return;
    // The hook gets the area as passed, not yet grown.
    if (gHooks.invalSheetView) {
        gHooks.invalSheetView(sheet, area);
        return;
    }
    if (!sheet->window) return;
    Rect grown = *area;
    // A negative inset grows the copy: sides at 10 and 30 become 6 and 34, and the caller's
    // rectangle stays as it was.
    VXInsetRect(&grown, -kSheetViewHandleSize, -kSheetViewHandleSize);
    VXInvalTargetRect(sheet->window, &grown);
}

void GetProjectSignalScope(ProjectRecord* project, int32_t* portLevel, bool* breakOutsGlobal) {
    // The locals hold the defaults and give the hook valid pointers even when the caller passes
    // null for a result.
    int32_t level = 1;
    bool global = false;
    if (project && gHooks.projectSignalScope) gHooks.projectSignalScope(project, &level, &global);
    if (portLevel) *portLevel = level;
    if (breakOutsGlobal) *breakOutsGlobal = global;
}

SheetRecord* WindowToDrawing(VXWindowRecordTag* window) {
    return window && gHooks.windowSheet ? gHooks.windowSheet(window) : nullptr;
}

VXGrafState* WindowGrafState(VXWindowRecordTag* window) {
    return window ? VXGrafStateOfTarget(window) : VXGetMeasuringState();
}

}  // namespace plexa
