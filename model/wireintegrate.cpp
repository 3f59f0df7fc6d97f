// Wire integration and segment merging; see wireintegrate.h.
#include "model/wireintegrate.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/chunky.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/wires.h"

namespace plexa {

namespace {

// Turns a new wire into wires of a list without doubling anything already drawn there.
// IntegrateWire breaks the wire into normalised segments, ClearSegmentOverlaps cuts away the parts
// the list already has, SegmentsToWires chains the rest into fresh wires, and the splice functions
// split wires where they meet. Ends that are not junctions keep their connection through
// zero-length stubs. IntegrateWires does the same for many wires, using ListReach to shorten the
// list to the wires each one may meet. ListReach takes the list over while it works, so Restore
// must follow the last Integrate.
constexpr int32_t kListSegmentsGrowth = 12;
constexpr int32_t kWireSegmentsGrowth = 8;

// Compares both coordinates exactly, with no tolerance, so segments chain only where their ends
// coincide.
bool SamePoint(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// A slant that is not 45 degrees (directions 9 and 11 once normalised).
bool IsNon45(int16_t direction) { return direction >= 0 && (direction & 8) && direction != 8; }

// Puts the ends in one fixed order so that equal lines compare equal. Swapping the ends turns the
// direction by 4 of its 8 steps: 6 becomes 2, 7 becomes 3, 0 becomes 4 and 13 becomes 9. The merge
// and difference code relies on p0 being the lower end along h, or along v for direction 4.
WireSegment Normalised(Point p0, Point p1) {
    int32_t direction = CalcLineOrient(p0, p1);
    if (direction != kOrientNull && (direction == 0 || (direction & 7) >= 5)) {
        std::swap(p0, p1);
        direction = direction == 0 ? 4 : direction - 4;
    }
    return WireSegment{p0, p1, int16_t(direction), 0};
}

// The extra unit at the bottom and right gives a horizontal or vertical segment a box with some
// area. A buss also grows by one unit at the top and left.
Rect SegmentBox(Point p0, Point p1, bool buss) {
    Rect r;
    VXPt2Rect(p0, p1, &r);
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    if (buss) {
        r.top = int16_t(r.top - 1);
        r.left = int16_t(r.left - 1);
    }
    return r;
}

// Segments are first only marked, so that indices stay valid during a walk, and are dropped here
// at the end. The index stays put after a deletion because the next segment moves into the freed
// place.
void RemoveDeletedSegments(WireSegmentsBlock block) {
    int32_t i = 0;
    while (i < CountWireSegmentsBlock(block)) {
        if (WireSegmentAt(block, i)->direction == kSegmentDeleted) {
            VXChunkyDelete(block, uint32_t(i), 1, false);
        } else {
            ++i;
        }
    }
}

Point LastCornerOf(WireHandle wire) { return WireCorners(wire)[(*wire)->cornerCount - 1]; }

// Extends the wire at its last corner by the segments of the block that touch it.
void ExtendWire(WireHandle wire, WireSegmentsBlock block) {
    // RetrieveSegment returns the segment turned so that p0 is the touching end, which makes p1
    // the new last corner. Each one found leaves the block, so the loop ends even on a closed
    // loop.
    WireSegment next;
    while (RetrieveSegment(block, LastCornerOf(wire), 0, &next)) {
        if (!InsertWireCorner(wire, next.p1, -1)) break;
    }
}

}  // namespace

WireSegmentsBlock CreateWireSegmentsBlock(int32_t growBy) {
    // A growth below 1 is raised to 1.
    return VXCreateChunkyBlock(gGenPool, sizeof(WireSegment), std::max(growBy, 1), 0);
}

void DestroyWireSegmentsBlock(WireSegmentsBlock block) { VXDestroyChunkyBlock(block); }

int32_t CountWireSegmentsBlock(WireSegmentsBlock block) { return int32_t(VXChunkyCount(block)); }

WireSegment* WireSegmentAt(WireSegmentsBlock block, int32_t i) {
    if (i < 0) return nullptr;
    return VXChunkyItemAs<WireSegment>(block, uint32_t(i));
}

// Segments enter in normalised form. Code that adds segments with VXChunkyAdd directly must pass
// ones that are normalised already, as pieces of such segments are.
bool AddWireSegmentsBlockSegment(WireSegmentsBlock block, Point p0, Point p1) {
    const WireSegment segment = Normalised(p0, p1);
    return VXChunkyAdd(block, &segment) >= 0;
}

void CollectWireSegments(WireHandle wire, WireSegmentsBlock block, const Rect* clipRect,
                         Rect* bounds) {
    // The caller's bounds are reset before the null checks, so they are empty rather than stale
    // when nothing is collected.
    if (bounds) VXSetEmptyRect(bounds);
    if (!wire || !block) return;
    const bool buss = ((*wire)->flags & kWireFlagBuss) != 0;
    const int32_t segments = CountWireSegments(wire);
    for (int32_t i = 0; i < segments; ++i) {
        const Point p0 = WireCorners(wire)[i], p1 = WireCorners(wire)[i + 1];
        // Repeated corners give no segment, so a wire without length adds nothing to the block.
        if (SamePoint(p0, p1)) continue;
        const Rect box = SegmentBox(p0, p1, buss);
        // The clip test applies to each segment, and the bounds grow only by the segments that
        // pass it. Segments are taken whole, not cut at the rectangle.
        if (clipRect && !VXRectsOverlap(&box, clipRect)) continue;
        if (!AddWireSegmentsBlockSegment(block, p0, p1)) return;
        if (bounds) AddToUpdateRect(bounds, box);
    }
}

WireSegmentsBlock CollectWireListSegments(WireList list, const Rect* rect) {
    WireSegmentsBlock block = CreateWireSegmentsBlock(kListSegmentsGrowth);
    if (!block) return nullptr;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        // The wire's kept bounds rule it out before its segments are looked at, so bounds that lag
        // the corners would hide a wire here.
        if (rect && !VXRectsOverlap(&(*w)->bounds, rect)) continue;
        CollectWireSegments(w, block, rect, nullptr);
    }
    return block;
}

// ---- Merging ----

bool AreColinear45s(const WireSegment& a, const WireSegment& b) {
    if (SamePoint(a.p0, b.p0)) {
        // Two segments from one point lie on one line when they have the same direction.
        return IsOrientExact(a.direction) && IsOrientSlanted(a.direction) &&
               a.direction == b.direction;
    }
    // From different start points, the line joining the two starts must itself run at 45 degrees,
    // along a or backwards: d ^ 4 turns 3 into 7. The direction of b is not tested here, so
    // callers must have matched the directions first.
    const int32_t d = CalcLineOrient(a.p0, b.p0);
    return IsOrientExact(d) && IsOrientSlanted(d) && (d == a.direction || d == (a.direction ^ 4));
}

// Joins two segments of one direction on one line when they overlap or just touch: 0..10 and
// 10..20 give 0..20, while 0..10 and 11..20 are refused. Slants other than 45 degrees fall to the
// default case and are refused too.
bool SegMerge(const WireSegment& a, const WireSegment& b, WireSegment* merged) {
    if (a.direction != b.direction) return false;
    // Working on a copy lets the caller pass the same segment as a and as merged, as
    // MinimizeSegmentList does.
    WireSegment m = a;
    switch (a.direction) {
        case 2:
            if (a.p0.v != b.p0.v || std::max(a.p0.h, b.p0.h) > std::min(a.p1.h, b.p1.h))
                return false;
            m.p0.h = std::min(a.p0.h, b.p0.h);
            m.p1.h = std::max(a.p1.h, b.p1.h);
            break;
        case 4:
            if (a.p0.h != b.p0.h || std::max(a.p0.v, b.p0.v) > std::min(a.p1.v, b.p1.v))
                return false;
            m.p0.v = std::min(a.p0.v, b.p0.v);
            m.p1.v = std::max(a.p1.v, b.p1.v);
            break;
        case 1:
        case 3:
            if (!AreColinear45s(a, b) || std::max(a.p0.h, b.p0.h) > std::min(a.p1.h, b.p1.h))
                return false;
            m.p0.h = std::min(a.p0.h, b.p0.h);
            m.p1.h = std::max(a.p1.h, b.p1.h);
            // In direction 1, v falls as h rises, so the start takes the larger v and the end the
            // smaller. Direction 3 is the other way round.
            if (a.direction == 1) {
                m.p0.v = std::max(a.p0.v, b.p0.v);
                m.p1.v = std::min(a.p1.v, b.p1.v);
            } else {
                m.p0.v = std::min(a.p0.v, b.p0.v);
                m.p1.v = std::max(a.p1.v, b.p1.v);
            }
            break;
        default:
            return false;
    }
    if (merged) *merged = m;
    return true;
}

void MinimizeSegmentList(WireSegmentsBlock block) {
    for (int32_t i = 0; i < CountWireSegmentsBlock(block); ++i) {
        const WireSegment a = *WireSegmentAt(block, i);
        if (a.direction == kSegmentDeleted) continue;
        WireSegment merged = a;
        bool any = false;
        for (int32_t j = i + 1; j < CountWireSegmentsBlock(block); ++j) {
            WireSegment* b = WireSegmentAt(block, j);
            if (b->direction == kSegmentDeleted) continue;
            // Exact duplicates are tested first because this is the only way a slant other than 45
            // degrees can be dropped; SegMerge refuses those.
            if (SamePoint(b->p0, a.p0) && SamePoint(b->p1, a.p1)) {
                b->direction = kSegmentDeleted;
            } else if (b->direction == a.direction && !IsNon45(b->direction) &&
                       SegMerge(merged, *b, &merged)) {
                b->direction = kSegmentDeleted;
                any = true;
            }
        }
        if (any) {
            WireSegmentAt(block, i)->direction = kSegmentDeleted;
            if (VXChunkyAdd(block, &merged) < 0) WireSegmentAt(block, i)->direction = a.direction;
        }
    }
    RemoveDeletedSegments(block);
}

// After one end's h has been cut, recomputes that end's v so the segment stays at 45 degrees. For
// direction 1 with p0 at h 0, v 10 and p1 cut to h 4, p1.v becomes 6. A nonzero whichEnd fixes p1,
// zero fixes p0.
void Fix45Span(WireSegment* segment, int32_t whichEnd) {
    const int32_t d = segment->p1.h - segment->p0.h;
    if (whichEnd) {
        segment->p1.v = int16_t(segment->direction == 1 ? segment->p0.v - d : segment->p0.v + d);
    } else {
        segment->p0.v = int16_t(segment->direction == 1 ? segment->p1.v + d : segment->p1.v - d);
    }
}

// Computes a minus b along one axis, for segments known to share a line. The result is 0 when they
// do not overlap, -1 when b covers a entirely, and otherwise the number of pieces left. For a =
// 0..10 and b = 3..6 it returns 2, with the pieces 0..3 and 6..10.
int32_t GetDiffPortions(const WireSegment& a, const WireSegment& b, WireSegment pieces[2],
                        bool alongH) {
    const int32_t a0 = alongH ? a.p0.h : a.p0.v, a1 = alongH ? a.p1.h : a.p1.v;
    const int32_t b0 = alongH ? b.p0.h : b.p0.v, b1 = alongH ? b.p1.h : b.p1.v;
    // Touching ends do not count as overlap here, unlike in SegMerge, so a wire that merely
    // continues another is left whole.
    if (std::max(a0, b0) >= std::min(a1, b1)) return 0;
    if (a0 >= b0 && a1 <= b1) return -1;
    const bool slanted = a.direction == 1 || a.direction == 3;
    int32_t n = 0;
    if (a0 < b0) {
        WireSegment piece = a;
        (alongH ? piece.p1.h : piece.p1.v) = int16_t(b0);
        if (slanted) Fix45Span(&piece, 1);
        pieces[n++] = piece;
    }
    if (a1 > b1) {
        WireSegment piece = a;
        (alongH ? piece.p0.h : piece.p0.v) = int16_t(b1);
        if (slanted) Fix45Span(&piece, 0);
        pieces[n++] = piece;
    }
    return n;
}

// Returns 0 both for segments on different lines and for ones that do not overlap; either way a
// stays as it is. The direction of b must already equal that of a.
int32_t SegDifference(const WireSegment& a, const WireSegment& b, WireSegment pieces[2]) {
    switch (a.direction) {
        case 4:
            return a.p0.h == b.p0.h ? GetDiffPortions(a, b, pieces, false) : 0;
        case 2:
            return a.p0.v == b.p0.v ? GetDiffPortions(a, b, pieces, true) : 0;
        case 1:
        case 3:
            return AreColinear45s(a, b) ? GetDiffPortions(a, b, pieces, true) : 0;
        default:
            return 0;
    }
}

// ---- Rebuilding wires ----

bool RetrieveSegment(WireSegmentsBlock block, Point pt, int32_t mode, WireSegment* segment) {
    // Takes one segment out of the block. Mode 0 wants one with an end at pt, mode 1 the first
    // that is not an odd slant, mode 2 the first of any kind; pt is ignored in modes 1 and 2.
    const int32_t count = CountWireSegmentsBlock(block);
    int32_t found = -1;
    bool reversed = false;
    for (int32_t i = 0; i < count; ++i) {
        const WireSegment* s = WireSegmentAt(block, i);
        if (s->direction == kSegmentDeleted) continue;
        if (mode == 2) {
            found = i;
            break;
        }
        if (mode == 1) {
            if (IsNon45(s->direction)) continue;
            found = i;
            break;
        }
        const bool atP0 = SamePoint(s->p0, pt), atP1 = SamePoint(s->p1, pt);
        if (!atP0 && !atP1) continue;
        found = i;
        reversed = !atP0;
        // An odd slant touching the point is only remembered while the search goes on, so a
        // straight or 45-degree segment wins if one also touches it.
        if (!IsNon45(s->direction)) break;
    }
    if (found < 0) return false;
    WireSegment taken = *WireSegmentAt(block, found);
    VXChunkyDelete(block, uint32_t(found), 1, false);
    // Only the ends are exchanged; the direction keeps its normalised value.
    if (reversed) std::swap(taken.p0, taken.p1);
    if (segment) *segment = taken;
    return true;
}

// Builds chains until the block is empty, consuming its segments. Straight and 45-degree segments
// are preferred as starting points, and odd slants start a chain only when nothing else is left.
WireList SegmentsToWires(WireSegmentsBlock block, uint16_t flags) {
    WireList list = CreateWireList(nullptr, 0);
    if (!list) return nullptr;
    for (;;) {
        WireSegment start;
        if (!RetrieveSegment(block, Point{}, 1, &start) &&
            !RetrieveSegment(block, Point{}, 2, &start))
            break;
        WireHandle wire = CreateWire(nullptr);
        if (!wire || !InsertWireCorner(wire, start.p0, -1) || !InsertWireCorner(wire, start.p1, -1)) {
            DestroyWire(wire);
            break;
        }
        (*wire)->flags = uint16_t(flags & ~kWireFlagSelected);
        (*wire)->end0 = kWireEndJunction;
        (*wire)->end1 = kWireEndJunction;
        // The chain grows from its last corner, is reversed, and then grows from what was its
        // first corner, because ExtendWire only works at the last one.
        ExtendWire(wire, block);
        ReverseWire(wire);
        ExtendWire(wire, block);
        CalcWireBounds(wire);
        // Closed loops go behind the open wires in the list.
        if (SamePoint(WireCorners(wire)[0], LastCornerOf(wire))) {
            LLAppend(list, wire);
        } else {
            LLPush(list, wire);
        }
    }
    return list;
}

// ---- Integration ----

void ClearSegmentOverlaps(WireList list, WireSegmentsBlock newSegments, const Rect* bounds,
                          Rect* rect) {
    if (!FirstWire(list)) return;
    WireSegmentsBlock existing = CollectWireListSegments(list, bounds);
    if (!existing) return;
    const int32_t existingCount = CountWireSegmentsBlock(existing);
    // The count is read again on each turn because leftover pieces are appended and must be tested
    // too. A new segment 0..10 against existing 2..4 and 6..8 first leaves 0..2 and 4..10, and
    // 4..10 later becomes 4..6 and 8..10.
    for (int32_t i = 0; i < CountWireSegmentsBlock(newSegments); ++i) {
        // This is a copy because the entry is marked deleted below while its ends are still
        // needed.
        const WireSegment n = *WireSegmentAt(newSegments, i);
        if (n.direction == kSegmentDeleted || IsNon45(n.direction)) continue;
        for (int32_t j = 0; j < existingCount; ++j) {
            const WireSegment e = *WireSegmentAt(existing, j);
            if (e.direction != n.direction) continue;
            WireSegment pieces[2];
            const int32_t k = SegDifference(n, e, pieces);
            if (k == 0) continue;
            Rect box;
            VXPt2Rect(n.p0, n.p1, &box);
            // The negative inset grows the box by 4 units on each side before it joins the update
            // area.
            VXInsetRect(&box, -4, -4);
            AddToUpdateRect(rect, box);
            WireSegmentAt(newSegments, i)->direction = kSegmentDeleted;
            // When the segment is wholly covered, k is -1 and the loop adds nothing, so the
            // segment simply disappears.
            for (int32_t p = 0; p < k; ++p) VXChunkyAdd(newSegments, &pieces[p]);
            break;
        }
    }
    DestroyWireSegmentsBlock(existing);
    RemoveDeletedSegments(newSegments);
}

// Splits the new wires wherever a junction end of a list wire lies on them. Ends attached to
// something other than a junction are passed over. The split-off piece goes to the head of the new
// list, behind the running inner walk, and is tested against the ends that follow.
void SpliceWireLists(WireList newList, WireList list) {
    for (WireHandle l = FirstWire(list); l; l = NextWire(list, l)) {
        if ((*l)->cornerCount == 0) continue;
        for (int32_t end = 0; end < 2; ++end) {
            const uint16_t word = end ? (*l)->end1 : (*l)->end0;
            if (!(word & kWireEndJunction)) continue;
            const Point pt = end ? LastCornerOf(l) : WireCorners(l)[0];
            for (WireHandle n = FirstWire(newList); n; n = NextWire(newList, n)) {
                const int32_t segment = HitTestWire(n, pt, 0, nullptr, false);
                if (segment < 0) continue;
                if (WireHandle piece = SplitWire(n, segment, pt, true)) LLPush(newList, piece);
            }
        }
    }
}

// A closed loop starts at an arbitrary corner, so it is cut once where a corner of a list wire
// touches it. If the search first comes to a corner at the loop's own start, the loop already
// opens in the right place and stays whole.
void SplitClosedLoopWire(WireList newList, WireHandle wire, WireHandle firstListWire) {
    if (!wire || (*wire)->cornerCount == 0) return;
    const Rect loopBounds = (*wire)->bounds;
    const Point first = WireCorners(wire)[0];
    for (auto l = firstListWire; l; l = static_cast<WireHandle>((*l)->link)) {
        if (!VXRectsOverlap(&(*l)->bounds, &loopBounds)) continue;
        for (int32_t c = (*l)->cornerCount - 1; c >= 0; --c) {
            const Point pt = WireCorners(l)[c];
            if (SamePoint(pt, first)) return;
            if (!VXPtInRect(pt, &loopBounds)) continue;
            const int32_t segment = HitTestWire(wire, pt, 0, nullptr, false);
            if (segment < 0) continue;
            if (WireHandle piece = SplitWire(wire, segment, pt, false)) LLPush(newList, piece);
            return;
        }
    }
}

// Splits the list's wires where the given wire ends. IntegrateWire calls this before linking the
// wire, so that the hit test cannot find the wire itself.
void SpliceWireListAtWireEnds(WireList list, WireHandle wire) {
    if (!wire || (*wire)->cornerCount == 0) return;
    // Both ends are copied before any splitting starts.
    const Point ends[2] = {WireCorners(wire)[0], LastCornerOf(wire)};
    for (const Point& pt : ends) {
        int32_t segment = -1;
        WireHandle hit = HitTestWireList(list, pt, -1, false, &segment, nullptr);
        if (!hit) continue;
        if (WireHandle piece = SplitWire(hit, segment, pt, true)) LLPush(list, piece);
    }
}

// Serves a new wire that the list already covers completely: nothing of it is added, but the wires
// under its corners are split there. The pieces are collected and linked only after the walk, so
// the hit tests do not see them.
void SpliceWireListAtCorners(WireList list, WireHandle wire) {
    if (!wire) return;
    std::vector<WireHandle> pieces;
    for (int32_t c = 0; c < (*wire)->cornerCount; ++c) {
        const Point pt = WireCorners(wire)[c];
        int32_t segment = -1;
        WireHandle hit = HitTestWireList(list, pt, -1, false, &segment, nullptr);
        if (!hit) continue;
        if (WireHandle piece = SplitWire(hit, segment, pt, true)) pieces.push_back(piece);
    }
    for (WireHandle piece : pieces) LLPush(list, piece);
}

// Keeps a connection alive when the segment that carried it is not added. If no wire of the list
// has this end word, a stub with two equal corners at pt is linked in, with the end word on one
// side and a junction on the other.
void InstallTerminalReference(WireList list, Point pt, uint16_t endWord, uint16_t flags) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        if ((*w)->end0 == endWord || (*w)->end1 == endWord) return;
    int32_t segment = -1;
    if (WireHandle hit = HitTestWireList(list, pt, 0, false, &segment, nullptr)) {
        // A wire found at the point passes its own flags to the stub, replacing the caller's, and
        // is split so that it has an end there.
        flags = (*hit)->flags;
        if (WireHandle piece = SplitWire(hit, segment, pt, true)) LLPush(list, piece);
    }
    WireHandle stub = CreateWire(list);
    if (!stub) return;
    if (!InsertWireCorner(stub, pt, -1) || !InsertWireCorner(stub, pt, -1)) {
        LLRemoveOrFree(list, stub, nullptr, true);
        return;
    }
    (*stub)->flags = uint16_t(flags & (kWireFlagSelected | kWireFlagBuss));
    (*stub)->end0 = endWord;
    (*stub)->end1 = kWireEndJunction;
    CalcWireBounds(stub);
}

