// The key and click dispatch of the sheet pane (see sheetkeys.h).
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/sheetkeys.h"


#include "files/sheetports.h"
#include "files/sheetstore.h"
#include "foundation/assert.h"
#include "foundation/geometry.h"
#include "graphics/grafport.h"
#include "graphics/textedit.h"
#include "graphics/regions.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "foundation/strings.h"
#include "foundation/ll.h"
#include "library/itemcache.h"
#include "model/busses.h"
#include "model/drawglobals.h"
#include "model/elements.h"
#include "model/sheetnets.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "model/texts.h"
#include "model/wires.h"
#include "sheeteditor/elementinfo.h"
#include "sheeteditor/editstate.h"
#include "sheeteditor/elementtools.h"
#include "sheeteditor/libbrowser.h"
#include "sheeteditor/partsdialog.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetclip.h"
#include "sheeteditor/sheetsettings.h"
#include "sheeteditor/signalinfo.h"
#include "sheeteditor/bussdrag.h"
#include "sheeteditor/wiredrag.h"
#include "sheeteditor/sheetdrag.h"
#include "sheeteditor/sheetmove.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetundo.h"
#include "sheeteditor/toolbars.h"
#include "sheeteditor/wiretracking.h"
#include "sheeteditor/sheetgrid.h"
#include "sheeteditor/simtools.h"
#include "sheeteditor/sheetview.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/textframeedit.h"
#include "design/simlink_sheet.h"
#include "symboleditor/pindialog.h"
#include "symboleditor/syminfodialog.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Sends the clicks, double clicks, mouse moves and keys of the sheet pane to the tool that is
// selected. The Do functions handle what comes before any tool, such as Escape, an open text
// editor, panning and zooming, then find the tool's row in kSheetTools and call its function for
// the event. The select tool tests what lies under the point in a fixed order and the first hit
// wins, so the order of its tests decides what the user gets. State between events is kept on the
// SheetRecord: the open editor, the frame it edits, the zoom mode and the request to swap a wire's
// legs.
constexpr uint16_t kKeyEscape = 27, kKeyTab = 9, kKeyReturn = 13;
constexpr int32_t kModifiedKeyReasons = 0x68;
constexpr int32_t kElementChangedReasons = 0x28;
// Element flags the dispatch reads.
constexpr uint16_t kElementFlagUnselectable = 0x2000;
// Frame lock bits.
constexpr uint16_t kFrameLockBits = 0x0003;
// Text owner kinds and flags.
constexpr uint16_t kOwnerPinNumber = 0x4000, kOwnerPinName = 0x8000, kOwnerSymbolText = 0x0010;
// 21 is 0x15 and so contains the 0x0010 bit of kOwnerSymbolText: a symbol name is first recognised
// as symbol text and then told apart by its exact value.
constexpr uint16_t kOwnerKindSignal = 1, kOwnerKindBuss = 2, kOwnerKindSymbolName = 21;
// Simulator: the node-values button of its tool bar.
constexpr int16_t kNodeValuesButton = 10;

int32_t HitHandle(SheetRecord* sheet, Point point) { return HitTestItemModifiers(sheet, point); }
ElementRecord* HitElement(SheetRecord* sheet, Point point, int32_t mode, bool back, bool* insideFill) {
    // Callers pass mode 0 or 2, so the back search runs with 1 or 3.
    return HitTestGrafElements(sheet, point, 3, back ? mode | 1 : mode, insideFill);
}
SymbolRecord* HitSymbol(SheetRecord* sheet, Point point) { return HitTestSymbol(sheet, point, 2); }
// The pin near the point, its symbol in `symbol`; -1 for none (the point is not moved).
int32_t HitPin(SheetRecord* sheet, Point point, int32_t tolerance, SymbolRecord** symbol) {
    return HitTestPins(sheet, &point, tolerance, symbol);
}
SignalHandle HitSignal(SheetRecord* sheet, Point point, WireHandle* wire, int32_t* segment) {
    return HitTestSignalList(sheet, point, -1, wire, segment, nullptr);
}
BussHandle HitBuss(SheetRecord* sheet, Point point, WireHandle* wire, int32_t* segment) {
    return HitTestBussList(sheet, point, -1, false, wire, segment, nullptr);
}

// Null means that no text is being edited. Read it again after a call that may close the editor.
VXTERecord* EditorOf(SheetRecord* sheet) { return static_cast<VXTERecord*>(sheet->drawingTE); }

// Point takes the vertical value first.
Point ClickPoint(const VXEventRecord* event) { return Point{event->u.mouse.v, event->u.mouse.h}; }

bool Inside(const LRect& r, int32_t h, int32_t v) {
    // The top and left edges are inside, the bottom and right ones outside: with top 10 and bottom
    // 20, 10 is in and 20 is not.
    return v >= r.top && v < r.bottom && h >= r.left && h < r.right;
}

