// Standard folders (XDG) and the in-memory list of access points (see folders.h).
#include "foundation/folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/datafile.h"
#include "foundation/localized.h"
#include "foundation/tempfiles.h"

namespace plexa {
namespace {

// Turns a folder kind into a path taken from the environment, passes it through
// FindOrCreateSubFolder and hands back a DirectoryRef. The bool functions reduce the status of
// that step to success or failure. Two globals live beside this: the chooser hook, which must be
// set before VXChooseAccessPoint can do anything, and the list of access points, which the first
// choice to get through the chooser allocates and VXSaveAccessPoints(true) frees.
FolderChooserHook gChooser = nullptr;

// Access points: folder locations kept in CompareURLs order, each once.
std::vector<std::string>* gAccessPoints = nullptr;

// A relative value counts as unset: XDG_CONFIG_HOME=conf gives an empty string here, and the
// caller goes on to its fallback.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string Home() { return AbsoluteEnv("HOME"); }

// The variable wins over the fallback, and an empty fallback means the home folder itself. With
// XDG_CACHE_HOME unset and HOME=/home/u, ".cache" gives /home/u/.cache. Without a usable HOME the
// result is empty, which FolderAt reports as failure.
std::string UnderHome(const char* variable, const char* fallback) {
    std::string value = variable ? AbsoluteEnv(variable) : std::string();
    if (!value.empty()) return value;
    const std::string home = Home();
    return home.empty() ? std::string() : (fallback[0] ? home + "/" + fallback : home);
}

std::string UserFolderPath(uint32_t kind) {
    switch (kind) {
        case kVXFolderHome: return UnderHome(nullptr, "");
        case kVXFolderApplicationSupport: return UnderHome("XDG_DATA_HOME", ".local/share");
        case kVXFolderPreferences: return UnderHome("XDG_CONFIG_HOME", ".config");
        case kVXFolderCaches: return UnderHome("XDG_CACHE_HOME", ".cache");
        case kVXFolderDocuments: return UnderHome(nullptr, "Documents");
        case kVXFolderDesktop: return UnderHome(nullptr, "Desktop");
    }
    // An unknown kind ends as an empty path, so the caller fails instead of landing in some
    // default folder.
    return {};
}

// The length limit matches FileSpec::name, which has room for 159 bytes and a terminator.
bool IsSingleComponent(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    return length > 0 && length < kFileSpecNameCapacity && !std::strchr(name, '/') &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Makes a folder and the missing folders above it (mode 0700 for new ones, as XDG asks).
bool MakeFolderPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    // The search starts behind the root slash. For /home/u/.config the parts tried are /home,
    // /home/u and, once no slash is left, the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        // EEXIST is tolerated because another process may make the folder between the test and
        // mkdir. It also comes up when a file has that name: then the next mkdir below it fails,
        // or, for the last part, the test after the loop does.
        if (!IsDirectoryURL(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos) break;
    }
    return IsDirectoryURL(path);
}

bool FolderAt(const std::string& path, const char* subfolder, bool create, DirectoryRef* directory) {
    if (path.empty()) return false;
    return FindOrCreateSubFolder(path.c_str(), subfolder, create, directory) == status::kNoErr;
}

std::vector<std::string>& AccessPoints() {
    if (!gAccessPoints) gAccessPoints = new std::vector<std::string>;
    return *gAccessPoints;
}

}  // namespace

void SetFolderChooserHook(FolderChooserHook hook) { gChooser = hook; }
FolderChooserHook GetFolderChooserHook() { return gChooser; }

OSStatus FindOrCreateSubFolder(const char* location, const char* name, bool create,
                               DirectoryRef* directory) {
    if (!directory) return status::kParamErr;
    // Cleared before the other checks, so that the failures below leave the caller with an empty
    // reference.
    ClearDirectoryRef(directory);
    if (!location || location[0] != '/') return status::kFolderNotFound;
    if (name && !IsSingleComponent(name)) return status::kParamErr;
    std::string path = NormalizePath(location);
    // The root is the one path that already ends in a slash: "/" with "tmp" gives /tmp, while
    // /home with "u" gives /home/u.
    if (name) path += (path == "/" ? "" : "/") + std::string(name);
    // The folder test has to come before URLTargetExists, which would otherwise report an existing
    // folder as a duplicate name.
    if (IsDirectoryURL(path)) return DirectoryFromDirectoryURL(path, directory);
    if (URLTargetExists(path)) return status::kDuplicateName;
    if (!create) return status::kFolderNotFound;
    FileSpec spec;
    if (OSStatus st = FileSpecFromURL(path, &spec, false, nullptr)) return st;
    // On success spec.directory is taken as the reference of the new folder, so VXCreateDirectory
    // has to leave it there.
    if (OSStatus st = VXCreateDirectory(&spec)) return st;
    *directory = spec.directory;
    return status::kNoErr;
}

bool VXGetBundleResourcesDirectory(DirectoryRef* directory) {
    if (!directory) return false;
    ClearDirectoryRef(directory);
    return FolderAt(GetResourceDirectory(), nullptr, false, directory);
}

bool VXGetUserDomainDirectory(uint32_t kind, const char* subfolder, bool create,
                              DirectoryRef* directory) {
    if (!directory) return false;
    ClearDirectoryRef(directory);
    const std::string base = UserFolderPath(kind);
    // The settings, data and cache folders of a new account may not be there yet: they are made
    // with the folder to be made in them (a failure shows as that folder's).
    const bool standard = kind == kVXFolderPreferences || kind == kVXFolderApplicationSupport ||
                          kind == kVXFolderCaches;
    // The name is tested here as well, so that one which FolderAt is going to refuse does not
    // leave new base folders on disk.
    if (create && subfolder && standard && !base.empty() && IsSingleComponent(subfolder))
        (void)MakeFolderPath(base);
    // Creation counts only together with a subfolder. Asking for a kind alone looks the folder up
    // and does not make it.
    return FolderAt(base, subfolder, create && subfolder, directory);
}

bool VXGetApplicationsDirectory(const char* subfolder, DirectoryRef* directory) {
    if (!directory) return false;
    ClearDirectoryRef(directory);
    return FolderAt("/usr/share/applications", subfolder, false, directory);
}

bool VXGetAppLibraryDirectory(const char* folderName, DirectoryRef* directory) {
    if (!directory) return false;
    ClearDirectoryRef(directory);
    const std::string data = UserFolderPath(kVXFolderApplicationSupport);
    // FindOrCreateSubFolder adds a single level, so the whole chain down to the data folder is
    // made first.
    if (!MakeFolderPath(data)) return false;
    DirectoryRef maker;
    if (!FolderAt(data, folderName && *folderName ? folderName : "Anonymous", true, &maker))
        return false;
    std::string makerPath;
    // The reference goes back to a path because the next level is again named by location plus
    // name.
    if (CreateDirectoryURLFromDirectory(&maker, &makerPath)) return false;
    return FolderAt(makerPath, GetTempFilesBundleIdentifier(), true, directory);
}

// The file itself is not looked for; the spec only says where it belongs. Asking for it does
// create the library folder, even when the caller just wants to read. The two number parameters
// are ignored.
OSStatus VXBuildPreferenceFileSpec(const char* name, const char* folderName, uint32_t, uint32_t,
                                   FileSpec* spec) {
    if (!spec) return status::kParamErr;
    ClearFileSpec(spec);
    DirectoryRef folder;
    if (!VXGetAppLibraryDirectory(folderName, &folder)) return status::kFolderNotFound;
    spec->directory = folder;
    SetFileSpecName(spec, name ? name : "");
    return status::kNoErr;
}

// ---- Access points ----

// The application is never sandboxed here: there are no stored bookmarks to load, and the list
// is made empty on its first use.
void VXLoadAccessPoints() {}

// Without `dispose` nothing happens. After disposal the pointer is null again, so the count is 0
// and the next chosen folder starts a new list.
void VXSaveAccessPoints(bool dispose) {
    if (dispose && gAccessPoints) {
        delete gAccessPoints;
        gAccessPoints = nullptr;
    }
}

int32_t VXCountAccessPoints() { return gAccessPoints ? int32_t(gAccessPoints->size()) : 0; }

bool VXGetIndexedAccessPoint(int32_t index, DirectoryRef* directory) {
    if (directory) ClearDirectoryRef(directory);
    // The count is 0 while there is no list, so the range test also keeps the null pointer from
    // being used. An index in range can still fail below when its folder has gone since it was
    // chosen.
    if (!directory || index < 0 || index >= VXCountAccessPoints()) return false;
    return DirectoryFromDirectoryURL((*gAccessPoints)[size_t(index)], directory) == status::kNoErr;
}

OSStatus VXChooseAccessPoint(DirectoryRef* directory) {
    if (directory) ClearDirectoryRef(directory);
    if (!gChooser) return status::kParamErr;
    DirectoryRef start, chosen;
    // /mnt is tried only when /media cannot be had; with neither, the chooser gets a null start.
    const bool haveStart = DirectoryFromDirectoryURL("/media", &start) == status::kNoErr ||
                           DirectoryFromDirectoryURL("/mnt", &start) == status::kNoErr;
    if (OSStatus st = gChooser(&chosen, "Choose Accessible Location", "Choose",
                               haveStart ? &start : nullptr))
        return st;
    std::string location;
    if (OSStatus st = CreateDirectoryURLFromDirectory(&chosen, &location)) return st;
    std::vector<std::string>& list = AccessPoints();
    // With the list in CompareURLs order, an entry equal to the new one sits exactly at this
    // place, so a single comparison finds a duplicate, even one reached through another path.
    const auto at = std::lower_bound(list.begin(), list.end(), location,
                                     [](const std::string& a, const std::string& b) {
                                         return CompareURLs(a, b) < 0;
                                     });
    if (at != list.end() && CompareURLs(*at, location) == 0) return status::kDuplicateName;
    list.insert(at, location);
    if (directory) *directory = chosen;
    return status::kNoErr;
}

bool VXRemoveIndexedAccessPoint(int32_t index) {
    if (index < 0 || index >= VXCountAccessPoints()) return false;
    // Later entries move down by one, so an index the caller still holds beyond this one now means
    // another folder.
    gAccessPoints->erase(gAccessPoints->begin() + index);
    return true;
}

}  // namespace plexa
