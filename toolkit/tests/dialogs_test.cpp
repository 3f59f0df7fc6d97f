// Template dialogs and alerts: modal runs answered by scripted keys, nested runs, placement, the
// standard dialogs and the error reports.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <utility>

#include "foundation/localized.h"
#include "foundation/memory.h"
#include "platform/testseam_platform.h"
#include "platform/control_platform.h"
#include "toolkit/tests/windows_fixture.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_templates.h"

namespace plexa::test {
namespace {

// What the front dialog's items 1 to 4 showed when an answer was given ("item:text").
std::vector<std::string> gSeen;
std::string gSeenTitle;  // the title of the dialog that was answered

// Once the dialog is up: notes what its items show, then types the key.
void Answer(uint16_t character) {
    // The key travels in the action's context pointer because a lambda without captures is passed
    // here. Call Answer before the modal call: that call blocks, so the notes and the key have to
    // come from an action that fires while the dialog's own loop runs.
    VXPostDeferredAction([](void* key) {
        gSeen.clear();
        gSeenTitle.clear();
        if (VXWindowRecordTag* dialog = FrontDialog()) {
            char title[200];
            VXGetWindowTitle(dialog, title);
            gSeenTitle = title;
            for (int16_t item = 1; item <= 4; ++item) {
                // Items the dialog lacks are skipped, and the number in front of each text keeps
                // the rest identifiable. An alert without a second text gives "1:…", "3:…", "4:…".
                if (!VXGetControl(dialog, item, nullptr)) continue;
                char text[256];
                VXGetItemText(dialog, item, text);
                gSeen.push_back(std::to_string(item) + ":" + text);
            }
        }
        // The key is queued after the items are read, since it may end the dialog and destroy
        // them. It is queued even when no dialog was found; gSeen is then empty.
        QueueKey(uint16_t(reinterpret_cast<uintptr_t>(key)));
    }, reinterpret_cast<void*>(uintptr_t(character)), 0.001);
}

class Dialogs : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The pool outlives a single test, so the memory manager is set up only when no earlier
        // test has done it.
        if (!gGenPool) {
            EXPECT_EQ(status::kNoErr, InitMemoryManager(-1));
        }
        VXInitControls();
        gSeen.clear();
        // A test may install its own error text procedure. Clearing the global here and again in
        // TearDown keeps that procedure from deciding the texts of another test.
        gVXErrorTextProc = nullptr;
    }
    void TearDown() override {
        CloseUIFiles();
        gVXErrorTextProc = nullptr;
        WindowsTest::TearDown();
        // Flushing follows the base teardown, so controls destroyed during that teardown are
        // covered too.
        PlatformControlFlushDestroyed();
        // Whatever way a modal run ended, the nesting depth has to be back at 0; a run that left
        // it raised would show up here.
        EXPECT_EQ(gModalWindowDepth, 0);
    }
};

// Records the events a dialog sees.
int32_t RecordingHandler(VXWindowRecordTag*, VXEventRecord* event) {
    // Just the create and end events are logged. The return value 0 leaves the event unhandled, so
    // the default handling still turns keys into button presses.
    if (event->kind == kVXEndModalEvent)
        WindowsTest::Log().push_back("end " + std::to_string(event->u.endModal.item));
    if (event->kind == kVXCreateEvent) WindowsTest::Log().push_back("create");
    return 0;
}

// Keys 13 and 3 press item 1 and key 27 presses item 2; the item pressed is the value
// VXModalDialog returns. Keys are queued beforehand because the call does not return until the
// dialog has ended.
TEST_F(Dialogs, AModalDialogEndsWithTheItemItsKeyPresses) {
    const std::pair<uint16_t, int16_t> cases[] = {{13, 1}, {3, 1}, {27, 2}};
    for (auto [key, item] : cases) {
        Log().clear();
        QueueKey('x');  // not a button key: the dialog stays
        QueueKey(key);
        EXPECT_EQ(VXModalDialog(kVXColorChoiceTemplate, 0x0803, RecordingHandler, nullptr), item);
        EXPECT_EQ(Log(), (std::vector<std::string>{"create", "end " + std::to_string(item)}));
        EXPECT_TRUE(VXTopLevelWindows().empty());
        // While a run lasts, vx.modalResult points at the place for its result. It must be null
        // afterwards, or a later close would write through a pointer whose run is over.
        EXPECT_EQ(vx.modalResult, nullptr);
    }
}

