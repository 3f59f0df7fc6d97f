// Fixed-point geometry: points, rectangles, window scaling, transformation codes, rotations
// and line geometry.
#include "foundation/geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace plexa {

namespace {

// Does the arithmetic on points and rectangles in 16 and 32 bits: conversion from doubles, window
// scaling by 24-bit fixed-point factors, quarter turns and mirrors, free rotations and line
// crossings. Many steps work in a wider type and then clamp the result, while some of the 16-bit
// functions wrap instead. The window scaling functions ask ActiveFactors first and leave their
// values alone when it returns false. Points hold v before h and v grows downwards, which fixes
// the signs in the rotation code. Nothing is stored here; pane bounds and screen positions come
// through hooks.
int16_t Clamp16(int64_t x) { return int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)); }
int32_t Clamp32(int64_t x) { return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); }

// Casting a double that does not fit in int32_t is undefined, so NaN becomes 0 and values past
// either end become that end before the cast.
int32_t ClampDouble(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(x);
}

// Quarter turns and mirror of a transformation code applied to {v, h}.
template <typename T>
void TransformOne(int32_t code, T& v, T& h) {
    // Taken in 64 bits so that negating the smallest 32-bit value is defined. The turn comes first
    // and the mirror then flips the new h: {v 2, h 3} becomes {3, -2} under code 1 and {3, 2}
    // under code 5.
    int64_t nv = v, nh = h;
    switch (code & 3) {
        case 1: nv = h; nh = -int64_t(v); break;
        case 2: nv = -int64_t(v); nh = -int64_t(h); break;
        case 3: nv = -int64_t(h); nh = v; break;
        default: break;
    }
    if (code & 4) nh = -nh;
    v = T(nv);  // wraps for the one value whose negation does not fit
    h = T(nh);
}

// Corners of a rectangle through the code, reordered, then adjusted to cover the same pixels.
template <typename R, typename T>
void TransformGrafRect(int32_t code, R* r) {
    // Two opposite corners are enough because quarter turns keep the sides parallel to the axes.
    // The turn may swap which corner is top left, hence the min and max afterwards.
    T v1 = r->top, h1 = r->left, v2 = r->bottom, h2 = r->right;
    TransformOne(code, v1, h1);
    TransformOne(code, v2, h2);
    r->top = std::min(v1, v2);
    r->bottom = std::max(v1, v2);
    r->left = std::min(h1, h2);
    r->right = std::max(h1, h2);
}

// Bottom and right lie one past the last pixel, so negating edges is not the same as negating
// pixels. Pixels 0 to 9 become -9 to 0, but the edges 0 and 10 become -10 and 0, which covers -10
// to -1. Adding 1 to both edges gives -9 and 1, the right pixels. Turns 2 and 3 are the ones that
// negate v.
template <typename R>
void AdjustTransformedGrafRect(int32_t code, R* r) {
    int32_t turn = code & 3;
    bool mirror = (code & 4) != 0;
    if (turn == 2 || turn == 3) {
        r->top += 1;
        r->bottom += 1;
    }
    // Turns 1 and 2 negate h and the mirror negates it once more, so the shift is due only when
    // exactly one of the two applies.
    if ((turn == 1 || turn == 2) != mirror) {
        r->left += 1;
        r->right += 1;
    }
}

// The factors to scale with, or false when the window does no scaling.
bool ActiveFactors(const WindowGeometry* w, int32_t* fv, int32_t* fh, bool* anyFixed = nullptr) {
    if (!w || !(w->flags & kWindowFlagScaled)) return false;
    // Panes 0 and 2 do not scale vertically, panes 1 and 2 not horizontally. Pane 2 therefore
    // scales on neither axis and counts as no scaling at all; the others get a factor of one on
    // their fixed axis. The output values are not written on a false return.
    bool fixedV = w->pane == 0 || w->pane == 2;
    bool fixedH = w->pane == 1 || w->pane == 2;
    if (fixedV && fixedH) return false;
    *fv = fixedV ? kFixed24One : w->scaleV;
    *fh = fixedH ? kFixed24One : w->scaleH;
    if (anyFixed) *anyFixed = fixedV || fixedH;
    return true;
}

// Steps of the no-empty scaling on one axis, in 32 bits.
void NoEmptyAxis(int32_t& lo, int32_t& hi, int32_t factor, int32_t added) {
    // Scales the first and the last pixel instead of the two edges, then puts `added` back on. At
    // half size with `added` 0, the span 4 to 5 gives 2 and 2 and is widened to 2 to 3; without
    // that, thin shapes would vanish when zoomed out.
    int32_t nlo = MulShift24(lo, factor);
    int32_t nhi = int32_t(int64_t(MulShift24(hi - 1, factor)) + added);
    if (factor <= 0xFFFFFF && nhi == nlo) nhi = nlo + 1;
    lo = nlo;
    hi = nhi;
}

