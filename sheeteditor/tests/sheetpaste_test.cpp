// Pasting and duplicating: where pastes land, serial numbers and designators of pasted symbols,
// signal merging, undo of a paste, and a pasted sheet through its file.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/project.h"
#include "files/sheetcontents.h"
#include "foundation/filespec.h"
#include "graphics/regions.h"
#include "model/annotation.h"
#include "model/components.h"
#include "model/elements.h"
#include "model/signalindex.h"
#include "model/tests/gate_symbol.h"
#include "sheeteditor/sheetpaste.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/tests/sheetclip_testing.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

class SheetPaste : public SheetClipTest {
protected:
    SymbolRecord* Resistor() {
        SymbolRecord* r = Part("R1", At(96, 96), {At(96, 100), At(136, 100)});
        Part(nullptr, At(96, 160), {At(96, 160)}, kSymbolFlagPort);
        Wire({At(96, 100), At(96, 160)});
        return r;
    }
    std::string Symbols(SheetRecord* s = nullptr) { return Dump(s, kDumpSymbols); }
};

struct StepCase {
    int16_t grid;
    int16_t step;
};

class PasteSteps : public SheetPaste, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PasteSteps, ThreePastesLandOneTwoAndThreeStepsAway) {
    sheet->view.gridSpacing = GetParam().grid;
    EXPECT_EQ(PasteStep(GetParam().grid), GetParam().step);
    SymbolRecord* r = Part("R1", At(180, 180), {});
    Select(r);
    CopySheetSelection(sheet, false);
    const Point copied = r->position;
    for (int32_t n = 1; n <= 3; ++n) {
        Unselect(sheet);
        PasteIntoSheet(sheet);
        auto* pasted = static_cast<SymbolRecord*>(LLLast(sheet->symbolList));
        EXPECT_EQ(pasted->position.h, copied.h + n * GetParam().step) << n;
        EXPECT_EQ(pasted->position.v, copied.v + n * GetParam().step) << n;
        EXPECT_TRUE(pasted->flags & kSymbolFlagSelected);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, PasteSteps,
                         ::testing::Values(StepCase{12, 36}, StepCase{9, 36}, StepCase{10, 40}, StepCase{0, 36},
                                           StepCase{-5, 36}, StepCase{50, 50}));

TEST_F(SheetPaste, CutThenPasteKeepsSerialsAndDesignatorsAndASecondPasteRenumbers) {
    SymbolRecord* r = Resistor();
    Part("R2", At(300, 96), {});
    Select(r);
    const std::string before = Symbols();
    CutSheetSelection(sheet, false);
    PasteIntoSheet(sheet);
    // The symbols come back at the end of the list, where they were and as they were.
    EXPECT_EQ(Symbols(),
              "symbols 3\n"
              "  #1 serial 3 at (300,96) map -1 attributes 1 designator \"R2\"\n"
              "  #2 serial 1 at (96,96) flags 0x01000000 map -1 attributes 1 designator \"R1\"\n"
              "  #3 serial 2 at (96,160) flags 0x01000200 map -1\n");
    (void)before;
    Unselect(sheet);
    PasteIntoSheet(sheet);
    EXPECT_EQ(Symbols(),
              "symbols 5\n"
              "  #1 serial 3 at (300,96) map -1 attributes 1 designator \"R2\"\n"
              "  #2 serial 1 at (96,96) map -1 attributes 1 designator \"R1\"\n"
              "  #3 serial 2 at (96,160) flags 0x00000200 map -1\n"
              "  #4 serial 4 at (132,132) flags 0x01000000 map -1 attributes 1 designator \"R3\"\n"
              "  #5 serial 5 at (132,196) flags 0x01000200 map -1\n");
}

TEST_F(SheetPaste, ATwoSectionComponentGetsOneNewDesignator) {
    ComponentRecord* made = CreateComponent(1, 1, 1, 2, 1);
    ASSERT_NE(made, nullptr);
    SetCompRefPrefix(made, sheet->stringBlock, "U");
    ComponentRecord* u = InstallCompInSheet(sheet, made);
    SymbolRecord* a = Part(nullptr, At(96, 96), {});
    SymbolRecord* b = Part(nullptr, At(192, 96), {});
    for (SymbolRecord* s : {a, b}) {
        s->component = u;
        Select(s);
    }
    ASSERT_TRUE(SetSymbolAnnotation(sheet, a->serial, "U1", 0));
    ASSERT_TRUE(SetSymbolAnnotation(sheet, b->serial, "U1", 1));
    CopySheetSelection(sheet, false);
    Unselect(sheet);
    const std::string before = Dump();
    PasteIntoSheet(sheet);
    const std::string after = Dump();
    char text[kAnnotationTextSize];
    auto* first = static_cast<SymbolRecord*>(LLGetIndexedLink(sheet->symbolList, 2));
    auto* second = static_cast<SymbolRecord*>(LLGetIndexedLink(sheet->symbolList, 3));
    EXPECT_EQ(GetSymbolAnnotation(sheet, first->serial, text), 0);
    EXPECT_STREQ(text, "U2");
    EXPECT_EQ(GetSymbolAnnotation(sheet, second->serial, text), 1);
    EXPECT_STREQ(text, "U2");
    EXPECT_EQ(first->component, second->component);
    // Undo takes the new designators away with the symbols; redo brings both back.
    UndoSheetAction(sheet);
    EXPECT_EQ(Dump(), before);
    UndoSheetAction(sheet);
    EXPECT_EQ(Dump(), after);
    // Undone and then forgotten, the paste's component goes for good.
    UndoSheetAction(sheet);
    ClearSheetUndoAction(sheet);
    EXPECT_EQ(Dump(), before);
}

// Where a copied part R1 is pasted into its own sheet: the designator it gets and the one its
// designator text shows, by the sheet's project. In a project whose new symbols are annotated
// automatically the next free one, as without a project; with annotation kept in the sheets but
// not automatic the copy's own; with annotation kept in the project none (the text then shows
// the component's default).
TEST_F(SheetPaste, APastedPartsDesignatorAndItsTextFollowTheProjectsRule) {
    struct Case {
        const char* name;
        bool project;
        uint8_t annotationFlags;
        uint16_t projectFlags;
        const char* designator;
        const char* text;
    };
    const Case cases[] = {
        {"no project", false, 0, 0, "R2", "R2"},
        {"automatic", true, kAnnotationKeptInSheets | kAnnotationNoSlotSuffix, kProjectAutoAnnotate, "R2", "R2"},
        {"kept in the sheets", true, kAnnotationKeptInSheets | kAnnotationNoSlotSuffix, 0, "R1", "R1"},
        {"kept in the project", true, kAnnotationNoSlotSuffix, 0, "", "R?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRecord* on = NewSheet();
        ASSERT_NE(on, nullptr);
        DynamicFileRecord file{};
        ProjectRecord* project = c.project ? CreateProjectRecord(&file) : nullptr;
        if (project) {
            project->settings.annotationFlags = c.annotationFlags;
            project->settings.flags = c.projectFlags;
        }
        ComponentRecord* made = CreateComponent(1, 1, 1, 1, 1);
        ASSERT_NE(made, nullptr);
        SetCompRefPrefix(made, on->stringBlock, "R");
        SymbolRecord* r = Part(nullptr, At(96, 96), {}, kSymbolFlagSelected, on);
        r->component = InstallCompInSheet(on, made);
        ASSERT_TRUE(SetSymbolAnnotation(on, r->serial, "R1", 0));
        TextRecord* label = CreateDrawingText(on, kTextKindCompDesignator, 0, At(90, 90), "R1");
        ASSERT_NE(label, nullptr);
        label->owner = TextOwnerSerial(r->serial);
        on->project = project;
        CopySheetSelection(on, false);
        Unselect(on);
        PasteIntoSheet(on);
        auto* pasted = static_cast<SymbolRecord*>(LLLast(on->symbolList));
        ASSERT_NE(pasted, r);
        char designator[kAnnotationTextSize] = {};
        (void)GetSymbolAnnotation(on, pasted->serial, designator);
        EXPECT_STREQ(designator, c.designator);
        std::string shown = "none";
        for (auto* t = static_cast<TextRecord*>(LLFirst(on->textList)); t; t = t->link)
            if (t->owner == TextOwnerSerial(pasted->serial)) {
                char text[kTextStringSize];
                GetTextRecordString(t, on->stringBlock, text, sizeof text);
                shown = text;
            }
        EXPECT_EQ(shown, c.text);
        on->project = nullptr;
        if (project) DestroyProjectRecord(project);
    }
}

// A two-section part copied into a sheet where its designator is free keeps it for both sections.
TEST_F(SheetPaste, ATwoSectionComponentKeepsAFreeDesignator) {
    ComponentRecord* made = CreateComponent(1, 1, 1, 2, 1);
    ASSERT_NE(made, nullptr);
    SetCompRefPrefix(made, sheet->stringBlock, "U");
    ComponentRecord* u = InstallCompInSheet(sheet, made);
    SymbolRecord* a = Part(nullptr, At(96, 96), {}, kSymbolFlagSelected);
    SymbolRecord* b = Part(nullptr, At(192, 96), {}, kSymbolFlagSelected);
    a->component = b->component = u;
    ASSERT_TRUE(SetSymbolAnnotation(sheet, a->serial, "U1", 0));
    ASSERT_TRUE(SetSymbolAnnotation(sheet, b->serial, "U1", 1));
    CopySheetSelection(sheet, false);
    SheetRecord* other = NewSheet();
    ASSERT_NE(other, nullptr);
    PasteIntoSheet(other);
    std::vector<std::string> designators;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(other->symbolList)); s; s = s->next) {
        char text[kAnnotationTextSize] = {};
        const int32_t slot = GetSymbolAnnotation(other, s->serial, text);
        designators.push_back(std::string(text) + " slot " + std::to_string(slot));
    }
    EXPECT_EQ(designators, (std::vector<std::string>{"U1 slot 0", "U1 slot 1"}));
}

