// Selection queries, the selection region, hit tests and the item modifiers (handles) of a sheet.
#include "sheeteditor/sheetselect.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/hittest.h"
#include "graphics/regions.h"
#include "model/busses.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/sheetindex.h"
#include "model/sheetselected.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/symbolimage.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

using ModifierStore = std::vector<ItemModifier>;

// The sheet holds its handles behind an untyped pointer; it is null until SetupModifier makes the
// list, so callers check it before using the result.
ModifierStore* Store(const SheetRecord* sheet) { return static_cast<ModifierStore*>(sheet->modifiers); }

// Insetting by a negative amount moves all four edges outwards; a negative by shrinks the
// rectangle instead, which FirstTextAt uses.
void Grow(Rect* r, int16_t by) { VXInsetRect(r, int16_t(-by), int16_t(-by)); }

// Empty rectangles add nothing, and an empty accumulator is replaced rather than joined, so a
// start value of 0,0,0,0 can't stretch the result to the sheet's origin.
void AddBounds(Rect* into, const Rect& r) {
    if (VXEmptyRect(&r)) return;
    if (VXEmptyRect(into)) *into = r;
    else VXUnionRect(into, &r, into);
}

// The corners always get handles; a side gets a middle handle only when it is long enough to keep
// it apart from the corners. The width decides for top and bottom, the height for left and right.
// A wide enough side from 10 to 31 gets its middle at 20.
void FrameHandles(SheetRecord* sheet, const Rect& r) {
    SetupModifier(sheet, kModTopLeft, r.left, r.top);
    SetupModifier(sheet, kModTopRight, r.right, r.top);
    SetupModifier(sheet, kModBottomLeft, r.left, r.bottom);
    SetupModifier(sheet, kModBottomRight, r.right, r.bottom);
    if (r.right - r.left >= kModMiddleMinimum) {
        const int32_t h = r.left + (r.right - r.left) / 2;
        SetupModifier(sheet, kModTop, h, r.top);
        SetupModifier(sheet, kModBottom, h, r.bottom);
    }
    if (r.bottom - r.top >= kModMiddleMinimum) {
        const int32_t v = r.top + (r.bottom - r.top) / 2;
        SetupModifier(sheet, kModLeft, r.left, v);
        SetupModifier(sheet, kModRight, r.right, v);
    }
}

// The box of a handle of box size s.
Rect ModifierBox(const ItemModifier& m, int32_t s) {
    // An odd size centres the box on the handle: size 7 at v 100 spans 97 to 104, which covers 97
    // to 103. With an even size the extra unit falls above and to the left.
    const int32_t half = s / 2;
    return Rect{int16_t(m.v - half), int16_t(m.h - half), int16_t(m.v - half + s), int16_t(m.h - half + s)};
}

// Whether the point lies in the rectangle, bottom and right edges included.
bool Contains(const Rect& r, Point p) {
    return p.v >= r.top && p.v <= r.bottom && p.h >= r.left && p.h <= r.right;
}

// Half-open, unlike Contains: in a span from 10 to 20, 19 is inside and 20 is not, so of two
// rectangles sharing an edge only one holds a point on it.
bool Inside(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// What is selected, counted by kind, with the single item of each kind.
struct SelectionCounts {
    // Each pointer is null unless exactly one item of its kind is selected; test the count before
    // using it.
    SymbolRecord* symbol;
    TextRecord* text;
    TextFrameHandle frame;
    ElementRecord* element;
    int32_t symbols, texts, frames, elements;
};

// Passes an address for all eight results, so no kind is skipped and no field stays unset.
SelectionCounts Summarize(SheetRecord* sheet) {
    SelectionCounts m;
    GetSheetSelection(sheet, &m.symbol, &m.symbols, &m.text, &m.texts, &m.frame, &m.frames, &m.element,
                      &m.elements);
    return m;
}

}  // namespace

// The arc handles measure start and end on the oval that e->rect frames, so that rectangle can be
// larger than the visible arc. The size handles go around the arc's minimum bounds instead.
Rect ElementFrame(const ElementRecord* e) {
    if (e->kind == kElementArc) {
        Rect r;
        GetMinimumArcBounds(e, &r);
        return r;
    }
    return e->rect;
}

// Relies on the text frame and sheet symbol handle ids forming one run with no element id inside
// it; a new id must be placed with this test in mind.
bool IsElementModifierId(int32_t id) { return id < kModTextFrameSize || id > kModSheetSymbolSize; }

