// Menus over the platform's native menus. The application menu is the toolkit's own here (the
// desktop has no global menu bar): About, Preferences and Quit, shown leftmost in the menu bar
// that every top-level document window gets, followed by the current bar's menus. A menu whose
// record is disabled still opens; preparation disables each of its items.
//
// Because the application menu is a toolkit menu here, choosing one of its items sends the
// command with the application menu and the item's position, like any other item (there is no
// separate index scheme for items that the toolkit did not build).
#include "toolkit/vx_menus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "platform/input_platform.h"
#include "graphics/fonts.h"
#include "platform/menu_platform.h"
#include "platform/text_layout.h"
#include "platform/window_platform.h"
#include "toolkit/vx_app.h"
#include "toolkit/vx_commands.h"
#include "toolkit/vx_events.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Wraps each native menu in a VXMenuRecord and keeps three things apart: the list of records
// (gMenus), the application menu (gAppMenu) and the current bar, an array that points at records
// without owning them. The record is stored as the native menu's owner, which is how notices and
// sub-menu lookups get back from platform to toolkit. Bar changes go through SetBar, which hands
// the new set to the top-level windows. Opening a menu prepares its items, and a click or a key
// then leads to a command. VXInitMenus has to run first, because no window gets a menu bar until
// the application menu exists.
VXMenuRecord* gMenus = nullptr;
// Holds copies of the menu pointers, so a menu must leave this array before its record is deleted;
// VXDestroyMenuEx sees to that.
VXMenuBar* gCurrentMenuBar = nullptr;