template <typename R>
void RectNoEmptyScale(const WindowGeometry* w, R* r) {
    int32_t fv, fh;
    bool anyFixed = false;
    if (!ActiveFactors(w, &fv, &fh, &anyFixed)) return;
    // NoEmptyAxis takes hi - 1 as a pixel of the rectangle, which an empty one does not have, so
    // empty rectangles stay as they are.
    if (RectIsEmpty(*r)) return;
    int32_t top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    NoEmptyAxis(top, bottom, fv, anyFixed ? 1 : w->wholeScaleV);
    NoEmptyAxis(left, right, fh, anyFixed ? 1 : w->wholeScaleH);
    // The member size tells Rect from LRect; only the 16-bit form needs its results clamped.
    if constexpr (sizeof(r->top) == 2) {
        r->top = Clamp16(top);
        r->left = Clamp16(left);
        r->bottom = Clamp16(bottom);
        r->right = Clamp16(right);
    } else {
        r->top = top;
        r->left = left;
        r->bottom = bottom;
        r->right = right;
    }
}

double TenthsToRadians(int32_t tenths) { return double(tenths) / kTenthsPerRadian; }

// The remainder in C++ has the sign of the dividend: -900 stays -900 after the first step and is
// then brought to 2700.
int32_t Mod3600(int64_t a) {
    a %= 3600;
    return int32_t(a < 0 ? a + 3600 : a);
}

}  // namespace

// Rounding and conversions.

int32_t RoundToInt32(double x) { return ClampDouble(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

int32_t TruncToInt32(double x) { return ClampDouble(std::trunc(x)); }

// Multiplies by a factor with 24 fraction bits. Working on magnitudes makes the rounding
// symmetric: at half size 3 gives 2 and -3 gives -2, where shifting a negative product would round
// the other way. The values are widened before llabs because the magnitude of INT32_MIN does not
// fit in 32 bits. A quotient too large for 32 bits keeps its low 32.
int32_t MulShift24(int32_t a, int32_t b) {
    bool negative = (a < 0) != (b < 0);
    uint64_t ma = uint64_t(std::llabs(int64_t(a)));
    uint64_t mb = uint64_t(std::llabs(int64_t(b)));
    uint64_t q = (ma * mb + 0x800000) >> 24;
    return negative ? int32_t(uint32_t(0) - uint32_t(q)) : int32_t(uint32_t(q));
}

// Brings an angle into 0 to 359, so -90 becomes 270.
int16_t NormalizeRotationDegrees(int32_t angle) {
    int32_t a = angle % 360;
    return int16_t(a < 0 ? a + 360 : a);
}

LRect* RCTtoLRCT(const Rect* r, LRect* out) { return Rect16To32(r, out); }

XRect* LRCTtoXRCT(const LRect* r, XRect* out) {
    out->x = r->left;
    out->y = r->top;
    // Subtracted as doubles because the difference of two 32-bit edges may need 33 bits. A
    // rectangle with its edges inverted keeps its origin and gets size 0.
    out->width = std::max(0.0, double(r->right) - double(r->left));
    out->height = std::max(0.0, double(r->bottom) - double(r->top));
    return out;
}

XRect* RCTtoXRCT(const Rect* r, XRect* out) {
    LRect l;
    return LRCTtoXRCT(Rect16To32(r, &l), out);
}

LRect* XRCTtoLRCT(const XRect* r, LRect* out) {
    out->left = TruncToInt32(r->x);
    out->top = TruncToInt32(r->y);
    // The far edge is truncated as a position, not built from a truncated width: x 0.6 and width
    // 1.6 give left 0 and right 2.
    out->right = TruncToInt32(r->x + r->width);
    out->bottom = TruncToInt32(r->y + r->height);
    return out;
}

Rect* XRCTtoRCT(const XRect* r, Rect* out) {
    LRect l;
    return Rect32To16(XRCTtoLRCT(r, &l), out);
}

// Changes y from a top edge measured downwards to a bottom edge measured upwards in an area of the
// given height. With y 10, height 20 and an area of 100, the old bottom edge 30 is returned and y
// becomes 70. The edge is truncated to a whole number first.
int32_t XRCTtoCart(XRect* r, double height) {
    int32_t old = TruncToInt32(r->y + r->height);
    r->y = height - old;
    return old;
}

// Points and rectangles.

void VXSetPt(Point* p, int16_t h, int16_t v) {
    p->v = v;
    p->h = h;
}

void VXSetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    r->top = top;
    r->left = left;
    r->bottom = bottom;
    r->right = right;
}

// The sum is cut to 16 bits, so it wraps past the ends of the range; nothing is clamped here.
void VXAddPt(Point* out, Point a, Point b) {
    out->v = int16_t(a.v + b.v);
    out->h = int16_t(a.h + b.h);
}

void VXDiffPt(Point* out, Point a, Point b) {
    out->v = int16_t(a.v - b.v);
    out->h = int16_t(a.h - b.h);
}

void VXLAddPt(_LPNT* out, const _LPNT* a, const _LPNT* b) {
    out->v = a->v + b->v;
    out->h = a->h + b->h;
}

void VXLDiffPt(_LPNT* out, const _LPNT* a, const _LPNT* b) {
    out->v = a->v - b->v;
    out->h = a->h - b->h;
}

void VXOffsetRect(Rect* r, int16_t dh, int16_t dv) {
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
}

// Negative distances enlarge the rectangle. The edges may pass each other: 0 to 10 inset by 6
// becomes 6 to 4.
void VXInsetRect(Rect* r, int16_t dh, int16_t dv) {
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom - dv);
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right - dh);
}

