// The report interpreter's items: building the netlist database for a run, the item contexts
// through which scripts read the fields and attributes of the component, net, pin, sheet, port,
// hierarchy node and attribute being visited, the sort maps that order the visits, the traversal
// of hierarchy instances, and the loops themselves.
//
// Contexts form a stack (rpt.contexts, innermost last). Visiting an item pushes its contexts and
// the visit ends by cutting the stack back to where it was, which pops the item's own contexts
// with the continuations pushed beneath them (its sheet, a port's net).
//
// Sort maps are stable: rows whose keys compare equal keep the table's order, so a loop without
// BY keys follows the table and ties never change from run to run.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "design/netlistdb.h"
#include "design/report_compiler.h"
#include "design/report_internal.h"
#include "design/report_interp.h"
#include "design/report_tokens.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/datetime.h"
#include "foundation/dirspec.h"
#include "foundation/hash.h"
#include "foundation/ll.h"
#include "foundation/filespec.h"
#include "foundation/signals.h"
#include "foundation/strings.h"
#include "model/annotation.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/symbols.h"

namespace plexa {

namespace {

// Option bits that the DATABASE statement gathers in rpt.dbFlags and BuildDatabase hands to
// CreateUnifiedDB as they are. HierarchyLoop and PortsLoop also test kFlagsModular against
// db->flags, so the values must stay equal to the ones the database itself uses.
constexpr uint16_t kFlagsNoCompAttributes = 0x002, kFlagsNoNets = 0x004, kFlagsNoPins = 0x008;
constexpr uint16_t kFlagsModular = 0x040, kFlagsSimulatorMaps = 0x080, kFlagsQualifyAll = 0x100;
constexpr uint16_t kFlagsNoGrouping = 0x200, kFlagsGraphics = 0x400;

std::string Bool(bool on) { return on ? "1" : "0"; }
std::string Number(int64_t v) { return std::to_string(v); }

// A zero spec or a null block gives empty text, so callers can pass a missing name straight
// through.
std::string Spec(StringSpec spec, StringBlock block) {
    if (!spec || !block) return std::string();
    char text[kStringSpecBufferSize];
    ExtractStringSpec(spec, block, text, sizeof text);
    return text;
}

UnifiedDBRecord* DB(ReportState& rpt) { return rpt.db; }

// ---- The attribute runs of items ----

struct AttributeRun {
    StringBlock block = nullptr;
    Handle handle = nullptr;
    // Bytes from the start of the handle to the first attribute; not zero only for pins, whose
    // attributes follow a record header.
    uint32_t offset = 0;
    int32_t count = 0;
};

// Finds where the attributes of a context's item are stored. The item is a row of the table that
// belongs to the context's kind and isn't range-checked here, so only rows that exist may be
// pushed. A kind without attributes gives a run with count 0.
AttributeRun RunOf(ReportState& rpt, const RptContext& c) {
    AttributeRun run;
    UnifiedDBRecord* db = DB(rpt);
    switch (c.kind) {
        case RptCtx::kCompAttributes: {
            const UDBCompEntry& r = db->comps[size_t(c.item)];
            run = {db->compStrings, GetUDBAttributeRun(db, r.attributes), 0, GetUDBAttributeCount(db, r.attributes)};
            break;
        }
        case RptCtx::kNetAttributes: {
            const UDBNetEntry& n = db->nets[size_t(c.item)];
            run = {db->netStrings, GetUDBAttributeRun(db, n.attributes), 0, GetUDBAttributeCount(db, n.attributes)};
            break;
        }
        case RptCtx::kSheetAttributes: {
            const UDBSheetEntry& s = db->sheets[size_t(c.item)];
            // Sheets have no string block of their own here: the texts of their attributes are
            // read from the nets' block.
            run = {db->netStrings, s.attributes, 0, s.attributeCount};
            break;
        }
        case RptCtx::kPinAttributes: {
            const UDBPinEntry& p = db->pins[size_t(c.item)];
            // A pin's attributes share one handle with the pin's data record and start right
            // behind it, hence the offset of sizeof(PinDataRecord) and the count taken from the
            // record.
            Handle data = GetIndexedPinData(db->pinData, int32_t(GetUDBPinDef(db, p).pinDataId));
            if (data) {
                const auto* record = reinterpret_cast<const PinDataRecord*>(*data);
                run = {db->pinStrings, data, sizeof(PinDataRecord), record->attributeCount};
            }
            break;
        }
        case RptCtx::kProjectAttributes:
            if (rpt.project) {
                run = {rpt.project->strings, rpt.project->attributes, 0,
                       rpt.project->settings.attributeCount};
            }
            break;
        default:
            break;
    }
    // Without a handle the count is forced to zero, so callers need to test only the count before
    // reading.
    if (!run.handle) run.count = 0;
    return run;
}

// Looks one attribute up by name. An attribute that is there but empty is answered like an absent
// one: the result is false and *value keeps what it held.
bool AttributeValue(ReportState& rpt, const RptContext& c, const std::string& name, std::string* value) {
    const AttributeRun run = RunOf(rpt, c);
    if (!run.count) return false;
    char text[kAttributeTextSize];
    const int16_t index =
        GetAttributeValue(run.block, run.handle, run.offset, run.count, name.c_str(), text, nullptr);
    // The returned index carries a flag bit for "not found", so it is masked with kAttributeAbsent
    // and not compared with a number.
    if ((index & kAttributeAbsent) || !text[0]) return false;
    *value = text;
    return true;
}

// ---- Built-in fields ----

int32_t SheetIndexOf(ReportState& rpt, const SheetSpec* spec) {
    // Sheets are matched by the address of their spec, not by file name. The result is -1 both
    // without a database and for a sheet the database doesn't hold; callers must test for it
    // before indexing.
    UnifiedDBRecord* db = DB(rpt);
    if (!db) return -1;
    for (size_t i = 0; i < db->sheets.size(); ++i) {
        if (db->sheets[i].spec == spec) return int32_t(i);
    }
    return -1;
}

std::string DateText(uint32_t time, int32_t style) {
    char text[64] = {0};
    VXLocalTimeToDateString(int32_t(time), style, text, sizeof text);
    return text;
}

std::string TimeText(uint32_t time) {
    char text[64] = {0};
    VXLocalTimeToTimeString(int32_t(time), false, text, sizeof text);
    return text;
}

// Any failure on the way (no project, a negative index, an unknown directory) ends in empty text
// and never stops the run.
std::string FolderText(ReportState& rpt, int32_t directory) {
    if (!rpt.project || directory < 0) return std::string();
    DirectoryRef ref;
    std::string path;
    if (!GetDirectoryListDirectory(rpt.project->directories, directory, &ref) ||
        CreateDirectoryURLFromDirectory(&ref, &path) != status::kNoErr) {
        return std::string();
    }
    return path;
}

bool GlobalField(ReportState& rpt, const std::string& key, std::string* value) {
    // The clock is read anew on each lookup, so two reads of TIME in one run can differ.
    const uint32_t now = uint32_t(VXGetCurrentDateTime(1));
    if (key == "TRUE") *value = "1";
    else if (key == "FALSE") *value = "0";
    else if (key == "DATE") *value = DateText(now, 0);
    else if (key == "DATEEX") *value = DateText(now, 2);
    else if (key == "TIME") *value = TimeText(now);
    else return RptGlobalField(rpt, key, value);
    return true;
}

// Uses the project without a test; RptContextValue calls it only when there is one.
bool ProjectField(ReportState& rpt, const std::string& key, std::string* value) {
    ProjectRecord* project = rpt.project;
    char text[kFileSpecNameCapacity] = {0};
    if (key == "PROJECTFILE") {
        GetFileSpecName(&project->file.spec, text, sizeof text);
        *value = text;
    } else if (key == "PROJECTFOLDER") {
        *value = rpt.baseFolder;
    } else if (key == "PATHDELIMITER") {
        // The separator is a fixed array that need not end in a zero byte. The buffer is one byte
        // longer and zeroed, which makes the copy a proper C string.
        char separator[sizeof project->settings.separator + 1] = {0};
        std::memcpy(separator, project->settings.separator, sizeof project->settings.separator);
        *value = separator;
    } else if (key == "PROJECTID") {
        *value = Number(project->projectId);
    } else if (key == "TOPCOUNT") {
        *value = Number(project->topLevelSheets ? project->topLevelSheets->count : 0);
    } else {
        return false;
    }
    return true;
}

// The index isn't checked here. That holds because PushSheet refuses indexes outside the table, so
// a sheet context always names an existing row.
bool SheetField(ReportState& rpt, int64_t index, const std::string& key, std::string* value) {
    UnifiedDBRecord* db = DB(rpt);
    const UDBSheetEntry& s = db->sheets[size_t(index)];
    if (key == "SHEETFILE") {
        char name[160];
        GetSheetSpecName(db->project, s.spec, name, sizeof name);
        *value = name[0] ? name : "Untitled";
    } else if (key == "SHEETFOLDER") {
        *value = FolderText(rpt, s.directory);
    } else if (key == "SHEETDATECREATEDEX") {
        *value = DateText(s.creationTime, 2);
    } else if (key == "SHEETDATECREATED") {
        *value = DateText(s.creationTime, 0);
    } else if (key == "SHEETTIMECREATED") {
        *value = TimeText(s.creationTime);
    } else if (key == "SHEETDATEMODIFIEDEX" || key == "SHEETDATEMODIFIED" ||
               key == "SHEETTIMEMODIFIED") {
        // A sheet with no modification time recorded reads as modified now.
        const uint32_t t = s.modificationTime ? s.modificationTime : uint32_t(VXGetCurrentDateTime(1));
        *value = key == "SHEETTIMEMODIFIED" ? TimeText(t) : DateText(t, key == "SHEETDATEMODIFIED" ? 0 : 2);
    } else {
        return false;
    }
    return true;
}

bool ComponentField(ReportState& rpt, int64_t row, const std::string& key, std::string* value) {
    UnifiedDBRecord* db = DB(rpt);
    const UDBCompEntry& r = db->comps[size_t(row)];
    char text[kUDBTextSize * 2] = {0};
    // partId has two meanings. In a database with part types it is an index into partTypes;
    // otherwise COMPNAME takes it as the string spec of the name itself. The size test sends an
    // index beyond the table down the second way too.
    const bool partType = (db->flags & kUDBPartTypes) && r.partId < db->partTypes.size();
    if (key == "REFDES" || key == "REFDESNQ") {
        GetUDBRefDes(db, uint32_t(row), &r, key == "REFDES", text);
        *value = text;
    } else if (key == "REFDESPREFIX") {
        // The prefix is cut from the designator stored in the row, not from the text GetUDBRefDes
        // builds for REFDES; RefDesToPrefix shortens the buffer in place.
        ExtractStringSpec(r.designator, db->compStrings, text, kUDBTextSize);
        RefDesToPrefix(text);
        *value = text;
    } else if (key == "REFDESMISSING") {
        *value = Bool(r.flags & kUDBCompGenerated);
    } else if (key == "REFDESCONFLICT") {
        *value = Bool(r.flags & kUDBCompRepeated);
    } else if (key == "DESCEND") {
        *value = Bool(r.flags & kUDBCompSubSheet);
    } else if (key == "SUBSHEETFILE") {
        // Without attributes the buffer keeps its initial zeros and the field reads as empty, yet
        // it still counts as found.
        if (const uint16_t count = GetUDBAttributeCount(db, r.attributes)) {
            GetAttributeValue(db->compStrings, GetUDBAttributeRun(db, r.attributes), 0, count,
                              kAttrSubSheetName, text, nullptr);
        }
        *value = text;
    } else if (key == "COMPNAME") {
        *value = partType ? Spec(db->partTypes[r.partId].name, db->pinStrings)
                          : Spec(r.partId, db->pinStrings);
    } else if (key == "FOOTPRINT" || key == "PACKAGE") {
        // The package's footprint (else its name) and the package's name.
        const UDBPartType* type = partType ? &db->partTypes[r.partId] : nullptr;
        // A type with package name P and no footprint answers P for both FOOTPRINT and PACKAGE.
        // Without a part type both specs are 0 and the fields read as empty.
        const StringSpec footprint = type && type->packageFootprint ? type->packageFootprint : type ? type->packageName : 0;
        const StringSpec spec = key == "PACKAGE" ? (type ? type->packageName : 0) : footprint;
        *value = spec ? Spec(spec, db->compStrings) : std::string();
    } else if (key == "SLOT") {
        *value = std::string();
    } else if (key == "$$SERIALNUMBER$$") {
        *value = Number(r.collectionIndex);
    } else {
        return false;
    }
    return true;
}

// The id comes from a net context and is used as an index unchecked. SIGNALNAME and SIGNALNAMENQ
// differ only in the flag passed to GetUDBNetName.
bool NetField(ReportState& rpt, int64_t id, const std::string& key, std::string* value) {
    UnifiedDBRecord* db = DB(rpt);
    const UDBNetEntry& n = db->nets[size_t(id)];
    char text[kUDBTextSize * 2] = {0};
    if (key == "SIGNALNAME" || key == "SIGNALNAMENQ") {
        GetUDBNetName(db, int32_t(id), &n, key == "SIGNALNAME", text);
        *value = text;
    } else if (key == "SIGNALSCOPE") {
        *value = n.scope == kUDBScopeGlobal ? "Global" : n.scope == kUDBScopePort ? "Export" : "Local";
    } else if (key == "SIGNALCONFLICT") {
        *value = Bool(n.flags & kUDBNetConflict);
    } else if (key == "SINGLEPINNET") {
        *value = Bool(n.flags & kUDBNetSinglePin);
    } else {
        return false;
    }
    return true;
}

// Number, name and type come from the pin's definition, while the conflict, redundancy and
// placement flags belong to this one pin entry.
bool PinField(ReportState& rpt, int64_t row, const std::string& key, std::string* value) {
    UnifiedDBRecord* db = DB(rpt);
    const UDBPinEntry& p = db->pins[size_t(row)];
    const UDBPinDef& def = GetUDBPinDef(db, p);
    if (key == "PINNUMBER" || key == "SPICEORDER") {
        *value = Spec(def.number, db->pinStrings);
    } else if (key == "PINNAME") {
        *value = Spec(def.name, db->pinStrings);
    } else if (key == "PINTYPE") {
        char text[64] = {0};
        GetPinTypeString(def.pinType, text);
        *value = text;
    } else if (key == "PINCONFLICT") {
        *value = Bool(p.flags & kUDBPinMultiNet);
    } else if (key == "PINREDUNDANT") {
        *value = Bool(p.flags & kUDBPinMultiInstance);
    } else if (key == "PINNOTPLACED") {
        *value = Bool(p.flags & kUDBPinHiddenDefault);
    } else {
        return false;
    }
    return true;
}

bool TreeNodeField(ReportState& rpt, int64_t item, const std::string& key, std::string* value) {
    // The context's item is the node's address, stored as an integer by HierarchyLoop. It is valid
    // only as long as the project's hierarchy keeps that node.
    auto* node = reinterpret_cast<SheetNode*>(item);
    SheetNode* root = DB(rpt) ? DB(rpt)->rootNode : nullptr;
    if (key == "INSTANCEPATH") {
        char text[kUDBTextSize] = {0};
        BuildSheetInstancePath(rpt.project, node, root, nullptr, 1, text, kUDBTextSize - 1);
        *value = text;
    } else if (key == "INSTANCEDEPTH") {
        int32_t depth = 0;
        // Counts the steps up to the database's root node, or to a node without a parent. The root
        // itself gives 0, its child 1, a grandchild 2; for a whole project each top-level node
        // gives 0.
        for (SheetNode* n = node; n && n != root && n->parent; n = n->parent) ++depth;
        *value = Number(depth);
    } else if (key == "SHEETORDER") {
        // The place, counted from 1, of the first top-level node that shows the same sheet. If the
        // third top-level node is the first to show it, the answer is 3; a sheet that appears only
        // below the top level reads as empty.
        int32_t order = 0, i = 0;
        if (rpt.project && rpt.project->hierarchy) {
            for (SheetNode* n = rpt.project->hierarchy->first; n; n = n->next) {
                ++i;
                if (n->sheetSpec == node->sheetSpec) {
                    order = i;
                    break;
                }
            }
        }
        *value = order ? Number(order) : std::string();
    } else {
        return false;
    }
    return true;
}

bool PortField(ReportState& rpt, const RptContext& c, const std::string& key, std::string* value) {
    UnifiedDBRecord* db = DB(rpt);
    UDBPortSpec spec{};
    // For a port context, item is the sheet index and extra the port's ordinal on that sheet. When
    // the lookup fails the spec is reset, so no partly filled values are read below.
    if (!GetNetExportSpec(db, int32_t(c.item), int32_t(c.extra), &spec)) spec = UDBPortSpec{};
    if (key == "PORTNAME") {
        *value = spec.nameId < db->netNames.size() ? Spec(db->netNames[spec.nameId], db->netNameStrings)
                                                    : std::string();
    } else if (key == "PORTTYPE") {
        *value = Number(spec.sheetOrType);
    } else if (key == "$$PORTSERIALNUMBER$$") {
        *value = Number(int32_t(spec.serial));
    } else {
        return false;
    }
    return true;
}

// ---- Sort keys and sort maps ----

void ReadSortKeys(ReportState& rpt) {
    // Reads the loop's BY keys up to the closing kRptSortKeys code, which leaves rpt.position at
    // the loop's body. Callers therefore record the body only after this call.
    RptSortKeys keys;
    uint32_t seed;
    std::memcpy(&seed, "tros", 4);
    // With no keys the hash stays at the seed, so all loops without keys find the same cached sort
    // map.
    keys.hash = seed;
    for (uint16_t code = RptReadCode(rpt); code != kRptSortKeys; code = RptReadCode(rpt)) {
        std::string name;
        if (code == kRptName) {
            name = RptReadString(rpt);
        } else if (code == kRptComputedName) {
            // A computed key is evaluated each time the loop is reached. Its name can differ from
            // one time to the next; the hash then changes with it and the cached map is sorted
            // again.
            name = RptEvaluateString(rpt, 127);
            if (name.empty()) Signal(kScriptNullName);
        } else {
            Signal(status::kParamErr);
        }
        // Keys beyond kMaxSortKeys are still read, since the token position has to get past them,
        // but they count neither for the order nor for the hash.
        if (int32_t(keys.names.size()) < kMaxSortKeys) {
            keys.hash = HashMem(keys.hash, name.data(), uint32_t(name.size()));
            keys.names.push_back(name);
        }
    }
    // Stored only once the whole list has been read, so a signal on the way leaves the former keys
    // in place.
    rpt.keys = keys;
}

// Orders rows by the sort keys; `push` pushes one row's contexts. Rows with equal keys keep
// their order.
template <typename Push>
std::vector<uint32_t> SortRows(ReportState& rpt, std::vector<uint32_t> rows, Push push) {
    const size_t keyCount = rpt.keys.names.size();
    if (keyCount == 0 || rows.size() < 2) return rows;
    // The key values are read once per row before sorting, because reading one means pushing that
    // row's contexts; the comparison then works on plain strings.
    std::vector<std::vector<std::string>> values(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t depth = rpt.contexts.size();
        push(rows[i]);
        // Key values are cut to 255 characters, so rows that differ only beyond that count as
        // equal and keep their order.
        for (const std::string& key : rpt.keys.names) values[i].push_back(RptReadName(rpt, key).substr(0, 255));
        rpt.contexts.resize(depth);
    }
    // Sorts positions instead of rows, so that values[] stays lined up with rows[]. Rows 7, 3, 9
    // with the values C, A, A give the order 1, 2, 0 and so the result 3, 9, 7; rows 3 and 9 tie
    // and stay as they were.
    std::vector<uint32_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < keyCount; ++k) {
            const int c = StrCmpAlphaNumeric(values[a][k].c_str(), values[b][k].c_str(), false);
            if (c) return c < 0;
        }
        return false;
    });
    std::vector<uint32_t> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = rows[order[i]];
    return sorted;
}

