// Busses and break-outs; see busses.h.
#include "model/busses.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/assert.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "model/modelhooks.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/signalindex.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/wireintegrate.h"

namespace plexa {

namespace {

Handle AsHandle(BussHandle buss) { return reinterpret_cast<Handle>(buss); }

// Terminals lie packed behind the fixed head, so terminal n starts n records past it. With n equal
// to the count this is the end of the array, which is where AddTerminal inserts.
uint32_t TerminalsOffset(int32_t n) { return kBussHeadSize + uint32_t(n) * sizeof(BussTerminal); }

// A wire end stores its terminal number in the bits of kWireEndIndexMask, so the numbers run from
// 0 to the mask. One more terminal could not be named by an end.
constexpr int32_t kMaxBussTerminals = kWireEndIndexMask + 1;

TextRecord* NextText(LinkListHeader* list, TextRecord* text) {
    return static_cast<TextRecord*>(text ? LLGetNext(list, text) : LLFirst(list));
}

// Labels carry no handle of their own to the buss: the text kind and the owner word together tie
// them to it. Code that replaces a buss must therefore change the owner words as well.
bool IsLabelOf(const TextRecord* text, BussHandle buss) {
    return text->kind == kTextKindBuss && text->owner == BussOwnerWord(buss);
}

// Only signal wire ends refer to break-out rows: a buss wire meets a break-out by geometry. A
// buss wire that carries one anyway is a fault of its maker; outside assertion builds its end is
// made free.
void CheckBussWireEnds(WireHandle wire) {
    // The ends are taken by address because the repair has to land in the wire record itself.
    for (uint16_t* end : {&(*wire)->end0, &(*wire)->end1}) {
        PLEXA_ASSERT(!IsWireEndBreakOut(*end));
        if (IsWireEndBreakOut(*end)) *end = kWireEndFree;
    }
}

// Gives the index of the terminal for this symbol serial and node, adding it when it is not there
// yet; -1 when the buss is full or the handle cannot grow. A terminal already present keeps its
// stored name and the name passed in is ignored. New terminals go at the end, so the indexes held
// by existing wire ends stay valid.
int32_t AddTerminal(BussHandle buss, uint32_t serial, uint16_t node, StringSpec name) {
    const int32_t count = (*buss)->terminalCount;
    for (int32_t i = 0; i < count; ++i) {
        const BussTerminal& t = BussTerminals(buss)[i];
        if (t.serial == serial && t.node == node) return i;
    }
    if (count >= kMaxBussTerminals) return -1;
    const BussTerminal terminal{serial, node, 0, 0, name};
    // The count is raised after the insertion has succeeded, so a failed growth leaves the record
    // describing exactly the terminals it holds.
    if (!InsertInHandle(AsHandle(buss), int32_t(TerminalsOffset(count)), &terminal,
                        sizeof terminal))
        return -1;
    (*buss)->terminalCount = uint16_t(count + 1);
    return count;
}

// Adds the terminal ends of a wire of one buss to another (end 1, then end 0) and gives the new
// end words; a terminal that cannot be added leaves the end free.
void CopyTerminalEnds(BussHandle from, BussHandle to, WireHandle wire, uint16_t* end0,
                      uint16_t* end1) {
    *end0 = (*wire)->end0;
    *end1 = (*wire)->end1;
    // The order fixes the numbering in the target. For a wire with terminals at both ends going to
    // a buss without terminals, end 1 becomes terminal 0 and end 0 becomes terminal 1.
    for (uint16_t* end : {end1, end0}) {
        if (!IsWireEndTerminal(*end)) continue;
        BussTerminal t;
        const int32_t index = GetBussPinTerminal(from, *end, &t)
                                  ? AddTerminal(to, t.serial, t.node, t.name)
                                  : -1;
        *end = index >= 0 ? uint16_t(index) : kWireEndFree;
    }
}

// Rewrites the whole row with the buss exchanged, so both points and the flags are kept. An id
// without a row is ignored.
void SetRowBuss(BreakOutTable table, int32_t id, BussHandle buss) {
    BreakOutRow row;
    if (!GetBreakOutRow(table, id, &row)) return;
    row.buss = buss;
    DAPut(table, id, &row);
}

// The hit test answers with a segment index, so 0 is a hit and a negative result is a miss.
bool PointOnBussWire(WireHandle wire, Point pt) {
    return HitTestOneWire(wire, pt, 0, true, nullptr) >= 0;
}

}  // namespace

// ---- Records and lists ----

BussHandle CreateBuss(LinkListHeader* list) {
    auto buss = reinterpret_cast<BussHandle>(CreateNetRecord(kBussHeadSize, 2));
    // With a null list the new buss stays unlinked and belongs to the caller.
    if (buss && list) LLPush(list, buss);
    return buss;
}

// Releases what a buss owns beyond its own bytes, its wire list. It serves both as the free
// procedure of buss lists and as the first half of DestroyBuss, so it must leave the record itself
// alone.
void FreeBussRecord(LinkListHeader*, void* item, void*, uint32_t) {
    auto buss = static_cast<BussHandle>(item);
    DestroyWireList((*buss)->wires);
    (*buss)->wires = nullptr;
}

// Does not unlink the buss. A buss that sits in a list has to be taken out first, as
// PurgeEmptyBuss and CombineBusses do, or the list would keep a freed item.
void DestroyBuss(BussHandle buss) {
    if (!buss) return;
    FreeBussRecord(nullptr, buss, nullptr, 1);
    MemFree(AsHandle(buss));
}

LinkListHeader* CreateBussList() {
    if (InitWiresPool() != status::kNoErr) return nullptr;
    LinkListHeader* list = LLCreate(gWiresPool, kBussHeadSize, kLLHandles);
    // Without this procedure, disposing of the list would free the buss records but leave their
    // wire lists behind.
    if (list) LLSetFreeProc(list, FreeBussRecord);
    return list;
}

void DestroyBussList(LinkListHeader* list) { LLDispose(list, true); }

// Both busses are reported as changed, but only after the exchange went through; a refused
// exchange reports nothing.
bool ExchangeBussStates(BussHandle buss, BussHandle other) {
    if (!ExchangeNetRecords(AsHandle(buss), AsHandle(other))) return false;
    NoteSheetNetChanged(buss);
    NoteSheetNetChanged(other);
    return true;
}

// The clone copies the bytes of the record, so name, terminals and bounds come over as they are,
// while the link and the wire list still point at the original's and have to be replaced. The copy
// is not put into any list.
BussHandle DuplicateBuss(BussHandle buss) {
    if (!buss || InitWiresPool() != status::kNoErr) return nullptr;
    auto copy = reinterpret_cast<BussHandle>(CloneHandle(gWiresPool, AsHandle(buss)));
    if (!copy) return nullptr;
    (*copy)->link = nullptr;
    // Stored in the copy before it is checked: should the copying fail, DestroyBuss then works on
    // the copy's own list and not on the original's wires.
    WireList wires = CreateWireList(copy, 2);
    (*copy)->wires = wires;
    if (!wires || !CopyWireList((*buss)->wires, wires)) {
        DestroyBuss(copy);
        return nullptr;
    }
    return copy;
}

// The spec is returned whether or not a buffer is given; a null buss reads as spec 0.
StringSpec GetBussName(BussHandle buss, StringBlock block, char* buffer, int32_t size) {
    const StringSpec spec = buss ? (*buss)->name : 0;
    if (buffer && size > 0) ExtractStringSpec(spec, block, buffer, size);
    return spec;
}

// Returns the spec in force afterwards. A spec of 0 from StoreNetName can mean an empty name or a
// failed store, and the two are told apart by whether the given name has any text. An empty or
// null name thus clears the buss name.
StringSpec SetBussName(BussHandle buss, StringBlock block, const char* name) {
    if (!buss) return 0;
    const StringSpec spec = StoreNetName(block, name);
    if (spec == 0 && name && *name) return (*buss)->name;  // not stored: the name stays
    (*buss)->name = spec;
    return spec;
}

// Returns 0 when the terminal has a name of its own, and 1 when the buss name was given instead,
// which happens for a nameless terminal and for an index that names no terminal.
int32_t GetBussTerminalName(BussHandle buss, int32_t n, StringBlock block, char* buffer,
                            int32_t size) {
    BussTerminal t;
    if (GetBussPinTerminal(buss, n, &t) && t.name) {
        if (buffer && size > 0) ExtractStringSpec(t.name, block, buffer, size);
        return 0;
    }
    GetBussName(buss, block, buffer, size);
    return 1;
}

StringSpec SetBussTerminalName(BussHandle buss, int32_t n, StringBlock block, const char* name) {
    if (!GetBussPinTerminal(buss, n, nullptr)) return 0;
    const StringSpec spec = StoreNetName(block, name);
    if (spec == 0 && name && *name) return GetBussPinTerminal(buss, n, nullptr)->name;  // not stored: kept
    // The terminal is looked up again after the store instead of keeping a pointer across it,
    // because that pointer leads into the buss handle.
    GetBussPinTerminal(buss, n, nullptr)->name = spec;
    return spec;
}

// Works in two passes so that a failure changes nothing in the buss: first every string is
// transferred and the new specs gathered, then all specs are written together. Entry 0 of the
// gathered specs is the buss name and entry i + 1 is terminal i. The add status is asked after
// each transfer, so a failure ends the work at once.
OSStatus ChangeBussStringBlock(BussHandle buss, StringBlock from, StringBlock to) {
    if (!buss) return status::kParamErr;
    std::vector<StringSpec> moved;
    moved.push_back(TransferStringSpec((*buss)->name, from, to, true));
    if (OSStatus st = StringBlockAddStatus()) return st;
    for (int32_t i = 0; i < (*buss)->terminalCount; ++i) {
        moved.push_back(TransferStringSpec(BussTerminals(buss)[i].name, from, to, true));
        if (OSStatus st = StringBlockAddStatus()) return st;
    }
    (*buss)->name = moved[0];
    for (int32_t i = 0; i < (*buss)->terminalCount; ++i) BussTerminals(buss)[i].name = moved[size_t(i) + 1];
    return status::kNoErr;
}

// Null both for an index that names no terminal and for a terminal whose symbol is no longer in
// the list.
SymbolRecord* GetBussPinSymbol(LinkListHeader* symbolList, BussHandle buss, int32_t n) {
    BussTerminal t;
    if (!GetBussPinTerminal(buss, n, &t)) return nullptr;
    return RetrieveSerializedSymbol(symbolList, t.serial);
}

// The result is a terminal index that can be stored as a wire end word, or -1. Adding the same pin
// twice gives the same index.
int32_t AddPinToBuss(BussHandle buss, const SymbolRecord* symbol, uint16_t node,
                     StringSpec nameSpec) {
    if (!buss || !symbol) return -1;
    return AddTerminal(buss, symbol->serial, node, nameSpec);
}

// Removing terminal n closes the gap, so each later terminal moves down by one. With terminals 0,
// 1 and 2, deleting 1 turns the old 2 into 1, and wire ends have to follow. Callers must not reuse
// indexes above n that they read before the call.
void DeleteBussPinTerminal(BussHandle buss, int32_t n) {
    if (!buss || n < 0 || n >= (*buss)->terminalCount) return;
    DeleteFromHandle(AsHandle(buss), int32_t(TerminalsOffset(n)), sizeof(BussTerminal));
    (*buss)->terminalCount = uint16_t((*buss)->terminalCount - 1);
    // Checked ahead of the renumbering because the index bits of a break-out end count rows of the
    // break-out table and must not be taken for a terminal number.
    for (WireHandle w = FirstWire((*buss)->wires); w; w = NextWire((*buss)->wires, w))
        CheckBussWireEnds(w);
    RenumberWireTerminals((*buss)->wires, n);
}

// Takes the wire's terminals out of the buss together with the wire. With free false the wire
// survives unlinked, for a caller that moves it to another list.
void RemoveWireFromBuss(BussHandle buss, WireHandle wire, bool free) {
    if (!buss || !wire) return;
    CheckBussWireEnds(wire);
    if (IsWireEndTerminal((*wire)->end1)) DeleteBussPinTerminal(buss, (*wire)->end1);
    // End 0 is read from the wire after the first deletion, which renumbers the wires in the list.
    // If end 1 was terminal 1 and end 0 terminal 3, end 0 has become 2 by now. This is also why
    // the wire is unlinked last: outside the list it would miss the renumbering.
    if (IsWireEndTerminal((*wire)->end0)) DeleteBussPinTerminal(buss, (*wire)->end0);
    LLRemoveOrFree((*buss)->wires, wire, nullptr, free);
}

namespace {

// The clean-up's removal of a wire from a buss's list (which names the buss as its owner).
void RemoveOwnedBussWire(WireList list, WireHandle wire) {
    RemoveWireFromBuss(static_cast<BussHandle>(GetWireListOwner(list, nullptr)), wire, true);
}

}  // namespace

void PurgeMissingBussPins(BussHandle buss, LinkListHeader* symbolList) {
    if (!buss) return;
    int32_t n = 0;
    // The index moves on only past a terminal that is kept. After a deletion the next terminal has
    // slid into place n, and stepping on would skip it. The count is read anew each time for the
    // same reason.
    while (n < (*buss)->terminalCount) {
        if (RetrieveSerializedSymbol(symbolList, BussTerminals(buss)[n].serial)) {
            ++n;
        } else {
            DeleteBussPinTerminal(buss, n);
        }
    }
}

// The range test lets callers pass a wire end word as it stands: a word with bits beyond the index
// mask is not a terminal number and gives false. A terminal whose symbol cannot be found gives
// false too.
bool IsNonPortBussTerminal(SheetRecord* sheet, BussHandle buss, int32_t n) {
    if (!sheet || n < 0 || n > kWireEndIndexMask) return false;
    SymbolRecord* symbol = GetBussPinSymbol(sheet->symbolList, buss, n);
    return symbol && !(symbol->flags & kSymbolFlagPort);
}

// Gives the terminal index that the segment leads to, or -1. The first segment belongs to end 0
// and the last to end 1: for a wire of three segments, 0 can answer with end 0, 2 with end 1, and
// 1 gives -1.
int32_t IsBussTerminalSegment(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                              int32_t segment, Point pt) {
    if (!wire) return -1;
    const int32_t segments = CountWireSegments(wire);
    const uint16_t e0 = (*wire)->end0, e1 = (*wire)->end1;
    // The point (-1, -1) stands for no point.
    const bool hasPoint = !(pt.v == -1 && pt.h == -1);
    // A single segment between two non-port symbols is the first and the last segment at once, so
    // the end nearer to the point decides. Without a point the tests below settle it in favour of
    // end 0.
    if (hasPoint && segments == 1 && IsNonPortBussTerminal(sheet, buss, e0) &&
        IsNonPortBussTerminal(sheet, buss, e1)) {
        const int32_t corner = GetClosestSegSide(wire, 0, pt, nullptr, nullptr);
        return corner == 0 ? e0 : e1;
    }
    if (segment == 0 && IsWireEndTerminal(e0))
        return IsNonPortBussTerminal(sheet, buss, e0) ? e0 : -1;
    if (segments > 0 && segment == segments - 1 && IsWireEndTerminal(e1))
        return IsNonPortBussTerminal(sheet, buss, e1) ? e1 : -1;
    return -1;
}

BussHandle GetConnectedBuss(LinkListHeader* bussList, const SymbolRecord* symbol, uint16_t node,
                            WireHandle* wire, uint16_t* index) {
    // The results are preset, so a caller that finds no buss reads a null wire and index 0xFFFF
    // and not leftovers.
    if (wire) *wire = nullptr;
    if (index) *index = 0xFFFF;
    if (!symbol) return nullptr;
    // The first buss in list order that has a terminal for this symbol and node wins; later busses
    // are not looked at.
    for (auto b = static_cast<BussHandle>(LLFirst(bussList)); b;
         b = static_cast<BussHandle>(LLGetNext(bussList, b))) {
        const int32_t count = (*b)->terminalCount;
        for (int32_t i = 0; i < count; ++i) {
            const BussTerminal& t = BussTerminals(b)[i];
            if (t.serial != symbol->serial || t.node != node) continue;
            if (index) *index = uint16_t(i);
            if (wire) *wire = FirstWireAtTerminal((*b)->wires, i);
            return b;
        }
    }
    return nullptr;
}

void CalcBussBounds(BussHandle buss) {
    if (!buss) return;
    const SheetNetScope scope(buss);
    for (WireHandle w = FirstWire((*buss)->wires); w; w = NextWire((*buss)->wires, w))
        CheckBussWireEnds(w);
    Rect bounds;
    CalcWireListBounds((*buss)->wires, &bounds);
    // The sheet is told only when the rectangle differs, so recalculating an unmoved buss does not
    // count as a change.
    if (!VXEqualRect(&(*buss)->bounds, &bounds)) NoteSheetNetChanged(buss);
    (*buss)->bounds = bounds;
}

// Terminals refer to symbols and hold no position, so turning the wires and taking the bounds
// again is enough.
void TransformBuss(BussHandle buss, Point centre, int32_t code) {
    if (!buss) return;
    TransformWireList((*buss)->wires, centre, code);
    CalcBussBounds(buss);
}

// The clean-up can remove wires, and it does so through RemoveOwnedBussWire so that their
// terminals go as well. The caller should go on with the returned reference wire and not with the
// one it passed in.
WireHandle CleanupBussWires(BussHandle buss, WireHandle referenceWire) {
    if (!buss) return referenceWire;
    for (WireHandle w = FirstWire((*buss)->wires); w; w = NextWire((*buss)->wires, w))
        CheckBussWireEnds(w);
    referenceWire = CleanupWireList((*buss)->wires, referenceWire, nullptr, RemoveOwnedBussWire);
    CalcBussBounds(buss);
    return referenceWire;
}

// Does nothing while the buss still has a wire. After it has acted, the handle is gone and must
// not be used again.
void PurgeEmptyBuss(BussHandle buss, LinkListHeader* bussList, LinkListHeader* textList,
                    LinkListHeader* discardTextList, Rect* rect) {
    if (!buss || FirstWire((*buss)->wires)) return;
    // The labels are moved to the discard list while the buss still exists, since they name it by
    // its owner word.
    TransferWireLabels(buss, kTextKindBuss, textList, discardTextList, nullptr, kTransferAllLabels,
                       rect);
    LLRemoveOrFree(bussList, buss, nullptr, false);
    DestroyBuss(buss);
}

// Makes each connected group of wires a buss of its own. The fragmentation test marks one group;
// the marked wires stay, the rest move to a new buss, and that buss is then tested in turn. With
// groups A, B and C the first round leaves A and moves B and C, and the second leaves B and moves
// C. If a new buss cannot be made, the remaining groups stay together.
void SplitBussGroups(BussHandle buss, LinkListHeader* bussList, BreakOutTable table,
                     LinkListHeader* symbolList, LinkListHeader* textList,
                     LinkListHeader* discardTextList, Rect* rect) {
    (void)symbolList;  // terminals are carried over by serial number
    if (!buss || !IsWireListFragmented((*buss)->wires, nullptr)) return;
    BussHandle current = buss;
    for (;;) {
        BussHandle split = CreateBuss(bussList);
        if (!split) break;
        (*split)->name = (*current)->name;
        // Labels are sorted out before any wire moves, while the marks still tell the groups
        // apart. Those on marked wires are taken out of the list, every label still in it is
        // handed to the new buss, and the ones set aside return with their old owner.
        if (textList) {
            std::vector<TextRecord*> aside;
            TextRecord* previous = nullptr;
            TextRecord* text = NextText(textList, nullptr);
            while (text) {
                TextRecord* next = NextText(textList, text);
                WireHandle on = IsLabelOf(text, current) ? GetWireFromWireLabel(text, nullptr) : nullptr;
                if (on && ((*on)->flags & kWireFlagMarked)) {
                    LLRemoveOrFree(textList, text, previous, false);
                    aside.push_back(text);
                } else {
                    // The predecessor is passed to the removal, so it may advance only over texts
                    // that stay in the list.
                    previous = text;
                }
                text = next;
            }
            ChangeTextReferences(textList, kTextKindBuss, BussOwnerWord(current),
                                 BussOwnerWord(split), nullptr);
            for (TextRecord* t : aside) LLPush(textList, t);
        }
        WireList wires = (*current)->wires;
        WireHandle w = FirstWire(wires);
        while (w) {
            // Fetched first, because the wire may leave this list in the body of the loop.
            WireHandle next = NextWire(wires, w);
            if (!((*w)->flags & kWireFlagMarked)) {
                uint16_t end0 = 0, end1 = 0;
                // The terminals have to be copied before the removal deletes them from the old
                // buss. The new end words are written after it, since the removal renumbers the
                // ends in the old buss's terms and would spoil them.
                CopyTerminalEnds(current, split, w, &end0, &end1);
                RemoveWireFromBuss(current, w, false);
                (*w)->end0 = end0;
                (*w)->end1 = end1;
                LLPush((*split)->wires, w);
                // Break-outs are tied to a buss wire by position alone, so the rows whose first
                // point lies on the moved wire are found by hit testing and pointed at the new
                // buss.
                ForEachBreakOutRow(table, [&](int32_t id, const BreakOutRow& row) {
                    if (row.buss == current && PointOnBussWire(w, row.first))
                        SetRowBuss(table, id, split);
                });
            }
            w = next;
        }
        CleanupBussWires(current, nullptr);
        if (!FirstWire((*current)->wires)) {
            // The rows are cut loose before the buss is purged; otherwise they would keep a handle
            // to freed memory.
            ChangeBreakoutReferences(table, current, nullptr);
            PurgeEmptyBuss(current, bussList, textList, discardTextList, rect);
        }
        current = split;
        if (!IsWireListFragmented((*current)->wires, nullptr)) break;
    }
    // The last buss in the chain left the loop without a clean-up, so it gets the same treatment
    // here.
    CleanupBussWires(current, nullptr);
    if (!FirstWire((*current)->wires)) {
        ChangeBreakoutReferences(table, current, nullptr);
        PurgeEmptyBuss(current, bussList, textList, discardTextList, rect);
    }
}

// Moves all wires, terminals and break-outs of one buss into the other and destroys the emptied
// one. The target keeps its own name and takes the other's only when it has none.
void CombineBusses(SheetRecord* sheet, BussHandle from, BussHandle to) {
    if (!sheet || !from || !to || from == to) return;
    if (!(*to)->name) (*to)->name = (*from)->name;
    ChangeBreakoutReferences(sheet->breakOutTable, from, to);
    Rect rect;
    VXSetEmptyRect(&rect);
    // Popping unlinks each wire without touching the terminals of the old buss, so their indexes
    // hold still for CopyTerminalEnds throughout the loop. The old terminals go with the record.
    while (auto wire = static_cast<WireHandle>(LLPop((*from)->wires, false))) {
        CheckBussWireEnds(wire);
        uint16_t end0 = 0, end1 = 0;
        CopyTerminalEnds(from, to, wire, &end0, &end1);
        (*wire)->end0 = end0;
        (*wire)->end1 = end1;
        IntegrateWire(wire, (*to)->wires, kIntegrateSpliceListEnds, sheet, &rect);
    }
    CleanupBussWires(to, nullptr);
    LLRemoveOrFree(sheet->bussList, from, nullptr, false);
    DestroyBuss(from);
    ChangeTextReferences(sheet->textList, kTextKindBuss, BussOwnerWord(from), BussOwnerWord(to),
                         nullptr);
    UpdateBussNameLabels(sheet, to, true);
}

// Brings two sorts of text in line with the buss name: the labels of the buss, and the texts of
// buss port symbols that are connected to it and have no name of their own. With quiet set, the
// view is not invalidated here.
void UpdateBussNameLabels(SheetRecord* sheet, BussHandle buss, bool quiet) {
    if (!sheet || !buss) return;
    char bussName[kStringSpecBufferSize];
    GetBussName(buss, sheet->stringBlock, bussName, sizeof bussName);
    Rect rect;
    VXSetEmptyRect(&rect);
    TextRecord* previous = nullptr;
    TextRecord* text = NextText(sheet->textList, nullptr);
    while (text) {
        TextRecord* next = NextText(sheet->textList, text);
        char wanted[kStringSpecBufferSize];
        bool concerned = false;
        if (IsLabelOf(text, buss)) {
            concerned = true;
            std::strcpy(wanted, bussName);
            int32_t segment = -1;
            if (WireHandle wire = GetWireFromWireLabel(text, &segment)) {
                // A label beside a segment that leads to a symbol pin shows that terminal's name,
                // which falls back to the buss name. The label's own position decides between the
                // ends of a one-segment wire.
                const int32_t terminal =
                    IsBussTerminalSegment(sheet, buss, wire, segment, text->position);
                if (terminal >= 0)
                    GetBussTerminalName(buss, terminal, sheet->stringBlock, wanted, sizeof wanted);
            }
        } else if (text->kind == kTextKindNetSymbol) {
            SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner));
            if (symbol && (symbol->flags & kSymbolFlagBussPort) && !symbol->kind.spec &&
                GetConnectedBuss(sheet->bussList, symbol, 0, nullptr, nullptr) == buss) {
                concerned = true;
                std::strcpy(wanted, bussName);
            }
        }
        if (!concerned) {
            previous = text;
            text = next;
            continue;
        }
        // A text that would become empty is removed from the list and freed; the predecessor stays
        // where it is, as the text is no longer there to follow.
        if (!wanted[0]) {
            if (quiet) {
                SetTextVisibility(text, true, false);
            } else {
                AddToUpdateRect(&rect, text->bounds);
            }
            LLRemoveOrFree(sheet->textList, text, previous, true);
            text = next;
            continue;
        }
        ReplaceLabelText(sheet, text, wanted, quiet, &rect);
        previous = text;
        text = next;
    }
    if (!quiet && sheet->window && !VXEmptyRect(&rect)) InvalSheetView(sheet, &rect);
}

