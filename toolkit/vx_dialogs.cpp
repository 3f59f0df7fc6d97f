// Template dialogs, the modal loop and the toolkit's ready-made dialogs.
//
// A modal run keeps a record on its window (a class-info extension, which the window frees with
// itself): when the window goes, the record ends the run's platform loop, or, when a run nested
// inside it is still going, marks it so that it ends as soon as the inner run is over. While a
// termination signal waits for the quit procedure, a run ends as cancelled as soon as control is
// back in it, and one that begins then ends so without being shown.
#include "toolkit/vx_dialogs.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "foundation/types.h"
#include "graphics/colors.h"
#include "graphics/textedit.h"
#include "platform/app_platform.h"
#include "platform/control_platform.h"
#include "platform/window_platform.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_timers.h"

namespace plexa {

// Builds dialogs from templates, places them on screen and runs them modally, with the ready-made
// message, confirmation and colour dialogs on top. VXModalDialog loads a window with its controls,
// sends it the create and size events and then loops in RunModal until the window is gone. The
// chosen item comes back through vx.modalResult, which points into the running call. The
// confirmation and colour dialogs keep their state on the caller's stack and reach it through the
// window's refCon. Handlers may destroy their window during an event, so code holds window ids and
// looks the window up again afterwards.
int32_t gModalWindowDepth = 0;
int32_t gModalSession = 0;
VXWindowRecordTag* gModalSessionWindow = nullptr;

namespace {

constexpr uint32_t kModalRunCode = FourCC("MODL");
constexpr VXColor kDialogBackColor = 0x0C000000;  // theme brush 12
constexpr int32_t kUIFontStyle = 26;

// Lives on RunModal's stack while gRuns and the window's ModalRunInfo point to it, so both links
// must be cut before RunModal returns.
struct ModalRun {
    int32_t windowID = 0;
    bool destroyed = false;
    bool looping = false;
};

// Ends a run's dialog as if cancelled (item 2) and destroys the window if its handler kept it.
void EndRunAsCancelled(const ModalRun& run) {
    // The window is looked up anew for each step, because ending the dialog can free it and leave
    // an earlier pointer dangling.
    if (VXWindowRecordTag* w = VXGetWindowFromId(run.windowID)) VXEndDialog(w, 2);
    if (VXWindowRecordTag* w = VXGetWindowFromId(run.windowID)) VXDestroyWindow(w);
}
// The runs in progress, innermost last. Only the last one may be told to leave the platform loop.
std::vector<ModalRun*> gRuns;

// Reports the window's end to its run from the destructor, whoever destroys the window. A null run
// means that RunModal has already let go of it.
struct ModalRunInfo : WindowClassInfoTag {
    ModalRun* run = nullptr;
    ~ModalRunInfo() override {
        if (!run) return;
        run->destroyed = true;
        // Leaving the loop for an outer run would stop the inner one instead. If A runs B and A's
        // window goes, A is only marked here, and RunModal leaves A's loop once B is popped.
        if (run->looping && !gRuns.empty() && gRuns.back() == run) PlatformLeaveLoop(0);
    }
};

// Kept as an id, not a pointer, so a message window destroyed elsewhere is simply no longer found.
// 0 means none.
int32_t gStaticMessageID = 0;

bool AtModalPanelLevel(VXWindowRecordTag* window) {
    return window && !window->parent && window->platformWindow &&
           window->windowClass == kVXWindowDialog && (window->style == 2 || window->style == 3);
}

// The handler may destroy the window during this event, so callers must look it up again
// afterwards.
void SendDialogSizeEvent(VXWindowRecordTag* window) {
    int16_t height = 0, width = 0;
    VXGetClientSize(window, &height, &width);
    VXEventRecord event = VXClearedEvent(kVXSizeEvent);
    event.u.size.height = height;
    event.u.size.width = width;
    DispatchEvent(window, &event);
}

void SetItemText(VXWindowRecordTag* window, int16_t item, const char* text) {
    VXSetItemText(window, item, text ? text : "");
}

}  // namespace

// Stands in while the window is being created and answers 1 to every event. VXLoadDialogWindow
// puts the real handler in once the controls exist.
int32_t DialogCreationHandler(VXWindowRecordTag*, VXEventRecord*) { return 1; }

// Moves the rectangle without changing its size: it picks an area, narrows it from the top or
// bottom according to the placement, and centres the dialog in what is left.
void VXCalcDialogRect(uint8_t style, uint16_t dialogFlags, Rect* rect) {
    uint16_t kind = dialogFlags & kVXDialogPlacementMask;
    if (!rect || kind == kVXPlaceKeep) return;
    VXWindowRecordTag* front = nullptr;
    if ((dialogFlags & kVXDialogOnFrontScreen) || kind == kVXPlaceOnFrontWindow)
        front = VXGetNextVisibleWindow(nullptr, 7, false);
    // The platform does not report the mouse outside windows: the screen under the mouse is
    // taken to be the main screen, the same as no reference.
    Rect reference{};
    const bool haveReference = front != nullptr;
    if (front) VXGetWindowFrame(VXGetTopParent(front), &reference);
    // The area is the front window's own frame for kVXPlaceOnFrontWindow, otherwise the screen
    // that window is on. With no front window the limit stays null.
    Rect within{};
    const Rect* limit = nullptr;
    if (haveReference && kind == kVXPlaceOnFrontWindow) {
        within = reference;
        limit = &within;
    } else if (haveReference && VXGetScreenBoundsForRect(&reference, &within)) {
        limit = &within;
    }
    Rect area{};
    VXCalcMaxWindowRect(kVXWindowDialog, style, 0, limit, &area);
    const int32_t height = rect->bottom - rect->top, width = rect->right - rect->left;
    const int32_t free = (area.bottom - area.top) - height;
    const int32_t third = free / 3;
    // Also catches dialogs taller than the area, where free is negative. Centring with free at
    // -100 would put the top edge 50 above the area; placing it at the top keeps that edge inside.
    if (free < 6) kind = kVXPlaceTop;
    int32_t top = area.top, bottom = area.bottom;
    if (kind == kVXPlaceTop) bottom = top + height;
    if (kind == kVXPlaceThird) bottom -= third;
    if (kind == kVXPlaceTwoThirds) top += third;
    // With an area from 0 to 900 and a height of 300, free is 600 and third is 200. kVXPlaceThird
    // centres in 0 to 700 and gives top 200, kVXPlaceTwoThirds centres in 200 to 900 and gives
    // 400, kVXPlaceTop gives 0, and plain centring gives 300.
    const int32_t newTop = top + ((bottom - top) - height) / 2;
    const int32_t newLeft = area.left + ((area.right - area.left) - width) / 2;
    rect->top = int16_t(newTop);
    rect->left = int16_t(newLeft);
    rect->bottom = int16_t(newTop + height);
    rect->right = int16_t(newLeft + width);
}

// Returns none when the template or window cannot be made, when the create event answers false, or
// when the handler destroys the window during the create or size event. The caller still has to
// show the window.
VXWindowRecordTag* VXLoadDialogWindow(uint16_t templateID, uint8_t style, uint32_t creationFlags,
                                      uint16_t dialogFlags, uint32_t status, VXEventProc handler,
                                      void* userData) {
    VXViewTemplate* view = VXLoadDialogTemplate(templateID);
    if (!view) return nullptr;
    Rect rect = view->containerRect;
    VXCalcDialogRect(style, dialogFlags, &rect);
    char title[256];
    VXGetTemplateString(view, view->title, title, sizeof title);
    // A titled dialog without a title of its own (an alert) carries the application's name, so
    // the window list of the desktop says whose it is.
    if (!title[0] && style != 2) std::snprintf(title, sizeof title, "%s", VXGetAppDisplayName());
    VXWindowRecordTag* window = VXCreateWindow(kVXWindowDialog, style, creationFlags, 1, status, 0,
                                               &rect, title, templateID, userData,
                                               DialogCreationHandler);
    if (!window) {
        VXDestroyDialogTemplate(view);
        return nullptr;
    }
    // Taken before any event is sent, since the window pointer cannot be relied on after the
    // handler has run.
    const int32_t id = window->windowID;
    // The platform has no window animation to switch off (flag 0x2000 changes nothing here).
    VXWindowRecordTag* previous = VXSetWindow(window);
    // The colour is set while the new window is current; the window that was current before is
    // then put back.
    QZSetColor(window->graf.port, kDialogBackColor, true);
    if (previous && VXGetWindowFromId(previous->windowID) == previous) VXSetWindow(previous);
    const bool small = (view->templateFlags & kVXTemplateSmallSize) != 0;
    // Comes before the controls are created, so that they are made under the template's size.
    VXSetDefaultControlSize(window, small);
    const int16_t focus = CreateControlsFromUITemplate(window, view, 0, 0);
    // The rectangle, title, size flag and focus item have all been taken from the template by now,
    // so it can go.
    VXDestroyDialogTemplate(view);
    // Return and Escape reach items 1 and 2 through the default handling of characters
    // (VXDefaultButtonForCharacter), which stands for their key equivalents.
    VXSetWindowEventHandler(window, handler);
    VXSetWindowIdleInterval(window, kVXCaretInterval, 0);
    if (!SendCreateEvent(window, uint16_t(focus), false)) return nullptr;
    window = VXGetWindowFromId(id);
    if (!window) return nullptr;
    SendDialogSizeEvent(window);
    return VXGetWindowFromId(id);
}

// Returns the item that ended the dialog. A dialog that could not be loaded gives 2, which callers
// cannot tell from a cancel.
int16_t VXModalDialog(uint16_t templateID, uint16_t dialogFlags, VXEventProc handler,
                      void* userData) {
    const uint8_t style = (dialogFlags & kVXDialogStyle2) ? 2 : 3;
    VXWindowRecordTag* window =
        VXLoadDialogWindow(templateID, style, 0, dialogFlags, 0, handler, userData);
    if (!window) return 2;
    return VXRunModalWindow(window);
}

namespace {

// The modal run of a window that may run so.
int16_t RunModal(VXWindowRecordTag* window, bool runs) {
    // Each run points vx.modalResult at its own local and restores the earlier pointer at the end,
    // so a nested run cannot overwrite the outer result. Starting at 2 makes a window that goes
    // without a choice count as cancelled.
    int16_t* saved = vx.modalResult;
    int16_t result = 2;
    vx.modalResult = &result;
    if (runs) {
        ModalRun run;
        run.windowID = window->windowID;
        auto* info = new (std::nothrow) ModalRunInfo;
        if (info) {
            info->run = &run;
            // The window owns the info from here on. Its destructor is what sets run.destroyed and
            // so ends the loop below.
            VXSetWindowClassInfo(window, info, kModalRunCode);
            gRuns.push_back(&run);
            window->status() |= kVXStatusModal;
            ++gModalWindowDepth;
            // The dialog takes the input of the window it belongs to while it runs.
            PlatformWindowSetModal(window->platformWindow, true);
            if (!VXTerminationSignalPending()) {
                VXShowWindow(window);
                VXSelectWindow(window);
            }
            // The platform loop may return while the dialog is still up, so it is entered again
            // until the window is gone, a termination signal is pending or the loop has stalled.
            while (!run.destroyed) {
                if (VXTerminationSignalPending()) {
                    EndRunAsCancelled(run);
                    break;
                }
                // True only around the platform loop. When EndRunAsCancelled destroys the window
                // outside it, the destructor then marks the run but does not ask a loop to leave.
                run.looping = true;
                const int code = PlatformRunLoop(kPlatformModeModalPanel);
                run.looping = false;
                if (run.destroyed) break;
                if (code == kPlatformLoopStalled) {
                    // Nothing is left that could end the run (a test without answers): it ends
                    // as cancelled.
                    EndRunAsCancelled(run);
                    break;
                }
            }
            // Popped first, so that the check further down sees the enclosing run as the last one.
            gRuns.pop_back();
            // Needed only when the window outlived its run. The info must lose its run pointer
            // before it is destroyed, or its destructor would treat this as the window going away.
            if (VXWindowRecordTag* w = VXGetWindowFromId(run.windowID)) {
                w->status() &= ~kVXStatusModal;
                PlatformWindowSetModal(w->platformWindow, false);
                if (auto* kept = static_cast<ModalRunInfo*>(VXGetWindowClassInfo(w, kModalRunCode)))
                    kept->run = nullptr;
                VXDestroyWindowClassInfo(w, kModalRunCode);
            }
            --gModalWindowDepth;
            (void)VXPostShellRequestAction(0, nullptr, 0, 0);  // a wake-up only
            // An outer run whose window went while this one ran ends now.
            if (!gRuns.empty() && gRuns.back()->destroyed && gRuns.back()->looping)
                PlatformLeaveLoop(0);
        }
    }
    vx.modalResult = saved;
    return result;
}

}  // namespace

// A window that fails the level check is not looped on: the call returns 2 at once.
int16_t VXRunModalWindow(VXWindowRecordTag* window) { return RunModal(window, AtModalPanelLevel(window)); }

int16_t VXRunModalDocumentWindow(VXWindowRecordTag* window) {
    const bool runs = window && !window->parent && window->platformWindow &&
                      window->windowClass == kVXWindowDocument;
    // The owner is set before the run starts, because making the window modal takes the input of
    // the window it belongs to.
    if (runs) VXOwnByCausingWindow(window);
    return RunModal(window, runs);
}

// Only forgets the session; the window itself is left as it is. A call for some other window does
// nothing.
void VXKillModalSession(VXWindowRecordTag* window) {
    if (!window || window != gModalSessionWindow) return;
    gModalSession = 0;
    gModalSessionWindow = nullptr;
}

// Serves a dialog without blocking: each call adopts the front visible dialog if there is no
// session, then runs the loop with a deadline of now. Callers repeat it for as long as the dialog
// should respond. It makes no ModalRun and returns no result.
void VXProcessPendingModalEvents() {
    VXWindowRecordTag* front = VXGetNextVisibleWindow(nullptr, kVXWindowDialog, false);
    // The session is dropped when its id no longer finds the same window or another dialog has
    // come to the front. The stored pointer is only compared, never followed, as it may be stale.
    if (gModalSession && (VXGetWindowFromId(gModalSession) != gModalSessionWindow ||
                          gModalSessionWindow != front)) {
        gModalSession = 0;
        gModalSessionWindow = nullptr;
    }
    if (front && !gModalSession) {
        gModalSession = front->windowID;
        gModalSessionWindow = front;
    }
    if (!gModalSession) return;
    // One pass of the modal-panel loop.
    PlatformRunLoop(kPlatformModeModalPanel, PlatformNowMicros());
    if (!VXGetWindowFromId(gModalSession)) {
        gModalSession = 0;
        gModalSessionWindow = nullptr;
    }
}

// Return (13) and character 3 give item 1 and Escape (27) gives item 2. The result 0 means no
// button, and VXInvokePushButton refuses that item.
int16_t VXDefaultButtonForCharacter(uint16_t character) {
    if (character == 3 || character == 13) return 1;
    if (character == 27) return 2;
    return 0;
}

// Shows the click, then sends the control action. True means the item was a button and was
// clicked, even if the window went away meanwhile, so callers must not use the window afterwards
// without looking it up.
bool VXInvokePushButton(VXWindowRecordTag* window, int16_t item) {
    if (!window || item == 0) return false;
    const uint8_t type = VXGetControlType(window, item);
    if (type != kVXPushButton && type != kVXIconButton) return false;
    const int32_t id = window->windowID;
    VXSimulateButtonClick(window, item);
    window = VXGetWindowFromId(id);
    if (!window) return true;
    if (VXControlRecordTag* control = VXGetControl(window, item, nullptr))
        SendControlEvent(control, 0, 0, 0);
    return true;
}

// Ends the dialog on a click of any push button, with that button's item as the result. If refCon
// is set, it must point to a writable int16_t, which receives the item when the dialog ends.
int32_t VXAnyButtonDisimissalHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    if (event->kind == kVXControlEvent && event->u.control.controlType == kVXPushButton) {
        const int16_t item = int16_t(event->u.control.item);
        // Stored before the dialog is ended, since ending it may destroy the window. The pointer
        // may be null when no run is active.
        if (vx.modalResult) *vx.modalResult = item;
        VXEndDialog(VXGetTopParent(window), item);
        return 1;
    }
    if (event->kind == kVXEndModalEvent && window->refCon) {
        const int16_t item = event->u.endModal.item;
        std::memcpy(window->refCon, &item, sizeof item);
    }
    return 0;
}

