// Text frames: text conversion, line breaking, wrap widths, bounds, anchor and size points, the
// mirror and rotation table, conversions to and from text elements and edit records, drawing, and
// frames whose stored head or line table disagree with their text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/textline.h"
#include "model/drawglobals.h"
#include "model/symboltexts.h"
#include "model/tests/model_fixture.h"
#include "model/textmacros.h"

namespace plexa::test {
namespace {

// Exercises text frames, which are handles to a head followed directly by UTF-16 text, with a
// separate handle for the table of line starts. A test makes a frame, has its lines broken and its
// bounds measured, then reads the fields or draws into a small canvas and looks at the pixels.
// Breaking has to come before drawing, because a frame without lines draws nothing. Style,
// position, flags and bounds are often written straight into the head to set up a case. Frames
// registered in the fixture's list are destroyed after the test; the others are freed by the test
// that made them.
class Frames : public ModelTest {
protected:
    // The frames go before the base class tears down the model, in which their styles were made. A
    // frame registered in the list must not be destroyed by a test as well, or it would be freed
    // twice.
    void TearDown() override {
        for (TextFrameHandle frame : frames_) DestroyTextFrame(frame);
        ModelTest::TearDown();
    }

    // Only the text, style and position are set. The frame has no lines yet, so a test that
    // measures or draws must call CalcTextFrameBounds with its break argument true first. A length
    // of -1 takes the string up to its terminating zero.
    TextFrameHandle Frame(const char* utf8, Point position = {100, 50}, uint16_t size = 12) {
        TextFrameHandle frame = CreateTextFrame(utf8, -1, kEncodingUTF8);
        EXPECT_NE(frame, nullptr);
        (*frame)->style = Style(size);
        (*frame)->position = position;
        frames_.push_back(frame);
        return frame;
    }

    // The number of entries is taken from the size of the handle, not from the line count, so the
    // closing entry is included and a table that disagrees with the head would show up.
    static std::vector<uint32_t> Starts(TextFrameHandle frame) {
        const auto* starts = reinterpret_cast<const uint32_t*>(*(*frame)->lineStarts);
        return std::vector<uint32_t>(starts, starts + SizeOfHandle((*frame)->lineStarts) / 4);
    }

    // Measuring uses the style set in the current graphics state, so the style has to be set
    // first. The scope keeps that change inside this function.
    static int32_t Width(txStyle* style, const char* utf8) {
        VXGrafStateScope scope(nullptr);
        VXSetTextStyle(style);
        return int32_t(VXMeasureTextBytes(utf8, int32_t(std::strlen(utf8)), kEncodingUTF8, false));
    }

