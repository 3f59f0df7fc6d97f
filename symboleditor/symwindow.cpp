/*
 * Runs the symbol editor's window, from its creation through its events and drawing to its
 * destruction. SymbolEditEventHandler finds the editor that belongs to the window and passes keys,
 * clicks and updates on; what a click does then depends on the editor's tool, with the select tool
 * testing handles, elements, texts and frames in turn. Changes to the drawing are made in the
 * editor's lists and shown by invalidating the area concerned, which a later update event redraws
 * through DrawEditViewContent. The open text edit, the tool and the zoom mode are shared state
 * that decides how the next event is taken.
 */
#include "symboleditor/symwindow.h"

#include <algorithm>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/regions.h"
#include "graphics/textedit.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/libitem.h"
#include "model/sheetdraw.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/waitcursor.h"
#include "symboleditor/partdialogs.h"
#include "symboleditor/partstree.h"
#include "symboleditor/pindialog.h"
#include "symboleditor/symlists.h"
#include "symboleditor/symbolview.h"
#include "symboleditor/symclip.h"
#include "symboleditor/symcreate.h"
#include "symboleditor/symeditor.h"
#include "symboleditor/symtitle.h"
#include "symboleditor/symmodified.h"
#include "symboleditor/sympins.h"
#include "symboleditor/symselect.h"
#include "symboleditor/symtools.h"
#include "symboleditor/symundo.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_textedit.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_timers.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

constexpr int32_t kCursorArrow = 0x7FFFFF00, kCursorText = 0x7FFFFF01, kCursorGrow = 0x7FFFFF02;

// The editor's selection region, made when first asked for.
VXRgn* SelectionRegion(SymbolEditorRecord* editor) {
    if (!editor->selectionRegion) editor->selectionRegion = VXCreateRgn(nullptr);
    return editor->selectionRegion;
}

bool IsSelected(const ElementRecord* e) { return e->flags & kElementSelected; }

}  // namespace

// ---- The window ----

bool CreateSymbolEditorWindow(SymbolEditorRecord* editor, SymbolEditorWindowHandler handler) {
    // Rect's order is top, left, bottom, right, so a component's content is 510 high and 585 wide,
    // and another kind's is 340 by 375.
    const bool component = editor->kind == kLibItemComponent;
    const Rect content{50, 50, int16_t(component ? 560 : 390), int16_t(component ? 635 : 425)};
    VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, SymbolEditorWindowFlags(), kSymbolEditorWindowKind, 0, 0,
                                               &content, "", 0, editor, handler);
    if (!window) return false;
    // Set before the panes are made, because CreateSymbolEditorPanes gets only the editor. If the
    // panes fail, the window is destroyed again and editor->window is back to null when this
    // returns false.
    editor->window = window;
    editor->drawingHandler = handler;
    VXSetPadSize(window, kSymbolEditorSurface.right, kSymbolEditorSurface.bottom, false);
    const Rect limits{140, 200, 5000, 5000};
    VXSetMinMaxRect(window, &limits);
    if (const auto rulers = GetSymbolEditorHooks().hideShowRulers) rulers(window, editor->rulers);
    if (CreateSymbolEditorPanes(editor)) return true;
    DestroySymbolEditorWindow(editor);
    return false;
}

void DestroySymbolEditorWindow(SymbolEditorRecord* editor) {
    // Stands before the window test, so the pin list's array is released even when there is no
    // window.
    FreePinListEditArray(editor);
    VXWindowRecordTag* window = editor->window;
    if (!window) return;
    // The editor and the window let go of each other before VXDestroyWindow, so that events sent
    // during destruction do not reach the editor through these links. A second call finds no
    // window and returns.
    editor->window = nullptr;
    ForgetSymbolEditorPanes(editor);
    window->refCon = nullptr;
    VXDestroyWindow(window);
}

void ShowSymbolEditorWindow(SymbolEditorRecord* editor, bool frontOnly) {
    if (!editor->window) return;
    // With frontOnly the window is just brought forward. Otherwise title, parts tree and part
    // selection are brought up to date before it is shown, so that it does not appear with old
    // contents.
    if (!frontOnly) {
        char title[256];
        GetSymbolEditorTitle(editor, title, sizeof title);
        VXSetWindowTitle(editor->window, title);
        BuildPartsTree(editor);
        SetPartViewSelection(editor, editor->section, true);
        VXShowWindow(editor->window);
    }
    VXSelectWindow(editor->window);
}

