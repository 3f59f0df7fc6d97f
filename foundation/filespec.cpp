// File specs, locations, derived creator and type codes, and bookmarks (see filespec.h).
#include "foundation/filespec.h"
#include "foundation/openfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/memory.h"
#include "foundation/strings.h"

namespace plexa {
namespace {

// Converts between path strings, DirectoryRef and FileSpec records, and bookmark blocks. A
// location is a plain path: NormalizePath makes it absolute, SplitLast cuts it into folder and
// name for the record, and the way back checks the folder on disk before joining the name on
// again. Creator and type codes are not stored with a file but worked out from its first bytes or
// its extension. Nothing is cached between calls, so an answer holds only for the state of the
// disk when it was made.
constexpr char kBookmarkMagic[4] = {'P', 'X', 'B', 'M'};
constexpr uint16_t kBookmarkVersion = 1;
// Header layout: magic at 0, version at 4, path length at 6, device at 8, inode at 16. The path
// bytes start at 24, so this size must change together with the offsets in
// CreateBookmarkDataFromURL and ParseBookmark.
constexpr uint32_t kBookmarkHeaderSize = 24;

// Uses stat, so a symbolic link is followed and a dangling one counts as missing. An empty path
// fails without a system call.
bool StatPath(const std::string& path, struct stat* info) {
    return !path.empty() && ::stat(path.c_str(), info) == 0;
}

bool IsFolderPath(const std::string& path) {
    struct stat info {};
    return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

// The folder part and the last component of a normalized absolute path; false for "/".
bool SplitLast(const std::string& path, std::string* folder, std::string* name) {
    // The shortest path with a name has two characters, such as "/a"; this turns away "/" and the
    // empty string.
    if (path.size() < 2 || path[0] != '/') return false;
    // "/a/b.txt" gives "/a" and "b.txt". For "/a" the slash is at 0 and the folder must stay "/",
    // since an empty string would not name the root.
    const size_t slash = path.rfind('/');
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
    return !name->empty();
}

// An empty name yields the folder itself. The root already ends in a slash, so it gets "/a" rather
// than "//a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Compares at most four characters, the length of a code.
bool EqualsCode(const char* code, const char* expected) { return std::strncmp(code, expected, 4) == 0; }

// ---- Derived codes ----

struct ExtensionKind {
    const char* extension;
    const char* creator;
    const char* type;
    // Decides whether the extension counts as text in IsConformingFile; the entries that are not
    // text count as drawings there when the contents give no answer.
    bool text;
};

// Extensions compared without regard to case.
constexpr ExtensionKind kExtensionKinds[] = {
    {".SHX", "QPLX", "SCH4", false}, {".PRX", "QPLX", "PRJ4", false}, {".LBX", "QPLX", "LIB4", false},
    {".SXP", "", "TEXT", true},      {".ASC", "", "TEXT", true},      {".TXT", "", "TEXT", true},
    {".DXF", "", "TEXT", true},      {".CSV", "", "TEXT", true},      {".NET", "", "TEXT", true},
    {".CIR", "", "TEXT", true},      {".LOG", "", "TEXT", true},
    {".ECO", "QPLX", "QECO", false},
};

// The first match wins. The result points into the static table, so it stays valid and must not be
// freed; null means the extension is not listed.
const ExtensionKind* KindOfName(const std::string& name) {
    for (const ExtensionKind& kind : kExtensionKinds) {
        if (NameHasExtension(name.c_str(), kind.extension)) return &kind;
    }
    return nullptr;
}

// Reads up to `size` bytes from the start of a file; the count read, -1 when it cannot be read.
ssize_t ReadHead(const std::string& path, unsigned char* buffer, size_t size) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    ssize_t total = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // the file ends.
    while (size_t(total) < size) {
        const ssize_t n = ::read(fd, buffer + total, size - size_t(total));
        // A signal interrupted the call before any data arrived; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    ::close(fd);
    return total;
}

// A dynamic file's head: "ORDF", big-endian version 257 or 258, the file type.
bool DynamicFileType(const std::string& path, char type[5]) {
    unsigned char head[10];
    // Four bytes of magic, two of version and four of type make ten; a shorter file cannot be a
    // dynamic file. On every false return type is left as it was.
    if (ReadHead(path, head, sizeof head) != ssize_t(sizeof head)) return false;
    if (std::memcmp(head, "ORDF", 4) != 0) return false;
    const uint64_t version = GetBE16(head + 4);
    if (version != 257 && version != 258) return false;
    std::memcpy(type, head + 6, 4);
    type[4] = 0;
    return true;
}

// Text: the first bytes hold no NUL and are valid UTF-8 (a character cut at the end is allowed).
bool LooksLikeText(const std::string& path) {
    unsigned char head[512];
    const ssize_t n = ReadHead(path, head, sizeof head);
    if (n < 0) return false;
    // i always stands on the first byte of a character and moves by its whole length. An empty
    // file never enters the loop and counts as text.
    for (ssize_t i = 0; i < n;) {
        const unsigned char c = head[i];
        // The high bits of the lead byte tell how many continuation bytes follow: 0xC3 gives 1,
        // 0xE2 gives 2, 0xF0 gives 3. A stray continuation byte such as 0x80 gives -1.
        int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, which UTF-8 forbids.
        if (c == 0 || follow < 0 || (c >= 0xC0 && c < 0xC2)) return false;
        for (int k = 1; k <= follow; ++k) {
            // The sample ended inside a character. With 512 bytes read and 0xC3 at index 511, the
            // next index is 512, so what was seen is accepted.
            if (i + k >= n) return true;
            if ((head[i + k] & 0xC0) != 0x80) return false;
        }
        i += follow + 1;
    }
    return true;
}

}  // namespace

// Length 0 marks the record as empty; the bytes after the first are left in place.
void ClearDirectoryRef(DirectoryRef* directory) {
    if (!directory) return;
    directory->length = 0;
    directory->bytes[0] = 0;
}

// All zeros means an empty directory, an empty name and empty codes at once.
void ClearFileSpec(FileSpec* spec) {
    if (spec) std::memset(spec, 0, sizeof *spec);
}

// Looks only at the length, not at the disk. CreateDirectoryURLFromDirectory makes the full check.
bool IsDirectoryInvalid(const DirectoryRef* directory) { return !directory || directory->length == 0; }

// Longer values are cut to four characters and shorter ones padded with NULs, so the fifth byte is
// always the terminator. The array is cleared first, so value must not point into code.
void SetFileSpecCode(char code[5], const char* value) {
    std::memset(code, 0, 5);
    if (value) std::memcpy(code, value, ::strnlen(value, 4));
}

// Several errors share one status, and those not listed become kParamErr. The argument must be an
// errno value saved before another call can change it.
OSStatus StatusFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return status::kNotFound;
        case EEXIST:
            return status::kDuplicateName;
        case EISDIR:
            return status::kIsFolder;
        case EACCES:
        case EPERM:
        case EROFS:
            return status::kPermission;
        case ENOTEMPTY:
        case EBUSY:
            return status::kBusy;
        case ENOSPC:
        case EDQUOT:  // the user's share of the disk
        case EFBIG:   // the largest size the file may grow to
            return status::kDiskFull;
        default:
            return status::kParamErr;
    }
}

