// The QZ renderer: drawing ports, their state and its pushing into the platform context,
// clipping by regions, and the line, rectangle, path, polygon, ellipse, image and mask
// operations of the pixel model.
//
// Colours selected inside a saved context state are forgotten when that state is restored,
// so that the port never believes a colour is set that the context has dropped.
#include "graphics/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plexa {
namespace {

// Hooks are copied in by QZSetWindowHooks and tested for null before each call. With no kind hook,
// WindowKind gives -1 for a port that has an owner, so QZInstallContext returns null and drawing
// calls on that port find no context.
QZWindowHooks gHooks;
// A borrowed pointer: QZPortFree clears it when the current port is freed, so QZGetCurrentPort
// does not hand out a deleted port.
QZPort* gCurrentPort = nullptr;

constexpr float kDegreesToRadians = 0.017453292f;
// A full turn held at float precision, like the angles computed with kDegreesToRadians.
constexpr double kFullTurn = 6.2831854820251465;
// Additions since the region's last optimisation at which ApplyClipRgnToCtx asks for an optimised
// list. It is lower than the region's own kRgnOptimizeThreshold because every rectangle in the
// list is handed to the context.
constexpr uint32_t kClipOptimizeThreshold = 9;

// Bits of the code argument of the shape calls. They differ from the bits QZSelectColor takes (the
// background is 0x04 here and 0x01 there), so SelectForCode has to translate them.
constexpr uint32_t kCodeFill = 0x01, kCodeStroke = 0x02, kCodeBack = 0x04;
constexpr uint32_t kSelectBack = 0x01, kSelectStroke = 0x100, kSelectFill = 0x200;

// Maps the number kept in port->blendMode. QZSetDrawMode stores 3, 10, 11 or 0 there, and 0
// reaches the default case, normal blending.
DrawBlend BlendOf(uint32_t cgBlend) {
    switch (cgBlend) {
        case 3: return DrawBlend::kOverlay;
        case 10: return DrawBlend::kDifference;
        case 11: return DrawBlend::kExclusion;
        case 16: return DrawBlend::kClear;
        default: return DrawBlend::kNormal;
    }
}

// Brings value into 0 to turn - 1 for a positive turn. The C++ remainder takes the sign of the
// dividend, so -90 with turn 360 gives -90 and needs the added turn to become 270.
int32_t Normalize(int32_t value, int32_t turn) {
    const int32_t r = value % turn;
    return r < 0 ? r + turn : r;
}

// A rotation in tenths of a degree as radians.
double TenthsToRadians(int32_t tenths) {
    // The remainder is taken on the integer, before the conversion to float, so many full turns
    // cost no precision. The sign is kept: 450 becomes 45 degrees or about 0.785, and -450 the
    // negative of that.
    return double(float(tenths % 3600) / 10.0f * kDegreesToRadians);
}

// The second argument is the number of units in one degree: 1 for whole degrees, 10 for tenths.
// 900 with 10 is 90 degrees, about 1.571.
double AngleToRadians(int32_t value, int32_t tenthsPerDegree) {
    return double(float(value) / float(tenthsPerDegree) * kDegreesToRadians);
}

DrawRectF ToDraw(const XRect& r) { return {r.x, r.y, r.width, r.height}; }

DrawRectF RectOf(const Rect& r) { return ToDraw(XRectFromRect(r)); }

// Written as a negated test so that a NaN width or height counts as empty too.
bool EmptyX(const XRect& r) { return !(r.width > 0 && r.height > 0); }

// Equals half the pen size: pen 3 gives 1 + 0.5 = 1.5, pen 4 gives 2 + 0 = 2. A path moved inwards
// by this much has the outer edge of its stroke on the frame.
double InsetOf(const QZPort* port) { return port->halfPen + port->strokeOffset; }

// The rectangle a frame of the port's pen is stroked on so that it stays inside r.
XRect InsideFrame(const QZPort* port, const XRect& r) {
    // With pen 3, a frame from 0 to 10 becomes a path from 1.5 to 8.5 whose stroke covers 0 to 10
    // again. A pen larger than the frame gives a negative width or height, so a caller that needs
    // a real rectangle must test the result, not just r.
    const double inset = InsetOf(port);
    return {r.x + inset, r.y + inset, r.width - port->penSize, r.height - port->penSize};
}

void ApplyEnds(DrawContext* ctx, bool round) {
    ctx->SetLineCap(round ? DrawCap::kRound : DrawCap::kButt);
    ctx->SetLineJoin(round ? DrawJoin::kRound : DrawJoin::kMiter);
}

// Runs a stroke with square (round false) or round ends, then puts the port's setting back.
template <class F>
void WithEnds(QZPort* port, DrawContext* ctx, bool round, F&& draw) {
    // The port's roundCaps stays untouched throughout, since it is the record the context is put
    // back to. When the setting already matches, the context gets no extra calls.
    const bool change = bool(port->roundCaps) != round;
    if (change) ApplyEnds(ctx, round);
    draw();
    if (change) ApplyEnds(ctx, port->roundCaps);
}

// Counterpart of SaveState wherever a colour was selected in between. QZDrawImage and the path
// builders use a plain RestoreState because they select none.
void Restore(QZPort* port, DrawContext* ctx) {
    ctx->RestoreState();
    QZInvaidateSelectColors(port);
}

void SyncDash(const QZPort* port, DrawContext* ctx) {
    // A dash needs both lengths; when either is 0 the line becomes solid, whatever the phase.
    if (port->dashOn && port->dashOff) {
        const double lengths[2] = {double(port->dashOn), double(port->dashOff)};
        ctx->SetLineDash(port->dashPhase, lengths, 2);
    } else {
        ctx->SetLineDash(0, nullptr, 0);
    }
}

// Clear mode overrides the draw mode without losing it: blendMode keeps its value and takes effect
// again once clearMode is off.
void SyncBlend(const QZPort* port, DrawContext* ctx) {
    ctx->SetBlend(port->clearMode ? DrawBlend::kClear : BlendOf(port->blendMode));
}

// Must run after each change of penSize, as the stroke calls read these two derived values. An odd
// pen gets the half-pixel offset so that its edges fall on whole coordinates: pen 3 centred on
// 10.5 covers 9 to 12, while an even pen already does so on a whole coordinate.
void RecomputePen(QZPort* port) {
    port->halfPen = uint32_t(port->penSize) >> 1;
    port->strokeOffset = (port->penSize & 1) ? 0.5 : 0.0;
}

// A port without an owner is off-screen if it has pixels of its own; otherwise the window hook
// decides. -1 means no usable kind and makes QZInstallContext fail.
int32_t WindowKind(const QZPort* port) {
    if (!port->owner) return port->bitmap.pixels ? kQZWindowOffScreen : -1;
    return gHooks.kind ? gHooks.kind(port->owner) : -1;
}

// The context to draw with, or null when none is installed.
DrawContext* Ctx(QZPort* port) { return port ? GetRenderingContext(port) : nullptr; }

// A code with neither bit set would stroke here, so the callers reject such codes before they
// build a path.
void ModeDraw(DrawContext* ctx, uint32_t code) {
    const bool fill = code & kCodeFill, stroke = code & kCodeStroke;
    ctx->DrawPath(fill && stroke ? DrawPathMode::kFillStroke
                  : fill         ? DrawPathMode::kFill
                                 : DrawPathMode::kStroke);
}

// The background bit applies to the fill and the stroke alike: code 0x07 selects the background
// colour for both.
void SelectForCode(QZPort* port, uint32_t code) {
    const uint32_t back = (code & kCodeBack) ? kSelectBack : 0;
    if (code & kCodeFill) QZSelectColor(port, kSelectFill | back);
    if (code & kCodeStroke) QZSelectColor(port, kSelectStroke | back);
}

// Starts a new path through the points; count must be at least 1. radii[i] rounds the corner at
// point i, which takes the following point to give the direction of the arc, so the first and last
// points stay sharp. With four points and radii 5, 5, 5, 5 just points 1 and 2 are rounded.
void AddPointsPath(DrawContext* ctx, const _LPNT* points, const int32_t* radii, uint32_t count,
                   double offset) {
    ctx->BeginPath();
    ctx->MoveTo(points[0].h + offset, points[0].v + offset);
    for (uint32_t i = 1; i < count; i++) {
        const _LPNT& p = points[i];
        if (radii && i + 1 < count && radii[i] > 0) {
            const _LPNT& next = points[i + 1];
            ctx->AddArcToPoint(p.h + offset, p.v + offset, next.h + offset, next.v + offset, radii[i]);
        } else {
            ctx->LineTo(p.h + offset, p.v + offset);
        }
    }
}

}  // namespace

