// The hierarchy that goes along with a Cut, and its place after a Paste.
#include "sheeteditor/sheetcliptargets.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/ll.h"
#include "model/annotation.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "sheeteditor/cliprecord.h"

namespace plexa {

// One place where the cut sheet occurs in a project's hierarchy. It holds ids, serials and copied
// text instead of record pointers, so at paste time each instance is looked up again with
// GetInstanceWithId and one that no longer resolves is skipped.
struct ClipTargetInstance {
    struct Designator {
        uint32_t serial;
        std::string text;
        int32_t slot;
    };
    uint32_t id = 0;
    // The default is the largest int16_t, so an occurrence without a tree node sorts behind every
    // one that has a row.
    int16_t treePosition = kNoTreePosition;
    std::vector<Designator> annotation;
    // Child occurrences below cut sheet symbols: {child instance id, the sheet symbol's serial}.
    std::vector<std::pair<uint32_t, uint32_t>> children;

    static constexpr int16_t kNoTreePosition = 32767;
};

// One project's share of the clip. Name and folder together are the key by which a paste finds it
// again, and the order of the instances matters because pasting pairs them by index.
struct ClipTarget {
    std::string projectName;
    std::string projectFolder;
    std::vector<ClipTargetInstance> instances;
};

struct ClipTargetList {
    std::vector<ClipTarget> targets;
};

// Defined here because the header only forward-declares the list, and delete needs the complete
// type to free the nested vectors. Null is accepted.
void DestroyTargetList(ClipTargetList* list) { delete list; }

namespace {

// The length is capped at the capacity of the byte array, so a larger stored length can't read
// past its end.
std::string ProjectFolder(const ProjectRecord* project) {
    const DirectoryRef& folder = project->file.spec.directory;
    return std::string(folder.bytes, std::min<uint32_t>(folder.length, kDirectoryRefCapacity));
}

// Reads the project's instance maps rather than the sheets' own while it runs.
class InstanceMapsRead {
public:
    explicit InstanceMapsRead(ProjectRecord* project)
        : project_(project), flags_(project->settings.annotationFlags) {
        // Only this one bit is cleared. The destructor puts back the whole saved byte on every
        // return path, so a change made to the other flags during the object's lifetime would be
        // lost.
        project->settings.annotationFlags = uint8_t(flags_ & ~kAnnotationKeptInSheets);
    }
    ~InstanceMapsRead() { project_->settings.annotationFlags = flags_; }
    InstanceMapsRead(const InstanceMapsRead&) = delete;
    InstanceMapsRead& operator=(const InstanceMapsRead&) = delete;

private:
    ProjectRecord* project_;
    uint8_t flags_;
};

// The occurrences of the spec in the project, in the order of the project's tree (those without a
// node last, in list order).
std::vector<ClipTargetInstance> SheetOccurrences(ProjectRecord* project, SheetSpec* spec) {
    std::map<const SheetInstance*, int16_t> positions;
    int32_t row = 0;
    if (project->hierarchy)
        for (SheetNode* node = NextSheetNode(project->hierarchy, nullptr); node;
             node = NextSheetNode(project->hierarchy, node), ++row)
            if (node->instance && !positions.count(node->instance))
                positions[node->instance] = int16_t(std::min<int32_t>(row, ClipTargetInstance::kNoTreePosition - 1));
    // Rows are capped at 32766, one below the no-node value: row 40000 is stored as 32766 and
    // still sorts before an instance without a node. An instance met at several nodes keeps its
    // first row.
    std::vector<ClipTargetInstance> occurrences;
    for (auto* i = static_cast<SheetInstance*>(LLFirst(project->instances)); i; i = i->next) {
        if (ResolveInstanceSheet(project, i) != spec) continue;
        ClipTargetInstance entry;
        entry.id = i->id;
        if (auto found = positions.find(i); found != positions.end()) entry.treePosition = found->second;
        occurrences.push_back(std::move(entry));
    }
    // The sort must be stable, because occurrences with equal positions, such as all those without
    // a node, have to stay in list order for the pairing at paste.
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const ClipTargetInstance& a, const ClipTargetInstance& b) { return a.treePosition < b.treePosition; });
    return occurrences;
}

