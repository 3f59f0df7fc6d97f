// Library search paths and library file lists (see libpaths.h).
#include "library/libpaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/pathspec.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/assert.h"
#include "foundation/bitarray.h"
#include "foundation/byteswap.h"
#include "foundation/da.h"
#include "foundation/datafile.h"
#include "foundation/datetime.h"
#include "foundation/dirspec.h"
#include "foundation/folders.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "library/itemcache.h"
#include "library/libdigest.h"
#include "library/libfile.h"
#include "library/sheetlib.h"
#include "model/sheet.h"

namespace plexa {

namespace {

// Builds the lists of library files and their folders and answers queries on them.
// WalkLibraryPaths tests the files on the search paths by content and fills a list and a folder
// table, either for the global paths or for one project; MergeLibFilesProject then copies a
// project's entries into the global list. Entries hold directory indexes and string specs that
// mean something just beside the directory list and names block they were made with, so what
// passes from a project to the global list is translated. InitLibraryAccess comes first, and the
// cached file is cleared before the full list is rearranged, because the cache selects by index.
constexpr int32_t kFolderNamesQuantum = 512;
// What the walk answers to end the current search path after a cancel.
constexpr int32_t kWalkCancelled = int32_t(FourCC("cncl"));
constexpr const char* kSheetExtension = ".SHX";
constexpr const char* kEssentialLibrariesFolder = "Libraries";  // also the person's own
// The program's folder in the user's data folder.
constexpr const char* kUserDataFolder = "plexa";
// Where the essentials are: <base>/Essentials/Plexa/ (or Plexa+/), the base being the program's
// folder or the maker's folder in the Applications folder.
constexpr const char* kEssentialsFolder = "Essentials";
constexpr const char* kEssentialsProgramFolders[] = {"Plexa", "Plexa+"};
constexpr const char* kEssentialsMakerFolder = "Orvix";
constexpr const char* kSeparatorTitle = "-";

struct LibraryAccess {
    PathSpecList* paths = nullptr;       // the global search paths
    LinkListHeader* files = nullptr;     // the full list
    LinkListHeader* active = nullptr;    // copies of one folder's entries, none for all
    // A directory index in the global directory list, not a position in the folder table. It is -1
    // whenever `active` is none; DropActiveList and SetActiveLibFiles keep the two in step.
    int32_t activeFolder = -1;
    LibraryFolderTable folders = nullptr;
    // Not owned. DisposeProjectLibraryFiles takes the project out of here before it frees the
    // project's lists.
    ProjectRecord* project = nullptr;    // whose libraries are merged in
    LibDirChoice choice = LibDirChoice::kNone;
    uint32_t changes = 0;                // raised whenever the lists are made again
};
LibraryAccess gLib;
LibraryAccessHooks gHooks;

StringBlock GlobalStrings() { return GetPathListStringBlock(gLib.paths); }
DirectoryList GlobalDirectories() { return GetPathListDirList(gLib.paths); }

LinkListHeader* CreateFileList() { return LLCreate(nullptr, sizeof(LibraryFileEntry), 0); }

LibraryFileEntry* FirstEntry(const LinkListHeader* list) { return static_cast<LibraryFileEntry*>(LLFirst(list)); }

std::string EntryName(const LibraryFileEntry* entry, StringBlock strings) {
    char name[kStringSpecBufferSize];
    ExtractStringSpec(entry->name, strings, name, sizeof name);
    return name;
}

// ---- Folder tables ----

StringBlock FolderNames(LibraryFolderTable table) {
    // The table carries its names block as its reference constant, so passing the table is enough
    // to read its names.
    return table ? reinterpret_cast<StringBlock>(uintptr_t(DAGetRefCon(table))) : nullptr;
}

// The array calls this while it places an entry, so the entry's name must already be in the names
// block.
int CompareFolders(DAArray table, const void* a, const void* b) {
    const StringBlock names = FolderNames(table);
    char first[kStringSpecBufferSize], second[kStringSpecBufferSize];
    ExtractStringSpec(static_cast<const LibraryFolderEntry*>(a)->name, names, first, sizeof first);
    ExtractStringSpec(static_cast<const LibraryFolderEntry*>(b)->name, names, second, sizeof second);
    return StrCmpAlphaNumeric(first, second, false);
}

LibraryFolderTable CreateFolderTable() {
    StringBlock names = CreateStringBlock(nullptr, kFolderNamesQuantum);
    if (!names) return nullptr;
    DAArray table = DACreate(nullptr, sizeof(LibraryFolderEntry), 0, kDASorted | kDALogicalIds);
    if (!table) {
        // The block does not belong to a table yet, so nothing else would free it.
        DestroyStringBlock(names);
        return nullptr;
    }
    DASetCompareProcEx(table, CompareFolders);
    // Set before the first entry is added, because both the comparison and AddFolderEntry find the
    // names through it.
    DASetRefCon(table, uint64_t(uintptr_t(names)));
    return table;
}

bool AddFolderEntry(LibraryFolderTable table, const char* name, int32_t directory, bool merged) {
    LibraryFolderEntry entry{};
    entry.name = OverlayStringBlock(FolderNames(table), name, -1, nullptr);
    // A spec of 0 means failure just for a name with text; an empty name, as FolderDisplayName
    // returns when it gets no location, is let through.
    if (entry.name == 0 && name[0]) return false;
    entry.directory = directory;
    entry.merged = merged ? 1 : 0;
    return DAAdd(table, &entry) >= 0;
}

// Answers false past the end and for no table, which lets callers use it as the condition of a
// counting loop.
bool GetFolderEntry(LibraryFolderTable table, int32_t index, LibraryFolderEntry* entry) {
    if (!table || index < 0 || index >= DACount(table)) return false;
    const bool live = DAGet(table, index, entry);
    PLEXA_ASSERT(live);  // every index below the count holds an entry
    return live;
}

// Searches from end to end because the table is sorted by name, not by directory.
bool TableHasFolder(LibraryFolderTable table, int32_t directory) {
    LibraryFolderEntry entry;
    for (int32_t i = 0; GetFolderEntry(table, i, &entry); ++i)
        if (entry.directory == directory) return true;
    return false;
}

// ---- Lists ----

// Orders the list by file name (natural order without regard to case), equal names keeping their
// order.
void SortFileList(LinkListHeader* list, StringBlock strings) {
    std::vector<std::pair<std::string, LibraryFileEntry*>> entries;
    // The names are taken out once here instead of at each comparison of the sort.
    for (LibraryFileEntry* e = FirstEntry(list); e; e = e->next) entries.emplace_back(EntryName(e, strings), e);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return StrCmpAlphaNumeric(a.first.c_str(), b.first.c_str(), false) < 0;
    });
    // Unlinks the entries without freeing them; the loop below links the same ones in their new
    // order. Pointers to entries stay valid, but indexes into the list do not.
    LLRemoveOrFreeAll(list, false);
    void* after = nullptr;
    for (auto& [name, entry] : entries) {
        entry->next = nullptr;
        after = LLInsert(list, after, entry);
    }
}

