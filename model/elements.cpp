// Graphic elements: records, lists, builders, bounds, byte swapping, drawing and the stored form.
//
// Stored form (one element of a sheet's element block; the block's framing is the sheet file's):
//   i32 T        tail length: the record's size less the 36-byte head
//   28 bytes     the head from its flag word on (offsets 8-35 of the record)
//   T bytes      the tail by kind:
//     1 line, 3 rectangle, 4 oval          none
//     2 arrow                              i16 head length, i16 head half-angle
//     5 rounded rectangle                  i16 corner oval width, i16 height
//     6 arc                                i16 start angle, i16 arc angle (degrees)
//     7 polygon                            i16 count n, n points (v, h): T = 2 + 4n
//     8 node                               u16 serial, u8 0, u8 bubble radius, 16 bytes that
//                                          hold in-memory references: written as zeros, read
//                                          as none
//     9 image                              i32 image id, i16 horizontal and vertical
//                                          resolution, u8 orientation code, u8 spare
// Multi-byte fields are in the writer's order; a reader of the other order swaps the head with
// "B8WB2W8L2" over the whole record head and the tail by kind (the polygon's count first, then
// as many points as the record holds).
//
// A reader trusts nothing: the tail must be as long as its kind needs (2 + 4n for a polygon of
// n points; nodes written with shorter reference fields are taken), no longer than the bytes
// left, and a node's references and an image's id are never taken from the file as they are.
// The bounds are worked out again from the geometry.
#include "model/elements.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "foundation/byteswap.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/displaylist.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/pixels.h"
#include "graphics/regions.h"
#include "graphics/textline.h"
#include "model/drawglobals.h"
#include "model/imagelist.h"
#include "model/modelstate.h"
#include "model/sheetchanges.h"
#include "model/themes.h"

