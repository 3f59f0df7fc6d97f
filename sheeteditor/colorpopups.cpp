// The colour and line-width popups (see colorpopups.h).
#include "sheeteditor/colorpopups.h"

#include <algorithm>
#include <cstring>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/render.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "platform/input_platform.h"
#include "sheeteditor/elementtools.h"
#include "sheeteditor/pending.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_popups.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Each hook may be missing and is tested before it is called; without getColor the palette falls
// back to BuiltInColor.
ColorPopupHooks gHooks;

// The key code of Shift.
constexpr uint16_t kShiftKeyCode = 56;
constexpr uint32_t kBlinkTicks = 3;
// Theme brushes of the labelled items.
constexpr uint32_t kBrushGround = 0x0E000000, kBrushHighlight = 0x0F000000;
constexpr uint32_t kBrushText = 0x14000000, kBrushHighlightText = 0x10000000;
constexpr uint32_t kBlack = 0x07000000, kWhite = 0x0BFFFFFF;

// The tracking state of one popup.
struct PopupState {
    // Null until MakePopup has created the window; CreateColorPopups goes by it to decide whether
    // to build one.
    VXWindowRecordTag* window = nullptr;
    bool fill = false;
    int32_t chosen = kColorChoiceNone;
    // What the selection had when tracking began; choosing it again changes nothing.
    int32_t current = kColorChoiceNone;
    // The box under the pointer, which the drawing routines read to show it lit.
    int32_t highlight = kColorChoiceNone;
    // Shift was down when the popup finished: the chosen palette entry is edited before it is
    // applied.
    bool customise = false;
};
PopupState gFrame, gFill;

// A window that is neither of the two recorded ones yields its refCon, which must then point to a
// PopupState, as the cast does not check it.
PopupState* StateOf(VXWindowRecordTag* popup) {
    if (popup && popup == gFrame.window) return &gFrame;
    if (popup && popup == gFill.window) return &gFill;
    return popup ? static_cast<PopupState*>(popup->refCon) : nullptr;
}

// The palette of a program without preferences: an even spread of hues and greys.
uint32_t BuiltInColor(int32_t index) {
    // The index is read as three 2-bit levels, red highest. Index 27 is 1, 2, 3 and gives
    // 0x55AAFF; equal levels, as in 0, 21, 42 and 63, give the greys.
    static const uint8_t levels[4] = {0x00, 0x55, 0xAA, 0xFF};
    const int32_t r = (index >> 4) & 3, g = (index >> 2) & 3, b = index & 3;
    return uint32_t(levels[r]) << 16 | uint32_t(levels[g]) << 8 | levels[b];
}

// On false the rectangle is left untouched, so callers must not use it. A null popup is accepted
// and answers false.
bool ItemRect(VXWindowRecordTag* popup, int16_t item, Rect* rect) {
    uint8_t type = 0;
    VXControlRecordTag* control = popup ? VXGetControl(popup, item, &type) : nullptr;
    if (!control) return false;
    VXGetControlRect(control, rect);
    return true;
}

void Paint(const Rect& r, uint32_t color) {
    QZSetColor(nullptr, color, false);
    VXRectDispatch(&r, 1);
}

}  // namespace

void SetColorPopupHooks(const ColorPopupHooks& hooks) { gHooks = hooks; }
const ColorPopupHooks& GetColorPopupHooks() { return gHooks; }

uint32_t GetPaletteColor(int32_t index) {
    // The mask wraps an index outside the palette back into it instead of passing it on; this
    // works only while kPaletteSize is a power of two.
    index &= kPaletteSize - 1;
    return gHooks.getColor ? gHooks.getColor(index) : BuiltInColor(index);
}

// When two entries hold the same colour the lower index is found. A colour that is not in the
// palette gives -1, so no palette box is marked for it.
int32_t FindColorIndex(uint32_t color) {
    for (int32_t i = 0; i < kPaletteSize; ++i)
        if (GetPaletteColor(i) == color) return i;
    return -1;
}

