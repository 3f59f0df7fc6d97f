// A sheet's exports and the sheet symbols that follow them (see sheetports.h).
#include "files/sheetports.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/pathspec.h"
#include "files/project.h"
#include "files/sheet_services.h"
#include "files/sheetfile.h"
#include "files/sheetspec.h"
#include "foundation/da.h"
#include "foundation/ll.h"
#include "model/components.h"
#include "model/pindata.h"
#include "model/portnames.h"
#include "model/sheet.h"
#include "model/sheetsymbols.h"
#include "model/signals.h"
#include "model/symbols.h"

namespace plexa {

namespace {

// Copied whole by SetSheetPortServices. Any pointer in it may be null, so each use below tests it
// first and treats a missing service as one that did nothing.
SheetPortServices gServices;

void Busy() {
    if (gServices.busy) gServices.busy();
}

// The entry's name stays unset here: AddExportTableEntry puts the text into the table's strings
// and fills it in.
bool AddNamed(SheetExportsTable table, const char* name, uint32_t type, uint32_t serial, uint16_t pin, uint8_t kind) {
    SheetExportEntry entry{};
    entry.portType = type;
    entry.serial = serial;
    entry.pinIndex = pin;
    entry.kind = kind;
    return AddExportTableEntry(table, name, entry);
}

// The exports of one symbol; false when memory runs out.
bool AddSymbolExports(SheetRecord* sheet, SheetExportsTable table, SymbolRecord* symbol) {
    char name[kSymbolTextSize];
    // Tested before the plain port case, so a symbol with this flag yields its port name and
    // nothing else. The type bits keep their positions from the symbol's flags.
    if (symbol->flags & kSymbolFlagModulePort) {
        GetPortSymbolName(sheet, symbol, nullptr, name, sizeof name);
        // A symbol with nothing to export counts as success; false would make the caller throw the
        // whole table away.
        if (!*name) return true;
        return AddNamed(table, name, symbol->flags & kSymbolFlagPortType, symbol->serial, 0,
                        (symbol->flags & kSymbolFlagBussPort) ? kExportBussPort : 0);
    }
    // Requires the port bit set and the sheet bit clear. A symbol with both bits goes on to the
    // hidden-pin part below.
    if ((symbol->flags & (kSymbolFlagPort | kSymbolFlagSheet)) == kSymbolFlagPort) {
        if (sheet->stored.scopeA != 1) return true;
        SignalHandle signal = GetConnectedSignal(sheet->signalList, symbol, 0, nullptr, nullptr);
        if (!signal) return true;
        GetSignalName(signal, sheet->stringBlock, name, sizeof name);
        return !*name || AddNamed(table, name, 0, symbol->serial, 0, kExportGlobalSignal);
    }
    if (!symbol->component || sheet->stored.scopeB != 1) return true;
    const int32_t pinSet = GetSymbolsPinSet(symbol);
    const int32_t count = CountCompSymbolPins(symbol->component, pinSet, kCompHiddenPins);
    for (int32_t pin = 0; pin < count; ++pin) {
        // Preset to the no-data value, so a pin whose id is not filled in is skipped.
        uint32_t id = kCompNoPinData;
        GetCompHiddenPinInfo(symbol->component, sheet->stringBlock, pinSet, pin, nullptr, &id);
        Handle record = id == kCompNoPinData ? nullptr : GetIndexedPinData(sheet->pinDataTable, int32_t(id));
        if (!record) continue;
        GetHiddenPinSignalName(record, sheet->stringBlock, true, name);
        // The pin index keeps apart several exports of one symbol: hidden pins 0 and 1 of serial
        // 12 get the link ids "12,0" and "12,1".
        if (*name && !AddNamed(table, name, 0, symbol->serial, uint16_t(pin), kExportHiddenPinSignal)) return false;
    }
    return true;
}

// Works on a copy that the caller writes back. Example: a hidden pin at 5,2 meets a port at 9,0
// and becomes 9,0 despite the higher serial; a further port at 7,0 then makes it 7,0.
void MergeExport(SheetExportEntry* old, const SheetExportEntry& add) {
    old->portType |= add.portType;
    const bool oldHidden = old->kind & kExportHiddenPinSignal;
    const bool newHidden = add.kind & kExportHiddenPinSignal;
    // The type bits have already been or-ed in above, so they survive this return.
    if (newHidden && !oldHidden) return;
    if (oldHidden && !newHidden) {
        old->serial = add.serial;
        old->pinIndex = add.pinIndex;
        old->kind = uint8_t((old->kind & ~kExportHiddenPinSignal) | add.kind);
        return;
    }
    old->kind |= add.kind;
    // Taking the lowest serial makes the result independent of the symbols' order in the list: 12
    // then 4 and 4 then 12 both end at 4.
    if (add.serial < old->serial) {
        old->serial = add.serial;
        old->pinIndex = add.pinIndex;
    } else if (add.serial == old->serial && add.pinIndex < old->pinIndex) {
        old->pinIndex = add.pinIndex;
    }
}

bool SameNameIgnoringCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

void SetSheetPortServices(const SheetPortServices& services) { gServices = services; }
const SheetPortServices& GetSheetPortServices() { return gServices; }

// ---- The exports table ----

bool AddExportTableEntry(SheetExportsTable table, const char* name, const SheetExportEntry& entry) {
    // Nothing to add is not a failure, so false keeps its one meaning.
    if (!table || !name || !*name) return true;
    StringBlock strings = GetSheetExportsStrings(table);
    SheetExportEntry key = entry;
    key.pad = 0;
    // The key refers to its name through the table's own string block, so the text must be there
    // before the search as well as before the add.
    key.name = OverlayStringBlock(strings, name, -1, nullptr);
    if (!key.name) return false;
    const int32_t found = DASearch(table, -1, &key, 0);
    // The result is an index only when the not-found bit is clear, so the bit must be tested
    // before the value is used.
    if (!(uint32_t(found) & kDANotFound)) {
        SheetExportEntry old{};
        DAGet(table, found, &old);
        // The merge leaves the stored name alone, so the first spelling stays and the entry keeps
        // its place in the order.
        MergeExport(&old, entry);
        DAPut(table, found, &old);
        return true;
    }
    return DAAdd(table, &key) >= 0;
}

// All or nothing: a table that could not be completed is destroyed here, and a finished one is the
// caller's to destroy.
SheetExportsTable BuildSheetExportsTable(SheetRecord* sheet) {
    if (!sheet) return nullptr;
    SheetExportsTable table = CreateSheetExportsTable();
    if (!table) return nullptr;
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol; symbol = symbol->next) {
        if (!AddSymbolExports(sheet, table, symbol)) {
            DestroySheetExportsTable(table);
            return nullptr;
        }
    }
    return table;
}

void GetSheetExportName(SheetExportsTable table, const SheetExportEntry* entry, int32_t index, char* name,
                        int32_t size) {
    // The name is read from this table's strings, so the entry must come from the same table; the
    // index is then ignored.
    if (entry) ExtractStringSpec(entry->name, GetSheetExportsStrings(table), name, size);
    else GetSheetExportEntry(table, index, nullptr, name, size);
}

int32_t FindSheetExportByName(SheetExportsTable table, const char* name) {
    char entryName[kStringSpecBufferSize];
    SheetExportEntry entry{};
    for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, entryName, sizeof entryName); ++i)
        if (SameNameIgnoringCase(entryName, name ? name : "")) return i;
    return -1;
}

