// The project settings dialog: panels that show and read back the dialog record's settings copy.
#include "sheeteditor/projectsettings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "files/hierarchy.h"
#include "files/project.h"
#include "files/projectlife.h"
#include "files/sheetsave.h"
#include "foundation/datafile.h"
#include "foundation/filespec.h"
#include "foundation/strings.h"
#include "library/libpaths.h"
#include "model/modelhooks.h"
#include "model/sheet.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "platform/input_platform.h"
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/fileselect.h"
#include "sheeteditor/pathlisteditor.h"
#include "sheeteditor/propertynames.h"
#include "sheeteditor/sheeteditorstate.h"
#include "sheeteditor/sheetwindow.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Runs the modal project settings dialog on a working copy of the project's settings, paths and
// attributes. EditProjectSettings begins the copy, runs the dialog, commits the copy if the user
// confirmed, and then refreshes what depends on the changes. Within the dialog,
// SetProjectDialogPanel fills a panel from the copy and FlushProjectDialogPanel reads it back, so
// a flush has to come before each tab change, import or confirmed close. The window handlers
// receive no state of their own; they reach it through gState, which points into
// EditProjectSettings's stack frame while the dialog runs.
int32_t& gLastProjInfoTab = gSheetEditorState.lastProjInfoTab;

namespace {

// The position in each of these lists is the value stored, so the order must not change. Naming
// and place store the index itself; the scope stores the index plus one.
constexpr const char* kNamingChoices[] = {"Internal Instance ID", "Instance Path"};
constexpr const char* kPlaceChoices[] = {"Preceding Name", "Following Name"};
constexpr const char* kScopeChoices[] = {"Export  (Hierarchical)", "Global  (Flat)"};
constexpr int32_t kRankLimitMax = 9999;
// Counted in characters, not bytes; the size of the stored field is a second limit, applied when
// the panel is read.
constexpr int32_t kSeparatorCharacters = 2;
constexpr int32_t kTitleCharacters = 31;

// Everything one run of the dialog needs. The windows and editors are set while the dialog exists
// and cleared when it is destroyed; data outlives them so that it can be committed afterwards.
struct SettingsDialogState {
    ProjectSettingsDialog data{};
    VXWindowRecordTag* dialog = nullptr;
    VXWindowRecordTag* panels = nullptr;
    PathListEditor* editor = nullptr;
    AttributeEditor* attributes = nullptr;  // while the attributes panel shows
    // Set only when the dialog ends with item 1; otherwise the working copy is dropped without a
    // commit.
    bool confirmed = false;
};

SettingsDialogState* gState = nullptr;

// The enabled states that follow other controls of the panel shown.
void ShowDependencies(SettingsDialogState* s) {
    VXWindowRecordTag* w = s->panels;
    const int32_t panel = VXGetCurrentViewLayer(w);
    if (panel == kProjectAnnotationPanel) {
        const bool inProject = VXGetItemChecked(w, kProjAnnotInProjectItem) != 0;
        VXSetItemEnabled(w, kProjAutoAnnotateItem, !inProject);
        // The box is cleared as well as disabled, so switching back to keeping annotation in the
        // sheets enables it but does not bring back the earlier check mark.
        if (inProject) VXSetItemChecked(w, kProjAutoAnnotateItem, 0);
    } else if (panel == kProjectSignalsPanel) {
        VXSetItemEnabled(w, kProjGlobalFlaggedItem, Chosen(w, kProjSignalScopeItem) == 1);
        // The two narrower choices are only disabled here. Their check marks stay and are still
        // stored, so they return when the wider choice is turned off.
        const bool all = VXGetItemChecked(w, kProjQualifyAllItem) != 0;
        VXSetItemEnabled(w, kProjQualifyConflictingItem, !all);
        VXSetItemEnabled(w, kProjQualifySharedItem, !all);
    }
}

// Shows the panel's fields of the dialog's settings copy.
void ShowPanelFields(SettingsDialogState* s, int32_t panel) {
    VXWindowRecordTag* w = s->panels;
    const ProjectSettings& set = s->data.settings;
    switch (panel) {
        case kProjectNamesPanel: {
            FillPopup(w, kProjInstanceNamingItem, kNamingChoices, 2, set.instanceNaming ? 1 : 0);
            FillPopup(w, kProjNamePlaceItem, kPlaceChoices, 2, set.instanceNamePlace ? 1 : 0);
            // The stored separator may fill its whole field with no terminating zero, so it is
            // copied into a zeroed buffer one byte longer before it is used as a string.
            char separator[sizeof set.separator + 1] = {};
            std::memcpy(separator, set.separator, sizeof set.separator);
            VXSetItemText(w, kProjSeparatorItem, separator);
            VXSetItemInt(w, kProjRankLimitItem, set.rankLimit);
            // The flag records that warnings are off while the box says they are on, so the sense
            // is inverted here and again on reading.
            VXSetItemChecked(w, kProjFileSymbolWarningsItem, !(set.flags & kProjectFileSymbolWarningsOff));
            VXSetFocusItem(w, kProjSeparatorItem);
            break;
        }
        case kProjectAnnotationPanel: {
            const bool inProject = !(set.annotationFlags & kAnnotationKeptInSheets);
            VXSetItemChecked(w, kProjAnnotInProjectItem, inProject);
            VXSetItemChecked(w, kProjAutoAnnotateItem, !inProject && s->data.autoAnnotate);
            VXSetItemChecked(w, kProjNoSlotSuffixItem, (set.annotationFlags & kAnnotationNoSlotSuffix) != 0);
            VXSetItemChecked(w, kProjQualifyDesignatorsItem, set.qualifyDesignators != 0);
            break;
        }
        case kProjectSignalsPanel:
            // Only a stored scope of 2 shows as Global; any other value, including one never set,
            // shows as Export.
            FillPopup(w, kProjSignalScopeItem, kScopeChoices, 2, set.signalScope == 2 ? 1 : 0);
            VXSetItemChecked(w, kProjGlobalFlaggedItem, set.globalFlagged != 0);
            VXSetItemChecked(w, kProjQualifyAllItem, set.qualifyAllLocal != 0);
            VXSetItemChecked(w, kProjQualifyConflictingItem, set.qualifyConflicting != 0);
            VXSetItemChecked(w, kProjQualifySharedItem, set.qualifyShared != 0);
            break;
        default: break;
    }
}

// Makes the path list editor in place of its placeholder.
void MakePathEditor(SettingsDialogState* s) {
    // The editor survives tab changes, so unsaved selection and order are not lost when the user
    // comes back to the paths panel.
    if (s->editor) return;
    Rect r{};
    // The hidden template item only marks where the editor goes; its rectangle is in the
    // coordinates of the panels window, which is also the editor's host.
    VXGetItemPosition(s->panels, kProjPathListItem, &r);
    VXSetItemVisible(s->panels, kProjPathListItem, false);
    s->editor = CreatePathListEditor(s->panels, &r, s->data.paths, kProjectPathsCaption, kProjChangePathItem,
                                     kProjDeletePathItem, kProjPathUpItem, kProjPathDownItem);
    if (s->editor) ValidatePathEditorPaths(s->editor);
}

void DropPathEditor(SettingsDialogState* s) {
    // The pointer is cleared before the editor is destroyed, so a handler called meanwhile finds
    // no editor rather than a dying one.
    DestroyPathListEditor(std::exchange(s->editor, nullptr));
}

// Reads the panel's controls into the dialog's settings copy.
void FlushProjectDialogPanel(SettingsDialogState* s) {
    VXWindowRecordTag* w = s->panels;
    ProjectSettingsDialog& d = s->data;
    ProjectSettings& set = d.settings;
    // The panel read is the one named by d.panel, not the tab just clicked, so this must run
    // before SetProjectDialogPanel changes it. With -1 nothing is read.
    switch (d.panel) {
        case kProjectNamesPanel: {
            set.instanceNaming = uint8_t(Chosen(w, kProjInstanceNamingItem));
            set.instanceNamePlace = uint8_t(Chosen(w, kProjNamePlaceItem));
            char text[256] = {};
            VXGetItemText(w, kProjSeparatorItem, text);
            // Two limits apply: first two characters, then the bytes of the field, since two
            // characters in UTF-8 can take up to eight bytes.
            text[Utf8PrefixLength(text, kSeparatorCharacters)] = 0;
            TruncateUTF8ForByteSize(text, int32_t(sizeof set.separator));
            // Clearing the field first keeps the tail of a longer old separator from surviving:
            // after "::" is replaced by "-", no second colon remains.
            std::memset(set.separator, 0, sizeof set.separator);
            std::memcpy(set.separator, text, std::strlen(text));
            VXEnforceItemIntRange(w, kProjRankLimitItem, 0, kRankLimitMax, true);
            // The clamp bounds the value again before it is narrowed to 16 bits, whatever the
            // control returns.
            set.rankLimit = uint16_t(std::clamp(VXGetItemInt(w, kProjRankLimitItem), 0, kRankLimitMax));
            set.flags = uint16_t(VXGetItemChecked(w, kProjFileSymbolWarningsItem)
                                     ? set.flags & ~kProjectFileSymbolWarningsOff
                                     : set.flags | kProjectFileSymbolWarningsOff);
            break;
        }
        case kProjectAnnotationPanel: {
            const uint8_t before = set.annotationFlags;
            // Only the two bits this panel shows are cleared; other annotation flags pass through
            // unchanged.
            uint8_t flags = uint8_t(before & ~(kAnnotationKeptInSheets | kAnnotationNoSlotSuffix));
            const bool inProject = VXGetItemChecked(w, kProjAnnotInProjectItem) != 0;
            if (!inProject) flags |= kAnnotationKeptInSheets;
            if (VXGetItemChecked(w, kProjNoSlotSuffixItem)) flags |= kAnnotationNoSlotSuffix;
            set.annotationFlags = flags;
            // The comparison is with the copy as last flushed, and the mark is never taken back
            // here: switching the storage, changing tabs and switching it back still counts as a
            // change.
            if (flags != before) d.annotationStorageChanged = true;
            // Kept in the project, new symbols are never annotated at once.
            d.autoAnnotate = !inProject && VXGetItemChecked(w, kProjAutoAnnotateItem) != 0;
            set.qualifyDesignators = VXGetItemChecked(w, kProjQualifyDesignatorsItem) ? 1 : 0;
            break;
        }
        case kProjectSignalsPanel: {
            const int32_t scope = Chosen(w, kProjSignalScopeItem);
            // The popup index 0 or 1 becomes the stored scope 1 or 2; ShowPanelFields does the
            // reverse.
            set.signalScope = uint8_t(scope + 1);
            // Hierarchical names have no flagged globals.
            set.globalFlagged = scope == 1 && VXGetItemChecked(w, kProjGlobalFlaggedItem) ? 1 : 0;
            set.qualifyAllLocal = VXGetItemChecked(w, kProjQualifyAllItem) ? 1 : 0;
            set.qualifyConflicting = VXGetItemChecked(w, kProjQualifyConflictingItem) ? 1 : 0;
            set.qualifyShared = VXGetItemChecked(w, kProjQualifySharedItem) ? 1 : 0;
            break;
        }
        case kProjectAttributesPanel:
            if (s->attributes) {
                // The dialog's list is its own copy: the edited rows go into it, the attributes
                // the editor does not show (names beginning with "~") kept.
                if (FlushAttributeEditor(s->attributes) && s->attributes->changed) {
                    // The count goes in as the number of attributes held now and comes back as the
                    // number in the new list. Without a list it starts at 0.
                    int16_t count = d.attributes ? int16_t(d.attributeCount) : 0;
                    d.attributes = GetAttributeEditorData(s->attributes, d.attributes, 0, &count,
                                                          d.project->strings, true);
                    d.attributeCount = d.attributes ? uint16_t(std::max<int16_t>(count, 0)) : 0;
                    d.attributesChanged = true;
                }
                // The editor is closed on each flush, changed or not, and its pointer cleared, so
                // that the next visit to the panel builds a new one from d.attributes.
                CloseAttributeEditor(std::exchange(s->attributes, nullptr));
            }
            break;
        case kProjectPathsPanel:
            if (s->editor && s->editor->changed) {
                if (SavePathListEditorPaths(s->editor, d.paths)) d.pathsChanged = true;
                // The path editor lives on after a flush, so its mark is reset here; a later flush
                // copies the list again only after a further edit.
                s->editor->changed = false;
            }
            break;
        default: break;
    }
}

void SetProjectDialogPanel(SettingsDialogState* s, int32_t panel) {
    VXWindowRecordTag* w = s->panels;
    if (!w || panel < 0 || panel >= kProjectPanelCount) return;
    // The attributes panel has no template: the attribute editor fills it.
    if (panel != kProjectAttributesPanel && VXIsViewLayerEmpty(w, panel)) {
        const uint16_t view = panel == kProjectPathsPanel ? kProjectPathsPanelTemplate
                                                          : uint16_t(kProjectPanelTemplateBase + panel);
        VXLoadControlsForViewLayer(w, panel, view, 0, 0, 0);
    }
    // The layer has to be current before the fields are shown, because ShowDependencies takes the
    // panel from the current layer.
    VXSetCurrentViewLayer(w, panel);
    VXSetSelectedTab(s->dialog, kProjectTabsItem, panel);
    s->data.panel = panel;
    ShowPanelFields(s, panel);
    if (panel == kProjectAttributesPanel && !s->attributes) {
        const ProjectSettingsDialog& d = s->data;
        s->attributes = CreateAttributeDialogPanel(w, d.project->strings, d.attributes, 0,
                                                   d.attributes ? d.attributeCount : 0, kProjectNames, false, false);
    }
    if (panel == kProjectPathsPanel) {
        MakePathEditor(s);
        if (s->editor) PathEditorSelectionChanged(s->editor);
    }
    // This comes last because it reads the check boxes and popups that ShowPanelFields has just
    // set.
    ShowDependencies(s);
}

// Asks for another project file and reads its settings into the dialog.
void ImportSettings(SettingsDialogState* s) {
    FileSpec from{};
    GetPrefDirectory(kPrefFolderDocuments, &from.directory);
    // Choosing the project's own file gives a message and asks again; the loop ends with a
    // different file or a cancel, which leaves the dialog's copy as it was.
    for (;;) {
        const bool chosen = VXAskFileOpen(kImportSettingsTitle, kProjectFileTypeString, kVXPanelStartInFolder, &from,
                                          nullptr);
        RecordPrefDirectory(kPrefFolderDocuments, &from.directory);
        if (!chosen) return;
        if (!EqualFileSpecs(&from, &s->data.project->file.spec)) break;
        VXDisplayMessage(kProjectSelfImportMessage);
    }
    // Flushing first closes the attribute editor and resets the path editor's changed mark, so
    // that neither can write older rows over the imported ones later.
    FlushProjectDialogPanel(s);
    if (OSStatus st = ImportProjectSettings(&s->data, &from)) VXErrorReport(st);
    // Every panel shows the imported settings; the path list editor is made anew.
    DropPathEditor(s);
    // Only the panel on view is refilled now; the others take the imported values when their tab
    // is next chosen, as each visit refills the fields.
    SetProjectDialogPanel(s, s->data.panel);
    // The dialog takes the keys again after the panels and messages.
    VXSelectWindow(s->dialog);
}

}  // namespace

