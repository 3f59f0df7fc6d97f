// Text styles, style lists and their stored form.
#include "graphics/textstyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/fonts.h"

namespace plexa {

namespace {

// Keeps style records consistent with the platform objects cached in them. The setters compare
// before they write, and a real change of font reference, size or face drops the cached font and
// attributes and marks the metrics stale; the getters rebuild them on demand, font first, then
// attributes, then metrics. Lists hold one record per distinct look when filled through
// InstallStyleInList, which searches before it copies. Scratch styles circulate through a shared
// list, and temporary ones through a fixed ring. The stored form keeps just name, size and face,
// so a style that is read back starts without caches.
constexpr uint16_t kStyleListMark = 0x1234;
constexpr uint16_t kStyleListMarkSwapped = 0x3412;
constexpr int kTempStyleCount = 8;

// Shared by all styles and raised for each build of attributes, so a rebuilt dictionary carries a
// different number from the one it replaces.
uint32_t gAttributeGeneration = 0;
txStyle* (*gCurrentStyleProc)() = nullptr;
LinkListHeader* gScratchList = nullptr;
txStyle* gTemplateStyle = nullptr;
txStyle* gTempStyles[kTempStyleCount] = {};
int gNextTempStyle = 0;
bool gStylesReady = false;

MemPool GeneralPool() { return gGenPool; }  // null before the memory layer: the current pool

// Every change of font, size or face drops the caches and marks the metrics stale.
void Invalidate(txStyle* style) {
    FreeTextStyleSuballocations(nullptr, style);
    style->flags |= kStyleMetricsStale;
}

// An equal reference returns early, which keeps the cached font, attributes and metrics valid and
// avoids a rebuild.
void SetFontRef(txStyle* style, uint32_t ref) {
    if (style->fontName == ref) return;
    style->fontName = ref;
    Invalidate(style);
}

uint32_t DefaultFontRef() { return GetDefaultFonts().userFamily; }

// Releases what a style holds but not the record itself. CreateTextStyleList installs it as the
// list's free procedure.
void FreeListItem(LinkListHeader*, void* item, void*, uint32_t) {
    FreeTextStyleSuballocations(nullptr, static_cast<txStyle*>(item));
}

// Encodes a user interface font kind as a name, so it can live in the same reference field as a
// family name: kind 5 becomes the prefix followed by "5>". GetCTFontForTextStyle recovers the kind
// with UIFontTypeOfName. The prefix is passed with an explicit length because a string view need
// not be terminated.
uint32_t UIFontNameRef(int32_t type) {
    char name[32];
    std::snprintf(name, sizeof name, "%.*s%d>", int(kUIFontPrefix.size()), kUIFontPrefix.data(), int(type));
    return InternFontName(name);
}

// Creates the list on first use, so scratch styles do not depend on VXInitStyles having run. A
// failed creation returns null and is tried again on the next call.
LinkListHeader* ScratchList() {
    if (!gScratchList) gScratchList = LLCreate(GeneralPool(), sizeof(txStyle), 0);
    return gScratchList;
}

}  // namespace

// ---- Records and lists ----

txStyle* CreateTextStyle(MemPool pool, const txStyle* source) {
    auto* style = reinterpret_cast<txStyle*>(AllocPtrClear(pool, sizeof(txStyle)));
    if (!style) return nullptr;
    if (source) InstallStyleInStyle(source, style, kStyleFont | kStyleSize | kStyleFace);
    else SetupDefaultStyle(style, kStyleUser);
    // Set explicitly because the setters skip a value equal to the cleared record's zero and then
    // mark nothing.
    style->flags |= kStyleMetricsStale;
    return style;
}

// Does not unlink the style, so one that is still in a list must be taken out first.
void DestroyTextStyle(txStyle* style) {
    if (!style) return;
    FreeTextStyleSuballocations(nullptr, style);
    MemFreePtr(style);
}

// Clearing both pointers makes the next getter rebuild them. The metrics and their stale flag are
// left alone, so a caller whose style has changed must set the flag as well.
void FreeTextStyleSuballocations(MemPool, txStyle* style) {
    if (!style) return;
    TextFontRelease(style->font);
    style->font = nullptr;
    TextAttributesRelease(style->attributes.dict);
    style->attributes.dict = nullptr;
}

TextStyleList* CreateTextStyleList(MemPool pool) {
    TextStyleList* list = LLCreate(pool, sizeof(txStyle), 0);
    if (list) LLSetFreeProc(list, FreeListItem);
    return list;
}

void DestroyTextStyleList(TextStyleList* list) {
    if (list) LLDispose(list, true);
}

// ---- Fields ----

void InstallStyleInStyle(const txStyle* source, txStyle* destination, uint32_t fields) {
    if (!source || !destination || source == destination || fields == 0) return;
    // A source without a name gives the destination the default user family, not reference 0.
    if (fields & kStyleFont) SetFontRef(destination, source->fontName ? source->fontName : DefaultFontRef());
    if (fields & kStyleSize) SetStyleSize(destination, source->size);
    // Toggling flips the source's bits in the destination: face 3 (bold italic) with source face 1
    // gives 2 (italic). A source face of 0 has nothing to flip and clears the destination's face
    // instead.
    if ((fields & kStyleToggleFace) && source->face != 0) {
        destination->face ^= source->face;
        Invalidate(destination);
    } else if (fields & kStyleToggleFace) {
        SetStyleFace(destination, source->face);
    }
    // Runs after the toggle, so when both bits are passed the source's face replaces the toggled
    // result.
    if (fields & kStyleFace) SetStyleFace(destination, source->face);
}

void SetupDefaultStyle(txStyle* style, int32_t kind) {
    if (!style) return;
    const DefaultFonts& d = GetDefaultFonts();
    uint32_t ref;
    uint16_t size;
    if (kind >= 0 && kind < kUIFontTypeCount) {
        ref = UIFontNameRef(kind);
        // Size 1 stands for the font's own size; GetCTFontForTextStyle turns it into 0 when it
        // makes the font.
        size = 1;
    } else {
        switch (kind) {
            case kStyleSmallUser: ref = d.userFamily, size = d.smallSystemSize; break;
            case kStyleSmallFixed: ref = d.fixedFamily, size = d.smallSystemSize; break;
            case kStyleFixed: ref = d.fixedFamily, size = d.userSize; break;
            case kStyleSystem: ref = d.systemFamily, size = d.systemSize; break;
            case kStyleNoName: ref = 0, size = d.smallSystemSize; break;
            // Takes kStyleUser and any kind not listed, so an unknown kind such as 40 gives the
            // user font.
            default: ref = d.userFamily, size = d.userSize; break;
        }
    }
    // Going through the setters means a recycled style that already has these values keeps its
    // caches.
    SetFontRef(style, ref);
    SetStyleSize(style, size);
    SetStyleFace(style, 0);
}

bool StyleFieldsMatch(const txStyle* a, const txStyle* b, uint32_t fields) {
    if (a == b) return true;
    if (!a || !b) return false;
    // With the toggle bit, two styles match only if both faces are 0; equal but non-zero faces do
    // not match.
    if ((fields & kStyleToggleFace) && (a->face != 0 || b->face != 0)) return false;
    if ((fields & kStyleFont) && !SameFontName(a->fontName, b->fontName)) return false;
    if ((fields & kStyleSize) && a->size != b->size) return false;
    if ((fields & kStyleFace) && a->face != b->face) return false;
    return true;
}

txStyle* FindMatchingStyleInList(const TextStyleList* list, const txStyle* style) {
    if (!list || !style) return nullptr;
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
        auto* s = static_cast<txStyle*>(item);
        if (StyleFieldsMatch(s, style, kStyleFont | kStyleSize | kStyleFace)) return s;
    }
    return nullptr;
}

