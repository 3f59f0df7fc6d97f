// The Preferences dialog. Every tab edits a copy held in the dialog's state (the main record,
// the shortcut groups, the property-name lists, the script list, the excluded fonts, the library
// search paths); Cancel drops them all, OK puts each changed one in place, marks its block of the
// preferences file changed and makes it effective (menus rebuilt, sheets redrawn).
#include "app/prefsdialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/headedlist.h"
#include "app/prefs.h"
#include "app/recentmenus.h"
#include "app/reportscripts.h"
#include "app/shell.h"
#include "app/shellutil.h"
#include "foundation/bitarray.h"
#include "foundation/datafile.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/fonts.h"
#include "graphics/grafprocs_ui.h"
#include "sheeteditor/toolbars.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "library/itemcache.h"
#include "library/libpaths.h"
#include "model/drawglobals.h"
#include "model/modelhooks.h"
#include "model/themes.h"
#include "platform/input_platform.h"
#include "sheeteditor/libbrowser.h"
#include "files/openkinds.h"
#include "sheeteditor/fileselect.h"
#include "sheeteditor/partsdialog.h"
#include "sheeteditor/pathlisteditor.h"
#include "sheeteditor/propertynames.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_filepanels.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_listbox.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tooltips.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_window.h"

namespace plexa {

// The tab index that outlives the dialog. The end of the modal loop writes it on OK and Cancel
// alike, EditPrefsDialog presets it when asked for the library paths, and the create event clamps
// it to 0 through kPrefsTabCount - 1 before showing that tab.
int16_t gLastPrefsTab = 0;

namespace {

// Tab numbers serve three purposes at once: the view layer of the panel, the selected index of the
// tab control, and the offset added to kPrefsPanelTemplateBase to find the tab's controls.
// Renumbering one therefore means reordering the templates and the tab control too.
enum : int16_t {
    kGeneralTab = 0, kNamesTab = 1, kShortcutsTab = 2, kFontsTab = 3, kColorsTab = 4, kPathsTab = 5, kScriptsTab = 6,
};
// General tab.
constexpr int16_t kChooseEditorItem = 10, kEditorNameItem = 11;
// Property names tab.
constexpr int16_t kNamesPopupItem = 20, kNamesListItem = 21;
// A name's field begins at 24 in its row, under its column's title; a click 20 or more from the
// row's left edits it.
constexpr int16_t kNameFieldLeft = 24, kNameEditStart = 20;
// Shortcuts tab.
constexpr int16_t kShortcutListItem = 70, kFirstGroupItem = 71, kAddShortcutItem = 74, kChangeShortcutItem = 75,
                  kRemoveShortcutItem = 76, kShortcutUpItem = 77, kShortcutDownItem = 78;
// Fonts tab.
constexpr int16_t kCheckAllFontsItem = 32, kUncheckAllFontsItem = 33, kFontListItem = 34;
// Colours tab.
constexpr int16_t kColorModeItem = 40, kFirstColorItem = 41, kLastColorItem = 48, kDefaultColorsItem = 49;
// Library paths tab.
constexpr int16_t kPathListItem = 60, kAddPathItem = 61, kChangePathItem = 62, kDeletePathItem = 63,
                  kPathUpItem = 64, kPathDownItem = 65;
// Scripts tab.
constexpr int16_t kScriptListItem = 80, kAddScriptItem = 81, kModifyScriptItem = 82, kRemoveScriptItem = 83,
                  kScriptUpItem = 84, kScriptDownItem = 85;

// The order is that of gPropertyNamesTable: the popup's row number is used directly as the index
// into the state's names and, on OK, into the table.
constexpr const char* kNamesKinds[kPropertyNamesKinds] = {"Component Attributes", "Pin Attributes", "Signal Attributes",
                                                          "Sheet Attributes", "Project Attributes"};
// The colours of the colours menu's items, in order.
constexpr uint32_t kColorValues[9] = {0x07000000, 0x09808080, 0x0BFFFFFF, 0x01FF0000, 0x030000FF,
                                      0x02008000, 0x06FFFF00, 0x05FF00FF, 0x0400FFFF};
// Shared by the three headed lists. The names list also takes its edit field's height from it, so
// the field follows when the row height changes.
constexpr int16_t kPrefsRowHeight = 17;
constexpr int32_t kShortcutsStyle = 29, kScriptsStyle = 28, kNamesStyle = 5;
// The target menu of a script row.
constexpr uint16_t kScriptTargetMenuId = 1700, kScriptTargetDefault = 1700, kScriptTargetNone = 1701,
                   kScriptTargetChoose = 1702;
// The file name of a script whose file is missing.
constexpr uint32_t kMissingScriptColor = 0x01FF0000;
constexpr const char* kShortcutTargetTitle = "Choose Shortcut Target";

// General tab: the item, and the word and bit of the record it shows.
struct GeneralOption {
    int16_t item;
    int8_t word;  // 0 options, 1 silentNewSignal, 2 connectSound
    uint16_t bit;
};
// Walked in both directions: the first showing of the General tab ticks the items from the record,
// and FlushPrefsPanel writes the ticks back. Bits not listed here, such as kPrefsColorDisplay,
// pass through untouched because the flush changes one bit at a time.
constexpr GeneralOption kGeneralOptions[7] = {{1, 1, 0x0001}, {2, 0, kPrefsKeepWiresOrthogonal},
                                              {3, 0, kPrefsHierarchicalDesign}, {4, 0, kPrefsCheckOnOpen},
                                              {5, 0, kPrefsHighlightTerminals}, {6, 2, 0x0001},
                                              {7, 0, kPrefsToolTips}};

// Lives on the stack of EditPrefsDialog for one run of the dialog. The main record is copied
// before the window opens; the names, shortcuts, scripts and fonts are copied when their tab is
// first shown. Edits go to these copies and set a changed flag, and ApplyPreferences writes back a
// list only under its flag. That is why a tab that was not visited, whose copy is still empty,
// can't overwrite the live list.
struct PrefsDialogState {
    // Set by the create event, before the first tab is shown, as SetPrefsDialogPanel needs both
    // this window and the panels.
    VXWindowRecordTag* dialog = nullptr;
    VXWindowRecordTag* panels = nullptr;
    // Owned by the state: made when the library paths tab is shown and destroyed with the dialog's
    // window. Null until then, so the code that uses it tests it first.
    PathListEditor* paths = nullptr;
    VXMenuRecord* colorsMenu = nullptr;
    HeadedList namesRows, shortcutRows, scriptRows;
    PrefsRecord prefs{};
    std::array<ShortcutGroup, kShortcutGroupCount> groups;
    std::array<std::vector<std::string>, kPropertyNamesKinds> names;
    std::vector<ScriptFileEntry> scripts;
    std::vector<bool> fontOffered;  // by family index
    // The -1 lets the first SetPrefsDialogPanel differ from the current tab, and makes its
    // FlushPrefsPanel fall through to the default case, as there are no controls to read yet.
    int16_t tab = -1;
    int16_t editedWell = -1;  // the colour well whose menu is up
    // The choices to come back to. namesList differs from namesShown: the latter drops to -1
    // whenever the names tab is left, while namesList keeps the number of the list to show again.
    int32_t group = 0, namesList = 0;
    int32_t namesShown = -1;     // the names list on show, -1 none
    int32_t pressedScript = -1;  // the script row whose target menu is open
    std::vector<int32_t> scriptsAdded;  // the row each file chosen to be added went to, in order
    bool groupsCopied = false, namesCopied = false, scriptsCopied = false, fontsVisited = false;
    // These flags record that an edit was made, not that the result differs: undoing an edit by
    // hand leaves its flag set. pathsChanged alone can return to false, when storing the editor's
    // paths reports false on OK.
    bool pathsChanged = false, namesChanged = false, shortcutsChanged = false, scriptsChanged = false,
         editorChanged = false, confirmed = false;
    // The application's identifier, not its display name; EditorName looks the name up for
    // showing.
    std::string editorApp;
};

// The list hooks and event handlers are given no pointer to the state, so they reach it here.
// EditPrefsDialog sets it around the modal loop and puts the former value back; the handlers
// return 0 when it is null.
PrefsDialogState* gState = nullptr;

// Returns a reference, so that the flush can change the word in place. Word 0 is options and 1 is
// silentNewSignal; any other number gives connectSound.
uint16_t& OptionWord(PrefsRecord& r, int8_t word) {
    return word == 0 ? r.options : word == 1 ? r.silentNewSignal : r.connectSound;
}

bool Shift() { return VXTestKey(kPlatformKeyShift); }

// Drawing is off while the old rows go and the new ones come, and must be turned on again at the
// end for the list to show them. Each row carries its own index as its data.
void FillList(VXWindowRecordTag* w, int16_t item, const std::vector<std::string>& rows) {
    VXSetListDrawingEnabled(w, item, false);
    VXRemoveListItem(w, item, 0, VXCountListItems(w, item));
    for (size_t i = 0; i < rows.size(); ++i) VXAddListItem(w, item, rows[i].c_str(), int32_t(i));
    VXSetListDrawingEnabled(w, item, true);
}

// ---- General ----

// The text editor's name as the general tab and the scripts' "****" target show it.
std::string EditorName(const PrefsDialogState* s) {
    // With no editor set the lookup is skipped and the name stays empty. When the lookup finds no
    // name, the identifier itself is shown, so the field still tells which application is meant.
    std::string name;
    if (s->editorApp.empty() || !GetApplicationNameForBundleIdentifier(s->editorApp.c_str(), true, &name)) name = s->editorApp;
    return name;
}

void ShowEditorName(PrefsDialogState* s) { VXSetItemText(s->panels, kEditorNameItem, EditorName(s).c_str()); }

// ---- Property names ----

void CreateNewAttrNameFieldIfNeeded(PrefsDialogState* s);

// Null while no list is on show. The pointer goes to a vector in a fixed array and stays good when
// names are added, but a reference to one of its strings may not, since growing the vector can
// move them.
std::vector<std::string>* NamesOnShow(PrefsDialogState* s) {
    return s->namesShown >= 0 ? &s->names[size_t(s->namesShown)] : nullptr;
}

// Shows the list (-1: none); the blank names of the list that was on show go.
void SetCurrentPropList(PrefsDialogState* s, int32_t list) {
    // Showing the list already on show does nothing, so a caller that wants it cleaned and
    // refilled hides it first, as the popup's case does.
    if (list == s->namesShown) return;
    // Must run before namesShown changes, because NamesOnShow finds the outgoing list through it.
    if (std::vector<std::string>* shown = NamesOnShow(s)) CleanupPropertyNamesList(shown);
    s->namesShown = list;
    const std::vector<std::string>* names = NamesOnShow(s);
    // The view gets the count before the blank row is added; CreateNewAttrNameFieldIfNeeded then
    // finds the view one row short and inserts the missing one.
    SetHeadedListRows(s->namesRows, names ? int32_t(names->size()) : 0);
    if (names) CreateNewAttrNameFieldIfNeeded(s);
}

// There is always one empty row at the end for typing a new name.
void CreateNewAttrNameFieldIfNeeded(PrefsDialogState* s) {
    std::vector<std::string>* names = NamesOnShow(s);
    // Repeated calls add just one blank row. A list of two names gets an empty third at index 2;
    // the next call sees an empty last name and returns. An empty list gets its first row this
    // way.
    if (!names || (!names->empty() && names->back().empty())) return;
    names->emplace_back();
    const int32_t row = int32_t(names->size()) - 1;
    // The view is grown only when it has no row at that index. With two rows in the view and the
    // new name at 2, the count 2 <= 2 inserts one; if the view already has three, nothing is
    // added. The list's window may also not exist, hence the null test.
    if (s->namesRows.rows && VXCountListViewItems(s->namesRows.rows) <= row)
        VXInsertListViewItemData(s->namesRows.rows, -1, &row, 1);
}

// Strips spaces at both ends and leaves those between; null text gives an empty name. For a text
// of spaces alone, find_first_not_of gives npos, which min turns into the full length, so it is
// all erased; in the second erase npos + 1 wraps to 0, which is harmless on the empty string.
std::string TrimmedName(const char* text) {
    std::string name = text ? text : "";
    name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Works on a copy in a fixed buffer, because the truncation shortens the text in place; longer
// text is cut at the buffer's size first. Draws in the colour the caller has set, and nothing when
// the column has no width.
void DrawRowText(const std::string& text, int16_t left, int16_t right, int16_t baseline) {
    char shown[kVXListCellTextSize] = {};
    std::snprintf(shown, sizeof shown, "%s", text.c_str());
    if (right <= left) return;
    VXTruncString(shown, sizeof shown, right - left, 0);
    VXMoveTo(left, baseline);
    VXDrawTextWithEncoding(shown, int32_t(std::strlen(shown)), kEncodingUTF8);
}

// The rows of the view carry just their numbers; the text to draw, edit and compare comes from the
// list on show through this hook. With no list on show it returns 0 and stores nothing, which is
// why editing has to end before the list is hidden.
int32_t NamesListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    PrefsDialogState* s = gState;
    std::vector<std::string>* names = s ? NamesOnShow(s) : nullptr;
    if (!names) return 0;
    const int32_t row = record->index;
    // The view's row count and the vector's size can differ for a moment while rows are added or
    // removed, so the cases that read a name check this first.
    const bool real = row >= 0 && row < int32_t(names->size());
    switch (message) {
        case kVXListDrawItem: {
            StdDrawHiliteEditListViewItem(window, record);
            // The row whose name is being edited gets its background but no text, as the edit
            // field stands there and the stored name would show behind it.
            int16_t column = 0;
            if (!real || (VXGetListViewEditFocus(window, &column, nullptr, nullptr) == row && column > 0)) return 1;
            const Rect& cell = record->rect;
            DrawRowText((*names)[size_t(row)], int16_t(cell.left + kNameFieldLeft), int16_t(cell.right - 2),
                        int16_t(cell.bottom - 4));
            return 1;
        }
        case kVXListMouseDown:
            // Left of the name the click selects rows; on it, it starts editing.
            if (real && record->event) {
                Rect cell{};
                VXGetListViewItemRect(window, row, &cell);
                record->column = record->event->u.mouse.h - cell.left >= kNameEditStart ? 1 : 0;
            }
            return 0;
        case kVXListEditRect:
            // Relative to the row, in the order top, left, bottom, right: with 17 pixel rows the
            // field runs from 1 to 15 and begins at 24, where the drawn name begins, so the text
            // doesn't jump when editing starts.
            record->rect = {1, kNameFieldLeft, int16_t(kPrefsRowHeight - 2), int16_t(record->width - 6)};
            return 1;
        case kVXListFetchText:
            if (real && record->text) std::snprintf(record->text, kVXListCellTextSize, "%s", (*names)[size_t(row)].c_str());
            return 1;
        case kVXListEditState:
            if (record->param.value) CreateNewAttrNameFieldIfNeeded(s);
            return 3;
        case kVXListDirtyTest:
            // Here 1 means nothing to store: no such row, no text, or the same text. The
            // comparison is made before trimming, so "A " against a stored "A" answers 0, and it
            // is the commit that finds the two equal.
            return !real || !record->text || (*names)[size_t(row)] == record->text ? 1 : 0;
        case kVXListCommit: {
            if (!real || !record->text) return 1;
            std::string& stored = (*names)[size_t(row)];
            const std::string name = TrimmedName(record->text);
            // Has to come before the test for an empty name. Leaving the blank last row untouched
            // gives empty against empty and ends here without marking the names changed; what goes
            // on to the next test with an empty name is a real name that was wiped out.
            if (name == stored) return 1;
            if (name.empty()) {
                // An emptied name keeps the old one.
                std::snprintf(record->text, kVXListCellTextSize, "%s", stored.c_str());
                return 3;
            }
            stored = name;
            s->namesChanged = true;
            // Typing into the last row uses up the blank one, so another is appended here. That
            // may move the strings in memory, and the reference "stored" must not be used after
            // this call.
            CreateNewAttrNameFieldIfNeeded(s);
            VXInvalListViewItem(window, row);
            return 1;
        }
        case kVXListEditNavigate:
            // The field is committed first, so that a name typed into the last row gets a new
            // empty row to move on to.
            if (!VXFlushListViewEditField(window)) return kVXListKeyHandled;
            CreateNewAttrNameFieldIfNeeded(s);
            return kVXListKeyMoveFocus | 1;
        case kVXListEditChar: {
            if (!record->event) return 0;
            const uint16_t c = record->event->u.character.character;
            // Space, tilde and the no-break space (0xA0) are swallowed with a beep while typing;
            // returning 0 lets other characters through to the field.
            return c == ' ' || c == '~' || c == 0xA0 ? (kVXListKeyHandled | kVXListKeyBeep) : 0;
        }
        default: return 0;
    }
}

// The edit cursor shows over the names; a deletion key with no name being edited deletes the
// selected names.
int32_t NamesListEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PrefsDialogState* s = gState;
    std::vector<std::string>* names = s ? NamesOnShow(s) : nullptr;
    if (names && event->kind == kVXMouseMovedEvent) {
        // The rows lie in the list's pane, which scrolls.
        int32_t v = event->u.mouse.longV;
        if (VXPanelRecordTag* panel = VXGetWindowPanel(window)) {
            double dx = 0, dy = 0;
            // The offset is taken off the mouse position to get a position among the rows: at 40
            // with an offset of -34 the lookup is made at 74. The horizontal position is used as
            // it comes.
            VXPanelPlatformOffset(panel, &dx, &dy);
            v -= int32_t(std::lround(dy));
        }
        const int32_t row = VXListViewItemFromPoint(window, v, false);
        const bool editable = row >= 0 && row < int32_t(names->size()) && event->u.mouse.longH >= kNameEditStart;
        VXSetWindowCursor(window, editable ? kVXCursorIBeam : kVXCursorArrow);
        return 0;
    }
    if (!names || event->kind != kVXCharEvent || !VXIsDeletionChar(event->u.character.character)) return 0;
    int16_t column = 0;
    // While a name is being edited the deletion key belongs to the field, so the event is left
    // alone; otherwise a keystroke meant for one letter would delete whole rows.
    if (VXGetListViewEditFocus(window, &column, nullptr, nullptr) >= 0 && column > 0) return 0;
    const std::vector<int32_t> rows = HeadedListSelection(s->namesRows);
    if (rows.empty()) return 1;
    // Goes from the last selected row to the first, so that an erase doesn't shift the rows still
    // to come. With rows 1 and 3 selected, 3 goes first and 1 is still the right one; the other
    // way round, old row 3 would have become 2. This relies on the selection being in ascending
    // order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < int32_t(names->size())) names->erase(names->begin() + *it);
    s->namesChanged = true;
    SetHeadedListRows(s->namesRows, int32_t(names->size()));
    // The deleted rows may have included the blank one, so it is put back when missing.
    CreateNewAttrNameFieldIfNeeded(s);
    return 1;
}

// Shows the list and edits its first row.
void ShowNamesList(PrefsDialogState* s, int32_t list) {
    SetCurrentPropList(s, list);
    // From here row 0 exists even for a list with no names, because showing the list has given it
    // its blank row; the focus goes to column 1, the name.
    if (!s->namesRows.rows) return;
    FocusHeadedList(s->namesRows);
    (void)VXSetListViewEditFocus(s->namesRows.rows, 0, 1);
}

// Ends editing and shows no list (which cleans the list of blank names).
void HideNamesList(PrefsDialogState* s) {
    // Editing ends while the list is still the one on show. Once namesShown is -1 the hook has no
    // list to store into, and a commit that came later would be dropped.
    if (s->namesRows.rows) (void)VXSetListViewEditFocus(s->namesRows.rows, -1, 0);
    SetCurrentPropList(s, -1);
}

// ---- Shortcuts ----

void ShortcutSelectionChanged(PrefsDialogState* s) {
    // Change and the two moves need exactly one row, Remove takes several. With three shortcuts
    // and row 2 selected, Up is enabled (2 > 0) and Down is not (2 < 2 fails). "one" is tested
    // before rows[0] because the selection may be empty.
    const std::vector<int32_t> rows = HeadedListSelection(s->shortcutRows);
    const int32_t count = int32_t(s->groups[size_t(s->group)].size());
    const bool one = rows.size() == 1;
    VXSetItemEnabled(s->panels, kChangeShortcutItem, one);
    VXSetItemEnabled(s->panels, kRemoveShortcutItem, !rows.empty());
    VXSetItemEnabled(s->panels, kShortcutUpItem, one && rows[0] > 0);
    VXSetItemEnabled(s->panels, kShortcutDownItem, one && rows[0] < count - 1);
}

// The group buttons act as a radio set, switched here by hand. Called after each change to the
// group or of the group, so that the view's row count follows the vector before rows are selected
// or drawn.
void SetCurrentShortcutList(PrefsDialogState* s) {
    for (int32_t g = 0; g < kShortcutGroupCount; ++g)
        VXSetButtonState(s->panels, int16_t(kFirstGroupItem + g), g == s->group ? 1 : 0);
    SetHeadedListRows(s->shortcutRows, int32_t(s->groups[size_t(s->group)].size()));
    ShortcutSelectionChanged(s);
}

// Comes after SetCurrentShortcutList, when the view already has the group's new number of rows,
// and brings the buttons into line with the new selection.
void SelectShortcutRows(PrefsDialogState* s, const std::vector<int32_t>& rows) {
    SelectHeadedListRows(s->shortcutRows, rows);
    ShortcutSelectionChanged(s);
}

// Handles drawing alone; for other messages it returns 0. Rows outside the group get just their
// background.
int32_t ShortcutsListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    PrefsDialogState* s = gState;
    if (!s || message != kVXListDrawItem) return 0;
    StdDrawHiliteEditListViewItem(window, record);
    const ShortcutGroup& group = s->groups[size_t(s->group)];
    if (record->index < 0 || record->index >= int32_t(group.size())) return 1;
    const Shortcut& shortcut = group[size_t(record->index)];
    const Rect& cell = record->rect;
    const int16_t baseline = int16_t(cell.bottom - 4);
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    DrawRowText(shortcut.item, int16_t(cell.left + 4), int16_t(cell.left + 4 + 152), baseline);
    // The text lies 4 pixels inside its column, which begins at 160, and ends 4 short of the row's
    // right edge: in a row 400 wide it runs from 164 to 396.
    DrawRowText(shortcut.library, int16_t(cell.left + 164), int16_t(cell.left + 164 + (cell.right - cell.left) - 168),
                baseline);
    return 1;
}