void QZSetWindowHooks(const QZWindowHooks& hooks) { gHooks = hooks; }
const QZWindowHooks& QZGetWindowHooks() { return gHooks; }
void QZSetCurrentPort(QZPort* port) { gCurrentPort = port; }
QZPort* QZGetCurrentPort() { return gCurrentPort; }

double QZRotationRadians(int32_t tenths) { return TenthsToRadians(tenths); }

// Returns null when memory runs out. The port starts value-initialised, with no context, no clip
// and no kind; drawing into it needs QZInstallContext first.
QZPort* QZPortAlloc(void* window) {
    auto* port = new (std::nothrow) QZPort{};
    if (!port) return nullptr;
    port->owner = window;
    port->installedKind = -1;
    QZSetDefaultGraphicsState(port, true);
    return port;
}

void QZPortFree(QZPort* port) {
    if (!port) return;
    if (gCurrentPort == port) gCurrentPort = nullptr;
    VXDestroyRgn(port->clip);
    delete port;
}

// Sets the port's fields first and then pushes them into the context together, if there is one.
// With withBack false the background colour keeps its current value. The clip is removed, so the
// whole focused area can be drawn in again.
void QZSetDefaultGraphicsState(QZPort* port, bool withBack) {
    if (!port) return;
    port->opacity = 1.0;
    port->flatness = 1.0;
    port->pen = {0, 0};
    port->penSize = 1;
    QZSetColor(port, kVXDefaultForeColor, false);
    if (withBack) QZSetColor(port, kVXDefaultBackColor, true);
    port->blendMode = 0;
    port->roundCaps = 1;
    port->antialias = 1;
    port->clearMode = 0;
    port->dashOn = port->dashOff = port->dashPhase = 0;
    port->pathOffset = 0;
    RecomputePen(port);
    VXDestroyRgn(port->clip);
    port->clip = nullptr;
    if (port->context) {
        QZSyncContextState(port);
        // The old clip is still in force in the context and can be lifted only by restoring the
        // saved state, hence the reset.
        if (port->focused) ApplyClipRgnToCtx(port, true);
    }
}