// Opens a text editor on a frame taken out of the sheet's frame list and passes the click to it.
void EditFrame(SheetRecord* sheet, TextFrameHandle frame, VXEventRecord* event, bool shift) {
    PLEXA_ASSERT(frame && *frame);  // the hit test found it in the sheet's list
    // The sheet's flag has to follow the frame now being edited, in both directions, or it would
    // keep the value of the previous text.
    if ((*frame)->flags & kFrameFlagThemed)
        sheet->modifiedFlags |= kSheetModifiedFrameOption;
    else
        sheet->modifiedFlags &= uint8_t(~kSheetModifiedFrameOption);
    // Made before the frame leaves the list, so a failure here leaves the sheet's frames as they
    // were.
    VXTERecord* te = CreateTextFrameEditor(sheet->window, frame);
    if (!te) return;
    (void)LLRemoveOrFree(sheet->textFrameList, frame, nullptr, false);  // it is in the list
    // From here the frame is reached through this field, no longer through the list. It also tells
    // DoKey that an existing frame is edited and not a new text.
    sheet->editedTextFrame = frame;
    sheet->drawingTE = te;
    LRect display;
    CalcTEDisplayFrame(te, &display);
    const Rect r{int16_t(display.top), int16_t(display.left), int16_t(display.bottom),
                 int16_t(display.right)};
    InvalSheetWindowArea(sheet, &r);
    const _LPNT point{event->u.mouse.v, event->u.mouse.h};
    VXTEClick(&point, int16_t(event->u.mouse.button), shift, te);
}

// ---- Clicks by tool ----

void TextToolClick(SheetRecord* sheet, VXEventRecord* event) {
    // Remembered because the click that closes an editor may open another frame but must not start
    // a new text as well.
    const bool hadEditor = EditorOf(sheet) != nullptr;
    if (VXTERecord* te = EditorOf(sheet)) {
        LRect grow, display;
        CalcTEGrowHandle(te, &grow);
        // Negative insets widen the targets, by 1 around the grow handle and by 3 around the text.
        // The handle is tested first, so a click where both overlap resizes.
        InsetRect32(&grow, -1, -1);
        CalcTEDisplayFrame(te, &display);
        InsetRect32(&display, -3, -3);
        const int32_t h = event->u.mouse.h, v = event->u.mouse.v;
        if (Inside(grow, h, v)) {
            sheet->growTracking = 1;
            (void)TrackTEGrowBox(te, event);  // the frame takes whatever size it was given
            sheet->growTracking = 0;
        } else if (Inside(display, h, v)) {
            const _LPNT point{v, h};
            VXTEClick(&point, int16_t(event->u.mouse.button), event->u.mouse.shift != 0, te);
        } else {
            DestroyDrawingTE(sheet);
        }
        // A click inside the editor has been used up. Only when the click outside closed it does
        // the search below go on.
        if (EditorOf(sheet)) return;
    }
    Set_Fore_Color(2);
    const Point point = ClickPoint(event);
    if (TextFrameHandle frame = HitTestTextFrame(sheet, point)) {
        // A locked or owned frame is not opened, yet it still takes the click, so no new text is
        // started on top of it.
        if (!((*frame)->flags & kFrameLockBits) && (*frame)->owner == 0)
            EditFrame(sheet, frame, event, event->u.mouse.shift != 0);
        return;
    }
    if (hadEditor) return;
    if (!sheet->window) return;
    if (sheet->stored.flags & kSheetFlagNewTextFrames)
        sheet->modifiedFlags |= kSheetModifiedFrameOption;
    else
        sheet->modifiedFlags &= uint8_t(~kSheetModifiedFrameOption);
    Point at = point;
    VXWindowRecordTag* previous = VXSetWindow(sheet->window);
    // Snaps by the current window, hence the switch just before; the window stays current while
    // the text is measured and the editor is made.
    GridPointLock(&at);
    txStyle* saved = VXPreserveTextStyle();
    // The editor is created in the current style, so the sheet's style for new text is put in
    // place first and the earlier one restored afterwards.
    if (sheet->newTextStyle) VXSetTextStyle(sheet->newTextStyle);
    StyleMetrics metrics{};
    if (txStyle* style = sheet->newTextStyle ? sheet->newTextStyle : sheet->currentTextStyle)
        GetStyleMetrics(style, &metrics);
    const auto width = int32_t(VXMeasureTextBytes("WWWWWWWW", 8, kEncodingUTF8, false));
    // Puts the base line at the click: with ascent 10, descent 3, leading 1 and a click at 100,
    // the view runs from 90 to 104. It starts eight W wide.
    LRect view{at.v - metrics.ascent, at.h, at.v + metrics.descent + metrics.leading,
               at.h + width};
    LRect dest = view;
    // Only the view has the starting width; the destination is left wide open so that it does not
    // limit the line.
    dest.right = 32767;
    VXTERecord* te = VXTENewUsingStyle(&dest, &view, kTEStyleCurrent);
    if (saved) VXRestoreTextStyle(saved);
    if (previous) VXSetWindow(previous);
    // Style and window have already been put back, so a failure can leave here directly.
    if (!te) return;
    sheet->drawingTE = te;
    BeginSheetUndoEdit(sheet);
    const Rect r{int16_t(view.top), int16_t(view.left), int16_t(view.bottom), int16_t(view.right)};
    InvalSheetWindowArea(sheet, &r);
    VXTESetTabWidth(0, 36, te);
    VXTEActivate(te);
}

