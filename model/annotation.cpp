// Annotation maps, their stored form, the context rules and the sheet-local cache; see
// annotation.h.
#include "model/annotation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/byteswap.h"
#include "foundation/da.h"
#include "foundation/dirspec.h"
#include "foundation/filespec.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "model/components.h"
#include "model/sheetrecord.h"
#include "model/symbollist.h"

namespace plexa {

// Keeps the designator and slot of each symbol, per sheet instance, in maps whose entries are
// found by the symbol's serial. An entry has two lists of specs: SetAnnotation works on the
// pending one, ApplyAnnotationMapChanges folds it into the saved one, DiscardAnnotationChanges
// drops it, and WriteAnnotationMap stores the saved one. Designator texts lie in one string block
// per map, held as the entry array's ref con, so a spec means something only together with its
// map's block. Which map a sheet or instance uses is decided through the hooks: the sheet's own,
// the sheet spec's, or a reference-counted one shared in the sheet-local cache.
MemPool gAnnotationSpecPool = nullptr;
// The list and the two globals below it are set together by InitSheetLocalAnnotation; a null list
// means that the cache does not exist yet.
LinkListHeader* gSheetAnnotList = nullptr;
DAArray gSheetAnnotDirList = nullptr;
StringBlock gSheetAnnotNamesData = nullptr;

namespace {

constexpr int32_t kMapStringBlockGrowth = 64;
constexpr uint32_t kSpecPoolPageSize = 4096;
// The map's mark as it reads when the stream was written in the other byte order; meeting it turns
// swapping on.
constexpr uint16_t kSwappedMark = 0x3412;

// Every hook may be null. The small wrappers below give each missing one a harmless answer, so
// most code calls them and not the hooks.
AnnotationContextHooks gHooks;

// ---- Entries ----

DAArray Entries(const AnnotationMap* map) { return map ? map->entries : nullptr; }

// Entries are handled as copies, so a changed list head reaches the map only through this call.
// The index must be current: adding or removing an entry shifts those after it.
void PutEntry(AnnotationMap* map, int32_t index, const AnnotationMapEntry& entry) {
    DAPut(map->entries, index, &entry);
}

// Removes the entry and everything it holds.
void RemoveEntry(AnnotationMap* map, int32_t index) { DAFree(map->entries, index); }

// A designator of 0 is an empty text and still counts as one; only kNoDesignator means that there
// is none.
bool HasDesignator(const AnnotationSpec* spec) { return spec->designator != kNoDesignator; }

// The designator's text; empty without one.
void DesignatorText(const AnnotationSpec* spec, StringBlock block, char* text) {
    text[0] = 0;
    if (HasDesignator(spec)) ExtractStringSpec(spec->designator, block, text, kAnnotationTextSize);
}

AnnotationSpec* CopySpec(const AnnotationSpec* spec, int32_t instanceId) {
    AnnotationSpec* copy = CreateAnnotationSpec();
    if (!copy) return nullptr;
    *copy = *spec;
    // The struct copy also took over the link into the original's list; left in place, freeing the
    // copy's list would free the original's specs too.
    copy->next = nullptr;
    copy->instanceId = instanceId;
    return copy;
}

// Removes (and frees) the list's spec of the instance; true when there was one.
bool DropInstanceSpec(AnnotationSpec** list, int32_t instanceId) {
    AnnotationSpec* spec = FindAnnotSpecInstance(*list, instanceId);
    if (!spec) return false;
    UnlinkAnnotationSpec(list, spec);
    DestroyAnnotationSpec(spec);
    return true;
}

// Entries stay in the map even when they end with neither list; WriteAnnotationMap passes over
// those.
void DiscardPendingSpecs(AnnotationMap* map) {
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        if (!entry.pending) continue;
        DestroyAnnotSpecList(entry.pending);
        entry.pending = nullptr;
        PutEntry(map, i, entry);
    }
}

// ---- Hooks with their defaults ----

uint8_t ProjectFlags(ProjectRecord* project) {
    return project && gHooks.projectFlags ? gHooks.projectFlags(project) : 0;
}
bool SheetLocalProject(ProjectRecord* project) {
    return (ProjectFlags(project) & kAnnotSheetLocal) != 0;
}
// Returns the place where the spec keeps its map, not the map, so that SetInstanceAnnotation and
// TransferInstanceAnnotation can put a new map there.
AnnotationMap** SpecMapSlot(SheetSpec* spec) {
    return spec && gHooks.specMap ? gHooks.specMap(spec) : nullptr;
}
SheetLocalAnnotationEntry** SpecLocalSlot(SheetSpec* spec) {
    return spec && gHooks.specLocalEntry ? gHooks.specLocalEntry(spec) : nullptr;
}
AnnotationMap* SpecOwnMap(SheetSpec* spec) {
    AnnotationMap** slot = SpecMapSlot(spec);
    return slot ? *slot : nullptr;
}
AnnotationMap* SpecLocalMap(SheetSpec* spec) {
    SheetLocalAnnotationEntry** slot = SpecLocalSlot(spec);
    return slot && *slot ? (*slot)->map : nullptr;
}
void MarkSpecDirty(SheetSpec* spec) {
    if (spec && gHooks.markSpecDirty) gHooks.markSpecDirty(spec);
}
SheetSpec* InstanceSpec(ProjectRecord* project, SheetInstance* instance) {
    return instance && gHooks.instanceSheetSpec ? gHooks.instanceSheetSpec(project, instance)
                                                : nullptr;
}
// Without a hook the load counts as done, and callers go on with whatever map the spec already
// holds.
OSStatus LoadTable(ProjectRecord* project, SheetSpec* spec, uint32_t flags) {
    return gHooks.loadAnnotationTable ? gHooks.loadAnnotationTable(project, spec, flags) : status::kNoErr;
}
void FreeTable(ProjectRecord* project, SheetSpec* spec) {
    if (gHooks.freeAnnotationTable) gHooks.freeAnnotationTable(project, spec);
}

// ---- Reading ----

// Whether a stored designator lies inside the block (or is none).
bool DesignatorFits(StringSpec spec, StringBlock block) {
    // 0 is what an empty text is stored as, so it points at no bytes that need checking.
    if (spec == kNoDesignator || spec == 0) return true;
    const uint32_t used = reinterpret_cast<const StringBlockHeader*>(*block)->used;
    const uint32_t offset = StringSpecOffset(spec);
    // Offsets count from the start of the block, header included. With 40 bytes used, a text at
    // offset 30 may have 10 bytes; one of 12 would end at 42 and is refused.
    return offset >= kStringBlockHeaderSize && offset + StringSpecLength(spec) <= used;
}

// Turns a short read into kEndOfFile, so callers need to check only the status and never work on a
// partly filled buffer.
OSStatus ReadRaw(StreamRecord* stream, void* bytes, int32_t count) {
    int32_t n = count;
    const OSStatus status = StreamRead(stream, bytes, &n);
    return status ? status : (n == count ? status::kNoErr : status::kEndOfFile);
}

// The specs of one entry, at most count records, into a list in read order reversed.
OSStatus ReadEntrySpecs(StreamRecord* stream, bool swap, uint32_t count, StringBlock block,
                        AnnotationSpec** list) {
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t record[kStoredAnnotationSpecSize];
        if (OSStatus status = ReadRaw(stream, record, sizeof record)) return status;
        // The record is read as raw bytes, which the stream's own swapping of longs does not
        // cover, so its fields are turned here.
        if (swap) ByteSwapAnnotaionSpec(record);
        int32_t instanceId;
        StringSpec designator;
        int16_t slot;
        std::memcpy(&instanceId, record, 4);
        std::memcpy(&designator, record + 4, 4);
        std::memcpy(&slot, record + 8, 2);
        // A second spec for the same instance would break the rule of one spec per instance in a
        // list, on which the lookup and the applying of changes rest. On this and other failures
        // the specs read so far stay in the list for the caller to destroy.
        if (!DesignatorFits(designator, block) || FindAnnotSpecInstance(*list, instanceId))
            return status::kParamErr;
        AnnotationSpec* spec = CreateAnnotationSpec();
        if (!spec) return status::kOutOfMemory;
        spec->instanceId = instanceId;
        spec->designator = designator;
        spec->slot = slot;
        spec->next = *list;
        *list = spec;
    }
    return status::kNoErr;
}

