// The simulator tool bar (see simtools.h).
#include "sheeteditor/simtools.h"

#include <string>

#include "design/simlink.h"
#include "design/simlink_frame.h"
#include "design/simlink_netlist.h"
#include "design/simlink_session.h"
#include "design/simlink_strings.h"
#include "design/simlink_sheet.h"
#include "files/instances.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "files/project.h"
#include "files/sheetspec.h"
#include "model/sheet.h"
#include "model/texts.h"
#include "files/sheetstore.h"
#include "sheeteditor/sheetselect.h"
#include "sheeteditor/sheettools.h"
#include "sheeteditor/sheetview.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/spicewindows.h"
#include "sheeteditor/wiredrag.h"
#include "graphics/colors.h"
#include "platform/input_platform.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_templates.h"
#include "toolkit/vx_tooltips.h"
#include "toolkit/vx_window.h"

namespace plexa {
namespace {

// Keeps a simulator tool bar in sheet windows while the simulator link is up, and turns its
// controls into link messages and sheet changes. The bar's handler passes control events to
// ControlAction, while UpdateSpiceToolsStatus rebuilds both lists from the project and then
// decides which controls are enabled. The bars share one running-analysis record: a click on run
// only sends a message, and SetRunningAnalysis records the state when the session hook reports it.
// Idle events then turn the run icon or, with nothing running, fetch pending annotation.
// AddSpiceToolBarHooks connects the bar to the link.
constexpr uint32_t kToolBrushColor = 0x0C000000;  // brush 12
constexpr uint32_t kRunWithOption = 0x20, kRunNetlistRegenerated = 0x01;
constexpr uint32_t kIconStepTicks = 4;
constexpr int32_t kBusyCursorId = 2001;  // the first of the busy cursors
constexpr int16_t kButtons[] = {kSpiceShowLabels, kSpicePlaceLabel, kSpiceRun, kSpiceUpdate, kSpiceGraphSignals};


// A fetch of simulator annotation is under way (no nested fetch).
bool gFetching = false;

// Either flag is enough for the bar to be shown. Both start at 0, so flags the call leaves
// untouched count as link down.
bool LinkUp() {
    uint8_t connected = 0, server = 0;
    (void)GetSpiceLinkStatus(false, &connected, &server);  // without begin it cannot fail
    return connected || server;
}

SheetRecord* SheetOfBar(VXWindowRecordTag* window) {
    return window ? SheetOfWindow(window) : nullptr;
}

SpiceAnalysisRecord* SelectedAnalysis(ProjectRecord* project) {
    return project ? GetCurrentSpiceAnalysis(project) : nullptr;
}

void LoadMaps(ProjectRecord* project) {
    VXPushCursor(kBusyCursorId);
    (void)LoadProjectSpiceMaps(project);  // without maps no analysis counts as the sheet's
    VXPopCursor();
}

// A call that arrives while a fetch is under way returns without fetching. IdleSpiceToolBar tests
// the same flag first, so that it does not clear the sheet's pending mark for a fetch that was
// skipped here.
void FetchAnnotation(SheetRecord* sheet) {
    if (gFetching) return;
    gFetching = true;
    RetrieveSheetSpiceAnnotation(sheet);
    gFetching = false;
}

// The icon is stored even when there is no bar, because a bar created later takes its icon from
// the shared record. Restarting the ticks gives the new icon its full interval.
void SetRunIcon(VXWindowRecordTag* bar, int32_t icon) {
    TheRunningAnalysis().icon = icon;
    TheRunningAnalysis().iconTicks = VXGetTicks();
    if (bar) VXSetIconId(bar, kSpiceRun, icon);
}

// Run or pause the project's selected analysis.
void RunClicked(SheetRecord* sheet, VXWindowRecordTag* bar, bool option) {
    ProjectRecord* project = sheet->project;
    SpiceAnalysisRecord* analysis = SelectedAnalysis(project);
    // Done ahead of the early returns below, so the button is released whatever the click leads
    // to.
    VXSetButtonState(bar, kSpiceRun, 0);
    // While something runs, the click counts only if the selected analysis is the running one, in
    // the same project. A project match alone is not enough, since ids are compared too.
    if (TheRunningAnalysis().id) {
        if (!analysis || TheRunningAnalysis().project != project || TheRunningAnalysis().id != GetSpiceAnalysisId(analysis)) return;
        // Only an option click on a paused run falls through to the netlist check below. A plain
        // click, or an option click on a run that is not paused, sends its message here with the
        // netlist left alone.
        if (!TheRunningAnalysis().paused || !option) {
            if (SpiceMessageRecord* m = BuildSpiceMessage(kSpiceRunAnalysis, project, GetSpiceAnalysisId(analysis),
                                                          option ? kRunWithOption : 0, 0, 0, false, nullptr, 0)) {
                (void)TransmitSpiceMessage(m, true);  // a message that cannot go leaves the state as it is
                DestroySpiceMessage(m);
            }
            return;
        }
    } else if (!analysis) {
        return;
    }
    uint32_t flags = option ? kRunWithOption : 0;
    // Equal times count as changed: dirty at 100 with a netlist of 100 regenerates, dirty at 99
    // does not. If regeneration fails nothing is sent, so the simulator is not asked to run from
    // an outdated netlist.
    if (GetProjectDirtyTime(project) >= project->settings.lastNetlistTime) {
        if (!RegenerateSpiceNetList(project, project->netlistRoot, false, nullptr)) return;
        flags |= kRunNetlistRegenerated;
    }
    if (SpiceMessageRecord* m = BuildSpiceMessage(kSpiceRunAnalysis, project, GetSpiceAnalysisId(analysis), flags, 0,
                                                  0, false, nullptr, 0)) {
        (void)TransmitSpiceMessage(m, true);  // the simulator's reply tells whether it runs
        // The message stays ours after transmission, so it is destroyed whether or not it could be
        // sent.
        DestroySpiceMessage(m);
    }
}

void AnalysisChosen(SheetRecord* sheet, int32_t index) {
    ProjectRecord* project = sheet->project;
    if (!project) return;
    // Remembered before the selection changes; picking the entry that is already selected then
    // refreshes the bar but invalidates nothing.
    SpiceAnalysisRecord* before = SelectedAnalysis(project);
    SetCurrentSpiceAnalysis(project, index);
    SpiceAnalysisRecord* chosen = SelectedAnalysis(project);
    UpdateSpiceToolsStatus(sheet);
    // The running analysis is left out, so selecting it again does not invalidate it in the middle
    // of its run.
    if (chosen != before && chosen && !(TheRunningAnalysis().project == project && TheRunningAnalysis().id == GetSpiceAnalysisId(chosen))) {
        InvalidateProjectSpiceAnalysis(project, chosen, true);
        UpdateSpiceParameters(project);
    }
}

void GraphChosen(SheetRecord* sheet, int32_t entry) {
    SpiceAnalysisRecord* analysis = SelectedAnalysis(sheet->project);
    if (!analysis) return;
    // Kept as the list position, not the graph number. Entry 0 is "New Graph" and entry 1 the
    // separator, so entry 2 is graph 0 and entry 5 is graph 3.
    analysis->selectedGraph = uint16_t(entry);
    if (entry < 2) return;  // "New Graph" is sent with the first signal picked
    if (SpiceMessageRecord* m = BuildSpiceMessage(kSpiceAddGraph, sheet->project, GetSpiceAnalysisId(analysis),
                                                  GetSpiceAnalysisGraphId(analysis, entry - 2), 0, 0, false,
                                                  nullptr, 0)) {
        (void)TransmitSpiceMessage(m, true);  // nothing to undo when it cannot go
        DestroySpiceMessage(m);
    }
}

int32_t ControlAction(SheetRecord* sheet, VXWindowRecordTag* bar, const VXEventRecord* event) {
    // Runs before every control's action, since several of them change the selected tool or the
    // sheet's texts.
    CleanupSplitWireList(sheet);
    const auto item = int16_t(event->u.control.item);
    switch (item) {
    case kSpiceShowLabels: {
        const bool shown = !sheet->nodeValuesShown;
        SetSheetModifiedStatus(sheet, kSheetReasonDrawing | kSheetReasonForgetUndo);
        VXSetButtonState(bar, kSpiceShowLabels, shown);
        // Hiding the labels also drops the selection and the label tool, so neither is left
        // working on texts that are about to disappear.
        if (!shown) {
            ClearDrawingSelection(sheet);
            if (sheet->selectedTool == kSpicePlaceLabel) SetDrawingTool(sheet, kDrawToolSelect);
        }
        SetNodeValuesVisible(sheet, shown);
        return 1;
    }
    case kSpiceRun: RunClicked(sheet, bar, VXTestKey(kPlatformKeyOption)); return 1;
    case kSpiceUpdate: FetchAnnotation(sheet); return 1;
    case kSpiceAnalyses: AnalysisChosen(sheet, event->u.control.values.pair.second); return 1;
    case kSpiceGraphs: GraphChosen(sheet, event->u.control.values.pair.second); return 1;
    case kSpicePlaceLabel:
    case kSpiceGraphSignals:
        // The click was in the bar, so the focus goes to the drawing view before its tool is
        // chosen.
        SetDrawViewFocus(sheet);
        SetDrawingTool(sheet, uint16_t(item));
        return 1;
    default: return 0;
    }
}

}  // namespace

// A null sheet stands for the whole list of sheet windows.
void HideShowSpiceTools(SheetRecord* sheet) {
    const bool up = LinkUp();
    // Acts only when the link state and the presence of a bar disagree, so repeated calls for an
    // unchanged link do nothing.
    const auto one = [up](SheetRecord* s) {
        if (!s || !s->window) return;
        if (up && !s->simulatorTools) {
            // The sheet travels as the window's data, and the handler's create event stores the
            // bar in simulatorTools. The calls below depend on that pointer.
            VXWindowRecordTag* bar = VXCreateDividedChildWindow(nullptr, 0, 0, s->window, kSpiceToolBarHeight, 0, s,
                                                                DrawingSpiceToolsHandler);
            if (!bar) return;
            char text[256];
            for (int16_t button : kButtons)
                if (*RetrieveToolTipMessage(button, text)) VXAddToolTip(bar, -1, kVXControlToolTip, nullptr, button, text);
            // The create event leaves the controls inactive. The front sheet's bar is activated
            // here; others wait for their own activate event.
            if (GetFrontSheet(true) == s) {
                UpdateSpiceToolsStatus(s);
                VXSetWindowControlsActive(bar, true);
            }
            // Applies the option kept in the sheet to its texts, which were hidden when an earlier
            // bar went away.
            SetNodeValuesVisible(s, s->nodeValuesShown != 0);
            // The sheet's view moved down to make room for the bar: all of it is drawn again.
            RedrawSheetWindow(s);
        } else if (!up && s->simulatorTools) {
            // These two tools belong to the bar, so the sheet goes back to selecting before the
            // bar is removed.
            if (s->selectedTool == kSpicePlaceLabel || s->selectedTool == kSpiceGraphSignals)
                SetDrawingTool(s, kDrawToolSelect);
            VXWindowRecordTag* bar = s->simulatorTools;
            // Cleared before the window is destroyed, so code reached during destruction finds no
            // bar and returns instead of using a dying window.
            s->simulatorTools = nullptr;
            VXDestroyWindow(bar);
            ShowNodeValueTexts(s, false);  // the option stays: the labels come back with the link
            RedrawSheetWindow(s);  // the view takes the bar's room back
        }
    };
    if (sheet) {
        one(sheet);
        return;
    }
    for (SheetRecord* s : SheetWindowSheets(true)) one(s);
}

// Without a sheet for the window, every event is reported as unhandled. Otherwise only control
// events can return 1, and only for items that ControlAction knows.
int32_t DrawingSpiceToolsHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SheetRecord* sheet = SheetOfBar(window);
    if (!sheet) return 0;
    switch (event->kind) {
    case kVXCreateEvent:
        sheet->simulatorTools = window;
        QZSetColor(window->graf.port, kToolBrushColor, true);
        VXSetWindowControlsActive(window, false);
        (void)VXLoadControls(window, kSpiceToolsTemplate, 0, 0, 0);  // a missing template leaves an empty bar
        // A bar opened in the middle of a run starts at the icon step the shared record has
        // reached.
        VXSetIconId(window, kSpiceRun, TheRunningAnalysis().icon);
        UpdateSpiceToolsStatus(sheet);
        return 0;
    case kVXActivateEvent:
        if (NeedActivateInval(window, event)) {
            Rect all{};
            VXGetClientRect(window, &all);
            VXInvalRect(window, &all);
            // Only activation rebuilds the lists; a bar losing activation is just redrawn and its
            // controls made inactive.
            if (event->u.activate.activated) UpdateSpiceToolsStatus(sheet);
        }
        VXSetWindowControlsActive(window, event->u.activate.activated != 0);
        return 0;
    case kVXTrackControlEvent:
        // Before the analysis list is used, entries that do not apply to this sheet's place in the
        // hierarchy are disabled. The maps are loaded first, under the busy cursor, because
        // IsAnalysisInstance needs them for its answer.
        if (event->u.control.item == kSpiceAnalyses && sheet->project) {
            ProjectRecord* project = sheet->project;
            LoadMaps(project);
            for (int32_t i = 0; i < CountSpiceAnalyses(project); ++i)
                VXSetListItemEnabled(window, kSpiceAnalyses, i,
                                     IsAnalysisInstance(project, sheet->hierarchyContext, GetSpiceAnalysis(project, i)));
        }
        return 0;
    case kVXTrackingEndEvent:
        // Undoes the disabling done when tracking began, whichever control was tracked.
        if (sheet->project)
            for (int32_t i = 0; i < CountSpiceAnalyses(sheet->project); ++i)
                VXSetListItemEnabled(window, kSpiceAnalyses, i, true);
        return 0;
    case kVXControlEvent: return ControlAction(sheet, window, event);
    default: return 0;
    }
}

