// Text slots, measuring, tabs, bullets, one-line drawing and truncation over the text hooks.
#include "graphics/textline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/geometry.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/render.h"
#include "graphics/render_text.h"
#include "graphics/textstyle.h"

namespace plexa {
namespace {

// ---- The renderer's text hooks ----

// The byte offset of each UTF-16 unit the renderer decodes the text into, then the byte count;
// empty when the text is not well-formed (the renderer then substitutes characters).
std::vector<uint32_t> UnitBytes(const uint8_t* text, int32_t count, uint32_t encoding) {
    std::vector<uint32_t> map;
    // An odd last byte gets no unit of its own.
    if (encoding == kEncodingUTF16LE) {
        for (int32_t i = 0; i + 1 < count; i += 2) map.push_back(uint32_t(i));
    } else if (encoding == kEncodingUTF8) {
        for (int32_t i = 0; i < count;) {
            const uint8_t b = text[i];
            // The lead byte gives the sequence's length; 0 marks a byte that cannot start one.
            const int32_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                            : (b & 0xF8) == 0xF0 ? 4 : 0;
            // An empty map can never have the size RendererLayout compares it with, so malformed
            // text ends up in its one-character fallback.
            if (n == 0 || i + n > count) return {};
            for (int32_t k = 1; k < n; k++)
                if ((text[i + k] & 0xC0) != 0x80) return {};
            map.push_back(uint32_t(i));
            // Four bytes decode to a surrogate pair, and both halves point to the same byte. A
            // two-byte letter followed by a four-byte character gives 0, 2, 2, 6.
            if (n == 4) map.push_back(uint32_t(i));
            i += n;
        }
    } else {
        for (int32_t i = 0; i < count; i++) map.push_back(uint32_t(i));
    }
    map.push_back(uint32_t(count));
    return map;
}

const QZTextAttributes* StateAttributes(const VXGrafState* s) {
    // Null without a state or a text style; the renderer hooks then lay out, draw and measure
    // nothing.
    return s && s->textStyle ? EstablishAttributesForStyle(s->textStyle) : nullptr;
}

bool RendererLayout(const VXGrafState* s, const void* text, int32_t count, uint32_t encoding,
                    VXTextLayout* out) {
    const QZTextAttributes* attributes = StateAttributes(s);
    if (!attributes) return false;
    CTLineRef line = CTLineFromText(text, count, encoding, *attributes);
    if (!line) return false;
    out->width = line->width();
    const std::vector<uint32_t> map = UnitBytes(static_cast<const uint8_t*>(text), count, encoding);
    const size_t n = line->characterCount();
    // The map and the renderer's decoded text must agree unit for unit, or the byte offsets below
    // would point into the wrong characters.
    if (map.size() != line->text().size() + 1) {
        // Text the renderer had to mend: one character for the whole run.
        out->starts = {0, uint32_t(count)};
        out->offsets = {0, out->width};
        return true;
    }
    // Runs to n inclusive: n characters have n + 1 boundaries, the last being the end of the run.
    for (size_t i = 0; i <= n; i++) {
        out->starts.push_back(map[std::min(line->characterStart(i), map.size() - 1)]);
        out->offsets.push_back(line->characterOffset(i));
    }
    // Layout rejects a run whose last start is not its byte count.
    out->starts.back() = uint32_t(count);
    return true;
}

void RendererDraw(VXGrafState* s, const void* text, int32_t count, uint32_t encoding,
                  int32_t rotation, bool mirror, int32_t numerator, int32_t denominator) {
    if (const QZTextAttributes* attributes = StateAttributes(s))
        QZDrawText(s->port, *attributes, encoding, text, count, rotation, mirror, numerator,
                   denominator);
}

bool RendererWidth(const VXGrafState* s, const void* text, int32_t count, uint32_t encoding, double* out) {
    const QZTextAttributes* attributes = StateAttributes(s);
    return attributes && QZTextWidth(*attributes, encoding, text, count, out);
}

const VXTextHooks kRendererTextHooks = {RendererLayout, RendererDraw, RendererWidth};
// Never null: VXSetTextHooks turns a null argument into the renderer's table. Single hooks within
// a table may still be null, so they are tested before use.
const VXTextHooks* gTextHooks = &kRendererTextHooks;

// One byte per bullet, which is what lets WithBullets fill its buffer with memset.
constexpr uint8_t kBulletMacRoman = 0xA5;
constexpr uint8_t kBulletUTF16[2] = {0x22, 0x20};   // U+2022
constexpr char kEllipsis[] = "\xE2\x80\xA6";       // U+2026
constexpr int32_t kPasswordStackChars = 32;
constexpr int32_t kTabMinGap = 5;
constexpr uint16_t kTab = 9;

int32_t UnitSize(uint32_t encoding) { return encoding == kEncodingUTF16LE ? 2 : 1; }

// Lays out a run; false without hooks, for an empty run, or when the hooks give a layout
// that does not cover the run.
bool Layout(const VXGrafState* s, const void* text, int32_t count, uint32_t encoding,
            VXTextLayout* out) {
    *out = VXTextLayout{};
    if (!s || !text || count <= 0 || !gTextHooks || !gTextHooks->layout) return false;
    if (!gTextHooks->layout(s, text, count, encoding, out)) return false;
    // Hooks can be replaced, so their result is checked before use: as many offsets as starts, the
    // first start 0, the last the byte count, none going backwards. CharacterAt and VXTruncString
    // index by these lists without further tests.
    const size_t n = out->starts.size();
    if (n < 1 || out->offsets.size() != n || out->starts.front() != 0 ||
        out->starts.back() != uint32_t(count))
        return false;
    for (size_t i = 1; i < n; i++)
        if (out->starts[i] < out->starts[i - 1]) return false;
    return true;
}

// The width of a run, through the hooks' own measure when they have one; false as Layout's.
bool TextWidth(const VXGrafState* s, const void* text, int32_t count, uint32_t encoding, double* out) {
    if (!s || !text || count <= 0 || !gTextHooks) return false;
    // A width hook spares building the lists of starts and offsets when only the total is wanted.
    if (gTextHooks->width) return gTextHooks->width(s, text, count, encoding, out);
    VXTextLayout l;
    if (!Layout(s, text, count, encoding, &l)) return false;
    *out = l.width;
    return true;
}

// The size ratio of measuring at the window's zoom: (vertical percent) / 100 when asked for,
// in the content pane, at a scale or box other than 100 %; else 100 / 100.
bool ZoomRatio(const VXGrafState* s, bool scaled, int32_t* numerator) {
    *numerator = 100;
    // The numerator is already 100 when this returns false, so callers may multiply by it either
    // way.
    if (!scaled || s->geometry.pane != -1) return false;
    const Point box = s->geometry.scaledBox;
    if (!(s->geometry.flags & kWindowFlagScaled) && box.v == 100 && box.h == 100) return false;
    *numerator = box.v;
    return true;
}

int32_t Round(double x) { return RoundToInt32(x); }

// The character boundary nearest to x: 0 to the number of characters.
int32_t CharacterAt(const VXTextLayout& l, double x) {
    const size_t n = l.starts.size() - 1;
    // The switch comes at each character's middle: with offsets 0, 10 and 20, x = 4 gives 0, x = 5
    // to 14 gives 1, and x = 15 gives 2.
    for (size_t i = 0; i < n; i++)
        if (x < (l.offsets[i] + l.offsets[i + 1]) / 2) return int32_t(i);
    return int32_t(n);
}

// The number of characters (code points) in a run, for bullets.
int32_t CodePoints(const uint8_t* text, int32_t bytes, uint32_t encoding) {
    int32_t n = 0;
    if (encoding == kEncodingUTF8) {
        // Counts the bytes that are not continuation bytes, so a two-byte letter adds 1.
        for (int32_t i = 0; i < bytes; i++) n += (text[i] & 0xC0) != 0x80;
    } else if (encoding == kEncodingUTF16LE) {
        for (int32_t i = 0; i + 1 < bytes; i += 2) {
            const uint16_t u = uint16_t(text[i] | (text[i + 1] << 8));
            // The low half of a surrogate pair is not counted, so a pair makes one bullet.
            n += !(u >= 0xDC00 && u <= 0xDFFF);
        }
    } else {
        n = bytes;
    }
    return n;
}

uint16_t UnitAt(const uint8_t* text, int32_t unit, uint32_t encoding) {
    // Put together byte by byte, so the text need not be aligned to two bytes.
    if (encoding == kEncodingUTF16LE) return uint16_t(text[2 * unit] | (text[2 * unit + 1] << 8));
    return text[unit];
}

// Runs a procedure with a buffer of count bullets (on the stack up to 32); without a buffer
// the procedure gets null.
template <class F>
auto WithBullets(int32_t count, F&& f) {
    // The buffer lives only during the call of f, which must not keep the pointer.
    uint8_t local[kPasswordStackChars];
    std::unique_ptr<uint8_t[]> heap;
    uint8_t* buffer = local;
    if (count > kPasswordStackChars) {
        heap.reset(new (std::nothrow) uint8_t[size_t(count)]);
        buffer = heap.get();
    }
    if (buffer) std::memset(buffer, kBulletMacRoman, size_t(count));
    return f(buffer);
}

}  // namespace

const VXTextHooks* VXSetTextHooks(const VXTextHooks* hooks) {
    const VXTextHooks* previous = gTextHooks;
    // The table is kept by address, not copied, so it must outlive its use. The returned previous
    // table lets a caller put it back.
    gTextHooks = hooks ? hooks : &kRendererTextHooks;
    return previous;
}

const VXTextHooks* VXGetTextHooks() { return gTextHooks; }

bool VXLayoutText(const void* text, int32_t count, uint32_t encoding, VXTextLayout* out) {
    return Layout(VXGetCurrentGrafState(), text, count, encoding, out);
}

int32_t VXResolveTextCount(const void* text, int32_t count, uint32_t encoding) {
    // A negative count stands for terminated text. The result is in bytes for every encoding,
    // including UTF-16.
    if (count >= 0 || !text) return std::max(count, 0);
    const auto* p = static_cast<const uint8_t*>(text);
    if (encoding == kEncodingUTF16LE) {
        // The end is a whole zero unit, not a zero byte: "AB" in UTF-16 has zero bytes inside and
        // still gives 4.
        int32_t i = 0;
        while ((p[i] | p[i + 1]) != 0 && i < INT32_MAX - 2) i += 2;
        return i;
    }
    return int32_t(std::strlen(static_cast<const char*>(text)));
}

void VXStdText(const void* text, int32_t count, uint32_t encoding) {
    VXGrafState* s = VXGetCurrentGrafState();
    // While a display list is being recorded the text goes to the recorder and nothing is drawn;
    // without a text recorder it is dropped.
    if (s && s->displayList) {
        const VXDisplayListRecorder* recorder = VXGetDisplayListRecorder();
        if (recorder && recorder->text) recorder->text(s, text, count, encoding);
        return;
    }
    VXLStdText(text, count, encoding);
}

void VXLStdText(const void* text, int32_t count, uint32_t encoding) {
    VXGrafState* s = VXGetCurrentGrafState();
    if (!s || !s->port || !text) return;
    count = VXResolveTextCount(text, count, encoding);
    if (count == 0 || !gTextHooks || !gTextHooks->draw) return;
    QZPort* port = s->port;
    const bool mirror = s->textMirror;
    if (!(s->geometry.flags & kWindowFlagScaled)) {
        gTextHooks->draw(s, text, count, encoding, s->textRotation, mirror, 100, 100);
        return;
    }
    // Text is not a stroke: the pen size stays; only its location goes to the window's scale.
    _LPNT pen = port->pen;
    // The pen goes to window scale for the drawing and comes back afterwards.
    LPointsToScale(&s->geometry, &pen, 1);
    QZMoveTo(port, pen.h, pen.v);
    // Only the content pane enlarges the characters; in other panes just the position is scaled.
    const int32_t numerator = s->geometry.pane == -1 ? s->geometry.scaledBox.v : 100;
    gTextHooks->draw(s, text, count, encoding, s->textRotation, mirror, numerator, 100);
    // Read again because drawing advances the pen; the caller gets the position after the text, in
    // its own coordinates.
    pen = port->pen;
    LPointsFromScale(&s->geometry, &pen, 1);
    QZMoveTo(port, pen.h, pen.v);
}

uint32_t VXMeasureTextBytes(const void* text, int32_t count, uint32_t encoding, bool scaled) {
    VXGrafState* s = VXGetCurrentGrafState();
    if (!s) return 0;
    double measured = 0;
    if (!TextWidth(s, text, VXResolveTextCount(text, count, encoding), encoding, &measured)) return 0;
    int32_t numerator;
    if (!ZoomRatio(s, scaled, &numerator)) return uint32_t(std::max(0, Round(measured)));
    // Rounds at the zoomed size before dividing the scale out again: 50.4 at 150 percent is 75.6,
    // so 76 is what gets converted back to unscaled units.
    const int32_t width = Round(measured * numerator / 100.0);
    return uint32_t(std::max(0, MulDiv32(width, kFixed24One, s->geometry.scaleV)));
}

int32_t VXGetTextExtents(const void* text, int32_t count, uint32_t encoding, uint32_t* offsets,
                         size_t capacity, bool scaled) {
    if (!offsets) capacity = 0;
    // The first offset is set even when the layout fails and 0 is returned.
    if (capacity > 0) offsets[0] = 0;
    VXGrafState* s = VXGetCurrentGrafState();
    VXTextLayout l;
    if (!s || !Layout(s, text, VXResolveTextCount(text, count, encoding), encoding, &l)) return 0;
    int32_t numerator;
    const bool zoom = ZoomRatio(s, scaled, &numerator);
    const int32_t horizontal = s->geometry.scaledBox.h;
    const size_t n = l.starts.size() - 1;
    // The return value counts all characters, also beyond the capacity: ten characters with room
    // for 4 fill entries 0 to 3 and return 10.
    for (size_t i = 1; i <= n && i < capacity; i++) {
        int32_t offset = Round(std::round(float(l.offsets[i] * numerator / 100.0)));
        // The zoomed offset goes back by the horizontal percentage: 75 at 150 gives 50.
        if (zoom) offset = MulDiv32(offset, 100, horizontal);
        offsets[i] = uint32_t(std::max(0, offset));
    }
    return int32_t(n);
}

uint32_t VXMeasurePasswordChars(int32_t count, bool scaled) {
    if (count <= 0) return 0;
    return WithBullets(count, [&](const uint8_t* bullets) -> uint32_t {
        if (bullets) return VXMeasureTextBytes(bullets, count, kEncodingMacRoman, scaled);
        // Without a buffer the width of one bullet is multiplied, so measuring still works when
        // memory is short.
        return uint32_t(count) * VXMeasureTextBytes(kBulletUTF16, 2, kEncodingUTF16LE, scaled);
    });
}

void VXDrawPasswordChars(int32_t count) {
    if (count <= 0) return;
    WithBullets(count, [&](const uint8_t* bullets) {
        if (bullets) VXDrawTextWithEncoding(bullets, count, kEncodingMacRoman);
    });
}

int16_t VXCalcFixedTabCharacterWidth() {
    const uint32_t w = VXMeasureTextBytes("W", 1, kEncodingMacRoman, false);
    const uint32_t underscore = VXMeasureTextBytes("_", 1, kEncodingMacRoman, false);
    // The wider of the two characters, held to what an int16_t can carry.
    return int16_t(std::min<uint32_t>(std::max(w, underscore), 32767));
}

int32_t VXCalcTabCharacterWidth(int32_t x, int32_t tabStop, int32_t minGap) {
    if (tabStop < 1) return minGap;
    int32_t r = x % tabStop;
    // The remainder takes the sign of x in C++. For x = -10 and a stop of 40 it is -10, corrected
    // to 30, and the advance is 10, to position 0.
    if (r < 0) r += tabStop;
    int32_t advance = tabStop - r;
    // A stop too close is skipped: from 38 with stops of 40 and a gap of 5, the advance 2 becomes
    // 42 and ends at 80.
    if (advance < minGap) advance += tabStop;
    return advance;
}

namespace {

// Walks the runs between TABs of a line: run(bytes, byte count) for each run, tab() after each
// TAB, the final run last.
template <class Run, class Tab>
void WalkLine(const uint8_t* text, int32_t units, uint32_t encoding, Run&& run, Tab&& tab) {
    const int32_t unit = UnitSize(encoding);
    int32_t start = 0;
    for (int32_t i = 0; i < units; i++) {
        // Compares whole units, so a UTF-16 character with a byte of 9 in it, such as U+0109, is
        // not taken for a TAB.
        if (UnitAt(text, i, encoding) != kTab) continue;
        // The run is empty when a TAB comes first or follows another; the callbacks have to accept
        // zero bytes.
        run(text + start * unit, (i - start) * unit);
        tab();
        start = i + 1;
    }
    run(text + start * unit, (units - start) * unit);
}

// The tab stop of a line: the caller's, or the fixed width (measured once) with flags 0x07.
class TabStop {
public:
    TabStop(int16_t stop, uint16_t flags) : stop_(stop), fixed_(flags & kTextLineFixedTabs) {}
    int32_t get() {
        // Measured at the first TAB and kept, so a line without TABs does not pay for it.
        if (fixed_) {
            stop_ = VXCalcFixedTabCharacterWidth();
            fixed_ = false;
        }
        return stop_;
    }

private:
    int32_t stop_;
    bool fixed_;
};

// The units of a line: count, or the terminated string's for a negative count.
int32_t LineUnits(const void* text, int32_t count, uint32_t encoding) {
    // Line counts are in units while VXResolveTextCount returns bytes, hence the division.
    return count >= 0 ? count : VXResolveTextCount(text, count, encoding) / UnitSize(encoding);
}

uint32_t MeasureRun(const uint8_t* run, int32_t bytes, uint32_t encoding, bool password,
                    bool scaled) {
    if (bytes <= 0) return 0;
    // Bullets go by code point, so the width matches the characters rather than the bytes of the
    // hidden text.
    if (password) return VXMeasurePasswordChars(CodePoints(run, bytes, encoding), scaled);
    return VXMeasureTextBytes(run, bytes, encoding, scaled);
}

}  // namespace

uint32_t VXMeasureTextLine(const void* text, int32_t count, uint32_t encoding, int16_t tabStop,
                           uint16_t flags) {
    if (!VXGetCurrentGrafState() || !text) return 0;
    const int32_t units = LineUnits(text, count, encoding);
    const bool scaled = flags & kTextLineScaled, password = flags & kTextLinePassword;
    TabStop stop(tabStop, flags);
    // A 64-bit sum cannot overflow between runs; it is clamped where it is handed to the tab
    // calculation and on return.
    int64_t width = 0;
    WalkLine(
        static_cast<const uint8_t*>(text), units, encoding,
        [&](const uint8_t* run, int32_t bytes) { width += MeasureRun(run, bytes, encoding, password, scaled); },
        [&] { width += VXCalcTabCharacterWidth(int32_t(std::min<int64_t>(width, INT32_MAX)), stop.get(), kTabMinGap); });
    return uint32_t(std::min<int64_t>(width, UINT32_MAX));
}

void VXDrawTextLine(const _LPNT* origin, int16_t startX, const void* text, int32_t count,
                    uint32_t encoding, int16_t tabStop, uint16_t rotation, uint16_t flags) {
    VXGrafState* s = VXGetCurrentGrafState();
    if (!s || !s->port || !origin || !text || count == 0) return;
    const int32_t units = LineUnits(text, count, encoding);
    if (units == 0) return;
    const int16_t savedRotation = s->textRotation;
    // The drawing below reads the rotation from the state, so it is set for this line and put back
    // at the end.
    s->textRotation = int16_t(rotation);
    const bool password = flags & kTextLinePassword;
    const bool alignBefore = flags & (kTextLineRightAligned | kTextLineQuarterBefore);

    _LPNT start = *origin;
    if (alignBefore || rotation != 0) {
        const int32_t width =
            int32_t(VXMeasureTextLine(text, count, encoding, tabStop, flags | kTextLineScaled));
        if (alignBefore) {
            // The start lies back from the origin by the full width, or by a quarter: a width of
            // 100 gives 25.
            const int32_t d = (flags & kTextLineQuarterBefore) ? width >> 2 : width;
            // The angle is in tenths of a degree and opposite to the one used along the line: for
            // a rotation of 30, -600 back and 1200 forward, half a turn apart.
            LGetRadiusPointTenthDegrees(origin, d, d, int32_t(rotation) * 10 - 900, &start);
        }
    }

    TabStop stop(tabStop, flags);
    // x is the distance along the line from start, whatever the rotation; TABs are reckoned from
    // it too.
    int32_t x = startX;
    QZPort* port = s->port;
    auto drawRun = [&](const uint8_t* run, int32_t bytes) {
        if (bytes <= 0) return;
        if (rotation == 0 || x == 0) {
            QZMoveTo(port, start.h + x, start.v);
        } else {
            _LPNT at{};
            LGetRadiusPointTenthDegrees(&start, x, x, int32_t(rotation) * 10 + 900, &at);
            QZMoveTo(port, at.h, at.v);
        }
        if (password) {
            const int32_t chars = CodePoints(run, bytes, encoding);
            VXDrawPasswordChars(chars);
            x += int32_t(VXMeasurePasswordChars(chars, true));
        } else if (rotation != 0) {
            // On a slanted line the pen's horizontal move is not the distance covered, so the
            // measured width is used instead.
            x += int32_t(VXMeasureTextBytes(run, bytes, encoding, true));
            VXDrawTextWithEncoding(run, bytes, encoding);
        } else {
            // Without rotation the pen's own movement is taken, so the next run starts where the
            // drawn one ended.
            const int32_t before = port->pen.h;
            VXDrawTextWithEncoding(run, bytes, encoding);
            x += port->pen.h - before;
        }
    };
    WalkLine(static_cast<const uint8_t*>(text), units, encoding, drawRun,
             [&] { x += VXCalcTabCharacterWidth(x, stop.get(), kTabMinGap); });
    s->textRotation = savedRotation;
}

int32_t VXTruncString(char* utf8, size_t capacity, int32_t maxWidth, uint32_t mode) {
    // The result is 0 when the text is left as it is, 1 when it was shortened and -1 when it could
    // not be. The buffer is written only just before returning 1.
    if (!utf8 || capacity == 0) return 0;
    const size_t length = strnlen(utf8, capacity);
    if (length == capacity) return -1;  // not terminated within its buffer
    if (length == 0 || TempCFStringUsing(utf8, kEncodingUTF8).empty()) return 0;
    VXGrafState* s = VXGetCurrentGrafState();
    VXTextLayout l;
    if (length > size_t(INT32_MAX) || !Layout(s, utf8, int32_t(length), kEncodingUTF8, &l)) return -1;
    const int32_t characters = int32_t(l.starts.size() - 1);
    // Goes by the nearest boundary: with offsets 0, 10 and 20, a width of 15 already counts as
    // holding both characters.
    if (CharacterAt(l, maxWidth) == characters) return 0;

    const int64_t available = int64_t(maxWidth) - VXMeasureTextBytes(kEllipsis, 3, kEncodingUTF8, false);
    if (available < 2) return -1;
    const int32_t kept = CharacterAt(l, double(available));
    // Fewer than two characters beside the ellipsis is treated as no useful result.
    if (kept < 2) return -1;
    const int32_t cut = characters - kept;
    // With 20 characters and 11 kept, 9 are cut. In the middle mode the cut starts at 10 - 4 = 6,
    // leaving 6 in front and 5 behind; otherwise the first 11 stay.
    const int32_t first = (mode & 0xFFFF) == kTruncMiddle ? characters / 2 - cut / 2 : kept;

    // The starts are byte offsets of whole characters, so neither cut splits a UTF-8 sequence.
    std::string result(utf8, l.starts[size_t(first)]);
    result += kEllipsis;
    result.append(utf8 + l.starts[size_t(first + cut)], length - l.starts[size_t(first + cut)]);
    // The ellipsis takes three bytes, so replacing a single one-byte character makes the string
    // longer: 10 bytes become 12, plus the terminator.
    if (result.size() + 1 > capacity) return -1;
    std::memcpy(utf8, result.c_str(), result.size() + 1);
    return 1;
}

}  // namespace plexa