// ---- Selection queries ----

void GetSheetSelection(SheetRecord* sheet, SymbolRecord** symbol, int32_t* symbolCount,
                       TextRecord** text, int32_t* textCount, TextFrameHandle* frame,
                       int32_t* frameCount, ElementRecord** element, int32_t* elementCount) {
    // One list serves all four kinds in turn, so a count is right only because each query replaces
    // what the list held.
    std::vector<void*> items;
    // The count of the kind's selected items, and the item when it is the only one.
    const auto take = [&](SheetItemKind kind, auto** only, int32_t* count) {
        // A kind is reported only when both its pointers are given; otherwise neither is written.
        if (!only || !count) return;
        SheetSelectedItemsOf(sheet, kind, &items);
        *count = int32_t(items.size());
        *only = items.size() == 1 ? static_cast<std::remove_pointer_t<decltype(only)>>(items[0]) : nullptr;
    };
    take(SheetItemKind::kSymbol, symbol, symbolCount);
    take(SheetItemKind::kText, text, textCount);
    take(SheetItemKind::kTextFrame, frame, frameCount);
    take(SheetItemKind::kElement, element, elementCount);
}

// Finds the signals through the sheet's record of selected items, so it must run before
// ForgetSheetSelectedItems drops that record.
void ClearSignalTerminalSelections(SheetRecord* sheet) {
    std::vector<void*> signals;
    SheetSelectedItemsOf(sheet, SheetItemKind::kSignal, &signals);
    for (void* item : signals) {
        auto s = static_cast<SignalHandle>(item);
        SignalPinEntry* pins = SignalPins(s);
        for (int32_t i = 0; i < (*s)->pinCount; ++i) pins[i].flags &= uint8_t(~kPinEntrySelected);
    }
}

// Works like ClearSignalTerminalSelections, and has to come before the selected busses are
// forgotten for the same reason.
void ClearBussTerminalSelections(SheetRecord* sheet) {
    std::vector<void*> busses;
    SheetSelectedItemsOf(sheet, SheetItemKind::kBuss, &busses);
    for (void* item : busses) {
        auto b = static_cast<BussHandle>(item);
        BussTerminal* terminals = BussTerminals(b);
        for (int32_t i = 0; i < (*b)->terminalCount; ++i) terminals[i].flags &= uint8_t(~0x01);
    }
}

// Deselects everything and reports the area to redraw. Without a window no area is measured, so
// cleared comes back empty although the selection is gone.
void ClearDrawingSelection(SheetRecord* sheet, Rect* cleared) {
    if (cleared) VXSetEmptyRect(cleared);
    if (!sheet) return;
    Rect area;
    VXSetEmptyRect(&area);
    const bool window = sheet->window != nullptr;
    // Measured first, while the selected items can still be found; after the steps below their
    // bounds could no longer be collected.
    if (window) CalcSheetHiliteBounds(sheet, &area);
    std::vector<void*> items;
    SheetSelectedItemsOf(sheet, SheetItemKind::kSymbol, &items);
    for (void* s : items) static_cast<SymbolRecord*>(s)->flags &= ~kSymbolFlagSelected;
    SheetSelectedItemsOf(sheet, SheetItemKind::kText, &items);
    for (void* t : items) static_cast<TextRecord*>(t)->flags &= uint16_t(~kTextFlagSelected);
    SheetSelectedItemsOf(sheet, SheetItemKind::kTextFrame, &items);
    for (void* f : items) (*static_cast<TextFrameHandle>(f))->flags &= uint16_t(~kFrameFlagSelected);
    SheetSelectedItemsOf(sheet, SheetItemKind::kElement, &items);
    for (void* e : items) static_cast<ElementRecord*>(e)->flags &= uint16_t(~kElementSelected);
    if (sheet->selectionRegion) VXSetEmptyRgn(sheet->selectionRegion);
    ClearSignalHilite(sheet, window ? &area : nullptr);
    ClearBussHilite(sheet, window ? &area : nullptr);
    ClearSignalTerminalSelections(sheet);
    ClearBussTerminalSelections(sheet);
    // Must follow the loops and the terminal clearing above, which find their items through these
    // records.
    for (int32_t kind = 0; kind < kSheetItemKinds; ++kind) ForgetSheetSelectedItems(sheet, SheetItemKind(kind));
    ClearSheetModifiers(sheet);
    if (window && !VXEmptyRect(&area)) InvalSheetView(sheet, &area);
    if (cleared) *cleared = area;
}

