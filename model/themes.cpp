// Font preferences and text themes; see themes.h.
#include "model/themes.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/byteswap.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/fonts.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/offscreen.h"
#include "graphics/pixels.h"
#include "graphics/render.h"
#include "graphics/textstyle.h"
#include "model/modelhooks.h"
#include "model/sheetrecord.h"
#include "model/symbollist.h"
#include "model/textframerecord.h"
#include "model/textrecord.h"

namespace plexa {

// Holds the default text themes and the font preferences, and decides which theme a text or frame
// follows. The choice goes from the kind, flags and owner to a theme id, then to a style in the
// sheet's table or, without one, in this default table. InstallStyleInText merges such a style
// into a text by way of the document's style list, and PurgeStyleList later drops the entries left
// without users. The excluded fonts are a handle with specs into a string block of its own, and a
// new set replaces the old one after it has been built or read completely.
TextThemeTable gDefaultTextThemes = {};
Handle gFontPrefs = nullptr;

namespace {

// The entries are null until SchStylesInit has run.
StandardStyleSet gStandardStyles;

// Indexed by theme id, like the sizes below, so both tables have to keep the order of the theme
// constants.
constexpr const char* kThemeNames[kTextThemeCount] = {
    "Independent Text", "Symbol Names", "Ref. Designators", "Pin Numbers",      "Pin Names",
    "Symbol Owned",     "Signal Names", "Bus Names",        "Spice Node Values"};
constexpr uint16_t kDefaultThemeSizes[kTextThemeCount] = {12, 12, 12, 10, 10, 12, 10, 12, 10};
constexpr const char* kDefaultThemeFont = "Times";
constexpr uint32_t kExcludedFontsBlock = 0x100;

const TextThemeTable* TableOf(SheetRecord* sheet) {
    return sheet && sheet->themeTable ? sheet->themeTable : &gDefaultTextThemes;
}

txStyle* ThemeStyle(const TextThemeTable* table, int32_t theme) {
    // The id is checked before it is used as an index. An empty slot falls back to the default
    // text style, which may be null as well, so callers test the result.
    txStyle* style = theme >= 0 && theme < kTextThemeCount ? table->styles[theme] : nullptr;
    return style ? style : DefaultTextStyle();
}

FontPrefsRecord* Prefs() {
    // The pointer comes from the handle's present block. Fetch it again after a call that may
    // resize or replace the handle.
    return gFontPrefs ? reinterpret_cast<FontPrefsRecord*>(*gFontPrefs) : nullptr;
}

bool SpecInBlock(StringSpec spec, StringBlock block) {
    if (spec == 0) return true;
    // The string has to begin behind the block's header and end within the used bytes. A spec of 0
    // was accepted above, even without a block.
    const uint32_t offset = StringSpecOffset(spec), end = offset + StringSpecLength(spec);
    return block && offset >= kStringBlockHeaderSize &&
           end <= reinterpret_cast<const StringBlockHeader*>(*block)->used;
}

}  // namespace

// ---- Theme tables ----

bool AllocTextThemeTable(TextThemeTable* table) {
    bool made = true;
    for (txStyle*& style : table->styles) {
        // Fills just the empty slots and goes on after a failure, so a later call can complete a
        // partly filled table.
        if (!style) style = CreateTextStyle(gGenPool, nullptr);
        made = made && style;
    }
    return made;
}

void FreeTextThemeTable(TextThemeTable* table) {
    for (txStyle*& style : table->styles) {
        DestroyTextStyle(style);
        // Cleared so that ThemeStyle falls back to the default and a later allocation fills the
        // slot again.
        style = nullptr;
    }
}

void CopyTextThemeTable(const TextThemeTable* from, TextThemeTable* to) {
    for (int32_t i = 0; i < kTextThemeCount; i++)
        if (from->styles[i] && to->styles[i])
            InstallStyleInStyle(from->styles[i], to->styles[i], kThemeStyleFields);
}

bool InitDefaultTextThemes(TextThemeTable* table) {
    const bool made = AllocTextThemeTable(table);
    for (int32_t i = 0; i < kTextThemeCount; i++) {
        // After a failed allocation the styles that do exist still get their defaults, and the
        // result reports the gap.
        if (!table->styles[i]) continue;
        SetStyleFont(table->styles[i], kDefaultThemeFont);
        SetStyleSize(table->styles[i], kDefaultThemeSizes[i]);
        SetStyleFace(table->styles[i], 0);
    }
    return made;
}

OSStatus WriteTextThemes(StreamRecord* stream, const TextThemeTable* table) {
    TextStyleList* list = CreateTextStyleList(gGenPool);
    if (!list) return status::kOutOfMemory;
    // The styles are linked into the list for the write only; their own links are kept.
    void* links[kTextThemeCount];
    int32_t count = 0;
    // Stops at the first empty slot. Reading assigns styles by their place in the list, so
    // skipping a gap would shift the later themes.
    while (count < kTextThemeCount && table->styles[count]) {
        links[count] = table->styles[count]->link[0];
        LLAppend(list, table->styles[count]);
        count++;
    }
    const OSStatus result = WriteStyleList(stream, list);
    // The false keeps the styles, which still belong to the table. Their links are put back once
    // the list is gone.
    LLDispose(list, false);
    for (int32_t i = 0; i < count; i++) table->styles[i]->link[0] = links[i];
    return result;
}

OSStatus ReadTextThemes(StreamRecord* stream, TextThemeTable* table) {
    TextStyleList* list = nullptr;
    const OSStatus result = ReadStyleList(gGenPool, stream, &list);
    if (result != status::kNoErr) return result;
    for (int32_t i = 0; i < kTextThemeCount; i++) {
        // Styles come off the head in the order they were written. With fewer styles than themes,
        // the remaining slots keep what they had.
        auto* style = static_cast<txStyle*>(LLPop(list, false));
        if (!style) break;
        style->link[0] = nullptr;
        DestroyTextStyle(table->styles[i]);
        table->styles[i] = style;
    }
    // Styles beyond the table's size are still in the list here and go with it.
    DestroyTextStyleList(list);
    return status::kNoErr;
}

void GetTextThemeName(int32_t theme, char* out, int32_t size) {
    if (!out || size < 1) return;
    StrNCpy(out, size_t(size), theme >= 0 && theme < kTextThemeCount ? kThemeNames[theme] : "",
            int16_t(std::min(size, 255)));
}

// ---- Choosing a theme ----

int32_t GetTextThemeId(SheetRecord* sheet, const TextRecord* text) {
    const uint16_t kind = text->kind;
    switch (kind) {
        case kTextKindSignal:
            return (text->flags & kTextFlagBoxed) ? kThemeSpiceNodeValues : kThemeSignalNames;
        case kTextKindBuss: return kThemeBusNames;
        case kTextKindCompDesignator:
        case kTextKindDesignator: return kThemeRefDesignators;
        case kTextKindSymbolName: return kThemeSymbolNames;
        // The owning symbol decides: a buss port gives the bus theme. Without a sheet, or when the
        // symbol is not found, the signal theme applies. The low 32 bits of the owner serve as the
        // serial.
        case kTextKindNetSymbol: {
            const SymbolRecord* symbol =
                sheet ? RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner))
                      : nullptr;
            return symbol && (symbol->flags & kSymbolFlagBussPort) ? kThemeBusNames
                                                                   : kThemeSignalNames;
        }
        case kTextKindSymbolAttribute: return kThemeSymbolOwned;
        default: break;
    }
    // Tested before the next line, whose range from kTextKindPinNumber up takes in the name kinds
    // too. Pin attributes pass this test and get the pin number theme.
    if (kind >= kTextKindPinName && kind < kTextKindPinAttribute) return kThemePinNames;
    if (kind >= kTextKindPinNumber) return kThemePinNumbers;
    return kThemeIndependentText;
}