// Leaves out each library of the program's own that a library of the same name elsewhere (the
// person's copy, saved when they changed it) stands in for, so that the list shows one of each
// name and a library looked up by its name is the person's.
void DropCopiedEssentials(LinkListHeader* list, StringBlock strings, DirectoryList directories) {
    // Two passes, so it does not matter whether the person's copy comes before or after the
    // program's file in the list. Essentials are compared with the other files alone, so two
    // essentials of the same name do not displace each other.
    std::vector<LibraryFileEntry*> essentials;
    std::vector<std::string> others;
    for (LibraryFileEntry* e = FirstEntry(list); e; e = e->next) {
        FileSpec spec;
        ClearFileSpec(&spec);
        const std::string name = EntryName(e, strings);
        SetFileSpecName(&spec, name.c_str());
        // A folder that cannot be resolved counts as not being the program's, so its file stays in
        // the list.
        if (GetDirectoryListDirectory(directories, e->directory, &spec.directory) && IsInEssentialsFolder(&spec))
            essentials.push_back(e);
        else
            others.push_back(name);
    }
    for (LibraryFileEntry* e : essentials) {
        const std::string name = EntryName(e, strings);
        if (std::any_of(others.begin(), others.end(), [&](const std::string& other) {
                return StrCINCmp(other.c_str(), name.c_str(), kFileSpecNameCapacity) == 0;
            }))
            LLRemoveOrFree(list, e, nullptr, true);
    }
}

LibraryFileEntry* IndexedEntry(int32_t which, int32_t index) {
    LinkListHeader* list = GetLibFilesList(which);
    if (!list || index < 0) return nullptr;
    auto* entry = static_cast<LibraryFileEntry*>(LLGetIndexedLink(list, uint32_t(index)));
    PLEXA_ASSERT(entry || uint32_t(index) >= list->count);
    return entry;
}

void DropActiveList() {
    // The entries are copies, so freeing them leaves the full list untouched.
    if (gLib.active) LLDispose(gLib.active, true);
    gLib.active = nullptr;
    gLib.activeFolder = -1;
}

// The folder of a directory index of one list as an index of another (added when missing); -1
// when it gives no folder.
int32_t TranslateDirectory(DirectoryList from, int32_t index, DirectoryList to) {
    DirectoryRef folder;
    if (!GetDirectoryListDirectory(from, index, &folder)) return -1;
    return AddDirectoryToList(to, &folder);
}

// ---- The walk ----

struct Walk {
    PathSpecList* paths;
    LinkListHeader* list;
    void* tail;               // the list's last entry
    StringBlock strings;
    DirectoryList directories;
    LibraryFolderTable table;
    BitArray seen;            // folders given a table entry
    // When set, a file is tested by content even if neither its type nor its extension suggests a
    // library or a sheet.
    bool checkAllFiles;
    DirectoryRef previous;    // the folder of the previous file accepted
    int32_t folder = -1;      // its directory index
    bool revisit = false;     // that folder was walked before (reached by another path)
    uint64_t start = 0;
    bool messageShown = false;
    // Counts the files not accepted; it sets the pace for asking about the cancel key.
    uint32_t skipped = 0;
};

// Both ends of a walk's elapsed time come from here, so a clock given by the hook is not mixed
// with the system's.
uint64_t Now() {
    const PathSearchHooks& hooks = GetPathSearchHooks();
    return hooks.ticks ? hooks.ticks() : MonotonicTicks();
}

bool IsType(const FileSpec* file, const char* type) { return std::strncmp(file->type, type, 4) == 0; }

// The folder's name for the table: its path from the parent of its search path's folder, or its
// full path when it does not lie below that parent.
std::string FolderDisplayName(Walk* walk, PathSpec* entry, const FileSpec* file) {
    std::string folder;
    if (CreateDirectoryURLFromDirectory(&file->directory, &folder) != status::kNoErr) return {};
    char root[kDirectoryRefCapacity + 2];
    if (PathSpecToFullPath(walk->paths, entry, sizeof root, root) < 0) return folder;
    std::string parent(root);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    // A root of "/" is empty once its slashes are stripped and has no parent, so the full path is
    // shown.
    if (parent.empty() || slash == std::string::npos) return folder;
    // Keeping the slash makes the comparison end at a folder boundary. With the root /data/Parts
    // the parent is "/data/", so the folder /data/Parts/Metric shows as Parts/Metric, while
    // /database/Parts does not match.
    parent.resize(slash + 1);
    if (folder.size() > parent.size() && folder.compare(0, parent.size(), parent) == 0)
        return folder.substr(parent.size());
    return folder;
}