// ---- Changing the selected elements ----

void UpdateElements(SymbolEditorRecord* editor, uint16_t what, int16_t penWidth, uint8_t pinValue, bool fill) {
    bool changed = false;
    for (ElementRecord* e : EditorListItems<ElementRecord*>(editor->elements)) {
        if (!IsSelected(e)) continue;
        const Rect before = e->bounds;
        const uint16_t flags = e->flags;
        const int8_t width = e->penWidth;
        const bool pin = e->kind == kElementNode;
        // Only meaningful for a pin; the uses below are all guarded by `pin`.
        uint8_t& value = ElementAs<NodeElement>(e)->bubbleRadius;
        const uint8_t oldValue = pin ? value : 0;
        if ((what & kUpdatePinValue) && pin) {
            value = pinValue;
            // A pin with value 0 cannot be filled. The value is stored before the fill step, which
            // therefore tests the new value: value 0 together with fill leaves the pin unfilled,
            // value 3 with fill leaves it filled.
            if (pinValue == 0) e->flags &= uint16_t(~kElementFilled);
        }
        if ((what & kUpdateFill) && e->kind != kElementLine && e->kind != kElementArrow && !(pin && value == 0))
            e->flags = uint16_t(fill ? e->flags | kElementFilled : e->flags & ~kElementFilled);
        if (what & kUpdatePenWidth) {
            if (!pin) {
                e->penWidth = int8_t(penWidth);
            } else if (editor->kind != kLibItemWireSymbol) {
                // Pins have just two widths, and the wide one excludes a value: a penWidth of 5
                // gives the pin width 2 and value 0. In a wire symbol a pin's width is left alone.
                e->penWidth = int8_t(penWidth >= 2 ? 2 : 1);
                if (penWidth >= 2) value = 0;
            }
        }
        if (e->flags == flags && e->penWidth == width && (!pin || value == oldValue)) continue;
        CalcElementBounds(e);
        SetEditModified(editor, true);
        changed = true;
        // The old and the new bounds are joined, since a wider pen or a larger pin value can
        // change the extent and the old drawing has to be erased too.
        Rect area = before;
        AddEditorArea(&area, e->bounds);
        InvalEditorView(editor, area);
    }
    if (changed) PrepSymbolEditorSelection(editor);
}

// ---- Keys ----

bool DoSymbolEditorKey(SymbolEditorRecord* editor, const VXEventRecord* event) {
    const uint16_t key = event->u.character.character;
    if (key == kKeyEscape) {
        SetSymbolEditorTool(editor, kSymEditToolSelect);
        // Assigned here as well as through the call, so that the field is certain to hold the
        // select tool when this returns.
        editor->tool = kSymEditToolSelect;
        return true;
    }
    if (editor->textEdit) {
        // Typing into a new text keeps the last action (the text is the next one); into a
        // frame edited again it drops it.
        SetEditModified(editor, editor->editedFrame != nullptr);
        if (const auto typed = GetSymbolEditorHooks().frameEditorKey) typed(editor->textEdit, key);
        else VXTEKey(key, editor->textEdit);
        return true;
    }
    if (VXIsDeletionChar(key)) {
        DeleteSymbolEditorSelection(editor, false, kSymUndoDelete);
        return true;
    }
    if (editor->tool != kSymEditToolSelect) return true;
    int16_t dh = 0, dv = 0;
    switch (key) {
        case kKeyUp: dv = -1; break;
        case kKeyDown: dv = 1; break;
        case kKeyLeft: dh = -1; break;
        case kKeyRight: dh = 1; break;
        default: break;
    }
    if (dh || dv) {
        // Only a move that moved something marks the editor edited.
        InvalEditorSelectionBounds(editor);
        if (MoveEditorSelection(editor, dh, dv)) SetEditModified(editor, true);
        InvalEditorSelectionBounds(editor);
        return true;
    }
    // A digit sets the selected pins' value: '7' gives 7, and '0' gives 0 and also removes the
    // fill.
    if (key >= '0' && key <= '9') UpdateElements(editor, kUpdatePinValue, 0, uint8_t(key - '0'), false);
    return true;
}

