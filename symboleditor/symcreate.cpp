/*
 * Turns drags and clicks in the symbol editor into new or reshaped elements, text frames and pins.
 * TrackEditorDrag is the shared loop: it passes clamped, grid-snapped points to a callback, which
 * updates a state struct on the caller's stack and refreshes an overlay whose draw procedure reads
 * that same struct. After the release the caller ends the overlay and records the result through
 * SymUndoCommit. Reshaping an element edits it in place and keeps a copy to go back to, while
 * creation rebuilds a temporary element that joins the drawing at the end. Polygons grow over
 * separate clicks and wait in editor->constructed between them.
 */
#include "symboleditor/symcreate.h"
#include "symboleditor/pindialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/symboltexts.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "symboleditor/symclip.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

constexpr Point kUnset{int16_t(-32768), int16_t(-32768)};
constexpr int16_t kCornerSize = 18;
constexpr double kFeedbackOpacity = 0.66, kRubberBandOpacity = 0.82;

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

Rect Spanned(Point a, Point b) {
    return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// The sum is made in 32 bits and then narrowed to 16, so the caller has to keep the result within
// the range of a Point.
Point Offset(Point p, int32_t dv, int32_t dh) { return Point{int16_t(p.v + dv), int16_t(p.h + dh)}; }

// Returns a new polygon in the editor's current pen, frame and fill style, or null when the handle
// or the element cannot be allocated. The caller owns the result. An empty list is passed on as a
// null handle with a count of 0.
ElementRecord* BuildPoly(const std::vector<Point>& points, const SymbolEditorRecord* editor, bool filled) {
    Handle handle = points.empty() ? nullptr
                                   : AllocHandleWithData(nullptr, points.data(), uint32_t(points.size() * sizeof(Point)));
    if (!points.empty() && !handle) return nullptr;
    ElementRecord* e = BuildPolyElement(int16_t(points.size()), handle, editor->penWidth, filled,
                                        (editor->styleWord & kElementOwnFrameColor) != 0, editor->frameColor,
                                        (editor->styleWord & kElementOwnFillColor) != 0, editor->fillColor, false);
    // The handle only carries the points into the builder and is released whether or not the build
    // worked, so the element must not depend on it afterwards.
    if (handle) MemFree(handle);
    return e;
}

struct DragState {
    SymbolEditorRecord* editor;
    EditorDragProc moved;
    void* data;
    Point last;
};

}  // namespace

// ---- Dragging ----

Point EditorDragPoint(const SymbolEditorRecord* editor, Point point) {
    // The clamp comes before the snap, so a mouse far outside the drawing surface is first brought
    // to its edge and the grid then works on a coordinate within the surface.
    const Rect& s = kSymbolEditorSurface;
    point.v = std::clamp<int16_t>(point.v, s.top, s.bottom);
    point.h = std::clamp<int16_t>(point.h, s.left, s.right);
    GetSymbolEditorGridPoint(editor, &point);
    return point;
}

// Runs a drag to its release and calls `moved` when the snapped point changes, not for each mouse
// event. Returns false, with `end` at the press point, when there is no window, when the press
// never became a drag, or when the window went away meanwhile. Callers that make something from a
// plain click therefore look at their own state rather than at this result.
bool TrackEditorDrag(SymbolEditorRecord* editor, const VXEventRecord* event, int32_t slop, double timeout,
                     EditorDragProc moved, void* data, Point* end) {
    const Point press = EditorDragPoint(editor, EditorEventPoint(editor, event));
    *end = press;
    VXWindowRecordTag* window = editor->window;
    if (!window) return false;
    // The id is taken before the loop because the wait handles events, and the window may be
    // closed during it. A lookup by id can tell that without touching the old pointer.
    const int32_t id = window->windowID;
    _LPNT pad{};
    int16_t pane = 0;
    // The drag follows the button that pressed: a right-button press ends with its own release.
    const int32_t mode = event->u.mouse.button == 1 ? kVXTrackRight : kVXTrackLeft;
    if (!VXWaitDragBegin(window, mode, slop, slop, &pad, &pane, timeout)) return false;
    Point last = press;
    for (bool going = true; going;) {
        // The tracked position is wider than a Point, so it is limited to 16 bits before the cast;
        // a plain cast of 40000 would wrap to -25536 and throw the drag to the opposite side.
        const Point at = EditorDragPoint(editor, Point{int16_t(std::clamp<int32_t>(pad.v, -32767, 32767)),
                                                       int16_t(std::clamp<int32_t>(pad.h, -32767, 32767))});
        if (!Same(at, last)) {
            last = at;
            if (moved) moved(at, data);
        }
        going = VXWaitDragEnd(window, mode, true, &pad);
        if (!VXGetWindowFromId(id)) return false;
        if (!going) {
            // The last wait may have moved the position once more, so the release point is
            // delivered too. Without this step the caller's state could lag behind the returned
            // end point.
            const Point final = EditorDragPoint(editor, Point{int16_t(std::clamp<int32_t>(pad.v, -32767, 32767)),
                                                              int16_t(std::clamp<int32_t>(pad.h, -32767, 32767))});
            if (!Same(final, last) && moved) moved(final, data);
            last = final;
        }
    }
    *end = last;
    return true;
}

// ---- Handles ----

