// Printing through the running program: File > Print with the fixture project's window in front
// asks which sheets to print and prints every sheet of the hierarchy into the file the print panel
// names, the child sheet that the root uses twice once for each use (or once, when the project is
// set to print each sheet once). A sheet prints on pages
// turned the way that suits it: a landscape sheet's content on one landscape page, a sheet no
// larger than the paper on one page even when the margins are in its way; its print scale holds
// for the job only. The print panels are the platform's own, answered in the panel as a person
// answers them; a PDF file kept from a folder that is gone is offered in the sheet's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/printing.h"
#include "files/project_dump.h"
#include "files/tests/sheetcontents_testing.h"
#include "graphics/printrec.h"
#include "platform/print_platform.h"
#include "tests/support/scripted_run.h"
#include "tests/support/testing.h"

namespace plexa::test {
namespace {

#ifdef PLEXA_PROGRAM

std::string PdfTitle(const std::string& pdf) { return PdfInfo(pdf, "Title"); }

TEST(PrintingRun, FilePrintWithTheProjectInFrontPrintsEachUseOfItsSheets) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture("tools/tests/fixtures/amp");
    ASSERT_FALSE(folder.empty());
    const std::string pdf = folder + "/amp.pdf";
    const ScriptedRunResult result = run.Run("wait-window amp\n"
                                             "wait-drawn amp\n"
                                             "print-panel " + pdf + "\n"
                                             "menu File > Print...\n"
                                             "wait-window Print Project\n"
                                             "screenshot " + OutputPath("print-project-dialog.png") + " Print Project\n"
                                             "button Print\n"
                                             "wait-no-window Print Project\n"
                                             "close amp\n",
                                             {"amp.PRX"}, folder);
    ASSERT_TRUE(result.Exited(0)) << result.status << result.errors;
    std::string bytes;
    ASSERT_TRUE(ReadFile(pdf, bytes)) << result.errors;
    EXPECT_NE(bytes.find("/Count 3"), std::string::npos) << "the root and the child twice";
    EXPECT_EQ(PdfTitle(pdf), "amp") << "the job is titled with the project's name";
}

// With "Print each sheet only once" checked, the child sheet that the root uses twice prints once;
// the choice is kept with the project's page setup in its file, and the dialog offers it checked
// the next time.
TEST(PrintingRun, PrintingEachSheetOnceIsAChoiceKeptWithTheProject) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture("tools/tests/fixtures/amp");
    ASSERT_FALSE(folder.empty());
    const std::string pdf = folder + "/amp.pdf", again = folder + "/again.pdf";
    const ScriptedRunResult result = run.Run("wait-window amp\n"
                                             "wait-drawn amp\n"
                                             "print-panel " + pdf + "\n"
                                             "menu File > Print...\n"
                                             "wait-window Print Project\n"
                                             "wait-drawn Print Project\n"
                                             "click 40 131\n"
                                             "screenshot " + OutputPath("print-project-once.png") + " Print Project\n"
                                             "button Print\n"
                                             "wait-no-window Print Project\n"
                                             "wait-file " + pdf + "\n"
                                             "close amp\n",
                                             {"amp.PRX"}, folder);
    ASSERT_TRUE(result.Exited(0)) << result.status << result.errors;
    std::string bytes;
    ASSERT_TRUE(ReadFile(pdf, bytes)) << result.errors;
    EXPECT_NE(bytes.find("/Count 2"), std::string::npos) << "the root, and the child once";
    std::string dump, errors;
    const std::string project = folder + "/amp.PRX";
    const char* argv[] = {"project-dump", project.c_str()};
    EXPECT_EQ(RunProjectDump(2, argv, &dump, &errors), 0) << errors;
    EXPECT_NE(dump.find("page-setup word 0x0001"), std::string::npos) << dump;

    // Opened again, the project prints each sheet once unless the box is cleared.
    ScriptedRun second(PLEXA_PROGRAM);
    const ScriptedRunResult printed = second.Run("wait-window amp\n"
                                                 "wait-drawn amp\n"
                                                 "print-panel " + again + "\n"
                                                 "menu File > Print...\n"
                                                 "wait-window Print Project\n"
                                                 "button Print\n"
                                                 "wait-no-window Print Project\n"
                                                 "wait-file " + again + "\n"
                                                 "close amp\n",
                                                 {"amp.PRX"}, folder);
    ASSERT_TRUE(printed.Exited(0)) << printed.status << printed.errors;
    ASSERT_TRUE(ReadFile(again, bytes)) << printed.errors;
    EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
}

// A sheet printed alone: the job is titled with the sheet's name.
TEST(PrintingRun, FilePrintWithASheetInFrontTitlesTheJobWithTheSheetsName) {
    ScriptedRun run(PLEXA_PROGRAM);
    const std::string folder = run.CopyFixture("tools/tests/fixtures/amp");
    ASSERT_FALSE(folder.empty());
    const std::string pdf = folder + "/root.pdf";
    const ScriptedRunResult result = run.Run("wait-window ROOT\n"
                                             "wait-drawn ROOT\n"
                                             "print-panel " + pdf + "\n"
                                             "menu File > Print...\n"
                                             "close ROOT\n",
                                             {"ROOT.SHX"}, folder);
    ASSERT_TRUE(result.Exited(0)) << result.status << result.errors;
    EXPECT_EQ(PdfTitle(pdf), "ROOT");
}

