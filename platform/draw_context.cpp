// The drawing context over QPainter. The context keeps its own graphics state and current
// path (in device space, as the points were transformed when added) and sets the whole state
// on the painter for each drawing operation, so that state changes never leak between calls.
// A grey mask is applied by composing the operation apart and multiplying it by the mask.
#include "platform/draw_context.h"

#include <QImage>
#include <QSize>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QRgba64>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/draw_context_qt.h"

namespace plexa {

struct DrawImage::Impl {
    QImage image;
};

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;

// A colour as the pixels take it: premultiplied ARGB32.
uint32_t InkOf(const QColor& color) { return qPremultiply(color.rgba64()).toArgb32(); }

struct GState {
    QTransform ctm;
    bool hasClip = false;
    bool clipIsRegion = true;
    QRegion clipRegion;  // set through SetClipRegion, which keeps the two below
    QRect clipBounds;    // of clipRegion
    int clipRects = 0;   // the rectangles of clipRegion
    QPainterPath clipPath;
    std::shared_ptr<QImage> mask;  // Alpha8, device size
    double lineWidth = 1.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    QList<qreal> dash;
    double dashPhase = 0.0;
    DrawBlend blend = DrawBlend::kNormal;
    double alpha = 1.0;
    bool antialias = true;
    QColor stroke = Qt::black;  // set with their inks
    QColor fill = Qt::black;
    uint32_t strokeInk = InkOf(Qt::black), fillInk = InkOf(Qt::black);
};

void SetClipRegion(GState& s, QRegion region) {
    s.clipRegion = std::move(region);
    s.clipBounds = s.clipRegion.boundingRect();
    s.clipRects = s.clipRegion.rectCount();
}

// What was last set on a painter, so that an operation sets only what changed.
struct PainterState {
    bool valid = false;
    bool antialias = false;
    int clip = 0;  // 0 none, 1 region, 2 path
    QRegion clipRegion;
    QPainterPath clipPath;
    QTransform transform;
    double opacity = 1.0;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

struct Layer {
    QImage image;
    std::unique_ptr<QPainter> painter;
    PainterState applied;
    GState composite;  // the state the layer is laid down with
};

QColor ToQColor(const DrawColor& c) {
    auto clamp = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(clamp(c.red)), float(clamp(c.green)), float(clamp(c.blue)),
                            float(clamp(c.alpha)));
}

QPainter::CompositionMode ModeOf(DrawBlend blend) {
    switch (blend) {
        case DrawBlend::kOverlay: return QPainter::CompositionMode_Overlay;
        case DrawBlend::kDifference: return QPainter::CompositionMode_Difference;
        case DrawBlend::kExclusion: return QPainter::CompositionMode_Exclusion;
        case DrawBlend::kClear: return QPainter::CompositionMode_Clear;
        default: return QPainter::CompositionMode_SourceOver;
    }
}

// floor and ceil without a call into the maths library where the value fits a whole number.
inline double Floor(double v) {
    if (!(std::fabs(v) < 1e15)) return std::floor(v);
    const double t = double(int64_t(v));
    return t > v ? t - 1 : t;
}
inline double Ceil(double v) {
    if (!(std::fabs(v) < 1e15)) return std::ceil(v);
    const double t = double(int64_t(v));
    return t < v ? t + 1 : t;
}

bool Integral(double v) { return std::fabs(v) < 1e9 && double(int64_t(v)) == v; }

// The pixels two rectangles of pixels share, empty when they share none; inline, as every bar and
// stamp drawn asks it. Both have their corners in order (a width or height of 0 at least).
inline QRect Meet(const QRect& a, const QRect& b) {
    return QRect(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                 QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
}

// A grey image as coverage: its bytes become alpha.
QImage CoverageOf(const QImage& image) {
    QImage grey = image.format() == QImage::Format_Grayscale8
                      ? image
                      : image.convertToFormat(QImage::Format_Grayscale8);
    QImage alpha(grey.size(), QImage::Format_Alpha8);
    for (int y = 0; y < grey.height(); y++)
        std::memcpy(alpha.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return alpha;
}

// Strokes by filling the outline of the stroke, so that every pen width (also 1, which the
// painter would otherwise draw with its own thin-line rules) covers exactly its geometry.
// Small shapes repeat all over a sheet (pin markers, symbol bodies) at other places: their
// outlines are kept by shape and pen, relative to their first point, and moved into place.
constexpr int kOutlineCacheShapeElements = 16;
constexpr double kPenMiterLimit = 5.0;

// A small path's shape as a key: element type and coordinates less the first point, kept inline
// so that looking a shape up takes no allocation.
struct OutlineKey {
    std::array<double, 3 * kOutlineCacheShapeElements> shape{};
    int count = 0;  // values used in shape
    double width = 0, miter = 0;
    int cap = 0, join = 0;
    quint64 color = 0;  // QRgba64, for a stamp
    bool antialias = false;
    void Add(double type, double x, double y) {
        shape[size_t(count)] = type;
        shape[size_t(count) + 1] = x;
        shape[size_t(count) + 2] = y;
        count += 3;
    }
    bool operator==(const OutlineKey&) const = default;
};

struct OutlineKeyHash {
    size_t operator()(const OutlineKey& k) const {
        size_t h = size_t(k.color) * 2 ^ size_t(k.antialias) ^ (size_t(k.cap) << 8) ^ (size_t(k.join) << 12);
        auto mix = [&h](double v) {
            v += 0.0;  // -0 and 0 are one key
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h ^= size_t(bits) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        };
        mix(k.width);
        for (int i = 0; i < k.count; i++) mix(k.shape[size_t(i)]);
        return h;
    }
};

constexpr size_t kOutlineCacheEntries = 512;

QPainterPath StrokedOutline(const QPainterPath& path, const QPen& pen) {
    const int count = path.elementCount();
    const QPainterPath::Element first = count ? path.elementAt(0) : QPainterPath::Element{};
    const double dx = std::floor(first.x), dy = std::floor(first.y);
    auto stroke = [&pen](const QPainterPath& shape) {
        QPainterPath outline = QPainterPathStroker(pen).createStroke(shape);
        outline.setFillRule(Qt::WindingFill);
        return outline;
    };
    if (count == 0 || count > kOutlineCacheShapeElements || !Integral(dx) || !Integral(dy) || pen.isCosmetic())
        return stroke(path);
    // Moved by whole units only, the shape keeps its place within the pixel.
    static thread_local std::unordered_map<OutlineKey, QPainterPath, OutlineKeyHash> cache;
    OutlineKey key;
    key.width = pen.widthF();
    key.miter = pen.miterLimit();
    key.cap = int(pen.capStyle());
    key.join = int(pen.joinStyle());
    for (int i = 0; i < count; i++) {
        const QPainterPath::Element e = path.elementAt(i);
        key.Add(double(e.type), e.x - dx, e.y - dy);
    }
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kOutlineCacheEntries) cache.clear();
        found = cache.emplace(std::move(key), stroke(path.translated(-dx, -dy))).first;
    }
    return found->second.translated(dx, dy);
}

void StrokeOutline(QPainter& p, const QPainterPath& path, const QPen& pen) {
    p.fillPath(StrokedOutline(path, pen), pen.brush());
}

// A region of non-overlapping rectangles. Y-X banded lists are taken as they are; others are
// joined pairwise, which keeps long lists fast.
QRegion RegionOf(std::vector<QRect>& rects) {
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    bool banded = true;
    for (size_t i = 1; i < rects.size() && banded; i++) {
        const QRect& a = rects[i - 1];
        const QRect& b = rects[i];
        banded = a.top() == b.top() ? (a.bottom() == b.bottom() && a.right() < b.left())
                                    : b.top() > a.bottom();
    }
    QRegion region;
    if (banded) {
        region.setRects(rects.data(), int(rects.size()));
        return region;
    }
    std::vector<QRegion> parts(rects.begin(), rects.end());
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2) next.push_back(parts.back());
        parts.swap(next);
    }
    return parts.empty() ? region : parts.front();
}

// The painter's product of the four channels of a premultiplied pixel by an alpha 0..255.
uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Premultiplied pixels laid source-over onto a row: d = s + d * (255 - alpha of s), each product
// rounded as ByteMul rounds it. With coverages, each source pixel is the colour times its
// coverage first. Four pixels at a time where the processor has the vector unit.
#if defined(__SSE2__)
// Each 16-bit lane of x times the lane of a, rounded as ByteMul rounds it (both at most 255).
inline __m128i MulRound(__m128i x, __m128i a) {
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}
// Two pixels of s (16-bit lanes) over two of d.
inline __m128i Over(__m128i s, __m128i d) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_epi16(s, MulRound(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
}
#endif

void BlendRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xFFFF) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = Over(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        const __m128i hi = Over(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; i++) {
        const uint32_t pixel = s[i];
        if (pixel >= 0xff000000u) d[i] = pixel;
        else if (pixel != 0) d[i] = pixel + ByteMul(d[i], qAlpha(~pixel));
    }
}