void FillPopup(VXWindowRecordTag* w, int16_t item, const char* const* choices, int32_t count, int32_t selected) {
    // Choices are added only to an empty list, so calling this on every visit to a panel does not
    // repeat them.
    if (VXCountListItems(w, item) == 0)
        for (int32_t i = 0; i < count; ++i) VXAddListItem(w, item, choices[i], i);
    const int32_t shown = VXGetSelectedListItem(w, item, -1);
    if (shown == selected) return;
    // The old choice is deselected explicitly before the new one is selected: going from 0 to 1,
    // item 0 is turned off and then item 1 on.
    if (shown >= 0) VXSelectListItem(w, item, shown, false);
    VXSelectListItem(w, item, std::clamp(selected, 0, count - 1), true);
}

// A popup with no selection counts as its first choice, so callers can use the result as an index
// without testing for -1.
int32_t Chosen(VXWindowRecordTag* w, int16_t item) { return std::max(VXGetSelectedListItem(w, item, -1), 0); }

// Builds the dialog's title from at most 31 characters of the project's. A plain title of 40
// letters becomes its first 31, then "..." and " Settings", 43 characters in all. A null title
// counts as empty, and size must be at least 1 because one byte is kept for the terminator.
void ProjectSettingsTitle(const char* projectTitle, char* out, int32_t size) {
    const char* title = projectTitle ? projectTitle : "";
    std::string shown(title, Utf8PrefixLength(title, kTitleCharacters));
    if (shown.size() < std::strlen(title)) shown += "...";
    shown += " Settings";
    StrNCpy(out, size_t(size), shown.c_str(), int16_t(std::min<size_t>(shown.size(), size_t(size - 1))));
}