void VXOffsetPoints(Point* points, int32_t count, int16_t dh, int16_t dv) {
    if (dh == 0 && dv == 0) return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = int16_t(points[i].v + dv);
        points[i].h = int16_t(points[i].h + dh);
    }
}

void VXMoveRectTo(Rect* r, int16_t h, int16_t v) {
    // Bottom and right go first because they need the old top and left to keep the size.
    r->bottom = int16_t(r->bottom - r->top + v);
    r->right = int16_t(r->right - r->left + h);
    r->top = v;
    r->left = h;
}

void VXLMoveRectTo(LRect* r, int32_t h, int32_t v) {
    // In 64 bits: the empty start value's size does not fit in 32.
    r->bottom = int32_t(int64_t(r->bottom) - r->top + v);
    r->right = int32_t(int64_t(r->right) - r->left + h);
    r->top = v;
    r->left = h;
}

// The edges are inside out so that this value can start a running union: min(32767, 10) gives 10
// and max(-32767, 20) gives 20, just the edges of the first rectangle added.
void VXSetEmptyRect(Rect* r) { *r = Rect{32767, 32767, -32767, -32767}; }

void VXLSetEmptyRect(LRect* r) { *r = LRect{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF}; }

bool VXEmptyRect(const Rect* r) { return RectIsEmpty(*r); }

bool VXEqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

void VXUnionRect(const Rect* a, const Rect* b, Rect* out) {
    // Built in a local, so `out` may be one of the inputs. Empty inputs are not skipped: an
    // all-zero rectangle pulls the union to the origin.
    Rect u;
    u.top = std::min(a->top, b->top);
    u.left = std::min(a->left, b->left);
    u.bottom = std::max(a->bottom, b->bottom);
    u.right = std::max(a->right, b->right);
    *out = u;
}

bool VXSectRect(const Rect* a, const Rect* b, Rect* out) {
    Rect s;
    s.top = std::max(a->top, b->top);
    s.left = std::max(a->left, b->left);
    s.bottom = std::min(a->bottom, b->bottom);
    s.right = std::min(a->right, b->right);
    *out = s;
    return s.right > s.left && s.bottom > s.top;
}

// The top and left edges belong to the rectangle, the bottom and right ones do not, so of two
// neighbours sharing an edge only one claims a point on it.
bool VXPtInRect(Point p, const Rect* r) {
    return r->top <= p.v && p.v < r->bottom && r->left <= p.h && p.h < r->right;
}

bool VXRectsOverlap(const Rect* a, const Rect* b) {
    return a->right > b->left && b->right > a->left && a->bottom > b->top && b->bottom > a->top;
}

bool VXLRectsOverlap(const LRect* a, const LRect* b) {
    return a->right > b->left && b->right > a->left && a->bottom > b->top && b->bottom > a->top;
}

void VXPt2Rect(Point a, Point b, Rect* out) {
    out->top = std::min(a.v, b.v);
    out->left = std::min(a.h, b.h);
    out->bottom = std::max(a.v, b.v);
    out->right = std::max(a.h, b.h);
}

