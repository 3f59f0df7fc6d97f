// Text elements; see texts.h.
#include "model/texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/offscreen.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/attributes.h"
#include "model/fieldexpand.h"
#include "model/modelhooks.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/symbollist.h"
#include "model/themes.h"

namespace plexa {

// Creates, edits, measures, moves and re-owns the text records of a document. A record holds specs
// into a string block, so the calls that read or change its strings take that block as well.
// Storing a displayed string also refreshes the markup flag, and CalcTextBounds chooses its way of
// measuring by that flag, so a change of string, style or alignment comes first and the bounds
// follow. Plain moves shift the bounds without measuring. The list helpers walk the records
// through their links.
MemPool gTextRecordPool = nullptr;

namespace {

constexpr uint32_t kTextPoolPageSize = 8192;

// Saturates instead of wrapping: 40000 becomes 32767, so a very wide text ends at the edge of the
// coordinate range and does not get a negative bound.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void AddToArea(Rect* area, const Rect& bounds) {
    if (area) VXUnionRect(area, &bounds, area);
}

// The byte length of the UTF-8 character that starts with the lead byte (1 for a byte that
// begins none), within the bytes left.
int32_t CharLength(unsigned char lead, int32_t left) {
    // Bytes below 0xC2 count as one, which covers ASCII and stray continuation bytes, so a scan
    // moves on over malformed input. A lead byte 0xE2 with 2 bytes left gives 2, not 3, and the
    // caller stays inside its string.
    const int32_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    return std::min(n, left);
}

void SetSpecialFlag(TextRecord* text, const char* string) {
    if (CheckSpecialChars(string)) text->flags |= kTextFlagSpecial;
    else text->flags &= uint16_t(~kTextFlagSpecial);
}

}  // namespace

// Needed where text->text is assigned directly, as in UnexpandTextRecordMacros.
// SetTextRecordString has the characters at hand and sets the flag without reading them back.
void RecheckSpecialChars(TextRecord* text, StringBlock block) {
    char string[kStringSpecBufferSize];
    ExtractStringSpec(text->text, block, string, sizeof string);
    SetSpecialFlag(text, string);
}

// The creators call this before each allocation, so it has to succeed and leave the pool in place
// once that exists.
OSStatus InitTextRecordPool() {
    return InitFixedBlockPool(&gTextRecordPool, kTextPoolPageSize, sizeof(TextRecord));
}

// ---- Lists and records ----

LinkListHeader* CreateTextList() { return LLCreate(gGenPool, sizeof(TextRecord), 0); }

void DestroyTextList(LinkListHeader* list) { LLDispose(list, true); }

TextRecord* CreateTextElement() {
    if (InitTextRecordPool() != status::kNoErr) return nullptr;
    return reinterpret_cast<TextRecord*>(AllocFSPtrClear(gTextRecordPool));
}

TextRecord* DuplicateText2(const TextRecord* text) {
    if (!text || InitTextRecordPool() != status::kNoErr) return nullptr;
    auto* copy = reinterpret_cast<TextRecord*>(AllocFSPtrClear(gTextRecordPool));
    if (!copy) return nullptr;
    *copy = *text;
    // The record copy brought the source's list link along. Left in, the copy would seem to be
    // chained to the source's successor.
    copy->link = nullptr;
    return copy;
}

void ClearTextMarkedFlags(LinkListHeader* list) {
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
        static_cast<TextRecord*>(item)->flags &= uint16_t(~kTextFlagMarked);
}

void OffsetTextList(LinkListHeader* list, uint32_t delta) {
    // The casts bring the signs back: 0x0005FFFE moves the texts by dh 5 and dv -2.
    const auto dh = int16_t(delta >> 16), dv = int16_t(delta & 0xFFFF);
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
        OffsetTextElement(static_cast<TextRecord*>(item), dh, dv);
}

// ---- Strings ----

int32_t GetTextRecordString(const TextRecord* text, StringBlock block, char* buffer, int32_t size) {
    return ExtractStringSpec(text->text, block, buffer, size);
}