// The answer is 2, the same as for Escape, so a caller that checks for item 1 needs no separate
// error path. The handler logs nothing and the queued Return stays in the queue, which shows that
// no event loop was entered.
TEST_F(Dialogs, AMissingTemplateReadsAsCancelled) {
    QueueKey(13);
    EXPECT_EQ(VXModalDialog(4711, 3, RecordingHandler, nullptr), 2);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(TestQueuedInputCount(), 1);
    EXPECT_EQ(VXLoadDialogWindow(4711, 3, 0, 0, 0, RecordingHandler, nullptr), nullptr);
}

// No key is queued here. Once the test platform has nothing more to deliver, the run returns 2
// instead of waiting forever, so a test that forgets its answer sees a cancelled dialog.
TEST_F(Dialogs, ADialogWithoutAnswersEndsCancelledWhenNothingIsLeft) {
    EXPECT_EQ(VXModalDialog(kVXColorChoiceTemplate, 0x0803, RecordingHandler, nullptr), 2);
    EXPECT_TRUE(VXTopLevelWindows().empty());
}

// Handlers are plain functions without captures, so what the inner runs produce is handed to the
// tests through these globals.
int16_t gInnerResult = 0;
int32_t gDepthInside = 0;

int32_t OuterHandler(VXWindowRecordTag*, VXEventRecord* event) {
    if (event->kind == kVXCharEvent && event->u.character.character == 'n') {
        // The inner run takes place inside the outer dialog's character handler. The outer loop is
        // therefore suspended until this call returns, and keys queued meanwhile go to the inner
        // dialog.
        gInnerResult = VXModalDialog(
            kVXColorChoiceTemplate, 0x0803,
            [](VXWindowRecordTag*, VXEventRecord* e) {
                // The create event arrives before the inner run is counted, so the depth noted is
                // 1, for the outer run alone.
                if (e->kind == kVXCreateEvent) gDepthInside = gModalWindowDepth;
                return int32_t(0);
            },
            nullptr);
        return 1;
    }
    return 0;
}

// The queue is used up in order: 'n' by the outer dialog, 13 by the inner one, 27 by the outer one
// again. Different results, 1 inside and 2 outside, show that the inner run does not overwrite the
// outer run's result.
TEST_F(Dialogs, NestedModalDialogsEachKeepTheirOwnResult) {
    QueueKey('n');  // the outer dialog opens the inner one
    QueueKey(13);   // ends the inner one with 1
    QueueKey(27);   // ends the outer one with 2
    EXPECT_EQ(VXModalDialog(kVXColorChoiceTemplate, 0x0803, OuterHandler, nullptr), 2);
    EXPECT_EQ(gInnerResult, 1);
    EXPECT_EQ(gDepthInside, 1);  // counted once the inner run starts
    EXPECT_EQ(TestQueuedInputCount(), 0);
}

// The outer window is remembered by its ID, which the inner handler can look up again; it has no
// captures to carry a pointer.
int32_t gOuterID = 0;