// Returns the context already installed, if there is one, so repeated calls are cheap and change
// nothing. On failure the port's context, kind and focus fields stay as they were, because they
// are written only after a context was obtained.
DrawContext* QZInstallContext(QZPort* port) {
    if (!port) return nullptr;
    if (port->context) return port->context;
    const int32_t kind = WindowKind(port);
    DrawContext* ctx = nullptr;
    if (kind == kQZWindowOffScreen) {
        // A copy, so that the hook can fill in the pixels of an owner's image without changing the
        // port's own bitmap description.
        QZBitmap bitmap = port->bitmap;
        if (port->owner && (!gHooks.image || !gHooks.image(port->owner, &bitmap))) return nullptr;
        port->ownContext = DrawContext::ForPixels(bitmap.pixels, bitmap.width, bitmap.height,
                                                  bitmap.rowBytes, bitmap.format);
        ctx = port->ownContext.get();
        if (!ctx) return nullptr;
        // This base state is popped by QZReleaseContext. The translation puts the port's origin at
        // the corner of the bitmap: with origin.h 10, drawing at h 10 lands in pixel column 0.
        ctx->SaveState();
        ctx->Translate(-port->origin.h, -port->origin.v);
    } else if (kind == kQZWindowOnScreen || kind == kQZWindowPrint) {
        // The window's context is borrowed: it goes into port->context but not into ownContext, so
        // releasing the port's context does not destroy it.
        ctx = gHooks.currentContext ? gHooks.currentContext(port->owner) : nullptr;
        if (!ctx) return nullptr;
        if (kind == kQZWindowOnScreen)
            VXRefreshBrushColors(gHooks.viewAppearance ? gHooks.viewAppearance(port->owner) : -1);
    } else {
        return nullptr;
    }
    port->context = ctx;
    port->installedKind = kind;
    port->focused = 0;
    // Colours remembered from an earlier context say nothing about the one just installed.
    QZInvaidateSelectColors(port);
    return ctx;
}

// Does nothing without an installed context, and releases an earlier focus first so that saved
// states do not pile up. On screen it saves two states: the outer one guards the pane's clip and
// translation, the inner one the port's clip region. Other kinds save just the inner one.
// QZReleaseFocus must pop exactly as many.
void QZSetFocus(QZPort* port, int32_t pane) {
    if (!port || !port->context) return;
    if (port->focused) QZReleaseFocus(port);
    DrawContext* ctx = port->context;
    if (port->installedKind == kQZWindowOnScreen) {
        ctx->SaveState();
        XRect bounds{};
        if (gHooks.paneBounds && gHooks.paneBounds(port->owner, pane, &bounds)) {
            // Points are stored vertical first, so bounds.y comes before bounds.x.
            port->origin = {int32_t(bounds.y), int32_t(bounds.x)};
            if (gHooks.setCurrentPane) gHooks.setCurrentPane(port->owner, pane);
            const _LPNT at = port->origin;
            // Chooses the axes that start at 0: both for pane 2, the horizontal one for pane 1,
            // the vertical one for pane 0. For another pane number the origin stays at the bounds.
            // With bounds at h 300 and pane 1, origin.h becomes 0 and the context moves by 300, so
            // h 0 is drawn at the pane's left edge.
            if (pane == 2) port->origin = {0, 0};
            else if (pane == 1) port->origin.h = 0;
            else if (pane == 0) port->origin.v = 0;
            // Has to come before the translation below, because bounds is given in the coordinates
            // that hold until then. Pane -2 goes without this clip.
            if (pane != -2) ctx->ClipToRect(ToDraw(bounds));
            // The context lies in the content's scrolled coordinates, where the pane starts at its
            // bounds; an axis the pane does not scroll starts at 0 there instead.
            if (at.h != port->origin.h || at.v != port->origin.v)
                ctx->Translate(at.h - port->origin.h, at.v - port->origin.v);
        }
    }
    // The state ApplyClipRgnToCtx returns to when the clip changes. It already contains the pane's
    // clip and translation, which therefore survive such a change.
    ctx->SaveState();
    // Remembers the origin that belongs to the state just saved, so that later QZSetOrigin moves
    // can be applied again after a restore.
    port->focusOrigin = port->origin;
    QZSyncContextState(port);
    ApplyClipRgnToCtx(port, false);
    port->focused = 1;
}

// Moves the context by the difference: going from origin.h 0 to 10 translates by -10, so h 10
// lands where h 0 was. Without a context the origin is just recorded, and QZInstallContext uses it
// for an off-screen port.
void QZSetOrigin(QZPort* port, int32_t h, int32_t v) {
    if (!port) return;
    if ((h != port->origin.h || v != port->origin.v) && port->context)
        port->context->Translate(port->origin.h - h, port->origin.v - v);
    port->origin = {v, h};
}

// Undoes QZSetFocus in reverse: the transparency layer opened inside the focus ends first, then
// the inner state is popped, then the outer one on screen. On a port without focus it only ends
// the layer.
void QZReleaseFocus(QZPort* port) {
    if (!port) return;
    QZLayerEnd(port);
    if (port->focused && port->context) {
        QZInvaidateSelectColors(port);
        port->context->RestoreState();
        if (port->installedKind == kQZWindowOnScreen) port->context->RestoreState();
    }
    port->focused = 0;
}

// The order matters: the states of the focus lie on top of the off-screen base state, and both
// must be popped while the context still exists. Only then is the pointer cleared and the port's
// own context destroyed.
void QZReleaseContext(QZPort* port) {
    if (!port) return;
    QZReleaseFocus(port);
    if (port->context && port->installedKind == kQZWindowOffScreen) port->context->RestoreState();
    port->context = nullptr;
    port->ownContext.reset();
    port->installedKind = -1;
}

