// Wire lists and junctions; see wires.h.
#include "model/wires.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/assert.h"
#include "foundation/chunky.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/memory.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "model/bussrecord.h"
#include "model/drawglobals.h"
#include "model/modelstate.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/signalrecord.h"
#include "model/symbols.h"
#include "model/texts.h"

namespace plexa {

// Keeps the wires of signals and busses as lists of handles, each holding a fixed head followed by
// its corner points, and edits, joins, hit tests, labels and draws them. Connection is not stored
// as links: wires are connected where their junction ends have equal points, so the junction table
// and the traversal work it out again from coordinates. Edits change corners first and then need
// CalcWireBounds, because hit tests, label searches and redraws read the cached bounds. Clean-up
// drops null-length wires, then collects junctions, then joins pairs and frees lone ends, with
// gReferenceWire following one wire through it all. Traversals share the marked flag, which stays
// set for their callers to read.
MemPool gWiresPool = nullptr;
// The wire a clean-up caller wants to keep hold of. CleanupWireList sets it, the removal steps
// move it to the survivor when it is absorbed or null it when it is removed, and it is cleared
// before the clean-up returns.
WireHandle& gReferenceWire = gModelState.referenceWire;

namespace {

constexpr uint32_t kWiresPoolPageSize = 65536;
// The lowest bit of a list's owner pointer tells a buss from a signal. This relies on owner
// handles lying at even addresses, so the bit must be masked off before the pointer is used.
constexpr uintptr_t kOwnerBussBit = 1;

Handle AsHandle(WireHandle wire) { return reinterpret_cast<Handle>(wire); }

bool SamePoint(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// Resizes the wire to hold `corners` corners; false (unchanged) when memory fails.
bool ResizeWire(WireHandle wire, int32_t corners) {
    // The count is written after the resize has succeeded, so a failure leaves count and storage
    // in agreement. Corner pointers taken before this call must be fetched again, since the
    // storage may have moved.
    if (!ResizeHandle(AsHandle(wire), kWireHeadSize + uint32_t(corners) * sizeof(Point)))
        return false;
    (*wire)->cornerCount = uint16_t(corners);
    return true;
}

// Needs at least one corner: with a count of 0 the index would fall before the array. Callers that
// walk whole lists skip wires without corners first.
Point LastCorner(WireHandle wire) { return WireCorners(wire)[(*wire)->cornerCount - 1]; }

// The rectangle spanned by two points, bottom and right one past them.
Rect SegmentRect(Point p0, Point p1) {
    Rect r;
    VXPt2Rect(p0, p1, &r);
    // Without the extra one a straight segment would give an empty rectangle and drop out of
    // unions. From v 10, h 0 to v 10, h 20 the result is top 10, bottom 11, left 0, right 21.
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    return r;
}

Rect PointBox(Point p, int16_t radius) {
    return Rect{int16_t(p.v - radius), int16_t(p.h - radius), int16_t(p.v + radius),
                int16_t(p.h + radius)};
}

// Packs v into the high half and h into the low half, so different points have different keys. The
// cast through uint16_t keeps a negative h from spilling into v: v 1, h -1 gives 0x0001FFFF.
uint32_t PointKey(Point p) { return (uint32_t(uint16_t(p.v)) << 16) | uint16_t(p.h); }

}  // namespace

// A null rect means the caller does not collect changes. An empty rect is replaced instead of
// united, so its leftover coordinates cannot stretch the result.
void AddToUpdateRect(Rect* rect, const Rect& r) {
    if (!rect || VXEmptyRect(&r)) return;
    if (VXEmptyRect(rect)) {
        *rect = r;
    } else {
        VXUnionRect(rect, &r, rect);
    }
}

// Creates the pool on first use and does nothing afterwards. The functions that allocate wires,
// lists and net records call it themselves, so they need no start-up order.
OSStatus InitWiresPool() {
    if (gWiresPool) return status::kNoErr;
    gWiresPool = CreatePool(kWiresPoolPageSize);
    return gWiresPool ? status::kNoErr : status::kOutOfMemory;
}

// ---- Records and lists ----

WireList CreateWireList(void* owner, int32_t kind) {
    if (InitWiresPool() != status::kNoErr) return nullptr;
    WireList list = LLCreate(gWiresPool, kWireHeadSize, kLLHandles);
    if (!list) return nullptr;
    if (owner) {
        // Kind 2 sets the buss bit and other kinds leave it clear. GetWireListOwner undoes this,
        // so nothing else should read the owner field as a plain pointer.
        list->owner = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(owner) |
                                              (kind == 2 ? kOwnerBussBit : 0));
    }
    return list;
}

void DestroyWireList(WireList list) { LLDispose(list, true); }

// Splits the tagged word into the owner and its kind: 0 for no owner or no list, 1 for a signal, 2
// for a buss.
void* GetWireListOwner(WireList list, int32_t* kind) {
    const uintptr_t word = list ? reinterpret_cast<uintptr_t>(list->owner) : 0;
    void* owner = reinterpret_cast<void*>(word & ~kOwnerBussBit);
    if (kind) *kind = owner ? ((word & kOwnerBussBit) ? 2 : 1) : 0;
    return owner;
}

// The new wire has no corners, two free ends and empty bounds, so hit tests pass it over until
// corners are added and the bounds calculated. Without a list the caller owns it and must link or
// destroy it.
WireHandle CreateWire(WireList list) {
    if (InitWiresPool() != status::kNoErr) return nullptr;
    auto wire = reinterpret_cast<WireHandle>(AllocHandleClear(gWiresPool, kWireHeadSize));
    if (!wire) return nullptr;
    (*wire)->end0 = kWireEndFree;
    (*wire)->end1 = kWireEndFree;
    VXSetEmptyRect(&(*wire)->bounds);
    if (list) LLPush(list, wire);
    return wire;
}

void DestroyWire(WireHandle wire) {
    if (wire) MemFree(AsHandle(wire));
}

WireHandle DuplicateWire(WireHandle wire) {
    if (!wire || InitWiresPool() != status::kNoErr) return nullptr;
    auto copy = reinterpret_cast<WireHandle>(CloneHandle(gWiresPool, AsHandle(wire)));
    // The clone carries corners, end words, flags and bounds, but also the original's link.
    // Clearing the link keeps the unlinked copy from pointing into the original's list.
    if (copy) (*copy)->link = nullptr;
    return copy;
}

// A terminal end word is itself the index into the owner's pin table. The wire's buss flag decides
// which type the owner is cast to, so the owner passed must be the one the wire belongs to. On
// false the outputs are left as they were.
bool GetWireTerminalEntry(WireHandle wire, void* owner, int32_t end, uint32_t* serial, uint16_t* node) {
    if (!wire || !owner) return false;
    const uint16_t word = end ? (*wire)->end1 : (*wire)->end0;
    if (!IsWireEndTerminal(word)) return false;
    if ((*wire)->flags & kWireFlagBuss) {
        BussTerminal terminal;
        if (!GetBussPinTerminal(static_cast<BussHandle>(owner), word, &terminal)) return false;
        *serial = terminal.serial;
        *node = terminal.node;
    } else {
        SignalPinEntry entry;
        if (!GetSignalPinTerminal(static_cast<SignalHandle>(owner), word, &entry)) return false;
        *serial = entry.serial;
        *node = entry.node;
    }
    return true;
}

SymbolRecord* GetWireTerminalPin(WireHandle wire, void* owner, int32_t end,
                                 LinkListHeader* symbolList, uint16_t* node) {
    // The node starts as 0xFFFF and is replaced once the symbol has been found, so a caller never
    // sees a pin number without its symbol.
    if (node) *node = 0xFFFF;
    uint32_t serial = 0;
    uint16_t pin = 0;
    if (!GetWireTerminalEntry(wire, owner, end, &serial, &pin)) return nullptr;
    SymbolRecord* symbol = RetrieveSerializedSymbol(symbolList, serial);
    if (symbol && node) *node = pin;
    return symbol;
}

// ---- Corners and segments ----

Point* GetWireCorner(WireHandle wire, int32_t n, Point* pt) {
    if (!wire) return nullptr;
    const int32_t count = (*wire)->cornerCount;
    // A negative n asks for the last corner. On a wire without corners it becomes -1 again and the
    // range test below refuses it.
    if (n < 0) n = count - 1;
    if (n < 0 || n >= count) return nullptr;
    Point* corner = &WireCorners(wire)[n];
    if (pt) *pt = *corner;
    return corner;
}

// Leaves the cached bounds alone, so the caller must run CalcWireBounds after its last change or
// hit tests will look in the old place.
bool SetWireCorner(WireHandle wire, int32_t n, Point pt) {
    Point* corner = GetWireCorner(wire, n, nullptr);
    if (corner) *corner = pt;
    return corner != nullptr;
}

bool InsertWireCorner(WireHandle wire, Point pt, int32_t n) {
    if (!wire) return false;
    const int32_t count = (*wire)->cornerCount;
    // The count is stored in 16 bits, so one more corner would wrap it to 0.
    if (count >= 0xFFFF) return false;
    if (n < 0 || n > count) n = count;
    if (!ResizeWire(wire, count + 1)) return false;
    Point* corners = WireCorners(wire);
    // The corners are fetched after the resize, because it may move them. The ranges overlap,
    // hence memmove: inserting at 1 into three corners shifts corners 1 and 2 to 2 and 3.
    std::memmove(corners + n + 1, corners + n, sizeof(Point) * size_t(count - n));
    corners[n] = pt;
    return true;
}

void RemoveWireCorners(WireHandle wire, int32_t first, int32_t count) {
    if (!wire || count <= 0) return;
    const int32_t corners = (*wire)->cornerCount;
    if (first < 0 || first >= corners) return;
    // Clamping lets a caller pass a large count to mean the rest of the wire, as SplitWire does
    // with 0xFFFF. The subtraction cannot go negative, because first has been checked to lie
    // inside the wire.
    count = std::min(count, corners - first);
    Point* c = WireCorners(wire);
    std::memmove(c + first, c + first + count, sizeof(Point) * size_t(corners - first - count));
    ResizeWire(wire, corners - count);  // shrinking cannot fail
}

int32_t CountWireSegments(WireHandle wire) {
    return wire ? std::max(0, int32_t((*wire)->cornerCount) - 1) : 0;
}

bool GetWireSegment(WireHandle wire, int32_t n, Point p0p1[2]) {
    const int32_t segments = CountWireSegments(wire);
    if (n < 0) n = segments - 1;
    if (n < 0 || n >= segments) return false;
    p0p1[0] = WireCorners(wire)[n];
    p0p1[1] = WireCorners(wire)[n + 1];
    return true;
}

int32_t GetWireSegOrient(WireHandle wire, int32_t n, bool reverse) {
    Point p[2];
    if (!GetWireSegment(wire, n, p)) return kOrientNull;
    const int32_t code = CalcLineOrient(p[0], p[1]);
    // Bit 4 is the half turn in the direction codes, so flipping it reverses the line: 2 (right)
    // becomes 6 (left) and 11 becomes 15. A null segment has no direction to turn and keeps its
    // code.
    return reverse && code != kOrientNull ? code ^ 4 : code;
}

void DeleteWireSegments(WireHandle wire, int32_t first, int32_t last) {
    const int32_t segments = CountWireSegments(wire);
    if (segments == 0) return;
    last = std::min(last, segments - 1);
    // Dropping leading segments removes corners 0 to last, so corner last + 1 becomes the new
    // start. With corners A B C D, deleting segments 0 to 1 leaves C D.
    if (first < 1) {
        if (last >= 0) RemoveWireCorners(wire, 0, last + 1);
    } else if (first <= last) {
        // When last is the final segment, corner first stays as the wire's new end: with corners A
        // B C D, deleting segments 1 to 2 leaves A B.
        RemoveWireCorners(wire, first + 1, last - first + 1);
    }
}

void OffsetWire(WireHandle wire, int16_t dh, int16_t dv) {
    if (!wire) return;
    VXOffsetPoints(WireCorners(wire), (*wire)->cornerCount, dh, dv);
    // A shift keeps the size of the bounds, so they are moved along instead of calculated again.
    // Empty bounds stay as they are, since they mean that the wire has no extent.
    if (!VXEmptyRect(&(*wire)->bounds)) VXOffsetRect(&(*wire)->bounds, dh, dv);
    if (dh || dv) NoteSheetWireChanged();
}

void TransformPointArray(Point* points, int32_t count, Point centre, int32_t code) {
    if (count <= 0) return;
    // For code 0 the centre is a distance to move by and not a pivot: v 5, h 10 moves the points 5
    // down and 10 right. Other codes bring the centre to the origin, transform there and move
    // back.
    if (code == 0) {
        VXOffsetPoints(points, count, centre.h, centre.v);
        return;
    }
    VXOffsetPoints(points, count, int16_t(-centre.h), int16_t(-centre.v));
    VXTransformPoints(code, points, count);
    VXOffsetPoints(points, count, centre.h, centre.v);
}

void TransformWire(WireHandle wire, Point centre, int32_t code) {
    if (!wire) return;
    TransformPointArray(WireCorners(wire), (*wire)->cornerCount, centre, code);
    CalcWireBounds(wire);
}

void TransformWireList(WireList list, Point centre, int32_t code) {
    const SheetNetScope scope(GetWireListOwner(list, nullptr));
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) TransformWire(w, centre, code);
}

