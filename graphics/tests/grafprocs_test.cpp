// The drawing-procedure sets, pen scaling, the clip stack, the origin and the interface helpers.
// A recording table stands in for the renderer, so that each case shows the renderer calls that
// a drawing call turns into.
#include "graphics/grafprocs.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs_ui.h"
#include "graphics/regions.h"
#include "graphics/render.h"

namespace plexa {
namespace {

// The lambdas in kRecorder capture nothing, so they reach the log through this global. SetUp
// clears it and Take empties it, which keeps one case's calls out of the next.
std::vector<std::string> gLog;
// Off by default, so most expected strings carry no colour. A test that turns it on need not turn
// it off, because SetUp resets it.
bool gLogColours = false;

// The attribute makes the compiler check arguments against the format. It sits on a separate
// declaration because GCC does not accept it in this position on a definition.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    // Text past 255 characters is cut without notice, so long entries are built by appending
    // several short Fmt results instead of one large one.
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Pen(const QZPort* p) {
    std::string s = Fmt(" pen%d", p->penSize);
    // The brush number fills the top byte and the colour the lower three: brush 9 with rgb 0
    // prints as #09000000. The brush is widened to unsigned before the shift, so a large number
    // cannot run into a sign bit.
    if (gLogColours) s += Fmt(" #%08X", (uint32_t(p->fore.brush) << 24) | p->fore.rgb);
    return s;
}
// A background fill prints no colour even when gLogColours is on, which is why entries ending in
// "back" look the same in every test.
std::string Fill(const QZPort* p, bool back) {
    std::string s = back ? " back" : " fore";
    if (gLogColours && !back) s += Fmt(" #%08X", (uint32_t(p->fore.brush) << 24) | p->fore.rgb);
    return s;
}
// Prints the horizontal value first, although Rect and Point store the vertical one first. %g
// drops the decimals of whole numbers, so kRect logs as "10,10 20x10".
std::string R(const XRect& r) { return Fmt("%g,%g %gx%g", r.x, r.y, r.width, r.height); }

void Log(std::string s) { gLog.push_back(std::move(s)); }

// The recording renderer: each call is logged; calls that move the pen move it as the
// renderer does.
const VXRendererOps kRecorder = {
    [](QZPort* p, int32_t h, int32_t v) {
        // Logged before the pen moves, because the entry needs the old position as the start of
        // the line.
        Log(Fmt("line %d,%d-%d,%d", p->pen.h, p->pen.v, h, v) + Pen(p));
        // The pen stores v first, hence the swapped order. Without the move, a following line
        // would log the wrong start point.
        p->pen = {v, h};
    },
    [](QZPort* p, int32_t h, int32_t v) {
        Log(Fmt("lineQD %d,%d-%d,%d", p->pen.h, p->pen.v, h, v) + Pen(p));
        p->pen = {v, h};
    },
    [](QZPort*, int32_t h, int32_t v) { Log(Fmt("pathLine %d,%d", h, v)); },
    [](QZPort* p, const XRect& r) { Log("strokeRect " + R(r) + Pen(p)); },
    [](QZPort* p, const XRect& r, bool back) { Log("fillRect " + R(r) + Fill(p, back)); },
    [](QZPort* p, const XRect& r, double radius) {
        Log("strokeRRect " + R(r) + Fmt(" r%g", radius) + Pen(p));
    },
    [](QZPort* p, const XRect& r, double radius, bool back) {
        Log("fillRRect " + R(r) + Fmt(" r%g", radius) + Fill(p, back));
    },
    [](QZPort* p, const XRect& r, int32_t start, int32_t arc) {
        Log("strokeArc " + R(r) + Fmt(" %d+%d", start, arc) + Pen(p));
    },
    [](QZPort* p, const XRect& r, int32_t start, int32_t arc, bool back) {
        Log("fillArc " + R(r) + Fmt(" %d+%d", start, arc) + Fill(p, back));
    },
    [](QZPort* p, const Point* pts, int32_t n) {
        // Unlike the line and path entries, this one leaves the pen alone, so a pen position seen
        // after a framed polygon was set by the code under test.
        std::string s = "framePoly";
        for (int32_t i = 0; i < n; i++) s += Fmt(" %d,%d", pts[i].h, pts[i].v);
        Log(s + Pen(p));
    },
    [](QZPort* p, const Point* pts, int32_t n, double offset, bool back) {
        std::string s = "fillPoly";
        for (int32_t i = 0; i < n; i++) s += Fmt(" %d,%d", pts[i].h, pts[i].v);
        // The offset is logged because it varies with the zoom: the tests expect +0 at 100 % and
        // +1 at 200 %.
        Log(s + Fmt(" +%g", offset) + Fill(p, back));
    },
    [](QZPort* p, const _LPNT* pts, const int32_t* radii, uint32_t n) {
        std::string s = "framePath";
        for (uint32_t i = 0; i < n; i++) s += Fmt(" %d,%d", pts[i].h, pts[i].v);
        // Radii are optional. When given there is one per point, listed after all the points:
        // three points with 0, 5, 0 end in " r0 r5 r0".
        if (radii)
            for (uint32_t i = 0; i < n; i++) s += Fmt(" r%d", radii[i]);
        Log(s + Pen(p));
        // Leaves the pen on the last point in renderer coordinates, already scaled. The path must
        // have at least one point.
        p->pen = pts[n - 1];
    },
    [](QZPort* p, const _LPNT* pts, const int32_t*, uint32_t n, bool back) {
        std::string s = "fillPath";
        for (uint32_t i = 0; i < n; i++) s += Fmt(" %d,%d", pts[i].h, pts[i].v);
        Log(s + Fill(p, back));
    },
    [](QZPort* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rotation, uint32_t code) {
        Log(Fmt("rectangle %d,%d-%d,%d rot%d code%u", x1, y1, x2, y2, rotation, code) + Pen(p));
    },
    [](QZPort* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, int32_t rotation,
       uint32_t code) {
        Log(Fmt("roundedRectangle %d,%d-%d,%d d%d rot%d code%u", x1, y1, x2, y2, d, rotation, code) +
            Pen(p));
    },
    [](QZPort* p, int32_t h, int32_t v, int32_t w, int32_t hgt, int32_t start, int32_t arc,
       int32_t rotation, uint32_t code) {
        Log(Fmt("ellipse %d,%d %dx%d %d+%d rot%d code%u", h, v, w, hgt, start, arc, rotation, code) +
            Pen(p));
    },
};

// A current graphics state over a port without a context, drawing into the recorder.
class GrafFixture : public ::testing::Test {
protected:
    // The recorder and the state are installed last, once the port exists, and what they replace
    // is kept so that TearDown can put it back.
    void SetUp() override {
        VXInitGraf();
        state_.port = QZPortAlloc(nullptr);
        previousOps_ = VXSetRendererOps(&kRecorder);
        previous_ = VXSetCurrentGrafState(&state_);
        gLog.clear();
        gLogColours = false;
    }
    // Undoes SetUp in reverse: the state stops being current before its port is freed. The pointer
    // is then cleared because state_ is destroyed after TearDown and must not hold a freed port.
    void TearDown() override {
        VXSetCurrentGrafState(previous_);
        VXSetRendererOps(previousOps_);
        QZPortFree(state_.port);
        state_.port = nullptr;
    }
    void SetZoom(int32_t percent) {
        // The product is taken in 64 bits so that a large percentage cannot overflow before the
        // division. 100 gives exactly kFixed24One, and both axes get the same factor.
        SetWindowScaleFactors(&state_.geometry, int32_t(int64_t(kFixed24One) * percent / 100),
                              int32_t(int64_t(kFixed24One) * percent / 100));
    }
    // Hands over the calls logged so far and leaves the log empty, so each comparison covers just
    // the drawing since the previous Take. Calling it for its effect alone discards earlier
    // entries.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(gLog);
        return out;
    }

