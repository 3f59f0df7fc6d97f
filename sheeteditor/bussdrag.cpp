// Dragging buss ends, buss pieces and break-outs; see bussdrag.h.
#include "sheeteditor/bussdrag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "files/sheetstore.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/signals.h"
#include "model/wireintegrate.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/dragshared.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

constexpr int32_t kBreakOutSlop = 2;
constexpr int32_t kFlipDistance = 3;
constexpr int32_t kBussThreshold = 3;
constexpr int32_t kAnchorDistance = 4;
constexpr int32_t kModifiedDrawing = 8;
constexpr int32_t kModifiedFlip = 40;
// Start value of a break-out range: low begins at 32000 and high at -32000, so a search that meets
// no break-out leaves low above high. Callers test low <= high to learn whether there was one.
constexpr int32_t kRangeNone = 32000;

bool SamePt(Point a, Point b) { return a.h == b.h && a.v == b.v; }
// Point takes v before h, here and in the other brace initialisers.
Point Offset(Point p, Point d) { return Point{int16_t(p.v + d.v), int16_t(p.h + d.h)}; }

void PutBreakOut(BreakOutTable table, int32_t id, const BreakOutRow& row) {
    (void)DAPut(table, id, &row);  // the row exists: it was just read
}

// The two points of a horizontal or vertical span enclose no area, so bottom and right go out by
// one before the rectangle grows. Points (h 10, v 20) and (h 10, v 26) with grow 1 give left 9,
// top 19, right 12, bottom 28.
void AddSpan(Rect* area, Point a, Point b, int16_t grow) {
    Rect r;
    VXPt2Rect(a, b, &r);
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    VXInsetRect(&r, int16_t(-grow), int16_t(-grow));
    AddToUpdateRect(area, r);
}

bool IsOrthogonal(int32_t d) { return IsOrientHorizontal(d) || IsOrientVertical(d); }

// The corners, end words and flags of two wires exchanged; their places in lists stay.
void ExchangeWireContents(WireHandle a, WireHandle b) {
    // Corners are copied by value, since the wire's own array is emptied and refilled while the
    // copy is in use.
    struct Content {
        std::vector<Point> corners;
        uint16_t end0, end1, flags;
    };
    auto take = [](WireHandle w) {
        return Content{std::vector<Point>(WireCorners(w), WireCorners(w) + (*w)->cornerCount),
                       (*w)->end0, (*w)->end1, (*w)->flags};
    };
    auto put = [](WireHandle w, const Content& c) {
        // The old corners go first; the new ones are then appended with index -1, which keeps
        // their order. The bounds are recalculated last, from the finished corner list.
        RemoveWireCorners(w, 0, (*w)->cornerCount);
        for (Point p : c.corners) (void)InsertWireCorner(w, p, -1);  // room was there before
        (*w)->end0 = c.end0;
        (*w)->end1 = c.end1;
        (*w)->flags = c.flags;
        CalcWireBounds(w);
    };
    // Both wires are read before either is written; putting into a first would lose the contents b
    // needs.
    const Content ca = take(a), cb = take(b);
    put(a, cb);
    put(b, ca);
}

// An orthogonal segment as its line and its extent along the line.
struct SegmentSpan {
    // For a diagonal segment the line and extent are worked out as if it were vertical and mean
    // nothing, so callers check orthogonal before they use Holds, from or to.
    explicit SegmentSpan(const Point segment[2])
        : direction(CalcLineOrient(segment[0], segment[1])),
          orthogonal(IsOrthogonal(direction)),
          horizontal(IsOrientHorizontal(direction)),
          fixed(horizontal ? segment[0].v : segment[0].h),
          from(horizontal ? std::min(segment[0].h, segment[1].h) : std::min(segment[0].v, segment[1].v)),
          to(horizontal ? std::max(segment[0].h, segment[1].h) : std::max(segment[0].v, segment[1].v)) {}
    // The point lies on the segment; along: its coordinate along the line.
    bool Holds(Point p, int32_t* along) const {
        *along = horizontal ? p.h : p.v;
        // Both ends of the segment count as on it. The coordinate has been written by now even
        // when the answer is false, so callers use it only after true.
        return (horizontal ? p.v : p.h) == fixed && *along >= from && *along <= to;
    }
    // Members are initialised in the order declared here, and the later ones are computed from
    // direction and horizontal. Moving those two down would make the others read values not yet
    // set.
    int32_t direction;
    bool orthogonal, horizontal;
    int32_t fixed, from, to;
};

// The direction of the signal wire's end segment at the break-out, or 8.
int32_t BreakOutWireEndOrient(SheetRecord* sheet, int32_t row) {
    // The row may have no signal wire; the null orientation then tells callers so. The wire
    // touches the break-out with its first or last corner, hence segment 0 or -1.
    SignalHandle signal = nullptr;
    int32_t end = 0;
    WireHandle wire = GetBreakOutWire(sheet->signalList, row, &signal, &end);
    if (!wire) return kOrientNull;
    return GetWireSegOrient(wire, end ? -1 : 0, false);
}