// Parts copied from one sheet and pasted into an annotated one: the designators each pasted part
// takes, in the order of the paste; the sheet's own keep theirs. A part is "R" or "U" (two sections) with its annotation and slot,
// or a plain symbol with its reference name ("=name").
struct AnnotatedPasteCase {
    const char* name;
    std::vector<std::pair<const char*, int32_t>> sheet, clip;
    const char* designators;  // the target's after the paste
};

class AnnotatedPaste : public SheetPaste, public ::testing::WithParamInterface<AnnotatedPasteCase> {
protected:
    void Fill(SheetRecord* on, const std::vector<std::pair<const char*, int32_t>>& parts, uint32_t flags) {
        std::map<std::string, ComponentRecord*> made;
        for (size_t i = 0; i < parts.size(); ++i) {
            const auto& [designator, slot] = parts[i];
            const Point at = At(int16_t(96 + 48 * i), 96);
            if (designator[0] == '=') {
                Part(designator + 1, at, {}, flags, on);
                continue;
            }
            const bool twoSections = designator[0] == 'U' || designator[0] == 'u';
            ComponentRecord*& component = made[twoSections ? designator : "R"];
            if (!component) {
                ComponentRecord* c = CreateComponent(1, 1, 1, twoSections ? 2 : 1, 1);
                ASSERT_NE(c, nullptr);
                SetCompRefPrefix(c, on->stringBlock, twoSections ? "U" : "R");
                component = InstallCompInSheet(on, c);
            }
            SymbolRecord* s = Part(nullptr, at, {}, flags, on);
            s->component = component;
            ASSERT_TRUE(SetSymbolAnnotation(on, s->serial, designator, slot));
        }
    }
};