txStyle* GetSheetThemeStyle(SheetRecord* sheet, int32_t theme) {
    return ThemeStyle(TableOf(sheet), theme);
}

txStyle* GetTextThemeStyle(SheetRecord* sheet, const TextRecord* text) {
    return GetSheetThemeStyle(sheet, GetTextThemeId(sheet, text));
}

txStyle* GetSymbolEditorTextThemeStyle(const TextRecord* text) {
    // The null sheet selects the default table. It also means that no symbol can be looked up, so
    // a net symbol text counts as a signal name.
    return GetTextThemeStyle(nullptr, text);
}

int32_t GetTextFrameThemeId(SheetRecord* sheet, TextFrameHandle frame) {
    return !sheet || (*frame)->owner ? kThemeSymbolOwned : kThemeIndependentText;
}

txStyle* GetTextFrameThemeStyle(SheetRecord* sheet, TextFrameHandle frame) {
    return GetSheetThemeStyle(sheet, GetTextFrameThemeId(sheet, frame));
}

// Lays the masked fields of the style over a copy of the text's present style and takes the
// matching entry from the list. A 12-point red style given a 10-point one with the size mask
// becomes 10-point red. Other texts that share the old style are not affected. The bounds are not
// renewed, so the caller must call CalcTextBounds.
void InstallStyleInText(TextRecord* text, const txStyle* style, uint32_t mask,
                        TextStyleList* list) {
    txStyle* scratch = GetScratchStyle();
    if (!scratch) return;
    if (const txStyle* base = text->style ? text->style : DefaultTextStyle())
        CopyTextStyle(base, scratch);
    else
        SetupDefaultStyle(scratch, kStyleSmallUser);
    InstallStyleInStyle(style, scratch, mask);
    // If the list cannot supply the style, the text keeps the one it had.
    if (txStyle* installed = InstallStyleInList(scratch, list)) text->style = installed;
    ReleaseScratchStyle(scratch);
}