// Takes over the wire: it ends up destroyed or linked into the list itself, so the caller must not
// use it afterwards. Without a list it is destroyed at once.
void IntegrateWire(WireHandle wire, WireList list, int32_t options, SheetRecord* sheet,
                   Rect* rect) {
    if (!wire) return;
    if (!list) {
        DestroyWire(wire);
        return;
    }
    const SheetNetScope scope(GetWireListOwner(list, nullptr));
    if (RemoveExtraWireCorners(wire, rect) || (options & kIntegrateRecalcBounds))
        CalcWireBounds(wire);
    bool isNull = IsNullLengthWire(wire);
    const uint16_t e0 = (*wire)->end0, e1 = (*wire)->end1;
    // An end that is free needs a junction at the other end for the wire to count as settled. A
    // settled wire without length skips the segment work and only leaves its terminal references.
    const bool settled = (!IsWireEndFree(e0) || IsWireEndJunction(e1)) &&
                         (!IsWireEndFree(e1) || IsWireEndJunction(e0));
    if (isNull && !settled) {
        int32_t kind = 0;
        void* owner = GetWireListOwner(list, &kind);
        FixNullWire(sheet, wire, owner, kind);
        CalcWireBounds(wire);
        isNull = IsNullLengthWire(wire);
    }
    if (!(isNull && settled)) {
        WireSegmentsBlock block = CreateWireSegmentsBlock(kWireSegmentsGrowth);
        Rect bounds;
        CollectWireSegments(wire, block, nullptr, &bounds);
        if (block && CountWireSegmentsBlock(block) > 0) {
            ClearSegmentOverlaps(list, block, &bounds, rect);
            WireList fresh = SegmentsToWires(block, (*wire)->flags);
            if (fresh && FirstWire(fresh)) {
                if (options & kIntegrateSpliceListEnds) SpliceWireLists(fresh, list);
                // Each wire is taken off before it is handled, and the remainder of a split loop
                // goes back onto the same list, so it gets its own turn.
                while (auto piece = static_cast<WireHandle>(LLPop(fresh, false))) {
                    if ((*piece)->cornerCount > 0 &&
                        SamePoint(WireCorners(piece)[0], LastCornerOf(piece)))
                        SplitClosedLoopWire(fresh, piece, FirstWire(list));
                    SpliceWireListAtWireEnds(list, piece);
                    LLPush(list, piece);
                }
            } else if (fresh) {
                SpliceWireListAtCorners(list, wire);
            }
            DestroyWireList(fresh);
        }
        DestroyWireSegmentsBlock(block);
    }
    // The list is still empty when it had no wires and this one gave no segments; the wire itself
    // is then linked instead of being destroyed.
    if (!FirstWire(list)) {
        LLPush(list, wire);
        return;
    }
    // The original is about to go, so each end that is not a junction must be found on a list wire
    // or get a stub. Selection is not passed on from here.
    const uint16_t stubFlags = uint16_t((*wire)->flags & ~kWireFlagSelected);
    if (!((*wire)->end0 & kWireEndJunction))
        InstallTerminalReference(list, WireCorners(wire)[0], (*wire)->end0, stubFlags);
    if (!((*wire)->end1 & kWireEndJunction))
        InstallTerminalReference(list, LastCornerOf(wire), (*wire)->end1, stubFlags);
    DestroyWire(wire);
}