void ChangeShortcut(PrefsDialogState* s);

// A selection change refreshes the buttons; when the event's second value is set and exactly one
// row is selected, it also opens the dialog to change that shortcut.
int32_t ShortcutsEventHandler(VXWindowRecordTag*, VXEventRecord* event) {
    PrefsDialogState* s = gState;
    if (!s || event->kind != kVXControlEvent || event->u.control.controlType != kVXListBox) return 0;
    ShortcutSelectionChanged(s);
    if (event->u.control.values.listBox.second && HeadedListSelection(s->shortcutRows).size() == 1) ChangeShortcut(s);
    return 1;
}

// The items chosen in the parts dialog with their library, empty when it was cancelled.
std::vector<std::pair<std::string, std::string>> ChooseShortcutTargets(bool several) {
    std::vector<std::pair<std::string, std::string>> chosen;
    std::vector<int32_t> items;
    // Passing no vector for the items asks for a single choice, which is then read from the cached
    // library as its current item. With a vector, the chosen indexes come back in it.
    if (!BrowsePartsDialog(kShortcutTargetTitle, false, -1, nullptr, several ? &items : nullptr)) return chosen;
    char library[kCachedFileNameSize];
    // One file name serves for the whole choice, since the items are looked up in the one cached
    // library.
    GetCachedLibraryFileName(library);
    if (!several) {
        char name[kStringSpecBufferSize];
        GetCachedLibraryItemName(name);
        if (name[0]) chosen.emplace_back(name, library);
        return chosen;
    }
    for (int32_t index : items) {
        char name[kStringSpecBufferSize];
        // An index with no name is left out, so fewer pairs than picks can come back. If nothing
        // is left the callers see an empty result and treat it like a cancelled dialog.
        if (GetIndexedItemNameFromCachedLibrary(index, name) && name[0]) chosen.emplace_back(name, library);
    }
    return chosen;
}