int32_t HitTestElementModifier(SymbolEditorRecord* editor, Point point) {
    // Polygon vertices have negative ids, -1 - i for vertex i, so vertex 0 is -1 and vertex 4 is
    // -5. Other shapes use ids from 0 up. An element with vertices is tested for those alone, and
    // where boxes overlap the lowest vertex index or fixed id wins.
    if (!editor->window) return kNoModifier;
    EditorModifiers m;
    CalcEditorModifiers(editor, &m);
    const int16_t size = CalcModiferBoxSize(&editor->window->graf.geometry);
    Rect box{};
    if (!m.points.empty()) {
        for (int32_t i = 0; i < int32_t(m.points.size()); ++i)
            if (CalcElementModifierRect(m, -1 - i, size, &box) && VXPtInRect(point, &box)) return -1 - i;
        return kNoModifier;
    }
    for (int32_t id = 0; id < kFixedModifierCount; ++id)
        if (CalcElementModifierRect(m, id, size, &box) && VXPtInRect(point, &box)) return id;
    return kNoModifier;
}

// A single loop covers both id ranges: three vertices start it at -3 and it runs on through the
// fixed ids. An id for which CalcElementModifierRect gives no box is skipped.
void DrawElementModifiers(SymbolEditorRecord* editor) {
    if (!editor->window) return;
    EditorModifiers m;
    CalcEditorModifiers(editor, &m);
    const int16_t size = CalcModiferBoxSize(&editor->window->graf.geometry);
    VXPenNormal();
    QZSetColor(nullptr, 0x07000000, false);
    Rect box{};
    for (int32_t id = -int32_t(m.points.size()); id < kFixedModifierCount; ++id)
        if (CalcElementModifierRect(m, id, size, &box)) VXRectDispatch(&box, 1);
    VXPenNormal();
}

// ---- Resizing ----

namespace {

// What the drag callback and the overlay share during a reshape. `element` is the one in the
// drawing and changes with the mouse; `copy` keeps the shape from before the drag and is the
// source for scaling and for restoring.
struct ResizeState {
    SymbolEditorRecord* editor;
    ElementRecord* element;
    ElementRecord* copy;
    Rect work;       // the working rectangle
    Rect start;      // the defining rectangle (an arc's bounds) at the start
    int32_t handle;
    bool refused;
    bool showAngle = false;  // an arc's start or end handle: its angle shows beside it
};

// The angle an arc's start (12) or end (13) handle points at.
int32_t ArcHandleAngle(const ElementRecord* e, int32_t handle) {
    // The sum of start and sweep can pass 360 and a remainder can be negative, so the result is
    // folded into 0 to 359: a start of 300 with a sweep of 90 gives 30, and -30 gives 330.
    const auto* arc = ElementAs<ArcElement>(e);
    const int32_t angle = handle == 12 ? arc->startAngle : arc->startAngle + arc->arcAngle;
    return ((angle % 360) + 360) % 360;
}

// Maps a point from one rectangle onto another.
Point MapPoint(Point p, const Rect& from, const Rect& to) {
    // Scales one coordinate linearly and rounds to the nearest unit: 15 in the span 10 to 20 lands
    // on 120 in the span 100 to 140. A source span of no length, as in a flat polygon, puts the
    // coordinate at the start of the target span and avoids a division by zero.
    const auto map = [](int32_t x, int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
        if (a1 == a0) return int16_t(b0);
        return int16_t(b0 + std::lround(double(x - a0) * (b1 - b0) / double(a1 - a0)));
    };
    return Point{map(p.v, from.top, from.bottom, to.top, to.bottom), map(p.h, from.left, from.right, to.left, to.right)};
}

// Fits the element to the working rectangle. Arcs and polygons are computed from the untouched
// copy at each step, so rounding does not add up over a long drag and a shape squeezed flat on the
// way can open up again.
void AdjustFrame(ResizeState* s) {
    ElementRecord* e = s->element;
    // Only this local rectangle is put in order. The one in the state keeps its crossed edges, so
    // the dragged edge can pass the opposite one and come back while the handle still moves the
    // same field.
    Rect work = s->work;
    if (work.top > work.bottom) std::swap(work.top, work.bottom);
    if (work.left > work.right) std::swap(work.left, work.right);
    switch (e->kind) {
        case kElementArc: {
            // The handles sit around the visible part of the arc, but the element stores the
            // rectangle of the whole ellipse, so that is scaled by the same mapping. With a
            // visible span of 50 to 100 in an ellipse from 0 to 100, pulling the right edge to 150
            // maps the ellipse to -50 to 150.
            const Rect from = s->start;
            const Rect& original = s->copy->rect;
            const Point a = MapPoint(Point{original.top, original.left}, from, work);
            const Point b = MapPoint(Point{original.bottom, original.right}, from, work);
            const Rect mapped = Spanned(a, b);
            // An ellipse wider or taller than 32000 is not taken over; the arc keeps the rectangle
            // of the last step that fitted.
            if (mapped.right - mapped.left > 32000 || mapped.bottom - mapped.top > 32000) return;
            e->rect = mapped;
            break;
        }
        case kElementPoly: {
            const int16_t count = ElementAs<PolyElement>(e)->pointCount;
            const Point* original = PolyPoints(s->copy);
            for (int16_t i = 0; i < count; ++i) PolyPoints(e)[i] = MapPoint(original[i], s->start, work);
            break;
        }
        default: e->rect = work; break;
    }
}

// Moves one handle to `p`. Ids 0 to 3 are the corners top left, top right, bottom left and bottom
// right, and 4 to 7 the top, bottom, left and right edges. 8 and 9 are the end points, 10 the
// arrow head, 11 the rounded corner, 12 and 13 the arc's start and end, and negative ids are
// polygon vertices. The bounds are recomputed after each move.
void SetElementModifierPosition(ResizeState* s, Point p) {
    ElementRecord* e = s->element;
    const int32_t h = s->handle;
    if (h >= 0 && h <= 7) {
        Rect& w = s->work;
        if (h == 0 || h == 1 || h == 4) w.top = p.v;
        if (h == 2 || h == 3 || h == 5) w.bottom = p.v;
        if (h == 0 || h == 2 || h == 6) w.left = p.h;
        if (h == 1 || h == 3 || h == 7) w.right = p.h;
        AdjustFrame(s);
    } else if (h == 8) {
        e->points.point1 = p;
    } else if (h == 9) {
        e->points.point2 = p;
    } else if (h == 10) {
        auto* arrow = ElementAs<ArrowElement>(e);
        const int32_t lineLength = CalcLineLength(e->points.point1, e->points.point2);
        // The head is measured from point2 to the mouse and cannot become longer than the line
        // itself.
        arrow->headLength = int16_t(std::min(CalcLineLength(e->points.point2, p), lineLength));
        int32_t angle = SymbolEditorAngle(e->points.point2, p) - SymbolEditorAngle(e->points.point2, e->points.point1);
        // Folds the difference into -180 to 179 so that the shorter way round counts. Directions
        // of 350 and 10 differ by 340, which becomes -20 and so a head angle of 20; the next line
        // caps it at 45.
        angle = ((angle % 360) + 540) % 360 - 180;
        arrow->headAngle = int16_t(std::min(std::abs(angle), 45));
    } else if (h == 11) {
        auto* rr = ElementAs<RoundRectElement>(e);
        const Rect& r = e->rect;
        // The oval is twice the mouse's distance from the left edge, as it spans two opposite
        // corners: 15 units in from the edge gives 30. The cap at the full width lets the two
        // corners meet but not overlap; the height works the same way.
        rr->ovalWidth = int16_t(std::min<int32_t>(r.right - r.left, 2 * std::abs(p.h - r.left)));
        rr->ovalHeight = int16_t(std::min<int32_t>(r.bottom - r.top, 2 * std::abs(p.v - r.top)));
    } else if (h == 12 || h == 13) {
        auto* arc = ElementAs<ArcElement>(e);
        const Rect& r = e->rect;
        const int32_t mouse = SymbolEditorAngle(Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}, p);
        // The end angle is worked out before either one is replaced, so dragging one handle leaves
        // the other where it was. From start 300 and sweep 90 the end is 30; moving the start to
        // 330 gives -300, then a sweep of 60.
        int32_t start = arc->startAngle, end = (arc->startAngle + arc->arcAngle) % 360;
        if (h == 12) start = mouse;
        else end = mouse;
        int32_t sweep = end - start;
        if (sweep < 0) sweep += 360;
        // Start and end at the same angle mean a full ellipse, since a sweep of 0 would make the
        // arc vanish.
        if (sweep == 0) sweep = 360;
        arc->startAngle = int16_t(start);
        arc->arcAngle = int16_t(sweep);
    } else if (h < 0) {
        const int16_t count = ElementAs<PolyElement>(e)->pointCount;
        const int32_t i = -1 - h;
        if (i < count) PolyPoints(e)[i] = p;
        // A closed polygon repeats its first point as its last, so both have to move together. The
        // copy is asked because the line above may already have pulled the first point of the live
        // element away from the last.
        if (i == 0 && IsPolyClosed(s->copy) && count > 1) PolyPoints(e)[count - 1] = p;
    }
    CalcElementBounds(e);
}

