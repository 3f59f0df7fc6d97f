// Text themes and font preferences: the theme-id table and names, theme styles of texts and
// frames, re-applying themes, the style purge, old sizes, the overscore height, the stored theme
// table and the stored excluded fonts (hand-written fixtures in both byte orders, round trips,
// truncated and mutated inputs, and reading in a pool that runs out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/geometry.h"
#include "foundation/stream.h"
#include "graphics/fonts.h"
#include "model/tests/model_fixture.h"
#include "model/tests/model_testing.h"
#include "model/themeapply.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

// Runs the theme, style and font preference functions against a sheet built in memory and checks
// the resulting ids, styles, bounds and bytes. Tests of stored data build a byte string by hand,
// feed it to a reader through Input, and compare what Written collects from the matching writer
// with the same fixture. gFontPrefs is shared by the readers, the lookups and Excluded, so SetUp
// gives every test a new record and TearDown puts the former handle back. The damage tests rest on
// one rule: a reader that fails must leave the record or table it would have replaced.
class Themes : public ModelTest {
protected:
    // The handle is saved before gFontPrefs is cleared, and SchStylesInit then makes the test its
    // own record. Calling it with the former handle still in place would mix that handle with the
    // test's data.
    void SetUp() override {
        ModelTest::SetUp();
        saved_ = gFontPrefs;
        gFontPrefs = nullptr;
        SchStylesInit();
    }
    // Whatever record the test left is destroyed first. Only then does the saved handle return, so
    // DestroyFontPrefs never frees the one that SetUp put aside.
    void TearDown() override {
        DestroyFontPrefs();
        gFontPrefs = saved_;
        ModelTest::TearDown();
    }

    // A read stream over bytes, swapping when asked.
    struct Input {
        // The swap flag matters for the font preferences, whose bytes don't tell their own order.
        // The theme table starts with a byte-order mark, so its tests pass false even for
        // big-endian bytes.
        Input(const std::string& bytes, bool swap) {
            handle = AllocHandleWithData(gGenPool, bytes.data(), uint32_t(bytes.size()));
            EXPECT_EQ(status::kNoErr, CreateStream(kStreamHandle, StreamTarget::OfHandle(handle), &stream));
            EnableStreamReadByteSwap(stream, swap);
        }
        // The stream reads out of the handle, so it has to go before the handle is freed.
        ~Input() {
            DisposeStream(stream);
            MemFree(handle);
        }
        Handle handle = nullptr;
        StreamRecord* stream = nullptr;
    };

    // What a writer puts out.
    template <typename Write>
    static std::string Written(Write write) {
        // The handle starts with no bytes, so its size afterwards is the length of the output. The
        // string is built with that explicit length because the output contains zero bytes, and
        // before the stream and handle are released.
        Handle handle = AllocHandle(gGenPool, 0);
        StreamRecord* stream = nullptr;
        EXPECT_EQ(status::kNoErr, CreateStream(kStreamHandle, StreamTarget::OfHandle(handle), &stream));
        EXPECT_EQ(write(stream), 0);
        std::string bytes(*handle, SizeOfHandle(handle));
        DisposeStream(stream);
        MemFree(handle);
        return bytes;
    }

    // Lists the names in stored order by resolving each spec against the record's string block. It
    // needs a non-null gFontPrefs; a record with a count of 0 gives an empty list.
    static std::vector<std::string> Excluded() {
        std::vector<std::string> names;
        auto* prefs = reinterpret_cast<FontPrefsRecord*>(*gFontPrefs);
        for (uint32_t i = 0; i < prefs->count; i++) {
            char name[256];
            ExtractStringSpec(prefs->specs[i], prefs->block, name, sizeof name);
            names.push_back(name);
        }
        return names;
    }

    Handle saved_ = nullptr;
};

// ---- Themes of texts and frames ----

