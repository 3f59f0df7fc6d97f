/*
 * Turns clicks and tracked rectangles into selection flags on a symbol's elements, texts and
 * frames, and drags and moves what is selected. A hit test yields the item, ClickSelect changes
 * its flag, and DragEditorSelection follows the mouse and hands the final offset to
 * MoveEditorSelection, which shifts the real items under one undo action. The flags on the items
 * are the selection itself; selectedElement and selectedFrame in the editor record are derived
 * from them, so a flag change has to be followed by PrepSymbolEditorSelection. While the mouse is
 * down only a copy or dashed rectangles move.
 */
#include "symboleditor/symselect.h"

#include <algorithm>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "graphics/grafport.h"
#include "graphics/hittest.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/symboltexts.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "symboleditor/symcreate.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselection.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// The Option key's code for the pin-text offsets.
constexpr uint16_t kOptionKeyCode = 58;
constexpr int32_t kElementHitTolerance = 3;

// Shared edges count as inside: an item with exactly the area's bounds is contained.
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom && inner.right <= outer.right;
}

// Decides bit 2 of an element's flags, which CalcEditorModifiers reads to offer reshape handles
// instead of frame handles.
bool PickedForReshape(const VXEventRecord* event) {
    return event->u.mouse.button == 1 || (event->u.mouse.modifiers & kVXModCommand);
}

// Drawing into a pixel test around the point, the screen flag off.
struct PixelTest {
    // The whole flag word is kept, so the destructor brings back the earlier state of the screen
    // flag whatever it was.
    uint32_t saved;
    PixelTest(SymbolEditorRecord* editor, Point point) : saved(gGenFlags) {
        gGenFlags &= ~1u;
        StartPixelHitTestEx(editor->window ? &editor->window->graf : nullptr, _LPNT{point.v, point.h});
    }
    // Being a destructor, this also runs when a hit test leaves its loop or returns early, so the
    // pixel test cannot stay open.
    ~PixelTest() {
        StopPixelHitTest();
        gGenFlags = saved;
    }
};

}  // namespace

// ---- Hit tests ----

ElementRecord* HitTestEditorElements(SymbolEditorRecord* editor, Point point) {
    // The result is the earliest element in the list that is hit at a tolerance from 0 to 3. If
    // element 5 is hit exactly and element 2 only at tolerance 2, the third pass still replaces 5
    // with 2, because 2 lies in front.
    const std::vector<ElementRecord*> elements = EditorListItems<ElementRecord*>(editor->elements);
    ImageList* images = GetElementListImageList(editor->elements);
    PixelTest test(editor, point);
    size_t front = elements.size();  // elements before the one found lie in front of it
    ElementRecord* found = nullptr;
    for (int16_t t = 0; t <= kElementHitTolerance; ++t) {
        for (size_t i = 0; i < front; ++i) {
            ElementRecord* e = elements[i];
            const Rect bounds = GrownEditorRect(e->bounds, t);
            // The bounds test spares drawing elements that are nowhere near the point; the bounds
            // grow with the tolerance so that a near miss still gets its pixel test.
            if (!VXPtInRect(point, &bounds)) continue;
            // A filled image is hit anywhere in its grown bounds, without being drawn.
            if (e->kind == kElementImage && (e->flags & kElementFilled)) {
                found = e;
                front = i;
                break;
            }
            // Pixels left by the element drawn before would otherwise count as a hit on this one.
            ResetPixelHitTest();
            DrawElement(e, images ? images : editor->images, false, false);
            if (HitTestPixels(t, t)) {
                found = e;
                front = i;
                break;
            }
        }
    }
    return found;
}

TextRecord* HitTestEditorTextLabels(SymbolEditorRecord* editor, Point point) {
    // The smallest rectangles are tried first over the whole list, so a text with the point well
    // inside wins over an earlier one that is only touched at its edge.
    for (int16_t grow : {int16_t(-1), int16_t(0), int16_t(1)})
        for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
            if (t->flags & kTextFlagHidden) continue;
            const Rect r = GrownEditorRect(t->bounds, grow);
            if (VXPtInRect(point, &r)) return t;
        }
    return nullptr;
}

TextFrameHandle HitTestEditorTextFrames(SymbolEditorRecord* editor, Point point) {
    // The PixelTest in the loop saves and restores the word as already cleared here, so the
    // caller's value returns only with the assignment after the loop.
    const uint32_t saved = gGenFlags;
    gGenFlags &= ~1u;
    TextFrameHandle hit = nullptr;
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        if (!VXPtInRect(point, &(*f)->bounds)) continue;
        // A frame of fewer than two lines is hit by its bounds alone. Longer ones must have drawn
        // pixels within 7 of the point, so a click in their blank parts can reach a frame further
        // on.
        if ((*f)->lineCount < 2) {
            hit = f;
            break;
        }
        PixelTest test(editor, point);
        DrawTextFrame(f, false);
        if (HitTestPixels(7, 7)) {
            hit = f;
            break;
        }
    }
    gGenFlags = saved;
    return hit;
}