OSStatus ReadMapBody(StreamRecord* stream, AnnotationMap* map) {
    uint16_t mark = 0;
    if (OSStatus status = ReadRaw(stream, &mark, 2)) return status;
    // The mark is the only sign of the byte order, so it has to be judged before any other number
    // is read.
    if (mark != kAnnotationMapMark && mark != kSwappedMark) return status::kParamErr;
    const bool swap = mark == kSwappedMark;
    EnableStreamReadByteSwap(stream, swap);
    if (OSStatus status = ReadRaw(stream, nullptr, 2)) return status;  // dead-sessions count
    StringBlock block = nullptr;
    if (OSStatus status = ReadStringBlock(stream, gGenPool, &block)) return status;
    // Attached at once, so that after a later failure DestroyAnnotationMap frees the block along
    // with the map.
    DASetRefCon(map->entries, reinterpret_cast<uint64_t>(block));
    for (;;) {
        uint32_t symbolId = 0, count = 0;
        if (OSStatus status = StreamReadLong(stream, &symbolId)) return status;
        // A symbol id of 0 ends the entries, which is why no entry may be made for symbol 0.
        if (symbolId == 0) return status::kNoErr;
        if (OSStatus status = StreamReadLong(stream, &count)) return status;
        const auto left = uint32_t(GetStreamEnd(stream) - GetStreamPosition(stream));
        // Bounds the count before any spec is allocated. A stored spec takes 10 bytes, so 35 bytes
        // left allow 3 specs and a count of 4 is refused. Dividing what is left, rather than
        // multiplying the count, cannot overflow.
        if (count > left / kStoredAnnotationSpecSize) return status::kEndOfFile;
        if (FindAnnotationMapEntry(map, symbolId, false) >= 0) return status::kParamErr;
        AnnotationSpec* list = nullptr;
        const OSStatus status = ReadEntrySpecs(stream, swap, count, block, &list);
        if (status) {
            DestroyAnnotSpecList(list);
            return status;
        }
        // The entry is added only after its specs were read in full; until then the list belongs
        // to this function, which frees it on each failure.
        const int32_t index = FindAnnotationMapEntry(map, symbolId, true);
        if (index < 0) {
            DestroyAnnotSpecList(list);
            return status::kOutOfMemory;
        }
        PutEntry(map, index, AnnotationMapEntry{symbolId, list, nullptr});
    }
}

// ---- Sheet-local cache ----

void FreeSheetAnnotRecord(LinkListHeader*, void* item, void*, uint32_t) {
    auto* entry = static_cast<SheetLocalAnnotationEntry*>(item);
    DestroyAnnotationMap(entry->map);
    // The map belongs to the cache entry, so freeing the entry through the list frees the map as
    // well.
    entry->map = nullptr;
}

// The file's name as the cache keeps it: at most 127 bytes, cut at a character boundary.
void CacheName(const FileSpec* file, char (&name)[kSheetLocalNameMax + 1]) {
    const size_t length = strnlen(file->name, sizeof name - 1);
    std::memcpy(name, file->name, length);
    // Zeroes the whole rest of the buffer, which also ends the text when the name filled all 127
    // bytes.
    std::memset(name + length, 0, sizeof name - length);
    // The byte limit may fall inside a character. With 126 plain bytes followed by a two-byte
    // character, the copy took 127 bytes and half of that character; cutting it leaves 126.
    TruncateUTF8ForByteSize(name, sizeof name);
}

// ---- Teardown of a sheet ----

int32_t DiscardAndReleaseSheetAnnotation(ProjectRecord* project, SheetSpec* spec, SheetRecord*,
                                         void*) {
    // Passing false drops the pending specs of both the spec's own map and its sheet-local one,
    // whichever the project uses now. This comes before the table is freed, while the maps can
    // still be reached.
    DiscardAnnotationChanges(project, spec, false);
    FreeTable(project, spec);
    return 0;
}

struct ReassignArgs {
    SymbolRecord* oldSymbol;
    SymbolRecord* newSymbol;
    bool removeOld;
};

int32_t ReassignAnnotationProjectsEnumProc(ProjectRecord* project, SheetSpec* spec, SheetRecord*,
                                           void* data) {
    const auto* args = static_cast<const ReassignArgs*>(data);
    const uint8_t flags = ProjectFlags(project);
    // The reassignment is meant for the spec's own map, so the project is taken out of sheet-local
    // mode while the table is loaded. The flags read above are put back at the end, also when the
    // load fails.
    if (gHooks.setProjectFlags) gHooks.setProjectFlags(project, flags & ~kAnnotSheetLocal);
    if (LoadTable(project, spec, 0) == status::kNoErr) {
        ReassignAnnotationSet(SpecOwnMap(spec), args->oldSymbol, args->newSymbol, args->removeOld);
        // Pairs with the successful load; after a failed one there is nothing to free.
        FreeTable(project, spec);
    }
    if (gHooks.setProjectFlags) gHooks.setProjectFlags(project, flags);
    return 0;
}

}  // namespace

// ---- Maps and specs ----

AnnotationMap* CreateAnnotationMap(bool withStringBlock) {
    // The cleared memory also sets the lookup hint to 0, the first entry.
    auto* map = reinterpret_cast<AnnotationMap*>(AllocPtrClear(gGenPool, sizeof(AnnotationMap)));
    if (!map) return nullptr;
    map->entries = DACreate(gGenPool, sizeof(AnnotationMapEntry), 0, kDAPacked);
    if (!map->entries) {
        MemFreePtr(reinterpret_cast<Ptr>(map));
        return nullptr;
    }
    // From here on, removing an entry from the array also frees both of its spec lists.
    DASetFreeProc(map->entries, FreeOneAnnotMapEntry);
    // ReadAnnotationMap asks for no block, since it attaches the one it reads from the stream.
    if (withStringBlock) {
        StringBlock block = CreateStringBlock(gGenPool, kMapStringBlockGrowth);
        if (!block) {
            DestroyAnnotationMap(map);
            return nullptr;
        }
        DASetRefCon(map->entries, reinterpret_cast<uint64_t>(block));
    }
    return map;
}