void GetSelectedSymbolBounds(SheetRecord* sheet, const SymbolRecord* symbol, Rect* bounds) {
    GetSymbolInstanceBounds(sheet, symbol, 0, bounds);
}

// Makes the handles for a selection of exactly one sheet symbol, text frame or element. Any other
// selection, such as a plain symbol, a text or several items, ends with no handles and an empty
// rect.
void CalcSheetSelection(SheetRecord* sheet, Rect* rect) {
    ClearSheetModifiers(sheet);
    sheet->selectedElement = nullptr;
    if (rect) VXSetEmptyRect(rect);
    // A selected bus line or signal wire counts as part of the selection, so even a single other
    // item then gets no handles.
    if (GetSelectedBussLine(sheet, nullptr) || GetSelectedSignalWire(sheet, nullptr)) return;
    const SelectionCounts m = Summarize(sheet);
    SymbolRecord* symbol = m.symbol;
    TextFrameHandle frame = m.frame;
    ElementRecord* element = m.element;
    const int32_t symbols = m.symbols, texts = m.texts, frames = m.frames, elements = m.elements;
    Rect r;
    VXSetEmptyRect(&r);
    if (symbols == 1 && texts + frames + elements == 0 && (symbol->flags & kSymbolFlagSheet)) {
        // Set after the ClearSheetModifiers call above, which resets this field; clearing later
        // would lose the symbol being resized.
        SheetEditStateOf(sheet)->resizeSheetSymbol = symbol;
        Point corner;
        GetSheetSymbolSizePoint(symbol, &corner);
        SetupModifier(sheet, kModSheetSymbolSize, corner.h, corner.v);
        GetSymbolInstanceBounds(sheet, symbol, 0, &r);
    } else if (frames == 1 && symbols + texts + elements == 0) {
        SheetEditStateOf(sheet)->resizeFrame = frame;
        Point corner;
        GetTextFrameSizePoint(frame, &corner);
        SetupModifier(sheet, kModTextFrameSize, corner.h, corner.v);
        r = (*frame)->bounds;
    } else if (elements == 1 && symbols + texts + frames == 0) {
        sheet->selectedElement = element;
        // Clears the handles once more before making its own, but leaves selectedElement alone, so
        // that field can be set first.
        CalcSheetElementModifiers(sheet, element);
        r = element->bounds;
    } else {
        return;
    }
    if (rect) {
        // Leaves a margin of 4 around the item for its handles: bounds from 10 to 20 are reported
        // as 6 to 24.
        Grow(&r, 4);
        *rect = r;
    }
}

// Given a symbol, tests only that it is a sheet symbol; given null, takes the selected one and
// requires that nothing else is selected, wires and bus lines included. Returns 0 before touching
// the present handles when it can't proceed.
int32_t SetupSymbolResize(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!symbol) {
        const SelectionCounts m = Summarize(sheet);
        if (m.texts + m.frames + m.elements || m.symbols != 1 || !(m.symbol->flags & kSymbolFlagSheet)) return 0;
        if (GetSelectedBussLine(sheet, nullptr) || GetSelectedSignalWire(sheet, nullptr)) return 0;
        symbol = m.symbol;
    }
    if (!(symbol->flags & kSymbolFlagSheet)) return 0;
    ClearSheetModifiers(sheet);
    Point corner;
    GetSheetSymbolSizePoint(symbol, &corner);
    SetupModifier(sheet, kModSheetSymbolSize, corner.h, corner.v);
    SheetEditStateOf(sheet)->resizeSheetSymbol = symbol;
    return 1;
}

// Null means the single selected frame. Returns 0 and keeps the present handles if symbols, texts
// or elements are selected too, or if the number of frames isn't one.
int32_t SetupTextFrameResize(SheetRecord* sheet, TextFrameHandle frame) {
    if (!frame) {
        const SelectionCounts m = Summarize(sheet);
        if (m.symbols + m.texts + m.elements || m.frames != 1) return 0;
        frame = m.frame;
    }
    ClearSheetModifiers(sheet);
    Point corner;
    GetTextFrameSizePoint(frame, &corner);
    SetupModifier(sheet, kModTextFrameSize, corner.h, corner.v);
    SheetEditStateOf(sheet)->resizeFrame = frame;
    return 1;
}