// Handed to the overlay as its data. The handles must stay valid until tracking ends, and an entry
// may be null, so a drag can list a piece that may not exist.
struct WireOverlay {
    SheetRecord* sheet;
    std::vector<WireHandle> wires;
};
void DrawWireOverlay(VXWindowRecordTag*, void* data) {
    const auto* overlay = static_cast<WireOverlay*>(data);
    for (WireHandle w : overlay->wires)
        if (w) DrawWire(w, overlay->sheet->breakOutTable, 0);
}

// Follows the drag of the button that went down, with an overlay; false when it never began.
bool TrackWithOverlay(SheetRecord* sheet, const VXEventRecord* event, int32_t threshold,
                      WireOverlay* overlay, const std::function<bool(Point)>& step) {
    // Runs the shared mouse loop: step gets the current point and returns true when the overlay
    // wires changed, which triggers a redraw. A null event is tracked as a left-button drag.
    VXWindowRecordTag* window = sheet->window;
    if (!window) return false;
    // The window is checked by id after the step and before the overlay is ended, because it may
    // be destroyed while the loop runs and the pointer would then be dead.
    const int32_t id = window->windowID;
    const int32_t mode = event && event->u.mouse.button == 1 ? kVXTrackRight : kVXTrackLeft;
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawWireOverlay, overlay);
    _LPNT pt{};
    int16_t pane = 0;
    bool began = false;
    if (threshold > 0 ? VXWaitDragBegin(window, mode, threshold, threshold, &pt, &pane, -1)
                      : true) {
        began = true;
        // With no threshold the drag counts as begun at once, and its first step gets the position
        // of the button press instead of a point from the wait.
        if (threshold <= 0 && event) pt = _LPNT{event->u.mouse.v, event->u.mouse.h};
        for (bool going = true; going;) {
            if (step(Point{int16_t(pt.v), int16_t(pt.h)}) && VXGetWindowFromId(id))
                VXUpdateOverlay(window);
            if (!VXGetWindowFromId(id)) return began;
            going = VXWaitDragEnd(window, mode, threshold > 0, &pt);
        }
    }
    if (VXGetWindowFromId(id)) VXEndOverlay(window);
    return began;
}

}  // namespace

// ---- Geometry ----

Point ConstrainBussLineEnd(int32_t mode, Point other, Point p) {
    // Keeps the moved end horizontal, vertical or at 45 degrees from the other corner. The mode
    // zeroes the distance on the axis that may not vary. With other at h 100, v 100, a free point
    // h 130, v 112 has distances 30 and 12; 12 isn't above 15, so v becomes 100. At v 120 the
    // distance 20 is above 15, so v becomes 130, a diagonal.
    const int32_t dh = mode == kBussEndVertical ? 0 : std::abs(p.h - other.h);
    const int32_t dv = mode == kBussEndHorizontal ? 0 : std::abs(p.v - other.v);
    if (dh <= dv) {
        if (dh <= dv / 2) p.h = other.h;
        else p.h = int16_t(other.h + (p.h >= other.h ? dv : -dv));
    } else {
        if (dv > dh / 2) p.v = int16_t(other.v + (p.v >= other.v ? dh : -dh));
        else p.v = other.v;
    }
    return p;
}

// Looks at the first segment only, which is where the dragged end is after DragBussWireEnd has
// turned the wire. A segment of no length fails before its direction is asked for.
bool IsValidBreakoutSegment(WireHandle wire) {
    Point ab[2];
    if (!GetWireSegment(wire, 0, ab) || SamePt(ab[0], ab[1])) return false;
    return IsOrthogonal(CalcLineOrient(ab[0], ab[1]));
}

// Gives the lowest and highest coordinate, along the segment, of the buss's break-outs on it: with
// break-outs at h 40 and 70 on a horizontal segment, 40 and 70. A diagonal segment yields the
// empty range. Callers with no point to except pass (-1, -1).
int32_t CalcSegBreakOutRange(SheetRecord* sheet, BussHandle buss, const Point segment[2],
                             Point exceptPoint, int32_t* low, int32_t* high) {
    *low = kRangeNone;
    *high = -kRangeNone;
    const SegmentSpan span(segment);
    if (!span.orthogonal) return span.direction;
    ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t id, BreakOutRow& row) {
        int32_t along = 0;
        if (row.buss != buss || !span.Holds(row.first, &along)) return;
        // A break-out at the excepted point is left out when it has no wire or its wire runs along
        // the segment; one whose wire leaves across the segment still counts.
        if (SamePt(row.first, exceptPoint)) {
            const int32_t e = BreakOutWireEndOrient(sheet, id);
            if (e == kOrientNull || IsOrientHorizontal(e) == span.horizontal) return;
        }
        *low = std::min(*low, along);
        *high = std::max(*high, along);
    });
    return span.direction;
}