// ---- Pushing items ----

void Push(ReportState& rpt, RptCtx kind, int64_t item, bool continuation = false, int64_t extra = 0) {
    rpt.contexts.push_back({kind, continuation, item, extra});
}

// An index outside the table pushes nothing and signals nothing: an item whose sheet is unknown
// simply has no sheet fields. The attributes go on after the sheet and so lie further in.
void PushSheet(ReportState& rpt, int32_t index, bool continuation) {
    UnifiedDBRecord* db = DB(rpt);
    if (index < 0 || size_t(index) >= db->sheets.size()) return;
    Push(rpt, RptCtx::kSheet, index, continuation);
    if (db->sheets[size_t(index)].attributeCount) Push(rpt, RptCtx::kSheetAttributes, index, continuation);
}

// Pushes from the outside in: the sheet as a continuation, then the component, then its
// attributes. withSheet is false where the component's sheet isn't wanted or already stands on the
// stack.
void PushComponent(ReportState& rpt, uint32_t row, bool withSheet) {
    const UDBCompEntry& r = DB(rpt)->comps[row];
    if (withSheet) PushSheet(rpt, r.sheetIndex, true);
    Push(rpt, RptCtx::kComponent, row);
    if (GetUDBAttributeCount(DB(rpt), r.attributes)) Push(rpt, RptCtx::kCompAttributes, row);
}

