// The symbol information dialog in the running program: a double click on a symbol of a sheet
// opens it on the symbol, a designator typed there is kept when the sheet is saved.
#include <gtest/gtest.h>

#include <string>

#include "files/sheetfile.h"
#include "files/tests/sheetcontents_testing.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/libitem.h"
#include "model/pindata.h"
#include "model/sheetdump.h"
#include "model/sheetsymbols.h"
#include "model/symbols.h"
#include "model/texts.h"
#include "model/tests/gate_symbol.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

using SymbolInfoRun = SheetContentsTest;

// A double click on a placed gate in the running program opens its symbol information; the
// designator typed there is stored. The gate's body is at (268, 254) of the window's content.
TEST_F(SymbolInfoRun, ADoubleClickedSymbolTakesTheDesignatorTypedInItsDialog) {
    SetSymbolRefName(AddGate(P(200, 200)), drawing->stringBlock, "G1");
    const std::string at = WriteSheetAtScale("Info.SHX", 100);
    const std::string copy = dir.path() + "/copy.SHX";
    const std::string picture = OutputPath("symdialog-info-program.png");
    std::remove(picture.c_str());
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Info\n"
        "wait-drawn Info\n"
        "click 268 254 double\n"
        "wait-window Symbol Information\n"
        "wait-drawn Symbol Information\n"
        "screenshot " + picture + " Symbol Information\n"
        "type G7\n"
        "button OK\n"
        "wait-no-window Symbol Information\n"
        "panel " + copy + "\nmenu File > Save a Copy...\n"
        "close Info\nbutton Don't Save\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    SheetRecord* saved = Load(copy);
    ASSERT_NE(saved, nullptr);
    auto* symbol = static_cast<SymbolRecord*>(LLFirst(saved->symbolList));
    ASSERT_NE(symbol, nullptr);
    char designator[kSymbolTextSize];
    GetSymbolRefName(symbol, saved->stringBlock, designator);
    EXPECT_STREQ(designator, "G7");
}

// A double click on a symbol's attribute text opens its symbol information on the Attributes tab
// with that attribute's row in edit: Tab goes on to its value, which takes what is typed
// (symdialog-info-attribute-program.png).
TEST_F(SymbolInfoRun, ADoubleClickedAttributeTextEditsThatAttribute) {
    SymbolRecord* gate = AddGate(P(200, 200));
    for (const char* name : {"Value", "Tolerance"})
        (void)SetSymbolAttribute(gate, drawing->stringBlock, name, "x", nullptr);
    TextRecord* text = CreateDrawingText(drawing, kTextKindSymbolAttribute, 0, P(300, 220), "{Tolerance}");
    ASSERT_NE(text, nullptr);
    text->owner = int64_t(int32_t(gate->serial));
    const std::string at = WriteSheetAtScale("Info.SHX", 100);
    const std::string copy = dir.path() + "/copy.SHX";
    const std::string picture = OutputPath("symdialog-info-attribute-program.png");
    std::remove(picture.c_str());
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Info\n"
        "wait-drawn Info\n"
        "click 350 255 double\n"  // on the text, right of the gate
        "wait-window Symbol Information\n"
        "wait-drawn Symbol Information\n"
        "key Tab\n"
        "type 5%\n"
        "screenshot " + picture + " Symbol Information\n"
        "button OK\n"
        "wait-no-window Symbol Information\n"
        "panel " + copy + "\nmenu File > Save a Copy...\n"
        "close Info\nbutton Don't Save\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    SheetRecord* saved = Load(copy);
    ASSERT_NE(saved, nullptr);
    auto* symbol = static_cast<SymbolRecord*>(LLFirst(saved->symbolList));
    ASSERT_NE(symbol, nullptr);
    char value[kAttributeTextSize];
    (void)GetSymbolAttribute(symbol, saved->stringBlock, "Tolerance", value);
    EXPECT_STREQ(value, "5%");
    (void)GetSymbolAttribute(symbol, saved->stringBlock, "Value", value);
    EXPECT_STREQ(value, "x");
}

// A screenshot step of the window into the test output folder.
std::string Shot(const char* name, const char* window) {
    return "screenshot " + OutputPath(name) + " " + window + "\n";
}

// A sheet of a gate part (a component whose pin A carries the attribute Speed) with the
// attribute Value, and a sheet symbol with the ports IN, OUT and CLK.
class SymbolTextsRun : public SheetContentsTest {
protected:
    SymbolRecord* AddGatePart(Point at) {
        LibraryItem* item = CreateLibraryItem(kLibItemComponent);
        EXPECT_NE(item, nullptr);
        items.push_back(item);
        EXPECT_TRUE(SetLibraryItemNameInfo(item, kLibAppendName, "7400", 0));
        SetLibraryItemRefPrefix(item, "U");
        const auto a = uint16_t(AddPin(item, "A", kPinInput)), b = uint16_t(AddPin(item, "B", kPinInput));
        const auto y = uint16_t(AddPin(item, "Y", kPinOutput));
        Handle gateDrawing = GateSymbolData(item->stringBlock, item->imageList);
        EXPECT_NE(gateDrawing, nullptr);
        EXPECT_EQ(AddLibSymbolDef(item, "Gate", Block(std::string(*gateDrawing, SizeOfHandle(gateDrawing))),
                                  nullptr, item->imageList, Ids({a, b, y})),
                  0);
        MemFree(gateDrawing);
        AddSection(item, "A", 0, {{"1", "2", "3"}});
        ComponentRecord* component = AddLibComponentToSheet(item, drawing);
        EXPECT_NE(component, nullptr);
        SymbolRecord* gate = driver->AddSymbol(40);
        gate->component = component;
        gate->mapId = CompSymbols(component)[0].mapId;
        gate->secondMapId = -1;
        gate->kind.comp = {0, 0, 0};
        gate->libraryName = kNoLibraryName;
        gate->position = at;
        (void)SetSymbolAttribute(gate, drawing->stringBlock, "Value", "1k", nullptr);
        Handle data = GetPinDataCopy(drawing->pinDataTable, int32_t(GetCompSymbolPinDataId(component, 0, 0, 0)));
        EXPECT_NE(data, nullptr);
        (void)SetPinDataAttribute(data, drawing->stringBlock, "Speed", "fast");
        const int32_t id = AddPinDataToTable(drawing->pinDataTable, data);
        DestroyPinData(data);
        SetCompSymbolPinDataId(component, 0, 0, 0, uint32_t(id));
        return gate;
    }
};

