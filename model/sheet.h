// The sheet's life: `CreateDrawing` makes the sheet record (model/sheetrecord.h) with every list
// and table it owns and `DestroySheet` frees it; every list it holds is freed only there. This
// module also keeps the user's default sheet settings (`gDefSheetSettings`, made by
// `InitSheetDefaults` with the default text themes), the page sizes (`CalcSheetBounds`) and the
// tool-tip texts of the sheet window's tools.
#pragma once

#include <cstdint>

#include "foundation/filespec.h"
#include "foundation/stringblock.h"
#include "model/sheetrecord.h"

namespace plexa {

// The user's default sheet settings.
struct SheetSettings {
    StringBlock stringBlock;
    Handle attributes;
    uint8_t signalPrefix[8];
    uint16_t attributeCount;
    uint16_t signalPanelNumber;  // the sheet rank, 1 to 9999 (a new sheet's header rank)
    uint8_t scopeA, scopeB;
    uint8_t topToolsExpanded;
    uint8_t pageBreaks;
    uint8_t rulers;
    uint8_t sizeCode;
    uint8_t orientation;
    uint8_t gridShown;
    uint8_t snap;
    uint8_t printInColour;
    int16_t gridSpacing;
    int16_t printScale;
    uint16_t digits;
    uint32_t flags;
};

extern SheetSettings gDefSheetSettings;

// Fills gDefSheetSettings and gDefaultTextThemes with the built-in defaults, freeing what they
// held: a string block, the attributes "DrawingTitle" = "{SheetFile}" and "SheetNumber" = "1",
// prefix "SIG" with 3 digits, and the nine themes in "Times". -108 when memory fails.
OSStatus InitSheetDefaults();
// Sets (overwriting) an attribute of the defaults.
void AddDefaultSheetAttribute(const char* name, const char* value);

// A new sheet with every list and table made and the settings taken from gDefSheetSettings (the
// digit count clamped to 1..9); null when the record or any of its lists cannot be made, with
// whatever was made freed again.
SheetRecord* CreateDrawing();
// Frees the sheet record with everything it owns: the annotation first (model/annotation.h), the
// sheet editor's parts through its hook, then the lists and tables; its windows' ref-cons are
// cleared. Saving and the save question belong to the application shell.
void DestroySheet(SheetRecord* sheet);
// The page rectangle (top-left 0, 0) of a page size code, orientation and resolution.
void CalcSheetBounds(int32_t sizeCode, int32_t orientation, int32_t resolution, Rect* out);

// The tool-tip text of a sheet-window tool into buffer (at least 32 bytes), empty for ids without
// one; returns the buffer.
char* RetrieveToolTipMessage(int32_t toolId, char* buffer);

}  // namespace plexa