void UpdateSpiceToolsStatus(SheetRecord* sheet) {
    VXWindowRecordTag* bar = sheet ? sheet->simulatorTools : nullptr;
    if (!bar) return;
    // List drawing stays off from here until the last line of the function, so the rebuild does
    // not show. A return added in between would leave the lists undrawn.
    for (int16_t list : {kSpiceAnalyses, kSpiceGraphs}) {
        (void)VXSetListDrawingEnabled(bar, list, false);
        VXRemoveListItem(bar, list, 0, VXCountListItems(bar, list));
    }
    ProjectRecord* project = sheet->project;
    bool active = false;
    const bool analyses = project && CountSpiceAnalyses(project) > 0;
    if (!analyses) {
        VXAddListItem(bar, kSpiceAnalyses, "None", -1);
        VXAddListItem(bar, kSpiceGraphs, "None", -1);
    } else {
        LoadMaps(project);
        char name[kSpiceStringTextSize];
        for (int32_t i = 0; i < CountSpiceAnalyses(project); ++i) {
            GetSpiceAnalysisName(GetSpiceAnalysis(project, i), name);
            VXAddListItem(bar, kSpiceAnalyses, name, -1);
        }
        // At least one analysis exists on this branch, so index 0 is a valid fallback and the
        // selection read next can be used.
        if (!SelectedAnalysis(project)) SetCurrentSpiceAnalysis(project, 0);
        SpiceAnalysisRecord* analysis = SelectedAnalysis(project);
        VXSelectListItem(bar, kSpiceAnalyses, project->analyses->current, true);
        const int32_t graphs = CountSpiceAnalysisGraphs(analysis);
        // GraphChosen relies on this order: "New Graph" at 0, the separator at 1, graphs from 2
        // on.
        VXAddListItem(bar, kSpiceGraphs, "New Graph", -1);
        if (graphs > 0) VXAddListItem(bar, kSpiceGraphs, "-", -1);
        for (int32_t i = 0; i < graphs; ++i) {
            GetSpiceAnalysisGraphName(analysis, i, name);
            VXAddListItem(bar, kSpiceGraphs, name, -1);
        }
        // The last graph sits at graphs + 1. With 3 graphs that is entry 4, so a remembered 5
        // falls back to "New Graph".
        if (analysis->selectedGraph > graphs + 1) analysis->selectedGraph = 0;
        // A request counts once: it is cleared even when there are no graphs, and otherwise
        // selects the last graph in the list.
        if (analysis->graphRequest) {
            analysis->graphRequest = 0;
            if (graphs > 0) analysis->selectedGraph = uint16_t(graphs + 1);
        }
        VXSelectListItem(bar, kSpiceGraphs, analysis->selectedGraph, true);
        active = IsAnalysisInstance(project, sheet->hierarchyContext, analysis);
    }
    SetSpiceToolsActive(sheet, analyses, active);
    VXSetButtonState(bar, kSpiceShowLabels, sheet->nodeValuesShown);
    for (int16_t list : {kSpiceAnalyses, kSpiceGraphs}) (void)VXSetListDrawingEnabled(bar, list, true);
}