TEST_F(Themes, ThemeIdTable) {
    // A net symbol text takes its theme from the symbol that owns it, so the table needs one plain
    // port (4) and one buss port (5). Serial 9 is deliberately not added.
    AddSymbol(4, kSymbolFlagPort);
    AddSymbol(5, kSymbolFlagPort | kSymbolFlagBussPort);
    const struct {
        uint16_t kind, flags;
        uint32_t owner;
        int32_t theme;
    } cases[] = {
        {kTextKindFree, 0, 0, 0},
        {kTextKindSignal, 0, 0, 6},
        {kTextKindSignal, kTextFlagBoxed, 0, 8},  // a simulator node value
        {kTextKindBuss, 0, 0, 7},
        {16, 0, 0, 0},
        {kTextKindCompDesignator, 0, 0, 2},
        {kTextKindSymbolName, 0, 0, 1},
        {19, 0, 0, 0},
        {20, 0, 0, 0},
        {kTextKindNetSymbol, 0, 4, 6},
        {kTextKindNetSymbol, 0, 5, 7},  // the port names a buss
        {kTextKindNetSymbol, 0, 9, 6},  // no such symbol
        {kTextKindSymbolAttribute, 0, 0, 5},
        {kTextKindDesignator, 0, 0, 2},
        {24, 0, 0, 0},
        {kTextKindPinNumber + 7, 0, 0, 3},
        {kTextKindPinName, 0, 0, 4},
        {kTextKindPinName + 0x3FFF, 0, 0, 4},
        {kTextKindPinAttribute + 7, 0, 0, 3},
        {0xFFFF, 0, 0, 3},
    };
    TextRecord text{};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
        text.kind = c.kind;
        text.flags = c.flags;
        text.owner = TextOwnerSerial(c.owner);
        EXPECT_EQ(GetTextThemeId(&sheet, &text), c.theme);
        EXPECT_EQ(GetTextThemeStyle(&sheet, &text), themes.styles[c.theme]);
        // Without a sheet the owner symbol can't be looked up, so a net symbol text gets 6 even
        // where the port names a buss. Owner 5 gives theme 7 with the sheet and 6 without it.
        EXPECT_EQ(GetTextThemeStyle(nullptr, &text),
                  gDefaultTextThemes.styles[c.kind == kTextKindNetSymbol ? 6 : c.theme]);
    }

    const char* names[] = {"Independent Text", "Symbol Names", "Ref. Designators",
                           "Pin Numbers",      "Pin Names",    "Symbol Owned",
                           "Signal Names",     "Bus Names",    "Spice Node Values"};
    char name[32];
    for (int32_t theme = 0; theme < kTextThemeCount; theme++) {
        GetTextThemeName(theme, name, sizeof name);
        EXPECT_STREQ(name, names[theme]);
    }
    // Ids on both sides of the range 0 to 8 must give an empty string, overwriting the name left
    // by the loop above.
    for (int32_t theme : {9, 100, -1}) {
        GetTextThemeName(theme, name, sizeof name);
        EXPECT_STREQ(name, "");
    }
    // The size counts the terminator: 6 bytes hold five letters and the zero, which cuts "Spice
    // Node Values" to "Spice".
    GetTextThemeName(8, name, 6);
    EXPECT_STREQ(name, "Spice");

    // An empty entry falls back to the default style.
    txStyle* kept = themes.styles[2];
    themes.styles[2] = nullptr;
    text.kind = kTextKindDesignator;
    EXPECT_EQ(GetTextThemeStyle(&sheet, &text), DefaultTextStyle());
    // The entry goes back so that the fixture's table owns its style again; otherwise the pointer
    // would be lost.
    themes.styles[2] = kept;
}

TEST_F(Themes, FrameThemes) {
    TextFrameHandle free = CreateTextFrame("note", -1, kEncodingUTF8);
    TextFrameHandle owned = CreateTextFrame("{RefDes}", -1, kEncodingUTF8);
    TextFrameHandle name = CreateTextFrame("{Name}", -1, kEncodingUTF8);
    (*owned)->owner = 3;
    // With a sheet the owner decides: a frame with one gets 5, a frame without gets 0. Without a
    // sheet the answer is 5 even for the unowned frame.
    EXPECT_EQ(GetTextFrameThemeId(&sheet, free), 0);
    EXPECT_EQ(GetTextFrameThemeId(&sheet, owned), 5);
    EXPECT_EQ(GetTextFrameThemeId(nullptr, free), 5);
    EXPECT_EQ(GetTextFrameThemeStyle(&sheet, free), themes.styles[0]);
    EXPECT_EQ(GetTextFrameThemeStyle(&sheet, owned), themes.styles[5]);
    // The symbol editor goes by the frame's text instead of its owner: "{RefDes}" selects theme 2,
    // "{Name}" theme 1, and any other text, here "note", theme 5.
    EXPECT_EQ(GetSymbolEditorTextFrameThemeStyle(owned), gDefaultTextThemes.styles[2]);
    EXPECT_EQ(GetSymbolEditorTextFrameThemeStyle(name), gDefaultTextThemes.styles[1]);
    EXPECT_EQ(GetSymbolEditorTextFrameThemeStyle(free), gDefaultTextThemes.styles[5]);
    for (TextFrameHandle frame : {free, owned, name}) DestroyTextFrame(frame);
}

