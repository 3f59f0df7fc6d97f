// The Run Script and Edit Script commands.
#include "sheeteditor/scriptcommands.h"

#include <cstring>
#include <string>
#include <utility>

#include "design/report_compiler.h"
#include "design/report_interp.h"
#include "design/simlink_netlist.h"
#include "files/project.h"
#include "foundation/datafile.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/statustext.h"
#include "model/sheet.h"
#include "sheeteditor/spicewindows.h"
#include "symboleditor/filesympins.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"

namespace plexa {

namespace {

// Takes an entry of the scripts list either to a run or to an editor. RunScript goes through fixed
// steps: find the file, confirm the settings, compile to a token handle, execute, open the output;
// a step that fails or is cancelled ends the command there. The list and the editor choice are
// reached through gScriptHooks, whose slots may be empty and are tested before use. The dialog
// handler and the stop question are plain callbacks without an argument for state, so they read it
// from gScriptsDialog and gScriptRunWindow, which are set around the modal loop and around the
// run.
constexpr const char* kNoProject =
    "The sheet's project file must be opened before this command can be used.";
constexpr const char* kScriptNotFound = "The selected script file could not be found.";
constexpr uint16_t kScriptsDialogFlags = kVXPlaceThird | kVXDialogOnFrontScreen;
// Holds the 255 bytes a getScript hook may write plus the terminator. The hook is given no size,
// so a buffer passed to it must be at least this large.
constexpr int32_t kBundleIdSize = 256;
// Script files in a file panel: text files.
constexpr const char* kScriptFileTypes = "TEXT";

ScriptCommandHooks gScriptHooks;

// A working copy for one showing of the dialog. The controls are read into this copy, and the
// project's settings are touched only after confirmed has become true.
struct ScriptsDialogState {
    ProjectReportOptions options{};
    bool fromSheet = false;
    bool hasTarget = false;
    bool confirmed = false;
};
// Points at a local variable of RunReportScriptsDialog, so it is valid just while that function's
// modal loop runs.
ScriptsDialogState* gScriptsDialog = nullptr;

bool HasTarget(const char* bundleId) {
    return bundleId[0] != 0 && std::strcmp(bundleId, kNoTargetBundleId) != 0;
}

// The script's name without ".SXP" or ".txt".
std::string ScriptTitle(const FileSpec& file) {
    // Removes one extension at most: "parts.SXP" gives "parts" and "a.txt.SXP" gives "a.txt". A
    // name that consists of nothing but the extension is kept, since the size must be greater than
    // the extension's length, so the title is not emptied.
    std::string name = file.name;
    for (const char* extension : {".SXP", ".sxp", ".txt"}) {
        const size_t length = std::strlen(extension);
        if (name.size() > length && name.compare(name.size() - length, length, extension) == 0) {
            name.resize(name.size() - length);
            break;
        }
    }
    return name;
}

// A folder that has the script's name counts as a missing file.
bool FileThere(const FileSpec& file) {
    bool folder = false;
    return VXFileExists(&file, &folder) && !folder;
}

// Gives an empty string when the path cannot be had or does not fit with its terminator, so a path
// cut short is not passed on.
std::string PathOf(const FileSpec& file) {
    char path[kSpiceCircuitPathSize];
    uint32_t needed = 0;
    if (PathNameFromFileSpec(&file, false, path, sizeof path, &needed) != status::kNoErr ||
        needed >= sizeof path)
        return {};
    return std::string(path, needed);
}

// An empty application is none: the desktop chooses.
OSStatus OpenDocument(const std::string& path, const char* application) {
    // Both ways of opening below then see a single form of "no application", the null pointer.
    if (application && !*application) application = nullptr;
    if (gScriptHooks.openDocument) return gScriptHooks.openDocument(path.c_str(), application);
    return VXLaunchDocument(path.c_str(), application, true, false);
}

const char* TextEditor() {
    const char* editor = gScriptHooks.textEditorApplication ? gScriptHooks.textEditorApplication()
                                                            : nullptr;
    return editor && editor[0] ? editor : nullptr;
}

// The output of a run opened: with the script's target application, else (none, or not on this
// desktop) with the user's text editor, else with the desktop's own choice; told when nothing
// opens it.
void OpenScriptOutput(const FileSpec& output, const char* bundleId) {
    std::string application;
    if (HasTarget(bundleId) && VXFindAppWithBundleIdentifier(bundleId, &application) != status::kNoErr)
        application.clear();  // not installed: the text editor opens the output
    if (application.empty())
        if (const char* editor = TextEditor()) application = editor;
    const std::string path = PathOf(output);
    if (OpenDocument(path, application.empty() ? nullptr : application.c_str()) == status::kNoErr) return;
    const std::string message = "The output \"" + std::string(output.name) +
                                "\" was written, but no application could open it. Choose a text editor "
                                "in Preferences, or open the file yourself:\n" + path;
    VXDisplayMessage(message.c_str());
}

// The entry's file, found again through a file panel when it is missing; false when there is
// none to run.
bool FindScript(int32_t* index, FileSpec* file, char* bundleId) {
    // A missing hook and an unknown index end alike, without a message. On success index, file and
    // bundleId describe the same entry, also after a replacement.
    if (!gScriptHooks.getScript || !gScriptHooks.getScript(*index, file, bundleId)) return false;
    if (FileThere(*file)) return true;
    if (VXStandardAlert(kScriptNotFound, "", "Browse...", "Cancel") != kVXAlertFirstButton)
        return false;
    FileSpec chosen = *file;
    if (!VXAskFileOpen("Choose Script", kScriptFileTypes, kVXPanelChoosePrompt, &chosen, nullptr))
        return false;
    // Without the hook nothing can take the new file, which counts as a refusal, the same as -1.
    const int32_t used = gScriptHooks.replaceScript ? gScriptHooks.replaceScript(*index, &chosen) : -1;
    // The entry is read again instead of taking the chosen file, because the hook may answer with
    // another entry of that name, which has its own file and bundle id.
    if (used < 0 || !gScriptHooks.getScript(used, file, bundleId)) return false;
    *index = used;
    // The entry answered may be an older one whose file is missing too, so the file is tested once
    // more.
    return FileThere(*file);
}

void ShowOptions(VXWindowRecordTag* dialog, const ScriptsDialogState& s) {
    // The stored choice of the current sheet is shown only when the command came from a sheet;
    // otherwise that button is disabled below and the whole project is selected.
    VXSelectRadioButton(dialog, s.fromSheet && s.options.startAtFrontSheet ? kScriptCurrentSheetItem
                                                                           : kScriptWholeProjectItem);
    VXSetItemEnabled(dialog, kScriptCurrentSheetItem, s.fromSheet);
    VXSetItemChecked(dialog, kScriptDescendItem, s.options.descend);
    VXSetItemInt(dialog, kScriptLevelLimitItem, s.options.levelLimit);
    VXSetItemChecked(dialog, kScriptOpenOutputItem, s.options.openOutput);
    VXSetItemEnabled(dialog, kScriptOpenOutputItem, s.hasTarget);
}

void ReadOptions(VXWindowRecordTag* dialog, ScriptsDialogState* s) {
    // The range is enforced before the field is read, so the value fits the uint16_t it is
    // narrowed to: the largest, 9999, is well below 65535.
    VXEnforceItemIntRange(dialog, kScriptLevelLimitItem, 0, kScriptLevelLimitMax, true);
    s->options.startAtFrontSheet =
        VXGetSelectedRadioButton(dialog, kScriptWholeProjectItem) == kScriptCurrentSheetItem;
    s->options.descend = VXGetItemChecked(dialog, kScriptDescendItem) != 0;
    s->options.levelLimit = uint16_t(VXGetItemInt(dialog, kScriptLevelLimitItem));
    s->options.openOutput = VXGetItemChecked(dialog, kScriptOpenOutputItem) != 0;
}

}  // namespace

void SetScriptCommandHooks(const ScriptCommandHooks& hooks) { gScriptHooks = hooks; }
const ScriptCommandHooks& GetScriptCommandHooks() { return gScriptHooks; }

// Fills the controls at creation and reads them back only when the modal loop ends with item 1.
// Any other ending leaves confirmed false, and the edits are dropped with the state.
int32_t ReportScriptsDialogHandler(VXWindowRecordTag* dialog, VXEventRecord* event) {
    ScriptsDialogState* s = gScriptsDialog;
    if (!s) return 0;
    if (event->kind == kVXCreateEvent) {
        ShowOptions(dialog, *s);
    } else if (event->kind == kVXEndModalEvent && event->u.endModal.item == 1) {
        ReadOptions(dialog, s);
        s->confirmed = true;
    }
    return 0;
}

bool RunReportScriptsDialog(const char* title, ProjectReportOptions* options, bool fromSheet,
                            bool hasTarget) {
    ScriptsDialogState state;
    state.options = *options;
    state.fromSheet = fromSheet;
    state.hasTarget = hasTarget;
    // The earlier pointer is kept and put back after the loop, so a nested call would not leave
    // the outer dialog without its state.
    ScriptsDialogState* saved = std::exchange(gScriptsDialog, &state);
    VXWindowRecordTag* dialog = VXLoadDialogWindow(kReportScriptsTemplate, 3, 0, kScriptsDialogFlags,
                                                   0, ReportScriptsDialogHandler, nullptr);
    // A dialog that cannot be loaded leaves confirmed false, so the caller sees the same answer as
    // for Cancel.
    if (dialog) {
        VXSetWindowTitle(dialog, title ? title : "");
        VXRunModalWindow(dialog);
    }
    gScriptsDialog = saved;
    if (!state.confirmed) return false;
    options->startAtFrontSheet = state.options.startAtFrontSheet;
    options->descend = state.options.descend;
    options->levelLimit = state.options.levelLimit;
    // The check box is disabled for a script without a target application, so the stored choice is
    // left for scripts that have one.
    if (hasTarget) options->openOutput = state.options.openOutput;
    return true;
}

namespace {
// The window of the script that runs, with its Stop button; none between runs.
void* gScriptRunWindow = nullptr;
}  // namespace

// The Stop button is asked first, and only while a run has its window open; the key test works
// without that window.
bool ScriptCancelKey() {
    return (gScriptRunWindow && StopWindowIdle(gScriptRunWindow)) || VXTestCancelKey();
}

void AlertScriptError(const ScriptErrorReport* report) {
    std::string message = report->message ? report->message : "";
    // A plain status has no compiler text, and a compiler error may come without one; both fall
    // back to the text for the code.
    if (report->kind == ScriptErrorKind::kStatus || message.empty()) {
        char reason[256];
        message = StatusReportText(report->code, VXGetErrorString(report->code, reason));
    }
    std::string where = report->fileName ? report->fileName : "";
    if (report->line > 0) where = "Line " + std::to_string(report->line) + " of \"" + where + "\"";
    if (report->line > 0 && report->sourceLine && *report->sourceLine) where += ":\n" + std::string(report->sourceLine);
    VXStandardAlert(message.c_str(), where.c_str(), "OK", "");
}

void RunScript(ProjectRecord* project, SheetRecord* sheet, int32_t index) {
    if (!project && sheet) project = sheet->project;
    if (!project) {
        VXDisplayMessage(kNoProject);
        return;
    }
    FileSpec script{};
    char bundleId[kBundleIdSize] = {};
    if (!FindScript(&index, &script, bundleId)) return;
    // The key skips the dialog and with it any change of the stored settings. Otherwise the dialog
    // writes straight into the project's reportOptions, which the run reads below.
    if (!VXTestKey(kScriptOptionKey) &&
        !RunReportScriptsDialog(ScriptTitle(script).c_str(), &project->reportOptions,
                                sheet != nullptr, HasTarget(bundleId)))
        return;
    SynchronizeProjectFileSymbols(project);
    Handle tokens = nullptr;
    OSStatus err = TokenizeScript(project, &script, &tokens);
    if (err != status::kNoErr || !tokens) {
        // The handle belongs to this function from here on: it is freed on this error path, and
        // after the run whatever the run's result.
        if (tokens) MemFree(tokens);
        VXErrorReport(err);  // nothing for -128: the compiler showed the error
        return;
    }
    const ProjectReportOptions& options = project->reportOptions;
    // The root stays null when the whole project is to be reported, and also when the front sheet
    // was asked for but the command has no sheet.
    SheetInstance* root =
        options.startAtFrontSheet && sheet ? sheet->hierarchyContext : nullptr;
    FileSpec output{};
    // While it runs, a window with a Stop button and the interrupt
    // key (Escape, or Ctrl and period) stop the script: the interpreter asks between the rounds of
    // its loops.
    gScriptRunWindow = OpenStopWindow(ScriptTitle(script).c_str(), kScriptRunningMessage);
    err = ExecuteReportScript(project, root, options.descend != 0,
                              ScriptRunLevelLimit(options.levelLimit, options.descend != 0),
                              tokens, bundleId, &script, &output);
    // Closed and cleared before the result is looked at, so a failed run does not leave
    // ScriptCancelKey asking a window that is gone.
    CloseStopWindow(gScriptRunWindow);
    gScriptRunWindow = nullptr;
    MemFree(tokens);
    if (err != status::kNoErr) {
        VXErrorReport(err);
        return;
    }
    // A run can succeed without naming an output, so the name and the file are both tested before
    // anything is opened.
    if (options.openOutput && output.name[0] && FileThere(output)) OpenScriptOutput(output, bundleId);
}

void EditScriptFile(int32_t index) {
    FileSpec script{};
    char bundleId[kBundleIdSize] = {};
    if (!gScriptHooks.getScript || !gScriptHooks.getScript(index, &script, bundleId) ||
        !FileThere(script)) {
        VXDisplayMessage(kScriptNotFound);
        return;
    }
    std::string application;
    if (const char* editor = TextEditor()) {
        application = editor;
    } else {
        FileSpec chosen{};
        if (!VXAskFileOpen("Choose Application", "APPL", kVXPanelChoosePrompt, &chosen, nullptr))
            return;
        // The application picked here serves this one opening and is not stored. If its path
        // cannot be had it is empty, and OpenDocument then leaves the choice to the desktop.
        application = PathOf(chosen);
    }
    VXErrorReport(OpenDocument(PathOf(script), application.c_str()));
}

}  // namespace plexa