void SelectToolClick(SheetRecord* sheet, VXEventRecord* event) {
    Point point = ClickPoint(event);
    // Tests two units above the click up to scale 200. SelectToolDoubleClick makes the same shift,
    // so both clicks of a pair look at the same place.
    if (sheet->viewScale <= 200) point.v = int16_t(point.v - 2);
    const bool shift = event->u.mouse.shift != 0, option = event->u.mouse.option != 0;
    if (sheet->splitWireList) {
        (void)DragClickedWire(sheet, event);  // every click goes to the split wire
        return;
    }
    if (event->kind == kVXDoubleClickEvent) {
        // Option opens the sheet settings only when the double click found nothing, which is why
        // the double-click functions must report 1 for whatever they consume.
        if (!DoDoubleClick(sheet, event) && option) {
            EditSheetSettings(sheet);
        }
        return;
    }
    {
        // A copy is snapped, since the hit tests below need the unsnapped point.
        Point paste = point;
        GetSheetGridPoint(sheet, &paste);
        CurrClip->pasteAtClick = 1;  // the next paste goes where the person clicked
        CurrClip->pastePoint = paste;
    }
    const int32_t handle = HitHandle(sheet, point);
    // Handles come before everything else, so one lying over another item can still be grasped. 14
    // is the text frame's, 15 and 16 become bus wire ends 0 and 1, 17 is the sheet symbol's, and
    // the rest go to the drawing element. The click ends here even if the frame or symbol to
    // resize is no longer set.
    if (handle >= 0) {
        if (handle == 15 || handle == 16) {
            DragBussWireEnd(sheet, handle - 15, event);
        } else if (handle == 14) {
            if (TextFrameHandle frame = SheetEditStateOf(sheet)->resizeFrame) ResizeTextFrame(sheet, frame, event);
        } else if (handle == 17) {
            if (SymbolRecord* symbol = SheetEditStateOf(sheet)->resizeSheetSymbol) ResizeSheetSymbol(sheet, symbol, event);
        } else {
            ResizeSheetElement(sheet, handle, event);
        }
        return;
    }
    // The handles are marked for redraw before they are cleared, while the sheet still holds them.
    InvalPaintItemModifiers(sheet, 0);
    ClearSheetModifiers(sheet);
    const int32_t mode = (sheet->stored.flags & kSheetFlagHideElements) ? 2 : 0;
    // Set when the point lies in an element's fill without the element being hit. Symbols, wires,
    // busses and back elements are then passed over; texts and text frames are still tried.
    bool insideFill = false;
    SymbolRecord* symbol = nullptr;
    // Option passes over front elements and symbols, so that a wire or text under them can be
    // reached.
    if (!option) {
        if (ElementRecord* element = HitElement(sheet, point, mode, false, &insideFill)) {
            DoElementSelection(sheet, element, event);
            return;
        }
        if (!insideFill) {
            symbol = HitSymbol(sheet, point);
            if (symbol) {
                // A port is dragged by itself, so the selection is cleared and the symbol is not
                // selected.
                const int32_t port = HitTestSheetSymbolPort(symbol, point);
                if (port >= 0) {
                    ClearDrawingSelection(sheet);
                    DragSheetSymbolPort(sheet, symbol, port, event);
                    return;
                }
            }
        }
    }
    if (!insideFill) {
        // Wires and busses are tried before the symbol found above is selected, so a wire that
        // takes the click wins over a symbol at the same place.
        if (DragBussBreakOut(sheet, event)) return;
        if (DragClickedWire(sheet, event)) return;
        if (symbol) {
            DoSymbolSelection(sheet, symbol, event);
            return;
        }
    }
    if (TextRecord* text = HitTestText(sheet, point)) {
        DoTextSelection(sheet, text, event);
        return;
    }
    if (TextFrameHandle frame = HitTestTextFrame(sheet, point)) {
        DoTextFrameSelection(sheet, frame, event);
        return;
    }
    // Back elements come last, after everything that may lie on them.
    if (!insideFill) {
        if (ElementRecord* element = HitElement(sheet, point, mode, true, nullptr)) {
            DoElementSelection(sheet, element, event);
            return;
        }
    }
    // Cleared before the rectangle is tracked, so a click that yields no rectangle still
    // deselects.
    if (!shift) {
        ClearDrawingSelection(sheet);
    }
    if (!sheet->window) return;
    LRect rect{};
    if (VXTrackSelectRect(sheet->window, event, true, TrackSurfaceSelectionRectHook,
                          sheet->window, &rect)) {
        const Rect area{int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom),
                        int16_t(rect.right)};
        DoAreaSelection(sheet, &area, shift, option);
    }
}