namespace {

// The row with null text ends the table, since VXBuildMenu stops at the first row without text. A
// lower-case key means Command alone.
const VXMenuDefItem kDefaultEditItems[] = {
    {kVXMenuItem, "Undo", 301, "z"},  {kVXMenuItem, "Cut", 302, "x"},
    {kVXMenuItem, "Copy", 303, "c"},  {kVXMenuItem, "Paste", 304, "v"},
    {kVXMenuItem, "Clear", 305, nullptr}, {0, nullptr, 0, nullptr},
};
const VXMenuDef kDefaultEditMenu = {300, "Edit", kDefaultEditItems};
// Null-terminated, as VXBuildMenuBar counts the menus by walking to the null.
const VXMenuDef* const kDefaultBarMenus[] = {&kDefaultEditMenu, nullptr};

// Kept out of gMenus and out of the bar array, so searches over either do not see it and callers
// must name it explicitly.
VXMenuRecord* gAppMenu = nullptr;

// The search resumes after the inserted text, so an application name that itself contained the
// placeholder would not be expanded again without end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string AppName() { return VXGetAppDisplayName(); }

// Items whose titles may hold "$AppName": the application commands and item 7901 of menu 7900.
bool NamesTheApplication(uint16_t menuID, uint16_t tag) {
    // Other items keep a literal "$AppName" in their titles. The same test is made for every row
    // of a definition, with the menu's ID and the row's command.
    return (tag >= kVXCommandAbout && tag <= 106) || (menuID == 7900 && tag == 7901);
}

// The 0-based index of an addressed item, -1 when it is not there (or is the menu itself).
int32_t IndexOf(VXMenuRecord* menu, bool byPosition, int32_t item) {
    // In a menu of five items, position 5 gives 4, while positions 0 and 6 give -1. A tag that is
    // not found gives 0 - 1, also -1, so callers test just for a negative index.
    if (!menu) return -1;
    if (byPosition) return item >= 1 && item <= PlatformMenuCount(menu->menu) ? item - 1 : -1;
    return VXCommandToMenuIndex(menu, uint16_t(item)) - 1;
}

// Relies on NewRecord having set the record as owner; an item without a sub-menu passes null
// through.
VXMenuRecord* RecordOf(PlatformMenu* menu) {
    return menu ? static_cast<VXMenuRecord*>(PlatformMenuOwner(menu)) : nullptr;
}

// Rebuilt from the items rather than cleared on removal, because another item may still have a
// sub-menu.
void UpdateSubmenuFlag(VXMenuRecord* menu) {
    menu->flags &= uint8_t(~kVXMenuHasSubmenus);
    for (int32_t i = 0; i < PlatformMenuCount(menu->menu); ++i)
        if (PlatformMenuItemSubmenu(menu->menu, i)) menu->flags |= kVXMenuHasSubmenus;
}

// The menu that shows this one as a sub-menu, if any.
VXMenuRecord* ParentOf(VXMenuRecord* menu) {
    // Walks every item of every listed menu and returns the first match, so a menu shared by
    // several parents reports just one of them.
    for (VXMenuRecord* r = gMenus; r; r = r->next)
        for (int32_t i = 0; i < PlatformMenuCount(r->menu); ++i)
            if (PlatformMenuItemSubmenu(r->menu, i) == menu->menu) return r;
    return nullptr;
}

bool InBar(const VXMenuRecord* menu) {
    if (!gCurrentMenuBar) return false;
    for (uint32_t i = 0; i < gCurrentMenuBar->count; ++i)
        if (gCurrentMenuBar->menus[i] == menu) return true;
    return false;
}

// The vector is taken by value, so the new pointers are already copied when the old array is
// deleted. That lets a caller pass the contents of the current bar itself.
void SetBar(std::vector<VXMenuRecord*> menus) {
    if (!gCurrentMenuBar) gCurrentMenuBar = new VXMenuBar{0, nullptr};
    delete[] gCurrentMenuBar->menus;
    gCurrentMenuBar->count = uint32_t(menus.size());
    // The extra slot is not a terminator and is left unset; count is what ends the list.
    gCurrentMenuBar->menus = new VXMenuRecord*[menus.size() + 1];
    std::copy(menus.begin(), menus.end(), gCurrentMenuBar->menus);
    // Windows hold their own set of native menus, so each one must be given the new set or it
    // would go on showing the old one.
    for (VXWindowRecordTag* window : VXTopLevelWindows()) VXAttachMenuBarToWindow(window);
}

// Returns a copy, so callers can edit it and pass it to SetBar, or loop over it while the bar
// changes.
std::vector<VXMenuRecord*> BarMenus() {
    if (!gCurrentMenuBar) return {};
    return {gCurrentMenuBar->menus, gCurrentMenuBar->menus + gCurrentMenuBar->count};
}

// Visits the menu itself as position 0 with its ID as tag, then its items from position 1, going
// into a sub-menu right after the item that holds it. The result is false once proc has returned
// 0, which also stops the outer levels. The depth limit ends the walk if menus contain each other.
bool Traverse(VXMenuRecord* menu, VXMenuVisitProc proc, void* refcon, int depth) {
    if (!menu || depth > 32) return true;
    menu->flags |= kVXMenuInTraversal;
    uint8_t descend = 1;
    bool go = proc(menu, 0, menu->menuID, &descend, refcon) != 0;
    // The count is read again on each pass, because proc may add or remove items.
    for (int32_t i = 0; go && i < PlatformMenuCount(menu->menu); ++i) {
        const uint16_t tag = uint16_t(PlatformMenuItemTag(menu->menu, i));
        // An item without a tag is passed over together with its sub-menu, so nothing below it is
        // visited.
        if (tag == 0 || PlatformMenuItemIsSeparator(menu->menu, i)) continue;
        VXMenuRecord* sub = RecordOf(PlatformMenuItemSubmenu(menu->menu, i));
        // Proc may clear this to skip the sub-menu and still carry on with the next item.
        descend = sub ? 1 : 0;
        go = proc(menu, uint16_t(i + 1), tag, &descend, refcon) != 0;
        if (go && descend && sub) go = Traverse(sub, proc, refcon, depth + 1);
    }
    // Reached on an early stop as well, so the flag does not stay set after the walk.
    menu->flags &= uint8_t(~kVXMenuInTraversal);
    return go;
}

// Platform notices.

void OnAboutToShow(PlatformMenu*, void* owner, int32_t barWindow) {
    auto* menu = static_cast<VXMenuRecord*>(owner);
    // While a pop-up is tracked, its menus open without the preparation done below.
    if (!menu || vx.popupMenuTracking) return;
    // Stays in force until this function returns, so the preparation below runs with the window
    // whose bar was opened.
    const VXCommandWindowScope scope(barWindow ? VXGetWindowFromId(barWindow) : nullptr);
    if (menu == gAppMenu) {
        // These commands are prepared without a menu, as VXMenuKeyEquivalent does for this menu. A
        // command that is not in the menu at the moment is skipped.
        for (uint16_t command : {kVXCommandAbout, kVXCommandPreferences,
                                 kVXCommandAccessibleLocations, kVXCommandQuit})
            if (VXCommandToMenuIndex(gAppMenu, command))
                PrepareOneCommand(nullptr, command, 0, true);
        return;
    }
    // A sub-menu is prepared with the top-most menu above it.
    for (int depth = 0; depth < 32; ++depth) {
        // Climbs one parent at a time: for a menu two levels down, the second pass reaches the top
        // menu and the third finds no parent and stops. The limit of 32 guards against a loop of
        // parents.
        VXMenuRecord* parent = ParentOf(menu);
        if (!parent) break;
        menu = parent;
    }
    PrepareOneMenu(menu, 0, true);
}

void OnTriggered(PlatformMenu*, void* owner, int32_t index, uint32_t modifiers, int32_t barWindow) {
    // Checked here as well as in the opening of menus, because this is the step that carries out
    // the choice.
    if (!VXMenuWorksWhenModal()) return;
    // The platform counts items from 0 and the toolkit from 1, so index 0 becomes position 1.
    VXMenuItemChosen(static_cast<VXMenuRecord*>(owner), uint16_t(index + 1), modifiers,
                     barWindow ? VXGetWindowFromId(barWindow) : nullptr);
}

VXMenuRecord* NewRecord(uint16_t menuID, const char* title, const VXMenuDef* definition) {
    auto* record = new VXMenuRecord{};
    // Passing the record as owner is what makes RecordOf and the two notices work.
    record->menu = PlatformMenuCreate(title, record);
    record->definition = definition;
    record->menuID = menuID;
    record->enabled = 1;
    // New records go to the head of the list; VXInitMenus depends on this to take the application
    // menu out again.
    record->next = gMenus;
    gMenus = record;
    return record;
}

// Uses the first character alone. "z" becomes Command-Z and "Z" becomes Command-Shift-Z, both
// stored with the lower-case letter so that FindKey can compare letters and modifiers separately.
void SetKey(VXMenuRecord* menu, int32_t index, const char* key) {
    if (!key || !key[0]) return;
    // The character functions of the C library are undefined for negative values, which a plain
    // char may hold.
    const unsigned char c = static_cast<unsigned char>(key[0]);
    uint32_t modifiers = kPlatformModCommand;
    if (std::isupper(c)) modifiers |= kPlatformModShift;
    PlatformMenuSetItemKey(menu->menu, index, uint16_t(std::tolower(c)), modifiers);
}

// The item whose key equivalent is this key, in a menu tree.
bool FindKey(VXMenuRecord* menu, uint16_t character, uint32_t modifiers, VXMenuRecord** found,
             int32_t* position, int depth) {
    // Found and position are written on a match only. Whether the item is enabled plays no part
    // here; the caller prepares it afterwards.
    if (!menu || depth > 32) return false;
    for (int32_t i = 0; i < PlatformMenuCount(menu->menu); ++i) {
        if (VXMenuRecord* sub = RecordOf(PlatformMenuItemSubmenu(menu->menu, i))) {
            if (FindKey(sub, character, modifiers, found, position, depth + 1)) return true;
            // An item that opens a sub-menu is not a match itself, even if it has a key.
            continue;
        }
        uint32_t keyModifiers = 0;
        const uint16_t key = PlatformMenuItemKey(menu->menu, i, &keyModifiers);
        if (!key || key != character) continue;
        // Other modifier bits are ignored, so they neither help nor prevent a match.
        const uint32_t relevant = kPlatformModCommand | kPlatformModShift | kPlatformModOption;
        if ((keyModifiers & relevant) != (modifiers & relevant)) continue;
        *found = menu;
        *position = i + 1;
        return true;
    }
    return false;
}

}  // namespace

