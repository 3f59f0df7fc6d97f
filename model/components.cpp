// Components: layout, accessors, life cycle, strings, pin tables, designators and the stored form
// of a list; see components.h.
#include "model/components.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/bitarray.h"
#include "foundation/byteswap.h"
#include "foundation/da.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "model/pindata.h"
#include "model/sheetrecord.h"
#include "model/symbolrecord.h"
#include "model/waitcursor.h"

namespace plexa {

namespace {

// Keeps each component in one allocated block, with a fixed head followed by arrays of symbols,
// sections, packages, hidden pin tables and name specs. The places of the arrays are computed from
// the counts in the head, so the counts must be set before an array is touched and must not change
// afterwards. Pin ids, sections and hidden pin tables are separate blocks that the component owns,
// and their sizes tell how many entries they hold. Strings are specs into a string block that the
// caller supplies. A component is built with empty slots, filled through the setters, then added
// to a list, which keeps it or replaces it with an identical one; lists can also be written to a
// stream and read back.
constexpr size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }
// The mark has all bits set, so it reads the same in either byte order and can be tested before
// any swapping.
constexpr uint32_t kEndMark = 0xFFFFFFFFu;
constexpr uint32_t kStoredHeadSize = 12;
// A letter is a field size and the digit after it a repeat count: four bytes, two words and one
// long make the 12 bytes of the stored head.
constexpr const char* kStoredHeadTemplate = "B4W2L";
constexpr const char* kPackageTemplate = "L2B2";
constexpr const char* kSectionHeadTemplate = "W2L";
// Longer tables are left in the order they came in, as the insertion sort extracts two texts for
// each comparison.
constexpr int32_t kHiddenSortLimit = 32;
constexpr int32_t kHiddenSortKeySize = 32;

size_t SymbolsAt() { return sizeof(ComponentRecord); }
size_t SectionsAt(const ComponentRecord* c) { return SymbolsAt() + c->symbolCount * sizeof(CompSymbolEntry); }
size_t PackagesAt(const ComponentRecord* c) { return SectionsAt(c) + c->sectionCount * sizeof(ComponentSection*); }
// Packages take 10 bytes each, so the pointers after them would be misaligned: three packages take
// 30 bytes and Align8(30) is 32.
size_t HiddenAt(const ComponentRecord* c) { return Align8(PackagesAt(c) + c->packageCount * kCompPackageSize); }
size_t NamesAt(const ComponentRecord* c) { return HiddenAt(c) + c->pinSetCount * sizeof(CompHiddenPin*); }
size_t TotalSize(const ComponentRecord* c) {
    // Names come last because they need only 4-byte alignment, and a negative count adds nothing.
    return NamesAt(c) + size_t(c->nameCount > 0 ? c->nameCount : 0) * sizeof(StringSpec);
}

char* Base(ComponentRecord* c) { return reinterpret_cast<char*>(c); }

void Clear(char* text) {
    if (text) text[0] = 0;
}

StringSpec Extract(StringSpec spec, StringBlock block, char* out) {
    // A null buffer skips the text, so a getter can be called for the spec alone, even without a
    // string block.
    if (out) ExtractStringSpec(spec, block, out, kCompTextSize);
    return spec;
}

bool SameText(const char* a, const char* b) { return StrCINCmp(a, b, kCompTextSize) == 0; }

// The first of `count` texts (each copied out by `get`) that equals the wanted one without case.
template <class Get>
int32_t IndexOfText(int32_t count, const char* wanted, Get&& get) {
    if (!wanted) return -1;
    char text[kCompTextSize];
    for (int32_t i = 0; i < count; ++i) {
        // A getter may return false to skip an entry that does not exist; otherwise its empty text
        // would match an empty wanted text.
        if (get(i, text) && SameText(text, wanted)) return i;
    }
    return -1;
}

// The parts one after another into a buffer of kCompTextSize bytes, cut to fit.
void Join(char* out, std::initializer_list<const char*> parts) {
    // The parts are gathered in a separate string first, so one of them may be the output buffer
    // itself.
    std::string joined;
    for (const char* part : parts) joined += part;
    StrNCpy(out, kCompTextSize, joined.c_str(), kCompTextSize - 1);
}

// The pin numbers start right behind the section's head, one pin set after another.
StringSpec* SectionNumbers(ComponentSection* section) { return reinterpret_cast<StringSpec*>(section + 1); }
const StringSpec* SectionNumbers(const ComponentSection* section) {
    return reinterpret_cast<const StringSpec*>(section + 1);
}

// The u32 slot of a pin's id, or none.
uint32_t* PinIdSlot(ComponentRecord* c, int32_t pinSet, uint16_t symbol, int32_t pin) {
    if (!c || pin < 0) return nullptr;
    // For hidden pins the pin set picks the table and no symbol is involved. For a symbol's pins
    // the pin set is ignored, since all sets share the same ids.
    if (symbol == kCompHiddenPins) {
        if (pinSet < 0 || pinSet >= c->pinSetCount) return nullptr;
        CompHiddenPin* table = CompHiddenPins(c)[pinSet];
        // The number of entries comes from the size of the block, so pins past its end get no
        // slot.
        if (!table || uint32_t(pin) >= SizeOfPtr(table) / sizeof(CompHiddenPin)) return nullptr;
        return &table[pin].pinDataId;
    }
    if (symbol >= c->symbolCount) return nullptr;
    uint32_t* ids = CompSymbols(c)[symbol].pinDataIds;
    if (!ids || uint32_t(pin) >= SizeOfPtr(ids) / sizeof(uint32_t)) return nullptr;
    return &ids[pin];
}

CompPackage* Package(ComponentRecord* c, int32_t package) {
    if (!c || package < 0 || package >= c->packageCount) return nullptr;
    return &CompPackages(c)[package];
}

// Every string spec slot of a component, in the order its strings move. Package entries are 10
// bytes long, so a slot may lie on any 2-byte boundary: it is read and written with memcpy.
template <class F>
void ForEachSpecSlot(ComponentRecord* c, F&& f) {
    for (int32_t i = 0; i < c->nameCount; ++i) f(&CompNames(c)[i]);
    for (int32_t i = 0; i < c->packageCount; ++i) {
        f(reinterpret_cast<char*>(&CompPackages(c)[i]) + offsetof(CompPackage, name));
        f(reinterpret_cast<char*>(&CompPackages(c)[i]) + offsetof(CompPackage, footprint));
    }
    for (int32_t i = 0; i < c->sectionCount; ++i) {
        ComponentSection* s = CompSections(c)[i];
        if (!s) continue;
        f(&s->suffix);
        // The count comes from the section's own block, not from the component's pin set count, so
        // the walk stays within what was allocated.
        const int32_t numbers = CompSectionPinSets(s) * s->pinCount;
        for (int32_t k = 0; k < numbers; ++k) f(&SectionNumbers(s)[k]);
    }
    for (int32_t i = 0; i < c->pinSetCount; ++i) {
        CompHiddenPin* table = CompHiddenPins(c)[i];
        const uint32_t count = table ? SizeOfPtr(table) / sizeof(CompHiddenPin) : 0;
        for (uint32_t k = 0; k < count; ++k) f(&table[k].number);
    }
    // The prefix is a slot of the head and moves with the other strings.
    f(&c->refPrefix);
}

// Every pin-data id slot of a symbol's pins, or with -1 of every pin set's hidden pins.
template <class F>
void ForEachPinIdSlot(ComponentRecord* c, int32_t symbol, F&& f) {
    if (symbol < 0) {
        for (int32_t set = 0; set < c->pinSetCount; ++set)
            for (int32_t pin = 0; pin < CountCompSymbolPins(c, set, kCompHiddenPins); ++pin)
                f(PinIdSlot(c, set, kCompHiddenPins, pin));
        return;
    }
    for (int32_t pin = 0; pin < CountCompSymbolPins(c, 0, uint16_t(symbol)); ++pin)
        f(PinIdSlot(c, 0, uint16_t(symbol), pin));
}

StringBlock TableBlock(PinDataTable table) {
    // A pin table carries its string block in its reference value, so callers pass only the table.
    return table ? reinterpret_cast<StringBlock>(uintptr_t(DAGetRefCon(table))) : nullptr;
}

// Whether two blocks are one, or hold the same used bytes.
bool SameStrings(StringBlock a, StringBlock b) {
    if (a == b) return true;
    if (!a || !b) return false;
    const auto* ha = reinterpret_cast<const StringBlockHeader*>(*a);
    const auto* hb = reinterpret_cast<const StringBlockHeader*>(*b);
    // Equal used bytes mean that a spec names the same text in both blocks, so records can be
    // shared without moving strings. The size checks keep the comparison within both handles.
    return ha->used == hb->used && ha->used <= SizeOfHandle(a) && hb->used <= SizeOfHandle(b) &&
           std::memcmp(*a, *b, ha->used) == 0;
}

// New ids of the pins of the symbols, interned into `to`; the slots and their ids are collected so
// that nothing is stored before every record was interned.
OSStatus TransferPins(ComponentRecord* c, const std::vector<int32_t>& symbols, PinDataTable from,
                      PinDataTable to, bool store) {
    if (!c || !from || !to) return status::kParamErr;
    const StringBlock fromBlock = TableBlock(from), toBlock = TableBlock(to);
    const bool same = SameStrings(fromBlock, toBlock);
    std::vector<std::pair<uint32_t*, uint32_t>> changes;
    OSStatus err = status::kNoErr;
    for (int32_t symbol : symbols) {
        ForEachPinIdSlot(c, symbol, [&](uint32_t* slot) {
            if (err || !slot) return;
            // An id that names no record is left as it is and is no error.
            Handle record = GetIndexedPinData(from, int32_t(*slot));
            if (!record) return;
            int32_t id = -1;
            if (same) {
                // With equal strings the record's specs are already valid for the target table, so
                // neither a copy nor a string transfer is needed.
                id = AddPinDataToTable(to, record);
            } else {
                Handle copy = CloneHandle(gGenPool, record);
                if (!copy) {
                    err = status::kOutOfMemory;
                    return;
                }
                // The strings are moved on a clone, so the source table's record keeps its specs.
                // The clone is destroyed whether or not the move succeeded.
                err = ChangePinDataStringBlock(copy, fromBlock, toBlock);
                if (!err) id = AddPinDataToTable(to, copy);
                DestroyPinData(copy);
                if (err) return;
            }
            if (id < 0) err = status::kOutOfMemory;
            else changes.emplace_back(slot, uint32_t(id));
        });
    }
    // An error leaves every slot of the component untouched, though records added to the target
    // table before it stay there.
    if (err) return err;
    // Without store the records are still added to the target table, but the component goes on
    // using its old ids.
    if (store)
        for (auto& [slot, id] : changes) *slot = id;
    return status::kNoErr;
}

int CompareHiddenNumbers(const CompHiddenPin& a, const CompHiddenPin& b, StringBlock block) {
    // Keys hold at most 32 bytes including the terminator, so longer pin numbers are compared by
    // their beginnings only.
    char x[kHiddenSortKeySize], y[kHiddenSortKeySize];
    ExtractStringSpec(a.number, block, x, sizeof x);
    ExtractStringSpec(b.number, block, y, sizeof y);
    return StrCmpAlphaNumeric(x, y, false);
}

// ---- Reading ----

int32_t Left(StreamRecord* stream) { return std::max(GetStreamEnd(stream) - GetStreamPosition(stream), 0); }

OSStatus ReadBytes(StreamRecord* stream, void* bytes, uint32_t count) {
    if (count == 0) return status::kNoErr;
    int32_t n = int32_t(count);
    return StreamRead(stream, bytes, &n);
}

// A block of `bytes` bytes read into a new pointer (null for 0), its u32 fields swapped.
OSStatus ReadLongBlock(StreamRecord* stream, uint32_t bytes, Ptr* block) {
    *block = nullptr;
    if (bytes == 0) return status::kNoErr;
    // The size is checked against the stream before allocating, so a damaged length cannot ask for
    // memory that the stream could not fill.
    if (int64_t(bytes) > Left(stream)) return status::kEndOfFile;
    Ptr p = AllocPtr(gGenPool, bytes);
    if (!p) return status::kOutOfMemory;
    if (OSStatus err = ReadBytes(stream, p, bytes)) {
        MemFreePtr(p);
        return err;
    }
    // The swap takes a byte count, so the block's length must be a multiple of 4; callers check
    // that first.
    if (stream->flags & kStreamSwapOnRead) ByteSwapLongArray(p, bytes);
    *block = p;
    return status::kNoErr;
}

// One component after its first six bytes (`head`); *component is null on failure.
OSStatus ReadComponent(StreamRecord* stream, uint8_t head[kStoredHeadSize], StringBlock block,
                       ComponentRecord** component) {
    *component = nullptr;
    const bool swap = stream->flags & kStreamSwapOnRead;
    // ReadComps has read the first six bytes to look for the end mark, and the remaining six
    // complete the head.
    if (OSStatus err = ReadBytes(stream, head + 6, kStoredHeadSize - 6)) return err;
    if (swap) ByteSwapTemplate(head, kStoredHeadTemplate);
    ComponentRecord counts{};
    // This temporary record only gives the stored bytes their field names; the counts are needed
    // before the real record can be sized.
    std::memcpy(&counts.symbolCount, head, kStoredHeadSize);
    if (counts.nameCount < 0) return status::kParamErr;
    // The least the counts need of the stream, checked before the record is allocated.
    const int64_t least = int64_t(counts.nameCount) * 4 + counts.packageCount * int64_t(kCompPackageSize) +
                          counts.symbolCount * 10 + counts.sectionCount * 8 + counts.pinSetCount * 2;
    // The sizes are the fixed parts of each entry: one name, package, symbol, section and pin set
    // need at least 4 + 10 + 10 + 8 + 2 = 34 bytes.
    if (least > Left(stream)) return status::kEndOfFile;
    ComponentRecord* c = CreateComponent(counts.packageCount, counts.pinSetCount, counts.symbolCount,
                                         counts.sectionCount, counts.nameCount);
    if (!c) return status::kOutOfMemory;
    // CreateComponent sets only the counts, so the head is copied again to bring in its other
    // stored fields, the prefix among them.
    std::memcpy(&c->symbolCount, head, kStoredHeadSize);
    OSStatus err = status::kNoErr;
    for (int32_t i = 0; !err && i < c->nameCount; ++i) err = StreamReadLong(stream, &CompNames(c)[i]);
    for (int32_t i = 0; !err && i < c->packageCount; ++i) {
        uint8_t bytes[kCompPackageSize];
        err = ReadBytes(stream, bytes, kCompPackageSize);
        // A package is swapped as two longs, then two single bytes that need no swap.
        if (!err && swap) ByteSwapTemplate(bytes, kPackageTemplate);
        if (!err) std::memcpy(&CompPackages(c)[i], bytes, kCompPackageSize);
    }
    for (int32_t i = 0; !err && i < c->symbolCount; ++i) {
        uint32_t first = 0, second = 0;
        uint16_t bytes = 0;
        err = StreamReadLong(stream, &first);
        if (!err) err = StreamReadLong(stream, &second);
        if (!err) err = StreamReadWord(stream, &bytes);
        // Ids are longs, so a length that is not a multiple of 4 means damaged data.
        if (!err && bytes % 4) err = status::kParamErr;
        Ptr ids = nullptr;
        if (!err) err = ReadLongBlock(stream, bytes, &ids);
        // The entry is stored even after an error; ids is null then, so FreeComponent below has
        // nothing wrong to free.
        CompSymbols(c)[i] = {int32_t(first), int32_t(second), reinterpret_cast<uint32_t*>(ids)};
    }
    for (int32_t i = 0; !err && i < c->sectionCount; ++i) {
        ComponentSection head8{};
        err = ReadBytes(stream, &head8, sizeof head8);
        if (err) break;
        if (swap) ByteSwapTemplate(&head8, kSectionHeadTemplate);
        // The product is taken in 64 bits, and 4 pin sets of 100 pins need 4 * 100 * 4 = 1600
        // bytes. It is checked against the stream before the section is allocated.
        const int64_t bytes = int64_t(c->pinSetCount) * head8.pinCount * 4;
        if (bytes > Left(stream)) {
            err = status::kEndOfFile;
            break;
        }
        ComponentSection* s = CreateCompSection(c->pinSetCount, head8.pinCount);
        if (!s) {
            err = status::kOutOfMemory;
            break;
        }
        s->symbolIndex = head8.symbolIndex;
        s->suffix = head8.suffix;
        // The component owns the section before its numbers are read, so a failed read frees it
        // with the rest.
        CompSections(c)[i] = s;
        err = ReadBytes(stream, SectionNumbers(s), uint32_t(bytes));
        if (!err && swap) ByteSwapLongArray(SectionNumbers(s), uint32_t(bytes));
    }
    for (int32_t i = 0; !err && i < c->pinSetCount; ++i) {
        uint16_t bytes = 0;
        err = StreamReadWord(stream, &bytes);
        if (!err && bytes % sizeof(CompHiddenPin)) err = status::kParamErr;
        Ptr table = nullptr;
        if (!err) err = ReadLongBlock(stream, bytes, &table);
        CompHiddenPins(c)[i] = reinterpret_cast<CompHiddenPin*>(table);
    }
    if (err) {
        FreeComponent(c);
        return err;
    }
    c->hash = 0;
    // The hash is computed only now, when names, symbols and sections are all in place.
    CalcCompHash(c, block);
    *component = c;
    return status::kNoErr;
}

OSStatus WriteComponent(StreamRecord* stream, ComponentRecord* c) {
    // The stored head begins with these four counts, so four times 255 gives the same first long
    // as the end mark.
    if (c->symbolCount == 255 && c->sectionCount == 255 && c->packageCount == 255 && c->pinSetCount == 255)
        return status::kParamErr;  // it would read as the end mark
    if (OSStatus err = StreamWrite(stream, &c->symbolCount, kStoredHeadSize)) return err;
    for (int32_t i = 0; i < c->nameCount; ++i)
        if (OSStatus err = StreamWriteLong(stream, CompNames(c)[i])) return err;
    if (c->packageCount)
        if (OSStatus err = StreamWrite(stream, CompPackages(c), int32_t(c->packageCount * kCompPackageSize)))
            return err;
    for (int32_t i = 0; i < c->symbolCount; ++i) {
        const CompSymbolEntry& e = CompSymbols(c)[i];
        // The length is rounded down to whole ids, because the reader rejects one that is not a
        // multiple of 4.
        const uint32_t bytes = e.pinDataIds ? SizeOfPtr(e.pinDataIds) / 4 * 4 : 0;
        // The length is stored in a word, so a symbol can have at most 16383 ids, which is 65532
        // bytes.
        if (bytes > 0xFFFF) return status::kParamErr;
        if (OSStatus err = StreamWriteLong(stream, uint32_t(e.mapId))) return err;
        if (OSStatus err = StreamWriteLong(stream, uint32_t(e.secondMapId))) return err;
        if (OSStatus err = StreamWriteWord(stream, uint16_t(bytes))) return err;
        if (bytes)
            if (OSStatus err = StreamWrite(stream, e.pinDataIds, int32_t(bytes))) return err;
    }
    for (int32_t i = 0; i < c->sectionCount; ++i) {
        const ComponentSection* s = CompSections(c)[i];
        // An empty slot is written as a zeroed head without pins, so it comes back as an empty
        // section rather than a missing one.
        const ComponentSection head8 = s ? *s : ComponentSection{};
        if (OSStatus err = StreamWrite(stream, &head8, sizeof head8)) return err;
        for (int32_t set = 0; set < c->pinSetCount; ++set)
            for (int32_t pin = 0; pin < head8.pinCount; ++pin)
                if (OSStatus err = StreamWriteLong(stream, GetCompSectionPinNumber(s, nullptr, set, pin, nullptr)))
                    return err;
    }
    for (int32_t i = 0; i < c->pinSetCount; ++i) {
        const CompHiddenPin* table = CompHiddenPins(c)[i];
        // Only whole entries are written, since the reader takes a length that is not a multiple
        // of the entry size as damage.
        const uint32_t bytes = table ? SizeOfPtr(table) / sizeof(CompHiddenPin) * sizeof(CompHiddenPin) : 0;
        if (bytes > 0xFFFF) return status::kParamErr;
        if (OSStatus err = StreamWriteWord(stream, uint16_t(bytes))) return err;
        if (bytes)
            if (OSStatus err = StreamWrite(stream, table, int32_t(bytes))) return err;
    }
    return status::kNoErr;
}

}  // namespace