int32_t CalcBreakOutRange(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                          int32_t segmentIndex, Point exceptPoint, int32_t* low, int32_t* high) {
    Point ab[2];
    if (!GetWireSegment(wire, segmentIndex, ab)) {
        *low = kRangeNone;
        *high = -kRangeNone;
        // A segment that doesn't exist reports the same empty range as one without break-outs, so
        // the callers' test of low against high covers both.
        return kOrientNull;
    }
    return CalcSegBreakOutRange(sheet, buss, ab, exceptPoint, low, high);
}

// When several break-outs of the buss share the point, the first one the walk meets wins; -1 means
// none.
int32_t BreakOutFromPoint(BreakOutTable table, BussHandle buss, Point pt) {
    int32_t found = -1;
    ForEachBreakOutRow(table, [&](int32_t id, BreakOutRow& row) {
        if (found < 0 && row.buss == buss && SamePt(row.first, pt)) found = id;
    });
    return found;
}

// The new wire is in no list, so it is the caller's until handed to IntegrateWire. A wire that got
// only one of its corners is destroyed, and null is returned.
WireHandle BuildBreakOutBussSegment(Point a, Point b) {
    WireHandle wire = CreateWire(nullptr);
    if (!wire) return nullptr;
    if (!InsertWireCorner(wire, a, -1) || !InsertWireCorner(wire, b, -1)) {
        DestroyWire(wire);
        return nullptr;
    }
    (*wire)->flags = kWireFlagBuss;
    CalcWireBounds(wire);
    return wire;
}

// ---- Splitting ----

Point CalcBreakoutSplitPt(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                          int32_t segmentIndex, int32_t direction, bool flag) {
    (void)flag;
    // Picks the break-out nearest the moving end, so the other break-outs stay on the part that
    // doesn't move. On a segment from h 10 to h 100 with break-outs at 40 and 70, direction 1
    // moves the start and cuts at 40; direction -1 moves the end and cuts at 70. The point (-1,
    // -1) means there is nowhere to cut.
    Point ab[2];
    int32_t low = 0, high = 0;
    const Point none{-1, -1};
    if (!GetWireSegment(wire, segmentIndex, ab)) return none;
    const int32_t d = CalcSegBreakOutRange(sheet, buss, ab, none, &low, &high);
    if (low > high) return none;
    const bool horizontal = IsOrientHorizontal(d);
    // The moving part lies toward the segment's start for +1, toward its end for -1.
    const Point moving = direction > 0 ? ab[0] : ab[1];
    const Point fixed = direction > 0 ? ab[1] : ab[0];
    const int32_t m = horizontal ? moving.h : moving.v;
    const int32_t f = horizontal ? fixed.h : fixed.v;
    const int32_t at = m > f ? high : low;
    return horizontal ? Point{ab[0].v, int16_t(at)} : Point{int16_t(at), ab[0].h};
}

// After a cut, wire is the moving part and *newWire the part that stays, whichever direction was
// asked for. False means no cut was made and *newWire is null.
bool SplitSegmentAtBreakOut(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                            int32_t segmentIndex, int32_t direction, int32_t limit, bool flag,
                            WireHandle* newWire) {
    (void)limit;
    if (newWire) *newWire = nullptr;
    const Point at = CalcBreakoutSplitPt(sheet, buss, wire, segmentIndex, direction, flag);
    if (at.h == -1 && at.v == -1) return false;
    WireHandle second = SplitWire(wire, segmentIndex, at, false);
    if (!second) return false;
    WireList list = (*buss)->wires;
    // The second half joins the buss's list only when the wire itself is in it; otherwise *newWire
    // is the caller's one way to reach it.
    if (LLGetLinkPosition(list, wire) >= 0) LLInsert(list, wire, second);
    if (direction < 0) {
        // The caller keeps the moving part, which is the second half.
        ExchangeWireContents(wire, second);
    }
    if (newWire) *newWire = second;
    return true;
}

bool SplitBussLineAtBreakouts(SheetRecord* sheet, BussHandle buss, WireHandle wire, Point pt,
                              int32_t segmentIndex, int32_t* segmentOut) {
    // Two uses: with a wire, the corner at the start of segmentIndex is about to move and its
    // neighbouring segments are cut; without one, the cuts are made on the wires that meet at the
    // point.
    bool split = false;
    WireList list = (*buss)->wires;
    if (wire) {
        WireHandle piece = nullptr;
        // The segment after the corner is cut first. That leaves the numbers before it alone, so
        // segmentIndex - 1 is still right for the second cut.
        split |= SplitSegmentAtBreakOut(sheet, buss, wire, segmentIndex, 1, 0, false, &piece);
        if (segmentIndex > 0)
            split |= SplitSegmentAtBreakOut(sheet, buss, wire, segmentIndex - 1, -1, 0, false, &piece);
        // The second cut can take segments off the front of the wire and renumber the rest, so the
        // segment is looked up again from the point.
        if (segmentOut) *segmentOut = HitTestOneWire(wire, pt, 0, false, nullptr);
        return split;
    }
    // Every wire with a junction end at the point keeps its break-outs off the moving end.
    std::vector<std::pair<WireHandle, int32_t>> ends;
    // The ends are gathered before any cut, because cutting adds wires to the list being walked.
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        Point c;
        if (IsWireEndJunction((*w)->end0) && GetWireCorner(w, 0, &c) && SamePt(c, pt))
            ends.emplace_back(w, 0);
        if (IsWireEndJunction((*w)->end1) && GetWireCorner(w, -1, &c) && SamePt(c, pt))
            ends.emplace_back(w, 1);
    }
    for (auto [w, end] : ends) {
        WireHandle piece = nullptr;
        // The moving end is the start of segment 0 or the end of the last segment, which decides
        // both the segment and the direction of the cut.
        const int32_t n = end ? CountWireSegments(w) - 1 : 0;
        split |= SplitSegmentAtBreakOut(sheet, buss, w, n, end ? -1 : 1, 0, false, &piece);
    }
    if (segmentOut) *segmentOut = segmentIndex;
    return split;
}