// Names are compared exactly here, with regard to case, unlike in GetLibFileIndex.
bool ListHolds(const LinkListHeader* list, StringBlock strings, const char* name, int32_t directory) {
    for (LibraryFileEntry* e = FirstEntry(list); e; e = e->next)
        if (e->directory == directory && EntryName(e, strings) == name) return true;
    return false;
}

// Takes one file of the walk: decides whether it is a library or a sheet with file symbols, finds
// its folder's index and appends an entry. It returns 0 to go on, also when the file is refused or
// memory runs out, and kWalkCancelled just on a cancel.
int32_t AddLibFileEnumProc(const FileSpec* constFile, PathSpec* entry, bool, void* walkData, void*) {
    Walk* walk = static_cast<Walk*>(walkData);
    const PathSearchHooks& hooks = GetPathSearchHooks();
    // The delay keeps a quick walk free of the message. The flag limits it to one showing and
    // tells WalkLibraryPaths to remove it.
    if (!walk->messageShown && Now() - walk->start >= kLibSearchMessageTicks) {
        if (hooks.showMessage) hooks.showMessage(kSearchingLibrariesMessage);
        walk->messageShown = true;
    }
    // A file's type comes from its content, or else from its name: a library or sheet is taken
    // only when its content says so.
    FileSpec file = *constFile;
    const bool typed = IsType(&file, kLibraryFileType) || IsType(&file, kSheetFileTypeName);
    // Files that neither type nor extension speaks for are not opened, which keeps large folders
    // quick; checkAllFiles lifts that limit.
    const bool lookedAt = typed || walk->checkAllFiles || NameHasExtension(file.name, kLibraryExtension) ||
                          NameHasExtension(file.name, kSheetExtension);
    bool accepted = false, isSheet = false;
    // The search path's flags say which kinds it contributes. An untyped file is tried as a
    // library first and then as a sheet; a typed one is tried just as its own kind, so a file
    // typed as a library whose content is not one is refused.
    if (lookedAt && (entry->flags & kPathLibraryFiles) && !IsType(&file, kSheetFileTypeName) &&
        IsLibraryFile(&file) == status::kNoErr) {
        accepted = true;
        // Marks the file with its kind, so that a later walk may look at it whatever its
        // extension. The result is ignored because the file is accepted either way.
        if (!IsType(&file, kLibraryFileType)) (void)SetFileCreatorAndType(&file, kLibraryCreator, kLibraryFileType);  // the kind is known from the content here
    } else if (lookedAt && (entry->flags & kPathSheetFiles) && !IsType(&file, kLibraryFileType) &&
               IsSheetWithFileSymbols(&file)) {
        accepted = isSheet = true;
        if (!IsType(&file, kSheetFileTypeName)) (void)SetFileCreatorAndType(&file, kLibraryCreator, kSheetFileTypeName);  // the kind is known from the content here
    }
    if (!accepted) {
        // Asking at intervals keeps the cost of the key test low. Accepted files neither count nor
        // ask.
        if (++walk->skipped % kLibSearchCancelStep == 0 && hooks.cancelKey && hooks.cancelKey())
            return kWalkCancelled;
        return 0;
    }
    // Files in a row from the same folder reuse its index and revisit state, without another
    // lookup.
    if (walk->folder < 0 || !EqualDirectories(&walk->previous, &file.directory)) {
        const int32_t folder = AddDirectoryToList(walk->directories, &file.directory);
        // The file is left out when its folder gets no index; the state of the previous folder
        // stays as it was.
        if (folder < 0) return 0;
        walk->previous = file.directory;
        walk->folder = folder;
        // Example: files of folder 3, then of folder 4, then of folder 3 again. At the second
        // change to folder 3 its bit is set, so it gets no second table entry and its files are
        // checked against the list.
        walk->revisit = BitArrayTest(walk->seen, folder) != 0;
        if (!walk->revisit) {
            BitArraySet(walk->seen, folder);
            // Tested again in case the bit could not be set: without the bit, a later visit would
            // add the same folder to the table twice.
            if (BitArrayTest(walk->seen, folder))
                AddFolderEntry(walk->table, FolderDisplayName(walk, entry, &file).c_str(), folder, false);
        }
    }
    // A folder reached again by another search path lists each of its files once.
    if (walk->revisit && ListHolds(walk->list, walk->strings, file.name, walk->folder)) return 0;
    const StringSpec name = OverlayStringBlock(walk->strings, file.name, -1, nullptr);
    // With no item given, the list makes a new entry itself and links it after the tail.
    auto* item = name ? static_cast<LibraryFileEntry*>(LLInsert(walk->list, walk->tail, nullptr)) : nullptr;
    if (!item) return 0;
    walk->tail = item;
    item->name = name;
    item->directory = walk->folder;
    item->isSheet = isSheet ? 1 : 0;
    return 0;
}

