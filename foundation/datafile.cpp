// Data files, file operations and paths (see datafile.h).
#include "foundation/datafile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/openfile.h"
#include "foundation/program.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "foundation/tempfiles.h"

namespace plexa {
namespace {

// Descriptor + 1 per slot; 0 is a free slot.
int gSlots[kDataFileSlots];
// CopyContents calls this with the number of bytes written so far, before it writes each chunk; a
// result other than kNoErr stops the copy. Null means there is no hook.
CopyChunkHook gCopyChunkHook = nullptr;

// About one sixtieth of a second; DeleteItemAtURL waits two of these after a failed attempt.
constexpr useconds_t kTickMicroseconds = 16667;

// Gives -1 both for a reference outside the table and for a free slot, whose stored 0 becomes -1,
// so callers need only test for a negative result.
int SlotDescriptor(DataFileRef reference) {
    if (reference < kFirstDataFileRef || reference >= kFirstDataFileRef + kDataFileSlots) return -1;
    return gSlots[reference - kFirstDataFileRef] - 1;
}

// Looks at a link itself and not at its target, so a link that leads nowhere still counts as an
// existing item.
bool LstatPath(const std::string& path, struct stat* info) {
    return !path.empty() && ::lstat(path.c_str(), info) == 0;
}

// Two paths are the same item when, with links followed, device and inode agree; different
// spellings and hard links therefore match. If either path can't be looked up the answer is false.
bool SameItem(const std::string& a, const std::string& b) {
    struct stat ia {}, ib {};
    return ::stat(a.c_str(), &ia) == 0 && ::stat(b.c_str(), &ib) == 0 && ia.st_dev == ib.st_dev &&
           ia.st_ino == ib.st_ino;
}

// The names in an open folder, "." and ".." left out, in byte order.
std::vector<std::string> NamesIn(DIR* folder) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    // readdir promises no order, so sorting is what makes enumeration and removal run in a
    // repeatable order.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes everything inside the open folder `fd` (which it closes), never following symbolic
// links: a link is unlinked, a folder is entered only through O_NOFOLLOW. The errno of the first
// failure, or 0.
int RemoveContentAt(int fd) {
    // Once fdopendir succeeds the stream owns `fd` and closedir closes it; only when it fails must
    // the descriptor be closed by hand.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int failure = 0;
    // The names are all collected before the first removal, so unlinking entries can't disturb a
    // directory scan still in progress.
    for (const std::string& name : NamesIn(folder)) {
        struct stat info {};
        // An entry that can't be looked up, for instance because it has just vanished, is passed
        // over and not recorded as a failure.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int flags = 0;
        if (S_ISDIR(info.st_mode)) {
            // If the entry was swapped for a link after the lookup above, this open fails and the
            // link's target is left alone. The removal below is still tried, since an empty folder
            // can be removed without being readable.
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                const int error = RemoveContentAt(sub);
                if (error && !failure) failure = error;
            }
            flags = AT_REMOVEDIR;
        }
        // A subfolder that could not be emptied fails here too, but the earlier error stays,
        // because it names the real cause. The loop goes on, so one stubborn entry doesn't keep
        // the others.
        if (::unlinkat(fd, name.c_str(), flags) != 0 && !failure) failure = errno;
    }
    ::closedir(folder);
    return failure;
}

// Removes the content of a folder (not followed when it is a link), and the folder itself when
// asked. The errno of the first failure, or 0.
int RemoveFolder(const std::string& path, bool removeFolder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int failure = RemoveContentAt(fd);
    // The folder's own removal is tried even after a failure inside it; its error is reported only
    // when there was no earlier one.
    if (removeFolder && ::rmdir(path.c_str()) != 0 && !failure) failure = errno;
    return failure;
}

// A folder that can't be opened counts as empty. VXDeleteDirectory then goes on to rmdir, which
// itself refuses a folder with content.
bool FolderIsEmpty(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return true;
    const bool empty = NamesIn(folder).empty();
    ::closedir(folder);
    return empty;
}

// Repeats short writes until every byte is out. A write that accepts nothing without an error ends
// as kBusy, so the loop can't spin forever.
OSStatus WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = WriteFileBytes(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? StatusFromErrno(errno) : status::kBusy;
        bytes += n;
        count -= size_t(n);
    }
    return status::kNoErr;
}