// ---- Layout ----

CompSymbolEntry* CompSymbols(ComponentRecord* c) { return reinterpret_cast<CompSymbolEntry*>(Base(c) + SymbolsAt()); }
ComponentSection** CompSections(ComponentRecord* c) {
    return reinterpret_cast<ComponentSection**>(Base(c) + SectionsAt(c));
}
CompPackage* CompPackages(ComponentRecord* c) { return reinterpret_cast<CompPackage*>(Base(c) + PackagesAt(c)); }
CompHiddenPin** CompHiddenPins(ComponentRecord* c) {
    return reinterpret_cast<CompHiddenPin**>(Base(c) + HiddenAt(c));
}
StringSpec* CompNames(ComponentRecord* c) { return reinterpret_cast<StringSpec*>(Base(c) + NamesAt(c)); }

// ---- Names, prefix and packages ----

StringSpec GetCompName(ComponentRecord* c, StringBlock block, int32_t index, char* name) {
    Clear(name);
    if (!c || index < 0 || index >= c->nameCount) return 0;
    return Extract(CompNames(c)[index], block, name);
}

void SetCompName(ComponentRecord* c, StringBlock block, int32_t index, const char* name) {
    if (!c || index < 0 || index >= c->nameCount) return;
    const StringSpec spec = name && *name ? OverlayStringBlock(block, name, -1, nullptr) : 0;
    if (spec == 0 && name && *name) return;  // not stored (the add status says why): kept
    CompNames(c)[index] = spec;
    // Name specs are part of the hash, so it must be computed anew at the next comparison.
    c->hash = 0;
}

