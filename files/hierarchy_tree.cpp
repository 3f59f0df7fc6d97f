// Building, naming, numbering and checking the project's hierarchy tree, and sheet contexts (see
// hierarchy.h).
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include <cstring>
#include <unordered_map>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/filesymbols.h"
#include "files/sheetexports.h"
#include "files/sheetload.h"
#include "files/sheetports.h"
#include "files/sheetspec.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/busses.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symbols.h"

namespace plexa {

namespace {

// Builds the tree from the top-level references, names, sorts, numbers and flags its nodes, and
// logs the problems that a check finds. A rebuild discards the old nodes, so what must outlive it
// travels in the sheet instances: row states and node names are stored there first and read back
// later. BuildProjectHierarchy therefore marks the instances, empties the tree, adds references
// recursively, names the nodes and then validates the open sheets' contexts. Naming and checking
// both group parent nodes by sheet and read each parent sheet through a NamingSheet, which gives
// back only what it loaded itself.
HierarchyHooks gHooks;

struct LogText {
    OSStatus code;
    const char* text;
    const char* detail;
};
// Searched by code, so the order is free, but a code without an entry here is dropped silently by
// LogHierarchyWarning. A detail may use up to three "%s" fields, as three arguments are passed;
// unused ones are ignored.
constexpr LogText kLogTexts[] = {
    {kHierPortNotReferenced, "Port is not referenced from parent sheet.", "Port \"%s\" in Sheet \"%s\""},
    {kHierPortMissing, "Port missing from child sheet.", "Port \"%s\" on Symbol \"%s\" in Sheet \"%s\""},
    {kHierChildSheetMissing, "Symbol's child sheet was not found.", "\"%s\" referenced from \"%s\" in Sheet \"%s\""},
    {kHierSymbolOutOfDate, "Symbol is out-of-date with respect to its definition in the child sheet.",
     "\"%s\" in Sheet \"%s\""},
    {kHierSymbolDefinitionMissing, "Symbol's definition was not found in its referenced child sheet.",
     "\"%s\" referenced from \"%s\" in Sheet \"%s\""},
    {kHierCircularReference, "Circular reference in the project hierarchy", "\"%s\" referenced by \"%s\""},
    {kHierTopLevelSheetMissing, "Top-Level sheet was not found.", "Sheet Name: %s"},
    {kHierSheetUnreadable, "Sheet could not be read.", "Sheet \"%s\": %s"},
};

// A sheet loaded only for one pass: destroyed without touching what the projects keep of its file
// (the projects' annotation of the sheet stays as it is).
void DestroyPassSheet(SheetRecord* sheet) {
    if (!sheet) return;
    // Has to come before the destruction: with its file spec emptied, the sheet can no longer be
    // matched to a file that a project knows.
    ClearFileSpec(&sheet->fileSpec);
    DestroySheet(sheet);
}

SubSheetReference* FirstRef(LinkListHeader* list) { return static_cast<SubSheetReference*>(LLFirst(list)); }

std::string SpecName(ProjectRecord* project, const SheetSpec* spec) {
    char name[160] = "";
    if (spec) GetSheetSpecName(project, spec, name, sizeof name);
    return name;
}

// Rebuilds the sibling chain in the vector's order. The vector must hold all of the parent's
// children, since one left out would drop out of the tree. It is not empty in practice, because
// the naming pass visits only nodes that have children.
void Relink(SheetNode* parent, std::vector<SheetNode*>& children) {
    SheetNode* previous = nullptr;
    for (SheetNode* child : children) {
        if (previous) previous->next = child;
        else parent->firstChild = child;
        previous = child;
    }
    // The new last child may still point at a sibling that now stands before it, which would turn
    // the chain into a ring.
    if (previous) previous->next = nullptr;
    parent->lastChild = previous;
}

}  // namespace

void SetHierarchyHooks(const HierarchyHooks& hooks) { gHooks = hooks; }
const HierarchyHooks& GetHierarchyHooks() { return gHooks; }

void LogHierarchyWarning(ProjectRecord* project, OSStatus code, SheetSpec* sheet, SheetInstance* instance,
                         uint32_t serial, const char* arg1, const char* arg2, const char* arg3) {
    const LogText* text = std::find_if(std::begin(kLogTexts), std::end(kLogTexts),
                                       [code](const LogText& t) { return t.code == code; });
    if (text == std::end(kLogTexts) || !gHooks.log) return;
    // Lives only for the duration of the hook call, so a hook that keeps the message has to copy
    // the text.
    char detail[1024];
    std::snprintf(detail, sizeof detail, text->detail, arg1, arg2, arg3);
    gHooks.log(project, HierarchyLogEntry{code, text->text, detail, sheet, instance, serial});
}

void GetSheetNodeName(ProjectRecord* project, const SheetNode* node, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!node) return;
    // The naming pass gives display names only to nodes below the top level, so a top-level node
    // normally shows its sheet's name.
    if (node->displayName) ExtractStringSpec(node->displayName, project->strings, out, size);
    else if (node->sheetSpec) GetSheetSpecName(project, node->sheetSpec, out, std::min(size, 160));
}

