// The attribute clipboard that the attribute editor's copy command fills, and its paste onto a
// sheet's selected symbols and onto the signals of its selected wires.
#pragma once

#include <cstdint>

#include "foundation/stringblock.h"
#include "foundation/types.h"

namespace plexa {

struct SheetRecord;

extern Handle gClipAttributes;
extern int16_t gClipAttrCount;
extern StringBlock gClipAttrStringBlock;

// Sets every copied attribute (its shown bit cleared) on each selected symbol, over an attribute
// of the same name or as a new one, then expands the sheet's macro texts again and redraws what
// changed.
void ApplyClipAttributesToSymbols(SheetRecord* sheet);
// Sets every copied attribute (its shown bit cleared) on each signal that has a selected wire,
// over an attribute of the same name or as a new one (a signal shows no attribute texts);
// whether any signal took an attribute.
bool ApplyClipAttributesToSignals(SheetRecord* sheet);

}  // namespace plexa