// Walks the paths into the list and a new folder table (none when memory fails).
LibraryFolderTable WalkLibraryPaths(PathSpecList* paths, LinkListHeader* list, StringBlock strings,
                                    DirectoryList directories, bool checkAllFiles) {
    Walk walk{};
    walk.paths = paths;
    walk.list = list;
    // New files go after what the list already holds, in the order of the search paths; sorting
    // comes later.
    walk.tail = LLLast(list);
    walk.strings = strings;
    walk.directories = directories;
    walk.checkAllFiles = checkAllFiles;
    walk.table = CreateFolderTable();
    walk.seen = CreateBitArray(nullptr, 256);
    ClearDirectoryRef(&walk.previous);
    walk.start = Now();
    // Without the bit array the walk does not run, and the caller gets an empty table.
    if (walk.table && walk.seen)
        EnumPathSpecList(paths, kPathSheetFiles | kPathLibraryFiles, AddLibFileEnumProc, nullptr, &walk);
    if (walk.seen) DisposeBitArray(walk.seen);
    if (walk.messageShown) {
        const PathSearchHooks& hooks = GetPathSearchHooks();
        if (hooks.showMessage) hooks.showMessage("");
    }
    // The caller owns the table. After a cancel it and the list hold what was found so far.
    return walk.table;
}

// ---- Merging ----

void SelectFirstFileAndItem() {
    // Callers have cleared the cached file before this, so an empty list leaves nothing selected.
    if (CountLibraryFiles(kLibFilesAll) > 0 && SetCachedLibraryFile(kLibFilesActive, 0) == status::kNoErr)
        (void)SetCachedLibraryItem(0);  // a failed load leaves nothing selected
}

// Takes out what an earlier merge added and puts in the libraries of `project`, if there is one.
// The selection is remembered by file spec and item name because the indexes change on the way.
// `force` orders the list even when no merged entry came or went, which BuildLibraryFileList
// needs, as it leaves the sorting of a fresh global list to this function.
void MergeLibFilesProject(ProjectRecord* project, bool force) {
    // 1. What is selected now.
    int32_t previousFolder = gLib.activeFolder;
    FileSpec selectedFile;
    char selectedItem[kStringSpecBufferSize] = "";
    bool hadFile = false;
    if (gItemCache.selection.fileIndex >= 0) {
        bool isSheet = false;
        hadFile = GetIndexedLibFileSpec(kLibFilesAll, gItemCache.selection.fileIndex, &selectedFile, &isSheet);
        GetCachedLibraryItemName(selectedItem);
    }
    // SetActiveLibFiles clears the cached file itself when a folder was chosen. It returns false
    // when none was, and then the clearing is done here, before entries are freed.
    if (!SetActiveLibFiles(-1)) (void)SetCachedLibraryFile(kLibFilesAll, -1);  // clearing reports a failed close itself
    gLib.project = project;

    // 2. Out with the merged entries.
    bool changed = false;
    for (LibraryFileEntry *e = FirstEntry(gLib.files), *previous = nullptr, *next; e; e = next) {
        // Read before the entry may be freed.
        next = e->next;
        if (e->merged) {
            // The predecessor is handed over, so the list does not have to search for it.
            LLRemoveOrFree(gLib.files, e, previous, true);
            changed = true;
        } else {
            previous = e;
        }
    }
    if (gLib.folders) {
        // Runs backwards so that a removal does not shift an index still to be visited.
        for (int32_t i = DACount(gLib.folders) - 1; i >= 0; --i) {
            LibraryFolderEntry entry;
            if (!DAGet(gLib.folders, i, &entry) || !entry.merged) continue;
            // A chosen folder that came from the earlier merge is given up with its entry, and
            // step 5 then leaves the full list shown.
            if (entry.directory == previousFolder) previousFolder = -1;
            DARemove(gLib.folders, i);
        }
    }

    // 3. In with the project's libraries whose folders the global paths do not reach.
    if (project && project->libraryFiles && gLib.folders) {
        const DirectoryList globalDirs = GlobalDirectories();
        std::vector<int32_t> globalFolders;
        LibraryFolderEntry folder;
        // Taken after the merged folders are gone and before new ones come in, so it holds just
        // what the global paths reach.
        for (int32_t i = 0; GetFolderEntry(gLib.folders, i, &folder); ++i) globalFolders.push_back(folder.directory);
        auto isGlobal = [&](int32_t d) {
            return std::find(globalFolders.begin(), globalFolders.end(), d) != globalFolders.end();
        };
        void* tail = LLLast(gLib.files);
        for (LibraryFileEntry* e = FirstEntry(project->libraryFiles); e; e = e->next) {
            const int32_t directory = TranslateDirectory(project->directories, e->directory, globalDirs);
            // A folder that the global walk reached already has its files in the list, and merging
            // would show them twice. Example: the project's folder 2 translates to global index 5;
            // with global folders 0 and 5 its files are passed over.
            if (directory < 0 || isGlobal(directory)) continue;
            // The project's string spec means nothing in the global names block, so the text
            // itself is stored again.
            const StringSpec name =
                OverlayStringBlock(GlobalStrings(), EntryName(e, project->strings).c_str(), -1, nullptr);
            auto* copy = name ? static_cast<LibraryFileEntry*>(LLInsert(gLib.files, tail, nullptr)) : nullptr;
            // When memory fails the merge keeps the entries copied so far.
            if (!copy) break;
            tail = copy;
            copy->name = name;
            copy->directory = directory;
            copy->isSheet = e->isSheet;
            // The mark by which step 2 of the next merge finds this entry again.
            copy->merged = 1;
            changed = true;
        }
        const StringBlock projectNames = FolderNames(project->libraryFolders);
        for (int32_t i = 0; GetFolderEntry(project->libraryFolders, i, &folder); ++i) {
            const int32_t directory = TranslateDirectory(project->directories, folder.directory, globalDirs);
            // Also guards against two project folders that translate to the same global index.
            if (directory < 0 || isGlobal(directory) || TableHasFolder(gLib.folders, directory)) continue;
            char name[kStringSpecBufferSize];
            ExtractStringSpec(folder.name, projectNames, name, sizeof name);
            AddFolderEntry(gLib.folders, name, directory, true);
        }
    }

    // 4. Order and first selection.
    if (force || changed) {
        // Needed because the merged files were appended at the end instead of at their places by
        // name.
        SortFileList(gLib.files, GlobalStrings());
        SelectFirstFileAndItem();
    }
    if (changed) InvalidateLibDigestFile();

    // 5. The folder choice and the former selection again.
    BuildLibDirectoryMenu();
    // Comes before the file is selected again, because choosing a folder clears the cached file.
    if (previousFolder >= 0 && TableHasFolder(gLib.folders, previousFolder)) SetActiveLibFiles(previousFolder);
    if (hadFile) {
        // Looked up by folder and name; -1 means that the library left the list, and the first
        // file shown takes its place.
        const int32_t index = GetLibFileIndex(kLibFilesAll, &selectedFile);
        if (index >= 0) (void)SetCachedLibraryFile(kLibFilesAll, index);  // a library that does not open leaves nothing selected
        else (void)SetCachedLibraryFile(kLibFilesActive, 0);  // a library that does not open leaves nothing selected
        if (gItemCache.selection.fileIndex >= 0) {
            const int32_t item =
                LibraryItemLookup(GetCachedLibraryFileItemMap(), GetCachedLibraryNamesData(), selectedItem);
            (void)SetCachedLibraryItem(item >= 0 ? item : 0);  // a failed load leaves nothing selected
        }
    }
    ++gLib.changes;
}

}  // namespace