// Tells whether a reshape left too little to keep, in which case ResizeElement restores the old
// shape. Lines and pins fail when both end points coincide, an arc when its visible part is under
// 6 units in both directions, and arrows and rounded rectangles are accepted at any size. Other
// kinds need a rectangle with width and height.
bool IsDegenerate(const ElementRecord* e) {
    const Rect& r = e->rect;
    const bool empty = r.bottom <= r.top || r.right <= r.left;
    switch (e->kind) {
        case kElementLine:
        case kElementNode: return Same(e->points.point1, e->points.point2);
        case kElementArrow:
        case kElementRoundRect: return false;
        case kElementArc: {
            if (empty) return true;
            Rect bounds{};
            GetMinimumArcBounds(e, &bounds);
            return bounds.right - bounds.left < 6 && bounds.bottom - bounds.top < 6;
        }
        default: return empty;
    }
}

void DrawResizeFeedback(VXWindowRecordTag*, void* data) {
    auto* s = static_cast<ResizeState*>(data);
    VXPenNormal();
    // The former opacity is put back after the element is drawn, so the angle that follows is not
    // dimmed with it.
    const double saved = VXSetOpacity(kFeedbackOpacity);
    DrawElement(s->element, GetElementListImageList(s->editor->elements), false, false);
    VXSetOpacity(saved);
    if (s->showAngle) DrawArcAngle(s->element, ArcHandleAngle(s->element, s->handle));
}

void MoveResizeHandle(Point p, void* data) {
    auto* s = static_cast<ResizeState*>(data);
    SetElementModifierPosition(s, p);
    if (s->editor->window) VXUpdateOverlay(s->editor->window);
}

}  // namespace