TEST_F(Themes, InstallingStyleFields) {
    TextRecord* text = AddText("x", 0, 0, {10, 10}, 12);
    txStyle* big = CreateTextStyle(gGenPool, nullptr);
    SetStyleFont(big, "Times");
    SetStyleSize(big, 30);
    SetStyleFace(big, kFaceBold);
    // The mask names the fields to take over. Only the size comes from the big style, so the text
    // ends up at 30 but keeps its own font and plain face.
    InstallStyleInText(text, big, kStyleSize, sheet.styleList);
    EXPECT_EQ(text->style->size, 30);
    EXPECT_EQ(text->style->face, 0);
    char font[256];
    GetStyleFont(text->style, font);
    EXPECT_STREQ(font, kTestFont);
    // The lookup returns the very pointer the text holds, which shows that the text refers to an
    // entry of the sheet's list and not to a private copy.
    EXPECT_EQ(FindMatchingStyleInList(sheet.styleList, text->style), text->style);
    // A text without a style starts from the default style.
    TextRecord bare{};
    InstallStyleInText(&bare, big, kStyleFace, sheet.styleList);
    ASSERT_NE(bare.style, nullptr);
    EXPECT_EQ(bare.style->face, kFaceBold);
    EXPECT_EQ(bare.style->size, DefaultTextStyle()->size);
    DestroyTextStyle(big);
}

TEST_F(Themes, ChangedThemesAreAppliedAgain) {
    // The themed flag decides who follows a theme. The free text is created without it, so it must
    // stay at 12 although the size of its theme is changed as well.
    TextRecord* label = AddText("NET1", kTextKindSignal, kTextFlagThemed, {100, 100}, 10);
    TextRecord* value =
        AddText("1.25V", kTextKindSignal, kTextFlagThemed | kTextFlagBoxed, {200, 100}, 10);
    TextRecord* hidden =
        AddText("R1", kTextKindDesignator, kTextFlagThemed | kTextFlagHidden, {300, 100}, 12);
    TextRecord* plain = AddText("free", kTextKindFree, 0, {400, 100}, 12);
    TextFrameHandle frame = CreateTextFrame("frame", -1, kEncodingUTF8);
    (*frame)->style = Style(12);
    (*frame)->flags = kFrameFlagThemed;
    (*frame)->position = {500, 100};
    LLAppend(sheet.textFrameList, frame);
    CalcTextFrameBounds(nullptr, frame, true, 1000);

    // Changing a theme's style does not touch the texts by itself. They keep their old sizes and
    // bounds until RebuildDefaultStyleText runs, which is why the bounds can still be saved below.
    SetStyleSize(themes.styles[kThemeSignalNames], 20);
    SetStyleSize(themes.styles[kThemeSpiceNodeValues], 20);
    SetStyleSize(themes.styles[kThemeRefDesignators], 20);
    SetStyleSize(themes.styles[kThemeIndependentText], 20);
    const Rect valueBefore = value->bounds, labelBefore = label->bounds,
               frameBefore = (*frame)->bounds;
    const Rect plainBefore = plain->bounds;
    Rect area;
    // The rebuild adds rectangles to the area, so it must start empty for the exact comparison at
    // the end to hold.
    VXSetEmptyRect(&area);
    RebuildDefaultStyleText(sheet.textList, sheet.textFrameList, sheet.styleList, sheet.stringBlock,
                            &sheet, nullptr, &area);
    // The hidden text is restyled like the others, so it has the right size once it is shown; it
    // merely adds nothing to the area.
    for (TextRecord* text : {label, value, hidden}) EXPECT_EQ(text->style->size, 20);
    EXPECT_EQ(plain->style->size, 12);
    EXPECT_TRUE(VXEqualRect(&plain->bounds, &plainBefore));
    EXPECT_EQ((*frame)->style->size, 20);
    EXPECT_GT(label->bounds.bottom - label->bounds.top, labelBefore.bottom - labelBefore.top);
    // The boxed value keeps its bottom edge.
    EXPECT_EQ(value->bounds.bottom, valueBefore.bottom);
    EXPECT_LT(value->bounds.top, valueBefore.top);
    // The area covers what changed and was shown, and not the hidden text.
    Rect covered = labelBefore;
    // Old and new bounds both count: the old ones must be erased and the new ones drawn. For the
    // label this joins the small rectangle at size 10 with the larger one at size 20.
    for (const Rect& r : {label->bounds, valueBefore, value->bounds, frameBefore, (*frame)->bounds})
        VXUnionRect(&covered, &r, &covered);
    EXPECT_TRUE(VXEqualRect(&area, &covered));

    // Without a sheet the symbol editor's themes apply.
    SetStyleSize(gDefaultTextThemes.styles[kThemeSignalNames], 9);
    // The frame list and the area may be null too; the texts are then restyled without frames
    // being visited or an area collected.
    RebuildDefaultStyleText(sheet.textList, nullptr, sheet.styleList, sheet.stringBlock, nullptr,
                            nullptr, nullptr);
    EXPECT_EQ(label->style->size, 9);
    // The default themes are global, so the size is set back to 10 to keep the change out of other
    // tests.
    SetStyleSize(gDefaultTextThemes.styles[kThemeSignalNames], 10);
}

