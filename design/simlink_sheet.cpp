// The simulator's answers on the sheets: node-value labels, "."-attributes, device names and the
// refresh of a sheet's simulator annotation.
#include "design/simlink_sheet.h"

#include <algorithm>
#include <cstring>

#include "design/report_interp.h"
#include "design/simlink.h"
#include "design/simlink_netlist.h"
#include "design/simlink_session.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetstore.h"
#include "foundation/filespec.h"
#include "foundation/ll.h"
#include "model/attributes.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/symboltexts.h"
#include "model/textmacros.h"
#include "model/texts.h"

namespace plexa {

namespace {

// The one set of window callbacks for the process. Its entries may be null, so code here tests an
// entry before calling it.
SpiceSheetHooks gSheetHooks;

// Returns 0 for a null sheet or one without a hierarchy context. Zero doubles as "no instance"
// elsewhere, as in RunNetlistScript, where a root of 0 gives a null root.
uint32_t InstanceId(const SheetRecord* sheet) {
    return sheet && sheet->hierarchyContext ? sheet->hierarchyContext->id : 0;
}

// A lone "." does not count, so at least one character is left once the dot is stripped, as
// RetrieveSheetDeviceParameters does.
bool IsDotName(const char* name) { return name[0] == '.' && name[1] != 0; }

// The "."-attributes of a run of attribute records (at `offset` in the handle) of the symbol
// (pin -1) or one of its pins: their names with the dot, and their records' indexes and name
// specs when asked.
std::vector<std::string> DotNames(const SheetRecord* sheet, Handle records, uint32_t offset,
                                  int32_t count, int16_t pin,
                                  std::vector<SpiceAnnotationAttribute>* items) {
    std::vector<std::string> names;
    char name[kAttributeTextSize];
    AttributeRecord raw{};
    for (int32_t i = 0; i < count; ++i) {
        GetIndexedAttribute(sheet->stringBlock, records, offset, i, name, nullptr, nullptr, &raw);
        // The index i still counts skipped records, so the index stored in an item is the record's
        // position in the whole run, not among the dot names. With records "value", ".i", ".v" the
        // stored indexes are 1 and 2.
        if (!IsDotName(name)) continue;
        names.emplace_back(name);
        if (items) items->push_back({raw.name, int16_t(i), pin});
    }
    return names;
}

// The "."-attributes of a symbol, as DotNames.
std::vector<std::string> DotAttributes(const SheetRecord* sheet, const SymbolRecord* symbol,
                                       std::vector<SpiceAnnotationAttribute>* items = nullptr) {
    if (!symbol->attributes) return {};
    return DotNames(sheet, symbol->attributes, 0, symbol->attributeCount, -1, items);
}

// The pins of a component symbol's section, and the pin data of one of them (none when the pin
// has no data or the symbol is no component).
int32_t CountSymbolPins(const SymbolRecord* symbol) {
    // Without a component there is no pin set to count. Returning 0 also keeps the pin loops from
    // reaching SymbolPinDataId, which passes the component on unchecked.
    if (!symbol->component) return 0;
    return CountCompSymbolPins(symbol->component, GetSymbolsPinSet(symbol),
                               symbol->kind.comp.symbol);
}
// The symbol must have a component and pin must lie below CountSymbolPins; neither is checked
// here.
uint32_t SymbolPinDataId(const SymbolRecord* symbol, int32_t pin) {
    return GetCompSymbolPinDataId(symbol->component, GetSymbolsPinSet(symbol),
                                  symbol->kind.comp.symbol, pin);
}
Handle SymbolPinData(const SheetRecord* sheet, const SymbolRecord* symbol, int32_t pin) {
    const uint32_t id = SymbolPinDataId(symbol, pin);
    return id == kCompNoPinData ? nullptr : GetIndexedPinData(sheet->pinDataTable, int32_t(id));
}

// The "."-attributes of a pin's data, as DotNames.
std::vector<std::string> PinDotAttributes(const SheetRecord* sheet, const SymbolRecord* symbol,
                                          int32_t pin,
                                          std::vector<SpiceAnnotationAttribute>* items = nullptr) {
    Handle record = SymbolPinData(sheet, symbol, pin);
    // A record shorter than its fixed head has no readable attribute count, so it is treated as
    // having no attributes.
    if (!record || SizeOfHandle(record) < sizeof(PinDataRecord)) return {};
    PinDataRecord head{};
    // The head is copied out of the handle before DotNames makes further calls, so no pointer into
    // the handle's block is held across them. The attribute records start right after the head,
    // hence the offset sizeof(PinDataRecord).
    std::memcpy(&head, *record, sizeof head);
    return DotNames(sheet, record, sizeof(PinDataRecord), head.attributeCount, int16_t(pin), items);
}

// Every "."-attribute name of the symbol and its pins, each once, the symbol's first.
std::vector<std::string> AllDotNames(const SheetRecord* sheet, const SymbolRecord* symbol) {
    std::vector<std::string> names = DotAttributes(sheet, symbol);
    // A pin name is added when the list does not hold it yet, so ".i" on the symbol and on two
    // pins gives one entry. That suits a request by name; GetSpiceAnnotationAttributes, which
    // needs each record, collects without this check.
    for (int32_t pin = 0; pin < CountSymbolPins(symbol); ++pin)
        for (std::string& name : PinDotAttributes(sheet, symbol, pin))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    return names;
}

// Sets the values into the pins' data that carry those names. Pin data is shared through the
// sheet's pin table and components are shared between symbols, so the change is made on a copy
// of the symbol's component whose changed pins refer to new pin data; the copy is installed in
// the sheet (it becomes an identical component the sheet has, when there is one). The names the
// pins carry are returned.
std::vector<std::string> UpdatePinAnnotation(
    SheetRecord* sheet, SymbolRecord* symbol,
    const std::vector<std::pair<std::string, std::string>>& values) {
    // Names are recorded whether or not a value changes, because the caller uses them to decide
    // what belongs on the symbol. A name carried by two pins appears twice, which is harmless for
    // a membership test.
    std::vector<std::string> pinNames;
    const int32_t pins = CountSymbolPins(symbol);
    ComponentRecord* copy = nullptr;
    for (int32_t pin = 0; pin < pins; ++pin) {
        const std::vector<std::string> names = PinDotAttributes(sheet, symbol, pin);
        if (names.empty()) continue;
        // Stays null until a value of this pin really differs, so a pin whose values are already
        // right creates no new pin data and no component copy.
        Handle record = nullptr;
        for (const auto& [name, value] : values) {
            if (std::find(names.begin(), names.end(), name) == names.end()) continue;
            pinNames.push_back(name);
            // An empty value is stored as kAttributeEmptyValue, so the same replacement is made
            // before comparing; otherwise an empty value would look changed on each refresh.
            const std::string wanted = value.empty() ? kAttributeEmptyValue : value;
            char current[kPinTextSize];
            // Once a working copy exists it is read instead of the table's data, so a later value
            // in the same pass is compared with what earlier ones have set.
            GetPinDataAttribute(record ? record : SymbolPinData(sheet, symbol, pin),
                                sheet->stringBlock, name.c_str(), current);
            if (wanted == current) continue;
            if (!record) record = GetPinDataCopy(sheet->pinDataTable, int32_t(SymbolPinDataId(symbol, pin)));
            if (!record) break;
            SetPinDataAttribute(record, sheet->stringBlock, name.c_str(), wanted.c_str());
        }
        // Null here means that no value differed or that the copy could not be made; either way
        // the pin keeps its present data.
        if (!record) continue;
        const int32_t id = AddPinDataToTable(sheet->pinDataTable, record);
        // The working copy is released whether or not the table accepted it; from here on the pin
        // is described by the id alone. A negative id leaves the pin on its old data.
        DestroyPinData(record);
        if (id < 0) continue;
        // One duplicate serves all changed pins of the symbol. The loop goes on reading through
        // symbol->component, which still has the old ids, and this is sound because each pin is
        // visited once.
        if (!copy) copy = DuplicateComponent(symbol->component);
        if (!copy) break;
        SetCompSymbolPinDataId(copy, GetSymbolsPinSet(symbol), symbol->kind.comp.symbol, pin,
                               uint32_t(id));
    }
    if (copy) {
        // The symbol must take the returned pointer, since it may be another, identical component
        // rather than the copy. When installing fails, the copy still belongs to this function and
        // is freed, and the symbol keeps its old component.
        if (ComponentRecord* installed = InstallCompInSheet(sheet, copy)) symbol->component = installed;
        else FreeComponent(copy);
    }
    return pinNames;
}

// Pairs labels and values by position and stops at the shorter list, so a value list that comes
// back with a different length cannot be read past its end.
void SetLabels(SheetRecord* sheet, const std::vector<TextRecord*>& labels,
               const std::vector<SpiceNodeLabel>& values) {
    for (size_t i = 0; i < labels.size() && i < values.size(); ++i)
        ChangeSheetText(sheet, labels[i], values[i].value.c_str(), nullptr);
}

std::string LabelSignalName(const SheetRecord* sheet, const TextRecord* label) {
    char name[kSignalNameSize];
    // A label's owner field holds the signal handle as an integer word, hence the cast back.
    // CollectSheetNodeLabels drops labels with owner 0, so a label from there has a signal.
    GetSignalName(reinterpret_cast<SignalHandle>(intptr_t(label->owner)), sheet->stringBlock, name);
    return name;
}

// Fetches the values of the labels under the text; false when the user cancelled.
bool FetchLabelValues(SheetRecord* sheet, const std::vector<TextRecord*>& labels,
                      const char* text) {
    // Without labels nothing is asked, marked or redrawn, and the result counts as not cancelled,
    // so the caller goes on to the device parameters.
    if (labels.empty()) return true;
    std::vector<SpiceNodeLabel> values;
    for (TextRecord* label : labels) {
        // Entries are built in label order because SetLabels later matches them by index. Each
        // starts as "?", so an entry the retrieval does not fill in puts "?" back on its label.
        values.push_back({LabelSignalName(sheet, label), kSpiceUnknownValue});
        ChangeSheetText(sheet, label, kSpiceUnknownValue, nullptr);
    }
    SetSheetModifiedStatus(sheet, kSpiceAnnotationModified);
    const bool ok = RetrieveSpiceNodeValues(sheet->project, InstanceId(sheet), &values, text);
    // Done even when the retrieval reports a cancel, so values that had been filled in by then
    // still reach their labels.
    SetLabels(sheet, labels, values);
    if (gSheetHooks.redraw) gSheetHooks.redraw(sheet);
    return ok;
}

// The script runner of simulator netlists: the report interpreter.
OSStatus RunNetlistScript(ProjectRecord* project, Handle tokens, uint32_t rootInstance,
                          bool descend, uint16_t levelLimit, const char* bundleId,
                          std::string* output) {
    SheetInstance* root = rootInstance ? GetInstanceWithId(project, rootInstance) : nullptr;
    FileSpec written{};
    const OSStatus err = ExecuteReportScript(project, root, descend, levelLimit, tokens, bundleId,
                                             &project->netlistScript, &written);
    // Cleared first, so the caller sees an empty string when no file was written or its path could
    // not be formed. Those cases do not alter the returned status, which is the script's own.
    output->clear();
    char path[kSpiceCircuitPathSize];
    uint32_t needed = 0;
    // The path is taken only if its length is below the buffer size; a longer one is dropped
    // rather than passed on cut short.
    if (written.name[0] &&
        PathNameFromFileSpec(&written, false, path, sizeof path, &needed) == status::kNoErr &&
        needed < sizeof path)
        output->assign(path, needed);
    return err;
}

}  // namespace

// Replaces the whole set, so an entry left null in the argument clears the one installed before.
void SetSpiceSheetHooks(const SpiceSheetHooks& hooks) { gSheetHooks = hooks; }
const SpiceSheetHooks& GetSpiceSheetHooks() { return gSheetHooks; }

void AddSpiceSheetServices(SpiceSessionHooks& session, SpiceLinkHooks& link, ReportHooks& report,
                           SymbolTextHooks& texts) {
    session.refreshSheets = [](ProjectRecord* project, bool now) {
        // Passes the project's current analysis, which satisfies the currency test in
        // InvalidateProjectSpiceAnalysis; with no current analysis the call does nothing.
        InvalidateProjectSpiceAnalysis(project, GetCurrentSpiceAnalysis(project), now);
    };
    link.refreshMarkedSheets = RefreshMarkedSpiceSheets;
    link.dispatch = DispatchSpiceMessage;
    link.projectId = [](const ProjectRecord* p) { return p->projectId; };
    SetSpiceScriptRunner(RunNetlistScript);
    report.closeCircuit = [](const char* path) -> OSStatus {
        FileSpec file;
        // A path that gives no file spec is reported as success, so the report is not stopped for
        // a circuit file that cannot be named.
        if (FileSpecFromPathName(nullptr, path, &file) != status::kNoErr) return status::kNoErr;
        return CloseSpiceCircuit(&file);
    };
    texts.getSpiceAnnotationAttributes = GetSpiceAnnotationAttributes;
}

// ---- Device names ----

std::string GetSpiceSheetQualifier(ProjectRecord* project, SheetNode* node) {
    // Two independent switches turn qualifying on: the project's setting or the
    // kNetlistQualifiedAllLocal flag. Both must be off for the empty result.
    if (!project || !node) return {};
    if (!project->settings.qualifyDesignators && !(project->netlistFlags & kNetlistQualifiedAllLocal))
        return {};
    // Below the analysed root when the node lies under it.
    SheetNode* stop = nullptr;
    if (project->netlistRoot) {
        // The walk starts at the parent, so stop becomes a node strictly above this one. It stays
        // null when no ancestor carries the root's instance id.
        for (SheetNode* up = GetSheetNodeParent(node); up; up = GetSheetNodeParent(up))
            if (up->instance && up->instance->id == project->netlistRoot) stop = up;
    }
    char path[kSpiceQualifierLimit + 1];
    path[0] = 0;
    // An empty path returns "" rather than a bare separator. Otherwise, with separator "/" and
    // path "A", the result is "/A", and GetSpiceDeviceName turns "R1" into "R1/A".
    if (BuildSheetInstancePath(project, node, stop, nullptr, stop ? 0 : 1, path, kSpiceQualifierLimit) == 0)
        return {};
    return std::string(project->settings.separator) + path;
}

// The buffer must hold kSpiceDeviceNameSize bytes and is set to "" before the other arguments are
// tested. A null qualifier means "work out the sheet's own", while "" means "append nothing"; the
// two are not interchangeable.
int32_t GetSpiceDeviceName(SheetRecord* sheet, SymbolRecord* symbol, const char* qualifier,
                           char* text) {
    text[0] = 0;
    if (!sheet || !symbol) return 0;
    ProjectRecord* project = sheet->project;
    if (project && !project->compMap && !project->noStoredMaps) (void)LoadProjectSpiceMaps(project);  // without the maps no device name is found
    char name[kSpiceDeviceNameSize] = {};
    // The stored map has priority, keyed by sheet instance and symbol serial. With no project, no
    // map or no entry, the symbol's own designator or reference name is used, so a failed load
    // still leaves a usable name.
    if (!project || !project->compMap ||
        !GetSpiceCompMapRefDes(project->compMap, InstanceId(sheet), symbol->serial, name)) {
        if (symbol->component) {
            GetSymbolsDisplayDesignator(sheet, symbol, name);
        } else {
            GetSymbolRefName(symbol, sheet->stringBlock, name);
        }
    }
    if (name[0] == 0) return 0;
    std::string full = name;
    if (qualifier) {
        full += qualifier;
    } else if (project && sheet->hierarchyContext) {
        full += GetSpiceSheetQualifier(project,
                                       GetSheetNodeWithInstance(project, sheet->hierarchyContext));
    }
    // Leaves room for the terminator. A 20-character name with a 241-character qualifier makes 261
    // characters and is cut to 255, and the copy below then writes 256 bytes.
    full.resize(std::min<size_t>(full.size(), kSpiceDeviceNameSize - 1));
    std::memcpy(text, full.c_str(), full.size() + 1);
    return 1;
}

// Builds the device name of each component symbol in list order and returns the first match. The
// comparison is on the full qualified name, so name must include the same qualifier that is passed
// in.
SymbolRecord* LookupSpiceDeviceSymbol(SheetRecord* sheet, const char* qualifier, const char* name) {
    if (!sheet || !name) return nullptr;
    const std::string wanted = LowerSpiceName(name);
    char device[kSpiceDeviceNameSize];
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        if (s->component && GetSpiceDeviceName(sheet, s, qualifier, device) &&
            LowerSpiceName(device) == wanted)
            return s;
    return nullptr;
}

bool GraphSpiceCurrent(SheetRecord* sheet, SymbolRecord* symbol, int32_t pin, bool add) {
    // The pin is checked against the section's pin count here because the pin data lookup that
    // follows does not check it.
    if (!sheet || !symbol || !symbol->component || pin < 0 || pin >= CountSymbolPins(symbol))
        return false;
    const std::vector<std::string> names = PinDotAttributes(sheet, symbol, pin);
    char device[kSpiceDeviceNameSize];
    if (names.empty() || !GetSpiceDeviceName(sheet, symbol, nullptr, device)) return false;
    return GraphSpicePinCurrent(sheet->project, device, names[0].c_str(), add);
}

bool GraphSpiceNode(SheetRecord* sheet, SignalRecord** signal, bool add) {
    if (!sheet || !sheet->project || !signal) return false;
    char name[kSignalNameSize];
    GetSignalName(signal, sheet->stringBlock, name);
    // A signal without a name has nothing to look up in the signal map, so the request ends before
    // the mapping.
    if (!name[0]) return false;
    return GraphSpiceSignal(sheet->project, MapSpiceSignalName(sheet->project, InstanceId(sheet), name).c_str(), add);
}

// ---- Annotation ----

std::vector<TextRecord*> CollectSheetNodeLabels(SheetRecord* sheet, SignalRecord** signal) {
    std::vector<TextRecord*> labels;
    if (!sheet) return labels;
    for (void* item = LLFirst(sheet->textList); item; item = LLGetNext(sheet->textList, item)) {
        auto* text = static_cast<TextRecord*>(item);
        // A node-value label is a signal text with kLabelFlagHiddenPin set and a non-zero owner;
        // other signal texts keep their content. Everything that resets or fetches labels goes
        // through this filter.
        if (text->kind != kTextKindSignal || !(text->flags & kLabelFlagHiddenPin) || !text->owner)
            continue;
        if (signal && text->owner != SignalOwnerWord(signal)) continue;
        labels.push_back(text);
    }
    return labels;
}

// Items come in a fixed order: the symbol's own with pin -1, then those of pins 0, 1 and so on. A
// name on several pins gives one item per pin, since each item points to its own record.
VXChunkyBlock GetSpiceAnnotationAttributes(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return nullptr;
    std::vector<SpiceAnnotationAttribute> items;
    DotAttributes(sheet, symbol, &items);
    for (int32_t pin = 0; pin < CountSymbolPins(symbol); ++pin)
        PinDotAttributes(sheet, symbol, pin, &items);
    if (items.empty()) return nullptr;
    VXChunkyBlock block = VXCreateChunkyBlock(nullptr, sizeof(SpiceAnnotationAttribute), 8, 0);
    if (!block) return nullptr;
    for (const SpiceAnnotationAttribute& item : items) {
        // A partly filled block is not handed out; it is destroyed and the caller gets null, the
        // same result as for a symbol without such attributes.
        if (VXChunkyAdd(block, &item) < 0) {
            VXDestroyChunkyBlock(block);
            return nullptr;
        }
    }
    return block;
}

void UpdateSymbolSpiceAnnotation(SheetRecord* sheet, SymbolRecord* symbol,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
    if (!sheet || !symbol || values.empty()) return;
    // Pins are handled first because the names they carry decide below which values the symbol
    // gets.
    const std::vector<std::string> onPins = UpdatePinAnnotation(sheet, symbol, values);
    const std::vector<std::string> onSymbol = DotAttributes(sheet, symbol);
    for (const auto& [name, value] : values) {
        // A name that only pins carry stays off the symbol.
        if (std::find(onPins.begin(), onPins.end(), name) != onPins.end() &&
            std::find(onSymbol.begin(), onSymbol.end(), name) == onSymbol.end())
            continue;
        // Reached for names on the symbol, on both symbol and pins, or on neither. If only a pin
        // has ".i" and the values are ".i" and ".p", ".i" is skipped here and ".p" is set on the
        // symbol.
        SetSymbolAttribute(symbol, sheet->stringBlock, name.c_str(),
                           value.empty() ? kAttributeEmptyValue : value.c_str(), nullptr);
    }
    // Runs once after all values are in place, so the rebuilt texts do not show a mix of old and
    // new ones.
    RebuildMacroizedText(sheet, symbol, nullptr);
}

void ResetSymbolSpiceAnnotation(SheetRecord* sheet, SymbolRecord* symbol) {
    std::vector<std::pair<std::string, std::string>> values;
    if (!sheet || !symbol) return;
    // A symbol without dot names leaves the list empty, and UpdateSymbolSpiceAnnotation then
    // returns without rebuilding its texts.
    for (std::string& name : AllDotNames(sheet, symbol))
        values.emplace_back(std::move(name), kSpiceUnknownValue);
    UpdateSymbolSpiceAnnotation(sheet, symbol, values);
}

void ResetSheetSpiceAnnotation(SheetRecord* sheet) {
    if (!sheet) return;
    for (TextRecord* label : CollectSheetNodeLabels(sheet, nullptr))
        ChangeSheetText(sheet, label, kSpiceUnknownValue, nullptr);
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        ResetSymbolSpiceAnnotation(sheet, s);
}

void Retrieve1SheetNodeValue(SheetRecord* sheet, SignalRecord** signal) {
    if (!sheet || !signal) return;
    FetchLabelValues(sheet, CollectSheetNodeLabels(sheet, signal), "Retrieving node value...");
}

bool RetrieveSheetNodeValues(SheetRecord* sheet) {
    if (!sheet) return true;
    return FetchLabelValues(sheet, CollectSheetNodeLabels(sheet, nullptr),
                            "Updating node values...");
}

void RetrieveSheetDeviceParameters(SheetRecord* sheet) {
    if (!sheet) return;
    std::vector<SpiceDeviceParameters> request;
    // Runs parallel to request: both are appended together, so index i in one is the symbol of
    // entry i in the other. Adding to one alone would write values to the wrong symbols.
    std::vector<SymbolRecord*> symbols;
    char device[kSpiceDeviceNameSize];
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        const std::vector<std::string> names = AllDotNames(sheet, s);
        if (names.empty() || !GetSpiceDeviceName(sheet, s, nullptr, device)) continue;
        SpiceDeviceParameters entry{device, {}};
        // The dot is a marker on the sheet and is not sent: ".gm" is asked for as "gm", and the
        // reply's "gm" becomes ".gm" again before it is stored.
        for (const std::string& name : names) entry.values.emplace_back(name.substr(1), "");
        request.push_back(std::move(entry));
        symbols.push_back(s);
    }
    std::vector<SpiceDeviceParameters> reply;
    std::string error;
    // When there is nothing to ask or the request fails, the attributes keep what they show, which
    // is "?" after the reset in RetrieveSheetSpiceAnnotation.
    if (request.empty() || !RetrieveSpiceDeviceParameters(sheet->project, request, &reply, &error))
        return;
    bool changed = false;
    for (const SpiceDeviceParameters& group : reply) {
        // Replies are matched by name without regard to case, not by position. The loop does not
        // stop at the first match, so symbols sharing a device name all receive the values.
        for (size_t i = 0; i < request.size(); ++i) {
            if (LowerSpiceName(request[i].device) != LowerSpiceName(group.device)) continue;
            std::vector<std::pair<std::string, std::string>> values;
            for (const auto& [name, value] : group.values) values.emplace_back("." + name, value);
            UpdateSymbolSpiceAnnotation(sheet, symbols[i], values);
            changed = true;
        }
    }
    if (changed) SetSheetModifiedStatus(sheet, kSpiceAnnotationModified);
    if (gSheetHooks.redraw) gSheetHooks.redraw(sheet);
}

