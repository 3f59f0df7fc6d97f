// File panels answered by the platform's test seam: chosen files and their order, type lists,
// the open filter, shell requests, save panels, folder choosers, and names that fit no file spec.
#include "toolkit/vx_filepanels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "platform/cursor_platform.h"
#include "platform/panel_platform.h"
#include "tests/support/testing.h"
#include "toolkit/tests/toolkit_fixture.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_tracking.h"

namespace plexa {
namespace {

// Runs each panel call against answers queued beforehand, so no panel waits for a person. A test
// queues what the panel is to return, makes the call, then checks the status, the changed FileSpec
// or DirectoryRef, and the request the seam recorded. For multiple files, Collect gathers what the
// call hands over into a vector of Opened. The fixture supplies a temporary folder with one small
// file per kind, a subfolder and a file with an overlong name. The answer queue, the open filter
// and the shell request count outlive a single call, so set-up and tear-down reset them.
struct Opened {
    std::string name;
    int32_t index, count;
};

// Records each file before deciding the status, so a file that is refused with kBusy still appears
// in the vector. The userData must point to a vector: the cancel test can pass null because no
// file is handed over there.
OSStatus Collect(const FileSpec* spec, int32_t index, int32_t count, void* userData) {
    static_cast<std::vector<Opened>*>(userData)->push_back({spec->name, index, count});
    return spec->name == std::string("stop.TXT") ? status::kBusy : status::kNoErr;
}

// Turns a directory reference back into a path, since the tests compare folders as text. A failed
// conversion fails the test but still returns the string, which keeps the later comparisons
// running.
std::string Path(const DirectoryRef& directory) {
    std::string path;
    EXPECT_EQ(status::kNoErr, CreateDirectoryURLFromDirectory(&directory, &path));
    return path;
}

class FilePanelsTest : public test::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // Recording has to be on before a test opens files without a procedure, because
        // VXCountShellRequests is then the evidence checked.
        VXResetShellRequestsForTesting(true);
        TestResetFilePanels();
        for (const char* name : {"a.SHX", "b.PRX", "c.TXT", "d.bin", "stop.TXT", "Tool.desktop"})
            test::WriteFile(dir_.file(name), "x");
        ASSERT_EQ(::mkdir(dir_.file("sub").c_str(), 0700), 0);
        // The name is 174 bytes long, 170 letters and ".SHX": the file system takes it, but a file
        // spec does not.
        longName_ = dir_.file(std::string(170, 'n') + ".SHX");
        test::WriteFile(longName_, "x");
        ASSERT_EQ(DirectoryFromDirectoryURL(dir_.path(), &folder_), 0);
    }
    void TearDown() override {
        TestResetFilePanels();
        // The filter is removed here as well, so a test that stops early cannot leave RefuseAll in
        // force for the next one.
        VXInstallMacOpenFilesFilter(nullptr, nullptr);
        VXResetShellRequestsForTesting(false);
        ToolkitTest::TearDown();
    }
    // Answers one multiple-choice panel with the given names and returns the files that reached
    // Collect. Bare names are taken from the temporary folder, names starting with a slash as they
    // are. The status is passed out only when result is given, because a refused file shows up
    // simply as a shorter vector.
    std::vector<Opened> Open(const char* types, const std::vector<std::string>& names,
                             OSStatus* result = nullptr) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(name[0] == '/' ? name : dir_.file(name));
        // The answer must be in the queue before the call, which runs the panel to its end and
        // returns with the files already delivered.
        TestQueueFilePanelAnswer(true, paths);
        std::vector<Opened> opened;
        // The call writes the panel's folder back through this pointer, so it gets a copy and
        // folder_ stays the starting folder.
        DirectoryRef folder = folder_;
        const OSStatus st = VXAskOpenFiles("", types, kVXPanelMultiple, &folder, nullptr, "",
                                           Collect, &opened);
        if (result) *result = st;
        return opened;
    }
    test::TempDir dir_;
    std::string longName_;
    DirectoryRef folder_;
};