OSStatus AddSheetReferenceToTree(ProjectRecord* project, SubSheetReference* reference, SheetNode* parent) {
    SheetNode* node = AddSheetNode(project->hierarchy, parent, reference->child, reference->serial,
                                   uint16_t(reference->flags & kSheetNodeReferenceBits));
    if (!node) return status::kOutOfMemory;
    // Looks for the same spec among the ancestors, which is what ends the recursion. If A uses B
    // and B uses A, the tree becomes A, B, A, and the second A stays as a circular leaf. The node
    // is added before the test so that the check can find and log it.
    for (SheetNode* above = parent; above; above = above->parent) {
        if (above->sheetSpec == reference->child) {
            node->flags |= kSheetNodeCircular;
            return status::kNoErr;
        }
    }
    SheetSpec* spec = reference->child;
    // On a failure the node itself stays in the tree, without children.
    if (OSStatus st = RetrieveSubSheetReferences(project, spec)) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "An error occured while attempting retrieve information for sheet \"%s\"",
                      SpecName(project, spec).c_str());
        if (gHooks.report) gHooks.report(st, message);
        return st;
    }
    // Circular nodes and nodes whose references could not be read have returned by now and are not
    // counted.
    ++spec->nodeCount;
    // Goes depth first; the first failing child ends the recursion at every level, so the siblings
    // after it are not added.
    for (SubSheetReference* child = FirstRef(spec->subSheets); child; child = child->next)
        if (OSStatus st = AddSheetReferenceToTree(project, child, node)) return st;
    return status::kNoErr;
}

void MarkExistingTreeViewInstances(ProjectRecord* project) {
    if (!project) return;
    // All instances are cleared first, so one that no node uses any more ends up without mark and
    // name.
    for (auto* i = static_cast<SheetInstance*>(LLFirst(project->instances)); i; i = i->next) {
        i->flags &= uint16_t(~kInstanceInTree);
        i->nodeName = 0;
    }
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        SheetInstance* instance = RetrieveSheetInstance(project, n, true);
        if (!instance) continue;
        instance->flags |= kInstanceInTree;
        // The remembered name outlives the nodes. UpdateTreeInstanceNames falls back on it when
        // the parent sheet is not at hand.
        instance->nodeName = n->displayName;
    }
}

bool CheckForNewTreeInstances(ProjectRecord* project) {
    if (!project) return false;
    bool found = false;
    // Does not stop at the first find, so every node has its instance requested, and made when
    // missing, in the one pass. An instance that cannot be made counts as new too.
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        SheetInstance* instance = RetrieveSheetInstance(project, n, true);
        if (!instance || !(instance->flags & kInstanceInTree)) found = true;
    }
    return found;
}

OSStatus BuildProjectHierarchy(ProjectRecord* project, uint32_t flags) {
    if (!project) return status::kParamErr;
    if (!project->hierarchy && !(project->hierarchy = CreateSheetTree())) return status::kOutOfMemory;
    // Must run while the old nodes exist, since it copies their names into the instances; the next
    // step discards those nodes.
    MarkExistingTreeViewInstances(project);
    EmptySheetTree(project->hierarchy);
    // AddSheetReferenceToTree counts up from here, so counts of the previous tree must not remain.
    for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec; spec = spec->next)
        spec->nodeCount = 0;
    // Precedes the build so that the references are read afresh and not taken over from an earlier
    // build.
    InvalidateSubSheetReferences(project);
    OSStatus st = status::kNoErr;
    for (SubSheetReference* top = FirstRef(project->topLevelSheets); top && !st; top = top->next)
        st = AddSheetReferenceToTree(project, top, nullptr);
    if (!(flags & kBuildKeepNames)) {
        uint32_t naming = 0;
        // Remembered names are good enough only if the old tree used every node's instance. One
        // new instance has no such name, so naming stays 0 and the parent sheets may be loaded.
        if ((flags & kBuildNamesFromInstances) && !CheckForNewTreeInstances(project)) naming = kBuildNamesFromInstances;
        // Naming runs on a partly built tree as well, but the build's own failure takes precedence
        // in the result.
        if (const OSStatus named = UpdateTreeInstanceNames(project, naming); !st) st = named;
    }
    // Waits for the new nodes, because an open sheet keeps its context only if its instance has a
    // usable node in the tree.
    ValidateSheetContexts(project);
    // Cleared after a failed build too, so UpdateProjectHierarchy does not repeat the build until
    // the tree is marked again or a rebuild is asked for.
    project->treeDirty = 0;
    return st;
}

