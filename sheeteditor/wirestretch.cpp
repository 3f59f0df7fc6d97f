// Stretching attached wires when items move; see wirestretch.h.
#include "sheeteditor/wirestretch.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "model/sheet.h"
#include "model/sheetnets.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/wireintegrate.h"
#include "sheeteditor/bussdrag.h"
#include "sheeteditor/dragshared.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetundo.h"

namespace plexa {

namespace {

// Bits 2 to 7 of a wire's flags, cleared at the start of each marking so that results of an
// earlier move do not linger. The selection bit is tested after the clearing and so has to lie
// outside this mask.
constexpr uint16_t kStretchMarks = 0x00FC;

WireStretchHooks gHooks;

bool SamePt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

bool IsOrthogonal(int32_t d) { return IsOrientHorizontal(d) || IsOrientVertical(d); }

void MovePoint(Point* p, Point offset, int32_t transform) {
    TransformPointArray(p, 1, offset, transform);
}

uint16_t EndWord(WireHandle wire, int32_t end) { return end ? (*wire)->end1 : (*wire)->end0; }

// Matches by exact coordinates: the end must be a junction and its corner must equal one of the
// collected points. Index -1 asks for the last corner.
bool EndAtMovingJunction(WireHandle wire, int32_t end, const std::vector<Point>& junctions) {
    if (!IsWireEndJunction(EndWord(wire, end))) return false;
    Point c{};
    if (!GetWireCorner(wire, end ? -1 : 0, &c)) return false;
    return std::any_of(junctions.begin(), junctions.end(), [&](Point p) { return SamePt(p, c); });
}

// Whether something outside the wire drags this end along. A free end falls through to the
// junction test, which refuses it, so it never counts as moving.
bool SideMoves(SheetRecord* sheet, void* owner, int32_t kind, WireHandle wire, int32_t end,
               const std::vector<Point>& junctions) {
    const uint16_t word = EndWord(wire, end);
    if (IsWireEndBreakOut(word)) return IsBreakOutMoving(sheet, word & kWireEndIndexMask);
    if (IsWireEndTerminal(word)) return IsTerminalPinMoving(sheet, owner, kind, wire, end);
    return EndAtMovingJunction(wire, end, junctions);
}

// Only end1 is tested, because MarkMovingWires has already turned one-sided wires so that the held
// end comes last.
bool IsStraightAtBreakOut(WireHandle wire) {
    return IsStraightWire(wire) && IsWireEndBreakOut((*wire)->end1);
}

void CleanupAfterMove(void* owner, int32_t kind, WireList list) {
    CleanupOwnerWires(owner, kind);
    // The second cleanup is needed only when wires were dropped, since the first one ran while
    // they were still in the list.
    if (RemoveUndesiredFloats(list)) CleanupOwnerWires(owner, kind);
}

// Moves the affected wires of one signal or buss; whole: every wire moves whole.
// The nets that have labels on the sheet: taken once for a move of many nets, so that a net
// without labels does not walk the sheet's text list looking for them.
class LabelledOwners {
public:
    LabelledOwners(SheetRecord* sheet, int32_t kind) {
        const uint16_t textKind = kind == kWireOwnerBuss ? kTextKindBuss : kTextKindSignal;
        for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link)
            if (t->kind == textKind) owners_.insert(t->owner);
    }
    bool Has(void* owner) const { return owners_.count(reinterpret_cast<intptr_t>(owner)) != 0; }

private:
    std::unordered_set<int64_t> owners_;
};

// The owner's labels lying on the wire (see TakeWireLabels), none when it has no labels at all.
std::vector<TextRecord*> TakeLabels(SheetRecord* sheet, void* owner, int32_t kind, WireHandle wire,
                                    bool labelled) {
    return labelled ? TakeWireLabels(sheet, owner, kind, wire, nullptr) : std::vector<TextRecord*>{};
}

// Expects the marks MarkMovingWires has just set on this list, and its result in marked. Undo is
// collected before a wire changes, and both the old and the new places go into the update area.
void MoveOwnerWires(SheetRecord* sheet, void* owner, int32_t kind, int32_t marked, Point offset,
                    int32_t transform, std::vector<BussSegmentRequest>* requests, Rect* area, bool labelled) {
    WireList list = reinterpret_cast<NetRecordHead*>(*static_cast<Handle>(owner))->wires;
    const int32_t undoKind = kind == kWireOwnerBuss ? kUndoItemBuss : kUndoItemSignal;
    // An equality, not a bit test: a single wire that stays or stretches adds another bit and
    // sends the net down the wire-by-wire path below.
    if (marked == kMarkedWhole) {
        Rect before;
        CalcWireListBounds(list, &before);
        AccumulateUpdate(before, area, 2);
        if (kind == kWireOwnerBuss) {
            CollectUndoAltBuss(sheet, static_cast<BussHandle>(owner));
            MarkMovingBreakOuts(sheet, static_cast<BussHandle>(owner), nullptr);
            TransformBuss(static_cast<BussHandle>(owner), offset, transform);
        } else {
            CollectUndoMoveSheetItem(sheet, undoKind, owner, offset, transform);
            TransformSignal(static_cast<SignalHandle>(owner), offset, transform);
        }
        std::vector<TextRecord*> labels = TakeLabels(sheet, owner, kind, nullptr, labelled);
        for (TextRecord* label : labels) MoveWireLabel(sheet, label, offset.h, offset.v, transform, area);
        PutWireLabelsBack(sheet, labels);
        CalcWireListBounds(list, &before);
        AccumulateUpdate(before, area, 2);
        return;
    }
    if (kind == kWireOwnerBuss) CollectUndoAltBuss(sheet, static_cast<BussHandle>(owner));
    else CollectUndoSwapSheetItem(sheet, undoKind, owner);
    // oneSidedLabels runs parallel to oneSided, index for index, because each stretched wire
    // shifts its own labels by its own reduced offset. Labels of whole wires all take the full
    // offset and share one list.
    std::vector<WireHandle> oneSided, whole, staying;
    std::vector<std::vector<TextRecord*>> oneSidedLabels;
    std::vector<TextRecord*> wholeLabels;
    // Labels are gathered here, while every wire still has its old corners; after the move they
    // could no longer be matched to their segments.
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        if (!((*w)->flags & kStretchAffected)) {
            staying.push_back(w);
            continue;
        }
        if ((*w)->flags & kStretchOneSide) {
            oneSided.push_back(w);
            // The wire was reversed when marked: its labels are found by their segment again.
            oneSidedLabels.push_back(TakeLabels(sheet, owner, kind, w, labelled));
        } else {
            whole.push_back(w);
            std::vector<TextRecord*> labels = TakeLabels(sheet, owner, kind, w, labelled);
            wholeLabels.insert(wholeLabels.end(), labels.begin(), labels.end());
        }
    }
    // The moving wires leave the list in one pass.
    RestoreListOrder(list, staying);
    // Each stretched wire is finished and integrated back into the list before the next is
    // handled; the whole wires follow after.
    for (size_t i = 0; i < oneSided.size(); ++i) {
        WireHandle w = oneSided[i];
        if (kind == kWireOwnerBuss) {
            // The moving part carries no break-outs: the wire is split beside the first ones.
            auto buss = static_cast<BussHandle>(owner);
            // Looks no further than the first three segments from the moving end and stops at the
            // first split, so the count taken here is not used after the wire has been cut.
            const int32_t segments = std::min(3, CountWireSegments(w));
            for (int32_t n = 0; n < segments; ++n) {
                WireHandle piece = nullptr;
                if (!SplitSegmentAtBreakOut(sheet, buss, w, n, 1, 0, false, &piece)) continue;
                // The piece cut off goes straight back into the list with its old corners; only w
                // goes on to be stretched.
                if (piece) IntegrateWire(piece, list, kIntegrateRecalcBounds, sheet, area);
                break;
            }
        }
        MoveOneSide(sheet, owner, kind, w, oneSidedLabels[i], requests, offset, transform, area);
        RemoveExtraWireCorners(w, area);
        CalcWireBounds(w);
        IntegrateWire(w, list, kIntegrateRecalcBounds, sheet, area);
        PutWireLabelsBack(sheet, oneSidedLabels[i]);
    }
    for (WireHandle w : whole) {
        // Done before the wire's corners move, while they still describe where the break-outs sit.
        if (kind == kWireOwnerBuss) MarkBreakOutsOnWire(sheet, static_cast<BussHandle>(owner), w);
        MoveWholeWire(w, offset, transform, area);
    }
    // Integrated in one call after the loop, when every whole wire already has its final corners.
    IntegrateWires(whole, list, kIntegrateRecalcBounds, sheet, area);
    for (TextRecord* label : wholeLabels) MoveWireLabel(sheet, label, offset.h, offset.v, transform, area);
    PutWireLabelsBack(sheet, wholeLabels);
    CleanupAfterMove(owner, kind, list);
}

}  // namespace