// Called once per project by EnumSheetProjects. If the annotation table can't be loaded, the
// target is still added with its child occurrences, but without designators.
int32_t AddProjectTarget(ProjectRecord* project, SheetSpec* spec, SheetRecord*, void* data) {
    auto* list = static_cast<ClipTargetList*>(data);
    SheetRecord* clip = CurrClip ? CurrClip->content : nullptr;
    if (!clip) return 0;
    ClipTarget target;
    target.projectName = project->file.spec.name;
    target.projectFolder = ProjectFolder(project);
    target.instances = SheetOccurrences(project, spec);
    std::set<uint32_t> sheetSymbols;
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(clip->symbolList)); s; s = s->next)
        if (s->flags & kSymbolFlagSheet) sheetSymbols.insert(s->serial);
    // Must come before LoadAnnotationTable and last through the loop, so that the load and the
    // lookups both run with the flag cleared.
    const InstanceMapsRead maps(project);
    const bool loaded = LoadAnnotationTable(project, spec, 0) == status::kNoErr;
    for (ClipTargetInstance& entry : target.instances) {
        SheetInstance* instance = GetInstanceWithId(project, entry.id);
        if (loaded && instance)
            for (auto* s = static_cast<SymbolRecord*>(LLFirst(clip->symbolList)); s; s = s->next) {
                if (!s->component && !(s->flags & kSymbolFlagSheet)) continue;
                char text[kAnnotationTextSize] = {};
                const int32_t slot = GetInstanceAnnotation(project, instance, s->serial, text);
                // An empty designator is not recorded, so a paste makes no SetInstanceAnnotation
                // call for that symbol.
                if (text[0]) entry.annotation.push_back({s->serial, text, slot});
            }
        // A child belongs to this occurrence when its parent id matches and its serial is that of
        // a sheet symbol in the clip; children of sheet symbols that were not cut are left out.
        for (auto* i = static_cast<SheetInstance*>(LLFirst(project->instances)); i; i = i->next)
            if (i->parentId == entry.id && sheetSymbols.count(i->serial)) entry.children.emplace_back(i->id, i->serial);
    }
    list->targets.push_back(std::move(target));
    return 0;
}

struct MoveArgs {
    const ClipTargetList* source;
    const PastedSerials* serials;
};

// The designators and child occurrences of one source occurrence, at one of the destination.
void MoveTargetInstance(ProjectRecord* project, const ClipTargetInstance& from, SheetInstance* to,
                        const PastedSerials& serials) {
    // Serials were recorded as they are in the clip and must be translated to those of the pasted
    // symbols; a symbol missing from the map is skipped.
    for (const ClipTargetInstance::Designator& d : from.annotation)
        if (const uint32_t* found = serials.Find(d.serial))
            (void)SetInstanceAnnotation(project, to, *found, d.text.c_str(), d.slot);  // false: unchanged
    for (const auto& [childId, serial] : from.children) {
        SheetInstance* child = GetInstanceWithId(project, childId);
        const uint32_t* found = serials.Find(serial);
        if (child && found) CopyInstanceTree(project, child, to->id, *found);
    }
}

int32_t MoveProjectTargets(ProjectRecord* project, SheetSpec* spec, SheetRecord*, void* data) {
    const auto* args = static_cast<const MoveArgs*>(data);
    const std::string name = project->file.spec.name, folder = ProjectFolder(project);
    const auto source = std::find_if(args->source->targets.begin(), args->source->targets.end(), [&](const ClipTarget& t) {
        return t.projectName == name && t.projectFolder == folder;
    });
    if (source == args->source->targets.end()) return 0;
    // Taken before any subtree is copied, so occurrences created by the copying below don't join
    // the pairing.
    const std::vector<ClipTargetInstance> destination = SheetOccurrences(project, spec);
    const InstanceMapsRead maps(project);
    if (LoadAnnotationTable(project, spec, 0) != status::kNoErr) return 0;  // its stored map would be lost
    // With three source occurrences and two destinations, the first two are paired in tree order
    // and the third is dropped; surplus destinations get nothing here.
    const size_t pairs = std::min(source->instances.size(), destination.size());
    for (size_t i = 0; i < pairs; ++i)
        if (SheetInstance* to = GetInstanceWithId(project, destination[i].id))
            MoveTargetInstance(project, source->instances[i], to, *args->serials);
    return 0;
}

}  // namespace

void CopyTargetTrees(SheetRecord* sheet) {
    if (!sheet || !CurrClip) return;
    // The clip owns its list, so the previous one is freed before being replaced. After the early
    // return above, the old list stays in place.
    DestroyTargetList(CurrClip->targets);
    CurrClip->targets = new ClipTargetList;
    (void)EnumSheetProjects(sheet, AddProjectTarget, CurrClip->targets);  // every project answers 0
}

// The list is only read, so it remains with the clip after the paste. The arguments live on this
// stack frame and are valid only during the enumeration.
void MoveTargetTrees(SheetRecord* sheet, const PastedSerials& serials) {
    if (!sheet || !CurrClip || !CurrClip->targets) return;
    MoveArgs args{CurrClip->targets, &serials};
    (void)EnumSheetProjects(sheet, MoveProjectTargets, &args);  // every project answers 0
}

}  // namespace plexa
