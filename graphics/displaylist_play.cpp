// Walking display lists: the bounds check every walk starts with, the walker shared by playing
// and byte swapping, the play handlers (which call the current window's drawing procedures
// under an orientation and an offset) and the swap handlers (which turn a list of the other
// byte order into this machine's in place).
//
// A walk never trusts the list: DLCheckDisplayList steps through every record by its size
// class, reading counts and lengths in the list's order, and refuses a list whose records run
// past its size, that ends without an end record, or whose records are malformed (a font
// name without its NUL, a text shorter than its point or move, a polygon of more than 32767
// points, a class-6 opcode with no size rule). Only a whole list is walked, so handlers may
// read all of a record's payload.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/byteswap.h"
#include "foundation/geometry.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/capturecache.h"
#include "graphics/colors.h"
#include "graphics/displaylist.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/offscreen.h"
#include "graphics/render.h"
#include "graphics/textstyle.h"

namespace plexa {
namespace {

// Points are stored v first, then h, each as a 16-bit word, the order in which the recorder's
// Rec::point writes them. With swap set each word is read from the other byte order, and the bytes
// in the list stay as they are.
Point ReadPoint(const uint8_t* p, bool swap) {
    return {int16_t(GetNative16(p, swap)), int16_t(GetNative16(p + 2, swap))};
}

// Rounds up to the next even number in 64 bits, so a stored length of 0xFFFFFFFF becomes
// 0x100000000 and fails the size test instead of wrapping round to 0.
uint64_t Even(uint64_t n) { return (n + 1) & ~uint64_t(1); }

}  // namespace

// Gives the number of bytes after the two-byte record head, or -1 when the record is malformed or
// needs more than the available bytes. The low four bits of the opcode pick the size rule. Any
// count or length in the payload is read only after a test that its bytes are there, so this can
// run on unchecked bytes.
int32_t DLPayloadSize(uint8_t opcode, uint8_t parameter, const uint8_t* payload, uint32_t available,
                      bool swapped) {
    // The cap keeps each size that passes fits within int32_t, so a valid size cannot turn
    // negative and be mistaken for the -1 of a refusal.
    const uint64_t avail = std::min<uint64_t>(available, 0x7FFFFFF0);
    auto fits = [&](uint64_t n) { return n <= avail ? int32_t(n) : -1; };
    switch (opcode & 0x0F) {
        case 0x0: return fits(opcode & 0x80 ? 8 : 0);
        case 0x1:
        case 0x2: return fits(4);
        case 0x3:
            // A header needs six bytes: the mark word and the two words of the origin.
            // DLCheckDisplayList and DLParseHeader read them without another size test.
            if (opcode == 0x03 && parameter < 6) return -1;
            if (parameter > avail) return -1;
            // Play3 hands the payload on as a C string, so the NUL must lie inside the record. A
            // name record with parameter 0 is refused here too.
            if (opcode == 0x13 && !std::memchr(payload, 0, parameter)) return -1;
            return parameter;
        case 0x4: {
            if (avail < 2) return -1;
            const uint16_t count = GetNative16(payload, swapped);
            // Play4 passes the count on as int16_t, where anything above 32767 would turn
            // negative.
            if (opcode == 0x04 && count > 0x7FFF) return -1;
            return fits(2 + uint64_t(count) * 4);
        }
        case 0x5:
            // Bit 0x10 stores the top left corner in two bytes instead of four, bit 0x20 does the
            // same for the size, and opcodes with bit 0x80 carry two more words. Opcode 0x85 with
            // parameter 0x30 therefore has 2 + 2 + 4 = 8 bytes. DecodeRectangleOp has to follow
            // the same layout.
            return fits((parameter & 0x10 ? 2 : 4) + (parameter & 0x20 ? 2 : 4) +
                        (opcode & 0x80 ? 4 : 0));
        case 0x6: {
            uint64_t head = 0;
            uint32_t value = parameter;
            // A zero parameter means that the value did not fit the byte and follows as a word,
            // which makes every later field start two bytes further on.
            if (parameter == 0) {
                if (avail < 2) return -1;
                value = GetNative16(payload, swapped);
                head = 2;
            }
            if (opcode & 0x80) {
                // For these two opcodes the value counts the leading position bytes as well as the
                // text. Play6 subtracts 4 or 2 from it, which would go negative without this test.
                if ((opcode == 0x96 && value < 4) || (opcode == 0xA6 && value < 2)) return -1;
                // The pad byte is in the record size but not in the value: value 7 in a byte
                // parameter takes 8 payload bytes, while the text handler still sees 7.
                return fits(head + Even(value));
            }
            switch (opcode) {
                case 0x06:
                case 0x16:
                case 0x26: return fits(head);
                case 0x36: return fits(head + 2);
                case 0x46: return fits(head + 4);
                case 0x56:
                    if (avail < head + 2) return -1;
                    return fits(head + 2 + Even(GetNative16(payload + head, swapped)));
                case 0x66:
                    if (avail < head + 4) return -1;
                    return fits(head + 4 + Even(GetNative32(payload + head, swapped)));
                default: return -1;
            }
        }
        case 0x7: return 0;
        case 0x8: return fits(2);
        case 0x9: return fits(4);
        case 0xA: return fits(8);
        case 0xB: return fits(parameter);
        case 0xC: return fits(Even(parameter));
        case 0xD:
        case 0xE: {
            // Both classes start with a length word that does not count itself. Class 0xE pads its
            // data to an even size and class 0xD does not, so length 5 gives 8 bytes in the first
            // and 7 in the second.
            if (avail < 2) return -1;
            const uint16_t length = GetNative16(payload, swapped);
            return fits(2 + ((opcode & 0x0F) == 0xE ? Even(length) : length));
        }
        default: {  // 0xF
            if (avail < 4) return -1;
            return fits(4 + Even(GetNative32(payload, swapped)));
        }
    }
}

// A true whole does not mean that the list can be played. A list that starts with some other
// well-formed record, or with a header whose mark is unknown, also comes back whole, but with
// validHeader false. Callers therefore test both fields.
DLCheckResult DLCheckDisplayList(const uint8_t* bytes, uint32_t size) {
    DLCheckResult result{};
    if (!bytes) return result;
    bool swapped = false, first = true;
    uint32_t pos = 0;
    for (;;) {
        // Set before each test, so that every early return reports the offset of the record that
        // failed. It goes back to 0 once the list proves whole.
        result.badOffset = pos;
        // The subtraction cannot wrap, because pos never passes size: DLPayloadSize returns at
        // most the bytes left after the head.
        if (size - pos < 2) return result;
        const uint8_t opcode = bytes[pos], parameter = bytes[pos + 1];
        const int32_t n =
            DLPayloadSize(opcode, parameter, bytes + pos + 2, size - pos - 2, swapped);
        if (n < 0) return result;
        if (opcode == 0x03) {
            // The mark is read without swapping, since how it looks in this machine's order is
            // what tells the list's order. The header's own size comes from its parameter byte, so
            // it could be measured before the order was known.
            const uint16_t mark = GetNative16(bytes + pos + 2, false);
            if (mark != kDLMark && mark != kDLSwappedMark) break;  // the walk stops here
            // A later header may change the order again, and the records after it are measured in
            // the new one. The result keeps the order of the first header only.
            swapped = mark == kDLSwappedMark;
            if (first) result.validHeader = true, result.swapped = swapped;
        } else if (first || opcode == 0x00) {
            break;  // no header: the walk stops after the first record; or the end
        }
        first = false;
        pos += 2 + uint32_t(n);
    }
    result.whole = true;
    result.badOffset = 0;
    return result;
}

// Reads the rectangle at the start of a class-5 payload and returns the bytes it took, which is
// where the extra words of a rounded rectangle or an arc begin. Parameter 0x31 with bytes FE 05 0A
// 14 gives top -2, left 5, bottom 8, right 25 and returns 4. With swap and inPlace both set, the
// word fields are also turned round in the list; the byte forms have no order to change.
int32_t DecodeRectangleOp(uint8_t* payload, uint16_t parameter, bool swap, bool inPlace,
                          Rect* out) {
    Rect r{};
    int32_t n = 0;
    if (parameter & 0x10) {
        r.top = int8_t(payload[0]);
        r.left = int8_t(payload[1]);
        n = 2;
    } else {
        // The words are read before they are swapped in place. The other way round, GetNative16
        // would turn them a second time and yield wrong coordinates.
        r.top = int16_t(GetNative16(payload, swap));
        r.left = int16_t(GetNative16(payload + 2, swap));
        if (swap && inPlace) ByteSwapWordArray(payload, 4);
        n = 4;
    }
    if (parameter & 0x20) {
        // The size bytes are unsigned and relative to the corner, so a height of 200 stays 200.
        // The corner bytes above are signed.
        r.bottom = int16_t(r.top + payload[n]);
        r.right = int16_t(r.left + payload[n + 1]);
        n += 2;
    } else {
        r.bottom = int16_t(GetNative16(payload + n, swap));
        r.right = int16_t(GetNative16(payload + n + 2, swap));
        if (swap && inPlace) ByteSwapWordArray(payload + n, 4);
        n += 4;
    }
    if (out) *out = r;
    return n;
}

// Sets up the walk from a header record: byte order, offset and permission to go on. An unknown
// mark ends the walk and leaves the rest of the state as it was. The caller must have made sure of
// six payload bytes.
void DLParseHeader(uint8_t* payload, DLParseState* state, bool writeBack) {
    const uint16_t mark = GetNative16(payload, false);
    if (mark != kDLMark && mark != kDLSwappedMark) {
        state->continueWalk = false;
        return;
    }
    state->swapped = mark == kDLSwappedMark;
    // The origin is read while the payload is still in its stored order, so this has to come
    // before the swap in place on the next line.
    const Point origin = ReadPoint(payload + 2, state->swapped);
    // Six bytes cover the mark and the origin. state->swapped stays true after the swap, because
    // the records that follow are still in the other order.
    if (state->swapped && writeBack) ByteSwapWordArray(payload, 6);
    // The offset carries the recorded origin to the play point. With origin v 10, h 20 and play
    // point v 100, h 50 it is v 90, h 30, so without an orientation a stored (10, 20) lands on
    // (100, 50).
    state->offset = {int16_t(state->playPoint.v - origin.v),
                     int16_t(state->playPoint.h - origin.h)};
    state->validHeader = 1;
    state->continueWalk = true;
}

// Checks the whole list first and then steps through it, handing each payload to the handler for
// the opcode's low four bits. Returns 0 when the list is refused or a handler's result does not
// fit, otherwise the validHeader left by the header. A handler that stops the walk early by
// clearing continueWalk still gets that value, not an error.
int32_t VXParseDisplayListBytes(uint8_t* bytes, uint32_t size, const DLParseHandler handlers[16],
                                Point point, uint32_t flags, DLCommentProc commentProc,
                                void* refCon) {
    if (!bytes || !handlers) return 0;
    const DLCheckResult check = DLCheckDisplayList(bytes, size);
    if (!check.whole || !check.validHeader) return 0;
    // continueWalk starts out false, so the class-3 handler must call DLParseHeader for the walk
    // to get past the first record. A handler table without one ends there and returns 0.
    DLParseState st{};
    st.commentProc = commentProc;
    st.refCon = refCon;
    st.playPoint = point;
    st.offset = point;
    st.orientation = uint16_t(flags & kDLPlayOrientationMask);
    st.exactGeometry = flags & kDLPlayExactGeometry;
    st.trackPen = flags & kDLPlayTrackPen;
    st.textFace = flags & kDLPlayTextFace;
    uint32_t pos = 0;
    do {
        if (size - pos < 2) return 0;
        st.opcode = bytes[pos];
        st.parameter = bytes[pos + 1];
        uint8_t* payload = bytes + pos + 2;
        // Measured before the handler runs. The swap handlers reverse counts and lengths in place,
        // after which the size could no longer be read in the list's order; that is why they
        // return this stored size.
        st.payloadSize = DLPayloadSize(uint8_t(st.opcode), uint8_t(st.parameter), payload,
                                       size - pos - 2, st.swapped);
        if (st.payloadSize < 0) return 0;
        // From here st.parameter holds the full value of a class-6 record, whichever way it was
        // stored. Handlers need parameterWord to know that their data starts two bytes later.
        st.parameterWord = (st.opcode & 0x0F) == 6 && st.parameter == 0;
        if (st.parameterWord) st.parameter = GetNative16(payload, st.swapped);
        const DLParseHandler handler = handlers[st.opcode & 0x0F];
        const int32_t used = handler ? handler(payload, &st) : st.payloadSize;
        // A handler reports how far to advance, so its answer is held to the bytes that remain
        // before pos moves.
        if (used < 0 || uint32_t(used) > size - pos - 2) return 0;
        pos += 2 + uint32_t(used);
    } while (st.continueWalk);
    return st.validHeader;
}

namespace {

// Runs a walk over a handle, locked for its duration.
int32_t ParseHandle(DisplayList list, const DLParseHandler handlers[16], Point point,
                    uint32_t flags, DLCommentProc commentProc, void* refCon) {
    const uint32_t size = list ? SizeOfHandle(list) : 0;
    if (size < 2) return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(MemLock(list));
    if (!bytes) return 0;
    const int32_t result =
        VXParseDisplayListBytes(bytes, size, handlers, point, flags, commentProc, refCon);
    MemUnlock(list);
    return result;
}

// ---- Playing ----

const VXGrafProcsRecord* Procs() {
    const VXGrafState* s = VXGetCurrentGrafState();
    return s && s->grafProcs ? s->grafProcs : VXGetStdGrafProcs();
}

Point Add(Point a, Point b) { return {int16_t(a.v + b.v), int16_t(a.h + b.h)}; }

// A vector turned by the orientation.
Point Turn(const DLParseState* st, Point p) {
    if (st->orientation) VXTransformPoints(st->orientation, &p, 1);
    return p;
}

// A stored point on the window: turned, then offset.
Point Place(const DLParseState* st, Point p) { return Add(Turn(st, p), st->offset); }

// Where the pen-width compensation moves lines and polygons under the orientation.
Point CompensationShift(const DLParseState* st) {
    // The compensation is 1 minus the pen width, so width 3 gives c = -2. Orientation 1 then
    // shifts by (0, -2) in v, h order, 2 by (-2, -2) and 3 by (-2, 0); with bit 4 set, 4 gives (0,
    // -2), 5 gives (0, 0), 6 gives (-2, 0) and 7 gives (-2, -2).
    const int16_t c = st->penCompensation;
    const uint16_t o = st->orientation;
    const bool mirror = o & 4;
    switch (o & 3) {
        case 0: return {0, int16_t(mirror ? c : 0)};
        case 1: return {0, int16_t(mirror ? 0 : c)};
        case 2: return {c, int16_t(mirror ? 0 : c)};
        default: return {c, int16_t(mirror ? c : 0)};
    }
}

Point Pen() {
    Point p;
    VXGetPenPosition(&p);
    return p;
}

// VXMoveTo takes h first while Point holds v first, so going through this helper keeps the two
// from being mixed up.
void MoveTo(Point p) { VXMoveTo(p.h, p.v); }

// A line from the pen to the point, moved by the compensation; the pen ends at the point.
void PlayLine(const DLParseState* st, Point to) {
    const VXGrafProcsRecord* procs = Procs();
    if (st->penCompensation == 0) {
        if (procs->line) procs->line(to.h, to.v);
    } else {
        const Point shift = CompensationShift(st);
        VXMove(shift.h, shift.v);
        if (procs->line) procs->line(int16_t(to.h + shift.h), int16_t(to.v + shift.v));
        // Puts the pen back on the unshifted end. Otherwise the next relative record would start
        // from the shifted point and the shift would add up from line to line.
        MoveTo(to);
    }
    // Forces the pen to the end for drawing procedures that do not move it themselves; relative
    // records depend on it.
    if (st->trackPen) MoveTo(to);
}

void PlayRoundLine(const DLParseState* st, Point to, uint8_t width) {
    const VXGrafProcsRecord* procs = Procs();
    if (procs->roundLine) procs->roundLine(to.h, to.v, width);
    if (st->trackPen) MoveTo(to);
}

void PlayText(const DLParseState* st, const uint8_t* text, int32_t length) {
    const VXGrafProcsRecord* procs = Procs();
    // Text is drawn only in the unturned orientation; under any other one the record is passed
    // over, though Play6 still makes the pen move that comes with it.
    if (st->orientation == 0 && procs->text) procs->text(text, length, st->encoding);
}

int32_t Play0(uint8_t*, DLParseState* st) {
    switch (st->opcode) {
        case 0x00: st->continueWalk = false; break;
        case 0x10: VXSetDrawMode(uint8_t(st->parameter)); break;
        case 0x20: VXSetTextMode(st->parameter); break;
        // Parameter 1 means UTF-8, which the recorder writes straight after its header. Every
        // other value selects Mac Roman.
        case 0x30: st->encoding = st->parameter == 1 ? kEncodingUTF8 : kEncodingMacRoman; break;
        default: break;
    }
    return st->payloadSize;
}

int32_t Play1(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x01 || st->opcode == 0x11) {
        const VXGrafState* s = VXGetCurrentGrafState();
        // The last argument picks the background colour, so 0x01 sets the foreground and 0x11 the
        // background.
        if (s && s->port) QZSetColor(s->port, GetNative32(payload, st->swapped), st->opcode == 0x11);
    }
    return st->payloadSize;
}

int32_t Play2(uint8_t* payload, DLParseState* st) {
    const Point p = Place(st, ReadPoint(payload, st->swapped));
    switch (st->opcode) {
        case 0x02: MoveTo(p); break;
        case 0x12: PlayLine(st, p); break;
        case 0x22: PlayRoundLine(st, p, uint8_t(st->parameter)); break;
        default: break;
    }
    return st->payloadSize;
}

int32_t Play3(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x03) {
        // Playing passes writeBack as false and so leaves the list's bytes alone, which lets the
        // same list be played again.
        DLParseHeader(payload, st, false);
        // The pen starts where a stored (0, 0) lands when there is no orientation. That matches
        // the recorder, whose remembered pen starts at (0, 0) and whose first move may be relative
        // to it.
        if (st->continueWalk) MoveTo(st->offset);
    } else if (st->opcode == 0x13) {
        const VXGrafState* s = VXGetCurrentGrafState();
        if (s) SetStyleFont(s->textStyle, reinterpret_cast<const char*>(payload));
    }
    return st->payloadSize;
}

