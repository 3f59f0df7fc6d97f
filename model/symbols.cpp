// Placed symbols: records, names, attributes, designators, library drawings and pin texts; see
// symbols.h.
#include "model/symbols.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/bitarray.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/libitem.h"
#include "model/modelhooks.h"
#include "model/pindata.h"
#include "model/sheetrecord.h"
#include "model/texts.h"

namespace plexa {


namespace {

// Size of the number table that GetUniqueSheetRefDes makes for itself when the caller passes none.
constexpr int32_t kUniqueRefDesBits = 512;
// Only numbers from 1 to 8191 count as taken. A designator with a larger number, say R9000, is
// ignored by both the list walk and SheetRefDesIndex, which also bounds the per-prefix tables of
// the index.
constexpr int32_t kUniqueRefDesLimit = 8192;
// The number given out when the table of used numbers could not be made or has no clear bit.
constexpr int32_t kNoFreeRefDes = 9999;
constexpr int32_t kAnnotationChanged = 5;
constexpr int32_t kMessageSize = 512;

// Each hook may be null, so every call through this table tests its pointer first and does without
// the service when it is missing.
SymbolHooks gHooks;

StringBlock BlockOf(SheetRecord* sheet) { return sheet ? sheet->stringBlock : nullptr; }

bool IsSheetSymbol(const SymbolRecord* symbol) { return symbol->flags & kSymbolFlagSheet; }
bool IsPortSymbol(const SymbolRecord* symbol) { return symbol->flags & kSymbolFlagPort; }
// A symbol without a component that is neither a port nor a sheet symbol keeps its designator and
// reference prefix itself.
bool HasOwnPrefix(const SymbolRecord* symbol) { return !symbol->component && !IsPortSymbol(symbol); }

void Clear(char* text) {
    if (text) text[0] = 0;
}

// The designator of a symbol: the annotation of a component or sheet symbol, else its "~REF".
void SymbolDesignator(SheetRecord* sheet, const SymbolRecord* symbol, char* text) {
    if (symbol->component || IsSheetSymbol(symbol)) GetSymbolAnnotation(sheet, symbol->serial, text);
    else GetSymbolRefName(symbol, BlockOf(sheet), text);
}

bool SuffixEnabled(SheetRecord* sheet) {
    ProjectRecord* project = sheet ? sheet->project : nullptr;
    // Suffixes are on by default: without a sheet, a project or the hook the answer is true, and
    // only the hook can turn them off.
    return !project || !gHooks.annotSuffixEnabled || gHooks.annotSuffixEnabled(project);
}

// The sheet's text of a kind that belongs to the symbol, or null.
TextRecord* SymbolText(SheetRecord* sheet, const SymbolRecord* symbol, uint16_t kind) {
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link)
        if (t->kind == kind && t->owner == TextOwnerSerial(symbol->serial)) return t;
    return nullptr;
}

// A spec moved into another block; false when the add failed.
bool MoveSpec(StringSpec* spec, StringBlock from, StringBlock to) {
    // Spec 0 stands for no string, so there is nothing to move.
    if (*spec == 0 || from == to) return true;
    const StringSpec moved = TransferStringSpec(*spec, from, to, true);
    // A result of 0 alone is not a failure; the add status decides. On failure *spec keeps its old
    // value, so the caller can still give up without harm.
    if (moved == 0 && StringBlockAddStatus() != status::kNoErr) return false;
    *spec = moved;
    return true;
}

// The format must hold exactly one %s. A message longer than 511 bytes is cut by snprintf.
void Report(const char* format, const char* argument) {
    if (!gHooks.showMessage) return;
    char message[kMessageSize];
    std::snprintf(message, sizeof message, format, argument);
    gHooks.showMessage(message);
}

}  // namespace

// The whole table is replaced, so a caller that wants to change one hook must start from a copy of
// GetSymbolHooks().
void SetSymbolHooks(const SymbolHooks& hooks) { gHooks = hooks; }
const SymbolHooks& GetSymbolHooks() { return gHooks; }

// ---- Records and lists ----

