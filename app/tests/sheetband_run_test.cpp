// A rectangle dragged over a large sheet at the fit view selects what it takes and the window
// shows the selection as a full redraw of the window would: no part of the sheet is left blank
// or stale where the band was drawn; and while the band is dragged out only its frame follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "files/sheetfile.h"
#include "files/tests/sheetcontents_testing.h"
#include "model/tests/gate_symbol.h"
#include "tests/support/graphics_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

class SheetBandRun : public SheetContentsTest {
protected:
    // A grid of 36 by 60 gates on the largest page, each with a wire from its output, filling
    // much of the page from 100 units off its left edge.
    void FillWithGates() {
        const int32_t id = AddGateSymbolDefinition(drawing);
        ASSERT_GE(id, 0);
        drawing->stored.sizeCode = 0;  // the largest page
        CalcSheetBounds(drawing->stored.sizeCode, drawing->stored.orientation, drawing->stored.resolution,
                        &drawing->sheetBounds);
        constexpr int kColumns = 36, kRows = 60;
        uint32_t serial = 40;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                SymbolRecord* gate = driver->AddSymbol(serial++);
                gate->mapId = id;
                gate->libraryName = kNoLibraryName;
                const auto v = int16_t(20 + row * 33), h = int16_t(100 + column * 88);
                gate->position = P(h, v);
                Draw({P(int16_t(h + 66), int16_t(v + 15)), P(int16_t(h + 72), int16_t(v + 15)),
                      P(int16_t(h + 72), int16_t(v + 25))});
            }
    }
};

// Fails unless the picture shown is, pixel for pixel, the one that was redrawn whole.
void ExpectSamePixels(const std::string& shown, const std::string& redrawn) {
    const PicturePixels differing = DifferingPicturePixels(shown, redrawn);
    EXPECT_EQ(differing.count, 0) << shown << " differs from " << redrawn << " in (" << differing.left << ","
                                  << differing.top << ")-(" << differing.right << "," << differing.bottom << ")";
}

// The selection's highlight.
bool Highlight(uint32_t r, uint32_t g, uint32_t b) { return r < 200 && g > 180 && b > 200; }

