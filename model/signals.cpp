// Signals; see signals.h.
#include "model/signals.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/prefixcounts.h"
#include "foundation/strings.h"
#include "foundation/timers.h"
#include "model/attributes.h"
#include "model/modelhooks.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/signalindex.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/wireintegrate.h"

namespace plexa {

namespace {

Handle AsHandle(SignalHandle signal) { return reinterpret_cast<Handle>(signal); }

// Byte offset of entry n from the start of the record: entry 2 lies at 44 + 2 * 12 = 68. With n
// equal to pinCount it is the end of the table, where new entries are inserted and the cached dots
// begin.
uint32_t PinsOffset(int32_t n) { return kSignalHeadSize + uint32_t(n) * sizeof(SignalPinEntry); }

// The largest number of pin entries: wire end words index them with 14 bits.
constexpr int32_t kMaxSignalPins = kWireEndIndexMask + 1;

// The lengths are compared first because StrCINCmp looks at a given number of characters only:
// without that test a name would equal a longer one that begins with it. Two empty strings are
// equal without a call.
bool EqualNoCase(const char* a, const char* b) {
    const size_t length = std::strlen(a);
    return length == std::strlen(b) && (length == 0 || StrCINCmp(a, b, uint16_t(length)) == 0);
}

TextRecord* NextText(LinkListHeader* list, TextRecord* text) {
    return static_cast<TextRecord*>(text ? LLGetNext(list, text) : LLFirst(list));
}

// The owner word is the signal's handle taken as a number. It holds while the record's block
// moves, but a label must be given a new owner when its wire passes to another signal.
bool IsLabelOf(const TextRecord* text, SignalHandle signal) {
    return text->kind == kTextKindSignal && text->owner == SignalOwnerWord(signal);
}

// Copies the terminal ends of a wire from one signal into another (end 1, then end 0) and sets the
// wire's end words to the new indices; append adds an entry to the other signal and gives its
// index, or -1. A failed copy leaves that end free.
template <class Append>
void CopyPinEndsWith(SignalHandle from, WireHandle wire, uint16_t* end0, uint16_t* end1,
                     Append&& append) {
    *end0 = (*wire)->end0;
    *end1 = (*wire)->end1;
    // Remembers the entry made for end 1, so that a wire with both ends on one entry does not get
    // two.
    int32_t index1 = -1;
    if (IsWireEndTerminal(*end1)) {
        SignalPinEntry entry;
        // The entry is copied into a local before append runs, since growing a table may move
        // blocks. A terminal word with no entry behind it counts as a failed copy.
        index1 = GetSignalPinTerminal(from, *end1, &entry) ? append(entry) : -1;
        *end1 = index1 >= 0 ? uint16_t(index1) : kWireEndFree;
    }
    if (IsWireEndTerminal(*end0)) {
        // The wire's own words are compared, because *end1 already holds the new index. A wire
        // with 3 at both ends gets one new entry, and both ends name it.
        if ((*wire)->end0 == (*wire)->end1 && index1 >= 0) {
            *end0 = uint16_t(index1);
        } else {
            SignalPinEntry entry;
            const int32_t index0 = GetSignalPinTerminal(from, *end0, &entry) ? append(entry) : -1;
            *end0 = index0 >= 0 ? uint16_t(index0) : kWireEndFree;
        }
    }
}

void CopyPinEnds(SignalHandle from, SignalHandle to, WireHandle wire, uint16_t* end0,
                 uint16_t* end1) {
    // AppendSignalPin does not look for an equal entry, so two wires that shared an entry of the
    // old signal get one apiece in the new one. AddPinToSignal is the variant that looks first.
    CopyPinEndsWith(from, wire, end0, end1,
                    [to](const SignalPinEntry& entry) { return AppendSignalPin(to, &entry); });
}

namespace {

// Entries added in a row join the signal's table, which held base entries, in one insertion. When
// memory fails they are dropped, and the signal's wire ends that were to name them are left free.
bool JoinSignalPins(SignalHandle to, int32_t base, const std::vector<SignalPinEntry>& added) {
    if (added.empty()) return true;
    // The insertion point is the end of the pin table, not of the block: cached dots behind it
    // move up and are still found, as SignalDots reckons from pinCount, which is raised right
    // after.
    if (!InsertInHandle(AsHandle(to), int32_t(PinsOffset(base)), added.data(),
                        int32_t(added.size() * sizeof(SignalPinEntry)))) {
        // Wires were already given indices from base up, before the entries were there. Lower
        // words name entries the table held from the start and stay as they are.
        WireList wires = (*to)->wires;
        for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
            for (uint16_t* end : {&(*w)->end0, &(*w)->end1})
                if (IsWireEndTerminal(*end) && *end >= base) *end = kWireEndFree;
        return false;
    }
    (*to)->pinCount = uint16_t(base + int32_t(added.size()));
    // Told after pinCount is set, so that whoever reads the signal from here on finds the new
    // entries in it.
    NoteSignalPinsAdded(to, added.data(), added.size());
    return true;
}

}  // namespace

// Moves every wire of each of the signals from onto to, in turn (pin entries copied, end words
// renumbered), as regrouping folds pieces together; the wires keep their shapes. The copied
// entries join to's table at once rather than growing it by one entry at a time.
void MoveSignalWires(const std::vector<SignalHandle>& froms, SignalHandle to) {
    // The indices handed out below count on from this number, so nothing else may add to or delete
    // from the table of `to` until the join at the end. With base 10, the third copied entry gets
    // index 12.
    const int32_t base = (*to)->pinCount;
    std::vector<SignalPinEntry> added;
    const auto append = [&](const SignalPinEntry& entry) -> int32_t {
        const auto index = int32_t(base + int32_t(added.size()));
        // An index beyond the limit would not fit a wire end word. The refusal makes
        // CopyPinEndsWith leave that end free, and the wire still moves.
        if (index >= kMaxSignalPins) return -1;
        added.push_back(entry);
        return index;
    };
    for (SignalHandle from : froms) {
        // The wires are popped without being freed. The source signals keep their pin entries
        // although no wire of theirs names them any more; the caller is expected to destroy the
        // sources, as RegroupSignal does.
        while (WireHandle wire = static_cast<WireHandle>(LLPop((*from)->wires, false))) {
            uint16_t end0 = 0, end1 = 0;
            CopyPinEndsWith(from, wire, &end0, &end1, append);
            (*wire)->end0 = end0;
            (*wire)->end1 = end1;
            // Until the join, the wire's new end words may name entries that the table of `to`
            // does not hold yet, so no lookup of pins by these words may be put into this loop.
            LLPush((*to)->wires, wire);
        }
    }
    (void)JoinSignalPins(to, base, added);
}

void RemoveSignalLabels(SignalHandle signal, LinkListHeader* textList,
                        LinkListHeader* discardTextList, Rect* rect) {
    TransferWireLabels(signal, kTextKindSignal, textList, discardTextList, nullptr,
                       kTransferAllLabels, rect);
}

// Removes a signal from its list with its labels, adding its area to the rectangle.
void DiscardSignal(SignalHandle signal, LinkListHeader* list, LinkListHeader* textList,
                   LinkListHeader* discardTextList, Rect* rect) {
    // The order matters: the bounds are read and the labels found by the signal's owner word while
    // the record still exists; then it is unlinked, and freed last.
    AddToUpdateRect(rect, (*signal)->bounds);
    RemoveSignalLabels(signal, textList, discardTextList, rect);
    RemoveSignalFromList(list, signal);
    DestroySignal(signal);
}

// Holds a coordinate sum made in 32 bits to the 16-bit range, so that 32770 becomes 32767 instead
// of wrapping to a negative value.
int16_t ClampCoordinate(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// ---- Records and lists ----

SignalHandle CreateSignal(LinkListHeader* list) {
    // With a null list the signal stands alone and belongs to the caller, who must put it in a
    // list or destroy it. SplitSignal and SplitSignalFragments make their pieces that way.
    auto signal = reinterpret_cast<SignalHandle>(CreateNetRecord(kSignalHeadSize, 1));
    if (signal && list) SignalListPush(list, signal);
    return signal;
}

// Takes no list and unlinks nothing: a signal that is still in a list must be removed from it
// first, or the list is left pointing at a freed handle.
void DestroySignal(SignalHandle signal) {
    if (!signal) return;
    // The list's free procedure is called directly to let go of what the record owns; the handle
    // itself is freed separately below.
    FreeSignalRecord(nullptr, signal, nullptr, 1);
    MemFree(AsHandle(signal));
}

LinkListHeader* CreateSignalList() {
    if (InitWiresPool() != status::kNoErr) return nullptr;
    LinkListHeader* list = LLCreate(gWiresPool, kSignalHeadSize, kLLHandles);
    // Lists made here free their signals through the same procedure that DestroySignal uses, so a
    // signal's wires and attributes go with it either way.
    if (list) LLSetFreeProc(list, FreeSignalRecord);
    return list;
}

void DestroySignalList(LinkListHeader* list) {
    // The index hangs on the list's owner word, so it has to go while the list header still
    // exists.
    DestroySignalIndex(list);
    LLDispose(list, true);
}

// The two handles stay what they are and trade contents, so whatever refers to a signal by handle
// now sees the other's state. That is why pins and name of both are reported as changed.
bool ExchangeSignalStates(SignalHandle signal, SignalHandle other) {
    if (!ExchangeNetRecords(AsHandle(signal), AsHandle(other))) return false;
    for (SignalHandle s : {signal, other}) {
        NoteSignalChange(s, kSignalChangedPins | kSignalChangedName);
        NoteSheetNetChanged(s);
    }
    return true;
}

bool RemoveSignalFromList(LinkListHeader* list, SignalHandle signal) {
    return SignalListRemove(list, signal);
}

SignalHandle DuplicateSignal(SignalHandle signal) {
    if (!signal || InitWiresPool() != status::kNoErr) return nullptr;
    // The clone takes the block as it is: name, flags, pin entries and dots, but also the
    // original's link, wires and attributes. Those three are cleared before the next step that can
    // fail, as destroying the copy would otherwise free what the original owns.
    auto copy = reinterpret_cast<SignalHandle>(CloneHandle(gWiresPool, AsHandle(signal)));
    if (!copy) return nullptr;
    (*copy)->link = nullptr;
    (*copy)->wires = nullptr;
    (*copy)->attributes = nullptr;
    bool ok = true;
    if ((*signal)->attributes) {
        // Taken into a local first and stored through the handle afterwards, because the
        // allocation may move the copy's block.
        Handle attributes = CloneHandle(gGenPool, (*signal)->attributes);
        (*copy)->attributes = attributes;
        ok = attributes != nullptr;
    }
    // The new list names the copy as its owner, which RemoveOwnedSignalWire later relies on to get
    // from a wire list back to its signal. After a failed attribute copy no list is made.
    WireList wires = ok ? CreateWireList(copy, 1) : nullptr;
    (*copy)->wires = wires;
    ok = ok && wires && CopyWireList((*signal)->wires, wires);
    // One exit for the three failures (attributes, list, wires). The copy is in no list yet, so it
    // can be destroyed without unlinking; the result is a whole copy or null.
    if (!ok) {
        DestroySignal(copy);
        return nullptr;
    }
    return copy;
}

StringSpec GetSignalName(SignalHandle signal, StringBlock block, char* buffer, int32_t size) {
    // A null signal is treated like one without a name, spec 0, and the buffer still goes through
    // ExtractStringSpec.
    const StringSpec spec = signal ? (*signal)->name : 0;
    if (buffer && size > 0) ExtractStringSpec(spec, block, buffer, size);
    return spec;
}

StringSpec SetSignalName(SignalHandle signal, StringBlock block, const char* name) {
    if (!signal) return 0;
    // Spec 0 comes back both for an empty name and for one that could not be stored. The text
    // given tells them apart: null or "" clears the name, while a non-empty name with spec 0
    // leaves the old one and reports no change.
    const StringSpec spec = StoreNetName(block, name);
    if (spec == 0 && name && *name) return (*signal)->name;  // not stored: the name stays
    (*signal)->name = spec;
    NoteSignalChange(signal, kSignalChangedName);
    return spec;
}

int16_t GetSignalAttribute(SignalHandle signal, StringBlock block, const char* name, char* value,
                           int32_t size) {
    return GetAttributeValue(block, (*signal)->attributes, 0, (*signal)->attributeCount, name,
                             value, nullptr, size);
}

int16_t SetSignalAttribute(SignalHandle signal, StringBlock block, const char* name,
                           const char* value) {
    // The attribute block is made on the first set. When that fails, the answer is
    // kAttributeAbsent and the signal is as before.
    if (!(*signal)->attributes) {
        Handle attributes = AllocHandle(gGenPool, 0);
        if (!attributes) return kAttributeAbsent;
        (*signal)->attributes = attributes;
    }
    // The count travels through a local, as SetAttributeValue updates it by pointer and a pointer
    // into the record would go stale if the block moved. It is written back through the handle.
    int16_t count = int16_t((*signal)->attributeCount);
    const int16_t result =
        SetAttributeValue(block, (*signal)->attributes, 0, &count, name, value, nullptr);
    (*signal)->attributeCount = uint16_t(count);
    return result;
}

OSStatus ChangeSignalStringBlock(SignalHandle signal, StringBlock from, StringBlock to) {
    if (!signal) return status::kParamErr;
    // The name first: the attributes' move is all or nothing and comes last.
    const StringSpec name = TransferStringSpec((*signal)->name, from, to, true);
    // The transfer's result alone does not tell a failed add from a signal without a name, so the
    // block's status is asked directly afterwards. Returning here leaves name and attributes
    // referring to the old block.
    if (OSStatus st = StringBlockAddStatus()) return st;
    if (OSStatus st = ChangeAttributesStringBlock((*signal)->attributes, 0, (*signal)->attributeCount, from, to))
        return st;
    (*signal)->name = name;
    // The text is the same, but the stored spec now belongs to another block, so what the index
    // knew of the name has to be read again.
    NoteSignalChange(signal, kSignalChangedName);
    return status::kNoErr;
}

SignalHandle RetrieveNextNamedSignal(LinkListHeader* list, SignalHandle after, StringBlock block,
                                     const char* name, uint16_t mask) {
    if (!name) return nullptr;
    // Bits outside the scope flags are dropped. A mask with nothing left asks for the first signal
    // of that name.
    mask &= kSignalScopeFlags;
    SignalHandle last = nullptr;
    auto signal = static_cast<SignalHandle>(after ? LLGetNext(list, after) : LLFirst(list));
    char buffer[kStringSpecBufferSize];
    for (; signal; signal = static_cast<SignalHandle>(LLGetNext(list, signal))) {
        GetSignalName(signal, block, buffer, sizeof buffer);
        if (!EqualNoCase(buffer, name)) continue;
        if (!mask || ((*signal)->flags & mask)) return signal;
        // Remembers a signal whose name fits but whose flags do not. Of three signals named CLK,
        // with only the second flagged as asked, the second is returned; with none flagged, the
        // third is. Searching on from such a fallback finds nothing more, since it was the last of
        // that name.
        last = signal;
    }
    return last;
}

// ---- Pin entries ----

SymbolRecord* GetSignalPinSymbol(LinkListHeader* symbolList, SignalHandle signal, int32_t n) {
    SignalPinEntry entry;
    if (!GetSignalPinTerminal(signal, n, &entry)) return nullptr;
    return RetrieveSerializedSymbol(symbolList, entry.serial);
}

namespace {

// The symbol's port flags are copied into the entry, so that CalcSignalScopeFlags and
// CalcSignalScope can tell ports apart without looking up the symbol. The copy is taken once and
// does not follow later changes of the symbol.
SignalPinEntry PinEntryOf(const SymbolRecord* symbol, uint16_t node) {
    SignalPinEntry entry{};
    entry.serial = symbol->serial;
    entry.node = node;
    if (symbol->flags & kSymbolFlagPort) entry.flags |= kPinEntryPort;
    if (symbol->flags & kSymbolFlagModulePort) entry.flags |= kPinEntryModulePort;
    return entry;
}

}  // namespace

int32_t AddPinToSignal(SignalHandle signal, const SymbolRecord* symbol, uint16_t node) {
    if (!signal || !symbol) return -1;
    const int32_t count = (*signal)->pinCount;
    // Adding a pin the signal already holds gives the index of its first entry and changes
    // nothing. The walk costs time in proportion to the table; SignalPinAdder serves for adding
    // many pins.
    for (int32_t i = 0; i < count; ++i) {
        const SignalPinEntry& e = SignalPins(signal)[i];
        if (e.serial == symbol->serial && e.node == node) return i;
    }
    const SignalPinEntry entry = PinEntryOf(symbol, node);
    return AppendSignalPin(signal, &entry);
}

// Gathers new entries outside the signal and counts on from the pin count seen here. The signal's
// table must not be changed by others until Flush, or the indices given out by Add would name the
// wrong entries.
SignalPinAdder::SignalPinAdder(SignalHandle signal)
    : signal_(signal), base_(signal ? int32_t((*signal)->pinCount) : 0) {}

// Entries still waiting are joined when the adder goes. A failure is not reported this way; a
// caller who needs to know calls Flush itself.
SignalPinAdder::~SignalPinAdder() { (void)Flush(); }

// The first entry (of twins, as a walk finds) for the key among the table's and the added ones;
// on a large table, through the slot for the key (made when it was not there, 0 until its entry is
// added), so that an added key is looked up once.
int32_t SignalPinAdder::Find(uint64_t key, int32_t** slot) {
    *slot = nullptr;
    const auto total = int32_t(base_ + int32_t(added_.size()));
    // Sees the signal's table and the waiting entries as one row: with base_ 10, index 9 is in the
    // table and index 12 is added_[2].
    const auto entry = [&](int32_t i) -> const SignalPinEntry& {
        return i < base_ ? SignalPins(signal_)[i] : added_[size_t(i - base_)];
    };
    // A short row is walked and no table is made. The slot then stays null, which tells Add that
    // there is nothing to fill in.
    if (total < kPinEntriesWalked) {
        for (int32_t i = 0; i < total; ++i)
            if (PinEntryKey(entry(i).serial, entry(i).node) == key) return i;
        return -1;
    }
    // Built once, when the row has grown long enough, from the entries present by then; Add fills
    // in the later ones through the slot.
    if (!entries_) {
        // Room for as many again: the pins of a net are most often added to it all at once.
        entries_.emplace(size_t(total) * 2);
        for (int32_t i = 0; i < total; ++i) {
            int32_t& first = (*entries_)[PinEntryKey(entry(i).serial, entry(i).node)];
            // Slots hold the index plus one, so that 0 can mean "no entry". The first of two equal
            // entries keeps the slot, which gives the same answer as the walk.
            if (first == 0) first = i + 1;
        }
    }
    *slot = &(*entries_)[key];
    // A new slot holds 0 and gives -1, not found; a slot holding 5 gives entry 4.
    return **slot - 1;
}

int32_t SignalPinAdder::Add(const SymbolRecord* symbol, uint16_t node) {
    if (!signal_ || !symbol) return -1;
    const uint64_t key = PinEntryKey(symbol->serial, node);
    int32_t* slot = nullptr;
    if (const int32_t found = Find(key, &slot); found >= 0) return found;
    const auto index = int32_t(base_ + int32_t(added_.size()));
    // When the table is full the slot made by Find stays 0, so a later question for the same pin
    // again finds nothing.
    if (index >= kMaxSignalPins) return -1;
    if (added_.empty()) added_.reserve(4);  // most nets have a few pins
    added_.push_back(PinEntryOf(symbol, node));
    // The slot pointer is still good, because nothing was put into the hash table since Find
    // returned it.
    if (slot) *slot = index + 1;
    return index;
}

bool SignalPinAdder::Flush() {
    if (added_.empty()) return true;
    // After this the adder can be used again. The lookup table is dropped, as after a failed join
    // it would name entries that were thrown away, and base_ is read anew: grown by the added
    // entries on success, unchanged on failure.
    const bool joined = JoinSignalPins(signal_, base_, added_);
    added_.clear();
    entries_.reset();
    base_ = (*signal_)->pinCount;
    return joined;
}

int32_t AppendSignalPin(SignalHandle signal, const SignalPinEntry* entry) {
    if (!signal || !entry) return -1;
    const int32_t count = (*signal)->pinCount;
    if (count >= kMaxSignalPins) return -1;
    const uint32_t serial = entry->serial;  // the entry may lie in a block that the insertion moves
    // Inserted behind the last entry and in front of the cached dots, so existing indices and the
    // wires' end words stay valid. On failure the count is unchanged and -1 is returned.
    if (!InsertInHandle(AsHandle(signal), int32_t(PinsOffset(count)), entry,
                        sizeof(SignalPinEntry)))
        return -1;
    (*signal)->pinCount = uint16_t(count + 1);
    NoteSignalPinAdded(signal, serial);
    return count;
}

void DeleteSignalPin(SignalHandle signal, int32_t n) {
    if (!signal || n < 0 || n >= (*signal)->pinCount) return;
    DeleteFromHandle(AsHandle(signal), int32_t(PinsOffset(n)), sizeof(SignalPinEntry));
    (*signal)->pinCount = uint16_t((*signal)->pinCount - 1);
    NoteSignalChange(signal, kSignalChangedPins);
    // The entries behind the deleted one have moved down a place: with entry 2 of 5 gone, the
    // former 3 and 4 are now 2 and 3. The end words of the signal's wires must follow at once, or
    // they would name the wrong pins.
    RenumberWireTerminals((*signal)->wires, n);
}

void RemoveWireFromSignal(SignalHandle signal, WireHandle wire, bool free) {
    if (!signal || !wire) return;
    const SheetNetScope scope(signal);
    // End 0 is read only after end 1's entry is gone, because the deletion renumbers it: with ends
    // 5 and 2, deleting entry 2 turns the 5 into 4, and 4 is then deleted. This works because the
    // wire is still in the signal's list, where the renumbering reaches it; unlinking must come
    // last.
    if (IsWireEndTerminal((*wire)->end1)) DeleteSignalPin(signal, (*wire)->end1);
    if (IsWireEndTerminal((*wire)->end0)) DeleteSignalPin(signal, (*wire)->end0);
    LLRemoveOrFree((*signal)->wires, wire, nullptr, free);
}

namespace {

// The clean-up's removal of a wire from a signal's list (which names the signal as its owner).
void RemoveOwnedSignalWire(WireList list, WireHandle wire) {
    // CleanupWireList hands over just the list and the wire. Going through RemoveWireFromSignal
    // makes the pin entries go along with the wires that the clean-up drops.
    RemoveWireFromSignal(static_cast<SignalHandle>(GetWireListOwner(list, nullptr)), wire, true);
}

}  // namespace

void PurgeMissingSignalPins(SignalHandle signal, LinkListHeader* symbolList) {
    if (!signal) return;
    int32_t n = 0;
    // After a deletion n stays, because the next entry has moved into its place; stepping on would
    // leave that one unchecked. pinCount is read again on each round for the same reason.
    while (n < (*signal)->pinCount) {
        if (RetrieveSerializedSymbol(symbolList, SignalPins(signal)[n].serial)) {
            ++n;
        } else {
            DeleteSignalPin(signal, n);
        }
    }
}

namespace {

// The index of the entry of the signal for the pin, or -1.
int32_t FindPinEntry(SignalHandle s, uint32_t serial, uint16_t node) {
    const int32_t count = (*s)->pinCount;
    for (int32_t i = 0; i < count; ++i) {
        const SignalPinEntry& e = SignalPins(s)[i];
        if (e.serial == serial && e.node == node) return i;
    }
    return -1;
}

}  // namespace

SignalHandle GetConnectedSignal(LinkListHeader* signalList, const SymbolRecord* symbol,
                                uint16_t node, WireHandle* wire, uint16_t* index) {
    // The outputs are reset before the first return, so a caller finds a null wire and index
    // 0xFFFF whenever no signal is found.
    if (wire) *wire = nullptr;
    if (index) *index = 0xFFFF;
    if (!symbol) return nullptr;
    SignalHandle found = nullptr;
    int32_t entry = -1;
    std::vector<SignalHandle> candidates;
    int32_t matches = 0;
    // The index knows serial numbers but not pins, so the candidates include signals holding other
    // pins of the symbol; FindPinEntry sorts them out.
    const bool indexed = SignalsWithSerial(signalList, symbol->serial, &candidates);
    if (indexed) {
        for (SignalHandle s : candidates) {
            const int32_t i = FindPinEntry(s, symbol->serial, node);
            if (i < 0) continue;
            // Counting goes on after the first match, because the candidates need not come in list
            // order. With a second match the list itself has to decide which signal is first.
            if (!matches++) {
                found = s;
                entry = i;
            }
        }
    }
    if (!indexed || matches > 1) {
        // No index, or the pin is held twice: the first signal of the list that holds it.
        found = nullptr;
        for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s && !found;
             s = static_cast<SignalHandle>(LLGetNext(signalList, s))) {
            entry = FindPinEntry(s, symbol->serial, node);
            if (entry >= 0) found = s;
        }
    }
    if (!found) return nullptr;
    if (index) *index = uint16_t(entry);
    // Looked up by entry index in the signal's wires: of several wires ending at that entry the
    // first is given.
    if (wire) *wire = FirstWireAtTerminal((*found)->wires, entry);
    return found;
}

// A lookup table of the pins of a whole list, for asking about many pins in turn. It shows the
// list as it was when built and does not follow later changes, so it must not outlive a change to
// the signals' pins.
ConnectedSignals::ConnectedSignals(LinkListHeader* signalList) {
    size_t count = 0;
    for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(signalList, s)))
        count += size_t((*s)->pinCount);
    // The first walk counted the entries so that the table is made with room for them; the second
    // fills it.
    entries_ = FlatTable<uint64_t, Entry, PinEntryKeyHash>(count);
    for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(signalList, s))) {
        for (int32_t i = 0; i < (*s)->pinCount; ++i) {
            const SignalPinEntry& e = SignalPins(s)[i];
            Entry& entry = entries_[PinEntryKey(e.serial, e.node)];
            // A pin held twice stays with the first signal of the list, and the first entry there,
            // which is the answer GetConnectedSignal gives too.
            if (!entry.signal) entry = Entry{s, i};
        }
    }
}

