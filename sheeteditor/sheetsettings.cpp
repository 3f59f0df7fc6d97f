// The sheet settings dialog and what confirming it does to the sheet; page setup of a sheet.
#include "sheeteditor/attributeeditor.h"
#include "sheeteditor/sheetsettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/sheetstore.h"
#include "foundation/geometry.h"
#include "foundation/ll.h"
#include "foundation/memory.h"
#include "foundation/strings.h"
#include "graphics/colors.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/printrec.h"
#include "graphics/textline.h"
#include "graphics/textstyle.h"
#include "model/attributes.h"
#include "model/modelhooks.h"
#include "model/signalindex.h"
#include "model/signals.h"
#include "model/symbols.h"
#include "model/textmacros.h"
#include "model/texts.h"
#include "model/themes.h"
#include "sheeteditor/pending.h"
#include "sheeteditor/projectsettings.h"
#include "sheeteditor/sheettoolids.h"
#include "sheeteditor/sheetchange.h"
#include "sheeteditor/sheetwindow.h"
#include "sheeteditor/toolbars.h"
#include "symboleditor/symeditor.h"
#include "toolkit/vx_alerts.h"
#include "toolkit/vx_celledit.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_control_items.h"
#include "toolkit/vx_controls.h"
#include "toolkit/vx_dialogs.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_listview.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_panels.h"
#include "toolkit/vx_services.h"
#include "toolkit/vx_tracking.h"
#include "toolkit/vx_views.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Edits a working copy of a sheet's settings in a tabbed modal dialog and applies it to the sheet
// once the dialog is confirmed. EditSheetSettings takes a snapshot of the sheet,
// SheetSettingsDialog runs the dialog over it, and the caller then writes the result back, renames
// signals and redraws. While the dialog runs, its handlers share one state object through gState.
// A tab's controls are read back into that state when the tab is left or the dialog is confirmed,
// so flushing has to come before the switch. Edited text styles and attributes stay in private
// copies until confirmation, while page setup acts directly on the sheet's print record.
int16_t gLastSheetSettingsTab = 0;

namespace {

constexpr const char* kOrientations[] = {"Landscape", "Portrait"};
// The entry order matters: entries 0 to 4 stand for size codes 1 to 5, and the last entry, 5,
// stands for code 0. ChosenSizeCode and SetupTab convert between the two.
constexpr const char* kSizes[] = {"A Size", "B Size", "C Size", "D Size", "E Size", "Maximum"};
// The first seven entries run parallel to kGrid72 and kGrid96. Entry 7 is the separator and entry
// 8 stands for a size that none of the seven gives.
constexpr const char* kGridEntries[] = {"1/12\"", "1/8\"", "1/6\"", "1/4\"", "1/3\"", "1/2\"", "1.0\"", "-", "Other"};
// Grid steps in sheet units at 72 units to the inch, so 1/12 inch is 6 and 1/4 inch is 18. The
// next table holds the same steps at 96 units, where they are 8 and 24.
constexpr int16_t kGrid72[7] = {6, 9, 12, 18, 24, 36, 72};
constexpr int16_t kGrid96[7] = {8, 12, 16, 24, 32, 48, 96};
// The entry's index is the value stored in scopeA and scopeB, so reordering the names would change
// the meaning of stored settings.
constexpr const char* kScopes[] = {"Local", "Port", "Global"};
constexpr int32_t kOtherGridEntry = 8;
// The longest signal prefix in bytes: the stored field has eight bytes and the first holds the
// length.
constexpr int32_t kMaxPrefix = 7;

// What the dialog works on. It lives on the stack of SheetSettingsDialog for as long as the modal
// dialog runs, and the window handlers reach it through gState.
struct SheetSettingsState {
    SheetRecord* sheet = nullptr;
    VXWindowRecordTag* dialog = nullptr;
    // The layered view that carries the tabs' controls, one layer for each tab. The dialog window
    // itself holds the tab strip and the default checkbox.
    VXWindowRecordTag* layered = nullptr;
    AttributeEditor* attributes = nullptr;  // while the attributes tab shows
    VXWindowRecordTag* stylesList = nullptr;  // while the styles tab shows
    // A private copy of the sheet's text themes. The styles tab edits this copy, and it goes back
    // to the sheet when the dialog is confirmed with stylesChanged set.
    TextThemeTable themes{};
    // The values being edited. Its attributes handle starts as the sheet's own and is replaced by
    // a copy at the first attribute change, so comparing the two handles tells whether a new list
    // exists.
    SheetSettings settings{};
    // The area the design takes up, in sheet units, for the warning that it does not fit the
    // chosen page.
    Rect extent{};
    // The tab showing, or -1 before the first one is set up, which tells SetSheetSettingsTabPanel
    // that there is nothing to flush yet.
    int16_t tab = -1;
    bool makeDefault = false;
    bool attributesChanged = false;
    bool stylesChanged = false;
    // Set when the dialog ends with item 1. Without it the edits are dropped.
    bool confirmed = false;
};

// Null while no settings dialog runs; the handlers then return 0 without touching anything.
SheetSettingsState* gState = nullptr;

// Units per inch of the sheet. A stored value other than 72 counts as 96, so callers deal with
// just two cases.
int32_t Resolution(const SheetRecord* sheet) { return sheet->stored.resolution == 72 ? 72 : 96; }

// The prefix is stored with its length in byte 0 and its text from byte 1. A length above 7 is cut
// to 7, which keeps the read inside the eight bytes: {2, 'N', 'C', ...} gives "NC".
std::string PrefixString(const uint8_t prefix[8]) {
    return std::string(reinterpret_cast<const char*>(prefix + 1), std::min<uint8_t>(prefix[0], kMaxPrefix));
}

// Stores at most seven bytes of the text behind a length byte. The rest is zeroed because
// EditSheetSettings compares all eight bytes, and leftovers of a longer prefix would look like a
// change.
void SetPrefix(uint8_t prefix[8], const char* text) {
    std::memset(prefix, 0, 8);
    const size_t n = std::min<size_t>(std::strlen(text), kMaxPrefix);
    prefix[0] = uint8_t(n);
    std::memcpy(prefix + 1, text, n);
}

// The page size code and orientation chosen on the page tab.
int32_t ChosenSizeCode(VXWindowRecordTag* w) {
    // The popup's entry is one less than the size code, except for the last: entry 2, "C Size",
    // gives 3, while entry 5, "Maximum", gives 0.
    const int32_t entry = Chosen(w, kSizeItem);
    return entry == 5 ? 0 : entry + 1;
}

// Reads the size and orientation from the controls, not from the settings, which are not updated
// until the tab is flushed. The dimensions and the fit warning therefore follow a choice at once.
void ShowDimensions(SheetSettingsState* s) {
    VXWindowRecordTag* w = s->layered;
    const int32_t code = ChosenSizeCode(w), orientation = Chosen(w, kOrientationItem);
    VXSetItemText(w, kDimensionsItem, SheetDimensionsText(code, orientation).c_str());
    VXSetItemText(w, kFitItem, SheetFitText(code, orientation, Resolution(s->sheet), s->extent).c_str());
}

// Makes the popup follow the number in the size field. At 96 units to the inch, 24 selects 1/4",
// while 10 matches no entry and selects "Other".
void SelectGridInches(SheetSettingsState* s) {
    VXWindowRecordTag* w = s->layered;
    FillPopup(w, kGridPopupItem, kGridEntries, 9, GridEntryForSize(Resolution(s->sheet), VXGetItemInt(w, kGridSizeItem)));
}

// ---- The styles list ----

constexpr int16_t kStylesRowHeight = 18;
// The left edges of the four columns. In columns 1 to 3 the first 23 units belong to the popup
// arrow and the text starts after them.
constexpr int16_t kStylesColumns[4] = {0, 130, 285, 345};
// Runs parallel to kPointSizes. ApplyStyleFieldCommand finds the size as command minus 521, so
// these numbers must stay consecutive: 525 is index 4, 12 point.
constexpr uint16_t kSizeCommands[7] = {521, 522, 523, 524, 525, 526, 527};
constexpr uint16_t kPointSizes[7] = {7, 8, 9, 10, 12, 14, 18};
// The application's font menu and its item that asks the font panel.
constexpr uint16_t kFontMenuTag = 502, kOtherFontCommand = 503;
// The size field is the list's one edited cell.
constexpr int16_t kSizeEditColumn = 1;
constexpr uint16_t kSelectAllCommand = 306;

// A field's rectangle within its row: 0 the kind name, 1 the font, 2 the size, 3 the style.
Rect CalcStylesPanelFieldRect(int32_t field, int16_t width) {
    // The 23 added here skips the arrow zone that HitTestStylesPanelColumn tests, so text and
    // arrow do not overlap: the font's arrow takes 130 to 152 and its text starts at 153.
    const int16_t left = field == 0 ? 3 : int16_t(kStylesColumns[field] + 23);
    // The first three columns end 2 units before the next one starts. The style column alone
    // depends on the row's width.
    const int16_t right = field == 0 ? 128 : field == 1 ? 283 : field == 2 ? 343 : int16_t(width - 2);
    return Rect{2, left, int16_t(kStylesRowHeight - 2), right};
}

bool OverSizeField(int32_t h) {
    // A width of 0 will do because the size field's edges are fixed. The field covers 308 to 342,
    // with the right edge, 343, excluded.
    const Rect size = CalcStylesPanelFieldRect(2, 0);
    return h >= size.left && h < size.right;
}

// A typed size: the trimmed digits when they make 2 to 128, else -1.
int32_t TypedStyleSize(const char* text) {
    // A null pointer is taken as empty text, which is refused below like a field of blanks.
    std::string typed = text ? text : "";
    // In a text of blanks the search finds nothing and returns npos. Taking the smaller of that
    // and the length erases the whole text instead of passing an odd position on.
    typed.erase(0, std::min(typed.find_first_not_of(" \t"), typed.size()));
    typed.erase(typed.find_last_not_of(" \t") + 1);
    int32_t size = -1;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), size);
    // The parse has to use up the whole text, so "12pt" is refused although it begins with a
    // number. A number too large for the type comes back as an error.
    if (typed.empty() || error != std::errc() || end != typed.data() + typed.size()) return -1;
    // " 12 " gives 12, while "1" and "129" lie outside the range and give -1.
    return size >= 2 && size <= 128 ? size : -1;
}