void RetrieveSheetSpiceAnnotation(SheetRecord* sheet) {
    if (!sheet) return;
    // Must be read before the reset, because the fetches below mark the sheet as modified and the
    // earlier state could not be told afterwards.
    const uint8_t wasModified = sheet->modifiedFlags & kSheetModifiedContent;
    ResetSheetSpiceAnnotation(sheet);
    ProjectRecord* project = sheet->project;
    const uint32_t root = project ? project->netlistRoot : 0;
    const SheetInstance* instance = sheet->hierarchyContext;
    // A root of 0 means the analysis is not limited to a subtree, so the sheet is covered even
    // without an instance. Otherwise the sheet's instance must be the root or lie below it.
    const bool covered = root == 0 || (instance && (instance->id == root ||
                                                    IsDescendantInstance(project, instance, root)));
    // The order matters: device parameters are requested only after the node values came through,
    // so a user who cancels is not made to wait for a second retrieval.
    if (GetCurrentSpiceAnalysis(project) && covered && RetrieveSheetNodeValues(sheet))
        RetrieveSheetDeviceParameters(sheet);
    // Cleared even when nothing was fetched; a mark left set would make RefreshMarkedSpiceSheets
    // repeat the work on each call.
    sheet->modifiedFlags &= uint8_t(~kSheetModifiedSimulatorAnnotation);
    // New simulator values alone should not make the sheet count as edited, so the content bit is
    // dropped unless it was set on entry.
    if (!wasModified) sheet->modifiedFlags &= uint8_t(~kSheetModifiedContent);
    if (gSheetHooks.redraw) gSheetHooks.redraw(sheet);
}

