// render-sample <out.png>: draws one of every shape kind of the renderer into an off-screen
// ARGB bitmap and writes it as a PNG, for a person to look at.
#include <cstdio>
#include <vector>

#include "graphics/render.h"
#include "tools/sample_surface.h"

using namespace plexa;

namespace {

// Paints a fixed 640 by 400 picture, laid out by hand in cells 160 wide and 200 high. main passes
// it to tools::DrawSampleToPNG, which calls it once with a port on a white bitmap and then writes
// the PNG. Pen size, dash, colour, opacity, draw mode and clip stay on the port from call to call,
// so a section resets what later shapes must not inherit.
void Draw(QZPort* port) {
    // Background and a grid of cells.
    QZFillRectangle(port, {0, 0, 640, 400}, true);
    QZSetColor(port, 0x00E0E0E0, false);
    for (int x = 0; x <= 640; x += 160) {
        QZMoveTo(port, x, 0);
        QZLineTo(port, x, 400);
    }
    QZMoveTo(port, 0, 200);
    QZLineTo(port, 640, 200);

    // Lines: pens 1 to 4, a dashed line.
    QZSetColor(port, 0x07000000, false);
    // The lines fan out as the pen grows: pen 1 runs from y 24 to y 40, pen 4 from y 66 to y 130.
    for (int pen = 1; pen <= 4; pen++) {
        QZSetPenSize(port, pen);
        QZMoveTo(port, 10, 10 + pen * 14);
        QZLineTo(port, 150, 10 + pen * 30);
    }
    QZSetPenSize(port, 2);
    QZSetLineDash(port, 6, 4, 0);
    QZSetColor(port, 0x03000000, false);
    QZMoveTo(port, 10, 170);
    QZLineTo(port, 150, 150);
    // The dash lasts until it is cleared; without this the frames below would be dashed too.
    QZSetLineDash(port, 0, 0, 0);

    // Rectangles: framed, filled, rotated with fill and stroke.
    QZSetPenSize(port, 3);
    QZSetColor(port, 0x01000000, false);
    QZStrokeRectangleInsideFrame(port, {170, 10, 60, 40});
    QZSetColor(port, 0x00FFC000, false);
    QZFillRectangle(port, {240, 10, 60, 40}, false);
    QZSetPenSize(port, 1);
    QZSetColor(port, 0x00208020, false);
    QZSetColor(port, 0x00C0FFC0, true);
    QZDrawRectangle(port, 190, 80, 270, 130, 300, 0x01 | 0x04);
    QZDrawRectangle(port, 190, 80, 270, 130, 300, 0x02);

    // Rounded rectangles.
    QZSetPenSize(port, 2);
    QZSetColor(port, 0x05000000, false);
    QZStrokeRoundedRectangleInsideFrame(port, {170, 150, 60, 40}, 10);
    QZSetColor(port, 0x00008080, false);
    QZFillRoundedRectangle(port, {240, 150, 60, 40}, 8, false);
    QZSetPenSize(port, 1);

    // Ovals and arcs.
    QZSetPenSize(port, 3);
    QZSetColor(port, 0x03000000, false);
    QZStrokeEllipticArcInsideFrame(port, {330, 10, 60, 40}, 0, 360);
    QZSetColor(port, 0x00FF8000, false);
    QZFillEllipticArc(port, {400, 10, 50, 50}, 45, 270, false);
    QZSetColor(port, 0x00800080, false);
    QZStrokeEllipticArcInsideFrame(port, {330, 70, 60, 60}, 270, 180);
    QZSetColor(port, 0x00008000, false);
    // Angles here are tenths of a degree, unlike the arc calls above: 3600 is the whole oval, 450
    // a tilt of 45 degrees.
    QZDrawEllipse(port, 425, 100, 60, 24, 0, 3600, 450, 0x02);
    QZSetColor(port, 0x000060C0, false);
    QZDrawEllipse(port, 360, 165, 50, 50, 900, -1800, 0, 0x01);
    QZSetColor(port, 0x00C00000, false);
    QZSetColor(port, 0x00FFD0D0, true);
    QZDrawRoundedRectangle(port, 395, 140, 465, 190, 20, 150, 0x01 | 0x04);
    QZDrawRoundedRectangle(port, 395, 140, 465, 190, 20, 150, 0x02);
    QZSetPenSize(port, 1);

    // Polygons and paths.
    const Point star[] = {{210, 400}, {290, 420}, {230, 340}, {230, 460}, {290, 380}, {210, 400}};
    QZSetColor(port, 0x00FFE060, false);
    // A Point holds the vertical coordinate first: {230, 460} is x 460, y 230, and read the other
    // way it would fall below the bitmap. The sixth point repeats the first, which closes the
    // outline framed below.
    QZFillPoly16(port, star, 6, 0, false);
    QZSetPenSize(port, 2);
    QZSetColor(port, 0x07000000, false);
    QZFramePoly16(port, star, 6);
    const _LPNT path[] = {{220, 170}, {220, 300}, {380, 300}, {300, 240}, {380, 180}};
    const int32_t radii[] = {0, 20, 20, 10, 0};
    QZSetColor(port, 0x00406080, false);
    // radii runs parallel to path, one entry per point with 0 at the two ends, so both arrays and
    // the count change together.
    QZFramePath(port, path, radii, 5);
    const _LPNT filled[] = {{330, 180}, {330, 220}, {390, 300}};
    QZSetColor(port, 0x0080A0FF, false);
    QZFillPath(port, filled, nullptr, 3, false);
    QZSetPenSize(port, 1);

    // Blends and alpha: overlapping squares.
    QZSetColor(port, 0x00FF0000, false);
    QZFillRectangle(port, {500, 20, 60, 60}, false);
    QZSetOpacity(port, 0.5);
    QZSetColor(port, 0x000000FF, false);
    QZFillRectangle(port, {530, 50, 60, 60}, false);
    // Opaque again before the draw modes, so that each effect shows by itself.
    QZSetOpacity(port, 1.0);
    QZSetDrawMode(port, 2);
    QZSetColor(port, 0x00FFFFFF, false);
    QZFillRectangle(port, {560, 80, 60, 60}, false);
    QZSetDrawMode(port, 9);
    QZSetColor(port, 0x0000FF00, false);
    QZFillRectangle(port, {500, 120, 40, 60}, false);
    QZSetDrawMode(port, 0);

    // Image and mask.
    std::vector<uint32_t> checker(16 * 16);
    std::vector<uint8_t> ramp(32 * 32);
    // Squares of 4 by 4 pixels: x 0, y 0 gives 0 and the light grey, x 4, y 0 gives 1 and the
    // blue.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) checker[size_t(y * 16 + x)] = ((x / 4 + y / 4) % 2) ? 0xFF3060C0 : 0xFFF0F0F0;
    // The largest value is (31 + 31) * 4 = 248, so the ramp does not wrap in its byte.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ramp[size_t(y * 32 + x)] = uint8_t((x + y) * 4);
    auto image = DrawImage::FromPixels(reinterpret_cast<const uint8_t*>(checker.data()), 16, 16, 64,
                                       DrawPixelFormat::kARGB32);
    auto mask = DrawImage::FromPixels(ramp.data(), 32, 32, 32, DrawPixelFormat::kGrey8);
    // Rect is top, left, bottom, right: the 16 by 16 image is enlarged to 64 by 64.
    QZDrawImage(port, image.get(), nullptr, Rect{220, 500, 284, 564});
    QZSetColor(port, 0x00A00000, false);
    QZDrawMask(port, mask.get(), nullptr, Rect{300, 570, 364, 634}, false);

    // A clip of many rectangles over a filled oval.
    VXRgn* clip = VXCreateRgn(nullptr);
    // Twelve bands 10 high with gaps of 5, their left edges cycling through 10, 20 and 30; the
    // last covers y 375 to 385 from x 30.
    for (int i = 0; i < 12; i++) {
        const LRect r = {210 + i * 15, 10 + (i % 3) * 10, 220 + i * 15, 150};
        VXAddRectToRgn(clip, &r);
    }
    QZSetClipRgn(port, clip);
    QZSetColor(port, 0x00C04000, false);
    QZDrawEllipse(port, 80, 305, 140, 160, 0, 3600, 0, 0x01);
    // The clip comes off the port before its region is destroyed, so the port cannot be left
    // referring to a freed region.
    QZSetClipRgn(port, nullptr);
    VXDestroyRgn(clip);
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::HelpAsked(argc, argv, "usage: render-sample <out.png>\n",
                         "Draws one of every shape kind of the renderer and writes it as a PNG."))
        return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: render-sample <out.png>\n");
        return 2;
    }
    if (StartCore("render-sample") != 0) return tools::kFailed;
    // The size must agree with the coordinates fixed in Draw.
    return tools::DrawSampleToPNG("render-sample", 640, 400, Draw, argv[1]);
}