// ---- Member ranges ----

int32_t GetNetNameRange(const char* name, char* base, int32_t* first, int32_t* count) {
    // Splits a name such as "D[7..0]" into base "D", first 0 and count 8, and returns 1. "D[3]"
    // gives first 3 and count 1, and ":" serves as well as "..". Without a well-formed range the
    // result is 0 with first and count 0, though the base still receives the text before the
    // bracket. What follows the closing bracket is not looked at.
    int32_t firstIndex = 0, n = 0;
    auto fail = [&]() {
        if (first) *first = 0;
        if (count) *count = 0;
        return 0;
    };
    if (first) *first = 0;
    if (count) *count = 0;
    char cut[kNetNameBaseLength + 1];
    StrNCpy(cut, sizeof cut, name ? name : "", kNetNameBaseLength);
    char* bracket = std::strchr(cut, '[');
    if (!bracket) {
        if (base) std::memcpy(base, cut, std::strlen(cut) + 1);
        return 0;
    }
    // Taken before the base is trimmed, because trimming may shift the text in the local copy
    // while the offset has to fit the full name.
    const auto offset = size_t(bracket - cut);
    *bracket = 0;
    TrimSpacesC(cut);
    if (base) std::memcpy(base, cut, std::strlen(cut) + 1);
    // Reading goes on in the caller's name and not in the shortened copy, so a range that runs
    // past the base length limit is still read whole.
    const char* p = name + offset + 1;
    auto skipSpaces = [&p]() {
        while (*p == ' ') ++p;
    };
    // A bound of 0..9999; -1 for anything else.
    auto bound = [&p]() -> int32_t {
        if (*p < '0' || *p > '9') return -1;
        int32_t value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            // Tested after each digit, so a long run of digits is refused before the value could
            // overflow.
            if (value > kNetRangeLimit) return -1;
        }
        return value;
    };
    skipSpaces();
    firstIndex = bound();
    if (firstIndex < 0) return fail();
    n = 1;
    skipSpaces();
    if (*p == ']') {
        if (first) *first = firstIndex;
        if (count) *count = n;
        return 1;
    }
    if (p[0] == '.' && p[1] == '.') {
        p += 2;
    } else if (*p == ':') {
        ++p;
    } else {
        return fail();
    }
    skipSpaces();
    int32_t second = bound();
    if (second < 0) return fail();
    // A descending range names the same members as an ascending one: "[7:0]" and "[0:7]" both give
    // first 0 and count 8.
    if (second < firstIndex) std::swap(firstIndex, second);
    n = second - firstIndex + 1;
    skipSpaces();
    if (*p != ']') return fail();
    if (first) *first = firstIndex;
    if (count) *count = n;
    return 1;
}

