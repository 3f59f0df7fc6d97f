// The ECO commands in the running editor. A log window that a design-rule problem left up does not
// stand in the way of the next command's questions: back-annotation from an ECO file with the
// preview asked for shows its preview, which is answered before a designator changes. The log
// window carries the menu bar, and File > Save a Copy... writes the log it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "design/ecostate.h"
#include "files/tests/sheetcontents_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

namespace fs = std::filesystem;

using ECORun = SheetContentsTest;

// The designators of an ECO file, sorted as the file's dump lists them.
std::string Designators(const std::string& path) {
    DesignStateRecord state;
    EXPECT_EQ(InitDesignState(&state, 0), 0);
    EXPECT_EQ(ReadDesignStateFile(path.c_str(), &state, false), 0) << path;
    std::vector<std::string> designators;
    for (size_t i = 0; i < state.designators.size(); ++i) {
        char text[kStringSpecBufferSize];
        GetECOCompRefDes(&state, int32_t(i), text);
        designators.push_back(text);
    }
    EmptyDesignState(&state);
    std::sort(designators.begin(), designators.end());
    std::string out;
    for (const std::string& d : designators) out += d + " ";
    return out;
}

// Points of the sheet window, whose top bar opens expanded: the library pane's item list and the
// library part tool.
const std::string kItemList = "470 29", kPartTool = "18 188";

// The fixture project: its ECO file is written; a WAS-IS list renames R2 to R8; a resistor placed
// without a designator makes the next export fail its design-rule check, which leaves its log up,
// with the menu bar; the resistor is taken back, and back-annotation from the first ECO file, with
// its preview asked for, shows the preview in place of the log left up. The preview's log is saved
// through the File menu, and Continue carries R2 back, as a last export shows.
TEST_F(ECORun, ALogLeftUpDoesNotSkipTheNextCommandsPreview) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture("tools/tests/fixtures/amp");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteFile(folder + "/SWAP.TXT", "WAS\tIS\r\nR2\tR8\r\n"));
    const std::string out = folder + "/OUT.ECO", bad = folder + "/BAD.ECO", last = folder + "/LAST.ECO";
    const std::string savedLog = folder + "/PREVIEW.LOG";
    const std::string problemsShot = OutputPath("eco-log-export-problems.png");
    const std::string previewShot = OutputPath("eco-log-preview.png");
    const ScriptedRunResult result = run.Run(
        "wait-window ROOT\n"
        "wait-drawn ROOT\n"
        "panel " + out + "\n"
        "menu-in ROOT | File > Export > ECO...\n"
        "panel " + folder + "/SWAP.TXT\n"
        "menu-in ROOT | Tools > Back-Annotate...\n"
        "click " + kItemList + "\n"
        "type Res\n"
        "click " + kPartTool + "\n"
        "click 300 400\n"
        "panel " + bad + "\n"
        "menu-in ROOT | File > Export > ECO...\n"
        "wait-window BAD.ECO.LOG\n"
        "wait-drawn BAD.ECO.LOG\n"
        "log-windows\n"
        "log-menubar BAD.ECO.LOG\n"
        "screenshot " + problemsShot + " BAD.ECO.LOG\n"
        "menu-in ROOT | Edit > Undo Creation\n"
        "panel " + out + "\n"
        "menu-in ROOT | Tools > Back-Annotate...\n"
        "wait-window Back-Annotate\n"
        "button Preview annotation changes\n"
        "button Continue\n"
        "wait-window OUT.ECO.LOG\n"
        "wait-drawn OUT.ECO.LOG\n"
        "log-windows\n"
        "log-owners\n"
        "screenshot " + previewShot + " OUT.ECO.LOG\n"
        "panel " + savedLog + "\n"
        "menu File > Save a Copy...\n"
        "button Continue\n"
        "wait-no-window OUT.ECO.LOG\n"
        "panel " + last + "\n"
        "menu-in ROOT | File > Export > ECO...\n"
        "log-windows\n"
        "quit\n"
        "button Don't Save\n",
        {folder + "/amp.PRX", folder + "/ROOT.SHX"}, folder);
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The export with the problem wrote nothing and showed its log; the preview came up in its
    // place and took the input of the sheet it came from.
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(result.Lines("windows:"), (std::vector<std::string>{"windows: BAD.ECO.LOG | ROOT | amp",
                                                                  "windows: OUT.ECO.LOG | ROOT | amp",
                                                                  "windows: ROOT | amp"}));
    EXPECT_EQ(result.Lines("menubar:"), std::vector<std::string>{"menubar: Plexa File Edit Text View Tools Window"});
    EXPECT_EQ(result.Lines("owner OUT.ECO.LOG"), std::vector<std::string>{"owner OUT.ECO.LOG: ROOT, modal"});
    std::string text;
    ASSERT_TRUE(ReadFile(savedLog, text));
    EXPECT_EQ(text,
              "The ECO file indicates the following differences:\n\n"
              "Annotation Changes:\n"
              "    R8                  -->  R2\n\n");
    EXPECT_TRUE(fs::exists(problemsShot));
    EXPECT_TRUE(fs::exists(previewShot));
    EXPECT_EQ(Designators(out), "C1 C2 R1 R2 R3 R4 V1 ");
    EXPECT_EQ(Designators(last), Designators(out));
}

#endif

}  // namespace
}  // namespace plexa::test
