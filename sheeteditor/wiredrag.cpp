// Dragging wires, junctions and chamfers in place; see wiredrag.h.
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/wiredrag.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "files/sheetstore.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/regions.h"
#include "model/busses.h"
#include "model/drawglobals.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/wireintegrate.h"
#include "sheeteditor/bussdrag.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/signaldialogs.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/wirestretch.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// How far the mouse must go, in either direction, before a press becomes a drag; TrackSheetDrag
// hands the value on for both.
constexpr int32_t kJunctionThreshold = 2;
constexpr int32_t kSegmentThreshold = 3;
// Exclusive limit: DragDispatch takes a click less than 3 from a junction end as a junction drag.
constexpr int32_t kJunctionCornerDistance = 3;
// Inclusive limit, on the larger of the horizontal and the vertical distance to the corner.
constexpr int32_t kChamferCornerDistance = 2;
constexpr int16_t kSplitMarkerHalf = 6;
constexpr int16_t kSplitMarkerColour = 7;
constexpr int32_t kModifiedWireDrag = 72;
constexpr int32_t kModifiedLabel = 40;

// The split state of a sheet.
struct SplitState {
    // Belongs to the net, not to this state; deleting the state leaves the wires alone.
    WireList list = nullptr;
    std::vector<Point> markers;
};

SplitState* GetSplitState(const SheetRecord* sheet) {
    return static_cast<SplitState*>(sheet->splitWireList);
}

// Point holds v before h, so brace initialisers throughout this code give the vertical value
// first.
Point PointOf(const _LPNT& p) { return Point{int16_t(p.v), int16_t(p.h)}; }

bool SamePt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

// Axis 1 is h and axis 0 is v. A drag's axis is the coordinate that changes, so a vertical segment
// is dragged along axis 1.
int32_t AxisOf(Point p, int32_t axis) { return axis ? p.h : p.v; }
void SetAxis(Point* p, int32_t axis, int32_t value) {
    if (axis) p->h = int16_t(value); else p->v = int16_t(value);
}

bool RightOrCommand(const VXEventRecord* event) {
    return event && (event->u.mouse.button != 0 || (event->u.mouse.modifiers & kVXModCommand));
}

// The wires of a list in order, to put them back exactly.
std::vector<WireHandle> ListOrder(WireList list) {
    // Holds the handles, not copies of the wires. The order must be taken after any split that
    // adds wires and before the dragged wires are taken out, or RestoreListOrder would get an
    // incomplete list.
    std::vector<WireHandle> order;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) order.push_back(w);
    return order;
}
// Unlinks the wire without freeing it; the drag goes on using the handle and gives it back to the
// list at the end.
void TakeWireOut(WireList list, WireHandle wire) { LLRemoveOrFree(list, wire, nullptr, false); }

// Tracks a drag of the button that went down: nothing until the mouse has moved past the
// threshold, then the step for each point until the button goes up. False when the drag never
// began.
bool TrackSheetDrag(SheetRecord* sheet, const VXEventRecord* event, int32_t threshold,
                    const std::function<void(Point)>& step) {
    VXWindowRecordTag* window = sheet->window;
    if (!window) return false;
    // Taken while the window surely exists: a step may lead to its closing, and the loop then has
    // to ask by id instead of through the pointer.
    const int32_t id = window->windowID;
    const int32_t mode = event && event->u.mouse.button == 1 ? kVXTrackRight : kVXTrackLeft;
    _LPNT pt{};
    int16_t pane = 0;
    if (!VXWaitDragBegin(window, mode, threshold, threshold, &pt, &pane, -1)) return false;
    for (bool going = true; going;) {
        step(PointOf(pt));
        // The drag did begin, so the answer is true even though the window has gone.
        if (!VXGetWindowFromId(id)) return true;
        going = VXWaitDragEnd(window, mode, true, &pt);
    }
    return true;
}

// What the overlay of a drag draws: whole wires, and source wires with a portion replaced.
struct DragOverlay {
    SheetRecord* sheet = nullptr;
    std::vector<WireHandle> whole;
    // The source stays as it was during the drag; its segments first to last are drawn from the
    // working wire instead.
    struct Partial {
        WireHandle source, work;
        int32_t first, last;
    };
    std::vector<Partial> partial;
};

void DrawTempModifiedWire(WireHandle source, WireHandle work, int32_t first, int32_t last,
                          BreakOutTable table) {
    // The replacement is tried on a throwaway copy, so redrawing at each mouse step leaves the
    // source's corners alone. When the copy or the replacement fails, this wire is simply not
    // drawn for that step.
    WireHandle copy = DuplicateWire(source);
    if (!copy) return;
    if (ReplaceWirePortion(copy, work, first, last)) DrawWire(copy, table, 0);
    DestroyWire(copy);
}

void DrawDragOverlay(VXWindowRecordTag*, void* data) {
    const auto* overlay = static_cast<DragOverlay*>(data);
    BreakOutTable table = overlay->sheet->breakOutTable;
    for (WireHandle w : overlay->whole) DrawWire(w, table, 0);
    for (const auto& p : overlay->partial) DrawTempModifiedWire(p.source, p.work, p.first, p.last, table);
}

// Keeps the drag's overlay up from construction to destruction. The window calls DrawDragOverlay
// with the address of the DragOverlay, so that object has to outlive the scope. Update is called
// after the working corners have changed.
class OverlayScope {
public:
    OverlayScope(SheetRecord* sheet, DragOverlay* overlay) : window_(sheet->window) {
        if (window_) VXBeginOverlayForPanes(window_, kVXOverlayMainPane, DrawDragOverlay, overlay);
    }
    ~OverlayScope() {
        if (window_ && VXGetWindowFromId(id())) VXEndOverlay(window_);
    }
    void Update() {
        if (window_ && VXGetWindowFromId(id())) VXUpdateOverlay(window_);
    }
    // A copy would end the same overlay a second time.
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

private:
    int32_t id() const { return window_->windowID; }
    VXWindowRecordTag* window_;
};

void AddWireArea(WireHandle wire, Rect* area) {
    if (!wire) return;
    // Dragging edits corners without touching the bounds, so they are worked out afresh before
    // they are added to the area.
    CalcWireBounds(wire);
    AddToUpdateRect(area, (*wire)->bounds);
}

// Adds the break-out's bus point as the end corner of the working wire when that break-out can
// travel with the dragged segment.
bool ShouldDragBreakoutWithWire(WireDragRecord* record, int32_t end) {
    const uint16_t word = end ? (*record->source)->end1 : (*record->source)->end0;
    if (!IsWireEndBreakOut(word) || !IsOrientExact(record->direction) ||
        IsOrientSlanted(record->direction))
        return false;
    // The end word carries the break-out's row number in its index bits.
    const int32_t row = word & kWireEndIndexMask;
    BreakOutRow r{};
    if (!GetBreakOutRow(record->sheet->breakOutTable, row, &r)) return false;
    // The buss segment under the break-out must lie across the dragged one.
    const int32_t busHorizontal = record->axis ? 0 : 1;
    int32_t busSegment = -1;
    if (!GetBussLineSegWithBreakOut(record->sheet->breakOutTable, row, busHorizontal, false,
                                    &busSegment))
        return false;
    // The bus point becomes the new outermost corner and is the one held still, while the wire's
    // former end corner turns into an inner corner that follows the mouse. Index -1 appends, 0
    // puts it in front.
    if (!InsertWireCorner(record->work, r.first, end ? -1 : 0)) return false;
    // Tells DragWire to move the break-out itself afterwards and to take this extra corner out
    // again.
    record->breakOutMoves[end] = true;
    return true;
}