// Several selected elements have no common choice, one selected element answers for itself, and
// with none selected the defaults for new elements answer.
int32_t CalcCurrentColorIndex(const ElementDefaults& defaults, int32_t selectedCount,
                              const ElementDefaults* single, bool fill) {
    if (selectedCount > 1) return kColorChoiceNone;
    const ElementDefaults& e = selectedCount == 1 && single ? *single : defaults;
    // The fill flag is tested before the colour, so an unfilled element that still carries its own
    // fill colour shows as Empty.
    if (fill && !(e.flags & kElementFilled)) return kColorChoiceEmpty;
    const uint16_t own = fill ? kElementOwnFillColor : kElementOwnFrameColor;
    if (e.flags & own) return FindColorIndex(fill ? e.fillColor : e.frameColor);
    return kColorChoiceSymbol;
}

// A choice goes to the selected elements, and only when none of them was updated does it change
// the defaults for new elements. Sheet windows are handled here; other windows go through the
// symbol editor hooks.
void SetSelectionFromChoice(VXWindowRecordTag* window, int32_t what, uint32_t value) {
    VXWindowRecordTag* top = window ? VXGetTopParent(window) : nullptr;
    if (!top) return;
    if (top->typeID == kSheetWindowKind) {
        auto* sheet = static_cast<SheetRecord*>(top->refCon);
        if (!sheet) return;
        if (UpdateSelectedSheetElements(sheet, what, value) > 0) return;
        ElementDefaults d = GetSheetElementDefaults(sheet);
        ApplyChoiceToDefaults(&d, what, value);
        SetSheetElementDefaults(sheet, d);
        return;
    }
    // The same rule as for a sheet; a missing hook counts as nothing updated and leads on to the
    // defaults.
    if (gHooks.updateSymbolEditorElements && gHooks.updateSymbolEditorElements(top, what, value) > 0)
        return;
    // The hook fills in all three, but only the defaults are used here; count and single just
    // satisfy its parameters.
    ElementDefaults d, single;
    int32_t count = 0;
    if (gHooks.symbolEditorSelection && gHooks.symbolEditorSelection(top, &d, &count, &single)) {
        ApplyChoiceToDefaults(&d, what, value);
        if (gHooks.setSymbolEditorDefaults) gHooks.setSymbolEditorDefaults(top, d);
    }
}

// ---- Geometry ----

int32_t CalcColorBoxInItems(const Rect& grid, const Rect& symbolItem, const Rect* emptyItem,
                            int32_t index, Rect* rect) {
    // A labelled item's box is its rectangle inset by 1 with one more unit off the top: 10 to 30
    // vertically becomes 12 to 29.
    const auto labelled = [&](const Rect& item) {
        *rect = item;
        VXInsetRect(rect, 1, 1);
        rect->top = int16_t(rect->top + 1);
        return 1;
    };
    if (index == kColorChoiceSymbol) return labelled(symbolItem);
    if (index == kColorChoiceEmpty) return emptyItem ? labelled(*emptyItem) : 0;
    if (index < 0 || index >= kPaletteSize) return 0;
    // Cells are square and sized from the grid's width alone. With the grid at 0, 0 and 81 wide, c
    // is 10; index 19 is row 2, column 3, so its box runs from 31 to 40 across and 21 to 30 down,
    // 9 units each way, leaving 1 for the grid line.
    const int32_t c = (grid.right - grid.left) / 8;
    const int32_t row = index / 8, column = index % 8;
    const int32_t left = grid.left + 1 + c * column, top = grid.top + 1 + c * row;
    *rect = Rect{int16_t(top), int16_t(left), int16_t(top + c - 1), int16_t(left + c - 1)};
    return 1;
}