void SetLibraryAccessHooks(const LibraryAccessHooks& hooks) { gHooks = hooks; }
const LibraryAccessHooks& GetLibraryAccessHooks() { return gHooks; }

// ---- The essentials folder ----

OSStatus FindEssentialsFolderIn(const char* base, DirectoryRef* folder) {
    // Cleared first, so that a caller gets no stale folder from an early failure.
    ClearDirectoryRef(folder);
    DirectoryRef essentials;
    if (!base || FindOrCreateSubFolder(base, kEssentialsFolder, false, &essentials) != status::kNoErr)
        return status::kFolderNotFound;
    std::string location;
    if (CreateDirectoryURLFromDirectory(&essentials, &location) != status::kNoErr)
        return status::kFolderNotFound;
    // The first folder that exists wins: Plexa+ is looked at just when Essentials has no Plexa.
    // Nothing is created.
    for (const char* name : kEssentialsProgramFolders)
        if (FindOrCreateSubFolder(location.c_str(), name, false, folder) == status::kNoErr)
            return status::kNoErr;
    ClearDirectoryRef(folder);
    return status::kFolderNotFound;
}

// Tries the program's folder, then its resources folder, then the maker's folder among the
// applications, and takes the first that holds the essentials. A place that cannot be resolved is
// passed over.
OSStatus FindEssentialsFolder(DirectoryRef* folder) {
    DirectoryRef base;
    std::string location;
    if (GetApplicationFolder(&base) && CreateDirectoryURLFromDirectory(&base, &location) == status::kNoErr &&
        FindEssentialsFolderIn(location.c_str(), folder) == status::kNoErr)
        return status::kNoErr;
    // The program's resources folder: <build>/resources in a build tree, <prefix>/share/plexa in
    // an installed one.
    if (VXGetBundleResourcesDirectory(&base) && CreateDirectoryURLFromDirectory(&base, &location) == status::kNoErr &&
        FindEssentialsFolderIn(location.c_str(), folder) == status::kNoErr)
        return status::kNoErr;
    if (VXGetApplicationsDirectory(kEssentialsMakerFolder, &base) &&
        CreateDirectoryURLFromDirectory(&base, &location) == status::kNoErr)
        return FindEssentialsFolderIn(location.c_str(), folder);
    ClearDirectoryRef(folder);
    return status::kFolderNotFound;
}

// ---- Libraries of the program and of the person ----

bool IsInEssentialsFolder(const FileSpec* spec) {
    DirectoryRef essentials;
    std::string folder, file;
    // Without the hook, or when either location cannot be had, the file counts as not being the
    // program's.
    if (!gHooks.essentialsFolder || !gHooks.essentialsFolder(&essentials) ||
        CreateDirectoryURLFromDirectory(&essentials, &folder) != status::kNoErr ||
        CreateURLFromFileSpec(spec, true, &file) != status::kNoErr)
        return false;
    // Compared as the folders they are, whatever links lead there.
    std::error_code error;
    // The weak form also accepts a path whose last parts do not exist yet. An error gives an empty
    // path, which the test below refuses.
    const std::string base = std::filesystem::weakly_canonical(folder, error).string();
    const std::string path = std::filesystem::weakly_canonical(file, error).string();
    // The slash makes the match end at a folder name: with the base /opt/Plexa, the file
    // /opt/Plexa+/a.LBX begins with the same text but has '+' there and is not inside.
    return !base.empty() && path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           path[base.size()] == '/';
}

// The program's own libraries count as read-only even where the file system would let them be
// written.
bool IsLibraryFileReadOnly(const FileSpec* spec) { return IsInEssentialsFolder(spec) || !VXCanRewriteFile(spec); }

OSStatus GetUserLibrariesFolder(DirectoryRef* folder) {
    ClearDirectoryRef(folder);
    DirectoryRef data;
    std::string location;
    // Unlike the search for the essentials, this creates both folders when they are missing, so a
    // call can change the disk.
    if (!VXGetUserDomainDirectory(kVXFolderApplicationSupport, kUserDataFolder, true, &data) ||
        CreateDirectoryURLFromDirectory(&data, &location) != status::kNoErr)
        return status::kFolderNotFound;
    return FindOrCreateSubFolder(location.c_str(), kEssentialLibrariesFolder, true, folder);
}