// A doubled corner of a buss wire becomes a chamfer of no length between its two arms.
void InsertChamfer(WireDragRecord* record, int32_t corner) {
    WireHandle wire = record->source;
    const Point c = WireCorners(wire)[corner];
    // This changes the source wire itself, before there is a working wire. The copy of the corner
    // makes segment `corner` the diagonal, with the arms at corner - 1 and corner + 1.
    if (!InsertWireCorner(wire, c, corner)) return;
    const int32_t d1 = GetWireSegOrient(wire, corner - 1, false);
    const int32_t d2 = GetWireSegOrient(wire, corner + 1, false);
    // The diagonal's direction lies halfway between the arms': 2 and 4 give 3. For 0 and 6 the
    // plain mean, 3, would point the opposite way, so 7 is set.
    record->direction = (d2 - d1 == 6) ? 7 : (d1 + d2) / 2;
    // Bit 0 chooses between the two chamfer cursors in DragChamfer. The second arm's direction is
    // stored because an arm of no length cannot show it.
    record->chamfer = uint8_t(kChamferDrag | ((record->direction & 2) ? 1 : 0) |
                              ((d2 & 2) ? kChamferSecondArmHorizontal : 0));
    record->segment[0] = record->segment[1] = c;
}

// The working wire as the chamfer's arms and diagonal: source corners s - 1 .. s + 2. A diagonal
// that ends the wire at a junction has no arm there: the end corner is doubled, an arm of no
// length anchored at the end.
bool SetupChamferWork(WireDragRecord* record, int32_t diagonal) {
    const int32_t segments = CountWireSegments(record->source);
    if (diagonal < 0 || diagonal > segments - 1) return false;
    WireHandle work = DuplicateWire(record->source);
    if (!work) return false;
    // The tail goes first so that the front indices still hold. With diagonal 2 in a wire of five
    // segments, corners 5 and up go, then corner 0, which leaves corners 1 to 4: arm, diagonal,
    // arm.
    RemoveWireCorners(work, diagonal + 3, 0xFFFF);
    RemoveWireCorners(work, 0, std::max(0, diagonal - 1));
    // DragChamfer expects exactly four corners. A diagonal at an end of the wire leaves one too
    // few, and doubling the end corner makes up for it.
    const bool firstAnchored = diagonal == 0, lastAnchored = diagonal == segments - 1;
    if ((firstAnchored && !InsertWireCorner(work, WireCorners(work)[0], 0)) ||
        (lastAnchored && !InsertWireCorner(work, WireCorners(work)[(*work)->cornerCount - 1], -1))) {
        DestroyWire(work);
        return false;
    }
    (*work)->end0 = (*work)->end1 = kWireEndJunction;
    record->work = work;
    // The range names source segments that really exist, so at an anchored end it begins or stops
    // at the diagonal. ReplaceWirePortion then puts four corners where three were.
    record->first = firstAnchored ? 0 : diagonal - 1;
    record->last = lastAnchored ? diagonal : diagonal + 1;
    return true;
}

bool IsOrthogonalOrient(int32_t d) { return IsOrientHorizontal(d) || IsOrientVertical(d); }

// The dragged segment has a 45-degree neighbour (`diagonal`) with a segment `beyond` it, so that
// the diagonal moves as it is. When the segment beyond runs across the dragged one it stretches:
// the working wire takes it and ends past it (true). Otherwise the working wire ends at the
// diagonal, whose far corner the caller adds again as the anchor that a new leg joins (false).
bool DiagonalAdjacent(WireDragRecord* record, int32_t diagonal, int32_t beyond) {
    const int32_t d = record->direction;
    const int32_t b = GetWireSegOrient(record->source, beyond, false);
    // The bit with value 2 tells horizontal from vertical among the orthogonal codes, so differing
    // bits mean the two segments are at right angles.
    const bool across = IsOrthogonalOrient(d) && IsOrthogonalOrient(b) && (b & 2) != (d & 2);
    const int32_t reach = across ? beyond : diagonal;
    // The order of the two indices tells the side. With segment 2 dragged, diagonal 3 and beyond
    // 4, `last` becomes 4 when the segment beyond stretches and 3 when it does not.
    if (beyond > diagonal) record->last = reach;
    else record->first = reach;
    return across;
}

}  // namespace

bool ReplaceWirePortion(WireHandle source, WireHandle working, int32_t first, int32_t last) {
    const int32_t count = (*working)->cornerCount;
    // Segments first to last have last - first + 2 corners: segments 1 to 3 use corners 1 to 4.
    // The working wire may bring more corners than it replaces, as it does when a leg was added.
    const int32_t removed = last - first + 2;
    // A range that doesn't fit is refused before the source is touched. A failed insertion further
    // down, however, returns with the old corners already removed.
    if (first < 0 || first + removed > (*source)->cornerCount) return false;
    // Copied out first, so no pointer into the working wire's block is held while the source is
    // being edited.
    std::vector<Point> corners(WireCorners(working), WireCorners(working) + count);
    RemoveWireCorners(source, first, removed);
    for (int32_t i = 0; i < count; ++i)
        if (!InsertWireCorner(source, corners[size_t(i)], first + i)) return false;
    return true;
}

int32_t GetChamferCorner(SheetRecord* sheet, WireHandle wire, Point pt) {
    const int32_t segments = CountWireSegments(wire);
    int32_t best = -1;
    int32_t bestDistance = kChamferCornerDistance + 1;
    // Inner corners only; the wire's two ends have no second arm to cut between.
    for (int32_t i = 1; i < segments; ++i) {
        const Point c = WireCorners(wire)[i];
        const int32_t distance = std::max(std::abs(c.h - pt.h), std::abs(c.v - pt.v));
        // A later corner has to be strictly nearer, so of two equally near corners the first one
        // wins.
        if (distance > kChamferCornerDistance || distance >= bestDistance) continue;
        const int32_t d1 = GetWireSegOrient(wire, i - 1, false);
        const int32_t d2 = GetWireSegOrient(wire, i, false);
        // Both arms must be orthogonal and at right angles to each other; a straight-through
        // corner or an existing diagonal offers nothing to cut.
        if (!IsOrthogonalOrient(d1) || !IsOrthogonalOrient(d2) || (d1 & 2) == (d2 & 2)) continue;
        // A corner where a break-out sits is passed over, since cutting it off would take the buss
        // away from the break-out's bus point.
        bool onBreakOut = false;
        ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t, const BreakOutRow& row) {
            onBreakOut |= SamePt(row.first, c);
        });
        if (onBreakOut) continue;
        best = i;
        bestDistance = distance;
    }
    return best;
}

// ---- Building a drag ----

void FreeDragRecord(WireDragRecord* record) {
    // The working wire belongs to the record unless it is the source itself, which must survive.
    // Clearing the pointer makes a second call harmless.
    if (record->work && record->work != record->source) DestroyWire(record->work);
    record->work = nullptr;
}

