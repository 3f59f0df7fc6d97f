/*
 * Maintains the symbol editor's selection and the work that depends on it: counting and outlining
 * selected items, placing handles, switching tools, finishing polygons and text edits, and
 * rotating or mirroring. The selection is stored as flags on the items; PrepSymbolEditorSelection
 * derives selectedElement and selectedFrame from them, and the handles are worked out from those
 * two pointers when needed. Changing tools first completes the work in progress, so
 * SetSymbolEditorTool, FinishCreatePoly and ClearSymbolEditorSelection can call one another. Edits
 * open an undo action, collect what they change and accept it at the end.
 */
#include "symboleditor/symselection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/regions.h"
#include "graphics/textedit.h"
#include "model/elements.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/waitcursor.h"
#include "symboleditor/symarea.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/symrecord.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_textedit.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

constexpr uint32_t kHighlightColor = 0x12000000;
constexpr uint32_t kCursorArrow = 0x7FFFFF00, kCursorIBeam = 0x7FFFFF01, kCursorCross = 0x7FFFFF02;
// Marks a handle that does not exist; CalcElementModifierRect refuses a point with this value.
constexpr Point kUnset{int16_t(-32768), int16_t(-32768)};

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

bool IsSelected(const ElementRecord* e) { return e->flags & kElementSelected; }
bool IsSelected(TextFrameHandle frame) { return (*frame)->flags & kFrameFlagSelected; }

// The texts of the current view that are selected, a pin text counting with its pin.
std::vector<TextRecord*> SelectedTexts(SymbolEditorRecord* editor) {
    std::vector<TextRecord*> texts;
    for (TextRecord* text : EditorListItems<TextRecord*>(editor->texts))
        if (IsEditorTextSelected(text)) texts.push_back(text);
    return texts;
}

// Two opposite corners are enough, but a turn can swap which is the upper left, hence the minimum
// and maximum. A rectangle 10 high and 20 wide at the origin, turned a quarter about v 5, h 10,
// becomes top -5, left 5, bottom 15, right 15.
Rect TransformedBounds(Rect r, Point centre, int32_t code) {
    Point points[2] = {{int16_t(r.top - centre.v), int16_t(r.left - centre.h)},
                       {int16_t(r.bottom - centre.v), int16_t(r.right - centre.h)}};
    VXTransformPoints(code, points, 2);
    return Rect{int16_t(std::min(points[0].v, points[1].v) + centre.v),
                int16_t(std::min(points[0].h, points[1].h) + centre.h),
                int16_t(std::max(points[0].v, points[1].v) + centre.v),
                int16_t(std::max(points[0].h, points[1].h) + centre.h)};
}

// Works in place: the points are made relative to the centre, transformed about the origin and
// shifted back.
void TransformAbout(Point* points, int32_t count, Point centre, int32_t code) {
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = int16_t(points[i].v - centre.v);
        points[i].h = int16_t(points[i].h - centre.h);
    }
    VXTransformPoints(code, points, count);
    for (int32_t i = 0; i < count; ++i) {
        points[i].v = int16_t(points[i].v + centre.v);
        points[i].h = int16_t(points[i].h + centre.h);
    }
}

// Returns a copy, which FinishCreatePoly still reads after destroying the polygon.
std::vector<Point> PointsOf(const ElementRecord* poly) {
    return std::vector<Point>(PolyPoints(poly), PolyPoints(poly) + ElementAs<PolyElement>(poly)->pointCount);
}

}  // namespace

// ---- Selection ----

Point EditorEventPoint(SymbolEditorRecord* editor, const VXEventRecord* event) {
    const VXMouseFields& mouse = event->u.mouse;
    // Without a window there is no panel to convert through, and the event's own coordinates are
    // returned.
    if (!editor->window) return Point{mouse.v, mouse.h};
    _LPNT content{}, pad{};
    VXWindowPointToPanelContent(editor->window, mouse.longH, mouse.longV, &content);
    TranslateMousePt(editor->window, &content, &pad);
    // The clamp keeps the narrowing to 16 bits from wrapping. Stopping at -32767 also means that a
    // converted point is never equal to kUnset.
    return Point{int16_t(std::clamp<int32_t>(pad.v, -32767, 32767)), int16_t(std::clamp<int32_t>(pad.h, -32767, 32767))};
}