TEST_F(Themes, PurgeMergesEqualStylesAndDropsUnusedOnes) {
    // Two equal styles (made apart from the list's search), one unused, one used by a frame.
    auto make = [&](uint16_t size) {
        txStyle* style = CreateTextStyle(gGenPool, nullptr);
        SetStyleFont(style, kTestFont);
        SetStyleSize(style, size);
        return static_cast<txStyle*>(LLAppend(sheet.styleList, style));
    };
    txStyle* first = make(11);
    txStyle* twin = make(11);
    make(13);
    txStyle* framed = make(15);
    TextRecord* a = AddText("a");
    TextRecord* b = AddText("b");
    a->style = first;
    b->style = twin;
    TextFrameHandle frame = CreateTextFrame("f", -1, kEncodingUTF8);
    (*frame)->style = framed;
    LLAppend(sheet.textFrameList, frame);
    TextFrameHandle twinFrame = CreateTextFrame("g", -1, kEncodingUTF8);
    (*twinFrame)->style = twin;
    LLAppend(sheet.textFrameList, twinFrame);

    PurgeStyleList(sheet.styleList, sheet.textList, sheet.textFrameList);
    // The earlier of two equal styles survives. Texts and frames that used the twin must both be
    // pointed at it, or they would keep a pointer to a style that has left the list.
    EXPECT_EQ(a->style, first);
    EXPECT_EQ(b->style, first);
    EXPECT_EQ((*twinFrame)->style, first);
    EXPECT_EQ(sheet.styleList->count, 2u);  // the default style went too: nothing uses it
    std::vector<void*> left;
    for (void* item = LLFirst(sheet.styleList); item; item = LLGetNext(sheet.styleList, item))
        left.push_back(item);
    // Survivors keep their order. Of the styles made here, 11, 11, 13 and 15, the first 11 and the
    // 15 remain.
    EXPECT_EQ(left, (std::vector<void*>{first, framed}));

    // A list whose texts use the default style keeps one.
    a->style = InstallStyleInList(DefaultTextStyle(), sheet.styleList);
    PurgeStyleList(sheet.styleList, sheet.textList, sheet.textFrameList);
    EXPECT_EQ(sheet.styleList->count, 3u);
    EXPECT_NE(FindMatchingStyleInList(sheet.styleList, DefaultTextStyle()), nullptr);
}

TEST_F(Themes, OldSizesBecomeNewOnes) {
    // The mapping is no plain scale: 18 becomes 24 and 24 becomes 32, but 12 becomes 14 where the
    // same factor would give 16. The small sizes therefore need their own rows.
    const uint16_t sizes[][2] = {{7, 9},   {8, 9},   {9, 12},  {10, 12}, {11, 15}, {12, 14},
                                 {14, 18}, {18, 24}, {24, 32}, {1, 1},   {36, 48}};
    TextStyleList* list = CreateTextStyleList(gGenPool);
    for (const auto& s : sizes) {
        txStyle* style = CreateTextStyle(gGenPool, nullptr);
        SetStyleSize(style, s[0]);
        LLAppend(list, style);
    }
    EXPECT_FALSE(LLEnum(list, AdjustStyleSizes, nullptr));
    size_t i = 0;
    // Styles were appended in table order and adjusted in place, so the index i pairs each list
    // item with its row.
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item), i++)
        EXPECT_EQ(static_cast<txStyle*>(item)->size, sizes[i][1]) << sizes[i][0];
    DestroyTextStyleList(list);
}

