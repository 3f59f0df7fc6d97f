// Selecting by click and rectangle, dragging the selection, resizing frames and sheet symbols,
// dragging sheet-symbol ports and drawing new sheet symbols.
#include "sheeteditor/sheetdrag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/bitarray.h"
#include "foundation/memory.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/regions.h"
#include "model/busses.h"
#include "model/elements.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/sheetindex.h"
#include "model/sheetselected.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "platform/input_platform.h"
#include "sheeteditor/bussdrag.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/wirestretch.h"
#include "sheeteditor/sheetmove.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/spicewindows.h"
#include "symboleditor/syminfodialog.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Reasons of a change (the sheet's modified status).
constexpr int32_t kModifiedResize = 40;
// A sheet symbol resized or its port moved: the drawing changed (the undoable action).
constexpr int32_t kModifiedSheetSymbol = 0x08;
// The sub-kind of the custom undo operation that keeps a sheet symbol's port data.
constexpr int32_t kUndoCustomSheetSymbolPorts = 4;
constexpr int32_t kModifiedNewSheetSymbol = 97;
// Set by DragSelection only when the drag ends at a nonzero snapped offset, so a plain click
// leaves the modified status alone.
constexpr int32_t kModifiedDrag = 104;
// Undo.
// Element flag bit 1: the element shows its shape handles.
constexpr uint16_t kElementReshape = 0x0002;
// Symbol flag bit 31: taken by a rectangle only when wholly inside it.
constexpr uint32_t kSymbolFlagWhollyInside = 0x80000000u;

// A sheet symbol's port data as it was (the symbol found again by its serial number), exchanged
// with what the symbol holds on each replay.
struct SheetSymbolPortsUndo {
    uint32_t serial;
    // Owned by this record. After each replay it holds whichever state the symbol does not, and a
    // discard frees the one held at that moment.
    Handle ports;
};

// One function serves undo and redo: each replay swaps the symbol's port data with the kept
// handle, so a second replay swaps it back. With state A kept and B in the symbol, undo leaves A
// in the symbol and B here, and redo reverses that.
void ReplaySheetSymbolPorts(void* owner, uint16_t ownerKind, UndoOp* op, int32_t discard) {
    auto* kept = reinterpret_cast<SheetSymbolPortsUndo*>(op->data);
    // Discarding comes before the owner checks, because the memory must go whatever the owner is
    // and even if the symbol no longer exists. Clearing op->data leaves no stale pointer behind.
    if (discard) {
        if (kept && kept->ports) MemFree(kept->ports);
        delete kept;
        op->data = 0;
        return;
    }
    if (ownerKind != kUndoOwnerSheet || !kept) return;
    auto* sheet = static_cast<SheetRecord*>(owner);
    // The symbol is looked up by serial on each replay, since its record may have been replaced
    // since the action. If it is not found, nothing is swapped and the kept data stays for a later
    // replay or discard.
    SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, kept->serial);
    if (!symbol) return;
    std::swap(symbol->sheetSymbolData, kept->ports);
    NoteSheetItemPlaces();  // the symbol's box and ports are where they were
}

// A sheet symbol as it is before it is resized or a port of it moves: its port data, its texts
// and the nets on its ports.
void CollectUndoSheetSymbol(SheetUndoCommit& commit, SymbolRecord* symbol) {
    // Must run before the caller changes the symbol, because what is cloned and collected here is
    // the state undo returns to.
    if (!commit.Collecting()) return;
    SheetRecord* sheet = commit.Sheet();
    Handle copy = symbol->sheetSymbolData ? CloneHandle(nullptr, symbol->sheetSymbolData) : nullptr;
    if (!copy) {
        // Without the copy undo could not give the symbol back: the action is not kept.
        commit.Abort();
        return;
    }
    // The undo operation takes over the copied handle here; ReplaySheetSymbolPorts frees it when
    // the operation is discarded.
    CollectUndoCustomSheetAction(sheet, kUndoCustomSheetSymbolPorts, ReplaySheetSymbolPorts,
                                 reinterpret_cast<uint64_t>(new SheetSymbolPortsUndo{symbol->serial, copy}), 0);
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link)
        if (IsTextOwnedBySymbol(t, symbol) > 0) CollectUndoSwapSheetItem(sheet, kUndoItemText, t);
    // A port's index is also its node number in the nets, and its buss flag decides which of the
    // two lists to search. The flags must therefore still be the old ones when this runs.
    for (int32_t port = 0; port < CountSheetSymbolPorts(symbol); ++port) {
        const auto node = uint16_t(port);
        if (GetSheetSymbolPortFlags(symbol, port) & kSheetPortBuss)
            CollectUndoSwapSheetItem(sheet, kUndoItemBuss, GetConnectedBuss(sheet->bussList, symbol, node, nullptr, nullptr));
        else
            CollectUndoSwapSheetItem(sheet, kUndoItemSignal,
                                     GetConnectedSignal(sheet->signalList, symbol, node, nullptr, nullptr));
    }
}

// Both edges are allowed results: with top 0 and bottom 100, a v of 120 becomes 100. std::clamp
// needs top <= bottom and left <= right.
Point PinInto(Point p, const Rect& r) {
    return Point{int16_t(std::clamp<int32_t>(p.v, r.top, r.bottom)),
                 int16_t(std::clamp<int32_t>(p.h, r.left, r.right))};
}

