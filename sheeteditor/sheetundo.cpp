// Sheet undo: collection, commit, replay and the menu text.
#include "sheeteditor/sheetundo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "foundation/assert.h"
#include "foundation/da.h"
#include "foundation/geometry.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/pointerindex.h"
#include "foundation/prefixcounts.h"
#include "files/sheetstore.h"
#include "model/annotation.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/sheetselected.h"
#include "model/sheetindex.h"
#include "model/signalindex.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/cliprecord.h"
#include "sheeteditor/sheettoolids.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// The command being handled: the number moves on once the run loop is free again after a change
// was reported, so that the changes and the collection of one command share it.
uint32_t gUndoCommand = 1;
bool gUndoCommandEndPosted = false;

void EndUndoCommand(void*) {
    gUndoCommandEndPosted = false;
    ++gUndoCommand;
}

uint32_t CurrentUndoCommand() {
    if (!gUndoCommandEndPosted) {
        // Without a deferred end the change counts as a command of its own, which no collection
        // shares: the modified mark then stays where it would have gone.
        if (VXPostDeferredAction(EndUndoCommand, nullptr, 0) == 0) return gUndoCommand++;
        gUndoCommandEndPosted = true;
    }
    return gUndoCommand;
}

// The modified marks: what differs from the sheet's file.
constexpr uint8_t kUndoMarks = kSheetModifiedContent | kSheetModifiedDrawing;

bool SheetUnmodified(const SheetRecord* sheet) { return !(sheet->modifiedFlags & kUndoMarks); }

// The sub-kinds of the custom operations: the sheet's next serial number, what came with added
// symbols, the selection given back.
constexpr int32_t kUndoCustomNextSerial = 0, kUndoCustomAddedSymbols = 1, kUndoCustomSelection = 3;
// The selector of an item-string operation on a text.
constexpr int32_t kItemStringText = 1;
// The reasons of SetSheetModifiedStatus that a replay reports: the sheet is as saved; its
// content changed.
constexpr int32_t kUndoReasonSaved = 0x02, kUndoReasonChanged = 0x01, kUndoReasonDrawing = 0x08;

constexpr const char* kActionNames[] = {"",       "Move",   "Transformation", "Wire Change",
                                        "Reshape", "Zoom",  "Cut",            "Delete",
                                        "Resize",  "Paste", "Duplicate",      "Signal Modification",
                                        "Creation"};
constexpr int32_t kLastActionKind = kUndoActionCreation;

LinkListHeader* ItemList(SheetRecord* sheet, int32_t itemKind) {
    switch (itemKind) {
    case kUndoItemSymbol: return sheet->symbolList;
    case kUndoItemText: return sheet->textList;
    case kUndoItemSignal: return sheet->signalList;
    case kUndoItemBuss: return sheet->bussList;
    case kUndoItemElement: return sheet->elementList;
    case kUndoItemFrame: return sheet->textFrameList;
    default: return nullptr;
    }
}

WireList NetWires(int32_t itemKind, void* item) {
    if (itemKind == kUndoItemSignal) return (*static_cast<SignalHandle>(item))->wires;
    if (itemKind == kUndoItemBuss) return (*static_cast<BussHandle>(item))->wires;
    return nullptr;
}

void SaveWireSelection(WireList wires, std::vector<uint16_t>* out) {
    out->clear();
    for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
        out->push_back(uint16_t((*w)->flags & kWireFlagSelected));
}

void RestoreWireSelection(WireList wires, const std::vector<uint16_t>& saved) {
    size_t i = 0;
    for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w), ++i) {
        const uint16_t bit = i < saved.size() ? saved[i] : 0;
        (*w)->flags = uint16_t(((*w)->flags & ~kWireFlagSelected) | bit);
    }
}

void ClearWireListHilites(WireList wires) {
    for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
        (*w)->flags = uint16_t((*w)->flags & ~kWireFlagSelected);
}

// The selection bit of a symbol, text, element or frame (0 or 1).
uint8_t SelectionBit(int32_t itemKind, void* item) {
    switch (itemKind) {
    case kUndoItemSymbol: return (static_cast<SymbolRecord*>(item)->flags & kSymbolFlagSelected) ? 1 : 0;
    case kUndoItemText: return (static_cast<TextRecord*>(item)->flags & kTextFlagSelected) ? 1 : 0;
    case kUndoItemElement: return (static_cast<ElementRecord*>(item)->flags & kElementSelected) ? 1 : 0;
    case kUndoItemFrame: return ((*static_cast<TextFrameHandle>(item))->flags & kFrameFlagSelected) ? 1 : 0;
    default: return 0;
    }
}

void SetSelectionBit(int32_t itemKind, void* item, bool on) {
    switch (itemKind) {
    case kUndoItemSymbol: {
        auto* s = static_cast<SymbolRecord*>(item);
        s->flags = on ? (s->flags | kSymbolFlagSelected) : (s->flags & ~kSymbolFlagSelected);
        break;
    }
    case kUndoItemText: {
        auto* t = static_cast<TextRecord*>(item);
        t->flags = uint16_t(on ? (t->flags | kTextFlagSelected) : (t->flags & ~kTextFlagSelected));
        break;
    }
    case kUndoItemElement: {
        auto* e = static_cast<ElementRecord*>(item);
        e->flags = uint16_t(on ? (e->flags | kElementSelected) : (e->flags & ~kElementSelected));
        break;
    }
    case kUndoItemFrame: {
        TextFrameRecord* f = *static_cast<TextFrameHandle>(item);
        f->flags = uint16_t(on ? (f->flags | kFrameFlagSelected) : (f->flags & ~kFrameFlagSelected));
        break;
    }
    default: break;
    }
}

void SaveSelection(UndoOp* op) {
    if (op->itemKind == kUndoItemSignal || op->itemKind == kUndoItemBuss)
        SaveWireSelection(NetWires(op->itemKind, op->item), &op->wireHilites);
    else op->savedSelection = SelectionBit(op->itemKind, op->item);
}

void RestoreSelection(const UndoOp& op) {
    if (op.itemKind == kUndoItemSignal || op.itemKind == kUndoItemBuss)
        RestoreWireSelection(NetWires(op.itemKind, op.item), op.wireHilites);
    else SetSelectionBit(op.itemKind, op.item, op.savedSelection != 0);
}

// Undo of added symbols gives the sheet back its next serial number (data: the number to restore).
void SwapNextSerial(void* owner, uint16_t ownerKind, UndoOp* op, int32_t discard) {
    if (discard || ownerKind != kUndoOwnerSheet) return;
    auto* sheet = static_cast<SheetRecord*>(owner);
    const uint32_t current = sheet->stored.nextSerial;
    sheet->stored.nextSerial = uint32_t(op->data);
    op->data = current;
}

// Replayed after the symbols' own operations on undo (they are out by then), before them on redo.
void ReplayAddedSymbols(void* owner, uint16_t ownerKind, UndoOp* op, int32_t discard) {
    auto* added = reinterpret_cast<AddedSymbolsUndo*>(op->data);
    if (discard) {
        if (added && added->undone)
            for (ComponentRecord* c : added->components) FreeComponent(c);
        delete added;
        op->data = 0;
        return;
    }
    if (ownerKind != kUndoOwnerSheet || !added) return;
    auto* sheet = static_cast<SheetRecord*>(owner);
    std::vector<ComponentRecord*>& components = added->components;
    if (!added->undone) {
        // Each goes back where it was: taken out last first, put back first first.
        added->positions.assign(components.size(), 0);
        for (size_t i = components.size(); i-- > 0;) {
            added->positions[i] = std::max(0, LLGetLinkPosition(sheet->componentList, components[i]));
            LLRemoveOrFree(sheet->componentList, components[i], nullptr, false);
        }
        (void)PurgeMissingSymbolsFromAnnotMap(sheet, sheet->annotationMap);  // true when any went
    } else {
        for (size_t i = 0; i < components.size(); ++i)
            LLInsertAt(sheet->componentList, i < added->positions.size() ? added->positions[i] : 0, components[i]);
        for (const auto& d : added->designators)
            (void)SetSymbolAnnotation(sheet, d.serial, d.text.c_str(), d.slot);  // false when unchanged
    }
    added->undone = !added->undone;
}

