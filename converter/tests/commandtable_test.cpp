// Every enabled command of the converter's window acts: the running converter walks its menus
// (tests/support/command_table.h), and in its options dialog, whose window takes the input while
// the menu bar waits behind it, the keys that the Edit menu shows act on the dialog's field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/tests/v36_sheet_builder.h"
#include "tests/support/command_table.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_CONVERT_PROGRAM

TEST(CommandTableRun, TheConvertersCommandsAct) {
    ScriptedRun run(PLEXA_CONVERT_PROGRAM);
    const std::string docs = run.dir().file("docs");
    ASSERT_TRUE(std::filesystem::create_directory(docs));
    V36SheetDesc sheet;
    sheet.symbols = {{"RES", 96, 96, 1, 0x01, 5, 0, {V36Pin(0, 0, 0, 12, 1), V36Pin(0, 48, 0, 36, 2), V36Box(-6, 12, 6, 36)}}};
    ASSERT_TRUE(WriteFile(docs + "/Good.SCM", WriteV36SheetDesc(sheet)));
    const std::string window = "Plexa Document Converter";
    CommandKind kind;
    kind.name = "converter";
    kind.prologue = "wait-window " + window + "\nwait-text \"Good.SCM\": written \"Good (Plexa)/Good.PRX\"\nwait-drawn " +
                    window + "\nscreenshot " + OutputPath("command-table-converter.png") + " " + window + "\n";
    kind.folder = docs;
    const std::string options = "menu File > Options...\nwait-window Conversion Options\n";
    kind.states = {
        {"its window",
         "",
         {
             // The About box goes with a click.
             {"Plexa Document Converter > About Plexa Document Converter", "", kSeenWindows, "click 10 10\n"},
             {"Plexa Document Converter > Preferences…", "Ctrl+,", kSeenWindows, ""},
             {"File > Convert...", "Ctrl+O", kSeenPanel, ""},
             {"File > Options...", "Ctrl+I", kSeenWindows, ""},
         }},
        // The dialog opens with its first field's text selected. Select All stays off here.
        {"the options dialog",
         options,
         {
             {"Edit > Copy", "Ctrl+C", kSeenClipboard, ""},
             {"Edit > Cut", "Ctrl+X", kSeenPixels, "dismiss\n" + options},
             {"Edit > Paste", "Ctrl+V", kSeenPixels, "dismiss\n" + options},
         },
         true,
         true},
    };
    kind.close = "dismiss\n";
    kind.ending = "Plexa Document Converter > Quit Plexa Document Converter";
    WalkCommands(run, kind, {docs + "/Good.SCM"});
}

#endif

}  // namespace
}  // namespace plexa::test