void BlendCoverageRow(uint32_t* d, const uint8_t* cover, int n, uint32_t color) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, cover + i, 4);
        if (four == 0) continue;
        __m128i c = _mm_cvtsi32_si128(int(four));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c);  // each coverage in the four bytes of its pixel
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = Over(MulRound(c16, _mm_unpacklo_epi8(c, zero)), _mm_unpacklo_epi8(dst, zero));
        const __m128i hi = Over(MulRound(c16, _mm_unpackhi_epi8(c, zero)), _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; i++) {
        if (cover[i] == 0) continue;
        const uint32_t s = cover[i] == 255 ? color : ByteMul(color, cover[i]);
        d[i] = s + ByteMul(d[i], qAlpha(~s));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// BlendCoverageRow eight pixels at a time, for processors with the wider vector unit.
#define PLEXA_WIDE_BLEND 1
__attribute__((target("avx2"))) inline __m256i MulRound8(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}
__attribute__((target("avx2"))) inline __m256i Over8(__m256i s, __m256i d) {
    const __m256i alpha =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_add_epi16(s, MulRound8(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
}
// Eight pixels dst with the eight coverages (the first pixel's in the lowest byte) in the colour
// c16 (the colour in 16-bit lanes, twice) laid over them.
__attribute__((target("avx2"))) inline __m256i BlendCoverageEight(__m256i dst, uint64_t eight, __m256i c16) {
    const __m256i zero = _mm256_setzero_si256();
    __m128i c = _mm_cvtsi64_si128(int64_t(eight));
    c = _mm_unpacklo_epi8(c, c);
    // Each coverage in the four bytes of its pixel: pixels 0-3 in the low half, 4-7 in the high.
    const __m256i cover8 = _mm256_set_m128i(_mm_unpackhi_epi16(c, c), _mm_unpacklo_epi16(c, c));
    const __m256i lo = Over8(MulRound8(c16, _mm256_unpacklo_epi8(cover8, zero)), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = Over8(MulRound8(c16, _mm256_unpackhi_epi8(cover8, zero)), _mm256_unpackhi_epi8(dst, zero));
    return _mm256_packus_epi16(lo, hi);
}
// Whether the processor has the wider vector unit.
inline bool WideBlend() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
// Eight premultiplied pixels src laid source-over onto eight pixels dst.
__attribute__((target("avx2"))) inline __m256i OverEight(__m256i src, __m256i dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Over8(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = Over8(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero));
    return _mm256_packus_epi16(lo, hi);
}
// The lanes of the first `count` pixels of eight (count below 8): a row's last pixels are read and
// written through it, the lanes past the row's end neither read nor written.
__attribute__((target("avx2"))) inline __m256i FirstLanes(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
// BlendRow eight pixels at a time.
__attribute__((target("avx2"))) void BlendRowWide(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(src, src)) continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), OverEight(src, dst));
    }
    if (i == n) return;
    // The last one to seven pixels at once.
    const __m256i mask = FirstLanes(n - i);
    const __m256i src = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask);
    if (_mm256_testz_si256(src, src)) return;
    const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, OverEight(src, dst));
}
__attribute__((target("avx2"))) inline __m256i WideColour(uint32_t color) {
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), _mm256_setzero_si256());
}
// The wide functions finish their rows themselves rather than in BlendCoverageRow: code of the
// narrower vector unit run straight after the wider one's (a jump into it at a row's end) waits
// for the wider registers' upper halves, every time; with thousands of small glyphs drawn, that
// wait took more than half of a frame.
__attribute__((target("avx2"))) void BlendCoverageRowWide(uint32_t* d, const uint8_t* cover, int n, uint32_t color) {
    const __m256i c16 = WideColour(color);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, cover + i, 8);
        if (eight == 0) continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), BlendCoverageEight(dst, eight, c16));
    }
    if (i == n) return;
    // The last one to seven pixels at once.
    uint64_t rest = 0;
    for (int k = 0; k < n - i; k++) rest |= uint64_t(cover[i + k]) << (8 * k);
    if (rest == 0) return;
    const __m256i mask = FirstLanes(n - i);
    const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, BlendCoverageEight(dst, rest, c16));
}
// Rows of four pixels (a glyph of small text), two rows at a time: `rows` rows from d on, `step`
// pixels apart, their coverages `coverStride` bytes apart.
__attribute__((target("avx2"))) void BlendCoverageFoursWide(uint32_t* d, qsizetype step, const uint8_t* cover,
                                                            int coverStride, int rows, uint32_t color) {
    const __m256i c16 = WideColour(color);
    for (; rows >= 2; rows -= 2, d += 2 * step, cover += 2 * coverStride) {
        uint32_t first, second;
        std::memcpy(&first, cover, 4);
        std::memcpy(&second, cover + coverStride, 4);
        if ((first | second) == 0) continue;
        auto* upper = reinterpret_cast<__m128i*>(d);
        auto* lower = reinterpret_cast<__m128i*>(d + step);
        const __m256i dst = _mm256_set_m128i(_mm_loadu_si128(lower), _mm_loadu_si128(upper));
        const __m256i out = BlendCoverageEight(dst, uint64_t(second) << 32 | first, c16);
        _mm_storeu_si128(upper, _mm256_castsi256_si128(out));
        _mm_storeu_si128(lower, _mm256_extracti128_si256(out, 1));
    }
    if (!rows) return;
    // An odd last row alone: the upper four lanes take no coverage and are not stored.
    uint32_t last;
    std::memcpy(&last, cover, 4);
    if (last == 0) return;
    auto* row = reinterpret_cast<__m128i*>(d);
    const __m256i dst = _mm256_zextsi128_si256(_mm_loadu_si128(row));
    _mm_storeu_si128(row, _mm256_castsi256_si128(BlendCoverageEight(dst, last, c16)));
}
#endif

// A stroked whole ellipse in device pixels: the half-axes and half pen in user units, the
// transform's scales, the centre's place inside its pixel, the colour and the anti-aliasing.
struct EllipseKey {
    double a, b, h, sx, sy, fx, fy;
    quint64 color;  // QRgba64
    bool antialias;
    bool operator==(const EllipseKey&) const = default;
};

struct EllipseKeyHash {
    size_t operator()(const EllipseKey& k) const {
        size_t seed = size_t(k.color) * 2 + k.antialias;
        for (double v : {k.a, k.b, k.h, k.sx, k.sy, k.fx, k.fy}) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            seed ^= size_t(bits) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};

// The ring of the stroke in device pixels, centred at the key's place inside pixel (0, 0): the
// points of the ellipse moved by half the pen along their normals, about one pixel apart.
QPainterPath RingPath(const EllipseKey& k) {
    const double a = k.a, b = k.b, h = k.h;
    const bool solid = h >= std::min(a, b);
    const double scale = std::max(std::fabs(k.sx), std::fabs(k.sy));
    const int n = int(std::clamp(std::ceil(kTwoPi * (std::max(a, b) + h) * scale), 24.0, 4096.0));
    QPolygonF outer(n), inner(n);
    for (int i = 0; i < n; i++) {
        const double t = kTwoPi * i / n, c = std::cos(t), s = std::sin(t);
        const QPointF p(a * c, b * s);
        const QPointF normal(b * c, a * s);
        const QPointF d = normal * (h / std::hypot(normal.x(), normal.y()));
        const QPointF o = p + d, in = p - d;
        outer[i] = QPointF(k.fx + k.sx * o.x(), k.fy + k.sy * o.y());
        inner[n - 1 - i] = QPointF(k.fx + k.sx * in.x(), k.fy + k.sy * in.y());
    }
    QPainterPath ring;
    ring.setFillRule(Qt::WindingFill);
    ring.addPolygon(outer);
    ring.closeSubpath();
    if (!solid) {
        ring.addPolygon(inner);
        ring.closeSubpath();
    }
    return ring;
}

// A ring drawn once in its colour over transparent pixels, and where its pixel (0, 0) lies from
// the centre's pixel. Laid down with source-over it gives each pixel what filling the ring there
// gives: the colour times the coverage, over the rest of the pixel.
struct RingStamp {
    QImage image;
    QPoint origin;
};

constexpr int kStampMostPixels = 96 * 96;
constexpr size_t kStampsKept = 512;

// The stamp of a shape filled with the brush around pixel (0, 0); false when it is too large to
// keep.
bool MakeStamp(const QPainterPath& shape, const QBrush& brush, bool antialias, RingStamp* stamp) {
    const QRectF bounds = shape.controlPointRect();
    const QPoint origin(int(std::floor(bounds.left())) - 1, int(std::floor(bounds.top())) - 1);
    const QSize size(int(std::ceil(bounds.right())) + 2 - origin.x(), int(std::ceil(bounds.bottom())) + 2 - origin.y());
    if (size.width() * size.height() > kStampMostPixels) return false;
    *stamp = RingStamp{QImage(size, QImage::Format_ARGB32_Premultiplied), origin};
    stamp->image.fill(Qt::transparent);
    QPainter p(&stamp->image);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
    p.fillPath(shape, brush);
    return true;
}

// A rectangle fill in whole device pixels: a bar whose first and last pixel along it may take a
// coverage of their own (the ends of a stroke with round ends).
struct Bar {
    QRect pixels;           // whole pixels covered by the bar, ends included
    int startCover = 255;   // coverage of the first and the last pixel along the bar
    int endCover = 255;
    bool vertical = false;
};
constexpr int kMostBars = 8;

// A stamp's pixels as they are laid down: read off the image once, where a capture keeps it.
struct StampPixels {
    const uchar* bits = nullptr;
    qsizetype stride = 0;
    QSize size;
};
StampPixels PixelsOf(const QImage& image) { return {image.constBits(), image.bytesPerLine(), image.size()}; }

}  // namespace

// One operation of a capture, its places less the whole-pixel move in force when it was drawn.
// What it lays down lies in the capture's bars, stamps or glyphs, from `first` on.
struct CapturedOp {
    enum Kind : uint8_t { kBars, kStamp, kGlyphs } kind = kBars;
    uint32_t color = 0;  // premultiplied, of bars and glyphs
    QPoint at;           // a stamp's top left, the glyphs' pixel
    int first = 0, count = 0;
};

// The operations' parts while a capture is made, in arrays shared by all of them.
struct CaptureParts {
    std::vector<CapturedOp> ops;
    std::vector<Bar> bars;              // of all the bar operations, one after the other
    std::vector<QImage> stamps;         // one for each stamp operation
    std::vector<PlacedCoverage> glyphs; // of all the glyph operations, one after the other
};

// A capture ended: its operations, bars, glyphs and stamps lie in one block right after it, in
// the order a play reads them. A window keeps thousands of captures and plays them all at every
// redraw: a play reads one run of memory rather than a few arrays scattered over the heap.
class DrawCapture {
public:
    static std::shared_ptr<const DrawCapture> Make(CaptureParts&& parts, QRect bounds);
    DrawCapture(const DrawCapture&) = delete;
    DrawCapture& operator=(const DrawCapture&) = delete;

    std::span<const CapturedOp> ops() const { return {ops_, opCount_}; }
    const Bar* bars() const { return bars_; }
    size_t barCount() const { return barCount_; }
    const PlacedCoverage* glyphs() const { return glyphs_; }
    size_t glyphCount() const { return glyphCount_; }
    const StampPixels& stamp(size_t n) const { return stampPixels_[n]; }
    QRect bounds() const { return bounds_; }
    // Runs of operations, in their order, each laid down by a play as one image when that image
    // lays down what they do, pixel for pixel, over whatever lies beneath (`pixels.bits` null: the
    // run's operations are played). None when every operation is played by itself.
    struct Run {
        uint32_t first = 0, count = 0;  // of the operations
        QPoint at;                      // the image's top left
        StampPixels pixels;
    };
    std::span<const Run> runs() const { return runs_; }

private:
    DrawCapture() = default;
    ~DrawCapture() = default;
    struct Free {
        void operator()(const DrawCapture* capture) const;
    };
    friend class DrawContext;
    // Lays the runs' images after the capture has been played a few times: most of a window's
    // captures are played many times a redraw, but a first redraw makes many played only once or
    // twice, for which laying the images costs more than it gains.
    void Played() const {
        if (playsBeforeRuns_ == 0 || --playsBeforeRuns_ != 0) return;
        LayTogether();
    }
    void LayTogether() const;

    QRect bounds_;  // of the pixels the operations touch
    mutable uint32_t playsBeforeRuns_ = 4;
    mutable std::vector<Run> runs_;
    mutable std::vector<QImage> runImages_;  // the runs' images; their pixels stay where the runs say
    const CapturedOp* ops_ = nullptr;
    const Bar* bars_ = nullptr;
    PlacedCoverage* glyphs_ = nullptr;
    QImage* stamps_ = nullptr;             // owned here, never written: their pixels stay where
    StampPixels* stampPixels_ = nullptr;   // these say
    uint32_t opCount_ = 0, barCount_ = 0, glyphCount_ = 0, stampCount_ = 0;
};

