// The field references (macros) of a sheet's texts and frames expanded against the sheet and the
// symbols that own them, and what needs texts and frames together: their bounds, and a text
// element made from a frame.
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "model/textframerecord.h"

namespace plexa {

struct LinkListHeader;
struct SheetRecord;
struct SymbolRecord;
struct TextRecord;
struct VXWindowRecordTag;
using TextStyleList = LinkListHeader;
// The data-context chain (model/expression.h).
using DataContextChain = LinkListHeader;

// Expands the field references of a symbol's attribute or pin text through the chain (the sheet's
// own when none is given): true when it held any, the text then showing the expansion ("?" for an
// empty one, hidden when asked) with its source kept as its macro text.
bool ExpandTextRecordMacros(SheetRecord* sheet, TextRecord* text, DataContextChain* chain,
                            bool hideWhenEmpty);

// Re-expands the sheet's macro texts and frames (those of the symbol when one is given), adding
// the bounds before and after of what changed to the area when one is given.
void RebuildMacroizedText(SheetRecord* sheet, SymbolRecord* symbol, Rect* area);

// Bounds of every text of the list and every frame of the frame list (either may be null).
void CalcTextListBounds(VXWindowRecordTag* window, LinkListHeader* frameList,
                        LinkListHeader* textList, StringBlock block);
// A text element of the kind made from the frame, its macros expanded when a sheet is given.
TextRecord* CreateTextElementFromTextFrame(TextFrameHandle frame, uint16_t kind,
                                           StringBlock block, SheetRecord* sheet,
                                           VXWindowRecordTag* window, bool hideWhenEmpty,
                                           TextStyleList* list);

}  // namespace plexa