// Takes null. Freeing the entries runs FreeOneAnnotMapEntry, which releases the specs without
// looking at their texts, so the string block can go first.
void DestroyAnnotationMap(AnnotationMap* map) {
    if (!map) return;
    if (StringBlock block = GetAnnotationMapStringBlock(map)) DestroyStringBlock(block);
    DAFreeAll(map->entries);
    DADispose(map->entries);
    MemFreePtr(reinterpret_cast<Ptr>(map));
}

StringBlock GetAnnotationMapStringBlock(const AnnotationMap* map) {
    return map ? reinterpret_cast<StringBlock>(DAGetRefCon(map->entries)) : nullptr;
}

int32_t CountAnnotationMapEntries(const AnnotationMap* map) { return DACount(Entries(map)); }

// Gives a copy of the entry whose lists still belong to the map. On a bad index or a null map the
// copy is zeroed, so callers that skip the result see two empty lists.
bool GetAnnotationMapEntry(const AnnotationMap* map, int32_t index, AnnotationMapEntry* entry) {
    if (!map || index < 0 || index >= DACount(map->entries)) {
        *entry = AnnotationMapEntry{};
        return false;
    }
    return DAGet(map->entries, index, entry);
}

// Called by the array for each entry it drops. The array is packed, so the address may not be
// aligned for the struct, and the entry is copied out and back by bytes. The cleared heads keep a
// second call from freeing the lists again.
void FreeOneAnnotMapEntry(DAArray, int32_t, DALoopRecord* loop) {
    if (!loop->address) return;
    AnnotationMapEntry entry;
    std::memcpy(&entry, loop->address, sizeof entry);
    DestroyAnnotSpecList(entry.saved);
    DestroyAnnotSpecList(entry.pending);
    entry.saved = entry.pending = nullptr;
    std::memcpy(loop->address, &entry, sizeof entry);
}

// CreateAnnotationSpec calls this before each allocation, so the pool needs no separate start-up
// call.
OSStatus InitAnnotationSpecPool() {
    return InitFixedBlockPool(&gAnnotationSpecPool, kSpecPoolPageSize, sizeof(AnnotationSpec));
}

// A new spec has no designator, slot -1 and instance 0. Callers fill in the instance id before
// linking it into a list.
AnnotationSpec* CreateAnnotationSpec() {
    if (InitAnnotationSpecPool() != status::kNoErr) return nullptr;
    auto* spec = reinterpret_cast<AnnotationSpec*>(AllocFSPtrClear(gAnnotationSpecPool));
    if (!spec) return nullptr;
    spec->designator = kNoDesignator;
    spec->slot = -1;
    return spec;
}

void DestroyAnnotationSpec(AnnotationSpec* spec) {
    if (spec) MemFreePtr(reinterpret_cast<Ptr>(spec));
}

// The next link is read before the spec is freed, since it lies in the freed memory.
void DestroyAnnotSpecList(AnnotationSpec* list) {
    while (list) {
        AnnotationSpec* next = list->next;
        DestroyAnnotationSpec(list);
        list = next;
    }
}

int32_t CountAnnotSpecList(const AnnotationSpec* list) {
    int32_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

// Returns the index of the symbol's entry, or a negative value when there is none and none was
// made. The entry found last and the one after it are tried before the search, so walking symbols
// in map order costs little: after a hit at 4, the symbol at 5 is found directly and the hint
// moves to 5. A hint gone stale does no harm, because the range and the serial are checked.
int32_t FindAnnotationMapEntry(AnnotationMap* map, uint32_t symbolId, bool create) {
    if (!map) return int32_t(kDANotFound);
    const int32_t count = DACount(map->entries);
    for (const int32_t at : {map->hint, map->hint + 1}) {
        AnnotationMapEntry entry;
        if (at >= 0 && at < count && DAGet(map->entries, at, &entry) && entry.symbolId == symbolId) {
            map->hint = at;
            return at;
        }
    }
    const AnnotationMapEntry key{symbolId, nullptr, nullptr};
    // A miss comes back with kDANotFound set, together with the place that the new entry is then
    // added at.
    const int32_t found = DASearch(map->entries, -1, &key, 0);
    if (!(uint32_t(found) & kDANotFound)) map->hint = found;
    // Symbol 0 is never added, since 0 ends the entries in the stored form.
    if (!(uint32_t(found) & kDANotFound) || !create || symbolId == 0) return found;
    DASetInsertHint(found);
    const int32_t index = DAAdd(map->entries, &key);
    if (index >= 0) map->hint = index;
    return index >= 0 ? index : found;
}

AnnotationSpec* FindAnnotSpecInstance(AnnotationSpec* list, int32_t instanceId) {
    for (; list; list = list->next)
        if (list->instanceId == instanceId) return list;
    return nullptr;
}

// A pending spec hides the saved one for the same instance, even when it has no designator. That
// is how a removal not yet applied already reads as no annotation.
AnnotationSpec* AnnotationMapLookup(AnnotationMap* map, int32_t instanceId, uint32_t symbolId) {
    const int32_t index = FindAnnotationMapEntry(map, symbolId, false);
    if (index < 0) return nullptr;
    AnnotationMapEntry entry;
    GetAnnotationMapEntry(map, index, &entry);
    if (AnnotationSpec* pending = FindAnnotSpecInstance(entry.pending, instanceId)) return pending;
    return FindAnnotSpecInstance(entry.saved, instanceId);
}

// Returns the slot, or -1 without a designator. The text may be null when only the slot is wanted;
// otherwise it needs room for kAnnotationTextSize bytes and is empty if there is nothing to give.
int32_t ExtractAnnotationSpec(const AnnotationSpec* spec, StringBlock block, char* text) {
    if (text) text[0] = 0;
    if (!spec || !HasDesignator(spec)) return -1;
    if (text) DesignatorText(spec, block, text);
    return spec->slot;
}

// Returns whether the spec changed. A null text takes the designator away, while an empty one is
// stored as a designator without characters.
bool SetAnnotationSpec(AnnotationSpec* spec, StringBlock block, const char* text, int32_t slot) {
    bool changed = false;
    // The slot is kept in 16 bits, so the new one is narrowed before it is compared as well as
    // before it is stored.
    if (spec->slot != int16_t(slot)) {
        spec->slot = int16_t(slot);
        changed = true;
    }
    if (!text) {
        changed |= HasDesignator(spec);
        spec->designator = kNoDesignator;
        return changed;
    }
    if (HasDesignator(spec)) {
        // The same text is no change, wherever its bytes lie in the block.
        char old[kAnnotationTextSize];
        DesignatorText(spec, block, old);
        if (std::strncmp(old, text, sizeof old - 1) == 0) return changed;
    }
    const StringSpec designator = OverlayStringBlock(block, text, -1, nullptr);
    // A result of 0 is right for an empty text, so it counts as a failure only with a text and an
    // error status. The old designator then stays, and the result tells only whether the slot
    // changed.
    if (designator == 0 && text[0] && StringBlockAddStatus() != status::kNoErr) return changed;
    spec->designator = designator;
    return true;
}

// Never touches the saved spec, so the change can still be discarded. The first change for an
// instance works on a copy that becomes pending; later ones alter that pending spec in place. With
// "R1" saved, setting "R1" in the same slot leaves nothing pending, "R2" adds a pending spec, and
// a null text after that turns it into a pending removal.
bool SetAnnotationMapEntry(AnnotationMap* map, int32_t index, int32_t instanceId, const char* text,
                           int32_t slot) {
    AnnotationMapEntry entry;
    if (!GetAnnotationMapEntry(map, index, &entry)) return false;
    StringBlock block = GetAnnotationMapStringBlock(map);
    if (AnnotationSpec* pending = FindAnnotSpecInstance(entry.pending, instanceId))
        return SetAnnotationSpec(pending, block, text, slot);
    AnnotationSpec* candidate;
    if (const AnnotationSpec* saved = FindAnnotSpecInstance(entry.saved, instanceId)) {
        candidate = CopySpec(saved, instanceId);
    } else if (!text) {
        // Nothing is saved or pending for the instance, so there is nothing to remove.
        return false;
    } else {
        candidate = CreateAnnotationSpec();
        if (candidate) candidate->instanceId = instanceId;
    }
    if (!candidate) return false;
    // The candidate is linked in only if it differs from the saved spec; otherwise
    // AnnotationMapHasChanges would report a change that is none.
    if (!SetAnnotationSpec(candidate, block, text, slot)) {
        DestroyAnnotationSpec(candidate);
        return false;
    }
    candidate->next = entry.pending;
    entry.pending = candidate;
    PutEntry(map, index, entry);
    return true;
}

// With noSlots the text is still filled in and only the slot is withheld.
int32_t GetAnnotation(AnnotationMap* map, uint32_t symbolId, int32_t instanceId, bool noSlots,
                      char* text) {
    const int32_t slot = ExtractAnnotationSpec(AnnotationMapLookup(map, instanceId, symbolId),
                                               GetAnnotationMapStringBlock(map), text);
    return noSlots ? -1 : slot;
}

bool SetAnnotation(AnnotationMap* map, uint32_t symbolId, int32_t instanceId, const char* text,
                   int32_t slot) {
    // An entry is made only when there is a text to set; removing the annotation of an unknown
    // symbol returns false and leaves the map as it was.
    const int32_t index = FindAnnotationMapEntry(map, symbolId, text != nullptr);
    if (index < 0) return false;
    return SetAnnotationMapEntry(map, index, instanceId, text, slot);
}

// Moves the text into the other block and points the spec at it. A moved value of 0 is a failure
// only if the old text had characters; on failure the spec is unchanged and still belongs to the
// old block.
bool ChangeAnnotInfoStringBlock(AnnotationSpec* spec, StringBlock from, StringBlock to) {
    if (!HasDesignator(spec) || from == to) return true;
    const StringSpec moved = TransferStringSpec(spec->designator, from, to, true);
    if (moved == 0 && StringSpecLength(spec->designator) != 0 &&
        StringBlockAddStatus() != status::kNoErr)
        return false;
    spec->designator = moved;
    return true;
}

// Any pending spec counts, even one that later edits brought back to the saved value.
bool AnnotationMapHasChanges(const AnnotationMap* map) {
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        if (entry.pending) return true;
    }
    return false;
}