// A letter-sized landscape sheet (1056 by 816 at 96 dpi) with a gate near its top left and one
// the content reaches out to.
class SheetPrintingRun : public SheetContentsTest {
protected:
    // With a kept PDF file's path, the sheet's print record names it (as one printed into it).
    std::string WriteSheet(Point far, int16_t printScale = 100, double marginInches = 0,
                           const std::string& keptPdf = "") {
        drawing->stored.sizeCode = 1;
        drawing->stored.orientation = 0;
        drawing->stored.printScale = printScale;
        CalcSheetBounds(1, 0, drawing->stored.resolution, &drawing->sheetBounds);
        const int32_t id = AddGateSymbolDefinition(drawing);
        EXPECT_GE(id, 0);
        uint32_t serial = 1;
        for (Point at : {P(40, 40), far}) {
            SymbolRecord* gate = driver->AddSymbol(serial++);
            gate->mapId = id;
            gate->libraryName = kNoLibraryName;
            gate->position = at;
        }
        drawing->stored.nextSerial = serial;
        if (marginInches > 0) {
            EXPECT_EQ(CreateDefaultPrintRef(96, &drawing->printRecord, marginInches), 0);
            if (!keptPdf.empty()) PlatformPrintSettingsSetOutputFile(drawing->printRecord->printInfo, keptPdf);
        }
        return WriteSheetAtScale("Small.SHX", 50);
    }
    // Prints the sheet into the PDF file through the print panel, answered in the panel itself
    // (and, with a copy's path, saves a copy afterwards).
    void Print(const std::string& sheet, const std::string& pdf, const std::string& copy = "") {
        ScriptedRun run(PLEXA_PROGRAM);
        const ScriptedRunResult result = run.Run(
            "wait-window Small\nwait-drawn Small\nprint-panel " + pdf + "\nmenu File > Print...\n" +
                (copy.empty() ? "" : "print-panel " + pdf + ".again.pdf\nmenu File > Print...\npanel " + copy +
                                         "\nmenu File > Save a Copy...\n") +
                "close Small\n",
            {sheet});
        ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
        EXPECT_EQ(result.Lines("print-panel offered ").size(), copy.empty() ? 1u : 2u) << "a print panel each print";
    }
};

// The content spans more than a portrait page's width but fits a landscape page: one landscape
// page (portrait pages would take two, the right-hand gate alone on the second), the page turned
// so through the print panel a person answers.
TEST_F(SheetPrintingRun, ALandscapeSheetPrintsOnOneLandscapePage) {
    const std::string pdf = dir.path() + "/small.pdf";
    Print(WriteSheet(P(900, 600)), pdf);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(PdfOrientation(pdf), "landscape");
    ASSERT_EQ(std::system(("pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + OutputPath("print-landscape-sheet") +
                           "'").c_str()), 0);
}

// Printed at 90 % the sheet is smaller than the paper, but with margins of an inch its content,
// reaching the sheet's far corner, takes two pages either way round: it prints on one page,
// shrunk, and on the page turned the way it prints larger.
TEST_F(SheetPrintingRun, ASheetSmallerThanThePaperPrintsOnOnePage) {
    const std::string pdf = dir.path() + "/small.pdf";
    Print(WriteSheet(P(960, 740), 90, 1.0), pdf);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(PdfOrientation(pdf), "landscape");
    ASSERT_EQ(std::system(("pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + OutputPath("print-sheet-within-paper") +
                           "'").c_str()), 0);
}

// Printing twice at half size prints the same pages twice, and the sheet's print record keeps
// the sheet's resolution: the print scale holds for the job alone.
TEST_F(SheetPrintingRun, ThePrintScaleHoldsForTheJobOnly) {
    const std::string pdf = dir.path() + "/small.pdf", copy = dir.path() + "/copy.SHX";
    Print(WriteSheet(P(900, 600), 50, 0.1), pdf, copy);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    std::string first, second;
    ASSERT_TRUE(ReadFile(pdf, first));
    ASSERT_TRUE(ReadFile(pdf + ".again.pdf", second));
    EXPECT_EQ(PdfInfo(pdf + ".again.pdf", "Pages"), "1");
    EXPECT_EQ(PdfInfo(pdf + ".again.pdf", "Page size"), PdfInfo(pdf, "Page size"));
    SheetRecord* saved = Load(copy);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->printRecord, nullptr);
    EXPECT_EQ(saved->printRecord->resolution, 96u);
}

// A sheet whose print record keeps a PDF file in a folder that is gone (printed into under another
// home): the print panel offers that file in the sheet's folder, and the sheet prints there.
TEST_F(SheetPrintingRun, APdfFileKeptInAFolderThatIsGoneIsOfferedInTheSheetsFolder) {
    const std::string sheet = WriteSheet(P(900, 600), 100, 0.1, "/nonexistent-home/someone/Small.pdf");
    ScriptedRun run(PLEXA_PROGRAM);
    const ScriptedRunResult result =
        run.Run("wait-window Small\nwait-drawn Small\nprint-panel\nmenu File > Print...\nclose Small\n", {sheet});
    ASSERT_TRUE(result.Exited(0)) << result.status << "\n" << result.errors;
    const std::string pdf = dir.path() + "/Small.pdf";
    EXPECT_EQ(result.Lines("print-panel offered "), (std::vector<std::string>{"print-panel offered " + pdf}));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(PdfOrientation(pdf), "landscape");
}

#endif

}  // namespace
}  // namespace plexa::test