// With continuation set, the net itself is only company for another item; PortsLoop uses this to
// lay a port's net beneath the port.
void PushNet(ReportState& rpt, uint32_t id, bool withSheet, bool continuation = false) {
    const UDBNetEntry& n = DB(rpt)->nets[id];
    if (withSheet) PushSheet(rpt, n.sheetIndex, true);
    Push(rpt, RptCtx::kNet, id, continuation);
    if (GetUDBAttributeCount(DB(rpt), n.attributes)) Push(rpt, RptCtx::kNetAttributes, id, continuation);
}

void PushPin(ReportState& rpt, uint32_t row) {
    const UDBPinEntry& p = DB(rpt)->pins[row];
    Push(rpt, RptCtx::kPin, row);
    // A pin whose definition has no pin data gets no attribute context, so RunOf isn't asked to
    // look for one.
    if (GetUDBPinDef(DB(rpt), p).pinDataId != kUDBNoPinData) Push(rpt, RptCtx::kPinAttributes, row);
}

// The result points into rpt.contexts, and any later push may move the vector's storage. Read what
// is needed before pushing, or copy the context as AttributesLoop does.
const RptContext* Innermost(ReportState& rpt, RptCtx kind) {
    for (auto c = rpt.contexts.rbegin(); c != rpt.contexts.rend(); ++c) {
        if (c->kind == kind) return &*c;
    }
    return nullptr;
}