const VXMenuBarDef kVXDefaultMenuBar = {1, kDefaultBarMenus};

// May be called again: the callbacks are set anew, but an existing bar and application menu are
// kept.
void VXInitMenus() {
    PlatformMenuCallbacks callbacks;
    callbacks.aboutToShow = OnAboutToShow;
    callbacks.triggered = OnTriggered;
    PlatformSetMenuCallbacks(callbacks);
    VXSetKeyEquivalentProc(VXMenuKeyEquivalent);
    PlatformSetKeyEquivalentHook([](int32_t id, uint16_t character, uint32_t modifiers) {
        return VXMenuKeyEquivalent(VXGetWindowFromId(id), character, modifiers) != 0;
    });
    if (!gCurrentMenuBar) gCurrentMenuBar = new VXMenuBar{0, new VXMenuRecord*[1]};
    if (gAppMenu) return;
    const std::string name = AppName();
    gAppMenu = NewRecord(0, name.c_str(), nullptr);
    // The application menu lives beside the bar, not in it.
    gMenus = gAppMenu->next;
    gAppMenu->next = nullptr;
    const struct {
        const char* text;
        uint16_t tag;
        const char* key;
    } items[] = {{"About $AppName", kVXCommandAbout, nullptr},
                 {"-", 0, nullptr},
                 {"Preferences\xE2\x80\xA6", kVXCommandPreferences, ","},
                 {"-", 0, nullptr},
                 {"Quit $AppName", kVXCommandQuit, "q"}};
    for (const auto& item : items) {
        std::string text = item.text;
        ReplaceAll(text, "$AppName", name);
        // Separators carry tag 0 and no key, so SetKey returns at once for them.
        const bool separator = text == "-";
        const int32_t index =
            PlatformMenuInsertItem(gAppMenu->menu, -1, text.c_str(), item.tag, separator);
        SetKey(gAppMenu, index, item.key);
    }
}

// Each call removes the head of the list, which ends the loop. The application menu must be freed
// by hand, as VXDestroyMenuEx refuses it; were it in the list, the loop would not end.
void VXDisposeMenus() {
    while (gMenus) VXDestroyMenuEx(gMenus, false);
    if (gAppMenu) {
        PlatformMenuDestroy(gAppMenu->menu);
        delete gAppMenu;
        gAppMenu = nullptr;
    }
    if (gCurrentMenuBar) {
        delete[] gCurrentMenuBar->menus;
        delete gCurrentMenuBar;
        gCurrentMenuBar = nullptr;
    }
}

