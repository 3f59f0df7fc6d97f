// The project record: making and freeing it, its ids, the open-project list and the simulator
// maps it keeps (see project.h).
//
// Project id (computed once, when the record is made; the simulator link finds projects by it):
//   h1 = HashMem("SPIC", the file's name upper-cased with a final ".PRX" cut off)
//   h2 = HashMem(h1, the POSIX path of the file's folder, ending in "/", upper-cased)
//   id = (h1 & 0xFFFF) | (h2 & 0x7FFF0000)
// Upper-casing is ASCII only (bytes from 0x80 stay), so that the id does not depend on the locale.
// The same file name in another folder keeps the low 16 bits.
#include "files/project.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/pathspec.h"
#include "files/sheetspec.h"
#include "foundation/datafile.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/printrec.h"

namespace plexa {

// Builds and tears down the in-memory state of a project, derives the ids it is found by, and
// manages the sorted maps that tie a simulator netlist to signals and components.
// AllocateNewProject wraps CreateProjectRecord, then links the record into the list, asks for a
// window and adds the first search path. Optional parts come from the calls in gProjectServices,
// which must be installed before a project is made for it to get them. The search paths borrow the
// record's string block and directory list, which constrains the order of teardown and of path
// resets. Each map reaches its strings through the array's reference value.
ProjectRecord* gProjectList = nullptr;

namespace {

ProjectServices gProjectServices;

// The value is 0x02 + 0x04 + 0x08 = 0x0E, without kPathSearchSubFolders, so files below the
// project's own folder are not found through this entry.
constexpr uint8_t kOwnFolderPathFlags = kPathFileKinds;  // sheet, library and script files

// The text comes by value, so upper-casing touches only the copy. The length is taken with strlen
// because a caller may pass a string with spare zero bytes at its end, as ProjectId does, and
// those must not enter the hash.
uint32_t HashUpper(uint32_t seed, std::string text) {
    StrToUpper(text.data());
    return HashMem(seed, text.data(), uint32_t(std::strlen(text.c_str())));
}

}  // namespace

// The whole table is replaced, not merged: a module that installs only its own calls has to start
// from a copy of GetProjectServices, or the calls set earlier are lost.
void SetProjectServices(const ProjectServices& services) { gProjectServices = services; }
const ProjectServices& GetProjectServices() { return gProjectServices; }

// ---- Ids ----

uint32_t ProjectId(const FileSpec* file) {
    if (!file) return 0;
    std::string name = file->name;
    StrToUpper(name.data());
    name.resize(std::strlen(name.c_str()));
    const size_t extension = std::strlen(kProjectExtension);
    // The name is already upper-cased here, so "amp.prx" and "AMP.PRX" both leave "AMP" and get
    // the same low 16 bits. A name without the extension is hashed whole.
    if (name.size() >= extension && name.compare(name.size() - extension, extension, kProjectExtension) == 0)
        name.resize(name.size() - extension);
    const uint32_t h1 = HashMem(kProjectIdSeed, name.data(), uint32_t(name.size()));
    // The first call has no buffer and only asks for the size; the second fills a string of that
    // size plus one byte.
    uint32_t needed = 0;
    (void)PathNameFromFileSpec(file, true, nullptr, 0, &needed);  // a failure shows in the call below
    std::string folder(size_t(needed) + 1, '\0');
    // Without a folder path the second hash runs over no bytes, so the id then depends on the file
    // name alone.
    if (PathNameFromFileSpec(file, true, folder.data(), folder.size(), nullptr) != status::kNoErr)
        folder.clear();
    const uint32_t h2 = HashUpper(h1, folder);
    // The low half comes from the name and bits 16 to 30 from the folder: h1 = 0x12345678 and h2 =
    // 0x9ABCDEF0 give 0x5678 | 0x1ABC0000 = 0x1ABC5678.
    return (h1 & 0xFFFF) | (h2 & 0x7FFF0000);
}

uint8_t AnnotationBlockId(const char* sheetName) {
    // The mask keeps the low seven bits: a hash ending in 0x85 leaves 5 and gives type 21. A null
    // name is hashed as an empty one.
    return uint8_t(kFirstAnnotationBlock + (HashUpper(kAnnotationIdSeed, sheetName ? sheetName : "") & 127));
}

uint8_t CalcSheetSpecAnnotationBlockId(const ProjectRecord* project, const SheetSpec* spec) {
    char name[kFileSpecNameCapacity];
    GetSheetSpecName(project, spec, name, sizeof name);
    return AnnotationBlockId(name);
}

// ---- The record ----

struct ProjectNameIndex {
    // Maps a name's exact text, case included, to its spec in the project's string block. An entry
    // is only a hint, since the block can change without the index being told.
    std::unordered_map<std::string, StringSpec> specs;
};

void ReleaseProjectIndexes(ProjectRecord* project) {
    if (!project) return;
    delete project->nameIndex;
    project->nameIndex = nullptr;
    DestroySheetInstanceIndex(project);
}

StringSpec AddProjectName(ProjectRecord* project, const char* name) {
    if (!project || !project->strings || !name || !*name) return 0;
    // The index only speeds things up: if it can't be allocated, the name is still appended, just
    // without a look for an earlier copy.
    if (!project->nameIndex) project->nameIndex = new (std::nothrow) ProjectNameIndex;
    const std::string key(name);
    if (project->nameIndex) {
        auto found = project->nameIndex->specs.find(key);
        if (found != project->nameIndex->specs.end()) {
            std::string held(key.size() + 1, '\0');
            const int16_t n = ExtractStringSpec(found->second, project->strings, held.data(), int32_t(held.size()));
            held.resize(size_t(n));
            // The spec is reused only if the block still yields the same text. Otherwise control
            // falls through to the append, and the new spec overwrites the outdated index entry.
            if (held == key) return found->second;
        }
    }
    const StringSpec spec = AppendStringBlock(project->strings, name, uint32_t(key.size()), nullptr);
    if (spec && project->nameIndex) project->nameIndex->specs[key] = spec;
    return spec;
}

ProjectRecord* CreateProjectRecord(const DynamicFileRecord* file) {
    // The zero fill matters: fields not set below start as none or 0, and DestroyProjectRecord,
    // which also cleans up a half-built record, tests many of them before freeing.
    auto* project = reinterpret_cast<ProjectRecord*>(AllocPtrClear(nullptr, sizeof(ProjectRecord)));
    if (!project) return nullptr;
    if (file) project->file = *file;
    project->sheetSpecs = CreateSheetSpecList();
    project->topLevelSheets = CreateSubSheetReferences();
    project->instances = CreateSheetInstanceList();
    project->directories = CreateDirectoryList();
    project->strings = CreateStringBlock(nullptr, kProjectStringQuantum);
    // A path list with a project as owner uses that project's string block and directory list, so
    // both must exist first. If either is missing, paths stays null and the check below fails the
    // whole creation.
    if (project->strings && project->directories)
        project->paths = CreatePathSpecList(project, kProjectOwnerKind);
    const ProjectServices& services = GetProjectServices();
    // The analyses are optional: a missing service or a null answer is left out of the check below
    // and does not fail the creation.
    if (services.createAnalyses) project->analyses = services.createAnalyses();
    if (!project->sheetSpecs || !project->topLevelSheets || !project->instances ||
        !project->directories || !project->strings || !project->paths) {
        DestroyProjectRecord(project);
        return nullptr;
    }
    project->projectId = ProjectId(&project->file.spec);
    project->nextInstanceId = 1;
    ProjectSettings& s = project->settings;
    s.mark = kProjectBlockMark;
    s.signalScope = 1;
    s.qualifyShared = 1;
    s.annotationFlags = kAnnotationKeptInSheets;
    // The remaining bytes of the separator are zero from the allocation, which terminates the
    // string.
    s.separator[0] = ':';
    project->reportOptions.descend = 1;
    project->reportOptions.openOutput = 1;
    project->annotationOptions.startNumber = 1;
    project->annotationOptions.limitHierarchy = 1;
    project->resequenceOptions.startNumber = 1;
    project->resequenceOptions.limitHierarchy = 1;
    return project;
}

void DestroyProjectRecord(ProjectRecord* project) {
    if (!project) return;
    const ProjectServices& services = GetProjectServices();
    // This service gets the whole record, so it runs while the lists, strings and tree are still
    // in place.
    if (project->editState && services.releaseEditState) services.releaseEditState(project);
    // Nodes point at specs and instances: the tree goes first.
    DestroySheetTree(project->hierarchy);
    project->hierarchy = nullptr;
    if (project->sheetSpecs) LLDispose(project->sheetSpecs, true);
    DestroySubSheetReferences(project->topLevelSheets);
    DestroySheetInstanceList(project->instances);
    // The path list goes before the directory list and string block it borrows; freeing those
    // first would leave its entries referring to released storage.
    DestroyPathSpecList(project->paths);
    DestroyDirectoryList(project->directories);
    DestroyStringBlock(project->strings);
    ReleaseProjectIndexes(project);
    if (services.destroyLibraryFiles) services.destroyLibraryFiles(project);
    if (project->analyses && services.destroyAnalyses) services.destroyAnalyses(project->analyses);
    DestroySpiceSignalMap(project->signalMap);
    DestroySpiceCompMap(project->compMap);
    if (project->log && services.destroyLog) services.destroyLog(project);
    if (project->window && services.destroyWindow) services.destroyWindow(project);
    if (project->attributes) MemFree(project->attributes);
    VXDestroyPrintRecord(project->printRecord);
    MemFreePtr(project);
}

ProjectRecord* AllocateNewProject(const DynamicFileRecord* file) {
    ProjectRecord* project = CreateProjectRecord(file);
    if (!project) return nullptr;
    // The record is on the list before createWindow runs, so window code that looks the project up
    // by id or file finds it.
    project->next = gProjectList;
    gProjectList = project;
    const ProjectServices& services = GetProjectServices();
    if (services.createWindow) project->window = services.createWindow(project);
    // The folder is stored relative to the project itself, so the entry stays valid when the
    // project folder moves. Adding it also sets the path-list dirty flag, which is what makes
    // WriteProjectPathList store it. The result is not needed here: a project may exist without
    // this entry.
    AddPathSpecToList(project->paths, &project->file.spec.directory, kPathRootOwner,
                      kOwnFolderPathFlags, false);
    project->attributes = AllocHandle(nullptr, 0);
    project->settings.attributeCount = 0;
    return project;
}

// ---- Queries ----

OSStatus MarkSpiceProjectDirty(ProjectRecord* project, bool write) {
    // A time of 0 means there is nothing left to invalidate, so once it is cleared, later calls
    // write nothing, even with write set, until a new time is stored.
    if (!project || project->settings.lastNetlistTime == 0) return status::kNoErr;
    project->settings.lastNetlistTime = 0;
    return write ? WriteProjectSettings(project, true) : status::kNoErr;
}

bool IsProjectAnnotationDirty(ProjectRecord* project, bool includeClosed) {
    if (!project) return false;
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec; spec = spec->next) {
        if (IsSheetAnnotationDirty(spec, true, false, false)) return true;
        // A sheet with local annotation that is not open gets a second query with other arguments,
        // and only when the caller asks for closed sheets. The first dirty sheet ends the walk.
        if (includeClosed && spec->localAnnotation && !GetOpenSheetFromSheetSpec(project, spec) &&
            IsSheetAnnotationDirty(spec, false, true, false))
            return true;
    }
    return false;
}