TEST_F(Themes, OverscoreHeightIsTheInkAboveTheBaseLine) {
    txStyle* small = Style(12);
    txStyle* large = Style(24);
    const int16_t h12 = AutoCalcOverscoreAscent(small);
    const int16_t h24 = AutoCalcOverscoreAscent(large);
    StyleMetrics m{};
    GetStyleMetrics(small, &m);
    // The measured height must also be the one the style metrics report, so that code using either
    // agrees on where the overscore goes.
    EXPECT_EQ(m.overscore, h12);
    // The exact height depends on the font's glyphs, so only limits are checked: more than half
    // the ascent, at most one unit above it, and over one and a half times as much at double the
    // size. A height of 9 at size 12 would need at least 14 at size 24.
    EXPECT_GT(h12, m.ascent / 2);
    EXPECT_LE(h12, m.ascent + 1);
    EXPECT_GT(h24, h12 + h12 / 2);
    // Again, the same.
    EXPECT_EQ(AutoCalcOverscoreAscent(small), h12);
}

TEST_F(Themes, StandardStylesAndTheFontDialog) {
    ASSERT_NE(DefaultTextStyle(), nullptr);
    EXPECT_EQ(TabControlStyle(), StandardStyles().smallDialog);
    EXPECT_EQ(kListCaptionStyle, nullptr);
    EXPECT_NE(StandardStyles().dialog, nullptr);
    EXPECT_NE(StandardStyles().listEdit, nullptr);
    EXPECT_NE(StandardStyles().teSelection, nullptr);
    ASSERT_NE(gFontPrefs, nullptr);
    // A new record is only the head: no specs follow it, so no font is excluded.
    EXPECT_EQ(SizeOfHandle(gFontPrefs), kFontPrefsHeadSize);
    EXPECT_FALSE(IsExcludedFont("Times"));

    char name[256] = "Times";
    // With no hook to ask, the call fails and also clears the name, so the caller must not expect
    // its former font to survive.
    EXPECT_FALSE(SelectOtherFont(name));
    EXPECT_STREQ(name, "");
    ModelHooks hooks;
    // The hook writes straight into the caller's buffer, which is why name has 256 bytes and not
    // just room for the text it starts with.
    hooks.selectOtherFont = [](char* chosen) {
        std::strcpy(chosen, "DejaVu Serif");
        return true;
    };
    SetModelHooks(hooks);
    EXPECT_TRUE(SelectOtherFont(name));
    EXPECT_STREQ(name, "DejaVu Serif");
}

// ---- The stored theme table ----

// Two styles: "DejaVu Sans" 14 bold, "Times" 12 plain.
std::string ThemeFixture(bool bigEndian) {
    // Emits one 16-bit value in the chosen order: 0x1234 becomes 34 12 or, for big-endian, 12 34.
    // The reader can tell the two apart by the mark.
    auto word = [&](uint16_t v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 0xFF)}
                         : std::string{char(v & 0xFF), char(v >> 8)};
    };
    std::string bytes;
    bytes += word(0x1234);                   // byte-order mark
    bytes += word(2);                        // count
    // The length byte is a separate literal because a hex escape takes in every hex digit after
    // it, and the D of the name would become part of it. 0x0B is 11, the length of the name.
    bytes += std::string("\x0B") + "DejaVu Sans";  // name length, name
    bytes += word(14);                       // size
    bytes += word(1);                        // face: bold
    bytes += std::string("\x05") + "Times";
    bytes += word(12);
    bytes += word(0);
    return bytes;
}