int32_t HitTestColorBoxInItems(const Rect& grid, const Rect& symbolItem, const Rect* emptyItem,
                               Point point) {
    if (VXPtInRect(point, &grid)) {
        // The lower limit of 1 prevents a division by zero when the grid is narrower than 8 units.
        const int32_t c = std::max((grid.right - grid.left) / 8, 1);
        const int32_t column = (point.h - grid.left) / c, row = (point.v - grid.top) / c;
        // The width left over after eight cells belongs to none: in a grid 83 wide c is 10, and
        // offsets 80 to 82 give column 8.
        if (column < 0 || column > 7 || row < 0 || row > 7) return -1;
        const int32_t index = row * 8 + column;
        Rect box;
        CalcColorBoxInItems(grid, symbolItem, emptyItem, index, &box);
        // Growing the box by 1 takes in the lines around it; offset 0 is in column 0, but the box
        // itself starts at 1.
        VXInsetRect(&box, -1, -1);
        return VXPtInRect(point, &box) ? index : -1;
    }
    if (VXPtInRect(point, &symbolItem)) return kColorChoiceSymbol;
    if (emptyItem && VXPtInRect(point, emptyItem)) return kColorChoiceEmpty;
    return -1;
}

namespace {
struct PopupItems {
    Rect grid{}, symbol{}, empty{};
    bool hasEmpty = false;
};
bool ItemsOf(VXWindowRecordTag* popup, PopupItems* items) {
    if (!ItemRect(popup, kColorGridItem, &items->grid)) return false;
    if (!ItemRect(popup, kSymbolColorItem, &items->symbol)) return false;
    const PopupState* state = StateOf(popup);
    // The fill test comes first because MakePopup removes the Empty item from the frame popup;
    // there, hasEmpty stays false and the geometry gets a null rectangle.
    items->hasEmpty = state && state->fill && ItemRect(popup, kEmptyColorItem, &items->empty);
    return true;
}
}  // namespace

int32_t CalcColorBoxFromIndex(VXWindowRecordTag* popup, int32_t index, Rect* rect) {
    PopupItems items;
    if (!ItemsOf(popup, &items)) return 0;
    return CalcColorBoxInItems(items.grid, items.symbol, items.hasEmpty ? &items.empty : nullptr,
                               index, rect);
}

int32_t HitTestColorBox(VXWindowRecordTag* popup, Point point) {
    PopupItems items;
    if (!ItemsOf(popup, &items)) return -1;
    return HitTestColorBoxInItems(items.grid, items.symbol,
                                  items.hasEmpty ? &items.empty : nullptr, point);
}

void InvalColorSelectionBox(VXWindowRecordTag* popup, int32_t index) {
    Rect box;
    if (!CalcColorBoxFromIndex(popup, index, &box)) return;
    // The highlight frame is drawn 1 unit outside the box, so the invalid area reaches beyond it;
    // otherwise traces of the old frame would stay.
    VXInsetRect(&box, -2, -2);
    VXInvalRect(popup, &box);
}

int32_t GetColorPopupHighlight(VXWindowRecordTag* popup) {
    const PopupState* state = StateOf(popup);
    return state ? state->highlight : kColorChoiceNone;
}

void SetColorPopupHighlight(VXWindowRecordTag* popup, int32_t index) {
    PopupState* state = StateOf(popup);
    // Moving within one box ends here, so it causes no redrawing.
    if (!state || state->highlight == index) return;
    // The old box is invalidated before the field changes, as its index is lost afterwards; the
    // new one follows, and the next update draws both from the new value.
    InvalColorSelectionBox(popup, state->highlight);
    state->highlight = index;
    InvalColorSelectionBox(popup, index);
}

// ---- Drawing ----

