// The names port symbols show; see portnames.h.
#include "model/portnames.h"

#include "model/busses.h"
#include "model/sheetrecord.h"
#include "model/signals.h"
#include "model/symbols.h"

namespace plexa {

// Takes the symbol's own name if it has one, and otherwise falls back to its net. A null net is
// looked up from the connection at pin 0. A given one is cast by the buss-port flag alone, so its
// handle kind must match that flag.
int32_t GetPortSymbolName(SheetRecord* sheet, const SymbolRecord* symbol, void* net, char* name,
                          int32_t size) {
    // Callers may pass no buffer when they only want the result.
    char scratch[kSymbolTextSize];
    if (!name || size <= 0) {
        name = scratch;
        size = sizeof scratch;
    }
    if (GetPortSymbolOwnName(sheet, symbol, name, size) == 0) return 0;
    if (!sheet || !symbol) return 1;
    if (symbol->flags & kSymbolFlagBussPort) {
        auto buss = static_cast<BussHandle>(net);
        if (!buss) buss = GetConnectedBuss(sheet->bussList, symbol, 0, nullptr, nullptr);
        if (buss) GetBussName(buss, sheet->stringBlock, name, size);
    } else {
        auto signal = static_cast<SignalHandle>(net);
        if (!signal) signal = GetConnectedSignal(sheet->signalList, symbol, 0, nullptr, nullptr);
        if (signal) GetSignalName(signal, sheet->stringBlock, name, size);
    }
    return 1;
}

}  // namespace plexa
