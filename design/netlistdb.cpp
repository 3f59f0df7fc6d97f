// The unified netlist database: the walk, the sheet and instance passes, pin rows, the
// conversion of the comp table and the accessors (see netlistdb.h).
#include "design/netlistdb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/mman.h>
#include <functional>
#include <memory>
#include <string_view>

#include "design/designstate.h"
#include "design/netlist_internal.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheet_services.h"
#include "files/sheetspec.h"
#include "foundation/bitarray.h"
#include "foundation/da.h"
#include "foundation/heap.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/statustext.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/fieldexpand.h"
#include "model/modelhooks.h"
#include "model/pindata.h"
#include "model/portnames.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"

namespace plexa {

// These names are references to fields of gDesignState, so an assignment here changes the shared
// design state itself. CreateUnifiedDB sets the first two at its start, and ProcessHierarchySheets
// sets the third, so a nested or second build replaces what an earlier one left in them.
UnifiedDBRecord*& gCurrentDB = gDesignState.currentDB;
SheetInstance*& gDBRootInstance = gDesignState.dbRootInstance;
bool& gHeirarchyRebuilt = gDesignState.hierarchyRebuilt;

namespace {

// Besides an unknown node, this value marks the end of a pin row chain, a comp row not found yet,
// and a pin definition that could not be added.
constexpr uint32_t kNoOrder = 0xFFFFFFFF;
// NameId returns this when a name cannot be stored. An empty name is no failure and gets an
// ordinary id.
constexpr uint32_t kNoName = 0xFFFFFFFF;

// Changes ASCII letters alone and copies other bytes as they are. A null text gives an empty
// string. The result keys the name ids, so "Clk" and "CLK" are one net name.
std::string Upper(const char* text) {
    std::string s(text ? text : "");
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The end is trimmed first, so a text of blanks is already empty when the start is scanned. For "
// A " the end trim leaves n = 3, the scan stops at i = 2, and the move takes two bytes, the letter
// and its terminator.
void TrimInPlace(char* text) {
    size_t n = std::strlen(text);
    while (n && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
    size_t i = 0;
    while (text[i] == ' ' || text[i] == '\t') ++i;
    if (i) std::memmove(text, text + i, n - i + 1);
}

// Either flag is enough: a sheet symbol, or a file symbol that may name a sub-sheet. Whether the
// project knows the named sheet is settled by SubSheetIndex.
bool IsSubSheetSymbol(const SymbolRecord* symbol) {
    return (symbol->flags & (kSymbolFlagSheet | kSymbolFlagSubSheet)) != 0;
}

}  // namespace

// ---- Names and shared helpers ----

int CompareUDBNames(const char* a, const char* b) {
    // The second comparison runs only for texts that the first finds equal. It breaks such ties in
    // a fixed way, so the result is 0 only when both comparisons agree.
    if (int r = StrCmpAlphaNumeric(a, b, false)) return r;
    return StrCmpAlphaNumeric(a, b, true);
}

std::unordered_map<StringSpec, uint32_t> RankStringSpecsByName(UDBScratch<StringSpec> specs, StringBlock block,
                                                              int (*same)(const char*, const char*)) {
    // A caller may pass a looser comparison to give several spellings one rank. It has to treat as
    // equal only texts that stand next to each other in the CompareUDBNames order, because only
    // neighbours are compared below.
    if (!same) same = CompareUDBNames;
    // Repeats are the rule (the rows of an instance share a qualifier, every instance has the same
    // designators): a small table of the specs last seen drops most of them before the sort.
    std::array<StringSpec, 4096> seen{};
    // The list is compacted in place. The write position never passes the read position, so no
    // spec is overwritten before it has been read.
    size_t kept = 0;
    for (const StringSpec spec : specs) {
        // The product is cut to its top 12 bits, which gives an index from 0 to 4095 and so fits
        // the table exactly. A change of the table size needs a matching shift.
        StringSpec& last = seen[(spec * 0x9E3779B1u) >> 20];
        // The table starts filled with zeros, so a spec of 0 would look as if it had been seen
        // already. The extra test lets it through, and the empty text gets a rank like the others.
        if (spec && last == spec) continue;
        last = spec;
        specs[kept++] = spec;
    }
    specs.resize(kept);
    // The sort needs to look only at the bits in use: a highest spec of 1000 gives 32 - 22 = 10
    // bits. The test for 0 is needed because __builtin_clz has no defined result for it.
    const StringSpec highest = specs.empty() ? 0 : *std::max_element(specs.begin(), specs.end());
    SortPackedKeys(specs.data(), specs.size(), highest ? 32 - __builtin_clz(highest) : 0);
    // Two specs that share a slot of the small table push each other out, so repeats can survive
    // the first pass. Sorting has brought them together, and they are removed here.
    specs.erase(std::unique(specs.begin(), specs.end()), specs.end());
    // The texts one after another, each terminated, in one buffer.
    std::vector<char> texts;
    // Offsets are kept instead of pointers because the text buffer may move each time it grows.
    std::vector<size_t> at(specs.size());
    char buffer[kStringSpecBufferSize];
    for (size_t i = 0; i < specs.size(); ++i) {
        const int32_t length = ExtractStringSpec(specs[i], block, buffer, sizeof buffer);
        at[i] = texts.size();
        texts.insert(texts.end(), buffer, buffer + std::max<int32_t>(length, 0));
        texts.push_back(0);
    }
    auto text = [&](uint32_t i) { return texts.data() + at[i]; };
    std::vector<uint32_t> order(specs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        // Equal texts under different specs fall back to their index, so the order does not depend
        // on how the sort happens to move them.
        const int r = CompareUDBNames(text(a), text(b));
        return r != 0 ? r < 0 : a < b;
    });
    std::unordered_map<StringSpec, uint32_t> ranks;
    ranks.reserve(order.size());
    // Ranks rise by one at each change of text. With a comparison that ignores case, the sorted
    // texts "a1", "A1", "a2" get the ranks 0, 0 and 1, and each spec is entered under its own key.
    uint32_t r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i && same(text(order[i - 1]), text(order[i])) != 0) ++r;
        ranks[specs[order[i]]] = r;
    }
    return ranks;
}

// Takes pages straight from the system, which arrive filled with zeros. Failure is thrown as
// std::bad_alloc, like that of an ordinary allocation, so the result needs no null test.
// UnmapScratch must be given the same size again.
void* MapScratch(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void UnmapScratch(void* block, size_t bytes) { munmap(block, bytes); }

namespace {

// The length is passed along because a text inside a string block is delimited by its spec and
// need not be followed by a terminator.
size_t HashText(const char* text, uint32_t length) {
    return std::hash<std::string_view>()(std::string_view(text, length));
}

}  // namespace

// Finds the slot that holds the text, or the empty slot where it belongs, by stepping forward from
// the hash. The mask needs a table size that is a power of two, and the loop ends only because Add
// keeps at least half of the slots empty.
size_t UDBStringPool::Slot(const char* text, uint32_t length, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const StringSpec spec = slots_[i];
        if (!spec) return i;
        // The length is compared first, so the bytes are read only for a likely match. The text is
        // reached through the block handle at each probe, since an append may move the block.
        if (StringSpecLength(spec) == length && std::memcmp(*block_ + StringSpecOffset(spec), text, length) == 0)
            return i;
    }
}

// Returns the same spec for the same text, so callers can compare specs in place of texts. A
// result of 0 means either an empty text or a failure; only the status tells them apart, and an
// error already held there is not replaced.
StringSpec UDBStringPool::Add(const char* text, OSStatus* status) {
    if (!text || !*text) return 0;
    // The length is clamped before hashing, so the look-up and the stored text agree even for a
    // text too long for a spec.
    const uint32_t length = ClampStringSpecLength(text, uint32_t(std::strlen(text)));
    const size_t hash = HashText(text, length);
    if (slots_.empty()) slots_.assign(64, 0);
    size_t slot = Slot(text, length, hash);
    if (slots_[slot]) return slots_[slot];
    auto fail = [status](OSStatus st) {
        if (status && *status == 0) *status = st ? st : status::kOutOfMemory;
        return StringSpec(0);
    };
    // At most half full: the table doubles before it would pass that.
    if ((count_ + 1) * 2 > slots_.size()) {
        // The larger table is allocated before the old one is given up, so a failed allocation
        // leaves the pool as it was. With 64 slots and 32 texts, a 33rd gives 66 > 64 and the
        // table grows to 128.
        std::vector<StringSpec> old;
        try {
            old.assign(slots_.size() * 2, 0);
        } catch (const std::bad_alloc&) {
            return fail(status::kOutOfMemory);
        }
        old.swap(slots_);
        for (StringSpec spec : old) {
            if (!spec) continue;
            const char* at = *block_ + StringSpecOffset(spec);
            // The mask has changed with the size, so each spec is placed anew by the hash of its
            // text.
            slots_[Slot(at, StringSpecLength(spec), HashText(at, StringSpecLength(spec)))] = spec;
        }
        // The slot found before the growth refers to the old table and has to be looked up again.
        slot = Slot(text, length, hash);
    }
    // The slot is filled only once the block has taken the text, so a failed append leaves no
    // entry behind.
    const StringSpec spec = AppendStringBlock(block_, text, length, nullptr);
    if (!spec) return fail(StringBlockAddStatus());
    slots_[slot] = spec;
    ++count_;
    return spec;
}

// The pools are made with new in CreateUnifiedDB and belong to the build. The string blocks they
// write to do not: those pass to the database or are freed by the failure path.
UDBBuild::~UDBBuild() {
    delete compStrings;
    delete netStrings;
    delete pinStrings;
}

// Gives one id to all spellings of a name that differ only in ASCII case, and stores the spelling
// that came first, which is the one later output shows. A null or empty name shares one id whose
// spec is 0.
uint32_t UDBBuild::NameId(const char* name) {
    std::string key = Upper(name);
    auto it = nameIds.find(key);
    if (it != nameIds.end()) return it->second;
    StringSpec spec = 0;
    if (name && *name) {
        spec = AppendStringBlock(db->netNameStrings, name, uint32_t(std::strlen(name)), nullptr);
        if (!spec) {
            // The first error stays. The name is left out of the table, so the caller must test
            // for kNoName before using the result.
            if (status == 0) status = StringBlockAddStatus() ? StringBlockAddStatus() : status::kOutOfMemory;
            return kNoName;
        }
    }
    // An id is the position in db->netNames, so the push and the map entry have to stay together.
    const uint32_t id = uint32_t(db->netNames.size());
    db->netNames.push_back(spec);
    nameIds.emplace(std::move(key), id);
    return id;
}

// Adds a net that is its own merge parent, so it starts as a group of one. Nets must be added
// through this method while merging is possible, because mergeParent is indexed by net id. The
// push may move the rows, so a reference into db->nets does not outlive the call.
uint32_t UDBBuild::AddNet(uint32_t nameId, uint16_t sheet, uint8_t scope, uint8_t flags) {
    UDBNetEntry row{};
    row.nameId = nameId;
    row.sheetIndex = sheet;
    row.scope = scope;
    row.flags = flags;
    row.live = true;
    db->nets.push_back(row);
    const uint32_t id = uint32_t(db->nets.size() - 1);
    mergeParent.push_back(id);
    return id;
}

// A null node and a node that the tree does not hold both give kNoOrder, which Qualifier maps to
// its spare cache entry.
uint32_t UDBBuild::NodeOrder(const SheetNode* node) const {
    if (!node) return kNoOrder;
    auto it = tree.order.find(node);
    return it == tree.order.end() ? kNoOrder : it->second;
}

StringSpec UDBBuild::Qualifier(SheetNode* node) { return Qualifier(node, NodeOrder(node)); }

// Builds the text that tells the instances of a sheet apart, once per node, and keeps it. The path
// can depend on designators in compMap, so the first call for a node must wait until these are
// collected; a text cached too early would stay.
StringSpec UDBBuild::Qualifier(SheetNode* node, uint32_t order) {
    // The last entry stands for a node the tree does not know.
    if (qualifiers.empty()) qualifiers.assign(tree.nodes.size() + 1, kNoQualifier);
    StringSpec& cached = qualifiers[order < tree.nodes.size() ? order : tree.nodes.size()];
    if (cached != kNoQualifier) return cached;
    const ProjectSettings& settings = project->settings;
    const bool suffix = settings.instanceNamePlace == 1;
    char text[kUDBTextSize] = "?";
    if (node) {
        if (settings.instanceNaming) {
            BuildSheetInstancePath(project, node, db->rootNode, compMap, suffix ? 4 : 0, text, 254);
        } else if (SheetInstance* instance = RetrieveSheetInstance(project, node, node != db->rootNode)) {
            std::snprintf(text, sizeof text, "I%u", instance->id);
        }
    }
    char stored[kUDBTextSize * 2];
    if (!text[0]) {
        stored[0] = 0;
    } else {
        // The setting is a fixed array that may be filled to its last byte, so it is copied into
        // one byte more and terminated before it is printed as a string.
        char separator[sizeof settings.separator + 1] = {};
        std::memcpy(separator, settings.separator, sizeof settings.separator);
        separator[sizeof settings.separator] = 0;
        // The separator stands between the name and the qualifier: with "/" and the text "I7" the
        // stored form is "/I7" as a suffix and "I7/" as a prefix. It is part of the qualifier, so
        // Qualified only has to join two texts.
        if (suffix)
            std::snprintf(stored, sizeof stored, "%s%s", separator, text);
        else
            std::snprintf(stored, sizeof stored, "%s%s", text, separator);
    }
    const StringSpec spec = netStrings->Add(stored, &status);
    cached = spec;
    return spec;
}

// ---- The hierarchy as the build walks it ----

namespace {

// Enters children before their parent. A node marked circular or not to be descended is left out
// together with all below it. A node whose sheet is not in the project's list adds no visit, but
// its children are still walked.
void VisitPostOrder(SheetNode* node, UDBTree* tree) {
    if (node->flags & (kSheetNodeCircular | kSheetNodeNoDescent)) return;
    for (SheetNode* child = node->firstChild; child; child = child->next) VisitPostOrder(child, tree);
    auto it = tree->sheetIndex.find(node->sheetSpec);
    if (it != tree->sheetIndex.end()) tree->visits[size_t(it->second)].push_back(node);
}

}  // namespace