void DrawColorGrid(VXWindowRecordTag* popup, int16_t item) {
    Rect grid;
    if (!ItemRect(popup, item, &grid)) return;
    const int32_t c = std::max((grid.right - grid.left) / 8, 1);
    VXPenNormal();
    QZSetColor(nullptr, kBlack, false);
    // Nine lines each way bound the eight cells. They end at 8 * c rather than at the item's edge,
    // so a remainder in the width stays blank.
    for (int32_t i = 0; i <= 8; ++i) {
        VXMoveTo(grid.left + c * i, grid.top);
        VXLineTo(int16_t(grid.left + c * i), int16_t(grid.top + 8 * c));
        VXMoveTo(grid.left, grid.top + c * i);
        VXLineTo(int16_t(grid.left + 8 * c), int16_t(grid.top + c * i));
    }
    // Only the grid is filled in: palette indexes do not use the symbol rectangle, which therefore
    // stays empty.
    PopupItems items;
    items.grid = grid;
    for (int32_t index = 0; index < kPaletteSize; ++index) {
        Rect box;
        CalcColorBoxInItems(grid, items.symbol, nullptr, index, &box);
        // Only the low 24 bits are painted, which keeps a top byte like that of the theme brushes
        // out of a palette colour.
        Paint(box, GetPaletteColor(index) & 0xFFFFFF);
    }
    // The highlight comes after all the boxes because its frame lies on the grid lines around the
    // box.
    const int32_t highlight = GetColorPopupHighlight(popup);
    if (highlight >= 0 && highlight < kPaletteSize) {
        Rect box;
        CalcColorBoxInItems(grid, items.symbol, nullptr, highlight, &box);
        VXInsetRect(&box, -1, -1);
        QZSetColor(nullptr, kWhite, false);
        VXFrameRect(&box);
    }
}

void DrawLabeledColor(VXWindowRecordTag* popup, int16_t item) {
    Rect r;
    if (!ItemRect(popup, item, &r)) return;
    r.top = int16_t(r.top + 1);
    const int32_t index = item == kSymbolColorItem ? kColorChoiceSymbol : kColorChoiceEmpty;
    const bool lit = GetColorPopupHighlight(popup) == index;
    Paint(r, lit ? kBrushHighlight : kBrushGround);
    Rect inner = r;
    VXInsetRect(&inner, 4, 4);
    // The sample square at the left of the label.
    const int16_t side = int16_t(std::max(inner.bottom - inner.top, 1));
    // With the item from 10 to 30 vertically, the top moves to 11 and the inset leaves 15 to 26,
    // so the sample is 11 units square and the label, 15 to the right, clears it by 4.
    const Rect sample{inner.top, inner.left, int16_t(inner.top + side), int16_t(inner.left + side)};
    if (item == kSymbolColorItem) {
        // The symbol colour is shown as a filled square; Empty gets just an outline in the text
        // colour.
        Set_Fore_Color(kColorIndexGraphics);
        VXRectDispatch(&sample, 1);
    } else {
        QZSetColor(nullptr, lit ? kBrushHighlightText : kBrushText, false);
        VXFrameRect(&sample);
    }
    // The colour is set again for the label, since the symbol branch has left the graphics colour
    // in place.
    QZSetColor(nullptr, lit ? kBrushHighlightText : kBrushText, false);
    VXSetUIFont(5);
    const char* label = item == kSymbolColorItem ? "Symbol Color" : "Empty";
    VXMoveTo(inner.left + 15, inner.bottom - 2);
    VXDrawTextWithEncoding(label, int32_t(std::strlen(label)), kEncodingUTF8);
}

// ---- The windows ----

int32_t ColorPopupWindowHandler(VXWindowRecordTag* popup, VXEventRecord* event) {
    if (event->kind != kVXCreateEvent) return VXDefaultEventHandler(popup, event);
    return VXDefaultEventHandler(popup, event);
}