// Shared edges count as inside, so a rectangle lies within itself.
bool Within(const Rect& inner, const Rect& outer) {
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
           inner.right <= outer.right;
}

// Empty rectangles are skipped on both sides. A box that starts as an empty rectangle is replaced
// by the first real one instead of being stretched to reach it from the origin.
void Unite(Rect* into, const Rect& r) {
    if (VXEmptyRect(&r)) return;
    if (VXEmptyRect(into)) *into = r;
    else VXUnionRect(into, &r, into);
}

void Redraw(SheetRecord* sheet, Rect r, int16_t grow = 0) {
    if (VXEmptyRect(&r)) return;
    if (grow) VXInsetRect(&r, int16_t(-grow), int16_t(-grow));
    InvalSheetView(sheet, &r);
}

// The area the handles take now (their boxes grown by one).
Rect HandleArea(const SheetRecord* sheet) {
    Rect area;
    VXSetEmptyRect(&area);
    const int32_t s = SheetModifierBoxSize(sheet);
    const ItemModifier* m = SheetModifiers(sheet);
    for (int32_t i = 0; i < CountSheetModifiers(sheet); ++i) {
        // For a box size of 5, half is 3 and the area runs from 3 before the centre to 4 after it,
        // 7 units in all. With no handles the result stays empty, which Redraw ignores.
        const int32_t half = s / 2 + 1;
        Unite(&area, Rect{int16_t(m[i].v - half), int16_t(m[i].h - half), int16_t(m[i].v + half + 1),
                          int16_t(m[i].h + half + 1)});
    }
    return area;
}

Point EventPoint(const VXEventRecord* event) { return Point{event->u.mouse.v, event->u.mouse.h}; }

// One clickable item, whatever its kind.
struct ClickItem {
    SheetRecord* sheet;
    // Exactly one of these four pointers is to be set. The methods test them in this order and use
    // element without a check, so an item with none set would dereference null.
    SymbolRecord* symbol = nullptr;
    TextRecord* text = nullptr;
    TextFrameHandle frame = nullptr;
    ElementRecord* element = nullptr;

    bool Selected() const {
        if (symbol) return symbol->flags & kSymbolFlagSelected;
        if (text) return text->flags & kTextFlagSelected;
        if (frame) return (*frame)->flags & kFrameFlagSelected;
        return element->flags & kElementSelected;
    }
    void Select(bool on) const {
        // Deselecting an element also drops its reshape flag, so the next plain selection does not
        // start with shape handles.
        if (symbol) symbol->flags = on ? symbol->flags | kSymbolFlagSelected : symbol->flags & ~kSymbolFlagSelected;
        else if (text) text->flags = uint16_t(on ? text->flags | kTextFlagSelected : text->flags & ~kTextFlagSelected);
        else if (frame) (*frame)->flags = uint16_t(on ? (*frame)->flags | kFrameFlagSelected : (*frame)->flags & ~kFrameFlagSelected);
        else element->flags = uint16_t(on ? element->flags | kElementSelected
                                          : element->flags & ~(kElementSelected | kElementReshape));
        // Only selecting is reported to the sheet's selection notes; deselecting just clears the
        // flag.
        if (!on) return;
        if (symbol) NoteSheetItemSelected(sheet, SheetItemKind::kSymbol, symbol);
        else if (text) NoteSheetItemSelected(sheet, SheetItemKind::kText, text);
        else if (frame) NoteSheetItemSelected(sheet, SheetItemKind::kTextFrame, frame);
        else NoteSheetItemSelected(sheet, SheetItemKind::kElement, element);
    }
    Rect Bounds() const {
        Rect r;
        if (symbol) GetSelectedSymbolBounds(sheet, symbol, &r);
        else if (text) r = text->bounds;
        else if (frame) r = (*frame)->bounds;
        else r = element->bounds;
        return r;
    }
};

// Shift on a selected item takes it out of the selection and ends there. Any other press selects
// the item and goes straight on to DragSelection, which returns after the drag is over.
void DoClickSelection(const ClickItem& item, const VXEventRecord* event) {
    SheetRecord* sheet = item.sheet;
    // Taken before CalcSheetSelection, after which HandleArea gives the new handles. Both areas
    // are redrawn so that old handles disappear and new ones show.
    const Rect oldHandles = HandleArea(sheet);
    const bool shift = event->u.mouse.shift;
    if (shift && item.Selected()) {
        item.Select(false);
        const Rect bounds = item.Bounds();
        SelectionRgnRemove(sheet->selectionRegion, &bounds);
        CalcSheetSelection(sheet, nullptr);
        Redraw(sheet, oldHandles);
        Redraw(sheet, HandleArea(sheet));
        Redraw(sheet, bounds, 2);
        return;
    }
    // A press on an item already selected changes no selection: the drag then has nothing to
    // redraw before its overlay.
    const bool unchanged = !shift && item.Selected();
    // Only a plain press on an unselected item clears the rest. A press on one item of a selected
    // group keeps the group, so that the whole group can be dragged.
    if (!shift && !item.Selected()) ClearDrawingSelection(sheet);
    item.Select(true);
    if (item.element) {
        // Button 1 or the command modifier asks for shape handles. Another press without them
        // switches an element back to plain selection.
        const bool reshape = event->u.mouse.button == 1 || (event->u.mouse.modifiers & kPlatformModCommand);
        item.element->flags = uint16_t(reshape ? item.element->flags | kElementReshape
                                               : item.element->flags & ~kElementReshape);
    }
    const Rect bounds = item.Bounds();
    SelectionRgnAdd(sheet->selectionRegion, &bounds);
    CalcSheetSelection(sheet, nullptr);
    Redraw(sheet, oldHandles);
    Redraw(sheet, HandleArea(sheet));
    Redraw(sheet, bounds, 2);
    DragSelection(sheet, item.symbol, event, !unchanged);
    if (item.symbol) SpiceParametersSelection(sheet, item.symbol);
}

