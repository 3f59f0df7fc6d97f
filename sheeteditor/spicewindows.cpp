// The simulator link's windows: setup dialog, wait window and the "Spice Parameters" window.
#include "sheeteditor/spicewindows.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "design/simlink_netlist.h"
#include "design/simlink_session.h"
#include "design/simlink_sheet.h"
#include "files/project.h"
#include "foundation/ll.h"
#include "foundation/socket.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textedit.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/sheet.h"
#include "model/symbols.h"
#include "sheeteditor/sheeteditorstate.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_colheader.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

constexpr const char* kStatusConnected =
    "A connection with Simora has been established. Click Stop to terminate the connection.";
constexpr const char* kStatusListening = "Waiting for Simora to request a connection. Click Stop to "
                                         "prevent Simora from making a connection.";
constexpr const char* kStatusOff = "The Simora Interface is currently turned off. Click Start to "
                                   "turn on the Simora Interface.";
// Serves as the snprintf format in CalcSpiceLinkStatusMsg, which passes one int, so it must keep a
// single %d, and the finished text has to fit the 256-byte buffer there.
constexpr const char* kStatusError = "The Simora Interface cannot be turned on due to a problem with "
                                     "your computer's TCP/IP services (Code = %d).";
constexpr uint16_t kSetupDialogFlags = kVXPlaceThird | kVXDialogOnFrontScreen;
constexpr uint8_t kModelessStyle = 2;
constexpr int32_t kAddressLength = 15;
// Marks a positive error code that carries a system error number in its other bits;
// CalcSpiceLinkStatusMsg removes the bit before showing the number.
constexpr OSStatus kSystemCodeBit = 0x20000000;
// Compared with a window's typeID before its refCon is cast to a SheetRecord, so it must match the
// kind that sheet windows are created with.
constexpr uint16_t kSheetWindowKind = 101;
// The parameters window: 280 by 280 in the lower left of the usable screen.
constexpr int16_t kParamsWindowSize = 280, kParamsWindowMargin = 8;
// The order is the meaning: the index in the pop-up is the kind kept in the record and sent with
// the request, 0 for the device and 1 for its model.
constexpr const char* kParameterKinds[] = {"Device Parameters", "Model Parameters"};

SpiceWindowHooks gWindowHooks;
// A reference into the editor's state, not a copy. It holds the link's settings as long as the
// preference hooks are empty.
SpiceLinkPreferences& gKeptPreferences = gSheetEditorState.keptSpicePreferences;

// ---- Setup ----

// The setup dialog's record while it runs.
struct SpiceSetupRecord {
    SpiceCommSettings settings;
    // The last failure of starting or querying the link. A successful query leaves it alone, so
    // the reason for a failed start stays readable until the next start or stop.
    OSStatus lastError;
    uint8_t differentComputer;
    uint8_t connected;
    uint8_t server;
    // True while a link socket exists, whether or not the simulator has connected. The dialog
    // takes its button title and its enabling from this, not from connected.
    bool running;
    VXWindowRecordTag* dialog;
};
// Points to a record on SpiceSetup's stack, so it is valid only while the modal dialog runs and
// null when no setup dialog is up.
SpiceSetupRecord* gSetup = nullptr;

