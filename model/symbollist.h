// Placed symbols' records and lists: the pool of records, making, copying and freeing one, the
// sheet's symbol list and the lookup of a symbol by its serial number. The record itself is
// model/symbolrecord.h; its accessors, the symbol map and the placement geometry are
// model/symbols.h.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "model/symbolrecord.h"

namespace plexa {

struct LinkListHeader;
struct SheetRecord;

// The pool of symbol records, made at start-up (or on first use).
extern MemPool gSymbolPool;
OSStatus InitSymbolPool();

// A cleared record with second map id -1; null when memory fails.
SymbolRecord* CreateSymbol();
// Frees the attribute handle and, for a sheet symbol, its sheet-symbol data (the free procedure
// of symbol lists).
void FreeSymbolStructures(LinkListHeader* list, void* symbol, void* previous, uint32_t flag);
void DestroySymbol(SymbolRecord* symbol);
// A copy, not linked, with its own attribute and sheet-symbol handles; null when memory fails.
SymbolRecord* DuplicateSymbol(const SymbolRecord* symbol);
LinkListHeader* CreateSymbolList();
void DestroySymbolList(LinkListHeader* list);
// Gives the symbol the sheet's next serial number and appends it.
void AddSymbolToSheet(SheetRecord* sheet, SymbolRecord* symbol);
void RemoveSymbolFromSheet(SheetRecord* sheet, SymbolRecord* symbol, bool freeSymbol);
void AddSymbolToClipboard(LinkListHeader* clipSymbols, SymbolRecord* symbol);
// The first symbol of the list with that serial number, or null. A list of 32 symbols or more
// made by CreateSymbolList answers through an index of its numbers (on the list's owner word,
// made again whenever the list's version moves), so a lookup costs the same on any sheet. A
// number written into a linked symbol is found too; only a number written into a symbol while a
// later one holds it still finds the later one until the list changes (no sheet holds one number
// twice).
SymbolRecord* RetrieveSerializedSymbol(const LinkListHeader* list, uint32_t serial);

}  // namespace plexa