// Works out which source segments the drag replaces (first to last), the working wire that stands
// for them, the axis and which ends move. An end that does not move keeps its outermost corner
// fixed. A null `work` afterwards means that no drag can start. For a buss the source may already
// have been split or given a doubled corner.
void BuildDragWire(SheetRecord* sheet, WireList list, WireHandle wire, int32_t segment, Point pt,
                   const VXEventRecord* event, bool forJunction, WireDragRecord* record) {
    *record = WireDragRecord{};
    record->sheet = sheet;
    record->owner = GetWireListOwner(list, &record->kind);
    record->source = wire;
    record->click = pt;
    Point ab[2];
    if (!GetWireSegment(wire, segment, ab)) return;
    record->segment[0] = ab[0];
    record->segment[1] = ab[1];
    record->direction = GetWireSegOrient(wire, segment, false);
    // Movement is across the longer extent: a segment from {0, 0} to {10, 4} (v, h) moves along h.
    // Equal extents, as at 45 degrees, give v unless the neighbours decide otherwise below.
    record->axis = std::abs(ab[0].h - ab[1].h) < std::abs(ab[0].v - ab[1].v) ? 1 : 0;
    const bool buss = record->kind == kWireOwnerBuss;
    const int32_t d = record->direction;
    // Codes above 8 stand for directions off the eight exact ones and count as slanted here, so
    // such a segment is replaced by orthogonal legs.
    const bool slanted = IsOrientSlanted(d) || (d > 8);
    const bool exact45 = IsOrientExact(d) && IsOrientSlanted(d);
    // An exact 45-degree segment of a signal is always made orthogonal; one of a buss only with
    // the right button or Command, or when the neighbours call for it below.
    bool orthogonalise = (slanted && !exact45) || (exact45 && (!buss || RightOrCommand(event)));

    // The right button or Command turns chamfering off, so a buss segment can be moved even when
    // it is grabbed close to a corner.
    if (buss && IsOrthogonalOrient(d) && !RightOrCommand(event) && !forJunction) {
        int32_t corner = GetChamferCorner(sheet, wire, pt);
        if (corner >= 0) {
            // Break-outs on the two arms stay on pieces of their own, so that the chamfer never
            // takes the buss from under them.
            auto buss = static_cast<BussHandle>(record->owner);
            const Point c = WireCorners(wire)[corner];
            WireHandle piece = nullptr;
            // The arm after the corner is split first, while the corner's index still holds.
            // `split` records that the net has changed even if the mouse then moves nothing.
            record->split |= SplitSegmentAtBreakOut(sheet, buss, wire, corner, 1, 0, false, &piece);
            if (SplitSegmentAtBreakOut(sheet, buss, wire, corner - 1, -1, 0, false, &piece)) {
                record->split = true;
                // Splitting the arm before the corner can renumber the corners, so the corner is
                // looked up again by its position.
                for (corner = 0; corner < (*wire)->cornerCount && !SamePt(WireCorners(wire)[corner], c);)
                    ++corner;
            }
            InsertChamfer(record, corner);
            if (SetupChamferWork(record, corner)) CalcWireBounds(record->work);
            return;
        }
    }
    // A 45-degree buss segment: between two orthogonal neighbours at right angles with the
    // diagonal between them it is a chamfer and changes its size; between parallel or opposite
    // neighbours (or beside one) it moves as it is, along their axis; else it is made orthogonal.
    if (buss && exact45 && !orthogonalise) {
        // (Segment -1 would be the last one.)
        int32_t p = segment > 0 ? GetWireSegOrient(wire, segment - 1, false) : int32_t(kOrientNull);
        int32_t n = GetWireSegOrient(wire, segment + 1, false);
        // At a pin end the pin's own direction stands for the missing neighbour.
        const bool firstEnd = segment == 0, lastEnd = segment == CountWireSegments(wire) - 1;
        if (firstEnd && IsWireEndTerminal((*wire)->end0))
            p = GetTerminalPinOrient(sheet, record->owner, wire, 0);
        if (lastEnd && IsWireEndTerminal((*wire)->end1))
            n = GetTerminalPinOrient(sheet, record->owner, wire, 1);
        // A neighbour that is itself slanted gives no axis to follow and counts as missing.
        if (!IsOrthogonalOrient(p)) p = kOrientNull;
        if (!IsOrthogonalOrient(n)) n = kOrientNull;
        // At a junction the buss goes on in another wire: the missing side is the other side
        // mirrored about the diagonal, when that side turns off it by 45 degrees. (A junction
        // drag keeps its own rule: there the end moves.)
        const auto mirrored = [d](int32_t other) {
            // Codes go round in eighths of a turn. For diagonal 3 and other side 2 the turn is 7,
            // and the result is (6 - 2 + 16) % 8 = 4, the direction as far from the diagonal on
            // its other side.
            const int32_t turn = (other - d + 8) % 8;
            if (other == kOrientNull || (turn != 1 && turn != 7)) return int32_t(kOrientNull);
            return (2 * d - other + 16) % 8;
        };
        const bool junction0 = !forJunction && firstEnd && IsWireEndJunction((*wire)->end0);
        const bool junction1 = !forJunction && lastEnd && IsWireEndJunction((*wire)->end1);
        // The first side is filled in before the second. With both sides missing nothing can be
        // mirrored and both stay null.
        if (junction0 && p == kOrientNull) p = mirrored(n);
        if (junction1 && n == kOrientNull) n = mirrored(p);
        const int32_t spread = std::abs(n - p);
        // Directions 2 and 4 around diagonal 3 are 2 apart and each 1 from it, so it cuts their
        // corner. Directions 0 and 6 are the wrapped case, with 7 between them. A diagonal 7
        // between 2 and 4 does not qualify.
        const bool between = (spread == 6 && d == 7) ||
                             (spread == 2 && std::abs(d - p) == 1 && std::abs(d - n) == 1);
        if (p != kOrientNull && n != kOrientNull && (p & 2) != (n & 2)) {
            // The chamfer's arm at a junction is anchored there; a chamfer with no arm at a pin
            // end moves as it is.
            const bool arms = (!firstEnd || junction0) && (!lastEnd || junction1);
            if (between && arms && SetupChamferWork(record, segment)) {
                record->chamfer =
                    uint8_t(kChamferDrag | ((d & 2) ? 1 : 0) | ((n & 2) ? kChamferSecondArmHorizontal : 0));
                CalcWireBounds(record->work);
                return;
            }
            // A diagonal that does not cut its neighbours' corner becomes legs. One that does, but
            // can't be resized, falls through and moves as it is.
            orthogonalise = !between;
        } else if (p != kOrientNull || n != kOrientNull) {
            // The diagonal slides along its orthogonal neighbour, which gets longer or shorter
            // without turning: a horizontal neighbour gives axis 1.
            record->axis = IsOrientHorizontal(p != kOrientNull ? p : n) ? 1 : 0;
        }
    }

    WireHandle work = DuplicateWire(wire);
    if (!work) return;
    record->work = work;
    record->first = record->last = segment;
    if (orthogonalise) {
        // Corners a, a, b, b: the outer two stay, the inner two take the mouse's coordinate. From
        // a {0, 0} and b {10, 4} (v, h), dragged to h 8, come {0, 0}, {0, 8}, {10, 8}, {10, 4}: a
        // leg, the moved segment and a leg back.
        RemoveWireCorners(work, 0, 0xFFFF);
        (void)InsertWireCorner(work, ab[0], -1);  // a wire of four corners fits its block
        (void)InsertWireCorner(work, ab[0], -1);  // fails only out of memory
        (void)InsertWireCorner(work, ab[1], -1);  // fails only out of memory
        (void)InsertWireCorner(work, ab[1], -1);  // fails only out of memory
        record->orthogonalised = true;
        CalcWireBounds(work);
        return;
    }
    const int32_t segments = CountWireSegments(wire);
    auto diagonal = [&](int32_t s) {
        const int32_t o = GetWireSegOrient(wire, s, false);
        return IsOrientExact(o) && IsOrientSlanted(o);
    };
    // The last side.
    bool anchorLast = false;
    // A free end travels with the segment. An end tied to something stays, and a doubled corner
    // added below grows into the leg joining the two.
    if (segment == segments - 1) {
        if (!IsWireEndFree((*wire)->end1)) anchorLast = true;
        else record->endMoves[1] = true;
    } else if (!diagonal(segment + 1)) {
        // An ordinary neighbour is taken along and stretches; its far corner is the fixed one.
        record->last = segment + 1;
    } else if (segment + 1 == segments - 1) {
        // A 45-degree segment ending the wire moves as it is, joined by a new leg to a held end.
        record->last = segment + 1;
        if (!IsWireEndFree((*wire)->end1)) anchorLast = true;
        else record->endMoves[1] = true;
    } else {
        anchorLast = !DiagonalAdjacent(record, segment + 1, segment + 2);
    }
    // The first side.
    bool anchorFirst = false;
    if (segment == 0) {
        if (!IsWireEndFree((*wire)->end0)) anchorFirst = true;
        else record->endMoves[0] = true;
    } else if (!diagonal(segment - 1)) {
        record->first = segment - 1;
    } else if (segment - 1 == 0) {
        record->first = 0;
        if (!IsWireEndFree((*wire)->end0)) anchorFirst = true;
        else record->endMoves[0] = true;
    } else {
        anchorFirst = !DiagonalAdjacent(record, segment - 1, segment - 2);
    }
    // `last` counts source corners, so the tail is cut before the front is renumbered. Segment 2
    // with plain neighbours on both sides gives first 1 and last 3, and corners 1 to 4 remain, of
    // which the middle two move.
    RemoveWireCorners(work, record->last + 2, 0xFFFF);
    RemoveWireCorners(work, 0, record->first);
    // A break-out at an end of the dragged segment travels with the wire.
    if (anchorLast && segment == segments - 1 && record->kind == kWireOwnerSignal && !forJunction &&
        ShouldDragBreakoutWithWire(record, 1))
        anchorLast = false;
    if (anchorFirst && segment == 0 && record->kind == kWireOwnerSignal && !forJunction &&
        ShouldDragBreakoutWithWire(record, 0))
        anchorFirst = false;
    // The copy becomes the fixed outermost corner and the original an inner one that moves.
    // Without the doubling the tracking loop would hold the segment's own end still and tilt it.
    if (anchorLast) (void)InsertWireCorner(work, WireCorners(work)[(*work)->cornerCount - 1], -1);  // fails only out of memory
    if (anchorFirst) (void)InsertWireCorner(work, WireCorners(work)[0], 0);  // fails only out of memory
    CalcWireBounds(work);
}