bool gSymbolFreed = false;

void FreeUndoOpDataItem(SheetRecord* sheet, int32_t itemKind, void* item) {
    if (!item) return;
    switch (itemKind) {
    case kUndoItemSymbol:
        DestroySymbol(static_cast<SymbolRecord*>(item));
        gSymbolFreed = true;
        break;
    case kUndoItemText: MemFreePtr(static_cast<Ptr>(item)); break;
    case kUndoItemSignal: DestroySignal(static_cast<SignalHandle>(item)); break;
    case kUndoItemBuss: DestroyBuss(static_cast<BussHandle>(item)); break;
    case kUndoItemBreakOutTable: DestroyBreakOutTable(static_cast<BreakOutTable>(item)); break;
    case kUndoItemElement: DestroyElement(static_cast<ElementRecord*>(item), sheet ? sheet->imageList : nullptr); break;
    case kUndoItemFrame: DestroyTextFrame(static_cast<TextFrameHandle>(item)); break;
    default: break;
    }
}

void FreeOneUndoOp(UndoRecord* record, UndoOp* op) {
    auto* sheet = record->ownerKind == kUndoOwnerSheet ? static_cast<SheetRecord*>(record->owner) : nullptr;
    switch (op->opKind) {
    case kUndoOpSwap: FreeUndoOpDataItem(sheet, op->itemKind, op->stored); break;
    case kUndoOpExistence:
        if (!op->present) FreeUndoOpDataItem(sheet, op->itemKind, op->item);
        break;
    case kUndoOpBreakOutTable: DestroyBreakOutTable(static_cast<BreakOutTable>(op->stored)); break;
    case kUndoOpCustom:
        if (op->proc) op->proc(record->owner, record->ownerKind, op, 1);
        break;
    default: break;
    }
    op->item = op->stored = nullptr;
}

void FreeUndoRecord(UndoRecord* record) {
    for (auto it = record->ops.rbegin(); it != record->ops.rend(); ++it) FreeOneUndoOp(record, &*it);
    record->ops.clear();
    record->swapped.clear();
    record->swapsSeen = 0;
    record->actionKind = kUndoActionNone;
    record->redo = 0;
    record->clipId = 0;
}

UndoOp* NewOp(SheetRecord* sheet, uint8_t opKind, int32_t itemKind, void* item) {
    CheckSheetUndo(sheet);
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state || state->collecting.actionKind == kUndoActionNone) return nullptr;
    UndoOp& op = state->collecting.ops.emplace_back();
    op.opKind = opKind;
    op.itemKind = uint8_t(itemKind);
    op.item = item;
    return &op;
}

void MoveItem(SheetRecord* sheet, UndoOp* op) {
    void* item = op->item;
    if (op->transform == 0) {
        op->point.h = int16_t(-op->point.h);
        op->point.v = int16_t(-op->point.v);
        const int16_t dh = op->point.h, dv = op->point.v;
        switch (op->itemKind) {
        case kUndoItemSymbol: {
            auto* s = static_cast<SymbolRecord*>(item);
            s->position.h = int16_t(s->position.h + dh);
            s->position.v = int16_t(s->position.v + dv);
            NoteSheetItemPlaces();
            break;
        }
        case kUndoItemText: OffsetTextElement(static_cast<TextRecord*>(item), dh, dv); break;
        case kUndoItemSignal:
        case kUndoItemBuss: {
            WireList wires = NetWires(op->itemKind, item);
            for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w)) OffsetWire(w, dh, dv);
            if (op->itemKind == kUndoItemSignal) {
                InvalidateSignalJunctions(static_cast<SignalHandle>(item));
                CalcSignalBounds(static_cast<SignalHandle>(item));
            } else {
                CalcBussBounds(static_cast<BussHandle>(item));
            }
            break;
        }
        case kUndoItemBreakOutRow: {
            const auto row = int32_t(reinterpret_cast<intptr_t>(item));
            if (auto* r = reinterpret_cast<BreakOutRow*>(DAGetAddress(sheet->breakOutTable, row, false))) {
                r->first.h = int16_t(r->first.h + dh), r->first.v = int16_t(r->first.v + dv);
                r->second.h = int16_t(r->second.h + dh), r->second.v = int16_t(r->second.v + dv);
            }
            break;
        }
        case kUndoItemElement: OffsetElement(static_cast<ElementRecord*>(item), Point{dv, dh}); break;
        case kUndoItemFrame: OffsetTextFrame(static_cast<TextFrameHandle>(item), dh, dv); break;
        default: break;
        }
    } else {
        op->transform = int16_t(VXInverseTransformation(op->transform));
        const Point centre = op->point;
        switch (op->itemKind) {
        case kUndoItemSymbol: TransformSymbolInstance(static_cast<SymbolRecord*>(item), centre, op->transform); break;
        case kUndoItemText:
            TransformTextElement(static_cast<TextRecord*>(item), sheet->window, sheet->stringBlock, centre, op->transform);
            break;
        case kUndoItemSignal:
            TransformSignal(static_cast<SignalHandle>(item), centre, op->transform);
            RestoreWireSelection(NetWires(op->itemKind, item), op->wireHilites);
            break;
        case kUndoItemBuss:
            TransformBuss(static_cast<BussHandle>(item), centre, op->transform);
            ClearWireListHilites(NetWires(op->itemKind, item));
            break;
        case kUndoItemBreakOutRow: {
            const auto row = int32_t(reinterpret_cast<intptr_t>(item));
            if (auto* r = reinterpret_cast<BreakOutRow*>(DAGetAddress(sheet->breakOutTable, row, false))) {
                TransformPointArray(&r->first, 1, centre, op->transform);
                TransformPointArray(&r->second, 1, centre, op->transform);
            }
            break;
        }
        case kUndoItemFrame: TransformTextFrame(static_cast<TextFrameHandle>(item), sheet->window, centre, op->transform); break;
        default: break;
        }
    }
    if (op->savedSelection && op->itemKind != kUndoItemSignal && op->itemKind != kUndoItemBuss)
        SetSelectionBit(op->itemKind, item, true);
}

// Points the sheet's texts (and the other text operations of the record) owned by from at to.
void RepointTexts(SheetRecord* sheet, UndoRecord* record, int64_t from, int64_t to) {
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t;
         t = static_cast<TextRecord*>(LLGetNext(sheet->textList, t)))
        if ((t->kind == kTextKindSignal || t->kind == kTextKindBuss) && t->owner == from) t->owner = to;
    for (UndoOp& op : record->ops) {
        if (op.itemKind != kUndoItemText || !op.item) continue;
        auto* t = static_cast<TextRecord*>(op.item);
        if ((op.opKind == kUndoOpExistence && !op.present) && t->owner == from) t->owner = to;
        if (op.opKind == kUndoOpTextAltRef && op.otherOwner == from) op.otherOwner = to;
    }
}

void RepointBreakOuts(BreakOutTable table, BussHandle from, BussHandle to) {
    int32_t id = -1;
    char* address = nullptr;
    while (DANextAddress(table, &id, &address)) {
        auto* row = reinterpret_cast<BreakOutRow*>(address);
        if (row->buss == from) row->buss = to;
    }
}

