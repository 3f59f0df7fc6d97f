// Cursors and the mouse of the platform: images with hot spots, the application and window
// cursors, the mouse state that delivered input keeps, and dropped files.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "platform/cursor_platform.h"
#include "platform/tests/platform_fixture.h"
#include "platform/window_platform.h"
#include "platform/window_platform_qt.h"

namespace plexa::test {
namespace {

using PlatformCursors = PlatformTest;

// Feeds made-up input, cursors and drops to the platform layer and reads back the state it keeps,
// in part through Qt's own override cursor. That state outlives a single call and is shared by the
// process, so the tests end by resetting the platform or by undoing what they set: window cursors,
// the drop sink and the windows themselves. Input enters through PlatformDeliverInput, through an
// ordinary Qt event, or by calling the drop filter directly.
TEST_F(PlatformCursors, MouseStateFollowsDeliveredInput) {
    struct Step {
        PlatformInputKind kind;
        uint16_t button;
        int32_t x, y;
        uint32_t buttons;
    };
    // The last column is the expected mask of held buttons, bit n for button n. Pressing 0 gives
    // 1, pressing 1 as well gives 3, releasing 0 leaves 2 and releasing 1 leaves 0. The drag names
    // button 2 yet the mask stays 3, since only presses and releases may change it.
    const Step steps[] = {
        {PlatformInputKind::kMouseDown, 0, 10, 20, 1},  {PlatformInputKind::kMouseDown, 1, 11, 21, 3},
        {PlatformInputKind::kMouseDragged, 2, 30, 40, 3}, {PlatformInputKind::kMouseUp, 0, 31, 41, 2},
        {PlatformInputKind::kMouseUp, 1, 32, 42, 0},    {PlatformInputKind::kMouseMoved, 0, 50, 60, 0},
    };
    for (const Step& step : steps) {
        PlatformInputEvent event;
        event.kind = step.kind;
        event.windowID = 4;
        event.button = step.button;
        event.x = step.x;
        event.y = step.y;
        PlatformDeliverInput(event);
        const PlatformMouseState mouse = PlatformLastMouse();
        EXPECT_EQ(mouse.buttons, step.buttons);
        EXPECT_EQ(mouse.x, step.x);
        EXPECT_EQ(mouse.y, step.y);
        EXPECT_EQ(mouse.windowID, 4);
    }
    TestResetPlatform();
    // The steps left window 4 behind, so 0 here shows that the reset cleared the mouse state.
    EXPECT_EQ(PlatformLastMouse().windowID, 0);
}

TEST_F(PlatformCursors, ImagesStandardShapesAndWindows) {
    EXPECT_EQ(PlatformCursorFromImageData(nullptr, 0, 0, 0), nullptr);
    const uint8_t junk[] = {1, 2, 3, 4};
    // Bytes that are no image must give null, just as missing data does, rather than an empty
    // cursor.
    EXPECT_EQ(PlatformCursorFromImageData(junk, sizeof junk, 0, 0), nullptr);
    PlatformCursor* arrow = PlatformCursorStandard(PlatformStandardCursor::kArrow);
    // Asking twice for a shape must give the same object; the comparisons by pointer in these
    // tests rely on that.
    EXPECT_EQ(PlatformCursorStandard(PlatformStandardCursor::kArrow), arrow);
    PlatformSetCursor(arrow);
    EXPECT_EQ(PlatformCurrentCursor(), arrow);
    PlatformSetCursor(nullptr);
    EXPECT_EQ(PlatformCurrentCursor(), nullptr);

    PlatformWindow* window =
        PlatformWindowCreate(9, PlatformWindowKind::kDocument, 0, "w", {0, 0, 120, 80});
    ASSERT_NE(window, nullptr);
    PlatformWindowSetCursor(window, arrow);
    EXPECT_EQ(PlatformWindowCursor(window), arrow);
    // Null takes the window's own cursor away again, as it does for the application's cursor
    // above.
    PlatformWindowSetCursor(window, nullptr);
    EXPECT_EQ(PlatformWindowCursor(window), nullptr);
    PlatformWindowDestroy(window);
}

// A hidden pointer comes back with the mouse's next movement, whether it reaches a window's content
// or any other part of the application, and with a press; the application's own cursor is kept.
TEST_F(PlatformCursors, AnObscuredPointerComesBackWhenTheMouseMoves) {
    PlatformCursor* cross = PlatformCursorStandard(PlatformStandardCursor::kCrosshair);
    QWidget other;
    // Four ways to bring the pointer back: a move and a press delivered as platform input, a Qt
    // move sent to a plain widget that is no platform window, and setting the application's
    // cursor, even to the one it already has.
    const std::function<void()> moves[] = {
        [] {
            PlatformInputEvent event;
            event.kind = PlatformInputKind::kMouseMoved;
            PlatformDeliverInput(event);
        },
        [] {
            PlatformInputEvent event;
            event.kind = PlatformInputKind::kMouseDown;
            PlatformDeliverInput(event);
        },
        [&other] {
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&other, &move);
        },
        [cross] { PlatformSetCursor(cross); },
    };
    for (const auto& move : moves) {
        PlatformSetCursor(cross);
        PlatformObscureCursor();
        PlatformObscureCursor();  // once hidden is enough
        EXPECT_TRUE(PlatformCursorObscured());
        // Asserted rather than expected, because the next line dereferences the pointer.
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        move();
        EXPECT_FALSE(PlatformCursorObscured());
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        // Qt keeps override cursors on a stack. Had the second hide pushed another blank one, a
        // single restore would still show blank here instead of the cross.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        EXPECT_EQ(PlatformCurrentCursor(), cross);
        PlatformSetCursor(nullptr);
        // Clearing the application's cursor must leave Qt's stack empty; a leftover entry would
        // carry over into the next round.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    TestResetPlatform();
}

TEST_F(PlatformCursors, DroppedLocalFilesReachTheSink) {
    PlatformWindow* window =
        PlatformWindowCreate(11, PlatformWindowKind::kDocument, 0, "w", {0, 0, 120, 80});
    ASSERT_NE(window, nullptr);
    // Static, so that the sink below can reach them without a capture. They keep their values if
    // the test is repeated in one process, hence the clear.
    static std::vector<std::string> dropped;
    static int32_t droppedID;
    dropped.clear();
    PlatformSetFileDropSink([](int32_t id, const std::vector<std::string>& paths) {
        droppedID = id;
        dropped = paths;
    });
    QWidget* view = PlatformWindowContentWidget(window);
    // The view's drop filter sees the drop as it would from a drag session.
    const auto drop = [&](const QList<QUrl>& urls) {
        // The event only points to this data, so it must live until the filter has returned.
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts refused, so that isAccepted can be true only if the filter accepted the drop.
        event.ignore();
        // The filter is looked up by object name among the view's children; without one the helper
        // answers false.
        QObject* filter = view->findChild<QObject*>("plexaDropFilter");
        return filter && filter->eventFilter(view, &event) && event.isAccepted();
    };
    EXPECT_FALSE(PlatformWindowAcceptsFileDrops(window));
    PlatformWindowSetAcceptsFileDrops(window, true);
    PlatformWindowSetAcceptsFileDrops(window, true);  // one filter only
    EXPECT_TRUE(PlatformWindowAcceptsFileDrops(window));
    // In a mixed drop the web address is left out and the local paths arrive in order, as plain
    // paths with the space intact.
    EXPECT_TRUE(drop({QUrl::fromLocalFile("/tmp/a.sch"), QUrl("https://example.org/x"),
                      QUrl::fromLocalFile("/tmp/b c.sch")}));
    EXPECT_EQ(droppedID, 11);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a.sch", "/tmp/b c.sch"}));
    dropped.clear();
    // With no local file among the addresses the drop is not taken, and the list staying empty
    // shows that no paths reached the sink.
    EXPECT_FALSE(drop({QUrl("https://example.org/x")}));
    EXPECT_TRUE(dropped.empty());
    PlatformWindowSetAcceptsFileDrops(window, false);
    EXPECT_FALSE(PlatformWindowAcceptsFileDrops(window));
    // The sink is not tied to this window, so it is removed separately to keep later drops from
    // reaching this test's lambda.
    PlatformSetFileDropSink(nullptr);
    PlatformWindowDestroy(window);
}

}  // namespace
}  // namespace plexa::test