// ---- Static message ----

VXWindowRecordTag* VXGetStaticMessageWindow() { return VXGetWindowFromId(gStaticMessageID); }

// Fits the message item and its window to the text during the create event, before the window is
// first shown, and leaves other events alone.
int32_t StaticMessageDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    if (event->kind != kVXCreateEvent) return 0;
    const char* text = static_cast<const char*>(window->refCon);
    window->refCon = nullptr;  // the text belongs to the caller
    if (!text) text = "";
    Rect item{};
    if (VXGetControl(window, 1, nullptr)) {
        VXGetItemPosition(window, 1, &item);
        // Only text with line breaks is measured; a single line keeps the height from the
        // template.
        if (std::strchr(text, '\r') || std::strchr(text, '\n')) {
            LRect box{item.top, item.left, item.bottom, item.right};
            int32_t widestStart = 0, widestLength = 0, lines = 0;
            if (VXTECalcBoxWithStyle(text, int32_t(std::strlen(text)), kEncodingUTF8, kUIFontStyle,
                                     0, &box, &widestStart, &widestLength, &lines)) {
                item.bottom = int16_t(item.top + (box.bottom - box.top));
                VXSetItemPosition(window, 1, &item);
            }
        }
        Rect position;
        VXGetWindowPosition(window, &position);
        // The item's top and left offsets serve again as the bottom and right margins. An item
        // with top 20, left 30, bottom 68 and right 330 gives a window 88 high and 360 wide.
        position.bottom = int16_t(position.top + item.bottom + item.top);
        position.right = int16_t(position.left + item.right + item.left);
        VXSetWindowPosition(window, &position);
    }
    SetItemText(window, 1, text);
    return 1;
}