// Lives on DragSelection's stack while the overlay is up. The overlay callback reads the offset
// from it at each repaint, so a move is made by changing the offset and then updating the overlay.
struct SelectionDrag {
    SheetRecord* sheet;
    Point offset;
};

void DrawSelectionDrag(VXWindowRecordTag*, void* data) {
    auto* drag = static_cast<SelectionDrag*>(data);
    FrameSheetSelectionRects(drag->sheet, drag->offset);
}

// The box of every frame the drag's overlay draws, unmoved; empty when it draws none.
Rect SelectionFramesBox(SheetRecord* sheet) {
    Rect box;
    VXSetEmptyRect(&box);
    EnumSheetSelectionRects(
        sheet,
        [](SheetRecord*, const Rect* bounds, void* data) {
            Rect* into = static_cast<Rect*>(data);
            if (VXEmptyRect(bounds)) return;
            if (VXEmptyRect(into)) *into = *bounds;
            else VXUnionRect(into, bounds, into);
        },
        &box);
    return box;
}

// Repaints the drag's overlay where its frames stand at the offset.
void UpdateSelectionFrames(VXWindowRecordTag* window, const Rect& box, Point offset) {
    if (VXEmptyRect(&box)) return;
    // The unmoved box is shifted on both axes: a box of top 10, left 20, bottom 30, right 60 at
    // offset v 5, h -8 gives 15, 12, 35, 52.
    const LRect area{box.top + offset.v, box.left + offset.h, box.bottom + offset.v, box.right + offset.h};
    VXUpdateOverlayArea(window, &area);
}

struct RubberBand {
    Rect frame;
    // The two resizes start with false and set it at the first tracked point, so a drag that never
    // began draws nothing and changes no size. Drawing a new sheet symbol starts with true.
    bool shown;
};

void DrawRubberBand(VXWindowRecordTag*, void* data) {
    auto* band = static_cast<RubberBand*>(data);
    if (!band->shown) return;
    VXPenNormal();
    VXSetLineDashInterval(3, 3, 0);
    VXFrameRect(&band->frame);
    VXPenNormal();
}

// The rectangle spanned by two points.
Rect Span(Point a, Point b) {
    // The order of the points does not matter: v 50, h 80 and v 20, h 100 give top 20, left 80,
    // bottom 50, right 100. Dragging up or left of the start thus still gives a proper rectangle.
    return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// Follows a drag in the sheet's window: calls step(point) with each pad point (the first one
// where the drag began), until the button goes up. False when the drag never began.
template <class F>
bool FollowDrag(SheetRecord* sheet, int32_t slop, F&& step) {
    VXWindowRecordTag* window = sheet->window;
    if (!window) return false;
    // The id is kept because the window may close while the drag waits for events. Looking it up
    // by id tells whether the pointer may still be used.
    const int32_t id = window->windowID;
    _LPNT point{};
    int16_t pane = 0;
    if (!VXWaitDragBegin(window, kVXTrackLeft, slop, slop, &point, &pane, -1)) return false;
    for (bool going = true; going;) {
        step(Point{int16_t(point.v), int16_t(point.h)});
        going = VXWaitDragEnd(window, kVXTrackLeft, true, &point);
        // Returns true without another step once the window is gone, so the result does not say
        // that the window survived. Callers must look up the id themselves before touching the
        // window or the sheet.
        if (!VXGetWindowFromId(id)) return true;
    }
    // The last wait stored the release point and ended the loop before a step saw it, so it is
    // passed on here. Without this the drag would stop one point short.
    step(Point{int16_t(point.v), int16_t(point.h)});
    return true;
}

}  // namespace

// Pinning comes first, so a point outside the page snaps from the nearest page edge. The snapped
// result is not pinned again.
Point SnapPointToSheetView(const SheetRecord* sheet, Point point) {
    return SnapToSheetGrid(sheet, PinInto(point, sheet->sheetBounds));
}

void FrameSheetSelectionRects(SheetRecord* sheet, Point offset) {
    VXPenNormal();
    EnumSheetSelectionRects(
        sheet,
        [](SheetRecord*, const Rect* bounds, void* data) {
            if (VXEmptyRect(bounds)) return;
            const Point* by = static_cast<const Point*>(data);
            Rect r = *bounds;
            // VXOffsetRect takes h before v, the reverse of the order of Point's fields. The
            // rectangle is moved in a copy because the enumerated one is const.
            VXOffsetRect(&r, by->h, by->v);
            VXFrameRect(&r);
        },
        &offset);
}

void DoSymbolSelection(SheetRecord* sheet, SymbolRecord* symbol, const VXEventRecord* event) {
    DoClickSelection(ClickItem{sheet, symbol}, event);
}

