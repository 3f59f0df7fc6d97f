// What the pointer shows in the running editor, as the window system shows it (the application's
// cursor over every window while it has one, else the window's own): the busy cursor of a load
// goes when the load is over, a drawing tool's crosshair shows over its sheet, and a file panel
// comes up under the arrow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

TEST(PointerCursorRun, TheWindowsOwnCursorShowsOnceTheWorkIsOver) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string sheet = run.dir().file("RC.SHX");
    std::filesystem::copy_file(SourcePath("tools/tests/fixtures/amp/RC.SHX"), sheet);
    const ScriptedRunResult result = run.Run(
        "wait-window RC\n"
        "wait-drawn RC\n"
        "# the sheet was read under the busy cursor; now the select tool's arrow\n"
        "log-shown-cursor RC\n"
        "click 18 223\n"  // the wire tool
        "log-shown-cursor RC\n"
        "panel-cancel\n"
        "menu File > Open...\n"
        "log-panel-cursor\n"
        "log-shown-cursor RC\n"
        "quit\n",
        {sheet});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    EXPECT_EQ(result.Lines("shown-cursor "),
              (std::vector<std::string>{"shown-cursor arrow", "shown-cursor crosshair", "shown-cursor crosshair"}));
    EXPECT_EQ(result.Lines("panel-cursor "), std::vector<std::string>{"panel-cursor arrow"});
}

#endif

}  // namespace
}  // namespace plexa::test