OSStatus ChangeSymbolStringBlock(SymbolRecord* symbol, StringBlock from, StringBlock to) {
    if (!symbol) return status::kParamErr;
    if (from == to) return status::kNoErr;
    // The specs are moved in local copies, and the record is written only at the end, once every
    // step that can fail has succeeded.
    StringSpec libraryName = symbol->libraryName;
    SymbolKindData kind = symbol->kind;
    const bool sheetSymbol = IsSheetSymbol(symbol);
    bool moved = true;
    if (sheetSymbol) {
        moved = MoveSpec(&kind.spec, from, to);
    } else {
        if (libraryName != kNoLibraryName) moved = MoveSpec(&libraryName, from, to);
        // The kind data is a union: for a component symbol it holds the package, symbol and name
        // indexes, not a spec. Moving it as a string would destroy those indexes, so it moves only
        // for ports and for symbols without a component.
        if (moved && (IsPortSymbol(symbol) || !symbol->component)) moved = MoveSpec(&kind.spec, from, to);
    }
    if (!moved) return StringBlockAddStatus();
    // The attributes move in a copy, and the sheet symbol's names (all or nothing) before the
    // copy is taken: a failure anywhere leaves the symbol as it was.
    Handle attributes = nullptr;
    if (symbol->attributes && symbol->attributeCount > 0) {
        if (!(attributes = CloneHandle(gGenPool, symbol->attributes))) return status::kOutOfMemory;
        if (OSStatus err = ChangeAttributesStringBlock(attributes, 0, symbol->attributeCount, from, to)) {
            MemFree(attributes);
            return err;
        }
    }
    // This is the last step that can fail and it works on the symbol itself, so it must stay after
    // the clone and its attribute move. If it fails, only the cloned attributes need to be freed.
    if (sheetSymbol && gHooks.changeSheetSymbolStringBlock) {
        if (OSStatus err = gHooks.changeSheetSymbolStringBlock(symbol, from, to)) {
            if (attributes) MemFree(attributes);
            return err;
        }
    }
    // From here on nothing can fail: the old attribute run is freed and the converted copy takes
    // its place.
    if (attributes) {
        MemFree(symbol->attributes);
        symbol->attributes = attributes;
    }
    symbol->libraryName = libraryName;
    symbol->kind = kind;
    return status::kNoErr;
}

int32_t GetSymbolMapId(const SymbolRecord* symbol) {
    if (!symbol) return -1;
    return (symbol->flags & kSymbolFlagSecondMap) ? symbol->secondMapId : symbol->mapId;
}

// ---- Names and attributes ----

StringSpec GetSymbolRefPrefix(const SymbolRecord* symbol, StringBlock block, char* prefix) {
    // Cleared first, so that the caller gets an empty string on the early return too. The buffer
    // may be null when only the spec is wanted.
    Clear(prefix);
    if (!symbol || !HasOwnPrefix(symbol)) return 0;
    if (prefix) ExtractStringSpec(symbol->kind.spec, block, prefix, kSymbolTextSize);
    return symbol->kind.spec;
}

void SetSymbolRefPrefix(SymbolRecord* symbol, StringBlock block, const char* prefix) {
    if (!symbol || !HasOwnPrefix(symbol)) return;
    // A null or empty prefix gives spec 0, which removes the prefix. That is why the next line
    // tests the text again: only a 0 for a non-empty prefix means the add failed.
    const StringSpec spec = prefix && *prefix ? OverlayStringBlock(block, prefix, -1, nullptr) : 0;
    if (spec == 0 && prefix && *prefix) return;  // not stored (the add status says why): kept
    symbol->kind.spec = spec;
}

void GetSymbolName(const SymbolRecord* symbol, StringBlock block, char* name) {
    Clear(name);
    if (!symbol || !name) return;
    // The name has three sources: the component's name list at the symbol's own name index, the
    // hook for sheet symbols, and the name attribute for all others.
    if (symbol->component) GetCompName(symbol->component, block, symbol->kind.comp.nameIndex, name);
    else if (IsSheetSymbol(symbol)) {
        if (gHooks.getSheetSymbolName) gHooks.getSheetSymbolName(symbol, block, name);
    } else GetSymbolAttribute(symbol, block, kAttrNameName, name);
}

void SetSymbolName(SymbolRecord* symbol, StringBlock block, const char* name) {
    if (!symbol) return;
    if (IsSheetSymbol(symbol)) {
        if (gHooks.setSheetSymbolName) gHooks.setSheetSymbolName(symbol, block, name);
        return;
    }
    // An empty name goes on as null, so clearing the name of a symbol without attributes does not
    // create an empty run for it.
    SetSymbolAttribute(symbol, block, kAttrNameName, name && *name ? name : nullptr, nullptr);
}

int16_t GetSymbolAttribute(const SymbolRecord* symbol, StringBlock block, const char* name, char* value) {
    char scratch[kAttributeTextSize];
    if (!symbol) {
        Clear(value);
        return kAttributeAbsent;
    }
    // The scratch buffer lets a caller pass a null value and ask only for the attribute's index or
    // absence.
    return GetAttributeValue(block, symbol->attributes, 0, symbol->attributeCount, name,
                             value ? value : scratch, nullptr);
}