// Pushes the port's line, blend, opacity, flatness and antialias settings; colours and clip are
// handled elsewhere. It also ends an open path, so a following QZPathLineTo does nothing. Without
// a context just the pen values and openPath are updated.
void QZSyncContextState(QZPort* port) {
    if (!port) return;
    RecomputePen(port);
    port->openPath = 0;
    DrawContext* ctx = port->context;
    if (!ctx) return;
    // Pen size 0 is drawn with width 1, while the port keeps 0 for its insets.
    ctx->SetLineWidth(port->penSize ? port->penSize : 1);
    ApplyEnds(ctx, port->roundCaps);
    SyncDash(port, ctx);
    SyncBlend(port, ctx);
    ctx->SetAlpha(port->opacity);
    ctx->SetFlatness(port->flatness == 0 ? 1.0 : port->flatness);
    ctx->SetAntialias(port->antialias);
}

DrawContext* GetRenderingContext(QZPort* port) {
    if (!port || !port->context) return nullptr;
    DrawContext* ctx = port->context;
    // layerState is 0 for no layer, 1 for one asked for and 2 for one begun. The layer begins with
    // the first drawing call that fetches the context, so one that is never drawn into costs
    // nothing. It begins under normal blending, and the port's own blend is set again for the
    // drawing inside.
    if (port->layerState == 1) {
        ctx->SetBlend(DrawBlend::kNormal);
        ctx->BeginTransparencyLayer();
        SyncBlend(port, ctx);
        port->layerState = 2;
    }
    return ctx;
}

// A layer that was asked for but not begun is simply forgotten. For a begun one, clear mode is
// switched off first, in the port as well as the context, so it does not apply as the layer ends
// and stays off afterwards.
void QZLayerEnd(QZPort* port) {
    if (!port) return;
    if (port->layerState == 2 && port->context) {
        if (port->clearMode) {
            port->clearMode = 0;
            SyncBlend(port, port->context);
        }
        port->context->EndTransparencyLayer();
        QZInvaidateSelectColors(port);
    }
    port->layerState = 0;
}

bool QZBeginCapture(QZPort* port) {
    // Refused while a layer is asked for or open, since its beginning and end could then fall on
    // different sides of the capture. After false, nothing is being recorded by this call.
    if (!port || !port->context || port->layerState != 0 || !port->context->CanPlayCaptures()) return false;
    port->context->BeginCapture();
    return true;
}

std::shared_ptr<const DrawCapture> QZEndCapture(QZPort* port) {
    if (!port || !port->context) return nullptr;
    return port->context->EndCapture();
}

bool QZPlayCapture(QZPort* port, const DrawCapture& capture, int32_t dh, int32_t dv) {
    // As with recording, a layer asked for or open refuses playback; false tells the caller that
    // nothing was played.
    if (!port || !port->context || port->layerState != 0) return false;
    return port->context->PlayCapture(capture, dh, dv);
}

// The settings are pushed again before the flush, which also ends an open path.
void QZFlush(QZPort* port) {
    if (!port) return;
    QZSyncContextState(port);
    if (port->context) port->context->Flush();
}

// Returns the earlier setting so that a caller can switch the mode for a few operations and put it
// back. QZLayerEnd may turn it off in between.
bool QZSetClearMode(QZPort* port, bool on) {
    if (!port) return false;
    const bool previous = port->clearMode;
    port->clearMode = on;
    if (port->context) SyncBlend(port, port->context);
    return previous;
}

bool QZSetAntialias(QZPort* port, bool on) {
    if (!port) return false;
    const bool previous = port->antialias;
    port->antialias = on;
    if (port->context) port->context->SetAntialias(on);
    return previous;
}

// The value is passed on as given, without limiting it to a range. A null port reports 1.0, the
// default opacity.
double QZSetOpacity(QZPort* port, double opacity) {
    if (!port) return 1.0;
    const double previous = port->opacity;
    port->opacity = opacity;
    if (port->context) port->context->SetAlpha(opacity);
    return previous;
}

// Translates a mode into a blend number: 1 to 3, 9 to 10, 2 to 11, others to 0. What it returns is
// the previous blend number, not a mode: after mode 1 the next call returns 3.
uint32_t QZSetDrawMode(QZPort* port, int32_t mode) {
    if (!port) return 0;
    const uint32_t previous = port->blendMode;
    const uint32_t blend = mode == 1 ? 3 : mode == 9 ? 10 : mode == 2 ? 11 : 0;
    if (blend != previous) {
        port->blendMode = blend;
        if (port->context) SyncBlend(port, port->context);
    }
    return previous;
}

int32_t QZSetPenSize(QZPort* port, int32_t size) {
    if (!port) return 0;
    const int32_t previous = port->penSize;
    // Negative sizes become 0, which keeps the unsigned conversion in RecomputePen valid.
    size = std::max(size, 0);
    if (size != previous) {
        port->penSize = size;
        RecomputePen(port);
        if (port->context) port->context->SetLineWidth(size ? size : 1);
    }
    return previous;
}

bool QZSetCapRound(QZPort* port, bool round) {
    if (!port) return false;
    const bool previous = port->roundCaps;
    if (round != previous) {
        port->roundCaps = round;
        if (port->context) ApplyEnds(port->context, round);
    }
    return previous;
}

void QZSetLineDash(QZPort* port, uint8_t on, uint8_t off, uint8_t phase) {
    if (!port) return;
    port->dashOn = on;
    port->dashOff = off;
    port->dashPhase = phase;
    if (port->context) SyncDash(port, port->context);
}