// One definition gives one record: the address of the definition is the key, so building it twice
// returns the same menu with whatever changes were made to it since.
VXMenuRecord* VXBuildMenu(const VXMenuDef* definition) {
    if (!definition) return nullptr;
    for (VXMenuRecord* r = gMenus; r; r = r->next)
        if (r->definition == definition) return r;
    if (!definition->title) return nullptr;
    // The record is in gMenus before its rows are read. A definition that refers back to this one
    // therefore finds the record instead of building menus forever.
    VXMenuRecord* record = NewRecord(definition->menuID, definition->title, definition);
    for (const VXMenuDefItem* row = definition->items; row && row->text; ++row) {
        const bool separator = row->kind == kVXMenuSeparator || std::strcmp(row->text, "-") == 0;
        std::string text = row->text;
        if (NamesTheApplication(definition->menuID, uint16_t(row->command)))
            ReplaceAll(text, "$AppName", AppName());
        const int32_t index = PlatformMenuInsertItem(record->menu, -1, text.c_str(),
                                                     int32_t(row->command), separator);
        if (separator) continue;
        if (row->kind == kVXMenuSubmenu) {
            // The row's kind decides what keyOrSub points at: a menu definition here, a key string
            // for a plain item. A wrong kind would make the cast read the wrong type.
            VXMenuRecord* sub = VXBuildMenu(static_cast<const VXMenuDef*>(row->keyOrSub));
            if (sub && sub != record) {
                PlatformMenuSetItemSubmenu(record->menu, index, sub->menu);
                record->flags |= kVXMenuHasSubmenus;
            }
        } else if (row->kind == kVXMenuItem) {
            SetKey(record, index, static_cast<const char*>(row->keyOrSub));
        }
    }
    return record;
}

VXMenuRecord* VXNewMenu(uint16_t menuID, const char* title) {
    return NewRecord(menuID, title ? title : "", nullptr);
}

// Builds the bar without showing it. The caller owns the returned array, while the menus stay in
// gMenus; definitions that yield no menu are left out.
VXMenuBar* VXBuildMenuBar(const VXMenuBarDef* definition) {
    auto* bar = new VXMenuBar{0, nullptr};
    std::vector<VXMenuRecord*> menus;
    if (definition && definition->menus)
        for (const VXMenuDef* const* def = definition->menus; *def; ++def)
            if (VXMenuRecord* menu = VXBuildMenu(*def)) menus.push_back(menu);
    bar->count = uint32_t(menus.size());
    bar->menus = new VXMenuRecord*[menus.size() + 1];
    std::copy(menus.begin(), menus.end(), bar->menus);
    return bar;
}

// Frees the array and not its menus. It must not be given gCurrentMenuBar, which would be left
// pointing at freed memory.
void VXDestroyMenuBar(VXMenuBar* bar) {
    if (!bar) return;
    delete[] bar->menus;
    delete bar;
}

// The pointers are copied, so the caller keeps its bar and may destroy it straight away, as
// VXInstallDefaultMenuBar does. Null empties the bar.
void VXSetCurrentMenuBar(const VXMenuBar* bar) {
    if (!bar) {
        VXClearMenuBar();
        return;
    }
    SetBar({bar->menus, bar->menus + bar->count});
}

// Windows are left with the application menu alone.
void VXClearMenuBar() { SetBar({}); }

void VXInstallDefaultMenuBar() {
    VXMenuBar* bar = VXBuildMenuBar(&kVXDefaultMenuBar);
    VXSetCurrentMenuBar(bar);
    VXDestroyMenuBar(bar);
}

// The ID 0xFFFF leaves the bar as it is, and so does a menu whose ID the bar already has. With
// 100, 300 and 400 in the bar, inserting 350 before 400 gives 100, 300, 350, 400; if no menu has
// beforeID, the new one goes last.
void VXInsertMenu(VXMenuRecord* menu, uint16_t beforeID) {
    if (!menu || beforeID == 0xFFFF) return;
    std::vector<VXMenuRecord*> menus = BarMenus();
    for (VXMenuRecord* m : menus)
        if (m->menuID == menu->menuID) return;
    auto at = std::find_if(menus.begin(), menus.end(),
                           [&](VXMenuRecord* m) { return m->menuID == beforeID; });
    menus.insert(at, menu);
    SetBar(menus);
}

void VXRemoveMenuFromMenuBar(VXMenuRecord* menu) {
    std::vector<VXMenuRecord*> menus = BarMenus();
    auto end = std::remove(menus.begin(), menus.end(), menu);
    // Without a match nothing changed, so the windows need no new menus.
    if (end == menus.end()) return;
    menus.erase(end, menus.end());
    SetBar(menus);
}