void DoTextSelection(SheetRecord* sheet, TextRecord* text, const VXEventRecord* event) {
    // ClickItem is filled in declaration order, so the null stands for symbol. The frame and
    // element versions pass one and two more nulls for the same reason.
    DoClickSelection(ClickItem{sheet, nullptr, text}, event);
}

void DoTextFrameSelection(SheetRecord* sheet, TextFrameHandle frame, const VXEventRecord* event) {
    DoClickSelection(ClickItem{sheet, nullptr, nullptr, frame}, event);
}

void DoElementSelection(SheetRecord* sheet, ElementRecord* element, const VXEventRecord* event) {
    DoClickSelection(ClickItem{sheet, nullptr, nullptr, nullptr, element}, event);
}

// Runs the whole drag: only outlines move while the button is down, and the items themselves move
// once at the end. A null clicked means that no symbol's origin has to land on the grid.
void DragSelection(SheetRecord* sheet, SymbolRecord* clicked, const VXEventRecord* event, bool redraw) {
    if (!sheet || !sheet->window) return;
    // The start is snapped like every later point, so without a clicked symbol the offset is the
    // difference of two snapped points.
    const Point start = SnapPointToSheetView(sheet, EventPoint(event));
    const Rect& page = sheet->sheetBounds;
    Rect bounds;
    if (!CalcSheetHiliteBounds(sheet, &bounds)) return;
    Rect shown;
    if (redraw && VXSectRect(&bounds, &page, &shown)) Redraw(sheet, shown);
    // The mouse stays where the highlighted bounds stay inside the page (with a little slack).
    Rect limit{int16_t(start.v - bounds.top), int16_t(start.h - bounds.left),
               int16_t(page.bottom + start.v - bounds.bottom), int16_t(page.right + start.h - bounds.right)};
    // Before the slack, with a page of 0..1000, bounds of 100..200 and a press at 150, the limit
    // is 50..950. At 50 the bounds reach 0 and at 950 they reach 1000. The negative inset widens
    // this by the slack.
    VXInsetRect(&limit, -kDragPageSlack, -kDragPageSlack);
    SelectionDrag drag{sheet, {0, 0}};
    VXWindowRecordTag* window = sheet->window;
    const int32_t id = window->windowID;
    // Computed once, because the selection does not change during the drag; each step only shifts
    // this box by the offset.
    const Rect frames = SelectionFramesBox(sheet);
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawSelectionDrag, &drag);
    FollowDrag(sheet, 1, [&](Point p) {
        p = SnapToSheetGrid(sheet, PinInto(p, limit));
        Point offset{int16_t(p.v - start.v), int16_t(p.h - start.h)};
        if (clicked) {
            // The clicked symbol's origin lands on the grid.
            const Point moved{int16_t(clicked->position.v + offset.v), int16_t(clicked->position.h + offset.h)};
            const Point snapped = SnapToSheetGrid(sheet, moved);
            // If the origin is at 13 and the offset is 20, moved is 33; should that snap to 30,
            // the offset becomes 20 + 30 - 33 = 17 and the origin lands on 30. The whole selection
            // uses this offset, so the items keep their distances.
            offset.v = int16_t(offset.v + snapped.v - moved.v);
            offset.h = int16_t(offset.h + snapped.h - moved.h);
        }
        const bool scrolled = VXDragDidAutoScroll();
        // A repaint is also needed after an automatic scroll with an unchanged offset. Otherwise
        // steps within the same grid cell cost no drawing.
        if (offset.v != drag.offset.v || offset.h != drag.offset.h || scrolled) {
            // The old offset is saved before it is overwritten, because the outlines must be
            // cleared from that place. The new one must be stored before the update, since the
            // callback draws from drag.
            const Point was = drag.offset;
            drag.offset = offset;
            if (!VXGetWindowFromId(id)) return;
            // A scroll moved the whole view under the overlay; otherwise only the frames'
            // old and new places change.
            if (scrolled) {
                VXUpdateOverlay(window);
            } else {
                UpdateSelectionFrames(window, frames, was);
                UpdateSelectionFrames(window, frames, offset);
            }
        }
    });
    // If the window closed during the drag, neither it nor the sheet is touched again and nothing
    // is moved.
    if (!VXGetWindowFromId(id)) return;
    VXEndOverlay(window);
    if (drag.offset.v || drag.offset.h) {
        SetSheetModifiedStatus(sheet, kModifiedDrag);
        MoveDrawingSelection(sheet, drag.offset.h, drag.offset.v);
    }
}