// Changes the option as well as the texts. ShowNodeValueTexts alone leaves the option as it is,
// which is what removing the bar needs.
void SetNodeValuesVisible(SheetRecord* sheet, bool visible) {
    if (!sheet) return;
    sheet->nodeValuesShown = visible ? 1 : 0;
    ShowNodeValueTexts(sheet, visible);
}

void ShowNodeValueTexts(SheetRecord* sheet, bool visible) {
    if (!sheet) return;
    // The texts that change are redrawn in the sheet's window, whichever window is current (a
    // click on the simulator tool bar makes the bar current).
    Rect changed;
    // Starts empty and grows only by texts whose visibility really changes, so the redraw covers
    // no more than needed.
    VXSetEmptyRect(&changed);
    for (auto* text = static_cast<TextRecord*>(LLFirst(sheet->textList)); text; text = text->link)
        if (text->kind == kTextKindSignal && (text->flags & kTextFlagNodeValue) &&
            SetTextVisibility(text, false, visible) != visible)
            VXUnionRect(&changed, &text->bounds, &changed);
    InvalSheetWindowArea(sheet, &changed);
}

// The option outlives the bar, so it alone does not mean that labels should show; the bar must be
// there too.
bool NodeValuesWanted(const SheetRecord* sheet) {
    return sheet && sheet->nodeValuesShown && sheet->simulatorTools;
}