// ---- The database ----

// At most this many repeated designators are named in the question; the rest are counted.
constexpr size_t kRepeatedDesignatorsNamed = 8;

// The designators (as RefDes reads them) that more than one row of the database carries, each
// once, in the table's order.
std::vector<std::string> RepeatedDesignators(const UnifiedDBRecord* db) {
    std::vector<std::string> names;
    for (const uint32_t row : db->compOrder) {
        const UDBCompEntry& r = db->comps[row];
        if (!(r.flags & kUDBCompRepeated)) continue;
        char text[kUDBTextSize] = {0};
        GetUDBRefDes(db, row, &r, true, text);
        // Only the last name is compared. Each designator comes out once because rows that share
        // one are expected to stand next to each other in compOrder.
        if (names.empty() || names.back() != text) names.push_back(text);
    }
    return names;
}

std::string RepeatedDesignatorsQuestion(const std::vector<std::string>& names) {
    std::string list;
    const size_t named = std::min(names.size(), kRepeatedDesignatorsNamed);
    // The word "and" goes before the very last name of the whole list, so it is missing when names
    // are left over. Three names read "R1, R2 and R3"; with ten, eight are joined by commas and
    // the next line adds " and 2 more".
    for (size_t i = 0; i < named; ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    if (names.size() > named) list += " and " + Number(int64_t(names.size() - named)) + " more";
    return "These designators each stand for more than one part: " + list +
           ". The simulator refuses a netlist that names two parts alike.\n"
           "Annotating the project (Tools > Annotate...) gives each part a designator of its own; a sheet used "
           "more than once gets them for each use when \"Keep annotation in the project\" is on in Project "
           "Settings, or when \"Qualify designators\" is on there.";
}

// A netlist for the simulator names each element by its part's designator. When the database
// built for it gives two parts one designator, the person is asked before the run goes on to
// write anything: true when there is no such designator or they choose to write all the same
// (a program without windows declines).
bool WriteRepeatedDesignators(const UnifiedDBRecord* db) {
    const std::vector<std::string> names = RepeatedDesignators(db);
    if (names.empty()) return true;
    const ReportHooks& hooks = GetReportHooks();
    return hooks.askWriteRepeated && hooks.askWriteRepeated(RepeatedDesignatorsQuestion(names).c_str());
}

// Builds the database on first need and does nothing when one is there, so each loop can call it.
// A new one is made only after RptFreeDatabase. rpt.db is set as the last step, so a failed or
// declined build leaves it null.
void BuildDatabase(ReportState& rpt) {
    if (rpt.db) return;
    if (!rpt.project) Signal(status::kParamErr);
    uint16_t flags = rpt.dbFlags;
    // Kept before the build starts, because the modular case below takes the simulator bit out of
    // flags while the question about repeated designators still has to be asked.
    const bool forSimulator = (flags & kFlagsSimulatorMaps) != 0;
    auto* db = new UnifiedDBRecord;
    InitUnifiedDB(db);
    // Signals are caught here so that the new record can be deleted before the status is passed
    // on.
    const OSStatus st = CatchSignals([&] {
        if ((flags & kFlagsSimulatorMaps) && (flags & kFlagsModular)) {
            // The simulator's maps come from a flat build; the report then reads the modular one.
            UnifiedDBRecord maps;
            InitUnifiedDB(&maps);
            // This first database is made only for the maps its build leaves behind and is
            // destroyed at once. With dbFlags 0x0C0 it is built with 0x180 (flat, all designators
            // qualified), and the database the report reads is then built with 0x040.
            Signal(CreateUnifiedDB(rpt.project, rpt.rootInstance,
                                   uint16_t((flags & ~kFlagsModular) | kFlagsQualifyAll), &maps));
            DestroyUnifiedDB(&maps);
            flags &= uint16_t(~kFlagsSimulatorMaps);
            rpt.simulatorMapsBuilt = true;
        } else if (flags & kFlagsSimulatorMaps) {
            // The simulator's maps need attributes, nets and pins, so a request to leave them out
            // is overruled: 0x08E becomes 0x080.
            flags &= uint16_t(~(kFlagsNoCompAttributes | kFlagsNoNets | kFlagsNoPins));
            rpt.simulatorMapsBuilt = true;
        }
        Signal(CreateUnifiedDB(rpt.project, rpt.rootInstance, flags, db));
    });
    if (st) {
        delete db;
        Signal(st);
    }
    // Asked once the rows are known but before rpt.db is set. Declining destroys the database and
    // ends the run as cancelled, with no report statement having read it.
    if (forSimulator && !WriteRepeatedDesignators(db)) {
        DestroyUnifiedDB(db);
        delete db;
        Signal(status::kUserCancelled);
    }
    rpt.db = db;
    // The options hold for this one build. Without the reset, a database built later in the run
    // would inherit them.
    rpt.dbFlags = rpt.baseFlags;
}

// Runs the body once for the item whose contexts `push` pushes; true when a BREAK ended it.
template <typename PushItem>
bool Visit(ReportState& rpt, uint32_t body, PushItem push) {
    // The depth is taken before the item's contexts go on; cutting back to it removes them all,
    // however many the push added.
    const size_t depth = rpt.contexts.size();
    push();
    rpt.position = body;
    // Errors in the body are caught so the contexts are cut back in either case, and then
    // signalled again below.
    const OSStatus st = CatchSignals([&] {
        const int32_t result = ProcessStatementBlock(rpt);
        // A BREAK comes back from the block as result 1 and is turned into signal 1. A signal 1
        // raised deeper in the body thus ends the loop in the same way, and is not passed on as an
        // error.
        if (result == 1) SetSignal(1);
    });
    rpt.contexts.resize(depth);
    if (st == 1) return true;
    Signal(st);
    return false;
}

// Opens an iterator: checks its nesting, and restores the nest bits when it ends.
struct Nest {
    ReportState& rpt;
    uint16_t saved;
    Nest(ReportState& run, uint16_t bit, uint16_t attributesKind = 0) : rpt(run), saved(run.nestBits) {
        // Checks whether this loop may stand inside the ones already open and adds its bit. saved
        // was taken beforehand, so the destructor puts back the state without this loop on every
        // way out, early returns included.
        Signal(ValidateNest(bit, &rpt.nestBits, attributesKind));
    }
    ~Nest() { rpt.nestBits = saved; }
};

// Inside a hierarchy loop only the current instance's components are visited, otherwise all of
// them. The keys have to be read before the body's position is taken, and the database has to
// stand before anything is sorted.
void ComponentsLoop(ReportState& rpt) {
    Nest nest(rpt, kNestComponents);
    ReadSortKeys(rpt);
    const uint32_t body = rpt.position;
    BuildDatabase(rpt);
    UnifiedDBRecord* db = DB(rpt);
    SheetNode* node = rpt.currentNode;
    if (node && CountSheetInstanceDBComps(db, node) == 0) return;
    // The sorted table is kept between loops and reused while the keys hash alike. It holds all
    // components, not just those of the current instance, so the loop under the next hierarchy
    // node can use it again; the filtering happens during the visits.
    if (!rpt.compMap.valid || rpt.compMap.hash != rpt.keys.hash) {
        // For sorting, the sheet is always pushed, so the order doesn't depend on the hierarchy
        // node that happens to be current.
        rpt.compMap.rows = SortRows(rpt, db->compOrder, [&rpt](uint32_t row) { PushComponent(rpt, row, true); });
        rpt.compMap.hash = rpt.keys.hash;
        rpt.compMap.valid = true;
    }
    // The loop walks its own copy, so its iteration doesn't rest on rpt.compMap staying unchanged
    // while the body runs.
    const std::vector<uint32_t> rows = rpt.compMap.rows;
    for (uint32_t row : rows) {
        if (node && !IsDBCompInSheetInstance(db, node, row)) continue;
        // Under a hierarchy node the sheet is already on the stack, pushed by HierarchyLoop, and
        // isn't pushed a second time.
        if (Visit(rpt, body, [&] { PushComponent(rpt, row, node == nullptr); })) break;
    }
}

void NetsLoop(ReportState& rpt) {
    Nest nest(rpt, kNestNets);
    ReadSortKeys(rpt);
    const uint32_t body = rpt.position;
    BuildDatabase(rpt);
    UnifiedDBRecord* db = DB(rpt);
    int32_t sheet = -1;
    if (rpt.currentNode) {
        // Within a hierarchy loop nets are chosen by sheet, not by instance. A sheet the database
        // doesn't hold has no nets to visit.
        sheet = SheetIndexOf(rpt, rpt.currentNode->sheetSpec);
        if (sheet < 0) return;
    }
    // Groups the pins by net, once per database. PinsLoop needs this map when it runs inside a
    // net, so it has to exist before the body starts.
    if (!rpt.pinsByNetValid) {
        rpt.pinsByNet = BuildNetMembersSortMap(db);
        rpt.pinsByNetValid = true;
    }
    if (!rpt.netMap.valid || rpt.netMap.hash != rpt.keys.hash) {
        std::vector<uint32_t> live;
        for (uint32_t id : db->netOrder) {
            // The net table can hold entries that are no longer live; they are left out before
            // sorting and never reach a script.
            if (db->nets[id].live) live.push_back(id);
        }
        rpt.netMap.rows = SortRows(rpt, live, [&rpt](uint32_t id) { PushNet(rpt, id, true); });
        rpt.netMap.hash = rpt.keys.hash;
        rpt.netMap.valid = true;
    }
    const std::vector<uint32_t> nets = rpt.netMap.rows;
    // Tells a PINS loop in the body to take the net's pins instead of a component's. The former
    // value comes back after the loop, also when the body signals, which is why signals are caught
    // here.
    const bool formerInside = rpt.insideNets;
    rpt.insideNets = true;
    const OSStatus st = CatchSignals([&] {
        for (uint32_t id : nets) {
            if (sheet >= 0 && db->nets[id].sheetIndex != sheet) continue;
            if (Visit(rpt, body, [&] { PushNet(rpt, id, true); })) break;
        }
    });
    rpt.insideNets = formerInside;
    Signal(st);
}

void PinsLoop(ReportState& rpt) {
    Nest nest(rpt, kNestPins);
    ReadSortKeys(rpt);
    const uint32_t body = rpt.position;
    BuildDatabase(rpt);
    UnifiedDBRecord* db = DB(rpt);
    SheetNode* node = rpt.currentNode;
    std::vector<uint32_t> rows;
    // The pins come from the innermost net inside a NETS loop, and from the innermost component
    // elsewhere. With neither on the stack no rows are gathered and the body doesn't run.
    const RptContext* net = rpt.insideNets ? Innermost(rpt, RptCtx::kNet) : nullptr;
    const RptContext* comp = rpt.insideNets ? nullptr : Innermost(rpt, RptCtx::kComponent);
    if (net) {
        int32_t count = 0;
        // pinsByNet keeps each net's pins side by side, so a start and a count describe them. With
        // start 12 and count 3 the rows are read from places 12, 13 and 14; a negative start means
        // none.
        const int32_t first = GetNetGroupedPinsRange(db, rpt.pinsByNet, int32_t(net->item), nullptr, &count);
        for (int32_t i = 0; first >= 0 && i < count; ++i) {
            const uint32_t row = rpt.pinsByNet[size_t(first + i)];
            // Under a current node, only the pins of that instance (hidden-pin defaults have none).
            if (node && GetUDBPinNode(db, db->pins[row]) != node) continue;
            rows.push_back(row);
        }
    } else if (comp) {
        // Looks through the whole pin table for pins of this component, which keeps them in table
        // order before any sort keys apply.
        for (uint32_t row = 0; row < db->pins.size(); ++row) {
            if (db->pins[row].compRow == uint32_t(comp->item)) rows.push_back(row);
        }
    }
    const bool insideNets = rpt.insideNets;
    // A pin with its component inside a net loop, else with its net.
    const auto push = [&](uint32_t row) {
        const UDBPinEntry& p = db->pins[row];
        // The companion goes on first and the pin after it, so the pin is the innermost item. A
        // pin on no net is pushed alone.
        if (insideNets) PushComponent(rpt, p.compRow, false);
        else if (p.netId != kUDBNoNet) PushNet(rpt, uint32_t(p.netId), false);
        PushPin(rpt, row);
    };
    rows = SortRows(rpt, rows, push);
    for (uint32_t row : rows) {
        const UDBPinEntry& p = db->pins[row];
        // A pin of another instance is left out; a hidden-pin default counts where its
        // component stands in the instance.
        const SheetNode* pinNode = node ? GetUDBPinNode(db, p) : nullptr;
        // Applies to pins gathered from a component; those gathered from a net were already
        // matched with the node above.
        if (node && !insideNets && pinNode != node &&
            !(pinNode == nullptr && IsDBCompInSheetInstance(db, node, p.compRow))) {
            continue;
        }
        if (Visit(rpt, body, [&] { push(row); })) break;
    }
}

// ---- Hierarchy traversal ----

// The instance nodes a hierarchy loop visits, in order.
std::vector<SheetNode*> BuildTraversalMap(ReportState& rpt, uint16_t kind, uint16_t order) {
    // Needs rpt.db to be built already, since the starting node is taken from it. Returns an empty
    // list when the project has no hierarchy.
    std::vector<SheetNode*> nodes;
    ProjectRecord* project = rpt.project;
    if (!project || !project->hierarchy) return nodes;
    SheetNode* root = DB(rpt)->rootNode;
    const bool descend = (rpt.baseFlags & kUDBDescend) != 0;
    // Depth first from the root node (or the top level), leaving out nodes kept from descent.
    std::vector<SheetNode*> walk;
    std::vector<SheetNode*> starts;
    if (root) {
        starts.push_back(root);
    } else {
        for (SheetNode* n = project->hierarchy->first; n; n = n->next) starts.push_back(n);
    }
    const auto add = [&](auto&& self, SheetNode* n) -> void {
        // A node marked here is dropped together with everything below it, as its children are
        // never reached. The circular mark also keeps the recursion from running on without end.
        if (n->flags & (kSheetNodeNoDescent | kSheetNodeCircular)) return;
        // A node without a sheet isn't visited itself, but its children still are.
        if (n->sheetSpec) walk.push_back(n);
        if (!descend) return;
        for (SheetNode* c = n->firstChild; c; c = c->next) self(self, c);
    };
    for (SheetNode* s : starts) add(add, s);
    // Level by level keeps each level's depth-first order.
    if (order & kRptByLevel) {
        // For A with the children B and C, and D below B, depth first gives A B D C. Sorting by
        // depth gives A B C D, where B stays before C because the sort is stable.
        std::stable_sort(walk.begin(), walk.end(),
                         [](const SheetNode* a, const SheetNode* b) { return a->depth < b->depth; });
    }
    // Reversing comes after the level sort, so the two options combine: A B C D becomes D C B A,
    // deepest level first and each level backwards.
    if (order & kRptBottomUp) std::reverse(walk.begin(), walk.end());
    // Chosen after the reversal, so the direction decides which use of a sheet stands for it. If
    // X1 and X2 show one sheet and the walk is X1 Y X2, top-down visits X1 Y and bottom-up visits
    // X2 Y.
    if (kind == kRptComplexHierarchy) {
        // The first node of each sheet, in the traversal order.
        std::vector<const SheetSpec*> seen;
        for (SheetNode* n : walk) {
            if (std::find(seen.begin(), seen.end(), n->sheetSpec) != seen.end()) continue;
            seen.push_back(n->sheetSpec);
            nodes.push_back(n);
        }
        return nodes;
    }
    return walk;
}

void HierarchyLoop(ReportState& rpt) {
    Nest nest(rpt, kNestHierarchy);
    // Kind and order are stored in the token stream ahead of the body and must be read in this
    // turn before its position is taken.
    const uint16_t kind = RptReadU16(rpt);
    const uint16_t order = RptReadU16(rpt);
    const uint32_t body = rpt.position;
    // With no database yet, the loop asks for a modular one. One that an earlier statement built
    // otherwise is kept, and the test below then ends the loop without a visit.
    if (!rpt.db) {
        rpt.dbFlags |= kFlagsModular;
        BuildDatabase(rpt);
    }
    UnifiedDBRecord* db = DB(rpt);
    if (!(db->flags & kFlagsModular) || !rpt.project->hierarchy || !rpt.project->hierarchy->first) return;
    const std::vector<SheetNode*> nodes = BuildTraversalMap(rpt, kind, order);
    // Caught so that currentNode is cleared even when the body fails; the component, net, pin and
    // port loops all use it to limit themselves to one instance.
    const OSStatus st = CatchSignals([&] {
        for (SheetNode* n : nodes) {
            rpt.currentNode = n;
            const bool stop = Visit(rpt, body, [&] {
                // The node goes beneath its sheet, so the sheet's fields and attributes are the
                // inner ones.
                Push(rpt, RptCtx::kTreeNode, int64_t(reinterpret_cast<intptr_t>(n)));
                PushSheet(rpt, SheetIndexOf(rpt, n->sheetSpec), false);
            });
            if (stop) break;
        }
    });
    rpt.currentNode = nullptr;
    Signal(st);
}

void PortsLoop(ReportState& rpt) {
    Nest nest(rpt, kNestPorts);
    ReadSortKeys(rpt);
    const uint32_t body = rpt.position;
    UnifiedDBRecord* db = DB(rpt);
    // Ports exist only for the instance being visited in a modular database. This loop builds no
    // database itself; outside a hierarchy loop it does nothing.
    if (!db || !(db->flags & kFlagsModular) || !rpt.currentNode) return;
    const int32_t sheet = SheetIndexOf(rpt, rpt.currentNode->sheetSpec);
    std::vector<uint32_t> exports;
    UDBPortSpec spec;
    // The number of ports isn't stored separately: ordinals are tried from 0 until the lookup
    // fails. The ordinals are the rows that get sorted.
    for (int32_t n = 0; GetNetExportSpec(db, sheet, n, &spec); ++n) exports.push_back(uint32_t(n));
    const auto push = [&](uint32_t n) {
        UDBPortSpec port{};
        // The port's net goes beneath the port as a continuation, so its fields can accompany the
        // port's. A port whose net id lies outside the table is pushed alone.
        if (GetNetExportSpec(db, sheet, int32_t(n), &port) && port.netId < db->nets.size()) {
            PushNet(rpt, port.netId, false, true);
        }
        Push(rpt, RptCtx::kPort, sheet, false, n);
    };
    // Sorted afresh for each instance and not cached, because the ordinals mean something only on
    // this sheet.
    exports = SortRows(rpt, exports, push);
    for (uint32_t n : exports) {
        if (Visit(rpt, body, [&] { push(n); })) break;
    }
}

void AttributesLoop(ReportState& rpt) {
    // The kind of attribute is read before the nesting check because the check depends on it.
    const uint16_t kind = RptReadU16(rpt);
    Nest nest(rpt, kNestAttributes, kind);
    const uint32_t body = rpt.position;
    // In the order of the kind numbers in the token stream, starting at 1: kind 2 picks kKinds[1],
    // the component's attributes. A new kind has to be added here and to the range test below.
    static const RptCtx kKinds[] = {RptCtx::kPinAttributes, RptCtx::kCompAttributes,
                                    RptCtx::kNetAttributes, RptCtx::kSheetAttributes,
                                    RptCtx::kProjectAttributes};
    if (kind < 1 || kind > 5) Signal(status::kParamErr);
    const RptContext* found = Innermost(rpt, kKinds[kind - 1]);
    if (!found) return;
    // A copy, since the pushes during the visits can move the vector that the pointer leads into.
    const RptContext context = *found;
    const AttributeRun run = RunOf(rpt, context);
    for (int32_t i = 0; i < run.count; ++i) {
        char name[kAttributeTextSize], value[kAttributeTextSize];
        GetIndexedAttribute(run.block, run.handle, run.offset, i, name, value, nullptr, nullptr);
        // Attributes whose name starts with a tilde are left out of the loop.
        if (name[0] == '~') continue;
        // The texts are kept in two stacks beside the contexts, and the context's item is their
        // slot. Both must grow and shrink together, as RptContextValue reads name and value by the
        // same slot.
        rpt.attributeNames.push_back(name);
        rpt.attributeValues.push_back(value);
        const size_t slot = rpt.attributeNames.size() - 1;
        bool stop = false;
        // Caught so that the two stacks are popped on an error as well, before the signal is
        // passed on.
        const OSStatus st = CatchSignals([&] { stop = Visit(rpt, body, [&] { Push(rpt, RptCtx::kAttribute, int64_t(slot)); }); });
        rpt.attributeNames.pop_back();
        rpt.attributeValues.pop_back();
        Signal(st);
        if (stop) break;
    }
}

// ---- Descent rules ----

struct DescentWalk {
    ReportState* rpt;
    uint32_t body;
};

bool IsSubSheetSymbol(const SymbolRecord* symbol) {
    // One of the two bits in 0x0C00 is enough, but 0x2000 has to be set too: 0x2400 passes, while
    // 0x0C00 or 0x2000 alone does not.
    return (symbol->flags & 0x0C00) && (symbol->flags & 0x2000);
}

// Called by the hierarchy walk for a sheet. Runs the rule's body once for each sub-sheet symbol in
// each instance of that sheet, because a symbol's designator, and so the script's decision, can
// differ between instances.
OSStatus DescentSheet(ProjectRecord* project, SheetNode* root, bool, SheetSpec* spec, SheetRecord* sheet,
                      void* data) {
    if (!spec || !sheet) return status::kNoErr;
    const auto* walk = static_cast<DescentWalk*>(data);
    ReportState& rpt = *walk->rpt;
    return CatchSignals([&] {
        // The designators of the sheet's symbols in each instance being walked.
        Signal(LoadAnnotationTable(project, spec, 0));
        for (SheetNode* node = NextSheetNode(project->hierarchy, nullptr); node;
             node = NextSheetNode(project->hierarchy, node)) {
            if (node->sheetSpec != spec) continue;
            if (root) {
                // Climbs from the node through its parents to see whether the walk's root is among
                // them; the root counts as below itself.
                bool below = false;
                for (SheetNode* n = node; n; n = n->parent) below = below || n == root;
                if (!below) continue;
            }
            // SymbolField reads designators through this instance, so it has to be set before the
            // body runs.
            rpt.currentInstance = node->instance;
            rpt.descentSpec = spec;
            for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol;
                 symbol = symbol->next) {
                if (!IsSubSheetSymbol(symbol)) continue;
                // Reset before each symbol, so that a decision made for one doesn't carry over to
                // the next.
                AssignToVariable(rpt, "NODESCENT", "0");
                rpt.descentSheet = sheet;
                rpt.descentSymbol = symbol;
                const size_t depth = rpt.contexts.size();
                Push(rpt, RptCtx::kSymbol, 0);
                rpt.position = walk->body;
                // The block's result is dropped here, so a BREAK ends the rule for this symbol
                // only and the walk goes on with the next one.
                const OSStatus st = CatchSignals([&] { ProcessStatementBlock(rpt); });
                rpt.contexts.resize(depth);
                rpt.descentSymbol = nullptr;
                Signal(st);
                // The body gives its answer by setting NODESCENT. Any number other than 0 marks
                // the child node that carries the symbol's serial, and BuildTraversalMap then
                // leaves out that child and all below it.
                if (StringToSInt32(RptReadName(rpt, "NODESCENT").c_str(), nullptr, 10) != 0) {
                    for (SheetNode* child = node->firstChild; child; child = child->next) {
                        if (child->serial == symbol->serial) child->flags |= kSheetNodeNoDescent;
                    }
                }
            }
        }
        rpt.currentInstance = nullptr;
        rpt.descentSpec = nullptr;
    });
}