namespace {

// The reach grid: cells of 64 sheet units over the whole 16-bit plane, 1,024 a side. A rectangle
// covering more cells than kReachCellsMax is kept apart and counts as reaching everything.
constexpr int32_t kReachCellShift = 6;
// A cell's key is y * 1024 + x, which is different for each cell and stays below 1,048,576.
constexpr int32_t kReachCellsPerRow = 1024;
constexpr int64_t kReachCellsMax = 4096;
// Lists shorter than this are walked whole.
constexpr uint32_t kReachListMin = 16;

// Shifts the signed coordinate to start at 0 and divides by 64: 0 falls in cell 512 and 100 in
// cell 513. Clamping keeps a margin beyond the 16-bit plane in the outermost cells.
int32_t ReachCell(int32_t coordinate) {
    return std::clamp(coordinate + 32768, 0, 65535) >> kReachCellShift;
}

// Calls f with the key of each cell the rectangle grown by margin covers; false (and no call)
// when it covers too many or is not a rectangle.
template <typename F>
bool ForEachReachCell(const Rect& r, int32_t margin, F&& f) {
    // Both refusals come before the first call of f, so a caller that gets false has had no cells
    // and can treat the rectangle another way.
    if (r.right < r.left || r.bottom < r.top) return false;
    const int32_t left = ReachCell(r.left - margin), right = ReachCell(r.right + margin);
    const int32_t top = ReachCell(r.top - margin), bottom = ReachCell(r.bottom + margin);
    if (int64_t(right - left + 1) * (bottom - top + 1) > kReachCellsMax) return false;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) f(uint32_t(y * kReachCellsPerRow + x));
    return true;
}