int32_t GetCompNameIndex(ComponentRecord* c, StringBlock block, const char* name) {
    return c ? IndexOfText(c->nameCount, name, [&](int32_t i, char* text) {
        GetCompName(c, block, i, text);
        return true;
    })
             : -1;
}

StringSpec GetCompRefPrefix(ComponentRecord* c, StringBlock block, char* prefix) {
    Clear(prefix);
    return c ? Extract(c->refPrefix, block, prefix) : 0;
}

void SetCompRefPrefix(ComponentRecord* c, StringBlock block, const char* prefix) {
    if (!c) return;
    const StringSpec spec = prefix && *prefix ? OverlayStringBlock(block, prefix, -1, nullptr) : 0;
    if (spec == 0 && prefix && *prefix) return;  // not stored (the add status says why): kept
    // The hash is left alone because it does not cover the prefix; EqualComps compares that
    // separately.
    c->refPrefix = spec;
}

StringSpec GetCompPackageName(ComponentRecord* c, StringBlock block, int32_t package, char* name) {
    Clear(name);
    const CompPackage* p = Package(c, package);
    return p ? Extract(p->name, block, name) : 0;
}

StringSpec GetCompPackageFootprint(ComponentRecord* c, StringBlock block, int32_t package, char* footprint) {
    Clear(footprint);
    const CompPackage* p = Package(c, package);
    return p ? Extract(p->footprint, block, footprint) : 0;
}