// Double click on a symbol.
void SymbolDoubleClick(SheetRecord* sheet, SymbolRecord* symbol, VXEventRecord* event) {
    const bool shift = event->u.mouse.shift != 0, option = event->u.mouse.option != 0;
    // A port symbol stands for its net: the double click opens the bus or signal connected to pin
    // 0 and does nothing if none is connected.
    if (symbol->flags & kSymbolFlagPort) {
        WireHandle wire = nullptr;
        uint16_t end = 0;
        if (symbol->flags & kSymbolFlagBussPort) {
            BussHandle buss = GetConnectedBuss(sheet->bussList, symbol, 0, &wire, &end);
            if (buss) {
                EditBussPortInfo(sheet, symbol, buss);
            }
            return;
        }
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, 0, &wire, &end);
        if (!signal || !wire) return;
        // True only for a module port that is not local; a port that is local, or no module port,
        // opens the signal's own information.
        if ((symbol->flags & (kSymbolFlagLocal | kSymbolFlagModulePort)) == kSymbolFlagModulePort) {
            EditSignalPortInfo(sheet, symbol, signal, wire);
        } else {
            // End 1 lies on the wire's last segment, so a wire of 4 segments gives 3; the other
            // end gives 0.
            const int32_t segment = wire && end == 1 ? CountWireSegments(wire) - 1 : 0;
            EditSignalInfo(sheet, signal, wire, segment, symbol);
        }
        return;
    }
    // Both flags are required: a sheet symbol without a sub-sheet opens its information even with
    // Shift and Option.
    if ((symbol->flags & (kSymbolFlagSheet | kSymbolFlagSubSheet)) ==
            (kSymbolFlagSheet | kSymbolFlagSubSheet) &&
        shift && option) {
        if (!EnterSubSheet(sheet, symbol)) VXBeep();
        return;
    }
    EditSymbolInformation(sheet, symbol, 0, nullptr);
}

// The front or back element part of a double click; -1 when nothing was there.
int32_t ElementDoubleClick(SheetRecord* sheet, ElementRecord* element, bool insideFill) {
    // Returning 1 for a fill stops the search, so nothing under it opens; -1 lets the caller look
    // further.
    if (!element) return insideFill ? 1 : -1;
    if (EditElementInfo(element, true)) {
        SetSheetModifiedStatus(sheet, kElementChangedReasons);
        // The dialog may just have made the element one that this sheet hides. It must then leave
        // the selection, and its place, 3 units wider all round, is drawn again.
        if ((element->flags & kElementFlagUnselectable) &&
            (sheet->stored.flags & kSheetFlagHideElements)) {
            ClearDrawingSelection(sheet);
            Rect r = element->bounds;
            VXInsetRect(&r, -3, -3);
            InvalSheetWindowArea(sheet, &r);
        }
    }
    return 1;
}

}  // namespace