std::string AddressText(uint32_t address) {
    if (address == 0) return {};
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// The result is in host byte order, the reverse of AddressText. On failure *address is left
// untouched, and KeepTypedSettings relies on that to tell an empty field from a mistyped one.
bool ParseAddress(const char* text, uint32_t* address) {
    in_addr a{};
    if (std::strlen(text) > size_t(kAddressLength) || inet_pton(AF_INET, text, &a) != 1) return false;
    *address = ntohl(a.s_addr);
    return true;
}

uint16_t PortOf(VXWindowRecordTag* dialog, int16_t item) {
    // The range has to be enforced before the narrowing cast below: 70000 would otherwise wrap to
    // port 4464.
    VXEnforceItemIntRange(dialog, item, 0, 65535, true);
    return uint16_t(VXGetItemInt(dialog, item));
}

bool DifferentChosen(VXWindowRecordTag* dialog) {
    // Index 1 is "Different Computer" because the dialog's create event adds that entry second;
    // the two places must stay in step.
    return VXGetSelectedListItem(dialog, kSpiceSetupComputerItem, -1) == 1;
}

void ReadLinkState(SpiceSetupRecord* s) {
    OSStatus err = GetSpiceLinkStatus(false, &s->connected, &s->server);
    // Only a failure is recorded. Storing success too would wipe the error that EnableSpiceLink
    // has just returned before ShowSetupState could show it.
    if (err != status::kNoErr) s->lastError = err;
    s->running = gSpiceSocket != nullptr;
}

// Title, enabling and status of the dialog for the record.
void SetStartStopButtonTitle(VXWindowRecordTag* dialog, const SpiceSetupRecord& s) {
    VXSetItemText(dialog, kSpiceSetupStartItem, s.running ? "Stop" : "Start");
}

void SetCommSettingsEnabled(VXWindowRecordTag* dialog, const SpiceSetupRecord& s) {
    // The settings are locked while the link runs, since they are read only when it starts.
    // KeepTypedSettings also uses this enabling to decide whether the fields may be read back.
    const bool off = !s.running;
    for (int16_t item : {kSpiceSetupComputerItem, kSpiceSetupListenItem, kSpiceSetupConnectItem,
                         kSpiceSetupDefaultsItem})
        VXSetItemEnabled(dialog, item, off);
    // The address needs both conditions, so this runs again whenever the computer choice changes,
    // not just on start and stop.
    VXSetItemEnabled(dialog, kSpiceSetupAddressItem, off && DifferentChosen(dialog));
    VXSetItemEnabled(dialog, 1, s.running);
}

void ShowSetupState(SpiceSetupRecord* s) {
    ReadLinkState(s);
    SetStartStopButtonTitle(s->dialog, *s);
    SetCommSettingsEnabled(s->dialog, *s);
    // Anything running but not yet connected counts as waiting for the simulator. An old error is
    // passed on only when the link is off; CalcSpiceLinkStatusMsg gives errors precedence and
    // would otherwise hide the live state.
    const bool listening = s->running && !s->connected;
    VXSetItemText(s->dialog, kSpiceSetupStatusItem,
                  CalcSpiceLinkStatusMsg(s->connected != 0, listening,
                                         s->running ? status::kNoErr : s->lastError)
                      .c_str());
}

// One button does both jobs, chosen by the state last read. Either way it ends by reading the
// link's state again, so the dialog shows what really happened and not what was asked for.
void StartOrStop(SpiceSetupRecord* s) {
    if (s->running) {
        DisableSpiceLink();
        s->lastError = status::kNoErr;
    } else {
        SpiceCommSettings settings{};
        bool different = false;
        // A bad address leaves here before the record or the link changes; GetUserCommSettings has
        // already beeped and selected the text.
        if (!GetUserCommSettings(s->dialog, &settings, &different)) return;
        s->settings = settings;
        s->differentComputer = different;
        // The progress runs in place of item 1 while the link starts.
        VXSetItemVisible(s->dialog, 1, false);
        VXSetItemVisible(s->dialog, kSpiceSetupProgressItem, true);
        // The result goes straight into lastError, so a successful start clears an earlier
        // failure. The time allowed for connecting depends on whether the simulator is on another
        // computer.
        s->lastError = EnableSpiceLink(&settings, different,
                                       different ? kSpiceRemoteConnectWait : kSpiceLocalConnectWait);
        VXSetItemVisible(s->dialog, kSpiceSetupProgressItem, false);
        VXSetItemVisible(s->dialog, 1, true);
    }
    ShowSetupState(s);
}

// On end: the choice and the settings as typed (the address is kept even for "This Computer").
void KeepTypedSettings(SpiceSetupRecord* s) {
    // A disabled computer list means that the link is running. The fields are locked then, and the
    // record keeps the settings it already has.
    if (!VXGetItemEnabled(s->dialog, kSpiceSetupComputerItem)) return;
    s->differentComputer = DifferentChosen(s->dialog);
    s->settings.listenPort = PortOf(s->dialog, kSpiceSetupListenItem);
    s->settings.connectPort = PortOf(s->dialog, kSpiceSetupConnectItem);
    char text[256];
    VXGetItemText(s->dialog, kSpiceSetupAddressItem, text);
    uint32_t address = 0;
    // Three cases: a valid address is stored, an empty field stores 0, and text that does not
    // parse leaves the previous address in place. No alert appears here because the dialog is
    // already closing.
    if (ParseAddress(text, &address) || text[0] == 0) s->settings.address = address;
}

// ---- Waiting ----

struct WaitWindow {
    // The window is looked up by this id instead of a kept pointer, so a window that has gone away
    // in the meantime is noticed.
    int32_t id = 0;
    bool cancelled = false;
};

// ---- The parameters window ----

struct DeviceParamsRecord {
    ProjectRecord* project = nullptr;
    VXWindowRecordTag* window = nullptr;
    VXWindowRecordTag* header = nullptr;  // the column header's band
    VXWindowRecordTag* list = nullptr;    // the list view of the rows
    VXColumnHeaderRecord columns = nullptr;
    uint16_t kind = 0;
    // Lower case so that SpiceParametersSelection can compare names without regard to case; the
    // title uses the name as it came.
    std::string device;  // lower case
    // Set when there is nothing to list. LoadDeviceParameterData fills the rows only if this stays
    // empty, so the two are not shown together.
    std::string message;
    std::vector<std::pair<std::string, std::string>> rows;
};
// The single parameters window's record, null when it is closed. DisplayDeviceParameters allocates
// it and the window's destroy event normally deletes it, so a pointer to it must not be kept
// across closing the window.
DeviceParamsRecord* gDeviceParams = nullptr;

// The parameters window's layout below its pop-up: the column header and the rows.
constexpr int16_t kParamsHeaderTop = 32, kParamsHeaderHeight = 17, kParamsRowHeight = 16;
// The header's second column and the split between the cells' texts both use this value, which
// keeps the headings above their data.
constexpr uint16_t kParamsValueColumn = 130;
constexpr int16_t kParamsCellInset = 4, kParamsMessageInset = 8;
constexpr VXColor kParamsMessageColor = 0x1FF0000;  // red
constexpr uint32_t kUTF8TextEncoding = 0x08000100;
constexpr int32_t kUIFontKind = 5;

// Recognizes the two child windows by comparing them with the current record. Once the destroy
// event has cleared gDeviceParams, late calls for either child find no record and do nothing.
DeviceParamsRecord* ParamsOf(VXWindowRecordTag* window) {
    return gDeviceParams && (window == gDeviceParams->list || window == gDeviceParams->header)
               ? gDeviceParams
               : nullptr;
}

void DrawCellText(const std::string& text, int16_t left, int16_t right, int16_t baseline) {
    // A local copy is needed because the truncation to the column's width shortens the text in
    // place.
    char shown[kVXListCellTextSize];
    std::snprintf(shown, sizeof shown, "%s", text.c_str());
    VXTruncString(shown, sizeof shown, right - left, 0);
    VXMoveTo(left, baseline);
    VXDrawTextWithEncoding(shown, int32_t(std::strlen(shown)), kUTF8TextEncoding);
}

// The rows: the name in the first column, the data in the second. With no rows, the message
// (an error or "No information available.") is drawn in red over the list area.
int32_t ParamListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    DeviceParamsRecord* r = ParamsOf(window);
    if (!r) return 0;
    if (message == kVXListDrawItem) {
        // The highlight comes first so that the cell's text is drawn over it.
        StdDrawHiliteEditListViewItem(window, record);
        int32_t row = -1;
        // A list item holds just a row number, which is looked up in the record's rows. The bounds
        // check matters because LoadDeviceParameterData empties the rows before it asks the
        // simulator, while the list still holds the old numbers until ShowParameterRows runs.
        if (record->item) std::memcpy(&row, record->item, sizeof row);
        if (row < 0 || size_t(row) >= r->rows.size()) return 1;
        QZSetColor(nullptr, kVXDefaultForeColor, false);
        const Rect& cell = record->rect;
        const int16_t baseline = int16_t(cell.bottom - 4);
        // For a cell starting at 0 the split is at 130: the name may use 4 to 126 and the data
        // begins at 134.
        const int16_t split = int16_t(cell.left + kParamsValueColumn);
        DrawCellText(r->rows[size_t(row)].first, int16_t(cell.left + kParamsCellInset),
                     int16_t(split - kParamsCellInset), baseline);
        DrawCellText(r->rows[size_t(row)].second, int16_t(split + kParamsCellInset),
                     int16_t(cell.right - kParamsCellInset), baseline);
        return 1;
    }
    // Drawn at the end of the list's drawing because an empty list has no items whose drawing
    // could show the message.
    if (message == kVXListEndDraw && r->rows.empty() && !r->message.empty()) {
        Rect area{};
        VXGetClientRect(window, &area);
        const LRect box{area.top + kParamsMessageInset, area.left + kParamsMessageInset,
                        area.bottom - kParamsMessageInset, area.right - kParamsMessageInset};
        // The foreground colour is saved and put back so that the message's colour does not leak
        // into later drawing.
        const VXColor fore = VXGetForeColor();
        QZSetColor(nullptr, kParamsMessageColor, false);
        VXTETextBox(r->message.data(), int32_t(r->message.size()), &box, 0, 0, 0);
        QZSetColor(nullptr, fore, false);
        return 1;
    }
    return 0;
}

