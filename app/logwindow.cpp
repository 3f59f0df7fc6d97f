// Message log windows (see logwindow.h).
#include "app/logwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "app/shell.h"
#include "files/hierarchy.h"
#include "files/instances.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "foundation/filespec.h"
#include "foundation/ll.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/render.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textframes.h"
#include "sheeteditor/search.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/spicewindows.h"
#include "sheeteditor/symbolupdate.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

constexpr int32_t kLogStyle = 4;
constexpr int16_t kLogHeight = 200;
constexpr int32_t kWarningIcon = 2101, kErrorIcon = 2100, kMessageIcon = 2102;
constexpr uint32_t kWindowFlags = kVXFlagResizable | kVXFlagClosable | kVXFlagVerticalScroller;
constexpr uint16_t kCmdOpenSelection = 211;

int32_t TextWidth(const char* text) {
    return int32_t(VXMeasureTextBytes(text, int32_t(std::strlen(text)), kEncodingUTF8, false));
}

// The three prefixes are all nine characters long. Any severity other than warning or error reads
// as a message.
const char* Prefix(uint32_t severity) {
    return severity == kLogWarning ? "WARNING: " : severity == kLogError ? "ERROR  : " : "MESSAGE: ";
}

// The buffer must hold kLogLineSize bytes; longer text is cut and still ends with a null.
void Copy(char* out, const std::string& text) { std::snprintf(out, kLogLineSize, "%s", text.c_str()); }

// Starts from the top parent, so a child window of the log also leads to its record. The window's
// type is checked before refCon is cast, because other kinds of window keep other records there.
LogWindowRecord* LogOfWindow(VXWindowRecordTag* window) {
    VXWindowRecordTag* top = window ? VXGetTopParent(window) : nullptr;
    return top && top->typeID == kMessageLogKind ? static_cast<LogWindowRecord*>(top->refCon) : nullptr;
}

// Gives the address of the owner's own pointer to its log, so that the destroy event can clear it.
// The owner is untyped, and ownerKind decides which record it is cast to.
LogWindowRecord** OwnerSlot(LogWindowRecord* log) {
    if (!log || !log->owner) return nullptr;
    if (log->ownerKind == kProjectKind) return &static_cast<ProjectRecord*>(log->owner)->log;
    return &static_cast<SheetRecord*>(log->owner)->logWindow;
}

// ---- Drawing ----

void DrawLogRow(VXWindowRecordTag* window, VXListViewHookRecord* record) {
    LogWindowRecord* log = LogOfWindow(window);
    if (!log || !record->item) return;
    LogEntry entry;
    // The row holds the raw bytes of a LogEntry. This copy shares the row's attribute list and
    // must not free it.
    std::memcpy(&entry, record->item, sizeof entry);
    const Rect& row = record->rect;
    StdDrawHiliteEditListViewItem(window, record);
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    const int32_t icon = entry.severity == kLogWarning ? kWarningIcon : entry.severity == kLogError ? kErrorIcon : kMessageIcon;
    // The icon is 16 by 16 and ends 19 from the row's left edge, so the text at 25 stays clear of
    // it.
    const Rect iconRect = {int16_t(row.top + 4), int16_t(row.left + 3), int16_t(row.top + 20), int16_t(row.left + 19)};
    VXDrawIcon(icon, &iconRect, 0);
    std::string first, second;
    GetLogEntryLines(log, &entry, &first, &second);
    StyleMetrics metrics{};
    GetStyleMetrics(nullptr, &metrics);
    const int16_t line = int16_t(metrics.ascent + metrics.descent + metrics.leading);
    VXMoveTo(int16_t(row.left + 25), int16_t(row.top + metrics.ascent + 3));
    VXDrawTextWithEncoding(first.data(), int32_t(first.size()), kEncodingUTF8);
    if (!second.empty()) {
        // The second line sits one line height lower; CreateLogWindow makes the rows tall enough
        // for two lines.
        VXMoveTo(int16_t(row.left + 25), int16_t(row.top + metrics.ascent + 3 + line));
        VXDrawTextWithEncoding(second.data(), int32_t(second.size()), kEncodingUTF8);
    }
}