void SetTextRecordString(TextRecord* text, StringBlock block, const char* string) {
    if (!string) string = "";
    const StringSpec spec = OverlayStringBlock(block, string, -1, nullptr);
    // Spec 0 also stands for the empty string, so it means a failure only when there was something
    // to store.
    if (spec == 0 && *string) return;  // not stored (the add status says why): the text stays
    text->text = spec;
    SetSpecialFlag(text, string);
}

bool CheckSpecialChars(const char* string) {
    for (const char* p = string; p && *p; p++) {
        if (*p == '!') return true;
        // A backslash decides the answer at once: with a character behind it, it is an escape, and
        // as the last character it leaves nothing more to scan.
        if (*p == '\\') return p[1] != 0;
    }
    return false;
}

// Changes the macro source alone. The displayed string, its markup flag and the bounds stay as
// they are, so the caller has to expand and store the new text itself.
void SetTextRecordMacroString(TextRecord* text, StringBlock block, const char* string) {
    if (string && *string) {
        const StringSpec spec = OverlayStringBlock(block, string, -1, nullptr);
        if (spec == 0) return;  // not stored (the add status says why): the text stays
        text->macroText = spec;
        text->flags |= kTextFlagMacro;
    } else {
        // The spec and the flag are cleared together, because readers go by the flag and do not
        // test the spec.
        text->macroText = 0;
        text->flags &= uint16_t(~kTextFlagMacro);
    }
}

int32_t GetTextRecordMacroString(const TextRecord* text, StringBlock block, char* buffer,
                                 int32_t size) {
    if (text->flags & kTextFlagMacro) {
        ExtractStringSpec(text->macroText, block, buffer, size);
        return 1;
    }
    ExtractStringSpec(text->text, block, buffer, size);
    return 0;
}

// With a null text the parser still runs, on an empty source, so it also settles the outputs in
// that case.
bool ExtractAttrTextName(const TextRecord* text, StringBlock block, char* name, int32_t nameSize, bool* at) {
    char source[kTextStringSize] = "";
    if (text) GetTextRecordMacroString(text, block, source, int32_t(sizeof source));
    return ParseAttrTextName(source, int32_t(sizeof source), name, nameSize, at);
}

void SetAttrTextName(TextRecord* text, StringBlock block, const char* name) {
    char source[kTextStringSize];
    // A null name gives "{}", which is not empty, so the macro flag gets set even then.
    std::snprintf(source, sizeof source, "{%s}", name ? name : "");
    SetTextRecordMacroString(text, block, source);
}

OSStatus ChangeTextElementStringBlock(TextRecord* text, StringBlock from, StringBlock to) {
    if (!text) return status::kParamErr;
    // Both new specs wait in locals until both transfers have succeeded. Assigning this one at
    // once could leave the text with one string in each block.
    const StringSpec shown = TransferStringSpec(text->text, from, to, true);
    // The status is asked for because a spec of 0 may be just an empty string and cannot tell a
    // failure.
    if (OSStatus st = StringBlockAddStatus()) return st;
    StringSpec macro = text->macroText;
    if (text->flags & kTextFlagMacro) {
        macro = TransferStringSpec(text->macroText, from, to, true);
        if (OSStatus st = StringBlockAddStatus()) return st;
    }
    text->text = shown;
    text->macroText = macro;
    return status::kNoErr;
}