// Returns an absolute path without empty, "." or ".." parts and without a trailing slash, except
// for "/" itself. An empty path stays empty, which callers treat as not found. Links are kept
// unless a ".." follows them, and the path need not exist.
std::string NormalizePath(const std::string& path, const std::string& base) {
    if (path.empty()) return std::string();
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        std::string from = base;
        // With no base, a relative path starts at the process's current folder, or at the root
        // when that folder cannot be read.
        if (from.empty()) {
            char cwd[PATH_MAX];
            from = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        }
        full = from + "/" + path;
    }
    std::string out;
    size_t i = 0;
    while (i < full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        // The view points into full, which must not change while the loop runs.
        const std::string_view part(full.data() + i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." is taken through the real folder, as the system would.
            if (!out.empty()) {
                char real[PATH_MAX];
                // If /a/link leads to /x/y, then "/a/link/.." becomes "/x", not "/a". When the
                // folder does not exist realpath fails and the last part is simply dropped from
                // the text.
                if (::realpath(out.c_str(), real)) out = real;
                const size_t slash = out.rfind('/');
                // Cutting at the slash removes the last part: "/a/b" becomes "/a", and "/a"
                // becomes empty, which stands for the root during the loop. A further ".." then
                // has nothing to remove.
                out.resize(slash == std::string::npos ? 0 : slash);
            }
            continue;
        }
        out += '/';
        out.append(part);
    }
    // Nothing left means the path named the root.
    return out.empty() ? std::string("/") : out;
}