int32_t LogListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    switch (message) {
    case kVXListDrawItem: DrawLogRow(window, record); return 0;
    case kVXListItemDeleted:
        if (record->item) {
            LogEntry entry;
            std::memcpy(&entry, record->item, sizeof entry);
            // The row owns its attribute list from AppendLog on, and this is where it is freed. It
            // depends on the list view being installed with kVXListReportDeletions.
            delete entry.attributes;
        }
        return 0;
    default: return 0;
    }
}

// ---- Links ----

ProjectRecord* LogProject(LogWindowRecord* log) {
    // Null means a sheet's log. The answer also tells what an entry's link points to: a SheetSpec
    // in a project's log, the SheetRecord itself in a sheet's log.
    return log->ownerKind == kProjectKind ? static_cast<ProjectRecord*>(log->owner) : nullptr;
}

// Relies on the link kinds that point into a sheet being numbered in one run from sheet to frame.
// A new kind outside that run would have its link dropped by SetupLogEntry.
bool LinksIntoSheet(uint32_t kind) { return kind >= kLogLinkSheet && kind <= kLogLinkFrame; }

// Whether the row's link points into the sheet (and to the symbol, for kind 2).
bool LinksTo(LogWindowRecord* log, const LogEntry& entry, uint32_t kind, SheetRecord* sheet, uint32_t serial) {
    if (!LinksIntoSheet(entry.linkKind)) return false;
    // A project's rows store the sheet's spec, so the sheet is turned into its spec before
    // comparing. In a sheet's log the owner alone decides.
    if (ProjectRecord* project = LogProject(log)) {
        if (entry.link != GetSheetSpecFromSheet(sheet, project)) return false;
    } else if (log->owner != sheet) {
        return false;
    }
    // Asking for kind sheet matches every row that links into the sheet, whatever it points at
    // there. Otherwise only a symbol row with the same serial matches: serial 12 leaves the row of
    // serial 13 alone.
    return kind == kLogLinkSheet || (entry.linkKind == kLogLinkSymbol && entry.serial == serial);
}

// ---- The hierarchy's messages ----

void HierarchyText(LogWindowRecord* log, const LogEntry* entry, char* first, char* second) {
    // The lines are not stored but put together from the attributes whenever they are asked for,
    // as when the row is drawn.
    Copy(first, Prefix(entry->severity) + GetLogEntryAttribute(log, entry, "text"));
    Copy(second, GetLogEntryAttribute(log, entry, "detail"));
}

void LogHierarchy(ProjectRecord* project, const HierarchyLogEntry& h) {
    // An existing log is taken straight from the project, because CreateLogWindow would empty it
    // and lose the messages already gathered.
    LogWindowRecord* log = project->log ? project->log : CreateLogWindow(project, nullptr, false);
    if (!log) return;
    LogEntry entry;
    // The link is as narrow as the message allows: a nonzero serial gives a symbol, else a sheet
    // if there is one, else no link.
    const uint32_t link = h.serial ? kLogLinkSymbol : h.sheet ? kLogLinkSheet : kLogLinkNone;
    SetupLogEntry(&entry, kLogWarning, uint32_t(h.code), HierarchyText, link, h.sheet,
                  h.instance ? h.instance->id : kLogNoInstance, h.serial, 0);
    // A message without its own text gets the standard sentence for its code, which is empty for
    // an unknown code.
    SetLogEntryAttribute(log, &entry, "text", h.text ? h.text : CalcDefaultLogMessages(uint32_t(h.code)));
    SetLogEntryAttribute(log, &entry, "detail", h.detail ? h.detail : "");
    AppendLog(log, &entry);
    VXShowWindow(log->window);
    // A check that found its first problem brings the log forward, even when it stood behind the
    // project's window from an earlier check.
    if (CountLogEntries(log) == 1) VXSelectWindow(log->window);
}

// ---- The symbol update's messages ----

void SymbolUpdateText(LogWindowRecord* log, const LogEntry* entry, char* first, char* second) {
    // Rebuilds the update's record from the row, the reverse of AppendSymbolUpdateEntry. Only the
    // code is kept for success or failure, with 0 meaning success, and an attribute that was never
    // set comes back as an empty string.
    ReplaceSymbolLogEntry r{};
    r.code = int32_t(entry->code);
    r.error = entry->code != 0;
    r.serial = entry->serial;
    r.fileSymbol = GetLogEntryAttribute(log, entry, "fileSymbol") == "1";
    std::snprintf(r.sheetName, sizeof r.sheetName, "%s", GetLogEntryAttribute(log, entry, "sheetName").c_str());
    std::snprintf(r.symName, sizeof r.symName, "%s", GetLogEntryAttribute(log, entry, "symName").c_str());
    std::snprintf(r.libName, sizeof r.libName, "%s", GetLogEntryAttribute(log, entry, "libName").c_str());
    char one[kLogLineSize], two[kLogLineSize];
    CalcReplaceSymbolLogMessages(r, one, two, kLogLineSize);
    Copy(first, std::string(Prefix(entry->severity)) + one);
    Copy(second, two);
}

