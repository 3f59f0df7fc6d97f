// ECO export and back-annotation: the design state built from the netlist database, the export
// command's run, the comparison with an ECO file and the back-annotation run.
#include "design/ecoexport.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "design/annotate.h"
#include "design/designstate.h"
#include "design/ecodiff.h"
#include "design/ecostate.h"
#include "design/netlistdb.h"
#include "design/wasis.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "files/sheetstore.h"
#include "foundation/assert.h"
#include "foundation/datetime.h"
#include "foundation/ll.h"
#include "model/attributes.h"
#include "model/fieldexpand.h"
#include "model/sheet.h"
#include "model/symbols.h"

namespace plexa {

namespace {

// Turns a project into a design state and writes it as an ECO file, or compares that state with an
// ECO file and applies the resulting renames to the project. BuildDesignState serves both
// directions: it refreshes the hierarchy, sets the descent flags, builds the netlist database and
// copies components, pins and nets into the state, logging design-rule problems as it goes.
// Back-annotation reduces either kind of input file to a WAS-IS text, so a single path parses and
// applies it. The log in gECOLog must exist before a state is built and is released afterwards
// unless a window still shows it. User interaction goes through the hooks held here, and most work
// without an installed hook.
ECOHooks gHooks;

constexpr OSStatus kNoMemory = -108;
constexpr const char* kFootprintAttribute = "Footprint";

void UpdateHierarchy(ProjectRecord* project, uint32_t reasons) {
    if (gHooks.updateHierarchy) gHooks.updateHierarchy(project, reasons);
    else UpdateProjectHierarchy(project, reasons);
}

void Alert(const char* text) {
    if (const auto alert = GetBackAnnotHooks().alert) alert(text);
}

void ShowMessage(const char* text) {
    if (const auto show = GetBackAnnotHooks().showMessage) show(text);
}

void Beep() {
    if (gHooks.beep) gHooks.beep();
}

// Without a hook the answer is false, which callers that open the log modally take as a refusal to
// continue.
bool ShowLog(const char* path, int16_t panel, bool modal) {
    return gHooks.showLog ? gHooks.showLog(path, panel, modal) : false;
}

// Reports a failed command's status: memory has its own message, -128 is silent.
void Report(OSStatus status) {
    if (!status || status == kUserCancelled) return;
    if (status == kNoMemory) Alert(kECOMemoryMessage);
    else if (gHooks.reportError) gHooks.reportError(status);
}

// The project's name: its file's name without ".PRX".
std::string ProjectName(const ProjectRecord* project) {
    // The test is for more than four characters, so a file called just ".PRX" keeps its name.
    // "Board.prx" has nine characters and is cut to five, "Board"; case does not matter.
    std::string name = project->file.spec.name;
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".PRX") == 0) name.resize(name.size() - 4);
    return name;
}

std::string Spec(StringSpec spec, StringBlock block) {
    char text[kStringSpecBufferSize];
    ExtractStringSpec(spec, block, text, sizeof text);
    return text;
}

// A footprint with at least three tab characters (empty stays empty).
std::string PadFootprint(std::string text) {
    // Tabs already present count towards the three: "DIP8\tX" holds one tab and gets two more at
    // its end, while a text with four is left alone.
    if (text.empty()) return text;
    size_t tabs = 0;
    for (char c : text) tabs += c == '\t';
    for (; tabs < 3; ++tabs) text += '\t';
    return text;
}

// The row's i-th instance reference: the instance id and the symbol's serial.
void InstanceReference(const UnifiedDBRecord* db, const UDBCompEntry& row, uint16_t i, uint32_t reference[2]) {
    // The references lie directly behind the row's attribute records, eight bytes each. With three
    // attributes, reference 2 starts 3 * sizeof(AttributeRecord) + 16 bytes into the run. The
    // index is not checked here; callers keep it below GetUDBInstanceRefCount.
    const uint8_t* refs = reinterpret_cast<const uint8_t*>(*GetUDBAttributeRun(db, row.attributes)) +
                          size_t(GetUDBAttributeCount(db, row.attributes)) * sizeof(AttributeRecord);
    // Copying the bytes avoids reading the packed data through a uint32_t pointer, which would
    // need suitable alignment.
    std::memcpy(reference, refs + size_t(i) * 8, 8);
}