// Draws the text shortened to the field's width, with the current font and face. VXTruncString
// works in place, hence the local copy, which is itself limited to the size of a list cell.
void DrawStyleFieldString(const std::string& text, const Rect& field, int16_t baseline) {
    char shown[kVXListCellTextSize] = {};
    std::snprintf(shown, sizeof shown, "%s", text.c_str());
    // A very narrow list can leave the style column without width; nothing is drawn then.
    if (field.right <= field.left) return;
    VXTruncString(shown, sizeof shown, field.right - field.left, 0);
    VXMoveTo(field.left, baseline);
    VXDrawTextWithEncoding(shown, int32_t(std::strlen(shown)), kEncodingUTF8);
}

void TrackStyleFieldPopupMenu(SheetSettingsState* s, VXWindowRecordTag* list, int32_t row, int32_t field, Point where);

// Answers the list's requests for drawing, clicks and editing of the size cell. The list's row
// number is used directly as the index into the working themes, which holds because
// SetupStylesPanel inserts the rows in that order.
int32_t StylesPanelListViewHook(VXWindowRecordTag* window, int32_t message, VXListViewHookRecord* record) {
    SheetSettingsState* s = gState;
    if (!s) return 0;
    const int32_t row = record->index;
    // Null for a row outside the table as well as for a missing style, so the cases below have one
    // test for both.
    txStyle* style = row >= 0 && row < kTextThemeCount ? s->themes.styles[row] : nullptr;
    switch (message) {
        case kVXListMouseDown: {
            if (!record->event) return 0;
            // A click on a field's arrow opens its menu (the size being typed is taken first); one
            // on the size field types it; elsewhere it selects.
            const int32_t h = record->event->u.mouse.h;
            const int32_t field = HitTestStylesPanelColumn(h);
            if (field != 0 && style) {
                // The menu opens once the running edit has been given up. If the list keeps the
                // edit, the click is still used up but no menu appears.
                if (VXSetListViewEditFocus(window, -1, 0))
                    TrackStyleFieldPopupMenu(s, window, row, field, Point{record->event->u.mouse.v, int16_t(h)});
                return kVXListClickHandled;
            }
            // Returning 0 leaves the click to the list itself, which then handles the selection.
            if (!style || !OverSizeField(h)) return 0;
            // The size field is edited with its whole text selected, so that what is typed replaces it.
            (void)VXSetListViewEditFocus(window, row, kSizeEditColumn);
            return kVXListClickHandled;
        }
        case kVXListDrawItem: {
            const Rect& r = record->rect;
            VXSetWindow(window);
            QZSetColor(nullptr, record->selected ? 0x00C8DCF0 : 0x00FFFFFF, false);
            VXRectDispatch(&r, 1);
            QZSetColor(nullptr, kVXDefaultForeColor, false);
            int16_t editColumn = 0;
            // The edit focus gives a row and a column. A column of 0 does not count as editing, so
            // the size is left out in the one row where the editor covers it.
            const bool edited = VXGetListViewEditFocus(window, &editColumn, nullptr, nullptr) == row && editColumn > 0;
            const int16_t baseline = int16_t(r.bottom - 5);
            for (int32_t column = 0; column < 4; ++column) {
                // The field's left and right are relative to the row and are moved by the row's
                // left edge below. Its top and bottom are not used here, since the text is placed
                // by the baseline.
                Rect place = CalcStylesPanelFieldRect(column, int16_t(r.right - r.left));
                place.left = int16_t(place.left + r.left);
                place.right = int16_t(place.right + r.left);
                if (column) {
                    // The popup arrow at the start of the field.
                    const int32_t h = r.left + kStylesColumns[column] + 6, v = r.top + 7;
                    // Four lines, one unit high, make a triangle pointing down. Each is moved in
                    // by one on both sides, so their widths are 9, 7, 5 and 3.
                    for (int32_t i = 0; i < 4; ++i) {
                        const Rect line = {int16_t(v + i), int16_t(h + i), int16_t(v + i + 1), int16_t(h + 9 - i)};
                        VXRectDispatch(&line, 1);
                    }
                }
                if (column == 2 && edited) continue;  // the editor shows it
                const std::string text = GetStylesPanelFieldString(&s->themes, row, column);
                if (column != 3 || !style) {
                    DrawStyleFieldString(text, place, baseline);
                    continue;
                }
                // The face's name in that face, in "Times" two points larger than the list's text.
                const VXListViewRecord* list = VXGetListViewRecord(window);
                // Without a list text style, or with one of size 1 or less, 12 is taken as the
                // list's size, which makes the sample 14.
                const uint16_t size = list && list->textStyle && list->textStyle->size > 1 ? list->textStyle->size : 12;
                // The font, size and face set below belong to the window's current text style, so
                // they are saved here and restored after the string. Otherwise the rows drawn next
                // would take them over.
                txStyle* saved = VXPreserveTextStyle();
                VXSetTextFont("Times");
                VXSetTextSize(uint16_t(size + 2));
                VXSetTextFace(uint16_t(style->face & (kFaceBold | kFaceItalic)));
                DrawStyleFieldString(text, place, baseline);
                VXRestoreTextStyle(saved);
            }
            return 1;
        }
        case kVXListEditRect:
            record->rect = CalcStylesPanelFieldRect(2, record->width);
            return 1;
        case kVXListFetchText:
            if (style && record->text) std::snprintf(record->text, kVXListCellTextSize, "%u", unsigned(style->size));
            return 1;
        case kVXListEditState: return 3;
        case kVXListDirtyTest:
            // Gives 1 while the text still reads as the stored size and 0 once it differs. With no
            // style or no text there is nothing to compare, and the answer is 1 too.
            return !style || !record->text || std::to_string(style->size) == record->text ? 1 : 0;
        case kVXListCommit: {
            if (!style || !record->text) return 1;
            // The size is checked before the style is touched, so a refused text leaves both the
            // style and stylesChanged as they were.
            const int32_t size = TypedStyleSize(record->text);
            if (size < 0) {
                // Refused: the old size comes back.
                std::snprintf(record->text, kVXListCellTextSize, "%u", unsigned(style->size));
                return 3;
            }
            // Committing the same size, such as "012" for 12, does not count as a change and so
            // does not cause the sheet's texts to be rebuilt later.
            if (size != style->size) {
                SetStyleSize(style, uint16_t(size));
                s->stylesChanged = true;
            }
            VXInvalListViewItem(window, row);
            return 1;
        }
        case kVXListEditNavigate: return kVXListKeyMoveFocus | 1;
        default: return 0;
    }
}