// ---- Moving break-outs ----

void ClearBreakOutMovedFlags(SheetRecord* sheet) {
    BreakOutTable table = sheet->breakOutTable;
    ForEachBreakOutRow(table, [&](int32_t id, BreakOutRow& row) {
        if (!(row.flags & kBreakOutMoved)) return;
        row.flags = uint16_t(row.flags & ~kBreakOutMoved);
        PutBreakOut(table, id, row);
    });
}

namespace {

// Only adds marks; those of an earlier move stay until ClearBreakOutMovedFlags is called. The test
// gets the row's first point, the one on the buss, not the elbow where the signal wire starts.
void MarkBreakOuts(SheetRecord* sheet, BussHandle buss, const std::function<bool(Point)>& lies) {
    BreakOutTable table = sheet->breakOutTable;
    ForEachBreakOutRow(table, [&](int32_t id, BreakOutRow& row) {
        if (row.buss != buss || !lies(row.first)) return;
        row.flags |= kBreakOutMoved;
        PutBreakOut(table, id, row);
    });
}

}  // namespace

// Without a list every break-out of the buss is marked, as when the buss moves as a whole.
void MarkMovingBreakOuts(SheetRecord* sheet, BussHandle buss, WireList list) {
    MarkBreakOuts(sheet, buss, [&](Point p) {
        int32_t segment = -1;
        return !list || HitTestWireList(list, p, 0, false, &segment, nullptr) != nullptr;
    });
}

void MarkBreakOutsOnWire(SheetRecord* sheet, BussHandle buss, WireHandle wire) {
    MarkBreakOuts(sheet, buss, [&](Point p) { return HitTestOneWire(wire, p, 0, false, nullptr) >= 0; });
}

// Both points take the same offset and transform, so the stub goes along in one piece. The area
// receives the place before and after. No undo is collected here: callers do that first, while the
// row still has its old position. An id without a row does nothing.
void MoveOneBreakOut(SheetRecord* sheet, int32_t id, Point offset, int32_t transform, Rect* area) {
    BreakOutRow row{};
    if (!GetBreakOutRow(sheet->breakOutTable, id, &row)) return;
    AddSpan(area, row.first, row.second, 1);
    Point points[2] = {row.first, row.second};
    TransformPointArray(points, 2, offset, transform);
    row.first = points[0];
    row.second = points[1];
    AddSpan(area, row.first, row.second, 1);
    PutBreakOut(sheet->breakOutTable, id, row);
}

void MoveMarkedBreakOuts(SheetRecord* sheet, Point offset, int32_t transform, Rect* area) {
    // The ids are collected first, so the table isn't rewritten while it is being walked.
    std::vector<int32_t> moving;
    ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t id, BreakOutRow& row) {
        if (row.flags & kBreakOutMoved) moving.push_back(id);
    });
    for (int32_t id : moving) {
        // The undo item for a break-out is its row number carried in the pointer argument, not an
        // address.
        CollectUndoMoveSheetItem(sheet, kUndoItemBreakOutRow, reinterpret_cast<void*>(intptr_t(id)),
                                 offset, transform);
        MoveOneBreakOut(sheet, id, offset, transform, area);
    }
}

bool MoveSegmentBreakouts(SheetRecord* sheet, BussHandle buss, const Point segment[2],
                          Point offset, Rect* area) {
    // Cleared ahead of the test for a diagonal segment, so a false result leaves no stale marks
    // behind. Afterwards the marks show exactly the break-outs that moved with the segment.
    ClearBreakOutMovedFlags(sheet);
    std::vector<int32_t> moving;
    const SegmentSpan span(segment);
    if (!span.orthogonal) return false;
    ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t id, BreakOutRow& row) {
        int32_t along = 0;
        if (row.buss != buss || !span.Holds(row.first, &along)) return;
        // Break-outs strictly inside the segment move without further question; only those on an
        // end corner can be held by another part of the buss.
        if (along == span.from || along == span.to) {
            // At a segment end: stays when its wire leaves along the buss and the buss still
            // passes there.
            const int32_t e = BreakOutWireEndOrient(sheet, id);
            int32_t seg = -1;
            if (IsOrthogonal(e) && IsOrientHorizontal(e) == span.horizontal &&
                HitTestWireList((*buss)->wires, row.first, 0, false, &seg, nullptr))
                return;
        }
        moving.push_back(id);
    });
    for (int32_t id : moving) {
        CollectUndoMoveSheetItem(sheet, kUndoItemBreakOutRow, reinterpret_cast<void*>(intptr_t(id)),
                                 offset, 0);
        MoveOneBreakOut(sheet, id, offset, 0, area);
        // The row is read again because MoveOneBreakOut has stored new points; writing back an
        // older copy would undo the move.
        BreakOutRow row{};
        if (GetBreakOutRow(sheet->breakOutTable, id, &row)) {
            row.flags |= kBreakOutMoved;
            PutBreakOut(sheet->breakOutTable, id, row);
        }
    }
    return !moving.empty();
}