void SetWireStretchHooks(const WireStretchHooks& hooks) { gHooks = hooks; }
const WireStretchHooks& GetWireStretchHooks() { return gHooks; }

// Does nothing without an area or for an inverted rectangle, but a flat one counts: a horizontal
// wire with top and bottom both 10, grown by 2, covers 8 to 12. Skipping flat bounds would leave
// straight wires undrawn.
void AccumulateUpdate(const Rect& rect, Rect* area, int16_t grow) {
    if (!area || rect.bottom < rect.top || rect.right < rect.left) return;
    Rect r = rect;
    VXInsetRect(&r, int16_t(-grow), int16_t(-grow));
    AddToUpdateRect(area, r);
}

// Undo is collected before the label changes, and its bounds are added both before and after.
// Point lists v before h, hence the swapped order of dv and dh.
void MoveWireLabel(SheetRecord* sheet, TextRecord* label, int16_t dh, int16_t dv,
                   int32_t transform, Rect* area) {
    CollectUndoMoveSheetItem(sheet, kUndoItemText, label, Point{dv, dh}, transform);
    AccumulateUpdate(label->bounds, area, 0);
    if (transform) {
        TransformTextElement(label, sheet->window, sheet->stringBlock, Point{dv, dh}, transform);
    } else {
        OffsetTextElement(label, dh, dv);
    }
    AccumulateUpdate(label->bounds, area, 0);
}

