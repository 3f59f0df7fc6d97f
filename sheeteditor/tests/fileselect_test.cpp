// The editor's open-files panel: the kinds of files each mask offers, one file returned or every
// chosen file processed, the remembered folder of each kind of panel, cancels and failures.
#include "sheeteditor/fileselect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/openkinds.h"
#include "platform/panel_platform.h"
#include "tests/support/testing.h"
#include "toolkit/tests/toolkit_fixture.h"

namespace plexa::test {
namespace {

// Zeroing the whole record first leaves the name terminated, since strncpy copies at most one byte
// less than the field holds. Type and creator are copied as exactly four bytes with no terminator,
// so both arguments need at least four characters.
FileSpec Named(const char* name, const char* type = "????", const char* creator = "????") {
    FileSpec spec;
    std::memset(&spec, 0, sizeof spec);
    std::strncpy(spec.name, name, sizeof spec.name - 1);
    std::memcpy(spec.type, type, 4);
    std::memcpy(spec.creator, creator, 4);
    return spec;
}

// A matching extension is enough in either case of letters, and so is a matching type: "sheet"
// passes as SCH4 without any extension. TEXT files depend on the creator for databases but not for
// scripts. A mask of 0 admits nothing, even when name and type both fit.
TEST(OpenKinds, EachKindAdmitsItsTypeOrExtension) {
    struct Case {
        FileSpec spec;
        uint32_t mask;
        bool offered;
    } cases[] = {
        {Named("Top.shx"), kOpenKindSheets, true},
        {Named("Top.shx"), kOpenKindProjects, false},
        {Named(".SHX"), kOpenKindSheets, false},  // a name of four characters has no extension
        {Named("T.SHX"), kOpenKindSheets, true},
        {Named("sheet", "SCH4"), kOpenKindSheets, true},
        {Named("Main.Prx"), kOpenKindProjects, true},
        {Named("parts", "LIB4"), kOpenKindLibraries | kOpenKindSheets, true},
        {Named("net.asc"), kOpenKindDatabases, true},
        {Named("notes", "TEXT", "QPLX"), kOpenKindDatabases, true},
        {Named("notes", "TEXT", "ttxt"), kOpenKindDatabases, false},
        {Named("notes", "TEXT", "ttxt"), kOpenKindScripts, true},
        {Named("run.SXP"), kOpenKindScripts, true},
        {Named("Top.SHX", "SCH4"), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileMatchesOpenKinds(&c.spec, c.mask), c.offered) << c.spec.name << " " << c.mask;
    // The filter receives its mask through an untyped pointer. The same project file that the
    // sheets mask refuses passes when the pointer is null, so null means no restriction rather
    // than an empty mask.
    uint32_t sheets = kOpenKindSheets;
    const FileSpec project = Named("Main.PRX");
    EXPECT_FALSE(MacOpenFilesFilter(&project, &sheets));
    EXPECT_TRUE(MacOpenFilesFilter(&project, nullptr));
}

struct Chosen {
    std::string name;
    int32_t index, count;
};

// The file is recorded before its status is returned, so a file that fails still appears in the
// list. The caller must pass a std::vector<Chosen> as the value, because the cast can't check it.
OSStatus Collect(const FileSpec* spec, int32_t index, int32_t count, void* value) {
    static_cast<std::vector<Chosen>*>(value)->push_back({spec->name, index, count});
    return std::strcmp(spec->name, "Fails.SHX") == 0 ? status::kBusy : status::kNoErr;
}

class FileSelect : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        TestResetFilePanels();
        for (const char* name : {"A.SHX", "B.PRX", "C.TXT", "Fails.SHX"}) WriteFile(dir_.file(name), "x");
        SetFileSelectHooks(FileSelectHooks{});
    }
    void TearDown() override {
        SetFileSelectHooks(FileSelectHooks{});
        TestResetFilePanels();
        ToolkitTest::TearDown();
    }
    // Has to run before the call that opens the panel, since the answer is queued and not given on
    // demand. The names become full paths inside the test's own folder, and that folder goes along
    // even with a cancel.
    void Answer(bool accept, const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir_.file(name));
        TestQueueFilePanelAnswer(accept, paths, dir_.path());
    }
    // An empty string stands for an invalid directory reference, which is how the tests recognise
    // that nothing has been remembered under an index.
    std::string RememberedFolder(int32_t index) {
        DirectoryRef folder;
        GetPrefDirectory(index, &folder);
        std::string path;
        if (!IsDirectoryInvalid(&folder)) {
            EXPECT_EQ(status::kNoErr, CreateDirectoryURLFromDirectory(&folder, &path));
        }
        return path;
    }
    TempDir dir_;
};