// ---- Typing texts ----

namespace {

// Half open: a point on the top or left edge is inside, one on the bottom or right edge is not.
bool InLongRect(const LRect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

LRect GrownLong(LRect r, int32_t by) { return LRect{r.top - by, r.left - by, r.bottom + by, r.right + by}; }

// Turns the event's position into editor coordinates before the text edit sees it. _LPNT takes v
// first, then h.
void PassClick(VXTERecord* te, const VXEventRecord* event) {
    _LPNT where{};
    if (SymbolEditorRecord* editor = WindowToSymbolEditor(VXWindowFromGrafState(te->window))) {
        const Point at = EditorEventPoint(editor, event);
        where = _LPNT{at.v, at.h};
    }
    VXTEClick(&where, int16_t(event->u.mouse.button), event->u.mouse.shift != 0, te);
}

// A new text at the click: the default style's box eight "W"s wide on the grid point's row.
void StartNewText(SymbolEditorRecord* editor, const VXEventRecord* event) {
    // Copies the editor's themed setting to the flag for the text being edited; StartFrameEditing
    // sets the same flag from the frame instead.
    editor->state = uint16_t((editor->state & kSymEditThemedText) ? editor->state | kSymEditEditedThemed
                                                                  : editor->state & ~kSymEditEditedThemed);
    Point at = EditorEventPoint(editor, event);
    GetSymbolEditorGridPoint(editor, &at);
    VXSetWindow(editor->window);
    txStyle* saved = VXPreserveTextStyle();
    VXSetTextStyle(editor->defaultStyle);
    int16_t lineHeight = 0, ascent = 0, descent = 0;
    VXTECalcStyleMetrics(editor->defaultStyle, &lineHeight, &ascent, &descent);
    // The clicked point lies on the baseline. With v 100, ascent 9, descent 3 and a line height of
    // 14, the leading is 2 and the box runs from 91 to 105. A line height smaller than ascent plus
    // descent counts as no leading.
    const int32_t leading = std::max(0, lineHeight - ascent - descent);
    const LRect box{at.v - ascent, at.h, at.v + descent + leading, at.h + int32_t(VXMeasureTextBytes("WWWWWWWW", 8, kEncodingUTF8, false))};
    // The text edit takes its style from the current one, so it has to be made before the saved
    // style is put back. The restore comes ahead of the null test, so a failure does not leave the
    // default style set.
    VXTERecord* te = VXTENewUsingStyle(&box, &box, kTEStyleCurrent);
    if (saved) VXRestoreTextStyle(saved);
    if (!te) return;
    VXTESetTabWidth(0, kFrameTabWidth, te);
    editor->textEdit = te;
    InvalEditorView(editor, GrownEditorRect(Rect{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)}, 2));
    VXTEActivate(te);
}

// Uses the same areas in the same order as DoTextToolClick, so the cursor tells what a click would
// do: size the box, go into the text, or, with the arrow, finish the text. The two have to be
// changed together.
int32_t TextToolCursor(SymbolEditorRecord* editor, Point point) {
    VXTERecord* te = editor->textEdit;
    if (!te) return kCursorText;
    LRect handle{};
    if (const auto grow = GetSymbolEditorHooks().frameEditorGrowHandle) grow(te, &handle);
    if (InLongRect(GrownLong(handle, 1), point)) return kCursorGrow;
    return InLongRect(GrownLong(te->viewRect, 2 + 3), point) ? kCursorText : kCursorArrow;
}

}  // namespace