LogWindowRecord* GetSymbolUpdateLog(ProjectRecord* project, SheetRecord* sheet, bool create) {
    // The project's log goes before the sheet's. An existing log is returned with its rows, and a
    // new one is made, hidden, only when create is set.
    LogWindowRecord* log = project ? project->log : sheet ? sheet->logWindow : nullptr;
    if (!log && create) log = CreateLogWindow(project, sheet, false);
    return log;
}

void AppendSymbolUpdateEntry(LogWindowRecord* log, const ReplaceSymbolLogEntry& r) {
    if (!log) return;
    LogEntry entry;
    SheetRecord* sheet = nullptr;
    void* link = nullptr;
    // The update names its sheet by text only, so in a project's log the spec is looked up by
    // name, ignoring case. If no spec has that name, link stays null and the row is written
    // without a link.
    if (ProjectRecord* project = LogProject(log)) {
        char name[kFileSpecNameCapacity];
        std::snprintf(name, sizeof name, "%s", r.sheetName);
        sheet = nullptr;
        for (SheetSpec* spec = static_cast<SheetSpec*>(LLFirst(project->sheetSpecs)); spec;
             spec = static_cast<SheetSpec*>(LLGetNext(project->sheetSpecs, spec))) {
            char specName[kFileSpecNameCapacity];
            GetSheetSpecName(project, spec, specName, sizeof specName);
            if (strcasecmp(specName, name) == 0) link = spec;
        }
    } else {
        sheet = static_cast<SheetRecord*>(log->owner);
        link = sheet;
    }
    SetupLogEntry(&entry, r.error ? kLogError : kLogMessage, uint32_t(r.code), SymbolUpdateText,
                  link ? kLogLinkSymbol : kLogLinkNone, link, kLogNoInstance, r.serial, 0);
    SetLogEntryAttribute(log, &entry, "sheetName", r.sheetName);
    SetLogEntryAttribute(log, &entry, "symName", r.symName);
    // The library's name is kept only for the missing file message; for other codes
    // SymbolUpdateText hands on an empty name.
    if (r.code == kLogSymbolFileMissing) SetLogEntryAttribute(log, &entry, "libName", r.libName);
    if (r.fileSymbol) SetLogEntryAttribute(log, &entry, "fileSymbol", "1");
    AppendLog(log, &entry);
}

// ---- Change All's report ----

uint32_t PackPoint(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }
// Undoes PackPoint, which puts v in the upper 16 bits and h in the lower. The casts keep the sign:
// v -2 and h 10 pack to 0xFFFE000A and come back as -2 and 10.
Point UnpackPoint(uint32_t value) { return Point{int16_t(value >> 16), int16_t(value & 0xFFFF)}; }

// The row's report as the search wrote it, from the row's code, value and attributes.
void ChangeAllText(LogWindowRecord* log, const LogEntry* entry, char* first, char* second) {
    ChangeDataLogEntry change;
    const std::string row = GetLogEntryAttribute(log, entry, "row");
    // Any word other than "changed" or "summary", a missing one included, reads as a failed row.
    change.row = row == "changed" ? ChangeLogRow::kChanged : row == "summary" ? ChangeLogRow::kSummary : ChangeLogRow::kFailed;
    change.code = OSStatus(entry->code);
    change.kind = uint16_t(std::atoi(GetLogEntryAttribute(log, entry, "kind").c_str()));
    change.sheetName = GetLogEntryAttribute(log, entry, "sheetName");
    change.newData = GetLogEntryAttribute(log, entry, "newData");
    change.refDes = GetLogEntryAttribute(log, entry, "refDes");
    // A row carries its name under refDes or under symName, so an empty refDes means the symbol's
    // name is used in its place.
    if (change.refDes.empty()) change.refDes = GetLogEntryAttribute(log, entry, "symName");
    std::string one, two;
    CalcChangeDataLogMessages(change, &one, &two);
    Copy(first, Prefix(entry->severity) + one);
    Copy(second, two);
}