void DoAreaSelection(SheetRecord* sheet, const Rect* rect, bool shift, bool option) {
    if (!sheet || !rect) return;
    // The selection flags below are toggled, not set. After this clearing a toggle selects, while
    // with shift an item that is already selected drops out.
    if (!shift) ClearDrawingSelection(sheet);
    Rect changed;
    VXSetEmptyRect(&changed);
    const Rect& area = *rect;
    // Each kind's items near the area, in list order; each is tested as a walk would.
    std::vector<void*> near;
    // With option the rectangle takes texts, and later also text frames that have an owner.
    // Without it, it takes symbols, elements and wires, and only frames without an owner.
    if (option) {
        SheetItemsMeeting(sheet, SheetItemKind::kText, area, &near);
        for (void* item : near) {
            auto* t = static_cast<TextRecord*>(item);
            if ((t->flags & kTextFlagHidden) || !VXRectsOverlap(&t->bounds, &area)) continue;
            t->flags ^= kTextFlagSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kText, t);
            Unite(&changed, t->bounds);
        }
    } else {
        SheetItemsMeeting(sheet, SheetItemKind::kSymbol, area, &near);
        for (void* item : near) {
            auto* s = static_cast<SymbolRecord*>(item);
            Rect r;
            GetSelectedSymbolBounds(sheet, s, &r);
            if (VXEmptyRect(&r) || !VXRectsOverlap(&r, &area)) continue;
            // Touching the rectangle is enough for a symbol unless this flag is set. Elements and
            // wires below must lie wholly inside.
            if ((s->flags & kSymbolFlagWhollyInside) && !Within(r, area)) continue;
            s->flags ^= kSymbolFlagSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kSymbol, s);
            Unite(&changed, r);
        }
        const bool hideable = sheet->stored.flags & kSheetFlagHideElements;
        SheetItemsMeeting(sheet, SheetItemKind::kElement, area, &near);
        for (void* item : near) {
            auto* e = static_cast<ElementRecord*>(item);
            if (hideable && (e->flags & kElementHideable)) continue;
            if (!Within(e->bounds, area)) continue;
            e->flags ^= kElementSelected;
            NoteSheetItemSelected(sheet, SheetItemKind::kElement, e);
            Unite(&changed, e->bounds);
        }
        // Signals and busses both start with a NetRecordHead, so one loop handles their wires.
        // Wires are toggled one by one, so part of a net can be selected; the net as a whole is
        // noted for each wire toggled.
        for (SheetItemKind nets : {SheetItemKind::kSignal, SheetItemKind::kBuss}) {
            SheetItemsMeeting(sheet, nets, area, &near);
            for (void* net : near) {
                WireList wires = (*static_cast<NetRecordHead**>(net))->wires;
                for (WireHandle w = FirstWire(wires); w; w = NextWire(wires, w)) {
                    if (!Within((*w)->bounds, area)) continue;
                    (*w)->flags ^= kWireFlagSelected;
                    NoteSheetItemSelected(sheet, nets, net);
                    Unite(&changed, (*w)->bounds);
                }
            }
        }
    }
    SheetItemsMeeting(sheet, SheetItemKind::kTextFrame, area, &near);
    for (void* item : near) {
        auto f = static_cast<TextFrameHandle>(item);
        if ((*f)->owner && !option) continue;
        // A frame of two or more lines must lie wholly inside the rectangle, while one with fewer
        // lines only has to touch it.
        const bool takes = (*f)->lineCount >= 2 ? Within((*f)->bounds, area) : VXRectsOverlap(&(*f)->bounds, &area);
        if (!takes) continue;
        (*f)->flags ^= kFrameFlagSelected;
        NoteSheetItemSelected(sheet, SheetItemKind::kTextFrame, f);
        Unite(&changed, (*f)->bounds);
    }
    // The handles are added both before and after CalcSheetSelection, so that the redraw covers
    // those that go and those that appear.
    Unite(&changed, HandleArea(sheet));
    CalcSheetSelection(sheet, nullptr);
    Unite(&changed, HandleArea(sheet));
    // Rebuilt as a whole, since the toggles may have both added and removed items.
    BuildDrawingSelectRgn(sheet);
    Redraw(sheet, changed, 2);
}

void ResizeTextFrame(SheetRecord* sheet, TextFrameHandle frame, const VXEventRecord* event) {
    (void)event;  // the drag follows the button that is down now
    if (!sheet || !frame || !sheet->window) return;
    Point anchor;
    GetTextFrameAnchorPoint(frame, true, &anchor);
    const int32_t rotation = (*frame)->flags & kFrameFlagRotation;
    Point least{int16_t(kMinTextFrameExtent), int16_t(kMinTextFrameExtent)};
    // Turning the least size with the frame gives it signs that tell on which side of the anchor
    // the frame lies. The clamps in the drag depend on these signs.
    TransformPoint(&least, {0, 0}, rotation);
    const Rect old = (*frame)->bounds;
    (*frame)->flags &= uint16_t(~kFrameFlagSelected);
    // The handles' area must be redrawn before the modifiers are cleared, because HandleArea reads
    // it from them.
    Redraw(sheet, HandleArea(sheet));
    ClearSheetModifiers(sheet);
    RubberBand band{old, false};
    VXWindowRecordTag* window = sheet->window;
    const int32_t id = window->windowID;
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawRubberBand, &band);
    FollowDrag(sheet, 2, [&](Point p) {
        p = PinInto(p, sheet->sheetBounds);
        int32_t dv = p.v - anchor.v, dh = p.h - anchor.h;
        // Keeps the frame at least the minimum size and on its own side of the anchor. If least.v
        // is -8, a dv of 3 becomes -8 and a dv of -20 stays.
        dv = least.v > 0 ? std::max<int32_t>(dv, least.v) : std::min<int32_t>(dv, least.v);
        dh = least.h > 0 ? std::max<int32_t>(dh, least.h) : std::min<int32_t>(dh, least.h);
        band.frame = Span(anchor, Point{int16_t(anchor.v + dv), int16_t(anchor.h + dh)});
        band.shown = true;
        if (VXGetWindowFromId(id)) VXUpdateOverlay(window);
    });
    if (!VXGetWindowFromId(id)) return;
    VXEndOverlay(window);
    (*frame)->flags |= kFrameFlagSelected;
    NoteSheetItemSelected(sheet, SheetItemKind::kTextFrame, frame);
    if (band.shown && !VXEqualRect(&band.frame, &old)) {
        SetSheetModifiedStatus(sheet, kModifiedResize);
        SheetUndoCommit commit(sheet, kUndoActionResize);
        // Collected before CalcTextFrameBounds changes the frame, so that undo has the old state.
        CollectUndoSwapSheetItem(sheet, kUndoItemFrame, frame);
        Rect inner = band.frame;
        VXInsetRect(&inner, 2, 2);
        // The text width is the band less 2 on each side, measured along the text's direction. A
        // band 100 wide and 40 high gives 96, or 36 when the rotation is odd and the text runs
        // vertically.
        const int32_t width = (rotation & 1) ? inner.bottom - inner.top : inner.right - inner.left;
        CalcTextFrameBounds(sheet->window, frame, true, width);
        Rect area = old;
        // The final bounds come from the text laid out in that width, not from the band, so they
        // are read back for the redraw and the undo area.
        Unite(&area, (*frame)->bounds);
        VXInsetRect(&area, -2, -2);
        InvalSheetView(sheet, &area);
        BuildDrawingSelectRgn(sheet);
        CollectUndoInvalSheetRect(sheet, &area);
        commit.Accept();
    }
    (void)SetupTextFrameResize(sheet, frame);  // a handle only for a lone frame
    Redraw(sheet, HandleArea(sheet));
}

