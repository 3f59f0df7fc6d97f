// Output names, output folders and the replacement of older output files.
#include "converter/output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/report.h"
#include "foundation/datafile.h"
#include "foundation/strings.h"
#include "foundation/tempfiles.h"

namespace plexa {
namespace {

constexpr const char* kSheetSourceExtension = ".SCM";
constexpr const char* kProjectSourceExtension = ".SPR";
constexpr const char* kLibrarySourceExtension = ".SLB";
constexpr const char* kSheetExtension = ".SHX";
constexpr const char* kProjectExtension = ".PRX";
constexpr const char* kLibraryExtension = ".LBX";
constexpr const char* kSheetProjectSuffix = " Project";
constexpr const char* kPendingPrefix = "Cnv";
// A pending folder's name: the target's, ".tmp-", the pid of the run that makes it, "-" and six
// characters of mkdtemp's own.
constexpr const char* kPendingFolderMark = ".tmp-";
// Libraries folders tried beside one another before giving up.
constexpr int kLibraryFolderTries = 1000;

// The name less the extension when it ends in it (without regard to case); whether it did.
bool StripExtension(std::string* name, const char* extension) {
    if (!NameHasExtension(name->c_str(), extension)) return false;
    name->resize(name->size() - std::strlen(extension));
    return true;
}

bool IsContinuationByte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

OSStatus CreateOutputFolder(const FileSpec* folder, bool* created) {
    FileSpec made = *folder;
    const OSStatus st = VXCreateDirectory(&made);
    if (created) *created = st == status::kNoErr;
    return st;
}

}  // namespace

std::string CutOutputName(const std::string& name) {
    uint32_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsContinuationByte(name[i])) continue;
        if (characters == kOutputNameLimit) return name.substr(0, i) + "_";
        ++characters;
    }
    return name;
}

std::string OutputProjectFolderName(const char* sourceName, bool isProject) {
    std::string name = sourceName ? sourceName : "";
    StripExtension(&name, isProject ? kProjectSourceExtension : kSheetSourceExtension);
    return CutOutputName(name) + kOutputFolderSuffix;
}

std::string OutputProjectFileName(const char* sourceName, bool isProject) {
    std::string name = sourceName ? sourceName : "";
    if (isProject)
        return StripExtension(&name, kProjectSourceExtension) ? name + kProjectExtension : name;
    if (StripExtension(&name, kSheetSourceExtension)) return name + kProjectExtension;
    return CutOutputName(name) + kSheetProjectSuffix;
}

std::string FixSheetOutputName(const char* sheetName) {
    std::string name = sheetName ? sheetName : "";
    if (!StripExtension(&name, kSheetSourceExtension)) return name;
    StripExtension(&name, kSheetExtension);
    return name + kSheetExtension;
}

std::string OutputLibraryFileName(const char* sourceName) {
    std::string name = sourceName ? sourceName : "";
    StripExtension(&name, kLibrarySourceExtension);
    StripExtension(&name, kLibraryExtension);
    return name + kLibraryExtension;
}

OSStatus OutputProjectFolder(const FileSpec* source, bool isProject, bool create, FileSpec* folder,
                             bool* created) {
    if (created) *created = false;
    if (!source || !folder) return status::kParamErr;
    ClearFileSpec(folder);
    folder->directory = source->directory;
    SetFileSpecName(folder, OutputProjectFolderName(source->name, isProject).c_str());
    bool isFolder = false;
    const bool exists = VXFileExists(folder, &isFolder);
    if (exists && !isFolder) return status::kDuplicateName;
    if (exists || !create) return status::kNoErr;
    return CreateOutputFolder(folder, created);
}

OSStatus OutputLibraryFolder(const FileSpec* source, bool create, FileSpec* folder, bool* created) {
    if (created) *created = false;
    if (!source || !folder) return status::kParamErr;
    ClearFileSpec(folder);
    folder->directory = source->directory;
    for (int n = 0; n < kLibraryFolderTries; ++n) {
        char name[64];
        if (n == 0)
            std::snprintf(name, sizeof name, "%s", kConvertedLibrariesFolder);
        else
            std::snprintf(name, sizeof name, "%s.%d", kConvertedLibrariesFolder, n);
        SetFileSpecName(folder, name);
        bool isFolder = false;
        const bool exists = VXFileExists(folder, &isFolder);
        if (exists && !isFolder) continue;
        if (exists || !create) return status::kNoErr;
        return CreateOutputFolder(folder, created);
    }
    return status::kDuplicateName;
}

OSStatus OutputFileSpec(const FileSpec* folder, const std::string& name, FileSpec* file) {
    if (!folder || !file) return status::kParamErr;
    DirectoryRef directory;
    if (OSStatus st = DirectoryFromFolderSpec(folder, &directory)) return st;
    ClearFileSpec(file);
    file->directory = directory;
    SetFileSpecName(file, name.c_str());
    return status::kNoErr;
}

void RemoveEmptyOutputFolder(const FileSpec* folder) {
    const std::string path = OutputPath(folder);
    if (!path.empty()) ::rmdir(path.c_str());  // fails, and keeps the folder, when it holds anything
}

std::string OutputPath(const FileSpec* spec) {
    std::string path;
    if (!spec || CreateURLFromFileSpec(spec, true, &path) != status::kNoErr) return {};
    return path;
}