// The wire's bounds as kept, joined with its corners' box: a kept box that lags its corners
// still finds the wire.
Rect ReachBox(WireHandle wire) {
    Rect r = (*wire)->bounds;
    const Point* c = WireCorners(wire);
    for (int32_t i = 0; i < (*wire)->cornerCount; ++i) {
        // An inverted rectangle is restarted at the current corner; otherwise its meaningless
        // sides would survive the minimum and maximum below.
        if (r.right < r.left || r.bottom < r.top) r = Rect{c[i].v, c[i].h, c[i].v, c[i].h};
        r.top = std::min(r.top, c[i].v);
        r.left = std::min(r.left, c[i].h);
        r.bottom = std::max(r.bottom, c[i].v);
        r.right = std::max(r.right, c[i].h);
    }
    return r;
}

// Lists of numbers by key, all in two arrays: each key's newest entry is found through a map
// and links to the one before.
class Chains {
public:
    // An entry's number is its position in both arrays. After Add(7, 1) and Add(7, 2), the map
    // leads key 7 to the second entry, which links back to the first, so ForEach gives 2 and then
    // 1. Entries are not removed.
    void Add(uint32_t key, uint32_t value) {
        const auto entry = uint32_t(values_.size());
        auto [it, fresh] = heads_.try_emplace(key, entry);
        next_.push_back(fresh ? kNone : it->second);
        it->second = entry;
        values_.push_back(value);
    }
    template <typename F>
    void ForEach(uint32_t key, F&& f) const {
        auto it = heads_.find(key);
        if (it == heads_.end()) return;
        for (uint32_t e = it->second; e != kNone; e = next_[e]) f(values_[e]);
    }
    void Reserve(size_t keys, size_t entries) {
        heads_.reserve(keys);
        values_.reserve(entries);
        next_.reserve(entries);
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    std::unordered_map<uint32_t, uint32_t> heads_;
    std::vector<uint32_t> values_, next_;
};

// A wire list's wires by where they lie and by their pin and break-out ends, each with its place
// in the list; new wires are placed ahead of all. A wire being integrated is given the list
// restricted to the wires it may meet, in their order, and what the integration links in is
// taken into the index after.
class ListReach {
public:
    // The margin is applied only to the wire being integrated; the list's wires are indexed by
    // their own boxes. Places count up from 0 in list order.
    ListReach(WireList list, int32_t margin) : list_(list), margin_(margin) {
        index_.reserve(list->count * 2);
        cells_.Reserve(list->count * 2, list->count * 2);
        int64_t place = 0;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) Add(w, place++);
    }