void ResizeSheetSymbol(SheetRecord* sheet, SymbolRecord* symbol, const VXEventRecord* event) {
    (void)event;
    if (!sheet || !symbol || !sheet->window || !(symbol->flags & kSymbolFlagSheet)) return;
    Handle ports = SheetSymbolPortsOf(symbol);
    if (!ports) return;
    const Point anchor = symbol->position;
    const int32_t code = int32_t(symbol->flags & kSymbolFlagTransform);
    int16_t minWidth = 0, minHeight = 0;
    GetMinimumSheetSymbolSize(symbol, &minWidth, &minHeight);
    Point least{minHeight, minWidth};
    // As with text frames, the signs after the transformation tell on which side of the fixed
    // position the box extends.
    TransformPoint(&least, {0, 0}, code);
    Rect old;
    GetSelectedSymbolBounds(sheet, symbol, &old);
    Point corner;
    GetSheetSymbolSizePoint(symbol, &corner);
    // Starts at the present corner, so an axis whose every tracked value is refused keeps its
    // size.
    Point last = corner;
    RubberBand band{old, false};
    VXWindowRecordTag* window = sheet->window;
    const int32_t id = window->windowID;
    Redraw(sheet, HandleArea(sheet));
    ClearSheetModifiers(sheet);
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawRubberBand, &band);
    FollowDrag(sheet, 1, [&](Point p) {
        p = SnapPointToSheetView(sheet, p);
        // A coordinate that would make the box smaller than the ports need keeps its last value.
        const int32_t dv = p.v - anchor.v, dh = p.h - anchor.h;
        // Each axis is judged alone. With the anchor at 100 and a least.v of 30, a p.v of 120 is
        // refused and 140 taken, while the width goes on following the mouse.
        if (least.v > 0 ? dv >= least.v : dv <= least.v) last.v = p.v;
        if (least.h > 0 ? dh >= least.h : dh <= least.h) last.h = p.h;
        band.frame = Span(anchor, last);
        ++band.frame.bottom;
        ++band.frame.right;
        band.shown = true;
        if (VXGetWindowFromId(id)) VXUpdateOverlay(window);
    });
    if (!VXGetWindowFromId(id)) return;
    VXEndOverlay(window);
    if (band.shown && (last.v != corner.v || last.h != corner.h)) {
        SheetUndoCommit commit(sheet, kUndoActionResize);
        commit.ClearPrevious();
        // The old ports, texts and nets must be collected before SetSheetSymbolSize and the text
        // placement alter them.
        CollectUndoSheetSymbol(commit, symbol);
        SetSheetModifiedStatus(sheet, kModifiedSheetSymbol);
        SelectionRgnRemove(sheet->selectionRegion, &old);
        SelectionRgnAdd(sheet->selectionRegion, &band.frame);
        Rect area = old;
        Unite(&area, band.frame);
        const int16_t spacing = int16_t(std::max<int32_t>(1, SheetSymbolPortsHeadOf(ports)->spacing));
        Redraw(sheet, area, int16_t(3 + spacing));
        Point size{int16_t(last.v - anchor.v), int16_t(last.h - anchor.h)};
        // The size is stored in the symbol's own frame, so the dragged extent is turned back
        // first. For a quarter turn, 60 across and 40 down on the sheet become a width of 40 and a
        // height of 60. The signs left by turns and mirrors are dropped below.
        if (code) TransformPoint(&size, {0, 0}, VXInverseTransformation(code));
        const auto width = int16_t(std::abs(size.h)), height = int16_t(std::abs(size.v));
        Rect changed;
        VXSetEmptyRect(&changed);
        (void)SetSheetSymbolSize(sheet, symbol, width, height, &changed);  // a refused size keeps the old one
        // The texts are placed after the size has been set, so that their automatic positions
        // follow the new box.
        for (uint16_t kind : {kTextKindSymbolName, kTextKindCompDesignator})
            if (TextRecord* text = RetrieveSymbolText(sheet, symbol, kind))
                AutoPositionSymbolText(sheet, symbol, text, false);
        (void)SetSheetSymbolSize(sheet, symbol, width, height, &changed);  // a refused size keeps the old one
        Redraw(sheet, changed, 2);
        Rect after;
        // The box is read back because a refused size leaves the symbol different from the rubber
        // band.
        GetSelectedSymbolBounds(sheet, symbol, &after);
        Unite(&area, after);
        Unite(&area, changed);
        VXInsetRect(&area, int16_t(-(3 + spacing)), int16_t(-(3 + spacing)));
        CollectUndoInvalSheetRect(sheet, &area);
        commit.Accept();
    }
    (void)SetupSymbolResize(sheet, symbol);  // a handle only for a lone sheet symbol
    Redraw(sheet, HandleArea(sheet));
}

