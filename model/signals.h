// Signals: the nets of one sheet. A signal is the wires drawn connected (its `WireList`), the
// symbol pins those wires end on, a name, optional attributes, a cache of junction dots and the
// scope flags that say whether net-naming symbols or break-outs are attached.
//
// This module owns the signal record and the sheet's signal list: pin entries kept in step with
// the wire end words, merging two signals when a wire joins them, splitting and regrouping a
// signal after wires were removed, the scope of a signal's name, generated names from the sheet's
// prefix, the name labels along the wires and the junction-dot cache. The hit tests through the
// sheet's index, the selection and flashing are model/sheetnets.h; the signal list's index, its
// free procedure and generated name numbers model/signalindex.h.
//
// The record is model/signalrecord.h. A signal is one handle from `gWiresPool`: the 44-byte head,
// then `pinCount` pin entries of 12 bytes, then the cached junction dots (one point each; none
// while the cache is stale). The sheet file stores everything from `bounds` on.
//   0 link, 8 wire list, 16 attribute handle, 24 bounds, 32 name spec, 36 flags u16,
//   38 attribute count u16, 40 junction-dot count u16 (0xFFFF stale), 42 pin count u16,
//   44 pin entries {u32 symbol serial, u16 node, u8 flags, u8 0, u32 0}, then the dots.
// Wire end words 0x0000-0x3FFF of a signal wire index the pin entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/pointerindex.h"
#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "foundation/types.h"
#include "model/signalrecord.h"
#include "model/wires.h"