int32_t ParamHeaderHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    DeviceParamsRecord* r = ParamsOf(window);
    if (!r || event->kind != kVXUpdateEvent) return 0;
    VXSetWindow(window);
    VXDrawColumnHeader(r->columns);
    return 1;
}

// The column header and the list view below the pop-up; false when they cannot be made.
bool CreateParameterViews(DeviceParamsRecord* r) {
    Rect content{};
    VXGetClientRect(r->window, &content);
    const int16_t width = int16_t(content.right - content.left);
    // The band covers 32 to 49 in the parent's coordinates and the rows start at 49. The column
    // header itself gets the same size moved to the origin, since it is drawn inside the band's
    // own child window.
    const Rect band{kParamsHeaderTop, 0, int16_t(kParamsHeaderTop + kParamsHeaderHeight), width};
    const Rect local{0, 0, kParamsHeaderHeight, width};
    const Rect rows{band.bottom, 0, content.bottom, width};
    r->columns = VXCreateColumnHeader(nullptr, &local);
    if (!r->columns || !VXAddHeaderColumnEx(r->columns, 0, "Parameter Name", 0) ||
        !VXAddHeaderColumnEx(r->columns, kParamsValueColumn, "Parameter Data", 0))
        return false;
    r->header = VXCreateChildWindow(0, 0, 0, r->window, &band, r, ParamHeaderHandler);
    r->list = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, r->window, &rows, r, nullptr);
    // Whatever was made before a failure stays in the record. The caller then destroys the window,
    // and its destroy event frees the column header.
    if (!r->header || !r->list) return false;
    // The item size is that of one int32_t, the row number that ShowParameterRows inserts and
    // ParamListViewHook reads back; the three must agree.
    VXInstallListView(r->list, GetTempDefaultStyle(kUIFontKind), kParamsRowHeight, sizeof(int32_t),
                      0, ParamListViewHook);
    VXShowWindow(r->header);
    VXShowWindow(r->list);
    return true;
}

