// The ECO log window, the import dialog and the ECO commands. The log window is a document window
// (it carries the menu bar, whose File > Save a Copy... saves it) holding its message panel's
// controls; the log's text is shown by a text display view in a child window over the panel's text
// item, reading a copy of the log kept in a stream of its own. The window shows one log: a later
// log (a later command's) is not written into it, and showing a log closes an earlier window.
#include "sheeteditor/ecowindows.h"

#include <strings.h>

#include <string>
#include <utility>

#include "design/ecodiff.h"
#include "design/ecoexport.h"
#include "design/ecostate.h"
#include "design/wasis.h"
#include "files/project.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "graphics/grafprocs_ui.h"
#include "graphics/pixels.h"
#include "graphics/render.h"
#include "sheeteditor/sheeteditorstate.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_textview.h"
#include "toolkit/vx_window.h"

namespace plexa {

bool& gECOProceed = gSheetEditorState.ecoProceed;

namespace {

constexpr int32_t kLogFontKind = 4;
constexpr VXColor kPanelBackColor = 0x0C000000;  // theme brush 12, as dialogs have it
constexpr int32_t kIconLabelFont = 0;

struct ECOLogWindowRecord {
    int32_t windowID = 0;
    int32_t textID = 0;
    std::string title;
    DirectoryRef folder{};
    Handle bytes = nullptr;
    StreamRecord* stream = nullptr;
    std::string text;     // the log's text the view shows
    uint32_t logSerial = 0;  // the log shown (gECOLog.serial); 0 once the window gave it up
};

ECOLogWindowRecord* gLogWindow = nullptr;

std::string PathOf(const FileSpec& spec) {
    std::string path;
    if (CreateURLFromFileSpec(&spec, false, &path)) return std::string();
    return CreatePathURLFromReferenceURL(path);
}

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the window's log is the open log.
bool ShowsTheOpenLog(const ECOLogWindowRecord* log) {
    return log->logSerial != 0 && gECOLog.open && gECOLog.serial == log->logSerial;
}

// The text of the window's log that the view does not show yet.
void ShowNewLogText(ECOLogWindowRecord* log) {
    if (!ShowsTheOpenLog(log) || gECOLog.text.size() <= log->text.size()) return;
    const size_t shown = log->text.size();
    log->text.append(gECOLog.text, shown, std::string::npos);
    if (VXWindowRecordTag* text = VXGetWindowFromId(log->textID))
        (void)AppendTextDisplayData(text, log->text.data() + shown, int32_t(log->text.size() - shown), false);  // out of memory leaves the log text unshown
}

void FreeLogWindowRecord() {
    ECOLogWindowRecord* log = std::exchange(gLogWindow, nullptr);
    if (!log) return;
    if (log->stream) DisposeStream(log->stream);
    if (log->bytes) MemFree(log->bytes);
    delete log;
}

// The ECO file's picture in its well (item 4).
void DrawECOFileIcon(VXWindowRecordTag* window, int16_t item) {
    // Loaded once and kept for the run.
    static VXPixels* const icon = VXLoadImageResource("ECOFile", "png", -1);
    Rect r{};
    VXGetItemPosition(window, item, &r);
    VXWindowRecordTag* previous = VXSetWindow(window);
    VXDrawGenericWell(&window->graf, &r, nullptr, kIconLabelFont);
    if (icon) VXDrawPixelsInWindow(&window->graf, icon, nullptr, &r, 0);
    if (previous && VXGetWindowFromId(previous->windowID) == previous) VXSetWindow(previous);
}

// A window of the log, placed in the middle of the screen, with the panel's controls; none when
// the panel's template is missing or the window cannot be made.
VXWindowRecordTag* MakeLogWindow(int16_t panel, const char* title) {
    VXViewTemplate* view = VXLoadDialogTemplate(uint16_t(panel));
    if (!view) return nullptr;
    Rect rect = view->containerRect;
    VXCalcDialogRect(1, kVXPlaceCentre, &rect);
    VXWindowRecordTag* window = VXCreateWindow(kVXWindowDocument, 0, kVXFlagClosable, kECOLogWindowKind, 0, 0,
                                               &rect, title, 0, nullptr, ECOLogWindowHandler);
    if (window) {
        QZSetColor(window->graf.port, kPanelBackColor, true);
        VXSetDefaultControlSize(window, (view->templateFlags & kVXTemplateSmallSize) != 0);
        (void)CreateControlsFromUITemplate(window, view, 0, 0);  // the panel has no field to focus
        VXSetUserItemProcWithInset(window, kECOLogIconItem, DrawECOFileIcon, 0);
    }
    VXDestroyDialogTemplate(view);
    return window;
}

struct ImportDialogState {
    std::string description;
    bool preview = false;
    bool confirmed = false;
};
ImportDialogState* gImport = nullptr;

}  // namespace

VXWindowRecordTag* GetECOLogWindow() { return gLogWindow ? VXGetWindowFromId(gLogWindow->windowID) : nullptr; }

int32_t ECOLogWindowHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    ECOLogWindowRecord* log = gLogWindow;
    if (!log || window->windowID != log->windowID) return 0;
    switch (event->kind) {
        case kVXControlEvent:
            if (event->u.control.item == kECOLogProceedItem) {
                gECOProceed = true;
                VXEndDialog(window, kECOLogProceedItem);
                return 1;
            }
            if (event->u.control.item == kECOLogCloseItem) {
                VXEndDialog(window, kECOLogCloseItem);
                return 1;
            }
            return 0;
        case kVXCloseEvent:
            // Text logged into its own log while the window was up makes it a modified document.
            if (ShowsTheOpenLog(log) && gECOLog.text.size() > log->text.size()) {
                ShowNewLogText(log);
                if (VXStandardAlert("Save the ECO log before closing?", "", "Save", "Don't Save") ==
                        kVXAlertFirstButton &&
                    SaveECOLogWindow(window) == kUserCancelled)
                    return 1;
            }
            VXEndDialog(window, kECOLogCloseItem);
            return 1;
        case kVXDestroyEvent:
            if (ShowsTheOpenLog(log)) DestroyECOLog();
            FreeLogWindowRecord();
            return 0;
        default:
            return 0;
    }
}