bool IsBreakOutMoving(SheetRecord* sheet, int32_t row) {
    BreakOutRow r{};
    // A row that cannot be read counts as not moving, so the wire end there is treated as held.
    return GetBreakOutRow(sheet->breakOutTable, row, &r) && (r.flags & kBreakOutMoved);
}

bool IsTerminalPinMoving(SheetRecord* sheet, void* owner, int32_t kind, WireHandle wire,
                         int32_t end) {
    (void)kind;
    uint16_t node = 0;
    // A pin moves exactly when its symbol is selected; if no symbol is found, the end counts as
    // held. The node is fetched only because the call returns it.
    SymbolRecord* symbol = GetWireTerminalPin(wire, owner, end, sheet->symbolList, &node);
    return symbol && (symbol->flags & kSymbolFlagSelected);
}

// Tells how firmly an end of a selected wire is held: 0 lets it go along, 1 pins just its corner,
// and 2 means a straight wire on a break-out that stays, which must be stretched from its other
// end. Junctions and free ends give 0.
int32_t IsWireSideAnchored(SheetRecord* sheet, WireHandle wire, int32_t side, void* owner,
                           int32_t kind) {
    const uint16_t word = EndWord(wire, side);
    if (IsWireEndBreakOut(word)) {
        if (IsBreakOutMoving(sheet, word & kWireEndIndexMask)) return 0;
        return IsStraightWire(wire) ? 2 : 1;
    }
    if (IsWireEndTerminal(word)) return IsTerminalPinMoving(sheet, owner, kind, wire, side) ? 0 : 1;
    return 0;
}