// This and the next three return null when no settings dialog is running. What they return belongs
// to the dialog and must not be kept after it closes.
ProjectSettingsDialog* GetProjectSettingsDialog() { return gState ? &gState->data : nullptr; }
VXWindowRecordTag* GetProjectSettingsPanels() { return gState ? gState->panels : nullptr; }
PathListEditor* GetProjectSettingsPathEditor() { return gState ? gState->editor : nullptr; }
AttributeEditor* GetProjectSettingsAttributeEditor() { return gState ? gState->attributes : nullptr; }

// Handles the controls inside the panels; 1 means the event was used, 0 leaves it to others. The
// three items first listed change which other controls are available, so they only refresh those
// states; their values are read at the next flush.
int32_t ProjectTabPanelHandler(VXWindowRecordTag*, VXEventRecord* event) {
    SettingsDialogState* s = gState;
    if (!s || event->kind != kVXControlEvent) return 0;
    const int16_t item = int16_t(event->u.control.item);
    switch (item) {
        case kProjAnnotInProjectItem:
        case kProjSignalScopeItem:
        case kProjQualifyAllItem:
            ShowDependencies(s);
            return 1;
        case kProjAddPathItem:
            if (s->editor) AskAddPathEditorPath(s->editor, kVXPanelCreateFolders, kPathFileKinds);
            return 1;
        default:
            // Items not named above are offered to the path editor, if it has been made; with
            // Shift held, its move buttons go straight to the top or bottom.
            return s->editor && HandlePathListEditorButton(s->editor, item, VXTestKey(kPlatformKeyShift)) ? 1 : 0;
    }
}