void ShowParameterRows(DeviceParamsRecord* r) {
    VXWindowRecordTag* list = r->list;
    if (!list) return;
    // Drawing is off while the items are replaced, so the list does not repaint for each
    // insertion.
    VXSetListViewDrawingEnabled(list, false);
    VXDeleteListViewItemData(list, 0, -1);
    for (int32_t row = 0; row < int32_t(r->rows.size()); ++row)
        VXInsertListViewItemData(list, -1, &row, 1);
    VXSetListViewDrawingEnabled(list, true);
    Rect area{};
    VXGetClientRect(list, &area);
    // The whole area is invalidated, not just the rows, because with no rows the message has to be
    // painted there, or an earlier one removed.
    VXInvalRect(list, &area);
}

// Asks the simulator for the parameters and shows them.
void LoadDeviceParameterData(DeviceParamsRecord* r) {
    SpiceDeviceParameters reply;
    // Both are emptied first so that nothing of the previous device or kind remains if the request
    // fails.
    r->rows.clear();
    r->message.clear();
    RetrieveSpiceParameterList(r->project, r->device.c_str(), r->kind, &reply, &r->message);
    // An empty message is the sign of success here; with a message the reply's values are dropped.
    if (r->message.empty()) r->rows = std::move(reply.values);
    if (gDeviceParams == r && r->window) ShowParameterRows(r);
}

void FreeParameterData(DeviceParamsRecord* r) {
    r->rows.clear();
    r->message.clear();
    // The column header is null if CreateParameterViews failed to make it.
    if (r->columns) VXDestroyColumnHeader(r->columns);
    r->columns = nullptr;
}

void RetitleParameters(DeviceParamsRecord* r, const char* name) {
    // A name "R1" gives "R1 Parameters"; a null or empty name gives "Device Parameters".
    const std::string title = std::string(name && name[0] ? name : "Device") + " Parameters";
    VXSetWindowTitle(r->window, title.c_str());
}

Rect ParametersWindowRect() {
    Rect screen{};
    VXGetMainScreenBounds(&screen, false);
    // Rect runs top, left, bottom, right. With a screen whose left is 0 and bottom is 1080 this
    // gives 792, 8, 1072, 288.
    Rect rect{int16_t(screen.bottom - kParamsWindowSize - kParamsWindowMargin),
              int16_t(screen.left + kParamsWindowMargin),
              int16_t(screen.bottom - kParamsWindowMargin),
              int16_t(screen.left + kParamsWindowMargin + kParamsWindowSize)};
    return rect;
}