namespace {

constexpr size_t AlignUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

std::shared_ptr<const DrawCapture> DrawCapture::Make(CaptureParts&& parts, QRect bounds) {
    static_assert(alignof(DrawCapture) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                  alignof(PlacedCoverage) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                  alignof(QImage) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                  alignof(StampPixels) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    const size_t opsAt = AlignUp(sizeof(DrawCapture), alignof(CapturedOp));
    const size_t barsAt = AlignUp(opsAt + parts.ops.size() * sizeof(CapturedOp), alignof(Bar));
    const size_t glyphsAt = AlignUp(barsAt + parts.bars.size() * sizeof(Bar), alignof(PlacedCoverage));
    const size_t stampsAt = AlignUp(glyphsAt + parts.glyphs.size() * sizeof(PlacedCoverage), alignof(QImage));
    const size_t stampPixelsAt = AlignUp(stampsAt + parts.stamps.size() * sizeof(QImage), alignof(StampPixels));
    const size_t size = stampPixelsAt + parts.stamps.size() * sizeof(StampPixels);
    auto* block = static_cast<std::byte*>(::operator new(size));
    auto* capture = new (block) DrawCapture;
    capture->bounds_ = bounds;
    capture->opCount_ = uint32_t(parts.ops.size());
    capture->barCount_ = uint32_t(parts.bars.size());
    capture->glyphCount_ = uint32_t(parts.glyphs.size());
    capture->stampCount_ = uint32_t(parts.stamps.size());
    auto* ops = reinterpret_cast<CapturedOp*>(block + opsAt);
    std::uninitialized_copy(parts.ops.begin(), parts.ops.end(), ops);
    auto* bars = reinterpret_cast<Bar*>(block + barsAt);
    std::uninitialized_copy(parts.bars.begin(), parts.bars.end(), bars);
    auto* glyphs = reinterpret_cast<PlacedCoverage*>(block + glyphsAt);
    std::uninitialized_move(parts.glyphs.begin(), parts.glyphs.end(), glyphs);
    auto* stamps = reinterpret_cast<QImage*>(block + stampsAt);
    std::uninitialized_move(parts.stamps.begin(), parts.stamps.end(), stamps);
    auto* stampPixels = reinterpret_cast<StampPixels*>(block + stampPixelsAt);
    for (size_t i = 0; i < parts.stamps.size(); i++) new (stampPixels + i) StampPixels(PixelsOf(stamps[i]));
    capture->ops_ = ops;
    capture->bars_ = bars;
    capture->glyphs_ = glyphs;
    capture->stamps_ = stamps;
    capture->stampPixels_ = stampPixels;
    return std::shared_ptr<const DrawCapture>(capture, Free());
}

// A symbol drawn small is a handful of short bars and small stamps, played thousands of times a
// redraw: each operation's own work (its clip, its inks, its rows) costs more than its few pixels.
// Runs of operations laid together into one image play as one stamp. Source-over of the image
// gives each pixel what the operations give it in turn only where no pixel takes two translucent
// layers over what lies beneath (its value would then depend on that through two roundings): in
// a run, a pixel takes at most one translucent layer, or an opaque one and translucent ones over
// it, which give an opaque value whatever lies beneath. An operation that would break that starts
// the next run. A run whose image would cost more to lay than its operations is played as they are.
void DrawCapture::LayTogether() const {
    constexpr int kMostArea = 64 * 64;
    if (opCount_ < 2 || bounds_.isEmpty() || bounds_.width() * bounds_.height() > kMostArea) return;
    const int width = bounds_.width(), left = bounds_.left(), top = bounds_.top();
    enum : uint8_t { kNone, kTranslucent, kOpaque };
    std::vector<uint32_t> pixels(size_t(width) * size_t(bounds_.height()), 0);
    std::vector<uint8_t> state(pixels.size(), kNone);
    // What the operation being laid changed, to be taken back when it cannot join its run.
    struct Change {
        uint32_t at, pixel;
        uint8_t state;
    };
    std::vector<Change> changes;
    // The box of the run's pixels (empty while right < left), and the pixels the run's operations
    // go through one by one.
    int touchedLeft = 0, touchedTop = 0, touchedRight = -1, touchedBottom = -1;
    size_t laid = 0;
    // The source pixel s laid at (x, y): false when the run's image cannot hold the result.
    auto put = [&](int x, int y, uint32_t s) {
        if (s == 0) return true;  // lays nothing
        const auto at = uint32_t(size_t(y - top) * size_t(width) + size_t(x - left));
        const uint8_t was = state[at];
        if (qAlpha(s) != 255 && was == kTranslucent) return false;
        changes.push_back({at, pixels[at], was});
        if (qAlpha(s) == 255) {
            pixels[at] = s;
            state[at] = kOpaque;
        } else if (was == kNone) {
            pixels[at] = s;
            state[at] = kTranslucent;
        } else {
            pixels[at] = s + ByteMul(pixels[at], 255 - qAlpha(s));
        }
        if (touchedRight < touchedLeft) {
            touchedLeft = touchedRight = x;
            touchedTop = touchedBottom = y;
        } else {
            touchedLeft = std::min(touchedLeft, x);
            touchedRight = std::max(touchedRight, x);
            touchedTop = std::min(touchedTop, y);
            touchedBottom = std::max(touchedBottom, y);
        }
        return true;
    };
    auto inkOf = [](uint32_t color, int coverage) -> uint32_t {
        return coverage == 0 ? 0 : coverage == 255 ? color : ByteMul(color, uint32_t(coverage));
    };
    // Lays one operation into the run's pixels, counting what it goes through; false when it
    // cannot join the run (what it laid is still in `changes`).
    auto lay = [&](const CapturedOp& op) {
        switch (op.kind) {
            case CapturedOp::kBars:
                for (int i = 0; i < op.count; i++) {
                    const Bar& b = bars_[op.first + i];
                    laid += size_t(b.pixels.width()) * size_t(b.pixels.height());
                    if (qAlpha(op.color) == 0) continue;
                    const int first = b.vertical ? b.pixels.top() : b.pixels.left();
                    const int last = b.vertical ? b.pixels.bottom() : b.pixels.right();
                    const int startCover = first == last && b.startCover == 255 ? b.endCover : b.startCover;
                    const uint32_t start = inkOf(op.color, startCover);
                    const uint32_t end = inkOf(op.color, first == last ? startCover : b.endCover);
                    for (int y = b.pixels.top(); y <= b.pixels.bottom(); y++)
                        for (int x = b.pixels.left(); x <= b.pixels.right(); x++) {
                            const int along = b.vertical ? y : x;
                            if (!put(x, y, along == first ? start : along == last ? end : op.color)) return false;
                        }
                }
                return true;
            case CapturedOp::kStamp: {
                const StampPixels& stamp = stampPixels_[op.first];
                laid += size_t(stamp.size.width()) * size_t(stamp.size.height());
                for (int y = 0; y < stamp.size.height(); y++) {
                    const auto* row = reinterpret_cast<const uint32_t*>(stamp.bits + y * stamp.stride);
                    for (int x = 0; x < stamp.size.width(); x++)
                        if (!put(op.at.x() + x, op.at.y() + y, row[x])) return false;
                }
                return true;
            }
            case CapturedOp::kGlyphs:
                for (int i = 0; i < op.count; i++) {
                    const PlacedCoverage& placed = glyphs_[op.first + i];
                    const GlyphCoverage& g = *placed.glyph;
                    laid += size_t(g.stride) * size_t(g.height);
                    if (op.color == 0) continue;
                    const int h = op.at.x() + placed.h + g.left, v = op.at.y() + placed.v + g.top;
                    for (int y = 0; y < g.height; y++)
                        for (int x = 0; x < g.width; x++)
                            if (!put(h + x, v + y, inkOf(op.color, g.cover[size_t(y) * size_t(g.stride) + size_t(x)])))
                                return false;
                }
                return true;
        }
        return true;
    };
    constexpr size_t kOperationPixels = 64;  // an operation's own work, as pixels laid
    std::vector<Run> runs;
    std::vector<QImage> images;
    bool any = false;
    // Ends the run of operations [first, end): as an image when that pays, then starts afresh.
    auto close = [&](uint32_t first, uint32_t end) {
        const uint32_t count = end - first;
        const QRect touched = touchedRight < touchedLeft ? QRect()
                                                         : QRect(QPoint(touchedLeft, touchedTop), QPoint(touchedRight, touchedBottom));
        const size_t area = size_t(touched.width()) * size_t(touched.height());
        QImage image;
        if (count >= 2 && !touched.isEmpty() && area <= 2 * laid + kOperationPixels * count)
            image = QImage(touched.width(), touched.height(), QImage::Format_ARGB32_Premultiplied);
        Run run{first, count, touched.topLeft(), {}};
        if (!image.isNull()) {
            for (int y = 0; y < touched.height(); y++)
                std::memcpy(image.scanLine(y), pixels.data() + size_t(touched.top() - top + y) * size_t(width) + size_t(touched.left() - left),
                            size_t(touched.width()) * 4);
            run.pixels = PixelsOf(image);
            images.push_back(std::move(image));
            any = true;
        }
        runs.push_back(run);
        if (!touched.isEmpty()) {
            for (int y = touched.top(); y <= touched.bottom(); y++) {
                const size_t at = size_t(y - top) * size_t(width) + size_t(touched.left() - left);
                std::fill_n(pixels.begin() + ptrdiff_t(at), touched.width(), 0u);
                std::fill_n(state.begin() + ptrdiff_t(at), touched.width(), uint8_t(kNone));
            }
        }
        touchedRight = touchedLeft - 1;
        laid = 0;
    };
    uint32_t first = 0;
    for (uint32_t k = 0; k < opCount_; k++) {
        changes.clear();
        const int before[4] = {touchedLeft, touchedTop, touchedRight, touchedBottom};
        const size_t laidBefore = laid;
        if (lay(ops_[k])) continue;
        // Taken back; the run ends before it and it starts the next one.
        for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
            pixels[c->at] = c->pixel;
            state[c->at] = c->state;
        }
        touchedLeft = before[0];
        touchedTop = before[1];
        touchedRight = before[2];
        touchedBottom = before[3];
        laid = laidBefore;
        if (k > first) close(first, k);
        first = k;
        changes.clear();
        if (!lay(ops_[k])) {  // it cannot be laid as one image even alone: played by itself
            close(k, k + 1);  // a run of one gets no image
            first = k + 1;
        }
    }
    if (opCount_ > first) close(first, opCount_);
    if (!any) return;
    // The images first: the runs' pixels point into them and stay where they are.
    runImages_ = std::move(images);
    runs_ = std::move(runs);
}

void DrawCapture::Free::operator()(const DrawCapture* capture) const {
    std::destroy_n(capture->glyphs_, capture->glyphCount_);
    std::destroy_n(capture->stamps_, capture->stampCount_);
    capture->~DrawCapture();
    ::operator delete(const_cast<DrawCapture*>(capture));
}

struct DrawContext::Impl {
    QImage ownImage;  // when the context draws into caller pixels
    QPaintDevice* device = nullptr;
    // The device is an image of premultiplied pixels: what it is stays while it is painted on.
    bool deviceStampable = false;
    QRect deviceRect;
    std::unique_ptr<QPainter> painter;
    GState gs;
    std::vector<GState> saved;
    std::vector<std::unique_ptr<Layer>> layers;
    QPainterPath path;
    bool hasCurrent = false;
    PainterState applied;  // of the device's painter
    std::unordered_map<EllipseKey, RingStamp, EllipseKeyHash> stamps;
    std::unordered_map<OutlineKey, RingStamp, OutlineKeyHash> strokeStamps;
    // The capture being made (null without one), whether it failed, and the clip it began under.
    std::unique_ptr<CaptureParts> capture;
    bool captureFailed = false;
    bool captureHasClip = false;
    QRegion captureClip;
    QTransform captureTransform;
    QPoint captureMove;

    // Where an operation laid straight into the pixels goes in the capture, with the move to
    // take off its places (the whole-pixel move in force when the capture began: the operations
    // are in device pixels, whatever the transform is meanwhile); null when there is no capture
    // or the capture cannot hold it (it failed then).
    CaptureParts* CaptureFor(QPoint* move) {
        if (!capture || captureFailed) return nullptr;
        if (!layers.empty() || gs.hasClip != captureHasClip ||
            (gs.hasClip && (!gs.clipIsRegion || gs.clipRegion != captureClip))) {
            captureFailed = true;
            return nullptr;
        }
        *move = captureMove;
        return capture.get();
    }
    // Something was drawn that a capture cannot hold.
    void CaptureMissed() {
        if (capture) captureFailed = true;
    }

    // True when the target takes premultiplied pixels and an image laid down at a whole pixel
    // blends as a fill would: no mask, the normal blend at full alpha, and at most one clip
    // rectangle.
    bool Stampable(const GState& s) const {
        if (s.mask || s.blend != DrawBlend::kNormal || s.alpha != 1.0) return false;
        if (s.hasClip && (!s.clipIsRegion || s.clipRects > 1)) return false;
        return !layers.empty() || deviceStampable;
    }