// ---- Port link ids ----

void MakePortLinkIdString(char* text, uint32_t serial, uint16_t pinIndex) {
    // Serial 12 with pin 3 gives "12,3". The longest text, "-2147483648,65535", takes 18 bytes
    // with its terminator and so fits.
    std::snprintf(text, kPortLinkIdSize, "%d,%d", int32_t(serial), int32_t(pinIndex));
}

// Each entry's id is formatted and compared as text, so only the exact form matches: "012,3" does
// not find "12,3".
int32_t FindSheetExportByLinkId(SheetExportsTable table, const char* id) {
    if (!id || !*id) return -1;
    SheetExportEntry entry{};
    char text[kPortLinkIdSize];
    for (int32_t i = 0; GetSheetExportEntry(table, i, &entry, nullptr, 0); ++i) {
        MakePortLinkIdString(text, entry.serial, entry.pinIndex);
        if (std::strcmp(text, id) == 0) return i;
    }
    return -1;
}

// ---- Sheet symbol ports and their child ----

OSStatus SynchSheetSymbolPorts(Handle ports, StringBlock block, const FileSpec* child) {
    if (!SheetSymbolPortsHeadOf(ports) || !child) return status::kParamErr;
    SheetExportsTable table = nullptr;
    const SheetServices& services = GetSheetServices();
    // An open child is read from memory, so exports changed since its last save count too.
    if (SheetRecord* open = services.getLoadedSheet ? services.getLoadedSheet(child->name, nullptr) : nullptr) {
        if (!(table = BuildSheetExportsTable(open))) return status::kOutOfMemory;
    } else if (OSStatus st = LoadSheetExportsTable(child, &table)) {
        return st;
    }
    // Every port is marked for removal, exports unmark the ports they match, and what is still
    // marked goes at the end. With ports A, B, C and exports b, D: B is kept and updated, D is
    // appended, A and C are deleted.
    for (int32_t i = 0; i < CountSubSheetPorts(ports); ++i) SheetSymbolPortAt(ports, i)->flags |= kSheetPortRemove;
    OSStatus result = status::kNoErr;
    SheetExportEntry entry{};
    char name[kStringSpecBufferSize], portName[kStringSpecBufferSize];
    // The table may still be null after a successful load; then no port is unmarked and all of
    // them go.
    for (int32_t e = 0; table && GetSheetExportEntry(table, e, &entry, name, sizeof name); ++e) {
        const uint16_t buss = (entry.kind & kExportBussPort) ? kSheetPortBuss : 0;
        const uint16_t type = uint16_t(entry.portType & kSheetPortTypeMask);
        int32_t port = -1;
        for (int32_t i = 0; i < CountSubSheetPorts(ports) && port < 0; ++i) {
            GetSubSheetPortName(ports, i, block, portName, sizeof portName);
            if (SameNameIgnoringCase(portName, name)) port = i;
        }
        if (port >= 0) {
            SheetSymbolPort* target = SheetSymbolPortAt(ports, port);
            // Only the mark, buss and type bits are replaced; the port's other flags and its own
            // spelling of the name stay.
            target->flags = uint16_t((target->flags & ~(kSheetPortRemove | kSheetPortBuss | kSheetPortTypeMask)) | buss | type);
        } else if (AppendSubSheetPort(ports, block, name, uint16_t(buss | type | kSheetPortShowName), kSheetPortNewSlot) < 0) {
            result = status::kOutOfMemory;
            break;
        }
    }
    // Runs backwards because a deletion shifts later ports down: only ports already visited move.
    for (int32_t i = CountSubSheetPorts(ports) - 1; i >= 0; --i)
        if (SheetSymbolPortAt(ports, i)->flags & kSheetPortRemove) {
            // After a failed append nothing is deleted, but the marks are cleared so that none
            // stays behind in the port data.
            if (result == status::kNoErr) DeleteSubSheetPort(ports, i);
            else SheetSymbolPortAt(ports, i)->flags &= uint16_t(~kSheetPortRemove);
        }
    DestroySheetExportsTable(table);
    return result;
}