SignalHandle ConnectedSignals::Find(const SymbolRecord* symbol, uint16_t node, WireHandle* wire,
                                    uint16_t* index) {
    if (wire) *wire = nullptr;
    if (index) *index = 0xFFFF;
    if (!symbol) return nullptr;
    const Entry* found = entries_.Find(PinEntryKey(symbol->serial, node));
    if (!found) return nullptr;
    const Entry entry = *found;
    if (index) *index = uint16_t(entry.index);
    if (wire) {
        // The first wires of a signal are gathered when one of its pins is first asked about with
        // a wire wanted: one walk serves the signal's other pins as well. The test comes before
        // operator[], which makes the missing element.
        const bool fresh = !firstWires_.Find(entry.signal);
        std::vector<WireHandle>& first = firstWires_[entry.signal];
        if (fresh) {
            first.assign(size_t((*entry.signal)->pinCount), nullptr);
            WireList wires = (*entry.signal)->wires;
            for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w))
                for (uint16_t end : {(*w)->end0, (*w)->end1})
                    if (end < first.size() && !first[end]) first[end] = w;
        }
        *wire = first[size_t(entry.index)];
    }
    return entry.signal;
}

// ---- Geometry and upkeep ----

void CalcSignalBounds(SignalHandle signal) {
    if (!signal) return;
    Rect bounds;
    CalcWireListBounds((*signal)->wires, &bounds);
    // The sheet hears of a change only when the bounds really differ, so recalculating an unmoved
    // signal is no change.
    if (!VXEqualRect(&(*signal)->bounds, &bounds)) NoteSheetNetChanged(signal);
    (*signal)->bounds = bounds;
}

