// The graphic element tools of a sheet window; see elementtools.h.
#include "sheeteditor/elementtools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/hittest.h"
#include "graphics/pixels.h"
#include "graphics/regions.h"
#include "graphics/textline.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/imagelist.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetindex.h"
#include "model/sheetselected.h"
#include "model/themes.h"
#include "sheeteditor/elementdefaults.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetgrid.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettoolids.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/wiretracking.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Reasons given to SetSheetModifiedStatus: content and drawing changed, undo forgotten.
constexpr int32_t kElementChanged = 0x28;
// An element made: the drawing changed (the element is the undoable action).
constexpr int32_t kElementMade = 0x08;
// The last click of a polygon ends it when it falls this near its last (or first) vertex.
constexpr int32_t kPolyEndSlop = 2;
// The overlay of a reshape is drawn at this opacity.
constexpr double kReshapeOpacity = 0.66;
// An arc's frame may not grow past this.
constexpr int32_t kMaxArcFrame = 32000;

// Window positions come as 32-bit values while Point and Rect hold 16 bits, so a far-off value is
// pinned instead of wrapping: 40000 becomes 32767, not -25536. The range is symmetric, so the
// negated result still fits too.
int16_t Clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, -32767, 32767)); }

bool SamePoint(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// Measures a square around b, not a circle: with slop 2 an offset of (2, 2) is near and an offset
// of (3, 0) is not.
bool Near(Point a, Point b, int32_t slop) {
    return std::abs(a.h - b.h) <= slop && std::abs(a.v - b.v) <= slop;
}

bool IsLineKind(uint8_t kind) { return kind == kElementLine || kind == kElementArrow; }

int32_t PolyCount(const ElementRecord* e) { return ElementAs<PolyElement>(e)->pointCount; }

// The pad point of a mouse event (the sheet window gives it in the short point; the long one
// stays the window's, for the toolkit's tracking).
Point EventPoint(const VXEventRecord* event) { return Point{event->u.mouse.v, event->u.mouse.h}; }

// A new polygon with the head and first `keep` vertices of `from` and room for `count`.
ElementRecord* CopyPolyWithCount(const ElementRecord* from, int32_t keep, int32_t count) {
    // Built without vertices; the head and the points are copied in below. A caller that asks for
    // a count above keep must fill the remaining vertices itself, as AddSheetPolyClick does with
    // the new last one.
    ElementRecord* e = BuildPolyElement(int16_t(count), nullptr, from->penWidth, false, false, 0,
                                        false, 0, false);
    if (!e) return nullptr;
    // The head copy overwrites the link as well, so the new record's own link is saved here and
    // put back. Otherwise it would point at the list neighbour of the source.
    ElementRecord* link = e->next;
    std::memcpy(e, from, kElementPolyHeadSize);
    e->next = link;
    // The head copy also brought the source's vertex count, which is wrong for a record of another
    // length.
    ElementAs<PolyElement>(e)->pointCount = int16_t(count);
    // A vertex is two 16-bit coordinates, hence 4 bytes. The smaller of the two counts keeps the
    // copy inside the new record when it is shorter than keep.
    std::memcpy(PolyPoints(e), PolyPoints(from), 4 * size_t(std::min(keep, count)));
    return e;
}

// ---- The creation and reshape overlays ----

struct OverlayData {
    // Points at the caller's drag state, which step functions change between redraws, so the
    // overlay shows the shape as it is at that moment.
    ElementDragState* state;
    int32_t handle;  // the handle being dragged, -1 while creating
    double opacity;
};

// Overlay callback of TrackElementDrag. It draws the element in its current shape and, while an
// end of an arc is dragged, the angle of that end. The opacity is put back before the angle is
// drawn, so it applies to the element alone.
void DrawElementOverlay(VXWindowRecordTag*, void* data) {
    auto* overlay = static_cast<OverlayData*>(data);
    ElementDragState* state = overlay->state;
    if (!state || !state->element) return;
    const double before = VXSetOpacity(overlay->opacity);
    DrawElement(state->element, state->images, true, false);
    (void)VXSetOpacity(before);
    if (overlay->handle != kModArcStart && overlay->handle != kModArcEnd) return;
    if (state->element->kind != kElementArc) return;
    const auto* arc = ElementAs<ArcElement>(state->element);
    // The arc's end is stored as an extent, so its angle is start plus extent, brought into 0 to
    // 359: start 270 with extent 90 shows as 0.
    int32_t angle = arc->startAngle;
    if (overlay->handle == kModArcEnd) angle += arc->arcAngle;
    angle = ((angle % 360) + 360) % 360;
    DrawArcAngleDegrees(state, angle, Point{});
}

// Follows the held button from `start`: each snapped point that differs from the last one goes to
// `step`, and the overlay is redrawn. Returns the last point.
template <class Step>
Point TrackElementDrag(SheetRecord* sheet, const VXEventRecord* event, Point start,
                       OverlayData* overlay, Step step) {
    VXWindowRecordTag* window = sheet->window;
    // The window can go away while the button is held. Its id can still be looked up then, whereas
    // the pointer could not be examined.
    const int32_t id = window->windowID;
    const int32_t mode = event && event->u.mouse.button == 1 ? kVXTrackRight : kVXTrackLeft;
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawElementOverlay, overlay);
    Point last = start;
    for (bool going = true; going;) {
        _LPNT pad{};
        // A false result ends the loop after this pass, not before it, so the position that came
        // with the release still goes through the snap and reaches step.
        going = VXWaitDragEnd(window, mode, true, &pad);
        // With the window gone there is no overlay left to update or end, so the loop is left at
        // once.
        if (!VXGetWindowFromId(id)) return last;
        Point p{Clamp16(pad.v), Clamp16(pad.h)};
        // The ruler guides get the position before the grid snap, so they follow the pointer
        // itself while the shape follows the grid.
        SetRulerGuidePositions(window, p.h, p.v);
        GridPointLock(&p);
        // The comparison comes after the snap, so moving about within one grid step causes neither
        // a recalculation nor a redraw.
        if (SamePoint(p, last)) continue;
        last = p;
        step(p);
        VXUpdateOverlay(window);
    }
    VXEndOverlay(window);
    return last;
}