void MarkTreeInstances(ProjectRecord* project, uint32_t what) {
    if (!project) return;
    // Translates the requested states into instance flags. Only those are cleared below: with
    // `what` at 1, the selected flags stay untouched.
    const uint16_t bits = uint16_t(((what & kTreeStateExpanded) ? kInstanceExpanded : 0) |
                                   ((what & kTreeStateSelected) ? kInstanceSelected : 0));
    for (auto* i = static_cast<SheetInstance*>(LLFirst(project->instances)); i; i = i->next)
        i->flags &= uint16_t(~bits);
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        // A row without children is not recorded as expanded.
        const bool expanded = (what & kTreeStateExpanded) && n->expanded && n->firstChild;
        const bool selected = (what & kTreeStateSelected) && n->selected;
        if (!expanded && !selected) continue;
        // Reached only by rows with something to keep, so no instance is made here for the others.
        SheetInstance* instance = RetrieveSheetInstance(project, n, true);
        if (!instance) continue;
        if (expanded) instance->flags |= kInstanceExpanded;
        if (selected) instance->flags |= kInstanceSelected;
    }
}

void RestoreMarkedInstaceStates(ProjectRecord* project, uint32_t what) {
    if (!project) return;
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        // Looks instances up without making them, as a node without one has no state to get back.
        // States are only switched on here, never off.
        SheetInstance* instance = RetrieveSheetInstance(project, n, false);
        if (!instance) continue;
        if ((what & kTreeStateExpanded) && (instance->flags & kInstanceExpanded)) n->expanded = 1;
        if ((what & kTreeStateSelected) && (instance->flags & kInstanceSelected)) n->selected = 1;
    }
}

namespace {

// The states have to be stored before the build, which discards the nodes that carry them, and go
// back onto the new nodes even when the build failed. Bit value 4 is stripped and the rest serves
// as build flags: kHierarchySettingsChanged 5 becomes 1, while kHierarchyBeforeReport 13 (8 + 4 +
// 1) becomes 9 and so asks for names from the instances.
OSStatus RebuildKeepingStates(ProjectRecord* project, uint32_t reasons) {
    const uint32_t states = kTreeStateExpanded | kTreeStateSelected;
    MarkTreeInstances(project, states);
    const OSStatus st = BuildProjectHierarchy(project, reasons & ~uint32_t(4));
    RestoreMarkedInstaceStates(project, states);
    return st;
}

}  // namespace

bool UpdateProjectHierarchy(ProjectRecord* project, uint32_t reasons) {
    if (!project || (!(reasons & 1) && !project->treeDirty)) return false;
    const OSStatus st = RebuildKeepingStates(project, reasons);
    if (st && st != status::kUserCancelled && gHooks.report) gHooks.report(st, "");
    if (gHooks.resolveSheetContexts) gHooks.resolveSheetContexts(project);
    // True says that a rebuild ran, not that it succeeded; a failure went to the report hook.
    return true;
}

namespace {

// The parent sheet that a naming pass reads, and what the pass itself loaded for it.
struct NamingSheet {
    explicit NamingSheet(ProjectRecord* owner) : project(owner) {}
    ProjectRecord* project = nullptr;
    SheetSpec* spec = nullptr;
    SheetRecord* sheet = nullptr;
    // True only for a sheet that this pass loaded. One that was found open or cached belongs to
    // others and must not be destroyed here.
    bool loadedSheet = false;
    bool loadedAnnotation = false;
    bool annotationTried = false;
    // Points into the sheet's symbol list, so the map must not outlive the sheet.
    std::unordered_map<uint32_t, SymbolRecord*> bySerial;  // the sheet's symbols, made on first use