LogWindowRecord* ChangeAllLog(ProjectRecord* project, SheetRecord* sheet) {
    // Only looks the log up and may return null; AppendChangeAllEntry makes the window when the
    // first row needs it.
    return project ? project->log : sheet ? sheet->logWindow : nullptr;
}

// A row of Change All: linked to the item changed, or to the symbol that could not be changed.
void AppendChangeAllEntry(ProjectRecord* project, SheetRecord* sheet, const ChangeDataLogEntry& change) {
    LogWindowRecord* log = ChangeAllLog(project, sheet);
    if (!log) log = CreateLogWindow(project, sheet, false);
    if (!log) return;
    uint32_t link = kLogLinkNone, value = 0;
    // A summary speaks for the whole search and gets no link. For the other rows the search kind
    // picks the link, and whatever is neither symbol nor signal counts as a text frame.
    if (change.row != ChangeLogRow::kSummary && change.sheet)
        link = change.kind == kSearchSymbols ? kLogLinkSymbol : change.kind == kSearchSignals ? kLogLinkSignal : kLogLinkFrame;
    // A frame is remembered by its packed position, which ShowLinkedItem compares later to find it
    // again.
    if (link == kLogLinkFrame) value = PackPoint(change.position);
    // The link data must suit the log's owner: the sheet's spec for a project, the sheet itself
    // otherwise. Without it the row is kept but has no link.
    void* linkData = project ? static_cast<void*>(GetSheetSpecFromSheet(change.sheet, project)) : change.sheet;
    if (!linkData) link = kLogLinkNone;
    const uint32_t severity = change.row == ChangeLogRow::kFailed ? kLogError : kLogMessage;
    LogEntry entry;
    SetupLogEntry(&entry, severity, uint32_t(change.code), ChangeAllText, link, linkData,
                  project && change.instance ? change.instance->id : kLogNoInstance, change.serial, value);
    SetLogEntryAttribute(log, &entry, "row", change.row == ChangeLogRow::kChanged   ? "changed"
                                             : change.row == ChangeLogRow::kSummary ? "summary"
                                                                                    : "failed");
    SetLogEntryAttribute(log, &entry, "kind", std::to_string(change.kind).c_str());
    SetLogEntryAttribute(log, &entry, "newData", change.newData.c_str());
    if (change.row != ChangeLogRow::kSummary) {
        SetLogEntryAttribute(log, &entry, "sheetName", change.sheetName.c_str());
        // The attribute's name records which sort of name this is, and ChangeAllText accepts
        // either.
        SetLogEntryAttribute(log, &entry, change.bySymbolName ? "symName" : "refDes", change.refDes.c_str());
    }
    AppendLog(log, &entry);
}

bool ShowChangeAllLog(ProjectRecord* project, SheetRecord* sheet) {
    // Does not create a log: false means that there was none to show.
    LogWindowRecord* log = ChangeAllLog(project, sheet);
    if (!log) return false;
    VXShowWindow(log->window);
    VXSelectWindow(log->window);
    return true;
}

// Shows the signal or text frame that the row links to in the sheet; false when it is gone.
bool ShowLinkedItem(SheetRecord* sheet, LogWindowRecord* log, const LogEntry& entry) {
    // Signals are found again by the name stored in the row, not by handle, so one that was
    // renamed since counts as gone.
    if (entry.linkKind == kLogLinkSignal) {
        const std::string name = GetLogEntryAttribute(log, &entry, "refDes");
        for (void* s = LLFirst(sheet->signalList); s; s = LLGetNext(sheet->signalList, s)) {
            auto signal = static_cast<SignalHandle>(s);
            char shown[kSignalNameSize] = {};
            GetSignalName(signal, sheet->stringBlock, shown);
            if (name == shown) {
                ShowFoundSignal(CurrentSearch(), sheet, signal, nullptr);
                return true;
            }
        }
        return false;
    }
    // Frames are matched by exact position, and the first one in list order wins. A frame moved
    // since the row was written is not found.
    const Point at = UnpackPoint(entry.value);
    for (void* f = LLFirst(sheet->textFrameList); f; f = LLGetNext(sheet->textFrameList, f)) {
        auto frame = static_cast<TextFrameHandle>(f);
        if ((*frame)->position.v == at.v && (*frame)->position.h == at.h) {
            ShowFoundFrame(CurrentSearch(), sheet, frame);
            return true;
        }
    }
    return false;
}