// An axis that is not asked for keeps its coordinate, and the size never changes. A width of 30 in
// 0 to 100 starts at 35; a rectangle larger than `within` sticks out on both sides.
void CenterRect16(Rect* r, const Rect* within, bool horizontally, bool vertically) {
    int32_t left = r->left, top = r->top;
    if (horizontally)
        left = within->left + ((within->right - within->left) - (r->right - r->left)) / 2;
    if (vertically)
        top = within->top + ((within->bottom - within->top) - (r->bottom - r->top)) / 2;
    VXMoveRectTo(r, int16_t(left), int16_t(top));
}

void SnapPointToGrid(Point* p, int32_t grid) {
    // A grid of 0 or less counts as 1, which also keeps the remainder below from dividing by zero.
    grid = std::max(grid, 1);
    const auto snap = [grid](int16_t c) {
        // In 32 bits and rounded down, so that negative coordinates go to the nearest multiple
        // too and nothing wraps near the ends of the 16-bit range.
        const int32_t x = int32_t(c) + grid / 2;
        // The double remainder is never negative, which is what rounds down. With grid 10 and c
        // -7, x is -2, its remainder goes from -2 to 8, and the result is -10.
        const int32_t below = x - ((x % grid) + grid) % grid;
        return int16_t(std::clamp(below, -32768, 32767));
    };
    p->v = snap(p->v);
    p->h = snap(p->h);
}

int32_t ComparePointsVH(Point a, Point b) {
    if (a.v != b.v) return a.v < b.v ? -1 : 1;
    if (a.h != b.h) return a.h < b.h ? -1 : 1;
    return 0;
}

void VXGetPointsBounds(const Point* points, int32_t count, Rect* out) {
    if (count <= 0) {
        VXSetEmptyRect(out);
        return;
    }
    // The bounds run through the outermost points and not one past them, so a single point gives
    // zero width and height.
    Rect b{points[0].v, points[0].h, points[0].v, points[0].h};
    for (int32_t i = 1; i < count; ++i) {
        b.top = std::min(b.top, points[i].v);
        b.left = std::min(b.left, points[i].h);
        b.bottom = std::max(b.bottom, points[i].v);
        b.right = std::max(b.right, points[i].h);
    }
    *out = b;
}

void VXPinToRect(Point* p, const Rect* r, bool keepInside) {
    int32_t in = keepInside ? 1 : 0;
    int32_t h = std::max<int32_t>(p->h, r->left), v = std::max<int32_t>(p->v, r->top);
    // With keepInside the limit is one less than the far edge, so that VXPtInRect accepts the
    // point: h 100 in 0 to 50 becomes 49, otherwise 50. The far limit is applied last and wins
    // when the rectangle is too narrow for both.
    h = std::min<int32_t>(h, r->right - in);
    v = std::min<int32_t>(v, r->bottom - in);
    p->h = int16_t(h);
    p->v = int16_t(v);
}

void VXScalePoints(Point* points, int32_t count, Point numerator, Point denominator) {
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = MulDiv16(points[i].v, numerator.v, denominator.v);
        points[i].h = MulDiv16(points[i].h, numerator.h, denominator.h);
    }
}

namespace {

int16_t MapCoordinate(int32_t x, int32_t fromStart, int32_t fromSize, int32_t toStart,
                      int32_t toSize) {
    int64_t d = int64_t(x) - fromStart;
    // Equal sizes need only a shift. This covers two zero sizes too, and the next test keeps a
    // zero source size away from the division by sending its points to the start of the target.
    if (fromSize == toSize) return int16_t(d + toStart);
    if (fromSize == 0) return int16_t(toStart);
    int64_t size = std::llabs(int64_t(fromSize));
    // Rounds the magnitude and restores the sign afterwards, so both directions round alike for a
    // positive target size. Mapping 0 to 10 onto 0 to 25, x 3 gives (75 + 5) / 10 = 8 and x -3
    // gives -8.
    int64_t m = (std::llabs(d) * toSize + size / 2) / size;
    if ((d < 0) != (fromSize < 0)) m = -m;
    return int16_t(m + toStart);
}

}  // namespace

void VXMapPoints(Point* points, int32_t count, const Rect* from, const Rect* to) {
    int32_t fh = from->right - from->left, fv = from->bottom - from->top;
    int32_t th = to->right - to->left, tv = to->bottom - to->top;
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = MapCoordinate(points[i].v, from->top, fv, to->top, tv);
        points[i].h = MapCoordinate(points[i].h, from->left, fh, to->left, th);
    }
}

// Window scaling.