// Builds the plain string and a list of toggle positions in one pass, then pairs the positions
// into runs. "A!BC!D" gives "ABCD" with toggles at 1 and 3, so the runs come out as 1, 3, -1.
bool ExtractDrawSpecialString(const char* source, char* out, int32_t outSize, int16_t* runs,
                              int32_t runCapacity) {
    std::string plain;
    std::vector<int16_t> toggles;
    // Positions count in the whole plain string; only what goes out is cut.
    const int32_t limit = out ? std::max(outSize - 1, 0) : INT32_MAX;
    auto append = [&](const char* bytes, int32_t n) {
        // A piece goes in whole or not at all, so the limit cannot split a UTF-8 character or the
        // two characters of "\f".
        if (int32_t(plain.size()) + n <= limit) plain.append(bytes, size_t(n));
    };
    for (const char* p = source ? source : ""; *p;) {
        if (*p == '!') {
            const auto at = int16_t(std::min<size_t>(plain.size(), INT16_MAX));
            if (at != 0) {
                // In "A!!B" the first toggle records 1 and the second finds the same 1 and removes
                // it, so no run of zero length is left behind.
                if (!toggles.empty() && toggles.back() == at) toggles.pop_back();
                else toggles.push_back(at);
            }
            p++;
            continue;
        }
        if (*p == '\\') {
            const char escaped = p[1];
            if (escaped == 0) break;
            p += 2;
            switch (escaped) {
                case 't': append(" ", 1); break;
                case 'n': append("\xC2\xAC", 2); break;      // U+00AC
                case 'r': append("\xC2\xAB", 2); break;      // U+00AB
                case 'l': append("\xE2\x88\x86", 3); break;  // U+2206
                case 'f': append("\\f", 2); break;
                // An escaped "!" or backslash lands here and is added as a plain character,
                // without toggling an overscore.
                default: append(&escaped, 1); break;
            }
            continue;
        }
        const int32_t n = CharLength(uint8_t(*p), int32_t(std::strlen(p)));
        append(p, n);
        p += n;
    }
    if (out && outSize > 0) {
        // The limit in append kept the string to outSize - 1 bytes, so the terminator still fits.
        std::memcpy(out, plain.data(), plain.size());
        out[plain.size()] = 0;
    }
    // "!RESET!" lost its toggle at 0 and holds just 5 by now. The 0 put in front completes the
    // pair {0, 5}, and the pairing below relies on an even number.
    if (toggles.size() % 2) toggles.insert(toggles.begin(), 0);
    if (runs && runCapacity > 0) {
        int32_t n = 0;
        // Asks for room for a pair and the closing -1: a capacity of 4 takes one pair and the end
        // mark. Pairs that do not fit are dropped, yet the result is still true.
        for (size_t i = 0; i + 1 < toggles.size() && n + 3 <= runCapacity; i += 2) {
            runs[n++] = toggles[i];
            runs[n++] = toggles[i + 1];
        }
        runs[n] = -1;
    }
    return !toggles.empty();
}

bool ExtractDrawSpecialText(const TextRecord* text, StringBlock block, char* out, int32_t outSize,
                            int16_t* runs, int32_t runCapacity) {
    char source[kTextStringSize];
    GetTextRecordString(text, block, source, sizeof source);
    return ExtractDrawSpecialString(source, out, outSize, runs, runCapacity);
}

// Asks for no runs, since overscores do not count in the width. A string of markup alone, such as
// "!", has an empty plain string and gives 0. The caller sets the style beforehand, as
// CalcTextBounds does.
int32_t MeasureDrawSpecialText(const TextRecord* text, StringBlock block) {
    char plain[kTextPlainSize];
    ExtractDrawSpecialText(text, block, plain, sizeof plain, nullptr, 0);
    const auto n = int32_t(std::strlen(plain));
    return n ? int32_t(VXMeasureTextBytes(plain, n, kEncodingUTF8, false)) : 0;
}

// ---- Macros ----

int32_t EscapeTextLineBreaks(const char* source, int32_t length, char* out, int32_t outSize) {
    if (!out || outSize < 1) return 0;
    const int32_t limit = outSize - 1;
    int32_t n = 0;
    for (int32_t i = 0; i < length && source[i];) {
        const char* piece = source + i;
        int32_t pieceLength = 0, consumed = 1;
        switch (source[i]) {
            case '\t': piece = "\\t", pieceLength = 2; break;
            case '\n': piece = "\\l", pieceLength = 2; break;
            case '\r': {
                // The length is tested first, so a CR in the last byte counts as a lone one and
                // the byte behind it is not read.
                const bool pair = i + 1 < length && source[i + 1] == '\n';
                piece = pair ? "\\r\\l" : "\\n";
                pieceLength = pair ? 4 : 2;
                consumed = pair ? 2 : 1;
                break;
            }
            default: pieceLength = consumed = CharLength(uint8_t(source[i]), length - i); break;
        }
        // Stops at the first piece that does not fit and does not try shorter ones, so the output
        // stands for an unbroken beginning of the source. With outSize 5, "abc" and a line feed
        // give "abc", as 3 + 2 exceeds 4.
        if (n + pieceLength > limit) break;
        std::memcpy(out + n, piece, size_t(pieceLength));
        n += pieceLength;
        i += consumed;
    }
    out[n] = 0;
    return n;
}