namespace plexa {

// Null until ElementPool() is first called. Code that uses the variable directly must have made
// that call before, as DuplicateElement does.
MemPoolRecord* gElementPool = nullptr;
// While this is null, no element is painted in the selection brush.
VXRgn* gDrawElmtSelRgn = nullptr;
// DrawElement and EraseElement store the current fore colour here before they draw. ElementColor
// falls back to it, so it has to be set before a DrawSetup is made.
uint32_t& gDefaultColor = gModelState.defaultColor;

namespace {

constexpr uint32_t kElementPoolPage = 16 * 1024;
constexpr VXColor kSelectionBrush = kElementSelectionBrush;
constexpr int32_t kCommentFilled = 231;
// Pixel drawing modes of grey images: the black pixels in the fore colour, over the back colour
// first or over what is there.
// Stored tail lengths below which a kind cannot be read.
constexpr int32_t kNodeStoredMinimum = 4;

// Bytes after the 36-byte head, where the kind alone decides them. A node has 2 + 1 + 1 + 16 = 20,
// an image 4 + 2 + 2 + 1 + 1 = 10. A polygon gets 0 here because its tail depends on its count, so
// callers handle it themselves.
int32_t TailSize(uint8_t kind) {
    switch (kind) {
        case kElementArrow:
        case kElementRoundRect:
        case kElementArc: return 4;
        case kElementNode: return 20;
        case kElementImage: return 10;
        default: return 0;
    }
}

// A range test, so the kind codes from line to image must stay consecutive.
bool KnownKind(uint8_t kind) { return kind >= kElementLine && kind <= kElementImage; }

Rect ToRect(const LRect& r) {
    Rect out;
    Rect32To16(&r, &out);
    return out;
}

LRect ToLRect(const Rect& r) {
    LRect out;
    Rect16To32(&r, &out);
    return out;
}

// The rectangle spanned by two points, 32-bit.
LRect Span(int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
    return {std::min(v1, v2), std::min(h1, h2), std::max(v1, v2), std::max(h1, h2)};
}

void Unite(LRect* into, const LRect& r) { UnionRect32(into, &r, into); }

// A negative stored width counts as 0, so that it can't shrink the bounds.
int32_t PenOf(const ElementRecord* e) { return std::max<int32_t>(e->penWidth, 0); }

// The record comes back zeroed. The builders rely on this: the link, the flags, the colours and a
// node's two handles need no setting when they are to be empty.
ElementRecord* AllocElement(uint8_t kind, uint32_t size) {
    MemPoolRecord* pool = ElementPool();
    if (!pool) return nullptr;
    auto* e = reinterpret_cast<ElementRecord*>(AllocPtrClear(pool, size));
    if (e) e->kind = kind;
    return e;
}

void SetColors(ElementRecord* e, bool frameGiven, uint32_t frameColor, bool fillGiven,
               uint32_t fillColor) {
    // A colour and its flag are set together. Without the flag the colour field is ignored, and
    // the element is drawn in gDefaultColor.
    if (frameGiven) {
        e->flags |= kElementOwnFrameColor;
        e->frameColor = frameColor;
    }
    if (fillGiven) {
        e->flags |= kElementOwnFillColor;
        e->fillColor = fillColor;
    }
}

// Releases what an element holds besides its record.
void ReleaseContent(ElementRecord* e, ImageList* images) {
    // A node owns its two handles, while an image holds a reference in an image list. An image id
    // below 0 means no image, and with no list the reference is left alone.
    if (e->kind == kElementNode) {
        auto* node = ElementAs<NodeElement>(e);
        if (Handle h = node->pinData) MemFree(h);
        if (Handle h = node->pinNumbers) MemFree(h);
        node->pinData = node->pinNumbers = nullptr;
    } else if (e->kind == kElementImage) {
        auto* image = ElementAs<ImageElement>(e);
        if (image->imageId >= 0 && images) ReleaseImageListImage(images, image->imageId);
    }
}

void ElementListFreeProc(LinkListHeader* list, void* item, void*, uint32_t) {
    // The list's owner field holds the image list, so references are released in whichever image
    // list is set at the time an item is freed.
    ReleaseContent(static_cast<ElementRecord*>(item), static_cast<ImageList*>(list->owner));
}

// The count of a polygon as far as `size` bytes of its record hold points.
int32_t HeldPoints(const ElementRecord* e, uint32_t size) {
    // The stored count is limited to what fits: a record of 50 bytes has room for (50 - 38) / 4 =
    // 3 points, so a count of 5 gives 3 and a negative count gives 0.
    if (size < kElementPolyHeadSize) return 0;
    const int32_t count = ElementAs<PolyElement>(e)->pointCount;
    return std::clamp<int32_t>(count, 0, int32_t((size - kElementPolyHeadSize) / 4));
}

// ---- Bounds ----

LRect LineBounds(const ElementRecord* e) {
    // The pen hangs down and right of its position, so the line is first moved back by half the
    // width. For width 3 and a line from h 10 to h 50, the span is 9 to 49, the right edge becomes
    // 52, and the final margin makes it 8 to 53.
    const int32_t p = PenOf(e), h = p / 2;
    const Point a = e->points.point1, b = e->points.point2;
    LRect r = Span(a.v - h, a.h - h, b.v - h, b.h - h);
    r.bottom += p;
    r.right += p;
    // Thin lines get a wider margin: 3 for width 0, 2 for width 1, and 1 from width 2 upwards.
    const int32_t grow = 3 - std::min(p, 2);
    InsetRect32(&r, -grow, -grow);
    return r;
}

LRect NodeBounds(const ElementRecord* e) {
    const Point a = e->points.point1, b = e->points.point2;
    LRect r = Span(a.v, a.h, b.v, b.h);
    // This margin of 2 already holds a bubble of radius 1 or 2, which is why only larger radii are
    // looked at further down.
    InsetRect32(&r, -2, -2);
    r.bottom += 1;
    r.right += 1;
    const auto* node = ElementAs<NodeElement>(e);
    if (e->penWidth == 2) {
        r.top -= 1;
        r.left -= 1;
    } else if (node->bubbleRadius >= 3) {
        Point shortened;
        Rect bubble;
        const int32_t side = CalcNodeBubbleInfo(e, &shortened, &bubble);
        // Growth is across the line only, since the bubble lies within the line's length. With
        // radius 3 the bubble reaches 3 to either side; the margin of 2 and a growth of 2 cover
        // it.
        const int32_t grow = node->bubbleRadius - 1;
        if (side == 1 || side == 3) {
            r.top -= grow;
            r.bottom += grow;
        } else if (side == 2 || side == 4) {
            r.left -= grow;
            r.right += grow;
        }
    }
    return r;
}

// A rectangle-like shape: the rectangle, bottom and right + p, moved by (-h, -h).
LRect FramedBounds(const Rect& rect, int32_t p) {
    // For a rectangle (10, 10, 20, 30) and pen 3, the bottom and right become 23 and 33, and the
    // move by -1 gives (9, 9, 22, 32).
    LRect r = ToLRect(rect);
    r.bottom += p;
    r.right += p;
    OffsetRect32(&r, -(p / 2), -(p / 2));
    return r;
}

// ---- Drawing ----

struct DrawSetup {
    bool setColors;   // DrawElement and EraseElement: colours of their own; RecordElement: none
    VXColor frame;
    VXColor fill;
};

// When RecordElement is drawing, this does nothing and the colours in the setup are never used.
void UseColor(const DrawSetup& s, VXColor color) {
    if (s.setColors) QZSetColor(nullptr, color, false);
}

bool SelectionMeets(const ElementRecord* e) {
    if (!gDrawElmtSelRgn) return false;
    // The test uses the stored bounds, not the shape, so they must be up to date or the selection
    // is missed.
    const LRect bounds = ToLRect(e->bounds);
    return VXRectMeetsRgn(&bounds, gDrawElmtSelRgn);
}

// Paints again, clipped to the selection region, in the selection brush.
template <class Paint>
void PaintSelection(const DrawSetup& s, const ElementRecord* e, Paint paint) {
    VXGrafState* state = VXGetCurrentGrafState();
    if (!state || !SelectionMeets(e)) return;
    // The clip pushed here must be popped after painting, or later drawing would stay limited to
    // the selection.
    VXSectClipRgn(state, gDrawElmtSelRgn, true);
    // The brush stays the current colour on return, so callers set the frame colour again before
    // they draw the outline.
    UseColor(s, kSelectionBrush);
    paint();
    VXPopClip(state);
}

// A rectangle, oval, rounded rectangle or arc: the fill, then the frame.
template <class Shape>
void DrawShape(const DrawSetup& s, const ElementRecord* e, Shape shape) {
    if (e->flags & kElementFilled) {
        // While symbol data is recorded, a comment in the display list marks the next shape as
        // filled and no fill is painted. The outline that follows then carries the geometry.
        if (gGenFlags & kGenSymbolCapture) {
            VXAddDisplayComment(kCommentFilled, nullptr, 0);
        } else {
            UseColor(s, s.fill);
            // Verb 1 paints the inside and verb 0 the outline, here and in the other dispatch
            // calls.
            shape(1);
            PaintSelection(s, e, [&] { shape(1); });
            // In a DXF export a filled shape ends with its fill and gets no outline. DrawPoly
            // differs: it draws both.
            if (gGenFlags & kGenDXFExport) return;
        }
    }
    UseColor(s, s.frame);
    shape(0);
}

void DrawPoly(const DrawSetup& s, ElementRecord* e) {
    // ElementSize is itself worked out from the count, so this is the stored count, or 0 when that
    // is negative and the size therefore 0.
    const int16_t count = int16_t(HeldPoints(e, ElementSize(e)));
    if (count <= 0) return;
    const Point* points = PolyPoints(e);
    if (e->flags & kElementFilled) {
        if (gGenFlags & kGenSymbolCapture) {
            VXAddDisplayComment(kCommentFilled, nullptr, 0);
        } else {
            const int32_t pen = VXGetPenWidth();
            // Outside a DXF export the fill is painted with a pen of 1. The element's own width
            // has to be back before the outline is drawn.
            if (!(gGenFlags & kGenDXFExport)) VXSetPenWidth(1);
            UseColor(s, s.fill);
            VXPolyDispatch(points, count, 1);
            PaintSelection(s, e, [&] { VXPolyDispatch(points, count, 1); });
            VXSetPenWidth(pen);
        }
    }
    UseColor(s, s.frame);
    VXPolyDispatch(points, count, 0);
}

void DrawArrow(const DrawSetup& s, ElementRecord* e) {
    // The end starts as point2 and is replaced only when the head fits. A line too short for its
    // head is thus drawn in full length, without one.
    Point head[4], end = e->points.point2;
    UseColor(s, s.frame);
    if (CalcArrowHead(e, head, &end)) {
        const int32_t pen = VXGetPenWidth();
        VXSetPenWidth(1);
        // The four points close on the tip. The head is outlined with a pen of 1 and then filled,
        // both in the frame colour, so the element's width doesn't thicken it.
        VXPolyDispatch(head, 4, 0);
        VXPolyDispatch(head, 4, 1);
        VXSetPenWidth(pen);
    }
    VXMoveTo(e->points.point1.h, e->points.point1.v);
    VXLineTo(end.h, end.v);
}

void DrawNode(const DrawSetup& s, ElementRecord* e) {
    // The line runs from point2 to point1 so that the pen ends on point1. DrawPinPortMarker draws
    // around the pen position and depends on this.
    Point from = e->points.point2;
    const Point to = e->points.point1;
    if (e->penWidth == 1) {
        Point shortened;
        Rect bubble;
        if (CalcNodeBubbleInfo(e, &shortened, &bubble)) {
            const bool filled = e->flags & kElementFilled;
            UseColor(s, filled ? s.fill : s.frame);
            VXOvalDispatch(&bubble, filled ? 1 : 0);
            // The line starts beyond the bubble, so it doesn't cross the inside of an unfilled
            // one.
            from = shortened;
        }
    }
    // A line of width 2 that runs down or right towards point1 starts one unit nearer to it. While
    // symbol data is recorded, the stored points are used unchanged.
    if (e->penWidth == 2 && !(gGenFlags & kGenSymbolCapture)) {
        const int32_t orientation = Node_Orient(e);
        if (orientation == 4) from.v = int16_t(from.v + 1);
        if (orientation == 1) from.h = int16_t(from.h + 1);
    }
    UseColor(s, s.frame);
    VXMoveTo(from.h, from.v);
    VXLineTo(to.h, to.v);
    // The hiding flag wins when both flags are set.
    if ((gGenFlags & kGenPortMarkers) && !(gGenFlags & kGenHidePortMarkers)) DrawPinPortMarker(e->penWidth, Node_Orient(e));
}

void DrawImage(const DrawSetup& s, ElementRecord* e, ImageList* images) {
    const Rect& r = e->rect;
    // A DXF export gets a box with both diagonals in place of the pixels, and this path never
    // looks the image up.
    if (gGenFlags & kGenDXFExport) {
        const int32_t pen = VXGetPenWidth();
        VXSetPenWidth(1);
        UseColor(s, s.frame);
        VXRectDispatch(&e->bounds, 0);
        VXMoveTo(r.left, r.top);
        VXLineTo(r.right, r.bottom);
        VXMoveTo(r.right, r.top);
        VXLineTo(r.left, r.bottom);
        VXSetPenWidth(pen);
        return;
    }
    const auto* element = ElementAs<ImageElement>(e);
    // The lookup passes false, and no release follows it. Where an element is to keep the image,
    // as in DuplicateElement, true is passed and a release balances it.
    VXPixels* pixels = GetImageFromImageList(images, element->imageId, false);
    if (!pixels) return;
    VXPixels* turned = nullptr;
    if (element->orientation != 0) {
        // The turned image is a separate one that belongs to this function and is destroyed at the
        // end. If it can't be made, nothing is drawn.
        turned = VXTransformPixelImage(pixels, element->orientation);
        if (!turned) return;
        pixels = turned;
    }
    // The size must be taken after the turn, because a quarter turn swaps width and height.
    const Rect source{0, 0, int16_t(pixels->height), int16_t(pixels->width)};
    const Rect dest = e->bounds;
    // The flag stands for a depth of 8. Such an image is drawn as a mask in the frame colour,
    // while other depths keep their own colours.
    const bool oneBit = pixels->depth == 8;
    VXGrafState* state = VXGetCurrentGrafState();
    // Both the fill of a mask and the selection brush change the back colour, so it is kept here
    // and put back at the end.
    const VXColor back = VXGetBackColor();
    int16_t mode = 0;
    if (oneBit) {
        UseColor(s, s.frame);
        if (e->flags & kElementFilled) {
            if (s.setColors) QZSetColor(nullptr, s.fill, true);
            mode = kPixelsMaskOnBack;
        } else {
            // A draw mode already set in the port goes before the plain mask mode. DrawElement
            // clears the filled flag for xor drawing, so a mask drawn that way comes through here.
            mode = state && state->drawMode ? state->drawMode : kPixelsMask;
        }
    }
    VXDrawPixels(pixels, &source, &dest, mode);
    if (state && SelectionMeets(e)) {
        VXSectClipRgn(state, gDrawElmtSelRgn, true);
        // A selected mask is drawn again with the brush as its back colour, which keeps its pixels
        // legible. Other images are overlaid with a patterned rectangle in the brush.
        if (oneBit) {
            if (s.setColors) QZSetColor(nullptr, kSelectionBrush, true);
            VXDrawPixels(pixels, &source, &dest, kPixelsMaskOnBack);
        } else {
            UseColor(s, kSelectionBrush);
            VXSetStockPattern(2);
            const uint8_t previous = VXSetDrawMode(1);
            VXRectDispatch(&dest, 1);
            // The draw mode goes back to what it was, since it may have been set by the caller for
            // the whole element.
            VXSetDrawMode(previous);
        }
        VXPopClip(state);
    }
    if (s.setColors) QZSetColor(nullptr, back, true);
    if (turned) VXDestroyPixelImage(turned);
}

void DrawBody(const DrawSetup& s, ElementRecord* e, ImageList* images) {
    // Three callers share this: drawing, erasing and recording. They set the pen width beforehand,
    // as no case here does. A kind without a case draws nothing.
    switch (e->kind) {
        case kElementLine:
            UseColor(s, s.frame);
            VXMoveTo(e->points.point1.h, e->points.point1.v);
            VXLineTo(e->points.point2.h, e->points.point2.v);
            break;
        case kElementArrow: DrawArrow(s, e); break;
        case kElementRect: DrawShape(s, e, [e](int8_t verb) { VXRectDispatch(&e->rect, verb); }); break;
        case kElementOval: DrawShape(s, e, [e](int8_t verb) { VXOvalDispatch(&e->rect, verb); }); break;
        case kElementRoundRect: {
            const auto* rr = ElementAs<RoundRectElement>(e);
            DrawShape(s, e, [e, rr](int8_t verb) {
                VXRoundRectDispatch(&e->rect, rr->ovalWidth, rr->ovalHeight, verb);
            });
            break;
        }
        case kElementArc: {
            const auto* arc = ElementAs<ArcElement>(e);
            DrawShape(s, e, [e, arc](int8_t verb) {
                VXArcDispatch(&e->rect, arc->startAngle, arc->arcAngle, verb);
            });
            break;
        }
        case kElementPoly: DrawPoly(s, e); break;
        case kElementNode: DrawNode(s, e); break;
        case kElementImage: DrawImage(s, e, images); break;
        default: break;
    }
}

// The colour an element draws its frame (or fill) in.
VXColor ElementColor(const ElementRecord* e, uint16_t ownFlag, uint32_t own) {
    // An element's own colour needs three things at once: its flag, the preference for colour and
    // the colour bit of the flag word. If one is missing, gDefaultColor is used.
    const bool colour = PrefsColorDrawing() && (gGenFlags & kGenColorDrawing);
    return (e->flags & ownFlag) && colour ? own : gDefaultColor;
}

}  // namespace

MemPoolRecord* ElementPool() {
    // The pool is made on first use. If that fails the variable stays null, so the next call tries
    // again.
    if (!gElementPool) gElementPool = CreatePool(kElementPoolPage);
    return gElementPool;
}

// Size of the whole record, with 0 for an unknown kind or a count outside 0 to 0x7FFF. A polygon
// of 3 points takes 38 + 12 = 50 bytes and a node 36 + 20 = 56. Callers must treat 0 as a failure.
uint32_t ElementKindSize(uint8_t kind, int32_t pointCount) {
    if (kind == kElementPoly)
        return pointCount < 0 || pointCount > 0x7FFF ? 0 : kElementPolyHeadSize + 4 * uint32_t(pointCount);
    return KnownKind(kind) ? kElementHeadSize + uint32_t(TailSize(kind)) : 0;
}

// A polygon's size is read from its count, so the record must already be in the machine's byte
// order.
uint32_t ElementSize(const ElementRecord* e) {
    return ElementKindSize(e->kind, e->kind == kElementPoly ? ElementAs<PolyElement>(e)->pointCount : 0);
}

// ---- Element lists ----

LinkListHeader* CreateElementList(ImageList* images) {
    LinkListHeader* list = LLCreate(gGenPool, kElementListItemSize, 0);
    if (!list) return nullptr;
    LLSetFreeProc(list, ElementListFreeProc);
    // The free procedure reads the image list from here, so it must be set before an item of the
    // list is freed.
    list->owner = images;
    return list;
}

ImageList* SetElementListImageList(LinkListHeader* list, ImageList* images) {
    if (!list) return nullptr;
    // Only the pointer changes. Image ids already held by the elements aren't translated, so they
    // must be valid in the new list too.
    return static_cast<ImageList*>(std::exchange(list->owner, images));
}

ImageList* GetElementListImageList(const LinkListHeader* list) {
    return list ? static_cast<ImageList*>(list->owner) : nullptr;
}

void DestroyElementList(LinkListHeader* list) {
    if (list) LLDispose(list, true);
}

void DestroyElement(ElementRecord* e, ImageList* images) {
    if (!e) return;
    // The contents go first, since they are found through the record. Passing no image list frees
    // the record and leaves an image's reference in place.
    ReleaseContent(e, images);
    MemFreePtr(e);
}

// Copies the record byte by byte, then puts right the fields that refer to something outside it:
// the link, a node's handles and an image's id. Null comes back when a step fails, with whatever
// had been copied freed.
ElementRecord* DuplicateElement(const ElementRecord* e, bool copyPinData, ImageList* source,
                                ImageList* destination) {
    if (!e) return nullptr;
    const uint32_t size = ElementSize(e);
    if (size == 0 || !ElementPool()) return nullptr;
    auto* copy = reinterpret_cast<ElementRecord*>(AllocPtrWithData(gElementPool, e, size));
    if (!copy) return nullptr;
    // The copied link still points into the original's list.
    copy->next = nullptr;
    if (copy->kind == kElementNode) {
        auto* node = ElementAs<NodeElement>(copy);
        const auto* original = ElementAs<NodeElement>(e);
        // The copied handles belong to the original. They are cleared before anything can fail, so
        // that destroying a half-made copy can't free them.
        node->pinData = node->pinNumbers = nullptr;
        if (copyPinData) {
            if (original->pinData && !(node->pinData = CloneHandle(nullptr, original->pinData))) {
                // The copy owns no handle yet, so freeing the record is enough.
                MemFreePtr(copy);
                return nullptr;
            }
            if (original->pinNumbers &&
                !(node->pinNumbers = CloneHandle(nullptr, original->pinNumbers))) {
                // The first handle may already be cloned, so the full destroy is needed to free it
                // as well.
                DestroyElement(copy, nullptr);
                return nullptr;
            }
        }
    } else if (copy->kind == kElementImage) {
        auto* image = ElementAs<ImageElement>(copy);
        if (image->imageId >= 0 && source) {
            // The copy needs a reference of its own, as it will release one when it is destroyed.
            // An id that the list doesn't know becomes -1.
            if (!GetImageFromImageList(source, image->imageId, true)) {
                image->imageId = -1;
            } else if (destination && destination != source) {
                // The new reference is moved to the other list, where the image may get another
                // id. If the move fails, the reference is given back to the source and the copy
                // keeps the negative id, meaning no image.
                const int32_t id = TransferImageListReference(source, image->imageId, destination);
                if (id < 0) ReleaseImageListImage(source, image->imageId);
                image->imageId = id;
            }
        }
    }
    return copy;
}

void ByteSwapElementBytes(void* record, uint32_t size) {
    if (size < kElementHeadSize) return;
    auto* e = static_cast<ElementRecord*>(record);
    // The head goes first. The kind is a single byte and reads the same before and after, so it
    // can choose how the tail is swapped.
    ByteSwapTemplate(record, kElementHeadTemplate);
    auto* tail = static_cast<char*>(record) + kElementHeadSize;
    const uint32_t tailBytes = size - kElementHeadSize;
    switch (e->kind) {
        case kElementArrow:
        case kElementRoundRect:
        case kElementArc:
            // Each case checks the tail's length first, so a short record is never swapped past
            // its end.
            if (tailBytes >= 4) ByteSwapWordArray(tail, 4);
            break;
        case kElementPoly:
            if (tailBytes >= 2) {
                // The count must be in the machine's order before HeldPoints reads it. In a record
                // of 50 bytes, a count that becomes 3 lets 12 bytes of points be swapped. This way
                // round, the function serves only for bringing foreign records into the machine's
                // order.
                ByteSwapWord(tail);
                ByteSwapWordArray(tail + 2, 4 * uint32_t(HeldPoints(e, size)));
            }
            break;
        case kElementNode:
            // Only the serial needs swapping. Two single bytes follow it, and the references after
            // them are cleared by the reader.
            if (tailBytes >= 2) ByteSwapWord(tail);
            break;
        case kElementImage:
            if (tailBytes >= 8) ByteSwapTemplate(tail, "LW2");
            break;
        default: break;
    }
}

void ByteSwapElement(ElementRecord* e) {
    if (!e) return;
    const uint32_t held = SizeOfPtr(e);
    // When no size is known for the pointer, the head alone is swapped and the tail stays as it
    // is.
    ByteSwapElementBytes(e, held ? held : kElementHeadSize);
}

// ---- Builders ----

ElementRecord* BuildCommonElement(uint8_t kind, Point point1, Point point2, int16_t penWidth,
                                  int16_t extra1, int16_t extra2, bool filled, bool frameGiven,
                                  uint32_t frameColor, bool fillGiven, uint32_t fillColor,
                                  bool optionalFill) {
    // Only the kinds from line to arc are taken; polygons, nodes and images have tails that need
    // their own builders.
    if (kind < kElementLine || kind > kElementArc) return nullptr;
    ElementRecord* e = AllocElement(kind, ElementKindSize(kind, 0));
    if (!e) return nullptr;
    e->penWidth = int8_t(penWidth);
    if (kind == kElementLine || kind == kElementArrow) {
        // Lines and arrows keep the order of their points, because an arrow's head sits at point2.
        // The other kinds store the rectangle spanned by the points, in whichever order they came.
        e->points = {point1, point2};
    } else {
        VXPt2Rect(point1, point2, &e->rect);
        if (filled) e->flags |= kElementFilled;
        if (optionalFill) e->flags |= kElementOptionalFill;
    }
    // A fill colour given for a line or an arrow is dropped.
    SetColors(e, frameGiven, frameColor, fillGiven && kind >= kElementRect, fillColor);
    if (kind == kElementArrow || kind == kElementRoundRect || kind == kElementArc) {
        // The two values are head length and half-angle, corner width and height, or start and arc
        // angle, depending on the kind. They must be stored before the bounds are worked out,
        // which read them for arrows and arcs.
        auto* words = ElementAs<ArrowElement>(e);  // the three tails share one layout
        words->headLength = extra1;
        words->headAngle = extra2;
    }
    CalcElementBounds(e);
    return e;
}

ElementRecord* BuildPolyElement(int16_t count, Handle points, int16_t penWidth, bool filled,
                                bool frameGiven, uint32_t frameColor, bool fillGiven,
                                uint32_t fillColor, bool optionalFill) {
    if (count < 0) return nullptr;
    const uint32_t bytes = 4 * uint32_t(count);
    // A handle too small for the count is refused, so the copy below can't read past its end. The
    // handle is only read and remains the caller's.
    if (points && SizeOfHandle(points) < bytes) return nullptr;
    ElementRecord* e = AllocElement(kElementPoly, kElementPolyHeadSize + bytes);
    if (!e) return nullptr;
    e->penWidth = int8_t(penWidth);
    ElementAs<PolyElement>(e)->pointCount = count;
    if (filled) e->flags |= kElementFilled;
    if (optionalFill) e->flags |= kElementOptionalFill;
    SetColors(e, frameGiven, frameColor, fillGiven, fillColor);
    // Without a handle the record has `count` points at zero and empty bounds. Whoever fills in
    // the points must call CalcElementBounds afterwards.
    if (points) {
        if (bytes) std::memcpy(PolyPoints(e), *points, bytes);
        CalcElementBounds(e);
    }
    return e;
}

ElementRecord* BuildNodeElement(Point point1, Point point2, int16_t penWidth, uint8_t bubbleRadius,
                                bool filled, uint16_t serial, bool frameGiven, uint32_t frameColor,
                                bool fillGiven, uint32_t fillColor) {
    ElementRecord* e = AllocElement(kElementNode, ElementKindSize(kElementNode, 0));
    if (!e) return nullptr;
    e->penWidth = int8_t(penWidth);
    // Point1 is the connection end and point2 the end at the body. Node_Orient and the bubble both
    // depend on this order.
    e->points = {point1, point2};
    if (filled) e->flags |= kElementFilled;
    SetColors(e, frameGiven, frameColor, fillGiven, fillColor);
    auto* node = ElementAs<NodeElement>(e);
    node->serial = serial;
    node->bubbleRadius = bubbleRadius;
    CalcElementBounds(e);
    return e;
}

ElementRecord* BuildImageElement(ImageList* images, VXPixels* image, uint8_t orientation,
                                 Point topLeft, int16_t width, int16_t height,
                                 int16_t hResolution, int16_t vResolution, bool filled,
                                 bool frameGiven, uint32_t frameColor, bool fillGiven,
                                 uint32_t fillColor) {
    // The builder takes over the image. It ends up in the image list, or is destroyed when there
    // is no record or no list to hold it, so the caller must not destroy it.
    ElementRecord* e = AllocElement(kElementImage, ElementKindSize(kElementImage, 0));
    if (!e) {
        VXDestroyPixelImage(image);
        return nullptr;
    }
    // Odd orientation codes are quarter turns. They swap the image's width and height, and the
    // resolutions with them.
    const bool quarter = orientation & 1;
    if (image) {
        const int16_t across = int16_t(quarter ? image->height : image->width);
        const int16_t down = int16_t(quarter ? image->width : image->height);
        // A negative size is a scale for the image's own pixels: 300 pixels across with width -72
        // and resolution 150 give 300 * 72 / 150 = 144. Without an image there is nothing to
        // scale, and the size is used as given.
        if (width < 0) width = MulDiv16(across, int16_t(-width), quarter ? vResolution : hResolution);
        if (height < 0) height = MulDiv16(down, int16_t(-height), quarter ? hResolution : vResolution);
    }
    e->penWidth = 1;
    // Bottom and right are inclusive here: a height of 10 from top 5 gives bottom 14.
    // CalcElementBounds adds the missing unit, and the image is drawn into those bounds.
    e->rect = {topLeft.v, topLeft.h, int16_t(topLeft.v + height - 1), int16_t(topLeft.h + width - 1)};
    if (filled) e->flags |= kElementFilled;
    SetColors(e, frameGiven, frameColor, fillGiven, fillColor);
    auto* element = ElementAs<ImageElement>(e);
    element->hResolution = hResolution;
    element->vResolution = vResolution;
    element->orientation = orientation;
    // The zeroed record would name image 0, so the value for no image has to be set explicitly.
    element->imageId = -1;
    if (image && images) element->imageId = AddImageToImageList(images, image);
    else VXDestroyPixelImage(image);
    CalcElementBounds(e);
    return e;
}

ElementRecord* BuildElement(ElementParamRecord* param) {
    const uint16_t given = param->flags;
    // These three flags go to the builders as arguments and are removed from the caller's record,
    // so a second build from the same record would not have them. The flags that remain are added
    // to the finished element.
    param->flags &= uint16_t(~(kElementOwnFrameColor | kElementOwnFillColor | kElementOptionalFill));
    const bool frameGiven = given & kElementOwnFrameColor, fillGiven = given & kElementOwnFillColor;
    const bool optionalFill = given & kElementOptionalFill;
    ElementRecord* e = nullptr;
    switch (param->kind) {
        case kElementLine:
        case kElementArrow:
        case kElementRect:
        case kElementOval:
        case kElementRoundRect:
        case kElementArc:
            e = BuildCommonElement(param->kind, param->point1, param->point2, param->penWidth,
                                   param->extra[0], param->extra[1], param->filled, frameGiven,
                                   param->frameColor, fillGiven, param->fillColor, optionalFill);
            break;
        case kElementPoly:
            e = BuildPolyElement(param->pointCount, param->points, param->penWidth, param->filled,
                                 frameGiven, param->frameColor, fillGiven, param->fillColor,
                                 optionalFill);
            break;
        case kElementNode:
            e = BuildNodeElement(param->point1, param->point2, param->penWidth,
                                 uint8_t(param->extra[1] & 0xFF), param->filled,
                                 uint16_t(param->extra[0]), frameGiven, param->frameColor,
                                 fillGiven, param->fillColor);
            break;
        case kElementImage:
            // For an image, point2 isn't a corner: its h is the width and its v the height.
            e = BuildImageElement(param->images, param->image, param->orientation, param->point1,
                                  param->point2.h, param->point2.v, param->hResolution,
                                  param->vResolution, param->filled, frameGiven,
                                  param->frameColor, fillGiven, param->fillColor);
            break;
        case kElementEmptyQuad:
            // Makes a polygon with room for four points, all zero and without bounds.
            e = BuildPolyElement(4, nullptr, param->penWidth, param->filled, frameGiven,
                                 param->frameColor, fillGiven, param->fillColor, optionalFill);
            break;
        default: return nullptr;
    }
    if (e) e->flags |= param->flags;
    // The image builder takes no optional-fill argument; an image keeps the flag all the same
    // (symbol data and the information dialog carry it).
    if (e && optionalFill && e->kind == kElementImage) e->flags |= kElementOptionalFill;
    return e;
}

// ---- Geometry ----

void CalcElementBounds(ElementRecord* e) {
    if (!e) return;
    const int32_t p = PenOf(e);
    LRect r{};
    switch (e->kind) {
        case kElementLine: r = LineBounds(e); break;
        case kElementArrow: {
            r = LineBounds(e);
            Point head[4], end;
            // The two rear corners of the head stick out sideways from the line, so their bounds
            // are added with a margin of 1. The shortened shaft end isn't needed here.
            if (CalcArrowHead(e, head, &end)) {
                Rect hb;
                VXGetPointsBounds(head, 4, &hb);
                LRect grown = ToLRect(hb);
                InsetRect32(&grown, -1, -1);
                Unite(&r, grown);
            }
            break;
        }
        case kElementRect:
        case kElementOval:
        case kElementRoundRect: r = FramedBounds(e->rect, p); break;
        case kElementArc: {
            Rect arc;
            // Uses the part of the oval that the arc covers, not its whole rectangle.
            GetMinimumArcBounds(e, &arc);
            r = FramedBounds(arc, p);
            break;
        }
        case kElementPoly: {
            const int32_t count = HeldPoints(e, ElementSize(e));
            if (count == 0) {
                // A polygon without points gets empty rectangles and returns early, without the
                // notice sent for the other kinds.
                VXSetEmptyRect(&e->rect);
                VXSetEmptyRect(&e->bounds);
                return;
            }
            // A polygon's rectangle isn't given by the caller but derived from its points, so it
            // has to be renewed whenever they change.
            VXGetPointsBounds(PolyPoints(e), count, &e->rect);
            r = FramedBounds(e->rect, p);
            break;
        }
        case kElementNode: r = NodeBounds(e); break;
        case kElementImage:
            r = ToLRect(e->rect);
            r.bottom += 1;
            r.right += 1;
            break;
        default: return;
    }
    // The notice takes the old and the new bounds, so it must come before the old ones are
    // overwritten.
    NoteSheetItemBounds(e->bounds, ToRect(r));
    e->bounds = ToRect(r);
}

void OffsetElement(ElementRecord* e, Point offset) {
    if (!e) return;
    // The two end points of lines, arrows and nodes share their storage with the rectangle, so
    // this moves them too. A polygon's points lie in the tail and are moved separately below.
    VXOffsetRect(&e->rect, offset.h, offset.v);
    VXOffsetRect(&e->bounds, offset.h, offset.v);
    if (offset.h || offset.v) NoteSheetItemPlaces();
    if (e->kind == kElementPoly)
        VXOffsetPoints(PolyPoints(e), HeldPoints(e, ElementSize(e)), offset.h, offset.v);
}

void OffsetElementList(LinkListHeader* list, Point offset) {
    for (auto* e = static_cast<ElementRecord*>(LLFirst(list)); e; e = e->next) OffsetElement(e, offset);
}

void GetMinimumArcBounds(const ElementRecord* arc, Rect* out) {
    const Rect& d = arc->rect;
    const Point centre{int16_t((d.top + d.bottom) / 2), int16_t((d.left + d.right) / 2)};
    // The radii reach one unit past the edge: a rectangle (0, 0, 20, 40) has its centre at (10,
    // 20) and radii 11 and 21.
    const int16_t vRadius = int16_t(d.bottom - centre.v + 1), hRadius = int16_t(d.right - centre.h + 1);
    const auto* a = ElementAs<ArcElement>(arc);
    // A negative sweep covers the same arc as the positive one that ends where it starts.
    int32_t start = a->startAngle, sweep = a->arcAngle;
    if (sweep < 0) {
        // A start of 90 with a sweep of -30 becomes a start of 60 with a sweep of 30.
        start += sweep;
        sweep = -sweep;
    }
    sweep = std::min(sweep, 360);
    // The walk below needs a start that isn't negative. Division rounds towards zero, so -30 would
    // lead straight to 90 and skip the extreme at 0.
    start = NormalizeRotationDegrees(start);
    const int32_t end = start + sweep;
    const bool filled = arc->flags & kElementFilled;
    auto pointAt = [&](int32_t degrees) {
        Point p;
        GetRadiusPoint(centre, hRadius, vRadius, degrees, &p);
        return p;
    };
    Point previous = pointAt(start);
    LRect r = Span(previous.v, previous.h, previous.v, previous.h);
    // A filled arc is a wedge, so its bounds must include the centre.
    if (filled) Unite(&r, Span(previous.v, previous.h, centre.v, centre.h));
    for (int32_t angle = start; angle != end;) {
        // An oval's outermost points lie at multiples of 90 degrees, so it is enough to visit
        // those and both ends. A start of 30 with a sweep of 100 visits 30, 90 and 130. With a
        // sweep of 0 the loop doesn't run and the start point alone counts.
        const int32_t next = (angle / 90 + 1) * 90;
        angle = next < end ? next : end;
        const Point p = pointAt(angle);
        Unite(&r, Span(previous.v, previous.h, p.v, p.h));
        if (filled) Unite(&r, Span(p.v, p.h, centre.v, centre.h));
        previous = p;
    }
    *out = ToRect(r);
}

bool CalcArrowHead(const ElementRecord* arrow, Point head[4], Point* shaftEnd) {
    const auto* a = ElementAs<ArrowElement>(arrow);
    const int16_t h = int16_t(PenOf(arrow) / 2);
    // Both ends are moved back by half the pen width, as in LineBounds, which puts the head in the
    // middle of a thick line.
    const Point tail{int16_t(arrow->points.point1.v - h), int16_t(arrow->points.point1.h - h)};
    const Point tip{int16_t(arrow->points.point2.v - h), int16_t(arrow->points.point2.h - h)};
    const int32_t length = a->headLength;
    // A head longer than the line is refused, and so is a length of 0 or less. The outputs are
    // then left untouched, so callers must check the result or preset them.
    if (CalcLineLength(tail, tip) < length || length <= 0) return false;
    // Measured from the tip back to the tail, so that the two corners at plus and minus the
    // half-angle lie behind the tip.
    const int32_t angle = CalcLineAngle(tip, tail);
    head[0] = head[3] = tip;
    GetRadiusPoint(tip, int16_t(length), int16_t(length), angle - a->headAngle, &head[1]);
    GetRadiusPoint(tip, int16_t(length), int16_t(length), angle + a->headAngle, &head[2]);
    // The shaft ends about two thirds of the head's length behind the tip, so a thick line doesn't
    // show beyond the point. The division comes first: a length of 10 gives 2 * 3 = 6.
    const int16_t shaft = int16_t(2 * (length / 3));
    if (shaftEnd) GetRadiusPoint(tip, shaft, shaft, angle, shaftEnd);
    return true;
}

int32_t CalcNodeBubbleInfo(const ElementRecord* node, Point* newPoint2, Rect* bubble) {
    const Point p1 = node->points.point1, p2 = node->points.point2;
    const int32_t r = ElementAs<NodeElement>(node)->bubbleRadius;
    // Exactly one coordinate must differ. Slanted lines and lines of no length get no bubble, and
    // neither does a radius of 0.
    if (r == 0 || (p1.v == p2.v) == (p1.h == p2.h)) return 0;
    // The bubble is 2r wide and begins one unit from point2. With r = 3, point2 at h 20 and point1
    // at h 40, it covers 21 to 27 and the line starts at 27.
    const int32_t d = 2 * r + 1;
    int32_t side, v = p2.v, h = p2.h, top, left;
    if (p1.v == p2.v) {
        side = p1.h > p2.h ? 1 : 3;
        h = side == 1 ? p2.h + d : p2.h - d;
        left = side == 1 ? p2.h + 1 : h;
        top = p2.v - r;
        // More than 3 units of line must be left beyond the bubble. In the example above, 27 + 3 =
        // 30 is below 40 and the bubble is drawn; with point1 at h 30 it would be left out. The
        // outputs are then not written.
        if (side == 1 ? !(h + 3 < p1.h) : !(h - 3 > p1.h)) return 0;
    } else {
        side = p1.v < p2.v ? 2 : 4;
        v = side == 2 ? p2.v - d : p2.v + d;
        top = side == 2 ? v : p2.v + 1;
        left = p2.h - r;
        if (side == 2 ? !(v - 3 > p1.v) : !(v + 3 < p1.v)) return 0;
    }
    *newPoint2 = {int16_t(v), int16_t(h)};
    *bubble = ToRect({top, left, top + 2 * r, left + 2 * r});
    // The side says where point1 lies from point2: 1 right, 2 above, 3 left, 4 below. Node_Orient
    // gives the same codes for such lines.
    return side;
}

int32_t Node_Orient(const ElementRecord* node) { return PinLineOrient(node->points.point1, node->points.point2); }

int32_t PinLineOrient(Point connection, Point body) {
    // The vertical position counts only when both h are equal. A slanted line is judged left or
    // right by its h alone, and two equal points give 4.
    if (connection.h == body.h) return connection.v >= body.v ? 4 : 2;
    return connection.h < body.h ? 3 : 1;
}

bool IsPolyClosed(const ElementRecord* e) {
    if (!e || e->kind != kElementPoly) return false;
    const int32_t count = HeldPoints(e, ElementSize(e));
    // Closing takes an explicit last point equal to the first, so a single point doesn't count as
    // closed.
    if (count < 2) return false;
    const Point* p = PolyPoints(e);
    return p[0].v == p[count - 1].v && p[0].h == p[count - 1].h;
}

void GetDefaultArrow(int16_t penWidth, int16_t* length, int16_t* halfAngle) {
    // One row for each pen width from 1 to 3, length then half-angle. Heads get longer and
    // narrower as the pen grows. Other widths, 0 and below included, get 26 and 17.
    static const int16_t kTable[3][2] = {{10, 23}, {13, 21}, {19, 19}};
    const bool listed = penWidth >= 1 && penWidth <= 3;
    *length = listed ? kTable[penWidth - 1][0] : 26;
    *halfAngle = listed ? kTable[penWidth - 1][1] : 17;
}

int16_t CalcLineAngle(Point a, Point b) {
    // The square around `a` just reaches `b`, so both axes have the same scale and the angle isn't
    // stretched. For a = (10, 10) and b = (13, 50), m is 40 and the square is (-30, -30, 50, 50).
    const int32_t m = std::max(std::abs(b.v - a.v), std::abs(b.h - a.h));
    const Rect square = ToRect({a.v - m, a.h - m, a.v + m, a.h + m});
    return AngleFromPoint(&square, b);
}

int32_t CalcLineLength(Point a, Point b) {
    // Worked in doubles because the squares of 16-bit distances can exceed 32 bits. The result is
    // rounded to the nearest whole number: steps of 1 and 1 give 1.41 and so 1.
    const double dv = double(b.v) - a.v, dh = double(b.h) - a.h;
    return int32_t(std::floor(std::sqrt(dv * dv + dh * dh) + 0.5));
}

int16_t CalcModiferBoxSize(const WindowGeometry* window) {
    Point size{7, 7};
    PointsFromScale(window, &size, 1);
    // A box that would come out larger than 100 is reported as 0, and one smaller than 3 as 2.
    // Sizes from 3 to 100 are returned as they are.
    if (size.h > 100) return 0;
    return size.h < 3 ? 2 : size.h;
}

// ---- Drawing ----

const VXGrafProcsRecord* SetCenterLineProcs(VXGrafState* window) {
    // The table is built once and lives as long as the program, because the port keeps a pointer
    // to it after this function returns.
    static VXGrafProcsRecord centre = [] {
        VXGrafProcsRecord table;
        VXSetCenterGrafProcs(&table);
        return table;
    }();
    if (!window) return nullptr;
    // The former procedures are returned and must go back through RestoreGrafProcs. They may be
    // null, which is restored like any other value.
    return std::exchange(window->grafProcs, &centre);
}

void RestoreGrafProcs(VXGrafState* window, const VXGrafProcsRecord* procs) {
    if (window) window->grafProcs = procs;
}

void DrawElement(ElementRecord* e, ImageList* images, bool withoutFill, bool xorMode) {
    VXGrafState* state = VXGetCurrentGrafState();
    if (!e || !state) return;
    VXPenNormal();
    uint8_t previousMode = 0;
    if (xorMode) {
        previousMode = VXSetDrawMode(2);
        // Xor drawing is outline only.
        withoutFill = true;
    }
    // A DXF export keeps the procedures already installed in the port.
    const bool centred = !(gGenFlags & kGenDXFExport);
    const VXGrafProcsRecord* procs = centred ? SetCenterLineProcs(state) : nullptr;
    // The order matters: the fore colour is set by kind and read back into gDefaultColor, and only
    // then can ElementColor fall back to it.
    Set_Fore_Color(e->kind == kElementNode ? kColorIndexPins : kColorIndexGraphics);
    gDefaultColor = VXGetForeColor();
    const uint16_t flags = e->flags;
    if ((gGenFlags & kGenOptionalFillsOff) && (flags & kElementOptionalFill)) withoutFill = true;
    // The drawing code looks at the element's own flag, so it is cleared for the time of the
    // drawing and restored below. This is why the element can't be const.
    if (withoutFill) e->flags &= uint16_t(~kElementFilled);
    VXSetPenWidth(e->penWidth);
    const DrawSetup setup{true, ElementColor(e, kElementOwnFrameColor, e->frameColor),
                          ElementColor(e, kElementOwnFillColor, e->fillColor)};
    DrawBody(setup, e, images);
    e->flags = flags;
    if (centred) RestoreGrafProcs(state, procs);
    if (xorMode) VXSetDrawMode(previousMode);
}

void EraseElement(ElementRecord* e) {
    VXGrafState* state = VXGetCurrentGrafState();
    if (!e || !state) return;
    const VXGrafProcsRecord* procs = SetCenterLineProcs(state);
    VXPenNormal();
    // The erase colour is the background entry. It becomes gDefaultColor and serves for both frame
    // and fill.
    Set_Fore_Color(kColorIndexBackground);
    gDefaultColor = VXGetForeColor();
    const uint16_t flags = e->flags;
    e->flags &= uint16_t(~(kElementOwnFrameColor | kElementOwnFillColor));
    if (e->kind == kElementImage) {
        // An image is erased by painting over its rectangle, so no image list is needed, and
        // DrawBody gets a null one for the other kinds.
        VXRectDispatch(&e->rect, 1);
    } else {
        VXSetPenWidth(e->penWidth);
        const DrawSetup setup{true, gDefaultColor, gDefaultColor};
        DrawBody(setup, e, nullptr);
    }
    e->flags = flags;
    RestoreGrafProcs(state, procs);
}

void DrawArcAngle(const ElementRecord* arc, int32_t angle) {
    if (!arc) return;
    Rect around = arc->rect;
    // The label sits on an oval 13 units outside the arc's rectangle, at the given angle.
    VXInsetRect(&around, -13, -13);
    const Point centre{int16_t((around.top + around.bottom) / 2), int16_t((around.left + around.right) / 2)};
    Point at{};
    GetRadiusPoint(centre, int16_t((around.right - around.left) / 2), int16_t((around.bottom - around.top) / 2),
                   angle, &at);
    char text[16];
    // The longest int takes 11 characters, the degree sign 2 bytes and the end 1, so 14 of the 16
    // bytes are enough. The length below counts bytes, not characters.
    std::snprintf(text, sizeof text, "%d%s", int(angle), "\xC2\xB0");
    const auto length = int32_t(std::strlen(text));
    if (DefaultTextStyle()) VXSetTextStyle(DefaultTextStyle());
    Set_Fore_Color(kColorIndexGraphics);
    const auto width = int32_t(VXMeasureTextBytes(text, length, kEncodingUTF8, false));
    // Centres the text across the point and puts its baseline 4 units lower.
    VXMoveTo(at.h - width / 2, at.v + 4);
    VXDrawTextWithEncoding(text, length, kEncodingUTF8);
}

void DrawPinPortMarker(int32_t penWidth, int32_t orientation) {
    if (penWidth == 1) {
        Point pen;
        // The marker is drawn around the current pen position, so the caller must leave the pen on
        // the connection end.
        VXGetPenPosition(&pen);
        Point diamond[5] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {2, 0}};
        // The polygon call takes absolute coordinates, so the offsets, given as v then h, are
        // moved to the pen position. This form is the same for every orientation.
        for (Point& p : diamond) p = {int16_t(p.v + pen.v), int16_t(p.h + pen.h)};
        VXPolyDispatch(diamond, 5, 0);
        return;
    }
    // Relative (dh, dv) steps: a move, then a line, four times.
    static const int8_t kOdd[8][2] = {{-1, -3}, {-2, 2}, {0, 1}, {2, 2},
                                      {1, 0},   {2, -2}, {0, -1}, {-2, -2}};
    static const int8_t kEven[8][2] = {{-3, 0}, {2, 2}, {1, 0},  {2, -2},
                                       {0, -1}, {-2, -2}, {-1, 0}, {-2, 2}};
    // Odd orientations are horizontal pins and even ones vertical. The two tables draw diamonds
    // that are longer across the pin.
    const auto& steps = (orientation & 1) ? kOdd : kEven;
    const int32_t pen = VXGetPenWidth();
    VXSetPenWidth(1);
    for (int i = 0; i < 8; i += 2) {
        // Each step starts where the last one ended, so a changed pair shifts all that follow. In
        // kOdd the first side runs from (-1, -3) to (-3, -1), and the next begins at (-3, 0).
        VXMove(steps[i][0], steps[i][1]);
        VXLine(steps[i + 1][0], steps[i + 1][1]);
    }
    VXSetPenWidth(pen);
}