namespace {

// ---- The tools' clicks, double clicks, keys and Escape ----

// The Tab key of a tool that draws signal wires: the legs swap at the next move.
int32_t ToggleLegOrderKey(SheetRecord* sheet, uint16_t c) {
    if (c == kKeyTab && IsSignalWireMode(sheet)) {
        sheet->pathToggleRequest = 1;
        // The request is read at the next mouse move, so one is asked for; without it the legs
        // would stay as they are until the user moved the mouse.
        if (sheet->window) VXRequestMouseMoved(sheet->window);
    }
    return 1;
}

// The letters that choose a tool; true when the key was one.
bool ToolLetterKey(SheetRecord* sheet, uint16_t c) {
    // Lower case is enough because DoKey has already folded the capitals.
    switch (c) {
        case 't': SetDrawingTool(sheet, kDrawToolText); return true;
        case 'w': SetDrawingTool(sheet, kDrawToolWire); return true;
        case 'b': SetDrawingTool(sheet, kDrawToolBuss); return true;
        default: return false;
    }
}

// The order matters: deletion and arrows first, then the tool letters, and only what is left may
// reach the library pane.
int32_t SelectToolKey(SheetRecord* sheet, VXEventRecord* event, uint16_t c) {
    if (VXIsDeletionChar(c)) {
        // A refused delete has told the person why.
        (void)DeleteSheetSelection(sheet, 7, true, event->u.character.shift != 0);
        return 1;
    }
    int32_t dh = 0, dv = 0;
    switch (c) {
        case kTEKeyUp: dv = -1; break;
        case kTEKeyDown: dv = 1; break;
        case kTEKeyLeft: dh = -1; break;
        case kTEKeyRight: dh = 1; break;
        default: break;
    }
    if (dh || dv) {
        SetSheetModifiedStatus(sheet, kModifiedKeyReasons);
        MoveDrawingSelection(sheet, dh, dv);
        VXWaitUpdateWindows();
        return 1;
    }
    // For this reason t, w and b choose a tool and never begin a search in the library list.
    if (ToolLetterKey(sheet, c)) return 1;
    LibBrowserRecord* browser = SheetLibraryPane(sheet->window);
    if (c == kKeyTab) {
        // Without a library pane Tab does nothing but is still consumed.
        if (browser) {
            SetDrawingTool(sheet, int16_t(kLibraryPartTool));
            VXSetFocusWindow(browser->itemList, true);
        }
        return 1;
    }
    // Typing goes to the list only if one of the pane's two lists already has the focus. The event
    // is passed on unchanged, with its original capitals.
    if (browser && CountCachedLibraryItems() && c >= 32 && c <= 255) {
        VXWindowRecordTag* focus = nullptr;
        VXWindowRecordTag* top = VXGetTopParent(browser->itemList);
        if (top && VXGetFocusWindow(top, &focus, nullptr) &&
            (focus == browser->fileList || focus == browser->itemList)) {
            SetDrawingTool(sheet, int16_t(kLibraryPartTool));
            (void)DispatchEvent(browser->itemList, event);  // the list searches by typing
        }
    }
    return 1;
}

// The wire and bus tools: a click starts, continues or ends the wire or bus; a double click ends
// it where its first click left it.
void WireToolClick(SheetRecord* sheet, VXEventRecord* event) {
    if (event->kind == kVXDoubleClickEvent) {
        (void)DoDoubleClick(sheet, event);
        return;
    }
    // The mode decides, not the tool's number, because the library part tool uses the same two
    // functions when its item is a wire or bus symbol.
    if (IsBussLineMode(sheet)) CreateBussClick(sheet);
    else CreateSignalClick(sheet);
}

int32_t WireToolDoubleClick(SheetRecord* sheet, VXEventRecord*) {
    CancelWireCreation(sheet);
    return 1;
}

int32_t WireToolKey(SheetRecord* sheet, VXEventRecord*, uint16_t c) {
    // The letters change the tool only between wires; during one they are ignored, so a stray key
    // can't abandon it.
    if (!IsWireCreationInProgress(sheet) && ToolLetterKey(sheet, c)) return 1;
    if (sheet->selectedTool == kDrawToolBuss) return 1;
    return ToggleLegOrderKey(sheet, c);
}

// Escape with a wire or bus being made ends it; true when one was.
bool EndWireInProgress(SheetRecord* sheet) {
    // False lets BackOutOfCurrentMode go on to the select tool: the first Escape ends the wire,
    // the next leaves the tool.
    if (!IsWireCreationInProgress(sheet)) return false;
    CancelWireCreation(sheet);
    return true;
}

// The library-part tool places the item the library pane chose (or draws a wire or bus from a
// wire or bus symbol); its mouse-down alone counts.
void LibraryPartClick(SheetRecord* sheet, VXEventRecord* event) {
    if (event->kind != kVXMouseDownEvent) return;
    RecordBrowserHistoryItem(sheet->libraryPane);  // a full history drops its oldest
    if (IsBussLineMode(sheet)) {
        CreateBussClick(sheet);
    } else if (IsSignalWireMode(sheet)) {
        CreateSignalClick(sheet);
    } else {
        Point at = ClickPoint(event);
        // Made current so that the snap uses this sheet's grid; InstantiateLibraryItem then
        // receives the snapped point.
        VXWindowRecordTag* previous = sheet->window ? VXSetWindow(sheet->window) : nullptr;
        GridPointLock(&at);
        if (previous) VXSetWindow(previous);
        InstantiateLibraryItem(sheet, at);
    }
    ClearBrowserKeySelection(sheet->libraryPane);
}

int32_t LibraryPartKey(SheetRecord* sheet, VXEventRecord*, uint16_t c) {
    // The two arrows apply transformations 3 and 1 to the one kept for placing, so the next item
    // placed uses it too. The tracking image shows the old one and has to be made anew.
    if (c == kTEKeyLeft || c == kTEKeyRight) {
        gPlaceTransformation = VXTransformTransformation(gPlaceTransformation, c == kTEKeyLeft ? 3 : 1);
        InvalidateMouseTrackingImage(sheet);
        return 1;
    }
    if (c == kKeyReturn) {
        // A wire still being made is ended before the dialog can change the item it is drawn from.
        CancelWireCreation(sheet);
        // When the dialog returns false there is nothing to place, so the sheet takes the focus
        // back and the select tool returns.
        if (!BrowsePartsDialog(nullptr, false, -1, nullptr, nullptr)) {
            SetDrawViewFocus(sheet);
            SetDrawingTool(sheet, int16_t(kSelectTool));
        }
        return 1;
    }
    return ToggleLegOrderKey(sheet, c);
}

void PolygonClick(SheetRecord* sheet, VXEventRecord* event) { CreateSheetPolyClick(sheet, ClickPoint(event)); }

void SubSheetClick(SheetRecord* sheet, VXEventRecord* event) { TrackCreateSheetSymbol(sheet, event); }

// The voltage-label tool shows the node values and places a label on the wire clicked (a click
// off any wire places nothing).
void VoltageLabelClick(SheetRecord* sheet, VXEventRecord* event) {
    // Only the first click turns the values on. The tool bar button is set along with them, if
    // there is a tool bar, so the two agree.
    if (!sheet->nodeValuesShown) {
        sheet->nodeValuesShown = 1;
        if (sheet->simulatorTools) VXSetButtonState(sheet->simulatorTools, kNodeValuesButton, 1);
        SetNodeValuesVisible(sheet, true);
    }
    (void)DragClickedWire(sheet, event);
}

// The graph-signals tool graphs the current of the pin clicked, else the signal clicked (an
// unknown signal is not graphed).
void GraphSignalsClick(SheetRecord* sheet, VXEventRecord* event) {
    const Point point = ClickPoint(event);
    const bool add = event->u.mouse.shift != 0;
    SymbolRecord* symbol = nullptr;
    const int32_t pin = HitPin(sheet, point, 3, &symbol);
    // A pin of a sheet symbol, or one whose current can't be graphed, does not end the click: the
    // signal at the same point is tried next.
    if (pin >= 0 && symbol && !(symbol->flags & kSymbolFlagSheet) && GraphSpiceCurrent(sheet, symbol, pin, add)) return;
    WireHandle wire = nullptr;
    int32_t segment = 0;
    if (SignalHandle signal = HitSignal(sheet, point, &wire, &segment)) (void)GraphSpiceNode(sheet, signal, add);
}

// The select tool's double click: what lies under the point opens; 1 when something did.
int32_t SelectToolDoubleClick(SheetRecord* sheet, VXEventRecord* event) {
    if (!sheet || !event) return 0;
    Point point = ClickPoint(event);
    if (sheet->viewScale <= 200) point.v = int16_t(point.v - 2);
    const bool option = event->u.mouse.option != 0;
    const int32_t mode = (sheet->stored.flags & kSheetFlagHideElements) ? 2 : 0;
    bool insideFill = false;
    ElementRecord* element = HitElement(sheet, point, mode, false, &insideFill);
    // A front element, or the fill of one, ends the search here; -1 goes on to the pins.
    if (const int32_t r = ElementDoubleClick(sheet, element, insideFill); r >= 0) return r;

    SymbolRecord* symbol = nullptr;
    const int32_t pin = HitPin(sheet, point, 2, &symbol);
    // A port's pin is left out so that the double click reaches SymbolDoubleClick, which opens the
    // net. A pin of a sheet symbol opens the whole symbol.
    if (pin >= 0 && symbol && !(symbol->flags & kSymbolFlagPort)) {
        if (symbol->flags & kSymbolFlagSheet) {
            EditSymbolInformation(sheet, symbol, 0, nullptr);
        } else {
            EditCompSymbolPinInfo(sheet, symbol, pin, nullptr);
        }
        return 1;
    }

    // Inside the selection region wires and busses are skipped, so a double click on a selected
    // item is not taken by a wire running under it.
    const bool inSelection =
        sheet->selectionRegion && VXPointInRgn(point.h, point.v, sheet->selectionRegion);
    if (!inSelection) {
        // Takes back one of the two units removed above: a click at 100 is tested at 98 for most
        // items and at 99 for wires and busses.
        const Point lower{int16_t(point.v + 1), point.h};
        WireHandle wire = nullptr;
        int32_t segment = 0;
        if (SignalHandle signal = HitSignal(sheet, lower, &wire, &segment)) {
            EditSignalInfo(sheet, signal, wire, segment, nullptr);
            return 1;
        }
        if (BussHandle buss = HitBuss(sheet, lower, &wire, &segment)) {
            EditBussInfo(sheet, buss, wire, segment, ClickPoint(event));
            return 1;
        }
    }

    // With Option the symbol is passed over, which lets a text lying on it open.
    symbol = option ? nullptr : HitSymbol(sheet, point);
    if (!symbol) {
        TextRecord* text = HitTestText(sheet, point);
        // Only a text the first click selected counts; a boxed signal text is a simulator value,
        // not a name label.
        if (text && (text->flags & kTextFlagSelected)) {
            const uint16_t kind = text->kind;
            if ((kind == kOwnerKindSignal && !(text->flags & kTextFlagBoxed)) ||
                kind == kOwnerKindBuss) {
                int32_t segment = 0;
                // The label alone does not name a segment. If no wire is found for it, a signal is
                // flashed instead and a bus only beeps.
                WireHandle wire = GetWireFromWireLabel(text, &segment);
                if (kind == kOwnerKindSignal) {
                    auto signal = reinterpret_cast<SignalHandle>(text->owner);
                    if (wire) {
                        EditSignalInfo(sheet, signal, wire, segment, nullptr);
                    } else {
                        SetupFlashingSignal(sheet, signal, nullptr);
                    }
                } else if (wire) {
                    EditBussInfo(sheet, reinterpret_cast<BussHandle>(text->owner), wire, segment,
                                 ClickPoint(event));
                } else {
                    VXBeep();
                }
                return 1;
            }
            // Must come before the symbol text test: the low bits hold the pin, so 0x4010, pin 16,
            // would also match 0x0010.
            if (kind & (kOwnerPinNumber | kOwnerPinName)) {
                // The text holds its owner's serial number and not a pointer, so the symbol is
                // looked up. If it is gone, the double click ends without opening anything.
                SymbolRecord* owner = RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner));
                if (!owner) return 1;
                const bool both = (kind & (kOwnerPinNumber | kOwnerPinName)) ==
                                  (kOwnerPinNumber | kOwnerPinName);
                // With Option only a text carrying both the number and the name bit opens the pin;
                // one with a single bit opens the symbol. The mask takes the pin out of the kind,
                // so 0x4003 gives 3.
                if (!(owner->flags & kSymbolFlagSheet) && (both || !option)) {
                    EditCompSymbolPinInfo(sheet, owner, kind & 0x0FFF, text);
                } else {
                    EditSymbolInformation(sheet, owner, 0, text);
                }
                return 1;
            }
            if (kind & kOwnerSymbolText) {
                SymbolRecord* owner = RetrieveSerializedSymbol(sheet->symbolList, uint32_t(text->owner));
                if (!owner) return 1;
                // A double click on the name acts like one on the symbol itself, including
                // entering its sub-sheet with Shift and Option.
                if (kind == kOwnerKindSymbolName) {
                    SymbolDoubleClick(sheet, owner, event);
                } else {
                    EditSymbolInformation(sheet, owner, 0, text);
                }
                return 1;
            }
            // A selected text of any other kind consumes the double click. A text that is not
            // selected falls through to the frames below.
            return 1;
        }
    } else {
        SymbolDoubleClick(sheet, symbol, event);
        return 1;
    }

    bool lockedFrame = false;
    if (TextFrameHandle frame = HitTestTextFrame(sheet, point)) {
        if (!((*frame)->flags & kFrameLockBits) && (*frame)->owner == 0) {
            // The text tool is chosen first because its click function is the one that works with
            // an open editor.
            SetDrawingTool(sheet, kDrawToolText);
            Set_Fore_Color(2);
            EditFrame(sheet, frame, event, false);
            return 1;
        }
        // A locked or owned frame lets a back element open, but it still counts as something
        // found, so Option does not open the sheet settings.
        lockedFrame = true;
    }
    ElementRecord* back = HitElement(sheet, point, mode, true, nullptr);
    if (back) return ElementDoubleClick(sheet, back, false);
    return lockedFrame ? 1 : 0;
}