// Keeps at most one message window. The text "." brings an existing one to the front, other text
// opens it or replaces its text, and null or empty text closes it.
void VXStaticMessage(uint16_t dialogFlags, const char* text) {
    VXWindowRecordTag* current = vx.currentWindow;
    const int32_t currentID = current ? current->windowID : 0;
    VXWindowRecordTag* window = VXGetStaticMessageWindow();
    if (text && std::strcmp(text, ".") == 0) {
        if (window) VXSelectWindow(window);
        VXWaitUpdateWindows();
    } else if (text && *text) {
        if (window) {
            SetItemText(window, 1, text);
        } else {
            window = VXLoadDialogWindow(kVXStaticMessageTemplate, 2, 0, 0, 0,
                                        StaticMessageDialogHandler, const_cast<char*>(text));
            if (window) {
                window->refCon = nullptr;
                gStaticMessageID = window->windowID;
                Rect position;
                VXGetWindowPosition(window, &position);
                // Placed again with the caller's flags, because the handler may have resized the
                // window since it was first placed during loading.
                VXCalcDialogRect(2, dialogFlags, &position);
                VXSetWindowPosition(window, &position);
                VXShowWindow(window);
            }
        }
        VXWaitUpdateWindows();
    } else {
        if (window) VXDestroyWindow(window);
        gStaticMessageID = 0;
    }
    window = VXGetStaticMessageWindow();
    if (current && current != window && VXGetWindowFromId(currentID) == current)
        VXSetWindow(current);
}