bool ShowECOLog(const char* path, int16_t panel, bool modal) {
    if (!gECOLog.open) return true;
    // A window up from before shows an earlier log (or this one under another panel): it goes, and
    // this log is shown, and answered when modal. The open log is not its to take along.
    if (VXWindowRecordTag* old = GetECOLogWindow()) {
        gLogWindow->logSerial = 0;
        VXDestroyWindow(old);
    }
    FreeLogWindowRecord();
    auto* log = new ECOLogWindowRecord;
    gLogWindow = log;
    log->logSerial = gECOLog.serial;
    log->title = FileName(path ? path : "") + ".LOG";
    FileSpec spec{};
    if (path && FileSpecFromURL(path, &spec, false, nullptr) == 0) log->folder = spec.directory;
    log->bytes = AllocHandle(nullptr, 0);
    if (!log->bytes || CreateStream(kStreamHandle, StreamTarget::OfHandle(log->bytes), &log->stream)) {
        FreeLogWindowRecord();
        return false;
    }
    VXWindowRecordTag* window = MakeLogWindow(panel, log->title.c_str());
    if (!window) {
        FreeLogWindowRecord();
        return false;
    }
    log->windowID = window->windowID;
    Rect area{};
    if (VXControlRecordTag* place = VXGetControl(window, kECOLogTextItem, nullptr)) {
        VXGetControlRect(place, &area);
        VXSetItemVisible(window, kECOLogTextItem, false);
    }
    if (VXWindowRecordTag* text = VXCreateChildWindow(0, kVXFlagVerticalScroller, 0, window, &area, nullptr, nullptr)) {
        log->textID = text->windowID;
        InstallTextDisplayView(text, area.right - area.left, kLogFontKind, log->stream);
    }
    ShowNewLogText(log);
    gECOProceed = false;
    if (!modal) {
        VXShowWindow(window);
        return true;
    }
    VXRunModalDocumentWindow(window);
    return gECOProceed;
}

OSStatus SaveECOLogWindow(VXWindowRecordTag* window) {
    ECOLogWindowRecord* log = gLogWindow;
    if (!log || !window || window->windowID != log->windowID) return -50;
    ShowNewLogText(log);
    FileSpec spec{};
    spec.directory = log->folder;
    if (!VXAskFileSave(kECOSaveLogPrompt, log->title.c_str(), "", "TEXT", true, &spec)) return kUserCancelled;
    const std::string path = PathOf(spec);
    const OSStatus status = path.empty() ? OSStatus(-43) : ReplaceFileContents(path.c_str(), log->text.data(), log->text.size());
    if (status) VXErrorReport(status);
    return status;
}

int32_t ECOImportDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    ImportDialogState* s = gImport;
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            VXSetItemText(window, kECOImportDescriptionItem, s->description.c_str());
            VXSetItemChecked(window, kECOImportPreviewItem, s->preview);
            return 0;
        case kVXEndModalEvent:
            s->preview = VXGetItemChecked(window, kECOImportPreviewItem) != 0;
            s->confirmed = event->u.endModal.item == 1;
            return 0;
        default:
            return 0;
    }
}

bool RunECOImportDialog(const std::string& description, bool* preview) {
    ImportDialogState state;
    state.description = description;
    state.preview = *preview;
    ImportDialogState* saved = std::exchange(gImport, &state);
    VXModalDialog(kECOImportDialogTemplate, kVXPlaceCentre, ECOImportDialogHandler, nullptr);
    gImport = saved;
    if (state.confirmed) *preview = state.preview;
    return state.confirmed;
}

void ExportECO(ProjectRecord* project) {
    if (!project) {
        VXDisplayMessage(kECONoProjectMessage);
        return;
    }
    std::string name = project->file.spec.name;
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".PRX") == 0) name.resize(name.size() - 4);
    name += ".ECO";
    FileSpec spec{};
    spec.directory = project->file.spec.directory;
    if (!VXAskFileSave(kECOExportPrompt, name.c_str(), "QPLX", "QECO", true, &spec)) return;
    const std::string path = PathOf(spec);
    if (path.empty()) {
        VXErrorReport(-43);
        return;
    }
    (void)ExportECOFile(project, path.c_str());  // it reports its own failure
}

void BackAnnotate(ProjectRecord* project) {
    if (!project) {
        VXDisplayMessage(kECONoProjectMessage);
        return;
    }
    FileSpec spec{};
    spec.directory = project->file.spec.directory;
    if (!VXAskFileOpen(kECOBackAnnotatePrompt, "QECOTEXT", kVXPanelStartInFolder, &spec, nullptr)) return;
    const std::string path = PathOf(spec);
    if (path.empty()) {
        VXErrorReport(-43);
        return;
    }
    (void)BackAnnotateFile(project, path.c_str());  // it reports its own failure
}

void AddECOWindowHooks(ECOHooks& hooks, BackAnnotHooks& back) {
    hooks.beep = [] { VXBeep(); };
    hooks.showLog = ShowECOLog;
    hooks.importDialog = RunECOImportDialog;
    hooks.reportError = [](OSStatus status) { VXErrorReport(status); };
    back.alert = [](const char* text) { VXDisplayMessage(text); };
    back.showMessage = [](const char* text) { VXStaticMessage(kVXPlaceCentre, text ? text : ""); };
}

}  // namespace plexa