    // Gives back what the pass loaded and resets all fields, the symbol map included. Annotation
    // with unsaved changes stays, even if the pass loaded it. There is no destructor, so whoever
    // uses a NamingSheet must call this at the end.
    void Release() {
        if (loadedSheet) DestroyPassSheet(sheet);
        if (loadedAnnotation && spec && !IsSheetAnnotationDirty(spec, true, false, false))
            FreeAnnotationTable(project, spec);
        *this = NamingSheet{project};
    }
    // Leaves `sheet` null when the file cannot be found, when it is not open and loading is not
    // allowed, or when the load fails. Callers have to allow for that.
    void Take(SheetSpec* next, bool mayLoad) {
        Release();
        spec = next;
        FileSpec file;
        if (!next || !ResolveSheetSpecFile(project, next, &file, nullptr)) return;
        sheet = GetLoadedSheet(&file, project, false);
        if (sheet || !mayLoad) return;
        loadedSheet = LoadSchematicSheet(&file, &sheet, nullptr) == status::kNoErr;
        if (!loadedSheet) sheet = nullptr;
    }
    // The symbol of the serial on the sheet (the first of the list when two share one).
    SymbolRecord* Symbol(uint32_t serial) {
        if (!sheet) return nullptr;
        // An empty map also means "not made yet", so a sheet without symbols is simply walked
        // again.
        if (bySerial.empty())
            for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
                bySerial.emplace(s->serial, s);
        auto found = bySerial.find(serial);
        return found != bySerial.end() ? found->second : nullptr;
    }
    // The spec's annotation, loaded once for the parent; the failure of the load.
    OSStatus Annotation() {
        if (annotationTried || !spec) return status::kNoErr;
        // Noted before the load, so a failure is returned once and not tried again for the same
        // sheet; the naming pass stops on it.
        annotationTried = true;
        // Read before the load, since a map that was there already is not the pass's to free.
        const bool had = spec->annotationMap != nullptr;
        const OSStatus st = LoadAnnotationTable(project, spec, 0);
        loadedAnnotation = !st && !had && spec->annotationMap;
        return st;
    }
};

// Every node with children in tree order, grouped by its sheet (in the order of each sheet's first
// node), so that a pass reads each sheet once.
std::vector<SheetNode*> ParentsBySheet(SheetTree* tree) {
    std::vector<SheetNode*> parents;
    std::unordered_map<const SheetSpec*, size_t> firstSeen;
    for (SheetNode* n = NextSheetNode(tree, nullptr); n; n = NextSheetNode(tree, n)) {
        if (!n->firstChild) continue;
        // Gives each spec a rank at first sight; a later emplace of the same spec changes nothing.
        // Parents with the sheets A, B, A get the ranks 0, 1, 0 and are sorted to A, A, B.
        firstSeen.emplace(n->sheetSpec, firstSeen.size());
        parents.push_back(n);
    }
    // The stable sort keeps the tree order among the parents of one sheet.
    std::stable_sort(parents.begin(), parents.end(), [&](const SheetNode* a, const SheetNode* b) {
        return firstSeen[a->sheetSpec] < firstSeen[b->sheetSpec];
    });
    return parents;
}

// The designator that the parent's instance gives a component or sheet symbol, with the slot
// suffix, or its default designator.
void SymbolContextDesignator(ProjectRecord* project, SheetRecord* sheet, SheetInstance* instance,
                             SymbolRecord* symbol, char* name) {
    // Reads the instance's annotation directly rather than through the sheet, because a sheet
    // loaded for this pass has not been given a context.
    const int32_t slot = GetInstanceAnnotation(project, instance, symbol->serial, name);
    const bool suffixes = AnnotSuffixEnabled(project);
    if (name[0]) {
        if (symbol->component && suffixes) AppendRefDesSuffix(symbol->component, slot, sheet->stringBlock, name);
    } else if (symbol->component) {
        GetDefaultCompRefDes(symbol->component, symbol->kind.comp.symbol, sheet->stringBlock, suffixes, name);
    } else if (GetSymbolHooks().getDefaultSheetSymbolRefDes) {
        GetSymbolHooks().getDefaultSheetSymbolRefDes(symbol, sheet->stringBlock, name);
    }
}

}  // namespace