namespace {

// The collection carries its string block as its reference value, which lets the compare procedure
// reach the names and the destroyer free them.
StringBlock CollectionBlock(BusMembersCollection collection) {
    return reinterpret_cast<StringBlock>(uintptr_t(DAGetRefCon(collection)));
}

// The spec that stands, in a search key, for the name being looked up (not yet in the block).
constexpr StringSpec kPendingMember = 0xFFFFFFFF;
// The compare procedure receives only entries, so the text being looked up reaches it through this
// variable. It is set just for the search in CollectOneBusMember, and kPendingMember has no
// meaning outside that time.
const char* gPendingMemberName = nullptr;

// A member's name: the pending name, or the text of its spec.
const char* MemberName(StringSpec spec, StringBlock block, char* buffer) {
    if (spec == kPendingMember) return gPendingMemberName ? gPendingMemberName : "";
    ExtractStringSpec(spec, block, buffer, kStringSpecBufferSize);
    return buffer;
}

}  // namespace

// Sorts entries by the text of their names. Two different specs with equal text compare as equal,
// which is what makes a repeated name a duplicate in this unique, sorted array.
int CompareBusMembersProc(DAHeader** collection, const void* a, const void* b) {
    BusMemberEntry ea, eb;
    std::memcpy(&ea, a, sizeof ea);
    std::memcpy(&eb, b, sizeof eb);
    if (ea.name == eb.name) return 0;
    char na[kStringSpecBufferSize], nb[kStringSpecBufferSize];
    StringBlock block = CollectionBlock(collection);
    return StrCmpAlphaNumeric(MemberName(ea.name, block, na), MemberName(eb.name, block, nb), false);
}

