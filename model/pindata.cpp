// The pin data table, pin-data records and node pin-number tables.
#include "model/pindata.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/byteswap.h"
#include "foundation/da.h"
#include "foundation/da_stream.h"
#include "foundation/hash.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/signals.h"
#include "foundation/stream.h"
#include "model/attributes.h"
#include "model/sheetrecord.h"

namespace plexa {

namespace {

// The attributes start right behind the head, so this is also the offset of the run in the
// attribute calls.
constexpr uint32_t kHeadSize = sizeof(PinDataRecord);

// A null or short record reads as an all-zero head (type 0, no attributes, name spec 0), so the
// getters need no test of their own.
PinDataRecord Head(Handle record) {
    PinDataRecord head{};
    if (record && SizeOfHandle(record) >= kHeadSize) std::memcpy(&head, *record, kHeadSize);
    return head;
}

// Does no size check: callers test IsRecord first.
void PutHead(Handle record, const PinDataRecord& head) { std::memcpy(*record, &head, kHeadSize); }

bool IsRecord(Handle record) { return record && SizeOfHandle(record) >= kHeadSize; }

// The attribute count that the record's bytes hold.
int16_t AttributeCount(Handle record) {
    // The stored count is limited to what fits, so a wrong one can't lead past the handle's end: a
    // count of 5 in a 32-byte record gives (32 - 8) / 12 = 2, and a negative count gives 0.
    const int32_t count = Head(record).attributeCount;
    const int32_t room = IsRecord(record) ? int32_t((SizeOfHandle(record) - kHeadSize) / kAttributeSize) : 0;
    return int16_t(std::clamp(count, 0, room));
}

// Table items hold the handle's bytes; copying them out asks no alignment of the item's address.
Handle ItemHandle(const void* item) {
    Handle h;
    std::memcpy(&h, item, sizeof h);
    return h;
}

StringBlock TableBlock(PinDataTable table) {
    return reinterpret_cast<StringBlock>(uintptr_t(DAGetRefCon(table)));
}

bool IsPinTableKind(const DAHeader* h) {
    // Only these bits are compared; other flags may differ. The packed bit is in the mask but not
    // in the wanted kind, so a packed array is refused.
    constexpr uint32_t kKindBits = kDAUnique | kDAPacked | kDASorted | kDALogicalIds | kDANoBodies;
    constexpr uint32_t kKind = kPinDataTableFlags | kDALogicalIds;
    return (h->flags & kKindBits) == kKind && h->itemSize == uint32_t(kPinDataItemSize);
}

// The record of a logical id.
Handle RecordAt(PinDataTable table, int32_t index) {
    Handle h = nullptr;
    DAGet(table, index, &h);
    return h;
}

// Puts the logical order right after keys changed (moved strings, a table from a machine of the
// other byte order): the physical ids, which components hold, stay as they are.
void SortTable(PinDataTable table) {
    DAHeader* h = *table;
    if (!(h->flags & kDALogicalIds) || !h->map || h->count < 2) return;
    // The map lists physical ids in logical order. It is copied because the loop at the end
    // overwrites it while still needing the old values.
    std::vector<int32_t> order(reinterpret_cast<int32_t*>(*h->map),
                               reinterpret_cast<int32_t*>(*h->map) + h->count);
    std::vector<Handle> records(order.size());
    for (size_t i = 0; i < order.size(); ++i) DAPhysicalGet(table, order[i], &records[i]);
    // Positions are sorted instead of the ids, so that records[] and order[] stay in step. With
    // order {5, 2, 7} and sorted positions {1, 2, 0} the map becomes {2, 7, 5}.
    std::vector<size_t> by(order.size());
    for (size_t i = 0; i < by.size(); ++i) by[i] = i;
    std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) {
        return PinDataCompareProc(&records[a], &records[b]) < 0;
    });
    int32_t* map = reinterpret_cast<int32_t*>(*(*table)->map);
    for (size_t i = 0; i < by.size(); ++i) map[i] = order[by[i]];
}