// ---- By click ----

void WillSelectEditorItem(SymbolEditorRecord* editor, bool extend) {
    if (!extend) {
        ClearSymbolEditorSelection(editor);
        return;
    }
    // The two pointers stay set here. ClickSelect's later PrepSymbolEditorSelection clears them
    // when it counts more than one item, and this redraw removes the handles.
    if (editor->selectedElement || editor->selectedFrame) InvalEditorSelectionBounds(editor);
}

namespace {

// The selection rules shared by the three kinds; `selected`, `select` and `deselect` act on the
// item.
template <class IsSelected, class Select, class Deselect>
void ClickSelect(SymbolEditorRecord* editor, const VXEventRecord* event, const Rect& bounds, IsSelected isSelected,
                 Select select, Deselect deselect) {
    InvalEditorView(editor, bounds);
    const bool shift = event->u.mouse.shift != 0;
    // A shift click on a selected item only takes it out of the selection; no drag starts from it.
    if (shift && isSelected()) {
        deselect();
        PrepSymbolEditorSelection(editor);
        return;
    }
    // A plain click on an item that is already selected leaves the others selected, so a group can
    // be dragged by one of its members.
    if (!isSelected()) {
        WillSelectEditorItem(editor, shift);
        select();
    }
    // The flags are final at this point; the single-item pointers must be brought up to date
    // before the drag begins.
    PrepSymbolEditorSelection(editor);
    InvalEditorSelectionBounds(editor);
    DragEditorSelection(editor, event);
}

}  // namespace

void DoEditorElementSelection(SymbolEditorRecord* editor, const VXEventRecord* event, ElementRecord* e) {
    ClickSelect(
        editor, event, e->bounds, [e] { return (e->flags & kElementSelected) != 0; },
        [e, event] {
            e->flags |= kElementSelected;
            // The reshape bit is settled when the click newly selects the element; clicking one
            // that is already selected does not come through here.
            if (PickedForReshape(event)) e->flags |= 2;
            else e->flags &= uint16_t(~2u);
        },
        [editor, e] {
            if (editor->selectedElement == e) editor->selectedElement = nullptr;
            // Mask 3 removes the reshape bit with the selection, so it does not linger until the
            // next one.
            e->flags &= uint16_t(~3u);
        });
}

void DoEditorTextLabelSelection(SymbolEditorRecord* editor, const VXEventRecord* event, TextRecord* t) {
    // A pin text counts as selected when its pin is, so a plain click on it drags the present
    // selection instead of starting a new one.
    ClickSelect(
        editor, event, t->bounds, [t] { return IsEditorTextSelected(t); },
        [t] { t->flags |= kTextFlagSelected; }, [t] { t->flags &= uint16_t(~kTextFlagSelected); });
}

void DoEditorTextFrameSelection(SymbolEditorRecord* editor, const VXEventRecord* event, TextFrameHandle f) {
    ClickSelect(
        editor, event, (*f)->bounds, [f] { return ((*f)->flags & kFrameFlagSelected) != 0; },
        [f] { (*f)->flags |= kFrameFlagSelected; },
        [editor, f] {
            if (editor->selectedFrame == f) editor->selectedFrame = nullptr;
            (*f)->flags &= uint16_t(~kFrameFlagSelected);
        });
}

// ---- By area ----

bool TrackEditorSelectionRect(SymbolEditorRecord* editor, const VXEventRecord* event, Rect* area) {
    // The area is written only on success; after false the caller's rectangle is unchanged.
    if (!editor->window) return false;
    LRect r{};
    if (!VXTrackSelectRect(editor->window, event, true, nullptr, nullptr, &r)) return false;
    *area = Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
    return true;
}

void DoEditorAreaSelection(SymbolEditorRecord* editor, const Rect& area, bool shift, bool option) {
    // Nothing is cleared here first: without shift the enclosed items are added to what is already
    // selected.
    if (option) {
        for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
            if (!Contains(area, t->bounds)) continue;
            // Hidden texts are not newly selected, but with shift one that is already selected can
            // still be dropped.
            if (shift && (t->flags & kTextFlagSelected)) t->flags &= uint16_t(~kTextFlagSelected);
            else if (!(t->flags & (kTextFlagHidden | kTextFlagSelected))) t->flags |= kTextFlagSelected;
        }
    } else {
        for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
            if (!Contains(area, e->bounds)) continue;
            if (shift) e->flags ^= kElementSelected;
            else e->flags |= kElementSelected;
            // Elements chosen by area start with frame handles, even if they were picked for
            // reshaping before.
            e->flags &= uint16_t(~2u);
        }
    }
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        if (!Contains(area, (*f)->bounds)) continue;
        if (!((*f)->flags & kFrameFlagSelected)) (*f)->flags |= kFrameFlagSelected;
        else if (shift) (*f)->flags &= uint16_t(~kFrameFlagSelected);
    }
    PrepSymbolEditorSelection(editor);
    InvalEditorSelectionBounds(editor);
}

