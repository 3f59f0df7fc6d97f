// The defaults of new graphic elements (a sheet's, kept in its view settings, or a symbol
// editor's) and the choices of the width, fill and colour popups that change them or restyle the
// selected elements.
#pragma once

#include <cstdint>

namespace plexa {

struct LinkListHeader;
struct SheetRecord;
struct SymbolEditorRecord;

// The value of "no colour of its own".
constexpr uint32_t kNoOwnColor = 0xFFFFFFFF;
// What a choice changes.
constexpr int32_t kChoiceWidth = 1, kChoiceFill = 4, kChoiceFrameColor = 8, kChoiceFillColor = 16;

// The defaults of new graphic elements (a sheet's or a symbol editor's).
struct ElementDefaults {
    int32_t penWidth = 1;
    uint16_t flags = 0;  // kElementFilled, kElementOwnFrameColor, kElementOwnFillColor
    uint32_t frameColor = 0;
    uint32_t fillColor = 0;
};

// The sheet's defaults of new elements, kept in its view settings.
ElementDefaults GetSheetElementDefaults(const SheetRecord* sheet);
void SetSheetElementDefaults(SheetRecord* sheet, const ElementDefaults& defaults);
// A symbol editor's defaults of new elements, kept in its record (its style word holds the
// own-colour flags).
ElementDefaults GetSymbolEditorElementDefaults(const SymbolEditorRecord* editor);
void SetSymbolEditorElementDefaults(SymbolEditorRecord* editor, const ElementDefaults& defaults);
// The selected elements of a list as the popups start from them: their count, and in *first the
// style of the first.
int32_t SelectedElementStyle(LinkListHeader* list, ElementDefaults* first);
// The defaults after a choice (an own-colour flag is cleared for kNoOwnColor, else set with the
// colour).
void ApplyChoiceToDefaults(ElementDefaults* defaults, int32_t what, uint32_t value);

}  // namespace plexa