// ---- Geometry of the handles ----

// Maps a rectangle from one frame onto another.
Rect MapRect(const Rect& r, const Rect& from, const Rect& to) {
    // Two opposite corners are enough, because the mapping scales and shifts each axis by itself
    // and so keeps the sides upright.
    Point corners[2] = {{r.top, r.left}, {r.bottom, r.right}};
    VXMapPoints(corners, 2, &from, &to);
    Rect out;
    VXPt2Rect(corners[0], corners[1], &out);
    return out;
}

// Gives a frame without width or height one unit of it, so that a mapping has a span to scale by:
// left 10, right 10 becomes left 10, right 11.
Rect WidenedIfEmpty(Rect r) {
    if (r.right <= r.left) r.right = int16_t(r.left + 1);
    if (r.bottom <= r.top) r.bottom = int16_t(r.top + 1);
    return r;
}

// The remainder in C++ takes the sign of the dividend, so 360 is added and the remainder taken
// again: -90 becomes 270 and 360 becomes 0.
int32_t NormaliseDegrees(int32_t a) { return ((a % 360) + 360) % 360; }

// Exchanges everything but the list link of two records of one size (what each owns goes with
// its content).
void SwapElementContent(ElementRecord* a, ElementRecord* b) {
    // The link is the first member, so skipping one pointer leaves each record in its own place in
    // its list. The size is read from a alone; b must be as long, or the swap would run past its
    // end.
    const size_t size = ElementSize(a) - sizeof(void*);
    char* x = reinterpret_cast<char*>(a) + sizeof(void*);
    char* y = reinterpret_cast<char*>(b) + sizeof(void*);
    std::swap_ranges(x, x + size, y);
}

}  // namespace

// ---- Creation ----

void RecalcElement(ElementDragState* state, Point point) {
    // Shapes the new element from the fixed anchor and the current point, without using its
    // previous shape, so the result does not depend on the path of the drag. DragCreateElement
    // calls it once before the drag and then from each tracking step.
    ElementRecord* e = state->element;
    const Point a = state->anchor;
    switch (e->kind) {
        case kElementRect:
        case kElementOval:
        case kElementRoundRect:
        case kElementImage:
            VXPt2Rect(a, point, &e->rect);
            break;
        case kElementLine:
        case kElementArrow:
            e->points = {a, point};
            break;
        case kElementArc: {
            // A quarter of the ellipse through both points: the anchor sits at the top or bottom
            // of the ellipse and the point at its side.
            const bool right = point.h >= a.h, below = point.v >= a.v;
            auto* arc = ElementAs<ArcElement>(e);
            arc->startAngle = int16_t(right ? (below ? 0 : 90) : (below ? 270 : 180));
            arc->arcAngle = 90;
            // Mirrors the point about the anchor across, and the anchor about the point down.
            // Anchor h 100, v 50 and point h 140, v 80 give farH 60 and farV 110, so the frame
            // runs from 60 to 140 and from 50 to 110: the anchor is at the middle of the top, the
            // point at the middle of the right side, and the quarter runs from 0 to 90 degrees.
            // The sums are 32-bit and are clamped when stored.
            const int32_t farH = 2 * a.h - point.h, farV = 2 * point.v - a.v;
            e->rect.left = Clamp16(right ? farH : point.h);
            e->rect.right = Clamp16(right ? point.h : farH);
            e->rect.top = Clamp16(below ? a.v : farV);
            e->rect.bottom = Clamp16(below ? farV : a.v);
            break;
        }
        // Other kinds are left untouched, bounds included. Polygons are not built by this drag but
        // click by click in AddSheetPolyClick.
        default: return;
    }
    CalcElementBounds(e);
}

