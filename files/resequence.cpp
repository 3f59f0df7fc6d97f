// Signal-name resequencing over a sheet or a project hierarchy. The sheet table and the prefix
// table live only during one `Resequence`; the sheets of the walk are held (pinned) from the
// collection to the end, so instances keep the handles of their signals and port symbols.
#include "files/resequence.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/hierarchy.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "model/modelhooks.h"
#include "model/portnames.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/texts.h"

namespace plexa {

namespace {

// Renumbers signals whose names are a sheet prefix plus a number, either throughout or just where
// such names collide. Resequence fills a Work step by step: ListSheets, PinSheets, CollectSheet
// for each sheet, SortInstances, AssignmentOrder, MarkConflictingInstances when resolving,
// AssignNewNumbers and ApplyInMemory, followed by the saving. The steps refer to sheets, prefixes
// and sorted instances by index, so those vectors must keep their order once an index has been
// taken. New numbers are fully worked out before the first name is set.
ResequenceHooks gHooks;

// SignalInstance::flags.
constexpr uint8_t kInstModulePort = 0x01;
// Set on module ports and on non-local signals that a symbol names. Instances of one name that
// carry it receive one common new number, so a net joined by its name stays joined.
constexpr uint8_t kInstNamedBySymbol = 0x02;
constexpr uint8_t kInstChanged = 0x04;
constexpr uint8_t kInstConflicting = 0x08;
// Exported signals become instances only while conflicts are being resolved. They come first in
// the assignment order and are never marked as conflicting, so they keep their numbers.
constexpr uint8_t kInstExported = 0x10;
// Marks an instance whose group of equal names was already handled, so MarkConflictingInstances
// treats a group once.
constexpr uint8_t kInstVisited = 0x20;
constexpr uint8_t kInstApplied = 0x40;

struct SignalInstance {
    uint32_t item;       // the signal's place in its sheet's list, or a module port's serial
    uint32_t number;     // current
    uint32_t newNumber;
    // Index into Work::sheets, through which the prefix, width and order key are found.
    uint16_t sheet;      // sheet id
    uint8_t zeros;       // leading zeros of the current name
    uint8_t flags;
};
// Three 4-byte fields, one 2-byte field and two 1-byte fields make 16 bytes without padding; a
// further field would stop the build here.
static_assert(sizeof(SignalInstance) == 16);

// An instance and the object it names, held while its sheet is pinned.
struct Instance {
    SignalInstance rec;
    // kInstModulePort in rec.flags tells which of the two it is, and ApplyInMemory casts by that
    // flag. The pointer is borrowed from the sheet.
    void* ref;  // SignalHandle, or SymbolRecord* of a module port
};

struct PrefixEntry {
    std::string prefix;
    bool reserves = false;           // has a used-number table
    std::vector<bool> used;          // bit 0 set
    uint32_t counter = 0;            // the last number given
    // Marks n as taken. The table grows with 128 spare entries to save resizing: with 128 entries,
    // reserving 500 resizes it to 628.
    void Reserve(int32_t n) {
        if (!reserves || n < 0 || n > kResequenceNumberLimit) return;
        if (size_t(n) >= used.size()) used.resize(size_t(n) + 128, false);
        used[size_t(n)] = true;
    }
    // A number beyond the end of the table counts as free, since Reserve grows the table for each
    // number it records.
    bool IsUsed(uint32_t n) const { return reserves && n < used.size() && used[n]; }
};

struct SheetEntry {
    SheetSpec* spec = nullptr;
    SheetRecord* sheet = nullptr;
    // True while this work owns the loaded sheet and must release it; sheets found in memory keep
    // it false.
    bool loadedHere = false;
    uint16_t prefixId = 0;
    // The smallest hierarchy order among the sheet's nodes; lower keys are numbered first.
    uint32_t orderKey = 0;
    uint16_t width = 3;
};

struct Work {
    ProjectRecord* project = nullptr;
    bool resolve = false;
    int32_t firstNumber = 1;
    int32_t portLevel = 1;
    std::vector<SheetEntry> sheets;
    std::vector<PrefixEntry> prefixes;
    std::vector<Instance> instances;