void PointsToScale(const WindowGeometry* window, Point* points, int32_t count) {
    int32_t fv, fh;
    if (!ActiveFactors(window, &fv, &fh)) return;
    for (int32_t i = 0; i < count; ++i) {
        // Zooming in can leave the 16-bit range: 20000 at factor two would be 40000 and is held at
        // 32767 instead of wrapping to a negative value.
        points[i].v = Clamp16(MulShift24(points[i].v, fv));
        points[i].h = Clamp16(MulShift24(points[i].h, fh));
    }
}

void LPointsToScale(const WindowGeometry* window, _LPNT* points, int32_t count) {
    int32_t fv, fh;
    if (!ActiveFactors(window, &fv, &fh)) return;
    for (int32_t i = 0; i < count; ++i) {
        // The coordinates are read one at a time: a line's callers store the coordinates of its
        // ends one at a time just before, and a read of several at once waits until those
        // stores have gone all the way to the cache.
        const int32_t v = points[i].v;
        // This fence makes no processor instruction; it only keeps the compiler from joining the
        // two reads into one.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const int32_t h = points[i].h;
        points[i].v = MulShift24(v, fv);
        points[i].h = MulShift24(h, fh);
    }
}

void LDimensionsToScale(const WindowGeometry* window, int32_t* values, int32_t count, int axis) {
    int32_t fv, fh;
    if (!ActiveFactors(window, &fv, &fh)) return;
    // Axis 0 is the vertical one, any other value the horizontal one.
    int32_t f = axis == 0 ? fv : fh;
    for (int32_t i = 0; i < count; ++i) values[i] = MulShift24(values[i], f);
}

// The way back from PointsToScale. It cannot be exact when zoomed out: at half size 5 and 6 both
// became 3, so one of them comes back changed.
void PointsFromScale(const WindowGeometry* window, Point* points, int32_t count) {
    int32_t fv, fh;
    if (!ActiveFactors(window, &fv, &fh)) return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = Clamp16(MulDiv32(points[i].v, kFixed24One, fv));
        points[i].h = Clamp16(MulDiv32(points[i].h, kFixed24One, fh));
    }
}

void LPointsFromScale(const WindowGeometry* window, _LPNT* points, int32_t count) {
    int32_t fv, fh;
    if (!ActiveFactors(window, &fv, &fh)) return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = MulDiv32(points[i].v, kFixed24One, fv);
        points[i].h = MulDiv32(points[i].h, kFixed24One, fh);
    }
}

void RectToNoEmptyScale(const WindowGeometry* window, Rect* r) { RectNoEmptyScale(window, r); }

void LRectToNoEmptyScale(const WindowGeometry* window, LRect* r) { RectNoEmptyScale(window, r); }

void CalcPanelOriginForActivePane(const WindowGeometry* window, _LPNT* origin) {
    // Set first, so that each early return below means no offset: no window, one that is not on
    // screen, no hook, or a hook that fails.
    origin->v = 0;
    origin->h = 0;
    PaneBoundsHook hook = GetPaneBoundsHook();
    if (!window || window->kind != kWindowOnScreen || !hook) return;
    XRect bounds;
    if (!hook(window, window->pane, &bounds)) return;
    origin->v = TruncToInt32(bounds.y);
    origin->h = TruncToInt32(bounds.x);
    // A pane that is fixed on an axis does not scroll along it. The pane numbers follow the same
    // rule as in ActiveFactors.
    if (window->pane == 0 || window->pane == 2) origin->v = 0;
    if (window->pane == 1 || window->pane == 2) origin->h = 0;
}

void ConvertPadPointsToPanel(const WindowGeometry* window, Point* points, int32_t count) {
    _LPNT origin;
    CalcPanelOriginForActivePane(window, &origin);
    // Scaling comes before the offset because the origin is in scaled units. At factor two with
    // origin h 100, h 80 becomes 160 and then 60. LConvertPanelPointsToPad undoes this in reverse
    // order: 60 plus 100, then halved to 80.
    PointsToScale(window, points, count);
    if (origin.v == 0 && origin.h == 0) return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = Clamp16(int64_t(points[i].v) - origin.v);
        points[i].h = Clamp16(int64_t(points[i].h) - origin.h);
    }
}

void LConvertPanelPointsToPad(const WindowGeometry* window, _LPNT* points, int32_t count) {
    _LPNT origin;
    CalcPanelOriginForActivePane(window, &origin);
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = Clamp32(int64_t(points[i].v) + origin.v);
        points[i].h = Clamp32(int64_t(points[i].h) + origin.h);
    }
    LPointsFromScale(window, points, count);
}

void VXPointsToScreen(const WindowGeometry* window, Point* points, int32_t count) {
    // Without a hook the points stay as they are.
    if (PointsToScreenHook hook = GetPointsToScreenHook()) hook(window, points, count);
}