// ---- Locations and file specs ----

OSStatus CreateDirectoryURLFromDirectory(const DirectoryRef* directory, std::string* location) {
    if (location) location->clear();
    // The order matters: length is bounded before it is used as an index, and the NUL at that
    // index is confirmed before strlen runs. The strlen comparison then rejects an embedded NUL,
    // which would make the path shorter than length says.
    if (!directory || !location || directory->length < 1 || directory->length >= kDirectoryRefCapacity ||
        directory->bytes[directory->length] != 0 || directory->bytes[0] != '/' ||
        std::strlen(directory->bytes) != directory->length)
        return status::kFolderNotFound;
    std::string path(directory->bytes, directory->length);
    if (!IsFolderPath(path)) return status::kFolderNotFound;
    *location = std::move(path);
    return status::kNoErr;
}

// Clears the record before anything can fail, so on an error it reads as empty. The folder must
// exist.
OSStatus DirectoryFromDirectoryURL(const std::string& location, DirectoryRef* directory) {
    if (!directory) return status::kParamErr;
    ClearDirectoryRef(directory);
    if (location.empty()) return status::kFolderNotFound;
    const std::string path = NormalizePath(location);
    if (!IsFolderPath(path)) return status::kFolderNotFound;
    // A path as long as the capacity is refused too, because the terminating NUL needs one byte.
    if (path.size() >= kDirectoryRefCapacity) return status::kNoDirectoryRef;
    std::memcpy(directory->bytes, path.c_str(), path.size() + 1);
    directory->length = uint32_t(path.size());
    return status::kNoErr;
}

// Only the folder has to exist; the named item may be missing, so a spec can describe a file about
// to be created. On any error a location that was passed in is left empty.
OSStatus CreateURLFromFileSpec(const FileSpec* spec, bool allowFolder, std::string* location) {
    if (location) location->clear();
    if (!spec || !location) return status::kParamErr;
    std::string folder;
    // This form, used throughout, relies on kNoErr being zero: any other status is returned at
    // once.
    if (OSStatus st = CreateDirectoryURLFromDirectory(&spec->directory, &folder)) return st;
    if (spec->name[0] == 0) {
        // A spec without a name stands for its folder, which only some callers accept.
        if (!allowFolder) return status::kEmptyFileName;
        *location = std::move(folder);
        return status::kNoErr;
    }
    // A name is one component: "/", "." and ".." would reach another item than the one named.
    if (::memchr(spec->name, 0, sizeof spec->name) == nullptr || std::strchr(spec->name, '/') ||
        std::strcmp(spec->name, ".") == 0 || std::strcmp(spec->name, "..") == 0)
        return status::kParamErr;
    *location = JoinPath(folder, spec->name);
    return status::kNoErr;
}

// Unlike CreateURLFromFileSpec, this requires the item itself to exist, and it reports every
// failure as kNotFound.
OSStatus CreateFileReferenceURLFromFileSpec(const FileSpec* spec, std::string* location) {
    std::string path;
    if (CreateURLFromFileSpec(spec, true, &path) != status::kNoErr || !URLTargetExists(path)) {
        if (location) location->clear();
        return status::kNotFound;
    }
    *location = std::move(path);
    return status::kNoErr;
}

// Both kinds of location are the same plain path here, so there is nothing to convert.
std::string CreatePathURLFromReferenceURL(const std::string& location) { return location; }