// Codes run clockwise from 0 for up, through 2 right and 4 down to 6 left, with odd codes between
// them, and 8 is added when a slant is not at 45 degrees. With v growing downwards, a step of dv
// 10, dh 10 gives 3, dv 10, dh 20 gives 11, and dv -10, dh -20 gives 15.
int32_t CalcLineOrient(Point p0, Point p1) {
    const int32_t dv = p1.v - p0.v, dh = p1.h - p0.h;
    if (dv == 0 && dh == 0) return kOrientNull;
    if (dh == 0) return dv < 0 ? 0 : 4;
    if (dv == 0) return dh > 0 ? 2 : 6;
    int32_t code = 1 + 2 * ((dv > 0) == (dh > 0) ? 1 : 0) + 8 * (std::abs(dv) != std::abs(dh));
    if (dh < 0) code += 4;
    return code;
}

// Rounds a direction to the nearest axis, or to 45 degrees when slants are allowed, where the
// limit is a ratio of one to two. With dh 20, a dv of 8 is below 10 and counts as horizontal,
// while 10 gives the 45-degree code; masking with 7 drops the bit for uneven slants. In orthogonal
// mode a tie goes to vertical.
int32_t CalcClosestLineOrient(Point p0, Point p1, bool orthogonalOnly) {
    const int32_t code = CalcLineOrient(p0, p1);
    if (code <= kOrientNull) return code;
    const int32_t dh = p1.h - p0.h, dv = p1.v - p0.v;
    const int32_t adh = std::abs(dh), adv = std::abs(dv);
    const int32_t horizontal = dh > 0 ? 2 : 6, vertical = dv < 0 ? 0 : 4;
    if (orthogonalOnly) return adh > adv ? horizontal : vertical;
    if (adh > adv) return adv < adh / 2 ? horizontal : (code & 7);
    return adh >= adv / 2 ? (code & 7) : vertical;
}

int32_t GetClosestSegSide(WireHandle wire, int32_t firstCorner, Point pt, Point* corner,
                          uint16_t* distance) {
    Point p[2];
    // A negative index is refused here because GetWireSegment would take it as the last segment,
    // and the corner number returned below would then not match.
    if (firstCorner < 0 || !GetWireSegment(wire, firstCorner, p)) return -1;
    auto measure = [pt](Point c) -> int32_t {
        const int32_t dh = std::abs(pt.h - c.h), dv = std::abs(pt.v - c.v);
        if (dh && dv) return int32_t(std::lround(std::sqrt(double(dh) * dh + double(dv) * dv)));
        return dh + dv;
    };
    const int32_t d0 = measure(p[0]), d1 = measure(p[1]);
    // Equal distances choose the first corner. The returned number is a corner index: segment 3
    // gives 3 or 4.
    const int32_t side = d1 < d0 ? 1 : 0;
    if (corner) *corner = p[side];
    // Two 16-bit points can lie farther apart than 65535 along a diagonal, so the distance is
    // capped to fit the output.
    if (distance) *distance = uint16_t(std::min(side ? d1 : d0, 0xFFFF));
    return firstCorner + side;
}

void ReverseWire(WireHandle wire) {
    if (!wire) return;
    Point* c = WireCorners(wire);
    std::reverse(c, c + (*wire)->cornerCount);
    // Each end word describes the corner at its own end, so the words must swap along with the
    // corners or pins and junctions would attach to the wrong side.
    std::swap((*wire)->end0, (*wire)->end1);
}

// Needs exactly two corners. A wire with more corners on one point does not count until
// RemoveExtraWireCorners has reduced it.
bool IsNullLengthWire(WireHandle wire) {
    return wire && (*wire)->cornerCount == 2 && SamePoint(WireCorners(wire)[0], WireCorners(wire)[1]);
}

// ---- Edits ----

