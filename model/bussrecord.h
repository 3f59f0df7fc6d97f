// The buss's record (`BussRecord`), its terminals and the rows of the sheet's break-out table, as
// the modules below the busses' own (wires) and every module that walks a sheet's busses read
// them; the record's and the table's layout and the busses' operations are model/busses.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/da.h"
#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "foundation/types.h"

namespace plexa {

struct LinkListHeader;
struct SignalRecord;
using WireList = LinkListHeader*;

#pragma pack(push, 4)
struct BussRecord {
    void* link;            // the next buss handle of the list
    WireList wires;        // owned, kind 2
    Rect bounds;
    StringSpec name;       // 0: no name
    uint8_t flags;         // kBussFlag*
    uint8_t reserved;
    uint16_t terminalCount;
};
#pragma pack(pop)
static_assert(offsetof(BussRecord, bounds) == 16 && offsetof(BussRecord, name) == 24);
static_assert(offsetof(BussRecord, flags) == 28 && offsetof(BussRecord, terminalCount) == 30);
static_assert(sizeof(BussRecord) == 32);
constexpr uint32_t kBussHeadSize = 32;
constexpr uint32_t kBussStoredOffset = 16;

struct BussTerminal {
    uint32_t serial;  // of the placed symbol
    uint16_t node;
    uint8_t flags;    // 0x01 selected
    uint8_t reserved;
    StringSpec name;  // 0: the terminal shows the buss's name
};
static_assert(sizeof(BussTerminal) == 12);

using BussHandle = BussRecord**;
using SignalHandle = SignalRecord**;
using BreakOutTable = DAHeader**;

constexpr uint8_t kBussFlagUndoCollected = 0x04;

#pragma pack(push, 2)
struct BreakOutRow {
    Point first;     // on the buss line
    Point second;    // the end corner of the signal wire
    BussHandle buss;
    uint16_t flags;  // kBreakOutInUse while purging; other bits the sheet editor's
};
#pragma pack(pop)
static_assert(sizeof(BreakOutRow) == 18);
constexpr uint16_t kBreakOutInUse = 0x0002;

inline BussTerminal* BussTerminals(BussHandle buss) {
    return reinterpret_cast<BussTerminal*>(reinterpret_cast<char*>(*buss) + kBussHeadSize);
}
inline int64_t BussOwnerWord(BussHandle buss) { return reinterpret_cast<intptr_t>(buss); }

// Terminal n, copied when asked; null when there is no such terminal.
inline BussTerminal* GetBussPinTerminal(BussHandle buss, int32_t n, BussTerminal* terminal) {
    if (!buss || n < 0 || n >= (*buss)->terminalCount) return nullptr;
    BussTerminal* found = &BussTerminals(buss)[n];
    if (terminal) *terminal = *found;
    return found;
}

// Row n of the table, when the table holds it.
inline bool GetBreakOutRow(BreakOutTable table, int32_t row, BreakOutRow* out) {
    return table && DAGet(table, row, out);
}

}  // namespace plexa