void QZMoveTo(QZPort* port, int32_t h, int32_t v) {
    if (port) port->pen = {v, h};
}

void QZMove(QZPort* port, int32_t dh, int32_t dv) {
    if (port) port->pen = {port->pen.v + dv, port->pen.h + dh};
}

// A null port leaves rgn as it is. An empty clip asked for without a destination gives null, which
// counts as an empty region. A port without a clip also yields an empty region, so a caller cannot
// tell from the result whether nothing or everything is clipped away.
VXRgn* QZGetClipRgn(QZPort* port, VXRgn* rgn) {
    if (!port) return rgn;
    if (port->clip) {
        if (!rgn && VXIsEmptyRgn(port->clip)) return nullptr;
        return VXCopyRgn(port->clip, rgn);
    }
    VXSetEmptyRgn(rgn);
    return rgn;
}

// A null region removes the clip and lets drawing through; an empty one hides all drawing. The
// port keeps a copy, so the caller's region stays its own. Without focus the change waits for the
// next QZSetFocus.
void QZSetClipRgn(QZPort* port, const VXRgn* rgn) {
    if (!port) return;
    if (rgn) {
        if (!port->clip) port->clip = VXCreateRgn(nullptr);
        VXCopyRgn(rgn, port->clip);
    } else {
        VXDestroyRgn(port->clip);
        port->clip = nullptr;
    }
    if (port->focused) ApplyClipRgnToCtx(port, true);
}

namespace {
// The corner is truncated towards 0 first and the size is added to the truncated corner, so the
// width does not depend on the fraction of x. For x 10.7 and width 5.5, left is 10 and right is
// 15, although x + width is 16.2.
LRect ToLRect(const XRect& r) {
    const auto left = int32_t(std::trunc(r.x)), top = int32_t(std::trunc(r.y));
    return {top, left, int32_t(std::trunc(top + r.height)), int32_t(std::trunc(left + r.width))};
}
}  // namespace

void QZSetClipRect(QZPort* port, const XRect* rect) {
    if (!port) return;
    if (!rect) return QZSetClipRgn(port, nullptr);
    if (!port->clip) port->clip = VXCreateRgn(nullptr);
    const LRect r = ToLRect(*rect);
    VXSetRectRgn(port->clip, &r);
    if (port->focused) ApplyClipRgnToCtx(port, true);
}

void QZSectClipRect(QZPort* port, const XRect& rect) {
    if (!port) return;
    // No clip means the whole area, so its intersection with the rectangle is the rectangle
    // itself.
    if (!port->clip) return QZSetClipRect(port, &rect);
    const LRect r = ToLRect(rect);
    VXSectRectWithRgn(&r, port->clip);
    if (port->focused) ApplyClipRgnToCtx(port, true);
}

// Clipping a context can only narrow what is already clipped, so a changed region needs reset
// true, which goes back to the state saved by QZSetFocus. That call must therefore have run
// before. It passes false itself, since its state is fresh.
void ApplyClipRgnToCtx(QZPort* port, bool reset) {
    if (!port || !port->context) return;
    DrawContext* ctx = port->context;
    if (reset) {
        QZInvaidateSelectColors(port);
        ctx->RestoreState();
        // Saved again at once, so that the next reset or QZReleaseFocus again finds a state to
        // pop.
        ctx->SaveState();
        // The restore also dropped origin changes made since the focus.
        if (port->origin.h != port->focusOrigin.h || port->origin.v != port->focusOrigin.v)
            ctx->Translate(port->focusOrigin.h - port->origin.h, port->focusOrigin.v - port->origin.v);
        // Settings made since the focus went with the restored state, so they are pushed again
        // from the port.
        QZSyncContextState(port);
    }
    if (!port->clip) return;
    // An empty region has to hide all drawing, unlike the missing clip above, so a list of zero
    // rectangles is set as the clip.
    if (VXIsEmptyRgn(port->clip)) {
        const DrawRectF none{0, 0, 0, 0};
        ctx->ClipToRects(&none, 0);
        return;
    }
    // Every rectangle of the region clips, however many there are.
    const uint32_t count = VXGetRgnRects(port->clip, false, nullptr, 0,
                                         port->clip->added >= kClipOptimizeThreshold);
    // The size comes from the counting call above, which may also optimise the list. The second
    // call passes false so that the list stays as it was counted.
    std::vector<LRect> rects(count);
    VXGetRgnRects(port->clip, false, rects.data(), count, false);
    std::vector<DrawRectF> out;
    out.reserve(count);
    // The subtraction is done in double, since the distance between two far 32-bit coordinates can
    // exceed int32_t.
    for (const LRect& r : rects)
        out.push_back({double(r.left), double(r.top), std::max(0.0, double(r.right) - r.left),
                       std::max(0.0, double(r.bottom) - r.top)});
    ctx->ClipToRects(out.data(), out.size());
}

// Centres the pen on the line, moved by half a pixel for odd sizes: with pen 4 a horizontal line
// at v 10 covers 8 to 12. The pen position moves on even when there is no context.
void QZLineTo(QZPort* port, int32_t h, int32_t v) {
    if (!port) return;
    if (DrawContext* ctx = Ctx(port)) {
        const double off = port->strokeOffset;
        QZSelectColor(port, kSelectStroke);
        ctx->StrokeLine(port->pen.h + off, port->pen.v + off, h + off, v + off);
    }
    port->pen = {v, h};
}

