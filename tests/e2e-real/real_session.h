// The harness of the real-input tests: `plexa` on a desktop of the test's own (x_desktop.h),
// worked step by step as a person works it, each step waiting for the state it leads to and
// leaving a screenshot; the program's layout as the steps click it; the tools that read the
// saved files back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e-real/x_desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/testing.h"

namespace plexa::test {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The height of a document window's menu bar: window coordinates below are those of the window's
// content, under its bar, as the program lays it out.
constexpr int kMenuBar = 21;

// Places in the program's layout (content coordinates).
struct At {
    int x, y;
};
// The sheet window: the library pane's item list, and the tool palette's buttons (hierarchical
// design on: the sub-sheet tool is the palette's fourth).
constexpr At kItemList{470, 29};
// The library pane's list of libraries: its first row ("Basic Parts") and its second ("Wire Symbols").
constexpr At kBasicParts{300, 29}, kWireSymbols{300, 45};
constexpr At kArrowTool{18, 128}, kLibraryPartTool{18, 190}, kSubSheetTool{18, 221}, kWireTool{18, 252},
    kPortShortcuts{18, 345};
// Symbol Information: its second tab, its OK button; a sheet symbol's Select... button, its Port
// Pins tab and that tab's Read Sub-Sheet Ports button.
constexpr At kSecondTab{145, 16}, kSymbolOK{562, 429}, kSelectSheet{516, 149},
    kPortPinsTab{156, 16}, kReadPorts{117, 365};
// Design Settings: its Annotation tab and the check box "Keep annotation in the project".
constexpr At kAnnotationTab{121, 18}, kKeepAnnotation{30, 54};
// Preferences: the check box "Hierarchical design (sub-sheet symbol tool)".
constexpr At kHierarchicalDesign{30, 100};
// The project window: its "add top-level sheets" button and its first row.
constexpr At kAddSheets{51, 18}, kFirstRow{60, 48};
// The symbol editor's pin tool.
constexpr At kPinTool{158, 191};
// The script dialog: "Open the output afterwards" and Run.
constexpr At kOpenOutput{27, 132}, kRunScript{320, 190};
// The simulator setup's Done; Find and Change: the designator's find text and the Find button.
constexpr At kSimulatorDone{395, 240}, kFindDesignator{340, 84}, kFindButton{584, 366};

// A failed step ends the run: the exception names it (GoogleTest reports it) after a screenshot.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RealSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = XDesktop::Missing(); !missing.empty())
            GTEST_SKIP() << "missing for a desktop (scripts/setup installs it): " << missing;
        MakeDesktopFolders(dir.path());
        // This test's pictures of an earlier run go; other tests' stay.
        fs::create_directories(OutputPath(shots));
        for (const fs::directory_entry& file : fs::directory_iterator(OutputPath(shots)))
            if (file.is_regular_file() && std::isdigit(static_cast<unsigned char>(file.path().filename().string()[0])))
                fs::remove(file.path());
        desk = std::make_unique<XDesktop>(dir.file("home"));
        ASSERT_TRUE(desk->Ready()) << desk->Error();
        // A wait for a window of a program that has ended ends at once.
        desk->SetAlive([this] { return plexa && plexa->Running(); });
    }
    void TearDown() override {
        EndStep();
        if (plexa && plexa->Running()) Shoot("left-running");
        plexa.reset();
        desk.reset();
    }

    std::string Work(const std::string& name) const { return dir.file("work/" + name); }
    std::string Data(const std::string& name) const { return dir.file("data/" + name); }

    // `plexa` on the desktop, in the run's own home, with the documents.
    void StartPlexa(const std::vector<std::string>& documents = {}) {
        std::string errors;
        if (fs::exists(dir.file("errors"))) ReadFile(dir.file("errors"), errors);
        earlierErrors += errors;
        plexa = std::make_unique<ChildProcess>(PLEXA_PROGRAM, documents, DesktopEnvironment(*desk, dir.path()),
                                               dir.file("errors"), Work(""));
        if (plexa->pid() <= 0) Fail("plexa did not start");
    }
    // Waits until plexa ends (the last window closed); its exit status must be 0 and its standard
    // error free of sanitizer reports.
    void ExpectPlexaEnded() {
        const int status = plexa->Wait(seconds(240));
        std::string errors;
        ReadFile(dir.file("errors"), errors);
        if (status == -1) Fail("plexa still runs after its last window closed:\n" + errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_EQ(errors.find(report), std::string::npos) << errors;
        plexa.reset();
    }

    // ---- Steps and their pictures ----

    [[noreturn]] void Fail(const std::string& what) {
        std::string ended;
        if (plexa && !plexa->Running()) {
            std::string errors;
            ReadFile(dir.file("errors"), errors);
            ended = "\nplexa has ended, wait status " + std::to_string(plexa->Wait(seconds(1))) + ":\n" + errors;
        } else {
            Shoot("failed");
        }
        throw StepFailed("step " + std::to_string(step) + " (" + stepName + "): " + what + "\nwindows: " +
                         Joined(desk->WindowTitles()) + ended);
    }
    static std::string Joined(const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : " | ") + item;
        return out;
    }
    // Each step's time goes to the output, to show where a slow run spends it.
    void Step(const std::string& name) {
        EndStep();
        ++step;
        stepName = name;
    }
    void EndStep() {
        const auto now = std::chrono::steady_clock::now();
        if (step > 0)
            std::printf("step %02d %-20s %6.1f s\n", step, stepName.c_str(),
                        std::chrono::duration<double>(now - stepStart).count());
        std::fflush(stdout);
        stepStart = now;
    }
    // The screen once the window in front has stopped changing, as step NN-NAME.png.
    void Shoot(const std::string& name) {
        const std::string active = desk->ActiveWindow();
        if (!active.empty()) desk->WaitStill(active, seconds(60));
        char number[8];
        std::snprintf(number, sizeof number, "%02d", step);
        desk->Shot(OutputPath(shots + "/" + std::string(number) + "-" + name + ".png"));
    }

    // ---- Steps shared by designs ----

    // Hierarchical design turned on in the preferences (Ctrl+, opens them; Return is their OK).
    void HierarchicalDesignOn() {
        Key("ctrl+comma");
        Front("Preferences", false);
        Click(kHierarchicalDesign);
        Shoot("preferences");
        Key("Return");
        Gone("Preferences");
    }
    // An item of File > New from the keyboard (0 Schematic Sheet, 1 Project..., 2 Library...);
    // the file panel it brings up.
    std::string FileNew(int item) {
        return Brings([&] {
            Key("alt+f");
            Key("Right");  // New, its first item chosen
            if (item > 0) Key("Down", item);
            Key("Return");
        });
    }
    // A new project NAME.PRX in the work folder through File > New > Project...: its file panel
    // takes the path; in its settings annotation is kept in the project (a child sheet's parts
    // take a designator in each of its uses), the rest taken as it is.
    void NewProject(const std::string& name) {
        Answer(FileNew(1), Work(name + ".PRX"));
        Front(name + " Settings", false);
        Click(kAnnotationTab);
        Click(kKeepAnnotation);
        Shoot("project-settings");
        Key("Return");
        Gone(name + " Settings");
        Front(name);
        WaitFile(Work(name + ".PRX"));
        Shoot("project");
    }
    // A new sheet (Ctrl+N) in front; the title pattern of its window once changed.
    std::string NewSheet() {
        const std::string untitled = desk->Title(Brings([&] { Key("ctrl+n"); }));
        Front(untitled);
        return untitled + "\\*";
    }
    // The sheet in front saved for the first time (Ctrl+S) as NAME.SHX in the work folder: its
    // file panel answered, the file written and the window titled with the name.
    void SaveSheetAs(const std::string& name) {
        Answer(Brings([&] { Key("ctrl+s"); }), Work(name + ".SHX"));
        Front(name);
        WaitFile(Work(name + ".SHX"));
    }
    // The saved sheet NAME.SHX, closed before, added to the project through the project window's
    // add button and opened from its row (Ctrl+E).
    void AddToProject(const std::string& project, const std::string& sheet) {
        Front(project);
        Answer(Brings([&] { Click(kAddSheets); }), Work(sheet + ".SHX"));
        Front(project);
        Click(kFirstRow);
        Key("ctrl+e");
        Front(sheet);
        Shoot("opened-in-project");
    }

    // ---- Windows ----

    // The window with the title (a regular expression), waited for and brought to the front with
    // the keys.
    std::string Front(const std::string& title, bool menuBar = true) {
        const std::string window = desk->WaitWindow(title);
        if (window.empty()) Fail("no window \"" + title + "\" came");
        if (!desk->Activate(window)) Fail("the window \"" + title + "\" does not take the keys");
        Use(window, menuBar);
        return window;
    }
    // Aims the following clicks at the window's content.
    void Use(const std::string& window, bool menuBar) {
        const XBox box = desk->Geometry(window);
        origin = {box.x, box.y + (menuBar ? kMenuBar : 0)};
    }
    void Gone(const std::string& title) {
        if (!desk->WaitNoWindow(title)) Fail("the window \"" + title + "\" stays");
    }
    // A window that an action brings up (a file panel, a question): waited for, in front.
    template <typename Action>
    std::string Brings(Action action) {
        const std::vector<std::string> before = desk->Windows();
        action();
        const std::string window = desk->WaitNewWindow(before);
        if (window.empty()) Fail("no window came up");
        if (!desk->Activate(window)) Fail("the new window does not take the keys");
        return window;
    }
    // A file panel's answer: the path typed over its proposed name, then Return; waits until the
    // panel has gone (the window under it takes clicks again only then).
    void Answer(const std::string& panel, const std::string& path) {
        desk->Key("ctrl+a");
        desk->Type(path);
        desk->Key("Return");
        if (!desk->WaitGone(panel)) Fail("the file panel stays after " + path);
    }
    // The window closed with the window manager's close button: either it goes, or a question
    // comes up first, whose default button (Return) keeps the changes; whichever state comes
    // first.
    void CloseAnsweringQuestion(const std::string& closing) {
        const std::string window = desk->WaitWindow(closing);
        if (window.empty()) Fail("no window \"" + closing + "\" to close");
        const std::vector<std::string> before = desk->Windows();
        desk->CloseBox(window);
        int gone = 0;
        for (auto end = std::chrono::steady_clock::now() + seconds(240); std::chrono::steady_clock::now() < end;) {
            const std::vector<std::string> windows = desk->Windows();
            const auto has = [](const std::vector<std::string>& list, const std::string& w) {
                return std::find(list.begin(), list.end(), w) != list.end();
            };
            // Gone in two looks in a row (a look may miss windows that change meanwhile).
            gone = has(windows, window) ? 0 : gone + 1;
            if (gone >= 2) return;
            for (const std::string& question : windows) {
                if (has(before, question)) continue;
                if (!desk->Activate(question)) Fail("the question does not take the keys");
                Shoot("question");
                Key("Return");
                if (!desk->WaitGone(question) || !desk->WaitGone(window)) Fail("\"" + closing + "\" stays");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Fail("\"" + closing + "\" stays");
    }
    // Waits until the file exists and its length has settled.
    void WaitFile(const std::string& path) {
        std::error_code error;
        uintmax_t last = uintmax_t(-1);
        for (int i = 0; i < 2400; ++i) {
            const uintmax_t size = fs::file_size(path, error);
            if (!error && size > 0 && size == last) return;
            last = error ? uintmax_t(-1) : size;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Fail("the file " + path + " was not written");
    }

    // ---- Input in the window in use ----

    void Click(At at, int count = 1) const { desk->Click(origin.x + at.x, origin.y + at.y, 1, count); }
    void Move(At at) const { desk->MoveTo(origin.x + at.x, origin.y + at.y); }
    void Drag(At from, At to) const { desk->Drag(origin.x + from.x, origin.y + from.y, origin.x + to.x, origin.y + to.y); }
    void Key(const std::string& keys, int times = 1) const { desk->Key(keys, times); }
    void Type(const std::string& text) const { desk->Type(text); }

    // The library chosen in the library pane's list of libraries (it stays chosen, the Module
    // Port Shortcuts choose theirs), then its item list: typing chooses the item, which the
    // library-part tool places.
    void ChooseLibraryItem(At library, const std::string& name) {
        Click(library);
        Click(kItemList);
        Type(name);
        Click(kLibraryPartTool);
    }
    // A wire drawn with the tool in hand from the first point through the corners to the last
    // (double-clicked: the wire ends there).
    void Wire(const std::vector<At>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
            if (i > 0) Move({(points[i - 1].x + points[i].x) / 2, (points[i - 1].y + points[i].y) / 2});
            Click(points[i], i + 1 == points.size() ? 2 : 1);
        }
    }
    // The name typed into the signal dialog in front, which is then closed with its OK; the
    // picture is NN-SHOT-NAME.png.
    void AnswerSignalInfo(const std::string& sheet, const std::string& name, const std::string& shot = "signal") {
        Front("Signal Info", false);
        Key("ctrl+a");
        Type(name);
        Shoot(shot + "-" + name);
        Key("Return");
        Gone("Signal Info");
        Front(sheet);
    }
    // A net named through the signal dialog a double click on its wire opens, with the arrow
    // tool.
    void NameNet(const std::string& sheet, At onWire, const std::string& name) {
        Click(kArrowTool);
        Click(onWire, 2);
        AnswerSignalInfo(sheet, name);
    }
    // A wire drawn with a port chosen from the Module Port Shortcuts (the library-part tool in
    // hand) from a pin to an empty spot: the click there places the port and ends the wire, and
    // the new net's name is asked at once in the signal dialog, which is modal: until it is
    // answered the sheet takes no clicks.
    void PortWire(const std::string& sheet, At pin, At end, const std::string& name) {
        Click(pin);
        Move({(pin.x + end.x) / 2, (pin.y + end.y) / 2});
        Click(end);
        AnswerSignalInfo(sheet, name, "port-signal");
    }
    // A part's value typed into the value cell of Symbol Information's Attributes tab: the tab
    // opens editing the first row's name, Tab goes on to its value.
    void TypeValue(const std::string& sheet, At part, const std::string& value) {
        Click(kArrowTool);
        Click(part, 2);
        Front("Symbol Information", false);
        Click(kSecondTab);
        Shoot("tab-" + value);
        Key("Tab");
        Key("ctrl+a");
        Type(value);
        Shoot("value-" + value);
        Click(kSymbolOK);
        Gone("Symbol Information");
        Front(sheet);
    }
    // A sheet symbol of the child sheet file dragged out with the sub-sheet tool, named and given
    // the child's ports.
    void SheetSymbol(const std::string& sheet, At from, At to, const std::string& designator, const std::string& child) {
        Click(kSubSheetTool);
        Drag(from, to);
        Front("Symbol Information", false);
        Type(designator);
        Answer(Brings([&] { Click(kSelectSheet); }), child);
        Front("Symbol Information", false);
        Click(kPortPinsTab);
        Click(kReadPorts);
        Shoot("sheet-symbol-" + designator);
        Click(kSymbolOK);
        Gone("Symbol Information");
        Front(sheet);
    }

    std::string Tool(const std::string& tool, const std::vector<std::string>& arguments) const {
        std::string command = std::string(PLEXA_TOOLS_DIR) + "/" + tool;
        for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
        const std::string out = Work("tool.out");
        const int status = std::system((command + " >" + ShellQuoted(out) + " 2>&1").c_str());
        std::string text;
        ReadFile(out, text);
        EXPECT_EQ(status, 0) << command << "\n" << text;
        return text;
    }

    // The folder of the screenshots, under the build's test output.
    std::string shots = "e2e-real";
    TempDir dir;
    std::unique_ptr<XDesktop> desk;
    std::unique_ptr<ChildProcess> plexa;
    At origin{0, 0};
    int step = 0;
    std::string stepName, earlierErrors;
    std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
};

// Lines of the text that start with the prefix, joined.
inline std::string Grep(const std::string& text, const std::string& prefix) {
    std::string out;
    for (const std::string& line : LinesStartingWith(text, prefix)) out += line + "\n";
    return out;
}

// The lines lib-tool's long listing gives for the item: its name and the indented lines after it.
inline std::string ItemListing(const std::string& listing, const std::string& item) {
    const size_t start = listing.find("\n" + item + "\n");
    if (start == std::string::npos) return "";
    size_t end = start + item.size() + 2;
    while (end < listing.size() && listing[end] == ' ') end = listing.find('\n', end) + 1;
    return listing.substr(start + 1, end - start - 1);
}


}  // namespace plexa::test