void MarkProjectTreeDirty(ProjectRecord* project) {
    if (project) project->treeDirty = 1;
}

ProjectRecord* GetSpiceProject(uint32_t projectId) {
    // The whole list is searched for the exact id before the looser pass, so a project that merely
    // shares the file name can't hide the right one further down.
    for (ProjectRecord* p = gProjectList; p; p = p->next)
        if (p->projectId == projectId) return p;
    // The low 16 bits come from the file name alone, so a project whose folder was moved or
    // renamed is still found: 0x2DEF5678 matches an open 0x1ABC5678. With several such projects
    // the one nearest the head of the list wins.
    for (ProjectRecord* p = gProjectList; p; p = p->next)
        if ((p->projectId & 0xFFFF) == (projectId & 0xFFFF)) return p;
    return nullptr;
}

ProjectRecord* GetOpenProject(const FileSpec* file) {
    if (!file) return nullptr;
    for (ProjectRecord* p = gProjectList; p; p = p->next)
        if (EqualFileSpecs(&p->file.spec, file)) return p;
    return nullptr;
}

bool SetFileSymbolWarningsSuppressed(ProjectRecord* project, bool on) {
    if (!project) return false;
    // The old state is read before the bit changes, so a caller can restore it afterwards. Other
    // flags survive: 0x3 becomes 0x2 when the bit is cleared. Only memory changes; nothing is
    // written to the file.
    const bool old = (project->settings.flags & kProjectFileSymbolWarningsOff) != 0;
    if (on)
        project->settings.flags |= kProjectFileSymbolWarningsOff;
    else
        project->settings.flags &= uint16_t(~kProjectFileSymbolWarningsOff);
    return old;
}