// Only takes the spec out of the list; freeing it is left to the caller. Walking the links and not
// the specs makes the head no special case, and a spec that is not in the list changes nothing.
void UnlinkAnnotationSpec(AnnotationSpec** list, AnnotationSpec* spec) {
    for (AnnotationSpec** link = list; *link; link = &(*link)->next) {
        if (*link == spec) {
            *link = spec->next;
            spec->next = nullptr;
            return;
        }
    }
}

// ---- Context rules ----

void SetAnnotationContextHooks(const AnnotationContextHooks& hooks) { gHooks = hooks; }
const AnnotationContextHooks& GetAnnotationContextHooks() { return gHooks; }

// A null result may mean that no table is loaded or no map exists yet; the reading functions take
// that as no annotation.
AnnotationMap* GetSheetSpecAnnotMap(ProjectRecord* project, SheetSpec* spec, bool forceLocal) {
    if (!spec) return nullptr;
    if (forceLocal || SheetLocalProject(project)) return SpecLocalMap(spec);
    return SpecOwnMap(spec);
}

AnnotationMap* GetInstanceAnnotMap(ProjectRecord* project, SheetInstance* instance,
                                   bool forceLocal) {
    return GetSheetSpecAnnotMap(project, InstanceSpec(project, instance), forceLocal);
}

// In a sheet-local project all instances of a sheet share the specs kept under id 0, the id that a
// sheet outside a hierarchy uses too.
int32_t GetAnnotationInstanceId(ProjectRecord* project, SheetInstance* instance) {
    if (!instance || SheetLocalProject(project) || !gHooks.instanceId) return 0;
    return gHooks.instanceId(instance);
}

// A sheet opened within a project's hierarchy reads the annotation of that instance. Any other
// sheet reads its own map with id 0 and its slots shown.
AnnotationMap* GetSheetContextAnnotationInfo(SheetRecord* sheet, int32_t* instanceId,
                                             bool* noSlots) {
    *instanceId = 0;
    *noSlots = false;
    if (!sheet) return nullptr;
    if (sheet->project && sheet->hierarchyContext) {
        *instanceId = GetAnnotationInstanceId(sheet->project, sheet->hierarchyContext);
        *noSlots = (ProjectFlags(sheet->project) & kAnnotNoSlotSuffix) != 0;
        return GetInstanceAnnotMap(sheet->project, sheet->hierarchyContext, false);
    }
    return sheet->annotationMap;
}

int32_t GetInstanceAnnotation(ProjectRecord* project, SheetInstance* instance, uint32_t symbolId,
                              char* text) {
    if (!project || !instance) {
        if (text) text[0] = 0;
        return -1;
    }
    return GetAnnotation(GetInstanceAnnotMap(project, instance, false), symbolId,
                         GetAnnotationInstanceId(project, instance),
                         (ProjectFlags(project) & kAnnotNoSlotSuffix) != 0, text);
}

int32_t GetSymbolAnnotation(SheetRecord* sheet, uint32_t symbolId, char* text) {
    int32_t instanceId;
    bool noSlots;
    AnnotationMap* map = GetSheetContextAnnotationInfo(sheet, &instanceId, &noSlots);
    return GetAnnotation(map, symbolId, instanceId, noSlots, text);
}

// Sets the annotation as a pending change and first sees to a map if the instance has none.
// Returns false if no map can be had or nothing changed.
bool SetInstanceAnnotation(ProjectRecord* project, SheetInstance* instance, uint32_t symbolId,
                           const char* text, int32_t slot) {
    if (!project || !instance) return false;
    AnnotationMap* map = GetInstanceAnnotMap(project, instance, false);
    if (!map) {
        SheetSpec* spec = InstanceSpec(project, instance);
        if (!spec) return false;
        if (SheetLocalProject(project)) {
            SheetLocalAnnotationEntry** slotOfEntry = SpecLocalSlot(spec);
            FileSpec file;
            ClearFileSpec(&file);
            // A slot that is already filled holds a cache entry with a reference of its own;
            // overwriting it would lose that reference, so the call gives up.
            if (!slotOfEntry || *slotOfEntry || !gHooks.resolveSheetSpecFile ||
                !gHooks.resolveSheetSpecFile(project, spec, &file))
                return false;
            // This takes one reference on the cache entry, which from here on is held by the
            // spec's slot.
            SheetLocalAnnotationEntry* entry = GetSheetLocalAnnotation(&file, true);
            if (!entry) return false;
            *slotOfEntry = entry;
            map = entry->map;
        } else if (AnnotationMap** own = SpecMapSlot(spec); own && text) {
            *own = CreateAnnotationMap(true);
            map = *own;
        }
        if (!map) return false;
    }
    return SetAnnotation(map, symbolId, GetAnnotationInstanceId(project, instance), text, slot);
}

