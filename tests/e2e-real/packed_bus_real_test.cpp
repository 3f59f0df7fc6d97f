// A person finishes a hierarchical design of their own in the running `plexa` with the mouse and
// the keys only (real X events under a window manager, tests/e2e-real/real_session.h), in one run
// of the program, steps in the order a person takes them:
//
// - a library of the person's own made with File > New > Library..., its first item, Dual, made
//   with Library > Create New Item..., drawn in the symbol editor with a second section (New
//   Part) and saved;
// - a project Board with a child sheet FILTER (a capacitor) and a root sheet MAIN that uses it;
//   on MAIN, Dual placed twice from the library pane, without restarting, and two resistors
//   above a bus, from whose four pins wires are broken out onto the bus line by clicks, each
//   member named through the question the break-out brings up;
// - Annotate packs the two placed sections of Dual into one package;
// - Find and Change over the whole project changes the capacitor's value in the child sheet;
// - the root sheet, a landscape one, printed to a PDF file through the print panel.
//
// The saved files are read back with sheet-dump, project-dump, netlist-dump and lib-tool, the
// PDF file with pdfinfo. Screenshots of each step go to
// <build>/test-output/e2e-real/packed-bus/.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e-real/real_session.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

// The symbol editor of a component: the New Part button above its parts tree, its line tool.
constexpr At kNewPart{71, 127}, kLineTool{158, 222};
// The library pane's row of the person's library, between "Basic Parts" and "Wire Symbols".
constexpr At kMine{300, 45};
// The print panel's output file.
constexpr At kOutputFile{188, 120};
// The sheet window's bus tool, under the wire tool.
constexpr At kBusTool{18, 283};
// Find and Change: the scope button "Project:"; the first attribute row's name, find text and
// replacement; Change All.
constexpr At kProjectScope{190, 315}, kAttributeName{79, 204}, kAttributeFind{340, 204}, kAttributeReplace{482, 204},
    kChangeAll{385, 366};

// The signals of a sheet dump, each with its wires' ends, without their places.
std::string Wires(const std::string& dump) {
    std::string out;
    std::istringstream in(dump.substr(0, dump.find("\nbusses ")));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  S", 0) == 0) out += line.substr(2, line.find(" bounds ") - 2) + "\n";
        if (line.rfind("    W", 0) == 0) out += line.substr(2, line.find(':') - 2) + "\n";
    }
    return out;
}

class PackedBus : public RealSession {
protected:
    PackedBus() { shots = "e2e-real/packed-bus"; }

    // The answer to the member question the break-out just made brings up.
    void NameMember(const std::string& sheet, const std::string& name) {
        Front("Bus Member", false);
        Type(name);
        Shoot("member-" + name);
        Key("Return");
        Gone("Bus Member");
        Front(sheet);
    }
};