// Lets the user drag one handle of the selected element, as one undoable action. The element
// itself is edited while the overlay shows it; a drag that never started or a shape that came out
// degenerate aborts the action. Does nothing without a selected element or a window, or when the
// copy cannot be made.
void ResizeElement(SymbolEditorRecord* editor, const VXEventRecord* event, int32_t handle) {
    ElementRecord* e = editor->selectedElement;
    if (!e || !editor->window) return;
    ImageList* images = GetElementListImageList(editor->elements);
    ElementRecord* copy = DuplicateElement(e, false, images, images);
    if (!copy) return;
    ResizeState s{editor, e, copy, e->rect, e->rect, handle, false};
    if (e->kind == kElementArc) {
        Rect bounds{};
        GetMinimumArcBounds(e, &bounds);
        // The arc's visible bounds are grown by one unit on each side and then cut to the
        // ellipse's rectangle. The growth keeps a nearly flat arc from giving a working rectangle
        // without extent to scale from.
        VXInsetRect(&bounds, -1, -1);
        Rect clipped{};
        if (VXSectRect(&bounds, &e->rect, &clipped)) bounds = clipped;
        s.work = s.start = bounds;
        s.showAngle = handle == 12 || handle == 13;
    }
    editor->constructed = e;
    editor->dragState |= 2;
    const Rect before = e->bounds;
    InvalEditorView(editor, before);
    SymUndoCommit commit(editor, kSymUndoReshape);
    // The element is handed to the undo collection before tracking starts, because the drag
    // callback overwrites its geometry from the first move on.
    CollectUndoSwapSymbolEditorItem(editor, kSymUndoItemElement, e);
    VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawResizeFeedback, &s);
    Point end{};
    const bool moved = TrackEditorDrag(editor, event, 3, -1, MoveResizeHandle, &s, &end);
    if (editor->window) VXEndOverlay(editor->window);
    if (moved) {
        SetEditModified(editor, true);
        CalcElementBounds(e);
        if (IsDegenerate(e)) {
            // The shape as it was; a pin keeps its own pin data and numbers (the copy has none).
            const bool pin = e->kind == kElementNode;
            const Handle data = pin ? ElementAs<NodeElement>(e)->pinData : nullptr;
            const Handle numbers = pin ? ElementAs<NodeElement>(e)->pinNumbers : nullptr;
            // The restore skips the pointer-sized field at the front of the record, so the element
            // in the drawing keeps its own value there, and takes the rest from the copy.
            std::memcpy(reinterpret_cast<char*>(e) + sizeof(ElementRecord*),
                        reinterpret_cast<const char*>(copy) + sizeof(ElementRecord*),
                        ElementSize(copy) - sizeof(ElementRecord*));
            if (pin) {
                ElementAs<NodeElement>(e)->pinData = data;
                ElementAs<NodeElement>(e)->pinNumbers = numbers;
            }
            VXBeep();
            commit.Abort();
        } else {
            // The redrawn area joins the old and the new bounds, so that both the place left and
            // the place taken are refreshed, now and when the action is undone or redone.
            Rect area = before;
            AddEditorArea(&area, e->bounds);
            area = GrownEditorRect(area, handle == 12 || handle == 13 ? 25 : 4);
            AddEditorArea(&area, s.work);
            InvalEditorView(editor, area);
            CollectUndoInvalSymbolEditorRect(editor, area);
            commit.Accept();
        }
    } else {
        commit.Abort();
    }
    InvalEditorView(editor, GrownEditorRect(before, 4));
    DestroyElement(copy, images);
    editor->constructed = nullptr;
    editor->dragState &= uint8_t(~2u);
    PrepSymbolEditorSelection(editor);
}

namespace {

// State of a text frame drag. Only `box` follows the mouse; the frame itself is not changed before
// the release.
struct FrameResize {
    SymbolEditorRecord* editor;
    Point anchor;
    Point minimum;  // signed extents
    Rect box;
};

// Spans the box from the fixed anchor to the mouse. The sign of each minimum says on which side of
// the anchor the frame lies, so the box cannot flip over or shrink below 11. With the anchor at
// 100, 100, a minimum of 11, -11 and the mouse at row 130, column 105, the extents are 30 and -11:
// rows 100 to 130, columns 89 to 100.
Rect FrameBox(const FrameResize& f, Point p) {
    auto extent = [](int32_t d, int32_t minimum) {
        if (minimum > 0) return std::max(d, minimum);
        return std::min(d, minimum);
    };
    const int32_t dv = extent(p.v - f.anchor.v, f.minimum.v), dh = extent(p.h - f.anchor.h, f.minimum.h);
    return Spanned(f.anchor, Offset(f.anchor, dv, dh));
}

void DrawFrameResize(VXWindowRecordTag*, void* data) {
    auto* f = static_cast<FrameResize*>(data);
    VXPenNormal();
    QZSetColor(nullptr, 0x07000000, false);
    VXFrameRect(&f->box);
}

void MoveFrameResize(Point p, void* data) {
    auto* f = static_cast<FrameResize*>(data);
    f->box = FrameBox(*f, p);
    if (f->editor->window) VXUpdateOverlay(f->editor->window);
}

}  // namespace