bool SetSymbolAnnotation(SheetRecord* sheet, uint32_t symbolId, const char* text, int32_t slot) {
    if (!sheet) return false;
    if (sheet->project && sheet->hierarchyContext)
        return SetInstanceAnnotation(sheet->project, sheet->hierarchyContext, symbolId, text, slot);
    return SetAnnotation(sheet->annotationMap, symbolId, 0, text, slot);
}

// A sheet, if given, decides the map; project and instance count only without one. The copy
// belongs to the caller, but its designator still points into the map's string block and is of use
// only while that block lives.
AnnotationSpec* GetSymbolAnnotationCopy(SheetRecord* sheet, ProjectRecord* project,
                                        SheetInstance* instance, uint32_t symbolId) {
    AnnotationMap* map = nullptr;
    int32_t instanceId = 0;
    if (sheet) {
        bool noSlots;
        map = GetSheetContextAnnotationInfo(sheet, &instanceId, &noSlots);
    } else if (project && instance) {
        map = GetInstanceAnnotMap(project, instance, false);
        instanceId = GetAnnotationInstanceId(project, instance);
    }
    const AnnotationSpec* spec = AnnotationMapLookup(map, instanceId, symbolId);
    if (!spec || !HasDesignator(spec)) return nullptr;
    return CopySpec(spec, spec->instanceId);
}

// ---- Changes ----

void DiscardAnnotationChanges(ProjectRecord* project, SheetSpec* spec, bool currentOnly) {
    if (!spec) return;
    // With currentOnly, only the map that the project's present mode selects is touched; otherwise
    // both are.
    AnnotationMap* current = currentOnly ? GetSheetSpecAnnotMap(project, spec, false) : nullptr;
    for (AnnotationMap* map : {SpecOwnMap(spec), SpecLocalMap(spec)}) {
        if (!map || (currentOnly && map != current)) continue;
        DiscardPendingSpecs(map);
    }
}

// Folds the pending specs into the saved ones and returns whether the saved ones changed. With
// instance 0 as R1 and 7 as R2 saved, and pending a removal for 7 and R5 for 9, the saved list
// ends with 9 as R5 and 0 as R1.
bool ApplyAnnotationMapChanges(AnnotationMap* map, SheetSpec* spec) {
    bool changed = false;
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        if (!entry.pending) continue;
        AnnotationSpec* pending = entry.pending;
        entry.pending = nullptr;
        while (pending) {
            AnnotationSpec* p = pending;
            pending = p->next;
            p->next = nullptr;
            AnnotationSpec* s = FindAnnotSpecInstance(entry.saved, p->instanceId);
            if (!s) {
                if (HasDesignator(p)) {
                    // The pending spec itself moves to the saved list, so the loop goes on without
                    // reaching the call that destroys it.
                    p->next = entry.saved;
                    entry.saved = p;
                    changed = true;
                    continue;
                }
            } else if (!HasDesignator(p)) {
                // A pending spec without a designator stands for a removal, so the saved spec
                // goes.
                UnlinkAnnotationSpec(&entry.saved, s);
                DestroyAnnotationSpec(s);
                changed = true;
            } else if (s->designator == p->designator) {
                // The same stored text leaves only the slot to compare, so an edit that ended
                // where it began marks nothing as changed.
                if (s->slot != p->slot) {
                    s->slot = p->slot;
                    changed = true;
                }
            } else {
                s->designator = p->designator;
                s->slot = p->slot;
                changed = true;
            }
            DestroyAnnotationSpec(p);
        }
        // Until this line the map still holds the old list heads, some of whose specs are now
        // moved or freed, so nothing in the loop above may read the entry from the map.
        PutEntry(map, i, entry);
    }
    if (changed && spec) {
        // Who must be told depends on the map's owner: the sheet spec for its own map, the cache
        // entry for a shared one. A map that is neither, such as an open sheet's own, is reported
        // only by the result.
        if (SpecOwnMap(spec) == map) {
            MarkSpecDirty(spec);
        } else if (SheetLocalAnnotationEntry** local = SpecLocalSlot(spec);
                   local && *local && (*local)->map == map) {
            (*local)->changed = 1;
        }
    }
    return changed;
}

// The sheet's own map comes first, then the maps of the projects that the enumeration hook reports
// for the sheet.
void ChangeAnnotationSymbol(SheetRecord* sheet, SymbolRecord* oldSymbol, SymbolRecord* newSymbol,
                            bool removeOld) {
    if (!sheet || !oldSymbol || !newSymbol || !oldSymbol->component) return;
    ReassignAnnotationSet(sheet->annotationMap, oldSymbol, newSymbol, removeOld);
    ReassignArgs args{oldSymbol, newSymbol, removeOld};
    if (gHooks.enumSheetProjects)
        gHooks.enumSheetProjects(sheet, ReassignAnnotationProjectsEnumProc, &args);
}

// Hands the old symbol's annotation to the new one, and with removeOld takes it from the old one.
// Everything is entered as pending changes, so the saved specs of both symbols stay until the
// changes are applied.
void ReassignAnnotationSet(AnnotationMap* map, SymbolRecord* oldSymbol, SymbolRecord* newSymbol,
                           bool removeOld) {
    if (!map || !oldSymbol || !newSymbol) return;
    if (FindAnnotationMapEntry(map, oldSymbol->serial, false) < 0) return;
    StringBlock block = GetAnnotationMapStringBlock(map);
    if (newSymbol->component && newSymbol->serial != oldSymbol->serial) {
        const int32_t newIndex = FindAnnotationMapEntry(map, newSymbol->serial, true);
        if (newIndex >= 0) {
            AnnotationMapEntry target;
            GetAnnotationMapEntry(map, newIndex, &target);
            // Earlier pending changes of the new symbol would otherwise mix with the ones handed
            // over.
            DestroyAnnotSpecList(target.pending);
            target.pending = nullptr;
            PutEntry(map, newIndex, target);
            AnnotationMapEntry source;
            // The old symbol is looked up again, because adding the new entry may have moved it.
            GetAnnotationMapEntry(map, FindAnnotationMapEntry(map, oldSymbol->serial, false),
                                  &source);
            // Saved specs go first and pending ones after, so that for an instance with both the
            // pending value is the one that remains.
            for (const AnnotationSpec* list : {source.saved, source.pending}) {
                for (const AnnotationSpec* s = list; s; s = s->next) {
                    char text[kAnnotationTextSize];
                    DesignatorText(s, block, text);
                    const char* designator = HasDesignator(s) ? text : nullptr;
                    int32_t slot = s->slot;
                    // A slot that the new symbol cannot have is replaced by the component's first
                    // section using its symbol. If there is none, the designator is dropped, since
                    // it would name a section that does not fit.
                    if (!IsLegalSymbolSlot(newSymbol, slot)) {
                        slot = GetFirstCompSectionUsingSymbol(newSymbol->component,
                                                              newSymbol->kind.comp.symbol, nullptr);
                        if (slot < 0) designator = nullptr;
                    }
                    SetAnnotationMapEntry(map, newIndex, s->instanceId, designator, slot);
                }
            }
            GetAnnotationMapEntry(map, newIndex, &target);
            // An entry made above that received nothing is taken out again. This can shift the old
            // symbol's entry, which is why its index is looked up afresh below.
            if (!target.saved && !target.pending) RemoveEntry(map, newIndex);
        }
    }
    if (!removeOld) return;
    const int32_t oldIndex = FindAnnotationMapEntry(map, oldSymbol->serial, false);
    if (oldIndex < 0) return;
    AnnotationMapEntry source;
    GetAnnotationMapEntry(map, oldIndex, &source);
    // The old symbol's own pending changes go first; then each saved spec gets a pending removal.
    // Only the pending list changes during that loop, so walking the saved one is sound.
    DestroyAnnotSpecList(source.pending);
    source.pending = nullptr;
    PutEntry(map, oldIndex, source);
    for (const AnnotationSpec* s = source.saved; s; s = s->next)
        SetAnnotationMapEntry(map, oldIndex, s->instanceId, nullptr, -1);
}