void StartFrameEditing(SymbolEditorRecord* editor, TextFrameHandle frame, const VXEventRecord* event) {
    const auto create = GetSymbolEditorHooks().createFrameEditor;
    // A frame with either of its two low flag bits set is not opened for editing.
    if (!create || !editor->window || ((*frame)->flags & 3)) return;
    VXTERecord* te = create(editor->window, frame);
    // The frame is still in the list at this point, so a failure leaves the drawing as it was.
    // Once taken out, it is no longer met by the frame loop of DrawEditViewContent and is shown by
    // the text edit alone.
    if (!te) return;
    (void)LLRemoveOrFree(editor->frames, frame, nullptr, false);  // held as the edited frame
    editor->editedFrame = frame;
    editor->state = uint16_t(((*frame)->flags & kFrameFlagThemed) ? editor->state | kSymEditEditedThemed
                                                                 : editor->state & ~kSymEditEditedThemed);
    editor->textEdit = te;
    // Without an event the editing starts with no click passed on.
    if (event) PassClick(te, event);
}

void DoTextToolClick(SymbolEditorRecord* editor, const VXEventRecord* event) {
    const Point point = EditorEventPoint(editor, event);
    // Remembered before the text edit is destroyed. A click beside an open text only finishes it,
    // and the next click on an empty place starts a new one; a click on another frame opens that
    // frame at once.
    const bool wasEditing = editor->textEdit != nullptr;
    if (VXTERecord* te = editor->textEdit) {
        LRect handle{};
        if (const auto grow = GetSymbolEditorHooks().frameEditorGrowHandle) grow(te, &handle);
        if (InLongRect(GrownLong(handle, 1), point)) return;  // sizing the box comes with its tracking
        // The view rectangle is widened by 5 on each side, so a click just beside the text still
        // counts as one in it.
        if (InLongRect(GrownLong(te->viewRect, 2 + 3), point)) {
            PassClick(te, event);
            return;
        }
        DestroySymbolEditorTE(editor);
    }
    if (TextFrameHandle frame = HitTestEditorTextFrames(editor, point)) {
        StartFrameEditing(editor, frame, event);
        return;
    }
    if (!wasEditing) StartNewText(editor, event);
}

// ---- Clicks ----

void DoMouseClick(SymbolEditorRecord* editor, const VXEventRecord* event) {
    if (!editor->window) return;
    const VXMouseFields& mouse = event->u.mouse;
    // Tested first, so panning also works in zoom mode and with each tool.
    if (mouse.button == 2) {
        PanDrag(editor->window, event);
        return;
    }
    if (editor->zoomMode) {
        const auto track = GetSymbolEditorHooks().trackZoomRect;
        // Zoom mode takes the click even when the tracking gives no result; in that case the mode
        // stays on for another try.
        if (track && track(editor->window, event)) CancelSymbolEditorZoomMode(editor);
        return;
    }
    if (mouse.button == 1) {
        // Button 1 changes to the select tool and then goes on below as a click of that tool.
        SetSymbolEditorTool(editor, kSymEditToolSelect);
        editor->tool = kSymEditToolSelect;
    }
    const Point point = EditorEventPoint(editor, event);
    const bool doubleClick = event->kind == kVXDoubleClickEvent;
    switch (editor->tool) {
        case kSymEditToolSelect: {
            // The next paste goes where the select tool last clicked.
            Point pastePoint = point;
            GetSymbolEditorGridPoint(editor, &pastePoint);
            SetSymbolClipPastePoint(pastePoint);
            // Handles are tested before items, so the handle of a selected element wins over
            // whatever lies under it.
            const int32_t handle = HitTestElementModifier(editor, point);
            if (handle != kNoModifier && (editor->selectedElement || editor->selectedFrame)) {
                // A double click on a pin's connecting end opens the pin, as one on the pin does.
                ElementRecord* pin = editor->selectedElement;
                if (doubleClick && handle == 8 && pin && pin->kind == kElementNode)
                    DoDoubleClick(editor, event, pin, nullptr, nullptr);
                else if (handle == 14 && editor->selectedFrame) ResizeSymbolEditTextFrame(editor, event, handle);
                else ResizeElement(editor, event, handle);
                return;
            }
            // With Option held elements are skipped, so that a click can reach a text or frame
            // they cover, or start a selection rectangle on top of them.
            if (!mouse.option) {
                if (ElementRecord* e = HitTestEditorElements(editor, point)) {
                    // Lines, arrows and images have nothing to open here, so a double click on one
                    // selects it like a single click.
                    const bool opens = e->kind != kElementLine && e->kind != kElementArrow && e->kind != kElementImage;
                    if (doubleClick && opens) DoDoubleClick(editor, event, e, nullptr, nullptr);
                    else DoEditorElementSelection(editor, event, e);
                    return;
                }
            }
            if (TextRecord* text = HitTestEditorTextLabels(editor, point)) {
                if (doubleClick && text->kind >= kTextKindPinNumber) DoDoubleClick(editor, event, nullptr, text, nullptr);
                else DoEditorTextLabelSelection(editor, event, text);
                return;
            }
            TextFrameHandle frame = HitTestEditorTextFrames(editor, point);
            if (doubleClick) {
                // Also called with a null frame: a double click on an empty place ends in the
                // dialog for the whole symbol.
                DoDoubleClick(editor, event, nullptr, nullptr, frame);
                return;
            }
            if (frame) {
                DoEditorTextFrameSelection(editor, event, frame);
                return;
            }
            // Shift keeps what is selected, so the tracked rectangle works on top of the existing
            // selection.
            if (!mouse.shift) ClearSymbolEditorSelection(editor);
            Rect area{};
            if (TrackEditorSelectionRect(editor, event, &area)) DoEditorAreaSelection(editor, area, mouse.shift, mouse.option);
            return;
        }
        case kSymEditToolText: DoTextToolClick(editor, event); return;
        case kSymEditToolPoly: CreatePolyClick(editor, event); return;
        case kSymEditToolPin: DoCreateNode(editor, event); return;
        default: DoCreateElement(editor, event); return;
    }
}