// Adds a name, or adds the source bits to the entry that already has it: a member found on a port
// and again on a break-out ends up once with both bits. The block must be the one the collection
// carries, as comparisons read the names from there.
void CollectOneBusMember(const char* name, uint8_t source, BusMembersCollection collection,
                         StringBlock block) {
    if (!collection || !name || !*name) return;
    // Look the name up before it is stored, so that repeated names cost nothing.
    BusMemberEntry key{kPendingMember, source, 0};
    gPendingMemberName = name;
    const int32_t found = DASearch(collection, -1, &key, 0);
    gPendingMemberName = nullptr;
    if (!(uint32_t(found) & kDANotFound)) {
        BusMemberEntry existing;
        DAGet(collection, found, &existing);
        existing.source = uint8_t(existing.source | source);
        DAPut(collection, found, &existing);
        return;
    }
    // The limit is tested after the lookup, so a full collection still gathers further sources for
    // the names it has.
    if (DACount(collection) >= kBusMembersLimit) return;
    const StringSpec spec = AppendStringBlock(block, name, uint32_t(std::strlen(name)), nullptr);
    if (!spec) return;
    const BusMemberEntry entry{spec, source, 0};
    DAAdd(collection, &entry);
}

// Expands a range into its members: "A[2..4]" adds A2, A3 and A4. A name without a range adds
// nothing.
void CollectRangeMembers(const char* name, uint8_t source, BusMembersCollection collection,
                         StringBlock block) {
    char base[kNetNameBaseLength + 1];
    int32_t first = 0, count = 0;
    if (!GetNetNameRange(name, base, &first, &count)) return;
    for (int32_t i = 0; i < count && DACount(collection) < kBusMembersLimit; ++i) {
        char member[kBusMemberNameSize];
        std::snprintf(member, sizeof member, "%s%d", base, first + i);
        CollectOneBusMember(member, source, collection, block);
    }
}