TEST_P(AnnotatedPaste, PastedPartsTakeTheirOwnOrTheFirstFreeDesignator) {
    const AnnotatedPasteCase& c = GetParam();
    Fill(sheet, c.clip, kSymbolFlagSelected);
    CopySheetSelection(sheet, false);
    SheetRecord* into = NewSheet();
    ASSERT_NE(into, nullptr);
    Fill(into, c.sheet, 0);
    PasteIntoSheet(into);
    // The designators in the sheet's dump, in the order of its symbols, a section's with its slot.
    std::istringstream dump(Dump(into, kDumpSymbols));
    std::string designators;
    for (std::string line; std::getline(dump, line);) {
        const size_t at = line.find(" designator \"");
        if (at == std::string::npos) continue;
        const size_t from = at + 13, to = line.find('"', from);
        std::string designator = line.substr(from, to - from);
        if (const size_t slot = line.find(" slot ", to); slot != std::string::npos)
            designator += "." + line.substr(slot + 6);
        designators += (designators.empty() ? "" : " ") + designator;
    }
    EXPECT_EQ(designators, c.designators);
}

INSTANTIATE_TEST_SUITE_P(
    Designators, AnnotatedPaste,
    ::testing::Values(
        AnnotatedPasteCase{"FreeKept", {{"R1", 0}, {"R2", 0}}, {{"R7", 0}}, "R1.0 R2.0 R7.0"},
        AnnotatedPasteCase{"TakenRenumbered", {{"R1", 0}, {"R3", 0}, {"R4", 0}}, {{"R3", 0}, {"R1", 0}},
                           "R1.0 R3.0 R4.0 R2.0 R5.0"},
        AnnotatedPasteCase{"SectionsShare", {{"U1", 0}, {"U1", 1}, {"U3", 0}}, {{"U1", 0}, {"U1", 1}, {"U2", 0}},
                           "U1.0 U1.1 U3.0 U2.0 U2.1 U4.0"},
        AnnotatedPasteCase{"PrefixCase", {{"R1", 0}, {"r2", 0}}, {{"r1", 0}, {"R1", 0}}, "R1.0 r2.0 r1.0 R3.0"},
        AnnotatedPasteCase{"PlainRefNameTaken", {{"R1", 0}, {"=R2", 0}}, {{"=r2", 0}, {"=Q1", 0}, {"=R1", 0}},
                           "R1.0 R2 r3 Q1 R4"}),
    [](const ::testing::TestParamInfo<AnnotatedPasteCase>& info) { return std::string(info.param.name); });