// Transformations.

void VXTransformPoints(int32_t code, Point* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) TransformOne(code, points[i].v, points[i].h);
}

void VXLTransformPoints(int32_t code, _LPNT* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) TransformOne(code, points[i].v, points[i].h);
}

// The corners alone would be off by a pixel on each negated axis, so the two steps belong
// together: under code 2, 0 to 10 becomes -10 to 0 and then -9 to 1.
void VXTransformGrafRect(int32_t code, Rect* r) {
    TransformGrafRect<Rect, int16_t>(code, r);
    VXAdjustTransformedGrafRect(code, r);
}

void VXLTransformGrafRect(int32_t code, LRect* r) {
    TransformGrafRect<LRect, int32_t>(code, r);
    VXLAdjustTransformedGrafRect(code, r);
}

void VXAdjustTransformedGrafRect(int32_t code, Rect* r) { AdjustTransformedGrafRect(code, r); }

void VXLAdjustTransformedGrafRect(int32_t code, LRect* r) { AdjustTransformedGrafRect(code, r); }

void VXTransformArc(int32_t code, int16_t* start, int16_t sweep) {
    // Arc angles run clockwise from the top, as in AngleFromPoint. Code 1 takes a point on the
    // right to the bottom, which is 90 degrees further.
    static constexpr int32_t kTurn[4] = {0, 90, 180, -90};
    int32_t s = *start + kTurn[code & 3];
    // A mirror reverses the direction, so the new arc starts where the old one ended. Start 30
    // with sweep 60 ends at 90, and its mirror image runs from 270 to 330: 360 - 60 - 30 = 270.
    // The sweep itself stays as it is.
    if (code & 4) s = 360 - sweep - s;
    *start = NormalizeRotationDegrees(s);
}

// Gives the code that does `a` first and then `b`. A turn that follows a mirror acts as the
// opposite turn before it, hence the minus: 5 followed by 1 gives turn 0 with the mirror, code 4.
// Bits above the lowest three come from `a`.
int32_t VXTransformTransformation(int32_t a, int32_t b) {
    int32_t turnB = b & 3;
    int32_t turn = ((a & 3) + ((a & 4) ? -turnB : turnB)) & 3;
    int32_t mirror = (a ^ b) & 4;
    return (a & ~7) | mirror | turn;
}

int32_t VXInverseTransformation(int32_t code) {
    // A mirrored code undoes itself whatever its turn, as do turns 0 and 2. Only the plain turns 1
    // and 3 have to be exchanged.
    if (code & 4) return code;
    int32_t turn = code & 3;
    if (turn == 1 || turn == 3) return (code & ~3) | (4 - turn);
    return code;
}

// Rotations and angles.

void VXLRotatePoint(_LPNT* p, const _LPNT* centre, int32_t angle) {
    int64_t dv = int64_t(p->v) - centre->v, dh = int64_t(p->h) - centre->h;
    int64_t nv = dv, nh = dh;
    // Positive angles turn clockwise, since v grows downwards. The values 1 and 2 are mirrors, not
    // degrees, and a value not listed here leaves the point unchanged.
    switch (angle) {
        case 90: nv = dh; nh = -dv; break;
        case 180: nv = -dv; nh = -dh; break;
        case 270:
        case -90: nv = -dh; nh = dv; break;
        case 1: nh = -dh; break;  // mirror horizontally
        case 2: nv = -dv; break;  // mirror vertically
        default: return;
    }
    p->v = int32_t(centre->v + nv);
    p->h = int32_t(centre->h + nh);
}

void VXLRotatePointTenthDegrees(_LPNT* p, const _LPNT* centre, int32_t tenths) {
    // Quarter turns go through the integer version, so they stay exact and repeated turns do not
    // drift by rounding.
    int32_t a = Mod3600(tenths);
    switch (a) {
        case 0: return;
        case 900: VXLRotatePoint(p, centre, 90); return;
        case 1800: VXLRotatePoint(p, centre, 180); return;
        case 2700: VXLRotatePoint(p, centre, 270); return;
        default: break;
    }
    double r = TenthsToRadians(a), c = std::cos(r), s = std::sin(r);
    double dv = double(p->v) - centre->v, dh = double(p->h) - centre->h;
    // Both offsets were taken before p changes, so storing h first does not disturb v. An offset
    // of h 10, v 0 turned by 450 tenths becomes h 7, v 7.
    p->h = Clamp32(int64_t(centre->h) + RoundToInt32(c * dh - s * dv));
    p->v = Clamp32(int64_t(centre->v) + RoundToInt32(s * dh + c * dv));
}

