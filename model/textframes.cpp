// Text frames; see textframes.h.
#include "model/textframes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/grafport.h"
#include "graphics/offscreen.h"
#include "graphics/textedit.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/attributes.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/fieldexpand.h"
#include "model/modelhooks.h"
#include "model/sheetchanges.h"
#include "model/sheetrecord.h"
#include "model/symbollist.h"
#include "model/texts.h"
#include "model/themes.h"

namespace plexa {

namespace {

// Room that macro expansion has beyond the source text, in bytes.
constexpr int32_t kExpansionRoom = 512;
// The width and height of the text-edit view that lays a frame out.
constexpr int32_t kLayoutHeight = 10000;
// The largest text whose block size still fits 32 bits: (4294967295 - 52) / 2 = 2147483621 units,
// which need 4294967294 bytes with the head.
constexpr uint32_t kMaxFrameUnits = (UINT32_MAX - kTextFrameHeadSize) / 2;

Handle AsHandle(TextFrameHandle frame) { return reinterpret_cast<Handle>(frame); }

// Coordinates beyond 16 bits stick at the limit instead of wrapping: 40000 becomes 32767, not
// -25536.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// The units of the source and expanded texts that the handle really holds.
void FrameLengths(TextFrameHandle frame, uint32_t* source, uint32_t* expanded) {
    // The record's own counts are not relied on, since reading by them could run past the block.
    // With 60 bytes there is room for (60 - 52) / 2 = 4 units, so a stored length of 10 yields 4
    // source units and 0 expanded ones.
    const uint32_t size = SizeOfHandle(AsHandle(frame));
    const uint32_t units = size > kTextFrameHeadSize ? (size - kTextFrameHeadSize) / 2 : 0;
    *source = std::min((*frame)->textLength, units);
    *expanded = std::min((*frame)->expandedLength, units - *source);
}

// A copy of the displayed text (or the source), safe from moves of the handle.
std::u16string FrameText(TextFrameHandle frame, bool displayed) {
    uint32_t length = 0;
    const char16_t* text = GetTextFrameUnicodeText(frame, displayed, &length);
    return std::u16string(text, length);
}

// Line i of the displayed text as [start, end), clamped to the text and to the line-start handle.
bool LineRange(TextFrameHandle frame, uint32_t line, uint32_t length, uint32_t* start,
               uint32_t* end) {
    const Handle starts = (*frame)->lineStarts;
    const uint32_t entries = starts ? SizeOfHandle(starts) / 4 : 0;
    if (line + 1 >= entries) return false;
    const auto* offsets = reinterpret_cast<const uint32_t*>(*starts);
    *start = std::min(offsets[line], length);
    *end = std::clamp(offsets[line + 1], *start, length);
    return true;
}

// The characters of [start, end) without the trailing ones below 33 (blanks and controls).
uint32_t TrimmedCount(const std::u16string& text, uint32_t start, uint32_t end) {
    while (end > start && text[end - 1] < 33) end--;
    // This is a count from start, not an index: "ab" followed by a blank and a carriage return
    // gives 2.
    return end - start;
}

// The size of a modifier handle box in the window.
Point ModifierBoxSize(VXWindowRecordTag* window) {
    const VXGrafState* graf = VXGrafStateOfTarget(window);
    const int16_t size = CalcModiferBoxSize(graf ? &graf->geometry : nullptr);
    return {size, size};
}

// The list calls this for an item that it frees. It releases just the line starts, the one block a
// frame owns besides itself, and leaves the frame's handle to the list.
void FreeFrameItem(LinkListHeader*, void* item, void*, uint32_t) {
    auto frame = static_cast<TextFrameHandle>(item);
    if (frame && *frame && (*frame)->lineStarts) MemFree((*frame)->lineStarts);
}

}  // namespace

// ---- Creation and text ----

TextFrameHandle CreateTextFrame(const void* text, int32_t byteLength, uint32_t encoding) {
    // The cleared head means no style, no owner, position (0,0) and no lines. A new frame
    // therefore draws nothing until its line breaks have been computed.
    auto frame = reinterpret_cast<TextFrameHandle>(AllocHandleClear(nullptr, kTextFrameHeadSize));
    if (!frame) return nullptr;
    // An empty handle is enough here; the line breaking later replaces its content.
    Handle starts = AllocHandle(nullptr, 0);
    if (!starts) {
        // The frame has no line starts yet, so freeing its own block is all there is to undo.
        MemFree(AsHandle(frame));
        return nullptr;
    }
    (*frame)->lineStarts = starts;
    if (!SetTextFrameText(frame, text, byteLength, encoding)) {
        DestroyTextFrame(frame);
        return nullptr;
    }
    return frame;
}

bool SetTextFrameText(TextFrameHandle frame, const void* text, int32_t byteLength,
                      uint32_t encoding) {
    if (!frame) return false;
    std::u16string units;
    // The text is decoded into a separate string before the handle is resized, so the source may
    // even lie inside this same frame.
    const uint32_t size = CalcTextFrameAllocSize(text, byteLength, encoding, &units);
    // Nothing in the record has been changed when this fails. On success the line starts still
    // describe the old text, so the caller has to compute the breaks again.
    if (!ResizeHandle(AsHandle(frame), size)) return false;
    (*frame)->expandedLength = 0;
    (*frame)->textLength = uint32_t(units.size());
    // The address is taken after the resize, because that may move the block.
    std::memcpy(TextFrameSource(frame), units.data(), units.size() * 2);
    return true;
}

uint32_t CalcTextFrameAllocSize(const void* text, int32_t byteLength, uint32_t encoding,
                                std::u16string* string) {
    std::u16string units;
    if (text) {
        // A negative length asks for the text's own length, found by its terminator in the given
        // encoding.
        const int32_t bytes = byteLength < 0 ? VXResolveTextCount(text, -1, encoding) : byteLength;
        DecodeTextLossy(text, size_t(std::max(bytes, 0)), encoding, &units);
        // Too long a text becomes empty, which keeps the 32-bit size below from overflowing.
        if (units.size() > kMaxFrameUnits) units.clear();
    }
    // Three units give 52 + 3 * 2 = 58 bytes. The size has to be computed before the string is
    // moved out.
    const auto size = uint32_t(kTextFrameHeadSize + units.size() * 2);
    if (string) *string = std::move(units);
    return size;
}

uint32_t VXGetStringSizeInBytes(const void* text, uint32_t encoding) {
    return VXGetStringLength(text, encoding) * (encoding == kEncodingUTF16LE ? 2 : 1);
}

TextFrameHandle DuplicateTextFrame(TextFrameHandle frame) {
    if (!frame) return nullptr;
    // The clone copies the head byte for byte, so for now it holds the same line-start handle as
    // the original. The style pointer stays shared on purpose, as styles belong to the document's
    // list.
    auto copy = reinterpret_cast<TextFrameHandle>(CloneHandle(nullptr, AsHandle(frame)));
    if (!copy) return nullptr;
    Handle starts = (*frame)->lineStarts ? CloneHandle(nullptr, (*frame)->lineStarts)
                                         : AllocHandle(nullptr, 0);
    if (!starts) {
        // Only the copy's block may go here. DestroyTextFrame would also free the line starts,
        // which at this point are still those of the original.
        MemFree(AsHandle(copy));
        return nullptr;
    }
    (*copy)->lineStarts = starts;
    (*copy)->link = nullptr;
    return copy;
}

// The style is left alone because other frames may use the same one.
void DestroyTextFrame(TextFrameHandle frame) {
    if (!frame) return;
    if ((*frame)->lineStarts) MemFree((*frame)->lineStarts);
    MemFree(AsHandle(frame));
}

LinkListHeader* CreateTextFrameList() {
    LinkListHeader* list = LLCreate(gGenPool, kTextFrameHeadSize, kLLHandles);
    // Without this procedure the line starts of the frames would leak when the list frees them.
    if (list) LLSetFreeProc(list, FreeFrameItem);
    return list;
}

void DestroyTextFrameList(LinkListHeader* list) { LLDispose(list, true); }

// The result points into the handle, so it is good only until the frame is resized or moved, and
// it has no terminator. The expanded text lies directly behind the source, hence the offset by the
// source length. With no expansion the source is returned even when the displayed text is asked
// for.
const char16_t* GetTextFrameUnicodeText(TextFrameHandle frame, bool displayed, uint32_t* length) {
    uint32_t source = 0, expanded = 0;
    FrameLengths(frame, &source, &expanded);
    const char16_t* text = TextFrameSource(frame);
    if (displayed && expanded) {
        if (length) *length = expanded;
        return text + source;
    }
    if (length) *length = source;
    return text;
}

Handle GetTextFrameTextAsHandle(TextFrameHandle frame, uint32_t encoding, bool displayed,
                                bool withRoom) {
    const std::u16string text = FrameText(frame, displayed);
    std::string bytes;
    if (encoding == kEncodingUTF16LE) {
        bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        bytes.resize(GetCFStringByteSize(text, encoding));
        ExtractCFStringTo(text, bytes.data(), uint32_t(bytes.size()), encoding);
        // The buffer was sized before the conversion, so it is cut back to the characters really
        // written, without the terminator.
        bytes.resize(std::strlen(bytes.c_str()));
    }
    // The room is extra zeroed space at the end for expanding macros in place, and an empty text
    // gets none. Without room the bytes have no terminator, so a reader must go by the handle's
    // size.
    const uint32_t room = withRoom && !text.empty() ? kExpansionRoom : 0;
    Handle handle = AllocHandleClear(nullptr, uint32_t(bytes.size()) + room);
    if (handle && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

void GetTextFrameTextAsString(TextFrameHandle frame, bool displayed, int32_t size, char* out) {
    if (!out || size < 1) return;
    // The terminator is written first, so a null frame gives an empty string.
    out[0] = 0;
    if (frame) ExtractCFStringTo(FrameText(frame, displayed), out, uint32_t(size), kEncodingUTF8);
}

// The answer is the owner's serial and not a plain yes or no. For a frame owned by serial 7, a
// null symbol gives 7, the symbol with serial 7 gives 7, and one with serial 8 gives 0.
uint32_t IsTextFrameOwnedBySymbol(TextFrameHandle frame, const SymbolRecord* symbol) {
    const uint32_t owner = (*frame)->owner;
    if (!symbol) return owner;
    return owner == symbol->serial ? owner : 0;
}

// ---- Style, layout and bounds ----

void InstallStyleInFrame(TextFrameHandle frame, const txStyle* style, uint32_t mask,
                         TextStyleList* list) {
    // Shared styles must not be edited in place, since other frames would change with them. The
    // new style is put together in a scratch record: the frame's present style, or the default,
    // with the fields named by the mask laid over it.
    txStyle* scratch = GetScratchStyle();
    if (!scratch) return;
    if (const txStyle* base = (*frame)->style ? (*frame)->style : DefaultTextStyle())
        CopyTextStyle(base, scratch);
    else
        SetupDefaultStyle(scratch, kStyleUser);
    InstallStyleInStyle(style, scratch, mask);
    // The frame gets the list's own entry and not the scratch record, which is released below. If
    // the list cannot supply one, the frame keeps its old style.
    if (txStyle* installed = InstallStyleInList(scratch, list)) (*frame)->style = installed;
    ReleaseScratchStyle(scratch);
}

void ModifyTextFrameStyle(VXWindowRecordTag* window, TextFrameHandle frame, const txStyle* style,
                          uint32_t mask, TextStyleList* list) {
    InstallStyleInFrame(frame, style, mask, list);
    // The present line breaks are kept and only the measures are taken again, so a larger font
    // widens the frame and does not wrap it anew.
    CalcTextFrameBounds(window, frame, false, 0);
}

void CalcTextFrameLineBreaks(VXWindowRecordTag* window, TextFrameHandle frame, int32_t width) {
    VXGrafStateScope scope(WindowGrafState(window));
    if (!frame || !scope.state()) return;
    // The style has to be set before the text edit is made, because kTEStyleCurrent takes it from
    // the graphics state.
    if ((*frame)->style) VXSetTextStyle((*frame)->style);
    const std::u16string text = FrameText(frame, true);
    const auto length = uint32_t(text.size());
    // The layout is one unit wider than the width asked for. CreateTextFrameFromTE passes its
    // view's width less one, so a view 100 wide is laid out at 100 again and breaks as it did
    // while being edited.
    const LRect rect = {0, 0, kLayoutHeight, width + 1};
    VXTERecord* te = VXTENewUsingStyle(&rect, &rect, kTEStyleCurrent);
    if (!te) return;
    VXTESetTabWidth(0, kFrameTabWidth, te);
    if ((*frame)->flags & kFrameFlagRightAligned) te->just = kTEJustRight;
    if (!VXTESetText(text.data(), int32_t(length * 2), kEncodingUTF16LE, te)) {
        VXTEDispose(te);
        return;
    }
    // The edit turns every line feed that does not follow a carriage return into one and starts
    // the line after a CR LF at its LF: such a line starts one further, past the LF.
    const uint32_t count = std::min<uint32_t>(te->lineCount, UINT16_MAX);
    std::vector<uint32_t> starts(count + 1);
    const auto* teStarts = reinterpret_cast<const uint32_t*>(*te->lineStarts);
    const auto* teText = reinterpret_cast<const char16_t*>(*te->text);
    for (uint32_t i = 0; i < count; i++) {
        // The edit's text can differ in length from the frame's, so a start is held within both
        // before it is used as an index.
        uint32_t start = std::min({teStarts[i], length, te->length});
        // In A, CR, LF, B the edit starts the second line at index 2, the line feed, and the frame
        // stores 3. The first line is left out of this, so a text that begins with a line feed
        // keeps its start at 0.
        if (i > 0 && start < te->length && teText[start] == 10) start++;
        starts[i] = std::min(start, length);
    }
    // One entry more than there are lines closes the last line; LineRange relies on it.
    starts[count] = length;
    VXTEDispose(te);
    // The count is written only after the starts are stored, so the two still belong together when
    // this fails.
    if (!SetHandleContent((*frame)->lineStarts, starts.data(), uint32_t(starts.size() * 4))) return;
    (*frame)->lineCount = uint16_t(count);
}

void CalcTextFrameBounds(VXWindowRecordTag* window, TextFrameHandle frame, bool reBreak,
                         int32_t width) {
    if (!frame) return;
    VXGrafStateScope scope(WindowGrafState(window));
    // A frame read from a file carries its line starts but no bounds yet: with no width to keep,
    // its stored lines stand as they are.
    const Rect& b = (*frame)->bounds;
    // The bounds of such a frame are empty, so breaking it anew would wrap it at the minimum width
    // of 3 and tear its lines apart.
    const bool noWidthKnown = width < 0 && (*frame)->lineCount > 1 && b.right <= b.left;
    if (reBreak && !noWidthKnown) {
        if (width >= 0) {
            width = std::max(width, 3);
        } else if ((*frame)->lineCount > 1) {
            // The bounds hold a margin of 3 on each side of the text, so bounds 106 wide give back
            // a width of 100. Without this the frame would grow by 6 each time.
            width = std::max(b.right - b.left - 6, 3);
        } else if (SheetRecord* sheet = WindowToDrawing(window)) {
            // A frame of one line has no wrap width of its own to keep, so it may run up to the
            // right edge of the sheet.
            width = std::max(sheet->sheetBounds.right - b.left - 6, 3);
        } else {
            width = kFrameDefaultWrapWidth;
        }
        CalcTextFrameLineBreaks(window, frame, width);
    }
    // Measuring uses the style of the graphics state, so it is set here for the calls that skipped
    // the line breaking as well.
    txStyle* style = (*frame)->style;
    if (style) VXSetTextStyle(style);

    const std::u16string text = FrameText(frame, true);
    const bool right = (*frame)->flags & kFrameFlagRightAligned;
    int32_t widest = 0;
    uint32_t start = 0, end = 0;
    for (uint32_t line = 0; line < (*frame)->lineCount; line++) {
        if (!LineRange(frame, line, uint32_t(text.size()), &start, &end)) break;
        const uint32_t n = TrimmedCount(text, start, end);
        // Blank lines add no width, but they still count in the height, which is taken from the
        // line count.
        if (n == 0) continue;
        widest = std::max(widest, int32_t(VXMeasureTextLine(text.data() + start, int32_t(n),
                                                            kEncodingUTF16LE, kFrameTabWidth,
                                                            right ? kTextLineRightAligned : 0)));
    }
    int16_t lineHeight = 0, ascent = 0;
    VXTECalcStyleMetrics(style, &lineHeight, &ascent, nullptr);
    const Point at = (*frame)->position;
    // The position lies on the first base line, so the box starts one ascent above it. With an
    // ascent of 10, a line height of 12 and two lines it runs from -10 to 14, before the margin of
    // 2.
    const int32_t top = -ascent, bottom = top + int32_t((*frame)->lineCount) * lineHeight;
    // Right-aligned text extends to the left of its position. The box is built around (0,0), so
    // that a rotation turns it about the position, and is moved into place afterwards.
    const int32_t left = right ? -widest : 0;
    Rect r = {Clamp16(top - 2), Clamp16(left - 3), Clamp16(bottom + 2), Clamp16(left + widest + 3)};
    if (const int32_t rotation = (*frame)->flags & kFrameFlagRotation)
        VXTransformGrafRect(rotation, &r);
    const Rect before = (*frame)->bounds;
    (*frame)->bounds = {Clamp16(r.top + at.v), Clamp16(r.left + at.h), Clamp16(r.bottom + at.v),
                        Clamp16(r.right + at.h)};
    // The old and the new bounds are both passed on, as a frame that shrinks or moves also affects
    // the place it leaves.
    NoteSheetItemBounds(before, (*frame)->bounds);
}

// This is the corner where the text itself begins, and it travels round the box with the rotation:
// top left when upright, top right after one quarter turn. The inner variant lies 2 units inside
// the bounds.
void GetTextFrameAnchorPoint(TextFrameHandle frame, bool outer, Point* point) {
    Rect r = (*frame)->bounds;
    if (!outer) VXInsetRect(&r, 2, 2);
    switch ((*frame)->flags & kFrameFlagRotation) {
        case 0: *point = {r.top, r.left}; break;
        case 1: *point = {r.top, r.right}; break;
        case 2: *point = {r.bottom, r.right}; break;
        default: *point = {r.bottom, r.left}; break;
    }
}

// This is the corner opposite the anchor, where the text ends. Right and bottom edges already lie
// just outside the box, so left and top ones are moved out by one to match.
void GetTextFrameSizePoint(TextFrameHandle frame, Point* point) {
    const Rect& r = (*frame)->bounds;
    switch ((*frame)->flags & kFrameFlagRotation) {
        case 0: *point = {r.bottom, r.right}; break;
        case 1: *point = {r.bottom, int16_t(r.left - 1)}; break;
        case 2: *point = {int16_t(r.top - 1), int16_t(r.left - 1)}; break;
        default: *point = {int16_t(r.top - 1), r.right}; break;
    }
}

void OffsetTextFrame(TextFrameHandle frame, int16_t dh, int16_t dv) {
    (*frame)->position.h = int16_t((*frame)->position.h + dh);
    (*frame)->position.v = int16_t((*frame)->position.v + dv);
    // A shift changes neither breaks nor measures, so the bounds move along with the position and
    // need no new layout.
    VXOffsetRect(&(*frame)->bounds, dh, dv);
    if (dh || dv) NoteSheetItemPlaces();
}

void OffsetTextFrameList(LinkListHeader* list, int16_t dh, int16_t dv) {
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item))
        OffsetTextFrame(static_cast<TextFrameHandle>(item), dh, dv);
}

void TransformTextFrame(TextFrameHandle frame, VXWindowRecordTag* window, Point origin,
                        int32_t code) {
    if (!frame) return;
    code &= 7;
    // The lower two bits hold the turn: 5 becomes turn 1 and then mirror 4, 7 becomes turn 3 and
    // then mirror 4. The order matters, since the effect of the mirror on the flags depends on the
    // rotation reached by then.
    if (code == 5 || code == 7) {
        // A turn and a mirror: the turn first, then the mirror, so that the frame keeps both.
        TransformTextFrame(frame, window, origin, code & 3);
        TransformTextFrame(frame, window, origin, 4);
        return;
    }
    uint16_t flags = (*frame)->flags;
    const bool odd = flags & 1;
    // The letters themselves are not mirrored. Swapping the alignment lets the text cover the
    // mirrored place and stay readable. In a frame on its side the half turn bit flips as well, so
    // value 6 takes rotation 1 to rotation 3 and changes the alignment.
    if (code == 4) {
        flags ^= odd ? 6 : 4;
    } else if (code == 6) {
        // This is the mirror about the other axis, so upright and sideways frames change roles: an
        // upright frame gets the half turn and the new alignment.
        flags ^= odd ? 4 : 6;
    } else {
        const int32_t rotation = VXTransformTransformation(flags & kFrameFlagRotation, code) & 3;
        flags = uint16_t((flags & ~kFrameFlagRotation) | rotation);
    }
    (*frame)->flags = flags;
    // The position is moved so that the origin becomes (0,0), is transformed there and then moved
    // back. Unlike the flags, it can be handled alike for turns and mirrors.
    Point p = {int16_t((*frame)->position.v - origin.v), int16_t((*frame)->position.h - origin.h)};
    VXTransformPoints(code, &p, 1);
    (*frame)->position = {int16_t(p.v + origin.v), int16_t(p.h + origin.h)};
    CalcTextFrameBounds(window, frame, false, 0);
}

// ---- Macros, conversions and drawing ----

bool EvaluateTextFrameText(SheetRecord* sheet, TextFrameHandle frame, DataContextChain* chain) {
    // A true result means that the displayed text may have changed and its lines have to be broken
    // again, because this function touches neither line starts nor bounds.
    if (!sheet || !frame) return false;
    std::string source;
    {
        // The source is expanded afresh each time, not the earlier expansion, so repeated calls do
        // not build on each other.
        const std::u16string text = FrameText(frame, false);
        source.resize(GetCFStringByteSize(text, kEncodingUTF8));
        ExtractCFStringTo(text, source.data(), uint32_t(source.size()), kEncodingUTF8);
        source.resize(std::strlen(source.c_str()));
    }
    const auto sourceLength = int32_t(source.size());
    // A source of 20 bytes may grow to 532, and the buffer has one byte more for the terminator.
    // An empty source gets no room at all.
    const int32_t capacity = sourceLength ? sourceLength + kExpansionRoom : 0;
    std::vector<char> buffer(size_t(capacity) + 1, 0);
    std::memcpy(buffer.data(), source.data(), source.size());

    // A chain made here is also destroyed here, while the caller's chain stays with the caller.
    DataContextChain* own = chain ? nullptr : BuildSheetContextChain(sheet, nullptr);
    if (!chain) chain = own;
    SymbolRecord* symbol =
        (*frame)->owner ? RetrieveSerializedSymbol(sheet->symbolList, (*frame)->owner) : nullptr;
    // The owner's context goes on top of the chain for this one expansion and is popped again
    // below, so a chain that serves many frames comes back as it was.
    if (symbol && chain) BuildSymbolContextChain(chain, sheet, symbol, true);
    int32_t length = sourceLength;
    const bool found = chain && ExpandDataString(buffer.data(), &length, capacity, chain) != 0;
    if (symbol && chain) PopDataCtxChain(chain);
    if (own) DestroyDataCtxChain(own);
    // The length comes back from the expansion and is held to the buffer before it is used for
    // reading.
    length = std::clamp(length, 0, capacity);

    const uint32_t textLength = std::min((*frame)->textLength,
                                         (SizeOfHandle(AsHandle(frame)) - kTextFrameHeadSize) / 2);
    // Without macros the block is cut back to its source, which also removes an expansion left
    // from an earlier call.
    if (!found && length == sourceLength) {
        ResizeHandle(AsHandle(frame), kTextFrameHeadSize + textLength * 2);
        (*frame)->expandedLength = 0;
        return false;
    }
    std::u16string expanded;
    if (length > 0) DecodeTextLossy(buffer.data(), size_t(length), kEncodingUTF8, &expanded);
    // An expanded length of 0 would mean that the source is shown, so an expansion to nothing is
    // displayed as a question mark instead.
    if (expanded.empty()) expanded = u"?";
    // The limit is tested by subtraction, so the sum below cannot overflow. If the text is too
    // long or the block cannot grow, the frame falls back to showing its source.
    if (expanded.size() > kMaxFrameUnits - textLength ||
        !ResizeHandle(AsHandle(frame),
                      uint32_t(kTextFrameHeadSize + (textLength + expanded.size()) * 2))) {
        ResizeHandle(AsHandle(frame), kTextFrameHeadSize + textLength * 2);
        (*frame)->expandedLength = 0;
        return true;
    }
    // The expansion goes right behind the source, where GetTextFrameUnicodeText looks for it, and
    // its length is recorded after the copy.
    std::memcpy(TextFrameSource(frame) + textLength, expanded.data(), expanded.size() * 2);
    (*frame)->expandedLength = uint32_t(expanded.size());
    return true;
}

TextFrameHandle CreateTextFrameFromTE(VXTERecord* te, SheetRecord* sheet, TextFrameHandle replaced,
                                      TextStyleList* list) {
    if (!te) return nullptr;
    auto* window = static_cast<VXWindowRecordTag*>(VXTargetOfGrafState(te->window));
    if (window) {
        // The negative inset widens the area by one handle box on each side, so the handles drawn
        // round the edit are erased too. This comes before the test for empty text, since an edit
        // left empty also has to vanish from the window.
        const Point box = ModifierBoxSize(window);
        LRect view = te->viewRect;
        InsetRect32(&view, -box.h, -box.v);
        VXInvalTargetRect(window, &view);
    }
    // An edit without text leaves no frame, so null here need not mean a failure.
    if (te->length == 0 || !te->text) return nullptr;
    const std::u16string text(reinterpret_cast<const char16_t*>(*te->text), te->length);
    _LPNT anchor{};
    VXLTEGetAlignmentPoint(te, &anchor);
    TextFrameHandle frame =
        CreateTextFrame(text.data(), int32_t(text.size() * 2), kEncodingUTF16LE);
    if (!frame) return nullptr;
    Point position;
    Point32To16(&anchor, &position);
    (*frame)->position = position;
    // Font, size and face are taken from the edit; other fields come from the default style, as
    // the new frame has none yet.
    InstallStyleInFrame(frame, te->style, kStyleFont | kStyleSize | kStyleFace, list);
    if (te->just == kTEJustRight) (*frame)->flags |= kFrameFlagRightAligned;
    // The owner has to be set before the evaluation, which looks up the symbol by it to expand the
    // symbol's macros.
    if (replaced) (*frame)->owner = (*replaced)->owner;
    // The expansion comes before the layout, because lines are broken and measured on the
    // displayed text.
    if (sheet) EvaluateTextFrameText(sheet, frame, nullptr);
    CalcTextFrameBounds(window, frame, true, te->viewRect.right - te->viewRect.left - 1);
    if (window) VXInvalTargetRect(window, &(*frame)->bounds);
    return frame;
}

TextFrameHandle CreateTextFrameFromTextElement(const TextRecord* text, StringBlock block,
                                               TextStyleList* list, bool computeBounds,
                                               VXWindowRecordTag* window) {
    if (!text) return nullptr;
    char string[kTextStringSize];
    // The macros are kept as written and not expanded, so the frame can evaluate them later.
    GetTextRecordMacroString(text, block, string, sizeof string);
    TextFrameHandle frame = CreateTextFrame(string, -1, kEncodingUTF8);
    if (!frame) return nullptr;
    (*frame)->position = text->position;
    (*frame)->flags = uint16_t(text->flags & kFrameFlagsShared);
    // With a list, the frame gets an entry of that list. Without one it shares the element's own
    // style record, which then has to outlive the frame.
    if (list) InstallStyleInFrame(frame, text->style, kStyleFont | kStyleSize | kStyleFace, list);
    else (*frame)->style = text->style;
    // At this width text is in practice broken only at its own line ends. Without this step the
    // frame has no lines and draws nothing until its bounds are computed.
    if (computeBounds) CalcTextFrameBounds(window, frame, true, 32000);
    return frame;
}

bool ExtractTextFrameAttrName(TextFrameHandle frame, char* name, int32_t nameSize, bool* at) {
    constexpr size_t kReferenceUnits = 64;
    bool hidden = false;
    if (at) *at = false;
    if (!frame) {
        if (name && nameSize > 0) *name = 0;
        return false;
    }
    // Just the start of the source is looked at, which bounds the work for long texts. It must be
    // the source, since the expanded text no longer shows the reference.
    const std::u16string text = FrameText(frame, false).substr(0, kReferenceUnits);
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so 64 units need 192 bytes and one for the
    // terminator.
    char utf8[kReferenceUnits * 3 + 1];
    utf8[0] = 0;
    ExtractCFStringTo(text, utf8, sizeof utf8, kEncodingUTF8);
    const bool found = ParseAttrTextName(utf8, int32_t(sizeof utf8), name, nameSize, &hidden);
    // The flag is passed on only with a name that was found, so callers need not clear it
    // themselves.
    if (at) *at = found && hidden;
    return found;
}

void DrawTextFrame(TextFrameHandle frame, bool plainColor) {
    if (!frame || (*frame)->lineCount == 0) return;
    // Free frames get a colour of their own, while those owned by a symbol, or drawn with
    // plainColor, use colour 0.
    Set_Fore_Color(((*frame)->owner || plainColor) ? 0 : 2);
    txStyle* style = (*frame)->style;
    if (style) VXSetTextStyle(style);
    int16_t lineHeight = 0;
    VXTECalcStyleMetrics(style, &lineHeight, nullptr, nullptr);
    const int32_t rotation = (*frame)->flags & kFrameFlagRotation;
    // These are the steps from one line to the next for each rotation: down, left, up and right.
    // At rotation 1 and a line height of 12 the second line starts 12 units to the left of the
    // first.
    static constexpr int32_t kAdvanceV[4] = {1, 0, -1, 0}, kAdvanceH[4] = {0, -1, 0, 1};
    const bool right = (*frame)->flags & kFrameFlagRightAligned;
    const std::u16string text = FrameText(frame, true);
    _LPNT at = {(*frame)->position.v, (*frame)->position.h};
    uint32_t start = 0, end = 0;
    for (uint32_t line = 0; line < (*frame)->lineCount; line++) {
        // The stored line count can exceed the line starts really held, and drawing then ends
        // early.
        if (!LineRange(frame, line, uint32_t(text.size()), &start, &end)) break;
        if (const uint32_t n = TrimmedCount(text, start, end))
            VXDrawTextLine(&at, 0, text.data() + start, int32_t(n), kEncodingUTF16LE,
                           kFrameTabWidth, uint16_t(rotation * 90),
                           right ? kTextLineRightAligned : 0);
        // Blank lines are not drawn but still advance, so the lines below them keep the places
        // that CalcTextFrameBounds counted on.
        at.v += kAdvanceV[rotation] * lineHeight;
        at.h += kAdvanceH[rotation] * lineHeight;
    }
}

}  // namespace plexa
