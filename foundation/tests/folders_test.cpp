// Standard folders under XDG variables pointed at a temporary folder, subfolder names that could
// leave their folder, and the access-point list with a scripted folder chooser.
#include "foundation/folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "foundation/datafile.h"
#include "tests/support/testing.h"

namespace plexa {
namespace {

using test::EnvScope;

// Turns a directory into its path for comparison. A directory that does not resolve is reported as
// a test failure here.
std::string Path(const DirectoryRef& directory) {
    std::string path;
    EXPECT_EQ(CreateDirectoryURLFromDirectory(&directory, &path), 0);
    return path;
}

// Points the home, data and config variables into a temporary folder before each test, so no test
// touches the real folders of the account. None of the three folders exists at the start; a test
// makes those it needs.
class FoldersTest : public ::testing::Test {
protected:
    FoldersTest()
        : home_("HOME", dir_.file("home")), data_("XDG_DATA_HOME", dir_.file("data")),
          config_("XDG_CONFIG_HOME", "relative/is/ignored") {}
    // The chooser hook and the list of access points outlive a single test, so both are put back
    // to empty here.
    void TearDown() override {
        SetFolderChooserHook(nullptr);
        VXSaveAccessPoints(true);
    }
    // Declared before the variables because their initial values use its path. Members are
    // destroyed in reverse order, so the folder also outlasts them.
    test::TempDir dir_;
    EnvScope home_, data_, config_;
};

TEST_F(FoldersTest, AppLibraryFolderIsMadeUnderTheDataFolder) {
    DirectoryRef folder;
    ASSERT_TRUE(VXGetAppLibraryDirectory("Orvix", &folder));
    EXPECT_EQ(Path(folder), dir_.file("data") + "/Orvix/com.orvix.Plexa");
    // Without a company name the folder "Anonymous" takes its place.
    ASSERT_TRUE(VXGetAppLibraryDirectory(nullptr, &folder));
    EXPECT_EQ(Path(folder), dir_.file("data") + "/Anonymous/com.orvix.Plexa");

    FileSpec spec;
    // Gives a spec for a file in the same folder as above, although no preference file has been
    // written.
    ASSERT_EQ(VXBuildPreferenceFileSpec("Plexa Preferences", "Orvix", 0, 0, &spec), 0);
    char path[1024];
    ASSERT_EQ(PathNameFromFileSpec(&spec, false, path, sizeof path, nullptr), 0);
    EXPECT_EQ(std::string(path), dir_.file("data") + "/Orvix/com.orvix.Plexa/Plexa Preferences");
}

TEST_F(FoldersTest, UserDomainFolders) {
    DirectoryRef folder;
    // A relative XDG variable is ignored: the config folder is under the home folder.
    test::WriteFile(dir_.file("placeholder"), "");
    ASSERT_EQ(::mkdir(dir_.file("home").c_str(), 0700), 0);
    // Creating applies together with a subfolder. Without one, a missing settings folder stays
    // missing, so this fails even with create set.
    EXPECT_FALSE(VXGetUserDomainDirectory(kVXFolderPreferences, nullptr, true, &folder));
    // Makes ".config" as an ordinary subfolder of home. The next call then finds it as the
    // settings folder and makes "Orvix" in it.
    ASSERT_TRUE(VXGetUserDomainDirectory(kVXFolderHome, ".config", true, &folder));
    ASSERT_TRUE(VXGetUserDomainDirectory(kVXFolderPreferences, "Orvix", true, &folder));
    EXPECT_EQ(Path(folder), dir_.file("home") + "/.config/Orvix");
    // Without create a missing subfolder is not found.
    EXPECT_FALSE(VXGetUserDomainDirectory(kVXFolderHome, "Missing", false, &folder));
    EXPECT_TRUE(IsDirectoryInvalid(&folder));
    // A folder kind that is not known fails instead of falling back to some default folder.
    EXPECT_FALSE(VXGetUserDomainDirectory(99, nullptr, false, &folder));
    EXPECT_TRUE(VXGetBundleResourcesDirectory(&folder));
}

// A new account without a settings folder yet: the folder and the ones above it are made with
// the program's own folder in it, which is where its preferences go.
TEST_F(FoldersTest, AMissingSettingsFolderIsMadeWithTheSubfolder) {
    // Replaces the relative value from the fixture for the rest of this test. Neither "new" nor
    // "config" exists, so two levels have to be made above the subfolder.
    EnvScope config("XDG_CONFIG_HOME", dir_.file("new/config"));
    DirectoryRef folder;
    EXPECT_FALSE(VXGetUserDomainDirectory(kVXFolderPreferences, "plexa", false, &folder));
    ASSERT_TRUE(VXGetUserDomainDirectory(kVXFolderPreferences, "plexa", true, &folder));
    EXPECT_EQ(Path(folder), dir_.file("new/config") + "/plexa");
    // A name that would leave the folder makes nothing.
    EnvScope cache("XDG_CACHE_HOME", dir_.file("cache"));
    EXPECT_FALSE(VXGetUserDomainDirectory(kVXFolderCaches, "../out", true, &folder));
    struct stat st{};
    // The cache folder itself must still be missing, which shows that the name is checked before
    // anything is made.
    EXPECT_NE(::stat(dir_.file("cache").c_str(), &st), 0);
}

TEST_F(FoldersTest, SubfolderNamesStayInsideTheirFolder) {
    DirectoryRef folder;
    const std::string base = dir_.path();
    // The order of the rows matters: "new" is missing, then made, then found without create. The
    // row for "placeholder" meets an ordinary file of that name, which is neither replaced nor
    // taken for a folder.
    struct Case {
        const char* name;
        bool create;
        OSStatus status;
    } cases[] = {
        {"new", false, status::kFolderNotFound},
        {"new", true, status::kNoErr},
        {"new", false, status::kNoErr},
        {"..", true, status::kParamErr},
        {".", true, status::kParamErr},
        {"a/b", true, status::kParamErr},
        {"", true, status::kParamErr},
        {"placeholder", true, status::kDuplicateName},
    };
    test::WriteFile(dir_.file("placeholder"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindOrCreateSubFolder(base.c_str(), c.name, c.create, &folder), c.status);
        // The directory is valid exactly when the call succeeded, so a caller may test either one.
        EXPECT_EQ(IsDirectoryInvalid(&folder), c.status != status::kNoErr);
    }
    // A name of 200 bytes is refused as a bad parameter and not shortened, since a shortened name
    // could lead to a different folder.
    const std::string longName(200, 'n');
    EXPECT_EQ(FindOrCreateSubFolder(base.c_str(), longName.c_str(), true, &folder), status::kParamErr);
    EXPECT_FALSE(VXGetAppLibraryDirectory("../escape", &folder));
    // A base path that is not absolute is not found, whatever the current folder is.
    EXPECT_EQ(FindOrCreateSubFolder("relative", nullptr, false, &folder), status::kFolderNotFound);
}

// What the scripted chooser answers next: the path of a folder, or empty for a user who cancels.
// It is global because the chooser's parameters have no place for it.
std::string gChosen;
OSStatus ScriptedChooser(DirectoryRef* directory, const char* title, const char* prompt,
                         const DirectoryRef*) {
    EXPECT_STREQ(title, "Choose Accessible Location");
    EXPECT_STREQ(prompt, "Choose");
    if (gChosen.empty()) return status::kUserCancelled;
    return DirectoryFromDirectoryURL(gChosen, directory);
}

TEST_F(FoldersTest, AccessPoints) {
    DirectoryRef folder;
    EXPECT_EQ(VXChooseAccessPoint(&folder), status::kParamErr);  // no chooser installed
    SetFolderChooserHook(ScriptedChooser);
    // The folders are made first, since the chooser can only return a reference to an existing
    // one.
    ASSERT_EQ(FindOrCreateSubFolder(dir_.path().c_str(), "b", true, &folder), 0);
    ASSERT_EQ(FindOrCreateSubFolder(dir_.path().c_str(), "a", true, &folder), 0);
    for (const char* name : {"b", "a"}) {
        gChosen = dir_.file(name);
        ASSERT_EQ(VXChooseAccessPoint(&folder), 0);
        EXPECT_EQ(Path(folder), gChosen);
    }
    // The same folder again, also through another path.
    gChosen = dir_.file("a/../a");
    // The result pointer may be null when only the status is of interest. A folder already in the
    // list is reported and not added again.
    EXPECT_EQ(VXChooseAccessPoint(nullptr), status::kDuplicateName);
    gChosen.clear();
    EXPECT_EQ(VXChooseAccessPoint(nullptr), status::kUserCancelled);
    // Still two: neither the duplicate nor the cancelled choice changed the list.
    ASSERT_EQ(VXCountAccessPoints(), 2);
    // Never sandboxed: loading and saving leave the list alone.
    VXLoadAccessPoints();
    VXSaveAccessPoints(false);
    EXPECT_EQ(VXCountAccessPoints(), 2);
    // Indexes start at 0, so 2 is the first one past the end.
    EXPECT_FALSE(VXGetIndexedAccessPoint(2, &folder));
    EXPECT_TRUE(IsDirectoryInvalid(&folder));
    ASSERT_TRUE(VXGetIndexedAccessPoint(0, &folder));
    // Remembers whichever folder comes first, so the test does not depend on the order of the
    // list.
    const std::string first = Path(folder);
    EXPECT_TRUE(VXRemoveIndexedAccessPoint(0));
    EXPECT_FALSE(VXRemoveIndexedAccessPoint(5));
    // After the removal the other folder has moved down to index 0.
    ASSERT_TRUE(VXGetIndexedAccessPoint(0, &folder));
    EXPECT_NE(Path(folder), first);
    // Called with true, saving also empties the list; with false above it left both entries in
    // place.
    VXSaveAccessPoints(true);
    EXPECT_EQ(VXCountAccessPoints(), 0);
}

}  // namespace
}  // namespace plexa