int32_t SnapRubberbandPoint(const WireDragRecord& record, Point pt) {
    const int32_t axis = record.axis;
    const int32_t raw = AxisOf(pt, axis);
    // The result is a single coordinate on the drag's axis, normally the grid value.
    int32_t value = AxisOf(SnapToSheetGrid(record.sheet, pt), axis);
    if (!record.work) return value;
    const int32_t count = (*record.work)->cornerCount;
    for (int32_t end = 0; end < 2; ++end) {
        // Only fixed ends attract, as lining up with one removes the step in the wire.
        // Made-orthogonal segments keep strictly to the grid.
        if (record.endMoves[end] || record.orthogonalised) continue;
        const Point c = WireCorners(record.work)[end ? count - 1 : 0];
        const int32_t anchor = AxisOf(c, axis);
        // An end off the grid can thus be met exactly: with the mouse at 23, grid value 20 and a
        // fixed end at 22, the result is 22. A tie keeps the grid value.
        if (std::abs(anchor - raw) < std::abs(value - raw)) value = anchor;
    }
    return value;
}

namespace {

// Moves the segment across itself; the offset it moved by.
bool DragRubberband(WireDragRecord* record, const VXEventRecord* event, DragOverlay* overlay,
                    Point* offset) {
    *offset = Point{0, 0};
    SheetRecord* sheet = record->sheet;
    const int32_t axis = record->axis;
    // A made-orthogonal segment has no coordinate of its own yet, so it starts from a far-off
    // value and the first tracked point counts as a change.
    int32_t current = record->orthogonalised ? -9999
                      : IsOrthogonalOrient(record->direction) ? AxisOf(record->segment[0], axis)
                                                               : AxisOf(record->click, axis);
    if (!record->orthogonalised && IsOrientExact(record->direction) &&
        IsOrientSlanted(record->direction)) {
        // Where the grid point of the click, moved along the axis, meets the segment.
        const Point g = SnapToSheetGrid(sheet, record->click);
        const Point a = record->segment[0], b = record->segment[1];
        const int32_t sh = b.h > a.h ? 1 : -1, sv = b.v > a.v ? 1 : -1;
        // The segment runs at 45 degrees, so a step in v is an equal step in h, signed by the way
        // it runs. From {0, 0} towards {10, 10} a grid v of 4 gives h 4; towards {10, -10} it
        // gives h -4.
        current = axis ? a.h + (g.v - a.v) * sv * sh : a.v + (g.h - a.h) * sh * sv;
    }
    VXSetCursor(axis ? kCursorSegmentMovesH : kCursorSegmentMovesV);
    OverlayScope scope(sheet, overlay);
    bool moved = false;
    TrackSheetDrag(sheet, event, kSegmentThreshold, [&](Point pt) {
        const Point p = PinSheetPoint(sheet, pt, false);
        const int32_t value = SnapRubberbandPoint(*record, p);
        if (value == current) return;
        const int32_t change = value - current;
        WireHandle work = record->work;
        const int32_t count = (*work)->cornerCount;
        for (int32_t i = 0; i < count; ++i) {
            // The outermost corners stay where they are unless their end is marked as moving; they
            // are what the stretched neighbours or new legs hang on.
            if (i == 0 && !record->endMoves[0]) continue;
            if (i == count - 1 && !record->endMoves[1]) continue;
            Point* c = &WireCorners(work)[i];
            // A shared shift keeps a diagonal's slope, whereas the inner corners of a
            // made-orthogonal segment both have to land on the same value.
            SetAxis(c, axis, record->orthogonalised ? value : AxisOf(*c, axis) + change);
        }
        // The offset stays zero for a made-orthogonal segment because it has changed shape rather
        // than shifted; labels and break-outs therefore are not moved by it.
        if (!record->orthogonalised) {
            if (axis) offset->h = int16_t(offset->h + change);
            else offset->v = int16_t(offset->v + change);
        }
        current = value;
        moved = true;
        scope.Update();
    });
    return moved;
}

// Pulls a chamfer out of a buss corner or resizes one: its legs never exceed the shorter arm.
bool DragChamfer(WireDragRecord* record, const VXEventRecord* event, DragOverlay* overlay) {
    SheetRecord* sheet = record->sheet;
    WireHandle work = record->work;
    // Corners 0 and 3 are the fixed outer ends of the arms, 1 and 2 the ends of the diagonal that
    // this drag moves.
    const Point a = WireCorners(work)[0];
    const Point b = WireCorners(work)[3];
    // The arms lie across each other: the code tells the second one's way (an arm anchored at a
    // junction has no length to tell it).
    const bool firstArmHorizontal = !(record->chamfer & kChamferSecondArmHorizontal);
    // Where the arms would meet without the diagonal. With a {0, 0}, b {20, 30} (v, h) and a
    // horizontal first arm it is {0, 30}; the arms are 30 and 20 long, so the cut can reach 20.
    const Point corner = firstArmHorizontal ? Point{a.v, b.h} : Point{b.v, a.h};
    const int32_t arm1 = std::abs(corner.h - a.h) + std::abs(corner.v - a.v);
    const int32_t arm2 = std::abs(corner.h - b.h) + std::abs(corner.v - b.v);
    // At an anchored junction the arm ends where the diagonal does, so the diagonal can shrink
    // from its present size but not grow past the junction.
    const int32_t largest = std::max(0, std::min(arm1, arm2));
    // Unit steps from the corner back along the first arm and on along the second.
    const Point back{int16_t((a.v > corner.v) - (a.v < corner.v)),
                     int16_t((a.h > corner.h) - (a.h < corner.h))};
    const Point on{int16_t((b.v > corner.v) - (b.v < corner.v)),
                   int16_t((b.h > corner.h) - (b.h < corner.h))};
    // Each arm contributes one coordinate, so the sum points into the quadrant where a pull makes
    // the cut larger.
    const Point sign{int16_t(back.v + on.v), int16_t(back.h + on.h)};
    int32_t size = -1;
    {
        const Point d1 = WireCorners(work)[1];
        // Zero for a chamfer just made by InsertChamfer, the present leg length for an existing
        // one.
        size = std::abs(d1.h - corner.h) + std::abs(d1.v - corner.v);
    }
    const int32_t startSize = size;
    VXSetCursor(kCursorChamferDrag + (record->chamfer & 1));
    OverlayScope scope(sheet, overlay);
    bool moved = false;
    TrackSheetDrag(sheet, event, kSegmentThreshold, [&](Point pt) {
        Point p = PinSheetPoint(sheet, pt, true);
        // Pinned to the quadrant between the two arms.
        int32_t dh = p.h - corner.h, dv = p.v - corner.v;
        if (dh * sign.h < 0) dh = 0;
        if (dv * sign.v < 0) dv = 0;
        // On a 45-degree cut the two distances from the corner add up to the leg length. With the
        // corner at {0, 30}, a mouse at {3, 25} gives 3 + 5 = 8, and the diagonal goes from {0,
        // 22} to {8, 30}.
        const int32_t wanted = std::min(std::abs(dh) + std::abs(dv), largest);
        if (wanted == size) return;
        size = wanted;
        Point* c = WireCorners(work);
        c[1] = Point{int16_t(corner.v + back.v * size), int16_t(corner.h + back.h * size)};
        c[2] = Point{int16_t(corner.v + on.v * size), int16_t(corner.h + on.h * size)};
        // Judged against the starting size, so pulling the chamfer back to where it began counts
        // as no change.
        moved = size != startSize;
        scope.Update();
    });
    return moved;
}

void MoveLabels(SheetRecord* sheet, const std::vector<TextRecord*>& labels, Point offset,
                Rect* area) {
    if (offset.h == 0 && offset.v == 0) return;
    for (TextRecord* label : labels) MoveWireLabel(sheet, label, offset.h, offset.v, 0, area);
}

}  // namespace