OSStatus BeginOutputFile(const FileSpec* target, OutputFile* file) {
    if (!target || !file) return status::kParamErr;
    file->open = false;
    bool isFolder = false;
    if (VXFileExists(target, &isFolder) && isFolder) return status::kDuplicateName;
    file->target = *target;
    file->pending = *target;
    // Made at once under a name of its own (O_EXCL), so that no other run shares it.
    if (OSStatus st = CreateTemporaryFileBeside(kPendingPrefix, &file->pending)) return st;
    file->open = true;
    return status::kNoErr;
}

OSStatus CommitOutputFile(OutputFile* file) {
    if (!file || !file->open) return status::kParamErr;
    bool isFolder = false;
    const bool replaces = VXFileExists(&file->target, &isFolder);
    OSStatus st = replaces && isFolder ? status::kDuplicateName
                                       : VXReplaceFile(&file->target, &file->pending);
    if (st != status::kNoErr) {
        AbandonOutputFile(file);
        return st;
    }
    file->open = false;
    if (replaces) ConverterLog("replaced the earlier \"%s\"", OutputPath(&file->target).c_str());
    return status::kNoErr;
}

void AbandonOutputFile(OutputFile* file) {
    if (!file || !file->open) return;
    (void)VXDeleteFile(&file->pending);  // best effort: the pending file is not kept
    file->open = false;
}

namespace {

// Moves the files of the pending folder into the existing target folder, each over its namesake.
OSStatus MoveIntoFolder(const std::string& from, const std::string& to, const char* logged) {
    std::vector<std::string> names;
    if (!FolderNames(from, &names)) return StatusFromErrno(errno);
    for (const std::string& name : names) {
        const std::string target = to + "/" + name;
        struct stat info {};
        const bool replaces = ::lstat(target.c_str(), &info) == 0;
        if (replaces && S_ISDIR(info.st_mode)) return status::kDuplicateName;
        if (::rename((from + "/" + name).c_str(), target.c_str()) != 0) return StatusFromErrno(errno);
        if (replaces && logged && name == logged) ConverterLog("replaced the earlier \"%s\"", target.c_str());
    }
    return ::rmdir(from.c_str()) == 0 ? status::kNoErr : StatusFromErrno(errno);
}

// The pid in the name of a pending output folder (an output folder's name, ".tmp-", the pid, "-",
// six characters), 0 when the name is not of that form.
pid_t PidInPendingFolderName(const std::string& name) {
    const size_t mark = name.rfind(kPendingFolderMark);
    if (mark == std::string::npos || mark < std::strlen(kOutputFolderSuffix)) return 0;
    if (name.compare(mark - std::strlen(kOutputFolderSuffix), std::strlen(kOutputFolderSuffix), kOutputFolderSuffix) != 0)
        return 0;
    size_t end = 0;
    const pid_t pid = PidInName(name, mark + std::strlen(kPendingFolderMark), '-', &end);
    return pid && name.size() == end + 7 ? pid : 0;
}

// Removes the pending output folders in `parent` that a run of this user left behind when it
// ended without finishing them (killed in the middle of a conversion).
void RemoveStalePendingFolders(const std::string& parent) {
    std::vector<std::string> names;
    if (!FolderNames(parent, &names)) return;
    for (const std::string& name : names) {
        if (!RunEnded(PidInPendingFolderName(name))) continue;
        const std::string path = (parent == "/" ? std::string() : parent) + "/" + name;
        struct stat info {};
        DirectoryRef stale{};
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
            DirectoryFromDirectoryURL(path, &stale) == status::kNoErr)
            (void)VXDeleteDirectory(&stale, kDeleteFolder | kDeleteContent);  // best effort, as at abandon
    }
}

}  // namespace

OSStatus BeginOutputFolder(const FileSpec* target, OutputFolder* folder) {
    if (!target || !folder) return status::kParamErr;
    folder->open = false;
    bool isFolder = false;
    if (VXFileExists(target, &isFolder) && !isFolder) return status::kDuplicateName;
    std::string parent;
    if (OSStatus st = CreateDirectoryURLFromDirectory(&target->directory, &parent)) return st;
    RemoveStalePendingFolders(parent);
    std::string name = (parent == "/" ? std::string() : parent) + "/" + target->name + kPendingFolderMark +
                       std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(name.data())) return StatusFromErrno(errno);
    if (OSStatus st = FileSpecFromURL(name, &folder->pending, false, nullptr)) {
        ::rmdir(name.c_str());
        return st;
    }
    // The permissions of a folder made for output, not the private ones of a pending folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::chmod(name.c_str(), 0777 & ~mask);  // a folder left private is still whole
    folder->target = *target;
    folder->open = true;
    return status::kNoErr;
}

OSStatus CommitOutputFolder(OutputFolder* folder, const char* logged) {
    if (!folder || !folder->open) return status::kParamErr;
    const std::string from = OutputPath(&folder->pending), to = OutputPath(&folder->target);
    OSStatus st = status::kParamErr;
    if (!from.empty() && !to.empty()) {
        st = RenameNoReplace(from, to);
        struct stat info {};
        if (st == status::kDuplicateName && ::stat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            st = MoveIntoFolder(from, to, logged);  // a link to a folder is that folder
    }
    if (st != status::kNoErr) {
        AbandonOutputFolder(folder);
        return st;
    }
    folder->open = false;
    return status::kNoErr;
}

void AbandonOutputFolder(OutputFolder* folder) {
    if (!folder || !folder->open) return;
    DirectoryRef pending;
    if (DirectoryFromFolderSpec(&folder->pending, &pending) == status::kNoErr)
        (void)VXDeleteDirectory(&pending, kDeleteFolder | kDeleteContent);  // best effort: nothing of it is kept
    folder->open = false;
}

}  // namespace plexa
