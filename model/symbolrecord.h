// The placed symbol's record (`SymbolRecord`), its flags and kind data, as every module that walks
// a sheet's symbols reads them; the record's operations and the symbol map are model/symbols.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "foundation/types.h"

namespace plexa {

struct ComponentRecord;
using BitArray = Handle;

union SymbolKindData {
    struct Component {
        uint8_t package;
        uint8_t symbol;      // the symbol index within the component
        uint16_t nameIndex;  // the component name the symbol shows
    } comp;
    StringSpec spec;         // the reference prefix, or a port symbol's name (0 when none)
};
static_assert(sizeof(SymbolKindData) == 4);

struct SymbolRecord {
    SymbolRecord* next;
    ComponentRecord* component;   // null for graphic, port and sheet symbols
    Handle attributes;            // AttributeRecord run, made on first use
    Handle sheetSymbolData;       // ports of a sheet symbol
    Point position;
    uint32_t serial;              // unique within the sheet
    int32_t changeTime;           // kept with the record
    int32_t mapId;
    int32_t secondMapId;          // -1 when none
    uint32_t flags;               // kSymbolFlag*, bits 0-2 the placement transform
    StringSpec libraryName;       // 0xFFFFFFFF when none
    SymbolKindData kind;
    uint16_t attributeCount;
};
static_assert(offsetof(SymbolRecord, position) == 32 && offsetof(SymbolRecord, serial) == 36);
static_assert(offsetof(SymbolRecord, mapId) == 44 && offsetof(SymbolRecord, kind) == 60);
static_assert(offsetof(SymbolRecord, flags) == 52 && offsetof(SymbolRecord, attributeCount) == 64);

constexpr uint32_t kSymbolFlagTransform = 0x7;
constexpr uint32_t kSymbolFlagModulePort = 0x8;    // a port exported to the parent sheet
constexpr uint32_t kSymbolFlagPortType = 0x30;
constexpr uint32_t kSymbolFlagBussPort = 0x40;     // the port names a buss
constexpr uint32_t kSymbolFlagLocal = 0x100;       // a port symbol that does not make its net global
constexpr uint32_t kSymbolFlagPort = 0x200;        // a net symbol
constexpr uint32_t kSymbolFlagSheet = 0x400;       // a sheet symbol
constexpr uint32_t kSymbolFlagSubSheet = 0x800;    // has a sub-sheet name ("~SUB")
constexpr uint32_t kSymbolFlagSecondMap = 0x4000;  // the second map id is in use
constexpr uint32_t kSymbolFlagFileSymbol = 0x8000; // comes from a sub-sheet
constexpr uint32_t kSymbolFlagSelected = 0x1000000;
constexpr StringSpec kNoLibraryName = 0xFFFFFFFF;

// Texts copied out of a symbol, at most 255 characters, into buffers of this size.
constexpr int32_t kSymbolTextSize = 256;

}  // namespace plexa