// The containing folder must exist but the item need not. "/" has no last component and gives
// kParamErr. On an error the spec is left cleared.
OSStatus FileSpecFromURL(const std::string& location, FileSpec* spec, bool withCodes, bool* isFolder) {
    if (isFolder) *isFolder = false;
    if (!spec) return status::kParamErr;
    ClearFileSpec(spec);
    std::string folder, name;
    const std::string path = NormalizePath(location);
    if (!SplitLast(path, &folder, &name)) return status::kParamErr;
    // The name needs room for its NUL. It is refused rather than cut, since a shortened name would
    // point to another item.
    if (name.size() >= kFileSpecNameCapacity) return status::kNoDirectoryRef;
    if (OSStatus st = DirectoryFromDirectoryURL(folder, &spec->directory)) {
        ClearFileSpec(spec);
        return st;
    }
    std::memcpy(spec->name, name.c_str(), name.size() + 1);
    // Follows links, so a link to a folder is reported as a folder.
    if (isFolder) *isFolder = IsFolderPath(path);
    if (withCodes) (void)GetLegacyCreatorAndTypeForURL(path, spec->creator, spec->type);  // codes stay empty when unknown
    return status::kNoErr;
}

// Describes the folder as a named item inside its parent: "/a/b" becomes directory "/a" with name
// "b". The root has no parent and gives kParamErr. The path is copied out before spec is cleared,
// so directory may be spec's own.
OSStatus FolderSpecFromDirectory(const DirectoryRef* directory, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    std::string folder;
    if (OSStatus st = CreateDirectoryURLFromDirectory(directory, &folder)) {
        ClearFileSpec(spec);
        return st;
    }
    return FileSpecFromURL(folder, spec, true, nullptr);
}

// The reverse of FolderSpecFromDirectory: the name is joined to the directory and the result must
// be an existing folder. A spec with an empty name gives its own directory.
OSStatus DirectoryFromFolderSpec(const FileSpec* spec, DirectoryRef* directory) {
    if (!directory) return status::kParamErr;
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, true, &path)) {
        ClearDirectoryRef(directory);
        return st;
    }
    return DirectoryFromDirectoryURL(path, directory);
}

// Spec is cleared before base is read, so base must not point into it. An absolute path ignores
// base; a relative one without base starts at the current folder.
OSStatus FileSpecFromPathName(const DirectoryRef* base, const char* path, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    ClearFileSpec(spec);
    if (!path || !*path) return status::kEmptyFileName;
    std::string from;
    if (base && path[0] != '/') {
        if (CreateDirectoryURLFromDirectory(base, &from) != status::kNoErr) return status::kNotFound;
    }
    const std::string full = NormalizePath(path, from);
    OSStatus st;
    // A trailing slash means the whole path is a folder and the name stays empty: "/lib/parts/"
    // gives directory "/lib/parts", while "/lib/parts" gives "/lib" and name "parts". The original
    // text is tested because NormalizePath has removed the slash from full.
    if (path[std::strlen(path) - 1] == '/') {
        st = DirectoryFromDirectoryURL(full, &spec->directory);
    } else {
        st = FileSpecFromURL(full, spec, false, nullptr);
    }
    if (st != status::kNoErr) {
        ClearFileSpec(spec);
        // A path too long for the record keeps its own status; the other failures become
        // kNotFound.
        return st == status::kNoDirectoryRef ? st : status::kNotFound;
    }
    return status::kNoErr;
}

// Gives the folder part, so a folder must be written with a trailing slash to be returned itself.
// FileSpecFromPathName clears the local spec before it can fail, so on an error directory comes
// out empty. Working through that local also lets base and directory be the same record.
OSStatus DirectoryFromPathName(const DirectoryRef* base, const char* path, DirectoryRef* directory) {
    if (!directory) return status::kParamErr;
    FileSpec spec;
    OSStatus st = FileSpecFromPathName(base, path, &spec);
    std::memcpy(directory, &spec.directory, sizeof *directory);
    return st;
}