void AddBussSegment(SheetRecord* sheet, BussHandle buss, Point from, Point to, Rect* area) {
    if (SamePt(from, to)) return;
    WireHandle segment = BuildBreakOutBussSegment(from, to);
    // Out of memory ends here, before undo is collected or the buss touched.
    if (!segment) return;
    // The buss's old state must be collected before IntegrateWire changes its wire list.
    if (!((*buss)->flags & kBussFlagUndoCollected)) CollectUndoAltBuss(sheet, buss);
    // The bounds are taken now because the segment may not survive as a wire of its own once it is
    // integrated.
    AddToUpdateRect(area, (*segment)->bounds);
    IntegrateWire(segment, (*buss)->wires, kIntegrateRecalcBounds, sheet, area);
    CleanupBussWires(buss, nullptr);
    CalcBussBounds(buss);
}

void MoveWiresBreakOut(SheetRecord* sheet, SignalHandle signal, WireHandle wire,
                       WireHandle sourceWire, int32_t end,
                       std::vector<BussSegmentRequest>* requests, Point offset, Rect* area) {
    // Without a move the row stays as it is, and no undo item or buss segment is made for nothing.
    if (offset.h == 0 && offset.v == 0) return;
    // The end word comes from the source wire when there is one, otherwise from the wire itself.
    // The word holds both the kind of end and, under the index mask, the row of the break-out.
    WireHandle words = sourceWire ? sourceWire : wire;
    const uint16_t word = end ? (*words)->end1 : (*words)->end0;
    if (!IsWireEndBreakOut(word)) return;
    const int32_t id = word & kWireEndIndexMask;
    BreakOutRow row{};
    if (!GetBreakOutRow(sheet->breakOutTable, id, &row)) return;
    const Point newFirst = Offset(row.first, offset);
    // Looks for a different break-out of the same buss already at the new place.
    int32_t other = -1;
    ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t i, BreakOutRow& r) {
        if (other < 0 && i != id && r.buss == row.buss && SamePt(r.first, newFirst)) other = i;
    });
    // If that break-out belongs to another signal, the two are not joined and this one simply
    // moves there.
    if (other >= 0 && IsBreakoutForSignal(sheet, other, signal)) {
        // Landed on another break-out of the same signal: the two become a junction.
        for (WireHandle w : {wire, sourceWire}) {
            if (!w) continue;
            if (end) (*w)->end1 = kWireEndJunction;
            else (*w)->end0 = kWireEndJunction;
        }
        // This case removes a row rather than moving it, so undo is collected for the table,
        // before the row is freed.
        CollectUndoAltBOTable(sheet);
        AddSpan(area, row.first, row.second, 1);
        DAFree(sheet->breakOutTable, id);
        return;
    }
    CollectUndoMoveSheetItem(sheet, kUndoItemBreakOutRow, reinterpret_cast<void*>(intptr_t(id)), offset, 0);
    MoveOneBreakOut(sheet, id, offset, 0, area);
    // This copy of the row still has the old point, since MoveOneBreakOut worked on its own. The
    // buss has to reach from there to the new point; with a request list the caller adds the
    // segments later, else it happens now.
    if (requests) requests->push_back({row.buss, row.first, newFirst});
    else AddBussSegment(sheet, row.buss, row.first, newFirst, area);
}

// ---- Drags ----

