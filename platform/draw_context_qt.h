// Inside the platform layer only: a drawing context over any paint device, for the window
// content (its backing image) and print pages. The device must outlive the context.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/draw_context.h"

class QPaintDevice;
class QImage;
class QPainter;
class QSize;

namespace plexa {

std::unique_ptr<DrawContext> DrawContextForPaintDevice(QPaintDevice* device);

// A premultiplied ARGB image of the size, its pixels not yet set, for a window's content or an
// overlay over it. From 2 MB up its memory is a block of its own, in whole 2 MB pieces: the block
// of such an image that went is taken again by the next one it fits (a window opened after another
// closed, a resize, the next drag's overlay), with no page to fault in, and a new block is asked to
// be backed by huge pages where the system offers them, one page fault for each 2 MB instead of
// one for each 4 KB. Smaller, or where no such memory is given, an ordinary image.
QImage WindowSizedImage(const QSize& size);

// Runs draw as one drawing operation of the context: the painter set up with the context's
// transform, clip, alpha, blend and antialiasing (composed apart under a mask) and the fill
// colour as its pen, as text is drawn.
void DrawContextPaintText(DrawContext& ctx, const std::function<void(QPainter&)>& draw);

// The coverage of one glyph (0..255 a pixel) as the painter's glyph cache lays it down, and
// where its pixel (0, 0) lies from the pixel its glyph is placed in. Rows are `stride` apart: the
// width rounded up to a multiple of four, the rest of each row 0.
struct GlyphCoverage {
    int width = 0, height = 0, stride = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> cover;
};

// A glyph of a line at its place: its coverage and the whole pixels from the pixel of the
// line's origin to the pixel its glyph is placed in.
struct PlacedCoverage {
    std::shared_ptr<const GlyphCoverage> glyph;
    int h, v;
};

// Where text drawn now lands: the transform's scales, the place inside a pixel of where it moves
// (0, 0) to, that pixel, and the anti-aliasing in force.
struct TextPlacement {
    double sx = 1, sy = 1, fx = 0, fy = 0;
    QPoint pixel;
    bool antialias = true;
    bool operator==(const TextPlacement& o) const {
        return sx == o.sx && sy == o.sy && fx == o.fx && fy == o.fy && antialias == o.antialias;
    }
};

// True, with the placement, when glyphs can be laid down straight into the target's pixels: the
// transform neither turns nor mirrors, and the target takes glyphs laid down so.
bool DrawContextTextPlacement(DrawContext& ctx, TextPlacement* placement);
// The same for text drawn once the transform is moved to (tx, ty) and then scaled by `scale` (1:
// not scaled), as Translate and Scale would leave it; the transform itself is left as it is.
bool DrawContextTextPlacementMoved(DrawContext& ctx, double tx, double ty, double scale, TextPlacement* placement);

// Lays glyph coverages down in the fill colour at `pixel` plus their places, one glyph after the
// other with the painter's own arithmetic, so that the pixels are those the painter draws. Only
// after DrawContextTextPlacement said yes. With `fill` they are laid in that colour instead.
void DrawContextBlendCoverage(DrawContext& ctx, QPoint pixel, std::span<const PlacedCoverage> glyphs,
                              const DrawColor* fill = nullptr);

// The image a DrawImage holds.
const QImage& DrawImageQImage(const DrawImage& image);

}  // namespace plexa