int32_t OuterClosedByInner(VXWindowRecordTag* window, VXEventRecord* event) {
    if (event->kind == kVXCharEvent && event->u.character.character == 'n') {
        gOuterID = window->windowID;
        gInnerResult = VXModalDialog(
            kVXColorChoiceTemplate, 0x0803,
            [](VXWindowRecordTag*, VXEventRecord* e) {
                // The inner dialog closes the outer one under it.
                if (e->kind == kVXCharEvent && e->u.character.character == 'k')
                    VXDestroyWindow(VXGetWindowFromId(gOuterID));
                return int32_t(0);
            },
            nullptr);
        // By now the outer window may have been destroyed by the inner handler, so the parameter
        // window must not be touched after the inner run. Returning 1 marks the character as
        // handled.
        return 1;
    }
    return 0;
}

// The outer dialog was closed without an answer and so returns 2, while the inner one still
// returns its own 1. Of the four queued keys three are used; the one left over proves that the
// outer loop took no further event after the inner run.
TEST_F(Dialogs, AnOuterDialogClosedDuringAnInnerRunEndsAfterIt) {
    QueueKey('n');
    QueueKey('k');
    QueueKey(13);  // ends the inner run; the outer one then ends at once
    QueueKey(13);  // left over
    EXPECT_EQ(VXModalDialog(kVXColorChoiceTemplate, 0x0803, OuterClosedByInner, nullptr), 2);
    EXPECT_EQ(gInnerResult, 1);
    EXPECT_EQ(TestQueuedInputCount(), 1);
    EXPECT_TRUE(VXTopLevelWindows().empty());
}

TEST_F(Dialogs, AnyPushButtonEndsTheDialogAndStoresItsItem) {
    int16_t stored = 0;
    // The action runs inside the modal call below. Items 0 and 2 are refused with false and the
    // dialog stays up, so the same pointer still serves for item 4.
    VXPostDeferredAction([](void*) {
        VXWindowRecordTag* dialog = FrontDialog();
        EXPECT_FALSE(VXInvokePushButton(dialog, 0));
        EXPECT_FALSE(VXInvokePushButton(dialog, 2));  // static text, not a button
        EXPECT_TRUE(VXInvokePushButton(dialog, 4));
    }, nullptr, 0.01);
    // Default handling ends a dialog for buttons 1 and 2, but not for one such as 4. This handler
    // ends it for button 4 as well and writes the item through the last argument, so the return
    // value and stored agree.
    EXPECT_EQ(VXModalDialog(kVXAccessibleLocationsTemplate, 0x0803, VXAnyButtonDisimissalHandler,
                            &stored),
              4);
    EXPECT_EQ(stored, 4);
}

TEST_F(Dialogs, PlacementByKind) {
    Rect area;
    VXCalcMaxWindowRect(kVXWindowDialog, 3, 0, nullptr, &area);
    // The height leaves exactly 90 units free in the area, which makes the expected offsets easy
    // to read: kind 1 puts none of the space above the dialog, kind 2 a third (30), kind 3 half
    // (45) and kind 4 two thirds (60). Horizontally the dialog is centred for these four kinds.
    const int16_t width = 200, height = int16_t(area.bottom - area.top - 90);
    const std::pair<uint16_t, int16_t> cases[] = {{1, 0}, {2, 30}, {3, 45}, {4, 60}};
    for (auto [kind, below] : cases) {
        // The members of a Rect come in the order top, left, bottom, right, so the height stands
        // before the width.
        Rect rect{0, 0, height, width};
        VXCalcDialogRect(3, kind, &rect);
        EXPECT_EQ(rect.top, area.top + below) << kind;
        EXPECT_EQ(rect.bottom - rect.top, height);
        EXPECT_EQ(rect.left, area.left + (area.right - area.left - width) / 2);
    }
    // Just 5 units are free here. Half of them would move the dialog down by 2, but a dialog that
    // nearly fills the area is expected right at its top.
    Rect tall{0, 0, int16_t(area.bottom - area.top - 5), width};
    VXCalcDialogRect(3, 3, &tall);
    EXPECT_EQ(tall.top, area.top);
    // Kind 5: centred within the front window's frame.
    Rect content = {200, 300, 500, 800}, frame, within;
    VXWindowRecordTag* front = Document("front", nullptr, content);
    VXShowWindow(front);
    VXGetWindowFrame(front, &frame);
    // The expected area comes from the same function as before, now given the front window's
    // frame. A dialog 50 high and 100 wide has to be centred in that area in both directions.
    VXCalcMaxWindowRect(kVXWindowDialog, 3, 0, &frame, &within);
    Rect small{0, 0, 50, 100};
    VXCalcDialogRect(3, 5, &small);
    EXPECT_EQ(small.top, within.top + (within.bottom - within.top - 50) / 2);
    EXPECT_EQ(small.left, within.left + (within.right - within.left - 100) / 2);
    // Kind 0 asks for no placement: the rectangle keeps the position it came with.
    Rect kept{7, 8, 9, 10};
    VXCalcDialogRect(3, 0, &kept);
    EXPECT_EQ(kept.top, 7);
    EXPECT_EQ(kept.left, 8);
}