// Numbers the sheets in list order and the nodes in hierarchy order, then records which nodes the
// walk visits. It appends to the tree, so the tree must be empty on entry. Without a root the
// whole hierarchy is visited. The per-sheet arrays are sized even when there is no hierarchy, so
// callers can still index them.
void BuildUDBTree(ProjectRecord* project, SheetNode* root, bool descend, UDBTree* tree) {
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec;
         spec = static_cast<SheetSpec*>(LLGetNext(project->sheetSpecs, spec))) {
        tree->sheetIndex.emplace(spec, int32_t(tree->specs.size()));
        tree->specs.push_back(spec);
    }
    tree->visits.assign(tree->specs.size(), {});
    tree->treeVisits.assign(tree->specs.size(), {});
    tree->topLevel.assign(tree->specs.size(), false);
    SheetTree* hierarchy = project->hierarchy;
    if (!hierarchy) return;
    for (SheetNode* node = NextSheetNode(hierarchy, nullptr); node; node = NextSheetNode(hierarchy, node)) {
        tree->order.emplace(node, uint32_t(tree->nodes.size()));
        tree->nodes.push_back(node);
        // Only the absence of a parent counts here, whatever root the walk starts from.
        if (!node->parent) {
            auto it = tree->sheetIndex.find(node->sheetSpec);
            if (it != tree->sheetIndex.end()) tree->topLevel[size_t(it->second)] = true;
        }
    }
    // Subtree ends: a node's subtree runs to the next node that is not below it.
    const size_t n = tree->nodes.size();
    // The nodes must stand parent before child. For A with children B and C, followed by D, C
    // closes B at 2, and D closes C and A at 3, so A covers 0 to 2. D and others still open at the
    // end keep the total count.
    tree->subtreeEnd.assign(n, uint32_t(n));
    std::vector<uint32_t> open;
    for (size_t i = 0; i < n; ++i) {
        const SheetNode* node = tree->nodes[i];
        // The stack holds the ancestors of the node before this one. Entries are closed until the
        // parent is on top; a node at the top level closes them all.
        while (!open.empty() && tree->nodes[open.back()] != node->parent) {
            tree->subtreeEnd[open.back()] = uint32_t(i);
            open.pop_back();
        }
        open.push_back(uint32_t(i));
    }
    // A given root is entered ahead of its descendants and without a look at its flags, so a build
    // can start at a node that a walk from above would leave out.
    if (root) {
        auto it = tree->sheetIndex.find(root->sheetSpec);
        if (it != tree->sheetIndex.end()) tree->visits[size_t(it->second)].push_back(root);
        if (descend)
            for (SheetNode* child = root->firstChild; child; child = child->next) VisitPostOrder(child, tree);
    } else {
        for (SheetNode* top = hierarchy->first; top; top = top->next) {
            if (descend) {
                VisitPostOrder(top, tree);
            } else if (!(top->flags & (kSheetNodeCircular | kSheetNodeNoDescent))) {
                auto it = tree->sheetIndex.find(top->sheetSpec);
                if (it != tree->sheetIndex.end()) tree->visits[size_t(it->second)].push_back(top);
            }
        }
    }
    for (size_t s = 0; s < tree->visits.size(); ++s) {
        // The same visits are kept a second time as ascending node orders, for searches by
        // position in the tree.
        for (SheetNode* node : tree->visits[s]) tree->treeVisits[s].push_back(tree->order[node]);
        std::sort(tree->treeVisits[s].begin(), tree->treeVisits[s].end());
    }
}

// ---- The sheet walk ----

namespace {
HierarchyWalkFailure gWalkFailure;
}  // namespace

const HierarchyWalkFailure& GetHierarchyWalkFailure() { return gWalkFailure; }

// Calls proc once for each sheet that has a visit, passes the filter and can be found, in the
// order of the project's sheet list. A null root means the whole project. It stops at the first
// error, then still makes the final call if asked and releases what it loaded.
OSStatus ProcessHierarchySheets(ProjectRecord* project, SheetInstance* root, uint32_t flags,
                                HierarchySheetProc proc, HierarchyFilterProc filter, void* data) {
    gWalkFailure = HierarchyWalkFailure{};
    if (!project || !proc) return status::kParamErr;
    SheetNode* rootNode = root ? GetSheetNodeWithInstance(project, root) : nullptr;
    if (root && !rootNode) return status::kNotFound;
    const bool descend = (flags & kWalkDescend) != 0;
    UDBTree tree;
    BuildUDBTree(project, rootNode, descend, &tree);
    const SheetServices& services = GetSheetServices();
    OSStatus st = status::kNoErr;
    // Cleared for each walk and set again below only when the two-pass step has rebuilt the tree,
    // so the value describes the last walk.
    gHeirarchyRebuilt = false;
    bool loadedAny = false;
    // The sheet of a spec the walk takes: from the open sheets, else loaded; none (and no error)
    // when the walk skips the spec.
    auto take = [&](size_t i, SheetRecord** sheet) -> OSStatus {
        *sheet = nullptr;
        SheetSpec* spec = tree.specs[i];
        if (tree.visits[i].empty()) return status::kNoErr;
        // The two-pass step and the main loop both come through here, so the filter may be asked
        // twice about one sheet and should give the same answer.
        if (filter && !filter(project, spec, data)) return status::kNoErr;
        char name[kFileSpecNameCapacity];
        GetSheetSpecName(project, spec, name, sizeof name);
        *sheet = services.getLoadedSheet ? services.getLoadedSheet(name, project) : nullptr;
        if (*sheet) return status::kNoErr;
        FileSpec file;
        // A sheet whose file cannot be resolved is passed over like one that the filter rejects.
        // Only a file that was resolved and then fails to load ends the walk.
        if (!ResolveSheetSpecFile(project, spec, &file, nullptr)) return status::kNoErr;
        if (!services.loadSheet) return kSheetServiceMissing;
        if (OSStatus loaded = services.loadSheet(project, spec, &file, sheet)) {
            // Named, so that the failure of what the walk served does not read as its own.
            gWalkFailure = HierarchyWalkFailure{name, loaded};
            LogHierarchyWarning(project, kHierSheetUnreadable, spec, nullptr, 0, name, DescribeStatus(loaded).c_str());
            return loaded;
        }
        loadedAny = true;
        return status::kNoErr;
    };
    // Pass 2: a sheet that does not belong to this project is given the project's context through
    // its first instance (file-symbol warnings suppressed meanwhile). A changed context may have
    // rebuilt the hierarchy: the root node and the tree are looked up again.
    if (flags & kWalkTwoPasses) {
        bool changed = false;
        for (size_t i = 0; i < tree.specs.size() && st == status::kNoErr; ++i) {
            SheetRecord* sheet = nullptr;
            // A sheet that already has this project keeps its context. This is the usual case for
            // sheets that are open in the project itself.
            if ((st = take(i, &sheet)) != status::kNoErr || !sheet || sheet->project == project) continue;
            SheetNode* first = GetSheetNodeUsingSheetSpec(project, tree.specs[i]);
            SheetInstance* instance = first ? RetrieveSheetInstance(project, first, true) : nullptr;
            if (!instance) continue;
            // The former setting is put back before the status is looked at, so a failed context
            // change does not leave the warnings off.
            const bool warnings = SetFileSymbolWarningsSuppressed(project, true);
            st = SetSheetContext(sheet, project, instance, false);
            SetFileSymbolWarningsSuppressed(project, warnings);
            changed = true;
        }
        // Nodes may have been replaced, so the old pointers are dropped. The root instance is the
        // fixed point from which its node is found again, and losing that node ends the walk with
        // kNotFound.
        if (changed && st == status::kNoErr) {
            gHeirarchyRebuilt = true;
            rootNode = root ? GetSheetNodeWithInstance(project, root) : nullptr;
            if (root && !rootNode) st = status::kNotFound;
            tree = UDBTree{};
            BuildUDBTree(project, rootNode, descend, &tree);
        }
    }
    for (size_t i = 0; i < tree.specs.size() && st == status::kNoErr; ++i) {
        SheetRecord* sheet = nullptr;
        if ((st = take(i, &sheet)) != status::kNoErr || !sheet) continue;
        st = proc(project, rootNode, descend, tree.specs[i], sheet, data);
        // Unless the caller asks to keep them, loaded sheets are released after each call of proc,
        // which must not hold on to them. The first release also covers those loaded by the
        // two-pass step.
        if (loadedAny && !(flags & kWalkKeepLoaded) && services.releaseLoadedSheets) {
            services.releaseLoadedSheets(project);
            loadedAny = false;
        }
    }
    // The final call has no spec and no sheet, and its data argument is the address of the status,
    // not the caller's data. A proc used with this flag must test for that before it casts. The
    // call is made after a failure too, and the earlier error then wins.
    if (flags & kWalkFinalCall) {
        const OSStatus last = proc(project, rootNode, descend, nullptr, nullptr, &st);
        if (st == status::kNoErr) st = last;
    }
    if (loadedAny && services.releaseLoadedSheets) services.releaseLoadedSheets(project);
    return st;
}

// ---- The build ----

// The rows of the largest tables stay this small (a change of layout shows here).
static_assert(sizeof(UDBCompEntry) == 32);
static_assert(sizeof(UDBNetEntry) == 16);
static_assert(sizeof(UDBPinEntry) == 16);

namespace {

// Symbols that agree in all these fields may be sections of one part and can share a comp row. For
// example, two gates annotated U1 on one instance have the same key, while the same U1 in another
// instance has not when designators are qualified.
struct GroupKey {
    StringSpec designator;
    uint32_t instance;  // the node order + 1 of the row's instance when designators are qualified, else 0
    uint32_t collection;
    uint16_t nameIndex;
    uint8_t package;
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    // Equality compares the fields themselves, so a collision costs time but cannot join two
    // parts.
    size_t operator()(const GroupKey& k) const {
        uint64_t h = k.designator * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.instance) << 1) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= (uint64_t(k.collection) << 20 | uint64_t(k.package) << 16 | k.nameIndex) + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

// A component of the collection list with the package and name that a sheet component matched.
struct CollectedComp {
    ComponentRecord* component;
    uint32_t index;
    // The package as the list's component numbers it. It can differ from the symbol's own package
    // index, so pins and footprints are to be read with this one.
    int32_t package;
};

// One pin of a symbol's section, ready for the rows of every instance: its definition and net.
struct PinPlan {
    // Both fields are ids into the database's tables. The net is kUDBNoNet for a pin without a
    // connection.
    uint32_t def;
    int32_t net;
};

// Pins with the same number, name, pin data and type share one definition, so a pin row needs only
// an index in place of these fields.
struct PinDefKey {
    StringSpec number, name;
    uint32_t pinData;
    uint8_t type;
    bool operator==(const PinDefKey&) const = default;
};
struct PinDefKeyHash {
    size_t operator()(const PinDefKey& k) const {
        uint64_t h = (uint64_t(k.number) << 32 | k.name) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.pinData) << 8 | k.type) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

// The collection data and the per-build indexes of the passes.
struct Collector {
    // Not owned. The list, strings, pins and compMap below are released by the failure path of
    // CreateUnifiedDB until they are handed on.
    UDBBuild* build;
    LinkListHeader* list = nullptr;
    StringBlock strings = nullptr;
    PinDataTable pins = nullptr;
    std::unordered_map<ComponentRecord*, uint32_t> indexOf;
    uint32_t nextIndex = 0;
    std::unordered_map<GroupKey, uint32_t, GroupKeyHash> groups;
    UDBScratch<uint32_t> firstPin;  // per comp row: its first pin row, kNoOrder for none
    UDBScratch<uint32_t> nextPin;   // per pin row: the next pin row of its comp row
    // Holds also the ids that turned out to need no copy, so each source record is examined once.
    std::unordered_map<uint32_t, uint32_t> pinDataCopies;
    std::unordered_map<PinDefKey, uint32_t, PinDefKeyHash> pinDefIds;
    std::vector<ComponentRecord*> components;  // by collection index
    SpiceCompMap compMap = nullptr;
    // Where the instance rows of the last look-up stand in `instanceComps`: a pass takes its
    // instances in tree order, so the next instance's rows are usually the next entry.
    size_t instanceRowsHint = 0;

    // Frees the indexes that only the passes use, before the later phases need room.
    void ReleaseScratch() {
        // Swapping with an empty container gives the memory back, where clear would keep it. The
        // components stay, because ConvertCompTable reads them by collection index.
        decltype(indexOf)().swap(indexOf);
        decltype(groups)().swap(groups);
        UDBScratch<uint32_t>().swap(firstPin);
        UDBScratch<uint32_t>().swap(nextPin);
        decltype(pinDataCopies)().swap(pinDataCopies);
        decltype(pinDefIds)().swap(pinDefIds);
        // From here on NameId would no longer recognise the names already stored and would give
        // them second ids, so net names have to be complete by this point.
        decltype(build->nameIds)().swap(build->nameIds);
    }
};

// The state of one sheet while BuildSheetProc works on it. Its keys are serials and component
// pointers of that sheet, which mean nothing for another, so each sheet starts with a new one.
struct SheetPass {
    SheetRecord* sheet;
    SheetSpec* spec;
    uint16_t index;
    // A sheet is inner when it can hand nets to a sheet above it, which counts as true throughout
    // a project that is not hierarchical. It is shared when two or more visited nodes use it.
    bool inner, shared, hierarchical;
    AnnotationMap* annotation;
    std::unordered_map<uint32_t, SymbolRecord*> symbols;
    std::unordered_map<uint64_t, int32_t> pinNets;      // serial << 16 | node -> net
    std::unordered_map<uint32_t, int32_t> namedNets;    // name id -> net (name-joined first)
    std::unordered_map<uint64_t, const AnnotationSpec*> annotations;  // serial << 32 | instance
    std::unordered_map<uint64_t, CollectedComp> collected;            // sheet comp and kind
    std::unordered_map<uint64_t, std::vector<PinPlan>> plans;         // serial << 16 | section
    std::vector<std::pair<uint32_t, uint32_t>> signalNets;            // {name id, net} of signals with pins
    DataContextChain* chain = nullptr;  // the sheet's data contexts, made on first use
    ProjectRecord* project = nullptr;
    // The context chain is made by the first hidden pin that needs it. Releasing it here covers
    // the early returns of the passes too.
    ~SheetPass() {
        if (chain) DestroyDataCtxChain(chain);
    }
};

// Serial 5 and node 3 give 5 * 65536 + 3 = 327683. The node is masked to 16 bits so that it cannot
// reach into the serial.
uint64_t PinKey(uint32_t serial, uint32_t node) { return uint64_t(serial) << 16 | (node & 0xFFFF); }

// A null node has no children and gives null, so callers need no test of their own.
SheetNode* ChildOfSerial(SheetNode* node, uint32_t serial) {
    for (SheetNode* child = node ? node->firstChild : nullptr; child; child = child->next)
        if (child->serial == serial) return child;
    return nullptr;
}

// Either source can be null. IndexAnnotation then leaves the index empty, and symbols without a
// reference of their own get no annotated designator.
AnnotationMap* SpecAnnotation(ProjectRecord* project, SheetSpec* spec) {
    if (project->settings.annotationFlags & kAnnotationKeptInSheets) {
        return spec->localAnnotation ? spec->localAnnotation->map : nullptr;
    }
    return spec->annotationMap;
}

// Both layers of a map: a pending spec stands before the saved one of its instance.
void IndexAnnotation(SheetPass* pass) {
    AnnotationMap* map = pass->annotation;
    if (!map) return;
    const int32_t n = CountAnnotationMapEntries(map);
    for (int32_t i = 0; i < n; ++i) {
        AnnotationMapEntry entry{};
        if (!GetAnnotationMapEntry(map, i, &entry)) continue;
        // An emplace does not replace an entry that exists. Entering the pending specs first is
        // what gives them precedence, so the two loops must keep their order.
        for (const AnnotationSpec* s = entry.pending; s; s = s->next)
            pass->annotations.emplace(uint64_t(entry.symbolId) << 32 | uint32_t(s->instanceId), s);
        for (const AnnotationSpec* s = entry.saved; s; s = s->next)
            pass->annotations.emplace(uint64_t(entry.symbolId) << 32 | uint32_t(s->instanceId), s);
    }
}

// Notes that a net of this sheet is joined to a port of a sub-sheet, whose sheet index is in
// child. A name that could not be stored is dropped here without a message, since NameId has
// already set the build's status.
void AddImport(UDBBuild* build, uint16_t sheet, uint32_t nameId, uint32_t serial, uint32_t net,
               uint16_t child) {
    if (nameId == kNoName) return;
    build->ports[sheet].imports.push_back({nameId, serial, net, child});
}

// The counterpart for a port that this sheet offers to its parent. The last field holds the port
// type here and the child's index in an import.
void AddExport(UDBBuild* build, uint16_t sheet, uint32_t nameId, uint32_t serial, uint32_t net,
               uint16_t type) {
    if (nameId == kNoName) return;
    build->ports[sheet].exports.push_back({nameId, serial, net, type});
}

// The name of a sheet symbol's port, or of a file symbol's pin.
void SubSheetPortName(SheetPass* pass, SymbolRecord* symbol, uint32_t node, char* name) {
    // The name is emptied first, so a missing hook or component leaves it empty, and the callers
    // take an empty name as no port.
    name[0] = 0;
    if (symbol->flags & kSymbolFlagSheet) {
        const SymbolHooks& hooks = GetSymbolHooks();
        if (hooks.getSheetSymbolPortName)
            hooks.getSheetSymbolPortName(symbol, int32_t(node), pass->sheet->stringBlock, name);
        return;
    }
    if (ComponentRecord* comp = symbol->component) {
        const uint32_t id = GetCompSymbolPinDataId(comp, GetSymbolsPinSet(symbol), symbol->kind.comp.symbol,
                                                   int32_t(node));
        GetIndexedPinDataName(pass->sheet->pinDataTable, int32_t(id), pass->sheet->stringBlock, name);
    }
}

// The index of the sub-sheet that a symbol names, -1 when it names none the project knows.
int32_t SubSheetIndex(UDBBuild* build, SheetPass* pass, SymbolRecord* symbol) {
    // A null or unknown name is no error: the symbol is then treated as an ordinary one. The index
    // is used as the child field of an import.
    if (!IsSubSheetSymbol(symbol)) return -1;
    char name[kSymbolTextSize];
    if (!GetSymbolSheetName(symbol, pass->sheet->stringBlock, name)) return -1;
    int32_t index = -1;
    if (!GetNamedSheetSpec(build->project, name, &index)) return -1;
    return index;
}

// The first net of a name answers name look-ups, unless a name-joined one comes later.
void RegisterNamedNet(SheetPass* pass, uint32_t nameId, int32_t net, bool nameJoined) {
    auto [it, added] = pass->namedNets.emplace(nameId, net);
    if (!added && nameJoined) it->second = net;
}

// Looks a name up without adding it, unlike NameId. A name that no net uses gives kUDBNoNet and
// leaves the tables unchanged.
int32_t FindNamedNet(SheetPass* pass, const char* name, UDBBuild* build) {
    auto id = build->nameIds.find(Upper(name));
    if (id == build->nameIds.end()) return kUDBNoNet;
    auto it = pass->namedNets.find(id->second);
    return it == pass->namedNets.end() ? kUDBNoNet : it->second;
}

// Members "%s%d" of a range name, at most kNetRangeLimit + 1 of them; none for a plain name.
std::vector<std::string> RangeMembers(const char* name) {
    // A base "D" with first 4 and count 3 gives D4, D5 and D6. A range above the limit gives no
    // members, and callers then handle the name as a plain one.
    std::vector<std::string> members;
    char base[kNetNameBaseLength + 1];
    int32_t first = 0, count = 0;
    if (!GetNetNameRange(name, base, &first, &count) || count <= 0 || count > kNetRangeLimit + 1)
        return members;
    members.reserve(size_t(count));
    char member[kBusMemberNameSize + 16];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(member, sizeof member, "%s%d", base, first + i);
        members.emplace_back(member);
    }
    return members;
}