// Gives the direction clockwise from the top in tenths of a degree; a zero offset gives 0. The arc
// tangent covers only half a circle, so offsets to the left get 1800 more. With aspect 1, dh 10
// and dv -10 give 900 - 450 = 450, while dh -10 and dv -10 give 900 + 450 + 1800 = 3150.
int32_t DeltaToTenthDegrees(int32_t dh, int32_t dv, double aspect) {
    if (dh == 0) return dv > 0 ? 1800 : 0;
    int32_t t = RoundToInt32(std::atan(-double(dv) / double(dh) * aspect) * kTenthsPerRadian);
    int64_t a = 900 - int64_t(t);
    if (dh < 0) a += 1800;
    return Mod3600(a);
}

int16_t AngleFromPoint(const Rect* r, Point p) {
    int32_t cv = (r->top + r->bottom) / 2, ch = (r->left + r->right) / 2;
    int32_t dv = p.v - cv, dh = p.h - ch;
    if (dh == 0) return dv > 0 ? 180 : 0;
    if (dv == 0) return dh > 0 ? 90 : 270;
    // Stretches v so that the oval in the rectangle counts as a circle. In a rectangle 200 wide
    // and 100 high the top right corner, dh 100 and dv -50, comes out at 45 degrees.
    double aspect = double(r->right - r->left) / double(r->bottom - r->top);
    return int16_t(DeltaToTenthDegrees(dh, dv, aspect) / 10);
}

void LGetRadiusPointTenthDegrees(const _LPNT* centre, int32_t hRadius, int32_t vRadius,
                                 int32_t tenths, _LPNT* out) {
    // Changes an angle clockwise from the top into one counterclockwise from the right, as sin and
    // cos expect. An angle of 0 becomes 900 tenths, whose sine of 1 puts the point a full radius
    // above the centre; v is subtracted because it grows downwards.
    int32_t b = 900 - Mod3600(tenths);
    if (b < 0) b += 3600;
    double r = TenthsToRadians(b);
    out->v = Clamp32(int64_t(centre->v) - RoundToInt32(std::sin(r) * vRadius));
    out->h = Clamp32(int64_t(centre->h) + RoundToInt32(std::cos(r) * hRadius));
}

void GetRadiusPoint(Point centre, int16_t hRadius, int16_t vRadius, int32_t degrees, Point* out) {
    _LPNT c{centre.v, centre.h}, l;
    LGetRadiusPointTenthDegrees(&c, hRadius, vRadius, Clamp32(int64_t(degrees) * 10), &l);
    Point32To16(&l, out);
}

// Lines.

int32_t VXCalcDistance(int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
    int64_t dh = int64_t(h2) - h1, dv = int64_t(v2) - v1;
    // Along one axis the distance needs no root and stays exact until it is clamped. Two equal
    // points give 0 here.
    if (dh == 0 || dv == 0) return Clamp32(std::llabs(dh) + std::llabs(dv));
    double d = std::sqrt(double(dh) * double(dh) + double(dv) * double(dv));
    if (d >= 0.1 && d < 0.5) return 1;
    return ClampDouble(std::floor(d + 0.5));
}

void VXLSnapPointToLine(const _LPNT* a, const _LPNT* b, const _LPNT* p, _LPNT* snapped) {
    double sv = double(b->v) - a->v, sh = double(b->h) - a->h;
    double len2 = sv * sv + sh * sh;
    // Two equal ends have no direction, and the division below would be by zero.
    if (len2 == 0) {
        *snapped = *a;
        return;
    }
    // The position of the foot of the perpendicular, 0 at a and 1 at b. For a line from h 0 to h
    // 10 at v 0 and p at h 4, v 3, t is 0.4 and the snapped point is h 4, v 0. Outside 0 to 1 the
    // nearer end is taken, a on a tie.
    double t = ((double(p->v) - a->v) * sv + (double(p->h) - a->h) * sh) / len2;
    if (t >= 0 && t <= 1) {
        _LPNT s{Clamp32(int64_t(a->v) + RoundToInt32(t * sv)),
                Clamp32(int64_t(a->h) + RoundToInt32(t * sh))};
        *snapped = s;
        return;
    }
    int32_t da = VXCalcDistance(p->h, p->v, a->h, a->v);
    int32_t db = VXCalcDistance(p->h, p->v, b->h, b->v);
    *snapped = db < da ? *b : *a;
}