// Polygons are worked on in a copy (on the stack up to 64 points), never in the list.
int32_t Play4(uint8_t* payload, DLParseState* st) {
    if (st->opcode != 0x04) return st->payloadSize;
    const uint16_t count = GetNative16(payload, st->swapped);
    if (count == 0) return st->payloadSize;
    Point local[64];
    std::vector<Point> heap;
    Point* points = local;
    if (count > 64) {
        heap.resize(count);
        points = heap.data();
    }
    // The shift is added after turning and offsetting, because CompensationShift gives it in
    // window directions, not in those of the list.
    const Point shift = st->penCompensation ? CompensationShift(st) : Point{0, 0};
    for (uint32_t i = 0; i < count; ++i)
        points[i] = Add(Place(st, ReadPoint(payload + 2 + 4 * i, st->swapped)), shift);
    // Takes the shift off again, so that the tracked pen rests on the true last point, as PlayLine
    // does for lines.
    const Point last = Add(points[count - 1], {int16_t(-shift.v), int16_t(-shift.h)});
    const VXGrafProcsRecord* procs = Procs();
    if (procs->poly) procs->poly(points, int16_t(count), int8_t(st->parameter));
    if (st->trackPen) MoveTo(last);
    return st->payloadSize;
}

int32_t Play5(uint8_t* payload, DLParseState* st) {
    Rect r;
    const int32_t n = DecodeRectangleOp(payload, st->parameter, st->swapped, false, &r);
    const uint16_t o = st->orientation;
    // Exact geometry turns the two corners as plain points and builds the rectangle again from
    // them, since a turn can change which corner is top left. Without that flag
    // VXTransformGrafRect decides the result.
    if (o && st->exactGeometry) {
        Point corners[2] = {{r.top, r.left}, {r.bottom, r.right}};
        VXTransformPoints(o, corners, 2);
        VXPt2Rect(corners[0], corners[1], &r);
    } else if (o) {
        VXTransformGrafRect(o, &r);
    }
    // The offset comes after the turn, in the same order as Place, so that shapes and points of
    // one list stay aligned.
    VXOffsetRect(&r, st->offset.h, st->offset.v);
    // The high bits of the parameter describe how the rectangle is stored and must be masked off
    // before the verb reaches a drawing procedure.
    const int8_t verb = int8_t(st->parameter & 0x0F);
    const VXGrafProcsRecord* procs = Procs();
    switch (st->opcode) {
        case 0x05:
            if (procs->rect) procs->rect(&r, verb);
            break;
        case 0x15:
            if (procs->oval) procs->oval(&r, verb);
            break;
        case 0x85: {
            int16_t w = int16_t(GetNative16(payload + n, st->swapped));
            int16_t h = int16_t(GetNative16(payload + n + 2, st->swapped));
            if (o & 1) std::swap(w, h);  // a quarter turn turns the corners too
            if (procs->rRect) procs->rRect(&r, w, h, verb);
            break;
        }
        case 0x95: {
            int16_t start = int16_t(GetNative16(payload + n, st->swapped));
            const int16_t arc = int16_t(GetNative16(payload + n + 2, st->swapped));
            // Only the start angle is adjusted; the arc's extent goes to the drawing procedure as
            // stored.
            if (o) VXTransformArc(o, &start, arc);
            if (procs->arc) procs->arc(&r, start, arc, verb);
            break;
        }
        default: break;
    }
    return st->payloadSize;
}