WireHandle CleanupSignalWires(SignalHandle signal, WireHandle referenceWire) {
    if (!signal) return referenceWire;
    // The clean-up may take out wires, the reference wire among them, so the wire it returns
    // replaces the caller's. Dots, scope flags and bounds derive from the wires and are therefore
    // worked out after it.
    referenceWire = CleanupWireList((*signal)->wires, referenceWire, nullptr, RemoveOwnedSignalWire);
    CacheSignalJunctionDots(signal);
    CalcSignalScopeFlags(signal);
    CalcSignalBounds(signal);
    return referenceWire;
}

void TransformSignal(SignalHandle signal, Point centre, int32_t code) {
    if (!signal) return;
    // The cached dots are turned along with the wires and so stay valid. When stale there are none
    // stored behind the pins, and the count must not be taken as a length.
    if ((*signal)->dotCount != kSignalDotsStale)
        TransformPointArray(SignalDots(signal), (*signal)->dotCount, centre, code);
    TransformWireList((*signal)->wires, centre, code);
    CalcSignalBounds(signal);
}

void CalcSignalScopeFlags(SignalHandle signal) {
    if (!signal) return;
    // The scope flags are cleared and collected afresh, while others, such as
    // kSignalFlagUndoCollected, are kept.
    uint16_t flags = uint16_t((*signal)->flags & ~kSignalScopeFlags);
    WireList list = (*signal)->wires;
    for (WireHandle w = FirstWire(list); w; w = NextWire(list, w)) {
        for (uint16_t end : {(*w)->end1, (*w)->end0}) {
            if (IsWireEndBreakOut(end)) {
                flags |= kSignalFlagBreakOut;
            } else if (SignalPinEntry* e = GetSignalPinTerminal(signal, end, nullptr)) {
                if (e->flags & kPinEntryPort) flags |= kSignalFlagPort;
                if (e->flags & kPinEntryModulePort) flags |= kSignalFlagModulePort;
            }
        }
    }
    (*signal)->flags = flags;
}