TEST_F(FilePanelsTest, OpenFilesInThePanelsOrder) {
    // The chosen order is deliberately not alphabetical, so sorted delivery would fail, and the
    // overlong name sits between two good ones to show that the walk goes on after it.
    TestQueueFilePanelAnswer(true, {dir_.file("c.TXT"), longName_, dir_.file("a.SHX")});
    std::vector<Opened> opened;
    DirectoryRef folder = folder_;
    ASSERT_EQ(VXAskOpenFiles("Caf\x8E", "SCH4TEXT", kVXPanelStartInFolder | kVXPanelMultiple,
                             &folder, nullptr, "Open", Collect, &opened),
              0);
    // The long name gives no file spec: skipped, but counted.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].name, "c.TXT");
    // The first file carries -1 rather than 0, so a procedure cannot use the index directly as an
    // array position.
    EXPECT_EQ(opened[0].index, -1);
    EXPECT_EQ(opened[0].count, 3);
    EXPECT_EQ(opened[1].name, "a.SHX");
    EXPECT_EQ(opened[1].index, 1);
    EXPECT_EQ(Path(folder), dir_.path());
    const PlatformFilePanelRequest* request = TestLastFilePanelRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->title, "Caf\xC3\xA9");  // Mac Roman text shown as UTF-8
    EXPECT_EQ(request->prompt, "Open");
    EXPECT_EQ(request->folder, dir_.path());
    EXPECT_TRUE(request->multiple);

    // The first failure of the procedure ends the walk.
    OSStatus st = 0;
    // Both names match TEXT. Collect records stop.TXT and returns kBusy, so c.TXT is not delivered
    // and the call returns the procedure's own status.
    EXPECT_EQ(Open("TEXT", {"stop.TXT", "c.TXT"}, &st).size(), 1u);
    EXPECT_EQ(st, status::kBusy);
}

TEST_F(FilePanelsTest, TypeListsDecideWhatIsOffered) {
    struct Case {
        const char* types;
        const char* name;
        bool offered;
    } cases[] = {
        {"SCH4", "a.SHX", true},       {"SCH4", "c.TXT", false},     {"SCH4PRJ4", "b.PRX", true},
        {"SCH4PRJ", "b.PRX", false},   {"", "d.bin", true},          {"????", "d.bin", true},
        {"APPL", "Tool.desktop", true}, {"APPL", "c.TXT", false},    {"TEXT", "sub", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.types) + " " + c.name);
        // The queued answer names the file whatever the list says, so an empty result shows that
        // the call checks the types again on the files it gets back.
        EXPECT_EQ(Open(c.types, {c.name}).size(), c.offered ? 1u : 0u);
    }
}

// Refusing everything makes the exceptions visible: whatever is still enabled was not decided by
// the filter.
bool RefuseAll(const FileSpec*, void*) { return false; }

TEST_F(FilePanelsTest, FilterAndCancel) {
    VXInstallMacOpenFilesFilter(RefuseAll, nullptr);
    EXPECT_TRUE(VXOpenPanelShouldEnable(dir_.file("sub")));  // folders stay enabled
    EXPECT_FALSE(VXOpenPanelShouldEnable(dir_.file("c.TXT")));
    EXPECT_TRUE(VXOpenPanelShouldEnable(longName_));  // gives no file spec
    // The empty type list would accept c.TXT, so it is the filter that drops it from the answer.
    EXPECT_TRUE(Open("", {"c.TXT"}).empty());
    EXPECT_TRUE(VXOpenPanelShouldEnable(dir_.file("c.TXT")));  // cleared with the panel

    // A cancelled panel still reports the folder it showed, and clears the filter.
    VXInstallMacOpenFilesFilter(RefuseAll, nullptr);
    // The third argument is the folder the panel showed when it closed. It differs from the
    // starting folder, so the check below can tell them apart.
    TestQueueFilePanelAnswer(false, {}, dir_.file("sub"));
    DirectoryRef folder = folder_;
    EXPECT_EQ(VXAskOpenFiles("", "", 0, &folder, nullptr, "", Collect, nullptr),
              status::kUserCancelled);
    EXPECT_EQ(Path(folder), dir_.file("sub"));
    EXPECT_TRUE(VXOpenPanelShouldEnable(dir_.file("c.TXT")));
}

TEST_F(FilePanelsTest, WithoutAProcedureFilesGoToTheShell) {
    TestQueueFilePanelAnswer(true, {dir_.file("a.SHX"), dir_.file("b.PRX")});
    DirectoryRef folder = folder_;
    ASSERT_EQ(VXAskOpenFiles("", "SCH4PRJ4", kVXPanelMultiple, &folder, nullptr, "", nullptr,
                             nullptr),
              0);
    // Two files chosen make two requests, one for each file and not one for the whole choice.
    EXPECT_EQ(VXCountShellRequests(), 2);
}

