// LL lists; see ll.h.
#include "foundation/ll.h"

#include <new>
#include <unordered_map>

namespace plexa {

namespace {

// Keeps singly linked lists as a small header plus items that carry their own link, with the
// allocation details in use-counted LLKind records shared between lists. TakeKind and DropKind
// manage those records through a map and a one-entry cache. Insertions all end in LLInsert and
// single removals in LLRemoveOrFree, which keep first, last, count and version in step. Link hides
// whether an item is a pointer or a handle, so the list operations are written once for both. The
// header pool, the map and the cache are process-wide and taken without a lock.
static_assert(sizeof(LinkListHeader) <= 40, "headers are 40-byte blocks");

// With 8-byte pointers the header's four pointers and two 32-bit counters fill exactly 40 bytes,
// so another field needs a larger block size here.
constexpr uint32_t kHeaderSize = 40;
MemPool gLLHeaderPool = nullptr;

// The header pool shared by lists created without kLLOwnPool.
MemPool HeaderPool() {
    (void)InitFixedBlockPool(&gLLHeaderPool, 4096, kHeaderSize);  // none: the caller's allocation fails
    return gLLHeaderPool;
}

// The link field of an item: the first word of a pointer item, of a handle item's data.
// The shared kinds by what they hold; a kind goes when its last header does.
struct KindKey {
    MemPool pool;
    LLFreeProc freeProc;
    uint32_t flags;
    uint32_t itemSize;
    // Equality covers all four fields and the hash mixes the same four; a new field that tells
    // kinds apart belongs in both, and in DropKind's key.
    bool operator==(const KindKey&) const = default;
};
struct KindHash {
    size_t operator()(const KindKey& k) const {
        size_t h = std::hash<const void*>()(k.pool);
        h = h * 31 + std::hash<const void*>()(reinterpret_cast<const void*>(k.freeProc));
        // Flags go in the upper half and the size in the lower, so they cannot overlap: flags 1
        // with size 24 gives 0x100000018.
        return h * 31 + (size_t(k.flags) << 32 | k.itemSize);
    }
};
std::unordered_map<KindKey, LLKind*, KindHash>& Kinds() {
    // Allocated once and never destroyed, so lists disposed of during static destruction still
    // find the map.
    static auto* kinds = new std::unordered_map<KindKey, LLKind*, KindHash>();
    return *kinds;
}

// The kind taken last: lists are mostly made many of a kind in a row.
LLKind* gLastKind = nullptr;

// One more use of the kind that holds these; none when memory fails.
const LLKind* TakeKind(MemPool pool, LLFreeProc freeProc, uint32_t flags, uint32_t itemSize) {
    LLKind* kind = gLastKind;
    if (!kind || kind->pool != pool || kind->freeProc != freeProc || kind->flags != flags ||
        kind->itemSize != itemSize) {
        const KindKey key{pool, freeProc, flags, itemSize};
        auto& kinds = Kinds();
        if (auto found = kinds.find(key); found != kinds.end()) {
            kind = found->second;
        } else {
            // Starts at 0 uses because the shared increment below counts the first one, for new
            // and found kinds alike.
            kind = new (std::nothrow) LLKind{pool, freeProc, flags, itemSize, 0};
            if (!kind) return nullptr;
            try {
                kinds.emplace(key, kind);
            } catch (const std::bad_alloc&) {
                delete kind;
                return nullptr;
            }
        }
        gLastKind = kind;
    }
    ++kind->uses;
    return kind;
}

// Gives back one use; the last one removes the record. The map entry must go while the kind's
// fields can still be read for the key, and the cache must be cleared or TakeKind would compare
// against freed memory.
void DropKind(const LLKind* kind) {
    if (!kind || --const_cast<LLKind*>(kind)->uses > 0) return;
    Kinds().erase(KindKey{kind->pool, kind->freeProc, kind->flags, kind->itemSize});
    if (gLastKind == kind) gLastKind = nullptr;
    delete kind;
}

// A handle is followed to its data on each call, because that data can move. Use the returned
// reference at once, not after anything that may allocate or resize. The item must not be null.
void*& Link(const LinkListHeader* list, const void* item) {
    void* data = (LLFlags(list) & kLLHandles) ? static_cast<void*>(*static_cast<char* const*>(item))
                                            : const_cast<void*>(item);
    return *static_cast<void**>(data);
}

void FreeItem(const LinkListHeader* list, void* item) {
    if (LLFlags(list) & kLLHandles) {
        MemFree(static_cast<Handle>(item));
    } else {
        MemFreePtr(static_cast<Ptr>(item));
    }
}

}  // namespace

LinkListHeader* LLCreate(MemPool pool, uint32_t itemSize, uint32_t flags) {
    // Fixed-size items are exempt because LLAlloc takes their size from the pool, not from
    // itemSize.
    if (!(flags & kLLFixedSize) && itemSize < sizeof(void*)) return nullptr;
    void* block = (flags & kLLOwnPool) ? static_cast<void*>(AllocPtrClear(pool, kHeaderSize))
                                       : (HeaderPool() ? AllocFSPtrClear(HeaderPool()) : nullptr);
    if (!block) return nullptr;
    auto* list = static_cast<LinkListHeader*>(block);
    // A null pool is pinned to the current one now, so a later change of gCurrentPool does not
    // affect the list. The header allocation above has already started the memory manager if it
    // was needed.
    list->kind = TakeKind(pool ? pool : gCurrentPool, nullptr, flags, itemSize);
    if (!list->kind) {
        MemFreePtr(static_cast<Ptr>(block));
        return nullptr;
    }
    return list;
}

bool LLSetFreeProc(LinkListHeader* list, LLFreeProc proc) {
    const LLKind* old = list->kind;
    if (old->freeProc == proc) return true;
    // The new kind is taken before the old one is dropped, so a failure changes nothing. Other
    // lists of the old kind keep their procedure.
    const LLKind* kind = TakeKind(old->pool, proc, old->flags, old->itemSize);
    if (!kind) return false;
    list->kind = kind;
    DropKind(old);
    return true;
}

void* LLAlloc(LinkListHeader* list) {
    if (!list) return nullptr;
    const LLKind* kind = list->kind;
    if (kind->flags & kLLHandles) return AllocHandleClear(kind->pool, kind->itemSize);
    if (kind->flags & kLLFixedSize) return AllocFSPtrClear(kind->pool);
    return AllocPtrClear(kind->pool, kind->itemSize);
}

// The item must not be linked yet, and `after` must belong to this list; neither is checked. A
// failed allocation returns before anything changes.
void* LLInsert(LinkListHeader* list, void* after, void* item) {
    if (!list) return nullptr;
    if (!item && !(item = LLAlloc(list))) return nullptr;
    if (after) {
        Link(list, item) = Link(list, after);
        Link(list, after) = item;
    } else {
        Link(list, item) = list->first;
        list->first = item;
    }
    ++list->count;
    ++list->version;
    // An item without a successor is the new tail. This covers both an append and the first item
    // of an empty list.
    if (!Link(list, item)) list->last = item;
    return item;
}

void* LLPush(LinkListHeader* list, void* item) { return LLInsert(list, nullptr, item); }

void* LLAppend(LinkListHeader* list, void* item) { return LLInsert(list, LLLast(list), item); }

void* LLInsertAt(LinkListHeader* list, int32_t index, void* item) {
    if (!list) return nullptr;
    if (index == 0) return LLInsert(list, nullptr, item);
    // With 3 items, index 2 links after item 1, while 3 and -1 both fall through to the append.
    if (index > 0 && uint32_t(index) < list->count) {
        return LLInsert(list, LLGetIndexedLink(list, uint32_t(index - 1)), item);
    }
    return LLAppend(list, item);
}

void* LLGetNext(const LinkListHeader* list, const void* item) {
    return (list && item) ? Link(list, item) : nullptr;
}

void* LLGetIndexedLink(const LinkListHeader* list, uint32_t index) {
    void* item = LLFirst(list);
    while (item && index--) item = Link(list, item);
    return item;
}

int32_t LLGetLinkPosition(const LinkListHeader* list, const void* item) {
    int32_t index = 0;
    for (void* p = LLFirst(list); p; p = Link(list, p), ++index) {
        if (p == item) return index;
    }
    return -1;
}

void* LLLast(const LinkListHeader* list) {
    void* item = LLFirst(list);
    if (!item) return nullptr;
    // Every link and unlink keeps the last item; the walk only guards a list relinked by hand.
    if (list->last && !Link(list, list->last)) return list->last;
    while (void* next = Link(list, item)) item = next;
    // Stores the tail the walk found, even through a const list, so the next call can skip the
    // walk.
    const_cast<LinkListHeader*>(list)->last = item;
    return item;
}

bool LLRemoveOrFree(LinkListHeader* list, void* item, void* previousHint, bool freeItem) {
    if (!list || !item) return false;
    void* previous = previousHint;
    void* p = previous ? Link(list, previous) : list->first;
    // Tracks the true predecessor even when the hint lies further back: in A, B, C, removing C
    // with hint A ends with previous at B.
    while (p && p != item) {
        previous = p;
        p = Link(list, p);
    }
    if (!p) return false;
    if (previous) {
        Link(list, previous) = Link(list, item);
    } else {
        list->first = Link(list, item);
    }
    // Removing the tail makes its predecessor the last item, or none when the list is now empty.
    if (!Link(list, item)) list->last = previous;
    --list->count;
    ++list->version;
    if (freeItem) {
        // The procedure sees a list already without the item, though the item's own link still
        // holds its old successor.
        if (LLFreeProc proc = LLGetFreeProc(list)) proc(list, item, previous, 1);
        FreeItem(list, item);
    }
    return true;
}

void* LLPop(LinkListHeader* list, bool freeItem) {
    void* item = LLFirst(list);
    if (!item || !LLRemoveOrFree(list, item, nullptr, freeItem)) return nullptr;
    return freeItem ? nullptr : item;
}

void LLRemoveOrFreeAll(LinkListHeader* list, bool freeItem) {
    if (!list) return;
    if (freeItem) {
        void* item = list->first;
        while (item) {
            // Read before the free, since the link lives inside the item. The free procedure must
            // therefore not free the following item, and the header keeps its old first and count
            // until the loop ends.
            void* next = Link(list, item);
            if (LLFreeProc proc = LLGetFreeProc(list)) proc(list, item, nullptr, 1);
            FreeItem(list, item);
            item = next;
        }
    }
    list->first = nullptr;
    list->last = nullptr;
    list->count = 0;
    ++list->version;
}

void LLDispose(LinkListHeader* list, bool freeItem) {
    if (!list) return;
    LLRemoveOrFreeAll(list, freeItem);
    // Comes after the items are freed, because Link and FreeItem read the flags from the kind.
    DropKind(list->kind);
    MemFreePtr(reinterpret_cast<Ptr>(list));
}

bool LLEnum(LinkListHeader* list, LLEnumProc proc, void* value) {
    for (void* item = LLFirst(list); item; item = Link(list, item)) {
        if (proc(list, item, value)) return true;
    }
    return false;
}

void* LLReverse(LinkListHeader* list) {
    if (!list) return nullptr;
    void* previous = nullptr;
    void* item = list->first;
    // The old head ends up as the tail, so last is set before the links turn round.
    list->last = item;
    while (item) {
        void* next = Link(list, item);
        Link(list, item) = previous;
        previous = item;
        item = next;
    }
    list->first = previous;
    ++list->version;
    return previous;
}

}  // namespace plexa