void SetSpiceToolsActive(SheetRecord* sheet, bool hasAnalyses, bool active) {
    VXWindowRecordTag* bar = sheet ? sheet->simulatorTools : nullptr;
    if (!bar) return;
    // The graph tool needs an analysis that applies to this sheet, so it is dropped when its
    // button is about to be disabled.
    if (sheet->selectedTool == kSpiceGraphSignals && !active) SetDrawingTool(sheet, kDrawToolSelect);
    VXSetItemEnabled(bar, kSpiceAnalyses, hasAnalyses);
    VXSetItemEnabled(bar, kSpiceUpdate, active);
    VXSetItemEnabled(bar, kSpiceGraphSignals, active);
    VXSetItemEnabled(bar, kSpiceGraphs, active);
    SpiceAnalysisRecord* selected = SelectedAnalysis(sheet->project);
    // True when nothing runs or when the selected analysis is the running one. If analysis 7 of
    // this project runs and 9 is selected, the run button is disabled until 7 is selected or ends.
    const bool ours = !TheRunningAnalysis().id || (selected && TheRunningAnalysis().project == sheet->project &&
                                       TheRunningAnalysis().id == GetSpiceAnalysisId(selected));
    VXSetItemEnabled(bar, kSpiceRun, active && ours);
}

// A null project matches whatever the front sheet belongs to. Other sheets catch up when their
// bars are activated.
void UpdateSpiceToolsForActiveSheet(ProjectRecord* project) {
    SheetRecord* sheet = GetFrontSheet(true);
    if (sheet && (!project || sheet->project == project)) UpdateSpiceToolsStatus(sheet);
}

