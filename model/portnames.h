// The name a port symbol (a net symbol or a module port) shows: its own (model/symbols.h), else the
// name of its net, a signal or a buss.
#pragma once

#include <cstdint>

#include "model/symbolrecord.h"

namespace plexa {

struct SheetRecord;

// A port symbol's name (at most size - 1 bytes): its own name (result 0), else (result 1) the name
// of the given net, or of the buss (a buss port) or signal connected to its pin 0; empty with
// result 1 when nothing is connected. net is a signal or buss handle, or null.
int32_t GetPortSymbolName(SheetRecord* sheet, const SymbolRecord* symbol, void* net, char* name,
                          int32_t size = kSymbolTextSize);

}  // namespace plexa