// Node pin-number tables.
int32_t EntryCount(Handle numbers) {
    const uint32_t size = numbers ? SizeOfHandle(numbers) : 0;
    if (size < kNodePinNumbersHead) return 0;
    uint16_t count;
    std::memcpy(&count, *numbers, sizeof count);
    // The smaller of the stored count and the whole entries present: 60 bytes with a stored count
    // of 5 give (60 - 4) / 24 = 2.
    return int32_t(std::min<uint32_t>(count, (size - kNodePinNumbersHead) / sizeof(NodePinNumberEntry)));
}

// Entry 2 starts at 4 + 2 * 24 = 52. With the entry count as index this is the place where a new
// entry is appended.
uint32_t EntryAt(int32_t index) { return kNodePinNumbersHead + uint32_t(index) * sizeof(NodePinNumberEntry); }

NodePinNumberEntry LoadEntry(Handle numbers, int32_t index) {
    NodePinNumberEntry e;
    std::memcpy(&e, *numbers + EntryAt(index), sizeof e);
    return e;
}

void StoreEntry(Handle numbers, int32_t index, const NodePinNumberEntry& e) {
    std::memcpy(*numbers + EntryAt(index), &e, sizeof e);
}

void StoreEntryCount(Handle numbers, int32_t count) {
    const uint16_t n = uint16_t(count);
    std::memcpy(*numbers, &n, sizeof n);
}

// Key 0 stands for the editor's section, so these editor calls can't name a section whose own key
// is 0 unless it is the current one.
uint64_t EditorKey(const NodePinEditor* editor, uint64_t key) { return key ? key : editor->section; }
int32_t EditorPinSet(const NodePinEditor* editor, int32_t pinSet) {
    return pinSet < 0 ? editor->pinSet : pinSet;
}

const char* const kPinTypeNames[kPinTypeCount] = {
    "Unspecified",    "Input",        "Output",  "Bidirectional", "Open Collector",
    "Open Emitter",   "Hi Impedance", "Passive", "Power"};

}  // namespace

// ---- Records ----

Handle CreateNewPinData() { return AllocHandleClear(gGenPool, kHeadSize); }

void DestroyPinData(Handle record) {
    if (record) MemFree(record);
}

uint8_t CalcPinDataHash(Handle record) {
    if (!IsRecord(record)) return 0;
    // Hashes from the name to the handle's end. The first four bytes stay out: the hash can't
    // cover itself, and a change of type or count alone leaves it as it is. Spare bytes at the end
    // would count, which is why ReadPinData trims them.
    const uint8_t hash = uint8_t(HashMem(kPinDataHashSeed, *record + 4, SizeOfHandle(record) - 4));
    (*record)[0] = char(hash);
    return hash;
}

void SetPinDataName(Handle record, StringBlock block, const char* name) {
    if (!IsRecord(record)) return;
    PinDataRecord head = Head(record);
    // A null name is stored as the empty string. The hash covers the name's spec, not its
    // characters, so equal names match only when their specs in the block are equal.
    head.name = OverlayStringBlock(block, name ? name : "", -1, nullptr);
    PutHead(record, head);
    CalcPinDataHash(record);
}

void GetPinDataName(Handle record, StringBlock block, char* name) {
    ExtractStringSpec(Head(record).name, block, name, kPinTextSize);
}

void GetIndexedPinDataName(PinDataTable table, int32_t id, StringBlock block, char* name) {
    GetPinDataName(GetIndexedPinData(table, id), block, name);
}

void SetPinDataType(Handle record, uint8_t type, bool whole) {
    if (!IsRecord(record)) return;
    uint8_t& byte = reinterpret_cast<uint8_t*>(*record)[1];
    // Without whole, byte 0x43 and type 5 give 0x40 | 5 = 0x45, so the bus flag survives. No
    // rehash is needed, as the type lies outside the hashed bytes.
    byte = whole ? type : uint8_t((byte & ~kPinTypeMask) | (type & kPinTypeMask));
}

uint8_t GetPinDataType(Handle record, bool whole) {
    const uint8_t type = Head(record).type;
    return whole ? type : uint8_t(type & kPinTypeMask);
}