// Makes an element by dragging. It is built from the sheet's defaults and lives outside the
// element list until the button is released, so giving up needs no more than destroying it. The
// undo step is opened after the drag, once it is certain that there is something to keep.
void DragCreateElement(SheetRecord* sheet, VXEventRecord* event) {
    if (!sheet || !sheet->window || !event) return;
    const uint16_t kind = sheet->selectedTool;
    // The kinds that can be dragged out lie in one numeric range, and the tool id doubles as the
    // element kind. Any other tool returns before something is allocated.
    if (kind < kElementLine || kind > kElementArc) return;
    SheetWindowScope scope(sheet->window);
    Point anchor = EventPoint(event);
    GridPointLock(&anchor);

    const ElementDefaults d = GetSheetElementDefaults(sheet);
    const uint16_t defaults = d.flags;
    ElementParamRecord param{};
    param.kind = uint8_t(kind);
    param.penWidth = int16_t(d.penWidth);
    // Fill travels in its own field of the record and is removed from the flags below. Lines and
    // arrows get neither fill nor an own fill colour, whatever the defaults say.
    param.filled = !IsLineKind(uint8_t(kind)) && (defaults & kElementFilled);
    param.point1 = param.point2 = anchor;
    param.frameColor = d.frameColor;
    param.fillColor = d.fillColor;
    // The selected bit is dropped too, so defaults that carry it cannot make the new element
    // selected.
    param.flags = uint16_t(defaults & ~kElementFilled & ~kElementSelected);
    if (IsLineKind(uint8_t(kind))) param.flags &= uint16_t(~kElementOwnFillColor);
    const bool option = event->u.mouse.option || (event->u.mouse.modifiers & kVXModOption);
    // A new element is hideable unless Option is held or the sheet is hiding elements at the time.
    // In the latter case a hideable element would vanish as soon as it was made.
    if (!option && !(sheet->stored.flags & kSheetFlagHideElements)) param.flags |= kElementHideable;
    if (kind == kElementRoundRect) param.extra[0] = param.extra[1] = kNewRoundRectCorner;
    // The default head depends on the pen width, so the width must already be set in the record.
    if (kind == kElementArrow) GetDefaultArrow(param.penWidth, &param.extra[0], &param.extra[1]);
    ElementRecord* e = BuildElement(&param);
    if (!e) {
        VXBeep();
        return;
    }
    ElementDragState state;
    state.element = e;
    state.anchor = anchor;
    state.images = sheet->imageList;
    // Gives the element a valid shape at the anchor before the overlay can draw it, since tracking
    // calls the step function only after the snapped point has moved.
    RecalcElement(&state, anchor);

    OverlayData overlay{&state, -1, 1.0};
    const int32_t id = sheet->window->windowID;
    const Point last = TrackElementDrag(sheet, event, anchor, &overlay,
                                        [&](Point p) { RecalcElement(&state, p); });
    // A plain click, or a drag that comes back to the snapped anchor, makes nothing. The element
    // is not in the list yet and no undo step is open.
    if (SamePoint(last, anchor) || !VXGetWindowFromId(id)) {
        DestroyElement(e, sheet->imageList);
        return;
    }
    CalcElementBounds(e);
    Rect area = e->bounds;
    // Negative insets widen the rectangle. The same widened area is redrawn now and handed to the
    // undo step, so undoing covers what was painted here.
    VXInsetRect(&area, -5, -5);
    InvalSheetView(sheet, &area);
    SheetUndoCommit commit(sheet, kUndoActionCreation);
    commit.ClearPrevious();
    LLPush(sheet->elementList, e);
    // Recorded after the element is in the list, because the step describes an item that now
    // exists; Accept comes last, when the step is complete.
    CollectUndoSheetItemExistance(sheet, kUndoItemElement, e, 1);
    CollectUndoInvalSheetRect(sheet, &area);
    SetSheetModifiedStatus(sheet, kElementMade);
    commit.Accept();
}

// Handles one click of the polygon tool. The first click starts a one-vertex polygon in
// elementInCreation and later ones add a vertex. True means the outline is complete; the polygon
// then still sits in elementInCreation, and FinishCreateSheetPoly moves it to the list. False
// means it is still open or the click was refused.
bool AddSheetPolyClick(SheetRecord* sheet, Point point) {
    if (!sheet || !sheet->window) return false;
    Rect view{};
    VXGetViewRect(sheet->window, &view);
    // The click is tested as it came, before the snap, because the grid could move a point near
    // the edge into or out of the view.
    if (!VXPtInRect(point, &view)) return false;
    SheetWindowScope scope(sheet->window);
    GridPointLock(&point);
    ElementRecord* poly = sheet->elementInCreation;
    if (!poly) {
        // The polygon becomes the undoable action when it is finished; until then the sheet
        // shows it as a change to come.
        BeginSheetUndoEdit(sheet);
        ReportSheetEditChange(sheet, kElementMade);
        // Only the pen width of the defaults is used here; the flags and colours are passed as off
        // or 0. The single vertex is written right after.
        poly = BuildPolyElement(1, nullptr, int16_t(GetSheetElementDefaults(sheet).penWidth), false, false, 0,
                                false, 0, false);
        if (!poly) {
            VXBeep();
            return false;
        }
        PolyPoints(poly)[0] = point;
        CalcElementBounds(poly);
        sheet->elementInCreation = poly;
        return false;
    }
    InvalidateMouseTrackingImage(sheet);
    const int32_t count = PolyCount(poly);
    // Both points are snapped, so the slop matters when the grid is finer than it: with the last
    // vertex at h 100, a click at 102 on the same height ends the polygon and one at 103 adds a
    // vertex.
    if (count > 0 && Near(point, PolyPoints(poly)[count - 1], kPolyEndSlop)) {
        // A second click on the last vertex ends the polygon open.
        return true;
    }
    // The vertices are stored in the record itself, so one more needs a longer record. The old one
    // is destroyed only after the copy has succeeded; if it fails, the outline so far is kept.
    ElementRecord* grown = CopyPolyWithCount(poly, count, count + 1);
    if (!grown) {
        VXBeep();
        return false;
    }
    PolyPoints(grown)[count] = point;
    // Saved now because the old record is destroyed on the next line, while the redraw further
    // down needs its area.
    const Rect before = poly->bounds;
    DestroyElement(poly, sheet->imageList);
    sheet->elementInCreation = grown;
    // Closing puts the first vertex exactly into the new last one, removing the few units of slop.
    // Three clicks and a fourth on the start give four vertices, the last equal to the first. The
    // bounds are left to FinishCreateSheetPoly.
    if (count > 0 && Near(point, PolyPoints(grown)[0], kPolyEndSlop)) {
        PolyPoints(grown)[count] = PolyPoints(grown)[0];
        return true;
    }
    CalcElementBounds(grown);
    Rect area;
    VXUnionRect(&before, &grown->bounds, &area);
    InvalSheetView(sheet, &area);
    return false;
}