    // The stamp of a ring, drawn on first use; none when the ring cannot be stamped exactly here
    // or is too large to keep.
    const RingStamp* StampFor(const EllipseKey& key) {
        if (!Stampable(gs)) return nullptr;
        auto found = stamps.find(key);
        if (found != stamps.end()) return &found->second;
        RingStamp stamp;
        if (!MakeStamp(RingPath(key), QBrush(QColor::fromRgba64(QRgba64::fromRgba64(key.color))), key.antialias,
                       &stamp))
            return nullptr;
        if (stamps.size() >= kStampsKept) stamps.clear();
        return &stamps.emplace(key, std::move(stamp)).first->second;
    }

    // Strokes a small solid path in device pixels through a stamp of its outline, drawn once for
    // each shape at each place inside a pixel, pen and colour; false, with nothing drawn, when
    // the path cannot be stamped (the painter then strokes it, to the same pixels).
    bool StrokeStamped() {
        const QTransform& m = gs.ctm;
        if (m.type() > QTransform::TxTranslate || !Integral(m.dx()) || !Integral(m.dy())) return false;
        if (!gs.dash.isEmpty() || !(gs.lineWidth > 0) || !Stampable(gs)) return false;
        const int count = path.elementCount();
        // Single segments stay with the painter: their stamps were found off by a few pixels.
        if (count < 3 || count > kOutlineCacheShapeElements) return false;
        // Laid out in user space as the painter strokes it, moved by the whole-pixel transform.
        const double mx = m.dx(), my = m.dy();
        const QPainterPath::Element first = path.elementAt(0);
        const double px = std::floor(first.x - mx), py = std::floor(first.y - my);
        if (!(std::fabs(px) < 1e7 && std::fabs(py) < 1e7)) return false;
        // The pen as Pen() makes it: solid here, so width, mitre limit, cap and join are all.
        OutlineKey key;
        key.width = gs.lineWidth;
        key.miter = kPenMiterLimit;
        key.cap = int(gs.cap);
        key.join = int(gs.join);
        key.color = quint64(gs.stroke.rgba64());
        key.antialias = gs.antialias;
        for (int i = 0; i < count; i++) {
            const QPainterPath::Element e = path.elementAt(i);
            key.Add(double(e.type), (e.x - mx) - px, (e.y - my) - py);
        }
        auto found = strokeStamps.find(key);
        if (found == strokeStamps.end()) {
            const QPen pen = Pen();
            const QPainterPath user = path.translated(-mx, -my);
            RingStamp stamp;
            if (!MakeStamp(StrokedOutline(user, pen).translated(-px, -py), pen.brush(), gs.antialias, &stamp))
                return false;
            if (strokeStamps.size() >= kStampsKept) strokeStamps.clear();
            found = strokeStamps.emplace(key, std::move(stamp)).first;
        }
        const QPoint at(int(px + m.dx()) + found->second.origin.x(), int(py + m.dy()) + found->second.origin.y());
        BlitStamp(found->second.image, at);
        return true;
    }

    QSize size() const { return QSize(device->width(), device->height()); }
    QPainter& target() { return layers.empty() ? *painter : *layers.back()->painter; }
    PainterState& targetState() { return layers.empty() ? applied : layers.back()->applied; }

    QPen Pen() const {
        QPen pen(QBrush(gs.stroke), gs.lineWidth, Qt::SolidLine, gs.cap, gs.join);
        pen.setMiterLimit(kPenMiterLimit);
        if (!gs.dash.isEmpty()) {
            const double unit = gs.lineWidth > 0 ? gs.lineWidth : 1.0;
            QList<qreal> pattern;
            for (qreal d : gs.dash) pattern.push_back(std::max(d / unit, 1e-3));
            if (pattern.size() % 2) pattern.push_back(pattern.back());
            pen.setDashPattern(pattern);
            pen.setDashOffset(gs.dashPhase / unit);
        }
        return pen;
    }

    // Sets the state s on the painter; a painter's state record skips what is already set.
    static void SetUp(QPainter& p, PainterState& a, const GState& s, bool withMode) {
        if (!a.valid || a.antialias != s.antialias) {
            p.setRenderHint(QPainter::Antialiasing, s.antialias);
            p.setRenderHint(QPainter::SmoothPixmapTransform, s.antialias);
            a.antialias = s.antialias;
        }
        const int clip = !s.hasClip ? 0 : s.clipIsRegion ? 1 : 2;
        const bool clipChanged = !a.valid || a.clip != clip ||
                                 (clip == 1 && a.clipRegion != s.clipRegion) ||
                                 (clip == 2 && a.clipPath != s.clipPath);
        if (clipChanged) {
            // Clips are given in device space.
            p.resetTransform();
            a.transform = QTransform();
            if (clip == 0) p.setClipping(false);
            else if (clip == 1) p.setClipRegion(s.clipRegion);
            else p.setClipPath(s.clipPath);
            a.clip = clip;
            a.clipRegion = clip == 1 ? s.clipRegion : QRegion();
            a.clipPath = clip == 2 ? s.clipPath : QPainterPath();
        }
        if (!a.valid || clipChanged || a.transform != s.ctm) {
            p.setWorldTransform(s.ctm);
            a.transform = s.ctm;
        }
        if (!a.valid || a.opacity != s.alpha) {
            p.setOpacity(s.alpha);
            a.opacity = s.alpha;
        }
        const QPainter::CompositionMode mode = withMode ? ModeOf(s.blend) : QPainter::CompositionMode_SourceOver;
        if (!a.valid || a.mode != mode) {
            p.setCompositionMode(mode);
            a.mode = mode;
        }
        a.valid = true;
    }

    // Runs one drawing operation with the state s; with a mask the operation is composed apart.
    template <class F>
    void Paint(const GState& s, F&& draw) {
        CaptureMissed();
        QPainter& p = target();
        if (!s.mask) {
            SetUp(p, targetState(), s, true);
            draw(p);
            return;
        }
        QImage part(size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter q(&part);
            PainterState fresh;
            SetUp(q, fresh, s, false);
            draw(q);
            q.resetTransform();
            q.setClipping(false);
            q.setOpacity(1.0);
            q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            q.drawImage(0, 0, *s.mask);
        }
        p.resetTransform();
        p.setClipping(false);
        p.setOpacity(1.0);
        p.setCompositionMode(s.blend == DrawBlend::kClear ? QPainter::CompositionMode_DestinationOut
                                                          : ModeOf(s.blend));
        p.drawImage(0, 0, part);
        targetState().valid = false;
    }

    // Lays a premultiplied stamp down at a whole pixel, source over, as the painter lays an
    // image down there (the target must be stampable).
    void BlitStamp(const QImage& stamp, QPoint to) {
        QPoint move;
        if (CaptureParts* c = CaptureFor(&move)) {
            CapturedOp op;
            op.kind = CapturedOp::kStamp;
            op.at = to - move;
            op.first = int(c->stamps.size());
            op.count = 1;
            c->stamps.push_back(stamp);
            c->ops.push_back(op);
        }
        LayStamp(PixelsOf(stamp), to);
    }