namespace {

OSStatus DeliverPath(const std::string& path, char* buffer, size_t size, uint32_t* needed) {
    // The length excludes the NUL: for "/a/b" it is 4 and the buffer must hold 5. It is set before
    // the size check, so a caller can ask with a null buffer, or learn the length after a buffer
    // proved too small.
    if (needed) *needed = uint32_t(path.size());
    if (!buffer) return status::kNoErr;
    if (size < path.size() + 1) {
        if (size > 0) buffer[0] = 0;
        return status::kNoDirectoryRef;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return status::kNoErr;
}

// The added slash makes FileSpecFromPathName read the text back as a folder; the root keeps its
// single one. The folder must not be empty, as back() requires.
std::string FolderPathWithSlash(std::string folder) {
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

OSStatus PathNameFromFileSpec(const FileSpec* spec, bool folderOnly, char* buffer, size_t size,
                              uint32_t* needed) {
    // Set before any check, so an early return leaves a length of 0 and an empty string.
    if (needed) *needed = 0;
    if (buffer && size > 0) buffer[0] = 0;
    if (!spec) return status::kParamErr;
    std::string folder;
    if (OSStatus st = CreateDirectoryURLFromDirectory(&spec->directory, &folder)) return st;
    // Only the directory part gets the trailing slash. A spec that names a folder as its item is
    // delivered without one.
    if (folderOnly || spec->name[0] == 0) return DeliverPath(FolderPathWithSlash(folder), buffer, size, needed);
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, false, &path)) return st;
    return DeliverPath(path, buffer, size, needed);
}

OSStatus PathNameFromDirectory(const DirectoryRef* directory, char* buffer, size_t size, uint32_t* needed) {
    if (needed) *needed = 0;
    if (buffer && size > 0) buffer[0] = 0;
    std::string folder;
    if (OSStatus st = CreateDirectoryURLFromDirectory(directory, &folder)) return st;
    return DeliverPath(FolderPathWithSlash(folder), buffer, size, needed);
}

namespace {

// Copies text into a buffer of size bytes, cut on a UTF-8 character boundary when too long.
void CopyCut(const char* text, size_t length, char* buffer, size_t size) {
    // The cut is made in a copy because the helper edits the text in place and the source is
    // const.
    std::vector<char> copy(text, text + length);
    copy.push_back(0);
    // The helper takes a signed 32-bit size; a larger one is capped so that it cannot turn
    // negative.
    TruncateUTF8ForByteSize(copy.data(), int32_t(std::min<size_t>(size, INT32_MAX)));
    std::memcpy(buffer, copy.data(), std::strlen(copy.data()) + 1);
}

}  // namespace

// The field is zeroed before name is read, so name must not point into spec. The codes are not
// updated; SyncFileSpecCreatorAndType does that.
void SetFileSpecName(FileSpec* spec, const char* name) {
    if (!spec) return;
    std::memset(spec->name, 0, sizeof spec->name);
    if (name) CopyCut(name, std::strlen(name), spec->name, sizeof spec->name);
}

void GetFileSpecName(const FileSpec* spec, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    if (spec) CopyCut(spec->name, ::strnlen(spec->name, sizeof spec->name - 1), buffer, size);
}

// Replaces a spec that names a symbolic link by one for the link's final target, with codes. Any
// other spec is left unchanged, and a missing item is no error. allowFolder only decides whether
// an empty name is accepted.
OSStatus ResolveFileSpec(FileSpec* spec, bool allowFolder, bool* wasAlias, bool* isFolder) {
    if (wasAlias) *wasAlias = false;
    if (isFolder) *isFolder = false;
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, allowFolder, &path)) return st;
    if (IsAliasURL(path)) {
        char real[PATH_MAX];
        // realpath follows the whole chain of links; a dangling one sets ENOENT and so gives
        // kNotFound.
        if (!::realpath(path.c_str(), real)) return StatusFromErrno(errno);
        FileSpec target;
        bool targetIsFolder = false;
        // The target is built in a local, so spec keeps its old contents if this fails.
        if (OSStatus st = FileSpecFromURL(real, &target, true, &targetIsFolder)) return st;
        *spec = target;
        if (wasAlias) *wasAlias = true;
        if (isFolder) *isFolder = targetIsFolder;
        return status::kNoErr;
    }
    if (isFolder) *isFolder = IsFolderPath(path);
    return status::kNoErr;
}

// ---- Codes ----