// The nets a hidden pin names, as pairs {pin member, net name}: one pair with no member for a
// plain pin; for a bus pin whose name is a range, one per member, on the members of its signal's
// range (on the pin's own members when the signal names no range). The signal name has its fields
// expanded through the sheet's data contexts and is trimmed; an empty name gives no pair.
std::vector<std::pair<std::string, std::string>> HiddenPinNets(SheetPass* pass, Handle record, StringBlock block) {
    std::vector<std::pair<std::string, std::string>> nets;
    char signal[kPinTextSize];
    GetHiddenPinSignalName(record, block, true, signal);
    // Expanding fields needs the sheet's contexts. The chain is built once for the sheet and kept
    // in the pass, which releases it.
    if (!pass->chain) pass->chain = BuildSheetContextChain(pass->sheet, pass->project);
    if (pass->chain) {
        int32_t length = int32_t(std::strlen(signal));
        ExpandDataString(signal, &length, kPinTextSize - 1, pass->chain);
        // The length that comes back is clamped before it is used as an index, and the text is
        // terminated at that place.
        signal[std::clamp(length, 0, kPinTextSize - 1)] = 0;
    }
    TrimInPlace(signal);
    if (!signal[0]) return nets;
    std::vector<std::string> pinMembers;
    if (GetPinDataType(record, true) & kPinBusFlag) {
        char pinName[kPinTextSize];
        GetPinDataName(record, block, pinName);
        pinMembers = RangeMembers(pinName);
    }
    if (pinMembers.empty()) {
        nets.emplace_back(std::string(), signal);
        return nets;
    }
    // Members are paired by position up to the shorter range. Pin members A0 to A3 on a signal
    // with D0 and D1 give the pairs A0-D0 and A1-D1, while A2 and A3 get none.
    std::vector<std::string> netMembers = RangeMembers(signal);
    if (netMembers.empty()) netMembers = pinMembers;
    for (size_t m = 0; m < pinMembers.size() && m < netMembers.size(); ++m)
        nets.emplace_back(pinMembers[m], netMembers[m]);
    return nets;
}

// Makes one net for each signal, notes which pins it reaches, and collects the imports and exports
// of the sheet. It has to run before the bus and hidden pin passes, which look names up among the
// nets it registers.
OSStatus SignalsPass(UDBBuild* build, SheetPass* pass) {
    SheetRecord* sheet = pass->sheet;
    ProjectRecord* project = build->project;
    UnifiedDBRecord* db = build->db;
    for (auto s = static_cast<SignalHandle>(LLFirst(sheet->signalList)); s;
         s = static_cast<SignalHandle>(LLGetNext(sheet->signalList, s))) {
        char name[kSignalNameSize];
        GetSignalName(s, sheet->stringBlock, name);
        int32_t named = 0;
        int32_t scope = CalcSignalScope(project, sheet, s, &named);
        // A sheet that is not inner has no parent to export to, so such a signal is treated as
        // local.
        if (scope == kScopeExport && !pass->inner) scope = kScopeLocal;
        uint8_t flags = pass->shared ? kUDBNetSharedSheet : 0;
        if (!named) flags |= kUDBNetNotGlobal;
        if ((*s)->flags & kSignalFlagBreakOut) flags |= kUDBNetNameJoined;
        const uint32_t nameId = build->NameId(name);
        if (nameId == kNoName) return build->status;
        const uint32_t net = build->AddNet(nameId, pass->index, uint8_t(scope), flags);
        if ((*s)->attributes && (*s)->attributeCount) {
            if (Handle run = AllocHandle(nullptr, 0)) {
                int16_t count = 0;
                MergeAttributes(sheet->stringBlock, (*s)->attributes, 0, (*s)->attributeCount, db->netStrings,
                                run, 0, &count, kMergeEmptyValues);
                db->nets[net].attributes = AddAttributeRun(db, run, uint16_t(count));
            }
        }
        RegisterNamedNet(pass, nameId, int32_t(net), (flags & kUDBNetNameJoined) != 0);
        const int32_t pins = (*s)->pinCount;
        // Only signals with pins are noted for the simulator's signal map, which BuildSheetProc
        // later fills for each instance.
        if (pins > 0) pass->signalNets.emplace_back(nameId, net);
        for (int32_t i = 0; i < pins; ++i) {
            const SignalPinEntry entry = SignalPins(s)[i];
            // The first signal that claims a pin keeps it. PlanPins reads this table to connect
            // the pin rows.
            pass->pinNets.emplace(PinKey(entry.serial, entry.node), int32_t(net));
            auto sym = pass->symbols.find(entry.serial);
            if (sym == pass->symbols.end()) continue;
            SymbolRecord* symbol = sym->second;
            // A pin on a sub-sheet symbol ties this net to a port of the child, so it becomes an
            // import. The symbol is then done with and is not looked at as a port of this sheet.
            if (pass->hierarchical) {
                const int32_t child = SubSheetIndex(build, pass, symbol);
                if (child >= 0) {
                    char port[kSymbolTextSize];
                    SubSheetPortName(pass, symbol, entry.node, port);
                    if (port[0])
                        AddImport(build, pass->index, build->NameId(port), symbol->serial, net, uint16_t(child));
                    continue;
                }
            }
            if (!pass->inner) continue;
            // A module port exports the net under the port's own name, which can differ from the
            // signal's. The port symbols in the next branch export it under the signal's name, and
            // only when the sheet's scopeA is 1.
            if (symbol->flags & kSymbolFlagModulePort) {
                char port[kSymbolTextSize];
                GetPortSymbolName(sheet, symbol, s, port);
                if (port[0])
                    AddExport(build, pass->index, build->NameId(port), symbol->serial, net,
                              uint16_t(GetPortSymbolType(symbol)));
            } else if ((symbol->flags & 0x300) == kSymbolFlagPort && sheet->stored.scopeA == 1) {
                AddExport(build, pass->index, nameId, symbol->serial, net, 0);
            }
        }
    }
    return build->status;
}

// Gives each member of a bus range a net of its own, then links bus pins on sub-sheet symbols and
// module ports member by member. The members of a bus and its terminals are all added before any
// linking, so the look-ups by name find them.
OSStatus BussesPass(UDBBuild* build, SheetPass* pass) {
    SheetRecord* sheet = pass->sheet;
    UnifiedDBRecord* db = build->db;
    int32_t portLevel = 1;
    bool breakOutsGlobal = false;
    GetProjectSignalScope(build->project, &portLevel, &breakOutsGlobal);
    const uint8_t memberScope = build->project->settings.globalFlagged ? kUDBScopeGlobal : kUDBScopeLocal;
    auto addMember = [&](const std::string& member) -> OSStatus {
        const uint32_t nameId = build->NameId(member.c_str());
        if (nameId == kNoName) return build->status;
        auto it = pass->namedNets.find(nameId);
        // Only a net already joined by name can stand for the member, and its scope is raised if
        // need be, never lowered. A net that merely has the same name is left alone, and a
        // separate row is added for the member.
        if (it != pass->namedNets.end() && (db->nets[size_t(it->second)].flags & kUDBNetNameJoined)) {
            UDBNetEntry& row = db->nets[size_t(it->second)];
            row.scope = std::max(row.scope, memberScope);
            return status::kNoErr;
        }
        uint8_t flags = kUDBNetNameJoined;
        if (pass->shared) flags |= kUDBNetSharedSheet;
        const uint32_t net = build->AddNet(nameId, pass->index, memberScope, flags);
        // The plain assignment replaces an earlier entry on purpose: later look-ups of this name
        // have to reach the joined net.
        pass->namedNets[nameId] = int32_t(net);
        return status::kNoErr;
    };
    for (auto b = static_cast<BussHandle>(LLFirst(sheet->bussList)); b;
         b = static_cast<BussHandle>(LLGetNext(sheet->bussList, b))) {
        char name[256];
        GetBussName(b, sheet->stringBlock, name);
        for (const std::string& m : RangeMembers(name))
            if (OSStatus st = addMember(m)) return st;
        const int32_t terminals = (*b)->terminalCount;
        for (int32_t t = 0; t < terminals; ++t) {
            SymbolRecord* symbol = GetBussPinSymbol(sheet->symbolList, b, t);
            // The names of terminals on port symbols do not add members. Ports are dealt with in
            // the second loop.
            if (!symbol || (symbol->flags & kSymbolFlagPort)) continue;
            GetBussTerminalName(b, t, sheet->stringBlock, name);
            for (const std::string& m : RangeMembers(name))
                if (OSStatus st = addMember(m)) return st;
        }
        // Terminals pair the members of the pin's range with those of the terminal's name.
        for (int32_t t = 0; t < terminals; ++t) {
            BussTerminal terminal{};
            if (!GetBussPinTerminal(b, t, &terminal)) continue;
            auto sym = pass->symbols.find(terminal.serial);
            if (sym == pass->symbols.end()) continue;
            SymbolRecord* symbol = sym->second;
            // A terminal counts either as an import, when its symbol names a known sub-sheet, or
            // as an export, when it is a module port on an inner sheet. Others need no link here.
            const int32_t child = pass->hierarchical ? SubSheetIndex(build, pass, symbol) : -1;
            const bool exporting = child < 0 && pass->inner && (symbol->flags & kSymbolFlagModulePort);
            if (child < 0 && !exporting) continue;
            char pinName[kSymbolTextSize];
            if (child >= 0)
                SubSheetPortName(pass, symbol, terminal.node, pinName);
            else
                GetPortSymbolName(sheet, symbol, b, pinName);
            GetBussTerminalName(b, t, sheet->stringBlock, name);
            const std::vector<std::string> pinMembers = RangeMembers(pinName);
            std::vector<std::string> netMembers = RangeMembers(name);
            // A terminal without a range connects the pin's members to nets of the same names.
            if (netMembers.empty()) netMembers = pinMembers;
            for (size_t i = 0; i < pinMembers.size() && i < netMembers.size(); ++i) {
                const int32_t net = FindNamedNet(pass, netMembers[i].c_str(), build);
                if (net == kUDBNoNet) continue;
                const uint32_t pinId = build->NameId(pinMembers[i].c_str());
                if (child >= 0) {
                    AddImport(build, pass->index, pinId, symbol->serial, uint32_t(net), uint16_t(child));
                } else {
                    AddExport(build, pass->index, pinId, symbol->serial, uint32_t(net),
                              uint16_t(GetPortSymbolType(symbol)));
                    // An exported member must reach at least the level that the project sets for
                    // ports. The larger value is kept, so a global net stays global.
                    UDBNetEntry& row = db->nets[size_t(net)];
                    row.scope = std::max<uint8_t>(row.scope, uint8_t(portLevel));
                }
            }
        }
    }
    return build->status;
}

// Gives the hidden pins of each package in use their nets. It goes by component and package
// instead of by symbol, so a part placed many times is handled once, and it adds a net only when
// the name has none on the sheet yet.
OSStatus HiddenPinsPass(UDBBuild* build, SheetPass* pass) {
    SheetRecord* sheet = pass->sheet;
    // The packages of each component that the sheet's symbols use.
    std::unordered_map<ComponentRecord*, std::vector<bool>> used;
    // The components are also listed as they are met. Iterating the map would follow pointer
    // values, and the net ids could then change from run to run.
    std::vector<ComponentRecord*> order;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
        ComponentRecord* comp = symbol->component;
        if (!comp) continue;
        // A component without packages still gets one entry, so its package 0 is looked at.
        auto [it, added] = used.emplace(comp, std::vector<bool>(comp->packageCount ? comp->packageCount : 1));
        if (added) order.push_back(comp);
        const size_t package = symbol->kind.comp.package;
        if (package < it->second.size()) it->second[package] = true;
    }
    for (ComponentRecord* comp : order) {
        const std::vector<bool>& packages = used[comp];
        for (size_t p = 0; p < packages.size(); ++p) {
            if (!packages[p]) continue;
            const int32_t pinSet = GetPackagePinSet(comp, int32_t(p));
            const int32_t hidden = CountCompSymbolPins(comp, pinSet, kCompHiddenPins);
            for (int32_t h = 0; h < hidden; ++h) {
                uint32_t pinData = kCompNoPinData;
                GetCompHiddenPinInfo(comp, sheet->stringBlock, pinSet, h, nullptr, &pinData);
                Handle record = GetIndexedPinData(sheet->pinDataTable, int32_t(pinData));
                if (!record) continue;
                char pinName[kPinTextSize];
                GetPinDataName(record, sheet->stringBlock, pinName);
                for (const auto& [member, signal] : HiddenPinNets(pass, record, sheet->stringBlock)) {
                    const uint32_t nameId = build->NameId(signal.c_str());
                    if (nameId == kNoName) return build->status;
                    // For a bus pin the port is named after the member, otherwise after the pin
                    // itself.
                    const std::string portName = member.empty() ? std::string(pinName) : member;
                    int32_t net = kUDBNoNet;
                    auto it = pass->namedNets.find(nameId);
                    uint8_t scope = sheet->stored.scopeB;
                    if (scope == kScopeExport && !pass->inner) scope = kScopeLocal;
                    // A net that already has this name is taken as it stands, with its scope
                    // unchanged. Only a net made here is exported, under a special serial, because
                    // no symbol draws this port.
                    if (it != pass->namedNets.end()) {
                        net = it->second;
                    } else {
                        uint8_t flags = pass->shared ? kUDBNetSharedSheet : 0;
                        net = int32_t(build->AddNet(nameId, pass->index, scope > 2 ? 0 : scope, flags));
                        pass->namedNets.emplace(nameId, net);
                        if (scope == kScopeExport)
                            AddExport(build, pass->index, build->NameId(portName.c_str()), kUDBHiddenPinSerial,
                                      uint32_t(net), GetPinDataType(record, false));
                    }
                    if (!pass->hierarchical) continue;
                    // Each symbol of this component that names a sub-sheet imports the hidden pin
                    // as well, so the child's port of that name is joined to the net.
                    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
                         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
                        if (symbol->component != comp) continue;
                        const int32_t child = SubSheetIndex(build, pass, symbol);
                        if (child >= 0)
                            AddImport(build, pass->index, build->NameId(portName.c_str()), symbol->serial,
                                      uint32_t(net), uint16_t(child));
                    }
                }
            }
        }
    }
    return build->status;
}