// With deep set, sub-menus are destroyed too; otherwise they are detached and live on in gMenus.
// The caller's pointer is dead afterwards.
void VXDestroyMenuEx(VXMenuRecord* menu, bool deep) {
    if (!menu || menu == gAppMenu) return;
    // Done first, so that the windows are given a set without this menu before its native menu is
    // destroyed.
    if (InBar(menu)) VXRemoveMenuFromMenuBar(menu);
    for (VXMenuRecord** link = &gMenus; *link; link = &(*link)->next)
        if (*link == menu) {
            *link = menu->next;
            break;
        }
    for (int32_t i = 0; i < PlatformMenuCount(menu->menu); ++i) {
        VXMenuRecord* sub = RecordOf(PlatformMenuItemSubmenu(menu->menu, i));
        if (!sub) continue;
        // Detached before the recursion, so this menu no longer refers to the sub-menu once that
        // is gone.
        PlatformMenuSetItemSubmenu(menu->menu, i, nullptr);
        if (deep) VXDestroyMenuEx(sub, true);
    }
    // No other menu keeps showing it.
    for (VXMenuRecord* r = gMenus; r; r = r->next)
        for (int32_t i = 0; i < PlatformMenuCount(r->menu); ++i)
            if (PlatformMenuItemSubmenu(r->menu, i) == menu->menu) {
                PlatformMenuSetItemSubmenu(r->menu, i, nullptr);
                // The item stays in the other menu, now without a sub-menu, so that menu's flag
                // may have to be cleared.
                UpdateSubmenuFlag(r);
            }
    PlatformMenuDestroy(menu->menu);
    delete menu;
}

// Menus in the bar are compared before any sub-menu. A plain depth-first walk would prefer a
// sub-menu of the first menu over a later top-level menu with the same ID.
VXMenuRecord* VXGetMenuWithTag(uint16_t menuID) {
    for (VXMenuRecord* menu : BarMenus())
        if (menu->menuID == menuID) return menu;
    struct Search {
        uint16_t id;
        VXMenuRecord* found;
    } search{menuID, nullptr};
    VXTraverseBarMenus(
        [](VXMenuRecord* menu, uint16_t position, uint16_t, uint8_t*, void* refcon) -> int32_t {
            auto* s = static_cast<Search*>(refcon);
            // Position 0 is the visit to the menu itself; in the other visits the search has
            // nothing to compare. Returning 0 ends the walk.
            if (position == 0 && menu->menuID == s->id) {
                s->found = menu;
                return 0;
            }
            return 1;
        },
        &search);
    return search.found;
}

VXMenuRecord* VXGetApplicationMenu() { return gAppMenu; }

// A menu tag of 0 means the application menu. If no menu is found, *menu is set to null and the
// result is 0.
int32_t VXGetMenuItemWithTag(uint16_t menuTag, uint16_t itemTag, VXMenuRecord** menu) {
    VXMenuRecord* record = menuTag == 0 ? gAppMenu : VXGetMenuWithTag(menuTag);
    if (menu) *menu = record;
    return VXCommandToMenuIndex(record, itemTag);
}

void VXDeleteApplicationMenuItem(uint16_t tag) { VXDeleteMenuItem(gAppMenu, false, tag); }

// Searches the bar and its sub-menus but not the application menu. Not found gives null and index
// 0.
VXMenuRecord* VXFindMenuItemWithTag(uint16_t tag, uint16_t* outIndex) {
    struct Search {
        uint16_t tag;
        VXMenuRecord* menu;
        uint16_t index;
    } search{tag, nullptr, 0};
    VXTraverseBarMenus(
        [](VXMenuRecord* menu, uint16_t position, uint16_t itemTag, uint8_t*,
           void* refcon) -> int32_t {
            auto* s = static_cast<Search*>(refcon);
            // A menu's ID comes in as the tag of position 0, so it must be ruled out or it could
            // pass for an item.
            if (position == 0 || itemTag != s->tag) return 1;
            s->menu = menu;
            s->index = position;
            return 0;
        },
        &search);
    if (outIndex) *outIndex = search.index;
    return search.menu;
}

bool VXTraverseMenuItems(VXMenuRecord* menu, VXMenuVisitProc proc, void* refcon) {
    return proc ? Traverse(menu, proc, refcon, 0) : true;
}

bool VXTraverseBarMenus(VXMenuVisitProc proc, void* refcon) {
    // Loops over a copy of the bar, so proc may change the bar, but it must not destroy a menu
    // that is still to be visited.
    for (VXMenuRecord* menu : BarMenus())
        if (!VXTraverseMenuItems(menu, proc, refcon)) return false;
    return true;
}

int32_t VXCountMenuItems(VXMenuRecord* menu) { return menu ? PlatformMenuCount(menu->menu) : 0; }

// Returns the 1-based position of the first match, leaving 0 free to mean not found.
int32_t VXCommandToMenuIndex(VXMenuRecord* menu, uint16_t command) {
    if (!menu) return 0;
    for (int32_t i = 0; i < PlatformMenuCount(menu->menu); ++i)
        if (!PlatformMenuItemIsSeparator(menu->menu, i) &&
            PlatformMenuItemTag(menu->menu, i) == command)
            return i + 1;
    return 0;
}