OSStatus UpdateTreeInstanceNames(ProjectRecord* project, uint32_t flags) {
    if (!project || !project->hierarchy) return status::kParamErr;
    // Gathered before any child is moved, so the relinking below does not disturb the loop over
    // the parents.
    const std::vector<SheetNode*> parents = ParentsBySheet(project->hierarchy);
    const bool mayLoad = !(flags & kBuildNamesFromInstances);
    NamingSheet current{project};
    OSStatus failure = status::kNoErr;
    const char* failed = "";
    std::vector<std::pair<std::string, SheetNode*>> named;
    std::vector<SheetNode*> ordered;
    for (SheetNode* parent : parents) {
        if (failure) break;
        // The sheet changes only between groups. The first parent is taken regardless, since a
        // fresh NamingSheet has no spec that could be compared.
        if (parent == parents.front() || parent->sheetSpec != current.spec) current.Take(parent->sheetSpec, mayLoad);
        SheetInstance* parentInstance = RetrieveSheetInstance(project, parent, true);
        named.clear();
        for (SheetNode* child = parent->firstChild; child; child = child->next) {
            // Filled by the first source that yields something; each later source is tried only
            // while the name is still empty.
            char name[kAnnotationTextSize] = "";
            if (child->flags & kSubSheetComponentOrSheetSymbol) {
                SymbolRecord* symbol = current.Symbol(child->serial);
                if (symbol && !symbol->component && !(symbol->flags & kSymbolFlagSheet)) {
                    GetSymbolRefName(symbol, current.sheet->stringBlock, name);
                } else if (symbol) {
                    // Loaded only when a component or sheet symbol is met, and then once for the
                    // whole group of parents.
                    if (OSStatus st = current.Annotation()) {
                        failure = st;
                        break;
                    }
                    SymbolContextDesignator(project, current.sheet, parentInstance, symbol, name);
                } else if (!current.sheet) {
                    // Only for a parent sheet that is not at hand. When the sheet is there but
                    // lacks the symbol, the remembered name is not used and the two fallbacks
                    // below decide.
                    SheetInstance* instance = RetrieveSheetInstance(project, child, false);
                    if (instance && instance->nodeName) ExtractStringSpec(instance->nodeName, project->strings, name, sizeof name);
                }
            }
            if (!name[0]) GetInstanceAnnotation(project, parentInstance, child->serial, name);
            if (!name[0]) GetSheetSpecName(project, child->sheetSpec, name, std::min<int32_t>(sizeof name, 160));
            child->displayName = AddProjectName(project, name);
            // An empty name is allowed to be stored as none, so only a name with text counts as a
            // failure.
            if (!child->displayName && name[0]) {
                // The project's string block holds no more names (or memory ran out): the build
                // stops and says so, rather than leaving nodes without the names netlists use.
                failure = StringBlockAddStatus() ? StringBlockAddStatus() : status::kOutOfMemory;
                failed = "The names of the project's sheet instances could not be stored";
                break;
            }
            named.emplace_back(name, child);
        }
        if (failure) break;  // the children stay linked as they are, not only those named so far
        // Numbers compare by value, so U2 comes before U10. Children with equal names keep their
        // previous order.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return StrCmpAlphaNumeric(a.first.c_str(), b.first.c_str(), false) < 0;
        });
        ordered.clear();
        for (auto& entry : named) ordered.push_back(entry.second);
        Relink(parent, ordered);
    }
    // Reached after a failure as well, so the last sheet and its annotation are given back either
    // way.
    current.Release();
    if (failure && gHooks.report) gHooks.report(failure, failed);
    if ((flags & kNamesRedrawTree) && gHooks.redrawTree) gHooks.redrawTree(project);
    return failure;
}

// Searches the direct children only, and the first match wins.
SheetNode* GetSheetNodeChildFromParentSerial(const SheetNode* node, uint32_t serial) {
    for (SheetNode* child = node ? node->firstChild : nullptr; child; child = child->next)
        if (child->serial == serial) return child;
    return nullptr;
}

bool IsDescendantNode(const SheetNode* node, const SheetNode* ancestor) {
    if (!node || !ancestor) return false;
    for (const SheetNode* n = node->parent; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

bool IsAllowedSheet(ProjectRecord* project, const SheetSpec* spec, const SheetNode* node) {
    if (!project || !project->hierarchy) return false;
    // Does its own walk instead of using NextSheetNode, because the branches below nodes marked
    // against descent have to be stepped over.
    const SheetNode* start = node ? node : project->hierarchy->first;
    const SheetNode* n = start;
    while (n) {
        if (n->sheetSpec == spec) return true;
        const SheetNode* next = (n->firstChild && !(n->flags & kSheetNodeNoDescent)) ? n->firstChild : nullptr;
        // Climbs until some ancestor has a next sibling. With A holding A1 and B following A, the
        // walk goes from A1 up to A and on to B. The test for `node` comes before its sibling is
        // read, so a limited search does not leave the subtree.
        for (const SheetNode* up = n; !next && up; up = up->parent) {
            if (node && up == node) return false;  // the whole subtree was searched
            next = up->next;
        }
        n = next;
    }
    return false;
}

int32_t GetTopLevelSheetOrder(ProjectRecord* project, const SheetSpec* spec) {
    if (!project) return 0;
    int32_t order = 1;
    // Works on the reference list and not on the nodes, so the place is known even before a tree
    // exists.
    for (SubSheetReference* r = FirstRef(project->topLevelSheets); r; r = r->next, ++order)
        if (r->child == spec) return order;
    return 0;
}

bool IsTopLevelSheet(ProjectRecord* project, const SheetSpec* spec) {
    return GetTopLevelSheetOrder(project, spec) > 0;
}

void ClearTreeDescentFlags(ProjectRecord* project) {
    if (!project || !project->hierarchy) return;
    // Takes away the one bit; the circular mark and the reference bits stay.
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n))
        n->flags &= uint16_t(~kSheetNodeNoDescent);
}

