// Re-applying changed text themes (model/themes.h) to the themed texts and frames of a sheet or
// a symbol editor, and the theme of a frame in the symbol editor, which knows the frames of the
// designator and the symbol name (model/symboltexts.h).
#pragma once

#include <cstdint>

#include "foundation/rectmath.h"
#include "foundation/stringblock.h"
#include "model/textframerecord.h"

namespace plexa {

struct LinkListHeader;
struct SheetRecord;
struct VXWindowRecordTag;
using TextStyleList = LinkListHeader;

// The style of the frame's theme in the default table: the designator's and the symbol name's
// frames take their themes, the others the theme of symbol-owned text.
txStyle* GetSymbolEditorTextFrameThemeStyle(TextFrameHandle frame);
// Gives every themed text and frame whose style no longer matches its theme the theme's style,
// adding the old and new bounds of what changed to the area when one is given.
void RebuildDefaultStyleText(LinkListHeader* texts, LinkListHeader* frames, TextStyleList* list,
                             StringBlock block, SheetRecord* sheet, VXWindowRecordTag* window,
                             Rect* area);

}  // namespace plexa
