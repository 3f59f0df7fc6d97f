// The attribute clipboard and its paste; see clipattributes.h.
#include "model/clipattributes.h"

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "model/attributes.h"
#include "model/sheetrecord.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textmacros.h"

namespace plexa {

// Pastes copied attributes onto the selected items of a sheet. The three globals make up one
// clipboard: a run of attributes, its count and the string block that holds its texts, so names
// and values are extracted as text and stored again through the sheet's own block. Both paste
// functions pick the selected items of a sheet list and hand each item's run to one shared helper.
// The symbol paste then refreshes macro texts and the view, while the signal paste only reports
// whether anything changed.
Handle gClipAttributes = nullptr;
int16_t gClipAttrCount = 0;
StringBlock gClipAttrStringBlock = nullptr;

namespace {

// Sets every attribute the clipboard holds (from the last to the first, its shown bit cleared)
// into an attribute run: over the run's attribute of the same name, or as a new one (the run is
// made when there is none). Whether anything was set.
bool SetClipAttributes(StringBlock block, Handle* attributes, uint16_t* count) {
    if (!gClipAttributes || gClipAttrCount <= 0) return false;
    if (!*attributes) {
        *attributes = AllocHandle(gGenPool, 0);
        if (!*attributes) return false;
        *count = 0;
    }
    bool changed = false;
    char name[kAttributeTextSize], value[kAttributeTextSize];
    for (int32_t i = gClipAttrCount - 1; i >= 0; --i) {
        uint16_t flags = 0;
        GetIndexedAttribute(gClipAttrStringBlock, gClipAttributes, 0, i, name, value, &flags, nullptr);
        if (!name[0]) continue;
        flags &= uint16_t(~1u);
        int16_t n = int16_t(*count);
        // An index without kAttributeAbsent means the name is already in the run, so only its
        // value and flags are replaced. Otherwise the attribute is added, with n passed by address
        // so that the count stored below follows the call.
        const int16_t index = GetAttributeValue(block, *attributes, 0, n, name, nullptr, nullptr);
        if (!(index & kAttributeAbsent))
            SetIndexedAttribute(block, *attributes, 0, index, nullptr, value, &flags);
        else
            SetAttributeValue(block, *attributes, 0, &n, name, value, &flags);
        *count = uint16_t(n);
        changed = true;
    }
    return changed;
}

}  // namespace

void ApplyClipAttributesToSymbols(SheetRecord* sheet) {
    if (!sheet || !gClipAttributes || gClipAttrCount <= 0) return;
    Rect area;
    VXSetEmptyRect(&area);
    bool changed = false;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        if (!(s->flags & kSymbolFlagSelected)) continue;
        changed |= SetClipAttributes(sheet->stringBlock, &s->attributes, &s->attributeCount);
        Rect bounds;
        GetSymbolInstanceBounds(sheet, s, 1, &bounds);
        VXUnionRect(&area, &bounds, &area);
    }
    if (!changed) return;
    // The macro texts come first because the area is passed by address, and the redraw below uses
    // it as this call leaves it.
    RebuildMacroizedText(sheet, nullptr, &area);
    const SymbolHooks& hooks = GetSymbolHooks();
    if (hooks.invalSheetView && !VXEmptyRect(&area)) hooks.invalSheetView(sheet, &area);
}

bool ApplyClipAttributesToSignals(SheetRecord* sheet) {
    if (!sheet || !gClipAttributes || gClipAttrCount <= 0) return false;
    bool changed = false;
    for (void* n = LLFirst(sheet->signalList); n; n = LLGetNext(sheet->signalList, n)) {
        auto signal = static_cast<SignalHandle>(n);
        bool selected = false;
        for (WireHandle w = FirstWire((*signal)->wires); w && !selected; w = NextWire((*signal)->wires, w))
            selected = ((*w)->flags & kWireFlagSelected) != 0;
        if (!selected) continue;
        // The run and its count go through locals, so no address inside the signal's handle is
        // held while the helper allocates.
        Handle attributes = (*signal)->attributes;
        uint16_t count = (*signal)->attributeCount;
        changed |= SetClipAttributes(sheet->stringBlock, &attributes, &count);
        (*signal)->attributes = attributes;
        (*signal)->attributeCount = count;
    }
    return changed;
}

}  // namespace plexa