int16_t SetSymbolAttribute(SymbolRecord* symbol, StringBlock block, const char* name, const char* value,
                           const uint16_t* flags) {
    // Without a run there is nothing to clear. The result has the top bit set over the count, so
    // with a count of 0 it is 0x8000, negative as an int16_t.
    if (!symbol || (!symbol->attributes && !value)) return int16_t(symbol ? symbol->attributeCount | 0x8000 : 0x8000);
    if (!symbol->attributes) {
        symbol->attributes = AllocHandle(gGenPool, 0);
        if (!symbol->attributes) return int16_t(symbol->attributeCount | 0x8000);
        symbol->attributeCount = 0;
    }
    // SetAttributeValue may change the number of attributes through this signed copy. It is
    // written back whatever the result, so that the count keeps matching the run.
    int16_t count = int16_t(symbol->attributeCount);
    const int16_t result = SetAttributeValue(block, symbol->attributes, 0, &count, name, value, flags);
    symbol->attributeCount = uint16_t(count);
    return result;
}

void GetSymbolRefName(const SymbolRecord* symbol, StringBlock block, char* name) {
    GetSymbolAttribute(symbol, block, kAttrRefName, name);
}

void SetSymbolRefName(SymbolRecord* symbol, StringBlock block, const char* name) {
    SetSymbolAttribute(symbol, block, kAttrRefName, name && *name ? name : nullptr, nullptr);
}

// A null name is allowed: the text then goes to the scratch buffer and only the 1 or 0 answer is
// used.
int32_t GetSymbolSheetName(const SymbolRecord* symbol, StringBlock block, char* name) {
    char scratch[kSymbolTextSize];
    char* out = name ? name : scratch;
    // Emptied before the sources are asked, since a missing hook writes nothing and the result is
    // read from the first byte.
    out[0] = 0;
    if (!symbol) return 0;
    if (IsSheetSymbol(symbol)) {
        if (gHooks.getSheetSymbolFileName) gHooks.getSheetSymbolFileName(symbol, block, out);
    } else {
        GetSymbolAttribute(symbol, block, kAttrSubSheetName, out);
    }
    return out[0] ? 1 : 0;
}

void SetSymbolSheetName(SymbolRecord* symbol, StringBlock block, const char* name) {
    if (!symbol) return;
    if (IsSheetSymbol(symbol)) {
        if (gHooks.setSheetSymbolFileName) gHooks.setSheetSymbolFileName(symbol, block, name);
        return;
    }
    // The flag follows the name given here, so code that walks the sheet can test
    // kSymbolFlagSubSheet without reading the attributes. Sheet symbols returned above and do not
    // get the flag from this function.
    const bool given = name && *name;
    SetSymbolAttribute(symbol, block, kAttrSubSheetName, given ? name : nullptr, nullptr);
    if (given) symbol->flags |= kSymbolFlagSubSheet;
    else symbol->flags &= ~kSymbolFlagSubSheet;
}

int32_t GetPortSymbolType(const SymbolRecord* symbol) {
    // The type sits in bits 4 and 5: flags of 0x230 give 0x30 >> 4 = 3.
    return symbol ? int32_t((symbol->flags & kSymbolFlagPortType) >> 4) : 0;
}

void SetPortSymbolType(SymbolRecord* symbol, int32_t type) {
    // Only the low two bits of the type are kept, so a value out of range cannot spill into
    // kSymbolFlagBussPort next to them: type 5 is stored as 1.
    if (symbol) symbol->flags = (symbol->flags & ~kSymbolFlagPortType) | ((uint32_t(type) & 3) << 4);
}

// Call it for port symbols only. The kind data is read as a spec, and in a component symbol the
// same bytes hold its indexes.
int32_t GetPortSymbolOwnName(SheetRecord* sheet, const SymbolRecord* symbol, char* name, int32_t size) {
    char scratch[kSymbolTextSize];
    if (!name || size <= 0) {
        name = scratch;
        size = sizeof scratch;
    }
    name[0] = 0;
    if (!sheet || !symbol) return 1;
    // A spec whose text comes out empty counts as no name of its own, just like spec 0.
    if (symbol->kind.spec) {
        ExtractStringSpec(symbol->kind.spec, sheet->stringBlock, name, size);
        if (name[0]) return 0;
    }
    return 1;
}