    // Integrates the wire into the wires it may meet, the rest of the list set aside.
    void Integrate(WireHandle wire, int32_t options, SheetRecord* sheet, Rect* rect) {
        // A new stamp makes the marks of earlier calls out of date without clearing the arrays. It
        // starts at 1, so the zeros given to new entries never match.
        ++stamp_;
        met_.clear();
        bool bounded = (*wire)->cornerCount > 0;
        if (bounded) {
            Rect box = ReachBox(wire);
            bounded = ForEachReachCell(box, margin_, [&](uint32_t key) {
                cells_.ForEach(key, [&](uint32_t i) { Meet(i); });
            });
        }
        // A wire without corners, or one too large for the grid, meets every live wire.
        if (!bounded) {
            for (uint32_t i = 0; i < wires_.size(); ++i) Meet(i);
        } else {
            for (uint32_t i : large_) Meet(i);
            // InstallTerminalReference looks for an equal end word wherever the wire lies. Distant
            // wires sharing one must therefore be in the shortened list, or a second reference
            // would be made.
            for (const uint16_t end : {(*wire)->end0, (*wire)->end1})
                if (!(end & kWireEndJunction)) ends_.ForEach(end, [&](uint32_t i) { Meet(i); });
        }
        // The list is not empty while the whole is not: any one wire of it stands in.
        if (met_.empty()) {
            while (anyLive_ < wires_.size() && gone_[anyLive_]) ++anyLive_;
            // With an empty list, IntegrateWire would link a wire without length itself instead of
            // making its stubs. The cursor only moves forward because a wire that is gone stays
            // gone.
            if (anyLive_ < wires_.size()) Meet(anyLive_);
        }
        // From here the real list holds only the wires met; the others exist only in this index
        // until Restore.
        LinkInOrder(&met_);
        IntegrateWire(wire, list_, options, sheet, rect);
        // New wires are linked at the head; a wire met and no longer in the list is gone.
        std::vector<WireHandle> added;
        for (WireHandle w = FirstWire(list_); w; w = NextWire(list_, w)) {
            auto it = index_.find(w);
            if (it == index_.end()) added.push_back(w);
            else seen_[it->second] = stamp_;
        }
        for (uint32_t i : met_)
            if (seen_[i] != stamp_) gone_[i] = 1;
        // The added wires were gathered from the head, so they are numbered from the back: for X,
        // Y and a front of 0, Y gets -1 and X gets -2, which keeps X ahead of Y and both ahead of
        // the older wires.
        for (size_t k = added.size(); k-- > 0;) Add(added[k], --front_);
    }