// Hangs the pen below and to the right of the coordinates instead of centring it: with pen 4 a
// horizontal line at v 10 covers 10 to 14.
void QZLineToQD(QZPort* port, int32_t h, int32_t v) {
    if (!port) return;
    if (DrawContext* ctx = Ctx(port)) {
        const double off = InsetOf(port);
        QZSelectColor(port, kSelectStroke);
        ctx->StrokeLine(port->pen.h + off, port->pen.v + off, h + off, v + off);
    }
    port->pen = {v, h};
}

void QZStrokeRectangleInsideFrame(QZPort* port, const XRect& rect) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    QZSelectColor(port, kSelectStroke);
    // Square ends also bring mitred joins, which keep the corners of the rectangle sharp.
    WithEnds(port, ctx, false, [&] { ctx->StrokeRect(ToDraw(InsideFrame(port, rect))); });
}

void QZFillRectangle(QZPort* port, const XRect& rect, bool back) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    ctx->FillRect(ToDraw(rect));
}

// Selects the colour once and hands over the rectangles in one call; empty ones are skipped.
void QZFillRectangles(QZPort* port, const XRect* rects, size_t count, bool back) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || !rects || count == 0) return;
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    std::vector<DrawRectF> drawn;
    drawn.reserve(count);
    for (size_t i = 0; i < count; i++)
        if (!EmptyX(rects[i])) drawn.push_back(ToDraw(rects[i]));
    ctx->FillRects(drawn.data(), drawn.size());
}

// Appends to the current path, so the caller must have called BeginPath.
void AddRoundedRectangleToPath(DrawContext* ctx, const XRect& rect, double radius) {
    if (!ctx) return;
    // The radius is limited to half the shorter side: a 10 by 6 rectangle with radius 8 gets 3.
    // Below 1 the corners are drawn square; this also catches the negative sizes InsideFrame gives
    // for a pen larger than the frame.
    const double r = std::min(std::min(rect.width, rect.height) / 2, radius);
    if (!(r >= 1.0)) {
        ctx->AddRect(ToDraw(rect));
        return;
    }
    const double x = rect.x, y = rect.y, maxX = x + rect.width, maxY = y + rect.height;
    // Starts where the last arc ends, just past the corner at x, y, so closing the path adds no
    // visible edge.
    ctx->MoveTo(x, y + r);
    ctx->AddArcToPoint(x, maxY, maxX, maxY, r);
    ctx->AddArcToPoint(maxX, maxY, maxX, y, r);
    ctx->AddArcToPoint(maxX, y, x, y, r);
    ctx->AddArcToPoint(x, y, x, maxY, r);
    ctx->ClosePath();
}

void QZStrokeRoundedRectangleInsideFrame(QZPort* port, const XRect& rect, double radius) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    QZSelectColor(port, kSelectStroke);
    ctx->BeginPath();
    // The radius applies to the middle of the stroke, not its outer edge: with pen 3 and radius 8
    // the outer corner has radius 9.5.
    AddRoundedRectangleToPath(ctx, InsideFrame(port, rect), radius);
    WithEnds(port, ctx, true, [&] { ctx->DrawPath(DrawPathMode::kStroke); });
}

void QZFillRoundedRectangle(QZPort* port, const XRect& rect, double radius, bool back) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    ctx->BeginPath();
    AddRoundedRectangleToPath(ctx, rect, radius);
    ctx->DrawPath(DrawPathMode::kFill);
}

// The stroke is centred on the edges, not kept inside them: with pen 1, x1 10 and x2 20 it runs
// from 10.5 to 20.5 and covers 10 to 21. Empty rectangles and codes with neither fill nor stroke
// are ignored.
void QZDrawRectangle(QZPort* port, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t rotation, uint32_t code) {
    if (!(x2 > x1 && y2 > y1) || !(code & (kCodeFill | kCodeStroke))) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    const double w = double(x2) - x1, h = double(y2) - y1;
    const bool rotated = rotation % 3600 != 0;
    double x = x1, y = y1;
    if (rotated) {
        // Rotation turns about the origin, so the origin is moved to the rectangle's centre and
        // the rectangle is then drawn from -w/2, -h/2.
        ctx->SaveState();
        ctx->Translate(x1 + w / 2, y1 + h / 2);
        ctx->Rotate(TenthsToRadians(rotation));
        x = -w / 2;
        y = -h / 2;
    }
    SelectForCode(port, code);
    if (code & kCodeFill) ctx->FillRect({x, y, w, h});
    if (code & kCodeStroke) {
        const double off = port->strokeOffset;
        WithEnds(port, ctx, false, [&] { ctx->StrokeRect({x + off, y + off, w, h}); });
    }
    // The colours were selected after the state was saved, so they must be forgotten with it.
    if (rotated) Restore(port, ctx);
}