    // Releases on every way out, including a failed PinSheets, where just the sheets loaded before
    // the failure have loadedHere set.
    ~Work() {
        for (SheetEntry& entry : sheets)
            if (entry.loadedHere && entry.sheet) StoreReleaseSheet(entry.sheet);
    }
};

// A node counts as below itself, so the starting sheet passes this test too.
bool IsBelow(const SheetNode* node, const SheetNode* top) {
    for (const SheetNode* n = node; n; n = n->parent)
        if (n == top) return true;
    return false;
}

// Looks at the flags from node up to and including top; with a null top it goes on to the root.
bool InCircularBranch(const SheetNode* node, const SheetNode* top) {
    for (const SheetNode* n = node; n; n = n->parent) {
        if (n->flags & kSheetNodeCircular) return true;
        if (n == top) break;
    }
    return false;
}

SheetSpec* SpecOfSheet(ProjectRecord* project, SheetRecord* sheet) {
    if (!sheet || !project) return nullptr;
    // The sheet's own spec pointer is used only when the sheet belongs to this project; otherwise
    // the project is searched.
    if (sheet->sheetSpec && sheet->project == project) return sheet->sheetSpec;
    return GetSheetSpecFromSheet(sheet, project);
}

// The sheets of the walk with their order keys, in walk order.
void ListSheets(Work& work, SheetRecord* activeSheet, uint16_t flags, bool descend, int32_t depth) {
    ProjectRecord* project = work.project;
    SheetSpec* activeSpec = SpecOfSheet(project, activeSheet);
    const bool activeOnly = (flags & kResequenceActiveSheet) && activeSheet;
    auto add = [&](SheetSpec* spec, uint32_t order) {
        for (SheetEntry& entry : work.sheets)
            if (entry.spec == spec) {
                // A sheet placed several times is listed once under its earliest place: orders 7
                // and then 3 leave the key at 3.
                entry.orderKey = std::min(entry.orderKey, order);
                return;
            }
        SheetEntry entry;
        entry.spec = spec;
        entry.orderKey = order;
        work.sheets.push_back(entry);
    };
    // Without a project, or when the active sheet has no spec in it, there is no hierarchy to
    // walk, so the given sheet is taken directly and PinSheets finds it already filled in.
    if (!project || (activeOnly && !activeSpec)) {
        if (activeSheet) {
            SheetEntry entry;
            entry.spec = activeSpec;
            entry.sheet = activeSheet;
            work.sheets.push_back(entry);
        }
        return;
    }
    SheetTree* tree = project->hierarchy;
    // With no hierarchy the project's spec list supplies the order, numbered 1, 2, 3 and so on.
    if (!tree || !tree->first) {
        uint32_t n = 0;
        for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec;
             spec = static_cast<SheetSpec*>(LLGetNext(project->sheetSpecs, spec)))
            if (!activeOnly || spec == activeSpec) add(spec, ++n);
        return;
    }
    SortProjectHierarchy(project, (flags & kResequenceDepthFirst) != 0);
    SheetNode* start = activeOnly ? GetSheetNodeUsingSheetSpec(project, activeSpec) : nullptr;
    // The active sheet has a spec but no node in the hierarchy, so it is processed alone.
    if (activeOnly && !start) {
        add(activeSpec, 0);
        return;
    }
    // Without descending the limit is 0, which leaves the start sheet itself or, with no start,
    // the nodes of depth 0.
    const int32_t limit = descend ? depth : 0;
    for (SheetNode* node = NextSheetNode(tree, nullptr); node; node = NextSheetNode(tree, node)) {
        if (!node->sheetSpec) continue;
        if (start) {
            // Depth is counted from the start node: with a start at depth 2 and a limit of 1, a
            // node at depth 3 stays and one at depth 4 is dropped.
            if (!IsBelow(node, start) || node->depth - start->depth > limit) continue;
            // The start is kept even when it is flagged circular, but then nothing below it is
            // taken, because the upward walk meets its flag.
            if (InCircularBranch(node, start) && node != start) continue;
        } else {
            if (node->depth > limit || InCircularBranch(node, nullptr)) continue;
        }
        add(node->sheetSpec, node->order);
    }
    // Every node of a visited sheet counts for its order key.
    for (SheetNode* node = NextSheetNode(tree, nullptr); node; node = NextSheetNode(tree, node))
        for (SheetEntry& entry : work.sheets)
            if (entry.spec == node->sheetSpec) entry.orderKey = std::min(entry.orderKey, node->order);
}

// Takes every sheet of the walk from memory or from its file; the first failure stops it.
OSStatus PinSheets(Work& work, SheetRecord* activeSheet) {
    for (SheetEntry& entry : work.sheets) {
        if (entry.sheet) continue;
        // The caller's sheet is preferred over a lookup or a load, so the names change in the very
        // record the caller holds.
        if (activeSheet && entry.spec && SpecOfSheet(work.project, activeSheet) == entry.spec) {
            entry.sheet = activeSheet;
            continue;
        }
        if ((entry.sheet = StoreGetLoadedSheet(work.project, entry.spec))) continue;
        const OSStatus st = StoreLoadSheet(work.project, entry.spec, &entry.sheet);
        if (st != 0) return st;
        // Set only after a successful load, so the destructor does not release a sheet that this
        // work did not obtain.
        entry.loadedHere = true;
    }
    return 0;
}

uint16_t PrefixIdOf(Work& work, const char* prefix) {
    for (size_t i = 0; i < work.prefixes.size(); ++i)
        if (StrCINCmp(work.prefixes[i].prefix.c_str(), prefix, 0xFFFF) == 0) return uint16_t(i);
    PrefixEntry entry;
    entry.prefix = prefix;
    // One below the first number, because AssignNewNumbers increments before use: a first number
    // of 100 stores 99 and gives 100.
    entry.counter = uint32_t(work.firstNumber - 1);
    // Used numbers matter when some names stay as they are, which happens when resolving or when
    // exported names are kept. In a full renumbering without export scope every collected number
    // is replaced, so nothing is reserved.
    entry.reserves = work.resolve || work.portLevel == kScopeExport;
    if (entry.reserves) entry.used.assign(128, false), entry.used[0] = true;
    work.prefixes.push_back(std::move(entry));
    return uint16_t(work.prefixes.size() - 1);
}

void CollectSheet(Work& work, uint16_t sheetId) {
    SheetEntry& entry = work.sheets[sheetId];
    SheetRecord* sheet = entry.sheet;
    char prefix[8];
    GetSheetSignalPrefix(sheet, prefix);
    entry.prefixId = PrefixIdOf(work, prefix);
    entry.width = std::clamp<uint16_t>(sheet->stored.signalDigits, 1, 9);
    // Taken after PrefixIdOf, whose push_back can move the entries; a reference from before that
    // call could dangle.
    PrefixEntry& table = work.prefixes[entry.prefixId];
    auto add = [&](uint32_t item, void* ref, int32_t number, int32_t zeros, uint8_t flags) {
        Instance inst{};
        inst.rec.item = item;
        inst.rec.number = uint32_t(number);
        // Starts equal to the current number, so an instance that AssignNewNumbers skips still
        // shows its right number to others that look it up.
        inst.rec.newNumber = uint32_t(number);
        inst.rec.sheet = sheetId;
        inst.rec.zeros = uint8_t(std::clamp(zeros, 0, 255));
        inst.rec.flags = flags;
        inst.ref = ref;
        work.instances.push_back(inst);
    };
    uint32_t position = 0;
    for (auto signal = static_cast<SignalHandle>(LLFirst(sheet->signalList)); signal;
         signal = static_cast<SignalHandle>(LLGetNext(sheet->signalList, signal)), ++position) {
        int32_t zeros = 0;
        const int32_t number = IsPrefixedSignalName(sheet, signal, nullptr, &zeros);
        // A negative result means that the name is not the sheet's prefix plus a number, and such
        // signals are left alone.
        if (number < 0) continue;
        int32_t named = 0;
        const int32_t scope = CalcSignalScope(work.project, sheet, signal, &named);
        if (work.portLevel != kScopeExport || scope != kScopeExport) {
            // A local signal is not flagged even if a symbol names it, so it gets a number of its
            // own.
            add(position, signal, number, zeros, named && scope != kScopeLocal ? kInstNamedBySymbol : 0);
            if (work.resolve) table.Reserve(number);
        } else {
            // While resolving, an exported signal must take part so that others are found to
            // collide with it; in a full renumbering it is enough to reserve its number.
            if (work.resolve) add(position, signal, number, zeros, kInstExported);
            table.Reserve(number);
        }
    }
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
        // The masked comparison needs the module port bit set and the buss port bit clear.
        if ((symbol->flags & (kSymbolFlagModulePort | kSymbolFlagBussPort)) != kSymbolFlagModulePort) continue;
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, 0, nullptr, nullptr);
        if (!signal) continue;
        char name[kSymbolTextSize];
        if (GetPortSymbolName(sheet, symbol, signal, name) != 0) continue;  // not a name of its own
        int32_t zeros = 0;
        const int32_t number = IsPrefixedSignalName(sheet, nullptr, name, &zeros);
        if (number < 0) continue;
        if (work.portLevel != kScopeExport) {
            add(symbol->serial, symbol, number, zeros, kInstModulePort | kInstNamedBySymbol);
            if (work.resolve) table.Reserve(number);
        } else {
            // Under export scope a port's name is kept, so its number is just blocked for the
            // signals being renamed.
            table.Reserve(number);
        }
    }
}