void SetupTreeDescentFlags(ProjectRecord* project, uint16_t requiredFlags, uint16_t rankLimit) {
    if (!project || !project->hierarchy) return;
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        if (n->depth == 0) continue;
        const bool lacking = (n->flags & requiredFlags) != requiredFlags;
        // A rankLimit of 0 switches this test off. With a limit of 2, a sheet of rank 3 is marked
        // and one of rank 2 is not.
        const bool beyondRank = rankLimit >= 1 && n->sheetSpec && rankLimit < n->sheetSpec->rank;
        // Marks are only added here, so those of an earlier setup remain unless
        // ClearTreeDescentFlags runs first.
        if (lacking || beyondRank) n->flags |= kSheetNodeNoDescent;
    }
}

void SortProjectHierarchy(ProjectRecord* project, bool depthFirst) {
    if (!project || !project->hierarchy) return;
    SheetTree* tree = project->hierarchy;
    if (depthFirst) {
        uint32_t order = 0;
        for (SheetNode* n = NextSheetNode(tree, nullptr); n; n = NextSheetNode(tree, n)) n->order = ++order;
        return;
    }
    const auto level = [](const SheetNode* n) { return size_t(std::max<int16_t>(n->depth, 0)); };
    // Level by level takes two walks: the first numbers the nodes within their depth, the second
    // adds the count of all shallower nodes.
    std::vector<uint32_t> perLevel;
    for (SheetNode* n = NextSheetNode(tree, nullptr); n; n = NextSheetNode(tree, n)) {
        if (level(n) >= perLevel.size()) perLevel.resize(level(n) + 1, 0);
        n->order = ++perLevel[level(n)];
    }
    std::vector<uint32_t> shallower(perLevel.size(), 0);
    // For A with A1 and A2, then B with B1, perLevel is 2, 3 and shallower is 0, 2. A and B keep 1
    // and 2, while A1, A2 and B1 go from 1, 2, 3 to 3, 4, 5.
    for (size_t l = 1; l < perLevel.size(); ++l) shallower[l] = shallower[l - 1] + perLevel[l - 1];
    for (SheetNode* n = NextSheetNode(tree, nullptr); n; n = NextSheetNode(tree, n)) n->order += shallower[level(n)];
}

