/*
 * Exercises the file layer against real files: open references with their marks and ends,
 * creating, copying, moving, replacing and deleting, folder enumeration, path conversion, file
 * dates and temporary files. Tests built on the fixture work in a folder of their own and turn
 * short names into specs or folder references there, then check the outcome through plain system
 * calls as well as through the layer itself. The temporary file tests instead steer process-wide
 * state: the run's temporary folder, TMPDIR and the list of system roots. They drop the run folder
 * before changing where it may be made, and put the environment back afterwards, since later tests
 * in the same process would otherwise inherit it. The copy hook and the time zone are shared in
 * the same way and are restored by the tests that set them.
 */
#include "foundation/datafile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/openfile.h"
#include "foundation/statustext.h"
#include "foundation/tempfiles.h"
#include "tests/support/testing.h"
#include "tests/support/unprivileged.h"

namespace plexa {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Gives each test a fresh folder and helpers that take names relative to it. An empty name stands
// for the folder itself.
class Files : public ::testing::Test {
protected:
    // The file need not exist, so tests can make specs for missing or future files. The folder
    // holding it must exist at this moment, which is why some tests below create a folder, take
    // the spec and only then remove the folder.
    FileSpec Spec(const std::string& name) {
        FileSpec spec;
        EXPECT_EQ(FileSpecFromURL(dir_.file(name), &spec, false, nullptr), 0) << name;
        return spec;
    }
    DirectoryRef Folder(const std::string& name) {
        DirectoryRef folder;
        EXPECT_EQ(DirectoryFromDirectoryURL(dir_.file(name), &folder), 0) << name;
        return folder;
    }
    // An unreadable file yields a marker text instead of an empty string, so a comparison with ""
    // tells an emptied file from one that is gone.
    std::string Content(const std::string& name) {
        std::string bytes;
        return ReadFile(dir_.file(name), bytes) ? bytes : std::string("<missing>");
    }
    // Uses lstat, so a symbolic link counts as existing even when it leads nowhere, and a link is
    // judged by itself and not by its target.
    bool Exists(const std::string& name) {
        struct stat info {};
        return ::lstat(dir_.file(name).c_str(), &info) == 0;
    }
    // The names in the test folder.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        DirectoryRef root = Folder("");
        // The false before the last argument leaves links unresolved, so they appear under their
        // own names. The callback keeps the last part of the location and adds a slash for
        // folders; returning true continues the enumeration.
        EXPECT_EQ(status::kNoErr, EnumFiles(&root, [](const FileSpec* spec, bool isFolder, bool, const std::string& location, void* data) {
            auto* out = static_cast<std::vector<std::string>*>(data);
            out->push_back(location.substr(location.rfind('/') + 1) + (isFolder ? "/" : ""));
            return spec != nullptr;
        }, false, &names));
        return names;
    }
    TempDir dir_;
};