// The labels come off, BuildDragWire prepares the record, the wire leaves its list, and one of
// three trackers moves the working corners under an overlay. An unmoved drag is aborted and the
// list put back; a moved one writes the working corners into the source and integrates it with the
// net. The caller restacks the net when the answer is true.
bool DragWire(SheetUndoCommit& commit, WireList list, WireHandle wire, int32_t segment, Point pt,
              const VXEventRecord* event) {
    SheetRecord* sheet = commit.Sheet();
    int32_t kind = 0;
    void* owner = GetWireListOwner(list, &kind);
    Rect area;
    VXSetEmptyRect(&area);
    std::vector<TextRecord*> labels = TakeWireLabels(sheet, owner, kind, wire, &area);
    WireDragRecord record;
    BuildDragWire(sheet, list, wire, segment, pt, event, false, &record);
    // Taken after BuildDragWire, because splitting at break-outs can add wires to the list.
    const std::vector<WireHandle> order = ListOrder(list);
    if (!record.work) {
        PutWireLabelsBack(sheet, labels);
        commit.Abort();
        return false;
    }
    const bool builtChange = record.split;
    // Out of the list, the wire isn't drawn with the net while the overlay shows its moving form.
    // RestoreListOrder or IntegrateWire ends that state.
    TakeWireOut(list, wire);
    AddWireArea(wire, &area);
    InvalSheetArea(sheet, area, 4);

    DragOverlay overlay;
    overlay.sheet = sheet;
    // With both ends moving, the working wire is the complete wire and can be drawn by itself.
    if (record.endMoves[0] && record.endMoves[1]) overlay.whole.push_back(record.work);
    else overlay.partial.push_back({wire, record.work, record.first, record.last});

    Point offset{0, 0};
    bool moved;
    if (kind == kWireOwnerBuss && record.endMoves[0] && record.endMoves[1] && !record.chamfer)
        moved = DragBussLine(event, &record, segment, &offset);
    else if (record.chamfer)
        moved = DragChamfer(&record, event, &overlay);
    else
        moved = DragRubberband(&record, event, &overlay, &offset);

    if (!moved) {
        commit.Abort();
        FreeDragRecord(&record);
        RestoreListOrder(list, order);
        // Takes care of the doubled corner that InsertChamfer may have left in the source.
        RemoveExtraWireCorners(wire, nullptr);
        CalcWireBounds(wire);
        (*wire)->flags |= kWireFlagSelected;
        NoteSheetItemSelected(sheet, kind == kWireOwnerBuss ? SheetItemKind::kBuss : SheetItemKind::kSignal, owner);
        AddWireArea(wire, &area);
        InvalSheetArea(sheet, area, 4);
        if (builtChange) CleanupOwnerWires(owner, kind);
        PutWireLabelsBack(sheet, labels);
        return builtChange;
    }

    SetSheetModifiedStatus(sheet, kModifiedWireDrag);
    // Still zero after a chamfer or a made-orthogonal drag, so labels follow plain shifts only.
    if ((offset.h || offset.v) && !record.orthogonalised) MoveLabels(sheet, labels, offset, &area);
    if (kind == kWireOwnerSignal) {
        auto signal = static_cast<SignalHandle>(owner);
        for (int32_t end = 0; end < 2; ++end) {
            if (!record.breakOutMoves[end]) continue;
            // Has to run while the working wire still ends at the bus point; that corner must then
            // go before the corners are written back, or the source would gain the stub.
            MoveWiresBreakOut(sheet, signal, record.work, wire, end, nullptr, offset, &area);
            // The stub to the buss point goes again.
            WireHandle w = record.work;
            RemoveWireCorners(w, end ? (*w)->cornerCount - 1 : 0, 1);
        }
        VXInsetRect(&area, -4, -4);
    } else if (offset.h || offset.v) {
        // The break-outs on the dragged segment go with it and their wires stretch.
        auto buss = static_cast<BussHandle>(owner);
        // The break-outs are looked for along the segment's position from before the drag, which
        // the record kept. Signal wires stretch if this reports a move, but the moved flags are
        // cleared either way.
        if (MoveSegmentBreakouts(sheet, buss, record.segment, offset, &area))
            MoveSignalWires(sheet, offset, 0, &area);
        ClearBreakOutMovedFlags(sheet);
    }
    AddWireArea(record.work, &area);
    if (record.endMoves[0] && record.endMoves[1] && record.first == 0 &&
        record.last == CountWireSegments(wire) - 1 && !record.breakOutMoves[0] &&
        !record.breakOutMoves[1]) {
        // The whole wire moved.
        RemoveWireCorners(wire, 0, 0xFFFF);
        for (int32_t i = 0; i < (*record.work)->cornerCount; ++i)
            (void)InsertWireCorner(wire, WireCorners(record.work)[i], -1);  // fails only out of memory
    } else {
        (void)ReplaceWirePortion(wire, record.work, record.first, record.last);  // fails only out of memory
    }
    // The corners have been copied into the source by now; the working wire must not be used after
    // this.
    FreeDragRecord(&record);
    RemoveExtraWireCorners(wire, &area);
    CalcWireBounds(wire);
    (*wire)->flags |= kWireFlagSelected;
    NoteSheetItemSelected(sheet, kind == kWireOwnerBuss ? SheetItemKind::kBuss : SheetItemKind::kSignal, owner);
    // The area is handed to the undo record before integration, which may go on to join or change
    // wires.
    CollectUndoInvalSheetRect(sheet, &area);
    IntegrateWire(wire, list, kIntegrateRecalcBounds, sheet, &area);
    // The split marks end with a drag in the same net, since the wires they were set on have just
    // been integrated.
    if (GetSplitWireList(sheet) == list) CleanupSplitWireList(sheet);
    CleanupOwnerWires(owner, kind);
    if (kind == kWireOwnerBuss) {
        BussHandle b = nullptr;
        if (WireHandle selected = GetSelectedBussLine(sheet, &b)) CalcBusLineModifiers(sheet, selected);
    }
    commit.Accept();
    PutWireLabelsBack(sheet, labels);
    InvalSheetArea(sheet, area, 4);
    return true;
}

