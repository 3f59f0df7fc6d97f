// Graphic elements made and changed in the running editor on a new sheet: each element tool chosen
// from the tool palette and dragged (the polygon clicked), a frame brought to the front from the
// Edit menu, a frame reshaped by its corner handle; after each a copy of the sheet is saved and its
// elements read back.

// GCC 12, optimising, reports std::regex's own std::function members as maybe uninitialised (its
// known false positive inside the library); nothing of this file's is concerned.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/root.h"
#include "files/sheetcontents.h"
#include "foundation/filespec.h"
#include "model/sheet.h"
#include "model/sheetdump.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

// The palette's element buttons by their place from the top (below the expanded top bar).
constexpr int kPaletteTop = 111;
std::string PaletteClick(int n) { return "click 18 " + std::to_string(kPaletteTop + 4 + 31 * n + 14) + "\n"; }
constexpr int kSelectButton = 0, kLineButton = 8, kRectangleButton = 9, kOvalButton = 10, kArcButton = 11,
              kPolygonButton = 12, kRoundRectButton = 13, kArrowButton = 14;

class ElementToolsRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartCore("app_tests"), 0); }
    void TearDown() override {
        for (SheetRecord* sheet : loaded) DestroySheet(sheet);
    }
    // The steps played on the new sheet the program opens, which is closed unsaved after them.
    void RunOnNewSheet(const std::string& steps) {
        ScriptedRun run(PLEXA_PROGRAM);
        const ScriptedRunResult result = run.Run("wait-window Untitled*\nwait-drawn Untitled*\n" + steps +
                                                 "close Untitled*\nbutton Don't Save\n");
        ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    }
    // The steps that save a copy of the sheet at the path.
    static std::string SaveCopy(const std::string& path) { return "panel " + path + "\nmenu File > Save a Copy...\n"; }
    // The elements of a saved copy in the canonical dump.
    std::string SavedElements(const std::string& path) {
        FileSpec spec{};
        EXPECT_EQ(FileSpecFromPathName(nullptr, path.c_str(), &spec), 0);
        SheetRecord* sheet = nullptr;
        EXPECT_EQ(LoadSheetFile(&spec, &sheet), 0) << path;
        if (!sheet) return "none";
        loaded.push_back(sheet);
        return DumpSheet(sheet, kDumpElements);
    }
    TempDir dir;
    std::vector<SheetRecord*> loaded;
};

// Every match of the pattern's first group, in order.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

TEST_F(ElementToolsRun, EachToolMakesItsElement) {
    const std::string copy = dir.path() + "/elements.SHX";
    RunOnNewSheet(PaletteClick(kLineButton) + "drag 80 180 152 228\n" +
                  PaletteClick(kArrowButton) + "drag 180 180 240 220\n" +
                  PaletteClick(kRectangleButton) + "drag 280 180 360 240\n" +
                  PaletteClick(kOvalButton) + "drag 80 280 160 330\n" +
                  PaletteClick(kRoundRectButton) + "drag 190 280 280 340\n" +
                  PaletteClick(kArcButton) + "drag 300 280 360 340\n" +
                  PaletteClick(kPolygonButton) + "click 80 400\nclick 160 410\nclick 130 460\nclick 130 460\n" +
                  "screenshot " + OutputPath("element-tools-run.png") + " Untitled*\n" + SaveCopy(copy));
    const std::string dump = SavedElements(copy);
    // The kinds front to back: the last made first.
    std::string kinds;
    for (const std::string& kind : Matches(dump, "kind ([0-9]+)")) kinds += kind + " ";
    EXPECT_EQ(kinds, "7 6 5 4 3 2 1 ") << dump;
    // The line runs from the press to the release (a drag of whole grid steps: 72 across, 48 down).
    std::smatch line;
    ASSERT_TRUE(std::regex_search(dump, line, std::regex("kind 1 [^(\n]*\\((-?[0-9]+),(-?[0-9]+)\\)-\\((-?[0-9]+),(-?[0-9]+)\\)")))
        << dump;
    EXPECT_EQ(std::stoi(line[3]) - std::stoi(line[1]), 72) << dump;
    EXPECT_EQ(std::stoi(line[4]) - std::stoi(line[2]), 48) << dump;
}

// Window points on the sheet's 12-unit grid below: the pane starts 38 right of and 111 below the
// content's corner.

// Two frames drawn overlapping, the one behind picked on its edge with the select tool and brought
// to the front from the Edit menu.
TEST_F(ElementToolsRun, BringToFrontReordersTheFramesInTheSavedSheet) {
    const std::string copy = dir.path() + "/order.SHX";
    RunOnNewSheet(PaletteClick(kRectangleButton) + "drag 98 207 206 267\ndrag 146 243 254 303\n" +
                  PaletteClick(kSelectButton) + "click 122 207\nmenu Edit > Bring to Front\n" +
                  "screenshot " + OutputPath("element-tools-order.png") + " Untitled*\n" + SaveCopy(copy));
    // Front to back: the first frame drawn (the left one) is in front now.
    const std::string dump = SavedElements(copy);
    const std::vector<std::string> lefts = Matches(dump, "kind 3 [^(\n]*\\((-?[0-9]+),");
    ASSERT_EQ(lefts.size(), 2u) << dump;
    EXPECT_LT(std::stoi(lefts[0]), std::stoi(lefts[1])) << dump;
}

// A frame's corner handle dragged out grows it; dragged onto the opposite side it is refused and
// the frame stays as it was. The save in between clears the selection: the frame is picked again.
TEST_F(ElementToolsRun, ACornerHandleReshapesAndAShapeWithoutAreaIsRefused) {
    const std::string grown = dir.path() + "/grown.SHX", refused = dir.path() + "/refused.SHX";
    RunOnNewSheet(PaletteClick(kRectangleButton) + "drag 98 207 206 267\n" +
                  PaletteClick(kSelectButton) + "click 122 207\ndrag 206 267 254 315\n" + SaveCopy(grown) +
                  "click 122 207\ndrag 254 315 98 315\n" + SaveCopy(refused));
    const std::string frame = "kind 3 [^(\n]*(\\([-0-9,]+\\)-\\([-0-9,]+\\))";
    EXPECT_EQ(Matches(SavedElements(grown), frame), std::vector<std::string>{"(60,96)-(216,204)"});
    EXPECT_EQ(Matches(SavedElements(refused), frame), std::vector<std::string>{"(60,96)-(216,204)"});
}

#endif

}  // namespace
}  // namespace plexa::test