// Sorts each wire into staying, stretching or moving whole, and returns the union of the outcomes.
// It may reverse a wire: a stretching one leaves here with its moving end at corner 0, which
// MoveOneSide relies on. An empty list gives 0.
int32_t MarkMovingWires(SheetRecord* sheet, void* owner, int32_t kind,
                        const std::vector<Point>& junctions) {
    WireList list = reinterpret_cast<NetRecordHead*>(*static_cast<Handle>(owner))->wires;
    int32_t result = 0;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        uint16_t flags = uint16_t((*w)->flags & ~kStretchMarks);
        // Remembers how the ends were before the move, so that RemoveUndesiredFloats can tell a
        // wire that came loose through the move from one that already had a loose end.
        const bool attached = !IsWireEndFree((*w)->end0) && !IsWireEndFree((*w)->end1);
        flags |= attached ? kStretchWasAttached : kStretchHadFree;
        (*w)->flags = flags;
        if (flags & kWireFlagSelected) {
            const int32_t a0 = IsWireSideAnchored(sheet, w, 0, owner, kind);
            const int32_t a1 = IsWireSideAnchored(sheet, w, 1, owner, kind);
            if (a0 == 2 && a1 == 2) {
                // Held at both ends by break-outs that stay: the wire stays too.
                result |= kMarkedUntouched;
                continue;
            }
            (*w)->flags |= kStretchAffected;
            if (a0 == 2 || a1 == 2) {
                // Puts the held break-out at end1, so that corner 0 is the end to be moved.
                if (a0 == 2) ReverseWire(w);
                (*w)->flags |= kStretchOneSide;
                result |= kMarkedOneSide;
                continue;
            }
            // The wire still counts as whole, but MoveWholeWire leaves the anchored corner behind.
            // With four corners and the first anchored, corners 1 to 3 move and only the first
            // segment stretches.
            if (a0 == 1) (*w)->flags |= kStretchFirstAnchored;
            if (a1 == 1) (*w)->flags |= kStretchLastAnchored;
            result |= kMarkedWhole;
            continue;
        }
        // An unselected wire moves only as far as its ends are dragged by pins, break-outs or
        // junctions.
        const bool m0 = SideMoves(sheet, owner, kind, w, 0, junctions);
        const bool m1 = SideMoves(sheet, owner, kind, w, 1, junctions);
        if (!m0 && !m1) {
            result |= kMarkedUntouched;
            continue;
        }
        (*w)->flags |= kStretchAffected;
        if (m0 && m1) {
            result |= kMarkedWhole;
            continue;
        }
        const int32_t freeEnd = m0 ? 1 : 0;
        const int32_t segments = CountWireSegments(w);
        bool whole = false;
        // A loose tail need not stretch: with one segment, or two of which the one at the free end
        // is slanted, the wire simply goes along. A longer wire keeps its far part in place, as
        // does a buss line carrying break-outs, since moving it would take those along.
        if (IsWireEndFree(EndWord(w, freeEnd))) {
            const int32_t d = GetWireSegOrient(w, freeEnd ? -1 : 0, false);
            whole = segments == 1 || (segments == 2 && IsOrientSlanted(d));
            if (kind == kWireOwnerBuss &&
                BussLineHasBreakOuts(sheet->breakOutTable, static_cast<BussHandle>(owner), w))
                whole = false;
        }
        if (whole) {
            result |= kMarkedWhole;
            continue;
        }
        if (m1) ReverseWire(w);
        (*w)->flags |= kStretchOneSide;
        result |= kMarkedOneSide;
    }
    return result;
}