// A net swapped for its kept copy takes the copy's state where it stands (and the copy the net's):
// the net keeps its identity, so the labels, break-out rows, other operations and indexes that
// name it need nothing, and the kept selection hears of it only when it carries a selected mark.
// False, nothing changed, when memory fails.
bool ExchangeNet(SheetRecord* sheet, UndoOp* op) {
    const bool signal = op->itemKind == kUndoItemSignal;
    std::vector<uint16_t> outgoing;
    SaveWireSelection(NetWires(op->itemKind, op->item), &outgoing);
    const bool exchanged =
        signal ? ExchangeSignalStates(static_cast<SignalHandle>(op->item), static_cast<SignalHandle>(op->stored))
               : ExchangeBussStates(static_cast<BussHandle>(op->item), static_cast<BussHandle>(op->stored));
    if (!exchanged) return false;
    RestoreWireSelection(NetWires(op->itemKind, op->item), op->wireHilites);
    op->wireHilites = std::move(outgoing);
    const SheetItemKind kind = signal ? SheetItemKind::kSignal : SheetItemKind::kBuss;
    if (IsSheetItemSelected(kind, op->item)) NoteSheetItemSelected(sheet, kind, op->item);
    return true;
}

void SwapItem(SheetRecord* sheet, UndoRecord* record, UndoOp* op) {
    LinkListHeader* list = ItemList(sheet, op->itemKind);
    if (!list || !op->stored) return;
    if (op->itemKind == kUndoItemSignal || op->itemKind == kUndoItemBuss) {
        // A net no longer on the sheet (combined into another since) stays as it is.
        const SheetItemKind kind = op->itemKind == kUndoItemSignal ? SheetItemKind::kSignal : SheetItemKind::kBuss;
        if (!SheetListHolds(sheet, kind, op->item)) return;
        if (ExchangeNet(sheet, op)) return;
        // Out of memory: the copy takes the net's place in the list instead.
    }
    const int32_t position = LLGetLinkPosition(list, op->item);
    if (position < 0) return;
    LLRemoveOrFree(list, op->item, nullptr, false);
    LLInsertAt(list, position, op->stored);
    switch (op->itemKind) {
    case kUndoItemSignal:
        RestoreWireSelection(NetWires(op->itemKind, op->stored), op->wireHilites);
        SaveWireSelection(NetWires(op->itemKind, op->item), &op->wireHilites);
        RepointTexts(sheet, record, SignalOwnerWord(static_cast<SignalHandle>(op->item)),
                     SignalOwnerWord(static_cast<SignalHandle>(op->stored)));
        break;
    case kUndoItemBuss:
        RepointBreakOuts(sheet->breakOutTable, static_cast<BussHandle>(op->item), static_cast<BussHandle>(op->stored));
        for (UndoOp& other : record->ops)
            if (other.opKind == kUndoOpBreakOutTable)
                RepointBreakOuts(static_cast<BreakOutTable>(other.stored), static_cast<BussHandle>(op->item),
                                 static_cast<BussHandle>(op->stored));
        RepointTexts(sheet, record, BussOwnerWord(static_cast<BussHandle>(op->item)),
                     BussOwnerWord(static_cast<BussHandle>(op->stored)));
        RestoreWireSelection(NetWires(op->itemKind, op->stored), op->wireHilites);
        SaveWireSelection(NetWires(op->itemKind, op->item), &op->wireHilites);
        break;
    case kUndoItemElement:
    case kUndoItemFrame:
    case kUndoItemText: {
        const uint8_t bit = SelectionBit(op->itemKind, op->item);
        SetSelectionBit(op->itemKind, op->stored, op->savedSelection != 0);
        op->savedSelection = bit;
        break;
    }
    default: break;
    }
    std::swap(op->item, op->stored);
}

void ExistenceItem(SheetRecord* sheet, UndoOp* op) {
    LinkListHeader* list = ItemList(sheet, op->itemKind);
    if (!list) return;
    if (!op->present) {
        LLInsertAt(list, op->position, op->item);
        RestoreSelection(*op);
        if (op->itemKind == kUndoItemSignal) CacheSignalJunctionDots(static_cast<SignalHandle>(op->item));
    } else {
        op->position = LLGetLinkPosition(list, op->item);
        if (op->position < 0) return;
        SaveSelection(op);
        LLRemoveOrFree(list, op->item, nullptr, false);
    }
    op->present = uint8_t(!op->present);
}

void AddItemArea(SheetRecord* sheet, const UndoOp& op, Rect* area) {
    if (op.byMarks) return;  // the replay adds where the marks differ
    Rect r{};
    switch (op.itemKind) {
    case kUndoItemSymbol: GetSymbolInstanceBounds(sheet, static_cast<SymbolRecord*>(op.item), 1, &r); break;
    case kUndoItemText: r = static_cast<TextRecord*>(op.item)->bounds; break;
    case kUndoItemSignal: r = (*static_cast<SignalHandle>(op.item))->bounds; break;
    case kUndoItemBuss: r = (*static_cast<BussHandle>(op.item))->bounds; break;
    case kUndoItemElement: r = static_cast<ElementRecord*>(op.item)->bounds; break;
    default: return;
    }
    AddToUpdateRect(area, r);
}

// Whether replaying the operation takes its item out of its list.
bool TakesItemOut(SheetRecord* sheet, const UndoOp& op) {
    return op.opKind == kUndoOpExistence && op.present && op.item && ItemList(sheet, op.itemKind);
}

// Replays operations that each take an item out of one list, in the order given, as
// ExistenceItem would one after another but in two walks of the list, however many there are:
// each operation keeps the place its item had once the items of the operations before it had
// gone. False, nothing done, when an item comes twice (then they go one by one).
bool TakeItemsOut(SheetRecord* sheet, UndoOp* const* ops, size_t count, Rect* area) {
    LinkListHeader* list = ItemList(sheet, ops[0]->itemKind);
    if (count > UINT32_MAX / 4) return false;
    PointerIndex order(count);  // an item's operation
    for (size_t i = 0; i < count; ++i)
        if (!order.Add(ops[i]->item, uint32_t(i))) return false;
    std::vector<int32_t> place(count, -1);  // in the list as it is now
    int32_t index = 0;
    for (void* p = LLFirst(list); p; p = LLGetNext(list, p), ++index)
        if (const uint32_t* found = order.Find(p)) place[*found] = index;
    // The items gone before, counted by their places.
    PrefixCounts gone{size_t(index)};
    for (size_t i = 0; i < count; ++i) {
        UndoOp* op = ops[i];
        AddItemArea(sheet, *op, area);
        if (place[i] < 0) continue;  // not in the list: nothing to take out
        op->position = place[i] - gone.Before(size_t(place[i]));
        gone.Add(size_t(place[i]), 1);
        SaveSelection(op);
        op->present = 0;
    }
    // The items go by their places, in order, without asking the index again.
    std::vector<int32_t> leaving;
    leaving.reserve(count);
    for (const int32_t at : place)
        if (at >= 0) leaving.push_back(at);
    // Operations come in the list's order or against it (an undo replays them backwards).
    if (std::is_sorted(leaving.rbegin(), leaving.rend())) std::reverse(leaving.begin(), leaving.end());
    else if (!std::is_sorted(leaving.begin(), leaving.end())) std::sort(leaving.begin(), leaving.end());
    void* previous = nullptr;
    index = 0;
    auto go = leaving.begin();
    for (void* p = LLFirst(list); p && go != leaving.end(); ++index) {
        void* next = LLGetNext(list, p);
        if (index == *go) {
            (void)LLRemoveOrFree(list, p, previous, false);  // found right after previous
            ++go;
        } else {
            previous = p;
        }
        p = next;
    }
    return true;
}

// Whether replaying the operation puts its item back into its list.
bool PutsItemBack(SheetRecord* sheet, const UndoOp& op) {
    return op.opKind == kUndoOpExistence && !op.present && op.item && ItemList(sheet, op.itemKind);
}