int32_t CalcSignalScope(ProjectRecord* project, SheetRecord* sheet, SignalHandle signal,
                        int32_t* namedBySymbol) {
    if (namedBySymbol) *namedBySymbol = 0;
    if (!signal) return kScopeLocal;
    int32_t portLevel = 1;
    bool breakOutsGlobal = false;
    GetProjectSignalScope(project, &portLevel, &breakOutsGlobal);
    const uint16_t flags = (*signal)->flags;
    // A break-out settles the question without looking at the pins when the project makes
    // break-outs global, and it counts as named too.
    if (breakOutsGlobal && (flags & kSignalFlagBreakOut)) {
        if (namedBySymbol) *namedBySymbol = 1;
        return kScopeGlobal;
    }
    if (!(flags & kSignalFlagPort) || (*signal)->pinCount == 0 || !sheet) return kScopeLocal;
    const int32_t powerLevel = sheet->stored.scopeA;
    int32_t r = 0, named = 0;
    char signalName[kStringSpecBufferSize];
    GetSignalName(signal, sheet->stringBlock, signalName, sizeof signalName);
    for (int32_t i = (*signal)->pinCount - 1; i >= 0; --i) {
        // Stops once neither level can raise the result and the naming question is settled or was
        // not asked. With port level 1 and power level 2, a module port brings r to 1 and the walk
        // goes on, since a power port may still bring 2.
        if (r >= portLevel && r >= powerLevel && (!namedBySymbol || named)) break;
        const SignalPinEntry entry = SignalPins(signal)[i];
        // Tested before the plain port flag, because an entry can carry both, and then the module
        // port's level applies.
        if (entry.flags & kPinEntryModulePort) {
            r = std::max(r, portLevel);
            if (namedBySymbol && !named) {
                SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, entry.serial);
                if (symbol) {
                    char portName[kStringSpecBufferSize];
                    // A port with a name of its own counts as naming the signal; otherwise the
                    // text it shows must equal the signal's name, ignoring case.
                    if (GetPortSymbolOwnName(sheet, symbol, portName, sizeof portName)) {
                        named = 1;
                    } else {
                        named = EqualNoCase(portName, signalName) ? 1 : 0;
                    }
                }
            }
        } else if (entry.flags & kPinEntryPort) {
            // The symbol is looked up only where it could still change the level or the naming
            // answer. A symbol flagged local, or one that is not found, contributes neither.
            if (r < powerLevel || (namedBySymbol && !named)) {
                SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, entry.serial);
                if (symbol && !(symbol->flags & kSymbolFlagLocal)) {
                    r = std::max(r, powerLevel);
                    named = 1;
                }
            }
        }
    }
    if (namedBySymbol) *namedBySymbol = named;
    return r;
}

void CombineSignals(SheetRecord* sheet, SignalHandle from, SignalHandle to) {
    if (!sheet || !from || !to || from == to) return;
    const SheetNetScope fromScope(from), toScope(to);
    // The surviving signal's name wins; the other's is taken over only where there is none.
    if (!(*to)->name) {
        (*to)->name = (*from)->name;
        NoteSignalChange(to, kSignalChangedName);
    }
    if ((*from)->attributes && (*from)->attributeCount) {
        if ((*to)->attributes && (*to)->attributeCount) {
            // Both have attributes, so they are merged, with the count passed through a local and
            // written back through the handle. If only `from` has some, the branch below swaps the
            // blocks, and whatever `to` held goes when `from` is destroyed.
            int16_t count = int16_t((*to)->attributeCount);
            MergeAttributes(sheet->stringBlock, (*from)->attributes, 0, (*from)->attributeCount,
                            sheet->stringBlock, (*to)->attributes, 0, &count, kMergeSkipInternal);
            (*to)->attributeCount = uint16_t(count);
        } else {
            std::swap((*from)->attributes, (*to)->attributes);
            std::swap((*from)->attributeCount, (*to)->attributeCount);
        }
    }
    Rect rect;
    VXSetEmptyRect(&rect);
    while (WireHandle wire = static_cast<WireHandle>(LLPop((*from)->wires, false))) {
        uint16_t end0 = 0, end1 = 0;
        // The end words are translated to entries of `to` before the wire is integrated into its
        // list, as a word of the old signal would name some other pin there.
        CopyPinEnds(from, to, wire, &end0, &end1);
        (*wire)->end0 = end0;
        (*wire)->end1 = end1;
        IntegrateWire(wire, (*to)->wires, kIntegrateSpliceListEnds, sheet, &rect);
    }
    // Pins the signal holds with no wire ending on them (a net joined by name) go along too.
    for (int32_t i = 0; i < (*from)->pinCount; ++i) {
        const SignalPinEntry entry = SignalPins(from)[i];
        // The wires brought their entries along, so most pins are there already; the search keeps
        // a pin from being added a second time.
        if (FindPinEntry(to, entry.serial, entry.node) < 0) (void)AppendSignalPin(to, &entry);  // -1 only when full or out of memory
    }
    CleanupSignalWires(to, nullptr);
    RemoveSignalFromList(sheet->signalList, from);
    DestroySignal(from);
    // Labels refer to the signal by the handle's value as a number, so they are matched without
    // reading the freed record. It has to happen before UpdateSignalNames, which finds by owner
    // the labels that should show the joined signal's name.
    ChangeTextReferences(sheet->textList, kTextKindSignal, SignalOwnerWord(from),
                         SignalOwnerWord(to), nullptr);
    UpdateSignalNames(sheet, to, &rect);
    if (sheet->window && !VXEmptyRect(&rect)) InvalSheetView(sheet, &rect);
}

// Moves the wires flagged kWireFlagMarked, with their labels, pin entries, name and a copy of the
// attributes, to a new signal that is in no list. The caller marks the wires first and puts the
// result in a list; null means no wire was marked or memory ran out.
SignalHandle SplitSignal(SignalHandle signal, LinkListHeader* textList) {
    if (!signal) return nullptr;
    SignalHandle piece = CreateSignal(nullptr);
    if (!piece) return nullptr;
    (*piece)->name = (*signal)->name;
    std::vector<TextRecord*> aside;
    if (textList) {
        TextRecord* previous = nullptr;
        TextRecord* text = NextText(textList, nullptr);
        while (text) {
            TextRecord* next = NextText(textList, text);
            // The labels are sorted out before the wires move, because a label's wire is looked
            // for among its owner's wires.
            WireHandle on = IsLabelOf(text, signal) ? GetWireFromWireLabel(text, nullptr) : nullptr;
            if (on && ((*on)->flags & kWireFlagMarked)) {
                // The list is singly linked, so the text before is carried along for unlinking; it
                // stays put when a label is taken out.
                LLRemoveOrFree(textList, text, previous, false);
                aside.push_back(text);
            } else {
                previous = text;
            }
            text = next;
        }
    }
    WireList wires = (*signal)->wires;
    WireHandle w = FirstWire(wires);
    while (w) {
        WireHandle next = NextWire(wires, w);
        if ((*w)->flags & kWireFlagMarked) {
            uint16_t end0 = 0, end1 = 0;
            // The entries are copied first, since RemoveWireFromSignal deletes them from the
            // signal and changes the wire's end words. The new words are set after it, just before
            // the wire joins the piece.
            CopyPinEnds(signal, piece, w, &end0, &end1);
            RemoveWireFromSignal(signal, w, false);
            (*w)->end0 = end0;
            (*w)->end1 = end1;
            LLPush((*piece)->wires, w);
        }
        w = next;
    }
    for (TextRecord* text : aside) {
        text->owner = SignalOwnerWord(piece);
        LLPush(textList, text);
    }
    // Without marked wires the piece is empty. No label has moved either, as labels are set aside
    // only for marked wires.
    if (!FirstWire((*piece)->wires)) {
        DestroySignal(piece);
        return nullptr;
    }
    // If the copy fails, the piece goes without attributes; the split itself still counts as done.
    if ((*signal)->attributes) {
        const Handle attributes = CloneHandle(gGenPool, (*signal)->attributes);  // may move the piece's block
        (*piece)->attributes = attributes;
        if ((*piece)->attributes) (*piece)->attributeCount = (*signal)->attributeCount;
    }
    CalcSignalScopeFlags(piece);
    return piece;
}