// ---- Junctions ----

namespace {

struct JunctionDragEntry {
    // Owned by the entry only if `source` is set. Without a source it is the sheet's own wire and
    // must not be destroyed.
    WireHandle work = nullptr;
    WireHandle source = nullptr;  // null: the whole wire moves
    std::vector<TextRecord*> labels;
    int32_t first = 0, last = 0;
    // Which end of the wire lies on the junction: 0 for the first corner, 1 for the last.
    int32_t end = 0;
    int32_t axis = 0;
    bool orthogonalised = false;
};

void BuildDragJunctWire(std::vector<JunctionDragEntry>* entries, SheetRecord* sheet,
                        WireList list, WireHandle wire, int32_t end,
                        const VXEventRecord* event) {
    const int32_t segments = CountWireSegments(wire);
    if (!entries->empty()) {
        JunctionDragEntry& previous = entries->back();
        const WireHandle previousWire = previous.source ? previous.source : previous.work;
        // The same wire again means that both its ends are on this junction. With fewer than four
        // segments there is too little between them to stretch, so the two entries become one that
        // moves the whole wire.
        if (previousWire == wire && segments < 4) {
            if (previous.source) {
                DestroyWire(previous.work);
                previous.work = wire;
                previous.source = nullptr;
            }
            return;
        }
    }
    uint16_t* word = end ? &(*wire)->end1 : &(*wire)->end0;
    // The end word is changed only for the call to BuildDragWire, which reads it to decide between
    // moving and holding the end. It must be put back at once, as the real value ties the wire to
    // its junction.
    const uint16_t saved = *word;
    const int32_t endSegment = end ? segments - 1 : 0;
    // The test picks the odd codes below 8, the 45-degree directions: 3 & 9 is 1 and gives a held
    // end, 2 & 9 is 0 and 9 & 9 is 9, which both give a free one.
    const int32_t direction = GetWireSegOrient(wire, endSegment, false);
    *word = (direction & 9) == 1 ? kWireEndJunction : kWireEndFree;
    WireDragRecord record;
    BuildDragWire(sheet, list, wire, endSegment, WireCorners(wire)[end ? segments : 0], event, true,
                  &record);
    *word = saved;
    JunctionDragEntry entry;
    entry.end = end;
    // If the far end would move too, or no working wire could be made, the whole wire is shifted
    // instead of stretched. The working copy is not needed then.
    if (record.work && !record.endMoves[end ? 0 : 1]) {
        entry.work = record.work;
        entry.source = wire;
        entry.first = record.first;
        entry.last = record.last;
        entry.axis = record.axis;
        entry.orthogonalised = record.orthogonalised;
    } else {
        FreeDragRecord(&record);
        entry.work = wire;
    }
    entries->push_back(std::move(entry));
}

}  // namespace

// Each wire end at the point gets an entry: either the whole wire shifts, or a working copy
// stretches between the junction and a fixed far corner. All the wires leave the list for the
// tracking and come back together, integrated after a move and in the old order otherwise.
bool DragJunction(SheetUndoCommit& commit, WireList list, Point junction, const VXEventRecord* event) {
    SheetRecord* sheet = commit.Sheet();
    int32_t kind = 0;
    void* owner = GetWireListOwner(list, &kind);
    bool split = false;
    if (kind == kWireOwnerBuss)
        split = SplitBussLineAtBreakouts(sheet, static_cast<BussHandle>(owner), nullptr, junction,
                                         0, nullptr);
    // Comes after the split so that the pieces it made are both dragged and restored.
    const std::vector<WireHandle> order = ListOrder(list);
    std::vector<JunctionDragEntry> entries;
    std::vector<WireHandle> wires;
    for (WireHandle w : order) {
        bool taken = false;
        for (int32_t end = 1; end >= 0; --end) {
            const uint16_t word = end ? (*w)->end1 : (*w)->end0;
            Point c;
            // The end must be marked as a junction and also lie at the point; an end that merely
            // touches it is left alone.
            if (!IsWireEndJunction(word) || !GetWireCorner(w, end ? -1 : 0, &c) ||
                !SamePt(c, junction))
                continue;
            BuildDragJunctWire(&entries, sheet, list, w, end, event);
            taken = true;
        }
        // A wire with both ends here may have two entries but is listed once, so it is taken out
        // and integrated once.
        if (taken) wires.push_back(w);
    }
    if (entries.empty()) {
        commit.Abort();
        return split;
    }
    Rect area;
    VXSetEmptyRect(&area);
    for (WireHandle w : wires) AddWireArea(w, &area);
    for (JunctionDragEntry& e : entries) {
        WireHandle w = e.source ? e.source : e.work;
        bool first = true;
        for (const JunctionDragEntry& other : entries) {
            if (&other == &e) break;
            if ((other.source ? other.source : other.work) == w) first = false;
        }
        // Labels belong to the wire, so only its first entry takes them; otherwise a wire with two
        // entries would have them handled twice.
        if (first) e.labels = TakeWireLabels(sheet, owner, kind, w, &area);
    }
    // Waits until all entries are built and labels taken, since both steps work on wires still in
    // their list.
    for (WireHandle w : wires) TakeWireOut(list, w);
    InvalSheetArea(sheet, area, 4);
    if (kind == kWireOwnerSignal) InvalidateSignalJunctions(static_cast<SignalHandle>(owner));

    DragOverlay overlay;
    overlay.sheet = sheet;
    for (const JunctionDragEntry& e : entries) {
        if (!e.source) overlay.whole.push_back(e.work);
        else overlay.partial.push_back({e.source, e.work, e.first, e.last});
    }
    // Movement is counted from the junction's grid point and applied as differences, so whole
    // wires are shifted without being reshaped.
    Point last = SnapToSheetGrid(sheet, junction);
    Point total{0, 0};
    VXSetCursor(kCursorJunctionDrag);
    {
        OverlayScope scope(sheet, &overlay);
        TrackSheetDrag(sheet, event, kJunctionThreshold, [&](Point pt) {
            const Point p = PinSheetPoint(sheet, pt, true);
            if (SamePt(p, last)) return;
            const int16_t dh = int16_t(p.h - last.h), dv = int16_t(p.v - last.v);
            for (JunctionDragEntry& e : entries) {
                if (!e.source) {
                    OffsetWire(e.work, dh, dv);
                    continue;
                }
                const int32_t count = (*e.work)->cornerCount;
                const int32_t junctionCorner = e.end ? count - 1 : 0;
                const int32_t farCorner = e.end ? 0 : count - 1;
                for (int32_t i = 0; i < count; ++i) {
                    Point* c = &WireCorners(e.work)[i];
                    // The far corner is the fixed end of the stretch. The junction's own corner
                    // follows the mouse both ways, and those between follow along the axis only,
                    // which keeps the end segment straight.
                    if (i == farCorner) continue;
                    if (i == junctionCorner) {
                        c->h = int16_t(c->h + dh);
                        c->v = int16_t(c->v + dv);
                    } else if (e.orthogonalised) {
                        SetAxis(c, e.axis, AxisOf(p, e.axis));
                    } else {
                        SetAxis(c, e.axis, AxisOf(*c, e.axis) + (e.axis ? dh : dv));
                    }
                }
            }
            total.h = int16_t(total.h + dh);
            total.v = int16_t(total.v + dv);
            last = p;
            scope.Update();
        });
    }
    // Uses the sum of all steps, so a junction brought back to its start counts as unmoved, and
    // whole wires are back in place by then as well.
    const bool moved = total.h || total.v;
    if (moved) {
        SetSheetModifiedStatus(sheet, kModifiedWireDrag);
        if (kind == kWireOwnerSignal) VXInsetRect(&area, -4, -4);
        for (JunctionDragEntry& e : entries) {
            if (e.source) {
                (void)ReplaceWirePortion(e.source, e.work, e.first, e.last);  // fails only out of memory
                DestroyWire(e.work);
                e.work = nullptr;
            }
            Point offset = total;
            if (e.source) {
                // A stretched wire's dragged segment moves along its axis only, so its labels get
                // just that part of the offset; those of a wire shifted whole get all of it.
                if (e.axis) offset.v = 0; else offset.h = 0;
            }
            MoveLabels(sheet, e.labels, offset, &area);
        }
        for (WireHandle w : wires) {
            RemoveExtraWireCorners(w, &area);
            AddWireArea(w, &area);
        }
        CollectUndoInvalSheetRect(sheet, &area);
        commit.Accept();
    } else {
        for (JunctionDragEntry& e : entries) {
            // Entries without a source hold the sheet's own wire, which goes back into the list
            // below.
            if (e.source) DestroyWire(e.work);
            e.work = nullptr;
        }
        commit.Abort();
    }
    for (JunctionDragEntry& e : entries) PutWireLabelsBack(sheet, e.labels);
    if (moved) {
        IntegrateWires(wires, list, kIntegrateRecalcBounds, sheet, &area);
    } else {
        RestoreListOrder(list, order);
        // The signal's junctions were invalidated before tracking. On this way out the wires have
        // not changed, so the dots are simply worked out again.
        if (kind == kWireOwnerSignal) CacheSignalJunctionDots(static_cast<SignalHandle>(owner));
    }
    if (moved || split) {
        if (GetSplitWireList(sheet) == list) CleanupSplitWireList(sheet);
        CleanupOwnerWires(owner, kind);
    }
    InvalSheetArea(sheet, area, 4);
    return moved || split;
}

