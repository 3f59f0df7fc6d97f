// Scaling of element, text and frame lists (see listscale.h).
#include "model/listscale.h"

#include <algorithm>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/textstyle.h"
#include "model/elements.h"
#include "model/sheetchanges.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/textframes.h"
#include "model/themes.h"

namespace plexa {

namespace {

// Old and new sizes at 96 / 72.
constexpr struct {
    // The table departs from the plain ratio: 10 becomes 12 rather than 13, and 12 becomes 14
    // rather than 16. It covers each size from 7 to 18; others are computed.
    uint16_t from, to;
} kSizeMap[] = {{7, 9},   {8, 9},   {9, 12},  {10, 12}, {11, 12}, {12, 14},
                {13, 14}, {14, 18}, {15, 18}, {16, 18}, {17, 18}, {18, 24}};

int16_t ScaleLength(int16_t value, int16_t num, int16_t den) { return MulDiv16(value, num, den); }

int8_t ScalePenWidth(int8_t width, int16_t num, int16_t den) {
    int32_t scaled = std::max<int32_t>(1, ScaleLength(width, num, den));
    // A width of 4 tripled gives 12 and is held at 4, while 5 tripled stays 15. The cap of 127
    // below keeps the result within int8_t.
    if (scaled >= 5 && width < 5) scaled = 4;
    return int8_t(std::min<int32_t>(scaled, 127));
}

uint8_t ScalePinSize(uint8_t size, int16_t num, int16_t den) {
    if (size == 0) return 0;
    // Works in half units and then drops the odd half, so sizes round down: 5 at 96 / 72 gives 13
    // halves, hence 6, not 7. From 20 halves upward the result is 9.
    const int32_t s = MulDiv32(2 * size, num, den);
    if (s < 2) return 1;
    if (s < 20) return uint8_t(s / 2);
    return 9;
}

// A copy of the style (none: the default style) scaled and installed from the list; none when
// no style can be had.
txStyle* ScaledStyle(const txStyle* style, int16_t num, int16_t den, TextStyleList* styles) {
    // The scaling is done on a scratch copy, so the style passed in stays unchanged. Once
    // obtained, the scratch style must be released on the way out.
    txStyle* scratch = GetScratchStyle();
    if (!scratch) return nullptr;
    // There are two fallbacks: the default style when none is given, and a freshly set up one when
    // there is no default either.
    if (const txStyle* base = style ? style : DefaultTextStyle()) CopyTextStyle(base, scratch);
    else SetupDefaultStyle(scratch, kStyleUser);
    ScaleTextStyle(scratch, num, den);
    // Installing has to come before the release, since it reads the scratch style; the caller gets
    // the list's pointer, not the scratch one.
    txStyle* installed = InstallStyleInList(scratch, styles);
    ReleaseScratchStyle(scratch);
    return installed;
}

}  // namespace

void ScalePoints(Point* points, int32_t count, int16_t num, int16_t den) {
    // Rounded half away from zero, and held at the ends of the 16-bit range rather than wrapped.
    const auto scale = [num, den](int16_t c) {
        // The product is worked out in 32 bits before it is clamped: 30000 doubled gives 60000 and
        // is held at 32767, where a plain cast would wrap to -5536.
        return int16_t(std::clamp<int32_t>(MulDiv32(c, num, den), INT16_MIN, INT16_MAX));
    };
    for (int32_t i = 0; i < count; ++i) points[i] = Point{scale(points[i].v), scale(points[i].h)};
}

void Scale1Point(Point* point, int16_t num, int16_t den) { ScalePoints(point, 1, num, den); }

void ScaleElement(ElementRecord* element, int16_t num, int16_t den) {
    if (!element) return;
    // Treats point1 and point2 as an array of two, so they must stay adjacent in the record.
    ScalePoints(&element->points.point1, 2, num, den);
    // A node has its bubble radius scaled and its pen width left alone; for the other kinds it is
    // the pen width that changes.
    if (element->kind == kElementNode) {
        auto* node = ElementAs<NodeElement>(element);
        node->bubbleRadius = ScalePinSize(node->bubbleRadius, num, den);
    } else {
        element->penWidth = ScalePenWidth(element->penWidth, num, den);
    }
    switch (element->kind) {
        case kElementPoly: {
            const int32_t count = std::max<int32_t>(0, ElementAs<PolyElement>(element)->pointCount);
            ScalePoints(PolyPoints(element), count, num, den);
            break;
        }
        case kElementRoundRect: {
            auto* round = ElementAs<RoundRectElement>(element);
            round->ovalWidth = ScaleLength(round->ovalWidth, num, den);
            round->ovalHeight = ScaleLength(round->ovalHeight, num, den);
            break;
        }
        case kElementArrow: {
            auto* arrow = ElementAs<ArrowElement>(element);
            arrow->headLength = ScaleLength(arrow->headLength, num, den);
            // A short head can round to 0, as a length of 1 does at 1 / 4. The default is then
            // taken for the pen width already scaled above, so that step must come first.
            if (arrow->headLength == 0 || arrow->headAngle == 0)
                GetDefaultArrow(element->penWidth, &arrow->headLength, &arrow->headAngle);
            break;
        }
        default: break;
    }
    // Comes last, so that the bounds are worked out from the scaled points, pen width and arrow
    // head.
    CalcElementBounds(element);
}

void ScaleElementList(LinkListHeader* list, int16_t num, int16_t den) {
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next)
        ScaleElement(e, num, den);
}