namespace {

// The pin entries of a signal deleted one by one as its pieces leave, kept apart from the table
// until the end: each entry's index at the moment it goes decides the free word it leaves behind
// on the wire ends still naming it, and later entries move down one place for each one gone.
class PinDeletions {
public:
    explicit PinDeletions(int32_t count) : count_(count), below_(size_t(count)), freed_(size_t(count), 0) {}

    bool Any() const { return any_; }
    // 0 in freed_ stands for an entry still in place, which relies on both free words being
    // nonzero. Indices beyond the table count as not deleted.
    bool Deleted(int32_t n) const { return n < count_ && freed_[size_t(n)] != 0; }

    // Deletes the entry an end word names, unless it is gone already or there is no such entry.
    void DeleteNamed(uint16_t word) {
        if (!IsWireEndTerminal(word) || word >= count_ || Deleted(word)) return;
        // The place the entry would have by now decides the free word. If entry 0 goes first and
        // then entry 1, the second has moved to place 0, so both leave kWireEndFreeZero; if entry
        // 2 of an untouched table goes, it leaves kWireEndFree.
        freed_[word] = word - below_.Before(word) == 0 ? kWireEndFreeZero : kWireEndFree;
        below_.Add(word, 1);
        any_ = true;
    }
    // An end word with the entries still at their first places (as the untouched table holds
    // them): a deleted entry's word is the free word it left.
    uint16_t Standing(uint16_t word) const {
        return IsWireEndTerminal(word) && Deleted(word) ? freed_[word] : word;
    }
    // An end word once the deleted entries are gone from the table.
    uint16_t Current(uint16_t word) const {
        if (!IsWireEndTerminal(word)) return word;
        if (Deleted(word)) return freed_[word];
        // Moves a standing index down by the deleted entries below it: with entries 0 and 2 gone,
        // word 3 becomes 1.
        return uint16_t(word - below_.Before(word));
    }

private:
    int32_t count_;
    PrefixCounts below_;  // 1 for each entry deleted
    std::vector<uint16_t> freed_;  // 0 for an entry standing
    bool any_ = false;
};

// Moves the labels of the signal that lie on the wires of the pieces leaving onto those pieces:
// each piece's labels go to the head of the text list in turn, as splitting the pieces off one
// at a time left them. A label's wire is found among all of the signal's wires at once; taking
// other wires away never changes the wire a label is found on.
void HandLabelsToPieces(SignalHandle signal, LinkListHeader* textList,
                        const std::vector<WireHandle>& wires, const std::vector<int32_t>& pieceOf,
                        const std::vector<SignalHandle>& made) {
    std::unordered_map<WireHandle, int32_t> piece;
    // Both vectors run in parallel: pieceOf[i] is the piece number of wires[i].
    for (size_t i = 0; i < wires.size(); ++i) piece.emplace(wires[i], pieceOf[i]);
    std::vector<std::vector<TextRecord*>> aside(made.size());
    TextRecord* previous = nullptr;
    TextRecord* text = NextText(textList, nullptr);
    while (text) {
        TextRecord* next = NextText(textList, text);
        WireHandle on = IsLabelOf(text, signal) ? GetWireFromWireLabel(text, nullptr) : nullptr;
        const auto found = on ? piece.find(on) : piece.end();
        // A piece number without a signal of its own belongs to what stays behind, so the label
        // keeps its owner and its place in the list.
        if (found != piece.end() && size_t(found->second) < made.size()) {
            LLRemoveOrFree(textList, text, previous, false);
            aside[size_t(found->second)].push_back(text);
        } else {
            previous = text;
        }
        text = next;
    }
    // Put back only after the walk. Since labels are pushed at the head, those of the last piece
    // end up foremost.
    for (size_t k = 0; k < made.size(); ++k) {
        for (TextRecord* label : aside[k]) {
            label->owner = SignalOwnerWord(made[k]);
            LLPush(textList, label);
        }
    }
}

}  // namespace

void TakeSignalWires(SignalHandle signal, const std::vector<WireHandle>& leaving,
                     const std::vector<WireHandle>& staying,
                     const std::function<void(WireHandle)>& take) {
    // The list is cut down to the staying wires first. The pin table is left alone until the
    // leaving wires are done, so that entries can be copied from their first places, and then
    // closed up once instead of once per entry.
    RestoreListOrder((*signal)->wires, staying);
    const int32_t pinCount = (*signal)->pinCount;
    PinDeletions gone(pinCount);
    // A wire's two words are put as they would stand had the wires before it been removed one by
    // one. If two leaving wires name entry 4, the first copies it and the second finds its end
    // free.
    for (WireHandle w : leaving) {
        // Kept in locals because `take` overwrites the wire's words, while the deletions below
        // need the original ones. End 1 goes before end 0, the order in RemoveWireFromSignal, as
        // it decides the free words.
        const uint16_t end0 = (*w)->end0, end1 = (*w)->end1;
        (*w)->end0 = gone.Standing(end0);
        (*w)->end1 = gone.Standing(end1);
        take(w);
        gone.DeleteNamed(end1);
        gone.DeleteNamed(end0);
    }
    // With no entry deleted, the staying wires' words and the table are right as they stand, and
    // no change is reported.
    if (!gone.Any()) return;
    for (WireHandle w : staying) {
        (*w)->end0 = gone.Current((*w)->end0);
        (*w)->end1 = gone.Current((*w)->end1);
    }
    SignalPinEntry* entries = SignalPins(signal);
    int32_t standing = 0;
    // Closes the gaps in place; standing does not overtake n, so no entry is overwritten before it
    // is read. With entries 1 and 3 of 5 gone, the entries 0, 2 and 4 fill places 0 to 2.
    for (int32_t n = 0; n < pinCount; ++n)
        if (!gone.Deleted(n)) entries[standing++] = entries[n];
    // Cuts what is left over behind the standing entries, in front of the dots: in that example 2
    // * 12 = 24 bytes at offset 44 + 36 = 80.
    DeleteFromHandle(AsHandle(signal), int32_t(PinsOffset(standing)),
                     int32_t(size_t(pinCount - standing) * sizeof(SignalPinEntry)));
    (*signal)->pinCount = uint16_t(standing);
    NoteSignalChange(signal, kSignalChangedPins);
}

LinkListHeader* SplitSignalFragments(SignalHandle signal, LinkListHeader* signalList,
                                     LinkListHeader* textList) {
    const SheetNetScope scope(signal);
    // Cleaned first, so that the pieces are counted on the wires that remain, and with the
    // owner-aware removal so that dropped wires take their entries along.
    CleanupWireList((*signal)->wires, nullptr, nullptr, RemoveOwnedSignalWire);
    std::vector<WireHandle> wires;
    std::vector<int32_t> pieceOf;
    const int32_t count = NumberWireListPieces((*signal)->wires, &wires, &pieceOf);
    // Every piece but the last becomes a signal of its own, in the order of their first wires; the
    // last stays. Short of memory, the pieces that could be made go and the rest stay together.
    LinkListHeader* pieces = count >= 2 ? CreateSignalList() : nullptr;
    std::vector<SignalHandle> made;
    // For three pieces two signals are made and the third piece stays with the original, which
    // keeps its handle.
    while (pieces && int32_t(made.size()) < count - 1) {
        SignalHandle piece = CreateSignal(nullptr);
        if (!piece) break;
        (*piece)->name = (*signal)->name;
        made.push_back(piece);
    }
    // The signal hangs together, or no memory was to be had: it stays in its own list, is brought
    // up to date, and null tells the caller that there is no list of pieces to take over.
    if (made.empty()) {
        if (pieces) DestroySignalList(pieces);
        CleanupSignalWires(signal, nullptr);
        return nullptr;
    }
    const auto taken = int32_t(made.size());
    // Without labels the pieces have none to take: the text list is not walked for each wire.
    bool labelled = false;
    for (TextRecord* text = textList ? NextText(textList, nullptr) : nullptr; text && !labelled;
         text = NextText(textList, text))
        labelled = IsLabelOf(text, signal);
    // Must come before the wires leave, as a label's wire is found among the wires of the signal
    // that owns it.
    if (labelled) HandLabelsToPieces(signal, textList, wires, pieceOf, made);

    // The leaving wires sorted by piece, each piece's in list order: each copies the entries its
    // ends name onto its piece, piece after piece.
    std::vector<size_t> starts(made.size() + 1, 0);
    for (int32_t piece : pieceOf)
        if (piece < taken) ++starts[size_t(piece) + 1];
    for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<WireHandle> leaving(starts.back()), kept;
    std::vector<SignalHandle> goesTo(starts.back());
    for (size_t i = 0; i < wires.size(); ++i) {
        if (pieceOf[i] >= taken) {
            kept.push_back(wires[i]);
            continue;
        }
        // The start of a piece serves as its cursor and moves on with each wire placed, which
        // keeps a piece's wires in list order.
        const size_t at = starts[size_t(pieceOf[i])]++;
        leaving[at] = wires[i];
        goesTo[at] = made[size_t(pieceOf[i])];
    }
    size_t next = 0;
    TakeSignalWires(signal, leaving, kept, [&](WireHandle w) {
        // TakeSignalWires calls this once per leaving wire and in the order given, so a running
        // count is enough to find the piece it goes to.
        SignalHandle piece = goesTo[next++];
        uint16_t end0 = 0, end1 = 0;
        CopyPinEnds(signal, piece, w, &end0, &end1);
        (*w)->end0 = end0;
        (*w)->end1 = end1;
        LLPush((*piece)->wires, w);
    });
    for (SignalHandle piece : made) {
        if ((*signal)->attributes) {
            const Handle attributes = CloneHandle(gGenPool, (*signal)->attributes);  // may move the piece's block
            (*piece)->attributes = attributes;
            if ((*piece)->attributes) (*piece)->attributeCount = (*signal)->attributeCount;
        }
        CalcSignalScopeFlags(piece);
    }
    // The original changes lists, from the sheet's to that of the pieces. The caller now has to
    // put the signals back and free the list. The pushes leave the original last and the piece
    // made last at the head.
    RemoveSignalFromList(signalList, signal);
    LLPush(pieces, signal);
    for (SignalHandle piece : made) LLPush(pieces, piece);
    // Brings the original fully up to date. The pieces have just their scope flags so far; dots
    // and bounds are left to the caller, as RegroupSignal works them out.
    CleanupSignalWires(signal, nullptr);
    return pieces;
}

