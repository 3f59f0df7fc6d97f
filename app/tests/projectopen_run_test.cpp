// Projects and the sheets open with them, in the running editor: a project whose hierarchy has a
// problem lists it in its log as it opens (the check on opening is on by default); a sheet open
// before the project's tree holds it takes its context when the tree is made again (here by
// renaming the missing top-level sheet to it); Show Parent on a child's row selects its symbol on
// the parent; the settings' Attributes tab edits the project's attributes. With the simulator
// linked, a sheet opened again keeps its voltage labels, and opening a project asks the simulator
// for its analyses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "design/tests/fake_simora.h"
#include "files/sheetfile.h"
#include "files/tests/sheetcontents_testing.h"
#include "foundation/ll.h"
#include "foundation/types.h"
#include "model/signals.h"
#include "model/texts.h"
#include "tests/support/graphics_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

namespace fs = std::filesystem;

constexpr const char* kAmp = "tools/tests/fixtures/amp";

// amp.PRX names ROOT.SHX as its top-level sheet; here that file is called Main.SHX, and Main.SHX
// is opened with the project. The project window's rows lie below its header: the top-level row
// at 47 (its branch's triangle at 10), its first child at 66.
TEST(ProjectOpenRun, ASheetTakesItsContextWhenTheTreeMadeAgainHoldsIt) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture(kAmp);
    ASSERT_FALSE(folder.empty());
    fs::rename(folder + "/ROOT.SHX", folder + "/Main.SHX");
    const std::string attributes = OutputPath("project-settings-attributes.png");
    std::remove(attributes.c_str());
    const ScriptedRunResult result = run.Run(
        "wait-window Main\nwait-drawn Main\nlog-windows\n"
        "menu Window > amp\nwait-drawn amp\nlog-menu Window\n"
        // The missing top-level sheet renamed to the open one.
        "popup 0\nclick 60 47 right\n"
        "wait-window Rename Sheet\nwait-drawn Rename Sheet\n"
        "panel " + folder + "/Main.SHX\nbutton Select...\nbutton OK\nwait-no-window Rename Sheet\n"
        "log-menu Window\n"
        // Show Parent from the popup of the first child's row.
        "click 10 47\npopup 3\nclick 80 66 right\nwait-drawn Main\nlog-menu Edit\n"
        "menu Edit > Project Settings...\nwait-window amp Settings\nwait-drawn amp Settings\n"
        "click 275 17\nwait-drawn amp Settings\n"
        "screenshot " + attributes + " amp Settings\n"
        // The empty row below the project's two attributes.
        "click 110 99\ntype Client\nkey Tab\ntype Lab 4\n"
        "button OK\nwait-no-window amp Settings\n"
        "quit\n",
        {folder + "/amp.PRX", folder + "/Main.SHX"});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The check run as the project opened found the top-level sheet missing: its log is up.
    EXPECT_EQ(result.Lines("windows:"), (std::vector<std::string>{"windows: Main | amp.PRX Messages | amp"}));
    // In the Window menu the sheet stands on its own before the rename and under its project
    // after it.
    EXPECT_EQ(result.Lines("  Main"), (std::vector<std::string>{"  Main\tenabled"}));
    EXPECT_EQ(result.Lines("    Main"), (std::vector<std::string>{"    Main\tenabled"}));
    // The parent came forward with the child's symbol selected, in the project.
    EXPECT_EQ(result.Lines("  Copy"), (std::vector<std::string>{"  Copy\tenabled"}));
    EXPECT_EQ(result.Lines("  Project Settings"), (std::vector<std::string>{"  Project Settings...\tenabled"}));
    EXPECT_TRUE(fs::exists(attributes));
    std::string project;
    ASSERT_TRUE(ReadFile(folder + "/amp.PRX", project));
    EXPECT_NE(project.find("Client"), std::string::npos);
    EXPECT_NE(project.find("Lab 4"), std::string::npos);
}

using SimulatorOpenRun = SheetContentsTest;

// The fixture's root sheet with a voltage label of its first signal, opened alone, and the link
// started from Tools > Simora Setup... with a simulator that listens.
TEST_F(SimulatorOpenRun, VoltageLabelsStayWhenTheSheetIsOpenedAgainAndAProjectAsksForItsAnalyses) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture(kAmp);
    ASSERT_FALSE(folder.empty());
    SheetRecord* root = Load(folder + "/ROOT.SHX");
    ASSERT_NE(root, nullptr);
    auto* signal = static_cast<SignalHandle>(LLFirst(root->signalList));
    ASSERT_NE(signal, nullptr);
    // The root has no wires: the label stands on its own in the empty middle of the sheet.
    TextRecord* label = CreateDrawingText(root, kTextKindSignal, kTextFlagBoxed, Point{220, 200}, "?");
    ASSERT_NE(label, nullptr);
    label->owner = SignalOwnerWord(signal);
    const FileSpec rootFile = SheetSpecAt(folder + "/ROOT.SHX");
    ASSERT_EQ(WriteSheetFile(root, &rootFile), 0);

    FakeSimora peer;
    ASSERT_TRUE(peer.Listen());
    const std::string hidden = OutputPath("simulator-labels-hidden.png"),
                      redrawn = OutputPath("simulator-labels-hidden-redrawn.png"),
                      shown = OutputPath("simulator-labels-shown.png"),
                      again = OutputPath("simulator-labels-opened-again.png");
    const ScriptedRunResult result = run.Run(
        "wait-window ROOT\nwait-drawn ROOT\n"
        "menu Tools > Simora Setup...\nwait-window Simora Interface\n"
        "click 205 210 double\ntype " + std::to_string(peer.port()) + "\n"
        "button Start\nbutton Done\nwait-no-window Simora Interface\nwait-drawn ROOT\n"
        "screenshot " + hidden + " ROOT\n"
        "menu View > Redraw Window\nwait-drawn ROOT\nscreenshot " + redrawn + " ROOT\n"
        "click 55 128\nwait-drawn ROOT\n"  // Show Voltage Labels, below the expanded top bar
        "screenshot " + shown + " ROOT\n"
        "panel " + folder + "/ROOT.SHX\nmenu File > Open...\nwait-drawn ROOT\n"
        "screenshot " + again + " ROOT\n"
        "panel " + folder + "/amp.PRX\nmenu File > Open...\nwait-window amp\n"
        "close ROOT\nbutton Don't Save\nwait-no-window ROOT\nclose amp\n",
        {folder + "/ROOT.SHX"});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    // The sheet made room for the simulator's bar as the link came up: a full redraw shows the
    // same. The labels show on the sheet (below the tool bars) once switched on, and still after
    // the sheet was opened again.
    EXPECT_EQ(DifferingPicturePixels(hidden, redrawn).count, 0);
    EXPECT_GT(DifferingPicturePixels(redrawn, shown, 0, 100).count, 0);
    EXPECT_EQ(DifferingPicturePixels(shown, again).count, 0);
    // Once when the link started, once when the project opened.
    const auto asked = [&peer] {
        const std::vector<PeerFrame> frames = peer.frames();
        return std::count_if(frames.begin(), frames.end(), [](const PeerFrame& f) { return f.type == FourCC("AllA"); });
    };
    for (int wait = 0; wait < 100 && asked() < 2; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(asked(), 2);
}

#endif

}  // namespace
}  // namespace plexa::test
