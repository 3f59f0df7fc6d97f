// A sheet's signals and busses as the sheet window finds and shows them; see sheetnets.h.
#include "model/sheetnets.h"

#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/timers.h"
#include "model/modelhooks.h"
#include "model/sheetindex.h"
#include "model/sheetrecord.h"
#include "model/sheetselected.h"
#include "model/symbols.h"
#include "model/wires.h"

namespace plexa {

// Returns the pin index that HitTestSymbolPin reports for the first symbol in list order to be
// hit, or -1. On a miss *symbol is null, so a caller may read it without checking the result
// first.
int32_t HitTestPins(SheetRecord* sheet, Point* point, int32_t tolerance, SymbolRecord** symbol) {
    if (symbol) *symbol = nullptr;
    if (!sheet || !point) return -1;
    // Negative because VXInsetRect shrinks by positive amounts: a tolerance of 3 gives -4, which
    // grows the bounds by 4 on each side.
    const int16_t grow = int16_t(-(tolerance + 1));
    // The symbols near the point, in list order: the first whose pin is hit wins, as in a walk.
    thread_local std::vector<void*> near;
    // The question reaches one unit further than the bounds are grown below, so the index does not
    // drop a symbol that the exact test would accept.
    SheetItemsMeeting(sheet, SheetItemKind::kSymbol, SheetReachArea(*point, tolerance + 2), &near);
    for (void* item : near) {
        auto* s = static_cast<SymbolRecord*>(item);
        // A symbol without a component takes part only when it is flagged as a port or a sheet
        // symbol.
        if (!s->component && !(s->flags & (kSymbolFlagPort | kSymbolFlagSheet))) continue;
        Rect bounds;
        GetSymbolInstanceBounds(sheet, s, 1, &bounds);
        if (VXEmptyRect(&bounds)) continue;
        VXInsetRect(&bounds, grow, grow);
        if (!VXPtInRect(*point, &bounds)) continue;
        const int32_t node = HitTestSymbolPin(sheet, s, point, tolerance);
        if (node >= 0) {
            if (symbol) *symbol = s;
            return node;
        }
    }
    return -1;
}

// The first buss in list order with a wire under the point wins. On a miss *wire is null and
// *segment is 0xFFFF, but *hitPt keeps whatever the caller had in it.
BussHandle HitTestBussList(SheetRecord* sheet, Point pt, int32_t slop, bool orthogonalOnly,
                           WireHandle* wire, int32_t* segment, Point* hitPt) {
    if (wire) *wire = nullptr;
    if (segment) *segment = 0xFFFF;
    if (!sheet) return nullptr;
    // A negative slop asks for the sheet's default; it must be settled before the index question,
    // which uses it for its reach.
    if (slop < 0) slop = CalcDefaultBussWireHitTestSlop(sheet);
    // Keeps its capacity between calls on a thread. SheetItemsMeeting empties it first, so nothing
    // carries over from an earlier question.
    thread_local std::vector<void*> near;
    SheetItemsMeeting(sheet, SheetItemKind::kBuss, SheetReachArea(pt, slop + 2), &near);
    for (void* item : near) {
        auto b = static_cast<BussHandle>(item);
        Rect r = (*b)->bounds;
        if (VXEmptyRect(&r)) continue;
        VXInsetRect(&r, int16_t(-slop), int16_t(-slop));
        // Bottom and right get one unit more than the slop: with slop 3, bounds of (10,10)-(20,20)
        // become (7,7)-(24,24).
        r.bottom = int16_t(r.bottom + 1);
        r.right = int16_t(r.right + 1);
        if (!VXPtInRect(pt, &r)) continue;
        // Locals take the wire test's results, so a buss that is not hit cannot disturb the
        // caller's outputs.
        int32_t seg = -1;
        Point hit = pt;
        WireHandle w = HitTestWireList((*b)->wires, pt, slop, orthogonalOnly, &seg, &hit);
        if (!w) continue;
        if (wire) *wire = w;
        if (segment) *segment = seg;
        if (hitPt) *hitPt = hit;
        return b;
    }
    return nullptr;
}

namespace {

// The selection of the sheet's nets of one kind (signals or busses): its highlight cleared, or
// the one wire selected and its net.
void ClearNetsHilite(SheetRecord* sheet, SheetItemKind kind, Rect* rect) {
    // Without a sheet nothing is cleared and the caller's rect is left as it was.
    if (!sheet) return;
    std::vector<void*> owners;
    SheetSelectedItemsOf(sheet, kind, &owners);
    ClearOwnersHilite(owners, rect);
}

WireHandle OnlySelectedNetWire(SheetRecord* sheet, SheetItemKind kind, void** net) {
    std::vector<void*> owners;
    if (sheet) SheetSelectedItemsOf(sheet, kind, &owners);
    return FindOnlySelectedWire(owners, net);
}

}  // namespace

void ClearBussHilite(SheetRecord* sheet, Rect* rect) { ClearNetsHilite(sheet, SheetItemKind::kBuss, rect); }

WireHandle GetSelectedBussLine(SheetRecord* sheet, BussHandle* buss) {
    // Starts null so that *buss is null when the search names no owner.
    void* owner = nullptr;
    WireHandle wire = OnlySelectedNetWire(sheet, SheetItemKind::kBuss, &owner);
    if (buss) *buss = static_cast<BussHandle>(owner);
    return wire;
}

namespace {

// The hit of one signal: its bounds grown by 2 + slop (bottom and right one more) hold the point
// and a wire is hit.
WireHandle HitOneSignal(SignalHandle s, Point pt, int32_t slop, int32_t* segment, Point* hitPt) {
    Rect r = (*s)->bounds;
    if (VXEmptyRect(&r)) return nullptr;
    // With slop 3 this is 5, so bounds of (10,10)-(20,20) end up as (5,5)-(26,26) after the extra
    // unit below.
    const int16_t grow = int16_t(2 + slop);
    VXInsetRect(&r, int16_t(-grow), int16_t(-grow));
    r.bottom = int16_t(r.bottom + 1);
    r.right = int16_t(r.right + 1);
    if (!VXPtInRect(pt, &r)) return nullptr;
    // Signals always pass false here, where HitTestBussList passes on its caller's orthogonalOnly.
    return HitTestWireList((*s)->wires, pt, slop, false, segment, hitPt);
}

}  // namespace

SignalHandle HitTestSignalList(SheetRecord* sheet, Point pt, int32_t slop, WireHandle* wire,
                               int32_t* segment, Point* hitPt) {
    if (wire) *wire = nullptr;
    if (segment) *segment = 0xFFFF;
    if (!sheet) return nullptr;
    if (slop < 0) slop = CalcDefaultSignalWireHitTestSlop(sheet);
    SignalHandle found = nullptr;
    WireHandle foundWire = nullptr;
    int32_t foundSegment = -1;
    Point foundPt = pt;
    // The signals near the point come in list order: the first hit is the first of the list.
    thread_local std::vector<void*> near;
    // The reach equals the largest growth in HitOneSignal, 2 + slop plus one at the bottom and
    // right; change the two together.
    SheetItemsMeeting(sheet, SheetItemKind::kSignal, SheetReachArea(pt, 3 + slop), &near);
    for (void* item : near) {
        auto s = static_cast<SignalHandle>(item);
        // Reset for each candidate, so a point altered by a failed test does not reach the next
        // one.
        foundPt = pt;
        foundWire = HitOneSignal(s, pt, slop, &foundSegment, &foundPt);
        if (foundWire) {
            found = s;
            break;
        }
    }
    if (!found) return nullptr;
    if (wire) *wire = foundWire;
    if (segment) *segment = foundSegment;
    if (hitPt) *hitPt = foundPt;
    return found;
}

WireHandle GetSelectedSignalWire(SheetRecord* sheet, SignalHandle* signal) {
    void* owner = nullptr;
    WireHandle wire = OnlySelectedNetWire(sheet, SheetItemKind::kSignal, &owner);
    if (signal) *signal = static_cast<SignalHandle>(owner);
    return wire;
}

void ClearSignalHilite(SheetRecord* sheet, Rect* rect) { ClearNetsHilite(sheet, SheetItemKind::kSignal, rect); }

// Removes the wire through the net that owns its list, chosen by the kind GetWireListOwner
// reports: 1 is a signal, 2 a buss. Any other kind, including the initial 0, is treated as a plain
// list and the wire is taken out of it directly.
void RemoveWireFromOwner(WireList list, WireHandle wire) {
    int32_t kind = 0;
    void* owner = GetWireListOwner(list, &kind);
    if (kind == 1) {
        RemoveWireFromSignal(static_cast<SignalHandle>(owner), wire, true);
    } else if (kind == 2) {
        RemoveWireFromBuss(static_cast<BussHandle>(owner), wire, true);
    } else {
        LLRemoveOrFree(list, wire, nullptr, true);
    }
}

// ---- Flashing ----

namespace {

// Invalidates the area of the net now flashing, grown by 5; a buss takes precedence if both are
// set. It does nothing when neither is set, and it expects a non-null sheet.
void InvalidateFlashing(SheetRecord* sheet) {
    Rect r;
    if (sheet->flashingBuss) {
        r = (*sheet->flashingBuss)->bounds;
    } else if (sheet->flashingSignal) {
        r = (*sheet->flashingSignal)->bounds;
    } else {
        return;
    }
    if (VXEmptyRect(&r)) return;
    VXInsetRect(&r, -5, -5);
    InvalSheetView(sheet, &r);
}

}  // namespace

// Switches the flashing to another net, or stops it when both handles are null. One timer serves
// the sheet and is kept when flashing passes from net to net.
void SetupFlashingSignal(SheetRecord* sheet, SignalHandle signal, BussHandle buss) {
    if (!sheet || !sheet->window) return;
    // Asking again for the same pair leaves the timer and the phase undisturbed.
    if (sheet->flashingSignal == signal && sheet->flashingBuss == buss) return;
    // Must come before the fields below change, since it reads them to find the net that is about
    // to stop flashing.
    InvalidateFlashing(sheet);
    if (signal || buss) {
        if (!sheet->flashTimer)
            sheet->flashTimer = StartTimer(kFlashIntervalMs, 0, FlashSignalTimerProc,
                                           reinterpret_cast<uintptr_t>(sheet));
        // Makes the timer due at once; its tick invalidates the new net, which this function does
        // not do itself.
        SetTimerNextFires(sheet->flashTimer, 0);
    } else if (sheet->flashTimer) {
        KillTimer(sheet->flashTimer);
        sheet->flashTimer = nullptr;
    }
    // The new net starts from the cleared phase, whatever phase the previous one had reached.
    sheet->modifiedFlags &= uint8_t(~kSheetFlashPhase);
    sheet->flashingWire = nullptr;  // a found floating end flashes only with its own signal
    sheet->flashingSignal = signal;
    sheet->flashingBuss = buss;
}

// Each tick invalidates the flashing net and toggles the phase bit, so a full cycle takes two
// ticks. The refcon is the raw sheet pointer given to StartTimer, so the timer must not outlive
// the sheet.
void FlashSignalTimerProc(sVXTimerRecord*, uint64_t refcon) {
    auto* sheet = reinterpret_cast<SheetRecord*>(refcon);
    if (!sheet) return;
    InvalidateFlashing(sheet);
    sheet->modifiedFlags ^= kSheetFlashPhase;
}

}  // namespace plexa