// Null means the single selected element. With symbols, texts or frames selected, the handles and
// selectedElement stay as they were.
int32_t SetupElementResize(SheetRecord* sheet, ElementRecord* element) {
    if (!element) {
        const SelectionCounts m = Summarize(sheet);
        if (m.symbols + m.texts + m.frames) return 0;
        element = m.element;
        // Also null when several elements are selected. Unlike the return above, this one drops
        // the old handles and selectedElement.
        if (!element) {
            sheet->selectedElement = nullptr;
            ClearSheetModifiers(sheet);
            return 0;
        }
    }
    sheet->selectedElement = element;
    CalcSheetElementModifiers(sheet, element);
    return 1;
}

// ---- The selection region ----

void SelectionRgnAdd(VXRgn* region, const Rect* rect) {
    // Empty rectangles are skipped; the others are widened to the region's 32-bit form, with the
    // fields in the order top, left, bottom, right.
    if (!region || VXEmptyRect(rect)) return;
    const LRect r{rect->top, rect->left, rect->bottom, rect->right};
    VXAddRectToRgn(region, &r);
}

// Takes out the whole rectangle, including any part that another added rectangle covers too;
// BuildDrawingSelectRgn makes the region afresh from all selected items.
void SelectionRgnRemove(VXRgn* region, const Rect* rect) {
    if (!region || VXEmptyRect(rect)) return;
    const LRect r{rect->top, rect->left, rect->bottom, rect->right};
    VXSubtractRectFromRgn(region, &r);
}

namespace {

// The one walk behind the region, the highlight bounds and the callback enumeration, so all three
// agree on what belongs to the selection. Empty bounds are passed on as well; it is up to f to
// skip them.
template <class F>
void EnumSelectedBounds(SheetRecord* sheet, F&& f) {
    std::vector<void*> items;
    SheetSelectedItemsOf(sheet, SheetItemKind::kSymbol, &items);
    for (void* s : items) {
        Rect r;
        GetSelectedSymbolBounds(sheet, static_cast<SymbolRecord*>(s), &r);
        f(r);
    }
    SheetSelectedItemsOf(sheet, SheetItemKind::kElement, &items);
    for (void* e : items) f(static_cast<ElementRecord*>(e)->bounds);
    SheetSelectedItemsOf(sheet, SheetItemKind::kText, &items);
    for (void* t : items) f(static_cast<TextRecord*>(t)->bounds);
    SheetSelectedItemsOf(sheet, SheetItemKind::kTextFrame, &items);
    for (void* fr : items) f((*static_cast<TextFrameHandle>(fr))->bounds);
}

// Every selected item's bounds, in the order symbols, elements, texts, frames.
}  // namespace

// The rectangle handed to proc may be a temporary, so proc must copy it if it needs it after
// returning.
void EnumSheetSelectionRects(SheetRecord* sheet, SelectionRectProc proc, void* data) {
    EnumSelectedBounds(sheet, [&](const Rect& r) { proc(sheet, &r, data); });
}

// The result tells whether anything is selected, not whether rect has an area: a selected item
// with empty bounds gives 1 and an empty rect.
int32_t CalcSheetHiliteBounds(SheetRecord* sheet, Rect* rect) {
    VXSetEmptyRect(rect);
    bool any = false;
    EnumSelectedBounds(sheet, [&](const Rect& r) {
        any = true;
        AddBounds(rect, r);
    });
    return any ? 1 : 0;
}

// For callers that need only the region; with no region there is nothing to do, not even the
// bounds.
void BuildDrawingSelectRgn(SheetRecord* sheet) {
    if (!sheet->selectionRegion) return;
    Rect hilite;
    (void)BuildDrawingSelectRgn(sheet, &hilite);
}

int32_t BuildDrawingSelectRgn(SheetRecord* sheet, Rect* hilite) {
    // Without a region the caller still gets the same bounds and result, just with no region to
    // fill.
    if (!sheet->selectionRegion) return CalcSheetHiliteBounds(sheet, hilite);
    VXSetEmptyRgn(sheet->selectionRegion);
    VXSetEmptyRect(hilite);
    bool any = false;
    // The bounds joined in one sweep rather than one by one.
    std::vector<LRect> rects;
    EnumSelectedBounds(sheet, [&](const Rect& r) {
        // Set before the empty test, so an item with empty bounds still counts as selected, as in
        // CalcSheetHiliteBounds.
        any = true;
        if (VXEmptyRect(&r)) return;
        rects.push_back(LRect{r.top, r.left, r.bottom, r.right});
        AddBounds(hilite, r);
    });
    VXAddRectsToRgn(sheet->selectionRegion, rects.data(), rects.size());
    return any ? 1 : 0;
}