// Copies a file's bytes into a new file (created with O_EXCL and the source's permissions),
// flushed to the disk. The new file is removed again on failure.
OSStatus CopyContents(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return status::kNotFound;
    struct stat info {};
    // A folder can be opened for reading, so this check is what refuses it; only regular files are
    // copied.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return status::kParamErr;
    }
    // O_EXCL makes an existing `to` an error, so the unlink at the end is reached only after this
    // call has created the file. The process's umask still applies to the copied permissions.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return StatusFromErrno(error);
    }
    std::vector<char> buffer(1 << 16);
    OSStatus st = status::kNoErr;
    int64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st = StatusFromErrno(errno);
            break;
        }
        if (n == 0) break;
        // The hook runs before the chunk is written. With full reads, a file of 150000 bytes calls
        // it with 0, 65536 and 131072; an empty file never calls it.
        if (gCopyChunkHook && (st = gCopyChunkHook(copied)) != status::kNoErr) break;
        if ((st = WriteAll(out, buffer.data(), size_t(n))) != status::kNoErr) break;
        copied += n;
    }
    // Flushing before the close lets a delayed disk error show while the copy can still be
    // reported as failed and removed.
    if (st == status::kNoErr && ::fsync(out) != 0) st = StatusFromErrno(errno);
    // close can also report a late write error, but it must not hide a failure found earlier.
    if (::close(out) != 0 && st == status::kNoErr) st = StatusFromErrno(errno);
    ::close(in);
    if (st != status::kNoErr) ::unlink(to.c_str());
    return st;
}

// Makes an empty file and refuses any existing item. CreateDataFile relies on kDuplicateName to
// tell "already there" from other failures.
OSStatus CreateExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? status::kDuplicateName : StatusFromErrno(errno);
    ::close(fd);
    return status::kNoErr;
}

}  // namespace

// The kernel checks for an existing target and renames in one step where it can. Other failures
// return at once, while two cases need a closer look before the plain rename at the end.
OSStatus RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return status::kNoErr;
    const int error = errno;
    struct stat info {};
    // The target may be the source under another spelling, as when only letter case changes on a
    // file system that ignores case. That is allowed; a different item is a duplicate.
    if (error == EEXIST) {
        if (!SameItem(from, to)) return status::kDuplicateName;
    } else if (error == EINVAL || error == ENOSYS) {
        // These errors mean that the kernel or the file system doesn't support the no-replace
        // flag, so the target is looked up by hand instead.
        if (LstatPath(to, &info) && !SameItem(from, to)) return status::kDuplicateName;
    } else {
        // CopyOrMoveFile examines errno after this return to recognise EXDEV, so code added on
        // this path must leave errno as it is.
        return StatusFromErrno(error);
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? status::kNoErr : StatusFromErrno(errno);
}

// On failure `names` keeps what it held; an empty folder is a success with an empty list.
bool FolderNames(const std::string& path, std::vector<std::string>* names) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return false;
    *names = NamesIn(folder);
    ::closedir(folder);
    return true;
}

// ---- Data files ----

OSStatus OpenDataFile(const FileSpec* spec, bool readOnly, DataFileRef* reference) {
    // Cleared before any check, so every failure leaves 0 in the reference.
    if (reference) *reference = 0;
    if (!spec || !reference) return status::kParamErr;
    if (spec->name[0] == 0) return status::kEmptyFileName;
    std::string path;
    if (CreateURLFromFileSpec(spec, false, &path) != status::kNoErr) return status::kNotFound;
    // Checked before a slot is sought, so an unsuitable file reports its own status even when the
    // table is full.
    if (const OSStatus st = CheckRegularFile(path); st != status::kNoErr) return st;
    int32_t slot = 0;
    while (slot < kDataFileSlots && gSlots[slot] != 0) ++slot;
    if (slot == kDataFileSlots) return status::kTooManyOpenFiles;
    int fd = -1;
    // The three statuses about the file itself pass through, and any other failure to open becomes
    // kPermission. No slot has been taken yet, so nothing needs undoing.
    if (const OSStatus st = OpenRegularFile(path, readOnly ? O_RDONLY : O_RDWR, &fd); st != status::kNoErr)
        return st == status::kNotFound || st == status::kIsFolder || st == status::kNotRegularFile
                   ? st
                   : status::kPermission;
    // One is added because 0 is a valid descriptor but marks a free slot: descriptor 3 is stored
    // as 4, and SlotDescriptor takes the one off again.
    gSlots[slot] = fd + 1;
    *reference = slot + kFirstDataFileRef;
    return status::kNoErr;
}