void ResizeSymbolEditTextFrame(SymbolEditorRecord* editor, const VXEventRecord* event, int32_t) {
    TextFrameHandle frame = editor->selectedFrame;
    if (!frame || !editor->window) return;
    FrameResize f{editor, {}, {11, 11}, (*frame)->bounds};
    GetTextFrameAnchorPoint(frame, false, &f.anchor);
    const uint16_t rotation = (*frame)->flags & kFrameFlagRotation;
    // The minimum extent turns with the frame.
    if (rotation == 1) f.minimum = Point{11, -11};
    else if (rotation == 2) f.minimum = Point{-11, -11};
    else if (rotation == 3) f.minimum = Point{-11, 11};
    Point size{};
    GetTextFrameSizePoint(frame, &size);
    f.box = Spanned(f.anchor, size);
    // The comparison after the drag uses this box, built from anchor and size point in the same
    // way as the dragged one. A drag that ends where it began thus makes no undo action and does
    // not mark the symbol as modified.
    const Rect start = f.box;
    const Rect before = (*frame)->bounds;
    (*frame)->flags &= uint16_t(~kFrameFlagSelected);
    editor->selectedFrame = nullptr;
    InvalEditorView(editor, before);
    VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawFrameResize, &f);
    Point end{};
    TrackEditorDrag(editor, event, 1, -1, MoveFrameResize, &f, &end);
    if (editor->window) VXEndOverlay(editor->window);
    if (f.box.top != start.top || f.box.left != start.left || f.box.bottom != start.bottom || f.box.right != start.right) {
        SetEditModified(editor, true);
        SymUndoCommit commit(editor, kSymUndoResize);
        CollectUndoSwapSymbolEditorItem(editor, kSymUndoItemFrame, frame);
        const bool turned = rotation == 1 || rotation == 3;
        // The layout takes a text width and works out the bounds from it. For a frame turned by a
        // quarter the text runs along the vertical side, so a box 60 wide and 200 tall gives 200 -
        // 4 = 196. The width is kept at 1 or more.
        const int32_t width = (turned ? f.box.bottom - f.box.top : f.box.right - f.box.left) - 4;
        CalcTextFrameBounds(editor->window, frame, true, int16_t(std::max(width, 1)));
        Rect area = before;
        AddEditorArea(&area, (*frame)->bounds);
        InvalEditorView(editor, area);
        CollectUndoInvalSymbolEditorRect(editor, area);
        commit.Accept();
    }
    (*frame)->flags |= kFrameFlagSelected;
    PrepSymbolEditorSelection(editor);
    InvalEditorView(editor, (*frame)->bounds);
}

// ---- Elements by dragging ----

void CalcTriangleCorners(int16_t dv, int16_t dh, Point corners[2]) {
    // Fills in the two other corners as offsets from the press point, such that the mouse marks
    // about the middle of the side opposite it. When one distance is at least three times the
    // other, in whole-number division, the smaller one is dropped and the triangle points along an
    // axis: 10 down and 35 across counts as straight across, while 10 and 29 stays diagonal.
    int32_t v = dv, h = dh;
    if (v && h) {
        const int32_t av = std::abs(v), ah = std::abs(h);
        if (std::max(av, ah) / std::min(av, ah) >= 3) {
            if (av < ah) v = 0;
            else h = 0;
        }
    }
    if (!h) {
        // On an axis the opposite side lies at the dragged distance and is twice as long. A drag
        // straight down by 20 gives corners 20 down and 20 to either side. With no movement at all
        // both offsets are zero.
        corners[0] = Point{int16_t(v), int16_t(-v)};
        corners[1] = Point{int16_t(v), int16_t(v)};
    } else if (!v) {
        corners[0] = Point{int16_t(-h), int16_t(h)};
        corners[1] = Point{int16_t(h), int16_t(h)};
    } else if ((v > 0) == (h > 0)) {
        // On a diagonal the press point holds the right angle and the legs run along the axes,
        // twice the vertical distance long here. 10 down and 12 right gives one corner 20 below
        // and one 20 to the right. When the directions differ in sign, the horizontal distance
        // sets the length instead.
        corners[0] = Point{int16_t(2 * v), 0};
        corners[1] = Point{0, int16_t(2 * v)};
    } else {
        corners[0] = Point{0, int16_t(2 * h)};
        corners[1] = Point{int16_t(-2 * h), 0};
    }
}

// Builds a fresh element for a press point and the current mouse point; the caller owns it and has
// to expect null. Rectangular shapes get their corners sorted first, so the drag may go in any
// direction, while lines and arrows keep press and release as start and end.
ElementRecord* CalcElementFromMouse(const SymbolEditorRecord* editor, uint16_t tool, Point press, Point point) {
    switch (tool) {
        case kElementLine: return BuildSymbolEditorElement(editor, kElementLine, press, point, 0, 0);
        case kElementArrow: {
            int16_t length = 0, angle = 0;
            GetDefaultArrow(editor->penWidth, &length, &angle);
            return BuildSymbolEditorElement(editor, kElementArrow, press, point, length, angle);
        }
        case kElementRoundRect: {
            const Rect r = Spanned(press, point);
            return BuildSymbolEditorElement(editor, kElementRoundRect, Point{r.top, r.left}, Point{r.bottom, r.right},
                                       kCornerSize, kCornerSize);
        }
        case kElementArc: {
            // A quarter of the ellipse centred on the point's row and the press point's column.
            const Point centre{point.v, press.h};
            const auto rv = int16_t(std::abs(press.v - point.v)), rh = int16_t(std::abs(point.h - press.h));
            const bool right = point.h >= press.h, below = point.v >= press.v;
            // Angles run clockwise from the top, and the quarter is picked so that the curve joins
            // the press point and the mouse. A press at 0, 0 dragged to row 50, column 80 has its
            // centre at row 50, column 0 and radii 50 and 80; the press is then at the top (0) and
            // the mouse at the right (90), so the start is 0.
            const int16_t start = right ? (below ? 0 : 90) : (below ? 270 : 180);
            return BuildSymbolEditorElement(editor, kElementArc, Offset(centre, -rv, -rh), Offset(centre, rv, rh), start, 90);
        }
        case kSymEditToolTriangle: {
            Point corners[2];
            CalcTriangleCorners(int16_t(point.v - press.v), int16_t(point.h - press.h), corners);
            // The press point is given again at the end to close the outline.
            const std::vector<Point> points{press, Offset(press, corners[0].v, corners[0].h),
                                            Offset(press, corners[1].v, corners[1].h), press};
            return BuildPoly(points, editor, editor->fill);
        }
        default: {
            const Rect r = Spanned(press, point);
            return BuildSymbolEditorElement(editor, uint8_t(tool), Point{r.top, r.left}, Point{r.bottom, r.right}, 0, 0);
        }
    }
}

