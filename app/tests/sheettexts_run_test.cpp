// Texts of a sheet in the running editor: a pasted part's designator text shows the designator
// the copy got, a designator text hidden while selected leaves no highlight behind, and the ruler
// guides follow the pointer while the frame of a text being typed is grown by its handle.
#include <gtest/gtest.h>

#include <string>

#include "files/sheetfile.h"
#include "files/tests/sheetcontents_testing.h"
#include "model/annotation.h"
#include "model/sheetdump.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/texts.h"
#include "tests/support/graphics_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

// The pad's point (h, v) in the window's content at 100 %: the sheet pane lies right of the tool
// palette and below the tool bar.
std::string At(int h, int v) { return std::to_string(h + 38) + " " + std::to_string(v + 38); }

using SheetTextsRun = SheetContentsTest;

TEST_F(SheetTextsRun, DesignatorTextsAndRulerGuidesFollowTheEdits) {
    // The divider's top sheet, R (serial 2) designated R1 and showing it in a designator text.
    SheetRecord* sheet = Load(SourcePath("tools/tests/fixtures/amp/ROOT.SHX"));
    ASSERT_NE(sheet, nullptr);
    SymbolRecord* r1 = RetrieveSerializedSymbol(sheet->symbolList, 2);
    ASSERT_NE(r1, nullptr);
    ASSERT_TRUE(SetSymbolAnnotation(sheet, r1->serial, "R1", 0));
    TextRecord* label = BuildSymbolReferenceText(sheet, r1, nullptr, false);
    ASSERT_NE(label, nullptr);
    Rect body{};
    GetSymbolInstanceBounds(sheet, r1, 0, &body);
    const Point text = GetTextElementPosition(label);
    ApplyAnnotationMapChanges(sheet->annotationMap, nullptr);  // as a save does
    const std::string at = dir.path() + "/Texts.SHX";
    const FileSpec to = SheetSpecAt(at);
    ASSERT_EQ(WriteSheetFile(sheet, &to), 0);
    SheetWindowState state{};
    state.position = {40, 20, 640, 900};
    state.scale = 100;
    ASSERT_EQ(WriteSheetWindowState(&to, nullptr, &state), 0);

    const std::string copy = dir.path() + "/copy.SHX";
    const std::string selected = OutputPath("sheet-text-selected.png"), hidden = OutputPath("sheet-text-hidden.png");
    const std::string growing = OutputPath("sheet-text-grow-first.png"), grown = OutputPath("sheet-text-grow-second.png");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Texts\nwait-drawn Texts\n"
        // R1 copied and pasted: the copy, selected, takes the next designator.
        "click " + At((body.left + body.right) / 2, (body.top + body.bottom) / 2) + "\n"
        "menu Edit > Copy\nmenu Edit > Paste\n"
        // R1's designator text selected and hidden.
        "click " + At(text.h + 3, text.v - 3) + "\nwait-drawn Texts\n"
        "screenshot " + selected + " Texts\n"
        "menu Text > Hide/Show Text...\nwait-window Hide/Show Text\nwait-drawn Hide/Show Text\n"
        "click 28 49\n"  // "Reference designators"
        "button Hide\nwait-no-window Hide/Show Text\nwait-drawn Texts\n"
        "screenshot " + hidden + " Texts\n"
        "panel " + copy + "\nmenu File > Save a Copy...\n"
        // A text typed with the rulers shown, its frame grown by its handle in two steps.
        "menu View > Show rulers\nwait-drawn Texts\n"
        "key t\nclick 400 450\ntype abc\nwait-drawn Texts\n"
        "drag 479 452 560 520 hold\n"
        "screenshot " + growing + " Texts\n"
        "drag-in Texts | 640 580\n"
        "screenshot " + grown + " Texts\n"
        "release 640 580\n"
        "close Texts\nbutton Don't Save\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;

    SheetRecord* saved = Load(copy);
    ASSERT_NE(saved, nullptr);
    // R1's text hidden; the copy's shows R2.
    EXPECT_EQ(DumpSheet(saved, kDumpTexts),
              "texts 3\n"
              "  T1 kind 0x0000 flags 0x0020 at (100,400) \"Divider with two RC stages\"\n"
              "  T2 kind 0x0011 owner serial 2 flags 0x0028 at (160,97) \"R1\"\n"
              "  T3 kind 0x0011 owner serial 7 flags 0x0020 at (196,133) \"R2\"\n");

    // Selected, the text is highlighted; hidden, it leaves nothing of its highlight in the sheet's
    // pane (nor in the region that clicks are tested against, which the highlight is painted from).
    const auto highlight = [](uint32_t r, uint32_t g, uint32_t b) { return r < 200 && g > 200 && b > 240; };
    EXPECT_GT(CountPicturePixels(selected, highlight, 40, 60, 740, 700), 50);
    EXPECT_EQ(CountPicturePixels(hidden, highlight, 40, 60, 740, 700), 0);
    // The guides in the rulers went with the pointer between the two steps of the drag, 80 to the
    // right and 60 down (to the grid): the rulers differ from where one stood to where the other
    // does.
    const PicturePixels top = DifferingPicturePixels(growing, grown, 52, 57, 740, 70);
    const PicturePixels left = DifferingPicturePixels(growing, grown, 38, 71, 51, 700);
    EXPECT_GT(top.count, 0);
    EXPECT_GT(left.count, 0);
    EXPECT_NEAR(top.right - top.left, 80, 12);
    EXPECT_NEAR(left.bottom - left.top, 60, 12);
}

#endif

}  // namespace
}  // namespace plexa::test