namespace plexa {

struct SheetRecord;
struct SymbolRecord;
struct TextRecord;
struct ProjectRecord;
struct BussRecord;
struct sVXTimerRecord;

static_assert(offsetof(SignalRecord, wires) == offsetof(NetRecordHead, wires));

// Flags of signal and buss labels (text elements of owner kind 1 or 2).
constexpr uint16_t kLabelFlagHiddenPin = 0x0080;  // a hidden pin's label, showing "?"
constexpr uint16_t kLabelFlagShown = 0x0400;      // made by ShowSignalWireSegLabel
constexpr uint16_t kLabelFlagOwnText = 0x8000;    // does not show the net's name

// Scope codes of signal names.
constexpr int32_t kScopeLocal = 0, kScopeExport = 1, kScopeGlobal = 2;

// Names are copied out through buffers of this size unless a size is given.
constexpr int32_t kSignalNameSize = 256;

// ---- Records and lists ----

// A zero-filled record with an empty wire list, pushed at the head of the list when one is given;
// null when memory fails.
SignalHandle CreateSignal(LinkListHeader* list);
void DestroySignal(SignalHandle signal);
LinkListHeader* CreateSignalList();
void DestroySignalList(LinkListHeader* list);
// A copy of the whole record with its own attributes and copies of the wires; null on failure.
SignalHandle DuplicateSignal(SignalHandle signal);
// The signal takes all that the other holds (its kept copy, say) and the other the signal's, each
// handle keeping its identity and its place in its list: the labels, wire lists and indexes that
// name the signal go on naming it. The indexes learn of both by identity. False, both unchanged,
// when memory fails.
[[nodiscard]] bool ExchangeSignalStates(SignalHandle signal, SignalHandle other);
// Unlinks a signal from a signal list (without freeing it); false when it is not there.
bool RemoveSignalFromList(LinkListHeader* list, SignalHandle signal);

// The name spec; the name is copied (at most size - 1 bytes, terminated) when a buffer is given.
StringSpec GetSignalName(SignalHandle signal, StringBlock block, char* buffer,
                         int32_t size = kSignalNameSize);
StringSpec SetSignalName(SignalHandle signal, StringBlock block, const char* name);
int16_t GetSignalAttribute(SignalHandle signal, StringBlock block, const char* name, char* value,
                           int32_t size = kSignalNameSize);
int16_t SetSignalAttribute(SignalHandle signal, StringBlock block, const char* name,
                           const char* value);
// Moves the signal's name and attributes into another block: all or nothing (on failure, -108 or
// kStringBlockFull, the signal is as it was).
OSStatus ChangeSignalStringBlock(SignalHandle signal, StringBlock from, StringBlock to);
// The next signal after `after` (from the first when none) named like name, ignoring case; with
// (mask & 7) set, preferring one whose flags share a bit with it, else the last match.
SignalHandle RetrieveNextNamedSignal(LinkListHeader* list, SignalHandle after, StringBlock block,
                                     const char* name, uint16_t mask);

// ---- Pin entries ----

SymbolRecord* GetSignalPinSymbol(LinkListHeader* symbolList, SignalHandle signal, int32_t n);
// The index of the entry for the symbol's node, appended when missing; -1 when memory fails.
int32_t AddPinToSignal(SignalHandle signal, const SymbolRecord* symbol, uint16_t node);
int32_t AppendSignalPin(SignalHandle signal, const SignalPinEntry* entry);
// A pin entry's serial and node as one key; nets with fewer entries than kPinEntriesWalked are
// walked rather than hashed by it.
constexpr int32_t kPinEntriesWalked = 16;
inline uint64_t PinEntryKey(uint32_t serial, uint16_t node) { return uint64_t(serial) << 16 | node; }
// The hash of a pin entry key for a FlatTable: entries of symbols numbered in turn, asked for in
// turn, read neighbouring slots (as SerialHash), each symbol with four slots for its nodes, so that
// the nodes of one symbol do not crowd into the next one's slots.
struct PinEntryKeyHash {
    size_t operator()(uint64_t key) const { return SerialHash()(uint32_t(key >> 16)) << 2 | size_t(key & 3); }
};
// AddPinToSignal for many pins added to one signal in a row (the wires of a net copied or
// pasted): the signal's entries are found by serial and node instead of by a walk of them all,
// and the new entries join the signal's table at once in Flush (or when the adder goes) instead of
// growing it by one entry at a time. Until then the indexes Add returns name entries the table
// does not hold yet. Nothing else may change the signal's entries while it is in use.
class SignalPinAdder {
public:
    explicit SignalPinAdder(SignalHandle signal);
    ~SignalPinAdder();
    SignalPinAdder(const SignalPinAdder&) = delete;
    SignalPinAdder& operator=(const SignalPinAdder&) = delete;
    int32_t Add(const SymbolRecord* symbol, uint16_t node);
    // Joins the added entries to the table. When memory fails they are dropped and the signal's
    // wire ends that named them are left free; false then.
    bool Flush();

private:
    int32_t Find(uint64_t key, int32_t** slot);
    SignalHandle signal_;
    int32_t base_ = 0;  // the table's entries when the adder began
    std::vector<SignalPinEntry> added_;
    // The first index of each key, plus one, for every entry once the table is large (made then).
    std::optional<FlatTable<uint64_t, int32_t, PinEntryKeyHash>> entries_;
};
// Removes entry n and renumbers the wire ends that refer to later entries; ends that referred to
// it become free (0xFFFF for entry 0, else 0xC000).
void DeleteSignalPin(SignalHandle signal, int32_t n);
void RemoveWireFromSignal(SignalHandle signal, WireHandle wire, bool free);
void PurgeMissingSignalPins(SignalHandle signal, LinkListHeader* symbolList);
// The signal with an entry for the symbol's node, the entry's index and the first wire ending
// there; none, 0xFFFF and none when not found.
SignalHandle GetConnectedSignal(LinkListHeader* signalList, const SymbolRecord* symbol,
                                uint16_t node, WireHandle* wire, uint16_t* index);
// GetConnectedSignal for many symbols of a signal list that does not change while it is asked:
// the signals' entries are gathered in one pass, and a signal's wires walked once when first
// asked about, instead of walking a net of thousands of pins for each of them.
class ConnectedSignals {
public:
    explicit ConnectedSignals(LinkListHeader* signalList);
    SignalHandle Find(const SymbolRecord* symbol, uint16_t node, WireHandle* wire, uint16_t* index);

private:
    struct Entry {
        SignalHandle signal;
        int32_t index;
    };
    FlatTable<uint64_t, Entry, PinEntryKeyHash> entries_;  // the first holder and its first entry
    FlatTable<const void*, std::vector<WireHandle>, AddressHash> firstWires_;  // by entry
};

// ---- Geometry and upkeep ----

void CalcSignalBounds(SignalHandle signal);
WireHandle CleanupSignalWires(SignalHandle signal, WireHandle referenceWire);
void TransformSignal(SignalHandle signal, Point centre, int32_t code);
void CalcSignalScopeFlags(SignalHandle signal);
// The scope code of the name; namedBySymbol (when asked) says whether a symbol names it.
int32_t CalcSignalScope(ProjectRecord* project, SheetRecord* sheet, SignalHandle signal,
                        int32_t* namedBySymbol);
void CombineSignals(SheetRecord* sheet, SignalHandle from, SignalHandle to);
// Cuts the wires marked by the last connectivity test off into a new signal (in no list).
SignalHandle SplitSignal(SignalHandle signal, LinkListHeader* textList);
void RegroupSignal(SignalHandle signal, LinkListHeader* signalList, LinkListHeader* textList,
                   LinkListHeader* discardTextList, SheetRecord* sheet, Rect* rect);
// Splits the signal into its connected pieces; a temporary list holding them all (the signal
// taken out of the signal list), or null when it was not fragmented.
LinkListHeader* SplitSignalFragments(SignalHandle signal, LinkListHeader* signalList,
                                     LinkListHeader* textList);
// Takes the leaving wires out of the signal, in their order, as RemoveWireFromSignal would one by
// one: each deletes the pin entries its terminal ends name (end 1's first), and the ends of the
// wires after it are renumbered. Done in one pass: the list becomes the staying wires (all the
// others, in their order), and each leaving wire is handed to take unlinked, its ends reading
// the entries where the table holds them until take returns.
void TakeSignalWires(SignalHandle signal, const std::vector<WireHandle>& leaving,
                     const std::vector<WireHandle>& staying,
                     const std::function<void(WireHandle)>& take);
void PurgeNoPinSignals(LinkListHeader* list, LinkListHeader* textList,
                       LinkListHeader* discardTextList, Rect* rect);
void AssignNewSignalName(SheetRecord* sheet, SignalHandle signal, LinkListHeader* extraList,
                         Rect* rect);
void UpdateSignalNames(SheetRecord* sheet, SignalHandle signal, Rect* rect);

// ---- Junction dots ----

void CacheSignalJunctionDots(SignalHandle signal);
void InvalidateSignalJunctions(SignalHandle signal);
void DrawSignalJunctions(SignalHandle signal, int32_t mode, const Rect* updateRect);

// One mark a signal makes on the sheet: a stroke of its wires (each way round the same), in the
// colour its wire has, or a junction dot.
struct NetMark {
    Point from, to;
    bool dot, selected;
};
// Adds what a signal draws on the sheet, as the pane draws its wires and junction dots: false when
// it cannot be told that way (its dots not worked out, or a wire ending on a break-out, whose
// stroke is the break-out table's).
bool AddSignalMarks(SignalHandle signal, std::vector<NetMark>* marks);
// Adds to the area the marks that only one of two drawings has (each grown by what a junction
// dot or a pin's marker reaches beyond its point): where the two drawings differ.
void AddChangedNetMarks(std::vector<NetMark> before, std::vector<NetMark> after, Rect* area);

// ---- Names ----

// On the signal's name (the given name when no signal is given), with the sheet's prefix.
int32_t IsPrefixedSignalName(SheetRecord* sheet, SignalHandle signal, const char* name,
                             int32_t* zeros);
// "%s%0*d" into out (size bytes); the count of padding zeros.
int32_t ConstructPrefixedSignalName(const char* prefix, int32_t number, int32_t width, char* out,
                                    int32_t size);
// The sheet's prefix (a C string).
void GetSheetSignalPrefix(const SheetRecord* sheet, char prefix[8]);
// The prefix with the lowest number that no signal of the sheet or of extraList uses.
void GetUniqueSignalName(SheetRecord* sheet, LinkListHeader* extraList, char* out,
                         int32_t size = kSignalNameSize);

// ---- Labels ----

TextRecord* CreateSignalWireLabel(SheetRecord* sheet, SignalHandle signal, WireHandle wire,
                                  int32_t segment, bool hiddenPin);
TextRecord* ShowSignalWireSegLabel(SheetRecord* sheet, SignalHandle signal, WireHandle wire,
                                   int32_t segment, Point pt, bool hiddenPin);
TextRecord* GetSignalWireSegLabel(SignalHandle signal, WireHandle wire, int32_t segment,
                                  bool hiddenPin, LinkListHeader* textList);
// pt (-1, -1): no point.
void AutoPositionSignalLabel(SheetRecord* sheet, WireHandle wire, int32_t segment, Point pt,
                             TextRecord* label);

// ---- Selection and hit testing ----

// The hit tests and the selection of a sheet's signals: model/sheetnets.h.
int32_t CalcDefaultSignalWireHitTestSlop(const SheetRecord* sheet);
// The first wire with end 1 or end 0 (in that order) on the break-out row; end is 1 or 0.
WireHandle GetBreakOutWire(LinkListHeader* signalList, int32_t row, SignalHandle* signal,
                           int32_t* end);
int32_t GetFloatingWireEnd(WireHandle wire, int32_t slop, Rect* rect);


}  // namespace plexa