// Gathers member names from the terminals, the buss name and the signals on its break-outs. A
// given bussName stands in for the stored one. The caller owns the result and frees it with
// DestroyBusMembersCollection; null means that there are no members or that memory failed.
BusMembersCollection CollectBusMemberInfo(SheetRecord* sheet, BussHandle buss, const char* bussName) {
    if (!sheet || !buss) return nullptr;
    StringBlock block = CreateStringBlock(gGenPool, 256);
    if (!block) return nullptr;
    BusMembersCollection collection =
        DACreate(gGenPool, sizeof(BusMemberEntry), 0, kDAUnique | kDASorted | kDACompareEx);
    if (!collection) {
        DestroyStringBlock(block);
        return nullptr;
    }
    // Must be in place before the first member is added, because every comparison reads the names
    // through it.
    DASetRefCon(collection, uint64_t(uintptr_t(block)));
    DASetCompareProcEx(collection, CompareBusMembersProc);
    char name[kStringSpecBufferSize];
    bool portShowedBussName = false;
    for (int32_t i = 0; i < (*buss)->terminalCount; ++i) {
        const BussTerminal t = BussTerminals(buss)[i];
        SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, t.serial);
        if (symbol && (symbol->flags & kSymbolFlagBussPort)) {
            const bool showsBussName = GetPortSymbolOwnName(sheet, symbol, name, sizeof name) != 0;
            if (showsBussName) {
                // Several ports may show the name of the buss; its range is expanded for the first
                // of them and skipped for the others.
                if (portShowedBussName) continue;
                portShowedBussName = true;
                if (bussName) std::snprintf(name, sizeof name, "%s", bussName);
                else GetBussName(buss, sheet->stringBlock, name, sizeof name);
            }
            CollectRangeMembers(name, kMemberFromPort, collection, block);
        } else if (t.name) {
            ExtractStringSpec(t.name, sheet->stringBlock, name, sizeof name);
            CollectRangeMembers(name, kMemberFromTerminal, collection, block);
        }
    }
    // The buss name is expanded here only when no port has already contributed it, so its members
    // count as coming from the port where there is one.
    if ((*buss)->terminalCount == 0 || !portShowedBussName) {
        if (bussName) std::snprintf(name, sizeof name, "%s", bussName);
        else GetBussName(buss, sheet->stringBlock, name, sizeof name);
        CollectRangeMembers(name, kMemberFromBussName, collection, block);
    }
    // A signal's name goes in as it is, without range expansion, since a break-out carries one
    // member.
    ForEachBreakOutRow(sheet->breakOutTable, [&](int32_t id, const BreakOutRow& row) {
        if (row.buss != buss) return;
        SignalHandle signal = nullptr;
        if (!GetBreakOutWire(sheet->signalList, id, &signal, nullptr) || !signal) return;
        GetSignalName(signal, sheet->stringBlock, name, sizeof name);
        CollectOneBusMember(name, kMemberFromBreakOut, collection, block);
    });
    if (DACount(collection) == 0) {
        DestroyBusMembersCollection(collection);
        return nullptr;
    }
    return collection;
}