void PurgeStyleList(TextStyleList* list, LinkListHeader* texts, LinkListHeader* frames) {
    if (!list) return;
    if (DefaultTextStyle()) InstallStyleInList(DefaultTextStyle(), list);
    auto repoint = [&](txStyle* from, txStyle* to) {
        for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item))
            if (auto* text = static_cast<TextRecord*>(item); text->style == from) text->style = to;
        for (void* item = LLFirst(frames); item; item = LLGetNext(frames, item))
            if (auto frame = static_cast<TextFrameHandle>(item); (*frame)->style == from)
                (*frame)->style = to;
    };
    // Compares each style with those after it, so the earliest of several equal ones wins. The
    // later ones stay in the list for now, but nothing points to them.
    for (void* a = LLFirst(list); a; a = LLGetNext(list, a))
        for (void* b = LLGetNext(list, a); b; b = LLGetNext(list, b))
            if (StyleFieldsMatch(static_cast<txStyle*>(a), static_cast<txStyle*>(b), kThemeStyleFields))
                repoint(static_cast<txStyle*>(b), static_cast<txStyle*>(a));

    // Collected after the merge, so that the duplicates count as unused and are removed below.
    std::unordered_set<const void*> used;
    for (void* item = LLFirst(texts); item; item = LLGetNext(texts, item))
        used.insert(static_cast<TextRecord*>(item)->style);
    for (void* item = LLFirst(frames); item; item = LLGetNext(frames, item))
        used.insert((*static_cast<TextFrameHandle>(item))->style);
    // The last style that was kept. It stays put when an item is removed, so it remains the
    // predecessor of the next one.
    void* previous = nullptr;
    for (void* item = LLFirst(list); item;) {
        // Read first, because the item may be freed before the loop moves on.
        void* next = LLGetNext(list, item);
        if (used.count(item)) previous = item;
        else LLRemoveOrFree(list, item, previous, true);
        item = next;
    }
}

bool AdjustStyleSizes(LinkListHeader*, void* item, void*) {
    auto* style = static_cast<txStyle*>(item);
    if (!style) return false;
    // Common sizes go up by fixed steps and the others by 96/72, so 24 becomes 32. Run this once
    // per style: a second run would take 10 from 12 on to 14.
    int32_t size = style->size;
    switch (size) {
        case 7:
        case 8: size = 9; break;
        case 10: size = 12; break;
        case 12: size = 14; break;
        case 14: size = 18; break;
        default: size = MulDiv16(int16_t(size), 96, 72); break;
    }
    SetStyleSize(style, uint16_t(std::clamp<int32_t>(size, 1, UINT16_MAX)));
    return false;
}