// Replays operations that each put an item back into one list, in the order given, as
// ExistenceItem would one after another but in two walks of the list, however many there are:
// each item lands where inserting it at its place, once the items of the operations before it
// are back, puts it. False, nothing done, when an item comes twice or is in the list already
// (then they go one by one).
bool PutItemsBack(SheetRecord* sheet, UndoOp* const* ops, size_t count, Rect* area,
                  std::vector<SignalHandle>* renamed) {
    LinkListHeader* list = ItemList(sheet, ops[0]->itemKind);
    if (count > UINT32_MAX / 4) return false;
    PointerIndex order(count);
    for (size_t i = 0; i < count; ++i)
        if (!order.Add(ops[i]->item, uint32_t(i))) return false;
    std::vector<void*> staying;
    for (void* p = LLFirst(list); p; p = LLGetNext(list, p)) {
        if (order.Contains(p)) return false;
        staying.push_back(p);
    }
    const size_t total = staying.size() + count;
    if (total > size_t(INT32_MAX) / 2) return false;
    // The free slots of the list as it will be: working back from the last operation, an item
    // inserted at place p takes the p-th slot that the items inserted after it leave free.
    PrefixCounts vacant(total, 1);
    std::vector<void*> result(total, nullptr);
    for (size_t j = count; j-- > 0;) {
        const auto length = int64_t(staying.size() + j);  // the list's length when the item goes in
        const int64_t p = ops[j]->position;
        const int64_t at = p == 0 ? 0 : (p > 0 && p < length) ? p : length;
        const size_t slot = vacant.Nth(int32_t(at));
        result[slot] = ops[j]->item;
        vacant.Add(slot, -1);
    }
    size_t next = 0;
    for (void*& item : result)
        if (!item) item = staying[next++];
    LLRemoveOrFreeAll(list, false);
    void* last = nullptr;
    for (void* item : result) last = LLInsert(list, last, item);
    for (size_t i = 0; i < count; ++i) {
        UndoOp* op = ops[i];
        AddItemArea(sheet, *op, area);
        RestoreSelection(*op);
        op->present = 1;
        if (op->itemKind == kUndoItemSignal) {
            CacheSignalJunctionDots(static_cast<SignalHandle>(op->item));
            renamed->push_back(static_cast<SignalHandle>(op->item));
        }
    }
    return true;
}

// Whether replaying the record tells the sheets' indexes of every change of place it makes by
// itself: nets swapped for their copies and items linked or unlinked move their lists' versions,
// and the rest of these operations change no indexed bounds. Then the replay's modified report
// spares the indexes their rebuild.
bool ReplayReportsPlaces(const UndoRecord& record) {
    for (const UndoOp& op : record.ops) {
        switch (op.opKind) {
        case kUndoOpSwap:
        case kUndoOpExistence:
        case kUndoOpBreakOutTable:
        case kUndoOpInvalRect:
        case kUndoOpSetView:
        case kUndoOpCutSource: break;
        default: return false;
        }
    }
    return true;
}

void ReplayOp(SheetRecord* sheet, UndoRecord* record, UndoOp* op, Rect* area,
              std::vector<SignalHandle>* renamed) {
    switch (op->opKind) {
    case kUndoOpMove:
        if (op->item) AddItemArea(sheet, *op, area);
        MoveItem(sheet, op);
        if (op->item) AddItemArea(sheet, *op, area);
        break;
    case kUndoOpSwap: SwapItem(sheet, record, op); break;
    case kUndoOpExistence:
        if (op->item) AddItemArea(sheet, *op, area);
        ExistenceItem(sheet, op);
        if (op->present && op->itemKind == kUndoItemSignal)
            renamed->push_back(static_cast<SignalHandle>(op->item));
        break;
    case kUndoOpBreakOutTable: {
        auto stored = static_cast<BreakOutTable>(op->stored);
        op->stored = sheet->breakOutTable;
        sheet->breakOutTable = stored;
        break;
    }
    case kUndoOpTextAltRef: {
        auto* text = static_cast<TextRecord*>(op->item);
        std::swap(text->owner, op->otherOwner);
        if (text->kind == kTextKindSignal && !(text->flags & kLabelFlagOwnText) && text->owner) {
            char name[kSignalNameSize];
            GetSignalName(reinterpret_cast<SignalHandle>(text->owner), sheet->stringBlock, name, sizeof name);
            SetTextRecordString(text, sheet->stringBlock, name);
        }
        break;
    }
    case kUndoOpHideText: {
        auto* text = static_cast<TextRecord*>(op->item);
        text->flags ^= kTextFlagHidden;
        // Shown again it is selected as it was when hidden; hidden it is not selected.
        const bool selected = !(text->flags & kTextFlagHidden) && op->savedSelection;
        text->flags = uint16_t(selected ? (text->flags | kTextFlagSelected) : (text->flags & ~kTextFlagSelected));
        AddToUpdateRect(area, text->bounds);
        break;
    }
    case kUndoOpInvalRect: AddToUpdateRect(area, op->rect); break;
    case kUndoOpSetView: {
        // The window goes back to the stored view; the view shown now is stored for the next
        // replay.
        const auto scale = uint16_t(op->value);
        op->value = int16_t(sheet->viewScale);
        Rect shown = op->rect;
        if (sheet->window) VXGetViewRect(sheet->window, &shown);
        const auto show = GetSheetToolsHooks().setScaledViewPosition;
        if (sheet->window && show) sheet->viewScale = uint16_t(show(sheet->window, scale, op->rect));
        else sheet->viewScale = scale;
        op->rect = shown;
        AddToUpdateRect(area, sheet->sheetBounds);
        break;
    }
    case kUndoOpItemString:
        if (op->itemKind == kUndoItemSignal && op->selector == 3) {
            auto signal = static_cast<SignalHandle>(op->item);
            std::swap((*signal)->name, op->spec);
            renamed->push_back(signal);
        } else if (op->itemKind == kUndoItemText && op->selector == 1) {
            auto* text = static_cast<TextRecord*>(op->item);
            char stored[kTextStringSize];
            ExtractStringSpec(op->spec, sheet->stringBlock, stored, sizeof stored);
            const StringSpec old = text->text;
            char current[kTextStringSize];
            ExtractStringSpec(old, sheet->stringBlock, current, sizeof current);
            ChangeSheetText(sheet, text, stored, area);
            op->spec = AppendStringBlock(sheet->stringBlock, current, uint32_t(std::strlen(current)), nullptr);
        } else if (op->itemKind == kUndoItemSymbol && op->selector == 4) {
            auto* symbol = static_cast<SymbolRecord*>(op->item);
            std::swap(symbol->kind.spec, op->spec);
        }
        break;
    case kUndoOpCutSource:
        if (record->actionKind == kUndoActionCut && CurrClip && CurrClip->clipId == record->clipId)
            CurrClip->flags ^= kClipCutUndone;
        break;
    case kUndoOpCustom:
        if (op->proc) op->proc(record->owner, record->ownerKind, op, 0);
        break;
    default: break;
    }
}

// Whether replaying the record leaves the sheet's kept selection able to answer without walking
// the lists again: every operation of these kinds either notes an item whose selected mark it
// sets or moves the version of the list it links into, and the rest set no mark.
bool ReplayKeepsSelectedItems(const UndoRecord& record) {
    for (const UndoOp& op : record.ops) {
        switch (op.opKind) {
        case kUndoOpSwap:
        case kUndoOpExistence:
        case kUndoOpBreakOutTable:
        case kUndoOpTextAltRef:
        case kUndoOpItemString:
        case kUndoOpInvalRect:
        case kUndoOpSetView:
        case kUndoOpCutSource: break;
        default: return false;
        }
    }
    return true;
}

// The selection of the items a command leaves on the sheet, taken before the command clears it.
// Items are found by their place in their lists (and a wire or pin by its place in its net): the
// sheet is in the same state whenever the operation is replayed, while a net's record may have
// been swapped for its copy in between.
struct SelectionMark {
    uint8_t what;  // one of the SelectionList values
    int32_t item;
    int32_t part;  // a net's wire or pin
};
enum SelectionList : uint8_t { kSelSymbol, kSelText, kSelFrame, kSelElement, kSelSignalWire, kSelSignalPin,
                               kSelBussWire, kSelBussTerminal };
