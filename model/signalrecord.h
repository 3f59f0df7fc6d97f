// The signal's record (`SignalRecord`), its pin entries and flags, as the modules below the
// signals' own (wires, the signals' index) and every module that walks a sheet's signals read
// them; the record's layout and the signals' operations are model/signals.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "foundation/types.h"

namespace plexa {

struct LinkListHeader;
struct BussRecord;
using WireList = LinkListHeader*;

#pragma pack(push, 4)
struct SignalRecord {
    void* link;              // the next signal handle of the list
    WireList wires;          // owned, kind 1
    Handle attributes;       // AttributeRecord run, none until the first attribute is set
    Rect bounds;             // union of the wires' bounds
    StringSpec name;         // 0: no name
    uint16_t flags;          // kSignalFlag*
    uint16_t attributeCount;
    uint16_t dotCount;       // cached junction dots; kSignalDotsStale when stale
    uint16_t pinCount;
};
#pragma pack(pop)
static_assert(offsetof(SignalRecord, wires) == 8 && offsetof(SignalRecord, bounds) == 24);
static_assert(offsetof(SignalRecord, name) == 32 && offsetof(SignalRecord, flags) == 36);
static_assert(offsetof(SignalRecord, dotCount) == 40 && offsetof(SignalRecord, pinCount) == 42);
static_assert(sizeof(SignalRecord) == 44);
constexpr uint32_t kSignalHeadSize = 44;
// The stored part of the head; swapped by "W4LW4".
constexpr uint32_t kSignalStoredOffset = 24;

struct SignalPinEntry {
    uint32_t serial;  // of the placed symbol
    uint16_t node;    // pin of that symbol
    uint8_t flags;    // kPinEntry*
    uint8_t reserved;
    uint32_t reserved2;
};
static_assert(sizeof(SignalPinEntry) == 12);

using SignalHandle = SignalRecord**;
using BussHandle = BussRecord**;

// Signal flags. The first three are recomputed from the wires and pins.
constexpr uint16_t kSignalFlagPort = 0x0001;        // a pin entry belongs to a port symbol
constexpr uint16_t kSignalFlagModulePort = 0x0002;  // a pin entry belongs to a module port
constexpr uint16_t kSignalFlagBreakOut = 0x0004;    // a wire end is attached to a break-out
constexpr uint16_t kSignalScopeFlags = 0x0007;
constexpr uint16_t kSignalFlagUndoCollected = 0x0020;

// Pin entry flags.
constexpr uint8_t kPinEntrySelected = 0x01;
constexpr uint8_t kPinEntryPort = 0x02;        // the symbol is a port symbol
constexpr uint8_t kPinEntryModulePort = 0x04;  // the symbol is a module port

constexpr uint16_t kSignalDotsStale = 0xFFFF;

inline SignalPinEntry* SignalPins(SignalHandle signal) {
    return reinterpret_cast<SignalPinEntry*>(reinterpret_cast<char*>(*signal) + kSignalHeadSize);
}
// The cached dots; valid while the count is not stale.
inline Point* SignalDots(SignalHandle signal) {
    return reinterpret_cast<Point*>(reinterpret_cast<char*>(SignalPins(signal)) +
                                    sizeof(SignalPinEntry) * (*signal)->pinCount);
}
// The owner word of a signal's labels.
inline int64_t SignalOwnerWord(SignalHandle signal) { return reinterpret_cast<intptr_t>(signal); }

// Entry n, copied when asked; null when there is no such entry.
inline SignalPinEntry* GetSignalPinTerminal(SignalHandle signal, int32_t n, SignalPinEntry* entry) {
    if (!signal || n < 0 || n >= (*signal)->pinCount) return nullptr;
    SignalPinEntry* found = &SignalPins(signal)[n];
    if (entry) *entry = *found;
    return found;
}

}  // namespace plexa
