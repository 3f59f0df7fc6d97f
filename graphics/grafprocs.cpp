// The standard, centre-line and null drawing procedures and the dispatchers.
//
// Standard set: without a current state every shape slot returns at once. A scaled state (flag
// 0x08) converts coordinates from document to window scale; strokes draw with the scaled pen
// (VXScaledPenSize), which is put back afterwards. Lines leave the pen at the unscaled end.
//
// Centre-line set: a stroke of pen w is moved so that it is centred on the path. With
// half = w >> 1, a frame keeps top and left and grows bottom and right by w when half is 0,
// else shrinks top and left by half and grows bottom and right by w - half; a fill always grows
// bottom and right by 1.
#include "graphics/grafprocs.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "foundation/geometry.h"
#include "graphics/grafport.h"
#include "graphics/render.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"

namespace plexa {

// VXStdLine reads it only after the recording and unscaled cases have returned, so it has no
// effect on either of them.
bool gDrawingCaretLine = false;

namespace {

// The initialiser is positional and must follow the field order of VXRendererOps. Several
// neighbours have the same signature (lineTo, lineToQD, pathLineTo), so swapping two would still
// compile. VXRectsDispatch also compares gOps with the address of this table.
constexpr VXRendererOps kRendererOps = {
    QZLineTo,         QZLineToQD,
    QZPathLineTo,     QZStrokeRectangleInsideFrame,
    QZFillRectangle,  QZStrokeRoundedRectangleInsideFrame,
    QZFillRoundedRectangle, QZStrokeEllipticArcInsideFrame,
    QZFillEllipticArc, QZFramePoly16,
    QZFillPoly16,     QZFramePath,
    QZFillPath,       QZDrawRectangle,
    QZDrawRoundedRectangle, QZDrawEllipse,
};

// Never null: VXSetRendererOps turns null into the default table, which is why the drawing code
// calls through it without a test.
const VXRendererOps* gOps = &kRendererOps;
// May be null, and so may each slot in it; every recording branch tests both before calling.
const VXDisplayListRecorder* gRecorder = nullptr;
VXPixelsDrawer gPixelsDrawer = nullptr;
// Zeroed until VXInitGraf runs; a null text slot is how the getters recognise a table that has not
// been filled yet.
VXGrafProcsRecord gStdProcs{};
VXGrafProcsRecord gNullProcs{};

// Points copied on the stack before a heap block is taken.
constexpr int32_t kPolyStackPoints = 64;
constexpr int32_t kCenterPolyStackPoints = 128;

VXGrafState* Current() { return VXGetCurrentGrafState(); }

bool Scaled(const VXGrafState* s) { return s->geometry.flags & kWindowFlagScaled; }

bool Recording(const VXGrafState* s) { return s->displayList != nullptr; }

// Draws a stroke with the state's scaled pen and puts the pen size back when it changed.
class ScaledPen {
public:
    // Dereferences the port, so the state must come from Drawable. When scaling leaves the size as
    // it was, port_ is cleared, which tells the destructor that there is nothing to put back.
    explicit ScaledPen(VXGrafState* s) : port_(s->port), old_(s->port->penSize) {
        const int32_t size = VXScaledPenSize(s, old_);
        if (size != old_) QZSetPenSize(port_, size);
        else port_ = nullptr;
    }
    ~ScaledPen() {
        if (port_) QZSetPenSize(port_, old_);
    }
    // A copy would put the old size back a second time, possibly after another stroke had set its
    // own.
    ScaledPen(const ScaledPen&) = delete;
    ScaledPen& operator=(const ScaledPen&) = delete;

private:
    QZPort* port_;
    int32_t old_;
};

// A state that can draw: current, with a port.
VXGrafState* Drawable() {
    // Callers may use s->port without a further test once this returns a state. The centre-line
    // and dispatch code below relies on the same guarantee.
    VXGrafState* s = Current();
    return s && s->port ? s : nullptr;
}

// The rectangle in window scale as the renderer's rectangle; false when it is empty.
bool ScaledXRect(VXGrafState* s, const LRect* r, XRect* out) {
    // Emptiness is judged on the unscaled rectangle and not again after scaling. When the result
    // is false, out is left untouched.
    if (EmptyRect32(r)) return false;
    // Scaling works in place, so it is done on a copy and the caller's rectangle stays in document
    // coordinates.
    LRect scaled = *r;
    if (Scaled(s)) LRectToNoEmptyScale(&s->geometry, &scaled);
    LRCTtoXRCT(&scaled, out);
    return true;
}

// Every verb other than 0 fills here, and only 2 selects the back colour. DrawLArc is stricter and
// rejects verbs outside 0 to 2.
void DrawLRect(VXGrafState* s, const LRect* r, int8_t verb) {
    XRect x{};
    if (!ScaledXRect(s, r, &x)) return;
    if (verb == 0) {
        // The pen must stay alive across the stroke call; its destructor restores the size at the
        // end of this block.
        ScaledPen pen(s);
        gOps->strokeRect(s->port, x);
    } else {
        gOps->fillRect(s->port, x, verb == 2);
    }
}

// Draws ovals as well as arcs: the oval procedures pass start 0 and arc 360.
void DrawLArc(VXGrafState* s, const LRect* r, int16_t start, int16_t arc, int8_t verb) {
    if (verb < 0 || verb > 2) return;
    XRect x{};
    if (!ScaledXRect(s, r, &x)) return;
    if (verb == 0) {
        ScaledPen pen(s);
        gOps->strokeArc(s->port, x, start, arc);
    } else {
        gOps->fillArc(s->port, x, start, arc, verb == 2);
    }
}

// Copies of point arrays: on the stack up to N points, else on the heap; empty when the heap
// block cannot be had.
template <class P, int32_t N>
class PointCopy {
public:
    // With N = 64, 64 points stay in local_ and 65 take a heap block. A count of 0 also selects
    // local_, so data() is then non-null although nothing was copied; VXLStdPoly depends on that.
    PointCopy(const P* points, int32_t count) {
        if (count <= N) {
            data_ = local_;
        } else {
            // The nothrow form yields null instead of throwing, so a failed allocation shows up as
            // a null data() that the caller has to test.
            heap_.reset(new (std::nothrow) P[size_t(count)]);
            data_ = heap_.get();
        }
        // With a count of 0 the source is not read, so it may be null.
        if (data_ && count > 0) std::copy(points, points + count, data_);
    }
    P* data() const { return data_; }

private:
    P local_[N];
    std::unique_ptr<P[]> heap_;
    // Points into this object's own local_ or at the block heap_ owns, so it is valid only while
    // the object lives and stays where it was built.
    P* data_ = nullptr;
};

}  // namespace

// ---- Tables ----

void VXSetStdGrafProcs(VXGrafProcsRecord* t) {
    if (!t) return;
    *t = {VXStdText,      VXStdLine,     VXStdRect,     VXStdOval,     VXStdRRect,
          VXStdAngleArc,  VXStdPoly,     VXStdPixels,   VXStdRoundLine, VXLStdText,
          VXLStdLine,     VXLStdRect,    VXLStdOval,    VXLStdAngleArc, VXLStdPoly,
          VXStdRenderRect, VXStdRenderEllipse};
}

// Starts from the standard set and replaces slots 1 to 6 only. Text, pixels, round lines, the
// 32-bit slots and the render slots keep their standard behaviour, so strokes through them are not
// centred.
void VXSetCenterGrafProcs(VXGrafProcsRecord* t) {
    if (!t) return;
    VXSetStdGrafProcs(t);
    t->line = VXCntrLine;
    t->rect = VXCntrRect;
    t->oval = VXCntrOval;
    t->rRect = VXCntrRRect;
    t->arc = VXCntrArc;
    t->poly = VXCntrPoly;
}

// Both text slots have the same type, so VXNullText serves for each.
void VXSetNullGrafProcs(VXGrafProcsRecord* t) {
    if (!t) return;
    *t = {VXNullText,      VXNullLine,    VXNullRect,    VXNullOval,      VXNullRRect,
          VXNullArc,       VXNullPoly,    VXNullPixels,  VXNullRoundLine, VXNullText,
          VXLNullLine,     VXLNullRect,   VXLNullOval,   VXLNullArc,      VXLNullPoly,
          VXNullRenderRect, VXNullRenderEllipse};
}

// Besides filling both tables, this registers the lookup of the current text style. The lookup
// asks for the current state at each call, so it follows a change of state, and it gives null when
// there is none.
void VXInitGraf() {
    VXSetStdGrafProcs(&gStdProcs);
    VXSetNullGrafProcs(&gNullProcs);
    SetCurrentTextStyleProc([]() -> txStyle* {
        const VXGrafState* s = VXGetCurrentGrafState();
        return s ? s->textStyle : nullptr;
    });
}

const VXGrafProcsRecord* VXGetStdGrafProcs() {
    // Fills the tables on first use if start-up has not done so. VXInitGraf fills both tables, so
    // one call serves this getter and the null one.
    if (!gStdProcs.text) VXInitGraf();
    return &gStdProcs;
}

const VXGrafProcsRecord* VXGetNullGrafProcs() {
    if (!gNullProcs.text) VXInitGraf();
    return &gNullProcs;
}

// The pointer is kept, not the contents, so the recorder must outlive its installation. A caller
// can pass the returned pointer back to restore the earlier one.
const VXDisplayListRecorder* VXSetDisplayListRecorder(const VXDisplayListRecorder* recorder) {
    const VXDisplayListRecorder* previous = gRecorder;
    gRecorder = recorder;
    return previous;
}

const VXDisplayListRecorder* VXGetDisplayListRecorder() { return gRecorder; }

VXPixelsDrawer VXSetPixelsDrawer(VXPixelsDrawer drawer) {
    VXPixelsDrawer previous = gPixelsDrawer;
    gPixelsDrawer = drawer;
    return previous;
}

const VXRendererOps* VXSetRendererOps(const VXRendererOps* ops) {
    const VXRendererOps* previous = gOps;
    // The previous table returned is therefore never null and can be handed straight back.
    gOps = ops ? ops : &kRendererOps;
    return previous;
}

const VXRendererOps& VXGetRendererOps() { return *gOps; }

// The table is indexed by verb: frame 0 gives 2 (stroke), paint 1 gives 1 (fill), erase 2 gives 5
// (0x04 back colour plus 0x01 fill), 3 gives 0, and 4 gives 3 (fill plus stroke).
uint32_t VXRenderCodeForVerb(int8_t verb) {
    static constexpr uint16_t kMap[5] = {2, 1, 5, 0, 3};
    return verb >= 0 && verb < 5 ? kMap[verb] : 0;
}

// ---- Standard procedures ----

void VXStdLine(int16_t h, int16_t v) {
    VXGrafState* s = Drawable();
    if (!s) return;
    // Recording is checked before any scaling, so the recorder receives document coordinates. The
    // two zeros stand for no width and not round; VXStdRoundLine passes its width and 1 instead.
    if (Recording(s)) {
        if (gRecorder && gRecorder->line) gRecorder->line(s, h, v, 0, 0);
        return;
    }
    if (!Scaled(s)) return gOps->lineToQD(s->port, h, v);
    if (gDrawingCaretLine) return VXLStdLine(h, v);
    // The start is the port's pen, read before anything moves it. _LPNT is vertical first, hence
    // {v, h}.
    _LPNT ends[2] = {s->port->pen, {v, h}};
    LPointsToScale(&s->geometry, ends, 2);
    // The renderer draws from the pen, so the pen has to stand on the scaled start first.
    QZMoveTo(s->port, ends[0].h, ends[0].v);
    {
        ScaledPen pen(s);
        gOps->lineToQD(s->port, ends[1].h, ends[1].v);
    }
    // Scaling always starts from a pen in document coordinates. With a plain doubling, a line to h
    // = 20 is drawn to 40; were the pen left there, the next line would start at 80 instead of 40.
    QZMoveTo(s->port, h, v);
}

void VXLStdLine(int32_t h, int32_t v) {
    // There is no recording test: the 32-bit line draws even while a capture is open. VXStdLine
    // comes here for a scaled caret line, and VXStdRoundLine when it is not recording.
    VXGrafState* s = Drawable();
    if (!s) return;
    QZPort* port = s->port;
    _LPNT ends[2] = {port->pen, {v, h}};
    if (Scaled(s)) LPointsToScale(&s->geometry, ends, 2);
    // In this mode the line goes to pathLineTo instead of being stroked, so the pen size is not
    // touched. Only the end point is sent, already scaled when the state is scaled, and the pen
    // still finishes at the document position.
    if (s->geometry.flags & kWindowFlagLinesBuildPath) {
        gOps->pathLineTo(port, ends[1].h, ends[1].v);
        QZMoveTo(port, h, v);
        return;
    }
    if (!Scaled(s)) return gOps->lineTo(port, h, v);
    QZMoveTo(port, ends[0].h, ends[0].v);
    {
        ScaledPen pen(s);
        gOps->lineTo(port, ends[1].h, ends[1].v);
    }
    QZMoveTo(port, h, v);
}

void VXStdRect(const Rect* r, int8_t verb) {
    VXGrafState* s = Drawable();
    // The null test comes before the recording branch, so a recorder is never handed a null
    // rectangle.
    if (!s || !r) return;
    if (Recording(s)) {
        if (gRecorder && gRecorder->rect) gRecorder->rect(s, r, verb);
        return;
    }
    LRect l{};
    // Rect16To32 returns the widened rectangle, so the 16-bit and 32-bit slots share one drawing
    // path from here on.
    DrawLRect(s, Rect16To32(r, &l), verb);
}

void VXLStdRect(const LRect* r, int8_t verb) {
    VXGrafState* s = Drawable();
    if (s && r) DrawLRect(s, r, verb);
}

void VXStdOval(const Rect* r, int8_t verb) {
    VXGrafState* s = Drawable();
    if (!s || !r) return;
    if (Recording(s)) {
        if (gRecorder && gRecorder->oval) gRecorder->oval(s, r, verb);
        return;
    }
    LRect l{};
    // An oval is the full 360 degree arc in its rectangle.
    DrawLArc(s, Rect16To32(r, &l), 0, 360, verb);
}

void VXLStdOval(const LRect* r, int8_t verb) {
    VXGrafState* s = Drawable();
    if (s && r) DrawLArc(s, r, 0, 360, verb);
}

void VXStdRRect(const Rect* r, int16_t cornerWidth, int16_t cornerHeight, int8_t verb) {
    VXGrafState* s = Drawable();
    if (!s || !r) return;
    if (Recording(s)) {
        if (gRecorder && gRecorder->rRect) gRecorder->rRect(s, r, cornerWidth, cornerHeight, verb);
        return;
    }
    LRect l{};
    Rect16To32(r, &l);
    // This procedure does not go through ScaledXRect because the corner has to be scaled too, so
    // it makes the empty test itself, before scaling.
    if (EmptyRect32(&l)) return;
    // Vertical first: corner.v holds the height, the value passed to the renderer below.
    _LPNT corner = {cornerHeight, cornerWidth};
    if (Scaled(s)) {
        LRectToNoEmptyScale(&s->geometry, &l);
        LPointsToScale(&s->geometry, &corner, 1);
    }
    XRect x{};
    LRCTtoXRCT(&l, &x);
    // The renderer takes the scaled corner height as the corner radius.
    if (verb == 0) {
        ScaledPen pen(s);
        gOps->strokeRoundRect(s->port, x, corner.v);
    } else {
        gOps->fillRoundRect(s->port, x, corner.v, verb == 2);
    }
}

void VXStdAngleArc(const Rect* r, int16_t start, int16_t arc, int8_t verb) {
    VXGrafState* s = Drawable();
    if (!s || !r) return;
    if (Recording(s)) {
        if (gRecorder && gRecorder->arc) gRecorder->arc(s, r, start, arc, verb);
        return;
    }
    LRect l{};
    DrawLArc(s, Rect16To32(r, &l), start, arc, verb);
}

void VXLStdAngleArc(const LRect* r, int16_t start, int16_t arc, int8_t verb) {
    VXGrafState* s = Drawable();
    if (s && r) DrawLArc(s, r, start, arc, verb);
}

void VXStdPoly(const Point* points, int16_t count, int8_t verb) {
    VXGrafState* s = Drawable();
    if (!s || !points) return;
    // The recorder is called before the count test, so it can receive a count below 1.
    if (Recording(s)) {
        if (gRecorder && gRecorder->poly) gRecorder->poly(s, points, count, verb);
        return;
    }
    if (count < 1) return;
    QZPort* port = s->port;
    // Taken from the caller's array before scaling, so that the pen ends on the last point in
    // document coordinates. Fills move the pen here as well, unlike in VXLStdPoly.
    const Point last = points[count - 1];
    if (Scaled(s)) {
        // PointsToScale writes in place, and the caller's points are const. If the copy cannot be
        // made, nothing is drawn and the pen stays put.
        PointCopy<Point, kPolyStackPoints> copy(points, count);
        if (!copy.data()) return;
        PointsToScale(&s->geometry, copy.data(), count);
        if (verb == 0) {
            ScaledPen pen(s);
            gOps->framePoly(port, copy.data(), count);
        } else {
            // Fills move by half of one scaled unit, so that they cover the pixels a frame of
            // the same points would.
            const int32_t unit = std::max(0, MulShift24(1, s->geometry.scaleV));
            // Dividing by 2.0 keeps the half: a unit of 1 gives an offset of 0.5, where integer
            // division would give 0.
            gOps->fillPoly(port, copy.data(), count, unit / 2.0, verb == 2);
        }
    } else if (verb == 0) {
        gOps->framePoly(port, points, count);
    } else {
        gOps->fillPoly(port, points, count, 0.0, verb == 2);
    }
    QZMoveTo(port, last.h, last.v);
}

void VXLStdPoly(const _LPNT* points, const int32_t* radii, uint16_t count, int8_t verb) {
    VXGrafState* s = Drawable();
    if (!s || !points || count == 0 || verb < 0 || verb > 2) return;
    QZPort* port = s->port;
    const _LPNT* pts = points;
    const int32_t* rad = radii;
    // Without scaling the count passed is 0, so nothing is copied and no heap block is taken; pts
    // keeps pointing at the caller's array.
    PointCopy<_LPNT, kPolyStackPoints> copy(points, Scaled(s) ? count : 0);
    PointCopy<int32_t, kPolyStackPoints> radiiCopy(radii, Scaled(s) && radii ? count : 0);
    if (Scaled(s)) {
        // A null radii leads to a copy of 0 elements, whose data() is not null, so this test fails
        // only when a heap block was refused. The shape is then dropped rather than drawn
        // unscaled.
        if (!copy.data() || !radiiCopy.data()) return;
        LPointsToScale(&s->geometry, copy.data(), count);
        pts = copy.data();
        if (radii) {
            LDimensionsToScale(&s->geometry, radiiCopy.data(), count, 0);
            rad = radiiCopy.data();
        }
    }
    if (verb == 0) {
        {
            ScaledPen pen(s);
            gOps->framePath(port, pts, rad, count);
        }
        // Uses the caller's points, not pts, which may be scaled. Only a frame moves the pen; a
        // fill leaves it alone.
        QZMoveTo(port, points[count - 1].h, points[count - 1].v);
    } else {
        gOps->fillPath(port, pts, rad, count, verb == 2);
    }
}

void VXStdPixels(VXPixels* pixels, const Rect* source, const Rect* dest, int16_t mode) {
    VXGrafState* s = Drawable();
    // source may be null and is passed on as it is. There is no recording branch, so the drawer is
    // called even while a capture is open.
    if (s && pixels && dest && gPixelsDrawer) gPixelsDrawer(s, pixels, source, dest, mode);
}

void VXStdRoundLine(int16_t h, int16_t v, uint8_t width) {
    VXGrafState* s = Drawable();
    if (!s) return;
    if (Recording(s)) {
        if (gRecorder && gRecorder->line) gRecorder->line(s, h, v, width, 1);
        return;
    }
    // The width is used only for recording; a drawn line takes the port's pen size like any other.
    VXLStdLine(h, v);
}

void VXStdRenderRect(const _LPNT* centre, const _LPNT* size, int32_t diameter, int16_t rotation,
                     int8_t verb) {
    VXGrafState* s = Drawable();
    const uint32_t code = VXRenderCodeForVerb(verb);
    if (!s || !centre || !size || code == 0) return;
    // The diameter is placed in both coordinates of a third point so that it can be scaled
    // together with the centre and size.
    _LPNT p[3] = {*centre, *size, {diameter, diameter}};
    if (Scaled(s)) LPointsToScale(&s->geometry, p, 3);
    // The far corner is built from the near one, not from the centre, so an odd size keeps its
    // full extent. Centre 100 and width 7 give x1 = 97 and x2 = 104; adding half the width to the
    // centre would give 103, one too few.
    const int32_t x1 = p[0].h - p[1].h / 2, y1 = p[0].v - p[1].v / 2;
    const int32_t x2 = x1 + p[1].h, y2 = y1 + p[1].v;
    const int32_t d = p[2].v;
    // Held by pointer because the pen is needed only for some codes but must last until the draw
    // call. Declared inside the if, it would restore the size before anything was drawn.
    std::unique_ptr<ScaledPen> pen;
    if (code == 2) pen = std::make_unique<ScaledPen>(s);
    // A diameter that scaling has brought down to 0 gives a plain rectangle.
    if (d < 1) gOps->drawRectangle(s->port, x1, y1, x2, y2, rotation, code);
    else gOps->drawRoundedRectangle(s->port, x1, y1, x2, y2, d, rotation, code);
}

void VXStdRenderEllipse(const _LPNT* centre, const _LPNT* size, int16_t start, int16_t arc,
                        int16_t rotation, int8_t verb) {
    VXGrafState* s = Drawable();
    const uint32_t code = VXRenderCodeForVerb(verb);
    if (!s || !centre || !size || code == 0) return;
    _LPNT p[2] = {*centre, *size};
    if (Scaled(s)) LPointsToScale(&s->geometry, p, 2);
    std::unique_ptr<ScaledPen> pen;
    if (code == 2) pen = std::make_unique<ScaledPen>(s);
    // The ellipse call takes centre and size, so no corners are worked out as in VXStdRenderRect.
    gOps->drawEllipse(s->port, p[0].h, p[0].v, p[1].h, p[1].v, start, arc, rotation, code);
}

// ---- Centre-line procedures ----

void CalcCenteredFrame(const Rect* r, Rect* out, int8_t verb) {
    if (!r || !out) return;
    *out = *r;
    VXGrafState* s = Drawable();
    if (!s) return;
    // A fill from 10 to 20 becomes 10 to 21, so it reaches the pixel at 20 that a centred pen of 1
    // would touch.
    if (verb != 0) {
        out->bottom = int16_t(out->bottom + 1);
        out->right = int16_t(out->right + 1);
        return;
    }
    // The pen size is in document units; scaling follows later in the standard procedure. The
    // stroke lies inside the frame, so with w = 3, half = 1, a span of 10 to 20 becomes 9 to 22:
    // the edges cover pixels 9 to 11 and 19 to 21, centred on 10 and 20.
    const int32_t w = s->port->penSize, half = w >> 1;
    out->top = int16_t(out->top - half);
    out->left = int16_t(out->left - half);
    out->bottom = int16_t(out->bottom + w - half);
    out->right = int16_t(out->right + w - half);
}

namespace {
int32_t HalfPen() {
    // Returns 0 without a drawable state too, so a non-zero result tells the caller that Current()
    // and its port are there.
    VXGrafState* s = Drawable();
    return s ? s->port->penSize >> 1 : 0;
}
}  // namespace

void VXCntrLine(int16_t h, int16_t v) {
    const int32_t half = HalfPen();
    if (half == 0) return VXStdLine(h, v);
    QZPort* port = Current()->port;
    // Start and end are shifted by the same amount, then the pen is moved back. With half = 2, a
    // line from (10, 10) to (30, 10) is drawn from (8, 8) to (28, 8) and the pen finishes at (30,
    // 10).
    QZMove(port, -half, -half);
    VXStdLine(int16_t(h - half), int16_t(v - half));
    QZMove(port, half, half);
}

void VXCntrRect(const Rect* r, int8_t verb) {
    Rect c{};
    // Without this test CalcCenteredFrame would return early and the zeroed rectangle would be
    // passed on as if it were a real one.
    if (!r) return;
    CalcCenteredFrame(r, &c, verb);
    VXStdRect(&c, verb);
}

void VXCntrOval(const Rect* r, int8_t verb) {
    Rect c{};
    if (!r) return;
    CalcCenteredFrame(r, &c, verb);
    VXStdOval(&c, verb);
}

void VXCntrRRect(const Rect* r, int16_t cornerWidth, int16_t cornerHeight, int8_t verb) {
    Rect c{};
    if (!r) return;
    CalcCenteredFrame(r, &c, verb);
    // Only the frame is adjusted; the corner sizes go through unchanged.
    VXStdRRect(&c, cornerWidth, cornerHeight, verb);
}

void VXCntrArc(const Rect* r, int16_t start, int16_t arc, int8_t verb) {
    Rect c{};
    if (!r) return;
    CalcCenteredFrame(r, &c, verb);
    VXStdAngleArc(&c, start, arc, verb);
}

void VXCntrPoly(const Point* points, int16_t count, int8_t verb) {
    const int32_t half = HalfPen();
    // Fills are not shifted or grown here, unlike those of rectangles and ovals. Null points and
    // counts below 1 also go to VXStdPoly, which makes its own checks.
    if (verb != 0 || half == 0 || !points || count < 1) return VXStdPoly(points, count, verb);
    PointCopy<Point, kCenterPolyStackPoints> copy(points, count);
    if (!copy.data()) return;
    // Shifts the copy up and left by half, as VXCntrLine does with its two ends.
    VXOffsetPoints(copy.data(), count, int16_t(-half), int16_t(-half));
    VXStdPoly(copy.data(), count, verb);
    QZMove(Current()->port, half, half);
}

// ---- Null procedures ----

void VXNullText(const void*, int32_t, uint32_t) {}
// The null line procedures do not move the pen either, so successive relative lines through the
// null table all start from the same position.
void VXNullLine(int16_t, int16_t) {}
void VXNullRect(const Rect*, int8_t) {}
void VXNullOval(const Rect*, int8_t) {}
void VXNullRRect(const Rect*, int16_t, int16_t, int8_t) {}
void VXNullArc(const Rect*, int16_t, int16_t, int8_t) {}
void VXNullPoly(const Point*, int16_t, int8_t) {}
void VXNullPixels(VXPixels*, const Rect*, const Rect*, int16_t) {}
void VXNullRoundLine(int16_t, int16_t, uint8_t) {}
void VXLNullLine(int32_t, int32_t) {}
void VXLNullRect(const LRect*, int8_t) {}
void VXLNullOval(const LRect*, int8_t) {}
void VXLNullArc(const LRect*, int16_t, int16_t, int8_t) {}
void VXLNullPoly(const _LPNT*, const int32_t*, uint16_t, int8_t) {}
void VXNullRenderRect(const _LPNT*, const _LPNT*, int32_t, int16_t, int8_t) {}
void VXNullRenderEllipse(const _LPNT*, const _LPNT*, int16_t, int16_t, int16_t, int8_t) {}

// ---- Dispatchers ----

namespace {
// The current state's table, or null without a current state.
const VXGrafProcsRecord* Procs() {
    // Needs a state but not a port, so dispatchers that read the pen test the port themselves. The
    // dispatchers call slots without a null test, so a table attached to a state must have the
    // slots it is used for filled in.
    VXGrafState* s = Current();
    if (!s) return nullptr;
    return s->grafProcs ? s->grafProcs : VXGetStdGrafProcs();
}
}  // namespace

void VXDrawTextWithEncoding(const void* text, int32_t count, uint32_t encoding) {
    if (const VXGrafProcsRecord* p = Procs()) p->text(text, count, encoding);
}

void VXLDrawTextWithEncoding(const void* text, int32_t count, uint32_t encoding) {
    if (const VXGrafProcsRecord* p = Procs()) p->lText(text, count, encoding);
}

void VXLineTo(int16_t h, int16_t v) {
    if (const VXGrafProcsRecord* p = Procs()) p->line(h, v);
}

void VXLine(int16_t dh, int16_t dv) {
    const VXGrafProcsRecord* p = Procs();
    if (!p || !Current()->port) return;
    const _LPNT pen = Current()->port->pen;
    // The 32-bit pen plus the offset is cut to 16 bits: a pen at 32760 moved by 10 gives 32770,
    // which becomes -32766.
    p->line(int16_t(uint16_t(pen.h + dh)), int16_t(uint16_t(pen.v + dv)));
}

void VXLLine(int32_t dh, int32_t dv) {
    const VXGrafProcsRecord* p = Procs();
    if (!p || !Current()->port) return;
    const _LPNT pen = Current()->port->pen;
    // Adding as unsigned makes an overflow wrap around; signed overflow would be undefined
    // behaviour.
    p->lLine(int32_t(uint32_t(pen.h) + uint32_t(dh)), int32_t(uint32_t(pen.v) + uint32_t(dv)));
}

void VXRoundLine(int16_t dh, int16_t dv, uint8_t width) {
    const VXGrafProcsRecord* p = Procs();
    if (!p || !Current()->port) return;
    const _LPNT pen = Current()->port->pen;
    p->roundLine(int16_t(uint16_t(pen.h + dh)), int16_t(uint16_t(pen.v + dv)), width);
}

void VXRectDispatch(const Rect* r, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->rect(r, verb);
}

void VXRectsDispatch(const Rect* rects, size_t count, int8_t verb) {
    const VXGrafProcsRecord* p = Procs();
    if (!p || !rects) return;
    // The test below looks at the rect slot alone, so a custom table that keeps VXStdRect there
    // still takes the joint fill. Another renderer table has no entry for many rectangles, so it
    // must be fed one at a time.
    VXGrafState* s = Drawable();
    // Through the standard table into the renderer, the rectangles are filled together; any
    // other table or renderer, and a recording, gets them one by one.
    if (verb < 1 || verb > 2 || p->rect != VXStdRect || !s || Recording(s) || gOps != &kRendererOps) {
        for (size_t i = 0; i < count; i++) p->rect(&rects[i], verb);
        return;
    }
    std::vector<XRect> scaled;
    scaled.reserve(count);
    for (size_t i = 0; i < count; i++) {
        LRect l{};
        XRect x{};
        // Empty rectangles drop out here, so three rectangles of which one is empty reach the
        // renderer as two.
        if (ScaledXRect(s, Rect16To32(&rects[i], &l), &x)) scaled.push_back(x);
    }
    QZFillRectangles(s->port, scaled.data(), scaled.size(), verb == 2);
}

void VXLRectDispatch(const LRect* r, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->lRect(r, verb);
}

void VXOvalDispatch(const Rect* r, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->oval(r, verb);
}

void VXRoundRectDispatch(const Rect* r, int16_t cornerWidth, int16_t cornerHeight, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->rRect(r, cornerWidth, cornerHeight, verb);
}

void VXArcDispatch(const Rect* r, int16_t start, int16_t arc, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->arc(r, start, arc, verb);
}

void VXPolyDispatch(const Point* points, int16_t count, int8_t verb) {
    if (const VXGrafProcsRecord* p = Procs()) p->poly(points, count, verb);
}

void VXLPolyDispatch(const _LPNT* points, const int32_t* radii, uint16_t count, int8_t verb) {
    // The standard procedure accepts null radii and passes null on to the renderer.
    if (const VXGrafProcsRecord* p = Procs()) p->lPoly(points, radii, count, verb);
}

void VXDrawPixels(VXPixels* pixels, const Rect* source, const Rect* dest, int16_t mode) {
    if (const VXGrafProcsRecord* p = Procs()) p->pixels(pixels, source, dest, mode);
}

void VXFrameRect(const Rect* r) { VXRectDispatch(r, 0); }
// Verb 2 fills with the back colour, whereas the two frame helpers use verb 0, which strokes with
// the pen.
void VXEraseRect(const Rect* r) { VXRectDispatch(r, 2); }
void VXFrameOval(const Rect* r) { VXOvalDispatch(r, 0); }

}  // namespace plexa