bool RemoveExtraWireCorners(WireHandle wire, Rect* updateRect) {
    // Drops corners that shape nothing: those of zero-length segments and those inside a straight
    // stretch. It does not calculate the bounds, which can shrink when a segment doubles back.
    if (CountWireSegments(wire) < 2) return false;
    bool changed = false;
    int32_t i = 0;
    while (i < CountWireSegments(wire) - 1) {
        if (GetWireSegOrient(wire, i, false) == kOrientNull) {
            RemoveWireCorners(wire, i + 1, 1);
            changed = true;
            // Steps back one segment, because the removal has given the previous segment a new
            // neighbour that may now continue it.
            i = std::max(i - 1, 0);
            continue;
        }
        ++i;
        const int32_t before = GetWireSegOrient(wire, i - 1, false);
        const int32_t code = GetWireSegOrient(wire, i, false);
        // Mask 11 drops the half-turn bit, so right (2) and left (6) match and a segment that
        // doubles back is folded as well. The exact test comes first because an uneven slant's
        // code does not fix its slope: steps of 1 by 2 and 1 by 3 both give 11.
        if (IsOrientExact(before) && (before & 11) == (code & 11)) {
            const Point* c = WireCorners(wire);
            // Both old segments go into the redraw area, not just the merged one. When h runs 0,
            // 10, 4, the result runs from 0 to 4 and the stretch from 4 to 10 must be erased.
            Rect r = SegmentRect(c[i - 1], c[i]);
            const Rect r2 = SegmentRect(c[i], c[i + 1]);
            VXUnionRect(&r, &r2, &r);
            VXInsetRect(&r, -2, -2);
            AddToUpdateRect(updateRect, r);
            RemoveWireCorners(wire, i, 1);
            changed = true;
            i = std::max(i - 1, 0);
        }
    }
    const int32_t segments = CountWireSegments(wire);
    // The loop stops short of the last segment, so a null one there is handled here. When i is 0 a
    // single segment is left and must stay, since a null-length wire still needs its two corners.
    if (i != 0 && i < segments && GetWireSegOrient(wire, i, false) == kOrientNull) {
        RemoveWireCorners(wire, i, 1);
        changed = true;
    }
    return changed;
}

void CalcWireBounds(WireHandle wire) {
    if (!wire) return;
    WireRecord* w = *wire;
    // Empty bounds take the wire out of hit tests and list bounds, which both skip them.
    if (w->cornerCount < 2) {
        VXSetEmptyRect(&w->bounds);
        return;
    }
    Rect r;
    VXGetPointsBounds(WireCorners(wire), w->cornerCount, &r);
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    if (w->flags & kWireFlagBuss) {
        // A buss is drawn with a pen two wide and shifted by one, so its box grows by one on each
        // side. A wire at v 10 from h 0 to 20 gets top 10, bottom 11, left 0, right 21; as a buss
        // it gets 9, 12, -1 and 22.
        VXInsetRect(&r, -1, -1);
    } else {
        if (IsWireEndBreakOut(w->end0)) {
            // The break-out stroke starts at this corner and leaves the wire's own points, so a
            // box around the corner is added to take it in.
            const Rect box = PointBox(WireCorners(wire)[0], 9);
            VXUnionRect(&r, &box, &r);
        }
        if (IsWireEndBreakOut(w->end1)) {
            const Rect box = PointBox(LastCorner(wire), 9);
            VXUnionRect(&r, &box, &r);
        }
    }
    // Must come before the assignment, because it is given the old bounds as well as the new ones.
    NoteSheetWireBounds((*wire)->bounds, r);
    (*wire)->bounds = r;
}

// Cuts the wire at pt on segment n. The wire keeps the part before pt and the returned copy holds
// the part after it, with junction ends meeting at pt. The copy is not linked into a list, so the
// caller must insert it. Null means that nothing was split.
WireHandle SplitWire(WireHandle wire, int32_t n, Point pt, bool checkJunctions) {
    const int32_t segments = CountWireSegments(wire);
    if (n < 0 || n >= segments) return nullptr;
    // Refuses a cut at an end that is already a junction at this point, since it would split off a
    // piece of no length. Without the flag such a piece is allowed.
    if (checkJunctions) {
        if (n == 0 && IsWireEndJunction((*wire)->end0) && SamePoint(WireCorners(wire)[0], pt))
            return nullptr;
        if (n == segments - 1 && IsWireEndJunction((*wire)->end1) &&
            SamePoint(LastCorner(wire), pt))
            return nullptr;
    }
    if (!InsertWireCorner(wire, pt, n + 1)) return nullptr;
    // The clone is made before either part is cut, so that it takes over the original end1 and
    // flags. If cloning fails, the inserted corner is taken out again.
    WireHandle copy = DuplicateWire(wire);
    if (!copy) {
        RemoveWireCorners(wire, n + 1, 1);
        return nullptr;
    }
    // With corners A B C D, n 1 and point P, the wire is now A B P C D. Deleting segments 0 to 1
    // leaves P C D in the copy, and removing corners from 3 on leaves A B P in the wire.
    DeleteWireSegments(copy, 0, n);
    RemoveExtraWireCorners(copy, nullptr);
    (*copy)->end0 = kWireEndJunction;
    CalcWireBounds(copy);
    RemoveWireCorners(wire, n + 2, 0xFFFF);
    RemoveExtraWireCorners(wire, nullptr);
    (*wire)->end1 = kWireEndJunction;
    CalcWireBounds(wire);
    // One of the two parts keeps the selection: the wire, unless it has shrunk to a point, in
    // which case the copy keeps it.
    if ((*wire)->cornerCount == 2 && SamePoint(WireCorners(wire)[0], WireCorners(wire)[1])) {
        (*wire)->flags &= uint16_t(~kWireFlagSelected);
    } else {
        (*copy)->flags &= uint16_t(~kWireFlagSelected);
    }
    return copy;
}

// Joins two wires that both have a junction end at pt, and returns the one that survives. The
// other is removed from the list and freed, so its handle must not be used again. Null means no
// wire was absorbed, either because a and b are the same loop or because memory failed.
WireHandle JoinWires(WireList list, WireHandle a, WireHandle b, Point pt) {
    if (!a || !b) return nullptr;
    if (a == b) {
        (*a)->end0 = kWireEndFree;
        (*a)->end1 = kWireEndFree;
        const int32_t segments = CountWireSegments(a);
        const int32_t first = GetWireSegOrient(a, 0, false);
        // When the first and last segments run the same way, the loop's start lies in the middle
        // of a straight stretch and is no real corner. Points (v, h) 0,5 0,10 10,10 10,0 0,0 0,5
        // become 0,10 10,10 10,0 0,0 0,10. The outline is the same, so the bounds still hold.
        if (segments >= 2 && IsOrientExact(first) && first == GetWireSegOrient(a, -1, false)) {
            // Corners c0 .. c(n-1) with c(n-1) = c0 become c1 .. c(n-2), c1.
            const int32_t n = (*a)->cornerCount;
            Point* c = WireCorners(a);
            const Point newFirst = c[1];
            std::memmove(c, c + 1, sizeof(Point) * size_t(n - 2));
            c[n - 2] = newFirst;
            ResizeWire(a, n - 1);  // shrinking cannot fail
        }
        return nullptr;
    }
    auto endsAt = [pt](WireHandle w) {
        return IsWireEndJunction((*w)->end1) && SamePoint(LastCorner(w), pt);
    };
    const bool aEnds = endsAt(a), bEnds = endsAt(b);
    WireHandle head = a, tail = b;
    // The copy below needs a head that ends at pt and a tail that starts there. If both end at pt,
    // b is turned; if neither does, a is turned; if just b ends there, the two change roles.
    if (aEnds && bEnds) {
        ReverseWire(b);
    } else if (!aEnds && !bEnds) {
        ReverseWire(a);
    } else if (bEnds) {
        head = b;
        tail = a;
    }
    const int32_t headCorners = (*head)->cornerCount;
    const int32_t tailCorners = (*tail)->cornerCount;
    // The tail's first corner is pt, which the head already has as its last, so it is left out: 3
    // and 4 corners join to 6.
    const int32_t taken = std::max(0, tailCorners - 1);
    // On failure both wires are still in the list and unjoined, though one may have been reversed.
    if (headCorners + taken > 0xFFFF || !ResizeWire(head, headCorners + taken)) return nullptr;
    std::memcpy(WireCorners(head) + headCorners, WireCorners(tail) + 1,
                sizeof(Point) * size_t(taken));
    (*head)->flags |= uint16_t((*tail)->flags & (kWireFlagJoinMarks | kWireFlagSelected));
    (*head)->end1 = (*tail)->end1;
    // When the two wires meet in a straight line, the joining corner goes here, which is why the
    // bounds are calculated afterwards.
    RemoveExtraWireCorners(head, nullptr);
    CalcWireBounds(head);
    LLRemoveOrFree(list, tail, nullptr, true);
    return head;
}