// Moves the instance's specs between lists that use different string blocks. The failed flag is
// set on an error but never cleared, so one flag can gather the outcome of several calls.
bool TransferInstAnnotSpecs(AnnotationSpec** from, AnnotationSpec** to, int32_t instanceId,
                            StringBlock fromBlock, StringBlock toBlock, bool* failed) {
    bool moved = false;
    for (AnnotationSpec** link = from; *link;) {
        AnnotationSpec* spec = *link;
        if (spec->instanceId != instanceId) {
            link = &spec->next;
            continue;
        }
        // The text is moved before the spec is unlinked, so a spec whose text finds no room stays
        // whole in its old list.
        if (!ChangeAnnotInfoStringBlock(spec, fromBlock, toBlock)) {
            if (failed) *failed = true;
            link = &spec->next;
            continue;
        }
        *link = spec->next;
        // One spec per instance in the target list: the moved spec replaces the one there.
        DropInstanceSpec(to, instanceId);
        spec->next = *to;
        *to = spec;
        moved = true;
    }
    return moved;
}

// Moves all specs of one instance from one sheet spec's own map to another's, saved to saved and
// pending to pending. What was moved before a failure stays moved.
OSStatus TransferInstanceAnnotation(ProjectRecord* project, int32_t instanceId, SheetSpec* from,
                                    SheetSpec* to) {
    if (!from || !to || from == to) return status::kNoErr;
    if (OSStatus status = LoadTable(project, from, 1)) return status;
    if (OSStatus status = LoadTable(project, to, 1)) {
        // The first table was loaded already and must be freed when the second cannot be.
        FreeTable(project, from);
        return status;
    }
    OSStatus result = status::kNoErr;
    AnnotationMap* source = SpecOwnMap(from);
    AnnotationMap** targetSlot = SpecMapSlot(to);
    if (source && targetSlot) {
        // The target may have no annotation yet; its new map has its own string block for the
        // texts to move into.
        if (!*targetSlot) *targetSlot = CreateAnnotationMap(true);
        AnnotationMap* target = *targetSlot;
        if (!target) result = status::kOutOfMemory;
        StringBlock fromBlock = GetAnnotationMapStringBlock(source);
        StringBlock toBlock = GetAnnotationMapStringBlock(target);
        // The index advances only when the entry stays, because removing an entry brings the next
        // one to the same index.
        for (int32_t i = 0; target && i < CountAnnotationMapEntries(source);) {
            AnnotationMapEntry entry;
            GetAnnotationMapEntry(source, i, &entry);
            if (!FindAnnotSpecInstance(entry.saved, instanceId) &&
                !FindAnnotSpecInstance(entry.pending, instanceId)) {
                ++i;
                continue;
            }
            const int32_t t = FindAnnotationMapEntry(target, entry.symbolId, true);
            if (t < 0) {
                result = status::kOutOfMemory;
                break;
            }
            AnnotationMapEntry other;
            GetAnnotationMapEntry(target, t, &other);
            bool failed = false;
            const bool savedMoved = TransferInstAnnotSpecs(&entry.saved, &other.saved, instanceId,
                                                           fromBlock, toBlock, &failed);
            TransferInstAnnotSpecs(&entry.pending, &other.pending, instanceId, fromBlock, toBlock,
                                   &failed);
            if (failed) result = status::kOutOfMemory;
            // Both entries go back before either may be removed: RemoveEntry frees what the map's
            // copy holds, and the old heads would still lead to the moved specs.
            PutEntry(target, t, other);
            PutEntry(source, i, entry);
            // If no text could be moved, an entry made just for this symbol is empty and goes
            // again.
            if (!other.saved && !other.pending) RemoveEntry(target, t);
            // Only saved specs are stored, so moving pending ones alone marks neither sheet spec
            // as changed.
            if (savedMoved) {
                MarkSpecDirty(from);
                MarkSpecDirty(to);
            }
            if (!entry.saved && !entry.pending) {
                RemoveEntry(source, i);
            } else {
                ++i;
            }
        }
        const bool targetOpen = gHooks.openSheetOfSpec && gHooks.openSheetOfSpec(project, to);
        // If the target sheet is not open, its pending changes are applied at once, those it
        // already had included; with an open sheet they stay pending.
        if (target && !targetOpen) ApplyAnnotationMapChanges(target, to);
    }
    FreeTable(project, from);
    FreeTable(project, to);
    return result;
}

// Works on the spec's own map as it stands and loads no table. If the source has R1 saved and
// nothing pending, and the target R9 saved and R10 pending, the target ends with R1 saved and
// nothing pending.
OSStatus CopyInstanceAnnotation(SheetSpec* spec, int32_t fromId, int32_t toId) {
    AnnotationMap* map = SpecOwnMap(spec);
    if (!map || fromId == toId) return status::kNoErr;
    bool savedChanged = false;
    OSStatus result = status::kNoErr;
    for (int32_t i = 0; i < CountAnnotationMapEntries(map) && result == status::kNoErr; ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        // The to-instance ends with exactly the from-instance's specs, one per list.
        AnnotationSpec** lists[] = {&entry.saved, &entry.pending};
        for (AnnotationSpec** list : lists) {
            // The target's spec goes even if the source has none in this list; keeping it would
            // leave the target with a value that the source lacks.
            const bool dropped = DropInstanceSpec(list, toId);
            bool copied = false;
            if (const AnnotationSpec* s = FindAnnotSpecInstance(*list, fromId)) {
                AnnotationSpec* copy = CopySpec(s, toId);
                if (!copy) {
                    result = status::kOutOfMemory;
                } else {
                    copy->next = *list;
                    *list = copy;
                    copied = true;
                }
            }
            // A changed pending list alters nothing that is stored, so only the saved list counts
            // towards marking the spec.
            if (list == &entry.saved && (dropped || copied)) savedChanged = true;
        }
        PutEntry(map, i, entry);
    }
    if (savedChanged) MarkSpecDirty(spec);
    return result;
}

// ---- Purges and storage ----