TEST_F(PackedBus, ALibraryItemOfTwoSectionsPackedABusBrokenOutAndAProjectWideChangePrinted) {
    Step("start");
    StartPlexa();
    Front("Untitled 1");
    Shoot("start");
    HierarchicalDesignOn();

    // A library of the person's own: File > New > Library..., its folder added to the library
    // paths when the program offers it.
    Step("new-library");
    // The question whether to add the folder to the library paths (a window without a title,
    // in front with the keys): Return answers "Add it".
    Answer(FileNew(2), Work("Mine.LBX"));
    const std::string question = desk->ActiveWindow();
    if (!question.empty() && desk->Title(question) != "Mine") {
        Shoot("add-to-paths");
        Key("Return");
    }
    Front("Mine");
    Shoot("library");

    // Its first item, from Library > Create New Item...: a component named Dual.
    Step("new-item");
    Key("alt+l");
    Key("Return");
    Front("New Library Item", false);
    Type("Dual");
    Shoot("new-item");
    Key("Return");
    Gone("New Library Item");
    Front("Mine : Dual\\*?");
    Shoot("symbol-editor");
    // A pin and a line in its first section (a symbol needs a drawing besides its pins); a
    // second section from New Part.
    Step("sections");
    Click(kPinTool);
    Click({250, 200});
    Front("Pin Information", false);
    Key("Return");
    Gone("Pin Information");
    Front("Mine : Dual\\*?");
    Click(kLineTool);
    Drag({300, 300}, {400, 300});
    Click(kNewPart);
    Front("New Part", false);
    Shoot("new-part");
    Key("Return");
    Gone("New Part");
    Front("Mine : Dual\\*?");
    Shoot("two-sections");
    // Closed keeping the item, and the library saved.
    Step("save-item");
    CloseAnsweringQuestion("Mine : Dual\\*?");
    Front("Mine\\*?");
    Key("ctrl+s");
    WaitFile(Work("Mine.LBX"));
    Shoot("library-saved");
    CloseAnsweringQuestion("Mine\\*?");

    // The project, and its child sheet: a capacitor from the library pane, saved as FILTER.SHX.
    Step("project");
    Front("Untitled 1");
    NewProject("Board");
    Step("child-sheet");
    Key("ctrl+n");
    Front("Untitled 2");
    ChooseLibraryItem(kBasicParts, "Cap");
    Click({224, 300});
    Front("Untitled 2\\*");
    SaveSheetAs("FILTER");
    Shoot("child-saved");

    // The root sheet: the new item from the library pane placed twice, without restarting.
    Step("place-twice");
    const std::string root = NewSheet();
    ChooseLibraryItem(kMine, "Dual");
    Click({700, 150});
    Click({700, 250});
    Front(root);
    Shoot("placed");

    // Two resistors above a bus drawn across the sheet (a double click of the bus tool ends it;
    // Escape gives up the line a further click would begin); a wire from each of their pins
    // down to a corner above the bus, then onto the bus line beside it, ends there in a
    // break-out, whose member is named in the question that comes up.
    Step("bus");
    ChooseLibraryItem(kBasicParts, "Res");
    Click({224, 300});
    Click({320, 300});
    Click(kBusTool);
    Click({150, 400});
    Move({300, 400});
    Click({420, 400}, 2);
    Key("Escape");
    Click(kWireTool);
    int member = 0;
    for (const int x : {209, 251, 305, 347}) {
        Click({x, 301});
        Move({x, 330});
        Click({x, 360});
        Move({x + 6, 380});
        Click({x + 12, 400});
        NameMember(root, "D" + std::to_string(member++));
    }
    Key("Escape");
    Shoot("bus");

    // The child used once, beside.
    Step("sheet-symbol");
    SheetSymbol(root, {500, 250}, {610, 330}, "X1", Work("FILTER.SHX"));
    SaveSheetAs("MAIN");
    for (const char* sheet : {"MAIN", "FILTER", "Untitled 1"}) {
        Front(sheet);
        CloseAnsweringQuestion(sheet);
    }
    AddToProject("Board", "MAIN");

    // Annotate: the two placed sections of Dual go into one package.
    Step("annotate");
    Key("ctrl+t");
    Front("Annotate", false);
    Shoot("annotate");
    Key("Return");
    Gone("Annotate");
    Front("MAIN\\*");
    Key("ctrl+s");
    Front("MAIN");
    Shoot("annotated");

    // Find and Change over the project: the capacitor's value 100n becomes 220n, in the child.
    Step("change-all");
    Key("ctrl+f");
    Front("Find and Change", false);
    Click(kProjectScope);
    Click(kAttributeName);
    Type("Value");
    Click(kAttributeFind);
    Type("100n");
    Click(kAttributeReplace);
    Type("220n");
    Shoot("find-and-change");
    Click(kChangeAll);
    Front("Board.PRX Messages");
    Shoot("changed");
    CloseAnsweringQuestion("Board.PRX Messages");
    Front("FILTER\\*");
    Key("ctrl+s");
    Front("FILTER");

    // File > Print... of the root sheet into a PDF file through the print panel.
    Step("print");
    Front("MAIN\\*?");
    // The panel prints into a PDF file (no printer is set up), the file's path typed over the
    // one it offers; Return is its Print.
    const std::string printPanel = Brings([&] { Key("ctrl+p"); });
    Use(printPanel, false);
    Click(kOutputFile);
    Key("ctrl+a");
    Type(Work("MAIN.pdf"));
    Shoot("print-panel");
    Key("Return");
    if (!desk->WaitGone(printPanel)) Fail("the print panel stays");
    WaitFile(Work("MAIN.pdf"));

    Step("end");
    for (const char* window : {"FILTER\\*?", "MAIN\\*?", "Board\\*?"}) {
        if (desk->WaitWindow(window, seconds(5)).empty()) continue;
        Front(window);
        CloseAnsweringQuestion(window);
    }
    ExpectPlexaEnded();
    Step("files");

    // The dumps are kept beside the pictures.
    const std::string sheet = Tool("sheet-dump", {Work("MAIN.SHX")});
    WriteFile(OutputPath(shots + "/MAIN.dump.txt"), sheet);
    const std::string project = Tool("project-dump", {Work("Board.PRX")});
    WriteFile(OutputPath(shots + "/Board.dump.txt"), project);
    const std::string netlist = Tool("netlist-dump", {Work("Board.PRX")});
    WriteFile(OutputPath(shots + "/netlist-dump.txt"), netlist);

    // The library holds the item with its two sections, each with its pin.
    Tool("lib-tool", {"check", Work("Mine.LBX")});
    const std::string dual = ItemListing("\n" + Tool("lib-tool", {"list", "-l", Work("Mine.LBX")}), "Dual");
    EXPECT_NE(dual.find("  section \"A\" symbol 0 pins \"1\"\n  section \"B\" symbol 0 pins \"2\"\n"), std::string::npos)
        << dual;
    // Each member's wire ends in a break-out of the bus, under the name given.
    EXPECT_EQ(Wires(sheet),
              "S1 \"D3\" flags 0x0004\n  W1 breakout 3 - pin 0\n"
              "S2 \"D2\" flags 0x0004\n  W1 breakout 2 - pin 0\n"
              "S3 \"D1\" flags 0x0004\n  W1 breakout 1 - pin 0\n"
              "S4 \"D0\" flags 0x0004\n  W1 breakout 0 - pin 0\n")
        << sheet;
    EXPECT_EQ(Grep(sheet, "row "),
              "row 0: (189,288)-(180,279) buss B1\n"
              "row 1: (219,288)-(228,279) buss B1\n"
              "row 2: (285,288)-(276,279) buss B1\n"
              "row 3: (315,288)-(324,279) buss B1\n")
        << sheet;
    // The two placed sections are one package, _1, in its two slots; the child's capacitor took
    // the new value.
    EXPECT_EQ(Grep(project, "symbol "),
              "symbol 1 instance 1 \"_1\" slot 0\n"
              "symbol 2 instance 1 \"_1\" slot 1\n"
              "symbol 3 instance 1 \"R1\" slot 0\n"
              "symbol 4 instance 1 \"R2\" slot 0\n"
              "symbol 5 instance 1 \"X1\" slot 0\n"
              "symbol 1 instance 2 \"C1\" slot 0\n")
        << project;
    EXPECT_EQ(Grep(netlist, "comp C1 "), "comp C1 part=Capacitor slots=1 sheet=0 attrs=~~Value=100n,Value=220n\n")
        << netlist;
    // The landscape sheet is one landscape page.
    EXPECT_EQ(PdfInfo(Work("MAIN.pdf"), "Pages"), "1");
    EXPECT_EQ(PdfOrientation(Work("MAIN.pdf")), "landscape");
}

}  // namespace
}  // namespace plexa::test