void InvalidateProjectSpiceAnalysis(ProjectRecord* project, SpiceAnalysisRecord* analysis,
                                    bool now) {
    // A notice about an analysis that is no longer current is ignored, so it cannot reset sheets
    // showing another one's values.
    if (!project || !analysis || analysis != GetCurrentSpiceAnalysis(project)) return;
    std::vector<SheetRecord*> sheets;
    if (gSheetHooks.visibleSheets) sheets = gSheetHooks.visibleSheets(project);
    SheetRecord* front = gSheetHooks.frontSheet ? gSheetHooks.frontSheet() : nullptr;
    for (SheetRecord* sheet : sheets) {
        if (sheet->project != project) continue;
        // Only the front sheet can be refreshed here, and only with now set. The others just get
        // the mark, which puts off their retrievals until RefreshMarkedSpiceSheets runs.
        if (now && sheet == front) RetrieveSheetSpiceAnnotation(sheet);
        else sheet->modifiedFlags |= kSheetModifiedSimulatorAnnotation;
    }
}

// Goes through all open projects, not just the front one. RetrieveSheetSpiceAnnotation clears the
// mark, so a sheet is fetched once per marking.
void RefreshMarkedSpiceSheets() {
    if (!gSheetHooks.visibleSheets) return;
    for (ProjectRecord* project = gProjectList; project; project = project->next)
        for (SheetRecord* sheet : gSheetHooks.visibleSheets(project))
            if (sheet->modifiedFlags & kSheetModifiedSimulatorAnnotation)
                RetrieveSheetSpiceAnnotation(sheet);
}

}  // namespace plexa