// By position, the item goes before the one at that position: with three items, 2 gives index 1,
// and 9 is clamped to 3, the end. By tag, it goes before the item with that tag, or last if there
// is none. Returns the new item's position, or 0 without a menu.
int32_t VXInsertMenuItem(VXMenuRecord* menu, bool byPosition, int32_t where, uint16_t tag,
                         const char* text) {
    if (!menu) return 0;
    const int32_t count = PlatformMenuCount(menu->menu);
    int32_t index = count;
    if (byPosition)
        index = std::clamp(where - 1, 0, count);
    else if (int32_t position = VXCommandToMenuIndex(menu, uint16_t(where)))
        index = position - 1;
    const bool separator = text && std::strcmp(text, "-") == 0;
    return PlatformMenuInsertItem(menu->menu, index, text ? text : "", tag, separator) + 1;
}

// A sub-menu of the removed item is not destroyed; its record stays in gMenus for reuse.
void VXDeleteMenuItem(VXMenuRecord* menu, bool byPosition, int32_t item) {
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index < 0) return;
    PlatformMenuRemoveItem(menu->menu, index);
    UpdateSubmenuFlag(menu);
}

void VXDeleteAllMenuItems(VXMenuRecord* menu) {
    if (!menu) return;
    PlatformMenuRemoveAll(menu->menu);
    UpdateSubmenuFlag(menu);
}

// The buffer is emptied first, so an item that is not there gives an empty string. Position 0 asks
// for the menu's title.
void VXGetMenuItemText(VXMenuRecord* menu, bool byPosition, int32_t item, char text[128]) {
    text[0] = 0;
    if (!menu) return;
    std::string value;
    if (byPosition && item == 0) {
        value = PlatformMenuTitle(menu->menu);
    } else {
        const int32_t index = IndexOf(menu, byPosition, item);
        if (index < 0) return;
        value = PlatformMenuItemIsSeparator(menu->menu, index)
                    ? "-"
                    : PlatformMenuItemText(menu->menu, index);
    }
    // Shortened in place before the copy, because snprintf's own cut after 127 bytes could split a
    // multi-byte character.
    TruncateUTF8ForByteSize(value.data(), 128);
    std::snprintf(text, 128, "%s", value.c_str());
}

void VXSetMenuItemText(VXMenuRecord* menu, bool byPosition, int32_t item, const char* text) {
    if (!menu || !text) return;
    if (byPosition && item == 0) {
        PlatformMenuSetTitle(menu->menu, text);
        // The title is shown in the windows' bars, so they are given their menus again.
        for (VXWindowRecordTag* window : VXTopLevelWindows()) VXAttachMenuBarToWindow(window);
        return;
    }
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index < 0) return;
    // The text "-" turns an item into a separator and any other text turns it back, matching what
    // VXGetMenuItemText reports.
    if (std::strcmp(text, "-") == 0) {
        PlatformMenuSetItemSeparator(menu->menu, index, true);
        return;
    }
    PlatformMenuSetItemSeparator(menu->menu, index, false);
    PlatformMenuSetItemText(menu->menu, index, text);
}

bool VXGetMenuItemChecked(VXMenuRecord* menu, bool byPosition, int32_t item) {
    const int32_t index = IndexOf(menu, byPosition, item);
    return index >= 0 && PlatformMenuItemChecked(menu->menu, index);
}

void VXSetMenuItemChecked(VXMenuRecord* menu, bool byPosition, int32_t item, bool checked) {
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index >= 0) PlatformMenuSetItemChecked(menu->menu, index, checked);
}

bool VXGetMenuItemEnabled(VXMenuRecord* menu, bool byPosition, int32_t item) {
    if (!menu) return false;
    if (byPosition && item == 0) return menu->enabled != 0;
    const int32_t index = IndexOf(menu, byPosition, item);
    return index >= 0 && PlatformMenuItemEnabled(menu->menu, index);
}

// Position 0 sets the record's own flag and leaves the items' states alone; preparation applies it
// to them later.
void VXSetMenuItemEnabled(VXMenuRecord* menu, bool byPosition, int32_t item, bool enabled) {
    if (!menu) return;
    if (byPosition && item == 0) {
        menu->enabled = enabled ? 1 : 0;
        return;
    }
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index >= 0) PlatformMenuSetItemEnabled(menu->menu, index, enabled);
}

void VXSetMenuItemIcon(VXMenuRecord* menu, bool byPosition, int32_t item, int32_t iconID) {
    // Icons come from the controls' image loader; until it exists an item shows no icon.
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index >= 0 && iconID == 0) PlatformMenuSetItemIcon(menu->menu, index, nullptr);
}

void VXSetMenuItemTag(VXMenuRecord* menu, bool byPosition, int32_t item, uint16_t tag) {
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index >= 0) PlatformMenuSetItemTag(menu->menu, index, tag);
}