void DoDoubleClick(SymbolEditorRecord* editor, const VXEventRecord* event, ElementRecord* element, TextRecord* text,
                   TextFrameHandle frame) {
    // The cases go from special to general: an element other than a pin, then the dialogs of wire
    // symbols and ports, which come up even when a pin was hit, then a pin, an editable frame and
    // finally the symbol itself.
    const SymbolEditorHooks& hooks = GetSymbolEditorHooks();
    if (element && element->kind != kElementNode) {
        // Kept because the hook may change the element's bounds, and the old area needs redrawing
        // as well.
        const Rect before = element->bounds;
        if (hooks.editElementInfo && hooks.editElementInfo(element)) {
            SetEditModified(editor, true);
            Rect area = before;
            AddEditorArea(&area, element->bounds);
            InvalEditorView(editor, area);
        }
        return;
    }
    if (editor->kind == kLibItemWireSymbol || editor->kind == kLibItemPort) {
        uint32_t* flags = &editor->symbolFlags;
        uint8_t* options = &editor->placementOptions;
        if (editor->kind == kLibItemWireSymbol ? NetSymbolInfoDialog(flags, options) : PortInfoDialog(flags, options))
            SetEditModified(editor, false);
        return;
    }
    ElementRecord* pin = element;
    // A pin's text stands for the pin through its owner field, which holds the pin's address. The
    // text must already be selected; if it is not, the double click goes on to the cases below.
    if (!pin && text && text->kind >= kTextKindPinNumber && IsEditorTextSelected(text))
        pin = reinterpret_cast<ElementRecord*>(text->owner);
    if (pin) {
        if (EditSymbolEditorPinInfo(editor, pin, nullptr, 0)) SetEditModified(editor, true);
        return;
    }
    if (frame && !((*frame)->flags & 3)) {
        // The text tool has to be current, since DoUpdateEvent draws an open text edit only with
        // that tool.
        SetSymbolEditorTool(editor, kSymEditToolText);
        editor->tool = kSymEditToolText;
        StartFrameEditing(editor, frame, event);
        return;
    }
    // The definition's row in the parts tree shows its name.
    if (PartSymbolDialog(editor, editor->symbol) && editor->partsTree)
        VXInvalidateHierarchy(static_cast<VXWindowRecordTag*>(editor->partsTree));
}

// ---- Drawing ----

