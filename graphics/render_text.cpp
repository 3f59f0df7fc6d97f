// Text of the QZ renderer over the platform's one-line layout. Text drawn neither turned nor
// mirrored keeps its placed glyphs by its bytes and attributes, so that a window drawing the
// same labels again does not lay them out again.
#include "graphics/render_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/pointerindex.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/render.h"
#include "platform/draw_context.h"

namespace plexa {

namespace {

constexpr int32_t kCacheLimit = 360;  // texts of this many bytes or more are not cached
constexpr uint32_t kSelectFore = 0x000, kSelectStroke = 0x100, kSelectFill = 0x200;

struct LineCache {
    CTLineRef line;
    int32_t count = 0;
    uint32_t encoding = 0;
    QZTextAttributes attributes{};
    std::vector<uint8_t> bytes;
};

// Never destroyed: the cached line belongs to the platform's fonts, which may be gone when
// statics are torn down.
LineCache& Cache() {
    static LineCache* cache = new LineCache;
    return *cache;
}

// The glyphs of the texts of one font, colour rule and encoding, by their bytes. A window draws
// its texts in the same order each time, so the texts are kept in the order they were first drawn
// and a look-up tries the texts after the last few found before it hashes: drawing a sheet again
// then reads the kept texts one after the other instead of a scattered slot per label. A short
// text (a sheet's designators and values) keeps its bytes with it. The hash's slots, probed
// linearly and at most half full, hold the number of the text.
class TextTable {
public:
    // The text's glyphs, null when none are kept.
    const TextGlyphs* Find(std::string_view key) {
        // The text after one of the last found, or one of those again.
        for (uint32_t r : recent_) {
            for (const size_t n : {size_t(r) + 1, size_t(r)}) {
                if (n >= kept_.size() || !Same(kept_[n], key)) continue;
                Found(n);
                return kept_[n].glyphs.get();
            }
        }
        if (slots_.empty()) return nullptr;
        const uint32_t entry = slots_[SlotOf(Hash(key), key)].entry;
        if (!entry) return nullptr;
        Found(entry - 1);
        return kept_[entry - 1].glyphs.get();
    }
    // Keeps the glyphs for the text unless it has some (then those stay); the text's glyphs.
    const TextGlyphs* Add(std::string_view key, std::shared_ptr<const TextGlyphs> glyphs) {
        if (!glyphs) return nullptr;
        if (2 * (kept_.size() + 1) > slots_.size()) Grow();
        const uint32_t hash = Hash(key);
        const size_t i = SlotOf(hash, key);
        if (slots_[i].entry) return kept_[slots_[i].entry - 1].glyphs.get();
        Entry& entry = kept_.emplace_back();
        entry.length = uint32_t(key.size());
        if (key.size() <= kInline) std::memcpy(entry.bytes, key.data(), key.size());
        else entry.key.assign(key);
        entry.glyphs = std::move(glyphs);
        slots_[i] = {hash, uint32_t(kept_.size())};
        Found(kept_.size() - 1);
        return entry.glyphs.get();
    }
    size_t size() const { return kept_.size(); }

private:
    static constexpr size_t kInline = 16;
    // What a look-up reads (the text, when it fits, and its glyphs) comes first.
    struct Entry {
        uint32_t length = 0;
        char bytes[kInline] = {};  // the text, when it fits
        std::shared_ptr<const TextGlyphs> glyphs;
        std::string key;  // the text, when it does not
    };
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0;  // the text's number in kept_ plus one; none: the slot is free
    };
    static bool Same(const Entry& entry, std::string_view key) {
        if (entry.length != key.size()) return false;
        return key.size() <= kInline ? std::memcmp(entry.bytes, key.data(), key.size()) == 0 : entry.key == key;
    }
    static uint32_t Hash(std::string_view key) { return uint32_t(std::hash<std::string_view>()(key)); }
    // The text's slot, or the free one where it goes.
    size_t SlotOf(uint32_t hash, std::string_view key) const {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].entry && !(slots_[i].hash == hash && Same(kept_[slots_[i].entry - 1], key))) i = (i + 1) & mask;
        return i;
    }
    void Grow() { RehashSlots(&slots_, SlotsFor(kept_.size() + 1)); }
    // Notes the text as the latest of the last found or kept: a sheet's labels come in a few
    // interleaved runs (each part's designator, then its value, which many parts share).
    void Found(size_t n) {
        if (recent_[0] == n) return;
        for (size_t i = recent_.size() - 1; i > 0; i--) recent_[i] = recent_[i - 1];
        recent_[0] = uint32_t(n);
    }
    std::vector<Slot> slots_;
    std::vector<Entry> kept_;
    std::array<uint32_t, 4> recent_{};  // the latest first
};