bool IsEditorTextSelected(const TextRecord* text) {
    if (text->flags & kTextFlagSelected) return true;
    // The owner is treated as an element only for the pin text kinds; for other texts just their
    // own flag counts.
    if (text->kind >= kTextKindPinNumber && text->owner)
        return IsSelected(reinterpret_cast<const ElementRecord*>(text->owner));
    return false;
}

// Null result pointers are skipped. The item pointers are filled only when exactly one of that
// kind is selected, and are null for none or several.
void CountSymbolEditorSelection(SymbolEditorRecord* editor, int32_t* elements, ElementRecord** element,
                                int32_t* texts, TextRecord** text, int32_t* frames, TextFrameHandle* frame) {
    int32_t ne = 0, nt = 0, nf = 0;
    ElementRecord* lastElement = nullptr;
    TextRecord* lastText = nullptr;
    TextFrameHandle lastFrame = nullptr;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements))
        if (IsSelected(e)) ++ne, lastElement = e;
    // Only the text's own flag counts here, unlike in IsEditorTextSelected: a selected pin with
    // two texts gives one element and no texts.
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts))
        if (t->flags & kTextFlagSelected) ++nt, lastText = t;
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames))
        if (IsSelected(f)) ++nf, lastFrame = f;
    if (elements) *elements = ne;
    if (element) *element = ne == 1 ? lastElement : nullptr;
    if (texts) *texts = nt;
    if (text) *text = nt == 1 ? lastText : nullptr;
    if (frames) *frames = nf;
    if (frame) *frame = nf == 1 ? lastFrame : nullptr;
}

void PrepSymbolEditorSelection(SymbolEditorRecord* editor) {
    int32_t ne = 0, nt = 0, nf = 0;
    ElementRecord* element = nullptr;
    TextFrameHandle frame = nullptr;
    CountSymbolEditorSelection(editor, &ne, &element, &nt, nullptr, &nf, &frame);
    // The three kinds are added up, so one element and one text make two and neither pointer is
    // set. A single selected text also leaves both null.
    const bool single = ne + nt + nf == 1;
    editor->selectedElement = single ? element : nullptr;
    editor->selectedFrame = single ? frame : nullptr;
    PrepEditorModifiers(editor);
}

void ClearSymbolEditorSelection(SymbolEditorRecord* editor) {
    Rect bounds{};
    // Taken before the flags go, since afterwards there would be no selected items left to
    // measure.
    GetEditorHiliteBounds(editor, &bounds);
    // An unfinished polygon is completed first. That selects the new element, so it has to come
    // before the loops that clear the flags.
    if (editor->tool == kSymEditToolPoly && editor->constructed) FinishSymbolEditorTool(editor);
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) e->flags &= uint16_t(~3u);
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) t->flags &= uint16_t(~kTextFlagSelected);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) (*f)->flags &= uint16_t(~kFrameFlagSelected);
    editor->selectedElement = nullptr;
    editor->selectedFrame = nullptr;
    PrepEditorModifiers(editor);
    if (editor->selectionRegion) VXSetEmptyRgn(editor->selectionRegion);
    InvalEditorView(editor, bounds);
}

void EnumEditorSelectionRects(SymbolEditorRecord* editor, EditorRectProc proc, void* data) {
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements))
        if (IsSelected(e)) proc(e->bounds, data);
    // Pin texts are reported along with their selected pin, so the outlines and bounds cover them
    // although the count leaves them out.
    for (TextRecord* t : SelectedTexts(editor)) proc(t->bounds, data);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames))
        if (IsSelected(f)) proc((*f)->bounds, data);
}

void GetEditorHiliteBounds(SymbolEditorRecord* editor, Rect* bounds) {
    *bounds = Rect{};
    // The lambda captures nothing, as it is passed as a plain procedure; the bounds travel through
    // the data pointer. With no selection they stay empty.
    EnumEditorSelectionRects(editor, [](const Rect& r, void* data) { AddEditorArea(static_cast<Rect*>(data), r); }, bounds);
}

void InvalEditorSelectionBounds(SymbolEditorRecord* editor) {
    Rect bounds{};
    GetEditorHiliteBounds(editor, &bounds);
    InvalEditorView(editor, bounds);
}