OSStatus GetLegacyCreatorAndTypeForURL(const std::string& location, char creator[5], char type[5]) {
    // Both codes are cleared first, so they are empty when the item is not found.
    SetFileSpecCode(creator, nullptr);
    SetFileSpecCode(type, nullptr);
    struct stat info {};
    const std::string path = NormalizePath(location);
    if (!StatPath(path, &info)) return status::kNotFound;
    if (S_ISDIR(info.st_mode)) {
        SetFileSpecCode(creator, "MACS");
        SetFileSpecCode(type, "Fldr");
        return status::kNoErr;
    }
    // Contents are tried before the name, so a dynamic file keeps its codes under any extension.
    // The regular file test comes first so that devices and pipes are not opened.
    if (S_ISREG(info.st_mode) && DynamicFileType(path, type)) {
        SetFileSpecCode(creator, "QPLX");
        return status::kNoErr;
    }
    std::string folder, name;
    if (SplitLast(path, &folder, &name)) {
        if (const ExtensionKind* kind = KindOfName(name)) {
            SetFileSpecCode(creator, kind->creator);
            SetFileSpecCode(type, kind->type);
        }
    }
    // An unlisted extension is not an error; the codes just stay empty.
    return status::kNoErr;
}

// If the spec gives no valid path its codes are kept; if the item is missing they are cleared.
OSStatus SyncFileSpecCreatorAndType(FileSpec* spec) {
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, true, &path)) return st;
    return GetLegacyCreatorAndTypeForURL(path, spec->creator, spec->type);
}

// The codes passed in are ignored, because they are always derived from the file. The status only
// tells whether the item exists.
OSStatus SetFileCreatorAndType(const FileSpec* spec, const char*, const char*) {
    std::string path;
    if (CreateURLFromFileSpec(spec, true, &path) != status::kNoErr || !URLTargetExists(path))
        return status::kNotFound;
    return status::kNoErr;
}

// Tests run from the general to the specific: any existing item, folders, regular files, then the
// identifiers that need the extension or the contents. An unknown identifier gives false.
bool IsConformingFile(const FileSpec* spec, const char* typeIdentifier) {
    std::string path;
    struct stat info {};
    if (!typeIdentifier || CreateURLFromFileSpec(spec, true, &path) != status::kNoErr || !StatPath(path, &info))
        return false;
    const std::string_view id(typeIdentifier);
    if (id == "public.item") return true;
    if (id == "public.folder" || id == "public.directory") return S_ISDIR(info.st_mode);
    if (!S_ISREG(info.st_mode)) return false;
    if (id == "public.data") return true;
    std::string folder, name;
    SplitLast(path, &folder, &name);
    const ExtensionKind* kind = KindOfName(name);
    if (id == "public.text" || id == "public.plain-text") {
        // A listed extension settles the question without reading the file; only others have their
        // first bytes checked.
        if (kind) return kind->text;
        return LooksLikeText(path);
    }
    if (id == "com.orvix.plexa.drawing") {
        char type[5];
        if (DynamicFileType(path, type)) {
            // A dynamic head is decisive here: with another type inside, the answer is false even
            // if the extension says drawing.
            return EqualsCode(type, "SCH4") || EqualsCode(type, "PRJ4") || EqualsCode(type, "LIB4");
        }
        return kind && !kind->text;
    }
    return false;
}

// ---- Properties, identity and bookmarks ----

bool URLTargetExists(const std::string& location) {
    struct stat info {};
    return StatPath(NormalizePath(location), &info);
}

bool IsDirectoryURL(const std::string& location) { return IsFolderPath(NormalizePath(location)); }