// Placed glyphs of texts drawn, by font, colour rule, encoding and bytes. Past the limit it
// starts again. Never destroyed, as the line cache. The texts of each font, colour rule and
// encoding are kept apart, so that the key of a label's text is its bytes alone.
class DrawnTexts {
public:
    // The glyphs kept for the text, valid until the next Add or Clear; null when none are.
    const TextGlyphs* Find(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes, int32_t count) {
        TextTable* texts = TextsOf(a, encoding, false);
        return texts ? texts->Find(Key(bytes, count)) : nullptr;
    }
    // Keeps the glyphs for the text and returns them, valid as Find's.
    const TextGlyphs* Add(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes, int32_t count,
                          std::shared_ptr<const TextGlyphs> glyphs) {
        if (kept_ >= kLimit || families_.size() >= kFamilies) Clear();
        TextTable& texts = *TextsOf(a, encoding, true);
        const size_t before = texts.size();
        const TextGlyphs* kept = texts.Add(Key(bytes, count), std::move(glyphs));
        kept_ += texts.size() - before;
        return kept;
    }
    void Clear() {
        families_.clear();
        last_ = 0;
        kept_ = 0;
    }

private:
    static constexpr size_t kLimit = 65536;  // a sheet holds at most 65,535 symbols
    static constexpr size_t kFamilies = 256;
    static std::string_view Key(const uint8_t* bytes, int32_t count) {
        return std::string_view(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    // Attributes of the same font and colour rule draw alike, whenever they were made.
    struct Family {
        uint32_t font, colorFromContext, encoding;
        TextTable texts;
    };
    // The texts of the attributes' font and colour rule in the encoding; null when there are
    // none and `make` is false.
    TextTable* TextsOf(const QZTextAttributes& a, uint32_t encoding, bool make) {
        const uint32_t font = TextFontIdentity(a.dict->font), color = uint32_t(a.dict->colorFromContext);
        auto same = [&](const Family& f) { return f.font == font && f.colorFromContext == color && f.encoding == encoding; };
        if (last_ < families_.size() && same(families_[last_])) return &families_[last_].texts;
        for (size_t i = 0; i < families_.size(); i++)
            if (same(families_[i])) return &families_[last_ = i].texts;
        if (!make) return nullptr;
        families_.push_back({font, color, encoding, {}});
        last_ = families_.size() - 1;
        return &families_.back().texts;
    }
    std::deque<Family> families_;
    size_t last_ = 0, kept_ = 0;
};

DrawnTexts& Drawn() {
    static DrawnTexts* drawn = new DrawnTexts;
    return *drawn;
}

// Glyphs laid out to measure texts not drawn yet, the latest kMeasuredTextsKept of them: a text is
// measured when it is placed, changed or pasted and drawn soon after, and drawing it takes these
// glyphs (they move on to the drawn texts) instead of laying the text out again. Bounded, as every
// text of a sheet opened is measured and most of them may lie off the window: the oldest make
// room. Never destroyed, as the drawn texts.
class MeasuredTexts {
public:
    MeasuredTexts() : ring_(kMeasuredTextsKept) {}
    // The glyphs kept for the text, valid until the next Keep, Take or Clear; null when none are.
    const TextGlyphs* Find(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes, int32_t count) {
        if (at_.empty()) return nullptr;
        const auto found = at_.find(Key(a, encoding, bytes, count));
        return found == at_.end() ? nullptr : ring_[found->second].glyphs.get();
    }
    // The glyphs kept for the text, no longer kept here; null when none are.
    std::shared_ptr<const TextGlyphs> Take(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes,
                                           int32_t count) {
        if (at_.empty()) return nullptr;
        const auto found = at_.find(Key(a, encoding, bytes, count));
        if (found == at_.end()) return nullptr;
        Kept& kept = ring_[found->second];
        at_.erase(found);
        kept.key.clear();
        return std::move(kept.glyphs);
    }
    void Keep(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes, int32_t count,
              std::shared_ptr<const TextGlyphs> glyphs) {
        if (!glyphs) return;
        Kept& oldest = ring_[next_];
        if (oldest.glyphs) at_.erase(oldest.key);
        oldest.key = Key(a, encoding, bytes, count);
        oldest.glyphs = std::move(glyphs);
        at_[oldest.key] = next_;
        next_ = (next_ + 1) % ring_.size();
    }
    void Clear() {
        at_.clear();
        for (Kept& kept : ring_) kept = Kept{};
        next_ = 0;
    }

private:
    // The text's bytes, then its font, colour rule and encoding: the drawn texts' family.
    static std::string Key(const QZTextAttributes& a, uint32_t encoding, const uint8_t* bytes, int32_t count) {
        const uint32_t family[3] = {TextFontIdentity(a.dict->font), uint32_t(a.dict->colorFromContext), encoding};
        std::string key(reinterpret_cast<const char*>(bytes), size_t(count));
        key.append(reinterpret_cast<const char*>(family), sizeof family);
        return key;
    }
    struct Kept {
        std::string key;  // empty once taken
        std::shared_ptr<const TextGlyphs> glyphs;
    };
    std::vector<Kept> ring_;
    size_t next_ = 0;  // the slot the next text takes
    std::unordered_map<std::string, size_t> at_;  // the slot of each text kept
};

MeasuredTexts& Measured() {
    static MeasuredTexts* measured = new MeasuredTexts;
    return *measured;
}

int32_t TerminatedLength(const uint8_t* text, uint32_t encoding) {
    size_t n = 0;
    if (encoding == kEncodingUTF16LE) {
        while (text[n] | text[n + 1]) n += 2;
    } else {
        n = std::strlen(reinterpret_cast<const char*>(text));
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(n);
}

// The bytes of a text given with its count, or up to its terminator when the count is negative;
// 0 without a text.
int32_t ByteCount(const uint8_t* bytes, int32_t count, uint32_t encoding) {
    if (!bytes) return 0;
    return count < 0 ? TerminatedLength(bytes, encoding) : count;
}

// Tolerant decoding: a NUL becomes U+FFFD, and bytes the encoding cannot take are decoded
// as UTF-8 with replacement characters rather than dropping the text.
std::u16string Decode(const uint8_t* text, size_t count, uint32_t encoding) {
    std::u16string out;
    if (encoding == kEncodingUTF16LE) {
        out.reserve(count / 2);
        for (size_t i = 0; i + 2 <= count; i += 2) {
            const char16_t u = char16_t(text[i] | (text[i + 1] << 8));
            out.push_back(u == 0 ? u'\uFFFD' : u);
        }
        return out;
    }
    size_t start = 0;
    while (start <= count) {
        size_t end = start;
        while (end < count && text[end] != 0) end++;
        const std::string part(reinterpret_cast<const char*>(text + start), end - start);
        std::u16string decoded;
        if (encoding != kEncodingUTF8 && !part.empty()) decoded = TempCFStringUsing(part.c_str(), encoding);
        if (decoded.empty()) decoded = TextDecodeUTF8(part);
        out += decoded;
        if (end == count) break;
        out.push_back(u'\uFFFD');
        start = end + 1;
    }
    return out;
}

double Ratio(int32_t numerator, int32_t denominator) {
    return numerator != denominator && denominator != 0 ? double(numerator) / double(denominator) : 1.0;
}

int32_t Mod360(int32_t degrees) {
    const int32_t r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

}  // namespace

TextAttributeDict* TextAttributesCreate(TextFont* font, bool colorFromContext) {
    if (!font) return nullptr;
    return new TextAttributeDict{1, TextFontRetain(font), colorFromContext};
}

TextAttributeDict* TextAttributesRetain(TextAttributeDict* dict) {
    if (dict) dict->refs++;
    return dict;
}

void TextAttributesRelease(TextAttributeDict* dict) {
    if (!dict || --dict->refs > 0) return;
    TextFontRelease(dict->font);
    delete dict;
}

CTLineRef CTLineFromText(const void* text, int32_t count, uint32_t encoding,
                         const QZTextAttributes& attributes) {
    const auto* bytes = static_cast<const uint8_t*>(text);
    count = ByteCount(bytes, count, encoding);
    LineCache& cache = Cache();
    if (cache.line && cache.count == count && cache.encoding == encoding &&
        cache.attributes.dict == attributes.dict &&
        cache.attributes.generation == attributes.generation &&
        std::memcmp(cache.bytes.data(), bytes, size_t(count)) == 0)
        return cache.line;
    cache.line.reset();
    cache.bytes.clear();
    if (count == 0 || !attributes.dict) return nullptr;

    CTLineRef line = TextLine::Create(attributes.dict->font, Decode(bytes, size_t(count), encoding));
    if (count < kCacheLimit) {
        cache.line = line;
        cache.count = count;
        cache.encoding = encoding;
        cache.attributes = attributes;
        cache.bytes.assign(bytes, bytes + count);
    }
    return line;
}

void QZFlushTextCache() {
    Cache().line.reset();
    Cache().bytes.clear();
    Drawn().Clear();
    Measured().Clear();
}

namespace {

int32_t ScaledWidth(double width, int32_t numerator, int32_t denominator) {
    const double w = width * Ratio(numerator, denominator);
    return std::isfinite(w) && std::fabs(w) < 2e9 ? int32_t(std::lround(w)) : 0;
}

// The placed glyphs of a text, kept from an earlier drawing or laid out now, valid until texts
// are laid out again; null for an empty text or attributes without a dictionary.
const TextGlyphs* GlyphsOf(const void* text, int32_t count, uint32_t encoding, const QZTextAttributes& attributes) {
    const auto* bytes = static_cast<const uint8_t*>(text);
    count = ByteCount(bytes, count, encoding);
    if (count == 0 || !attributes.dict) return nullptr;
    DrawnTexts& drawn = Drawn();
    if (auto glyphs = drawn.Find(attributes, encoding, bytes, count)) return glyphs;
    if (auto measured = Measured().Take(attributes, encoding, bytes, count))
        return drawn.Add(attributes, encoding, bytes, count, std::move(measured));
    const CTLineRef line = CTLineFromText(text, count, encoding, attributes);
    if (!line) return nullptr;
    return drawn.Add(attributes, encoding, bytes, count, line->Glyphs());
}

}  // namespace

int32_t MeasureCTLine(const TextLine* line, int32_t numerator, int32_t denominator) {
    return line ? ScaledWidth(line->width(), numerator, denominator) : 0;
}

int32_t QZMeasureText(const QZTextAttributes& attributes, uint32_t encoding, const void* text,
                      int32_t count, int32_t numerator, int32_t denominator) {
    const CTLineRef line = CTLineFromText(text, count, encoding, attributes);
    return MeasureCTLine(line.get(), numerator, denominator);
}

bool QZTextWidth(const QZTextAttributes& attributes, uint32_t encoding, const void* text, int32_t count,
                 double* width) {
    const auto* bytes = static_cast<const uint8_t*>(text);
    count = ByteCount(bytes, count, encoding);
    if (count == 0 || !attributes.dict) return false;
    const TextGlyphs* glyphs = Drawn().Find(attributes, encoding, bytes, count);
    if (!glyphs) glyphs = Measured().Find(attributes, encoding, bytes, count);
    if (glyphs) {
        *width = glyphs->width();
        return true;
    }
    const CTLineRef line = CTLineFromText(text, count, encoding, attributes);
    if (!line) return false;
    *width = line->width();
    Measured().Keep(attributes, encoding, bytes, count, line->Glyphs());
    return true;
}

void QZDrawText(QZPort* port, const QZTextAttributes& attributes, uint32_t encoding,
                const void* text, int32_t count, int32_t rotation, bool mirror,
                int32_t numerator, int32_t denominator) {
    DrawContext* ctx = port ? GetRenderingContext(port) : nullptr;
    if (!ctx) return;
    // Text that is neither turned nor mirrored goes through the glyph cache, the rest as outlines.
    const bool flat = rotation == 0 && !mirror;
    const TextGlyphs* glyphs = flat ? GlyphsOf(text, count, encoding, attributes) : nullptr;
    const CTLineRef line = flat ? nullptr : CTLineFromText(text, count, encoding, attributes);
    if (!glyphs && !line) return;

    QZSelectColor(port, kSelectFore | kSelectStroke | kSelectFill);
    static constexpr DrawColor kBlack{0, 0, 0, 1};
    const DrawColor* fill = attributes.dict->colorFromContext ? nullptr : &kBlack;
    const double scale = Ratio(numerator, denominator);
    // Glyphs laid straight into the pixels leave the context's state alone; the rest is drawn
    // under the moved transform.
    if (!glyphs || !glyphs->DrawMoved(*ctx, port->pen.h, port->pen.v, scale, fill)) {
        ctx->SaveState();
        if (fill) ctx->SetFillColor(*fill);
        ctx->Translate(port->pen.h, port->pen.v);
        if (mirror) ctx->Scale(-1, 1);
        if (rotation != 0) {
            const int32_t a = mirror ? rotation : -rotation;
            ctx->Rotate(QZRotationRadians(Mod360(-a) * 10));
        }
        if (scale != 1.0) ctx->Scale(scale, scale);
        if (glyphs) glyphs->Draw(*ctx, 0, 0);
        else line->Fill(*ctx, 0, 0);
        ctx->RestoreState();
    }

    const int32_t w = ScaledWidth(glyphs ? glyphs->width() : line->width(), numerator, denominator);
    const int32_t advance = mirror ? -w : w;
    _LPNT& pen = port->pen;
    switch (rotation) {
        case 0: pen.h += advance; break;
        case 90: pen.v += advance; break;
        case 180: pen.h -= advance; break;
        case 270: pen.v -= advance; break;
        default: {
            const _LPNT centre = pen;
            _LPNT p{centre.v, centre.h + advance};
            VXLRotatePointTenthDegrees(&p, &centre, Mod360(rotation) * 10);
            pen = p;
        }
    }
}

namespace {

// A height as the 16-bit metric that holds it: the heights of the largest sizes lie past its range.
int16_t Metric16(double value) { return int16_t(std::clamp(value, -32768.0, 32767.0)); }

}  // namespace

int32_t QZGetFontHeights(const QZTextAttributes& attributes, uint32_t encoding, const void* text,
                         int32_t count, int16_t* ascent, int16_t* descent, int16_t* leading) {
    int16_t a = 0, d = 0, l = 0;
    int32_t height = 0;
    if (const CTLineRef line = CTLineFromText(text, count, encoding, attributes)) {
        const double ra = std::floor(line->ascent() + 0.5), rd = std::floor(line->descent() + 0.5);
        double lead = line->leading();
        if (lead < 0.5) lead = 1.0;
        a = Metric16(ra);
        d = Metric16(rd);
        l = Metric16(std::floor(lead + 0.5));
        height = Metric16(std::floor(ra + rd + lead));
    }
    if (ascent) *ascent = a;
    if (descent) *descent = d;
    if (leading) *leading = l;
    return height;
}

int32_t QZPixelToChar(const QZTextAttributes& attributes, uint32_t encoding, const void* text,
                      int32_t count, double x) {
    const CTLineRef line = CTLineFromText(text, count, encoding, attributes);
    return line ? int32_t(line->characterAt(x)) : -1;
}

int32_t QZGetTextExtents(const QZTextAttributes& attributes, uint32_t encoding, const void* text,
                         int32_t count, int32_t numerator, int32_t denominator, uint32_t* offsets,
                         uint32_t capacity) {
    const CTLineRef line = CTLineFromText(text, count, encoding, attributes);
    if (!line) {
        if (offsets && capacity) offsets[0] = 0;
        return 0;
    }
    const size_t n = line->characterCount();
    const double scale = Ratio(numerator, denominator);
    for (size_t i = 0; offsets && i <= n && i < capacity; i++)
        offsets[i] = i == 0 ? 0 : uint32_t(std::lround(float(line->characterOffset(i) * scale)));
    return int32_t(n);
}

}  // namespace plexa
