// The run loop: deferred calls and timers by mode and time, nested loops, the test clock and
// scripted input, termination signals through the self-pipe, the platform's own panels dismissed,
// the documents of a command line, and the application's cursor taken off once the program
// waits for input.
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cursor_platform.h"
#include "platform/input_platform.h"
#include "platform/menu_platform.h"
#include "platform/panel_platform.h"
#include "platform/tests/platform_fixture.h"
#include "platform/window_platform.h"

namespace plexa::test {
namespace {

// Exercises the run loop from outside: a test posts calls or timers, enters a loop that blocks,
// and judges by the loop's return code and by what the callbacks recorded. The callbacks are plain
// functions or captureless lambdas, so they share state through file globals and function statics,
// which outlive a test and are cleared before use. The fixture's test clock jumps to the next due
// moment instead of waiting, which makes order and times exact. Tests that depend on real waiting,
// such as Qt timers or signals, switch that clock off first.
std::vector<std::string> gLog;
// The log copies the text when the call runs, not when it is posted, so the pointer must stay
// valid until then. The string literals passed here do.
void Note(void* text) { gLog.push_back(static_cast<const char*>(text)); }
// Ends the innermost running loop, whichever that is when the call comes due. The code travels
// inside the pointer itself, packed by Code(), and becomes the return value of that loop's
// PlatformRunLoop.
void Leave(void* code) { PlatformLeaveLoop(int(reinterpret_cast<intptr_t>(code))); }
void* Code(intptr_t code) { return reinterpret_cast<void*>(code); }

class Loop : public PlatformTest {
protected:
    // The base runs first: it resets the platform and starts the test clock at 5'000'000
    // microseconds, so no test inherits pending work or a moved clock.
    void SetUp() override {
        PlatformTest::SetUp();
        gLog.clear();
    }
};

TEST_F(Loop, DocumentArguments) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> documents;
        bool print;
    };
    // Options are skipped, relative names are joined to the working directory and paths are
    // normalised, so "/c/./d.PRX" gives "/c/d.PRX". After "--" an argument is a document even if
    // it starts with a dash. The first argument is passed over in both results.
    const Case cases[] = {
        {{"plexa"}, {}, false},
        {{"plexa", "/a/b.SHX", "-x", "--opt", "/c/./d.PRX"}, {"/a/b.SHX", "/c/d.PRX"}, false},
        {{"plexa", "--", "-odd", "/e"}, {cwd + "/-odd", "/e"}, false},
        {{"plexa", "rel/f.SHX"}, {cwd + "/rel/f.SHX"}, false},
        {{"plexa", "/a/b.SHX", "--print"}, {"/a/b.SHX"}, true},
        {{"plexa", "--print", "--", "--print"}, {cwd + "/--print"}, true},
        {{"plexa", "--", "--print"}, {cwd + "/--print"}, false},  // a document of that name
        {{"--print", "/a"}, {"/a"}, false},                       // the program's own name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformDocumentArguments(c.arguments), c.documents);
        EXPECT_EQ(PlatformPrintArgument(c.arguments), c.print) << c.arguments.size();
    }
}

