// The symbol editor's window in the running program: a library item opened from its library's
// window by a double click, drawn, closed back into the library, and the library saved and listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/filesymbols.h"
#include "files/sheetfile.h"
#include "foundation/memory.h"
#include "library/lib_tool.h"
#include "model/libitemdump.h"
#include "tests/support/graphics_testing.h"
#include "symboleditor/tests/libeditor_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

class SymWindowRun : public LibEditorTest {
protected:
    static std::string List(const std::string& path) {
        const char* argv[] = {"lib-tool", "list", "-l", path.c_str()};
        std::string out, err;
        EXPECT_EQ(RunLibTool(4, argv, &out, &err), 0) << err;
        return out;
    }
};

TEST_F(SymWindowRun, ALibraryItemOpensInItsWindowAndClosesBackIntoTheLibrary) {
    Library("Parts.LBX", {{"Gate"}, {"Latch"}});
    const std::string path = dir_.file("Parts.LBX");
    const std::string before = List(path);
    const std::string picture = OutputPath("symwindow-program.png");
    std::remove(picture.c_str());
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Parts\n"
        "wait-drawn Parts\n"
        "click 52 9 double\n"
        "wait-window Parts : Gate\n"
        "wait-drawn Parts : Gate\n"
        "screenshot " + picture + " Parts : Gate\n"
        "log-windows\n"
        "close Parts : Gate\n"
        "wait-no-window Parts : Gate\n"
        "key Ctrl+S\n"
        "close Parts\n",
        {path});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    const std::vector<std::string> windows = result.Lines("windows:");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].rfind("windows: Parts : Gate | Parts", 0), 0u) << windows[0];
    std::string bytes;
    EXPECT_TRUE(ReadFile(picture, bytes) && bytes.size() > 1000);
    // Nothing was edited: the library lists as it did.
    EXPECT_EQ(List(path), before);
}

TEST_F(SymWindowRun, ASheetsNewFileSymbolGetsItsPortsAsPinsAndIsSavedWithTheSheet) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string sheet = run.dir().file("RC.SHX");
    std::filesystem::copy_file(SourcePath("tools/tests/fixtures/amp/RC.SHX"), sheet);
    const std::string picture = OutputPath("symwindow-file-symbol.png");
    std::remove(picture.c_str());
    const ScriptedRunResult result = run.Run(
        "wait-window RC\n"
        "wait-drawn RC\n"
        "menu Edit > Sheet Symbols > New...\n"
        "button OK\n"
        "wait-window RC : RC\n"
        "wait-drawn RC : RC\n"
        "screenshot " + picture + " RC : RC\n"
        "close RC : RC\n"
        "wait-no-window RC : RC\n"
        "key Ctrl+S\n"
        "close RC\n",
        {sheet});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    std::string bytes;
    EXPECT_TRUE(ReadFile(picture, bytes) && bytes.size() > 1000);

    // The saved sheet holds the file symbol: a box with a pin for each of the sheet's ports.
    FileSymbolList* list = CreateFileSymbolList();
    const FileSpec spec = SpecOf(sheet);
    ASSERT_EQ(ReadSheetFileBlockAlone(&spec, kSheetFileSymbolsBlock,
                                      [](StreamRecord* stream, bool, void* data) {
                                          return ReadFileSymbols(stream, static_cast<FileSymbolList*>(data), true);
                                      },
                                      list),
              0);
    ASSERT_EQ(CountFileSymbols(list), 1);
    auto* entry = static_cast<FileSymbolEntry*>(LLFirst(list));
    LibraryItem* item = nullptr;
    ASSERT_EQ(InflateLibraryItem(entry->item, &item, true), 0);
    const std::string dump = DumpLibraryItem(item);
    DestroyLibraryItem(item);
    DestroyFileSymbolList(list);
    EXPECT_NE(dump.find("name \"RC\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("  pin 0 \"IN\" type 0x01\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("section \"A\" symbol 0 pins 1 set0 \"1\""), std::string::npos) << dump;
}

// Edit > Sheet Symbols > New... asks the new file symbol's name: Cancel makes none; an emptied
// name leaves OK off (Return does nothing); a long name is cut to 63 bytes as it is typed and
// names the editor. With the editor open, sheet settings made the default text styles restyle
// the editor's pin texts (symwindow-name-dialog.png, -typed.png, symwindow-styles-before.png,
// -after.png).
TEST_F(SymWindowRun, ANewFileSymbolIsNamedInItsDialogAndItsTextsFollowTheDefaultStyles) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string sheet = run.dir().file("RC.SHX");
    std::filesystem::copy_file(SourcePath("tools/tests/fixtures/amp/RC.SHX"), sheet);
    const std::string dialog = OutputPath("symwindow-name-dialog.png"), typed = OutputPath("symwindow-name-typed.png"),
                      before = OutputPath("symwindow-styles-before.png"), after = OutputPath("symwindow-styles-after.png");
    const std::string name = "Filter stage with a rather long name that goes on past the limit!";
    ASSERT_GT(name.size(), 63u);
    const std::string editor = "RC : " + name.substr(0, 63);
    const ScriptedRunResult result = run.Run(
        "wait-window RC\nwait-drawn RC\n"
        "menu Edit > Sheet Symbols > New...\n"
        "wait-window New Sheet Symbol\nwait-drawn New Sheet Symbol\n"
        "screenshot " + dialog + " New Sheet Symbol\n"
        "button Cancel\nwait-no-window New Sheet Symbol\nlog-windows\n"
        "menu Edit > Sheet Symbols > New...\n"
        "wait-window New Sheet Symbol\n"
        "key Backspace\nkey Return\nlog-windows\n"
        "type " + name + "\n"
        "screenshot " + typed + " New Sheet Symbol\n"
        "button OK\nwait-window " + editor + "\nwait-drawn " + editor + "\n"
        "menu Window > RC\nscreenshot " + before + " " + editor + "\n"
        // The pin numbers' and pin names' rows of the text styles at 24 points, made the defaults.
        "menu Edit > Sheet Settings...\nwait-window RC Settings\nwait-drawn RC Settings\n"
        "click 108 19\nclick 345 123\ntype 24\nkey Return\ntype 24\nkey Return\n"
        "click 20 417\nbutton OK\nwait-no-window RC Settings\n"
        "screenshot " + after + " " + editor + "\n"
        "close " + editor + "\nwait-no-window " + editor + "\n"
        "close RC\nbutton Don't Save\n",
        {sheet});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    EXPECT_EQ(result.Lines("windows:"),
              (std::vector<std::string>{"windows: RC", "windows: New Sheet Symbol | RC"}));
    // Bigger pin texts: more of the drawing is in the pins' green (the pin's name) and dark (its
    // number).
    const auto drawn = [](const std::string& picture) {
        return CountPicturePixels(
            picture,
            [](uint32_t r, uint32_t g, uint32_t b) { return std::max({r, g, b}) < 100 || (g > r + 50 && g > b + 50); },
            180, 92, 565, 510);
    };
    EXPECT_GT(drawn(after), drawn(before) + 100);
}

#endif

}  // namespace
}  // namespace plexa::test