    // Lays a stamp's pixels down as BlitStamp does, and keeps nothing.
    void LayStamp(const StampPixels& stamp, QPoint to) {
        const QRect area = Meet(QRect(to, stamp.size), TargetClip());
        if (area.isEmpty()) return;
        const auto [bits, stride] = Pixels();
        const uchar* stampBits = stamp.bits;
        const qsizetype stampStride = stamp.stride;
#if defined(PLEXA_WIDE_BLEND)
        const bool wide = area.width() >= 5 && WideBlend();
#endif
        for (int y = area.top(); y <= area.bottom(); y++) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride) + area.left();
            const auto* from = reinterpret_cast<const uint32_t*>(stampBits + (y - to.y()) * stampStride) + (area.left() - to.x());
#if defined(PLEXA_WIDE_BLEND)
            if (wide) {
                BlendRowWide(row, from, area.width());
                continue;
            }
#endif
            BlendRow(row, from, area.width());
        }
    }

    // Paint with the current state under another transform.
    template <class F>
    void PaintUnder(const QTransform& ctm, F&& draw) {
        const QTransform kept = gs.ctm;
        gs.ctm = ctm;
        Paint(gs, std::forward<F>(draw));
        gs.ctm = kept;
    }

    // The pen's width in device pixels when the transform keeps the axes and scales both alike
    // and the pen is solid; 0 otherwise.
    double AxisPenWidth() const {
        const QTransform& m = gs.ctm;
        if (m.type() > QTransform::TxScale || std::fabs(m.m11()) != std::fabs(m.m22())) return 0;
        if (!gs.dash.isEmpty() || !(gs.lineWidth > 0)) return 0;
        return gs.lineWidth * std::fabs(m.m11());
    }

    // The premultiplied pixels the operations land in.
    QImage& TargetImage() { return layers.empty() ? *static_cast<QImage*>(device) : layers.back()->image; }
    // The pixels of the target inside the clip's bounds (the clip is one rectangle wherever this
    // is asked); while a capture is played it is worked out once.
    QRect playClip;
    bool playing = false;
    QRect TargetClip() {
        if (playing) return playClip;
        const QRect whole = layers.empty() ? deviceRect : layers.back()->image.rect();
        return gs.hasClip ? Meet(whole, gs.clipBounds) : whole;
    }
    // The target's first pixel and the bytes from one row to the next; while a capture is played
    // they too are read once.
    struct TargetPixels {
        uchar* bits = nullptr;
        qsizetype stride = 0;
    };
    TargetPixels playPixels;
    TargetPixels Pixels() {
        if (playing) return playPixels;
        QImage& image = TargetImage();
        return {const_cast<uchar*>(image.constBits()), image.bytesPerLine()};
    }

    // Fills device rectangles in the stroke colour straight into the target's pixels, with the
    // painter's own arithmetic: a rectangle on whole pixels is filled, or blended source-over,
    // exactly as the painter fills it. A bar whose sides lie on the pixel grid and whose ends do
    // not (a stroke with round ends) takes for each end pixel the coverage the painter gives an
    // end at that place inside its pixel, learnt once from the painter. False, with nothing
    // drawn, for any other rectangle (the painter then fills them).
    bool FillDeviceRectsDirect(const QRectF* rects, int count) {
        if (!Stampable(gs)) return false;
        if (count > kMostBars) return false;
        Bar bars[kMostBars];
        for (int i = 0; i < count; i++) {
            const QRectF r = rects[i].width() < 0 || rects[i].height() < 0 ? rects[i].normalized() : rects[i];
            if (!(std::fabs(r.x()) < 1e7 && std::fabs(r.y()) < 1e7 && r.width() < 1e7 && r.height() < 1e7))
                return false;
            const bool wholeX = Integral(r.left()) && Integral(r.right());
            const bool wholeY = Integral(r.top()) && Integral(r.bottom());
            Bar& b = bars[i];
            if (!wholeX && !wholeY) return false;
            if (!(wholeX && wholeY)) {
                if (!gs.antialias) return false;
                b.vertical = wholeX;
                const double lo = b.vertical ? r.top() : r.left(), hi = b.vertical ? r.bottom() : r.right();
                if (Ceil(lo) > Floor(hi)) return false;  // both ends in one pixel
                if (!Integral(lo)) b.startCover = EndCoverage(b.vertical, false, lo - Floor(lo));
                if (!Integral(hi)) b.endCover = EndCoverage(b.vertical, true, hi - Floor(hi));
            }
            b.pixels = QRect(QPoint(int(Floor(r.left())), int(Floor(r.top()))),
                             QPoint(int(Ceil(r.right())) - 1, int(Ceil(r.bottom())) - 1));
        }
        LayBars(bars, count, gs.strokeInk);
        return true;
    }

    // Lays bars down in a premultiplied colour, and keeps them in the capture being made.
    void LayBars(const Bar* bars, int count, uint32_t color) {
        QPoint move;
        if (CaptureParts* c = CaptureFor(&move)) {
            CapturedOp op;
            op.kind = CapturedOp::kBars;
            op.color = color;
            op.first = int(c->bars.size());
            op.count = count;
            for (int i = 0; i < count; i++) {
                c->bars.push_back(bars[i]);
                c->bars.back().pixels.translate(-move);
            }
            c->ops.push_back(op);
        }
        PaintBars(bars, count, color, QPoint());
    }

    // Fills a rectangle in the fill colour straight into the target's pixels when its edges lie
    // on the pixel grid: every pixel inside is covered whole, so the painter gives each the colour
    // laid source-over onto it, as here. False, with nothing drawn, for any other rectangle.
    bool FillRectDirect(const QRectF& user) {
        if (!FillsDirect()) return false;
        Bar bar;
        switch (DirectBar(user, &bar)) {
        case Direct::kNo: return false;
        case Direct::kNothing: return true;
        case Direct::kBar: break;
        }
        LayBars(&bar, 1, gs.fillInk);
        return true;
    }

    // Whether rectangles may be filled straight into the target's pixels at all.
    bool FillsDirect() const { return gs.ctm.type() <= QTransform::TxScale && Stampable(gs); }

    // The bar that fills a rectangle whose edges lie on the pixel grid, for FillsDirect: kNo for
    // any other rectangle, kNothing for one that covers no pixel.
    enum class Direct { kNo, kNothing, kBar };
    Direct DirectBar(const QRectF& user, Bar* bar) const {
        const QRectF r = gs.ctm.mapRect(user.normalized());
        if (!(std::fabs(r.x()) < 1e7 && std::fabs(r.y()) < 1e7 && r.width() < 1e7 && r.height() < 1e7)) return Direct::kNo;
        if (!Integral(r.left()) || !Integral(r.top()) || !Integral(r.right()) || !Integral(r.bottom())) return Direct::kNo;
        if (r.width() <= 0 || r.height() <= 0) return Direct::kNothing;
        bar->pixels = QRect(QPoint(int(r.left()), int(r.top())), QPoint(int(r.right()) - 1, int(r.bottom()) - 1));
        return Direct::kBar;
    }

    // Lays bars down in a premultiplied colour, moved by `move`, under the clip in force.
    void PaintBars(const Bar* bars, int count, uint32_t color, QPoint move) {
        if (qAlpha(color) == 0) return;
        const QRect clip = TargetClip();
        const auto [bits, stride] = Pixels();
        // The colour at a coverage, and what of the pixel under it stays.
        struct Ink {
            uint32_t c = 0, rest = 255;
        };
        auto inkOf = [color](int coverage) {
            Ink ink;
            if (coverage == 0) return ink;
            ink.c = coverage == 255 ? color : ByteMul(color, uint32_t(coverage));
            ink.rest = 255 - uint32_t(qAlpha(ink.c));
            return ink;
        };
        // A run of pixels at one coverage.
        auto blend = [](uint32_t* p, int n, const Ink& ink) {
            if (ink.c == 0 && ink.rest == 255) return;
            if (ink.rest == 0) {
                for (int i = 0; i < n; i++) p[i] = ink.c;
            } else {
                for (int i = 0; i < n; i++) p[i] = ink.c + ByteMul(p[i], ink.rest);
            }
        };
        const Ink full = inkOf(255);
        for (int i = 0; i < count; i++) {
            const Bar& b = bars[i];
            const QRect pixels = b.pixels.translated(move);
            const QRect area = Meet(pixels, clip);
            if (area.isEmpty()) continue;
            const int first = b.vertical ? pixels.top() : pixels.left();
            const int last = b.vertical ? pixels.bottom() : pixels.right();
            // A bar of one pixel has at most one end inside it. Both inks are worked out from
            // their coverage rather than one copied from the other: the copy was stored in halves
            // and read back whole, which the processor cannot forward and waits for.
            const int startCover = first == last && b.startCover == 255 ? b.endCover : b.startCover;
            const Ink start = inkOf(startCover);
            const Ink end = inkOf(first == last ? startCover : b.endCover);
            auto inkAt = [&](int along) -> const Ink& { return along == first ? start : along == last ? end : full; };
            const int left = area.left(), width = area.width();
            auto* row = reinterpret_cast<uint32_t*>(bits + area.top() * stride);
            if (b.vertical) {
                for (int y = area.top(); y <= area.bottom(); y++, row = reinterpret_cast<uint32_t*>(reinterpret_cast<uchar*>(row) + stride)) {
                    const Ink& ink = inkAt(y);
                    if (width == 1 && ink.rest == 0) row[left] = ink.c;
                    else blend(row + left, width, ink);
                }
                continue;
            }
            for (int y = area.top(); y <= area.bottom(); y++, row = reinterpret_cast<uint32_t*>(reinterpret_cast<uchar*>(row) + stride)) {
                int x = left;
                const int stop = area.right() + 1;
                if (x == first) blend(row + x++, 1, start);
                const int middleEnd = std::min(stop, last);
                if (middleEnd > x) {
                    blend(row + x, middleEnd - x, full);
                    x = middleEnd;
                }
                if (x < stop) blend(row + x, stop - x, inkAt(x));
            }
        }
    }

    // The coverage the painter gives the end pixel of a one-pixel bar whose end lies `inside`
    // (0..1) into that pixel: learnt by filling such a bar once.
    static int EndCoverage(bool vertical, bool end, double inside) {
        static auto* learnt = new std::unordered_map<uint64_t, int>;
        // The last answers, by a few bits of their key, in front of the map.
        struct Recent {
            uint64_t key = ~uint64_t(0);
            int coverage = 0;
        };
        static Recent recent[64];
        uint64_t key;
        std::memcpy(&key, &inside, sizeof key);
        key = key * 4 + uint64_t(vertical) * 2 + uint64_t(end);
        Recent& slot = recent[(key ^ (key >> 29) ^ (key >> 41)) & 63];
        if (slot.key == key) return slot.coverage;
        if (auto found = learnt->find(key); found != learnt->end()) {
            slot = {key, found->second};
            return found->second;
        }
        QImage probe(4, 4, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        {
            QPainter p(&probe);
            p.setRenderHint(QPainter::Antialiasing, true);
            const double lo = end ? 0.0 : 1 + inside, hi = end ? 2 + inside : 4.0;
            p.fillRect(vertical ? QRectF(1, lo, 1, hi - lo) : QRectF(lo, 1, hi - lo, 1), QColor(0, 0, 0));
        }
        const int at = end ? 2 : 1;
        const int coverage = qAlpha(vertical ? probe.pixel(1, at) : probe.pixel(at, 1));
        learnt->emplace(key, coverage);
        return coverage;
    }

    // Fills device rectangles in the stroke colour, as one operation.
    void FillDeviceRects(const QRectF* rects, int count) {
        if (FillDeviceRectsDirect(rects, count)) return;
        bool invertible = false;
        const QTransform inv = gs.ctm.inverted(&invertible);
        if (!invertible) return;
        const QColor color = gs.stroke;
        Paint(gs, [&](QPainter& p) {
            for (int i = 0; i < count; i++) {
                const QRectF r = inv.mapRect(rects[i]);
                // Whole pixels take the painter's quickest fill.
                if (Integral(r.x()) && Integral(r.y()) && Integral(r.width()) && Integral(r.height()))
                    p.fillRect(r.toRect(), color);
                else
                    p.fillRect(r, color);
            }
        });
    }

    // A stroke of the current path when it is one horizontal or vertical segment, filled as a
    // rectangle: the painter fills a rectangle with its exact coverage. A round cap becomes its
    // area spread over its pixel column, which is exact when the cap lies in one column and the
    // rows are whole (pens of 1 and 2 on the pixel grid). False when the stroke is no such
    // segment.
    bool StrokeSegmentAsRect() {
        if (path.elementCount() != 2 || !path.elementAt(0).isMoveTo() || !path.elementAt(1).isLineTo()) return false;
        return StrokeSegmentAsRect(path.elementAt(0), path.elementAt(1));
    }
    // A wire's segment as StrokeSegmentAsRect below lays it down, in fewer steps: a pen of one
    // pixel with round ends, anti-aliased, from the centre of one pixel to the centre of another
    // along a row or a column, under a transform that only moves (`type`, the transform's). The
    // bar, its end coverages and its colour are worked out as there, to the last bit. False,
    // with nothing drawn, for any other segment or state.
    bool StrokeCentredHairline(const QPointF& a, const QPointF& b, QTransform::TransformationType type) {
        if (!PixelCentre(a.x()) || !PixelCentre(a.y()) || !PixelCentre(b.x()) || !PixelCentre(b.y())) return false;
        const bool horizontal = a.y() == b.y();
        if (a == b || (!horizontal && a.x() != b.x())) return false;
        if (type > QTransform::TxTranslate || gs.lineWidth != 1.0 || gs.cap != Qt::RoundCap || !gs.antialias ||
            !gs.dash.isEmpty() || !Stampable(gs))
            return false;
        const double cap = kPi * 1.0 / 8;
        const double from = horizontal ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
        const double to = horizontal ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
        // The rectangle's far end, as its origin plus its length gives it.
        const double lo = from - cap, hi = lo + ((to + cap) - lo);
        Bar bar;
        bar.vertical = !horizontal;
        const double first = Floor(lo);
        bar.startCover = EndCoverage(bar.vertical, false, lo - first);
        bar.endCover = EndCoverage(bar.vertical, true, hi - Floor(hi));
        const int along = int(first), last = int(Ceil(hi)) - 1;
        const int across = int(horizontal ? a.y() - 0.5 : a.x() - 0.5);
        bar.pixels = horizontal ? QRect(QPoint(along, across), QPoint(last, across))
                                : QRect(QPoint(across, along), QPoint(across, last));
        LayBars(&bar, 1, gs.strokeInk);
        return true;
    }
    // Whether v is the centre of a pixel, not far from the origin.
    static bool PixelCentre(double v) { return std::fabs(v) < 4e6 && double(int64_t(v - 0.5)) == v - 0.5; }

    // The same for the segment from a to b in device space.
    bool StrokeSegmentAsRect(const QPointF& a, const QPointF& b) {
        const double w = AxisPenWidth();
        if (w <= 0) return false;
        const bool horizontal = a.y() == b.y();
        if (a == b || (!horizontal && a.x() != b.x())) return false;
        // Along the segment: from, to; across: the centre line.
        const double from = horizontal ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
        const double to = horizontal ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
        const double centre = horizontal ? a.y() : a.x();
        const double h = w / 2;
        double cap = 0;
        if (gs.cap == Qt::SquareCap) {
            cap = h;
        } else if (gs.cap == Qt::RoundCap) {
            const bool wholeRows = Integral(centre - h) && Integral(centre + h);
            const bool oneColumn = to + h <= Floor(to) + 1 && from - h >= Ceil(from) - 1;
            if ((w != 1 && w != 2) || !wholeRows || !oneColumn || !gs.antialias) return false;
            cap = kPi * w / 8;
        }
        const double lo = from - cap, hi = to + cap;
        if (!gs.antialias && !(Integral(lo) && Integral(hi) && Integral(centre - h) && Integral(centre + h)))
            return false;
        const QRectF r = horizontal ? QRectF(lo, centre - h, hi - lo, w) : QRectF(centre - h, lo, w, hi - lo);
        FillDeviceRects(&r, 1);
        return true;
    }

    // A frame of a rectangle with mitred corners whose edges lie on the pixel grid: four
    // rectangles. False for any other.
    bool StrokeRectAsRects(const QRectF& user) {
        const double w = AxisPenWidth();
        if (w <= 0 || gs.join != Qt::MiterJoin) return false;
        const QRectF r = gs.ctm.mapRect(user.normalized());
        const double h = w / 2;
        const QRectF outer = r.adjusted(-h, -h, h, h), inner = r.adjusted(h, h, -h, -h);
        if (!(r.width() > 0 && r.height() > 0) || !Integral(outer.left()) || !Integral(outer.top()) ||
            !Integral(outer.right()) || !Integral(outer.bottom()))
            return false;
        if (inner.width() <= 0 || inner.height() <= 0) {
            FillDeviceRects(&outer, 1);
            return true;
        }
        if (!Integral(inner.left()) || !Integral(inner.top())) return false;
        const QRectF ring[4] = {
            QRectF(QPointF(outer.left(), outer.top()), QPointF(outer.right(), inner.top())),
            QRectF(QPointF(outer.left(), inner.bottom()), QPointF(outer.right(), outer.bottom())),
            QRectF(QPointF(outer.left(), inner.top()), QPointF(inner.left(), inner.bottom())),
            QRectF(QPointF(inner.right(), inner.top()), QPointF(outer.right(), inner.bottom())),
        };
        FillDeviceRects(ring, 4);
        return true;
    }

    void Append(const QPainterPath& userPath) {
        // Joined to the current point by a line, as one subpath.
        const QPainterPath mapped = gs.ctm.map(userPath);
        for (int i = 0; i < mapped.elementCount(); i++) {
            const QPainterPath::Element e = mapped.elementAt(i);
            if (e.isMoveTo()) {
                if (hasCurrent) path.lineTo(e.x, e.y);
                else path.moveTo(e.x, e.y);
            } else if (e.isLineTo()) {
                path.lineTo(e.x, e.y);
            } else if (e.isCurveTo() && i + 2 < mapped.elementCount()) {
                const QPainterPath::Element c2 = mapped.elementAt(i + 1), end = mapped.elementAt(i + 2);
                path.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
                i += 2;
            }
            hasCurrent = true;
        }
    }

    // An arc in user space from angle a (radians) sweeping by sweep.
    void AppendArc(double cx, double cy, double r, double a, double sweep) {
        QPainterPath u;
        u.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
        u.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), -a * 180.0 / kPi, -sweep * 180.0 / kPi);
        Append(u);
    }

    void IntersectClip(const QRegion* region, const QPainterPath* devPath) {
        if (!gs.hasClip) {
            gs.hasClip = true;
            gs.clipIsRegion = region != nullptr;
            if (region) SetClipRegion(gs, *region);
            else gs.clipPath = *devPath;
            return;
        }
        if (gs.clipIsRegion && region) {
            SetClipRegion(gs, gs.clipRegion.intersected(*region));
            return;
        }
        QPainterPath current;
        if (gs.clipIsRegion) current.addRegion(gs.clipRegion);
        else current = gs.clipPath;
        QPainterPath other;
        if (region) other.addRegion(*region);
        else other = *devPath;
        gs.clipPath = current.intersected(other);
        gs.clipIsRegion = false;
    }
};