// Every tool of the sheet pane, one entry each (the drawing-element tools share one).
// The columns: first and last tool id, click, double click, key, cancel, tracking, cursor.
constexpr SheetTool kSheetTools[] = {
    {kDrawToolSelect, kDrawToolSelect, SelectToolClick, SelectToolDoubleClick, SelectToolKey, nullptr, nullptr,
     SelectToolCursorAt},
    {kDrawToolText, kDrawToolText, TextToolClick, nullptr, nullptr, nullptr, nullptr, TextToolCursorAt},
    {kDrawToolWire, kDrawToolWire, WireToolClick, WireToolDoubleClick, WireToolKey, EndWireInProgress,
     TrackSheetMouseMovement, nullptr},
    {kDrawToolBuss, kDrawToolBuss, WireToolClick, WireToolDoubleClick, WireToolKey, EndWireInProgress,
     TrackSheetMouseMovement, nullptr},
    {kDrawToolLibraryPart, kDrawToolLibraryPart, LibraryPartClick, nullptr, LibraryPartKey, EndWireInProgress,
     TrackSheetMouseMovement, nullptr},
    {kDrawToolSubSheet, kDrawToolSubSheet, SubSheetClick, nullptr, nullptr, nullptr, nullptr, nullptr},
    {kDrawToolLine, kDrawToolArc, DragCreateElement, nullptr, nullptr, nullptr, nullptr, nullptr},
    {kDrawToolPolygon, kDrawToolPolygon, PolygonClick, nullptr, nullptr, nullptr, TrackSheetMouseMovement, nullptr},
    {kDrawToolVoltageLabel, kDrawToolVoltageLabel, VoltageLabelClick, nullptr, nullptr, nullptr,
     TrackSheetMouseMovement, nullptr},
    {kDrawToolGraphSignals, kDrawToolGraphSignals, GraphSignalsClick, nullptr, nullptr, nullptr,
     TrackSheetMouseMovement, nullptr},
};

}  // namespace

