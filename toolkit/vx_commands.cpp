// Command routing and the preparation chain.
#include "toolkit/vx_commands.h"

#include <cstring>

#include "toolkit/vx_events.h"
#include "toolkit/vx_menus.h"
#include "toolkit/vx_window.h"

namespace plexa {

// Carries commands from menus and keys to the window or procedure that handles them, and decides
// the enabling, check mark and text of menu items beforehand. A chosen item becomes a command
// event sent to a window found from the focus; without a window it goes to the application's
// procedure and then to the default handler. Preparation collects the interested procedures in a
// shared chain, which SetupPrepCommandChain must rebuild before items are prepared, and asks them
// in order until one decides. Both paths take the focus from the command window while one is set.
VXPrepCommandEntry gPrepCommandProcs[kVXPrepChainSize];
// Entries from this index on are leftovers of an earlier chain and must not be called.
int32_t gPrepCommandProcCount = 0;
// Taken once when the chain is built and copied into each record, so all items of one pass see the
// same answer.
uint8_t gModalInFront = 0;
// Any of these hooks may be unset; each use here tests for that first.
VXCommandHooks gVXCommandHooks;

namespace {

constexpr uint16_t kCommandClose = 203, kCommandEditMenu = 300, kCommandUndo = 301, kCommandCut = 302,
                   kCommandPaste = 304, kCommandClear = 305, kCommandSelectAll = 306,
                   kCommandDuplicate = 311, kCommandFileMenu = 200;

// The focus as commands see it: the keyboard window, the focused control and its window.
struct Focus {
    VXWindowRecordTag* keyboard = nullptr;
    VXWindowRecordTag* controlWindow = nullptr;
    void* control = nullptr;
};

// Without a window: that of the command window (see VXCommandWindow), else the key window's.
Focus AskFocus(VXWindowRecordTag* window) {
    Focus focus;
    VXGetFocusWindow(window ? window : VXCommandWindow(), &focus.keyboard, &focus.controlWindow, &focus.control);
    return focus;
}

// The window entries stop short of the last two places, which the application's and the default
// procedures always take.
void AddEntry(VXWindowRecordTag* window, VXPrepCommandProc proc, bool reserved) {
    const int32_t limit = reserved ? kVXPrepChainSize : kVXPrepChainSize - 2;
    // A missing procedure takes no place. A full chain drops the entry silently, so with very deep
    // nesting it is the outermost parents that are not asked.
    if (!proc || gPrepCommandProcCount >= limit) return;
    gPrepCommandProcs[gPrepCommandProcCount++] = {window, proc};
}

// Prepares one item and answers the decision.
bool PrepareItem(VXMenuRecord* menu, uint16_t itemIndex, uint16_t command, uint8_t* descend,
                 VXPrepCommandSetup* setup) {
    // The title buffer starts empty and is written to the menu only if a procedure filled it.
    char title[256] = "";
    VXPrepCommandRecord record{};
    record.menu = menu;
    record.title = title;
    record.focusedControl = setup->focusedControl;
    record.command = command;
    record.itemIndex = itemIndex;
    // Starts enabled, but DefaultPrepCommand at the chain's end disables what it does not know.
    // Undo (301), claimed by no procedure, thus goes from 1 to 0.
    record.enabled = 1;
    bool oldEnabled = false, oldChecked = false;
    if (menu && itemIndex) {
        oldChecked = VXGetMenuItemChecked(menu, true, itemIndex);
        oldEnabled = VXGetMenuItemEnabled(menu, true, itemIndex);
        record.checked = oldChecked ? 1 : 0;
    } else if (menu) {
        oldEnabled = menu->enabled != 0;
    }
    record.hasSubmenu = *descend;
    record.descend = *descend;
    record.modalInFront = gModalInFront;
    record.onDemand = setup->onDemand;
    // While the mouse is tracked no procedure is asked and the item is simply disabled.
    if (vx.mouseTracking) {
        record.enabled = 0;
    } else {
        for (int32_t i = 0; i < gPrepCommandProcCount; ++i) {
            record.window = gPrepCommandProcs[i].window;
            // The first nonzero answer ends the chain. A procedure that changes the record but
            // returns 0 passes its changes on, and later ones may overwrite them.
            if (gPrepCommandProcs[i].proc(&record)) break;
        }
    }
    bool enabled = record.enabled != 0;
    if (menu && itemIndex) {
        // The menu is touched only where the result differs from its old state. An item with a
        // submenu keeps its check mark as it is.
        if (!record.hasSubmenu && (record.checked != 0) != oldChecked)
            VXSetMenuItemChecked(menu, true, itemIndex, record.checked != 0);
        if (title[0]) VXSetMenuItemText(menu, true, itemIndex, title);
        // An item cannot be enabled inside a disabled menu, whatever the chain decided.
        enabled = enabled && menu->enabled;
    }
    // Item index 0 stands for the menu itself, whose old state was read from its own field above.
    if (menu && enabled != oldEnabled) VXSetMenuItemEnabled(menu, true, itemIndex, enabled);
    if (command >= kVXCommandPreferences && command <= kVXCommandQuit) {
        if (menu) {
            // Tells PrepareMenuBar that a menu holds this command, so it is not prepared again
            // without one. Preferences also marks the command number that follows it.
            setup->seen[command - kVXCommandPreferences] = 1;
            if (command == kVXCommandPreferences) setup->seen[1] = 1;
        }
    }
    if (command >= kVXCommandAbout && command <= kVXCommandQuit) {
        VXMenuRecord* app = VXGetApplicationMenu();
        // The application menu may hold the same command and must agree; it is skipped when it is
        // the menu just set.
        if (app && app != menu)
            if (int32_t index = VXCommandToMenuIndex(app, command))
                VXSetMenuItemEnabled(app, true, index, enabled);
    }
    *descend = record.descend;
    return enabled;
}

}  // namespace

// A command given without menu and item is looked up in the menus, so the event names its item
// even when it came from a key.
int32_t DispatchCommandEx(VXWindowRecordTag* window, uint16_t command, VXMenuRecord* menu,
                          uint16_t itemIndex, uint16_t extraValue, bool fromKey, bool shift,
                          bool option) {
    if (!menu && itemIndex == 0) menu = VXFindMenuItemWithTag(command, &itemIndex);
    VXEventRecord event = VXClearedEvent(kVXCommandEvent);
    event.u.command.menu = menu;
    event.u.command.command = command;
    event.u.command.itemIndex = itemIndex;
    event.u.command.extra = extraValue;
    event.u.command.fromKey = fromKey ? 1 : 0;
    event.u.command.shift = shift ? 1 : 0;
    event.u.command.option = option ? 1 : 0;
    if (!window) {
        const Focus focus = AskFocus(nullptr);
        // A focused control in a window other than the keyboard window draws the command to its
        // own window.
        window = focus.controlWindow && focus.controlWindow != focus.keyboard
                     ? focus.controlWindow
                     : focus.keyboard;
    }
    if (!window) return VXGlobalCommand(&event);
    return DispatchEvent(window, &event);
}

int32_t DispatchCommand(VXWindowRecordTag* window, uint16_t command, bool fromKey, bool shift,
                        bool option) {
    return DispatchCommandEx(window, command, nullptr, 0, 0, fromKey, shift, option);
}

// Answers -1 when the command is not for a field here, 0 for undo and duplicate, and 1 when the
// field took it. Paste (304) in a dialog's text field gives 1, undo (301) there 0, and either in a
// document window -1.
int32_t VXFieldKeyCommand(VXWindowRecordTag* window, uint16_t command) {
    const bool editing = command == kCommandUndo || command == kCommandDuplicate ||
                         (command >= kCommandCut && command <= kCommandSelectAll);
    if (!editing || !window || !gVXCommandHooks.isEditText) return -1;
    const Focus focus = AskFocus(window);
    bool hasSelection = false;
    if (!focus.control || !gVXCommandHooks.isEditText(focus.controlWindow, focus.control, &hasSelection)) return -1;
    // A document window's fields go with its own commands, which know them.
    VXWindowRecordTag* top = focus.controlWindow ? VXGetTopParent(focus.controlWindow) : nullptr;
    if (!top || top->windowClass == kVXWindowDocument) return -1;
    // The field undoes its own typing; a duplicate means nothing to a text.
    if (command == kCommandUndo || command == kCommandDuplicate) return 0;
    if (gVXCommandHooks.editClipCommand)
        (void)gVXCommandHooks.editClipCommand(focus.controlWindow, focus.control, command);  // nothing to cut: nothing done
    return 1;
}

int32_t VXGlobalCommand(VXEventRecord* event) {
    const Focus focus = AskFocus(nullptr);
    VXWindowRecordTag* target = focus.controlWindow ? focus.controlWindow : focus.keyboard;
    // The id is noted before the application's procedure runs, since the pointer may not outlive
    // it.
    const int32_t id = target ? target->windowID : 0;
    if (vx.globalCommandProc)
        if (int32_t result = vx.globalCommandProc(target, event)) return result;
    // The application's procedure may have destroyed the target.
    return VXDefaultCommandHandler(VXGetWindowFromId(id), event);
}

int32_t VXDefaultCommandHandler(VXWindowRecordTag* window, VXEventRecord* event) {
    if (!event || event->kind != kVXCommandEvent) return 0;
    const uint16_t command = event->u.command.command;
    switch (command) {
        case kVXCommandAccessibleLocations:
            return 1;  // the application is never sandboxed here: every location is open
        case kVXCommandQuit:
            VXQuitApplication();
            return 1;
        case kCommandClose:
            // Goes to the top parent, so a close issued from a child window closes the whole
            // window around it. Without a window the command still counts as handled.
            if (window) VXSendGoAway(VXGetTopParent(window));
            return 1;
        case kCommandCut:
        case kCommandCut + 1:
        case kCommandPaste:
        case kCommandClear:
        case kCommandSelectAll: {
            // With no window or no focused control an edit command is swallowed as handled; 0
            // comes back only when the hook is unset or refuses.
            if (!window) return 1;
            const Focus focus = AskFocus(window);
            if (!focus.control) return 1;
            return gVXCommandHooks.editClipCommand &&
                           gVXCommandHooks.editClipCommand(focus.controlWindow, focus.control,
                                                           command)
                       ? 1
                       : 0;
        }
        default:
            return 0;
    }
}

void VXSetGlobalCommandProc(VXCommandProc proc) { vx.globalCommandProc = proc; }

// The previous procedure is returned so that the caller can restore it or call on to it. The chain
// holds copies of these pointers, so a change shows from the next SetupPrepCommandChain on.
VXPrepCommandProc VXSetPrepCommandProc(VXWindowRecordTag* window, VXPrepCommandProc proc) {
    VXPrepCommandProc previous;
    if (window) {
        previous = window->prepCommandProc;
        window->prepCommandProc = proc;
    } else {
        previous = vx.globalPrepCommandProc;
        vx.globalPrepCommandProc = proc;
    }
    return previous;
}

// Order is priority: the focused control's window if it is not the keyboard window, then the
// keyboard window and its parents outwards, then the application, then the default.
void SetupPrepCommandChain(VXPrepCommandSetup* setup) {
    std::memset(setup, 0, sizeof *setup);
    gPrepCommandProcCount = 0;
    const Focus focus = AskFocus(nullptr);
    setup->keyboardWindow = focus.keyboard;
    if (focus.control && focus.controlWindow && focus.controlWindow != focus.keyboard)
        AddEntry(focus.controlWindow, focus.controlWindow->prepCommandProc, false);
    if (focus.controlWindow) {
        setup->focusedControl = focus.control;
        setup->controlWindow = focus.controlWindow;
    }
    for (VXWindowRecordTag* w = focus.keyboard; w; w = w->parent)
        AddEntry(w, w->prepCommandProc, false);
    AddEntry(focus.keyboard, vx.globalPrepCommandProc, true);
    // The default procedure gets the control's window, because it passes that window with the
    // focused control to the isEditText hook.
    AddEntry(focus.controlWindow ? focus.controlWindow : focus.keyboard, DefaultPrepCommand, true);
    gModalInFront = VXIsModalWindowActive() ? 1 : 0;
}

// Callback for the menu traversals. The decision has already gone into the menu, so the answer is
// 1 in either case.
int32_t PrepareMenuItem(VXMenuRecord* menu, uint16_t itemIndex, uint16_t command,
                        uint8_t* descend, void* setup) {
    PrepareItem(menu, itemIndex, command, descend, static_cast<VXPrepCommandSetup*>(setup));
    return 1;
}

bool PrepareOneCommand(VXMenuRecord* menu, uint16_t command, uint16_t itemIndex, bool onDemand) {
    VXPrepCommandSetup setup;
    SetupPrepCommandChain(&setup);
    // Set after the chain is built, because SetupPrepCommandChain clears the whole record.
    setup.onDemand = onDemand ? 1 : 0;
    uint8_t descend = 0;
    return PrepareItem(menu, itemIndex, command, &descend, &setup);
}

void PrepareOneMenu(VXMenuRecord* menu, int32_t, bool onDemand) {
    if (!menu) return;
    VXPrepCommandSetup setup;
    SetupPrepCommandChain(&setup);
    setup.onDemand = onDemand ? 1 : 0;
    VXTraverseMenuItems(menu, PrepareMenuItem, &setup);
}

void PrepareMenuBar() {
    VXPrepCommandSetup setup;
    SetupPrepCommandChain(&setup);
    // The bar's menus go first and fill in the seen marks. The calls after it have no menu of
    // their own, so their result reaches just the application menu, and all but About are skipped
    // if a menu held the command.
    VXTraverseBarMenus(PrepareMenuItem, &setup);
    uint8_t descend = 0;
    PrepareItem(nullptr, 0, kVXCommandAbout, &descend, &setup);
    for (uint16_t command : {kVXCommandQuit, kVXCommandPreferences, uint16_t(103),
                             kVXCommandAccessibleLocations})
        if (!setup.seen[command - kVXCommandPreferences])
            PrepareItem(nullptr, 0, command, &descend, &setup);
}

// Last in the chain, so it settles what no procedure before it decided. Unknown commands are
// disabled although the answer is 0.
int32_t DefaultPrepCommand(VXPrepCommandRecord* record) {
    switch (record->command) {
        case kCommandEditMenu:
        case kCommandCut:
        case kCommandCut + 1:
        case kCommandPaste:
        case kCommandClear:
        case kCommandSelectAll: {
            bool selection = false;
            const bool editText = record->focusedControl && gVXCommandHooks.isEditText &&
                                  gVXCommandHooks.isEditText(record->window,
                                                             record->focusedControl, &selection);
            // Without a focused text field even the Edit menu itself is disabled. With one, paste
            // needs characters on the scrap, while cut, copy and clear need a selection.
            if (!editText)
                record->enabled = 0;
            else if (record->command == kCommandEditMenu || record->command == kCommandSelectAll)
                record->enabled = 1;
            else if (record->command == kCommandPaste)
                record->enabled = gVXCommandHooks.scrapCharacters &&
                                  gVXCommandHooks.scrapCharacters() > 0;
            else
                record->enabled = selection ? 1 : 0;
            return 1;
        }
        case kVXCommandAbout:
        case kVXCommandAccessibleLocations:
        case kVXCommandQuit:
        case kCommandFileMenu:
            record->enabled = record->modalInFront ? 0 : 1;
            return 1;
        default:
            record->enabled = 0;
            return 0;
    }
}

namespace {
// Kept by id: the command may close the window.
int32_t gCommandWindowID = 0;
}  // namespace

VXWindowRecordTag* VXCommandWindow() {
    // Null both when no command window is set and when the window with this id no longer exists.
    return gCommandWindowID ? VXGetWindowFromId(gCommandWindowID) : nullptr;
}

// Scopes nest: the outer id is kept and restored at the end. A null window sets 0, which hides an
// outer command window for the scope's duration.
VXCommandWindowScope::VXCommandWindowScope(VXWindowRecordTag* window) : previous_(gCommandWindowID) {
    window = window ? VXGetTopParent(window) : nullptr;
    gCommandWindowID = window ? window->windowID : 0;
}

VXCommandWindowScope::~VXCommandWindowScope() { gCommandWindowID = previous_; }

void VXMenuItemChosen(VXMenuRecord* menu, uint16_t position, uint32_t modifiers,
                      VXWindowRecordTag* barWindow) {
    if (!menu || position == 0) return;
    // Must live until the dispatch below returns, as the focus lookups inside it start from this
    // window.
    const VXCommandWindowScope scope(barWindow);
    const bool shift = (modifiers & kVXModShift) != 0;
    const bool option = (modifiers & kVXModOption) != 0;
    const int32_t fontIndex = VXGetFontIndexFromMenu(menu, position);
    // An item that is no font gives 0, the same value as the first font.
    const uint16_t extra = fontIndex >= 0 ? uint16_t(fontIndex) : 0;
    const uint16_t command = VXGetMenuItemTag(menu, position);
    // During popup tracking the choice is recorded for the popup's owner, even with command 0. It
    // is dispatched only if asked for, and to the popup's window; the return keeps it from being
    // sent to the focus as well.
    if (auto* tracking = static_cast<VXPopupTracking*>(vx.popupMenuTracking)) {
        tracking->menu = menu;
        tracking->itemIndex = position;
        tracking->tag = command;
        tracking->fontIndex = extra;
        if (tracking->dispatch && command)
            DispatchCommandEx(tracking->window, command, menu, position, extra, false, shift,
                              option);
        return;
    }
    if (command == 0) return;
    DispatchCommandEx(nullptr, command, menu, position, extra, false, shift, option);
}

// Matches PrepareItem, which disables everything while the mouse is tracked; a modal window in
// front does not change the answer.
bool VXMenuWorksWhenModal() { return !vx.mouseTracking; }

}  // namespace plexa