void ValidatePinDataType(Handle record, bool bus) {
    if (!IsRecord(record)) return;
    uint8_t type = GetPinDataType(record, false);
    // A bus pin of type 2 becomes 0x42, one of type 5 becomes 0x40. Without bus the type goes back
    // bare, which clears bits 6 and 7.
    if (bus) type = uint8_t((type < kPinOpenCollector ? type : kPinUnspecified) | kPinBusFlag);
    SetPinDataType(record, type, true);
}

void GetPinTypeString(uint8_t type, char* buffer) {
    // Flags are dropped before the lookup, so 0x43 gives the name of type 3, and the range test
    // keeps values of 9 and up out of the table.
    type &= kPinTypeMask;
    const char* name = type < kPinTypeCount ? kPinTypeNames[type] : "";
    std::memcpy(buffer, name, std::strlen(name) + 1);
}

int16_t GetPinDataAttribute(Handle record, StringBlock block, const char* name, char* value) {
    return GetAttributeValue(block, record, kHeadSize, AttributeCount(record), name, value, nullptr,
                             kPinTextSize);
}

int16_t SetPinDataAttribute(Handle record, StringBlock block, const char* name, const char* value) {
    if (!IsRecord(record)) return kAttributeAbsent;
    // The limited count goes in and the updated one comes back through the pointer. Storing it
    // below also replaces a stored count that the bytes didn't hold.
    int16_t count = AttributeCount(record);
    const int16_t result = SetAttributeValue(block, record, kHeadSize, &count, name, value, nullptr);
    // The head is read after the attribute call, so that writing it back doesn't restore bytes
    // from before the change.
    PinDataRecord head = Head(record);
    head.attributeCount = count;
    PutHead(record, head);
    CalcPinDataHash(record);
    return result;
}

void GetHiddenPinSignalName(Handle record, StringBlock block, bool useName, char* name) {
    GetPinDataAttribute(record, block, kAttrSignalName, name);
    // Tests the text and not the returned index, so an attribute that is present but empty falls
    // back to the pin name too.
    if (name[0] == 0 && useName) GetPinDataName(record, block, name);
}

void SetHiddenPinSignalName(Handle record, StringBlock block, const char* text) {
    SetPinDataAttribute(record, block, kAttrSignalName, text && *text ? text : nullptr);
}

OSStatus ChangePinDataStringBlock(Handle record, StringBlock from, StringBlock to) {
    if (!IsRecord(record)) return status::kParamErr;
    const int16_t count = AttributeCount(record);
    // The attributes move first; when the name cannot follow them, they are put back.
    std::vector<char> run(*record + kHeadSize, *record + kHeadSize + count * kAttributeSize);
    OSStatus err = ChangeAttributesStringBlock(record, kHeadSize, count, from, to);
    if (err != status::kNoErr) return err;
    PinDataRecord head = Head(record);
    const StringSpec name = TransferStringSpec(head.name, from, to, true);
    // The transfer returns only a spec, so its failure has to be asked for here, before another
    // string is added.
    err = StringBlockAddStatus();
    if (err != status::kNoErr) {
        // Only the attribute bytes need restoring, since the head with its name and hash hasn't
        // been written yet. The test avoids a copy from an empty vector's pointer, which may be
        // null.
        if (!run.empty()) std::memcpy(*record + kHeadSize, run.data(), run.size());
        return err;
    }
    head.name = name;
    PutHead(record, head);
    CalcPinDataHash(record);
    return status::kNoErr;
}

// ---- Table ----