void QZDrawRoundedRectangle(QZPort* port, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t diameter, int32_t rotation, uint32_t code) {
    if (diameter < 1) return QZDrawRectangle(port, x1, y1, x2, y2, rotation, code);
    if (!(x2 > x1 && y2 > y1) || !(code & (kCodeFill | kCodeStroke))) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    const bool stroke = code & kCodeStroke;
    // Done before the state is saved, so that port and context still agree after the restore.
    // Unlike WithEnds, this leaves the port set to round ends.
    if (stroke) QZSetCapRound(port, true);
    const double w = double(x2) - x1, h = double(y2) - y1;
    // The offset goes into the translation, ahead of the rotation, so it stays aligned with the
    // unrotated axes.
    const double off = stroke ? port->strokeOffset : 0.0;
    ctx->SaveState();
    ctx->Translate(x1 + off + w / 2, y1 + off + h / 2);
    if (rotation % 3600) ctx->Rotate(TenthsToRadians(rotation));
    // A diameter larger than either side is replaced by the shorter side: 30 on a 40 by 20
    // rectangle gives radius 10. Otherwise it is halved without rounding, 7 giving 3.5.
    const double r = (diameter > w || diameter > h) ? std::min(w, h) / 2 : diameter / 2.0;
    ctx->BeginPath();
    ctx->MoveTo(-w / 2, 0);
    ctx->AddArcToPoint(-w / 2, h / 2, 0, h / 2, r);
    ctx->AddArcToPoint(w / 2, h / 2, w / 2, 0, r);
    ctx->AddArcToPoint(w / 2, -h / 2, 0, -h / 2, r);
    ctx->AddArcToPoint(-w / 2, -h / 2, -w / 2, 0, r);
    ctx->ClosePath();
    SelectForCode(port, code);
    ModeDraw(ctx, code);
    Restore(port, ctx);
}

// Leaves the path open, so the last point is not joined to the first. The pen ends at the last
// point even when there is no context.
void QZFramePath(QZPort* port, const _LPNT* points, const int32_t* radii, uint32_t count) {
    if (!port || !points || count == 0) return;
    if (DrawContext* ctx = Ctx(port)) {
        AddPointsPath(ctx, points, radii, count, port->strokeOffset);
        QZSelectColor(port, kSelectStroke);
        ctx->DrawPath(DrawPathMode::kStroke);
    }
    port->pen = points[count - 1];
}

// Takes the points without an offset, as a fill has no pen to align, and leaves the pen position
// alone.
void QZFillPath(QZPort* port, const _LPNT* points, const int32_t* radii, uint32_t count, bool back) {
    if (!port || !points || count == 0) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    AddPointsPath(ctx, points, radii, count, 0.0);
    ctx->ClosePath();
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    ctx->DrawPath(DrawPathMode::kFill);
}

void QZPathLineTo(QZPort* port, int32_t h, int32_t v) {
    // Ignored unless openPath is set, and QZSyncContextState clears that, so a flush or a new
    // focus ends the line sequence.
    if (!port || !port->openPath) return;
    if (DrawContext* ctx = Ctx(port)) ctx->LineTo(h + port->pathOffset, v + port->pathOffset);
}

void AddPoly16ToPath(DrawContext* ctx, const Point* points, int32_t count, bool close, double offset) {
    if (!ctx || !points || count < 1) return;
    ctx->MoveTo(points[0].h + offset, points[0].v + offset);
    for (int32_t i = 1; i < count; i++) ctx->LineTo(points[i].h + offset, points[i].v + offset);
    const Point& first = points[0];
    const Point& last = points[count - 1];
    // A polygon whose last point repeats the first is closed even if not asked for, so that its
    // stroke gets a join there instead of two line ends.
    if (close || (first.h == last.h && first.v == last.v)) ctx->ClosePath();
}

void QZFramePoly16(QZPort* port, const Point* points, int32_t count) {
    if (!points || count < 2) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    ctx->BeginPath();
    // The same inset as QZLineToQD, so the pen hangs below and to the right of the points.
    AddPoly16ToPath(ctx, points, count, false, InsetOf(port));
    QZSelectColor(port, kSelectStroke);
    ctx->DrawPath(DrawPathMode::kStroke);
}

void QZFillPoly16(QZPort* port, const Point* points, int32_t count, double offset, bool back) {
    if (!points || count < 2) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    ctx->BeginPath();
    AddPoly16ToPath(ctx, points, count, true, offset);
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    ctx->DrawPath(DrawPathMode::kFill);
}

// Angles are whole degrees. Flag 0x01 is passed on as the arc's direction and is set by the
// callers for a negative arc; 0x02 adds lines to the centre to make a slice. An arc of 360 or more
// either way gives the full turn.
void AddEllipticArcToPath(DrawContext* ctx, int32_t start, int32_t arc, uint32_t flags,
                          double cx, double cy, double rx, double ry) {
    if (!ctx) return;
    double from = 0.0, to = kFullTurn;
    const bool partial = arc > -360 && arc < 360;
    if (partial) {
        // Start 0 points to the top, which in coordinates growing downwards is 270 degrees. Start
        // 90 with arc 90 gives s = 0 and runs from 0 to 90, the quarter from the right to the
        // bottom.
        const int32_t s = (Normalize(start, 360) + 270) % 360;
        from = AngleToRadians(s, 1);
        to = AngleToRadians(Normalize(s + arc, 360), 1);
    }
    ctx->SaveState();
    ctx->Translate(cx, cy);
    ctx->Scale(rx, ry);
    const bool wedge = (flags & 0x02) && arc < 360;
    if (wedge) ctx->MoveTo(0, 0);
    ctx->AddArc(0, 0, 1.0, from, to, flags & 0x01);
    if (wedge) ctx->ClosePath();
    // Restored before the caller strokes, so the scale shapes the path but does not stretch the
    // pen.
    ctx->RestoreState();
}

void QZStrokeEllipticArcInsideFrame(QZPort* port, const XRect& rect, int32_t start, int32_t arc) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    const XRect r = InsideFrame(port, rect);
    // The direct call may decline by returning false, and then the path below does the work. The
    // inset rectangle is tested again because a thick pen can use up the whole frame.
    if ((arc <= -360 || arc >= 360) && !EmptyX(r)) {
        QZSelectColor(port, kSelectStroke);
        if (ctx->StrokeEllipse(ToDraw(r))) return;
    }
    ctx->BeginPath();
    AddEllipticArcToPath(ctx, start, arc, arc < 0 ? 0x01 : 0, r.x + r.width / 2, r.y + r.height / 2,
                         r.width / 2, r.height / 2);
    QZSelectColor(port, kSelectStroke);
    WithEnds(port, ctx, false, [&] { ctx->DrawPath(DrawPathMode::kStroke); });
}