// A failed flush doesn't prevent the close: the slot is freed and the flush's status is returned.
// A later open may then hand out the same reference. With both flags false the call only tells
// whether the reference is open.
OSStatus CloseAndOrFlushDataFile(DataFileRef reference, bool close, bool flush) {
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    OSStatus st = status::kNoErr;
    if (flush && ::fsync(fd) != 0) st = status::kParamErr;
    if (close) {
        ::close(fd);
        gSlots[reference - kFirstDataFileRef] = 0;
    }
    return st;
}

// The slot keeps the descriptor. Closing it other than through CloseAndOrFlushDataFile would leave
// the slot holding a number that may soon belong to another file.
int32_t GetDataFileDescriptor(DataFileRef reference) { return SlotDescriptor(reference); }

// `count` holds the wanted bytes on entry and the bytes read on return. Asking for 100 with 40
// left gives 40 and kEndOfFile. After a read error it stays 0, even if earlier rounds had put
// bytes in the buffer.
OSStatus ReadFromFile(DataFileRef reference, void* buffer, int32_t* count) {
    if (!count) return status::kParamErr;
    const int32_t want = *count;
    *count = 0;
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    if (want < 0 || (want > 0 && !buffer)) return status::kParamErr;
    int32_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return status::kParamErr;
        if (n == 0) break;
        got += int32_t(n);
    }
    *count = got;
    return got < want ? status::kEndOfFile : status::kNoErr;
}

// `count` returns the bytes written, also after a partial write, so that the caller can tell how
// far the file got.
OSStatus WriteToFile(DataFileRef reference, const void* buffer, int32_t* count) {
    if (!count) return status::kParamErr;
    const int32_t want = *count;
    *count = 0;
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    if (want < 0 || (want > 0 && !buffer)) return status::kParamErr;
    int32_t done = 0;
    while (done < want) {
        const ssize_t n = WriteFileBytes(fd, static_cast<const char*>(buffer) + done, size_t(want - done));
        if (n < 0 && errno == EINTR) continue;
        // A full disk keeps its own status with the partial count. Another error gives kParamErr
        // if nothing was written yet; after some progress, or when a write accepts nothing, the
        // result is kBusy.
        if (n <= 0) {
            if (n < 0 && StatusFromErrno(errno) == status::kDiskFull) {
                *count = done;
                return status::kDiskFull;
            }
            if (done == 0 && n < 0) return status::kParamErr;
            break;
        }
        done += int32_t(n);
    }
    *count = done;
    return done < want ? status::kBusy : status::kNoErr;
}

OSStatus GetFileMarkEx(DataFileRef reference, int64_t* mark) {
    if (!mark) return status::kParamErr;
    *mark = 0;
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    // Seeking by 0 from the current place reports the position without moving it.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return status::kParamErr;
    *mark = at;
    return status::kNoErr;
}

// The size is -1 on failure, which keeps it apart from the 0 of an empty file.
OSStatus GetFileEndEx(DataFileRef reference, int64_t* size) {
    if (!size) return status::kParamErr;
    *size = -1;
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return status::kParamErr;
    *size = info.st_size;
    return status::kNoErr;
}

OSStatus SetFileMark(DataFileRef reference, int64_t offset, bool fromCurrent) {
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    int64_t base = 0;
    if (fromCurrent) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) return status::kParamErr;
        base = at;
    }
    // The sum is tested before it is formed, since signed overflow is undefined; `base` is never
    // negative, so only a positive offset can overflow. A target before the start rewinds the
    // file: mark 10 with offset -25 gives -15, so the mark goes to 0 with kBadPosition.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
        ::lseek(fd, 0, SEEK_SET);
        return status::kBadPosition;
    }
    const int64_t target = base + offset;
    if (::lseek(fd, off_t(target), SEEK_SET) < 0) return status::kParamErr;
    struct stat info {};
    // The mark has already moved and stays past the end: offset 120 in a file of 100 bytes returns
    // kEndOfFile with the mark at 120.
    if (::fstat(fd, &info) == 0 && target > info.st_size) return status::kEndOfFile;
    return status::kNoErr;
}

