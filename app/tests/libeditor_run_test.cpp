// The library editor's Library menu in the running program: Find... and Find Again select the
// items whose names hold the text, one after the other; Create New Item... (from the menu and
// with Ctrl+K) adds an item of each kind with its option, to a library full of items and to a new
// empty one (whose folder the person adds to the library paths), and the saved files hold them;
// Return in the parts dialog's find field searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/tests/sheetcontents_testing.h"
#include "foundation/memory.h"
#include "library/tests/library_testing.h"
#include "model/libitem.h"
#include "symboleditor/tests/libeditor_testing.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

// One line an item of the library, in the item map's order: its name, its kind and what the
// new-item dialog's option gave its symbol (a wire symbol's local scope, a port's type).
std::vector<std::string> Items(const std::string& path) {
    OpenLibrary library(path, kLibraryOpenLoadMap);
    EXPECT_EQ(library.status, 0) << path;
    std::vector<std::string> lines;
    for (const std::string& name : library.Names()) {
        const std::string bytes = library.Load(library.Block(name));
        Handle flat = AllocHandleWithData(nullptr, bytes.data(), uint32_t(bytes.size()));
        LibraryItem* item = nullptr;
        const OSStatus status = InflateLibraryItem(flat, &item, true);
        MemFree(flat);
        if (status != 0 || !item) {
            lines.push_back(name + " unreadable");
            continue;
        }
        const uint32_t flags = item->head.symbolCount > 0 ? GetLibSymbolFlags(item, 0) : 0;
        std::string line = name;
        switch (GetLibraryItemKind(item)) {
            case kLibItemComponent: line += " component"; break;
            case kLibItemWireSymbol: line += (flags & 0x100) ? " wire symbol, local" : " wire symbol"; break;
            case kLibItemPort: line += " port, type " + std::to_string((flags >> 4) & 3); break;
            default: line += " ?"; break;
        }
        DestroyLibraryItem(item);
        lines.push_back(line);
    }
    return lines;
}

// Points of the dialogs and windows: the new-item dialog's kind and option popups, the line tool
// of a component's symbol editor (beside its parts tree) and of a wire symbol's or port's, and the
// sheet window's button that opens the parts dialog.
const std::string kKindPopup = "click 200 60\n", kOptionPopup = "click 200 94\n";
const std::string kComponentLine = "click 157 218\ndrag 300 300 400 300\n";
const std::string kSymbolLine = "click 17 121\ndrag 150 200 250 200\n";
const std::string kSearchLibraries = "click 194 56\n";

// The new-item dialog, once it is up, named; then its symbol editor, in which a line is drawn
// (an item without a drawing is not saved), and back to the library's window.
std::string NewItem(const std::string& library, const std::string& name, const std::string& choices,
                    const std::string& line, const std::string& end = "button OK\n") {
    return "wait-window New Library Item\nwait-drawn New Library Item\ntype " + name + "\n" + choices + end +
           "wait-window " + library + " : " + name + "\nwait-drawn " + library + " : " + name + "\n" + line +
           "menu Window > " + library + "\nwait-drawn " + library + "\n";
}

using LibEditorRun = SheetContentsTest;

TEST_F(LibEditorRun, FindAndNewItemsInAFullAndAnEmptyLibrary) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string stock = run.dir().file("Stock.LBX"), fresh = run.dir().file("Fresh.LBX");
    WriteBoxLibrary(stock, {"Gate", "Resistor A", "Resistor B", "Transistor"});
    const ScriptedRunResult result = run.Run(
        "wait-window Stock\nwait-drawn Stock\n"
        "log-menu Library\n"
        // Find... "resis" (partial matches): the first Resistor; Find Again: the second; once
        // more: none, and the selection goes.
        "menu Library > Find...\nwait-window Find Item\nwait-drawn Find Item\n"
        "type resis\n"
        "screenshot " + OutputPath("libeditor-run-find.png") + " Find Item\n"
        "key Return\n"
        "log-menu Library\n"
        "menu Library > Find Again\n"
        "log-menu Library\n"
        "menu Library > Find Again\n"
        "log-menu Library\n" +
        // A port of the type Output from the menu, then a wire symbol with Ctrl+K, whose dialog
        // comes up with the port's kind and option.
        "menu Library > Create New Item...\n" +
        NewItem("Stock", "Out",
                "popup 2\n" + kKindPopup + "popup 2\n" + kOptionPopup + "screenshot " +
                    OutputPath("libeditor-run-new-port.png") + " New Library Item\n",
                kSymbolLine) +
        "key Ctrl+K\n" +
        NewItem("Stock", "VCC",
                "screenshot " + OutputPath("libeditor-run-new-again.png") + " New Library Item\npopup 1\n" + kKindPopup,
                kSymbolLine, "key Return\n") +
        "key Ctrl+S\n"
        // A new library: its folder joins the library paths; a component from the menu and a
        // local wire symbol with Ctrl+K.
        "panel " + fresh + "\n"
        "menu File > New > Library...\n"
        "button Add it\n"
        "wait-window Fresh\nwait-drawn Fresh\n"
        "log-menu Library\n"
        "menu Library > Create New Item...\n" +
        NewItem("Fresh", "Amp", "popup 0\n" + kKindPopup, kComponentLine) +
        "key Ctrl+K\n" +
        NewItem("Fresh", "Earth", "popup 1\n" + kKindPopup + "popup 1\n" + kOptionPopup, kSymbolLine) +
        "key Ctrl+S\n"
        "screenshot " + OutputPath("libeditor-run-fresh.png") + " Fresh\n"
        // Return in the parts dialog's find field finds the new library's item, so OK ends it.
        "menu File > New > Schematic Sheet\nwait-window Untitled*\nwait-drawn Untitled*\n" +
        kSearchLibraries +
        "wait-window Parts\nwait-drawn Parts\n"
        "type Ear\n"
        "key Return\n"
        "screenshot " + OutputPath("libeditor-run-parts-found.png") + " Parts\n"
        "button OK\n"
        "log-windows\n"
        "quit\n",
        {stock});
    std::string log;
    for (const std::string& line : result.log) log += line + "\n";
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors << log;
    // The full library, then the empty one.
    EXPECT_EQ(result.Lines("  Find Again\t"),
              (std::vector<std::string>{"  Find Again\tdisabled", "  Find Again\tenabled", "  Find Again\tenabled",
                                        "  Find Again\tenabled", "  Find Again\tdisabled"}))
        << log;
    EXPECT_EQ(result.Lines("  Revert"),
              (std::vector<std::string>{"  Revert selected item\tdisabled", "  Revert Resistor A\tdisabled",
                                        "  Revert Resistor B\tdisabled", "  Revert selected item\tdisabled",
                                        "  Revert selected item\tdisabled"}))
        << log;
    EXPECT_EQ(result.Lines("  Create New Item...\t"),
              (std::vector<std::string>(5, "  Create New Item...\tenabled")));
    EXPECT_EQ(Items(stock), (std::vector<std::string>{"Gate component", "Out port, type 2", "Resistor A component",
                                                      "Resistor B component", "Transistor component", "VCC wire symbol"}));
    EXPECT_EQ(Items(fresh), (std::vector<std::string>{"Amp component", "Earth wire symbol, local"}));
    const std::vector<std::string> windows = result.Lines("windows:");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].find("Parts"), std::string::npos) << windows[0];
}

#endif

}  // namespace
}  // namespace plexa::test