// The row's "Footprint" attribute as written (empty without one).
std::string FootprintAttribute(const UnifiedDBRecord* db, const UDBCompEntry& row) {
    const uint16_t count = GetUDBAttributeCount(db, row.attributes);
    if (!row.attributes || !count) return std::string();
    char value[kAttributeTextSize];
    GetAttributeValue(db->compStrings, GetUDBAttributeRun(db, row.attributes), 0, count,
                      kFootprintAttribute, value, nullptr);
    return value;
}

// "Footprint" attributes whose fields and expressions are expanded in the context of the first
// placed symbol of their row: that symbol's sheet in that symbol's instance.
struct FootprintExpansion {
    // One row waiting for expansion. The spec tells the sheet walk whether the sheet at hand holds
    // the symbol, the serial finds the symbol in it, and the instance is the context its fields
    // are read in. Several entries can share a spec and differ in instance.
    struct Wanted {
        uint32_t row;
        SheetInstance* instance;
        SheetSpec* spec;
        uint32_t serial;
    };
    std::vector<Wanted> wanted;
    std::map<uint32_t, std::string> expanded;  // by comp row
};

OSStatus ExpandFootprintsOfSheet(ProjectRecord* project, SheetNode*, bool, SheetSpec* spec, SheetRecord* sheet,
                                 void* data) {
    // Called by the hierarchy walk for a sheet; handles each wanted row whose symbol lies on it. A
    // row that cannot be expanded gets no map entry, and RowFootprint then uses the attribute as
    // written.
    auto* expansion = static_cast<FootprintExpansion*>(data);
    if (!spec || !sheet) return status::kNoErr;
    // The sheet's context is remembered before the loop because the loop may switch it several
    // times, and the sheet must leave with the context it came with.
    ProjectRecord* keptProject = sheet->project;
    SheetInstance* keptInstance = sheet->hierarchyContext;
    bool changed = false;
    for (const FootprintExpansion::Wanted& w : expansion->wanted) {
        if (w.spec != spec) continue;
        SymbolRecord* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList));
        while (symbol && symbol->serial != w.serial) symbol = symbol->next;
        if (!symbol) continue;
        // Field values depend on the instance the sheet is seen in, so the context is switched
        // first. Consecutive rows of the same instance skip the switch.
        if (sheet->project != project || sheet->hierarchyContext != w.instance) {
            if (SetSheetContext(sheet, project, w.instance, false)) continue;
            changed = true;
        }
        // The symbol's context is chained onto the sheet's, so the expansion can draw on both. The
        // chain is built per row and destroyed below whether or not the expansion succeeded.
        DataContextChain* chain = BuildSymbolContextChain(BuildSheetContextChain(sheet, project), sheet, symbol, false);
        char value[kExpansionValueSize];
        if (chain && ExpandCtxChainValue(chain, kFootprintAttribute, value, sizeof value))
            expansion->expanded[w.row] = value;
        if (chain) DestroyDataCtxChain(chain);
    }
    // A failure to restore the context is returned to the walk as its status, whereas a failed
    // switch for a single row merely skips that row.
    if (changed) return SetSheetContext(sheet, keptProject, keptInstance, false);
    return status::kNoErr;
}

// Expands the "Footprint" attributes that hold fields, expressions or escapes; rows whose value
// is plain text keep it as it is.
OSStatus ExpandFootprints(ProjectRecord* project, const UnifiedDBRecord* db, std::map<uint32_t, std::string>* out) {
    FootprintExpansion expansion;
    // Collects the rows worth expanding before any sheet is visited. A row needs at least one
    // placed symbol, since that supplies the context, and one of the three special characters:
    // "{SIZE}" qualifies, "DIP8" does not.
    for (uint32_t id = 0; id < db->comps.size(); ++id) {
        const UDBCompEntry& row = db->comps[id];
        if (!GetUDBInstanceRefCount(db, row.attributes) ||
            FootprintAttribute(db, row).find_first_of("{`\\") == std::string::npos)
            continue;
        uint32_t reference[2];
        InstanceReference(db, row, 0, reference);
        SheetInstance* instance = GetInstanceWithId(project, reference[0]);
        SheetNode* node = instance ? GetSheetNodeWithInstance(project, instance) : nullptr;
        if (node) expansion.wanted.push_back({id, instance, node->sheetSpec, reference[1]});
    }
    // Without candidates the walk over the project's sheets is saved altogether.
    if (expansion.wanted.empty()) return status::kNoErr;
    const OSStatus st = ProcessHierarchySheets(project, nullptr, kWalkDescend, ExpandFootprintsOfSheet, nullptr,
                                               &expansion);
    *out = std::move(expansion.expanded);
    return st;
}