TEST_F(FilePanelsTest, AskFileOpen) {
    FileSpec spec;
    // The spec is both input and output: its directory is where the panel starts, and the choice
    // replaces its contents. Starting with d.bin makes the change to a.SHX visible.
    ASSERT_EQ(FileSpecFromURL(dir_.file("d.bin"), &spec, true, nullptr), 0);
    TestQueueFilePanelAnswer(true, {dir_.file("a.SHX")});
    ASSERT_TRUE(VXAskFileOpen("", "SCH4", kVXPanelStartInFolder | kVXPanelChoosePrompt, &spec, nullptr));
    EXPECT_STREQ(spec.name, "a.SHX");
    // The type code is filled in for the chosen file, SCH4 for the .SHX name, and does not remain
    // that of d.bin.
    EXPECT_STREQ(spec.type, "SCH4");
    EXPECT_EQ(TestLastFilePanelRequest()->prompt, "Choose");

    // Nothing chosen (or a name that fits no spec): the spec keeps its name, its folder becomes
    // the panel's.
    TestQueueFilePanelAnswer(false, {}, dir_.file("sub"));
    EXPECT_FALSE(VXAskFileOpen("", "", 0, &spec, nullptr));
    EXPECT_STREQ(spec.name, "a.SHX");
    EXPECT_EQ(Path(spec.directory), dir_.file("sub"));
    TestQueueFilePanelAnswer(true, {longName_});
    EXPECT_FALSE(VXAskFileOpen("", "", 0, &spec, nullptr));
    EXPECT_STREQ(spec.name, "a.SHX");

    // "Fldr" chooses a folder.
    TestQueueFilePanelAnswer(true, {dir_.file("sub")});
    ASSERT_TRUE(VXAskFileOpen("", "Fldr", 0, &spec, nullptr));
    EXPECT_STREQ(spec.name, "sub");
    EXPECT_EQ(TestLastFilePanelRequest()->kind, PlatformPanelKind::kChooseFolder);
    TestQueueFilePanelAnswer(false, {}, dir_.file("sub"));
    // Name and directory are updated separately: the name is still the "sub" of the earlier
    // choice, while the directory is now the folder shown on cancelling.
    EXPECT_FALSE(VXAskFileOpen("", "Fldr", 0, &spec, nullptr));
    EXPECT_STREQ(spec.name, "sub");
    EXPECT_EQ(Path(spec.directory), dir_.file("sub"));
}

TEST_F(FilePanelsTest, SavePanel) {
    FileSpec spec;
    ASSERT_EQ(FileSpecFromURL(dir_.file("a.SHX"), &spec, true, nullptr), 0);
    // The chosen file does not exist, only its folder does. The path is split into the name
    // "new.SHX" and the directory of "sub".
    TestQueueFilePanelAnswer(true, {dir_.file("sub/new.SHX")});
    ASSERT_EQ(RunSaveFilesPanel("Save", "new.SHX", true, "QPLX", "SCH4", &spec), 0);
    EXPECT_STREQ(spec.name, "new.SHX");
    EXPECT_STREQ(spec.type, "");  // a new file has no codes yet
    EXPECT_EQ(Path(spec.directory), dir_.file("sub"));
    const PlatformFilePanelRequest* request = TestLastFilePanelRequest();
    EXPECT_EQ(request->defaultName, "new.SHX");
    // The panel started in the folder the spec held before the call, although the same spec points
    // to "sub" afterwards.
    EXPECT_EQ(request->folder, dir_.path());
    EXPECT_TRUE(request->createFolders);

    // A name too long for a file spec is reported, not cut to another file's name.
    TestQueueFilePanelAnswer(true, {dir_.file(std::string(200, 's'))});
    EXPECT_EQ(RunSaveFilesPanel("", "", false, "", "", &spec), status::kNoDirectoryRef);
    EXPECT_STREQ(spec.name, "new.SHX");
    TestQueueFilePanelAnswer(false, {});
    EXPECT_FALSE(VXAskFileSave("", "", "", "", false, &spec));
    EXPECT_STREQ(spec.name, "new.SHX");
}