    // Links the whole list again, in order.
    void Restore() {
        // Without this the list would keep only the wires of the last Integrate call.
        std::vector<uint32_t> live;
        for (uint32_t i = 0; i < wires_.size(); ++i)
            if (!gone_[i]) live.push_back(i);
        LinkInOrder(&live);
    }

private:
    // Makes the list the wires given by number, in their places' order (sorting the numbers).
    void LinkInOrder(std::vector<uint32_t>* numbers) {
        std::sort(numbers->begin(), numbers->end(),
                  [&](uint32_t a, uint32_t b) { return places_[a] < places_[b]; });
        std::vector<WireHandle> wires;
        wires.reserve(numbers->size());
        for (uint32_t i : *numbers) wires.push_back(wires_[i]);
        RestoreListOrder(list_, wires);
    }

    // A wire's number is its index in all the parallel arrays and does not change, so the cells,
    // ends and met lists can hold numbers.
    void Add(WireHandle w, int64_t place) {
        const auto i = uint32_t(wires_.size());
        wires_.push_back(w);
        places_.push_back(place);
        seen_.push_back(0);
        metStamps_.push_back(0);
        gone_.push_back(0);
        index_.emplace(w, i);
        const bool fits = (*w)->cornerCount > 0 &&
                          ForEachReachCell(ReachBox(w), 0, [&](uint32_t key) { cells_.Add(key, i); });
        // Wires that do not fit the grid are met by each integration, since their cells are not
        // recorded.
        if (!fits) large_.push_back(i);
        for (const uint16_t end : {(*w)->end0, (*w)->end1})
            if (!(end & kWireEndJunction)) ends_.Add(end, i);
    }