void PurgeNoPinSignals(LinkListHeader* list, LinkListHeader* textList,
                       LinkListHeader* discardTextList, Rect* rect) {
    auto s = static_cast<SignalHandle>(LLFirst(list));
    while (s) {
        // Fetched before the signal may be destroyed along with its link.
        auto next = static_cast<SignalHandle>(LLGetNext(list, s));
        if ((*s)->pinCount == 0) DiscardSignal(s, list, textList, discardTextList, rect);
        s = next;
    }
}

void RegroupSignal(SignalHandle signal, LinkListHeader* signalList, LinkListHeader* textList,
                   LinkListHeader* discardTextList, SheetRecord* sheet, Rect* rect) {
    if (!signal) return;
    const SheetNetScope scope(signal);
    LinkListHeader* pieces = SplitSignalFragments(signal, signalList, textList);
    if (!pieces) {
        // A signal in one piece is kept while it holds a pin; without pins it is discarded with
        // its labels, the same rule that PurgeNoPinSignals applies to separate pieces.
        if ((*signal)->pinCount == 0)
            DiscardSignal(signal, signalList, textList, discardTextList, rect);
        return;
    }
    PurgeNoPinSignals(pieces, textList, discardTextList, rect);
    bool anyPort = false, anyPortOrBreakOut = false;
    // The pieces merged into a keeper, by the keeper: their labels are handed over in one pass.
    std::unordered_map<int64_t, int64_t> merged;
    // Pieces with a port are joined into one first, then those with a break-out. A piece with both
    // takes part in both passes, so a keeper of the first pass can be absorbed in the second.
    for (uint16_t flag : {kSignalFlagPort, kSignalFlagBreakOut}) {
        SignalHandle keeper = nullptr;
        std::vector<SignalHandle> joining;
        for (auto s = static_cast<SignalHandle>(LLFirst(pieces)); s;
             s = static_cast<SignalHandle>(LLGetNext(pieces, s))) {
            if (!((*s)->flags & flag)) continue;
            if (flag == kSignalFlagPort) anyPort = true;
            anyPortOrBreakOut = true;
            if (!keeper) keeper = s;
            else joining.push_back(s);
        }
        if (joining.empty()) continue;
        MoveSignalWires(joining, keeper);
        // The joined pieces leave the list in one walk (they are in its order).
        size_t at = 0;
        // `joining` was collected in list order, so comparing with the next expected piece
        // suffices, and `previous` gives the unlinking its predecessor.
        SignalHandle previous = nullptr;
        for (auto s = static_cast<SignalHandle>(LLFirst(pieces)); s && at < joining.size();) {
            auto next = static_cast<SignalHandle>(LLGetNext(pieces, s));
            if (s == joining[at]) {
                LLRemoveOrFree(pieces, s, previous, false);
                ++at;
            } else {
                previous = s;
            }
            s = next;
        }
        for (SignalHandle s : joining) {
            // Recorded while the piece still exists, for the label pass below, which then works
            // with owner words alone.
            merged[SignalOwnerWord(s)] = SignalOwnerWord(keeper);
            DestroySignal(s);
        }
        // The keeper's own flags are read again only by the next pass.
        CalcSignalScopeFlags(keeper);
    }
    if (textList && !merged.empty()) {
        for (auto* text = static_cast<TextRecord*>(LLFirst(textList)); text; text = text->link) {
            if (text->kind != kTextKindSignal) continue;
            // Follows a chain: if A was joined to B in the first pass and B to C in the second, a
            // label of A ends up with C. It comes to an end because a joined piece has left the
            // list and cannot be a keeper later.
            for (auto it = merged.find(text->owner); it != merged.end(); it = merged.find(text->owner))
                text->owner = it->second;
        }
    }
    // Read before the loop, which empties the list and its count.
    const bool several = pieces->count >= 2;
    for (int32_t taken = 0; SignalHandle s = static_cast<SignalHandle>(LLPop(pieces, false));
         ++taken) {
        CacheSignalJunctionDots(s);
        CalcSignalBounds(s);
        // Goes into the sheet's list before it may be named, so that the search for the next
        // piece's name sees the name given here.
        SignalListPush(signalList, s);
        if (!several) continue;
        const uint16_t flags = (*s)->flags;
        // Decides who gives up the old name. With a port piece, a break-out piece and a plain one,
        // the port piece keeps it and the other two get new names. Without ports and break-outs,
        // the first one popped keeps it.
        const bool fresh = (!anyPortOrBreakOut && taken != 0) ||
                           (anyPortOrBreakOut && !(flags & (kSignalFlagPort | kSignalFlagBreakOut))) ||
                           (anyPort && !(flags & kSignalFlagPort));
        // The pieces not yet popped are in no sheet list, so they are passed along for their names
        // to count as used.
        if (fresh) AssignNewSignalName(sheet, s, pieces, rect);
    }
    // The loop has popped every signal, so this frees the list and not the signals.
    DestroySignalList(pieces);
}

void AssignNewSignalName(SheetRecord* sheet, SignalHandle signal, LinkListHeader* extraList,
                         Rect* rect) {
    if (!sheet || !signal) return;
    char name[kSignalNameSize];
    GetUniqueSignalName(sheet, extraList, name, sizeof name);
    SetSignalName(signal, sheet->stringBlock, name);
    for (TextRecord* text = NextText(sheet->textList, nullptr); text;
         text = NextText(sheet->textList, text)) {
        // Labels carrying their own text do not show the signal's name and are left alone.
        if (!IsLabelOf(text, signal) || (text->flags & kLabelFlagOwnText)) continue;
        ReplaceLabelText(sheet, text, name, false, rect);
    }
}

void UpdateSignalNames(SheetRecord* sheet, SignalHandle signal, Rect* rect) {
    if (!sheet || !signal) return;
    char name[kStringSpecBufferSize];
    GetSignalName(signal, sheet->stringBlock, name, sizeof name);
    // The port symbols whose pin 0 is one of this signal's pin entries.
    std::vector<uint32_t> ports;
    for (int32_t i = 0; i < (*signal)->pinCount; ++i) {
        const SignalPinEntry& e = SignalPins(signal)[i];
        if (e.node == 0) ports.push_back(e.serial);
    }
    for (TextRecord* text = NextText(sheet->textList, nullptr); text;
         text = NextText(sheet->textList, text)) {
        if (text->kind == kTextKindSignal) {
            if (!IsLabelOf(text, signal) || (text->flags & kLabelFlagOwnText)) continue;
        } else if (text->kind == kTextKindNetSymbol) {
            // The text of a port symbol has the symbol's serial number as its owner word, not a
            // signal handle, so it is matched against the serials gathered above.
            const auto serial = uint32_t(text->owner);
            if (std::find(ports.begin(), ports.end(), serial) == ports.end()) continue;
            SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, serial);
            if (!symbol || !(symbol->flags & kSymbolFlagPort)) continue;
            // A module port with a spec of its own keeps its text; other ports show the name of
            // the signal.
            if ((symbol->flags & kSymbolFlagModulePort) && symbol->kind.spec) continue;
        } else {
            continue;
        }
        ReplaceLabelText(sheet, text, name, false, rect);
    }
}

// ---- Junction dots ----