int32_t VXLCalcDistancePointToLine(const _LPNT* p, const _LPNT* a, const _LPNT* b,
                                   _LPNT* snapped) {
    _LPNT s;
    VXLSnapPointToLine(a, b, p, &s);
    if (snapped) *snapped = s;
    // Measured to the snapped point after rounding, so 0 means that p is itself that whole-number
    // point.
    return VXCalcDistance(p->h, p->v, s.h, s.v);
}

int VXLSectLines(const _LPNT* a1, const _LPNT* a2, const _LPNT* b1, const _LPNT* b2,
                 bool segmentsOnly, _LPNT* out) {
    bool aVertical = a1->h == a2->h, bVertical = b1->h == b2->h;
    // Slopes are v per h, which a vertical line does not have. Its 0 is only a filler, so the
    // vertical cases have to be handled before slopes are compared.
    double ma = aVertical ? 0 : (double(a2->v) - a1->v) / (double(a2->h) - a1->h);
    double mb = bVertical ? 0 : (double(b2->v) - b1->v) / (double(b2->h) - b1->h);
    int result = kLinesApart;
    _LPNT at{0, 0};
    if (aVertical && bVertical) {
        result = a1->h == b1->h ? kLinesOverlap : kLinesApart;
    } else if (aVertical) {
        at.h = a1->h;
        at.v = Clamp32(int64_t(b1->v) + RoundToInt32(mb * a1->h - mb * b1->h));
        result = kLinesCross;
    } else if (bVertical) {
        at.h = b1->h;
        at.v = Clamp32(int64_t(a1->v) + RoundToInt32(ma * b1->h - ma * a1->h));
        result = kLinesCross;
    } else if (ma == 0 && mb == 0) {
        result = a1->v == b1->v ? kLinesOverlap : kLinesApart;
    } else if (std::trunc(1000 * ma) == std::trunc(1000 * mb)) {
        // Slopes that agree to three decimals count as parallel. Wires on the grid never come
        // that close without being parallel, but long, nearly parallel segments that do cross
        // are reported as apart (or overlapping).
        auto inRangeOfB = [&](int32_t v) {
            return std::min(b1->v, b2->v) <= v && v <= std::max(b1->v, b2->v);
        };
        int32_t d;
        // Distances are measured to a segment and not to its extension, so an end level with the
        // other segment is chosen. When neither end of a is level with b, b lies within the v
        // range of a or the two do not meet in v at all.
        if (inRangeOfB(a1->v))
            d = VXLCalcDistancePointToLine(a1, b1, b2, nullptr);
        else if (inRangeOfB(a2->v))
            d = VXLCalcDistancePointToLine(a2, b1, b2, nullptr);
        else
            d = VXLCalcDistancePointToLine(b1, a1, a2, nullptr);
        result = d == 0 ? kLinesOverlap : kLinesApart;
    } else {
        // Sets a1.v + ma * (h - a1.h) equal to b1.v + mb * (h - b1.h) and solves for h. With a
        // from {0, 0} to {10, 10} and b from {v 10, h 0} to {v 0, h 10}, this is 10 / 2 = 5, and v
        // follows from the rounded h as 5.
        int32_t h = RoundToInt32((a1->h * ma + (b1->v - b1->h * mb) - a1->v) / (ma - mb));
        at.h = h;
        at.v = RoundToInt32(a1->v + ma * h - a1->h * ma);
        result = kLinesCross;
    }
    if (segmentsOnly && result != kLinesApart) {
        LRect ra, rb, s;
        Pt2Rect32(a1, a2, &ra);
        Pt2Rect32(b1, b2, &rb);
        // One more on the far edges lets a crossing at an end point count, and gives horizontal
        // and vertical segments an extent of one instead of none.
        ra.bottom += 1;
        ra.right += 1;
        rb.bottom += 1;
        rb.right += 1;
        if (result == kLinesCross) {
            if (!PtInRect32(at.h, at.v, &ra) || !PtInRect32(at.h, at.v, &rb)) result = kLinesApart;
        } else if (!SectRect32(&ra, &rb, &s)) {
            result = kLinesApart;
        }
    }
    // `out` is written only for a crossing; for overlapping or separate lines it keeps its old
    // value, so callers have to look at the result first.
    if (result == kLinesCross) *out = at;
    return result;
}

int VXSectLines(Point a1, Point a2, Point b1, Point b2, bool segmentsOnly, Point* out) {
    _LPNT la1{a1.v, a1.h}, la2{a2.v, a2.h}, lb1{b1.v, b1.h}, lb2{b2.v, b2.h}, at;
    int result = VXLSectLines(&la1, &la2, &lb1, &lb2, segmentsOnly, &at);
    if (result == kLinesCross) Point32To16(&at, out);
    return result;
}

}  // namespace plexa