// The fonts of the application's font menu, the style's font marked (or, for a font the menu
// does not list, its item that asks the font panel).
VXMenuRecord* BuildStyleFontMenu(const txStyle* style) {
    VXMenuRecord* menu = VXNewMenu(0, "");
    if (!menu) return nullptr;
    if (VXMenuRecord* fonts = VXGetMenuWithTag(kFontMenuTag)) {
        for (int32_t i = 1; i <= VXCountMenuItems(fonts); ++i) {
            // The items are copied with their tags into a fresh menu, so the check mark and the
            // later destruction do not affect the application's own font menu.
            char text[128] = {};
            VXGetMenuItemText(fonts, true, i, text);
            VXInsertMenuItem(menu, true, VXCountMenuItems(menu) + 1, VXGetMenuItemTag(fonts, i), text);
        }
    } else {
        VXAppendFontNamesToMenu(menu, true);
    }
    char current[256] = {};
    if (style) GetStyleFont(style, current);
    int32_t marked = 0;
    // Stops at the first match. Only items with the font tag are compared, so a command that
    // happens to bear a font's name is not marked. With no current font name nothing is compared.
    for (int32_t i = 1; i <= VXCountMenuItems(menu) && current[0] && !marked; ++i) {
        char text[128] = {};
        VXGetMenuItemText(menu, true, i, text);
        if (VXGetMenuItemTag(menu, i) == kVXFontItemTag && StrCINCmp(text, current, 256) == 0) marked = i;
    }
    if (!marked) marked = VXCommandToMenuIndex(menu, kOtherFontCommand);
    if (marked > 0) VXSetMenuItemChecked(menu, true, marked, true);
    return menu;
}

// Builds the menu for one field, runs it and applies the choice to the working themes. Fonts are
// handled here because their name comes from the menu item or the font panel; sizes and faces go
// to ApplyStyleFieldCommand.
void TrackStyleFieldPopupMenu(SheetSettingsState* s, VXWindowRecordTag* list, int32_t row, int32_t field, Point where) {
    txStyle* style = s->themes.styles[row];
    VXMenuRecord* menu = field == 1 ? BuildStyleFontMenu(style) : VXNewMenu(0, "");
    if (!menu) return;
    if (field == 2) {
        for (int32_t i = 0; i < 7; ++i) {
            VXInsertMenuItem(menu, true, i + 1, kSizeCommands[i], (std::to_string(kPointSizes[i]) + " point").c_str());
            if (style && style->size == kPointSizes[i]) VXSetMenuItemChecked(menu, true, i + 1, true);
        }
    } else if (field == 3) {
        const char* names[3] = {"Plain", "Bold", "Italic"};
        for (int32_t i = 0; i < 3; ++i) VXInsertMenuItem(menu, true, i + 1, uint16_t(541 + i), names[i]);
        if (style) {
            // Plain is marked when no face bit at all is set, while bold and italic each show
            // their own bit, so both can be marked together.
            VXSetMenuItemChecked(menu, true, 1, style->face == 0);
            VXSetMenuItemChecked(menu, true, 2, (style->face & 1) != 0);
            VXSetMenuItemChecked(menu, true, 3, (style->face & 2) != 0);
        }
    }
    VXPopupResult result{};
    const uint16_t command = VXPopupMenuClickEx(list, where, 0, false, menu, true, 0, &result);
    // The selection is copied to a plain array, so that ApplyStyleFieldCommand can work without a
    // list window.
    bool selected[kTextThemeCount] = {};
    for (int32_t i = 0; i < kTextThemeCount; ++i) selected[i] = VXGetListViewItemSelected(list, i);
    bool changed = false;
    if (field == 1 && (command == kVXFontItemTag || command == kOtherFontCommand)) {
        // A font of the menu, or one chosen in the font panel starting at the row's font.
        char name[256] = {};
        // The name is read from the menu the choice was made in, which may be a submenu, and this
        // must happen before the menu is destroyed below.
        if (command == kVXFontItemTag && result.menu) {
            VXGetMenuItemText(result.menu, true, result.itemIndex, name);
        } else if (command == kOtherFontCommand) {
            char current[256] = {};
            if (style) GetStyleFont(style, current);
            // A cancelled font panel leaves the name empty, and the loop below then changes no
            // row.
            if (!VXChooseFontFromPanel(current, name, sizeof name)) name[0] = 0;
        }
        // The same rule as in ApplyStyleFieldCommand: with rows 2 and 5 selected, a choice made on
        // row 2 changes both, but one made on row 4 changes row 4 alone.
        const bool many = selected[row] && std::count(selected, selected + kTextThemeCount, true) > 1;
        for (int32_t i = 0; i < kTextThemeCount && name[0]; ++i)
            if ((many ? selected[i] : i == row) && s->themes.styles[i]) {
                SetStyleFont(s->themes.styles[i], name);
                changed = true;
            }
    } else if (command) {
        changed = ApplyStyleFieldCommand(&s->themes, selected, row, command);
    }
    VXDestroyMenuEx(menu, true);
    if (changed) {
        s->stylesChanged = true;
        // Several rows may have changed, so the whole list is redrawn instead of the clicked row.
        Rect all{};
        VXGetClientRect(list, &all);
        VXInvalRect(list, &all);
    }
}