TEST_F(SheetPaste, APlainNetWithATakenNameIsRenamedAndAPortNetJoins) {
    SymbolRecord* r = Resistor();
    Select(r);
    CopySheetSelection(sheet, false);
    Unselect(sheet);
    PasteIntoSheet(sheet);
    // The ground net carries a port symbol: the pasted one joins the sheet's.
    EXPECT_EQ(Dump(sheet, kDumpSignals),
              "signals 1\n"
              "  S1 \"SIG001\" flags 0x0001 bounds (96,100)-(133,197)\n"
              "    pin 0: serial 1 node 0\n"
              "    pin 1: serial 2 node 0 flags 0x02\n"
              "    pin 2: serial 3 node 0\n"
              "    pin 3: serial 4 node 0 flags 0x02\n"
              "    W1 pin 0 - pin 1: (96,100) (96,160)\n"
              "    W2 pin 2 - pin 3 flags 0x0001: (132,136) (132,196)\n");
    // A plain wire net of that name takes a fresh one.
    Unselect(sheet);
    SymbolRecord* a = Part("A", At(600, 600), {At(600, 600)});
    Part("B", At(660, 600), {At(660, 600)});
    SignalHandle plain = Wire({At(600, 600), At(660, 600)});
    SetSignalName(plain, sheet->stringBlock, "N1");
    Unselect(sheet);
    Select(a);
    (*FirstWire((*plain)->wires))->flags |= kWireFlagSelected;
    CopySheetSelection(sheet, false);
    Unselect(sheet);
    PasteIntoSheet(sheet);
    auto last = static_cast<SignalHandle>(LLLast(sheet->signalList));
    EXPECT_EQ(Dump(sheet, kDumpSignals).find("\"N1\"") != std::string::npos, true);
    char name[kSignalNameSize];
    GetSignalName(last, sheet->stringBlock, name, sizeof name);
    EXPECT_STREQ(name, "SIG002");
}