void IdleSpiceToolBar(SheetRecord* sheet) {
    VXWindowRecordTag* bar = sheet ? sheet->simulatorTools : nullptr;
    if (!bar) return;
    if (TheRunningAnalysis().id && TheRunningAnalysis().project == sheet->project) {
        if (TheRunningAnalysis().paused || GetElapsedTicks(TheRunningAnalysis().iconTicks) < kIconStepTicks) return;
        // Steps through the running icons and wraps after the last one. The idle icon or any other
        // value below the range enters at the first.
        const int32_t next = TheRunningAnalysis().icon < kSpiceRunFirstIcon - 1 || TheRunningAnalysis().icon >= kSpiceRunLastIcon
                                 ? kSpiceRunFirstIcon
                                 : TheRunningAnalysis().icon + 1;
        SetRunIcon(bar, next);
        return;
    }
    // A run of another project holds back the fetch. The sheet's mark stays set, so the fetch
    // happens on an idle event after that run ends.
    if (TheRunningAnalysis().id) return;
    if ((sheet->modifiedFlags & kSheetModifiedSimulatorAnnotation) && !gFetching) {
        FetchAnnotation(sheet);
        if (sheet->project && VXGetNextVisibleWindow(nullptr, 7, false) == sheet->window)
            UpdateSpiceParameters(sheet->project);
        sheet->modifiedFlags &= uint8_t(~kSheetModifiedSimulatorAnnotation);
    }
}