bool FindSubSheetFile(ProjectRecord* project, SheetRecord* parent, const char* name, const DirectoryRef* hint,
                      FileSpec* spec) {
    if (!name || !*name || !spec) return false;
    // With a project, its search alone decides; the hint and the parent's folder are not tried.
    if (project) return FindProjectSheetFile(project, name, spec);
    DirectoryRef application{};
    const bool haveApplication = GetApplicationFolder(&application);
    // The array order is the precedence: the first folder with a valid sheet file of that name
    // wins.
    const DirectoryRef* places[3] = {hint, parent ? &parent->fileSpec.directory : nullptr,
                                     haveApplication ? &application : nullptr};
    for (const DirectoryRef* folder : places) {
        if (!folder || IsDirectoryInvalid(folder)) continue;
        FileSpec candidate{};
        candidate.directory = *folder;
        SetFileSpecName(&candidate, name);
        // The caller's spec is written only once a candidate has passed, so a failed folder search
        // leaves it as it was.
        if (IsSheetFile(&candidate) == status::kNoErr) {
            *spec = candidate;
            return true;
        }
    }
    return false;
}

SheetNode* GetSheetNodeFromSymbol(SheetRecord* sheet, const SymbolRecord* symbol) {
    if (!sheet || !symbol || !sheet->project || !sheet->hierarchyContext || !sheet->project->hierarchy) return nullptr;
    const SheetTree* tree = sheet->project->hierarchy;
    for (SheetNode* node = NextSheetNode(tree, nullptr); node; node = NextSheetNode(tree, node)) {
        const bool isContext = node->instance ? node->instance == sheet->hierarchyContext
                                              : false;
        if (!isContext) continue;
        for (SheetNode* child = node->firstChild; child; child = child->next)
            if (child->serial == symbol->serial) return child;
        // Only direct children of the sheet's own instance node count. The search stops here,
        // since an equal serial under another node would belong to a different symbol.
        return nullptr;
    }
    return nullptr;
}

SheetRecord* EnterSubSheet(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return nullptr;
    Busy();
    if (sheet->project && sheet->hierarchyContext) {
        // The first attempt uses the tree as it stands, the second follows a rebuild. Without a
        // rebuild service a second attempt would change nothing, so the loop ends.
        for (int32_t attempt = 0; attempt < 2; ++attempt) {
            if (attempt) {
                if (!gServices.updateProjectHierarchy) break;
                gServices.updateProjectHierarchy(sheet->project, kEnterSubSheetRebuildMode);
            }
            // Looked up afresh on each attempt, because a node found before the rebuild may no
            // longer be in the tree.
            SheetNode* node = GetSheetNodeFromSymbol(sheet, symbol);
            SheetRecord* opened = node && gServices.openSheetContext ? gServices.openSheetContext(sheet->project, node)
                                                                     : nullptr;
            if (opened) return opened;
        }
        // A sheet in a project context does not fall back to opening the child as a lone file.
        return nullptr;
    }
    char name[kSymbolTextSize];
    GetSymbolSheetName(symbol, sheet->stringBlock, name);
    FileSpec spec{};
    // The project is passed as null even if the sheet has one, so a sheet without a hierarchy
    // context is searched for in its own folder and then the application's.
    if (!FindSubSheetFile(nullptr, sheet, name, nullptr, &spec) || !gServices.openSheetFile) return nullptr;
    return gServices.openSheetFile(&spec, kEnterSubSheetOpenOptions);
}

}  // namespace plexa