// Expands in a local buffer, because the string is both input and output and escaping may lengthen
// it: a line feed takes one byte before and two after. What exceeds size is cut.
bool GetExpandedTextString(char* string, DataContextChain* chain, int32_t size) {
    if (!string || size < 1) return false;
    size = std::min(size, kTextStringSize);
    char buffer[kTextStringSize];
    // Bounded by size - 1, so a string without a terminator is not read past its buffer.
    auto length = int32_t(strnlen(string, size_t(size - 1)));
    std::memcpy(buffer, string, size_t(length));
    buffer[length] = 0;
    const bool found = ExpandDataString(buffer, &length, kTextStringSize, chain) != 0;
    // The expansion hands this length back, and it bounds the read from the buffer below, so it is
    // held to the buffer's size.
    length = std::clamp(length, 0, kTextStringSize);
    EscapeTextLineBreaks(buffer, length, string, size);
    return found;
}

// Turns the macro source into the displayed string: a text that showed the value of "{NAME}" shows
// "{NAME}" itself from then on.
void UnexpandTextRecordMacros(TextRecord* text, StringBlock block, VXWindowRecordTag* window) {
    if (!text || !(text->flags & kTextFlagMacro)) return;
    text->flags &= uint16_t(~kTextFlagMacro);
    text->text = text->macroText;
    text->macroText = 0;
    // Without a block the string cannot be read, so the markup flag and the bounds keep their old
    // state and the caller must bring them up to date.
    if (!block) return;
    RecheckSpecialChars(text, block);
    CalcTextBounds(window, text, block);
}

// ---- Geometry ----

void CalcTextBounds(VXWindowRecordTag* window, TextRecord* text, StringBlock block) {
    if (!text) return;
    VXGrafStateScope scope(WindowGrafState(window));
    // The measuring calls take no style of their own, so it has to be set before them.
    if (text->style) VXSetTextStyle(text->style);
    StyleMetrics metrics{};
    GetStyleMetrics(text->style, &metrics);

    int32_t width = 0;
    // Marked-up strings are measured in their plain form. Otherwise each "!" and backslash would
    // add to the width.
    if (text->flags & kTextFlagSpecial) {
        width = MeasureDrawSpecialText(text, block);
    } else {
        char string[kTextStringSize];
        const int32_t n = GetTextRecordString(text, block, string, sizeof string);
        if (n > 0) width = int32_t(VXMeasureTextBytes(string, n, kEncodingUTF8, false));
    }
    // The box is built as if the text were upright, with the position on the baseline at its
    // start. Unrotated at v 100, h 50, with ascent 10, descent 3 and width 40, the final bounds
    // are {89, 49, 104, 91}, including the margin of 1 on each side.
    const Point at = text->position;
    int32_t top = at.v - metrics.ascent, left = at.h, bottom = at.v + metrics.descent,
            right = at.h + width;
    text->anchorOffset = 0;
    // The position of a right-aligned text is its right end, so the box moves left by the width.
    // The anchor offset keeps that distance, -40 for a width of 40, and is 0 otherwise.
    if (text->flags & kTextFlagRightAligned) {
        text->anchorOffset = Clamp16(-width);
        left -= width;
        right -= width;
    }
    if (text->flags & kTextFlagBoxed) {
        top -= 3, left -= 3, bottom += 3, right += 3;
        bottom -= 1;
    }
    // Slanted letters can lean out past the measured width, so the width of an "i" is added. The
    // length 2 counts bytes, which is one UTF-16 unit.
    if (text->style && (text->style->face & kFaceItalic)) {
        static const char16_t kLetterI[] = u"i";
        right += int32_t(VXMeasureTextBytes(kLetterI, 2, kEncodingUTF16LE, false));
    }
    // Made relative to the position, so that the rotation turns the box about that point. The
    // position and the margin are added back after the turn.
    Rect r = {Clamp16(top - at.v), Clamp16(left - at.h), Clamp16(bottom - at.v),
              Clamp16(right - at.h)};
    if (const int32_t rotation = text->flags & kTextFlagRotation) VXTransformGrafRect(rotation, &r);
    const Rect before = text->bounds;
    text->bounds = {Clamp16(r.top + at.v - 1), Clamp16(r.left + at.h - 1),
                    Clamp16(r.bottom + at.v + 1), Clamp16(r.right + at.h + 1)};
    NoteSheetItemBounds(before, text->bounds);
}