namespace {

struct CreateState {
    SymbolEditorRecord* editor;
    uint16_t tool;
    Point press;
    Point point;
    ElementRecord* element;
};

void DrawCreateFeedback(VXWindowRecordTag*, void* data) {
    auto* s = static_cast<CreateState*>(data);
    if (!s->element) return;
    VXPenNormal();
    DrawElement(s->element, GetElementListImageList(s->editor->elements), false, false);
}

void MoveCreate(Point p, void* data) {
    auto* s = static_cast<CreateState*>(data);
    s->point = p;
    // The new element is built before the old one is destroyed, so a failed build leaves the
    // previous shape on screen and in the state.
    if (ElementRecord* e = CalcElementFromMouse(s->editor, s->tool, s->press, p)) {
        if (s->element) DestroyElement(s->element, nullptr);
        s->element = e;
    }
    if (s->editor->window) VXUpdateOverlay(s->editor->window);
}

}  // namespace

// Draws out a new element with the current tool. Until the release the element belongs to the
// local state and is in no list, so dropping it leaves nothing to undo.
void DoCreateElement(SymbolEditorRecord* editor, const VXEventRecord* event) {
    if (!editor->window) return;
    CreateState s{editor, editor->tool, EditorDragPoint(editor, EditorEventPoint(editor, event)), {}, nullptr};
    s.point = s.press;
    s.element = CalcElementFromMouse(editor, s.tool, s.press, s.press);
    VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawCreateFeedback, &s);
    Point end{};
    TrackEditorDrag(editor, event, 1, -1, MoveCreate, &s, &end);
    if (editor->window) VXEndOverlay(editor->window);
    ElementRecord* e = s.element;
    if (!e) return;
    // A plain click, or a drag that returned to its start, makes nothing; the temporary element
    // has to be freed here because the drawing never took it over.
    if (Same(s.point, s.press)) {
        DestroyElement(e, nullptr);
        return;
    }
    CalcElementBounds(e);
    // The element made is the undoable action.
    SetEditModified(editor, false);
    SymUndoCommit commit(editor, kSymUndoCreation);
    LLPush(editor->elements, e);
    CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, e, true);
    InvalEditorView(editor, e->bounds);
    CollectUndoInvalSymbolEditorRect(editor, GrownEditorRect(e->bounds, 2));
    commit.Accept();
}

// ---- Polygons ----

namespace {

// Draws the stretch from the last fixed vertex to the mouse. The kind is checked because
// `constructed` also holds other elements, for example during ResizeElement.
void DrawPolyBand(VXWindowRecordTag*, void* data) {
    auto* editor = static_cast<SymbolEditorRecord*>(data);
    ElementRecord* poly = editor->constructed;
    if (!poly || poly->kind != kElementPoly) return;
    const int16_t count = ElementAs<PolyElement>(poly)->pointCount;
    if (count < 1) return;
    const Point last = PolyPoints(poly)[count - 1];
    VXPenNormal();
    VXSetPenWidth(std::max<int32_t>(1, poly->penWidth));
    QZSetColor(nullptr, 0x07000000, false);
    const double saved = VXSetOpacity(kRubberBandOpacity);
    VXMoveTo(last.h, last.v);
    VXLineTo(editor->polyBandMouse.h, editor->polyBandMouse.v);
    VXSetOpacity(saved);
    VXPenNormal();
}

std::vector<Point> PointsOf(const ElementRecord* poly) {
    return std::vector<Point>(PolyPoints(poly), PolyPoints(poly) + ElementAs<PolyElement>(poly)->pointCount);
}

// The tolerance is 2 units on each axis separately: 10, 10 and 12, 8 count as the same spot, 10,
// 10 and 13, 10 do not.
bool Near(Point a, Point b) { return std::abs(a.v - b.v) <= 2 && std::abs(a.h - b.h) <= 2; }

}  // namespace

void ShowPolyCreation(SymbolEditorRecord* editor, Point mouse) {
    if (!editor->window || !editor->constructed) return;
    // The raw mouse point is tested, since EditorDragPoint moves outside points to the edge and
    // the band would then never end when the mouse leaves the surface.
    const bool inside = VXPtInRect(mouse, &kSymbolEditorSurface);
    if (!inside) {
        EndSymbolEditorPolyBand(editor);
        return;
    }
    editor->polyBandMouse = EditorDragPoint(editor, mouse);
    // The overlay is begun once and only refreshed afterwards; the flag keeps a second begin from
    // happening while the band is up.
    if (!editor->polyBandShown) {
        VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawPolyBand, editor);
        editor->polyBandShown = true;
    } else {
        VXUpdateOverlay(editor->window);
    }
}