// ---- Instance pass ----

uint32_t PinDataForRow(Collector* c, uint32_t id) {
    // Rows need pin data only for its user attributes. A record without any gives kUDBNoPinData,
    // so the definitions of plain pins do not differ by it.
    if (id == kCompNoPinData) return kUDBNoPinData;
    auto it = c->pinDataCopies.find(id);
    if (it != c->pinDataCopies.end()) return it->second;
    uint32_t result = kUDBNoPinData;
    Handle record = GetIndexedPinData(c->pins, int32_t(id));
    if (record) {
        auto* head = reinterpret_cast<PinDataRecord*>(*record);
        if (head->attributeCount > 0 &&
            CountUserAttributes(c->strings, record, sizeof(PinDataRecord), head->attributeCount) > 0) {
            Handle copy = GetPinDataCopy(c->pins, int32_t(id));
            if (copy) {
                // The name and type of a pin are kept in its definition, so the copy has them set
                // to fixed values and serves for the attributes alone.
                SetPinDataType(copy, 1, true);
                SetPinDataName(copy, c->strings, "");
                const int32_t added = AddPinDataToTable(c->pins, copy);
                if (added >= 0) result = uint32_t(added);
                // The copy is destroyed whether or not it was added; from here on only the id in
                // the table is used.
                DestroyPinData(copy);
            }
        }
    }
    c->pinDataCopies.emplace(id, result);
    return result;
}

// The database's pin definition of these fields, added when new; kNoOrder with the build's status
// set when the table is full.
uint32_t PinDefId(Collector* c, StringSpec number, StringSpec name, uint32_t pinData, uint8_t type) {
    // The result is an index into db->pinDefs. Callers mask it to the width of the row's field,
    // and a masked kNoOrder looks like a valid index, so the build's status has to be tested
    // before the row is used.
    UnifiedDBRecord* db = c->build->db;
    const PinDefKey key{number, name, pinData, type};
    auto it = c->pinDefIds.find(key);
    if (it != c->pinDefIds.end()) return it->second;
    if (db->pinDefs.size() >= kUDBMaxPinDefs) {
        if (!c->build->status) c->build->status = status::kOutOfMemory;
        return kNoOrder;
    }
    const uint32_t id = uint32_t(db->pinDefs.size());
    db->pinDefs.push_back({number, name, pinData, type});
    c->pinDefIds.emplace(key, id);
    return id;
}

// Adds a pin row unless the comp row holds the pin already in a way that wins.
void AddPinRow(Collector* c, const UDBPinEntry& pin) {
    // The rows of a component form a chain from firstPin through nextPin, with the latest addition
    // in front. The first row with the same pin number settles what happens, and each case below
    // returns.
    UnifiedDBRecord* db = c->build->db;
    const bool modular = (c->build->flags & kUDBModular) != 0;
    const StringSpec pinNumber = db->pinDefs[pin.def].number;
    char number[kUDBTextSize];
    bool haveNumber = false;
    for (uint32_t p = c->firstPin[pin.compRow]; p != kNoOrder; p = c->nextPin[p]) {
        UDBPinEntry& old = db->pins[p];
        const StringSpec oldNumber = db->pinDefs[old.def].number;
        // Equal specs are equal texts and need no reading. Different specs may still differ only
        // in letter case, so the texts are then compared; the new number is extracted at most
        // once.
        if (oldNumber != pinNumber) {
            if (!haveNumber) {
                ExtractStringSpec(pinNumber, c->strings, number, sizeof number);
                haveNumber = true;
            }
            char other[kUDBTextSize];
            ExtractStringSpec(oldNumber, c->strings, other, sizeof other);
            if (!(strcasecmp(number, other) == 0)) continue;
        }
        // A default only fills a gap: a row that exists already for the number stays, whatever its
        // net.
        if (pin.flags & kUDBPinHiddenDefault) return;
        // The drawn pin takes the place of the default in the same row. The link to the next row
        // belongs to the position, not to the pin, and is kept.
        if (old.flags & kUDBPinHiddenDefault) {
            const uint32_t next = c->nextPin[p];
            old = pin;
            c->nextPin[p] = next;
            return;
        }
        // A connected pin replaces an unconnected one. Marks for several nets or instances concern
        // the number as a whole, so they are carried over.
        if (old.netId == kUDBNoNet && pin.netId != kUDBNoNet) {
            const uint8_t keep = old.flags;
            const uint32_t next = c->nextPin[p];
            old = pin;
            old.flags = old.flags | (keep & (kUDBPinMultiNet | kUDBPinMultiInstance));
            c->nextPin[p] = next;
            return;
        }
        // A modular build serves several instances from one comp row. The same pin from another
        // node is kept as a second row, and both are marked, so that the pins of each instance can
        // still be told apart.
        if (modular && old.nodeOrder != pin.nodeOrder && (pin.netId == kUDBNoNet || pin.netId == old.netId)) {
            old.flags |= kUDBPinMultiInstance;
            UDBPinEntry copy = pin;
            copy.flags |= kUDBPinMultiInstance;
            db->pins.push_back(copy);
            c->nextPin.push_back(c->firstPin[pin.compRow]);
            c->firstPin[pin.compRow] = uint32_t(db->pins.size() - 1);
            return;
        }
        // A repeat on the same net, or one without a net, adds nothing. For example, pin 3 on net
        // 7 followed by pin 3 on net 7 leaves one row, while pin 3 on net 9 goes on to the lines
        // below.
        if (pin.netId == kUDBNoNet || pin.netId == old.netId) return;
        // The old row is marked before the push, which may move the rows and leave the reference
        // invalid. Both rows stay, so each net keeps its pin.
        old.flags |= kUDBPinMultiNet;
        UDBPinEntry copy = pin;
        copy.flags |= kUDBPinMultiNet;
        db->pins.push_back(copy);
        c->nextPin.push_back(c->firstPin[pin.compRow]);
        c->firstPin[pin.compRow] = uint32_t(db->pins.size() - 1);
        return;
    }
    // No row has this number yet. The chain entry has to be pushed with the pin, since nextPin is
    // indexed by pin row.
    db->pins.push_back(pin);
    c->nextPin.push_back(c->firstPin[pin.compRow]);
    c->firstPin[pin.compRow] = uint32_t(db->pins.size() - 1);
}

// The pins of one section of a symbol, with their nets on the sheet.
const std::vector<PinPlan>& PlanPins(Collector* c, SheetPass* pass, SymbolRecord* symbol,
                                     const CollectedComp& cc, int32_t section) {
    // The plan depends on the symbol and the section but not on the instance, so it is made once
    // and serves all instances of the sheet.
    const uint64_t key = uint64_t(symbol->serial) << 16 | uint16_t(section);
    auto found = pass->plans.find(key);
    if (found != pass->plans.end()) return found->second;
    // The entry exists before it is filled, and an error returns it incomplete. The caller
    // therefore tests the build's status before it uses the plan.
    std::vector<PinPlan>& plan = pass->plans[key];
    UDBBuild* build = c->build;
    const bool noNets = (build->flags & kUDBNoNets) != 0;
    ComponentRecord* comp = cc.component;
    const int32_t pinSet = GetPackagePinSet(comp, cc.package);
    const ComponentSection* s = GetCompSection(comp, section);
    // Sections of one component can be drawn with different symbols, so the section's own symbol
    // decides which pins there are. The symbol's index is used only when the section is not found.
    const uint16_t symbolIndex = s ? s->symbolIndex : symbol->kind.comp.symbol;
    const int32_t count = CountCompSymbolPins(comp, pinSet, symbolIndex);
    const bool isSheetSymbol = (symbol->flags & kSymbolFlagSheet) != 0;
    for (int32_t pin = 0; pin < count; ++pin) {
        char number[kUDBTextSize];
        uint32_t pinData = kCompNoPinData;
        const StringSpec numberSpec =
            GetCompPinInfo(comp, c->strings, pinSet, uint16_t(section), pin, number, &pinData);
        if (pinData == kCompNoPinData) pinData = GetCompSymbolPinDataId(comp, pinSet, symbolIndex, pin);
        Handle record = GetIndexedPinData(c->pins, int32_t(pinData));
        char name[kPinTextSize] = "";
        StringSpec nameSpec = 0;
        uint8_t type = 0, whole = 0;
        if (record) {
            nameSpec = reinterpret_cast<PinDataRecord*>(*record)->name;
            GetPinDataName(record, c->strings, name);
            type = GetPinDataType(record, false);
            whole = GetPinDataType(record, true);
        }
        const uint32_t rowData = PinDataForRow(c, pinData);
        std::vector<std::string> members;
        if (whole & kPinBusFlag)
            members = RangeMembers(name);
        if (members.empty()) {
            int32_t net = kUDBNoNet;
            if (!noNets) {
                auto it = pass->pinNets.find(PinKey(symbol->serial, uint32_t(pin)));
                if (it != pass->pinNets.end()) net = it->second;
            }
            // Even without a net a pin gets its entry, so the row of an unconnected pin is still
            // made.
            plan.push_back({PinDefId(c, numberSpec, nameSpec, rowData, type), net});
            if (build->status) return plan;
            continue;
        }
        // A bussed pin: one row per member of its range, on the member of the connected
        // terminal's range.
        std::vector<std::string> netMembers;
        if (BussHandle b = GetConnectedBuss(pass->sheet->bussList, symbol, uint16_t(pin), nullptr, nullptr)) {
            uint16_t t = 0xFFFF;
            GetConnectedBuss(pass->sheet->bussList, symbol, uint16_t(pin), nullptr, &t);
            char terminal[256];
            GetBussTerminalName(b, t, pass->sheet->stringBlock, terminal);
            netMembers = RangeMembers(terminal);
        }
        for (size_t m = 0; m < members.size(); ++m) {
            // On a part, pin number 5 with the members D0 and D1 gives the numbers 5D0 and 5D1. On
            // a sheet symbol the member name alone is the number, because its pins stand for
            // ports.
            char memberNumber[kUDBTextSize * 2];
            if (isSheetSymbol)
                std::snprintf(memberNumber, sizeof memberNumber, "%s", members[m].c_str());
            else
                std::snprintf(memberNumber, sizeof memberNumber, "%s%s", number, members[m].c_str());
            const StringSpec spec = build->pinStrings->Add(memberNumber, &build->status);
            int32_t net = kUDBNoNet;
            // A member beyond the end of the terminal's range, or on a pin without a bus, has no
            // net.
            if (!noNets && m < netMembers.size()) net = FindNamedNet(pass, netMembers[m].c_str(), build);
            plan.push_back({PinDefId(c, spec, nameSpec, rowData, type), net});
            if (build->status) return plan;
        }
    }
    return plan;
}

// Adds the hidden pins of a package to a new comp row before its drawn pins. They carry the
// default flag, by which AddPinRow lets a drawn pin of the same number replace them.
void AddHiddenPinDefaults(Collector* c, SheetPass* pass, const CollectedComp& cc, uint32_t row,
                          uint32_t nodeOrder, bool sheetSymbol) {
    UDBBuild* build = c->build;
    ComponentRecord* comp = cc.component;
    const int32_t pinSet = GetPackagePinSet(comp, cc.package);
    const int32_t hidden = CountCompSymbolPins(comp, pinSet, kCompHiddenPins);
    for (int32_t h = 0; h < hidden; ++h) {
        uint32_t pinData = kCompNoPinData;
        char number[kUDBTextSize];
        const StringSpec numberSpec = GetCompHiddenPinInfo(comp, c->strings, pinSet, h, number, &pinData);
        Handle record = GetIndexedPinData(c->pins, int32_t(pinData));
        if (!record) continue;
        const StringSpec name = reinterpret_cast<PinDataRecord*>(*record)->name;
        const uint32_t rowData = PinDataForRow(c, pinData);
        const uint8_t type = GetPinDataType(record, false);
        UDBPinEntry pin{};
        pin.def = PinDefId(c, numberSpec, name, rowData, type) & (kUDBMaxPinDefs - 1);
        if (build->status) return;
        pin.compRow = row;
        pin.flags = kUDBPinHiddenDefault;
        pin.nodeOrder = nodeOrder;
        std::vector<std::pair<std::string, std::string>> nets = HiddenPinNets(pass, record, c->strings);
        // A hidden pin without a signal name still needs a row, so one pair of empty texts stands
        // for it and leaves the net unset.
        if (nets.empty()) nets.emplace_back(std::string(), std::string());
        for (const auto& [member, signal] : nets) {
            pin.netId = kUDBNoNet;
            if (!signal.empty() && !(build->flags & kUDBNoNets)) pin.netId = FindNamedNet(pass, signal.c_str(), build);
            if (!member.empty()) {
                // A bus pin's member: its name follows the pin number (stands for it on a sheet symbol).
                const std::string memberNumber = sheetSymbol ? member : std::string(number) + member;
                // Each member has a number of its own and so needs a definition of its own. The
                // one made above for the whole pin is then replaced in the row.
                const StringSpec memberSpec = build->pinStrings->Add(memberNumber.c_str(), &build->status);
                if (build->status) return;
                pin.def = PinDefId(c, memberSpec, name, rowData, type) & (kUDBMaxPinDefs - 1);
                if (build->status) return;
            }
            AddPinRow(c, pin);
        }
    }
}

// The component of a list that is of the same kind as a sheet's component (`FindCompatibleComp`,
// with equal reference prefixes when asked), and the package in it; when none is, a copy of the
// component moved into the list's string block and pin data table, hashed and pushed onto it.
OSStatus FindOrCopyIntoList(LinkListHeader* list, StringBlock strings, PinDataTable pins, SheetRecord* sheet,
                            ComponentRecord* comp, int32_t package, int32_t nameIndex, bool samePrefix,
                            ComponentRecord** found, int32_t* listPackage) {
    *listPackage = -1;
    *found = FindCompatibleComp(comp, package, nameIndex, sheet->stringBlock, sheet->pinDataTable, list, strings, pins,
                                samePrefix, listPackage);
    // A component found without a usable package, shown by a negative number or 0xFFFF, does not
    // count, and a copy is made as if nothing had been found.
    if (*found && *listPackage >= 0 && *listPackage != 0xFFFF) return status::kNoErr;
    ComponentRecord* copy = DuplicateComponent(comp);
    if (!copy) return status::kOutOfMemory;
    // The copy still refers to the sheet's strings and pin data and has to be moved over before it
    // is hashed or listed. Until the push it belongs to this function, so each failure frees it;
    // afterwards the list owns it.
    if (OSStatus st = ChangeCompStringBlock(copy, sheet->stringBlock, strings)) {
        FreeComponent(copy);
        return st;
    }
    if (OSStatus st = TransferCompPinTable(copy, sheet->pinDataTable, pins, true)) {
        FreeComponent(copy);
        return st;
    }
    // The hash is taken with the list's string block, so it must follow the move of the strings.
    CalcCompHash(copy, strings);
    LLPush(list, copy);
    *found = copy;
    *listPackage = package;
    return status::kNoErr;
}

