// Copying objects between sheet records for the clipboard.
#include "sheeteditor/sheetclipcopy.h"

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/da.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/pointerindex.h"
#include "foundation/stringblock.h"
#include "foundation/strings.h"
#include "graphics/textstyle.h"
#include "model/annotation.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"

namespace plexa {

// Rebuilds the selected and marked objects of one sheet record inside another, moved by an offset,
// so that the copies refer to the destination's own tables. CopyMarkedItems drives the work: a
// SheetItemCopier duplicates single items and maps their definitions, components and styles, while
// the net functions build new signals and busses from the marked wires. The marks on symbols,
// wires and busses must be set before the call. Nets are copied before break-outs and texts,
// because both need the list that pairs each old net with its copy. The symbol marks are read by
// nearly every step and cleared only at the end.
int32_t SnapToGrid(int32_t v, int32_t grid) {
    // A grid of 1 or less leaves the value alone, which also keeps zero out of the divisions
    // below.
    if (grid <= 1) return v;
    // Integer division truncates toward zero, so a negative value is mirrored, rounded and
    // mirrored back. With a grid of 10, 14 gives 10 and 15 gives 20, while -14 gives -10 and -15
    // gives -20: halves move away from zero on both sides.
    const int32_t q = v >= 0 ? (v + grid / 2) / grid : -((-v + grid / 2) / grid);
    return q * grid;
}

SymbolIndex::SymbolIndex(LinkListHeader* symbols) {
    bySerial_.Reset(symbols ? symbols->count : 0);
    // The first symbol of a serial keeps it.
    for (auto* s = ListNext<SymbolRecord>(symbols, nullptr); s; s = ListNext(symbols, s)) bySerial_.Add(s->serial, s);
}

SymbolRecord* SymbolIndex::Find(uint32_t serial) const { return bySerial_.Find(serial); }

void SymbolIndex::Add(SymbolRecord* symbol) { bySerial_.Set(symbol->serial, symbol); }

// The two outputs report different stages. The node stays 0xFFFF unless a symbol is found, but the
// serial is written as soon as the wire end has a terminal entry, even when no indexed symbol
// carries that number. Without an entry the serial is left untouched, so the caller must set it
// beforehand.
SymbolRecord* SymbolIndex::WireEnd(WireHandle wire, void* owner, int32_t end, uint16_t* node, uint32_t* serial) const {
    if (node) *node = 0xFFFF;
    uint32_t number = 0;
    uint16_t pin = 0;
    if (!GetWireTerminalEntry(wire, owner, end, &number, &pin)) return nullptr;
    if (serial) *serial = number;
    SymbolRecord* symbol = Find(number);
    if (symbol && node) *node = pin;
    return symbol;
}

// The clip starts with a clone of the source's string block, so string specs copied from the sheet
// mean the same text in the clip. CopyMarkedItems relies on this and moves no strings.
SheetRecord* CreateClipContent(SheetRecord* source) {
    SheetRecord* clip = CreateDrawing();
    if (!clip) return nullptr;
    if (source && source->stringBlock) {
        StringBlock copy = CloneStringBlock(gGenPool, source->stringBlock);
        if (copy) {
            DestroyStringBlock(clip->stringBlock);
            clip->stringBlock = copy;
            // The pin data table was created along with the block just destroyed, so it is set up
            // again on the clone.
            SetupPinDataTable(clip->pinDataTable, copy);
        }
    }
    if (source) {
        clip->view.gridSpacing = source->view.gridSpacing;
        clip->stored.resolution = source->stored.resolution;
    }
    return clip;
}

// Signals are not counted: a record that holds nothing but signals is reported as empty, as is a
// null one.
bool ClipHasContent(SheetRecord* content) {
    return content && (LLFirst(content->symbolList) || LLFirst(content->elementList) || LLFirst(content->textList) ||
                       LLFirst(content->textFrameList) || LLFirst(content->bussList));
}

// Translates a definition id of the source's symbol map into one of the destination's, adding the
// definition there when needed. A negative id passes through unchanged, and an id without an entry
// or definition becomes -1.
int32_t SheetItemCopier::MapId(int32_t id) {
    if (id < 0) return id;
    // Many symbols share a definition: it is looked for in the destination once.
    if (auto found = mapIds.find(id); found != mapIds.end()) return found->second;
    SymbolMapEntry* entry = GetSymbolMapEntryPtr(from->symbolMap, id);
    if (!entry || !entry->definition) return -1;
    const int32_t mapped = AddSymbolToMap(to->symbolMap, entry->definition, int32_t(entry->size), from->imageList);
    // Only successes are remembered, so a failed addition is tried again for the next symbol that
    // uses the id.
    if (mapped >= 0) mapIds.emplace(id, mapped);
    return mapped;
}

// Symbols that share a component in the source must share one in the destination, so the first
// request duplicates it and later ones return the remembered result.
ComponentRecord* SheetItemCopier::Component(ComponentRecord* component) {
    if (!component) return nullptr;
    auto found = components.find(component);
    if (found != components.end()) return found->second;
    ComponentRecord* copy = DuplicateComponent(component);
    if (!copy) return nullptr;
    CompSymbolEntry* slots = CompSymbols(copy);
    // The slots still hold ids of the source's symbol map, which mean nothing in the
    // destination's.
    for (int32_t i = 0; i < copy->symbolCount; ++i) {
        slots[i].mapId = MapId(slots[i].mapId);
        slots[i].secondMapId = MapId(slots[i].secondMapId);
    }
    if (moveStrings) (void)ChangeCompStringBlock(copy, from->stringBlock, to->stringBlock);  // kept as copied on failure
    (void)TransferCompPinTable(copy, from->pinDataTable, to->pinDataTable, true);  // ids kept on failure
    ComponentRecord* installed = AddCompToList(to->componentList, to->stringBlock, copy);
    // The list may hand back another record than the one offered. Only a copy that was really
    // installed is noted as added, but the source component is mapped to whichever record the list
    // returned.
    if (installed == copy) added.push_back(installed);
    components[component] = installed;
    return installed;
}

SymbolRecord* SheetItemCopier::Symbol(const SymbolRecord* symbol) {
    SymbolRecord* copy = DuplicateSymbol(symbol);
    if (!copy) return nullptr;
    // The copy must not keep a link into the source's symbol list.
    copy->next = nullptr;
    copy->flags &= ~(kSymbolFlagSelected | kSymbolFlagMarked);
    if (moveStrings) (void)ChangeSymbolStringBlock(copy, from->stringBlock, to->stringBlock);  // kept on failure
    copy->mapId = MapId(symbol->mapId);
    copy->secondMapId = MapId(symbol->secondMapId);
    copy->component = Component(symbol->component);
    return copy;
}

TextRecord* SheetItemCopier::Text(const TextRecord* text) {
    TextRecord* copy = DuplicateText2(text);
    if (!copy) return nullptr;
    // A style belongs to a sheet's style list, so the copy is pointed at the destination's entry.
    // The owner is left as it was; CopyMarkedItems corrects it for net labels.
    if (text->style) copy->style = InstallStyleInList(text->style, to->styleList);
    if (moveStrings) (void)ChangeTextElementStringBlock(copy, from->stringBlock, to->stringBlock);  // kept on failure
    return copy;
}

TextFrameRecord** SheetItemCopier::Frame(TextFrameRecord** frame) {
    TextFrameHandle copy = DuplicateTextFrame(frame);
    if (!copy) return nullptr;
    if ((*frame)->style) {
        const auto style = InstallStyleInList((*frame)->style, to->styleList);  // may move the copy's block
        (*copy)->style = style;
    }
    return copy;
}

ElementRecord* SheetItemCopier::Element(const ElementRecord* element) {
    ElementRecord* copy = DuplicateElement(element, true, from->imageList, to->imageList);
    if (copy) copy->next = nullptr;
    return copy;
}

namespace {

// A wire end in the clip: a pin of a copied symbol becomes a pin entry of the clip's net, any
// other pin a free end; a break-out end stays when its buss goes along (the clip's break-out
// table keeps the row's id), else it becomes free.
template <class AddPin>
uint16_t CopyWireEnd(const SymbolIndex& symbols, BreakOutTable table, void* owner, WireHandle wire, int32_t end,
                     AddPin addPin) {
    const uint16_t word = end ? (*wire)->end1 : (*wire)->end0;
    if (IsWireEndJunction(word)) return word;
    if (IsWireEndTerminal(word)) {
        uint16_t node = 0;
        SymbolRecord* symbol = symbols.WireEnd(wire, owner, end, &node);
        // The old terminal index counts in the source net's pins. It is replaced by the index that
        // addPin gives in the new net, and a negative result leaves the end free.
        if (symbol && (symbol->flags & kSymbolFlagMarked)) {
            const int32_t index = addPin(symbol, node);
            if (index >= 0) return uint16_t(index);
        }
        return kWireEndFree;
    }
    if (IsWireEndBreakOut(word)) {
        BreakOutRow row{};
        // The buss mark decides here, not the buss copy, so signals can be copied before busses.
        const bool kept = GetBreakOutRow(table, word & kWireEndIndexMask, &row) && row.buss &&
                          ((*row.buss)->flags & kBussFlagMarked);
        return kept ? word : kWireEndFree;
    }
    return word;
}

// The marked wires of a net, unmarked, unselected and moved, into the clip net's list.
template <class AddPin>
void CopyMarkedWires(const SymbolIndex& symbols, BreakOutTable table, void* owner, WireList from, WireList to,
                     Point offset, AddPin addPin) {
    for (WireHandle w = FirstWire(from); w; w = NextWire(from, w)) {
        // A net may be marked in part: the wires without the mark stay behind and the copy holds
        // just the rest.
        if (!((*w)->flags & kWireFlagMarked)) continue;
        WireHandle wire = DuplicateWire(w);
        if (!wire) continue;
        (*wire)->flags &= uint16_t(~(kWireFlagMarked | kWireFlagSelected));
        // Adding a pin may move the wire's block: the ends are worked out before the block is read.
        const uint16_t end0 = CopyWireEnd(symbols, table, owner, w, 0, addPin);
        // Both ends are resolved from the source wire and its own net, where the terminal indices
        // still apply; the duplicate only receives the results.
        const uint16_t end1 = CopyWireEnd(symbols, table, owner, w, 1, addPin);
        (*wire)->end0 = end0;
        (*wire)->end1 = end1;
        OffsetWire(wire, offset.h, offset.v);
        LLAppend(to, wire);
    }
}

// The scope bits of the copied pins: each takes the flags of the net's (last) entry for the same
// pin, unselected, and the copy the scope of every such entry. A large net's entries are looked up
// by serial and node rather than walked for each copied pin.
void CopyPinFlags(SignalHandle signal, SignalHandle copy) {
    // A pin may have several entries in the net. If the first has the port bit and the second does
    // not, last lacks the bit and the copied pin gets none, but any still has it, so the copied
    // signal is flagged as having a port.
    struct OldFlags {
        uint8_t last = 0, any = 0;
    };
    const auto take = [copy](SignalPinEntry* pin, const OldFlags& old) {
        pin->flags = old.last;
        if (old.any & kPinEntryPort) (*copy)->flags |= kSignalFlagPort;
        if (old.any & kPinEntryModulePort) (*copy)->flags |= kSignalFlagModulePort;
    };
    const int32_t count = (*signal)->pinCount;
    const auto key = [](const SignalPinEntry& e) { return PinEntryKey(e.serial, e.node); };
    const bool hashed = count >= kPinEntriesWalked;
    // Optional, so that a net small enough to be walked builds no table.
    std::optional<FlatTable<uint64_t, OldFlags, PinEntryKeyHash>> flags;
    if (hashed) flags.emplace(size_t(count));
    for (int32_t j = 0; hashed && j < count; ++j) {
        const SignalPinEntry& old = SignalPins(signal)[j];
        OldFlags& f = (*flags)[key(old)];
        f.last = old.flags;
        f.any |= old.flags;
    }
    for (int32_t i = 0; i < (*copy)->pinCount; ++i) {
        SignalPinEntry* pin = &SignalPins(copy)[i];
        if (hashed) {
            if (const OldFlags* old = flags->Find(key(*pin))) take(pin, *old);
        } else {
            for (int32_t j = 0; j < count; ++j) {
                const SignalPinEntry& old = SignalPins(signal)[j];
                // Matches are taken in order, so the final one leaves its flags on the pin while
                // the scope bits add up on the copy. This is the same result as the table gives.
                if (key(old) == key(*pin)) take(pin, {old.flags, old.flags});
            }
        }
        pin->flags &= uint8_t(~kPinEntrySelected);
    }
}

void CopySignals(SheetRecord* sheet, const SymbolIndex& symbols, SheetRecord* clip, Point offset, std::vector<std::pair<int64_t, int64_t>>* owners) {
    for (auto n = ListNext<void>(sheet->signalList, nullptr); n; n = ListNext(sheet->signalList, n)) {
        auto signal = static_cast<SignalHandle>(n);
        // The flag must have been set along with the wire marks; a signal without it is skipped
        // even if its wires are marked.
        if (!((*signal)->flags & kSignalFlagHasMarked)) continue;
        SignalHandle copy = CreateSignal(nullptr);
        if (!copy) continue;
        LLAppend(clip->signalList, copy);
        (*copy)->name = (*signal)->name;
        SignalPinAdder pins(copy);
        CopyMarkedWires(symbols, sheet->breakOutTable, signal, (*signal)->wires, (*copy)->wires, offset,
                        [&](SymbolRecord* symbol, uint16_t node) { return pins.Add(symbol, node); });
        (void)pins.Flush();
        // Walks the copy's pin entries, so it has to follow the adding of the pins.
        CopyPinFlags(signal, copy);
        // The flag is worked out from the ends that survived: a signal whose break-outs all became
        // free ends must not carry it.
        for (WireHandle w = FirstWire((*copy)->wires); w; w = NextWire((*copy)->wires, w))
            if (IsWireEndBreakOut((*w)->end0) || IsWireEndBreakOut((*w)->end1)) (*copy)->flags |= kSignalFlagBreakOut;
        // Dots and bounds are computed from the copied wires, so they come after those are moved
        // and their ends set.
        CacheSignalJunctionDots(copy);
        CalcSignalBounds(copy);
        owners->emplace_back(SignalOwnerWord(signal), SignalOwnerWord(copy));
    }
}

void CopyBusses(SheetRecord* sheet, const SymbolIndex& symbols, SheetRecord* clip, Point offset, std::vector<std::pair<int64_t, int64_t>>* owners) {
    for (auto n = ListNext<void>(sheet->bussList, nullptr); n; n = ListNext(sheet->bussList, n)) {
        auto buss = static_cast<BussHandle>(n);
        if (!((*buss)->flags & kBussFlagMarked)) continue;
        BussHandle copy = CreateBuss(nullptr);
        if (!copy) continue;
        LLAppend(clip->bussList, copy);
        (*copy)->name = (*buss)->name;
        CopyMarkedWires(symbols, sheet->breakOutTable, buss, (*buss)->wires, (*copy)->wires, offset, [&](SymbolRecord* symbol, uint16_t node) {
            // The clip's strings are a copy of the sheet's: the terminal's name spec holds.
            StringSpec name = 0;
            // When several terminals match the pin, the last one's name is used; with no match the
            // name stays 0.
            for (int32_t i = 0; i < (*buss)->terminalCount; ++i) {
                const BussTerminal& t = BussTerminals(buss)[i];
                if (t.serial == symbol->serial && t.node == node) name = t.name;
            }
            return AddPinToBuss(copy, symbol, node, name);
        });
        CalcBussBounds(copy);
        owners->emplace_back(BussOwnerWord(buss), BussOwnerWord(copy));
    }
}

// The clip's break-out table: the sheet's rows that the clip's signal wires end on, re-pointed
// to the clip's busses and moved (row ids are kept, so the wire ends stay as they are).
void CopyBreakOuts(SheetRecord* sheet, SheetRecord* clip, Point offset,
                   const std::vector<std::pair<int64_t, int64_t>>& owners) {
    std::set<int32_t> used;
    for (auto n = ListNext<void>(clip->signalList, nullptr); n; n = ListNext(clip->signalList, n)) {
        WireList wires = (*static_cast<SignalHandle>(n))->wires;
        for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
            for (uint16_t word : {(*w)->end0, (*w)->end1})
                if (IsWireEndBreakOut(word)) used.insert(word & kWireEndIndexMask);
    }
    // With no break-out end in use, the clip keeps the table it was created with.
    if (used.empty() || !sheet->breakOutTable) return;
    // The whole table is duplicated and then thinned out, because that keeps the row ids. If rows
    // 3, 4 and 5 exist and only 5 is used, 3 and 4 are freed and a wire end naming 5 still fits.
    BreakOutTable table = DADuplicate(gGenPool, sheet->breakOutTable);
    if (!table) return;
    // Rows to drop are collected first and freed after the walk, so the table does not change
    // while it is being stepped through.
    std::vector<int32_t> unused;
    int32_t id = -1;
    char* address = nullptr;
    while (DANextAddress(table, &id, &address)) {
        auto* row = reinterpret_cast<BreakOutRow*>(address);
        int64_t to = 0;
        for (auto [from, copy] : owners)
            if (from == BussOwnerWord(row->buss)) to = copy;
        // A row goes when no copied wire ends on it or when its buss has no copy; otherwise it
        // would still point at a buss of the sheet.
        if (!used.count(id) || !to) unused.push_back(id);
        else row->buss = reinterpret_cast<BussHandle>(to);
    }
    for (int32_t row : unused) DAFree(table, row);
    OffsetBreakOutTable(table, offset.h, offset.v);
    // The old table is given up only once its replacement is complete.
    DestroyBreakOutTable(clip->breakOutTable);
    clip->breakOutTable = table;
}

bool IsWireMarked(const TextRecord* label) {
    int32_t segment = 0;
    WireHandle wire = GetWireFromWireLabel(label, &segment);
    return wire && ((*wire)->flags & kWireFlagMarked);
}

}  // namespace

void CopyMarkedItems(SheetRecord* sheet, SheetRecord* clip, Point offset, const SymbolIndex& symbols) {
    // The false means that strings are not moved: specs are copied as they are, which requires a
    // clip whose string block is a clone of the sheet's, as CreateClipContent makes it.
    SheetItemCopier copier{sheet, clip, false, {}, {}, {}};
    // Elements, in the sheet's order.
    for (auto* e = ListNext<ElementRecord>(sheet->elementList, nullptr); e; e = ListNext(sheet->elementList, e)) {
        // Elements go by their selection flag, while symbols go by the mark, which can also cover
        // symbols that are not selected themselves.
        if (!(e->flags & kElementSelected)) continue;
        if (ElementRecord* copy = copier.Element(e)) {
            copy->flags &= uint16_t(~kElementSelected);
            OffsetElement(copy, offset);
            LLAppend(clip->elementList, copy);
        }
    }
    // Symbols, with their components and their designators in the sheet's context.
    for (auto* s = ListNext<SymbolRecord>(sheet->symbolList, nullptr); s; s = ListNext(sheet->symbolList, s)) {
        if (!(s->flags & kSymbolFlagMarked)) continue;
        SymbolRecord* copy = copier.Symbol(s);
        if (!copy) continue;
        copy->position.h = int16_t(copy->position.h + offset.h);
        copy->position.v = int16_t(copy->position.v + offset.v);
        LLAppend(clip->symbolList, copy);
        char designator[kAnnotationTextSize] = {};
        // Copied symbols keep their serials, so the designator is stored in the clip under the
        // same number. An empty one is not stored.
        const int32_t slot = GetSymbolAnnotation(sheet, s->serial, designator);
        if (designator[0]) SetSymbolAnnotation(clip, s->serial, designator, slot);
    }
    // Nets (the labels are re-pointed below).
    std::vector<std::pair<int64_t, int64_t>> owners;
    CopySignals(sheet, symbols, clip, offset, &owners);
    CopyBusses(sheet, symbols, clip, offset, &owners);
    // Needs the results of both calls above: the clip's signal wires tell which rows are used, and
    // the owner pairs lead to the new busses.
    CopyBreakOuts(sheet, clip, offset, owners);
    // Gives 0 for a net that has no copy, so a label does not keep pointing at the sheet's net.
    auto newOwner = [&](int64_t owner) -> int64_t {
        for (auto [from, to] : owners)
            if (from == owner) return to;
        return 0;
    };
    // Texts: labels of copied wires, texts of copied symbols, selected texts; a selected text whose
    // owner stays behind arrives as a frame.
    for (auto* t = ListNext<TextRecord>(sheet->textList, nullptr); t; t = ListNext(sheet->textList, t)) {
        bool go = false, orphan = false;
        if (t->kind == kTextKindSignal || t->kind == kTextKindBuss) {
            // A label follows its own wire segment's wire, not the whole net: in a partly marked
            // net, the labels of unmarked wires stay behind.
            go = t->owner && IsWireMarked(t);
            orphan = !go && (t->flags & kTextFlagSelected);
        } else if (t->kind & kTextKindSymbolOwned) {
            // For these kinds the owner is a symbol serial, not a net's owner word.
            SymbolRecord* owner = symbols.Find(uint32_t(t->owner));
            go = owner && (owner->flags & kSymbolFlagMarked);
            orphan = !go && (t->flags & kTextFlagSelected);
        } else {
            go = (t->flags & kTextFlagSelected) != 0;
        }
        if (orphan) {
            // The frame gets the text as the string itself, since it has no net or symbol in the
            // clip to belong to.
            char text[kTextStringSize];
            GetTextRecordString(t, sheet->stringBlock, text, sizeof text);
            if (TextFrameHandle frame = CreateTextFrame(text, -1, kEncodingUTF8)) {
                if (t->style) {
                    const auto style = InstallStyleInList(t->style, clip->styleList);  // may move the frame's block
                    (*frame)->style = style;
                }
                (*frame)->position = t->position;
                (*frame)->flags = uint16_t(t->flags & kFrameFlagsShared & ~kFrameFlagSelected);
                (*frame)->bounds = t->bounds;
                OffsetTextFrame(frame, offset.h, offset.v);
                LLAppend(clip->textFrameList, frame);
            }
            continue;
        }
        if (!go) continue;
        TextRecord* copy = copier.Text(t);
        if (!copy) continue;
        copy->flags &= uint16_t(~kTextFlagSelected);
        // Only net labels need a new owner. Texts of symbols hold a serial, which the copied
        // symbol still has.
        if (t->kind == kTextKindSignal || t->kind == kTextKindBuss) copy->owner = newOwner(t->owner);
        OffsetTextElement(copy, offset.h, offset.v);
        LLAppend(clip->textList, copy);
    }
    // Frames of copied symbols and selected frames.
    for (auto f = ListNext<void>(sheet->textFrameList, nullptr); f; f = ListNext(sheet->textFrameList, f)) {
        auto frame = static_cast<TextFrameHandle>(f);
        const uint32_t ownerSerial = (*frame)->owner;
        // An owner of 0 stands for a free frame and is not looked up.
        SymbolRecord* owner = ownerSerial ? symbols.Find(ownerSerial) : nullptr;
        const bool ownerGoes = owner && (owner->flags & kSymbolFlagMarked);
        const bool selected = ((*frame)->flags & kFrameFlagSelected) != 0;
        if (!ownerGoes && !selected) continue;
        TextFrameHandle copy = copier.Frame(frame);
        if (!copy) continue;
        (*copy)->flags &= uint16_t(~kFrameFlagSelected);
        // A frame selected without its symbol becomes a free one; the old serial would match no
        // copied symbol.
        if (!ownerGoes) (*copy)->owner = 0;
        OffsetTextFrame(copy, offset.h, offset.v);
        LLAppend(clip->textFrameList, copy);
    }
    // This must stay last, since wire ends, texts and frames above all test the symbol marks.
    // Marks on wires and busses are not cleared here.
    for (auto* s = ListNext<SymbolRecord>(sheet->symbolList, nullptr); s; s = ListNext(sheet->symbolList, s))
        s->flags &= ~kSymbolFlagMarked;
}

}  // namespace plexa