// The comment of a class-6 record at data (after the parameter word); false when the record
// is no comment.
bool CommentOf(const DLParseState* st, uint8_t* data, uint8_t** out, int32_t* length) {
    switch (st->opcode) {
        case 0x26: *out = data, *length = 0; return true;
        case 0x36: *out = data, *length = 2; return true;
        case 0x46: *out = data, *length = 4; return true;
        // The length is read in st->swapped order, so Swap6 must call this before it turns the
        // length round.
        case 0x56: *out = data + 2, *length = GetNative16(data, st->swapped); return true;
        // The conversion stays positive, because DLPayloadSize has already refused lengths beyond
        // the int32_t range.
        case 0x66: *out = data + 4, *length = int32_t(GetNative32(data, st->swapped)); return true;
        default: return false;
    }
}

int32_t Play6(uint8_t* payload, DLParseState* st) {
    uint8_t* data = payload + (st->parameterWord ? 2 : 0);
    const uint16_t value = st->parameter;
    const VXGrafState* s = VXGetCurrentGrafState();
    uint8_t* comment;
    int32_t length;
    switch (st->opcode) {
        case 0x06:
            VXSetPenWidth(value);
            // Only turned play without exact geometry needs the shift. Width 1 gives 0 and so no
            // shift; width 3 gives -2. The value holds for later lines and polygons until the next
            // width record.
            st->penCompensation =
                st->orientation && !st->exactGeometry ? int16_t(1 - int32_t(value)) : 0;
            break;
        case 0x16:
            if (s) SetStyleSize(s->textStyle, value);
            break;
        case 0x86: PlayText(st, data, value); break;
        case 0x96:
            MoveTo(Place(st, ReadPoint(data, st->swapped)));
            PlayText(st, data + 4, value - 4);
            break;
        case 0xA6: {
            // This is a distance from the pen, stored as signed v and h bytes. It is turned but
            // not offset, since the pen already stands in window coordinates.
            const Point d = Turn(st, {int8_t(data[0]), int8_t(data[1])});
            VXMove(d.h, d.v);
            PlayText(st, data + 2, value - 2);
            break;
        }
        default:
            // A nonzero answer from the procedure ends the walk, which still counts as a success.
            // An empty comment is passed as a null pointer, and the procedure is told the list's
            // byte order because the data is handed over as stored.
            if (CommentOf(st, data, &comment, &length) && st->commentProc &&
                st->commentProc(int16_t(value), length ? comment : nullptr, length, st->swapped,
                                st->refCon))
                st->continueWalk = false;
            break;
    }
    return st->payloadSize;
}

