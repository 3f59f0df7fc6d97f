// The order, origin and stored form of symbol views; see symbolview.h.
#include "symboleditor/symbolview.h"

#include <algorithm>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/textstyle.h"
#include "model/elements.h"
#include "model/symboldata.h"
#include "model/textframes.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "symboleditor/symrecord.h"

namespace plexa {

namespace {

// The sign is the reverse of the usual comparison: Order(3, 7) is 1, meaning that a goes first.
// The comparisons below all follow this, and the sorts test for > 0.
int32_t Order(int32_t a, int32_t b) { return a < b ? 1 : a > b ? -1 : 0; }  // ascending

// Font name (ignoring case), size and face, ascending; a missing style has an empty name.
int32_t CompareStyles(const txStyle* a, const txStyle* b) {
    char nameA[256] = "", nameB[256] = "";
    if (a) GetStyleFont(a, nameA);
    if (b) GetStyleFont(b, nameB);
    if (const int names = StrCINCmp(nameA, nameB, sizeof nameA)) return names < 0 ? 1 : -1;
    // A missing style counts as size 0 and face 0, so two texts without a style compare equal here
    // and fall through to the next criterion.
    if (const int32_t size = Order(a ? a->size : 0, b ? b->size : 0)) return size;
    return Order(a ? a->face : 0, b ? b->face : 0);
}

// Negated to fit the convention that a positive result puts a first.
int32_t ComparePositions(Point a, Point b) { return -ComparePointsVH(a, b); }

template <class Item>
std::vector<Item*> Items(LinkListHeader* list) {
    // Gives a snapshot of the list, so a caller can unlink items while walking the result.
    std::vector<Item*> items;
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
        items.push_back(static_cast<Item*>(item));
    return items;
}

// Sorts the list with `before` (stable); true when the order changed.
template <class Item, class Before>
bool SortList(LinkListHeader* list, Before before) {
    std::vector<Item*> items = Items<Item>(list);
    // A stable sort leaves a list without an adjacent pair out of order as it is.
    if (std::is_sorted(items.begin(), items.end(), before)) return false;
    std::stable_sort(items.begin(), items.end(), before);
    // Unlinks the items without freeing them; the vector holds the only references until the loop
    // below links them again in sorted order.
    LLRemoveOrFreeAll(list, false);
    void* previous = nullptr;
    for (Item* item : items) previous = LLInsert(list, previous, item);
    return true;
}

// The two conditions may be met by different elements: a filled rectangle without a colour of its
// own and a line with one are enough.
bool KeepsGraphicsOrder(LinkListHeader* elements) {
    bool fillOrImage = false, ownColour = false;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(elements)); e; e = e->next) {
        fillOrImage |= e->kind == kElementImage || (e->flags & kElementFilled);
        ownColour |= (e->flags & (kElementOwnFrameColor | kElementOwnFillColor)) != 0;
    }
    return fillOrImage && ownColour;
}

// The rectangle an element counts with for the origin.
Rect OriginRect(const ElementRecord* e) {
    Rect r;
    if (e->kind == kElementArc) GetMinimumArcBounds(e, &r);
    else if (e->kind == kElementPoly) r = e->rect;
    else VXPt2Rect(e->points.point1, e->points.point2, &r);
    // A level or upright line has no area, and a drawing made only of such lines would otherwise
    // pass for an empty one. Its top-left corner is kept, which is all the origin takes from the
    // union: a line at v 10 from h 20 to 60 counts as top 10, left 20, bottom 11, right 21.
    if (RectIsEmpty(r)) {
        r.bottom = int16_t(r.top + 1);
        r.right = int16_t(r.left + 1);
    }
    return r;
}

bool HasGraphics(LinkListHeader* elements) {
    for (auto* e = static_cast<ElementRecord*>(LLFirst(elements)); e; e = e->next)
        if (e->kind != kElementNode) return true;
    return false;
}

}  // namespace

int32_t SortSymbolElmtCompareProc(const ElementRecord* a, const ElementRecord* b,
                                  bool keepGraphicsOrder) {
    const bool pinA = a->kind == kElementNode, pinB = b->kind == kElementNode;
    if (pinA != pinB) return pinA ? 1 : -1;
    // Equal for every pair of elements that are not pins, so the stable sort leaves their stacking
    // alone while still moving pins to the front.
    if (!pinA && keepGraphicsOrder) return 0;
    if (const int32_t kind = Order(a->kind, b->kind)) return kind;
    const Point a1 = a->points.point1, a2 = a->points.point2;
    const Point b1 = b->points.point1, b2 = b->points.point2;
    if (const int32_t top = Order(a1.v, b1.v)) return top;
    if (const int32_t left = Order(a1.h, b1.h)) return left;
    if (const int32_t height = Order(a2.v - a1.v, b2.v - b1.v)) return height;
    return Order(a2.h - a1.h, b2.h - b1.h);
}