OSStatus SetFileEOF(DataFileRef reference, int64_t length) {
    const int fd = SlotDescriptor(reference);
    if (fd < 0) return status::kFileNotOpen;
    if (length < 0) return status::kBadPosition;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // A mark beyond the new end is pulled back before the cut, since ftruncate doesn't move it:
    // mark 500 with length 200 becomes 200. A mark within the new length stays put.
    if (at > length && ::lseek(fd, off_t(length), SEEK_SET) < 0) return status::kParamErr;
    while (::ftruncate(fd, off_t(length)) != 0) {
        if (errno != EINTR) return status::kParamErr;
    }
    return status::kNoErr;
}

OSStatus CreateNewDataFile(FileSpec* spec, const char* creator, const char* type) {
    if (!spec) return status::kParamErr;
    // The codes are stored before the file is created, because CreateDataFile compares them from
    // the spec after a kDuplicateName.
    SetFileSpecCode(spec->creator, creator);
    SetFileSpecCode(spec->type, type);
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, false, &path)) return st;
    return CreateExclusive(path);
}

// Tries a plain create first. An existing file is kept with its contents when it is empty or its
// codes match; otherwise it is deleted and a new empty one takes its place.
OSStatus CreateDataFile(FileSpec* spec, const char* creator, const char* type, bool keepOtherCreator) {
    OSStatus st = CreateNewDataFile(spec, creator, type);
    if (st != status::kDuplicateName) return st;
    std::string path;
    if ((st = CreateURLFromFileSpec(spec, false, &path)) != status::kNoErr) return st;
    if (IsDirectoryURL(path)) return status::kDuplicateName;
    // A file that holds nothing (a temporary file made for a writer) has nothing to keep or
    // replace: it is taken as it is.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) return status::kNoErr;
    char ownCreator[5], ownType[5];
    (void)GetLegacyCreatorAndTypeForURL(path, ownCreator, ownType);  // codes stay empty when unknown
    // An empty code in the spec asks for nothing and so matches whatever the file has.
    const bool typeMatches = spec->type[0] == 0 || std::strncmp(ownType, spec->type, 4) == 0;
    const bool creatorMatches =
        spec->creator[0] == 0 || keepOtherCreator || std::strncmp(ownCreator, spec->creator, 4) == 0;
    if (typeMatches && creatorMatches) return status::kNoErr;
    VXFileTimes times{};
    // The dates must be read before the delete, as they go with the old file.
    const bool haveTimes = VXGetGlobalFileTimes(spec, &times) == status::kNoErr;
    if ((st = VXDeleteFile(spec)) != status::kNoErr) return st;
    if ((st = CreateExclusive(path)) != status::kNoErr) return st;
    if (haveTimes) (void)VXSetGlobalFileTimes(spec, &times, kFileTimeCreation | kFileTimeModification);  // best effort: the dates are kept when possible
    return status::kNoErr;
}

// ---- File operations ----

bool VXFileExists(const FileSpec* spec, bool* isFolder) {
    if (isFolder) *isFolder = false;
    std::string path;
    struct stat info {};
    // stat follows links, so a link that leads nowhere does not exist here, though LstatPath would
    // find it.
    if (CreateURLFromFileSpec(spec, true, &path) != status::kNoErr || ::stat(path.c_str(), &info) != 0)
        return false;
    if (isFolder) *isFolder = S_ISDIR(info.st_mode);
    return true;
}

// Both the file and its folder must be writable, because replacing a file by rename changes the
// folder's entries.
bool VXCanRewriteFile(const FileSpec* spec) {
    std::string path;
    if (CreateURLFromFileSpec(spec, true, &path) != status::kNoErr || ::access(path.c_str(), W_OK) != 0) return false;
    const size_t slash = path.find_last_of('/');
    // For a file in the root the part before the slash is empty, so "/" is put in. Without any
    // slash the result is false below.
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return slash != std::string::npos && ::access(folder.c_str(), W_OK) == 0;
}