// lstat looks at the last component itself instead of following it, which is what lets a link be
// seen, even a dangling one.
bool IsAliasURL(const std::string& location) {
    struct stat info {};
    const std::string path = NormalizePath(location);
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Orders by identity rather than spelling: two paths to the same file, through a link for example,
// compare as 0. Existing items sort before missing ones, and two missing ones are compared by
// their normalized text.
int CompareURLs(const std::string& a, const std::string& b) {
    const std::string pa = NormalizePath(a), pb = NormalizePath(b);
    struct stat ia {}, ib {};
    const bool ra = StatPath(pa, &ia), rb = StatPath(pb, &ib);
    if (ra && rb) {
        if (ia.st_dev != ib.st_dev) return ia.st_dev < ib.st_dev ? -1 : 1;
        if (ia.st_ino != ib.st_ino) return ia.st_ino < ib.st_ino ? -1 : 1;
        return 0;
    }
    if (ra != rb) return ra ? -1 : 1;
    const int c = pa.compare(pb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The caller receives the block and nothing here keeps it. Null means the item is missing, the
// path is too long or memory ran out.
Ptr CreateBookmarkDataFromURL(const std::string& location, bool) {
    const std::string path = NormalizePath(location);
    struct stat info {};
    // The path length is stored in 16 bits, so 65535 bytes is the limit.
    if (!StatPath(path, &info) || path.size() > 0xFFFF) return nullptr;
    // The path is stored without a NUL: "/a/b.txt" has 8 bytes and makes a block of 32.
    const uint32_t size = kBookmarkHeaderSize + uint32_t(path.size());
    Ptr block = AllocPtr(nullptr, size);
    if (!block) return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(block);
    std::memcpy(p, kBookmarkMagic, 4);
    PutBE16(p + 4, kBookmarkVersion);
    PutBE16(p + 6, uint16_t(path.size()));
    PutBE64(p + 8, uint64_t(info.st_dev));
    PutBE64(p + 16, uint64_t(info.st_ino));
    std::memcpy(p + kBookmarkHeaderSize, path.data(), path.size());
    return block;
}

namespace {

// Accepts a block only when every field fits; the outputs are written after the last check, so
// they stay untouched on failure.
bool ParseBookmark(const void* bytes, uint32_t length, std::string* path, uint64_t* device, uint64_t* inode) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (!p || length < kBookmarkHeaderSize || std::memcmp(p, kBookmarkMagic, 4) != 0) return false;
    if (GetBE16(p + 4) != kBookmarkVersion) return false;
    const uint64_t n = GetBE16(p + 6);
    // The subtraction cannot wrap because length was checked against the header size above. A
    // block of 32 bytes allows a path of at most 8; bytes after the path are ignored.
    if (n < 1 || n > length - kBookmarkHeaderSize) return false;
    const char* text = reinterpret_cast<const char*>(p + kBookmarkHeaderSize);
    // The path must be absolute, and a NUL inside would cut it short once it is passed on as a C
    // string.
    if (text[0] != '/' || std::memchr(text, 0, n) != nullptr) return false;
    path->assign(text, n);
    *device = GetBE64(p + 8);
    *inode = GetBE64(p + 16);
    return true;
}

}  // namespace

// Reads the stored path without touching the disk, so it also works when the target is gone.
bool BookmarkDataPath(const void* bytes, uint32_t length, std::string* path) {
    uint64_t device, inode;
    return path && ParseBookmark(bytes, length, path, &device, &inode);
}

// The target is found by its stored path alone; a moved file gives an empty string, with isStale
// false.
std::string CreateURLFromBookmarkData(const void* bytes, uint32_t length, bool, bool* isStale) {
    if (isStale) *isStale = false;
    std::string path;
    uint64_t device = 0, inode = 0;
    struct stat info {};
    if (!ParseBookmark(bytes, length, &path, &device, &inode)) return std::string();
    path = NormalizePath(path);
    if (!StatPath(path, &info)) return std::string();
    // A different device or inode means another file now stands at the path, as after a save that
    // replaces the file. The path is still returned.
    if (isStale) *isStale = uint64_t(info.st_dev) != device || uint64_t(info.st_ino) != inode;
    return path;
}

// The text is the inode number in decimal, which is unique only within one device. Inode 1234
// needs a buffer of 5 bytes; a smaller one is left empty.
OSStatus FileIDStringFromURL(const std::string& location, char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    struct stat info {};
    if (!StatPath(NormalizePath(location), &info)) return status::kNotFound;
    const std::string text = std::to_string(uint64_t(info.st_ino));
    if (!buffer || size < text.size() + 1) return status::kNoDirectoryRef;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return status::kNoErr;
}

}  // namespace plexa