TEST_F(Themes, StoredThemeTable) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        TextThemeTable table{};
        ASSERT_TRUE(InitDefaultTextThemes(&table));
        // Both fixtures are read with stream swapping off, so ReadTextThemes has to find the byte
        // order from the mark on its own.
        Input in(ThemeFixture(bigEndian), false);
        ASSERT_EQ(ReadTextThemes(in.stream, &table), 0);
        char font[256];
        GetStyleFont(table.styles[0], font);
        EXPECT_STREQ(font, "DejaVu Sans");
        EXPECT_EQ(table.styles[0]->size, 14);
        EXPECT_EQ(table.styles[0]->face, 1);
        GetStyleFont(table.styles[1], font);
        EXPECT_STREQ(font, "Times");
        EXPECT_EQ(table.styles[1]->size, 12);
        // A shorter list leaves the later entries as they were.
        EXPECT_EQ(table.styles[3]->size, 10);
        // A style in a theme table stands alone and is not linked into a list.
        EXPECT_EQ(table.styles[0]->link[0], nullptr);

        // Written back in this machine's order; a missing entry ends the list.
        DestroyTextStyle(table.styles[2]);
        // Clearing the destroyed entry keeps FreeTextThemeTable from meeting a dead pointer and
        // makes the writer stop after two styles. The later entries are still filled, yet the
        // output must equal the two-style fixture.
        table.styles[2] = nullptr;
        EXPECT_EQ(Written([&](StreamRecord* s) { return WriteTextThemes(s, &table); }),
                  ThemeFixture(false));
        FreeTextThemeTable(&table);
    }

    // A full table round-trips; a list of more than nine styles fills nine.
    TextThemeTable table{};
    ASSERT_TRUE(InitDefaultTextThemes(&table));
    for (int32_t i = 0; i < kTextThemeCount; i++) SetStyleSize(table.styles[i], uint16_t(20 + i));
    std::string bytes = Written([&](StreamRecord* s) { return WriteTextThemes(s, &table); });
    // Byte 2 is the low byte of the count, right after the two-byte mark. Raising it from 9 to 10
    // and appending one more entry keeps count and data in agreement.
    bytes[2] = 10;  // one style more than the table
    bytes += std::string("\x04") + "Font" + std::string("\x09\x00\x00\x00", 4);
    // This table starts with null entries, so the reader must also be able to fill one that was
    // never initialised with defaults.
    TextThemeTable back{};
    Input in(bytes, false);
    ASSERT_EQ(ReadTextThemes(in.stream, &back), 0);
    for (int32_t i = 0; i < kTextThemeCount; i++) EXPECT_EQ(back.styles[i]->size, 20 + i);
    FreeTextThemeTable(&back);

    // Every truncation ends with a status and leaves the table as it was.
    const std::string whole = ThemeFixture(false);
    for (size_t n = 0; n < whole.size(); n++) {
        Input cut(whole.substr(0, n), false);
        EXPECT_NE(ReadTextThemes(cut.stream, &table), 0) << n;
        // The first style is complete after 20 bytes, so a cut at 25 falls inside the second.
        // Entry 0 must still have size 20, not 14, which means nothing is installed until the
        // whole list has been read.
        EXPECT_EQ(table.styles[0]->size, 20);
    }
    FreeTextThemeTable(&table);
}

// ---- Excluded fonts ----

// Two excluded fonts, "HELVETICA" and "COURIER", in one string block.
std::string FontPrefsFixture(bool bigEndian) {
    // Emits the low bytes of v in the chosen order: put(20, 4) gives 14 00 00 00, or 00 00 00 14
    // for big-endian.
    auto put = [&](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; i++) {
            const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            s += char((v >> shift) & 0xFF);
        }
        return s;
    };
    std::string b;
    b += put(20, 4);                    // record handle: 20 bytes
    b += std::string(8, '\xEE');        // where the block was: never read
    b += put(2, 2);                     // count
    b += put(0, 2);                     // spare
    // A spec packs the offset above the low ten bits, which hold the length. Offsets count from
    // the start of the block, so the first string sits at 16, just past the header, and the second
    // at 16 + 9 = 25. The used size is then 25 + 7 = 32.
    b += put((16u << 10) | 9, 4);       // "HELVETICA" at offset 16, 9 bytes
    b += put((25u << 10) | 7, 4);       // "COURIER" at offset 25, 7 bytes
    b += put(64, 4);                    // block handle: 64 bytes
    b += put(0xDA7ABED1, 4);            // magic
    b += put(64, 4);                    // allocated
    b += put(32, 4);                    // used: header and 16 string bytes
    b += put(64, 2);                    // growth quantum
    b += put(0, 2);
    b += "HELVETICACOURIER";
    b += std::string(32, '\0');
    return b;
}

