// File panels over the platform's panels (see vx_filepanels.h).
#include "toolkit/vx_filepanels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "foundation/folders.h"
#include "foundation/strings.h"
#include "platform/panel_platform.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_tracking.h"

namespace plexa {
namespace {

// The filter of the next open panel.
VXOpenFilesFilterProc gFilter = nullptr;
void* gFilterReference = nullptr;

// A filter counts for one panel only. The open functions keep one of these as a local, so the
// filter is cleared on each return that follows, cancel and errors included.
struct FilterClearer {
    ~FilterClearer() {
        gFilter = nullptr;
        gFilterReference = nullptr;
    }
};

// The offered types of a file type list.
struct TypeList {
    // Set only when the list is exactly "APPL"; next to other codes, "APPL" is an ordinary code.
    bool applications = false;
    bool folders = false;
    std::vector<std::string> codes;  // codes that name a type
};

bool NamesAType(const std::string& code) {
    for (char c : code)
        if (c != ' ' && c != 0 && c != '?' && c != '*') return true;
    return false;
}

TypeList ParseTypes(const char* types) {
    TypeList list;
    const std::string text = types ? types : "";
    std::vector<std::string> codes;
    // The list has no separators: each group of four bytes is one code and a shorter rest is
    // ignored. "TEXTPDF Fldr" gives the codes "TEXT" and "PDF " and sets folders.
    for (size_t at = 0; at + 4 <= text.size(); at += 4) codes.push_back(text.substr(at, 4));
    if (codes.size() == 1 && codes[0] == "APPL") list.applications = true;
    for (const std::string& code : codes) {
        if (code == "Fldr") list.folders = true;
        else if (!list.applications && NamesAType(code)) list.codes.push_back(code);
    }
    return list;
}

bool IsApplication(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A launcher file counts by its ending alone. Anything else must be a regular file that this
    // user may execute, which also keeps out folders, whose execute bit means something else.
    if (dot != std::string::npos && path.substr(dot) == ".desktop") return true;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Enabling in an open panel: the type list first, then the filter procedure's delegate rule.
bool OpenPanelEnable(const std::string& path, bool isFolder, void* refcon) {
    // Folders stay enabled whatever the type list says, as the user must be able to go into them
    // to reach the files.
    if (isFolder) return true;
    const auto* types = static_cast<const TypeList*>(refcon);
    if (types && types->applications && !IsApplication(path)) return false;
    if (types && !types->codes.empty()) {
        char creator[5], type[5];
        (void)GetLegacyCreatorAndTypeForURL(path, creator, type);  // codes stay empty when unknown
        bool offered = false;
        // The match is exact, including case and trailing blanks. A file of unknown type has an
        // empty code, which equals none of the four-byte codes, so it is not offered.
        for (const std::string& code : types->codes) offered = offered || code == type;
        if (!offered) return false;
    }
    return VXOpenPanelShouldEnable(path);
}

// The enable procedure, only when a type list or a filter decides anything (the platform's
// panel can then stay its own).
void SetOpenPanelEnable(PlatformFilePanelRequest* request, const TypeList* types) {
    if (!types->applications && types->codes.empty() && !gFilter) return;
    request->enable = OpenPanelEnable;
    // The request keeps only the address, so the type list must live until the panel has closed.
    // The callers hold it in a local variable across RunPanel.
    request->enableRefcon = const_cast<TypeList*>(types);
}

std::string MacRomanToUTF8(const char* text) {
    if (!text || !*text) return {};
    const size_t length = std::strlen(text);
    // A Mac Roman character takes at most 3 bytes in UTF-8, and the recoding happens in place, so
    // the buffer needs its full size beforehand: 5 characters get 16 bytes with the final zero.
    std::vector<char> buffer(length * 3 + 1);
    std::memcpy(buffer.data(), text, length + 1);
    RecodeFromMacRomanIfNeeded(buffer.data(), uint32_t(buffer.size()), kEncodingUTF8);
    return buffer.data();
}

// Gives an empty string for a missing or invalid reference and for a folder that is no longer
// there, so the request then names no start folder.
std::string DirectoryPath(const DirectoryRef* directory) {
    std::string path;
    if (directory && !IsDirectoryInvalid(directory) &&
        CreateDirectoryURLFromDirectory(directory, &path) == 0 && IsDirectoryURL(path))
        return path;
    return {};
}

std::string SpecFolderPath(const FileSpec* spec) {
    return spec ? DirectoryPath(&spec->directory) : std::string();
}

// The folder a panel ended in, as a directory reference (cleared when it gives none).
void StoreFolder(const std::string& folder, DirectoryRef* directory) {
    if (!directory) return;
    // The conversion runs only for a non-empty path; both an empty path and a failed conversion
    // leave the reference cleared rather than pointing at the old folder.
    if (folder.empty() || DirectoryFromDirectoryURL(folder, directory) != 0) ClearDirectoryRef(directory);
}

// A chosen file as a file spec with its codes, aliases resolved.
OSStatus ChosenFileSpec(const std::string& path, FileSpec* spec) {
    bool isFolder = false;
    if (OSStatus st = FileSpecFromURL(path, spec, true, &isFolder)) return st;
    bool wasAlias = false;
    // Resolving sets isFolder again, so the test below sees what the alias points to and not the
    // alias itself.
    if (OSStatus st = ResolveFileSpec(spec, true, &wasAlias, &isFolder)) return st;
    return isFolder ? status::kParamErr : status::kNoErr;  // an alias of a folder is no file
}

// Every panel runs under the standard arrow: a wait cursor that the caller showed does not stand
// over the panel (the application's cursor is given back to the windows, the arrow by default).
PlatformFilePanelResult RunPanel(const PlatformFilePanelRequest& request) {
    VXSetCursor(kVXCursorNone);
    return PlatformRunFilePanel(request);
}

// The folder chooser; *endedIn (when asked) receives the folder the panel showed last.
OSStatus RunFolderPanel(const char* title, uint32_t flags, DirectoryRef* directory,
                        const char* prompt, std::string* endedIn) {
    if (!directory) return status::kParamErr;
    PlatformFilePanelRequest request;
    request.kind = PlatformPanelKind::kChooseFolder;
    request.title = title ? title : "";
    request.prompt = prompt ? prompt : "";
    // The start folder has to be read here, because the same reference is cleared a few lines
    // below and later receives the result.
    if (flags & kVXPanelStartInFolder) request.folder = DirectoryPath(directory);
    request.createFolders = flags & kVXPanelCreateFolders;
    // From here on a cancelled panel leaves the caller's reference cleared. A caller that wants to
    // keep its old folder passes a copy, as VXChooseFolder does.
    ClearDirectoryRef(directory);
    const PlatformFilePanelResult result = RunPanel(request);
    // Filled before the cancel test, so the caller learns the last folder even when nothing was
    // chosen.
    if (endedIn) *endedIn = result.folder;
    if (!result.accepted || result.paths.empty()) return status::kUserCancelled;
    std::string path = result.paths.front();
    char real[4096];
    // If the path cannot be resolved, it is used as the panel gave it.
    if (::realpath(path.c_str(), real)) path = real;  // aliases resolved
    return DirectoryFromDirectoryURL(path, directory);
}

OSStatus OpenFilesUsingShellRequests(const FileSpec* spec, int32_t index, int32_t count, void*) {
    std::string path;
    // A non-zero status would make VXAskOpenFiles stop, so a file without a path reports no error
    // and the remaining files are still opened.
    if (CreateURLFromFileSpec(spec, true, &path)) return status::kNoErr;  // no location: dropped
    return VXPostShellRequestAction(kVXShellOpenFile, path.c_str(), int16_t(index), int16_t(count));
}

OSStatus ChooseFolderHook(DirectoryRef* directory, const char* title, const char* prompt,
                          const DirectoryRef* start) {
    // The folder panel reads its start folder from the reference it later writes to, so a separate
    // start is copied in first. Without a start the flag stays off and the old content is not
    // used.
    if (start && directory != start) *directory = *start;
    return RunChooseFolderPanel(title, start ? kVXPanelStartInFolder : 0, directory, prompt);
}

}  // namespace

// Decides by the installed filter alone and enables when in doubt: no filter, a path that gives no
// file spec, or a folder all return true. Only a file that the filter itself turns down is
// disabled.
bool VXOpenPanelShouldEnable(const std::string& path) {
    if (!gFilter) return true;
    FileSpec spec;
    bool isFolder = false;
    if (FileSpecFromURL(path, &spec, true, &isFolder) != 0) return true;
    if (isFolder) return true;
    return gFilter(&spec, gFilterReference);
}

void VXInstallMacOpenFilesFilter(VXOpenFilesFilterProc proc, void* reference) {
    gFilter = proc;
    // Without a procedure the reference is dropped too, so no stale pointer is kept.
    gFilterReference = proc ? reference : nullptr;
}

void VXBuildFileTypeStr(char* buffer, void*, const char* code, bool append) {
    if (!buffer) return;
    if (!append) buffer[0] = 0;
    // At most 4 characters and a final zero are added, so a list of 3 codes needs 13 bytes. When
    // appending, the buffer must already hold a terminated string. A code shorter than 4
    // characters shifts the later ones, since ParseTypes cuts at every fourth byte.
    if (code) std::strncat(buffer, code, 4);
}

// Shows the panel and hands each chosen file to proc, or to the shell requests when none is given.
// The first non-zero status from proc ends the loop and becomes the result.
OSStatus VXAskOpenFiles(const char* title, const char* fileTypes, uint32_t flags,
                        DirectoryRef* directory, void*, const char* prompt, VXOpenFileProc proc,
                        void* userData) {
    FilterClearer clearer;
    const TypeList types = ParseTypes(fileTypes);
    PlatformFilePanelRequest request;
    request.kind = PlatformPanelKind::kOpen;
    request.title = MacRomanToUTF8(title);
    request.prompt = MacRomanToUTF8(prompt);
    if (flags & kVXPanelStartInFolder) request.folder = DirectoryPath(directory);
    request.multiple = flags & kVXPanelMultiple;
    SetOpenPanelEnable(&request, &types);
    const PlatformFilePanelResult result = RunPanel(request);
    // Stored before the cancel test, so the folder the user browsed to is passed back even when no
    // file was chosen.
    StoreFolder(result.folder, directory);
    if (!result.accepted) return status::kUserCancelled;
    if (!proc) proc = OpenFilesUsingShellRequests;
    const int32_t count = int32_t(result.paths.size());
    for (int32_t i = 0; i < count; ++i) {
        FileSpec spec;
        if (ChosenFileSpec(result.paths[size_t(i)], &spec)) continue;  // skipped, still counted
        if (OSStatus st = proc(&spec, i - 1, count, userData)) return st;
    }
    return status::kNoErr;
}

bool VXAskFileOpen(const char* title, const char* fileTypes, uint32_t flags, FileSpec* spec, void*) {
    if (!spec) return false;
    FilterClearer clearer;
    const TypeList types = ParseTypes(fileTypes);
    // One folder code anywhere in the list switches to the folder chooser, and the other codes
    // then have no effect.
    if (types.folders) {
        DirectoryRef folder;
        ClearDirectoryRef(&folder);
        uint32_t folderFlags = 0;
        // The flag is passed on only when the spec's folder gives a usable path; otherwise the
        // chooser starts with a cleared reference.
        if ((flags & kVXPanelStartInFolder) && !SpecFolderPath(spec).empty()) {
            folder = spec->directory;
            folderFlags = kVXPanelStartInFolder;
        }
        std::string endedIn;
        if (RunFolderPanel(title, folderFlags, &folder, "Choose", &endedIn)) {
            StoreFolder(endedIn, &spec->directory);
            return false;
        }
        std::string path;
        FileSpec chosen;
        // The chosen folder is returned as a file spec of its own, so its reference goes through a
        // path to become one.
        if (CreateDirectoryURLFromDirectory(&folder, &path) || FileSpecFromURL(path, &chosen, true, nullptr))
            return false;
        *spec = chosen;
        return true;
    }
    PlatformFilePanelRequest request;
    request.kind = PlatformPanelKind::kOpen;
    request.title = MacRomanToUTF8(title);
    if (flags & kVXPanelChoosePrompt) request.prompt = "Choose";
    if (flags & kVXPanelStartInFolder) request.folder = SpecFolderPath(spec);
    SetOpenPanelEnable(&request, &types);
    const PlatformFilePanelResult result = RunPanel(request);
    // Filled apart from the caller's spec, because a conversion that fails halfway must not leave
    // the caller with a mixture of old and new.
    FileSpec chosen;
    if (result.accepted && !result.paths.empty() && ChosenFileSpec(result.paths.front(), &chosen) == 0) {
        *spec = chosen;
        return true;
    }
    // Reached on cancel and when the chosen file cannot be used: only the directory of the spec
    // changes, to the folder shown last.
    StoreFolder(result.folder, &spec->directory);
    return false;
}

OSStatus RunSaveFilesPanel(const char* title, const char* defaultName, bool startInFolder,
                           const char*, const char*, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    PlatformFilePanelRequest request;
    request.kind = PlatformPanelKind::kSave;
    request.title = title ? title : "";
    request.defaultName = defaultName ? defaultName : "";
    if (startInFolder) request.folder = SpecFolderPath(spec);
    request.createFolders = true;
    const PlatformFilePanelResult result = RunPanel(request);
    // On cancel or error the caller's spec stays untouched; unlike the open panels, this one does
    // not pass back the last folder.
    if (!result.accepted || result.paths.empty()) return status::kUserCancelled;
    FileSpec chosen;
    bool isFolder = false;
    if (OSStatus st = FileSpecFromURL(result.paths.front(), &chosen, true, &isFolder)) return st;
    *spec = chosen;
    return status::kNoErr;
}

bool VXAskFileSave(const char* title, const char* defaultName, const char* creator,
                   const char* type, bool startInFolder, FileSpec* spec) {
    return RunSaveFilesPanel(title, defaultName, startInFolder, creator, type, spec) == 0;
}

OSStatus RunChooseFolderPanel(const char* title, uint32_t flags, DirectoryRef* directory,
                              const char* prompt) {
    return RunFolderPanel(title, flags, directory, prompt, nullptr);
}

OSStatus VXChooseFolder(const char* title, const char* prompt, uint32_t flags, FileSpec* spec) {
    if (!spec) return status::kParamErr;
    // Works on a copy, since the folder panel clears its reference before it runs and a cancel
    // would otherwise lose the caller's directory.
    DirectoryRef folder = spec->directory;
    if (OSStatus st = RunChooseFolderPanel(title, flags, &folder, prompt)) return st;
    // With this flag the spec names the folder itself as an item; without it the spec only carries
    // the folder as its directory.
    if (flags & kVXPanelFolderAsSpec) {
        std::string path;
        FileSpec chosen;
        if (OSStatus st = CreateDirectoryURLFromDirectory(&folder, &path)) return st;
        if (OSStatus st = FileSpecFromURL(path, &chosen, true, nullptr)) return st;
        *spec = chosen;
    } else {
        // The clearing has to come first, as it would otherwise wipe the directory set on the next
        // line.
        ClearFileSpec(spec);
        spec->directory = folder;
    }
    return status::kNoErr;
}

// Lets the foundation code open the folder chooser through a hook, without depending on the
// toolkit. It must run before that code first asks for a folder.
void VXInstallFolderHooks() {
    SetFolderChooserHook(ChooseFolderHook);
}

}  // namespace plexa
