// The editor composition: the sheet editor's tables, and its windows and dialogs in the core's
// where the core answers quietly: alerts and error reports, questions, file panels, the message
// window, the sheet windows' invalidation and redraw, the project, ECO, annotation and simulator
// windows.
#include "app/editor_tables.h"
#include "app/prefs.h"
#include "app/prefsdialog.h"
#include "app/recentmenus.h"
#include "app/shell.h"
#include "app/shellutil.h"
#include "app/viewcommands.h"
#include "files/filesymbols.h"
#include "files/sheetfile.h"
#include "foundation/statustext.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "library/itemcache.h"
#include "library/libhistory.h"
#include "symboleditor/libeditor.h"
#include "model/elements.h"
#include "model/sheet.h"
#include "sheeteditor/drawingwindow.h"
#include "sheeteditor/search.h"
#include "app/logwindow.h"
#include "sheeteditor/annotatedialog.h"
#include "sheeteditor/simtools.h"
#include "sheeteditor/ecowindows.h"
#include "sheeteditor/hierarchywindows.h"
#include "sheeteditor/projectcommands.h"
#include "sheeteditor/sheetgrid.h"
#include "sheeteditor/sheetopen.h"
#include "sheeteditor/sheetrelease.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheetsettings.h"
#include "sheeteditor/projectsettings.h"
#include "sheeteditor/projectwindow.h"
#include "sheeteditor/savecommands.h"
#include "sheeteditor/scriptcommands.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/wiretracking.h"
#include "sheeteditor/sheetsymbolui.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/toolbars.h"
#include "sheeteditor/sheetundo.h"
#include "symboleditor/filesympins.h"
#include "symboleditor/symeditor.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_window.h"
#include "sheeteditor/dxfexportui.h"
#include "sheeteditor/sheetview.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/wiredrag.h"