bool PurgeMissingSymbolsFromAnnotMap(SheetRecord* sheet, AnnotationMap* map) {
    if (!sheet || !map) return false;
    // The sheet's serial numbers, read once: a symbol looked up by a serial no symbol has is
    // searched for through the whole list, and an undo of a paste leaves thousands of entries
    // without their symbols.
    std::vector<uint32_t> present;
    for (void* item = LLFirst(sheet->symbolList); item; item = LLGetNext(sheet->symbolList, item))
        present.push_back(static_cast<const SymbolRecord*>(item)->serial);
    // Symbols come numbered in their list's order, unless moved since.
    if (!std::is_sorted(present.begin(), present.end())) std::sort(present.begin(), present.end());
    bool removed = false;
    // From the last entry back, so that a removal moves only the entries kept after it.
    for (int32_t i = CountAnnotationMapEntries(map) - 1; i >= 0; --i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        if (std::binary_search(present.begin(), present.end(), entry.symbolId)) continue;
        // The entry goes at once with both of its lists, not as a pending removal, so discarding
        // changes does not bring it back.
        RemoveEntry(map, i);
        removed = true;
    }
    return removed;
}

bool PurgeMissingInstancesFromAnnotMap(ProjectRecord* project, SheetSpec* spec) {
    AnnotationMap* map = SpecOwnMap(spec);
    // Without the hook no instance can be shown to be missing, so nothing is purged.
    if (!map || !gHooks.projectHasInstance) return false;
    bool removed = false, savedRemoved = false;
    auto purge = [&](AnnotationSpec** list) {
        bool any = false;
        for (AnnotationSpec** link = list; *link;) {
            AnnotationSpec* s = *link;
            // Id 0 stands for no particular instance, so its specs are kept without asking the
            // project.
            if (s->instanceId == 0 || gHooks.projectHasInstance(project, s->instanceId)) {
                link = &s->next;
                continue;
            }
            *link = s->next;
            DestroyAnnotationSpec(s);
            any = true;
        }
        return any;
    };
    for (int32_t i = 0; i < CountAnnotationMapEntries(map);) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        const bool fromSaved = purge(&entry.saved);
        const bool fromPending = purge(&entry.pending);
        // Must come before the entry is removed: the map's copy may still point at specs that the
        // purge freed, and the removal would free them a second time.
        PutEntry(map, i, entry);
        removed |= fromSaved || fromPending;
        savedRemoved |= fromSaved;
        if (fromSaved && !entry.saved) {
            RemoveEntry(map, i);
        } else {
            ++i;
        }
    }
    if (savedRemoved) MarkSpecDirty(spec);
    return removed;
}

// Counts saved specs only, one by one, even where two share a text. R1 and R12 saved with C100
// pending give 2 + 3 = 5.
uint32_t CountAnnotationMapChars(const AnnotationMap* map) {
    uint32_t total = 0;
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        for (const AnnotationSpec* s = entry.saved; s; s = s->next)
            if (HasDesignator(s)) total += StringSpecLength(s->designator);
    }
    return total;
}

// Rebuilds the string block with only the texts still in use. Afterwards a designator taken from
// this map earlier, such as one in a spec copy, no longer points at valid text.
OSStatus PurgeAnnotationMapStringBlock(AnnotationMap* map) {
    if (!map) return status::kParamErr;
    StringBlock old = GetAnnotationMapStringBlock(map);
    StringBlock fresh = CreateStringBlock(gGenPool, kMapStringBlockGrowth);
    if (!fresh) return status::kOutOfMemory;
    // The new designators first, so that a failure leaves the map as it was. Pending specs move
    // too: a caller that did not apply them keeps valid designators.
    std::vector<StringSpec> moved;
    auto each = [&](auto&& visit) {
        for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
            AnnotationMapEntry entry;
            GetAnnotationMapEntry(map, i, &entry);
            for (AnnotationSpec* list : {entry.saved, entry.pending})
                for (AnnotationSpec* s = list; s; s = s->next)
                    if (HasDesignator(s) && !visit(s)) return false;
        }
        return true;
    };
    // The first pass works on copies of the specs and only collects the new designators, so it can
    // stop halfway with the map unchanged.
    const bool ok = each([&](AnnotationSpec* s) {
        AnnotationSpec copy = *s;
        if (!ChangeAnnotInfoStringBlock(&copy, old, fresh)) return false;
        moved.push_back(copy.designator);
        return true;
    });
    if (!ok) {
        DestroyStringBlock(fresh);
        return status::kOutOfMemory;
    }
    size_t k = 0;
    // The second pass visits the specs in the same order as the first, which is what matches each
    // one with its collected designator. It cannot fail.
    each([&](AnnotationSpec* s) {
        s->designator = moved[k++];
        return true;
    });
    DASetRefCon(map->entries, reinterpret_cast<uint64_t>(fresh));
    DestroyStringBlock(old);
    return status::kNoErr;
}

// Writes the mark, a zero count, the string block and the entries, ended by a zero id. An entry
// takes 8 bytes and 10 more for each spec, so one with two specs takes 28. Pending specs are not
// written; callers that want them stored apply them first.
OSStatus WriteAnnotationMap(StreamRecord* stream, const AnnotationMap* map) {
    if (!stream || !map) return status::kParamErr;
    if (OSStatus status = StreamWriteWord(stream, kAnnotationMapMark)) return status;
    if (OSStatus status = StreamWriteWord(stream, 0)) return status;
    if (OSStatus status = WriteStringBlock(stream, GetAnnotationMapStringBlock(map))) return status;
    for (int32_t i = 0; i < CountAnnotationMapEntries(map); ++i) {
        AnnotationMapEntry entry;
        GetAnnotationMapEntry(map, i, &entry);
        // An id of 0 would be read as the end of the entries and cut off those after it.
        if (!entry.saved || entry.symbolId == 0) continue;
        OSStatus status = StreamWriteLong(stream, entry.symbolId);
        if (!status) status = StreamWriteLong(stream, uint32_t(CountAnnotSpecList(entry.saved)));
        for (const AnnotationSpec* s = entry.saved; s && !status; s = s->next) {
            status = StreamWriteLong(stream, uint32_t(s->instanceId));
            if (!status) status = StreamWriteLong(stream, s->designator);
            if (!status) status = StreamWriteWord(stream, uint16_t(s->slot));
        }
        if (status) return status;
    }
    return StreamWriteLong(stream, 0);
}

OSStatus ReadAnnotationMap(StreamRecord* stream, uint32_t, AnnotationMap** map) {
    if (!map) return status::kParamErr;
    *map = nullptr;
    if (!stream) return status::kParamErr;
    AnnotationMap* read = CreateAnnotationMap(false);
    if (!read) return status::kOutOfMemory;
    // Swapping is off until the mark has told the byte order. ReadMapBody then sets it as needed,
    // and the stream's former setting is put back below whether the read succeeded or not.
    const bool previous = EnableStreamReadByteSwap(stream, false);
    const OSStatus status = ReadMapBody(stream, read);
    EnableStreamReadByteSwap(stream, previous);
    if (status) {
        // The map is handed out only when it was read in full; a partly read one is destroyed with
        // its block and specs.
        DestroyAnnotationMap(read);
        return status;
    }
    *map = read;
    return status::kNoErr;
}