// ---- Junctions ----

namespace {

constexpr int32_t kJunctionGrowth = 8;

// Fills the first empty slot of the row; a full row gets the dot.
void AddToJunctionRow(JunctionRow* row, WireHandle wire) {
    // One slot filled means a lone junction end, two mean ends that can be joined, and the dot
    // means three or more, where the junction has to stay. A loop whose two ends share the point
    // fills both slots with the same wire.
    if (row->dot) return;
    if (!row->first) {
        row->first = wire;
    } else if (!row->second) {
        row->second = wire;
    } else {
        row->dot = 1;
    }
}

JunctionRow* AppendJunctionRow(JunctionTable table, Point pt) {
    int32_t index = -1;
    auto* row = static_cast<JunctionRow*>(VXChunkyAlloc(table, 1, &index));
    if (!row) return nullptr;
    *row = JunctionRow{pt, nullptr, nullptr, uint16_t(index), 0};
    return row;
}

}  // namespace

// Makes one row for each point where a junction end lies, in the order the list first reaches it.
// The table is a snapshot: later joins and removals do not update it. The caller destroys it.
JunctionTable CollectWireListJunctions(WireList list) {
    JunctionTable table = VXCreateChunkyBlock(gGenPool, sizeof(JunctionRow), kJunctionGrowth, 0);
    if (!table) return nullptr;
    // Maps points to row numbers instead of addresses, because the block may move when a row is
    // added.
    std::unordered_map<uint32_t, int32_t> rows;
    auto contribute = [&](WireHandle wire, Point pt) {
        auto found = rows.find(PointKey(pt));
        JunctionRow* row = nullptr;
        if (found != rows.end()) {
            row = VXChunkyItemAs<JunctionRow>(table, uint32_t(found->second));
        } else if ((row = AppendJunctionRow(table, pt))) {
            rows.emplace(PointKey(pt), row->index);
        }
        if (row) AddToJunctionRow(row, wire);
    };
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        if ((*w)->cornerCount == 0) continue;
        if (IsWireEndJunction((*w)->end0)) contribute(w, WireCorners(w)[0]);
        if (IsWireEndJunction((*w)->end1)) contribute(w, LastCorner(w));
    }
    return table;
}

// Adds a single end to an existing table by searching its rows in turn, which suits a few
// additions; a whole list is collected through a map instead.
void CollectJunction(JunctionTable table, WireHandle wire, Point pt) {
    if (!table) return;
    const int32_t count = CountJunctionRows(table);
    for (int32_t i = 0; i < count; ++i) {
        JunctionRow* row = &JunctionRows(table)[i];
        if (SamePoint(row->pt, pt)) {
            AddToJunctionRow(row, wire);
            return;
        }
    }
    if (JunctionRow* row = AppendJunctionRow(table, pt)) AddToJunctionRow(row, wire);
}

void DestroyJunctionTable(JunctionTable table) { VXDestroyChunkyBlock(table); }

int32_t CountJunctionRows(JunctionTable table) { return int32_t(VXChunkyCount(table)); }

// The rows follow the block's header tag. The pointer must be fetched again after a row is added.
JunctionRow* JunctionRows(JunctionTable table) {
    return reinterpret_cast<JunctionRow*>(*table + sizeof(VXChunkyHeaderTag));
}

// ---- Clean-up ----

void RemoveExtraWires(WireList list, Rect* rect) {
    WireHandle previous = nullptr;
    WireHandle w = FirstWire(list);
    while (w) {
        WireHandle next = NextWire(list, w);
        // With both ends junctions at the same point, such a wire connects nothing that the point
        // itself does not connect already, so it can go without changing the net.
        if (IsNullLengthWire(w) && ((*w)->end0 & kWireEndJunction) &&
            ((*w)->end1 & kWireEndJunction)) {
            AddToUpdateRect(rect, PointBox(WireCorners(w)[0], 3));
            if (w == gReferenceWire) gReferenceWire = nullptr;
            LLRemoveOrFree(list, w, previous, true);
        } else {
            // Stays on the last wire kept, because after a removal that wire is the one before
            // next.
            previous = w;
        }
        w = next;
    }
}

void RemoveExtraJunctions(WireList list, Rect* rect, WireRemoveProc remove) {
    JunctionTable table = CollectWireListJunctions(list);
    if (!table) return;
    // The wires joined into others or removed, each with what took its place (none when
    // removed): the rows after read their wires through it.
    std::unordered_map<WireHandle, WireHandle> replaced;
    // Follows the chain of replacements to its end: if A went into B and B into C, a row naming A
    // gets C. A removed wire leads to null, which makes the row be skipped.
    const auto current = [&replaced](WireHandle w) {
        for (auto it = replaced.find(w); w && it != replaced.end(); it = replaced.find(w)) w = it->second;
        return w;
    };
    const int32_t count = CountJunctionRows(table);
    for (int32_t i = 0; i < count; ++i) {
        // Works on a copy of the row, whose wires may have been freed since the table was
        // collected and so must go through current before use.
        JunctionRow row = JunctionRows(table)[i];
        if (!replaced.empty()) {
            row.first = current(row.first);
            row.second = current(row.second);
        }
        // Rows with the dot are real junctions of three or more ends and are left alone.
        if (row.dot || !row.first) continue;
        if (row.second) {
            AddToUpdateRect(rect, PointBox(row.pt, 3));
            WireHandle survivor = JoinWires(list, row.first, row.second, row.pt);
            // Null here means a closed loop or failed memory. No wire was freed in either case, so
            // there is nothing to record.
            if (!survivor) continue;
            WireHandle absorbed = survivor == row.first ? row.second : row.first;
            if (gReferenceWire == absorbed) gReferenceWire = survivor;
            replaced[absorbed] = survivor;
            continue;
        }
        WireHandle w = row.first;
        // A lone junction end meets nothing and becomes a free end. End 0 is tested by its point,
        // and otherwise the row must have come from end 1.
        if (IsWireEndJunction((*w)->end0) && SamePoint(WireCorners(w)[0], row.pt)) {
            (*w)->end0 = kWireEndFree;
        } else {
            (*w)->end1 = kWireEndFree;
        }
        if (IsNullLengthWire(w)) {
            if (gReferenceWire == w) gReferenceWire = nullptr;
            // Recorded before the wire is removed, so that a later row naming it yields null
            // instead of a freed handle.
            replaced[w] = nullptr;
            // The callback takes over the whole removal, so that an owner can keep its own records
            // in step. Without one the wire is simply unlinked and freed.
            if (remove) {
                remove(list, w);
            } else {
                LLRemoveOrFree(list, w, nullptr, true);
            }
        }
    }
    DestroyJunctionTable(table);
}

WireHandle CleanupWireList(WireList list, WireHandle referenceWire, Rect* rect, WireRemoveProc remove) {
    // A list with an owner must come with a removal callback; plain freeing is for lists without
    // one.
    PLEXA_ASSERT(remove || !GetWireListOwner(list, nullptr));
    const SheetNetScope scope(GetWireListOwner(list, nullptr));
    gReferenceWire = referenceWire;
    // Must run before the junctions are collected, since a null-length wire adds two ends to its
    // point. With two real wires there the row would count four ends, get the dot, and the pair
    // would not be joined.
    RemoveExtraWires(list, rect);
    RemoveExtraJunctions(list, rect, remove);
    WireHandle result = gReferenceWire;
    gReferenceWire = nullptr;
    return result;
}