bool GetFileSymbolWarningsSuppressed(const ProjectRecord* project) {
    return project && (project->settings.flags & kProjectFileSymbolWarningsOff) != 0;
}

bool AnnotSuffixEnabled(const ProjectRecord* project) {
    // The stored bit is a negative, so a new project, whose annotationFlags is 0x2, has the suffix
    // enabled.
    return !project || !(project->settings.annotationFlags & kAnnotationNoSlotSuffix);
}

void ResetProjectPaths(ProjectRecord* project) {
    if (!project) return;
    ResetPathSpecList(project->paths, true);
    // Emptying the directory list voids every index into it, and sheet specs hold such indexes
    // too. Left alone, they would name whatever folder later takes the same slot.
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec; spec = spec->next)
        spec->directory = -1;
}

// ---- Simulator maps ----

namespace {

SpiceSignalMapInfo* SignalInfo(SpiceSignalMap map) {
    // The array's reference value carries the info record's address; 0 reads as no record yet.
    return map ? reinterpret_cast<SpiceSignalMapInfo*>(uintptr_t(DAGetRefCon(map))) : nullptr;
}

}  // namespace

int SignalMapCompareProc(DAArray map, const void* a, const void* b) {
    SpiceSignalMapEntry x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const int32_t kx = x.key, ky = y.key;
    // Comparing rather than subtracting avoids overflow for keys far apart, such as 2000000000 and
    // -2000000000. Keys are signed here, so an id from 0x80000000 up sorts before 0.
    if (kx != ky) return kx < ky ? -1 : 1;
    char nx[65], ny[65];
    // Ties are settled by text, not by spec number, so the map needs its strings or name table
    // installed before entries with equal keys are compared. Replacing them later can invalidate
    // the existing order. Names are cut to 64 bytes, so two that differ only beyond that compare
    // equal.
    ExtractSignalMapSignalName(map, x.name, nx);
    ExtractSignalMapSignalName(map, y.name, ny);
    return StrCINCmp(nx, ny, sizeof nx);
}