TEST_F(FilePanelsTest, FolderChoosers) {
    DirectoryRef folder = folder_;
    TestQueueFilePanelAnswer(false, {});
    EXPECT_EQ(RunChooseFolderPanel("", kVXPanelStartInFolder | kVXPanelCreateFolders, &folder, ""),
              status::kUserCancelled);
    // Cancelling invalidates the folder, unlike VXAskOpenFiles, which reports the folder shown. A
    // caller that needs its old folder must keep a copy.
    EXPECT_TRUE(IsDirectoryInvalid(&folder));
    EXPECT_EQ(TestLastFilePanelRequest()->folder, dir_.path());
    EXPECT_TRUE(TestLastFilePanelRequest()->createFolders);

    FileSpec spec;
    ASSERT_EQ(FileSpecFromURL(dir_.file("a.SHX"), &spec, false, nullptr), 0);
    TestQueueFilePanelAnswer(true, {dir_.file("sub")});
    // Without kVXPanelFolderAsSpec the directory is the chosen folder itself and the name is
    // empty. With the flag, as below, the name is "sub" and the directory is its parent.
    ASSERT_EQ(VXChooseFolder("", "Use", 0, &spec), 0);
    EXPECT_STREQ(spec.name, "");
    EXPECT_EQ(Path(spec.directory), dir_.file("sub"));
    TestQueueFilePanelAnswer(true, {dir_.file("sub")});
    ASSERT_EQ(VXChooseFolder("", "Use", kVXPanelFolderAsSpec, &spec), 0);
    EXPECT_STREQ(spec.name, "sub");
    EXPECT_EQ(Path(spec.directory), dir_.path());
}

TEST_F(FilePanelsTest, AccessPointsChooseThroughThePanel) {
    VXInstallFolderHooks();
    TestQueueFilePanelAnswer(true, {dir_.file("sub")});
    DirectoryRef chosen;
    ASSERT_EQ(VXChooseAccessPoint(&chosen), 0);
    EXPECT_EQ(Path(chosen), dir_.file("sub"));
    EXPECT_EQ(TestLastFilePanelRequest()->title, "Choose Accessible Location");
    EXPECT_EQ(TestLastFilePanelRequest()->prompt, "Choose");
    VXSaveAccessPoints(true);
    // The chooser hook outlives the test, so it is taken out again.
    SetFolderChooserHook(nullptr);
}

// Every panel shows the standard arrow, not the cursor that was up when it was asked for.
TEST_F(FilePanelsTest, EveryPanelRunsUnderTheArrow) {
    FileSpec spec;
    ASSERT_EQ(FileSpecFromURL(dir_.file("a.SHX"), &spec, false, nullptr), 0);
    DirectoryRef folder = folder_;
    // Each cancelled.
    const std::function<bool()> panels[] = {
        [&] { return VXAskOpenFiles("", "SCH4", 0, &folder, nullptr, "", nullptr, nullptr) == status::kUserCancelled; },
        [&] { return !VXAskFileOpen("", "SCH4", 0, &spec, nullptr); },
        [&] { return !VXAskFileOpen("", "Fldr", 0, &spec, nullptr); },
        [&] { return !VXAskFileSave("", "", "", "", false, &spec); },
        [&] { return RunChooseFolderPanel("", 0, &folder, "") == status::kUserCancelled; },
        [&] { return VXChooseFolder("", "", 0, &spec) == status::kUserCancelled; },
    };
    for (size_t i = 0; i < std::size(panels); ++i) {
        VXSetCursor(kVXCursorCrosshair);
        // The arrow is seen as a null cursor below, so the crosshair must first give a non-null
        // one, or the check would pass without any change.
        ASSERT_NE(PlatformCurrentCursor(), nullptr);
        TestQueueFilePanelAnswer(false, {});
        EXPECT_TRUE(panels[i]()) << i;
        EXPECT_EQ(PlatformCurrentCursor(), nullptr) << i;
        // An answer left in the queue would be taken by the next panel and shift the results of
        // the cases after it.
        EXPECT_EQ(TestQueuedFilePanelAnswers(), 0) << i;
    }
}

TEST(FileTypeStr, BuildAndAppend) {
    char types[16] = "junk";
    // False starts the list afresh and overwrites "junk". True appends, and only the first four
    // characters of "PRJ4xx" are taken.
    VXBuildFileTypeStr(types, nullptr, "SCH4", false);
    VXBuildFileTypeStr(types, nullptr, "PRJ4xx", true);
    EXPECT_STREQ(types, "SCH4PRJ4");
}

}  // namespace
}  // namespace plexa