// Mends signal wires that have shrunk to a point on a pin, giving them length again.
// RemoveExtraJunctions would delete such a wire once its junction end is found alone. Returns true
// when a wire was lengthened.
bool FixSnippedSignal(SheetRecord* sheet, void* owner, Rect* rect) {
    auto signal = static_cast<SignalHandle>(owner);
    if (!signal) return false;
    const SheetNetScope scope(signal);
    WireList list = (*signal)->wires;
    // Only wires of no length are mended: a net without one (almost every net) needs no table.
    bool anyNull = false;
    for (WireHandle w = FirstWire(list); w && !anyNull; w = NextWire(list, w)) anyNull = IsNullLengthWire(w);
    if (!anyNull) return false;
    if (JunctionTable table = CollectWireListJunctions(list)) {
        const int32_t count = CountJunctionRows(table);
        for (int32_t i = 0; i < count; ++i) {
            const JunctionRow& row = JunctionRows(table)[i];
            // Looks for null-length wires whose junction end meets no other wire. The end away
            // from the pin is then set free, which is the state the second loop looks for.
            if (!row.first || row.second || !IsNullLengthWire(row.first)) continue;
            WireRecord* w = *row.first;
            if (IsWireEndTerminal(w->end0)) {
                w->end1 = kWireEndFree;
            } else if (IsWireEndTerminal(w->end1)) {
                w->end0 = kWireEndFree;
            }
        }
        DestroyJunctionTable(table);
    }
    bool lengthened = false;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        if (!IsNullLengthWire(w)) continue;
        const uint16_t e0 = (*w)->end0, e1 = (*w)->end1;
        if (!((IsWireEndFree(e0) && IsWireEndTerminal(e1)) ||
              (IsWireEndFree(e1) && IsWireEndTerminal(e0))))
            continue;
        FixNullWire(sheet, w, signal, 1);
        CalcWireBounds(w);
        AddToUpdateRect(rect, (*w)->bounds);
        lengthened = true;
    }
    return lengthened;
}

// Gives a null-length wire one step of length by moving the corner that is not on a pin. The
// bounds are left for the caller to calculate.
void FixNullWire(SheetRecord* sheet, WireHandle wire, void* owner, int32_t ownerKind) {
    if (!wire || (*wire)->cornerCount < 2) return;
    // The last corner moves when just end 0 is on a pin; in the other cases the first one moves.
    // The opposite end is then the one whose pin is looked up.
    const bool moveLast = !IsWireEndTerminal((*wire)->end1) && IsWireEndTerminal((*wire)->end0);
    const int32_t moved = moveLast ? 1 : 0;
    const int32_t pinEnd = 1 - moved;
    int32_t dh = 9, dv = 0;
    if (sheet) {
        const int32_t step = sheet->view.gridSpacing > 0 ? sheet->view.gridSpacing : 9;
        int32_t orient = 0;
        uint16_t node = 0xFFFF;
        if (ownerKind != 0) {
            SymbolRecord* symbol =
                GetWireTerminalPin(wire, owner, pinEnd, sheet->symbolList, &node);
            if (symbol) orient = GetNodeInstanceOrient(sheet, symbol, node);
        }
        dh = step;
        dv = 0;
        // The wire is drawn out in the pin's direction: 2 is up, 3 left, 4 down and anything else
        // right. With a grid of 10 and direction 3, a corner at h 100 moves to h 90. Without a
        // sheet it moves 9 to the right.
        if (orient == 2) {
            dh = 0, dv = -step;
        } else if (orient == 3) {
            dh = -step;
        } else if (orient == 4) {
            dh = 0, dv = step;
        }
    }
    Point* corner = GetWireCorner(wire, moved, nullptr);
    corner->h = int16_t(corner->h + dh);
    corner->v = int16_t(corner->v + dv);
}

// ---- Connectivity ----

namespace {

// The wires of a list by the points of their junction ends, in list order.
class JunctionEnds {
public:
    // Holds handles and points as they are now, so it must be built again after the list or its
    // corners change. A loop with both ends at one point is entered there once.
    explicit JunctionEnds(WireList list) {
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
            if ((*w)->cornerCount == 0) continue;
            if (IsWireEndJunction((*w)->end1)) Add(LastCorner(w), w);
            if (IsWireEndJunction((*w)->end0) &&
                !(IsWireEndJunction((*w)->end1) && SamePoint(LastCorner(w), WireCorners(w)[0])))
                Add(WireCorners(w)[0], w);
        }
    }
    const std::vector<WireHandle>* At(Point pt) const {
        auto found = ends_.find(PointKey(pt));
        return found == ends_.end() ? nullptr : &found->second;
    }

private:
    void Add(Point pt, WireHandle w) { ends_[PointKey(pt)].push_back(w); }
    std::unordered_map<uint32_t, std::vector<WireHandle>> ends_;
};

void Mark(WireHandle w) { (*w)->flags |= kWireFlagMarked; }
bool IsMarked(WireHandle w) { return ((*w)->flags & kWireFlagMarked) != 0; }

// Marks everything reachable from the wire's side through junction ends at equal points; the
// wires it marks are added to reached when it is given.
void Traverse(const JunctionEnds& ends, WireHandle wire, int32_t side,
              std::vector<WireHandle>* reached = nullptr) {
    // Side 1 leaves through end 0 and side 0 through end 1, the reverse of the end numbers. An
    // explicit stack is used so that a long chain of wires does not nest calls.
    std::vector<std::pair<WireHandle, int32_t>> stack{{wire, side}};
    if (reached && !IsMarked(wire)) reached->push_back(wire);
    Mark(wire);
    while (!stack.empty()) {
        auto [w, s] = stack.back();
        stack.pop_back();
        if ((*w)->cornerCount == 0) continue;
        const uint16_t word = s == 1 ? (*w)->end0 : (*w)->end1;
        // Connection passes through junction ends alone, so a pin, break-out or free end stops the
        // walk on that side.
        if (!IsWireEndJunction(word)) continue;
        const Point pt = s == 1 ? WireCorners(w)[0] : LastCorner(w);
        const std::vector<WireHandle>* at = ends.At(pt);
        if (!at) continue;
        for (WireHandle other : *at) {
            // Marks keep loops from running for ever. They are not cleared here, so wires marked
            // beforehand act as walls.
            if (IsMarked(other)) continue;
            Mark(other);
            if (reached) reached->push_back(other);
            // Continue from the other end of the wire that arrives here (end 1 looked at first).
            const bool arrivesAtEnd1 =
                IsWireEndJunction((*other)->end1) && SamePoint(LastCorner(other), pt);
            stack.emplace_back(other, arrivesAtEnd1 ? 1 : 0);
        }
    }
}

}  // namespace

bool IsWireListFragmented(WireList list, WireHandle start) {
    if (!list || !FirstWire(list)) return false;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        (*w)->flags &= uint16_t(~kWireFlagMarked);
    if (!start) start = FirstWire(list);
    const JunctionEnds ends(list);
    // Each traversal leaves the start wire through one end, so both are needed to reach its whole
    // piece. The marks stay set afterwards and show which wires belong to it.
    Traverse(ends, start, 1);
    Traverse(ends, start, 0);
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        if (!IsMarked(w)) return true;
    return false;
}

// Fills two parallel arrays, wires in list order and the piece number of each, and returns the
// number of pieces. With wires A, B, C where A meets C, the pieces are 0, 1, 0 and the result is
// 2.
int32_t NumberWireListPieces(WireList list, std::vector<WireHandle>* wires,
                             std::vector<int32_t>* pieces) {
    wires->clear();
    pieces->clear();
    if (!list) return 0;
    std::unordered_map<WireHandle, size_t> place;
    place.reserve(list->count);
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        (*w)->flags &= uint16_t(~kWireFlagMarked);
        place.emplace(w, wires->size());
        wires->push_back(w);
    }
    pieces->assign(wires->size(), -1);
    const JunctionEnds ends(list);
    std::vector<WireHandle> reached;
    int32_t count = 0;
    for (WireHandle w : *wires) {
        if (IsMarked(w)) continue;
        reached.clear();
        Traverse(ends, w, 1, &reached);
        Traverse(ends, w, 0, &reached);
        for (WireHandle r : reached) (*pieces)[place[r]] = count;
        ++count;
    }
    return count;
}

// Marks what hangs on one side of a wire and adds to marks already set. A caller who wants this
// side alone must clear the marks first.
void TouchWireSide(WireList list, WireHandle wire, int32_t side) {
    if (!list || !wire) return;
    const JunctionEnds ends(list);
    Traverse(ends, wire, side);
}

// ---- Hit tests ----

bool HitTestDiagonalSegment(const Point p0p1[2], int32_t code, int32_t width, Point pt,
                            int32_t slop, Point* hitPt) {
    const Point p0 = p0p1[0], p1 = p0p1[1];
    // Uneven slants, and any test with slop, go by distance to the line, since their points rarely
    // fall on whole coordinates. An exact test of a 45-degree segment can compare coordinates
    // instead.
    if ((code & 8) || slop > 0) {
        const _LPNT p{pt.v, pt.h}, a{p0.v, p0.h}, b{p1.v, p1.h};
        _LPNT snapped{};
        const int32_t distance = VXLCalcDistancePointToLine(&p, &a, &b, &snapped);
        if (distance > width + std::max(slop, 0)) return false;
        if (hitPt) *hitPt = Point{int16_t(snapped.v), int16_t(snapped.h)};
        return true;
    }
    bool hit = SamePoint(pt, p0);
    // Equal offsets put the point on a diagonal through p0, and the signs choose the one towards
    // p1. The far end is not tested: from 0,0 to 10,10 the point 12,12 passes, so callers check
    // the segment's rectangle first.
    if (!hit && std::abs(pt.h - p0.h) == std::abs(pt.v - p0.v)) {
        const bool hSide = (p1.h - p0.h) * (pt.h - p0.h) > 0;
        const bool vSide = (p1.v - p0.v) * (pt.v - p0.v) > 0;
        hit = hSide && vSide;
    }
    if (hit && hitPt) *hitPt = pt;
    return hit;
}