// Makes up to three attempts with a wait of about 33 ms after each failure, as the cause may pass.
// A link is unlinked itself; a folder goes with all its content.
OSStatus DeleteItemAtURL(const std::string& location) {
    const std::string path = NormalizePath(location);
    // Tested after normalizing, so that what is refused is the path really used for the removal.
    if (path.empty() || path == "/") return status::kParamErr;
    OSStatus st = status::kNoErr;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info {};
        // Looked up anew on each attempt, since the item may have changed or gone; if it has gone
        // by a retry, the result is kNotFound.
        if (!LstatPath(path, &info)) return status::kNotFound;
        const int error = S_ISDIR(info.st_mode) ? RemoveFolder(path, true)
                                                : (::unlink(path.c_str()) == 0 ? 0 : errno);
        if (error == 0) return status::kNoErr;
        st = StatusFromErrno(error);
        if (error == ENOENT) break;
        ::usleep(2 * kTickMicroseconds);
    }
    return st;
}

OSStatus VXDeleteFile(const FileSpec* spec) {
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, false, &path)) return st;
    return DeleteItemAtURL(path);
}

OSStatus FileRename(const FileSpec* spec, const char* newName) {
    if (!newName || !*newName) return status::kEmptyFileName;
    // A slash would move the item to another folder, and the dot names stand for folders. The
    // length must leave room for the terminator, so a name filling the whole capacity is refused.
    if (std::strchr(newName, '/') || std::strlen(newName) >= kFileSpecNameCapacity ||
        std::strcmp(newName, ".") == 0 || std::strcmp(newName, "..") == 0)
        return status::kParamErr;
    std::string from, folder;
    if (OSStatus st = CreateURLFromFileSpec(spec, false, &from)) return st;
    if (OSStatus st = CreateDirectoryURLFromDirectory(&spec->directory, &folder)) return st;
    struct stat info {};
    if (!LstatPath(from, &info)) return status::kNotFound;
    // The root already ends in a slash, so it is joined without another one. `spec` is not changed
    // and still has the old name afterwards.
    return RenameNoReplace(from, folder == "/" ? "/" + std::string(newName) : folder + "/" + newName);
}

// There is one hook for the whole process, used by later copies and by moves that fall back to
// copying; null removes it.
void SetCopyChunkHook(CopyChunkHook hook) { gCopyChunkHook = hook; }

// A copy always goes through a staged file. A move is tried as a rename first and falls back to
// the staged copy only between file systems.
OSStatus CopyOrMoveFile(const FileSpec* source, const FileSpec* destination, uint32_t flags, bool move) {
    std::string from, to;
    struct stat info {};
    if (CreateURLFromFileSpec(source, false, &from) != status::kNoErr || !LstatPath(from, &info))
        return status::kNotFound;
    if (OSStatus st = CreateURLFromFileSpec(destination, false, &to)) return st;
    const bool exists = LstatPath(to, &info);
    if (exists && !(flags & kCopyReplace)) return status::kDuplicateName;
    VXFileTimes times{};
    // The old destination's dates are read now, because the rename over it discards them.
    const bool keepDates = exists && (flags & kCopyKeepDates) && VXGetGlobalFileTimes(destination, &times) == 0;

    OSStatus st = status::kNoErr;
    bool copied = !move;
    if (move) {
        // errno is tested for EXDEV after the rename, so a value left by an earlier call must not
        // be there.
        errno = 0;
        // A known destination is replaced in one step. When none was seen, RenameNoReplace still
        // refuses an item that has appeared since the lookup.
        st = exists ? (::rename(from.c_str(), to.c_str()) == 0 ? status::kNoErr : StatusFromErrno(errno))
                    : RenameNoReplace(from, to);
        // Another file system: copy, then remove the source.
        if (st != status::kNoErr && errno == EXDEV) copied = true;
        else if (st != status::kNoErr) return st;
    }
    if (copied) {
        // Copy beside the destination, then rename over it: the old destination stays whole
        // until the new one is complete.
        FileSpec temporary = *destination;
        if ((st = MakeTemporaryFileSpec("Cpy", true, &temporary)) != status::kNoErr) return st;
        std::string staged;
        if ((st = CreateURLFromFileSpec(&temporary, false, &staged)) != status::kNoErr) return st;
        // No cleanup is needed on this return, as CopyContents removes its own unfinished file.
        if ((st = CopyContents(from, staged)) != status::kNoErr) return st;
        st = exists ? (::rename(staged.c_str(), to.c_str()) == 0 ? status::kNoErr : StatusFromErrno(errno))
                    : RenameNoReplace(staged, to);
        if (st != status::kNoErr) {
            ::unlink(staged.c_str());
            return st;
        }
        // The source goes only after the destination is complete. If this delete fails, both files
        // exist and the delete's status is returned.
        if (move) st = DeleteItemAtURL(from);
    }
    if (st == status::kNoErr && keepDates)
        (void)VXSetGlobalFileTimes(destination, &times, kFileTimeCreation | kFileTimeModification);  // best effort: the copy is whole without its dates
    return st;
}