// Finds how far capital letters rise above the baseline by drawing a sample and looking for its
// topmost inked row. The image and its graf state are made once and kept for later calls.
int16_t AutoCalcOverscoreAscent(txStyle* style) {
    static VXPixels* image = VXCreateEmptyPixelImage(32, 64, 0);
    static QZBitmap bitmap{};
    static VXGrafState* graf = nullptr;
    StyleMetrics metrics{};
    GetStyleMetrics(style, &metrics);
    const int32_t ascent = metrics.ascent;
    // The result when no ink is found or nothing can be drawn. It equals what the formula below
    // gives for row 64.
    int32_t height = ascent - 32;
    if (image && !graf && VXGetPixelImageBitmap(image, &bitmap)) {
        graf = VXNewOffScreenState(&bitmap);
        if (graf && QZInstallContext(graf->port)) QZSetFocus(graf->port, -1);
    }
    if (graf && style) {
        VXGrafState* previous = VXSetCurrentGrafState(graf);
        // Fills the image with 0xFF, the value the search below takes for background.
        std::memset(image->bits, 0xFF, size_t(image->rowBytes) * image->height);
        const bool antialias = VXAntialiasGraphics(false);
        VXSetTextMode(0);
        VXSetTextStyle(style);
        QZSetColor(nullptr, kVXDefaultForeColor, false);
        // The baseline lies at row ascent + 32, which leaves room above it for letters taller than
        // the reported ascent.
        VXMoveTo(0, ascent + 32);
        VXDrawTextWithEncoding("lE", 2, kEncodingUTF8);
        // The drawing has to be finished before the image's bytes are read.
        VXFlushGraphics(graf);
        VXAntialiasGraphics(antialias);
        VXSetCurrentGrafState(previous);
        for (int32_t row = 0; row < image->height; row++) {
            const uint8_t* bits = image->bits + size_t(row) * image->rowBytes;
            if (std::any_of(bits, bits + image->width, [](uint8_t b) { return b != 0xFF; })) {
                // Turns the row into a height above the baseline: with ascent 10 the baseline is
                // row 42, and ink first seen in row 35 gives 7.
                height = ascent + 32 - row;
                break;
            }
        }
    }
    if (style) style->metrics.overscore = int16_t(height);
    return int16_t(height);
}

// ---- Standard styles ----

const StandardStyleSet& StandardStyles() { return gStandardStyles; }

void SchStylesInit() {
    auto make = [](txStyle*& style, int32_t kind) {
        // Keeps a style that already exists, so repeated calls do no harm and fill in what failed
        // before. A kind of -1 makes a style without setting defaults.
        if (style) return;
        style = CreateTextStyle(gGenPool, nullptr);
        if (style && kind >= 0) SetupDefaultStyle(style, kind);
    };
    make(gStandardStyles.text, kStyleSmallUser);
    make(gStandardStyles.dialog, kStyleSystem);
    make(gStandardStyles.smallDialog, kStyleNoName);
    make(gStandardStyles.listEdit, 26);
    make(gStandardStyles.teSelection, -1);
    // A zeroed head has a count of 0 and no block, so no font is excluded.
    if (!gFontPrefs) gFontPrefs = AllocHandleClear(gGenPool, kFontPrefsHeadSize);
}

// ---- Excluded fonts ----

bool IsExcludedFont(const char* name) {
    const FontPrefsRecord* prefs = Prefs();
    if (!prefs || !name) return false;
    char upper[256];
    StrNCpy(upper, sizeof upper, name, 255);
    // RecordFontPreferences stores the names in upper case, so the name looked for is converted
    // the same way before comparing.
    StrToUpper(upper);
    for (uint32_t i = 0; i < prefs->count; i++) {
        char excluded[256];
        ExtractStringSpec(prefs->specs[i], prefs->block, excluded, sizeof excluded);
        if (std::strcmp(excluded, upper) == 0) return true;
    }
    return false;
}

// Builds the new block and record first. If a step fails, they are dropped and the present
// preferences stay in force.
void RecordFontPreferences(BitArray excluded) {
    StringBlock block = CreateStringBlock(gGenPool, kStringBlockMinQuantum);
    if (!block) return;
    std::vector<StringSpec> specs;
    const int32_t fonts = VXCountFonts();
    // Bit n stands for the font with index n. Bits beyond the installed fonts are ignored, and the
    // list stops where the 16-bit count would overflow.
    for (int32_t n = NextSetBit(excluded, -1); n >= 0 && n < fonts && specs.size() < UINT16_MAX;
         n = NextSetBit(excluded, n)) {
        char name[256];
        VXGetIndexedFont(n, name);
        StrToUpper(name);
        const StringSpec spec = OverlayStringBlock(block, name, -1, nullptr);
        if (StringBlockAddStatus() != status::kNoErr) {
            DestroyStringBlock(block);
            return;
        }
        specs.push_back(spec);
    }
    Handle record = AllocHandleClear(gGenPool, uint32_t(kFontPrefsHeadSize + specs.size() * 4));
    if (!record) {
        DestroyStringBlock(block);
        return;
    }
    auto* prefs = reinterpret_cast<FontPrefsRecord*>(*record);
    prefs->block = block;
    prefs->count = uint16_t(specs.size());
    if (!specs.empty()) std::memcpy(prefs->specs, specs.data(), specs.size() * 4);
    // The old set goes only now that nothing more can fail, and the change is announced once the
    // new one is in place.
    DestroyFontPrefs();
    gFontPrefs = record;
    ChangedPreferences(kExcludedFontsBlock);
}