// Returns the spec in force after the call: the new one, the old one when the string could not be
// stored, or 0 when the name was cleared. It overwrites the kind data, so it must not be used on a
// component symbol.
StringSpec SetPortSymbolName(SheetRecord* sheet, SymbolRecord* symbol, const char* name) {
    if (!symbol) return 0;
    const StringSpec spec = name && *name && sheet ? OverlayStringBlock(sheet->stringBlock, name, -1, nullptr) : 0;
    if (spec == 0 && name && *name && sheet) return symbol->kind.spec;  // not stored (the add status says why): kept
    symbol->kind.spec = spec;
    return symbol->kind.spec;
}

int32_t GetSymbolsPinSet(const SymbolRecord* symbol) {
    // A component without packages has no pin set to look up; 0 is used for it.
    if (!symbol || !symbol->component || symbol->component->packageCount == 0) return 0;
    return GetPackagePinSet(symbol->component, symbol->kind.comp.package);
}

int32_t GetSymbolSlotIndex(SheetRecord* sheet, const SymbolRecord* symbol) {
    if (!symbol || !symbol->component) return 0;
    // With a null buffer only the slot is asked for. A negative slot means none is assigned, and
    // the first section of the component that uses this symbol drawing stands in for it.
    const int32_t slot = GetSymbolAnnotation(sheet, symbol->serial, nullptr);
    if (slot >= 0) return slot;
    return GetFirstCompSectionUsingSymbol(symbol->component, symbol->kind.comp.symbol, nullptr);
}

// ---- Designators ----

int32_t DoesRefDesExistInSheet(SheetRecord* sheet, const SymbolRecord* skip, const char* designator) {
    if (!sheet || !designator) return 0;
    char text[kSymbolTextSize];
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        // Port symbols take no part in designator uniqueness. A null `skip` excludes no symbol.
        if (s == skip || IsPortSymbol(s)) continue;
        SymbolDesignator(sheet, s, text);
        if (StrCINCmp(text, designator, kSymbolTextSize) == 0) return 1;
    }
    return 0;
}

namespace {

// The prefix a free designator is made of: the one in `text`, else the component's or the
// symbol's, else "Item".
void UniqueRefDesPrefix(SheetRecord* sheet, const SymbolRecord* symbol, const char* text, char* prefix) {
    // A text given by the caller is taken whole as the prefix, trailing digits included: "R5"
    // would lead to "R51", not "R6". Callers must strip the number first, or pass an empty text to
    // get the default prefix.
    StrNCpy(prefix, kSymbolTextSize, text, kSymbolTextSize - 1);
    StringBlock block = BlockOf(sheet);
    if (!prefix[0] && symbol) {
        if (symbol->component) GetCompRefPrefix(symbol->component, block, prefix);
        else GetSymbolRefPrefix(symbol, block, prefix);
    }
    if (!prefix[0]) std::strcpy(prefix, "Item");
}

}  // namespace

void GetUniqueSheetRefDes(SheetRecord* sheet, const SymbolRecord* symbol, char* text, BitArray bits) {
    if (!text) return;
    char prefix[kSymbolTextSize];
    UniqueRefDesPrefix(sheet, symbol, text, prefix);

    BitArray used = bits;
    // A table from the caller is cleared over its full handle size, so one table can serve many
    // calls without being allocated again.
    if (used) std::memset(*used, 0, SizeOfHandle(used));
    else used = CreateBitArray(gGenPool, kUniqueRefDesBits);
    int32_t number = kNoFreeRefDes;
    if (used) {
        // Number 0 is marked as used, so numbering starts at 1. With R1, R2 and R4 on the sheet,
        // bits 0, 1, 2 and 4 are set and the first clear one gives R3.
        BitArraySet(used, 0);
        char designator[kSymbolTextSize];
        for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet ? sheet->symbolList : nullptr)); s; s = s->next) {
            // The symbol itself is passed over, so its present number counts as free and it may
            // get the same designator again.
            if (s == symbol || IsPortSymbol(s)) continue;
            SymbolDesignator(sheet, s, designator);
            // With `true` the split cuts the number off in place, so the comparison on the next
            // line sees only the prefix.
            const int32_t n = SplitAlphaNumericString(designator, true, nullptr, nullptr, 0);
            if (n > 0 && n < kUniqueRefDesLimit && StrCINCmp(designator, prefix, kSymbolTextSize) == 0)
                BitArraySet(used, n);
        }
        number = FirstClearBit(used);
        if (number <= 0) number = kNoFreeRefDes;
        // Only a table made here is disposed of; the caller's stays with the caller.
        if (!bits) DisposeBitArray(used);
    }
    const std::string designator = std::string(prefix) + std::to_string(number);
    StrNCpy(text, kSymbolTextSize, designator.c_str(), kSymbolTextSize - 1);
}

