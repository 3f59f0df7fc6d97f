// Placed symbols' records and lists; see symbollist.h.
#include "model/symbollist.h"

#include <utility>

#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/pointerindex.h"
#include "model/sheetrecord.h"

namespace plexa {

MemPool gSymbolPool = nullptr;

namespace {

constexpr uint32_t kSymbolPoolPageSize = 8192;

}  // namespace

OSStatus InitSymbolPool() {
    return InitFixedBlockPool(&gSymbolPool, kSymbolPoolPageSize, sizeof(SymbolRecord));
}

SymbolRecord* CreateSymbol() {
    if (InitSymbolPool() != status::kNoErr) return nullptr;
    auto* symbol = reinterpret_cast<SymbolRecord*>(AllocFSPtrClear(gSymbolPool));
    if (symbol) symbol->secondMapId = -1;
    return symbol;
}

void DropSerialIndex(LinkListHeader* list);

void FreeSymbolStructures(LinkListHeader* list, void* item, void* previous, uint32_t) {
    auto* symbol = static_cast<SymbolRecord*>(item);
    if (!symbol) return;
    // The list's last symbol going (none before it, none after it): its serial index goes too.
    if (list && !previous && !LLGetNext(list, item)) DropSerialIndex(list);
    if (symbol->attributes) MemFree(symbol->attributes);
    if (symbol->sheetSymbolData) MemFree(symbol->sheetSymbolData);
    symbol->attributes = nullptr;
    symbol->sheetSymbolData = nullptr;
    symbol->attributeCount = 0;
}

void DestroySymbol(SymbolRecord* symbol) {
    if (!symbol) return;
    FreeSymbolStructures(nullptr, symbol, nullptr, 0);
    MemFreePtr(reinterpret_cast<Ptr>(symbol));
}

SymbolRecord* DuplicateSymbol(const SymbolRecord* symbol) {
    if (!symbol) return nullptr;
    SymbolRecord* copy = CreateSymbol();
    if (!copy) return nullptr;
    *copy = *symbol;
    copy->next = nullptr;
    copy->attributes = symbol->attributes ? CloneHandle(gGenPool, symbol->attributes) : nullptr;
    copy->sheetSymbolData = symbol->sheetSymbolData ? CloneHandle(gGenPool, symbol->sheetSymbolData) : nullptr;
    if ((symbol->attributes && !copy->attributes) || (symbol->sheetSymbolData && !copy->sheetSymbolData)) {
        DestroySymbol(copy);
        return nullptr;
    }
    return copy;
}

namespace {

// The serial numbers of a long list made by CreateSymbolList, hung on its owner word: each
// number's first symbol in list order, as the list stood at `version`. A symbol found there is
// checked against its own number before it is given; what is not found there is looked for along
// the list, so the answer is the walk's. It goes with the list's last symbol or the list.
constexpr uint32_t kSerialIndexFrom = 32;  // symbols; a shorter list is walked

struct SerialIndex {
    uint32_t version = 0;
    bool built = false;
    SerialTable<SymbolRecord> first;
};

SerialIndex* SerialIndexOf(const LinkListHeader* list) {
    if (!list || LLGetFreeProc(list) != FreeSymbolStructures) return nullptr;
    if (!list->owner && list->count < kSerialIndexFrom) return nullptr;
    auto* mutableList = const_cast<LinkListHeader*>(list);
    if (!mutableList->owner) mutableList->owner = new SerialIndex();
    return static_cast<SerialIndex*>(mutableList->owner);
}

SymbolRecord* WalkForSerial(const LinkListHeader* list, uint32_t serial) {
    for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
        auto* symbol = static_cast<SymbolRecord*>(item);
        if (symbol->serial == serial) return symbol;
    }
    return nullptr;
}

}  // namespace

void DropSerialIndex(LinkListHeader* list) {
    if (list && LLGetFreeProc(list) == FreeSymbolStructures) delete static_cast<SerialIndex*>(std::exchange(list->owner, nullptr));
}

LinkListHeader* CreateSymbolList() {
    LinkListHeader* list = LLCreate(gGenPool, sizeof(SymbolRecord), 0);
    if (list) LLSetFreeProc(list, FreeSymbolStructures);
    return list;
}

void DestroySymbolList(LinkListHeader* list) {
    if (!list) return;
    DropSerialIndex(list);
    LLDispose(list, true);
}

void AddSymbolToSheet(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return;
    symbol->serial = sheet->stored.nextSerial++;
    LLAppend(sheet->symbolList, symbol);
}

void RemoveSymbolFromSheet(SheetRecord* sheet, SymbolRecord* symbol, bool freeSymbol) {
    if (sheet && symbol) LLRemoveOrFree(sheet->symbolList, symbol, nullptr, freeSymbol);
}

void AddSymbolToClipboard(LinkListHeader* clipSymbols, SymbolRecord* symbol) {
    if (clipSymbols && symbol) LLPush(clipSymbols, symbol);
}

SymbolRecord* RetrieveSerializedSymbol(const LinkListHeader* list, uint32_t serial) {
    SerialIndex* index = SerialIndexOf(list);
    if (!index) return WalkForSerial(list, serial);
    if (!index->built || index->version != list->version) {
        index->first.Reset(list->count);
        for (void* item = LLFirst(list); item; item = LLGetNext(list, item)) {
            auto* symbol = static_cast<SymbolRecord*>(item);
            index->first.Add(symbol->serial, symbol);
        }
        index->version = list->version;
        index->built = true;
    }
    SymbolRecord* found = index->first.Find(serial);
    if (found && found->serial == serial) return found;
    // A number given or changed since the index was made: the list says.
    SymbolRecord* symbol = WalkForSerial(list, serial);
    if (symbol || found) index->built = false;
    return symbol;
}

}  // namespace plexa