// Moves corner 0 by the whole offset while the last corner normally stays, adding corners so that
// the first leg keeps its axis. Expects a wire already turned by MarkMovingWires and taken out of
// its list; the caller cleans up surplus corners and integrates it.
void MoveOneSide(SheetRecord* sheet, void* owner, int32_t kind, WireHandle wire,
                 const std::vector<TextRecord*>& labels,
                 std::vector<BussSegmentRequest>* requests, Point offset, int32_t transform,
                 Rect* area) {
    CalcWireBounds(wire);
    AccumulateUpdate((*wire)->bounds, area, 2);
    const int32_t first = GetWireSegOrient(wire, 0, false);
    const bool orthogonal = gHooks.orthogonalRubberband && gHooks.orthogonalRubberband();
    // Here just the end corner moves and the first leg takes whatever slope results. A missing
    // hook counts as the preference being off. The labels are not shifted on this path.
    if (transform || (first > 8) || !orthogonal) {
        MovePoint(&WireCorners(wire)[0], offset, transform);
        CalcWireBounds(wire);
        AccumulateUpdate((*wire)->bounds, area, 2);
        return;
    }
    // Kept in a variable because the corners inserted below would make the wire no longer
    // straight.
    const bool straightAtBreakOut = IsStraightAtBreakOut(wire);
    int32_t d;
    const Point c0 = WireCorners(wire)[0];
    const int32_t byOffset = offset.v < offset.h ? 2 : 0;
    if (CountWireSegments(wire) == 1 && IsWireEndJunction((*wire)->end0) && !straightAtBreakOut) {
        (void)InsertWireCorner(wire, c0, 0);  // fails only out of memory
        // A single leg at a junction stays on its line and a new leg at right angles takes up the
        // move. A horizontal wire starting at h 0, v 0 and pulled by h 10, v 20 gets corner 1 at h
        // 10, v 0 and corner 0 at h 10, v 20.
        d = IsOrthogonal(first) ? (first ^ 2) : byOffset;
        (void)InsertWireCorner(wire, c0, 1);  // fails only out of memory
    } else if (IsOrthogonal(first)) {
        // An orthogonal first leg is used as it is: it changes length along its axis and is
        // carried across it.
        d = first;
    } else if (IsWireEndTerminal((*wire)->end0) &&
               GetTerminalPinOrient(sheet, owner, wire, 0) != kOrientNull) {
        // The first leg leaves the pin the way the pin points.
        d = GetTerminalPinOrient(sheet, owner, wire, 0);
        (void)InsertWireCorner(wire, c0, 1);  // fails only out of memory
    } else if (straightAtBreakOut) {
        d = byOffset;
    } else {
        // The doubled corner starts as a leg of no length; corner 1 then takes only part of the
        // offset and corner 0 all of it, which opens the leg along d.
        d = byOffset;
        (void)InsertWireCorner(wire, c0, 1);  // fails only out of memory
    }
    // With a single segment, corner 1 is the held end itself, so corners are added to keep that
    // end still while corner 1 moves.
    if (CountWireSegments(wire) == 1 && !straightAtBreakOut) {
        const Point last = WireCorners(wire)[1];
        if (!IsWireEndJunction((*wire)->end1) && !IsWireEndFree((*wire)->end1)) {
            Point middle;
            if (IsOrientHorizontal(d)) {
                // Two corners at the middle make a jog: one moves, the other stays. For a wire
                // from h 0 to h 40 at v 0, moved by v 10, the corners become 0,10, then 20,10,
                // then 20,0 and 40,0, given as h,v with the middle on the grid.
                middle = SnapToSheetGrid(sheet, Point{last.v, int16_t((c0.h + last.h) / 2)});
                // Snapping may also shift the other coordinate when the pin is off the grid;
                // restoring it keeps the held half of the wire straight.
                middle.v = last.v;
            } else {
                middle = SnapToSheetGrid(sheet, Point{int16_t((c0.v + last.v) / 2), last.h});
                middle.h = last.h;
            }
            (void)InsertWireCorner(wire, middle, 1);  // fails only out of memory
            (void)InsertWireCorner(wire, middle, 1);  // fails only out of memory
        } else {
            (void)InsertWireCorner(wire, last, 1);  // fails only out of memory
        }
    }
    // The part of the offset across the first leg. For a horizontal leg moved by h 10, v 20 it is
    // v 20 alone, so corner 1 follows sideways and the leg stays horizontal.
    Point reduced = offset;
    if (IsOrientHorizontal(d)) reduced.h = 0;
    else reduced.v = 0;
    // A buss diagonal after the first leg keeps its 45 degrees: a short leg takes up the move.
    const int32_t second = GetWireSegOrient(wire, 1, false);
    const bool keepDiagonal = kind == kWireOwnerBuss && CountWireSegments(wire) >= 2 &&
                              IsOrientExact(second) && IsOrientSlanted(second) &&
                              (CountWireSegments(wire) > 2 || !IsWireEndFree((*wire)->end1));
    // The address is fetched only after the insertions above, because growing the wire may
    // relocate its corners.
    Point* c1 = &WireCorners(wire)[1];
    c1->h = int16_t(c1->h + reduced.h);
    c1->v = int16_t(c1->v + reduced.v);
    if (keepDiagonal) {
        // Shifting both ends of the diagonal equally preserves its angle. With corner 1 at h 30, v
        // 0, corner 2 at h 50, v 20 and a move of v 10, the diagonal runs from 30,10 to 50,30 and
        // a short leg returns to 50,20.
        const Point c2 = WireCorners(wire)[2];
        (void)InsertWireCorner(wire, Point{int16_t(c2.v + reduced.v), int16_t(c2.h + reduced.h)}, 2);  // fails only out of memory
    }
    for (TextRecord* label : labels) MoveWireLabel(sheet, label, reduced.h, reduced.v, 0, area);
    // Corner 1 of such a wire is its break-out end and has just moved sideways, so the break-out
    // is handled with the same reduced offset. Buss segments needed for it are only noted in
    // requests.
    if (straightAtBreakOut && kind == kWireOwnerSignal)
        MoveWiresBreakOut(sheet, static_cast<SignalHandle>(owner), wire, nullptr, 1, requests,
                          reduced, area);
    // Corner 0 takes the full offset. Since corner 1 already has the part across the leg, both
    // stay on one line.
    Point* corner0 = &WireCorners(wire)[0];
    corner0->h = int16_t(corner0->h + offset.h);
    corner0->v = int16_t(corner0->v + offset.v);
    CalcWireBounds(wire);
    AccumulateUpdate((*wire)->bounds, area, 2);
}