void DragBussWireEnd(SheetRecord* sheet, int32_t end, const VXEventRecord* event) {
    BussHandle buss = nullptr;
    // The selected line is read before the selection is cleared below, which would leave nothing
    // to find.
    WireHandle wire = GetSelectedBussLine(sheet, &buss);
    if (!wire || !buss) return;
    ClearDrawingSelection(sheet);
    SheetUndoCommit commit(sheet, kUndoActionWireChange);
    // Undo takes the buss before the wire is reversed, cut or taken off the list.
    CollectUndoSwapSheetItem(sheet, kUndoItemBuss, buss);
    WireList list = (*buss)->wires;
    // The list order before any change, for putting the wires back when nothing moves.
    std::vector<WireHandle> order;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) order.push_back(w);
    // The wire is turned so that the dragged end is corner 0, and the rest of the drag deals with
    // that one case.
    if (end) ReverseWire(wire);
    Point firstSegment[2];
    (void)GetWireSegment(wire, 0, firstSegment);  // the segment exists
    WireHandle piece = nullptr;
    const bool split = SplitSegmentAtBreakOut(sheet, buss, wire, 0, 1, 0, false, &piece);
    int32_t mode = kBussEndAnyDirection;
    // A break-out on the dragged end itself leaves the moving part no length to show a direction.
    // The segment's direction from before the cut then limits the drag, so the end is pulled out
    // in line with it: a segment from h 10 to h 100 gives the horizontal mode.
    if (split && !IsValidBreakoutSegment(wire))
        mode = firstSegment[0].h != firstSegment[1].h ? kBussEndHorizontal : kBussEndVertical;
    // Taken off the list but not freed: the wire is still edited and drawn in the overlay.
    LLRemoveOrFree(list, wire, nullptr, false);
    Rect area;
    VXSetEmptyRect(&area);
    CalcWireBounds(wire);
    AddToUpdateRect(&area, (*wire)->bounds);
    InvalSheetArea(sheet, area, 4);
    const int32_t segments = CountWireSegments(wire);
    // The value -32768 means no anchor. A single segment with a limited direction or a far end
    // that isn't a junction gets its far corner as anchor, which the dragged end may not come
    // close to.
    Point anchor{-32768, -32768};
    if (segments == 1 && (mode < kBussEndAnyDirection || !IsWireEndJunction((*wire)->end1)))
        (void)GetWireCorner(wire, -1, &anchor);  // the corner exists

    WireOverlay overlay{sheet, {wire, piece}};
    Point start = WireCorners(wire)[0];
    bool moved = false;
    TrackWithOverlay(sheet, event, kBussThreshold, &overlay, [&](Point pt) {
        Point other{};
        (void)GetWireCorner(wire, 1, &other);  // the corner exists
        Point p = ConstrainBussLineEnd(mode, other, PinSheetPoint(sheet, pt, true));
        if (SamePt(p, WireCorners(wire)[0])) return false;
        // One axis at 4 or more is enough. With the anchor at h 100, v 50, a point at h 102, v 50
        // is refused and the wire keeps its last shape; h 104, v 50 is taken.
        const bool farEnough = anchor.h == -32768 || std::abs(p.v - anchor.v) >= kAnchorDistance ||
                               std::abs(p.h - anchor.h) >= kAnchorDistance;
        if (!farEnough) return false;
        (void)SetWireCorner(wire, 0, p);  // the corner exists
        // Set from the current place, not from having moved at all, so dragging back to the start
        // counts as no change.
        moved = !SamePt(p, start);
        return true;
    });

    // Nothing changed: the undo entry is dropped and the wire gets its corner and direction back.
    // After a cut the saved order lacks the new piece, so the wire is inserted again and
    // CleanupBussWires run over the list; without one the list is emptied, its wires kept, and
    // refilled in the old order.
    if (!moved) {
        commit.Abort();
        (void)SetWireCorner(wire, 0, start);  // the corner exists
        RemoveExtraWireCorners(wire, nullptr);
        if (end) ReverseWire(wire);
        CalcWireBounds(wire);
        if (split) {
            LLInsert(list, nullptr, wire);
            (*wire)->flags |= kWireFlagSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kBuss, buss);
            WireHandle kept = CleanupBussWires(buss, wire);
            CalcBussBounds(buss);
            if (kept) CalcBusLineModifiers(sheet, kept);
        } else {
            LLRemoveOrFreeAll(list, false);
            for (WireHandle w : order) LLAppend(list, w);
        }
        InvalSheetArea(sheet, area, 4);
        return;
    }
    // The stretch of the second segment between its outermost break-outs, as a wire of its own.
    // With break-outs at h 40 and 70 it runs from 40 to 70, and integrating it after the dragged
    // wire keeps buss under them.
    WireHandle keeper = nullptr;
    if (segments >= 2 && !split) {
        int32_t low = 0, high = 0;
        const int32_t d = CalcBreakOutRange(sheet, buss, wire, 1, Point{-1, -1}, &low, &high);
        if (low <= high) {
            Point ab[2];
            (void)GetWireSegment(wire, 1, ab);  // the segment exists
            const bool horizontal = IsOrientHorizontal(d);
            const Point a = horizontal ? Point{ab[0].v, int16_t(low)} : Point{int16_t(low), ab[0].h};
            const Point b = horizontal ? Point{ab[0].v, int16_t(high)} : Point{int16_t(high), ab[0].h};
            keeper = BuildBreakOutBussSegment(a, b);
        }
    }
    CalcWireBounds(wire);
    AddToUpdateRect(&area, (*wire)->bounds);
    CollectUndoInvalSheetRect(sheet, &area);
    (*wire)->flags |= kWireFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kBuss, buss);
    // Noted before integration, since the wire may be merged into another and its handle must not
    // be relied on afterwards.
    const Point at = WireCorners(wire)[0];
    IntegrateWire(wire, list, kIntegrateRecalcBounds, sheet, &area);
    if (keeper) IntegrateWire(keeper, list, kIntegrateRecalcBounds, sheet, &area);
    CleanupBussWires(buss, nullptr);
    CalcBussBounds(buss);
    BussHandle selectedBuss = nullptr;
    WireHandle selected = GetSelectedBussLine(sheet, &selectedBuss);
    // If no selected line is left after merging, the wire found at the dropped end is selected in
    // its place.
    if (!selected) {
        int32_t segment = -1;
        selected = HitTestWireList(list, at, 0, false, &segment, nullptr);
        if (selected) {
            (*selected)->flags |= kWireFlagSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kBuss, buss);
        }
    }
    if (selected) CalcBusLineModifiers(sheet, selected);
    SetSheetModifiedStatus(sheet, kModifiedDrawing);
    commit.Accept();
    InvalSheetArea(sheet, area, 4);
}