// The collection list's component for a symbol's component (found compatible, or copied in).
OSStatus Collect(Collector* c, SheetPass* pass, SymbolRecord* symbol, ComponentRecord* comp,
                 CollectedComp* out) {
    // A sheet symbol counts as package 0 with name 0, because its component is made for it and the
    // comp fields of its kind are not read.
    const int32_t package = (symbol->flags & kSymbolFlagSheet) ? 0 : symbol->kind.comp.package;
    const int32_t nameIndex = (symbol->flags & kSymbolFlagSheet) ? 0 : symbol->kind.comp.nameIndex;
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(comp)) ^ (uint64_t(package) << 56) ^
                         (uint64_t(nameIndex) << 40);
    // A temporary component is freed once its symbol is done, and a later one may get the same
    // address. It is therefore neither looked up nor remembered by its pointer.
    const bool temporary = comp != symbol->component;
    if (!temporary) {
        auto it = pass->collected.find(key);
        if (it != pass->collected.end()) {
            *out = it->second;
            return status::kNoErr;
        }
    }
    int32_t listPackage = -1;
    ComponentRecord* found = nullptr;
    if (OSStatus st = FindOrCopyIntoList(c->list, c->strings, c->pins, pass->sheet, comp, package, nameIndex, false,
                                         &found, &listPackage))
        return st;
    // A component new to the list gets the next index, and components grows in step, so
    // components[index] leads back to it.
    if (c->indexOf.emplace(found, c->nextIndex).second) {
        c->components.push_back(found);
        ++c->nextIndex;
    }
    out->component = found;
    out->index = c->indexOf[found];
    out->package = listPackage;
    if (!temporary) pass->collected.emplace(key, *out);
    return status::kNoErr;
}

// The designator that the sheet's annotation gives the symbol in an instance into out
// (kUDBTextSize bytes; left alone without one), and its slot; -1 without one.
int32_t AnnotatedDesignator(SheetPass* pass, uint32_t serial, int32_t annotationId, char* out) {
    auto it = pass->annotations.find(uint64_t(serial) << 32 | uint32_t(annotationId));
    // An entry without a designator counts as no annotation. The caller then gets -1 and its text
    // stays as it was.
    if (it == pass->annotations.end() || it->second->designator == kNoDesignator) return -1;
    ExtractStringSpec(it->second->designator, GetAnnotationMapStringBlock(pass->annotation), out, kUDBTextSize);
    return it->second->slot;
}

// The entry of the instance whose node stands at `order` in the tree, or where it would go.
std::vector<UDBInstanceComps>::iterator InstanceEntry(UnifiedDBRecord* db, uint32_t order) {
    // The entries stand in ascending node order. Each insertion has to go through the position
    // found here, or the binary searches fail.
    return std::lower_bound(db->instanceComps.begin(), db->instanceComps.end(), order,
                            [](const UDBInstanceComps& e, uint32_t o) { return e.nodeOrder < o; });
}

// The comp rows of the instance whose node stands at `order`, made when it has none. The entry at
// the hint and the one after it are tried first: a pass takes its instances in tree order.
std::vector<uint32_t>* InstanceRows(UnifiedDBRecord* db, SheetNode* node, uint32_t order, size_t* hint) {
    std::vector<UDBInstanceComps>& all = db->instanceComps;
    for (size_t at : {*hint, *hint + 1}) {
        // A pass that goes through the instances in order finds most entries at the hint or just
        // behind it and is spared the search. The node itself is compared, so a stale hint does no
        // harm.
        if (at < all.size() && all[at].node == node) {
            *hint = at;
            return &all[at].rows;
        }
    }
    auto it = InstanceEntry(db, order);
    // An insertion moves the entries behind it, so the pointer returned holds only until the next
    // entry is made.
    if (it == all.end() || it->node != node) it = all.insert(it, {node, order, {}});
    *hint = size_t(it - all.begin());
    return &it->rows;
}

struct InstanceContext {
    SheetNode* node;
    uint32_t nodeOrder;
    int32_t instanceId;
    int32_t annotationId;  // 0 where the project keeps annotation in the sheets
};

// Whether a symbol naming a sub-sheet stands for no component in the instance: always a sheet
// symbol, and a file symbol whose child is entered; in a modular build neither.
bool SkippedAsSubSheet(const SymbolRecord* symbol, bool subSheet, bool modular, const InstanceContext& inst) {
    // In a modular build the symbol of a sub-sheet is a component of its own. Otherwise its
    // contents take its place.
    if (!subSheet || modular) return false;
    if (symbol->flags & kSymbolFlagSheet) return true;
    const SheetNode* child = ChildOfSerial(inst.node, symbol->serial);
    // A file symbol stays a component only when its child exists but is not entered. With no child
    // node it is skipped.
    return !child || !(child->flags & (kSheetNodeCircular | kSheetNodeNoDescent));
}

// Gives the row an attributes handle of its own to change: a new empty one, or a copy of the
// shared run it reads. False when memory fails.
bool OwnAttributes(UnifiedDBRecord* db, UDBCompEntry& r) {
    // A run may be read by several rows. Before a change the row gets a copy, so the others keep
    // what they had; a row that already owns its run returns at once. A new run may move
    // db->attributeRuns, so references into it must be taken after this call.
    if (r.attributes && !(r.flags & kUDBCompSharedAttributes)) return true;
    Handle shared = GetUDBAttributeRun(db, r.attributes);
    Handle own = shared ? CloneHandle(nullptr, shared) : AllocHandle(nullptr, 0);
    if (!own) return false;
    const uint32_t run =
        AddAttributeRun(db, own, GetUDBAttributeCount(db, r.attributes), GetUDBInstanceRefCount(db, r.attributes));
    if (!run) return false;
    r.attributes = run;
    r.flags &= uint8_t(~kUDBCompSharedAttributes);
    return true;
}

// Turns one symbol into comp rows and pin rows, one instance after another. For each instance it
// finds the designator and section, joins a matching row or adds one, and then merges attributes
// and pins into it.
OSStatus InstancePass(Collector* c, SheetPass* pass, SymbolRecord* symbol,
                      const std::vector<InstanceContext>& instances) {
    UDBBuild* build = c->build;
    UnifiedDBRecord* db = build->db;
    ProjectRecord* project = build->project;
    const uint16_t flags = build->flags;
    const bool modular = (flags & kUDBModular) != 0;
    SheetRecord* sheet = pass->sheet;
    const bool subSheet = IsSubSheetSymbol(symbol) && SubSheetIndex(build, pass, symbol) >= 0;
    const bool portOnly = (symbol->flags & kSymbolFlagPort) != 0;
    // A symbol of a sub-sheet that is entered is no component, but the simulator still names the
    // sub-sheet's instance by its designator.
    if (c->compMap && subSheet && !modular) {
        char ownRef[kSymbolTextSize];
        GetSymbolRefName(symbol, sheet->stringBlock, ownRef);
        // An own reference of the symbol applies to each instance, while an annotated designator
        // is looked up for the instance at hand. Without either, the entry is made with an empty
        // text.
        for (const InstanceContext& inst : instances) {
            if (!SkippedAsSubSheet(symbol, subSheet, modular, inst)) continue;
            char designator[kUDBTextSize] = "";
            if (ownRef[0]) std::snprintf(designator, sizeof designator, "%s", ownRef);
            else AnnotatedDesignator(pass, symbol->serial, inst.annotationId, designator);
            if (AddSpiceCompMapEntry(c->compMap, uint32_t(inst.instanceId), symbol->serial, designator) < 0)
                return status::kOutOfMemory;
        }
    }
    ComponentRecord* comp = symbol->component;
    ComponentRecord* temporary = nullptr;
    // The guard holds a reference to the pointer, so it also frees a component created further
    // down, whichever return is taken.
    struct TempFree {
        ComponentRecord*& comp;
        ~TempFree() {
            if (comp) FreeComponent(comp);
        }
    } tempFree{temporary};
    if (!comp) {
        // A sheet symbol gets a component only in a modular build. A graphic symbol gets one only
        // when graphics are asked for, instance references are not, it is no port, and its mapId
        // is not negative. Other symbols without a component add no rows.
        if (symbol->flags & kSymbolFlagSheet) {
            if (!modular) return status::kNoErr;
            temporary = CreateCompFromSheetSymbol(sheet, symbol, sheet->stringBlock);
        } else if ((flags & kUDBGraphics) && !(flags & kUDBInstanceRefs) && !(symbol->flags & kSymbolFlagPort) &&
                   symbol->mapId >= 0) {
            temporary = CreateCompFromGraphicSymbol(sheet, symbol, sheet->stringBlock);
        } else {
            return status::kNoErr;
        }
        if (!temporary) return status::kOutOfMemory;
        comp = temporary;
    }
    CollectedComp cc{};
    bool collected = false;
    char ownRef[kSymbolTextSize];
    GetSymbolRefName(symbol, sheet->stringBlock, ownRef);
    // With grouping, the sections of a package share one row. Without it each section has its own
    // row and the section's suffix is added to the designator. The project flag
    // kAnnotationNoSlotSuffix turns both off.
    const bool grouping = !(flags & kUDBNoGrouping) && !(project->settings.annotationFlags & kAnnotationNoSlotSuffix);
    const bool appendSuffix = (flags & kUDBNoGrouping) && !(project->settings.annotationFlags & kAnnotationNoSlotSuffix);
    const bool qualify = project->settings.qualifyDesignators && !modular;
    const bool pins = !(flags & kUDBNoPins);
    const bool attributes = !(flags & kUDBNoCompAttributes);
    char subName[kSymbolTextSize] = "";
    if (subSheet) GetSymbolSheetName(symbol, sheet->stringBlock, subName);
    // The symbol's attributes as merged into a new row, made at the first such row.
    uint32_t freshRun = 0;
    int16_t freshCount = 0;

    for (const InstanceContext& inst : instances) {
        if (SkippedAsSubSheet(symbol, subSheet, modular, inst)) continue;
        // The component is collected at the first instance that is not skipped. A symbol that is
        // skipped in each instance thus leaves nothing in the collection.
        if (!collected) {
            if (OSStatus st = Collect(c, pass, symbol, comp, &cc)) return st;
            collected = true;
        }
        // Designator and section.
        char designator[kUDBTextSize * 2] = "";
        int32_t section = 0;
        if (ownRef[0]) {
            std::snprintf(designator, sizeof designator, "%s", ownRef);
        } else {
            section = AnnotatedDesignator(pass, symbol->serial, inst.annotationId, designator);
            // A missing annotation, or a slot that the component does not have, falls back to the
            // first section drawn with this symbol, and to section 0 if there is none.
            if (section < 0 || section >= cc.component->sectionCount) {
                const int32_t first = GetFirstCompSectionUsingSymbol(cc.component, symbol->kind.comp.symbol, nullptr);
                section = first < 0 ? 0 : first;
            }
        }
        if (appendSuffix && cc.component->sectionCount >= 2 && designator[0])
            AppendRefDesSuffix(cc.component, section, c->strings, designator);
        // The pool gives equal texts equal specs, which is why the group key can compare
        // designators as numbers.
        const StringSpec designatorSpec = build->compStrings->Add(designator, &build->status);
        // Rows of one instance group together; their qualifiers are made once the collection
        // is complete (a node's path may need the designator of a sheet symbol not yet seen).
        const uint32_t instanceKey = qualify ? inst.nodeOrder + 1 : 0;
        if (build->status) return build->status;
        if (c->compMap)
            AddSpiceCompMapEntry(c->compMap, uint32_t(inst.instanceId), symbol->serial, designator);
        // The row: reused for another section of a grouped package, else new.
        const GroupKey key{designatorSpec, instanceKey, cc.index, uint16_t(symbol->kind.comp.nameIndex),
                           uint8_t(cc.package)};
        uint32_t row = kNoOrder;
        const bool isSubSheetRow = subSheet || (symbol->flags & kSymbolFlagSheet);
        const uint32_t slotBit = uint32_t(section);
        // Only a package of two or more sections can take a further section into a row.
        const bool groupable = grouping && cc.component->sectionCount > 1;
        if (groupable && !ownRef[0]) {
            auto it = c->groups.find(key);
            if (it != c->groups.end()) {
                UDBCompEntry& r = db->comps[it->second];
                // A part holds each section once. With sections 0 and 2 in the row its slots are
                // binary 101: section 1 may join, but a second section 0 finds its bit set and
                // starts a new row. The key then leads to that new row.
                const bool taken = (r.flags & kUDBCompSlotArray)
                                       ? BitArrayTest(db->slotArrays[r.slots], int32_t(slotBit)) != 0
                                       : slotBit < 32 && (r.slots >> slotBit & 1);
                // Rows for sub-sheets are not shared, nor are those without a designator, since an
                // empty text does not show that two symbols belong to one part.
                if (cc.component->sectionCount > 1 && !(r.flags & kUDBCompSubSheet) && !taken && designator[0])
                    row = it->second;
            }
        }
        const bool newRow = row == kNoOrder;
        if (newRow) {
            UDBCompEntry r{};
            r.designator = designatorSpec;
            r.sheetIndex = pass->index;
            r.packageIndex = uint8_t(cc.package);
            r.partId = uint16_t((symbol->flags & kSymbolFlagSheet) ? 0 : symbol->kind.comp.nameIndex);
            r.collectionIndex = cc.index;
            r.nodeOrder = inst.nodeOrder;
            if (isSubSheetRow && modular) r.flags |= kUDBCompSubSheet;
            // The slots field holds 32 bits. From 33 sections on it is the index of a bit array
            // instead, and the flag tells which of the two it is, so it must be tested before
            // slots is read.
            if (grouping && cc.component->sectionCount >= 33) {
                Handle bits = CreateBitArray(nullptr, 32);
                if (!bits) return status::kOutOfMemory;
                r.slots = uint32_t(db->slotArrays.size());
                db->slotArrays.push_back(bits);
                r.flags |= kUDBCompSlotArray;
            }
            db->comps.push_back(r);
            row = uint32_t(db->comps.size() - 1);
            // firstPin is indexed by comp row and has to grow with the table.
            c->firstPin.push_back(kNoOrder);
            // The assignment replaces an older row under the same key, so further sections go to
            // the newest part.
            if (groupable) c->groups[key] = row;
            if (pins && !portOnly)
                AddHiddenPinDefaults(c, pass, cc, row, inst.nodeOrder, (symbol->flags & kSymbolFlagSheet) != 0);
        }
        // The push above may have moved the table, so the reference is taken only now.
        UDBCompEntry& r = db->comps[row];
        if (grouping) {
            if (r.flags & kUDBCompSlotArray)
                BitArraySet(db->slotArrays[r.slots], int32_t(slotBit));
            else if (slotBit < 32)
                r.slots |= 1u << slotBit;
        }
        if (attributes) {
            if (modular || (project->settings.annotationFlags & kAnnotationKeptInSheets)) {
                std::vector<uint32_t>* rows = InstanceRows(db, inst.node, inst.nodeOrder, &c->instanceRowsHint);
                // Row ids are kept ascending and without repeats, because IsDBCompInSheetInstance
                // and GetDBCompInstance search them by halving. A new row has the largest id and
                // can simply be added at the end.
                if (rows->empty() || rows->back() < row) {
                    rows->push_back(row);
                } else if (auto at = std::lower_bound(rows->begin(), rows->end(), row); *at != row) {
                    rows->insert(at, row);  // a row of a part whose sections an earlier symbol began
                }
            }
            if (symbol->attributes && symbol->attributeCount) {
                // Merged into a new row, the symbol's attributes come out the same in every
                // instance: merged once into a run that the new rows of the symbol share.
                const bool fresh = !r.attributes;
                if (fresh && !freshRun) {
                    Handle run = AllocHandle(nullptr, 0);
                    if (!run) return status::kOutOfMemory;
                    MergeAttributes(sheet->stringBlock, symbol->attributes, 0, symbol->attributeCount,
                                    db->compStrings, run, 0, &freshCount, kMergeEmptyValues);
                    if (!(freshRun = AddAttributeRun(db, run, uint16_t(freshCount)))) return status::kOutOfMemory;
                }
                // Sharing is noted in the row's flags. Whatever changes the attributes later has
                // to go through OwnAttributes first.
                if (fresh) {
                    r.attributes = freshRun;
                    r.flags |= kUDBCompSharedAttributes;
                } else {
                    if (!OwnAttributes(db, r)) return status::kOutOfMemory;
                    // A further section merges its attributes into those that the row already has.
                    // The count is signed for the call and written back afterwards, since the
                    // merge may have added records.
                    UDBAttributeRun& run = db->attributeRuns[r.attributes];
                    int16_t count = int16_t(run.count);
                    MergeAttributes(sheet->stringBlock, symbol->attributes, 0, symbol->attributeCount,
                                    db->compStrings, run.records, 0, &count, kMergeEmptyValues);
                    run.count = uint16_t(count);
                }
            }
            if (subName[0]) {
                if (!OwnAttributes(db, r)) return status::kOutOfMemory;
                UDBAttributeRun& run = db->attributeRuns[r.attributes];
                int16_t count = int16_t(run.count);
                // The name of the sub-sheet is kept as an attribute of the row, so it can be read
                // later without the symbol.
                SetAttributeValue(db->compStrings, run.records, 0, &count, kAttrSubSheetName, subName, nullptr);
                run.count = uint16_t(count);
            }
            if (flags & kUDBInstanceRefs) {
                if (!OwnAttributes(db, r)) return status::kOutOfMemory;
                const uint32_t reference[2] = {uint32_t(inst.instanceId), symbol->serial};
                UDBAttributeRun& run = db->attributeRuns[r.attributes];
                // References stand behind the attribute records in the same handle, 8 bytes each:
                // instance id, then serial. With three attributes and one reference, the next goes
                // at three record sizes plus 8.
                const int32_t at =
                    int32_t(run.count) * int32_t(sizeof(AttributeRecord)) + int32_t(run.instanceRefs) * 8;
                if (!ResizeHandle(run.records, uint32_t(at + 8))) return status::kOutOfMemory;
                std::memcpy(*run.records + at, reference, 8);
                ++run.instanceRefs;
            }
        }
        if (pins) {
            const std::vector<PinPlan>& plan = PlanPins(c, pass, symbol, cc, section);
            if (build->status) return build->status;
            for (const PinPlan& p : plan) {
                UDBPinEntry pin{};
                // The definition is masked to the width of its field. That is sound only after the
                // status test above, which rules out a plan with a missing definition.
                pin.def = p.def & (kUDBMaxPinDefs - 1);
                pin.compRow = row;
                pin.netId = p.net;
                pin.nodeOrder = inst.nodeOrder;
                AddPinRow(c, pin);
            }
        }
    }
    return build->status;
}