// Moves every corner except the ends marked as anchored; a two-corner wire anchored at both ends
// therefore does not move at all.
void MoveWholeWire(WireHandle wire, Point offset, int32_t transform, Rect* area) {
    CalcWireBounds(wire);
    AccumulateUpdate((*wire)->bounds, area, 2);
    const int32_t count = (*wire)->cornerCount;
    const uint16_t flags = (*wire)->flags;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0 && (flags & kStretchFirstAnchored)) continue;
        if (i == count - 1 && (flags & kStretchLastAnchored)) continue;
        MovePoint(&WireCorners(wire)[i], offset, transform);
    }
    RemoveExtraWireCorners(wire, area);
    CalcWireBounds(wire);
    AccumulateUpdate((*wire)->bounds, area, 2);
}

// Removes wires that were attached at both ends before the move and now have a free end, with
// nothing but a junction or another free end opposite. A wire still holding a pin or break-out is
// kept.
bool RemoveUndesiredFloats(WireList list) {
    std::vector<WireHandle> going;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        const uint16_t e0 = (*w)->end0, e1 = (*w)->end1;
        if (!((*w)->flags & kStretchWasAttached)) continue;
        if (!IsWireEndFree(e0) && !IsWireEndFree(e1)) continue;
        const bool onlyLoose = (IsWireEndJunction(e0) || IsWireEndFree(e0)) &&
                               (IsWireEndJunction(e1) || IsWireEndFree(e1));
        if (onlyLoose) going.push_back(w);
    }
    // Removal waits until the walk is over, because taking out the current wire would break the
    // step to the next.
    for (WireHandle w : going) RemoveWireFromOwner(list, w);
    return !going.empty();
}

void MoveSignalWires(SheetRecord* sheet, Point offset, int32_t transform, Rect* area) {
    std::vector<BussSegmentRequest> requests;
    std::vector<SignalHandle> signals;
    for (void* s = LLFirst(sheet->signalList); s; s = LLGetNext(sheet->signalList, s))
        signals.push_back(static_cast<SignalHandle>(s));
    const LabelledOwners labelled(sheet, kWireOwnerSignal);
    for (SignalHandle signal : signals) {
        // Junction points of the selected wires are gathered over the whole list before marking,
        // as an unselected wire may come earlier in the list than the selected wire it meets.
        std::vector<Point> junctions;
        WireList list = (*signal)->wires;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
            if (!((*w)->flags & kWireFlagSelected)) continue;
            Point c{};
            if (IsWireEndJunction((*w)->end0) && GetWireCorner(w, 0, &c)) junctions.push_back(c);
            if (IsWireEndJunction((*w)->end1) && GetWireCorner(w, -1, &c)) junctions.push_back(c);
        }
        const int32_t marked = MarkMovingWires(sheet, signal, kWireOwnerSignal, junctions);
        // Nothing to move, so no undo is collected and the signal's dots and bounds are left
        // alone.
        if (!(marked & (kMarkedWhole | kMarkedOneSide))) continue;
        MoveOwnerWires(sheet, signal, kWireOwnerSignal, marked, offset, transform, &requests, area,
                       labelled.Has(signal));
        CacheSignalJunctionDots(signal);
        CalcSignalBounds(signal);
    }
    // Buss segments are added only after every signal has moved, so no signal is stretched against
    // a half-updated buss.
    for (const BussSegmentRequest& r : requests) AddBussSegment(sheet, r.buss, r.from, r.to, area);
}

void MoveBussWires(SheetRecord* sheet, Point offset, int32_t transform, Rect* area) {
    std::vector<BussHandle> busses;
    for (void* b = LLFirst(sheet->bussList); b; b = LLGetNext(sheet->bussList, b))
        busses.push_back(static_cast<BussHandle>(b));
    const LabelledOwners labelled(sheet, kWireOwnerBuss);
    for (BussHandle buss : busses) {
        if ((*buss)->flags & kBussFlagUndoCollected) continue;
        // No junction points are passed for busses, so an end of an unselected buss wire counts as
        // moving only through a pin or a break-out.
        const int32_t marked = MarkMovingWires(sheet, buss, kWireOwnerBuss, {});
        if (!(marked & (kMarkedWhole | kMarkedOneSide))) continue;
        // No request list is needed: MoveOneSide uses it for signal wires only.
        MoveOwnerWires(sheet, buss, kWireOwnerBuss, marked, offset, transform, nullptr, area, labelled.Has(buss));
        CalcBussBounds(buss);
    }
}

}  // namespace plexa