void RecordElement(ElementRecord* e, ImageList* images) {
    if (!e || !VXGetCurrentGrafState()) return;
    VXSetPenWidth(e->penWidth);
    // The colours are placeholders, since UseColor skips them when the first member is false.
    // Apart from the pen width, the port's settings are left as the caller made them.
    const DrawSetup setup{false, 0, 0};
    DrawBody(setup, e, images);
}

// ---- Stored form ----

OSStatus WriteStoredElement(StreamRecord* stream, const ElementRecord* e) {
    const uint32_t size = ElementSize(e);
    // Refused before a byte is written, so a bad element leaves the stream as it was.
    if (size == 0) return status::kParamErr;
    if (OSStatus status = StreamWriteLong(stream, size - kElementHeadSize)) return status;
    uint8_t node[sizeof(NodeElement)];
    const void* bytes = e;
    if (e->kind == kElementNode) {
        // The references are zeroed in a copy, so the element keeps its handles while no memory
        // address reaches the stream.
        std::memcpy(node, e, sizeof node);
        std::memset(node + offsetof(NodeElement, pinData), 0, 2 * sizeof(Handle));
        bytes = node;
    }
    // The link at the start of the record isn't stored. A node writes 56 - 8 = 48 bytes: 28 of
    // head and 20 of tail.
    return StreamWrite(stream, static_cast<const char*>(bytes) + sizeof(void*),
                       int32_t(size - sizeof(void*)));
}