TEST_F(Files, SlotsMarksAndEndOfFile) {
    ASSERT_TRUE(WriteFile(dir_.file("data"), std::string(50, 'd')));
    const FileSpec spec = Spec("data");
    std::vector<DataFileRef> open;
    // Takes every slot, and expects references to be handed out in rising order without gaps.
    for (int i = 0; i < kDataFileSlots; ++i) {
        DataFileRef ref = 0;
        ASSERT_EQ(OpenDataFile(&spec, true, &ref), 0);
        EXPECT_EQ(ref, kFirstDataFileRef + i);
        open.push_back(ref);
    }
    // The reference starts at -1 so that the 0 expected after the refused open must have been
    // written by the call.
    DataFileRef ref = -1;
    EXPECT_EQ(OpenDataFile(&spec, true, &ref), status::kTooManyOpenFiles);
    EXPECT_EQ(ref, 0);
    // Closing reference 10, the first one handed out, frees one slot, and the next open has to
    // reuse exactly that one. This open passes false for its second argument because the file is
    // written through it below; the remaining references are closed from index 1 on, as index 0 is
    // in use again.
    ASSERT_EQ(CloseAndOrFlushDataFile(10, true, false), 0);
    ASSERT_EQ(OpenDataFile(&spec, false, &ref), 0);
    EXPECT_EQ(ref, 10);
    for (size_t i = 1; i < open.size(); ++i) ASSERT_EQ(CloseAndOrFlushDataFile(open[i], true, false), 0);

    // Marks: past the end is set and reported; a read there reads nothing.
    int64_t value = 0;
    // The file has 50 bytes, so 100 lies beyond the end. The call reports that but still moves the
    // mark, unlike a position before the start.
    EXPECT_EQ(SetFileMark(ref, 100, false), status::kEndOfFile);
    ASSERT_EQ(GetFileMarkEx(ref, &value), 0);
    EXPECT_EQ(value, 100);
    char buffer[64];
    int32_t count = 10;
    EXPECT_EQ(ReadFromFile(ref, buffer, &count), status::kEndOfFile);
    EXPECT_EQ(count, 0);
    // Relative to the mark at 100, -101 would give -1. That is refused, and the mark ends up at 0
    // instead of staying at 100.
    EXPECT_EQ(SetFileMark(ref, -101, true), status::kBadPosition);
    ASSERT_EQ(GetFileMarkEx(ref, &value), 0);
    EXPECT_EQ(value, 0);
    // Relative to 0 this gives 40, leaving 10 of the 50 bytes. A request for 20 therefore delivers
    // 10 and still reports the end of the file, so callers must look at the count as well as the
    // status.
    EXPECT_EQ(SetFileMark(ref, 40, true), 0);
    count = 20;
    EXPECT_EQ(ReadFromFile(ref, buffer, &count), status::kEndOfFile);
    EXPECT_EQ(count, 10);

    // Writing, cutting and growing.
    count = 5;
    // The short read left the mark at 50, so the five bytes are appended and the end moves to 55.
    ASSERT_EQ(WriteToFile(ref, "hello", &count), 0);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(GetFileEndEx(ref, &value), 0);
    EXPECT_EQ(value, 55);
    EXPECT_EQ(SetFileEOF(ref, -1), status::kBadPosition);
    ASSERT_EQ(SetFileEOF(ref, 20), 0);
    ASSERT_EQ(GetFileMarkEx(ref, &value), 0);
    EXPECT_EQ(value, 20);  // the mark moved back to the new end
    // Growing from 20 to 30 fills the new bytes 20 to 29 with zeros, which the content check after
    // closing confirms.
    ASSERT_EQ(SetFileEOF(ref, 30), 0);
    ASSERT_EQ(CloseAndOrFlushDataFile(ref, true, true), 0);
    EXPECT_EQ(Content("data"), std::string(20, 'd') + std::string(10, '\0'));

    // Bad references and specs.
    for (DataFileRef bad : {0, 9, 10, 137, 138}) {
        // No data file is open at this point, so numbers inside the range fail just like those
        // outside it; 10 is the reference closed a moment ago. The count is set again each time
        // because a read overwrites it.
        count = 1;
        EXPECT_EQ(ReadFromFile(bad, buffer, &count), status::kFileNotOpen) << bad;
        EXPECT_EQ(GetFileEndEx(bad, &value), status::kFileNotOpen);
        EXPECT_EQ(value, -1);
        EXPECT_EQ(CloseAndOrFlushDataFile(bad, true, false), status::kFileNotOpen);
    }
    // A spec with an empty name denotes its directory, so there is no file to open.
    FileSpec folder = Spec("data");
    folder.name[0] = 0;
    EXPECT_EQ(OpenDataFile(&folder, true, &ref), status::kEmptyFileName);
    const FileSpec missing = Spec("missing");
    EXPECT_EQ(OpenDataFile(&missing, true, &ref), status::kNotFound);
    ASSERT_EQ(::mkdir(dir_.file("sub").c_str(), 0755), 0);
    const FileSpec sub = Spec("sub");
    EXPECT_EQ(OpenDataFile(&sub, true, &ref), status::kIsFolder);
    // Opening a pipe normally waits for the other end. Nobody opens that end here, so an
    // implementation that waited would hang the test instead of returning a status.
    ASSERT_EQ(::mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    const FileSpec pipe = Spec("pipe");
    EXPECT_EQ(OpenDataFile(&pipe, true, &ref), status::kNotRegularFile);
    EXPECT_EQ(OpenDataFile(&pipe, false, &ref), status::kNotRegularFile);
    FileSpec device{};
    ASSERT_EQ(FileSpecFromURL("/dev/zero", &device, false, nullptr), 0);
    EXPECT_EQ(OpenDataFile(&device, true, &ref), status::kNotRegularFile);
    EXPECT_EQ(ref, 0);
}

TEST_F(Files, CreateDataFileKeepsOrRemakes) {
    // Both sheets start with the same bytes, so what happens to each depends only on the type
    // asked for. The length is given explicitly and covers the four letters, two control bytes and
    // four letters.
    std::string sheet("ORDF\x01\x02SCH4", 10);
    sheet += "content";
    ASSERT_TRUE(WriteFile(dir_.file("kept.SHX"), sheet));
    ASSERT_TRUE(WriteFile(dir_.file("remade.SHX"), sheet));
    // Thirty days back is far enough from now that a date kept from the old file cannot be
    // mistaken for one set by remaking it.
    const int32_t old = VXGetCurrentDateTime(0) - 86400 * 30;
    VXFileTimes times{0, old, old};
    FileSpec kept = Spec("kept.SHX"), remade = Spec("remade.SHX"), fresh = Spec("fresh.SHX");
    ASSERT_EQ(VXSetGlobalFileTimes(&remade, &times, kFileTimeModification | kFileTimeAccess), 0);

    EXPECT_EQ(CreateDataFile(&kept, "QPLX", "SCH4", false), 0);
    EXPECT_EQ(Content("kept.SHX"), sheet);
    EXPECT_STREQ(kept.type, "SCH4");
    EXPECT_EQ(CreateDataFile(&kept, "ABCD", "SCH4", true), 0);  // other creator kept
    EXPECT_EQ(Content("kept.SHX"), sheet);

    // Asking for another type empties the file, yet its modification date stays the old one.
    EXPECT_EQ(CreateDataFile(&remade, "QPLX", "TEXT", false), 0);
    EXPECT_EQ(Content("remade.SHX"), "");
    VXFileTimes after{};
    ASSERT_EQ(VXGetGlobalFileTimes(&remade, &after), 0);
    EXPECT_EQ(after.modification, old);

    // A null creator is accepted and leaves an empty string in the spec.
    EXPECT_EQ(CreateDataFile(&fresh, nullptr, "TEXT", false), 0);
    EXPECT_EQ(Content("fresh.SHX"), "");
    EXPECT_STREQ(fresh.creator, "");
    // The strict variant refuses a name already taken, where the other one would keep or remake
    // the file.
    EXPECT_EQ(CreateNewDataFile(&fresh, nullptr, nullptr), status::kDuplicateName);

    // An empty file (one made for a writer under a temporary name) is taken as it is.
    struct stat made {};
    // The inode number is compared before and after: an equal one shows that the same file was
    // taken over, not deleted and made again, which would break a writer holding it open.
    ASSERT_EQ(::stat(dir_.file("fresh.SHX").c_str(), &made), 0);
    EXPECT_EQ(CreateDataFile(&fresh, "QPLX", "SCH4", false), 0);
    struct stat taken {};
    ASSERT_EQ(::stat(dir_.file("fresh.SHX").c_str(), &taken), 0);
    EXPECT_EQ(taken.st_ino, made.st_ino);
}

// A temporary file beside a given one is made at once under a name of its own: files made one
// after another never share a name.
TEST_F(Files, TemporaryFilesBesideAFileEachHaveTheirOwnName) {
    // Both specs start from the same target, which is never created. The calls put the new names
    // into the specs, so the folder holds exactly two entries afterwards.
    FileSpec first = Spec("target"), second = Spec("target");
    ASSERT_EQ(CreateTemporaryFileBeside("Tst", &first), 0);
    ASSERT_EQ(CreateTemporaryFileBeside("Tst", &second), 0);
    EXPECT_STRNE(first.name, second.name);
    EXPECT_EQ(Names().size(), 2u);
}

// The hook receives the number of bytes copied so far and stops the copy with any status other
// than 0. It lets the start pass and fails once data has been written, the moment when a partial
// copy exists.
OSStatus FailAfterFirstChunk(int64_t copied) { return copied > 0 ? -34 : 0; }

TEST_F(Files, ReplacingNeverLosesTheOldFile) {
    const std::string big(200000, 'n');
    ASSERT_TRUE(WriteFile(dir_.file("new"), big));
    ASSERT_TRUE(WriteFile(dir_.file("old"), "old content"));
    const FileSpec from = Spec("new"), to = Spec("old"), missing = Spec("missing");

    EXPECT_EQ(VXCopyFile(&from, &to, 0), status::kDuplicateName);
    // A missing source has to be noticed before anything happens to the target, even with
    // replacing allowed.
    EXPECT_EQ(VXCopyFile(&missing, &to, kCopyReplace), status::kNotFound);
    SetCopyChunkHook(FailAfterFirstChunk);
    EXPECT_EQ(VXCopyFile(&from, &to, kCopyReplace), -34);
    // The same failure with a target that does not exist yet: no partial file may appear under its
    // name, which the list of names below proves.
    EXPECT_EQ(VXCopyFile(&from, &missing, 0), -34);
    // The hook is shared by all copies, so it is cleared before the copies that are meant to
    // succeed.
    SetCopyChunkHook(nullptr);
    EXPECT_EQ(Content("old"), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"new", "old"}));  // no staged copy left behind

    // A successful replace keeps the old file's dates with flag 2.
    const int32_t old = VXGetCurrentDateTime(0) - 86400 * 400;
    VXFileTimes times{0, old, old};
    ASSERT_EQ(VXSetGlobalFileTimes(&to, &times, kFileTimeModification), 0);
    ASSERT_EQ(VXCopyFile(&from, &to, kCopyReplace | kCopyKeepDates), 0);
    EXPECT_EQ(Content("old"), big);
    VXFileTimes after{};
    ASSERT_EQ(VXGetGlobalFileTimes(&to, &after), 0);
    EXPECT_EQ(after.modification, old);

    // Move, with and without replacing; replace by rename.
    const FileSpec moved = Spec("moved");
    ASSERT_EQ(VXMoveFile(&from, &moved, 0), 0);
    EXPECT_FALSE(Exists("new"));
    EXPECT_EQ(VXMoveFile(&moved, &to, 0), status::kDuplicateName);
    // After the copy above, the moved file and the old one hold the same bytes. Writing different
    // ones makes the replacement visible.
    ASSERT_TRUE(WriteFile(dir_.file("moved"), "moved"));
    ASSERT_EQ(VXMoveFile(&moved, &to, kCopyReplace), 0);
    EXPECT_EQ(Content("old"), "moved");
    ASSERT_TRUE(WriteFile(dir_.file("replacement"), "replacement"));
    const FileSpec replacement = Spec("replacement");
    // The target comes first and the file that takes its place second. The second is used up, so
    // repeating the call finds nothing to move and leaves the target as it was.
    ASSERT_EQ(VXReplaceFile(&to, &replacement), 0);
    EXPECT_EQ(Content("old"), "replacement");
    EXPECT_EQ(VXReplaceFile(&to, &replacement), status::kNotFound);
    EXPECT_EQ(Names(), (std::vector<std::string>{"old"}));
}