int32_t SortSymbolTextCompareProc(const TextRecord* a, const TextRecord* b) {
    const bool themedA = a->flags & kTextFlagThemed, themedB = b->flags & kTextFlagThemed;
    if (themedA != themedB) return themedA ? -1 : 1;
    if (!themedA)
        if (const int32_t styles = CompareStyles(a->style, b->style)) return styles;
    // The lengths are passed in swapped order to put longer strings first: for lengths 5 and 2,
    // Order(2, 5) is 1 and a goes before b.
    if (const int32_t length = Order(StringSpecLength(b->text), StringSpecLength(a->text)))
        return length;  // longer first
    return ComparePositions(a->position, b->position);
}

int32_t SortSymbolFramesCompareProc(TextFrameHandle a, TextFrameHandle b) {
    const bool themedA = (*a)->flags & kFrameFlagThemed, themedB = (*b)->flags & kFrameFlagThemed;
    if (themedA != themedB) return themedA ? -1 : 1;
    if (!themedA)
        if (const int32_t styles = CompareStyles((*a)->style, (*b)->style)) return styles;
    Point anchorA, anchorB;
    GetTextFrameAnchorPoint(a, true, &anchorA);
    GetTextFrameAnchorPoint(b, true, &anchorB);
    return ComparePositions(anchorA, anchorB);
}

bool SortSymbolView(LinkListHeader* const elements[2], LinkListHeader* const texts[2],
                    LinkListHeader* const frames[2], int32_t view) {
    LinkListHeader* list = elements[view];
    // Decided once for the whole list before sorting, so that every comparison of one sort uses
    // the same rule.
    const bool keep = KeepsGraphicsOrder(list);
    const bool changed = SortList<ElementRecord>(list, [keep](const ElementRecord* a, const ElementRecord* b) {
        return SortSymbolElmtCompareProc(a, b, keep) > 0;
    });
    if (texts && texts[view]) {
        // Taken after the elements are sorted. Pins come first in that order, so a pin's place in
        // the whole list is also its pin index.
        std::vector<ElementRecord*> order = Items<ElementRecord>(list);
        for (TextRecord* text : Items<TextRecord>(texts[view])) {
            if (text->kind < kTextKindPinNumber) continue;
            const auto* pin = reinterpret_cast<const ElementRecord*>(text->owner);
            const auto found = std::find(order.begin(), order.end(), pin);
            // A text whose owner is not an element of this view keeps the index it has.
            if (found == order.end()) continue;
            // The two high bits, which tell number, name and attribute texts apart, are kept. A
            // kind of 0x8002 whose pin is now fifth in the list becomes 0x8004.
            text->kind = uint16_t((text->kind & ~kPinTextIndexMask) |
                                  (uint16_t(found - order.begin()) & kPinTextIndexMask));
        }
        SortList<TextRecord>(texts[view], [](const TextRecord* a, const TextRecord* b) {
            return SortSymbolTextCompareProc(a, b) > 0;
        });
    }
    if (frames && frames[view]) {
        SortList<TextFrameRecord*>(frames[view], [](TextFrameHandle a, TextFrameHandle b) {
            return SortSymbolFramesCompareProc(a, b) > 0;
        });
    }
    return changed;
}

void GetSymbolViewOrigin(LinkListHeader* const elements[2], int32_t view, bool selectedOnly,
                         Point* origin) {
    Rect all;
    VXSetEmptyRect(&all);
    const ElementRecord* nearest = nullptr;
    int32_t nearestDistance = 0;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(elements[view])); e; e = e->next) {
        if (selectedOnly && !(e->flags & kElementSelected)) continue;
        const Rect r = OriginRect(e);
        // The union is built from every counted element, pins included, but decides the origin
        // only if no pin is found.
        all.top = std::min(all.top, r.top);
        all.left = std::min(all.left, r.left);
        all.bottom = std::max(all.bottom, r.bottom);
        all.right = std::max(all.right, r.right);
        if (e->kind != kElementNode) continue;
        const Point p = e->points.point1;
        const int32_t distance = VXCalcDistance(0, 0, p.h, p.v);
        // The strict comparison keeps the first of equally near pins. The origin therefore depends
        // on list order, and the view should be sorted before it is chosen for storing.
        if (!nearest || distance < nearestDistance) {
            nearest = e;
            nearestDistance = distance;
        }
    }
    if (nearest) *origin = nearest->points.point1;
    else if (VXEmptyRect(&all)) *origin = {0, 0};
    else *origin = {all.top, all.left};
}