void ByteSwapAnnotaionSpec(void* record) { ByteSwapTemplate(record, kAnnotationSpecTemplate); }

// Raises the count in place and leaves the rest of the stored map alone. The stream must stand at
// the map's mark. In a map of the other byte order a count read as 0x0500 is turned to 5, raised
// to 6 and written back as 0x0600.
OSStatus IncrementAnnotationMapDeadSessionsCount(StreamRecord* stream, uint16_t* count) {
    if (count) *count = 0;
    if (!stream) return status::kParamErr;
    uint16_t words[2];
    const int32_t start = GetStreamPosition(stream);
    if (OSStatus status = ReadRaw(stream, words, sizeof words)) return status;
    if (words[0] != kAnnotationMapMark && words[0] != kSwappedMark) return status::kParamErr;
    const bool swap = words[0] == kSwappedMark;
    if (swap) ByteSwapWord(&words[1]);
    // The count stops at 0xFFFF, since going round to 0 would make it look fresh.
    const uint16_t raised = words[1] == 0xFFFF ? words[1] : uint16_t(words[1] + 1);
    uint16_t stored = raised;
    if (swap) ByteSwapWord(&stored);
    // The count is the second word, so it lies 2 bytes past the mark.
    if (OSStatus status = SetStreamPosition(stream, start + 2)) return status;
    if (OSStatus status = StreamWrite(stream, &stored, sizeof stored)) return status;
    if (count) *count = raised;
    return status::kNoErr;
}

// ---- Sheet-local cache ----

OSStatus InitSheetLocalAnnotation() {
    // Later calls return here, so each user of the cache can simply call this first.
    if (gSheetAnnotList) return status::kNoErr;
    StringBlock names = CreateStringBlock(gGenPool, kMapStringBlockGrowth);
    DirectoryList directories = CreateDirectoryList();
    LinkListHeader* list = LLCreate(gGenPool, sizeof(SheetLocalAnnotationEntry), 0);
    if (!names || !directories || !list) {
        if (names) DestroyStringBlock(names);
        if (directories) DestroyDirectoryList(directories);
        if (list) LLDispose(list, true);
        return status::kOutOfMemory;
    }
    LLSetFreeProc(list, FreeSheetAnnotRecord);
    // The globals are set only once all three parts exist, so a failed start leaves no half-made
    // cache and can be tried again.
    gSheetAnnotNamesData = names;
    gSheetAnnotDirList = directories;
    gSheetAnnotList = list;
    return status::kNoErr;
}

// On success the cache entry owns the map; on null it is still the caller's to destroy. The caller
// sets the reference count, and must make sure that the file has no entry yet.
SheetLocalAnnotationEntry* CreateSheetLocalAnnotation(const FileSpec* file, AnnotationMap* map) {
    if (!file || !map || InitSheetLocalAnnotation() != status::kNoErr) return nullptr;
    const int32_t directory = AddDirectoryToList(gSheetAnnotDirList, &file->directory);
    if (directory < 0) return nullptr;
    char name[kSheetLocalNameMax + 1];
    CacheName(file, name);
    const StringSpec spec = OverlayStringBlock(gSheetAnnotNamesData, name, -1, nullptr);
    if (spec == 0 && name[0]) return nullptr;
    auto* entry = static_cast<SheetLocalAnnotationEntry*>(LLPush(gSheetAnnotList, nullptr));
    if (!entry) return nullptr;
    entry->directoryIndex = uint32_t(directory);
    entry->fileName = spec;
    entry->map = map;
    return entry;
}

SheetLocalAnnotationEntry* FindSheetLocalAnnotation(const FileSpec* file) {
    if (!file || !gSheetAnnotList) return nullptr;
    // A directory that is not in the list cannot belong to an entry, which spares the walk through
    // the list.
    const int32_t directory = GetDirectoryListIndex(gSheetAnnotDirList, &file->directory);
    if (directory < 0) return nullptr;
    char name[kSheetLocalNameMax + 1];
    // The name is cut the same way as the stored one; uncut, a long name would not match its own
    // entry.
    CacheName(file, name);
    for (void* item = LLFirst(gSheetAnnotList); item; item = LLGetNext(gSheetAnnotList, item)) {
        auto* entry = static_cast<SheetLocalAnnotationEntry*>(item);
        if (entry->directoryIndex != uint32_t(directory)) continue;
        char stored[kSheetLocalNameMax + 1];
        ExtractStringSpec(entry->fileName, gSheetAnnotNamesData, stored, sizeof stored);
        // Names are compared without regard to case, so Main.shx finds the entry made for
        // MAIN.SHX.
        if (StrCINCmp(stored, name, sizeof name) == 0) return entry;
    }
    return nullptr;
}

// Each entry returned carries one reference for the caller, to be given back with
// ReleaseSheetLocalAnnotation. Without load, a file that is not in the cache gives null and is not
// read.
SheetLocalAnnotationEntry* GetSheetLocalAnnotation(const FileSpec* file, bool load) {
    if (SheetLocalAnnotationEntry* entry = FindSheetLocalAnnotation(file)) {
        ++entry->referenceCount;
        return entry;
    }
    return load ? LoadSheetLocalAnnotation(file) : nullptr;
}

SheetLocalAnnotationEntry* LoadSheetLocalAnnotation(const FileSpec* file) {
    if (!file || !gHooks.readSheetFileAnnotation) return nullptr;
    AnnotationMap* map = nullptr;
    if (gHooks.readSheetFileAnnotation(file, &map) != status::kNoErr) {
        // The hook may have set a map before it failed; destroying null is allowed, so both cases
        // end here.
        DestroyAnnotationMap(map);
        return nullptr;
    }
    if (!map) return nullptr;
    SheetLocalAnnotationEntry* entry = CreateSheetLocalAnnotation(file, map);
    if (!entry) {
        DestroyAnnotationMap(map);
        return nullptr;
    }
    // The first reference belongs to the caller, just as when GetSheetLocalAnnotation finds an
    // entry that exists.
    entry->referenceCount = 1;
    return entry;
}

void ReleaseSheetLocalAnnotation(SheetLocalAnnotationEntry* entry) {
    if (!entry || !gSheetAnnotList) return;
    // The last release takes the entry out of the list and frees it, and the list's free procedure
    // destroys the map. Pointers to that map must not be used afterwards.
    if (--entry->referenceCount < 1) LLRemoveOrFree(gSheetAnnotList, entry, nullptr, true);
}

void ReleaseSheetAnnotation(SheetRecord* sheet) {
    if (!sheet) return;
    if (gHooks.enumSheetProjects)
        gHooks.enumSheetProjects(sheet, DiscardAndReleaseSheetAnnotation, nullptr);
    // With a cache entry the map belongs to that entry and others may still hold it, so only the
    // reference is given back; otherwise the sheet owns its map and destroys it.
    if (sheet->sheetLocalAnnotation) {
        ReleaseSheetLocalAnnotation(sheet->sheetLocalAnnotation);
    } else {
        DestroyAnnotationMap(sheet->annotationMap);
    }
    // Both pointers are cleared so that a second call finds nothing left to release.
    sheet->sheetLocalAnnotation = nullptr;
    sheet->annotationMap = nullptr;
}

}  // namespace plexa