// Zeros count as well as the number, so "N7" and "N007" are different names and do not conflict.
bool EqualInstances(const SignalInstance& a, const SignalInstance& b, const Work& work) {
    return a.number == b.number && a.zeros == b.zeros &&
           work.sheets[a.sheet].prefixId == work.sheets[b.sheet].prefixId;
}

// Puts equal names next to each other, which FindBaseInstance and MarkConflictingInstances rely
// on.
void SortInstances(Work& work) {
    std::stable_sort(work.instances.begin(), work.instances.end(), [&](const Instance& x, const Instance& y) {
        const SignalInstance &a = x.rec, &b = y.rec;
        const SheetEntry &sa = work.sheets[a.sheet], &sb = work.sheets[b.sheet];
        if (sa.prefixId != sb.prefixId) return sa.prefixId < sb.prefixId;
        if (a.number != b.number) return a.number < b.number;
        if (a.zeros != b.zeros) return a.zeros > b.zeros;
        // Symbol-named instances lead their group, in order of sheet key, so the base of a group
        // is one of them whenever the group has one.
        const bool na = a.flags & kInstNamedBySymbol, nb = b.flags & kInstNamedBySymbol;
        if (na != nb) return na;
        return sa.orderKey < sb.orderKey;
    });
}

// Indexes into the sorted array, in assignment order.
std::vector<size_t> AssignmentOrder(const Work& work) {
    std::vector<size_t> order(work.instances.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        const SignalInstance &a = work.instances[i].rec, &b = work.instances[j].rec;
        const bool ea = a.flags & kInstExported, eb = b.flags & kInstExported;
        // Exported instances must be met before other members of their group, so that the others
        // are the ones to give way.
        if (ea != eb) return ea;
        const uint32_t ka = work.sheets[a.sheet].orderKey, kb = work.sheets[b.sheet].orderKey;
        if (ka != kb) return ka < kb;
        if (a.number != b.number) return a.number < b.number;
        if (a.zeros != b.zeros) return a.zeros > b.zeros;
        // The index settles remaining ties, so std::sort yields one definite order and a group's
        // base comes before its equals on the same key.
        return i < j;
    });
    return order;
}

