// Components: the identity hash, equality, compatibility and similarity; see components.h.
#include <algorithm>
#include <cstring>

#include "foundation/hash.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/sheetrecord.h"
#include "model/symbolrecord.h"

namespace plexa {

namespace {

// Decides when two components count as the same, at three levels of strictness. Identity compares
// string specs and raw bytes, so it holds only for components whose strings are in one block; a
// cached hash rules out most candidates first. Compatibility compares extracted texts and so works
// across blocks and pin tables, while similarity checks only that two placed symbols have
// components of the same shape that share a name. The low 16 bits of the hash depend on no spec,
// which lets the two looser tests use them as a quick filter.
constexpr uint32_t kCompHashSeed = 0x434F4D50;  // 'COMP'

bool SameText(const char* a, const char* b) { return StrCINCmp(a, b, kCompTextSize) == 0; }

// The bytes of a section that identity covers: its head and its pin numbers over the pin sets.
uint32_t SectionBytes(const ComponentRecord* c, const ComponentSection* s) {
    // With 3 pins and 2 pin sets this is the head plus 3 * 2 * 4 = 24 bytes. The block's real size
    // is the upper limit, so a shorter section is not read past its end.
    const uint32_t wanted = uint32_t(sizeof(ComponentSection)) + uint32_t(s->pinCount) * c->pinSetCount * 4;
    return std::min(wanted, SizeOfPtr(s));
}

uint32_t HashOf(ComponentRecord* c, StringBlock block) {
    // A hash of 0 stands for not computed yet; functions that change hashed content reset it to 0.
    if (c->hash == 0) CalcCompHash(c, block);
    return c->hash;
}

bool SameBytes(const void* a, const void* b) {
    // Two missing blocks are equal, while a missing one never equals a present one, even an empty
    // one.
    if (!a || !b) return a == b;
    const uint32_t size = SizeOfPtr(a);
    return size == SizeOfPtr(b) && std::memcmp(a, b, size) == 0;
}

}  // namespace

uint32_t CalcCompHash(ComponentRecord* c, StringBlock block) {
    if (!c) return 0;
    uint32_t h = BuildHash(kCompHashSeed, c->sectionCount);
    char suffix[kCompTextSize];
    for (int32_t i = c->sectionCount - 1; i >= 0; --i) {
        const ComponentSection* s = CompSections(c)[i];
        uint32_t v = s ? s->pinCount : 0;
        // A suffix counts only when there are at least two sections, as only then does it appear
        // in a designator.
        if (s && c->sectionCount >= 2) {
            GetCompSectionSuffix(s, block, suffix);
            for (const char* p = suffix; *p; ++p) {
                const unsigned char ch = static_cast<unsigned char>(*p);
                // Letters are folded to upper case because the text comparisons ignore case too. A
                // 14-pin section with suffix b adds 14 + 66 = 80, the same as with suffix B.
                v += ch >= 'a' && ch <= 'z' ? ch - 32u : ch;
            }
        }
        h = BuildHash(h, v);
    }
    // Up to here only section counts, pin counts and suffix texts went in, so the low half is the
    // same for matching components of different string blocks. What follows mixes in specs and map
    // ids, which have meaning within one block only.
    const uint32_t signature = h & 0xFFFF;
    h = BuildHash(h, c->symbolCount);
    for (int32_t i = c->symbolCount - 1; i >= 0; --i) {
        h = BuildHash(h, uint32_t(CompSymbols(c)[i].mapId));
        h = BuildHash(h, uint32_t(CompSymbols(c)[i].secondMapId));
    }
    h = BuildHash(h, c->sectionCount);
    for (int32_t i = c->sectionCount - 1; i >= 0; --i) {
        const ComponentSection* s = CompSections(c)[i];
        if (s) h = HashMem(h, s, SectionBytes(c, s));
    }
    h = BuildHash(h, c->packageCount);
    h = BuildHash(h, uint32_t(int32_t(c->nameCount)));
    for (int32_t i = c->nameCount - 1; i >= 0; --i) h = BuildHash(h, CompNames(c)[i]);
    // The halves are joined: signature 0x1234 and h 0xABCD5678 give 0xABCD1234.
    c->hash = signature | (h & 0xFFFF0000);
    return c->hash;
}

bool EqualComps(ComponentRecord* a, ComponentRecord* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    // The hashes are compared as stored, so both must have been computed before the call, as
    // FindIdenticalComp does. The prefix is compared here because the hash leaves it out.
    if (a->hash != b->hash || a->refPrefix != b->refPrefix || a->sectionCount != b->sectionCount ||
        a->nameCount != b->nameCount || a->symbolCount != b->symbolCount || a->packageCount != b->packageCount ||
        a->pinSetCount != b->pinSetCount)
        return false;
    for (int32_t i = 0; i < a->sectionCount; ++i) {
        const ComponentSection *x = CompSections(a)[i], *y = CompSections(b)[i];
        // Two missing sections match; a missing one against a present one does not.
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        const uint32_t bytes = SectionBytes(a, x);
        // Comparing the bytes covers the symbol index, the suffix spec and the pin number specs
        // together. Specs stand in for texts here, which is why both components must use the same
        // string block.
        if (x->pinCount != y->pinCount || bytes != SectionBytes(b, y) || std::memcmp(x, y, bytes) != 0) return false;
    }
    for (int32_t i = 0; i < a->symbolCount; ++i) {
        const CompSymbolEntry &x = CompSymbols(a)[i], &y = CompSymbols(b)[i];
        // The pin data ids are not part of the hash, so components that differ only in them are
        // told apart here.
        if (x.mapId != y.mapId || x.secondMapId != y.secondMapId || !SameBytes(x.pinDataIds, y.pinDataIds))
            return false;
    }
    for (int32_t i = 0; i < a->packageCount; ++i) {
        const CompPackage &x = CompPackages(a)[i], &y = CompPackages(b)[i];
        if (x.name != y.name || x.footprint != y.footprint) return false;
    }
    for (int32_t i = 0; i < a->pinSetCount; ++i)
        if (!SameBytes(CompHiddenPins(a)[i], CompHiddenPins(b)[i])) return false;
    for (int32_t i = 0; i < a->nameCount; ++i)
        if (CompNames(a)[i] != CompNames(b)[i]) return false;
    return true;
}

ComponentRecord* FindIdenticalComp(LinkListHeader* list, ComponentRecord* component, StringBlock block) {
    if (!component) return nullptr;
    HashOf(component, block);
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(list)); c; c = c->next) {
        // A component that is already in the list finds itself, which AddCompToList relies on so
        // as not to free it.
        if (c == component) return c;
        HashOf(c, block);
        if (EqualComps(c, component)) return c;
    }
    return nullptr;
}