uint16_t VXGetMenuItemTag(VXMenuRecord* menu, int32_t position) {
    const int32_t index = IndexOf(menu, true, position);
    if (index < 0 || PlatformMenuItemIsSeparator(menu->menu, index)) return 0;
    return uint16_t(PlatformMenuItemTag(menu->menu, index));
}

// Null stands both for an item that is not there and for one without a sub-menu.
VXMenuRecord* VXGetMenuItemChildMenu(VXMenuRecord* menu, bool byPosition, int32_t item) {
    const int32_t index = IndexOf(menu, byPosition, item);
    return index >= 0 ? RecordOf(PlatformMenuItemSubmenu(menu->menu, index)) : nullptr;
}

// A null child detaches the present sub-menu without destroying it. A menu cannot be made its own
// child.
void VXSetMenuItemChildMenu(VXMenuRecord* menu, bool byPosition, int32_t item,
                            VXMenuRecord* child) {
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index < 0 || child == menu) return;
    PlatformMenuSetItemSubmenu(menu->menu, index, child ? child->menu : nullptr);
    UpdateSubmenuFlag(menu);
}

void VXSetNSMenuItemReference(VXMenuRecord* menu, bool byPosition, int32_t item,
                              uint64_t reference) {
    const int32_t index = IndexOf(menu, byPosition, item);
    if (index >= 0) PlatformMenuSetItemReference(menu->menu, index, reference);
}

uint64_t VXGetNSMenuItemReference(VXMenuRecord* menu, bool byPosition, int32_t item) {
    const int32_t index = IndexOf(menu, byPosition, item);
    return index >= 0 ? PlatformMenuItemReference(menu->menu, index) : 0;
}

bool VXIsTopLevelMenuBarMenu(VXMenuRecord* menu) { return menu && InBar(menu); }

// With onlyUsable, a font is listed only if it can be created, tried at size 13 and released at
// once.
void VXAppendFontNamesToMenu(VXMenuRecord* menu, bool onlyUsable) {
    if (!menu) return;
    // A menu that lists the fonts already keeps its list.
    for (int32_t i = 0; i < PlatformMenuCount(menu->menu); ++i)
        if (PlatformMenuItemTag(menu->menu, i) == kVXFontItemTag) return;
    int32_t at = PlatformMenuCount(menu->menu);
    if (at > 0) {
        // The placeholder is recognised only as the last item. In a menu of "Plain" and "<fonts>"
        // it is removed and the names start at index 1.
        const std::string last = PlatformMenuItemText(menu->menu, at - 1);
        if (last.size() == 7 && StrCINCmp(last.c_str(), "<fonts>", 7) == 0) {
            PlatformMenuRemoveItem(menu->menu, at - 1);
            --at;
        }
    }
    InitFontTables();
    char name[256];
    for (int32_t index = 0; index < VXCountFonts(); ++index) {
        if (!VXGetIndexedFont(index, name)) continue;
        if (onlyUsable) {
            TextFont* font = TextFontCreate(name, 13, false, false);
            if (!font) continue;
            TextFontRelease(font);
        }
        // The inner call inserts the item first and its index is then used to set the family.
        // Since at grows with each insertion, the names keep the order of the font tables.
        PlatformMenuSetItemFontFamily(menu->menu,
                                      PlatformMenuInsertItem(menu->menu, at++, name,
                                                             kVXFontItemTag, false),
                                      name);
    }
}

// The event's extra field carries the font index. A name buffer is emptied before the checks, so
// an event of another kind leaves it empty and returns -1.
int32_t VXGetFontCommandInfo(const VXEventRecord* event, char name[256]) {
    if (name) name[0] = 0;
    if (!event || event->kind != kVXCommandEvent || event->u.command.command != kVXFontItemTag)
        return -1;
    const int32_t index = event->u.command.extra;
    if (!VXGetIndexedFont(index, name)) return -1;
    return index;
}

int32_t VXGetFontIndexFromMenu(VXMenuRecord* menu, int32_t position) {
    const int32_t index = IndexOf(menu, true, position);
    if (index < 0 || PlatformMenuItemTag(menu->menu, index) != kVXFontItemTag) return -1;
    // Looked up by name, because the position does not tell the index: items may stand above the
    // fonts and unusable fonts may have been skipped.
    const std::string name = PlatformMenuItemText(menu->menu, index);
    return VXGetFontIndexFromName(name.c_str(), nullptr);
}