void AddShortcuts(PrefsDialogState* s) {
    const auto chosen = ChooseShortcutTargets(true);
    if (chosen.empty()) return;
    // The rows include those of shortcuts that were in the group already, so choosing an item
    // twice selects the existing row instead of adding a copy.
    const std::vector<int32_t> rows = AddShortcutRows(s->groups[size_t(s->group)], chosen);
    s->shortcutsChanged = true;
    SetCurrentShortcutList(s);
    SelectShortcutRows(s, rows);
}

void ChangeShortcut(PrefsDialogState* s) {
    const std::vector<int32_t> rows = HeadedListSelection(s->shortcutRows);
    if (rows.size() != 1) return;
    const auto chosen = ChooseShortcutTargets(false);
    if (chosen.empty()) return;
    ShortcutGroup& group = s->groups[size_t(s->group)];
    const int32_t other = FindExistingShortcut(group, chosen[0].first.c_str(), chosen[0].second.c_str());
    int32_t select = rows[0];
    // The new target is already in another row, so this row is removed and that one selected,
    // which keeps the group free of duplicates. Removing a row above it moves it up: changing row
    // 1 to what row 4 holds selects row 3, while changing row 4 to what row 1 holds selects row 1.
    if (other >= 0 && other != rows[0]) {
        RemoveShortcutFromGroup(group, rows[0]);
        select = other > rows[0] ? other - 1 : other;
    } else {
        SetIndexedShortcut(group, rows[0], chosen[0].first.c_str(), chosen[0].second.c_str());
    }
    s->shortcutsChanged = true;
    SetCurrentShortcutList(s);
    SelectShortcutRows(s, {select});
}