// Ends the polygon in creation. With fewer than two vertices nothing is kept, two different
// vertices become a plain line element, and three or more stay a polygon. Without a polygon in
// creation the call does nothing.
void FinishCreateSheetPoly(SheetRecord* sheet, bool select) {
    if (!sheet) return;
    ElementRecord* poly = sheet->elementInCreation;
    if (!poly) return;
    // From here on the local pointer is the one holder of the record, which is either put into the
    // list or destroyed below.
    sheet->elementInCreation = nullptr;
    // Needed even though clicks compute bounds, because the click that closes a polygon returns
    // before doing so.
    CalcElementBounds(poly);
    CloseTrackingOverlay();
    InvalSheetView(sheet, &poly->bounds);
    const int32_t count = PolyCount(poly);
    ElementRecord* kept = nullptr;
    // A line has its own kind, with handles at its two ends, so the polygon is replaced by one
    // with the same pen, flags and frame colour, less the fill. Two equal points would make a line
    // without length, so they leave nothing.
    if (count == 2) {
        const Point a = PolyPoints(poly)[0], b = PolyPoints(poly)[1];
        if (!SamePoint(a, b)) {
            ElementParamRecord param{};
            param.kind = kElementLine;
            param.penWidth = poly->penWidth;
            param.point1 = a;
            param.point2 = b;
            param.flags = uint16_t(poly->flags & ~kElementFilled);
            param.frameColor = poly->frameColor;
            kept = BuildElement(&param);
            if (kept) CalcElementBounds(kept);
        }
        DestroyElement(poly, sheet->imageList);
    } else if (count < 2) {
        DestroyElement(poly, sheet->imageList);
    } else {
        kept = poly;
    }
    if (!kept) return;
    // Opened as an edit because the first click in AddSheetPolyClick already began one with
    // BeginSheetUndoEdit.
    SheetUndoCommit commit(sheet, kUndoActionCreation, SheetUndoOpen::kEdit);
    LLPush(sheet->elementList, kept);
    CollectUndoSheetItemExistance(sheet, kUndoItemElement, kept, 1);
    CollectUndoInvalSheetRect(sheet, &kept->bounds);
    SetSheetModifiedStatus(sheet, kElementMade);
    commit.Accept();
    if (select) {
        kept->flags |= kElementSelected;
        NoteSheetItemSelected(sheet, SheetItemKind::kElement, kept);
        (void)SetupElementResize(sheet, kept);  // the handles show when the sheet can show them
    }
    InvalSheetView(sheet, &kept->bounds);
}

// ---- Reshaping ----

void ModifyFrame(ElementDragState* state, int32_t id, Point point) {
    // Works from the original's frame and geometry at each step, not from the element as last
    // drawn. Rounding therefore does not build up over a long drag, and an element squeezed almost
    // flat gets its proportions back when the pointer returns.
    ElementRecord* e = state->element;
    const ElementRecord* was = state->original;
    const Rect old = ElementFrame(was);
    // The frame is held as two corners and a handle replaces one or two of the four numbers: the
    // top right handle sets the top from point.v and the right side from point.h and leaves the
    // others.
    Point tl{old.top, old.left}, br{old.bottom, old.right};
    switch (id) {
        case kModTopLeft: tl = point; break;
        case kModTopRight: tl.v = point.v; br.h = point.h; break;
        case kModBottomLeft: br.v = point.v; tl.h = point.h; break;
        case kModBottomRight: br = point; break;
        case kModTop: tl.v = point.v; break;
        case kModBottom: br.v = point.v; break;
        case kModLeft: tl.h = point.h; break;
        case kModRight: br.h = point.h; break;
        default: return;
    }
    Rect frame;
    VXPt2Rect(tl, br, &frame);
    switch (e->kind) {
        case kElementRect:
        case kElementOval:
        case kElementRoundRect:
        case kElementImage:
            e->rect = frame;
            break;
        case kElementArc: {
            // An arc stores the rectangle of its whole ellipse, while the handles belong to
            // ElementFrame. The change from the old frame to the new one is therefore applied to
            // the ellipse: if the frame goes from 100-150 to 100-200 across, an ellipse from 50 to
            // 150 becomes one from 0 to 200.
            const Rect from = WidenedIfEmpty(old), to = WidenedIfEmpty(frame);
            const Rect mapped = MapRect(was->rect, from, to);
            const int32_t w = mapped.right - mapped.left, h = mapped.bottom - mapped.top;
            // A small visible part can blow up the whole ellipse, so the result is checked, not
            // the dragged frame. A refused step leaves the element in the last accepted shape.
            if (w > kMaxArcFrame || h > kMaxArcFrame || VXEmptyRect(&mapped)) return;
            e->rect = mapped;
            break;
        }
        case kElementPoly: {
            const int32_t count = PolyCount(was);
            // A frame without width or height gives no scale for the vertices, so the polygon
            // keeps the shape of the last step that had one.
            if (count == 0 || VXEmptyRect(&old) || VXEmptyRect(&frame)) return;
            std::memcpy(PolyPoints(e), PolyPoints(was), 4 * size_t(count));
            VXMapPoints(PolyPoints(e), count, &old, &frame);
            break;
        }
        default: return;
    }
    CalcElementBounds(e);
}