// A file saved through a symbolic link (a document or a library kept elsewhere and linked into a
// folder) is written where the link points: the link stays a link, and the file it names takes the
// new contents. A link leading nowhere is replaced by the file.
TEST_F(Files, ReplacingThroughALinkWritesWhereItPoints) {
    ASSERT_EQ(::mkdir(dir_.file("elsewhere").c_str(), 0755), 0);
    const struct {
        const char* link;
        const char* pointsTo;  // relative to the link's folder
        const char* holder;    // the file that takes the new contents
        bool linkKept;
    } cases[] = {
        {"beside", "real", "real", true},
        {"other", "elsewhere/real", "elsewhere/real", true},
        {"chain", "beside", "real", true},
        {"dangling", "nowhere", "dangling", false},
    };
    // The order of the cases matters: "chain" points at "beside", which the first pass made and
    // which has to be a link still. Both real files are reset to "old" in each pass, so a write to
    // the wrong one cannot pass for a correct one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(WriteFile(dir_.file("real"), "old"));
        ASSERT_TRUE(WriteFile(dir_.file("elsewhere/real"), "old"));
        ASSERT_EQ(::symlink(c.pointsTo, dir_.file(c.link).c_str()), 0);
        // The pending spec starts as a copy of the link's, so the temporary file is made in the
        // link's folder even when the link points into another one.
        FileSpec target = Spec(c.link), pending = target;
        ASSERT_EQ(CreateTemporaryFileBeside("Tst", &pending), 0);
        ASSERT_TRUE(WriteFile(dir_.file(pending.name), "new"));
        ASSERT_EQ(VXReplaceFile(&target, &pending), 0);
        EXPECT_EQ(Content(c.holder), "new");
        EXPECT_EQ(Content(c.link), "new");
        struct stat info {};
        // Looks at the link itself; stat would follow it and report a regular file in all four
        // cases.
        ASSERT_EQ(::lstat(dir_.file(c.link).c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), c.linkKept);
        EXPECT_FALSE(Exists(pending.name));
    }
}