// The expanded value of the row's "Footprint" attribute, else its package's name.
std::string RowFootprint(const UnifiedDBRecord* db, uint32_t rowId, const UDBCompEntry& row,
                         const std::map<uint32_t, std::string>& expanded) {
    // An expansion that came out empty falls through to the package name just as a missing
    // attribute does.
    const auto it = expanded.find(rowId);
    std::string text = it != expanded.end() ? it->second : FootprintAttribute(db, row);
    if (!text.empty()) return text;
    char package[kUDBTextSize];
    GetUDBPackageName(db, row, package);
    return package;
}

// Legacy portable time (local, since 1904) of a global date-time value; 0 stays 0.
uint32_t RevisionTime(uint32_t latest) {
    // Zero stands for no time and must be caught first, as the conversion would turn it into an
    // actual date. The local offset is taken for the moment being converted, not for now.
    if (!latest) return 0;
    const int32_t global = int32_t(latest);
    return VXLocalDateTimeToLegacyPortableTime(global + GlobalTimeDifferenceAt(global));
}

// The name of a comp row's part type (empty without one).
std::string PartName(const UnifiedDBRecord* db, const UDBCompEntry& row) {
    return row.partId < db->partTypes.size() ? Spec(db->partTypes[row.partId].name, db->pinStrings) : std::string();
}

// The design state's component rows: its designator, name and the database rows behind it.
void AddComponent(const UnifiedDBRecord* db, uint32_t rowId, const UDBCompEntry& row,
                  const std::map<uint32_t, std::string>& footprints, DesignStateRecord* state, bool* problem,
                  std::set<std::string>* pinsLogged) {
    // Once a problem is known the state will not be used, so building it stops, but the pin checks
    // go on so that the log lists further problems as well.
    char designator[kUDBTextSize];
    GetUDBRefDes(db, rowId, &row, true, designator);
    const std::string name = PartName(db, row);
    int32_t id = -1;
    if (!*problem) {
        id = AddECOCompText(state, designator, name.c_str());
        if (id < 0) return;
        const int32_t comp =
            AddECOComp(state, uint16_t(id), PadFootprint(RowFootprint(db, rowId, row, footprints)).c_str());
        if (row.attributes) {
            for (uint16_t i = 0, n = GetUDBInstanceRefCount(db, row.attributes); i < n; ++i) {
                uint32_t ref[2];
                InstanceReference(db, row, i, ref);
                // A serial with its top bit set reads as negative here; such a member is stored
                // with 0xFFFFFFFF in place of its instance id.
                const int32_t symbol = int32_t(ref[1]);
                AddECOCompMember(state, symbol < 0 ? 0xFFFFFFFFu : ref[0], symbol, comp);
            }
        }
    }
    // The pin table is in comp row order: the row's pins stand together.
    const auto first = std::partition_point(db->pins.begin(), db->pins.end(),
                                            [rowId](const UDBPinEntry& p) { return p.compRow < rowId; });
    const auto last =
        std::partition_point(first, db->pins.end(), [rowId](const UDBPinEntry& p) { return p.compRow == rowId; });
    for (auto at = first; at != last; ++at) {
        const UDBPinEntry& pin = *at;
        const UDBPinDef& def = GetUDBPinDef(db, pin);
        std::string number = Spec(def.number, db->pinStrings);
        // Pins without a number are identified by their name, both in the log and in the state.
        if (number.empty()) number = Spec(def.name, db->pinStrings);
        if (pin.flags & kUDBPinMultiNet) {
            // The line break keeps designator and pin apart in the key: joined directly, "U1" with
            // "12" and "U11" with "2" would both read "U112", and one of them would go unreported.
            if (pinsLogged->insert(std::string(designator) + '\n' + number).second)
                LogDRCError(kECOPinTwiceText, (std::string(designator) + "  pin  " + number).c_str(), problem);
            continue;
        }
        // *problem may have been set by an earlier pin of this same row, so it is tested again for
        // each pin. Unconnected pins add nothing to the state.
        if (*problem || id < 0 || pin.netId == kUDBNoNet) continue;
        char net[kUDBTextSize];
        if (!GetUDBNetName(db, pin.netId, nullptr, true, net)) continue;
        // Nets enter the state when their first pin is met, so a net without any usable pin does
        // not appear in it. Later pins with the same net name join the existing entry.
        int32_t n = RetrieveECONet(state, net);
        if (n < 0) n = AddECONet(state, net);
        AddECONetMember(state, n, uint16_t(id), number.c_str());
    }
}

}  // namespace