bool DragDispatch(SheetUndoCommit& commit, WireList list, WireHandle wire, int32_t segment, Point pt,
                  const VXEventRecord* event) {
    SheetRecord* sheet = commit.Sheet();
    Point corner{};
    uint16_t distance = 0xFFFF;
    // The result is compared with corner indices, so it names the segment's nearer corner; a
    // negative one means none. Only the first or last corner of the wire can be a junction end.
    const int32_t side = GetClosestSegSide(wire, segment, pt, &corner, &distance);
    const int32_t lastCorner = (*wire)->cornerCount - 1;
    if (side >= 0 && distance < kJunctionCornerDistance &&
        ((side == 0 && IsWireEndJunction((*wire)->end0)) ||
         (side == lastCorner && IsWireEndJunction((*wire)->end1)))) {
        int32_t kind = 0;
        void* owner = GetWireListOwner(list, &kind);
        const bool breakOut = kind == kWireOwnerBuss &&
                              BreakOutFromPoint(sheet->breakOutTable, static_cast<BussHandle>(owner),
                                                corner) >= 0;
        // A buss junction that carries a break-out is not dragged as a junction; the click falls
        // through to an ordinary segment drag.
        if (!breakOut) return DragJunction(commit, list, corner, event);
    }
    return DragWire(commit, list, wire, segment, pt, event);
}

// ---- The click ----

int32_t DragClickedWire(SheetRecord* sheet, const VXEventRecord* event) {
    // Returns 0 when the click is left for others to handle and 1 when it was used, even if the
    // sheet did not change.
    if (!sheet || !event) return 0;
    const VXMouseFields& mouse = event->u.mouse;
    const Point pt{mouse.v, mouse.h};
    // A click inside the selection region is left alone, unless a single element is recorded as
    // selected.
    if (sheet->selectionRegion && VXPointInRgn(pt.h, pt.v, sheet->selectionRegion) &&
        !sheet->selectedElement)
        return 0;
    Point probe = pt;
    // The hit tests look one unit below the click, while the drag itself starts from the unshifted
    // point.
    probe.v = int16_t(probe.v + 1);
    WireHandle wire = nullptr;
    int32_t segment = -1;
    Point hit{};
    void* owner = nullptr;
    int32_t kind = 0;
    LinkListHeader* ownerList = nullptr;
    // Signals are tried before busses, so a signal wire wins where the two overlap.
    SignalHandle signal = HitTestSignalList(sheet, probe, CalcDefaultSignalWireHitTestSlop(sheet),
                                            &wire, &segment, &hit);
    if (signal && wire) {
        // For signals the right button or Command flashes the net. For busses it goes on to the
        // drag, where BuildDragWire reads it as a request for orthogonal movement.
        if (RightOrCommand(event)) {
            CleanupSplitWireList(sheet);
            ClearDrawingSelection(sheet);
            SetupFlashingSignal(sheet, signal, nullptr);
            return 1;
        }
        owner = signal;
        kind = kWireOwnerSignal;
        ownerList = sheet->signalList;
    } else {
        BussHandle buss = HitTestBussList(sheet, probe, CalcDefaultBussWireHitTestSlop(sheet), false,
                                          &wire, &segment, &hit);
        if (!buss || !wire) {
            CleanupSplitWireList(sheet);
            return 0;
        }
        owner = buss;
        kind = kWireOwnerBuss;
        ownerList = sheet->bussList;
    }
    WireList list = reinterpret_cast<NetRecordHead*>(*static_cast<Handle>(owner))->wires;
    // Shift alone toggles the wire and leaves the rest of the selection as it is, which is why it
    // returns before the selection is cleared.
    if (mouse.shift && !mouse.option) {
        (*wire)->flags ^= kWireFlagSelected;
        NoteSheetItemSelected(sheet, kind == kWireOwnerBuss ? SheetItemKind::kBuss : SheetItemKind::kSignal, owner);
        InvalSheetArea(sheet, (*wire)->bounds, 4);
        CleanupSplitWireList(sheet);
        return 1;
    }
    // Split pieces of the net being clicked are kept, so that one of them can be dragged apart; a
    // click on another net ends the split first.
    if (GetSplitWireList(sheet) != list) CleanupSplitWireList(sheet);
    ClearDrawingSelection(sheet);
    if (!mouse.option) {
        SheetUndoCommit commit(sheet, kUndoActionWireChange);
        // The net is recorded before DragDispatch can alter it, since even the preparation of a
        // buss drag may split wires.
        CollectUndoSwapSheetItem(sheet, kind == kWireOwnerBuss ? kUndoItemBuss : kUndoItemSignal, owner);
        if (DragDispatch(commit, list, wire, segment, pt, event)) {
            // Drawn last from now on; only a changed sheet changes its order.
            LLRemoveOrFree(ownerList, owner, nullptr, false);
            LLAppend(ownerList, owner);
            if (kind == kWireOwnerBuss) {
                CalcBussBounds(static_cast<BussHandle>(owner));
            } else {
                CacheSignalJunctionDots(signal);
                CalcSignalBounds(signal);
            }
        }
        // Runs whether or not anything moved: one drag attempt uses up the split.
        CleanupSplitWireList(sheet);
        return 1;
    }
    if (mouse.shift) {
        (void)InsertWireSplit(sheet, list, wire, segment, pt);  // else the wire stays whole
        return 1;
    }
    // Option alone: the segment's name label.
    TextRecord* label = kind == kWireOwnerBuss
                            ? ShowBussWireSegLabel(sheet, static_cast<BussHandle>(owner), wire, segment, pt)
                            : ShowSignalWireSegLabel(sheet, signal, wire, segment, pt, false);
    if (!label && kind == kWireOwnerBuss) {
        // A buss without a name is asked for one first.
        auto buss = static_cast<BussHandle>(owner);
        char name[256];
        (void)GetBussName(buss, sheet->stringBlock, name, sizeof name);  // written into the buffer
        // Cancelling or leaving the name empty ends here, with the click still counted as used.
        if (!BusInfoDialog(sheet, buss, name, nullptr, false) || !name[0]) return 1;
        (void)SetBussName(buss, sheet->stringBlock, name);  // kept in the string block
        label = ShowBussWireSegLabel(sheet, buss, wire, segment, pt);
    }
    if (!label) {
        if (kind == kWireOwnerSignal) VXBeep();
        return 1;
    }
    SetSheetModifiedStatus(sheet, kModifiedLabel);
    if (label->flags & kTextFlagHidden) {
        SheetUndoCommit commit(sheet, kUndoActionSignalModification);
        // The label's state goes into the undo record before the hidden flag is cleared.
        CollectUndoSheetItemExistance(sheet, kUndoItemText, label, 1);
        CollectUndoInvalSheetRect(sheet, &label->bounds);
        label->flags = uint16_t(label->flags & ~kTextFlagHidden);
        InvalSheetArea(sheet, label->bounds, 2);
        commit.Accept();
    }
    return 1;
}