TEST_F(Dialogs, ConfirmationLabelsAndKeys) {
    struct Case {
        const char* confirm;
        uint32_t keyFlags;
        uint16_t key;
        bool confirmed;
    };
    // Without a label the first button reads "Confirm". Escape normally cancels;
    // kVXConfirmEscapeConfirms turns it into a yes, whereas under kVXConfirmEscapeToDefault it
    // still answers no.
    const Case cases[] = {
        {nullptr, 0, 13, true},
        {nullptr, 0, 3, true},
        {"Merge", 0, 27, false},
        {"Merge", kVXConfirmEscapeConfirms, 27, true},
        {nullptr, kVXConfirmEscapeToDefault, 27, false},
    };
    for (const Case& c : cases) {
        Answer(c.key);
        EXPECT_EQ(VXAskConfirm("Rename anyway?", c.confirm, "", c.keyFlags), c.confirmed) << c.key;
        // In this dialog the message is item 3, after the two buttons; in a standard alert it is
        // item 1 and the buttons are 3 and 4.
        EXPECT_EQ(gSeen,
                  (std::vector<std::string>{std::string("1:") + (c.confirm ? c.confirm : "Confirm"),
                                            "2:Cancel", "3:Rename anyway?"}));
    }
}

TEST_F(Dialogs, ColourChoiceReplacesItemThreeByAWell) {
    uint32_t color = 0x123456;
    VXPostDeferredAction([](void*) {
        VXWindowRecordTag* dialog = FrontDialog();
        // A failed ASSERT leaves just this lambda, not the test. No key is queued then, and the
        // run below ends as cancelled.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(VXGetControlType(dialog, 3), kVXColorWell);
        char title[200];
        VXGetWindowTitle(dialog, title);
        EXPECT_STREQ(title, "Customize Color");
        EXPECT_EQ(VXGetColorWellColor(dialog, 3), 0x123456u);
        VXControlRecordTag* well = VXGetControl(dialog, 3, nullptr);
        // The click opens the colour panel, and the picked colour goes to the well that opened it.
        // The click has to come before the pick, and Return last, because it ends the dialog and
        // hands the well's colour back.
        PlatformControlTestClick(well->platform, 4, 4);
        EXPECT_TRUE(PlatformControlColorPanelIsOpen());
        PlatformControlTestPickColor(0x00AA10);
        QueueKey(13);
    }, nullptr, 0.001);
    EXPECT_TRUE(VXChooseColorDialog("Customize Color", &color));
    EXPECT_EQ(color, 0x00AA10u);
    // The panel was opened from the dialog and has to go away with it, rather than stay behind
    // without a well to serve.
    EXPECT_FALSE(PlatformControlColorPanelIsOpen());
    QueueKey(27);
    EXPECT_FALSE(VXChooseColorDialog(nullptr, &color));
}