// Select All selects every row.
int32_t StylesPanelPrepCommand(VXPrepCommandRecord* record) {
    if (!record || record->command != kSelectAllCommand) return 0;
    record->enabled = 1;
    return 1;
}

int32_t StylesPanelEventHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SheetSettingsState* s = gState;
    if (!s) return 0;
    switch (event->kind) {
        case kVXDestroyEvent:
            // Clears the pointer when the list is destroyed by another path than DropStylesPanel,
            // so that later code does not use a dead window. The comparison keeps a newer list's
            // pointer intact.
            if (s->stylesList == window) s->stylesList = nullptr;
            return 0;
        case kVXMouseMovedEvent: {
            // The edit cursor over the size field.
            int32_t h = 0, v = 0;
            VXListViewEventPoint(window, event, &h, &v);
            const int32_t row = VXListViewItemFromPoint(window, v, false);
            const bool size = row >= 0 && row < kTextThemeCount && OverSizeField(h);
            VXSetWindowCursor(window, size ? kVXCursorIBeam : kVXCursorArrow);
            return 0;
        }
        case kVXCommandEvent:
            if (event->u.command.command != kSelectAllCommand) return 0;
            // The size being typed must be given up first; if the list keeps the edit, the
            // selection stays as it is. Row -1 addresses all rows.
            if (VXSetListViewEditFocus(window, -1, 0)) (void)VXSetListViewItemSelected(window, -1, true);
            return 1;
        default: return 0;
    }
}

// Puts a list window in place of the tab's placeholder item, with one row for each text theme. It
// does nothing if the list exists already, so setting up the tab twice gives one list.
void SetupStylesPanel(SheetSettingsState* s) {
    if (s->stylesList) return;
    Rect place{};
    VXGetItemPosition(s->layered, kStylesListItem, &place);
    VXSetItemVisible(s->layered, kStylesListItem, false);
    // The list is cut to the height of its rows plus 2 units, so no empty space follows the last
    // row. A placeholder that is smaller keeps its own height.
    place.bottom = int16_t(std::min<int32_t>(place.bottom, place.top + kStylesRowHeight * kTextThemeCount + 2));
    s->stylesList = VXCreateChildWindow(0, kVXFlagChildBezel, 0, s->layered, &place, s, StylesPanelEventHandler);
    if (!s->stylesList) return;
    VXInstallListView(s->stylesList, nullptr, kStylesRowHeight, sizeof(int32_t),
                      kVXListMultiSelect | kVXListExtendSelect | kVXListEditCells, StylesPanelListViewHook);
    VXSetListViewPrepCommand(s->stylesList, StylesPanelPrepCommand);
    // Inserted at the end in ascending order, so row i shows theme i. The drawing, editing and
    // menu code depend on that.
    for (int32_t i = 0; i < kTextThemeCount; ++i) VXInsertListViewItemData(s->stylesList, -1, &i, 1);
    VXShowWindow(s->stylesList);
    VXSetFocusWindow(s->stylesList, true);
}

void DropStylesPanel(SheetSettingsState* s) {
    // The pointer is cleared before the window goes, so the destroy event that follows finds
    // nothing left to reset.
    if (VXWindowRecordTag* list = std::exchange(s->stylesList, nullptr)) VXDestroyWindow(list);
}

// Reads the controls of the showing tab into the working settings. It must run while that tab is
// still current and its controls exist; values of the other tabs are already in the settings from
// their own flush or from the start.
void FlushSheetSettingsTabPanel(SheetSettingsState* s) {
    VXWindowRecordTag* w = s->layered;
    SheetSettings& set = s->settings;
    switch (s->tab) {
        case kPageTab: {
            set.sizeCode = uint8_t(ChosenSizeCode(w));
            set.orientation = uint8_t(Chosen(w, kOrientationItem));
            set.snap = VXGetItemChecked(w, kSnapItem) ? 1 : 0;
            set.pageBreaks = VXGetItemChecked(w, kPageBreaksItem) ? 1 : 0;
            set.topToolsExpanded = VXGetItemChecked(w, kTopToolsItem) ? 1 : 0;
            set.gridShown = VXGetItemChecked(w, kGridShownItem) ? 1 : 0;
            set.rulers = VXGetItemChecked(w, kRulersItem) ? 1 : 0;
            // A grid below 2 is not taken.
            const int32_t grid = VXGetItemInt(w, kGridSizeItem);
            // A value of 0 or 1 leaves the previous spacing in force, and one above 100 is stored
            // as 100.
            if (grid >= 2) set.gridSpacing = int16_t(std::min(grid, 100));
            break;
        }
        case kStylesTab:
            // The size being typed is taken (or refused) before the list goes.
            if (s->stylesList) (void)VXFlushListViewEditField(s->stylesList);
            DropStylesPanel(s);
            break;
        case kAttributesTab:
            if (s->attributes) {
                int16_t count = int16_t(set.attributeCount);
                // Closing the editor's own field comes first, since it may be what sets the
                // changed flag. An unchanged list is not copied, and the sheet's handle stays in
                // the settings.
                const bool changed = FlushAttributeEditor(s->attributes) && s->attributes->changed;
                if (changed) {
                    // The edited rows go into a copy of the list, which keeps the attributes the
                    // editor does not show (names beginning with "~"); the sheet's own list stays
                    // as it is until OK. A copy made by an earlier visit of the tab is reused.
                    Handle target = set.attributes;
                    // The sheet's list is recognised by its handle and cloned before it is written
                    // to. A handle that differs is the dialog's own copy and can be changed in
                    // place.
                    if (target && target == s->sheet->attributes) target = CloneHandle(gGenPool, target);
                    // Without a list to start from, the count must be 0 as well, or it would
                    // describe entries that do not exist.
                    if (!target) count = 0;
                    set.attributes = GetAttributeEditorData(s->attributes, target, 0, &count, s->sheet->stringBlock, true);
                    set.attributeCount = uint16_t(std::max<int32_t>(count, 0));
                    s->attributesChanged = true;
                }
                // The editor is closed whether or not anything changed, and SetupTab makes a new
                // one from the current settings when the tab is shown again.
                CloseAttributeEditor(std::exchange(s->attributes, nullptr));
            }
            break;
        case kPrintingTab:
            set.printInColour = VXGetItemChecked(w, kColourItem) ? 1 : 0;
            // A scale of -1 stands for fitting to the page. Otherwise the percentage is kept
            // between 1 and 1000, so an empty or zero field cannot store 0.
            if (VXGetItemChecked(w, kFitRadioItem)) set.printScale = -1;
            else set.printScale = int16_t(std::clamp(VXGetItemInt(w, kScaleItem), 1, 1000));
            break;
        case kNamingTab: {
            char text[256] = {};
            VXGetItemText(w, kPrefixItem, text);
            text[kMaxPrefix] = 0;
            TruncateUTF8ForByteSize(text, kMaxPrefix + 1);
            SetPrefix(set.signalPrefix, text);
            set.digits = uint16_t(std::clamp(VXGetItemInt(w, kDigitsItem), 1, 9));
            // Changes one bit and leaves the others in flags alone.
            set.flags = VXGetItemChecked(w, kAutoDesignatorItem) ? set.flags | kSheetFlagSignalPanel
                                                                   : set.flags & ~kSheetFlagSignalPanel;
            set.signalPanelNumber = uint16_t(std::clamp(VXGetItemInt(w, kRankItem), 1, 9999));
            set.scopeA = uint8_t(Chosen(w, kNetScopeItem));
            set.scopeB = uint8_t(Chosen(w, kHiddenPinScopeItem));
            break;
        }
        default: break;
    }
}