OSStatus ReadStoredElement(StreamRecord* stream, int32_t storedHeadLength, int32_t tailLength,
                           bool swap, ImageList* images, ElementRecord** element) {
    *element = nullptr;
    if (storedHeadLength < 0 || tailLength < 0) return status::kUnknownFileKind;
    const int32_t left = GetStreamEnd(stream) - GetStreamPosition(stream);
    // The sum is made in 64 bits, so two large lengths can't overflow and pass the test.
    if (int64_t(storedHeadLength) + tailLength > left) return status::kEndOfFile;
    // The head, as far as it was stored; a longer head's extra bytes are skipped.
    uint8_t head[kElementHeadSize] = {};
    // At most 28 bytes are kept. A shorter stored head leaves the fields it lacks at zero.
    const int32_t headBytes = std::min<int32_t>(storedHeadLength, kElementHeadSize - 8);
    int32_t count = headBytes;
    if (OSStatus status = StreamRead(stream, head + 8, &count)) return status;
    count = storedHeadLength - headBytes;
    if (count > 0)
        if (OSStatus status = StreamRead(stream, nullptr, &count)) return status;
    const uint8_t kind = head[offsetof(ElementRecord, kind)];  // a byte: the same in either order
    if (!KnownKind(kind)) {
        count = tailLength;
        // An element of an unknown kind is skipped, and success can be returned with no element.
        // Callers must test the pointer as well as the status.
        return StreamRead(stream, nullptr, &count);
    }
    // A polygon needs at least its count here; whether its points are all there is checked once
    // the count has been read.
    const int32_t needed = kind == kElementPoly ? 2 : kind == kElementNode ? kNodeStoredMinimum
                                                                           : TailSize(kind);
    if (tailLength < needed) return status::kUnknownFileKind;
    // The record always has the full tail of its kind. A node stored with a tail of 12 bytes still
    // gets 20, and the rest stays zero.
    const uint32_t size = kElementHeadSize + uint32_t(std::max(tailLength, TailSize(kind)));
    ElementRecord* e = AllocElement(kind, size);
    if (!e) return status::kOutOfMemory;
    std::memcpy(reinterpret_cast<char*>(e) + 8, head + 8, kElementHeadSize - 8);
    count = tailLength;
    if (OSStatus status = StreamRead(stream, reinterpret_cast<char*>(e) + kElementHeadSize, &count)) {
        // Only the record is freed. DestroyElement would take whatever bytes were read into a
        // node's reference fields for handles.
        MemFreePtr(e);
        return status;
    }
    e->next = nullptr;
    // Swapping covers the stored bytes only, and must come before the count and the image id are
    // read below.
    if (swap) ByteSwapElementBytes(e, kElementHeadSize + uint32_t(tailLength));
    if (kind == kElementPoly) {
        const int32_t n = ElementAs<PolyElement>(e)->pointCount;
        // A count of 3 needs a tail of at least 14 bytes. With this checked, later code can rely
        // on the count when it walks the points.
        if (n < 0 || int64_t(n) * 4 + 2 > tailLength) {
            MemFreePtr(e);
            return status::kUnknownFileKind;
        }
    } else if (kind == kElementNode) {
        auto* node = ElementAs<NodeElement>(e);
        node->pinData = node->pinNumbers = nullptr;
    } else if (kind == kElementImage && images) {
        auto* image = ElementAs<ImageElement>(e);
        // The element takes a reference in the image list, which is released when it is destroyed.
        // An id that isn't in the list becomes -1.
        if (image->imageId < 0 || !GetImageFromImageList(images, image->imageId, true))
            image->imageId = -1;
    }
    CalcElementBounds(e);
    *element = e;
    return status::kNoErr;
}

}  // namespace plexa