TEST_F(Loop, DeferredCallsRunInTimeOrderAndOnlyInTheirModes) {
    PlatformPostDeferred(Note, const_cast<char*>("late"), 300'000);
    PlatformPostDeferred(Note, const_cast<char*>("early"), 100'000);
    // Due at 150 ms, in the middle of the modal loop's 400 ms, but bound to the default mode. The
    // modal loop must pass over it without losing it.
    PlatformPostDeferred(Note, const_cast<char*>("default only"), 150'000, kPlatformModeDefault);
    PlatformPostDeferred(Leave, Code(7), 400'000);
    EXPECT_EQ(PlatformRunLoop(kPlatformModeModalPanel), 7);
    EXPECT_EQ(gLog, (std::vector<std::string>{"early", "late"}));
    // The call held back is long overdue by now and runs in this pass, which serves the default
    // mode. That it comes last in the log shows it waited.
    TestRunDueWork();
    EXPECT_EQ(gLog.back(), "default only");
    uint64_t cancelled = PlatformPostDeferred(Note, const_cast<char*>("cancelled"), 0);
    EXPECT_TRUE(PlatformCancelDeferred(cancelled));
    // A second cancel finds nothing, so the result tells the caller whether the call was still
    // pending.
    EXPECT_FALSE(PlatformCancelDeferred(cancelled));
    TestRunDueWork();
    EXPECT_EQ(gLog.back(), "default only");
}

// Runs as a deferred call of the outer loop and does not return until the inner loop ends. The
// depth is logged before the inner loop starts, so it counts the outer loop alone and reads 1.
void EnterInner(void*) {
    gLog.push_back("inner " + std::to_string(PlatformLoopDepth()));
    PlatformPostDeferred(Leave, Code(2), 50'000);
    gLog.push_back("inner returned " + std::to_string(PlatformRunLoop(kPlatformModeEventTracking)));
}

TEST_F(Loop, NestedLoopsLeaveInnermostFirst) {
    static std::vector<uint32_t> ended;
    ended.clear();
    PlatformSetLoopEndObserver([](uint32_t mode) { ended.push_back(mode); });
    // The inner loop starts at 10 ms and posts its own leave for 60 ms. The leave with code 1
    // comes due at 20 ms, while the inner loop is innermost, so that loop returns 1. At 60 ms only
    // the outer loop is left to take code 2.
    PlatformPostDeferred(EnterInner, nullptr, 10'000);
    PlatformPostDeferred(Leave, Code(1), 20'000);  // runs inside the inner loop: leaves it
    // The inner loop's own leave (code 2) then ends the outer loop.
    EXPECT_EQ(PlatformRunLoop(kPlatformModeModalPanel), 2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"inner 1", "inner returned 1"}));
    // The observer hears of a loop when it ends, so the tracking loop is reported before the modal
    // loop around it.
    EXPECT_EQ(ended, (std::vector<uint32_t>{kPlatformModeEventTracking, kPlatformModeModalPanel}));
    EXPECT_EQ(PlatformLoopDepth(), 0);
    EXPECT_EQ(PlatformModalDepth(), 0);
}

// Addresses loops by mode rather than by nesting: the modal loops running at this moment are
// marked to end with the code, and a tracking loop between them is left alone.
void LeaveModalLoops(void* code) {
    gLog.push_back("leave the modal loops");
    PlatformLeaveLoops(kPlatformModeModalPanel, int(reinterpret_cast<intptr_t>(code)));
}
void EnterInnerModal(void*) {
    PlatformPostDeferred(LeaveModalLoops, Code(5), 10'000);
    gLog.push_back("inner modal returned " + std::to_string(PlatformRunLoop(kPlatformModeModalPanel)));
}
// Forms the middle layer, a tracking loop inside one modal loop and around another. Its two later
// calls are bound to the tracking mode, so they can run only once control is back in this loop.
void EnterTracking(void*) {
    PlatformPostDeferred(EnterInnerModal, nullptr, 10'000);
    PlatformPostDeferred(Note, const_cast<char*>("tracking runs on"), 50'000,
                         kPlatformModeEventTracking);
    PlatformPostDeferred(Leave, Code(3), 100'000, kPlatformModeEventTracking);
    gLog.push_back("tracking returned " + std::to_string(PlatformRunLoop(kPlatformModeEventTracking)));
}

TEST_F(Loop, LeavingTheLoopsOfAModeEndsEachWhenControlIsBackInIt) {
    // Tracking starts at 10 ms, the inner modal loop at 20 ms, and at 30 ms both modal loops are
    // told to leave with 5. The inner one returns at once. The outer one cannot, since the
    // tracking loop still sits on top of it: that one logs at 60 ms and leaves with 3 at 110 ms,
    // and only then does the outer loop return 5.
    PlatformPostDeferred(EnterTracking, nullptr, 10'000);
    EXPECT_EQ(PlatformRunLoop(kPlatformModeModalPanel), 5);
    EXPECT_EQ(gLog, (std::vector<std::string>{"leave the modal loops", "inner modal returned 5",
                                              "tracking runs on", "tracking returned 3"}));
    // Loops begun afterwards are not concerned.
    EXPECT_EQ(PlatformRunLoop(kPlatformModeModalPanel, PlatformNowMicros() + 10'000), 0);
    EXPECT_EQ(PlatformLoopDepth(), 0);
}

TEST_F(Loop, DismissingTheNativePanelsCancelsAFilePanelAndAPopupMenu) {
    // The dismissal comes from Qt timers, which follow real time, so the loop must wait on the
    // real clock too.
    TestClockDisable();
    TestResetFilePanels();  // the real panel
    QObject scope;  // the timers go with the test
    // Must be called before the panel or menu opens, because both block until they are closed.
    const auto dismissSoon = [&scope] {
        QTimer::singleShot(100, &scope, [] { PlatformDismissNativePanels(); });
        // Should the dismissal fail, the test ends anyway (and fails on the time).
        QTimer::singleShot(20'000, &scope, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    };
    using Clock = std::chrono::steady_clock;
    PlatformFilePanelRequest request;
    request.kind = PlatformPanelKind::kOpen;
    request.title = "Open";
    request.folder = std::filesystem::temp_directory_path().string();
    dismissSoon();
    auto start = Clock::now();
    EXPECT_FALSE(PlatformRunFilePanel(request).accepted);
    // The fallback after 20 seconds would also leave the panel unaccepted, so the result alone
    // proves nothing. Only the elapsed time tells it from the dismissal at 100 ms.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    PlatformWindow* window =
        PlatformWindowCreate(12, PlatformWindowKind::kDocument, 0, "w", {0, 0, 200, 120});
    ASSERT_NE(window, nullptr);
    PlatformWindowShow(window, true);
    PlatformMenu* menu = PlatformMenuCreate("Popup", nullptr);
    PlatformMenuInsertItem(menu, -1, "One", 1, false);
    dismissSoon();
    start = Clock::now();
    // A popup closed without a choice answers -1.
    EXPECT_EQ(PlatformMenuPopup(menu, window, 10, 10, -1), -1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    PlatformMenuDestroy(menu);
    PlatformWindowDestroy(window);
}

TEST_F(Loop, LoopWithNothingToWaitForUnderTheTestClockStalls) {
    // With no deadline and nothing pending, the test clock has no moment to jump to. The loop
    // returns a code of its own instead of hanging the test.
    EXPECT_EQ(PlatformRunLoop(kPlatformModeDefault), kPlatformLoopStalled);
    const int64_t start = PlatformNowMicros();
    EXPECT_EQ(PlatformRunLoop(kPlatformModeDefault, start + 250'000), 0);
    // The clock lands exactly on the deadline, not past it.
    EXPECT_EQ(PlatformNowMicros(), start + 250'000);
}

// The application's cursor belongs to the work in hand: a loop that comes to wait for input with
// no deadline takes it off; a drag's tracking, and a timed pause within the work, keep it.
TEST_F(Loop, TheApplicationsCursorEndsWhenALoopWaitsForInput) {
    PlatformCursor* cross = PlatformCursorStandard(PlatformStandardCursor::kCrosshair);
    struct Case {
        uint32_t mode;
        bool timed;
        bool kept;
    };
    // Both conditions are needed to take the cursor off: a mode other than event tracking, and no
    // deadline.
    const Case cases[] = {
        {kPlatformModeEventTracking, false, true},
        {kPlatformModeModalPanel, true, true},
        {kPlatformModeDefault, true, true},
        {kPlatformModeModalPanel, false, false},
        {kPlatformModeDefault, false, false},
    };
    for (const Case& c : cases) {
        PlatformSetCursor(cross);
        if (c.timed) {
            EXPECT_EQ(PlatformRunLoop(c.mode, PlatformNowMicros() + 10'000), 0);
        } else {
            // Posted in the mode under test, so that this loop itself runs the call and ends. A
            // pending call is not a deadline: the loop still counts as waiting for input.
            PlatformPostDeferred(Leave, Code(0), 10'000, c.mode);
            EXPECT_EQ(PlatformRunLoop(c.mode), 0);
        }
        EXPECT_EQ(PlatformCurrentCursor(), c.kept ? cross : nullptr) << c.mode << " " << c.timed;
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, c.kept) << c.mode << " " << c.timed;
        // Takes off a cursor that was kept, so the next case starts without one.
        PlatformSetCursor(nullptr);
    }
}

int gFirings = 0;
uint64_t gTimer = 0;
void Count(void*) { ++gFirings; }
// Reads its own timer from gTimer, since the id is known only once PlatformTimerCreate has
// returned.
void CountAndDestroy(void*) {
    ++gFirings;
    PlatformTimerDestroy(gTimer);
}

TEST_F(Loop, TimersRepeatSkipMissedPeriodsAndMayDestroyThemselves) {
    gFirings = 0;
    const int64_t start = PlatformNowMicros();
    uint64_t timer = PlatformTimerCreate(100'000, kPlatformModeDefault, Count, nullptr);
    // Firings fall at 100 and 200 ms. The next is due at 300 ms.
    TestClockAdvance(250'000);
    EXPECT_EQ(gFirings, 2);
    // The periods from 300 to 1'000 ms were missed and collapse into one firing. The timer keeps
    // to its original grid, so the next is due at 1'100 ms, which is 50 ms from here, not 100.
    TestClockSet(start + 1'050'000);  // late by many periods: one firing only
    TestRunDueWork();
    EXPECT_EQ(gFirings, 3);
    TestClockAdvance(49'999);
    EXPECT_EQ(gFirings, 3);
    TestClockAdvance(1);
    EXPECT_EQ(gFirings, 4);  // the next whole period
    // A negative time silences the timer without destroying it: ten seconds, a hundred periods,
    // pass without a firing.
    PlatformTimerSetNextFire(timer, -1);
    TestClockAdvance(10'000'000);
    EXPECT_EQ(gFirings, 4);
    PlatformTimerDestroy(timer);
    EXPECT_FALSE(PlatformTimerValid(timer));

    gFirings = 0;
    gTimer = PlatformTimerCreate(10'000, kPlatformModeDefault, CountAndDestroy, nullptr);
    // Ten periods pass, but the timer destroys itself in the first, and the loop must not touch it
    // again after the callback returns.
    TestClockAdvance(100'000);
    EXPECT_EQ(gFirings, 1);
    EXPECT_FALSE(PlatformTimerValid(gTimer));
}

// Leaves the timer due again the moment its callback returns. A pass that kept serving whatever is
// due would never end.
void CountAndFireAgainNow(void*) {
    ++gFirings;
    PlatformTimerSetNextFire(gTimer, 0);
}

TEST_F(Loop, TimerMovedToNowByItsFiringFiresOncePerPass) {
    gFirings = 0;
    gTimer = PlatformTimerCreate(10'000, kPlatformModeDefault, CountAndFireAgainNow, nullptr);
    TestClockSet(PlatformNowMicros() + 10'000);
    TestRunDueWork();
    EXPECT_EQ(gFirings, 1);
    TestRunDueWork();
    EXPECT_EQ(gFirings, 2);
    PlatformTimerDestroy(gTimer);
}

TEST_F(Loop, ScriptedInputComesBeforeTimeAndKeysChangeTheKeyState) {
    static std::vector<PlatformInputKind> seen;
    seen.clear();
    PlatformSetInputSink([](const PlatformInputEvent& event) { seen.push_back(event.kind); });
    PlatformInputEvent key;
    key.kind = PlatformInputKind::kKeyDown;
    key.keyCode = kPlatformKeyEscape;
    TestQueueInput(key);
    PlatformInputEvent up;
    up.kind = PlatformInputKind::kMouseUp;
    TestQueueInput(up);
    // Due after one microsecond, so both queued events must be delivered first. Had time gone
    // first, the loop would have left with input still in the queue.
    PlatformPostDeferred(Leave, Code(0), 1);
    EXPECT_EQ(PlatformRunLoop(kPlatformModeEventTracking), 0);
    EXPECT_EQ(seen, (std::vector<PlatformInputKind>{PlatformInputKind::kKeyDown,
                                                    PlatformInputKind::kMouseUp}));
    EXPECT_EQ(TestQueuedInputCount(), 0);
    EXPECT_TRUE(PlatformIsKeyDown(kPlatformKeyEscape));
    // No key-up was queued, so the key stays down until it is released by hand.
    TestSetKeyDown(kPlatformKeyEscape, false);
    EXPECT_FALSE(PlatformIsKeyDown(kPlatformKeyEscape));
}

// The timer's second firing posts the call that leaves the loop: nothing but the real clock
// wakes the loop for either. The far call only ends a loop that was never woken.
void CountThenPostLeave(void*) {
    // Tests for exactly 2, so the leave is posted once however often the timer fires afterwards.
    if (++gFirings == 2) PlatformPostDeferred(Leave, Code(4), 5'000);
}

TEST_F(Loop, RealClockWakesTheLoopForDeferredCallsAndTimers) {
    TestClockDisable();
    gFirings = 0;
    uint64_t timer = PlatformTimerCreate(5'000, kPlatformModeDefault, CountThenPostLeave, nullptr);
    PlatformPostDeferred(Leave, Code(9), 600'000'000);
    EXPECT_EQ(PlatformRunLoop(kPlatformModeDefault), 4);
    // The timer goes on firing during the 5 ms before the leave comes due, so the count may pass
    // 2.
    EXPECT_GE(gFirings, 2);
    PlatformTimerDestroy(timer);
}

std::vector<int> gSignals;
int gAsked = 0;

TEST_F(Loop, TerminationSignalIsRecordedAndDeliveredByTheLoop) {
    TestClockDisable();
    gSignals.clear();
    gAsked = 0;
    PlatformAppDelegate delegate;
    // Raised before the loop has begun to wait, so the signal has to be kept until the loop can
    // deliver it.
    delegate.didFinishLaunching = [](void*) { raise(SIGTERM); };
    delegate.terminationSignal = [](void*, int sig) {
        gSignals.push_back(sig);
        PlatformRequestTerminate();
        PlatformRequestTerminate();  // one request while one is pending
    };
    // The first answer, for SIGTERM, is 0 and the application runs on. SIGQUIT arrives 20 ms later
    // and gets 2, which ends it. Two signals with two requests apiece thus lead to two questions,
    // not four.
    delegate.shouldTerminate = [](void*) -> int32_t {
        ++gAsked;
        return gAsked == 1 ? 0 : 2;  // refuse, then any non-zero answer terminates
    };
    delegate.willTerminate = [](void*) { gLog.push_back("will terminate"); };
    // Must precede both raises: the default action of SIGTERM and SIGQUIT would end the test
    // process.
    PlatformInstallSignalHandlers(nullptr);
    PlatformPostDeferred([](void*) { raise(SIGQUIT); }, nullptr, 20'000);
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    EXPECT_EQ(PlatformApplicationMain(1, argv, delegate), 0);
    EXPECT_EQ(gSignals, (std::vector<int>{SIGTERM, SIGQUIT}));
    EXPECT_EQ(gAsked, 2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"will terminate"}));
    EXPECT_FALSE(PlatformIsRunning());
}

TEST_F(Loop, ActivationReachesTheDelegate) {
    static int became = 0, resigned = 0;
    became = resigned = 0;
    PlatformAppDelegate delegate;
    delegate.didFinishLaunching = [](void*) {
        TestSetApplicationActive(false);
        EXPECT_FALSE(PlatformIsActive());
        // Already inactive, so this must not reach the delegate: one resignation is expected, not
        // two.
        TestSetApplicationActive(false);
        TestSetApplicationActive(true);
        PlatformRequestTerminate();
    };
    delegate.didBecomeActive = [](void*) { ++became; };
    delegate.didResignActive = [](void*) { ++resigned; };
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    EXPECT_EQ(PlatformApplicationMain(1, argv, delegate), 0);
    EXPECT_EQ(became, 1);
    EXPECT_EQ(resigned, 1);
}

TEST_F(Loop, ClipboardClearChangesTheCount) {
    uint32_t before = PlatformClipboardChangeCount();
    // Clearing returns the new count, so a caller can recognise its own change later without
    // asking again.
    uint32_t after = PlatformClipboardClear();
    EXPECT_GT(after, before);
    EXPECT_EQ(PlatformClipboardChangeCount(), after);
}

}  // namespace
}  // namespace plexa::test