// Fills a tab's controls from the working settings, the reverse of FlushSheetSettingsTabPanel. The
// conversions in the two must match, or merely visiting a tab would change a value.
void SetupTab(SheetSettingsState* s, int32_t tab) {
    VXWindowRecordTag* w = s->layered;
    const SheetSettings& set = s->settings;
    switch (tab) {
        case kPageTab:
            FillPopup(w, kOrientationItem, kOrientations, 2, set.orientation ? 1 : 0);
            // Code 0 shows the last entry, "Maximum", and codes 1 to 5 show entries 0 to 4. A
            // larger code is shown as the fifth size: 7 becomes 5 and selects entry 4.
            FillPopup(w, kSizeItem, kSizes, 6, set.sizeCode == 0 ? 5 : std::clamp<int32_t>(set.sizeCode, 1, 5) - 1);
            VXSetItemInt(w, kGridSizeItem, set.gridSpacing);
            VXSetItemChecked(w, kSnapItem, set.snap);
            VXSetItemChecked(w, kPageBreaksItem, set.pageBreaks);
            VXSetItemChecked(w, kTopToolsItem, set.topToolsExpanded);
            VXSetItemChecked(w, kGridShownItem, set.gridShown);
            VXSetItemChecked(w, kRulersItem, set.rulers);
            // An empty popup means the tab is being shown for the first time. The separator and
            // "Other" are then disabled, since neither stands for a size that could be put in the
            // field.
            if (VXCountListItems(w, kGridPopupItem) == 0) {
                FillPopup(w, kGridPopupItem, kGridEntries, 9, 0);
                VXSetListItemEnabled(w, kGridPopupItem, 7, false);
                VXSetListItemEnabled(w, kGridPopupItem, kOtherGridEntry, false);
            }
            // Comes after the spacing has been put in its field, because the popup entry is worked
            // out from the field's number.
            SelectGridInches(s);
            ShowDimensions(s);
            VXSelectItemText(w, kGridSizeItem, 0, 32767);
            break;
        case kPrintingTab: {
            VXSetItemChecked(w, kColourItem, set.printInColour);
            VXSelectRadioButton(w, set.printScale < 0 ? kFitRadioItem : kScaleRadioItem);
            // With fit to page the stored scale is -1, which would make no sense in the field, so
            // 100 is shown in its place.
            VXSetItemInt(w, kScaleItem, set.printScale < 1 ? 100 : set.printScale);
            if (set.printScale >= 0) VXSelectItemText(w, kScaleItem, 0, 32767);
            break;
        }
        case kStylesTab: SetupStylesPanel(s); break;
        case kAttributesTab:
            if (!s->attributes)
                s->attributes = CreateAttributeDialogPanel(w, s->sheet->stringBlock, set.attributes, 0, set.attributeCount,
                                                           3, false, false);
            break;
        case kNamingTab:
            VXSetItemText(w, kPrefixItem, PrefixString(set.signalPrefix).c_str());
            VXSetItemInt(w, kDigitsItem, set.digits);
            VXSetItemInt(w, kRankItem, set.signalPanelNumber);
            VXSetItemChecked(w, kAutoDesignatorItem, (set.flags & kSheetFlagSignalPanel) != 0);
            FillPopup(w, kNetScopeItem, kScopes, 3, set.scopeA);
            FillPopup(w, kHiddenPinScopeItem, kScopes, 3, set.scopeB);
            VXSetFocusItem(w, kPrefixItem);
            VXSelectItemText(w, kPrefixItem, 0, 32767);
            break;
        default: break;
    }
}

// Switches tabs in a fixed order: the old tab is read, the new layer gets its controls if it has
// none, the layer and the tab strip are switched, and then the controls are filled. A tab number
// out of range is ignored.
void SetSheetSettingsTabPanel(SheetSettingsState* s, int32_t tab) {
    if (!s->layered || tab < 0 || tab >= kSheetSettingsTabCount) return;
    if (s->tab >= 0) FlushSheetSettingsTabPanel(s);
    // Controls are loaded at the first visit and kept afterwards. A tab without a template stays
    // without loaded controls.
    if (VXIsViewLayerEmpty(s->layered, tab) && kSheetSettingsTabTemplates[tab])
        VXLoadControlsForViewLayer(s->layered, tab, kSheetSettingsTabTemplates[tab], 0, 0, 0);
    VXSetCurrentViewLayer(s->layered, tab);
    VXSetSelectedTab(s->dialog, kSheetSettingsTabsItem, tab);
    s->tab = int16_t(tab);
    SetupTab(s, tab);
}

// Keeps the controls of a tab consistent while they are used. Apart from the page setup and
// default styles buttons it changes nothing but controls; the settings are updated by the flush.
int32_t SheetSettingsTabPanelHandler(VXWindowRecordTag* w, VXEventRecord* event) {
    SheetSettingsState* s = gState;
    if (!s || event->kind != kVXControlEvent) return 0;
    switch (int16_t(event->u.control.item)) {
        case kPrefixItem: {
            char text[256] = {};
            VXGetItemText(w, kPrefixItem, text);
            if (std::strlen(text) > size_t(kMaxPrefix)) VXTruncateItemText(w, kPrefixItem, kMaxPrefix);
            return 1;
        }
        case kDigitsItem: VXEnforceItemIntRange(w, kDigitsItem, 1, 9, true); return 1;
        case kRankItem: VXEnforceItemIntRange(w, kRankItem, 1, 9999, true); return 1;
        case kSizeItem:
        case kOrientationItem: ShowDimensions(s); return 1;
        case kGridPopupItem: {
            const int32_t entry = Chosen(w, kGridPopupItem);
            // The separator and "Other" lie beyond the size tables, and this test keeps them from
            // being used as an index.
            if (entry < 7) {
                VXSetItemInt(w, kGridSizeItem, Resolution(s->sheet) == 72 ? kGrid72[entry] : kGrid96[entry]);
                VXSelectItemText(w, kGridSizeItem, 0, 32767);
            }
            return 1;
        }
        case kGridSizeItem:
            // The field accepts 0 and 1 so that a number can be typed digit by digit; the flush
            // ignores a final value below 2.
            VXEnforceItemIntRange(w, kGridSizeItem, 0, 100, true);
            SelectGridInches(s);
            return 1;
        case kScaleItem:
            // Typing a scale also picks the scale button, since the flush looks at the fit button
            // first and would otherwise ignore the number.
            VXSelectRadioButton(w, kScaleRadioItem);
            VXEnforceItemIntRange(w, kScaleItem, 1, 1000, true);
            return 1;
        case kScaleRadioItem: VXSelectItemText(w, kScaleItem, 0, 32767); return 1;
        case kFitRadioItem: return 1;
        // Works on the sheet's print record straight away, so its result does not depend on how
        // the settings dialog ends.
        case kPageSetupItem: DoPageSetupForSheet(s->sheet); return 1;
        case kStylesDefaultItem:
            // The default styles replace the working copy, not the sheet's themes, so cancelling
            // the dialog still leaves the sheet's styles unchanged.
            CopyTextThemeTable(&gDefaultTextThemes, &s->themes);
            s->stylesChanged = true;
            if (s->stylesList) {
                Rect all{};
                VXGetClientRect(s->stylesList, &all);
                VXInvalRect(s->stylesList, &all);
            }
            return 1;
        default: return 0;
    }
}