bool DragBussLine(const VXEventRecord* event, WireDragRecord* record, int32_t segment,
                  Point* offset) {
    (void)segment;
    *offset = Point{0, 0};
    SheetRecord* sheet = record->sheet;
    const bool orthogonal = IsOrthogonal(record->direction);
    bool constrained = false;
    // The left button, or no event, holds a piece with break-outs to moving across itself; another
    // button moves it freely. A piece without break-outs is free either way.
    if (event && event->u.mouse.button != 0) {
        VXSetCursor(kCursorJunctionDrag);
    } else {
        int32_t low = 0, high = 0;
        (void)CalcSegBreakOutRange(sheet, static_cast<BussHandle>(record->owner), record->segment,  // written through its outputs
                                   Point{-1, -1}, &low, &high);
        constrained = low <= high;
        VXSetCursor(!constrained ? kCursorJunctionDrag
                                 : record->axis ? kCursorSegmentMovesH : kCursorSegmentMovesV);
    }
    Point last = SnapToSheetGrid(sheet, record->click);
    if (orthogonal) {
        // The first step also brings the piece onto the grid across itself.
        if (record->axis) last.h = record->segment[0].h;
        else last.v = record->segment[0].v;
    }
    WireOverlay overlay{sheet, {record->work}};
    bool moved = false;
    TrackWithOverlay(sheet, event, kBussThreshold, &overlay, [&](Point pt) {
        const Point p = PinSheetPoint(sheet, pt, true);
        int16_t dh = int16_t(p.h - last.h), dv = int16_t(p.v - last.v);
        // A set axis means the piece moves horizontally, so its vertical part is dropped;
        // otherwise the horizontal part is.
        if (constrained) {
            if (record->axis) dv = 0;
            else dh = 0;
        }
        if (!dh && !dv) return false;
        // Only the working wire is shifted here. The steps add up in *offset, from which the
        // caller learns the whole move.
        OffsetWire(record->work, dh, dv);
        offset->h = int16_t(offset->h + dh);
        offset->v = int16_t(offset->v + dv);
        last = p;
        moved = true;
        return true;
    });
    // A drag that ends where it began has a zero total and reports false, though the piece did
    // move on the way.
    return moved && (offset->h || offset->v);
}