    VXGrafState state_;
    VXGrafState* previous_ = nullptr;
    const VXRendererOps* previousOps_ = nullptr;
};

using Strings = std::vector<std::string>;

// 20 wide and 10 high. The two sizes differ, so swapped axes show up in the log.
constexpr Rect kRect = {10, 10, 20, 30};  // top, left, bottom, right

// The current table (the render slots have no dispatcher).
const VXGrafProcsRecord* Procs() {
    // A state without its own table draws with the standard one. There must be a current state,
    // since the pointer is used unchecked.
    const VXGrafState* s = VXGetCurrentGrafState();
    return s->grafProcs ? s->grafProcs : VXGetStdGrafProcs();
}

// The name is used in failure traces. The drawing is kept as a closure so that the same call can
// be replayed under each procedure set.
struct Call {
    const char* name;
    std::function<void()> draw;
};

// The order matters: entry i is compared with expected[i] of each set below, so a new call needs a
// new expectation at the same index in every set. Verb 3 is tried per shape because it differs: a
// rectangle is filled in the foreground, while an oval or arc gives no call. The round line takes
// distances, so 10,0 from 5,5 ends at 15,5.
const Call kCalls[] = {
    {"line", [] { VXMoveTo(10, 10); VXLineTo(20, 30); }},
    {"frame rect", [] { VXRectDispatch(&kRect, 0); }},
    {"paint rect", [] { VXRectDispatch(&kRect, 1); }},
    {"erase rect", [] { VXRectDispatch(&kRect, 2); }},
    {"verb 3 rect", [] { VXRectDispatch(&kRect, 3); }},
    {"frame oval", [] { VXOvalDispatch(&kRect, 0); }},
    {"verb 3 oval", [] { VXOvalDispatch(&kRect, 3); }},
    {"frame round rect", [] { VXRoundRectDispatch(&kRect, 8, 6, 0); }},
    {"paint arc", [] { VXArcDispatch(&kRect, 45, 90, 1); }},
    {"verb 3 arc", [] { VXArcDispatch(&kRect, 45, 90, 3); }},
    {"frame poly",
     [] {
         // Points are written v first, so {10, 20} appears in the log as "20,10".
         const Point pts[] = {{10, 10}, {10, 20}, {20, 15}};
         VXPolyDispatch(pts, 3, 0);
     }},
    {"paint poly",
     [] {
         const Point pts[] = {{10, 10}, {10, 20}, {20, 15}};
         VXPolyDispatch(pts, 3, 1);
     }},
    {"round line", [] { VXMoveTo(5, 5); VXRoundLine(10, 0, 3); }},
    {"L frame rect",
     [] {
         // The top of 100000 does not fit in 16 bits, so the expected "5,100000 20x10" shows that
         // the value passes through the 32-bit slot whole.
         const LRect r = {100000, 5, 100010, 25};
         VXLRectDispatch(&r, 0);
     }},
    {"L poly with radii",
     [] {
         const _LPNT pts[] = {{0, 0}, {0, 40}, {30, 40}};
         const int32_t radii[] = {0, 5, 0};
         VXLPolyDispatch(pts, radii, 3, 0);
     }},
    {"render rect verb 3",
     [] {
         const _LPNT c = {50, 50}, size = {20, 31};
         Procs()->renderRect(&c, &size, 0, 0, 3);
     }},
    {"render rect verb 4 rounded",
     [] {
         // Centre and size are v first too. The width of 31 is odd: its half is cut to 15, giving
         // a left edge of 50 - 15 = 35 and a right edge of 35 + 31 = 66. The height of 20 gives 40
         // to 60.
         const _LPNT c = {50, 50}, size = {20, 31};
         Procs()->renderRect(&c, &size, 6, 450, 4);
     }},
    {"render ellipse frame",
     [] {
         const _LPNT c = {50, 50}, size = {20, 30};
         Procs()->renderEllipse(&c, &size, 0, 3600, 0, 0);
     }},
};

// Runs every entry of kCalls under each set. The centre-line set makes 16-bit rectangles one
// larger each way, 20x10 becoming 21x11. With pen 3, its frames, lines and framed polygons also
// start one up and left, and a framed rectangle grows to 23x13. Fills ignore the pen, and the
// 32-bit and render slots give the standard coordinates.
TEST_F(GrafFixture, EachProcedureSetTurnsDrawingCallsIntoRendererCalls) {
    VXGrafProcsRecord centre{}, null{};
    VXSetCenterGrafProcs(&centre);
    VXSetNullGrafProcs(&null);
    struct Set {
        const char* name;
        const VXGrafProcsRecord* procs;
        int32_t pen;
        std::vector<Strings> expected;  // one per call of kCalls
    };
    // Stands for a call that must reach the renderer with nothing. The null set expects this for
    // every entry, as its vector is filled with empty lists.
    const Strings none;
    const Set sets[] = {
        {"standard",
         VXGetStdGrafProcs(),
         1,
         {{"lineQD 10,10-20,30 pen1"},
          {"strokeRect 10,10 20x10 pen1"},
          {"fillRect 10,10 20x10 fore"},
          {"fillRect 10,10 20x10 back"},
          {"fillRect 10,10 20x10 fore"},
          {"strokeArc 10,10 20x10 0+360 pen1"},
          none,
          {"strokeRRect 10,10 20x10 r6 pen1"},
          {"fillArc 10,10 20x10 45+90 fore"},
          none,
          {"framePoly 10,10 20,10 15,20 pen1"},
          {"fillPoly 10,10 20,10 15,20 +0 fore"},
          {"line 5,5-15,5 pen1"},
          {"strokeRect 5,100000 20x10 pen1"},
          {"framePath 0,0 40,0 40,30 r0 r5 r0 pen1"},
          none,
          {"roundedRectangle 35,40-66,60 d6 rot450 code3 pen1"},
          {"ellipse 50,50 30x20 0+3600 rot0 code2 pen1"}}},
        {"centre-line pen 1",
         &centre,
         1,
         {{"lineQD 10,10-20,30 pen1"},
          {"strokeRect 10,10 21x11 pen1"},
          {"fillRect 10,10 21x11 fore"},
          {"fillRect 10,10 21x11 back"},
          {"fillRect 10,10 21x11 fore"},
          {"strokeArc 10,10 21x11 0+360 pen1"},
          none,
          {"strokeRRect 10,10 21x11 r6 pen1"},
          {"fillArc 10,10 21x11 45+90 fore"},
          none,
          {"framePoly 10,10 20,10 15,20 pen1"},
          {"fillPoly 10,10 20,10 15,20 +0 fore"},
          {"line 5,5-15,5 pen1"},
          {"strokeRect 5,100000 20x10 pen1"},
          {"framePath 0,0 40,0 40,30 r0 r5 r0 pen1"},
          none,
          {"roundedRectangle 35,40-66,60 d6 rot450 code3 pen1"},
          {"ellipse 50,50 30x20 0+3600 rot0 code2 pen1"}}},
        {"centre-line pen 3",
         &centre,
         3,
         {{"lineQD 9,9-19,29 pen3"},
          {"strokeRect 9,9 23x13 pen3"},
          {"fillRect 10,10 21x11 fore"},
          {"fillRect 10,10 21x11 back"},
          {"fillRect 10,10 21x11 fore"},
          {"strokeArc 9,9 23x13 0+360 pen3"},
          none,
          {"strokeRRect 9,9 23x13 r6 pen3"},
          {"fillArc 10,10 21x11 45+90 fore"},
          none,
          {"framePoly 9,9 19,9 14,19 pen3"},
          {"fillPoly 10,10 20,10 15,20 +0 fore"},
          {"line 5,5-15,5 pen3"},
          {"strokeRect 5,100000 20x10 pen3"},
          {"framePath 0,0 40,0 40,30 r0 r5 r0 pen3"},
          none,
          {"roundedRectangle 35,40-66,60 d6 rot450 code3 pen3"},
          {"ellipse 50,50 30x20 0+3600 rot0 code2 pen3"}}},
        {"null", &null, 1, std::vector<Strings>(std::size(kCalls))},
    };
    for (const Set& set : sets) {
        // Stops the test before the loop could index past a list that is too short.
        ASSERT_EQ(set.expected.size(), std::size(kCalls));
        state_.grafProcs = set.procs;
        VXSetPenWidth(set.pen);
        for (size_t i = 0; i < std::size(kCalls); i++) {
            SCOPED_TRACE(std::string(set.name) + ": " + kCalls[i].name);
            // Drops anything logged while changing table or pen, so the comparison covers this one
            // call.
            Take();
            kCalls[i].draw();
            EXPECT_EQ(Take(), set.expected[i]);
        }
    }
}

// The renderer is handed scaled or shifted coordinates and the recorder moves the pen there; the
// centre-line set with pen 3 ends the first line at 19,29 at 100 %. The caller must still read
// 20,30, in its own unscaled coordinates.
TEST_F(GrafFixture, LinesAndPolysLeaveThePenWhereTheCallerPutIt) {
    VXGrafProcsRecord centre{};
    VXSetCenterGrafProcs(&centre);
    // The cast gives both elements of the braced list the same type, which the range loop needs to
    // deduce it.
    for (const VXGrafProcsRecord* procs : {VXGetStdGrafProcs(), static_cast<const VXGrafProcsRecord*>(&centre)}) {
        state_.grafProcs = procs;
        for (int32_t zoom : {100, 300}) {
            SetZoom(zoom);
            VXSetPenWidth(3);
            VXMoveTo(1, 2);
            VXLineTo(20, 30);
            Point pen{};
            VXGetPenPosition(&pen);
            EXPECT_EQ(pen.h, 20);
            EXPECT_EQ(pen.v, 30);
            const Point pts[] = {{10, 10}, {10, 20}, {20, 15}};
            VXPolyDispatch(pts, 3, 0);
            // A framed polygon leaves the pen on its last point, {20, 15}, which is h 15 and v 20.
            VXGetPenPosition(&pen);
            EXPECT_EQ(pen.h, 15);
            EXPECT_EQ(pen.v, 20);
            EXPECT_EQ(VXGetPenWidth(), 3);
        }
    }
}

TEST_F(GrafFixture, PenScalesWithTheZoom) {
    struct Case {
        int32_t zoom;
        int32_t pens[4];  // drawn width of pens 0, 1, 2, 3
    };
    // A pen of at least 1 never shrinks to nothing: at 25 % pens 1, 2 and 3 would be 0.25, 0.5 and
    // 0.75 wide, and each is drawn as 1. Pen 0 stays 0 at every zoom.
    const Case cases[] = {{25, {0, 1, 1, 1}}, {100, {0, 1, 2, 3}}, {400, {0, 4, 8, 12}}};
    for (const Case& c : cases) {
        SetZoom(c.zoom);
        for (int32_t pen = 0; pen < 4; pen++) {
            SCOPED_TRACE(Fmt("zoom %d pen %d", c.zoom, pen));
            VXSetPenWidth(pen);
            VXFrameRect(&kRect);
            const Strings log = Take();
            // Pen 0 also makes exactly one renderer call; it is not skipped.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find(Fmt(" pen%d", c.pens[pen])), std::string::npos) << log[0];
            EXPECT_EQ(VXGetPenWidth(), pen);  // put back after the stroke
        }
    }
    // Scaling off, or a pane with a fixed axis: coordinates scale, the pen does not.
    SetZoom(400);
    VXSetPenWidth(2);
    // The setter returns the previous setting, so this expects true and the call that turns
    // scaling back on expects false.
    EXPECT_TRUE(VXSetPenWidthScalingEnabled(false));
    VXFrameRect(&kRect);
    EXPECT_EQ(Take(), Strings{"strokeRect 40,40 80x40 pen2"});
    EXPECT_FALSE(VXSetPenWidthScalingEnabled(true));
    // Pane 0 keeps the vertical axis fixed: top 10 and height 10 stay, while left 10 becomes 40.
    // Pen scaling is on again by now, so the unscaled pen 2 comes from the pane and not from the
    // switch.
    state_.geometry.pane = 0;
    VXFrameRect(&kRect);
    EXPECT_EQ(Take(), Strings{"strokeRect 40,10 77x10 pen2"});
}

// Rectangles dispatched as a list reach a renderer other than the real one each in turn, as
// dispatching each does, with every table and verb.
TEST_F(GrafFixture, RectangleListsReachOtherRenderersOneByOne) {
    // An ordinary rectangle, one of no height, one starting above zero and one turned over, with
    // its bottom and right before its top and left. At 150 % the top of -5 lands on -7.5, so
    // rounding is covered too.
    const Rect rects[] = {kRect, {10, 10, 10, 30}, {-5, 40, 12, 44}, {30, 30, 20, 20}};
    VXGrafProcsRecord centre{};
    VXSetCenterGrafProcs(&centre);
    for (const VXGrafProcsRecord* procs : {VXGetStdGrafProcs(), static_cast<const VXGrafProcsRecord*>(&centre)}) {
        state_.grafProcs = procs;
        for (int8_t verb = 0; verb <= 3; verb++) {
            for (const int32_t zoom : {100, 150}) {
                SCOPED_TRACE(testing::Message() << "verb " << int(verb) << " zoom " << zoom);
                SetZoom(zoom);
                Take();
                // Dispatching one at a time gives the reference, so no expected strings are needed
                // and the two routes are compared directly.
                for (const Rect& r : rects) VXRectDispatch(&r, verb);
                const Strings each = Take();
                VXRectsDispatch(rects, std::size(rects), verb);
                EXPECT_EQ(Take(), each);
            }
        }
    }
}

// At 200 % coordinates, corner sizes and the stroking pen double: radius 6 becomes 12, path radius
// 5 becomes 10 and pen 1 becomes 2. The empty rectangle leaves no entry between the polygon and
// the round rectangle.
TEST_F(GrafFixture, ScaledShapes) {
    SetZoom(200);
    VXSetPenWidth(1);
    VXMoveTo(10, 10);
    VXLineTo(20, 30);
    const Point pts[] = {{10, 10}, {10, 20}, {20, 15}};
    VXPolyDispatch(pts, 3, 1);
    const Rect empty = {10, 10, 10, 30};
    VXRectDispatch(&empty, 1);
    VXRoundRectDispatch(&kRect, 8, 6, 2);
    // The size is scaled before it is halved. Width 31 becomes 62, so the sides lie 31 from the
    // centre at 100, at 69 and 131; height 21 becomes 42, giving 79 and 121. The logged pen stays
    // 1 because this verb does not stroke.
    const _LPNT c = {50, 50}, size = {21, 31};
    Procs()->renderRect(&c, &size, 0, 0, 1);
    const _LPNT path[] = {{0, 0}, {0, 40}, {30, 40}};
    const int32_t radii[] = {0, 5, 0};
    VXLPolyDispatch(path, radii, 3, 0);
    EXPECT_EQ(Take(), (Strings{"lineQD 20,20-40,60 pen2", "fillPoly 20,20 40,20 30,40 +1 fore",
                               "fillRRect 20,20 40x20 r12 back",
                               "rectangle 69,79-131,121 rot0 code1 pen1",
                               "framePath 0,0 80,0 80,60 r0 r10 r0 pen2"}));
    // The recorder left the pen on the scaled end of the path, 80,60. Reading 40,30 shows that the
    // unscaled last point was put back.
    Point pen{};
    VXGetPenPosition(&pen);
    EXPECT_EQ(pen.h, 40);
    EXPECT_EQ(pen.v, 30);
}

// With pen 5 the centre-line set shifts each point by 2 up and left, so it needs coordinates other
// than the caller's. Both a short and a long polygon must come back unchanged.
TEST_F(GrafFixture, CentreLinePolyNeverWritesIntoTheCallersArray) {
    VXGrafProcsRecord centre{};
    VXSetCenterGrafProcs(&centre);
    state_.grafProcs = &centre;
    VXSetPenWidth(5);
    for (int16_t count : {int16_t(3), int16_t(200)}) {
        std::vector<Point> pts(static_cast<size_t>(count));
        for (int16_t i = 0; i < count; i++) pts[size_t(i)] = {int16_t(100 + i), int16_t(50 + i)};
        const std::vector<Point> before = pts;
        VXPolyDispatch(pts.data(), count, 0);
        const Strings log = Take();
        ASSERT_EQ(log.size(), 1u);
        // Searching backwards from position 0 tests for a prefix. The first point has v 100 and h
        // 50, which logs as 48,98 after the shift.
        EXPECT_EQ(log[0].rfind("framePoly 48,98 49,99", 0), 0u) << log[0];
        for (size_t i = 0; i < pts.size(); i++) {
            EXPECT_EQ(pts[i].h, before[i].h);
            EXPECT_EQ(pts[i].v, before[i].v);
        }
    }
}

TEST_F(GrafFixture, OpenCaptureRecordsTheShortSlotsAndDrawsTheOthers) {
    // Static because the recorder's lambdas capture nothing. It outlives the test body, hence the
    // clear, which matters when the test is repeated in one process.
    static Strings recorded;
    recorded.clear();
    static const VXDisplayListRecorder recorder = {
        [](VXGrafState*, const void*, int32_t count, uint32_t) { recorded.push_back(Fmt("text %d", count)); },
        [](VXGrafState*, int16_t h, int16_t v, uint8_t width, uint8_t round) {
            recorded.push_back(Fmt("line %d,%d w%d round%d", h, v, width, round));
        },
        [](VXGrafState*, const Rect*, int8_t verb) { recorded.push_back(Fmt("rect %d", verb)); },
        [](VXGrafState*, const Rect*, int8_t verb) { recorded.push_back(Fmt("oval %d", verb)); },
        [](VXGrafState*, const Rect*, int16_t w, int16_t h, int8_t verb) {
            recorded.push_back(Fmt("rrect %d,%d %d", w, h, verb));
        },
        [](VXGrafState*, const Rect*, int16_t s, int16_t a, int8_t verb) {
            recorded.push_back(Fmt("arc %d+%d %d", s, a, verb));
        },
        [](VXGrafState*, const Point*, int16_t n, int8_t verb) { recorded.push_back(Fmt("poly %d %d", n, verb)); },
    };
    const VXDisplayListRecorder* previous = VXSetDisplayListRecorder(&recorder);
    // Only the address is used, as a non-null mark that a capture is open. The recorder functions
    // here ignore the state they are given.
    int capture = 0;
    state_.displayList = &capture;
    VXDrawTextWithEncoding("abc", 3, 0);
    VXLineTo(4, 5);
    VXRectDispatch(&kRect, 1);
    VXOvalDispatch(&kRect, 0);
    VXRoundRectDispatch(&kRect, 4, 6, 0);
    VXArcDispatch(&kRect, 10, 20, 2);
    const Point pts[] = {{1, 1}, {2, 2}};
    VXPolyDispatch(pts, 2, 0);
    // Moving the pen records nothing of its own. Starting from 0,0 makes the distances 7,8 of the
    // round line equal to its end point.
    VXMoveTo(0, 0);
    VXRoundLine(7, 8, 3);
    const LRect l = {1, 2, 3, 4};
    VXLRectDispatch(&l, 1);  // 32-bit slots always draw
    // Cleared inside the body because the local it points at is gone before TearDown runs.
    state_.displayList = nullptr;
    VXSetDisplayListRecorder(previous);
    EXPECT_EQ(recorded, (Strings{"text 3", "line 4,5 w0 round0", "rect 1", "oval 0", "rrect 4,6 0",
                                 "arc 10+20 2", "poly 2 0", "line 7,8 w3 round1"}));
    // The 32-bit rectangle is the one drawing call that reached the renderer, so the recorded
    // calls were not drawn as well.
    EXPECT_EQ(Take(), Strings{"fillRect 2,1 2x2 fore"});
}

// Uses no fixture, since the point is to have no current state. Drawing calls must return quietly,
// and setters must answer with a default instead of a previous value: opacity 1.0, pen and
// clip-cap switches true, the clear and antialias modes false.
TEST(GrafState, WithoutACurrentStateNothingDrawsAndSettersGiveDefaults) {
    VXGrafState* previous = VXSetCurrentGrafState(nullptr);
    VXMoveTo(1, 1);
    VXLineTo(5, 5);
    VXFrameRect(&kRect);
    VXPenNormal();
    // Starts away from zero so that the checks below show the position being written, not left
    // untouched.
    Point pen{3, 3};
    VXGetPenPosition(&pen);
    EXPECT_EQ(pen.h, 0);
    EXPECT_EQ(pen.v, 0);
    EXPECT_EQ(VXGetPenWidth(), 0);
    EXPECT_TRUE(VXSetPenWidthScalingEnabled(false));
    EXPECT_TRUE(VXSetCapRound(false));
    EXPECT_EQ(VXSetOpacity(0.5), 1.0);
    EXPECT_FALSE(VXSetClearMode(true));
    EXPECT_FALSE(VXAntialiasGraphics(true));
    EXPECT_EQ(VXSetDrawMode(2), 0);
    EXPECT_EQ(VXGetTextMode(), 1);
    Rect out{};
    // With no state there is no pen or table to adjust for, so the frame comes back equal to the
    // input.
    CalcCenteredFrame(&kRect, &out, 0);
    EXPECT_TRUE(VXEqualRect(&out, &kRect));
    VXSetCurrentGrafState(previous);
}

TEST_F(GrafFixture, PenStateAndModes) {
    VXSetPenWidth(4);
    VXMoveTo(-7, 9);
    EXPECT_EQ(VXSetDrawMode(2), 0);
    // VXGetDrawMode still answers 0 after mode 2 is set. The mode itself is visible in the saved
    // pen state and in state_.drawMode.
    EXPECT_EQ(VXGetDrawMode(), 0);
    VXPenState saved{};
    VXGetPenState(&saved);
    EXPECT_EQ(saved.h, -7);
    EXPECT_EQ(saved.v, 9);
    EXPECT_EQ(saved.drawMode, 2);
    EXPECT_EQ(saved.penSize, 4);
    // Replaces pen size, dash and draw mode together: pen 1, dash 1 on and 2 off, mode 0.
    // VXPenNormal then removes the dash, and the saved state brings back size 4, mode 2 and the
    // position.
    VXPenRubberband();
    EXPECT_EQ(VXGetPenWidth(), 1);
    EXPECT_EQ(state_.port->dashOn, 1);
    EXPECT_EQ(state_.port->dashOff, 2);
    EXPECT_EQ(state_.drawMode, 0);
    VXPenNormal();
    EXPECT_EQ(state_.port->dashOn, 0);
    VXSetPenState(&saved);
    EXPECT_EQ(VXGetPenWidth(), 4);
    EXPECT_EQ(state_.drawMode, 2);
    EXPECT_EQ(state_.port->pen.h, -7);
    // Returns the previous rotation, so the second call reports the 90 set here.
    EXPECT_EQ(VXSetTextRotation(90), 0);
    EXPECT_EQ(VXSetTextRotation(0), 90);
}

TEST_F(GrafFixture, ClipStack) {
    QZPort* port = state_.port;
    // A pop without a push changes nothing.
    VXPopClip(&state_);
    EXPECT_EQ(port->clip, nullptr);

    // No clip is unbounded: the intersection is the other operand; popping gives no clip again.
    const LRect a = {10, 10, 50, 60};
    VXRgn* rgn = VXCreateRgn(&a);
    // Passing true saves the current clip before intersecting, so each such call needs one
    // VXPopClip to undo it.
    VXSectClipRgn(&state_, rgn, true);
    EXPECT_TRUE(EqualRect32(&port->clip->bounds, &a));
    const Rect b = {20, 0, 40, 30};
    VXSectClipRect(&state_, &b, true);
    // The overlap takes the larger top and left and the smaller bottom and right: top 20 and right
    // 30 come from b, and left 10 from a, since b starts at 0. Bottom 40 is b's.
    const LRect ab = {20, 10, 40, 30};
    EXPECT_TRUE(EqualRect32(&port->clip->bounds, &ab));
    VXPopClip(&state_);
    EXPECT_TRUE(EqualRect32(&port->clip->bounds, &a));
    VXPopClip(&state_);
    EXPECT_EQ(port->clip, nullptr);
    VXPopClip(&state_);
    EXPECT_EQ(port->clip, nullptr);

    // An empty clip stays empty across a push and a pop.
    const LRect nothing = {0, 0, 0, 0};
    VXRgn* empty = VXCreateRgn(&nothing);
    QZSetClipRgn(port, empty);
    VXSectClipRgn(&state_, rgn, true);
    EXPECT_TRUE(VXIsEmptyRgn(port->clip));
    VXPopClip(&state_);
    ASSERT_NE(port->clip, nullptr);
    EXPECT_TRUE(VXIsEmptyRgn(port->clip));

    // Items still pushed go with the state.
    VXPushClip(&state_);
    VXPushClip(&state_);
    VXDestroyRgn(rgn);
    VXDestroyRgn(empty);
}

// A clip given in drawing coordinates covers at every zoom what drawing that rectangle covers:
// scaled like a drawn rectangle in a scaled window, as given in one that is not.
TEST_F(GrafFixture, DrawingClipsScaleWithTheZoom) {
    // The uneven edges give fractions at several zooms, for example a right edge of 457 * 0.25 =
    // 114.25, and the negative top covers an origin above zero.
    const Rect area = {-8, 76, 345, 457};
    for (int32_t zoom : {25, 50, 100, 150, 200, 400, 800}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        VXSectDrawingClipRect(&state_, &area, true);
        ASSERT_NE(state_.port->clip, nullptr);
        LRect drawn = {area.top, area.left, area.bottom, area.right};
        // Skipped at 100 %, where the window counts as unscaled and the clip must equal the
        // rectangle as given.
        if (zoom != 100) LRectToNoEmptyScale(&state_.geometry, &drawn);
        EXPECT_TRUE(EqualRect32(&state_.port->clip->bounds, &drawn));
        // A check by plain arithmetic, independent of LRectToNoEmptyScale: at 200 % the clip must
        // reach at least 914, or the last columns of a drawing would be cut off.
        if (zoom >= 200) {
            EXPECT_GE(state_.port->clip->bounds.right, 457 * zoom / 100);
        }
        VXPopClip(&state_);
        EXPECT_EQ(state_.port->clip, nullptr);
    }
}

const XRect kPaneView = {40, 70, 200, 100};  // x (h), y (v), width, height
// Answers with the same view for any window and pane, so differences between the cases come from
// the origin code alone.
bool PaneView(const WindowGeometry*, int, XRect* out) {
    *out = kPaneView;
    return true;
}
Strings gTranslations;

// The translation is the view's corner minus the new origin: 40 - 100 = -60 and 70 - 200 = -130.
// An axis the pane cannot scroll keeps the view's value and moves by 0. The hook is still called
// when both are 0, but not for an off-screen window, which takes the origin as given.
TEST_F(GrafFixture, OriginKeepsWhatAPaneCannotScroll) {
    struct Case {
        uint8_t kind;
        int8_t pane;
        int32_t h, v;       // the port origin after VXSetOrigin(100, 200)
        const char* moved;  // TranslatePanelOrigin arguments, empty when not called
    };
    const Case cases[] = {
        {kWindowOnScreen, -1, 100, 200, "-60,-130"}, {kWindowOnScreen, 0, 100, 70, "-60,0"},
        {kWindowOnScreen, 1, 40, 200, "0,-130"},     {kWindowOnScreen, 2, 40, 70, "0,0"},
        {kWindowOffScreen, -1, 100, 200, ""},
    };
    const PaneBoundsHook previousBounds = GetPaneBoundsHook();
    SetPaneBoundsHook(PaneView);
    VXGrafHooks hooks;
    hooks.translatePanelOrigin = [](VXGrafState*, int32_t dh, int32_t dv) {
        gTranslations.push_back(Fmt("%d,%d", dh, dv));
    };
    VXSetGrafHooks(hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("kind %d pane %d", c.kind, c.pane));
        gTranslations.clear();
        state_.geometry.kind = c.kind;
        state_.geometry.pane = c.pane;
        // VXSetOrigin gets its state as an argument, so it must work with no current state and
        // leave none behind.
        VXSetCurrentGrafState(nullptr);
        VXSetOrigin(&state_, 100, 200);
        EXPECT_EQ(VXGetCurrentGrafState(), nullptr);
        EXPECT_EQ(state_.port->origin.h, c.h);
        EXPECT_EQ(state_.port->origin.v, c.v);
        // An empty string in the table means the hook must not run at all, which differs from a
        // call with "0,0".
        EXPECT_EQ(gTranslations, *c.moved ? Strings{c.moved} : Strings{});
        _LPNT origin{};
        VXGetOrigin(&state_, &origin);
        // On screen VXGetOrigin reports the view's corner, even where the port origin was moved to
        // 100,200. Off screen it reports the port origin.
        EXPECT_EQ(origin.h, c.kind == kWindowOnScreen ? 40 : 100);
        EXPECT_EQ(origin.v, c.kind == kWindowOnScreen ? 70 : 200);
    }
    VXSetGrafHooks(VXGrafHooks{});
    SetPaneBoundsHook(previousBounds);
}