void DescentRules(ReportState& rpt) {
    Nest nest(rpt, kNestDescentRules);
    const uint32_t body = rpt.position;
    // The rules take effect only before a database exists; once one is built the statement is
    // skipped. The marks they leave on nodes last until RptEndHierarchy puts the saved flags back.
    if (!rpt.db && rpt.project && rpt.project->hierarchy) {
        DescentWalk walk{&rpt, body};
        const uint32_t flags = (rpt.baseFlags & kUDBDescend) ? kWalkDescend : 0;
        Signal(ProcessHierarchySheets(rpt.project, rpt.rootInstance, flags, DescentSheet, nullptr, &walk));
    }
}

// Answers from the symbol that DescentSheet is visiting, and with false when there is none. The
// built-in fields are tried first, so an attribute of the same name doesn't hide them.
bool SymbolField(ReportState& rpt, const std::string& key, std::string* value) {
    const SymbolRecord* symbol = rpt.descentSymbol;
    if (!symbol) return false;
    if (key == "$$SERIALNUMBER$$") {
        *value = Number(symbol->serial);
        return true;
    }
    if (key == "SHEETFILE" && rpt.descentSpec) {
        char name[160] = {0};
        GetSheetSpecName(rpt.project, rpt.descentSpec, name, sizeof name);
        *value = name[0] ? name : "Untitled";
        return true;
    }
    if (key == "REFDES" || key == "REFDESNQ" || key == "REFDESPREFIX") {
        // As on its sheet, in the context of the instance being walked.
        char text[kAttributeTextSize] = {0};
        // Parts and sheet symbols take their designator from the annotation of the instance being
        // walked, which DescentSheet loaded beforehand; other symbols use the name stored on the
        // sheet.
        if (symbol->component || (symbol->flags & kSymbolFlagSheet))
            GetInstanceAnnotation(rpt.project, rpt.currentInstance, symbol->serial, text);
        else
            GetSymbolRefName(symbol, rpt.descentSheet->stringBlock, text);
        if (key == "REFDESPREFIX") RefDesToPrefix(text);
        *value = text;
        return true;
    }
    if (key == "COMPNAME") {
        char text[kAttributeTextSize] = {0};
        GetSymbolName(symbol, rpt.descentSheet->stringBlock, text);
        *value = text;
        return true;
    }
    if (key == "SUBSHEETFILE") {
        char name[kAttributeTextSize] = {0};
        // The hook may not be installed; the field is then found but empty.
        if (GetSymbolHooks().getSheetSymbolFileName) {
            GetSymbolHooks().getSheetSymbolFileName(symbol, rpt.descentSheet->stringBlock, name);
        }
        *value = name;
        return true;
    }
    // Symbols have no attribute context of their own, so their attributes are looked up here,
    // after the built-in fields. An empty one counts as not found.
    char text[kAttributeTextSize] = {0};
    if (symbol->attributes && symbol->attributeCount) {
        const int16_t index = GetAttributeValue(rpt.descentSheet->stringBlock, symbol->attributes, 0,
                                                symbol->attributeCount, key.c_str(), text, nullptr);
        if (!(index & kAttributeAbsent) && text[0]) {
            *value = text;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Shared with the interpreter ----

bool RptContextValue(ReportState& rpt, const RptContext& context, const std::string& name, std::string* value) {
    // Built-in fields are compared in upper case, so scripts may write them in any case; attribute
    // contexts get the name as it was written. False means that this context doesn't know the
    // name.
    const std::string key = RptUpper(name);
    switch (context.kind) {
        case RptCtx::kGlobals: return GlobalField(rpt, key, value);
        case RptCtx::kProject: return rpt.project && ProjectField(rpt, key, value);
        case RptCtx::kSheet: return SheetField(rpt, context.item, key, value);
        case RptCtx::kComponent: return ComponentField(rpt, context.item, key, value);
        case RptCtx::kNet: return NetField(rpt, context.item, key, value);
        case RptCtx::kPin: return PinField(rpt, context.item, key, value);
        case RptCtx::kTreeNode: return TreeNodeField(rpt, context.item, key, value);
        case RptCtx::kPort: return PortField(rpt, context, key, value);
        case RptCtx::kSymbol: return SymbolField(rpt, key, value);
        case RptCtx::kAttribute:
            if (key == "ATTRIBUTENAME") *value = rpt.attributeNames[size_t(context.item)];
            else if (key == "ATTRIBUTEVALUE") *value = rpt.attributeValues[size_t(context.item)];
            else return false;
            return true;
        default:
            return AttributeValue(rpt, context, name, value);
    }
}

void RptRunLoop(ReportState& rpt, uint16_t code) {
    // The token position just behind the loop, stored right after the loop's code. Setting it at
    // the end means that a finished loop, a BREAK and an early return without any visit all go on
    // at the same place.
    const uint32_t hole = RptReadU32(rpt);
    switch (code) {
        case kRptComponents: ComponentsLoop(rpt); break;
        case kRptNets: NetsLoop(rpt); break;
        case kRptPins: PinsLoop(rpt); break;
        case kRptPorts: PortsLoop(rpt); break;
        case kRptHierarchy: HierarchyLoop(rpt); break;
        case kRptAttributes: AttributesLoop(rpt); break;
        case kRptDescentRules: DescentRules(rpt); break;
        default: Signal(status::kParamErr);
    }
    rpt.position = hole;
}

void RptDatabaseStatement(ReportState& rpt) {
    // The statement always starts over: the old database goes first, as BuildDatabase would
    // otherwise keep it, and the options begin again from the run's own flags.
    RptFreeDatabase(rpt);
    rpt.dbFlags = rpt.baseFlags;
    for (;;) {
        switch (RptPeekCode(rpt)) {
            case kRptNoComps: rpt.dbFlags |= kFlagsNoCompAttributes; break;
            case kRptNoNets: rpt.dbFlags |= kFlagsNoNets; break;
            case kRptNoPins: rpt.dbFlags |= kFlagsNoPins; break;
            case kRptModular: rpt.dbFlags |= kFlagsModular; break;
            case kRptCrossRef: rpt.dbFlags |= kFlagsSimulatorMaps; break;
            case kRptNoGrouping: rpt.dbFlags |= kFlagsNoGrouping; break;
            case kRptGraphics: rpt.dbFlags |= kFlagsGraphics; break;
            // The first code that is no option ends the list and stays unread, because options are
            // only peeked at and taken after they are recognized. The next statement therefore
            // finds its token in place.
            default: BuildDatabase(rpt); return;
        }
        RptReadCode(rpt);
    }
}

void RptBeginHierarchy(ReportState& rpt) {
    ProjectRecord* project = rpt.project;
    if (!project || !project->hierarchy) return;
    int32_t base = 0;
    // Finds the depth of the instance the run starts at, so that levels are counted from there;
    // for a whole project the base stays 0.
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        if (n->instance && rpt.rootInstance && n->instance == rpt.rootInstance) base = n->depth;
    }
    for (SheetNode* n = NextSheetNode(project->hierarchy, nullptr); n; n = NextSheetNode(project->hierarchy, n)) {
        // The flags are saved before they are changed, which lets RptEndHierarchy undo both the
        // level limit and what descent rules mark during the run.
        rpt.nodeFlags.push_back({n, n->flags});
        n->flags &= uint16_t(~kSheetNodeNoDescent);
        // With a start at depth 2 and a limit of 1, a node at depth 3 is kept (3 - 2 = 1) and one
        // at depth 4 is marked (4 - 2 = 2). A limit of 9999 or more marks none.
        if (rpt.levelLimit < 9999 && n->depth - base > rpt.levelLimit) n->flags |= kSheetNodeNoDescent;
    }
}

void RptEndHierarchy(ReportState& rpt) {
    // Writes through the node pointers saved by RptBeginHierarchy, so it has to run while those
    // nodes still exist. Clearing the list makes a second call do nothing.
    for (const auto& [node, flags] : rpt.nodeFlags) node->flags = flags;
    rpt.nodeFlags.clear();
}

void RptFreeDatabase(ReportState& rpt) {
    if (rpt.db) {
        DestroyUnifiedDB(rpt.db);
        delete rpt.db;
        rpt.db = nullptr;
    }
    // The sort maps hold row numbers of the database just freed. They are dropped even when there
    // was none, so the next database never meets rows of an older one, whatever its keys hash to.
    rpt.compMap = RptSortMap();
    rpt.netMap = RptSortMap();
    rpt.pinsByNet.clear();
    rpt.pinsByNetValid = false;
}

}  // namespace plexa