// The symbol information and pin dialogs in the running program, their OK seen in the saved sheet:
// the "Vis" ticked for the gate's Value shows its text, Select All in its Pins list gives a type
// to every pin, the "Vis" ticked for its pin's Speed shows that, and in the sheet symbol's Port
// Pins, a port selected and deleted with Delete is gone (symdialog-texts-*.png).
TEST_F(SymbolTextsRun, TheDialogsShowAttributeTextsAndDeletePorts) {
    (void)AddGatePart(P(200, 200));
    SymbolRecord* box = AddSheetSymbolBox(P(400, 200), "Filter.SHX");
    SetSheetSymbolName(box, drawing->stringBlock, "FILTER");
    for (const auto& [name, slot] : {std::pair{"IN", 1}, {"OUT", 3}, {"CLK", 5}})
        (void)AppendSubSheetPort(box->sheetSymbolData, drawing->stringBlock, name, kPortTypeInput, uint16_t(slot));
    const std::string at = WriteSheetAtScale("Texts.SHX", 100);
    const std::string copy = dir.path() + "/copy.SHX";
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result = run.Run(
        "wait-window Texts\n"
        "wait-drawn Texts\n"
        // The gate's information: its Value shown.
        "click 268 254 double\n"
        "wait-window Symbol Information\nwait-drawn Symbol Information\n"
        "click 145 17\nwait-drawn Symbol Information\n"  // the Attributes tab
        "click 580 64\n" +                                 // Value's "Vis"
        Shot("symdialog-texts-attribute.png", "Symbol Information") +
        "click 215 17\nwait-drawn Symbol Information\n"  // the Pins tab
        "key Ctrl+A\n" +  // every pin, whose type the arrow of the first then chooses
        Shot("symdialog-texts-pins.png", "Symbol Information") +
        "popup 3\nclick 29 63\n"
        "button OK\nwait-no-window Symbol Information\n"
        // The information of its pin A: its Speed shown.
        "click 239 250 double\n"
        "wait-window U? - Pin information\nwait-drawn U? - Pin information\n"
        "click 415 156\n" +  // Speed's "Vis"
        Shot("symdialog-texts-pin.png", "U? - Pin information") +
        "button OK\nwait-no-window U? - Pin information\n"
        // The sheet symbol's port OUT selected and deleted.
        "click 520 267 double\n"
        "wait-window Symbol Information\nwait-drawn Symbol Information\n"
        "click 130 17\nwait-drawn Symbol Information\n"  // the Port Pins tab
        "click 28 80\n"                                    // the row of OUT, left of its name
        "key Delete\n" +
        Shot("symdialog-texts-ports.png", "Symbol Information") +
        "button OK\nwait-no-window Symbol Information\n" +
        Shot("symdialog-texts-sheet.png", "Texts") +
        "panel " + copy + "\nmenu File > Save a Copy...\n"
        "close Texts\nbutton Don't Save\n",
        {at});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    SheetRecord* saved = Load(copy);
    ASSERT_NE(saved, nullptr);
    // Speed beside pin A's tail, Value right of the gate's bottom right corner, both showing values.
    EXPECT_EQ(DumpSheet(saved, kDumpTexts),
              "texts 2\n"
              "  T1 kind 0xC000 owner serial 40 flags 0x0034 at (208,207) \"fast\" macro \"{Speed}\"\n"
              "  T2 kind 0x0016 owner serial 40 flags 0x0030 at (263,242) \"1k\" macro \"{Value}\"\n");
    std::string ports;
    auto* symbol = static_cast<SymbolRecord*>(LLGetIndexedLink(saved->symbolList, 1));
    ASSERT_NE(symbol, nullptr);
    for (int32_t i = 0; i < CountSheetSymbolPorts(symbol); ++i) {
        char name[kSymbolTextSize] = "";
        GetSheetSymbolPortName(symbol, i, saved->stringBlock, name, int32_t(sizeof name));
        ports += std::string(name) + "\n";
    }
    EXPECT_EQ(ports, "IN\nCLK\n");
    auto* gate = static_cast<SymbolRecord*>(LLFirst(saved->symbolList));
    ASSERT_TRUE(gate && gate->component);
    for (int32_t pin = 0; pin < 3; ++pin) {
        Handle data = GetIndexedPinData(saved->pinDataTable, int32_t(GetCompSymbolPinDataId(gate->component, 0, 0, pin)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(GetPinDataType(data, false), kPinBidirectional) << pin;
    }
}

#endif

}  // namespace
}  // namespace plexa::test