// Handles one click of the polygon tool. The first click makes a polygon of one point, later ones
// add a vertex, and a click near the last or the first vertex finishes it. Clicks outside the
// surface are ignored and leave the polygon as it is.
void CreatePolyClick(SymbolEditorRecord* editor, const VXEventRecord* event) {
    Point p = EditorEventPoint(editor, event);
    if (!VXPtInRect(p, &kSymbolEditorSurface)) return;
    GetSymbolEditorGridPoint(editor, &p);
    ElementRecord* poly = editor->constructed;
    if (!poly || poly->kind != kElementPoly) {
        // The polygon is the undoable action once it is finished.
        SetEditModified(editor, false);
        editor->constructed = BuildPoly({p}, editor, editor->fill);
        return;
    }
    std::vector<Point> points = PointsOf(poly);
    // A click on the last vertex, as in a double-click, ends the polygon without adding that point
    // again. This test has to come before the point is appended.
    if (!points.empty() && Near(points.back(), p)) {
        FinishCreatePoly(editor, true);
        return;
    }
    points.push_back(p);
    // The polygon is rebuilt with one more point. Its fill comes from the polygon itself, so it
    // stays as it was at the first click, whereas pen width and colours are taken from the editor
    // anew. If the build fails, the old polygon stays valid because it is destroyed only
    // afterwards.
    ElementRecord* grown = BuildPoly(points, editor, (poly->flags & kElementFilled) != 0);
    if (!grown) return;
    DestroyElement(poly, nullptr);
    editor->constructed = grown;
    // Here the point has already been added, so a click near the first vertex finishes a polygon
    // that ends with its closing point.
    if (points.size() > 1 && Near(points.front(), p)) {
        FinishCreatePoly(editor, true);
        return;
    }
    CalcElementBounds(grown);
    InvalEditorView(editor, GrownEditorRect(grown->bounds, 2));
}

// ---- Pins ----

namespace {

// A pin from start (its connection point) to end with the next link index, new pin data and the
// next free number of the current pin set ("*" without a section).
ElementRecord* BuildOneNode(SymbolEditorRecord* editor, Point start, Point end, BitArray* cache, char* number) {
    // On success the link count has gone up by one, and a caller that drops the pin must take it
    // back. `number` receives the text for a number label, and `cache` may be filled for the next
    // search; the caller frees it.
    ElementRecord* e = BuildNodeElement(start, end, 1, 0, false, 0, true, editor->frameColor, false, 0);
    if (!e) return nullptr;
    auto* pin = ElementAs<NodeElement>(e);
    pin->serial = uint16_t(editor->linkedPinCount++);
    pin->pinData = CreateNewPinData();
    if (editor->section) std::snprintf(number, kPinTextSize, "%d", int(GetUniquePinNumber(editor, cache, editor->pinSet, e, true)));
    else std::snprintf(number, kPinTextSize, "*");
    const NodePinEditor context = SymbolEditorPinContext(editor);
    SetNodesPinNumber(&context, &pin->pinNumbers, 0, editor->pinSet, number);
    return e;
}

// Appends the pin to the drawing (within the collection of the pins made).
void InstallOneNode(SymbolEditorRecord* editor, ElementRecord* pin, Rect* area) {
    LLAppend(editor->elements, pin);
    CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, pin, true);
    SetEditModified(editor, false);
    CalcElementBounds(pin);
    AddEditorArea(area, pin->bounds);
}

// The texts of the pins made (their numbers and names), for the undo of the pins.
void CollectPinTexts(SymbolEditorRecord* editor, const std::vector<ElementRecord*>& pins) {
    // Pin texts refer to their pin through `owner`, which is compared as a pointer. This has to
    // run after the texts have been made, or their creation would be missing from the undo action.
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts))
        if (t->kind >= kTextKindPinNumber &&
            std::find(pins.begin(), pins.end(), reinterpret_cast<ElementRecord*>(t->owner)) != pins.end())
            CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemText, t, true);
}

// The pins made are the undoable action.
void AcceptNodes(SymUndoCommit& commit, const std::vector<ElementRecord*>& pins, const Rect& area) {
    SymbolEditorRecord* editor = commit.Editor();
    CollectPinTexts(editor, pins);
    if (!VXEmptyRect(&area)) CollectUndoInvalSymbolEditorRect(editor, GrownEditorRect(area, 2));
    commit.Accept();
}

// Every pin number of the other sections made unique.
void UniqueInOtherSections(SymbolEditorRecord* editor, const std::vector<ElementRecord*>& pins, Rect* area) {
    // Only a component has several sections to check. The current one is skipped because
    // BuildOneNode has just picked a free number there.
    if (editor->kind != kLibItemComponent) return;
    SetUniquePinNumbers(editor, pins, nullptr, true, area);
}

struct NodeFeedback {
    SymbolEditorRecord* editor;
    Point start;
    Point end;
    bool row;
};

void DrawNodeFeedback(VXWindowRecordTag*, void* data) {
    auto* f = static_cast<NodeFeedback*>(data);
    VXPenNormal();
    QZSetColor(nullptr, 0x07000000, false);
    if (f->row) {
        const Rect r = Spanned(f->start, f->end);
        VXFrameRect(&r);
    } else {
        VXMoveTo(f->start.h, f->start.v);
        VXLineTo(f->end.h, f->end.v);
    }
}

