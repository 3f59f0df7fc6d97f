// Every enabled command acts: the running editor walks the menus of each window kind from a small
// fixture (tests/support/command_table.h), choosing each enabled item and pressing each key the
// menus show, and a person sees something change: a window or dialog, the view, the menus, the
// clipboard or a file. The tables name what each command changes; a command that changes nothing
// where its rule enables it is a fault, unless its case names the known gap.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/tests/sheetcontents_testing.h"
#include "model/elements.h"
#include "model/symbols.h"
#include "tests/support/command_table.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

class CommandTableRun : public SheetContentsTest {
protected:
    // The project amp in the run's folder "docs": its sheet ROOT (three parts, two sheet symbols
    // of the child RC, a text) with the parts marked as taken from the library "Basic Parts" and
    // two overlapping rectangles filled red and blue, in a window at 100 %; the folder's path.
    std::string WriteAmp(ScriptedRun& run) {
        const std::string docs = run.dir().file("docs");
        std::filesystem::create_directory(docs);
        for (const char* name : {"amp.PRX", "ROOT.SHX", "RC.SHX"})
            std::filesystem::copy_file(SourcePath(std::string("tools/tests/fixtures/amp/") + name),
                                       docs + "/" + name);
        SheetRecord* root = Load(docs + "/ROOT.SHX");
        EXPECT_NE(root, nullptr);
        if (!root) return docs;
        for (uint32_t serial : {1u, 2u, 3u})
            if (SymbolRecord* part = RetrieveSerializedSymbol(root->symbolList, serial))
                part->libraryName = OverlayStringBlock(root->stringBlock, "Basic Parts", -1, nullptr);
        for (const auto& [at, color] : {std::pair<int16_t, uint32_t>{470, 0xCC3333}, {520, 0x3333CC}}) {
            ElementParamRecord param{};
            param.kind = kElementRect;
            param.filled = 1;
            param.penWidth = 1;
            param.point1 = P(at, int16_t(at - 50));
            param.point2 = P(int16_t(at + 100), int16_t(at + 50));
            param.fillColor = color;
            param.flags = 0x400;  // the fill colour given
            LLPush(root->elementList, BuildElement(&param));
        }
        const FileSpec to = SheetSpecAt(docs + "/ROOT.SHX");
        EXPECT_EQ(WriteSheetFile(root, &to), 0);
        SheetWindowState state{};
        state.position = {40, 20, 640, 900};
        state.scale = 100;
        EXPECT_EQ(WriteSheetWindowState(&to, nullptr, &state), 0);
        return docs;
    }

    // A window kind over the fixture's folder: its files watched, printing into it, the run ended
    // with Quit, which asks nothing: the fixture's changes were dropped as its window closed.
    static CommandKind Kind(const std::string& name, const std::string& docs) {
        CommandKind kind;
        kind.name = name;
        kind.folder = docs;
        kind.pdf = docs + "/print.pdf";
        kind.ending = "Plexa > Quit Plexa";
        return kind;
    }
};

// Clicks in ROOT's window (its tool bar folded, at 100 %): a part, a sheet symbol, the text, the
// rectangles where the other does not cover them.
constexpr const char* kClickPart = "click 113 145\n";
constexpr const char* kClickSheetSymbol = "click 220 360\n";
constexpr const char* kClickText = "click 218 430\n";
constexpr const char* kClickRed = "click 530 478\n";
constexpr const char* kClickBlue = "click 630 578\n";

// The essentials' library "Basic Parts" of the build the program belongs to.
std::string ShippedLibrary() {
    const std::string program = PLEXA_PROGRAM;
    return program.substr(0, program.rfind('/', program.rfind('/') - 1)) +
           "/resources/Essentials/Plexa/Libraries/Basic Parts.LBX";
}