OSStatus VXCopyFile(const FileSpec* source, const FileSpec* destination, uint32_t flags) {
    return CopyOrMoveFile(source, destination, flags, false);
}

OSStatus VXMoveFile(const FileSpec* source, const FileSpec* destination, uint32_t flags) {
    return CopyOrMoveFile(source, destination, flags, true);
}

// The replacement is moved and not copied, so on success its old path is gone. The target need not
// exist beforehand.
OSStatus VXReplaceFile(const FileSpec* target, const FileSpec* replacement) {
    std::string to, from;
    struct stat info {};
    if (CreateURLFromFileSpec(replacement, false, &from) != status::kNoErr || !LstatPath(from, &info))
        return status::kNotFound;
    if (OSStatus st = CreateURLFromFileSpec(target, false, &to)) return st;
    // A target that is a symbolic link is replaced where the link points, so that the link stays
    // and whatever else names that file sees the new contents. A link that leads nowhere, or to
    // another file system than the replacement's, is replaced itself.
    if (LstatPath(to, &info) && S_ISLNK(info.st_mode)) {
        // realpath returns memory from malloc, hence the free. It gives null for a link that leads
        // nowhere, and the rename at the end then replaces the link.
        if (char* resolved = ::realpath(to.c_str(), nullptr)) {
            const std::string through(resolved);
            std::free(resolved);
            if (::rename(from.c_str(), through.c_str()) == 0) return status::kNoErr;
            if (errno != EXDEV) return StatusFromErrno(errno);
        }
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? status::kNoErr : StatusFromErrno(errno);
}

bool EqualDirectories(const DirectoryRef* a, const DirectoryRef* b) {
    std::string pa, pb;
    return CreateDirectoryURLFromDirectory(a, &pa) == status::kNoErr &&
           CreateDirectoryURLFromDirectory(b, &pb) == status::kNoErr && SameItem(pa, pb);
}

bool EqualFileSpecs(const FileSpec* a, const FileSpec* b) {
    if (!a || !b || !EqualDirectories(&a->directory, &b->directory)) return false;
    // Equal names in the same folder are enough, so two specs can be equal without the file
    // existing.
    if (std::strncmp(a->name, b->name, sizeof a->name) == 0) return true;
    // Names that agree only in this looser comparison need proof from the disk: both must lead to
    // the same existing item.
    if (StrCINCmp(a->name, b->name, uint16_t(sizeof a->name)) != 0) return false;
    std::string pa, pb;
    return CreateURLFromFileSpec(a, true, &pa) == status::kNoErr &&
           CreateURLFromFileSpec(b, true, &pb) == status::kNoErr && SameItem(pa, pb);
}

// On success the spec is turned into the new folder itself, with its directory set and its name
// emptied. A folder that already exists is a success too; failures leave the spec unchanged.
OSStatus VXCreateDirectory(FileSpec* spec) {
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, true, &path)) return st;
    if (::mkdir(path.c_str(), 0777) != 0) {
        // Only a missing folder on the way is "not found"; a refusal says what it was.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return status::kFolderNotFound;
        if (error != EEXIST) return StatusFromErrno(error);
        if (!IsDirectoryURL(path)) return status::kDuplicateName;
    }
    DirectoryRef folder;
    if (DirectoryFromDirectoryURL(path, &folder) != status::kNoErr) return status::kFolderNotFound;
    std::memcpy(&spec->directory, &folder, sizeof folder);
    std::memset(spec->name, 0, sizeof spec->name);
    return status::kNoErr;
}