void QZFillEllipticArc(QZPort* port, const XRect& rect, int32_t start, int32_t arc, bool back) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || EmptyX(rect)) return;
    ctx->BeginPath();
    // Flag 0x02 makes a partial arc a slice reaching the centre, not a segment cut off by a chord.
    AddEllipticArcToPath(ctx, start, arc, 0x02 | (arc < 0 ? 0x01 : 0), rect.x + rect.width / 2,
                         rect.y + rect.height / 2, rect.width / 2, rect.height / 2);
    QZSelectColor(port, kSelectFill | (back ? kSelectBack : 0));
    ctx->DrawPath(DrawPathMode::kFill);
}

// A stroked ellipse stays inside its frame for every pen size, as every other stroke inside a
// frame does: the path keeps the centre and both diameters shrink by the pen size. For pen 1
// this is the half-pixel offset with diameters reduced by 1.
void QZDrawEllipse(QZPort* port, int32_t h, int32_t v, int32_t width, int32_t height,
                   int32_t start, int32_t arc, int32_t rotation, uint32_t code) {
    // h and v are the centre, not a corner; width and height are diameters.
    if (width <= 0 || height <= 0 || !(code & (kCodeFill | kCodeStroke))) return;
    DrawContext* ctx = Ctx(port);
    if (!ctx) return;
    const bool stroke = code & kCodeStroke;
    const bool partial = arc > -3600 && arc < 3600;
    double from = 0.0, to = kFullTurn;
    if (partial) {
        // As in AddEllipticArcToPath but in tenths of a degree: start 900 gives s = 0, pointing
        // right.
        const int32_t s = (Normalize(start, 3600) + 2700) % 3600;
        from = AngleToRadians(s, 10);
        to = AngleToRadians(Normalize(s + arc, 3600), 10);
    }
    const bool clockwise = arc < 0;
    // Lines to the centre are added for a pure fill only, since a stroke would draw them. Fill and
    // stroke together share one open arc, whose fill is closed by a chord.
    const bool wedge = !stroke && partial;
    const double w = stroke ? double(width) - port->penSize : double(width);
    const double hgt = stroke ? double(height) - port->penSize : double(height);
    const double cx = h, cy = v;
    if (stroke && !(code & kCodeFill) && !partial && rotation % 3600 == 0 && w > 0 && hgt > 0) {
        SelectForCode(port, code);
        if (ctx->StrokeEllipse({cx - w / 2, cy - hgt / 2, w, hgt})) return;
    }

    ctx->BeginPath();
    // An unrotated circle needs no transformation. Other shapes are a circle of radius 0.5 scaled
    // by the full diameters, which gives the same half-diameters.
    if (rotation % 3600 == 0 && w == hgt) {
        if (wedge) ctx->MoveTo(cx, cy);
        ctx->AddArc(cx, cy, w / 2, from, to, clockwise);
        if (wedge) ctx->ClosePath();
    } else {
        ctx->SaveState();
        ctx->Translate(cx, cy);
        if (rotation % 3600) ctx->Rotate(TenthsToRadians(rotation));
        ctx->Scale(w, hgt);
        if (wedge) ctx->MoveTo(0, 0);
        ctx->AddArc(0, 0, 0.5, from, to, clockwise);
        if (wedge) ctx->ClosePath();
        ctx->RestoreState();
    }
    // A full turn is closed so that its two ends meet in a join.
    if (!partial) ctx->ClosePath();
    SelectForCode(port, code);
    if (stroke) WithEnds(port, ctx, true, [&] { ModeDraw(ctx, code); });
    else ModeDraw(ctx, code);
}

void QZDrawImage(QZPort* port, const DrawImage* image, const Rect* source, const Rect& dest) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || !image || RectIsEmpty(dest)) return;
    ctx->SaveState();
    // Images are drawn with normal blending whatever the draw mode or clear mode; the restore
    // brings the port's blend back.
    ctx->SetBlend(DrawBlend::kNormal);
    const DrawRectF src = source ? RectOf(*source) : DrawRectF{};
    ctx->DrawImageIn(*image, source ? &src : nullptr, RectOf(dest));
    ctx->RestoreState();
}

void QZDrawMask(QZPort* port, const DrawImage* mask, const Rect* source, const Rect& dest, bool eraseFirst) {
    DrawContext* ctx = Ctx(port);
    if (!ctx || !mask || RectIsEmpty(dest)) return;
    const DrawRectF target = RectOf(dest);
    if (eraseFirst) {
        // Erases the whole target in the background colour before the mask clip exists, so the
        // parts the mask leaves out are covered too.
        QZSelectColor(port, kSelectFill | kSelectBack);
        ctx->FillRect(target);
    }
    ctx->SaveState();
    const DrawRectF src = source ? RectOf(*source) : DrawRectF{};
    // The mask clip lies inside the saved state, as the restore is what lifts it again. Filling
    // the target then paints the foreground colour through the mask.
    ctx->ClipToMask(*mask, source ? &src : nullptr, target);
    QZSelectColor(port, kSelectFill);
    ctx->FillRect(target);
    Restore(port, ctx);
}

}  // namespace plexa