struct WalkData {
    Collector* collector;
};

// Handles one sheet for the walk: it fills the sheet's entry, makes its nets, and then runs the
// instance pass for each symbol. The order is needed, because PlanPins reads the nets that the
// signal and bus passes have made.
OSStatus BuildSheetProc(ProjectRecord* project, SheetNode*, bool, SheetSpec* spec, SheetRecord* sheet,
                        void* data) {
    auto* walk = static_cast<WalkData*>(data);
    Collector* c = walk->collector;
    UDBBuild* build = c->build;
    UnifiedDBRecord* db = build->db;
    // The annotation has to be loaded before SpecAnnotation asks for the map.
    if (OSStatus st = LoadAnnotationTable(project, spec, 0)) return st;
    const int32_t index = build->tree.sheetIndex[spec];
    UDBSheetEntry& entry = db->sheets[size_t(index)];
    entry.spec = spec;
    entry.directory = spec->directory;
    entry.creationTime = sheet->fileTimes[0];
    entry.modificationTime = sheet->fileTimes[1];
    entry.walked = true;
    // Holds the latest modification time of the sheets walked so far, so it covers the whole build
    // once the walk is done.
    db->latestChange = std::max(db->latestChange, entry.modificationTime);
    if (sheet->attributes && sheet->stored.attributeCount) {
        entry.attributes = AllocHandle(nullptr, 0);
        int16_t count = 0;
        if (entry.attributes)
            MergeAttributes(sheet->stringBlock, sheet->attributes, 0, sheet->stored.attributeCount, db->netStrings,
                            entry.attributes, 0, &count, kMergeEmptyValues);
        entry.attributeCount = uint16_t(count);
    }
    SheetPass pass{};
    pass.sheet = sheet;
    pass.spec = spec;
    pass.index = uint16_t(index);
    pass.hierarchical = project->settings.signalScope == 1;
    const bool flat = !pass.hierarchical;
    // In a hierarchical project a sheet is not inner when it is the root's own sheet or, without a
    // root, when it stands at the top level.
    pass.inner = flat || (db->rootNode ? db->rootNode->sheetSpec != spec : !build->tree.topLevel[size_t(index)]);
    const std::vector<SheetNode*>& visits = build->tree.visits[size_t(index)];
    pass.shared = visits.size() >= 2;
    pass.project = project;
    pass.annotation = SpecAnnotation(project, spec);
    IndexAnnotation(&pass);
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol)))
        pass.symbols.emplace(symbol->serial, symbol);
    if (!(build->flags & kUDBNoNets)) {
        // Signals come first, then busses, then hidden pins: each later pass reuses by name the
        // nets of the earlier ones and adds only what is still missing.
        if (OSStatus st = SignalsPass(build, &pass)) return st;
        if (OSStatus st = BussesPass(build, &pass)) return st;
        if (OSStatus st = HiddenPinsPass(build, &pass)) return st;
    }
    std::vector<InstanceContext> instances;
    instances.reserve(visits.size());
    for (SheetNode* node : visits) {
        SheetInstance* instance = RetrieveSheetInstance(project, node, node != db->rootNode);
        // A project that keeps annotation in the sheets annotates the sheet itself (instance 0).
        const bool local = (project->settings.annotationFlags & kAnnotationKeptInSheets) != 0;
        const int32_t id = instance ? int32_t(instance->id) : 0;
        // The instance id is kept beside the annotation id because the simulator map and the
        // instance references need the real one even when the annotation is looked up under 0.
        instances.push_back({node, build->NodeOrder(node), id, local ? 0 : id});
    }
    // The instance pass without a symbol: the sheet's signals in each instance.
    if (build->flags & kUDBSimulatorMaps)
        for (const InstanceContext& inst : instances)
            for (const auto& [nameId, net] : pass.signalNets) build->signalMap.push_back({nameId, net, inst.nodeOrder});
    // Room for this sheet's rows at once: growing by doubling would hold up to twice the rows
    // (and both copies while moving) in the largest designs.
    size_t symbols = 0, pins = 0;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
        // This is an estimate for reserving room. Temporary components and the extra rows of bus
        // pins are not counted, and the tables grow by themselves if more is needed.
        if (!symbol->component) continue;
        ++symbols;
        const int32_t pinSet = GetSymbolsPinSet(symbol);
        pins += size_t(CountCompSymbolPins(symbol->component, pinSet, symbol->kind.comp.symbol)) +
                size_t(CountCompSymbolPins(symbol->component, pinSet, kCompHiddenPins));
    }
    auto reserve = [](auto& rows, size_t more) {
        const size_t needed = rows.size() + more;
        // The room grows by at least a quarter, so many small sheets do not each cause a move.
        // With a capacity of 1000, 990 rows and 50 more, 1040 are needed and 1250 are reserved.
        if (needed > rows.capacity()) rows.reserve(std::max(needed, rows.capacity() + rows.capacity() / 4));
    };
    reserve(db->comps, symbols * instances.size());
    reserve(c->firstPin, symbols * instances.size());
    reserve(db->pins, pins * instances.size());
    reserve(c->nextPin, pins * instances.size());
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
        if (OSStatus st = InstancePass(c, &pass, symbol, instances)) return st;
    }
    return status::kNoErr;
}

// Order of the comp table: designator, qualifier, component (by collection order), package,
// name, flag 4, row id. Before the conversion the rows keep their name index where the part id
// goes; after it package and name are 0. `qRank` holds the ranks of the rows' qualifiers, made
// when empty: the conversion sorts the table twice, and its qualifiers do not change in between.
void SortCompTable(UnifiedDBRecord* db, bool converted, std::unordered_map<StringSpec, uint32_t>& qRank) {
    // Texts are replaced by their ranks, so the sort compares numbers and reads each distinct text
    // only while ranking.
    UDBScratch<StringSpec> designators;
    designators.reserve(db->comps.size());
    for (const UDBCompEntry& r : db->comps) designators.push_back(r.designator);
    if (qRank.empty()) {
        UDBScratch<StringSpec> qualifiers;
        qualifiers.reserve(db->comps.size());
        for (const UDBCompEntry& r : db->comps) qualifiers.push_back(r.qualifier);
        qRank = RankStringSpecsByName(std::move(qualifiers), db->netStrings);
    }
    auto dRank = RankStringSpecsByName(std::move(designators), db->compStrings);
    std::vector<uint32_t> rows(db->comps.size());
    // These are upper limits for the fields, from which the sort can tell how much room each
    // needs. A rank is smaller than the number of ranked specs, so the map sizes serve for the
    // first two.
    std::array<uint64_t, 6> maxima = {dRank.size(), qRank.size(), 0, 0, 0, kUDBCompSubSheet};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = uint32_t(i);
        const UDBCompEntry& r = db->comps[i];
        maxima[2] = std::max<uint64_t>(maxima[2], r.collectionIndex);
        maxima[3] = std::max<uint64_t>(maxima[3], r.packageIndex);
        maxima[4] = std::max<uint64_t>(maxima[4], converted ? 0 : r.partId);
    }
    // The old order is released first, so it does not take up room beside the new one while
    // sorting.
    std::vector<uint32_t>().swap(db->compOrder);
    db->compOrder = SortRowsByFields(std::move(rows), maxima, [&](uint32_t id) {
        const UDBCompEntry& r = db->comps[id];
        return std::array<uint64_t, 6>{dRank[r.designator], qRank[r.qualifier], r.collectionIndex, r.packageIndex,
                                       converted ? 0 : r.partId, uint64_t(r.flags & kUDBCompSubSheet)};
    });
}

// Turns the rows from indexes into the collection to values that stand without it. It sorts once
// to find repeated designators among neighbours, rewrites the part ids and missing designators,
// and sorts again because these have changed.
OSStatus ConvertCompTable(UDBBuild* build, Collector* c) {
    UnifiedDBRecord* db = build->db;
    ProjectRecord* project = build->project;
    std::unordered_map<StringSpec, uint32_t> qualifierRanks;
    SortCompTable(db, false, qualifierRanks);
    // When a modular build keeps annotation in the sheets, instances of one sheet share their
    // designators by design. Rows of different nodes are then not marked as repeated.
    const bool perInstance = (build->flags & kUDBModular) && (project->settings.annotationFlags & kAnnotationKeptInSheets);
    const bool partTypes = (build->flags & kUDBPartTypes) != 0;
    std::unordered_map<ComponentRecord*, uint32_t> lastType;
    for (size_t i = 0; i < db->compOrder.size(); ++i) {
        UDBCompEntry& r = db->comps[db->compOrder[i]];
        if (i > 0) {
            UDBCompEntry& p = db->comps[db->compOrder[i - 1]];
            // Texts alike but for their letters' case; one spec is one text, and is not read.
            const auto alike = [](StringSpec x, StringSpec y, StringBlock block) {
                if (x == y) return true;
                char a[kUDBTextSize], b[kUDBTextSize];
                ExtractStringSpec(x, block, a, sizeof a);
                ExtractStringSpec(y, block, b, sizeof b);
                return strcasecmp(a, b) == 0;
            };
            bool same = alike(p.designator, r.designator, db->compStrings) &&
                        alike(p.qualifier, r.qualifier, db->netStrings);
            if (same && perInstance && p.nodeOrder != r.nodeOrder) same = false;
            if (same) {
                // Both neighbours are marked, so in a run of three alike rows the first and second
                // are marked by one step and the second and third by the next.
                p.flags |= kUDBCompRepeated;
                r.flags |= kUDBCompRepeated;
            }
        }
    }
    for (UDBCompEntry& r : db->comps) {
        ComponentRecord* comp = c->components[r.collectionIndex];
        // Until this point partId holds the name index. It must be read before the lines below
        // replace it.
        const int32_t nameIndex = int32_t(r.partId);
        if (partTypes) {
            char footprint[kUDBTextSize * 2];
            GetCompFootprintString(comp, r.packageIndex, nameIndex, c->strings, footprint);
            // A name index beyond the component's names falls back to the first name.
            const StringSpec name = CompNames(comp)[nameIndex < comp->nameCount ? nameIndex : 0];
            const StringSpec fp = build->compStrings->Add(footprint, &build->status);
            char packageName[kUDBTextSize * 2] = "";
            GetCompPackageName(comp, c->strings, r.packageIndex, packageName);
            const StringSpec package = packageName[0] ? build->compStrings->Add(packageName, &build->status) : 0;
            char packageFootprint[kUDBTextSize * 2] = "";
            GetCompPackageFootprint(comp, c->strings, r.packageIndex, packageFootprint);
            const StringSpec ownFootprint =
                packageFootprint[0] ? build->compStrings->Add(packageFootprint, &build->status) : 0;
            // The joined footprint string only keys the part type.
            const UDBPartType type{name, r.packageIndex, fp, package, ownFootprint};
            const auto same = [&type](const UDBPartType& t) {
                return t.name == type.name && t.packageId == type.packageId && t.footprint == type.footprint &&
                       t.packageName == type.packageName;
            };
            uint32_t found = kNoOrder;
            auto last = lastType.find(comp);
            // Many rows in a row tend to be of one component, so its last type is tried before the
            // whole list is searched. The search keeps types unique, and the ids of equal parts
            // are therefore equal.
            if (last != lastType.end() && same(db->partTypes[last->second])) found = last->second;
            if (found == kNoOrder) {
                for (size_t t = 0; t < db->partTypes.size(); ++t) {
                    if (same(db->partTypes[t])) {
                        found = uint32_t(t);
                        break;
                    }
                }
            }
            if (found == kNoOrder) {
                db->partTypes.push_back(type);
                found = uint32_t(db->partTypes.size() - 1);
            }
            lastType[comp] = found;
            r.partId = found;
        } else {
            // Without part types the part id is the string spec of the name, or 0 for a component
            // without names. Readers must look at the kUDBPartTypes flag before they use the field
            // as an index.
            r.partId = comp->nameCount > 0 ? CompNames(comp)[nameIndex < comp->nameCount ? nameIndex : 0] : 0;
        }
        // A row without a designator gets a generated one, built for the lowest section in its
        // slots: slots of binary 110 give section 1. A row with a bit array uses section 0. The
        // flag keeps generated texts apart from given ones.
        if (!r.designator) {
            char generated[kUDBTextSize];
            int32_t section = 0;
            if (!(r.flags & kUDBCompSlotArray))
                for (int32_t s = 0; s < 32; ++s)
                    if (r.slots >> s & 1) {
                        section = s;
                        break;
                    }
            BuildRefDesString(comp, c->strings, -1, section, false, generated);
            r.designator = build->compStrings->Add(generated, &build->status);
            r.flags |= kUDBCompGenerated;
        }
        // Cleared only after the footprint and package name have been read with it.
        r.packageIndex = 0;
    }
    SortCompTable(db, true, qualifierRanks);
    return build->status;
}

// Saves the project's settings and restores them when the build ends, however it ends.
class SettingsGuard {
public:
    // When not active the guard neither copies nor restores, so changes made to the settings
    // meanwhile would stay. The project must outlive the guard.
    SettingsGuard(ProjectRecord* project, bool active) : project_(project), active_(active) {
        if (active_) saved_ = project->settings;
    }
    ~SettingsGuard() {
        if (active_) project_->settings = saved_;
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    ProjectRecord* project_;
    bool active_;
    ProjectSettings saved_{};
};

}  // namespace

