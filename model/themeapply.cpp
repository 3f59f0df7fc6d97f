// Re-applying changed themes to texts and frames; see themeapply.h.
#include "model/themeapply.h"

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/textstyle.h"
#include "model/symboltexts.h"
#include "model/textframes.h"
#include "model/textrecord.h"
#include "model/texts.h"
#include "model/themes.h"

namespace plexa {

namespace {

// Brings themed texts and frames back in line with their themes after a table has changed. For
// each item it looks up the theme's style, skips the item if the style already matches, and
// otherwise installs it and renews the bounds. The old and new bounds are joined into the caller's
// area, so that one redraw covers both.
void AddToArea(Rect* area, const Rect& bounds) {
    if (area) VXUnionRect(area, &bounds, area);
}

}  // namespace

// The two special frames are tested first, because without a sheet the general lookup gives the
// symbol-owned theme for whatever frame it gets.
txStyle* GetSymbolEditorTextFrameThemeStyle(TextFrameHandle frame) {
    if (IsRefDesTextFrame(frame)) return GetSheetThemeStyle(nullptr, kThemeRefDesignators);
    if (IsSymbolNameTextFrame(frame)) return GetSheetThemeStyle(nullptr, kThemeSymbolNames);
    return GetTextFrameThemeStyle(nullptr, frame);
}

void RebuildDefaultStyleText(LinkListHeader* texts, LinkListHeader* frames, TextStyleList* list,
                             StringBlock block, SheetRecord* sheet, VXWindowRecordTag* window,
                             Rect* area) {
    for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item)) {
        auto* text = static_cast<TextRecord*>(item);
        // Texts without this flag have a style of their own, which a theme change must not
        // replace.
        if (!(text->flags & kTextFlagThemed)) continue;
        const txStyle* theme =
            sheet ? GetTextThemeStyle(sheet, text) : GetSymbolEditorTextThemeStyle(text);
        if (!theme || (text->style && StyleFieldsMatch(theme, text->style, kThemeStyleFields))) continue;
        const Rect before = text->bounds;
        InstallStyleInText(text, theme, kThemeStyleFields, list);
        CalcTextBounds(window, text, block);
        if (text->kind == kTextKindSignal && (text->flags & kTextFlagBoxed)) {
            // A boxed value keeps one edge where it was.
            const Rect& after = text->bounds;
            // The rotation tells which edge stays. At rotation 0 it is the bottom: if it went from
            // 104 to 107, the text moves up by 3.
            switch (text->flags & kTextFlagRotation) {
                case 0: OffsetTextElement(text, 0, int16_t(before.bottom - after.bottom)); break;
                case 1: OffsetTextElement(text, int16_t(before.left - after.left), 0); break;
                case 2: OffsetTextElement(text, 0, int16_t(before.top - after.top)); break;
                default: OffsetTextElement(text, int16_t(before.right - after.right), 0); break;
            }
        }
        if (area && !(text->flags & kTextFlagHidden)) {
            AddToArea(area, before);
            AddToArea(area, text->bounds);
        }
    }
    for (void* item = LLFirst(frames); item; item = LLGetNext(frames, item)) {
        auto frame = static_cast<TextFrameHandle>(item);
        if (!((*frame)->flags & kFrameFlagThemed)) continue;
        const txStyle* theme = sheet ? GetTextFrameThemeStyle(sheet, frame)
                                     : GetSymbolEditorTextFrameThemeStyle(frame);
        if (!theme || ((*frame)->style && StyleFieldsMatch(theme, (*frame)->style, kThemeStyleFields)))
            continue;
        // Copied before the change, since the frame's own record is updated in place.
        const Rect before = (*frame)->bounds;
        ModifyTextFrameStyle(window, frame, theme, kThemeStyleFields, list);
        if (area) {
            AddToArea(area, before);
            AddToArea(area, (*frame)->bounds);
        }
    }
}

}  // namespace plexa