TEST_F(Dialogs, StaticMessageIsOneWindowUntilAnEmptyText) {
    // A lone "." counts as no text: with no message up, it opens no window.
    VXStaticMessage(2, ".");
    EXPECT_EQ(VXGetStaticMessageWindow(), nullptr);
    VXStaticMessage(2, "Reading…");
    VXWindowRecordTag* window = VXGetStaticMessageWindow();
    ASSERT_TRUE(window);
    VXStaticMessage(2, "Writing…");
    // A second text goes into the window already open. Its pointer stays the same, and one
    // top-level window exists, not two.
    EXPECT_EQ(VXGetStaticMessageWindow(), window);
    char text[256];
    VXGetItemText(window, 1, text);
    EXPECT_STREQ(text, "Writing…");
    EXPECT_EQ(VXTopLevelWindows().size(), 1u);
    Rect item, content;
    VXGetItemPosition(window, 1, &item);
    VXGetWindowPosition(window, &content);
    // The height equals the item's bottom plus its top, which makes the lower margin as large as
    // the upper one. An item from 20 to 36 would need a window 56 high.
    EXPECT_EQ(content.bottom - content.top, item.bottom + item.top);  // margins as item 1's offsets
    VXStaticMessage(2, ".");
    // Closing again when no message is up is allowed, here with a null text.
    VXStaticMessage(0, nullptr);
    EXPECT_EQ(VXGetStaticMessageWindow(), nullptr);
    // Lines of text make item 1, and the window with it, taller.
    VXStaticMessage(2, "one\ntwo\nthree\nfour");
    window = VXGetStaticMessageWindow();
    ASSERT_TRUE(window);
    Rect tall, tallContent;
    VXGetItemPosition(window, 1, &tall);
    VXGetWindowPosition(window, &tallContent);
    // The rectangle item still holds the measure of the one-line message, taken before that window
    // was closed.
    EXPECT_GT(tall.bottom - tall.top, item.bottom - item.top);
    EXPECT_EQ(tallContent.bottom - tallContent.top, tall.bottom + tall.top);
    VXStaticMessage(0, "");
    EXPECT_TRUE(VXTopLevelWindows().empty());
}

TEST_F(Dialogs, ErrorReportsShowTheMessageOrTheNumber) {
    char six[256];
    // The expected text is read from the same string table the report uses, so a change of its
    // wording does not break the test. An empty string 6 would make the comparison meaningless,
    // hence the check that follows.
    VXLoadStringEx(kVXErrorStringTable, 6, six, sizeof six);
    ASSERT_NE(six[0], 0);
    // A code with a text shows the text, another shows its number. For 0x20002715 that number is
    // the low 16 bits: 0x2715 is 10005. A small negative code such as -7 is printed as it is, with
    // its sign.
    const std::pair<OSStatus, std::string> cases[] = {
        {-43, std::string("Error:  ") + six},
        {0x20002715, "Error:  #10005"},
        {-7, "Error:  #-7"},
    };
    for (const auto& [code, text] : cases) {
        Answer(13);
        VXErrorReport(code);
        ASSERT_FALSE(gSeen.empty());
        EXPECT_EQ(gSeen[0], "1:" + text);
        // An empty queue shows that the Return was used by the report just made and cannot answer
        // the next one.
        EXPECT_EQ(TestQueuedInputCount(), 0);
    }
    // Codes 0 and -128 are not reported at all, so no answer is prepared for them.
    VXErrorReport(0);
    VXErrorReport(-128);
    EXPECT_TRUE(VXTopLevelWindows().empty());

    char buffer[256];
    // Null means that there is no text for the code. The caller has to handle it, as VXErrorReport
    // does by showing the number for 0x20002715.
    EXPECT_EQ(VXGetErrorString(0x20002715, buffer), nullptr);
    EXPECT_EQ(VXGetErrorString(-128, buffer), nullptr);
    // The procedure returns 1 after writing a text into the buffer and 0 when it has none for the
    // code.
    gVXErrorTextProc = [](OSStatus code, char* out) {
        if (code != -7) return int32_t(0);
        std::strcpy(out, "seven");
        return int32_t(1);
    };
    EXPECT_STREQ(VXGetErrorString(-7, buffer), "seven");
    // Code -43 has a text in the table, as shown above, yet the result is null: once a procedure
    // is installed, its 0 is final and the table is not asked.
    EXPECT_EQ(VXGetErrorString(-43, buffer), nullptr);  // the procedure's answer is taken
}