TEST_F(GrafFixture, InterfaceHelpers) {
    gLogColours = true;  // brushes show as their number in the high byte
    VXSetPenWidth(3);
    QZSetColor(state_.port, 0x00123456, false);
    // The longer side sets the direction: 100 by 2 gives two horizontal lines at 20 and 21, and 2
    // by 60 gives two vertical ones at 10 and 11. Both are drawn with pen 1 despite the pen of 3
    // set above.
    VXDrawSeparator(10, 20, 110, 22, 0);
    VXDrawSeparator(10, 20, 12, 80, 0);
    const Rect r = {10, 20, 30, 60};
    VXDrawPrimaryFrame(&r, 0x00FF0000);
    EXPECT_EQ(Take(), (Strings{"lineQD 10,20-110,20 pen1 #09000000", "lineQD 10,21-110,21 pen1 #0B000000",
                               "lineQD 10,20-10,80 pen1 #09000000", "lineQD 11,20-11,80 pen1 #0B000000",
                               "fillRect 20,10 40x20 fore #00FF0000",
                               "strokeRect 20,10 41x21 pen1 #0B000000",
                               "strokeRect 19,9 41x21 pen1 #09000000"}));
    // Pen and colour are put back.
    EXPECT_EQ(VXGetPenWidth(), 3);
    EXPECT_EQ(VXGetForeColor(), 0x00123456u);

    VXDrawPopupArrowButton(&state_, &r, kPopupArrowDisabled);
    const Strings disabled = Take();
    // Calls 0 to 3 are the outline, 4 the inside, and 5 and 6 the arrow. The fixed count guards
    // the indexing below.
    ASSERT_EQ(disabled.size(), 7u);  // outline, inside, arrow painted and framed
    EXPECT_EQ(disabled[0], "lineQD 21,10-58,10 pen1 #09000000");
    // The inside is the button shrunk by 1 on each side, 40x20 becoming 38x18. The arrow repeats
    // its first point to close, and its tip lies at h 40, halfway between 20 and 60.
    EXPECT_EQ(disabled[4], "fillRect 21,11 38x18 fore #0A000000");
    EXPECT_EQ(disabled[5], "fillPoly 37,18 43,18 40,21 37,18 +0 fore #09000000");
    VXDrawPopupArrowButton(&state_, &r, kPopupArrowPressed);
    EXPECT_EQ(Take().size(), 11u);  // with the bevel

    // The erased area is the overlap of view and update, grown by 5 on each side: left 60 - 5 =
    // 55, top 50 - 5 = 45, right 200 + 5 and bottom 100 + 5, so 150x60. A null update erases the
    // whole view, grown the same way.
    const LRect view = {0, 0, 100, 200}, update = {50, 60, 300, 300};
    VXEraseUpdate(&state_, &view, &update);
    VXEraseUpdate(&state_, &view, nullptr);
    EXPECT_EQ(Take(), (Strings{"fillRect 55,45 150x60 back", "fillRect -5,-5 210x110 back"}));
}