// An empty log is destroyed rather than shown, so the caller must not use the pointer afterwards.
void ShowOrDestroy(LogWindowRecord* log) {
    if (!log) return;
    if (CountLogEntries(log) > 0) {
        VXShowWindow(log->window);
        VXSelectWindow(log->window);
    } else {
        DestroyLog(log);
    }
}

int32_t RemoveFromProjectLog(ProjectRecord* project, SheetSpec*, SheetRecord* sheet, void* data) {
    const auto* what = static_cast<const std::pair<uint32_t, uint32_t>*>(data);
    // Removing the last row destroys the log and clears the project's pointer, so the pointer is
    // read afresh for each project.
    if (project->log) RemoveLogEntriesToLink(project->log, what->first, sheet, what->second);
    return 0;
}

}  // namespace

const char* CalcDefaultLogMessages(uint32_t code) {
    switch (code) {
    case 0x20000032: return "Port is not referenced from parent sheet.";
    case 0x20000033: return "Port missing from child sheet.";
    case 0x20000034: return "Symbol's child sheet was not found.";
    case 0x20000037: return "Symbol is out-of-date with respect to its definition in the child sheet.";
    case 0x20000038: return "Symbol's definition was not found in its referenced child sheet.";
    case 0x20000039: return "Circular reference in the project hierarchy";
    case 0x2000003B: return "Sheet could not be read.";
    default: return "";
    }
}

// The project wins when both owners are given. An owner has at most one log: if it exists it is
// emptied and returned, so a caller that means to add rows must look at the owner's pointer first.
// Returns null without an owner or when the window cannot be made.
LogWindowRecord* CreateLogWindow(ProjectRecord* project, SheetRecord* sheet, bool show) {
    if (!project && !sheet) return nullptr;
    LogWindowRecord** slot = project ? &project->log : &sheet->logWindow;
    if (LogWindowRecord* log = *slot) {
        const int32_t rows = VXCountListViewItems(log->window);
        // Each deleted row is reported to LogListViewHook, which frees its attributes.
        if (rows > 0) VXDeleteListViewItemData(log->window, 0, rows);
        if (show) VXShowWindow(log->window);
        return log;
    }
    txStyle* style = GetTempDefaultStyle(kLogStyle);
    // The style has to be current before TextWidth is called below, since that measures without
    // naming a style.
    VXSetTextStyle(style);
    StyleMetrics metrics{};
    GetStyleMetrics(style, &metrics);
    // The width is that of sixty digits: at 7 a digit the window is 420 wide.
    const int16_t width = int16_t(6 * TextWidth("1234567890"));
    Rect largest{};
    VXCalcMaxWindowRect(kVXWindowDocument, 0, kWindowFlags, nullptr, &largest);
    // The window takes the lower left of the largest window rectangle: with a bottom of 800 it
    // runs from 600 to 800.
    const Rect content = {int16_t(largest.bottom - kLogHeight), largest.left, largest.bottom,
                          int16_t(largest.left + width)};
    // The record comes before the window because it is passed in as the window's refCon, where
    // LogOfWindow finds it. The window's destroy event frees it later; only a failed creation
    // frees it here.
    auto* log = new LogWindowRecord{nullptr, project ? static_cast<void*>(project) : sheet,
                                    project ? kProjectKind : kSheetKind, 0};
    VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, kWindowFlags, kMessageLogKind, 0, 0, &content,
                                               "", 0, log, LogWindowEventHandler);
    if (!window) {
        delete log;
        return nullptr;
    }
    log->window = window;
    const int16_t line = int16_t(metrics.ascent + metrics.descent + metrics.leading);
    // Two lines and a margin of 8 make a row: ascent 10, descent 3 and leading 1 give a line of 14
    // and a row of 36. The data size must match LogEntry, as each row holds a whole one.
    VXInstallListView(window, style, int16_t(2 * line + 8), int32_t(sizeof(LogEntry)),
                      kVXListMultiSelect | kVXListReportDeletions, LogListViewHook);
    *slot = log;
    UpdateLogWindowTitle(log);
    if (show) VXShowWindow(window);
    return log;
}