void DrawEditViewContent(SymbolEditorRecord* editor, VXWindowRecordTag* window, bool noSelection, const Rect* area) {
    if (!area || VXEmptyRect(area) || !window) return;
    VXSetWindow(window);
    VXPenNormal();
    const bool own = window == editor->window;
    const bool selecting = own && editor->tool == kSymEditToolSelect && !noSelection;
    // Without a single selected element the selection is shown by rectangles, painted first so
    // that they lie under the drawing. The same rectangles are collected in a region that
    // gDrawElmtSelRgn offers to the drawing code while the items are drawn.
    if (selecting && !editor->selectedElement) {
        VXRgn* region = SelectionRegion(editor);
        VXSetEmptyRgn(region);
        EnumEditorSelectionRects(
            editor,
            [](const Rect& r, void* data) {
                const LRect l{r.top, r.left, r.bottom, r.right};
                VXAddRectToRgn(static_cast<VXRgn*>(data), &l);
            },
            region);
        PaintEditorSelectionRects(editor);
        gDrawElmtSelRgn = region;
    }
    if (const auto grid = GetSymbolEditorHooks().drawGrid; own && editor->gridVisible && grid)
        grid(window, editor->grid, area);
    ImageList* images = GetElementListImageList(editor->elements);
    const std::vector<ElementRecord*> elements = EditorListItems<ElementRecord*>(editor->elements);
    // Walked from tail to head, so the element at the head of the list is drawn last and lies on
    // top.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        ElementRecord* e = *it;
        // A polygon still being made and an element being dragged are left out here, as they are
        // drawn separately.
        if (e == editor->constructed) continue;
        if ((editor->dragState & 1) && e == editor->selectedElement) continue;
        if (!VXRectsOverlap(&e->bounds, area)) continue;
        DrawElement(e, images ? images : editor->images, false, false);
    }
    for (TextRecord* t : EditorListItems<TextRecord*>(editor->texts))
        if (!(t->flags & kTextFlagHidden) && VXRectsOverlap(&t->bounds, area)) DrawTextElement(t, editor->stringBlock);
    for (TextFrameHandle f : EditorListItems<TextFrameHandle>(editor->frames)) {
        // Frames are tested with a margin of 2, so one whose edge lies just outside the area is
        // still redrawn.
        const Rect grown = GrownEditorRect((*f)->bounds, 2);
        if (VXRectsOverlap(&grown, area)) DrawTextFrame(f, false);
    }
    // Reset before the handles are drawn, so that the region does not affect later drawing in this
    // or another window.
    gDrawElmtSelRgn = nullptr;
    if (selecting && (editor->selectedElement || editor->selectedFrame)) DrawElementModifiers(editor);
    if (own && editor->tool == kSymEditToolPoly && editor->constructed)
        DrawElement(editor->constructed, images, true, false);
    // The single element being dragged shows as a dashed frame; the drag draws the element.
    if (own && editor->tool == kSymEditToolSelect && (editor->dragState & 1) && editor->selectedElement) {
        const ElementRecord* dragged = editor->selectedElement;
        // The frame stays 2 clear of the bounds, and for a rectangle also of half its pen: a pen
        // width of 6 gives 2 + 3 = 5.
        const int16_t by = int16_t(2 + (dragged->kind == kElementRect ? dragged->penWidth / 2 : 0));
        const Rect frame = GrownEditorRect(dragged->bounds, by);
        VXPenNormal();
        VXSetPenWidth(2);
        VXSetLineDashInterval(2, 3, 0);
        VXFrameRect(&frame);
        VXPenNormal();
    }
}

void DoUpdateEvent(SymbolEditorRecord* editor, const VXEventRecord* event) {
    const VXEventRect16& u = event->u.update.rect;
    const Rect area{u.top, u.left, u.bottom, u.right};
    DrawEditViewContent(editor, editor->window, false, &area);
    if (editor->tool == kSymEditToolText && editor->textEdit) {
        VXPenNormal();
        const LRect longArea{area.top, area.left, area.bottom, area.right};
        // Drawn after the content, so the text being typed lies on top of it.
        VXLTEUpdate(&longArea, editor->textEdit);
        if (const auto frame = GetSymbolEditorHooks().drawFrameEditor) frame(editor->textEdit);
    }
}

// ---- Events ----