int32_t SheetSettingsDialogHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    SheetSettingsState* s = gState;
    if (!s) return 0;
    switch (event->kind) {
        case kVXCreateEvent: {
            // Needed before the first tab is set up, because SetSheetSettingsTabPanel uses the
            // dialog window to mark the tab in the strip.
            s->dialog = window;
            char title[200] = {};
            if (s->sheet->window) VXGetWindowTitle(s->sheet->window, title);
            else std::snprintf(title, sizeof title, "%s", s->sheet->fileSpec.name[0] ? s->sheet->fileSpec.name : "Untitled");
            char text[256];
            ProjectSettingsTitle(title, text, sizeof text);
            VXSetWindowTitle(window, text);
            s->layered = VXCreateLayeredView(window, nullptr, kSheetSettingsTabCount, kSheetSettingsTabsItem,
                                             SheetSettingsTabPanelHandler, nullptr);
            // The remembered tab is clamped because the global can be set from outside this file,
            // and an invalid number would leave the dialog without a tab.
            SetSheetSettingsTabPanel(s, std::clamp<int32_t>(gLastSheetSettingsTab, 0, kSheetSettingsTabCount - 1));
            return 0;
        }
        case kVXControlEvent:
            if (event->u.control.item == kSheetSettingsTabsItem) {
                const int32_t tab = event->u.control.values.pair.second;
                if (tab != s->tab) SetSheetSettingsTabPanel(s, tab);
                return 1;
            }
            return 0;
        case kVXEndModalEvent:
            // The tab is remembered for the next dialog even after a cancel. The lower limit turns
            // -1, no tab shown, into the first tab.
            gLastSheetSettingsTab = std::max<int16_t>(s->tab, 0);
            if (event->u.endModal.item == 1) {
                // The last tab has not been left, so its controls are read here, while they still
                // exist. After a cancel this is skipped and their contents are dropped.
                FlushSheetSettingsTabPanel(s);
                s->makeDefault = VXGetItemChecked(window, kSheetSettingsDefaultItem) != 0;
                s->confirmed = true;
            }
            return 0;
        case kVXDestroyEvent:
            // The dialog's child windows are gone already, and the attribute editor with its list
            // window: nothing here may reach them any more.
            s->stylesList = nullptr;
            s->attributes = nullptr;
            s->layered = nullptr;
            return 0;
        default: return 0;
    }
}

// The bounds of everything drawn on the sheet.
Rect DesignExtent(SheetRecord* sheet) {
    Rect extent{};
    auto add = [&](const Rect& r) {
        // Empty rectangles are skipped; otherwise an item without bounds could stretch the union
        // to wherever its rectangle happens to lie.
        if (r.bottom <= r.top || r.right <= r.left) return;
        if (extent.bottom <= extent.top) extent = r;
        else VXUnionRect(&extent, &r, &extent);
    };
    for (auto* s = static_cast<SymbolRecord*>(LLFirst(sheet->symbolList)); s; s = s->next) {
        Rect r{};
        GetSymbolInstanceBounds(sheet, s, 1, &r);
        add(r);
    }
    for (auto signal = static_cast<SignalHandle>(LLFirst(sheet->signalList)); signal;
         signal = static_cast<SignalHandle>(LLGetNext(sheet->signalList, signal)))
        add((*signal)->bounds);
    for (auto* t = static_cast<TextRecord*>(LLFirst(sheet->textList)); t; t = t->link) add(t->bounds);
    Rect largest{};
    // Size code 0 is the "Maximum" entry of the size popup. The extent is clipped to that page,
    // and a design entirely outside it gives an empty rectangle, which SheetFitText takes as
    // fitting.
    CalcSheetBounds(0, 1, Resolution(sheet), &largest);
    Rect out{};
    if (!VXSectRect(&extent, &largest, &out)) out = Rect{};
    return out;
}

// Makes the settings the defaults of new sheets, their attributes moved into the defaults' block.
void MakeDefaultSettings(SheetRecord* sheet, const SheetSettings& settings) {
    SheetSettings& d = gDefSheetSettings;
    Handle attributes = nullptr;
    uint16_t count = 0;
    if (settings.attributes && settings.attributeCount > 0) {
        // The defaults outlive the sheet, so they get their own list, and its strings are moved
        // from the sheet's string block to the defaults' block. If that fails the copy is dropped
        // and the defaults have no attributes.
        attributes = CloneHandle(gGenPool, settings.attributes);
        if (attributes && ChangeAttributesStringBlock(attributes, 0, settings.attributeCount, sheet->stringBlock,
                                                      d.stringBlock) != 0) {
            MemFree(attributes);
            attributes = nullptr;
        }
        if (attributes) count = settings.attributeCount;
    }
    // The structure assignment below would overwrite the defaults' string block with the sheet's,
    // so it is kept aside and put back. The old attribute list is freed first, as its handle would
    // be lost as well.
    const StringBlock block = d.stringBlock;
    if (d.attributes) MemFree(d.attributes);
    d = settings;
    d.stringBlock = block;
    d.attributes = attributes ? attributes : AllocHandle(gGenPool, 0);
    d.attributeCount = count;
    // Copies from the sheet's table, so the edited styles must have been stored there before.
    // SheetSettingsDialog keeps that order.
    CopyTextThemeTable(sheet->themeTable, &gDefaultTextThemes);
    // The open symbol editors' theme-styled texts follow the new default themes.
    UpdateSymbolEditorDefaultStyles();
    ChangedPreferences(0x020);
}

}  // namespace

// Gives the column whose arrow is at h, or 0. Arrows cover 130 to 152, 285 to 307 and 345 to 367,
// so 140 gives 1 and 160, over the font's name, gives 0.
int32_t HitTestStylesPanelColumn(int32_t h) {
    for (int32_t column = 1; column < 4; ++column)
        if (h >= kStylesColumns[column] && h < kStylesColumns[column] + 23) return column;
    return 0;
}

// Applies a size or face command to the clicked row, or to the whole selection when the row is
// part of a selection of several. True means that some style was set, even if it already had that
// value. The array must hold kTextThemeCount entries.
bool ApplyStyleFieldCommand(TextThemeTable* themes, const bool selected[9], int32_t row, uint16_t command) {
    if (row < 0 || row >= kTextThemeCount) return false;
    const bool many = selected[row] && std::count(selected, selected + kTextThemeCount, true) > 1;
    bool changed = false;
    for (int32_t i = 0; i < kTextThemeCount; ++i) {
        txStyle* style = themes->styles[i];
        if (!style || !(many ? selected[i] : i == row)) continue;
        if (command >= 521 && command <= 527) {
            SetStyleSize(style, kPointSizes[command - 521]);
        } else if (command == 541) {
            SetStyleFace(style, 0);
        } else if (command == 542 || command == 543) {
            // Bold and italic are toggled in each row's own face: 543 turns 1, bold, into 3, bold
            // and italic, and a second 543 turns it back. Rows that differ before a command still
            // differ after it.
            SetStyleFace(style, uint16_t(style->face ^ (command == 542 ? 1 : 2)));
        } else {
            continue;
        }
        changed = true;
    }
    return changed;
}