// ---- Split markers ----

bool InsertWireSplit(SheetRecord* sheet, WireList list, WireHandle wire, int32_t segment,
                     Point pt) {
    Point ab[2];
    if (!GetWireSegment(wire, segment, ab)) return false;
    Point at = pt;
    const int32_t d = GetWireSegOrient(wire, segment, false);
    if (IsOrientHorizontal(d)) {
        // The split point keeps the segment's own v and takes only h from the grid. The clamp
        // holds it between the ends: on a segment from h 0 to 30, a grid value of 32 becomes 30.
        at = Point{ab[0].v, SnapToSheetGrid(sheet, pt).h};
        at.h = std::clamp(at.h, std::min(ab[0].h, ab[1].h), std::max(ab[0].h, ab[1].h));
    } else if (IsOrientVertical(d)) {
        at = Point{SnapToSheetGrid(sheet, pt).v, ab[0].h};
        at.v = std::clamp(at.v, std::min(ab[0].v, ab[1].v), std::max(ab[0].v, ab[1].v));
    }
    WireHandle second = SplitWire(wire, segment, at, true);
    // Neither the list nor the split state has been touched when the wire can't be split.
    if (!second) return false;
    LLInsert(list, wire, second);
    SplitState* state = GetSplitState(sheet);
    if (!state) {
        state = new SplitState;
        sheet->splitWireList = state;
    }
    // There is one list for each sheet's state; DragClickedWire drops the state of another net
    // before it comes here.
    state->list = list;
    // Must follow the creation of the state, as a marker set without one is ignored.
    SetWireSplitMarker(sheet, at);
    return true;
}

void SetWireSplitMarker(SheetRecord* sheet, Point pt) {
    SplitState* state = GetSplitState(sheet);
    if (!state) return;
    state->markers.push_back(pt);
    InvalWireSplitMarkers(sheet);
}

void DrawWireSplitMarkers(SheetRecord* sheet) {
    const SplitState* state = GetSplitState(sheet);
    if (!state) return;
    Set_Fore_Color(kSplitMarkerColour);
    for (Point p : state->markers) {
        // Each marker is a cross of two strokes reaching 6 to each side, so 12 across.
        VXMoveTo(int16_t(p.h - kSplitMarkerHalf), int16_t(p.v - kSplitMarkerHalf));
        VXLineTo(int16_t(p.h + kSplitMarkerHalf), int16_t(p.v + kSplitMarkerHalf));
        VXMoveTo(int16_t(p.h + kSplitMarkerHalf), int16_t(p.v - kSplitMarkerHalf));
        VXLineTo(int16_t(p.h - kSplitMarkerHalf), int16_t(p.v + kSplitMarkerHalf));
    }
}

void InvalWireSplitMarkers(SheetRecord* sheet) {
    const SplitState* state = GetSplitState(sheet);
    if (!state || state->markers.empty()) return;
    Rect r{state->markers[0].v, state->markers[0].h, state->markers[0].v, state->markers[0].h};
    for (Point p : state->markers) {
        r.top = std::min(r.top, p.v);
        r.left = std::min(r.left, p.h);
        r.bottom = std::max(r.bottom, p.v);
        r.right = std::max(r.right, p.h);
    }
    // The right and bottom edges of a rectangle are exclusive, so one more takes in the outermost
    // points. The margin of 10 then covers the arms of the crosses, which reach 6.
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    InvalSheetArea(sheet, r, 10);
}

void CleanupSplitWireList(SheetRecord* sheet) {
    if (!sheet) return;
    SplitState* state = GetSplitState(sheet);
    if (!state) return;
    // Needs the markers, so it comes before the state is deleted.
    InvalWireSplitMarkers(sheet);
    WireList list = state->list;
    // Cleared before the wires are cleaned up, so that code asking for the split list during the
    // cleanup finds none and can't reach the deleted state.
    sheet->splitWireList = nullptr;
    delete state;
    if (!list) return;
    int32_t kind = 0;
    void* owner = GetWireListOwner(list, &kind);
    // With the split state gone, the net's wires get the ordinary cleanup that other edits end
    // with.
    CleanupOwnerWires(owner, kind);
}

void ReleaseWireSplitState(SheetRecord* sheet) {
    if (!sheet) return;
    // Frees the state alone: unlike CleanupSplitWireList it neither redraws the markers nor
    // touches the net's wires. Deleting a null state does nothing.
    delete GetSplitState(sheet);
    sheet->splitWireList = nullptr;
}

WireList GetSplitWireList(const SheetRecord* sheet) {
    // Null for a null sheet as well as for one without a split, so callers can compare the result
    // with a list directly.
    const SplitState* state = sheet ? GetSplitState(sheet) : nullptr;
    return state ? state->list : nullptr;
}

int32_t CountWireSplitMarkers(const SheetRecord* sheet) {
    const SplitState* state = sheet ? GetSplitState(sheet) : nullptr;
    return state ? int32_t(state->markers.size()) : 0;
}

}  // namespace plexa