void UpdateLogWindowTitle(LogWindowRecord* log) {
    if (!log || !log->window) return;
    char name[kFileSpecNameCapacity] = "";
    // A project's log is named by its file. A sheet's log takes the title of the sheet's window
    // while it has one, else the name of the sheet's file.
    if (ProjectRecord* project = LogProject(log)) GetFileSpecName(&project->file.spec, name, sizeof name);
    else if (log->owner) {
        auto* sheet = static_cast<SheetRecord*>(log->owner);
        if (sheet->window) VXGetWindowTitle(sheet->window, name);
        else GetFileSpecName(&sheet->fileSpec, name, sizeof name);
    }
    VXSetWindowTitle(log->window, (std::string(name) + " Messages").c_str());
}

void SetupLogEntry(LogEntry* entry, uint32_t severity, uint32_t code, LogTextProc textProc, uint32_t linkKind,
                   void* linkData, uint32_t instanceId, uint32_t serial, uint32_t value) {
    // Overwrites whatever was there, so an entry that still owns attributes must not be passed in,
    // or they would leak. Attributes are set after this call.
    std::memset(static_cast<void*>(entry), 0, sizeof *entry);
    entry->severity = severity;
    entry->code = code;
    entry->textProc = textProc;
    entry->linkKind = linkKind;
    entry->instanceId = kLogNoInstance;
    // Link and instance are kept only for kinds that point into a sheet. For others the link stays
    // null and the instance is kLogNoInstance, whatever the caller passed.
    if (LinksIntoSheet(linkKind)) {
        entry->link = linkData;
        entry->instanceId = instanceId;
    }
    // The serial has meaning for symbol links only and stays 0 for the rest.
    if (linkKind == kLogLinkSymbol) entry->serial = serial;
    entry->value = value;
}

void SetLogEntryAttribute(LogWindowRecord* log, LogEntry* entry, const char* name, const char* value) {
    if (!log || !entry || !name) return;
    // The list is made on first use. It belongs to the entry until AppendLog takes it, so an entry
    // that was given attributes must go there to be freed.
    if (!entry->attributes) entry->attributes = new Attributes;
    for (auto& [key, v] : *entry->attributes)
        if (key == name) {
            // A second value under the same name replaces the first, so names stay unique. A null
            // value is stored as an empty string.
            v = value ? value : "";
            return;
        }
    entry->attributes->emplace_back(name, value ? value : "");
}

std::string GetLogEntryAttribute(LogWindowRecord* log, const LogEntry* entry, const char* name) {
    // A missing attribute and an empty one look the same to the caller.
    if (!log || !entry || !entry->attributes || !name) return "";
    for (const auto& [key, value] : *entry->attributes)
        if (key == name) return value;
    return "";
}

// Takes over the entry's attributes in every case: the new row gets them, or they are freed when
// there is no window to add to. Either way the entry is left without them, so one call per entry
// is the rule.
void AppendLog(LogWindowRecord* log, LogEntry* entry) {
    if (!log || !log->window || !entry) {
        if (entry) {
            delete entry->attributes;
            entry->attributes = nullptr;
        }
        return;
    }
    // The row takes the entry's bytes, the attribute pointer included. Two owners would free the
    // list twice, which is why the entry's own pointer is cleared next.
    VXInsertListViewItemData(log->window, -1, entry, 1);
    entry->attributes = nullptr;  // the row has it now
}

int32_t CountLogEntries(LogWindowRecord* log) { return log && log->window ? VXCountListViewItems(log->window) : 0; }

bool GetLogEntry(LogWindowRecord* log, int32_t row, LogEntry* entry) {
    // The copy handed out shares its attribute list with the row, so it is good only until that
    // row is deleted, and the caller must not free the list.
    if (!log || !log->window || row < 0 || row >= CountLogEntries(log)) return false;
    return VXGetListViewItemData(log->window, row, entry) > 0;
}

void GetLogEntryLines(LogWindowRecord* log, const LogEntry* entry, std::string* first, std::string* second) {
    char one[kLogLineSize] = "", two[kLogLineSize] = "";
    // The text procedure writes into two buffers of kLogLineSize bytes. An entry without one shows
    // the standard sentence for its code, and no second line.
    if (entry->textProc) {
        entry->textProc(log, entry, one, two);
    } else {
        std::snprintf(one, sizeof one, "%s%s", Prefix(entry->severity), CalcDefaultLogMessages(entry->code));
    }
    *first = one;
    *second = two;
}