int32_t Play8(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x28) {
        const VXGrafState* s = VXGetCurrentGrafState();
        // The face record is obeyed only when the caller asked for it with kDLPlayTextFace;
        // otherwise the window's face stays as it was.
        if (st->textFace && s && st->payloadSize >= 2)
            SetStyleFace(s->textStyle, GetNative16(payload, st->swapped));
        return st->payloadSize;
    }
    const Point d = Turn(st, {int8_t(payload[0]), int8_t(payload[1])});
    switch (st->opcode) {
        case 0x08: VXMove(d.h, d.v); break;
        // The end is worked out from the window's actual pen, so this relies on every earlier
        // record having left the pen where the recorder believed it to be.
        case 0x18: PlayLine(st, Add(Pen(), d)); break;
        case 0x38: PlayRoundLine(st, Add(Pen(), d), uint8_t(st->parameter)); break;
        default: break;
    }
    return st->payloadSize;
}

int32_t Skip(uint8_t*, DLParseState* st) { return st->payloadSize; }

}  // namespace

// Indexed by the low four bits of the opcode. Classes without a play handler get Skip, which steps
// over them by their measured size.
const DLParseHandler kDLPlayHandlers[16] = {
    Play0, Play1, Play2, Play3, Play4, Play5, Play6, Skip,
    Play8, Skip,  Skip,  Skip,  Skip,  Skip,  Skip,  Skip,
};