namespace {

// One port name of either side of a symbol's port comparison.
struct PortName {
    std::string name;  // upper-cased
    // Of the symbol on the parent's side, of the export entry on the child's side; it tells the
    // log what to link to.
    uint32_t serial;
    // Set once a partner of the same name is found on the other side; names left unstruck are
    // logged.
    bool struck;
};

// Both sides pass through here, so the port comparison ignores case and the log shows the names in
// capitals.
std::string UpperCased(const char* text) {
    std::string upper(text);
    StrToUpper(upper.data());
    return upper;
}

// The name, or each member's name when it is a buss range.
void AddPortNames(std::vector<PortName>& names, const char* name, bool buss, uint32_t serial) {
    if (!name[0]) return;
    char base[kNetNameBaseLength + 1] = "";
    int32_t first = 0, count = 0;
    if (buss && GetNetNameRange(name, base, &first, &count) && count != 0) {
        // The sign of the count gives the direction: base D, first 7 and count -8 yield D7 down to
        // D0. The limit caps how many members are made, however large the range.
        const int32_t members = std::min(std::abs(count), kBusMembersLimit);
        for (int32_t k = 0; k < members; ++k) {
            char member[kBusMemberNameSize + 16];
            std::snprintf(member, sizeof member, "%s%d", base, first + (count < 0 ? -k : k));
            names.push_back({UpperCased(member), serial, false});
        }
        return;
    }
    names.push_back({UpperCased(name), serial, false});
}

// The names a symbol offers its child sheet: a sheet symbol's ports, a component symbol's pins and
// the hidden pins of its pin set.
std::vector<PortName> SymbolNodeNames(SheetRecord* sheet, SymbolRecord* symbol) {
    std::vector<PortName> names;
    char name[kSymbolTextSize];
    const SymbolHooks& hooks = GetSymbolHooks();
    if (symbol->flags & kSymbolFlagSheet) {
        const int32_t ports = hooks.countSheetSymbolPorts ? hooks.countSheetSymbolPorts(symbol) : 0;
        for (int32_t port = 0; port < ports && hooks.getSheetSymbolPortName; ++port) {
            name[0] = 0;
            hooks.getSheetSymbolPortName(symbol, port, sheet->stringBlock, name);
            const bool wide = hooks.getSheetSymbolPortFlags && (hooks.getSheetSymbolPortFlags(symbol, port) & 1);
            AddPortNames(names, name, wide, symbol->serial);
        }
        return names;
    }
    ComponentRecord* component = symbol->component;
    if (!component) return names;
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    // The slot is passed on as an unsigned 16-bit value, where -1 would become 65535, so a symbol
    // without a slot is read as slot 0.
    const int32_t slot = std::max(GetSymbolSlotIndex(sheet, symbol), 0);
    const int32_t pins = CountSymbolNodes(sheet, symbol);
    char number[kCompTextSize];
    for (int32_t pin = 0; pin < pins; ++pin) {
        // This start value means "no pin data". If it is still there after the call, the name
        // stays empty and AddPortNames skips the pin.
        uint32_t id = 0xFFFFFFFF;
        GetCompPinInfo(component, sheet->stringBlock, pinSet, uint16_t(slot), pin, number, &id);
        name[0] = 0;
        if (id != 0xFFFFFFFF) GetIndexedPinDataName(sheet->pinDataTable, int32_t(id), sheet->stringBlock, name);
        AddPortNames(names, name, GetNodeInstanceWidth(sheet, symbol, pin) == 2, symbol->serial);
    }
    const int32_t hidden = CountCompSymbolPins(component, pinSet, kCompHiddenPins);
    for (int32_t pin = 0; pin < hidden; ++pin) {
        uint32_t id = 0xFFFFFFFF;
        GetCompHiddenPinInfo(component, sheet->stringBlock, pinSet, pin, number, &id);
        name[0] = 0;
        if (id != 0xFFFFFFFF) GetIndexedPinDataName(sheet->pinDataTable, int32_t(id), sheet->stringBlock, name);
        // A hidden pin is added under its name as it stands, without being split as a range.
        AddPortNames(names, name, false, symbol->serial);
    }
    return names;
}

// Whether the child sheet defines the file symbol: looked up in the open or cached child, else in
// the child's file loaded for the look-up.
bool ChildDefinesFileSymbol(ProjectRecord* project, const FileSpec* child, const char* name) {
    SheetRecord* sheet = GetLoadedSheet(child, project, false);
    // Remembers whether the sheet was loaded here, as only then may it be destroyed below. A child
    // that cannot be loaded counts as not defining the symbol.
    const bool loaded = !sheet && LoadSchematicSheet(child, &sheet, nullptr) == status::kNoErr;
    const bool found = sheet && FindNamedFileSymbol(sheet, name, nullptr);
    if (loaded) DestroyPassSheet(sheet);
    return found;
}

}  // namespace

void CheckSymbolsSubSheetConnections(ProjectRecord* project, SheetRecord* sheet, SheetInstance* instance,
                                     SymbolRecord* symbol, const char* designator, const FileSpec* child,
                                     SheetSpec* childSpec, SheetNode* node) {
    if (!project || !sheet || !symbol || !child) return;
    // An open child is compared as it stands, unsaved changes included; else its saved table.
    SheetExportsTable table = nullptr;
    if (SheetRecord* open = GetLoadedSheet(child, project, false)) table = BuildSheetExportsTable(open);
    else if (LoadSheetExportsTable(child, &table)) return;
    // Without the child's exports there is nothing to compare with, so nothing is logged instead
    // of calling each port missing.
    if (!table) return;
    std::vector<PortName> exports;
    SheetExportEntry entry;
    char name[kSymbolTextSize];
    for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, name, sizeof name); ++i)
        AddPortNames(exports, name, entry.kind & kExportBussPort, entry.serial);
    DestroySheetExportsTable(table);
    std::vector<PortName> nodes = SymbolNodeNames(sheet, symbol);
    // Pairs names one to one: an export that is struck is not used again. Two nodes named CLK
    // against a single CLK export leave the second node unstruck, and it is logged.
    for (PortName& parentName : nodes) {
        for (PortName& childName : exports) {
            if (childName.struck || childName.name != parentName.name) continue;
            childName.struck = parentName.struck = true;
            break;
        }
    }
    SheetSpec* parentSpec = sheet->sheetSpec ? sheet->sheetSpec : GetSheetSpecFromSheet(sheet, project);
    const std::string sheetName = SpecName(project, parentSpec);
    for (const PortName& n : nodes)
        if (!n.struck)
            LogHierarchyWarning(project, kHierPortMissing, parentSpec, instance, symbol->serial, n.name.c_str(),
                                designator, sheetName.c_str());
    // Only looked up, so a check does not make instances here; the log entry then simply has none.
    SheetInstance* childInstance = node ? RetrieveSheetInstance(project, node, false) : nullptr;
    const std::string childName = SpecName(project, childSpec);
    for (const PortName& e : exports)
        if (!e.struck)
            LogHierarchyWarning(project, kHierPortNotReferenced, childSpec, childInstance, e.serial, e.name.c_str(),
                                childName.c_str());
}

