// Saving a sheet in the running editor: the text being typed when File > Save is chosen goes into
// the file, a save (of a copy too) clears the selection, and the sheet rank typed on the Naming
// tab of the sheet settings is the rank of the file's header, which the tab shows again when the
// file is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/sheetfile.h"
#include "files/tests/sheetcontents_testing.h"
#include "model/sheetdump.h"
#include "model/symbols.h"
#include "tests/support/graphics_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

using SheetSaveRun = SheetContentsTest;

// The sheet settings of the front sheet (titled `title`) opened, on the Naming tab, its rank
// field's number replaced by `rank` when one is given, and confirmed.
std::string NamingTab(const std::string& title, const std::string& rank) {
    std::string script = "menu Edit > Sheet Settings...\nwait-window " + title + " Settings\nwait-drawn " + title +
                         " Settings\nclick 342 19\n";
    if (!rank.empty()) script += "click 261 147 double\ntype " + rank + "\n";
    return script + "button OK\nwait-no-window " + title + " Settings\n";
}

uint16_t FileRank(const std::string& path) {
    FileSpec spec{};
    uint16_t rank = 0;
    EXPECT_EQ(FileSpecFromURL(path, &spec, false, nullptr), 0) << path;
    EXPECT_EQ(ReadSheetFileRank(&spec, &rank), 0) << path;
    return rank;
}

// "hello" typed with the text tool and saved at once: the file holds it and the window is no
// longer marked changed, so closing it asks nothing. Rank 7 typed and saved is the header's; a
// copy of the file opened shows 7 on the tab, so confirming the tab unchanged keeps it.
TEST_F(SheetSaveRun, TheTextBeingTypedAndTheSheetRankAreSaved) {
    const std::string at = WriteSheetAtScale("Typed.SHX", 100);
    const std::string copy = dir.path() + "/Again.SHX";
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Typed\nwait-drawn Typed\n"
        "key t\nclick 238 238\ntype hello\n"
        "log-title Typed\nkey Ctrl+S\nlog-title Typed\n" +
        NamingTab("Typed", "7") +
        "key Ctrl+S\n"
        "panel " + copy + "\nmenu File > Save a Copy...\n"
        "panel " + copy + "\nmenu File > Open...\nwait-window Again\nwait-drawn Again\n" +
        NamingTab("Again", "") +
        "key Ctrl+S\nlog-title Again\n"
        "close Again\nwait-no-window Again\nclose Typed\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    EXPECT_EQ(result.Lines("title "), (std::vector<std::string>{"title Typed*", "title Typed", "title Again"}));
    SheetRecord* saved = Load(at);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(DumpSheet(saved, kDumpFrames), "frames 1\n  F1 at (205,206) flags 0x0020 lines 1 \"hello\"\n");
    EXPECT_EQ(FileRank(at), 7);
    EXPECT_EQ(FileRank(copy), 7);
}

// A gate selected and saved: the file holds it unselected, and the window no longer shows the
// highlight nor offers Edit > Clear. Selected again and saved as a copy, the same holds for the
// copy and the window.
TEST_F(SheetSaveRun, ASaveClearsTheSelection) {
    AddGate(P(200, 200));
    const std::string at = WriteSheetAtScale("Picked.SHX", 100);
    const std::string copy = dir.path() + "/PickedCopy.SHX";
    const std::string shots[] = {OutputPath("save-selected.png"), OutputPath("save-saved.png"),
                                 OutputPath("save-copy-selected.png"), OutputPath("save-copy-saved.png")};
    const std::string select = "menu Edit > Select All\nkey Right\nlog-menu Edit\n";
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Picked\nwait-drawn Picked\n" + select + "screenshot " + shots[0] + " Picked\n"
        "key Ctrl+S\nlog-menu Edit\nscreenshot " + shots[1] + " Picked\n" + select +
        "screenshot " + shots[2] + " Picked\n"
        "panel " + copy + "\nmenu File > Save a Copy...\nlog-menu Edit\nscreenshot " + shots[3] + " Picked\n"
        "close Picked\nbutton Don't Save\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    EXPECT_EQ(result.Lines("  Clear\t"), (std::vector<std::string>{"  Clear\tenabled", "  Clear\tdisabled",
                                                                    "  Clear\tenabled", "  Clear\tdisabled"}));
    // Moved one unit right before each save; selected in neither file.
    for (const auto& [file, dump] : {std::pair{at, "symbols 1\n  #1 serial 40 at (201,200) flags 0x00080000 map 0\n"},
                                     std::pair{copy, "symbols 1\n  #1 serial 40 at (202,200) flags 0x00080000 map 0\n"}}) {
        SheetRecord* saved = Load(file);
        ASSERT_NE(saved, nullptr) << file;
        EXPECT_EQ(DumpSheet(saved, kDumpSymbols), dump) << file;
    }
    // The highlight's pixels around the gate in the window.
    const auto highlighted = [](const std::string& picture) {
        return CountPicturePixels(
            picture, [](uint32_t r, uint32_t g, uint32_t b) { return r < 200 && g > 180 && b > 200; }, 200, 200, 340,
            320);
    };
    EXPECT_GT(highlighted(shots[0]), 100);
    EXPECT_EQ(highlighted(shots[1]), 0);
    EXPECT_GT(highlighted(shots[2]), 100);
    EXPECT_EQ(highlighted(shots[3]), 0);
}

#endif

}  // namespace
}  // namespace plexa::test