int32_t FindCompPackageWithName(ComponentRecord* c, StringBlock block, const char* name) {
    // The first package with the name wins, case is ignored, and a null name finds none.
    return c ? IndexOfText(c->packageCount, name, [&](int32_t i, char* text) {
        GetCompPackageName(c, block, i, text);
        return true;
    })
             : -1;
}

int32_t GetPackagePinSet(ComponentRecord* c, int32_t package) {
    const CompPackage* p = Package(c, package);
    // A missing package gives pin set 0, which is also the set used by components without
    // packages.
    return p ? p->pinSet : 0;
}

void GetCompFootprintString(ComponentRecord* c, int32_t package, int32_t nameIndex, StringBlock block, char* out) {
    Clear(out);
    if (!c || !out) return;
    char name[kCompTextSize], footprint[kCompTextSize];
    GetCompName(c, block, nameIndex, name);
    GetCompPackageFootprint(c, block, package, footprint);
    // Without a footprint the package's name takes its place. The name and this text are joined
    // with nothing between them, so 74LS00 and DIP14 become 74LS00DIP14.
    if (!footprint[0]) GetCompPackageName(c, block, package, footprint);
    Join(out, {name, footprint});
}

// ---- Symbols and pins ----

uint32_t* GetCompSymbolPinDataIds(ComponentRecord* c, int32_t symbol) {
    return c && symbol >= 0 && symbol < c->symbolCount ? CompSymbols(c)[symbol].pinDataIds : nullptr;
}

void SetCompSymbolPinDataIds(ComponentRecord* c, int32_t symbol, uint32_t* ids) {
    if (!c || symbol < 0 || symbol >= c->symbolCount) return;
    uint32_t*& slot = CompSymbols(c)[symbol].pinDataIds;
    // The component takes over the new array and frees the old one, except when both are the same
    // block. The size of the new array becomes the symbol's pin count.
    if (slot && slot != ids) MemFreePtr(reinterpret_cast<Ptr>(slot));
    slot = ids;
}

void GetCompSymbolMapIds(ComponentRecord* c, int32_t symbol, int32_t ids[2]) {
    ids[0] = ids[1] = -1;
    if (!c || symbol < 0 || symbol >= c->symbolCount) return;
    ids[0] = CompSymbols(c)[symbol].mapId;
    ids[1] = CompSymbols(c)[symbol].secondMapId;
}

int32_t CountCompSymbolPins(ComponentRecord* c, int32_t pinSet, uint16_t symbol) {
    if (!c) return 0;
    if (symbol == kCompHiddenPins) {
        // A pin set without a table simply has no hidden pins.
        if (pinSet < 0 || pinSet >= c->pinSetCount || !CompHiddenPins(c)[pinSet]) return 0;
        return int32_t(SizeOfPtr(CompHiddenPins(c)[pinSet]) / sizeof(CompHiddenPin));
    }
    if (symbol >= c->symbolCount || !CompSymbols(c)[symbol].pinDataIds) return 0;
    return int32_t(SizeOfPtr(CompSymbols(c)[symbol].pinDataIds) / sizeof(uint32_t));
}