SpiceSignalMap CreateSpiceSignalMap(StringBlock strings, VXNameTable names) {
    SpiceSignalMap map = DACreate(nullptr, sizeof(SpiceSignalMapEntry), 0, kDASorted | kDALogicalIds);
    if (!map) return nullptr;
    // The extended form hands the map to the comparison, which needs it to reach the names.
    DASetCompareProcEx(map, SignalMapCompareProc);
    if ((strings || names) && !SetSignalMapInfo(map, strings, names)) {
        // Only the array is disposed: after a failure the string block and name table still belong
        // to the caller. After success the map owns both, and DestroySpiceSignalMap frees them.
        DADispose(map);
        return nullptr;
    }
    return map;
}

void DestroySpiceSignalMap(SpiceSignalMap map) {
    if (!map) return;
    // The info record is reachable only through the array, so it and its contents go before the
    // array does.
    if (SpiceSignalMapInfo* info = SignalInfo(map)) {
        DestroyStringBlock(info->strings);
        if (info->names) VXDestroyNameTable(info->names);
        MemFreePtr(info);
    }
    DADispose(map);
}

StringBlock GetSignalMapInfo(SpiceSignalMap map, VXNameTable* names) {
    SpiceSignalMapInfo* info = SignalInfo(map);
    if (names) *names = info ? info->names : nullptr;
    return info ? info->strings : nullptr;
}