// Items 1 and 2 are the message and the informative text, 3 and 4 the buttons. Return presses the
// first button and Escape the second, if there is one. An unused text or button is missing from
// the dialog, not blank, so its number is absent from gSeen. Without a first label the button
// reads "OK".
TEST_F(Dialogs, StandardAlertAnswersByButton) {
    Answer(13);
    EXPECT_EQ(VXStandardAlert("Continue?", "Details", "Go", "Stop"), kVXAlertFirstButton);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"1:Continue?", "2:Details", "3:Go", "4:Stop"}));
    Answer(27);
    EXPECT_EQ(VXStandardAlert("Continue?", "", "Go", "Stop"), kVXAlertSecondButton);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"1:Continue?", "3:Go", "4:Stop"}));
    Answer(27);  // one button: Escape presses it
    EXPECT_EQ(VXStandardAlert("Done", nullptr, nullptr, nullptr), kVXAlertFirstButton);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"1:Done", "3:OK"}));
}

// The suffix records whether a dialog was already in front at the moment of drawing, so a single
// log entry tells the right order from the wrong one.
int32_t LogsDrawing(VXWindowRecordTag* window, VXEventRecord* event) {
    if (event->kind == kVXUpdateEvent)
        WindowsTest::Log().push_back("drawn " + WindowsTest::Name(window) + (FrontDialog() ? " under an alert" : ""));
    return 0;
}

// A message over updated windows comes up once a window waiting for its drawing is drawn, not
// with the window drawn under it.
TEST_F(Dialogs, AMessageOverUpdatedWindowsComesAfterTheirDrawing) {
    VXWindowRecordTag* window = Document("sheet", LogsDrawing);
    ASSERT_NE(window, nullptr);
    VXShowWindow(window);
    // The first drawing is done and its log entry thrown away, so the one pending update is the
    // one that VXInvalRect asks for next.
    VXUpdateWindow(window);
    Log().clear();
    VXInvalRect(window, nullptr);
    VXPostDeferredAction([](void*) {
        WindowsTest::Log().push_back("alert");
        QueueKey(13);
    }, nullptr, 0.001);
    VXDisplayMessageOverUpdatedWindows("Symbols updated.");
    ASSERT_FALSE(Log().empty());
    // The first entry has to be the plain one. "alert" in first place, or a drawing marked "under
    // an alert", would mean that the message did not wait.
    EXPECT_EQ(Log().front(), "drawn sheet");
    EXPECT_NE(std::find(Log().begin(), Log().end(), "alert"), Log().end());
}

// A desktop lists windows by their titles: an alert, whose template has none, carries the
// application's name.
TEST_F(Dialogs, AlertsCarryTheApplicationsName) {
    std::snprintf(vx.appDisplayName, sizeof vx.appDisplayName, "%s", "Plexa Test");
    Answer(13);
    VXDisplayMessage("Done");
    EXPECT_EQ(gSeenTitle, "Plexa Test");
    // With both the display name and the plain name empty, the title falls back to "Plexa", so an
    // alert is not left without one.
    vx.appDisplayName[0] = 0;
    vx.appName[0] = 0;
    Answer(13);
    VXStandardAlert("Continue?", nullptr, "Go", "Stop");
    EXPECT_EQ(gSeenTitle, "Plexa");
}