// Takes over the handle in each case: on failure it is freed here, so the caller must not free it
// again.
uint32_t AddAttributeRun(UnifiedDBRecord* db, Handle run, uint16_t count, uint16_t instanceRefs) {
    try {
        // Entry 0 is kept empty, so that an attributes index of 0 in a row can mean none, and this
        // function can return 0 for failure.
        if (db->attributeRuns.empty()) db->attributeRuns.push_back({});
        db->attributeRuns.push_back({run, count, instanceRefs});
    } catch (const std::bad_alloc&) {
        MemFree(run);
        return 0;
    }
    return uint32_t(db->attributeRuns.size() - 1);
}

void FreeAttributeRun(UnifiedDBRecord* db, uint32_t* run) {
    if (*run < db->attributeRuns.size() && db->attributeRuns[*run].records) {
        MemFree(db->attributeRuns[*run].records);
        // The entry is emptied but not removed, because rows hold indexes and those behind it must
        // not shift. The cleared handle also keeps DestroyUnifiedDB from freeing the records
        // twice.
        db->attributeRuns[*run] = {};
    }
    *run = 0;
}

// Only forgets what the fields hold and frees no handle. It suits a new record, or one whose
// handles DestroyUnifiedDB has just released.
void InitUnifiedDB(UnifiedDBRecord* db) {
    db->project = nullptr;
    db->rootNode = nullptr;
    db->flags = 0;
    db->latestChange = 0;
    db->qualifierFollows = true;
    db->sheets.clear();
    db->comps.clear();
    db->compOrder.clear();
    db->partTypes.clear();
    db->nets.clear();
    db->netOrder.clear();
    db->pins.clear();
    db->instanceComps.clear();
    db->attributeRuns.clear();
    db->slotArrays.clear();
    db->pinDefs.clear();
    db->sheetPorts.clear();
    db->netNames.clear();
    db->nameRanks.clear();
    db->nodes.clear();
    db->nodeIndex.clear();
    db->netNameStrings = db->compStrings = db->netStrings = db->pinStrings = nullptr;
    db->pinData = nullptr;
    db->compMap = nullptr;
}

// Releases what the record owns and leaves it empty but usable for another build. The record
// itself stays with the caller, and a null pointer is accepted.
void DestroyUnifiedDB(UnifiedDBRecord* db) {
    if (!db) return;
    for (UDBSheetEntry& s : db->sheets)
        if (s.attributes) MemFree(s.attributes);
    for (const UDBAttributeRun& run : db->attributeRuns)
        if (run.records) MemFree(run.records);
    for (Handle bits : db->slotArrays) DisposeBitArray(bits);
    std::vector<UDBAttributeRun>().swap(db->attributeRuns);
    std::vector<Handle>().swap(db->slotArrays);
    std::vector<UDBPinDef>().swap(db->pinDefs);
    if (db->compMap) DestroySpiceCompMap(db->compMap);
    // The pin data table was created on the string block that becomes pinStrings, so it goes
    // before the blocks.
    if (db->pinData) DestroyPinDataTable(db->pinData);
    for (StringBlock b : {db->netNameStrings, db->compStrings, db->netStrings, db->pinStrings})
        if (b) DestroyStringBlock(b);
    if (gCurrentDB == db) gCurrentDB = nullptr;
    InitUnifiedDB(db);
    // Clearing a vector keeps its memory. The largest tables are swapped with empty ones to give
    // it back.
    std::vector<UDBCompEntry>().swap(db->comps);
    std::vector<UDBNetEntry>().swap(db->nets);
    std::vector<UDBPinEntry>().swap(db->pins);
    std::vector<uint32_t>().swap(db->compOrder);
    std::vector<uint32_t>().swap(db->netOrder);
}

// Builds the database in stages: collect rows from the sheets, convert the comp table, merge nets,
// then sort and name them. On failure after the set-up has begun, the record is emptied, but it
// stays the current database.
OSStatus CreateUnifiedDB(ProjectRecord* project, SheetInstance* root, uint16_t flags, UnifiedDBRecord* db) {
    if (!project || !db) return status::kParamErr;
    InitUnifiedDB(db);
    db->project = project;
    db->flags = flags;
    gCurrentDB = db;
    gDBRootInstance = root;
    if (root) {
        db->rootNode = GetSheetNodeWithInstance(project, root);
        if (!db->rootNode) return status::kNotFound;
    }
    const bool simulator = (flags & kUDBSimulatorMaps) != 0;
    // The simulator needs its own way of naming instances, which is set for the time of the build.
    // The guard puts the user's settings back on each way out.
    SettingsGuard guard(project, simulator);
    if (simulator) {
        project->settings.instanceNaming = 1;
        project->settings.instanceNamePlace = 1;
        project->settings.qualifyAllLocal = (flags & kUDBQualifyAllLocal) ? 1 : 0;
    }
    // Noted in the database because the settings may be restored at the end. Names put together
    // later must still follow the placement with which the qualifiers were built.
    db->qualifierFollows = project->settings.instanceNamePlace == 1;
    auto build = std::make_unique<UDBBuild>();
    build->db = db;
    build->project = project;
    build->flags = flags;
    Collector collector;
    collector.build = build.get();
    auto fail = [&](OSStatus st) {
        if (collector.list) DestroyCompList(collector.list);
        // After the hand-over the database and the collector point to the same table and block.
        // The comparisons leave those to DestroyUnifiedDB, so they are freed once.
        if (collector.pins && collector.pins != db->pinData) DestroyPinDataTable(collector.pins);
        if (collector.strings && collector.strings != db->pinStrings) DestroyStringBlock(collector.strings);
        if (collector.compMap) DestroySpiceCompMap(collector.compMap);
        DestroyUnifiedDB(db);
        // DestroyUnifiedDB has cleared the current database, which is set again here.
        gCurrentDB = db;
        return st;
    };
    db->compStrings = CreateStringBlock(nullptr, 256);
    db->netStrings = CreateStringBlock(nullptr, 256);
    db->netNameStrings = CreateStringBlock(nullptr, 256);
    collector.list = CreateComponentList();
    collector.strings = CreateStringBlock(nullptr, 256);
    collector.pins = collector.strings ? CreatePinDataTable(collector.strings) : nullptr;
    if (simulator) collector.compMap = CreateSpiceCompMap();
    build->compMap = collector.compMap;
    if (!db->compStrings || !db->netStrings || !db->netNameStrings || !collector.list || !collector.strings ||
        !collector.pins || (simulator && !collector.compMap))
        return fail(status::kOutOfMemory);
    build->compStrings = new UDBStringPool(db->compStrings);
    build->netStrings = new UDBStringPool(db->netStrings);
    // This pool writes to the collection's block, which later becomes db->pinStrings itself. Specs
    // made during the passes therefore stay valid after the hand-over.
    build->pinStrings = new UDBStringPool(collector.strings);
    BuildUDBTree(project, db->rootNode, (flags & kUDBDescend) != 0, &build->tree);
    db->nodes = build->tree.nodes;
    db->nodeIndex.reserve(db->nodes.size());
    // Pairs of node and order sorted by address, so GetUDBNodeOrder can find a node by halving.
    for (size_t i = 0; i < db->nodes.size(); ++i) db->nodeIndex.emplace_back(db->nodes[i], uint32_t(i));
    std::sort(db->nodeIndex.begin(), db->nodeIndex.end());
    db->sheets.assign(build->tree.specs.size(), UDBSheetEntry{});
    for (size_t i = 0; i < db->sheets.size(); ++i) {
        // Sheets that the walk does not reach get an entry too, without the walked mark, so the
        // sheet index is the same in all tables.
        db->sheets[i].spec = build->tree.specs[i];
        db->sheets[i].directory = build->tree.specs[i]->directory;
    }
    build->ports.assign(build->tree.specs.size(), {});

    // Collection.
    WalkData walk{&collector};
    uint32_t walkFlags = kWalkTwoPasses | kWalkKeepLoaded;
    if (flags & kUDBDescend) walkFlags |= kWalkDescend;
    OSStatus st = ProcessHierarchySheets(project, root, walkFlags, BuildSheetProc, nullptr, &walk);
    if (st) return fail(st);
    collector.ReleaseScratch();
    if (project->settings.qualifyDesignators && !(flags & kUDBModular)) {
        // The qualifiers wait until the walk is complete, since a path can contain the designator
        // of a sheet symbol that is met late. The cache in Qualifier makes the repeated calls for
        // one node cheap.
        for (UDBCompEntry& r : db->comps)
            if (r.nodeOrder < db->nodes.size()) r.qualifier = build->Qualifier(db->nodes[r.nodeOrder], r.nodeOrder);
        if (build->status) return fail(build->status);
    }

    // Conversion; the collection's pin data and strings become the database's.
    if ((st = ConvertCompTable(build.get(), &collector))) return fail(st);
    // The components are no longer needed once the comp table holds strings and part types instead
    // of collection indexes.
    DestroyCompList(collector.list);
    collector.list = nullptr;
    db->pinData = collector.pins;
    db->pinStrings = collector.strings;

    // Port specs in their orders.
    for (UDBSheetPorts& ports : build->ports) {
        // Imports are ordered by symbol, and for one symbol the net of widest scope comes first.
        // The stable sort keeps the order of collection for equal ones.
        std::stable_sort(ports.imports.begin(), ports.imports.end(), [db](const UDBPortSpec& a, const UDBPortSpec& b) {
            if (a.serial != b.serial) return a.serial < b.serial;
            return db->nets[a.netId].scope > db->nets[b.netId].scope;
        });
        std::sort(ports.exports.begin(), ports.exports.end(), [](const UDBPortSpec& a, const UDBPortSpec& b) {
            if (a.nameId != b.nameId) return a.nameId < b.nameId;
            return a.netId < b.netId;
        });
        // Sorting by name and net has put equal exports side by side, so one of each is kept. The
        // serial plays no part in this: two port symbols on one net with one name count as one
        // export.
        ports.exports.erase(std::unique(ports.exports.begin(), ports.exports.end(),
                                        [](const UDBPortSpec& a, const UDBPortSpec& b) {
                                            return a.nameId == b.nameId && a.netId == b.netId;
                                        }),
                            ports.exports.end());
    }

    const bool modular = (flags & kUDBModular) != 0;
    const bool hierarchical = project->settings.signalScope == 1;
    MergeSheetNets(build.get());
    // A modular build keeps each sheet as a unit, so joining nets across sheets is left out, and
    // the exports are stored with the database further down.
    if (!modular) {
        if (project->settings.signalScope == 2) MergeFlatProjectNets(build.get());
        MergeGlobalNets(build.get());
    }
    PinListMerge(build.get());
    SignalMapMerge(build.get());
    if (hierarchical && !modular) FlattenHierarchyNets(build.get());
    SortPinTable(build.get());
    CleanupMultiPinInstances(build.get());
    DeadStripNets(build.get());
    if (modular) {
        db->sheetPorts.resize(build->ports.size());
        for (size_t i = 0; i < build->ports.size(); ++i) {
            db->sheetPorts[i].exports = std::move(build->ports[i].exports);
            // The net of an export may have been merged into another since it was collected, so
            // the id is resolved to the net that stands for the group now.
            for (UDBPortSpec& e : db->sheetPorts[i].exports) e.netId = ResolveMergeId(build.get(), e.netId);
        }
        const QualifierRankMap ranks = QualifierRanks(db);
        SortNetTable(db, &ranks);
        FlagNetNameConflicts(db, true, true, &ranks);
        FlagSinglePinNets(db, true);
    } else {
        // This step can still fail, and it has to come before the merge tables are dropped. The
        // names are qualified last, when the set of nets is final.
        if ((st = AddSubsequentInstNets(build.get()))) return fail(st);
        // No net is merged from here on.
        std::vector<uint32_t>().swap(build->mergeParent);
        std::vector<std::pair<uint32_t, uint32_t>>().swap(build->merges);
        FlagSinglePinNets(db, false);
        QualifyNetNames(build.get());
    }
    // Several of the steps above return nothing and report only through the build's status, which
    // is tested here for all of them.
    if (build->status) return fail(build->status);
    if (simulator) {
        SpiceSignalMap map = BuildSignalMapPhase2(build.get());
        // The new map is complete before the project's old one is destroyed, so a failure here
        // leaves the project with the map it had.
        if (!map) return fail(build->status ? build->status : status::kOutOfMemory);
        if (project->signalMap) DestroySpiceSignalMap(project->signalMap);
        project->signalMap = map;
    }
    if (simulator && collector.compMap) {
        // An empty component map does not replace the project's. It is destroyed instead, and the
        // former map stays.
        if (DACount(collector.compMap) > 0) {
            if (project->compMap) DestroySpiceCompMap(project->compMap);
            project->compMap = collector.compMap;
        } else {
            DestroySpiceCompMap(collector.compMap);
        }
        // The project owns the map now, or it is gone, so the pointers are cleared to prevent a
        // second release or use.
        collector.compMap = nullptr;
        build->compMap = nullptr;
        // Records for which root and naming the maps were made. A root id of 0 stands for the
        // whole project.
        project->netlistRoot = root ? root->id : 0;
        project->netlistFlags = (flags & kUDBQualifyAllLocal) ? kNetlistQualifiedAllLocal : 0;
    }
    return status::kNoErr;
}


// ---- The unified component list ----

namespace {

// Symbol flags of graphic symbols: graphic content only, and marked to count as such.
constexpr uint32_t kSymbolFlagGraphicOnly = 0x10000;
constexpr uint32_t kSymbolFlagGraphicMarked = 0x20000;

// Carries the caller's arguments through the sheet walk. It has a tree of its own, because the
// proc is given no access to the tree that ProcessHierarchySheets uses.
struct CompListWalk {
    UnifiedCompsData* data;
    uint32_t flags;
    UnifiedCompSheetProc sheetProc;
    UnifiedCompSymbolProc symbolProc;
    void* user;
    SheetNode* root;
    UDBTree tree;
};

// Puts the components of one sheet into the caller's list and reports as it goes: first the sheet
// itself, with a null symbol, then each symbol that has a component. For each of these the sheet
// callback comes before the calls per instance.
OSStatus CompListSheetProc(ProjectRecord* project, SheetNode*, bool, SheetSpec* spec, SheetRecord* sheet, void* data) {
    auto* walk = static_cast<CompListWalk*>(data);
    UnifiedCompsData* list = walk->data;
    auto index = walk->tree.sheetIndex.find(spec);
    if (index == walk->tree.sheetIndex.end()) return status::kNoErr;
    // The instance dispatch: the sheet's nodes in visiting order, each with its instance.
    std::vector<std::pair<SheetNode*, SheetInstance*>> instances;
    for (SheetNode* node : walk->tree.visits[size_t(index->second)])
        instances.emplace_back(node, RetrieveSheetInstance(project, node, node != walk->root));
    auto dispatch = [&](SymbolRecord* symbol) -> OSStatus {
        if (!walk->symbolProc) return status::kNoErr;
        // The first error from a callback ends the remaining instances and is passed up, which
        // ends the walk too.
        for (const auto& [node, instance] : instances)
            if (OSStatus st = walk->symbolProc(list, sheet, symbol, node, instance, walk->user)) return st;
        return status::kNoErr;
    };
    if (walk->sheetProc)
        if (OSStatus st = walk->sheetProc(list, sheet, nullptr, nullptr, -1, walk->user)) return st;
    if (OSStatus st = dispatch(nullptr)) return st;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
         symbol = static_cast<SymbolRecord*>(LLGetNext(sheet->symbolList, symbol))) {
        ComponentRecord* comp = symbol->component;
        ComponentRecord* temporary = nullptr;
        if (!comp) {
            // A sheet symbol gets a component only when asked for. A symbol with graphic content
            // only always gets one, and a marked one needs the flag. Others without a component
            // are passed over.
            if ((symbol->flags & kSymbolFlagSheet) && (walk->flags & kUCLSheetSymbols))
                temporary = CreateCompFromSheetSymbol(sheet, symbol, sheet->stringBlock);
            else if ((symbol->flags & kSymbolFlagGraphicOnly) ||
                     ((symbol->flags & kSymbolFlagGraphicMarked) && (walk->flags & kUCLMarkedGraphics)))
                temporary = CreateCompFromGraphicSymbol(sheet, symbol, sheet->stringBlock);
            else
                continue;
            if (!temporary) return status::kOutOfMemory;
            comp = temporary;
        }
        const bool sheetSymbol = (symbol->flags & kSymbolFlagSheet) != 0;
        ComponentRecord* found = nullptr;
        int32_t package = -1;
        OSStatus st = FindOrCopyIntoList(list->list, list->strings, list->pins, sheet, comp,
                                         sheetSymbol ? 0 : symbol->kind.comp.package,
                                         sheetSymbol ? 0 : symbol->kind.comp.nameIndex,
                                         (walk->flags & kUCLSamePrefix) != 0, &found, &package);
        if (!st && walk->sheetProc) st = walk->sheetProc(list, sheet, symbol, found, package, walk->user);
        if (!st) st = dispatch(symbol);
        // The list holds a copy of its own, so the temporary component can go as soon as the
        // callbacks have run. The status is looked at only after that, so an error does not leak
        // it.
        if (temporary) FreeComponent(temporary);
        if (st) return st;
    }
    return status::kNoErr;
}

}  // namespace