uint32_t GetCompSymbolPinDataId(ComponentRecord* c, int32_t pinSet, uint16_t symbol, int32_t pin) {
    const uint32_t* slot = PinIdSlot(c, pinSet, symbol, pin);
    return slot ? *slot : kCompNoPinData;
}

void SetCompSymbolPinDataId(ComponentRecord* c, int32_t pinSet, uint16_t symbol, int32_t pin, uint32_t id) {
    if (uint32_t* slot = PinIdSlot(c, pinSet, symbol, pin)) *slot = id;
}

StringSpec GetCompHiddenPinInfo(ComponentRecord* c, StringBlock block, int32_t pinSet, int32_t hiddenPin,
                                char* number, uint32_t* pinDataId) {
    Clear(number);
    if (pinDataId) *pinDataId = kCompNoPinData;
    // The slot test covers the component, the pin set and the pin number at once, so the entry can
    // be read directly afterwards.
    if (!PinIdSlot(c, pinSet, kCompHiddenPins, hiddenPin)) return 0;
    const CompHiddenPin pin = CompHiddenPins(c)[pinSet][hiddenPin];
    if (pinDataId) *pinDataId = pin.pinDataId;
    return Extract(pin.number, block, number);
}

int32_t FindCompHiddenPin(ComponentRecord* c, StringBlock block, int32_t pinSet, bool byName, PinDataTable pins,
                          const char* text) {
    if (!c || !text || !*text) return -1;
    const int32_t count = CountCompSymbolPins(c, pinSet, kCompHiddenPins);
    char candidate[kPinTextSize];
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = kCompNoPinData;
        GetCompHiddenPinInfo(c, block, pinSet, i, candidate, &id);
        // For a search by name the pin's name from the table replaces the number in the buffer, so
        // the comparison below serves both searches.
        if (byName) GetIndexedPinDataName(pins, int32_t(id), block, candidate);
        if (SameText(candidate, text)) return i;
    }
    return -1;
}

StringSpec GetCompPinInfo(ComponentRecord* c, StringBlock block, int32_t pinSet, uint16_t section, int32_t pin,
                          char* number, uint32_t* pinDataId) {
    if (section == kCompHiddenPins) return GetCompHiddenPinInfo(c, block, pinSet, pin, number, pinDataId);
    Clear(number);
    if (pinDataId) *pinDataId = kCompNoPinData;
    const ComponentSection* s = GetCompSection(c, section);
    if (!s) return 0;
    // The id belongs to the symbol that the section uses, while the number belongs to the section.
    // Two sections that share a symbol thus share pin data but have their own pin numbers.
    if (pinDataId) *pinDataId = GetCompSymbolPinDataId(c, pinSet, s->symbolIndex, pin);
    return GetCompSectionPinNumber(s, block, pinSet, pin, number);
}

// ---- Sections ----

ComponentSection* CreateCompSection(int32_t pinSets, int32_t pins) {
    // The limits keep the size within 32 bits: 255 sets of 65535 pins need under 67 million bytes.
    // The block is cleared, so every number starts as spec 0.
    if (pinSets < 0 || pinSets > 255 || pins < 0 || pins > 0xFFFF) return nullptr;
    const uint64_t size = sizeof(ComponentSection) + uint64_t(pinSets) * uint64_t(pins) * 4;
    auto* s = reinterpret_cast<ComponentSection*>(AllocPtrClear(gGenPool, uint32_t(size)));
    if (s) s->pinCount = uint16_t(pins);
    return s;
}

void DestroyCompSection(ComponentSection* section) {
    if (section) MemFreePtr(reinterpret_cast<Ptr>(section));
}

ComponentSection* DuplicateCompSection(const ComponentSection* section) {
    return section ? reinterpret_cast<ComponentSection*>(ClonePtr(gGenPool, section)) : nullptr;
}

int32_t CompSectionPinSets(const ComponentSection* section) {
    // A section without pins reports no pin sets, which also avoids dividing by zero below.
    if (!section || section->pinCount == 0) return 0;
    const uint32_t size = SizeOfPtr(section);
    // The section does not store its set count, so it is worked out from the block's size: 14 pins
    // and 112 bytes of numbers give 112 / (4 * 14) = 2 sets.
    return size < sizeof(ComponentSection) ? 0 : int32_t((size - sizeof(ComponentSection)) / (4u * section->pinCount));
}

ComponentSection* GetCompSection(ComponentRecord* c, int32_t index) {
    return c && index >= 0 && index < c->sectionCount ? CompSections(c)[index] : nullptr;
}

void SetCompSection(ComponentRecord* c, int32_t index, ComponentSection* section) {
    if (!c || index < 0 || index >= c->sectionCount) return;
    ComponentSection*& slot = CompSections(c)[index];
    // The component owns its sections, so the replaced one is freed; putting the same section back
    // must not free it.
    if (slot && slot != section) DestroyCompSection(slot);
    slot = section;
    c->hash = 0;
}

StringSpec GetCompSectionSuffix(const ComponentSection* section, StringBlock block, char* suffix) {
    Clear(suffix);
    return section ? Extract(section->suffix, block, suffix) : 0;
}

int32_t FindCompSectionWithSuffix(ComponentRecord* c, StringBlock block, const char* suffix) {
    return c ? IndexOfText(c->sectionCount, suffix, [&](int32_t i, char* text) {
        GetCompSectionSuffix(CompSections(c)[i], block, text);
        // An empty slot is skipped, or a search for an empty suffix would return a section that
        // does not exist.
        return CompSections(c)[i] != nullptr;
    })
             : -1;
}

StringSpec GetCompSectionPinNumber(const ComponentSection* section, StringBlock block, int32_t pinSet, int32_t pin,
                                   char* number) {
    Clear(number);
    if (!section || pin < 0 || pin >= section->pinCount || pinSet < 0 || pinSet >= CompSectionPinSets(section))
        return 0;
    // Numbers lie set by set: with 14 pins, pin 3 of set 1 is entry 1 * 14 + 3 = 17.
    return Extract(SectionNumbers(section)[pinSet * section->pinCount + pin], block, number);
}

void SetCompSectionPinNumberSpec(ComponentSection* section, int32_t pinSet, int32_t pin, StringSpec spec) {
    if (!section || pin < 0 || pin >= section->pinCount || pinSet < 0 || pinSet >= CompSectionPinSets(section))
        return;
    // A section does not know its component, so no cached hash is reset here; the builders call
    // this while the hash is still 0.
    SectionNumbers(section)[pinSet * section->pinCount + pin] = spec;
}