DrawContext::Impl& DrawContextImpl(DrawContext& ctx) { return *ctx.impl_; }

std::unique_ptr<DrawContext> MakeDrawContext(std::unique_ptr<DrawContext::Impl> impl) {
    impl->deviceRect = QRect(0, 0, impl->device->width(), impl->device->height());
    impl->deviceStampable = impl->device->devType() == QInternal::Image &&
                            static_cast<const QImage*>(impl->device)->format() == QImage::Format_ARGB32_Premultiplied;
    return std::unique_ptr<DrawContext>(new DrawContext(std::move(impl)));
}

std::unique_ptr<DrawContext> DrawContextForPaintDevice(QPaintDevice* device) {
    if (!device || device->width() <= 0 || device->height() <= 0) return nullptr;
    auto impl = std::make_unique<DrawContext::Impl>();
    impl->device = device;
    impl->painter = std::make_unique<QPainter>();
    if (!impl->painter->begin(device)) return nullptr;
    return MakeDrawContext(std::move(impl));
}

std::unique_ptr<DrawContext> DrawContext::ForPixels(uint8_t* pixels, int width, int height,
                                                    int rowBytes, DrawPixelFormat format) {
    const int bytes = format == DrawPixelFormat::kGrey8 ? 1 : 4;
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * bytes) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->ownImage = QImage(pixels, width, height, rowBytes,
                            format == DrawPixelFormat::kGrey8 ? QImage::Format_Grayscale8
                                                             : QImage::Format_ARGB32_Premultiplied);
    impl->device = &impl->ownImage;
    impl->painter = std::make_unique<QPainter>();
    if (!impl->painter->begin(impl->device)) return nullptr;
    return MakeDrawContext(std::move(impl));
}

DrawContext::DrawContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DrawContext::~DrawContext() {
    while (!impl_->layers.empty()) EndTransparencyLayer();
    impl_->painter->end();
}

int DrawContext::width() const { return impl_->device->width(); }
int DrawContext::height() const { return impl_->device->height(); }

void DrawContext::SaveState() { impl_->saved.push_back(impl_->gs); }

void DrawContext::RestoreState() {
    if (impl_->saved.empty()) return;
    impl_->gs = std::move(impl_->saved.back());
    impl_->saved.pop_back();
}

void DrawContext::Translate(double dx, double dy) { impl_->gs.ctm = QTransform::fromTranslate(dx, dy) * impl_->gs.ctm; }
void DrawContext::Scale(double sx, double sy) { impl_->gs.ctm = QTransform::fromScale(sx, sy) * impl_->gs.ctm; }
void DrawContext::Rotate(double radians) {
    QTransform r;
    r.rotateRadians(radians);
    impl_->gs.ctm = r * impl_->gs.ctm;
}

void DrawContext::SetLineWidth(double width) { impl_->gs.lineWidth = std::max(0.0, width); }

void DrawContext::SetLineCap(DrawCap cap) {
    impl_->gs.cap = cap == DrawCap::kRound ? Qt::RoundCap : cap == DrawCap::kSquare ? Qt::SquareCap : Qt::FlatCap;
}

void DrawContext::SetLineJoin(DrawJoin join) {
    impl_->gs.join = join == DrawJoin::kRound ? Qt::RoundJoin : join == DrawJoin::kBevel ? Qt::BevelJoin : Qt::MiterJoin;
}

void DrawContext::SetLineDash(double phase, const double* lengths, size_t count) {
    impl_->gs.dash.clear();
    impl_->gs.dashPhase = phase;
    double total = 0;
    for (size_t i = 0; lengths && i < count; i++) {
        impl_->gs.dash.push_back(lengths[i]);
        total += std::max(0.0, lengths[i]);
    }
    if (total <= 0) impl_->gs.dash.clear();
}

void DrawContext::SetBlend(DrawBlend blend) { impl_->gs.blend = blend; }
void DrawContext::SetAlpha(double alpha) { impl_->gs.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0; }
void DrawContext::SetAntialias(bool on) { impl_->gs.antialias = on; }
void DrawContext::SetFlatness(double) {}  // curves are flattened by the painter itself
void DrawContext::SetStrokeColor(const DrawColor& color) {
    impl_->gs.stroke = ToQColor(color);
    impl_->gs.strokeInk = InkOf(impl_->gs.stroke);
}
void DrawContext::SetFillColor(const DrawColor& color) {
    impl_->gs.fill = ToQColor(color);
    impl_->gs.fillInk = InkOf(impl_->gs.fill);
}

void DrawContext::BeginPath() {
    impl_->path.clear();  // keeps the path's storage for the next one
    impl_->hasCurrent = false;
}

bool DrawContext::PathIsEmpty() const { return impl_->path.isEmpty(); }

void DrawContext::MoveTo(double x, double y) {
    impl_->path.moveTo(impl_->gs.ctm.map(QPointF(x, y)));
    impl_->hasCurrent = true;
}

void DrawContext::LineTo(double x, double y) {
    if (!impl_->hasCurrent) return MoveTo(x, y);
    impl_->path.lineTo(impl_->gs.ctm.map(QPointF(x, y)));
}