namespace {

// Only the letters A to Z change, byte for byte, so a folded key is as long as its text.
// EqualsFolded relies on that when it compares sizes first.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// The text equals the folded text, letters in either case.
bool EqualsFolded(std::string_view text, std::string_view folded) {
    // The views may be parts of longer strings, so the comparison is limited to the size. Testing
    // the sizes first keeps "R" from matching the start of "RN".
    return text.size() == folded.size() && StrCINCmp(text.data(), folded.data(), uint16_t(text.size())) == 0;
}

size_t SymbolCount(const SheetRecord* sheet) { return sheet && sheet->symbolList ? sheet->symbolList->count : 0; }

}  // namespace

// The tables are sized for the present symbol count and then filled by one pass over the list.
// Entries are keyed by symbol address and are not taken out again, so the index is meant for work
// during which no symbol leaves the sheet.
SheetRefDesIndex::SheetRefDesIndex(SheetRecord* sheet)
    : sheet_(sheet), entries_(SymbolCount(sheet)), annotations_(SymbolCount(sheet)) {
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet ? sheet->symbolList : nullptr)); s; s = s->next) Refresh(s);
}

void SheetRefDesIndex::Refresh(const SymbolRecord* symbol) {
    // The annotation is read into this buffer, so the two sizes have to agree.
    static_assert(kAnnotationTextSize == kSymbolTextSize);
    char text[kSymbolTextSize] = {};
    SymbolDesignator(sheet_, symbol, text);
    Recount(symbol, text);
}

void SheetRefDesIndex::Refresh(const SymbolRecord* symbol, const char* designator) {
    // As the sheet gives it back: at most kSymbolTextSize - 1 bytes.
    char text[kSymbolTextSize];
    StrNCpy(text, sizeof text, designator ? designator : "", kSymbolTextSize - 1);
    Recount(symbol, text);
}

void SheetRefDesIndex::Recount(const SymbolRecord* symbol, char* text) {
    Entry& entry = entries_[symbol];
    // The old counts must be taken back before the entry changes, because Count finds the table
    // slots through the entry's old text, number and prefix. A new entry has not been counted yet
    // and has nothing to take back.
    if (entry.counted) Count(symbol, entry, -1);
    entry.text = text;
    entry.number = 0;
    entry.prefixLength = 0;
    entry.annotated = symbol->component || IsSheetSymbol(symbol);
    entry.counted = true;
    if (!IsPortSymbol(symbol)) {
        int32_t prefixLength = 0;
        // With `false` the text stays whole and only the prefix length is reported: "R12" gives
        // number 12 and length 1.
        const int32_t n = SplitAlphaNumericString(text, false, &prefixLength, nullptr, 0);
        if (n > 0 && n < kUniqueRefDesLimit) {
            entry.number = n;
            entry.prefixLength = uint16_t(prefixLength);
        }
    }
    Count(symbol, entry, 1);
}

void SheetRefDesIndex::Count(const SymbolRecord* symbol, const Entry& entry, int32_t by) {
    // Annotations are keyed by their exact text, since OtherHasAnnotation is case-sensitive; the
    // designator and prefix tables below use folded keys.
    if (entry.annotated && !entry.text.empty()) annotations_[entry.text] += by;
    // Before the first call of Exists this table is absent and needs no upkeep; it is then built
    // from the entries, which already hold every change.
    if (designators_ && !IsPortSymbol(symbol)) (*designators_)[Folded(entry.text)] += by;
    if (entry.number > 0) {
        Numbers& numbers = prefixes_[Folded(std::string_view(entry.text).substr(0, entry.prefixLength))];
        const auto n = size_t(entry.number);
        // The vectors grow to the largest number seen, which Recount keeps below 8192. Number 70
        // needs 71 counts and two words, and is bit 6 of word 1.
        if (numbers.count.size() <= n) numbers.count.resize(n + 1);
        if (numbers.used.size() <= n / 64) numbers.used.resize(n / 64 + 1);
        numbers.count[n] += by;
        // Several symbols may share a number, so its bit is cleared only when the last of them
        // gives it up.
        if (numbers.count[n] > 0) {
            numbers.used[n / 64] |= uint64_t(1) << (n % 64);
        } else {
            numbers.used[n / 64] &= ~(uint64_t(1) << (n % 64));
            // The word now has a gap, so the search start must move back to it or Unique would
            // miss the freed number. Setting a bit needs no such step, as Unique moves the start
            // forward itself.
            numbers.fullBefore = std::min(numbers.fullBefore, n / 64);
        }
    }
}