// ---- Handles ----

void SetupModifier(SheetRecord* sheet, int32_t id, int32_t h, int32_t v) {
    // The list is made with the first handle, and modifierCount is kept equal to its size.
    // Positions are stored in 16 bits, v before h. Adding a handle may move the list, so a pointer
    // from SheetModifiers doesn't outlast this call.
    if (!sheet->modifiers) sheet->modifiers = new ModifierStore();
    Store(sheet)->push_back(ItemModifier{int16_t(v), int16_t(h), uint16_t(id)});
    sheet->modifierCount = int32_t(Store(sheet)->size());
}

// Safe to call with no handles, since deleting null does nothing. It resets the resize targets
// too, so callers name their target after this call. It doesn't touch selectedElement; callers
// that want it gone clear it themselves.
void ClearSheetModifiers(SheetRecord* sheet) {
    if (!sheet) return;
    delete Store(sheet);
    sheet->modifiers = nullptr;
    sheet->modifierCount = 0;
    // The items the resize handles name go with the handles (of this sheet only).
    if (SheetEditState* state = sheet->editState) {
        state->resizeFrame = nullptr;
        state->resizeSheetSymbol = nullptr;
    }
}

int32_t CountSheetModifiers(const SheetRecord* sheet) { return sheet->modifiers ? sheet->modifierCount : 0; }

// The pointer is good until the next SetupModifier or ClearSheetModifiers; CountSheetModifiers
// gives the number of entries.
const ItemModifier* SheetModifiers(const SheetRecord* sheet) {
    return sheet->modifiers ? Store(sheet)->data() : nullptr;
}

void CalcSheetElementModifiers(SheetRecord* sheet, ElementRecord* e) {
    ClearSheetModifiers(sheet);
    if (!e) return;
    // This flag switches from handles that size the element to handles that change its shape: an
    // arrow's barb, a round rectangle's corner, an arc's ends or a polygon's vertices. Lines,
    // rectangles, ovals and images ignore it.
    const bool reshape = e->flags & 0x0002;
    switch (e->kind) {
        case kElementLine:
            SetupModifier(sheet, kModLineStart, e->points.point1.h, e->points.point1.v);
            SetupModifier(sheet, kModLineEnd, e->points.point2.h, e->points.point2.v);
            break;
        case kElementArrow:
            if (!reshape) {
                SetupModifier(sheet, kModLineStart, e->points.point1.h, e->points.point1.v);
                SetupModifier(sheet, kModLineEnd, e->points.point2.h, e->points.point2.v);
            } else {
                const auto* arrow = ElementAs<ArrowElement>(e);
                // The head sits at point2: the angle of the line seen from there, plus the head
                // angle, gives the direction of one barb, and headLength its distance.
                const int32_t angle = CalcLineAngle(e->points.point2, e->points.point1) + arrow->headAngle;
                Point barb;
                GetRadiusPoint(e->points.point2, arrow->headLength, arrow->headLength, angle, &barb);
                SetupModifier(sheet, kModArrowBarb, barb.h, barb.v);
            }
            break;
        case kElementRoundRect:
            if (reshape) {
                const auto* rr = ElementAs<RoundRectElement>(e);
                // Half the corner oval in from the top left: a rectangle at left 100, top 50 with
                // a 20 by 10 oval gets its handle at h 110, v 55.
                SetupModifier(sheet, kModRoundCorner, e->rect.left + rr->ovalWidth / 2,
                              e->rect.top + rr->ovalHeight / 2);
            } else {
                FrameHandles(sheet, e->rect);
            }
            break;
        case kElementArc:
            if (reshape) {
                const auto* arc = ElementAs<ArcElement>(e);
                const Rect& r = e->rect;
                // Start and end are found on the full oval of e->rect, with separate horizontal
                // and vertical radii, so the handles meet the curve of a flattened arc too.
                const Point centre{int16_t(r.top + (r.bottom - r.top) / 2), int16_t(r.left + (r.right - r.left) / 2)};
                const auto hr = int16_t((r.right - r.left) / 2), vr = int16_t((r.bottom - r.top) / 2);
                Point p;
                GetRadiusPoint(centre, hr, vr, arc->startAngle, &p);
                SetupModifier(sheet, kModArcStart, p.h, p.v);
                // Brings the end angle back into one turn: a start of 300 with an arc of 90 gives
                // 390, which becomes 30.
                GetRadiusPoint(centre, hr, vr, (arc->startAngle + arc->arcAngle) % 360, &p);
                SetupModifier(sheet, kModArcEnd, p.h, p.v);
            } else {
                FrameHandles(sheet, ElementFrame(e));
            }
            break;
        case kElementPoly:
            if (reshape) {
                int32_t count = ElementAs<PolyElement>(e)->pointCount;
                // A closed polygon ends where it began, so its last point is left out and the
                // shared corner gets one handle: 5 points give 4 handles.
                if (count > 0 && IsPolyClosed(e)) --count;
                const Point* points = PolyPoints(e);
                // The id carries the vertex index; subtracting kModPolyVertex from a hit id gives
                // the point.
                for (int32_t n = 0; n < count; ++n) SetupModifier(sheet, kModPolyVertex + n, points[n].h, points[n].v);
            } else {
                FrameHandles(sheet, e->rect);
            }
            break;
        case kElementRect:
        case kElementOval:
        case kElementImage:
            FrameHandles(sheet, e->rect);
            break;
        default:  // pins have no handles
            break;
    }
}