TEST_F(SheetBandRun, ABandAtTheFitViewDrawsAsAFullRedraw) {
    // The band starts on the empty sheet left of the gates.
    FillWithGates();
    if (HasFatalFailure()) return;
    const std::string at = WriteSheetAtScale("Band.SHX", 100);
    const std::string banded = OutputPath("sheet-band-fit.png"), redrawn = OutputPath("sheet-band-fit-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Band\nwait-drawn Band\n"
                                             "menu View > Scale to Fit\n"
                                             "drag 45 140 600 560\n"
                                             "screenshot " + banded + " Band\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + redrawn + " Band\n"
                                             "close Band\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The band took many gates: their highlight fills much of the sheet in both pictures.
    EXPECT_GT(CountPicturePixels(redrawn, Highlight), 20000);
    ExpectSamePixels(banded, redrawn);
}

// While the band is dragged out its frame follows the pointer: the frames of the moves before
// leave nothing behind, and the frame goes with the release.
TEST_F(SheetBandRun, TheBandLeavesNoFramesBehindWhileItGrows) {
    const std::string at = WriteSheetAtScale("Grow.SHX", 100);
    const std::string growing = OutputPath("sheet-band-growing.png"), released = OutputPath("sheet-band-released.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Grow\nwait-drawn Grow\n"
                                             "drag 100 150 600 560 hold\n"
                                             "screenshot " + growing + " Grow\n"
                                             "release 600 560\n"
                                             "screenshot " + released + " Grow\n"
                                             "close Grow\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The empty sheet in window pixels (the menu bar lies above the content): the frame's bottom
    // side at 560 + 22, the bottoms of the moves before it above.
    const auto dark = [](const std::string& picture, int top, int bottom) {
        return CountPicturePixels(
            picture, [](uint32_t r, uint32_t g, uint32_t b) { return std::max({r, g, b}) < 128; }, 110, top, 590,
            bottom);
    };
    EXPECT_GT(dark(growing, 578, 587), 100);
    EXPECT_EQ(dark(growing, 175, 577), 0);
    EXPECT_EQ(dark(released, 175, 587), 0);
}

// A gate dragged with its wire, and a second drag after Select All: after each release the
// window shows what a full redraw of it shows, with nothing left behind where the items were and
// nothing missing where they went.
TEST_F(SheetBandRun, ADragReleaseDrawsAsAFullRedraw) {
    const int32_t id = AddGateSymbolDefinition(drawing);
    ASSERT_GE(id, 0);
    uint32_t serial = 40;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 5; ++column) {
            SymbolRecord* gate = driver->AddSymbol(serial++);
            gate->mapId = id;
            gate->libraryName = kNoLibraryName;
            const auto v = int16_t(100 + row * 40), h = int16_t(100 + column * 100);
            gate->position = P(h, v);
            Draw({P(int16_t(h + 66), int16_t(v + 15)), P(int16_t(h + 80), int16_t(v + 15)),
                  P(int16_t(h + 80), int16_t(v + 35))});
        }
    const std::string at = WriteSheetAtScale("Moved.SHX", 100);
    const std::string before = OutputPath("sheet-drag-before.png"), one = OutputPath("sheet-drag-one.png"),
                      oneRedrawn = OutputPath("sheet-drag-one-redrawn.png"), all = OutputPath("sheet-drag-all.png"),
                      allRedrawn = OutputPath("sheet-drag-all-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Moved\nwait-drawn Moved\n"
                                             "screenshot " + before + " Moved\n"
                                             "drag 168 172 168 520\n"
                                             "screenshot " + one + " Moved\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + oneRedrawn + " Moved\n"
                                             "menu Edit > Select All\n"
                                             "drag 268 212 300 240\n"
                                             "screenshot " + all + " Moved\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + allRedrawn + " Moved\n"
                                             "close Moved\nbutton Don't Save\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // Each drag moved something.
    EXPECT_GT(DifferingPicturePixels(before, one).count, 100);
    EXPECT_GT(DifferingPicturePixels(oneRedrawn, all).count, 1000);
    for (const auto& [shown, redrawn] : {std::pair{one, oneRedrawn}, std::pair{all, allRedrawn}}) {
        ExpectSamePixels(shown, redrawn);
    }
}

// Deleting two gates with their wires from the middle of a long net: the net falls into two
// pieces, the junction dots where the deleted wires met go, a net crossing it stays; the window
// shows what a full redraw of it shows, at 100 % and at the fit view.
TEST_F(SheetBandRun, ADeleteFromALongNetDrawsAsAFullRedraw) {
    const int32_t id = AddGateSymbolDefinition(drawing);
    ASSERT_GE(id, 0);
    constexpr int16_t kSpine = 200;
    for (int row = 0; row < 8; ++row) {
        SymbolRecord* gate = driver->AddSymbol(uint32_t(40 + row), row == 3 || row == 4 ? kSymbolFlagSelected : 0);
        gate->mapId = id;
        gate->libraryName = kNoLibraryName;
        const auto v = int16_t(100 + row * 40);
        gate->position = P(100, v);
        driver->AddPin(P(166, int16_t(v + 15)), gate, 2);
        Draw({P(166, int16_t(v + 15)), P(kSpine, int16_t(v + 15))});
        if (row) Draw({P(kSpine, int16_t(v - 25)), P(kSpine, int16_t(v + 15))});
    }
    Draw({P(180, 335), P(240, 335)});  // another net across the spine
    // The branches of the two gates and the spine between them.
    for (void* n = LLFirst(drawing->signalList); n; n = LLGetNext(drawing->signalList, n))
        for (WireHandle w = FirstWire((*static_cast<SignalHandle>(n))->wires); w;
             w = NextWire((*static_cast<SignalHandle>(n))->wires, w))
            if ((*w)->bounds.top >= 230 && (*w)->bounds.bottom <= 280) (*w)->flags |= kWireFlagSelected;
    ASSERT_EQ(drawing->signalList->count, 2u);
    const std::string at = WriteSheetAtScale("Long.SHX", 100);
    // Each step's picture, then the picture of a full redraw after it.
    std::string script = "wait-window Long\nwait-drawn Long\n";
    std::vector<std::pair<std::string, std::string>> steps;
    auto shoot = [&](const std::string& step) {
        const std::string name = OutputPath("sheet-long-net-" + std::to_string(steps.size()) + "-" + step);
        steps.emplace_back(name + ".png", name + "-redrawn.png");
        script += "screenshot " + steps.back().first + " Long\nmenu View > Redraw Window\nscreenshot " +
                  steps.back().second + " Long\n";
    };
    // At 100 %: deleted; a wire of the lower piece clicked (selected), then undone; redone. At the
    // fit view: deleted and undone.
    shoot("before");
    script += "menu Edit > Clear\n";
    shoot("deleted");
    script += "click 238 350\nmenu Edit > Undo Delete\n";
    shoot("undone");
    script += "menu Edit > Redo Delete\n";
    shoot("redone");
    script += "menu Edit > Undo Delete\nmenu View > Scale to Fit\nmenu Edit > Clear\n";
    shoot("fit-deleted");
    script += "menu Edit > Undo Delete\n";
    shoot("fit-undone");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(script + "close Long\n", {at});  // undone: nothing to save
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    for (const auto& [shown, redrawn] : steps) ExpectSamePixels(shown, redrawn);
    EXPECT_GT(DifferingPicturePixels(steps[0].first, steps[1].first).count, 100);  // the gates went
    EXPECT_GT(DifferingPicturePixels(steps[1].first, steps[3].first).count, 20);   // the wire was selected
    EXPECT_GT(DifferingPicturePixels(steps[4].first, steps[5].first).count, 100);
}

// Select All at the fit view highlights every item at once: the window shows what a full redraw
// of it shows, not only the part that a rectangle of window pixels covers at 100 %.
TEST_F(SheetBandRun, SelectAllAtTheFitViewDrawsAsAFullRedraw) {
    FillWithGates();
    if (HasFatalFailure()) return;
    const std::string at = WriteSheetAtScale("Everything.SHX", 100);
    const std::string selected = OutputPath("sheet-select-all-fit.png"),
                      redrawn = OutputPath("sheet-select-all-fit-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Everything\nwait-drawn Everything\n"
                                             "menu View > Scale to Fit\n"
                                             "menu Edit > Select All\n"
                                             "screenshot " + selected + " Everything\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + redrawn + " Everything\n"
                                             "close Everything\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    EXPECT_GT(CountPicturePixels(redrawn, Highlight), 40000);
    ExpectSamePixels(selected, redrawn);
}

// At the fit view, everything selected and dragged by a gate that was already selected: the
// press leaves the sheet as it is, and after the release the window shows what a full redraw of
// it shows.
TEST_F(SheetBandRun, ADragOfEverythingAtTheFitViewDrawsAsAFullRedraw) {
    FillWithGates();
    if (HasFatalFailure()) return;
    const std::string at = WriteSheetAtScale("Whole.SHX", 100);
    const std::string before = OutputPath("sheet-drag-fit-before.png"), moved = OutputPath("sheet-drag-fit.png"),
                      redrawn = OutputPath("sheet-drag-fit-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Whole\nwait-drawn Whole\n"
                                             "menu View > Scale to Fit\n"
                                             "menu Edit > Select All\n"
                                             "screenshot " + before + " Whole\n"
                                             "drag 200 200 230 215\n"
                                             "screenshot " + moved + " Whole\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + redrawn + " Whole\n"
                                             "close Whole\nbutton Don't Save\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The drag moved the gates.
    EXPECT_GT(DifferingPicturePixels(before, moved).count, 10000);
    ExpectSamePixels(moved, redrawn);
}

// At the fit view, everything selected and dragged, then the move undone and redone: after each
// the window shows what a full redraw of it shows, and the undo brings back the picture from
// before the drag.
TEST_F(SheetBandRun, UndoAndRedoOfAMoveOfEverythingDrawAsAFullRedraw) {
    FillWithGates();
    if (HasFatalFailure()) return;
    const std::string at = WriteSheetAtScale("Undone.SHX", 100);
    const std::string before = OutputPath("sheet-undo-fit-before.png"), moved = OutputPath("sheet-undo-fit-moved.png"),
                      undone = OutputPath("sheet-undo-fit-undone.png"),
                      undoneRedrawn = OutputPath("sheet-undo-fit-undone-redrawn.png"),
                      redone = OutputPath("sheet-undo-fit-redone.png"),
                      redoneRedrawn = OutputPath("sheet-undo-fit-redone-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run("wait-window Undone\nwait-drawn Undone\n"
                                             "menu View > Scale to Fit\n"
                                             "menu Edit > Select All\n"
                                             "screenshot " + before + " Undone\n"
                                             "drag 200 200 230 215\n"
                                             "screenshot " + moved + " Undone\n"
                                             "menu Edit > Undo Move\n"
                                             "screenshot " + undone + " Undone\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + undoneRedrawn + " Undone\n"
                                             "menu Edit > Redo Move\n"
                                             "screenshot " + redone + " Undone\n"
                                             "menu View > Redraw Window\n"
                                             "screenshot " + redoneRedrawn + " Undone\n"
                                             "close Undone\nbutton Don't Save\n",
                                             {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The drag moved the gates, the undo took them back and the redo moved them again.
    EXPECT_GT(DifferingPicturePixels(before, moved).count, 10000);
    EXPECT_GT(DifferingPicturePixels(moved, undone).count, 10000);
    EXPECT_GT(DifferingPicturePixels(undone, redone).count, 10000);
    for (const auto& [shown, redrawn] :
         {std::pair{undone, undoneRedrawn}, std::pair{before, undoneRedrawn}, std::pair{redone, redoneRedrawn},
          std::pair{moved, redoneRedrawn}}) {
        ExpectSamePixels(shown, redrawn);
    }
}

// The library part tool's part follows the pointer over the sheet, jumping far and back: the
// window then shows what a full redraw of it shows, the part only where the pointer rests.
TEST_F(SheetBandRun, ATrackingMoveDrawsAsAFullRedraw) {
    const std::string tracked = OutputPath("sheet-track-moved.png"),
                      redrawn = OutputPath("sheet-track-moved-redrawn.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Untitled 1\nwait-drawn Untitled 1\nclick 470 45\ntype Resistor\nclick 18 190\n"
        "move 400 300\nmove 402 302\nmove 520 420\nmove 300 250\nmove 305 251\n"
        "screenshot " + tracked + " Untitled 1\n"
        "menu View > Redraw Window\n"
        "screenshot " + redrawn + " Untitled 1\nquit\n",
        {});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The part shows near where the pointer rests.
    EXPECT_GT(CountPicturePixels(
                  tracked, [](uint32_t r, uint32_t g, uint32_t b) { return std::min({r, g, b}) < 160; }, 240, 210,
                  370, 340),
              20);
    ExpectSamePixels(tracked, redrawn);
}

#endif

}  // namespace
}  // namespace plexa::test