bool AreSectionsCompatible(const ComponentSection* a, StringBlock blockA, int32_t pinSetA, const ComponentSection* b,
                           StringBlock blockB, int32_t pinSetB) {
    if (!a || !b || a->pinCount != b->pinCount) return false;
    char x[kCompTextSize], y[kCompTextSize];
    GetCompSectionSuffix(a, blockA, x);
    GetCompSectionSuffix(b, blockB, y);
    // Suffixes are compared as text without case, since specs of different blocks cannot be
    // compared.
    if (!SameText(x, y)) return false;
    for (int32_t p = 0; p < a->pinCount; ++p) {
        GetCompSectionPinNumber(a, blockA, pinSetA, p, x);
        bool found = false;
        // The position of a pin does not matter: numbers 1, 2, 3 match 3, 1, 2. Each number of the
        // first section is looked up among all of the second's, so the cost grows with the square
        // of the pin count.
        for (int32_t q = 0; q < b->pinCount && !found; ++q) {
            GetCompSectionPinNumber(b, blockB, pinSetB, q, y);
            found = SameText(x, y);
        }
        if (!found) return false;
    }
    return true;
}

int32_t AreCompsCompatible(ComponentRecord* a, int32_t packageA, int32_t nameIndexA, StringBlock blockA,
                           PinDataTable pinsA, ComponentRecord* b, StringBlock blockB, PinDataTable pinsB,
                           bool comparePrefix) {
    if (!a || !b) return -1;
    // Only the low halves are compared, because the high halves hold specs of two different
    // blocks.
    if ((HashOf(a, blockA) & 0xFFFF) != (HashOf(b, blockB) & 0xFFFF) || a->sectionCount != b->sectionCount)
        return -1;
    char x[kCompTextSize], y[kCompTextSize];
    if (comparePrefix) {
        GetCompRefPrefix(a, blockA, x);
        GetCompRefPrefix(b, blockB, y);
        if (!SameText(x, y)) return -1;
    }
    GetCompName(a, blockA, nameIndexA, x);
    // The chosen name of the first component may be any one of the second's names, at whatever
    // index.
    if (GetCompNameIndex(b, blockB, x) < 0) return -1;
    int32_t packageB = 0, setA = 0, setB = 0;
    // The package is matched by name, and the footprints must agree as well. The pin sets of the
    // two matched packages then decide which pin numbers are compared below.
    if (a->packageCount) {
        GetCompPackageName(a, blockA, packageA, x);
        packageB = FindCompPackageWithName(b, blockB, x);
        if (packageB < 0) return -1;
        GetCompPackageFootprint(a, blockA, packageA, x);
        GetCompPackageFootprint(b, blockB, packageB, y);
        if (!SameText(x, y)) return -1;
        setA = GetPackagePinSet(a, packageA);
        setB = GetPackagePinSet(b, packageB);
    } else if (b->packageCount) {
        // A component with packages is never compatible with one that has none; when neither has
        // any, package 0 and pin set 0 stand for both.
        return -1;
    }
    for (int32_t i = 0; i < a->sectionCount; ++i)
        if (!AreSectionsCompatible(CompSections(a)[i], blockA, setA, CompSections(b)[i], blockB, setB)) return -1;
    const int32_t hidden = CountCompSymbolPins(a, setA, kCompHiddenPins);
    if (hidden != CountCompSymbolPins(b, setB, kCompHiddenPins)) return -1;
    for (int32_t i = 0; i < hidden; ++i) {
        uint32_t idA = kCompNoPinData;
        GetCompHiddenPinInfo(a, blockA, setA, i, x, &idA);
        // Hidden pins are matched by number, in any order, and the matched pair must also have the
        // same pin name in their own tables. A hidden pin without a number finds no match and
        // makes the components incompatible.
        const int32_t match = FindCompHiddenPin(b, blockB, setB, false, pinsB, x);
        if (match < 0) return -1;
        uint32_t idB = kCompNoPinData;
        GetCompHiddenPinInfo(b, blockB, setB, match, nullptr, &idB);
        GetIndexedPinDataName(pinsA, int32_t(idA), blockA, x);
        GetIndexedPinDataName(pinsB, int32_t(idB), blockB, y);
        if (!SameText(x, y)) return -1;
    }
    // The result is the matching package of the second component, so 0 is a match and only
    // negative values mean none.
    return packageB;
}