void DrawContext::AddArc(double cx, double cy, double radius, double start, double end, bool clockwise) {
    if (!(radius >= 0) || !std::isfinite(start) || !std::isfinite(end)) return;
    double sweep = end - start;
    if (!clockwise && sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    if (clockwise && sweep > 0) sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    impl_->AppendArc(cx, cy, radius, start, sweep);
}

void DrawContext::AddArcToPoint(double x1, double y1, double x2, double y2, double radius) {
    if (!impl_->hasCurrent) return MoveTo(x1, y1);
    bool invertible = false;
    const QTransform inv = impl_->gs.ctm.inverted(&invertible);
    if (!invertible) return;
    const QPointF p0 = inv.map(impl_->path.currentPosition());
    const double ux = p0.x() - x1, uy = p0.y() - y1, vx = x2 - x1, vy = y2 - y1;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    const double cross = ux * vy - uy * vx;
    if (radius <= 0 || lu == 0 || lv == 0 || std::fabs(cross) < 1e-12 * lu * lv) return LineTo(x1, y1);
    const double cosTheta = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
    const double theta = std::acos(cosTheta);
    const double d = radius / std::tan(theta / 2);
    const double t1x = x1 + ux / lu * d, t1y = y1 + uy / lu * d;
    const double t2x = x1 + vx / lv * d, t2y = y1 + vy / lv * d;
    const double bx = ux / lu + vx / lv, by = uy / lu + vy / lv, lb = std::hypot(bx, by);
    const double c = radius / std::sin(theta / 2);
    const double cx = x1 + bx / lb * c, cy = y1 + by / lb * c;
    const double a1 = std::atan2(t1y - cy, t1x - cx);
    double sweep = std::atan2(t2y - cy, t2x - cx) - a1;
    while (sweep > kPi) sweep -= kTwoPi;
    while (sweep < -kPi) sweep += kTwoPi;
    impl_->AppendArc(cx, cy, radius, a1, sweep);
}

void DrawContext::AddRect(const DrawRectF& r) {
    QPainterPath u;
    u.addRect(QRectF(r.x, r.y, r.width, r.height));
    impl_->path.addPath(impl_->gs.ctm.map(u));
    impl_->hasCurrent = true;
}

void DrawContext::ClosePath() {
    if (impl_->path.elementCount()) impl_->path.closeSubpath();
}

void DrawContext::StrokeLine(double x1, double y1, double x2, double y2) {
    // Mapped as the transform maps points; one that only moves adds its move.
    const QTransform& m = impl_->gs.ctm;
    const QTransform::TransformationType type = m.type();
    QPointF a(x1, y1), b(x2, y2);
    if (type == QTransform::TxTranslate) {
        a = QPointF(x1 + m.dx(), y1 + m.dy());
        b = QPointF(x2 + m.dx(), y2 + m.dy());
    } else if (type != QTransform::TxNone) {
        a = m.map(a);
        b = m.map(b);
    }
    if (impl_->StrokeCentredHairline(a, b, type) || impl_->StrokeSegmentAsRect(a, b)) {
        if (impl_->hasCurrent) BeginPath();
        return;
    }
    BeginPath();
    impl_->path.moveTo(a);
    impl_->path.lineTo(b);
    impl_->hasCurrent = true;
    DrawPath(DrawPathMode::kStroke);
}

void DrawContext::DrawPath(DrawPathMode mode) {
    if (mode == DrawPathMode::kStroke && (impl_->StrokeSegmentAsRect() || impl_->StrokeStamped()))
        return BeginPath();
    bool invertible = false;
    const QTransform inv = impl_->gs.ctm.inverted(&invertible);
    if (invertible && !impl_->path.isEmpty()) {
        QPainterPath user = inv.map(impl_->path);
        user.setFillRule(Qt::WindingFill);
        const QPen pen = impl_->Pen();
        const QBrush brush(impl_->gs.fill);
        impl_->Paint(impl_->gs, [&](QPainter& p) {
            if (mode != DrawPathMode::kStroke) p.fillPath(user, brush);
            if (mode != DrawPathMode::kFill && impl_->gs.lineWidth > 0) StrokeOutline(p, user, pen);
        });
    }
    BeginPath();
}

void DrawContext::FillRect(const DrawRectF& r) {
    const QRectF rect(r.x, r.y, r.width, r.height);
    if (impl_->FillRectDirect(rect)) return;
    const QBrush brush(impl_->gs.fill);
    impl_->Paint(impl_->gs, [&](QPainter& p) { p.fillRect(rect, brush); });
}

void DrawContext::FillRects(const DrawRectF* rects, size_t count) {
    if (!rects || count == 0) return;
    if (!impl_->FillsDirect()) {
        for (size_t i = 0; i < count; i++) FillRect(rects[i]);
        return;
    }
    // Rectangles on the pixel grid wait as bars and go down together, in their order, before any
    // other rectangle is filled by itself in its turn: so the pixels are those of filling each
    // one after another.
    const uint32_t color = impl_->gs.fillInk;
    constexpr size_t kLaidAtOnce = 4096;
    std::vector<Bar> bars;
    bars.reserve(std::min(count, kLaidAtOnce));
    auto lay = [&] {
        if (!bars.empty()) impl_->LayBars(bars.data(), int(bars.size()), color);
        bars.clear();
    };
    for (size_t i = 0; i < count; i++) {
        const QRectF rect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        Bar bar;
        switch (impl_->DirectBar(rect, &bar)) {
        case Impl::Direct::kBar:
            bars.push_back(bar);
            if (bars.size() == kLaidAtOnce) lay();
            break;
        case Impl::Direct::kNothing: break;
        case Impl::Direct::kNo:
            lay();
            FillRect(rects[i]);
            break;
        }
    }
    lay();
}

void DrawContext::StrokeRect(const DrawRectF& r) {
    if (impl_->StrokeRectAsRects(QRectF(r.x, r.y, r.width, r.height))) return;
    QPainterPath u;
    u.addRect(QRectF(r.x, r.y, r.width, r.height));
    const QPen pen = impl_->Pen();
    impl_->Paint(impl_->gs, [&](QPainter& p) { StrokeOutline(p, u, pen); });
}

bool DrawContext::StrokeEllipse(const DrawRectF& r) {
    const GState& gs = impl_->gs;
    if (gs.ctm.type() > QTransform::TxScale || !gs.dash.isEmpty() || !(gs.lineWidth > 0)) return false;
    const QRectF rect = QRectF(r.x, r.y, r.width, r.height).normalized();
    const double a = rect.width() / 2, b = rect.height() / 2, h = gs.lineWidth / 2;
    // A pen as wide as the ellipse's minor half-axis covers all inside it; a narrower pen that
    // is wider than the curve is round makes the inner edge turn back on itself.
    const bool solid = h >= std::min(a, b);
    if (!(std::min(a, b) > 0) || (!solid && h * std::max(a, b) >= std::min(a, b) * std::min(a, b)))
        return false;
    // The ring is laid out in device pixels around the centre's place inside its pixel, and
    // moved to that pixel by whole pixels: so a ring drawn once (a stamp) lands on exactly the
    // pixels that drawing it anew would cover, wherever the same ring falls at the same place
    // inside a pixel.
    const QPointF centre = gs.ctm.map(rect.center());
    const QPointF pixel(Floor(centre.x()), Floor(centre.y()));
    const QPointF inside = centre - pixel;
    if (!(std::fabs(pixel.x()) < 1e7 && std::fabs(pixel.y()) < 1e7)) return false;
    const EllipseKey key{a, b, h, gs.ctm.m11(), gs.ctm.m22(), inside.x(), inside.y(), quint64(gs.stroke.rgba64()),
                         gs.antialias};
    if (const RingStamp* stamp = impl_->StampFor(key)) {
        const QPoint to(int(pixel.x()) + stamp->origin.x(), int(pixel.y()) + stamp->origin.y());
        impl_->BlitStamp(stamp->image, to);
        return true;
    }
    const QPainterPath ring = RingPath(key);
    const QBrush brush(gs.stroke);
    impl_->PaintUnder(QTransform::fromTranslate(pixel.x(), pixel.y()), [&](QPainter& p) { p.fillPath(ring, brush); });
    return true;
}

void DrawContext::ClipToRect(const DrawRectF& r) { ClipToRects(&r, 1); }

void DrawContext::ClipToRects(const DrawRectF* rects, size_t count) {
    const QTransform& m = impl_->gs.ctm;
    const bool axisAligned = m.type() <= QTransform::TxScale;
    QRegion region;
    QPainterPath devPath;
    devPath.setFillRule(Qt::WindingFill);
    bool integral = axisAligned;
    std::vector<QRect> ints;
    ints.reserve(count);
    for (size_t i = 0; rects && i < count; i++) {
        const QRectF dev = m.mapRect(QRectF(rects[i].x, rects[i].y, rects[i].width, rects[i].height)).normalized();
        if (integral && Integral(dev.x()) && Integral(dev.y()) && Integral(dev.width()) && Integral(dev.height())) {
            if (!dev.isEmpty()) ints.push_back(dev.toRect());
        } else {
            integral = false;
        }
        QPainterPath u;
        u.addRect(QRectF(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
        devPath.addPath(m.map(u));
    }
    if (integral) {
        region = RegionOf(ints);
        impl_->IntersectClip(&region, nullptr);
    } else {
        impl_->IntersectClip(nullptr, &devPath);
    }
}

void DrawContext::ClipToMask(const DrawImage& mask, const DrawRectF* source, const DrawRectF& rect) {
    const QImage& image = mask.impl().image;
    const QRectF src = source ? QRectF(source->x, source->y, source->width, source->height)
                              : QRectF(0, 0, image.width(), image.height());
    auto dev = std::make_shared<QImage>(impl_->size(), QImage::Format_Alpha8);
    dev->fill(0);
    {
        QPainter p(dev.get());
        p.setRenderHint(QPainter::SmoothPixmapTransform, impl_->gs.antialias);
        p.setWorldTransform(impl_->gs.ctm);
        p.drawImage(QRectF(rect.x, rect.y, rect.width, rect.height), CoverageOf(image), src);
        if (impl_->gs.mask) {
            p.resetTransform();
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, *impl_->gs.mask);
        }
    }
    impl_->gs.mask = std::move(dev);
}

void DrawContext::DrawImageIn(const DrawImage& image, const DrawRectF* source, const DrawRectF& dest) {
    const QImage& img = image.impl().image;
    const QRectF target(dest.x, dest.y, dest.width, dest.height);
    const QRectF src = source ? QRectF(source->x, source->y, source->width, source->height)
                              : QRectF(0, 0, img.width(), img.height());
    impl_->Paint(impl_->gs, [&](QPainter& p) { p.drawImage(target, img, src); });
}

void DrawContext::BeginTransparencyLayer() {
    auto layer = std::make_unique<Layer>();
    layer->image = QImage(impl_->size(), QImage::Format_ARGB32_Premultiplied);
    layer->image.fill(Qt::transparent);
    layer->painter = std::make_unique<QPainter>(&layer->image);
    layer->composite = impl_->gs;
    impl_->saved.push_back(impl_->gs);
    impl_->layers.push_back(std::move(layer));
    impl_->gs.alpha = 1.0;
    impl_->gs.blend = DrawBlend::kNormal;
    impl_->gs.hasClip = false;
    impl_->gs.mask.reset();
}

void DrawContext::EndTransparencyLayer() {
    if (impl_->layers.empty()) return;
    std::unique_ptr<Layer> layer = std::move(impl_->layers.back());
    impl_->layers.pop_back();
    layer->painter->end();
    RestoreState();
    GState s = layer->composite;
    s.ctm = QTransform();
    impl_->Paint(s, [&](QPainter& p) { p.drawImage(0, 0, layer->image); });
}

void DrawContext::Flush() {}

std::shared_ptr<DrawImage> DrawImage::FromPixels(const uint8_t* pixels, int width, int height,
                                                 int rowBytes, DrawPixelFormat format) {
    const int bytes = format == DrawPixelFormat::kGrey8 ? 1 : 4;
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * bytes) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = QImage(pixels, width, height, rowBytes,
                         format == DrawPixelFormat::kGrey8 ? QImage::Format_Grayscale8
                                                           : QImage::Format_ARGB32_Premultiplied)
                      .copy();
    if (impl->image.isNull()) return nullptr;
    return std::shared_ptr<DrawImage>(new DrawImage(std::move(impl)));
}

DrawImage::DrawImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DrawImage::~DrawImage() = default;
int DrawImage::width() const { return impl_->image.width(); }
int DrawImage::height() const { return impl_->image.height(); }
DrawPixelFormat DrawImage::format() const {
    return impl_->image.format() == QImage::Format_Grayscale8 ? DrawPixelFormat::kGrey8 : DrawPixelFormat::kARGB32;
}
bool DrawImage::WritePNG(const std::string& path) const {
    return impl_->image.save(QString::fromStdString(path), "PNG");
}

const QImage& DrawImageQImage(const DrawImage& image) { return image.impl().image; }

namespace {

struct MappedPixels {
    void* start;
    size_t length;
};

// The blocks of window images that are gone, kept for the next ones (at most kKeptBlocks, the
// smallest given back first): a window opened after another closed, resized, or an overlay made
// for the next drag takes one whose pages are in place, with no page to fault in or to clear.
// Kept blocks are marked free to the system, which takes them back only when short of memory.
constexpr size_t kKeptBlocks = 2;

// Never destroyed: an image may go while the program ends, after static objects are gone.
std::mutex& KeptMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<MappedPixels>& KeptBlocks() {
    static auto* kept = new std::vector<MappedPixels>;
    return *kept;
}

void ReleasePixels(void* info) {
    auto* block = static_cast<MappedPixels*>(info);
    (void)madvise(block->start, block->length, MADV_FREE);
    {
        std::lock_guard lock(KeptMutex());
        std::vector<MappedPixels>& kept = KeptBlocks();
        kept.push_back(*block);
        if (kept.size() > kKeptBlocks) {
            auto smallest = std::min_element(kept.begin(), kept.end(),
                                             [](const MappedPixels& a, const MappedPixels& b) { return a.length < b.length; });
            munmap(smallest->start, smallest->length);
            kept.erase(smallest);
        }
    }
    delete block;
}

// A kept block of at least `length` bytes and not much more, the smallest such; none: {}.
MappedPixels TakeKeptBlock(size_t length) {
    std::lock_guard lock(KeptMutex());
    std::vector<MappedPixels>& kept = KeptBlocks();
    auto best = kept.end();
    for (auto k = kept.begin(); k != kept.end(); ++k)
        if (k->length >= length && k->length <= 2 * length && (best == kept.end() || k->length < best->length)) best = k;
    if (best == kept.end()) return {};
    const MappedPixels block = *best;
    kept.erase(best);
    return block;
}

// A block of `length` bytes (whole huge pages) starting on a huge page boundary, asked to be
// backed by huge pages; none: {}.
MappedPixels MapBlock(size_t length, size_t huge) {
    // Mapped with a huge page to spare, so that a start on a boundary lies inside; the slack
    // before and after it goes back.
    const size_t mapped = length + huge;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return {};
    const uintptr_t at = uintptr_t(map), start = (at + huge - 1) & ~uintptr_t(huge - 1);
    if (start > at) munmap(map, start - at);
    if (const size_t tail = at + mapped - (start + length)) munmap(reinterpret_cast<void*>(start + length), tail);
    (void)madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);  // where refused, ordinary pages back it
    return {reinterpret_cast<void*>(start), length};
}

}  // namespace