namespace {
VXWindowRecordTag* MakePopup(PopupState* state, bool fill) {
    // A provisional size; the window is fitted to its items once the template's controls are
    // loaded.
    const Rect rect{0, 0, 40, 40};
    state->fill = fill;
    VXWindowRecordTag* w = VXCreateWindow(kVXWindowPopup, 2, 0, 0, 0, 0, &rect, "", 0, state,
                                          ColorPopupWindowHandler);
    if (!w) return nullptr;
    // Recorded before the controls are loaded, so that StateOf finds the state by window from here
    // on.
    state->window = w;
    (void)VXLoadControls(w, kColorPopupTemplate, 0, 0, 0);  // it answers the focus item
    Rect grid;
    // A popup without its grid is useless, so the window is destroyed and the field cleared, and a
    // later call can try again.
    if (!ItemRect(w, kColorGridItem, &grid)) {
        VXDestroyWindow(w);
        state->window = nullptr;
        return nullptr;
    }
    VXSetUserItemProcWithInset(w, kColorGridItem, DrawColorGrid, 0);
    VXSetUserItemProcWithInset(w, kSymbolColorItem, DrawLabeledColor, 0);
    // Both popups load the same template; a frame cannot be empty, so the frame popup drops that
    // item.
    if (fill)
        VXSetUserItemProcWithInset(w, kEmptyColorItem, DrawLabeledColor, 0);
    else
        VXDestroyControl(w, kEmptyColorItem);
    Rect last;
    // The lowest item kept sets the size, with a margin of 2: an item ending at 150 down gives a
    // window 152 high.
    if (ItemRect(w, fill ? kEmptyColorItem : kSymbolColorItem, &last)) {
        Rect position;
        VXGetWindowPosition(w, &position);
        position.bottom = int16_t(position.top + last.bottom + 2);
        position.right = int16_t(position.left + last.right + 2);
        VXSetWindowPosition(w, &position);
    }
    return w;
}
}  // namespace

// Windows that exist are kept, so repeated calls are cheap, and after a failure only the missing
// one is built.
bool CreateColorPopups() {
    if (!gFrame.window && !MakePopup(&gFrame, false)) return false;
    if (!gFill.window && !MakePopup(&gFill, true)) return false;
    return true;
}

// Resetting the whole state clears the window pointer too, so the next GetColorPopup builds the
// popups anew.
void DisposeColorPopups() {
    for (PopupState* s : {&gFrame, &gFill}) {
        if (s->window) VXDestroyWindow(s->window);
        *s = PopupState{};
    }
}

// Both popups are needed for success: if one cannot be made, the answer is null even for the
// other.
VXWindowRecordTag* GetColorPopup(bool fill) {
    if (!CreateColorPopups()) return nullptr;
    return fill ? gFill.window : gFrame.window;
}

uint32_t ColorPopupHook(VXWindowRecordTag* popup, int32_t message, VXEventRecord*, int32_t inside,
                        Point where, void*) {
    PopupState* state = StateOf(popup);
    if (!state) return 0;
    switch (message) {
        case kVXPopupEntered:
        case kVXPopupMoved:
        case kVXPopupLeft:
            // Leaving the popup, or a position not reported as inside, clears the highlight, so
            // finishing there chooses nothing.
            SetColorPopupHighlight(popup, message != kVXPopupLeft && inside == 1
                                              ? HitTestColorBox(popup, where)
                                              : kColorChoiceNone);
            break;
        case kVXPopupFinish: {
            // Shift is read before the blinking, so letting go of it during the delays does not
            // matter.
            state->customise = PlatformIsKeyDown(kShiftKeyCode);
            // The choice is saved first because the blinking changes the highlight.
            state->chosen = state->highlight;
            // The chosen box blinks: off, on, off, on.
            for (int i = 0; i < 4 && state->chosen != kColorChoiceNone; ++i) {
                SetColorPopupHighlight(popup, i % 2 ? state->chosen : kColorChoiceNone);
                // The redraw is forced at each step; left to a later update, the steps would merge
                // and no blink would show.
                VXUpdateWindow(popup);
                VXDelay(kBlinkTicks);
            }
            // The unsigned answer is cast back to int32_t in TrackColorPopup, so a negative choice
            // survives the trip.
            return uint32_t(state->chosen);
        }
        case kVXPopupCancel:
            state->chosen = kColorChoiceNone;
            return uint32_t(kColorChoiceNone);
        default: break;
    }
    return 0;
}