int32_t WireHitSlopForZoom(int32_t zoomPercent, int32_t pixels) {
    const int32_t z = zoomPercent > 0 ? zoomPercent : 100;
    // Rounds up, so that the slop covers at least the wanted screen pixels: 3 pixels at 200
    // percent give 2 units, at 50 percent 6. The result is at least 1, and a zoom of 0 or less
    // counts as 100.
    return std::max(1, (pixels * 100 + z - 1) / z);
}

// Returns the first segment hit, or -1. A slop of -1 asks for an exact test, which also accepts
// null segments; a slop of 0 is exact too but skips them.
int32_t HitTestWire(WireHandle wire, Point pt, int32_t slop, Point* hitPt, bool orthogonalOnly) {
    if (!wire) return -1;
    const bool exact = slop == -1;
    const int32_t s = std::max(slop, 0);
    const int32_t b = ((*wire)->flags & kWireFlagBuss) ? 1 : 0;
    const int32_t segments = CountWireSegments(wire);
    for (int32_t i = 0; i < segments; ++i) {
        const Point p[2] = {WireCorners(wire)[i], WireCorners(wire)[i + 1]};
        const int32_t code = CalcLineOrient(p[0], p[1]);
        if (code == kOrientNull && !exact) continue;
        const bool slanted = IsOrientSlanted(code);
        if (slanted && orthogonalOnly) continue;
        Rect r;
        VXPt2Rect(p[0], p[1], &r);
        if (s > 0) {
            if (IsOrientHorizontal(code)) {
                // The slop widens the rectangle across the segment, while along it there is just
                // one unit, so a click beyond the end does not catch the wire. With slop 3, a
                // segment at v 10 from h 0 to 20 gets top 7, bottom 15, left -1, right 23,
                // including the extra added below.
                VXInsetRect(&r, int16_t(-(1 + b)), int16_t(-(s + b)));
            } else if (IsOrientVertical(code)) {
                VXInsetRect(&r, int16_t(-(s + b)), int16_t(-(1 + b)));
            } else {
                VXInsetRect(&r, int16_t(-(s + b)), int16_t(-(s + b)));
            }
        }
        const int16_t extra = s > 0 ? 2 : 1;
        r.bottom = int16_t(r.bottom + extra);
        r.right = int16_t(r.right + extra);
        if (!VXPtInRect(pt, &r)) continue;
        if (slanted) {
            Point hit = pt;
            // For a slant the rectangle is merely a first filter, because most of its area lies
            // away from the line.
            if (!HitTestDiagonalSegment(p, code, b, pt, s, &hit)) continue;
            if (hitPt) *hitPt = hit;
            return i;
        }
        if (hitPt) {
            Point hit = pt;
            if (s > 0) {
                const Rect segment = SegmentRect(p[0], p[1]);
                VXPinToRect(&hit, &segment, true);
            }
            *hitPt = hit;
        }
        return i;
    }
    return -1;
}

int32_t HitTestOneWire(WireHandle wire, Point pt, int32_t slop, bool orthogonalOnly,
                       Point* hitPt) {
    return HitTestWire(wire, pt, slop, hitPt, orthogonalOnly);
}

WireHandle HitTestWireList(WireList list, Point pt, int32_t slop, bool orthogonalOnly,
                           int32_t* segment, Point* hitPt) {
    if (segment) *segment = -1;
    WireHandle found = nullptr;
    // The bounds are widened at least as far as HitTestWire widens its segments, so this quick
    // test does not turn away a wire that would be hit.
    const int16_t grow = int16_t(slop == -1 ? 1 : 2 + std::max(slop, 0));
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        Rect r = (*w)->bounds;
        if (VXEmptyRect(&r)) continue;
        VXInsetRect(&r, int16_t(-grow), int16_t(-grow));
        r.bottom = int16_t(r.bottom + 1);
        r.right = int16_t(r.right + 1);
        if (!VXPtInRect(pt, &r)) continue;
        Point hit = pt;
        const int32_t seg = HitTestWire(w, pt, slop, &hit, orthogonalOnly);
        if (seg < 0) continue;
        found = w;
        if (segment) *segment = seg;
        if (hitPt) *hitPt = hit;
        // With slop the first wire hit wins. The exact test goes on, so the last match in the list
        // is returned.
        if (slop >= 0) break;
    }
    return found;
}

// Returns the id of the first break-out whose stroke lies under the point, and its buss when asked
// for, or -1 with a null buss.
int32_t HitTestBreakOut(DAHeader** table, Point pt, int32_t slop, void** buss) {
    if (buss) *buss = nullptr;
    int32_t id = -1;
    char* address = nullptr;
    while (DANextAddress(table, &id, &address)) {
        BreakOutRow row;
        std::memcpy(&row, address, sizeof row);
        Rect r;
        VXPt2Rect(row.first, row.second, &r);
        VXInsetRect(&r, -1, -1);
        r.bottom = int16_t(r.bottom + 1);
        r.right = int16_t(r.right + 1);
        if (!VXPtInRect(pt, &r)) continue;
        const Point p[2] = {row.first, row.second};
        if (!HitTestDiagonalSegment(p, CalcLineOrient(row.first, row.second), 0, pt, slop,
                                    nullptr))
            continue;
        if (buss) *buss = row.buss;
        return id;
    }
    return -1;
}

// ---- Labels ----

namespace {

WireList LabelOwnerWires(const TextRecord* label) {
    if (!label || !label->owner) return nullptr;
    if (label->kind == kTextKindSignal)
        return (*reinterpret_cast<SignalHandle>(label->owner))->wires;
    if (label->kind == kTextKindBuss) return (*reinterpret_cast<BussHandle>(label->owner))->wires;
    return nullptr;
}

}  // namespace

// Finds the wire a label sits on by geometry, since the label names just its owner. Horizontal and
// vertical segments are tried first, slanted ones when none of those overlaps the label.
WireHandle GetWireFromWireLabel(const TextRecord* label, int32_t* segment) {
    WireList list = LabelOwnerWires(label);
    if (!list) return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const bool slantedPass = pass == 1;
        WireHandle candidate = nullptr;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
            Rect wb = (*w)->bounds;
            VXInsetRect(&wb, -4, -4);
            if (!VXRectsOverlap(&wb, &label->bounds)) continue;
            const int32_t segments = CountWireSegments(w);
            for (int32_t i = 0; i < segments; ++i) {
                const Point p0 = WireCorners(w)[i], p1 = WireCorners(w)[i + 1];
                const int32_t code = CalcLineOrient(p0, p1);
                if (code == kOrientNull || IsOrientSlanted(code) != slantedPass) continue;
                Rect r;
                if (slantedPass) {
                    VXPt2Rect(p0, p1, &r);
                    VXInsetRect(&r, -3, -3);
                } else {
                    SegmentLabelRect(w, i, &r);
                }
                if (!VXRectsOverlap(&r, &label->bounds)) continue;
                if (segment) *segment = i;
                candidate = w;
                // A segment within 3 units of the label's own position, measured across the
                // segment, is taken at once. Otherwise the last overlapping segment of the pass is
                // used.
                if ((IsOrientHorizontal(code) && std::abs(p0.v - label->position.v) <= 3) ||
                    (IsOrientVertical(code) && std::abs(p0.h - label->position.h) <= 3))
                    return w;
            }
        }
        if (candidate) return candidate;
    }
    return nullptr;
}

Point SnapToSheetGrid(const SheetRecord* sheet, Point pt) {
    const int32_t grid = sheet ? sheet->view.gridSpacing : 0;
    if (!sheet || !sheet->view.snap || grid <= 0) return pt;
    auto snap = [grid](int32_t v) {
        // Half a step is added away from zero because integer division cuts towards zero. With a
        // grid of 10, 14 goes to 10, 15 to 20 and -15 to -20.
        const int32_t half = grid / 2;
        return int16_t(((v >= 0 ? v + half : v - half) / grid) * grid);
    };
    return Point{snap(pt.v), snap(pt.h)};
}