bool SheetRefDesIndex::OtherHasAnnotation(const SymbolRecord* skip, const char* annotation) const {
    if (!annotation || !annotation[0]) return false;
    const int32_t* found = annotations_.Find(annotation);
    int32_t count = found ? *found : 0;
    const Entry* own = entries_.Find(skip);
    // The skipped symbol is in the count as well, so it is taken off when its own annotation is
    // the one asked for.
    if (own && own->annotated && own->text == annotation) --count;
    return count > 0;
}

bool SheetRefDesIndex::Exists(const SymbolRecord* skip, const char* designator) const {
    if (!sheet_ || !designator) return false;
    // Built on first use from all counted entries except ports; Count keeps it up to date from
    // then on.
    if (!designators_) {
        designators_.emplace(entries_.size());
        entries_.ForEach([&](const SymbolRecord* symbol, const Entry& entry) {
            if (entry.counted && !IsPortSymbol(symbol)) (*designators_)[Folded(entry.text)] += 1;
        });
    }
    const std::string folded = Folded(designator);
    const int32_t* found = designators_->Find(folded);
    int32_t count = found ? *found : 0;
    const Entry* own = entries_.Find(skip);
    // Ports were never counted in this table, so a port passed as `skip` must not be subtracted.
    if (own && !IsPortSymbol(skip) && EqualsFolded(own->text, folded)) --count;
    return count > 0;
}

void SheetRefDesIndex::Unique(const SymbolRecord* symbol, char* text) const {
    if (!text) return;
    char prefix[kSymbolTextSize];
    UniqueRefDesPrefix(sheet_, symbol, text, prefix);
    const std::string folded = Folded(prefix);
    // A prefix that no symbol on the sheet has used starts at 1.
    int32_t number = 1;
    if (const Numbers* found = prefixes_.Find(folded)) {
        const Numbers& numbers = *found;
        // The lowest number no other symbol uses: the symbol's own counts as free.
        number = int32_t(numbers.used.size() * 64);
        size_t w = std::min(numbers.fullBefore, numbers.used.size());
        for (; w < numbers.used.size(); ++w) {
            // Bit 0 of the first word is treated as used. With 1, 2 and 4 taken the word reads
            // 10111 in binary, its three trailing ones give number 3. If all words are full, the
            // number stays at the first one past them.
            const uint64_t bits = numbers.used[w] | (w == 0 ? 1 : 0);
            if (bits != ~uint64_t(0)) {
                number = int32_t(w * 64) + std::countr_one(bits);
                break;
            }
        }
        // All words before w were found full, so the next search can start here. This holds until
        // Count frees a number in an earlier word.
        numbers.fullBefore = w;
        const Entry* own = entries_.Find(symbol);
        // The symbol's own number counts as free only when no other symbol shares it. If 1, 2 and
        // 3 are taken and the symbol itself is number 3, the search finds 4 and the smaller 3 is
        // kept.
        if (own && own->number > 0 && EqualsFolded(std::string_view(own->text).substr(0, own->prefixLength), folded) &&
            numbers.count[size_t(own->number)] == 1)
            number = std::min(number, own->number);
    }
    const std::string designator = std::string(prefix) + std::to_string(number);
    StrNCpy(text, kSymbolTextSize, designator.c_str(), kSymbolTextSize - 1);
}

void GetSymbolsDisplayDesignator(SheetRecord* sheet, const SymbolRecord* symbol, char* designator) {
    Clear(designator);
    if (!symbol || !designator) return;
    StringBlock block = BlockOf(sheet);
    if (!symbol->component && !IsSheetSymbol(symbol)) {
        GetSymbolRefName(symbol, block, designator);
        return;
    }
    if (sheet && sheet->project && sheet->hierarchyContext && gHooks.loadContextAnnotation)
        gHooks.loadContextAnnotation(sheet);
    // This must follow the loading of the hierarchy context above, since the annotation is read
    // from what that loads.
    const int32_t slot = GetSymbolAnnotation(sheet, symbol->serial, designator);
    const bool suffixes = SuffixEnabled(sheet);
    // The default designator is built with the suffix setting passed in, so the suffix is appended
    // separately only to a stored annotation, using its slot.
    if (!designator[0]) {
        if (symbol->component)
            GetDefaultCompRefDes(symbol->component, symbol->kind.comp.symbol, block, suffixes, designator);
        else if (gHooks.getDefaultSheetSymbolRefDes)
            gHooks.getDefaultSheetSymbolRefDes(symbol, block, designator);
    } else if (symbol->component && suffixes) {
        AppendRefDesSuffix(symbol->component, slot, block, designator);
    }
}