// ---- Dragging ----

namespace {

struct SelectionDrag {
    SymbolEditorRecord* editor;
    ElementRecord* image;  // the single element's copy, or none
    Point start;
    // The total distance from the start, not the last step.
    Point offset;
    // The bounds at the start of the drag, clipped to the surface; MoveSelectionDrag takes its
    // limits from them.
    Rect dragged;
};

void DrawSelectionDrag(VXWindowRecordTag*, void* data) {
    auto* d = static_cast<SelectionDrag*>(data);
    // The copy has already been moved by MoveSelectionDrag and is drawn where it is. Without a
    // copy the real items are still in place, so their rectangles are drawn shifted by the offset.
    if (d->image) {
        VXPenNormal();
        DrawElement(d->image, GetElementListImageList(d->editor->elements), false, false);
        return;
    }
    FrameEditorSelectionRects(d->editor, d->offset);
}

void MoveSelectionDrag(Point p, void* data) {
    auto* d = static_cast<SelectionDrag*>(data);
    // The dragged rectangle stays on the surface.
    int32_t dv = p.v - d->start.v, dh = p.h - d->start.h;
    const Rect& s = kSymbolEditorSurface;
    // The limits are the room left on either side. If the surface began at 0 and the rectangle's
    // top were 20, dv would stop at -20.
    dv = std::clamp<int32_t>(dv, s.top - d->dragged.top, s.bottom - d->dragged.bottom);
    dh = std::clamp<int32_t>(dh, s.left - d->dragged.left, s.right - d->dragged.right);
    if (dv == d->offset.v && dh == d->offset.h) return;
    // The copy keeps its position between calls, so it gets only the difference: going from a
    // total of 5 to 8 moves it by 3.
    if (d->image) OffsetElement(d->image, Point{int16_t(dv - d->offset.v), int16_t(dh - d->offset.h)});
    d->offset = Point{int16_t(dv), int16_t(dh)};
    if (d->editor->window) VXUpdateOverlay(d->editor->window);
}

// A pin number or name text's offset from its pin's end becomes the preferences' offset for that
// kind of text and that pin orientation.
void RecordPinTextOffset(const TextRecord* t) {
    // The top two bits of the kind tell number and name texts apart; other kinds, and texts
    // without a pin as owner, change nothing.
    const uint16_t mark = t->kind & 0xC000;
    const auto* pin = reinterpret_cast<const ElementRecord*>(t->owner);
    if ((mark != kTextKindPinNumber && mark != kTextKindPinName) || !pin || pin->kind != kElementNode) return;
    // The preferences' own record (the built-in defaults are never written).
    const auto preferences = GetSymbolTextHooks().preferences;
    const SymbolTextOffsets* record = preferences ? preferences() : nullptr;
    const int32_t orientation = Node_Orient(pin);
    // Orientations 1 to 4 index entries 0 to 3 below, so a value outside that range must not get
    // past this line.
    if (!record || orientation < 1 || orientation > 4) return;
    auto& offsets = const_cast<SymbolTextOffsets&>(*record);
    const Point position = GetTextElementPosition(t);
    // With the pin's point2 at v 100, h 50 and the text at v 96, h 58, the recorded offset is v
    // -4, h 8.
    const Point offset{int16_t(position.v - pin->points.point2.v), int16_t(position.h - pin->points.point2.h)};
    (mark == kTextKindPinNumber ? offsets.pinNumber : offsets.pinName)[orientation - 1] = offset;
    ChangedPreferences(1);
}

}  // namespace

