// The window after an Undo and a Redo of a Paste, on a real display: the items whose selection the
// undo gives back (or the redo takes again) are drawn so at once, wherever they lie, the wires of
// a net to a free end left of everything else among them. Each window is compared with the same
// window after Redraw Window (Ctrl+R). Pictures go to <build>/test-output/e2e-real/. The same
// comparison shows a part placed from the library pane drawn at once as it should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The editor on a virtual display with a window manager, its first window "Untitled 1" active
// and still. The editor is ended by a kill: no leak checks.
class RealUndoRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = XDesktop::Missing(); !missing.empty())
            GTEST_SKIP() << "missing for a desktop (scripts/setup installs it): " << missing;
        MakeDesktopFolders(dir_.path());
        fs::create_directories(OutputPath("e2e-real"));
        desk_.emplace(dir_.file("home"));
        ASSERT_TRUE(desk_->Ready()) << desk_->Error();
        plexa_.emplace(PLEXA_PROGRAM, std::vector<std::string>{}, DesktopEnvironment(*desk_, dir_.path(), false),
                       dir_.file("errors"), dir_.file("work"));
        ASSERT_GT(plexa_->pid(), 0);
        window_ = desk_->WaitWindow("Untitled 1");
        ASSERT_FALSE(window_.empty());
        ASSERT_TRUE(desk_->Activate(window_));
        ASSERT_TRUE(desk_->WaitStill(window_));
        box_ = desk_->Geometry(window_);
    }

    void Click(At at) { desk_->Click(box_.x + at.x, box_.y + at.y); }
    void Move(At at) { desk_->MoveTo(box_.x + at.x, box_.y + at.y); }
    void Settle() { ASSERT_TRUE(desk_->WaitStill(window_)); }
    // Keys, then the window left to settle.
    void Key(const char* keys) {
        desk_->Key(keys);
        Settle();
    }
    // The screen region of the window's box from (left, top) to `inset` short of its right and bottom.
    std::string Region(int left, int top, int inset) const {
        return std::to_string(box_.width - left - inset) + "x" + std::to_string(box_.height - top - inset) + "+" +
               std::to_string(box_.x + left) + "+" + std::to_string(box_.y + top);
    }
    // Expects no pixel of `region` to differ, as the comparing tool counts them, between the
    // screen now and the screen after Redraw Window (Ctrl+R); both pictures are kept as
    // <name>.png and <name>-redrawn.png.
    void ExpectAsRedrawn(const std::string& name, const std::string& region) {
        const std::string shown = OutputPath("e2e-real/" + name + ".png");
        const std::string drawn = OutputPath("e2e-real/" + name + "-redrawn.png");
        ASSERT_TRUE(desk_->Shot(shown));
        Key("ctrl+r");
        ASSERT_TRUE(desk_->Shot(drawn));
        std::string differing;
        desk_->Run("sh -c \"compare -metric AE -extract " + region + " '" + shown + "' '" + drawn + "' null: 2>&1\"",
                   &differing);
        EXPECT_EQ(differing, "0") << "pixels differing in " << region;
    }

    TempDir dir_;
    std::optional<XDesktop> desk_;
    std::optional<ChildProcess> plexa_;
    std::string window_;
    XBox box_{};
};

TEST_F(RealUndoRedraw, AnUndoneAndRedonePasteRedrawsTheWiresWhoseSelectionChanges) {
    // Two capacitors; a wire from the first to the second, one from the first down to a free end.
    Click(kCapacitorRow);
    Click(kFirst);
    Click(kSecond);
    Click(kWireTool);
    Click(kFirstRight);
    Move({481, 549});
    Move({556, 509});
    Click(kSecondLeft);
    Click(kFirstLeft);
    Move({364, 509});
    Click(kFreeEnd);
    desk_->Key("Escape");
    Click(kSelectTool);
    Click(kEmpty);
    // Duplicate everything; copy the copies and paste them.
    for (const char* keys : {"ctrl+a", "ctrl+d", "ctrl+c", "ctrl+v"}) ASSERT_NO_FATAL_FAILURE(Key(keys));
    // The sheet's part of the screen, below the window's tool bar and pane.
    for (const char* step : {"undone", "redone"}) {
        SCOPED_TRACE(step);
        ASSERT_NO_FATAL_FAILURE(Key("ctrl+z"));
        ASSERT_NO_FATAL_FAILURE(ExpectAsRedrawn(std::string("paste-") + step, Region(40, 180, 20)));
    }
}

// A part placed from the library pane is drawn whole at once, the port markers at its pins' ends
// too; and placing it records its item in the history, so the history button in the pane's item
// list caption, drawn disabled while the history is empty, is drawn enabled at once.
TEST_F(RealUndoRedraw, APartPlacedFromTheLibraryIsDrawnAtOnceAsRedrawWindowDrawsIt) {
    Click(kCapacitorRow);
    Click(kFirst);
    Click(kSelectTool);
    Click(kEmpty);
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_NO_FATAL_FAILURE(ExpectAsRedrawn("history-placed", Region(0, 0, 0)));
}

}  // namespace
}  // namespace plexa::test
