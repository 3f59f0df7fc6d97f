// A sheet's pins, signals and busses as the sheet window finds and shows them: hit tests and the
// selection, through the sheet's spatial index (model/sheetindex.h) and its kept set of selected
// items (model/sheetselected.h), which stand above the nets' own modules; the flashing of a net;
// and the removal of a wire through whichever kind of net owns it.
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"
#include "model/busses.h"
#include "model/signals.h"

namespace plexa {

struct SheetRecord;
struct SymbolRecord;
struct sVXTimerRecord;

// The node of the first symbol of the sheet's list (a part, a port or a sheet symbol) with a pin hit
// within the tolerance, as HitTestSymbolPin (model/symbols.h) tests and moves the point, and that
// symbol when asked; -1, the symbol null, when none is hit.
int32_t HitTestPins(SheetRecord* sheet, Point* point, int32_t tolerance, SymbolRecord** symbol);

// The first buss of the sheet's list whose wires are hit within slop (negative: the default slop
// of the sheet's zoom); only orthogonal segments when asked. The wire, segment and point hit are
// given when asked; null, with the wire null and the segment 0xFFFF, when none is hit.
BussHandle HitTestBussList(SheetRecord* sheet, Point pt, int32_t slop, bool orthogonalOnly,
                           WireHandle* wire, int32_t* segment, Point* hitPt);
void ClearBussHilite(SheetRecord* sheet, Rect* rect);
WireHandle GetSelectedBussLine(SheetRecord* sheet, BussHandle* buss);

// The first signal of the sheet's list whose wires are hit within slop (negative: the default
// slop of the sheet's zoom), as HitTestBussList.
SignalHandle HitTestSignalList(SheetRecord* sheet, Point pt, int32_t slop, WireHandle* wire,
                               int32_t* segment, Point* hitPt);
WireHandle GetSelectedSignalWire(SheetRecord* sheet, SignalHandle* signal);
void ClearSignalHilite(SheetRecord* sheet, Rect* rect);

// Removes and frees the wire through its list owner's removal (which drops its terminals).
void RemoveWireFromOwner(WireList list, WireHandle wire);

// The flashing of a signal or a buss (at most one at a time), by the sheet's timer.
constexpr uint8_t kSheetFlashPhase = 0x10;  // bit of the sheet's modified flags
constexpr uint32_t kFlashIntervalMs = 125;
void SetupFlashingSignal(SheetRecord* sheet, SignalHandle signal, BussHandle buss);
void FlashSignalTimerProc(sVXTimerRecord* timer, uint64_t sheet);

}  // namespace plexa