// ---- Confirmation ----

namespace {

// Shared by VXAskConfirm and its handler through refCon. The strings are borrowed and must stay
// valid until the dialog has ended.
struct ConfirmState {
    const char* question;
    const char* confirm;
    const char* cancel;
    uint32_t keyFlags;
    bool confirmed;
};

// The colour goes in as the well's starting value and is replaced only when the dialog is
// confirmed.
struct ColorState {
    const char* title;
    uint32_t color;
    bool confirmed;
};

}  // namespace

int32_t AskConfirmDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* state = static_cast<ConfirmState*>(window->refCon);
    if (!state) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            // The character case below maps the keys to buttons itself, because keyFlags can
            // change what Escape does.
            window->status() |= kVXStatusNoButtonKeys;
            SetItemText(window, 3, state->question);
            SetItemText(window, 1, state->confirm && *state->confirm ? state->confirm : "Confirm");
            SetItemText(window, 2, state->cancel && *state->cancel ? state->cancel : "Cancel");
            return 0;
        case kVXCharEvent: {
            const uint16_t c = event->u.character.character;
            if (c == 3 || c == 13) {
                VXInvokePushButton(window, 1);
                return 1;
            }
            if (c == 27) {
                // Tested first, so it wins if both Escape flags are set: the key is then reported
                // as not handled.
                if (state->keyFlags & kVXConfirmEscapeToDefault) return 0;
                VXInvokePushButton(window, (state->keyFlags & kVXConfirmEscapeConfirms) ? 1 : 2);
                return 1;
            }
            return 0;
        }
        case kVXEndModalEvent:
            // Only item 1 confirms; an ending with any other item counts as a refusal.
            state->confirmed = event->u.endModal.item == 1;
            return 0;
        default:
            return 0;
    }
}