void SetCompSectionPinNumber(ComponentSection* section, StringBlock block, int32_t pinSet, int32_t pin,
                             const char* number) {
    const StringSpec spec = number && *number ? OverlayStringBlock(block, number, -1, nullptr) : 0;
    if (spec == 0 && number && *number) return;  // not stored (the add status says why): kept
    SetCompSectionPinNumberSpec(section, pinSet, pin, spec);
}

bool DoesCompSectionUseSymbol(ComponentRecord* c, int32_t section, int32_t symbol) {
    const ComponentSection* s = GetCompSection(c, section);
    return s && s->symbolIndex == symbol;
}

bool IsLegalSymbolSlot(const SymbolRecord* symbol, int32_t slot) {
    if (!symbol) return false;
    // A symbol without a component has the single slot 0; otherwise the slot is a section index,
    // and that section must use the symbol's drawing.
    if (!symbol->component) return slot == 0;
    return slot >= 0 && DoesCompSectionUseSymbol(symbol->component, slot, symbol->kind.comp.symbol);
}

int32_t GetNextCompSectionUsingSymbol(ComponentRecord* c, int32_t symbol, int32_t after, ComponentSection** section) {
    if (section) *section = nullptr;
    if (!c) return -1;
    // The search starts behind the given section, and -1 starts it at section 0. Feeding each
    // result back in visits all sections of the symbol.
    for (int32_t i = std::max(after + 1, 0); i < c->sectionCount; ++i) {
        if (DoesCompSectionUseSymbol(c, i, symbol)) {
            if (section) *section = CompSections(c)[i];
            return i;
        }
    }
    return -1;
}

int32_t GetFirstCompSectionUsingSymbol(ComponentRecord* c, int32_t symbol, ComponentSection** section) {
    return GetNextCompSectionUsingSymbol(c, symbol, -1, section);
}

int32_t CountCompSectionsUsingSymbol(ComponentRecord* c, int32_t symbol) {
    int32_t count = 0;
    for (int32_t i = GetFirstCompSectionUsingSymbol(c, symbol, nullptr); i >= 0;
         i = GetNextCompSectionUsingSymbol(c, symbol, i, nullptr))
        ++count;
    return count;
}

// ---- Life cycle ----

ComponentRecord* CreateComponent(int32_t packages, int32_t pinSets, int32_t symbols, int32_t sections,
                                 int32_t names) {
    // These are the ranges of the count fields; a larger value would be cut when stored, and the
    // arrays would then be placed wrongly.
    if (packages < 0 || packages > 255 || pinSets < 0 || pinSets > 255 || symbols < 0 || symbols > 255 ||
        sections < 0 || sections > 255 || names < 0 || names > 0x7FFF)
        return nullptr;
    ComponentRecord counts{};
    counts.packageCount = uint8_t(packages);
    counts.pinSetCount = uint8_t(pinSets);
    counts.symbolCount = uint8_t(symbols);
    counts.sectionCount = uint8_t(sections);
    counts.nameCount = int16_t(names);
    // The temporary head gives the total size, and clearing the block makes every owned slot null,
    // so a half-filled component can be freed at any time.
    auto* c = reinterpret_cast<ComponentRecord*>(AllocPtrClear(gGenPool, uint32_t(TotalSize(&counts))));
    if (!c) return nullptr;
    *c = counts;
    return c;
}

ComponentRecord* DuplicateComponent(ComponentRecord* c) {
    if (!c) return nullptr;
    auto* copy = reinterpret_cast<ComponentRecord*>(AllocPtrWithData(gGenPool, c, uint32_t(TotalSize(c))));
    if (!copy) return nullptr;
    // Nothing of the original may be freed with the copy, so its owned blocks are cleared first.
    for (int32_t i = 0; i < copy->symbolCount; ++i) CompSymbols(copy)[i].pinDataIds = nullptr;
    // The arrays can be reached through the copy because the counts came along with the head.
    std::fill(CompSections(copy), CompSections(copy) + copy->sectionCount, nullptr);
    std::fill(CompHiddenPins(copy), CompHiddenPins(copy) + copy->pinSetCount, nullptr);
    copy->next = nullptr;
    // The copy belongs to no list yet and computes its own hash when one is needed.
    copy->hash = 0;
    bool failed = false;
    const auto clone = [&](const void* p) -> Ptr {
        // A missing or empty block becomes null without counting as a failure; only a clone that
        // could not be allocated does.
        if (!p || SizeOfPtr(p) == 0) return nullptr;
        Ptr q = ClonePtr(gGenPool, p);
        if (!q) failed = true;
        return q;
    };
    for (int32_t i = 0; i < c->symbolCount; ++i)
        CompSymbols(copy)[i].pinDataIds = reinterpret_cast<uint32_t*>(clone(CompSymbols(c)[i].pinDataIds));
    for (int32_t i = 0; i < c->sectionCount; ++i)
        CompSections(copy)[i] = reinterpret_cast<ComponentSection*>(clone(CompSections(c)[i]));
    for (int32_t i = 0; i < c->pinSetCount; ++i)
        CompHiddenPins(copy)[i] = reinterpret_cast<CompHiddenPin*>(clone(CompHiddenPins(c)[i]));
    // The check comes after all three loops, when each slot holds either its own clone or null, so
    // freeing the copy never touches the original.
    if (failed) {
        FreeComponent(copy);
        return nullptr;
    }
    return copy;
}

// Frees the blocks a component owns but not the component itself, which is the form a list's free
// procedure needs. The slots are set to null, so a second call finds nothing to free.
void FreeInternalCompStructures(LinkListHeader*, void* item, void*, uint32_t) {
    auto* c = static_cast<ComponentRecord*>(item);
    if (!c) return;
    for (int32_t i = 0; i < c->symbolCount; ++i) {
        if (CompSymbols(c)[i].pinDataIds) MemFreePtr(reinterpret_cast<Ptr>(CompSymbols(c)[i].pinDataIds));
        CompSymbols(c)[i].pinDataIds = nullptr;
    }
    for (int32_t i = 0; i < c->sectionCount; ++i) {
        DestroyCompSection(CompSections(c)[i]);
        CompSections(c)[i] = nullptr;
    }
    for (int32_t i = 0; i < c->pinSetCount; ++i) {
        if (CompHiddenPins(c)[i]) MemFreePtr(reinterpret_cast<Ptr>(CompHiddenPins(c)[i]));
        CompHiddenPins(c)[i] = nullptr;
    }
}