OSStatus VXDeleteDirectory(const DirectoryRef* directory, uint32_t flags) {
    std::string path;
    struct stat info {};
    // A folder that is missing, or is no folder, counts as already deleted.
    if (CreateDirectoryURLFromDirectory(directory, &path) != status::kNoErr || !LstatPath(path, &info) ||
        !S_ISDIR(info.st_mode))
        return status::kNoErr;
    if (!(flags & kDeleteContent) && !FolderIsEmpty(path)) return status::kBusy;
    if (flags & kDeleteContent) {
        // Only the content is removed here; the folder itself goes below, and only when
        // kDeleteFolder is given as well.
        if (int error = RemoveFolder(path, false)) return StatusFromErrno(error);
    }
    if ((flags & kDeleteFolder) && ::rmdir(path.c_str()) != 0) return StatusFromErrno(errno);
    return status::kNoErr;
}

bool GetDirectoryName(const DirectoryRef* directory, char* name, size_t size) {
    if (name && size > 0) name[0] = 0;
    std::string path;
    if (!name || size == 0 || CreateDirectoryURLFromDirectory(directory, &path) != status::kNoErr) return false;
    // Nothing follows the slash of the root, so it keeps "/" as its name; "/home/music" gives
    // "music".
    const std::string last = path == "/" ? path : path.substr(path.rfind('/') + 1);
    std::vector<char> copy(last.begin(), last.end());
    copy.push_back(0);
    // Shortening is done on a copy, and the limit is 256 bytes even for a larger buffer.
    TruncateUTF8ForByteSize(copy.data(), int32_t(std::min<size_t>(size, 256)));
    std::memcpy(name, copy.data(), std::strlen(copy.data()) + 1);
    return true;
}

// A folder that can't be reached or opened is treated as one without entries: the result is kNoErr
// and `proc` is not called.
OSStatus EnumFiles(const DirectoryRef* directory, EnumFilesProc proc, bool resolveAliases, void* userData) {
    if (!proc) return status::kParamErr;
    std::string path;
    if (CreateDirectoryURLFromDirectory(directory, &path) != status::kNoErr) return status::kNoErr;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return status::kNoErr;
    // The list is complete and the folder closed before the first call, so `proc` may add or
    // remove files. Items added meanwhile are not visited.
    const std::vector<std::string> names = NamesIn(folder);
    ::closedir(folder);
    for (const std::string& name : names) {
        const std::string location = path == "/" ? "/" + name : path + "/" + name;
        FileSpec spec;
        bool isFolder = false, wasAlias = false;
        if (FileSpecFromURL(location, &spec, true, &isFolder) != status::kNoErr) continue;
        if (resolveAliases && IsAliasURL(location) &&
            ResolveFileSpec(&spec, true, &wasAlias, &isFolder) != status::kNoErr)
            continue;
        // A folder is handed over as its own directory with an empty name, the same form
        // VXCreateDirectory leaves. `location` stays the path of the entry, even when an alias was
        // resolved.
        if (isFolder) {
            DirectoryRef inner;
            if (DirectoryFromFolderSpec(&spec, &inner) != status::kNoErr) continue;
            std::memcpy(&spec.directory, &inner, sizeof inner);
            std::memset(spec.name, 0, sizeof spec.name);
        }
        if (!proc(&spec, isFolder, wasAlias, location, userData)) return status::kUserCancelled;
    }
    return status::kNoErr;
}

OSStatus GetApplicationFileSpec(FileSpec* spec) {
    if (!spec) return status::kParamErr;
    const std::string program = GetProgramPath();
    if (program.empty()) {
        // The spec is emptied so that a caller ignoring the status doesn't go on with an old one.
        ClearFileSpec(spec);
        return status::kNotFound;
    }
    return FileSpecFromURL(program, spec, true, nullptr);
}

// ---- Paths ----