void ScaleTextStyle(txStyle* style, int16_t num, int16_t den) {
    if (!style) return;
    // Only the exact pair 96 and 72 uses the table. The equal ratio 4 / 3 does not: size 12
    // becomes 14 here but 16 through the computation below.
    if (num == 96 && den == 72) {
        for (const auto& entry : kSizeMap)
            if (entry.from == style->size) {
                SetStyleSize(style, entry.to);
                return;
            }
    }
    const int32_t size = MulDiv32(style->size, num, den);
    SetStyleSize(style, uint16_t(std::clamp<int32_t>(size, 1, 0xFFFF)));
}

void ScaleTextRecord(TextRecord* text, int16_t num, int16_t den, TextStyleList* styles) {
    if (!text) return;
    Scale1Point(&text->position, num, den);
    // Stands before the test of styles, so it is also called for a text whose style is kept.
    NoteSheetItemPlaces();
    if (!styles) return;
    // When no scaled style can be had the text keeps its old one, though its position has already
    // been scaled.
    if (txStyle* style = ScaledStyle(text->style, num, den, styles)) text->style = style;
}

void ScaleTextList(LinkListHeader* list, TextStyleList* styles, StringBlock block,
                   VXWindowRecordTag* window, int16_t num, int16_t den, bool allStyles) {
    for (auto* t = static_cast<TextRecord*>(LLFirst(list)); t; t = t->link) {
        // Keeping a style is done by passing no style list: with flag 0x0020 set and allStyles
        // false, only the position is scaled.
        const bool keepStyle = (t->flags & kScaleKeepsStyleFlag) && !allStyles;
        ScaleTextRecord(t, num, den, keepStyle ? nullptr : styles);
    }
    // Done once after the loop, when all positions and styles are final.
    CalcTextListBounds(window, nullptr, list, block);
}

void ScaleTextFrame(TextFrameHandle frame, int16_t num, int16_t den, TextStyleList* styles) {
    if (!frame) return;
    Scale1Point(&(*frame)->position, num, den);
    if (!styles) return;
    // The record is reached through its handle at each use, and no pointer to it is held across
    // ScaledStyle.
    if (txStyle* style = ScaledStyle((*frame)->style, num, den, styles)) (*frame)->style = style;
}

void ScaleTextFrameList(LinkListHeader* list, TextStyleList* styles, VXWindowRecordTag* window,
                        int16_t num, int16_t den, bool allStyles) {
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
        auto frame = static_cast<TextFrameHandle>(item);
        const bool keepStyle = ((*frame)->flags & kScaleKeepsStyleFlag) && !allStyles;
        ScaleTextFrame(frame, num, den, keepStyle ? nullptr : styles);
        // Unlike texts, frames have their bounds worked out one at a time, each after its own
        // position and style are settled.
        CalcTextFrameBounds(window, frame, false, -1);
    }
}

}  // namespace plexa