// Both ends of a row's range belong to it. Null means a tool id without a row, so the callers test
// the result.
const SheetTool* FindSheetTool(uint16_t tool) {
    for (const SheetTool& entry : kSheetTools)
        if (tool >= entry.first && tool <= entry.last) return &entry;
    return nullptr;
}

// Undoes one step a call: first the zoom mode, then the wire in progress, then the tool. 0 tells
// the caller that nothing was left to leave.
int32_t BackOutOfCurrentMode(SheetRecord* sheet) {
    if (!sheet) return 0;
    if (sheet->zoomMode) {
        CancelZoomMode(sheet->window);
        sheet->zoomMode = 0;
        return 1;
    }
    if (sheet->selectedTool == kSelectTool) return 0;
    const SheetTool* tool = FindSheetTool(sheet->selectedTool);
    if (tool && tool->cancel && tool->cancel(sheet)) return 1;
    SetDrawingTool(sheet, int16_t(kSelectTool));
    return 1;
}

int32_t DoKey(SheetRecord* sheet, VXEventRecord* event) {
    if (!sheet || !event) return 1;
    uint16_t c = event->u.character.character;
    // Tested before the editor gets the key, so Escape leaves the text tool and is not typed into
    // the text.
    if (c == kKeyEscape) {
        return BackOutOfCurrentMode(sheet);
    }
    // An open editor takes the keys ahead of the tools and before capitals are folded, so typed
    // text keeps its case.
    if (VXTERecord* te = EditorOf(sheet)) {
        // A new text shows a change to come (it is the undoable action when it is made); a frame
        // edited again drops the last action.
        if (sheet->editedTextFrame) SetSheetModifiedStatus(sheet, kModifiedKeyReasons);
        else ReportSheetEditChange(sheet, kModifiedKeyReasons & ~kSheetReasonForgetUndo);
        ApplyTEKey(te, c);
        return 1;
    }
    // For example T, 84, becomes t, 116, which lets the tools compare with one case only.
    if (c < 127 && c >= 'A' && c <= 'Z') c = uint16_t(c - 'A' + 'a');
    const SheetTool* tool = FindSheetTool(sheet->selectedTool);
    return tool && tool->key ? tool->key(sheet, event, c) : 1;
}