// The text a list cell shows. The kind name comes from the row number alone, whereas the other
// columns need a style and are empty without one.
std::string GetStylesPanelFieldString(const TextThemeTable* themes, int32_t row, int32_t column) {
    const txStyle* style = row >= 0 && row < kTextThemeCount ? themes->styles[row] : nullptr;
    char text[256] = {};
    switch (column) {
        case 0: GetTextThemeName(row, text, sizeof text); return text;
        case 1: if (style) GetStyleFont(style, text); return text;
        case 2: return style ? std::to_string(style->size) : std::string();
        default:
            if (!style) return {};
            // Other face bits are masked off, so a style with additional bits is still named by
            // its bold and italic bits.
            switch (style->face & 3) {
                case 0: return "Plain";
                case 1: return "Bold";
                case 2: return "Italic";
                default: return "Bold and Italic";
            }
    }
}

VXWindowRecordTag* GetSheetSettingsPanels() { return gState ? gState->layered : nullptr; }

// Collects the settings from the sheet, its view and its file header. The attributes handle is the
// sheet's own, not a copy, so the caller must neither free it nor change the list through it.
SheetSettings GetSheetSettings(const SheetRecord* sheet) {
    SheetSettings s{};
    s.stringBlock = sheet->stringBlock;
    s.attributes = sheet->attributes;
    std::memcpy(s.signalPrefix, sheet->stored.signalPrefix, sizeof s.signalPrefix);
    s.attributeCount = sheet->stored.attributeCount;
    // The rank is the sheet file's header rank; a header that holds none shows the first.
    s.signalPanelNumber = sheet->fileHeader.rank ? sheet->fileHeader.rank : 1;
    s.scopeA = sheet->stored.scopeA;
    s.scopeB = sheet->stored.scopeB;
    s.topToolsExpanded = sheet->topToolsExpanded;
    s.pageBreaks = sheet->view.showPageBreaks;
    s.rulers = sheet->view.showRulers;
    s.sizeCode = sheet->stored.sizeCode;
    s.orientation = sheet->stored.orientation;
    s.gridShown = sheet->view.showGrid;
    s.snap = sheet->view.snap;
    s.printInColour = sheet->stored.printInColour;
    s.gridSpacing = sheet->view.gridSpacing;
    s.printScale = sheet->stored.printScale;
    s.digits = sheet->stored.signalDigits;
    // Just this one flag takes part in the dialog; EditSheetSettings merges it back into the
    // sheet's other flags.
    s.flags = sheet->stored.flags & kSheetFlagSignalPanel;
    return s;
}

std::string SheetDimensionsText(int32_t sizeCode, int32_t orientation) {
    // Size 1 has a side of 8.5 inches, which the whole-number division below would show as 8, so
    // its text is fixed.
    if (sizeCode == 1) return orientation ? "8.5\" x 11\"" : "11\" x 8.5\"";
    Rect page{};
    // Asked for at 72 units to the inch, so dividing by 72 gives inches: a side of 1224 units is
    // shown as 17".
    CalcSheetBounds(sizeCode, orientation, 72, &page);
    char text[64];
    std::snprintf(text, sizeof text, "%d\" x %d\"", (page.right - page.left) / 72, (page.bottom - page.top) / 72);
    return text;
}

std::string SheetFitText(int32_t sizeCode, int32_t orientation, int32_t resolution, const Rect& extent) {
    Rect page{};
    CalcSheetBounds(sizeCode, orientation, resolution, &page);
    // Compares the far edges alone, the extent being in the same units as the page. An empty
    // result means the design fits, and an empty design fits any page.
    return extent.bottom <= page.bottom && extent.right <= page.right ? std::string() : kDesignWontFitText;
}

int32_t GridEntryForSize(int32_t resolution, int32_t gridSize) {
    const int16_t* table = resolution == 72 ? kGrid72 : kGrid96;
    for (int32_t i = 0; i < 7; ++i)
        if (table[i] == gridSize) return i;
    return kOtherGridEntry;
}

// Runs the dialog and gives true when it was confirmed; *settings is then updated and the sheet's
// attributes and themes are already replaced. The remaining settings are left for the caller to
// apply. After a cancel, *settings keeps its old values.
bool SheetSettingsDialog(SheetRecord* sheet, SheetSettings* settings, const Rect& extent, bool* attributesChanged,
                         bool* stylesChanged) {
    SheetSettingsState state;
    state.sheet = sheet;
    state.settings = *settings;
    state.extent = extent;
    // If the theme copy cannot be made the dialog does not open, and the two output flags are not
    // written, so callers have to initialise them.
    if (!AllocTextThemeTable(&state.themes)) return false;
    CopyTextThemeTable(sheet->themeTable, &state.themes);
    // The previous state is put back afterwards, so the global does not keep pointing at this
    // stack frame.
    SheetSettingsState* saved = std::exchange(gState, &state);
    VXModalDialog(kSheetSettingsTemplate, kVXPlaceCentre, SheetSettingsDialogHandler, nullptr);
    gState = saved;
    // A different handle means that the attributes tab made its own list. That list must end up
    // with exactly one owner: the sheet after a confirmation, or freed after a cancel.
    const bool newList = state.settings.attributes != settings->attributes;
    if (state.confirmed && newList) {
        // The edited list replaces the sheet's own.
        if (sheet->attributes) MemFree(sheet->attributes);
        // The sheet takes over the handle, and the count is stored with it because the two
        // describe one list.
        sheet->attributes = state.settings.attributes;
        sheet->stored.attributeCount = state.settings.attributeCount;
    } else if (newList && state.settings.attributes) {
        MemFree(state.settings.attributes);
        state.settings.attributes = settings->attributes;
    }
    if (state.confirmed) {
        *settings = state.settings;
        // The themes go to the sheet before the defaults are made, since MakeDefaultSettings takes
        // the styles from the sheet.
        if (state.stylesChanged) CopyTextThemeTable(&state.themes, sheet->themeTable);
        if (state.makeDefault) MakeDefaultSettings(sheet, state.settings);
    }
    FreeTextThemeTable(&state.themes);
    *attributesChanged = state.confirmed && state.attributesChanged;
    *stylesChanged = state.confirmed && state.stylesChanged;
    return state.confirmed;
}