void FrameEditorSelectionRects(SymbolEditorRecord* editor, Point offset) {
    if (!editor->window) return;
    VXSetWindow(editor->window);
    VXPenNormal();
    VXSetPenWidth(2);
    VXSetLineDashInterval(2, 3, 0);
    QZSetColor(nullptr, 0x07000000, false);
    EnumEditorSelectionRects(
        editor,
        [](const Rect& r, void* data) {
            const Point by = *static_cast<Point*>(data);
            Rect moved = r;
            VXOffsetRect(&moved, by.h, by.v);
            Rect clipped{};
            // A rectangle that leaves the surface is framed only where it overlaps, and one wholly
            // outside is not drawn.
            if (VXSectRect(&moved, &kSymbolEditorSurface, &clipped)) VXFrameRect(&clipped);
        },
        &offset);
    // Resets the pen, so the dashes and the width of 2 do not carry over into later drawing.
    VXPenNormal();
}

void PaintEditorSelectionRects(SymbolEditorRecord* editor) {
    QZSetColor(nullptr, kHighlightColor, false);
    EnumEditorSelectionRects(editor, [](const Rect& r, void*) { VXRectDispatch(&r, 1); }, nullptr);
    QZSetColor(nullptr, 0x07000000, false);
}

void FinishSymbolEditorTool(SymbolEditorRecord* editor) {
    SetSymbolEditorTool(editor, kSymEditToolSelect);
    // SetSymbolEditorTool returns early when the drawing tab is not current; the assignment makes
    // the tool change hold in that case too.
    editor->tool = kSymEditToolSelect;
}

// ---- Handles ----

int32_t SymbolEditorAngle(Point centre, Point p) {
    // Angles run clockwise from straight up, because v grows downwards. A point directly right of
    // the centre gives atan2(10, 0), or 90 degrees.
    const double degrees = std::atan2(double(p.h - centre.h), double(centre.v - p.v)) * 180.0 / M_PI;
    // Brings the result into 0 to 359: a point directly to the left gives -90 and becomes 270.
    return (int32_t(std::lround(degrees)) + 360) % 360;
}