void DragEditorSelection(SymbolEditorRecord* editor, const VXEventRecord* event) {
    if (!editor->window) return;
    SelectionDrag d{editor, nullptr, EditorDragPoint(editor, EditorEventPoint(editor, event)), {}, {}};
    int32_t elements = 0, texts = 0, frames = 0;
    ElementRecord* single = nullptr;
    // The text count covers only texts with their own flag, so a selected pin with its texts still
    // counts as one element and is dragged as a copy.
    CountSymbolEditorSelection(editor, &elements, &single, &texts, nullptr, &frames, nullptr);
    ImageList* images = GetElementListImageList(editor->elements);
    if (elements == 1 && texts == 0 && frames == 0 && single) {
        d.image = DuplicateElement(single, false, images, images);
        if (d.image) {
            // This bit is set just as long as the copy exists; it is cleared again when the copy
            // is destroyed below.
            editor->dragState |= 1;
            InvalEditorView(editor, single->bounds);
            d.dragged = d.image->bounds;
        }
    }
    // Reached for a mixed or multiple selection, and also when no copy could be made.
    if (!d.image) GetEditorHiliteBounds(editor, &d.dragged);
    // Clipping keeps a zero offset within the limits. With a surface top of 0 and a selection top
    // of -10, the lowest dv would be 10 and the first mouse move would push everything down.
    Rect clipped{};
    if (VXSectRect(&d.dragged, &kSymbolEditorSurface, &clipped)) d.dragged = clipped;
    // The overlay holds a pointer to the local d, so it has to end before this function returns.
    VXBeginOverlayForPanes(editor->window, kVXOverlayMainPane, DrawSelectionDrag, &d);
    Point end{};
    TrackEditorDrag(editor, event, 1, -1, MoveSelectionDrag, &d, &end);
    if (editor->window) VXEndOverlay(editor->window);
    // Destroyed only after the overlay has ended, because DrawSelectionDrag draws from it.
    if (d.image) {
        DestroyElement(d.image, images);
        editor->dragState &= uint8_t(~1u);
    }
    // A click without movement ends here, before the symbol is marked modified; the single element
    // is redrawn in its old place.
    if (!d.offset.v && !d.offset.h) {
        if (single) InvalEditorView(editor, single->bounds);
        return;
    }
    SetEditModified(editor, true);
    (void)MoveEditorSelection(editor, d.offset.h, d.offset.v);
}

// ---- Moving ----

bool MoveEditorSelection(SymbolEditorRecord* editor, int16_t dh, int16_t dv) {
    if (!dh && !dv) return false;
    // Point holds v before h, the reverse of the parameters: dh 5 and dv -2 become {-2, 5}.
    const Point by{dv, dh};
    SymUndoCommit commit(editor, kSymUndoMove);
    Rect area{};
    bool moved = false;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
        if (!(e->flags & kElementSelected)) continue;
        // Bounds are added before and after the move, so that both the place left and the place
        // taken are redrawn.
        AddEditorArea(&area, e->bounds);
        // Collected while the element is still at its old place. The final 0 stands where
        // TransformSymbolEditorSelection passes its transformation code.
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemElement, e, by, 0);
        OffsetElement(e, by);
        AddEditorArea(&area, e->bounds);
        moved = true;
        if (e->kind == kElementNode)
            if (ElementRecord* companion = GetCompanionNode(editor, e, editor->viewContext)) OffsetElement(companion, by);
    }
    std::vector<TextRecord*> movedTexts;
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts)) {
        if (!IsEditorTextSelected(t)) continue;
        // Hidden texts move too, keeping their place relative to the rest, but add nothing to the
        // redrawn area.
        const bool hidden = t->flags & kTextFlagHidden;
        if (!hidden) AddEditorArea(&area, t->bounds);
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemText, t, by, 0);
        TextRecord* companion = t->kind >= kTextKindPinNumber ? GetCompanionText(editor, t, editor->viewContext) : nullptr;
        OffsetTextElement(t, dh, dv);
        if (companion) OffsetTextElement(companion, dh, dv);
        if (!hidden) AddEditorArea(&area, t->bounds);
        // Texts that merely follow their selected pin are left out, as their offset from the pin
        // does not change.
        if (t->flags & kTextFlagSelected) movedTexts.push_back(t);
        moved = true;
    }
    // Option held over one pin text: its place beside the pin becomes the default for new pins.
    int32_t selectedTexts = 0;
    CountSymbolEditorSelection(editor, nullptr, nullptr, &selectedTexts, nullptr, nullptr, nullptr);
    // Runs after the text has moved, so its new place is what gets recorded.
    if (VXTestKey(kOptionKeyCode) && selectedTexts == 1 && movedTexts.size() == 1) RecordPinTextOffset(movedTexts[0]);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        if (!((*f)->flags & kFrameFlagSelected)) continue;
        AddEditorArea(&area, (*f)->bounds);
        CollectUndoMoveSymbolEditorItem(editor, kSymUndoItemFrame, f, by, 0);
        OffsetTextFrame(f, dh, dv);
        AddEditorArea(&area, (*f)->bounds);
        moved = true;
    }
    // With nothing selected the undo action opened above is withdrawn.
    if (!moved) {
        commit.Abort();
        return false;
    }
    area = GrownEditorRect(area, 4);
    InvalEditorView(editor, area);
    // The undo action gets the same area, covering the old and the new places.
    CollectUndoInvalSymbolEditorRect(editor, area);
    commit.Accept();
    PrepEditorModifiers(editor);
    return true;
}

}  // namespace plexa