// The port itself moves live during the drag, without an overlay. Its old place is put back for a
// moment afterwards to collect the undo, and then the wires and the port's texts follow in one
// step.
void DragSheetSymbolPort(SheetRecord* sheet, SymbolRecord* symbol, int32_t port, const VXEventRecord* event) {
    (void)event;
    if (!sheet || !symbol || !sheet->window || port < 0 || port >= CountSheetSymbolPorts(symbol)) return;
    Handle ports = SheetSymbolPortsOf(symbol);
    if (!ports) return;
    int32_t rows = 0;
    BitArray table = BuildPortPositionTable(symbol, port, &rows);
    const SheetSymbolPortsHead head = *SheetSymbolPortsHeadOf(ports);
    // A spacing of 0 (from a sheet without a grid) would divide by zero.
    const int32_t spacing = std::max<int32_t>(1, head.spacing);
    SheetSymbolPort* entry = SheetSymbolPortAt(ports, port);
    const uint16_t oldFlags = entry->flags;
    const uint16_t entrySlot = entry->slot;
    auto taken = [&](int32_t slot, bool right) {
        // Slots count from 1 and the right edge's bits follow the left's. With 8 rows, slot 3 is
        // bit 2 on the left and bit 10 on the right. Without a table no slot counts as taken.
        return table && BitArrayTest(table, slot - 1 + (right ? rows : 0));
    };
    Point oldPin;
    GetSheetSymbolPortPinPos(symbol, port, &oldPin);
    const int32_t code = int32_t(symbol->flags & kSymbolFlagTransform);
    VXWindowRecordTag* window = sheet->window;
    const int32_t id = window->windowID;
    FollowDrag(sheet, 1, [&](Point p) {
        // Into the symbol's own frame.
        Point local{int16_t(p.v - symbol->position.v), int16_t(p.h - symbol->position.h)};
        if (code) TransformPoint(&local, {0, 0}, VXInverseTransformation(code));
        // The division rounds towards zero and the clamp keeps the slot in range: with a spacing
        // of 10, a v of 47 gives slot 4 and a v of 3 gives slot 1. The inner max keeps the upper
        // bound from falling below 1.
        const int32_t slot = std::clamp<int32_t>(local.v / spacing, 1, std::max(1, rows));
        const bool right = local.h > head.width / 2;
        // Over a taken slot the port stays at the last free one it reached.
        if (taken(slot, right)) return;
        SheetSymbolPort* e = SheetSymbolPortAt(ports, port);
        e->slot = uint16_t(slot);
        e->flags = uint16_t(right ? e->flags | kSheetPortRight : e->flags & ~kSheetPortRight);
        if (VXGetWindowFromId(id)) {
            Rect r;
            GetSelectedSymbolBounds(sheet, symbol, &r);
            Redraw(sheet, r, int16_t(2 + spacing));
        }
    });
    // Disposed of before the window check, so that it is freed on both ways out.
    if (table) DisposeBitArray(table);
    if (!VXGetWindowFromId(id)) return;
    Point newPin;
    GetSheetSymbolPortPinPos(symbol, port, &newPin);
    if (newPin.v == oldPin.v && newPin.h == oldPin.h) return;
    // The port data as it was before the drag (the drag changed it as it went).
    SheetSymbolPort* moved = SheetSymbolPortAt(ports, port);
    const SheetSymbolPort now = *moved;
    // CollectUndoSheetSymbol clones the symbol's present port data, so the old slot and flags must
    // be back in place while it runs. The dragged values return right after it.
    moved->slot = entrySlot;
    moved->flags = oldFlags;
    SheetUndoCommit commit(sheet, kUndoActionMove);
    commit.ClearPrevious();
    CollectUndoSheetSymbol(commit, symbol);
    moved = SheetSymbolPortAt(ports, port);
    *moved = now;
    SetSheetModifiedStatus(sheet, kModifiedSheetSymbol);
    Point movement{int16_t(newPin.v - oldPin.v), int16_t(newPin.h - oldPin.h)};
    // The pins' difference is turned by the symbol's transformation, because the wires and texts
    // below are moved in sheet directions.
    if (code) TransformPoint(&movement, {0, 0}, code);
    Rect area;
    GetSelectedSymbolBounds(sheet, symbol, &area);
    ClearBussUndoFlags(sheet);
    // The terminal at the port is marked as moving while the wires attached to it stretch.
    const bool buss = oldFlags & kSheetPortBuss;
    LinkListHeader* nets = buss ? sheet->bussList : sheet->signalList;
    auto markTerminals = [&](bool on) {
        for (void* net = LLFirst(nets); net; net = LLGetNext(nets, net)) {
            auto mark = [&](uint8_t& flags) {
                // A terminal matches when both its symbol serial and its node are this port's;
                // other ports of the same symbol stay unmarked, so their wires do not follow.
                flags = uint8_t(on ? flags | kPinEntrySelected : flags & ~kPinEntrySelected);
                if (on) NoteSheetItemSelected(sheet, buss ? SheetItemKind::kBuss : SheetItemKind::kSignal, net);
            };
            if (buss) {
                auto b = static_cast<BussHandle>(net);
                for (int32_t i = 0; i < (*b)->terminalCount; ++i)
                    if (BussTerminals(b)[i].serial == symbol->serial && BussTerminals(b)[i].node == port)
                        mark(BussTerminals(b)[i].flags);
            } else {
                auto sg = static_cast<SignalHandle>(net);
                for (int32_t i = 0; i < (*sg)->pinCount; ++i)
                    if (SignalPins(sg)[i].serial == symbol->serial && SignalPins(sg)[i].node == port)
                        mark(SignalPins(sg)[i].flags);
            }
        }
    };
    markTerminals(true);
    if (buss) CollectUndoAltBOTable(sheet);  // the lines may split beside their break-outs
    if (buss) MoveBussWires(sheet, movement, 0, &area);
    else MoveSignalWires(sheet, movement, 0, &area);
    // The marks serve only the move above. Left on, the terminals would still count as selected
    // afterwards.
    markTerminals(false);
    const bool sameEdge = (oldFlags & kSheetPortRight) == (SheetSymbolPortAt(ports, port)->flags & kSheetPortRight);
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) {
        if (t->owner != TextOwnerSerial(symbol->serial) || (t->kind & 0xC000) != kTextKindPinName ||
            (t->kind & kTextKindNodeMask) != port)
            continue;
        Unite(&area, t->bounds);
        // On the same edge the text shifts with the port and keeps its relative place. After a
        // change of edge it is positioned afresh, since a plain shift would keep the placement of
        // the other side.
        if (sameEdge) OffsetTextElement(t, movement.h, movement.v);
        else AutoPositionSheetPortText(t, sheet, symbol);
        Unite(&area, t->bounds);
    }
    Redraw(sheet, area, int16_t(2 + spacing));
    Rect recorded = area;
    // Redraw grows only its own copy, so the undo area gets the same margin here.
    VXInsetRect(&recorded, int16_t(-(2 + spacing)), int16_t(-(2 + spacing)));
    CollectUndoInvalSheetRect(sheet, &recorded);
    commit.Accept();
}