int32_t ProjectSettingsDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SettingsDialogState* s = gState;
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            s->dialog = window;
            char title[200] = {};
            // A project without a window has no title to borrow, so its file name is used.
            if (s->data.project->window) VXGetWindowTitle(s->data.project->window, title);
            else StrNCpy(title, sizeof title, s->data.project->file.spec.name, int16_t(sizeof title - 1));
            char text[256];
            ProjectSettingsTitle(title, text, sizeof text);
            VXSetWindowTitle(window, text);
            s->panels = VXCreateLayeredView(window, nullptr, kProjectPanelCount, kProjectTabsItem,
                                            ProjectTabPanelHandler, nullptr);
            const int32_t panel = s->data.panel;
            // The wanted panel is held aside and -1 set meanwhile, so a flush before the first
            // panel is ready would read no controls.
            s->data.panel = -1;
            SetProjectDialogPanel(s, panel);
            return 0;
        }
        case kVXControlEvent:
            if (event->u.control.item == kProjectTabsItem) {
                const int32_t panel = event->u.control.values.pair.second;
                if (panel != s->data.panel) {
                    // The order matters: the flush reads the panel being left, then the new one is
                    // shown and becomes d.panel.
                    FlushProjectDialogPanel(s);
                    SetProjectDialogPanel(s, panel);
                }
                return 1;
            }
            if (event->u.control.item == kProjectImportItem) {
                ImportSettings(s);
                return 1;
            }
            return 0;
        case kVXEndModalEvent:
            // The tab is remembered on a cancel too, and becomes the starting panel the next time
            // an existing project's settings are opened.
            gLastProjInfoTab = s->data.panel;
            if (event->u.endModal.item == 1) {
                // The controls are read here, while they still exist; the commit waits until
                // VXModalDialog has returned.
                FlushProjectDialogPanel(s);
                s->confirmed = true;
            }
            return 0;
        case kVXDestroyEvent:
            DropPathEditor(s);
            // The attribute editor went with its list window, a child of the dialog.
            s->attributes = nullptr;
            s->panels = nullptr;
            return 0;
        default:
            return 0;
    }
}