int32_t ChangeSymbolsAnnotation(SheetRecord* sheet, SymbolRecord* symbol, const char* designator, int32_t slot,
                                Rect* area) {
    if (!sheet || !symbol) return 0;
    const char* wanted = designator ? designator : "";
    // A symbol without annotation keeps its designator as an attribute, and `slot` plays no part.
    // The comparison is exact, so a change of case alone counts as a change.
    if (!symbol->component && !IsSheetSymbol(symbol)) {
        char current[kSymbolTextSize];
        GetSymbolRefName(symbol, sheet->stringBlock, current);
        if (std::strcmp(current, wanted) == 0) return 0;
        SetSymbolRefName(symbol, sheet->stringBlock, wanted);
        if (TextRecord* text = SymbolText(sheet, symbol, kTextKindDesignator)) {
            if (!wanted[0]) {
                // The bounds join the area before the text is removed, because the record is gone
                // afterwards.
                if (area) VXUnionRect(area, &text->bounds, area);
                LLRemoveOrFree(sheet->textList, text, nullptr, true);
            } else {
                ChangeSheetText(sheet, text, wanted, area);
            }
        }
        return kAnnotationChanged;
    }
    // A sheet symbol has no sections to choose from, so it is put in slot 0 whatever the caller
    // passes.
    if (IsSheetSymbol(symbol)) slot = 0;
    // An empty designator or a negative slot clears the annotation altogether; a slot cannot be
    // kept without a designator.
    const bool set = wanted[0] && slot >= 0;
    const int32_t changed = set ? SetSymbolAnnotation(sheet, symbol->serial, wanted, slot)
                                : SetSymbolAnnotation(sheet, symbol->serial, nullptr, -1);
    if (!changed) return 0;
    // The text on the sheet shows the display form, which may carry a suffix or be the default
    // after clearing, so it is read back instead of using `wanted`.
    char shown[kSymbolTextSize];
    GetSymbolsDisplayDesignator(sheet, symbol, shown);
    if (gHooks.setSymbolCtxText)
        gHooks.setSymbolCtxText(sheet, symbol, set ? slot : GetSymbolSlotIndex(sheet, symbol), shown, area);
    return kAnnotationChanged;
}

// ---- Library items and pin texts ----

OSStatus AddLibItemSymbolsToSheet(SheetRecord* sheet, LibraryItem* item, ComponentRecord* component,
                                  int32_t symbolIndex, int32_t ids[2]) {
    // Set before any check, so the caller finds -1 in both ids even when the parameters are
    // refused.
    if (ids) ids[0] = ids[1] = -1;
    if (!sheet || !item) return status::kParamErr;
    ImageList* images = item->imageList;
    const auto add = [&](int32_t symbol, int32_t which, int32_t* id) {
        *id = -1;
        Ptr data = GetLibSymbolData(item, symbol, which);
        // A drawing the item does not have is no failure: its id stays -1 and the work goes on.
        // Only a drawing that exists but could not be added gives false.
        if (!data) return true;
        *id = AddSymbolToMap(sheet->symbolMap, data, -1, images);
        return *id >= 0;
    };
    if (!component) {
        int32_t pair[2];
        const bool added = add(symbolIndex, 0, &pair[0]) && add(symbolIndex, 1, &pair[1]);
        if (ids) std::copy(pair, pair + 2, ids);
        return added ? status::kNoErr : status::kOutOfMemory;
    }
    // The smaller count keeps the loop inside both the item's symbols and the component's entries.
    const int32_t count = std::min<int32_t>(item->head.symbolCount, component->symbolCount);
    for (int32_t s = 0; s < count; ++s) {
        CompSymbolEntry& entry = CompSymbols(component)[s];
        if (!add(s, 0, &entry.mapId) || !add(s, 1, &entry.secondMapId)) return status::kOutOfMemory;
        const int32_t pins = CountLibSymbolPins(item, 0, s);
        const uint16_t* narrow = GetLibSymbolPinDataIds(item, s);
        if (pins <= 0 || !narrow) continue;
        auto* wide = reinterpret_cast<uint32_t*>(AllocPtr(gGenPool, uint32_t(pins) * 4));
        if (!wide) return status::kOutOfMemory;
        // The library holds pin-data ids in 16 bits and the component takes them in 32, so they
        // are widened one by one. The block is then handed to the component and not freed here.
        for (int32_t p = 0; p < pins; ++p) wide[p] = narrow[p];
        SetCompSymbolPinDataIds(component, s, wide);
    }
    return status::kNoErr;
}