// Sets the arrow head from the pointer: the angle at the tip between shaft and pointer becomes the
// head angle, and the distance from tip to pointer the head length. The tip is point2.
void ModifyArrowHead(ElementDragState* state, Point point) {
    ElementRecord* e = state->element;
    if (e->kind != kElementArrow) return;
    const Point tip = e->points.point2, tail = e->points.point1;
    // The difference is folded to the smaller angle, so the side of the shaft does not matter:
    // directions of 350 and 10 differ by 340, which becomes 20.
    int32_t between = std::abs(CalcLineAngle(tip, tail) - CalcLineAngle(tip, point)) % 360;
    if (between > 180) between = 360 - between;
    auto* arrow = ElementAs<ArrowElement>(e);
    // The head opens at most 45 degrees to the shaft and is at most as long as the shaft, however
    // far away the pointer is.
    arrow->headAngle = int16_t(std::min(between, 45));
    arrow->headLength =
        int16_t(std::min(CalcLineLength(tip, point), CalcLineLength(tip, tail)));
    CalcElementBounds(e);
}

void ModifyRoundCorner(ElementDragState* state, Point point) {
    ElementRecord* e = state->element;
    if (e->kind != kElementRoundRect) return;
    const Rect& r = e->rect;
    auto* round = ElementAs<RoundRectElement>(e);
    // The pointer's distance from the left edge is the corner's radius, and the oval is twice
    // that. In a rectangle 40 wide, 8 units in gives 16; 30 units in would give 60 and is held at
    // 40, where the corners meet.
    round->ovalWidth = int16_t(std::clamp(2 * (point.h - r.left), 0, r.right - r.left));
    round->ovalHeight = int16_t(std::clamp(2 * (point.v - r.top), 0, r.bottom - r.top));
    CalcElementBounds(e);
}

// Moves one end of an arc and keeps the other where it is. Both ends are worked out as angles
// first, because the record stores start and extent, and moving the start alone would carry the
// end along.
void ModifyAngle(ElementDragState* state, int32_t id, Point point) {
    ElementRecord* e = state->element;
    if (e->kind != kElementArc) return;
    auto* arc = ElementAs<ArcElement>(e);
    int32_t s = NormaliseDegrees(arc->startAngle);
    int32_t end = NormaliseDegrees(arc->startAngle + arc->arcAngle);
    const int32_t angle = NormaliseDegrees(AngleFromPoint(&e->rect, point));
    if (id == kModArcStart) s = angle;
    else end = angle;
    // From start 300 to end 30 the difference is -270, and adding 360 gives the 90 degrees that
    // pass through 0. Equal ends mean a whole ellipse, not an empty arc, so the stored extent lies
    // between 1 and 360.
    int32_t extent = end - s;
    if (s > end) extent += 360;
    if (extent == 0) extent = 360;
    arc->startAngle = int16_t(s);
    arc->arcAngle = int16_t(extent);
    CalcElementBounds(e);
}

// Sends a handle id to the function for it. ModifyFrame, ModifyArrowHead, ModifyRoundCorner and
// ModifyAngle check the element's kind themselves; the line and vertex branches check it here. An
// id that does not fit the element changes nothing.
void ModifyElement(ElementDragState* state, int32_t id, Point point) {
    ElementRecord* e = state->element;
    // Relies on the eight frame handles having consecutive ids from kModTopLeft to kModRight.
    if (id >= kModTopLeft && id <= kModRight) {
        ModifyFrame(state, id, point);
    } else if ((id == kModLineStart || id == kModLineEnd) && IsLineKind(e->kind)) {
        (id == kModLineStart ? e->points.point1 : e->points.point2) = point;
        CalcElementBounds(e);
    } else if (id == kModArrowBarb) {
        ModifyArrowHead(state, point);
    } else if (id == kModRoundCorner) {
        ModifyRoundCorner(state, point);
    } else if (id == kModArcStart || id == kModArcEnd) {
        ModifyAngle(state, id, point);
    } else if (id >= kModPolyVertex && e->kind == kElementPoly) {
        // Vertex handles are numbered upward from kModPolyVertex without a fixed end, so the
        // vertex number is the difference and has to be checked against the count.
        const int32_t n = id - kModPolyVertex, count = PolyCount(e);
        if (n >= count) return;
        PolyPoints(e)[n] = point;
        // In a closed polygon the first and last vertex are the same point and must move together.
        // The original is asked, because the element's first vertex has just been moved away from
        // its last.
        if (n == 0 && count > 1 && IsPolyClosed(state->original)) PolyPoints(e)[count - 1] = point;
        CalcElementBounds(e);
    }
}

void DrawArcAngleDegrees(ElementDragState* state, int32_t angle, Point) { DrawArcAngle(state->element, angle); }

// Tells whether a reshape left too little to keep. The arc test reads the bounds as well as the
// frame, so CalcElementBounds must have run before; an arc at most 2 units wide and 2 high is
// refused even if its ellipse is larger.
bool IsDegenerateElement(const ElementRecord* e) {
    switch (e->kind) {
        case kElementLine:
        case kElementArrow:
            return SamePoint(e->points.point1, e->points.point2);
        case kElementArc:
            return VXEmptyRect(&e->rect) ||
                   (e->bounds.right - e->bounds.left <= 2 && e->bounds.bottom - e->bounds.top < 3);
        case kElementRect:
        case kElementOval:
        case kElementRoundRect:
        case kElementPoly:
        case kElementImage:
            return VXEmptyRect(&e->rect);
        default:
            return false;
    }
}