// A reference, not a copy: assigning to it changes gDesignState.ecoPreview itself.
bool& gECOPreviewFlag = gDesignState.ecoPreview;

void SetECOHooks(const ECOHooks& hooks) { gHooks = hooks; }
const ECOHooks& GetECOHooks() { return gHooks; }

// Fills one member in each hook table and leaves the others alone, so it can be combined with
// hooks the caller has set already. The tables are the caller's; they take effect when installed.
void AddECOServices(ECOHooks& eco, BackAnnotHooks& back) {
    eco.updateHierarchy = [](ProjectRecord* project, uint32_t reasons) { UpdateProjectHierarchy(project, reasons); };
    back.resetOpenSheet = [](ProjectRecord* project, void* sheetSpec) {
        // A sheet that is not loaded has no context in memory to reset, so it is passed over.
        if (SheetRecord* sheet = StoreGetLoadedSheet(project, static_cast<SheetSpec*>(sheetSpec)))
            ResetSheetContext(project, sheet, 0);
    };
}

OSStatus BuildDesignState(ProjectRecord* project, uint16_t descentMask, DesignStateRecord* state,
                          bool* errorFlag) {
    // The descent flags decide what the database build walks, so hierarchy, flags and build must
    // run in this order. Design-rule problems do not change the returned status: 0 with *errorFlag
    // set means the state is incomplete and must not be used.
    bool problem = false;
    UpdateHierarchy(project, 9);
    ClearTreeDescentFlags(project);
    uint16_t limit = kSheetRankUnknown;
    // A rank limit counts only from 1 to 9998; with a value such as 0 or 9999 the ranks are not
    // set up and kSheetRankUnknown is passed on instead.
    if (project->settings.rankLimit >= 1 && project->settings.rankLimit <= 9998) {
        SetupSheetSpecRanks(project);
        limit = project->settings.rankLimit;
    }
    SetupTreeDescentFlags(project, descentMask, limit);

    UnifiedDBRecord db;
    InitUnifiedDB(&db);
    const OSStatus status = CreateUnifiedDB(project, nullptr, kECOBuildFlags, &db);
    if (status) return status;
    // AddComponent finds a row's pins by binary search, which gives wrong ranges on unsorted pins.
    PLEXA_ASSERT(std::is_sorted(db.pins.begin(), db.pins.end(),
                                [](const UDBPinEntry& a, const UDBPinEntry& b) { return a.compRow < b.compRow; }));
    state->revisionTime = RevisionTime(db.latestChange);
    std::map<uint32_t, std::string> footprints;
    if (const OSStatus st = ExpandFootprints(project, &db, &footprints)) {
        DestroyUnifiedDB(&db);
        return st;
    }

    // Nets are checked before components, so a net conflict already keeps every component out of
    // the state. The set limits the log to one line per net name.
    std::set<std::string> netsLogged;
    for (uint32_t id : db.netOrder) {
        const UDBNetEntry& net = db.nets[id];
        if (!net.live || !(net.flags & kUDBNetConflict)) continue;
        char name[kUDBTextSize];
        GetUDBNetName(&db, int32_t(id), &net, true, name);
        if (netsLogged.insert(name).second) LogDRCError(kECONetTwiceText, name, &problem);
    }
    std::set<std::string> designatorsLogged, pinsLogged;
    for (uint32_t id : db.compOrder) {
        const UDBCompEntry& row = db.comps[id];
        // Tested before repetition, so a row carrying both flags is reported once, as lacking a
        // designator. Neither kind of row reaches AddComponent, so its pins are not checked.
        if (row.flags & kUDBCompGenerated) {
            LogDRCError(kECONoRefDesText, PartName(&db, row).c_str(), &problem);
            continue;
        }
        if (row.flags & kUDBCompRepeated) {
            char designator[kUDBTextSize];
            GetUDBRefDes(&db, id, &row, true, designator);
            // Designators are compared without regard to case: "r1" and "R1" share the key "R1"
            // and give one line, which shows the spelling met first.
            std::string key = designator;
            for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (designatorsLogged.insert(key).second) LogDRCError(kECORefDesTwiceText, designator, &problem);
            continue;
        }
        AddComponent(&db, id, row, footprints, state, &problem, &pinsLogged);
    }
    DestroyUnifiedDB(&db);
    // The flag is set but not cleared, so the caller must start it at false.
    if (problem && errorFlag) *errorFlag = true;
    return 0;
}