Point GetTextElementPosition(const TextRecord* text) { return text->position; }

void SetTextElementPosition(TextRecord* text, Point position) {
    // Goes through the offset, so the bounds move along and nothing has to be measured.
    OffsetTextElement(text, int16_t(position.h - text->position.h),
                      int16_t(position.v - text->position.v));
}

void OffsetTextElement(TextRecord* text, int16_t dh, int16_t dv) {
    text->position.h = int16_t(text->position.h + dh);
    text->position.v = int16_t(text->position.v + dv);
    // Shifts the bounds by the same amount as the position, so they are right afterwards only if
    // they were right before.
    VXOffsetRect(&text->bounds, dh, dv);
    if (dh || dv) NoteSheetItemPlaces();
}

void TransformTextElement(TextRecord* text, VXWindowRecordTag* window, StringBlock block,
                          Point origin, int32_t code) {
    if (!text) return;
    // Codes 0 to 3 are turns and 4 and 6 mirrors. The split below turns 5 into 1 then 4, and 7
    // into 3 then 4, so the recursion goes one level deep.
    code &= 7;
    if (code == 5 || code == 7) {
        // A turn and a mirror: the turn first, then the mirror, so that the text keeps both.
        TransformTextElement(text, window, block, origin, code & 3);
        TransformTextElement(text, window, block, origin, 4);
        return;
    }
    Point p = {int16_t(text->position.v - origin.v), int16_t(text->position.h - origin.h)};
    Point shifted = origin;
    if (code == 4 || code == 6) {
        // The letters themselves are not mirrored. The text changes its alignment instead, so that
        // it extends from the other side of its position.
        text->flags ^= kTextFlagRightAligned;
        const bool odd = text->flags & 1;
        // Code 4 keeps an even rotation and adds a half turn to an odd one; code 6 does the
        // reverse. Rotation 1 becomes 3 under code 4 and stays 1 under code 6.
        const bool keepsTurn = (code == 6) == odd;
        if (!keepsTurn) text->flags ^= 2;
        // Read after the half turn above, so the shift of one unit follows the new direction: h +
        // 1 for rotation 0, h - 1 for 2, v + 1 for 1 and v - 1 for 3.
        const int16_t unit = (text->flags & 2) ? -1 : 1;
        if (odd) shifted.v = int16_t(shifted.v + unit);
        else shifted.h = int16_t(shifted.h + unit);
    } else {
        const int32_t rotation =
            VXTransformTransformation(text->flags & kTextFlagRotation, code) & 3;
        text->flags = uint16_t((text->flags & ~kTextFlagRotation) | rotation);
    }
    VXTransformPoints(code, &p, 1);
    text->position = {int16_t(p.v + shifted.v), int16_t(p.h + shifted.h)};
    // Measured anew, because both the alignment and the rotation go into the box.
    CalcTextBounds(window, text, block);
}

bool SetTextVisibility(TextRecord* text, bool invalidate, bool visible) {
    const bool wasVisible = !(text->flags & kTextFlagHidden);
    // The toggle is right only because the two states differ. When they agree, nothing is changed
    // or redrawn. The invalidation goes to the current graf state, so the caller must have the
    // proper one set.
    if (wasVisible != visible) {
        text->flags ^= kTextFlagHidden;
        if (invalidate) VXInvalTargetRect(VXTargetOfGrafState(VXGetCurrentGrafState()), &text->bounds);
    }
    return wasVisible;
}

// ---- Creation and updates ----

void SetupTheText(TextRecord* text, StringBlock block, Point position, VXWindowRecordTag* window,
                  const char* string) {
    if (string) SetTextRecordString(text, block, string);
    if (position.v != gMinusOnePoint.v || position.h != gMinusOnePoint.h) text->position = position;
    // Comes last, since the bounds depend on both the string and the position.
    CalcTextBounds(window, text, block);
}