void PositionLabelAlongSegment(SheetRecord* sheet, WireHandle wire, int32_t n, Point pt,
                               TextRecord* label, const int32_t offsets[4]) {
    Point p[2];
    if (!label || !GetWireSegment(wire, n, p)) return;
    // Orders the segment left to right, or top to bottom when vertical, so that the label lands in
    // the same place whichever way the wire was drawn.
    if (p[1].h < p[0].h || (p[1].h == p[0].h && p[1].v < p[0].v)) std::swap(p[0], p[1]);
    const Point p0 = p[0], p1 = p[1];
    const int32_t side = label->flags & kTextFlagRotation;
    // The label's length along its base line, halved.
    const Rect& b = label->bounds;
    // Bit 1 of the rotation is set for the two vertical settings, 1 and 3, where the text's length
    // is the height of its bounds.
    const int32_t half = ((label->flags & 1) ? b.bottom - b.top : b.right - b.left) / 2;
    // The point -1, -1 stands for no point: the label is centred on the segment. It must not be
    // snapped, or it would no longer be recognised.
    const bool noPoint = pt.v == -1 && pt.h == -1;
    const Point at = noPoint ? pt : SnapToSheetGrid(sheet, pt);
    const int32_t code = CalcLineOrient(p0, p1);
    auto clamp = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    uint16_t flags = uint16_t(label->flags & ~7);
    Point anchor;
    if (IsOrientSlanted(code)) {
        anchor = Point{clamp(p0.v - 3), clamp(p0.h + 4)};
    } else if (IsOrientVertical(code)) {
        const int32_t centre = noPoint ? (p0.v + p1.v) / 2 : at.v;
        // Rotation 3 is kept on a vertical segment and anything else becomes 1. They start from
        // opposite ends of the text: with the centre at 50 and a half length of 12 the anchor is
        // 62 for rotation 3 and 38 for rotation 1, so the label is centred either way.
        if (side == 3) {
            anchor = Point{clamp(centre + half), clamp(p0.h + offsets[3])};
            flags |= 3;
        } else {
            anchor = Point{clamp(centre - half), clamp(p0.h + offsets[2])};
            flags |= 1;
        }
    } else {
        const int32_t centre = noPoint ? (p0.h + p1.h) / 2 : at.h;
        if (side == 2) {
            anchor = Point{clamp(p0.v + offsets[1]), clamp(centre + half)};
            flags |= 2;
        } else {
            anchor = Point{clamp(p0.v + offsets[0]), clamp(centre - half)};
        }
    }
    label->flags = flags;
    SetTextElementPosition(label, anchor);
    if (sheet) CalcTextBounds(sheet->window, label, sheet->stringBlock);
}

// Moves the labels chosen by mode to another list, or frees them when to is null. A null owner
// accepts labels of any owner with the right kind.
void TransferWireLabels(void* owner, uint16_t kind, LinkListHeader* from, LinkListHeader* to,
                        WireHandle wire, int32_t mode, Rect* rect) {
    void* previous = nullptr;
    void* item = LLFirst(from);
    while (item) {
        void* next = LLGetNext(from, item);
        auto* text = static_cast<TextRecord*>(item);
        bool take = text->kind == kind && (!owner || text->owner == reinterpret_cast<intptr_t>(owner));
        if (take && mode != kTransferAllLabels) {
            int32_t segment = -1;
            WireHandle on = GetWireFromWireLabel(text, &segment);
            // The mode carries the segment number in its low 15 bits, so the label must lie on
            // that one segment of the given wire.
            if (mode & kTransferSegmentLabels) {
                take = on && on == wire && segment == (mode & 0x7FFF);
            } else if (mode == kTransferMarkedWireLabels) {
                // Relies on marks set beforehand, for example by TouchWireSide, to take the labels
                // of one side of a net.
                take = on && ((*on)->flags & kWireFlagMarked);
            } else if (mode == kTransferLooseLabels) {
                take = on == nullptr;
            } else {
                take = on && on == wire;
            }
        }
        if (take) {
            AddToUpdateRect(rect, text->bounds);
            LLRemoveOrFree(from, text, previous, !to);
            if (to) LLPush(to, text);
        } else {
            previous = item;
        }
        item = next;
    }
}

// ---- What signals and busses share ----

Handle CreateNetRecord(uint32_t headSize, int32_t kind) {
    if (InitWiresPool() != status::kNoErr) return nullptr;
    Handle record = AllocHandleClear(gWiresPool, headSize);
    if (!record) return nullptr;
    WireList wires = CreateWireList(record, kind);
    if (!wires) {
        // Frees the record when its wire list cannot be made, so a caller gets either a complete
        // record or null.
        MemFree(record);
        return nullptr;
    }
    reinterpret_cast<NetRecordHead*>(*record)->wires = wires;
    return record;
}

// Swaps the contents of two records while each handle keeps its identity and its place in its
// list, so pointers to the records stay good. On false both records are as before.
bool ExchangeNetRecords(Handle a, Handle b) {
    if (!a || !b || a == b) return a && a == b;
    const uint32_t sizeA = SizeOfHandle(a), sizeB = SizeOfHandle(b);
    if (sizeA < sizeof(NetRecordHead) || sizeB < sizeof(NetRecordHead)) return false;
    // Both contents are saved before any resizing, since shrinking cuts off the end of the larger
    // one.
    const std::vector<char> heldA(*a, *a + sizeA), heldB(*b, *b + sizeB);
    if (sizeA != sizeB) {
        // The one that grows goes first: when it cannot, nothing has changed yet.
        Handle grows = sizeA < sizeB ? a : b, shrinks = grows == a ? b : a;
        const uint32_t small = std::min(sizeA, sizeB), large = std::max(sizeA, sizeB);
        if (!ResizeHandle(grows, large)) return false;
        if (!ResizeHandle(shrinks, small)) {
            (void)ResizeHandle(grows, small);  // its own size again (shrinking keeps its bytes)
            return false;
        }
    }
    auto* headA = reinterpret_cast<NetRecordHead*>(*a);
    auto* headB = reinterpret_cast<NetRecordHead*>(*b);
    void* const linkA = headA->link;
    void* const linkB = headB->link;
    std::memcpy(*a, heldB.data(), sizeB);
    std::memcpy(*b, heldA.data(), sizeA);
    headA = reinterpret_cast<NetRecordHead*>(*a);
    headB = reinterpret_cast<NetRecordHead*>(*b);
    // The copied contents brought the other record's link with them. Putting the old links back
    // keeps each record in the list it was in.
    headA->link = linkA;
    headB->link = linkB;
    // A wire list names its owner (with the buss bit of its kind).
    const auto own = [](WireList wires, Handle owner) {
        if (!wires) return;
        const uintptr_t bit = reinterpret_cast<uintptr_t>(wires->owner) & kOwnerBussBit;
        wires->owner = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(owner) | bit);
    };
    // The wire lists have changed hands, so their owner words must name the new records. The buss
    // bit travels with the list, because it describes the contents.
    own(headA->wires, a);
    own(headB->wires, b);
    return true;
}

void ReplaceLabelText(SheetRecord* sheet, TextRecord* text, const char* string, bool quiet,
                      Rect* rect) {
    char current[kStringSpecBufferSize];
    GetTextRecordString(text, sheet->stringBlock, current, sizeof current);
    // An unchanged string returns early and causes no redraw.
    if (std::strcmp(current, string) == 0) return;
    bool wasVisible = true;
    if (quiet) {
        // In quiet mode the label is made invisible during the change and its former visibility
        // put back, and nothing is added to the redraw area. Otherwise the bounds before and after
        // are both added, since the new text may be shorter than the old.
        wasVisible = SetTextVisibility(text, true, false);
    } else if (!(text->flags & kTextFlagHidden)) {
        AddToUpdateRect(rect, text->bounds);
    }
    SetTextRecordString(text, sheet->stringBlock, string);
    CalcTextBounds(sheet->window, text, sheet->stringBlock);
    if (quiet) {
        SetTextVisibility(text, true, wasVisible);
    } else if (!(text->flags & kTextFlagHidden)) {
        AddToUpdateRect(rect, text->bounds);
    }
}

StringSpec StoreNetName(StringBlock block, const char* name) {
    return name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
}

// Keeps end words in step after entry n has been taken out of the owner's pin table. For n 2, an
// end on 2 becomes free, 3 becomes 2 and 1 stays. Run it once for each removed entry, since the
// higher indexes shift each time.
void RenumberWireTerminals(WireList list, int32_t n) {
    const uint16_t freed = n == 0 ? kWireEndFreeZero : kWireEndFree;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        for (uint16_t* end : {&(*w)->end0, &(*w)->end1}) {
            if (!IsWireEndTerminal(*end)) continue;
            if (*end == n) {
                *end = freed;
            } else if (*end > n) {
                *end = uint16_t(*end - 1);
            }
        }
    }
}