struct SelectionSnapshot {
    std::vector<SelectionMark> marks;
    bool selected = false;  // as the marked items stand now
};

template <typename F>
void ForEachSelectable(SheetRecord* sheet, F&& f) {
    int32_t i = 0;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next, ++i) {
        uint32_t flags = s->flags;
        f(kSelSymbol, i, 0, &flags, uint32_t(kSymbolFlagSelected));
        s->flags = flags;
    }
    i = 0;
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link, ++i) {
        uint32_t flags = t->flags;
        f(kSelText, i, 0, &flags, uint32_t(kTextFlagSelected));
        t->flags = uint16_t(flags);
    }
    i = 0;
    for (void* n = LLFirst(sheet->textFrameList); n; n = LLGetNext(sheet->textFrameList, n), ++i) {
        TextFrameRecord* frame = *static_cast<TextFrameHandle>(n);
        uint32_t flags = frame->flags;
        f(kSelFrame, i, 0, &flags, uint32_t(kFrameFlagSelected));
        frame->flags = uint16_t(flags);
    }
    i = 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(sheet->elementList)); e; e = e->next, ++i) {
        uint32_t flags = e->flags;
        f(kSelElement, i, 0, &flags, uint32_t(kElementSelected));
        e->flags = uint16_t(flags);
    }
    i = 0;
    for (void* n = LLFirst(sheet->signalList); n; n = LLGetNext(sheet->signalList, n), ++i) {
        auto signal = static_cast<SignalHandle>(n);
        int32_t part = 0;
        for (WireHandle w = FirstWire((*signal)->wires); w; w = NextWire((*signal)->wires, w), ++part) {
            uint32_t flags = (*w)->flags;
            f(kSelSignalWire, i, part, &flags, uint32_t(kWireFlagSelected));
            (*w)->flags = uint16_t(flags);
        }
        for (part = 0; part < (*signal)->pinCount; ++part) {
            uint32_t flags = SignalPins(signal)[part].flags;
            f(kSelSignalPin, i, part, &flags, uint32_t(kPinEntrySelected));
            SignalPins(signal)[part].flags = uint8_t(flags);
        }
    }
    i = 0;
    for (void* n = LLFirst(sheet->bussList); n; n = LLGetNext(sheet->bussList, n), ++i) {
        auto buss = static_cast<BussHandle>(n);
        int32_t part = 0;
        for (WireHandle w = FirstWire((*buss)->wires); w; w = NextWire((*buss)->wires, w), ++part) {
            uint32_t flags = (*w)->flags;
            f(kSelBussWire, i, part, &flags, uint32_t(kWireFlagSelected));
            (*w)->flags = uint16_t(flags);
        }
        for (part = 0; part < (*buss)->terminalCount; ++part) {
            uint32_t flags = BussTerminals(buss)[part].flags;
            f(kSelBussTerminal, i, part, &flags, 0x01u);
            BussTerminals(buss)[part].flags = uint8_t(flags);
        }
    }
}

void ReplaySelection(void* owner, uint16_t ownerKind, UndoOp* op, int32_t discard) {
    auto* snapshot = reinterpret_cast<SelectionSnapshot*>(op->data);
    if (discard) {
        delete snapshot;
        op->data = 0;
        return;
    }
    if (ownerKind != kUndoOwnerSheet || !snapshot) return;
    snapshot->selected = !snapshot->selected;
    size_t next = 0;  // the marks are in the order the walk meets them
    ForEachSelectable(static_cast<SheetRecord*>(owner),
                      [&](uint8_t what, int32_t item, int32_t part, uint32_t* flags, uint32_t bit) {
                          if (next >= snapshot->marks.size()) return;
                          const SelectionMark& m = snapshot->marks[next];
                          if (m.what != what || m.item != item || m.part != part) return;
                          ++next;
                          *flags = snapshot->selected ? (*flags | bit) : (*flags & ~bit);
                      });
}

}  // namespace

SheetUndoState* GetSheetUndoState(SheetRecord* sheet) {
    if (!sheet) return nullptr;
    if (!sheet->undoAction) sheet->undoAction = new SheetUndoState;
    return static_cast<SheetUndoState*>(sheet->undoAction);
}

void ReleaseSheetUndo(SheetRecord* sheet) {
    if (!sheet || !sheet->undoAction) return;
    auto* state = static_cast<SheetUndoState*>(sheet->undoAction);
    FreeUndoRecord(&state->collecting);
    FreeUndoRecord(&state->committed);
    delete state;
    sheet->undoAction = nullptr;
}

bool IsCollectingSheetUndo(SheetRecord* sheet) {
    return sheet && sheet->undoAction &&
           static_cast<SheetUndoState*>(sheet->undoAction)->collecting.actionKind != kUndoActionNone;
}

void ReserveSheetUndoOps(SheetRecord* sheet, size_t more) {
    if (!IsCollectingSheetUndo(sheet)) return;
    std::vector<UndoOp>& ops = static_cast<SheetUndoState*>(sheet->undoAction)->collecting.ops;
    if (ops.capacity() - ops.size() < more) ops.reserve(std::max(ops.size() + more, 2 * ops.capacity()));
}

void CollectUndoMoveSheetItem(SheetRecord* sheet, int32_t itemKind, void* item, Point point,
                              int32_t transformation) {
    UndoOp* op = NewOp(sheet, kUndoOpMove, itemKind, item);
    if (!op) return;
    op->point = point;
    op->transform = int16_t(transformation);
    if (itemKind == kUndoItemSignal) SaveWireSelection(NetWires(itemKind, item), &op->wireHilites);
    else if (itemKind != kUndoItemBuss && itemKind != kUndoItemBreakOutRow) op->savedSelection = SelectionBit(itemKind, item);
}

void CollectUndoSwapSheetItem(SheetRecord* sheet, int32_t itemKind, void* item) {
    if (!IsCollectingSheetUndo(sheet) || !item) return;
    // The first copy is the item as the action found it; a second swap of the same item would
    // replay on a record that the first has already taken out.
    UndoRecord& collecting = GetSheetUndoState(sheet)->collecting;
    if (collecting.swapsSeen > collecting.ops.size()) {
        collecting.swapped.clear();
        collecting.swapsSeen = 0;
    }
    for (; collecting.swapsSeen < collecting.ops.size(); ++collecting.swapsSeen) {
        const UndoOp& op = collecting.ops[collecting.swapsSeen];
        if (op.opKind == kUndoOpSwap) collecting.swapped.insert({op.itemKind, op.item});
    }
    if (collecting.swapped.count({uint8_t(itemKind), item})) return;
    void* copy = nullptr;
    uint8_t bit = 0;
    std::vector<uint16_t> hilites;
    switch (itemKind) {
    case kUndoItemText:
        copy = DuplicateText2(static_cast<TextRecord*>(item));
        bit = SelectionBit(itemKind, item);
        break;
    case kUndoItemSignal:
        copy = DuplicateSignal(static_cast<SignalHandle>(item));
        SaveWireSelection(NetWires(itemKind, item), &hilites);
        break;
    case kUndoItemBuss:
        copy = DuplicateBuss(static_cast<BussHandle>(item));
        SaveWireSelection(NetWires(itemKind, item), &hilites);
        break;
    case kUndoItemElement:
        copy = DuplicateElement(static_cast<ElementRecord*>(item), true, sheet->imageList, sheet->imageList);
        bit = SelectionBit(itemKind, item);
        break;
    case kUndoItemFrame:
        copy = DuplicateTextFrame(static_cast<TextFrameHandle>(item));
        bit = SelectionBit(itemKind, item);
        break;
    default: return;
    }
    if (!copy) return;
    UndoOp* op = NewOp(sheet, kUndoOpSwap, itemKind, item);
    op->stored = copy;
    op->savedSelection = bit;
    op->wireHilites = std::move(hilites);
}