// A folder that may not be made is refused as such, not "not found"; one whose parent is missing
// is "folder not found". The refusal comes from a read-only folder (for root too, without its
// power over permissions).
TEST_F(Files, CreateDirectorySaysWhyItFailed) {
    ASSERT_EQ(::mkdir(dir_.file("gone").c_str(), 0755), 0);
    FileSpec missing{};
    ASSERT_EQ(FileSpecFromURL(dir_.file("gone/x"), &missing, false, nullptr), 0);
    ASSERT_EQ(::rmdir(dir_.file("gone").c_str()), 0);
    EXPECT_EQ(VXCreateDirectory(&missing), status::kFolderNotFound);
    const std::string parent = dir_.file("locked");
    // Mode 0555 lets the folder be read and entered but not written to, so making an entry in it
    // fails for lack of permission.
    ASSERT_EQ(::mkdir(parent.c_str(), 0555), 0);
    FileSpec refused{};
    ASSERT_EQ(FileSpecFromURL(parent + "/made", &refused, false, nullptr), 0);
    {
        // The block limits how long the process goes without its override, so that the steps after
        // it run with normal rights again.
        test::WithoutPermissionOverride locked;
        EXPECT_EQ(VXCreateDirectory(&refused), status::kPermission);
    }
    EXPECT_FALSE(IsDirectoryURL(parent + "/made"));
    ::chmod(dir_.file("locked").c_str(), 0755);
}