// Blocks until the dialog ends. False covers a cancel, a window destroyed early and a dialog that
// could not be loaded.
bool VXAskConfirm(const char* question, const char* confirmLabel, const char* cancelLabel,
                  uint32_t keyFlags) {
    ConfirmState state{question, confirmLabel, cancelLabel, keyFlags, false};
    VXModalDialog(kVXConfirmTemplate, 0x0902, AskConfirmDialogHandler, &state);
    return state.confirmed;
}

// ---- Colour choice ----

int32_t ColorChoiceDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* state = static_cast<ColorState*>(window->refCon);
    if (!state) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            if (state->title && *state->title) VXSetWindowTitle(window, state->title);
            if (VXGetControl(window, 3, nullptr)) {
                Rect rect{};
                // The position is read before the template's item 3 is destroyed, and the colour
                // well then takes over both its place and its number.
                VXGetItemPosition(window, 3, &rect);
                VXDestroyControl(window, 3);
                // The platform opens its shared colour panel for a well when the well is clicked;
                // it cannot be opened for the well beforehand.
                VXCreateControl(window, kVXColorWell, &rect, "", 3, 0);
                VXSetColorWellColor(window, 3, state->color);
            }
            return 0;
        }
        case kVXEndModalEvent:
            state->confirmed = event->u.endModal.item == 1;
            // Read now, while the well still exists. The mask keeps the low 24 bits, so 0x01336699
            // becomes 0x336699.
            if (state->confirmed) state->color = VXGetColorWellColor(window, 3) & 0xFFFFFF;
            // The panel is shared by the application, not part of the dialog, so it is closed on
            // confirm and cancel alike.
            VXCloseColorPanel();
            return 0;
        default:
            return 0;
    }
}

// A null colour is allowed: the well starts at 0 and only the answer is returned. On cancel the
// caller's colour stays unchanged.
bool VXChooseColorDialog(const char* title, uint32_t* color) {
    ColorState state{title, color ? *color : 0, false};
    VXModalDialog(kVXColorChoiceTemplate, 0x0802, ColorChoiceDialogHandler, &state);
    if (state.confirmed && color) *color = state.color;
    return state.confirmed;
}

void VXCloseColorPanel() {
    if (PlatformControlColorPanelIsOpen()) PlatformControlCloseColorPanel();
}

}  // namespace plexa