// ---- Fonts ----

void ShowFonts(PrefsDialogState* s) {
    const int32_t count = VXCountFonts();
    s->fontOffered.assign(size_t(count), true);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < count; ++i) {
        char name[256];
        VXGetIndexedFont(i, name);
        rows.emplace_back(name);
        // The row keeps the name as the system gives it; the exclusion test is made on the
        // upper-case form, so the row text has to be stored first.
        StrToUpper(name);
        s->fontOffered[size_t(i)] = !IsExcludedFont(name);
    }
    FillList(s->panels, kFontListItem, rows);
    for (int32_t i = 0; i < count; ++i) VXSetListItemMarkCode(s->panels, kFontListItem, i, s->fontOffered[size_t(i)] ? 1 : 0);
}

// Between showing the tab and leaving it, the marks live in the list control alone, and the two
// buttons for all fonts change just those. This call brings them back to the state, when the tab
// is left or OK is pressed on it.
void ReadFonts(PrefsDialogState* s) {
    for (size_t i = 0; i < s->fontOffered.size(); ++i)
        s->fontOffered[i] = VXGetListItemMarkCode(s->panels, kFontListItem, int32_t(i)) != 0;
}

// ---- Colours ----

constexpr int16_t kHighlightWell = kLastColorItem, kBackgroundWell = kFirstColorItem + 5;
// The colour menu's commands run on from here in the order of kColorValues: 1101 is entry 0 and
// 1104 is entry 3, 0x01FF0000.
constexpr uint16_t kFirstColorCommand = 1101;

bool ColorMode(const PrefsDialogState* s) { return (s->prefs.options & kPrefsColorDisplay) != 0; }

// The RGB part of a colour value (its high byte names a brush or nothing).
uint32_t GetRealColor(uint32_t color) { return color & 0x00FFFFFF; }

// The well's own colour, or black and white (the background) in monochrome.
void UpdateColorWell(PrefsDialogState* s, int16_t item) {
    uint32_t color = s->prefs.colors[item - kFirstColorItem];
    // Just the colour shown is replaced, by entry 2 of the table for the background and entry 0
    // for the others. The record keeps the chosen colours, so they come back when colour is
    // switched on again.
    if (!ColorMode(s) && item != kHighlightWell) color = kColorValues[item == kBackgroundWell ? 2 : 0];
    VXSetColorWellColor(s->panels, item, color);
}

// The popup arrow beside a well: 13 square, 6 right of it and 4 down.
Rect CalcColorPopupRect(PrefsDialogState* s, int16_t item) {
    // Worked out from the well each time, so that drawing, clicking and the menu's place agree on
    // the same rectangle.
    Rect well{};
    VXGetItemPosition(s->panels, item, &well);
    const int16_t left = int16_t(well.right + 6), top = int16_t(well.top + 4);
    return Rect{top, left, int16_t(top + 13), int16_t(left + 13)};
}

// In monochrome only the highlight's colour is chosen from the menu.
bool ColorArrowActive(const PrefsDialogState* s, int16_t item) { return ColorMode(s) || item == kHighlightWell; }

// The arrows are not controls; they are painted on each update event, so a change of their state
// shows after their area is invalidated. The pressed state is tested first, as the edited well is
// also an active one.
void UpdateColorsPanel(PrefsDialogState* s) {
    for (int16_t item = kFirstColorItem; item <= kLastColorItem; ++item) {
        const Rect arrow = CalcColorPopupRect(s, item);
        const uint16_t state = item == s->editedWell         ? kPopupArrowPressed
                               : ColorArrowActive(s, item) ? kPopupArrowNormal
                                                           : kPopupArrowDisabled;
        VXDrawPopupArrowButton(&s->panels->graf, &arrow, state);
    }
}

void ShowColors(PrefsDialogState* s) {
    VXWindowRecordTag* w = s->panels;
    for (int32_t i = 0; i < 2; ++i) VXSelectListItem(w, kColorModeItem, i, i == (ColorMode(s) ? 1 : 0));
    for (int16_t item = kFirstColorItem; item <= kLastColorItem; ++item) UpdateColorWell(s, item);
    // Redraws the whole panel because switching the mode also enables or disables the painted
    // arrows, which setting the wells' colours does not cover.
    VXInvalRect(w, nullptr);
}

// First showing: the mode popup, and a colour well in place of each colour's item.
void MakeColorWells(PrefsDialogState* s) {
    // Must run once per dialog, or the mode popup would get its two rows again. Their order
    // matters: row 1 is read as colour.
    VXWindowRecordTag* w = s->panels;
    s->colorsMenu = VXBuildMenu(&gColorsPopupMenuDef);
    VXAddListItem(w, kColorModeItem, "Monochrome", 0);
    VXAddListItem(w, kColorModeItem, "Color", 1);
    for (int16_t item = kFirstColorItem; item <= kLastColorItem; ++item) {
        Rect r{};
        VXGetItemPosition(w, item, &r);
        // The position is taken before the old control goes. The new well is larger by 2 pixels
        // above and below and 3 at each side, and takes over the same item number, so loops from
        // kFirstColorItem to kLastColorItem still find it.
        VXDestroyControl(w, item);
        r = Rect{int16_t(r.top - 2), int16_t(r.left - 3), int16_t(r.bottom + 2), int16_t(r.right + 3)};
        VXCreateControl(w, kVXColorWell, &r, "", item, 0);
    }
}

// The colours menu of a well, popped up at its arrow, the item of the well's colour checked.
void TrackColorPopup(PrefsDialogState* s, int16_t item) {
    VXWindowRecordTag* w = s->panels;
    const uint32_t color = s->prefs.colors[item - kFirstColorItem];
    int32_t checked = -1;
    // The exact value is looked for first, including its high byte.
    for (int32_t i = 0; i < 9 && checked < 0; ++i)
        if (kColorValues[i] == color) checked = i;
    // Failing that, the RGB part alone decides, for a colour that has another high byte:
    // 0x00FF0000 matches no entry exactly but equals entry 3, 0x01FF0000, in its low 24 bits, so
    // menu item 4 is checked. A colour found in neither way leaves the menu with nothing checked.
    for (int32_t i = 0; i < 9 && checked < 0; ++i)
        if (GetRealColor(kColorValues[i]) == GetRealColor(color)) checked = i;
    const Rect arrow = CalcColorPopupRect(s, item);
    // Set before the menu opens, for two reasons: the update draws this arrow pressed, and the
    // command handler stores the chosen colour in this well.
    s->editedWell = item;
    VXInvalRect(w, &arrow);
    if (checked >= 0) VXSetMenuItemChecked(s->colorsMenu, true, checked + 1, true);
    // The choice comes back as a command while the menu is up.
    (void)VXPopupMenuClick(w, Point{arrow.top, arrow.left}, 0, true, s->colorsMenu, true, checked >= 0 ? checked + 1 : 0);
    // The one menu serves all the wells, so the check mark is taken off again. "checked" still
    // holds the item marked before the menu opened, even though the well's colour may have changed
    // since.
    if (checked >= 0) VXSetMenuItemChecked(s->colorsMenu, true, checked + 1, false);
    // From here on a command in the colour range is ignored, as it has no well to go to.
    s->editedWell = -1;
    VXInvalRect(w, &arrow);
}