// Refreshes the visible sheets of one project. With resetContexts each sheet's present context is
// applied again; otherwise only texts built from macros are remade, and just the area they report
// is redrawn.
void UpdateProjectSheetText(ProjectRecord* project, bool resetContexts) {
    for (VXWindowRecordTag* w = VXGetNextVisibleWindow(nullptr, 8, false); w; w = VXGetNextVisibleWindow(w, 8, false)) {
        SheetRecord* sheet = SheetOfWindow(w);
        if (!sheet || sheet->project != project) continue;
        if (resetContexts) {
            VXErrorReport(SetSheetContext(sheet, project, sheet->hierarchyContext, true));
        } else {
            Rect area{};
            RebuildMacroizedText(sheet, nullptr, &area);
            // An area with no height means nothing needs redrawing.
            if (area.bottom > area.top) VXInvalRect(w, &area);
        }
    }
}

bool EditProjectSettings(ProjectRecord* project, bool isNew) {
    if (!project) return false;
    SettingsDialogState state;
    // When the copy cannot be made there is nothing to end, so this returns before
    // EndProjectSettings.
    if (!BeginProjectSettings(project, &state.data)) return false;
    // A new project starts on the names panel; otherwise the remembered tab is clamped, so a
    // stored value outside the present panels cannot select a missing one.
    state.data.panel = isNew ? kProjectNamesPanel : std::clamp(gLastProjInfoTab, 0, kProjectPanelCount - 1);
    // The name place and separator are copied now because the commit overwrites project->settings;
    // comparing afterwards shows whether instance names look different.
    const uint8_t namePlace = project->settings.instanceNamePlace;
    const std::string separator(project->settings.separator, strnlen(project->settings.separator, 4));
    // The previous state is put back after the dialog, so a nested run would leave the outer
    // dialog's state in place.
    SettingsDialogState* saved = std::exchange(gState, &state);
    VXModalDialog(kProjectSettingsDialogTemplate, kVXPlaceCentre, ProjectSettingsDialogHandler, nullptr);
    gState = saved;
    if (state.confirmed) {
        const bool attributes = state.data.attributesChanged;
        OSStatus st = CommitProjectSettings(&state.data);
        const bool storage = state.data.annotationStorageChanged;
        const bool naming = project->settings.instanceNamePlace != namePlace ||
                            separator != std::string(project->settings.separator, strnlen(project->settings.separator, 4));
        // Only changed paths call for a new library file list, while the hierarchy is also updated
        // when annotation storage changed.
        if (state.data.pathsChanged) BuildLibraryFileList(project, false);
        if (state.data.pathsChanged || storage) UpdateProjectHierarchy(project, 5);
        if (attributes || storage || naming) {
            // A change of annotation storage has the sheets' contexts set again; for attributes or
            // naming, rebuilding the text is enough.
            UpdateProjectSheetText(project, storage);
            // Marking is attempted even after a failed commit, but its status is kept only if
            // there was no earlier error, so the first failure is the one reported.
            if (const OSStatus marked = MarkSpiceProjectDirty(project, false); !st) st = marked;
        }
        if (st) VXErrorReport(st);
    }
    // Runs for confirmed and cancelled dialogs alike, to match the BeginProjectSettings above.
    EndProjectSettings(&state.data);
    // True says that the user confirmed; a commit error has been reported separately and does not
    // change the result.
    return state.confirmed;
}

}  // namespace plexa
