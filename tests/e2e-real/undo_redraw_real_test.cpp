// The window after an Undo and a Redo of a Paste, on a real display: the items whose selection the
// undo gives back (or the redo takes again) are drawn so at once, wherever they lie, the wires of
// a net to a free end left of everything else among them. Each window is compared with the same
// window after Redraw Window (Ctrl+R). Pictures go to <build>/test-output/e2e-real/. The same
// comparison shows a part placed from the library pane drawn at once as it should be.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e-real/x_desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

namespace fs = std::filesystem;

// Places in a new sheet window, from the top left corner of its box (menu bar included): the
// library pane's "Capacitor" row, the wire and select tools, two places for capacitors, their
// pins' ends and a free end below the first capacitor's left pin, and empty sheet.
struct At {
    int x, y;
};
constexpr At kCapacitorRow{449, 79}, kWireTool{18, 240}, kSelectTool{18, 148};
constexpr At kFirst{381, 449}, kSecond{581, 449};
constexpr At kFirstRight{408, 454}, kSecondLeft{556, 454}, kFirstLeft{364, 454}, kFreeEnd{364, 569};
constexpr At kEmpty{981, 849};

TEST(RealUndoRedraw, AnUndoneAndRedonePasteRedrawsTheWiresWhoseSelectionChanges) {
    if (const std::string missing = XDesktop::Missing(); !missing.empty())
        GTEST_SKIP() << "missing for a desktop (scripts/setup installs it): " << missing;
    TempDir dir;
    MakeDesktopFolders(dir.path());
    fs::create_directories(OutputPath("e2e-real"));
    XDesktop desk(dir.file("home"));
    ASSERT_TRUE(desk.Ready()) << desk.Error();
    // The editor is ended by a kill: no leak checks.
    ChildProcess plexa(PLEXA_PROGRAM, {}, DesktopEnvironment(desk, dir.path(), false), dir.file("errors"),
                       dir.file("work"));
    ASSERT_GT(plexa.pid(), 0);
    const std::string window = desk.WaitWindow("Untitled 1");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.WaitStill(window));
    const XBox box = desk.Geometry(window);
    auto click = [&](At at) { desk.Click(box.x + at.x, box.y + at.y); };
    auto move = [&](At at) { desk.MoveTo(box.x + at.x, box.y + at.y); };
    // Two capacitors; a wire from the first to the second, one from the first down to a free end.
    click(kCapacitorRow);
    click(kFirst);
    click(kSecond);
    click(kWireTool);
    click(kFirstRight);
    move({481, 549});
    move({556, 509});
    click(kSecondLeft);
    click(kFirstLeft);
    move({364, 509});
    click(kFreeEnd);
    desk.Key("Escape");
    click(kSelectTool);
    click(kEmpty);
    // Duplicate everything; copy the copies and paste them.
    for (const char* keys : {"ctrl+a", "ctrl+d", "ctrl+c", "ctrl+v"}) {
        desk.Key(keys);
        ASSERT_TRUE(desk.WaitStill(window));
    }
    // The sheet's part of the screen, below the window's tool bar and pane.
    const std::string sheet = std::to_string(box.width - 60) + "x" + std::to_string(box.height - 200) + "+" +
                              std::to_string(box.x + 40) + "+" + std::to_string(box.y + 180);
    for (const char* step : {"undone", "redone"}) {
        SCOPED_TRACE(step);
        desk.Key("ctrl+z");
        ASSERT_TRUE(desk.WaitStill(window));
        const std::string shown = OutputPath(std::string("e2e-real/paste-") + step + ".png");
        const std::string drawn = OutputPath(std::string("e2e-real/paste-") + step + "-redrawn.png");
        ASSERT_TRUE(desk.Shot(shown));
        desk.Key("ctrl+r");
        ASSERT_TRUE(desk.WaitStill(window));
        ASSERT_TRUE(desk.Shot(drawn));
        std::string differing;
        // The count of differing pixels, which the tool writes to its error output.
        desk.Run("sh -c \"compare -metric AE -extract " + sheet + " '" + shown + "' '" + drawn + "' null: 2>&1\"",
                 &differing);
        EXPECT_EQ(differing, "0") << "pixels differing in " << sheet;
    }
}

// A part placed from the library pane is drawn whole at once, the port markers at its pins' ends
// too; and placing it records its item in the history, so the history button in the pane's item
// list caption, drawn disabled while the history is empty, is drawn enabled at once. The window
// is the window Redraw Window (Ctrl+R) draws.
TEST(RealUndoRedraw, APartPlacedFromTheLibraryIsDrawnAtOnceAsRedrawWindowDrawsIt) {
    if (const std::string missing = XDesktop::Missing(); !missing.empty())
        GTEST_SKIP() << "missing for a desktop (scripts/setup installs it): " << missing;
    TempDir dir;
    MakeDesktopFolders(dir.path());
    fs::create_directories(OutputPath("e2e-real"));
    XDesktop desk(dir.file("home"));
    ASSERT_TRUE(desk.Ready()) << desk.Error();
    // The editor is ended by a kill: no leak checks.
    ChildProcess plexa(PLEXA_PROGRAM, {}, DesktopEnvironment(desk, dir.path(), false), dir.file("errors"),
                       dir.file("work"));
    ASSERT_GT(plexa.pid(), 0);
    const std::string window = desk.WaitWindow("Untitled 1");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.WaitStill(window));
    const XBox box = desk.Geometry(window);
    auto click = [&](At at) { desk.Click(box.x + at.x, box.y + at.y); };
    click(kCapacitorRow);
    click(kFirst);
    click(kSelectTool);
    click(kEmpty);
    ASSERT_TRUE(desk.WaitStill(window));
    const std::string shown = OutputPath("e2e-real/history-placed.png");
    const std::string drawn = OutputPath("e2e-real/history-placed-redrawn.png");
    ASSERT_TRUE(desk.Shot(shown));
    desk.Key("ctrl+r");
    ASSERT_TRUE(desk.WaitStill(window));
    ASSERT_TRUE(desk.Shot(drawn));
    const std::string whole = std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
                              std::to_string(box.x) + "+" + std::to_string(box.y);
    std::string differing;
    desk.Run("sh -c \"compare -metric AE -extract " + whole + " '" + shown + "' '" + drawn + "' null: 2>&1\"",
             &differing);
    EXPECT_EQ(differing, "0") << "pixels differing in the window " << whole;
}

}  // namespace
}  // namespace plexa::test
