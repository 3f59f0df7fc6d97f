// Colour values, the theme brush table with its light and dark palettes, and the caches of
// colour objects (one per brush, four recent RGB colours).
#include "graphics/colors.h"

#include <algorithm>
#include <cmath>

#include "graphics/render.h"

namespace plexa {
namespace {

// Turns colour words and brush numbers into shared colour objects and sends them to a port's
// drawing context when they change. QZSetColor just stores a brush number or an RGB word in the
// port's fore or back state; StateColor finds the object later, in the brush table or the RGB
// cache, and QZSelectColor compares it with the last one sent. The caches and the light or dark
// choice sit in one ColorGlobals shared by the whole program. VXRefreshBrushColors empties the
// brush slots, so the next use of a brush reads the palette again.
struct RGBEntry {
    QZColorRef color;
    uint32_t rgb;
};

struct ColorGlobals {
    std::array<QZColorRef, kVXBrushCount> brushes;
    std::array<RGBEntry, kVXRGBCacheSize> rgbCache;
    bool dark = false;
    int32_t serial = 0;
    // Differs from the starting serial 0, so the first refresh does its work.
    int32_t lastRefreshSerial = -1;
};

ColorGlobals& Globals() {
    static ColorGlobals g;
    return g;
}

constexpr QZColor Rgb(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}
constexpr QZColor Grey(double g) { return {g, g, g, 1.0}; }

constexpr QZColor kClear = {0, 0, 0, 0};
constexpr QZColor kBlack = Grey(0);
constexpr QZColor kWhite = Grey(1);

// The system colours of the two appearances (brushes 12 to 24 and the ones that differ).
struct Palette {
    // Both palettes fill these fields by position and all share one type, so a field added or
    // moved here must be moved in kLight and kDark alike. The order is not that of the brush
    // numbers: inverseContrast is brush 27, secondaryGrey 26.
    QZColor green, windowBackground, textBackground, accent, selectedMenuItemText, windowFrame,
        selectedTextBackground, selectedText, text, disabledControlText, selectedControl,
        focusIndicator, control, contrast, inverseContrast, secondaryGrey;
};

constexpr Palette kLight = {
    {0, 0.5, 0, 1}, Rgb(0xECECEC), kWhite, Rgb(0x007AFF), kWhite, Rgb(0xB4B4B4),
    Rgb(0xB3D7FF), kBlack, kBlack, Rgb(0x000000, 0.25), Rgb(0xB3D7FF),
    Rgb(0x007AFF, 0.5), Rgb(0xECECEC), kBlack, kWhite, Grey(1.0 / 3.0)};

constexpr Palette kDark = {
    {0, 1, 0, 1}, Rgb(0x323232), Rgb(0x1E1E1E), Rgb(0x0A84FF), kWhite, Rgb(0x5A5A5A),
    Rgb(0x3F638B), kWhite, kWhite, Rgb(0xFFFFFF, 0.25), Rgb(0x3F638B),
    Rgb(0x1AA9FF, 0.5), Rgb(0x3C3C3C), kWhite, kBlack, Grey(2.0 / 3.0)};

std::array<RGBEntry, kVXRGBCacheSize>& RgbCache() { return Globals().rgbCache; }

QZColorState* StateOf(QZPort* port, bool back) { return back ? &port->back : &port->fore; }

}  // namespace

uint16_t VXColorBrush(VXColor color) {
    const uint32_t high = color >> 24;
    // 0x14000000 gives brush 20; 0x1D000000 and 0xFF336699 have a high byte above 28 and count as
    // RGB.
    return (high >= 1 && high <= 28 && color < 0x1D000000) ? uint16_t(high) : 0;
}

QZColor NSColorForThemeBrush(int brush) {
    const Palette& p = Globals().dark ? kDark : kLight;
    switch (brush) {
        case 1: return Rgb(0xFF0000);
        case 2: return p.green;
        case 3: return Rgb(0x0000FF);
        case 4: return Rgb(0x00FFFF);
        case 5: return Rgb(0xFF00FF);
        case 6: return Rgb(0xFFFF00);
        case 7: return kBlack;
        case 8: return Grey(0.266);
        case 9: return Grey(0.5);
        case 10: return Grey(0.733);
        case 11: return kWhite;
        case 12: return p.windowBackground;
        case 13:
        case 14: return p.textBackground;
        case 15: return p.accent;
        case 16: return p.selectedMenuItemText;
        case 17: return p.windowFrame;
        case 18: return p.selectedTextBackground;
        case 19: return p.selectedText;
        case 20: return p.text;
        case 21: return p.disabledControlText;
        case 22: return p.selectedControl;
        case 23: return p.focusIndicator;
        case 24: return p.control;
        case 25: return p.contrast;
        case 26: return p.secondaryGrey;
        case 27: return p.inverseContrast;
        default: return kClear;
    }
}

QZColor NSColorWithColor(VXColor color, bool useBrush) {
    const uint16_t brush = VXColorBrush(color);
    // With useBrush false a brush word falls back to its low 24 bits: 0x0BFFFFFF gives white.
    if (useBrush && brush) return NSColorForThemeBrush(brush);
    return Rgb(color & 0xFFFFFF);
}

bool VXGetColorFromNSColor(const QZColor& color, uint32_t* out) {
    const double comps[3] = {color.red, color.green, color.blue};
    uint32_t value = 0;
    for (double c : comps) {
        // A NaN would pass through clamp and has no defined rounding, so it is refused here,
        // before out is written.
        if (!std::isfinite(c)) return false;
        // Values outside 0..1 are clamped, then rounded: 0.5 becomes 127.5 and so 128, which makes
        // brush 9 read 0x808080. Alpha is left out.
        value = (value << 8) | uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
    }
    if (out) *out = value;
    return true;
}

namespace {

// The kept colour of the brush, valid until the brushes are emptied.
const QZColorRef& BrushColor(int brush) {
    // Numbers outside the table share slot 0, which holds the clear colour, so the index below
    // stays in range.
    if (brush < 0 || brush >= kVXBrushCount) brush = 0;
    QZColorRef& slot = Globals().brushes[size_t(brush)];
    if (!slot) slot = std::make_shared<const QZColor>(NSColorForThemeBrush(brush));
    return slot;
}

// The colour of the state, valid until the state or the brushes change: a drawing operation
// compares it with the colour last set without taking a reference of its own.
const QZColorRef& StateColor(QZColorState* state) {
    // The brush object is not stored in the state, so a state picks up a new appearance as soon as
    // the slots are emptied.
    if (state->brush) return BrushColor(state->brush);
    // The state holds its own reference, so this still hits after the shared cache has dropped the
    // colour.
    if (state->color && state->cachedRGB == state->rgb) return state->color;
    // Kept unmasked, because the test above compares it with the whole rgb word; only the cache
    // key is masked.
    state->cachedRGB = state->rgb;
    const uint32_t rgb = state->rgb & 0xFFFFFF;
    auto& cache = RgbCache();
    QZColorRef found;
    for (const RGBEntry& e : cache)
        if (e.color && e.rgb == rgb) found = e.color;  // a hit does not move the entry
    if (!found) {
        // The newest colour goes in front; the oldest falls off the end.
        for (size_t i = cache.size() - 1; i > 0; i--) cache[i] = std::move(cache[i - 1]);
        // With A B C D cached, a new E leaves E A B C. D lives on while a state or port still
        // refers to it.
        cache[0] = {std::make_shared<const QZColor>(Rgb(rgb)), rgb};
        found = cache[0].color;
    }
    state->color = found;
    return state->color;
}

}  // namespace

QZColorRef GetCGColorForBrush(int brush) { return BrushColor(brush); }

QZColorRef GetCGColorForColorState(QZColorState* state) { return state ? StateColor(state) : nullptr; }

QZColorState* QZSetColor(QZPort* port, VXColor color, bool back) {
    if (!port) port = QZGetCurrentPort();
    if (!port) return nullptr;
    QZColorState* state = StateOf(port, back);
    const uint16_t brush = VXColorBrush(color);
    state->brush = brush;
    // A brush state gets a fixed RGB word, white for back and black for fore, so setting brush 11
    // as back reads back as 0x0BFFFFFF. The cached object is left alone; StateColor notices the
    // changed word itself.
    state->rgb = brush ? (back ? 0xFFFFFFu : 0u) : (color & 0xFFFFFF);
    return state;
}

VXColor VXGetForeColor() {
    const QZPort* port = QZGetCurrentPort();
    if (!port) return 0x14000000;
    return (uint32_t(port->fore.brush) << 24) | port->fore.rgb;
}

VXColor VXGetBackColor() {
    const QZPort* port = QZGetCurrentPort();
    if (!port) return 0x0D000000;
    return (uint32_t(port->back.brush) << 24) | port->back.rgb;
}

VXColor VXGetInvertedBackColor() {
    QZPort* port = QZGetCurrentPort();
    if (!port) return 0;
    const QZColorRef color = GetCGColorForColorState(&port->back);
    uint32_t rgb = 0xFFFFFF;
    if (!color || !VXGetColorFromNSColor(*color, &rgb)) rgb = 0xFFFFFF;
    // The mask clears the high byte, so the result is an RGB colour and not a brush: 0x336699
    // gives 0xCC9966. The white fallback gives black.
    return ~rgb & 0xFFFFFF;
}

bool VXBackColorOpaque() {
    QZPort* port = QZGetCurrentPort();
    if (!port) return false;
    const QZColorRef color = GetCGColorForColorState(&port->back);
    return color && color->alpha >= 1.0;
}

void QZSelectColor(QZPort* port, uint32_t selector) {
    if (!port) return;
    const QZColorRef& color = StateColor(StateOf(port, selector & 1));
    if (!color) return;
    // Compares objects, not components. The port's reference keeps the old object alive, so a new
    // one cannot turn up at the same address and pass for it; a rebuilt brush therefore counts as
    // changed.
    if ((selector & 0x100) && port->lastStroke != color) {
        port->lastStroke = color;
        if (port->context) port->context->SetStrokeColor(*color);
    }
    if ((selector & 0x200) && port->lastFill != color) {
        port->lastFill = color;
        if (port->context) port->context->SetFillColor(*color);
    }
}

void QZInvaidateSelectColors(QZPort* port) {
    if (!port) return;
    // With both forgotten, the next QZSelectColor sends its colour even if it is the same object
    // as before.
    port->lastStroke.reset();
    port->lastFill.reset();
}

void VXSetAppearanceSerial(int32_t serial) { Globals().serial = serial; }

void VXRefreshBrushColors(int viewDark) {
    ColorGlobals& g = Globals();
    // A negative serial turns this shortcut off, so each such refresh empties the slots. With an
    // unchanged serial viewDark is ignored too.
    if (g.serial >= 0 && g.serial == g.lastRefreshSerial) return;
    g.lastRefreshSerial = g.serial;
    if (viewDark >= 0) g.dark = viewDark == 1;
    // The RGB cache stays, as its colours do not depend on the appearance.
    for (QZColorRef& brush : g.brushes) brush.reset();
}

bool VXIsDarkAppearance() { return Globals().dark; }

}  // namespace plexa