// ---- Installed hooks ----

std::vector<SheetRecord*> VisibleSheets(ProjectRecord* project) {
    std::vector<SheetRecord*> sheets;
    for (VXWindowRecordTag* w : VXTopLevelWindows()) {
        // The kind is tested before the cast below because refCon is untyped and means a
        // SheetRecord only for sheet windows. Hidden windows and those without a sheet are
        // skipped.
        if (w->typeID != kSheetWindowKind || !w->refCon || !VXIsWindowVisible(w, false)) continue;
        auto* sheet = static_cast<SheetRecord*>(w->refCon);
        // No project means the sheets of all projects.
        if (!project || sheet->project == project) sheets.push_back(sheet);
    }
    return sheets;
}

SheetRecord* FrontSheet() {
    VXWindowRecordTag* window = FrontSheetWindow();
    return window ? static_cast<SheetRecord*>(window->refCon) : nullptr;
}

void ClearSymbolSelection(SheetRecord* sheet) {
    // Only symbols are deselected; the sheet's other objects are not touched.
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next)
        s->flags &= ~kSymbolFlagSelected;
    RedrawSheetWindow(sheet);
}

// Needs at least five strings, as the indexes are not checked: 0 is the message, 1 replaces it
// when not empty, 2 is the second text, 3 the first button ("OK" when empty) and 4 the other
// button.
int32_t DialogAlert(const std::vector<std::string>& s) {
    const std::string message = s[1].empty() ? s[0] : s[1];
    return VXStandardAlert(message.c_str(), s[2].c_str(), s[3].empty() ? "OK" : s[3].c_str(),
                           s[4].c_str());
}

}  // namespace

// Replaces the whole table, so a caller that wants to change one slot should start from
// GetSpiceWindowHooks.
void SetSpiceWindowHooks(const SpiceWindowHooks& hooks) { gWindowHooks = hooks; }
const SpiceWindowHooks& GetSpiceWindowHooks() { return gWindowHooks; }

SpiceLinkPreferences GetSpiceLinkPreferences() {
    return gWindowHooks.preferences ? gWindowHooks.preferences() : gKeptPreferences;
}

namespace {
void StorePreferences(const SpiceLinkPreferences& preferences) {
    // Reading and storing test their own hooks separately. Install both together, or changes would
    // be stored in one place and read from another.
    if (gWindowHooks.storePreferences) gWindowHooks.storePreferences(preferences);
    else gKeptPreferences = preferences;
}
}  // namespace

void AddSpiceWindows(SpiceLinkHooks& link, SpiceSessionHooks& session, SpiceNetlistHooks& netlist,
                     SpiceSheetHooks& sheets) {
    link.updateSetupStatus = UpdateConnectionStatusMessage;
    link.errorReport = VXErrorReport;
    link.openWaitWindow = OpenSpiceWaitWindow;
    link.waitWindowIdle = SpiceWaitWindowIdle;
    link.closeWaitWindow = CloseSpiceWaitWindow;
    link.linkOnPreference = [] { return GetSpiceLinkPreferences().linkOn; };
    link.setLinkOnPreference = [](bool on) {
        // Reads the whole record, changes the flag and stores it back, so the ports, the address
        // and the computer choice survive.
        SpiceLinkPreferences p = GetSpiceLinkPreferences();
        p.linkOn = on;
        StorePreferences(p);
    };
    link.differentComputer = [] { return GetSpiceLinkPreferences().differentComputer; };
    link.linkLost = [] {
        if (gWindowHooks.showSimulatorTools) gWindowHooks.showSimulatorTools(false);
    };
    session.updateParameters = UpdateSpiceParameters;
    session.showMessage = VXDisplayMessage;
    session.alert = DialogAlert;
    session.applicationActive = VXIsApplicationActive;
    netlist.alert = VXDisplayMessage;
    netlist.errorReport = VXErrorReport;
    netlist.applicationActive = VXIsApplicationActive;
    netlist.confirmDiscard = [](const char* text) {
        // True only for the first button, "Discard"; any other answer keeps the data.
        return VXStandardAlert(text, "", "Discard", "Cancel") == kVXAlertFirstButton;
    };
    sheets.visibleSheets = VisibleSheets;
    sheets.frontSheet = FrontSheet;
    sheets.redraw = RedrawSheetWindow;
}

// ---- Setup ----