// Reshapes an element by one of its handles. The element is taken out of the list for the drag and
// a duplicate keeps its old content, which serves as the base of each step, as the measure of
// whether something changed and as the way back. The element returns to its old place in the list
// whatever the outcome.
void ResizeSheetElement(SheetRecord* sheet, int32_t id, VXEventRecord* event) {
    if (!sheet || !sheet->window) return;
    ElementRecord* e = sheet->selectedElement;
    // The remembered element counts only while it is still in this list; otherwise the one
    // selected element is used, and with none or several nothing happens.
    if (!e || LLGetLinkPosition(sheet->elementList, e) < 0) e = SingleSelectedElement(sheet->elementList);
    if (!e) return;
    SheetWindowScope scope(sheet->window);
    ImageList* images = sheet->imageList;
    const int32_t position = LLGetLinkPosition(sheet->elementList, e);
    // Unlinks without freeing. Out of the list, the element is not drawn with the sheet's others
    // beneath its overlay.
    LLRemoveOrFree(sheet->elementList, e, nullptr, false);
    ElementRecord* backup = DuplicateElement(e, true, images, images);
    if (!backup) {
        LLInsertAt(sheet->elementList, position, e);
        VXBeep();
        return;
    }
    SheetUndoCommit commit(sheet, kUndoActionReshape);
    // Recorded before the drag, while the element still has its old content.
    CollectUndoSwapSheetItem(sheet, kUndoItemElement, e);
    ClearSheetModifiers(sheet);
    if (sheet->selectionRegion) VXSetEmptyRgn(sheet->selectionRegion);
    const Rect oldBounds = e->bounds;
    InvalSheetView(sheet, &oldBounds);
    CollectUndoInvalSheetRect(sheet, &oldBounds);

    ElementDragState state;
    state.element = e;
    state.original = backup;
    state.anchor = event ? EventPoint(event) : Point{};
    state.images = images;
    OverlayData overlay{&state, id, kReshapeOpacity};
    const int32_t windowId = sheet->window->windowID;
    (void)TrackElementDrag(sheet, event, state.anchor, &overlay,
                           [&](Point p) { ModifyElement(&state, id, p); });
    const bool windowAlive = VXGetWindowFromId(windowId) != nullptr;

    // Compares the records behind the link, since the links differ in any case. Returning the
    // pointer to where a handle started therefore counts as no change.
    const bool changed = std::memcmp(reinterpret_cast<const char*>(e) + sizeof(void*),
                                     reinterpret_cast<const char*>(backup) + sizeof(void*),
                                     ElementSize(e) - sizeof(void*)) != 0;
    if (!changed) {
        // Nothing moved: no undo step is left behind.
        commit.Abort();
    } else {
        // The bounds must be up to date for the check that follows and for the redraw of the new
        // area.
        CalcElementBounds(e);
        if (IsDegenerateElement(e)) {
            // Refused: the backup's content goes back into the element, which keeps its place
            // and its address (an undo step before this one still names it); the sheet is as it
            // was, so it is not marked and keeps its undo.
            commit.Abort();
            SwapElementContent(e, backup);
            VXBeep();
            if (windowAlive) InvalSheetView(sheet, &oldBounds);
        } else {
            // Old and new bounds are both redrawn, since the element may have left part of its old
            // area. The undo step already has the old bounds and gets the new ones here.
            SetSheetModifiedStatus(sheet, kElementChanged);
            InvalSheetView(sheet, &oldBounds);
            InvalSheetView(sheet, &e->bounds);
            CollectUndoInvalSheetRect(sheet, &e->bounds);
            commit.Accept();
        }
    }
    // Done after each of the three outcomes and before the selection region and handles are
    // rebuilt, so that they find the element in its list again.
    LLInsertAt(sheet->elementList, position, e);
    BuildDrawingSelectRgn(sheet);
    (void)SetupElementResize(sheet, e);  // the handles show when the sheet can show them
    // The duplicate is not in a list and belongs to this function. After a refused reshape it
    // holds the refused content, which goes with it.
    DestroyElement(backup, images);
}

// ---- Restyling ----

bool RestyleElement(ElementRecord* e, int32_t what, uint32_t value) {
    // Sets or clears an own colour. Clearing takes away the flag and leaves the colour value, so
    // the value counts only together with the flag: setting the same colour on an element whose
    // flag is off is still a change.
    const auto colour = [&](uint16_t flag, uint32_t* field) {
        if (value == kNoOwnColor) {
            if (!(e->flags & flag)) return false;
            e->flags &= uint16_t(~flag);
            return true;
        }
        if ((e->flags & flag) && *field == value) return false;
        e->flags |= flag;
        *field = value;
        return true;
    };
    switch (what) {
        case kChoiceWidth:
            // Compared in the narrow type in which the width is stored, so the test matches what
            // the assignment would leave.
            if (e->penWidth == int8_t(value)) return false;
            e->penWidth = int8_t(value);
            return true;
        case kChoiceFill: {
            if (IsLineKind(e->kind)) return false;
            const uint16_t flags = value ? uint16_t(e->flags | kElementFilled)
                                         : uint16_t(e->flags & ~kElementFilled);
            if (flags == e->flags) return false;
            e->flags = flags;
            return true;
        }
        case kChoiceFrameColor: return colour(kElementOwnFrameColor, &e->frameColor);
        case kChoiceFillColor: return colour(kElementOwnFillColor, &e->fillColor);
        default: return false;
    }
}

namespace {

// Restyles the selected elements of a list; the area before and after each change joins `area`.
int32_t RestyleSelected(LinkListHeader* list, int32_t what, uint32_t value, Rect* area,
                        int32_t* changed) {
    // Counts the selected elements, while *changed counts those that really became different.
    // Callers need both: the first for the handles and their result, the second for marking the
    // document as modified.
    int32_t selected = 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next) {
        if (!(e->flags & kElementSelected)) continue;
        ++selected;
        // Taken before the change, because a thinner pen shrinks the bounds and the old edge would
        // otherwise stay on screen.
        const Rect before = e->bounds;
        if (!RestyleElement(e, what, value)) continue;
        ++*changed;
        CalcElementBounds(e);
        VXUnionRect(area, &before, area);
        VXUnionRect(area, &e->bounds, area);
    }
    return selected;
}

}  // namespace