// The well's bezel lies around the rectangle grown by 4: sunk on the top and left, lit on the
// bottom and right. A state without a drawing context draws nothing.
TEST_F(GrafFixture, GenericWell) {
    gLogColours = true;
    const Rect r = {10, 20, 30, 60};
    VXDrawGenericWell(&state_, &r, nullptr, 1);
    EXPECT_EQ(Take(), Strings{});
    // One grey byte per pixel. The context just has to exist for the well to be drawn; the calls
    // still go to the recorder, not into these pixels.
    std::vector<uint8_t> pixels(100 * 100, 0xFF);
    std::unique_ptr<DrawContext> context = DrawContext::ForPixels(pixels.data(), 100, 100, 100, DrawPixelFormat::kGrey8);
    ASSERT_TRUE(context);
    state_.port->context = context.get();
    QZSetColor(state_.port, 0x00123456, false);
    VXDrawGenericWell(&state_, &r, nullptr, 1);
    // Growing by 4 gives 16,6 to 64,34, whose last pixels are 63 and 33. The second ring lies one
    // pixel further in, from 17,7 to 62,32. Each side begins one pixel past the corner where the
    // previous one ended.
    EXPECT_EQ(Take(), (Strings{"lineQD 16,33-16,6 pen1 #09000000", "lineQD 16,6-63,6 pen1 #09000000",
                               "lineQD 63,7-63,33 pen1 #0B000000", "lineQD 63,33-17,33 pen1 #0B000000",
                               "lineQD 17,32-17,7 pen1 #08000000", "lineQD 17,7-62,7 pen1 #08000000",
                               "lineQD 62,8-62,32 pen1 #0A000000", "lineQD 62,32-18,32 pen1 #0A000000"}));
    EXPECT_EQ(VXGetForeColor(), 0x00123456u);
    // The port only borrows the context, which is freed when this body ends, while the port lives
    // until TearDown.
    state_.port->context = nullptr;
}