// The event must be given, as the click comes from it. The result 0 means no break-out was hit;
// once one is, the click counts as taken even when its row or wire can't be had.
int32_t DragBussBreakOut(SheetRecord* sheet, const VXEventRecord* event) {
    const Point click{event->u.mouse.v, event->u.mouse.h};
    void* owner = nullptr;
    const int32_t id = HitTestBreakOut(sheet->breakOutTable, click, kBreakOutSlop, &owner);
    if (id < 0) return 0;
    ClearDrawingSelection(sheet);
    BreakOutRow row{};
    if (!GetBreakOutRow(sheet->breakOutTable, id, &row)) return 1;
    SignalHandle signal = nullptr;
    int32_t end = 0;
    WireHandle wire = GetBreakOutWire(sheet->signalList, id, &signal, &end);
    if (!wire || !signal) return 1;
    WireList list = (*signal)->wires;
    std::vector<WireHandle> order;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) order.push_back(w);
    LLRemoveOrFree(list, wire, nullptr, false);
    // Turned so that the break-out end is corner 0, the corner that follows the elbow below.
    if (end) ReverseWire(wire);
    Point next = WireCorners(wire)[(*wire)->cornerCount > 1 ? 1 : 0];
    // A preview of three corners: the point on the buss, the elbow and the wire's next corner. The
    // real wire is left alone until the drag ends. Without memory for the preview the drag still
    // works, just undrawn.
    WireHandle temp = CreateWire(nullptr);
    if (temp) {
        (void)InsertWireCorner(temp, row.first, -1);  // fails only out of memory
        (void)InsertWireCorner(temp, row.second, -1);  // fails only out of memory
        (void)InsertWireCorner(temp, next, -1);  // fails only out of memory
    }
    int32_t busSegment = -1;
    // If no buss segment is found under the break-out, it is treated as lying on a vertical one.
    const bool horizontalBus =
        GetBussLineSegWithBreakOut(sheet->breakOutTable, id, 1, false, &busSegment) != nullptr &&
        busSegment >= 0 &&
        IsOrientHorizontal(GetWireSegOrient(
            GetBussLineSegWithBreakOut(sheet->breakOutTable, id, 1, false, &busSegment), busSegment, false));
    VXSetCursor(horizontalBus ? kCursorSegmentMovesH : kCursorSegmentMovesV);
    Point busPoint = row.first, elbow = row.second;
    WireOverlay overlay{sheet, {temp}};
    TrackWithOverlay(sheet, event, 0, &overlay, [&](Point p) {
        // The break-out doesn't slide, it flips. On a horizontal buss at v 100, a pointer at v 97
        // or less puts the elbow one stub above and at 103 or more one stub below; from 98 to 102
        // its side stays. The pointer's h against the elbow picks the buss point's side in the
        // same way.
        Point b = busPoint, e = elbow;
        if (horizontalBus) {
            if (p.v <= b.v - kFlipDistance) e.v = int16_t(b.v - kBreakOutStub);
            else if (p.v >= b.v + kFlipDistance) e.v = int16_t(b.v + kBreakOutStub);
            if (p.h <= e.h - kFlipDistance) b.h = int16_t(e.h - kBreakOutStub);
            else if (p.h >= e.h + kFlipDistance) b.h = int16_t(e.h + kBreakOutStub);
        } else {
            if (p.h <= b.h - kFlipDistance) e.h = int16_t(b.h - kBreakOutStub);
            else if (p.h >= b.h + kFlipDistance) e.h = int16_t(b.h + kBreakOutStub);
            if (p.v <= e.v - kFlipDistance) b.v = int16_t(e.v - kBreakOutStub);
            else if (p.v >= e.v + kFlipDistance) b.v = int16_t(e.v + kBreakOutStub);
        }
        if (SamePt(b, busPoint) && SamePt(e, elbow)) return false;
        busPoint = b;
        elbow = e;
        if (temp) {
            (void)SetWireCorner(temp, 0, busPoint);  // the corner exists
            (void)SetWireCorner(temp, 1, elbow);  // the corner exists
        }
        return true;
    });
    if (temp) DestroyWire(temp);
    Rect area;
    VXSetEmptyRect(&area);
    AddSpan(&area, row.first, row.second, 2);
    const bool elbowChanged = !SamePt(elbow, row.second);
    const bool busChanged = !SamePt(busPoint, row.first);
    // Only a moved elbow alters the signal wire, whose corner 0 lies there; it is then integrated
    // afresh. If just the buss point moved, or nothing did, the wire is turned back and the list
    // refilled in its old order.
    if (elbowChanged) {
        row.second = elbow;
        (void)SetWireCorner(wire, 0, elbow);  // the corner exists
        RemoveExtraWireCorners(wire, &area);
        CalcWireBounds(wire);
        AddToUpdateRect(&area, (*wire)->bounds);
        IntegrateWire(wire, list, kIntegrateRecalcBounds, sheet, &area);
        CleanupOwnerWires(signal, kWireOwnerSignal);
    } else {
        if (end) ReverseWire(wire);
        LLRemoveOrFreeAll(list, false);
        for (WireHandle w : order) LLAppend(list, w);
    }
    // Kept because the row's own point is overwritten next, and the buss must be extended from the
    // old point to the new one.
    const Point oldBusPoint = row.first;
    if (busChanged) row.first = busPoint;
    if (elbowChanged || busChanged) {
        PutBreakOut(sheet->breakOutTable, id, row);
        AddSpan(&area, row.first, row.second, 2);
    }
    if (busChanged) AddBussSegment(sheet, row.buss, oldBusPoint, busPoint, &area);
    if (elbowChanged || busChanged) {
        SetSheetModifiedStatus(sheet, kModifiedFlip);
    }
    InvalSheetArea(sheet, area, 2);
    return 1;
}

// ---- Buss undo and break-out owners ----

void CollectUndoAltBuss(SheetRecord* sheet, BussHandle buss) {
    // The flag lets one command collect a buss only once, however many segments it adds. A later
    // collection would record a state already changed.
    if (!buss || ((*buss)->flags & kBussFlagUndoCollected)) return;
    CollectUndoSwapSheetItem(sheet, kUndoItemBuss, buss);
    (*buss)->flags |= kBussFlagUndoCollected;
}

// Has to run between commands: a flag left set would make CollectUndoAltBuss skip that buss in the
// next one.
void ClearBussUndoFlags(SheetRecord* sheet) {
    for (void* b = LLFirst(sheet->bussList); b; b = LLGetNext(sheet->bussList, b)) {
        auto buss = static_cast<BussHandle>(b);
        (*buss)->flags = uint8_t((*buss)->flags & ~kBussFlagUndoCollected);
    }
}

// The table row doesn't name its signal here; it is found through the wire that ends on the
// break-out. A break-out without a wire belongs to no signal and gives false.
bool IsBreakoutForSignal(SheetRecord* sheet, int32_t row, SignalHandle signal) {
    SignalHandle found = nullptr;
    int32_t end = 0;
    return GetBreakOutWire(sheet->signalList, row, &found, &end) && found == signal;
}

}  // namespace plexa