void CacheSignalJunctionDots(SignalHandle signal) {
    if (!signal) return;
    // Most signals join pins only: with no wire ending at a junction there is no dot to find, and
    // the table is not worth building.
    bool anyJunction = false;
    for (WireHandle w = FirstWire((*signal)->wires); w && !anyJunction; w = NextWire((*signal)->wires, w))
        anyJunction = (*w)->cornerCount != 0 && (IsWireEndJunction((*w)->end0) || IsWireEndJunction((*w)->end1));
    if (!anyJunction) {
        const uint32_t size = PinsOffset((*signal)->pinCount);
        // Skips the resize when the count is 0 and the block ends right behind the pins, which
        // spares repeated calls on unchanged signals.
        if ((*signal)->dotCount == 0 && SizeOfHandle(AsHandle(signal)) == size) return;  // already so
        if (!ResizeHandle(AsHandle(signal), size)) return;
        (*signal)->dotCount = 0;
        return;
    }
    JunctionTable table = CollectWireListJunctions((*signal)->wires);
    if (!table) return;
    std::vector<Point> dots;
    const int32_t rows = CountJunctionRows(table);
    for (int32_t i = 0; i < rows; ++i) {
        const JunctionRow& row = JunctionRows(table)[i];
        if (row.dot) dots.push_back(row.pt);
    }
    DestroyJunctionTable(table);
    // Held one below the stale mark, as a count of 0xFFFF would read as "not cached".
    const uint32_t count = uint32_t(std::min<size_t>(dots.size(), kSignalDotsStale - 1));
    const uint32_t size = PinsOffset((*signal)->pinCount) + count * sizeof(Point);
    // If the block cannot be resized, the count is left as it was. It is set after the dots are in
    // place, and SignalDots is asked again because the block may have moved.
    if (!ResizeHandle(AsHandle(signal), size)) return;
    if (count) std::memcpy(SignalDots(signal), dots.data(), count * sizeof(Point));
    (*signal)->dotCount = uint16_t(count);
}

void InvalidateSignalJunctions(SignalHandle signal) {
    if (!signal) return;
    // Cuts the block right behind the pins, so that no old dots stay in it while the count says
    // stale.
    ResizeHandle(AsHandle(signal), PinsOffset((*signal)->pinCount));  // shrinking
    (*signal)->dotCount = kSignalDotsStale;
}

void DrawSignalJunctions(SignalHandle signal, int32_t mode, const Rect* updateRect) {
    if (!signal) return;
    if ((*signal)->dotCount == kSignalDotsStale) CacheSignalJunctionDots(signal);
    // Still stale means the dots could not be worked out, and the mark must not be used as a loop
    // limit.
    if ((*signal)->dotCount == kSignalDotsStale) return;
    for (int32_t i = 0; i < (*signal)->dotCount; ++i) {
        const Point dot = SignalDots(signal)[i];
        if (updateRect) {
            // The box reaches 5 to either side; the far edges are exclusive and so get 6. A dot at
            // 100 gives 95 to 106.
            const Rect box{int16_t(dot.v - 5), int16_t(dot.h - 5), int16_t(dot.v + 6),
                           int16_t(dot.h + 6)};
            if (!VXRectsOverlap(&box, updateRect)) continue;
        }
        DrawJunctionDot(dot, mode);
    }
}

// Lists what the signal draws, as segments and dots, so that two states can be compared by
// AddChangedNetMarks. False means it cannot be told this way, with stale dots or a break-out;
// marks of earlier wires may have been added by then, so the caller must not use the list.
bool AddSignalMarks(SignalHandle signal, std::vector<NetMark>* marks) {
    if ((*signal)->dotCount == kSignalDotsStale) return false;
    WireList wires = (*signal)->wires;
    for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w)) {
        if (IsWireEndBreakOut((*w)->end0) || IsWireEndBreakOut((*w)->end1)) return false;
        if (CountWireSegments(w) < 1) continue;
        const bool selected = ((*w)->flags & kWireFlagSelected) != 0;
        Point last = WireCorners(w)[0];
        for (int32_t i = 1; i < (*w)->cornerCount; ++i) {
            const Point c = WireCorners(w)[i];
            // A repeated corner draws nothing and would give a mark without length.
            if (c.v == last.v && c.h == last.h) continue;
            // The ends are put in a fixed order, so that a segment gives the same mark whichever
            // way the wire runs: (10, 5) to (10, 2) is stored as (10, 2) to (10, 5).
            const bool forward = std::pair(last.v, last.h) < std::pair(c.v, c.h);
            marks->push_back(NetMark{forward ? last : c, forward ? c : last, false, selected});
            last = c;
        }
    }
    for (int32_t i = 0; i < (*signal)->dotCount; ++i)
        marks->push_back(NetMark{SignalDots(signal)[i], SignalDots(signal)[i], true, false});
    return true;
}

void AddChangedNetMarks(std::vector<NetMark> before, std::vector<NetMark> after, Rect* area) {
    const auto key = [](const NetMark& m) { return std::tuple(m.from.v, m.from.h, m.to.v, m.to.h, m.dot, m.selected); };
    const auto less = [&](const NetMark& a, const NetMark& b) { return key(a) < key(b); };
    std::sort(before.begin(), before.end(), less);
    std::sort(after.begin(), after.end(), less);
    std::vector<NetMark> changed;
    // Leaves the marks found in just one of the two lists, so unchanged parts are not redrawn.
    // Both must be sorted by the very key compared here. Repeats count: a mark there twice before
    // and once after is changed once.
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed), less);
    constexpr int32_t kReach = 6;
    for (const NetMark& m : changed) {
        // Worked out in 32 bits and then held to the 16-bit range. A horizontal segment at 100
        // gives an area from 94 to 107, the far edge being exclusive.
        const Rect r{int16_t(std::max(std::min(m.from.v, m.to.v) - kReach, -32768)),
                     int16_t(std::max(std::min(m.from.h, m.to.h) - kReach, -32768)),
                     int16_t(std::min(std::max(m.from.v, m.to.v) + kReach + 1, 32767)),
                     int16_t(std::min(std::max(m.from.h, m.to.h) + kReach + 1, 32767))};
        AddToUpdateRect(area, r);
    }
}

// ---- Names ----


void GetSheetSignalPrefix(const SheetRecord* sheet, char prefix[8]) {
    // The stored prefix begins with its length byte. Capping it at 7 leaves room for the closing
    // zero in the eight bytes of the caller.
    const uint8_t length = std::min<uint8_t>(sheet->stored.signalPrefix[0], 7);
    std::memcpy(prefix, sheet->stored.signalPrefix + 1, length);
    prefix[length] = 0;
}

int32_t IsPrefixedSignalName(SheetRecord* sheet, SignalHandle signal, const char* name,
                             int32_t* zeros) {
    if (zeros) *zeros = 0;
    if (!sheet) return -1;
    char prefix[8];
    GetSheetSignalPrefix(sheet, prefix);
    // A signal takes precedence over the name argument, which is then not looked at. An unnamed
    // signal has no number and gives -1.
    if (signal) {
        if (!(*signal)->name) return -1;
        char buffer[kStringSpecBufferSize];
        GetSignalName(signal, sheet->stringBlock, buffer, sizeof buffer);
        return IsPrefixedString(buffer, prefix, false, zeros);
    }
    return IsPrefixedString(name, prefix, false, zeros);
}

int32_t ConstructPrefixedSignalName(const char* prefix, int32_t number, int32_t width, char* out,
                                    int32_t size) {
    // The result is the number of zeros put in. Prefix "N", number 7 and width 3 make "N007" and
    // give 2. The sign counts towards the width and stands before the zeros: -7 with width 4 makes
    // "N-007", also 2.
    width = std::clamp(width, 0, 64);
    char digits[16];
    const int written = int(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    if (out && size > 0) {
        // "%s%0*d": the prefix, the sign, zeros up to the width, the digits; cut to the room.
        int32_t at = 0;
        const auto put = [&](char c) {
            // Keeps one byte for the closing zero. A name that does not fit is cut without notice,
            // and the returned number of zeros is not affected by it.
            if (at < size - 1) out[at++] = c;
        };
        for (const char* p = prefix; p && *p; ++p) put(*p);
        const int sign = number < 0 ? 1 : 0;
        if (sign) put('-');
        for (int i = written; i < width; ++i) put('0');
        for (int i = sign; i < written; ++i) put(digits[i]);
        out[at] = 0;
    }
    return std::max(0, width - written);
}

void GetUniqueSignalName(SheetRecord* sheet, LinkListHeader* extraList, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!sheet) return;
    char prefix[8];
    GetSheetSignalPrefix(sheet, prefix);
    int32_t width = sheet->stored.signalDigits;
    // A stored digit count outside 1 to 9 is replaced by three digits.
    if (width < 1 || width > 9) width = 3;
    // The lowest free number is at most one above the count of names looked at, so numbers up to
    // that (and never fewer than 9999) are all that need marking.
    const uint32_t names = (sheet->signalList ? sheet->signalList->count : 0) +
                           (extraList ? extraList->count : 0);
    const int32_t limit = int32_t(std::max<uint32_t>(9999, names + 1));
    std::vector<int32_t> extraNumbers;
    for (auto s = static_cast<SignalHandle>(LLFirst(extraList)); s;
         s = static_cast<SignalHandle>(LLGetNext(extraList, s))) {
        const int32_t n = IsPrefixedSignalName(sheet, s, nullptr, nullptr);
        // Numbers above the limit are dropped, as they cannot influence which number is the lowest
        // free one.
        if (n >= 0 && n <= limit) extraNumbers.push_back(n);
    }
    int32_t number =
        LowestUnusedNameNumber(sheet->signalList, sheet->stringBlock, prefix, extraNumbers);
    // The list has no index: the same question is answered by marking the used numbers in a bit
    // array, one walk over the whole list.
    if (number < 0) {
        number = 1;
        if (BitArray used = CreateBitArray(gGenPool, 512)) {
            // Marks 0 as used, so that generated numbers begin at 1.
            BitArraySet(used, 0);
            for (int32_t n : extraNumbers) BitArraySet(used, n);
            for (auto s = static_cast<SignalHandle>(LLFirst(sheet->signalList)); s;
                 s = static_cast<SignalHandle>(LLGetNext(sheet->signalList, s))) {
                const int32_t n = IsPrefixedSignalName(sheet, s, nullptr, nullptr);
                if (n >= 0 && n <= limit) BitArraySet(used, n);
            }
            number = FirstClearBit(used);
            DisposeBitArray(used);
        }
    }
    ConstructPrefixedSignalName(prefix, number, width, out, size);
}