// Either all three parts exist or none: after a partial failure those already made are released
// and the result is false.
bool InitUnifiedCompsData(UnifiedCompsData* data) {
    data->list = CreateComponentList();
    data->strings = CreateStringBlock(nullptr, 256);
    data->pins = data->strings ? CreatePinDataTable(data->strings) : nullptr;
    if (data->list && data->strings && data->pins) return true;
    FreeUnifiedCompsData(data);
    return false;
}

// The pin table goes before the string block on which it was created. The pointers are cleared, so
// a second call finds nothing to free.
void FreeUnifiedCompsData(UnifiedCompsData* data) {
    if (data->list) DestroyCompList(data->list);
    if (data->pins) DestroyPinDataTable(data->pins);
    if (data->strings) DestroyStringBlock(data->strings);
    data->list = nullptr;
    data->pins = nullptr;
    data->strings = nullptr;
}

OSStatus BuildUnifiedCompList(ProjectRecord* project, UnifiedCompsData* data, SheetNode* root, uint32_t flags,
                              UnifiedCompSheetProc sheetProc, UnifiedCompSymbolProc symbolProc, void* user) {
    // A parameter error leaves the caller's data alone. A failure of the walk below frees it
    // instead, and it has to go through InitUnifiedCompsData again before another use.
    if (!project || !data || !data->list) return status::kParamErr;
    CompListWalk walk{data, flags, sheetProc, symbolProc, user, root, {}};
    BuildUDBTree(project, root, (flags & kUCLDescend) != 0, &walk.tree);
    uint32_t walkFlags = kWalkKeepLoaded;
    if (flags & kUCLDescend) walkFlags |= kWalkDescend;
    if (flags & kUCLTwoPasses) walkFlags |= kWalkTwoPasses;
    const OSStatus st = ProcessHierarchySheets(project, root ? root->instance : nullptr, walkFlags, CompListSheetProc,
                                               nullptr, &walk);
    if (st) FreeUnifiedCompsData(data);
    return st;
}

// ---- Accessors ----

namespace {

// The base cut to the text's room, with the qualifier (cut to what room is left) before or after
// it. Called once for every name of a netlist's output: copies, no formatting.
bool Qualified(const UnifiedDBRecord* db, const char* base, StringSpec qualifier, bool qualify, char* text) {
    // The base has the first claim on the room. A base of 10 characters leaves at most
    // kUDBTextSize - 11 for the qualifier, with one byte kept for the terminator. The caller's
    // buffer must hold kUDBTextSize bytes.
    const size_t baseLength = strnlen(base, kUDBTextSize - 1);
    if (!qualify || !qualifier) {
        std::memcpy(text, base, baseLength);
        text[baseLength] = 0;
        return true;
    }
    char q[kUDBTextSize];
    // A negative length from the extraction counts as an empty qualifier, since as an unsigned
    // size it would become huge.
    const size_t qLength = size_t(std::max<int16_t>(ExtractStringSpec(qualifier, db->netStrings, q, sizeof q), 0));
    const size_t cut = std::min(kUDBTextSize - 1 - baseLength, strnlen(q, qLength));
    if (db->qualifierFollows) {
        std::memcpy(text, base, baseLength);
        std::memcpy(text + baseLength, q, cut);
    } else {
        std::memcpy(text, q, cut);
        std::memcpy(text + cut, base, baseLength);
    }
    text[baseLength + cut] = 0;
    return true;
}

}  // namespace

// A row passed in is used in place of the id, which allows names for rows that are not in the
// table. The database is still needed for the strings. An id out of range gives false and an empty
// text.
bool GetUDBNetName(const UnifiedDBRecord* db, int32_t netId, const UDBNetEntry* row, bool qualify, char* text) {
    text[0] = 0;
    if (!row) {
        if (!db || netId < 0 || size_t(netId) >= db->nets.size()) return false;
        row = &db->nets[size_t(netId)];
    }
    char name[kUDBTextSize] = "";
    if (row->nameId < db->netNames.size())
        ExtractStringSpec(db->netNames[row->nameId], db->netNameStrings, name, sizeof name);
    return Qualified(db, name, row->qualifier, qualify, text);
}

// Works like GetUDBNetName for a comp row: a given row is preferred to the index, and without one
// the index is checked against the table.
bool GetUDBRefDes(const UnifiedDBRecord* db, uint32_t compRow, const UDBCompEntry* row, bool qualify, char* text) {
    text[0] = 0;
    if (!row) {
        if (!db || compRow >= db->comps.size()) return false;
        row = &db->comps[compRow];
    }
    char designator[kUDBTextSize];
    ExtractStringSpec(row->designator, db->compStrings, designator, sizeof designator);
    return Qualified(db, designator, row->qualifier, qualify, text);
}

bool GetUDBPackageName(const UnifiedDBRecord* db, const UDBCompEntry& row, char* text) {
    text[0] = 0;
    // Without part types the row's partId is a string spec and not an index, so the flag is tested
    // before the table is touched.
    if (!db || !(db->flags & kUDBPartTypes) || row.partId >= db->partTypes.size()) return false;
    const StringSpec spec = db->partTypes[row.partId].packageName;
    if (spec) ExtractStringSpec(spec, db->compStrings, text, kUDBTextSize);
    return text[0] != 0;
}

// The port table is filled only by a modular build. For other databases it is empty, and each
// index gives false.
bool GetNetExportSpec(const UnifiedDBRecord* db, int32_t sheetIndex, int32_t n, UDBPortSpec* spec) {
    if (!db || sheetIndex < 0 || size_t(sheetIndex) >= db->sheetPorts.size()) return false;
    const std::vector<UDBPortSpec>& exports = db->sheetPorts[size_t(sheetIndex)].exports;
    if (n < 0 || size_t(n) >= exports.size()) return false;
    *spec = exports[size_t(n)];
    return true;
}

// Sorts the pin rows by net and node without moving them: map[k] is the row that comes k-th. The
// type of the map is left to the caller, so a large one can use scratch memory.
template <class Map>
Map NetMembersSortMap(const UnifiedDBRecord* db) {
    // Pins of one net and node keep the table's order (a sort on the full key needs no buffer).
    // The keys are gathered first, so that the sort does not reach into the pin rows: the net
    // (one more, so that no net comes first), the node's order and the row, each in as many bits
    // as its largest value needs, in one word when they fit.
    const size_t n = db->pins.size();
    uint64_t netMax = 0, orderMax = 0;
    for (const UDBPinEntry& p : db->pins) {
        // The net id is widened before one is added, so a negative id for no net does not wrap and
        // the largest id does not overflow.
        netMax = std::max<uint64_t>(netMax, uint64_t(int64_t(p.netId) + 1));
        orderMax = std::max<uint64_t>(orderMax, p.nodeOrder);
    }
    auto bits = [](uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; };
    const int rowBits = bits(n), orderBits = bits(orderMax);
    Map map(n);
    // With 1000 pins, node orders up to 50 and net ids up to 299, the widths are 10, 6 and 9 bits.
    // That makes 25, so one word is enough and the faster sort is used.
    if (bits(netMax) + orderBits + rowBits <= 64) {
        UDBScratch<uint64_t> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const UDBPinEntry& p = db->pins[i];
            keys[i] = (uint64_t(int64_t(p.netId) + 1) << orderBits | p.nodeOrder) << rowBits | i;
        }
        SortPackedKeys(keys.data(), n, bits(netMax) + orderBits + rowBits);
        // The row stands in the lowest bits of the key, and masking brings it back. The width of 0
        // is treated apart, because a shift by 64 is undefined.
        const uint64_t rowMask = rowBits ? ~uint64_t(0) >> (64 - rowBits) : 0;
        for (size_t i = 0; i < n; ++i) map[i] = uint32_t(keys[i] & rowMask);
        return map;
    }
    struct Key {
        uint64_t key;
        uint32_t pin;
    };
    UDBScratch<Key> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const UDBPinEntry& p = db->pins[i];
        // Flipping the top bit lets signed ids sort correctly as unsigned numbers: -1 becomes
        // 0x7FFFFFFF and 0 becomes 0x80000000, so no net still comes first.
        keys[i] = {uint64_t(uint32_t(p.netId) ^ 0x80000000u) << 32 | p.nodeOrder, uint32_t(i)};
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.key != b.key ? a.key < b.key : a.pin < b.pin; });
    for (size_t i = 0; i < n; ++i) map[i] = keys[i].pin;
    return map;
}

// The template's body stands only in this file, so the version for scratch memory has to be
// instantiated here for use elsewhere.
template UDBScratch<uint32_t> NetMembersSortMap(const UnifiedDBRecord* db);

std::vector<uint32_t> BuildNetMembersSortMap(const UnifiedDBRecord* db) {
    return NetMembersSortMap<std::vector<uint32_t>>(db);
}

int32_t GetNetGroupedPinsRange(const UnifiedDBRecord* db, const std::vector<uint32_t>& map, int32_t netId,
                               const SheetNode* node, int32_t* count) {
    *count = 0;
    // The map has to come from the current order of the pin table. After a sort or a change of
    // nets it must be built again, or the search below runs over unordered keys.
    if (!db || map.empty()) return -1;
    const uint32_t order = node ? GetUDBNodeOrder(db, node) : 0;
    auto less = [&](uint32_t pin, std::pair<int32_t, uint32_t> key) {
        const UDBPinEntry& p = db->pins[pin];
        if (p.netId != key.first) return p.netId < key.first;
        // Without a node only the net is compared, so the range covers the pins of the net in all
        // instances.
        return node && p.nodeOrder < key.second;
    };
    auto lo = std::lower_bound(map.begin(), map.end(), std::make_pair(netId, order), less);
    auto hi = lo;
    while (hi != map.end() && db->pins[*hi].netId == netId && (!node || db->pins[*hi].nodeOrder == order)) ++hi;
    // Returns the position in the map, not a pin row: the rows are map[result] to map[result +
    // count - 1]. No match gives -1 with a count of 0.
    if (hi == lo) return -1;
    *count = int32_t(hi - lo);
    return int32_t(lo - map.begin());
}

// The text is both input and output: it comes in as the signal's name and is replaced by the net's
// name with its qualifier. The buffer must hold kUDBTextSize bytes, and it is left as it was when
// the result is false.
bool GetMappedSignalName(ProjectRecord* project, uint32_t instanceId, char* text) {
    if (!project || !text) return false;
    // The maps are read from the project's file on first need. A failed load ends the look-up, and
    // a project without an open stream simply has no map.
    if (!project->signalMap && project->file.stream && LoadProjectSpiceMaps(project) != status::kNoErr) return false;
    SpiceSignalMap map = project->signalMap;
    if (!map) return false;
    // The map is ordered by instance id, then by the names without case (64 characters compared).
    char name[65];
    std::snprintf(name, sizeof name, "%s", text);
    auto compare = [&](int32_t id) {
        SpiceSignalMapEntry e{};
        DAGet(map, id, &e);
        // The instance decides first and the name second, in the same order as the map is sorted.
        // The ids are compared and not subtracted, so large values cannot overflow.
        if (e.key != int32_t(instanceId)) return e.key < int32_t(instanceId) ? -1 : 1;
        char other[65];
        ExtractSignalMapSignalName(map, e.name, other);
        return StrCINCmp(other, name, sizeof other);
    };
    int32_t lo = 0, hi = DACount(map);
    // Halving stops at the first entry that is not smaller than the wanted one. For three entries
    // of which the last matches, lo goes from 0 to 2 and the test after the loop confirms the
    // match.
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (compare(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= DACount(map) || compare(lo) != 0) return false;
    SpiceSignalMapEntry e{};
    DAGet(map, lo, &e);
    char net[65], qualifier[65];
    ExtractSignalMapSignalName(map, e.netName, net);
    ExtractSignalMapSignalName(map, e.qualifier, qualifier);
    std::snprintf(text, kUDBTextSize, "%s%s", net, qualifier);
    return true;
}

// Gives the node's position in the tree as it stood when the database was built. A null node, or
// one made after that, gives kNoOrder.
uint32_t GetUDBNodeOrder(const UnifiedDBRecord* db, const SheetNode* node) {
    if (!db || !node) return kNoOrder;
    auto it = std::lower_bound(db->nodeIndex.begin(), db->nodeIndex.end(), node,
                               [](const std::pair<const SheetNode*, uint32_t>& e, const SheetNode* n) {
                                   return std::less<const SheetNode*>()(e.first, n);
                               });
    return it != db->nodeIndex.end() && it->first == node ? it->second : kNoOrder;
}

SheetNode* GetUDBPinNode(const UnifiedDBRecord* db, const UDBPinEntry& pin) {
    // A hidden pin default comes with the part and not from a pin drawn in some instance, so no
    // node is reported for it even though the row stores an order.
    if (!db || (pin.flags & kUDBPinHiddenDefault) || pin.nodeOrder >= db->nodes.size()) return nullptr;
    return db->nodes[pin.nodeOrder];
}

// With create set, a missing entry is added and the result can be filled. Without it, an instance
// that has no rows gives null. The pointer holds only until another entry is inserted.
std::vector<uint32_t>* GetSheetInstCompIds(UnifiedDBRecord* db, SheetNode* node, bool create) {
    if (!db || !node) return nullptr;
    const uint32_t order = GetUDBNodeOrder(db, node);
    if (create) {
        size_t hint = 0;
        return InstanceRows(db, node, order, &hint);
    }
    auto it = InstanceEntry(db, order);
    return it != db->instanceComps.end() && it->node == node ? &it->rows : nullptr;
}

int32_t CountSheetInstanceDBComps(UnifiedDBRecord* db, SheetNode* node) {
    const std::vector<uint32_t>* rows = GetSheetInstCompIds(db, node, false);
    return rows ? int32_t(rows->size()) : 0;
}

// Relies on the ascending row ids that InstancePass keeps up. Code that adds rows through
// GetSheetInstCompIds has to keep that order as well.
bool IsDBCompInSheetInstance(UnifiedDBRecord* db, SheetNode* node, uint32_t compRow) {
    const std::vector<uint32_t>* rows = GetSheetInstCompIds(db, node, false);
    return rows && std::binary_search(rows->begin(), rows->end(), compRow);
}

// Looks through the instances in tree order and returns the first that has the row. In a modular
// build several instances may list one row, and the later ones are then not reported. The build
// fills these lists only when it is modular or the annotation is kept in the sheets, and comp
// attributes are wanted.
SheetNode* GetDBCompInstance(UnifiedDBRecord* db, uint32_t compRow) {
    if (!db) return nullptr;
    for (const UDBInstanceComps& e : db->instanceComps)
        if (std::binary_search(e.rows.begin(), e.rows.end(), compRow)) return e.node;
    return nullptr;
}

}  // namespace plexa