// Only the window is destroyed here. Its destroy event then clears the owner's pointer and deletes
// the record, so log is dead when this returns. Null is allowed, and callers rely on that.
void DestroyLog(LogWindowRecord* log) {
    if (log && log->window) VXDestroyWindow(log->window);
}

void ShowSelectedLogLink(LogWindowRecord* log) {
    if (!log || !log->window) return;
    // Follows one link only, that of the first selected row that has one. With rows 2, 5 and 7
    // selected and no link in row 2, row 5 is opened and row 7 is left.
    for (int32_t row = VXGetListViewSelection(log->window, 0); row >= 0;
         row = VXGetListViewSelection(log->window, row + 1)) {
        LogEntry entry;
        if (!GetLogEntry(log, row, &entry) || entry.linkKind == kLogLinkNone || !entry.link) continue;
        SheetRecord* sheet = nullptr;
        ProjectRecord* project = LogProject(log);
        if (project) {
            auto* spec = static_cast<SheetSpec*>(entry.link);
            SheetNode* node = nullptr;
            // An instance id picks that very use of a sheet that may occur several times in the
            // project. Without an id the node is looked up by the sheet's spec.
            if (entry.instanceId != kLogNoInstance) {
                if (SheetInstance* instance = GetInstanceWithId(project, entry.instanceId))
                    node = GetSheetNodeWithInstance(project, instance);
            } else {
                node = GetSheetNodeUsingSheetSpec(project, spec);
            }
            if (node) sheet = OpenSheetContext(project, node, false);
            // When no node is found or its sheet does not open, the file is looked up by the
            // spec's name and opened by itself.
            if (!sheet) {
                char name[kFileSpecNameCapacity];
                GetSheetSpecName(project, spec, name, sizeof name);
                FileSpec file;
                if (FindProjectSheetFile(project, name, &file)) {
                    sheet = OpenSchematicSheet(&file, 5);
                    if (sheet) (void)SetSheetContext(sheet, nullptr, nullptr, false);  // shown without a context
                }
            }
        } else {
            sheet = static_cast<SheetRecord*>(log->owner);
            if (sheet && sheet->window) VXSelectWindow(sheet->window);
        }
        // The symbol is looked up by serial at this moment. If it is gone, the sheet is still
        // shown and nothing is selected in it.
        if (sheet && entry.linkKind == kLogLinkSymbol)
            if (SymbolRecord* symbol = RetrieveSerializedSymbol(sheet->symbolList, entry.serial))
                ShowFoundSymbol(CurrentSearch(), sheet, symbol);
        if (sheet && (entry.linkKind == kLogLinkSignal || entry.linkKind == kLogLinkFrame))
            (void)ShowLinkedItem(sheet, log, entry);  // an item that went leaves the sheet shown
        return;
    }
}

void RemoveLogEntriesToLink(LogWindowRecord* log, uint32_t kind, SheetRecord* sheet, uint32_t serial) {
    if (!log || !log->window || !sheet) return;
    // A sheet's own log links to that sheet alone, so for another sheet there is nothing to
    // remove.
    if (log->ownerKind == kSheetKind && log->owner != sheet) return;
    VXSetListViewDrawingEnabled(log->window, false);
    // Runs from the last row up, because a deletion moves the rows below it: once row 5 is gone
    // the old row 6 is row 5, but the next one looked at is row 4.
    for (int32_t row = CountLogEntries(log) - 1; row >= 0; --row) {
        LogEntry entry;
        if (GetLogEntry(log, row, &entry) && LinksTo(log, entry, kind, sheet, serial))
            VXDeleteListViewItemData(log->window, row, 1);
    }
    VXSetListViewDrawingEnabled(log->window, true);
    // A log left without rows is destroyed, so the caller must read the owner's pointer again
    // before using the log.
    if (CountLogEntries(log) == 0) DestroyLog(log);
}

void RemoveAllLogEntriesToLink(uint32_t kind, SheetRecord* sheet, uint32_t serial) {
    if (!sheet) return;
    // Carries kind and serial through the enumeration's untyped data pointer. It lives on the
    // stack, so it serves only during the call.
    std::pair<uint32_t, uint32_t> what{kind, serial};
    (void)EnumSheetProjects(sheet, RemoveFromProjectLog, &what);  // the procedure never stops it
    // The projects' logs are done by now; the log that the sheet itself owns is separate and comes
    // last.
    if (sheet->logWindow) RemoveLogEntriesToLink(sheet->logWindow, kind, sheet, serial);
}