void DoMouseClick(SheetRecord* sheet, VXEventRecord* event) {
    if (!sheet || !event) return;
    RecordMouseClickTrackingState(sheet);
    CloseTrackingOverlay();
    VXSetOpacity(1.0);
    // The library part tool leaves the focus where it is, as the user may be typing in the library
    // pane.
    if (sheet->selectedTool != kLibraryPartTool) SetDrawViewFocus(sheet);
    // The focus has moved by now, but a click in another pane, or one outside the sheet's bounds,
    // goes no further.
    if (sheet->window && uint8_t(sheet->window->graf.geometry.pane) != kSheetPaneId) return;
    if (!VXPtInRect(ClickPoint(event), &sheet->sheetBounds)) return;
    // Tested before the zoom mode and the tools, so panning works whichever of them is active.
    if (event->u.mouse.button == 2) {
        PanDrag(sheet->window, event);
        return;
    }
    if (sheet->zoomMode) {
        const auto track = GetSheetToolsHooks().trackZoomRect;
        // Zoom mode ends only when the tracking succeeds; otherwise it stays on for another try.
        // In both cases the selected tool does not see the click.
        if (track && track(sheet->window, event)) {
            CancelZoomMode(sheet->window);
            sheet->zoomMode = 0;
        }
        return;
    }
    SetupFlashingSignal(sheet, nullptr, nullptr);
    // The click function is called without a test, so each row of kSheetTools must have one; the
    // other functions may be null.
    if (const SheetTool* tool = FindSheetTool(sheet->selectedTool)) tool->click(sheet, event);
}

void DoMouseMoved(SheetRecord* sheet, const VXEventRecord* event, bool inPane) {
    if (!sheet || !event || !sheet->window) return;
    const Point mouse{event->u.mouse.v, event->u.mouse.h};
    const SheetTool* tool = FindSheetTool(sheet->selectedTool);
    // A tool that tracks draws its own feedback; for the others an overlay left by an earlier tool
    // is closed.
    if (tool && tool->track) tool->track(sheet, mouse, sheet->pathToggleRequest, inPane ? 255 : 0);
    else if (SheetHasOverlay(sheet)) CloseTrackingOverlay();
    SetRulerGuidePositions(sheet->window, mouse.h, mouse.v);
    // In zoom mode the cursor is left alone, since the tool is not what the next click will use.
    if (!sheet->zoomMode && tool && tool->cursor) VXSetWindowCursor(sheet->window, tool->cursor(sheet, mouse));
    // Cleared after the tool has read it, so one Tab swaps the legs once and not at each later
    // move.
    sheet->pathToggleRequest = 0;
}

int32_t DoDoubleClick(SheetRecord* sheet, VXEventRecord* event) {
    if (!sheet || !event) return 0;
    const SheetTool* tool = FindSheetTool(sheet->selectedTool);
    // 0 means not handled, and is also the answer for a tool without a double-click function.
    return tool && tool->doubleClick ? tool->doubleClick(sheet, event) : 0;
}


}  // namespace plexa