namespace {

// ---- Byte swapping (the list is in the other order while these run) ----

int32_t Swap0(uint8_t*, DLParseState* st) {
    // The other class-0 records hold single bytes or nothing, so there is nothing to turn round.
    // The comment walk uses this handler as well, just to stop at the end record.
    if (st->opcode == 0x00) st->continueWalk = false;
    return st->payloadSize;
}

int32_t Swap1(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x01 || st->opcode == 0x11) ByteSwapLong(payload);
    return st->payloadSize;
}

int32_t Swap2(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x02 || st->opcode == 0x12 || st->opcode == 0x22)
        ByteSwapWordArray(payload, 4);
    return st->payloadSize;
}

int32_t Swap3(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x03) {
        DLParseHeader(payload, st, true);
        if (!st->swapped) st->continueWalk = false;  // a list in this order is left alone
    }
    return st->payloadSize;
}

int32_t Swap4(uint8_t* payload, DLParseState* st) {
    ByteSwapWordArray(payload, uint32_t(st->payloadSize));  // count and points are words
    return st->payloadSize;
}

int32_t Swap5(uint8_t* payload, DLParseState* st) {
    // The decoded rectangle is not wanted; the call is made for the swap in place and for n, which
    // locates the extra words of the 0x80 opcodes.
    const int32_t n = DecodeRectangleOp(payload, st->parameter, true, true, nullptr);
    if (st->opcode & 0x80) ByteSwapWordArray(payload + n, 4);
    return st->payloadSize;
}