OSStatus ExportECOFile(ProjectRecord* project, const char* path) {
    if (!project) {
        Alert(kECONoProjectMessage);
        return kUserCancelled;
    }
    if (gHooks.synchFileSymbols) gHooks.synchFileSymbols(project);
    ShowMessage(kECOCreatingMessage);
    CreateECOLog();
    DesignStateRecord state;
    OSStatus status = InitDesignState(&state, kStateInitTexts);
    bool problem = false;
    // Problems are gathered in a flag of their own, since a build with design-rule problems still
    // returns 0.
    if (!status) status = BuildDesignState(project, kECOExportDescentMask, &state, &problem);
    if (!status && problem) {
        // Nothing is written: an existing file keeps what it holds.
        ShowMessage("");
        // The log is not destroyed on this path because the window, which is not modal, goes on
        // showing it.
        ShowLog(path, kECOPanelExportProblems, false);
        EmptyDesignState(&state);
        return kUserCancelled;
    }
    DestroyECOLog();
    if (!status) {
        const uint32_t revision = state.revisionTime;
        SetDesignStateInfo(&state, ProjectName(project).c_str(), revision, kStateKindSchematic);
        status = WriteDesignStateFile(path, &state);
    }
    EmptyDesignState(&state);
    ShowMessage("");
    Report(status);
    return status;
}