// Gets every event that reaches the panels while the colours tab is up, so that it can paint and
// track its arrows. Choices are written to the record copy at once.
int32_t ColorPrefsPanelHandler(PrefsDialogState* s, VXEventRecord* event) {
    VXWindowRecordTag* w = s->panels;
    switch (event->kind) {
        case kVXUpdateEvent: UpdateColorsPanel(s); return 0;
        case kVXMouseDownEvent:
        case kVXDoubleClickEvent:
            for (int16_t item = kFirstColorItem; item <= kLastColorItem; ++item) {
                const Rect arrow = CalcColorPopupRect(s, item);
                const Point at{event->u.mouse.v, event->u.mouse.h};
                // The right and bottom edges are outside the arrow. An inactive arrow is passed
                // over as if it weren't there, and the click is left to others.
                if (!ColorArrowActive(s, item) || at.h < arrow.left || at.h >= arrow.right || at.v < arrow.top ||
                    at.v >= arrow.bottom)
                    continue;
                TrackColorPopup(s, item);
                return 1;
            }
            return 0;
        case kVXCommandEvent: {
            const int32_t chosen = event->u.command.command - kFirstColorCommand;
            // Accepts commands 1101 to 1109, and those just while a well's menu is up; others go
            // back unhandled.
            if (chosen < 0 || chosen >= 9 || s->editedWell < 0) return 0;
            s->prefs.colors[s->editedWell - kFirstColorItem] = kColorValues[chosen];
            UpdateColorWell(s, s->editedWell);
            return 1;
        }
        case kVXControlEvent: {
            const int16_t item = int16_t(event->u.control.item);
            if (item == kColorModeItem) {
                // Compared with the current mode first, so that choosing the same mode again
                // changes nothing and the exclusive or below is a true switch. No selection at all
                // counts as monochrome.
                const bool color = VXGetSelectedListItem(w, kColorModeItem, -1) == 1;
                if (color != ColorMode(s)) {
                    s->prefs.options = uint16_t(s->prefs.options ^ kPrefsColorDisplay);
                    ShowColors(s);
                }
                return 1;
            }
            if (item == kDefaultColorsItem) {
                // The defaults also bring back colour mode, so that the restored colours are seen.
                s->prefs.options |= kPrefsColorDisplay;
                SetDefaultColors(s->prefs.colors);
                ShowColors(s);
                return 1;
            }
            if (item >= kFirstColorItem && item <= kLastColorItem && event->u.control.controlType == kVXColorWell) {
                s->prefs.colors[item - kFirstColorItem] = event->u.control.values.colour;
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

// ---- Scripts ----

void ScriptEditorSelectionChanged(PrefsDialogState* s) {
    // The same rules as for the shortcuts' buttons: one row for changing and moving, with the
    // moves limited at the ends of the list.
    const std::vector<int32_t> rows = HeadedListSelection(s->scriptRows);
    const int32_t count = int32_t(s->scripts.size());
    const bool one = rows.size() == 1;
    VXSetItemEnabled(s->panels, kModifyScriptItem, one);
    VXSetItemEnabled(s->panels, kRemoveScriptItem, !rows.empty());
    VXSetItemEnabled(s->panels, kScriptUpItem, one && rows[0] > 0);
    VXSetItemEnabled(s->panels, kScriptDownItem, one && rows[0] < count - 1);
}

// Called after each change to the script list, before rows are selected, so that the view has as
// many rows as the vector.
void ShowScripts(PrefsDialogState* s) {
    SetHeadedListRows(s->scriptRows, int32_t(s->scripts.size()));
    ScriptEditorSelectionChanged(s);
}

void SelectScriptRows(PrefsDialogState* s, const std::vector<int32_t>& rows) {
    SelectHeadedListRows(s->scriptRows, rows);
    ScriptEditorSelectionChanged(s);
}

// The target's pop-up arrow: 13 by 13, centred in the last 23 pixels of the row.
Rect CalcTargetAppPopupRect(const Rect& row) {
    // In a row from 34 to 51 with its right edge at 400, the strip begins at 377 and the arrow 5
    // further on, at 382 to 395; vertically it lies at (34 + 51 - 13) / 2 = 36 to 49. The hook
    // uses the same function for drawing and for clicks.
    const int16_t h = int16_t(row.right - 23 + 5), v = int16_t((row.top + row.bottom - 13) / 2);
    return Rect{v, h, int16_t(v + 13), int16_t(h + 13)};
}

// "****" stands for the text editor of the preferences; an empty target for no application.
std::string ScriptTargetName(const PrefsDialogState* s, const std::string& target) {
    if (target.empty()) return {};
    // Looked up at each drawing, so choosing another editor on the General tab changes what these
    // rows show without touching their targets.
    if (target == "****") return EditorName(s);
    std::string name;
    return GetApplicationNameForBundleIdentifier(target.c_str(), false, &name) ? name : target;
}

void DrawTargetArrow(const Rect& r, bool pressed) {
    if (pressed) {
        QZSetColor(nullptr, 0x09808080, false);
        VXRectDispatch(&r, 1);
    }
    QZSetColor(nullptr, kVXDefaultForeColor, false);
    VXFrameRect(&r);
    const int16_t h = int16_t((r.left + r.right) / 2), v = int16_t(r.top + 5);
    // Four lines, each shorter by one pixel at both ends, make a triangle pointing down: from h -
    // 3 to h + 3 at the top, and a single point at h in the last.
    for (int16_t i = 0; i < 4; ++i) {
        VXMoveTo(int16_t(h - 3 + i), int16_t(v + i));
        VXLineTo(int16_t(h + 3 - i), int16_t(v + i));
    }
}

// The target menu at a row's arrow: "Default", "None" or an application chosen; the rows
// selected get it when the row is one of them, else the row alone.
void TrackTargetMenu(PrefsDialogState* s, VXWindowRecordTag* window, int32_t row, const Rect& arrow) {
    VXMenuRecord* menu = VXNewMenu(kScriptTargetMenuId, "");
    if (!menu) return;
    VXInsertMenuItem(menu, true, 1, kScriptTargetDefault, "Default");
    VXInsertMenuItem(menu, true, 2, kScriptTargetNone, "None");
    VXInsertMenuItem(menu, true, 3, 0, "-");
    VXInsertMenuItem(menu, true, 4, kScriptTargetChoose, "Choose...");
    // Lets the hook draw this row's arrow pressed while the menu is up. The row is invalidated
    // once here and once after the reset to -1, or the old state would stay on the screen.
    s->pressedScript = row;
    VXInvalListViewItem(window, row);
    const uint16_t command = VXPopupMenuClick(window, Point{arrow.bottom, arrow.left}, 0, false, menu, false, 0);
    VXDestroyMenuEx(menu, true);
    s->pressedScript = -1;
    VXInvalListViewItem(window, row);
    std::string target;
    // "None" leaves the target empty, which is how a script without an application is stored.
    // Closing the menu with no choice, or cancelling the application panel, returns before the
    // list is touched.
    if (command == kScriptTargetDefault) target = "****";
    else if (command == kScriptTargetChoose) {
        if (!PromptForApplication(&target) || target.empty()) return;
    } else if (command != kScriptTargetNone) return;
    std::vector<int32_t> rows = HeadedListSelection(s->scriptRows);
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows = {row};
    for (int32_t r : rows)
        if (r < int32_t(s->scripts.size())) s->scripts[size_t(r)].target = target;
    s->scriptsChanged = true;
    InvalHeadedList(s->scriptRows);
}

int32_t ScriptListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    PrefsDialogState* s = gState;
    if (!s) return 0;
    const int32_t row = record->index;
    const bool real = row >= 0 && row < int32_t(s->scripts.size());
    if (message == kVXListDrawItem) {
        StdDrawHiliteEditListViewItem(window, record);
        if (!real) return 1;
        const ScriptFileEntry& entry = s->scripts[size_t(row)];
        const Rect& cell = record->rect;
        const int16_t baseline = int16_t(cell.bottom - 4), width = int16_t(cell.right - cell.left);
        FileSpec spec;
        // The file is looked for at each drawing, so the name's colour follows whether the file
        // can be found at that time.
        QZSetColor(nullptr, GetScriptFileSpec(entry, &spec) ? kVXDefaultForeColor : kMissingScriptColor, false);
        DrawRowText(entry.name, int16_t(cell.left + 4), int16_t(cell.left + 4 + 202), baseline);
        QZSetColor(nullptr, kVXDefaultForeColor, false);
        DrawRowText(ScriptTargetName(s, entry.target), int16_t(cell.left + 214), int16_t(cell.left + 214 + width - 218),
                    baseline);
        DrawTargetArrow(CalcTargetAppPopupRect(cell), s->pressedScript == row);
        return 1;
    }
    if (message != kVXListMouseDown || !real || !record->event) return 0;
    Rect cell{};
    VXGetListViewItemRect(window, row, &cell);
    const Rect arrow = CalcTargetAppPopupRect(cell);
    const int16_t v = record->event->u.mouse.v, h = record->event->u.mouse.h;
    // Tells whether the click lies in the arrow widened by the margin on each side. Margin 0 opens
    // the menu; margin 2 is the strip around it.
    const auto within = [&](int16_t margin) {
        return v >= arrow.top - margin && v < arrow.bottom + margin && h >= arrow.left - margin && h < arrow.right + margin;
    };
    if (within(0)) {
        TrackTargetMenu(s, window, row, arrow);
        return kVXListClickHandled;
    }
    // A click just beside the arrow does nothing.
    return within(2) ? kVXListClickHandled : 0;
}

void ModifyScriptFile(PrefsDialogState* s);

// When the event's second value is set and one row is selected, a new file is chosen for that
// script; in other cases the buttons are brought into line with the selection.
int32_t ScriptListEventHandler(VXWindowRecordTag*, VXEventRecord* event) {
    PrefsDialogState* s = gState;
    if (!s || event->kind != kVXControlEvent || event->u.control.controlType != kVXListBox) return 0;
    if (event->u.control.values.listBox.second && HeadedListSelection(s->scriptRows).size() == 1)
        ModifyScriptFile(s);
    else
        ScriptEditorSelectionChanged(s);
    return 1;
}

// Called with one chosen file at a time. The rows are collected in the state, because the caller
// can select them only once the list shows its new length.
OSStatus AddOneScriptProc(const FileSpec* spec, int32_t, int32_t, void* data) {
    auto* s = static_cast<PrefsDialogState*>(data);
    s->scriptsAdded.push_back(AddScriptFileToList(s->scripts, spec, nullptr));
    s->scriptsChanged = true;
    return status::kNoErr;
}

// Every file chosen is added (one listed already takes the new folder) and every row it went to
// is selected, the last one revealed.
void AddNewScriptFiles(PrefsDialogState* s) {
    // Emptied first, so that rows found after the panel closes are from this run; a failure after
    // some files went in can then be told from one that added nothing.
    s->scriptsAdded.clear();
    const OSStatus st =
        SelectAndProcessFiles(kOpenKindScripts, kPrefDirScripts, "Choose Script", "", AddOneScriptProc, s, nullptr);
    if (st && s->scriptsAdded.empty()) return;  // cancelled, or the panel failed: the list is as it was
    ShowScripts(s);
    SelectScriptRows(s, std::exchange(s->scriptsAdded, {}));
}

void ModifyScriptFile(PrefsDialogState* s) {
    const std::vector<int32_t> rows = HeadedListSelection(s->scriptRows);
    if (rows.size() != 1) return;
    FileSpec spec{};
    // A nonzero status, cancelling included, leaves the list and its changed flag as they were.
    if (SelectAndProcessFiles(kOpenKindScripts, kPrefDirScripts, "Choose Script", "", nullptr, nullptr, &spec)) return;
    const int32_t other = FindExistingScript(s->scripts, &spec);
    int32_t select = rows[0];
    // As with shortcuts, a file listed in another row is not listed twice: the row being changed
    // goes and the other is selected, one lower if it stood below the removed row.
    if (other >= 0 && other != rows[0]) {
        RemoveScriptFileFromList(s->scripts, rows[0]);
        select = other > rows[0] ? other - 1 : other;
    } else {
        ScriptFileEntry& entry = s->scripts[size_t(rows[0])];
        // A copy, because the call below changes the list while it reads this text; a pointer into
        // the entry itself could become stale.
        const std::string target = entry.target;
        // Giving the row the new name first makes the file count as listed, so the add that
        // follows updates this row instead of appending another.
        entry.name = spec.name;
        AddScriptFileToList(s->scripts, &spec, target.c_str());
    }
    s->scriptsChanged = true;
    ShowScripts(s);
    SelectScriptRows(s, {select});
}

// ---- Tabs ----

void FlushPrefsPanel(PrefsDialogState* s) {
    // Called on leaving a tab and on OK, while s->tab still names the tab whose controls are read.
    // Tabs left earlier have been read at that time, so on OK the current one is enough.
    VXWindowRecordTag* w = s->panels;
    switch (s->tab) {
        case kGeneralTab:
            for (const GeneralOption& o : kGeneralOptions) {
                uint16_t& word = OptionWord(s->prefs, o.word);
                // Sets or clears the one bit and keeps the rest of the word, which other tabs may
                // have changed.
                word = uint16_t(VXGetItemChecked(w, o.item) ? word | o.bit : word & ~o.bit);
            }
            break;
        case kNamesTab:
            // Remembered before the list is hidden, which sets namesShown to -1; the lower limit
            // of 0 keeps it a valid index when no list was on show.
            s->namesList = std::max(s->namesShown, 0);
            HideNamesList(s);
            ShowHeadedList(s->namesRows, false);
            break;
        case kShortcutsTab: ShowHeadedList(s->shortcutRows, false); break;
        case kFontsTab: ReadFonts(s); break;
        case kColorsTab:
            s->prefs.options = uint16_t(VXGetSelectedListItem(w, kColorModeItem, -1) == 1
                                            ? s->prefs.options | kPrefsColorDisplay
                                            : s->prefs.options & ~kPrefsColorDisplay);
            break;
        case kPathsTab:
            if (s->paths) {
                // Only ever set here, so a later visit to the tab doesn't lose an earlier change.
                if (s->paths->changed) s->pathsChanged = true;
                // Its windows are children of the panels, not of the tab's layer.
                VXHideWindow(s->paths->header);
                VXHideWindow(s->paths->rows);
            }
            break;
        case kScriptsTab: ShowHeadedList(s->scriptRows, false); break;
        default: break;
    }
}

// Puts the list in place of the template's item, which stays hidden. The list's windows are
// children of the panels, not of the tab's layer.
void ReplaceItemByList(PrefsDialogState* s, HeadedList& list, int16_t item, std::initializer_list<HeaderColumn> columns,
                       int32_t style, uint32_t features, VXListViewHookProc hook, VXEventProc handler) {
    Rect r{};
    VXGetItemPosition(s->panels, item, &r);
    VXSetItemVisible(s->panels, item, false);
    (void)CreateHeadedList(list, s->panels, r, columns, GetTempDefaultStyle(style), kPrefsRowHeight, features, hook,
                           handler);
}

void SetPrefsDialogPanel(PrefsDialogState* s, int16_t tab) {
    VXWindowRecordTag* w = s->panels;
    // Choosing the current tab again returns here, so nothing is flushed or reloaded.
    if (!w || tab < 0 || tab >= kPrefsTabCount || tab == s->tab) return;
    // Comes before the layer switch, because the flush reads the controls of the tab being left.
    FlushPrefsPanel(s);
    if (s->tab == kColorsTab) VXCloseColorPanel();
    // Asked before the controls are loaded, as the layer is no longer empty afterwards. It also
    // decides when the lists are copied: copying again on a later visit would throw away the edits
    // made so far.
    const bool first = VXIsViewLayerEmpty(w, tab);
    if (first) VXLoadControlsForViewLayer(w, tab, uint16_t(kPrefsPanelTemplateBase + tab), 0, 0, 0);
    VXSetCurrentViewLayer(w, tab);
    VXSetSelectedTab(s->dialog, kPrefsTabsItem, tab);
    s->tab = tab;
    switch (tab) {
        case kGeneralTab:
            // The ticks stay in the controls when the tab is left, so they are set from the record
            // just once.
            if (!first) break;
            for (const GeneralOption& o : kGeneralOptions)
                VXSetItemChecked(w, o.item, (OptionWord(s->prefs, o.word) & o.bit) ? 1 : 0);
            ShowEditorName(s);
            break;
        case kNamesTab:
            if (first) {
                for (int32_t k = 0; k < kPropertyNamesKinds; ++k) {
                    s->names[size_t(k)] = gPropertyNamesTable[k];
                    VXAddListItem(w, kNamesPopupItem, kNamesKinds[k], k);
                }
                s->namesCopied = true;
            }
            if (first)
                ReplaceItemByList(s, s->namesRows, kNamesListItem, {{0, ""}, {20, "Attribute Names"}}, kNamesStyle,
                                  kVXListMultiSelect | kVXListEditCells, NamesListViewHook, NamesListEventHandler);
            for (int32_t k = 0; k < kPropertyNamesKinds; ++k) VXSelectListItem(w, kNamesPopupItem, k, k == s->namesList);
            ShowHeadedList(s->namesRows, true);
            ShowNamesList(s, s->namesList);
            break;
        case kShortcutsTab:
            if (first) {
                for (int32_t g = 0; g < kShortcutGroupCount; ++g) s->groups[size_t(g)] = gLibShortcuts[g];
                s->groupsCopied = true;
                ReplaceItemByList(s, s->shortcutRows, kShortcutListItem, {{0, "Item Name"}, {160, "Library File"}},
                                  kShortcutsStyle, kVXListMultiSelect, ShortcutsListViewHook, ShortcutsEventHandler);
            }
            ShowHeadedList(s->shortcutRows, true);
            SetCurrentShortcutList(s);
            break;
        case kFontsTab:
            if (first) {
                VXSetListBoxFeatures(w, kFontListItem, kVXListBoxCheckList);
                ShowFonts(s);
                s->fontsVisited = true;
            }
            break;
        case kColorsTab:
            // The wells have to exist before ShowColors gives them their colours. ShowColors runs
            // on each visit, the wells are made on the first.
            if (first) MakeColorWells(s);
            ShowColors(s);
            break;
        case kPathsTab:
            // Depends on the pointer and not on the first visit, so an editor that could not be
            // made is tried again the next time the tab is shown.
            if (!s->paths) {
                Rect r{};
                VXGetItemPosition(w, kPathListItem, &r);
                VXSetItemVisible(w, kPathListItem, false);
                s->paths = CreatePathListEditor(w, &r, GetLibFilesPathList(), "Library Search Paths", kChangePathItem,
                                                kDeletePathItem, kPathUpItem, kPathDownItem);
                if (s->paths) ValidatePathEditorPaths(s->paths);
            }
            if (s->paths) {
                VXShowWindow(s->paths->header);
                VXShowWindow(s->paths->rows);
                PathEditorSelectionChanged(s->paths);
            }
            break;
        case kScriptsTab:
            if (first) {
                s->scripts = CopyScriptFilesList(gScriptFilesList);
                s->scriptsCopied = true;
                ReplaceItemByList(s, s->scriptRows, kScriptListItem, {{0, "Script File"}, {210, "Target Application"}},
                                  kScriptsStyle, kVXListMultiSelect, ScriptListViewHook, ScriptListEventHandler);
            }
            ShowHeadedList(s->scriptRows, true);
            ShowScripts(s);
            break;
        default: break;
    }
}

int32_t PrefsPanelsHandler(VXWindowRecordTag*, VXEventRecord* event) {
    PrefsDialogState* s = gState;
    if (!s) return 0;
    // The colours tab takes its mouse, update and command events too; for the other tabs just
    // control events matter, and these are told apart by item number.
    if (s->tab == kColorsTab) return ColorPrefsPanelHandler(s, event);
    if (event->kind != kVXControlEvent) return 0;
    VXWindowRecordTag* w = s->panels;
    const int16_t item = int16_t(event->u.control.item);
    switch (item) {
        case kChooseEditorItem: {
            std::string app;
            if (PromptForApplication(&app) && !app.empty()) {
                s->editorApp = app;
                s->editorChanged = true;
                ShowEditorName(s);
            }
            return 1;
        }
        case kNamesPopupItem:
            // Runs before the new choice is read, so that the name being edited ends in its own
            // list and the old list loses its blanks. It also makes choosing the same list again
            // show it afresh.
            HideNamesList(s);
            s->namesList = std::max(VXGetSelectedListItem(w, kNamesPopupItem, -1), 0);
            ShowNamesList(s, s->namesList);
            return 1;
        case kAddShortcutItem: AddShortcuts(s); return 1;
        case kChangeShortcutItem: ChangeShortcut(s); return 1;
        case kRemoveShortcutItem: {
            const std::vector<int32_t> rows = HeadedListSelection(s->shortcutRows);
            // From the last row to the first, so that the numbers still to be used stay right.
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) RemoveShortcutFromGroup(s->groups[size_t(s->group)], *it);
            if (!rows.empty()) s->shortcutsChanged = true;
            SetCurrentShortcutList(s);
            return 1;
        }
        case kShortcutUpItem:
        case kShortcutDownItem: {
            const std::vector<int32_t> rows = HeadedListSelection(s->shortcutRows);
            if (rows.size() != 1) return 1;
            // The move returns the row where the shortcut ended up, and that row is selected
            // again, so that pressing the button repeatedly keeps moving the same one.
            const int32_t to = MoveShortcut(s->groups[size_t(s->group)], rows[0], item == kShortcutUpItem ? -1 : 1, Shift());
            s->shortcutsChanged = true;
            SetCurrentShortcutList(s);
            SelectShortcutRows(s, {to});
            return 1;
        }
        case kCheckAllFontsItem:
        case kUncheckAllFontsItem: {
            VXSetListDrawingEnabled(w, kFontListItem, false);
            for (int32_t i = 0; i < VXCountListItems(w, kFontListItem); ++i)
                VXSetListItemMarkCode(w, kFontListItem, i, item == kCheckAllFontsItem ? 1 : 0);
            VXSetListDrawingEnabled(w, kFontListItem, true);
            return 1;
        }
        case kAddPathItem:
            // Without an editor the button does nothing, but the event still counts as handled.
            if (s->paths) AskAddPathEditorPath(s->paths, kVXPanelCreateFolders, kPathFileKinds);
            return 1;
        case kAddScriptItem: AddNewScriptFiles(s); return 1;
        case kModifyScriptItem: ModifyScriptFile(s); return 1;
        case kRemoveScriptItem: {
            const std::vector<int32_t> rows = HeadedListSelection(s->scriptRows);
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) RemoveScriptFileFromList(s->scripts, *it);
            if (!rows.empty()) s->scriptsChanged = true;
            ShowScripts(s);
            return 1;
        }
        case kScriptUpItem:
        case kScriptDownItem: {
            const std::vector<int32_t> rows = HeadedListSelection(s->scriptRows);
            if (rows.size() != 1) return 1;
            const int32_t to = MoveListEntry(s->scripts, rows[0], item == kScriptUpItem ? -1 : 1, Shift());
            s->scriptsChanged = true;
            ShowScripts(s);
            SelectScriptRows(s, {to});
            return 1;
        }
        default:
            // The group buttons have consecutive item numbers: item 72 shows group 1. What is not
            // one of them goes to the path editor, which has its own change, delete and move
            // buttons.
            if (item >= kFirstGroupItem && item < kFirstGroupItem + kShortcutGroupCount) {
                s->group = item - kFirstGroupItem;
                SetCurrentShortcutList(s);
                return 1;
            }
            return s->paths && HandlePathListEditorButton(s->paths, item, Shift()) ? 1 : 0;
    }
}

int32_t PrefsDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    PrefsDialogState* s = gState;
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent:
            // The dialog and the panels are stored first, since showing the first tab already uses
            // both.
            s->dialog = window;
            s->panels = VXCreateLayeredView(window, nullptr, kPrefsTabCount, kPrefsTabsItem, PrefsPanelsHandler, nullptr);
            SetPrefsDialogPanel(s, std::clamp<int16_t>(gLastPrefsTab, 0, kPrefsTabCount - 1));
            return 0;
        case kVXActivateEvent:
            if (s->paths) ValidatePathEditorPaths(s->paths);
            return 0;
        case kVXControlEvent:
            if (event->u.control.item == kPrefsTabsItem) {
                SetPrefsDialogPanel(s, int16_t(event->u.control.values.pair.second));
                return 1;
            }
            // A list box of a panel reports to the dialog.
            return PrefsPanelsHandler(window, event);
        case kVXEndModalEvent:
            // Kept whatever button ended the dialog, so the next one opens on the same tab.
            gLastPrefsTab = s->tab;
            if (event->u.endModal.item == 1) {
                // The current tab has not been left, so its controls are read here. This must come
                // before pathsChanged is tested, as the flush is what takes that flag over from
                // the path editor.
                FlushPrefsPanel(s);
                s->confirmed = true;
                // The editor's entries go to the live list while the editor still exists.
                if (s->pathsChanged && s->paths && !SavePathListEditorPaths(s->paths, GetLibFilesPathList()))
                    s->pathsChanged = false;
            }
            VXCloseColorPanel();
            return 0;
        case kVXDestroyEvent:
            // The pointer is cleared as it is handed over, so that nothing reached later finds a
            // destroyed editor.
            DestroyPathListEditor(std::exchange(s->paths, nullptr));
            for (HeadedList* list : {&s->namesRows, &s->shortcutRows, &s->scriptRows}) DestroyHeadedList(*list);
            s->panels = nullptr;
            return 0;
        default: return 0;
    }
}

