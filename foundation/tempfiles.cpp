// The run's temporary folder and temporary file names (see tempfiles.h).
#include "foundation/tempfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/datafile.h"
#include "foundation/datetime.h"
#include "foundation/openfile.h"
#include "foundation/statustext.h"

namespace plexa {
namespace {

std::string gBundleIdentifier = "com.orvix.Plexa";
std::string gTempFolder;  // empty until made
pid_t gTempFolderOwner = 0;
int gTempFolderLock = -1;  // the run's folder, locked while a process of the run lives
bool gExitHandlerInstalled = false;
std::string gSweptIdentifier;  // the identifier whose stale folders were last looked for
std::vector<const char*> gSystemTempRoots = {"/tmp", "/var/tmp"};

// The file in a run's folder that says the folder is held by a lock while its run lives.
constexpr const char* kOwnerMark = ".owner";

void RemoveTempFolderAtExit() { VXRemoveSessionTempDirectory(); }

void ReleaseTempFolderLock() {
    if (gTempFolderLock >= 0) ::close(gTempFolderLock);
    gTempFolderLock = -1;
}

// The folders a run's folder is looked for in: $TMPDIR (when absolute), then the system's.
std::vector<std::string> TempRoots() {
    std::vector<std::string> roots;
    const char* root = std::getenv("TMPDIR");
    if (root && root[0] == '/') roots.push_back(NormalizePath(root));
    for (const char* system : gSystemTempRoots) roots.push_back(NormalizePath(system));
    return roots;
}

// Whether `name` is a run folder's name: the identifier, "." and six characters.
bool IsRunFolderName(const std::string& name) {
    const std::string head = gBundleIdentifier + ".";
    return name.size() == head.size() + 6 && name.compare(0, head.size(), head) == 0 &&
           name.find('/') == std::string::npos;
}

// Removes the run folders in `root` that belong to this user and whose run has ended: each is
// marked as locked while its run lives, and the lock is free. A folder without the mark (made by
// another build, or being made) is left alone.
void RemoveStaleRunFoldersIn(const std::string& root) {
    std::vector<std::string> names;
    if (!FolderNames(root, &names)) return;
    for (const std::string& name : names) {
        if (!IsRunFolderName(name)) continue;
        const std::string path = (root == "/" ? "" : root) + "/" + name;
        if (path == gTempFolder) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool stale = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid() &&
                           ::faccessat(fd, kOwnerMark, F_OK, AT_SYMLINK_NOFOLLOW) == 0 &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        DirectoryRef folder;
        if (stale && DirectoryFromDirectoryURL(path, &folder) == status::kNoErr)
            (void)VXDeleteDirectory(&folder, kDeleteFolder | kDeleteContent);  // best effort
        ::close(fd);
    }
}

// Makes the run's folder in `base`; false (errno kept) when it cannot be made there. The folder
// is locked before it is marked, so that no other run ever takes it for one that has ended.
bool MakeTempFolderIn(const std::string& base) {
    const std::string pattern = (base == "/" ? "" : base) + "/" + gBundleIdentifier + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) return false;
    ReleaseTempFolderLock();
    gTempFolderLock = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (gTempFolderLock >= 0 && ::flock(gTempFolderLock, LOCK_EX | LOCK_NB) == 0) {
        const int mark = ::openat(gTempFolderLock, kOwnerMark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (mark >= 0) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            (void)!::write(mark, pid.data(), pid.size());  // for a person who looks; the lock decides
            ::close(mark);
        }
    }
    gTempFolder = name.data();
    gTempFolderOwner = ::getpid();
    if (!gExitHandlerInstalled) gExitHandlerInstalled = std::atexit(RemoveTempFolderAtExit) == 0;
    return true;
}

// A status's message without its closing full stop, to stand in a list.
std::string Reason(OSStatus st) {
    std::string text = DescribeStatus(st);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// $TMPDIR when it names a folder that takes the run's folder, else the system's. What was tried
// and why it failed is kept for the message of a run that finds none.
std::string gTempFolderFailure;

bool MakeTempFolder() {
    if (gSweptIdentifier != gBundleIdentifier) RemoveStaleTemporaries();
    std::string tried;
    for (const std::string& root : TempRoots()) {
        if (MakeTempFolderIn(root)) return true;
        const int error = errno;
        const OSStatus why = error == ENOENT || error == ENOTDIR ? status::kFolderNotFound : StatusFromErrno(error);
        tried += (tried.empty() ? "" : "; ") + root + ": " + Reason(why);
    }
    gTempFolderFailure = tried;
    return false;
}

// The pid in a temporary's name made beside a document (see `BesideName`), 0 when the name has none.
pid_t PidInBesideName(const std::string& name, const std::string& head) {
    if (name.compare(0, head.size(), head) != 0 || name.size() < head.size() + 10) return 0;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) return 0;
    // head, a prefix of 1 to 3 bytes, six hexadecimal digits, ".", the pid, ".", the document's name
    for (size_t at = head.size() + 1; at <= head.size() + 3 && at + 7 < name.size(); ++at) {
        if (name[at + 6] != '.' || name.find_first_not_of("0123456789ABCDEF", at) != at + 6) continue;
        return PidInName(name, at + 7, '.');
    }
    return 0;
}

// Removes the temporaries in `folder` that a run of this user made beside a document and left
// behind when it ended (killed in the middle of a save): their names carry the run's pid.
void RemoveStaleTemporariesBeside(const std::string& folder) {
    std::vector<std::string> names;
    if (!FolderNames(folder, &names)) return;
    const std::string head = gBundleIdentifier + ".";
    for (const std::string& name : names) {
        if (!RunEnded(PidInBesideName(name, head))) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
            ::unlink(path.c_str());
    }
}

// A temporary's name beside a document: the bundle identifier, ".", the prefix and number as in
// the run's folder, then ".", the pid of the run and ".", the document's name (cut to fit) and
// ".tmp", so that a person sees whose it is and a later run knows when it was left behind.
std::string BesideName(const std::string& bundle, const std::string& head, const char* number,
                       const std::string& document) {
    std::string name = bundle + "." + head + number + "." + std::to_string(::getpid()) + ".";
    const size_t room = kFileSpecNameCapacity - 1 - name.size() - 4;
    std::string kept = document.substr(0, std::min(room, document.size()));
    while (kept.size() < document.size() && !kept.empty() && (uint8_t(document[kept.size()]) & 0xC0) == 0x80)
        kept.pop_back();  // never half a character
    return name + kept + ".tmp";
}

}  // namespace