void CalcEditorModifiers(const SymbolEditorRecord* editor, EditorModifiers* m) {
    // Handles that do not apply keep kUnset, so callers can go through all ids and let
    // CalcElementModifierRect sort them out.
    std::fill(std::begin(m->fixed), std::end(m->fixed), kUnset);
    m->points.clear();
    const ElementRecord* e = editor->selectedElement;
    if (!e) {
        // Reached with no single element selected; a single frame offers just its size handle.
        if (editor->selectedFrame) GetTextFrameSizePoint(editor->selectedFrame, &m->fixed[kFrameSizeModifier]);
        return;
    }
    // The slot numbers are the handle ids: corners 0 to 3, middles of top and bottom 4 and 5,
    // middles of the sides 6 and 7.
    const auto frame = [m](Rect r) {
        m->fixed[0] = Point{r.top, r.left};
        m->fixed[1] = Point{r.top, r.right};
        m->fixed[2] = Point{r.bottom, r.left};
        m->fixed[3] = Point{r.bottom, r.right};
        const auto midH = int16_t((r.left + r.right) / 2), midV = int16_t((r.top + r.bottom) / 2);
        // Middle handles appear only on sides long enough to hold them, judged separately for
        // width and height.
        if (r.right - r.left >= kMiddleModifierSide) {
            m->fixed[4] = Point{r.top, midH};
            m->fixed[5] = Point{r.bottom, midH};
        }
        if (r.bottom - r.top >= kMiddleModifierSide) {
            m->fixed[6] = Point{midV, r.left};
            m->fixed[7] = Point{midV, r.right};
        }
    };
    const auto ends = [m, e] {
        m->fixed[8] = e->points.point1;
        m->fixed[9] = e->points.point2;
    };
    const auto polyPoints = [m, e] {
        const int16_t count = ElementAs<PolyElement>(e)->pointCount;
        // The last point of a closed polygon gets no handle of its own: five stored points give
        // four handles.
        const int16_t used = int16_t(IsPolyClosed(e) && count > 1 ? count - 1 : count);
        m->points.assign(PolyPoints(e), PolyPoints(e) + used);
    };
    const Rect r = e->rect;
    // DoEditorElementSelection sets this bit on a click with button 1 or Command; selecting by
    // area clears it.
    const bool reshape = (e->flags & 2) != 0;
    switch (e->kind) {
        case kElementLine:
        case kElementNode: ends(); break;
        case kElementArrow:
            if (!reshape) {
                ends();
                break;
            }
            {
                const auto* arrow = ElementAs<ArrowElement>(e);
                // The angle runs from point2 back to point1, then turns by the head angle. For an
                // arrow pointing right the way back is 270, and a head angle of 20 puts the handle
                // at 290.
                const int32_t angle = SymbolEditorAngle(e->points.point2, e->points.point1) + arrow->headAngle;
                GetRadiusPoint(e->points.point2, arrow->headLength, arrow->headLength, angle, &m->fixed[10]);
            }
            break;
        case kElementRoundRect:
            if (reshape) {
                const auto* rr = ElementAs<RoundRectElement>(e);
                // The handle sits at the centre of the top left corner's oval: with the rectangle
                // at 0, 0 and an oval 10 high and 20 wide it is at v 5, h 10.
                m->fixed[11] = Point{int16_t(r.top + rr->ovalHeight / 2), int16_t(r.left + rr->ovalWidth / 2)};
            } else {
                frame(r);
            }
            break;
        case kElementArc:
            if (reshape) {
                const auto* arc = ElementAs<ArcElement>(e);
                const Point centre{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
                const auto hr = int16_t((r.right - r.left) / 2), vr = int16_t((r.bottom - r.top) / 2);
                GetRadiusPoint(centre, hr, vr, arc->startAngle, &m->fixed[12]);
                // The arc's end wraps past the full circle: a start of 300 with a sweep of 90
                // gives 30.
                GetRadiusPoint(centre, hr, vr, (arc->startAngle + arc->arcAngle) % 360, &m->fixed[13]);
            } else {
                Rect bounds{};
                // The frame handles go round the arc's minimum bounds, not round the rectangle of
                // its whole oval.
                GetMinimumArcBounds(e, &bounds);
                frame(bounds);
            }
            break;
        case kElementPoly:
            if (reshape) polyPoints();
            else frame(r);
            break;
        default: frame(r); break;
    }
}

bool CalcElementModifierRect(const EditorModifiers& m, int32_t id, int16_t boxSize, Rect* box) {
    Point p = kUnset;
    // Negative ids name polygon points: -1 is point 0 and -3 is point 2. Ids from 0 up name the
    // fixed handles.
    if (id < 0 && -1 - id < int32_t(m.points.size())) p = m.points[size_t(-1 - id)];
    else if (id >= 0 && id < kFixedModifierCount) p = m.fixed[id];
    if (Same(p, kUnset)) return false;
    const auto start = int16_t(boxSize / 2);
    *box = Rect{int16_t(p.v - start), int16_t(p.h - start), int16_t(p.v - start + boxSize), int16_t(p.h - start + boxSize)};
    // A size of 5 at v 100 first spans 98 to 103, then 97 to 104 after growing by one on each
    // side. A size of 2 spans 99 to 101 and is extended only at the bottom and right, to 102.
    if (boxSize >= 3) {
        VXInsetRect(box, -1, -1);
    } else {
        ++box->bottom;
        ++box->right;
    }
    return true;
}

void PrepEditorModifiers(SymbolEditorRecord* editor) {
    // The handles follow the selection whenever they are asked for; only their area is redrawn.
    if (!editor->window) return;
    EditorModifiers m;
    CalcEditorModifiers(editor, &m);
    const int16_t size = CalcModiferBoxSize(&editor->window->graf.geometry);
    Rect area{}, box{};
    // The count is made signed before it is negated; three polygon points start the loop at -3.
    // The fixed ids follow without a gap.
    for (int32_t id = -int32_t(m.points.size()); id < kFixedModifierCount; ++id)
        if (CalcElementModifierRect(m, id, size, &box)) AddEditorArea(&area, box);
    InvalEditorView(editor, area);
}

// ---- Tools ----

void SetEditViewCursor(SymbolEditorRecord* editor) {
    if (!editor->window) return;
    int32_t cursor = kCursorIBeam;
    if (editor->currentTab == kSymEditTabDrawing) {
        // Zoom mode takes precedence over the tool. The I-beam set above remains for the text tool
        // and for the other tabs.
        if (editor->zoomMode) cursor = 1002;
        else if (editor->tool == kSymEditToolSelect) cursor = kCursorArrow;
        else if (editor->tool != kSymEditToolText) cursor = kCursorCross;
    }
    VXSetWindowCursor(editor->window, cursor);
}

void CancelSymbolEditorZoomMode(SymbolEditorRecord* editor) {
    if (!editor->zoomMode) return;
    // Cleared before SetEditViewCursor is called, which reads it to choose the cursor.
    editor->zoomMode = false;
    if (editor->topToolPane) VXSetButtonState(editor->topToolPane, kSymEditZoomAreaButton, 0);
    SetEditViewCursor(editor);
}

void SetSymbolEditorTool(SymbolEditorRecord* editor, uint16_t tool) {
    if (editor->currentTab != kSymEditTabDrawing) return;
    CancelSymbolEditorZoomMode(editor);
    // Going from the polygon tool to the select tool keeps the polygon and selects it. Other calls
    // end a text edit and clear the selection, even when the tool stays the same, since that test
    // comes later.
    if (editor->tool == kSymEditToolPoly && tool == kSymEditToolSelect) {
        // FinishCreatePoly calls back into this function with the select tool. The inner call
        // finds no polygon left and completes the switch, so the comparison below then finds the
        // tool already set.
        FinishCreatePoly(editor, true);
    } else {
        DestroySymbolEditorTE(editor);
        ClearSymbolEditorSelection(editor);
    }
    if (tool == editor->tool) return;
    if (editor->toolPane) {
        // The old tool's button is released while editor->tool still names it.
        VXSetButtonState(editor->toolPane, int16_t(editor->tool), 0);
        VXSetButtonState(editor->toolPane, int16_t(tool), 1);
    }
    editor->tool = tool;
    SetEditViewCursor(editor);
}

// The drawing attributes of a new element of the kind between two points.
ElementRecord* BuildSymbolEditorElement(const SymbolEditorRecord* editor, uint8_t kind, Point a, Point b, int16_t extra1,
                                   int16_t extra2) {
    const bool noFill = kind == kElementLine || kind == kElementArrow || kind == kElementNode;
    ElementParamRecord p{};
    p.kind = kind;
    // Filling is passed in this field; the matching flag bits are removed from the style word
    // below.
    p.filled = uint8_t(!noFill && editor->fill);
    p.penWidth = editor->penWidth;
    p.point1 = a;
    p.point2 = b;
    p.frameColor = editor->frameColor;
    p.fillColor = editor->fillColor;
    // The style word holds the own-colour flags of new elements; lines, arrows and pins take no
    // fill colour.
    const auto dropped = uint16_t(kElementOptionalFill | kElementFilled | (noFill ? kElementOwnFillColor : 0));
    p.flags = uint16_t(editor->styleWord & ~dropped);
    p.extra[0] = extra1;
    p.extra[1] = extra2;
    return BuildElement(&p);
}

void EndSymbolEditorPolyBand(SymbolEditorRecord* editor) {
    // The flag makes repeated calls harmless: the overlay is ended only if the band is shown.
    if (editor->polyBandShown && editor->window) VXEndOverlay(editor->window);
    editor->polyBandShown = false;
}

void FinishCreatePoly(SymbolEditorRecord* editor, bool select) {
    EndSymbolEditorPolyBand(editor);
    ElementRecord* poly = editor->constructed;
    // Cleared at once, because the tool change below comes back into this function and must not
    // handle the same polygon twice.
    editor->constructed = nullptr;
    if (!poly || poly->kind != kElementPoly) return;
    CalcElementBounds(poly);
    const std::vector<Point> points = PointsOf(poly);
    ElementRecord* result = poly;
    // Fewer than two points leave nothing. Two different points become a plain line and two equal
    // ones nothing; in these cases the polygon record itself is destroyed.
    if (points.size() < 2) {
        DestroyElement(poly, nullptr);
        result = nullptr;
    } else if (points.size() == 2) {
        result = Same(points[0], points[1]) ? nullptr
                                            : BuildSymbolEditorElement(editor, kElementLine, points[0], points[1], 0, 0);
        DestroyElement(poly, nullptr);
    }
    // Leaves before an undo action is opened or the symbol is marked modified.
    if (!result) return;
    CalcElementBounds(result);
    SetEditModified(editor, false);
    SymUndoCommit commit(editor, kSymUndoCreation);
    LLPush(editor->elements, result);
    CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemElement, result, true);
    InvalEditorView(editor, GrownEditorRect(result->bounds, 2));
    CollectUndoInvalSymbolEditorRect(editor, GrownEditorRect(result->bounds, 2));
    commit.Accept();
    if (select) {
        SetSymbolEditorTool(editor, kSymEditToolSelect);
        editor->tool = kSymEditToolSelect;
        // Set after the tool change, since SetSymbolEditorTool can clear the selection on its way.
        result->flags |= kElementSelected;
        PrepSymbolEditorSelection(editor);
    }
}