void CalcBusLineModifiers(SheetRecord* sheet, WireHandle wire) {
    // Indexed by the orientation of the end segment; the first number of a pair is added to v, the
    // second to h.
    static constexpr int8_t kMove[8][2] = {{-2, -1}, {-1, 0}, {-1, 1}, {0, 0},
                                           {1, -1}, {0, -1}, {-1, -2}, {-1, -1}};
    ClearSheetModifiers(sheet);
    // A wire with fewer than two corners has no segment to take an orientation from.
    if (!wire || (*wire)->cornerCount < 2) return;
    const int32_t last = (*wire)->cornerCount - 1;
    for (int32_t end = 0; end < 2; ++end) {
        // Only a free end gets a handle, so a wire attached at both ends gets none.
        if (!IsWireEndFree(end == 0 ? (*wire)->end0 : (*wire)->end1)) continue;
        Point corner;
        GetWireCorner(wire, end == 0 ? 0 : last, &corner);
        // The last segment starts one corner before the last: with 4 corners, the second end uses
        // corner 3 and segment 2. The mask keeps the index inside the table's 8 rows.
        const int32_t o = GetWireSegOrient(wire, end == 0 ? 0 : last - 1, end != 0) & 7;
        SetupModifier(sheet, end == 0 ? kModBussEnd0 : kModBussEnd1, corner.h + kMove[o][1], corner.v + kMove[o][0]);
    }
}

// Shifts the existing handles in place, so their ids, their order and the resize targets survive
// the move.
void OffsetItemModifiers(SheetRecord* sheet, int32_t dh, int32_t dv) {
    if (!sheet->modifiers) return;
    for (ItemModifier& m : *Store(sheet)) {
        m.h = int16_t(m.h + dh);
        m.v = int16_t(m.v + dv);
    }
}

// Turns the handles about origin by the same code as the items, without making them anew.
void TransformItemModifiers(SheetRecord* sheet, Point origin, int32_t code) {
    if (!sheet->modifiers) return;
    for (ItemModifier& m : *Store(sheet)) {
        int32_t t = code;
        if (m.id == kModTextFrameSize) {
            // A text frame's handle follows only the low two bits of the code: code 5 acts as 1,
            // and code 4 leaves the handle where it is.
            t = code & 3;
            if (!t) continue;
        }
        Point p{m.v, m.h};
        TransformPointArray(&p, 1, origin, t);
        m.v = p.v;
        m.h = p.h;
    }
}

// With a window the size depends on its geometry, and the callers take 0 to mean that handles are
// neither shown nor hit. Without a window it is 7.
int32_t SheetModifierBoxSize(const SheetRecord* sheet) {
    if (!sheet->window) return 7;
    return CalcModiferBoxSize(&sheet->window->graf.geometry);
}