void MoveNodeFeedback(Point p, void* data) {
    auto* f = static_cast<NodeFeedback*>(data);
    f->end = p;
    if (f->editor->window) VXUpdateOverlay(f->editor->window);
}

}  // namespace

// Makes one pin, or with `row` a series of pins filling the dragged rectangle. A single pin goes
// through the pin dialog before any undo action is opened, so cancelling leaves no trace; a row is
// made without a dialog.
void FinishCreateNode(SymbolEditorRecord* editor, Point start, Point end, bool row) {
    Rect area{};
    BitArray cache = nullptr;
    char number[kPinTextSize];
    if (!row) {
        if (Same(start, end)) return;
        ElementRecord* pin = BuildOneNode(editor, start, end, &cache, number);
        if (cache) MemFree(cache);
        if (!pin) return;
        if (!EditSymbolEditorPinInfo(editor, pin, nullptr, 1)) {  // as a new pin
            // Cancelled: the link index goes back with the pin.
            --editor->linkedPinCount;
            DestroyElement(pin, nullptr);
            return;
        }
        SymUndoCommit commit(editor, kSymUndoCreation);
        InstallOneNode(editor, pin, &area);
        UniqueInOtherSections(editor, {pin}, &area);
        AcceptNodes(commit, {pin}, area);
        InvalEditorView(editor, area);
        return;
    }
    const Rect r = Spanned(start, end);
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    if (!width && !height) return;
    const int32_t grid = std::max<int32_t>(1, editor->grid);
    // The longer side carries the pins and the shorter one gives their length; a square counts as
    // a column.
    const bool column = height >= width;
    // A row of pins of no length makes nothing.
    if (column ? width == 0 : height == 0) {
        VXBeep();
        return;
    }
    // Pins stand one grid step apart, including one at the start, and a remainder is left over: 45
    // units on a grid of 10 give 5 pins. The step takes the sign of the drag, so from row 100 up
    // to row 55 they stand at 100, 90, 80, 70 and 60, numbered in that order.
    const int32_t count = (column ? height : width) / grid + 1;
    const int32_t step = grid * ((column ? end.v < start.v : end.h < start.h) ? -1 : 1);
    std::vector<ElementRecord*> made;
    SymUndoCommit commit(editor, kSymUndoCreation);
    for (int32_t i = 0; i < count; ++i) {
        Point a = start, b = end;
        if (column) {
            a.v = b.v = int16_t(start.v + i * step);
        } else {
            a.h = b.h = int16_t(start.h + i * step);
        }
        ElementRecord* pin = BuildOneNode(editor, a, b, &cache, number);
        // When a pin cannot be built the loop stops, and the pins made so far are kept and
        // recorded together.
        if (!pin) break;
        InstallOneNode(editor, pin, &area);
        made.push_back(pin);
        if (TextRecord* text = CreateSymbolEditorText(editor->texts, editor->styleList, editor->stringBlock,
                                                      editor->window, kTextKindPinNumber, a, number)) {
            // The owner ties the label to its pin; CollectPinTexts finds it by this field for the
            // undo action.
            text->owner = reinterpret_cast<intptr_t>(pin);
            AutoPositionPinText(text, editor->stringBlock, pin->points.point2, Node_Orient(pin), nullptr, editor->window);
            AddEditorArea(&area, text->bounds);
        }
    }
    // One number cache serves the whole row, so it is released after the loop and not per pin.
    if (cache) MemFree(cache);
    if (!made.empty()) UniqueInOtherSections(editor, made, &area);
    AcceptNodes(commit, made, area);
    InvalEditorView(editor, area);
}

// Tracks the drag of the pin tool and hands the two points to FinishCreateNode. With the option
// key and a grid of 6 or more it draws out a row of pins.
void DoCreateNode(SymbolEditorRecord* editor, const VXEventRecord* event) {
    if (!editor->window) return;
    const bool row = event->u.mouse.option && editor->grid >= 6;
    const bool savedLock = editor->gridLock;
    // A row needs its corners on the grid, so the lock is switched on before the press point is
    // snapped and put back after the drag.
    if (row) editor->gridLock = true;
    NodeFeedback f{editor, EditorDragPoint(editor, EditorEventPoint(editor, event)), {}, row};
    f.end = f.start;
    VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawNodeFeedback, &f);
    Point end{};
    TrackEditorDrag(editor, event, 1, 0.3, MoveNodeFeedback, &f, &end);
    if (editor->window) VXEndOverlay(editor->window);
    editor->gridLock = savedLock;
    // A click without a drag makes a pin all the same: from the clicked point (where wires
    // connect) to the right, as long as a new wire symbol's pin, or the next whole grid step.
    if (!row && f.end.v == f.start.v && f.end.h == f.start.h) {
        int32_t length = kNewPinLength;
        // Rounds the length up to a whole number of grid steps, so that the far end also falls on
        // the grid: a length of 25 on a grid of 10 would become 30. This reads the user's own lock
        // setting, which has been restored by now.
        if (editor->gridLock && editor->grid > 1) length = (length + editor->grid - 1) / editor->grid * editor->grid;
        f.end.h = int16_t(std::min<int32_t>(f.start.h + length, INT16_MAX));
    }
    FinishCreateNode(editor, f.start, f.end, row);
}

}  // namespace plexa