// ---- Rotating and mirroring ----

void TransformElement(ElementRecord* e, Point centre, int32_t code) {
    switch (e->kind) {
        case kElementPoly: {
            const int16_t count = ElementAs<PolyElement>(e)->pointCount;
            TransformAbout(PolyPoints(e), count, centre, code);
            break;
        }
        case kElementLine:
        case kElementArrow:
        // Passes point1 as an array of two, which relies on point2 lying directly behind it.
        case kElementNode: TransformAbout(&e->points.point1, 2, centre, code); break;
        default: {
            Point corners[2] = {{e->rect.top, e->rect.left}, {e->rect.bottom, e->rect.right}};
            TransformAbout(corners, 2, centre, code);
            // The corners are put back in order, as a turn or mirroring can leave the first one
            // below or to the right of the second.
            e->rect = Rect{std::min(corners[0].v, corners[1].v), std::min(corners[0].h, corners[1].h),
                           std::max(corners[0].v, corners[1].v), std::max(corners[0].h, corners[1].h)};
            // Odd codes exchange height and width, so the corner ovals must follow: 20 wide and 10
            // high becomes 10 wide and 20 high.
            if (e->kind == kElementRoundRect && (code & 1)) {
                auto* round = ElementAs<RoundRectElement>(e);
                std::swap(round->ovalWidth, round->ovalHeight);
            } else if (e->kind == kElementArc) {
                auto* arc = ElementAs<ArcElement>(e);
                // Only the start angle is passed by address; the sweep is an input.
                VXTransformArc(code, &arc->startAngle, arc->arcAngle);
            } else if (e->kind == kElementImage) {
                auto* image = ElementAs<ImageElement>(e);
                // The new code is combined with the orientation the image already has, so
                // successive turns add up.
                image->orientation = uint8_t(VXTransformTransformation(image->orientation, code));
            }
            break;
        }
    }
    // The bounds are derived from the geometry changed above and must be renewed before callers
    // use them for redrawing.
    CalcElementBounds(e);
}