int32_t CountBusMembers(BusMembersCollection collection) { return DACount(collection); }

// Returns the source bits of member i, or -1 when there is no such entry. A buffer needs room for
// kBusMemberNameSize bytes and is emptied first, so it holds a valid text in either case.
int32_t GetCollectedBusMemberInfo(BusMembersCollection collection, int32_t i, char* buffer) {
    BusMemberEntry entry;
    if (buffer) buffer[0] = 0;
    if (!collection || !DAGet(collection, i, &entry)) return -1;
    if (buffer) ExtractStringSpec(entry.name, CollectionBlock(collection), buffer, kBusMemberNameSize);
    return entry.source;
}

void DestroyBusMembersCollection(BusMembersCollection collection) {
    if (!collection) return;
    // The block is freed first because its handle can be read only while the collection still
    // exists.
    DestroyStringBlock(CollectionBlock(collection));
    DADispose(collection);
}

// ---- Break-outs ----

BreakOutTable CreateBreakOutTable() { return DACreate(gGenPool, sizeof(BreakOutRow), 0, 0); }

void DestroyBreakOutTable(BreakOutTable table) {
    if (table) DADispose(table);
}

int32_t AddBussBreakout(BreakOutTable table, BussHandle buss, Point first, Point second) {
    if (!table) return -1;
    const BreakOutRow row{first, second, buss, 0};
    const int32_t id = DAAdd(table, &row);
    // Signal wire ends hold the row id in their index bits, so a larger id could not be referred
    // to and is reported as -1.
    return id <= kWireEndIndexMask ? id : -1;
}