void SetRunningAnalysis(ProjectRecord* project, SpiceAnalysisRecord* analysis, bool paused) {
    // Must be worked out before the record changes, because the old id tells a new run from a
    // pause or a resume.
    const bool started = !TheRunningAnalysis().id && project && analysis;
    if (project && analysis) {
        TheRunningAnalysis().project = project;
        TheRunningAnalysis().id = GetSpiceAnalysisId(analysis);
        TheRunningAnalysis().paused = paused;
    } else {
        // Clears the project, id and pause state but carries the icon and its ticks over; the
        // lines below decide whether the icon changes.
        TheRunningAnalysis() = RunningAnalysis{nullptr, 0, false, TheRunningAnalysis().iconTicks, TheRunningAnalysis().icon};
    }
    SheetRecord* sheet = GetFrontSheet(true);
    VXWindowRecordTag* bar = sheet ? sheet->simulatorTools : nullptr;
    const bool ours = TheRunningAnalysis().id && TheRunningAnalysis().project == (sheet ? sheet->project : nullptr);
    // Starting or pausing shows the first running icon, and no run of this project shows the idle
    // one. A resumed run matches none of these and keeps its icon, which idle events then advance.
    if (bar && (!ours || TheRunningAnalysis().paused || started)) SetRunIcon(bar, ours ? kSpiceRunFirstIcon : kSpiceRunIdleIcon);
    // With no bar to update, the stored icon is still reset, so the next bar does not open with a
    // running icon.
    if (!bar && !ours) TheRunningAnalysis().icon = kSpiceRunIdleIcon;
    if (bar) {
        // SetSpiceToolsActive enables the update button only when the selected analysis applies to
        // the sheet, so its state is reused here. During a run, the sheet must also be of that
        // project with that analysis selected.
        bool enabled = VXGetItemEnabled(bar, kSpiceUpdate) != 0;
        if (project) enabled = enabled && sheet->project == project && SelectedAnalysis(project) == analysis;
        VXSetItemEnabled(bar, kSpiceRun, enabled);
    }
    if (sheet) CalcSheetIdleInterval(sheet);
    // The animation starts at the next idle event.
    if (started) TheRunningAnalysis().iconTicks = VXGetTicks() - kIconStepTicks;
}

// True for the instance at the netlist root and those below it. A root of 0 sets no limit, so
// every instance passes; if the maps cannot be loaded, none does.
bool IsAnalysisInstance(ProjectRecord* project, SheetInstance* instance, SpiceAnalysisRecord* analysis) {
    if (!project || !instance || !analysis) return false;
    if (LoadProjectSpiceMaps(project) != 0) return false;
    const uint32_t root = project->netlistRoot;
    if (root == 0 || root == instance->id) return true;
    return IsDescendantInstance(project, instance, root);
}

int32_t SpiceRunIcon() { return TheRunningAnalysis().icon; }

void AddSpiceToolBarHooks(SpiceWindowHooks& windows, SpiceSessionHooks& session) {
    // The flag passed in is ignored, as HideShowSpiceTools reads the link status itself.
    windows.showSimulatorTools = [](bool) { HideShowSpiceTools(nullptr); };
    session.updateToolbar = UpdateSpiceToolsForActiveSheet;
    // An ended run is passed on as a null project. A key that matches no analysis gives a null
    // analysis, which also clears the record.
    session.setRunning = [](ProjectRecord* project, uint32_t key, bool running, bool paused) {
        SetRunningAnalysis(running ? project : nullptr, running && project ? FindSpiceAnalysis(project, key) : nullptr,
                           paused);
    };
}

}  // namespace plexa