// Nonzero paint fills the boxes in the current port; zero only marks them for redrawing, with a
// margin of 1 around each box. The default colour is put back after painting.
void InvalPaintItemModifiers(SheetRecord* sheet, int32_t paint) {
    const int32_t s = SheetModifierBoxSize(sheet);
    if (!s || !sheet->modifiers || !sheet->window) return;
    if (paint) QZSetColor(nullptr, kModifierColor, false);
    for (const ItemModifier& m : *Store(sheet)) {
        Rect box = ModifierBox(m, s);
        if (paint) {
            VXRectDispatch(&box, 1);
        } else {
            Grow(&box, 1);
            InvalSheetView(sheet, &box);
        }
    }
    if (paint) QZSetColor(nullptr, kVXDefaultForeColor, false);
}

// Returns the id of the first handle hit, in the order they were made, or -1. Where boxes overlap,
// the handle made first wins.
int32_t HitTestItemModifiers(SheetRecord* sheet, Point point) {
    const int32_t s = SheetModifierBoxSize(sheet);
    if (!s || !sheet->modifiers) return -1;
    for (const ItemModifier& m : *Store(sheet)) {
        Rect box = ModifierBox(m, s);
        // Gives the mouse some slack. At h 100, size 7 spans 97 to 104 and grows to accept 96 to
        // 104; size 1 spans 100 to 101 and is widened on one side only, to accept 100 and 101.
        if (s >= 3) {
            Grow(&box, 1);
        } else {
            ++box.bottom;
            ++box.right;
        }
        if (Inside(box, point)) return m.id;
    }
    return -1;
}

// ---- Hit tests ----

SymbolRecord* HitTestSymbol(SheetRecord* sheet, Point point, int32_t tolerance) {
    // A symbol is hit inside its box grown by 2; one whose drawing leaves a corner of the box
    // empty only where its drawing lies near the point or around it. The symbols near the point
    // come in list order, so the first hit is the walk's.
    std::vector<void*> near;
    // The reach has to cover the growth of 2 used below; with a smaller one, symbols hit only in
    // their grown margin would not be offered.
    SheetItemsMeeting(sheet, SheetItemKind::kSymbol, SheetReachArea(point, 3), &near);
    for (void* item : near) {
        auto* s = static_cast<SymbolRecord*>(item);
        Rect box;
        GetSymbolInstanceInfo(sheet, s, nullptr, &box, 0);
        if (VXEmptyRect(&box)) continue;
        Rect grown = box;
        Grow(&grown, 2);
        if (!Inside(grown, point)) continue;
        // Any answer other than a miss counts as a hit, so the first symbol that doesn't miss ends
        // the search.
        if (HitTestSymbolDrawing(sheet, s, box, point, tolerance) != SymbolDrawingHit::kMiss) return s;
    }
    return nullptr;
}

// Tests the bounding box of each port's outline rather than the outline itself, edges included,
// and returns the first port hit. Null and symbols that aren't sheet symbols give -1.
int32_t HitTestSheetSymbolPort(const SymbolRecord* symbol, Point point) {
    if (!symbol || !(symbol->flags & kSymbolFlagSheet)) return -1;
    const int32_t count = CountSheetSymbolPorts(symbol);
    for (int32_t port = 0; port < count; ++port) {
        Point poly[7];
        const int32_t n = BuildSheetSymbolPortPoly(symbol, port, poly);
        // Without points there is no poly[0] to start the box from.
        if (n <= 0) continue;
        Rect r{poly[0].v, poly[0].h, poly[0].v, poly[0].h};
        for (int32_t i = 1; i < n; ++i) {
            if (poly[i].v < r.top) r.top = poly[i].v;
            if (poly[i].v > r.bottom) r.bottom = poly[i].v;
            if (poly[i].h < r.left) r.left = poly[i].h;
            if (poly[i].h > r.right) r.right = poly[i].h;
        }
        if (Contains(r, point)) return port;
    }
    return -1;
}

namespace {
template <class Texts>
TextRecord* FirstTextAt(const Texts& texts, Point point) {
    // Three passes, from strict to loose, so a text that holds the point well inside beats one
    // merely close to it. With texts spanning h 10 to 20 and 20 to 30, a point at 20 misses both
    // when shrunk and hits the second at true size; a single grown pass could have picked the
    // first.
    for (int16_t grow : {-1, 0, 1}) {
        for (TextRecord* t : texts) {
            if (t->flags & kTextFlagHidden) continue;
            Rect r = t->bounds;
            Grow(&r, grow);
            if (Inside(r, point)) return t;
        }
    }
    return nullptr;
}
}  // namespace