WireHandle FirstWireAtTerminal(WireList list, int32_t index) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        if ((*w)->end0 == index || (*w)->end1 == index) return w;
    return nullptr;
}

// Unites the cached bounds of the wires, so these must be up to date. Wires with empty bounds are
// left out, and a list without any other gives an empty rectangle.
void CalcWireListBounds(WireList list, Rect* bounds) {
    VXSetEmptyRect(bounds);
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        if (!VXEmptyRect(&(*w)->bounds)) VXUnionRect(bounds, &(*w)->bounds, bounds);
}

// Unlinks the wires without freeing them and links them again in the given order. The order must
// name each wire of the list, since one left out would belong to no list.
void RestoreListOrder(WireList list, const std::vector<WireHandle>& order) {
    LLRemoveOrFreeAll(list, false);
    for (WireHandle w : order) LLAppend(list, w);
}

bool CopyWireList(WireList from, WireList to) {
    void* last = LLLast(to);
    for (WireHandle w = FirstWire(from); w; w = NextWire(from, w)) {
        WireHandle copy = DuplicateWire(w);
        if (!copy) return false;
        // Inserting after the last copy keeps the order of the source. The two lists must differ,
        // or the walk would go on into its own copies. On false the copies made so far stay in the
        // target.
        last = LLInsert(to, last, copy);
    }
    return true;
}

bool SegmentLabelRect(WireHandle wire, int32_t segment, Rect* r) {
    Point p[2];
    if (!GetWireSegment(wire, segment, p)) return false;
    const int32_t code = CalcLineOrient(p[0], p[1]);
    if (!IsOrientHorizontal(code) && !IsOrientVertical(code)) return false;
    VXPt2Rect(p[0], p[1], r);
    if (IsOrientHorizontal(code)) {
        // Shortened by 1 at each end and widened by 3 on each side, so a label that just touches a
        // corner does not count as lying on the segment. At v 10 from h 0 to 40 this gives h 1 to
        // 39 and v 7 to 13.
        VXInsetRect(r, 1, -3);
    } else {
        VXInsetRect(r, -3, 1);
    }
    return true;
}

WireHandle FindOnlySelectedWire(const std::vector<void*>& owners, void** owner) {
    if (owner) *owner = nullptr;
    WireHandle found = nullptr;
    void* foundOwner = nullptr;
    for (void* item : owners) {
        WireList list = (*static_cast<NetRecordHead**>(item))->wires;
        for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
            if (!((*w)->flags & kWireFlagSelected)) continue;
            // A second selected wire, in the same net or another, makes the answer null, and the
            // owner stays null as well.
            if (found) return nullptr;
            found = w;
            foundOwner = item;
        }
    }
    if (owner) *owner = foundOwner;
    return found;
}

void ClearOwnersHilite(const std::vector<void*>& owners, Rect* rect) {
    for (void* item : owners)
        SetWireListHilite((*static_cast<NetRecordHead**>(item))->wires, 0, false, rect);
}

// ---- Highlight ----

void RecordWireListHilites(WireList list) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        WireRecord* r = *w;
        // The saved flag is overwritten either way, so one state is held: a second call before the
        // restore replaces the first.
        r->flags = uint16_t((r->flags & ~kWireFlagSavedSelected) |
                            ((r->flags & kWireFlagSelected) ? kWireFlagSavedSelected : 0));
    }
}

void RestoreWireListHilites(WireList list) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        WireRecord* r = *w;
        r->flags = uint16_t((r->flags & ~kWireFlagSelected) |
                            ((r->flags & kWireFlagSavedSelected) ? kWireFlagSelected : 0));
    }
}

void SetWireListHilite(WireList list, int32_t, bool on, Rect* rect) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        const bool selected = ((*w)->flags & kWireFlagSelected) != 0;
        // Wires already in the wanted state are skipped, so the redraw area covers just the ones
        // that change.
        if (selected == on) continue;
        (*w)->flags = uint16_t(on ? (*w)->flags | kWireFlagSelected
                                  : (*w)->flags & ~kWireFlagSelected);
        AddToUpdateRect(rect, (*w)->bounds);
    }
}

WireHandle GetHiliteWire(WireList list) {
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w))
        if ((*w)->flags & kWireFlagSelected) return w;
    return nullptr;
}

// ---- Drawing ----

namespace {

constexpr int16_t kColorIndexSelected = 7;
constexpr int16_t kColorIndexBussWire = 4;
constexpr int16_t kColorIndexSignalWire = 3;

bool BreakOutFirstPoint(DAHeader** table, uint16_t word, Point* pt) {
    if (!table || !IsWireEndBreakOut(word)) return false;
    BreakOutRow row;
    if (!GetBreakOutRow(table, word & kWireEndIndexMask, &row)) return false;
    *pt = row.first;
    return true;
}

void DrawBreakOutStroke(DAHeader** table, uint16_t word) {
    BreakOutRow row;
    if (!table || !IsWireEndBreakOut(word) || !GetBreakOutRow(table, word & kWireEndIndexMask, &row))
        return;
    VXMoveTo(row.second.h, row.second.v);
    VXLineTo(row.first.h, row.first.v);
}

}  // namespace

// Sets pen width and colour and returns the shift the caller must add to its coordinates: -1 for
// the wide buss pen, 0 for a signal. Mode 1 draws as selected and mode 2 in the background colour,
// which erases; other modes go by the flags.
int32_t PrepDrawSegs(uint16_t flags, int32_t mode) {
    VXPenNormal();
    const bool buss = (flags & kWireFlagBuss) != 0;
    if (buss) VXSetPenWidth(2);
    int16_t colour = kColorIndexSignalWire;
    if (mode == 1) {
        colour = kColorIndexSelected;
    } else if (mode == 2) {
        colour = kColorIndexBackground;
    } else if (flags & kWireFlagSelected) {
        colour = kColorIndexSelected;
    } else if (buss) {
        colour = kColorIndexBussWire;
    }
    Set_Fore_Color(colour);
    return buss ? -1 : 0;
}

void DrawWire(WireHandle wire, DAHeader** table, int32_t mode) {
    if (CountWireSegments(wire) < 1) return;
    const int16_t shift = int16_t(PrepDrawSegs((*wire)->flags, mode));
    const Point* c = WireCorners(wire);
    Point start;
    // With a break-out at the start, the line begins at the break-out's first point and runs on
    // into the first corner, so stroke and wire are drawn together.
    if (BreakOutFirstPoint(table, (*wire)->end0, &start)) {
        VXMoveTo(start.h, start.v);
        VXLineTo(c[0].h, c[0].v);
    } else {
        VXMoveTo(c[0].h + shift, c[0].v + shift);
    }
    for (int32_t i = 1; i < (*wire)->cornerCount; ++i) {
        c = WireCorners(wire);
        VXLineTo(int16_t(c[i].h + shift), int16_t(c[i].v + shift));
    }
    Point end;
    if (BreakOutFirstPoint(table, (*wire)->end1, &end)) VXLineTo(end.h, end.v);
}

void DrawWireList(WireList list, DAHeader** table, bool colourPerWire) {
    WireHandle first = FirstWire(list);
    if (!first) return;
    // Width and shift are set once from the first wire, so a list must hold either buss wires or
    // signal wires, not a mixture.
    const bool bussList = ((*first)->flags & kWireFlagBuss) != 0;
    const uint16_t penFlags =
        uint16_t(colourPerWire ? (*first)->flags : (*first)->flags & ~kWireFlagSelected);
    const int16_t shift = int16_t(PrepDrawSegs(penFlags, 0));
    for (WireHandle w = first; w; w = NextWire(list, w)) {
        if (colourPerWire) {
            Set_Fore_Color((*w)->flags & kWireFlagSelected
                               ? kColorIndexSelected
                               : (bussList ? kColorIndexBussWire : kColorIndexSignalWire));
        }
        if (CountWireSegments(w) >= 1) {
            Point last = WireCorners(w)[0];
            VXMoveTo(last.h + shift, last.v + shift);
            for (int32_t i = 1; i < (*w)->cornerCount; ++i) {
                const Point c = WireCorners(w)[i];
                // Repeated corners are skipped so that no zero-length stroke is drawn; a
                // null-length wire therefore draws nothing but its break-outs.
                if (SamePoint(c, last)) continue;
                VXLineTo(int16_t(c.h + shift), int16_t(c.v + shift));
                last = c;
            }
        }
        if (table) {
            DrawBreakOutStroke(table, (*w)->end1);
            DrawBreakOutStroke(table, (*w)->end0);
        }
    }
}

}  // namespace plexa