void TrackCreateSheetSymbol(SheetRecord* sheet, const VXEventRecord* event) {
    if (!sheet || !sheet->window) return;
    const Point start = SnapPointToSheetView(sheet, EventPoint(event));
    RubberBand band{Rect{start.v, start.h, start.v, start.h}, true};
    VXWindowRecordTag* window = sheet->window;
    const int32_t id = window->windowID;
    VXBeginOverlayForPanes(window, kVXOverlayMainPane, DrawRubberBand, &band);
    FollowDrag(sheet, 1, [&](Point p) {
        band.frame = Span(start, SnapPointToSheetView(sheet, p));
        if (VXGetWindowFromId(id)) VXUpdateOverlay(window);
    });
    if (!VXGetWindowFromId(id)) return;
    VXEndOverlay(window);
    const Rect& r = band.frame;
    // A click or a very small drag creates nothing. If the drag never began, the band still has
    // zero extent and ends here too.
    if (r.right - r.left < kMinNewSheetSymbolExtent || r.bottom - r.top < kMinNewSheetSymbolExtent) return;
    SymbolRecord* symbol = CreateSheetSymbol();
    // Returning here leaves the sheet as it was, because the modified status is set only once the
    // symbol exists.
    if (!symbol) return;
    SetSheetModifiedStatus(sheet, kModifiedNewSheetSymbol);
    symbol->position = {r.top, r.left};
    SheetSymbolPortsHead* head = SheetSymbolPortsHeadOf(symbol->sheetSymbolData);
    // Position, size and spacing are filled in before AddSymbolToSheet, so the sheet never holds a
    // symbol without its box. The spacing is at least 1, even when the grid spacing is 0.
    head->height = uint16_t(r.bottom - r.top);
    head->width = uint16_t(r.right - r.left);
    head->spacing = uint16_t(std::max<int32_t>(1, sheet->view.gridSpacing));
    AddSymbolToSheet(sheet, symbol);
    SetSymbolRefPrefix(symbol, sheet->stringBlock, "X");
    Rect bounds;
    GetSelectedSymbolBounds(sheet, symbol, &bounds);
    Redraw(sheet, bounds, 2);
    EditSymbolInformation(sheet, symbol, 1, nullptr);
}

}  // namespace plexa
