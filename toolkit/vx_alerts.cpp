// Alerts and error reports.
#include "toolkit/vx_alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/geometry.h"
#include "foundation/statustext.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Shows modal alerts with one or two buttons and reports status codes through them.
// VXStandardAlert gathers the texts in an AlertState on its stack, and AlertDialogHandler finds it
// again in the window's refCon: on creation it fills or removes the items and has FitAlertToTexts
// enlarge the alert, later it turns keys and buttons into the answer. The error reports get their
// wording from VXGetErrorString and end in VXStandardAlert; codes 0 and -128 show nothing. When
// gVXErrorTextProc is set, it takes the place of the built-in status messages.
VXErrorTextProc gVXErrorTextProc = nullptr;

namespace {

// Borrowed texts, in the order of template items 1 to 4. Only `first` is sure to hold text; the
// others may be null or empty, which both mean that the item goes.
struct AlertState {
    const char* message;
    const char* informative;
    const char* first;
    const char* second;
};

// Used to run the dialog and again to place it once it has grown; the two must agree.
constexpr uint16_t kAlertFlags = kVXPlaceCentre | kVXDialogOnMouseScreen;
constexpr uint8_t kAlertStyle = 3;
// The widest the alert's texts grow for a word (a file's path) that does not fit their width.
constexpr int16_t kAlertTextWidthLimit = 600;

bool Given(const char* text) { return text && *text; }

void Offset(VXWindowRecordTag* window, int16_t item, int16_t dh, int16_t dv) {
    Rect r;
    VXGetItemPosition(window, item, &r);
    VXOffsetRect(&r, dh, dv);
    VXSetItemPosition(window, item, &r);
}

// The alert grows to show its texts whole: each text as high as its lines at least (never lower
// than the template made it) and, for a word that does not fit, both wider; the message pushes the
// informative text down, and the buttons stay below both and at their right. `room` is the bottom
// of the room that the template gives the texts.
void FitAlertToTexts(VXWindowRecordTag* window, bool informative, int16_t room) {
    // An alert without a message has lost item 1 by now, and then nothing is fitted, the
    // informative text included.
    if (!VXGetControl(window, 1, nullptr)) return;
    // The zeroed rectangles count as width 0 in the maximum below when there is no informative
    // text.
    Rect message, detail{}, fitMessage, fitDetail{};
    VXGetItemPosition(window, 1, &message);
    VXGetItemTextFit(window, 1, kAlertTextWidthLimit, &fitMessage);
    if (informative) {
        VXGetItemPosition(window, 2, &detail);
        VXGetItemTextFit(window, 2, kAlertTextWidthLimit, &fitDetail);
    }
    const int16_t width = std::max<int16_t>(fitMessage.right - fitMessage.left, fitDetail.right - fitDetail.left);
    // With a message 300 wide in the template and fits of 280 and 420, width is 420 and wider is
    // 120; fits of 280 and 200 give 0, as the alert never shrinks.
    const int16_t wider = int16_t(std::max(0, width - (message.right - message.left)));
    Rect placed = message;
    placed.right = int16_t(placed.left + std::max<int16_t>(width, message.right - message.left));
    placed.bottom = std::max(message.bottom, fitMessage.bottom);
    VXSetItemPosition(window, 1, &placed);
    int16_t bottom = placed.bottom;
    if (informative) {
        // Keeps the template's distance between the texts: with the message ending at 40 and the
        // detail starting at 48, a message grown to 70 puts the detail at 78.
        const int16_t gap = int16_t(detail.top - message.bottom);
        const int16_t height = std::max<int16_t>(detail.bottom - detail.top, fitDetail.bottom - fitDetail.top);
        Rect below{int16_t(bottom + gap), detail.left, int16_t(bottom + gap + height),
                   int16_t(detail.left + (placed.right - placed.left))};
        VXSetItemPosition(window, 2, &below);
        bottom = below.bottom;
    }
    // Only what passes the template's room makes the alert taller: with room at 100, texts ending
    // at 130 give 30 and texts ending at 80 give 0. A message alone may thus use the informative
    // text's space first.
    const int16_t lower = int16_t(std::max(0, bottom - room));
    if (!wider && !lower) return;
    for (int16_t button = 3; button <= 4; ++button)
        if (VXGetControl(window, button, nullptr)) Offset(window, button, wider, lower);
    Rect frame;
    VXGetWindowPosition(window, &frame);
    frame.right = int16_t(frame.right + wider);
    frame.bottom = int16_t(frame.bottom + lower);
    VXCalcDialogRect(kAlertStyle, kAlertFlags, &frame);
    VXSetWindowPosition(window, &frame);
}

int32_t AlertDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    auto* state = static_cast<AlertState*>(window->refCon);
    if (!state) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            const char* texts[4] = {state->message, state->informative, state->first,
                                    state->second};
            Rect room;
            // Read before the loop, which destroys item 2 when there is no informative text.
            VXGetItemPosition(window, 2, &room);
            for (int16_t item = 1; item <= 4; ++item) {
                if (Given(texts[item - 1]))
                    VXSetItemText(window, item, texts[item - 1]);
                else if (item != 3)
                    VXDestroyControl(window, item);  // the first button is always there
            }
            FitAlertToTexts(window, Given(state->informative), room.bottom);
            return 0;
        }
        case kVXCharEvent: {
            const uint16_t c = event->u.character.character;
            int16_t button = 0;
            if (c == 3 || c == 13) button = 3;
            // Escape takes the second button, or the first when it is the only one, so a
            // one-button alert can also be dismissed this way.
            if (c == 27) button = Given(state->second) ? 4 : 3;
            if (!button) return 0;
            VXEndDialog(window, button == 3 ? kVXAlertFirstButton : kVXAlertSecondButton);
            return 1;
        }
        case kVXControlEvent:
            if (event->u.control.item == 3 || event->u.control.item == 4) {
                VXEndDialog(VXGetTopParent(window), event->u.control.item == 3
                                                        ? kVXAlertFirstButton
                                                        : kVXAlertSecondButton);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int16_t VXStandardAlert(const char* message, const char* informative, const char* firstButton,
                        const char* secondButton) {
    // The state can live on the stack because VXModalDialog returns only after the alert has
    // ended.
    AlertState state{message, informative, Given(firstButton) ? firstButton : "OK", secondButton};
    // Without the alert's template the message still reaches the user's terminal.
    VXViewTemplate* view = VXLoadDialogTemplate(kVXAlertTemplate);
    if (!view) {
        std::fprintf(stderr, "%s%s%s\n", Given(message) ? message : "",
                     Given(informative) ? "\n" : "", Given(informative) ? informative : "");
        // Nobody could answer, so the caller gets the second button's answer, even for an alert
        // with one button.
        return kVXAlertSecondButton;
    }
    // Loaded only to see that it exists; VXModalDialog takes the template's number, not this view.
    VXDestroyDialogTemplate(view);
    const int16_t answer = VXModalDialog(kVXAlertTemplate, kAlertFlags, AlertDialogHandler, &state);
    // Whatever is not the first button counts as the second, so callers see just these two values.
    return answer == kVXAlertFirstButton ? kVXAlertFirstButton : kVXAlertSecondButton;
}

void VXDisplayMessage(const char* text) { VXStandardAlert(text, nullptr, "OK", nullptr); }

void VXDisplayMessageOverUpdatedWindows(const char* text) {
    // Draws the waiting updates first, so the windows behind the alert are up to date while it
    // stands.
    VXWaitUpdateWindows();
    VXDisplayMessage(text);
}

// The buffer must hold 256 bytes. Null comes back for a null buffer, for codes 0 and -128, and
// when the installed proc declines or leaves the text empty; the built-in messages are not tried
// after it.
char* VXGetErrorString(OSStatus code, char* buffer) {
    if (!buffer || code == 0 || code == -128) return nullptr;
    // Lets a proc that reports success without writing anything count as having no text.
    buffer[0] = 0;
    if (gVXErrorTextProc) {
        if (!gVXErrorTextProc(code, buffer)) return nullptr;
        buffer[255] = 0;
        return buffer[0] ? buffer : nullptr;
    }
    return GetStatusMessage(code, buffer, 256);
}

void VXErrorReport(OSStatus code) {
    if (code == 0 || code == -128) return;
    char text[256];
    // The temporary string lives until the full statement ends, so its text stays valid while the
    // alert is up.
    VXDisplayMessage(StatusReportText(code, VXGetErrorString(code, text)).c_str());
}

namespace {

// "The document "NAME" could not be <done>." above the report of the code.
void DocumentErrorReport(const char* fileName, const char* done, OSStatus code) {
    if (code == 0 || code == -128) return;
    char text[256];
    // A null file name leaves the quotes empty; "Plan" with "saved" reads: The document "Plan"
    // could not be saved.
    const std::string message =
        std::string("The document \"") + (fileName ? fileName : "") + "\" could not be " + done + ".";
    VXStandardAlert(message.c_str(), StatusReportText(code, VXGetErrorString(code, text)).c_str(), "OK", nullptr);
}

}  // namespace

void VXOpenErrorReport(const char* fileName, OSStatus code) { DocumentErrorReport(fileName, "opened", code); }
void VXSaveErrorReport(const char* fileName, OSStatus code) { DocumentErrorReport(fileName, "saved", code); }

}  // namespace plexa