// For components that are in no list; one that is in a list must be removed through the list,
// which calls the free procedure itself.
void FreeComponent(ComponentRecord* component) {
    if (!component) return;
    FreeInternalCompStructures(nullptr, component, nullptr, 0);
    MemFreePtr(reinterpret_cast<Ptr>(component));
}

LinkListHeader* CreateComponentList() {
    LinkListHeader* list = LLCreate(gGenPool, sizeof(ComponentRecord), 0);
    // With the free procedure set, removing or disposing an item also releases its pin ids,
    // sections and hidden pin tables.
    if (list) LLSetFreeProc(list, FreeInternalCompStructures);
    return list;
}

void DestroyCompList(LinkListHeader* list) {
    if (list) LLDispose(list, true);
}

void ClearCompListTempFlags(LinkListHeader* list) {
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(list)); c; c = c->next) c->tempFlags &= uint8_t(~kCompTempInUse);
}

void PurgeComponentList(LinkListHeader* components, LinkListHeader* symbols) {
    if (!components) return;
    // Marks left from an earlier use would keep unused components, so all are cleared before those
    // with a symbol are marked.
    ClearCompListTempFlags(components);
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(symbols)); s; s = s->next)
        if (s->component) s->component->tempFlags |= kCompTempInUse;
    ComponentRecord* previous = nullptr;
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(components)); c;) {
        // The next pointer is read before the component may be freed.
        ComponentRecord* next = c->next;
        // Only a kept component becomes the previous one, so removing several in a row still links
        // from the last survivor.
        if (c->tempFlags & kCompTempInUse) previous = c;
        else LLRemoveOrFree(components, c, previous, true);
        c = next;
    }
}

OSStatus ChangeCompStringBlock(ComponentRecord* c, StringBlock from, StringBlock to) {
    if (!c) return status::kParamErr;
    if (from != to) {
        std::vector<std::pair<void*, StringSpec>> moved;
        OSStatus err = status::kNoErr;
        ForEachSpecSlot(c, [&](void* slot) {
            StringSpec old;
            // After the first error the remaining slots are passed over, and spec 0 has no string
            // to move.
            std::memcpy(&old, slot, sizeof old);
            if (err || old == 0) return;
            const StringSpec spec = TransferStringSpec(old, from, to, true);
            if (spec == 0 && StringBlockAddStatus() != status::kNoErr) err = StringBlockAddStatus();
            else moved.emplace_back(slot, spec);
        });
        if (err) return err;
        // Specs are stored only after every string was moved, so a failure leaves the component
        // valid for its old block.
        for (auto& [slot, spec] : moved) std::memcpy(slot, &spec, sizeof spec);
    }
    c->hash = 0;
    // Even with equal blocks the hash is computed again, as specs are part of it.
    CalcCompHash(c, to);
    return status::kNoErr;
}

OSStatus TransferCompSymbolPinTable(ComponentRecord* c, int32_t symbol, PinDataTable from, PinDataTable to,
                                    bool store) {
    // Any negative symbol means the hidden pins of all pin sets.
    return TransferPins(c, {symbol < 0 ? -1 : symbol}, from, to, store);
}

OSStatus TransferCompPinTable(ComponentRecord* c, PinDataTable from, PinDataTable to, bool store) {
    if (!c) return status::kParamErr;
    // The leading -1 stands for the hidden pins. All symbols go through one call, so either every
    // id of the component changes or none does.
    std::vector<int32_t> symbols{-1};
    for (int32_t s = 0; s < c->symbolCount; ++s) symbols.push_back(s);
    return TransferPins(c, symbols, from, to, store);
}

ComponentRecord* AddCompToList(LinkListHeader* list, StringBlock block, ComponentRecord* c) {
    if (!list || !c) return nullptr;
    // Hidden pins are sorted first because identity compares their tables byte by byte; the same
    // pins in another order would otherwise count as different.
    for (int32_t i = 0; i < c->pinSetCount; ++i) SortCompHiddenPins(CompHiddenPins(c)[i], block);
    if (ComponentRecord* found = FindIdenticalComp(list, c, block)) {
        // The caller gives the component away: a duplicate is freed and the listed one returned,
        // so only the result may be used. A component already in the list is left alone.
        if (found != c) FreeComponent(c);
        return found;
    }
    return static_cast<ComponentRecord*>(LLPush(list, c));
}

ComponentRecord* InstallCompInSheet(SheetRecord* sheet, ComponentRecord* c) {
    return sheet ? AddCompToList(sheet->componentList, sheet->stringBlock, c) : nullptr;
}

// ---- Designators ----

void GetCompSlotSuffix(ComponentRecord* c, int32_t section, StringBlock block, char* suffix) {
    Clear(suffix);
    // With a single section there is nothing to tell apart, so no suffix is given even if one is
    // stored.
    if (c && c->sectionCount >= 2) GetCompSectionSuffix(GetCompSection(c, section), block, suffix);
}

void AppendRefDesSuffix(ComponentRecord* c, int32_t section, StringBlock block, char* text) {
    if (!text) return;
    char suffix[kCompTextSize];
    GetCompSlotSuffix(c, section, block, suffix);
    if (!suffix[0]) return;
    const std::string joined = std::string(text) + "." + suffix;
    // The joined text is cut to kCompTextSize, so the caller's buffer must be that large.
    Join(text, {joined.c_str()});
}

void BuildRefDesString(ComponentRecord* c, StringBlock block, int32_t number, int32_t section, bool withSuffix,
                       char* out) {
    Clear(out);
    if (!out) return;
    char prefix[kCompTextSize];
    GetCompRefPrefix(c, block, prefix);
    TruncateUTF8ForByteSize(prefix, kRefDesPrefixMax + 1);
    // A negative number gives a question mark, others are printed as 16-bit values: prefix U with
    // 7 and suffix A gives U7.A, and with -1 it gives U?.A.
    const std::string digits = number < 0 ? "?" : std::to_string(uint16_t(number));
    Join(out, {prefix, digits.c_str()});
    if (withSuffix) AppendRefDesSuffix(c, section, block, out);
}

int32_t GetDefaultCompRefDes(ComponentRecord* c, int32_t symbol, StringBlock block, bool withSuffix, char* out) {
    // When no section uses the symbol this is -1, so the text gets no suffix, and the caller gets
    // -1 back.
    const int32_t section = GetFirstCompSectionUsingSymbol(c, symbol, nullptr);
    BuildRefDesString(c, block, -1, section, withSuffix, out);
    return section;
}