std::string CalcSpiceLinkStatusMsg(bool connected, bool server, OSStatus error) {
    if (error != status::kNoErr) {
        // The sign is tested first because small negative codes also have this bit set and must be
        // shown unchanged. A positive 0x2000006F is shown as 111, while -5 stays -5.
        if (error > 0 && (error & kSystemCodeBit)) error = error & ~kSystemCodeBit;
        char text[256];
        std::snprintf(text, sizeof text, kStatusError, int(error));
        return text;
    }
    if (connected) return kStatusConnected;
    if (server) return kStatusListening;
    return kStatusOff;
}

bool GetUserCommSettings(VXWindowRecordTag* dialog, SpiceCommSettings* settings,
                         bool* differentComputer) {
    settings->listenPort = PortOf(dialog, kSpiceSetupListenItem);
    settings->connectPort = PortOf(dialog, kSpiceSetupConnectItem);
    settings->address = 0;
    *differentComputer = DifferentChosen(dialog);
    // "This Computer" leaves the address 0 and ignores whatever is typed in the disabled address
    // field.
    if (!*differentComputer) return true;
    char text[256];
    VXGetItemText(dialog, kSpiceSetupAddressItem, text);
    if (!ParseAddress(text, &settings->address)) {
        VXSelectItemText(dialog, kSpiceSetupAddressItem, 0, 32767);
        VXBeep();
        return false;
    }
    return true;
}

int32_t SpiceSetupDialogHandler(VXWindowRecordTag* dialog, VXEventRecord* event) {
    // The record comes from gSetup, not from the window, so SpiceSetup must set it before the
    // dialog is created.
    SpiceSetupRecord* s = gSetup;
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            // Stored first, because ShowSetupState below reaches the dialog through the record.
            s->dialog = dialog;
            VXAddListItem(dialog, kSpiceSetupComputerItem, "This Computer", -1);
            VXAddListItem(dialog, kSpiceSetupComputerItem, "Different Computer", -1);
            VXSelectListItem(dialog, kSpiceSetupComputerItem, s->differentComputer ? 1 : 0, true);
            VXSetItemText(dialog, kSpiceSetupAddressItem, AddressText(s->settings.address).c_str());
            VXSetItemInt(dialog, kSpiceSetupListenItem, s->settings.listenPort);
            VXSetItemInt(dialog, kSpiceSetupConnectItem, s->settings.connectPort);
            ShowSetupState(s);
            // The socket layer failed to start before the dialog opened, so pressing Start could
            // not work. This comes after ShowSetupState, which leaves that error visible in the
            // status line.
            if (s->lastError != status::kNoErr && !s->running)
                VXSetItemEnabled(dialog, kSpiceSetupStartItem, false);
            return 0;
        case kVXControlEvent:
            switch (event->u.control.item) {
                case kSpiceSetupStartItem:
                    StartOrStop(s);
                    return 1;
                case kSpiceSetupComputerItem:
                    // Switching the computer changes just the enabling, that of the address field
                    // above all; nothing is stored until Start or the end of the dialog.
                    SetCommSettingsEnabled(dialog, *s);
                    return 1;
                case kSpiceSetupDefaultsItem:
                    VXSetItemInt(dialog, kSpiceSetupListenItem, kSpiceDefaultListenPort);
                    VXSetItemInt(dialog, kSpiceSetupConnectItem, kSpiceDefaultConnectPort);
                    return 1;
                case kSpiceSetupDoneItem:
                    VXEndDialog(dialog, kSpiceSetupDoneItem);
                    return 1;
                default:
                    return 0;
            }
        case kVXEndModalEvent:
            // The last moment at which the items can still be read; SpiceSetup takes the values
            // from the record after the dialog is gone.
            KeepTypedSettings(s);
            return 0;
        default:
            return 0;
    }
}