// Steps back to the first instance of the equal run; it needs the order made by SortInstances.
size_t FindBaseInstance(const Work& work, size_t i) {
    while (i > 0 && EqualInstances(work.instances[i - 1].rec, work.instances[i].rec, work)) --i;
    return i;
}

// The first member of a group in assignment order keeps its name, and the others are marked unless
// they are exported or share the name through symbols. If sheets with keys 1 and 2 both have an
// ordinary signal N5, the one on key 2 is marked.
void MarkConflictingInstances(Work& work, const std::vector<size_t>& order) {
    auto& inst = work.instances;
    for (size_t k : order) {
        SignalInstance& first = inst[k].rec;
        if (first.flags & kInstVisited) continue;
        first.flags |= kInstVisited;
        for (size_t j = FindBaseInstance(work, k); j < inst.size() && EqualInstances(inst[j].rec, first, work); ++j) {
            SignalInstance& other = inst[j].rec;
            if (j == k || (other.flags & kInstVisited)) continue;
            other.flags |= kInstVisited;
            if (other.flags & kInstExported) continue;
            // Two symbol-named instances of one name are one connection, not a collision.
            if ((other.flags & kInstNamedBySymbol) && (first.flags & kInstNamedBySymbol)) continue;
            other.flags |= kInstConflicting;
        }
    }
}