TEST_F(Themes, StoredExcludedFonts) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        // There is no byte-order mark here, so the stream must be told to swap for the big-endian
        // fixture.
        Input in(FontPrefsFixture(bigEndian), bigEndian);
        ASSERT_EQ(ReadFontPrefs(in.stream), 0);
        EXPECT_EQ(Excluded(), (std::vector<std::string>{"HELVETICA", "COURIER"}));
        // Lookup ignores case but compares whole names: neither a longer name nor a stored name
        // short of its last letter may match.
        EXPECT_TRUE(IsExcludedFont("helvetica"));
        EXPECT_TRUE(IsExcludedFont("Courier"));
        EXPECT_FALSE(IsExcludedFont("Helvetica Neue"));
        EXPECT_FALSE(IsExcludedFont("COURIE"));
        // Written in this machine's order with no address in it, and read back.
        const std::string written = Written(WriteFontPrefs);
        std::string expected = FontPrefsFixture(false);
        // Offsets 4 to 11 hold the former block address, filled with 0xEE in the fixture. The
        // writer must put zeros there, so that equal preferences give equal bytes.
        std::memset(expected.data() + 4, 0, 8);
        EXPECT_EQ(written, expected);
        Input again(written, false);
        ASSERT_EQ(ReadFontPrefs(again.stream), 0);
        EXPECT_EQ(Excluded(), (std::vector<std::string>{"HELVETICA", "COURIER"}));
    }
    // An empty record round-trips.
    DestroyFontPrefs();
    // DestroyFontPrefs alone would leave no record to write; SchStylesInit supplies the empty one.
    SchStylesInit();
    Input empty(Written(WriteFontPrefs), false);
    ASSERT_EQ(ReadFontPrefs(empty.stream), 0);
    EXPECT_TRUE(Excluded().empty());
    EXPECT_FALSE(IsExcludedFont(""));
}