// ---- Labels ----

namespace {

}  // namespace

TextRecord* CreateSignalWireLabel(SheetRecord* sheet, SignalHandle signal, WireHandle wire,
                                  int32_t segment, bool hiddenPin) {
    if (!sheet || !signal) return nullptr;
    char name[kStringSpecBufferSize];
    // The label of a hidden pin shows a question mark in place of the signal's name.
    if (hiddenPin) {
        std::strcpy(name, "?");
    } else {
        GetSignalName(signal, sheet->stringBlock, name, sizeof name);
    }
    TextRecord* label = CreateDrawingText(sheet, kTextKindSignal,
                                          hiddenPin ? kLabelFlagHiddenPin : 0, Point{0, 0}, name);
    if (!label) return nullptr;
    label->owner = SignalOwnerWord(signal);
    // Without a wire the label stays at the origin, and the caller has to place it, as
    // ShowSignalWireSegLabel does.
    if (wire) AutoPositionSignalLabel(sheet, wire, segment, gMinusOnePoint, label);
    return label;
}

TextRecord* GetSignalWireSegLabel(SignalHandle signal, WireHandle wire, int32_t segment,
                                  bool hiddenPin, LinkListHeader* textList) {
    Rect r;
    if (!signal || !SegmentLabelRect(wire, segment, &r)) return nullptr;
    for (TextRecord* text = NextText(textList, nullptr); text; text = NextText(textList, text)) {
        if (!IsLabelOf(text, signal)) continue;
        // Both sides are brought to bool before comparing, so a hidden pin's label and an ordinary
        // one on the same segment are not taken for each other.
        if (((text->flags & kLabelFlagHiddenPin) != 0) != hiddenPin) continue;
        if (VXRectsOverlap(&text->bounds, &r)) return text;
    }
    return nullptr;
}

TextRecord* ShowSignalWireSegLabel(SheetRecord* sheet, SignalHandle signal, WireHandle wire,
                                   int32_t segment, Point pt, bool hiddenPin) {
    Rect r;
    if (!sheet || !SegmentLabelRect(wire, segment, &r)) return nullptr;
    TextRecord* label = GetSignalWireSegLabel(signal, wire, segment, hiddenPin, sheet->textList);
    if (!label) {
        // Created without the wire, because new and existing labels alike are placed below, at the
        // point given.
        label = CreateSignalWireLabel(sheet, signal, nullptr, segment, hiddenPin);
        if (!label) return nullptr;
        label->flags |= kLabelFlagShown;
    }
    // Kept so that the place the label leaves is redrawn as well as the one it moves to.
    const Rect before = label->bounds;
    AutoPositionSignalLabel(sheet, wire, segment, pt, label);
    InvalSheetView(sheet, &before);
    InvalSheetView(sheet, &label->bounds);
    return label;
}

void AutoPositionSignalLabel(SheetRecord* sheet, WireHandle wire, int32_t segment, Point pt,
                             TextRecord* label) {
    if (!label || !wire || CountWireSegments(wire) == 0) return;
    const int32_t segments = CountWireSegments(wire);
    // A segment out of range, such as -1, means the last one.
    if (segment < 0 || segment >= segments) segment = segments - 1;
    const int32_t s = label->flags & 3;
    const int32_t g =
        (label->flags & kLabelFlagOwnText) ? label->bounds.bottom - label->position.v - 3 : 0;
    const bool noPoint = pt.v == -1 && pt.h == -1;
    if (noPoint && segment == segments - 1 && IsWireEndBreakOut((*wire)->end1)) {
        // Turns the wire round so that the break-out lies at end 0 and its segment becomes segment
        // 0, the case the lower half handles. The wire stays reversed, so corner and segment
        // numbers the caller holds for it no longer fit.
        ReverseWire(wire);
        segment = 0;
    }
    // Just one case goes on below: no point given, and the first segment begins at a break-out.
    // The others are placed along the segment.
    if (!noPoint || segment != 0 || !IsWireEndBreakOut((*wire)->end0)) {
        const int32_t offsets[4] = {-1 - g, g + 1, g + 1, -1 - g};
        PositionLabelAlongSegment(sheet, wire, segment, pt, label, offsets);
        return;
    }
    // At a break-out end: the label starts beside the end corner.
    const Point p0 = WireCorners(wire)[0], p1 = WireCorners(wire)[1];
    const int32_t o = CalcClosestLineOrient(p0, p1, true);
    uint16_t flags = uint16_t(label->flags & ~7);
    Point at{0, 0};
    if (IsOrientHorizontal(o)) {
        // The label keeps the side it had: 2 stays below the line, and the other values go above.
        const bool below = s == 2;
        at.v = ClampCoordinate(below ? p0.v + g + 1 : p0.v - 1 - g);
        if (below) flags |= 2;
        at.h = ClampCoordinate(o == 2 ? p0.h + 4 : p0.h - 4);
        // The alignment follows from both direction and side. With o 2, the label below, g 0 and
        // the corner at 100, it is placed 4 further along at 104, 1 below the line, and
        // right-aligned.
        if ((o == 6 && !below) || (o == 2 && below)) flags |= kTextFlagRightAligned;
    } else {
        // The same for a vertical segment: side 3 stays left, and other values go to the right as
        // side 1.
        const bool left = s == 3;
        at.h = ClampCoordinate(left ? p0.h - 1 - g : p0.h + g + 1);
        flags |= left ? 3 : 1;
        at.v = ClampCoordinate(o == 4 ? p0.v + 4 : p0.v - 4);
        if ((o == 0 && !left) || (o == 4 && left)) flags |= kTextFlagRightAligned;
    }
    label->flags = flags;
    SetTextElementPosition(label, at);
    // Flags and position are set by now, and the bounds are worked out from them. Without a sheet
    // there is neither window nor string block to measure with, so the bounds are not
    // recalculated.
    if (sheet) CalcTextBounds(sheet->window, label, sheet->stringBlock);
}

// ---- Selection and hit testing ----

// A wire is hit this many screen pixels either side of its line, at every zoom.
constexpr int32_t kSignalWireHitPixels = 3;

int32_t CalcDefaultSignalWireHitTestSlop(const SheetRecord* sheet) {
    // Without a sheet the slop is that for a view scale of 100.
    return WireHitSlopForZoom(sheet ? sheet->viewScale : 100, kSignalWireHitPixels);
}

WireHandle GetBreakOutWire(LinkListHeader* signalList, int32_t row, SignalHandle* signal,
                           int32_t* end) {
    if (signal) *signal = nullptr;
    // The row must fit the index part of an end word, or the word built from it would spill into
    // the other bits.
    if (row < 0 || row > kWireEndIndexMask) return nullptr;
    const auto word = uint16_t(kWireEndBreakOut | row);
    for (auto s = static_cast<SignalHandle>(LLFirst(signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(signalList, s))) {
        for (WireHandle w = FirstWire((*s)->wires); w; w = NextWire((*s)->wires, w)) {
            int32_t which = -1;
            // End 1 is tested first, so a wire with both ends on the row reports end 1. When
            // nothing is found, `signal` is null but `end` is not written.
            if ((*w)->end1 == word) {
                which = 1;
            } else if ((*w)->end0 == word) {
                which = 0;
            }
            if (which < 0) continue;
            if (signal) *signal = s;
            if (end) *end = which;
            return w;
        }
    }
    return nullptr;
}

int32_t GetFloatingWireEnd(WireHandle wire, int32_t slop, Rect* rect) {
    if (!wire || (*wire)->cornerCount == 0) return 0;
    // Prefers end 1 when it is free and otherwise answers 0, whether or not end 0 is free, so the
    // caller must test that end itself. A null wire or one without corners also gives 0 and leaves
    // the rectangle unset.
    const int32_t end = IsWireEndFree((*wire)->end1) ? 1 : 0;
    const Point corner = end ? WireCorners(wire)[(*wire)->cornerCount - 1] : WireCorners(wire)[0];
    if (rect) {
        *rect = Rect{ClampCoordinate(corner.v - slop), ClampCoordinate(corner.h - slop),
                     ClampCoordinate(corner.v + slop + 1), ClampCoordinate(corner.h + slop + 1)};
    }
    return end;
}

}  // namespace plexa