bool AssignNewNumbers(Work& work, const std::vector<size_t>& order) {
    bool changed = false;
    for (size_t k : order) {
        SignalInstance& rec = work.instances[k].rec;
        if (work.resolve && !(rec.flags & kInstConflicting)) continue;
        const size_t base = FindBaseInstance(work, k);
        PrefixEntry& prefix = work.prefixes[work.sheets[rec.sheet].prefixId];
        // The base is also symbol-named and was reached earlier in the order, so its new number is
        // final. Ports named N4 on two sheets thus move to the same new number.
        if ((rec.flags & kInstNamedBySymbol) && base < k) {
            rec.newNumber = work.instances[base].rec.newNumber;
        } else {
            // The counter runs on per prefix: with 1, 2 and 5 used and a first number of 1, it
            // gives 3, 4 and then 6.
            do ++prefix.counter;
            while (prefix.IsUsed(prefix.counter));
            rec.newNumber = prefix.counter;
        }
        const int32_t zeros = ConstructPrefixedSignalName("", int32_t(rec.newNumber),
                                                          work.sheets[rec.sheet].width, nullptr, 0);
        // A different count of leading zeros is a change too, so a name can be rewritten to the
        // sheet's width while its number stays.
        if (rec.newNumber != rec.number || zeros != rec.zeros) {
            rec.flags |= kInstChanged;
            changed = true;
        }
    }
    return changed;
}

// Sets the new names in memory; returns the count of names set.
int32_t ApplyInMemory(Work& work, std::vector<bool>& touched) {
    int32_t count = 0;
    touched.assign(work.sheets.size(), false);
    for (Instance& inst : work.instances) {
        SignalInstance& rec = inst.rec;
        if (!(rec.flags & kInstChanged) || (rec.flags & kInstApplied)) continue;
        SheetEntry& entry = work.sheets[rec.sheet];
        SheetRecord* sheet = entry.sheet;
        // The sheet is marked modified once, before its first name changes.
        if (!touched[rec.sheet]) {
            touched[rec.sheet] = true;
            SetSheetModifiedStatus(sheet, kSheetChangeSignalNames);
        }
        rec.flags |= kInstApplied;
        char name[kSignalNameSize];
        ConstructPrefixedSignalName(work.prefixes[entry.prefixId].prefix.c_str(), int32_t(rec.newNumber),
                                    entry.width, name, sizeof name);
        Rect area;
        VXSetEmptyRect(&area);
        if (rec.flags & kInstModulePort) {
            auto* symbol = static_cast<SymbolRecord*>(inst.ref);
            SetPortSymbolName(sheet, symbol, name);
            // The symbol's displayed name is a separate text, matched by kind and owner serial, so
            // it has to be changed along with the symbol.
            for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text;
                 text = static_cast<TextRecord*>(LLGetNext(sheet->textList, text)))
                if (text->kind == kTextKindNetSymbol && text->owner == TextOwnerSerial(symbol->serial))
                    ChangeSheetText(sheet, text, name, &area);
        } else {
            auto signal = static_cast<SignalHandle>(inst.ref);
            SetSignalName(signal, sheet->stringBlock, name);
            UpdateSignalNames(sheet, signal, &area);
        }
        if (sheet->window && !VXEmptyRect(&area)) InvalSheetView(sheet, &area);
        ++count;
    }
    return count;
}