QImage WindowSizedImage(const QSize& size) {
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    constexpr size_t kHuge = size_t(2) << 20;
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 1 << 15 || size.height() > 1 << 15)
        return QImage(size, kFormat);
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    if (bytes < kHuge) return QImage(size, kFormat);
    const size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
    MappedPixels taken = TakeKeptBlock(length);
    if (!taken.start) taken = MapBlock(length, kHuge);
    if (!taken.start) return QImage(size, kFormat);
    auto* block = new MappedPixels(taken);
    QImage image(static_cast<uchar*>(block->start), size.width(), size.height(), stride, kFormat, ReleasePixels, block);
    if (image.isNull()) ReleasePixels(block);  // not taken: the image calls no cleanup
    return image;
}

namespace {

// The placement of text drawn under a transform that scales by (sx, sy) and then moves by
// (dx, dy).
bool PlacementAt(DrawContext::Impl& impl, double sx, double sy, double dx, double dy, TextPlacement* placement) {
    if (!(sx > 0 && sy > 0) || !(std::fabs(dx) < 1e7 && std::fabs(dy) < 1e7) || !impl.Stampable(impl.gs))
        return false;
    const double h = Floor(dx), v = Floor(dy);
    *placement = {sx, sy, dx - h, dy - v, QPoint(int(h), int(v)), impl.gs.antialias};
    return true;
}

// The placement of text drawn under the transform m.
bool PlacementUnder(DrawContext::Impl& impl, const QTransform& m, TextPlacement* placement) {
    return m.type() <= QTransform::TxScale && PlacementAt(impl, m.m11(), m.m22(), m.dx(), m.dy(), placement);
}

}  // namespace

bool DrawContextTextPlacement(DrawContext& ctx, TextPlacement* placement) {
    DrawContext::Impl& impl = DrawContextImpl(ctx);
    return PlacementUnder(impl, impl.gs.ctm, placement);
}

bool DrawContextTextPlacementMoved(DrawContext& ctx, double tx, double ty, double scale, TextPlacement* placement) {
    DrawContext::Impl& impl = DrawContextImpl(ctx);
    const QTransform& ctm = impl.gs.ctm;
    if (ctm.type() > QTransform::TxScale) return false;  // turned or sheared: so is the text
    // What Translate and then Scale leave on a transform that only scales and moves, worked out
    // as the matrix products work it out (the move scaled, then added; the scale multiplied), so
    // that the places are theirs to the last bit.
    const double dx = tx * ctm.m11() + ctm.dx(), dy = ty * ctm.m22() + ctm.dy();
    return PlacementAt(impl, scale * ctm.m11(), scale * ctm.m22(), dx, dy, placement);
}

namespace {

// Lays glyph coverages down in a premultiplied colour at `pixel` plus their places, under the
// target's clip.
void BlendGlyphs(DrawContext::Impl& impl, QPoint pixel, std::span<const PlacedCoverage> glyphs, uint32_t color) {
    if (color == 0) return;
    const QRect clip = impl.TargetClip();
    const auto [bits, stride] = impl.Pixels();
#if defined(PLEXA_WIDE_BLEND)
    const bool wide = WideBlend();
#endif
    const int clipLeft = clip.left(), clipTop = clip.top(), clipRight = clip.right() + 1, clipBottom = clip.bottom() + 1;
    for (const PlacedCoverage& placed : glyphs) {
        const GlyphCoverage& g = *placed.glyph;
        const int h = pixel.x() + placed.h + g.left, v = pixel.y() + placed.v + g.top;
        const int left = std::max(h, clipLeft), top = std::max(v, clipTop);
        const int right = std::min(h + g.width, clipRight), bottom = std::min(v + g.height, clipBottom);
        if (left >= right || top >= bottom) continue;
        // Whole rows of the coverage, padding included, where they fit inside the clip.
        const int n = left == h && h + g.stride <= clipRight ? g.stride : right - left;
        const uint8_t* from = g.cover.data() + size_t(top - v) * size_t(g.stride) + size_t(left - h);
        auto* row = reinterpret_cast<uint32_t*>(bits + top * stride) + left;
#if defined(PLEXA_WIDE_BLEND)
        if (wide && n == 4) {
            BlendCoverageFoursWide(row, stride / 4, from, g.stride, bottom - top, color);
            continue;
        }
#endif
        for (int y = top; y < bottom; y++, from += g.stride, row += stride / 4) {
#if defined(PLEXA_WIDE_BLEND)
            if (wide && n >= 8) {
                BlendCoverageRowWide(row, from, n, color);
                continue;
            }
#endif
            BlendCoverageRow(row, from, n, color);
        }
    }
}

}  // namespace

void DrawContextBlendCoverage(DrawContext& ctx, QPoint pixel, std::span<const PlacedCoverage> glyphs,
                              const DrawColor* fill) {
    DrawContext::Impl& impl = DrawContextImpl(ctx);
    const uint32_t color = fill ? InkOf(ToQColor(*fill)) : impl.gs.fillInk;
    QPoint move;
    if (CaptureParts* c = impl.CaptureFor(&move)) {
        CapturedOp op;
        op.kind = CapturedOp::kGlyphs;
        op.color = color;
        op.at = pixel - move;
        op.first = int(c->glyphs.size());
        op.count = int(glyphs.size());
        c->glyphs.insert(c->glyphs.end(), glyphs.begin(), glyphs.end());
        c->ops.push_back(op);
    }
    BlendGlyphs(impl, pixel, glyphs, color);
}

void DrawContext::BeginCapture() {
    if (impl_->capture) {
        impl_->captureFailed = true;
        return;
    }
    impl_->capture = std::make_unique<CaptureParts>();
    const QTransform& m = impl_->gs.ctm;
    impl_->captureFailed = m.type() > QTransform::TxTranslate || !Integral(m.dx()) || !Integral(m.dy()) ||
                           !(std::fabs(m.dx()) < 1e7 && std::fabs(m.dy()) < 1e7);
    impl_->captureTransform = m;
    impl_->captureMove = impl_->captureFailed ? QPoint() : QPoint(int(m.dx()), int(m.dy()));
    impl_->captureHasClip = impl_->gs.hasClip;
    impl_->captureClip = impl_->gs.hasClip && impl_->gs.clipIsRegion ? impl_->gs.clipRegion : QRegion();
}

std::shared_ptr<const DrawCapture> DrawContext::EndCapture() {
    std::unique_ptr<CaptureParts> capture = std::move(impl_->capture);
    const bool failed = std::exchange(impl_->captureFailed, false) || impl_->gs.ctm != impl_->captureTransform;
    impl_->captureClip = QRegion();
    if (!capture || failed) return nullptr;
    QRect bounds;
    for (const CapturedOp& op : capture->ops) {
        switch (op.kind) {
            case CapturedOp::kBars:
                for (int i = 0; i < op.count; i++) bounds |= capture->bars[size_t(op.first + i)].pixels;
                break;
            case CapturedOp::kStamp: bounds |= QRect(op.at, capture->stamps[size_t(op.first)].size()); break;
            case CapturedOp::kGlyphs:
                for (int i = 0; i < op.count; i++) {
                    const PlacedCoverage& g = capture->glyphs[size_t(op.first + i)];
                    bounds |= QRect(op.at.x() + g.h + g.glyph->left, op.at.y() + g.v + g.glyph->top,
                                    g.glyph->width, g.glyph->height);
                }
                break;
        }
    }
    return DrawCapture::Make(std::move(*capture), bounds);
}

bool DrawContext::CanPlayCaptures() const {
    const Impl& impl = *impl_;
    const QTransform& m = impl.gs.ctm;
    return impl.layers.empty() && m.type() <= QTransform::TxTranslate && Integral(m.dx()) && Integral(m.dy()) &&
           impl.Stampable(impl.gs);
}

bool DrawContext::PlayCapture(const DrawCapture& capture, int dx, int dy) {
    Impl& impl = *impl_;
    const QTransform& m = impl.gs.ctm;
    if (impl.capture || !CanPlayCaptures()) return false;
    const QPoint move(int(m.dx()) + dx, int(m.dy()) + dy);
    capture.Played();
    impl.playClip = impl.TargetClip();
    impl.playPixels = impl.Pixels();
    impl.playing = true;
    const std::span<const CapturedOp> ops = capture.ops();
    auto play = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++) {
            const CapturedOp& op = ops[i];
            switch (op.kind) {
                case CapturedOp::kBars: impl.PaintBars(capture.bars() + op.first, op.count, op.color, move); break;
                case CapturedOp::kStamp: impl.LayStamp(capture.stamp(size_t(op.first)), op.at + move); break;
                case CapturedOp::kGlyphs:
                    BlendGlyphs(impl, op.at + move, {capture.glyphs() + op.first, size_t(op.count)}, op.color);
                    break;
            }
        }
    };
    if (capture.runs().empty()) play(0, ops.size());
    for (const DrawCapture::Run& run : capture.runs()) {
        if (run.pixels.bits) impl.LayStamp(run.pixels, run.at + move);
        else play(run.first, run.first + run.count);
    }
    impl.playing = false;
    return true;
}

size_t DrawContext::CaptureSize(const DrawCapture& capture) {
    if (capture.runs().empty()) return capture.ops().size();
    size_t laid = 0;
    for (const DrawCapture::Run& run : capture.runs()) laid += run.pixels.bits ? 1 : run.count;
    return laid;
}

namespace {

// The first `most` bytes of an array, or all of it when shorter.
void PrefetchBytes(const void* data, size_t size, size_t most) {
    const auto* p = static_cast<const char*>(data);
    for (size_t b = 0; b < size && b < most; b += 64) __builtin_prefetch(p + b);
}

}  // namespace

void DrawContext::PrefetchCapture(const DrawCapture& capture) {
    for (const DrawCapture::Run& run : capture.runs())
        if (run.pixels.bits) PrefetchBytes(run.pixels.bits, size_t(run.pixels.stride) * size_t(run.pixels.size.height()), 512);
    PrefetchBytes(capture.ops().data(), capture.ops().size() * sizeof(CapturedOp), 128);
    PrefetchBytes(capture.bars(), capture.barCount() * sizeof(Bar), 256);
    PrefetchBytes(capture.glyphs(), capture.glyphCount() * sizeof(PlacedCoverage), 512);
}

void DrawContext::CaptureBounds(const DrawCapture& capture, int* left, int* top, int* right, int* bottom) {
    const QRect b = capture.bounds();
    const bool none = b.isEmpty();
    *left = none ? 0 : b.left();
    *top = none ? 0 : b.top();
    *right = none ? 0 : b.right() + 1;
    *bottom = none ? 0 : b.bottom() + 1;
}

void DrawContextPaintText(DrawContext& ctx, const std::function<void(QPainter&)>& draw) {
    DrawContext::Impl& impl = DrawContextImpl(ctx);
    impl.Paint(impl.gs, [&](QPainter& p) {
        p.setPen(impl.gs.fill);
        draw(p);
    });
}

}  // namespace plexa
