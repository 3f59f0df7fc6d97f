// A person builds a hierarchical design from an empty start in the running `plexa`, with the
// mouse and the keys only: real X events on a virtual display of the test's own under a window
// manager (tests/e2e-real/x_desktop.h), no scripted input. Windows are found by their titles,
// menus are opened from the keyboard (Alt with a menu's letter, shortcuts), dialogs' fields and
// cells are clicked where the program's layout puts them, windows are closed through the window
// manager's close button. Every step waits for the state it leads to (a window, a file, a window drawn
// and still) and leaves a screenshot of the screen in <build>/test-output/e2e-real/.
//
// The design, a divider fed by V1 and probed by a child sheet used twice:
//
//   IN  --R1 1k--  MID  --R2 3k-- GND      V1 "DC 10" from IN to GND
//                  MID  --R3 6k-- GND      PROBE.SHX: a capacitor between its ports P and N,
//                                          X1 (P on MID, N on GND) and X2 (P on IN, N on GND)
//
// so that, by hand, MID = 10 V * (R2 || R3) / (R1 + R2 || R3) = 10 V * 2k / 3k = 6.667 V and
// IN = 10 V; the capacitors carry no current at the operating point. The values are typed into
// the value cells of Symbol Information's Attributes tab; the nets IN and MID are named through
// the signal dialog; the child's ports come from the Module Port Shortcuts. The design is
// annotated, saved; the Zoom Percent and simulator setup dialogs are opened by their shortcuts and
// a designator is searched for, its find text chosen with Ctrl+A; the design is closed through
// the window manager, opened again, netlisted by the shipped
// SPICE script (run from File > Export) and simulated by ngspice; last, a pin is added to the
// resistor in the symbol editor, which is closed keeping it: the installed library it came from
// is read-only, so the program asks at once for a copy of the person's own, which goes into the
// user's data folder, and leaves the installed one as it was.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e-real/real_session.h"
#include "tests/support/spice_testing.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

class RealDesign : public RealSession {};