void CollectUndoSheetItemExistanceAt(SheetRecord* sheet, int32_t itemKind, void* item,
                                     int32_t present, int32_t position) {
    if (!item) return;
    if (!IsCollectingSheetUndo(sheet)) {
        if (!present) FreeUndoOpDataItem(sheet, itemKind, item);
        return;
    }
    UndoOp* op = NewOp(sheet, kUndoOpExistence, itemKind, item);
    op->present = uint8_t(present ? 1 : 0);
    op->position = position;
    SaveSelection(op);
}

void CollectUndoSheetItemExistance(SheetRecord* sheet, int32_t itemKind, void* item,
                                   int32_t present) {
    // An inserted item's place is taken when undo removes it.
    LinkListHeader* list = sheet && !present && IsCollectingSheetUndo(sheet) ? ItemList(sheet, itemKind) : nullptr;
    const int32_t position = list ? LLGetLinkPosition(list, item) : -1;
    CollectUndoSheetItemExistanceAt(sheet, itemKind, item, present, position < 0 ? 0 : position);
}

void CollectUndoCombinedNet(SheetRecord* sheet, int32_t itemKind, void* net) {
    if (!IsCollectingSheetUndo(sheet) || !net || (itemKind != kUndoItemSignal && itemKind != kUndoItemBuss)) return;
    LinkListHeader* list = ItemList(sheet, itemKind);
    const int32_t position = LLGetLinkPosition(list, net);
    if (position < 0) return;
    const bool signal = itemKind == kUndoItemSignal;
    void* copy = signal ? static_cast<void*>(DuplicateSignal(static_cast<SignalHandle>(net)))
                        : static_cast<void*>(DuplicateBuss(static_cast<BussHandle>(net)));
    if (!copy) {
        // Without the copy undo could not give the net back: the action is not kept.
        AbortSheetUndoCollection(sheet);
        return;
    }
    const int64_t from = signal ? SignalOwnerWord(static_cast<SignalHandle>(net)) : BussOwnerWord(static_cast<BussHandle>(net));
    const int64_t to = signal ? SignalOwnerWord(static_cast<SignalHandle>(copy)) : BussOwnerWord(static_cast<BussHandle>(copy));
    // The labels, re-pointed by the combining without a record, go to the copy on undo.
    const uint16_t labelKind = signal ? kTextKindSignal : kTextKindBuss;
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link)
        if (t->kind == labelKind && t->owner == from) CollectUndoSheetTextOwner(sheet, t, to);
    if (!signal)
        for (const UndoOp& op : GetSheetUndoState(sheet)->collecting.ops)
            if (op.opKind == kUndoOpBreakOutTable && op.stored)
                RepointBreakOuts(static_cast<BreakOutTable>(op.stored), static_cast<BussHandle>(net),
                                 static_cast<BussHandle>(copy));
    CollectUndoSheetItemExistanceAt(sheet, itemKind, copy, 0, position);
}

void CollectUndoAltBOTable(SheetRecord* sheet) {
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!IsCollectingSheetUndo(sheet) || state->breakOutTableCollected) return;
    BreakOutTable copy = sheet->breakOutTable ? DADuplicate(gGenPool, sheet->breakOutTable) : nullptr;
    if (sheet->breakOutTable && !copy) return;
    UndoOp* op = NewOp(sheet, kUndoOpBreakOutTable, kUndoItemBreakOutTable, nullptr);
    op->stored = copy;
    state->breakOutTableCollected = true;
}

void CollectUndoSheetTextOwner(SheetRecord* sheet, TextRecord* text, int64_t otherOwner) {
    UndoOp* op = NewOp(sheet, kUndoOpTextAltRef, kUndoItemText, text);
    if (op) op->otherOwner = otherOwner;
}

void CollectUndoHideSheetText(SheetRecord* sheet, TextRecord* text) {
    UndoOp* op = NewOp(sheet, kUndoOpHideText, kUndoItemText, text);
    if (op) op->savedSelection = SelectionBit(kUndoItemText, text);
}

void CollectUndoSheetChangeItemString(SheetRecord* sheet, int32_t itemKind, void* item,
                                      StringSpec spec, int32_t selector) {
    UndoOp* op = NewOp(sheet, kUndoOpItemString, itemKind, item);
    if (!op) return;
    op->spec = spec;
    op->selector = int16_t(selector);
}

void CollectUndoInvalSheetRect(SheetRecord* sheet, const Rect* rect) {
    UndoOp* op = rect ? NewOp(sheet, kUndoOpInvalRect, 0, nullptr) : nullptr;
    if (op) op->rect = *rect;
}

void CollectUndoNetsRedrawnByMarks(SheetRecord* sheet, const std::vector<void*>& signals) {
    if (!IsCollectingSheetUndo(sheet) || signals.empty()) return;
    std::vector<UndoOp>& ops = static_cast<SheetUndoState*>(sheet->undoAction)->collecting.ops;
    std::unordered_set<const void*> waiting(signals.begin(), signals.end());
    for (auto it = ops.rbegin(); it != ops.rend() && !waiting.empty(); ++it)
        if (it->opKind == kUndoOpExistence && it->itemKind == kUndoItemSignal && waiting.erase(it->item))
            it->byMarks = true;
}

void CollectUndoSetSheetView(SheetRecord* sheet) {
    UndoOp* op = NewOp(sheet, kUndoOpSetView, 0, nullptr);
    if (!op) return;
    op->rect = sheet->sheetBounds;
    if (sheet->window) VXGetViewRect(sheet->window, &op->rect);
    op->value = int16_t(sheet->viewScale);
}

void CollectUndoSheetCutSourceId(SheetRecord* sheet) {
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state || state->collecting.actionKind != kUndoActionCut) return;
    state->collecting.clipId = sheet->lastCopiedClipId;
    (void)NewOp(sheet, kUndoOpCutSource, 0, nullptr);  // the marker op has no fields
}

void CollectUndoCustomSheetAction(SheetRecord* sheet, int32_t subKind, UndoCustomProc proc,
                                  uint64_t data, int32_t value) {
    UndoOp* op = NewOp(sheet, kUndoOpCustom, 0, nullptr);
    if (!op) {
        UndoOp temporary;
        temporary.opKind = kUndoOpCustom;
        temporary.subKind = uint8_t(subKind);
        temporary.proc = proc;
        temporary.data = data;
        temporary.value = int16_t(value);
        if (proc) proc(sheet, kUndoOwnerSheet, &temporary, 1);
        return;
    }
    op->subKind = uint8_t(subKind);
    op->proc = proc;
    op->data = data;
    op->value = int16_t(value);
}

void CollectUndoSheetSelection(SheetRecord* sheet) {
    if (!IsCollectingSheetUndo(sheet)) return;
    auto* snapshot = new SelectionSnapshot;  // cleared next by the command
    ForEachSelectable(sheet, [&](uint8_t what, int32_t item, int32_t part, uint32_t* flags, uint32_t bit) {
        if (*flags & bit) snapshot->marks.push_back({what, item, part});
    });
    if (snapshot->marks.empty()) {
        delete snapshot;
        return;
    }
    CollectUndoCustomSheetAction(sheet, kUndoCustomSelection, ReplaySelection, reinterpret_cast<uint64_t>(snapshot), 0);
}

void CollectUndoAndClearSheetSelection(SheetRecord* sheet) {
    CollectUndoSheetSelection(sheet);
    Rect cleared;
    ClearDrawingSelection(sheet, &cleared);
    if (!VXEmptyRect(&cleared)) CollectUndoInvalSheetRect(sheet, &cleared);
}

AddedSymbolsUndo* CollectUndoAddedSymbols(SheetRecord* sheet) {
    if (!IsCollectingSheetUndo(sheet)) return nullptr;
    CollectUndoCustomSheetAction(sheet, kUndoCustomNextSerial, SwapNextSerial, sheet->stored.nextSerial, 0);
    auto* added = new AddedSymbolsUndo;  // owned by the operation
    CollectUndoCustomSheetAction(sheet, kUndoCustomAddedSymbols, ReplayAddedSymbols, reinterpret_cast<uint64_t>(added), 0);
    return added;
}