// ---- The library access state ----

void InitLibraryAccess() {
    // The path list marks the state as made; a second call does nothing.
    if (gLib.paths) return;
    gLib.paths = CreatePathSpecList(nullptr, 0);
    gLib.files = CreateFileList();
    gLib.folders = CreateFolderTable();
    (void)InitItemCache();  // out of memory shows when the cache is used
    DirectoryRef essentials, libraries;
    // The hook has to be set before this runs, since the essentials' path is added just here. No
    // files are listed yet; that takes a call of BuildLibraryFileList.
    if (gLib.paths && gHooks.essentialsFolder && gHooks.essentialsFolder(&essentials)) {
        std::string location;
        if (CreateDirectoryURLFromDirectory(&essentials, &location) == status::kNoErr &&
            FindOrCreateSubFolder(location.c_str(), kEssentialLibrariesFolder, false, &libraries) == status::kNoErr)
            AddPathSpecToList(gLib.paths, &libraries, kPathRootAbsolute, kEssentialLibrariesFlags, false);
    }
}

void DisposeLibraryAccess() {
    // The cache goes first, while the lists its selection refers to still exist.
    DisposeItemCache();
    InvalidateLibDigestFile();
    DropActiveList();
    if (gLib.files) LLDispose(gLib.files, true);
    DestroyLibDirTable(gLib.folders);
    if (gLib.paths) DestroyPathSpecList(gLib.paths);
    // Resetting the state lets InitLibraryAccess start afresh. A project's own lists are not freed
    // here; DisposeProjectLibraryFiles does that.
    gLib = LibraryAccess{};
}

OSStatus SaveLibraryPathList(StreamRecord* stream) { return WritePathSpecList(stream, gLib.paths); }

OSStatus LoadLibraryPathList(StreamRecord* stream) {
    // Paths can be read just after InitLibraryAccess. Reading them does not touch the file lists,
    // which change at the next build.
    if (!gLib.paths) return status::kParamErr;
    return ReadPathSpecList(stream, gLib.paths, kLibraryPathDefaultFlags, false);
}

PathSpecList* GetLibFilesPathList() { return gLib.paths; }

// Without a project this makes the global lists again; with one it makes that project's own lists
// and merges them if the project is the one in use.
void BuildLibraryFileList(ProjectRecord* project, bool checkAllFiles) {
    if (!gLib.paths) return;
    // A global rebuild keeps neither the chosen folder nor the selection: both are dropped before
    // the old entries are freed, and the first file is selected at the end.
    if (!project) {
        (void)SetCachedLibraryFile(kLibFilesAll, -1);  // clearing reports a failed close itself
        InvalidateLibDigestFile();
        LLRemoveOrFreeAll(gLib.files, true);
        DropActiveList();
        ResetPathSpecList(gLib.paths, true);
        LibraryFolderTable table =
            WalkLibraryPaths(gLib.paths, gLib.files, GlobalStrings(), GlobalDirectories(), checkAllFiles);
        // Has to wait for the end of the walk, since a copy may lie on a later path than the
        // original.
        DropCopiedEssentials(gLib.files, GlobalStrings(), GlobalDirectories());
        DestroyLibDirTable(gLib.folders);
        // If the walk gave no table, an empty one is tried, because merging a project needs a
        // table to add to.
        gLib.folders = table ? table : CreateFolderTable();
        // Emptying the list removed the merged entries too. The merge also does the menu, the
        // sorting, the selection and the change count, so nothing is left to do after it.
        if (gLib.project) {
            MergeLibFilesProject(gLib.project, true);
            return;
        }
        BuildLibDirectoryMenu();
        SortFileList(gLib.files, GlobalStrings());
        SelectFirstFileAndItem();
        ++gLib.changes;
        return;
    }
    // A project lacking one of these has nothing to walk or nowhere to keep names and folders.
    if (!project->paths || !project->strings || !project->directories) return;
    if (!project->libraryFiles) project->libraryFiles = CreateFileList();
    if (!project->libraryFiles) return;
    // The global list holds copies of these entries, so freeing them here does not leave it with
    // dangling ones.
    LLRemoveOrFreeAll(project->libraryFiles, true);
    ResetPathSpecList(project->paths, false);
    LibraryFolderTable table =
        WalkLibraryPaths(project->paths, project->libraryFiles, project->strings, project->directories, checkAllFiles);
    DestroyLibDirTable(project->libraryFolders);
    project->libraryFolders = table;
    // Just a second way to the block that the table carries. It is freed with the table and must
    // not be freed by itself.
    project->libraryFolderNames = FolderNames(table);
    // The copies in the global list describe the project's old files, so they are made again.
    if (project == gLib.project) MergeLibFilesProject(project, true);
}

// No project means nothing to do here, whereas BuildLibraryFileList would take it as an order to
// rebuild the global lists.
void RebuildProjectLibraryFiles(ProjectRecord* project, bool checkAllFiles) {
    if (project) BuildLibraryFileList(project, checkAllFiles);
}

void SetLibFilesProject(ProjectRecord* project, bool force) {
    // Setting the project already in use does nothing, even with `force`.
    if (!gLib.paths || project == gLib.project) return;
    MergeLibFilesProject(project, force);
}