int PinDataCompareProc(const void* a, const void* b) {
    const Handle x = ItemHandle(a), y = ItemHandle(b);
    int32_t lx, ly;
    // The first four bytes (hash, type and count) are compared as one number, which settles most
    // pairs without reading further. It also means that records of different type never compare
    // equal, though the type isn't hashed.
    std::memcpy(&lx, *x, 4);
    std::memcpy(&ly, *y, 4);
    if (lx != ly) return lx < ly ? -1 : 1;
    // Past this point the first words are equal, so both stored counts are too. The length is the
    // name plus the attributes, 4 + 2 * 12 = 28 bytes for two of them, cut to what both handles
    // hold.
    const uint32_t bytes = uint32_t(std::max<int32_t>(AttributeCount(x), 0)) * kAttributeSize + 4;
    const uint32_t n = std::min({bytes, SizeOfHandle(x) - 4, SizeOfHandle(y) - 4});
    const int c = std::memcmp(*x + 4, *y + 4, n);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void PinDataFreeProc(DAHeader**, int32_t, DALoopRecord* loop) {
    if (!loop->address) return;
    Handle h = ItemHandle(loop->address);
    if (h) MemFree(h);
    // Clearing the item leaves no handle to freed memory in the array.
    std::memset(loop->address, 0, sizeof h);
}

PinDataTable CreatePinDataTable(StringBlock block) {
    PinDataTable table = DACreate(gGenPool, kPinDataItemSize, 0, kPinDataTableFlags);
    if (table) SetupPinDataTable(table, block);
    return table;
}

void SetupPinDataTable(PinDataTable table, StringBlock block) {
    if (!table) return;
    // The procedures and the block are addresses in this process, so a table from a file must get
    // them anew before use. SortTable calls the compare procedure directly, and on an empty table
    // it does nothing.
    DASetFreeProc(table, PinDataFreeProc);
    DASetCompareProc(table, PinDataCompareProc);
    DASetRefCon(table, uint64_t(uintptr_t(block)));
    SortTable(table);
}

void DestroyPinDataTable(PinDataTable table) {
    if (!table) return;
    // The records go before the array, since their handles are reached through its items.
    for (int32_t i = 0; i < DACount(table); ++i) {
        if (Handle h = RecordAt(table, i)) MemFree(h);
    }
    DADispose(table);
}

int32_t AddPinDataToTable(PinDataTable table, Handle record) {
    if (!table || !IsRecord(record)) return -1;
    // The search compares the hash first, so a stale one would miss an identical record and store
    // it twice.
    CalcPinDataHash(record);
    const int32_t found = DASearch(table, -1, &record, 0);
    int32_t id;
    if (!(uint32_t(found) & kDANotFound)) {
        id = found;
    } else {
        // The copy comes from the table's own pool and belongs to the table; the caller still has
        // to free its record.
        Handle copy = CloneHandle((*table)->pool, record);
        if (!copy) return -1;
        // A failed search returns the insertion place with the not-found bit set. Clearing the bit
        // gives the hint: the bit plus 3 means insert at 3.
        DASetInsertHint(int32_t(uint32_t(found) & ~kDANotFound));
        id = DAAdd(table, &copy);
        if (id < 0) {
            MemFree(copy);
            return -1;
        }
    }
    // Search and add give a logical id, which a later insertion may shift. Components need the
    // physical one.
    DAGetPhysicalId(table, &id);
    return id;
}

Handle GetIndexedPinData(PinDataTable table, int32_t id) {
    Handle h = nullptr;
    // Negative ids give null, so the -1 of a failed AddPinDataToTable can be passed in. The record
    // returned is still the table's and may be shared by several components; to edit one, take
    // GetPinDataCopy and add the result.
    if (table && id >= 0) DAPhysicalGet(table, id, &h);
    return h;
}

Handle GetPinDataCopy(PinDataTable table, int32_t id) {
    Handle h = GetIndexedPinData(table, id);
    return h ? CloneHandle(gGenPool, h) : nullptr;
}

OSStatus ChangePinTableStringBlock(PinDataTable table, StringBlock block) {
    if (!table) return status::kParamErr;
    const StringBlock from = TableBlock(table);
    // Every record is moved in a copy first, so that a failure leaves the table as it was.
    const int32_t count = DACount(table);
    std::vector<Handle> moved;
    OSStatus err = status::kNoErr;
    for (int32_t i = 0; i < count && err == status::kNoErr; ++i) {
        Handle copy = CloneHandle(gGenPool, RecordAt(table, i));
        if (!copy) {
            err = status::kOutOfMemory;
            break;
        }
        // The copy is listed before its strings are moved, so the cleanup at the end frees it even
        // when the move fails.
        moved.push_back(copy);
        err = ChangePinDataStringBlock(copy, from, block);
    }
    if (err == status::kNoErr) {
        for (int32_t i = 0; i < count; ++i) {
            Handle h = RecordAt(table, i);
            // The bytes go back into the existing handles, which keeps handles and physical ids
            // valid. moved[i] matches index i only because the table isn't sorted until after this
            // loop.
            std::memcpy(*h, *moved[size_t(i)], SizeOfHandle(h));
        }
        DASetRefCon(table, uint64_t(uintptr_t(block)));
        // New specs mean new hashes and so a new order; searches would miss records without this.
        SortTable(table);
    }
    for (Handle h : moved) MemFree(h);
    return err;
}

// ---- Stored form ----

OSStatus WritePinData(StreamRecord* stream, Handle record) { return StreamWriteHandle(stream, record); }

OSStatus ReadPinData(StreamRecord* stream, MemPool pool, Handle* record) {
    *record = nullptr;
    Handle h = nullptr;
    const OSStatus err = StreamReadHandle(stream, pool, &h);
    // No error with a null handle means that the stream held no record; the caller must test for
    // it, as ReadPinTableLoopProc does.
    if (err != status::kNoErr || !h) return err;
    const bool swap = stream->flags & kStreamSwapOnRead;
    const uint32_t size = SizeOfHandle(h);
    // The head has to be swapped before its count is read, and only when all 8 bytes are there.
    if (size >= kHeadSize && swap) ByteSwapTemplate(*h, kPinDataHeadTemplate);
    const int32_t count = Head(h).attributeCount;
    // A count of 2 needs 8 + 2 * 12 = 32 bytes: a handle of 40 is trimmed to 32, one of 30 is
    // refused. The largest 16-bit count gives less than 400000, so the sum can't overflow.
    const uint32_t exact = kHeadSize + uint32_t(std::max(count, 0)) * kAttributeSize;
    if (size < kHeadSize || count < 0 || exact > size) {
        MemFree(h);
        return status::kParamErr;
    }
    if (exact < size && !ResizeHandle(h, exact)) {
        MemFree(h);
        return status::kOutOfMemory;
    }
    // Safe to swap only now that the count is known to fit in the handle. The hash follows,
    // because it depends on the swapped bytes.
    if (swap) ByteSwapAttributes(h, kHeadSize, count);
    CalcPinDataHash(h);
    *record = h;
    return status::kNoErr;
}

void WritePinTableLoopProc(DAHeader**, int32_t, DALoopRecord* loop) {
    // A loop procedure returns nothing, so the status is passed on through Signal.
    Signal(WritePinData(DALoopStream(loop), ItemHandle(loop->address)));
}

void ReadPinTableLoopProc(DAHeader** array, int32_t id, DALoopRecord* loop) {
    // Items of another kind may hold bytes read from the file: touch none of them.
    if (!IsPinTableKind(*array)) FailureSignal(status::kParamErr);
    // The items' own bytes aren't stored, so they mean nothing yet. Zeroing all of them on the
    // first call lets the failure path tell records already read from items not reached.
    if (id == 0) {
        for (int32_t i = 0; i < DACount(array); ++i) std::memset(DAGetAddress(array, i, false), 0, kPinDataItemSize);
    }
    Handle record = nullptr;
    OSStatus err = ReadPinData(DALoopStream(loop), (*array)->pool, &record);
    // A stored null record is valid for ReadPinData but not here: every item of a table must have
    // a record, as the compare procedure reads through it.
    if (err == status::kNoErr && !record) err = status::kParamErr;
    if (err != status::kNoErr) {
        // Frees what earlier calls read. The record of this call isn't in the array yet, and
        // ReadPinData leaves nothing behind when it fails.
        for (int32_t i = 0; i < DACount(array); ++i) {
            char* item = DAGetAddress(array, i, false);
            if (Handle h = ItemHandle(item)) MemFree(h);
            std::memset(item, 0, kPinDataItemSize);
        }
        FailureSignal(err);
    }
    std::memcpy(DAGetAddress(array, id, false), &record, sizeof record);
}

OSStatus WritePinDataTable(StreamRecord* stream, PinDataTable table) {
    if (!table) return status::kParamErr;
    // The reference value is the block's address: it means nothing in a file, so 0 is stored.
    const uint64_t block = DAGetRefCon(table);
    DASetRefCon(table, 0);
    const OSStatus err = DAWrite(table, stream, WritePinTableLoopProc);
    // The block is put back before the status is returned, so a failed write leaves the table
    // usable too.
    DASetRefCon(table, block);
    return err;
}

OSStatus ReadPinDataTable(StreamRecord* stream, MemPool pool, StringBlock block, PinDataTable* table) {
    *table = nullptr;
    PinDataTable read = nullptr;
    const OSStatus err = DAReadEx(pool, &read, kPinDataItemSize, stream, ReadPinTableLoopProc);
    if (err != status::kNoErr) return err;
    // The item procedure makes the same check, but it isn't called for an array without items. The
    // kind must be settled before SetupPinDataTable, whose sort treats the items as record
    // handles.
    if (!IsPinTableKind(*read)) {
        DADispose(read);  // an empty array: the item procedure read nothing into it
        return status::kParamErr;
    }
    SetupPinDataTable(read, block);
    *table = read;
    return status::kNoErr;
}

// ---- Node pin numbers ----

int32_t FindNodePinNumbersSection(Handle numbers, uint64_t key) {
    // A missing table counts as zero entries and ends in -1. The first match is enough, because
    // SetNodesPinNumberSet appends a key only when it isn't found.
    const int32_t count = EntryCount(numbers);
    for (int32_t i = 0; i < count; ++i) {
        if (LoadEntry(numbers, i).section == key) return i;
    }
    return -1;
}

int32_t GetNodesPinNumberSet(Handle numbers, uint64_t key, StringSpec specs[4]) {
    const int32_t index = FindNodePinNumbersSection(numbers, key);
    if (index < 0) {
        // The zeros let SetNodesPinNumber fill in one set and store the result without asking
        // whether the entry existed.
        std::fill(specs, specs + kPinSetCount, 0);
        return -1;
    }
    const NodePinNumberEntry e = LoadEntry(numbers, index);
    std::copy(e.numbers, e.numbers + kPinSetCount, specs);
    // Entry 2 gives 6. Divide by 3 before using the result as an entry index.
    return index * 3;
}

void ChangePinNumberSetStringBlock(StringSpec specs[4], StringBlock from, StringBlock to) {
    for (int32_t i = 0; i < kPinSetCount; ++i) specs[i] = TransferStringSpec(specs[i], from, to, true);
}

bool SetNodesPinNumberSet(Handle* numbers, uint64_t key, const StringSpec specs[4], StringBlock from,
                          StringBlock to) {
    // Works on a copy, so moving the numbers to another block leaves the caller's specs alone.
    NodePinNumberEntry e{key, {specs[0], specs[1], specs[2], specs[3]}};
    if (from != to) ChangePinNumberSetStringBlock(e.numbers, from, to);
    if (!*numbers) {
        *numbers = AllocHandleClear(gGenPool, kNodePinNumbersHead);
        if (!*numbers) return false;
    }
    Handle table = *numbers;
    // A handle too short for the entry count is brought to the head's size first, so the count can
    // be written later.
    if (SizeOfHandle(table) < kNodePinNumbersHead && !SetHandleContent(table, nullptr, kNodePinNumbersHead))
        return false;
    const int32_t index = FindNodePinNumbersSection(table, key);
    if (index >= 0) {
        // Replacing happens in place and needs no memory.
        StoreEntry(table, index, e);
        return true;
    }
    const int32_t count = EntryCount(table);
    // The count is stored in 16 bits, so a table with 65535 entries is full and gives false as
    // well. The count is raised only after the insertion has worked, so a failure leaves the old
    // table readable.
    if (count >= 0xFFFF || !InsertInHandle(table, int32_t(EntryAt(count)), &e, sizeof e)) return false;
    StoreEntryCount(table, count + 1);
    return true;
}

StringSpec GetNodesPinNumber(const NodePinEditor* editor, Handle numbers, uint64_t key, int32_t pinSet,
                             char* number) {
    StringSpec specs[kPinSetCount];
    GetNodesPinNumberSet(numbers, EditorKey(editor, key), specs);
    pinSet = EditorPinSet(editor, pinSet);
    // A pin set of 4 or more gives spec 0 instead of a read past the array. The text is optional:
    // with a null number only the spec is returned.
    const StringSpec spec = pinSet >= 0 && pinSet < kPinSetCount ? specs[pinSet] : 0;
    if (number) ExtractStringSpec(spec, editor->block, number, kPinTextSize);
    return spec;
}

void SetNodesPinNumber(const NodePinEditor* editor, Handle* numbers, uint64_t key, int32_t pinSet,
                       const char* text) {
    key = EditorKey(editor, key);
    pinSet = EditorPinSet(editor, pinSet);
    if (pinSet < 0 || pinSet >= kPinSetCount) return;
    StringSpec specs[kPinSetCount];
    GetNodesPinNumberSet(*numbers, key, specs);
    const bool given = text && *text;
    const StringSpec spec = given ? OverlayStringBlock(editor->block, text, -1, nullptr) : 0;
    // Spec 0 for a text that isn't empty means it couldn't be stored, so the old numbers stay. An
    // empty text uses 0 on purpose, to clear the number.
    if (given && spec == 0) return;
    specs[pinSet] = spec;
    for (int32_t set = 0; given && set < kPinSetCount; ++set) {
        // Say set 1 gets spec 12, the entry holds {7, 0, 9, 0} and sets 0 and 1 are in use. Set 0
        // keeps 7, set 2 is replaced because it isn't used, set 3 because it is empty: {7, 12, 12,
        // 12}. Clearing a number touches the one set only.
        if (set != pinSet && (specs[set] == 0 || !editor->pinSetUsed[set])) specs[set] = spec;
    }
    (void)SetNodesPinNumberSet(numbers, key, specs, editor->block, editor->block);  // out of memory keeps the old numbers
}

void DeleteNodesPinNumber(const NodePinEditor* editor, Handle numbers, uint64_t key) {
    const int32_t index = FindNodePinNumbersSection(numbers, EditorKey(editor, key));
    if (index < 0) return;
    // The count is read before the deletion, because EntryCount is limited by the handle's size.
    // With three entries it would already give 2 afterwards, and subtracting 1 would lose an
    // entry. Later entries move up by one index.
    const int32_t count = EntryCount(numbers);
    if (DeleteFromHandle(numbers, int32_t(EntryAt(index)), sizeof(NodePinNumberEntry)))
        StoreEntryCount(numbers, count - 1);
}

void CopyNodePinSet(const NodePinEditor*, Handle numbers, int32_t from, int32_t to) {
    if (from == to || from < 0 || from >= kPinSetCount || to < 0 || to >= kPinSetCount) return;
    for (int32_t i = 0; i < EntryCount(numbers); ++i) {
        NodePinNumberEntry e = LoadEntry(numbers, i);
        // Only the spec is copied, so both sets refer to the same string. A spec of 0 is copied
        // too and clears the target's number.
        e.numbers[to] = e.numbers[from];
        StoreEntry(numbers, i, e);
    }
}

void GetNodesPinName(Handle pinData, const NodePinEditor* editor, char* name) {
    GetPinDataName(pinData, editor->block, name);
}

void SetNodesPinName(Handle pinData, const NodePinEditor* editor, const char* name) {
    // The record is rehashed as part of this call, and the name goes into the same block as the
    // editor's pin numbers.
    SetPinDataName(pinData, editor->block, name);
}

}  // namespace plexa