// Puts the confirmed copies in place.
// The sheet and symbol editor windows take the new background and are drawn again.
void RedrawSheetsInNewColours() {
    // As for drawing on the screen.
    const uint32_t flags = gGenFlags;
    // Sets the colour flag and clears the printing flag for the background changes only; the saved
    // flags are put back after the loop.
    gGenFlags = (gGenFlags | kGenColorDrawing) & ~kGenPrinting;
    VXWindowRecordTag* previous = nullptr;
    bool switched = false;
    for (VXWindowRecordTag* w = VXGetFirstWindow(); w; w = VXGetNextWindow(w)) {
        if (w->typeID != kSheetWindowKind && w->typeID != kSymbolEditorWindowKind) continue;
        VXWindowRecordTag* was = VXSetWindow(w);
        // Only the first switch returns the window that was current before the loop. Later ones
        // return a sheet switched to here, so they must not replace it.
        if (!switched) previous = was;
        switched = true;
        Set_Bak_Color();
    }
    gGenFlags = flags;
    if (previous) VXSetWindow(previous);
    VXInvalidateAllWindows();
}

void ApplyPreferences(PrefsDialogState* s) {
    // The main block is marked on every OK, with or without a change; the blocks below depend on
    // their flags.
    RecordChangedPreferences(kPrefsMainBlock);
    // Has to be worked out before the record is overwritten. The exclusive or keeps the colour
    // mode's bit just when old and new differ; a difference in any of the stored colours also asks
    // for a redraw.
    const bool redraw = ((s->prefs.options ^ gPrefs->options) & kPrefsColorDisplay) ||
                        std::memcmp(s->prefs.colors, gPrefs->colors, sizeof gPrefs->colors) != 0;
    *gPrefs = s->prefs;
    if (redraw) RedrawSheetsInNewColours();
    VXSetToolTipsEnabled((gPrefs->options & kPrefsToolTips) != 0);
    // The live path list was already filled while the dialog was ending; what remains is to mark
    // its block, rebuild the list of library files and renew the browser.
    if (s->pathsChanged) {
        RecordChangedPreferences(kPrefsLibraryPathsBlock);
        BuildLibraryFileList(nullptr, false);
        InvalidateActiveBrowser();
    }
    // Applies after a mere visit to the tab, as the marks carry no changed flag. A set bit stands
    // for a font left out: with families 0 to 3 and number 2 unticked, bit 2 alone is set. If the
    // array can't be made, nothing is recorded, but the menu is still rebuilt.
    if (s->fontsVisited) {
        BitArray excluded = CreateBitArray(gGenPool, 256);
        if (excluded) {
            for (size_t i = 0; i < s->fontOffered.size(); ++i)
                if (!s->fontOffered[i]) BitArraySet(excluded, int32_t(i));
            RecordFontPreferences(excluded);
            DisposeBitArray(excluded);
        }
        BuildFontMenu();
    }
    if (s->shortcutsChanged) {
        for (int32_t g = 0; g < kShortcutGroupCount; ++g) gLibShortcuts[g] = s->groups[size_t(g)];
        RecordChangedPreferences(kPrefsShortcutsBlock);
    }
    if (s->namesChanged) {
        for (int32_t k = 0; k < kPropertyNamesKinds; ++k) gPropertyNamesTable[k] = s->names[size_t(k)];
        RecordChangedPreferences(kPrefsPropertyNamesBlock);
    }
    if (s->scriptsChanged) {
        // The old entries are released before the new ones take their place, and the menu is
        // rebuilt from the new list. Moving leaves the state's list without these entries, so the
        // final release in EditPrefsDialog doesn't reach those now in use.
        FreeScriptFilesList(gScriptFilesList);
        gScriptFilesList = std::move(s->scripts);
        RebuildScriptsMenu();
        RecordChangedPreferences(kPrefsScriptsBlock);
    }
    // The editor is stored under a key of its own, not in the main record, and is written just
    // when a new one was chosen.
    if (s->editorChanged) VXStoreStringValueForKey(kTextEditorKey, s->editorApp.c_str());
}

}  // namespace