void RefDesToPrefix(char* text) {
    if (!text) return;
    size_t end = std::strlen(text);
    while (end > 0 && ((text[end - 1] >= '0' && text[end - 1] <= '9') || text[end - 1] == '?')) --end;
    // Digits and question marks are cut from the end only: R12 becomes R, U? becomes U, and A1B
    // stays whole.
    text[end] = 0;
    // A text of digits alone has no prefix left and becomes a question mark, so the buffer must
    // hold at least two bytes even for an empty text.
    if (end == 0) std::strcpy(text, "?");
}

void SortCompHiddenPins(CompHiddenPin* table, StringBlock block) {
    if (!table) return;
    const int32_t count = int32_t(SizeOfPtr(table) / sizeof(CompHiddenPin));
    if (count > kHiddenSortLimit) return;
    // A stable insertion sort. If entry 3 belongs at position 1, entries 1 and 2 move up one place
    // and it goes into the gap; the search passes equal numbers, so they keep their order.
    for (int32_t i = 1; i < count; ++i) {
        const CompHiddenPin entry = table[i];
        int32_t at = 0;
        while (at < i && CompareHiddenNumbers(table[at], entry, block) <= 0) ++at;
        std::memmove(&table[at + 1], &table[at], size_t(i - at) * sizeof entry);
        table[at] = entry;
    }
}

// ---- Stored form ----

OSStatus WriteComps(StreamRecord* stream, LinkListHeader* list) {
    if (!stream) return status::kParamErr;
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(list)); c; c = c->next)
        if (OSStatus err = WriteComponent(stream, c)) return err;
    // The end is marked by a long and a word, six bytes in all, which is just what ReadComps reads
    // before it decides whether a component follows.
    if (OSStatus err = StreamWriteLong(stream, kEndMark)) return err;
    return StreamWriteWord(stream, 0xFFFF);
}

OSStatus ReadComps(StreamRecord* stream, LinkListHeader* list, StringBlock block) {
    if (!stream || !list) return status::kParamErr;
    // The former last component is remembered so that a failed read can remove exactly what was
    // appended after it.
    void* last = LLLast(list);
    OSStatus err = status::kNoErr;
    for (;;) {
        uint8_t head[kStoredHeadSize] = {};
        err = ReadBytes(stream, head, 6);
        if (err) break;
        uint32_t mark;
        std::memcpy(&mark, head, 4);
        // The mark is tested before any byte swapping, which is possible because all its bits are
        // set.
        if (mark == kEndMark) break;
        ComponentRecord* c = nullptr;
        err = ReadComponent(stream, head, block, &c);
        if (err) break;
        // Read components are appended as they are, not merged with identical ones, so their order
        // in the stream is kept.
        if (!LLAppend(list, c)) {
            FreeComponent(c);
            err = status::kOutOfMemory;
            break;
        }
    }
    if (err) {
        // Nothing read is kept: the components appended after the list's former last one go.
        void* next = last ? LLGetNext(list, last) : LLFirst(list);
        while (next) {
            // The following component is looked up first, as the current one is freed next; the
            // predecessor stays the former last one throughout.
            void* after = LLGetNext(list, next);
            LLRemoveOrFree(list, next, last, true);
            next = after;
        }
    }
    return err;
}

namespace {

constexpr uint32_t kNoPinData = 0xFFFFFFFFu;

// Calls f(id slot) for every pin-data id that a component of the list holds.
template <class F>
void ForEachCompPinId(LinkListHeader* list, F&& f) {
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(list)); c; c = c->next) {
        for (int32_t set = 0; set < c->pinSetCount; ++set) {
            for (int32_t pin = 0; pin < CountCompSymbolPins(c, set, kCompHiddenPins); ++pin) {
                // The callback works on a copy of the id, and the copy is written back only when
                // it returns true. Counting passes can thus return false and change nothing.
                uint32_t id = GetCompSymbolPinDataId(c, set, kCompHiddenPins, pin);
                if (f(&id)) SetCompSymbolPinDataId(c, set, kCompHiddenPins, pin, id);
            }
        }
        for (int32_t symbol = 0; symbol < c->symbolCount; ++symbol) {
            for (int32_t pin = 0; pin < CountCompSymbolPins(c, 0, uint16_t(symbol)); ++pin) {
                uint32_t id = GetCompSymbolPinDataId(c, 0, uint16_t(symbol), pin);
                if (f(&id)) SetCompSymbolPinDataId(c, 0, uint16_t(symbol), pin, id);
            }
        }
    }
}

}  // namespace

void PurgeSheetPinTable(SheetRecord* sheet) {
    if (!sheet || !sheet->pinDataTable) return;
    PinDataTable table = sheet->pinDataTable;
    const int32_t limit = (*table)->idLimit;
    BitArray used = CreateBitArray(gGenPool, std::max(limit, 8192));
    if (!used) return;
    // 1. Mark the ids that components use (ids of no record mark nothing).
    ForEachCompPinId(sheet->componentList, [&](uint32_t* id) {
        // An id outside the table or of a free entry is skipped, so the bits stand only for
        // existing records.
        if (*id < uint32_t(limit) && !DAIsFreePhysicalId(table, int32_t(*id))) BitArraySet(used, int32_t(*id));
        return false;
    });
    ModelWaitCursor();
    // 2. Free every record whose id is not marked.
    for (int32_t i = DACount(table) - 1; i >= 0; --i) {
        int32_t id = i;
        DAGetPhysicalId(table, &id);
        if (!BitArrayTest(used, id)) DAFree(table, i);
    }
    ModelWaitCursor();
    // 3. Renumber only when enough ids below the highest one are free.
    const int32_t highest = LastSetBit(used);
    const int32_t count = DACount(table);
    // All remaining records are marked, so this is the number of free ids below the highest: with
    // ids 0, 2 and 5 in use it is 6 - 3 = 3.
    if (highest + 1 - count < kPinTablePurgeFreeIds) {
        DisposeBitArray(used);
        return;
    }
    // 4. Compaction moves the records down in id order: the new id of a record is the number of
    // records below it. Ids that named no record are made to name none afterwards either.
    std::vector<uint32_t> newId(size_t(highest) + 1, kNoPinData);
    // For ids 0, 2 and 5 the new ids are 0, 1 and 2, while 1, 3 and 4 keep kNoPinData.
    for (int32_t id = 0, next = 0; id <= highest; ++id) {
        if (BitArrayTest(used, id)) newId[size_t(id)] = uint32_t(next++);
    }
    DisposeBitArray(used);
    // The new ids were worked out from the marks beforehand, since the old positions are gone
    // after this. Until the pass below has rewritten them, the components' ids do not fit the
    // table.
    DACompact(table, false);
    ModelWaitCursor();
    ForEachCompPinId(sheet->componentList, [&](uint32_t* id) {
        *id = *id <= uint32_t(highest) ? newId[*id] : kNoPinData;
        return true;
    });
}

}  // namespace plexa