ComponentRecord* FindCompatibleComp(ComponentRecord* component, int32_t package, int32_t nameIndex,
                                    StringBlock block, PinDataTable pins, LinkListHeader* list,
                                    StringBlock listBlock, PinDataTable listPins, bool comparePrefix,
                                    int32_t* listPackage) {
    // 0xFFFF marks no package until a match is found, so the caller need not set it beforehand.
    if (listPackage) *listPackage = 0xFFFF;
    for (auto* c = static_cast<ComponentRecord*>(LLFirst(list)); c; c = c->next) {
        const int32_t found =
            AreCompsCompatible(component, package, nameIndex, block, pins, c, listBlock, listPins, comparePrefix);
        if (found >= 0) {
            if (listPackage) *listPackage = found;
            return c;
        }
    }
    return nullptr;
}

bool DoSymbolsHaveSimilarComps(SheetRecord* sheet, SymbolRecord* a, SymbolRecord* b) {
    if (!a || !b || !a->component || !b->component) return false;
    ComponentRecord *x = a->component, *y = b->component;
    if (x == y) return true;
    StringBlock block = sheet ? sheet->stringBlock : nullptr;
    if ((HashOf(x, block) & 0xFFFF) != (HashOf(y, block) & 0xFFFF) || x->sectionCount != y->sectionCount ||
        x->symbolCount != y->symbolCount)
        return false;
    char name[kCompTextSize];
    GetCompName(x, block, a->kind.comp.nameIndex, name);
    // One shared name is enough: first the name that symbol a uses is sought in b's component,
    // then the reverse.
    bool named = GetCompNameIndex(y, block, name) >= 0;
    if (!named) {
        GetCompName(y, block, b->kind.comp.nameIndex, name);
        named = GetCompNameIndex(x, block, name) >= 0;
    }
    if (!named) return false;
    // Every drawing must serve as many sections and have as many pins in both components; pin
    // numbers and packages are not compared.
    for (int32_t s = 0; s < x->symbolCount; ++s) {
        if (CountCompSectionsUsingSymbol(x, s) != CountCompSectionsUsingSymbol(y, s) ||
            CountCompSymbolPins(x, 0, uint16_t(s)) != CountCompSymbolPins(y, 0, uint16_t(s)))
            return false;
    }
    return true;
}

}  // namespace plexa