void SheetName(const SheetEntry& entry, char* name, size_t size) {
    GetFileSpecName(&entry.sheet->fileSpec, name, size);
}

}  // namespace

// Replaces the whole set; a hook left null is skipped wherever it would be called.
void SetResequenceHooks(const ResequenceHooks& hooks) { gHooks = hooks; }
const ResequenceHooks& GetResequenceHooks() { return gHooks; }

OSStatus Resequence(ProjectRecord* project, SheetRecord* sheet, uint16_t flags, int32_t firstNumber,
                    bool descend, int32_t depth, ResequenceSummary* summary) {
    if (summary) *summary = ResequenceSummary{};
    if (!project && sheet) project = sheet->project;
    // Returns before the message is shown, so neither closeMessage nor reportError is called for
    // this case.
    if (!project && !sheet) return status::kParamErr;
    const bool resolve = !(flags & kResequenceNames);
    if (gHooks.showMessage) gHooks.showMessage(resolve ? kResolvingMessage : kResequencingMessage);
    OSStatus result = 0;
    {
        // The inner block ends this object's life before closeMessage runs and before an error is
        // reported.
        Work work;
        work.project = project;
        work.resolve = resolve;
        work.firstNumber = std::clamp(firstNumber, 1, kResequenceNumberLimit);
        GetProjectSignalScope(project, &work.portLevel, nullptr);
        ListSheets(work, sheet, flags, descend, std::clamp(depth, 0, kResequenceNoDepthLimit));
        result = PinSheets(work, sheet);
        if (result == 0) {
            for (size_t i = 0; i < work.sheets.size(); ++i) CollectSheet(work, uint16_t(i));
            SortInstances(work);
            const std::vector<size_t> order = AssignmentOrder(work);
            if (resolve) MarkConflictingInstances(work, order);
            if (AssignNewNumbers(work, order)) {
                std::vector<bool> touched;
                const int32_t names = ApplyInMemory(work, touched);
                if (summary) summary->namesChanged = names;
                for (size_t i = 0; i < work.sheets.size(); ++i) {
                    if (!touched[i]) continue;
                    SheetEntry& entry = work.sheets[i];
                    if (summary) ++summary->sheetsChanged;
                    if (entry.sheet->window) continue;  // stays open, modified
                    const OSStatus st = StoreSaveSheet(entry.sheet);
                    if (st == 0) {
                        if (summary) ++summary->sheetsSaved;
                        continue;
                    }
                    // Keeps the first failure as the result but goes on, so one failed save does
                    // not stop the other sheets from being saved.
                    if (result == 0) result = st;
                    if (summary) ++summary->saveFailures;
                    char name[kFileSpecNameCapacity];
                    SheetName(entry, name, sizeof name);
                    if (gHooks.saveFailed) gHooks.saveFailed(name, st);
                    // Clearing loadedHere passes ownership to the hook, and the destructor then
                    // leaves the sheet alone. Sheets that were in memory before are not offered,
                    // since this work does not release them.
                    if (entry.loadedHere && gHooks.keepUnsaved && gHooks.keepUnsaved(entry.sheet))
                        entry.loadedHere = false;
                }
            }
        }
    }  // sheets loaded only for the work are released here
    if (gHooks.closeMessage) gHooks.closeMessage();
    if (result != 0 && result != status::kUserCancelled && gHooks.reportError) gHooks.reportError(result);
    return result;
}

OSStatus ResequenceWithOptions(ProjectRecord* project, SheetRecord* sheet, const ResequenceOptions& options,
                               ResequenceSummary* summary) {
    const bool descend = options.limitHierarchy != 0;
    // A depth limit of 0 or less means no limit, so 0 becomes 9999 and 2 stays 2. When descending
    // is off, ListSheets ignores the depth.
    const int32_t depth = descend && options.depthLimit > 0 ? options.depthLimit : kResequenceNoDepthLimit;
    return Resequence(project, sheet, options.optionBits, options.startNumber, descend, depth, summary);
}

}  // namespace plexa