uint16_t VXPopupMenuClickEx(VXWindowRecordTag* window, Point point, int32_t, bool dispatch,
                            VXMenuRecord* menu, bool byPosition, int32_t item,
                            VXPopupResult* result) {
    if (result) *result = VXPopupResult{};
    if (!menu) return 0;
    // Window coordinates to the scaled view.
    int32_t h = point.h, v = point.v;
    // With a scale of one and a half times kFixed24One, h = 100 becomes 150. The product is formed
    // in 64 bits because it may not fit in 32.
    if (window) {
        h = int32_t(int64_t(h) * window->graf.geometry.scaleH / kFixed24One);
        v = int32_t(int64_t(v) * window->graf.geometry.scaleV / kFixed24One);
    }
    const int32_t under = item ? IndexOf(menu, byPosition, item) : -1;
    // Filled in through vx.popupMenuTracking while the menu is open; nothing below writes to it.
    // The old pointer is put back afterwards, so one pop-up may open inside another.
    VXPopupTracking tracking{window, nullptr, 0, 0, 0, uint8_t(dispatch ? 1 : 0)};
    void* saved = vx.popupMenuTracking;
    vx.popupMenuTracking = &tracking;
    VXWindowRecordTag* current = vx.currentWindow;
    // Remembered by ID and looked up again after the pop-up, since the window may be gone by then.
    const int32_t currentID = current ? current->windowID : 0;
    const int32_t chosen = PlatformMenuPopup(menu->menu, window ? window->platformWindow : nullptr,
                                             h, v, under);
    vx.popupMenuTracking = saved;
    if (chosen >= 0 && tracking.menu && result) {
        result->menu = tracking.menu;
        result->itemIndex = tracking.itemIndex;
        result->tag = tracking.tag;
        result->reference = VXGetNSMenuItemReference(tracking.menu, true, tracking.itemIndex);
        result->fontIndex = tracking.fontIndex;
    }
    if (currentID) VXSetWindow(VXGetWindowFromId(currentID));
    // A dismissed menu gives 0, and so does a chosen item whose tracked tag is 0.
    return chosen >= 0 ? tracking.tag : 0;
}

uint16_t VXPopupMenuClick(VXWindowRecordTag* window, Point point, int32_t ignored, bool dispatch,
                          VXMenuRecord* menu, bool byPosition, int32_t item) {
    return VXPopupMenuClickEx(window, point, ignored, dispatch, menu, byPosition, item, nullptr);
}

void VXSetMenuSize(VXMenuRecord* menu, int32_t controlSize) {
    if (menu) PlatformMenuSetControlSize(menu->menu, controlSize);
}

void VXSetFullHeightMenuSeparators(bool) {}

// Child windows, other window classes and windows without a platform window are left alone. The
// application menu goes first, ahead of the bar.
void VXAttachMenuBarToWindow(VXWindowRecordTag* window) {
    if (!window || window->parent || window->windowClass != kVXWindowDocument ||
        !window->platformWindow || !gAppMenu)
        return;
    std::vector<PlatformMenu*> menus{gAppMenu->menu};
    for (VXMenuRecord* menu : BarMenus()) menus.push_back(menu->menu);
    PlatformWindowSetMenus(window->platformWindow, menus);
}

// Returns 0 if no item has the key, so that it can be handled elsewhere. Otherwise the key counts
// as used, even if the command turns out to be disabled.
int32_t VXMenuKeyEquivalent(VXWindowRecordTag* window, uint16_t character, uint32_t modifiers) {
    // The limit of 0x7F also keeps the value in the range that tolower and isupper accept.
    if (!(modifiers & kPlatformModCommand) || character == 0 || character > 0x7F) return 0;
    // The command acts on the window the keys were typed in.
    const VXCommandWindowScope scope(window);
    const uint16_t key = uint16_t(std::tolower(character));
    // A capital counts as Shift even if the modifier is not reported: "Z" is searched as "z" with
    // Command and Shift, the form SetKey stores.
    if (std::isupper(character)) modifiers |= kPlatformModShift;
    VXMenuRecord* menu = nullptr;
    int32_t position = 0;
    bool found = false;
    // The bar is searched before the application menu, so a bar item wins if both use the same
    // key.
    for (VXMenuRecord* barMenu : BarMenus())
        if ((found = FindKey(barMenu, key, modifiers, &menu, &position, 0))) break;
    if (!found && !FindKey(gAppMenu, key, modifiers, &menu, &position, 0)) return 0;
    const uint16_t command = VXGetMenuItemTag(menu, position);
    if (command == 0) return 1;
    // Typed into an edit field, the editing keys are the field's.
    if (const int32_t field = VXFieldKeyCommand(window, command); field >= 0) return field;
    const bool byTag = menu == gAppMenu;
    // The item's menu is prepared first: its own enabled state, kept from the last time it
    // opened, may no longer hold.
    if (!byTag) PrepareOneCommand(menu, menu->menuID, 0, true);
    // Items of the application menu are prepared by command alone, others by menu and position. A
    // refusal still returns 1, so the key of a disabled item goes no further.
    if (!PrepareOneCommand(byTag ? nullptr : menu, command, byTag ? 0 : uint16_t(position), true))
        return 1;
    DispatchCommandEx(nullptr, command, menu, uint16_t(position), 0, true,
                      (modifiers & kPlatformModShift) != 0, (modifiers & kPlatformModOption) != 0);
    return 1;
}

}  // namespace plexa