void NoteAddedSymbolDesignator(SheetRecord* sheet, AddedSymbolsUndo* added, const SymbolRecord* symbol) {
    if (!added || !symbol) return;
    char text[kAnnotationTextSize] = {};
    const int32_t slot = GetSymbolAnnotation(sheet, symbol->serial, text);
    if (text[0]) added->designators.push_back({symbol->serial, text, slot});
}

SheetLabelStrings TakeSheetLabelStrings(SheetRecord* sheet) {
    SheetLabelStrings strings;
    if (!sheet) return strings;
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) {
        if (t->kind != kTextKindSignal && t->kind != kTextKindBuss && t->kind != kTextKindNetSymbol) continue;
        char text[kStringSpecBufferSize] = "";
        GetTextRecordString(t, sheet->stringBlock, text, sizeof text);
        strings.emplace_back(t, text);
    }
    return strings;
}

void CollectUndoChangedLabelStrings(SheetRecord* sheet, const SheetLabelStrings& before) {
    if (!IsCollectingSheetUndo(sheet) || before.empty()) return;
    // Only texts still on the sheet are looked at (an edit may have let one go).
    std::unordered_set<const TextRecord*> present;
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) present.insert(t);
    for (const auto& [text, old] : before) {
        if (!present.count(text)) continue;
        char now[kStringSpecBufferSize] = "";
        GetTextRecordString(text, sheet->stringBlock, now, sizeof now);
        if (old == now) continue;
        const StringSpec spec = OverlayStringBlock(sheet->stringBlock, old.c_str(), int32_t(old.size()), nullptr);
        CollectUndoSheetChangeItemString(sheet, kUndoItemText, text, spec, kItemStringText);
    }
}

void StartSheetUndoCollection(SheetRecord* sheet, int32_t kind) {
    CheckSheetUndo(sheet);
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state) return;
    state->collectingFromSaved =
        SheetUnmodified(sheet) || state->looseChangeCommand == gUndoCommand;
    state->looseChangeCommand = 0;
    // Another action meanwhile: an edit in progress no longer begins at the saved sheet.
    state->editFromSaved = false;
    FreeUndoRecord(&state->collecting);
    state->collecting.actionKind = uint16_t(kind);
    state->collecting.owner = sheet;
    state->collecting.ownerKind = kUndoOwnerSheet;
    state->breakOutTableCollected = false;
}

void BeginSheetUndoEdit(SheetRecord* sheet) {
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state) return;
    state->editFromSaved =
        SheetUnmodified(sheet) || state->looseChangeCommand == gUndoCommand;
}

void ReportSheetEditChange(SheetRecord* sheet, int32_t reasons) {
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state) return;
    state->editReporting = true;
    SetSheetModifiedStatus(sheet, reasons);
    state->editReporting = false;
}

void StartSheetUndoEditCollection(SheetRecord* sheet, int32_t kind) {
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state) return;
    const bool fromSaved = state->editFromSaved;
    StartSheetUndoCollection(sheet, kind);
    state->collectingFromSaved = state->collectingFromSaved || fromSaved;
}

void AcceptSheetUndoCollection(SheetRecord* sheet) {
    CheckSheetUndo(sheet);
    SheetUndoState* state = GetSheetUndoState(sheet);
    if (!state) return;
    ClearSheetUndoAction(sheet);
    if (state->collecting.actionKind != kUndoActionNone && !state->collecting.ops.empty()) {
        state->committed = std::move(state->collecting);
        state->collecting = UndoRecord{};
        state->committedFromSaved = state->collectingFromSaved;
    } else {
        FreeUndoRecord(&state->collecting);
    }
    state->breakOutTableCollected = false;
}

void AbortSheetUndoCollection(SheetRecord* sheet) {
    CheckSheetUndo(sheet);
    if (!sheet || !sheet->undoAction) return;
    auto* state = static_cast<SheetUndoState*>(sheet->undoAction);
    FreeUndoRecord(&state->collecting);
    state->breakOutTableCollected = false;
}

void ClearSheetUndoAction(SheetRecord* sheet) {
    CheckSheetUndo(sheet);
    if (!sheet || !sheet->undoAction) return;
    auto* state = static_cast<SheetUndoState*>(sheet->undoAction);
    if (state->clearing) return;
    state->clearing = true;
    state->committedFromSaved = false;
    gSymbolFreed = false;
    FreeUndoRecord(&state->committed);
    if (gSymbolFreed) {
        PurgeComponentList(sheet->componentList, sheet->symbolList);
        PurgeSymbolMap(sheet);
        gSymbolFreed = false;
    }
    state->clearing = false;
}

namespace {

// Whether replaying the record changes the sheet's signal list only by taking nets out and putting
// them back, whatever else it does: the nets' pins and names change only through the signal
// module (a net exchanged with its kept copy), never behind the list's index.
bool ReplayRelinksSignals(const UndoRecord& record) {
    for (const UndoOp& op : record.ops) {
        switch (op.opKind) {
        case kUndoOpMove:
        case kUndoOpSwap:
        case kUndoOpExistence:
        case kUndoOpBreakOutTable:
        case kUndoOpTextAltRef:
        case kUndoOpHideText:
        case kUndoOpInvalRect:
        case kUndoOpSetView:
        case kUndoOpCutSource: break;
        case kUndoOpItemString:
            if (op.itemKind == kUndoItemSignal) return false;  // the name is swapped in place
            break;
        case kUndoOpCustom:  // the selection, the serial count and the components come back
            if (op.proc != ReplaySelection && op.proc != SwapNextSerial && op.proc != ReplayAddedSymbols)
                return false;
            break;
        default: return false;
        }
    }
    return true;
}

// The signals of a record's existence ops that are redrawn by their marks: what those on the
// sheet draw before the replay against what those on the sheet draw after it. When a mark cannot
// be told, or a signal is flashing, each is redrawn by its bounds, before and after.
class NetMarksAcross {
public:
    NetMarksAcross(SheetRecord* sheet, const UndoRecord& record) : sheet_(sheet) {
        for (const UndoOp& op : record.ops)
            if (op.byMarks && op.opKind == kUndoOpExistence) signals_.push_back(static_cast<SignalHandle>(op.item));
        Take(&before_);
    }
    void AddChanges(Rect* area) {
        if (signals_.empty()) return;
        Take(&after_);
        if (whole_) AddToUpdateRect(area, wholeArea_);
        else AddChangedNetMarks(std::move(before_), std::move(after_), area);
    }

private:
    void Take(std::vector<NetMark>* marks) {
        if (signals_.empty()) return;
        // Those in the sheet's signal list, found in one walk of it.
        PointerIndex ours(signals_.size());
        for (size_t i = 0; i < signals_.size(); ++i) (void)ours.Add(signals_[i], uint32_t(i));
        for (void* n = LLFirst(sheet_->signalList); n; n = LLGetNext(sheet_->signalList, n)) {
            if (!ours.Contains(n)) continue;
            const auto s = static_cast<SignalHandle>(n);
            AddToUpdateRect(&wholeArea_, (*s)->bounds);
            if (s == sheet_->flashingSignal || !AddSignalMarks(s, marks)) whole_ = true;
        }
    }
    SheetRecord* sheet_;
    std::vector<SignalHandle> signals_;
    std::vector<NetMark> before_, after_;
    Rect wholeArea_{};
    bool whole_ = false;
};

}  // namespace