// The returned style belongs to the list, whether found or newly copied, and the caller must not
// destroy it. The copy is allocated from the list's own pool.
txStyle* InstallStyleInList(const txStyle* style, TextStyleList* list) {
    if (!list || !style) return nullptr;
    if (txStyle* found = FindMatchingStyleInList(list, style)) return found;
    txStyle* copy = CreateTextStyle(LLPool(list), style);
    if (!copy) return nullptr;
    return static_cast<txStyle*>(LLPush(list, copy));
}

void GetStyleFont(const txStyle* style, char* buffer) {
    const std::string_view name = style ? FontNameOf(style->fontName) : std::string_view();
    // Leaves room for the terminator in a 256-byte buffer. The cut is by bytes and may split a
    // UTF-8 character, which WriteStyleList repairs afterwards.
    const size_t n = std::min<size_t>(name.size(), 255);
    if (n) std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

int32_t SetStyleFont(txStyle* style, const char* name) {
    if (!style) return 1;
    SetFontRef(style, name && *name ? InternFontName(name) : DefaultFontRef());
    return 1;
}

void SetStyleFontRef(txStyle* style, uint32_t ref) {
    if (style) SetFontRef(style, ref ? ref : DefaultFontRef());
}

void SetStyleSize(txStyle* style, uint16_t size) {
    if (!style || style->size == size) return;
    style->size = size;
    Invalidate(style);
}

void SetStyleFace(txStyle* style, uint16_t face) {
    if (!style || style->face == face) return;
    style->face = face;
    Invalidate(style);
}

void CopyTextStyle(const txStyle* source, txStyle* destination) {
    if (!source || !destination || source == destination) return;
    // Matching styles are left untouched, so the destination keeps its own caches and metrics.
    if (StyleFieldsMatch(source, destination, kStyleFont | kStyleSize | kStyleFace)) return;
    FreeTextStyleSuballocations(nullptr, destination);
    // The links are saved around the raw copy; taking over the source's would corrupt the list
    // that holds the destination.
    void* links[2] = {destination->link[0], destination->link[1]};
    std::memcpy(static_cast<void*>(destination), source, sizeof(txStyle));
    destination->link[0] = links[0];
    destination->link[1] = links[1];
    // The copy duplicated bare pointers. Each record releases its own reference later, so the
    // destination needs one of its own.
    TextFontRetain(destination->font);
    TextAttributesRetain(destination->attributes.dict);
}

// ---- Fonts, attributes and metrics ----

TextFont* GetCTFontForTextStyle(txStyle* style) {
    if (!style) return nullptr;
    if (style->font) return style->font;
    const std::string_view name = FontNameOf(style->fontName);
    const bool italic = style->face & kFaceItalic;
    const int32_t uiType = UIFontTypeOfName(name);
    if (uiType >= 0) {
        // Bold is not applied to user interface fonts.
        style->font = CreateUIFont(uiType, style->size == 1 ? 0 : style->size, italic);
    } else {
        style->font = TextFontCreate(name, style->size, style->face & kFaceBold, italic);
    }
    return style->font;
}

TextAttributeDict* BuildAttributesForTextStyle(txStyle* style, bool colorFromContext) {
    TextFont* font = GetCTFontForTextStyle(style);
    return font ? TextAttributesCreate(font, colorFromContext) : nullptr;
}

const QZTextAttributes* EstablishAttributesForStyle(txStyle* style) {
    if (!style) return nullptr;
    // A null dictionary is the sign that a build is due. If no font can be made it stays null, and
    // the next call tries again.
    if (!style->attributes.dict) {
        style->attributes.dict = BuildAttributesForTextStyle(style, true);
        style->attributes.generation = ++gAttributeGeneration;
    }
    return &style->attributes;
}

int16_t GetLineHeightForCTFont(const TextFont* font) {
    const TextFontHeights m = TextFontMetrics(font);
    // Leading is rounded before it is added, and a negative one counts as 1. Ascent 11.5, descent
    // 3.2 and leading 0.4 give 11.5 + 3.2 + 0 = 14.7, so 15; with leading -1 the sum is 15.7 and
    // the result 16.
    const double lead = m.leading < 0 ? 1.0 : std::floor(m.leading + 0.5);
    return int16_t(std::clamp(std::floor(m.ascent + m.descent + lead + 0.5), -32768.0, 32767.0));
}

void SetCurrentTextStyleProc(txStyle* (*proc)()) { gCurrentStyleProc = proc; }
CurrentTextStyleProc GetCurrentTextStyleProc() { return gCurrentStyleProc; }

void GetStyleMetrics(txStyle* style, StyleMetrics* metrics) {
    if (!metrics) return;
    if (!style) {
        txStyle* current = gCurrentStyleProc ? gCurrentStyleProc() : nullptr;
        txStyle* scratch = current ? GetScratchStyle() : nullptr;
        if (!scratch) {
            *metrics = {};
            return;
        }
        // Measures a copy so that the current window's style gets no caches or flags changed here.
        // The recursive call has a non-null style and therefore goes no deeper.
        CopyTextStyle(current, scratch);
        GetStyleMetrics(scratch, metrics);
        ReleaseScratchStyle(scratch);
        return;
    }
    if (style->flags & kStyleMetricsStale) {
        const QZTextAttributes& attributes = *EstablishAttributesForStyle(style);
        StyleMetrics& m = style->metrics;
        m.lineHeight = int16_t(QZGetFontHeights(attributes, kEncodingUTF8, "|Algj|", 6, &m.ascent,
                                                &m.descent, &m.leading));
        // Average width of three sample characters, plus one: a measured 20 gives 20 / 3 + 1 = 7.
        // The cap keeps the result within 16 bits.
        m.width = int16_t(std::min(QZMeasureText(attributes, kEncodingUTF8, "_0_", 3, 1, 1) / 3 + 1, 32767));
        style->flags &= uint16_t(~kStyleMetricsStale);
    }
    *metrics = style->metrics;
}

// ---- Scratch and temporary styles ----

txStyle* GetScratchStyle() {
    LinkListHeader* scratch = ScratchList();
    auto* style = scratch ? static_cast<txStyle*>(LLPop(scratch, false)) : nullptr;
    if (!style) return CreateTextStyle(GeneralPool(), nullptr);
    SetupDefaultStyle(style, kStyleUser);
    return style;
}

// Drops the caches before the style goes back on the list, so idle scratch styles hold no font or
// attributes. The caller must not use the style afterwards.
void ReleaseScratchStyle(txStyle* style) {
    if (!style) return;
    FreeTextStyleSuballocations(nullptr, style);
    style->flags |= kStyleMetricsStale;
    LinkListHeader* scratch = ScratchList();
    if (scratch) LLPush(scratch, style);
    else DestroyTextStyle(style);
}

txStyle* GetTempDefaultStyle(int32_t kind) {
    txStyle*& slot = gTempStyles[gNextTempStyle];
    if (!slot) slot = CreateTextStyle(GeneralPool(), nullptr);
    if (!slot) return nullptr;
    // Advances only once the slot holds a style, so a failed allocation is retried in the same
    // slot. The first and ninth successful calls return the same record.
    gNextTempStyle = (gNextTempStyle + 1) % kTempStyleCount;
    SetupDefaultStyle(slot, kind);
    return slot;
}

// ---- Stored form ----

OSStatus WriteStyleList(StreamRecord* stream, const TextStyleList* list) {
    const uint32_t count = list ? list->count : 0;
    if (count > 0xFFFF) return status::kParamErr;  // the count would not hold them
    OSStatus st = StreamWriteWord(stream, kStyleListMark);
    if (st == status::kNoErr) st = StreamWriteWord(stream, uint16_t(count));
    for (void* item = LLFirst(list); item && st == status::kNoErr; item = LLGetNext(list, item)) {
        const auto* style = static_cast<const txStyle*>(item);
        char name[256];
        GetStyleFont(style, name);
        // The name must end on a whole character and fit the single length byte, so at most 255
        // bytes are kept.
        TruncateUTF8ForByteSize(name, sizeof name);
        const uint8_t length = uint8_t(std::strlen(name));
        st = StreamWrite(stream, &length, 1);
        if (st == status::kNoErr) st = StreamWrite(stream, name, length);
        if (st == status::kNoErr) st = StreamWriteWord(stream, style->size);
        if (st == status::kNoErr) st = StreamWriteWord(stream, style->face);
    }
    return st;
}

OSStatus ReadStyleList(MemPool pool, StreamRecord* stream, TextStyleList** out) {
    *out = CreateTextStyleList(pool);
    if (!*out) return status::kOutOfMemory;
    TextStyleList* list = *out;
    const bool swapWas = (stream->flags & kStreamSwapOnRead) != 0;
    uint16_t mark = 0, count = 0;
    OSStatus st = StreamReadWord(stream, &mark);
    // The setting is flipped rather than switched on, because the mark was read under the current
    // one. If the stream was already swapping and the mark still came out reversed, swapping has
    // to stop.
    if (st == status::kNoErr && mark == kStyleListMarkSwapped) EnableStreamReadByteSwap(stream, !swapWas);
    else if (st == status::kNoErr && mark != kStyleListMark) st = kStyleListBadMark;
    if (st == status::kNoErr) st = StreamReadWord(stream, &count);
    for (uint32_t i = 0; i < count && st == status::kNoErr; i++) {
        uint8_t length = 0;
        char name[256];
        int32_t n = 1;
        st = StreamRead(stream, &length, &n);
        if (st == status::kNoErr) {
            n = length;
            st = StreamRead(stream, name, &n);
        }
        uint16_t size = 0, face = 0;
        if (st == status::kNoErr) st = StreamReadWord(stream, &size);
        if (st == status::kNoErr) st = StreamReadWord(stream, &face);
        if (st != status::kNoErr) break;
        // The largest length, 255, lands on the last byte of the 256-byte buffer.
        name[length] = 0;
        txStyle* style = CreateTextStyle(pool, nullptr);
        if (!style) {
            st = status::kOutOfMemory;
            break;
        }
        // A name ends at an embedded NUL, as its terminated form does.
        const size_t used = strnlen(name, length);
        SetFontRef(style, used ? InternFontName(std::string_view(name, used)) : DefaultFontRef());
        SetStyleSize(style, size);
        SetStyleFace(style, face);
        LLPush(list, style);
    }
    // Restores the caller's swap setting on success and failure alike, before either return.
    EnableStreamReadByteSwap(stream, swapWas);
    if (st != status::kNoErr) {
        DestroyTextStyleList(list);
        *out = nullptr;
        return st;
    }
    // Each style was pushed at the head, which left the list backwards: stored A, B, C became C,
    // B, A. Reversing restores the stored order.
    LLReverse(list);
    return status::kNoErr;
}

// ---- Start-up ----

void VXInitStyles() {
    if (gStylesReady) return;
    gStylesReady = true;
    ScratchList();
    gTemplateStyle = CreateTextStyle(GeneralPool(), nullptr);
}

}  // namespace plexa