int32_t SymbolEditEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // The open editor of the window (a window whose editor is gone has none).
    SymbolEditorRecord* editor = WindowToSymbolEditor(window);
    // The close event is the editor's life's (symboleditor/symopen.h), whose handler takes it
    // before this one.
    if (event->kind == kVXDestroyEvent) {
        if (editor && editor->window == window) editor->window = nullptr;
        return VXDefaultEventHandler(window, event);
    }
    if (!editor) return VXDefaultEventHandler(window, event);
    switch (event->kind) {
        case kVXIdleEvent:
            if (editor->textEdit) VXTEIdle(editor->textEdit);
            return 1;
        case kVXCreateEvent:
            Set_Bak_Color();
            // Idle events at the caret interval drive VXTEIdle above, which keeps the caret
            // blinking.
            VXSetWindowIdleInterval(window, kVXCaretInterval, 0);
            return VXDefaultEventHandler(window, event);
        case kVXActivateEvent:
            if (event->u.activate.activated) {
                DoSymbolEditorActivate(editor);
            } else {
                EndSymbolEditorPolyBand(editor);
                // While a modal window is up, such as a dialog opened from this editor, the text
                // edit stays active and the selection stays as it is.
                if (!VXIsModalWindowActive()) {
                    if (editor->textEdit) VXTEDeactivate(editor->textEdit);
                    else ClearSymbolEditorSelection(editor);
                }
            }
            CancelSymbolEditorZoomMode(editor);
            // The panes get the same activate event, so that they follow the state of the window.
            for (VXWindowRecordTag* pane : {editor->tabPane, editor->toolPane, editor->topToolPane})
                if (pane) DispatchEvent(pane, event);
            return 0;
        case kVXFocusEvent:
            // Losing the focus goes further than deactivation: the open text is finished instead
            // of only losing its caret.
            if (!event->u.focus.gaining) {
                ClearSymbolEditorSelection(editor);
                DestroySymbolEditorTE(editor);
                CancelSymbolEditorZoomMode(editor);
            }
            return 1;
        case kVXSizeEvent: EndSymbolEditorPolyBand(editor); return 0;
        case kVXUpdateEvent: {
            Set_Bak_Color();
            // The low three bits are set to 3 for this drawing and the others are kept, so a value
            // ending in 101 ends in 011 meanwhile. The flags are global, so the old value is put
            // back before returning.
            const uint32_t saved = gGenFlags;
            gGenFlags = (gGenFlags & ~7u) | 3u;
            DoUpdateEvent(editor, event);
            if (const auto rulers = GetSymbolEditorHooks().drawRulers) rulers(window);
            gGenFlags = saved;
            return 1;
        }
        case kVXMouseDownEvent:
        case kVXDoubleClickEvent: DoMouseClick(editor, event); return 1;
        case kVXCharEvent: return DoSymbolEditorKey(editor, event) ? 1 : 0;
        case kVXMouseMovedEvent: {
            const Point point = EditorEventPoint(editor, event);
            if (const auto guides = GetSymbolEditorHooks().rulerGuidesFollow) guides(window, point.h, point.v);
            if (editor->tool == kSymEditToolPoly) ShowPolyCreation(editor, point);
            // The pointer's cursor over the drawing is the window's: it shows while the pointer
            // stays there. In zoom mode, and with the other tools, the cursor stays.
            if (editor->zoomMode) return 1;
            // With the other tools neither branch applies, and the cursor is left alone.
            if (editor->tool == kSymEditToolText)
                VXSetWindowCursor(window, TextToolCursor(editor, point));
            else if (editor->tool == kSymEditToolSelect)
                VXSetWindowCursor(window, HitTestElementModifier(editor, point) != kNoModifier ? kCursorGrow : kCursorArrow);
            return 1;
        }
        case kVXWheelEvent:
            // The wheel changes the scale only with Command held; otherwise 0 is returned and the
            // scale stays.
            if (event->u.wheel.mouse.modifiers & kVXModCommand) {
                if (const auto& hooks = GetSymbolEditorHooks(); hooks.adjustViewScale)
                    hooks.adjustViewScale(window, event->u.wheel.deltaV);
                return 1;
            }
            return 0;
        // Relies on the numeric order of the event kinds: those above kVXWheelEvent return 0
        // without reaching the default handler, the remaining ones are passed to it.
        default: return event->kind > kVXWheelEvent ? 0 : VXDefaultEventHandler(window, event);
    }
}

}  // namespace plexa