void SetSymbolInstancePinText(SheetRecord* sheet, SymbolRecord* symbol, int32_t section) {
    if (!sheet || !symbol || !symbol->component) return;
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    char text[kPinTextSize];
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) {
        if (t->owner != TextOwnerSerial(symbol->serial)) continue;
        // The kind of a pin text packs two things: what it shows (pin number or pin name) and the
        // node it belongs to. Other texts of the symbol are left alone.
        const uint16_t mark = t->kind & kTextKindPinAttribute;
        if (mark != kTextKindPinNumber && mark != kTextKindPinName) continue;
        const int32_t node = t->kind & kTextKindNodeMask;
        uint32_t id = 0xFFFFFFFF;
        GetCompPinInfo(symbol->component, sheet->stringBlock, pinSet, uint16_t(section), node, text, &id);
        // The first call fills in the pin's text and its pin-data id. For a name text the id is
        // then used to look up the name, which goes into the same buffer.
        if (mark == kTextKindPinName) GetIndexedPinDataName(sheet->pinDataTable, int32_t(id), sheet->stringBlock, text);
        SetTextRecordString(t, sheet->stringBlock, text);
        // The bounds depend on the string, so they are computed after it is set.
        CalcTextBounds(nullptr, t, sheet->stringBlock);
    }
}

void OpenSymbolSourceItem(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return;
    char library[kSymbolTextSize] = "", name[kSymbolTextSize];
    if (symbol->libraryName != kNoLibraryName)
        ExtractStringSpec(symbol->libraryName, sheet->stringBlock, library, sizeof library);
    GetSymbolName(symbol, sheet->stringBlock, name);
    int32_t fileIndex = -1, itemIndex = -1;
    // Both indexes stay -1 when the hook is missing or finds nothing, which leads to the sub-sheet
    // branch below.
    if (gHooks.locateLibraryFileItem) gHooks.locateLibraryFileItem(library, name, &fileIndex, &itemIndex);

    const char* message = nullptr;
    const char* argument = name;
    bool opened = false;
    if (fileIndex >= 0) {
        // The cached file and item are set before the browser opens the file. The item may be
        // unknown even though its file was found.
        if (gHooks.setCachedLibraryFile) gHooks.setCachedLibraryFile(fileIndex);
        if (itemIndex >= 0 && gHooks.setCachedLibraryItem) gHooks.setCachedLibraryItem(itemIndex);
        VXWindowRecordTag* window = nullptr;
        const int32_t kind = gHooks.openLibBrowserFile ? gHooks.openLibBrowserFile(fileIndex, &window) : 0;
        if (kind == kLibEditorWindowKind) {
            // An opened window counts as success even if the item is not in it, so the sub-sheet
            // is not tried and the message names the missing item.
            opened = true;
            if (gHooks.findAndSelectLibEditorItem && gHooks.findAndSelectLibEditorItem(window, name)) {
                if (gHooks.editSelectedLibItems) gHooks.editSelectedLibItems(window);
            } else {
                message = "An item named \"%s\" was not found in the library.";
            }
        } else if (kind == kSheetWindowKind) {
            opened = true;
            SheetRecord* openedSheet = WindowToDrawing(window);
            if (!gHooks.openSheetFileSymbolEditor || !gHooks.openSheetFileSymbolEditor(openedSheet, name))
                message = "The sheet does not contain a symbol definition named \"%s\".";
        }
    }
    // Reached when no library file was located or no window of a known kind opened. Only a symbol
    // flagged as coming from a sub-sheet, in a sheet with a project, can be followed further.
    if (!opened) {
        SheetRecord* sub = nullptr;
        if ((symbol->flags & kSymbolFlagFileSymbol) && sheet->project && gHooks.enterSubSheet)
            sub = gHooks.enterSubSheet(sheet, symbol);
        if (sub) {
            if (!gHooks.openSheetFileSymbolEditor || !gHooks.openSheetFileSymbolEditor(sub, name))
                message = "The sheet does not contain a symbol definition named \"%s\".";
        } else {
            message = (symbol->flags & kSymbolFlagFileSymbol) ? "Could not find a sub-sheet file named \"%s\"."
                                                              : "Could not find a library file named \"%s\".";
            // These two messages are about a file, so they show the library name instead of the
            // symbol's. It is empty for a symbol without one.
            argument = library;
        }
    }
    if (message) Report(message, argument);
    if (fileIndex >= 0 && gHooks.invalidateActiveBrowser) gHooks.invalidateActiveBrowser();
}

}  // namespace plexa