    std::vector<TextFrameHandle> frames_;
};

TEST_F(Frames, TextIsKeptAsUTF16WithQuestionMarksForWhatIsNoCharacter) {
    const struct {
        std::string bytes;
        uint32_t encoding;
        std::u16string text;
    } cases[] = {
        {"AB", kEncodingUTF8, u"AB"},
        {"A\xFF" "B", kEncodingUTF8, u"A?B"},
        {"\xC3\xA9\xE2\x88", kEncodingUTF8, u"\u00E9??"},
        {"\x8E\xC6", kEncodingMacRoman, u"\u00E9\u2206"},
        {std::string("A\0\x00\xD8" "B\0", 6), kEncodingUTF16LE, u"A?B"},
        {"AB", 0x0600, u""},  // an encoding it does not know
    };
    for (const auto& c : cases) {
        // The length is passed explicitly because the UTF-16 case holds zero bytes, at which a
        // search for the end of the string would stop.
        TextFrameHandle frame =
            CreateTextFrame(c.bytes.data(), int32_t(c.bytes.size()), c.encoding);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(FrameSource(frame), c.text);
        // Head and text share one block with two bytes for each unit and no terminator, so the
        // three units of "A?B" need the head plus 6 bytes. The size calculation below has to agree
        // with what creation really allocates.
        EXPECT_EQ(SizeOfHandle(reinterpret_cast<Handle>(frame)),
                  kTextFrameHeadSize + 2 * c.text.size());
        EXPECT_EQ(
            CalcTextFrameAllocSize(c.bytes.data(), int32_t(c.bytes.size()), c.encoding, nullptr),
            kTextFrameHeadSize + 2 * c.text.size());
        // These frames are not in the fixture's list, so they are freed here, and the next round
        // starts with a new one.
        DestroyTextFrame(frame);
    }
    EXPECT_EQ(VXGetStringSizeInBytes(u"abc", kEncodingUTF16LE), 6u);
    EXPECT_EQ(VXGetStringSizeInBytes("abc", kEncodingUTF8), 3u);

    // Out in other encodings, "?" where a character cannot be held; room only for a text.
    TextFrameHandle frame = Frame("\xC3\xA9\xE6\x97\xA5");  // e acute, a CJK ideograph
    // The accented letter fits in one Mac Roman byte and the ideograph becomes "?", giving two
    // bytes with no terminator. The handle belongs to the caller, who has to free it.
    Handle roman = GetTextFrameTextAsHandle(frame, kEncodingMacRoman, true, false);
    ASSERT_EQ(SizeOfHandle(roman), 2u);
    EXPECT_EQ(std::string(*roman, 2), "\x8E?");
    MemFree(roman);
    Handle room = GetTextFrameTextAsHandle(frame, kEncodingUTF16LE, true, true);
    // Two units of two bytes make 4, and the last argument adds 512 bytes of spare room. For an
    // empty text the same request below adds none and returns a handle of size zero, not null.
    EXPECT_EQ(SizeOfHandle(room), 4u + 512u);
    MemFree(room);
    TextFrameHandle empty = Frame("");
    Handle none = GetTextFrameTextAsHandle(empty, kEncodingUTF8, true, true);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(SizeOfHandle(none), 0u);
    MemFree(none);
    // The string form keeps whole characters.
    char cut[4];
    // The size counts the terminating zero. "a" and the two-byte letter need 3 + 1 = 4, so with 3
    // the letter is dropped whole and not cut in half.
    GetTextFrameTextAsString(Frame("a\xC3\xA9"), false, 3, cut);
    EXPECT_STREQ(cut, "a");
    GetTextFrameTextAsString(Frame("a\xC3\xA9"), false, 4, cut);
    EXPECT_STREQ(cut, "a\xC3\xA9");
}

// The table has one entry more than there are lines, and the last is the length of the text. A
// break character belongs to the line it ends, so "A\nB" gives 0, 2, 3, and a carriage return with
// a line feed counts as one break. The empty text still has one line, from 0 to 0.
TEST_F(Frames, LineFeedStartsTheNextLine) {
    const struct {
        const char* text;
        std::vector<uint32_t> starts;
    } cases[] = {
        {"A\nB", {0, 2, 3}},
        {"A\r\nB", {0, 3, 4}},
        {"A\rB", {0, 2, 3}},
        {"AB", {0, 2}},
        {"", {0, 0}},
        {"A\n\nB", {0, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFrameHandle frame = Frame(c.text);
        // The width of 1000 is far more than these texts need, so the breaks found come from the
        // characters alone and not from wrapping.
        CalcTextFrameBounds(nullptr, frame, true, 1000);
        EXPECT_EQ((*frame)->lineCount + 1u, c.starts.size());
        EXPECT_EQ(Starts(frame), c.starts);
    }
}

TEST_F(Frames, WrapWidths) {
    // Three hundred numbered words are long enough to pass even the default width, which the check
    // for more than two entries relies on.
    std::string words;
    for (int i = 0; i < 300; i++) words += "word" + std::to_string(i) + " ";
    // Each call breaks a fresh one-line frame, so results for different widths can be compared
    // without an earlier width having any influence.
    auto broken = [&](int32_t width) {
        TextFrameHandle frame = Frame(words.c_str());
        CalcTextFrameBounds(nullptr, frame, true, width);
        return Starts(frame);
    };
    // A one-line frame re-broken with a negative width outside a sheet wraps at 4416.
    const std::vector<uint32_t> at4416 = broken(kFrameDefaultWrapWidth);
    EXPECT_GT(at4416.size(), 2u);
    EXPECT_EQ(broken(-1), at4416);
    // Without this check the equality above would also hold if the width were ignored altogether.
    EXPECT_NE(broken(3000), at4416);
    // Widths below 4 break as 3.
    EXPECT_EQ(broken(0), broken(3));

    // In a sheet's window it wraps at the page's right edge less the frame's left and 6.
    sheet.window = MakeSheetWindow(&sheet);
    TextFrameHandle frame = Frame("x");
    // The frame is measured with a short text first because the page rule needs its left edge. The
    // text replaced afterwards is still a single line, so the next call with -1 takes its width
    // from the page.
    CalcTextFrameBounds(nullptr, frame, true, 500);
    const int16_t left = (*frame)->bounds.left;
    ASSERT_TRUE(SetTextFrameText(frame, words.c_str(), -1, kEncodingUTF8));
    CalcTextFrameBounds(sheet.window, frame, true, -1);
    // The 6 is the margin of 3 on either side of the text that the bounds include, so the text
    // itself has that much less to fill.
    EXPECT_EQ(Starts(frame), broken(sheet.sheetBounds.right - left - 6));
    // A frame of several lines keeps its width.
    const int32_t width = (*frame)->bounds.right - (*frame)->bounds.left;
    const std::vector<uint32_t> kept = Starts(frame);
    // The frame now has several lines, so -1 no longer means the page. The width is taken back
    // from the bounds, less the same 6, and has to give the same breaks.
    CalcTextFrameBounds(sheet.window, frame, true, -1);
    EXPECT_EQ(Starts(frame), kept);
    EXPECT_EQ(Starts(frame), broken(width - 6));
    // A frame of several lines whose bounds were never measured (as read from a file) keeps its
    // lines rather than breaking after every character.
    for (VXWindowRecordTag* window : {static_cast<VXWindowRecordTag*>(nullptr), sheet.window}) {
        TextFrameHandle read = Frame("one two three four five six");
        // This breaks the lines at a width of 40, and the bounds are then cleared, which leaves a
        // frame with a line table but no measured width.
        CalcTextFrameLineBreaks(nullptr, read, 40);
        const std::vector<uint32_t> stored = Starts(read);
        ASSERT_GT(stored.size(), 3u);
        (*read)->bounds = {};
        // Taking the width from empty bounds would give 0 - 6, which breaks like any width below
        // 4. The stored lines must win instead, and the bounds be measured from them.
        CalcTextFrameBounds(window, read, true, -1);
        EXPECT_EQ(Starts(read), stored);
        EXPECT_GT((*read)->bounds.right - (*read)->bounds.left, 6);
        // Measured once, the same call keeps the width and so the lines.
        CalcTextFrameBounds(window, read, true, -1);
        EXPECT_EQ(Starts(read), stored);
    }
    // The window is destroyed and its pointer cleared here, so the sheet does not reach TearDown
    // with a dead window.
    DestroySheetWindow(sheet.window);
    sheet.window = nullptr;
}

// The bounds are the lines' box with a margin of 2 above and below and 3 at the sides. For the
// position v 100, h 50, an ascent of 10, a line height of 14 and a widest line of 60, that is {88,
// 47, 120, 113}.
TEST_F(Frames, BoundsFollowLinesAlignmentAndTurns) {
    TextFrameHandle frame = Frame("Hello\nWide world   ", {100, 50});
    CalcTextFrameBounds(nullptr, frame, true, 1000);
    int16_t lineHeight = 0, ascent = 0;
    VXTECalcStyleMetrics((*frame)->style, &lineHeight, &ascent, nullptr);
    const int32_t widest = Width((*frame)->style, "Wide world");  // trailing blanks do not count
    const Rect left = {int16_t(100 - ascent - 2), 47, int16_t(100 - ascent + 2 * lineHeight + 2),
                       int16_t(53 + widest)};
    EXPECT_TRUE(VXEqualRect(&(*frame)->bounds, &left));

    (*frame)->flags = kFrameFlagRightAligned;
    // With the break argument false the existing lines are kept and only the rectangle is worked
    // out again, so the width of 0 has no effect. The box now ends 3 right of the position instead
    // of starting 3 left of it.
    CalcTextFrameBounds(nullptr, frame, false, 0);
    EXPECT_EQ((*frame)->bounds.right, 53);
    EXPECT_EQ((*frame)->bounds.left, 47 - widest);

    for (uint16_t turn = 1; turn < 4; turn++) {
        SCOPED_TRACE(turn);
        (*frame)->flags = turn;
        CalcTextFrameBounds(nullptr, frame, false, 0);
        Rect expected = left;
        // The frame turns about its position, so the rectangle is moved to the origin, turned and
        // moved back. The offsets are given horizontal first, the reverse of the order in a Point.
        VXOffsetRect(&expected, -50, -100);
        VXTransformGrafRect(turn, &expected);
        VXOffsetRect(&expected, 50, 100);
        EXPECT_TRUE(VXEqualRect(&(*frame)->bounds, &expected));
    }

    // Trailing blanks neither count nor draw.
    TextFrameHandle bare = Frame("AB", {30, 10});
    TextFrameHandle blanks = Frame("AB  \t ", {30, 10});
    CalcTextFrameBounds(nullptr, bare, true, 1000);
    CalcTextFrameBounds(nullptr, blanks, true, 1000);
    EXPECT_TRUE(VXEqualRect(&(*bare)->bounds, &(*blanks)->bounds));
    Canvas canvas(120, 60);
    std::vector<uint8_t> drawn[2];
    for (int i = 0; i < 2; i++) {
        canvas.Clear();
        VXGrafStateScope scope(canvas.state());
        DrawTextFrame(i ? blanks : bare, true);
        // Drawing has to be flushed before the pixels are copied, or the copy might miss what was
        // just drawn.
        VXFlushGraphics(nullptr);
        drawn[i] = canvas.pixels();
    }
    // Two empty pictures would compare equal as well, so this first makes sure that something was
    // drawn.
    EXPECT_NE(canvas.Ink()[0], -1);
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(Frames, AnchorAndSizePoints) {
    TextFrameHandle frame = Frame("A");
    (*frame)->bounds = {10, 20, 50, 80};
    // The anchor is the corner where the text begins, and it goes round the box with the rotation:
    // top left, top right, bottom right, bottom left. The inner point lies 2 inside that corner.
    // The size point is the opposite corner, taken one unit past the left or top edge, so left 20
    // gives 19 and top 10 gives 9.
    const struct {
        uint16_t rotation;
        Point inner, outer, size;
    } cases[] = {
        {0, {12, 22}, {10, 20}, {50, 80}},
        {1, {12, 78}, {10, 80}, {50, 19}},
        {2, {48, 78}, {50, 80}, {9, 19}},
        {3, {48, 22}, {50, 20}, {9, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        (*frame)->flags = c.rotation;
        Point p;
        GetTextFrameAnchorPoint(frame, false, &p);
        EXPECT_EQ(p.v, c.inner.v);
        EXPECT_EQ(p.h, c.inner.h);
        GetTextFrameAnchorPoint(frame, true, &p);
        EXPECT_EQ(p.v, c.outer.v);
        EXPECT_EQ(p.h, c.outer.h);
        GetTextFrameSizePoint(frame, &p);
        EXPECT_EQ(p.v, c.size.v);
        EXPECT_EQ(p.h, c.size.h);
    }
}

TEST_F(Frames, MirrorAndRotationTable) {
    // Each row gives the flags before, the code, the flags after and the position after. The low
    // two bits of a code turn and bit 4 mirrors. Flags 1 under code 6 become rotation 3 by the
    // half turn, the mirror brings that back to 1 and toggles the alignment, which makes 5.
    const TransformCase cases[] = {
        {1, 4, 7, {10, -20}},  // rotation 1 mirrored left-right: rotation 3, alignment toggled
        {0, 4, 4, {10, -20}},
        {4, 4, 0, {10, -20}},
        {0, 6, 6, {-10, 20}},
        {1, 6, 5, {-10, 20}},
        {0, 1, 1, {20, -10}},
        {3, 3, 2, {-20, 10}},
        {0x125, 2, 0x127, {-10, -20}},  // other bits stay
    };
    TextFrameHandle frame = Frame("Mirror");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " code " << c.code);
        (*frame)->flags = c.flags;
        (*frame)->position = {10, 20};
        // The centre is the origin, so the expected positions are just (10,20) with signs changed
        // or axes swapped. A quarter turn takes (10,20) to (20,-10).
        TransformTextFrame(frame, nullptr, {0, 0}, c.code);
        EXPECT_EQ((*frame)->flags, c.flagsAfter);
        EXPECT_EQ((*frame)->position.v, c.positionAfter.v);
        EXPECT_EQ((*frame)->position.h, c.positionAfter.h);
    }
    // Moving a list moves every frame and its bounds.
    LinkListHeader* list = CreateTextFrameList();
    // The list gets a copy because destroying the list destroys its frames, while the original
    // still belongs to the fixture.
    LLAppend(list, DuplicateTextFrame(frame));
    auto copy = static_cast<TextFrameHandle>(LLFirst(list));
    const Rect bounds = (*copy)->bounds;
    // The horizontal distance comes first. The bounds are moved along with the position, so no new
    // measuring is needed after a move.
    OffsetTextFrameList(list, 5, -3);
    EXPECT_EQ((*copy)->position.h, (*frame)->position.h + 5);
    EXPECT_EQ((*copy)->bounds.top, bounds.top - 3);
    DestroyTextFrameList(list);
}

// A code that turns and mirrors (5, 7) is the turn and then the mirror; any code followed by its
// inverse gives the frame back.
TEST_F(Frames, TurnedAndMirroredCodesKeepBothAndRoundTrip) {
    // Both frames start each round from the same flags and position. One takes the whole code in a
    // single call, the other the turn and then the mirror.
    TextFrameHandle frame = Frame("Turn");
    TextFrameHandle steps = Frame("Turn");
    for (uint16_t flags = 0; flags < 8; flags++)
        for (int32_t code = 0; code < 8; code++) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " code " << code);
            (*frame)->flags = (*steps)->flags = flags;
            (*frame)->position = (*steps)->position = {37, -12};
            TransformTextFrame(frame, nullptr, {5, 9}, code);
            // Order matters here: the low bits are applied first and the mirror second. For code 5
            // about (5,9), position (37,-12) lies (32,-21) from the centre, turns to (-21,-32) and
            // mirrors to (-21,32), ending at (-16,41).
            TransformTextFrame(steps, nullptr, {5, 9}, code & 3);
            if (code & 4) TransformTextFrame(steps, nullptr, {5, 9}, 4);
            EXPECT_EQ((*frame)->flags, (*steps)->flags);
            EXPECT_EQ((*frame)->position.v, (*steps)->position.v);
            EXPECT_EQ((*frame)->position.h, (*steps)->position.h);
            // The inverse has to restore the flags as well as the position, including the
            // alignment that a mirror toggles.
            TransformTextFrame(frame, nullptr, {5, 9}, VXInverseTransformation(code));
            EXPECT_EQ((*frame)->flags, flags);
            EXPECT_EQ((*frame)->position.v, 37);
            EXPECT_EQ((*frame)->position.h, -12);
        }
}

TEST_F(Frames, CopiesAndOwners) {
    TextFrameHandle frame = Frame("one\ntwo");
    CalcTextFrameBounds(nullptr, frame, true, 1000);
    (*frame)->owner = 12;
    TextFrameHandle copy = DuplicateTextFrame(frame);
    ASSERT_NE(copy, nullptr);
    // The copy must have a line table of its own, or destroying it below would take the original's
    // table with it.
    EXPECT_NE((*copy)->lineStarts, (*frame)->lineStarts);
    EXPECT_EQ(Starts(copy), Starts(frame));
    EXPECT_EQ(FrameSource(copy), u"one\ntwo");
    DestroyTextFrame(copy);

    SymbolRecord* mine = AddSymbol(12, 0);
    SymbolRecord* other = AddSymbol(13, 0);
    // The result is the owner's serial and not just a yes or no. Without a symbol the owner is
    // returned as it is; with one, it is returned only if the serials match and is 0 otherwise.
    EXPECT_EQ(IsTextFrameOwnedBySymbol(frame, nullptr), 12u);
    EXPECT_EQ(IsTextFrameOwnedBySymbol(frame, mine), 12u);
    EXPECT_EQ(IsTextFrameOwnedBySymbol(frame, other), 0u);

    // The symbol editor tells its name and designator frames by their text.
    const struct {
        const char* text;
        bool name, designator;
    } cases[] = {{"{Name}", true, false},
                 {" {compname} ", true, false},
                 {"{REFDES}", false, true},
                 {"{Name} x", false, false},
                 {"{RefDes}        ", false, false},
                 {"{RefDes}       ", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextFrameHandle f = Frame(c.text);
        EXPECT_EQ(IsSymbolNameTextFrame(f), c.name);
        EXPECT_EQ(IsRefDesTextFrame(f), c.designator);
    }
}

TEST_F(Frames, ConversionsWithTextElements) {
    TextRecord* text = AddText("U1", kTextKindSymbolAttribute, 0x01FF & ~kTextFlagMacro, {40, 30});
    SetTextRecordMacroString(text, sheet.stringBlock, "{RefDes}");
    TextFrameHandle shared =
        CreateTextFrameFromTextElement(text, sheet.stringBlock, nullptr, false, nullptr);
    frames_.push_back(shared);
    // The frame takes the macro string and not the shown "U1", so the reference survives being
    // edited.
    EXPECT_EQ(FrameSource(shared), u"{RefDes}");
    // Of the text's flags only those that mean something to a frame are carried over: of 0x01FF,
    // the bits in 0x0127 remain, which include the rotation and the alignment.
    EXPECT_EQ((*shared)->flags, 0x0127);
    EXPECT_EQ((*shared)->style, text->style);
    EXPECT_EQ((*shared)->position.h, 30);
    // Without a style list the frame points at the text's own style record and its lines have not
    // been broken. The second conversion below gets a separate but matching style from the list
    // and has its one line ready.
    EXPECT_EQ((*shared)->lineCount, 0);

    TextStyleList* list = CreateTextStyleList(gGenPool);
    TextFrameHandle installed =
        CreateTextFrameFromTextElement(text, sheet.stringBlock, list, true, nullptr);
    frames_.push_back(installed);
    EXPECT_NE((*installed)->style, text->style);
    EXPECT_EQ(LLFirst(list), (*installed)->style);
    EXPECT_TRUE(StyleFieldsMatch((*installed)->style, text->style, 7));
    EXPECT_EQ((*installed)->lineCount, 1);

    // Back to a text element: at most 255 bytes of whole characters.
    std::string long_;
    // 150 letters of two bytes make 300, over the limit of 255. The 128th letter would end at byte
    // 256, so 127 of them, 254 bytes, are kept.
    for (int i = 0; i < 150; i++) long_ += "\xC3\xA9";
    TextFrameHandle frame = Frame(long_.c_str(), {7, 9});
    (*frame)->flags = 0x01FF;
    TextRecord* back = CreateTextElementFromTextFrame(frame, kTextKindFree, sheet.stringBlock,
                                                      &sheet, nullptr, false, list);
    ASSERT_NE(back, nullptr);
    // The new element is not in any list yet, and pushing it here hands it to the sheet.
    LLPush(sheet.textList, back);
    EXPECT_EQ(back->flags & ~kTextFlagSpecial, 0x0127);
    EXPECT_EQ(String(back), long_.substr(0, 254));
    EXPECT_EQ(back->position.v, 7);
    EXPECT_TRUE(StyleFieldsMatch(back->style, (*frame)->style, 7));
    // A rotation of 3 sets the text upright, so its length shows in the height of the bounds.
    EXPECT_GT(back->bounds.bottom - back->bounds.top, 100);  // turned three quarters
    DestroyTextStyleList(list);
}

TEST_F(Frames, FieldReferenceNamesTable) {
    struct Case { const char* text; bool found; const char* name; bool at; };
    // The strings are kept in named variables because the table below stores only pointers to
    // their characters. Temporaries would be gone before the loop runs.
    const std::string longName = "{" + std::string(62, 'N') + "}";     // 64 units: still whole
    const std::string tooLong = "{" + std::string(63, 'N') + "}";      // the brace is unit 65
    const std::string longInner = longName.substr(1, 62);
    // A reference must fill the whole text, from the opening brace to the closing one, and its
    // name may be neither empty nor hold a blank or a tilde. An at sign after the brace is
    // reported separately and is not part of the name.
    const Case cases[] = {
        {"{Value}", true, "Value", false},    {"{@Value}", true, "Value", true},
        {"{}", false, "", false},             {"{@}", false, "", false},
        {"{A B}", false, "", false},          {"{A~B}", false, "", false},
        {"Value", false, "", false},          {"{Value", false, "", false},
        {"x{Value}", false, "", false},       {"{\xC3\xA9t\xC3\xA9}", true, "\xC3\xA9t\xC3\xA9", false},
        {longName.c_str(), true, longInner.c_str(), false},
        {tooLong.c_str(), false, "", false},
    };
    for (const Case& c : cases) {
        TextFrameHandle frame = Frame(c.text);
        char name[kTextStringSize] = "stale";
        // Both outputs start with wrong values, so the checks also prove that a failed call clears
        // the name and the flag instead of leaving them as they were.
        bool at = !c.at;
        EXPECT_EQ(ExtractTextFrameAttrName(frame, name, sizeof name, &at), c.found) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
    }
    char name[8] = "stale";
    // Eleven letters and the terminator do not fit into 8 bytes, and the call then fails rather
    // than return a shortened name that might match another field. The null last argument shows
    // that the flag is optional.
    EXPECT_FALSE(ExtractTextFrameAttrName(Frame("{LongerThan7}"), name, sizeof name, nullptr));
    EXPECT_FALSE(ExtractTextFrameAttrName(nullptr, name, sizeof name, nullptr));
    EXPECT_STREQ(name, "");
}

TEST_F(Frames, FromAnEditRecord) {
    Canvas canvas(300, 200);
    VXGrafStateScope scope(canvas.state());
    // The style is set before the edit record is made, since the record is created with the
    // current style.
    VXSetTextStyle(Style(12));
    const LRect view = {20, 10, 80, 210};
    VXTERecord* te = VXTENewUsingStyle(&view, &view, kTEStyleCurrent);
    ASSERT_NE(te, nullptr);
    TextFrameHandle replaced = Frame("old");
    (*replaced)->owner = 9;
    // A record without text gives no frame, so a caller has to expect null here.
    EXPECT_EQ(CreateTextFrameFromTE(te, &sheet, replaced, sheet.styleList), nullptr);  // no text

    ASSERT_TRUE(VXTESetText("Hello\rWorld", -1, kEncodingUTF8, te));
    te->just = kTEJustRight;
    // The frame being replaced hands its owner, 9, on to the new one. It is not destroyed by the
    // call and stays in the fixture's list, so the new frame is registered separately.
    TextFrameHandle frame = CreateTextFrameFromTE(te, &sheet, replaced, sheet.styleList);
    ASSERT_NE(frame, nullptr);
    frames_.push_back(frame);
    _LPNT anchor{};
    VXLTEGetAlignmentPoint(te, &anchor);
    EXPECT_EQ(FrameSource(frame), u"Hello\rWorld");
    // The frame stands on the record's alignment point. For right alignment that is where the
    // lines end, so the bounds reach just the margin of 3 past it.
    EXPECT_EQ((*frame)->position.v, anchor.v);
    EXPECT_EQ((*frame)->position.h, anchor.h);
    EXPECT_EQ((*frame)->flags, kFrameFlagRightAligned);
    EXPECT_EQ((*frame)->owner, 9u);
    EXPECT_EQ((*frame)->lineCount, 2);
    EXPECT_TRUE(StyleFieldsMatch((*frame)->style, te->style, 7));
    EXPECT_EQ((*frame)->bounds.right, anchor.h + 3);
    VXTEDispose(te);
}

TEST_F(Frames, DrawingLinesTurnsAndColours) {
    // The hook lambda captures nothing and can only reach a static list. Being static, it is
    // cleared at the start so that a repeated run does not see old entries.
    static std::vector<int16_t> colours;
    colours.clear();
    SheetColorHooks hooks;
    hooks.setForeColor = [](int16_t index) { colours.push_back(index); };
    SetSheetColorHooks(hooks);

    TextFrameHandle frame = Frame("HH\nHH", {40, 100});
    CalcTextFrameBounds(nullptr, frame, true, 1000);
    int16_t lineHeight = 0;
    VXTECalcStyleMetrics((*frame)->style, &lineHeight, nullptr, nullptr);
    Canvas canvas(240, 240);
    // The flags are changed without breaking the lines again, because turning or aligning does not
    // alter where they break. The ink box comes back as left, top, right, bottom, with -1 when
    // nothing was drawn.
    auto draw = [&](uint16_t flags, bool plain) {
        canvas.Clear();
        (*frame)->flags = flags;
        VXGrafStateScope scope(canvas.state());
        DrawTextFrame(frame, plain);
        VXFlushGraphics(nullptr);
        return canvas.Ink();
    };
    // Two lines go down from the base line at the position.
    const auto down = draw(0, false);
    // The limits leave a few pixels of play around v 40 and h 100, since the exact edges of the
    // ink depend on the font.
    EXPECT_GE(down[0], 99);
    EXPECT_LT(down[1], 40);
    EXPECT_GT(down[3], 40 + lineHeight - 4);
    // A quarter turn runs the text down the page and the lines to the left.
    const auto turned = draw(1, false);
    EXPECT_GE(turned[1], 39);
    EXPECT_LT(turned[0], 100 - lineHeight + 4);
    EXPECT_GT(turned[2], 100);
    EXPECT_LE(turned[2], 100 + lineHeight);
    // Right alignment ends the lines at the position.
    const auto right = draw(kFrameFlagRightAligned, false);
    EXPECT_LE(right[2], 101);
    (*frame)->owner = 3;
    draw(0, false);
    // The three earlier draws of the frame without an owner each set colour 2, and the one after
    // it was given an owner sets 0.
    EXPECT_EQ(colours, (std::vector<int16_t>{2, 2, 2, 0}));
    draw(0, true);
    EXPECT_EQ(colours.back(), 0);

    // No lines: nothing drawn.
    TextFrameHandle unbroken = Frame("HH", {40, 100});
    canvas.Clear();
    {
        VXGrafStateScope scope(canvas.state());
        // This frame has text but was never broken into lines, and drawing does not break them on
        // its own.
        DrawTextFrame(unbroken, true);
    }
    EXPECT_EQ(canvas.Ink()[0], -1);
}

// A frame's head and line table come from files: lengths and starts that disagree with the text
// are held to what the handle holds.
TEST_F(Frames, DamagedHeadsAndLineTablesStayInsideTheText) {
    Canvas canvas(200, 200);
    TextFrameHandle frame = Frame("ab\ncd");
    CalcTextFrameBounds(nullptr, frame, true, 1000);
    (*frame)->lineCount = 40;
    // The true table holds 0, 3 and 5, far fewer entries than 40 lines would need. With the break
    // argument false the table is used as it stands, so the count has to be limited by the
    // handle's size.
    CalcTextFrameBounds(nullptr, frame, false, 0);
    // These starts go wrong in each way: 100 lies past the five units of text, 2 runs backward,
    // and the last is the largest value an entry can hold. The measuring and drawing calls have no
    // expectation of their own; they have to come through without leaving the text.
    const uint32_t starts[] = {4, 100, 2, 0xFFFFFFFF};
    ASSERT_TRUE(SetHandleContent((*frame)->lineStarts, starts, sizeof starts));
    (*frame)->lineCount = 3;
    CalcTextFrameBounds(nullptr, frame, false, 0);
    (*frame)->textLength = 1000;
    (*frame)->expandedLength = 70;
    // The head now claims 1000 units of text and 70 of expansion, while the block holds only five.
    // The text that comes back is the one really present.
    EXPECT_EQ(FrameSource(frame, true), u"ab\ncd");
    {
        VXGrafStateScope scope(canvas.state());
        DrawTextFrame(frame, true);
    }
    char out[64];
    GetTextFrameTextAsString(frame, true, sizeof out, out);
    EXPECT_STREQ(out, "ab\ncd");
    // Breaking again builds the table from the text itself, so the false starts and count are
    // replaced by the true two lines.
    CalcTextFrameBounds(nullptr, frame, true, 1000);
    EXPECT_EQ((*frame)->lineCount, 2);
}

TEST_F(Frames, EvaluationWithoutReferencesDropsTheExpansion) {
    TextFrameHandle frame = Frame("plain");
    // A frame that showed an expansion before.
    ASSERT_TRUE(ResizeHandle(reinterpret_cast<Handle>(frame), kTextFrameHeadSize + 2 * (5 + 3)));
    // An expansion lies directly behind the source text, here after its 5 units. The block was
    // first enlarged by 3 units to make room, and the 6 bytes copied are those 3 units without a
    // terminator.
    std::memcpy(TextFrameSource(frame) + 5, u"old", 6);
    (*frame)->expandedLength = 3;
    EXPECT_EQ(FrameSource(frame, true), u"old");
    // The source has no reference to expand, so the call returns false and also removes the old
    // expansion. The block shrinks back to the head plus 10 bytes, and asking for the shown text
    // gives the source again.
    EXPECT_FALSE(EvaluateTextFrameText(&sheet, frame, nullptr));
    EXPECT_EQ((*frame)->expandedLength, 0u);
    EXPECT_EQ(SizeOfHandle(reinterpret_cast<Handle>(frame)), kTextFrameHeadSize + 10);
    EXPECT_EQ(FrameSource(frame, true), u"plain");
    // Without a sheet there is nothing to evaluate against, and the call returns false as well.
    EXPECT_FALSE(EvaluateTextFrameText(nullptr, frame, nullptr));
}

}  // namespace
}  // namespace plexa::test