// A plain net pasted beside a net of its name takes a fresh name, and its label shows that name,
// hidden. The clip keeps what was copied: pasted again once the name is free, the net and its
// label are named as they were copied, the label shown.
TEST_F(SheetPaste, ARenamedNetsLabelsLeaveTheClipAsCopied) {
    SymbolRecord* a = Part("A", At(600, 600), {At(600, 600)});
    Part("B", At(660, 600), {At(660, 600)});
    SignalHandle plain = Wire({At(600, 600), At(660, 600)});
    SetSignalName(plain, sheet->stringBlock, "N1");
    TextRecord* label = CreateDrawingText(sheet, kTextKindSignal, 0, At(620, 596), "N1");
    ASSERT_NE(label, nullptr);
    label->owner = SignalOwnerWord(plain);
    Unselect(sheet);
    Select(a);
    (*FirstWire((*plain)->wires))->flags |= kWireFlagSelected;
    label->flags |= kTextFlagSelected;
    CopySheetSelection(sheet, false);
    // The pasted net's label, its text and whether it is hidden.
    const auto pastedLabel = [&](std::string* net) {
        auto last = static_cast<SignalHandle>(LLLast(sheet->signalList));
        char name[kSignalNameSize];
        GetSignalName(last, sheet->stringBlock, name, sizeof name);
        *net = name;
        auto* text = static_cast<TextRecord*>(LLLast(sheet->textList));
        EXPECT_EQ(text->owner, SignalOwnerWord(last));
        char shown[kSignalNameSize];
        GetTextRecordString(text, sheet->stringBlock, shown, sizeof shown);
        return std::string(shown) + ((text->flags & kTextFlagHidden) ? " hidden" : " shown");
    };
    Unselect(sheet);
    PasteIntoSheet(sheet);
    std::string net;
    EXPECT_EQ(pastedLabel(&net), "SIG001 hidden");
    EXPECT_EQ(net, "SIG001");
    SetSignalName(plain, sheet->stringBlock, "X1");
    Unselect(sheet);
    PasteIntoSheet(sheet);
    EXPECT_EQ(pastedLabel(&net), "N1 shown");
    EXPECT_EQ(net, "N1");
}

// Names are matched whatever their letters' case, against the sheet's nets as the paste grows
// them: of two clip nets named alike (in other letters), the first pasted takes the name, and the
// second joins it when they are port nets or takes a fresh name when they are plain. The list's
// index keeps in step with the nets the paste adds and its undo takes away.
TEST_F(SheetPaste, ClipNetsNamedAlikeMeetTheNetsThePasteMakes) {
    const struct {
        const char* name;
        bool port;
    } nets[] = {{"Clk", true}, {"CLK", true}, {"Data", false}, {"DATA", false}};
    std::vector<SignalHandle> originals;
    int16_t v = 96;
    for (const auto& net : nets) {
        Select(Part("P", At(96, v), {At(96, v)}));
        Select(Part(nullptr, At(160, v), {At(160, v)}, net.port ? kSymbolFlagPort : 0));
        SignalHandle signal = Wire({At(96, v), At(160, v)});
        ASSERT_NE(signal, nullptr);
        SetSignalName(signal, sheet->stringBlock, net.name);
        (*FirstWire((*signal)->wires))->flags |= kWireFlagSelected;
        originals.push_back(signal);
        v = int16_t(v + 48);
    }
    CopySheetSelection(sheet, false);
    Unselect(sheet);
    // The originals are named otherwise now: only the pasted nets can meet.
    for (size_t i = 0; i < originals.size(); ++i)
        SetSignalName(originals[i], sheet->stringBlock, ("X" + std::to_string(i + 1)).c_str());
    std::vector<SignalHandle> holding;  // asked so that the list's index is made before the paste
    ASSERT_TRUE(SignalsWithSerial(sheet->signalList, 1, &holding));
    const std::string before = Dump();
    PasteIntoSheet(sheet);
    std::vector<std::string> names;
    std::vector<int32_t> wires;
    for (auto s = static_cast<SignalHandle>(LLFirst(sheet->signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(sheet->signalList, s))) {
        char name[kSignalNameSize];
        GetSignalName(s, sheet->stringBlock, name, sizeof name);
        names.push_back(name);
        int32_t count = 0;
        for (WireHandle w = FirstWire((*s)->wires); w; w = NextWire((*s)->wires, w)) ++count;
        wires.push_back(count);
    }
    // New nets go to the head of the list, so the clip holds them last drawn first.
    EXPECT_EQ(names, (std::vector<std::string>{"X4", "X3", "X2", "X1", "DATA", "SIG001", "CLK"}));
    EXPECT_EQ(wires, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 2}));
    EXPECT_TRUE(SignalIndexInStep(sheet->signalList));
    EXPECT_TRUE(CheckSignalIndex(sheet->signalList));
    UndoSheetAction(sheet);
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(SignalIndexInStep(sheet->signalList));  // followed the undo without a rebuild
    EXPECT_TRUE(CheckSignalIndex(sheet->signalList));
}