int32_t Swap6(uint8_t* payload, DLParseState* st) {
    const bool word = st->parameterWord;
    if (word) ByteSwapWord(payload);
    uint8_t* data = payload + (word ? 2 : 0);
    if (st->opcode == 0x96) ByteSwapWordArray(data, 4);
    uint8_t* comment;
    int32_t length;
    // CommentOf has to run before the length is swapped below, as it reads it in the old order.
    // Empty comments have no data to turn, so the procedure is not called for them.
    if (st->opcode != 0x26 && CommentOf(st, data, &comment, &length)) {
        if (st->opcode == 0x56) ByteSwapWord(data);
        if (st->opcode == 0x66) ByteSwapLong(data);
        // The length is already converted but the comment's data is not, and the procedure gets
        // the chance to convert it. Its answer is ignored: stopping here would leave the list half
        // in each order.
        if (st->commentProc)
            st->commentProc(int16_t(st->parameter), length ? comment : nullptr, length, true,
                            st->refCon);
    }
    return st->payloadSize;
}

int32_t Swap8(uint8_t* payload, DLParseState* st) {
    if (st->opcode == 0x28) ByteSwapWord(payload);
    return st->payloadSize;
}

int32_t SwapLengthWord(uint8_t* payload, DLParseState* st) {
    // Only the length is turned; the data behind it stays as stored.
    ByteSwapWord(payload);
    return st->payloadSize;
}