// The standard set wired to the real renderer: a frame at 200 % with pen 1 is 2 pixels wide.
struct Bitmap {
    // 40 by 40 grey pixels, one byte each, starting white so that drawing shows up as darker
    // values.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(40 * 40, 0xFF);
};
int32_t OffScreen(void*) { return kQZWindowOffScreen; }
// The window pointer is the Bitmap given to QZPortAlloc in DrawInto, which is what makes the cast
// valid.
bool Image(void* w, QZBitmap* out) {
    *out = {static_cast<Bitmap*>(w)->pixels.data(), 40, 40, 40, DrawPixelFormat::kGrey8};
    return true;
}

// Draws into the bitmap through the standard table and the real renderer, at a zoom.
void DrawInto(Bitmap* bitmap, int32_t percent, const std::function<void()>& draw) {
    VXInitGraf();
    QZWindowHooks hooks;
    hooks.kind = OffScreen;
    hooks.image = Image;
    QZSetWindowHooks(hooks);
    VXGrafState state;
    state.port = QZPortAlloc(bitmap);
    ASSERT_NE(QZInstallContext(state.port), nullptr);
    QZSetFocus(state.port, -1);
    SetWindowScaleFactors(&state.geometry, int32_t(int64_t(kFixed24One) * percent / 100),
                          int32_t(int64_t(kFixed24One) * percent / 100));
    VXGrafState* previous = VXSetCurrentGrafState(&state);
    draw();
    VXSetCurrentGrafState(previous);
    QZReleaseContext(state.port);
    QZPortFree(state.port);
}