namespace plexa {

namespace {

// The message window: a text shows it, an empty or missing one takes it down.
void ShowStaticMessage(const char* text) { VXStaticMessage(kVXPlaceCentre, text ? text : ""); }
// The closing slot takes no text, so it gets a function of its own that sends the empty text which
// takes the window down.
void CloseStaticMessage() { VXStaticMessage(kVXPlaceCentre, ""); }

// A question with two buttons; true for the first.
bool AskFirst(const char* message, const char* first, const char* second) {
    // Any answer other than the first button gives false, so a question put through here must have
    // the action to carry out as its first button and the harmless one as its second.
    return VXStandardAlert(message, "", first, second) == kVXAlertFirstButton;
}
// Writing is the first button, so true means write; Cancel gives false.
bool AskWriteAnyway(const char* message) { return AskFirst(message, "Write Anyway", "Cancel"); }
// The mirror of AskFirst: the buttons stand in the order given, but true means the second one was
// chosen. The two have the same signature, so the compiler will not notice if one is put in a slot
// meant for the other.
bool AskSecond(const char* message, const char* first, const char* second) {
    return VXStandardAlert(message, "", first, second) == kVXAlertSecondButton;
}

// A failure with the line that names what failed above the status's own message.
void ReportWithMessage(OSStatus status, const char* message) {
    // Success and a cancelled panel are no failures to show, so a caller can pass on whatever
    // status it ended with without testing it first.
    if (!status || status == status::kUserCancelled) return;
    // With no line to name what failed, the status is reported on its own; otherwise the alert
    // would have an empty heading.
    if (!message || !*message) {
        VXErrorReport(status);
        return;
    }
    // Below the line, the status as the error report words it.
    char reason[256];
    // The string that StatusReportText returns lasts until the end of this statement, so its
    // c_str() stays good while the alert is up. Keep the call inside the argument list, or hold
    // the string in a variable; a saved pointer alone would dangle.
    VXStandardAlert(message, StatusReportText(status, VXGetErrorString(status, reason)).c_str(), "OK", "");
}

OSStatus AskSaveFile(const char* prompt, const char* creator, const char* type, FileSpec* out) {
    // No name is proposed, and the false says that the file spec holds no folder to start in, so
    // the caller need not fill it beforehand.
    return RunSaveFilesPanel(prompt, "", false, creator, type, out);
}

// The report scripts' save panel, starting in the folder: the full path of the chosen file.
bool AskSaveReportFile(const char* prompt, const char* defaultName, const char* folder, char* path, int32_t size) {
    FileSpec spec{};
    // A folder that is null, empty or cannot be turned into a directory is not an error: inFolder
    // is then false and the panel opens without a starting folder. The && order matters, as the
    // pointer is tested before its first character is read.
    const bool inFolder =
        folder && *folder && DirectoryFromDirectoryURL(folder, &spec.directory) == status::kNoErr;
    // Cancelling and failing both end here as false, with the caller's path buffer not yet
    // written.
    if (RunSaveFilesPanel(prompt, defaultName ? defaultName : "", inFolder, "", "TEXT", &spec) != status::kNoErr)
        return false;
    // True only if the full path could be made for the buffer. The size must not be negative,
    // since the cast would turn it into a huge length.
    return PathNameFromFileSpec(&spec, false, path, size_t(size), nullptr) == status::kNoErr;
}

// The core's slots that the sheet editor's windows answer.
void ComposeSheetEditorForCore(CoreHookTables& t) {
    t.dxf.displayMessage = VXDisplayMessage;
    t.dxf.errorReport = VXErrorReport;
    t.dxf.askSaveFile = AskSaveFile;

    t.model.invalSheetView = InvalSheetWindowArea;
    t.symbols.invalSheetView = InvalSheetWindowArea;
    t.symbols.showMessage = VXDisplayMessageOverUpdatedWindows;
    // The slot's leading number is dropped, and OpenLibrarySheetFile is supplied as the routine
    // for opening the sheet file.
    t.symbols.openLibBrowserFile = [](int32_t, VXWindowRecordTag** window) { return OpenLibBrowserFile(window, OpenLibrarySheetFile); };
    t.symbols.invalidateActiveBrowser = InvalidateActiveBrowser;

    t.sheetPorts.openSheetContext = [](ProjectRecord* p, SheetNode* node) { return OpenSheetContext(p, node, false); };
    t.sheetPorts.openSheetFile = OpenSchematicSheet;
    AddSheetSaveCommands(t.sheetSave);
    t.pathSearch.showMessage = ShowStaticMessage;
    t.pathSearch.cancelKey = VXTestCancelKey;
    // The project and hierarchy tables are filled by several calls, projectOpen being passed to
    // two of them. Where two write the same slot the later one stands, so keep the order, with the
    // single hierarchy slots set after the calls.
    AddProjectCommands(t.projectOpen);
    AddProjectWindowHooks(t.projects, t.projectOpen, t.hierarchy);
    AddSheetOpenHierarchyHooks(t.hierarchy);
    t.hierarchy.report = ReportWithMessage;
    t.hierarchy.note = VXDisplayMessage;
    // This slot takes true for the second button, while the reports' ask below takes it for the
    // first. Exchanging the two functions would turn every answer round.
    t.hierarchy.ask = AskSecond;
    t.hierarchy.chooseSheetFiles = ChooseSheetFiles;
    t.hierarchy.refreshSheetTexts = [](ProjectRecord* project) { UpdateProjectSheetText(project, false); };
    t.hierarchy.resolveSheetContexts = ResolveSheetContexts;
    t.resequence.showMessage = ShowStaticMessage;
    t.resequence.closeMessage = CloseStaticMessage;
    t.resequence.reportError = VXErrorReport;
    t.resequence.keepUnsaved = ShowSheetInWindow;

    t.itemCache.message = VXDisplayMessage;
    t.itemCache.reportError = VXErrorReport;
    t.libHistory.message = VXDisplayMessage;
    t.libFinder.message = VXDisplayMessage;
    t.libFinder.status = ShowStaticMessage;

    AddAnnotationDialogHooks(t.annotation);
    t.reports.alert = VXDisplayMessage;
    t.reports.ask = AskFirst;
    t.reports.askWriteRepeated = AskWriteAnyway;
    t.reports.askSave = AskSaveReportFile;
    t.reports.cancelKey = ScriptCancelKey;
    t.scriptError = AlertScriptError;
    AddECOWindowHooks(t.eco, t.backAnnotation);
    // Set after AddECOWindowHooks has had the table, so this answer stands whatever that call put
    // there.
    t.eco.synchFileSymbols = SynchronizeProjectFileSymbols;
    AddSpiceWindows(t.spiceLink, t.spiceSession, t.spiceNetlist, t.spiceSheets);
}

}  // namespace

// Only writes into the two tables; nothing takes effect until InstallEditorHooks hands them to
// SetCoreHooks and SetEditorHooks. The core table arrives already composed, so an assignment here
// replaces its earlier answer. ComposePreferences later adds its own slots to tables also written
// here, such as sheetOpen, sheetTools and wireTracking, so set single slots and leave the rest of
// a table alone.
void ComposeSheetEditor(CoreHookTables& core, EditorHookTables& editor) {
    ComposeSheetEditorForCore(core);

    AddLogWindowHooks(core.hierarchy, editor.symbolUpdate, core.projects, editor.sheetWindow, editor.searchLog);
    AddSpiceToolBarHooks(editor.spiceWindows, core.spiceSession);
    editor.sheetWindow.changesDiscarded = RemoveLogSymbolLinksWithNewSerialNumbers;
    // A failed save was reported; the window stays.
    editor.sheetWindow.closeSheetWindow = [](VXWindowRecordTag* w) { (void)CloseSheetWindowOfShell(w, kCloseAsking); };
    // The lambda reads gStandardMenuBar at each activation, so the bar need not exist yet when the
    // tables are composed.
    editor.sheetWindow.activated = [](VXWindowRecordTag*) { InstallMenuBar(gStandardMenuBar); };
    editor.sheetWindow.zoomGesture = [](VXWindowRecordTag* w, const VXEventRecord* e) { return SheetZoomGestureHook(w, e); };

    // The file's name is read without a test, so whoever reports through this slot must pass a
    // file.
    editor.sheetOpen.report = [](OSStatus status, const FileSpec* file) { VXOpenErrorReport(file->name, status); };
    editor.sheetOpen.addRecentFile = [](const FileSpec* file, const char* type) { UpdateRecentFilesMenu(file, type); };
    editor.sheetOpen.checkSheet = CheckSheet;
    editor.sheetOpen.reportCheck = SchError;
    editor.sheetOpen.revealSymbol = RevealSerializedSymbol;

    editor.scriptCommands.openDocument = [](const char* path, const char* app) { return VXLaunchDocument(path, app, true, false); };

    editor.sheetSymbolUI.setSheetModified = [](SheetRecord* sheet, uint32_t kind) { SetSheetModifiedStatus(sheet, int32_t(kind)); };
    editor.sheetSymbolUI.markSheetsWithChildSymbols = MarkSheetsContainingChildSymbolFromSheet;

    editor.symbolUpdate.message = VXDisplayMessage;

    // Rows cut or copied in an attribute editor are what the clipboard holds until the next copy.
    editor.attributeClip.claimClipboard = [] { ResetScrap(kScrapAttributes); };
    // True until something else changes the clipboard. ResetScrap records the change count, say 7,
    // together with the kind; a copy made elsewhere moves the count to 8, GetScrapType then
    // answers kScrapForeign, and the rows no longer count as current.
    editor.attributeClip.clipboardIsCurrent = [] { return GetScrapType() == kScrapAttributes; };
    editor.colorPopups.getColor = [](int32_t index) { return GetIndexedGrafColor(index); };
    editor.colorPopups.setColor = [](int32_t index, uint32_t color) { SetIndexedGrafColor(index, color); };

    core.itemCache.resetPlaceTransformation = [] { gPlaceTransformation = 0; };

    editor.sheetTools.editPrefs = EditPrefsFromDrawingTools;
    editor.sheetTools.setScaledViewPosition = SetScaledViewPostion;
    editor.sheetTools.trackZoomRect = TrackZoomRect;
    editor.sheetTools.revealProjectSheetNode = RevealProjectSheetNode;
    editor.sheetTools.searchWindowActive = IsSearchWindowActive;

    editor.wireTracking.connectSound = ConnectBeep;
    core.sheetColors.setForeColor = SetPreferredSheetForeColor;
    core.sheetColors.setBackColor = SetPreferredSheetBackColor;
    core.sheetColors.colorPreferred = SheetColorDisplay;
    core.sheetStore.setModified = SheetEditorModifiedStatus;
    core.sheetLoad.openSheets = SheetWindowSheets;
    core.sheetSave.windowPlace = SheetWindowPlace;
    core.model.windowSheet = SheetOfWindow;
    core.model.detachSheetWindows = DetachSheetWindows;
    core.model.releaseSheetEditorParts = ReleaseSheetEditorParts;
    core.model.collectTextOwnerChange = CollectUndoSheetTextOwner;
    core.projects.releaseEditState = ReleaseProjectEditState;
    // The same function also answers for sheetSave and imageLists below, so a change to it affects
    // symbol changes, saving and image lists alike.
    core.symbols.clearSheetUndoAction = ClearSheetUndoAction;
    core.sheetSave.prepare = EndSheetEditingForSave;
    core.sheetSave.dropUndoAction = ClearSheetUndoAction;
    core.symbolTexts.buildDrawingSelectRgn = BuildDrawingSelectRgn;
    core.symbolTexts.setRulerGuidePositions = SetRulerGuidePositions;
    core.imageLists.clearUndoAction = ClearSheetUndoAction;
    core.spiceSession.beep = VXBeep;
    core.dxfExport.progressMessage = ShowDXFExportProgress;
}

}  // namespace plexa