void DisposeProjectLibraryFiles(ProjectRecord* project) {
    if (!project) return;
    // Comes before the lists are freed, so that gLib does not keep a project whose lists are gone.
    UnsetLibFilesProject(project);
    if (project->libraryFiles) LLDispose(project->libraryFiles, true);
    DestroyLibDirTable(project->libraryFolders);
    project->libraryFiles = nullptr;
    project->libraryFolders = nullptr;
    project->libraryFolderNames = nullptr;
}

bool UnsetLibFilesProject(ProjectRecord* project) {
    if (!project || project != gLib.project) return false;
    SetLibFilesProject(nullptr, false);
    return true;
}

ProjectRecord* GetLibFilesProject() { return gLib.project; }

uint32_t GetLibFilesChangeCount() { return gLib.changes; }

namespace {

// What UpdateProjectForSheet needs to know of the sheet, and its answer whether a project was
// rebuilt.
struct SheetUpdate {
    SheetRecord* sheet;
    bool hasFileSymbols;
    bool rebuilt;
};

int32_t UpdateProjectForSheet(ProjectRecord* project, SheetSpec*, SheetRecord* sheet, void* data) {
    SheetUpdate* update = static_cast<SheetUpdate*>(data);
    // A sheet outside the project's search paths cannot appear in its list, so the project needs
    // no change.
    if (!project->paths || !FindPathSpec(project->paths, &sheet->fileSpec.directory, true)) return 0;
    bool listed = false;
    const int32_t folder = GetDirectoryListIndex(project->directories, &sheet->fileSpec.directory);
    if (folder >= 0 && project->libraryFiles) {
        for (LibraryFileEntry* e = FirstEntry(project->libraryFiles); e && !listed; e = e->next)
            listed = e->directory == folder && StrCINCmp(EntryName(e, project->strings).c_str(), sheet->fileSpec.name,
                                                         kFileSpecNameCapacity) == 0;
    }
    // Rebuilds just when list and sheet disagree: a sheet not listed that now has file symbols, or
    // a listed one that has lost them. An ordinary save of an unchanged kind costs no walk.
    if (listed != update->hasFileSymbols) {
        BuildLibraryFileList(project, false);
        update->rebuilt = true;
    }
    return 0;
}

}  // namespace

bool UpdateProjectLibraryListsForSheet(SheetRecord* sheet) {
    // A sheet without a folder or a name has no file that a list could hold.
    if (!sheet || IsDirectoryInvalid(&sheet->fileSpec.directory) || sheet->fileSpec.name[0] == 0) return false;
    SheetUpdate update{sheet, sheet->fileSymbolList && sheet->fileSymbolList->count > 0, false};
    EnumSheetProjects(sheet, UpdateProjectForSheet, &update);
    return update.rebuilt;
}

// ---- Lists ----

bool SetActiveLibFiles(int32_t directory) {
    // Any negative index means all files and is made -1, so that it compares equal to the stored
    // state.
    if (directory < 0) directory = -1;
    if (directory == gLib.activeFolder) return false;
    (void)SetCachedLibraryFile(kLibFilesAll, -1);  // clearing reports a failed close itself
    DropActiveList();
    if (directory < 0) return true;
    gLib.active = CreateFileList();
    // Still true without memory for the list: the former choice is gone, the cached file is
    // cleared and all files are shown.
    if (!gLib.active) return true;
    gLib.activeFolder = directory;
    void* after = nullptr;
    for (LibraryFileEntry* e = FirstEntry(gLib.files); e; e = e->next) {
        if (e->directory != directory) continue;
        auto* copy = static_cast<LibraryFileEntry*>(LLAlloc(gLib.active));
        if (!copy) break;
        *copy = *e;
        // The struct copy brought along the link into the full list, which must not stay in the
        // new one.
        copy->next = nullptr;
        // Appending in turn keeps the order of the full list, on which the two index conversions
        // below rely.
        after = LLInsert(gLib.active, after, copy);
    }
    return true;
}

int32_t GetActiveLibDirectory() { return gLib.activeFolder; }

// With no folder chosen the active list is the full list, so callers need not tell the cases
// apart.
LinkListHeader* GetLibFilesList(int32_t which) {
    return which == kLibFilesActive && gLib.active ? gLib.active : gLib.files;
}

int32_t CountLibraryFiles(int32_t which) {
    const LinkListHeader* list = GetLibFilesList(which);
    return list ? int32_t(list->count) : 0;
}

bool GetIndexedLibFileInfo(int32_t which, int32_t index, char* name, int32_t* directory, DirectoryRef* folder,
                           bool* isSheet) {
    // Each output may be left out, and those given are set to none first, so a failed call leaves
    // no old values. The name buffer must hold kFileSpecNameCapacity bytes.
    if (name) name[0] = 0;
    if (directory) *directory = -1;
    if (folder) ClearDirectoryRef(folder);
    if (isSheet) *isSheet = false;
    const LibraryFileEntry* entry = IndexedEntry(which, index);
    if (!entry) return false;
    if (name) ExtractStringSpec(entry->name, GlobalStrings(), name, kFileSpecNameCapacity);
    if (directory) *directory = entry->directory;
    if (folder) GetDirectoryListDirectory(GlobalDirectories(), entry->directory, folder);
    if (isSheet) *isSheet = entry->isSheet != 0;
    return true;
}

bool GetIndexedLibFileName(int32_t which, int32_t index, char* name) {
    return GetIndexedLibFileInfo(which, index, name, nullptr, nullptr, nullptr);
}