bool BussLineHasBreakOuts(BreakOutTable table, BussHandle buss, WireHandle wire) {
    bool found = false;
    ForEachBreakOutRow(table, [&](int32_t, const BreakOutRow& row) {
        if (!found && row.buss == buss && PointOnBussWire(wire, row.first)) found = true;
    });
    return found;
}

// Tells whether removing this wire would leave a break-out without a line. The wire is taken out
// of the list for the test, so that the hit test sees just the other wires; a row on this wire
// that hits none of them is exclusive.
bool BussLineHasExclusiveBreakOuts(BreakOutTable table, BussHandle buss, WireHandle wire) {
    if (!buss || !wire) return false;
    WireList list = (*buss)->wires;
    // The place is kept so that the wire returns to the same position; code between removal and
    // insertion must not leave the function.
    const int32_t position = LLGetLinkPosition(list, wire);
    if (position < 0) return false;
    LLRemoveOrFree(list, wire, nullptr, false);
    bool found = false;
    ForEachBreakOutRow(table, [&](int32_t, const BreakOutRow& row) {
        if (found || row.buss != buss || !PointOnBussWire(wire, row.first)) return;
        int32_t segment = -1;
        if (!HitTestWireList(list, row.first, 0, true, &segment, nullptr)) found = true;
    });
    LLInsertAt(list, position, wire);
    return found;
}

// Finds the wire and segment under a break-out's first point. A negative horizontal accepts any
// direction, 0 asks for a segment that is not horizontal and other values for a horizontal one. If
// no hit has the wanted direction, the last one found is returned. With no hit at all the result
// is null and *segment is left as it was.
WireHandle GetBussLineSegWithBreakOut(BreakOutTable table, int32_t rowId, int32_t horizontal,
                                      bool markedOnly, int32_t* segment) {
    BreakOutRow row;
    if (!GetBreakOutRow(table, rowId, &row) || !row.buss) return nullptr;
    WireList list = (*row.buss)->wires;
    WireHandle remembered = nullptr;
    int32_t rememberedSegment = -1;
    const Point pt = row.first;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        if (markedOnly && !((*w)->flags & kWireFlagMarked)) continue;
        if (!VXPtInRect(pt, &(*w)->bounds)) continue;
        const int32_t seg = HitTestOneWire(w, pt, 0, false, nullptr);
        if (seg < 0) continue;
        if (segment) *segment = seg;
        if (horizontal < 0) return w;
        const bool isHorizontal = IsOrientHorizontal(GetWireSegOrient(w, seg, false));
        if (isHorizontal == (horizontal != 0)) return w;
        // At a corner the point belongs to two segments and the hit test names one of them. The
        // next segment is tried as well when it starts exactly at the point.
        Point next[2];
        if (GetWireSegment(w, seg + 1, next) && next[0].v == pt.v && next[0].h == pt.h) {
            const int32_t code = CalcLineOrient(next[0], next[1]);
            if ((IsOrientHorizontal(code) || IsOrientVertical(code)) &&
                IsOrientHorizontal(code) == (horizontal != 0)) {
                if (segment) *segment = seg + 1;
                return w;
            }
        }
        remembered = w;
        rememberedSegment = seg;
    }
    if (remembered && segment) *segment = rememberedSegment;
    return remembered;
}

// Compacting gives rows new ids, so each break-out end of the signal wires has to be rewritten
// from the map. A row that moved from 5 to 3 turns an end with index 5 into one with index 3, the
// break-out bits staying set.
void CompactBreakOutTable(BreakOutTable table, LinkListHeader* signalList) {
    if (!table) return;
    DAArray map = DACompact(table, true);
    if (!map) return;
    for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(signalList, s))) {
        for (WireHandle w = FirstWire((*s)->wires); w; w = NextWire((*s)->wires, w)) {
            for (uint16_t* end : {&(*w)->end0, &(*w)->end1}) {
                if (!IsWireEndBreakOut(*end)) continue;
                const int32_t moved = DAMapOldId(map, *end & kWireEndIndexMask);
                *end = uint16_t(kWireEndBreakOut | (moved & kWireEndIndexMask));
            }
        }
    }
    DADispose(map);
}

// Marks and sweeps: rows named by a signal wire end get the in-use flag, then rows without it are
// removed and the flag is cleared on the others. The flag is thus clear again between calls, which
// the next call relies on.
void PurgeUnusedBreakOuts(BreakOutTable table, LinkListHeader* signalList) {
    if (!table) return;
    for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(signalList, s))) {
        for (WireHandle w = FirstWire((*s)->wires); w; w = NextWire((*s)->wires, w)) {
            for (uint16_t end : {(*w)->end0, (*w)->end1}) {
                BreakOutRow row;
                if (!IsWireEndBreakOut(end) || !GetBreakOutRow(table, end & kWireEndIndexMask, &row))
                    continue;
                row.flags |= kBreakOutInUse;
                DAPut(table, end & kWireEndIndexMask, &row);
            }
        }
    }
    // Ids are collected first and removed afterwards, so the table does not lose rows while it is
    // being walked.
    std::vector<int32_t> unused;
    ForEachBreakOutRow(table, [&](int32_t id, const BreakOutRow& row) {
        if (row.flags & kBreakOutInUse) {
            BreakOutRow cleared = row;
            cleared.flags &= uint16_t(~kBreakOutInUse);
            DAPut(table, id, &cleared);
        } else {
            unused.push_back(id);
        }
    });
    for (int32_t id : unused) DARemove(table, id);
}

void OffsetBreakOutTable(BreakOutTable table, int16_t dh, int16_t dv) {
    ForEachBreakOutRow(table, [&](int32_t id, const BreakOutRow& row) {
        BreakOutRow moved = row;
        VXOffsetPoints(&moved.first, 1, dh, dv);
        VXOffsetPoints(&moved.second, 1, dh, dv);
        DAPut(table, id, &moved);
    });
}