// Applies one style choice to the selected elements of a sheet and returns how many are selected,
// changed or not. The selection region and handles depend on the bounds, so they are dropped first
// and rebuilt afterwards.
int32_t UpdateSelectedSheetElements(SheetRecord* sheet, int32_t what, uint32_t value) {
    if (!sheet) return 0;
    if (sheet->selectionRegion) VXSetEmptyRgn(sheet->selectionRegion);
    ClearSheetModifiers(sheet);
    Rect area;
    VXSetEmptyRect(&area);
    int32_t changed = 0;
    const int32_t selected = RestyleSelected(sheet->elementList, what, value, &area, &changed);
    if (changed) SetSheetModifiedStatus(sheet, kElementChanged);
    // A polygon still being clicked is not in the list, so the pass above misses it. It takes a
    // new pen width at once, but counts neither as selected nor as a change to the sheet.
    if (what == kChoiceWidth && sheet->elementInCreation) {
        ElementRecord* poly = sheet->elementInCreation;
        VXUnionRect(&area, &poly->bounds, &area);
        poly->penWidth = int8_t(value);
        CalcElementBounds(poly);
        VXUnionRect(&area, &poly->bounds, &area);
    }
    BuildDrawingSelectRgn(sheet);
    if (selected == 1) (void)SetupElementResize(sheet, nullptr);  // handles of the one element
    // Tested before widening, since widening an empty rectangle would give it an area and cause a
    // needless redraw.
    if (!VXEmptyRect(&area)) {
        VXInsetRect(&area, -3, -3);
        InvalSheetView(sheet, &area);
    }
    return selected;
}

int32_t UpdateSymbolEditorWindowElements(VXWindowRecordTag* window, int32_t what, uint32_t value) {
    SymbolEditorRecord* symbolEditor = WindowToSymbolEditor(window);
    return symbolEditor ? UpdateSelectedSymbolElements(symbolEditor, what, value) : 0;
}

// False means that the window is not a symbol editor; the output values are then left as they
// were.
bool SymbolEditorWindowSelection(VXWindowRecordTag* window, ElementDefaults* defaults, int32_t* selected,
                                 ElementDefaults* single) {
    SymbolEditorRecord* editor = WindowToSymbolEditor(window);
    if (!editor) return false;
    *defaults = GetSymbolEditorElementDefaults(editor);
    *selected = SelectedElementStyle(editor->elements, single);
    return true;
}

void SetSymbolEditorWindowDefaults(VXWindowRecordTag* window, const ElementDefaults& defaults) {
    SetSymbolEditorElementDefaults(WindowToSymbolEditor(window), defaults);
}

// The symbol editor's counterpart of UpdateSelectedSheetElements: the same restyling, but with no
// selection region or handles to rebuild. An editor without a window still gets its elements
// changed and is marked as modified.
int32_t UpdateSelectedSymbolElements(SymbolEditorRecord* editor, int32_t what, uint32_t value) {
    if (!editor || !editor->elements) return 0;
    Rect area;
    VXSetEmptyRect(&area);
    int32_t changed = 0;
    const int32_t selected = RestyleSelected(editor->elements, what, value, &area, &changed);
    if (changed) SetEditModified(editor, true);
    if (!VXEmptyRect(&area) && editor->window) {
        VXInsetRect(&area, -3, -3);
        VXInvalRect(editor->window, &area);
    }
    return selected;
}

// ---- Stacking order ----

ElementRecord* SingleSelectedElement(LinkListHeader* list) {
    ElementRecord* single = nullptr;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next) {
        if (!(e->flags & kElementSelected)) continue;
        // A second selected element ends the search with null, so callers cannot tell several
        // selected from none.
        if (single) return nullptr;
        single = e;
    }
    return single;
}

// Moves an element in a list that runs from front to back, index 0 being the front. With backLayer
// the elements also belong to one of two layers, told by a flag, and a single step can change the
// layer instead of the place. Returns whether place or layer changed.
bool ChangeElementOrder(LinkListHeader* list, ElementRecord* e, int32_t command, bool backLayer) {
    const int32_t p = LLGetLinkPosition(list, e);
    if (p < 0) return false;
    const auto* front = p > 0 ? static_cast<ElementRecord*>(LLGetIndexedLink(list, uint32_t(p - 1))) : nullptr;
    const ElementRecord* back = e->next;
    const bool inBack = e->flags & kElementBackLayer;
    const auto isBack = [](const ElementRecord* x) { return x && (x->flags & kElementBackLayer); };
    uint16_t flags = e->flags;
    int32_t to = p;
    switch (command) {
        case kCmdBringToFront:
            if (backLayer) flags &= uint16_t(~kElementBackLayer);
            to = 0;
            break;
        case kCmdMoveForward:
            // At the front of the back layer a step forward clears the flag and keeps the place.
            // In the list A (front layer), B, C (back layer), moving B forward first makes it a
            // front element still at index 1; the next step takes it to index 0.
            if (backLayer && inBack && (!front || !isBack(front))) flags &= uint16_t(~kElementBackLayer);
            else to = std::max(p - 1, 0);
            break;
        case kCmdMoveBack:
            // The mirror case: a front element with nothing or a back element behind it changes
            // layer without moving. An element that is already last in the back layer stays as it
            // is.
            if (backLayer && !inBack && (!back || isBack(back))) flags |= kElementBackLayer;
            else if (back) to = p + 1;
            break;
        case kCmdSendToBack:
            if (backLayer) flags |= kElementBackLayer;
            to = -1;  // the end
            break;
        default: return false;
    }
    // The target index counts places in the list without the element, so p + 1 lands just behind
    // the former next one: in A, e, B it is 2, which is after B once e is out.
    LLRemoveOrFree(list, e, nullptr, false);
    LLInsertAt(list, to, e);
    // The place is looked up again because the target may be -1 or the old place: sending the last
    // element to the back moves nothing. The flags must be compared before they are stored.
    const bool changed = LLGetLinkPosition(list, e) != p || flags != e->flags;
    e->flags = flags;
    return changed;
}

