// The defaults of new graphic elements; see elementdefaults.h.
#include "sheeteditor/elementdefaults.h"

#include <cstring>

#include "foundation/ll.h"
#include "model/elements.h"
#include "model/sheet.h"
#include "symboleditor/symrecord.h"

namespace plexa {

ElementDefaults GetSheetElementDefaults(const SheetRecord* sheet) {
    ElementDefaults d;
    if (!sheet) return d;
    // A stored width of 0 reads back as 1, so new elements never start from a zero width here.
    d.penWidth = sheet->view.outlineWidth ? sheet->view.outlineWidth : 1;
    // The flags are kept as the first two bytes of elementTool in the machine's byte order; the
    // setter has to copy the same bytes for the value to survive the round trip.
    std::memcpy(&d.flags, sheet->view.elementTool, sizeof d.flags);
    d.frameColor = sheet->view.outlineColour;
    d.fillColor = sheet->view.fillColour;
    return d;
}

void SetSheetElementDefaults(SheetRecord* sheet, const ElementDefaults& d) {
    if (!sheet) return;
    sheet->view.outlineWidth = uint16_t(d.penWidth);
    std::memcpy(sheet->view.elementTool, &d.flags, sizeof d.flags);
    sheet->view.outlineColour = d.frameColor;
    sheet->view.fillColour = d.fillColor;
}

ElementDefaults GetSymbolEditorElementDefaults(const SymbolEditorRecord* editor) {
    ElementDefaults d;
    if (!editor) return d;
    d.penWidth = editor->penWidth;
    // The editor keeps its fill apart from the style word, so the flags are put together from
    // both, and other bits of the style word stay out of the defaults.
    d.flags = uint16_t((editor->styleWord & (kElementOwnFrameColor | kElementOwnFillColor)) |
                       (editor->fill ? kElementFilled : 0));
    d.frameColor = editor->frameColor;
    d.fillColor = editor->fillColor;
    return d;
}

void SetSymbolEditorElementDefaults(SymbolEditorRecord* editor, const ElementDefaults& d) {
    if (!editor) return;
    constexpr uint16_t kOwnColors = kElementOwnFrameColor | kElementOwnFillColor;
    editor->penWidth = int16_t(d.penWidth);
    editor->fill = (d.flags & kElementFilled) != 0;
    // Only the two own-colour bits are replaced; the rest of the style word belongs to the editor
    // and is kept.
    editor->styleWord = uint16_t((editor->styleWord & ~kOwnColors) | (d.flags & kOwnColors));
    editor->frameColor = d.frameColor;
    editor->fillColor = d.fillColor;
}

int32_t SelectedElementStyle(LinkListHeader* list, ElementDefaults* first) {
    int32_t count = 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next) {
        if (!(e->flags & kElementSelected)) continue;
        // With nothing selected *first is left as the caller set it, and a null first just counts.
        if (++count == 1 && first) *first = ElementDefaults{e->penWidth, e->flags, e->frameColor, e->fillColor};
    }
    return count;
}

void ApplyChoiceToDefaults(ElementDefaults* d, int32_t what, uint32_t value) {
    // Giving up an own colour clears the flag but leaves the old value in the field: after
    // 0x00FF0000 and then kNoOwnColor, the field still holds 0x00FF0000, so readers must test the
    // flag first.
    const auto colour = [&](uint16_t flag, uint32_t* field) {
        if (value == kNoOwnColor) {
            d->flags &= uint16_t(~flag);
        } else {
            d->flags |= flag;
            *field = value;
        }
    };
    // One choice is handled per call: the values look like bits but are compared whole, so 1 and 4
    // combined as 5 match no case and change nothing.
    switch (what) {
        case kChoiceWidth: d->penWidth = int32_t(value); break;
        case kChoiceFill:
            if (value)
                d->flags |= kElementFilled;
            else
                d->flags &= uint16_t(~kElementFilled);
            break;
        case kChoiceFrameColor: colour(kElementOwnFrameColor, &d->frameColor); break;
        case kChoiceFillColor: colour(kElementOwnFillColor, &d->fillColor); break;
        default: break;
    }
}

}  // namespace plexa