// Walks the whole list, for callers that have a text list but no sheet to look up nearby texts in.
TextRecord* HitTestText(LinkListHeader* textList, Point point) {
    std::vector<TextRecord*> texts;
    for (auto* t = static_cast<TextRecord*>(LLFirst(textList)); t; t = t->link) texts.push_back(t);
    return FirstTextAt(texts, point);
}

TextRecord* HitTestText(SheetRecord* sheet, Point point) {
    std::vector<void*> near;
    // A reach of 2 covers the largest growth, 1, tried by FirstTextAt.
    SheetItemsMeeting(sheet, SheetItemKind::kText, SheetReachArea(point, 2), &near);
    std::vector<TextRecord*> texts;
    texts.reserve(near.size());
    for (void* item : near) texts.push_back(static_cast<TextRecord*>(item));
    return FirstTextAt(texts, point);
}

namespace {
// The flag words saved by the pixel hit tests in progress.
std::vector<uint32_t> gSavedGenFlags;
}  // namespace

// Turns colour drawing off for the test and saves the flags on a stack, so tests may nest. Each
// start needs its SchStopPixelHitTest even when false is returned, because the flags have been
// changed by then.
bool SchStartPixelHitTest(SheetRecord* sheet, Point point) {
    gSavedGenFlags.push_back(gGenFlags);
    gGenFlags &= ~kGenColorDrawing;
    VXGrafState* before = VXGetCurrentGrafState();
    StartPixelHitTestEx(sheet && sheet->window ? &sheet->window->graf : nullptr, _LPNT{point.v, point.h});
    // A running test makes its own off-screen window current.
    return VXGetCurrentGrafState() != before;
}

// Restores the flags of the most recent start; with no start pending, it leaves them alone.
void SchStopPixelHitTest() {
    StopPixelHitTest();
    if (gSavedGenFlags.empty()) return;
    gGenFlags = gSavedGenFlags.back();
    gSavedGenFlags.pop_back();
}

TextFrameHandle HitTestTextFrame(SheetRecord* sheet, Point point) {
    TextFrameHandle hit = nullptr;
    bool testing = false, pixels = false;
    std::vector<void*> near;
    SheetItemsMeeting(sheet, SheetItemKind::kTextFrame, SheetReachArea(point, 1), &near);
    for (void* item : near) {
        if (hit) break;
        auto frame = static_cast<TextFrameHandle>(item);
        if (!Inside((*frame)->bounds, point)) continue;
        // A frame with fewer than two lines is hit anywhere in its bounds. One with more lines is
        // drawn and tested by its pixels, so a click on an empty part can reach a frame behind it.
        if ((*frame)->lineCount < 2 || !sheet->window) {
            hit = frame;
            break;
        }
        // The pixel test is started only when the first frame needs it, then reset for each
        // further frame so that earlier drawing doesn't count.
        if (!testing) {
            pixels = SchStartPixelHitTest(sheet, point);
            testing = true;
        } else {
            ResetPixelHitTest();
        }
        // Without a pixel test (no off-screen image could be made) the bounds decide.
        if (!pixels) {
            hit = frame;
            break;
        }
        DrawTextFrame(frame, true);
        if (HitTestPixels(7, 7)) hit = frame;
    }
    // Depends on testing, not pixels: a start that made no off-screen image still saved the flags
    // and must be matched.
    if (testing) SchStopPixelHitTest();
    return hit;
}

// Returns the first text owned by the symbol whose top two kind bits equal kindBits and whose node
// number is pin. A given string must have room for kTextStringSize; it stays untouched when
// nothing matches.
TextRecord* GetSheetPinText(SheetRecord* sheet, const SymbolRecord* symbol, int32_t pin,
                            uint16_t kindBits, char* string) {
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) {
        if (t->owner != TextOwnerSerial(symbol->serial)) continue;
        if ((t->kind & 0xC000) != kindBits || (t->kind & kTextKindNodeMask) != pin) continue;
        if (string) {
            GetTextRecordString(t, sheet->stringBlock, string, kTextStringSize);
            size_t start = 0, end = std::strlen(string);
            while (start < end && string[start] == ' ') ++start;
            while (end > start && string[end - 1] == ' ') --end;
            // Shifts the trimmed part to the front; the ranges can overlap, hence memmove. Two
            // blanks, A1 and one blank give start 2 and end 4, leaving A1; a string of blanks
            // becomes empty.
            std::memmove(string, string + start, end - start);
            string[end - start] = 0;
        }
        return t;
    }
    return nullptr;
}

}  // namespace plexa