pid_t PidInName(const std::string& name, size_t at, char end, size_t* after) {
    const size_t stop = name.find_first_not_of("0123456789", at);
    if (at >= name.size() || stop == at || stop == std::string::npos || name[stop] != end || stop - at > 9) return 0;
    if (after) *after = stop;
    return pid_t(std::stol(name.substr(at, stop - at)));
}

bool RunEnded(pid_t pid) { return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

void RemoveStaleTemporaries() {
    gSweptIdentifier = gBundleIdentifier;
    for (const std::string& root : TempRoots()) RemoveStaleRunFoldersIn(root);
}

const std::string& TempFolderFailure() { return gTempFolderFailure; }

void SetSystemTempRoots(std::vector<const char*> roots) { gSystemTempRoots = std::move(roots); }

void SetTempFilesBundleIdentifier(const char* identifier) {
    if (identifier && *identifier && !std::strchr(identifier, '/')) gBundleIdentifier = identifier;
}

const char* GetTempFilesBundleIdentifier() { return gBundleIdentifier.c_str(); }

OSStatus VXGetTempDirectory(DirectoryRef* directory) {
    if (!directory) return status::kParamErr;
    // A folder that went away (say, inherited from the parent of a fork that has ended) is
    // replaced by a new one of our own.
    if (!gTempFolder.empty() && !IsDirectoryURL(gTempFolder)) gTempFolder.clear();
    if ((gTempFolder.empty() && !MakeTempFolder()) ||
        DirectoryFromDirectoryURL(gTempFolder, directory) != status::kNoErr) {
        ClearDirectoryRef(directory);
        return status::kFolderNotFound;
    }
    return status::kNoErr;
}

void VXRemoveSessionTempDirectory() {
    if (gTempFolder.empty() || gTempFolderOwner != ::getpid()) return;
    DirectoryRef folder;
    if (DirectoryFromDirectoryURL(gTempFolder, &folder) == status::kNoErr)
        (void)VXDeleteDirectory(&folder, kDeleteFolder | kDeleteContent);  // best effort at exit
    ReleaseTempFolderLock();
    gTempFolder.clear();
    gTempFolderOwner = 0;
}

OSStatus MakeTemporaryFileSpec(const char* prefix, bool inGivenFolder, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    std::string folder;
    const std::string document = inGivenFolder ? spec->name : "";
    OSStatus st;
    if (inGivenFolder) {
        st = CreateDirectoryURLFromDirectory(&spec->directory, &folder);
    } else {
        DirectoryRef temporary;
        st = VXGetTempDirectory(&temporary);
        if (st == status::kNoErr) st = CreateDirectoryURLFromDirectory(&temporary, &folder);
    }
    if (st != status::kNoErr) {
        ClearFileSpec(spec);
        return status::kFolderNotFound;
    }
    if (inGivenFolder) RemoveStaleTemporariesBeside(folder);
    const std::string bundle = gBundleIdentifier.substr(0, 47);
    const std::string head = (prefix && *prefix) ? std::string(prefix).substr(0, 3) : std::string("T");
    uint32_t ticks = uint32_t(MonotonicTicks());
    for (int attempt = 0; attempt < 100000; ++attempt, ticks += 3) {
        char number[16];
        std::snprintf(number, sizeof number, "%X", (ticks & 0x7FFFFFu) | 0x800000u);
        const std::string name =
            inGivenFolder ? BesideName(bundle, head, number, document) : bundle + "." + head + number + ".tmp";
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) continue;
        return FileSpecFromURL(path, spec, false, nullptr);
    }
    ClearFileSpec(spec);
    return status::kDuplicateName;
}