int32_t SwapLengthLong(uint8_t* payload, DLParseState* st) {
    ByteSwapLong(payload);
    return st->payloadSize;
}

}  // namespace

const DLParseHandler kDLSwapHandlers[16] = {
    Swap0, Swap1, Swap2, Swap3, Swap4, Swap5,          Swap6,          Skip,
    Swap8, Skip, Skip,  Skip,  Skip,  SwapLengthWord, SwapLengthWord, SwapLengthLong,
};

int32_t VXParseDisplayList(DisplayList list, const DLParseHandler handlers[16], Point point,
                           uint32_t flags, DLCommentProc commentProc, void* refCon) {
    return ParseHandle(list, handlers, point, flags, commentProc, refCon);
}

namespace {

// Resets the window's state as the play flags allow, makes it current and runs the walk; the
// previous window is current again afterwards.
template <class Walk>
int32_t PlayInto(VXGrafState* window, uint32_t flags, Walk walk) {
    if (!window) return 0;
    // The window must be current before the resets, because calls such as VXSetPenWidth take no
    // window and act on the current one.
    VXGrafState* previous = VXSetCurrentGrafState(window);
    if (!(flags & kDLNoColors) && window->port) {
        QZSetColor(window->port, kVXDefaultBackColor, true);
        QZSetColor(window->port, kVXDefaultForeColor, false);
    }
    if (!(flags & kDLNoPattern)) VXSetStockPattern(1);
    // These resets must agree with the values VXCaptureDisplayListStream assumes at the start. The
    // recorder writes a state record only for a change from them, so a different default here
    // would play lists wrongly.
    if (!(flags & kDLNoPenWidth)) VXSetPenWidth(1);
    if (!(flags & kDLNoModes)) {
        VXSetDrawMode(0);
        VXSetTextMode(1);
    }
    if (!(flags & kDLNoTextStyle)) SetupDefaultStyle(window->textStyle, kStyleUser);
    const int32_t result = walk();
    VXSetCurrentGrafState(previous);
    return result;
}

}  // namespace

// ---- Kept lists ----
//
// A list played again and again (at every redraw of a window) is kept as the pixels its play laid
// down (capturecache.h) when its play depends on nothing but the list and the window: every
// setting reset by the play and no comment procedure. A draw mode other than the normal one
// lays nothing straight into the pixels, so such a list is never kept.

namespace {

constexpr size_t kKeptListsMost = 32768;
// Larger lists are played each time: a kept list holds a copy of its bytes.
constexpr uint32_t kKeptListMostBytes = 16384;
// Any flag outside this set, such as one that keeps the window's own colours, would make the
// result depend on state the key does not describe, so such calls are always played in full.
constexpr uint32_t kKeptPlayFlags = kDLPlayOrientationMask | kDLPlayExactGeometry | kDLPlayTextFace;

CaptureCache& KeptLists() {
    // Allocated once and never deleted, so the cache stays usable while other static objects are
    // being destroyed.
    static auto* cache = new CaptureCache(kKeptListsMost);
    return *cache;
}

}  // namespace