TEST(GrafRender, StandardFrameAtZoomDrawsTheScaledPen) {
    Bitmap bitmap;
    DrawInto(&bitmap, 200, [] {
        const Rect r = {5, 5, 15, 15};
        VXFrameRect(&r);
    });
    // Row y starts at byte y * 40. The threshold accepts nearly black values as dark instead of
    // demanding exactly 0.
    auto dark = [&](int x, int y) { return bitmap.pixels[size_t(y * 40 + x)] < 64; };
    // The edges 5 and 15 scale to 10 and 30, and the 2-pixel pen lies inside them, in columns 10,
    // 11 and 28, 29. Columns 9, 12 and 30 must stay light. Row 20 is halfway down, so it crosses
    // the sides and not the top or bottom.
    for (int x : {9, 10, 11, 12, 29, 30}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(dark(x, 20), x == 10 || x == 11 || x == 28 || x == 29);
    }
}

// The standard table into the real renderer fills a list of rectangles at once: the pixels are
// those of filling each in turn, at whole and fractional zooms, with empty and turned-over ones.
TEST(GrafRender, RectangleListsFillAsEachInTurn) {
    // The first and fifth overlap, the second has no height, the fourth is turned over and the
    // last runs past the top and right of the bitmap. At 150 % odd edges fall on half pixels, 9
    // becoming 13.5.
    const Rect rects[] = {{2, 3, 9, 11}, {5, 5, 5, 20}, {12, 1, 19, 6}, {30, 30, 24, 22}, {7, 9, 16, 18}, {-4, 30, 3, 45}};
    for (const int32_t percent : {100, 150, 200}) {
        SCOPED_TRACE(percent);
        // Both start as equal white bitmaps, so any differing byte comes from the way the list was
        // filled.
        Bitmap pictures[2];
        DrawInto(&pictures[0], percent, [&] {
            for (const Rect& r : rects) VXRectDispatch(&r, 1);
        });
        DrawInto(&pictures[1], percent, [&] { VXRectsDispatch(rects, std::size(rects), 1); });
        EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
        EXPECT_NE(pictures[0].pixels, Bitmap().pixels);  // something was drawn
    }
}

}  // namespace
}  // namespace plexa