bool BuildRelativePath(const std::string& basePath, const std::string& targetPath, std::string* out,
                       bool backslashes) {
    const char separator = backslashes ? '\\' : '/';
    size_t common = 0;
    while (common < basePath.size() && common < targetPath.size() && basePath[common] == targetPath[common])
        ++common;
    // The common text may end inside a name, so it is cut back to a separator. For "/a/bc/x" and
    // "/a/bd/y" it is "/a/b", cut after "/a/", which gives "../bd/y".
    const size_t cut = common == 0 ? std::string::npos : basePath.rfind(separator, common - 1);
    if (cut == std::string::npos) {
        *out = targetPath;
        return false;
    }
    // Each separator left in the base is one folder to climb. The text after its last separator
    // counts as a file name, so a base meant as a folder must end with a separator.
    const size_t ups = size_t(std::count(basePath.begin() + std::ptrdiff_t(cut) + 1, basePath.end(), separator));
    const std::string rest = targetPath.substr(cut + 1);
    out->clear();
    // Both lie in the same folder, or the target is deeper: "/a/x" and "/a/y" give "./y".
    if (ups == 0) {
        *out = std::string(".") + separator + rest;
        return true;
    }
    for (size_t i = 0; i < ups; ++i) (*out += "..") += separator;
    *out += rest;
    return true;
}

bool ResolveRelativePath(std::string* basePath, const std::string& relativePath, bool backslashes) {
    const char separator = backslashes ? '\\' : '/';
    std::string& base = *basePath;
    // The base must end with a separator, and the loop below keeps that until the last part. Every
    // failure leaves the base empty.
    if (base.empty() || base.back() != separator) {
        base.clear();
        return false;
    }
    // With backslashes a colon marks a path with its own drive, which replaces the base entirely.
    if (backslashes && relativePath.find(':') != std::string::npos) {
        base = relativePath;
        return true;
    }
    if (!relativePath.empty() && relativePath[0] == separator) {
        // A path from the root keeps only the base's drive: "C:\Music\" with "\Art\x.jpg" becomes
        // "C:\Art\x.jpg".
        const bool drive = backslashes && base.size() >= 2 && base[1] == ':';
        base = (drive ? base.substr(0, 2) : std::string()) + relativePath;
        return true;
    }
    size_t start = 0;
    // Parts are applied one by one: "/a/b/" with "../c/d" goes to "/a/", "/a/c/" and "/a/c/d".
    for (;;) {
        const size_t end = relativePath.find(separator, start);
        const bool last = end == std::string::npos;
        const std::string part = relativePath.substr(start, last ? std::string::npos : end - start);
        if (part == "..") {
            // The search starts before the closing separator, or it would find that one again. A
            // base of just "/" has nothing above it, so climbing further fails.
            const size_t up = base.size() >= 2 ? base.rfind(separator, base.size() - 2) : std::string::npos;
            if (up == std::string::npos) {
                base.clear();
                return false;
            }
            base.resize(up + 1);
        } else if (part == "." || (last && part.empty())) {
        } else if (part.empty()) {
            // An empty part in the middle, as in "a//b", is refused; one at the very end only
            // means a closing separator and is accepted above.
            base.clear();
            return false;
        } else {
            base += part;
            if (!last) base += separator;
        }
        if (last) return true;
        start = end + 1;
    }
}

bool HFSPathToPosixPath(std::string* path) {
    if (path->find(':') == std::string::npos) return true;
    // A leading colon marks a relative path; without it the first part is a volume name:
    // "Disk:Folder:file" becomes "/Volumes/Disk/Folder/file".
    const bool relative = (*path)[0] == ':';
    const std::string colons = relative ? path->substr(1) : *path;
    std::string out = relative ? "" : "/Volumes/";
    size_t start = 0;
    for (size_t colon; (colon = colons.find(':', start)) != std::string::npos; start = colon + 1) {
        const std::string part = colons.substr(start, colon - start);
        // An empty part, made by two colons in a row, climbs one folder. "::a" loses its leading
        // colon, the next one gives "../", and the result is "../a".
        out += part.empty() ? std::string("../") : part + "/";
    }
    // The text after the last colon gets no slash; it is empty when the path ends in a colon, so
    // "Disk:Folder:" keeps its closing slash.
    out += colons.substr(start);
    *path = std::move(out);
    return true;
}

}  // namespace plexa