// A null new buss is allowed and leaves the rows without a buss; GetBussLineSegWithBreakOut gives
// null for such rows.
void ChangeBreakoutReferences(BreakOutTable table, BussHandle oldBuss, BussHandle newBuss) {
    ForEachBreakOutRow(table, [&](int32_t id, const BreakOutRow& row) {
        if (row.buss == oldBuss) SetRowBuss(table, id, newBuss);
    });
}

// ---- Labels ----

TextRecord* CreateBussWireLabel(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                                int32_t segment, bool place) {
    if (!sheet || !buss) return nullptr;
    char name[kStringSpecBufferSize];
    const int32_t terminal =
        wire ? IsBussTerminalSegment(sheet, buss, wire, segment, gMinusOnePoint) : -1;
    // The terminal's name is used only on a wire of several segments; a single segment gets the
    // buss name.
    if (terminal >= 0 && CountWireSegments(wire) > 1) {
        GetBussTerminalName(buss, terminal, sheet->stringBlock, name, sizeof name);
    } else {
        GetBussName(buss, sheet->stringBlock, name, sizeof name);
    }
    if (!name[0]) return nullptr;
    TextRecord* label = CreateDrawingText(sheet, kTextKindBuss, 0, Point{0, 0}, name);
    if (!label) return nullptr;
    label->owner = BussOwnerWord(buss);
    // Without placing, the label stays at the origin and the caller has to position it, as
    // ShowBussWireSegLabel does.
    if (place && wire) AutoPositionBussLabel(sheet, wire, segment, gMinusOnePoint, label);
    return label;
}

// A label is not tied to a segment by any reference: the first one of this buss whose bounds
// overlap the segment's label rectangle is taken as its label.
TextRecord* GetBussWireSegLabel(BussHandle buss, WireHandle wire, int32_t segment,
                                LinkListHeader* textList) {
    Rect r;
    if (!buss || !SegmentLabelRect(wire, segment, &r)) return nullptr;
    for (TextRecord* text = NextText(textList, nullptr); text; text = NextText(textList, text))
        if (IsLabelOf(text, buss) && VXRectsOverlap(&text->bounds, &r)) return text;
    return nullptr;
}

TextRecord* ShowBussWireSegLabel(SheetRecord* sheet, BussHandle buss, WireHandle wire,
                                 int32_t segment, Point pt) {
    Rect r;
    if (!sheet || !SegmentLabelRect(wire, segment, &r)) return nullptr;
    TextRecord* label = GetBussWireSegLabel(buss, wire, segment, sheet->textList);
    if (!label) {
        label = CreateBussWireLabel(sheet, buss, wire, segment, false);
        if (!label) return nullptr;
        // Set only on a label made here, so one that was already there keeps its flags.
        label->flags |= kLabelFlagShown;
    }
    // Copied before the move, because both the old and the new place have to be redrawn.
    const Rect before = label->bounds;
    AutoPositionBussLabel(sheet, wire, segment, pt, label);
    InvalSheetView(sheet, &before);
    InvalSheetView(sheet, &label->bounds);
    return label;
}

void AutoPositionBussLabel(SheetRecord* sheet, WireHandle wire, int32_t segment, Point pt,
                           TextRecord* label) {
    const int32_t segments = CountWireSegments(wire);
    if (!label || segments == 0) return;
    // A segment number out of range, negative ones included, means the last segment.
    if (segment < 0 || segment >= segments) segment = segments - 1;
    const int32_t offsets[4] = {-2, 1, 1, -2};
    PositionLabelAlongSegment(sheet, wire, segment, pt, label, offsets);
}

// ---- Selection and hit testing ----

// A buss line is hit this many screen pixels either side of its line (its thick pen adds one
// unit), at every zoom.
constexpr int32_t kBussWireHitPixels = 2;

int32_t CalcDefaultBussWireHitTestSlop(const SheetRecord* sheet) {
    return WireHitSlopForZoom(sheet ? sheet->viewScale : 100, kBussWireHitPixels);
}

// ---- Break-out naming sequence ----

void ClearBreakoutSequence(SheetRecord* sheet) {
    if (!sheet) return;
    sheet->breakoutSequenceBuss = nullptr;
    sheet->breakoutSequenceName[0] = 0;
}

void SetBreakoutSequence(SheetRecord* sheet, BussHandle buss, const char* name) {
    if (!sheet) return;
    sheet->breakoutSequenceBuss = buss;
    StrNCpy(sheet->breakoutSequenceName, sizeof sheet->breakoutSequenceName, name ? name : "",
            int16_t(kStringSpecMaxLength));
}

// Steps the remembered name to its next number and returns 1: "D07" gives "D08" and "D99" gives
// "D100". Another buss, an empty name, a name without a trailing number or a result that is too
// long ends the sequence and returns 0 with an empty buffer.
int32_t AdvanceBreakoutSequenceName(SheetRecord* sheet, BussHandle buss, char* buffer,
                                    int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!sheet) return 0;
    const char* last = sheet->breakoutSequenceName;
    int32_t digitsStart = 0;
    const int32_t number = buss && buss == sheet->breakoutSequenceBuss && last[0]
                               ? GetTrailingNumber(last, 0, &digitsStart)
                               : -1;
    char next[kStringSpecBufferSize + 16];
    int written = -1;
    // The largest number is left out because adding one to it would overflow.
    if (number >= 0 && number < INT32_MAX) {
        const auto digits = int32_t(std::strlen(last)) - digitsStart;
        // The old digit count is used as the minimum width, which keeps leading zeros: for "D07"
        // the prefix is one character and the width two.
        written = std::snprintf(next, sizeof next, "%.*s%0*d", int(digitsStart), last, int(digits),
                                int(number + 1));
    }
    // The count covers the complete name, so one beyond the string limit ends the sequence and is
    // not cut to a wrong number.
    if (written <= 0 || written > int(kStringSpecMaxLength)) {
        ClearBreakoutSequence(sheet);
        return 0;
    }
    std::memcpy(sheet->breakoutSequenceName, next, size_t(written) + 1);
    // The caller's copy may be shortened to its buffer, while the sheet keeps the full name for
    // the next step.
    if (buffer && size > 0)
        StrNCpy(buffer, size_t(size), next, int16_t(std::min<int32_t>(size - 1, INT16_MAX)));
    return 1;
}

}  // namespace plexa