bool GetIndexedLibFileSpec(int32_t which, int32_t index, FileSpec* spec, bool* isSheet) {
    ClearFileSpec(spec);
    char name[kFileSpecNameCapacity];
    bool sheet = false;
    if (!GetIndexedLibFileInfo(which, index, name, nullptr, &spec->directory, &sheet)) return false;
    SetFileSpecName(spec, name);
    SetFileSpecCode(spec->creator, kLibraryCreator);
    // The type comes from the kind found during the walk; the file itself is not read.
    SetFileSpecCode(spec->type, sheet ? kSheetFileTypeName : kLibraryFileType);
    if (isSheet) *isSheet = sheet;
    return true;
}

int32_t GetIndexedLibFileDirId(int32_t which, int32_t index) {
    const LibraryFileEntry* entry = IndexedEntry(which, index);
    return entry ? entry->directory : -1;
}

int32_t GetLibFileIndex(int32_t which, const FileSpec* spec) {
    if (!spec || !gLib.paths) return -1;
    const int32_t folder = GetDirectoryListIndex(GlobalDirectories(), &spec->directory);
    // A folder unknown to the global directory list cannot have entries; it is looked up here, not
    // added.
    if (folder < 0) return -1;
    int32_t index = 0;
    for (LibraryFileEntry* e = FirstEntry(GetLibFilesList(which)); e; e = e->next, ++index)
        if (e->directory == folder &&
            StrCINCmp(EntryName(e, GlobalStrings()).c_str(), spec->name, kFileSpecNameCapacity) == 0)
            return index;
    return -1;
}

int32_t GetActiveLibFilesIndex(int32_t fullIndex) {
    if (!gLib.active) return fullIndex;
    const LibraryFileEntry* target = IndexedEntry(kLibFilesAll, fullIndex);
    if (!target || target->directory != gLib.activeFolder) return -1;
    // Counts the folder's files before the target. With files in folders 0, 1, 0, 1 and folder 1
    // chosen, full index 3 has one such file before it and becomes active index 1.
    int32_t index = 0;
    for (LibraryFileEntry* e = FirstEntry(gLib.files); e != target; e = e->next)
        if (e->directory == gLib.activeFolder) ++index;
    return index;
}

int32_t GetAllLibFilesIndex(int32_t activeIndex) {
    if (!gLib.active) return activeIndex;
    if (activeIndex < 0) return -1;
    // The reverse count: `seen` goes up just at files of the chosen folder. For folders 0, 1, 0, 1
    // and folder 1 chosen, active index 1 passes the match at 1 and ends at full index 3.
    int32_t index = 0, seen = 0;
    for (LibraryFileEntry* e = FirstEntry(gLib.files); e; e = e->next, ++index)
        if (e->directory == gLib.activeFolder && seen++ == activeIndex) return index;
    return -1;
}

// ---- Folders ----

LibraryFolderTable GetLibDirTable() { return gLib.folders; }

int32_t CountLibDirs() { return DACount(gLib.folders); }

bool GetIndexedLibDirName(int32_t tableIndex, char* name) {
    name[0] = 0;
    LibraryFolderEntry entry;
    if (!GetFolderEntry(gLib.folders, tableIndex, &entry)) return false;
    ExtractStringSpec(entry.name, FolderNames(gLib.folders), name, kStringSpecBufferSize);
    return true;
}

int32_t GetIndexedLibDirId(int32_t tableIndex) {
    LibraryFolderEntry entry;
    return GetFolderEntry(gLib.folders, tableIndex, &entry) ? entry.directory : -1;
}

// Gives a menu item number, not a table index. The item for all libraries is also the answer when
// the chosen folder has no table entry.
int32_t GetActiveLibDirSelectionIndex() {
    LibraryFolderEntry entry;
    if (gLib.activeFolder >= 0)
        for (int32_t i = 0; GetFolderEntry(gLib.folders, i, &entry); ++i)
            if (entry.directory == gLib.activeFolder) return i + kLibDirFirstFolderItem;
    return kLibDirAllItem;
}

void DestroyLibDirTable(LibraryFolderTable table) {
    if (!table) return;
    // The names go first because the way to them leads through the table.
    DestroyStringBlock(FolderNames(table));
    DADispose(table);
}

// The form of the choice depends just on the number of folders, so this has to run again after the
// table changes.
void BuildLibDirectoryMenu() {
    const int32_t folders = CountLibDirs();
    gLib.choice = folders == 0                  ? LibDirChoice::kNone
                  : folders <= kLibDirMenuLimit ? LibDirChoice::kMenu
                                                : LibDirChoice::kPopupList;
}

LibDirChoice GetLibDirChoice() { return gLib.choice; }

int32_t CountLibDirMenuItems() {
    // Items count from 1, so the first folder's number less one is the number of fixed items
    // before the folders.
    return gLib.choice == LibDirChoice::kNone ? 0 : kLibDirFirstFolderItem - 1 + CountLibDirs();
}

bool GetLibDirMenuItem(int32_t item, char* title, int32_t size, bool* enabled) {
    if (title && size > 0) title[0] = 0;
    if (enabled) *enabled = false;
    // The title is required here, while `enabled` may be left out.
    if (item < 1 || item > CountLibDirMenuItems() || !title || size <= 0) return false;
    char name[kStringSpecBufferSize];
    const char* text = item == kLibDirAllItem       ? kAllLibrariesTitle
                       : item < kLibDirFirstFolderItem ? kSeparatorTitle
                                                       : name;
    // Filled in before `text` is printed; for the fixed items `name` is not used.
    if (item >= kLibDirFirstFolderItem) GetIndexedLibDirName(item - kLibDirFirstFolderItem, name);
    std::snprintf(title, size_t(size), "%s", text);
    // The separator follows the item for all libraries and is the one item that cannot be chosen.
    if (enabled) *enabled = item != kLibDirAllItem + 1;
    return true;
}

}  // namespace plexa