bool ChangeSheetElementOrder(SheetRecord* sheet, int32_t command) {
    if (!sheet) return false;
    ElementRecord* e = SingleSelectedElement(sheet->elementList);
    if (!e || !ChangeElementOrder(sheet->elementList, e, command, true)) return false;
    Rect area = e->bounds;
    VXInsetRect(&area, -4, -4);
    InvalSheetView(sheet, &area);
    SetSheetModifiedStatus(sheet, kElementChanged);
    return true;
}

// Symbols are ordered by list place alone, so the layer handling is switched off. An element
// already at the end it is sent to gives false and leaves the symbol unmarked.
bool ChangeLibElementOrder(SymbolEditorRecord* editor, int32_t command) {
    if (!editor || !editor->elements) return false;
    ElementRecord* e = SingleSelectedElement(editor->elements);
    if (!e || !ChangeElementOrder(editor->elements, e, command, false)) return false;
    if (editor->window) {
        Rect area = e->bounds;
        VXInsetRect(&area, -4, -4);
        VXInvalRect(editor->window, &area);
    }
    SetEditModified(editor, true);
    return true;
}

// ---- Hit testing ----

namespace {

// The hit test over the elements given in list order (the list's, or those of it near the point).
template <class Elements>
ElementRecord* HitElementsOf(ImageList* images, const Elements& elements, Point point, int32_t tolerance,
                             int32_t mode, bool* insideFill) {
    // The flag value an element must have, so one call looks at one layer: the back layer with
    // kHitBackLayer, the front one without it.
    const uint16_t layer = (mode & kHitBackLayer) ? kElementBackLayer : 0;
    ElementRecord* found = nullptr;
    // Without a pixel test an element is hit anywhere in its bounds.
    const bool pixels = SchStartPixelHitTest(nullptr, point);
    // The reach grows from 0 to the tolerance. A later round stops at the element already found,
    // so it can replace it only by one further forward: if the third element is hit at 0 and the
    // first at 2, the first is returned.
    for (int32_t t = 0; t <= tolerance; ++t) {
        for (void* item : elements) {
            auto* e = static_cast<ElementRecord*>(item);
            if (e == found) break;
            if ((e->flags & kElementBackLayer) != layer) continue;
            if ((mode & kHitSkipHideable) && (e->flags & kElementHideable)) continue;
            Rect r = e->bounds;
            // A cheap test on the bounds, widened by the reach of this round, spares drawing
            // elements that lie elsewhere.
            VXInsetRect(&r, int16_t(-t), int16_t(-t));
            if (!VXPtInRect(point, &r)) continue;
            if (e->kind == kElementImage) {
                const VXPixels* picture =
                    images ? GetImageFromImageList(images, ElementAs<ImageElement>(e)->imageId, false)
                           : nullptr;
                // A one-bit picture is kept as an 8-bit mask; anything deeper is opaque.
                if ((e->flags & kElementFilled) || (picture && picture->depth > 8)) {
                    // Hit anywhere within its bounds, without a pixel test. Other images go on to
                    // the test below.
                    found = e;
                    break;
                }
            }
            if (pixels) {
                // Clears what the previous element left, so that the pixels found belong to this
                // one.
                ResetPixelHitTest();
                DrawElement(e, images, false, false);
            }
            if (!pixels || HitTestPixels(t, t)) {
                found = e;
                break;
            }
        }
    }
    // A filled element with the optional-fill flag is drawn once more with DrawElement's third
    // argument true. If that drawing has no pixel within the tolerance, the click fell into the
    // fill: the result is null with *insideFill set, and elements behind are not tried.
    const uint16_t outlineOnly = kElementFilled | kElementOptionalFill;
    if (pixels && found && (found->flags & outlineOnly) == outlineOnly) {
        ResetPixelHitTest();
        DrawElement(found, images, true, false);
        if (!HitTestPixels(tolerance, tolerance)) {
            found = nullptr;
            if (insideFill) *insideFill = true;
        }
    }
    SchStopPixelHitTest();
    return found;
}

}  // namespace

ElementRecord* HitTestGrafElements(LinkListHeader* list, Point point, int32_t tolerance,
                                   int32_t mode, bool* insideFill) {
    // Cleared before the early return, so the caller gets a definite value without a list as well.
    if (insideFill) *insideFill = false;
    if (!list) return nullptr;
    std::vector<ElementRecord*> elements;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next) elements.push_back(e);
    return HitElementsOf(GetElementListImageList(list), elements, point, tolerance, mode, insideFill);
}

ElementRecord* HitTestGrafElements(SheetRecord* sheet, Point point, int32_t tolerance, int32_t mode,
                                   bool* insideFill) {
    if (insideFill) *insideFill = false;
    if (!sheet || !sheet->elementList) return nullptr;
    // Asks the sheet's index for the elements near the point instead of walking the whole list.
    // The area reaches 2 beyond the tolerance, so it covers the widest round of the test, and the
    // elements must come in list order for the frontmost to win.
    std::vector<void*> near;
    SheetItemsMeeting(sheet, SheetItemKind::kElement, SheetReachArea(point, tolerance + 2), &near);
    return HitElementsOf(GetElementListImageList(sheet->elementList), near, point, tolerance, mode, insideFill);
}

}  // namespace plexa