int32_t ChangeSheetText(SheetRecord* sheet, TextRecord* text, const char* string, Rect* area) {
    if (!string) string = "";
    char current[kStringSpecBufferSize];
    GetTextRecordString(text, sheet->stringBlock, current, sizeof current);
    if (std::strcmp(current, string) == 0) return 0;
    const StringSpec before = text->text;
    SetTextRecordString(text, sheet->stringBlock, string);
    // A store that fails leaves the old spec in place. An equal spec alone does not prove that, so
    // the status is asked too.
    if (text->text == before && StringBlockAddStatus() != status::kNoErr) return 0;
    // On a sheet without a window the string changes, but the bounds keep their old values and the
    // area is not extended.
    if (sheet->window) {
        const Rect before = text->bounds;
        CalcTextBounds(sheet->window, text, sheet->stringBlock);
        // Both the old and the new place need redrawing. A hidden text shows in neither, so it
        // adds nothing.
        if (area && !(text->flags & kTextFlagHidden)) {
            AddToArea(area, before);
            AddToArea(area, text->bounds);
        }
    }
    return 1;
}

namespace {

TextRecord* CreateThemedText(LinkListHeader* list, TextStyleList* styles, StringBlock block,
                             VXWindowRecordTag* window, SheetRecord* sheet, uint16_t kind,
                             uint16_t flags, Point position, const char* string) {
    if (!list) return nullptr;
    TextRecord* text = CreateTextElement();
    if (!text) return nullptr;
    LLPush(list, text);
    // The kind and flags are set before the theme is chosen, because GetTextThemeId reads them; a
    // boxed signal text gets another theme than a plain one.
    text->kind = kind;
    text->flags = uint16_t(flags | kTextFlagThemed);
    const txStyle* theme =
        sheet ? GetTextThemeStyle(sheet, text) : GetSymbolEditorTextThemeStyle(text);
    // The style has to be in place before SetupTheText, which measures with it.
    InstallStyleInText(text, theme, kStyleFont | kStyleSize | kStyleFace, styles);
    SetupTheText(text, block, position, window, string);
    return text;
}

}  // namespace

TextRecord* CreateDrawingText(SheetRecord* sheet, uint16_t kind, uint16_t flags, Point position,
                              const char* string) {
    if (!sheet) return nullptr;
    return CreateThemedText(sheet->textList, sheet->styleList, sheet->stringBlock, sheet->window,
                            sheet, kind, flags, position, string);
}

TextRecord* CreateSymbolEditorText(LinkListHeader* textList, TextStyleList* styleList,
                                   StringBlock block, VXWindowRecordTag* window, uint16_t kind,
                                   Point position, const char* string) {
    return CreateThemedText(textList, styleList, block, window, nullptr, kind, 0, position, string);
}

void ChangeTextReferences(LinkListHeader* list, uint16_t kind, int64_t oldOwner, int64_t newOwner,
                          SheetRecord* undoSheet) {
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
        auto* text = static_cast<TextRecord*>(item);
        if (text->owner != oldOwner) continue;
        // The pin attribute kind works as a wildcard for the kinds from kTextKindPinNumber up.
        // Other kinds must match exactly.
        const bool match = kind == kTextKindPinAttribute ? text->kind >= kTextKindPinNumber
                                                         : text->kind == kind;
        if (!match) continue;
        // Reported while the text still holds its old owner.
        if (undoSheet) CollectUndoSheetTextAltRef(undoSheet, text, oldOwner);
        text->owner = newOwner;
    }
}

int32_t IsTextOwnedBySymbol(const TextRecord* text, const SymbolRecord* symbol) {
    // The kind is tested first, so a text of another kind gives 0 even with a null symbol. The -1
    // counts as true in a plain test, so callers that may pass no symbol have to compare the
    // value.
    if (!(text->kind & kTextKindSymbolOwned)) return 0;
    if (!symbol) return -1;
    return text->owner == TextOwnerSerial(symbol->serial) ? 1 : 0;
}

}  // namespace plexa