// Runs one popup from start to finish: it works out the current choice, tracks the pointer, edits
// the palette entry if Shift was held, and applies a choice that differs from the current one.
void TrackColorPopup(VXWindowRecordTag* window, const Rect* button, bool fill) {
    VXWindowRecordTag* popup = GetColorPopup(fill);
    if (!popup || !window || !button) return;
    PopupState* state = StateOf(popup);
    // The current index from the selection.
    VXWindowRecordTag* top = VXGetTopParent(window);
    ElementDefaults defaults, single;
    int32_t count = 0;
    if (top && top->typeID == kSheetWindowKind) {
        auto* sheet = static_cast<SheetRecord*>(top->refCon);
        defaults = GetSheetElementDefaults(sheet);
        count = sheet ? SelectedElementStyle(sheet->elementList, &single) : 0;
    } else if (gHooks.symbolEditorSelection) {
        (void)gHooks.symbolEditorSelection(top, &defaults, &count, &single);  // none: defaults
    }
    state->current = CalcCurrentColorIndex(defaults, count, &single, fill);
    // The popup opens with the current choice lit. The state outlives each run, so the results of
    // the last one are cleared as well.
    state->highlight = state->current;
    state->chosen = kColorChoiceNone;
    state->customise = false;
    // The popup opens 1 unit below the button, aligned with its left edge; the point is then
    // converted out of the window's coordinates.
    Point at{int16_t(button->bottom + 1), button->left};
    VXTranslatePoints(window, nullptr, &at, 1);
    const auto answer = int32_t(VXTrackPopupWindow(popup, window, at, 0, ColorPopupHook, state));
    int32_t choice = answer;
    // Negative answers are dropped first, so the two labelled choices must be non-negative values
    // to get through.
    if (choice < 0 || (choice >= kPaletteSize && choice != kColorChoiceSymbol &&
                       choice != kColorChoiceEmpty))
        return;
    // Only palette entries can be edited; Shift has no effect on Symbol Color or Empty. Cancelling
    // the dialog leaves both palette and selection as they were.
    if (choice < kPaletteSize && state->customise) {
        uint32_t colour = GetPaletteColor(choice);
        if (!VXChooseColorDialog("Customize Color", &colour)) return;
        if (gHooks.setColor) gHooks.setColor(choice, colour);
        state->current = kColorChoiceNone;  // a changed entry is a new choice
    }
    // Had the current choice not been reset above, editing the box already in use would end here
    // and the selection would keep the old colour.
    if (choice == state->current) return;
    // For Empty this value has no meaning, and the fill branch below does not use it.
    const uint32_t value = choice == kColorChoiceSymbol ? kNoOwnColor : GetPaletteColor(choice);
    if (fill) {
        // The fill is switched on or off first, and a colour follows only when there is a fill to
        // carry it.
        SetSelectionFromChoice(window, kChoiceFill, choice != kColorChoiceEmpty ? 1 : 0);
        if (choice != kColorChoiceEmpty) SetSelectionFromChoice(window, kChoiceFillColor, value);
    } else {
        SetSelectionFromChoice(window, kChoiceFrameColor, value);
    }
}

void TrackLineWidthPopup(VXWindowRecordTag* window, const Rect* button, VXEventRecord*,
                         int32_t currentWidth) {
    if (!window || !button) return;
    VXMenuRecord* menu = VXNewMenu(kLineWidthMenuId, "widths");
    if (!menu) return;
    for (int32_t width = 1; width <= 4; ++width) {
        const char text[2] = {char('0' + width), 0};
        VXInsertMenuItem(menu, true, width, uint16_t(width), text);
        // A currentWidth outside 1 to 4 leaves every item unchecked.
        if (width == currentWidth) VXSetMenuItemChecked(menu, true, width, true);
    }
    const Point at{int16_t(button->bottom + 1), button->left};
    // Each item's tag is its width; 0 when nothing was chosen.
    const uint16_t width = VXPopupMenuClick(window, at, 0, false, menu, true, 0);
    // An answer of 0 falls outside the range, so dismissing the menu changes nothing; the menu is
    // destroyed either way.
    if (width >= 1 && width <= 4) SetSelectionFromChoice(window, kChoiceWidth, width);
    VXDestroyMenuEx(menu, true);
}

}  // namespace plexa