bool TransformSymbolEditorSelection(SymbolEditorRecord* editor, Point centre, int32_t code) {
    // The selected items are gathered first, so the checks below can refuse the whole operation
    // before one of them is changed.
    std::vector<ElementRecord*> elements;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements))
        if (IsSelected(e)) elements.push_back(e);
    const std::vector<TextRecord*> texts = SelectedTexts(editor);
    std::vector<TextFrameHandle> frames;
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames))
        if (IsSelected(f)) frames.push_back(f);
    Rect before{};
    for (ElementRecord* e : elements) AddEditorArea(&before, e->bounds);
    for (TextRecord* t : texts) AddEditorArea(&before, t->bounds);
    for (TextFrameHandle f : frames) AddEditorArea(&before, (*f)->bounds);
    if (VXEmptyRect(&before)) {
        VXBeep();
        return false;
    }
    // kSelectionCentre is a marker, not a place: it asks for the middle of the selection. Bounds
    // from 10 to 31 give 20 by integer division, which is then snapped to the grid.
    if (centre.v == kSelectionCentre.v && centre.h == kSelectionCentre.h) {
        centre = Point{int16_t((before.top + before.bottom) / 2), int16_t((before.left + before.right) / 2)};
        SnapPointToGrid(&centre, editor->grid);
    }
    const Rect after = TransformedBounds(before, centre, code);
    Rect inside{};
    // The result must lie wholly on the surface, so its overlap with the surface has to equal the
    // result itself. On refusal the symbol has not been marked modified and no undo action exists.
    if (!VXSectRect(&after, &kSymbolEditorSurface, &inside) || inside.top != after.top || inside.left != after.left ||
        inside.bottom != after.bottom || inside.right != after.right) {
        VXBeep();
        return false;
    }
    if (editor->selectionRegion) VXSetEmptyRgn(editor->selectionRegion);
    SetEditModified(editor, false);
    SymUndoCommit commit(editor, kSymUndoTransformation);
    Rect area = before;
    for (ElementRecord* e : elements) {
        ModelWaitCursor();
        // Recorded before the change, with the centre in the place where a move passes its
        // distance.
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemElement, e, centre, int16_t(code));
        TransformElement(e, centre, code);
        AddEditorArea(&area, e->bounds);
        // The pin's companion gets the same centre and code, which keeps the two views in step;
        // only this view's bounds enter the redrawn area.
        if (e->kind == kElementNode)
            if (ElementRecord* companion = GetCompanionNode(editor, e, editor->viewContext)) {
                TransformElement(companion, centre, code);
            }
    }
    for (TextRecord* t : texts) {
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemText, t, centre, int16_t(code));
        TextRecord* companion = GetCompanionText(editor, t, editor->viewContext);
        TransformTextElement(t, editor->window, editor->stringBlock, centre, code);
        if (companion) TransformTextElement(companion, editor->window, editor->stringBlock, centre, code);
        AddEditorArea(&area, t->bounds);
    }
    for (TextFrameHandle f : frames) {
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemFrame, f, centre, int16_t(code));
        TransformTextFrame(f, editor->window, centre, code);
        AddEditorArea(&area, (*f)->bounds);
    }
    area = GrownEditorRect(area, 4);
    InvalEditorView(editor, area);
    CollectUndoInvalSymbolEditorRect(editor, area);
    commit.Accept();
    // Renews the handles, whose places have changed with the items.
    PrepSymbolEditorSelection(editor);
    return true;
}