TEST_F(Files, RenameDeleteAndFolders) {
    ASSERT_TRUE(WriteFile(dir_.file("a"), "a"));
    ASSERT_TRUE(WriteFile(dir_.file("b"), "b"));
    FileSpec a = Spec("a");
    // Renaming onto an existing name is refused. The plain system call would silently replace the
    // other file, so a check of its content follows.
    EXPECT_EQ(FileRename(&a, "b"), status::kDuplicateName);  // never overwrites
    EXPECT_EQ(Content("b"), "b");
    EXPECT_EQ(FileRename(&a, ""), status::kEmptyFileName);
    // A slash would turn the new name into a path and move the file to another folder.
    EXPECT_EQ(FileRename(&a, "x/y"), status::kParamErr);
    ASSERT_EQ(FileRename(&a, "Größe"), 0);
    EXPECT_EQ(Content("Größe"), "a");

    // Folders: create, accept an existing one, refuse a file in the way.
    FileSpec folder = Spec("Ordner");
    ASSERT_EQ(VXCreateDirectory(&folder), 0);
    // On success the spec is changed to denote the new folder itself: the name becomes empty and
    // the directory holds the full path.
    EXPECT_EQ(folder.name[0], 0);
    EXPECT_EQ(std::string(folder.directory.bytes), dir_.file("Ordner"));
    FileSpec again = Spec("Ordner");
    EXPECT_EQ(VXCreateDirectory(&again), 0);
    FileSpec blocked = Spec("b");
    EXPECT_EQ(VXCreateDirectory(&blocked), status::kDuplicateName);
    FileSpec deep = Spec("x");
    // With the parent folders missing, no usable spec results, and the status says so. The spec is
    // then used to show that asking about it answers no.
    ASSERT_EQ(FileSpecFromPathName(nullptr, dir_.file("no/such/x").c_str(), &deep), status::kNotFound);
    bool isFolder = false;
    EXPECT_TRUE(VXFileExists(&again, &isFolder));
    EXPECT_TRUE(isFolder);
    // The previous call left the flag true, so the false expected here shows that it is cleared
    // for something that does not exist.
    EXPECT_FALSE(VXFileExists(&deep, &isFolder));
    EXPECT_FALSE(isFolder);

    // Removing a folder never follows a link out of it.
    TempDir outside;
    // The link inside the folder leads to this file's folder. If removal followed it, the file
    // would be lost.
    ASSERT_TRUE(WriteFile(outside.file("precious"), "p"));
    ASSERT_EQ(::symlink(outside.path().c_str(), dir_.file("Ordner/link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir_.file("Ordner/inner").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir_.file("Ordner/inner/f"), "f"));
    const DirectoryRef ordner = Folder("Ordner");
    // The folder flag alone refuses a folder that has content, the content flag alone empties it
    // and keeps it, and only both together remove a filled folder.
    EXPECT_EQ(VXDeleteDirectory(&ordner, kDeleteFolder), status::kBusy);
    EXPECT_EQ(VXDeleteDirectory(&ordner, kDeleteContent), 0);
    EXPECT_TRUE(Exists("Ordner"));
    EXPECT_FALSE(Exists("Ordner/link"));
    // The first removal deleted the link, so it is made again to test the second way of removing,
    // too.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir_.file("Ordner/link").c_str()), 0);
    EXPECT_EQ(VXDeleteDirectory(&ordner, kDeleteFolder | kDeleteContent), 0);
    EXPECT_FALSE(Exists("Ordner"));
    std::string precious;
    EXPECT_TRUE(ReadFile(outside.file("precious"), precious));
    EXPECT_EQ(precious, "p");

    // Deleting files and folders.
    FileSpec b = Spec("b");
    EXPECT_EQ(VXDeleteFile(&b), 0);
    EXPECT_EQ(VXDeleteFile(&b), status::kNotFound);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Größe"}));
}

TEST_F(Files, EnumerationInNameOrderStops) {
    ASSERT_TRUE(WriteFile(dir_.file("b.txt"), ""));
    ASSERT_TRUE(WriteFile(dir_.file("a.txt"), ""));
    ASSERT_EQ(::mkdir(dir_.file("c").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("a.txt", dir_.file("d").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir_.file("e").c_str()), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c/", "d", "e"}));

    struct Seen {
        std::vector<std::string> names;
        int stopAfter;
    } seen{{}, 100};
    // The callback captures nothing and reaches its record through the data pointer. It returns
    // false once the number of names reaches the limit, which stops the enumeration.
    auto proc = [](const FileSpec* spec, bool isFolder, bool wasAlias, const std::string&, void* data) {
        auto* s = static_cast<Seen*>(data);
        // A folder's spec carries its path in the directory part, so the name is cut from the end
        // of that; a file's name is in the spec directly.
        std::string name = isFolder ? std::string(spec->directory.bytes).substr(
                                          std::string(spec->directory.bytes).rfind('/') + 1) + "/"
                                    : std::string(spec->name);
        s->names.push_back(name + (wasAlias ? "@" : ""));
        return int(s->names.size()) < s->stopAfter;
    };
    const DirectoryRef root = Folder("");
    ASSERT_EQ(EnumFiles(&root, proc, true, &seen), 0);
    // With links resolved, "d" is reported as its target "a.txt" and marked as an alias, so that
    // name occurs twice. The dangling "e" is left out.
    EXPECT_EQ(seen.names, (std::vector<std::string>{"a.txt", "b.txt", "c/", "a.txt@"}));
    // With a limit of 2, the second call returns false. The enumeration then reports a
    // cancellation and no third entry is seen.
    seen = {{}, 2};
    EXPECT_EQ(EnumFiles(&root, proc, true, &seen), status::kUserCancelled);
    EXPECT_EQ(seen.names.size(), 2u);
    EXPECT_EQ(EnumFiles(&root, nullptr, true, &seen), status::kParamErr);
    DirectoryRef none{};
    // An empty directory reference counts as having nothing to list, not as an error.
    EXPECT_EQ(EnumFiles(&none, proc, true, &seen), 0);

    char name[256];
    ASSERT_TRUE(GetDirectoryName(&root, name, sizeof name));
    EXPECT_EQ(std::string(name), dir_.path().substr(dir_.path().rfind('/') + 1));
    EXPECT_FALSE(GetDirectoryName(&none, name, sizeof name));

    FileSpec app;
    ASSERT_EQ(GetApplicationFileSpec(&app), 0);
    // This is the file name of the running test program, so the expectation changes with the name
    // of the executable.
    EXPECT_STREQ(app.name, "foundation_tests");
}

TEST_F(Files, EqualSpecsAndDirectories) {
    ASSERT_EQ(::mkdir(dir_.file("real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", dir_.file("link").c_str()), 0);
    ASSERT_TRUE(WriteFile(dir_.file("real/x"), ""));
    // Needs a file system that tells upper from lower case; elsewhere this would write to the same
    // file again and the last expectation would fail.
    ASSERT_TRUE(WriteFile(dir_.file("real/X"), ""));
    const DirectoryRef real = Folder("real"), link = Folder("link"), top = Folder("");
    EXPECT_TRUE(EqualDirectories(&real, &link));
    EXPECT_FALSE(EqualDirectories(&real, &top));
    const FileSpec x = Spec("real/x"), viaLink = Spec("link/x"), upper = Spec("real/X");
    EXPECT_TRUE(EqualFileSpecs(&x, &viaLink));
    EXPECT_FALSE(EqualFileSpecs(&x, &upper));  // two files that differ only in case
}

TEST(Paths, RelativeResolvedAndColonPaths) {
    // The base is a file, so its last part is dropped before comparing. From "/a/b/c/file" to
    // "/a/b/d/x" the shared folder is "/a/b": one step up from "c", then "d/x". Whole parts are
    // compared, so "bc" and "b" share nothing. Paths without a common root return false and hand
    // out the target unchanged.
    struct Relative {
        const char* base;
        const char* target;
        bool backslashes;
        const char* out;
        bool result;
    } relative[] = {
        {"/a/b/c/file", "/a/b/d/x", false, "../d/x", true},
        {"/a/b/file", "/a/b/x", false, "./x", true},
        {"/p/file", "/q/x", false, "../q/x", true},
        {"/a/Proj/file", "/a/proj/x", false, "../proj/x", true},  // case matters
        {"/a/bc/f", "/a/b/x", false, "../b/x", true},
        {"C:\\a\\b\\f", "C:\\a\\c\\x", true, "..\\c\\x", true},
        {"a/f", "b/x", false, "b/x", false},
    };
    for (const Relative& c : relative) {
        std::string out;
        EXPECT_EQ(BuildRelativePath(c.base, c.target, &out, c.backslashes), c.result) << c.base;
        EXPECT_EQ(out, c.out) << c.base;
    }
    // The base must end in a separator, as "/a/b" is refused. "../../../x" climbs three levels
    // from a folder two deep and fails, as does the empty part in "c//x"; a failure leaves the
    // base empty. With backslashes, a leading one keeps the drive, while a path with its own drive
    // replaces the base.
    struct Resolve {
        const char* base;
        const char* relative;
        bool backslashes;
        const char* out;
        bool result;
    } resolve[] = {
        {"/a/b/", "../c/x", false, "/a/c/x", true},
        {"/a/b/", "/x", false, "/x", true},
        {"/a/b/", "./c/./x", false, "/a/b/c/x", true},
        {"/a/b/", "../../../x", false, "", false},
        {"/a/b/", "c//x", false, "", false},
        {"/a/b", "x", false, "", false},
        {"C:\\a\\", "\\x", true, "C:\\x", true},
        {"C:\\a\\", "D:\\y", true, "D:\\y", true},
        {"C:\\a\\b\\", "..\\c", true, "C:\\a\\c", true},
    };
    for (const Resolve& c : resolve) {
        std::string base = c.base;
        EXPECT_EQ(ResolveRelativePath(&base, c.relative, c.backslashes), c.result) << c.relative;
        EXPECT_EQ(base, c.out) << c.relative;
    }
    // Without a leading colon the first part is a volume; with one the path is relative. In
    // ":a::b" the second of the two adjoining colons means one level up, giving "a/../b". A path
    // without colons passes unchanged and still counts as success.
    struct Colons {
        const char* in;
        const char* out;
    } colons[] = {
        {"Disk:Folder:File", "/Volumes/Disk/Folder/File"},
        {":a::b", "a/../b"},
        {"Disk:", "/Volumes/Disk/"},
        {"plain/path", "plain/path"},
    };
    for (const Colons& c : colons) {
        std::string path = c.in;
        EXPECT_TRUE(HFSPathToPosixPath(&path));
        EXPECT_EQ(path, c.out);
    }
}

TEST_F(Files, FileTimesUnderUTC) {
    const char* oldZone = std::getenv("TZ");
    // Copied into a string because setting the variable may invalidate the pointer returned for
    // it.
    const std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // The difference to universal time is remembered between calls, so it has to be dropped
    // whenever the zone changes, here and again at the end.
    VXForgetGlobalTimeDifference();
    ASSERT_TRUE(WriteFile(dir_.file("timed"), "t"));
    const FileSpec spec = Spec("timed"), missing = Spec("missing");
    // 2020-02-29 12:00:00 and 1999-12-31 23:59:59 (before 2001: negative).
    const int32_t leap = 604670400, before = -31622401;
    VXFileTimes times{111, leap, before};
    ASSERT_EQ(VXSetGlobalFileTimes(&spec, &times, kFileTimeCreation | kFileTimeModification | kFileTimeAccess), 0);
    VXFileTimes read{};
    ASSERT_EQ(VXGetGlobalFileTimes(&spec, &read), 0);
    EXPECT_EQ(read.modification, leap);
    EXPECT_EQ(read.access, before);
    EXPECT_NE(read.creation, 111);  // creation dates cannot be set here
    struct stat info {};
    ASSERT_EQ(::stat(dir_.file("timed").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1582977600);
    char text[64];
    // Under UTC the added difference is 0, so the text shows the stored hour.
    VXLocalTimeToTimeString(read.modification + VXGetGlobalTimeDifference(), true, text, sizeof text);
    EXPECT_STREQ(text, "12:00:00");

    // Only the named times change; a missing file gives -43 and cleared times.
    VXFileTimes other{0, 1, 2};
    // The mask names only the access time, so the modification time of 1 in the record is ignored.
    // An empty mask, below, is accepted.
    ASSERT_EQ(VXSetGlobalFileTimes(&spec, &other, kFileTimeAccess), 0);
    ASSERT_EQ(VXGetGlobalFileTimes(&spec, &read), 0);
    EXPECT_EQ(read.modification, leap);
    EXPECT_EQ(read.access, 2);
    EXPECT_EQ(VXSetGlobalFileTimes(&spec, &other, 0), 0);
    VXFileTimes cleared{5, 5, 5};
    EXPECT_EQ(VXGetGlobalFileTimes(&missing, &cleared), status::kNotFound);
    // The three values combined by "or" are 0 only if each of them is 0.
    EXPECT_EQ(cleared.creation | cleared.modification | cleared.access, 0);
    FileSpec folder = spec;
    folder.name[0] = 0;
    EXPECT_EQ(VXGetGlobalFileTimes(&folder, &read), 0);
    EXPECT_NE(read.modification, 0);

    // Puts the zone back, or removes the variable if it was not set, so that later tests see the
    // environment they started with.
    if (oldZone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    VXForgetGlobalTimeDifference();
}

// ---- Temporary files ----

TEST(TempFiles, NamesAndTheRunFolder) {
    DirectoryRef folder;
    ASSERT_EQ(VXGetTempDirectory(&folder), 0);
    const std::string path(folder.bytes, folder.length);
    const std::string prefix = std::string(GetTempFilesBundleIdentifier()) + ".";
    EXPECT_EQ(path.substr(path.rfind('/') + 1, prefix.size()), prefix);
    // The last part of the path is the prefix followed by six characters that vary by run.
    EXPECT_EQ(path.size() - path.rfind('/') - 1, prefix.size() + 6);

    FileSpec first, second;
    ASSERT_EQ(CreateTemporaryDataFile("Sch", "QPLX", "SCH4", &first), 0);
    ASSERT_EQ(CreateTemporaryDataFile(nullptr, nullptr, nullptr, &second), 0);
    EXPECT_STRNE(first.name, second.name);
    EXPECT_STREQ(first.type, "SCH4");
    const std::string name = first.name;
    // After the prefix come three letters for the kind, six hexadecimal digits and the four
    // characters of ".tmp".
    ASSERT_EQ(name.size(), prefix.size() + 3 + 6 + 4);
    EXPECT_EQ(name.substr(0, prefix.size() + 3), prefix + "Sch");
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // The search starts at the first digit and must stop at the dot of ".tmp", which proves all
    // six in between are upper case hexadecimal digits.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", prefix.size() + 3), name.size() - 4);
    EXPECT_GE(name[prefix.size() + 3], '8');  // (ticks & 0x7FFFFF) | 0x800000: six digits
    EXPECT_EQ(std::string(second.name).substr(prefix.size(), 1), "T");
    EXPECT_TRUE(VXFileExists(&first, nullptr));

    // A name beside a given file; a folder that is gone gives -120 and a cleared spec.
    TempDir dir;
    FileSpec beside;
    ASSERT_EQ(FileSpecFromURL(dir.file("target"), &beside, false, nullptr), 0);
    // Only proposes a name: the spec goes in naming the target and comes out with a temporary name
    // in the same folder, but no file is made.
    ASSERT_EQ(MakeTemporaryFileSpec("Sch", true, &beside), 0);
    EXPECT_EQ(std::string(beside.directory.bytes), dir.path());
    EXPECT_FALSE(VXFileExists(&beside, nullptr));
    ASSERT_EQ(::mkdir(dir.file("gone").c_str(), 0755), 0);
    ASSERT_EQ(FileSpecFromURL(dir.file("gone/x"), &beside, false, nullptr), 0);
    ASSERT_EQ(::rmdir(dir.file("gone").c_str()), 0);
    EXPECT_EQ(MakeTemporaryFileSpec("Sch", true, &beside), status::kFolderNotFound);
    EXPECT_EQ(beside.directory.length, 0u);

    // Removal takes the content but never what a link inside points at.
    ASSERT_TRUE(WriteFile(dir.file("outside"), "o"));
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), (path + "/link").c_str()), 0);
    // A link to a folder is the riskier case: removal that entered it would delete the outside
    // file and everything next to it.
    ASSERT_EQ(::symlink(dir.path().c_str(), (path + "/folder link").c_str()), 0);
    VXRemoveSessionTempDirectory();
    struct stat info {};
    EXPECT_NE(::lstat(path.c_str(), &info), 0);
    std::string kept;
    EXPECT_TRUE(ReadFile(dir.file("outside"), kept));
    ASSERT_EQ(VXGetTempDirectory(&folder), 0);  // a new one on the next use
    EXPECT_NE(std::string(folder.bytes, folder.length), path);
    VXRemoveSessionTempDirectory();
}

TEST(TempFiles, ForkedChildLeavesNoFolderBehind) {
    // Drops the parent's folder first, so that the child has to make one of its own instead of
    // sharing one inherited through the fork.
    VXRemoveSessionTempDirectory();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The child makes no test assertions, as their results would be lost with it. It counts
        // its failures and returns the count as its exit status, and sends the folder's path
        // through the pipe.
        FileSpec spec;
        int failures = 0;
        for (int i = 0; i < 3; ++i) failures += CreateTemporaryDataFile("Kid", nullptr, nullptr, &spec) != 0;
        std::string path(spec.directory.bytes, spec.directory.length);
        failures += ::write(pipeEnds[1], path.c_str(), path.size()) != ssize_t(path.size());
        ::close(pipeEnds[1]);
        std::exit(failures);  // runs the exit handlers, as a normal end of the program does
    }
    ::close(pipeEnds[1]);
    // A child that never ends is stopped after a minute, so that it does not hold the run's output
    // open.
    std::string path;
    char buffer[256];
    int exitStatus = -1;
    pid_t ended = 0;
    bool reading = true;
    const std::time_t deadline = std::time(nullptr) + 60;
    // Reading and checking for the child's end take turns, so neither a silent child nor one that
    // stays alive can block the parent past the deadline.
    while (ended == 0 && std::time(nullptr) < deadline) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (reading && ::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n > 0) path.append(buffer, size_t(n));
            // After the end of the data the pipe would report itself ready at once every time, so
            // polling stops and the loop sleeps briefly between checks instead.
            reading = n > 0;
        } else if (!reading) {
            ::usleep(10 * 1000);
        }
        ended = ::waitpid(child, &exitStatus, WNOHANG);
    }
    // The child may write and end between a read and the check for its end, leaving bytes in the
    // pipe. They are collected here, but only once the child has ended; before that a read could
    // wait without limit.
    for (ssize_t n; ended == child && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        (void)::waitpid(child, &exitStatus, 0);
        FAIL() << "the child did not end within a minute";
    }
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
    ASSERT_FALSE(path.empty());
    struct stat info {};
    EXPECT_NE(::lstat(path.c_str(), &info), 0) << path;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// What killed runs leave is removed by a later run, and nothing of a run that lives: a run folder
// marked as locked while its run lives goes when its lock is free, one still locked (here by this
// process through a second open) or one without the mark stays; beside a document, a temporary
// whose run has ended goes when a temporary is made there again, one of a live run stays, and the
// new one carries the run's pid and the document's name, cut to fit without splitting a character.
TEST(TempFiles, LeftoversOfEndedRunsAreRemovedAndThoseOfLiveRunsKept) {
    // The run's folder is dropped while the old TMPDIR holds, so that the next request makes a new
    // one below the test's root.
    VXRemoveSessionTempDirectory();
    TempDir root;
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ASSERT_EQ(::setenv("TMPDIR", root.path().c_str(), 1), 0);
    const std::string head = std::string(GetTempFilesBundleIdentifier()) + ".";
    for (const char* name : {"Stale1", "Alive1", "NoMark"}) {
        ASSERT_EQ(::mkdir(root.file(head + name).c_str(), 0700), 0);
        if (std::string(name) != "NoMark") {
            // This file is the mark. Without it a folder is left alone even when nothing locks it,
            // which "NoMark" checks.
            ASSERT_TRUE(WriteFile(root.file(head + name + "/.owner"), "1\n"));
        }
        ASSERT_TRUE(WriteFile(root.file(head + name + "/com.orvix.Plexa.DFB8ABCDE.tmp"), "left"));
    }
    // A lock taken with flock belongs to the open file, not to the process. The sweep opens the
    // folder by itself and so meets the lock, although this same process holds it.
    const int held = ::open(root.file(head + "Alive1").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RemoveStaleTemporaries();
    EXPECT_FALSE(Exists(root.file(head + "Stale1")));
    EXPECT_TRUE(Exists(root.file(head + "Alive1")));
    EXPECT_TRUE(Exists(root.file(head + "NoMark")));
    ::close(held);

    // This run's own folder is marked and locked: another sweep leaves it.
    DirectoryRef folder;
    ASSERT_EQ(VXGetTempDirectory(&folder), 0);
    const std::string own(folder.bytes, folder.length);
    EXPECT_EQ(own.rfind(root.path() + "/", 0), 0u) << own;
    RemoveStaleTemporaries();
    EXPECT_TRUE(Exists(own));
    VXRemoveSessionTempDirectory();
    if (saved.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved.c_str(), 1);

    // Starts a process that ends at once, to get the pid of one known to have ended. Waiting for
    // it matters: until then it would still exist in the process table and pass for alive.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    TempDir dir;
    const std::string stale = head + "Sch8ABCDE." + std::to_string(ended) + ".amp.SHX.tmp";
    // Pid 1 belongs to a process that runs as long as the system does, so this name counts as a
    // live run's.
    const std::string live = head + "Sch8ABCDF.1.amp.SHX.tmp";
    const std::string other = head + "Sch8ABCE0.tmp";  // no pid: never taken for a leftover
    for (const std::string& name : {stale, live, other}) ASSERT_TRUE(WriteFile(dir.file(name), "x"));
    // The name has 140 letters, one character of three bytes and an ending, too long to be carried
    // whole together with the prefix and the pid.
    const std::string document = std::string(140, 'a') + "\xE2\x82\xAC" + ".SHX";
    FileSpec spec;
    ASSERT_EQ(FileSpecFromURL(dir.file(document), &spec, false, nullptr), 0);
    ASSERT_EQ(CreateTemporaryFileBeside("Sch", &spec), 0);
    EXPECT_FALSE(Exists(dir.file(stale)));
    EXPECT_TRUE(Exists(dir.file(live)));
    EXPECT_TRUE(Exists(dir.file(other)));
    const std::string made = spec.name;
    const std::string pid = "." + std::to_string(::getpid()) + ".";
    ASSERT_EQ(made.rfind(head + "Sch", 0), 0u) << made;
    EXPECT_NE(made.find(pid + "aaaa"), std::string::npos) << made;
    EXPECT_EQ(made.substr(made.size() - 4), ".tmp");
    EXPECT_LT(made.size(), size_t(kFileSpecNameCapacity));
    // The character is the bytes E2 82 AC. A cut after two of them would leave this sequence
    // before ".tmp", and a cut after one the sequence in the next check.
    EXPECT_EQ(made.find("\xE2\x82.tmp"), std::string::npos) << "half a character";
    EXPECT_EQ(made.find("\xE2.tmp"), std::string::npos) << "half a character";
    ASSERT_EQ(::unlink(dir.file(made).c_str()), 0);
    ASSERT_EQ(FileSpecFromURL(dir.file("amp.SHX"), &spec, false, nullptr), 0);
    ASSERT_EQ(CreateTemporaryFileBeside("Sch", &spec), 0);
    // Skips the head, the three letters of the kind and the six digits, nine characters in all. A
    // short document name follows the pid uncut.
    EXPECT_EQ(std::string(spec.name).substr(head.size() + 9), pid + "amp.SHX.tmp");
}

// When neither a temporary folder nor the document's own folder takes a temporary file, the
// failure names each folder tried and what is wrong with it.
TEST(TempFiles, NoFolderForATemporaryNamesEveryFolderTried) {
    VXRemoveSessionTempDirectory();
    TempDir dir;
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // Each of the three candidates gets a different fault: TMPDIR names a folder that does not
    // exist, the only system root is a plain file, and the document's folder is removed once its
    // spec has been taken.
    ASSERT_EQ(::setenv("TMPDIR", dir.file("missing").c_str(), 1), 0);
    ASSERT_TRUE(WriteFile(dir.file("plain"), "not a folder"));
    const std::string plain = dir.file("plain");
    SetSystemTempRoots({plain.c_str()});
    FileSpec document, spec;
    ASSERT_EQ(::mkdir(dir.file("gone").c_str(), 0755), 0);
    ASSERT_EQ(FileSpecFromURL(dir.file("gone/lib.LBX"), &document, false, nullptr), 0);
    ASSERT_EQ(::rmdir(dir.file("gone").c_str()), 0);
    EXPECT_EQ(CreateTemporaryDataFileNear("DFB", &document, &spec), status::kNoTempFolder);
    // The failed call leaves an empty spec, so a caller cannot go on with a half-filled one.
    EXPECT_EQ(spec.directory.length, 0u);
    const std::string said = DescribeStatus(status::kNoTempFolder);
    for (const std::string& folder : {dir.file("missing"), plain, dir.file("gone")})
        EXPECT_NE(said.find(folder + ": "), std::string::npos) << said;
    EXPECT_NE(said.find("could not be found"), std::string::npos) << said;
    // The roots are shared by the whole process, so usable ones are set again for the tests that
    // follow.
    SetSystemTempRoots({"/tmp", "/var/tmp"});
    if (saved.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace plexa