// Plays from kept pixels when it can and otherwise walks the list. The first eligible play is
// recorded on the side and kept under a key made from the window, the handle, the size and the
// flags; the list's bytes go to the lookup as well.
int32_t VXPlayDisplayList(VXGrafState* window, DisplayList list, Point point, uint32_t flags,
                          DLCommentProc commentProc, void* refCon) {
    const auto play = [&] {
        return PlayInto(window, flags, [&] {
            return ParseHandle(list, kDLPlayHandlers, point, flags, commentProc, refCon);
        });
    };
    _LPNT device{};
    uint32_t phase = 0;
    const uint32_t size = list ? SizeOfHandle(list) : 0;
    if (commentProc || (flags & ~kKeptPlayFlags) || size < 2 || size > kKeptListMostBytes || !*list ||
        !VXCapturePlace(window, point, &device, &phase))
        return play();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
    CaptureKey key;
    VXCaptureWindowWords(window, phase, key.words);
    // The handle goes in as the owner, which is what VXForgetKeptDisplayList drops by. It is set
    // after VXCaptureWindowWords so that filling the window words cannot overwrite it.
    key.words[CaptureKey::kOwnerWord] = reinterpret_cast<uintptr_t>(list);
    // Size and flags share one word: size 0x200 with flags 1 gives 0x0000020000000001.
    key.words[6] = uint64_t(size) << 32 | flags;
    CaptureCache& cache = KeptLists();
    if (const CapturedDrawing* kept = cache.Find(key, bytes, size)) {
        if (VXPlayKeptDrawing(window, point, device, *kept)) return 1;
        // An entry that cannot be laid down is not recorded again; the list is simply played.
        return play();
    }
    const DLCheckResult check = DLCheckDisplayList(bytes, size);
    // A list that the walk would refuse never starts a recording. It still goes through play,
    // which resets the window's state and returns 0.
    if (!check.whole || !check.validHeader || !VXBeginKeptDrawing(window)) return play();
    const int32_t result = play();
    CapturedDrawing kept;
    const KeptOutcome outcome = VXEndKeptDrawing(window, point, bytes, size, device, true, &kept);
    // A kNever outcome is stored too, so later calls find the entry and do not try to record
    // again. A kKept drawing is stored only when the play itself succeeded.
    if (outcome == KeptOutcome::kNever || (outcome == KeptOutcome::kKept && result == 1))
        cache.Keep(key, std::move(kept));
    return result;
}

void VXForgetKeptDisplayLists() { KeptLists().Clear(); }
void VXForgetKeptDisplayList(DisplayList list) {
    if (list) KeptLists().Drop(reinterpret_cast<uintptr_t>(list));
}
size_t VXKeptDisplayListCount() { return KeptLists().KeptCount(); }


int32_t VXPlayDisplayListBytes(VXGrafState* window, uint8_t* bytes, uint32_t size, Point point,
                               uint32_t flags, DLCommentProc commentProc, void* refCon) {
    return PlayInto(window, flags, [&] {
        return VXParseDisplayListBytes(bytes, size, kDLPlayHandlers, point, flags, commentProc,
                                       refCon);
    });
}

int32_t VXByteSwapDisplayListBytes(uint8_t* bytes, uint32_t size, DLCommentProc commentProc,
                                   void* refCon) {
    if (!bytes || size < 2) return 0;
    const DLCheckResult check = DLCheckDisplayList(bytes, size);
    // Nothing has been changed yet at this point, so a malformed list is refused with its bytes
    // intact and not left partly swapped.
    if (!check.whole || !check.validHeader) return 0;
    // A list already in this machine's order counts as success and is left alone, so calling twice
    // does not turn it back.
    if (!check.swapped) return 1;
    return VXParseDisplayListBytes(bytes, size, kDLSwapHandlers, Point{0, 0}, 0, commentProc,
                                   refCon);
}

int32_t VXByteSwapDisplayList(DisplayList list, DLCommentProc commentProc, void* refCon) {
    const uint32_t size = list ? SizeOfHandle(list) : 0;
    if (size < 2) return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(MemLock(list));
    if (!bytes) return 0;
    const int32_t result = VXByteSwapDisplayListBytes(bytes, size, commentProc, refCon);
    MemUnlock(list);
    return result;
}

namespace {

// ---- Walking comments only ----

int32_t Walk3(uint8_t* payload, DLParseState* st) {
    // The header must be parsed even though nothing is drawn: it gives the byte order for lengths
    // and lets the walk continue.
    if (st->opcode == 0x03) DLParseHeader(payload, st, false);
    return st->payloadSize;
}

int32_t Walk6(uint8_t* payload, DLParseState* st) {
    uint8_t* comment;
    int32_t length;
    if (CommentOf(st, payload + (st->parameterWord ? 2 : 0), &comment, &length) &&
        st->commentProc &&
        st->commentProc(int16_t(st->parameter), length ? comment : nullptr, length, st->swapped,
                        st->refCon))
        st->continueWalk = false;
    return st->payloadSize;
}

// Null entries make the walker step over a record by its size. No drawing procedure or window is
// touched, so this walk needs no current window.
const DLParseHandler kDLCommentHandlers[16] = {
    Swap0, nullptr, nullptr, Walk3,   nullptr, nullptr, Walk6,   nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

int32_t VXWalkDisplayListComments(uint8_t* bytes, uint32_t size, DLCommentProc commentProc,
                                  void* refCon) {
    return VXParseDisplayListBytes(bytes, size, kDLCommentHandlers, Point{0, 0}, 0, commentProc,
                                   refCon);
}

}  // namespace plexa