namespace {

OSStatus CreateTemporary(const char* prefix, bool inGivenFolder, const char* creator, const char* type,
                         FileSpec* spec) {
    if (!spec) return status::kParamErr;
    const FileSpec given = *spec;
    OSStatus st = status::kDuplicateName;
    // The name is checked, then created with O_EXCL: a name taken in between is tried again.
    for (int attempt = 0; attempt < 64 && st == status::kDuplicateName; ++attempt) {
        *spec = given;
        if ((st = MakeTemporaryFileSpec(prefix, inGivenFolder, spec)) != status::kNoErr) break;
        st = CreateNewDataFile(spec, creator, type);
    }
    if (st != status::kNoErr) ClearFileSpec(spec);
    return st;
}

}  // namespace

OSStatus CreateTemporaryDataFile(const char* prefix, const char* creator, const char* type, FileSpec* spec) {
    return CreateTemporary(prefix, false, creator, type, spec);
}

OSStatus CreateTemporaryFileBeside(const char* prefix, FileSpec* spec) {
    return CreateTemporary(prefix, true, nullptr, nullptr, spec);
}

OSStatus CreateTemporaryDataFileNear(const char* prefix, const FileSpec* document, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    const OSStatus st = CreateTemporary(prefix, false, nullptr, nullptr, spec);
    if (st != status::kFolderNotFound || !document) return st;
    *spec = *document;
    const OSStatus beside = CreateTemporary(prefix, true, nullptr, nullptr, spec);
    if (beside == status::kNoErr) return beside;
    // Neither the temporary folders nor the document's own folder take it: every folder tried is
    // named with what stands in its way.
    const std::string folder(document->directory.bytes, document->directory.length);
    SetStatusDetail(status::kNoTempFolder, gTempFolderFailure + (gTempFolderFailure.empty() ? "" : "; ") +
                                               (folder.empty() ? "the document's folder" : folder) + ": " +
                                               Reason(beside));
    return status::kNoTempFolder;
}

}  // namespace plexa