bool SetSignalMapInfo(SpiceSignalMap map, StringBlock strings, VXNameTable names) {
    if (!map) return false;
    SpiceSignalMapInfo* info = SignalInfo(map);
    if (!info) {
        info = reinterpret_cast<SpiceSignalMapInfo*>(AllocPtrClear(nullptr, sizeof(SpiceSignalMapInfo)));
        if (!info) return false;
        DASetRefCon(map, uint64_t(uintptr_t(info)));
    }
    // The previous string block and name table are replaced without being freed; a caller that
    // swaps them must have dealt with the old ones.
    info->strings = strings;
    info->names = names;
    return true;
}

void ExtractSignalMapSignalName(SpiceSignalMap map, StringSpec spec, char* out) {
    VXNameTable names = nullptr;
    StringBlock strings = GetSignalMapInfo(map, &names);
    // When both are present the name table wins, so the specs in the entries must then be specs of
    // that table.
    if (names)
        VXNameTableExtractName(names, spec, out, 65);
    else
        ExtractStringSpec(spec, strings, out, 65);
}

namespace {

int CompareComponents(const void* a, const void* b) {
    SpiceCompMapEntry x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // The designator takes no part in the order, which lets GetSpiceCompMapRefDes search with a
    // key whose designator is 0.
    if (x.instanceId != y.instanceId) return x.instanceId < y.instanceId ? -1 : 1;
    if (x.symbolSerial != y.symbolSerial) return x.symbolSerial < y.symbolSerial ? -1 : 1;
    return 0;
}

StringBlock CompStrings(SpiceCompMap map) {
    return map ? reinterpret_cast<StringBlock>(uintptr_t(DAGetRefCon(map))) : nullptr;
}

}  // namespace

int SpiceCompMapCompareProc(const void* a, const void* b) { return CompareComponents(a, b); }

SpiceCompMap CreateSpiceCompMap() {
    SpiceCompMap map = DACreate(nullptr, sizeof(SpiceCompMapEntry), 0, kDASorted | kDALogicalIds);
    if (!map) return nullptr;
    DASetCompareProc(map, CompareComponents);
    StringBlock strings = CreateStringBlock(nullptr, kSpiceCompMapStringQuantum);
    // A component map is handed out only with its string block, since entries with a designator
    // can't be added without one.
    if (!strings) {
        DADispose(map);
        return nullptr;
    }
    DASetRefCon(map, uint64_t(uintptr_t(strings)));
    return map;
}

void DestroySpiceCompMap(SpiceCompMap map) {
    if (!map) return;
    DestroyStringBlock(CompStrings(map));
    DADispose(map);
}

int32_t AddSpiceCompMapEntry(SpiceCompMap map, uint32_t instanceId, uint32_t symbolSerial,
                             const char* designator) {
    if (!map) return -1;
    SpiceCompMapEntry entry{instanceId, symbolSerial, 0};
    // A null or empty designator is stored as 0 and the entry is still added.
    if (designator && *designator) {
        entry.designator = OverlayStringBlock(CompStrings(map), designator, -1, nullptr);
        // If the text can't be stored, no entry is added, so the map never gains one that has
        // silently lost its designator.
        if (entry.designator == 0) return -1;
    }
    return DAAdd(map, &entry);
}

bool GetSpiceCompMapRefDes(SpiceCompMap map, uint32_t instanceId, uint32_t symbolSerial, char* out) {
    *out = 0;
    if (!map) return false;
    const SpiceCompMapEntry key{instanceId, symbolSerial, 0};
    const int32_t found = DASearch(map, -1, &key, 0);
    SpiceCompMapEntry entry;
    // A failed search is signalled by a bit in the result, so that bit is tested before the value
    // is used as an id.
    if ((uint32_t(found) & kDANotFound) || !DAGet(map, found, &entry)) return false;
    ExtractStringSpec(entry.designator, CompStrings(map), out, 256);
    // False covers both a missing entry and one with an empty designator; callers can't tell them
    // apart from the result.
    return *out != 0;
}

}  // namespace plexa