void OffsetSymbolView(LinkListHeader* const elements[2], LinkListHeader* const texts[2],
                      LinkListHeader* const frames[2], int32_t view, int16_t dv, int16_t dh) {
    if (dv == 0 && dh == 0) return;
    if (elements && elements[view]) OffsetElementList(elements[view], Point{dv, dh});
    // Packs dh into the high word and dv into the low word: dv -2 and dh 3 give 0x0003FFFE.
    // Without the cast to uint16_t, the sign bits of a negative dv would overwrite dh.
    if (texts && texts[view]) OffsetTextList(texts[view], uint32_t(uint16_t(dh)) << 16 | uint16_t(dv));
    if (frames && frames[view]) OffsetTextFrameList(frames[view], dh, dv);
}

// Works on the live lists: it swaps field-reference frames for temporary texts, sorts, shifts the
// view to its origin, records it, then undoes the shift and the swap. Only the new order stays.
// The caller must not use the lists while this runs.
Handle FlattenSymbolView(LinkListHeader* const elements[2], LinkListHeader* const texts[2],
                         LinkListHeader* const frames[2], StringBlock block, int32_t view,
                         ImageList* images, Point* origin) {
    if (origin) *origin = {0, 0};
    // Leaves before any list is touched, so a view of pins alone is not even sorted.
    if (!HasGraphics(elements[view])) return nullptr;
    LinkListHeader* textList = texts ? texts[view] : nullptr;
    LinkListHeader* frameList = frames ? frames[view] : nullptr;
    // Frames that hold a field reference are stored as field-reference texts.
    std::vector<TextFrameHandle> held;
    std::vector<TextRecord*> references;
    bool failed = false;
    if (textList) {
        for (TextFrameHandle frame : Items<TextFrameRecord*>(frameList)) {
            char name[kTextStringSize];
            if (!ExtractTextFrameAttrName(frame, name, sizeof name, nullptr)) continue;
            TextRecord* text = CreateTextElementFromTextFrame(frame, kTextKindSymbolAttribute, block,
                                                              nullptr, nullptr, false, nullptr);
            if (!text) {
                // The frames swapped so far still have to go back, so the loop ends here and the
                // clean-up at the end runs without any data being made.
                failed = true;
                break;
            }
            // Unlinked but not freed: `held` keeps the frame until it returns to its list, while
            // the text stands in for it.
            LLRemoveOrFree(frameList, frame, nullptr, false);
            LLPush(textList, text);
            held.push_back(frame);
            references.push_back(text);
        }
    }
    Handle data = nullptr;
    if (!failed) {
        SortSymbolView(elements, texts, frames, view);
        Point at;
        GetSymbolViewOrigin(elements, view, false, &at);
        if (origin) *origin = at;
        OffsetSymbolView(elements, texts, frames, view, int16_t(-at.v), int16_t(-at.h));
        data = ElementsToSymbolData(elements[view], textList, frameList, block, false, images);
        // Shifts back by the same amounts whether or not data was made. For an origin at v 40, h
        // 25, the view moves by -40 and -25, then by 40 and 25.
        OffsetSymbolView(elements, texts, frames, view, at.v, at.h);
    }
    for (TextRecord* text : references) LLRemoveOrFree(textList, text, nullptr, true);
    for (auto frame = held.rbegin(); frame != held.rend(); ++frame) LLPush(frameList, *frame);
    return data;
}

void CalcSymbolViewBounds(const SymbolEditorRecord* editor, Rect* bounds) {
    VXSetEmptyRect(bounds);
    const int32_t view = editor->viewContext;
    for (auto* e = static_cast<ElementRecord*>(LLFirst(editor->elementLists[view])); e; e = e->next)
        VXUnionRect(bounds, &e->bounds, bounds);
    for (void* item = LLFirst(editor->textLists[view]); item; item = LLGetNext(editor->textLists[view], item))
        VXUnionRect(bounds, &static_cast<TextRecord*>(item)->bounds, bounds);
    for (void* item = LLFirst(editor->frameLists[view]); item; item = LLGetNext(editor->frameLists[view], item))
        VXUnionRect(bounds, &(*static_cast<TextFrameHandle>(item))->bounds, bounds);
    // Growing an empty rectangle would give it an area, so an empty view keeps the empty one.
    // Otherwise a negative inset widens each side: left 10 and right 50 become 8 and 52.
    if (!VXEmptyRect(bounds)) VXInsetRect(bounds, -2, -2);
}

}  // namespace plexa