// ---- Text editing ----

void DestroySymbolEditorTE(SymbolEditorRecord* editor) {
    VXTERecord* te = editor->textEdit;
    if (!te) return;
    // May yield no frame; together with te->length and editedFrame this decides below which frame
    // survives.
    TextFrameHandle frame = CreateTextFrameFromTE(te, nullptr, editor->editedFrame, editor->styleList);
    // A new text is the undoable action. A frame edited again that goes is replaced by a new
    // record, or by none, which the last action does not name: that action is dropped.
    const bool made = frame && !editor->editedFrame;
    if (editor->editedFrame && (frame || te->length == 0)) ClearSymbolEditorUndoAction(editor);
    // Stays empty when an existing frame was edited, so that only a new text opens an undo action.
    std::optional<SymUndoCommit> commit;
    if (made) {
        SetEditModified(editor, false);
        commit.emplace(editor, kSymUndoCreation);
    }
    if (frame) {
        LLPush(editor->frames, frame);
        // The frame is a new record, so its themed flag is set or cleared from the editor's state
        // rather than left as created.
        if (editor->state & kSymEditEditedThemed) (*frame)->flags |= kFrameFlagThemed;
        else (*frame)->flags &= uint16_t(~kFrameFlagThemed);
        CollectUndoSymbolEditorItemExistance(editor, kSymUndoItemFrame, frame, true);
        CollectUndoInvalSymbolEditorRect(editor, GrownEditorRect((*frame)->bounds, 2));
    }
    if (commit) commit->Accept();
    if (editor->editedFrame) {
        // A text that could not become a frame keeps the frame it was edited from.
        if (frame || te->length == 0) DestroyTextFrame(editor->editedFrame);
        else LLPush(editor->frames, editor->editedFrame);
        editor->editedFrame = nullptr;
    }
    InvalSymbolEditorView(editor, nullptr);
    // Disposed of last, because te->length is still read in the decisions above.
    VXTEDispose(te);
    editor->textEdit = nullptr;
}
}  // namespace plexa