void ReplaySheetUndoAction(SheetRecord* sheet) {
    CheckSheetUndo(sheet);
    if (!sheet || !sheet->undoAction) return;
    auto* state = static_cast<SheetUndoState*>(sheet->undoAction);
    UndoRecord* record = &state->committed;
    if (record->actionKind == kUndoActionNone) return;
    // The selection stays as it is: each operation gives its own item back the selection it had,
    // so that undo and redo alternate between the same two states.
    Rect area, hilite;
    VXSetEmptyRect(&area);
    if (CalcSheetHiliteBounds(sheet, &hilite)) AddToUpdateRect(&area, hilite);
    // Signals redrawn where their drawings differ: the marks of those on the sheet now.
    NetMarksAcross marked(sheet, *record);
    std::vector<SignalHandle> renamed;
    // The signal list's index follows the nets taken out and put back by one walk of the list
    // when next asked, rather than being rebuilt whole.
    const bool resyncIndex = ReplayRelinksSignals(*record) && SignalIndexInStep(sheet->signalList);
    state->replaying = true;
    // Undone, the action's marks are remembered for its redo (a change of the view marks none).
    if (!record->redo) state->marksAfterAction = uint8_t(sheet->modifiedFlags & kUndoMarks);
    // Undo walks the operations newest first; redo oldest first, the order they were made in.
    std::vector<UndoOp*> order;
    order.reserve(record->ops.size());
    if (!record->redo)
        for (auto it = record->ops.rbegin(); it != record->ops.rend(); ++it) order.push_back(&*it);
    else
        for (UndoOp& op : record->ops) order.push_back(&op);
    // Items taken out of one list in a row go together, and so do items put back into one list in
    // a row, so that a list of many loses or takes them in one walk rather than in one walk each.
    for (size_t i = 0; i < order.size();) {
        size_t end = i;
        bool together = false;
        const auto sameKind = [&](size_t k) { return order[k]->itemKind == order[i]->itemKind; };
        if (TakesItemOut(sheet, *order[i])) {
            while (end < order.size() && TakesItemOut(sheet, *order[end]) && sameKind(end)) ++end;
            together = end - i >= 2 && TakeItemsOut(sheet, &order[i], end - i, &area);
        } else if (PutsItemBack(sheet, *order[i])) {
            while (end < order.size() && PutsItemBack(sheet, *order[end]) && sameKind(end)) ++end;
            together = end - i >= 2 && PutItemsBack(sheet, &order[i], end - i, &area, &renamed);
        }
        if (!together) {
            end = std::max(end, i + 1);
            for (; i < end; ++i) ReplayOp(sheet, record, order[i], &area, &renamed);
        }
        i = end;
    }
    if (resyncIndex) NoteSignalListRelinked(sheet->signalList);
    marked.AddChanges(&area);
    // The operations give items back their selection as they were: the kept set is taken again,
    // unless each operation kept it in step itself.
    if (!ReplayKeepsSelectedItems(*record)) RetakeSheetSelectedItems(sheet);
    if (record->actionKind == kUndoActionSignalModification) {
        // Every signal gathered, however many.
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
            if (LLGetLinkPosition(sheet->signalList, *it) >= 0) UpdateSignalNames(sheet, *it, &area);
        ClearSignalHilite(sheet, nullptr);
    }
    CalcSheetSelection(sheet, nullptr);
    // The highlight follows the selected items to where they are now.
    if (BuildDrawingSelectRgn(sheet, &hilite)) AddToUpdateRect(&area, hilite);
    if (!VXEmptyRect(&area)) InvalSheetView(sheet, &area);
    record->redo = uint8_t(!record->redo);
    // Undone, an action that began on the saved sheet gives the saved sheet back; redone, the
    // sheet differs from its file as the action left it.
    if (state->committedFromSaved) {
        int32_t reasons = 0;
        if (record->redo) reasons = kUndoReasonSaved;
        if (!record->redo && (state->marksAfterAction & kSheetModifiedContent)) reasons |= kUndoReasonChanged;
        if (!record->redo && (state->marksAfterAction & kSheetModifiedDrawing)) reasons |= kUndoReasonDrawing;
        if (reasons && ReplayReportsPlaces(*record)) reasons |= kSheetChangePlacesReported;
        if (reasons) SetSheetModifiedStatus(sheet, reasons);
    }
    state->replaying = false;
}

void NoteSheetChangeForUndo(SheetRecord* sheet, bool wasUnmodified) {
    CheckSheetUndo(sheet);
    if (!sheet) return;
    auto* state = static_cast<SheetUndoState*>(sheet->undoAction);  // none yet: nothing committed
    if (state && (state->replaying || state->editReporting || state->collecting.actionKind != kUndoActionNone))
        return;
    // A change that no collection holds: undo no longer leads back to the saved sheet, unless
    // the change is the beginning of the command's action; nor does an edit in progress.
    if (state) state->committedFromSaved = state->editFromSaved = false;
    const uint32_t command = CurrentUndoCommand();
    // A sheet without a window has its undo state made only by an action it collects: a change
    // reported there makes none.
    if (!state && wasUnmodified && sheet->window) state = GetSheetUndoState(sheet);
    if (state) state->looseChangeCommand = wasUnmodified ? command : 0;
}

const UndoRecord* GetSheetUndoRecord(SheetRecord* sheet) {
    return sheet && sheet->undoAction ? &static_cast<SheetUndoState*>(sheet->undoAction)->committed : nullptr;
}

const char* UndoActionName(int32_t kind) { return kind >= 1 && kind <= kLastActionKind ? kActionNames[kind] : ""; }

void GetUndoMenuItemText(const UndoRecord* record, char* text) {
    const bool redo = record && record->redo;
    std::snprintf(text, 64, redo ? "Redo %s" : "Undo %s", UndoActionName(record ? record->actionKind : 0));
}

void CheckSheetUndo(const SheetRecord* sheet) {
#if PLEXA_ASSERTS_ON
    if (!sheet || !sheet->undoAction) return;
    const auto* state = static_cast<const SheetUndoState*>(sheet->undoAction);
    const UndoRecord& open = state->collecting;
    if (open.actionKind == kUndoActionNone) {
        PLEXA_ASSERT(open.ops.empty());
        PLEXA_ASSERT(!state->breakOutTableCollected);
    } else {
        PLEXA_ASSERT(open.actionKind <= kLastActionKind);
        PLEXA_ASSERT(open.owner == sheet && open.ownerKind == kUndoOwnerSheet);
    }
    const UndoRecord& committed = state->committed;
    if (committed.actionKind == kUndoActionNone) {
        PLEXA_ASSERT(committed.ops.empty());
        PLEXA_ASSERT(!state->replaying);
    } else {
        PLEXA_ASSERT(committed.actionKind <= kLastActionKind);
        PLEXA_ASSERT(!committed.ops.empty());
        PLEXA_ASSERT(committed.owner == sheet && committed.ownerKind == kUndoOwnerSheet);
    }
#else
    (void)sheet;
#endif
}

SheetUndoCommit::SheetUndoCommit(SheetRecord* sheet, int32_t kind, SheetUndoOpen open) : sheet_(sheet) {
    if (!sheet || kind == kUndoActionNone) return;
    if (open == SheetUndoOpen::kJoin && IsCollectingSheetUndo(sheet)) return;
    owns_ = true;
    if (open == SheetUndoOpen::kEdit) StartSheetUndoEditCollection(sheet, kind);
    else StartSheetUndoCollection(sheet, kind);
}

SheetUndoCommit::~SheetUndoCommit() {
    if (owns_ && !settled_) AbortSheetUndoCollection(sheet_);
}

void SheetUndoCommit::ClearPrevious() {
    if (owns_) ClearSheetUndoAction(sheet_);
}

void SheetUndoCommit::Accept() {
    if (!owns_ || settled_) return;
    settled_ = true;
    AcceptSheetUndoCollection(sheet_);
}

void SheetUndoCommit::Abort() {
    if (owns_) settled_ = true;
    AbortSheetUndoCollection(sheet_);
}

bool SheetUndoCommit::Collecting() const { return !settled_ && IsCollectingSheetUndo(sheet_); }

}  // namespace plexa