OSStatus WriteFontPrefs(StreamRecord* stream) {
    const uint32_t size = gFontPrefs ? SizeOfHandle(gFontPrefs) : 0;
    // The block pointer is cleared in a copy, so the live record keeps it. Without usable
    // preferences a zeroed head is written, which reads back as an empty set.
    Handle copy = size >= kFontPrefsHeadSize ? CloneHandle(gGenPool, gFontPrefs)
                                             : AllocHandleClear(gGenPool, kFontPrefsHeadSize);
    if (!copy) return status::kOutOfMemory;
    StringBlock block = Prefs() && size >= kFontPrefsHeadSize ? Prefs()->block : nullptr;
    reinterpret_cast<FontPrefsRecord*>(*copy)->block = nullptr;  // no address goes to the file
    OSStatus result = StreamWriteHandle(stream, copy);
    MemFree(copy);
    // The block follows the record, and ReadFontPrefs expects them in this order.
    if (result == status::kNoErr) result = StreamWriteHandle(stream, block);
    return result;
}

OSStatus ReadFontPrefs(StreamRecord* stream) {
    Handle record = nullptr;
    OSStatus result = StreamReadHandle(stream, gGenPool, &record);
    if (result != status::kNoErr) return result;
    if (!record || SizeOfHandle(record) < kFontPrefsHeadSize) {
        if (record) MemFree(record);
        return status::kParamErr;
    }
    const bool swap = stream->flags & kStreamSwapOnRead;
    auto* prefs = reinterpret_cast<FontPrefsRecord*>(*record);
    // The stored pointer means nothing in this run. It is cleared until the block itself has been
    // read.
    prefs->block = nullptr;
    // Swapped before use, because the size check below depends on it.
    if (swap) ByteSwapWord(&prefs->count);
    const uint32_t bytes = kFontPrefsHeadSize + uint32_t(prefs->count) * 4;
    // A count of 3 needs the head and 12 more bytes. A shorter record is refused, and a longer one
    // is cut to that size.
    if (bytes > SizeOfHandle(record) || !ResizeHandle(record, bytes)) {
        MemFree(record);
        return status::kParamErr;
    }
    // Resizing may have moved the record, so the pointer is taken anew.
    prefs = reinterpret_cast<FontPrefsRecord*>(*record);
    if (swap) ByteSwapLongArray(prefs->specs, uint32_t(prefs->count) * 4);

    StringBlock block = nullptr;
    result = StreamReadHandle(stream, gGenPool, &block);
    if (result == status::kNoErr && block && !AdoptStoredStringBlock(block))
        result = status::kParamErr;
    prefs = reinterpret_cast<FontPrefsRecord*>(*record);
    if (result == status::kNoErr && !block && prefs->count) result = status::kParamErr;
    // Checked here because IsExcludedFont later reads through these specs without testing them.
    for (uint32_t i = 0; result == status::kNoErr && i < prefs->count; i++)
        if (!SpecInBlock(prefs->specs[i], block)) result = status::kParamErr;
    if (result != status::kNoErr) {
        if (block) MemFree(block);
        MemFree(record);
        return result;
    }
    // The present preferences are given up only after the new record and block have passed the
    // checks above.
    DestroyFontPrefs();
    reinterpret_cast<FontPrefsRecord*>(*record)->block = block;
    gFontPrefs = record;
    return status::kNoErr;
}

void DestroyFontPrefs() {
    if (!gFontPrefs) return;
    // The block goes first, since its handle is stored in the record that is freed next.
    if (SizeOfHandle(gFontPrefs) >= kFontPrefsHeadSize && Prefs()->block)
        DestroyStringBlock(Prefs()->block);
    MemFree(gFontPrefs);
    gFontPrefs = nullptr;
}

bool SelectOtherFont(char* name) {
    if (!name) return false;
    const ModelHooks& hooks = GetModelHooks();
    if (hooks.selectOtherFont && hooks.selectOtherFont(name)) return true;
    // Without a hook, or when the hook reports no choice, the name is emptied, so the caller must
    // keep its own copy of the former name.
    name[0] = 0;
    return false;
}

}  // namespace plexa