    // Wires often share several cells with the one being integrated; the stamp lets each in once
    // and the gone mark keeps out dead handles.
    void Meet(uint32_t i) {
        if (gone_[i] || metStamps_[i] == stamp_) return;
        metStamps_[i] = stamp_;
        met_.push_back(i);
    }

    WireList list_;
    int32_t margin_;
    // Indexed by wire number, as are the places, stamps and gone marks below.
    std::vector<WireHandle> wires_;
    std::vector<int64_t> places_;
    std::vector<uint64_t> seen_, metStamps_;
    std::vector<uint8_t> gone_;
    std::unordered_map<WireHandle, uint32_t> index_;
    Chains cells_, ends_;
    std::vector<uint32_t> large_, met_;
    uint64_t stamp_ = 0;
    uint32_t anyLive_ = 0;
    // The lowest place handed out so far; it counts down as wires are added at the head.
    int64_t front_ = 0;
};

}  // namespace

// Takes over all the wires given, as IntegrateWire does. Both paths work in the order of the
// vector, so later wires meet what the earlier ones left in the list.
void IntegrateWires(const std::vector<WireHandle>& wires, WireList list, int32_t options,
                    SheetRecord* sheet, Rect* rect) {
    // Splicing the list's ends at the new wires walks every wire of the list whatever its place.
    if (!list || list->count < kReachListMin || (options & kIntegrateSpliceListEnds)) {
        for (WireHandle w : wires) IntegrateWire(w, list, options, sheet, rect);
        return;
    }
    // A wire may meet what lies within a few units of its segments, its corners moved first by
    // a grid step when it has no length.
    const int32_t step = sheet && sheet->view.gridSpacing > 0 ? sheet->view.gridSpacing : 9;
    // With a grid spacing of 10 the search box grows by 18 units on each side, and with the
    // fallback step of 9 by 17.
    ListReach reach(list, 8 + step);
    for (WireHandle w : wires) reach.Integrate(w, options, sheet, rect);
    reach.Restore();
}

}  // namespace plexa