TEST_F(FileSelect, WithoutAProcessorOneFileOfTheKindIsReturned) {
    const int32_t index = 101;
    ASSERT_EQ(RememberedFolder(index), "");
    // The text file is put first on purpose: a function that simply took the first answered path
    // would return C.TXT here.
    Answer(true, {"C.TXT", "A.SHX"});
    FileSpec result = Named("untouched");
    EXPECT_EQ(SelectAndProcessFiles(kOpenKindSheets, index, "Open Sheet", "", nullptr, nullptr, &result), 0);
    EXPECT_STREQ(result.name, "A.SHX") << "the text file is not offered";
    EXPECT_FALSE(TestLastFilePanelRequest()->multiple);
    EXPECT_EQ(TestLastFilePanelRequest()->folder, "") << "no folder was remembered yet";
    // rfind with position 0 can match only at the start, so this is a prefix test. It accepts a
    // remembered path that continues after the folder's name, for example with a closing
    // separator.
    EXPECT_EQ(RememberedFolder(index).rfind(dir_.path(), 0), 0u) << RememberedFolder(index);

    // The next panel of the kind starts where the last one ended; a cancel changes no result.
    Answer(false, {});
    EXPECT_EQ(SelectAndProcessFiles(kOpenKindSheets, index, "Open Sheet", "", nullptr, nullptr, &result),
              status::kUserCancelled);
    EXPECT_EQ(TestLastFilePanelRequest()->folder.rfind(dir_.path(), 0), 0u);
    EXPECT_STREQ(result.name, "A.SHX");
}

TEST_F(FileSelect, AProcessorGetsEveryChosenFileAndItsFailureEndsThePanel) {
    std::vector<Chosen> chosen;
    Answer(true, {"A.SHX", "C.TXT", "B.PRX"});
    EXPECT_EQ(SelectAndProcessFiles(kOpenKindSheets | kOpenKindProjects, 102, "Add", "", Collect, &chosen, nullptr), 0);
    EXPECT_TRUE(TestLastFilePanelRequest()->multiple);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].name, "A.SHX");
    EXPECT_EQ(chosen[1].name, "B.PRX");
    // The first file comes with index -1 and not 0, so a processor must not use the index directly
    // as an array position.
    EXPECT_EQ(chosen[0].index, -1);
    // The count covers the files that passed the mask: three were answered, C.TXT was dropped, and
    // the processor is told 2.
    EXPECT_EQ(chosen[1].count, 2);

    chosen.clear();
    // The failing file comes first, so a list of one entry proves that A.SHX was never handed over
    // after kBusy.
    Answer(true, {"Fails.SHX", "A.SHX"});
    EXPECT_EQ(SelectAndProcessFiles(kOpenKindSheets, 103, "Add", "", Collect, &chosen, nullptr), status::kBusy);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(RememberedFolder(103), "") << "a failed panel remembers no folder";
    // With neither a processor nor a result record there is nowhere to deliver a file, so the call
    // is refused. No answer is queued for it.
    EXPECT_EQ(SelectAndProcessFiles(kOpenKindSheets, 103, "Add", "", nullptr, nullptr, nullptr), status::kParamErr);
}

TEST_F(FileSelect, TheSheetChooserGivesTheChosenSheetsUpToItsCapacity) {
    FileSpec files[2] = {Named("untouched"), Named("untouched")};
    Answer(true, {"A.SHX", "C.TXT", "Fails.SHX"});
    EXPECT_EQ(ChooseSheetFiles("Add Project Sheets", "Add", files, 2), 2);
    EXPECT_EQ(TestLastFilePanelRequest()->title, "Add Project Sheets");
    EXPECT_EQ(TestLastFilePanelRequest()->prompt, "Add");
    EXPECT_TRUE(TestLastFilePanelRequest()->multiple);
    EXPECT_STREQ(files[0].name, "A.SHX");
    EXPECT_STREQ(files[1].name, "Fails.SHX") << "the text file is not offered";

    // More files than room: the first ones are kept; a cancel gives its status.
    Answer(true, {"Fails.SHX", "A.SHX"});
    EXPECT_EQ(ChooseSheetFiles("Add Project Sheets", "Add", files, 1), 1);
    EXPECT_STREQ(files[0].name, "Fails.SHX");
    // This slot still holds the name from the earlier call. A write past the capacity of 1 would
    // have put A.SHX here.
    EXPECT_STREQ(files[1].name, "Fails.SHX");
    Answer(false, {});
    // One return value carries either the number of files stored or a status, so callers must tell
    // the two apart before using it as a count.
    EXPECT_EQ(ChooseSheetFiles("Add Project Sheets", "Add", files, 2), status::kUserCancelled);
    EXPECT_EQ(TestLastFilePanelRequest()->folder.rfind(dir_.path(), 0), 0u) << "the documents' folder is remembered";
}

}  // namespace
}  // namespace plexa::test