// Pasted into a sheet without nets, the clip's names are looked up among the nets the paste
// itself makes, more of them than the table of names was first made for: of the plain nets named
// alike in other letters, the later pasted still meet the earlier and take fresh names.
TEST_F(SheetPaste, ManyNamesMetAmongTheNetsThePasteMakes) {
    constexpr int kNames = 12;
    int16_t v = 96;
    for (int i = 0; i < 2 * kNames; ++i) {
        Select(Part("P", At(96, v), {At(96, v)}));
        Select(Part("Q", At(160, v), {At(160, v)}));
        SignalHandle signal = Wire({At(96, v), At(160, v)});
        ASSERT_NE(signal, nullptr);
        const std::string name = (i < kNames ? "N" : "n") + std::to_string(i % kNames + 1);
        SetSignalName(signal, sheet->stringBlock, name.c_str());
        (*FirstWire((*signal)->wires))->flags |= kWireFlagSelected;
        v = int16_t(v + 48);
    }
    CutSheetSelection(sheet, false);
    ASSERT_EQ(sheet->signalList->count, 0u);
    PasteIntoSheet(sheet);
    std::multiset<std::string> names;
    for (auto s = static_cast<SignalHandle>(LLFirst(sheet->signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(sheet->signalList, s))) {
        char name[kSignalNameSize];
        GetSignalName(s, sheet->stringBlock, name, sizeof name);
        std::string folded = name[0] == 'S' ? "SIG" : name;
        for (char& c : folded) c = char(std::toupper(static_cast<unsigned char>(c)));
        names.insert(folded);
    }
    std::multiset<std::string> expected;
    for (int i = 1; i <= kNames; ++i) {
        expected.insert("N" + std::to_string(i));
        expected.insert("SIG");
    }
    EXPECT_EQ(names, expected);
}

TEST_F(SheetPaste, UndoOfAPasteGivesTheSheetBackAndRedoThePaste) {
    SymbolRecord* r = Resistor();
    Select(r);
    CopySheetSelection(sheet, false);
    Unselect(sheet);
    const std::string before = Dump();
    PasteIntoSheet(sheet);
    const std::string after = Dump();
    EXPECT_EQ(UndoText(), "Undo Paste");
    UndoSheetAction(sheet);
    EXPECT_EQ(Dump(), before);
    UndoSheetAction(sheet);
    EXPECT_EQ(Dump(), after);
}

TEST_F(SheetPaste, ThePastedItemsAreHighlighted) {
    const int32_t id = AddGateSymbolDefinition(sheet);
    ASSERT_GE(id, 0);
    SymbolRecord* gate = Part("U1", At(96, 96), {});
    gate->mapId = id;
    gate->libraryName = kNoLibraryName;
    Select(gate);
    CopySheetSelection(sheet, false);
    PasteIntoSheet(sheet);
    SymbolRecord* pasted = gate;
    while (pasted->next) pasted = pasted->next;
    ASSERT_NE(pasted, gate);
    ASSERT_TRUE(pasted->flags & kSymbolFlagSelected);
    Rect r;
    GetSelectedSymbolBounds(sheet, pasted, &r);
    ASSERT_FALSE(VXEmptyRect(&r));
    ASSERT_NE(sheet->selectionRegion, nullptr);
    const LRect& b = sheet->selectionRegion->bounds;
    EXPECT_EQ((std::vector<int32_t>{b.left, b.top, b.right, b.bottom}),
              (std::vector<int32_t>{r.left, r.top, r.right, r.bottom}));
}

TEST_F(SheetPaste, DuplicateLeavesTheClipboardAsItWas) {
    SymbolRecord* r = Resistor();
    Part("R2", At(300, 96), {});
    Select(r);
    CutSheetSelection(sheet, false);
    const uint32_t id = CurrClip->clipId;
    const std::string clip = ClipDump();
    auto* r2 = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
    Select(r2);
    DuplicateSheetSelection(sheet, false);
    EXPECT_EQ(UndoText(), "Undo Duplicate");
    EXPECT_EQ(CurrClip->clipId, id);
    EXPECT_EQ(ClipDump(), clip);
    EXPECT_EQ(sheet->lastCopiedClipId, id);
    // The pending Cut still comes back with its serial numbers.
    Unselect(sheet);
    PasteIntoSheet(sheet);
    // R1 comes back with its serial numbers; its designator is the duplicate's now, so it takes
    // the next free one.
    EXPECT_EQ(Symbols(),
              "symbols 4\n"
              "  #1 serial 3 at (300,96) map -1 attributes 1 designator \"R2\"\n"
              "  #2 serial 4 at (336,132) map -1 attributes 1 designator \"R1\"\n"
              "  #3 serial 1 at (96,96) flags 0x01000000 map -1 attributes 1 designator \"R3\"\n"
              "  #4 serial 2 at (96,160) flags 0x01000200 map -1\n");
}

TEST_F(SheetPaste, APasteThatWouldMissThePageIsCentredOnIt) {
    SymbolRecord* r = Part("R1", At(180, 180), {});
    Select(r);
    CopySheetSelection(sheet, false);
    CurrClip->pastePoint = At(-3000, -3000);
    Unselect(sheet);
    PasteIntoSheet(sheet);
    auto* pasted = static_cast<SymbolRecord*>(LLLast(sheet->symbolList));
    const Rect& page = sheet->sheetBounds;
    EXPECT_NEAR(pasted->position.h, (page.left + page.right) / 2, 12);
    EXPECT_NEAR(pasted->position.v, (page.top + page.bottom) / 2, 12);
    // The next paste goes on from there.
    const Point first = pasted->position;
    PasteIntoSheet(sheet);
    pasted = static_cast<SymbolRecord*>(LLLast(sheet->symbolList));
    EXPECT_EQ(pasted->position.h, first.h + 36);
    EXPECT_EQ(pasted->position.v, first.v + 36);
}

TEST_F(SheetPaste, ABussWithABreakOutAndItsSignalComeAlong) {
    BussHandle buss = Buss("D[0:3]", {{At(96, 48), At(300, 48)}}, kWireFlagSelected);
    const int32_t row = AddBussBreakout(sheet->breakOutTable, buss, At(120, 48), At(132, 60));
    ASSERT_GE(row, 0);
    SymbolRecord* r = Part("R1", At(132, 96), {At(132, 96)});
    SignalHandle signal = BreakOutWire("D0", row, At(132, 60), At(132, 96));
    WireHandle wire = FirstWire((*signal)->wires);
    const auto end1 = uint16_t(AddPinToSignal(signal, r, 0));  // may move the wire's block
    (*wire)->end1 = end1;
    CalcSignalScopeFlags(signal);
    Select(r);
    CopySheetSelection(sheet, false);
    EXPECT_EQ(ClipDump(kDumpSignals | kDumpBusses),
              "signals 1\n"
              "  S1 \"D0\" flags 0x0004 bounds (27,3)-(45,49)\n"
              "    pin 0: serial 1 node 0\n"
              "    W1 breakout 0 - pin 0: (36,12) (36,48)\n"
              "busses 1\n"
              "  B1 \"D[0:3]\" bounds (-1,-1)-(206,2)\n"
              "    W1 free - free flags 0x0002: (0,0) (204,0)\n"
              "breakouts 1\n"
              "  row 0: (24,0)-(36,12) buss B1\n");
    SheetRecord* other = NewSheet();
    ASSERT_NE(other, nullptr);
    const std::string empty = Dump(other);
    PasteIntoSheet(other);
    // The row points at the pasted buss; the signal's end at the row.
    EXPECT_EQ(Dump(other, kDumpSignals | kDumpBusses),
              "signals 1\n"
              "  S1 \"D0\" flags 0x0004 bounds (159,87)-(177,133)\n"
              "    pin 0: serial 1 node 0\n"
              "    W1 breakout 0 - pin 0 flags 0x0001: (168,96) (168,132)\n"
              "busses 1\n"
              "  B1 \"D[0:3]\" bounds (131,83)-(338,86)\n"
              "    W1 free - free flags 0x0003: (132,84) (336,84)\n"
              "breakouts 1\n"
              "  row 0: (156,84)-(168,96) buss B1\n");
    UndoSheetAction(other);
    EXPECT_EQ(Dump(other), empty);
}

TEST_F(SheetPaste, OverlappingElementsKeepTheirStackingOrder) {
    // A filled rectangle over an oval, at the head of the list (drawn last, on top).
    ElementRecord* oval = BuildCommonElement(kElementOval, At(100, 100), At(160, 140), 1, 0, 0, false, false, 0, false, 0, false);
    ElementRecord* box = BuildCommonElement(kElementRect, At(120, 110), At(180, 150), 2, 0, 0, true, false, 0, false, 0, false);
    ASSERT_TRUE(oval && box);
    LLPush(sheet->elementList, oval);
    LLPush(sheet->elementList, box);
    oval->flags |= kElementSelected;
    box->flags |= kElementSelected;
    CopySheetSelection(sheet, false);
    SheetRecord* other = NewSheet();
    ASSERT_NE(other, nullptr);
    PasteIntoSheet(other);
    const std::string pasted = Dump(other, kDumpElements);
    const size_t rect = pasted.find("kind 3"), ellipse = pasted.find("kind 4");
    ASSERT_NE(rect, std::string::npos);
    ASSERT_NE(ellipse, std::string::npos);
    EXPECT_LT(rect, ellipse) << pasted;
}

TEST_F(SheetPaste, APastedSheetSavedAndReopenedDumpsTheSame) {
    SymbolRecord* r = Resistor();
    Select(r);
    CopySheetSelection(sheet, false);
    SheetRecord* other = NewSheet();
    ASSERT_NE(other, nullptr);
    PasteIntoSheet(other);
    PasteIntoSheet(other);
    Unselect(other);
    TempDir dir;
    FileSpec spec{};
    ASSERT_EQ(FileSpecFromURL(dir.path() + "/pasted.sch", &spec, false, nullptr), 0);
    ASSERT_EQ(WriteSheetFile(other, &spec), 0);
    SheetRecord* read = nullptr;
    ASSERT_EQ(LoadSheetFile(&spec, &read), 0);
    sheets.Keep(read);
    EXPECT_EQ(Dump(read, kDumpAll & ~kDumpSheet), Dump(other, kDumpAll & ~kDumpSheet));
}

}  // namespace
}  // namespace plexa::test