OSStatus CreateWasIsFromECO(ProjectRecord* project, const char* ecoPath, std::string* wasIs) {
    // Cleared first, so every ending without a list leaves the caller an empty text.
    wasIs->clear();
    DesignStateRecord current, file;
    // Both states are released on every way out. Before the log exists a return goes through this
    // helper; after CreateECOLog it must go through `end`, which deals with the log too.
    auto finish = [&](OSStatus result) {
        EmptyDesignState(&current);
        EmptyDesignState(&file);
        return result;
    };
    OSStatus status = InitDesignState(&current, kStateInitTexts);
    if (!status) status = InitDesignState(&file, 0);
    // This first read serves the synchronisation test and the description in the dialog. The
    // comparison uses the second read further down, so a refused or cancelled file costs no
    // project build.
    if (!status) status = ReadDesignStateFile(ecoPath, &file, true);
    if (status) return finish(status);
    if (file.flags & kStateUnsynchronised) {
        Alert(kECOUnsynchronisedMessage);
        return finish(kUserCancelled);
    }
    bool preview = gECOPreviewFlag;
    const bool proceed = gHooks.importDialog ? gHooks.importDialog(WriteDesignStateInfo(&file), &preview) : true;
    // Stored before the answer is tested, so the check box is remembered even when the user
    // cancels.
    gECOPreviewFlag = preview;
    if (!proceed) return finish(kUserCancelled);

    CreateECOLog();
    if (gHooks.synchFileSymbols) gHooks.synchFileSymbols(project);
    ShowMessage(kECOComparingMessage);
    bool problem = false;
    status = BuildDesignState(project, kECOCompareDescentMask, &current, &problem);
    ShowMessage("");
    bool logShown = false;
    auto end = [&](OSStatus result) {
        if (!logShown) DestroyECOLog();
        return finish(result);
    };
    if (status) return end(status);
    if (problem) {
        Beep();
        // Tells `end` to leave the log alone, because the window just opened is not modal and
        // still needs it.
        logShown = true;
        ShowLog(ecoPath, kECOPanelCompareProblems, false);
        return end(kUserCancelled);
    }
    status = ReadDesignStateFile(ecoPath, &file, false);
    if (status) return end(status);
    file.flags |= kStateSynchByName | kStateSynchByFootprint;
    // The project is A and the file is B, which gives the renames their direction: from the
    // project's designator to the file's. Passing false means components are not linked by their
    // placed symbols.
    DiffAnylise(&current, &file, false);
    LogAllDifferences(&current, &file);
    // The log window takes the log with it when it closes: what it found is read first.
    const bool otherDifferences = gECOLog.otherDifferences, labelChanges = gECOLog.hasLabelChanges;
    // Differences other than labels cannot be applied here, so they are shown and the user decides
    // whether to go on. With no label change and no preview wanted there is nothing to decide, and
    // the short message is enough.
    if (otherDifferences) {
        if (!labelChanges && !gECOPreviewFlag) {
            Alert(kECONoChangesMessage);
            return end(kUserCancelled);
        }
        Beep();
        if (!ShowLog(ecoPath, kECOPanelDifferences, true)) return end(kUserCancelled);
    }
    if (labelChanges) {
        // The log is shown here just when the branch above has not shown it already, so the user
        // confirms once.
        if (gECOPreviewFlag && !otherDifferences && !ShowLog(ecoPath, kECOPanelPreview, true))
            return end(kUserCancelled);
        WasIsList list;
        CollectRelabels(&current, &list);
        *wasIs = WriteWasIsText(list);
        if (const auto busy = GetBackAnnotHooks().advanceBusy)
            for (size_t i = 0; i < list.entries.size(); ++i) busy();
        return end(0);
    }
    // Reached without label changes: either the states agree, or the user has looked through the
    // other differences and continued.
    Alert(kECONoChangesMessage);
    return end(kUserCancelled);
}

OSStatus BackAnnotateFile(ProjectRecord* project, const char* path) {
    if (!project) {
        Alert(kECONoProjectMessage);
        return kUserCancelled;
    }
    std::string text;
    OSStatus status = 0;
    // IsDesignStateFile answers with a status, so zero means an ECO file; anything else is read as
    // WAS-IS text.
    const bool eco = IsDesignStateFile(path) == 0;
    if (eco) {
        // With annotation kept in the sheets, a sheet used by two or more nodes has one set of
        // designators for all of them, so renames for a single instance could not be stored. The
        // hierarchy is refreshed before nodeCount is read.
        if (project->settings.annotationFlags & kAnnotationKeptInSheets) {
            UpdateHierarchy(project, 2);
            for (auto* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec; spec = spec->next)
                if (spec->nodeCount >= 2) {
                    Alert(kECOSharedAnnotationMessage);
                    return kUserCancelled;
                }
        }
        status = CreateWasIsFromECO(project, path, &text);
    } else {
        std::vector<uint8_t> bytes;
        status = ReadWholeFile(path, &bytes);
        text.assign(bytes.begin(), bytes.end());
    }
    WasIsList list;
    if (!status) status = LoadWasIsFile(text.data(), text.size(), &list);
    // The ECO path has already refreshed the hierarchy and set descent flags in BuildDesignState;
    // a WAS-IS file skips that, so it is done here.
    if (!status && !eco) {
        UpdateHierarchy(project, 9);
        ClearTreeDescentFlags(project);
        SetupTreeDescentFlags(project, kSubSheetAnnotationWalk, 0);
    }
    if (!status) {
        // The hierarchy is updated even when applying the list returned an error, and that error
        // remains the result.
        status = ApplyWasIsList(project, list);
        UpdateHierarchy(project, 1);
    }
    ShowMessage("");
    // A cancelled run stays silent here, as its message or log has been shown on the way.
    Report(status);
    return status;
}

}  // namespace plexa