void SpiceSetup() {
    const SpiceLinkPreferences before = GetSpiceLinkPreferences();
    SpiceSetupRecord record{};
    record.settings = before.settings;
    record.differentComputer = before.differentComputer;
    // Starting the socket layer: a failure shows in the status and disables Start.
    record.lastError = GetSpiceLinkStatus(true, &record.connected, &record.server);
    // The previous pointer is put back afterwards instead of being set to null, so a nested call
    // would not cut off an outer dialog.
    SpiceSetupRecord* saved = std::exchange(gSetup, &record);
    VXModalDialog(kSpiceSetupTemplate, kSetupDialogFlags, SpiceSetupDialogHandler, nullptr);
    gSetup = saved;

    SpiceLinkPreferences after = before;
    after.settings = record.settings;
    after.differentComputer = record.differentComputer != 0;
    uint8_t connected = 0, server = 0;
    (void)GetSpiceLinkStatus(false, &connected, &server);  // without begin it cannot fail
    // The flag follows the socket's real state, not the last button pressed. A socket that exists
    // but is neither listening nor connected counts as off.
    after.linkOn = gSpiceSocket && (gSpiceSocket->state == kSocketStateListening ||
                                    gSpiceSocket->state == kSocketStateConnected);
    if (std::memcmp(&after.settings, &before.settings, sizeof after.settings) != 0 ||
        after.differentComputer != before.differentComputer || after.linkOn != before.linkOn)
        StorePreferences(after);
    // Called even when no preference changed, so the tool bars match the link after each run of
    // the dialog.
    if (gWindowHooks.showSimulatorTools) gWindowHooks.showSimulatorTools(after.linkOn);
}

void UpdateConnectionStatusMessage() {
    if (!gSetup || !gSetup->dialog) return;
    // The old values are copied first because ReadLinkState overwrites them. The dialog is redrawn
    // only on a change, which makes frequent calls cheap and avoids flicker.
    const uint8_t connected = gSetup->connected, running = gSetup->running;
    ReadLinkState(gSetup);
    if (connected != gSetup->connected || running != gSetup->running) ShowSetupState(gSetup);
}

// ---- Waiting ----

int32_t WaitSpiceDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    // The record is null once CloseStopWindow has detached it, and events are then ignored.
    auto* wait = static_cast<WaitWindow*>(window->refCon);
    if (wait && event->kind == kVXControlEvent) {
        // Only sets a flag. The window stays up until the task notices the flag through
        // StopWindowIdle and closes it, so the handle remains valid for the task.
        wait->cancelled = true;
        return 1;
    }
    return 0;
}

// The returned handle is the WaitWindow record, not the window, and the caller owns it: it must go
// back to CloseStopWindow exactly once. If the window cannot be made, the record is freed and null
// is returned.
void* OpenStopWindow(const char* title, const char* text) {
    auto* wait = new WaitWindow;
    VXWindowRecordTag* window = VXLoadDialogWindow(kSpiceWaitTemplate, kModelessStyle, 0,
                                                   kVXPlaceThird, 0, WaitSpiceDialogHandler, wait);
    if (!window) {
        delete wait;
        return nullptr;
    }
    wait->id = window->windowID;
    VXSetWindowTitle(window, title ? title : "");
    VXSetItemText(window, kSpiceWaitTextItem, text ? text : "");
    VXShowWindow(window);
    return wait;
}

bool StopWindowIdle(void* handle) {
    auto* wait = static_cast<WaitWindow*>(handle);
    if (!wait) return false;
    // The Stop button works only if the task calls this regularly, since the click is handled
    // here. After a cancel, or when the window is gone, no more events are run and the flag alone
    // is returned.
    if (!wait->cancelled && VXGetWindowFromId(wait->id)) VXProcessPendingModalEvents();
    return wait->cancelled;
}

void CloseStopWindow(void* handle) {
    auto* wait = static_cast<WaitWindow*>(handle);
    if (!wait) return;
    if (VXWindowRecordTag* window = VXGetWindowFromId(wait->id)) {
        // Cleared before the window is destroyed, so that events sent during its destruction
        // cannot reach the record that is deleted below.
        window->refCon = nullptr;
        VXDestroyWindow(window);
    }
    delete wait;
}

void* OpenSpiceWaitWindow(const char* title, const char* text) { return OpenStopWindow(title, text); }
bool SpiceWaitWindowIdle(void* window) { return StopWindowIdle(window); }
void CloseSpiceWaitWindow(void* window) { CloseStopWindow(window); }

// ---- The parameters window ----

int32_t DeviceParamsViewHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    DeviceParamsRecord* r = gDeviceParams;
    // While the window is still being created, the record has no window yet, so early events fall
    // out here.
    if (!r || r->window != window) return 0;
    switch (event->kind) {
        case kVXControlEvent:
            if (event->u.control.item == kSpiceParamsKindItem) {
                const int32_t kind = VXGetSelectedListItem(window, kSpiceParamsKindItem, -1);
                // Reloads only for a real change of kind, which saves a request when the same
                // entry is chosen again. No selection gives -1 and is ignored.
                if (kind >= 0 && uint16_t(kind) != r->kind) {
                    r->kind = uint16_t(kind);
                    LoadDeviceParameterData(r);
                }
                return 1;
            }
            return 0;
        // The one place that frees the record of a window that was created, however it is closed.
        // The global is cleared before the delete so that ParamsOf cannot return a dead record.
        case kVXDestroyEvent:
            FreeParameterData(r);
            gDeviceParams = nullptr;
            delete r;
            return 0;
        default:
            return 0;
    }
}