// Once an alert is up: each of its items lies below the texts above it, within the window, and
// each text is given the room it needs; then Return answers it.
void CheckAlertLayout(void*) {
    VXWindowRecordTag* alert = FrontDialog();
    ASSERT_NE(alert, nullptr);
    Rect frame;
    VXGetWindowPosition(alert, &frame);
    int16_t bottom = 0;
    for (int16_t item = 1; item <= 4; ++item) {
        if (!VXGetControl(alert, item, nullptr)) continue;
        Rect at, needed;
        VXGetItemPosition(alert, item, &at);
        VXGetItemTextFit(alert, item, 10000, &needed);
        EXPECT_GE(at.top, bottom) << "item " << item << " lies over the one above it";
        // The lower edge moves on for the two texts but not for the buttons, which may stand side
        // by side. If the texts end at 60 and 100, both buttons must start at 100 or lower.
        bottom = item <= 2 ? at.bottom : bottom;
        EXPECT_GE(at.bottom - at.top, needed.bottom - needed.top) << "item " << item << " cuts its text off";
        EXPECT_GE(at.right - at.left, needed.right - needed.left) << "item " << item << " cuts its text off";
        // Item positions are relative to the window while the frame is a position on the screen,
        // so items are compared with the frame's width and height, not with its edges.
        EXPECT_LE(at.right, frame.right - frame.left) << "item " << item << " runs out of the window";
        EXPECT_LE(at.bottom, frame.bottom - frame.top) << "item " << item << " runs out of the window";
    }
    QueueKey(13);
}

// An alert grows to show its texts whole: a message of several lines pushes the informative text
// and the buttons down, and a word longer than the texts' width (a file's path) widens it.
TEST_F(Dialogs, AnAlertShowsItsTextsWhole) {
    const std::string longPath = "/home/someone/projects/amplifier-board-revision-b/schematics/output/amp.cir";
    // The cases cover a long message with a line break, several lines in both texts, and a path
    // without spaces that cannot be wrapped and so has to widen the alert.
    const struct {
        std::string message, informative;
    } cases[] = {
        {"The output \"amp.cir\" was written, but no application could open it. Choose a text editor in "
         "Preferences, or open the file yourself:\n/tmp/plexa-test.X/amp/amp.cir",
         ""},
        {"These designators each stand for more than one part: C1 and R3. The simulator refuses a netlist that "
         "names two parts alike.\nEach use of a sheet placed more than once gets designators of its own when "
         "\"Keep annotation in the project\" is on in Project Settings and the project is annotated again.",
         "Line 2 of \"Broken.SXP\":\nIF x BREAK\nand two more lines\nof details"},
        {"Open it yourself:\n" + longPath, longPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The layout check runs while the alert is up and queues the Return itself, which is why
        // the first button is the expected answer.
        VXPostDeferredAction(CheckAlertLayout, nullptr, 0.001);
        EXPECT_EQ(VXStandardAlert(c.message.c_str(), c.informative.c_str(), "Write Anyway", "Cancel"),
                  kVXAlertFirstButton);
    }
}

TEST_F(Dialogs, ModelessDialogTakesEventsDuringALongOperation) {
    VXWindowRecordTag* window =
        VXLoadDialogWindow(kVXColorChoiceTemplate, 1, 0, 3, 0, RecordingHandler, nullptr);
    ASSERT_TRUE(window);
    VXShowWindow(window);
    VXProcessPendingModalEvents();
    // Processing pending events opens a session for the modeless dialog and leaves it open after
    // returning, so it has to be ended explicitly, here before the window is destroyed.
    EXPECT_EQ(gModalSessionWindow, window);
    VXKillModalSession(window);
    EXPECT_EQ(gModalSession, 0);
    VXDestroyWindow(window);
    VXProcessPendingModalEvents();
    EXPECT_EQ(gModalSession, 0);
    // Running no window at all reads as cancelled, like a missing template.
    EXPECT_EQ(VXRunModalWindow(nullptr), 2);
}

}  // namespace
}  // namespace plexa::test