TEST_F(Themes, DamagedExcludedFontsKeepTheFormerOnes) {
    const std::string good = FontPrefsFixture(false);
    // Loads the good record first so there is a known former state, then reads the damaged bytes.
    // Either outcome is allowed, but a failure must leave the same handle with the same fonts in
    // it.
    auto expectKept = [&](const std::string& bytes, bool swap) {
        Input in(good, false);
        ASSERT_EQ(ReadFontPrefs(in.stream), 0);
        Handle before = gFontPrefs;
        Input bad(bytes, swap);
        if (ReadFontPrefs(bad.stream) != 0) {
            EXPECT_EQ(gFontPrefs, before);
            EXPECT_TRUE(IsExcludedFont("helvetica"));
        } else {
            // Every name reads; those stored upper-cased are found again.
            for (const std::string& name : Excluded()) {
                // Damage can turn a stored letter into a lower-case one, as in "HELVeTICA". Such a
                // name is read but need not be found, since lookups expect upper-case names, so it
                // is skipped here.
                const bool upper = std::none_of(name.begin(), name.end(),
                                                [](char c) { return std::islower(uint8_t(c)); });
                if (upper) {
                    EXPECT_TRUE(IsExcludedFont(name.c_str())) << name;
                }
            }
        }
    };
    for (size_t n = 0; n < good.size(); n++) {
        SCOPED_TRACE(n);
        Input cut(good.substr(0, n), false);
        Handle before = gFontPrefs;
        EXPECT_NE(ReadFontPrefs(cut.stream), 0);
        EXPECT_EQ(gFontPrefs, before);
    }
    // Counts, specs and headers that do not agree with the bytes.
    auto patched = [&](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // The offsets follow the fixture: 0 record size, 12 count, 16 first spec, 24 block size, 28
    // magic, 36 used, 40 quantum. Some values miss by little: 0x6009 is offset 24 with 9 bytes,
    // ending at 33 where 32 are used, and 0x1009 is offset 4, inside the 16-byte header. Explicit
    // lengths keep the zero bytes in the literals.
    const std::string bad[] = {
        patched(12, std::string("\x03\x00", 2)),             // three specs in room for two
        patched(16, std::string("\x09\x60\x00\x00", 4)),     // a spec past the used bytes
        patched(16, std::string("\x09\x10\x00\x00", 4)),     // a spec inside the header
        patched(28, std::string("\xD2\xBE\x7A\xDA", 4)),     // not a string block
        patched(36, std::string("\x50\x00\x00\x00", 4)),     // used beyond the handle
        patched(36, std::string("\x08\x00\x00\x00", 4)),     // used below the header
        patched(40, std::string("\x10\x00", 2)),             // quantum below 64
        patched(24, std::string("\xFF\xFF\xFF\xFF", 4)),     // no block for two names
        patched(0, std::string("\xFF\xFF\xFF\xFF", 4)),      // no record
        patched(0, std::string("\x08\x00\x00\x00", 4)),      // a record shorter than its head
    };
    for (size_t i = 0; i < std::size(bad); i++) {
        SCOPED_TRACE(i);
        Input in(good, false);
        ASSERT_EQ(ReadFontPrefs(in.stream), 0);
        Handle before = gFontPrefs;
        Input damaged(bad[i], false);
        EXPECT_NE(ReadFontPrefs(damaged.stream), 0);
        EXPECT_EQ(gFontPrefs, before);
    }
    // Random damage never hurts: either a record whose every spec reads, or the former one.
    std::mt19937 random(TestSeed());
    for (uint64_t round = 0; round < StressCount(300); round++) {
        std::string bytes = round % 2 ? good : FontPrefsFixture(true);
        // The limit is drawn again at every check, so a round writes between one and four random
        // bytes, possibly to the same place.
        for (int k = 0; k < 1 + int(random() % 4); k++)
            bytes[random() % bytes.size()] = char(random());
        // Even rounds use the big-endian fixture, so the swap flag must follow the same parity;
        // otherwise nearly every read would fail at the sizes and never reach the later checks.
        expectKept(bytes, round % 2 == 0);
    }
}

TEST_F(Themes, ReadersThatRunOutOfMemory) {
    const std::string prefs = FontPrefsFixture(false);
    const std::string themeBytes = ThemeFixture(false);
    TextThemeTable table{};
    ASSERT_TRUE(InitDefaultTextThemes(&table));
    bool failed = false, succeeded = false;
    for (int giveBack = 0; giveBack < 12; giveBack++) {
        SCOPED_TRACE(giveBack);
        // Streams and their handles are made before the pool is tightened, so running out can only
        // hit the readers themselves.
        Input in(prefs, false);
        Input themesIn(themeBytes, false);
        Handle before = gFontPrefs;
        OSStatus prefsResult, themesResult;
        {
            TightPool tight(giveBack);
            prefsResult = ReadFontPrefs(in.stream);
            themesResult = ReadTextThemes(themesIn.stream, &table);
        }
        if (prefsResult != 0) {
            EXPECT_EQ(gFontPrefs, before);
            failed = true;
        } else {
            EXPECT_TRUE(IsExcludedFont("Courier"));
            succeeded = true;
        }
        // The bytes are good, so lack of memory is the only acceptable reason to fail. In both
        // cases each table entry must still hold a style, either a former one or its replacement.
        EXPECT_TRUE(themesResult == 0 || themesResult == status::kOutOfMemory) << themesResult;
        for (txStyle* style : table.styles) EXPECT_NE(style, nullptr);
    }
    // Both outcomes must occur within the twelve steps; otherwise the loop would have exercised
    // only one path of the font reader.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
    FreeTextThemeTable(&table);
}

TEST_F(Themes, RecordingExcludedFonts) {
    // Being static, the mask can be used by a lambda without captures. It also outlives the test
    // body, so it is cleared separately for repeated runs.
    static uint32_t changed = 0;
    changed = 0;
    ModelHooks hooks;
    hooks.changedPreferences = [](uint32_t mask) { changed |= mask; };
    SetModelHooks(hooks);
    const int32_t fonts = VXCountFonts();
    ASSERT_GT(fonts, 0);
    char name[256];
    VXGetIndexedFont(0, name);
    // The array is 64 bits longer than the font count, so bit fonts + 10 lies inside the array but
    // names no font.
    BitArray bits = CreateBitArray(gGenPool, fonts + 64);
    BitArraySet(bits, 0);
    BitArraySet(bits, fonts + 10);  // no such family: ignored
    RecordFontPreferences(bits);
    EXPECT_EQ(changed, 0x100u);
    ASSERT_EQ(Excluded().size(), 1u);
    EXPECT_TRUE(IsExcludedFont(name));
    std::string upper = name;
    // The cast to an unsigned byte is needed because toupper is undefined for negative char
    // values, which letters outside ASCII can have.
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(Excluded()[0], upper);
    // With a single font, fonts - 1 would be bit 0 again. Bit 0 is still set here, so a size of 2
    // and not 3 shows that recording replaces the former list instead of adding to it.
    if (fonts > 1) {
        BitArraySet(bits, fonts - 1);
        RecordFontPreferences(bits);
        EXPECT_EQ(Excluded().size(), 2u);
    }
    // Nothing set: nothing excluded.
    DisposeBitArray(bits);
    // The array may be shorter than the font list; fonts beyond its end must count as not
    // excluded.
    bits = CreateBitArray(gGenPool, 8);
    RecordFontPreferences(bits);
    EXPECT_TRUE(Excluded().empty());
    EXPECT_FALSE(IsExcludedFont(name));
    DisposeBitArray(bits);
}

}  // namespace
}  // namespace plexa::test