void RemoveLogSymbolLinksWithNewSerialNumbers(SheetRecord* sheet) {
    if (!sheet) return;
    // A serial at or above serialAtLoad was given out after the sheet was loaded. With
    // serialAtLoad 40, rows for symbol 39 stay, while those for 40 and 41 are removed from every
    // log that links to this sheet.
    for (auto* symbol = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); symbol; symbol = symbol->next)
        if (symbol->serial >= sheet->serialAtLoad) RemoveAllLogEntriesToLink(kLogLinkSymbol, sheet, symbol->serial);
}

void DestroyEmptyOrHiddenLogWindows() {
    // Destroying a log changes the set of top level windows, so the walk stops there and starts
    // again. Each repeat follows the destruction of one log, which makes the loop end. Logs marked
    // keep are spared even when empty or hidden.
    for (bool again = true; again;) {
        again = false;
        for (VXWindowRecordTag* window : VXTopLevelWindows()) {
            LogWindowRecord* log = window->typeID == kMessageLogKind ? LogOfWindow(window) : nullptr;
            if (!log || log->keep) continue;
            if (CountLogEntries(log) == 0 || !VXIsWindowVisible(window, false)) {
                DestroyLog(log);
                again = true;
                break;
            }
        }
    }
}

int32_t LogWindowEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    LogWindowRecord* log = LogOfWindow(window);
    if (!log) return 0;
    switch (event->kind) {
    case kVXDestroyEvent: {
        // The owner's pointer is cleared only while it still names this log. OwnerSlot reads the
        // record, so this must come before the delete.
        if (LogWindowRecord** slot = OwnerSlot(log); slot && *slot == log) *slot = nullptr;
        // From here on LogOfWindow gives null for this window, so later events cannot reach the
        // deleted record.
        window->refCon = nullptr;
        delete log;
        return 0;
    }
    case kVXActivateEvent:
        // Coming to the front closes the device parameters window, just as activating a symbol
        // editor does.
        if (event->u.activate.activated) CloseDeviceParametersWindow(nullptr);
        return 0;
    case kVXControlEvent:
        // A double click on a row.
        if (event->u.control.controlType == 7 && event->u.control.values.listBox.second) {
            ShowSelectedLogLink(log);
            return 1;
        }
        return 0;
    case kVXCommandEvent:
        // The command opens the link in the same way as a double click. Returning 1 marks the
        // event as handled; 0 leaves it to others.
        if (event->u.command.command == kCmdOpenSelection) {
            ShowSelectedLogLink(log);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// Fills the slots through which the hierarchy check, the symbol update, the search, the projects
// and the sheet windows reach their logs without calling this code directly.
void AddLogWindowHooks(HierarchyHooks& hierarchy, SymbolUpdateHooks& symbols, ProjectServices& projects,
                       SheetWindowHooks& windows, SearchLogHooks& search) {
    // The lookup may give null when there is no log yet, which DestroyLog accepts.
    search.destroyLog = [](ProjectRecord* project, SheetRecord* sheet) { DestroyLog(ChangeAllLog(project, sheet)); };
    search.append = AppendChangeAllEntry;
    search.show = ShowChangeAllLog;
    hierarchy.log = LogHierarchy;
    // Relies on CreateLogWindow emptying a log that exists. If there is none, a hidden empty one
    // is made, and LogHierarchy shows it with the first message.
    hierarchy.clearLog = [](ProjectRecord* project) { CreateLogWindow(project, nullptr, false); };
    // A project without a log counts as empty too, since CountLogEntries gives 0 for null.
    hierarchy.logEmpty = [](ProjectRecord* project) { return CountLogEntries(project->log) == 0; };
    hierarchy.destroyLog = [](ProjectRecord* project) { DestroyLog(project->log); };
    projects.destroyLog = [](ProjectRecord* project) { DestroyLog(project->log); };
    symbols.getLog = GetSymbolUpdateLog;
    symbols.appendLogEntry = AppendSymbolUpdateEntry;
    symbols.countLogEntries = CountLogEntries;
    symbols.showLog = ShowOrDestroy;
    symbols.destroyLog = DestroyLog;
    windows.updateLogWindowTitle = UpdateLogWindowTitle;
    windows.destroyLog = DestroyLog;
}

}  // namespace plexa