std::vector<CommandCase> Join(std::vector<CommandCase> cases, const std::vector<CommandCase>& more) {
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// The commands that every window offers alike, each acting on its own: the application menu,
// File > New and Open, the recent files. `front` brings the fixture's window to the front again.
std::vector<CommandCase> CommonCases(const std::string& front) {
    return {
        {"Plexa > About Plexa", "", kSeenWindows, ""},
        {"Plexa > Preferences…", "Ctrl+,", kSeenWindows, ""},
        {"File > New > Schematic Sheet", "Ctrl+N", kSeenWindows,
         "close Untitled*\nanswer-if Don't Save\nwait-no-window Untitled*\n" + front},
        {"File > New > Project...", "", kSeenPanel, ""},
        {"File > New > Library...", "", kSeenPanel, ""},
        {"File > Open...", "Ctrl+O", kSeenPanel, ""},
        {"File > Open Recent > Clear History...", "", kSeenWindows, ""},
    };
}

// The Text menu and the scales of the View menu of a sheet or a symbol editor, with nothing
// selected: a style choice sets the document's style (the menus' marks show it), each from
// another style than the one it sets; each scale from another one than it sets, every case ending
// at 100 %, where the fixture's window starts (its window keeps its view for the next opening).
std::vector<CommandCase> TextAndScaleCases() {
    return {
        {"Text > Font > DejaVu Sans Mono", "", kSeenMenus, "", nullptr, nullptr, "Text > Font > "},
        {"Text > Size > 7 point", "", kSeenMenus, ""},
        {"Text > Size > 8 point", "", kSeenMenus, ""},
        {"Text > Size > 9 point", "", kSeenMenus, ""},
        {"Text > Size > 10 point", "", kSeenMenus, ""},
        {"Text > Size > 12 point", "", kSeenMenus, ""},
        {"Text > Size > 14 point", "", kSeenMenus, ""},
        {"Text > Size > 18 point", "", kSeenMenus, ""},
        {"Text > Size > 24 point", "", kSeenMenus, ""},
        {"Text > Size > 36 point", "", kSeenMenus, ""},
        {"Text > Size > Other size...", "", kSeenWindows, ""},
        {"Text > Style > Bold", "", kSeenMenus, ""},
        {"Text > Style > Italic", "", kSeenMenus, ""},
        {"Text > Style > Plain", "", kSeenMenus, ""},
        {"Text > Default Font", "", kSeenMenus, ""},
        {"Text > Hide/Show Text...", "", kSeenWindows, ""},
        {"View > Zoom In", "Ctrl+]", kSeenPixels, ""},
        {"View > Scale to Fit", "Ctrl+0", kSeenPixels, "menu View > Zoom In\n"},
        {"View > Normal Size", "Ctrl+1", kSeenPixels, "menu View > Zoom In\n"},
        {"View > Zoom Out", "Ctrl+[", kSeenPixels, "menu View > Normal Size\n"},
        {"View > Zoom Percent...", "Ctrl+2", kSeenWindows, ""},
        {"View > Redraw Window", "Ctrl+R", kSeenDrawn, ""},
    };
}

// Copy, Cut, Clear and Duplicate over a selection, which the fixture's reopening brings back;
// what Copy shows and how its clipboard is taken before its key.
std::vector<CommandCase> SelectionEditCases(uint32_t copySeen, const std::string& copyRestore) {
    return {
        {"Edit > Copy", "Ctrl+C", copySeen, copyRestore},
        {"Edit > Cut", "Ctrl+X", kSeenPixels, "{reopen}"},
        {"Edit > Clear", "", kSeenPixels, "{reopen}"},
        {"Edit > Duplicate", "Ctrl+D", kSeenPixels, "{reopen}"},
    };
}

// Between the choice and the key the sheet RC's clip takes the clipboard.
const std::string kCopyFromRC = "menu Window > RC\nmenu Edit > Select All\nmenu Edit > Copy\n{reopen}";

// The Tools menu's commands of the standard menu bar that every window of it offers.
const CommandCase kSimulatorSetup = {"Tools > Simora Setup...", "Ctrl+3", kSeenWindows, ""};

// The Tools menu's commands over the project of a sheet or of the project window, after Find.
std::vector<CommandCase> ProjectToolCases() {
    return {
        {"Tools > Annotate...", "Ctrl+T", kSeenWindows, ""},
        {"Tools > Back-Annotate...", "", kSeenPanel, ""},
        {"Tools > Update Signal Names...", "", kSeenWindows, ""},
        {"Tools > Update Parts...", "Ctrl+U", kSeenWindows, ""},
        // The lists come back as they were: nothing changed on the disk.
        {"Tools > Re-search for Libraries", "", kSeenNothing, ""},
        {"Tools > Check Project", "Ctrl+K", kSeenWindows, ""},
        kSimulatorSetup,
    };
}

// The sheet ROOT of the project amp, opened from the project window, which stays open behind it.
TEST_F(CommandTableRun, TheSheetWindowsCommandsAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    CommandKind kind = Kind("sheet", docs);
    kind.open = "menu Window > amp\nclick 60 44\nmenu File > Open Selection\nwait-window ROOT\nwait-drawn ROOT\n";
    kind.prologue = "wait-window amp\nwait-drawn amp\n" + kind.open + "screenshot " +
                    OutputPath("command-table-sheet.png") + " ROOT\n";
    kind.close = "close ROOT\nanswer-if Don't Save\nwait-no-window ROOT\n";
    const std::string front = "menu Window > ROOT\n";
    const std::string closeFind = "close Find and Change\nwait-no-window Find and Change\n";
    const std::vector<CommandCase> plain = Join(Join(Join(CommonCases(front), {
        {"File > Open Recent > amp", "", kSeenWindows, front, nullptr, nullptr, "File > Open Recent > "},
        {"File > Close", "Ctrl+W", kSeenWindows, "{open}"},
        {"File > Save a Copy...", "", kSeenPanel, ""},
        {"File > Export > ECO...", "", kSeenPanel, ""},
        {"File > Export > DXF...", "", kSeenPanel, ""},
        {"File > Export > Orvix Boardix Parts List", "", kSeenWindows, "", nullptr, nullptr, "File > Export > "},
        {"File > Page Setup...", "", kSeenPanel, ""},
        {"File > Print...", "Ctrl+P", kSeenFiles, ""},
        // The clipboard holds nothing of the program's: Paste only notes that.
        {"Edit > Paste", "Ctrl+V", kSeenNothing, ""},
        {"Edit > Select All", "Ctrl+A", kSeenPixels, "click 700 600\n"},
        // The new sheet symbol's name is asked first; the question is dismissed.
        {"Edit > Sheet Symbols > New...", "", kSeenWindows, ""},
        {"Edit > Sheet Settings...", "", kSeenWindows, ""},
        {"Edit > Project Settings...", "", kSeenWindows, ""},
    }), Join(TextAndScaleCases(), {
        // The fixture has no graphics that may be hidden; the item's text tells.
        {"View > Hide Graphics", "", kSeenMenus, "menu View > Show Graphics\n"},
        {"View > Show Grid", "", kSeenPixels, "menu View > Hide Grid\n"},
        {"View > Show rulers", "", kSeenPixels, "menu View > Hide rulers\n"},
        // A sheet of one page has no break to show; the item's text tells.
        {"View > Show page breaks", "", kSeenMenus, "menu View > Hide page breaks\n"},
        {"Tools > Find...", "Ctrl+F", kSeenWindows, closeFind},
        {"Tools > Find Next", "Ctrl+G", kSeenWindows, closeFind},
    })), Join(ProjectToolCases(), {
        {"Window > amp", "", kSeenWindows, front},
        // The front window's own item: its window is in front already.
        {"Window > ROOT", "", kSeenNothing, ""},
    }));
    kind.states = {
        {"nothing selected", "", plain},
        {"everything selected",
         "menu Edit > Select All\n",
         // Copy first: Cut puts the same picture on the clipboard. Between the choice and the key
         // another picture goes there.
         Join(SelectionEditCases(kSeenClipboard,
                                 std::string("click 700 600\n") + kClickText + "menu Edit > Copy\n{reopen}"),
              {
                  {"Tools > Replace Parts...", "Ctrl+Shift+H", kSeenWindows, ""},
              })},
        {"the red rectangle selected, behind the blue one",
         kClickRed,
         {
             {"Edit > Bring to Front", "", kSeenPixels, "{reopen}"},
             {"Edit > Move Forward", "", kSeenPixels, "{reopen}"},
         }},
        {"the blue rectangle selected, in front of the red one",
         kClickBlue,
         {
             {"Edit > Send to Back", "", kSeenPixels, "{reopen}"},
             {"Edit > Move Back", "", kSeenPixels, "{reopen}"},
         }},
        {"the text selected",
         kClickText,
         {
             {"Text > Right Aligned", "", kSeenPixels, ""},
             {"Text > Left Aligned", "", kSeenPixels, "{reopen}"},
         }},
        {"a sheet symbol selected",
         kClickSheetSymbol,
         {
             {"File > Open Selection", "Ctrl+E", kSeenWindows, "close-if RC\nanswer-if Don't Save\nwait-no-window RC\n" + front},
         }},
        {"a part selected",
         kClickPart,
         {
             {"Edit > Edit Library Item", "Ctrl+L", kSeenWindows, ""},
         }},
        {"a part moved",
         "drag 113 145 113 245\n",
         {
             // Saved, the part goes back and is saved there again before the key.
             {"File > Save", "Ctrl+S", kSeenModified, "drag 113 245 113 145\nmenu File > Save\ndrag 113 145 113 245\n"},
             {"Edit > Undo Move", "Ctrl+Z", kSeenPixels, "{reopen}"},
         }},
    };
    WalkCommands(run, kind, {docs + "/amp.PRX"});
}

// The library Parts (a copy of the essentials' "Basic Parts") in its editor, with the sheet RC of
// the project amp open behind it.
TEST_F(CommandTableRun, TheLibraryEditorsCommandsAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    std::filesystem::copy_file(ShippedLibrary(), docs + "/Parts.LBX");
    CommandKind kind = Kind("library-editor", docs);
    const std::string front = "menu Window > Parts\nwait-drawn Parts\n";
    kind.prologue = "wait-window Parts\nwait-window RC\nwait-drawn RC\n" + front +
                    "screenshot " + OutputPath("command-table-library-editor.png") + " Parts\n";
    kind.close = "close Parts\nanswer-if Don't Save\nwait-no-window Parts\n";
    kind.open = "menu Window > RC\nmenu File > Open Recent > Parts\nwait-window Parts\n" + front;
    kind.states = {
        {"nothing selected",
         "",
         Join(CommonCases(front), {
             // The library's own item: its editor is in front already.
             {"File > Open Recent > Parts", "", kSeenNothing, ""},
             {"File > Open Recent > RC", "", kSeenWindows, front},
             {"File > Close", "Ctrl+W", kSeenWindows, "{open}"},
             {"File > Page Setup...", "", kSeenPanel, ""},
             {"File > Print...", "Ctrl+P", kSeenFiles, ""},
             {"Edit > Select All", "Ctrl+A", kSeenPixels, "{reopen}"},
             {"Library > Create New Item...", "Ctrl+K", kSeenWindows, "dismiss\n"},
             {"Library > Find...", "Ctrl+F", kSeenWindows, "dismiss\n"},
             {"Window > RC", "", kSeenWindows, front},
             {"Window > Parts", "", kSeenNothing, ""},
         })},
        {"the item Capacitor selected",
         "click 72 47\n",
         // Copied items are offered for pasting; the sheet's clip, which the library does not
         // paste, takes the clipboard before the key.
         Join({
                  {"File > Open Selection", "Ctrl+E", kSeenWindows,
                   "close-if Parts : Capacitor\nanswer-if Don't Save\nwait-no-window Parts : Capacitor\n" + front},
              },
              SelectionEditCases(kSeenMenus | kSeenClipboard, kCopyFromRC))},
    };
    WalkCommands(run, kind, {docs + "/Parts.LBX", docs + "/RC.SHX"});
}

// The library item Capacitor of the library Parts in the symbol editor, the library's editor and
// the sheet RC behind it.
TEST_F(CommandTableRun, TheSymbolEditorsCommandsAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    std::filesystem::copy_file(ShippedLibrary(), docs + "/Parts.LBX");
    CommandKind kind = Kind("symbol-editor", docs);
    const std::string title = "Parts : Capacitor";
    const std::string front = "menu Window > " + title + "\nwait-drawn " + title + "\n";
    const std::string open = "menu Window > Parts\nwait-drawn Parts\nclick 72 47 double\nwait-window " + title +
                             "\nwait-drawn " + title + "\n";
    kind.prologue = "wait-window Parts\nwait-window RC\nwait-drawn RC\n" + open + "screenshot " +
                    OutputPath("command-table-symbol-editor.png") + " " + title + "\n";
    // The editor writes its item back into the library's editor: both close, their changes dropped.
    const std::string closeLibrary = "close Parts\nanswer-if Don't Save\nwait-no-window Parts\n";
    kind.close = "close " + title + "\nanswer-if Don't Save\nwait-no-window " + title + "\n" + closeLibrary;
    kind.open = "menu Window > RC\nmenu File > Open Recent > Parts\nwait-window Parts\n" + open;
    kind.states = {
        {"nothing selected",
         "",
         Join(Join(CommonCases(front), {
             {"File > Open Recent > Parts", "", kSeenWindows, front, nullptr, nullptr, "File > Open Recent > "},
             {"File > Close", "Ctrl+W", kSeenWindows, closeLibrary + "{open}"},
             {"Edit > Paste", "Ctrl+V", kSeenNothing, ""},
             {"Edit > Select All", "Ctrl+A", kSeenPixels, "click 400 400\n"},
         }), Join(TextAndScaleCases(), {
             {"View > Hide Grid", "", kSeenPixels, "menu View > Show Grid\n"},
             {"View > Hide rulers", "", kSeenPixels, "menu View > Show rulers\n"},
             // Each size from the one before, the first from the editor's own.
             {"Grid > 1/12\"", "", kSeenPixels, ""},
             {"Grid > 1/8\"", "", kSeenPixels, ""},
             {"Grid > 1/6\"", "", kSeenPixels, ""},
             {"Grid > 1/4\"", "", kSeenPixels, ""},
             {"Grid > 1/3\"", "", kSeenPixels, ""},
             {"Grid > 1/2\"", "", kSeenPixels, ""},
             {"Grid > 1.0\"", "", kSeenPixels, ""},
             {"Grid > Other...", "", kSeenWindows, ""},
             {"Window > RC", "", kSeenWindows, front},
             {"Window > Parts", "", kSeenWindows, front},
             {"Window > Parts : Capacitor", "", kSeenNothing, ""},
         }))},
        {"everything selected",
         "menu Edit > Select All\n",
         Join(SelectionEditCases(kSeenClipboard, kCopyFromRC),
              {
                  {"Text > Right Aligned", "", kSeenPixels, ""},
                  {"Text > Left Aligned", "", kSeenPixels, "{reopen}"},
              })},
    };
    WalkCommands(run, kind, {docs + "/Parts.LBX", docs + "/RC.SHX"});
}

// The project window of amp, with the sheet RC open behind it.
TEST_F(CommandTableRun, TheProjectWindowsCommandsAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    CommandKind kind = Kind("project-window", docs);
    const std::string front = "menu Window > amp\nwait-drawn amp\n";
    kind.prologue = "wait-window amp\nwait-window RC\nwait-drawn RC\n" + front + "screenshot " +
                    OutputPath("command-table-project-window.png") + " amp\n";
    kind.close = "close amp\nanswer-if Don't Save\nwait-no-window amp\n";
    kind.open = "menu Window > RC\nmenu File > Open Recent > amp\nwait-window amp\n" + front;
    const std::string closeFind = "close-if Find and Change\nwait-no-window Find and Change\n" + front;
    kind.states = {
        {"nothing selected",
         "",
         Join(Join(CommonCases(front), {
             // The project's own item: its window is in front already.
             {"File > Open Recent > amp", "", kSeenNothing, ""},
             {"File > Open Recent > RC", "", kSeenWindows, front},
             {"File > Close", "Ctrl+W", kSeenWindows, "{open}"},
             {"File > Export > ECO...", "", kSeenPanel, ""},
             {"File > Export > Orvix Boardix Parts List", "", kSeenWindows, "", nullptr, nullptr, "File > Export > "},
             {"File > Page Setup...", "", kSeenPanel, ""},
             // A project asks which of its sheets to print.
             {"File > Print...", "Ctrl+P", kSeenWindows, ""},
             {"Edit > Select All", "Ctrl+A", kSeenPixels, "{reopen}"},
             {"Edit > Project Settings...", "", kSeenWindows, ""},
             {"Tools > Find...", "Ctrl+F", kSeenWindows, closeFind},
             // The search of the project (set by Find...) finds nothing: a beep says so.
             {"Tools > Find Next", "Ctrl+G", kSeenBeep, ""},
         }), Join(ProjectToolCases(), {
             {"Window > RC", "", kSeenWindows, front},
             {"Window > amp", "", kSeenNothing, ""},
         }))},
        {"the sheet ROOT selected",
         "click 60 44\n",
         {
             {"File > Open Selection", "Ctrl+E", kSeenWindows,
              "close-if ROOT\nanswer-if Don't Save\nwait-no-window ROOT\n" + front + "click 60 44\n"},
             {"Edit > Clear", "", kSeenPixels, "{reopen}"},
         }},
    };
    WalkCommands(run, kind, {docs + "/amp.PRX", docs + "/RC.SHX"});
}

// The message log of the project amp whose child sheet RC is missing, in front of the project's
// window.
TEST_F(CommandTableRun, TheLogWindowsCommandsAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    std::filesystem::remove(docs + "/RC.SHX");
    CommandKind kind = Kind("log-window", docs);
    const std::string title = "amp.PRX Messages";
    const std::string front = "menu Window > " + title + "\nwait-drawn " + title + "\n";
    kind.open = "menu Window > amp\nmenu Tools > Check Project\nwait-window " + title + "\nwait-drawn " + title + "\n";
    kind.prologue = "wait-window amp\nwait-drawn amp\n" + kind.open + "screenshot " +
                    OutputPath("command-table-log-window.png") + " " + title + "\n";
    kind.close = "close " + title + "\nwait-no-window " + title + "\n";
    kind.states = {{"nothing selected",
                    "",
                    Join(CommonCases(front), {
                        {"File > Open Recent > amp", "", kSeenWindows, front},
                        {"File > Close", "Ctrl+W", kSeenWindows, "{open}"},
                        {"Tools > Update Parts...", "Ctrl+U", kSeenWindows, ""},
                        {"Tools > Re-search for Libraries", "", kSeenNothing, ""},
                        // The check runs again into the same log: its list is drawn again.
                        {"Tools > Check Project", "Ctrl+K", kSeenDrawn, ""},
                        kSimulatorSetup,
                        {"Window > amp", "", kSeenWindows, front},
                        {"Window > amp.PRX Messages", "", kSeenNothing, ""},
                    })}};
    WalkCommands(run, kind, {docs + "/amp.PRX"});
}

// The search window over the sheet ROOT of the project amp: it has no menu bar, and the keys that
// the menus show reach their commands from it.
TEST_F(CommandTableRun, TheSearchWindowsKeysAct) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string docs = WriteAmp(run);
    CommandKind kind = Kind("search", docs);
    const std::string title = "Find and Change";
    const std::string find = "menu Tools > Find...\nwait-window " + title + "\nwait-drawn " + title + "\n";
    kind.open = "menu Window > amp\nclick 60 44\nmenu File > Open Selection\nwait-window ROOT\nwait-drawn ROOT\n" + find;
    kind.prologue = "wait-window amp\nwait-drawn amp\n" + kind.open + "screenshot " + OutputPath("command-table-search.png") +
                    " " + title + "\n";
    // Close in the search window closes the sheet behind it.
    kind.close = "close-if " + title + "\nwait-no-window " + title + "\nclose-if ROOT\nanswer-if Don't Save\nwait-no-window ROOT\n";
    kind.states = {{"nothing typed",
                    "",
                    {
                        {"Plexa > Preferences…", "Ctrl+,", kSeenWindows, ""},
                        {"File > New > Schematic Sheet", "Ctrl+N", kSeenWindows,
                         "close-if Untitled*\nanswer-if Don't Save\n{reopen}"},
                        {"File > Open...", "Ctrl+O", kSeenPanel, ""},
                        {"File > Close", "Ctrl+W", kSeenWindows, "{reopen}"},
                        {"File > Print...", "Ctrl+P", kSeenFiles, ""},
                        {"Edit > Paste", "Ctrl+V", kSeenNothing, ""},
                        // The key selects the text of the search window's field, which is empty.
                        {"Edit > Select All", "Ctrl+A", kSeenNothing, ""},
                        // Each from another scale than the one it sets, the last back at 100 %.
                        {"View > Zoom In", "Ctrl+]", kSeenPixels, ""},
                        {"View > Scale to Fit", "Ctrl+0", kSeenPixels, "menu-in ROOT | View > Zoom In\n"},
                        {"View > Normal Size", "Ctrl+1", kSeenPixels, ""},
                        {"View > Zoom Out", "Ctrl+[", kSeenPixels, "menu-in ROOT | View > Normal Size\n"},
                        {"View > Zoom Percent...", "Ctrl+2", kSeenWindows, ""},
                        {"View > Redraw Window", "Ctrl+R", kSeenDrawn, ""},
                        // The search window comes to the front with its first field.
                        {"Tools > Find...", "Ctrl+F", kSeenPixels, ""},
                        {"Tools > Annotate...", "Ctrl+T", kSeenWindows, ""},
                        {"Tools > Update Parts...", "Ctrl+U", kSeenWindows, ""},
                        {"Tools > Check Project", "Ctrl+K", kSeenWindows, ""},
                        kSimulatorSetup,
                    },
                    true}};
    kind.endingKey = "Ctrl+Q";
    WalkCommands(run, kind, {docs + "/amp.PRX"});
}

#endif

}  // namespace
}  // namespace plexa::test