OSStatus CheckProjectHierarchy(ProjectRecord* project, bool newLog, bool quiet) {
    if (!project) return status::kParamErr;
    // The reason carries neither 2 nor 8, so names are worked out afresh and parent sheets may be
    // loaded for them. A failure does not end the check: it goes on with the part of the tree that
    // was built, and the status is returned at the end.
    const OSStatus st = RebuildKeepingStates(project, kHierarchyRebuild);
    ClearTreeDescentFlags(project);
    // Runs before the first message; a missing log is made even if no new one was asked for.
    if ((newLog || !project->log) && gHooks.clearLog) gHooks.clearLog(project);
    SheetTree* tree = project->hierarchy;
    // Top-level sheets whose files are missing, once per sheet.
    for (SubSheetReference* top = FirstRef(project->topLevelSheets); top; top = top->next) {
        FileSpec file;
        if (top->child && ResolveSheetSpecFile(project, top->child, &file, nullptr)) continue;
        LogHierarchyWarning(project, kHierTopLevelSheetMissing, top->child, nullptr, 0,
                            SpecName(project, top->child).c_str());
    }
    // Each sheet's children are checked once, whatever number of nodes the sheet has.
    const std::vector<SheetNode*> parents = ParentsBySheet(tree);
    // Keyed by the parent's sheet and the symbol's serial. A sheet used three times has three sets
    // of nodes but one set of symbols, so each problem is logged once.
    std::set<std::pair<const SheetSpec*, uint32_t>> checked;
    NamingSheet current{project};
    const bool hierarchical = project->settings.signalScope == 1;
    for (SheetNode* parent : parents) {
        // Loading is allowed here, since the symbols are needed even when the parent sheet is not
        // open.
        if (parent == parents.front() || parent->sheetSpec != current.spec) current.Take(parent->sheetSpec, true);
        const std::string parentName = SpecName(project, parent->sheetSpec);
        for (SheetNode* n = parent->firstChild; n; n = n->next) {
            if (!checked.insert({parent->sheetSpec, n->serial}).second) continue;
            char designator[kStringSpecBufferSize];
            GetSheetNodeName(project, n, designator, sizeof designator);
            const std::string child = SpecName(project, n->sheetSpec);
            if (n->flags & kSheetNodeCircular) {
                LogHierarchyWarning(project, kHierCircularReference, parent->sheetSpec, parent->instance, n->serial,
                                    child.c_str(), parentName.c_str());
                // The same sheet stands higher up in the tree and is checked there, so the
                // circular leaf needs no further test.
                continue;
            }
            FileSpec file;
            if (!ResolveSheetSpecFile(project, n->sheetSpec, &file, nullptr)) {
                LogHierarchyWarning(project, kHierChildSheetMissing, parent->sheetSpec, parent->instance, n->serial,
                                    child.c_str(), designator, parentName.c_str());
                continue;
            }
            SymbolRecord* symbol = current.Symbol(n->serial);
            // Also covers a parent sheet that could not be loaded. Past this point current.sheet
            // is known to be there, which the calls below depend on.
            if (!symbol) continue;
            if (symbol->flags & kSymbolFlagFileSymbol) {
                char name[kSymbolTextSize];
                GetSymbolName(symbol, current.sheet->stringBlock, name);
                if (!ChildDefinesFileSymbol(project, &file, name))
                    LogHierarchyWarning(project, kHierSymbolDefinitionMissing, parent->sheetSpec, parent->instance,
                                        n->serial, name, designator, parentName.c_str());
            }
            if (hierarchical)
                CheckSymbolsSubSheetConnections(project, current.sheet, parent->instance, symbol, designator, &file,
                                                n->sheetSpec, n);
        }
    }
    current.Release();
    // Without the logEmpty hook the log is taken as empty. An empty log is destroyed even when
    // quiet; only the note is held back.
    if (!gHooks.logEmpty || gHooks.logEmpty(project)) {
        if (gHooks.destroyLog) gHooks.destroyLog(project);
        if (!quiet && gHooks.note) gHooks.note("No problems found.");
    }
    return st;
}

}  // namespace plexa