void EditSheetSettings(SheetRecord* sheet) {
    if (!sheet) return;
    SheetSettings settings = GetSheetSettings(sheet);
    // Kept for comparing plain values after the dialog. Its attributes handle must not be used
    // then, because a confirmed new list frees the old one.
    const SheetSettings before = settings;
    bool attributesChanged = false, stylesChanged = false;
    if (!SheetSettingsDialog(sheet, &settings, DesignExtent(sheet), &attributesChanged, &stylesChanged)) return;
    // The sheet counts as modified after any confirmation, even if no value differs.
    SetSheetModifiedStatus(sheet, 97);
    if (settings.digits != before.digits || std::memcmp(settings.signalPrefix, before.signalPrefix, 8) != 0) {
        const std::string oldPrefix = PrefixString(before.signalPrefix);
        // The new digits and prefix are stored before the question about renaming, because
        // ChangeSignalNamePrefixes reads them from the sheet. The old prefix is passed along, as
        // the sheet no longer has it.
        sheet->stored.signalDigits = uint8_t(std::clamp<uint16_t>(settings.digits, 1, 9));
        std::memcpy(sheet->stored.signalPrefix, settings.signalPrefix, 8);
        AskChangeSignalNames(sheet, oldPrefix.c_str());
    }
    sheet->stored.flags = (sheet->stored.flags & ~kSheetFlagSignalPanel) | (settings.flags & kSheetFlagSignalPanel);
    sheet->fileHeader.rank = settings.signalPanelNumber;  // saved in the file's header
    sheet->view.snap = settings.snap;
    sheet->stored.scopeA = settings.scopeA;
    sheet->stored.scopeB = settings.scopeB;
    sheet->stored.printInColour = settings.printInColour;
    sheet->stored.orientation = settings.orientation;
    sheet->stored.sizeCode = settings.sizeCode;
    Rect bounds{};
    CalcSheetBounds(settings.sizeCode, settings.orientation, Resolution(sheet), &bounds);
    // The bounds are compared, not the size code and orientation, so the window's pad is resized
    // just when the page area really differs.
    const bool resized = std::memcmp(&bounds, &sheet->sheetBounds, sizeof bounds) != 0;
    if (resized) {
        sheet->sheetBounds = bounds;
        if (sheet->window) VXSetPadSize(sheet->window, bounds.right, bounds.bottom, true);
    }
    if (settings.printScale != before.printScale) {
        sheet->stored.printScale = settings.printScale;
        // The print origin was set for the old scale, so it goes back to zero when the scale
        // changes.
        sheet->printOrigin = Point{0, 0};
    }
    if (attributesChanged || stylesChanged) {
        Rect area{};
        // Texts can show attribute values and use the themes, so a change of either rebuilds them.
        // The area that comes back is not needed, as the whole window is redrawn at the end.
        RebuildMacroizedText(sheet, nullptr, &area);
    }
    VXWindowRecordTag* window = sheet->window;
    if (settings.rulers != before.rulers) {
        sheet->view.showRulers = settings.rulers;
        if (window) HideShowRulers(window, settings.rulers != 0);
    }
    sheet->view.showGrid = settings.gridShown;
    sheet->view.gridSpacing = settings.gridSpacing;
    sheet->view.showPageBreaks = settings.pageBreaks;
    if (settings.topToolsExpanded != before.topToolsExpanded) {
        sheet->topToolsExpanded = settings.topToolsExpanded;
        if (sheet->topToolBar) ExpandCollapseTopDrawTools(sheet->topToolBar, settings.topToolsExpanded != 0);
    }
    if (window) {
        if (sheet->topToolBar) VXSetButtonState(sheet->topToolBar, kTopToolSnap, settings.snap);
        RedrawSheetWindow(sheet);
    }
}

// Gives the signals whose names are the old prefix and a number the sheet's new prefix and digits.
// In the result, bit 1 means that some name would change and bit 2 that a new name is already
// taken. With onlyCheck nothing is changed.
int32_t ChangeSignalNamePrefixes(SheetRecord* sheet, const char* oldPrefix, bool onlyCheck) {
    char newPrefix[8] = {};
    GetSheetSignalPrefix(sheet, newPrefix);
    const int32_t digits = std::clamp<int32_t>(sheet->stored.signalDigits, 1, 9);
    struct Rename {
        SignalHandle signal;
        std::string name;
    };
    // The new names are collected before any is set, so the conflict test below sees the old names
    // and the list is not changed while it is walked.
    std::vector<Rename> renames;
    int32_t result = 0;
    for (auto signal = static_cast<SignalHandle>(LLFirst(sheet->signalList)); signal;
         signal = static_cast<SignalHandle>(LLGetNext(sheet->signalList, signal))) {
        char name[kSignalNameSize] = {};
        GetSignalName(signal, sheet->stringBlock, name);
        int32_t zeros = 0;
        const int32_t number = name[0] ? IsPrefixedString(name, oldPrefix, true, &zeros) : -1;
        // Unnamed signals and names that are not the old prefix with a number are left alone.
        if (number < 0) continue;
        char renamed[kSignalNameSize] = {};
        ConstructPrefixedSignalName(newPrefix, number, digits, renamed, sizeof renamed);
        // A name that comes out the same does not count, so bit 1 stays clear when nothing would
        // really change.
        if (std::strcmp(renamed, name) == 0) continue;
        result |= 1;
        renames.push_back({signal, renamed});
    }
    // A new name that another signal (not renamed itself) already has.
    for (const Rename& r : renames) {
        for (auto other = static_cast<SignalHandle>(LLFirst(sheet->signalList)); other;
             other = static_cast<SignalHandle>(LLGetNext(sheet->signalList, other))) {
            if (other == r.signal) continue;
            const bool renamedToo = std::any_of(renames.begin(), renames.end(),
                                                [&](const Rename& x) { return x.signal == other; });
            // A signal that is to be renamed itself gives up its present name, so that name is not
            // a conflict.
            if (renamedToo) continue;
            char name[kSignalNameSize] = {};
            GetSignalName(other, sheet->stringBlock, name);
            // Sets both bits, giving 3, by which AskChangeSignalNames chooses the conflict alert.
            if (r.name == name) result |= 3;
        }
    }
    if (onlyCheck) return result;
    // The names are tested before the first one is set, so a name that does not fit leaves the
    // signals as they were, not half of them renamed.
    for (const Rename& r : renames)
        if (!SheetTextsFit(sheet, {r.name.c_str()})) return result;
    Rect area{};
    for (const Rename& r : renames) {
        SetSignalName(r.signal, sheet->stringBlock, r.name.c_str());
        // Brings the name texts on the sheet up to date and gathers the area to redraw, which is
        // invalidated once after the loop.
        UpdateSignalNames(sheet, r.signal, &area);
    }
    if (!renames.empty()) {
        SetSheetModifiedStatus(sheet, 1);
        if (sheet->window) InvalSheetWindowArea(sheet, &area);
    }
    return result;
}

// First makes a trial run and asks nothing if no name would change. The alert depends on whether a
// new name is already in use, and button 1 of either alert carries out the renaming.
void AskChangeSignalNames(SheetRecord* sheet, const char* oldPrefix) {
    const int32_t found = ChangeSignalNamePrefixes(sheet, oldPrefix, true);
    if (!(found & 1)) return;
    const uint16_t alert = (found & 2) ? kSignalRenameConflictTemplate : kSignalRenameAlertTemplate;
    if (VXModalDialog(alert, kVXPlaceCentre, VXAnyButtonDisimissalHandler, nullptr) == 1)
        ChangeSignalNamePrefixes(sheet, oldPrefix, false);
}

void DoPageSetupForSheet(SheetRecord* sheet) {
    if (!sheet) return;
    // The print record is made at the first page setup and stays with the sheet, even if the
    // dialog is then cancelled. If it cannot be made, the error is reported and the sheet is
    // unchanged.
    if (!sheet->printRecord) {
        VXPrintRec* record = nullptr;
        if (const OSStatus st = VXCreatePrintRecordEx(&record, uint32_t(Resolution(sheet)))) {
            VXErrorReport(st);
            return;
        }
        VXSet72DpiPrintMargins(record, 7, 7, 7, 7);
        sheet->printRecord = record;
    }
    VXValidatePrintRecord(sheet->printRecord);
    // A cancelled page setup returns here, so the print origin stays and the sheet is not marked
    // as modified.
    if (!VXRunPageSetupDialog(sheet->printRecord)) return;
    sheet->printOrigin = Point{0, 0};
    // Page breaks depend on the paper and margins just chosen, so the sheet is redrawn if they are
    // showing.
    if (sheet->view.showPageBreaks) RedrawSheetWindow(sheet);
    SetSheetModifiedStatus(sheet, 104);
}

OSStatus CheckSheet(SheetRecord*) { return 0; }

}  // namespace plexa