// Returns one row for each pair, in the order chosen. In a group of three where the first pair is
// already in row 1 and the next two are the same new item, the result is 1, 3, 3: the second is
// added at the end and the third finds it there. The row number relies on additions going to the
// end.
std::vector<int32_t> AddShortcutRows(ShortcutGroup& group, const std::vector<std::pair<std::string, std::string>>& chosen) {
    std::vector<int32_t> rows;
    for (const auto& [item, library] : chosen) {
        const int32_t existing = FindExistingShortcut(group, item.c_str(), library.c_str());
        if (existing >= 0) {
            rows.push_back(existing);
            continue;
        }
        AddShortcutToGroup(group, item.c_str(), library.c_str());
        rows.push_back(int32_t(group.size()) - 1);
    }
    return rows;
}

bool EditPrefsDialog(bool openOnLibraryTab) {
    // Without a loaded record there is nothing to copy, so no dialog opens and the result is the
    // same as for Cancel.
    if (!gPrefs) return false;
    PrefsDialogState state;
    state.prefs = *gPrefs;
    (void)GetTextEditorApplication(&state.editorApp);  // none: the field stays empty
    if (openOnLibraryTab) gLastPrefsTab = kLibraryPathsTab;
    // The former value is kept and restored, so that the pointer doesn't outlive the state on this
    // stack.
    PrefsDialogState* saved = std::exchange(gState, &state);
    VXModalDialog(kPrefsDialogTemplate, kVXPlaceCentre, PrefsDialogHandler, nullptr);
    gState = saved;
    // Runs after the modal loop, with gState already restored; the state itself is still alive and
    // holds the copies.
    if (state.confirmed) ApplyPreferences(&state);
    // Releases the script copy after Cancel, and after an OK that left the scripts unchanged.
    FreeScriptFilesList(state.scripts);
    return state.confirmed;
}

// Panel 1 opens the library paths tab, other values the tab used last. The palettes are updated
// just after an OK, as Cancel changes no preference.
void EditPrefsFromDrawingTools(int32_t panel) {
    if (EditPrefsDialog(panel == 1)) UpdateDrawingToolPalettes();
}

}  // namespace plexa