TEST_F(RealDesign, ADividerWithAChildSheetUsedTwiceBuiltWithMouseAndKeysSimulatesAsComputed) {
    const std::string installed = std::string(PLEXA_TOOLS_DIR) + "/../resources/Essentials/Plexa/Libraries/Basic Parts.LBX";
    std::string installedBefore;
    ASSERT_TRUE(ReadFile(installed, installedBefore));

    // The program starts with an empty sheet; hierarchical design is turned on in the
    // preferences (Ctrl+, opens them; Return is their OK).
    Step("start");
    StartPlexa();
    Front("Untitled 1");
    Shoot("start");
    Step("preferences");
    HierarchicalDesignOn();

    // A new project; the child's parts take a designator in each of its uses.
    Step("new-project");
    Front("Untitled 1");
    NewProject("Design");

    // The child sheet: a capacitor from the library pane, a module port from the Module Port
    // Shortcuts at the end of a wire from each of its pins, the two nets named P and N in the
    // signal dialog the placed port brings up; saved as PROBE.SHX.
    Step("child-sheet");
    Key("ctrl+n");
    Front("Untitled 2");
    ChooseLibraryItem(kBasicParts, "Cap");
    Click({224, 300});
    Front("Untitled 2\\*");
    for (const auto& [pin, end, name] : {std::tuple<At, At, const char*>{{204, 302}, {156, 302}, "P"},
                                         std::tuple<At, At, const char*>{{252, 302}, {300, 302}, "N"}}) {
        Click(kPortShortcuts);  // the popup of the shortcuts opens under the button
        Key("Down", 4);         // "Signal I/O Port"
        Key("Return");
        Front("Untitled 2\\*");
        PortWire("Untitled 2\\*", pin, end, name);
    }
    // The names stand: a double click on each wire shows its net's.
    NameNet("Untitled 2\\*", {180, 302}, "P");
    NameNet("Untitled 2\\*", {276, 302}, "N");
    Shoot("child-sheet");
    SaveSheetAs("PROBE");
    Shoot("child-saved");

    // The root sheet: V1 and R1 to R3 from the library pane, the ground symbols drawn at the ends
    // of wires from V1's minus pin and the right pins of R2 and R3, the wires of IN and MID.
    Step("root-sheet");
    const std::string root = NewSheet();
    ChooseLibraryItem(kBasicParts, "Vol");
    Click({152, 348});
    ChooseLibraryItem(kBasicParts, "Res");
    Click({224, 300});
    Click({320, 300});
    Click({320, 380});
    ChooseLibraryItem(kWireSymbols, "GND");
    Front(root);
    Wire({{156, 374}, {156, 410}});
    Wire({{348, 302}, {348, 340}});
    Wire({{348, 382}, {348, 420}});
    Click(kWireTool);
    Wire({{156, 326}, {156, 302}, {204, 302}});             // IN: V1's plus pin to R1
    Click(kWireTool);
    Wire({{252, 302}, {300, 302}});                         // MID: R1 to R2
    Click(kWireTool);
    Wire({{300, 382}, {252, 382}, {252, 302}});             // MID: R3 to R1
    Shoot("root-parts");

    // The child used twice: X1 probes MID, X2 probes IN; their port N goes to ground.
    Step("sheet-symbols");
    SheetSymbol(root, {500, 250}, {610, 330}, "X1", Work("PROBE.SHX"));
    SheetSymbol(root, {500, 400}, {610, 480}, "X2", Work("PROBE.SHX"));
    // Each symbol shows the child's ports down its left side in the order of their names, N
    // above P: P goes down and over to MID (at R3's left pin) for X1 and to IN (at R1's left
    // pin) for X2; N goes left to a ground symbol each.
    Click(kWireTool);
    Wire({{494, 277}, {494, 360}, {300, 360}, {300, 382}});
    Click(kWireTool);
    Wire({{494, 421}, {494, 470}, {204, 470}, {204, 302}});
    ChooseLibraryItem(kWireSymbols, "GND");
    Wire({{494, 265}, {470, 265}});
    Wire({{494, 409}, {470, 409}});
    Shoot("sheet-symbols");

    // The values, each typed into its value cell; the sheet symbols' Symbol Information came up
    // before, and the keys still reach the parts' attribute cells.
    Step("values");
    TypeValue(root, {156, 350}, "DC 10");
    TypeValue(root, {228, 302}, "1k");
    TypeValue(root, {324, 302}, "3k");
    TypeValue(root, {324, 382}, "6k");
    Shoot("values");

    // The nets named.
    Step("net-names");
    Click(kArrowTool);
    NameNet(root, {180, 302}, "IN");
    NameNet(root, {276, 302}, "MID");
    Shoot("named");

    // Saved as Divider.SHX, closed with the window manager's close button, added to the project through
    // the project window's add button and opened from its row; annotated (Ctrl+T) and saved.
    Step("save-root");
    SaveSheetAs("Divider");
    for (const char* sheet : {"Divider", "PROBE", "Untitled 1"}) {
        Front(sheet);
        CloseAnsweringQuestion(sheet);
    }
    Step("project-sheet");
    AddToProject("Design", "Divider");
    Step("annotate");
    Key("ctrl+t");
    Front("Annotate", false);
    Shoot("annotate");
    Key("Return");
    Gone("Annotate");
    Front("Divider\\*");
    Key("ctrl+s");
    Front("Divider");
    Shoot("annotated");

    // The shortcuts of View > Zoom Percent... (Ctrl+2) and Tools > Simora Setup... (Ctrl+3) open
    // their dialogs from the sheet window.
    Step("shortcuts");
    Key("ctrl+2");
    Front("Zoom Percent", false);
    Shoot("zoom-percent");
    Key("Escape");
    Gone("Zoom Percent");
    Front("Divider");
    Key("ctrl+3");
    Front("Simora Interface", false);
    Shoot("simulator-setup");
    Click(kSimulatorDone);
    Gone("Simora Interface");
    // Ctrl+A typed in a field of the modeless Find and Change selects the field's text, not the
    // sheet behind: what is typed next replaces it, and the search finds R2, which closes the
    // dialog (with "QR2" in the field it would find nothing and stay).
    Step("find-field-keys");
    Front("Divider");
    Key("ctrl+f");
    Front("Find and Change", false);
    Click(kFindDesignator);
    Type("Q");
    Key("ctrl+a");
    Type("R2");
    Shoot("find-field");
    Click(kFindButton);
    Gone("Find and Change");
    Front("Divider");
    Shoot("found");

    // Everything closed through the window manager: the program ends with its last window.
    Step("close");
    CloseAnsweringQuestion("Divider\\*?");
    Front("Design\\*?");
    CloseAnsweringQuestion("Design\\*?");
    ExpectPlexaEnded();

    // Opened again from the project file; the root from the project's row; the SPICE netlist by
    // the shipped script from File > Export (its last item), not opened afterwards.
    Step("reopen");
    StartPlexa({Work("Design.PRX")});
    Front("Design");
    Click(kFirstRow);
    Key("ctrl+e");
    Front("Divider");
    Shoot("reopened");
    Step("spice");
    Key("alt+f");
    Key("Up", 3);    // Print..., Page Setup..., Export
    Key("Right");
    Key("Up");       // the last script of the list, "Simora Hierarchical"
    Key("Return");
    Front("Simora Hierarchical", false);
    Click(kOpenOutput);
    Shoot("spice-script");
    Click(kRunScript);
    Gone("Simora Hierarchical");
    WaitFile(Work("Design.cir"));

    // The symbol editor: R1's library item opened (Edit > Edit Library Item, Ctrl+L) and a pin
    // added with a click of the pin tool.
    Step("symbol-editor");
    Front("Divider");
    Click(kArrowTool);
    Click({228, 302});
    Key("ctrl+l");
    Front("Basic Parts : Resistor");
    Click(kPinTool);
    Click({250, 200});
    Front("Pin Information", false);
    Shoot("pin");
    Key("Return");
    Gone("Pin Information");
    Front("Basic Parts : Resistor\\*?");
    Shoot("symbol-editor");
    // Closed: the editor asks whether to keep the change. Kept, the item goes into its library,
    // which is installed and so read-only: a file panel asks at once for a copy of the person's
    // own, in the user's data folder, and the library goes on as that copy, saved.
    Step("library-copy");
    const std::string editor = desk->WaitWindow("Basic Parts : Resistor\\*?");
    Brings([&] { desk->CloseBox(editor); });
    Shoot("question");
    const std::string libraryPanel = Brings([&] { Key("Return"); });
    Shoot("library-copy");
    Answer(libraryPanel, Data("plexa/Libraries/My Parts.LBX"));
    if (!desk->WaitGone(editor)) Fail("the symbol editor stays");
    WaitFile(Data("plexa/Libraries/My Parts.LBX"));
    Front("My Parts");
    Shoot("library-copy-saved");
    CloseAnsweringQuestion("My Parts\\*?");

    Step("end");
    for (const char* window : {"Divider\\*?", "Design\\*?"}) {
        Front(window);
        CloseAnsweringQuestion(window);
    }
    ExpectPlexaEnded();
    Step("files");

    // ---- What the files hold ----

    // The netlist: every value as typed, no attribute that was not there.
    const std::string netlist = Tool("netlist-dump", {Work("Design.PRX")});
    std::string spice;
    ASSERT_TRUE(ReadFile(Work("Design.cir"), spice));
    // Kept beside the pictures.
    WriteFile(OutputPath("e2e-real/netlist-dump.txt"), netlist);
    WriteFile(OutputPath("e2e-real/Design.cir"), spice);
    EXPECT_EQ(Grep(netlist, "comp "),
              "comp C1 part=Capacitor slots=1 sheet=0 attrs=~~Value=100n,Value=100n\n"
              "comp C2 part=Capacitor slots=1 sheet=0 attrs=~~Value=100n,Value=100n\n"
              "comp R1 part=Resistor slots=1 sheet=1 attrs=~~Value=1k,Value=1k\n"
              "comp R2 part=Resistor slots=1 sheet=1 attrs=~~Value=1k,Value=3k\n"
              "comp R3 part=Resistor slots=1 sheet=1 attrs=~~Value=1k,Value=6k\n"
              "comp V1 part=Voltage Source slots=1 sheet=1 attrs=~~Value=DC 5,Value=DC 10\n")
        << netlist;
    // The project holds both sheets; the child's nets P and N are those its ports join in each
    // use.
    EXPECT_EQ(Grep(netlist, "sheet "), "sheet 0 PROBE.SHX\nsheet 1 Divider.SHX\n") << netlist;
    EXPECT_EQ(Grep(netlist, "net "),
              "net GND scope=global sheet=1\n"
              "net IN scope=local sheet=1\n"
              "net MID scope=local sheet=1\n")
        << netlist;
    // The SPICE netlist: each use of the child holds its own capacitor, on the net its port P
    // joins (which use takes C1 is annotation's choice).
    const std::string capacitors = Grep(spice, "C");
    EXPECT_TRUE(capacitors == "C1 MID 0 100n\nC2 IN 0 100n\n" || capacitors == "C1 IN 0 100n\nC2 MID 0 100n\n") << spice;
    EXPECT_EQ(spice.substr(spice.find("\nR")),
              "\nR1 IN MID 1k\n"
              "R2 MID 0 3k\n"
              "R3 MID 0 6k\n"
              "V1 IN 0 DC 10\n"
              ".end\n")
        << spice;
    EXPECT_EQ(spice.rfind("* Design\n", 0), 0u) << spice;

    // The library of the person's own holds the resistor; the installed one is as it was.
    const std::string own = Data("plexa/Libraries/My Parts.LBX");
    Tool("lib-tool", {"check", own});
    // It holds the resistor with the pin the editor added, a third one in its section.
    const std::string resistor = ItemListing(Tool("lib-tool", {"list", "-l", own}), "Resistor");
    EXPECT_NE(resistor.find("    pin 2 "), std::string::npos) << resistor;
    EXPECT_NE(resistor.find("  section \"\" symbol 0 pins \"1\" \"2\" \"3\"\n"), std::string::npos) << resistor;
    std::string installedAfter;
    ASSERT_TRUE(ReadFile(installed, installedAfter));
    EXPECT_TRUE(installedAfter == installedBefore) << "the installed library was written";

    if (!NgspiceInstalled()) GTEST_SKIP() << "ngspice is not installed (scripts/setup installs it)";
    // The script writes no analysis: the operating point is asked for as a person would, with a
    // ".op" line (without one, ngspice ends with a failure status after its control commands).
    ExpectOperatingPoint(Work(""), spice.substr(0, spice.rfind(".end\n")) + ".op\n.end\n",
                         {{"in", 10.0}, {"mid", 10.0 * 2.0 / 3.0}});
}

}  // namespace
}  // namespace plexa::test