void DisplayDeviceParameters(SheetRecord* sheet, SymbolRecord* symbol) {
    if (!sheet || !symbol) return;
    if ((symbol->flags & kSymbolFlagSheet) && (symbol->flags & kSymbolFlagSelected)) {
        ClearSymbolSelection(sheet);
        return;
    }
    if (!symbol->component) return;
    char name[kSpiceDeviceNameSize];
    GetSpiceDeviceName(sheet, symbol, nullptr, name);
    // The record's project is set only when it is created, so a device of another project needs a
    // new window. The destroy event clears gDeviceParams, and the code below then builds a fresh
    // one.
    if (gDeviceParams && gDeviceParams->project != sheet->project)
        CloseDeviceParametersWindow(nullptr);
    DeviceParamsRecord* r = gDeviceParams;
    if (!r) {
        r = new DeviceParamsRecord;
        r->project = sheet->project;
        gDeviceParams = r;
        VXWindowRecordTag* window =
            VXLoadDialogWindow(kSpiceParametersTemplate, kModelessStyle, kVXFlagClosable,
                               kVXPlaceKeep, 0, DeviceParamsViewHandler, nullptr);
        // No window means no destroy event for this record, so it is deleted by hand here.
        if (!window) {
            gDeviceParams = nullptr;
            delete r;
            return;
        }
        r->window = window;
        // Here the window exists and is recorded, so destroying it makes DeviceParamsViewHandler
        // delete the record. A delete here would free it twice.
        if (!CreateParameterViews(r)) {
            VXDestroyWindow(window);
            return;
        }
        for (const char* kind : kParameterKinds)
            VXAddListItem(window, kSpiceParamsKindItem, kind, -1);
        // Matches the record's initial kind of 0, so this selection does not count as a change and
        // the data is requested just once, below.
        VXSelectListItem(window, kSpiceParamsKindItem, 0, true);
        const Rect rect = ParametersWindowRect();
        VXSetWindowPosition(window, &rect);
        VXShowWindow(window);
    }
    // Reached for a new and for a reused window alike. A reused one keeps its kind, so someone
    // looking at model parameters goes on seeing them for the next device.
    r->device = LowerSpiceName(name);
    RetitleParameters(r, name);
    LoadDeviceParameterData(r);
}

void SpiceParametersSelection(SheetRecord* sheet, SymbolRecord* symbol) {
    // Follows the selection only when the window is already open; selecting a symbol does not open
    // it.
    if (!gDeviceParams || !sheet || !symbol || !symbol->component) return;
    char name[kSpiceDeviceNameSize];
    if (!GetSpiceDeviceName(sheet, symbol, nullptr, name)) return;
    // The same device is left alone, so clicking "R1" while "r1" is shown sends no new request to
    // the simulator.
    if (gDeviceParams->project == sheet->project && gDeviceParams->device == LowerSpiceName(name))
        return;
    DisplayDeviceParameters(sheet, symbol);
}

void UpdateSpiceParameters(ProjectRecord* project) {
    // Asks again for the same device and kind; a window that belongs to another project is not
    // touched.
    if (gDeviceParams && gDeviceParams->project == project) LoadDeviceParameterData(gDeviceParams);
}

void CloseDeviceParametersWindow(ProjectRecord* project) {
    if (!gDeviceParams || (project && gDeviceParams->project != project)) return;
    // The record is deleted by the destroy event during this call, so gDeviceParams must not be
    // used through an older copy afterwards.
    VXDestroyWindow(gDeviceParams->window);
}

VXWindowRecordTag* GetDeviceParametersWindow() {
    return gDeviceParams ? gDeviceParams->window : nullptr;
}

VXWindowRecordTag* GetDeviceParametersList() {
    return gDeviceParams ? gDeviceParams->list : nullptr;
}

// Returns a copy that stays valid after the window closes or reloads. With no window, both the
// rows and the message come back empty.
std::vector<std::pair<std::string, std::string>> GetDeviceParameterRows(std::string* message) {
    if (!gDeviceParams) {
        if (message) message->clear();
        return {};
    }
    if (message) *message = gDeviceParams->message;
    return gDeviceParams->rows;
}

}  // namespace plexa
